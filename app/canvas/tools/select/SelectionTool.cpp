// The selection tool's picking, moving, guide lines, edge scrolling, keys
// and double clicks. Its handles are in SelectionHandles.cpp.

#include "app/canvas/tools/select/SelectionTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/CanvasKeys.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>

namespace
{
// Measured in screen pixels and used twice: as the grab radius around a handle, and as the width
// of the strips along the top and left canvas edges where a press pulls out a guide line.
constexpr float kEdgePixels = 8.0f;
constexpr float kPi = 3.14159265358979f;

// Queried on each call instead of being read from an event, because a drag is also re-evaluated
// from the scroll timer, where no mouse or key event is at hand.
Qt::KeyboardModifiers Held()
{
    return QueryKeyboardModifiers();
}

// In screen pixels. Callers multiply by MmPerPixel before comparing with document distances.
float ClickTolerancePixels()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->GetClickSelTolerance() : 3.0f;
}

float DragThresholdPixels()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->DragSelThreshold : 2.0f;
}

bool ObjectSnapEnabled()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->GetObjSnapEnabled();
}

bool GridSnapEnabled()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->GetGridSnapEnabled();
}

bool InchUnits()
{
    return GetAppGlobals().units.IsInches();
}

// Runs a window command a moment later, from the event loop, so that the
// double click that asked for it has finished first.
void RunCommandLater(MainWindowHooks::Command command)
{
    // The lambda captures the command and not the tool, so it still works if the tool is gone by
    // then. The window is looked up when the timer fires, for the same reason.
    QTimer::singleShot(1,
                       [command]
                       {
                           if (MainWindowHooks* window = GetMainWindowHooks())
                               window->RunCommand(command);
                       });
}

// A snap onto a shape on a hidden layer counts as none.
void ForgetHiddenSnap(SnapResult& snap)
{
    // Just the kind is reset; shape and position keep their old values. Code that reads a snap
    // must therefore test kind first.
    if (snap.shape && snap.shape->IsHidden())
        snap.kind = SnapKind_None;
}
} // namespace

SelectionTool::SelectionTool(EditWindow* owner) : UIToolWithGuides(owner)
{
    ShowShapeControlHint();
}

SelectionTool::~SelectionTool()
{
    // The timer goes first, so no tick can continue the drag while it is being taken back.
    StopScrollTimer();
    // A drag cut short by a tool switch leaves the document as it was.
    DropPreviewStep();
    // MousePress turned the flag on, and the release that would turn it off will not reach this
    // object.
    if (pressed)
        InteractivePreview = false;
    if (hintShown)
    {
        if (MainWindowHooks* window = GetMainWindowHooks())
            window->ClearHighlitMessage();
    }
}

// Called wherever the tool changes the selection. hintShown records that the message in the window
// came from here, so a message put up by someone else is not cleared when there is no hint to
// show.
void SelectionTool::ShowShapeControlHint()
{
    MainWindowHooks* window = GetMainWindowHooks();
    const QList<Shape*> selection = CurrentSelection();
    QString hint;
    if (selection.size() == 1)
    {
        if (selection.first()->GetType() == ShapeType_Rect)
            hint = QCoreApplication::translate(
                "SelectionTool", "Hold the (Ctrl/\u2318) key to show the corner radius control");
        else if (selection.first()->GetType() == ShapeType_Polygon)
            hint = QCoreApplication::translate(
                "SelectionTool", "Hold the (Ctrl/\u2318) key to show the polygon sides control");
    }
    if (!hint.isEmpty())
    {
        if (window)
            window->ShowHighlightMessage(hint, true);
        hintShown = true;
        return;
    }
    if (hintShown && window)
        window->ClearHighlitMessage();
    hintShown = false;
}

// Returns the index in handles of the nearest handle, or -1 if none is within reach. The reach is
// fixed on screen: at 0.5 mm per pixel it is 8 * 0.5 = 4 mm. On equal distances the earlier handle
// wins, since the comparison is strict.
int SelectionTool::HitTestHandles(const Point2& pt) const
{
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < handles.size(); ++i)
    {
        const float d = (handles[i].position - pt).Length();
        if (best < 0 || d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    if (best >= 0 && bestDistance < kEdgePixels * MmPerPixel)
        return best;
    return -1;
}

// The tolerance is in document units. The first shape collected is the candidate; in filled view a
// shape found by its filled area replaces it. The candidate's layer priority is passed as the
// limit for that search, or -1 when there is no candidate or it has no layer.
Shape* SelectionTool::PickShapeAt(const Point2& pt, float tolerance) const
{
    Project* project = GetCurrentProject();
    if (!project)
        return nullptr;
    QList<Shape*> hits;
    project->CollectShapesAt(pt, tolerance, hits, false, true);
    Shape* hit = hits.isEmpty() ? nullptr : hits.first();
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->FilledView)
    {
        qint32 limit = hit && hit->layer ? hit->GetLayerPriority() : -1;
        if (Shape* filled = project->FindFilledShapeAt(pt, limit, false))
            hit = filled;
    }
    return hit;
}

void SelectionTool::StopScrollTimer()
{
    // Zero means that no timer is running; startTimer returns ids other than zero on success.
    if (scrollTimer)
    {
        killTimer(scrollTimer);
        scrollTimer = 0;
    }
}

// Takes back the uncommitted drag step. The step belongs to the tool until MouseRelease hands it
// to the undo stack, so it has to be undone and deleted here.
void SelectionTool::DropPreviewStep()
{
    if (!previewStep)
        return;
    UndoNode* step = previewStep;
    // Cleared before Undo, so that a call back into this method while the shapes change finds
    // nothing and cannot undo or delete the step twice.
    previewStep = nullptr;
    step->Undo();
    delete step;
}

// Ends a press without committing anything. The button is still down at this point, so its later
// release must be swallowed, or it would be handled as the end of a click.
void SelectionTool::AbandonPress()
{
    DropPreviewStep();
    StopScrollTimer();
    if (pressed)
    {
        InteractivePreview = false;
        // The release of the abandoned press does nothing.
        ignoreNextRelease = true;
    }
    pressed = false;
    shapeToSelect = nullptr;
    guideActive = false;
    mode = ModeIdle;
}

// --- press, move, release ---

void SelectionTool::MousePress(const Point2& p)
{
    // ModeNone is the default outcome of a press: it becomes a click or a selection rectangle,
    // resolved in SelectShapesAt on release. The code below changes the mode if a handle, an edge
    // strip or a movable shape was hit.
    mode = ModeNone;
    guideActive = false;
    pressPoint = currentPoint = p;
    pressed = true;
    dragOriginTaken = dragStarted = constrained = ignoreNextRelease = false;
    InteractivePreview = true;
    shapeToSelect = nullptr;

    int h = HitTestHandles(p);
    const bool direct = h >= 0;
    selectionBoxAtPress = selectionBox;

    const Qt::KeyboardModifiers held = Held();
    AppPrefs* prefs = GetAppPrefs();
    // Alt widens the pick radius to three times the object snap distance: a setting of 5 gives 15
    // pixels.
    const float tolerancePixels =
        held.testFlag(Qt::AltModifier) && prefs ? prefs->GetObjSnap() * 3.0f : ClickTolerancePixels();
    pressSnap.Clear();

    if (!direct)
    {
        // Shift and Ctrl away from a handle are meant for changing the selection, so the press
        // stays in ModeNone and neither a guide nor a move can start.
        if (held.testFlag(Qt::ShiftModifier) || held.testFlag(Qt::ControlModifier) || !GetCurrentProject())
            return;
        const Point2 screen = canvas->MapToScreen(p);
        if (screen.x < kEdgePixels || screen.y < kEdgePixels)
        {
            ToolCursors::Set(this, ToolCursors::Line);
            mode = ModeGuide;
            // The nearer edge decides. A press at (300, 4) gives a horizontal guide, one at (4,
            // 300) a vertical one, and a tie in the corner gives a horizontal one.
            guideHorizontal = screen.y <= screen.x;
            return;
        }
        if (Shape* hit = PickShapeAt(p, tolerancePixels * MmPerPixel))
        {
            // An unselected shape is just remembered. It is selected when the drag starts or, for
            // a plain click, on release, so that pressing alone creates no undo step.
            if (!hit->IsSelected())
                shapeToSelect = hit;
            Point2 snapped = p;
            // The adjusted copy is thrown away. What counts is pressSnap, which tells
            // DragSelection what feature of the shape was grabbed.
            SnapPoint(snapped, ObjectSnapEnabled(), GridSnapEnabled(), nullptr, -1, -1, &pressSnap,
                      SnapFlag_NoHandle, false);
            ForgetHiddenSnap(pressSnap);
            if (selectOnDrag)
            {
                // Pressing on a shape acts like grabbing the move handle. With nothing selected
                // there may be no such handle yet; the mode then stays ModeNone until MouseMove
                // has selected the shape and looks for the handle again.
                for (int i = 0; i < handles.size(); ++i)
                {
                    if (handles[i].kind == Handle_Move)
                    {
                        h = i;
                        break;
                    }
                }
            }
        }
        if (h < 0)
        {
            mode = ModeNone;
            return;
        }
    }
    else if (handles[h].kind == Handle_Move)
    {
        // Grabbing the move handle itself counts as holding the centre of the selection, so the
        // centre is what lands on snap targets.
        pressSnap.kind = SnapKind_Center;
        pressSnap.position = selectionBoxAtPress.Center();
        pressSnap.shape = nullptr;
        pressSnap.index = -1;
    }

    grabbedHandle = handles[h];
    // Points from the pointer to the handle: a handle at (10, 10) pressed at (9, 11) gives (1,
    // -1).
    grabOffset = grabbedHandle.position - p;
    mode = grabbedHandle.kind;
    if (mode == Handle_Rotate || mode == Handle_ModelRotate)
        ToolCursors::SetArrow(this);
}

// Runs the hover or drag logic again with the stored points and the modifiers held now. Both
// MouseMove and the scroll timer go through it.
void SelectionTool::Refresh()
{
    UpdateDrag(ToolCursors::Arrow);
}

void SelectionTool::MouseMove(const Point2& p)
{
    if (!pressed)
    {
        pressPoint = p;
        Refresh();
        return;
    }
    if (!dragStarted)
    {
        // The distance is turned into pixels, so the threshold feels the same at any zoom. With
        // 0.1 mm per pixel and a threshold of 2, a move of 0.15 mm is 1.5 pixels and is ignored.
        // currentPoint is not touched until the threshold is passed, so a click still ends exactly
        // at its press point.
        if ((p - pressPoint).Length() / MmPerPixel < DragThresholdPixels())
            return;
        dragStarted = true;
        if (shapeToSelect && selectOnDrag)
        {
            // The selection has to change before the handles are rebuilt, and the rebuilt handles
            // are needed for the search below; a handle taken at the press would belong to the
            // previous selection. MouseRelease does not select the shape a second time, because
            // dragStarted is now set.
            GetUndoStack()->Push(new UndoChangeSelection(shapeToSelect));
            UpdateHandles(false);
            mode = Handle_Move;
            for (const SelectionHandle& handle : std::as_const(handles))
            {
                if (handle.kind == Handle_Move)
                {
                    grabbedHandle = handle;
                    break;
                }
            }
            ShowShapeControlHint();
        }
    }
    currentPoint = p;
    currentScreenPoint = canvas->MapToScreen(p);
    // Both sides are screen coordinates. Top() is the larger y here, the far end of the range that
    // starts at viewRect.y.
    const bool inside = currentScreenPoint.x >= viewRect.x && currentScreenPoint.y >= viewRect.y &&
                        currentScreenPoint.x <= viewRect.Right() && currentScreenPoint.y <= viewRect.Top();
    // Outside the view the timer keeps panning even if the pointer rests, as no further move
    // events come then. It is started once, not again on each move.
    if (inside)
        StopScrollTimer();
    else if (!scrollTimer)
        scrollTimer = startTimer(30, Qt::PreciseTimer);
    Refresh();
    repaintRequest = true;
}

void SelectionTool::MouseRelease(const Point2& p)
{
    InteractivePreview = false;
    // A click on an unselected shape that never became a drag. Whatever mode follows, the shape is
    // selected here first.
    if (!dragStarted && shapeToSelect && selectOnDrag)
    {
        GetUndoStack()->Push(new UndoChangeSelection(shapeToSelect));
        UpdateHandles(false);
        ShowShapeControlHint();
    }
    shapeToSelect = nullptr;
    guideActive = false;
    if (ignoreNextRelease)
    {
        ignoreNextRelease = false;
        pressed = false;
        return;
    }
    // A release whose press another tool had (a switch mid-drag) is no click.
    if (!pressed)
        return;
    // Brings the drag up to the release point, so the step pushed below matches where the button
    // came up. It must run while pressed is still true, or it would be treated as hovering. It can
    // also restart the scroll timer when the pointer is outside, which is why the timer is stopped
    // after it.
    MouseMove(p);
    pressed = false;
    StopScrollTimer();
    const float dragDistance = (pressPoint - currentPoint).Length();

    if (GetCurrentProject() && (mode == ModeNone || mode == ModeIdle))
    {
        SelectShapesAt(dragDistance);
    }
    else if (mode == Handle_Move || mode == Handle_Scale || mode == Handle_Rotate || mode == Handle_Shear ||
             mode == Handle_ModelScale || mode == Handle_ModelRotate)
    {
        // The last preview becomes the undo step, and ownership passes to the stack. The pointer
        // is cleared before Push, so that DropPreviewStep can no longer undo or delete a committed
        // step. A press on a handle without a drag leaves no step, and nothing is pushed.
        if (UndoNode* step = previewStep)
        {
            previewStep = nullptr;
            GetUndoStack()->Push(step);
        }
    }
    else if (mode == ModeGuide)
    {
        CreateGuideLine();
    }
    // The comparison is exact: Ctrl alone gives true, Ctrl together with Shift gives false.
    UpdateHandles(Held() == Qt::KeyboardModifiers(Qt::ControlModifier));
    mode = ModeIdle;
}

// Turns the dragged edge line into a real path 80000 units long. Only the coordinate across the
// line matters: a horizontal guide takes its y from currentPoint, which DragGuide may already have
// snapped.
void SelectionTool::CreateGuideLine()
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    const Point2 s = canvas->MapToScreen(currentPoint);
    // Dropped back onto the edge it came from.
    if (guideHorizontal ? s.y < kEdgePixels : s.x < kEdgePixels)
        return;
    auto* guide = new PathShape;
    if (guideHorizontal)
        guide->AppendLine(Point2(-40000.0f, currentPoint.y), Point2(40000.0f, currentPoint.y));
    else
        guide->AppendLine(Point2(currentPoint.x, -40000.0f), Point2(currentPoint.x, 40000.0f));
    // The first tool layer.
    guide->layer = GetCutSetting(30);
    guide->InvalidateGeometry();
    GetUndoStack()->Push(
        new UndoImportShape(guide, QCoreApplication::translate("SelectionTool", "Add Guide Line"), nullptr));
}

// Handles both clicks and selection rectangles. The distance from press to release decides, so a
// rectangle dragged out and brought back to its start counts as a click.
void SelectionTool::SelectShapesAt(float dragDistance)
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    QList<Shape*> hits;
    if (dragDistance / MmPerPixel < DragThresholdPixels())
    {
        QList<Shape*> found;
        project->CollectShapesAt(pressPoint, ClickTolerancePixels() * MmPerPixel, found, false, true);
        Shape* hit = found.isEmpty() ? nullptr : found.first();
        const AppPrefs* prefs = GetAppPrefs();
        if (prefs && prefs->FilledView)
        {
            qint32 limit = hit && hit->layer ? hit->GetLayerPriority() : -1;
            if (Shape* filled = project->FindFilledShapeAt(currentPoint, limit, false))
                hit = filled;
        }
        if (hit)
            hits.append(hit);
    }
    else
    {
        const Rect2 band(pressPoint, currentPoint);
        // Dragging leftwards also takes shapes the rectangle merely touches. From (100, 50) to
        // (60, 80) the x direction is -40, if the axis is not mirrored. DrawSelectionRect makes
        // the same test for its colour, so the two must change together.
        const Point2 direction = AppPrefs::ApplyAxisMirror(currentPoint - pressPoint);
        if (direction.x < 0.0f)
        {
            project->CollectShapesTouchingRect(band, hits, false);
        }
        else
        {
            project->CollectShapesInRect(band, hits, false);
        }
    }

    const QList<Shape*> selection = CurrentSelection();
    const Qt::KeyboardModifiers held = Held();
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    // Example with A and B selected and B and C hit: no modifier gives B, C; Shift adds and gives
    // A, B, C; Ctrl toggles and gives A, C; Shift with Ctrl removes and gives A.
    QList<Shape*> result = selection;
    if (!shift && !ctrl)
    {
        // Clicking on nothing with nothing selected, or again on the one selected shape, leaves no
        // undo step.
        if (selection.isEmpty() && hits.isEmpty())
            return;
        if (selection.size() == 1 && hits.size() == 1 && hits.first() == selection.first())
            return;
        result = hits;
    }
    else
    {
        // With a modifier held, missing every shape keeps the selection; without one it clears it.
        if (hits.isEmpty())
            return;
        for (Shape* hit : std::as_const(hits))
        {
            const bool selected = result.contains(hit);
            if (shift && ctrl)
            {
                if (selected)
                    result.removeAll(hit);
            }
            else if (shift)
            {
                if (!selected)
                    result.append(hit);
            }
            else if (selected)
            {
                result.removeAll(hit);
            }
            else
            {
                result.append(hit);
            }
        }
    }
    // QList compares in order, so the same shapes in another order count as a change.
    if (result != selection)
        GetUndoStack()->Push(new UndoChangeSelection(result));
    ShowShapeControlHint();
}

bool SelectionTool::IsBusy()
{
    return pressed;
}

// --- the drag ---

void SelectionTool::UpdateDrag(int defaultCursor)
{
    if (!pressed)
    {
        UpdateHover(defaultCursor);
        return;
    }
    switch (mode)
    {
    case Handle_Move:
        DragSelection();
        break;
    case ModeGuide:
        DragGuide();
        break;
    case Handle_Scale:
    case Handle_Rotate:
    case Handle_Shear:
    case Handle_TextBend:
    case Handle_CornerRadius:
    case Handle_PolygonSides:
    case Handle_ModelScale:
    case Handle_ModelRotate:
        DragHandle();
        break;
    default:
        break;
    }
}

void SelectionTool::DragSelection()
{
    // Until the pointer passed the threshold the press is a click.
    if (!dragStarted)
        return;
    // Each call starts again from the original positions: the last preview is undone and a new
    // step made for the whole offset. Moving to 5 mm and then to 8 mm gives one step of 8, not 5
    // plus 3.
    DropPreviewStep();
    if (hintShown)
    {
        if (MainWindowHooks* window = GetMainWindowHooks())
            window->ClearHighlitMessage();
        hintShown = false;
    }
    constrained = false;
    Point2 drag = currentPoint;
    Point2 offset = drag - pressPoint;
    const Qt::KeyboardModifiers held = Held();
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    // Ctrl inverts the object snap setting for as long as it is held: with snapping on it suspends
    // it, with snapping off it enables it. Shift skips snapping altogether, since the direction is
    // constrained instead.
    if (!shift && ctrl != ObjectSnapEnabled())
    {
        // Happens once per drag, after the pointer has moved by the click tolerance. If a node at
        // (10, 5) was pressed at (10.3, 5), pressPoint becomes (10, 5), and a pointer at (20, 5)
        // then moves the shape by 10 instead of 9.7, putting the node under the pointer. Grid
        // snaps are left out, as they are no feature of the shape.
        if (!dragOriginTaken && offset.Length() >= ClickTolerancePixels() * MmPerPixel)
        {
            // The grabbed feature follows the pointer exactly from now on.
            if (pressSnap.kind != SnapKind_None && pressSnap.kind != SnapKind_Grid)
                pressPoint = pressSnap.position;
            dragOriginTaken = true;
        }
        hoverSnap.Clear();
        // A press that caught no feature has no point of its own to snap, so just the box snapping
        // below applies.
        if (pressSnap.kind != SnapKind_None)
        {
            Point2 snapped = drag;
            SnapPoint(snapped, true, GridSnapEnabled(), pressSnap.shape, -1, -1, &hoverSnap,
                      SnapFlag_NoHandle, true);
            ForgetHiddenSnap(hoverSnap);
        }
        SnapBoxToShapes(held.testFlag(Qt::AltModifier), hoverSnap, offset, drag);
        ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::Arrow);
        if (hoverSnap.kind != SnapKind_None)
            drag = hoverSnap.position;
        // A guide can fix one axis even when hoverSnap has no kind. A horizontal guide then sets y
        // and leaves x with the pointer, and a vertical one does the reverse.
        if (guideActive)
        {
            if (horizontalGuide)
                drag.y = hoverSnap.position.y;
            if (verticalGuide)
                drag.x = hoverSnap.position.x;
        }
        // Computed again because both ends may have moved: drag by snapping, pressPoint by the
        // change of origin above.
        offset = drag - pressPoint;
    }
    if (shift)
    {
        offset = ConstrainTo45(offset);
        // Tells Paint to draw the rays that show the permitted directions.
        constrained = true;
    }
    const QLocale locale;
    // Offsets are in millimetres. A move of (50.8, -12.7) reads "2.00x, -0.50y" in inches and
    // "50.8x, -12.7y" otherwise, with the decimal sign of the user's locale.
    if (InchUnits())
        statusText = QStringLiteral("%1x, %2y")
                         .arg(locale.toString(double(offset.x) / 25.4, 'f', 2),
                              locale.toString(double(offset.y) / 25.4, 'f', 2));
    else
        statusText =
            QStringLiteral("%1x, %2y")
                .arg(locale.toString(double(offset.x), 'f', 1), locale.toString(double(offset.y), 'f', 1));
    statusValid = true;
    // Kept out of the undo stack while the drag lasts. It is either pushed on release or undone by
    // DropPreviewStep.
    previewStep = new UndoMoveShapes(CurrentSelection(), offset);
}

void SelectionTool::DragGuide()
{
    // The same rule as in DragSelection: Ctrl inverts the object snap setting.
    if (Held().testFlag(Qt::ControlModifier) == ObjectSnapEnabled())
        return;
    hoverSnap.Clear();
    Point2 snapped = currentPoint;
    SnapPoint(snapped, true, GridSnapEnabled(), nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle, false);
    ForgetHiddenSnap(hoverSnap);
    // The snap is written into currentPoint itself, because both Paint and CreateGuideLine take
    // the guide's position from there. The next mouse move sets it afresh.
    if (hoverSnap.kind != SnapKind_None)
        currentPoint = hoverSnap.position;
}

// Pans the view while the pointer is held outside it, faster the further out it is. Each tick
// moves by a quarter of the overshoot: 20 pixels past the left edge pans 5 pixels.
void SelectionTool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != scrollTimer)
    {
        UIToolWithGuides::timerEvent(event);
        return;
    }
    const float left = viewRect.x;
    const float top = viewRect.y;
    const float sx = currentScreenPoint.x;
    const float sy = currentScreenPoint.y;
    float dx = 0.0f;
    float dy = 0.0f;
    // At most 54 pixels are counted past the left edge, 50 past the others.
    if (sx < left)
        dx = std::min(left - sx, 54.0f);
    else if (sx > viewRect.Right())
        dx = -std::min(sx - viewRect.Right(), 50.0f);
    if (sy < top)
        dy = std::min(top - sy, 50.0f);
    else if (sy > viewRect.Top())
        dy = -std::min(sy - viewRect.Top(), 50.0f);
    if (dx == 0.0f && dy == 0.0f)
        return;
    // Mirroring (1, 1) gives one factor per axis, so the pan direction follows the axis settings.
    const Point2 s = AppPrefs::ApplyAxisMirror(Point2(1.0f, 1.0f));
    canvas->PanByPixels(Point2(s.x * dx * 0.25f, s.y * dy * 0.25f));
    // The pointer rests on screen, but the document has moved beneath it. The document point is
    // therefore worked out again after the pan, and the drag refreshed, so the shapes stay with
    // the pointer.
    currentPoint = canvas->MapToWorld(QPointF(std::trunc(sx), std::trunc(sy)));
    Refresh();
}

// --- other operations ---

void SelectionTool::MouseDoubleClick(const Point2& p)
{
    StopScrollTimer();
    const QList<Shape*> selection = CurrentSelection();
    if (selection.size() == 1)
    {
        Shape* shape = selection.first();
        const int h = HitTestHandles(p);
        const int kind = h >= 0 ? handles[h].kind : -1;
        switch (shape->GetType())
        {
        case ShapeType_Text:
        {
            auto* text = static_cast<TextShape*>(shape);
            ignoreNextRelease = true;
            // On the bend handle of bent text a double click passes false for the bend and hands
            // on the present bend point. Anywhere else on the text it opens editing.
            if (kind == Handle_TextBend && text->Bend)
            {
                GetUndoStack()->Push(new UndoChangeTextBend(text, false, Point2(text->BendPX, text->BendPY)));
                UpdateHandles(false);
            }
            else
            {
                const AppPrefs* prefs = GetAppPrefs();
                RunCommandLater(prefs && prefs->AlwaysTextDlg ? MainWindowHooks::Command::ShowEditTextDialog
                                                              : MainWindowHooks::Command::EditText);
            }
            return;
        }
        case ShapeType_Rect:
        {
            auto* rect = static_cast<RectShape*>(shape);
            // A radius that is already zero falls through to a normal press, so no empty undo step
            // is made.
            if (kind == Handle_CornerRadius && rect->CornerRadius != 0.0f)
            {
                ignoreNextRelease = true;
                GetUndoStack()->Push(new UndoChangeRectCornerRadius(rect, 0.0f));
                UpdateHandles(false);
                return;
            }
            break;
        }
        case ShapeType_BarCode:
            RunCommandLater(MainWindowHooks::Command::EditBarCode);
            // Acts as a press too; the release that follows is swallowed.
            MousePress(p);
            // Must come after MousePress, which clears this flag.
            ignoreNextRelease = true;
            return;
        default:
            break;
        }
    }
    MousePress(p);
}

void SelectionTool::ViewChanged()
{
    UpdateHandles(false);
}

void SelectionTool::SelectionChanged()
{
    // The corner and sides hint is about the one selected shape: it goes
    // with it.
    if (hintShown)
        ShowShapeControlHint();
    // While a drag is showing its status text the handles stay as they are; they are rebuilt on
    // release.
    if (pressed && statusValid)
        return;
    UpdateHandles(false);
}

// Returns true even when no press was under way.
bool SelectionTool::Cancel(QMouseEvent*)
{
    if (pressed)
        AbandonPress();
    UpdateHandles(false);
    return true;
}

// text is left untouched when there is no status to show.
bool SelectionTool::GetStatusText(QString& text, bool& replace)
{
    replace = false;
    if (statusValid)
        text = statusText;
    return statusValid;
}

bool SelectionTool::KeyPress(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers held = Held();
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool alt = held.testFlag(Qt::AltModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    // Ctrl brings up the extra handles described by the hint. During a press they are left alone,
    // and the key is reported as not handled either way.
    if (key == Qt::Key_Control)
    {
        if (!pressed)
            UpdateHandles(true);
        return false;
    }
    const CanvasKey place = MapCanvasKey(*event);
    if ((place == CanvasKey::Comma || place == CanvasKey::FullStop) && !alt)
    {
        const float sign = place == CanvasKey::Comma ? -1.0f : 1.0f;
        // The plain key turns by 90 degrees, Shift by 45, Ctrl by 15 and both by 1.5. Comma is
        // negative, so Ctrl+Shift+Comma passes -1.5 * pi / 180, about -0.026 radians.
        float degrees = 0.0f;
        if (ctrl)
            degrees = shift ? 1.5f : 15.0f;
        else
            degrees = shift ? 45.0f : 90.0f;
        if (MainWindowHooks* window = GetMainWindowHooks())
            window->RotateSelection(sign * degrees * kPi / 180.0f);
        return true;
    }
    // Shift is let through, so Shift+B aligns just like B.
    if (ctrl || alt)
        return false;
    // Left unset here: each case assigns it, and the default returns before it is read.
    MainWindowHooks::Command command;
    switch (key)
    {
    case Qt::Key_B:
        command = MainWindowHooks::Command::AlignBottom;
        break;
    case Qt::Key_C:
        command = MainWindowHooks::Command::AlignVerticalCenters;
        break;
    case Qt::Key_E:
        command = MainWindowHooks::Command::AlignHorizontalCenters;
        break;
    case Qt::Key_H:
        command = MainWindowHooks::Command::FlipHorizontal;
        break;
    case Qt::Key_L:
        command = MainWindowHooks::Command::AlignLeft;
        break;
    case Qt::Key_P:
        command = MainWindowHooks::Command::MoveToPageCenter;
        break;
    case Qt::Key_R:
        command = MainWindowHooks::Command::AlignRight;
        break;
    case Qt::Key_T:
        command = MainWindowHooks::Command::AlignTop;
        break;
    case Qt::Key_V:
        command = MainWindowHooks::Command::FlipVertical;
        break;
    default:
        return false;
    }
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->RunCommand(command);
    return true;
}

bool SelectionTool::KeyRelease(QKeyEvent* event)
{
    // During a press nothing changes; MouseRelease looks at Ctrl itself when it rebuilds the
    // handles.
    if (event->key() == Qt::Key_Control && !pressed)
        UpdateHandles(false);
    return false;
}

// --- painting ---

void SelectionTool::DrawSelectionRect(QPainter& painter, const QTransform& view, const Point2& from,
                                      const Point2& to)
{
    const AppPrefs* prefs = GetAppPrefs();
    const bool dark = prefs && prefs->DarkBackground;
    // Green marks the touching selection and red the other, by the same test that SelectShapesAt
    // uses on release.
    const bool touching = AppPrefs::ApplyAxisMirror(to - from).x < 0.0f;
    const int alpha = dark ? 192 : 128;
    QColor colour = touching ? (dark ? QColor(0, 192, 0) : QColor(0, 128, 0)) : QColor(255, 0, 0);
    colour.setAlpha(alpha);
    QColor fill = colour;
    fill.setAlpha(16);
    // The corners are mapped by hand and the painter's transform is reset, so the outline stays
    // two pixels wide at any zoom. normalized() is needed because dragging left or up gives a
    // negative width or height.
    const QRectF box = QRectF(view.map(from.ToQPointF()), view.map(to.ToQPointF())).normalized();
    painter.save();
    painter.resetTransform();
    painter.setPen(QPen(colour, 2));
    painter.setBrush(fill);
    painter.drawRect(box);
    painter.restore();
}

// Expects a painter without a transform, as Paint sets up, since the points are already mapped
// through view. Pen width 0 draws a one pixel line at any scale.
void UIToolWithGuides::DrawGuides(QPainter& painter, const QTransform& view)
{
    if (!guideActive)
        return;
    const QPen previous = painter.pen();
    painter.setPen(QPen(QColor(64, 0, 255, 96), 0));
    if (horizontalGuide)
        painter.drawLine(view.map(QPointF(-10000.0, double(guideY))),
                         view.map(QPointF(20000.0, double(guideY))));
    if (verticalGuide)
        painter.drawLine(view.map(QPointF(double(guideX), -10000.0)),
                         view.map(QPointF(double(guideX), 20000.0)));
    painter.setPen(previous);
}

void SelectionTool::Paint(QPainter& painter, const QTransform& view)
{
    // Everything below draws in screen coordinates and maps document points through view itself.
    painter.save();
    painter.resetTransform();
    if (!pressed)
    {
        if (mode == ModeNone || mode == ModeIdle)
            PaintHandles(painter, view);
        painter.restore();
        return;
    }
    switch (mode)
    {
    case ModeGuide:
    {
        // Drawn as a plain screen line while dragging; the real path is not created until release.
        const Point2 s = canvas->MapToScreen(currentPoint);
        painter.setPen(QPen(QColor(243, 105, 38), 0));
        if (guideHorizontal)
            painter.drawLine(QPointF(0.0, double(s.y)), QPointF(10000.0, double(s.y)));
        else
            painter.drawLine(QPointF(double(s.x), 0.0), QPointF(double(s.x), 10000.0));
        break;
    }
    case ModeNone:
    case ModeIdle:
        // Before the threshold is passed both points are equal and the rectangle has no size.
        DrawSelectionRect(painter, view, pressPoint, currentPoint);
        break;
    case Handle_Move:
    case Handle_Scale:
        DrawGuides(painter, view);
        if (mode == Handle_Move && constrained)
        {
            const QPointF origin = view.map(pressPoint.ToQPointF());
            painter.setPen(QPen(QColor(64, 0, 255, 64), 0));
            // Eight rays, 45 degrees apart and 2000 pixels long. For i = 1 the end lies about
            // (1414, 1414) from the origin, which is the press point or the feature it was moved
            // to.
            for (int i = 0; i < 8; ++i)
            {
                const double a = double(i) * double(kPi) / 4.0;
                painter.drawLine(origin, origin + QPointF(std::cos(a) * 2000.0, std::sin(a) * 2000.0));
            }
        }
        break;
    case Handle_TextBend:
        PaintBendArc(painter, view);
        break;
    default:
        break;
    }
    painter.restore();
}
