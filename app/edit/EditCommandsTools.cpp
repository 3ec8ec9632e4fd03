// The edit commands' canvas tools and view: the tool buttons, the view
// modes, zoom and framing, the debug drawing switches, the Edit Text dialog
// and the measure tool's dialog.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/edit/MeasureTool.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "dialogs/shapeops/text/EditTextDialog.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "widgets/MultiActionButton.h"

#include <QAction>
#include <QDialog>
#include <QDockWidget>

// --- tools ---

void EditCommands::SetShapeTool(QAction* action, int tool)
{
    // The shape button shows the last shape chosen through any of its twins.
    if (MultiActionButton* button = m_window.ShapeToolButton())
    {
        // Both tests are needed: an action the button does not hold is ignored, and the one
        // already shown is not set again. The tool is selected in either case.
        if (button->Actions().contains(action) && button->CurrentAction() != action)
            button->SetCurrentAction(action);
    }
    m_window.SetTool(tool);
}

void EditCommands::on_actionSelect_triggered()
{
    m_window.SetTool(1);
}

void EditCommands::on_actionDraw_Lines_triggered()
{
    m_window.SetTool(2);
}

void EditCommands::on_actionRectangle_triggered()
{
    // The action goes along with the number so that the shared button can follow: Rectangle chosen
    // from a menu becomes the button's current action, if the button holds it, and selects tool 3.
    // The slots up to DualStar, tool 10, work the same way.
    SetShapeTool(ui.actionRectangle, 3);
}

void EditCommands::on_actionEllipse_triggered()
{
    SetShapeTool(ui.actionEllipse, 4);
}

void EditCommands::on_actionTriangle_triggered()
{
    SetShapeTool(ui.actionTriangle, 5);
}

void EditCommands::on_actionPentagon_triggered()
{
    SetShapeTool(ui.actionPentagon, 6);
}

void EditCommands::on_actionPolygon_triggered()
{
    SetShapeTool(ui.actionPolygon, 7);
}

void EditCommands::on_actionOctagon_triggered()
{
    SetShapeTool(ui.actionOctagon, 8);
}

void EditCommands::on_actionStar_triggered()
{
    SetShapeTool(ui.actionStar, 9);
}

void EditCommands::on_actionDualStar_triggered()
{
    SetShapeTool(ui.actionDualStar, 10);
}

void EditCommands::on_actionEditNodes_triggered()
{
    m_window.SetTool(16);
}

void EditCommands::on_actionScissors_triggered()
{
    m_window.SetTool(23);
}

void EditCommands::on_actionAddTabs_triggered()
{
    m_window.SetTool(24);
}

void EditCommands::on_actionPan_Drag_View_triggered()
{
    // ShowEditTextDialog selects the same number 15 for the time its dialog is open.
    m_window.SetTool(15);
}

void EditCommands::on_actionEditText_triggered()
{
    m_window.SetTool(11);
}

void EditCommands::on_actionCreate_BarCode_triggered()
{
    m_window.SetTool(14);
}

void EditCommands::on_actionPosition_Laser_triggered()
{
    m_window.SetTool(12);
}

void EditCommands::on_actionStart_Points_triggered()
{
    m_window.SetTool(18);
}

void EditCommands::on_actionRound_Corners_triggered()
{
    m_window.SetTool(13);
}

void EditCommands::on_actionPathTree_Debug_triggered()
{
    m_window.SetTool(27);
}

void EditCommands::on_actionMeasure_triggered()
{
    m_window.SetTool(25);
}

void EditCommands::on_actionTwo_Point_Rotate_Scale_triggered()
{
    m_window.SetTool(19);
}

void EditCommands::on_actionWarp_Selection_triggered()
{
    m_window.SetTool(20);
}

void EditCommands::on_actionDeform_Selection_triggered()
{
    m_window.SetTool(21);
}

void EditCommands::on_actionShape_Maker_triggered()
{
    m_window.SetTool(22);
}

// --- view modes, zoom and framing ---

void EditCommands::SetViewMode(bool antialiasing, bool filled)
{
    // Without preferences nothing is stored, but the event below still goes out.
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->Antialiasing = antialiasing;
        prefs->FilledView = filled;
    }
    // Also when nothing changed: the views redraw with the settings.
    LaserEvent::Send(LaserEvent_ViewChanged);
}

void EditCommands::on_actionView_Wireframe_Coarse_triggered()
{
    // The two flags are independent: the first chooses coarse or smooth, the second wireframe or
    // filled, and the four slots cover the four pairs.
    SetViewMode(false, false);
}

void EditCommands::on_actionView_Wireframe_Smooth_triggered()
{
    SetViewMode(true, false);
}

void EditCommands::on_actionView_Filled_Coarse_triggered()
{
    SetViewMode(false, true);
}

void EditCommands::on_actionView_Filled_Smooth_triggered()
{
    SetViewMode(true, true);
}

void EditCommands::on_actionToggle_Wireframe_Filled_triggered()
{
    const AppPrefs* prefs = GetAppPrefs();
    // With no preferences there is no current mode to flip, so not even the redraw event is sent.
    if (!prefs)
        return;
    // Only the fill flips: smooth wireframe (true, false) becomes smooth filled (true, true), and
    // a second call brings it back.
    SetViewMode(prefs->Antialiasing, !prefs->FilledView);
}

void EditCommands::on_actionZoom_In_triggered()
{
    ui.ewEdit->ZoomBy(1.25f);
}

void EditCommands::on_actionZoom_Out_triggered()
{
    // 1.25 times 0.8 is 1, so one step in and one step out cancel, apart from rounding and any
    // limit the canvas sets.
    ui.ewEdit->ZoomBy(0.8f);
}

// Frames the selection when there is one, else the project's shapes, else the work area. A
// selection that yields no bounds goes straight to the work area, not to the project's shapes.
void EditCommands::FrameSelection()
{
    Rect2 box;
    // Shared by all calls of unite. The box counts as a result only once this flag is set, so an
    // untouched box is not framed by mistake.
    bool started = false;
    auto unite = [&](Shape* shape)
    {
        if (!shape)
            return;
        shape->AccumulateBounds(XForm(), box, started, true, true);
    };
    const ShapeList& selection = m_window.Selection();
    if (!selection.IsEmpty())
    {
        for (Shape* shape : selection.Shapes())
            unite(shape);
    }
    else if (Project* project = GetCurrentProject())
    {
        // The shapes form a list linked through next, which the cast turns back into a Shape
        // pointer; a project without shapes leaves started false.
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            unite(shape);
    }
    if (!started)
    {
        const Point2 area = GetAppGlobals().workspace.workAreaSize;
        ui.ewEdit->ZoomToRect(Point2(0.0f, 0.0f), area);
        return;
    }
    // Passes two opposite corners, not a corner and a size: a box with x 10, y 20, Right 60 and
    // Top 50 gives (10, 20) and (60, 50).
    ui.ewEdit->ZoomToRect(Point2(box.x, box.y), Point2(box.Right(), box.Top()));
}

void EditCommands::on_actionFrame_Selection_triggered()
{
    FrameSelection();
}

void EditCommands::on_actionShow_Properties_triggered()
{
    if (QDockWidget* dock = m_window.ShapePropertiesDock())
    {
        dock->show();
        // show() alone can leave a tabbed dock behind its neighbours; raise() brings its tab to
        // the front.
        dock->raise();
    }
}

void EditCommands::on_actionDebug_Drawing_triggered(bool checked)
{
    CanvasDebug.drawing = checked;
    ui.ewEdit->update();
    // The detail switches are only hidden or shown. Their CanvasDebug flags keep their values, so
    // they come back as they were left.
    for (QAction* action :
         {ui.actionDebug_BezierPoints, ui.actionDebug_BoundingBox, ui.actionDebug_ClosingPrim})
        action->setVisible(checked);
}

void EditCommands::on_actionDebug_BezierPoints_triggered(bool checked)
{
    // The flag is set first because update() only queues a repaint, and the later paint must find
    // the new value.
    CanvasDebug.bezierPoints = checked;
    Parent()->update();
    ui.ewEdit->update();
}

void EditCommands::on_actionDebug_BoundingBox_triggered(bool checked)
{
    CanvasDebug.boundingBox = checked;
    Parent()->update();
    ui.ewEdit->update();
}

void EditCommands::on_actionDebug_ClosingPrim_triggered(bool checked)
{
    CanvasDebug.closingPrimitives = checked;
    Parent()->update();
    ui.ewEdit->update();
}

// --- the measure tool's dialog ---

void EditCommands::ShowMeasureDialog()
{
    auto* dialog = new MeasureToolDialog(Parent());
    if (auto* tool = dynamic_cast<MeasureTool*>(ui.ewEdit->Tool()))
        tool->SetDialog(LinkMeasureDialog(dialog));
    if (!m_window.ShowModelessTool(dialog, {ui.centralWidget},
                                   [this](int result) { action_measureToolClosed(result); }))
        delete dialog;
}

// The dialog only reports; the tool change that closed it has done the rest.
void EditCommands::action_measureToolClosed(int) {}

// --- text editing ---

void EditCommands::on_actionEdit_Text_triggered()
{
    ShowEditTextDialog();
}

void EditCommands::ShowEditTextDialog()
{
    // Another modeless dialog keeps the window as it is.
    const ShapeList& selection = m_window.Selection();
    // Tested before the tool and the pan lock are touched, so a second call while a dialog is open
    // leaves its saved tool alone.
    if (m_window.ModelessDialog() || selection.IsEmpty())
        return;
    Shape* first = selection.Shapes().first();
    // Only the first selected shape decides: a text followed by a rectangle opens the dialog, a
    // rectangle followed by a text does not.
    if (!first || first->GetType() != ShapeType_Text)
        return;
    const int previousTool = m_window.CurrentTool();
    const int previousSaved = m_window.SavedTool();
    auto* dialog = new EditTextDialog(Parent());
    dialog->SetShape(static_cast<TextShape*>(first));
    m_window.SetSavedTool(previousTool);
    m_window.SetTool(15);
    ui.ewEdit->SetDialogPanLock(true);
    if (!m_window.ShowModelessTool(dialog, {ui.centralWidget},
                                   [this](int result) { Edit_Text_closed_callback(result); }))
    {
        ui.ewEdit->SetDialogPanLock(false);
        m_window.SetTool(previousTool);
        m_window.SetSavedTool(previousSaved);
        delete dialog;
    }
}

void EditCommands::Edit_Text_closed_callback(int result)
{
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<EditTextDialog*>(m_window.ModelessDialog());
    if (dialog && dialog->Shape() && dialog->Backup())
    {
        TextShape* shape = dialog->Shape();
        if (result != QDialog::Accepted)
        {
            shape->CopyFrom(*dialog->Backup());
            LaserEvent::Send(LaserEvent_SelectionChanged);
            LaserEvent::Send(LaserEvent_Repaint);
        }
        else
        {
            TextShape edited;
            edited.CopyFrom(*shape);
            shape->CopyFrom(*dialog->Backup());
            // The step gets the shape in its old state and the edited copy beside it; with the
            // shape still edited, the old text would be in neither argument.
            GetUndoStack()->Push(new UndoEditTextShape(shape, edited));
        }
    }
    // Comes last, after the shape was restored or the step pushed, so the bar is updated from the
    // outcome.
    if (QTextOptions* bar = m_window.TextOptions())
        bar->UpdateControls();
}
