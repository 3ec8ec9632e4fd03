// Building a path piece by piece (the stroke-font decoder draws with these),
// and the two vertex operations of the node editor.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"

#include <cmath>

namespace
{
constexpr float TwoPi = 6.2831855f;

// Gives line ends one fixed pair of handles, so that two vertices made at the same point compare
// equal in ChainStart.
PathVertex LineVertex(const Point2& p)
{
    const Point2 unit(1.0f, 0.0f);
    return PathVertex(p, unit, unit);
}

// The index of the last vertex when it is exactly `v`, else of `v` appended.
qint32 ChainStart(VertList& verts, const PathVertex& v)
{
    // Only the last vertex is looked at, so pieces share a vertex when drawn one after the other.
    // Lines A-B and B-C give three vertices and the primitives 0-1 and 1-2.
    if (!verts.IsEmpty() && verts.list.last() == v)
        return qint32(verts.Count()) - 1;
    verts.Append(v);
    return qint32(verts.Count()) - 1;
}
} // namespace

void PathShape::AppendLine(const Point2& p, const Point2& q)
{
    // Leaves before ChainStart, so a zero-length line does not add a stray vertex.
    if (p == q)
        return;
    const qint32 s = ChainStart(verts, LineVertex(p));
    verts.Append(LineVertex(q));
    prims.Append(PathPrim(PrimType_Line, s, qint32(verts.Count()) - 1));
    SetDirty(BoundsStale | ControlBoundsStale | ClosedStale | ClosedByPositionStale);
}

void PathShape::AppendCubic(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1)
{
    const Point2 unit(1.0f, 0.0f);
    qint32 s;
    if (!verts.IsEmpty() && verts.list.last() == LineVertex(p0))
    {
        s = qint32(verts.Count()) - 1;
        // The shared vertex gets c0 as its out handle and keeps its in handle, which belongs to
        // the piece before.
        verts[s].SetOutHandle(c0);
    }
    else
    {
        verts.Append(PathVertex(p0, c0, unit));
        s = qint32(verts.Count()) - 1;
    }
    verts.Append(PathVertex(p1, unit, c1));
    prims.Append(PathPrim(PrimType_Bezier, s, qint32(verts.Count()) - 1));
    SetDirty(BoundsStale | ControlBoundsStale | ClosedStale | ClosedByPositionStale);
}

void PathShape::AppendArc(const Point2& p0, const Point2& p1, const Point2& centre, float radius,
                          float startAngle, float endAngle, bool clockwise)
{
    if (p0 == p1)
        return;
    float sweep = endAngle - startAngle;
    // Brings the sweep to the sign of the direction by one turn. Counterclockwise from 3 to -3
    // gives -6, which becomes about 0.28.
    if (!clockwise && sweep <= 0.0f)
        sweep += TwoPi;
    else if (clockwise && sweep >= 0.0f)
        sweep -= TwoPi;
    CurvePointList pts;
    if (AppendArcAsBeziers(centre, radius, startAngle, startAngle + sweep, pts) < 1)
    {
        AppendLine(p0, p1);
        return;
    }
    // The computed ends may be off by rounding. Exact end points let the neighbouring pieces meet
    // this one.
    pts.first() = p0;
    pts.last() = p1;
    for (qsizetype i = 0; i + 3 < pts.size(); i += 4)
        AppendCubic(pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
}

// The bulge is the height of the arc over its chord. From (-4, 0) to (4, 0) with bulge 2, the
// radius is (4 + 16) / 4 = 5, the centre (0, 3), and the arc runs counterclockwise through (0,
// -2).
void PathShape::AppendBulgeArc(const Point2& p0, const Point2& p1, float bulge)
{
    if (bulge == 0.0f)
    {
        AppendLine(p0, p1);
        return;
    }
    const float h = std::fabs(bulge);
    const float half = (p0 - p1).Length() * 0.5f;
    const Point2 m = (p0 + p1) * 0.5f;
    const float r = (h * h + half * half) / (2.0f * h);
    const Point2 n = (p0 - m).Normalized();
    const Point2 side = bulge > 0.0f ? Point2(n.y, -n.x) : Point2(-n.y, n.x);
    // When the height exceeds half the chord, r - h is negative and the centre crosses the chord,
    // which gives more than a half circle.
    const Point2 c = m + side * (r - h);
    const float a0 = std::atan2(p0.y - c.y, p0.x - c.x);
    const float a1 = std::atan2(p1.y - c.y, p1.x - c.x);
    AppendArc(p0, p1, c, r, a0, a1, bulge < 0.0f);
}

void PathShape::InsertVertex(const PathVertex& v, qint32 index)
{
    verts.list.insert(index, v);
    // Keeps the primitives on their old vertices: after inserting at 2, a primitive 1-2 reads 1-3.
    // None uses the new vertex yet.
    for (PathPrim& p : prims.list)
    {
        if (p.start >= index)
            ++p.start;
        if (p.end >= index)
            ++p.end;
    }
    SetDirty(BoundsStale | ControlBoundsStale | ClosedStale | ClosedByPositionStale);
}

bool PathShape::IsOpenEnd(qint32 vertex, qint32& prim) const
{
    const qint32 n = qint32(prims.Count());
    if (n < 2)
    {
        // Answers true without comparing the vertex, even for an empty path; FindOpenEndPrim drops
        // index 0 there by its range test.
        prim = 0;
        return true;
    }
    prim = -1;
    qint32 first = 0;
    while (first < n)
    {
        qint32 last = first;
        // Runs follow stored order and vertex indices, not positions. For 0-1, 1-2, 5-6, vertex 2
        // is the end of primitive 1, while vertex 1 lies inside a run and is no open end.
        while (last + 1 < n && prims.At(last + 1).start == prims.At(last).end)
            ++last;
        const bool closed = prims.At(last).end == prims.At(first).start;
        if (!closed)
        {
            if (prims.At(first).start == vertex)
            {
                prim = first;
                return true;
            }
            if (prims.At(last).end == vertex)
            {
                prim = last;
                return true;
            }
        }
        first = last + 1;
    }
    return false;
}

qint32 PathShape::FindOpenEndPrim(qint32 vertex) const
{
    if (vertex < 0 || vertex >= VertexCount())
        return -1;
    qint32 prim = -1;
    if (!IsOpenEnd(vertex, prim) || prim < 0 || prim >= PrimCount())
        return -1;
    return prim;
}
