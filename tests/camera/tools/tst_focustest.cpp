// The focus test's pattern, labels, form adaptation, job road and storage,
// on the job-road spy and fake drivers with the program's stroke font.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/tools/FocusTest.h"
#include "support/BoxRecorder.h"
#include "support/camera/FakeCorvaneDriver.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

namespace
{
// Sets up the globals the dialog reads: preferences, units and bed size, plus a device with its Z
// axis enabled. A dialog opened on it must be destroyed before it, which declaring the Rig first
// ensures.
struct Rig
{
    Rig()
    {
        SetAppPrefs(&prefs);
        // Units 0 shows millimetres; some tests switch to 2, inches, after the Rig is built and
        // before the dialog is opened.
        GetAppGlobals().units.SetUnits(0);
        // The pattern is centred on the bed, so this size puts its middle at (200, 150). The
        // coordinates expected below come from that.
        GetAppGlobals().workspace.bedSize = Point2(400.0f, 300.0f);
        // Without this setting the dialog warns and closes itself on its first show, as noZAxis()
        // checks.
        device.SetSettingBool(QLatin1StringView("EnableZ"), true);
    }
    ~Rig()
    {
        // The units are a global that a test may have switched to inches, so they go back to 0 for
        // the next test. The preferences pointer is cleared before the member it points to is
        // destroyed.
        GetAppGlobals().units.SetUnits(0);
        SetAppPrefs(nullptr);
    }
    // A shown dialog (its first show adapted it) on the driver and device.
    std::unique_ptr<FocusTest> Open(Protocol* driver, DeviceRecord* record)
    {
        auto dialog = std::make_unique<FocusTest>();
        dialog->SetDriver(driver);
        dialog->SetDevice(record);
        dialog->show();
        return dialog;
    }

    AppPrefs prefs;
    CorvaneWindow window;
    BoxRecorder boxes;
    DeviceRecord device;
};

// Collects the label texts in the order of the shapes, which is the order of the lines. Shapes of
// other types are skipped by the cast.
QStringList Labels(const FocusTest& dialog)
{
    QStringList out;
    for (Shape* s : dialog.Shapes())
    {
        if (auto* text = dynamic_cast<TextShape*>(s))
            out.append(text->Str);
    }
    return out;
}
} // namespace

// Most checks set the form's boxes, call Generate() and read Shapes() and Settings(). The job and
// frame checks click a button and read what the window recorded, and message boxes are read from
// the box recorder.
class TestFocusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterBuiltInResources();
        // Fixes the decimal point, so number texts don't depend on the locale of the machine.
        QLocale::setDefault(QLocale::c());
    }

    void labels_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("first");
        // A label is written in full when its whole part differs from the one before, otherwise
        // only its fraction is shown. Steps of 0.5 give 0.0, then 0.5 as ".5", then 1.0 in full.
        QTest::newRow("0 to 10 mm, 20 steps") << 0 << 0.0 << 10.0 << 20
                                              << QStringList{"0.0", ".5", "1.0", ".5", "2.0"};
        // Display values in inches: 10.16 mm is 0.4 in.
        QTest::newRow("0 to 10.16 mm in inches, 4 steps") << 2 << 0.0 << 0.4 << 4
                                                          << QStringList{"0.00", ".10", ".20", ".30", ".40"};
        // The whole part is cut toward zero. From -5.0 to -4.5 it changes from -5 to -4, so -4.5
        // is written in full, and -4.0 follows as ".0" because its whole part is still -4.
        QTest::newRow("-5 to 0 mm, 10 steps") << 0 << -5.0 << 0.0 << 10
                                              << QStringList{"-5.0", "-4.5", ".0", "-3.5", ".0"};
        // Steps of 0.2: -4.8 opens the whole part -4 and is written in full, -4.6 to -4.0 show
        // only the fraction, and -3.8 is in full again.
        QTest::newRow("-5 to 0 mm, 25 steps")
            << 0 << -5.0 << 0.0 << 25 << QStringList{"-5.0", "-4.8", ".6", ".4", ".2", ".0", "-3.8"};
    }
    void labels()
    {
        QFETCH(int, units);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(int, steps);
        QFETCH(QStringList, first);
        Rig rig;
        GetAppGlobals().units.SetUnits(units);
        // The partner device takes Z below 0.
        FakeCorvaneDriver driver;
        auto dialog = rig.Open(&driver, &rig.device);
        dialog->sbStart->setValue(start);
        dialog->sbEnd->setValue(end);
        dialog->sbSteps->setValue(steps);
        // A spin box silently limits a value to its range. Reading both back makes sure that the
        // labels are computed from the numbers in the row.
        QCOMPARE(dialog->sbStart->value(), start);
        QCOMPARE(dialog->sbEnd->value(), end);
        dialog->Generate();
        const QStringList labels = Labels(*dialog);
        // Both ends are included, so 20 steps make 21 labels.
        QCOMPARE(labels.size(), steps + 1);
        QCOMPARE(labels.mid(0, int(first.size())), first);
    }

    void lineRow()
    {
        Rig rig;
        auto dialog = rig.Open(nullptr, &rig.device);
        dialog->sbStart->setValue(0.0);
        dialog->sbEnd->setValue(10.0);
        dialog->sbSteps->setValue(20);
        dialog->sbMinPower->setValue(7.0);
        dialog->sbMaxPower->setValue(33.0);
        const Rect2 bounds = dialog->Generate();
        // 21 lines and 21 labels alternate: line i stands at 2 * i and its label at 2 * i + 1.
        QCOMPARE(dialog->Shapes().size(), 42);
        // A line and its label share one cut setting here, so there are 21 and not 42. The high
        // power mode is where they part.
        QCOMPARE(dialog->Settings().size(), 21);
        const QStringList labels = Labels(*dialog);
        QCOMPARE(labels.last(), QStringLiteral("10.0"));
        for (int i = 0; i <= 20; ++i)
        {
            auto* line = dynamic_cast<PathShape*>(dialog->Shapes().at(2 * i));
            QVERIFY(line);
            // 3 mm apart over 60 mm, centred on the bed (200, 150).
            const float x = 170.0f + 3.0f * float(i);
            QCOMPARE(line->verts.At(0).x, x);
            // The line runs 10 mm to each side of the bed's middle, from 150 - 10 to 150 + 10.
            QCOMPARE(line->verts.At(0).y, 140.0f);
            QCOMPARE(line->verts.At(1).y, 160.0f);
            const CutSetting* setting = dialog->Settings().at(i);
            QCOMPARE(line->layer, setting);
            const CutSubLayer& sub = setting->SubLayersConst().first();
            QCOMPARE(sub.type, CutType_Line);
            QCOMPARE(sub.zOffset, -0.5f * float(i));
            QCOMPARE(sub.minPower, 7.0f);
            QCOMPARE(sub.maxPower, 33.0f);
            // The test doesn't set the speed, so this is the value the dialog starts with on a
            // record without a stored one.
            QCOMPARE(sub.speed, 50.0f);
            // Priority and layer index both count up with the line, which gives each line a layer
            // of its own and a fixed place in the order.
            QCOMPARE(setting->priority, i);
            QCOMPARE(setting->layer->index, i);
            auto* label = dynamic_cast<TextShape*>(dialog->Shapes().at(2 * i + 1));
            QCOMPARE(label->layer, setting);
            QCOMPARE(label->Ah, 0);
            QCOMPARE(label->Av, 1);
            QCOMPARE(label->H, 1.75f);
            QVERIFY(label->font.IsShx());
            // The label starts 0.75 to the right of its line and 0.5 beyond its lower end: 140 -
            // 0.5 = 139.5.
            QCOMPARE(label->GetWorldTransform().dx, x + 0.75f);
            QCOMPARE(label->GetWorldTransform().dy, 139.5f);
        }
        // Only a lower limit for the bounds: they must cover the lines from 170 to 230 and from
        // 140 to 160. The labels reach further, by an amount that depends on the font.
        QVERIFY(bounds.x <= 170.0f && bounds.x + bounds.width >= 230.0f);
        QVERIFY(bounds.y <= 140.0f && bounds.y + bounds.height >= 160.0f);
    }

    void mirroredLabels_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("y");
        QTest::addColumn<int>("align");
        QTest::newRow("none") << false << false << 0.75f << 139.5f << 0;
        // Mirroring Y moves the label to the other end of the line, 160 + 0.5, and to its other
        // side.
        QTest::newRow("Y") << false << true << -0.75f << 160.5f << 2;
        // Mirroring X alone changes only the alignment, from 0 to 2. With both mirrored, the two
        // changes of alignment cancel out and it is 0 again.
        QTest::newRow("X") << true << false << 0.75f << 139.5f << 2;
        QTest::newRow("both") << true << true << -0.75f << 160.5f << 0;
    }
    void mirroredLabels()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(float, dx);
        QFETCH(float, y);
        QFETCH(int, align);
        Rig rig;
        rig.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.DeviceMirrorY = mirrorY;
        auto dialog = rig.Open(nullptr, &rig.device);
        // Two steps make three lines at 197, 200 and 203. The first label belongs to the line at
        // 197, so with a dx of 0.75 it stands at 197.75.
        dialog->sbSteps->setValue(2);
        dialog->Generate();
        auto* label = dynamic_cast<TextShape*>(dialog->Shapes().at(1));
        QCOMPARE(label->GetWorldTransform().dx, 200.0f - 3.0f + dx);
        QCOMPARE(label->GetWorldTransform().dy, y);
        QCOMPARE(label->Ah, align);
    }

    void highPowerMode()
    {
        Rig rig;
        FakeCorvaneDriver dsp(QStringLiteral("Ruida"));
        // Without G-code the minimum power is shown, and the high power mode limits the steps.
        dsp.gcode = false;
        auto dialog = rig.Open(&dsp, &rig.device);
        QVERIFY(dialog->sbMinPower->isVisibleTo(dialog.get()));
        QCOMPARE(dialog->sbSteps->maximum(), 30);
        dialog->sbSteps->setValue(20);
        dialog->cbHighPowerLaser->setChecked(true);
        // No G-code: at most 15 steps, and 20 comes down.
        QCOMPARE(dialog->sbSteps->maximum(), 15);
        QCOMPARE(dialog->sbSteps->value(), 15);
        dialog->sbSteps->setValue(10);
        dialog->Generate();
        const int n = 10;
        // Lines and labels now have separate settings, 11 + 11 = 22 for 10 steps. At the limit of
        // 15 steps it would be 32.
        QCOMPARE(dialog->Settings().size(), 2 * n + 2);
        for (int i = 0; i <= n; ++i)
        {
            auto* label = dynamic_cast<TextShape*>(dialog->Shapes().at(2 * i + 1));
            const CutSetting* setting = label->layer;
            QVERIFY(setting != dialog->Shapes().at(2 * i)->layer);
            // The lines keep the indexes 0 to 10 and the labels follow with 11 to 21, so the
            // labels also come after the lines by priority.
            QCOMPARE(setting->layer->index, n + 1 + i);
            QCOMPARE(setting->priority, n + 1 + i);
            const CutSubLayer& sub = setting->SubLayersConst().first();
            // In this mode the labels are perforated, with 0.1 on and 0.1 off.
            QVERIFY(sub.perforate);
            QCOMPARE(sub.perfLen, 0.1f);
            QCOMPARE(sub.perfSkip, 0.1f);
            // Although it has its own setting, a label must be burnt at the same height as the
            // line it names.
            QCOMPARE(sub.zOffset, dialog->Shapes().at(2 * i)->layer->SubLayersConst().first().zOffset);
        }
        dialog->cbHighPowerLaser->setChecked(false);
        QCOMPARE(dialog->sbSteps->maximum(), 30);
    }

    void driverAdaptation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("gcode");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        // The driver's name decides the Z range: the two Corvane names allow -15 to 50, the others
        // 0 to 100. Whether the driver speaks G-code decides separately whether the minimum power
        // is shown.
        QTest::newRow("Corvane 2") << "Corvane 2 / Core" << true << -15.0 << 50.0;
        QTest::newRow("Corvane Pro") << "Corvane Pro" << true << -15.0 << 50.0;
        QTest::newRow("other G-code") << "GRBL" << true << 0.0 << 100.0;
        QTest::newRow("no G-code") << "Ruida" << false << 0.0 << 100.0;
    }
    void driverAdaptation()
    {
        QFETCH(QString, name);
        QFETCH(bool, gcode);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        Rig rig;
        FakeCorvaneDriver driver(name);
        driver.gcode = gcode;
        auto dialog = rig.Open(&driver, &rig.device);
        QCOMPARE(dialog->sbStart->minimum(), minimum);
        QCOMPARE(dialog->sbEnd->maximum(), maximum);
        // Asks whether the box would show if the dialog does, so the result doesn't depend on the
        // state of the window itself.
        QCOMPARE(dialog->sbMinPower->isVisibleTo(dialog.get()), !gcode);
        QCOMPARE(dialog->lblMinPower->isVisibleTo(dialog.get()), !gcode);
        QCOMPARE(dialog->pbSave->text(), QStringLiteral("Save GCode"));
        // Hidden, the minimum power still goes into the lines.
        dialog->sbMinPower->setValue(9.0);
        dialog->Generate();
        QCOMPARE(dialog->Settings().first()->SubLayersConst().first().minPower, 9.0f);
    }

    void simpleModeHidesSave()
    {
        Rig rig;
        rig.prefs.SimpleMode = true;
        auto dialog = rig.Open(nullptr, &rig.device);
        QVERIFY(!dialog->pbSave->isVisibleTo(dialog.get()));
        // The button keeps its short text here, while driverAdaptation() finds "Save GCode"
        // outside the simple mode.
        QCOMPARE(dialog->pbSave->text(), QStringLiteral("Save"));
    }

    void noZAxis_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::newRow("Z off") << true;
        QTest::newRow("no device") << false;
    }
    void noZAxis()
    {
        QFETCH(bool, withDevice);
        Rig rig;
        rig.device.SetSettingBool(QLatin1StringView("EnableZ"), false);
        // A missing device is treated like one with its Z axis off, with the same warning. The
        // recorder takes the box, so the test isn't held up by a modal window.
        auto dialog = rig.Open(nullptr, withDevice ? &rig.device : nullptr);
        QCOMPARE(rig.boxes.boxes,
                 QStringList{"warning | Z axis is not enabled | For the focus test to work, Z axis must be enabled in "
                             "Edit > Device Settings."});
        // The dialog may still be visible when show() returns, so the check polls with the event
        // loop running until it has closed.
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void previewNeedsDevice()
    {
        Rig rig;
        // Made without Open(): no driver, no device and never shown, so the Z axis warning of the
        // first show can't get in the way.
        auto dialog = std::make_unique<FocusTest>();
        dialog->pbPreview->click();
        QCOMPARE(rig.boxes.boxes,
                 QStringList{"warning | No device selected | In order to perform this operation, you need to set up "
                             "and select a device."});
        // The device is checked before anything else happens: no job was started and no pattern
        // was generated.
        QVERIFY(rig.window.calls.isEmpty());
        QVERIFY(dialog->Shapes().isEmpty());
    }

    void jobRoad_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("action");
        QTest::newRow("preview") << "pbPreview" << 4;
        QTest::newRow("start") << "pbStart" << 1;
        QTest::newRow("save") << "pbSave" << 3;
    }
    void jobRoad()
    {
        QFETCH(QString, button);
        QFETCH(int, action);
        Rig rig;
        // These three are switched on first, so that the job can be seen to run with them off and
        // the checks at the end can see them restored.
        rig.prefs.Optimize_OptimizeCuts = true;
        rig.prefs.ShowLaserPosition = true;
        rig.window.cutSelected = true;
        auto dialog = rig.Open(nullptr, &rig.device);
        dialog->findChild<QPushButton*>(button)->click();
        QCOMPARE(rig.window.calls.size(), 1);
        const JobRoadCall& call = rig.window.calls.first();
        QCOMPARE(call.what, QStringLiteral("job"));
        QCOMPARE(call.action, action);
        // The job is given the dialog's own pattern, shape for shape, and not what is in the
        // document.
        QCOMPARE(call.shapes, dialog->Shapes());
        QVERIFY(!call.hadBuilder);
        // The call holds the preferences as they were while the job was being made. By now the
        // dialog has put the real ones back, so they couldn't be checked through rig.prefs.
        QCOMPARE(call.prefs.value("Optimize_OptimizeCuts").toBool(), false);
        QCOMPARE(call.prefs.value("ShowLaserPosition").toBool(), false);
        QCOMPARE(call.prefs.value("SimpleMode").toBool(), false);
        QVERIFY(!call.cutSelected);
        // Everything back afterwards.
        QVERIFY(rig.prefs.Optimize_OptimizeCuts);
        QVERIFY(rig.prefs.ShowLaserPosition);
        QVERIFY(rig.window.cutSelected);
    }

    void frame()
    {
        Rig rig;
        auto dialog = rig.Open(nullptr, &rig.device);
        dialog->pbFrame->click();
        QCOMPARE(rig.window.calls.size(), 1);
        const JobRoadCall& call = rig.window.calls.first();
        QCOMPARE(call.what, QStringLiteral("frame with"));
        QCOMPARE(call.bounds, call.frameRect);
        // Generating again from unchanged values must give the same rectangle, so the frame goes
        // around the very pattern that would be burnt.
        QCOMPARE(call.bounds, dialog->Generate());
    }

    void storing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void storing()
    {
        QFETCH(bool, accept);
        Rig rig;
        // Switched before the dialog is opened, so its boxes are set up in inches from the start.
        GetAppGlobals().units.SetUnits(2);
        auto dialog = rig.Open(nullptr, &rig.device);
        // Stored defaults shown in inches.
        QCOMPARE(QString::number(dialog->sbEnd->value(), 'f', 4), QStringLiteral("0.3937"));
        QCOMPARE(dialog->sbMinPower->value(), 10.0);
        dialog->sbStart->setValue(0.1);
        dialog->sbEnd->setValue(0.5);
        dialog->sbSpeed->setValue(2.0);
        dialog->sbMinPower->setValue(12.0);
        dialog->sbMaxPower->setValue(40.0);
        dialog->sbSteps->setValue(8);
        dialog->cbHighPowerLaser->setChecked(true);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        float f = -1.0f;
        int steps = -1;
        bool high = false;
        const DeviceRecord& d = rig.device;
        // The getter's result tells whether the key exists. After OK it must, and after Cancel the
        // record must not have been written at all.
        QCOMPARE(d.GetSettingFloat(QLatin1StringView("FocusTest_StartZ"), f), accept);
        if (!accept)
        {
            QVERIFY(!d.GetSettingInt(QLatin1StringView("FocusTest_Steps"), steps));
            QVERIFY(!d.GetSettingBool(QLatin1StringView("FocusTest_HPLaser"), high));
            return;
        }
        // The record holds millimetres whatever the display shows: 0.1 x 25.4 = 2.54, and for the
        // end 0.5 x 25.4 = 12.7.
        QCOMPARE(f, 2.54f);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("FocusTest_EndZ"), f));
        QCOMPARE(f, 12.7f);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("FocusTest_Speed"), f));
        // The speed is converted like the lengths, 2.0 x 25.4 = 50.8. The two powers below are
        // stored as entered.
        QCOMPARE(f, 50.8f);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("FocusTest_MinPower"), f));
        QCOMPARE(f, 12.0f);
        QVERIFY(d.GetSettingFloat(QLatin1StringView("FocusTest_MaxPower"), f));
        QCOMPARE(f, 40.0f);
        QVERIFY(d.GetSettingInt(QLatin1StringView("FocusTest_Steps"), steps));
        QCOMPARE(steps, 8);
        QVERIFY(d.GetSettingBool(QLatin1StringView("FocusTest_HPLaser"), high));
        QVERIFY(high);
    }
};

QTEST_MAIN(TestFocusTest)
#include "tst_focustest.moc"
