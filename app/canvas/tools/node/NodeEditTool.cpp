// The node tool's object, tool bar and modes, the hit rules, the node
// selection and the three drags (node or handle, segment, rubber band).
// The operations behind the modes and keys are in NodeOperations.cpp,
// extending and trimming in NodeExtend.cpp, the drawing in NodePaint.cpp.

#include "app/canvas/tools/node/NodeEditTool.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeMarks.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace
{
// The distance that stands for no node found; InsertNodeByClick tests the search result against
// it.
constexpr float kNone = 1e26f;

// Ties a button to its mode by value, so the rows can be reordered without changing what a button
// does.
struct ActionRow
{
    const char* objectName;
    int mode;
    const char* icon;
    const char* toolTip;
};

// In tool bar order, which differs from the mode numbers for the last four.
const ActionRow kActions[NodeMode_Count] = {
    {"actionSelectNodes", NodeMode_Select, ":/res/icons/cursor-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to select shapes or nodes")},
    {"actionInsertNode", NodeMode_InsertNode, ":/res/icons/add-node-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click on a line or curve to insert a new node (or press the I key)")},
    {"actionDeleteNode", NodeMode_DeleteNode, ":/res/icons/del-node-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to delete an existing node (or press the D key)")},
    {"actionDeleteLine", NodeMode_DeleteLine, ":/res/icons/del-line-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to delete an existing line or curve (or press the D key)")},
    {"actionMakeSmoothNode", NodeMode_MakeSmooth, ":/res/icons/corner-to-smooth-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to smooth an existing node (or press the S key)")},
    {"actionMakeCornerNode", NodeMode_MakeCorner, ":/res/icons/smooth-to-corner-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to convert a smooth node to a corner (or press the C key)")},
    {"actionBreakNode", NodeMode_BreakNode, ":/res/icons/break-node-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to break a shape at a node (or press the B key)")},
    {"actionMakeCurve", NodeMode_MakeCurve, ":/res/icons/line-to-curve-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to convert a line to a curve (or press the S key)")},
    {"actionMakeLine", NodeMode_MakeLine, ":/res/icons/curve-to-line-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool", "Click to convert a curve to a line (or press the L key)")},
    {"actionAlignSelection", NodeMode_AlignSelection, ":/res/icons/align-to-axis-128.png",
     QT_TRANSLATE_NOOP("NodeEditTool",
                       "Click to align the currently selected shapes to the closest axis to the "
                       "clicked line (or press the A key)")},
};

// Drops other bits such as the keypad flag, so that an exact comparison with ControlModifier means
// Ctrl and nothing else.
Qt::KeyboardModifiers HeldModifiers()
{
    return QueryKeyboardModifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

float DragThreshold()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->DragSelThreshold : 2.0f;
}

// Null for a null shape and for every type but a path, so callers need just one test.
PathShape* PathOf(Shape* shape)
{
    return shape && shape->GetType() == ShapeType_Path ? static_cast<PathShape*>(shape) : nullptr;
}

// Selected nodes hold plain indices, which may no longer fit after an edit changes the vertex
// count; this is checked before each use.
bool ValidVertex(const PathShape* path, int index)
{
    return path && index >= 0 && index < path->VertexCount();
}

// The weight of the end handle in a segment drag: 0 near the start, 1 near
// the end, rising smoothly through 1/2 at the middle.
float SegmentWeight(float t)
{
    if (t <= 1.0f / 6.0f)
        return 0.0f;
    if (t <= 0.5f)
    {
        // u runs from 0 to 1 across this part: t = 1/3 gives u = 0.5 and a weight of 0.0625, t =
        // 0.5 gives u = 1 and a weight of 0.5.
        const float u = (6.0f * t - 1.0f) / 2.0f;
        return u * u * u / 2.0f;
    }
    if (t <= 5.0f / 6.0f)
    {
        // The mirror image of the part above, so the weights of t and 1 - t add up to 1: t = 2/3
        // gives 0.9375.
        const float u = (6.0f * (1.0f - t) - 1.0f) / 2.0f;
        return 1.0f - u * u * u / 2.0f;
    }
    return 1.0f;
}
} // namespace

// Puts the opposite handle on the far side of v, in line with the moved one, and keeps its own
// length. With v (0, 0), moved (3, 4) and opposite (-2, 0), the direction is (-0.6, -0.8) and the
// result (-1.2, -1.6).
Point2 TurnOppositeHandle(const Point2& v, const Point2& moved, const Point2& opposite)
{
    Point2 u = v - moved;
    const float length = u.Length();
    // A handle lying on its vertex has no direction, and dividing by its length would blow up; the
    // result then stays practically at v.
    if (length >= 1e-5f)
        u = u / length;
    return v + u * (v - opposite).Length();
}

NodeEditTool::NodeEditTool(EditWindow* owner) : UITool(owner)
{
    m_halfSize = NodeHalfSize();
    BuildToolBar();
}

NodeEditTool::~NodeEditTool()
{
    // A drag cut short by the switch leaves nothing half done.
    DropPending();
    // The flag was raised when one of these drags started. Releases and cancels reset the drag
    // mode, so this holds only for a drag still under way.
    if (m_dragMode == NodeDrag_Node || m_dragMode == NodeDrag_Segment)
        InteractivePreview = false;
    // The lambdas use this object, and a tool bar given to deleteLater lives on until the event
    // loop runs, so they are cut off first.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    if (m_toolBar)
    {
        if (m_toolBar->parent())
            m_toolBar->deleteLater();
        else
            delete m_toolBar;
        m_toolBar = nullptr;
    }
    m_nodes.clear();
}

void NodeEditTool::BuildToolBar()
{
    QWidget* window = MainWindowWidget();
    auto* main = qobject_cast<QMainWindow*>(window);
    m_toolBar = new QToolBar(window);
    m_toolBar->setObjectName(QStringLiteral("tbNodeTools"));
    for (int i = 0; i < NodeMode_Count; ++i)
    {
        const ActionRow& row = kActions[i];
        auto* action = new QAction(m_toolBar);
        action->setObjectName(QLatin1String(row.objectName));
        action->setToolTip(tr(row.toolTip));
        action->setIcon(QIcon(QLatin1String(row.icon)));
        action->setCheckable(true);
        m_toolBar->addAction(action);
        // Stored by mode, not by place in the bar, since ChooseMode and ModeAction look it up by
        // mode.
        m_actions[row.mode] = action;
        const int mode = row.mode;
        // Listens to triggered, which setChecked does not emit, so SetCheckedAction can change the
        // buttons without calling ChooseMode again.
        m_connections.append(
            connect(action, &QAction::triggered, this, [this, mode](bool) { ChooseMode(mode); }));
    }
    m_actions[NodeMode_Select]->setChecked(true);
    if (main)
    {
        main->addToolBarBreak(Qt::LeftToolBarArea);
        main->addToolBar(Qt::LeftToolBarArea, m_toolBar);
    }
    else
    {
        // Without a main window there is no tool bar area to show it in.
        m_toolBar->hide();
    }
}

QToolBar* NodeEditTool::GetToolBar()
{
    return m_toolBar;
}

QAction* NodeEditTool::ModeAction(int mode) const
{
    return mode >= 0 && mode < NodeMode_Count ? m_actions[mode] : nullptr;
}

void NodeEditTool::SetCheckedAction(QAction* action)
{
    // Makes the buttons exclusive by hand. A click on the button already checked has just
    // unchecked it, and this checks it again.
    for (QAction* a : m_actions)
        if (a)
            a->setChecked(a == action);
}

// The mode indexes m_actions unchecked, so it must be from 0 to NodeMode_Count - 1. With two or
// more nodes chosen the delete mode acts at once; with fewer it waits for a click on a node.
void NodeEditTool::ChooseMode(int mode)
{
    SetCheckedAction(m_actions[mode]);
    m_mode = mode;
    // The delete button also removes the nodes already chosen.
    if (mode == NodeMode_DeleteNode && m_nodes.size() > 1)
        DeleteSelectedNodes();
}

// --- selection of nodes ---

QList<Shape*> NodeEditTool::EditablePaths()
{
    // Hidden and locked paths are left out here, so the rubber band cannot collect their nodes.
    QList<Shape*> paths;
    for (Shape* shape : CurrentSelection())
    {
        if (shape && shape->GetType() == ShapeType_Path && !shape->IsHidden() && !shape->IsLocked())
            paths.append(shape);
    }
    return paths;
}

void NodeEditTool::SetNodeSelection(const QList<SelectedNode>& nodes)
{
    m_nodes = nodes;
}

void NodeEditTool::DeselectNodesOfShape(const Shape* shape)
{
    m_nodes.removeIf([shape](const SelectedNode& n) { return n.shape == shape; });
}

// The snapshot is the vertex before the drag. Drags add their whole offset to it rather than step
// by step, so it must be renewed before a drag starts. Nodes with an invalid index keep the old
// one.
void NodeEditTool::RefreshNodeSnapshots()
{
    for (SelectedNode& node : m_nodes)
    {
        PathShape* path = PathOf(node.shape);
        if (ValidVertex(path, node.index))
            node.snapshot = path->Vertex(node.index);
    }
}

// Picks the vertex or the handle the node stands for; an invalid node gives a default point.
Point2 NodeEditTool::NodeWorldPosition(const SelectedNode& node) const
{
    PathShape* path = PathOf(node.shape);
    if (!ValidVertex(path, node.index))
        return Point2();
    const PathVertex& v = path->Vertex(node.index);
    const Point2 local = node.part == NodePart_OutHandle  ? v.OutHandle()
                         : node.part == NodePart_InHandle ? v.InHandle()
                                                          : v.Pos();
    return node.shape->GetWorldTransform().Map(local);
}

// Only membership of the document counts: nodes of a shape that is merely deselected stay chosen.
void NodeEditTool::SelectionChanged()
{
    // Nodes of shapes that left the document (deleted, undone) go too.
    Project* doc = GetCurrentProject();
    m_nodes.removeIf([doc](const SelectedNode& n)
                     { return !doc || !n.shape || !doc->IsLinkedAtTopLevel(n.shape); });
}

// A distance equal to the limit counts as moved. With 2 pixels at 0.05 mm per pixel, the limit is
// 0.1 mm.
bool NodeEditTool::PointerMoved(const Point2& p, float pixels) const
{
    return !((p - m_pressPoint).Length() < pixels * MmPerPixel);
}

// --- press ---

void NodeEditTool::MousePress(const Point2& p)
{
    // Everything left from an earlier press is reset, above all the join target, which the release
    // would otherwise act on.
    m_dragMode = NodeDrag_None;
    m_pressPoint = p;
    m_hoverPoint = p;
    m_currentPoint = p;
    m_pressed = true;
    m_dragStarted = false;
    m_constrained = false;
    m_joinShape = nullptr;
    m_joinIndex = -1;
    const Qt::KeyboardModifiers held = HeldModifiers();
    const float s = NodeMarkSize;
    const float m = MmPerPixel;

    SelectedNode node;
    // Searched to twice the pick radius, so that near misses are known too. If NodeMarkSize were
    // 8, a node would be picked up to 8 pixels away, would block the segment up to 12, and beyond
    // that the segment could be grabbed.
    const float dN = FindNearestNode(m_hoverPoint, node, 2.0f * s, false);
    SegmentHit segment;
    const float dG = FindNearestSelectedOutline(m_hoverPoint, segment, s, false, true);

    if (!(dN <= s * m))
    {
        // A node just outside the pick radius keeps the click from grabbing
        // the segment behind it.
        if (dN <= 1.5f * s * m || !(dG < s * m) || !segment.shape)
        {
            // Also the start of a plain click: the release decides by the distance moved.
            m_dragMode = NodeDrag_RubberBand;
            return;
        }
        // Shapes inside a group can be hit as well, but of the modes below only aligning acts on
        // them.
        const bool grouped = segment.shape->parent != nullptr;
        // Ctrl alone inserts in any mode; together with another modifier it does not.
        if ((held == Qt::ControlModifier || m_mode == NodeMode_InsertNode) && !grouped)
        {
            InsertNodeByClick();
            return;
        }
        const bool ownPath = segment.shape->GetType() == ShapeType_Path && !grouped;
        switch (m_mode)
        {
        case NodeMode_Select:
            if (ownPath)
                StartSegmentDrag(segment);
            break;
        case NodeMode_DeleteLine:
            if (ownPath)
                DeleteLine(segment);
            break;
        case NodeMode_MakeCurve:
            if (ownPath)
            {
                // The line becomes a curve first and the same hit then drags it, so one press can
                // convert and bend.
                MakeCurveAt(segment);
                StartSegmentDrag(segment);
            }
            break;
        case NodeMode_MakeLine:
            if (ownPath)
                MakeLine(segment);
            break;
        case NodeMode_AlignSelection:
            AlignToSegment(segment);
            break;
        default:
            break;
        }
        // Unless a segment or node drag began, the press goes on without a drag mode, and its
        // release then changes no selection.
        return;
    }

    switch (m_mode)
    {
    case NodeMode_DeleteNode:
        // The clicked node replaces the node selection, so nothing chosen earlier is deleted with
        // it.
        m_nodes = {node};
        DeleteSelectedNodes();
        return;
    case NodeMode_MakeCorner:
        MakeCorner(node);
        return;
    case NodeMode_MakeSmooth:
        MakeSmooth(node);
        return;
    case NodeMode_BreakNode:
        BreakShape(node);
        return;
    case NodeMode_Select:
        break;
    default:
        return;
    }

    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const auto same = [&node](const SelectedNode& n) { return n.SameNode(node); };
    const bool present = std::any_of(m_nodes.cbegin(), m_nodes.cend(), same);
    // A plain press on a node already chosen keeps the others, so several can be dragged together;
    // on any other node it starts a new selection.
    if (!shift && !ctrl && !present)
        m_nodes.clear();
    if (!ctrl)
    {
        // Removing and appending moves the pressed node to the end of the list, where SnapFor
        // looks for the active node.
        m_nodes.removeIf(same);
        m_nodes.append(node);
    }
    else if (present)
    {
        m_nodes.removeIf(same);
    }
    else
    {
        m_nodes.append(node);
    }
    // Must come after the list is final and before the drag, which counts from these values.
    RefreshNodeSnapshots();
    // The drag is measured from the node itself, not from the pointer. For a node at (10, 10)
    // pressed at (10.3, 10) and snapped to (20, 10), the offset is 10 and the node lands exactly
    // there.
    m_hoverPoint = NodeWorldPosition(node);
    m_currentPoint = m_hoverPoint;
    // Runs even if Ctrl has just taken the node out: the remaining nodes are then dragged, and
    // with none left Refresh changes nothing.
    StartNodeDrag();
}

void NodeEditTool::MouseDoubleClick(const Point2& pt)
{
    // The second press of a quick pair is handled like any other, so fast clicking loses none.
    MousePress(pt);
}

void NodeEditTool::StartNodeDrag()
{
    m_dragMode = NodeDrag_Node;
    InteractivePreview = true;
}

void NodeEditTool::StartSegmentDrag(const SegmentHit& hit)
{
    m_dragMode = NodeDrag_Segment;
    m_segmentPrim = hit.prim;
    // The place on the segment is fixed at the press; the weight depends on it alone and so is
    // worked out once.
    m_segmentT = hit.t;
    m_segmentShape = hit.shape;
    InteractivePreview = true;
    m_segmentWeight = SegmentWeight(hit.t);
}

void NodeEditTool::InsertNodeByClick()
{
    hoverSnap.Clear();
    Point2 at = m_hoverPoint;
    // Snapping comes first, so the outline is then searched near the snapped point and the new
    // node falls as close to it as the outline allows.
    SnapPointDefault(at, nullptr, -1, -1, &hoverSnap, SnapFlag_SkipLocked | SnapFlag_NoGroups, false);
    SegmentHit hit;
    const float s = NodeMarkSize;
    const float d = FindNearestSelectedOutline(at, hit, s, true, false);
    PathShape* path = PathOf(hit.shape);
    // The snap may have led away from the outline; beyond the mark size nothing is inserted.
    if (!path || !(d < s * MmPerPixel))
        return;
    // Pushed at once, so the split is an undo step of its own, apart from the drag that may
    // follow.
    GetUndoStack()->Push(new UndoSplitPrimitive(path, hit.prim, hit.t));
    SelectedNode node;
    // The new node is found by position, because the split changes the path's vertices.
    if (FindNearestNode(at, node, s, false) >= kNone)
        return;
    m_nodes = {node};
    RefreshNodeSnapshots();
    m_hoverPoint = NodeWorldPosition(node);
    m_currentPoint = m_hoverPoint;
    StartNodeDrag();
}

// --- move ---

void NodeEditTool::SnapFor(SnapUse use, Point2& point)
{
    hoverSnap.Clear();
    // Ctrl turns snapping off: the point stays as given and hoverSnap is empty.
    if (QueryKeyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    int flags = 0;
    Shape* excluded = nullptr;
    int excludedNode = -1;
    // The last node in the list is the one pressed last; a handle follows other snap rules than a
    // vertex.
    const SelectedNode* active = m_nodes.isEmpty() ? nullptr : &m_nodes.last();
    const bool handle = active && !active->IsVertex();
    switch (use)
    {
    case Hovering:
        flags = SnapFlag_NoCenter | SnapFlag_SkipLocked | SnapFlag_NoGroups;
        break;
    case DraggingNode:
        // The dragged node must not snap to itself or to the segments that move with it, so its
        // shape and index are handed over too.
        flags = SnapFlag_SkipAdjacentSegments;
        if (active)
        {
            if (active->part == NodePart_OutHandle)
                flags |= SnapFlag_SkipOwnOutHandle;
            else if (active->part == NodePart_InHandle)
                flags |= SnapFlag_SkipOwnInHandle;
            excluded = active->shape;
            excludedNode = active->index;
        }
        if (handle)
            flags |= SnapFlag_NoEdge;
        break;
    case PressedWithoutDrag:
        if (handle)
            flags |= SnapFlag_NoEdge;
        break;
    }
    // Works on a copy, so that a rejected snap leaves the caller's point unsnapped.
    Point2 snapped = point;
    SnapPointDefault(snapped, excluded, excludedNode, -1, &hoverSnap, flags, false);
    Shape* from = hoverSnap.item ? hoverSnap.item : hoverSnap.shape;
    // A snap to something hidden or locked is refused. Only the kind is reset, so users of
    // hoverSnap must test the kind before its shapes.
    if (hoverSnap.kind != SnapKind_None && from &&
        (from->IsHidden() || from->IsLocked() || (hoverSnap.shape && hoverSnap.shape->IsLocked())))
    {
        hoverSnap.kind = SnapKind_None;
        return;
    }
    point = snapped;
}

void NodeEditTool::SetCursorForSnap()
{
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::Arrow);
}

void NodeEditTool::MouseMove(const Point2& p)
{
    // A drag has to pass twice the preference before it changes anything: 4 pixels for a
    // preference of 2.
    const float threshold = 2.0f * DragThreshold();
    if (m_pressed)
    {
        switch (m_dragMode)
        {
        case NodeDrag_Node:
            // Once started, the drag goes on even when the pointer comes back near the press
            // point.
            if (!m_dragStarted && !PointerMoved(p, threshold))
                return;
            m_dragStarted = true;
            m_currentPoint = p;
            SnapFor(DraggingNode, m_currentPoint);
            break;
        case NodeDrag_RubberBand:
            // The band follows the bare pointer, without snapping.
            m_currentPoint = p;
            Refresh();
            return;
        case NodeDrag_Segment:
            if (!m_dragStarted && !PointerMoved(p, threshold))
                return;
            m_dragStarted = true;
            m_currentPoint = p;
            Refresh();
            return;
        default:
            m_currentPoint = p;
            SnapFor(PressedWithoutDrag, m_currentPoint);
            break;
        }
    }
    else
    {
        m_hoverPoint = p;
        SnapFor(Hovering, m_hoverPoint);
    }
    SetCursorForSnap();
    Refresh();
}

// --- drag updates ---

void NodeEditTool::DropPending()
{
    if (!m_pending)
        return;
    // The step's edits are in the document while it is pending, so they are undone before the step
    // is deleted. A step already handed to the undo stack must not get here, which is why
    // m_pending is cleared after each push.
    m_pending->Undo();
    delete m_pending;
    m_pending = nullptr;
}

void NodeEditTool::Refresh()
{
    // Set again by UpdateNodeDrag if Shift still holds the drag to an angle.
    m_constrained = false;
    // Only a drag past the threshold changes the document.
    if (m_pressed && m_dragStarted)
    {
        if (m_dragMode == NodeDrag_Node && !m_nodes.isEmpty())
            UpdateNodeDrag();
        else if (m_dragMode == NodeDrag_Segment)
            UpdateSegmentDrag();
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void NodeEditTool::UpdateNodeDrag()
{
    Point2 target = m_currentPoint;
    if (QueryKeyboardModifiers().testFlag(Qt::ShiftModifier))
    {
        const SelectedNode& only = m_nodes.first();
        if (m_nodes.size() == 1 && !only.IsVertex())
        {
            // A single handle is held to an angle around its own vertex, taken from the snapshot;
            // other drags are held around the point where they began.
            const Point2 a = only.shape->GetWorldTransform().Map(only.snapshot.Pos());
            target = a + ConstrainTo45(target - a);
        }
        else
        {
            target = m_hoverPoint + ConstrainTo45(target - m_hoverPoint);
        }
        m_constrained = true;
    }

    // The values of "now" are those before the drag: the old preview goes
    // first.
    DropPending();
    QList<PathVertexEdit> edits;
    const Shape* lastShape = nullptr;
    XForm inverse;
    for (const SelectedNode& node : std::as_const(m_nodes))
    {
        PathShape* path = PathOf(node.shape);
        if (!ValidVertex(path, node.index))
            continue;
        // Consecutive nodes of one shape share the inverted transform.
        if (node.shape != lastShape)
        {
            inverse = node.shape->GetWorldTransform().Inverted();
            lastShape = node.shape;
        }
        // The difference of two mapped points cancels the shift of the transform and leaves its
        // scale and turn: in a shape scaled by 2, a move of 10 is 5 in its own coordinates.
        const Point2 d = inverse.Map(target) - inverse.Map(m_hoverPoint);
        const PathVertex current = path->Vertex(node.index);
        PathVertex v = current;
        if (node.IsVertex())
        {
            // Both handles move along with the vertex, so their offsets from it stay the same.
            v.SetPos(node.snapshot.Pos() + d);
            v.SetOutHandle(node.snapshot.OutHandle() + d);
            v.SetInHandle(node.snapshot.InHandle() + d);
        }
        else if (node.part == NodePart_OutHandle)
        {
            v.SetOutHandle(node.snapshot.OutHandle() + d);
            // At a smooth node the other handle swings into line but keeps its length. It is taken
            // from the vertex as it was before the drag, so repeated updates do not add up.
            if (current.smooth)
                v.SetInHandle(TurnOppositeHandle(current.Pos(), v.OutHandle(), current.InHandle()));
        }
        else
        {
            v.SetInHandle(node.snapshot.InHandle() + d);
            if (current.smooth)
                v.SetOutHandle(TurnOppositeHandle(current.Pos(), v.InHandle(), current.OutHandle()));
        }
        edits.append({v, node.index, path});
    }

    // Decided anew at each update, so leaving the other vertex before the release gives up the
    // join. Only a single dragged node can join.
    m_joinShape = nullptr;
    m_joinIndex = -1;
    if (m_nodes.size() == 1 && hoverSnap.kind == SnapKind_Vertex && (hoverSnap.item || hoverSnap.shape))
    {
        m_joinShape = hoverSnap.item ? hoverSnap.item : hoverSnap.shape;
        m_joinIndex = hoverSnap.index;
    }
    if (!edits.isEmpty())
        m_pending = new UndoEditVerts(edits);
}

void NodeEditTool::UpdateSegmentDrag()
{
    // Comes before the checks and reads below: they must see the undragged path, and a failed
    // check leaves no stale preview.
    DropPending();
    PathShape* path = PathOf(m_segmentShape);
    if (!path || m_segmentPrim < 0 || m_segmentPrim >= path->PrimCount())
        return;
    const PathPrim prim = path->Prim(m_segmentPrim);
    // Both ends are edited separately below, so a primitive that starts and ends at one vertex is
    // not dragged.
    if (!ValidVertex(path, prim.start) || !ValidVertex(path, prim.end) || prim.start == prim.end)
        return;
    UndoGroup* group = nullptr;
    // The vertices are read after this call, so their handles are those of the curve. The group
    // stays null if there was nothing to convert.
    ConvertLineToCurve(path, m_segmentPrim, &group);

    const Point2 d = m_currentPoint - m_hoverPoint;
    // The weights divide by the Bernstein terms, which vanish at the ends.
    const float t = std::clamp(m_segmentT, 0.001f, 0.999f);
    const float w = m_segmentWeight;
    // Alpha times 3t(1-t)² is 1 - w and beta times 3t²(1-t) is w. Together they give 1, so the
    // curve's point at t moves by exactly d. At t = 0.5 and w = 0.5 both factors are 0.5 / 0.375,
    // about 1.33.
    const float alpha = (1.0f - w) / (3.0f * t * (1.0f - t) * (1.0f - t));
    const float beta = w / (3.0f * t * t * (1.0f - t));
    const XForm world = path->GetWorldTransform();
    const XForm inverse = world.Inverted();
    const PathVertex a = path->Vertex(prim.start);
    const PathVertex b = path->Vertex(prim.end);
    PathVertex va = a;
    PathVertex vb = b;
    // The offset is added in world coordinates and mapped back, so the shape's scale does not
    // distort it.
    va.SetOutHandle(inverse.Map(world.Map(a.OutHandle()) + d * alpha));
    vb.SetInHandle(inverse.Map(world.Map(b.InHandle()) + d * beta));
    // This handle belongs to the neighbouring segment, which therefore bends too, while the
    // dragged point keeps its place.
    if (a.smooth)
        va.SetInHandle(TurnOppositeHandle(a.Pos(), va.OutHandle(), a.InHandle()));
    if (b.smooth)
        vb.SetOutHandle(TurnOppositeHandle(b.Pos(), vb.InHandle(), b.OutHandle()));
    auto* step = new UndoEditVerts({{va, prim.start, path}, {vb, prim.end, path}});
    if (group)
    {
        // The conversion and the new handles form one step, so dropping the preview or undoing
        // takes back both.
        group->AddNewestChild(step);
        m_pending = group;
    }
    else
    {
        m_pending = step;
    }
}

// --- release ---

void NodeEditTool::MouseRelease(const Point2& p)
{
    m_currentPoint = p;
    const float threshold = DragThreshold();
    // A band that hardly moved is a click; clearing the flag sends it into the shape selection
    // below.
    if (m_pressed && m_dragMode == NodeDrag_RubberBand && !PointerMoved(p, threshold))
        m_pressed = false;

    if (!m_pressed)
    {
        ClickSelectShapes(p);
        m_dragMode = NodeDrag_None;
        return;
    }

    // Brings the preview to the release point. It has to run while m_pressed is still set, or it
    // would count as hovering.
    MouseMove(p);
    m_pressed = false;
    InteractivePreview = false;
    switch (m_dragMode)
    {
    case NodeDrag_Node:
        FinishNodeDrag();
        break;
    case NodeDrag_Segment:
        // Nothing is pending if the pointer never passed the threshold, so a mere click on a
        // segment leaves no undo step.
        if (m_pending)
            GetUndoStack()->Push(m_pending);
        m_pending = nullptr;
        break;
    case NodeDrag_RubberBand:
        CollectNodesInRect(QueryKeyboardModifiers().testFlag(Qt::ShiftModifier));
        break;
    default:
        break;
    }
    m_dragMode = NodeDrag_None;
}

void NodeEditTool::FinishNodeDrag()
{
    PathShape* target = PathOf(m_joinShape);
    // A join needs a real drag: a click on a node that lies on another one must not merge the
    // shapes.
    const bool join = m_dragStarted && target && m_joinIndex >= 0 && m_nodes.size() == 1;
    if (join)
        JoinDraggedNode();
    else if (m_pending)
        GetUndoStack()->Push(m_pending);
    m_pending = nullptr;
    // The inserted node is let go, so the next click in this mode starts afresh.
    if (m_mode == NodeMode_InsertNode)
        m_nodes.clear();
}

void NodeEditTool::JoinDraggedNode()
{
    // The cast relies on the path check made by FinishNodeDrag.
    auto* target = static_cast<PathShape*>(m_joinShape);
    const SelectedNode node = m_nodes.first();
    PathShape* own = PathOf(node.shape);
    UndoStack* stack = GetUndoStack();
    // The move and the join are undone together. The group is closed on every way through, even
    // when no join takes place.
    stack->BeginGroup();
    if (m_pending)
        stack->Push(m_pending);
    m_pending = nullptr;
    if (own && ValidVertex(target, m_joinIndex) && ValidVertex(own, node.index))
    {
        const Point2 t = target->GetWorldTransform().Map(target->Vertex(m_joinIndex).Pos());
        const Point2 at = own->GetWorldTransform().Map(own->Vertex(node.index).Pos());
        // Joins only paths of the same cut setting, and only if the two vertices really meet in
        // world coordinates; otherwise the group holds just the move.
        if (own->GetCutSettingRecord() == target->GetCutSettingRecord() && (at - t).Length() <= 0.005f)
        {
            // Joining replaces or renumbers vertices, so the chosen nodes would no longer fit.
            m_nodes.clear();
            if (own == target)
            {
                stack->Push(new UndoClosePath(target, 0.006f));
            }
            else if (PathShape* joined = own->JoinEnds(target, 0.0025f, 0.0025f))
            {
                // The selection passes to the joined path before the two originals are deleted. If
                // JoinEnds gives null, none of these steps is made.
                stack->Push(new UndoChangeSelection(QList<Shape*>{joined}));
                stack->Push(new UndoAddNewShapes(QList<Shape*>{joined}, nullptr, true));
                stack->Push(new UndoDeleteShapes(QList<Shape*>{own, target}, false, true));
            }
        }
    }
    stack->EndGroup();
}

void NodeEditTool::CollectNodesInRect(bool add)
{
    // Sorted, so the band may be dragged in any direction; vertices exactly on its edge are
    // included.
    const float left = std::min(m_pressPoint.x, m_currentPoint.x);
    const float right = std::max(m_pressPoint.x, m_currentPoint.x);
    const float bottom = std::min(m_pressPoint.y, m_currentPoint.y);
    const float top = std::max(m_pressPoint.y, m_currentPoint.y);
    QList<SelectedNode> found;
    for (Shape* shape : EditablePaths())
    {
        auto* path = static_cast<PathShape*>(shape);
        const XForm world = shape->GetWorldTransform();
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const Point2 p = world.Map(path->Vertex(i).Pos());
            if (p.x >= left && p.x <= right && p.y >= bottom && p.y <= top)
            {
                SelectedNode node;
                node.index = int(i);
                // The band collects vertices alone, never handles.
                node.part = NodePart_Vertex;
                node.shape = shape;
                node.snapshot = path->Vertex(i);
                found.append(node);
            }
        }
    }
    if (!add)
    {
        // Without Shift an empty band clears the node selection.
        m_nodes = found;
        return;
    }
    for (const SelectedNode& node : std::as_const(found))
    {
        // A node already chosen is not added twice.
        const bool present = std::any_of(m_nodes.cbegin(), m_nodes.cend(),
                                         [&node](const SelectedNode& n) { return n.SameNode(node); });
        if (!present)
            m_nodes.append(node);
    }
}

void NodeEditTool::ClickSelectShapes(const Point2& releasePoint)
{
    Project* doc = GetCurrentProject();
    if (!doc)
        return;
    AppPrefs* prefs = GetAppPrefs();
    QList<Shape*> hits;
    if (PointerMoved(releasePoint, DragThreshold()))
    {
        ShapeList inside;
        doc->CollectShapesInRect(Rect2(m_pressPoint, releasePoint), inside, false);
        hits = inside.Shapes();
    }
    else
    {
        ShapeList at;
        // Pixels to world millimetres: 3 pixels at 0.1 mm each reach 0.3 mm.
        const float tolerance = (prefs ? prefs->GetClickSelTolerance() : 3.0f) * MmPerPixel;
        doc->CollectShapesAt(m_pressPoint, tolerance, at, false, true);
        hits = at.Shapes();
    }

    const Qt::KeyboardModifiers held = HeldModifiers();
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    QList<Shape*> selection = CurrentSelection();
    UndoStack* stack = GetUndoStack();
    if (!shift && !ctrl)
    {
        // A plain click lets go of the nodes even when the shape selection stays as it is, as it
        // does after a click on nothing.
        m_nodes.clear();
        if (hits.isEmpty() ||
            (selection.size() == 1 && hits.size() == 1 && selection.first() == hits.first()))
            return;
        stack->Push(new UndoChangeSelection(hits));
        return;
    }
    if (shift && !ctrl)
    {
        bool appended = false;
        for (Shape* shape : std::as_const(hits))
        {
            if (!selection.contains(shape))
            {
                selection.append(shape);
                appended = true;
            }
        }
        // Pushed only if a shape was added, so repeating the click leaves no empty undo step.
        if (appended)
            stack->Push(new UndoChangeSelection(selection));
        return;
    }
    if (ctrl && !shift)
    {
        for (Shape* shape : std::as_const(hits))
        {
            if (selection.contains(shape))
            {
                selection.removeAll(shape);
                // A deselected shape gives up its nodes, or later drags and key commands would
                // still change it.
                DeselectNodesOfShape(shape);
            }
            else
            {
                selection.append(shape);
            }
        }
        // The tool never empties the shape selection.
        if (!selection.isEmpty())
            stack->Push(new UndoChangeSelection(selection));
        return;
    }
    bool removed = false;
    for (Shape* shape : std::as_const(hits))
    {
        if (selection.contains(shape))
        {
            selection.removeAll(shape);
            DeselectNodesOfShape(shape);
            removed = true;
        }
    }
    // If the hits cover the whole selection, no step is made and the shapes stay selected.
    if (removed && !selection.isEmpty())
        stack->Push(new UndoChangeSelection(selection));
}

// --- contract ---

bool NodeEditTool::IsBusy()
{
    return m_pressed;
}

bool NodeEditTool::AllowsCommands()
{
    // While the button is down the document may contain a preview that the undo stack does not
    // know of, so commands have to wait.
    return !m_pressed;
}

bool NodeEditTool::Cancel(QMouseEvent*)
{
    // A drag in progress is taken back; the press then ends quietly.
    if (m_pressed && m_dragMode != NodeDrag_None)
    {
        DropPending();
        if (m_dragMode == NodeDrag_Node || m_dragMode == NodeDrag_Segment)
            InteractivePreview = false;
        // m_pressed stays set: the release then finds no drag mode and neither pushes a step nor
        // selects.
        m_dragMode = NodeDrag_None;
        LaserEvent::Send(LaserEvent_Repaint);
        return true;
    }
    // Without a drag the chosen nodes are cleared instead; false tells the caller that there was
    // nothing to cancel.
    if (m_nodes.isEmpty())
        return false;
    m_nodes.clear();
    LaserEvent::Send(LaserEvent_Repaint);
    return true;
}
