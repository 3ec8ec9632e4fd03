// Which edit, arrange, image and layer commands can be used right now: the
// enabled state of those actions and of the four selection number boxes,
// from the selection state, the canvas tool, the clipboard and the selected
// layer row. Enabled states only; nothing is shown, hidden or triggered.

#include "app/window/MainWindow.h"
#include "app/document/DocumentController.h"

#include "app/canvas/ArrangeOperations.h"
#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/canvas/tools/UITool.h"
#include "widgets/QDragTreeWidget.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/services/SelectionPlacement.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTreeWidget>

#include <initializer_list>

namespace
{
// Turns a whole set of actions on or off by one condition; a null pointer in the list would crash
// here.
void Enable(std::initializer_list<QAction*> actions, bool on)
{
    for (QAction* action : actions)
        action->setEnabled(on);
}

// What Paste can take: the system clipboard's formats, or the window's own
// copies.
bool ClipboardHasShapes(const ShapeList& internalCopies)
{
    // With no preferences object the check falls through to the system clipboard. The window's own
    // copies count when the preferences exist and turn the system clipboard off.
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && !prefs->UseSystemClipboard)
        return !internalCopies.IsEmpty();
    // The clipboard may hand back no data at all, hence the null test before the formats are asked
    // for. Plain text is enough to enable Paste, even if it holds no shapes.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasImage() || data->hasFormat(QStringLiteral("Kerfwerks/shapeList")) ||
                    data->hasText() || data->hasFormat(QStringLiteral("image/svg+xml")));
}

// One shape whose outline is more than one contour.
bool SingleOutlineOfContours(const QList<Shape*>& shapes)
{
    // The size test also guards first(), which must not be called on an empty list.
    if (shapes.size() != 1)
        return false;
    const PathShape* path = shapes.first()->GetPath();
    return path && path->HasContourBreaks();
}
} // namespace

// Takes a snapshot: the flags are worked out afresh from the selection, tool and clipboard of this
// moment, so it has to run again after any of them changes. Most conditions combine a selection
// flag with `e`, the current tool's permission.
void MainWindow::UpdateActionStates()
{
    // Does nothing until the form exists, since all the actions belong to it.
    if (!ui)
        return;
    const QList<Shape*>& shapes = selection.Shapes();
    // Must come before GetSelectionState, which takes no list: the flags read below would
    // otherwise describe an earlier selection.
    UpdateSelectionState(shapes);
    const SelectionState& s = GetSelectionState();
    UITool* tool = ui->ewEdit->Tool();
    // A canvas without a tool counts as allowing commands; a tool can veto them through
    // AllowsCommands.
    const bool e = !tool || tool->AllowsCommands();
    const qsizetype count = shapes.size();
    const bool one = s.any && !s.several;
    // One movable shape is enough: with three shapes, two of them immovable, allImmovable is false
    // and the transforms stay enabled.
    const bool transformable = s.any && !s.allImmovable && e;
    Ui_MainWindow& f = *ui;

    // Stays enabled even with nothing selected.
    f.actionFrame_Selection->setEnabled(true);
    // Copy and the laser moves leave out `e`, so they stay available while the tool blocks the
    // other commands; they need just a selection.
    f.actionCopy->setEnabled(s.any);
    Enable({f.actionMove_Laser_to_Selection_Center, f.actionMove_Laser_to_Top_of_Selection,
            f.actionMove_Laser_to_Bottom_of_Selection, f.actionMove_Laser_to_Left_of_Selection,
            f.actionMove_Laser_to_Right_of_Selection, f.actionMove_Laser_to_Lower_Left_of_Selection,
            f.actionMove_Laser_to_Upper_Left_of_Selection, f.actionMove_Laser_to_Lower_Right_of_Selection,
            f.actionMove_Laser_to_Upper_Right_of_Selection},
           s.any);
    // Also independent of the tool. A selection with one locked and one unlocked shape enables
    // both actions.
    f.actionLock_Selected_Shapes->setEnabled(s.anyUnlocked);
    f.actionUnlock_Selected_Shapes->setEnabled(s.anyLocked);
    Enable({f.actionCut, f.actionDelete, f.actionDuplicate}, s.any && e);
    // Paste needs no selection. `e` is tested first, so the clipboard is not queried while the
    // tool blocks commands.
    Enable({f.actionPaste, f.actionPaste_in_place}, e && ClipboardHasShapes(m_documentController->clipboardShapes));
    Enable({f.actionPush_backward_in_draw_order, f.actionPush_forward_in_draw_order, f.actionPush_to_front,
            f.actionPush_to_back, f.actionRefresh_Image, f.actionReplace_Image, f.actionReplace_Image_To_Fit,
            f.actionGrid_Array, f.actionCircularArray, f.actionWarp_Selection, f.actionDeform_Selection,
            f.actionTaper_Warp, f.actionRubber_band_outline_from_selection},
           s.any && e);

    // The boxes are of two classes, so the casts give the list one element type. There is no null
    // check: all four must be built before this runs with a form.
    for (QWidget* box : {static_cast<QWidget*>(sizeBox), static_cast<QWidget*>(positionBox),
                         static_cast<QWidget*>(scaleBox), static_cast<QWidget*>(rotateBox)})
        box->setEnabled(transformable);
    Enable({f.actionFlip_Horizontal,
            f.actionFlip_Vertical,
            f.actionRotate_90_Clockwise,
            f.actionRotate_90_Counter_Clockwise,
            f.actionTwo_Point_Rotate_Scale,
            f.actionMove_Selection,
            f.actionMove_to_Lower_Left,
            f.actionMove_to_Lower_Right,
            f.actionMove_to_Upper_Left,
            f.actionMove_to_Upper_Right,
            f.actionMove_to_Left,
            f.actionMove_to_Right,
            f.actionMove_to_Top,
            f.actionMove_to_Bottom,
            f.actionMove_to_Page_Center,
            f.actionMove_to_Laser_Position,
            f.actionDock_Left,
            f.actionDock_Right,
            f.actionDock_Up,
            f.actionDock_Down},
           transformable);

    // Aligning asks for several shapes but not for movable ones, unlike the matching of sizes and
    // the moves together below.
    Enable({f.actionAlignment_Tools, f.actionAlign_Centers, f.actionAlign_Bottom, f.actionAlign_Top,
            f.actionAlign_Left, f.actionAlign_Right, f.actionAlign_Horizontal_Centers,
            f.actionAlign_Vertical_Centers, f.actionAlign_Vertically, f.actionAlign_Horizontally},
           s.several && e);
    Enable(
        {f.actionMove_H_Together, f.actionMove_V_Together, f.actionMake_same_width, f.actionMake_same_height},
        s.several && !s.allImmovable && e);
    // Needs at least three shapes, because two have none between them to space out.
    Enable({f.actionDistribute_Vertically, f.actionDistribute_Horizontally,
            f.actionDistribute_Horizontal_Centered, f.actionDistribute_Horizontal_Spaced,
            f.actionDistribute_Vertical_Centered, f.actionDistribute_Vertical_Spaced},
           s.moreThanTwo && e);

    // Two movable shapes are the minimum, so three selected shapes with one movable leave Group
    // off. Arrays are accepted if there are none in the selection or the oneArray flag is set.
    f.actionGroup->setEnabled(s.several && s.movableCount >= 2 && (s.oneArray || s.arrayCount == 0) && e);
    f.actionUngroup->setEnabled(s.unlockedGroup && e);
    Enable({f.actionClose_Path, f.actionClose_selected_shapes_with_tolerance}, s.openPath && e);
    f.actionAuto_Join_selected_shapes->setEnabled(s.twoOpenPaths && e);
    f.actionConvert_to_Path->setEnabled(s.unlockedPrimitive && e);
    f.actionConvert_to_Bitmap->setEnabled(s.anyNonBitmap && e);
    f.actionBreak_apart->setEnabled(s.noGroupOrBitmap && s.movableCount >= 1 && e);
    f.actionApply_Path_to_Text->setEnabled(s.textAndCarrier && e);
    // The canvas context menu applies the same CanApplyCropPath test when it sets these two
    // actions, but without `e`.
    Enable({f.actionApply_Crop_Path_to_Image, f.actionCrop_Image}, CanApplyCropPath(shapes) && e);
    f.actionCopy_Along_Path->setEnabled(s.twoLastOutlined && e);
    // Needs a line to mirror across besides something to mirror, hence several shapes; a nearly
    // straight curve passes as the line.
    f.actionMirror_Across_Line->setEnabled(s.several && (s.straightLine || s.nearlyStraightCurve) && e);
    // One shape that is not a bitmap is enough. Offset accepts immovable shapes, while resizing
    // slots also needs a movable one.
    f.actionOffset->setEnabled(s.any && !s.allBitmaps && e);
    f.actionResize_Slots->setEnabled(s.any && !s.allImmovable && !s.allBitmaps && e);
    Enable({f.actionSet_First_Target_Position, f.actionSet_Second_Target_Position}, one && e);
    // Two ways in: two or more shapes, all fillable, or a single path with contour breaks. A
    // single path of one contour leaves Weld off.
    f.actionWeld_Shapes->setEnabled(e && ((s.allFillable && count >= 2) || SingleOutlineOfContours(shapes)));
    f.actionCut_Shapes->setEnabled(s.lastClosed && e);
    Enable({f.actionBoolean_Tools, f.actionUnion, f.actionSubtract, f.actionIntersection}, s.twoClosed && e);
    Enable({f.actionTrace_Image, f.actionSave_Processed_Bitmap}, one && s.allBitmaps && e);
    f.actionAdjust_Image->setEnabled(s.anyBitmap && count == 1 && e);
    f.actionSelect_Contained_Shapes->setEnabled(s.singleClosed && e);
    // Goes by the list's size, so two selected shapes already turn it off.
    f.actionSelect_shapes_smaller_than_selected->setEnabled(count == 1 && e);
    // The layer list's selected row.
    Enable({f.actionSelect_layer_vectors, f.actionFlash_layer_shapes},
           !f.tvCutSettings->selectedItems().isEmpty() && e);
}
