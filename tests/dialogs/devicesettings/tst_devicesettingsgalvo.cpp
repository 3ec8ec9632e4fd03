/*
 * Drives the real galvo device settings dialog through its form widgets and checks what it shows
 * and what it writes back into a DeviceRecord. A typical test builds a fake protocol and a record,
 * opens the dialog on both, changes controls, calls accept() and then compares the record's
 * settings or opens a second dialog on the same record. File choosers, calibration dialogs and the
 * browser are replaced by hooks with program-wide effect, which are installed before the click
 * that needs them and taken out again afterwards. Units and preferences are shared by the tests as
 * well, so units are reset before each one.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/CalibrateSingleAxisDialog.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "dialogs/devicesettings/DeviceSettingsForms.h"
#include "widgets/FileDialog.h"

#include "support/CorrectionFixtures.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// Protocol with no hardware behind it. The capability answers are fixed to those of a galvo, the
// motion and job calls do nothing, and the public fields let a test change the answers while a
// dialog is open, since the dialog is given a pointer to this object.
class FakeGalvo : public Protocol
{
public:
    // Selects the board rules together with the record's typeName. Tests for the other board set
    // both to BSLFiber.
    QString name = QStringLiteral("JCZFiber");
    bool connected = false;
    // Bit n is the level of input port n, shown by lamp n. For example 1u << 3 turns only lamp 3
    // green.
    quint16 inputs = 0;
    // When true, the second laser port list gets an eighteenth entry, Automatic, after None and
    // the 16 bits.
    bool autoSelect = false;

    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return name; }
    QString GetMachineFileType() override { return QString(); }
    QStringList GetMachineFileExtensions() override { return {QString()}; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return 0; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return false; }
    bool GetPosition(float&, float&, std::optional<float>&, std::optional<float>&) override { return false; }
    bool JogXY(float, float, float, float, qint32) override { return false; }
    bool JogZ(float, float, float, qint32) override { return false; }
    bool Home(float) override { return false; }
    bool IsGalvo() override { return true; }
    bool SupportsMachineLimits() override { return true; }
    bool SupportsSecondLaserSelect() override { return true; }
    bool SupportsAutoLaserSelect() override { return autoSelect; }
    bool IsConnected() override { return connected; }
    quint16 ReadInputPorts() override { return inputs; }
};

// Builds a record whose settings hold no keys from the test, so a dialog opened on it has to fall
// back to its defaults. The process offset is deliberately switched on with a value of 3, so that
// defaults() can see accept() clear both.
DeviceRecord Galvo(const QString& type)
{
    DeviceRecord r;
    r.typeName = type;
    r.displayName = QStringLiteral("Marker");
    r.connectionKind = DeviceRecord::Connection_LibUSB;
    r.width = 110.0f;
    r.height = 110.0f;
    r.enableProcessOffset = true;
    r.processOffsetX = 3.0f;
    return r;
}

// Six distinct factors, so that a value landing in the wrong spin box shows up. loadingFiles()
// finds entry 0 in G1 bulge (1.01), entry 1 in G1 skew (0.99) and entry 5 in G2 trapezoid (0.97).
const double kLens[6] = {1.01, 0.99, 1.02, 0.98, 1.03, 0.97};

// Which controls the laser-source rules leave enabled.
QStringList EnabledLaserControls(Ui::DeviceSettingsDialog_Galvo* f)
{
    QStringList on;
    // The order here is the order of the returned names, and the lists in laserRules_data() are
    // compared in order, so a control added or moved here must be added or moved there too.
    const QList<QWidget*> all = {f->cbFiberType,  f->cbEnableQPulseWidth, f->sbOpenMODelay, f->cbEnableOnDemand,
                                 f->cbEnablePWM,  f->sbMaxFreq,          f->sbMinFreq,     f->cbEnableTickle,
                                 f->sbTicklePulse, f->sbTickleFreq,      f->cbEnableFPK,   f->sbFPKStart,
                                 f->sbFPKIncrement, f->sbUVMinPulse,     f->sbUVMaxPulse,  f->sbSPISimmer};
    for (QWidget* w : all)
    {
        // isEnabled() is also false when a parent widget is disabled, so this reports what a user
        // could really operate.
        if (w->isEnabled())
            on << w->objectName();
    }
    return on;
}

// The colour of lamp n a little inside its top right corner.
QColor LampColour(const QPixmap& strip, int n)
{
    // Lamps repeat every 14 pixels after a 1 pixel margin and are 12 pixels wide. Lamp 3 covers x
    // 43 to 54 and is sampled at 1 + 42 + 10 = 53; lamp 15 is sampled at 221, still inside the 224
    // pixel strip.
    return strip.toImage().pixelColor(1 + 14 * n + 10, 1);
}
} // namespace

// Catches the pages the help key opens.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to stay a slot with this name, because QDesktopServices finds it through the meta-object
    // from the string "open".
    void open(const QUrl& url) { urls.append(url); }
};

// F1 on the shown dialog, with a documentation index of the test's own.
QList<QUrl> PressHelp(QDialog& dialog)
{
    // The folder is deleted when the function returns, so the index must be loaded and used before
    // then.
    QTemporaryDir folder;
    SetSettingsFolder(folder.path());
    QFile index(SettingsFolder() + QStringLiteral("/docs.json"));
    if (!index.open(QIODevice::WriteOnly))
        return {};
    // Two keys with different pages, so the caught address tells which key the dialog looked up.
    index.write("{\"DeviceSettings\": \"https://docs.test/device\", "
                "\"ConfigureGalvoSettings\": \"https://docs.test/galvo\"}");
    // Closing flushes the text to disk; LoadIndex() reads the file right after.
    index.close();
    GetCoreDocs().LoadIndex();
    UrlCatcher catcher;
    // From here on https addresses go to the catcher and no browser starts. The handler is removed
    // again below, before the catcher goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::keyClick(&dialog, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    SetSettingsFolder(QString());
    return catcher.urls;
}

// Each private slot is run by Qt Test, with init() before every test function and every data row.
// A slot ending in _data fills the table for the slot of the same name.
class TestDeviceSettingsGalvo : public QObject
{
    Q_OBJECT

    AppPrefs prefs;

private slots:
    // Runs once before the tests. The global preferences pointer refers to a member of this
    // object, so cleanupTestCase() resets it before the object is destroyed.
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterBuiltInResources();
        SetAppPrefs(&prefs);
    }
    // Puts both the global units and the preference back to system 0. unitsAndTab() ends with the
    // global units at 2, which would otherwise change the numbers that later tests read from the
    // spin boxes.
    void init()
    {
        GetAppGlobals().units.SetUnits(0);
        prefs.SetUnits(0);
    }
    void cleanupTestCase() { SetAppPrefs(nullptr); }

    // An empty record shows the defaults, and OK writes every key with them.
    void defaults()
    {
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Device settings for Marker"));
        QCOMPARE(f->cbFiberType->currentText(), QStringLiteral("RAYCUS"));
        QCOMPARE(f->cbFiberType->count(), 4);
        QCOMPARE(f->cbLaserType->currentText(), QStringLiteral("Fiber"));
        QCOMPARE(f->cbReadyPort->currentText(), QStringLiteral("None"));
        QCOMPARE(f->pbReadyHiLo->text(), QStringLiteral("High"));
        QVERIFY(f->cbGalvo1IsX->isChecked());
        QVERIFY(!f->cbGalvo2IsX->isChecked());
        // The box shows a thousandth of the stored number: 8.0 here is saved as 8000.0 in
        // Laser_OpenMODelay below.
        QCOMPARE(f->sbOpenMODelay->value(), 8.0);
        dlg.accept();
        // Accepting must also stop the timer that polls the input ports.
        QVERIFY(!dlg.TimerRunning());

        // The complete set of keys that OK writes for a JCZFiber record. A port left at None,
        // which is list index 0, is stored as bit -1. A new setting in the dialog needs an entry
        // here, or the size comparison below fails.
        const QMap<QString, QVariant> expected = {
            {"FieldOffsetX", 0.0}, {"FieldOffsetY", 0.0}, {"FieldAngle", 0.0}, {"Galvo_1_is_X", true},
            {"Galvo_1_Sign", 1.0}, {"Galvo_1_Scale", 1.0}, {"Galvo_1_Bulge", 1.0}, {"Galvo_1_Skew", 1.0},
            {"Galvo_1_Trapezoid", 1.0}, {"Galvo_2_Sign", 1.0}, {"Galvo_2_Scale", 1.0}, {"Galvo_2_Bulge", 1.0},
            {"Galvo_2_Skew", 1.0}, {"Galvo_2_Trapezoid", 1.0}, {"CorScaleOverride", false},
            {"FrameSpeed", 4000.0}, {"MaxSpeed", 7000.0}, {"Default_JumpSpeed", 4000.0},
            {"Default_MinJumpDelay", 200}, {"Default_MaxJumpDelay", 400}, {"Default_MaxJumpDistance", 10.0},
            {"Default_LaserOn_TC", 100}, {"Default_LaserOff_TC", 100}, {"Default_End_TC", 100},
            {"Default_Polygon_TC", 100}, {"Laser_Type", 1}, {"Laser_FiberType", 0}, {"Laser_MinFreq", 20.0},
            {"Laser_MaxFreq", 80.0}, {"Laser_TicklePulse", 1.0}, {"Laser_TickleFreq", 5.0},
            {"Laser_TickleEnable", true}, {"Laser_PWMEnabled", true}, {"Laser_AnalogEnabled", false},
            {"Laser_OscillatorOnDemand", false}, {"Laser_QPulseWidthEnabled", false},
            {"Laser_UV_MinPulse", 1.0}, {"Laser_UV_MaxPulse", 20.0}, {"Laser_SPI_Simmer", 0.0},
            {"Laser_OpenMODelay", 8000.0}, {"Laser_CO2FPKEnable", false}, {"Laser_CO2FPKStart", 10.0},
            {"Laser_CO2FPKIncrement", 10.0}, {"ReadyPortBit", -1}, {"ReadyBitHigh", true},
            {"BusyPortBit", -1}, {"BusyBitHigh", true}, {"RedLightPortBit", -1}, {"RedLightBitHigh", true},
            {"StartFramePortBit", -1}, {"StartFrameBitHigh", true}, {"StartMarkPortBit", -1},
            {"StartMarkBitHigh", true}, {"StopMarkPortBit", -1}, {"StopMarkBitHigh", true},
            {"DoorProtectPortBit", -1}, {"DoorProtectBitHigh", true}, {"DoneMarkPortBit", -1},
            {"DoneMarkBitHigh", true}, {"StartMarkPulseMode", true}, {"DoneMarkDuration", 50},
            {"RedLightAlways", false}, {"RedLightBlanking", false}, {"RedLightJumpDelay", 100},
            {"RedDotOffsetX", 0.0}, {"RedDotOffsetY", 0.0}, {"RedDotScaleX", 1.0}, {"RedDotScaleY", 1.0},
            {"RedDotRestX", 0.0}, {"RedDotRestY", 0.0}, {"PlayCompletionSound", false},
            {"RequireFrameBeforeStart", true}, {"ChooseLaser2PortBit", -1}, {"ChooseLaser2BitHigh", true},
            {"Laser2_AnalogEnabled", false}, {"Checklist", false}, {"SaveRotaryConfig", false},
            {"Sim_MaxSpeedX", 7000.0}, {"Sim_MaxSpeedY", 7000.0}, {"Sim_MaxAccelX", 1500000.0},
            {"Sim_MaxAccelY", 1500000.0}, {"Sim_ScanAccelX", 1500000.0}, {"Sim_ScanAccelY", 1500000.0},
            {"Sim_RapidSpeed", 7000.0}, {"Sim_CornerTolerance", double(0.01f)}, {"Sim_MinCornerSpeed", 1.0},
            {"Sim_SpeedFactor", 1.0}, {"Sim_GlobalFactor", 1.0}, {"Units", 0},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        {
            QVERIFY2(r.settings.contains(it.key()), qPrintable(it.key()));
            const QJsonValue v = r.settings.value(it.key());
            // Flags must be stored as JSON booleans, so a 1 in place of true fails. Whole numbers
            // and fractions are both JSON doubles, hence one branch for them with a tolerance that
            // absorbs float rounding.
            if (it.value().typeId() == QMetaType::Bool)
                QVERIFY2(v.isBool() && v.toBool() == it.value().toBool(), qPrintable(it.key()));
            else
                QVERIFY2(v.isDouble() && std::fabs(v.toDouble() - it.value().toDouble()) < 1e-6,
                         qPrintable(it.key()));
        }
        // With every expected key already found, an equal count proves that no further key was
        // written.
        QCOMPARE(r.settings.size(), expected.size());
        QVERIFY(!r.settings.contains(QStringLiteral("CorrectionFile")));
        QVERIFY(!r.settings.contains(QStringLiteral("FocusLightPortBit")));
        // The record came in with the offset enabled at 3.0; OK has to clear both.
        QVERIFY(!r.enableProcessOffset);
        QCOMPARE(r.processOffsetX, 0.0f);
    }

    void valuesAndPorts()
    {
        FakeGalvo d;
        // Must be set before the dialog is built for the Automatic entry to be in the list.
        d.autoSelect = true;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        {
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
            f->sbOpenMODelay->setValue(2.5);
            // Index 0 is None and indexes 1 to 16 are bits 0 to 15, so Automatic sits at 17 and is
            // saved as 16, one less than its index like any other port.
            QCOMPARE(f->cbChooseLaser2Port->itemText(17), QStringLiteral("Automatic"));
            f->cbChooseLaser2Port->setCurrentIndex(17);
            // The height follows the width and cannot be edited, so the field stays square.
            f->sbPageWidth->setValue(150.0);
            QCOMPARE(f->sbPageHeight->value(), 150.0);
            QVERIFY(!f->sbPageHeight->isEnabled());
            // The duration has a meaning only when a port is chosen, so it is enabled for a real
            // port and disabled for None. The port is set once more afterwards so that index 4 is
            // saved as bit 3.
            f->cbDoneMarkPort->setCurrentIndex(4);
            QVERIFY(f->sbDoneMarkDuration->isEnabled());
            f->cbDoneMarkPort->setCurrentIndex(0);
            QVERIFY(!f->sbDoneMarkDuration->isEnabled());
            f->cbDoneMarkPort->setCurrentIndex(4);
            f->pbBusyHiLo->click();
            QCOMPARE(f->pbBusyHiLo->text(), QStringLiteral("Low"));
            // The two boxes exclude each other; checking the second clears the first, and only
            // Galvo_1_is_X is read back below.
            f->cbGalvo2IsX->setChecked(true);
            QVERIFY(!f->cbGalvo1IsX->isChecked());
            f->sbMaxJumpDelay->setValue(400);
            f->sbMinJumpDelay->setValue(500);
            // setValue() does not emit editingFinished, so the test sends it as leaving the field
            // would. The minimum of 500 then exceeds the maximum of 400 and pushes it up to 500.
            emit f->sbMinJumpDelay->editingFinished();
            QCOMPARE(f->sbMaxJumpDelay->value(), 500);
            dlg.accept();
        }
        // 2.5 in the box times 1000.
        QCOMPARE(r.settings.value(QStringLiteral("Laser_OpenMODelay")).toDouble(), 2500.0);
        QCOMPARE(r.settings.value(QStringLiteral("ChooseLaser2PortBit")).toInt(), 16);
        QCOMPARE(r.settings.value(QStringLiteral("DoneMarkPortBit")).toInt(), 3);
        QCOMPARE(r.settings.value(QStringLiteral("BusyBitHigh")).toBool(), false);
        QCOMPARE(r.settings.value(QStringLiteral("Galvo_1_is_X")).toBool(), false);
        QCOMPARE(r.settings.value(QStringLiteral("Default_MaxJumpDelay")).toInt(), 500);
        QCOMPARE(r.width, 150.0f);
        QCOMPARE(r.height, 150.0f);
        // A second dialog on the same record proves that the saved numbers are translated back to
        // the same entries, not merely written.
        DeviceSettingsDialog_Galvo again(&r, &d);
        again.show();
        QCOMPARE(again.Form()->cbChooseLaser2Port->currentText(), QStringLiteral("Automatic"));
        QCOMPARE(again.Form()->sbOpenMODelay->value(), 2.5);
        QCOMPARE(again.Form()->pbBusyHiLo->text(), QStringLiteral("Low"));
    }

    // Types are indexes into cbLaserType: 1 is Fiber, 2 is UV and 3 is SPI. Names must follow the
    // order used by EnabledLaserControls().
    void laserRules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("pwm");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("UV") << 2 << true
                            << QStringList{"cbEnablePWM",   "sbMaxFreq",   "sbMinFreq",      "cbEnableTickle",
                                           "sbTicklePulse", "sbTickleFreq", "cbEnableFPK",   "sbFPKStart",
                                           "sbFPKIncrement", "sbUVMinPulse", "sbUVMaxPulse"};
        // Against the row above, only the two frequency limits drop out; the PWM box itself stays
        // usable so that it can be switched on again.
        QTest::newRow("UV, PWM off") << 2 << false
                                     << QStringList{"cbEnablePWM", "cbEnableTickle", "sbTicklePulse",
                                                    "sbTickleFreq", "cbEnableFPK", "sbFPKStart", "sbFPKIncrement",
                                                    "sbUVMinPulse", "sbUVMaxPulse"};
        QTest::newRow("SPI") << 3 << true << QStringList{"sbMaxFreq", "sbMinFreq", "sbSPISimmer"};
        // The frequency limits are enabled here although the PWM box is not. The pulse width box
        // is missing because the default fiber type is RAYCUS, which qPulse() shows to leave it
        // disabled.
        QTest::newRow("Fiber") << 1 << true
                               << QStringList{"cbFiberType", "sbOpenMODelay", "cbEnableOnDemand", "sbMaxFreq",
                                              "sbMinFreq"};
    }
    void laserRules()
    {
        QFETCH(int, type);
        QFETCH(bool, pwm);
        QFETCH(QStringList, enabled);
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
        // For the Fiber row the index is already 1, so no change signal is sent and the rules
        // applied on opening are what gets tested.
        f->cbLaserType->setCurrentIndex(type);
        f->cbEnablePWM->setChecked(pwm);
        QCOMPARE(EnabledLaserControls(f), enabled);
    }

    void qPulse_data()
    {
        QTest::addColumn<QString>("fiber");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("RAYCUS") << "RAYCUS" << false;
        QTest::newRow("JPT") << "JPT" << true;
        QTest::newRow("IPG_YLP") << "IPG_YLP" << false;
        QTest::newRow("IPG_YLPM") << "IPG_YLPM" << true;
    }
    void qPulse()
    {
        QFETCH(QString, fiber);
        QFETCH(bool, enabled);
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        // Stored as true for every row, so a false afterwards can only come from the fiber type
        // rule.
        r.SetSettingBool(QLatin1StringView("Laser_QPulseWidthEnabled"), true);
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
        f->cbFiberType->setCurrentIndex(f->cbFiberType->findText(fiber));
        QCOMPARE(f->cbEnableQPulseWidth->isEnabled(), enabled);
        // Disabling the box leaves its check mark alone. The rule is applied on saving: for RAYCUS
        // the box is still checked, yet false is written.
        QVERIFY(f->cbEnableQPulseWidth->isChecked());
        dlg.accept();
        QCOMPARE(r.settings.value(QStringLiteral("Laser_QPulseWidthEnabled")).toBool(), enabled);
    }

    void boardRows()
    {
        FakeGalvo jcz;
        DeviceRecord j = Galvo(QStringLiteral("JCZFiber"));
        // A value for a row this board does not show, used to see that OK leaves it untouched.
        j.SetSettingInt(QLatin1StringView("FocusLightPortBit"), 5);
        {
            DeviceSettingsDialog_Galvo dlg(&j, &jcz);
            dlg.show();
            Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
            // isHidden() looks at the widget's own state, so a row on a tab page that is not in
            // front still counts as shown. isVisible() would be false for it.
            QVERIFY(f->cbFocusLightPort->isHidden());
            QVERIFY(f->cbEnableAnalogOut_Laser2->isHidden());
            QVERIFY(f->cbEnableAnalogOut->isHidden());
            // None plus 16 bits, without Automatic because autoSelect is false.
            QCOMPARE(f->cbChooseLaser2Port->count(), 17);
            dlg.accept();
        }
        // A hidden row is neither overwritten nor completed: the bit stays 5 and no matching
        // BitHigh key appears.
        QCOMPARE(j.settings.value(QStringLiteral("FocusLightPortBit")).toInt(), 5);
        QVERIFY(!j.settings.contains(QStringLiteral("FocusLightBitHigh")));

        FakeGalvo bsl;
        bsl.name = QStringLiteral("BSLFiber");
        DeviceRecord b = Galvo(QStringLiteral("BSLFiber"));
        // Chooses a port for the second laser before opening, the state in which its analog box is
        // checked to be enabled.
        b.SetSettingInt(QLatin1StringView("ChooseLaser2PortBit"), 2);
        DeviceSettingsDialog_Galvo dlg(&b, &bsl);
        dlg.show();
        Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
        QVERIFY(!f->cbFocusLightPort->isHidden());
        QVERIFY(!f->cbEnableAnalogOut_Laser2->isHidden());
        QVERIFY(f->cbEnableAnalogOut_Laser2->isEnabled());
        QVERIFY(!f->cbEnableAnalogOut->isHidden());
        dlg.accept();
        // With the row shown, the same key is written even when nothing was chosen, as -1 for
        // None.
        QCOMPARE(b.settings.value(QStringLiteral("FocusLightPortBit")).toInt(), -1);
    }

    void correctionWithTables()
    {
        QTemporaryDir dir;
        const QString path = CorrectionFixtures::WriteFile(
            dir, "lens.cor", CorrectionFixtures::Version1File(68128, kLens, 1, 0, 595.0, 110.0));
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        // The file is loaded from this path each time a dialog opens on the record, so the
        // temporary folder must outlive the dialogs below.
        r.SetSettingString(QLatin1StringView("CorrectionFile"), path);
        r.SetSettingFloat(QLatin1StringView("Galvo_1_Scale"), 0.95f);
        r.SetSettingFloat(QLatin1StringView("Galvo_1_Bulge"), 1.05f);
        {
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
            QVERIFY(dlg.CorrectionInUse());
            QVERIFY(!f->sbPageWidth->isEnabled());
            // The stored 0.95 and 1.05 are not shown. While a file with tables is in use and no
            // override is stored, scale stands at 100 % and bulge at 1; only the scale may still
            // be edited.
            QCOMPARE(f->sbG1_Scale->value(), 100.0);
            QCOMPARE(f->sbG1_Bulge->value(), 1.0);
            QVERIFY(!f->sbG1_Bulge->isEnabled());
            QVERIFY(f->sbG1_Scale->isEnabled());
            f->sbG1_Scale->setValue(99.0);
            dlg.accept();
        }
        // The scale is stored as a float widened to double. QCOMPARE allows doubles only a tiny
        // relative difference, so a plain 0.99, about 1e-8 away, would not match.
        QCOMPARE(r.settings.value(QStringLiteral("Galvo_1_Scale")).toDouble(), double(0.99f));
        QCOMPARE(r.settings.value(QStringLiteral("CorScaleOverride")).toBool(), true);
        QCOMPARE(r.settings.value(QStringLiteral("CorrectionFile")).toString(), path);
        {
            // The override shows the stored scale; both back at 100 % clears it.
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            QCOMPARE(dlg.Form()->sbG1_Scale->value(), 99.0);
            dlg.Form()->sbG1_Scale->setValue(100.0);
            dlg.accept();
        }
        QCOMPARE(r.settings.value(QStringLiteral("CorScaleOverride")).toBool(), false);
        {
            // Clear then OK removes the key; without tables the override is false.
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            dlg.Form()->pbClearCorFile->click();
            QVERIFY(dlg.Form()->sbG1_Bulge->isEnabled());
            dlg.accept();
        }
        QVERIFY(!r.settings.contains(QStringLiteral("CorrectionFile")));
        {
            // No correction file is left, so a scale of 97 % is an ordinary setting and must not
            // raise the override flag.
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            QVERIFY(!dlg.CorrectionInUse());
            dlg.Form()->sbG1_Scale->setValue(97.0);
            dlg.accept();
        }
        QCOMPARE(r.settings.value(QStringLiteral("CorScaleOverride")).toBool(), false);
    }

    void loadingFiles()
    {
        QTemporaryDir dir;
        // Differs from the tables file in size and arguments, and leads to a different state: its
        // lens factors are shown but locked, while the page size stays editable.
        const QString params = CorrectionFixtures::WriteFile(
            dir, "params.cor", CorrectionFixtures::Version1File(528, kLens, 0, 0, 600.0, 109.0));
        const QString tables = CorrectionFixtures::WriteFile(
            dir, "tables.cor", CorrectionFixtures::Version1File(68128, kLens, 1, 0, 595.0, 120.0));
        const QString junk = CorrectionFixtures::WriteFile(dir, "junk.cor", QByteArray(2000, 'x'));
        prefs.BypassSystemDialogs = true;
        // Captured by reference, so each assignment decides which file the next click on the load
        // button receives.
        QString chosen;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int& filter)
            {
                // Returning false for other captions keeps this runner from answering a request it
                // was not meant for.
                if (request.caption != QStringLiteral("Load Correction File"))
                    return false;
                files = {chosen};
                filter = 0;
                return true;
            });
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        {
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
            chosen = junk;
            f->pbLoadCorFile->click();
            // Content that cannot be read as a correction file is refused and leaves the path
            // empty.
            QVERIFY(f->leCorFilePath->text().isEmpty());
            chosen = params;
            f->pbLoadCorFile->click();
            QCOMPARE(f->leCorFilePath->text(), params);
            QCOMPARE(f->sbG1_Bulge->value(), 1.01);
            QCOMPARE(f->sbG1_Skew->value(), 0.99);
            QCOMPARE(f->sbG2_Trapezoid->value(), 0.97);
            QVERIFY(f->sbPageWidth->isEnabled());
            QVERIFY(!f->sbG1_Bulge->isEnabled());
            chosen = tables;
            // Moved off 100 % first, so the reset caused by loading the tables can be seen. The
            // load also takes the page size of 120 from the file and puts the bulge back from 1.01
            // to 1.
            f->sbG2_Scale->setValue(90.0);
            f->pbLoadCorFile->click();
            QCOMPARE(f->sbPageWidth->value(), 120.0);
            QCOMPARE(f->sbG2_Scale->value(), 100.0);
            QCOMPARE(f->sbG1_Bulge->value(), 1.0);
            QVERIFY(!f->sbPageWidth->isEnabled());
            dlg.accept();
        }
        // Both scales were back at 100 % on OK, so there is nothing to override.
        QCOMPARE(r.settings.value(QStringLiteral("CorScaleOverride")).toBool(), false);

        // A BSL card takes the path unread.
        FakeGalvo bsl;
        bsl.name = QStringLiteral("BSLFiber");
        DeviceRecord b = Galvo(QStringLiteral("BSLFiber"));
        DeviceSettingsDialog_Galvo dlg(&b, &bsl);
        dlg.show();
        // The same content that was refused above is accepted here. Even the scales are locked,
        // unlike with tables on the other board.
        chosen = junk;
        dlg.Form()->pbLoadCorFile->click();
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(dlg.Form()->leCorFilePath->text(), junk);
        QVERIFY(dlg.CorrectionInUse());
        QVERIFY(!dlg.Form()->sbPageWidth->isEnabled());
        QVERIFY(!dlg.Form()->sbG1_Scale->isEnabled());
        QVERIFY(!dlg.Form()->sbG2_Skew->isEnabled());
    }

    void scaleCalibration()
    {
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        QString title;
        double measured = 98.0;
        // Takes the place of the modal step but still uses the real dialog class for the
        // arithmetic, calling its value slots directly. The lambda refers to locals of this test,
        // so it is removed at the end.
        GalvoSettingsRunners::SetScaleCalibrator(
            [&](QWidget* parent, const QString& heading, double current, double& result)
            {
                title = heading;
                CalibrateSingleAxisDialog calibrate(parent);
                calibrate.SetCurrentValue(current);
                calibrate.SetTitle(heading);
                calibrate.on_sbRequested_valueChanged(100.0);
                calibrate.on_sbMeasured_valueChanged(measured);
                result = calibrate.AdjustedValue();
                return true;
            });
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
        f->pbCalibrateG2->click();
        QCOMPARE(title, QStringLiteral("Calibrate Galvo 2 (Y axis)"));
        // Requested 100 but measured 98 gives 100 * 100 / 98 = 102.0408 %.
        QCOMPARE(QString::number(f->sbG2_Scale->value(), 'f', 4), QStringLiteral("102.0408"));
        // A measured length of zero would mean dividing by zero; the scale is expected to stay at
        // 100 %.
        measured = 0.0;
        f->pbCalibrateG1->click();
        QCOMPARE(title, QStringLiteral("Calibrate Galvo 1 (X axis)"));
        QCOMPARE(f->sbG1_Scale->value(), 100.0);
        GalvoSettingsRunners::SetScaleCalibrator(nullptr);
    }

    void fieldCalibration_data()
    {
        QTest::addColumn<double>("entered");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("scale1");
        QTest::addColumn<QString>("scale2");
        // Shrinking the field from 110 to 100 multiplies both scales by 100 / 110: 95 % becomes
        // 86.3636 % and 100 % becomes 90.9091 %.
        QTest::newRow("100 mm") << 100.0 << 100.0 << "86.3636" << "90.9091";
        // A size above the maximum is cut to 110, the present size, so the factor is 1 and the
        // scales keep their values.
        QTest::newRow("150 mm, clamped") << 150.0 << 110.0 << "95.0000" << "100.0000";
    }
    void fieldCalibration()
    {
        QFETCH(double, entered);
        QFETCH(double, size);
        QFETCH(QString, scale1);
        QFETCH(QString, scale2);
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        r.SetSettingFloat(QLatin1StringView("Galvo_1_Scale"), 0.95f);
        double maximum = 0.0;
        GalvoSettingsRunners::SetFieldCalibrator(
            [&](QWidget*, GalvoFieldCalibration& io)
            {
                // Copied out because the structure is only at hand inside the callback; the limit
                // is compared with the record's width of 110 afterwards.
                maximum = io.maximumSize;
                io.SetNewSize(entered);
                return true;
            });
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        dlg.show();
        Ui::DeviceSettingsDialog_Galvo* f = dlg.Form();
        f->pbCalibrateField->click();
        GalvoSettingsRunners::SetFieldCalibrator(nullptr);
        QCOMPARE(maximum, 110.0);
        QCOMPARE(f->sbPageWidth->value(), size);
        QCOMPARE(f->sbPageHeight->value(), size);
        QCOMPARE(QString::number(f->sbG1_Scale->value(), 'f', 4), scale1);
        QCOMPARE(QString::number(f->sbG2_Scale->value(), 'f', 4), scale2);
    }

    void lamps()
    {
        FakeGalvo d;
        d.connected = true;
        d.inputs = 0;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        // Held by pointer so the dialog can be destroyed explicitly at the end, while the protocol
        // and record it points to still exist.
        auto dlg = std::make_unique<DeviceSettingsDialog_Galvo>(&r, &d);
        dlg->show();
        QVERIFY(dlg->TimerRunning());
        // The pixmap is made after opening, so the test has to keep the event loop running until
        // it appears. The later QTRY checks wait for the next poll in the same way.
        QTRY_VERIFY(!dlg->LampPixmap().isNull());
        // 16 lamps of 14 pixels each.
        QCOMPARE(dlg->LampPixmap().size(), QSize(224, 12));
        for (int n = 0; n < 16; ++n)
            QCOMPARE(LampColour(dlg->LampPixmap(), n), QColor(192, 0, 0));
        const QImage before = dlg->LampPixmap().toImage();
        d.inputs = 1u << 3;
        QTRY_COMPARE(LampColour(dlg->LampPixmap(), 3), QColor(0, 192, 0));
        const QImage after = dlg->LampPixmap().toImage();
        // Only lamp 3 was repainted.
        for (int x = 0; x < 224; ++x)
        {
            // Columns 43 to 54 belong to lamp 3; every other pixel has to be identical in both
            // images.
            if (x >= 43 && x < 55)
                continue;
            for (int y = 0; y < 12; ++y)
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
        }
        d.inputs = 0xFFFF;
        QTRY_COMPARE(LampColour(dlg->LampPixmap(), 15), QColor(0, 192, 0));
        // The inputs still read 0xFFFF, so red lamps here show that a lost connection overrides
        // the port levels.
        d.connected = false;
        QTRY_COMPARE(LampColour(dlg->LampPixmap(), 15), QColor(192, 0, 0));
        for (int n = 0; n < 16; ++n)
            QCOMPARE(LampColour(dlg->LampPixmap(), n), QColor(192, 0, 0));
        dlg->accept();
        QVERIFY(!dlg->TimerRunning());
        dlg.reset();
    }

    void unitsAndTab()
    {
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        {
            DeviceSettingsDialog_Galvo dlg(&r, &d);
            dlg.show();
            dlg.Form()->rbInSec->click();
            // 110 mm / 25.4 = 4.3307, shown with three decimals.
            QCOMPARE(dlg.Form()->sbPageWidth->value(), 4.331);
            dlg.Form()->twTabs->setCurrentIndex(2);
            dlg.reject();
        }
        // Cancelling leaves the global units as they were although inches had been clicked, while
        // the tab is remembered even then.
        QCOMPARE(GetAppGlobals().units.system, 0);
        QCOMPARE(DeviceSettingsDialog_Galvo::LastTab(), 2);
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        // Checked before show(), so the remembered tab must already be applied by the constructor.
        QCOMPARE(dlg.Form()->twTabs->currentIndex(), 2);
        dlg.show();
        dlg.Form()->rbInSec->click();
        dlg.accept();
        // The displayed 4.331 inches would convert back to 110.0074 mm. An exact 110 shows that
        // merely switching units does not push display rounding into the record.
        QCOMPARE(r.width, 110.0f);
        QCOMPARE(r.settings.value(QStringLiteral("Units")).toInt(), 2);
        QCOMPARE(GetAppGlobals().units.system, 2);
    }
    void helpKey()
    {
        FakeGalvo d;
        DeviceRecord r = Galvo(QStringLiteral("JCZFiber"));
        DeviceSettingsDialog_Galvo dlg(&r, &d);
        dlg.show();
        // Waits until the window is really on screen before the key is sent.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Comparing the whole list also proves that exactly one page was opened, and that it was
        // the galvo page and not the general one.
        QCOMPARE(PressHelp(dlg), QList<QUrl>{QUrl(QStringLiteral("https://docs.test/galvo"))});
        QVERIFY(dlg.isVisible());
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because classes with Q_OBJECT are defined in this source file, and it must come after
// their definitions.
QTEST_MAIN(TestDeviceSettingsGalvo)
#include "tst_devicesettingsgalvo.moc"
