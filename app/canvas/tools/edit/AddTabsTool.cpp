/*
 * Edits the tab points stored on shapes, and turns a press that misses every usable outline into a
 * selection gesture. The press fixes the state and handles Ctrl and Shift at once, moves update
 * the followed outline point, and the release pushes the undo steps for adding, moving or
 * selecting. Distances are compared in world millimetres, while tabs and outline points stay in
 * the shape's own coordinates, so a point has to be mapped before it is searched for again. A
 * dragged tab is lifted from the shape's live list without an undo step and has to be put back
 * before the move is recorded.
 */
#include "app/canvas/tools/edit/AddTabsTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeSearch.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/edit/ToolSelection.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace
{
constexpr float OutlineRadiusPx = 25.0f;
// Far above every tolerance used here, so a miss also fails a plain distance test.
constexpr float NotFound = 1e26f;

bool CutsLines(const Shape* shape)
{
    return shape && shape->layer && shape->layer->HasLine();
}

// The layer's tab size, read as a pixel count where the tool says so.
float TabSize(const Shape* shape)
{
    return shape && shape->layer ? shape->layer->tabSize : 0.0f;
}

// Grows with the layer's tab size but keeps a floor of 5 pixels: a tab size of 8 gives 8 pixels, a
// tab size of 2 gives 5.
float PressTolerance(const Shape* shape)
{
    return std::max(TabSize(shape), 5.0f) * MmPerPixel;
}

float TabAtPressDistance(const Shape* shape)
{
    return std::max(TabSize(shape), 15.0f * MmPerPixel);
}

// The point at t on primitive `prim` of the shape's outline, in the
// shape's own coordinates.
Point2 PointOnOutline(Shape* shape, int prim, float t)
{
    PathShape* path = shape->GetPath();
    const PathPrim& p = path->Prim(prim);
    const PathVertex& a = path->Vertex(p.start);
    const PathVertex& b = path->Vertex(p.end);
    if (p.IsBezier())
        return BezierPoint(a.Pos(), a.OutHandle(), b.InHandle(), b.Pos(), t);
    return Point2::Lerp(a.Pos(), b.Pos(), t);
}

Qt::KeyboardModifiers Held()
{
    return QueryKeyboardModifiers();
}
} // namespace

AddTabsTool::AddTabsTool(EditWindow* owner) : UITool(owner) {}

AddTabsTool::~AddTabsTool()
{
    // A tab taken up by a drag that never ended goes back.
    PutBackDraggedTab();
}

// Clears `shape` first, so callers test the pointer rather than the distance. On a miss
// `outlinePoint` is left as it was, and must not be read.
float AddTabsTool::FindOutline(const Point2& pt, Shape*& shape, Point2& outlinePoint) const
{
    shape = nullptr;
    SegmentHit hit;
    const float d = FindNearestSelectedOutline(pt, hit, OutlineRadiusPx, false, true);
    Shape* found = hit.shape;
    // Members of selected groups are searched as they are: the locked,
    // hidden and bitmap ones take no tabs either.
    if (!found || found->IsLocked() || found->IsHidden() || found->GetType() == ShapeType_Bitmap ||
        !found->GetPath())
        return NotFound;
    shape = found;
    outlinePoint = PointOnOutline(found, hit.prim, hit.t);
    return d;
}

bool AddTabsTool::FindTabAt(const Point2& point, Shape* shape, Point2& tab, float maxDistance) const
{
    if (!shape || !shape->layer)
        return false;
    // While a tab is being dragged it is absent from the shape's list, so it is added to the
    // candidates here. Dropping a tab back near its own start is thereby still recognised as
    // landing on a tab, and no move is recorded.
    QList<Point2> candidates = shape->CollectTabs(false, false);
    if (m_draggingTab && shape == m_tabSource)
        candidates.append(m_draggedTab);
    const XForm world = shape->GetWorldTransform();
    // Both points are mapped to world before measuring, so the limit means the same distance on a
    // scaled or stretched shape.
    const Point2 at = world.Map(point);
    bool found = false;
    float best = maxDistance;
    for (const Point2& candidate : std::as_const(candidates))
    {
        const float d = (world.Map(candidate) - at).Length();
        // A tab at exactly the limit still counts, and of equally near tabs the first stays. With
        // a limit of 2 and tabs at 2, 1.5 and 1.5, the first is accepted, the second replaces it
        // and the third is skipped.
        if (d > best || (found && d == best))
            continue;
        best = d;
        tab = candidate;
        found = true;
    }
    return found;
}

Shape* AddTabsTool::FindTabSpot(const Point2& pt, Point2& outlinePoint, bool& onTab, Point2& tab,
                                int mode) const
{
    onTab = false;
    Shape* shape = nullptr;
    Point2 spot;
    const float d = FindOutline(pt, shape, spot);
    if (!shape || !CutsLines(shape))
        return nullptr;
    const float size = TabSize(shape);
    float value = 0.0f; // pixels
    // The mode sets how far from the outline the point may lie. For a tab size of 3 this gives 5
    // pixels for a press, 25 for a drag, 3 for an add and 0.1 for a move.
    switch (mode)
    {
    case SpotPress:
        value = std::max(size, 5.0f);
        break;
    case SpotDrag:
        value = OutlineRadiusPx;
        break;
    case SpotAdd:
        value = size;
        break;
    default:
        // At most a tenth of a pixel, so a move release rarely matches by itself and the caller
        // falls back to the outline point followed during the drag.
        value = std::min(size, 0.1f);
        break;
    }
    if (d > value * MmPerPixel)
        return nullptr;
    outlinePoint = spot;
    const float tabDistance = mode == SpotPress ? TabAtPressDistance(shape) : value * 1.1f;
    onTab = FindTabAt(spot, shape, tab, tabDistance);
    return shape;
}

void AddTabsTool::MousePress(const Point2& pt)
{
    m_state = PressNone;
    m_pressed = true;
    m_pointer = m_pressPoint = m_currentPoint = pt;
    m_releaseSwallowed = false;
    m_draggingTab = false;
    m_target = nullptr;

    Shape* shape = nullptr;
    Point2 outline;
    const float d = FindOutline(pt, shape, outline);
    // Near misses, shapes without a line layer and shapes that take no tabs all start a selection
    // gesture, which is resolved on release.
    if (!shape || !CutsLines(shape) || d > PressTolerance(shape))
    {
        m_state = PressSelect;
        return;
    }
    Point2 tab;
    const bool onTab = FindTabAt(outline, shape, tab, TabAtPressDistance(shape));
    m_state = PressOutline;
    const Qt::KeyboardModifiers held = Held();
    if (held.testFlag(Qt::ControlModifier))
    {
        // Pushed on the press itself; the state then keeps the release from adding a tab at the
        // same place.
        GetUndoStack()->Push(new UndoChangeTabs(shape, UndoChangeTabs::RemoveAllTabs, outline, false));
        m_state = PressClearedAll;
    }
    else if (held.testFlag(Qt::ShiftModifier) && onTab)
    {
        GetUndoStack()->Push(new UndoChangeTabs(shape, UndoChangeTabs::RemoveTab, tab, true));
        m_state = PressNone;
    }
    else
    {
        m_outlinePoint = outline;
        m_target = shape;
        if (onTab)
        {
            m_draggedTab = tab;
            m_draggingTab = true;
            m_tabSource = shape;
            // The whole list is copied before the tab is taken out, because this copy is what
            // PutBackDraggedTab restores. The removal only changes what is shown during the drag
            // and is not recorded.
            m_sourceTabs = shape->ActiveTabs();
            shape->RemoveTab(tab, false);
        }
    }
}

void AddTabsTool::Refresh()
{
    LaserEvent::Post(LaserEvent_Repaint);
}

void AddTabsTool::MouseMove(const Point2& pt)
{
    m_pointer = pt;
    // Without an active press the move only picks a cursor. Snapping runs on a copy of the point,
    // so the stored pointer stays unsnapped, and the snap result is used to learn which shape lies
    // under it.
    if (!m_pressed || m_state == PressNone || m_state == PressClearedAll)
    {
        hoverSnap.Clear();
        Point2 snapped = pt;
        SnapPoint(snapped, ToolPrefs::ObjectSnapping(), ToolPrefs::GridSnapping(), nullptr, -1, -1,
                  &hoverSnap, SnapFlag_NoHandle, false);
        Shape* under = hoverSnap.item ? hoverSnap.item : hoverSnap.shape;
        if (!under || !under->layer)
            ToolCursors::SetArrow(this);
        else if (CutsLines(under))
            ToolCursors::Set(this, ToolCursors::InsertTab);
        else
            ToolCursors::Set(this, ToolCursors::Invalid);
    }
    else if (m_state == PressSelect)
    {
        ToolCursors::SetArrow(this);
        m_currentPoint = pt;
    }
    else if (m_state == PressOutline)
    {
        // Ctrl reverses the object snapping preference for the drag: with the preference on,
        // holding Ctrl stops snapping, and with it off, holding Ctrl starts it.
        if (Held().testFlag(Qt::ControlModifier) != ToolPrefs::ObjectSnapping())
            SnapPoint(m_pointer, true, ToolPrefs::GridSnapping(), nullptr, -1, -1, nullptr, SnapFlag_NoHandle,
                      false);
        Shape* shape = nullptr;
        Point2 outline;
        const float d = FindOutline(m_pointer, shape, outline);
        // Out of reach of an outline the last good target and point are kept, so the marker stays
        // put and a release out there still uses that point.
        if (shape && CutsLines(shape) && d <= OutlineRadiusPx * MmPerPixel)
        {
            m_outlinePoint = outline;
            m_target = shape;
        }
        ToolCursors::Set(this, ToolCursors::MoveTab);
    }
    Refresh();
}

// Restores the saved list as a whole, which keeps the tab order, and does nothing unless a tab is
// lifted. m_tabSource is left set for the release to clear.
void AddTabsTool::PutBackDraggedTab()
{
    if (!m_draggingTab)
        return;
    m_draggingTab = false;
    if (m_tabSource)
        m_tabSource->ActiveTabs() = m_sourceTabs;
    m_sourceTabs.clear();
}

void AddTabsTool::MouseRelease(const Point2& pt)
{
    m_currentPoint = pt;
    // The release that follows a double click must not act as a click, or it could add a tab where
    // one was just removed.
    if (m_releaseSwallowed)
    {
        m_releaseSwallowed = false;
        m_pressed = false;
        return;
    }
    m_pressed = false;
    UndoStack* stack = GetUndoStack();
    if (m_state == PressOutline && !m_draggingTab)
    {
        Point2 spot;
        Point2 tab;
        bool onTab = false;
        Shape* shape = FindTabSpot(pt, spot, onTab, tab, SpotAdd);
        // The release missed the outline: the point the press found on it.
        if (!shape && m_target)
            shape = FindTabSpot(m_target->GetWorldTransform().Map(m_outlinePoint), spot, onTab, tab, SpotAdd);
        // An add that lands on an existing tab is dropped, which avoids duplicates.
        if (shape && !onTab)
            stack->Push(new UndoChangeTabs(shape, UndoChangeTabs::AddTab, spot, true));
    }
    else if (m_state == PressOutline)
    {
        Point2 spot;
        Point2 tab;
        bool onTab = false;
        Shape* shape = FindTabSpot(pt, spot, onTab, tab, SpotMove);
        if (!shape && m_target)
            shape =
                FindTabSpot(m_target->GetWorldTransform().Map(m_outlinePoint), spot, onTab, tab, SpotMove);
        Shape* source = m_tabSource;
        const Point2 start = m_draggedTab;
        // The live list must hold the original tabs again before the steps are pushed, otherwise
        // the removal below would work on a list that already lacks the tab. When no move follows,
        // this alone returns the shape to its earlier state.
        PutBackDraggedTab();
        if (shape && !onTab && source)
        {
            // Off the shape it came from (or onto another one): one step.
            stack->BeginGroup();
            stack->SetGroupName(QCoreApplication::translate("AddTabsTool", "Move tab"));
            stack->Push(new UndoChangeTabs(source, UndoChangeTabs::RemoveTab, start, true));
            stack->Push(new UndoChangeTabs(shape, UndoChangeTabs::AddTab, spot, true));
            stack->EndGroup();
        }
    }
    else if (m_state == PressSelect)
    {
        SelectOnRelease(pt);
    }
    m_tabSource = nullptr;
    m_state = PressNone;
}

void AddTabsTool::SelectOnRelease(const Point2& pt)
{
    // The drag length is turned into pixels, so the threshold does not depend on zoom: at 0.1 mm
    // per pixel, a drag of 0.5 mm counts as 5 pixels. Below the threshold the press point is
    // picked, above it the dragged area.
    const float dragPx = (m_pressPoint - pt).Length() / MmPerPixel;
    const QList<Shape*> hits = dragPx < ToolPrefs::DragThreshold()
                                   ? ShapesAtPoint(m_pressPoint, ToolPrefs::ClickTolerance() * MmPerPixel)
                                   : ShapesInDrag(m_pressPoint, pt);
    QList<Shape*> selection;
    if (!CombineClickSelection(CurrentSelection(), hits, Held(), selection))
        return;
    selection.erase(std::remove_if(selection.begin(), selection.end(),
                                   [](Shape* s) {
                                       return s->GetType() == ShapeType_Bitmap ||
                                              s->GetType() == ShapeType_BarCode;
                                   }),
                    selection.end());
    // An empty result keeps the selection: a click on nothing clears nothing.
    if (selection.isEmpty())
        return;
    GetUndoStack()->Push(new UndoChangeSelection(selection));
}

void AddTabsTool::MouseDoubleClick(const Point2& pt)
{
    Shape* shape = nullptr;
    Point2 outline;
    const float d = FindOutline(pt, shape, outline);
    if (!shape || !CutsLines(shape) || d > PressTolerance(shape))
        return;
    Point2 tab;
    if (FindTabAt(outline, shape, tab, TabAtPressDistance(shape)))
        GetUndoStack()->Push(new UndoChangeTabs(shape, UndoChangeTabs::RemoveTab, tab, true));
    m_releaseSwallowed = true;
}

void AddTabsTool::Paint(QPainter& painter, const QTransform& view)
{
    if (m_pressed && m_state == PressOutline && m_target)
    {
        painter.save();
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(QColor(0, 0, 255, 96));
        // The point is mapped through the shape to the view before drawing, so the marker keeps a
        // radius of 5 pixels at every zoom.
        const QPointF at = view.map(m_target->GetWorldTransform().Map(m_outlinePoint).ToQPointF());
        painter.drawEllipse(at, 5.0, 5.0);
        painter.restore();
    }
    if (m_state == PressSelect)
        DrawToolSelectionRect(painter, view, m_pressPoint, m_currentPoint);
    for (Shape* shape : CurrentSelection())
        DrawShapeTabs(painter, view, visibleWorld, shape);
}
