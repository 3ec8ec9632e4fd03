#pragma once

// The window as the job road sees it, without a MainWindow: plain fields
// for the shared flags, a recorded list of the operations that stay in the
// window, and modal dialogs handed to `dialogScript` (rejected when empty).

#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/document/ShapeList.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>

class FakeJobRoadWindow : public JobRoadWindow
{
public:
    explicit FakeJobRoadWindow(QWidget* widget) : widget(widget) {}

    QWidget* Widget() override { return widget; }
    ShapeList& Selection() override { return selection; }
    Core_MachineControl* MachineControl() override { return machineControl; }
    MoveLaserDock* MoveDock() override { return nullptr; }
    VariableTextWidget* VariableTextDock() override { return nullptr; }
    QLabel* MessageLabel() override { return nullptr; }
    bool MonitorAsleep() override { return monitorAsleep; }
    bool& UpdatingControls() override { return updatingControls; }
    bool& JobBusy() override { return jobBusy; }
    bool& RotaryOutputApplied() override { return rotaryOutputApplied; }
    bool& FrameWithLaser() override { return frameWithLaser; }
    bool& IgnoreExternalTriggers() override { return ignoreExternalTriggers; }
    bool& PauseShowsPause() override { return pauseShowsPause; }
    QTransform OutputTransform() override { return outputTransform; }
    void SetRotaryMirror(bool on) override
    {
        calls.append(QStringLiteral("SetRotaryMirror %1").arg(int(on)));
    }
    void SetRotaryMode(int mode) override { calls.append(QStringLiteral("SetRotaryMode %1").arg(mode)); }
    void SyncRotaryOutput(bool apply) override
    {
        calls.append(QStringLiteral("SyncRotaryOutput %1").arg(int(apply)));
    }
    void UpdateModeIndicators() override { calls.append(QStringLiteral("UpdateModeIndicators")); }
    void UpdateWindowTitle(bool) override { calls.append(QStringLiteral("UpdateWindowTitle")); }
    void QueueMessage(const QString& text, qint32) override { messages.append(text); }
    void StopAutoSaveTimer() override { calls.append(QStringLiteral("StopAutoSave")); }
    void StartAutoSaveTimer() override { calls.append(QStringLiteral("StartAutoSave")); }
    int RunModalDialog(QDialog* dialog) override
    {
        dialogsSeen.append(QString::fromLatin1(dialog->metaObject()->className()));
        return dialogScript ? dialogScript(dialog) : int(QDialog::Rejected);
    }

    QWidget* widget = nullptr;
    ShapeList selection;
    Core_MachineControl* machineControl = nullptr;
    bool monitorAsleep = false;
    bool updatingControls = false;
    bool jobBusy = false;
    bool rotaryOutputApplied = false;
    bool frameWithLaser = false;
    bool ignoreExternalTriggers = false;
    bool pauseShowsPause = true;
    QTransform outputTransform;
    QStringList calls;
    QStringList messages;
    QStringList dialogsSeen;
    std::function<int(QDialog*)> dialogScript;
};
