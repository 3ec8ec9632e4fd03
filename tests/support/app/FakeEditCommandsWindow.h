#pragma once

// The window as the edit commands see it, without a MainWindow: the
// test's selection, no anchor or machine unless the test sets them, the
// tool numbers asked for and the layer the cut-layer list would name; no
// text tool bar, shape button or properties panel unless the test sets
// them; the status lines and timer calls recorded, modal dialogs handed to
// `dialogScript` (rejected when empty); one modeless dialog at a time,
// shown and held until the test finishes it with a result, and the tool
// dialogs' openings and give-backs recorded.

#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/SelectionHolder.h"

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <utility>

class FakeEditCommandsWindow : public EditCommandsWindow
{
public:
    FakeEditCommandsWindow(QWidget* widget, SelectionHolder& selection) : widget(widget), selection(selection)
    {
    }

    QWidget* Widget() override { return widget; }
    ShapeList& Selection() override { return selection.List(); }
    OriginWidget* AnchorWidget() override { return anchor; }
    Core_MachineControl* MachineControl() override { return machineControl; }
    int CurrentTool() override { return tools.isEmpty() ? 1 : tools.last(); }
    void SetTool(int number) override { tools.append(number); }
    CutSetting* SelectedLayer() override { return selectedLayer; }
    QTextOptions* TextOptions() override { return textOptions; }
    bool& JobBusy() override { return jobBusy; }
    QLabel* MessageLabel() override { return nullptr; }
    bool JobBounds(Rect2& bounds) override
    {
        bounds = jobBounds;
        return true;
    }
    QTransform OutputTransform() override { return QTransform(); }
    Point2 ViewCenter() override { return viewCenter; }
    void QueueMessage(const QString& text, qint32) override { messages.append(text); }
    void StopAutoSaveTimer() override { calls.append(QStringLiteral("StopAutoSave")); }
    void StartAutoSaveTimer() override { calls.append(QStringLiteral("StartAutoSave")); }
    int RunModalDialog(QDialog* dialog) override
    {
        dialogsSeen.append(QString::fromLatin1(dialog->metaObject()->className()));
        return dialogScript ? dialogScript(dialog) : int(QDialog::Rejected);
    }
    bool ShowModelessTool(QDialog* dialog, const QList<QWidget*>&, std::function<void(int)> closed) override
    {
        if (!dialog || modeless)
            return false;
        modelessSeen.append(QString::fromLatin1(dialog->metaObject()->className()));
        modeless = dialog;
        modelessClosed = std::move(closed);
        return true;
    }
    QDialog* ModelessDialog() override { return modeless.data(); }
    EditToolDialogOpening PrepareToolDialog(int tool) override
    {
        EditToolDialogOpening opening;
        opening.tool = CurrentTool();
        opening.savedTool = savedTool;
        savedTool = CurrentTool();
        SetTool(tool);
        calls.append(QStringLiteral("Prepare %1").arg(tool));
        return opening;
    }
    void GiveBackToolDialog(const EditToolDialogOpening& opening) override
    {
        SetTool(opening.tool);
        savedTool = opening.savedTool;
        calls.append(QStringLiteral("GiveBack"));
    }
    int SavedTool() override { return savedTool; }
    void SetSavedTool(int tool) override { savedTool = tool; }

    // The open modeless dialog finishes as the window's would: its close
    // handler runs with the result, then the dialog goes.
    void FinishModeless(int result)
    {
        QDialog* dialog = modeless.data();
        if (auto closed = std::exchange(modelessClosed, nullptr))
            closed(result);
        modeless = nullptr;
        delete dialog;
    }

    QWidget* widget = nullptr;
    SelectionHolder& selection;
    OriginWidget* anchor = nullptr;
    Core_MachineControl* machineControl = nullptr;
    CutSetting* selectedLayer = nullptr;
    QTextOptions* textOptions = nullptr;
    QList<int> tools;
    int savedTool = -1;
    QPointer<QDialog> modeless;
    std::function<void(int)> modelessClosed;
    QStringList modelessSeen;
    bool jobBusy = false;
    Rect2 jobBounds;
    Point2 viewCenter;
    QStringList messages;
    QStringList calls;
    QStringList dialogsSeen;
    std::function<int(QDialog*)> dialogScript;
};
