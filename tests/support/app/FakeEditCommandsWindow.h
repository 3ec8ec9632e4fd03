#pragma once

// The window as the edit commands see it, without a MainWindow: the
// test's selection, no anchor or machine unless the test sets them, the
// tool numbers asked for, the layer the cut-layer list would name and the
// arrays handed to the grid array dialog; no text tool bar unless the test
// sets one.

#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/SelectionHolder.h"

#include <QList>
#include <QWidget>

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

    QWidget* widget = nullptr;
    SelectionHolder& selection;
    OriginWidget* anchor = nullptr;
    Core_MachineControl* machineControl = nullptr;
    CutSetting* selectedLayer = nullptr;
    QTextOptions* textOptions = nullptr;
    QList<int> tools;
    QList<ArrayShape*> editedArrays;
};
