// Both device dialogs keep a length the user did not edit at its stored
// millimetres across unit switches and OK, however the box rounds it.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/DeviceSettingsDialog.h"
#include "dialogs/DeviceSettingsDialog_Galvo.h"
#include "dialogs/DeviceSettingsForms.h"

#include "support/RecordingProtocol.h"

#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Runs one data-driven check: Record builds a device holding the row's length, Open shows the
// dialog for that kind of machine, the test clicks to inches and back and accepts, and Stored
// reads the length out again. Dialog and test share one record through a pointer, so the outcome
// can be read once the dialog is gone. The box's object name ties the steps together: it picks the
// value in Record and Stored and finds the spin box.
constexpr double kMmPerInch = 25.4;

// One flag switches both answers, so a driver cannot claim to be a galvo and still offer a focus
// offset.
class LengthsDriver : public RecordingProtocol
{
public:
    bool galvo = false;
    bool IsGalvo() override { return galvo; }
    bool SupportsZFocusOffset() override { return !galvo; }
};

// The stored length a row looks at, read back from the record.
double Stored(const DeviceRecord& r, const QString& box)
{
    if (box == QLatin1String("sbPageWidth"))
        return double(r.width);
    if (box == QLatin1String("sbPageHeight"))
        return double(r.height);
    // A name matching neither test falls through to UserFinishY, so a row for a further box needs
    // its own branch here and in Record.
    const char* key = box == QLatin1String("sbZFocusOffset") ? "ZFocusOffset"
                      : box == QLatin1String("sbFinishPosX") ? "UserFinishX"
                                                             : "UserFinishY";
    // No row stores a negative length, so a read that leaves v alone makes the final comparison
    // fail.
    float v = -1.0f;
    r.GetSettingFloat(QLatin1StringView(key), v);
    return double(v);
}

DeviceRecord Record(bool galvo, const QString& box, float mm)
{
    DeviceRecord r;
    r.displayName = QStringLiteral("Lengths");
    if (galvo)
    {
        r.typeName = QStringLiteral("JCZFiber");
        r.connectionKind = DeviceRecord::Connection_LibUSB;
        r.width = r.height = 110.0f;
    }
    else
    {
        r.typeName = QStringLiteral("GRBL");
        r.connectionKind = DeviceRecord::Connection_Serial;
        r.width = 300.0f;
        r.height = 200.0f;
        r.SetSettingFloat(QLatin1StringView("ZFocusOffset"), 1.0f);
        r.SetSettingFloat(QLatin1StringView("UserFinishX"), 10.0f);
        r.SetSettingFloat(QLatin1StringView("UserFinishY"), 20.0f);
    }
    // The inner assignment keeps a galvo field square: 110.06 for either side sets both, while
    // 300.04 for a gantry width leaves its height at 200.
    if (box == QLatin1String("sbPageWidth"))
        r.width = galvo ? (r.height = mm) : mm;
    else if (box == QLatin1String("sbPageHeight"))
        r.height = galvo ? (r.width = mm) : mm;
    else if (box == QLatin1String("sbZFocusOffset"))
        r.SetSettingFloat(QLatin1StringView("ZFocusOffset"), mm);
    else if (box == QLatin1String("sbFinishPosX"))
        r.SetSettingFloat(QLatin1StringView("UserFinishX"), mm);
    else
        r.SetSettingFloat(QLatin1StringView("UserFinishY"), mm);
    return r;
}
} // namespace

class TestDeviceLengthBoxes : public QObject
{
    Q_OBJECT

    AppPrefs prefs;

    // The dialog of the row, opened on the record.
    std::unique_ptr<QDialog> Open(bool galvo, DeviceRecord& r, LengthsDriver& d)
    {
        std::unique_ptr<QDialog> dialog;
        if (galvo)
            dialog = std::make_unique<DeviceSettingsDialog_Galvo>(&r, &d);
        else
            dialog = std::make_unique<DeviceSettingsDialog>(&r, &d);
        // show returns at once, where exec would block in its own loop, so the test can work the
        // widgets itself.
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterBuiltInResources();
        SetAppPrefs(&prefs);
    }
    void init()
    {
        // Unit 0 is set in both the global state and the preferences, so a row does not inherit
        // inches from one that stopped halfway.
        GetAppGlobals().units.SetUnits(0);
        prefs.SetUnits(0);
    }
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    // Each stored value has more places than its box shows in millimetres,
    // so a box read back from its display drifts by up to half a shown
    // place.
    void unitSwitchKeepsStoredMillimetres_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<QString>("box");
        QTest::addColumn<float>("mm");
        QTest::newRow("gantry width") << false << "sbPageWidth" << 300.04f;
        QTest::newRow("gantry height") << false << "sbPageHeight" << 200.04f;
        QTest::newRow("gantry focus offset") << false << "sbZFocusOffset" << 1.234f;
        QTest::newRow("gantry finish x") << false << "sbFinishPosX" << 12.34f;
        QTest::newRow("gantry finish y") << false << "sbFinishPosY" << 23.46f;
        QTest::newRow("galvo width") << true << "sbPageWidth" << 110.06f;
        QTest::newRow("galvo height") << true << "sbPageHeight" << 110.06f;
    }
    void unitSwitchKeepsStoredMillimetres()
    {
        QFETCH(bool, galvo);
        QFETCH(QString, box);
        QFETCH(float, mm);
        LengthsDriver d;
        d.galvo = galvo;
        d.name = galvo ? QStringLiteral("JCZFiber") : QStringLiteral("GRBL");
        DeviceRecord r = Record(galvo, box, mm);
        SetCurrentDevice(&r);
        {
            // The inner block destroys the dialog before the current device is cleared and the
            // record is read.
            std::unique_ptr<QDialog> dialog = Open(galvo, r, d);
            auto* spin = dialog->findChild<QDoubleSpinBox*>(box);
            QVERIFY(spin);
            dialog->findChild<QRadioButton*>(QStringLiteral("rbInSec"))->click();
            // Shown in inches from the stored value, to the box's places.
            const double place = std::pow(10.0, -spin->decimals());
            // 300.04 mm is 11.812598 inches; a box with three places would show 11.813, off by
            // 0.0004 and inside the allowed 0.0005. The extra 1e-9 covers floating-point noise at
            // the limit.
            QVERIFY2(std::fabs(spin->value() - double(mm) / kMmPerInch) <= 0.5 * place + 1e-9,
                     qPrintable(QString::number(spin->value(), 'f', 6)));
            dialog->findChild<QRadioButton*>(QStringLiteral("rbMmSec"))->click();
            dialog->accept();
        }
        SetCurrentDevice(nullptr);
        // Qt compares floats relatively, to about one part in 100000: near 300.04 that is 0.003,
        // so a value rounded to 300.0 still fails.
        QCOMPARE(float(Stored(r, box)), mm);
    }
};

QTEST_MAIN(TestDeviceLengthBoxes)
#include "tst_devicelengthboxes.moc"
