#include "app/window/CanvasCommandsWindowAdapter.h"

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "dialogs/shapeops/ShapePropertiesWidget.h"

QWidget* CanvasCommandsWindowAdapter::Widget()
{
    return &w;
}

EditWindow* CanvasCommandsWindowAdapter::Canvas()
{
    return w.ui ? w.ui->ewEdit : nullptr;
}

QDoubleSpinBox* CanvasCommandsWindowAdapter::SupportHeightBox()
{
    return w.ui ? w.ui->sbSupportHeight : nullptr;
}

QTextOptions* CanvasCommandsWindowAdapter::TextOptions()
{
    return w.textOptions;
}

void CanvasCommandsWindowAdapter::UpdateUnitLabels()
{
    w.UpdateUnitLabels();
}

void CanvasCommandsWindowAdapter::SetTool(int number)
{
    w.SetTool(number);
}

ShapeList& CanvasCommandsWindowAdapter::Selection()
{
    return w.selection;
}

MultiActionButton* CanvasCommandsWindowAdapter::ShapeToolButton()
{
    return w.shapeToolButton;
}

QAction* CanvasCommandsWindowAdapter::ShapeToolAction(int tool)
{
    if (!w.ui)
        return nullptr;
    switch (tool)
    {
    case 3:
        return w.ui->actionRectangle;
    case 4:
        return w.ui->actionEllipse;
    case 5:
        return w.ui->actionTriangle;
    case 6:
        return w.ui->actionPentagon;
    case 7:
        return w.ui->actionPolygon;
    case 8:
        return w.ui->actionOctagon;
    case 9:
        return w.ui->actionStar;
    case 10:
        return w.ui->actionDualStar;
    default:
        return nullptr;
    }
}

QDockWidget* CanvasCommandsWindowAdapter::ShapePropertiesDock()
{
    return w.shapePropertiesDock;
}

QList<QAction*> CanvasCommandsWindowAdapter::DebugDrawingActions()
{
    if (!w.ui)
        return {};
    return {w.ui->actionDebug_BezierPoints, w.ui->actionDebug_BoundingBox, w.ui->actionDebug_ClosingPrim};
}
