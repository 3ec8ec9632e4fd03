// Both device dialogs keep a length the user did not edit at its stored
// millimetres across unit switches and OK, however the box rounds it.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesettings/DeviceSettingsDialog.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "dialogs/devicesettings/DeviceSettingsForms.h"

#include "support/RecordingProtocol.h"

#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Turns the typed inches of a row into the expected record value: 5.0 typed gives 127.0 mm.
constexpr double kMmPerInch = 25.4;

// Switches between the two dialog kinds with one flag. The focus offset is offered only when it is
// not a galvo, so the rows for that box all use the gantry dialog.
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
    // Any name not tested before falls through to UserFinishY, so a new box needs its own case
    // here and in Record().
    const char* key = box == QLatin1String("sbZFocusOffset") ? "ZFocusOffset"
                      : box == QLatin1String("sbFinishPosX") ? "UserFinishX"
                                                             : "UserFinishY";
    // No row stores a negative length, so a -1 that survives the read cannot pass for a stored
    // value.
    float v = -1.0f;
    r.GetSettingFloat(QLatin1StringView(key), v);
    return double(v);
}

// Fills in an ordinary record of the chosen kind, then replaces the one length named by the box
// with the value under test.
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
    // A galvo field is square here: the inner assignment sets the height and its result sets the
    // width, so 110.06 ends up in both. The gantry bed changes one side only.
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

// The preferences object belongs to this class and is lent to the application for the whole run,
// so cleanupTestCase() takes the pointer back before the object goes away.
class TestDeviceLengthBoxes : public QObject
{
    Q_OBJECT

    AppPrefs prefs;

    // The dialog of the row, opened on the record.
    std::unique_ptr<QDialog> Open(bool galvo, DeviceRecord& r, LengthsDriver& d)
    {
        // Held as the common base class so that both dialogs can share one path; QDialog's virtual
        // destructor makes deleting through it correct.
        std::unique_ptr<QDialog> dialog;
        if (galvo)
            dialog = std::make_unique<DeviceSettingsDialog_Galvo>(&r, &d);
        else
            dialog = std::make_unique<DeviceSettingsDialog>(&r, &d);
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
    // Every row ends with its dialog accepted in inches per minute, so both copies of the unit
    // setting go back to 0 before the next row.
    void init()
    {
        SetCurrentDevice(nullptr);
        GetAppGlobals().units.SetUnits(0);
        prefs.SetUnits(0);
    }
    // The current device is a local of the test function. This also runs when a check fails
    // halfway, so the pointer does not outlast the record.
    void cleanup() { SetCurrentDevice(nullptr); }
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    // Each stored value has more places than its box shows, so a box read
    // back from its display would store a rounded length. Untouched boxes
    // keep the stored millimetres through every unit switch and OK; a box
    // edited in inches stores what was typed, at 25.4 mm an inch.
    void lengthsSurviveUnitSwitches_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<QString>("box");
        QTest::addColumn<float>("mm");
        QTest::addColumn<double>("typedInches"); // negative: not edited
        // At three decimals, 300.04 mm shows as 11.813 inches, and reading that back would give
        // 300.0502 mm.
        QTest::newRow("gantry width") << false << "sbPageWidth" << 300.04f << -1.0;
        QTest::newRow("gantry height") << false << "sbPageHeight" << 200.04f << -1.0;
        QTest::newRow("gantry focus offset") << false << "sbZFocusOffset" << 1.234f << -1.0;
        QTest::newRow("gantry finish x") << false << "sbFinishPosX" << 12.34f << -1.0;
        QTest::newRow("gantry finish y") << false << "sbFinishPosY" << 23.46f << -1.0;
        QTest::newRow("galvo width") << true << "sbPageWidth" << 110.06f << -1.0;
        QTest::newRow("galvo height") << true << "sbPageHeight" << 110.06f << -1.0;
        QTest::newRow("gantry width typed") << false << "sbPageWidth" << 300.04f << 5.0;
        QTest::newRow("gantry focus offset typed") << false << "sbZFocusOffset" << 1.234f << 0.05;
        QTest::newRow("gantry finish x typed") << false << "sbFinishPosX" << 12.34f << 0.5;
        // The field is square, but only the width is typed and only the width is read back: 5.0
        // inches must store 127.0 mm.
        QTest::newRow("galvo width typed") << true << "sbPageWidth" << 110.06f << 5.0;
    }
    void lengthsSurviveUnitSwitches()
    {
        QFETCH(bool, galvo);
        QFETCH(QString, box);
        QFETCH(float, mm);
        QFETCH(double, typedInches);
        LengthsDriver d;
        d.galvo = galvo;
        d.name = galvo ? QStringLiteral("JCZFiber") : QStringLiteral("GRBL");
        DeviceRecord r = Record(galvo, box, mm);
        SetCurrentDevice(&r);
        {
            // The inner scope destroys the dialog before the record is compared, while the record
            // and driver it points to are still alive.
            std::unique_ptr<QDialog> dialog = Open(galvo, r, d);
            auto* spin = dialog->findChild<QDoubleSpinBox*>(box);
            QVERIFY(spin);
            // Clicks the unit button by its object name, which runs the same handlers as a user's
            // click.
            auto click = [&dialog](const char* name)
            { dialog->findChild<QRadioButton*>(QLatin1String(name))->click(); };
            click("rbInSec");
            // The value counts as inches only between the switch to inches above and the switch
            // back to millimetres below.
            if (typedInches >= 0.0)
                spin->setValue(typedInches);
            // Going to millimetres and back to inches gives a rounded display two more chances to
            // leak into the stored length.
            click("rbMmSec");
            click("rbInMin");
            dialog->accept();
        }
        // QCOMPARE on floats allows a relative difference of about 1e-5, or 0.003 at 300 mm. The
        // 0.01 mm error of a rounded 300.04 is still caught.
        if (typedInches < 0.0)
            QCOMPARE(float(Stored(r, box)), mm);
        else
            QVERIFY2(std::fabs(Stored(r, box) - typedInches * kMmPerInch) < 1e-3,
                     qPrintable(QString::number(Stored(r, box), 'f', 6)));
    }
};

// The generated main creates the QApplication the dialogs need; the moc file below belongs to the
// Q_OBJECT class defined in this source.
QTEST_MAIN(TestDeviceLengthBoxes)
#include "tst_devicelengthboxes.moc"
