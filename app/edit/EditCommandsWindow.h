#pragma once

// What the edit commands ask of the window beyond its form: the selection,
// the status bar's anchor, the machine and the few operations that stay in
// the window.

class ArrayShape;
class Core_MachineControl;
class CutSetting;
class OriginWidget;
class QTextOptions;
class QWidget;
class ShapeList;

class EditCommandsWindow
{
public:
    virtual ~EditCommandsWindow() = default;

    // The parent of the commands' menus, message boxes and dialogs.
    virtual QWidget* Widget() = 0;
    virtual ShapeList& Selection() = 0;
    // The anchor of the numeric-edit bar (which edge "the laser position"
    // meets); null when the window has none.
    virtual OriginWidget* AnchorWidget() = 0;
    virtual Core_MachineControl* MachineControl() = 0;
    virtual int CurrentTool() = 0;
    virtual void SetTool(int number) = 0;
    // The layer chosen in the cut-layer list; null when none.
    virtual CutSetting* SelectedLayer() = 0;
    // The grid array dialog over an existing array (a modeless tool).
    virtual void EditGridArray(ArrayShape* array) = 0;
    // The text tool bar; null until the window has built it.
    virtual QTextOptions* TextOptions() = 0;
};
