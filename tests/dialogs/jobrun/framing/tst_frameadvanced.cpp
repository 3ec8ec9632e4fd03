// The live framing dialog's road on a fake galvo marker whose timelines run
// on the run clock: repeats and counts, Stop At, Stop, the board's inputs,
// the modes, the hand-back of the start, door and checklist, Pause, the
// busy wait, the suppression flag and the preferences; and the small
// framing progress window over a fake frame thread.

#include "dialogs/jobrun/framing/FrameAdvanced.h"
#include "dialogs/jobrun/framing/FramingDialog.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/planning/CutBuilder.h"
#include "laser/galvo/Protocol_Galvo.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"
#include "support/PlanFixtures.h"
#include "support/WidgetFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// Looks a widget up by object name and type. qFatal ends the whole test program on a missing or
// differently typed child, so callers use the result without a null check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Runs the event loop (and so the dialog's 0 ms frame loop) until `done`
// holds or the rounds run out.
bool Spin(const std::function<bool()>& done, int rounds = 20000)
{
    // The condition is tested before each round, so one that already holds returns without
    // handling a single event.
    for (int i = 0; i < rounds; ++i)
    {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // The last round's events may have made the condition true, so it is asked once more before
    // giving up.
    return done();
}

// Turns the loop a fixed number of times. Tests use it to show that nothing further happens, where
// there is no condition to wait for, or to let a job get under way.
void SpinRounds(int rounds)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Stands in for the framing worker: its thread body is empty, so the test itself emits progress
// and complete by hand and decides when each arrives.
class RecordingFrameThread : public FrameThread
{
protected:
    void run() override {}
};
} // namespace

// Qt Test calls init() before and cleanup() after each data row, so every row gets fresh fakes. A
// test first scripts the fakes and preferences, then calls Open(), clicks or scripts inputs, turns
// the event loop with Spin or SpinRounds, and finally compares the fakes' records.
class TestFrameAdvanced : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeEventReceiver> receiver;
    std::unique_ptr<RunPrefs> run;
    // Run time in milliseconds. Presses, levels and busy spans are scripted relative to its `now`,
    // so a wait of ten seconds costs no real time.
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<FakeRunWindow> window;
    // Owned here and lent to the dialog as a raw pointer, so a dialog must be gone before
    // cleanup() resets it. Each test keeps its dialog in a local variable for that reason.
    std::unique_ptr<FakeGalvoProtocol> driver;
    std::unique_ptr<RecordingBoxes> boxes;
    // The square keeps a raw pointer to this layer, so the layer is made before it and released
    // after it.
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<PathShape> square;

    // Gives the dialog its driver, job and options before framing starts. Whatever the dialog
    // reads on opening, such as the stored mode, has to be set before this call.
    std::unique_ptr<FrameAdvanced> Open(bool runAllowed = true)
    {
        auto dialog = std::make_unique<FrameAdvanced>();
        dialog->driver = driver.get();
        dialog->SetJob({square.get()});
        dialog->SetOptions(true, true, true, true, runAllowed);
        dialog->StartFraming();
        return dialog;
    }
    int Finished()
    {
        // Job-finished events can still be waiting in the queue, so they are delivered before the
        // receiver is asked for its count.
        QCoreApplication::sendPostedEvents();
        return receiver->Count(LaserEvent_JobFinished);
    }

private slots:
    void init()
    {
        receiver = std::make_unique<FakeEventReceiver>();
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        window = std::make_unique<FakeRunWindow>();
        driver = std::make_unique<FakeGalvoProtocol>();
        boxes = std::make_unique<RecordingBoxes>();
        layer = MakeLayer(0);
        square.reset(MakePolyline({Point2(10, 10), Point2(30, 10), Point2(30, 30), Point2(10, 30)}, true,
                                  layer.get()));
        // Plans come from the fake driver, looked up through `this` at the time of the call. The
        // byte output is of no interest here, since the tests count plans and jobs.
        window->generate = [this](CutBuilder& plan)
        {
            QByteArray unused;
            driver->GenerateCuts(plan, JobOptions(), unused, false);
        };
        // These three are globals that outlive a test, so a count or flag left by the previous row
        // would change the next one's outcome.
        JobCycleCount = 0;
        SuppressGalvoJobFinished = false;
        DebugLogEnabled = false;
    }
    void cleanup()
    {
        // The order is explicit because the fixtures point at each other: the square goes before
        // the layer it refers to.
        boxes.reset();
        driver.reset();
        window.reset();
        clock.reset();
        square.reset();
        layer.reset();
        run.reset();
        receiver.reset();
        SuppressGalvoJobFinished = false;
        DebugLogEnabled = false;
    }

    void repeatRunsUntilTheCount_data()
    {
        QTest::addColumn<int>("countBefore");
        QTest::addColumn<bool>("resetFirst");
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("countAfter");
        // The limit is compared with the running total, not with the runs since Start. Reset turns
        // 7 into 0, so three runs reach 3. From 5 the total is already past 3, so the one run
        // asked for by Start happens and the count ends at 6.
        QTest::newRow("Repeat 3 after Reset Count") << 7 << true << 3 << 3;
        QTest::newRow("count already 5, Repeat 3") << 5 << false << 1 << 6;
    }
    void repeatRunsUntilTheCount()
    {
        QFETCH(int, countBefore);
        QFETCH(bool, resetFirst);
        QFETCH(int, runs);
        QFETCH(int, countAfter);
        JobCycleCount = countBefore;
        auto dialog = Open();
        Child<QCheckBox>(dialog.get(), "cbRepeat")->setChecked(true);
        Child<QSpinBox>(dialog.get(), "sbRepeatCount")->setValue(3);
        if (resetFirst)
            Child<QPushButton>(dialog.get(), "pbResetCounter")->click();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        // The click starts the job before it returns. This check matters because the wait below
        // would pass at once if the start had been refused.
        QVERIFY(dialog->IsJobRunning());
        // The running state has to hold across repeats: if it dropped between two runs, the wait
        // would end early and the job count would fall short.
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        QCOMPARE(driver->jobs, runs);
        QCOMPARE(driver->CallCount("FinishGalvoRun"), runs);
        QCOMPARE(Finished(), runs);
        QCOMPARE(JobCycleCount, countAfter);
        QCOMPARE(Child<QLabel>(dialog.get(), "lbCounter")->text(), QStringLiteral("Count: %1").arg(countAfter));
        // One plan served every run, and tracing resumed.
        QCOMPARE(window->CallCount("OutputJob 0"), 1);
        // The tick number is taken after the last run, so a higher one later shows that the frame
        // loop is turning again.
        const int ticks = driver->loopTicks;
        SpinRounds(20);
        QVERIFY(driver->loopTicks > ticks);
    }

    void stopAtHaltsStarts()
    {
        // The two messages expected below are debug output, and ignoreMessage also fails the test
        // if an announced message does not arrive.
        DebugLogEnabled = true;
        JobCycleCount = 2;
        auto dialog = Open();
        auto* start = Child<QPushButton>(dialog.get(), "pbStart");
        Child<QCheckBox>(dialog.get(), "cbStopAt")->setChecked(true);
        Child<QSpinBox>(dialog.get(), "sbStopAt")->setValue(2);
        // The count was set directly and not by a finished job, so the dialog is told to compare
        // it with the limit: 2 done, stop at 2, Start goes grey.
        dialog->UpdateCounter();
        QVERIFY(!start->isEnabled());
        QTest::ignoreMessage(QtDebugMsg, "External start triggered (framing)");
        QTest::ignoreMessage(QtDebugMsg, "  Job start ignored because reached StopAt count");
        // The board's start input does not go through the disabled button, so the limit must hold
        // on that road too. The list empties once the press is read, and the extra rounds leave
        // time for a wrongly started job to show.
        driver->startPresses = {clock->now};
        QVERIFY(Spin([&] { return driver->startPresses.isEmpty(); }));
        SpinRounds(20);
        QCOMPARE(driver->jobs, 0);
        Child<QCheckBox>(dialog.get(), "cbStopAt")->setChecked(false);
        QVERIFY(start->isEnabled());
    }

    // Checking either box clears the other, tested in both directions, and the repeat number can
    // be edited only while Repeat is on.
    void repeatAndStopAtExcludeEachOther()
    {
        auto dialog = Open();
        auto* repeat = Child<QCheckBox>(dialog.get(), "cbRepeat");
        auto* stopAt = Child<QCheckBox>(dialog.get(), "cbStopAt");
        repeat->setChecked(true);
        QVERIFY(Child<QSpinBox>(dialog.get(), "sbRepeatCount")->isEnabled());
        stopAt->setChecked(true);
        QVERIFY(!repeat->isChecked());
        QVERIFY(!Child<QSpinBox>(dialog.get(), "sbRepeatCount")->isEnabled());
        repeat->setChecked(true);
        QVERIFY(!stopAt->isChecked());
    }

    void stopEndsTheRunWithoutCounting()
    {
        // Long enough that the job cannot plausibly end by itself here, so the end seen below
        // comes from Stop.
        driver->jobMs = 100000;
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QVERIFY(Child<QPushButton>(dialog.get(), "pbStop")->isEnabled());
        SpinRounds(5);
        Child<QPushButton>(dialog.get(), "pbStop")->click();
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        QCOMPARE(JobCycleCount, 0);
        QCOMPARE(Finished(), 0);
        // A stopped run skips the driver's finishing call as well as the count and the finished
        // event.
        QCOMPARE(driver->CallCount("FinishGalvoRun"), 0);
        QVERIFY(!Child<QPushButton>(dialog.get(), "pbStop")->isEnabled());
        // Tracing again, with the outline handed over anew.
        const int sent = int(driver->outlines.size());
        SpinRounds(20);
        QVERIFY(dialog->IsTracing());
        // Exactly one more: the outline is sent again after the job, but not on each tick of the
        // frame loop.
        QCOMPARE(driver->outlines.size(), sent + 1);
    }

    void externalStop_data()
    {
        QTest::addColumn<bool>("duringJob");
        QTest::newRow("while tracing: the dialog closes") << false;
        QTest::newRow("while running: the job stops, the dialog stays") << true;
    }
    void externalStop()
    {
        QFETCH(bool, duringJob);
        driver->jobMs = 100000;
        auto dialog = Open();
        // QDialog::Rejected is 0, which is also the result of a dialog that has not closed. Only
        // the count of finished signals tells the two apart.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        if (duringJob)
            Child<QPushButton>(dialog.get(), "pbStart")->click();
        // Scripted after the optional Start click, so the press is read in the state the row is
        // about.
        driver->stopPresses = {clock->now};
        QVERIFY(Spin([&] { return driver->stopPresses.isEmpty(); }));
        SpinRounds(20);
        if (duringJob)
        {
            QCOMPARE(finished.count(), 0);
            QVERIFY(!dialog->IsJobRunning());
            QCOMPARE(driver->CallCount("Stop"), 1);
            QCOMPARE(JobCycleCount, 0);
        }
        else
        {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            QCOMPARE(driver->CallCount("StopGalvoFrameLoop"), 1);
        }
    }

    // A start needs the input to go from released to pressed. The level alone must not start a
    // second job once the first has ended.
    void heldStartInputRunsOnce()
    {
        // A board that reports the level, not a latch: the input stays
        // active long past the job's end.
        driver->startLevel = {{clock->now, clock->now + 1000000}};
        auto dialog = Open();
        QVERIFY(Spin([&] { return driver->jobs == 1; }));
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        SpinRounds(200);
        QCOMPARE(driver->jobs, 1);
        // Let go and pressed again: a second run.
        driver->startLevel = {{clock->now + 5, clock->now + 10}};
        QVERIFY(Spin([&]
                     {
                         // The new span begins 5 ms ahead, so the first steps read the input as
                         // released and a later one reads it as pressed. Stepping the clock by 1
                         // keeps the dialog from jumping over either state.
                         clock->now += 1;
                         return driver->jobs == 2;
                     }));
    }

    void startDuringAJobIsDropped()
    {
        driver->jobMs = 30;
        auto dialog = Open();
        // The press falls 5 ms into a 30 ms job. The list must be empty at the end with one job
        // run, which shows the press was read and discarded rather than kept for later.
        driver->startPresses = {clock->now + 5};
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        SpinRounds(50);
        QCOMPARE(driver->jobs, 1);
        QVERIFY(driver->startPresses.isEmpty());
    }

    void storedMode_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("traced");
        // A stored number outside the known modes falls back to 1, while 0 is a valid choice and
        // stays 0, with no outline sent to the driver.
        QTest::newRow("7 opens in Bounds") << 7 << 1 << true;
        QTest::newRow("0 traces nothing") << 0 << 0 << false;
        QTest::newRow("3 opens in Contour") << 3 << 3 << true;
    }
    void storedMode()
    {
        QFETCH(int, stored);
        QFETCH(int, mode);
        QFETCH(bool, traced);
        run->prefs.Frame_Mode = stored;
        auto dialog = Open();
        QCOMPARE(dialog->Mode(), mode);
        QCOMPARE(Child<QPushButton>(dialog.get(), "pbFrame")->isChecked(), mode == 1);
        QCOMPARE(Child<QPushButton>(dialog.get(), "pbOFrame")->isChecked(), mode == 2);
        QCOMPARE(Child<QPushButton>(dialog.get(), "pbCFrame")->isChecked(), mode == 3);
        // The outside-only option applies to mode 3 alone, so it is greyed in the others.
        QCOMPARE(Child<QCheckBox>(dialog.get(), "cbOutsideOnly")->isEnabled(), mode == 3);
        SpinRounds(20);
        QCOMPARE(!driver->outlines.isEmpty(), traced);
        if (traced)
            QCOMPARE(driver->outlines.size(), 1); // handed over once
    }

    void runNotAllowedHandsTheStartBack()
    {
        auto dialog = Open(false);
        for (const char* name :
             {"cbContinuous", "cbRepeat", "lbCounter", "sbRepeatCount", "pbResetCounter", "cbStopAt", "sbStopAt"})
        {
            auto* w = dialog->findChild<QWidget*>(QLatin1String(name));
            // isHidden() reports a widget that was itself hidden. isVisible() would be false for
            // every child of a dialog that is not on screen and so prove nothing.
            QVERIFY2(w->isHidden() && !w->isEnabled(), name);
        }
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        // Start only leaves a request and accepts the dialog; neither a plan nor a job is made
        // here. The second flag stays false, unlike in the rotary case.
        QVERIFY(dialog->startRequested);
        QVERIFY(!dialog->startViaMainWindow);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(driver->jobs, 0);
        QCOMPARE(window->CallCount("OutputJob 0"), 0);
    }

    // Runs are allowed here, yet with rotary on the dialog closes and leaves the start to the main
    // window, marked by its own flag.
    void rotaryStartsThroughTheMainWindow()
    {
        driver->rotaryMode = true;
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QVERIFY(dialog->startViaMainWindow);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(driver->jobs, 0);
    }

    void doorOpenRefusesTheStart()
    {
        driver->doorLevel = {{0, 1000000000}};
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QCOMPARE(boxes->Titles(), QStringList{"Cannot start with door open"});
        QCOMPARE(boxes->boxes[0].text, QStringLiteral("Please close door / check the door switch and try again"));
        QCOMPARE(driver->jobs, 0);
        // A refusal by the door leaves the dialog open and tracing, so Start can be tried again.
        QVERIFY(dialog->IsTracing());
    }

    void checklist_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No halts") << false;
        QTest::newRow("Yes runs") << true;
    }
    void checklist()
    {
        QFETCH(bool, yes);
        // Both the switch and the text are set before opening, and the text carries markup so that
        // its escaping can be seen.
        run->device.SetSettingBool(QLatin1StringView("Checklist"), true);
        run->device.checklist = QStringLiteral("Lid <b>closed</b>\nAir on");
        boxes->yesNo = {yes};
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QCOMPARE(boxes->Titles(), QStringList{"Confirm Start"});
        // The text is shown as it is, not as markup.
        QVERIFY(boxes->boxes[0].text.contains(QStringLiteral("&lt;b&gt;closed&lt;/b&gt;")));
        if (yes)
        {
            // No wait is needed, because the job has been handed to the driver by the time the
            // click returns.
            QCOMPARE(driver->jobs, 1);
        }
        else
        {
            QCOMPARE(driver->jobs, 0);
            // Answering No also halts the tracing, unlike the open door. The unchanged tick number
            // confirms that the frame loop itself has stopped.
            QVERIFY(!dialog->IsTracing());
            const int ticks = driver->loopTicks;
            SpinRounds(20);
            QCOMPARE(driver->loopTicks, ticks);
        }
    }

    // The caption comes from the driver's reported state on each look, not from clicks: no one
    // presses the button here, yet its text changes both ways.
    void pauseButtonFollowsTheDriver()
    {
        driver->paused = {{clock->now, clock->now + 1000000}};
        auto dialog = Open();
        SpinRounds(5);
        QCOMPARE(Child<QPushButton>(dialog.get(), "pbPause")->text(), QStringLiteral("Resume"));
        driver->paused.clear();
        SpinRounds(5);
        QCOMPARE(Child<QPushButton>(dialog.get(), "pbPause")->text(), QStringLiteral("Pause"));
    }

    void pauseAndResumeDuringAJob()
    {
        driver->jobMs = 100000;
        auto dialog = Open();
        auto* pause = Child<QPushButton>(dialog.get(), "pbPause");
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        pause->click();
        QCOMPARE(driver->CallCount("Pause"), 1);
        driver->doorLevel = {{0, clock->now + 1000000}};
        // The refused resume must leave the button in its resume role, otherwise the third click
        // would pause again instead of reaching the driver's Resume.
        pause->click();
        QCOMPARE(boxes->Titles(), QStringList{"Cannot resume with door open"});
        QCOMPARE(driver->CallCount("Resume"), 0);
        driver->doorLevel.clear();
        pause->click();
        QCOMPARE(driver->CallCount("Resume"), 1);
    }

    void busyDriverEndsTheStartRoad()
    {
        driver->busy = {{clock->now, clock->now + 11000}};
        auto dialog = Open();
        const qint64 before = clock->now;
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        // The wait happens inside the click and is measured on the run clock. The driver is busy
        // for 11000 ms, so giving up at 10000 ms, with less than 100 ms to spare, is what ends it.
        QVERIFY(clock->now - before >= 10000 && clock->now - before < 10100);
        QCOMPARE(Child<QLabel>(dialog.get(), "lblModeStatus")->text(), QStringLiteral("Device is busy"));
        QCOMPARE(driver->jobs, 0);
        QVERIFY(!dialog->IsJobRunning());
        QVERIFY(dialog->IsTracing());
    }

    void cancelledPlans_data()
    {
        QTest::addColumn<bool>("showProblem");
        QTest::newRow("declined: tracing resumes") << false;
        QTest::newRow("problem shapes: the dialog closes") << true;
    }
    void cancelledPlans()
    {
        QFETCH(bool, showProblem);
        window->cancelPlans = true;
        window->showProblem = showProblem;
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QCOMPARE(driver->jobs, 0);
        if (showProblem)
        {
            // With problem shapes to show, the dialog accepts and so closes, although no job ran.
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        else
        {
            QVERIFY(dialog->IsTracing());
            // Zero is also the value of a dialog still open, so it is the tracing check above that
            // shows it stayed.
            QCOMPARE(dialog->result(), 0);
        }
    }

    void suppressionEndsAsItWas_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("outside a run") << false;
        QTest::newRow("inside a repeat run") << true;
    }
    // The dialog raises the global flag while it lives and puts back the value it found. Simply
    // clearing it would break the row that starts with true, where an enclosing run still needs
    // it.
    void suppressionEndsAsItWas()
    {
        QFETCH(bool, before);
        SuppressGalvoJobFinished = before;
        {
            auto dialog = Open();
            QVERIFY(SuppressGalvoJobFinished);
        }
        QCOMPARE(bool(SuppressGalvoJobFinished), before);
    }

    void optionsWrittenBackOnClose()
    {
        // The inner block ends the dialog's life, and the preferences are compared only after
        // that, when the write-back has taken place.
        run->prefs.Frame_Mode = 1;
        {
            auto dialog = Open();
            Child<QPushButton>(dialog.get(), "pbCFrame")->click();
            Child<QCheckBox>(dialog.get(), "cbIndividually")->setChecked(false);
            Child<QCheckBox>(dialog.get(), "cbOutsideOnly")->setChecked(false);
            Child<QCheckBox>(dialog.get(), "cbToolLayersOnly")->setChecked(true);
        }
        QCOMPARE(run->prefs.Frame_Mode, 3);
        QVERIFY(!run->prefs.Frame_Individually);
        QVERIFY(!run->prefs.Frame_OutsideOnly);
        QVERIFY(run->prefs.Frame_ToolsOnly);
    }

    void planKeptWhileTheJobRuns()
    {
        // A driver that goes on reading its plan after it was handed it:
        // discarding the plan mid-run must not free it under the driver.
        driver->readPlanWhileBusy = true;
        driver->jobMs = 500;
        // The plan needs at least one entry, or the count of entries read below would stay 0 even
        // with the plan intact.
        window->fillPlan = [this](CutBuilder& plan)
        { plan.output.append(MakePowerPolyline({Point2(1, 1), Point2(2, 2)}, 1.0f, layer.get())); };
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        SpinRounds(3);
        // Called while the 500 ms job is under way, after a few rounds. The job must still run to
        // its end and be counted once.
        dialog->DiscardJobPlan();
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        QVERIFY(driver->PlanEntriesRead() > 0);
        QCOMPARE(JobCycleCount, 1);
    }

    // With step values a plan serves one run only, so two starts make two plans. In the repeat
    // test, three runs share one.
    void finishRuleRecomputesWhenStepValuesChange()
    {
        window->hasStepValues = true;
        auto dialog = Open();
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        Child<QPushButton>(dialog.get(), "pbStart")->click();
        QVERIFY(Spin([&] { return !dialog->IsJobRunning(); }));
        // The plan was dropped after each run, so each Start planned anew.
        QCOMPARE(window->CallCount("OutputJob 0"), 2);
    }

    void framingDialog()
    {
        RecordingFrameThread thread;
        FramingDialog dialog(&thread, 10);
        dialog.show();
        emit thread.progress(3);
        QCoreApplication::processEvents();
        QCOMPARE(Child<QLabel>(&dialog, "lblStatus")->text(), QStringLiteral("3 of 10"));
        QCOMPARE(Child<QProgressBar>(&dialog, "progressBar")->value(), 3);
        QVERIFY(!thread.stopFlag);
        Child<QPushButton>(&dialog, "pbAbort")->click();
        QCOMPARE(Child<QLabel>(&dialog, "lblStatus")->text(), QStringLiteral("Stopping..."));
        // Abort only asks the worker to stop. The dialog counts as completed, and hides, once the
        // thread reports complete.
        QVERIFY(thread.stopFlag);
        QVERIFY(!dialog.IsCompleted());
        emit thread.complete();
        QCoreApplication::processEvents();
        QVERIFY(dialog.IsCompleted());
        QVERIFY(!dialog.isVisible());
        dialog.Run();
        // The thread is a local object, and destroying a QThread that is still running aborts the
        // program, so its end is awaited first.
        QVERIFY(thread.wait(5000));
    }
};

// Supplies main() with a QApplication, which must exist before any widget is created.
QTEST_MAIN(TestFrameAdvanced)
#include "tst_frameadvanced.moc"
