/*
 * Finds the outline segment or node nearest to a world point, in the whole document or in the
 * selection. The outer functions turn a pixel tolerance into a starting distance, pick the shapes
 * to look at and hand them one by one to a per-shape search. That search shrinks the shared
 * distance with each better hit, so the last hit standing is the nearest of all. The result's
 * shape pointer, cleared at the start, tells at the end whether anything was found.
 */
#include "app/canvas/tools/NodeSearch.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/BezierMath.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/UITool.h"

#include <QList>

#include <cmath>

namespace
{
constexpr float kNone = 1e26f;

float ToleranceMm(float tolerancePx)
{
    // A NaN tolerance fails the comparison too and falls back to NodeMarkSize.
    return (tolerancePx > 0.0f ? tolerancePx : NodeMarkSize) * MmPerPixel;
}

bool HasSegments(Shape* shape)
{
    PathShape* path = shape->GetPath();
    return path && path->PrimCount() > 0;
}

// The box of a cubic's four points, grown by `margin`, holds the point.
bool NearCurveBox(const Point2& pt, const Point2* curve, float margin)
{
    // A cubic stays inside the box of its four control points, so a point outside the grown box is
    // out of reach and the closest-point search can be skipped.
    Rect2 box(curve[0], curve[1]);
    box.Include(curve[2]);
    box.Include(curve[3]);
    return box.Contains(pt, margin);
}

void CollectLeaves(Shape* first, bool skipLocked, QList<Shape*>& out)
{
    // Groups are entered whatever their own flags; the hidden and locked tests apply to the
    // leaves.
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
    {
        if (shape->GetType() == ShapeType_Group)
        {
            CollectLeaves(static_cast<GroupShape*>(shape)->FirstChild(), skipLocked, out);
            continue;
        }
        if (shape->IsHidden() || (skipLocked && shape->IsLocked()) || !HasSegments(shape))
            continue;
        out.append(shape);
    }
}

// Flattens nested groups depth first, leaving out bitmaps and shapes without segments. Hidden and
// locked flags are not looked at here.
void CollectGroupMembers(Shape* group, QList<Shape*>& out)
{
    for (Shape* child : static_cast<GroupShape*>(group)->Children())
    {
        if (child->GetType() == ShapeType_Group)
            CollectGroupMembers(child, out);
        else if (child->GetType() != ShapeType_Bitmap && HasSegments(child))
            out.append(child);
    }
}
} // namespace

bool ShapeNearestSegment(const Point2& pt, Shape* shape, SegmentHit& hit, float& maxDistance)
{
    // A coarse reject with a quarter of slack: for a limit of 2 the box is tested with 2.5. The
    // exact limit is applied per segment below.
    if (!shape || !shape->GetControlBounds().Contains(pt, 1.25f * maxDistance))
        return false;
    PathShape* path = shape->GetPath();
    if (!path || path->PrimCount() == 0)
        return false;
    // Vertices are stored in local coordinates while `pt` is in world ones, so the points are
    // mapped before measuring.
    const XForm world = shape->GetWorldTransform();
    bool found = false;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() || prim.end >= path->VertexCount())
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        float d = kNone;
        float t = 0.0f;
        if (prim.IsBezier())
        {
            const Point2 curve[4] = {world.Map(a.Pos()), world.Map(a.OutHandle()), world.Map(b.InHandle()),
                                     world.Map(b.Pos())};
            // The limit has already shrunk to the best hit so far, so later curves are rejected
            // sooner.
            if (!NearCurveBox(pt, curve, maxDistance))
                continue;
            d = BezierClosestPoint(pt, curve, &t);
        }
        else if (prim.type == PrimType_Line)
        {
            const Point2 p = world.Map(a.Pos());
            const Point2 q = world.Map(b.Pos());
            // A line of no length has no direction to project on.
            if (p == q)
                continue;
            d = DistanceToLine(pt, p, q, &t);
            // A projection that falls beyond either end is passed over, not measured to the end
            // point. The negated form also drops a NaN.
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
        }
        else
        {
            continue;
        }
        if (d < maxDistance)
        {
            hit.prim = int(i);
            hit.t = t;
            hit.shape = shape;
            maxDistance = d;
            found = true;
        }
    }
    return found;
}

float FindNearestSegment(const Point2& pt, SegmentHit& hit, float tolerancePx, bool skipLocked)
{
    hit = SegmentHit();
    Project* project = GetCurrentProject();
    if (!project)
        return kNone;
    float best = ToleranceMm(tolerancePx);
    QList<Shape*> leaves;
    CollectLeaves(project->FirstShape(), skipLocked, leaves);
    for (Shape* shape : std::as_const(leaves))
        ShapeNearestSegment(pt, shape, hit, best);
    // `best` still holds the tolerance when nothing was hit, so the shape pointer decides.
    return hit.shape ? best : kNone;
}

float FindNearestSelectedOutline(const Point2& pt, SegmentHit& hit, float tolerancePx, bool pathsOnly,
                                 bool enterGroups)
{
    hit = SegmentHit();
    float best = ToleranceMm(tolerancePx);
    // Groups are held back until the directly selected shapes are done, so on equal distance a
    // direct shape keeps the hit.
    QList<Shape*> groups;
    for (Shape* shape : CurrentSelection())
    {
        if (!shape)
            continue;
        if (shape->GetType() == ShapeType_Group)
        {
            if (enterGroups)
                groups.append(shape);
            continue;
        }
        // `pathsOnly` filters the directly selected shapes; members collected from groups are not
        // tested against it.
        if (shape->GetType() == ShapeType_Bitmap || (pathsOnly && shape->GetType() != ShapeType_Path) ||
            shape->IsHidden() || shape->IsLocked() || !HasSegments(shape))
            continue;
        ShapeNearestSegment(pt, shape, hit, best);
    }
    QList<Shape*> members;
    for (Shape* group : std::as_const(groups))
        CollectGroupMembers(group, members);
    for (Shape* member : std::as_const(members))
        ShapeNearestSegment(pt, member, hit, best);
    return hit.shape ? best : kNone;
}

bool FindNearestNodeOfShape(const Point2& pt, Shape* shape, SelectedNode& node, float& bestSquared)
{
    // The box test needs a length, so the root is taken once here; the candidates are compared by
    // squares.
    if (!shape || !shape->GetControlBounds().Contains(pt, std::sqrt(bestSquared)))
        return false;
    PathShape* path = shape->GetPath();
    if (!path)
        return false;
    const XForm world = shape->GetWorldTransform();
    bool found = false;
    // Index, part, shape and snapshot are replaced together, so `node` describes one candidate.
    // The distance is measured in world coordinates, but the snapshot stays local.
    auto consider = [&](const Point2& at, int index, int part)
    {
        const Point2 d = world.Map(at) - pt;
        const float squared = d.x * d.x + d.y * d.y;
        if (squared < bestSquared)
        {
            bestSquared = squared;
            node.index = index;
            node.part = part;
            node.shape = shape;
            node.snapshot = path->Vertex(index);
            found = true;
        }
    };
    // Vertices first, then the handles of the curves in primitive order.
    for (qsizetype v = 0; v < path->VertexCount(); ++v)
        consider(path->Vertex(v).Pos(), int(v), NodePart_Vertex);
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (!prim.IsBezier() || prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
            prim.end >= path->VertexCount())
            continue;
        // The out handle belongs to the start vertex and the in handle to the end vertex. A handle
        // lying exactly on its vertex loses the tie, since the vertex was considered earlier.
        consider(path->Vertex(prim.start).OutHandle(), prim.start, NodePart_OutHandle);
        consider(path->Vertex(prim.end).InHandle(), prim.end, NodePart_InHandle);
    }
    return found;
}

float FindNearestNode(const Point2& pt, SelectedNode& node, float tolerancePx, bool includeOtherKinds)
{
    node = SelectedNode();
    const float tolerance = ToleranceMm(tolerancePx);
    // Squared to match the per-shape search: a tolerance of 2 starts at 4, a node 1.5 away lowers
    // it to 2.25, and the root at the end returns 1.5.
    float best = tolerance * tolerance;
    for (Shape* shape : CurrentSelection())
    {
        if (!shape)
            continue;
        const ShapeType type = shape->GetType();
        // Groups match none of these types, so nodes inside a selected group are not searched.
        const bool kind = type == ShapeType_Path ||
                          (includeOtherKinds && (type == ShapeType_Rect || type == ShapeType_Polygon ||
                                                 type == ShapeType_Star || type == ShapeType_DualStar));
        if (!kind || shape->IsHidden() || shape->IsLocked())
            continue;
        FindNearestNodeOfShape(pt, shape, node, best);
    }
    return node.shape ? std::sqrt(best) : kNone;
}
