// The machine-control service against a driver that records its calls:
// jogs, positions, homing and zeroing, outputs and overrides.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/BoxRecorder.h"
#include "support/RecordingProtocol.h"
#include "support/TestSupport.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace
{
// Checks the machine-control service by calling its slots and methods and comparing the text the
// recording driver stores for them, so a test states exactly what reaches the machine and in which
// order. Driver, service, preferences, device and event receiver are built anew before a test row
// and registered through global setters. The tool model is one global object that outlives them,
// so its values are reset by hand. Message boxes go to a recorder and debug output to a capture,
// which makes refusals visible. The data-driven tests pass slots as member pointers, with the
// keyboard modifiers answered from a field.
class Window : public MainWindowHooks
{
public:
    QWidget widget;
    QWidget* WindowWidget() override { return &widget; }
};

// Returns the one global object that the service reads too. A value written here is seen by the
// next slot call and stays in place after the test unless init() overwrites it.
ToolSettings& Settings()
{
    return GetAppGlobals().toolModel.GetSettings();
}

// Holds what the machine is taken to be doing, apart from what was requested in Settings().
// Several tests below depend on the two differing after a command has failed.
ToolState& State()
{
    return GetAppGlobals().toolModel.GetState();
}

using Slot = void (Core_MachineControl::*)();
} // namespace

// QTest::addColumn and QFETCH carry values through QVariant, so both column types need a metatype.
// The macro has to stand at global scope and before the first use in the class.
Q_DECLARE_METATYPE(Slot)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestMachineControl : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingProtocol> driver;
    // Works through the global driver pointer, so it is destroyed before the driver, both in
    // cleanup() and by the reverse order of these members.
    std::unique_ptr<Core_MachineControl> control;
    std::unique_ptr<BoxRecorder> boxes;
    std::unique_ptr<AppPrefs> prefs;
    std::unique_ptr<DeviceRecord> device;
    std::unique_ptr<LaserEventRecorder> events;
    // Its widget is the parent the message boxes are expected to get. It lives as long as the test
    // object, so it can be registered once for the whole run.
    Window window;
    // Stands in for the keyboard. The query installed in initTestCase() reads it at the moment of
    // the call, so a test sets it before it invokes a slot.
    Qt::KeyboardModifiers held = Qt::NoModifier;

private slots:
    // Runs once before the first test. These two registrations refer to members of the test object
    // itself, not to objects rebuilt per test, so they need no renewal in init().
    void initTestCase()
    {
        SetMainWindowHooks(&window);
        SetKeyboardModifierQuery([this] { return held; });
    }

    void cleanupTestCase()
    {
        // The query's lambda captures this and the hooks point at a member, so both are withdrawn
        // while the test object still exists.
        SetKeyboardModifierQuery({});
        SetMainWindowHooks(nullptr);
    }

    // QtTest calls this before each test function and, for data-driven tests, before each row. A
    // test may therefore leave a null driver, a null device or changed settings behind without
    // restoring them.
    void init()
    {
        held = Qt::NoModifier;
        driver = std::make_unique<RecordingProtocol>();
        SetCurrentProtocol(driver.get());
        control = std::make_unique<Core_MachineControl>();
        SetMachineControl(control.get());
        boxes = std::make_unique<BoxRecorder>();
        prefs = std::make_unique<AppPrefs>();
        SetAppPrefs(prefs.get());
        device = std::make_unique<DeviceRecord>();
        SetCurrentDevice(device.get());
        events = std::make_unique<LaserEventRecorder>();
        SetEventReceiver(events.get());

        // The four jog values differ from one another, so a recorded call shows which of them was
        // used: 10 and 100 are XY distance and speed, 2 and 5 those of Z. A new test that changes
        // another setting needs its reset added here.
        ToolSettings& s = Settings();
        s.SetJogDistance(10.0f, nullptr);
        s.SetJogSpeed(100.0f, nullptr);
        s.SetJogZDistance(2.0f, nullptr);
        s.SetJogZSpeed(5.0f, nullptr);
        s.SetContinuousJog(false, nullptr);
        s.SetFireEnabled(false, nullptr);
        s.SetFirePower(0.0f, nullptr);
        s.SetCoolantRequested(false, nullptr);
        s.SetVacuumRequested(false, nullptr);
        ToolState& st = State();
        st.SetFiring(false, nullptr);
        st.SetFirePower(0.0f, nullptr);
        st.SetCoolantOn(false, nullptr);
        st.SetVacuumOn(false, nullptr);
        st.SetZeroed(false);
        // With both offsets at zero, machine and user coordinates coincide until a test stores a
        // difference, as goToPosition() does.
        st.SetSpaceOffsets(AxisPosition(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
        st.SetWorkOffset(AxisPosition(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
    }

    // Runs after a failed test as well. The globals hold plain pointers, so they are cleared
    // before the objects behind them are destroyed. Resetting a pointer that is already empty does
    // nothing, which accessorForgetsTheDestroyedService() relies on.
    void cleanup()
    {
        SetEventReceiver(nullptr);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
        control.reset();
        driver.reset();
        boxes.reset();
        prefs.reset();
        device.reset();
        events.reset();
    }

    // --- jogs ---

    void stepScaledByModifiers_data()
    {
        // The expected text reads "JogXY x y speed power space", while JogZ and JogA carry one
        // distance in place of two. The last number is 0 for a relative move, 1 for machine and 2
        // for user coordinates.
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("call");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("no modifier") << Slot(&Core_MachineControl::JogXPos_clicked) << none
                                     << "JogXY 10 0 100 0 0";
        // The factor applies to the distance alone: 10 * 5 = 50, while the speed stays at 100.
        QTest::newRow("Shift: five steps")
            << Slot(&Core_MachineControl::JogXPos_clicked) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << "JogXY 50 0 100 0 0";
        // Scale and sign are independent: 10 * 0.1 = 1, sent as -1 for the negative button.
        QTest::newRow("Ctrl+Shift: a tenth")
            << Slot(&Core_MachineControl::JogXNeg_clicked)
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << "JogXY -1 0 100 0 0";
        QTest::newRow("Ctrl: a fifth") << Slot(&Core_MachineControl::JogYPos_clicked)
                                       << Qt::KeyboardModifiers(Qt::ControlModifier) << "JogXY 0 2 100 0 0";
        // The finest step: 10 / 50 = 0.2, again with the sign of the button.
        QTest::newRow("Alt: a fiftieth") << Slot(&Core_MachineControl::JogYNeg_clicked)
                                         << Qt::KeyboardModifiers(Qt::AltModifier) << "JogXY 0 -0.2 100 0 0";
        // Shift and Ctrl take precedence over Alt instead of being multiplied with it. Here 10
        // becomes 50, not 0.2 and not 1; in the next row Ctrl gives 2.
        QTest::newRow("Alt with Shift counts as Shift")
            << Slot(&Core_MachineControl::JogXPos_clicked)
            << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier) << "JogXY 50 0 100 0 0";
        QTest::newRow("Alt with Ctrl counts as Ctrl")
            << Slot(&Core_MachineControl::JogXPos_clicked)
            << Qt::KeyboardModifiers(Qt::AltModifier | Qt::ControlModifier) << "JogXY 2 0 100 0 0";
        // Diagonal steps use the stored distance unscaled on both axes, so Shift leaves 10 and 10
        // where a straight step would send 50.
        QTest::newRow("diagonal ignores Shift")
            << Slot(&Core_MachineControl::JogXNegYPos_clicked) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << "JogXY -10 10 100 0 0";
        QTest::newRow("diagonal ignores Ctrl")
            << Slot(&Core_MachineControl::JogXPosYNeg_clicked) << Qt::KeyboardModifiers(Qt::ControlModifier)
            << "JogXY 10 -10 100 0 0";
        // Scaling starts from the Z distance: 2 * 5 = 10 at speed 5. Using the XY values would
        // give 50 at 100.
        QTest::newRow("Z by its own distance and speed, Shift")
            << Slot(&Core_MachineControl::JogZPos_clicked) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << "JogZ 10 5 0 0";
        // The rotary axis has no distance or speed of its own in these tests: 10 / 5 = 2, negated,
        // at the XY speed of 100.
        QTest::newRow("rotary by the XY distance, Ctrl")
            << Slot(&Core_MachineControl::JogANeg_clicked) << Qt::KeyboardModifiers(Qt::ControlModifier)
            << "JogA -2 100 0 0";
    }

    // Comparing the whole list, not just searching it, also proves that one click leads to one
    // driver call and that no position query precedes a relative step.
    void stepScaledByModifiers()
    {
        QFETCH(Slot, slot);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, call);
        held = modifiers;
        (control.get()->*slot)();
        QCOMPARE(driver->calls, QStringList{call});
        QVERIFY(boxes->boxes.isEmpty());
    }

    void zeroDistanceShowsTheBox_data()
    {
        // The two distances are set separately so that a row can zero the one its axis uses and
        // leave the other usable.
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<float>("distance");
        QTest::addColumn<float>("zDistance");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("X at 0") << Slot(&Core_MachineControl::JogXPos_clicked) << 0.0f << 2.0f << none;
        QTest::newRow("diagonal at 0")
            << Slot(&Core_MachineControl::JogXPosYPos_clicked) << 0.0f << 2.0f << none;
        // The test for zero comes after scaling. A stored distance of 0.004 is not zero, but Alt
        // turns it into 0.004 / 50 = 0.00008, which counts as no move.
        QTest::newRow("Alt brings 0.004 below the limit")
            << Slot(&Core_MachineControl::JogYPos_clicked) << 0.004f << 2.0f
            << Qt::KeyboardModifiers(Qt::AltModifier);
        // XY keeps 10 here, so the box can only come from the Z distance.
        QTest::newRow("Z at 0") << Slot(&Core_MachineControl::JogZNeg_clicked) << 10.0f << 0.0f << none;
        QTest::newRow("rotary at 0") << Slot(&Core_MachineControl::JogAPos_clicked) << 0.0f << 2.0f << none;
    }

    void zeroDistanceShowsTheBox()
    {
        QFETCH(Slot, slot);
        QFETCH(float, distance);
        QFETCH(float, zDistance);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // Written after init(), so these replace the 10 and 2 set there for this row only.
        Settings().SetJogDistance(distance, nullptr);
        Settings().SetJogZDistance(zDistance, nullptr);
        held = modifiers;
        // An absolute-jog driver would query first; the box comes before that.
        driver->jogMode = 2;
        (control.get()->*slot)();
        // The recorder joins severity, title and text with bars. One entry in the list also means
        // that the box appears once, not once per axis on the diagonal.
        QCOMPARE(boxes->boxes,
                 QStringList{QStringLiteral(
                     "critical | Move distance is zero | You have entered a zero move distance")});
        // The parent is the widget handed out by the window hooks, which ties the box to the main
        // window.
        QCOMPARE(boxes->parents, QList<QWidget*>{&window.widget});
        QVERIFY2(driver->calls.isEmpty(), qPrintable(driver->calls.join(", ")));
    }

    // A step that the driver cannot take is dropped without a message box. The distances are valid
    // throughout, so the empty call list is due to the guards and not to the zero-distance test.
    void guardsStopTheStep()
    {
        driver->ready = false;
        control->JogXPos_clicked();
        control->JogZPos_clicked();
        control->JogAPos_clicked();
        driver->ready = true;
        // Readiness is restored first, so that the missing Z and rotary abilities are what stops
        // these two clicks.
        driver->zMove = false;
        driver->axisA = false;
        control->JogZPos_clicked();
        control->JogAPos_clicked();
        QVERIFY(driver->calls.isEmpty());

        // The diagonal steps rely on JogXY's own readiness test.
        MessageCapture capture;
        driver->ready = false;
        control->JogXPosYPos_clicked();
        QVERIFY(driver->calls.isEmpty());
        QVERIFY(capture.DebugTexts().contains(
            QStringLiteral("Core_MachineControl::JogXY Aborted: no protocol or protocol not ready")));

        // With no driver registered, the diagonal path and the straight path both have to return
        // before they use the pointer. The box check covers every refusal in this test.
        SetCurrentProtocol(nullptr);
        control->JogXNegYNeg_clicked();
        control->JogXPos_clicked();
        QVERIFY(boxes->boxes.isEmpty());
    }

    void absoluteJogModeQueriesFirst()
    {
        // In this mode the driver expects a target, not a distance, so the service adds the step
        // to the reported position. X becomes 30 + 10 = 40 while Y is sent as its current 40; a 0
        // there would move the Y axis.
        driver->jogMode = 2;
        driver->reportedPosition = AxisPosition(30.0f, 40.0f, 7.0f, 1.0f);
        control->JogXPos_clicked();
        QCOMPARE(driver->calls, (QStringList{"GetPosition", "JogXY 40 40 100 0 2"}));

        driver->calls.clear();
        // The target is 7 - 2 = 5; the second 5 in the call is the Z speed.
        control->JogZNeg_clicked();
        QCOMPARE(driver->calls, (QStringList{"GetPosition", "JogZ 5 5 0 2"}));

        driver->calls.clear();
        // The target is 1 + 10 = 11 on the rotary axis, built from the XY distance.
        control->JogAPos_clicked();
        QCOMPARE(driver->calls, (QStringList{"GetPosition", "JogA 11 100 0 2"}));
    }

    // Each of the three jog paths reports the failure under its own name, which lets the log tell
    // which axis was refused.
    void failedQueryStopsTheJog_data()
    {
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<QString>("line");
        QTest::newRow("XY") << Slot(&Core_MachineControl::JogXPos_clicked)
                            << "JogXY aborted - cannot query current position.";
        QTest::newRow("Z") << Slot(&Core_MachineControl::JogZPos_clicked)
                           << "JogZ aborted - cannot query current position.";
        QTest::newRow("A") << Slot(&Core_MachineControl::JogAPos_clicked)
                           << "JogA aborted - cannot query current position.";
    }

    void failedQueryStopsTheJog()
    {
        QFETCH(Slot, slot);
        QFETCH(QString, line);
        MessageCapture capture;
        // The query happens only in absolute mode, so this is needed to reach the failure. The
        // driver records GetPosition and then returns false; without a start position no target
        // can be computed and no jog may follow.
        driver->jogMode = 2;
        driver->positionResult = false;
        (control.get()->*slot)();
        QCOMPARE(driver->calls, QStringList{"GetPosition"});
        // Two lines are expected per failure: one from the position read itself and one from the
        // jog that gave up because of it.
        const QStringList lines = capture.DebugTexts();
        QVERIFY2(lines.contains(line), qPrintable(lines.join(" / ")));
        QVERIFY(lines.contains(QStringLiteral("Failed to get positions from protocol.")));
    }

    // The driver keeps its default relative mode. The reported 30 and 40 must leave no trace: the
    // call carries the plain step of -10 and no GetPosition comes before it.
    void relativeModeSendsNoQuery()
    {
        driver->reportedPosition = AxisPosition(30.0f, 40.0f);
        control->JogYNeg_clicked();
        QCOMPARE(driver->calls, QStringList{"JogXY 0 -10 100 0 0"});
    }

    void firingJogsCarryTheFirePower()
    {
        // The stored power stays at 30 to the end. The enable flag decides whether it is sent, so
        // the third jog carries 0 although the power setting has not changed.
        Settings().SetFirePower(30.0f, nullptr);
        Settings().SetFireEnabled(true, nullptr);
        control->JogXPos_clicked();
        control->JogZPos_clicked();
        Settings().SetFireEnabled(false, nullptr);
        control->JogXPos_clicked();
        QCOMPARE(driver->calls, (QStringList{"JogXY 10 0 100 30 0", "JogZ 2 5 30 0", "JogXY 10 0 100 0 0"}));
    }

    // The clicked slots return nothing, so the log is the place where a jog refused by the driver
    // shows up.
    void failedDriverJogIsLogged()
    {
        MessageCapture capture;
        driver->jogResult = false;
        control->JogXPos_clicked();
        control->JogZPos_clicked();
        QVERIFY(capture.DebugTexts().contains(
            QStringLiteral("Core_MachineControl::JogXY failed: Protocol::JogXY failed")));
        QVERIFY(capture.DebugTexts().contains(
            QStringLiteral("Core_MachineControl::JogZ failed: Protocol::JogZ failed")));
    }

    // Mirroring is applied per axis between the button and the driver: X+ is sent as -10, while Y+
    // remains 10 because the Y preference is off.
    void mirroredDeviceNegatesTheMove()
    {
        prefs->DeviceMirrorX = true;
        control->JogXPos_clicked();
        control->JogYPos_clicked();
        // A continuous move needs the driver's ability and the user's setting together. With both
        // on, the press passes a direction of 1 or -1 and a speed in place of a distance.
        driver->continuousXY = true;
        Settings().SetContinuousJog(true, nullptr);
        control->JogXPos_pressed();
        control->JogYNeg_pressed();
        // The stop names the button, not the mirrored direction.
        control->JogXPos_released();
        QCOMPARE(driver->calls, (QStringList{"JogXY -10 0 100 0 0", "JogXY 0 10 100 0 0", "Start X -1 100",
                                             "Start Y -1 100", "Stop X 1", "GetPosition"}));

        // The same rule on the other axis: a press on Y+ now starts in direction -1. X mirroring
        // is switched off first so that the two preferences are seen apart.
        driver->calls.clear();
        prefs->DeviceMirrorX = false;
        prefs->DeviceMirrorY = true;
        control->JogYPos_pressed();
        QCOMPARE(driver->calls, QStringList{"Start Y -1 100"});
    }

    // The inversion of Z comes from the driver, not from the mirror preferences. The step of 2
    // goes out as -2, with speed and space unchanged.
    void invertedZ()
    {
        driver->invertsZ = true;
        control->JogZPos_clicked();
        QCOMPARE(driver->calls, QStringList{"JogZ -2 5 0 0"});
    }

    void continuousMode()
    {
        // The driver could move continuously, but init() turned the setting off, so the ability
        // alone must not change how the buttons behave.
        driver->continuousXY = true;
        driver->continuousZ = true;
        // Off: press and release do nothing, the click steps.
        control->JogXPos_pressed();
        control->JogXPos_released();
        control->JogXPos_clicked();
        QCOMPARE(driver->calls, QStringList{"JogXY 10 0 100 0 0"});

        driver->calls.clear();
        // The slot has to store the mode in the settings, because the jog slots that follow take
        // it from there.
        control->ContinuousJog_clicked(true);
        QVERIFY(Settings().IsContinuousJog());
        // A button emits clicked after press and release, so a click that still stepped would add
        // 10 to each continuous move. Diagonal clicks are silent in this mode as well.
        control->JogXPos_clicked();
        control->JogYNeg_clicked();
        control->JogXPosYPos_clicked();
        QVERIFY(driver->calls.isEmpty());
        // After a stop the travelled distance is unknown to the service, so a position query
        // follows each Stop.
        control->JogYNeg_pressed();
        control->JogYNeg_released();
        control->JogZPos_pressed();
        control->JogZPos_released();
        QCOMPARE(driver->calls, (QStringList{"Start Y -1 100", "Stop Y -1", "GetPosition", "Start Z 1 5",
                                             "Stop Z 1", "GetPosition"}));

        // A driver without continuous Z still steps in continuous mode.
        driver->calls.clear();
        // The choice is made per axis group. Z falls back to stepping, so its press sends nothing
        // and its click sends -2; the setting itself is still on.
        driver->continuousZ = false;
        control->JogZNeg_pressed();
        control->JogZNeg_clicked();
        QCOMPARE(driver->calls, QStringList{"JogZ -2 5 0 0"});
    }

    // When the driver turns down the start, the press itself makes one ordinary step of 10 at 100.
    // The click is not called here, so the single JogA comes from the press.
    void refusedRotaryStartStepsOnce()
    {
        driver->continuousA = true;
        driver->startContinuousResult = false;
        Settings().SetContinuousJog(true, nullptr);
        control->JogAPos_pressed();
        QCOMPARE(driver->calls, (QStringList{"Start A 1 100", "JogA 10 100 0 0"}));
    }

    // The sign belongs to the move and must not be written back. If the first click stored -10,
    // the second would negate it again and send +10.
    void rotaryStepsKeepTheDistance()
    {
        control->JogANeg_clicked();
        control->JogANeg_clicked();
        QCOMPARE(driver->calls, (QStringList{"JogA -10 100 0 0", "JogA -10 100 0 0"}));
        QCOMPARE(Settings().GetJogDistance(), 10.0f);
    }

    void jogByDistance_data()
    {
        // The last two columns are the stored settings after the call, since this method writes
        // distance and speed before it steps.
        QTest::addColumn<float>("dx");
        QTest::addColumn<float>("dy");
        QTest::addColumn<float>("speed");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<float>("distance");
        QTest::addColumn<float>("jogSpeed");
        // Exactly one axis must be nonzero. Otherwise the method returns false, sends nothing and
        // leaves the stored 10 and 100 alone; in the next row even the speed of 20 is not taken
        // over.
        QTest::newRow("two axes") << 5.0f << 3.0f << 0.0f << false << QStringList() << 10.0f << 100.0f;
        QTest::newRow("no axis") << 0.0f << 0.0f << 20.0f << false << QStringList() << 10.0f << 100.0f;
        // The setting keeps the magnitude and the sign selects the direction: -5 stores 5 and
        // sends -5. The speed of 20 is stored and used for this same move.
        QTest::newRow("negative X at 20")
            << -5.0f << 0.0f << 20.0f << true << QStringList{"JogXY -5 0 20 0 0"} << 5.0f << 20.0f;
        // A speed of 0 means that the current one is kept, so 100 is both sent and still stored.
        QTest::newRow("Y keeps the speed")
            << 0.0f << 2.5f << 0.0f << true << QStringList{"JogXY 0 2.5 100 0 0"} << 2.5f << 100.0f;
    }

    void jogByDistance()
    {
        QFETCH(float, dx);
        QFETCH(float, dy);
        QFETCH(float, speed);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        QFETCH(float, distance);
        QFETCH(float, jogSpeed);
        QCOMPARE(control->JogByDistance(dx, dy, speed), result);
        QCOMPARE(driver->calls, calls);
        QCOMPARE(Settings().GetJogDistance(), distance);
        QCOMPARE(Settings().GetJogSpeed(), jogSpeed);
    }

    // Follows the same rule for Z: zero is refused, and -1.5 is stored as 1.5 but sent as -1.5.
    // There is no speed argument, so the stored Z speed of 5 is used.
    void jogZByDistance()
    {
        QVERIFY(!control->JogZByDistance(0.0f));
        QVERIFY(control->JogZByDistance(-1.5f));
        QCOMPARE(Settings().GetJogZDistance(), 1.5f);
        QCOMPARE(driver->calls, QStringList{"JogZ -1.5 5 0 0"});
    }

    void readPositionCopiesEvenWhenTheQueryFails()
    {
        driver->reportedPosition = AxisPosition(3.0f, 4.0f);
        AxisPosition out;
        QVERIFY(control->ReadPosition(out, ToolSpace_Work));
        QCOMPARE(out.X().value, 3.0f);
        QCOMPARE(out.Y().value, 4.0f);

        // A fresh position receives valid coordinates although the method returns false. A caller
        // therefore has to test the return value; the valid flag does not tell whether the query
        // succeeded.
        driver->positionResult = false;
        AxisPosition last;
        QVERIFY(!control->ReadPosition(last, ToolSpace_Work));
        QVERIFY(last.X().valid);
        QCOMPARE(last.X().value, 3.0f);

        // Starts after the failed query above, so the exact comparison sees the one line about the
        // missing driver.
        MessageCapture capture;
        SetCurrentProtocol(nullptr);
        QVERIFY(!control->QueryPos_clicked());
        QCOMPARE(capture.DebugTexts(), QStringList{"Cannot query positions: No protocol."});
    }

    // --- positions ---

    void goToPosition()
    {
        MessageCapture capture;
        // The same type holds targets and distances, and the space argument tells them apart. Head
        // space marks the values as relative, which this method refuses.
        AxisPosition relative(5.0f, 5.0f);
        control->GoToPos_clicked(relative, ToolSpace_Head);
        QVERIFY(driver->calls.isEmpty());
        QVERIFY(capture.DebugTexts().contains(QStringLiteral("GoToPos canceled: Relative target provided.")));

        // Machine coordinates on a driver without them: rewritten into user
        // coordinates by the stored difference of the two spaces.
        State().SetWorkOffset(AxisPosition(80.0f, 40.0f), nullptr);
        // User coordinates are machine coordinates minus the work offset: 150 - 80 = 70 and 60 -
        // 40 = 20. The result is written back into the caller's object, as the two checks on it
        // show, and the space sent changes from 1 to 2.
        AxisPosition machine(150.0f, 60.0f);
        control->GoToPos_clicked(machine, ToolSpace_Machine);
        QCOMPARE(driver->calls, QStringList{"JogXY 70 20 100 0 2"});
        QCOMPARE(machine.X().value, 70.0f);
        QCOMPARE(machine.Y().value, 20.0f);

        driver->calls.clear();
        // A driver that knows machine coordinates gets them untouched with space 1, even though
        // the work offset is still stored.
        driver->machineCoordinates = true;
        AxisPosition kept(150.0f, 60.0f);
        control->GoToPos_clicked(kept, ToolSpace_Machine);
        QCOMPARE(driver->calls, QStringList{"JogXY 150 60 100 0 1"});

        driver->calls.clear();
        // Validity is tracked per axis. A valid X alone is not enough, and the target is dropped
        // instead of filling in a Y.
        AxisPosition noY;
        noY.X() = {4.0f, true};
        control->GoToPos_clicked(noY, ToolSpace_Work);
        QVERIFY(driver->calls.isEmpty());
        QVERIFY(
            capture.DebugTexts().contains(QStringLiteral("GoToPos canceled: No x or y position provided.")));

        SetCurrentProtocol(nullptr);
        AxisPosition any(1.0f, 1.0f);
        control->GoToPos_clicked(any, ToolSpace_Work);
        QVERIFY(capture.DebugTexts().contains(QStringLiteral("GoToPos canceled: Null protocol provided.")));
    }

    void setLaserPosition()
    {
        MessageCapture capture;
        // The event is sent before the driver and the device are looked at, so listeners learn of
        // the new position even when no move can follow.
        SetCurrentProtocol(nullptr);
        control->SetLaserPosition(Point2(10.0f, 20.0f));
        QCOMPARE(events->types, QList<int>{LaserEvent_LaserPositionSet});
        QVERIFY(capture.DebugTexts().contains(QStringLiteral("Cannot SetLaserPosition: No Protocol")));

        SetCurrentProtocol(driver.get());
        SetCurrentDevice(nullptr);
        control->SetLaserPosition(Point2(10.0f, 20.0f));
        // The count has risen from 1 to 2, so the missing device stops the jog but not the event.
        QCOMPARE(events->types.size(), 2);
        QVERIFY(
            capture.DebugTexts().contains(QStringLiteral("Cannot SetLaserPosition: No Device Definition")));
        QVERIFY(driver->calls.isEmpty());

        // Neither mirrored nor scaled, and no readiness test of its own.
        SetCurrentDevice(device.get());
        // Each of these three would change the result on the button path: mirroring would give
        // -10, Shift would give 50, and a driver that is not ready would get nothing. The call
        // still carries 10 and 20 as a user-coordinate target.
        prefs->DeviceMirrorX = true;
        held = Qt::ShiftModifier;
        driver->ready = false;
        control->SetLaserPosition(Point2(10.0f, 20.0f));
        QCOMPARE(driver->calls, QStringList{"JogXY 10 20 100 0 2"});
    }

    void originType_data()
    {
        // Machine coordinates (1) need both the driver's ability and a stored boolean true. Any
        // other combination in the table gives user coordinates (2), including the number 1, which
        // is not converted to a boolean.
        QTest::addColumn<bool>("driverUsesMachine");
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("space");
        QTest::newRow("both say machine") << true << QVariant(true) << 1;
        QTest::newRow("setting off") << true << QVariant(false) << 2;
        QTest::newRow("setting missing") << true << QVariant() << 2;
        QTest::newRow("setting a number") << true << QVariant(1) << 2;
        QTest::newRow("driver without machine coordinates") << false << QVariant(true) << 2;
    }

    void originType()
    {
        QFETCH(bool, driverUsesMachine);
        QFETCH(QVariant, setting);
        QFETCH(int, space);
        driver->machineCoordinates = driverUsesMachine;
        // An invalid QVariant leaves the key out altogether, so that row tests an absent setting
        // and not a null one.
        if (setting.isValid())
            device->settings.insert(QStringLiteral("UseMachineCoordinates"),
                                    QJsonValue::fromVariant(setting));
        QCOMPARE(int(control->CurrentOriginType()), space);
        control->SetOrigin_clicked();
        // Setting the origin and moving to it must use the same space, or the stored point would
        // be read in another coordinate system. The target 12, 7 comes from the driver's answer to
        // GetUserOrigin.
        driver->userOriginPoint = Point2(12.0f, 7.0f);
        control->GoToUserOrigin();
        QCOMPARE(driver->calls, (QStringList{QStringLiteral("SetUserOrigin %1").arg(space), "GetUserOrigin",
                                             QStringLiteral("JogXY 12 7 100 0 %1").arg(space)}));
    }

    void originGuards()
    {
        // First the driver is able but busy, then free but without the abilities. In both halves
        // the four actions must leave the call list empty.
        driver->busy = true;
        control->SetOrigin_clicked();
        control->ClearOrigin_clicked();
        control->SetFinishPos_clicked();
        control->GoToUserOrigin();
        driver->busy = false;
        driver->userOrigin = false;
        driver->userFinish = false;
        driver->goToOrigin = false;
        control->SetOrigin_clicked();
        control->ClearOrigin_clicked();
        control->SetFinishPos_clicked();
        control->GoToUserOrigin();
        QVERIFY(driver->calls.isEmpty());
        // No stored origin: no move.
        driver->goToOrigin = true;
        // The driver is asked, has no point to give, and no jog follows. The ability to store an
        // origin is still off here, so going to one does not depend on it.
        control->GoToUserOrigin();
        QCOMPARE(driver->calls, QStringList{"GetUserOrigin"});
        QVERIFY(events->types.isEmpty());
    }

    void homingStopsTheTestFire_data()
    {
        // The fire must be off before the head travels, so FIRE_OFF comes first in the list. Its
        // "wait" suffix sets this send apart from the plain FIRE_OFF that Fire_clicked() sends.
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<bool>("fireOn");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("XY with fire") << Slot(&Core_MachineControl::HomeXY_clicked) << true
                                      << QStringList{"Send FIRE_OFF wait", "Home 100"};
        QTest::newRow("XY without fire")
            << Slot(&Core_MachineControl::HomeXY_clicked) << false << QStringList{"Home 100"};
        // Axis numbers are 0 for X, 1 for Y and 2 for Z. X and Y home at the XY speed of 100.
        QTest::newRow("X") << Slot(&Core_MachineControl::HomeX_clicked) << true
                           << QStringList{"Send FIRE_OFF wait", "HomeAxis 0 100"};
        QTest::newRow("Y") << Slot(&Core_MachineControl::HomeY_clicked) << false
                           << QStringList{"HomeAxis 1 100"};
        QTest::newRow("Z at the Z speed")
            << Slot(&Core_MachineControl::HomeZ_clicked) << false << QStringList{"HomeAxis 2 5"};
        // Zeroing stops the fire in the same way, but its driver calls carry no speed.
        QTest::newRow("zero all with fire") << Slot(&Core_MachineControl::ZeroAll_clicked) << true
                                            << QStringList{"Send FIRE_OFF wait", "ZeroAll"};
        QTest::newRow("zero Y") << Slot(&Core_MachineControl::ZeroY_clicked) << false
                                << QStringList{"ZeroAxis 1"};
    }

    void homingStopsTheTestFire()
    {
        QFETCH(Slot, slot);
        QFETCH(bool, fireOn);
        QFETCH(QStringList, calls);
        // The request, the firing flag and the power are three separate values, and all three must
        // be cleared. Rows without fire start from the cleared values of init() and check that
        // nothing switches them on.
        if (fireOn)
        {
            Settings().SetFireEnabled(true, nullptr);
            State().SetFiring(true, nullptr);
            State().SetFirePower(40.0f, nullptr);
        }
        (control.get()->*slot)();
        QCOMPARE(driver->calls, calls);
        QVERIFY(!Settings().IsFireEnabled());
        QVERIFY(!State().IsFiring());
        QCOMPARE(State().GetFirePower(), 0.0f);
    }

    void failedFireOffKeepsTheFiringState()
    {
        Settings().SetFireEnabled(true, nullptr);
        State().SetFiring(true, nullptr);
        // The driver records the command and refuses it. The state must go on saying that the tool
        // fires, since it was never confirmed off, while the homing command is still sent.
        driver->sendResult = false;
        control->HomeXY_clicked();
        QCOMPARE(driver->calls, (QStringList{"Send FIRE_OFF wait", "Home 100"}));
        QVERIFY(State().IsFiring());
    }

    // Readiness is tested before anything is changed. The fire request therefore survives and the
    // zeroed flag stays off, so settings and state do not run ahead of a machine that received
    // nothing.
    void homingNeedsAReadyDriver()
    {
        driver->ready = false;
        Settings().SetFireEnabled(true, nullptr);
        control->HomeXY_clicked();
        control->ZeroAll_clicked();
        QVERIFY(driver->calls.isEmpty());
        QVERIFY(Settings().IsFireEnabled());
        QVERIFY(!State().IsZeroed());
    }

    // The zeroed flag speaks for the Z axis. Zeroing Z or all axes sets it, zeroing X does not.
    void zeroingMarksZ_data()
    {
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<bool>("zeroed");
        QTest::newRow("Z") << Slot(&Core_MachineControl::ZeroZ_clicked) << true;
        QTest::newRow("all") << Slot(&Core_MachineControl::ZeroAll_clicked) << true;
        QTest::newRow("X") << Slot(&Core_MachineControl::ZeroX_clicked) << false;
    }

    void zeroingMarksZ()
    {
        QFETCH(Slot, slot);
        QFETCH(bool, zeroed);
        (control.get()->*slot)();
        QCOMPARE(State().IsZeroed(), zeroed);
    }

    // --- outputs ---

    void overrides()
    {
        QSignalSpy power(control.get(), &Core_MachineControl::powerOverridePercentUpdated);
        QSignalSpy speed(control.get(), &Core_MachineControl::speedOverridePercentUpdated);
        // From 100 the codes work as follows: -2 takes off 10 twice (90, 80), 1 adds 1 (81) and 0
        // returns to 100. Code 3 changes nothing, yet it is passed to the driver and the signal is
        // emitted again with 100.
        for (int code : {-2, -2, 1, 0, 3})
            control->OverridePower_clicked(code);
        QList<int> percents;
        for (const QList<QVariant>& args : power)
            percents.append(args.at(0).toInt());
        QCOMPARE(percents, (QList<int>{90, 80, 81, 100, 100}));
        QCOMPARE(speed.size(), 0);

        // Speed keeps its own percentage: 2 adds 10 to give 110, then -1 gives 109. The earlier
        // power codes have not touched it.
        control->OverrideSpeed_clicked(2);
        control->OverrideSpeed_clicked(-1);
        QCOMPARE(speed.size(), 2);
        QCOMPARE(speed.at(1).at(0).toInt(), 109);
        QCOMPARE(driver->calls, (QStringList{"Power -2", "Power -2", "Power 1", "Power 0", "Power 3",
                                             "Speed 2", "Speed -1"}));

        MessageCapture capture;
        // The percentage moves only after the driver has accepted the code. The refused and
        // unsupported calls emit no signal, so the counts remain at 5 and 2 and the power stays at
        // 100.
        driver->overrideResult = false;
        control->OverridePower_clicked(1);
        control->OverrideSpeed_clicked(1);
        driver->overrides = false;
        control->OverridePower_clicked(1);
        QCOMPARE(power.size(), 5);
        QCOMPARE(speed.size(), 2);
        QCOMPARE(control->PowerOverridePercent(), 100);
        QCOMPARE(capture.DebugTexts(),
                 (QStringList{"failed to set power override", "failed to set speed override",
                              "Device does not support override"}));
    }

    void testFireToggles()
    {
        // The test fire takes its power from the device record, not from the tool's fire power,
        // which init() set to 0. The second click takes the other branch because the state says
        // firing, and it clears the power too.
        device->SetSettingFloat(QLatin1StringView("LaserFire_Power"), 25.0f);
        control->Fire_clicked();
        QVERIFY(State().IsFiring());
        QCOMPARE(State().GetFirePower(), 25.0f);
        control->Fire_clicked();
        QCOMPARE(driver->calls, (QStringList{"Send FIRE_ON 25", "Send FIRE_OFF"}));
        QVERIFY(!State().IsFiring());
        QCOMPARE(State().GetFirePower(), 0.0f);
    }

    void failedFireCommandKeepsTheState()
    {
        MessageCapture capture;
        State().SetFiring(true, nullptr);
        State().SetFirePower(25.0f, nullptr);
        // Flag and power follow the machine, not the click. A refused FIRE_OFF leaves 25 and
        // firing in place, so the next click tries to switch off again.
        driver->sendResult = false;
        control->Fire_clicked();
        QCOMPARE(driver->calls, QStringList{"Send FIRE_OFF"});
        QVERIFY(State().IsFiring());
        QCOMPARE(State().GetFirePower(), 25.0f);

        // The opposite direction: a refused FIRE_ON must not mark the tool as firing.
        State().SetFiring(false, nullptr);
        control->Fire_clicked();
        QVERIFY(!State().IsFiring());
    }

    // Three separate reasons to send nothing: a busy driver, a driver without test fire, and no
    // device record to take the power from.
    void testFireGuards()
    {
        driver->busy = true;
        control->Fire_clicked();
        driver->busy = false;
        driver->fire = false;
        control->Fire_clicked();
        driver->fire = true;
        SetCurrentDevice(nullptr);
        control->Fire_clicked();
        QVERIFY(driver->calls.isEmpty());
        QVERIFY(!State().IsFiring());
    }

    void toolOutput()
    {
        // While the test fire runs the tool button takes its off branch.
        State().SetFiring(true, nullptr);
        Settings().SetFireEnabled(true, nullptr);
        control->ToolEnable_clicked();
        QVERIFY(!Settings().IsFireEnabled());
        QVERIFY(!State().IsFiring());

        // A refused TOOL_ON leaves the request on and the state off. The next click decides by the
        // state and not by the request, so it sends TOOL_ON 12 again instead of switching off.
        Settings().SetFirePower(12.0f, nullptr);
        driver->sendResult = false;
        control->ToolEnable_clicked();
        QVERIFY(Settings().IsFireEnabled());
        QVERIFY(!State().IsFiring());
        driver->sendResult = true;
        control->ToolEnable_clicked();
        QVERIFY(State().IsFiring());
        control->ToolEnable_clicked();
        QVERIFY(!State().IsFiring());
        QVERIFY(!Settings().IsFireEnabled());
        QCOMPARE(driver->calls,
                 (QStringList{"Send TOOL_OFF", "Send TOOL_ON 12", "Send TOOL_ON 12", "Send TOOL_OFF"}));
    }

    void coolantAndVacuum_data()
    {
        QTest::addColumn<bool>("vacuum");
        QTest::newRow("coolant") << false;
        QTest::newRow("vacuum") << true;
    }

    // One body serves both outputs, with the lambdas choosing the matching slot, request and
    // state. The two are expected to behave alike except for the position query.
    void coolantAndVacuum()
    {
        QFETCH(bool, vacuum);
        const auto click = [&] { vacuum ? control->Vacuum_clicked() : control->Coolant_clicked(); };
        const auto requested = [&]
        { return vacuum ? Settings().IsVacuumRequested() : Settings().IsCoolantRequested(); };
        const auto on = [&] { return vacuum ? State().IsVacuumOn() : State().IsCoolantOn(); };
        // Vacuum asks for the position before every command and coolant does not, so this prefix
        // is empty for coolant.
        const QStringList query = vacuum ? QStringList{"GetPosition"} : QStringList();

        click();
        QVERIFY(on());
        click();
        QVERIFY(!on());
        QCOMPARE(driver->calls, query + QStringList{vacuum ? "Send VAC_ON" : "Send COOL_ON"} + query +
                                    QStringList{vacuum ? "Send VAC_OFF" : "Send COOL_OFF"});

        // A failed send leaves the machine state; the request stays.
        driver->calls.clear();
        driver->sendResult = false;
        click();
        QVERIFY(requested());
        QVERIFY(!on());

        // No command: the warning, nothing sent, the request kept.
        driver->calls.clear();
        driver->sendResult = true;
        driver->coolantOnCommand.clear();
        driver->vacuumOnCommand.clear();
        // The failed send above left a request behind. Clearing it lets the later check prove that
        // this click sets it even though no command exists.
        Settings().SetCoolantRequested(false, nullptr);
        Settings().SetVacuumRequested(false, nullptr);
        click();
        // The position query still comes first for vacuum; the missing command is noticed after
        // it.
        QCOMPARE(driver->calls, query);
        QVERIFY(requested());
        QVERIFY(!on());
        const QString text =
            vacuum ? QStringLiteral(
                         "The command to modify the vacuum state is not defined in the device settings.")
                   : QStringLiteral(
                         "The command to modify the coolant state is not defined in the device settings.");
        QCOMPARE(boxes->boxes, QStringList{QStringLiteral("warning | Missing gcode command | ") + text});
        QCOMPARE(boxes->parents, QList<QWidget*>{&window.widget});
    }

    void vacuumNeedsThePosition()
    {
        MessageCapture capture;
        // A failed position query stops earlier than a failed send: the request is not stored
        // either, so the button state does not change.
        driver->positionResult = false;
        control->Vacuum_clicked();
        QCOMPARE(driver->calls, QStringList{"GetPosition"});
        QVERIFY(!Settings().IsVacuumRequested());
        QVERIFY(!State().IsVacuumOn());
        // The position query would still fail from here on, yet each click logs a single line. The
        // busy, readiness and driver tests thus come before the query.
        driver->busy = true;
        control->Vacuum_clicked();
        driver->busy = false;
        driver->ready = false;
        control->Vacuum_clicked();
        SetCurrentProtocol(nullptr);
        control->Vacuum_clicked();
        QCOMPARE(capture.DebugTexts(), (QStringList{"Failed to get positions from protocol.",
                                                    "Machine not ready - failed to query position",
                                                    "Machine not ready - serial port busy.",
                                                    "Machine not ready - cannot send command.",
                                                    "Machine not ready - no protocol."}));
    }

    // The guards run before the request is stored, so a refused click leaves neither a coolant
    // request nor an enabled tool.
    void coolantGuards()
    {
        driver->busy = true;
        control->Coolant_clicked();
        control->ToolEnable_clicked();
        driver->busy = false;
        driver->ready = false;
        control->Coolant_clicked();
        QVERIFY(driver->calls.isEmpty());
        QVERIFY(!Settings().IsCoolantRequested());
        QVERIFY(!Settings().IsFireEnabled());
    }

    void focus()
    {
        MessageCapture capture;
        // Preparation has to reach the driver before the focus move, which runs at the Z speed of
        // 5.
        control->Focus_clicked();
        QCOMPARE(driver->calls, (QStringList{"PrepareAutoFocus", "FocusZ 5"}));
        driver->calls.clear();
        driver->autoFocus = false;
        control->Focus_clicked();
        driver->autoFocus = true;
        // Focusing needs the auto-focus ability and a movable Z axis. Lacking either gives the
        // same log line, hence the repeated text below.
        driver->zMove = false;
        control->Focus_clicked();
        QVERIFY(driver->calls.isEmpty());
        SetCurrentProtocol(nullptr);
        control->Focus_clicked();
        QCOMPARE(capture.DebugTexts(), (QStringList{"Focus Z canceled: unsupported by protocol.",
                                                    "Focus Z canceled: unsupported by protocol.",
                                                    "Focus Z canceled: Null protocol provided."}));
    }

    // The panels connect by these names, in this order.
    void slotTable()
    {
        // Starting at methodOffset() skips what QObject brings along. The meta-object lists
        // signals first and then slots in declaration order, so adding, renaming or moving one in
        // the header fails this test. Names are compared without their parameters.
        const QMetaObject* meta = &Core_MachineControl::staticMetaObject;
        QStringList names;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            names.append(QString::fromLatin1(meta->method(i).name()));
        const QStringList expected{"speedOverridePercentUpdated",
                                   "powerOverridePercentUpdated",
                                   "JogXPos_pressed",
                                   "JogXNeg_pressed",
                                   "JogYPos_pressed",
                                   "JogYNeg_pressed",
                                   "JogXPos_clicked",
                                   "JogXNeg_clicked",
                                   "JogYPos_clicked",
                                   "JogYNeg_clicked",
                                   "JogXPos_released",
                                   "JogXNeg_released",
                                   "JogYPos_released",
                                   "JogYNeg_released",
                                   "JogZPos_pressed",
                                   "JogZNeg_pressed",
                                   "JogAPos_pressed",
                                   "JogANeg_pressed",
                                   "JogZPos_clicked",
                                   "JogZNeg_clicked",
                                   "JogAPos_clicked",
                                   "JogANeg_clicked",
                                   "JogZPos_released",
                                   "JogZNeg_released",
                                   "JogAPos_released",
                                   "JogANeg_released",
                                   "JogXNegYPos_clicked",
                                   "JogXPosYPos_clicked",
                                   "JogXPosYNeg_clicked",
                                   "JogXNegYNeg_clicked",
                                   "ZeroX_clicked",
                                   "ZeroY_clicked",
                                   "ZeroZ_clicked",
                                   "ZeroAll_clicked",
                                   "HomeX_clicked",
                                   "HomeY_clicked",
                                   "HomeZ_clicked",
                                   "HomeXY_clicked",
                                   "GoToPos_clicked",
                                   "QueryPos_clicked",
                                   "SetOrigin_clicked",
                                   "ClearOrigin_clicked",
                                   "SetFinishPos_clicked",
                                   "Fire_clicked",
                                   "ToolEnable_clicked",
                                   "Coolant_clicked",
                                   "Vacuum_clicked",
                                   "Focus_clicked",
                                   "GoToUserOrigin",
                                   "ContinuousJog_clicked",
                                   "OverridePower_clicked",
                                   "OverrideSpeed_clicked"};
        QCOMPARE(names, expected);
    }

    void accessorForgetsTheDestroyedService()
    {
        MessageCapture capture;
        QCOMPARE(GetMachineControl(), control.get());
        // Destroys the service while it is still registered. The accessor must return null
        // afterwards instead of a dangling pointer, so the service has to withdraw itself as it is
        // destroyed.
        control.reset();
        QVERIFY(!GetMachineControl());
        QVERIFY(capture.DebugTexts().contains(QStringLiteral("destructing: Core Machine Control")));
    }
};

// The fixture holds a QWidget, which needs an application object first; this macro creates it
// before the test object. The included moc output is required because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestMachineControl)
#include "tst_machinecontrol.moc"
