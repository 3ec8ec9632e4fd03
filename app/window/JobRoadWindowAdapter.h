/*
 * Shows the job road the parts of the main window that it works with, behind an abstract
 * interface. The methods that return a bool reference give access to live window state, while the
 * plain bool and int results are copies taken at the time of the call.
 */
#pragma once

// The window as the job road sees it.

#include "app/jobroad/JobRoadWindow.h"

class MainWindow;

class JobRoadWindowAdapter : public JobRoadWindow
{
public:
    explicit JobRoadWindowAdapter(MainWindow& window) : m_window(window) {}

    QWidget* Widget() override;
    ShapeList& Selection() override;
    Core_MachineControl* MachineControl() override;
    MoveLaserDock* MoveDock() override;
    VariableTextWidget* VariableTextDock() override;
    QLabel* MessageLabel() override;
    bool MonitorAsleep() override;
    bool& UpdatingControls() override;
    bool& JobBusy() override;
    bool& RotaryOutputApplied() override;
    bool& FrameWithLaser() override;
    bool& IgnoreExternalTriggers() override;
    bool& PauseShowsPause() override;
    // Can be null; see the implementation for the closed window.
    QLabel* ModeLabel() override;
    void SyncRotaryOutput(bool apply) override;
    void UpdateWindowTitle(bool force) override;
    void QueueMessage(const QString& text, qint32 code) override;
    void StopAutoSaveTimer() override;
    void StartAutoSaveTimer() override;
    int RunModalDialog(QDialog* dialog) override;
    // False means that the dialog was not shown and that the window's preparation for it has been
    // undone.
    bool OpenToolDialog(int tool, QDialog* dialog, const QList<QWidget*>& keepEnabled,
                        std::function<void(int result)> closed) override;
    void SetTool(int number) override;
    int SavedTool() override;

private:
    // Not owned, and must stay valid as long as the adapter is used.
    MainWindow& m_window;
};
