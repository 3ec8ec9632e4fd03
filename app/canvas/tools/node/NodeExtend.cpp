// Extending open ends of paths to the nearest shape (key E) and trimming
// a segment between its nearest crossings (key T) in the node tool.

#include "app/canvas/tools/node/NodeEditTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/geometry/PathTrim.h"
#include "CoreGui/geometry/PrimIntersection.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"

#include <QDebug>
#include <QElapsedTimer>

namespace
{
// The ray's length, whatever the zoom: shapes farther away are not found.
constexpr float kRayLength = 10000.0f;
// Crossings nearer than this share of the ray (0.1 mm) are the node's own.
constexpr double kMinRayParam = 0.00001;

void DebugLine(const char* text)
{
    if (DebugLogEnabled)
        qDebug("%s", text);
}

// The vertex of `path` at the local position, or -1.
int VertexAt(const PathShape* path, const Point2& position)
{
    // When several vertices share the position, the lowest index wins.
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        if (path->Vertex(i).Pos() == position)
            return int(i);
    return -1;
}
} // namespace

// Looks for a node near the hover point first and falls back to the segment under it.
// ExtendFromNode applies its changes as it goes and collects the steps, so this method just has to
// push them as one group.
void NodeEditTool::ExtendAtPointer()
{
    const Point2 p = m_hoverPoint;
    const float s = NodeMarkSize;
    const float m = MmPerPixel;
    QList<UndoNode*> steps;
    SelectedNode node;
    const float dN = FindNearestNode(p, node, s, false);
    // Distances are in document units, so 4 * m is four screen pixels at the current zoom. A node
    // within that range takes precedence over the segment; if it is a handle instead of a vertex,
    // nothing is extended.
    if (dN > 4.0f * m)
    {
        SegmentHit hit;
        const float dG = FindNearestSelectedOutline(p, hit, s, true, false);
        PathShape* path = hit.shape ? hit.shape->GetPath() : nullptr;
        if (path && dG < s * m && hit.prim >= 0 && hit.prim < path->PrimCount())
        {
            const PathPrim prim = path->Prim(hit.prim);
            // The position along the segment picks the ends: t = 0.2 extends the start, t = 0.8
            // the end, and t = 0.5 both. At exactly 0.3 just the start qualifies, at exactly 0.7
            // just the end.
            const bool bothEnds = hit.t > 0.3f && hit.t < 0.7f;
            // The second end is found again by its place once the first
            // extension may have replaced the shape by a renumbered copy.
            const Point2 endPosition =
                prim.end >= 0 && prim.end < path->VertexCount() ? path->Vertex(prim.end).Pos() : Point2();
            Shape* shape = hit.shape;
            if (hit.t >= 0.0f && hit.t < 0.7f)
                shape = ExtendFromNode(prim.start, shape, steps);
            if (hit.t > 0.3f && hit.t <= 1.0f)
            {
                int end = prim.end;
                // A line end is moved in place and its indices stay valid. A curved start gets a
                // new vertex in front of it, so the old end index would name the wrong vertex in
                // the copy.
                if (bothEnds && shape != hit.shape && shape && shape->GetPath())
                    end = VertexAt(shape->GetPath(), endPosition);
                if (end >= 0)
                    ExtendFromNode(end, shape, steps);
            }
        }
    }
    else if (node.IsVertex())
    {
        ExtendFromNode(node.index, node.shape, steps);
    }
    // Leaves no empty group on the undo stack when nothing could be extended.
    if (steps.isEmpty())
        return;
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Extend Path"));
    for (UndoNode* step : std::as_const(steps))
        stack->Push(step);
    stack->EndGroup();
}

// Finds the outward direction in path coordinates, casts a long ray along it in world coordinates
// and maps the nearest crossing back. A line end is moved to that crossing; a curve is replaced by
// a copy with a line added. Each early return hands back the same shape and leaves `steps` as it
// was.
Shape* NodeEditTool::ExtendFromNode(int k, Shape* shape, QList<UndoNode*>& steps)
{
    PathShape* path = shape && shape->GetType() == ShapeType_Path ? static_cast<PathShape*>(shape) : nullptr;
    if (!path)
        return shape;
    if (k < 0 || k >= path->VertexCount())
    {
        DebugLine("Invalid vert!");
        return shape;
    }
    const int end = path->FindOpenEndPrim(k);
    if (end < 0)
        return shape;
    const PathPrim prim = path->Prim(end);
    if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
        prim.end >= path->VertexCount())
    {
        DebugLine("Invalid vert!");
        return shape;
    }

    // The end's direction in the path's own coordinates.
    Point2 q0;
    Point2 q1;
    const bool line = prim.type == PrimType_Line;
    if (line)
    {
        q0 = path->Vertex(prim.start).Pos();
        q1 = path->Vertex(prim.end).Pos();
    }
    else if (prim.IsBezier())
    {
        if (k != prim.start && k != prim.end)
        {
            DebugLine("vert != p0 || p1");
            return shape;
        }
        const PathVertex& v = path->Vertex(k);
        // The handle on the curve's side serves as q0, so q1 - q0 leaves the curve along its
        // tangent at the vertex.
        q0 = k == prim.start ? v.OutHandle() : v.InHandle();
        q1 = v.Pos();
    }
    else
    {
        return shape;
    }
    const float length = (q1 - q0).Length();
    // A segment or handle of no length points nowhere.
    if (!(length > 1e-6f))
        return shape;
    // Stretches the segment or handle to the ray length: a length of 50 gives f = 200.
    const float f = kRayLength / length;
    Point2 start;
    Point2 finish;
    if (line && k == prim.start)
    {
        start = q0;
        // The start end extends backwards: with q0 = (0, 0), q1 = (10, 0) and f = 1000 the ray
        // finishes at (-10000, 0).
        finish = q0 - (q1 - q0) * f;
    }
    else if (line && k == prim.end)
    {
        start = q1;
        finish = q1 + (q1 - q0) * f;
    }
    else if (line)
    {
        DebugLine("vert != p0 || p1");
        return shape;
    }
    else
    {
        start = q1;
        finish = q1 + (q1 - q0) * f;
    }
    // The ray is tested against the bounds and outlines of other shapes, so it has to leave the
    // path's own coordinates.
    const XForm world = path->GetWorldTransform();
    start = world.Map(start);
    finish = world.Map(finish);

    Project* doc = GetCurrentProject();
    if (!doc)
        return shape;
    PathShape ray;
    ray.verts.Append(PathVertex(start, Point2(1.0f, 0.0f), Point2(1.0f, 0.0f)));
    ray.verts.Append(PathVertex(finish, Point2(1.0f, 0.0f), Point2(1.0f, 0.0f)));
    ray.prims.Append(PathPrim(PrimType_Line, 0, 1));
    ShapeEditState state;
    state.tolerance = 0.05f;
    state.Reset();
    PrimIntersectionMap hits;
    int count = 0;
    // The path itself is among the candidates, so an end can also be extended to another part of
    // its own outline. The bounds test skips shapes the ray cannot reach.
    for (Shape* candidate = doc->FirstShape(); candidate; candidate = static_cast<Shape*>(candidate->next))
    {
        if (SegmentIntersectsRect(start, finish, candidate->GetBounds()))
            count += IntersectPrimWithLeaf(state, candidate, candidate, &ray, 0, hits);
    }
    if (count == 0)
    {
        LaserEvent::Send(LaserEvent_Repaint);
        return shape;
    }
    // Crossings are keyed by primitive index, and the ray's single line is primitive 0.
    const QList<PrimIntersection> along = hits.value(0);
    const PrimIntersection* best = nullptr;
    for (const PrimIntersection& hit : along)
    {
        // The smallest t is the nearest crossing: 0.002 beats 0.5, while 0.000004 is dropped as
        // the node itself.
        if (hit.t > kMinRayParam && (!best || hit.t < best->t))
            best = &hit;
    }
    if (!best)
    {
        DebugLine("t should always be > 0 !");
        return shape;
    }
    const Point2 x(best->x, best->y);
    const XForm inverse = world.Inverted();
    Shape* result = shape;
    if (line)
    {
        // The edit is made on a copy of the vertex and reaches the path through the undo step.
        PathVertex v = path->Vertex(k);
        v.SetPos(inverse.Map(x));
        steps.append(new UndoEditVerts({{v, k, path}}));
    }
    else
    {
        // The curve keeps its shape and a straight line continues it.
        auto* copy = static_cast<PathShape*>(path->Clone());
        const PathVertex w(inverse.Map(x), Point2(1.0f, 0.0f), Point2(1.0f, 0.0f), false);
        if (k == prim.start)
        {
            // The new vertex takes index k and pushes the old end to k + 1. For k = 0 the added
            // line runs 0 to 1 and the curve that was 0 to 1 becomes 1 to 2, so the line goes in
            // before the curve.
            copy->InsertVertex(w, k);
            copy->prims.list.insert(end, PathPrim(PrimType_Line, k, k + 1));
        }
        else
        {
            // The count before appending is the new vertex's index: with four vertices it is 4.
            // Existing indices stay put, and the line follows the curve in the primitive list.
            const int added = int(copy->VertexCount());
            copy->verts.Append(w);
            copy->prims.list.insert(end + 1, PathPrim(PrimType_Line, k, added));
        }
        copy->Compact();
        copy->InvalidateGeometry();
        copy->InvalidateContent();
        QList<Shape*> selection;
        // Keeps the other selected shapes selected and lets the copy take the original's place.
        for (Shape* top = doc->FirstShape(); top; top = static_cast<Shape*>(top->next))
            if (top->IsSelected() && top != shape)
                selection.append(top);
        selection.append(copy);
        // Must come before the original is deleted, or the node selection would still refer to a
        // shape that has left the document.
        DeselectNodesOfShape(shape);
        steps.append(new UndoAddNewShapes(QList<Shape*>{copy}, nullptr, true));
        steps.append(new UndoDeleteShapes(QList<Shape*>{shape}, false, true));
        steps.append(new UndoChangeSelection(selection));
        result = copy;
    }
    LaserEvent::Send(LaserEvent_Repaint);
    return result;
}

// The span search leaves its result in `state`, which TrimPath then works from. Without a span the
// path and its node selection stay unchanged.
void NodeEditTool::TrimAt(const SegmentHit& hit)
{
    QElapsedTimer timer;
    timer.start();
    ShapeEditState state;
    state.tolerance = 0.05f;
    state.Reset();
    if (hit.shape && state.FindTrimSpan(hit.shape, hit.prim, hit.t))
    {
        // Trimming changes the path's vertices, so selected node indices would no longer fit.
        DeselectNodesOfShape(hit.shape);
        TrimPath(state, true);
    }
    state.Reset();
    if (DebugLogEnabled)
        qDebug().noquote() << QStringLiteral("Trim: %1 ms").arg(timer.elapsed());
}
