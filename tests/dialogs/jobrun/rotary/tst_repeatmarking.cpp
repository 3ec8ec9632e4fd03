// Repeat marking over the fake galvo marker on the run clock: the move log
// of whole sequences (turns, half turns, a single run, a reversed linear
// stage, no return, a refused return), the door before a later run, the
// quiet flag of every run but the last, the position line, the full-turn
// calculator, the completed counter, the settings written on closing,
// pause and stop, the refused set-up, and the window's opener.

#include "dialogs/jobrun/rotary/RepeatMarking_Galvo.h"

#include "dialogs/kit/DialogRunner.h"
#include "dialogs/jobrun/rotary/ExternalAxisSetup_Galvo.h"

#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_Galvo.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/WidgetFakes.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
// Ends the program when the name or the type does not fit, which spares every test a null check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Runs the event loop until the condition holds. The bound counts rounds and not time, because the
// dialog's waits are on the fake clock; a sequence that hangs gives false instead of blocking the
// test. The condition is asked once more after the last round, so a change made in that round
// still counts.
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

// The job road: each run's job goes to the galvo driver as the window's
// send action does.
class MarkingWindow : public FakeRunWindow
{
public:
    // The base class logs the call first, so CallCount() sees it even without a driver. The events
    // run before the job is sent, which gives the dialog's own timer the chance to fire while its
    // call is still under way.
    void OutputJob(JobAction action, CutBuilder* plan) override
    {
        FakeRunWindow::OutputJob(action, plan);
        // Depth is above 1 only when this method is entered again from the event loop below, which
        // would mean that the dialog started another run before this one was handed over.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // A message box of the job road: an event loop of its own.
        for (int i = 0; i < nestedRounds; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        --depth;
        if (!driver)
            return;
        // The job is empty; the tests look only at when it was sent and whether its end-of-job
        // signal was suppressed.
        CutBuilder job;
        JobOptions options;
        QByteArray data;
        driver->SendJobGalvo(job, options, data, false, Point2());
    }
    // Returns the earlier state so that the caller can put it back, and logs each call so that a
    // test can check the order of switching on and off.
    bool SetIgnoreExternalTriggers(bool ignore) override
    {
        const bool previous = ignoring;
        ignoring = ignore;
        ignoreLog.append(ignore);
        return previous;
    }
    FakeGalvoProtocol* driver = nullptr;
    // At 0 no nested events run, which is the case for all tests but
    // jobRoadEventLoopDoesNotStepAhead().
    int nestedRounds = 0;
    int depth = 0;
    int maxDepth = 0;
    bool ignoring = false;
    QList<bool> ignoreLog;
};

// Opens the two step counters to the test; nothing else differs from the real dialog.
class Marking : public RepeatMarking_Galvo
{
public:
    using RepeatMarking_Galvo::currentSteps;
    using RepeatMarking_Galvo::startSteps;
};
} // namespace

// The tests press the dialog's buttons and let Spin() carry the sequence on. The driver fake keeps
// the moves and jobs with their times, the window fake the job road's calls, and the boxes fake
// the messages, so a whole sequence can be checked from these logs afterwards.
class TestRepeatMarking : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<FakeGalvoProtocol> driver;
    std::unique_ptr<MarkingWindow> window;
    std::unique_ptr<RecordingBoxes> boxes;

    // Writes four keys of one motor's record, under the names external0_... and external1_..., and
    // leaves the others to their construction values. Steps are per turn for a rotary axis and per
    // mm for a linear one. The tests call it before Open(), since the dialog reads the record when
    // it appears.
    void Axis(int motor, bool rotary, double steps, bool reverse, bool doReturn)
    {
        const QString p = QStringLiteral("external%1_").arg(motor);
        run->device.settings.insert(p + QStringLiteral("Steps"), steps);
        run->device.settings.insert(p + QStringLiteral("IsRotary"), rotary);
        run->device.settings.insert(p + QStringLiteral("Reverse"), reverse);
        run->device.settings.insert(p + QStringLiteral("ReturnToStart"), doReturn);
    }
    std::unique_ptr<Marking> Open()
    {
        auto d = std::make_unique<Marking>();
        d->protocol = driver.get();
        d->device = &run->device;
        d->show();
        if (!QTest::qWaitForWindowExposed(d.get()))
            qFatal("not shown");
        return d;
    }
    // Presses Start and runs one sequence to its end. False means either that Start was refused or
    // that the sequence did not finish within the rounds of Spin().
    bool RunSequence(Marking& d)
    {
        QTest::mouseClick(Child<QPushButton>(&d, "pbStart"), Qt::LeftButton);
        // Start leaves Idle during the click itself when it is taken, so still being in Idle here
        // means a refusal. Without this check a refused Start would pass as a finished sequence.
        if (d.State() == RepeatMarking_Galvo::Idle)
            return false;
        return Spin([&] { return Finished(d); });
    }
    // Back in Idle with its closing step done: Start is enabled again.
    static bool Finished(Marking& d)
    {
        return d.State() == RepeatMarking_Galvo::Idle && Child<QPushButton>(&d, "pbStart")->isEnabled();
    }

private slots:
    // The record lives in run, so run comes first and the driver and window are tied to it
    // afterwards. The recorder for message boxes stands in for boxes that would otherwise wait for
    // a user.
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &run->device;
        window = std::make_unique<MarkingWindow>();
        window->driver = driver.get();
        boxes = std::make_unique<RecordingBoxes>();
        // Motor and quiet flag are globals and outlive the dialog, so a value left by one test
        // would change the next one.
        RepeatMarkMotor = 0;
        SuppressGalvoJobFinished = false;
    }
    // Destroys in the reverse order of init() and resets the globals once more, so nothing leaks
    // out of a test that failed halfway.
    void cleanup()
    {
        boxes.reset();
        window.reset();
        driver.reset();
        clock.reset();
        run.reset();
        RepeatMarkMotor = 0;
        SuppressGalvoJobFinished = false;
    }

    void moveLog_data()
    {
        QTest::addColumn<bool>("rotary");
        QTest::addColumn<double>("steps");
        // Degrees for a rotary axis and mm for a linear one. In steps, 90 degrees at 3200 per turn
        // are 90 / 360 * 3200 = 800, and 10 mm at 80 per mm are 800 as well.
        QTest::addColumn<double>("increment");
        // The first run marks where the axis stands, so a sequence has one move fewer than runs,
        // plus the return if it is on: 4 runs give 3 moves and a return.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("doReturn");
        // One answer for each move request, in order, and accepted once the list is used up. In
        // the row for the refused return, the three run moves pass, the return fails twice, and
        // the sixth answer lets it through.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("sequences");
        // Holds accepted moves only, with their signs. Without a return, two sequences of 3 runs
        // give 2 + 2 = 4 moves of 800.
        QTest::addColumn<QList<qint32>>("moves");
        // A refused request leaves no entry in the expected moves, so refusals are counted on
        // their own.
        QTest::addColumn<int>("refused");

        // Targets 800, 1600, 2400; the return -2400 is cut to one turn and
        // goes on forward +800.
        QTest::newRow("four quarter turns") << true << 3200.0 << 90.0 << 4 << false << true << QList<bool>{} << 1
                                            << QList<qint32>{800, 800, 800, 800} << 0;
        // Exactly half a turn back goes against the sign: -1600 -> +1600.
        QTest::newRow("half turn forward") << true << 3200.0 << 180.0 << 2 << false << true << QList<bool>{} << 1
                                           << QList<qint32>{1600, 1600} << 0;
        // Reversed: +1600 back -> -1600.
        QTest::newRow("half turn reversed") << true << 3200.0 << 180.0 << 2 << true << true << QList<bool>{} << 1
                                            << QList<qint32>{-1600, -1600} << 0;
        // One run marks in place; the return asks for 0 steps.
        QTest::newRow("count 1") << true << 3200.0 << 90.0 << 1 << false << true << QList<bool>{} << 1
                                 << QList<qint32>{0} << 0;
        // 10 mm at 80 steps per mm, negative way; the whole distance back.
        QTest::newRow("linear reversed") << false << 80.0 << 10.0 << 3 << true << true << QList<bool>{} << 1
                                         << QList<qint32>{-800, -800, 1600} << 0;
        // Without the return the second sequence goes on from the last run.
        QTest::newRow("no return") << true << 3200.0 << 90.0 << 3 << false << false << QList<bool>{} << 2
                                   << QList<qint32>{800, 800, 800, 800} << 0;
        // A refused return is asked again until the driver takes it.
        QTest::newRow("refused return") << true << 3200.0 << 90.0 << 4 << false << true
                                        << QList<bool>{true, true, true, false, false, true} << 1
                                        << QList<qint32>{800, 800, 800, 800} << 2;
        // A refused run move as well.
        QTest::newRow("refused run move") << true << 3200.0 << 90.0 << 2 << false << true
                                          << QList<bool>{false, true, true} << 1 << QList<qint32>{800, -800} << 1;
    }
    void moveLog()
    {
        QFETCH(bool, rotary);
        QFETCH(double, steps);
        QFETCH(double, increment);
        QFETCH(int, count);
        QFETCH(bool, reverse);
        QFETCH(bool, doReturn);
        QFETCH(QList<bool>, answers);
        QFETCH(int, sequences);
        QFETCH(QList<qint32>, moves);
        QFETCH(int, refused);
        Axis(0, rotary, steps, reverse, doReturn);
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(count);
        Child<QDoubleSpinBox>(d.get(), "sbIncrement")->setValue(increment);
        // Set after opening, so that the first answer belongs to the first move of the sequence.
        driver->moveAnswers = answers;
        for (int s = 0; s < sequences; ++s)
            QVERIFY(RunSequence(*d));
        // A return of less than half a turn goes straight back, as the -800 after one quarter turn
        // shows; from half a turn on, the axis goes on in its marking direction to the same angle.
        QCOMPARE(driver->MovedTo(), moves);
        // The full log also has the refused requests, so the axis and the relative flag are
        // checked on those too.
        int refusals = 0;
        for (const auto& m : std::as_const(driver->axisMoves))
        {
            refusals += m.accepted ? 0 : 1;
            QCOMPARE(m.axis, 0);
            QVERIFY(m.relative);
        }
        QCOMPARE(refusals, refused);
        // A move that is asked for again must not send its job again, so the number of jobs is the
        // same with and without refusals.
        QCOMPARE(driver->sentJobs.size(), count * sequences);
        // The counter adds up over the sequences instead of starting again with each.
        QCOMPARE(Child<QSpinBox>(d.get(), "sbCompleted")->value(), count * sequences);
        QCOMPARE(window->CallCount(QStringLiteral("OutputJob 1")), count * sequences);
        // Only each sequence's last run is allowed its end-of-job signal.
        for (qsizetype i = 0; i < driver->sentJobs.size(); ++i)
            QCOMPARE(driver->sentJobs[i].suppressed, (i + 1) % count != 0);
        // With a count of 4, jobs 0 to 2 carry the quiet flag and job 3 does not. The flag is
        // global, so it also has to be clear once the sequence is over, or later jobs outside this
        // dialog would end unannounced.
        QVERIFY(!SuppressGalvoJobFinished);
        QVERIFY(Child<QPushButton>(d.get(), "pbStart")->isEnabled());
    }

    // A run without a move in front of it has nothing to settle, so the 500 ms typed below must
    // not show up in the time the sequence takes.
    void singleRunNeitherMovesNorSettles()
    {
        Axis(0, true, 3200.0, false, true);
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(1);
        Child<QSpinBox>(d.get(), "sbPauseAfterMove")->setValue(500);
        const qint64 before = clock->now;
        QVERIFY(RunSequence(*d));
        // The job runs 20 ms; a settling time would add 500.
        QVERIFY2(clock->now - before < 200, qPrintable(QString::number(clock->now - before)));
        QCOMPARE(driver->sentJobs.size(), 1);
        // The job goes out at the very clock time of the click, so there is no wait before the
        // first run either.
        QCOMPARE(driver->sentJobs[0].at, before);
    }

    void settlesAfterEachMove()
    {
        // The return is off, so the two runs have exactly one move between them and the indices
        // below cannot mean another one.
        Axis(0, true, 3200.0, false, false);
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(2);
        Child<QSpinBox>(d.get(), "sbPauseAfterMove")->setValue(300);
        QVERIFY(RunSequence(*d));
        QCOMPARE(driver->sentJobs.size(), 2);
        QCOMPARE(driver->axisMoves.size(), 1);
        const qint64 settled = driver->sentJobs[1].at - driver->axisMoves[0].at;
        // Strictly above 300, because the pause starts when the move has ended and not when it was
        // sent. The room up to 320 is for the move itself and for the steps in which the dialog
        // asks.
        QVERIFY2(settled > 300 && settled < 320, qPrintable(QString::number(settled)));
    }

    void doorOpenBeforeSecondRunPauses()
    {
        Axis(0, true, 3200.0, false, true);
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(3);
        // A time span on the fake clock in which the door is open. It begins 5 ms from now: the
        // check at Start passes, and the door opens while the first job, 20 ms long, is running.
        // The next check before a run finds it.
        driver->doorLevel = {{clock->now + 5, clock->now + 1000000}};
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStart"), Qt::LeftButton);
        QVERIFY(Spin([&] { return d->IsPaused(); }));
        // The first job was sent and the second held back, so the door is checked before the job
        // goes out.
        QCOMPARE(driver->sentJobs.size(), 1);
        QCOMPARE(boxes->Titles(), QStringList{QStringLiteral("Cannot start with door open")});
        QCOMPARE(Child<QPushButton>(d.get(), "pbPause")->text(), QStringLiteral("Resume"));
        // Resume with the door still open: still paused, the message again.
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(d->IsPaused());
        QCOMPARE(boxes->boxes.size(), 2);
        // Without a span the door counts as closed.
        driver->doorLevel.clear();
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(!d->IsPaused());
        QVERIFY(Spin([&] { return Finished(*d); }));
        // The run that was held back is made up after Resume: neither dropped nor sent twice.
        QCOMPARE(driver->sentJobs.size(), 3);
    }

    void startRefusals()
    {
        // A door open at Start, then a disconnected driver, then no steps.
        Axis(0, true, 3200.0, false, true);
        auto d = Open();
        // The span runs from 0 to just past the present, so the door is open at this moment.
        driver->doorLevel = {{0, clock->now + 1}};
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStart"), Qt::LeftButton);
        QCOMPARE(d->State(), int(RepeatMarking_Galvo::Idle));
        QCOMPARE(boxes->Titles(), QStringList{QStringLiteral("Cannot start with door open")});
        driver->doorLevel.clear();
        // Same kind of span, now for the connection. The door is closed again first, so the
        // refusal can only come from this.
        driver->disconnected = {{0, clock->now + 1}};
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStart"), Qt::LeftButton);
        QCOMPARE(d->State(), int(RepeatMarking_Galvo::Idle));
        // Still the one box from the door: a disconnected driver refuses Start without a message
        // from this dialog.
        QCOMPARE(boxes->boxes.size(), 1);
    }

    // With 0 steps per turn neither a distance nor a position can be worked out. Start and the jog
    // button are refused with a box each, which makes the two counted below, and no move reaches
    // the driver.
    void zeroStepsRefused()
    {
        Axis(0, true, 0.0, false, true);
        auto d = Open();
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStart"), Qt::LeftButton);
        QCOMPARE(d->State(), int(RepeatMarking_Galvo::Idle));
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbJogPos"), Qt::LeftButton);
        QVERIFY(driver->axisMoves.isEmpty());
        QCOMPARE(boxes->boxes.size(), 2);
        QCOMPARE(boxes->boxes[0].text, QStringLiteral("Check the axis set-up: steps must be above 0"));
        // The position line divides by the steps; 0 / 0 would print as nan, so the dialog has to
        // catch the zero there too.
        QVERIFY(!Child<QLabel>(d.get(), "lblPosition")->text().contains(QLatin1String("nan")));
    }

    void positionLine_data()
    {
        QTest::addColumn<bool>("rotary");
        QTest::addColumn<double>("steps");
        QTest::addColumn<double>("jog");
        // Steps expected for the jog: 90 / 360 * 3200 = 800, and 12.5 * 80 = 1000.
        QTest::addColumn<qint32>("moved");
        // Degrees are shown with one decimal, mm with two.
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter turn") << true << 3200.0 << 90.0 << 800 << QStringLiteral("Pos: 90.0deg");
        QTest::newRow("12.5 mm") << false << 80.0 << 12.5 << 1000 << QStringLiteral("Pos: 12.50mm");
    }
    void positionLine()
    {
        QFETCH(bool, rotary);
        QFETCH(double, steps);
        QFETCH(double, jog);
        QFETCH(qint32, moved);
        QFETCH(QString, text);
        Axis(1, rotary, steps, false, true);
        // The stored motor is chosen on opening and copied to the global; init() had set that to
        // 0, so the 1 checked below comes from the record.
        run->device.settings.insert(QStringLiteral("RepeatMark_Motor"), 1);
        auto d = Open();
        QCOMPARE(RepeatMarkMotor, 1);
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbJogDist")->suffix(),
                 rotary ? QStringLiteral("deg") : QStringLiteral("mm"));
        Child<QDoubleSpinBox>(d.get(), "sbJogDist")->setValue(jog);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbJogPos"), Qt::LeftButton);
        QCOMPARE(driver->MovedTo(), QList<qint32>{moved});
        QCOMPARE(driver->axisMoves[0].axis, 1);
        QCOMPARE(Child<QLabel>(d.get(), "lblPosition")->text(), text);
        // A refused jog leaves the position.
        driver->moveAnswers = {false};
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbJogPos"), Qt::LeftButton);
        QCOMPARE(Child<QLabel>(d.get(), "lblPosition")->text(), text);
        // Go to Zero moves back the whole way.
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbJogZero"), Qt::LeftButton);
        // The refused jog is absent from the list. The way back is the accepted distance alone,
        // -800 or -1000, so the position was not counted up by the refusal. The parentheses keep
        // the macro from splitting the list at its comma.
        QCOMPARE(driver->MovedTo(), (QList<qint32>{moved, -moved}));
        // The shared beginning fits both 0.0deg and 0.00mm.
        QVERIFY(Child<QLabel>(d.get(), "lblPosition")->text().startsWith(QLatin1String("Pos: 0.0")));
    }

    void positionReadAtShow()
    {
        Axis(0, true, 3200.0, false, true);
        // Set before Open(), as the axis is asked for its position when the dialog appears: 1600 /
        // 3200 * 360 = 180 degrees.
        driver->axisPosition = 1600;
        auto d = Open();
        QCOMPARE(Child<QLabel>(d.get(), "lblPosition")->text(), QStringLiteral("Pos: 180.0deg"));
        // Start and current position begin equal, so an axis that does not stand at 0 is not taken
        // for one that has already moved.
        QCOMPARE(d->startSteps, 1600);
        QCOMPARE(d->currentSteps, 1600);
    }

    void calculate_data()
    {
        // The box with the focus is the one that is kept, and the other is worked out from a full
        // turn: 3 runs give 360 / 3 = 120 degrees, and 45 degrees give 360 / 45 = 8 runs. An
        // increment of 0 gives 1 run instead of a division by zero, and the focus on another box
        // changes nothing.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("increment");
        QTest::addColumn<int>("newCount");
        QTest::addColumn<QString>("newIncrement");
        QTest::newRow("focus on count") << "sbRepCount" << 3 << 90.0 << 3 << QStringLiteral("120.00");
        QTest::newRow("focus on increment") << "sbIncrement" << 4 << 45.0 << 8 << QStringLiteral("45.00");
        QTest::newRow("increment 0") << "sbIncrement" << 4 << 0.0 << 1 << QStringLiteral("0.00");
        QTest::newRow("focus on pause") << "sbPauseAfterMove" << 3 << 90.0 << 3 << QStringLiteral("90.00");
    }
    void calculate()
    {
        QFETCH(QString, focus);
        QFETCH(int, count);
        QFETCH(double, increment);
        QFETCH(int, newCount);
        QFETCH(QString, newIncrement);
        Axis(0, true, 3200.0, false, true);
        auto d = Open();
        // Only an active window has a focus widget; without this the handler could find none and
        // the rows would fail.
        d->activateWindow();
        auto* countBox = Child<QSpinBox>(d.get(), "sbRepCount");
        auto* incrementBox = Child<QDoubleSpinBox>(d.get(), "sbIncrement");
        countBox->setValue(count);
        incrementBox->setValue(increment);
        // Looked up as a plain QWidget, because the rows name boxes of different classes.
        d->findChild<QWidget*>(focus)->setFocus();
        // A click on Calculate leaves the focus where it was.
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbCalc"), Qt::LeftButton);
        QCOMPARE(countBox->value(), newCount);
        // cleanText() leaves the unit suffix out but keeps the two decimals.
        QCOMPARE(incrementBox->cleanText(), newIncrement);
    }

    // The calculator splits a full turn, which a linear axis does not have.
    void calculateOnlyForRotating()
    {
        Axis(0, false, 80.0, false, true);
        auto d = Open();
        QVERIFY(!Child<QPushButton>(d.get(), "pbCalc")->isEnabled());
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbIncrement")->suffix(), QStringLiteral("mm"));
    }

    void completedCountsOnAndClears()
    {
        Axis(0, true, 3200.0, false, true);
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(2);
        QVERIFY(RunSequence(*d));
        QVERIFY(RunSequence(*d));
        QCOMPARE(Child<QSpinBox>(d.get(), "sbCompleted")->value(), 4);
        // Clearing sets the counter to 0, so the third sequence of 2 runs ends at 2 and not at 6.
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbClearCount"), Qt::LeftButton);
        QVERIFY(RunSequence(*d));
        QCOMPARE(Child<QSpinBox>(d.get(), "sbCompleted")->value(), 2);
    }

    void closingWritesSettings()
    {
        Axis(0, true, 3200.0, false, true);
        // The dialog must keep a value that was stored earlier: the check at the end expects this
        // false again after closing.
        run->device.settings.insert(QStringLiteral("RepeatMark_Return"), false);
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(6);
        Child<QDoubleSpinBox>(d.get(), "sbIncrement")->setValue(60.0);
        Child<QSpinBox>(d.get(), "sbPauseAfterMove")->setValue(120);
        // Escape closes the dialog as rejected, and the settings are written all the same; they do
        // not depend on an OK.
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QVERIFY(!d->isVisible());
        const QJsonObject& s = run->device.settings;
        // The fallback of -1 tells an absent key from motor 0; the fallback of true further down
        // does the same for a stored false.
        QCOMPARE(s.value(QStringLiteral("RepeatMark_Motor")).toInt(-1), 0);
        QCOMPARE(s.value(QStringLiteral("RepeatMark_Count")).toInt(), 6);
        QCOMPARE(s.value(QStringLiteral("RepeatMark_Increment")).toDouble(), 60.0);
        QCOMPARE(s.value(QStringLiteral("RepeatMark_Delay")).toInt(), 120);
        QCOMPARE(s.value(QStringLiteral("RepeatMark_Return")).toBool(true), false);
    }

    void pauseWhileMovingWaitsForTheJob()
    {
        Axis(0, true, 3200.0, false, true);
        // Long enough for the sequence to be caught in WaitMove before the axis has stopped.
        driver->axisMs = 200;
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(2);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStart"), Qt::LeftButton);
        QVERIFY(Spin([&] { return d->State() == RepeatMarking_Galvo::WaitMove; }));
        // No job is running at this moment, so there is nothing for the driver to pause. The
        // dialog keeps the wish, lets the move finish and holds in front of the next job, which is
        // why the state is StartJob and the driver's Pause count stays at 0.
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(Spin([&] { return d->IsPaused(); }));
        QCOMPARE(d->State(), int(RepeatMarking_Galvo::StartJob));
        QCOMPARE(driver->CallCount(QStringLiteral("Pause")), 0);
        QCOMPARE(driver->sentJobs.size(), 1);
        // Frame and Setup open while paused, not while running.
        QVERIFY(Child<QPushButton>(d.get(), "pbFrame")->isEnabled());
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(!Child<QPushButton>(d.get(), "pbFrame")->isEnabled());
        QVERIFY(!Child<QPushButton>(d.get(), "pbSetup")->isEnabled());
        QVERIFY(Spin([&] { return Finished(*d); }));
        QCOMPARE(driver->sentJobs.size(), 2);
        QVERIFY(Child<QPushButton>(d.get(), "pbSetup")->isEnabled());
    }

    void stopWhilePausedStopsAtOnce()
    {
        Axis(0, true, 3200.0, false, true);
        // Keeps the first job running throughout the test, so Pause and Stop both meet a job in
        // progress.
        driver->jobMs = 100000;
        auto d = Open();
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStart"), Qt::LeftButton);
        QVERIFY(Spin([&] { return d->State() == RepeatMarking_Galvo::JobRunning; }));
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbPause"), Qt::LeftButton);
        QVERIFY(Spin([&] { return d->IsPaused(); }));
        // In contrast to a pause during a move, this one has to be passed on to the driver, once.
        QCOMPARE(driver->CallCount(QStringLiteral("Pause")), 1);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbStop"), Qt::LeftButton);
        // Stop reaches the driver during the click, without a Resume first.
        QCOMPARE(driver->CallCount(QStringLiteral("Stop")), 1);
        QVERIFY(Spin([&] { return Finished(*d); }));
        // A stopped sequence does not return the axis.
        QVERIFY(driver->axisMoves.isEmpty());
        // The pause ends with the sequence; a button still reading Resume would be wrong for the
        // next Start.
        QCOMPARE(Child<QPushButton>(d.get(), "pbPause")->text(), QStringLiteral("Pause"));
        QVERIFY(!SuppressGalvoJobFinished);
    }

    void jobRoadEventLoopDoesNotStepAhead()
    {
        Axis(0, true, 3200.0, false, true);
        // Each job hand-over now runs 500 rounds of events inside OutputJob(), in which the
        // dialog's timer can fire. The sequence must not move on until the call has returned;
        // otherwise a job would be sent from inside another.
        window->nestedRounds = 500;
        auto d = Open();
        Child<QSpinBox>(d.get(), "sbRepCount")->setValue(3);
        QVERIFY(RunSequence(*d));
        QCOMPARE(window->maxDepth, 1);
        QCOMPARE(driver->sentJobs.size(), 3);
        QCOMPARE(Child<QSpinBox>(d.get(), "sbCompleted")->value(), 3);
    }

    void setupChangesTheMotor()
    {
        Axis(0, true, 3200.0, false, true);
        Axis(1, false, 80.0, false, true);
        auto d = Open();
        int shownMotor = -1;
        // The runner takes the place of showing a dialog modally. It gets the set-up dialog as it
        // would have opened, reads the motor it was given, and answers as a user who picked motor
        // 2 and pressed OK.
        SetDialogRunner(
            [&](QDialog& dialog)
            {
                auto* setup = qobject_cast<ExternalAxisSetup_Galvo*>(&dialog);
                // Any other dialog is turned away, which leaves shownMotor at -1 and fails the
                // check below.
                if (!setup)
                    return int(QDialog::Rejected);
                shownMotor = setup->motor;
                setup->motor = 1;
                return int(QDialog::Accepted);
            });
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbSetup"), Qt::LeftButton);
        // The runner refers to local variables of this test, so it has to be removed before they
        // go out of scope.
        SetDialogRunner({});
        QCOMPARE(shownMotor, 0);
        QCOMPARE(RepeatMarkMotor, 1);
        // Motor 2's linear record is in use now.
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbIncrement")->suffix(), QStringLiteral("mm"));
        QVERIFY(!Child<QPushButton>(d.get(), "pbCalc")->isEnabled());
        QVERIFY(RunSequence(*d));
        // Without this the loop would pass on an empty list and prove nothing about the axis.
        QVERIFY(!driver->axisMoves.isEmpty());
        for (const auto& m : std::as_const(driver->axisMoves))
            QCOMPARE(m.axis, 1);
    }

    void openerRefusesRotaryAndQuietsTheWindow()
    {
        driver->device = nullptr;
        // In rotary mode the opener shows its message and returns before it touches the window, so
        // the log of ignored triggers stays empty.
        driver->rotaryMode = true;
        RepeatMarking_Galvo::Open(nullptr, driver.get(), &run->device);
        QCOMPARE(boxes->Titles(), QStringList{QStringLiteral("Rotary mode enabled")});
        QVERIFY(window->ignoreLog.isEmpty());
        driver->rotaryMode = false;
        // Three outcomes in one number: -1 if no dialog was run, 0 if it was the wrong one or
        // triggers were not being ignored, 1 if both were right.
        int seen = -1;
        SetDialogRunner(
            [&](QDialog& dialog)
            {
                seen = dialog.objectName() == QLatin1String("RepeatMarking_Galvo") && window->ignoring ? 1 : 0;
                return int(QDialog::Rejected);
            });
        RepeatMarking_Galvo::Open(nullptr, driver.get(), &run->device);
        SetDialogRunner({});
        QCOMPARE(seen, 1);
        // Triggers are ignored before the dialog runs, and the earlier state is put back after it
        // closes, even though it ended as rejected.
        QCOMPARE(window->ignoreLog, (QList<bool>{true, false}));
    }
};

QTEST_MAIN(TestRepeatMarking)
#include "tst_repeatmarking.moc"
