// The rotary run: Start plans the slices, then the state machine turns the
// axis to each slice, marks it as a job of its own, follows pause, resume
// and stop, keeps the elapsed time and returns the axis to the start.

#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"
#include "dialogs/jobrun/rotary/RotaryRunner_GalvoForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/rotary/RotarySetupParts.h"
#include "dialogs/kit/RunClock.h"
#include "laser/galvo/GalvoJobFlags.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace
{
// Resume waits this long, in 10 ms polls, for the driver to leave pause.
constexpr int ResumeWaitMs = 250;

QString Tr(const char* text)
{
    return RunnerText(text);
}
} // namespace

void RotaryRunner_Galvo::ShowDoorMessage()
{
    ShowCriticalMessage(Tr("Cannot start with door open"),
                        Tr("Please close door / check the door switch and try again"), false, false, this);
}

// Builds the plan afresh from outputShapes and sets planValid on success. A cancelled build
// returns false and leaves planValid as it was, so callers must not go on with the plan.
bool RotaryRunner_Galvo::RebuildPlan()
{
    if (!plan || !protocol)
        return false;
    // Variable text is built with its output values, then shown as before.
    const bool previousMode = EvaluateVariableText;
    // This flag is shared by the whole program, so it has to be set before the refresh and put
    // back before the cancelled check can return.
    EvaluateVariableText = true;
    Project* project = GetCurrentProject();
    if (project)
        project->RefreshVariableText();
    plan->Clear();
    plan->Build(outputShapes, plan->jobStart, protocol, outputTransform);
    EvaluateVariableText = previousMode;
    // A second refresh is needed only if the flag was off before; otherwise the text already shows
    // its output values.
    if (project && !previousMode)
        project->RefreshVariableText();
    if (plan->cancelled)
        return false;
    planValid = true;
    return true;
}

// Box values are divided by the length factor to get the stored unit: with a factor of 0.03937, a
// box showing 2 is stored as 50.8. Without a chuck the diameter box goes to objDiameter, and only
// for framing; the two slicing choices are read only for a run.
void RotaryRunner_Galvo::ReadFormIntoSettings(bool forFrame)
{
    const float f = GetAppGlobals().units.lengthFactor;
    settings.splitSize = float(form->sbSplitSize->value()) / f;
    settings.splitOverlap = float(form->sbOverlap->value()) / f;
    const float diameterBox = float(form->sbObjDiameter->value()) / f;
    if (settings.isChuck)
        settings.diameter = diameterBox;
    else if (forFrame)
        settings.objDiameter = diameterBox;
    settings.outputCenter = float(form->sbOutputCenter->value()) / f;
    if (!forFrame)
    {
        settings.runWholeSlice = form->rbRunBySlices->isChecked();
        settings.splitByShape = form->cbRunWholeShapes->isChecked();
    }
}

// Goes through the checks in order, plans the slices and hands over to StartRun. Each refusal
// after the button is disabled has to enable it again, as no run will follow to do so.
void RotaryRunner_Galvo::on_pbStart_clicked()
{
    // A start queued by the board while a run goes on is dropped.
    if (IsRunActive())
        return;
    QPushButton* start = form->pbStart;
    QLabel* status = form->lblStatus;
    if (protocol && protocol->TakeDoorOpen())
    {
        ShowDoorMessage();
        return;
    }
    start->setEnabled(false);
    if (!protocol || !plan || (!planValid && !RebuildPlan()))
    {
        start->setEnabled(true);
        return;
    }
    ReadFormIntoSettings(false);
    if (!RotarySetupUsable())
    {
        RefuseUnusableSetup();
        start->setEnabled(true);
        return;
    }
    // The old value is kept for the end of the run. Set after the set-up checks, so only the empty
    // plan below has to put it back by hand.
    previousSuppress = SuppressGalvoJobFinished.exchange(true);
    protocol->SaveGalvoRotarySettings(settings);
    if (!PlanSlices())
    {
        SuppressGalvoJobFinished = previousSuppress;
        status->setText(Tr("Nothing to mark"));
        start->setEnabled(true);
        return;
    }
    StartRun();
}

// Resets the run's state and starts the timer. lastSteps begins at startSteps, so a first slice at
// that position is marked without a move.
void RotaryRunner_Galvo::StartRun()
{
    sliceCount = int(slices.size());
    sliceIndex = 0;
    lastSteps = startSteps;
    stopPressed = false;
    stopRequested = false;
    pauseRequested = false;
    paused = false;
    if (runTimer != 0)
        killTimer(runTimer);
    // A 0 ms timer fires each time the event loop has nothing else to do, so the buttons still
    // work between steps.
    runTimer = startTimer(0, Qt::CoarseTimer);
    SetState(Starting);
    form->Close()->setEnabled(false);
}

// Going to Idle does not clean up here. It sets endPending, and the next step does the work once
// in IdleStep, so the timer must still be running then.
void RotaryRunner_Galvo::SetState(int next)
{
    state = next;
    if (next == Idle)
        endPending = true;
}

void RotaryRunner_Galvo::RestartElapsed()
{
    elapsedStart = RunClockNow();
}

// Adds the time since the last start or resume to elapsedBase, the total saved at the last pause.
// Paused at 12.4 s and run for 3 s more, it gives 15.4. While paused it leaves elapsedSeconds
// alone.
void RotaryRunner_Galvo::UpdateElapsed()
{
    if (paused)
        return;
    const double t = double(RunClockNow() - elapsedStart) / 1000.0 + elapsedBase;
    // The label is written only when the whole second changes, since steps come far more often.
    // 3725 s shows as 1:02:05.
    if (std::floor(t) != std::floor(elapsedSeconds))
    {
        const qint64 whole = qint64(std::floor(t));
        const qint64 hours = whole / 3600;
        const qint64 minutes = (whole / 60) % 60;
        const qint64 seconds = whole % 60;
        QLabel* label = form->lblTime;
        if (hours > 0)
            label->setText(Tr("Elapsed time: %1:%2:%3")
                               .arg(hours)
                               .arg(minutes, 2, 10, QLatin1Char('0'))
                               .arg(seconds, 2, 10, QLatin1Char('0')));
        else
            label->setText(Tr("Elapsed time: %1:%2").arg(whole / 60).arg(seconds, 2, 10, QLatin1Char('0')));
    }
    elapsedSeconds = t;
}

// Does one state's work and returns. A slice goes through MoveToSlice, WaitMove, MarkSlice and
// WaitSlice, then back for the next; after the last come ReturnToStart, WaitReturn and Idle.
// Waiting states sleep 1 ms, or the 0 ms timer would keep a processor core busy.
void RotaryRunner_Galvo::RunStep()
{
    if (!protocol)
    {
        SetState(Idle);
        IdleStep();
        return;
    }
    switch (state)
    {
    case Idle:
        IdleStep();
        return;
    case Starting:
        sliceIndex = 0;
        RestartElapsed();
        elapsedSeconds = 0.0;
        elapsedBase = 0.0;
        SetState(MoveToSlice);
        return;
    case MoveToSlice:
    {
        UpdateElapsed();
        if (protocol->IsBusy())
        {
            RunClockSleep(1);
            return;
        }
        // A stop is taken here before the axis moves. It goes straight to Idle, without the return
        // move.
        if (stopRequested)
        {
            stopRequested = false;
            SetState(Idle);
            return;
        }
        const RotaryRunnerSegment& slice = slices.at(sliceIndex);
        if (slice.steps == lastSteps)
        {
            SetState(MarkSlice);
            return;
        }
        // slice.steps is a position, not a distance: it is compared with lastSteps and becomes
        // lastSteps once the move is accepted. A refused move leaves lastSteps alone, so the next
        // tick tries again.
        if (!protocol->MoveExternalAxis(0, float(settings.minSpeed), float(settings.maxSpeed),
                                        float(settings.accelTimeMs), slice.steps, false))
        {
            // Taken again on the next tick.
            RunClockSleep(1);
            return;
        }
        lastSteps = slice.steps;
        form->lblStatus->setText(Tr("Processing slice %0 of %1").arg(sliceIndex + 1).arg(sliceCount));
        SetState(WaitMove);
        return;
    }
    // Stop and pause requests are not looked at while the axis turns. A stop waits for MarkSlice,
    // a pause for the marking itself.
    case WaitMove:
        UpdateElapsed();
        if (protocol->IsExternalAxisIdle() && !protocol->IsBusy())
            SetState(MarkSlice);
        else
            RunClockSleep(1);
        return;
    case MarkSlice:
        UpdateElapsed();
        if (protocol->IsBusy() || paused)
        {
            RunClockSleep(1);
            return;
        }
        if (stopRequested)
        {
            stopRequested = false;
            SetState(Idle);
            return;
        }
        // The door is asked before every slice; open, the run waits paused.
        if (protocol->TakeDoorOpen())
        {
            // Paused is set before the message, so a step taken while the box is up only waits.
            // Resume leads back to this state, and the door is asked again.
            paused = true;
            pauseRequested = false;
            elapsedBase = elapsedSeconds;
            form->pbPause->setText(Tr("Resume"));
            ShowDoorMessage();
            return;
        }
        MarkCurrentSlice();
        SetState(WaitSlice);
        return;
    case WaitSlice:
        UpdateElapsed();
        // Pause and stop are handled while the driver is busy. A stop still pending when the slice
        // ends is taken in MoveToSlice if another slice follows.
        if (protocol->IsBusy() || paused)
        {
            PauseOrStopWhileMarking();
            return;
        }
        // The driver is done with the slice it was sent.
        ReleaseSentSlice();
        ++sliceIndex;
        if (sliceIndex < sliceCount)
        {
            SetState(MoveToSlice);
            return;
        }
        SendClosingJob();
        SetState(ReturnToStart);
        return;
    case ReturnToStart:
        if (protocol->IsBusy() || paused)
        {
            RunClockSleep(1);
            return;
        }
        // lastSteps and position change only when the move is accepted, so they go on describing
        // where the axis was last sent.
        if (settings.doReturn &&
            protocol->MoveExternalAxis(0, float(settings.minSpeed), float(settings.returnSpeed),
                                       float(settings.accelTimeMs), startSteps, false))
        {
            lastSteps = startSteps;
            // Steps become a length on the surface: with 12800 stepsPerUnit and a circumference of
            // 314.16, 3200 steps give 78.54. The test avoids a division by zero.
            position = settings.stepsPerUnit != 0.0f
                           ? float(double(startSteps) / double(settings.stepsPerUnit) * circumference)
                           : 0.0f;
            ShowPosition(position);
        }
        SetState(WaitReturn);
        return;
    case WaitReturn:
        if (protocol->IsExternalAxisIdle() && !protocol->IsBusy())
            SetState(Idle);
        else
            RunClockSleep(1);
        return;
    default:
        SetState(Idle);
        return;
    }
}

// Called while the driver is busy or the run is paused. A request is cleared only when the driver
// accepts it, so a failed one is tried again on the next step; a pause goes before a stop.
void RotaryRunner_Galvo::PauseOrStopWhileMarking()
{
    QPushButton* pause = form->pbPause;
    if (pauseRequested)
    {
        if (protocol->Pause())
        {
            pauseRequested = false;
            paused = true;
            pause->setText(Tr("Resume"));
            elapsedBase = elapsedSeconds;
        }
        else
        {
            qDebug() << "pause request failed";
        }
        return;
    }
    if (stopRequested)
    {
        if (protocol->Stop())
        {
            stopRequested = false;
            SetState(Idle);
        }
        else
        {
            qDebug() << "stop request failed";
        }
        return;
    }
    // The driver can be paused without a request from this dialog. The run then follows, and the
    // clock stops with it.
    if (!paused && protocol->IsPaused())
    {
        elapsedBase = elapsedSeconds;
        paused = true;
        pause->setText(Tr("Resume"));
        return;
    }
    RunClockSleep(1);
}

// Sends the current slice as a job of its own and takes over its shapes. A slice without shapes
// sends nothing, and WaitSlice moves on as soon as the driver is idle.
void RotaryRunner_Galvo::MarkCurrentSlice()
{
    RotaryRunnerSegment& slice = slices[sliceIndex];
    Protocol* galvo = protocol && protocol->IsGalvo() ? protocol : nullptr;
    if (!slice.shapes.isEmpty() && galvo)
    {
        auto builder = std::make_unique<CutBuilder>();
        builder->layersUsed = plan->layersUsed;
        builder->output = slice.shapes;
        JobOptions options;
        options.rotaryEnabled = true;
        const DeviceRecord* record = protocol->device ? protocol->device : device;
        const float width = record ? record->width : 0.0f;
        const float height = record ? record->height : 0.0f;
        // With centre -10, halfWork 50, no correction and outputCenter 60, this is 40 - 10 = 30.
        // The other axis takes half the device's size.
        const double along =
            (slice.centre + halfWork + slice.correction) - (double(settings.outputCenter) - halfWork);
        const Point2 offset =
            settings.axis == 0 ? Point2(float(along), height / 2.0f) : Point2(width / 2.0f, float(along));
        // The last slice ends the job as the driver reports it.
        if (sliceIndex == sliceCount - 1)
            SuppressGalvoJobFinished = false;
        QByteArray unused;
        galvo->SendJobGalvo(*builder, options, unused, false, offset);
        // The driver may go on reading the slice while it marks: builder
        // and shapes are kept until it is idle again.
        ReleaseSentSlice();
        sentBuilder = std::move(builder);
        sentShapes = slice.ownedShapes;
        // Ownership has passed to sentShapes; left in the slice as well, the shapes would be
        // deleted twice.
        slice.ownedShapes.clear();
        slice.shapes.clear();
    }
    else
    {
        qDeleteAll(slice.ownedShapes);
        slice.ownedShapes.clear();
        slice.shapes.clear();
    }
    if (settings.stepsPerUnit != 0.0f)
        position = float(double(lastSteps) / double(settings.stepsPerUnit) * circumference);
    ShowPosition(position);
}

// Sends a job with nothing in it, placed at the middle of the device's area. Its builder is kept
// like a slice's until the driver is idle.
void RotaryRunner_Galvo::SendClosingJob()
{
    Protocol* galvo = protocol && protocol->IsGalvo() ? protocol : nullptr;
    if (!galvo)
        return;
    auto builder = std::make_unique<CutBuilder>();
    const JobOptions options;
    const DeviceRecord* record = protocol->device ? protocol->device : device;
    const Point2 centre = record ? Point2(record->width / 2.0f, record->height / 2.0f) : Point2(0.0f, 0.0f);
    QByteArray unused;
    galvo->SendJobGalvo(*builder, options, unused, false, centre);
    ReleaseSentSlice();
    sentBuilder = std::move(builder);
}

// Must run only when the driver no longer reads the sent job. With nothing sent it does nothing.
void RotaryRunner_Galvo::ReleaseSentSlice()
{
    if (sentBuilder)
    {
        // The lists are borrowed from the main plan and the slice.
        sentBuilder->output.clear();
        sentBuilder->layersUsed.clear();
        sentBuilder.reset();
    }
    qDeleteAll(sentShapes);
    sentShapes.clear();
}

// Ends a run once: the first call with endPending set frees the slices and resets the buttons.
// Without endPending it just stops the timer.
void RotaryRunner_Galvo::IdleStep()
{
    if (!endPending)
    {
        if (runTimer != 0)
            killTimer(runTimer);
        runTimer = 0;
        return;
    }
    // A stopped slice may still be in the driver's hands for a moment.
    if (protocol && protocol->IsBusy() && sentBuilder && runTimer != 0)
    {
        RunClockSleep(1);
        return;
    }
    endPending = false;
    ReleaseSentSlice();
    ReleaseSlices();
    // A run that was not stopped may advance variable text or stepped layer values. The plan then
    // no longer matches and is rebuilt at the next start; after a stop it is kept.
    if (!stopPressed)
    {
        RotaryHooks* rotary = GetRotaryHooks();
        JobRoadHooks* road = GetJobRoadHooks();
        const bool variable = rotary && rotary->AdvanceVariableText();
        const bool steps = road && road->AnyOutputLayerHasStepValue();
        planValid = !(variable || steps);
    }
    form->Close()->setEnabled(true);
    if (runTimer != 0)
        killTimer(runTimer);
    runTimer = 0;
    pauseRequested = false;
    paused = false;
    form->pbPause->setText(Tr("Pause"));
    form->lblStatus->clear();
    form->pbStart->setEnabled(true);
    if (protocol && protocol->IsGalvo())
        protocol->FinishGalvoRun();
    // Comes after FinishGalvoRun and undoes both the setting made at the start and the change for
    // the last slice.
    SuppressGalvoJobFinished = previousSuppress;
}

// A first press only leaves a request, which PauseOrStopWhileMarking carries out. When paused, the
// press resumes, unless the door is open or the driver refuses; the run then stays paused.
void RotaryRunner_Galvo::on_pbPause_clicked()
{
    if (!IsRunActive() || state == Idle)
        return;
    if (!paused)
    {
        pauseRequested = true;
        return;
    }
    if (protocol && protocol->TakeDoorOpen())
    {
        ShowDoorMessage();
        return;
    }
    if (protocol && protocol->IsPaused())
    {
        if (!protocol->Resume())
            return;
        // The clock starts afresh from here, so the time spent paused is not counted; elapsedBase
        // holds what came before.
        RestartElapsed();
        const qint64 waitStart = RunClockNow();
        // If paused were cleared while the driver still reports a pause, the next step would take
        // that for a new one and pause the run again.
        while (protocol->IsPaused() && RunClockNow() - waitStart < ResumeWaitMs)
            RunClockSleep(10);
    }
    else
    {
        // The driver itself is not paused here, as after an open door before a slice, so there is
        // nothing to resume.
        RestartElapsed();
    }
    paused = false;
    form->pbPause->setText(Tr("Pause"));
}

// While running, the stop is left for the next step that looks for it. While paused, the driver is
// stopped at once.
void RotaryRunner_Galvo::on_pbStop_clicked()
{
    stopPressed = true;
    if (!paused)
    {
        stopRequested = true;
        return;
    }
    if (protocol && protocol->Stop())
        SetState(Idle);
    else
        stopRequested = true;
    // Cleared even if the stop failed, because MarkSlice looks at paused before stopRequested and
    // would otherwise wait without taking the stop.
    paused = false;
    form->pbPause->setText(Tr("Pause"));
}
