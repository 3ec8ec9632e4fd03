// The window's rotary operations: the galvo runner opened with the board's
// inputs left to it (every pulse of the start input reaches the runner
// while the window's poll runs), the set-up action by driver kind, the
// output mirroring for a rotary and the rotary switch, and the frame road
// once or continuously.

#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/jobrun/framing/FrameContinuous.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog_Galvo.h"

#include "support/FakeGalvoProtocol.h"
#include "support/MainWindowFixture.h"
#include "support/RotaryFakes.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{
// The tests put a fake driver behind a sandboxed window by adding a test device and switching the
// window to it, then trigger an action or call the window's job road. A dialog opened on the way
// blocks the calling test, so a timer started beforehand looks at the dialog and closes it from
// within the dialog's own event loop. Results are read back from the fakes, the watcher and the
// window's widgets. The two type names tie a test device to the driver registered for it, so the
// same constant has to serve both.
constexpr char kGalvoTypeName[] = "FakeGalvoWindowDriver";
constexpr char kHeadTypeName[] = "ScriptedHeadWindowDriver";

class FramingHead : public ScriptedHead
{
public:
    // Read at each call, so a test can still change the answer after the window has created the
    // driver.
    bool continuous = true;
    bool SupportsContinuousFrame() override { return continuous; }
};

void RegisterTypes()
{
    // Guards against registering the same type names twice in one process. The descriptors are not
    // kept here, so nothing in this file deletes them.
    static bool done = false;
    if (done)
        return;
    done = true;
    new ProtocolDescriptor(QString::fromLatin1(kGalvoTypeName), QString(), {DeviceRecord::Connection_None},
                           [] { return new FakeGalvoProtocol(); });
    new ProtocolDescriptor(QString::fromLatin1(kHeadTypeName), QString(), {DeviceRecord::Connection_None},
                           [] { return new FramingHead(); });
}

// Runs `inspect` on the modal dialog once it is up, then closes it.
struct ModalWatcher
{
    // The slot captures this, so it must not outlive the watcher: as a member the timer stops when
    // the watcher goes out of scope.
    QTimer timer;
    // Stays empty as long as no tick met a modal QDialog, which is how a test proves that no
    // dialog appeared.
    QString seen;
    std::function<void(QWidget*)> inspect;

    ModalWatcher()
    {
        QObject::connect(&timer, &QTimer::timeout,
                         [this]
                         {
                             // The cast gives null both when nothing is modal and when the modal
                             // widget is no QDialog; either way the next tick tries again.
                             auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                             if (!dialog)
                                 return;
                             seen = QString::fromLatin1(dialog->metaObject()->className());
                             if (inspect)
                                 inspect(dialog);
                             // Comes last because it ends the dialog's event loop and lets the
                             // blocked call return, after which the dialog may be gone.
                             dialog->reject();
                         });
        timer.start(20);
    }
};
} // namespace

class TestMainWindowRotary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterTypes(); }

    void everyStartPulseReachesTheRunner()
    {
        SandboxedWindow w;
        RecordingBoxes boxes;
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kGalvoTypeName));
        device->width = 110.0f;
        device->height = 110.0f;
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        auto* driver = dynamic_cast<FakeGalvoProtocol*>(GetCurrentProtocol());
        QVERIFY(driver);
        // The window's own poll must be running, or the test would not show that the poll leaves
        // the pulses alone.
        QVERIFY(w.window->galvoTimerId != 0);
        // Five presses of the start switch, a door that is open: each start
        // that reaches the runner ends in the door message.
        driver->doorLevel = {{0, std::numeric_limits<qint64>::max()}};
        const qint64 now = RunClockNow();
        // The presses fall 150, 450, 750, 1050 and 1350 ms after now, far enough apart to count as
        // separate pulses.
        for (int i = 0; i < 5; ++i)
            driver->startPresses.append(now + 150 + 300 * i);
        // Closed once the fifth start was answered (or after 20 s).
        bool ignoredDuringRun = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout,
                [&]
                {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (!modal)
                        return;
                    // Sampled at every tick with a modal widget up, so it ends with the value from
                    // the last tick before the runner closed.
                    ignoredDuringRun = w.window->ignoreExternalTriggers;
                    // The time limit keeps a lost pulse from hanging the test: the dialog closes
                    // anyway and the counts below fail instead.
                    if (boxes.boxes.size() >= 5 || RunClockNow() - now > 20000)
                        static_cast<QDialog*>(modal)->reject();
                });
        // Must start before the runner opens, because RunRotaryRunner returns only once the dialog
        // has been closed.
        closer.start(100);
        CutBuilder plan;
        w.window->jobRoad().RunRotaryRunner(&plan, {});
        QVERIFY(ignoredDuringRun);
        QVERIFY(!w.window->ignoreExternalTriggers);
        QCOMPARE(driver->CallCount(QStringLiteral("Take start")), 5);
        QCOMPARE(boxes.boxes.size(), 5);
        for (const RecordingBoxes::Box& box : std::as_const(boxes.boxes))
            QCOMPARE(box.title, QStringLiteral("Cannot start with door open"));
    }

    void setupByDriverKind()
    {
        SandboxedWindow w;
        RecordingBoxes boxes;
        {
            // Each case has a block and a watcher of its own, so seen starts empty and no earlier
            // timer is still polling.
            ModalWatcher watcher;
            w.window->ui->actionRotary_Setup->trigger();
            QVERIFY(watcher.seen.isEmpty());
            QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("No device configured")});
        }
        {
            w.UseSteeredDriver();
            ModalWatcher watcher;
            w.window->ui->actionRotary_Setup->trigger();
            QCOMPARE(watcher.seen, QStringLiteral("RotarySetupDialog"));
        }
        {
            DeviceRecord* device = AddTestDevice(QString::fromLatin1(kGalvoTypeName));
            w.window->m_deviceSwitch->SetDevice(device, QString(), false);
            ModalWatcher watcher;
            // Starts false, so a dialog that never came or is of another class fails the check as
            // well.
            bool driverSet = false;
            watcher.inspect = [&](QWidget* dialog)
            {
                auto* setup = qobject_cast<RotarySetupDialog_Galvo*>(dialog);
                driverSet = setup && setup->protocol == GetCurrentProtocol() && setup->device == device;
            };
            w.window->ui->actionRotary_Setup->trigger();
            QCOMPARE(watcher.seen, QStringLiteral("RotarySetupDialog_Galvo"));
            QVERIFY(driverSet);
        }
    }

    void mirrorFlipsAboutTheWorkAreaHeight()
    {
        SandboxedWindow w;
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kGalvoTypeName));
        device->height = 300.0f;
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        // A QAction that is not checkable reports unchecked whatever was set, and the check after
        // mirroring would then pass without proving anything.
        w.window->ui->actionAlign_Output_to_Targets->setCheckable(true);
        w.window->ui->actionAlign_Output_to_Targets->setChecked(true);
        w.window->jobRoad().SetRotaryMirror(true);
        // With a height of 300 the mirror maps y to 300 - y and leaves x alone: 20 becomes 280.
        QCOMPARE(w.window->jobRoad().outputTransform.map(QPointF(10, 20)), QPointF(10, 280));
        QVERIFY(!w.window->ui->actionAlign_Output_to_Targets->isChecked());
        w.window->jobRoad().SetRotaryMirror(false);
        QVERIFY(w.window->jobRoad().outputTransform.isIdentity());

        // The switch and the mirror follow the driver and the device.
        device->SetSettingBool(QLatin1StringView("rotaryMode"), true);
        device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), true);
        w.window->jobRoad().RefreshRotaryState(true);
        QVERIFY(w.window->ui->cbRotaryEnabled->isChecked());
        QCOMPARE(w.window->jobRoad().outputTransform.map(QPointF(0, 0)), QPointF(0, 300));
        // The mirror setting stays true here, so the identity below shows that it counts only
        // while rotary mode is on.
        device->SetSettingBool(QLatin1StringView("rotaryMode"), false);
        w.window->jobRoad().RefreshRotaryState(true);
        QVERIFY(!w.window->ui->cbRotaryEnabled->isChecked());
        QVERIFY(w.window->jobRoad().outputTransform.isIdentity());
    }

    void frameOnceOrContinuously_data()
    {
        // The first three columns are the set-up; dialog and speed are what is expected. A jog
        // speed of 0 is expected to give 50 on both roads.
        QTest::addColumn<bool>("supports");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<float>("jogSpeed");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<float>("speed");
        QTest::newRow("continuous") << true << true << 40.0f << true << 40.0f;
        QTest::newRow("continuous, no jog speed") << true << true << 0.0f << true << 50.0f;
        QTest::newRow("setting off") << true << false << 40.0f << false << 40.0f;
        QTest::newRow("driver cannot") << false << true << 0.0f << false << 50.0f;
    }
    void frameOnceOrContinuously()
    {
        QFETCH(bool, supports);
        QFETCH(bool, setting);
        QFETCH(float, jogSpeed);
        QFETCH(bool, dialog);
        QFETCH(float, speed);
        SandboxedWindow w;
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kHeadTypeName));
        device->SetSettingBool(QLatin1StringView("ContinuousFrame"), setting);
        w.window->m_deviceSwitch->SetDevice(device, QString(), false);
        auto* head = dynamic_cast<FramingHead*>(GetCurrentProtocol());
        QVERIFY(head);
        // Possible only now, since the driver object comes into being with the switch to the
        // device.
        head->continuous = supports;
        head->positions = {Point2(5, 5)};
        GetAppGlobals().toolModel.GetSettings().SetJogSpeed(jogSpeed, nullptr);
        // No expected speed is negative, so -1 still standing at the end means that no frame
        // dialog was inspected.
        float seenSpeed = -1.0f;
        ModalWatcher watcher;
        watcher.inspect = [&](QWidget* shown)
        {
            if (auto* frame = qobject_cast<FrameContinuous*>(shown))
                seenSpeed = frame->speed;
        };
        JobOptions options;
        options.rotaryEnabled = true;
        w.window->jobRoad().FramePath({Point2(0, 0), Point2(10, 0), Point2(10, 10)}, options, 7.0f, false);
        if (dialog)
        {
            QCOMPARE(watcher.seen, QStringLiteral("FrameContinuous"));
            QCOMPARE(seenSpeed, speed);
        }
        else
        {
            QVERIFY(watcher.seen.isEmpty());
            // Without the dialog the head gets exactly one frame, carrying the power of 7 and the
            // rotary option passed to FramePath.
            QCOMPARE(head->frames.size(), 1);
            QCOMPARE(head->frames[0].speed, speed);
            QCOMPARE(head->frames[0].power, 7.0f);
            QVERIFY(head->frames[0].options.rotaryEnabled);
        }
    }
};

QTEST_MAIN(TestMainWindowRotary)
#include "tst_mainwindowrotary.moc"
