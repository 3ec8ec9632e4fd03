#pragma once

// The window as the edit commands see it, without a MainWindow: the
// test's selection, no anchor or machine unless the test sets them, the
// tool numbers asked for, the layer the cut-layer list would name and the
// arrays handed to the grid array dialog; no text tool bar unless the test
// sets one; the status lines and timer calls recorded, and modal dialogs
// handed to `dialogScript` (rejected when empty).

#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/SelectionHolder.h"

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTransform>
#include <QWidget>

#include <functional>

class FakeEditCommandsWindow : public EditCommandsWindow
{
public:
    FakeEditCommandsWindow(QWidget* widget, SelectionHolder& selection) : widget(widget), selection(selection) {}

    QWidget* Widget() override { return widget; }
    ShapeList& Selection() override { return selection.List(); }
    OriginWidget* AnchorWidget() override { return anchor; }
    Core_MachineControl* MachineControl() override { return machineControl; }
    int CurrentTool() override { return tools.isEmpty() ? 1 : tools.last(); }
    void SetTool(int number) override { tools.append(number); }
    CutSetting* SelectedLayer() override { return selectedLayer; }
    void EditGridArray(ArrayShape* array) override { editedArrays.append(array); }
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

    QWidget* widget = nullptr;
    SelectionHolder& selection;
    OriginWidget* anchor = nullptr;
    Core_MachineControl* machineControl = nullptr;
    CutSetting* selectedLayer = nullptr;
    QTextOptions* textOptions = nullptr;
    QList<int> tools;
    QList<ArrayShape*> editedArrays;
    bool jobBusy = false;
    Rect2 jobBounds;
    Point2 viewCenter;
    QStringList messages;
    QStringList calls;
    QStringList dialogsSeen;
    std::function<int(QDialog*)> dialogScript;
};
