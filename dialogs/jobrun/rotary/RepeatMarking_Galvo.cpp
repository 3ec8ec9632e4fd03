/*
 * Runs one job several times and moves an external motor between the runs. A 0 ms timer calls
 * RunStep, a state machine that does one short step per call: move, wait, pause, output the job,
 * wait for its end, and finally an optional return. Pause and Stop normally leave a request that
 * RunStep takes up in a state that allows it. A second timer polls the board's inputs and queues
 * the same slots as the buttons. The runs count in motor steps; display and jogging use turns or
 * millimetres. The form is read again at each start.
 */
#include "dialogs/jobrun/rotary/RepeatMarking_Galvo.h"

#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/rotary/ExternalAxisSetup_Galvo.h"
#include "dialogs/kit/DialogRunner.h"
#include "dialogs/kit/RunClock.h"
#include "laser/galvo/GalvoJobFlags.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

// The motor in use, 0 or 1. It is global and so outlives the dialog; showEvent reads it again from
// the device record when there is one.
int RepeatMarkMotor = 0;

namespace
{
QString Tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("RepeatMarking_Galvo", text, disambiguation);
}

template <typename T> T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text)
{
    auto* b = Named<QPushButton>(parent, name);
    b->setText(Tr(text));
    return b;
}

QPushButton* RunButton(QWidget* parent, const char* name, const char* text, const char* icon)
{
    QPushButton* b = Button(parent, name, text);
    b->setIcon(QIcon(QLatin1String(icon)));
    b->setMinimumHeight(40);
    return b;
}

// Single-precision rounding, halves away from zero, kept inside the int range.
qint32 RoundSteps(float value)
{
    const float r = std::round(value);
    // The comparisons are negated so that a NaN, which fails both, lands here and gives 0. Larger
    // values stop at 2.1e9 either way, because converting a float outside the int range is
    // undefined.
    if (!(r > -2.1e9f))
        return r < 0.0f ? -2100000000 : 0;
    if (!(r < 2.1e9f))
        return 2100000000;
    return qint32(r);
}

// The window's poll of the board's inputs stays off while the dialog polls
// them itself.
class QuietWindowTriggers
{
public:
    // Remembers the earlier setting instead of assuming it was off, so that the destructor puts
    // back what it found.
    QuietWindowTriggers()
    {
        if (RotaryHooks* window = GetRotaryHooks())
            previous = window->SetIgnoreExternalTriggers(true);
    }
    ~QuietWindowTriggers()
    {
        if (RotaryHooks* window = GetRotaryHooks())
            window->SetIgnoreExternalTriggers(previous);
    }
    // A copy would restore the setting a second time, possibly while the first object still needs
    // the poll to be off.
    QuietWindowTriggers(const QuietWindowTriggers&) = delete;
    QuietWindowTriggers& operator=(const QuietWindowTriggers&) = delete;

private:
    bool previous = false;
};
} // namespace

struct RepeatMarking_GalvoForm
{
    QSpinBox* sbRepCount = nullptr;
    QDoubleSpinBox* sbIncrement = nullptr;
    QPushButton* pbCalc = nullptr;
    QSpinBox* sbPauseAfterMove = nullptr;
    // The box is itself the counter of finished runs: RunStep adds to it, and the device settings
    // do not store it.
    QSpinBox* sbCompleted = nullptr;
    QPushButton* pbClearCount = nullptr;
    QLabel* lblPosition = nullptr;
    QDoubleSpinBox* sbJogDist = nullptr;
    QPushButton* pbJogZero = nullptr;
    QPushButton* pbJogNeg = nullptr;
    QPushButton* pbJogPos = nullptr;
    QPushButton* pbSetZero = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbPause = nullptr;
    QPushButton* pbStop = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbSetup = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void Build(QDialog* d)
    {
        d->setWindowTitle(Tr("Repeat Marking"));
        d->resize(507, 334);
        auto* outer = new QVBoxLayout(d);
        auto* top = new QHBoxLayout;

        auto* setup = Named<QGroupBox>(d, "groupBox");
        setup->setTitle(Tr("Setup"));
        auto* grid = new QGridLayout(setup);
        auto* countLabel = Named<QLabel>(setup, "lblRepCount");
        countLabel->setText(Tr("Count"));
        sbRepCount = Named<QSpinBox>(setup, "sbRepCount");
        // The minimum of 1 keeps 360 / count in the calculator valid and gives a sequence at least
        // one run.
        sbRepCount->setRange(1, 999999);
        sbRepCount->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        grid->addWidget(countLabel, 0, 0);
        grid->addWidget(sbRepCount, 0, 1);
        auto* incrementLabel = Named<QLabel>(setup, "lblIncrement");
        incrementLabel->setText(Tr("Increment"));
        sbIncrement = Named<QDoubleSpinBox>(setup, "sbIncrement");
        sbIncrement->setRange(0.0, 360.0);
        sbIncrement->setDecimals(2);
        sbIncrement->setSingleStep(1.0);
        sbIncrement->setSuffix(Tr("deg"));
        sbIncrement->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        grid->addWidget(incrementLabel, 1, 0);
        grid->addWidget(sbIncrement, 1, 1);
        pbCalc = Button(setup, "pbCalc", "Calculate");
        pbCalc->setToolTip(Tr("Calculate the increment needed for a complete rotation in 'rotate' mode"));
        // A click must leave the focus on the box the calculator reads it
        // from; Tab still reaches the button.
        pbCalc->setFocusPolicy(Qt::TabFocus);
        grid->addWidget(pbCalc, 1, 2);
        auto* pauseLabel = Named<QLabel>(setup, "lblPause");
        pauseLabel->setText(Tr("Pause after move"));
        sbPauseAfterMove = Named<QSpinBox>(setup, "sbPauseAfterMove");
        sbPauseAfterMove->setRange(0, 5000);
        sbPauseAfterMove->setSingleStep(10);
        sbPauseAfterMove->setSuffix(Tr("ms"));
        sbPauseAfterMove->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        grid->addWidget(pauseLabel, 2, 0);
        grid->addWidget(sbPauseAfterMove, 2, 1);
        auto* line = Named<QFrame>(setup, "line");
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid->addWidget(line, 3, 0, 1, 3);
        const QString completedTip =
            Tr("Number of completed runs - Automatically increments to track how many "
               "completed parts have been run.");
        auto* completedLabel = Named<QLabel>(setup, "label");
        completedLabel->setText(Tr("Completed:"));
        completedLabel->setToolTip(completedTip);
        sbCompleted = Named<QSpinBox>(setup, "sbCompleted");
        sbCompleted->setRange(0, 999999);
        sbCompleted->setToolTip(completedTip);
        sbCompleted->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        grid->addWidget(completedLabel, 4, 0);
        grid->addWidget(sbCompleted, 4, 1);
        pbClearCount = Button(setup, "pbClearCount", "Clear");
        pbClearCount->setToolTip(Tr("Zero the 'Completed' parts value"));
        grid->addWidget(pbClearCount, 4, 2);
        top->addWidget(setup);

        auto* axisColumn = new QVBoxLayout;
        lblPosition = Named<QLabel>(d, "lblPosition");
        lblPosition->setText(Tr("Pos:"));
        axisColumn->addWidget(lblPosition);
        sbJogDist = Named<QDoubleSpinBox>(d, "sbJogDist");
        sbJogDist->setRange(0.0, 5000.0);
        sbJogDist->setDecimals(2);
        sbJogDist->setSingleStep(2.5);
        sbJogDist->setValue(5.0);
        sbJogDist->setSuffix(Tr("deg"));
        sbJogDist->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        axisColumn->addWidget(sbJogDist);
        pbJogZero = Button(d, "pbJogZero", "Go to Zero");
        axisColumn->addWidget(pbJogZero);
        auto* jogRow = new QHBoxLayout;
        pbJogNeg = Button(d, "pbJogNeg", "Jog <<");
        pbJogPos = Button(d, "pbJogPos", "Jog >>");
        jogRow->addWidget(pbJogNeg);
        jogRow->addWidget(pbJogPos);
        axisColumn->addLayout(jogRow);
        pbSetZero = Button(d, "pbSetZero", "Set Zero");
        axisColumn->addWidget(pbSetZero);
        axisColumn->addStretch();
        top->addLayout(axisColumn);
        outer->addLayout(top);

        lblStatus = Named<QLabel>(d, "lblStatus");
        lblStatus->setAlignment(Qt::AlignCenter);
        outer->addWidget(lblStatus);

        auto* runRow = new QHBoxLayout;
        pbStart = RunButton(d, "pbStart", "Start", ":/res/icons/play-128.png");
        pbStart->setShortcut(QKeySequence(QStringLiteral("F2")));
        pbPause = RunButton(d, "pbPause", "Pause", ":/res/icons/pause-128.png");
        pbStop = RunButton(d, "pbStop", "Stop", ":/res/icons/stop-128.png");
        pbFrame = RunButton(d, "pbFrame", "Frame", ":/res/icons/frame-all-128.png");
        pbSetup = Button(d, "pbSetup", "Setup");
        for (QPushButton* b : {pbStart, pbPause, pbStop, pbFrame, pbSetup})
            runRow->addWidget(b);
        outer->addLayout(runRow);

        buttonBox = Named<QDialogButtonBox>(d, "buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Close);
        outer->addWidget(buttonBox);

        // The array is the Tab order: each widget is linked to its predecessor, which is why the
        // loop starts at 1.
        QWidget* order[] = {sbRepCount, sbIncrement, pbCalc,   sbPauseAfterMove, sbCompleted, pbClearCount,
                            sbJogDist,  pbJogZero,   pbJogNeg, pbJogPos,         pbSetZero,   pbStart,
                            pbPause,    pbStop,      pbFrame,  pbSetup};
        for (size_t i = 1; i < std::size(order); ++i)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }
};

RepeatMarking_Galvo::RepeatMarking_Galvo(QWidget* parent)
    : QDialog(parent), form(std::make_unique<RepeatMarking_GalvoForm>())
{
    setObjectName(QStringLiteral("RepeatMarking_Galvo"));
    form->Build(this);
    // With this preference the Start button cannot take the focus, so a stray Space does not press
    // it; F2 still works.
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->NoStartKeyboardFocus)
        form->pbStart->setFocusPolicy(Qt::NoFocus);
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // finished follows both accept and reject, so the settings are saved however the dialog is
    // closed.
    connect(this, &QDialog::finished, this, &RepeatMarking_Galvo::on_RepeatMarking_Galvo_finished);
    const struct
    {
        QPushButton* button;
        void (RepeatMarking_Galvo::*slot)();
    } bindings[] = {
        {form->pbStart, &RepeatMarking_Galvo::on_pbStart_clicked},
        {form->pbPause, &RepeatMarking_Galvo::on_pbPause_clicked},
        {form->pbStop, &RepeatMarking_Galvo::on_pbStop_clicked},
        {form->pbFrame, &RepeatMarking_Galvo::on_pbFrame_clicked},
        {form->pbSetup, &RepeatMarking_Galvo::on_pbSetup_clicked},
        {form->pbCalc, &RepeatMarking_Galvo::on_pbCalc_clicked},
        {form->pbJogPos, &RepeatMarking_Galvo::on_pbJogPos_clicked},
        {form->pbJogNeg, &RepeatMarking_Galvo::on_pbJogNeg_clicked},
        {form->pbJogZero, &RepeatMarking_Galvo::on_pbJogZero_clicked},
        {form->pbSetZero, &RepeatMarking_Galvo::on_pbSetZero_clicked},
        {form->pbClearCount, &RepeatMarking_Galvo::on_pbClearCount_clicked},
    };
    for (const auto& s : bindings)
        connect(s.button, &QPushButton::clicked, this, s.slot);
}

// Clears the global flag as well, so that a dialog destroyed in the middle of a sequence does not
// leave it set for later jobs.
RepeatMarking_Galvo::~RepeatMarking_Galvo()
{
    if (runTimer != 0)
        killTimer(runTimer);
    if (pollTimer != 0)
        killTimer(pollTimer);
    SuppressGalvoJobFinished = false;
}

// Runs the dialog modally, or not at all without a protocol or while rotary mode is on.
void RepeatMarking_Galvo::Open(QWidget* parent, Protocol* protocol, DeviceRecord* device)
{
    if (!protocol)
        return;
    bool rotary = false;
    if (protocol->IsRotaryEnabled(rotary) && rotary)
    {
        ShowWarningMessage(
            Tr("Rotary mode enabled"),
            Tr("You currently have rotary mode enabled.\nPlease disable rotary mode to use Repeat "
               "Marking."),
            false, false, parent);
        return;
    }
    // Declared before the dialog and therefore destroyed after it: the window's poll stays off
    // until the dialog and its own poll timer are gone.
    const QuietWindowTriggers quiet;
    RepeatMarking_Galvo dialog(parent);
    // Both pointers must be set before the dialog is shown, because showEvent loads the settings
    // through them.
    dialog.protocol = protocol;
    dialog.device = device;
    RunDialog(dialog);
}

void RepeatMarking_Galvo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The settings load only once; showing the dialog again must not overwrite what the user has
    // entered.
    if (shown)
        return;
    if (device)
    {
        device->GetSettingInt(QLatin1StringView("RepeatMark_Motor"), RepeatMarkMotor);
        device->GetSettingInt(QLatin1StringView("RepeatMark_Count"), count);
        device->GetSettingFloat(QLatin1StringView("RepeatMark_Increment"), increment);
        device->GetSettingInt(QLatin1StringView("RepeatMark_Delay"), pauseAfterMove);
        device->GetSettingBool(QLatin1StringView("RepeatMark_Return"), returnFlag);
        // A stored number other than 0 or 1 falls back to the first motor.
        if (RepeatMarkMotor != 0 && RepeatMarkMotor != 1)
            RepeatMarkMotor = 0;
    }
    ApplySettings();
    shown = true;
    if (pollTimer == 0)
        pollTimer = startTimer(50, Qt::CoarseTimer);
}

// Loads the axis of the chosen motor and brings form, units and positions in line with it. It runs
// at the first show and again after the set-up was accepted, since motor or axis type may have
// changed.
void RepeatMarking_Galvo::ApplySettings()
{
    if (protocol)
        protocol->LoadExternalAxisSettings(axis, RepeatMarkMotor);
    form->sbRepCount->setValue(count);
    form->sbIncrement->setValue(double(increment));
    form->sbPauseAfterMove->setValue(pauseAfterMove);
    const QString suffix = axis.isRotary ? QStringLiteral("deg") : QStringLiteral("mm");
    form->sbIncrement->setSuffix(suffix);
    form->sbJogDist->setSuffix(suffix);
    startSteps = 0;
    currentSteps = 0;
    qint32 steps = 0;
    // If the position cannot be read, the step counts stay at 0 and the runs are counted from
    // there.
    if (protocol && protocol->GetExternalAxisPosition(RepeatMarkMotor, 500, steps))
    {
        startSteps = steps;
        currentSteps = steps;
    }
    // The position is held in axis units: turns for a rotary axis, millimetres for a linear one.
    // The test avoids a division by 0 for an axis not yet set up.
    position = axis.stepsPerUnit > 0.0f ? float(currentSteps) / axis.stepsPerUnit : 0.0f;
    ShowPosition(position);
    form->pbCalc->setEnabled(axis.isRotary);
}

// Takes axis units, not degrees: on a rotary axis 0.25 shows as 90.0deg, while on a linear axis
// 12.5 shows as 12.50mm.
void RepeatMarking_Galvo::ShowPosition(float p)
{
    QString number;
    QString unit;
    if (axis.isRotary)
    {
        number = QString::number(double(p) * 360.0, 'f', 1);
        unit = Tr("deg", "degrees, abbreviation");
    }
    else
    {
        number = QString::number(double(p), 'f', 2);
        unit = Tr("mm");
    }
    form->lblPosition->setText(Tr("Pos: %1%2").arg(number, unit));
}

// Only copies the boxes into the members. Whoever needs current numbers calls it first: Start,
// Calculate and the saving at the end.
void RepeatMarking_Galvo::ReadForm()
{
    count = form->sbRepCount->value();
    increment = float(form->sbIncrement->value());
    pauseAfterMove = form->sbPauseAfterMove->value();
}

bool RepeatMarking_Galvo::AxisUsable()
{
    if (axis.stepsPerUnit > 0.0f && std::isfinite(axis.stepsPerUnit))
        return true;
    ShowCriticalMessage(Tr("Repeat Marking"), Tr("Check the axis set-up: steps must be above 0"), false,
                        false, this);
    return false;
}

// True means that the move was accepted, not that it is finished; RunStep waits for the idle axis
// in states of its own. Without a protocol the answer is false.
bool RepeatMarking_Galvo::Move(qint32 motorNumber, qint32 steps, float topSpeed)
{
    return protocol && protocol->MoveExternalAxis(motorNumber, float(axis.minSpeed), topSpeed,
                                                  float(axis.accelTimeMs), steps, true);
}

// Measures each run from startSteps and not from the previous run, so rounding errors do not add
// up. Example: 90 deg, index 3 and 12800 steps per turn give 90 * 3 * 12800 / 360 = 9600 steps.
// With startSteps at 1000 the target is 10600, or -8600 when the direction is reversed.
qint32 RepeatMarking_Galvo::RunTarget(int index) const
{
    double d = double(increment) * double(index) * double(axis.stepsPerUnit);
    if (axis.isRotary)
        d /= 360.0;
    const qint32 n = RoundSteps(float(d));
    return axis.reverseDirection ? startSteps - n : startSteps + n;
}

// The signed number of steps back to the start. A linear axis must go the whole way; a rotary one
// only needs the same angle again, so full turns are dropped and the shorter direction is taken.
qint32 RepeatMarking_Galvo::ReturnDistance() const
{
    const qint32 r0 = startSteps - currentSteps;
    if (!axis.isRotary)
        return r0;
    const float turn = std::trunc(axis.stepsPerUnit);
    // Less than one step per turn would make the remainder below divide by 0, and a huge or NaN
    // count does not fit an int; in these cases the direct distance is used.
    if (!(turn >= 1.0f) || !(turn < 2.0e9f))
        return r0;
    const qint32 s = qint32(turn);
    // The remainder keeps the sign of r0. Example with 12800 steps per turn and the start at 0:
    // from 3200, r is -3200 and the axis goes back 3200. From 9600, r is -9600 with only 3200 left
    // to a full turn, so it goes on by +3200. From 12800, r is 0 and nothing moves.
    const qint32 r = r0 % s;
    const qint32 a = std::abs(r);
    const qint32 b = s - a;
    if (a < b)
        return r;
    // Half a turn or more: the shorter way round.
    return r < 0 ? s - a : a - s;
}

// Changes the dialog's own state and button text only; pausing or resuming the board is up to the
// caller.
void RepeatMarking_Galvo::SetPaused(bool on)
{
    paused = on;
    form->pbPause->setText(on ? Tr("Resume") : Tr("Pause"));
    UpdateButtons();
}

void RepeatMarking_Galvo::UpdateButtons()
{
    // The framing dialog and the set-up would disturb a running sequence;
    // while it is paused they may open.
    const bool free = state == Idle || paused;
    form->pbFrame->setEnabled(free);
    form->pbSetup->setEnabled(free);
}

void RepeatMarking_Galvo::ShowDoorMessage()
{
    ShowCriticalMessage(Tr("Cannot start with door open"),
                        Tr("Please close door / check the door switch and try again"), false, false, this);
}

void RepeatMarking_Galvo::on_pbStart_clicked()
{
    if (!protocol || !protocol->IsConnected())
        return;
    // The button is disabled during a sequence, but the framing dialog can also lead here while a
    // sequence is paused, and that must not restart it.
    if (state != Idle)
        return;
    if (!AxisUsable())
        return;
    if (protocol->TakeDoorOpen())
    {
        ShowDoorMessage();
        return;
    }
    // The boxes are read once per start, so edits made during a sequence have no effect on its
    // count, increment or delay.
    ReadForm();
    form->pbStart->setEnabled(false);
    // Clears requests left over from before, such as a Stop pressed while idle, which would
    // otherwise end the new sequence at once.
    stopRequested = false;
    pauseRequested = false;
    // The timer starts the machine after this slot has returned; the Idle state kills it again at
    // the end.
    if (runTimer == 0)
        runTimer = startTimer(0, Qt::CoarseTimer);
    state = Starting;
    if (QPushButton* close = form->buttonBox->button(QDialogButtonBox::Close))
        close->setEnabled(false);
    UpdateButtons();
}

// Takes up a pause request before a job starts. An idle board needs no pause command, as holding
// back the next job is enough. If the board refuses, the request stays set and is tried again on
// the next step.
void RepeatMarking_Galvo::PauseStep()
{
    if (protocol->IsPaused() || protocol->IsBusy())
    {
        if (!protocol->Pause())
        {
            qDebug() << "pause request failed";
            return;
        }
    }
    pauseRequested = false;
    SetPaused(true);
}

void RepeatMarking_Galvo::RunStep()
{
    // The job road and the door message may run event loops of their own,
    // in which the 0 ms timer fires again: one step at a time.
    if (!protocol || stepping)
        return;
    // Sets the flag back on every way out of the function, including the many breaks below.
    const QScopedValueRollback<bool> guard(stepping, true);
    // A 0 ms timer fires as often as the event loop can manage, so states that merely wait would
    // keep a processor core busy without this short sleep.
    const auto nap = [] { RunClockSleep(1); };
    switch (state)
    {
    // Every end of a sequence comes through here. Stopping the timer, enabling Start and Close and
    // clearing the flag need no repetition in the states that end it.
    case Idle:
        if (QPushButton* close = form->buttonBox->button(QDialogButtonBox::Close))
            close->setEnabled(true);
        if (runTimer != 0)
            killTimer(runTimer);
        runTimer = 0;
        pauseRequested = false;
        SuppressGalvoJobFinished = false;
        form->lblStatus->clear();
        form->pbStart->setEnabled(true);
        UpdateButtons();
        break;
    case Starting:
        runIndex = 0;
        SuppressGalvoJobFinished = true;
        state = MoveToRun;
        break;
    case MoveToRun:
    {
        if (protocol->IsBusy())
        {
            nap();
            break;
        }
        if (stopRequested)
        {
            stopRequested = false;
            state = Idle;
            break;
        }
        const qint32 target = RunTarget(runIndex);
        // At index 0 the target is the start itself, so a first run from there begins without move
        // or delay. An increment of 0 skips the moves of all runs in the same way.
        if (target == currentSteps)
        {
            state = StartJob;
            break;
        }
        // A refused move is tried again on the next step.
        if (!Move(RepeatMarkMotor, target - currentSteps, float(axis.maxSpeed)))
        {
            nap();
            break;
        }
        // Booked as soon as the move is accepted, since the next move is worked out as a
        // difference from this number.
        currentSteps = target;
        position = float(target) / axis.stepsPerUnit;
        ShowPosition(position);
        form->lblStatus->setText(Tr("Processing run %1 of %2").arg(runIndex + 1).arg(count));
        state = WaitMove;
        break;
    }
    // The axis must have stopped before the delay is timed; otherwise the travel time would use up
    // part of it. A Stop request stays set and is taken in the next state.
    case WaitMove:
        if (!protocol->IsExternalAxisIdle() || protocol->IsBusy())
        {
            nap();
            break;
        }
        delayStart = RunClockNow();
        state = PauseAfterMove;
        break;
    case PauseAfterMove:
        if (stopRequested)
        {
            stopRequested = false;
            state = Idle;
            break;
        }
        if (RunClockNow() - delayStart > pauseAfterMove)
            state = StartJob;
        else
            nap();
        break;
    case StartJob:
        // The job goes out only when the board is free and nobody has asked for a pause or a stop.
        // Pause is tested before stop, and a paused sequence waits here without looking at the
        // stop request.
        if (protocol->IsBusy())
        {
            if (pauseRequested)
                PauseStep();
            else
                nap();
            break;
        }
        if (pauseRequested)
        {
            PauseStep();
            break;
        }
        if (paused)
        {
            nap();
            break;
        }
        if (stopRequested)
        {
            stopRequested = false;
            state = Idle;
            break;
        }
        // Every run, not only the first, waits for a closed door.
        if (protocol->TakeDoorOpen())
        {
            // The state stays at StartJob, so the same run goes out after Resume. Pausing comes
            // before the message because the message may run an event loop, and the button should
            // already offer Resume by then.
            SetPaused(true);
            ShowDoorMessage();
            break;
        }
        // Only the last run goes out with the flag cleared, so a sequence reports one finished job
        // instead of one per run. With a count of 3 that is index 2.
        if (runIndex == count - 1)
            SuppressGalvoJobFinished = false;
        // The state changes before the call because the job road may run an event loop. A Stop
        // slot in there can set Idle, and an assignment after the call would overwrite that.
        state = JobRunning;
        if (JobRoadHooks* window = GetJobRoadHooks())
            window->OutputJob(JobAction::Start, nullptr);
        break;
    case JobRunning:
        // A paused job may report itself as not busy; testing paused as well keeps it from being
        // counted as finished. The index goes up before the comparison: with a count of 3, runs 0,
        // 1 and 2 are followed by the return.
        if (!protocol->IsBusy() && !paused)
        {
            form->sbCompleted->setValue(form->sbCompleted->value() + 1);
            ++runIndex;
            state = runIndex < count ? MoveToRun : ReturnToStart;
            break;
        }
        if (pauseRequested)
        {
            if (protocol->Pause())
            {
                pauseRequested = false;
                SetPaused(true);
            }
            else
            {
                qDebug() << "pause request failed";
            }
        }
        // The request is cleared only once the board has accepted the stop; after a refusal the
        // next step tries again.
        if (stopRequested)
        {
            if (protocol->Stop())
            {
                stopRequested = false;
                state = Idle;
                break;
            }
            qDebug() << "stop request failed";
        }
        // The board can be paused without the button of this dialog; the dialog then follows, so
        // that the button offers Resume.
        if (!paused && protocol->IsPaused())
            SetPaused(true);
        else
            nap();
        break;
    case ReturnToStart:
        if (protocol->IsBusy() || paused)
        {
            nap();
            break;
        }
        // Whether the axis returns is part of the axis set-up. Without it the motor stays at the
        // last run's place.
        if (axis.doReturn)
        {
            // A refused return is tried again, like the run moves.
            if (!Move(RepeatMarkMotor, ReturnDistance(), float(axis.returnSpeed)))
            {
                // With a return refused again and again, this is the way out; otherwise the state
                // would keep trying and Close would stay disabled.
                if (stopRequested)
                {
                    stopRequested = false;
                    SuppressGalvoJobFinished = false;
                    state = Idle;
                }
                else
                {
                    nap();
                }
                break;
            }
            // The step count goes back to the start even if the axis took the shorter way round
            // and physically completed a turn; the angle is the same.
            currentSteps = startSteps;
            position = float(startSteps) / axis.stepsPerUnit;
            ShowPosition(position);
        }
        SuppressGalvoJobFinished = false;
        state = WaitReturn;
        break;
    case WaitReturn:
        if (!protocol->IsExternalAxisIdle() || protocol->IsBusy())
        {
            nap();
            break;
        }
        runIndex = 0;
        // After a complete sequence the next one starts from where the axis is now. A sequence
        // stopped on the way does not get here and keeps its old start, so the next Start first
        // moves the axis back to it.
        startSteps = currentSteps;
        state = Idle;
        break;
    default:
        state = Idle;
        break;
    }
}

// The first press only leaves a request, which RunStep takes up before or during a job, so a move
// already under way is completed. Pressed while paused, the button resumes, but only with the door
// closed.
void RepeatMarking_Galvo::on_pbPause_clicked()
{
    if (state == Idle || !protocol)
        return;
    if (!paused)
    {
        pauseRequested = true;
        return;
    }
    if (protocol->TakeDoorOpen())
    {
        ShowDoorMessage();
        return;
    }
    if (protocol->IsPaused())
    {
        if (!protocol->Resume())
            return;
        const qint64 start = RunClockNow();
        // Gives the board up to 250 ms to leave its paused state. If the dialog's flag were
        // cleared too early, RunStep would still see a paused board and pause the sequence again.
        while (protocol->IsPaused() && RunClockNow() - start < 250)
            RunClockSleep(10);
    }
    SetPaused(false);
}

// While the sequence is running, RunStep carries out the stop. While it is paused the board is
// stopped directly, and the next timer step finds Idle and tidies up.
void RepeatMarking_Galvo::on_pbStop_clicked()
{
    if (!paused)
    {
        stopRequested = true;
    }
    else if (protocol && protocol->Stop())
    {
        state = Idle;
    }
    else
    {
        stopRequested = true;
    }
    // Needed after a refused stop too: StartJob does not look at the stop request as long as the
    // sequence is paused.
    SetPaused(false);
}

void RepeatMarking_Galvo::on_pbFrame_clicked()
{
    if (!protocol || !protocol->IsGalvo())
        return;
    JobRoadHooks* window = GetJobRoadHooks();
    if (!window)
        return;
    // The framing dialog polls the board itself, and its end clears the
    // flag that keeps a paused sequence's runs quiet.
    const bool suppress = SuppressGalvoJobFinished;
    if (pollTimer != 0)
        killTimer(pollTimer);
    pollTimer = 0;
    bool start = false;
    window->ShowGalvoFrameDialog(true, true, true, false, start);
    SuppressGalvoJobFinished = suppress;
    // Polling resumes only for a dialog that has been shown, in line with showEvent, which starts
    // it the first time.
    if (shown)
        pollTimer = startTimer(50, Qt::CoarseTimer);
    // The framing dialog reports a wish to start, and the usual slot then makes all its checks.
    // With a paused sequence it changes nothing.
    if (start)
        on_pbStart_clicked();
}

void RepeatMarking_Galvo::on_pbSetup_clicked()
{
    ExternalAxisSetup_Galvo setup(this);
    setup.protocol = protocol;
    setup.device = device;
    setup.motor = RepeatMarkMotor;
    // No board input may start a sequence behind the set-up.
    if (pollTimer != 0)
        killTimer(pollTimer);
    pollTimer = 0;
    const int result = RunDialog(setup);
    if (shown)
        pollTimer = startTimer(50, Qt::CoarseTimer);
    // After Cancel the motor, the axis settings and the displayed position stay as they were.
    if (result != QDialog::Accepted)
        return;
    RepeatMarkMotor = setup.motor;
    ApplySettings();
}

// Works in both directions: the box with the focus is taken as given and the other one is
// calculated. Only a rotary axis has the button enabled.
void RepeatMarking_Galvo::on_pbCalc_clicked()
{
    ReadForm();
    QWidget* focus = focusWidget();
    // The focus may sit on the line edit inside a spin box, so descendants of the box count as
    // well.
    const auto within = [focus](QWidget* box) { return focus && (focus == box || box->isAncestorOf(focus)); };
    if (within(form->sbIncrement))
    {
        // Rounded to whole runs: 45 deg gives 8, and 50 deg gives 7.2 and so 7. An increment of 0
        // cannot be divided by and sets the count to its minimum.
        if (increment > 0.0f)
            form->sbRepCount->setValue(int(std::lround(360.0 / double(increment))));
        else
            form->sbRepCount->setValue(form->sbRepCount->minimum());
        return;
    }
    if (within(form->sbPauseAfterMove) || within(form->sbJogDist))
        return;
    if (count < 1)
        return;
    // Reached with the focus on the count or anywhere not excluded above: a count of 8 gives 45
    // deg.
    increment = 360.0f / float(count);
    form->sbIncrement->setValue(double(increment));
}

// Takes degrees or millimetres, as in the box; for a rotary axis they become turns, the unit of
// position. A refused move leaves position as it was.
void RepeatMarking_Galvo::JogBy(float distance)
{
    if (!AxisUsable())
        return;
    if (axis.isRotary)
        distance /= 360.0f;
    // Rounds both ends and moves by the difference, so that rounding does not build up. At 50
    // steps per mm, two jogs of 0.25 mm from 0 move 13 and then 12 steps, together the exact 25,
    // where rounding each jog by itself would give 26.
    const qint32 from = RoundSteps(position * axis.stepsPerUnit);
    const qint32 to = RoundSteps((position + distance) * axis.stepsPerUnit);
    if (Move(RepeatMarkMotor, to - from, float(axis.maxSpeed)))
        position += distance;
    ShowPosition(position);
}

void RepeatMarking_Galvo::on_pbJogPos_clicked()
{
    JogBy(float(form->sbJogDist->value()));
}

void RepeatMarking_Galvo::on_pbJogNeg_clicked()
{
    JogBy(-float(form->sbJogDist->value()));
}

void RepeatMarking_Galvo::on_pbJogZero_clicked()
{
    // The way back is the displayed position in steps with its sign turned: 0.25 turns at 12800
    // steps per turn gives -3200.
    if (Move(RepeatMarkMotor, -RoundSteps(position * axis.stepsPerUnit), float(axis.maxSpeed)))
        position = 0.0f;
    ShowPosition(position);
}

void RepeatMarking_Galvo::on_pbSetZero_clicked()
{
    if (Move(RepeatMarkMotor, 0, float(axis.maxSpeed)))
    {
        startSteps = 0;
        currentSteps = 0;
        position = 0.0f;
    }
    ShowPosition(position);
}

void RepeatMarking_Galvo::on_pbClearCount_clicked()
{
    // The next completed run counts from zero, as the button promises.
    form->sbCompleted->setValue(0);
}

void RepeatMarking_Galvo::on_RepeatMarking_Galvo_finished(int result)
{
    (void)result;
    // Reads the boxes first, so changed numbers are saved even if no sequence was started with
    // them.
    ReadForm();
    if (!device)
        return;
    device->SetSettingInt(QLatin1StringView("RepeatMark_Motor"), RepeatMarkMotor);
    device->SetSettingInt(QLatin1StringView("RepeatMark_Count"), count);
    device->SetSettingFloat(QLatin1StringView("RepeatMark_Increment"), increment);
    device->SetSettingInt(QLatin1StringView("RepeatMark_Delay"), pauseAfterMove);
    device->SetSettingBool(QLatin1StringView("RepeatMark_Return"), returnFlag);
}

// Both timers arrive here and are told apart by their id. An id of 0 means that a timer is not
// running, and other timers go on to the base class.
void RepeatMarking_Galvo::timerEvent(QTimerEvent* event)
{
    if (runTimer != 0 && event->timerId() == runTimer)
    {
        RunStep();
        return;
    }
    if (pollTimer != 0 && event->timerId() == pollTimer)
    {
        PollInputs();
        return;
    }
    QDialog::timerEvent(event);
}

// Turns a board input into a press of the matching button, and only if that button is enabled, so
// an input cannot do more than a click could.
void RepeatMarking_Galvo::PollInputs()
{
    if (!protocol)
        return;
    // The slot runs after this event.
    switch (boardInputs.Take(*protocol))
    {
    case BoardInputEdges::Input::Stop:
        // The slots may open dialogs with event loops of their own, so they are queued. With this
        // as the context object, Qt drops the call if the dialog is destroyed first.
        if (form->pbStop->isEnabled())
            QTimer::singleShot(0, this, &RepeatMarking_Galvo::on_pbStop_clicked);
        break;
    case BoardInputEdges::Input::Frame:
        if (form->pbFrame->isEnabled())
            QTimer::singleShot(0, this, &RepeatMarking_Galvo::on_pbFrame_clicked);
        break;
    case BoardInputEdges::Input::Start:
        if (form->pbStart->isEnabled())
            QTimer::singleShot(0, this, &RepeatMarking_Galvo::on_pbStart_clicked);
        break;
    case BoardInputEdges::Input::None:
        break;
    }
}
