#pragma once

// What the job road asks of the window beyond its form: the state the rest
// of the window shares with it and the few operations that stay there.

#include <QString>
#include <QTransform>

class Core_MachineControl;
class MoveLaserDock;
class QDialog;
class QLabel;
class QWidget;
class ShapeList;
class VariableTextWidget;

class JobRoadWindow
{
public:
    virtual ~JobRoadWindow() = default;

    // The parent of the road's message boxes and dialogs.
    virtual QWidget* Widget() = 0;
    virtual ShapeList& Selection() = 0;
    virtual Core_MachineControl* MachineControl() = 0;
    virtual MoveLaserDock* MoveDock() = 0;
    virtual VariableTextWidget* VariableTextDock() = 0;
    virtual QLabel* MessageLabel() = 0;
    virtual bool MonitorAsleep() = 0;

    // Flags the window's other parts read and write as well.
    // True while the window fills its controls from the state.
    virtual bool& UpdatingControls() = 0;
    // True while a job is being built or sent.
    virtual bool& JobBusy() = 0;
    // The rotary switch and output follow the current driver.
    virtual bool& RotaryOutputApplied() = 0;
    // Framing fires the laser.
    virtual bool& FrameWithLaser() = 0;
    // The board poll leaves the start and frame inputs alone.
    virtual bool& IgnoreExternalTriggers() = 0;
    // The Pause button reads "Pause" (not "Resume").
    virtual bool& PauseShowsPause() = 0;

    // The print-and-cut or rotary mapping of all output.
    virtual QTransform OutputTransform() = 0;
    virtual void SetRotaryMirror(bool on) = 0;
    virtual void SetRotaryMode(int mode) = 0;
    virtual void SyncRotaryOutput(bool apply) = 0;
    virtual void UpdateModeIndicators() = 0;
    virtual void UpdateWindowTitle(bool force) = 0;
    // A line for the status bar and the console (0 information).
    virtual void QueueMessage(const QString& text, qint32 code) = 0;
    virtual void StopAutoSaveTimer() = 0;
    virtual void StartAutoSaveTimer() = 0;
    // Modal dialogs run through the window's runner (tests answer them).
    virtual int RunModalDialog(QDialog* dialog) = 0;
};
