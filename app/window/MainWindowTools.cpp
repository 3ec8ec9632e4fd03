// Canvas tools and their buttons, view modes, zoom, units, the transform
// handle switches and the modeless tool dialogs.

#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/canvas/tools/edit/MeasureTool.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "dialogs/shapeops/text/EditTextDialog.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "widgets/MultiActionButton.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QDebug>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>

#include <utility>

namespace
{
// The tool-button check marks: each action with the tool it stands for.
struct ToolAction
{
    QAction* Ui_MainWindow::*action;
    int tool;
};

const ToolAction kToolActions[] = {
    {&Ui_MainWindow::actionSelect, 1},
    {&Ui_MainWindow::actionDraw_Lines, 2},
    {&Ui_MainWindow::actionRectangle, 3},
    {&Ui_MainWindow::actionEllipse, 4},
    {&Ui_MainWindow::actionTriangle, 5},
    {&Ui_MainWindow::actionPentagon, 6},
    {&Ui_MainWindow::actionPolygon, 7},
    {&Ui_MainWindow::actionOctagon, 8},
    {&Ui_MainWindow::actionStar, 9},
    {&Ui_MainWindow::actionDualStar, 10},
    {&Ui_MainWindow::actionEditNodes, 16},
    {&Ui_MainWindow::actionScissors, 23},
    {&Ui_MainWindow::actionAddTabs, 24},
    {&Ui_MainWindow::actionStart_Points, 18},
    {&Ui_MainWindow::actionPosition_Laser, 12},
    {&Ui_MainWindow::actionPan_Drag_View, 15},
    {&Ui_MainWindow::actionMeasure, 25},
    {&Ui_MainWindow::actionRound_Corners, 13},
    {&Ui_MainWindow::actionEditText, 11},
};

constexpr int kPositionLaserLimitMs = 15000;
} // namespace

void MainWindow::SetTool(int number)
{
    if (currentTool == 25 && modelessDialog)
        modelessDialog->done(QDialog::Rejected);

    currentTool = number;
    toolTimeLimitMs = number == 12 ? kPositionLaserLimitMs : 0;
    toolClockStart = clock->MonotonicMs();
    ui->ewEdit->SetTool(number);
    UpdateToolActions();
    UpdateActionStates();
    if (number == 16 || number == 2)
        ui->ewEdit->setFocus(Qt::OtherFocusReason);
    if (number == 25)
    {
        auto* dialog = new MeasureToolDialog(this);
        if (auto* tool = dynamic_cast<MeasureTool*>(ui->ewEdit->Tool()))
            tool->SetDialog(LinkMeasureDialog(dialog));
        if (!ShowModelessTool(dialog, ui->centralWidget, &MainWindow::action_measureToolClosed))
            delete dialog;
    }
}

void MainWindow::UpdateToolActions()
{
    for (const ToolAction& entry : kToolActions)
        (ui->*(entry.action))->setChecked(entry.tool == currentTool);
    radiusLabel->setEnabled(currentTool == 13);
    radiusEntry->setEnabled(currentTool == 13);
    if (currentTool == 11)
        textOptions->setEnabled(true);
}

void MainWindow::SetShapeTool(QAction* action, int tool)
{
    if (shapeToolButton->Actions().contains(action) && shapeToolButton->CurrentAction() != action)
        shapeToolButton->SetCurrentAction(action);
    SetTool(tool);
}

void MainWindow::on_actionSelect_triggered()
{
    SetTool(1);
}

void MainWindow::on_actionDraw_Lines_triggered()
{
    SetTool(2);
}

void MainWindow::on_actionRectangle_triggered()
{
    SetShapeTool(ui->actionRectangle, 3);
}

void MainWindow::on_actionEllipse_triggered()
{
    SetShapeTool(ui->actionEllipse, 4);
}

void MainWindow::on_actionTriangle_triggered()
{
    SetShapeTool(ui->actionTriangle, 5);
}

void MainWindow::on_actionPentagon_triggered()
{
    SetShapeTool(ui->actionPentagon, 6);
}

void MainWindow::on_actionPolygon_triggered()
{
    SetShapeTool(ui->actionPolygon, 7);
}

void MainWindow::on_actionOctagon_triggered()
{
    SetShapeTool(ui->actionOctagon, 8);
}

void MainWindow::on_actionStar_triggered()
{
    SetShapeTool(ui->actionStar, 9);
}

void MainWindow::on_actionDualStar_triggered()
{
    SetShapeTool(ui->actionDualStar, 10);
}

void MainWindow::on_actionEditNodes_triggered()
{
    SetTool(16);
}

void MainWindow::on_actionScissors_triggered()
{
    SetTool(23);
}

void MainWindow::on_actionAddTabs_triggered()
{
    SetTool(24);
}

void MainWindow::on_actionPan_Drag_View_triggered()
{
    SetTool(15);
}

void MainWindow::on_actionEditText_triggered()
{
    SetTool(11);
}

void MainWindow::on_actionCreate_BarCode_triggered()
{
    SetTool(14);
}

void MainWindow::on_actionPosition_Laser_triggered()
{
    SetTool(12);
}

void MainWindow::on_actionStart_Points_triggered()
{
    SetTool(18);
}

void MainWindow::on_actionRound_Corners_triggered()
{
    SetTool(13);
}

void MainWindow::on_actionPathTree_Debug_triggered()
{
    SetTool(27);
}

void MainWindow::on_actionMeasure_triggered()
{
    SetTool(25);
}

void MainWindow::on_actionTwo_Point_Rotate_Scale_triggered()
{
    SetTool(19);
}

void MainWindow::on_actionWarp_Selection_triggered()
{
    SetTool(20);
}

void MainWindow::on_actionDeform_Selection_triggered()
{
    SetTool(21);
}

void MainWindow::on_actionShape_Maker_triggered()
{
    SetTool(22);
}

// --- view modes and zoom ---

void MainWindow::SetViewMode(bool antialiasing, bool filled)
{
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->Antialiasing = antialiasing;
        prefs->FilledView = filled;
    }
    // Also when nothing changed: the views redraw with the settings.
    LaserEvent::Send(LaserEvent_ViewChanged);
}

void MainWindow::on_actionView_Wireframe_Coarse_triggered()
{
    SetViewMode(false, false);
}

void MainWindow::on_actionView_Wireframe_Smooth_triggered()
{
    SetViewMode(true, false);
}

void MainWindow::on_actionView_Filled_Coarse_triggered()
{
    SetViewMode(false, true);
}

void MainWindow::on_actionView_Filled_Smooth_triggered()
{
    SetViewMode(true, true);
}

void MainWindow::on_actionToggle_Wireframe_Filled_triggered()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    SetViewMode(prefs->Antialiasing, !prefs->FilledView);
}

void MainWindow::ZoomCanvas(float factor)
{
    ui->ewEdit->ZoomBy(factor);
}

void MainWindow::on_actionZoom_In_triggered()
{
    ZoomCanvas(1.25f);
}

void MainWindow::on_actionZoom_Out_triggered()
{
    ZoomCanvas(0.8f);
}

void MainWindow::FrameSelection()
{
    Rect2 box;
    bool started = false;
    auto unite = [&](Shape* shape)
    {
        if (!shape)
            return;
        shape->AccumulateBounds(XForm(), box, started, true, true);
    };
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
        const Point2 area = GetAppGlobals().workspace.workAreaSize;
        ui->ewEdit->ZoomToRect(Point2(0.0f, 0.0f), area);
        return;
    }
    ui->ewEdit->ZoomToRect(Point2(box.x, box.y), Point2(box.Right(), box.Top()));
}

void MainWindow::on_actionFrame_Selection_triggered()
{
    FrameSelection();
}

void MainWindow::on_actionShow_Properties_triggered()
{
    shapePropertiesDock->show();
    shapePropertiesDock->raise();
}

void MainWindow::on_actionDebug_Drawing_triggered(bool checked)
{
    CanvasDebug.drawing = checked;
    ui->ewEdit->update();
    for (QAction* action :
         {ui->actionDebug_BezierPoints, ui->actionDebug_BoundingBox, ui->actionDebug_ClosingPrim})
        action->setVisible(checked);
}

void MainWindow::on_actionDebug_BezierPoints_triggered(bool checked)
{
    CanvasDebug.bezierPoints = checked;
    update();
    ui->ewEdit->update();
}

void MainWindow::on_actionDebug_BoundingBox_triggered(bool checked)
{
    CanvasDebug.boundingBox = checked;
    update();
    ui->ewEdit->update();
}

void MainWindow::on_actionDebug_ClosingPrim_triggered(bool checked)
{
    CanvasDebug.closingPrimitives = checked;
    update();
    ui->ewEdit->update();
}

// --- units and handles ---

void MainWindow::pbUnits_clicked(bool)
{
    QTimer::singleShot(10, this, &MainWindow::SwitchUnits);
}

void MainWindow::SwitchUnits()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    Units& units = GetAppGlobals().units;
    prefs->SetSupportHeight(float(ui->sbSupportHeight->value()) / units.lengthFactor);
    // Lengths swap between millimetres and inches; speeds keep their time
    // base, and inch speeds go back to millimetres.
    static const int next[6] = {4, 5, 0, 1, 0, 1};
    const int current = prefs->GetDefaultUnits();
    const int system = current >= 0 && current <= 5 ? next[current] : 0;
    units.SetUnits(system);
    GetAppGlobals().designUnits.SetUnits(system);
    prefs->SetDefaultUnits(system);
    UpdateUnitLabels();
    textOptions->OnUnitsChanged();
    LaserEvent::Send(LaserEvent_Repaint);
}

void MainWindow::ShowMove_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowMoveHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void MainWindow::ShowScale_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowScaleHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void MainWindow::ShowRotate_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowRotateHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void MainWindow::ShowShear_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowShearHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void MainWindow::recent_font_timer()
{
    recentTextTimer->stop();
    if (recentText.basename.isEmpty() && recentText.family.isEmpty())
        return;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->AddRecentFont(recentText);
}

void MainWindow::action_measureToolClosed(int) {}

void MainWindow::ShowStatusNumEntry(bool visible)
{
    radiusLabel->setVisible(visible);
    radiusEntry->setVisible(visible);
}

void MainWindow::SetFirstTargetActionChecked(bool checked)
{
    ui->actionSet_First_Target_Position->setChecked(checked);
}

// --- modeless tool dialogs ---

bool MainWindow::ShowModeless(QDialog* dialog, const QList<QWidget*>& keepEnabled, ModelessCallback callback)
{
    if (!dialog || modelessDialog)
        return false;
    modelessDialog = dialog;
    modelessCallback = callback;
    modelessClosedFunction = nullptr;
    connect(dialog, &QDialog::finished, this, &MainWindow::modeless_closed);
    for (QObject* child : children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == dialog || widget->isWindow() || keepEnabled.contains(widget))
            continue;
        widget->setEnabled(false);
    }
    dialog->show();
    return true;
}

bool MainWindow::ShowModelessTool(QDialog* dialog, QWidget* keepEnabled, ModelessCallback callback)
{
    return ShowModeless(dialog, QList<QWidget*>{keepEnabled}, callback);
}

void MainWindow::modeless_closed(int result)
{
    if (!modelessDialog)
        return;
    if (DebugLogEnabled)
        qDebug() << "Modeless Closed " << result;
    for (QObject* child : children())
    {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow())
            widget->setEnabled(true);
    }
    if (modelessCallback)
        (this->*modelessCallback)(result);
    // The closing of a tool's own editor (the bar-code tool's).
    if (auto closed = std::exchange(modelessClosedFunction, nullptr))
        closed(result);
    QDialog* dialog = modelessDialog;
    modelessDialog = nullptr;
    modelessCallback = nullptr;
    if (dialog)
        dialog->deleteLater();
}

// --- text editing ---

void MainWindow::on_actionEdit_Text_triggered()
{
    ShowEditTextDialog();
}

void MainWindow::ShowEditTextDialog()
{
    // Another modeless dialog keeps the window as it is.
    if (modelessDialog || selection.IsEmpty())
        return;
    Shape* first = selection.Shapes().first();
    if (!first || first->GetType() != ShapeType_Text)
        return;
    const int previousTool = currentTool;
    const int previousSaved = savedTool;
    auto* dialog = new EditTextDialog(this);
    dialog->SetShape(static_cast<TextShape*>(first));
    savedTool = previousTool;
    SetTool(15);
    ui->ewEdit->SetDialogPanLock(true);
    if (!ShowModelessTool(dialog, ui->centralWidget, &MainWindow::Edit_Text_closed_callback))
    {
        ui->ewEdit->SetDialogPanLock(false);
        SetTool(previousTool);
        savedTool = previousSaved;
        delete dialog;
    }
}

void MainWindow::Edit_Text_closed_callback(int result)
{
    SetTool(savedTool);
    ui->ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<EditTextDialog*>(modelessDialog.data());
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
            GetUndoStack()->Push(new UndoEditTextShape(shape, edited));
        }
    }
    textOptions->UpdateControls();
}
