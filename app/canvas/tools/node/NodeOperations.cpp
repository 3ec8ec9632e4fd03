// The node tool's operations on nodes and segments, the letter keys that
// run them on what lies under the pointer, and the arrow-key nudge.

#include "app/canvas/tools/node/NodeEditTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/EditWindow.h"

#include <QKeyEvent>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace
{
// Null in, null out, and null for shapes of other types, so an operation can pass a hit or a
// selected node straight through and test the result once. The type tag is checked before the cast
// because static_cast checks nothing at run time.
PathShape* PathOf(Shape* shape)
{
    return shape && shape->GetType() == ShapeType_Path ? static_cast<PathShape*>(shape) : nullptr;
}

// A null path counts as invalid, so the result of PathOf can go in untested, and a true result
// also proves the path is there.
bool ValidVertex(const PathShape* path, int index)
{
    return path && index >= 0 && index < path->VertexCount();
}

// Checks the primitive and both vertices it refers to. After a true result, Vertex(start) and
// Vertex(end) can be read with no further range test, which the callers below rely on.
bool ValidPrim(const PathShape* path, int index)
{
    if (!path || index < 0 || index >= path->PrimCount())
        return false;
    const PathPrim& p = path->Prim(index);
    return ValidVertex(path, p.start) && ValidVertex(path, p.end);
}

// unit(v): v itself when it has no length to divide by.
Point2 Unit(const Point2& v)
{
    return v.Normalized();
}

// A clone of the path keeping the listed primitives, compacted.
PathShape* CloneWithPrims(const PathShape* path, const QList<PathPrim>& prims)
{
    auto* clone = static_cast<PathShape*>(path->Clone());
    clone->prims.Assign(prims);
    // The start vertex copied with the clone is an index into the whole path and need not belong
    // to the kept primitives, so it is dropped before compacting.
    clone->startVertex = -1;
    clone->Compact();
    clone->InvalidateGeometry();
    clone->InvalidateContent();
    return clone;
}

// The selection with `shape` replaced by `first` and `second` at its place.
QList<Shape*> ReplacedSelection(Shape* shape, Shape* first, Shape* second)
{
    // Works on a copy of the list and changes no selection itself. With A, S, B selected and S
    // split, the result is A, first, second, B, so the order of the other shapes is kept.
    QList<Shape*> selection = CurrentSelection();
    const qsizetype at = selection.indexOf(shape);
    // A shape can be edited without being selected; its pieces then go to the end.
    if (at < 0)
    {
        selection.append(first);
        selection.append(second);
        return selection;
    }
    selection[at] = first;
    selection.insert(at + 1, second);
    return selection;
}

// Adds the two pieces, selects them in place of the shape and deletes it,
// as one step under `name`.
void ReplaceByPieces(Shape* shape, PathShape* first, PathShape* second, const QString& name)
{
    // Worked out before the first push, while the shape still stands in the selection at the place
    // its pieces will take.
    const QList<Shape*> selection = ReplacedSelection(shape, first, second);
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(name);
    stack->Push(new UndoAddNewShapes(QList<Shape*>{first, second}, nullptr, true));
    // The selection moves to the pieces before the shape is deleted, so at no point of the group
    // does it hold a shape that has gone. Keep this order.
    stack->Push(new UndoChangeSelection(selection));
    stack->Push(new UndoDeleteShapes(QList<Shape*>{shape}, false, true));
    stack->EndGroup();
}

// The step of the arrow keys by the held modifiers (mm).
float NudgeStep(const AppPrefs& prefs)
{
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    // The pair must be tested first, since either single test below would also match it. With a
    // ControlMoveIncrement of 1, Ctrl moves by 1 mm and Ctrl+Shift by 0.1 mm.
    if (ctrl && shift)
        return prefs.ControlMoveIncrement / 10.0f;
    if (ctrl)
        return prefs.ControlMoveIncrement;
    if (shift)
        return prefs.ShiftMoveIncrement;
    return prefs.NormalMoveIncrement;
}
} // namespace

// --- operations ---

void NodeEditTool::DeleteSelectedNodes()
{
    // The entries of each shape together, highest index first, so that the
    // lower indices stay valid while the higher ones go.
    QList<const Shape*> order;
    // Lists each shape once, in order of first appearance. Its position in this list is the first
    // sort key, which avoids ordering shapes by pointer value.
    for (const SelectedNode& node : std::as_const(m_nodes))
        if (!order.contains(node.shape))
            order.append(node.shape);
    QList<SelectedNode> sorted = m_nodes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&order](const SelectedNode& a, const SelectedNode& b)
                     {
                         const qsizetype ia = order.indexOf(a.shape);
                         const qsizetype ib = order.indexOf(b.shape);
                         if (ia != ib)
                             return ia < ib;
                         // Entries (A,2), (B,1), (A,5) sort to (A,5), (A,2), (B,1). Deleting 2
                         // first would shift the vertex meant by 5 down by one.
                         return a.index > b.index;
                     });
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    for (const SelectedNode& node : std::as_const(sorted))
    {
        PathShape* path = PathOf(node.shape);
        // Tested again for each entry, against the vertex count as the deletes before it have left
        // it. The start vertex is likewise read afresh for each step.
        if (ValidVertex(path, node.index))
            stack->Push(new UndoDeleteVertex(path, node.index, path->startVertex));
    }
    stack->EndGroup();
    // The remaining entries hold indices from before the deletes, so the list is emptied rather
    // than corrected.
    m_nodes.clear();
}

// Takes one of three ways: an inner segment of an open path leaves two separate paths, the only
// segment takes the whole shape with it, and in the other cases the segment is removed from the
// path in place.
void NodeEditTool::DeleteLine(const SegmentHit& hit)
{
    PathShape* path = PathOf(hit.shape);
    if (!ValidPrim(path, hit.prim))
        return;
    // Done before any change, because the selected nodes are kept by index and the steps below can
    // renumber the vertices or delete the shape.
    DeselectNodesOfShape(path);
    const int n = int(path->PrimCount());
    const int i = hit.prim;
    // Both ends of the range are left out, so neither piece can be empty. With five primitives and
    // i = 2, the pieces hold primitives 0 and 1, and 3 and 4. A closed path stays connected round
    // the other way and needs no split.
    if (!path->IsClosed() && i > 0 && i < n - 1)
    {
        const QList<PathPrim>& prims = path->prims.list;
        PathShape* first = CloneWithPrims(path, prims.mid(0, i));
        PathShape* second = CloneWithPrims(path, prims.mid(i + 1));
        ReplaceByPieces(path, first, second, QStringLiteral("Delete line"));
        return;
    }
    if (n > 1)
        GetUndoStack()->Push(new UndoDeletePrim(path, i, path->startVertex));
    else
        GetUndoStack()->Push(new UndoDeleteShapes(QList<Shape*>{path}, false, true));
}

// Only the smooth flag is cleared. Both handles stay where they are, so the curve keeps its form
// until a handle is moved.
void NodeEditTool::MakeCorner(const SelectedNode& node)
{
    PathShape* path = PathOf(node.shape);
    if (!path)
        return;
    // A selected handle, or a node that is a corner already, makes no step, so the undo stack gets
    // no empty entries.
    if (node.part == NodePart_Vertex && ValidVertex(path, node.index) && path->Vertex(node.index).smooth)
    {
        PathVertex v = path->Vertex(node.index);
        v.smooth = false;
        GetUndoStack()->Push(new UndoEditVerts({{v, node.index, path}}));
    }
    LaserEvent::Post(LaserEvent_Repaint);
}

// Aims the node's handles along a common tangent taken from its two neighbours and turns adjoining
// lines into curves. All changes are first gathered as copies and then pushed as one group, so the
// path stays as it is while the geometry is worked out.
void NodeEditTool::MakeSmooth(const SelectedNode& node)
{
    PathShape* path = PathOf(node.shape);
    if (!path || !node.IsVertex() || !ValidVertex(path, node.index))
    {
        if (path)
            LaserEvent::Post(LaserEvent_Repaint);
        return;
    }
    const int k = node.index;
    int in = -1;
    int out = -1;
    // Finds the first primitive arriving at the node and the first one leaving it. A primitive
    // that starts and ends here is passed over, as it leads to no neighbour. An end node of an
    // open path gets only one of the two, a lone node neither.
    for (int i = 0; i < int(path->PrimCount()); ++i)
    {
        if (!ValidPrim(path, i))
            continue;
        const PathPrim& prim = path->Prim(i);
        if (in < 0 && prim.end == k && prim.start != k)
            in = i;
        if (out < 0 && prim.start == k && prim.end != k)
            out = i;
    }
    QMap<int, PathVertex> verts; // by index, so one vertex gets one edit
    // Gives out the pending copy, made on first use. In a closed path of two primitives the
    // previous and next neighbour are the same vertex; its out and in handles then gather in one
    // copy instead of one edit overwriting the other.
    auto vertex = [&](int index) -> PathVertex&
    {
        if (!verts.contains(index))
            verts.insert(index, path->Vertex(index));
        return verts[index];
    };
    const Point2 V = path->Vertex(k).Pos();
    // A missing neighbour falls back to the node itself; the branches below use only the points
    // whose primitive was found.
    const Point2 P = in >= 0 ? path->Vertex(path->Prim(in).start).Pos() : V;
    const Point2 X = out >= 0 ? path->Vertex(path->Prim(out).end).Pos() : V;
    if (in >= 0 && out >= 0)
    {
        const Point2 u = Unit(V - X);
        const Point2 w = Unit(P - V);
        // Both u and w point backwards along the path, so their mean is the tangent there. With P
        // (0,0), V (10,0), X (10,10): u is (0,-1), w is (-1,0) and dir about (-0.71,-0.71). The
        // out handle lands near (12.47,2.47), the in handle near (7.53,-2.47). Where the path
        // doubles straight back, u and w cancel and both handles land on the node.
        const Point2 dir = Unit((u + w) / 2.0f);
        PathVertex& v = vertex(k);
        v.smooth = true;
        v.SetOutHandle(V - dir * ((V - X).Length() * 0.35f));
        v.SetInHandle(V + dir * ((P - V).Length() * 0.35f));
    }
    else if (out >= 0)
    {
        // An end node has one side only: its handle goes 35% of the way along that side, and the
        // flag stays off because there is no second handle to keep in line.
        PathVertex& v = vertex(k);
        v.SetOutHandle(V + Unit(X - V) * ((X - V).Length() * 0.35f));
        v.smooth = false;
    }
    else if (in >= 0)
    {
        PathVertex& v = vertex(k);
        v.SetInHandle(V + Unit(P - V) * ((P - V).Length() * 0.35f));
        v.smooth = false;
    }
    QList<PathPrimEdit> primEdits;
    // A line must become a Bezier for the new handle to count. The neighbour's facing handle is
    // then set 15% of the way towards the node, as a line may have left it anywhere. A side that
    // is a Bezier already keeps the neighbour's handle.
    if (in >= 0 && path->Prim(in).type == PrimType_Line)
    {
        PathPrim prim = path->Prim(in);
        prim.type = PrimType_Bezier;
        primEdits.append({prim, in, path});
        vertex(prim.start).SetOutHandle(P + (V - P) * 0.15f);
    }
    if (out >= 0 && path->Prim(out).type == PrimType_Line)
    {
        PathPrim prim = path->Prim(out);
        prim.type = PrimType_Bezier;
        primEdits.append({prim, out, path});
        vertex(prim.end).SetInHandle(X + (V - X) * 0.15f);
    }
    QList<PathVertexEdit> vertEdits;
    for (auto it = verts.cbegin(); it != verts.cend(); ++it)
        vertEdits.append({it.value(), it.key(), path});
    // A node without neighbours collects no edits, and no empty group is made for it.
    if (!vertEdits.isEmpty() || !primEdits.isEmpty())
    {
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        stack->SetGroupName(QStringLiteral("Smooth Point"));
        if (!vertEdits.isEmpty())
            stack->Push(new UndoEditVerts(vertEdits));
        if (!primEdits.isEmpty())
            stack->Push(new UndoEditPrims(primEdits));
        stack->EndGroup();
        path->InvalidateGeometry();
        path->InvalidateContent();
    }
    LaserEvent::Post(LaserEvent_Repaint);
}

// Returns false, leaving *group untouched, for an invalid primitive or one that is a curve
// already. With a null group the change is pushed here as a step of its own; otherwise it is
// handed back in *group as a made but unpushed UndoGroup, and it is up to the caller to use it.
bool NodeEditTool::ConvertLineToCurve(PathShape* path, int prim, UndoGroup** group)
{
    if (!ValidPrim(path, prim) || path->Prim(prim).IsBezier())
        return false;
    PathPrim edit = path->Prim(prim);
    edit.type = PrimType_Bezier;
    const Point2 a = path->Vertex(edit.start).Pos();
    const Point2 b = path->Vertex(edit.end).Pos();
    PathVertex va = path->Vertex(edit.start);
    // Handles a quarter of the way in from each end lie on the line, so the new curve still looks
    // straight. From (0,0) to (8,0) they are (2,0) and (6,0).
    va.SetOutHandle(a + (b - a) / 4.0f);
    // If both ends are one vertex, the second copy carries on from the first, so that a single
    // edit holds both handles. Two edits of the same index would each carry only one of them.
    PathVertex vb = edit.end == edit.start ? va : path->Vertex(edit.end);
    vb.SetInHandle(b - (b - a) / 4.0f);
    QList<PathVertexEdit> vertEdits;
    if (edit.end == edit.start)
        vertEdits = {{vb, edit.start, path}};
    else
        vertEdits = {{va, edit.start, path}, {vb, edit.end, path}};

    if (!group)
    {
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        stack->SetGroupName(QStringLiteral("Smooth Line"));
        stack->Push(new UndoEditPrims({{edit, prim, path}}));
        stack->Push(new UndoEditVerts(vertEdits));
        stack->EndGroup();
        return true;
    }
    auto* made = new UndoGroup(QStringLiteral("Edit Line"));
    made->AddNewestChild(new UndoEditPrims({{edit, prim, path}}));
    made->AddNewestChild(new UndoEditVerts(vertEdits));
    *group = made;
    return true;
}

void NodeEditTool::MakeCurveAt(const SegmentHit& hit)
{
    // PathOf may give null here; ConvertLineToCurve rejects that itself. The repaint is asked for
    // only if something changed.
    if (ConvertLineToCurve(PathOf(hit.shape), hit.prim, nullptr))
        LaserEvent::Post(LaserEvent_Repaint);
}

// Changes the type alone and leaves the handles stored in the vertices. Turning the line back with
// ConvertLineToCurve does not bring the old curve back, as it sets the two facing handles anew.
void NodeEditTool::MakeLine(const SegmentHit& hit)
{
    PathShape* path = PathOf(hit.shape);
    if (!ValidPrim(path, hit.prim) || !path->Prim(hit.prim).IsBezier())
        return;
    PathPrim edit = path->Prim(hit.prim);
    edit.type = PrimType_Line;
    GetUndoStack()->Push(new UndoEditPrims({{edit, hit.prim, path}}));
    LaserEvent::Post(LaserEvent_Repaint);
}

// Divides an open path at the node into two shapes. A closed path goes to a single UndoBreakPath
// step instead and stays one shape.
void NodeEditTool::BreakShape(const SelectedNode& node)
{
    PathShape* path = PathOf(node.shape);
    if (!ValidVertex(path, node.index) || path->PrimCount() == 0)
        return;
    const int k = node.index;
    if (path->IsClosed())
    {
        GetUndoStack()->Push(new UndoBreakPath(path, k));
        return;
    }
    const int n = int(path->PrimCount());
    // Looks for the primitive that begins the chain: the one whose start is not the end of the
    // primitive before it, counting round the list. In path order this is 0; for c-d, a-b, b-c it
    // is 1.
    int g = 0;
    for (int i = 0; i < n; ++i)
    {
        const int before = i == 0 ? n - 1 : i - 1;
        if (path->Prim(i).start != path->Prim(before).end)
        {
            g = i;
            break;
        }
    }
    int j = 0;
    for (int i = 0; i < n; ++i)
    {
        // The primitive leaving the node marks the cut. With the list in path order, none leaves
        // the last node, so j stays 0 like g and one side comes out empty.
        if (path->Prim(i).start == k)
        {
            j = i;
            break;
        }
    }
    const int lo = std::min(g, j);
    const int hi = std::max(g, j);
    QList<PathPrim> outside;
    QList<PathPrim> inside;
    // The half-open range from lo to hi is one piece, the rest the other. With four primitives in
    // order and a cut at the start of number 2, inside gets 0 and 1, outside gets 2 and 3. For
    // c-d, a-b, b-c cut at b, inside is a-b and outside keeps c-d and b-c, which still join at c.
    for (int i = 0; i < n; ++i)
        (i >= lo && i < hi ? inside : outside).append(path->Prim(i));
    // At an end node one side would be empty: there is nothing to break.
    if (outside.isEmpty() || inside.isEmpty())
        return;
    PathShape* first = CloneWithPrims(path, outside);
    PathShape* second = CloneWithPrims(path, inside);
    // Only after the empty test, so that a refused break keeps the node selection, and before the
    // shape those entries point to is deleted.
    DeselectNodesOfShape(path);
    ReplaceByPieces(path, first, second, QStringLiteral("Break Shape"));
}

// Turns the whole selection about the pointer until the line there lies on the nearest multiple of
// 45 degrees. GetPath is used in place of PathOf, so the line may also belong to a shape that is
// not itself a path.
void NodeEditTool::AlignToSegment(const SegmentHit& hit)
{
    if (!hit.shape)
        return;
    PathShape* outline = hit.shape->GetPath();
    if (!ValidPrim(outline, hit.prim) || outline->Prim(hit.prim).type != PrimType_Line)
        return;
    // The angle is taken between world points, since the shape's own transform may turn or stretch
    // the line.
    const XForm world = hit.shape->GetWorldTransform();
    const Point2 a = world.Map(outline->Vertex(outline->Prim(hit.prim).start).Pos());
    const Point2 b = world.Map(outline->Vertex(outline->Prim(hit.prim).end).Pos());
    const double theta = std::atan2(double(b.y - a.y), double(b.x - a.x)) * 180.0 / M_PI;
    // What the angle has beyond the nearest multiple: 50 degrees gives 5, -30 gives 15. The sign
    // matches the rotate handle's drag, which passes the old angle minus the new one to the same
    // step, so 5 takes the line from 50 back to 45.
    const double turn = theta - 45.0 * std::round(theta / 45.0);
    const QList<Shape*> selection = CurrentSelection();
    if (selection.isEmpty())
        return;
    GetUndoStack()->Push(new UndoRotateShapes(selection, float(turn * M_PI / 180.0), m_hoverPoint));
}

// --- keys ---

void NodeEditTool::NudgeSelectedNodes(const Point2& direction)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || m_nodes.isEmpty())
        return;
    Point2 d = direction;
    // A mirrored device axis reverses the direction before the step length is applied.
    if (prefs->DeviceMirrorX)
        d.x = -d.x;
    if (prefs->DeviceMirrorY)
        d.y = -d.y;
    const Point2 step = d * NudgeStep(*prefs);
    // The new positions below are built from the snapshots, not from the path, so these must first
    // be brought up to date; otherwise a second nudge would start from where the first one did.
    RefreshNodeSnapshots();
    QList<PathVertexEdit> edits;
    for (const SelectedNode& node : std::as_const(m_nodes))
    {
        PathShape* path = PathOf(node.shape);
        if (!ValidVertex(path, node.index))
            continue;
        // The step is a distance in mm, but vertices are stored in the shape's coordinates.
        // MapVector leaves out the translation, as a displacement needs. In a shape scaled by 2, a
        // 1 mm step becomes 0.5.
        const Point2 local = node.shape->transform.Inverted().MapVector(step);
        const PathVertex& s = node.snapshot;
        PathVertex v = s;
        // A moved node takes both handles along, so the curve keeps its form beside it. A moved
        // handle leaves the node in place and, on a smooth node, turns the opposite handle to stay
        // in line.
        if (node.IsVertex())
        {
            v.SetPos(s.Pos() + local);
            v.SetOutHandle(s.OutHandle() + local);
            v.SetInHandle(s.InHandle() + local);
        }
        else if (node.part == NodePart_OutHandle)
        {
            v.SetOutHandle(s.OutHandle() + local);
            if (s.smooth)
                v.SetInHandle(TurnOppositeHandle(s.Pos(), v.OutHandle(), s.InHandle()));
        }
        else
        {
            v.SetInHandle(s.InHandle() + local);
            if (s.smooth)
                v.SetOutHandle(TurnOppositeHandle(s.Pos(), v.InHandle(), s.OutHandle()));
        }
        edits.append({v, node.index, path});
    }
    // All nodes go into one step, so a single undo takes back the whole nudge.
    if (!edits.isEmpty())
        GetUndoStack()->Push(new UndoEditVerts(edits));
}

// Returns true for each key of the list, even if nothing lies near enough to act on, so the key is
// not passed on. The letter keys work at m_hoverPoint, the arrows on the selected nodes.
bool NodeEditTool::KeyPress(QKeyEvent* event)
{
    // A key must be in this list as well as in the switch below: one that is missing here returns
    // before the switch is reached.
    static const QList<int> keys{Qt::Key_A,    Qt::Key_B,  Qt::Key_C,     Qt::Key_D,   Qt::Key_E,
                                 Qt::Key_I,    Qt::Key_M,  Qt::Key_L,     Qt::Key_S,   Qt::Key_T,
                                 Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};
    if (!keys.contains(event->key()))
        return false;
    // While a button is held the drag's step refers to the vertices as they
    // are: nothing may renumber or move them under it.
    if (m_pressed)
        return true;
    const Point2 p = m_hoverPoint;
    const float s = NodeMarkSize;
    // The finders return a distance in mm and the mark size is in pixels, so s * m is the reach in
    // mm. The reach on screen is thus the same at every zoom.
    const float m = MmPerPixel;
    SelectedNode node;
    SegmentHit hit;
    switch (event->key())
    {
    case Qt::Key_A:
        if (FindNearestSelectedOutline(p, hit, s, false, true) < s * m)
            AlignToSegment(hit);
        return true;
    case Qt::Key_B:
        if (FindNearestNode(p, node, s, false) < s * m)
            BreakShape(node);
        return true;
    case Qt::Key_C:
        if (FindNearestNode(p, node, s, false) <= 4.0f * m)
            MakeCorner(node);
        return true;
    case Qt::Key_D:
        // Selected nodes come first, wherever the pointer is. Only without any does the key take
        // the node under the pointer, and only without that the segment, since a segment also lies
        // under each of its nodes.
        if (!m_nodes.isEmpty())
        {
            DeleteSelectedNodes();
        }
        else if (FindNearestNode(p, node, s, false) < s * m)
        {
            PathShape* path = PathOf(node.shape);
            if (ValidVertex(path, node.index))
            {
                GetUndoStack()->Push(new UndoDeleteVertex(path, node.index, path->startVertex));
                DeselectNodesOfShape(path);
            }
        }
        else if (FindNearestSelectedOutline(p, hit, s, true, false) < s * m)
        {
            DeleteLine(hit);
        }
        return true;
    case Qt::Key_E:
        ExtendAtPointer();
        return true;
    case Qt::Key_I:
    case Qt::Key_M:
    {
        const bool middle = event->key() == Qt::Key_M;
        const Point2 at = !middle && hoverSnap.kind != SnapKind_None ? hoverSnap.position : p;
        if (FindNearestSelectedOutline(at, hit, s, true, false) <= 4.0f * m)
        {
            PathShape* path = PathOf(hit.shape);
            if (ValidPrim(path, hit.prim))
            {
                // The split adds a vertex, so the selected indices of this path are given up
                // first.
                DeselectNodesOfShape(path);
                GetUndoStack()->Push(new UndoSplitPrimitive(path, hit.prim, middle ? 0.5f : hit.t));
            }
        }
        return true;
    }
    case Qt::Key_L:
        if (FindNearestSelectedOutline(p, hit, s, true, false) <= 4.0f * m)
            MakeLine(hit);
        return true;
    case Qt::Key_S:
        // The node is tried before the segment, as its mark covers the ends of the segments that
        // meet there.
        if (FindNearestNode(p, node, s, false) < s * m)
            MakeSmooth(node);
        else if (FindNearestSelectedOutline(p, hit, s, true, false) < s * m)
            MakeCurveAt(hit);
        return true;
    case Qt::Key_T:
        if (FindNearestSelectedOutline(p, hit, s, true, false) < s * m)
            TrimAt(hit);
        return true;
    case Qt::Key_Left:
        NudgeSelectedNodes(Point2(-1.0f, 0.0f));
        return true;
    case Qt::Key_Up:
        // Up is +y: world coordinates grow upwards, unlike widget pixels.
        NudgeSelectedNodes(Point2(0.0f, 1.0f));
        return true;
    case Qt::Key_Right:
        NudgeSelectedNodes(Point2(1.0f, 0.0f));
        return true;
    case Qt::Key_Down:
        NudgeSelectedNodes(Point2(0.0f, -1.0f));
        return true;
    default:
        return false;
    }
}
