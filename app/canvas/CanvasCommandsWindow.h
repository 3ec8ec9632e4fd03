#pragma once

// What the canvas's commands ask of the window: the canvas, the current
// tool, the selection, the tool and panel widgets they show, the boxes that
// follow the display units and the text tool bar. GUI thread.

#include <QList>

class EditWindow;
class MultiActionButton;
class QAction;
class QDockWidget;
class QDoubleSpinBox;
class QTextOptions;
class QWidget;
class ShapeList;

class CanvasCommandsWindow
{
public:
    virtual ~CanvasCommandsWindow() = default;

    // The window, repainted with the debug drawing.
    virtual QWidget* Widget() = 0;
    // The design canvas; null when the window has none.
    virtual EditWindow* Canvas() = 0;
    // The one way to change the canvas tool.
    virtual void SetTool(int number) = 0;
    virtual ShapeList& Selection() = 0;
    // The tool bar's button of the shape tools and the form's action of
    // shape tool `tool` (3 to 10); null when the window has none.
    virtual MultiActionButton* ShapeToolButton() = 0;
    virtual QAction* ShapeToolAction(int tool) = 0;
    // The shape properties panel; null when the window has none.
    virtual QDockWidget* ShapePropertiesDock() = 0;
    // The switches of the debug drawing's details, shown while it is on.
    virtual QList<QAction*> DebugDrawingActions() = 0;
    // The Laser panel's support height, shown in the display units.
    virtual QDoubleSpinBox* SupportHeightBox() = 0;
    // The text tool bar; null until the window has built it.
    virtual QTextOptions* TextOptions() = 0;
    // The unit labels of the Laser panel after a change of the units.
    virtual void UpdateUnitLabels() = 0;
};
