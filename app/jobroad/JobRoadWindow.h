#pragma once

// What the job road asks of the window beyond its widgets: the state the rest
// of the window shares with it and the few operations that stay there.

#include <QList>
#include <QString>

#include <functional>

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

    // The status bar's mode line; null when the window has none or is
    // closing.
    virtual QLabel* ModeLabel() = 0;
    virtual void SyncRotaryOutput(bool apply) = 0;
    virtual void UpdateWindowTitle(bool force) = 0;
    // A line for the status bar and the console (0 information).
    virtual void QueueMessage(const QString& text, qint32 code) = 0;
    virtual void StopAutoSaveTimer() = 0;
    virtual void StartAutoSaveTimer() = 0;
    // Modal dialogs run through the window's runner (tests answer them).
    virtual int RunModalDialog(QDialog* dialog) = 0;

    // A modeless dialog with canvas tool `tool` chosen while it is open (the
    // tool before it kept as the saved tool, auto-save paused), the rest of
    // the window disabled but `keepEnabled`. False, with everything given
    // back, while another one is open; the caller still owns a refused
    // dialog. `closed` runs with the result before the window deletes it.
    virtual bool OpenToolDialog(int tool, QDialog* dialog, const QList<QWidget*>& keepEnabled,
                                std::function<void(int result)> closed) = 0;
    virtual void SetTool(int number) = 0;
    // The tool a closing tool dialog goes back to.
    virtual int SavedTool() = 0;
};
