// "Find My Laser" in the device list: the record the search chose becomes
// a device, either at once as a CNC router with its two helper macros or
// through the new device wizard on the right page.

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"
#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/NewDeviceWizard.h"

#include "support/BoxRecorder.h"
#include "support/DeviceListFakes.h"

#include <QJsonArray>
#include <QtTest>

using namespace DeviceListFakes;

namespace
{
// Answers the three-way question with a set button.
class ChoiceBoxes : public BoxRecorder
{
public:
    // The base class is called first so that the question lands in the recorded list like other
    // boxes. Its return value is dropped in favour of the answer set by the test.
    int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int index, AlertPicture picture, QWidget* parent) override
    {
        BoxRecorder::Choice(title, text, first, second, third, index, picture, parent);
        buttons = {first, second, third};
        return answer;
    }
    // Zero-based index of the button: 0 is X-Carve, 1 Shapeoko and 2 Other, so a test that sets
    // nothing answers "Other".
    int answer = 2;
    QStringList buttons;
};

// A record that meets the conditions for the router question when given a fitting width: type
// GRBL, homing on and a default height of 790. Tests change one field at a time to break a
// condition. The baud rate is left at its default.
DiscoveredDevice Grbl(float width, float height = 790.0f)
{
    DiscoveredDevice d;
    d.deviceType = QStringLiteral("GRBL");
    d.description = QStringLiteral("GRBL");
    d.width = width;
    d.height = height;
    d.statusMask = 3;
    d.sMax = 1000;
    d.homeOnStartup = true;
    d.port = QStringLiteral("COM3");
    return d;
}

// Stands in for the search and the new device wizard through two static hooks of the dialog. The
// hooks capture `this`, so a Flow has to outlive the clicks made under it and must not be copied
// or moved; its destructor empties both hooks before the pointer goes stale.
struct Flow
{
    Flow()
    {
        // Reads `chosen` and `found` at the time of the click, so a test may change them between
        // two clicks on the same dialog.
        DevicesDialog::discoveryRunner = [this](QWidget*, DiscoveredDevice& out)
        {
            out = chosen;
            return found;
        };
        // Notes the page on which the wizard would open and returns the scripted outcome without
        // running it. An empty startPages therefore means that the wizard was not reached.
        DevicesDialog::wizardRunner = [this](NewDeviceWizard& wizard)
        {
            startPages.append(wizard.startId());
            return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
    }
    ~Flow()
    {
        DevicesDialog::discoveryRunner = {};
        DevicesDialog::wizardRunner = {};
    }
    DiscoveredDevice chosen;
    bool found = true;
    bool accept = true;
    QList<int> startPages;
};

// One recorded box as a single string: its sort, title and text, joined by " | ".
const QString kQuestion = QStringLiteral("question | X-Carve, Shapeoko, other? | Is this an X-Carve or Shapeoko CNC "
                                         "machine, or something else?\nIf you are not sure, choose 'Other'");
} // namespace

class TestFindMyLaser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterTypes();
        Add("GRBL", {kSerial});
        Add("BSLFiber", {kNone})->isGalvo = true;
    }

    // Answering with the first button takes the short way: the device is added at once, macros
    // included, and the wizard is not opened.
    void routerGetsHelperMacros()
    {
        ScopedPrefs scoped;
        ChoiceBoxes boxes;
        boxes.answer = 0;
        Flow flow;
        flow.chosen = Grbl(790.0f);
        DevicesDialog dialog;
        dialog.on_pbAuto_clicked();
        QCOMPARE(boxes.buttons, (QStringList{"X-Carve", "Shapeoko", "Other"}));
        // The order counts: the question is recorded first, and the note about the macros follows
        // the answer.
        QCOMPARE(boxes.boxes.value(0), kQuestion);
        QVERIFY(boxes.boxes.value(1).startsWith(
            "information | Helper Macros Created | Two helper macros have been created for you in the Console "
            "window:\n'Use Laser' will apply required settings"));
        QVERIFY(flow.startPages.isEmpty());
        QCOMPARE(dialog.Devices().size(), 1);
        const DeviceRecord* d = dialog.Devices().first();
        QCOMPARE(d->displayName, QStringLiteral("X-Carve"));
        QCOMPARE(d->typeName, QStringLiteral("GRBL"));
        QCOMPARE(d->macros.size(), 2);
        QCOMPARE(d->macros[0].label, QStringLiteral("Use Laser"));
        // The two offsets are the negated bed width and height, here 790 by 790. $32=1 turns on
        // GRBL's laser mode, and G10 L2 P1 writes the offset of the first work coordinate system.
        QCOMPARE(d->macros[0].content, QStringLiteral("$10=0\n$32=1\nG10 L2 P1 X-790 Y-790"));
        QCOMPARE(d->macros[1].label, QStringLiteral("Use CNC"));
        // Undoes the laser macro: $10 goes back to the status mask the search reported, 3 in
        // Grbl(), laser mode goes off and the offset returns to zero.
        QCOMPARE(d->macros[1].content, QStringLiteral("$10=3\n$32=0\nG10 L2 P1 X0 Y0"));
        float scale = 0.0f;
        QVERIFY(d->GetSettingFloat(QLatin1StringView("S_Scale"), scale));
        // Taken from the record's sMax of 1000, so that the power scale agrees with the
        // controller.
        QCOMPARE(scale, 1000.0f);
        int baud = 0;
        QVERIFY(d->GetSettingInt(QLatin1StringView("BaudRate"), baud));
        QCOMPARE(baud, 115200);
        QVERIFY(d->settings.contains("Sim_MaxSpeedX"));
        QVERIFY(!d->guid.isEmpty());
    }

    // Each row is one click. `asked` tells whether the router question must appear, and `page` is
    // where the wizard must open: 4 for the galvo types, 5 for the others. Where no question is
    // expected the answer is set to 0, so a question asked by mistake would create a router and
    // leave no start page.
    void wizardPages_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<float>("width");
        QTest::addColumn<bool>("homing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("page");
        // Just below a size that raises the question: 790 by 790 does so in the test above, 789.5
        // by 790 must not.
        QTest::newRow("789.5") << "GRBL" << 789.5f << true << 0 << false << 5;
        // 850 still counts as a router size, but "Other" leads on to the wizard. The next row,
        // half a millimetre wider, must not ask at all.
        QTest::newRow("850 asks, Other") << "GRBL" << 850.0f << true << 2 << true << 5;
        QTest::newRow("850.5") << "GRBL" << 850.5f << true << 0 << false << 5;
        // The size fits, but without homing the question is skipped.
        QTest::newRow("no homing") << "GRBL" << 790.0f << false << 0 << false << 5;
        // 425 is a further width that raises the question, far from the 790 to 850 rows.
        QTest::newRow("Escape is Other") << "GRBL" << 425.0f << true << 2 << true << 5;
        QTest::newRow("other type") << "Zeta" << 790.0f << true << 0 << false << 5;
        QTest::newRow("JCZ galvo") << "JCZFiber" << 110.0f << true << 0 << false << 4;
        QTest::newRow("BSL galvo") << "BSLFiber" << 110.0f << true << 0 << false << 4;
    }
    void wizardPages()
    {
        QFETCH(QString, type);
        QFETCH(float, width);
        QFETCH(bool, homing);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, page);
        ScopedPrefs scoped;
        ChoiceBoxes boxes;
        boxes.answer = answer;
        Flow flow;
        // The width varies but the height stays at Grbl()'s 790, so the rows test the width alone.
        flow.chosen = Grbl(width);
        flow.chosen.deviceType = type;
        flow.chosen.homeOnStartup = homing;
        DevicesDialog dialog;
        dialog.on_pbAuto_clicked();
        QCOMPARE(boxes.boxes.contains(kQuestion), asked);
        QCOMPARE(flow.startPages, QList<int>{page});
        QCOMPARE(dialog.Devices().size(), 1);
    }

    // Clicks twice on one dialog: first the search is cancelled, then it succeeds but the wizard
    // is rejected. Neither may leave a device behind.
    void cancelledSearchOrWizardAddsNothing()
    {
        ScopedPrefs scoped;
        BoxRecorder boxes;
        Flow flow;
        flow.chosen = Grbl(400.0f);
        flow.found = false;
        DevicesDialog dialog;
        dialog.on_pbAuto_clicked();
        QVERIFY(flow.startPages.isEmpty());
        flow.found = true;
        flow.accept = false;
        dialog.on_pbAuto_clicked();
        // The single entry stems from the second click; the first ended before the wizard.
        QCOMPARE(flow.startPages.size(), 1);
        QVERIFY(dialog.Devices().isEmpty());
    }

    // In these rows an even unit number is a per-second unit and the next odd one its per-minute
    // partner: 0 becomes 1, 2 becomes 3 and 4 becomes 5, while 3 stays. The change needs both an
    // empty device list and a device that reports per-minute units; the last two rows remove one
    // condition each.
    void firstDeviceSwitchesToPerMinute_data()
    {
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<bool>("perMinute");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("mm/s to mm/min") << true << true << 0 << 1;
        QTest::newRow("in/s to in/min") << true << true << 2 << 3;
        QTest::newRow("mixed") << true << true << 4 << 5;
        QTest::newRow("already per minute") << true << true << 3 << 3;
        QTest::newRow("list not empty") << false << true << 0 << 0;
        QTest::newRow("per second device") << true << false << 0 << 0;
    }
    void firstDeviceSwitchesToPerMinute()
    {
        QFETCH(bool, emptyList);
        QFETCH(bool, perMinute);
        QFETCH(int, before);
        QFETCH(int, after);
        ScopedPrefs scoped;
        if (!emptyList)
            scoped.prefs.DeviceList.append(Record("Zeta", "Shop"));
        // The default and the current units start out equal and both are checked at the end, so
        // changing just one of them fails.
        scoped.prefs.SetDefaultUnits(before);
        scoped.prefs.CurrentUnits = before;
        BoxRecorder boxes;
        Flow flow;
        flow.chosen = Grbl(400.0f, 300.0f);
        flow.chosen.perMinuteUnits = perMinute;
        DevicesDialog dialog;
        dialog.on_pbAuto_clicked();
        QCOMPARE(scoped.prefs.CurrentUnits, after);
        QCOMPARE(scoped.prefs.GetDefaultUnits(), after);
    }

    void dspSetsRearOriginNotDtr()
    {
        ScopedPrefs scoped;
        BoxRecorder boxes;
        Flow flow;
        flow.chosen = Grbl(600.0f, 400.0f);
        flow.chosen.deviceType = QStringLiteral("DspType");
        flow.chosen.isDSP = true;
        // Set on purpose: for a DSP device the flag must not reach the settings, and the mirrored
        // Y axis is set instead. Likewise a baud rate of 0 must leave out the key rather than
        // store a zero.
        flow.chosen.enableDTR = true;
        flow.chosen.baudRate = 0;
        DevicesDialog dialog;
        dialog.on_pbAuto_clicked();
        QCOMPARE(dialog.Devices().size(), 1);
        const DeviceRecord* d = dialog.Devices().first();
        QVERIFY(d->mirrorY);
        QVERIFY(!d->settings.contains("EnableDTR"));
        QVERIFY(!d->settings.contains("BaudRate"));
    }

    void probeSettingsAreLaidOver()
    {
        ScopedPrefs scoped;
        BoxRecorder boxes;
        Flow flow;
        flow.chosen = Grbl(432.0f, 406.0f);
        flow.chosen.description = QStringLiteral("xTool D1");
        // What a probe knows about a model travels as JSON in the shape of a device record. The
        // outer keys end up in the record's own fields, and the nested "Settings" object in its
        // settings map.
        flow.chosen.settings = QJsonObject{
            {"EnableProcessOffset", true},
            {"ProcessOffsetX", -16.0},
            {"MirrorY", true},
            {"ReverseIntervalCompensation", true},
            {"ReverseIntervals", QJsonArray{QJsonObject{{"LineShift", 0.5}, {"Speed", 50}}}},
            {"Settings", QJsonObject{{"StartGCode", "M106 S0"}}}};
        DevicesDialog dialog;
        dialog.on_pbAuto_clicked();
        QCOMPARE(dialog.Devices().size(), 1);
        const DeviceRecord* d = dialog.Devices().first();
        QCOMPARE(d->displayName, QStringLiteral("xTool D1"));
        QCOMPARE(d->width, 432.0f);
        QVERIFY(d->enableProcessOffset);
        // The sign has to survive: the offset lies on the negative side.
        QCOMPARE(d->processOffsetX, -16.0f);
        QVERIFY(d->mirrorY);
        QVERIFY(d->reverseIntervalCompensation);
        QCOMPARE(d->reverseIntervals.size(), 1);
        QString start;
        QVERIFY(d->GetSettingString(QLatin1StringView("StartGCode"), start));
        QCOMPARE(start, QStringLiteral("M106 S0"));
        bool dtr = false;
        // EnableDTR is not part of the probe's nested "Settings", yet it must be there next to
        // StartGCode: the probe's values are merged with the general ones and do not replace the
        // whole map.
        QVERIFY(d->GetSettingBool(QLatin1StringView("EnableDTR"), dtr));
        QVERIFY(dtr);
    }
};

QTEST_MAIN(TestFindMyLaser)
#include "tst_findmylaser.moc"
