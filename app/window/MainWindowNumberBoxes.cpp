// The numeric-edit tool bar: the selection's anchor position, size, scale
// and turn, refreshed with the selection; a typed value becomes one undoable
// move, scale or rotation about the anchor chosen in the anchor widget.

#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/canvas/tools/UITool.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "widgets/ArtBrowser.h"

#include <QAction>

#include <cmath>

namespace
{
// A factor that scales to (almost) nothing would leave a singular
// transform; one of exactly 1 changes nothing. Both are ignored.
bool IgnoredFactor(float factor)
{
    return factor == 1.0f || std::fabs(factor) < 1e-6f;
}

// The anchor chosen in the anchor widget (centre for anything else), stored
// in the preferences whenever it is read.
Point2 ReadAnchorPoint(OriginWidget* anchorWidget, const Rect2& bounds)
{
    ALIGN_H h = ALIGN_H_Center;
    ALIGN_V v = ALIGN_V_Middle;
    if (anchorWidget)
        anchorWidget->GetOrigin(h, v);
    if (h < ALIGN_H_Left || h > ALIGN_H_Right)
        h = ALIGN_H_Center;
    if (v < ALIGN_V_Top || v > ALIGN_V_Bottom)
        v = ALIGN_V_Middle;
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->AnchorH = h;
        prefs->AnchorV = v;
    }
    return bounds.AnchorPoint(h, v);
}
} // namespace

void MainWindow::UpdateSelectionControls()
{
    if (!ui)
        return;
    UITool* tool = ui->ewEdit ? ui->ewEdit->Tool() : nullptr;
    const bool editable = !tool || tool->AllowsCommands();
    // The text tool bar edits what the text tool draws; selected texts
    // reach it through its own selection once it can take them.
    if (!ui->ewEdit || currentTool == 11)
        textOptions->setEnabled(true);
    if (artBrowser)
        artBrowser->SetSelectionAvailable(!selection.IsEmpty());

    if (!selection.IsEmpty())
    {
        const Rect2 bounds = GetShapeListBounds(selection);
        sizeBox->setValues(bounds.width, bounds.height, 0);
        scaleBox->setValues(100.0f, 100.0f, 2);
        const Point2 anchor = ReadAnchorPoint(anchorWidget, bounds);
        positionBox->setValues(anchor.x, anchor.y, 0);
        rotateBox->setValue(0.0f);
    }
    else
    {
        // The boxes show nothing of a selection that is gone.
        positionBox->setValues(0.0f, 0.0f, 0);
        sizeBox->setValues(0.0f, 0.0f, 0);
        scaleBox->setValues(100.0f, 100.0f, 2);
        rotateBox->setValue(0.0f);
    }
    const bool enable = !selection.IsEmpty() && editable;
    ui->actionLock_Aspect->setEnabled(enable);
    anchorWidget->setEnabled(enable);
    ui->actionOptimize_selected_shapes->setEnabled(enable);
}

void MainWindow::OnXYControlChanged(QXYControl* control, bool isX, float value)
{
    if (!GetCurrentProject() || selection.IsEmpty())
        return;
    const QList<Shape*> shapes = selection.Shapes();
    const bool lock = ui->actionLock_Aspect->isChecked();
    const Rect2 bounds = GetShapeListBounds(shapes);
    const Point2 anchor = ReadAnchorPoint(anchorWidget, bounds);
    Point2 scale(1.0f, 1.0f);
    UndoNode* step = nullptr;

    if (control == sizeBox)
    {
        float factor = 1.0f;
        if (isX)
        {
            factor = bounds.width != 0.0f ? value / bounds.width : 1.0f;
            scale.x = factor;
            if (lock)
                scale.y = factor;
        }
        else
        {
            factor = bounds.height != 0.0f ? value / bounds.height : 1.0f;
            scale.y = factor;
            if (lock)
                scale.x = factor;
        }
        if (IgnoredFactor(factor))
            return;
        step = new UndoScaleShapes(shapes, scale, anchor);
    }
    else if (control == positionBox)
    {
        if (isX)
        {
            if (value == anchor.x)
                return;
            step = new UndoMoveShapes(shapes, Point2(value - anchor.x, 0.0f));
        }
        else
        {
            if (value == anchor.y)
                return;
            step = new UndoMoveShapes(shapes, Point2(0.0f, value - anchor.y));
        }
    }
    else if (control == scaleBox)
    {
        const float factor = value / 100.0f;
        if (IgnoredFactor(factor))
            return;
        if (isX)
        {
            scale.x = factor;
            if (lock)
                scale.y = factor;
        }
        else
        {
            scale.y = factor;
            if (lock)
                scale.x = factor;
        }
        step = new UndoScaleShapes(shapes, scale, anchor);
    }
    if (step)
        GetUndoStack()->Push(step);
}

void MainWindow::OnNumEditChanged(QNumEdit* edit, float value)
{
    if (!GetCurrentProject() || selection.IsEmpty())
        return;
    const QList<Shape*> shapes = selection.Shapes();
    const Point2 anchor = ReadAnchorPoint(anchorWidget, GetShapeListBounds(shapes));
    if (edit != rotateBox || value == 0.0f)
        return;
    // One mirrored axis turns the view's sense of rotation round.
    float angle = value;
    if (const DeviceRecord* device = GetCurrentDevice(); device && device->mirrorX != device->mirrorY)
        angle = -angle;
    GetUndoStack()->Push(new UndoRotateShapes(shapes, angle * 0.017453292f, anchor));
    LaserEvent::Send(LaserEvent_ToolRefresh);
}
