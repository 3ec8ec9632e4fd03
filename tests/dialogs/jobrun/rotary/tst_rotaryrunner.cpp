// The galvo rotary runner over the fake galvo marker on the run clock: a
// whole run (moves, slices, the flag, the closing job, the return), a slice
// marked without a move, Stop and Pause, the elapsed time, Escape during a
// run, the unusable set-up, the door before a slice, a driver that reads
// its slice late (under ASan); and the dialog: the split-size warning, the
// jogs and zero moves, the sanity check and the board inputs.

#include "dialogs/jobrun/rotary/RotaryRunner_Frame.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/kit/KeyModifiers.h"
#include "laser/galvo/Protocol_Galvo.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Runs the event loop until done holds. The bound is a number of rounds, not a time, since the run
// goes by the fake clock; a round does not sleep. The condition is tested before any event is
// handled and once more after the last round, so false means that it still did not hold.
bool Spin(const std::function<bool()>& done, int rounds = 200000)
{
    for (int i = 0; i < rounds; ++i)
    {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return done();
}

// Adds no behaviour: the using lines make members of the base class public, so that tests can read
// them and, for the elapsed time, set them.
class Runner : public RotaryRunner_Galvo
{
public:
    using RotaryRunner_Galvo::elapsedBase;
    using RotaryRunner_Galvo::elapsedSeconds;
    using RotaryRunner_Galvo::elapsedStart;
    using RotaryRunner_Galvo::paused;
    using RotaryRunner_Galvo::planValid;
    using RotaryRunner_Galvo::position;
    using RotaryRunner_Galvo::settings;
    using RotaryRunner_Galvo::slices;
    using RotaryRunner_Galvo::startSteps;
    using RotaryRunner_Galvo::stopPressed;
};

// The window's view of a run: variable text and step values.
class RunnerWindow : public FakeRunWindow
{
public:
    // The answer is scripted through variableText; true makes the runner treat its plan as out of
    // date after a finished run.
    bool AdvanceVariableText() override
    {
        calls.append(QStringLiteral("AdvanceVariableText"));
        return variableText;
    }
    bool SetIgnoreExternalTriggers(bool ignore) override
    {
        ignoreLog.append(ignore);
        // Gives back the value before the call, which lets the caller restore it afterwards
        // instead of assuming false.
        return std::exchange(ignoring, ignore);
    }
    bool variableText = false;
    bool ignoring = false;
    QList<bool> ignoreLog;
};
} // namespace

class TestRotaryRunner : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeEventReceiver> receiver;
    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<RunnerWindow> window;
    std::unique_ptr<RecordingBoxes> boxes;
    std::unique_ptr<FakeGalvoProtocol> driver;
    std::unique_ptr<CutSetting> layer;
    DeviceRecord device;
    std::unique_ptr<CutBuilder> plan;

    // An entry of the plan: a rectangle along X from x, 4 mm high.
    PathShape* Entry(float x, float width, qint32 id, qint32 key = 0)
    {
        // A closed rectangle from y = 40 to 44; tests place shapes in different bands through x
        // alone.
        PathShape* p = MakePolyline(
            {Point2(x, 40), Point2(x + width, 40), Point2(x + width, 44), Point2(x, 44)}, true, layer.get());
        // The driver's job records list these ids, which is how a test tells which shape a job
        // held.
        p->loadIndex = id;
        p->sortKey = key;
        plan->output.append(p);
        return p;
    }
    // The first show reads where the axis stands, checks the set-up and runs the sanity check, so
    // the device settings, the driver script and the plan have to be ready before this call.
    std::unique_ptr<Runner> Open()
    {
        auto r = std::make_unique<Runner>();
        r->protocol = driver.get();
        r->device = &device;
        r->plan = plan.get();
        r->show();
        if (!QTest::qWaitForWindowExposed(r.get()))
            qFatal("runner not shown");
        return r;
    }
    // Goes through the button, so the checks on Start are part of the test. The click returns with
    // the run under way; the later slices come from the event loop.
    void Start(Runner& r) { QTest::mouseClick(Child<QPushButton>(&r, "pbStart"), Qt::LeftButton); }
    bool RunToEnd(Runner& r)
    {
        return Spin([&r] { return !r.IsRunActive(); });
    }

private slots:
    void init()
    {
        receiver = std::make_unique<FakeEventReceiver>();
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        window = std::make_unique<RunnerWindow>();
        boxes = std::make_unique<RecordingBoxes>();
        device = DeviceRecord();
        device.width = 110.0f;
        device.height = 110.0f;
        // 50 mm chuck, 5000 steps, 5 mm split without overlap.
        device.SetSettingFloat(QLatin1StringView("rotarySplitOverlap"), 0.0f);
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &device;
        driver->jobMs = 40;
        layer = MakeLayer(0);
        plan = std::make_unique<CutBuilder>();
        // A global that the runner writes during a run; it is cleared on both sides of a test so
        // that a failed one does not colour the next.
        SuppressGalvoJobFinished = false;
    }
    void cleanup()
    {
        plan.reset();
        layer.reset();
        driver.reset();
        boxes.reset();
        window.reset();
        clock.reset();
        run.reset();
        receiver.reset();
        SetHeldKeyModifierSource({});
        SuppressGalvoJobFinished = false;
    }

    void aWholeRun()
    {
        // Two 3 mm shapes 10 mm apart, each in a band of its own.
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        // A start other than 0 tells a return to the run's origin from a return to zero.
        driver->axisPosition = 100;
        auto r = Open();
        QCOMPARE(r->startSteps, 100);
        Start(*r);
        QVERIFY(r->IsRunActive());
        QVERIFY(!Child<QDialogButtonBox>(r.get(), "buttonBox")->button(QDialogButtonBox::Close)->isEnabled());
        QVERIFY(RunToEnd(*r));
        // Slices, then the closing job.
        QCOMPARE(driver->sentJobs.size(), 3);
        QCOMPARE(driver->sentJobs[0].loadIndexes, QList<qint32>{1});
        QCOMPARE(driver->sentJobs[1].loadIndexes, QList<qint32>{2});
        QVERIFY(driver->sentJobs[0].rotary && driver->sentJobs[1].rotary);
        // The flag is set while the first slice goes out, because another follows, and clear for
        // the last slice.
        QVERIFY(driver->sentJobs[0].suppressed);
        QVERIFY(!driver->sentJobs[1].suppressed);
        // The closing job carries no shapes and sits at the middle of the field, 110 / 2 = 55 in
        // both directions.
        QVERIFY(driver->sentJobs[2].loadIndexes.isEmpty());
        QVERIFY(!driver->sentJobs[2].rotary);
        QCOMPARE(driver->sentJobs[2].offset, Point2(55, 55));
        // Each slice at its own step count, the axis there before it was
        // marked, then back to where the run began at the return speed.
        const QList<qint32> moved = driver->MovedTo();
        QCOMPARE(moved.size(), 3);
        QCOMPARE(driver->sentJobs[0].axisAt, moved[0]);
        QCOMPARE(driver->sentJobs[1].axisAt, moved[1]);
        QCOMPARE(moved[2], 100);
        QVERIFY(moved[0] != moved[1]);
        QCOMPARE(driver->axisMoves.last().maxSpeed, 3000.0f);
        // The band of each shape lands on the output centre (the field's):
        // the slice's offset is its true position on the work area.
        QVERIFY(std::fabs(driver->sentJobs[0].offset.y - 55.0f) < 1e-4f);
        // The shape spans 52 .. 55 and its band is 5 mm wide, so the band's centre has to lie near
        // it, within 50 .. 60.
        QVERIFY(driver->sentJobs[0].offset.x > 50.0f && driver->sentJobs[0].offset.x < 60.0f);
        QCOMPARE(driver->CallCount(QStringLiteral("FinishGalvoRun")), 1);
        QVERIFY(Child<QDialogButtonBox>(r.get(), "buttonBox")->button(QDialogButtonBox::Close)->isEnabled());
        QVERIFY(Child<QPushButton>(r.get(), "pbStart")->isEnabled());
        QVERIFY(!SuppressGalvoJobFinished);
        QVERIFY(r->planValid);
    }

    // The shape spans 53 .. 57, so its centre 55 is that of the 110 mm field and its step count is
    // 0, where the axis already stands. Split by shape matters here, as a band's centre need not
    // fall on 55. The return is sent even though it leads to the same count.
    void aSliceAtTheStartingCountIsNotMoved()
    {
        // A whole shape centred on the work area's middle: the slice's step
        // count is where the axis stands.
        device.SetSettingBool(QLatin1StringView("rotarySplitByShape"), true);
        Entry(53, 4, 1);
        auto r = Open();
        Start(*r);
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->sentJobs.size(), 2);
        // Only the return move.
        QCOMPARE(driver->MovedTo(), QList<qint32>{0});
    }

    // The shape at 70 .. 73 is off the centre, so its slice needs a move. Three refusals and the
    // accepted fourth try make four entries in axisMoves, the return a fifth. The refusals cost no
    // slice: it is sent once, with the closing job after it.
    void refusedMovesAreTakenAgain()
    {
        Entry(70, 3, 1);
        driver->moveAnswers = {false, false, false, true};
        auto r = Open();
        Start(*r);
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->axisMoves.size(), 5);
        QCOMPARE(driver->axisMoves[0].steps, driver->axisMoves[3].steps);
        QCOMPARE(driver->sentJobs.size(), 2);
    }

    // A click on Stop during marking does not end the run on the spot; the wait for the slice
    // passes it to the driver. The 1000 ms job leaves time to press while the first slice is still
    // marking.
    void stopWhileRunningWaitsForTheIdleStep()
    {
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        driver->jobMs = 1000;
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbStop"), Qt::LeftButton);
        // Stop goes to the driver from the slice's wait.
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->CallCount(QStringLiteral("Stop")), 1);
        QCOMPARE(driver->sentJobs.size(), 1);
        // No return and no closing job after a stop.
        QCOMPARE(driver->MovedTo().size(), 1);
        QVERIFY(r->stopPressed);
    }

    // The run returns to startSteps, so a jog or a new zero during the run would send the axis
    // back to the wrong place. The presses are expected to leave both the list of moves and
    // startSteps untouched.
    void theAxisBelongsToTheRun()
    {
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        driver->jobMs = 1000;
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        const qsizetype moves = driver->axisMoves.size();
        const qint32 origin = r->startSteps;
        // Jogs, zero moves and the slice frame wait for the run's end.
        for (const char* button : {"pbJogPos", "pbJogNeg", "pbJogZero", "pbSetZero", "pbFrame"})
            QTest::mouseClick(Child<QPushButton>(r.get(), button), Qt::LeftButton);
        QCOMPARE(driver->axisMoves.size(), moves);
        QCOMPARE(r->startSteps, origin);
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->MovedTo().last(), origin);
    }

    // Unlike a stop during marking, a stop while paused reaches the driver within the click: the
    // count is one higher straight after it. The pause button must also lose its Resume text, as
    // the run it would resume is over.
    void stopWhilePausedStopsAtOnce()
    {
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        driver->jobMs = 1000;
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        auto* pause = Child<QPushButton>(r.get(), "pbPause");
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(Spin([&r] { return r->paused; }));
        QCOMPARE(pause->text(), QStringLiteral("Resume"));
        const int before = driver->CallCount(QStringLiteral("Stop"));
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbStop"), Qt::LeftButton);
        QCOMPARE(driver->CallCount(QStringLiteral("Stop")), before + 1);
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->sentJobs.size(), 1);
    }

    void pauseAndResume()
    {
        Entry(52, 3, 1);
        driver->jobMs = 1000;
        // Used up in order: the first request is refused, the second granted, which the two calls
        // to Pause below confirm. The paused state follows the granted one, not the click.
        driver->pauseAnswers = {false, true};
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        auto* pause = Child<QPushButton>(r.get(), "pbPause");
        QTest::mouseClick(pause, Qt::LeftButton);
        // A refused pause is asked again on the next tick.
        QVERIFY(Spin([&r] { return r->paused; }));
        QCOMPARE(driver->CallCount(QStringLiteral("Pause")), 2);
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(!r->paused);
        QCOMPARE(driver->CallCount(QStringLiteral("Resume")), 1);
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->sentJobs.size(), 2);
    }

    // Fractions are cut, not rounded: 9.99 shows 0:09. Hours appear once there are some, and then
    // the minutes get two digits: 3605 is 1:00:05, while 65.2 is 1:05.
    void elapsedTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("a minute and five") << 65.2 << QStringLiteral("Elapsed time: 1:05");
        QTest::newRow("an hour and five") << 3605.0 << QStringLiteral("Elapsed time: 1:00:05");
        QTest::newRow("nine seconds") << 9.99 << QStringLiteral("Elapsed time: 0:09");
        QTest::newRow("ten hours") << 36000.0 << QStringLiteral("Elapsed time: 10:00:00");
    }
    void elapsedTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        auto r = Open();
        r->elapsedStart = clock->now;
        // The shown time is the base plus the clock's time since elapsedStart. The base is one
        // second short and the clock moves on 1000 ms, so both parts count: 64.2 + 1 = 65.2.
        r->elapsedBase = seconds - 1.0;
        r->elapsedSeconds = 0.0;
        clock->now += 1000;
        r->UpdateElapsed();
        QCOMPARE(Child<QLabel>(r.get(), "lblTime")->text(), text);
    }

    // An outer run may already have the flag set; a run has to put back the value it found instead
    // of clearing it.
    void escapeDuringARunIsIgnored_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("flag clear") << false;
        QTest::newRow("flag set by an outer run") << true;
    }
    void escapeDuringARunIsIgnored()
    {
        QFETCH(bool, before);
        SuppressGalvoJobFinished = before;
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        driver->jobMs = 500;
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        QTest::keyClick(r.get(), Qt::Key_Escape);
        QVERIFY(r->isVisible());
        // This request comes in as a close event, the one before as a key press, so both ways out
        // are tried.
        r->close();
        QVERIFY(r->isVisible());
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->sentJobs.size(), 3);
        QCOMPARE(bool(SuppressGalvoJobFinished), before);
        QTest::keyClick(r.get(), Qt::Key_Escape);
        QVERIFY(!r->isVisible());
    }

    // The dialog goes away while the driver is still reading the first slice. Its end has to stop
    // the driver, so that nothing reads the slice after it is freed, and to put the global flag
    // back, which would otherwise stay set for the rest of the program.
    void destroyingTheDialogEndsTheRun()
    {
        SuppressGalvoJobFinished = false;
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        driver->jobMs = 500;
        driver->readSliceWhileBusy = true;
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        r.reset();
        QVERIFY(!SuppressGalvoJobFinished);
        QCOMPARE(driver->CallCount(QStringLiteral("Stop")), 1);
        QVERIFY(!driver->IsBusy());
    }

    void unusableSetupRefusesStart_data()
    {
        QTest::addColumn<float>("steps");
        QTest::addColumn<float>("diameter");
        QTest::newRow("diameter 0") << 5000.0f << 0.0f;
        QTest::newRow("no steps") << 0.0f << 50.0f;
        QTest::newRow("half a step") << 0.5f << 50.0f;
    }
    void unusableSetupRefusesStart()
    {
        QFETCH(float, steps);
        QFETCH(float, diameter);
        device.SetSettingFloat(QLatin1StringView("rotarySteps"), steps);
        device.SetSettingFloat(QLatin1StringView("rotaryDiameter"), diameter);
        Entry(52, 3, 1);
        auto r = Open();
        const QString refusal =
            QStringLiteral("Check the rotary set-up: steps per rotation and diameter must be above 0");
        QCOMPARE(Child<QLabel>(r.get(), "lblStatus")->text(), refusal);
        Start(*r);
        QVERIFY(!r->IsRunActive());
        QVERIFY(Child<QPushButton>(r.get(), "pbStart")->isEnabled());
        QCOMPARE(Child<QLabel>(r.get(), "lblStatus")->text(), refusal);
        QVERIFY(driver->sentJobs.isEmpty());
        // A jog turns millimetres into steps with the same two values, so it is refused too and no
        // move reaches the driver.
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbJogPos"), Qt::LeftButton);
        QVERIFY(driver->axisMoves.isEmpty());
        QVERIFY(!SuppressGalvoJobFinished);
    }

    // A door that opens in mid-run pauses the run instead of ending it, and the second slice
    // waits. Resume asks the door again: the second box is for the door still open, and after it
    // closes the run goes on to the second slice and the closing job, three jobs in all.
    void anOpenDoorBeforeASlicePauses()
    {
        Entry(52, 3, 1);
        Entry(62, 3, 2);
        driver->jobMs = 100;
        auto r = Open();
        Start(*r);
        QVERIFY(Spin([this] { return driver->sentJobs.size() == 1; }));
        // The door opens while the first slice marks.
        driver->doorLevel = {{clock->now, clock->now + 10000}};
        QVERIFY(Spin([&r] { return r->paused; }));
        QCOMPARE(driver->sentJobs.size(), 1);
        QCOMPARE(Child<QPushButton>(r.get(), "pbPause")->text(), QStringLiteral("Resume"));
        QCOMPARE(boxes->Titles(), QStringList{QStringLiteral("Cannot start with door open")});
        // Resume checks the door again: still open, still paused.
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(r->paused);
        QCOMPARE(boxes->boxes.size(), 2);
        driver->doorLevel.clear();
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(!r->paused);
        QVERIFY(RunToEnd(*r));
        QCOMPARE(driver->sentJobs.size(), 3);
    }

    // Here no run has begun, so there is nothing to pause: Start shows the box and leaves the
    // runner idle.
    void doorOpenAtStart()
    {
        Entry(52, 3, 1);
        driver->doorLevel = {{0, 1000000000}};
        auto r = Open();
        Start(*r);
        QVERIFY(!r->IsRunActive());
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes[0].text,
                 QStringLiteral("Please close door / check the door switch and try again"));
        QCOMPARE(boxes->boxes[0].picture, AlertPicture_Critical);
    }

    // The shape is 30 mm long and above the 10 mm limit for whole shapes, so it is cut after all:
    // 30 / 5 = 6 pieces, and the closing job makes seven. The pieces must live until the driver
    // has finished reading them.
    void aLateReaderOfTheSliceRunsClean()
    {
        // Under ASan a slice deleted while the driver still reads it fails
        // here.
        Entry(10, 30, 1);
        device.SetSettingBool(QLatin1StringView("rotarySplitByShape"), true);
        device.SetSettingFloat(QLatin1StringView("rotaryMaxShapeSize"), 10.0f);
        driver->readSliceWhileBusy = true;
        auto r = Open();
        Start(*r);
        QVERIFY(RunToEnd(*r));
        // Six pieces of 5 mm, marked from pieces the runner made.
        QCOMPARE(driver->sentJobs.size(), 7);
        // Shows that the driver did read during the job; without reads the test would prove
        // nothing.
        QVERIFY(driver->SliceEntriesRead() > 0);
    }

    // Variable text that moved on or step values make the plan out of date after a finished run.
    // In the last row both are set and the plan stays valid, because a stopped run does not count
    // as finished.
    void planValidityAfterARun_data()
    {
        QTest::addColumn<bool>("variableText");
        QTest::addColumn<bool>("stepValues");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << false << false << false << true;
        QTest::newRow("variable text") << true << false << false << false;
        QTest::newRow("step values") << false << true << false << false;
        QTest::newRow("stopped") << true << true << true << true;
    }
    void planValidityAfterARun()
    {
        QFETCH(bool, variableText);
        QFETCH(bool, stepValues);
        QFETCH(bool, stop);
        QFETCH(bool, valid);
        window->variableText = variableText;
        window->hasStepValues = stepValues;
        Entry(52, 3, 1);
        driver->jobMs = 200;
        auto r = Open();
        Start(*r);
        if (stop)
            QTest::mouseClick(Child<QPushButton>(r.get(), "pbStop"), Qt::LeftButton);
        QVERIFY(RunToEnd(*r));
        QCOMPARE(r->planValid, valid);
    }

    void rebuildingLeavesVariableTextAsItWas_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    // Building the plan again has to leave the global as it found it, so both values are run. The
    // first run invalidates the plan; the second Start builds it again and finds no shapes. The
    // plan is then valid although empty, and no run starts.
    void rebuildingLeavesVariableTextAsItWas()
    {
        QFETCH(bool, before);
        // A run whose output has step values needs its plan built again.
        window->hasStepValues = true;
        Entry(52, 3, 1);
        auto r = Open();
        Start(*r);
        QVERIFY(RunToEnd(*r));
        QVERIFY(!r->planValid);
        EvaluateVariableText = before;
        // Built again from the (empty) output shapes: nothing to mark.
        Start(*r);
        QCOMPARE(EvaluateVariableText, before);
        // Put back by hand, as cleanup does not touch this global.
        EvaluateVariableText = false;
        QVERIFY(r->planValid);
        QVERIFY(plan->output.isEmpty());
        QCOMPARE(Child<QLabel>(r.get(), "lblStatus")->text(), QStringLiteral("Nothing to mark"));
        QVERIFY(!r->IsRunActive());
    }

    // 157.08 / 5000 = 0.031416 mm, shown with three decimals; divided by 25.4 it is 0.0012369 in,
    // shown with five.
    void smallestSplitSize_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("text");
        // 157.08 mm a turn in 5000 steps: 0.0314 mm a step.
        QTest::newRow("mm") << 0 << QStringLiteral("Smallest possible split size is 0.031 mm");
        QTest::newRow("inches") << 2 << QStringLiteral("Smallest possible split size is 0.00124 in");
    }
    void smallestSplitSize()
    {
        QFETCH(int, units);
        QFETCH(QString, text);
        UnitsScope scope(units);
        device.SetSettingFloat(QLatin1StringView("rotarySplitSize"), 0.01f);
        auto r = Open();
        QCOMPARE(Child<QLabel>(r.get(), "lblStatus")->text(), text);
        // The spin box works in the shown unit: 0.04 in is 1.016 mm, so both values are above one
        // step and clear the text.
        Child<QDoubleSpinBox>(r.get(), "sbSplitSize")->setValue(units == 0 ? 1.0 : 0.04);
        QCOMPARE(Child<QLabel>(r.get(), "lblStatus")->text(), QString());
    }

    // A jog that is taken moves three things together: the axis, startSteps and the position. The
    // position is kept in millimetres and is not worked out from the rounded count: 204 steps
    // would be 10.014 mm, yet it reads 10. Going back therefore lands on 0 exactly, with no
    // rounding left over.
    void jogs()
    {
        device.SetSettingFloat(QLatin1StringView("rotarySteps"), 3200.0f);
        device.SetSettingFloat(QLatin1StringView("rotaryJogIncrement"), 10.0f);
        auto r = Open();
        QCOMPARE(Child<QDoubleSpinBox>(r.get(), "sbJogDist")->value(), 10.0);
        // 10 mm on 157.08 mm in 3200 steps: 203.7, so 204.
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbJogPos"), Qt::LeftButton);
        QCOMPARE(driver->MovedTo(), QList<qint32>{204});
        QCOMPARE(driver->axisMoves.last().relative, false);
        QCOMPARE(r->startSteps, 204);
        QCOMPARE(r->position, 10.0f);
        QCOMPARE(Child<QLabel>(r.get(), "lblPosition")->text(), QStringLiteral("Pos: 10.000 mm"));
        // A refused jog changes nothing.
        driver->moveAnswers = {false};
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbJogPos"), Qt::LeftButton);
        QCOMPARE(r->position, 10.0f);
        QCOMPARE(r->startSteps, 204);
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbJogNeg"), Qt::LeftButton);
        QCOMPARE(driver->MovedTo(), (QList<qint32>{204, 0}));
        QCOMPARE(r->position, 0.0f);
        // Go to Zero and Set Zero.
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbJogPos"), Qt::LeftButton);
        driver->moveAnswers = {false};
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbJogZero"), Qt::LeftButton);
        QCOMPARE(r->startSteps, 204);
        // Set Zero turns nothing: the move is relative by 0 steps and makes the present place the
        // new zero.
        QTest::mouseClick(Child<QPushButton>(r.get(), "pbSetZero"), Qt::LeftButton);
        QCOMPARE(driver->axisMoves.last().steps, 0);
        QCOMPARE(driver->axisMoves.last().relative, true);
        QCOMPARE(r->startSteps, 0);
        QCOMPARE(r->position, 0.0f);
        // Closing writes the jog distance back.
        Child<QDoubleSpinBox>(r.get(), "sbJogDist")->setValue(7.5);
        r->reject();
        float jog = 0.0f;
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotaryJogIncrement"), jog));
        QCOMPARE(jog, 7.5f);
    }

    // Whole shapes with a scanOpt other than 0 give the first finding. The other two depend on the
    // scan angle against the axis, 0 and 180 for axis 0 and 270 for axis 1, and on a small split,
    // where 5 mm still counts and 6 mm does not. The rows with types 0 and 2 expect no finding at
    // all.
    void sanityCheck_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("scanOpt");
        QTest::addColumn<float>("angle");
        QTest::addColumn<int>("axis");
        QTest::addColumn<bool>("wholeShapes");
        QTest::addColumn<float>("split");
        QTest::addColumn<QStringList>("findings");
        const QString individually = QStringLiteral(
            "Layer C00 sub 0 is not set to fill shapes individually,\n    but your rotary is set "
            "to run whole shapes.\n\n");
        const QString horizontal =
            QStringLiteral("Layer C00 sub 0 is scanning horizontally, along the direction\n "
                           "  of rotation - it would work better to use a scan angle of 90 "
                           "or 270\n\n");
        const QString vertical =
            QStringLiteral("Layer C00 sub 0 is scanning vertically, along the direction\n   "
                           "of rotation - it would work better to use a scan angle of 0 or "
                           "180\n\n");
        QTest::newRow("fill by group, whole shapes")
            << 1 << 1 << 90.0f << 0 << true << 10.0f << QStringList{individually};
        QTest::newRow("fill individually") << 1 << 0 << 90.0f << 0 << true << 10.0f << QStringList{};
        QTest::newRow("angle 0 on X, 5 mm")
            << 1 << 0 << 0.0f << 0 << false << 5.0f << QStringList{horizontal};
        QTest::newRow("angle 180 on X, 2 mm")
            << 4 << 0 << 180.0f << 0 << false << 2.0f << QStringList{horizontal};
        QTest::newRow("angle 0 on X, 6 mm") << 1 << 0 << 0.0f << 0 << false << 6.0f << QStringList{};
        QTest::newRow("angle 270 on Y") << 1 << 0 << 270.0f << 1 << false << 5.0f << QStringList{vertical};
        QTest::newRow("angle 0 on Y") << 1 << 0 << 0.0f << 1 << false << 5.0f << QStringList{};
        QTest::newRow("both") << 1 << 2 << 0.0f << 0 << true << 1.0f << QStringList{individually, horizontal};
        QTest::newRow("line layer") << 0 << 2 << 0.0f << 0 << true << 1.0f << QStringList{};
        QTest::newRow("offset fill") << 2 << 2 << 0.0f << 0 << true << 1.0f << QStringList{};
    }
    void sanityCheck()
    {
        QFETCH(int, type);
        QFETCH(int, scanOpt);
        QFETCH(float, angle);
        QFETCH(int, axis);
        QFETCH(bool, wholeShapes);
        QFETCH(float, split);
        QFETCH(QStringList, findings);
        auto copy = MakeLayer(0, {CutType(type)});
        copy->SubLayers()[0].scanOpt = scanOpt;
        copy->SubLayers()[0].angle = angle;
        plan->layersUsed.append(copy.release());
        device.SetSettingInt(QLatin1StringView("rotaryAxis"), axis);
        device.SetSettingBool(QLatin1StringView("rotarySplitByShape"), wholeShapes);
        device.SetSettingFloat(QLatin1StringView("rotarySplitSize"), split);
        // The first show runs the check.
        auto r = Open();
        if (findings.isEmpty())
        {
            QVERIFY(boxes->boxes.isEmpty());
            return;
        }
        QCOMPARE(boxes->boxes.size(), 1);
        QCOMPARE(boxes->boxes[0].title, QStringLiteral("Possible issues found"));
        QCOMPARE(boxes->boxes[0].picture, AlertPicture_Warning);
        // The findings share one box in the order of the table and are joined without a separator,
        // as each text brings its own blank line.
        QCOMPARE(boxes->boxes[0].text, findings.join(QString()));
    }

    // Three presses wait at the same clock time and a tick takes one of them, so the order of the
    // takes shows the priority: stop, frame, start.
    void boardInputsOnePerTickStopFirst()
    {
        Entry(52, 3, 1);
        driver->doorLevel = {{0, 1000000000}};
        auto r = Open();
        // With the button off the frame press is used up without opening a modal dialog, which
        // would hold up the test.
        Child<QPushButton>(r.get(), "pbFrame")->setEnabled(false);
        driver->calls.clear();
        driver->stopPresses = {clock->now};
        driver->framePresses = {clock->now};
        driver->startPresses = {clock->now};
        QVERIFY(Spin([this] { return driver->CallCount(QStringLiteral("Take start")) == 1; }));
        QStringList takes;
        for (const QString& c : std::as_const(driver->calls))
            if (c.startsWith(QStringLiteral("Take ")))
                takes.append(c);
        QCOMPARE(takes, (QStringList{QStringLiteral("Take stop"), QStringLiteral("Take frame"),
                                     QStringLiteral("Take start")}));
        // Stop ran (its flags are set), the frame button was off, Start ran
        // into the open door.
        QVERIFY(Spin([this] { return boxes->boxes.size() == 1; }));
        // Start was turned away at the door and left the flag as Stop had set it.
        QVERIFY(r->stopPressed);
        QCOMPARE(boxes->boxes[0].title, QStringLiteral("Cannot start with door open"));
    }

    // The start input is held down here, not pressed once. Ticks go on through the six waits, and
    // the single box shows that Start acts when the input goes on and not again while it stays on.
    // The open door makes that countable, as no run begins.
    void heldStartActsOnce()
    {
        Entry(52, 3, 1);
        driver->doorLevel = {{0, 1000000000}};
        auto r = Open();
        driver->startLevel = {{clock->now, clock->now + 1000000}};
        for (int i = 0; i < 6; ++i)
            QTest::qWait(60);
        QCOMPARE(boxes->boxes.size(), 1);
    }

    // The frame dialog opens from the runner's own handling of the input and blocks it, so a
    // second timer has to look at the dialog and close it.
    void frameInputOpensTheSliceFrame()
    {
        Entry(52, 3, 1);
        auto r = Open();
        int seenCount = -1;
        bool seenIgnoring = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout,
                [&]
                {
                    if (auto* frame = qobject_cast<RotaryRunner_Frame*>(QApplication::activeModalWidget()))
                    {
                        seenCount = frame->segmentCount;
                        // Read while the dialog is open, since the old value is given back once it
                        // closes.
                        seenIgnoring = window->ignoring;
                        frame->reject();
                    }
                });
        closer.start(20);
        driver->framePresses = {clock->now};
        QVERIFY(Spin([&] { return seenCount >= 0; }));
        QCOMPARE(seenCount, 1);
        // The window left the board's inputs alone while the frame ran.
        QVERIFY(seenIgnoring);
        QVERIFY(!window->ignoring);
    }
};

QTEST_MAIN(TestRotaryRunner)
#include "tst_rotaryrunner.moc"
