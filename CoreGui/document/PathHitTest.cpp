// Hit tests, snap candidates and outline snapping of paths. Everything is
// measured in world millimetres through the path's world transform.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

namespace
{
// World positions of one primitive: ends a, b and, for a cubic, handles.
struct MappedPrim
{
    Point2 pts[4]; // a, out-handle of a, in-handle of b, b
    // When this is false, MapPrim leaves pts[1] and pts[2] unfilled, so a line may be read only
    // through A() and B().
    bool cubic = false;

    const Point2& A() const { return pts[0]; }
    const Point2& B() const { return pts[3]; }
};

// The out-handle comes from the start vertex and the in-handle from the end vertex. Callers treat
// the four mapped points as the mapped curve itself, which holds as long as the transform is
// affine.
MappedPrim MapPrim(const PathShape& path, const PathPrim& p, const XForm& w)
{
    MappedPrim m;
    const PathVertex& va = path.verts.At(p.start);
    const PathVertex& vb = path.verts.At(p.end);
    m.cubic = p.IsBezier();
    m.pts[0] = w.Map(va.Pos());
    m.pts[3] = w.Map(vb.Pos());
    if (m.cubic)
    {
        m.pts[1] = w.Map(va.OutHandle());
        m.pts[2] = w.Map(vb.InHandle());
    }
    return m;
}
} // namespace

// Tests the outline, not the filled area: a rectangle lying wholly inside a closed path and
// touching no line or curve gives false. `force` lets a hidden path be tested too.
bool PathShape::IntersectsRect(const Rect2& rect, bool force)
{
    if (!force && IsHidden())
        return false;
    const XForm w = GetWorldTransform();

    // Loose vertices count as well: a rectangle around one selects the path.
    for (const PathVertex& v : std::as_const(verts.list))
        if (rect.Contains(w.Map(v.Pos())))
            return true;

    const float tolerance = OutputTolerance();
    CurvePointList flat;
    for (const PathPrim& p : std::as_const(prims.list))
    {
        // No vertex lies in the rectangle by now, so what remains to be found is a line or curve
        // that passes through it between its ends.
        const MappedPrim m = MapPrim(*this, p, w);
        if (!m.cubic)
        {
            if (SegmentIntersectsRect(m.A(), m.B(), rect))
                return true;
            continue;
        }
        flat.clear();
        FlattenBezier(m.pts[0], m.pts[1], m.pts[2], m.pts[3], tolerance, flat);
        for (qsizetype i = 1; i < flat.size(); ++i)
            if (SegmentIntersectsRect(flat.at(i - 1), flat.at(i), rect))
                return true;
    }
    return false;
}

// Hits the outline only; a point deep inside a closed path misses. The first primitive near enough
// ends the search, and `details` is written only on a hit, so on a miss it keeps what the caller
// put there. The line test is strict, so a tolerance of 0 never hits a line.
bool PathShape::HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force)
{
    if (!force && IsHidden())
        return false;
    if (!GetBounds().Contains(pt, tolerance))
        return false;

    const XForm w = GetWorldTransform();
    for (const PathPrim& p : std::as_const(prims.list))
    {
        const MappedPrim m = MapPrim(*this, p, w);
        const bool hit = m.cubic ? BezierNearPoint(pt, m.pts, tolerance, 0)
                                 : DistanceToSegment(pt, m.A(), m.B()) < tolerance;
        if (hit)
        {
            if (details)
                details->shape = this;
            return true;
        }
    }
    return false;
}

// Appends to `out` without clearing or sorting it, so several shapes can share one list and one
// place may appear under several kinds. What `index` means depends on the kind: a vertex number
// for vertices and handles, a primitive number for midpoints and edges, and -1 with no shape for
// the centre.
void PathShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    if (IsLocked() && (mask & SnapFlag_SkipLocked))
        return;
    // Handles are offered as well and may lie well off the curve, so the early exit has to use the
    // control bounds.
    if (!GetControlBounds().Contains(pt, range))
        return;

    // Comparing squares saves a root per candidate. With a range of 5 the limit is 25, and a point
    // exactly 5 away is left out.
    const float range2 = range * range;
    auto isNear = [&](const Point2& q) { return (q - pt).LengthSquared() < range2; };
    auto add = [&](const Point2& q, SnapKind kind, qint32 index, Shape* shape)
    {
        SnapCandidate c;
        c.pos = q;
        c.kind = kind;
        c.index = index;
        c.shape = shape;
        out.append(c);
    };

    if (!(mask & SnapFlag_NoCenter))
    {
        const Point2 centre = bounds.Center();
        if (isNear(centre))
            add(centre, SnapKind_Center, -1, nullptr);
    }

    const XForm w = GetWorldTransform();
    if (!(mask & SnapFlag_NoVertex))
    {
        for (qsizetype i = 0; i < verts.Count(); ++i)
        {
            const Point2 q = w.Map(verts.At(i).Pos());
            if (isNear(q))
                add(q, SnapKind_Vertex, qint32(i), this);
        }
    }

    for (qsizetype i = 0; i < prims.Count(); ++i)
    {
        const PathPrim& p = prims.At(i);
        const MappedPrim m = MapPrim(*this, p, w);
        const qint32 index = qint32(i);
        Rect2 box(m.A(), m.B());
        if (!m.cubic)
        {
            if (!box.Contains(pt, range))
                continue;
            if (!(mask & SnapFlag_NoMidpoint))
            {
                const Point2 mid = (m.A() + m.B()) * 0.5f;
                if (isNear(mid))
                    add(mid, SnapKind_Midpoint, index, this);
            }
            // A line of zero length has no direction to project on.
            if (!(mask & SnapFlag_NoEdge) && m.A() != m.B())
            {
                float t = 0.0f;
                // `t` is the place along the line, 0 at A and 1 at B. From (0,0) to (10,0), the
                // point (12,0) lies on the line's extension but has t = 1.2, so it gives no edge
                // candidate.
                const float d = DistanceToLine(pt, m.A(), m.B(), &t);
                if (d < range && t >= 0.0f && t <= 1.0f)
                    add(Point2::Lerp(m.A(), m.B(), t), SnapKind_Edge, index, this);
            }
            continue;
        }

        // A cubic stays within the hull of its four control points, so the box must take in both
        // handles before it may reject the curve; the ends alone would miss a bulge.
        box.Include(m.pts[1]);
        box.Include(m.pts[2]);
        if (!box.Contains(pt, range))
            continue;
        if (!(mask & SnapFlag_NoMidpoint))
        {
            // This is the middle of the curve's parameter, which need not be half its length.
            const Point2 mid = BezierPoint(m.pts[0], m.pts[1], m.pts[2], m.pts[3], 0.5f);
            if (isNear(mid))
                add(mid, SnapKind_Midpoint, index, this);
        }
        if (!(mask & SnapFlag_NoEdge))
        {
            float t = 0.0f;
            const float d = BezierClosestPoint(pt, m.pts, &t);
            if (d < range && t >= 0.0f && t <= 1.0f)
                add(BezierPoint(m.pts[0], m.pts[1], m.pts[2], m.pts[3], t), SnapKind_Edge, index, this);
        }
        if (!(mask & SnapFlag_NoHandle))
        {
            // Handles are reached only for cubics, and each is reported under the vertex that owns
            // it: the first under the start, the second under the end.
            if (isNear(m.pts[1]))
                add(m.pts[1], SnapKind_Handle1, p.start, this);
            if (isNear(m.pts[2]))
                add(m.pts[2], SnapKind_Handle2, p.end, this);
        }
    }
}

// `p` comes in and goes out in the shape's own coordinates, while the distance is compared in
// world units. It is changed only when the result is true.
bool Shape::SnapToOutline(Shape* shape, Point2& p, float tolerance)
{
    if (!shape)
        return false;
    PathShape* outline = shape->GetPath();
    if (!outline || outline->prims.IsEmpty())
        return false;

    const XForm w = shape->GetWorldTransform();
    const Point2 q = w.Map(p);
    // Starting at the tolerance makes it the limit as well: a primitive must be strictly nearer to
    // be taken, and on a tie the earlier one stays.
    float best = tolerance;
    qsizetype bestPrim = -1;
    float bestT = 0.0f;
    for (qsizetype i = 0; i < outline->prims.Count(); ++i)
    {
        const MappedPrim m = MapPrim(*outline, outline->prims.At(i), w);
        float t = 0.0f;
        float d;
        if (m.cubic)
        {
            d = BezierClosestPoint(q, m.pts, &t);
        }
        else
        {
            if (m.A() == m.B())
                continue;
            // The allowed overshoot is a share of the line's length: 0.075 of a 40 mm line is 3 mm
            // past either end, of a 4 mm line only 0.3 mm.
            d = DistanceToLine(q, m.A(), m.B(), &t);
            // Tabs near a corner may sit a little past the end of a line.
            if (t < -0.075f || t > 1.075f)
                continue;
        }
        if (d < best)
        {
            best = d;
            bestPrim = i;
            bestT = t;
        }
    }
    if (bestPrim < 0)
        return false;

    // The parameter found in world space is applied to the unmapped points, which gives the local
    // position without inverting the transform.
    const PathPrim& prim = outline->prims.At(bestPrim);
    const PathVertex& a = outline->verts.At(prim.start);
    const PathVertex& b = outline->verts.At(prim.end);
    if (prim.IsBezier())
        p = BezierPoint(a.Pos(), a.OutHandle(), b.InHandle(), b.Pos(), bestT);
    else
        p = Point2::Lerp(a.Pos(), b.Pos(), bestT);
    return true;
}

// Works only when the shape or its layer is marked dirty. Tabs within reach are moved onto the
// outline and keep their order, the others are dropped; a shape with no path, or an empty one,
// loses them all.
void Shape::PruneTabs(Shape* shape, bool exact, float tolerance)
{
    if (!shape || !shape->layer)
        return;
    if (!shape->TestFlag(TabsAFlag) || shape->TestFlag(TabModeB))
        return;
    if (!shape->TestFlag(TabsDirty) && !shape->layer->tabsDirty)
        return;

    // `exact` overrides the tolerance passed in. Otherwise 0 asks for the default of four tab
    // sizes, so a tab size of 3 gives 12.
    float tol = exact ? 0.001f : tolerance;
    if (tol == 0.0f)
        tol = 4.0f * shape->layer->tabSize;

    QList<Point2> kept;
    kept.reserve(shape->tabsA.size());
    // `tab` is a copy on purpose: SnapToOutline moves it, and the moved point is what gets kept.
    for (Point2 tab : std::as_const(shape->tabsA))
        if (SnapToOutline(shape, tab, tol))
            kept.append(tab);
    shape->tabsA = kept;
    shape->ClearTabsDirty();
}
