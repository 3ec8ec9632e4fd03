// The arrange commands: align, distribute, same size, move together, page
// and laser positions, flips, mirror across a line, quarter turns, draw
// order, group, ungroup, break apart, and their pop-up menus.
// Locked shapes stay where they are; "left" and "top" follow the device's
// mirrored axes.

#include "app/edit/EditCommands.h"

#include "app/canvas/ArrangeOperations.h"
#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/SelectionPlacement.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "dialogs/jobrun/OriginWidget.h"

#include <cmath>

namespace
{
// True when the device's x axis runs mirrored; false when no preferences are loaded, so callers
// need no null check. The align handlers, the laser position move and RotateSelectionBy ask at
// each call, so a changed preference takes effect on the next command.
bool MirrorX()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX;
}

bool MirrorY()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorY;
}
} // namespace

// --- align ---

void EditCommands::on_actionAlign_Left_triggered()
{
    // The horizontal codes are 0 for the left edge, 1 for the centre and 2 for the right. A
    // mirrored x axis swaps 0 and 2, so "left" stays what the user sees as left. The text names
    // the aligned edge and is not swapped.
    AlignShapesHorizontal(m_window.Selection().Shapes(), MirrorX() ? 2 : 0, QStringLiteral("lefts"));
}

void EditCommands::on_actionAlign_Right_triggered()
{
    AlignShapesHorizontal(m_window.Selection().Shapes(), MirrorX() ? 0 : 2, QStringLiteral("rights"));
}

void EditCommands::on_actionAlign_Top_triggered()
{
    // The vertical codes here run upwards: 2 is the top on an unmirrored device and 0 the bottom.
    // The anchor in on_actionMove_to_Laser_Position_triggered counts the other way, with 0 as the
    // top, so the two numberings must not be exchanged.
    AlignShapesVertical(m_window.Selection().Shapes(), MirrorY() ? 0 : 2, QStringLiteral("tops"));
}

void EditCommands::on_actionAlign_Bottom_triggered()
{
    AlignShapesVertical(m_window.Selection().Shapes(), MirrorY() ? 2 : 0, QStringLiteral("bottoms"));
}

void EditCommands::on_actionAlign_Horizontal_Centers_triggered()
{
    // Shapes share a horizontal centre line when their y centres agree, so this goes through the
    // vertical helper, and the vertical centres go through the horizontal one. Code 1, the middle,
    // is the same under a mirrored axis and needs no swap.
    AlignShapesVertical(m_window.Selection().Shapes(), 1, QStringLiteral("horizontal centers"));
}

void EditCommands::on_actionAlign_Vertical_Centers_triggered()
{
    AlignShapesHorizontal(m_window.Selection().Shapes(), 1, QStringLiteral("vertical centers"));
}

void EditCommands::on_actionAlign_Centers_triggered()
{
    AlignShapeCenters(m_window.Selection().Shapes());
}

void EditCommands::on_actionAlign_Horizontally_triggered()
{
    // The menu holds the form's own actions, so a chosen entry runs the same handler as its
    // button. Lining up along a horizontal row means matching tops, centres or bottoms, which is
    // why the vertical alignments appear here.
    RunActionMenu({ui.actionAlign_Top, ui.actionAlign_Horizontal_Centers, ui.actionAlign_Bottom});
}

void EditCommands::on_actionAlign_Vertically_triggered()
{
    RunActionMenu({ui.actionAlign_Left, ui.actionAlign_Vertical_Centers, ui.actionAlign_Right});
}

// --- distribute, same size, together ---

void EditCommands::on_actionDistribute_Horizontal_Centered_triggered()
{
    // The first argument picks the spacing rule, 0 for centres and 1 for spaced; the last picks
    // the axis, 0 for horizontal and 1 for vertical. Both are plain numbers, so swapping them
    // would still compile and give another command.
    DistributeShapes(0, m_window.Selection().Shapes(), QStringLiteral("horizontal centers"), 0);
}

void EditCommands::on_actionDistribute_Horizontal_Spaced_triggered()
{
    DistributeShapes(1, m_window.Selection().Shapes(), QStringLiteral("horizontal spaced"), 0);
}

void EditCommands::on_actionDistribute_Vertical_Centered_triggered()
{
    DistributeShapes(0, m_window.Selection().Shapes(), QStringLiteral("vertical centers"), 1);
}

void EditCommands::on_actionDistribute_Vertical_Spaced_triggered()
{
    DistributeShapes(1, m_window.Selection().Shapes(), QStringLiteral("vertical spaced"), 1);
}

void EditCommands::on_actionDistribute_Horizontally_triggered()
{
    RunActionMenu({ui.actionDistribute_Horizontal_Spaced, ui.actionDistribute_Horizontal_Centered});
}

void EditCommands::on_actionDistribute_Vertically_triggered()
{
    RunActionMenu({ui.actionDistribute_Vertical_Spaced, ui.actionDistribute_Vertical_Centered});
}

void EditCommands::on_actionMake_same_width_triggered()
{
    MakeSameWidth(m_window.Selection().Shapes());
}

void EditCommands::on_actionMake_same_height_triggered()
{
    MakeSameHeight(m_window.Selection().Shapes());
}

void EditCommands::on_actionMove_H_Together_triggered()
{
    // The axis is passed as a character, 'h' or 'v', unlike the 0 and 1 that DistributeShapes
    // takes.
    MoveShapesTogether(m_window.Selection().Shapes(), 'h');
}

void EditCommands::on_actionMove_V_Together_triggered()
{
    MoveShapesTogether(m_window.Selection().Shapes(), 'v');
}

// --- page positions ---

void EditCommands::on_actionMove_to_Upper_Left_triggered()
{
    // The two signs name the corner: -1 is left and 1 right, then 1 is upper and -1 lower, and 0,
    // 0 is the centre. The signs go over as named, with no mirror swap in the handlers. The last
    // argument is false in the page position handlers and true in the laser ones.
    MoveToCorner(m_window.Selection().Shapes(), -1, 1, false);
}

void EditCommands::on_actionMove_to_Upper_Right_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), 1, 1, false);
}

void EditCommands::on_actionMove_to_Lower_Left_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), -1, -1, false);
}

void EditCommands::on_actionMove_to_Lower_Right_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), 1, -1, false);
}

void EditCommands::on_actionMove_to_Page_Center_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), 0, 0, false);
}

void EditCommands::on_actionMove_to_Left_triggered()
{
    // One of the two signs is zero for an edge: -1, 0 is left, 1, 0 right, 0, 1 top and 0, -1
    // bottom.
    MoveToEdge(m_window.Selection().Shapes(), -1, 0, false);
}

void EditCommands::on_actionMove_to_Right_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), 1, 0, false);
}

void EditCommands::on_actionMove_to_Top_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), 0, 1, false);
}

void EditCommands::on_actionMove_to_Bottom_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), 0, -1, false);
}

void EditCommands::on_actionMove_to_Laser_Position_triggered()
{
    if (m_window.Selection().IsEmpty())
        return;
    // The box spans the whole selection, locked shapes included, though only the unlocked ones
    // move at the end. The anchor is therefore a point of what the user sees selected.
    const Rect2 box = GetShapeListBounds(m_window.Selection().Shapes());
    // Without an anchor widget the selection's centre goes to the target.
    ALIGN_H horizontal = ALIGN_H_Center;
    ALIGN_V vertical = ALIGN_V_Middle;
    if (OriginWidget* widget = m_window.AnchorWidget())
        widget->GetOrigin(horizontal, vertical);
    int h = int(horizontal);
    int v = int(vertical);
    // Under a mirrored axis the opposite edge is meant: 2 - h turns 0 into 2 and 2 into 0, and the
    // middle stays 1.
    if (MirrorX() && h != 1)
        h = 2 - h;
    if (MirrorY() && v != 1)
        v = 2 - v;
    // y points up: the top edge (0) is the larger y.
    const float x = h == 0 ? box.x : (h == 1 ? box.x + box.width * 0.5f : box.x + box.width);
    // With box.y 10 and height 20 the anchor's y is 30 for the top, 20 for the middle and 10 for
    // the bottom.
    const float y = v == 0 ? box.y + box.height : (v == 1 ? box.y + box.height * 0.5f : box.y);
    const Point2 anchor(x, y);

    const Point2 active = GetAppGlobals().workspace.activeSize;
    // The middle of the workspace is the fallback target, used when there is no protocol or
    // machine control, or when the position can't be read. A 400 by 300 workspace gives (200,
    // 150).
    Point2 target(active.x * 0.5f, active.y * 0.5f);
    Core_MachineControl* machineControl = m_window.MachineControl();
    if (GetCurrentProtocol() && machineControl)
    {
        AxisPosition head;
        // Both axes must be valid before the head replaces the fallback, so the target never mixes
        // a read x with a default y.
        if (machineControl->ReadPosition(head, Core_MachineControl::CurrentOriginType()) && head.X().valid &&
            head.Y().valid)
            target = Point2(head.X().value, head.Y().value);
    }
    // Every unlocked shape gets the same offset, which keeps their arrangement. With the anchor at
    // (30, 20) and the target at (200, 150) they move by (170, 130). If everything is locked, no
    // undo step is pushed.
    const QList<Shape*> unlocked = CollectUnlockedShapes(m_window.Selection().Shapes());
    if (!unlocked.isEmpty())
        GetUndoStack()->Push(new UndoMoveShapes(unlocked, target - anchor));
}

// --- laser positions ---

void EditCommands::on_actionMove_Laser_to_Selection_Center_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), 0, 0, true);
}

void EditCommands::on_actionMove_Laser_to_Upper_Left_of_Selection_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), -1, 1, true);
}

void EditCommands::on_actionMove_Laser_to_Upper_Right_of_Selection_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), 1, 1, true);
}

void EditCommands::on_actionMove_Laser_to_Lower_Left_of_Selection_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), -1, -1, true);
}

void EditCommands::on_actionMove_Laser_to_Lower_Right_of_Selection_triggered()
{
    MoveToCorner(m_window.Selection().Shapes(), 1, -1, true);
}

void EditCommands::on_actionMove_Laser_to_Top_of_Selection_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), 0, 1, true);
}

void EditCommands::on_actionMove_Laser_to_Bottom_of_Selection_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), 0, -1, true);
}

void EditCommands::on_actionMove_Laser_to_Left_of_Selection_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), -1, 0, true);
}

void EditCommands::on_actionMove_Laser_to_Right_of_Selection_triggered()
{
    MoveToEdge(m_window.Selection().Shapes(), 1, 0, true);
}

void EditCommands::on_actionMove_Selection_triggered()
{
    // The null entry becomes a separator between the actions that move the shapes and those that
    // move the laser.
    RunActionMenu({ui.actionMove_to_Page_Center,
                   ui.actionMove_to_Upper_Left,
                   ui.actionMove_to_Upper_Right,
                   ui.actionMove_to_Lower_Left,
                   ui.actionMove_to_Lower_Right,
                   ui.actionMove_to_Laser_Position,
                   ui.actionMove_to_Left,
                   ui.actionMove_to_Right,
                   ui.actionMove_to_Top,
                   ui.actionMove_to_Bottom,
                   nullptr,
                   ui.actionMove_Laser_to_Selection_Center,
                   ui.actionMove_Laser_to_Upper_Left_of_Selection,
                   ui.actionMove_Laser_to_Upper_Right_of_Selection,
                   ui.actionMove_Laser_to_Lower_Left_of_Selection,
                   ui.actionMove_Laser_to_Lower_Right_of_Selection,
                   ui.actionMove_Laser_to_Top_of_Selection,
                   ui.actionMove_Laser_to_Bottom_of_Selection,
                   ui.actionMove_Laser_to_Left_of_Selection,
                   ui.actionMove_Laser_to_Right_of_Selection});
}

// --- flips, mirror, turns ---

void EditCommands::on_actionFlip_Horizontal_triggered()
{
    const QList<Shape*> unlocked = CollectUnlockedShapes(m_window.Selection().Shapes());
    if (unlocked.isEmpty())
        return;
    // The centre comes from the whole selection, so locked shapes shift the axis although they
    // don't flip. Scaling x by -1 about a centre at x 30 takes a point at 10 to 50 and leaves y
    // alone.
    const Point2 centre = GetShapeListBounds(m_window.Selection().Shapes()).Center();
    GetUndoStack()->Push(new UndoScaleShapes(unlocked, Point2(-1.0f, 1.0f), centre));
}

void EditCommands::on_actionFlip_Vertical_triggered()
{
    const QList<Shape*> unlocked = CollectUnlockedShapes(m_window.Selection().Shapes());
    if (unlocked.isEmpty())
        return;
    const Point2 centre = GetShapeListBounds(m_window.Selection().Shapes()).Center();
    GetUndoStack()->Push(new UndoScaleShapes(unlocked, Point2(1.0f, -1.0f), centre));
}

// Reflects the selection across a straight line that is itself part of the selection. The line is
// the last shape collected; it serves only as the axis and is taken out of the list handed to the
// undo step. Anything unsuitable as a line ends the command without a change.
void EditCommands::on_actionMirror_Across_Line_triggered()
{
    QList<Shape*> shapes = CollectArrangeShapes(m_window.Selection().Shapes(), false, true);
    if (shapes.isEmpty())
        return;
    Shape* lineShape = shapes.takeLast();
    if (lineShape->GetType() != ShapeType_Path)
        return;
    auto* line = static_cast<PathShape*>(lineShape);
    // A single primitive is required, since a path of several segments gives no one axis.
    if (line->PrimCount() != 1)
        return;
    const PathPrim& prim = line->Prim(0);
    const XForm world = line->GetWorldTransform();
    const PathVertex& start = line->Vertex(prim.start);
    const PathVertex& end = line->Vertex(prim.end);
    // The vertices are in the path's own coordinates, while the mirror acts on the document, so
    // the ends and handles go through the world transform first.
    const Point2 p0 = world.Map(start.Pos());
    const Point2 p1 = world.Map(end.Pos());
    if (prim.IsBezier())
    {
        const Point2 c0 = world.Map(start.OutHandle());
        const Point2 c1 = world.Map(end.InHandle());
        // A curve still counts as a line when it is nearly flat: its points at a quarter, half and
        // three quarters of the way must lie within 0.25 of the line through its ends.
        for (float t : {0.25f, 0.5f, 0.75f})
        {
            if (DistanceToLine(BezierPoint(p0, c0, c1, p1, t), p0, p1) > 0.25f)
                return;
        }
    }
    // The list was non-empty before the line was taken out; it is empty here when the line was the
    // only shape, and then there is nothing to mirror.
    if (shapes.isEmpty())
        return;
    // Reflection across the line through p0 and p1.
    const double angle = std::atan2(double(p1.y - p0.y), double(p1.x - p0.x));
    // A reflection uses twice the line's angle, so drawing the line from either end gives the same
    // result: the angles differ by half a turn, the doubled ones by a full turn.
    const double c = std::cos(2.0 * angle);
    const double s = std::sin(2.0 * angle);
    // The translation keeps p0 fixed. For a vertical line at x 5, c is -1 and s is 0, so tx is 10
    // and ty is 0, and x becomes 10 - x with y unchanged. The work is done in double and narrowed
    // to float only for the transform.
    const double tx = double(p0.x) - (c * double(p0.x) + s * double(p0.y));
    const double ty = double(p0.y) - (s * double(p0.x) - c * double(p0.y));
    const XForm mirror = XForm(float(c), float(s), float(s), float(-c), float(tx), float(ty));
    GetUndoStack()->Push(new UndoMirrorShapes(shapes, mirror));
}

void EditCommands::RotateSelectionBy(float radians)
{
    const QList<Shape*> unlocked = CollectUnlockedShapes(m_window.Selection().Shapes());
    if (unlocked.isEmpty())
        return;
    const Point2 centre = GetShapeListBounds(m_window.Selection().Shapes()).Center();
    // One mirrored axis reverses the sense of a turn on screen, so the angle is negated. Two
    // mirrored axes amount to a half turn, which keeps the sense, hence the test for inequality.
    const float angle = MirrorX() != MirrorY() ? -radians : radians;
    GetUndoStack()->Push(new UndoRotateShapes(unlocked, angle, centre));
}

void EditCommands::on_actionRotate_90_Clockwise_triggered()
{
    // Clockwise is the positive angle in this convention; any mirror correction is left to
    // RotateSelectionBy and must not be made here as well.
    RotateSelectionBy(float(M_PI / 2.0));
}

void EditCommands::on_actionRotate_90_Counter_Clockwise_triggered()
{
    RotateSelectionBy(float(-M_PI / 2.0));
}

// --- draw order and groups ---

namespace
{
// The two flags give the four commands: forward or backward, by a step or, with toTheEnd, all the
// way to the front or back. A selection with nothing unlocked leaves the undo stack untouched.
void ChangeDrawOrder(const ShapeList& selection, bool forward, bool toTheEnd)
{
    const QList<Shape*> unlocked = CollectUnlockedShapes(selection.Shapes());
    if (unlocked.isEmpty())
        return;
    GetUndoStack()->Push(new UndoChangeDrawOrder(unlocked, forward, toTheEnd));
}
} // namespace

void EditCommands::on_actionPush_forward_in_draw_order_triggered()
{
    ChangeDrawOrder(m_window.Selection(), true, false);
}

void EditCommands::on_actionPush_backward_in_draw_order_triggered()
{
    ChangeDrawOrder(m_window.Selection(), false, false);
}

void EditCommands::on_actionPush_to_front_triggered()
{
    ChangeDrawOrder(m_window.Selection(), true, true);
}

void EditCommands::on_actionPush_to_back_triggered()
{
    ChangeDrawOrder(m_window.Selection(), false, true);
}

void EditCommands::on_actionGroup_triggered()
{
    // Two unlocked shapes are enough to know there is a group to make; the
    // step leaves the locked ones out itself, in its own walk.
    const QList<Shape*> selection = m_window.Selection().Shapes();
    // The count stops at two, so a large selection is not walked to its end. One unlocked shape
    // among several locked ones pushes nothing.
    qsizetype unlocked = 0;
    for (qsizetype i = 0; i < selection.size() && unlocked < 2; ++i)
        if (!selection.at(i)->IsLocked())
            ++unlocked;
    if (unlocked < 2)
        return;
    GetUndoStack()->Push(new UndoGroupShapes(selection, true));
}

void EditCommands::on_actionUngroup_triggered()
{
    QList<Shape*> groups;
    // The groups are gathered first and dissolved by one step afterwards, so the walk is over
    // before the document changes. Locked groups are not collected, and a selection without an
    // unlocked group adds no undo step.
    VisitShapesAhead(m_window.Selection().Shapes(), ShapeLinks,
                     [&groups](Shape* shape)
                     {
                         if (!shape->IsLocked() && shape->GetType() == ShapeType_Group)
                             groups.append(shape);
                     });
    if (groups.isEmpty())
        return;
    GetUndoStack()->Push(new UndoUngroupShapes(groups, true));
}

void EditCommands::on_actionBreak_apart_triggered()
{
    BreakApartShapes(m_window.Selection().Shapes());
}
