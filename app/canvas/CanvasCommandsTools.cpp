// The canvas's tool buttons and view: the tools they choose, the view
// modes, zoom and framing, and the debug drawing switches.

#include "app/canvas/CanvasCommands.h"

#include "app/canvas/CanvasCommandsWindow.h"
#include "app/canvas/EditWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QDockWidget>

// --- tools ---

void CanvasCommands::SetShapeTool(int tool)
{
    // The shape button shows the last shape chosen through any of its twins.
    QAction* action = m_window.ShapeToolAction(tool);
    // A null button or action, or an action the button does not hold, skips this step; the tool is
    // set below all the same.
    if (MultiActionButton* button = m_window.ShapeToolButton(); button && action)
    {
        if (button->Actions().contains(action) && button->CurrentAction() != action)
            button->SetCurrentAction(action);
    }
    m_window.SetTool(tool);
}

void CanvasCommands::on_actionSelect_triggered()
{
    // Tools outside 3 to 10 call SetTool directly, so the shape button keeps its last shape while
    // another tool is active.
    m_window.SetTool(1);
}

void CanvasCommands::on_actionDraw_Lines_triggered()
{
    m_window.SetTool(2);
}

void CanvasCommands::on_actionRectangle_triggered()
{
    // ShapeToolAction looks up the button's action by this same number, so a change to one of the
    // numbers 3 to 10 needs the window's lookup to change with it.
    SetShapeTool(3);
}

void CanvasCommands::on_actionEllipse_triggered()
{
    SetShapeTool(4);
}

void CanvasCommands::on_actionTriangle_triggered()
{
    SetShapeTool(5);
}

void CanvasCommands::on_actionPentagon_triggered()
{
    SetShapeTool(6);
}

void CanvasCommands::on_actionPolygon_triggered()
{
    SetShapeTool(7);
}

void CanvasCommands::on_actionOctagon_triggered()
{
    SetShapeTool(8);
}

void CanvasCommands::on_actionStar_triggered()
{
    SetShapeTool(9);
}

void CanvasCommands::on_actionDualStar_triggered()
{
    SetShapeTool(10);
}

void CanvasCommands::on_actionEditNodes_triggered()
{
    m_window.SetTool(16);
}

void CanvasCommands::on_actionScissors_triggered()
{
    m_window.SetTool(23);
}

void CanvasCommands::on_actionAddTabs_triggered()
{
    m_window.SetTool(24);
}

void CanvasCommands::on_actionPan_Drag_View_triggered()
{
    m_window.SetTool(15);
}

void CanvasCommands::on_actionEditText_triggered()
{
    m_window.SetTool(11);
}

void CanvasCommands::on_actionCreate_BarCode_triggered()
{
    m_window.SetTool(14);
}

void CanvasCommands::on_actionPosition_Laser_triggered()
{
    m_window.SetTool(12);
}

void CanvasCommands::on_actionStart_Points_triggered()
{
    m_window.SetTool(18);
}

void CanvasCommands::on_actionRound_Corners_triggered()
{
    m_window.SetTool(13);
}

void CanvasCommands::on_actionPathTree_Debug_triggered()
{
    m_window.SetTool(27);
}

void CanvasCommands::on_actionMeasure_triggered()
{
    m_window.SetTool(25);
}

void CanvasCommands::on_actionTwo_Point_Rotate_Scale_triggered()
{
    m_window.SetTool(19);
}

void CanvasCommands::on_actionWarp_Selection_triggered()
{
    m_window.SetTool(20);
}

void CanvasCommands::on_actionDeform_Selection_triggered()
{
    m_window.SetTool(21);
}

void CanvasCommands::on_actionShape_Maker_triggered()
{
    m_window.SetTool(22);
}

// --- view modes, zoom and framing ---

void CanvasCommands::SetViewMode(bool antialiasing, bool filled)
{
    // Both settings are written before the event goes out, so a receiver that reads them gets the
    // new pair. Without preferences the event is still sent.
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->Antialiasing = antialiasing;
        prefs->FilledView = filled;
    }
    // Also when nothing changed: the views redraw with the settings.
    LaserEvent::Send(LaserEvent_ViewChanged);
}

void CanvasCommands::on_actionView_Wireframe_Coarse_triggered()
{
    SetViewMode(false, false);
}

void CanvasCommands::on_actionView_Wireframe_Smooth_triggered()
{
    SetViewMode(true, false);
}

void CanvasCommands::on_actionView_Filled_Coarse_triggered()
{
    SetViewMode(false, true);
}

void CanvasCommands::on_actionView_Filled_Smooth_triggered()
{
    SetViewMode(true, true);
}

void CanvasCommands::on_actionToggle_Wireframe_Filled_triggered()
{
    // Hands the present antialiasing back unchanged: smooth filled becomes smooth wireframe,
    // coarse filled becomes coarse wireframe.
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    SetViewMode(prefs->Antialiasing, !prefs->FilledView);
}

void CanvasCommands::on_actionZoom_In_triggered()
{
    // The reciprocal of the zoom-out factor, 1.25 * 0.8 = 1, so the two have to change together
    // for a step in and a step out to cancel.
    if (EditWindow* canvas = m_window.Canvas())
        canvas->ZoomBy(1.25f);
}

void CanvasCommands::on_actionZoom_Out_triggered()
{
    if (EditWindow* canvas = m_window.Canvas())
        canvas->ZoomBy(0.8f);
}

void CanvasCommands::FrameSelection()
{
    EditWindow* canvas = m_window.Canvas();
    if (!canvas)
        return;
    Rect2 box;
    // Shared by the calls below: each shape adds to the same box, and a value still false at the
    // end means that no shape gave bounds.
    bool started = false;
    auto unite = [&](Shape* shape)
    {
        if (!shape)
            return;
        shape->AccumulateBounds(XForm(), box, started, true, true);
    };
    const ShapeList& selection = m_window.Selection();
    // With a selection the project is not looked at, even if none of the selected shapes gives
    // bounds; the work area is framed then.
    if (!selection.IsEmpty())
    {
        for (Shape* shape : selection.Shapes())
            unite(shape);
    }
    else if (Project* project = GetCurrentProject())
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            unite(shape);
    }
    if (!started)
    {
        // Also the way out when there is no current project or its list is empty.
        const Point2 area = GetAppGlobals().workspace.workAreaSize;
        canvas->ZoomToRect(Point2(0.0f, 0.0f), area);
        return;
    }
    // The arguments are two opposite corners, not a corner and a size, hence the right and top
    // edges. For the work area, which begins at the origin, the size is itself the far corner.
    canvas->ZoomToRect(Point2(box.x, box.y), Point2(box.Right(), box.Top()));
}

void CanvasCommands::on_actionFrame_Selection_triggered()
{
    FrameSelection();
}

void CanvasCommands::on_actionShow_Properties_triggered()
{
    if (QDockWidget* dock = m_window.ShapePropertiesDock())
    {
        // show() brings back a closed panel, but one tabbed behind other panels would stay covered
        // without raise().
        dock->show();
        dock->raise();
    }
}

void CanvasCommands::on_actionDebug_Drawing_triggered(bool checked)
{
    CanvasDebug.drawing = checked;
    RepaintViews(false);
    // Hiding the detail switches leaves their CanvasDebug flags as they are, so a detail turned on
    // earlier is still on when the switches come back.
    for (QAction* action : m_window.DebugDrawingActions())
        action->setVisible(checked);
}

void CanvasCommands::on_actionDebug_BezierPoints_triggered(bool checked)
{
    CanvasDebug.bezierPoints = checked;
    RepaintViews(true);
}

void CanvasCommands::on_actionDebug_BoundingBox_triggered(bool checked)
{
    CanvasDebug.boundingBox = checked;
    RepaintViews(true);
}

void CanvasCommands::on_actionDebug_ClosingPrim_triggered(bool checked)
{
    CanvasDebug.closingPrimitives = checked;
    RepaintViews(true);
}

void CanvasCommands::RepaintViews(bool window)
{
    // The canvas is asked to repaint in both cases. update() schedules the painting, and Qt merges
    // repeated requests into one paint event.
    if (window)
    {
        if (QWidget* widget = m_window.Widget())
            widget->update();
    }
    if (EditWindow* canvas = m_window.Canvas())
        canvas->update();
}
