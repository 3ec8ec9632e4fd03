/*
 * Holds the outline cache handling and snap collection shared by shapes defined through a few
 * numbers. A rebuild runs BeginOutline, then the shape appends vertices and primitives, then
 * EndOutline marks what was derived from the old lists as stale. Snapping goes through a
 * SnapCollector, whose constructor decides whether the shape takes part and offers its centre
 * before any other candidate.
 */
#include "CoreGui/ParametricShape.h"

#include "CoreGui/BezierMath.h"
#include "CoreGui/CutSetting.h"

#include <cfloat>
#include <cmath>

namespace Parametric
{
float QuarterArcHandle()
{
    // This comes to about 0.41421 * 1.33333 = 0.5523.
    return float(std::sqrt(2.0) - 1.0) * 1.3333334f;
}

PathShape& BeginOutline(Shape& owner, std::unique_ptr<PathShape>& outline)
{
    if (!outline)
    {
        // Transform and layer are copied only on creation. On later rebuilds the existing outline
        // keeps the ones it has.
        outline = std::make_unique<PathShape>();
        outline->transform = owner.transform;
        outline->layer = owner.layer;
    }
    outline->Clear();
    return *outline;
}

void EndOutline(const Shape& owner, PathShape& outline)
{
    outline.cutOrder = owner.cutOrder;
    outline.powerScale = owner.powerScale;
    outline.SetDirty(Shape::OutlineStale, false);
    // The lists changed under the outline: its closed state and boxes too.
    outline.SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::BoundsStale |
                     Shape::ControlBoundsStale);
}

void ShareBoundsWithOutline(Shape& owner, PathShape& outline)
{
    // Called for its side effect: it refreshes the owner's bounds field, which is read directly on
    // the next line.
    owner.GetBounds();
    outline.bounds = owner.bounds;
    outline.SetDirty(Shape::BoundsStale, false);
}

void PlaceOutline(PathShape& outline, const XForm& xf)
{
    outline.transform = xf;
    outline.SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale | Shape::BoundsStale |
                     Shape::ControlBoundsStale | Shape::InverseStale);
}

void RefreshOutlineBounds(PathShape& outline, const XForm& xf)
{
    PlaceOutline(outline, xf);
    outline.UpdateBounds();
    // PlaceOutline has just marked both boxes stale and UpdateBounds was called directly, so the
    // flags are cleared here to keep the fresh boxes from being computed again.
    outline.SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale, false);
}

bool LayerAddsBounds(const CutSetting* layer, bool includeNonOutput, bool includeNonFrame)
{
    // A shape without a layer adds nothing, whatever the two include flags say.
    if (!layer)
        return false;
    if (!includeNonFrame && !layer->frame)
        return false;
    if (!includeNonOutput && !layer->doOutput)
        return false;
    return true;
}

void FillPropertyDefaults(qint32 id, PropertyInfo& info)
{
    info.id = id;
    info.kind = PropertyKind_Length;
    info.floatMinimum = 0.0f;
    info.floatMaximum = FLT_MAX;
    info.floatStep = 1.0f;
}

SnapCollector::SnapCollector(Shape& s, const Point2& p, float r, SnapList& list, qint32 m)
    : shape(s), pt(p), range(r), out(list), mask(m)
{
    if (shape.IsLocked() && (mask & SnapFlag_SkipLocked))
        return;
    // The box is tested with the range as margin, so a cursor just outside the shape can still
    // snap.
    if (!shape.GetBounds().Contains(pt, range))
        return;
    world = shape.GetWorldTransform();
    active = true;
    if (Allows(SnapFlag_NoCenter))
    {
        const Point2 centre = world.Map(Point2(0.0f, 0.0f));
        // Squared lengths avoid a root, and the limit is strict: with range 5, a centre offset by
        // (3, 4) gives 25 and is not offered. The centre does not set pointAdded, so edges can
        // still follow it.
        if ((centre - pt).LengthSquared() < range * range)
            out.append(SnapCandidate{centre, SnapKind_Center, -1, nullptr, 1e26f});
    }
}

void SnapCollector::AddPoint(const Point2& pos, SnapKind kind)
{
    if (!active || (pos - pt).LengthSquared() >= range * range)
        return;
    out.append(SnapCandidate{pos, kind, -1, nullptr, 1e26f});
    // Set only for a point that was really offered, since this is what makes WantsEdges answer
    // false.
    pointAdded = true;
}

void SnapCollector::AddLineEdge(const Point2& a, const Point2& b, qint32 index)
{
    // A zero-length side has no direction to project on.
    if (!active || a == b)
        return;
    float t = 0.0f;
    const float d = DistanceToLine(pt, a, b, &t);
    // A projection beyond either end is dropped rather than clamped: t = 1.2 gives no candidate,
    // because the ends are the business of vertex snapping.
    if (t >= 0.0f && t <= 1.0f && d < range)
        out.append(SnapCandidate{Point2::Lerp(a, b, t), SnapKind_Edge, index, &shape, 1e26f});
}

void SnapCollector::AddCurveEdge(const Point2* curve, qint32 index)
{
    if (!active)
        return;
    float t = 0.0f;
    const float d = BezierClosestPoint(pt, curve, &t);
    if (t >= 0.0f && t <= 1.0f && d < range)
        out.append(SnapCandidate{BezierPoint(curve[0], curve[1], curve[2], curve[3], t), SnapKind_Edge, index,
                                 &shape, 1e26f});
}

void CollectCornerSnapPoints(Shape& shape, PathShape* outline, const Point2& pt, float range, SnapList& out,
                             qint32 mask)
{
    SnapCollector snap(shape, pt, range, out, mask);
    // The collector may already have offered the centre by now, even when there is no outline.
    if (!snap.Active() || !outline)
        return;
    const XForm& w = snap.World();
    const qsizetype n = outline->VertexCount();
    for (qsizetype i = 0; i < n; ++i)
    {
        const Point2 a = w.Map(outline->Vertex(i).Pos());
        if (snap.Allows(SnapFlag_NoVertex))
            snap.AddPoint(a, SnapKind_Vertex);
        if (snap.Allows(SnapFlag_NoMidpoint))
        {
            // Neighbours are taken in vertex order with wrap-around, so with five vertices the
            // last midpoint lies between vertices 4 and 0.
            const Point2 b = w.Map(outline->Vertex((i + 1) % n).Pos());
            snap.AddPoint((a + b) * 0.5f, SnapKind_Midpoint);
        }
    }
    if (!snap.WantsEdges())
        return;
    // Bulged stars are snapped on their chords too.
    for (qsizetype j = 0; j < outline->PrimCount(); ++j)
    {
        const PathPrim& p = outline->Prim(j);
        snap.AddLineEdge(w.Map(outline->Vertex(p.start).Pos()), w.Map(outline->Vertex(p.end).Pos()),
                         qint32(j));
    }
}
} // namespace Parametric
