/*
 * Connects the job road to the window that owns it. Several flags are returned by reference, so
 * the job road reads and writes the window's own copy, which other adapters see too. Opening a
 * tool dialog is the one call with a sequence behind it: prepare, show, and undo on failure.
 */
#include "app/window/JobRoadWindowAdapter.h"

#include "app/device/DeviceSwitch.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/MainWindow.h"

// Valid only between the construction of the job road and its reset in the window's destructor.
JobRoad& MainWindow::jobRoad()
{
    return *m_jobRoad;
}

QWidget* JobRoadWindowAdapter::Widget()
{
    return &m_window;
}

ShapeList& JobRoadWindowAdapter::Selection()
{
    return m_window.selection;
}

Core_MachineControl* JobRoadWindowAdapter::MachineControl()
{
    return m_window.machineControl;
}

MoveLaserDock* JobRoadWindowAdapter::MoveDock()
{
    return m_window.moveDock;
}

VariableTextWidget* JobRoadWindowAdapter::VariableTextDock()
{
    return m_window.variableTextDock;
}

QLabel* JobRoadWindowAdapter::MessageLabel()
{
    return m_window.messageLabel;
}

bool JobRoadWindowAdapter::MonitorAsleep()
{
    return m_window.monitorAsleep;
}

bool& JobRoadWindowAdapter::UpdatingControls()
{
    return m_window.updatingControls;
}

bool& JobRoadWindowAdapter::JobBusy()
{
    return m_window.jobBusy;
}

// LocalCommandPortWindowAdapter::StartJob() tests and sets the same flag, so both ways of starting
// agree on whether the rotary output is applied.
bool& JobRoadWindowAdapter::RotaryOutputApplied()
{
    return m_window.rotaryOutputApplied;
}

bool& JobRoadWindowAdapter::FrameWithLaser()
{
    return m_window.frameWithLaser;
}

bool& JobRoadWindowAdapter::IgnoreExternalTriggers()
{
    return m_window.ignoreExternalTriggers;
}

bool& JobRoadWindowAdapter::PauseShowsPause()
{
    return m_window.pauseShowsPause;
}

// Null once the window has closed, even if the label still exists; callers have to check.
QLabel* JobRoadWindowAdapter::ModeLabel()
{
    return m_window.windowClosed ? nullptr : m_window.modeLabel;
}

void JobRoadWindowAdapter::SyncRotaryOutput(bool apply)
{
    m_window.m_deviceSwitch->SyncRotaryOutput(apply);
}

void JobRoadWindowAdapter::StopAutoSaveTimer()
{
    m_window.StopAutoSaveTimer();
}

void JobRoadWindowAdapter::StartAutoSaveTimer()
{
    m_window.StartAutoSaveTimer();
}

void JobRoadWindowAdapter::UpdateWindowTitle(bool force)
{
    m_window.UpdateWindowTitle(force);
}

void JobRoadWindowAdapter::QueueMessage(const QString& text, qint32 code)
{
    m_window.OnProtocolMessage(text, code);
}

int JobRoadWindowAdapter::RunModalDialog(QDialog* dialog)
{
    return m_window.RunModalDialog(dialog);
}

bool JobRoadWindowAdapter::OpenToolDialog(int tool, QDialog* dialog, const QList<QWidget*>& keepEnabled,
                                          std::function<void(int result)> closed)
{
    // Prepared before the dialog is shown, and kept so that a refused opening can be undone.
    const MainWindow::ToolDialogOpening opening = m_window.PrepareToolDialog(tool);
    if (!m_window.ShowModeless(dialog, keepEnabled, std::move(closed)))
    {
        // The dialog was not shown, so the preparation is given back; otherwise the window would
        // stay set up for a tool dialog that is not there.
        m_window.GiveBackToolDialog(opening);
        return false;
    }
    return true;
}

void JobRoadWindowAdapter::SetTool(int number)
{
    m_window.SetTool(number);
}

int JobRoadWindowAdapter::SavedTool()
{
    return m_window.savedTool;
}
