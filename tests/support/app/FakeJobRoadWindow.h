#pragma once

// The window as the job road sees it, without a MainWindow: plain fields
// for the shared flags, a recorded list of the operations that stay in the
// window, modal dialogs handed to `dialogScript` (rejected when empty), no
// mode line unless the test sets one, and one tool dialog at a time, held
// until the test finishes it with a result.

#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/document/ShapeList.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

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
    QLabel* ModeLabel() override { return modeLabel; }
    void SyncRotaryOutput(bool apply) override
    {
        calls.append(QStringLiteral("SyncRotaryOutput %1").arg(int(apply)));
    }
    void UpdateWindowTitle(bool) override { calls.append(QStringLiteral("UpdateWindowTitle")); }
    void QueueMessage(const QString& text, qint32) override { messages.append(text); }
    void StopAutoSaveTimer() override { calls.append(QStringLiteral("StopAutoSave")); }
    void StartAutoSaveTimer() override { calls.append(QStringLiteral("StartAutoSave")); }
    int RunModalDialog(QDialog* dialog) override
    {
        dialogsSeen.append(QString::fromLatin1(dialog->metaObject()->className()));
        return dialogScript ? dialogScript(dialog) : int(QDialog::Rejected);
    }
    bool OpenToolDialog(int tool, QDialog* dialog, const QList<QWidget*>& keepEnabled,
                        std::function<void(int)> closed) override
    {
        if (!dialog || toolDialog)
            return false;
        toolDialogsSeen.append(QString::fromLatin1(dialog->metaObject()->className()));
        toolDialogKept = keepEnabled;
        savedTool = tools.isEmpty() ? 1 : tools.last();
        tools.append(tool);
        toolDialog = dialog;
        toolDialogClosed = std::move(closed);
        return true;
    }
    void SetTool(int number) override { tools.append(number); }
    int SavedTool() override { return savedTool; }

    // The open tool dialog finishes as the window's would: its close
    // handler runs with the result, then the dialog goes.
    void FinishToolDialog(int result)
    {
        QDialog* dialog = toolDialog.data();
        if (auto closed = std::exchange(toolDialogClosed, nullptr))
            closed(result);
        toolDialog = nullptr;
        delete dialog;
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
    QLabel* modeLabel = nullptr;
    QList<int> tools;
    int savedTool = -1;
    QPointer<QDialog> toolDialog;
    std::function<void(int)> toolDialogClosed;
    QList<QWidget*> toolDialogKept;
    QStringList toolDialogsSeen;
    QStringList calls;
    QStringList messages;
    QStringList dialogsSeen;
    std::function<int(QDialog*)> dialogScript;
};
