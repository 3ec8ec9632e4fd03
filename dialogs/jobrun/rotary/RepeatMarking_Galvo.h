#pragma once

#include "dialogs/jobrun/rotary/BoardInputEdges.h"

#include "CoreGui/settings/GalvoAxisSettings.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

class Protocol;
class QShowEvent;
class QTimerEvent;
struct DeviceRecord;
struct RepeatMarking_GalvoForm;

// The selected external motor of repeat marking, 0 ("Motor 1") or 1: one
// value for the whole program, loaded from the device when a dialog first
// shows and set by the axis set-up. GUI thread.
extern int RepeatMarkMotor;

// Marks the same job a counted number of times on a galvo marker, turning
// or shifting the part with an external stepper between runs. The sequence
// is a numbered-state machine stepped by a 0 ms timer; it starts each run's
// job through the window's job road and follows it through the driver.
// The board's stop, frame and start inputs act like the buttons. GUI thread.
class RepeatMarking_Galvo : public QDialog
{
    Q_OBJECT

public:
    enum State
    {
        Idle = 0,
        Starting = 1,
        MoveToRun = 2,
        WaitMove = 3,
        ReturnToStart = 4,
        WaitReturn = 5,
        PauseAfterMove = 6,
        StartJob = 7,
        JobRunning = 8,
    };

    explicit RepeatMarking_Galvo(QWidget* parent = nullptr);
    ~RepeatMarking_Galvo() override;

    // The window's Repeat Marking action: refused while rotary mode is on,
    // otherwise the dialog runs modally with the window's own poll of the
    // board inputs held off.
    static void Open(QWidget* parent, Protocol* protocol, DeviceRecord* device);

    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;

    int State() const { return state; }
    bool IsPaused() const { return paused; }
    void RunStep();
    // Steps of the run `index` from the sequence's start.
    qint32 RunTarget(int index) const;
    // The move back to the start after the last run.
    qint32 ReturnDistance() const;

public slots:
    void on_RepeatMarking_Galvo_finished(int result);
    void on_pbStart_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbFrame_clicked();
    void on_pbSetup_clicked();
    void on_pbCalc_clicked();
    void on_pbJogPos_clicked();
    void on_pbJogNeg_clicked();
    void on_pbJogZero_clicked();
    void on_pbSetZero_clicked();
    void on_pbClearCount_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    int count = 4;
    float increment = 90.0f;
    int pauseAfterMove = 50;
    bool returnFlag = true;
    int runTimer = 0;
    int pollTimer = 0;
    int state = Idle;
    GalvoAxisSettings axis;
    int runIndex = 0;
    float position = 0.0f;
    qint32 startSteps = 0;
    qint32 currentSteps = 0;
    bool shown = false;
    bool pauseRequested = false;
    bool paused = false;
    bool stopRequested = false;
    qint64 delayStart = 0;

private:
    void ApplySettings();
    void JogBy(float distance);
    void ShowPosition(float p);
    void ReadForm();
    void PollInputs();
    void PauseStep();
    void SetPaused(bool on);
    void UpdateButtons();
    void ShowDoorMessage();
    bool AxisUsable();
    bool Move(qint32 motorNumber, qint32 steps, float topSpeed);

    std::unique_ptr<RepeatMarking_GalvoForm> form;
    bool stepping = false;
    BoardInputEdges boardInputs;
};
