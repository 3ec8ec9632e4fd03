// The geometry of the shape maker: crossings, region loops, outlines and
// merging.

#include "app/canvas/tools/edit/ShapeMakerTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/LayerTables.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace
{
// A primitive of a piece in world coordinates; a line uses p[0] and p[3].
struct WorldPrimitive
{
    bool cubic = false;
    Point2 p[4];

    // A Bezier curve lies within the hull of its four points, so this box holds the whole curve
    // but may be larger. It can rule a crossing out, not prove one.
    Rect2 Box() const
    {
        Rect2 box(p[0], p[3]);
        if (cubic)
        {
            box.Include(p[1]);
            box.Include(p[2]);
        }
        return box;
    }
    Point2 At(float t) const
    {
        return cubic ? BezierPoint(p[0], p[1], p[2], p[3], t) : Point2::Lerp(p[0], p[3], t);
    }
};

// The curve leaves its start vertex by the out handle and reaches its end vertex by the in handle.
// Both are mapped to world coordinates, because pieces with different transforms are compared.
WorldPrimitive Primitive(const PathShape* piece, const XForm& world, int k)
{
    WorldPrimitive w;
    const PathPrim& prim = piece->Prim(k);
    const PathVertex& a = piece->Vertex(prim.start);
    const PathVertex& b = piece->Vertex(prim.end);
    w.cubic = prim.IsBezier();
    w.p[0] = world.Map(a.Pos());
    w.p[1] = world.Map(a.OutHandle());
    w.p[2] = world.Map(b.InHandle());
    w.p[3] = world.Map(b.Pos());
    return w;
}

float ProjectionParameter(const Point2& p, const Point2& a, const Point2& b)
{
    // A line of zero length has no direction to project on, so its start stands for all of it.
    if (a == b)
        return 0.0f;
    float t = 0.0f;
    DistanceToLine(p, a, b, &t);
    return t;
}

// Which side of the crossing holds the piece: 0, 1, or -1 for neither.
int SideOf(const ShapeMakerCrossing& c, const PathShape* piece)
{
    if (c.pieceA == piece)
        return 0;
    if (c.pieceB == piece)
        return 1;
    return -1;
}

int PrimOf(const ShapeMakerCrossing& c, int side)
{
    return side == 0 ? c.primA : c.primB;
}

float ParamOf(const ShapeMakerCrossing& c, int side)
{
    return side == 0 ? c.paramA : c.paramB;
}

PathShape* PieceOf(const ShapeMakerCrossing& c, int side)
{
    return side == 0 ? c.pieceA : c.pieceB;
}
} // namespace

// Tests each pair of pieces once, with the bounds of the pieces and then the boxes of the
// primitives as cheap filters. As j starts at i + 1, a piece is not tested against itself. A
// crossing needs its parameter on both pieces, because TraceRegion may go on along either.
void ShapeMakerRegions::FindCrossings()
{
    for (qsizetype i = 0; i < pieces.size(); ++i)
    {
        PathShape* a = pieces.at(i);
        for (qsizetype j = i + 1; j < pieces.size(); ++j)
        {
            PathShape* b = pieces.at(j);
            if (!a->GetBounds().Intersects(b->GetBounds()))
                continue;
            const XForm wa = a->GetWorldTransform();
            const XForm wb = b->GetWorldTransform();
            const bool closedA = a->IsClosed();
            const bool closedB = b->IsClosed();
            for (qint32 pa = 0; pa < a->PrimCount(); ++pa)
            {
                const WorldPrimitive A = Primitive(a, wa, pa);
                const Rect2 boxA = A.Box();
                for (qint32 pb = 0; pb < b->PrimCount(); ++pb)
                {
                    const WorldPrimitive B = Primitive(b, wb, pb);
                    if (!boxA.Intersects(B.Box(), 0.005f))
                        continue;
                    CurvePointList points;
                    QList<float> ta;
                    QList<float> tb;
                    if (!A.cubic && !B.cubic)
                    {
                        Point2 x;
                        float u = 0.0f;
                        float v = 0.0f;
                        if (IntersectSegments(A.p[0], A.p[3], B.p[0], B.p[3], &x, &u, &v))
                        {
                            points.append(x);
                            ta.append(u);
                            tb.append(v);
                        }
                    }
                    else if (!A.cubic)
                    {
                        // This yields the parameter on the curve only; the one on the line comes
                        // from projecting the point back onto it.
                        IntersectSegmentBezier(A.p[0], A.p[3], B.p, points, tb);
                        for (const Point2& x : std::as_const(points))
                            ta.append(ProjectionParameter(x, A.p[0], A.p[3]));
                    }
                    else if (!B.cubic)
                    {
                        IntersectSegmentBezier(B.p[0], B.p[3], A.p, points, ta);
                        for (const Point2& x : std::as_const(points))
                            tb.append(ProjectionParameter(x, B.p[0], B.p[3]));
                    }
                    else
                    {
                        // This yields parameters on A only, so those on B are taken from the
                        // closest point of the curve.
                        IntersectBeziers(A.p, B.p, 0.001f, points, ta, 0.0f, 1.0f);
                        for (const Point2& x : std::as_const(points))
                        {
                            float t = 0.0f;
                            BezierClosestPoint(x, B.p, &t);
                            tb.append(t);
                        }
                    }
                    // The three lists run in step; stopping at the shortest keeps the reads in
                    // range.
                    for (qsizetype h = 0; h < points.size() && h < ta.size() && h < tb.size(); ++h)
                    {
                        // A closed piece meets that point again at 0 of the
                        // next primitive.
                        if ((ta.at(h) == 1.0f && closedA) || (tb.at(h) == 1.0f && closedB))
                            continue;
                        ShapeMakerCrossing c;
                        c.pieceA = a;
                        c.pieceB = b;
                        c.primA = pa;
                        c.primB = pb;
                        c.paramA = ta.at(h);
                        c.paramB = tb.at(h);
                        c.x = points.at(h).x;
                        c.y = points.at(h).y;
                        crossings.append(c);
                    }
                }
            }
        }
    }
}

// Starts a walk from each crossing in each of four ways: bit 0 of `code` picks the piece, bit 1
// the direction, so code 3 sets out forward on pieceB. A loop can be reached from several of its
// crossings, and TraceRegion refuses the repeats. The new outline either goes into a region or is
// deleted here.
void ShapeMakerRegions::BuildRegions()
{
    for (int i = 0; i < crossings.size(); ++i)
    {
        for (int code = 0; code < 4; ++code)
        {
            QList<ShapeMakerEdge> edges;
            if (!TraceRegion(i, code, edges))
                continue;
            PathShape* outline = BuildRegionOutline(edges);
            // Turning right always, bounded areas come out clockwise and
            // the loop around the outside counter-clockwise.
            if (outline->ComputeArea() < 0.0f)
            {
                ShapeMakerRegion region;
                region.edges = edges;
                region.outline = outline;
                regions.append(region);
            }
            else
            {
                delete outline;
            }
        }
    }
}

// Walks from crossing to crossing, each time along one piece to its nearest next crossing and then
// right onto the other piece, until it is back at `start`. On false, which also covers loops
// already found, `edges` may hold a partial walk and must not be used.
bool ShapeMakerRegions::TraceRegion(int start, int code, QList<ShapeMakerEdge>& edges)
{
    if (start < 0 || start >= crossings.size())
        return false;
    int side = code & 1;
    bool forward = (code & 2) != 0;
    int current = start;
    PathShape* piece = PieceOf(crossings.at(start), side);
    int prim = PrimOf(crossings.at(start), side);
    float param = ParamOf(crossings.at(start), side);
    // Inconsistent data (overlapping or tangent pieces, near duplicates)
    // can make a walk cycle without ever coming back.
    const qsizetype maxEdges = 4 * crossings.size();

    for (;;)
    {
        // Primitive index plus parameter gives one running position along the piece: 0.5 on
        // primitive 3 is 3.5.
        const double position = double(prim) + double(param);
        const bool closed = piece->IsClosed();
        const double count = double(piece->PrimCount());
        int next = -1;
        double best = 1073741824.0;
        int nextPrim = 0;
        float nextParam = 0.0f;
        for (int k = 0; k < crossings.size(); ++k)
        {
            if (k == current)
                continue;
            const ShapeMakerCrossing& c = crossings.at(k);
            const int s = SideOf(c, piece);
            if (s < 0)
                continue;
            const double candidate = double(PrimOf(c, s)) + double(ParamOf(c, s));
            double d = forward ? candidate - position : position - candidate;
            if (d < 0.0)
            {
                if (!closed)
                    continue;
                // The way leads across the seam: forward from 3.5 to a crossing at 0.25 is -3.25,
                // and with 4 primitives 0.75. An open piece has no seam, so there the crossing
                // lies behind and is skipped.
                d += count;
            }
            if (d < best)
            {
                best = d;
                next = k;
                nextPrim = PrimOf(c, s);
                nextParam = ParamOf(c, s);
            }
        }
        if (next < 0)
            break; // the end of an open piece
        // The edge walked in on determines the turn at a crossing, so going on from a used edge
        // would only repeat the earlier loop.
        if (m_visited.contains(EdgeKey{piece, current, next, forward}))
            return false;
        ShapeMakerEdge edge;
        edge.piece = piece;
        edge.fromPrim = prim;
        edge.fromParam = param;
        edge.fromCrossing = current;
        edge.toPrim = nextPrim;
        edge.toParam = nextParam;
        edge.toCrossing = next;
        edge.forward = forward;
        edges.append(edge);
        if (edges.size() > maxEdges)
            return false;
        if (next == start)
            break;

        // Turn right at the crossing: onto the other piece, forward when
        // that branch lies to the right of the heading.
        const ShapeMakerCrossing& c = crossings.at(next);
        const int here = SideOf(c, piece);
        const int there = here ^ 1;
        const Point2 heading = CrossingDirection(c, here, forward);
        const Point2 ahead = CrossingDirection(c, there, true);
        const Point2 back = CrossingDirection(c, there, false);
        // `back` is the reverse of `ahead`, so this asks whether `ahead` has the negative cross
        // product. Heading (1, 0) with `ahead` (0, -1) compares 1 > -1 and goes forward. A branch
        // parallel to the heading gives equal products and is followed backward.
        forward = heading.Cross(back) > heading.Cross(ahead);
        piece = PieceOf(c, there);
        prim = PrimOf(c, there);
        param = ParamOf(c, there);
        current = next;
    }
    // Marked only once the walk has ended, so that a walk given up halfway leaves nothing behind
    // to block a later one.
    for (const ShapeMakerEdge& edge : std::as_const(edges))
        m_visited.insert(EdgeKey{edge.piece, edge.fromCrossing, edge.toCrossing, edge.forward});
    return true;
}

// For a curve, the direction is a short chord from the crossing to the point 0.05 further on.
// Unlike the tangent, the chord does not vanish where a handle sits on its own vertex.
Point2 ShapeMakerRegions::CrossingDirection(const ShapeMakerCrossing& crossing, int side, bool forward) const
{
    const PathShape* piece = PieceOf(crossing, side);
    const int prim = PrimOf(crossing, side);
    const float t = ParamOf(crossing, side);
    const WorldPrimitive w = Primitive(piece, piece->GetWorldTransform(), prim);
    // Past the end of the primitive the cubic polynomial still holds.
    Point2 d = w.cubic
                   ? BezierPoint(w.p[0], w.p[1], w.p[2], w.p[3], t + 0.05f) - Point2(crossing.x, crossing.y)
                   : w.p[3] - w.p[0];
    // A zero vector cannot be normalised. It stays zero, and its cross products in TraceRegion are
    // then 0.
    if (d.Length() > 0.0f)
        d.Normalize();
    return forward ? d : -d;
}

// Builds a new shape in world coordinates, which the caller owns. Edges are coalesced in a copy,
// so the region's own list keeps its split at each crossing, and MergeRegions compares edges at
// that level.
PathShape* ShapeMakerRegions::BuildRegionOutline(const QList<ShapeMakerEdge>& given) const
{
    auto* outline = new PathShape;
    if (LayerTablesReady())
        outline->layer = GetCutSetting(GetCurrentLayerIndex(), false);
    QList<ShapeMakerEdge> edges = given;
    CoalesceEdges(edges);
    QList<PathVertex> verts;
    QList<PathPrim> prims;

    // CoalesceEdges can fold a loop into one edge that returns to its start. Copying the vertices
    // in order keeps the indices in the primitives valid and the smooth flags intact; the walk
    // below would split a primitive at the crossing.
    if (edges.size() == 1 && edges.first().fromCrossing == edges.first().toCrossing)
    {
        // One whole closed piece.
        const PathShape* piece = edges.first().piece;
        const XForm m = piece->GetWorldTransform();
        for (qsizetype v = 0; v < piece->VertexCount(); ++v)
        {
            const PathVertex& src = piece->Vertex(v);
            verts.append(
                PathVertex(m.Map(src.Pos()), m.Map(src.OutHandle()), m.Map(src.InHandle()), src.smooth));
        }
        for (qsizetype k = 0; k < piece->PrimCount(); ++k)
            prims.append(piece->Prim(k));
        outline->verts.Assign(verts);
        outline->prims.Assign(prims);
        return outline;
    }

    // Neighbouring curves share a vertex: this one sets the out handle of the vertex already there
    // and adds its end with the in handle. The out handle of the end stays on the vertex itself
    // until a following curve sets it.
    auto appendCubic = [&](const Point2* q, bool firstOfOutline)
    {
        if (firstOfOutline)
            verts.append(PathVertex(q[0], q[1], q[0]));
        else
            verts.last().SetOutHandle(q[1]);
        verts.append(PathVertex(q[3], q[3], q[2]));
        prims.append(PathPrim(PrimType_Bezier, qint32(verts.size()) - 2, qint32(verts.size()) - 1));
    };
    // `from` counts only for the first edge. Later lines start at the last vertex, so their calls
    // pass an empty Point2.
    auto appendLine = [&](const Point2& from, const Point2& to, bool firstOfOutline)
    {
        if (firstOfOutline)
            verts.append(PathVertex(from));
        verts.append(PathVertex(to));
        prims.append(PathPrim(PrimType_Line, qint32(verts.size()) - 2, qint32(verts.size()) - 1));
    };

    for (qsizetype e = 0; e < edges.size(); ++e)
    {
        const ShapeMakerEdge& edge = edges.at(e);
        const PathShape* piece = edge.piece;
        const XForm m = piece->GetWorldTransform();
        const qint32 n = qint32(piece->PrimCount());
        const bool first = e == 0;
        // Being on the same primitive is not enough: forward from 0.2 to 0.7 stays within it, but
        // forward from 0.7 to 0.2 runs to its end, over the other primitives and back in from 0.
        const bool within =
            edge.fromPrim == edge.toPrim && ((edge.forward && edge.toParam >= edge.fromParam) ||
                                             (!edge.forward && edge.fromParam >= edge.toParam));
        const float endParam = within ? edge.toParam : (edge.forward ? 1.0f : 0.0f);
        const WorldPrimitive w = Primitive(piece, m, edge.fromPrim);
        if (w.cubic)
        {
            Point2 q[4];
            BezierSegment(w.p, edge.fromParam, endParam, q);
            appendCubic(q, first);
        }
        else
        {
            appendLine(w.At(edge.fromParam), w.At(endParam), first);
        }
        if (within)
            continue;
        qint32 k = edge.fromPrim;
        for (qint32 guard = 0; guard <= n; ++guard)
        {
            // Steps to the neighbour and wraps at the seam. After n steps k is back at fromPrim,
            // so toPrim is met before the guard runs out.
            k = edge.forward ? (k + 1 == n ? 0 : k + 1) : (k == 0 ? n - 1 : k - 1);
            const WorldPrimitive p = Primitive(piece, m, k);
            if (k == edge.toPrim)
            {
                if (p.cubic)
                {
                    Point2 q[4];
                    // The last primitive is entered at its near end, which is 0 going forward and
                    // 1 going backward.
                    BezierSegment(p.p, edge.forward ? 0.0f : 1.0f, edge.toParam, q);
                    appendCubic(q, false);
                }
                else
                {
                    appendLine(Point2(), p.At(edge.toParam), false);
                }
                break;
            }
            if (p.cubic)
            {
                // Going backward, the points swap ends and the handles swap with them: p3, p2, p1,
                // p0.
                const Point2 q[4] = {edge.forward ? p.p[0] : p.p[3], edge.forward ? p.p[1] : p.p[2],
                                     edge.forward ? p.p[2] : p.p[1], edge.forward ? p.p[3] : p.p[0]};
                appendCubic(q, false);
            }
            else
            {
                appendLine(Point2(), edge.forward ? p.p[3] : p.p[0], false);
            }
        }
    }
    for (PathVertex& v : verts)
        v.smooth = false;
    if (verts.size() > 1 && (verts.first().Pos() - verts.last().Pos()).Length() < 0.001f)
    {
        // The last vertex repeats the first, so its in handle moves over before it is removed, and
        // the last primitive ends at 0. A triangle goes from 4 vertices with primitives 0-1, 1-2
        // and 2-3 to 3 vertices with the last one 2-0.
        verts.first().SetInHandle(verts.last().InHandle());
        prims.last().end = 0;
        verts.removeLast();
    }
    outline->verts.Assign(verts);
    outline->prims.Assign(prims);
    return outline;
}

// Joins neighbouring edges that continue along the same piece in the same direction, so the
// outline gets no vertex at a crossing it merely passes. The list is a loop: the last edge may
// absorb the first.
void ShapeMakerRegions::CoalesceEdges(QList<ShapeMakerEdge>& edges)
{
    qsizetype i = 0;
    while (edges.size() >= 2 && i < edges.size())
    {
        const qsizetype j = (i + 1) % edges.size();
        ShapeMakerEdge& a = edges[i];
        const ShapeMakerEdge& b = edges.at(j);
        if (a.toCrossing == b.fromCrossing && a.forward == b.forward && a.piece == b.piece)
        {
            a.toPrim = b.toPrim;
            a.toParam = b.toParam;
            a.toCrossing = b.toCrossing;
            edges.removeAt(j);
            // Entry 0 was removed, which moved `a` down by one place. i does not advance after a
            // join, because `a` may also continue into its new neighbour.
            if (j < i)
                --i;
            continue;
        }
        ++i;
    }
}

// Joins b to a by dropping the border they share. Edges ea of a and eb of b must be a shared pair,
// which is taken as given here. Only a.edges is written; the outline of a and the whole of b stay
// as they are.
void ShapeMakerRegions::MergeRegions(ShapeMakerRegion& a, int ea, const ShapeMakerRegion& b, int eb) const
{
    if (DebugLogEnabled)
    {
        qDebug("Merging:");
        LogRegion(a);
        LogRegion(b);
    }
    const QList<ShapeMakerEdge>& A = a.edges;
    const QList<ShapeMakerEdge>& B = b.edges;
    const int nA = int(A.size());
    const int nB = int(B.size());
    if (nA == 0 || nB == 0)
        return;
    auto at = [](const QList<ShapeMakerEdge>& list, int index)
    {
        const int n = int(list.size());
        // The second modulo handles negative indices: -1 in a list of 4 gives 3.
        return list.at(((index % n) + n) % n);
    };
    // The run can cover no more than the smaller region.
    const int limit = std::min(nA, nB);
    // The two regions run along their shared border in opposite directions, so a step on in A is a
    // step back in B. f counts the pairs from ea onwards, including itself, and g those before it.
    int f = 1;
    for (int k = 1; f < limit && at(A, ea + k).SharedWith(at(B, eb - k)); ++k)
        ++f;
    int g = 0;
    for (int k = 1; f + g < limit && at(A, ea - k).SharedWith(at(B, eb + k)); ++k)
        ++g;
    const int r = f + g;
    // a0 is the first shared edge in A and b1 the last in B. With 4 edges each, ea = 1, eb = 2, f
    // = 2 and g = 0, both A and B keep their edges 3 and 0, and the merged loop has 4 edges.
    const int a0 = ea - g;
    const int b1 = eb + g;
    QList<ShapeMakerEdge> merged;
    // What is left of A ends where a0 began, and b1 ends at that same crossing, so the rest of B
    // follows on without a gap.
    for (int k = 0; k < nA - r; ++k)
        merged.append(at(A, a0 + r + k));
    for (int k = 0; k < nB - r; ++k)
        merged.append(at(B, b1 + 1 + k));
    a.edges = merged;
    if (DebugLogEnabled)
    {
        qDebug("Result:");
        LogRegion(a);
    }
}

void ShapeMakerRegions::LogRegion(const ShapeMakerRegion& region) const
{
    if (!DebugLogEnabled)
        return;
    qDebug() << "Shape: " << region.edges.size() << "segs";
    for (const ShapeMakerEdge& edge : region.edges)
    {
        // indexOf gives -1 for a piece that is not in the list; it is logged as 0.
        const int id = int(std::max<qsizetype>(0, pieces.indexOf(edge.piece))) % 32;
        // An index outside the list logs a default crossing instead of reading out of range.
        const ShapeMakerCrossing c = edge.fromCrossing >= 0 && edge.fromCrossing < crossings.size()
                                         ? crossings.at(edge.fromCrossing)
                                         : ShapeMakerCrossing();
        qDebug() << "from" << edge.fromCrossing << "to" << edge.toCrossing << "on" << id
                 << (edge.forward ? "CW" : "CCW") << "pt:" << c.x << c.y;
    }
    qDebug() << "";
}
