/*
 * Answers geometric questions about paths built from line and cubic primitives: containment,
 * overlap, duplication, the side an edge faces, and cutting one path by another. Cheap rejections,
 * by bounds where they apply, come first. Point containment maps control points to world space and
 * counts ray crossings against a polyline, while path containment adds pairwise crossing tests,
 * since vertices inside an outline do not prove that the edges between them stay inside.
 * SplitByShape builds on ContainsPoint to decide which result receives a piece, so a change in how
 * points on the edge are counted also changes how paths are cut.
 */
#include "CoreGui/document/OutlineIndex.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Containment flattens curves at this fixed tolerance, whatever the output
// tolerance, so the answers do not move with a preference.
constexpr float ContainmentFlatness = 0.1f;

void CountPolyline(const Point2& pt, const CurvePointList& poly, RayCount& count)
{
    // Starts at the second point, so a polyline with fewer than two points adds nothing to the
    // count.
    for (qsizetype i = 1; i < poly.size(); ++i)
        CountSegment(pt.x, pt.y, poly[i - 1], poly[i], count);
}

// World control points of primitive i: two for a line, four for a cubic.
int WorldPoints(const PathShape* path, const XForm& w, qsizetype i, Point2* out)
{
    // The buffer needs room for four points even for a line, because GetPrimBezier is handed the
    // same array. After a return of 2 only out[0] and out[1] are meaningful, so callers must go by
    // the returned count.
    const PathPrim& p = path->Prim(i);
    if (path->GetPrimBezier(i, out))
    {
        for (int k = 0; k < 4; ++k)
            out[k] = w.Map(out[k]);
        return 4;
    }
    out[0] = w.Map(path->Vertex(p.start).Pos());
    out[1] = w.Map(path->Vertex(p.end).Pos());
    return 2;
}

Rect2 BoxOf(const Point2* pts, int count)
{
    // Reads pts[0] unconditionally, so count must be at least 1. For a cubic the box surrounds the
    // control points; the curve lies in their convex hull, so the box may be larger than the curve
    // but never cuts it off. That makes a box miss a valid reason to skip a pair.
    Rect2 box(pts[0]);
    for (int k = 1; k < count; ++k)
        box.Include(pts[k]);
    return box;
}

// World control points of one primitive and their box, for pairwise tests.
struct WorldPrim
{
    // For a line only the first two entries are filled; count tells which intersection routine a
    // pair needs.
    Point2 pts[4];
    int count = 0; // 2 for a line, 4 for a cubic
    Rect2 box;
};

QList<WorldPrim> WorldPrims(const PathShape* path)
{
    // The transform is fetched once and the list is created at full size, so entry i always
    // belongs to primitive i of the path.
    const XForm w = path->GetWorldTransform();
    QList<WorldPrim> list(path->PrimCount());
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        list[i].count = WorldPoints(path, w, i, list[i].pts);
        list[i].box = BoxOf(list[i].pts, list[i].count);
    }
    return list;
}

// A path's primitives as world polylines for repeated ray tests. Curves are
// flattened on first need: one wholly above or below the ray gives nothing.
class RayOutline
{
public:
    explicit RayOutline(const PathShape* path) : prims(path->PrimCount())
    {
        const XForm world = path->GetWorldTransform();
        for (qsizetype i = 0; i < prims.size(); ++i)
        {
            Prim& p = prims[i];
            p.count = WorldPoints(path, world, i, p.pts);
            // The height range comes from control points, which bound a cubic as well as a line.
            // It can therefore be taller than the curve, costing at most a needless flattening,
            // but it never hides a part the ray could meet.
            p.yLow = p.yHigh = p.pts[0].y;
            for (int k = 1; k < p.count; ++k)
            {
                p.yLow = std::min(p.yLow, p.pts[k].y);
                p.yHigh = std::max(p.yHigh, p.pts[k].y);
            }
            // A line gets its polyline at once. Count takes an empty poly to mean a curve not
            // flattened yet, so a line left empty would be flattened as a cubic from two unset
            // points.
            if (p.count == 2)
                p.poly = {p.pts[0], p.pts[1]};
        }
    }

    // A straight segment in world coordinates beside the path's own.
    void AddSegment(const Point2& a, const Point2& b)
    {
        // The points must already be mapped to world space, as no transform is applied here. The
        // poly is filled for the same reason as for lines in the constructor.
        Prim p;
        p.pts[0] = a;
        p.pts[1] = b;
        p.count = 2;
        p.yLow = std::min(a.y, b.y);
        p.yHigh = std::max(a.y, b.y);
        p.poly = {a, b};
        prims.append(p);
    }

    // Not const, because the first ray that reaches a curve stores its polyline for later calls.
    // With a range of 2 to 6, a point at y = 7 skips the primitive, while y = 6 still goes to
    // CountSegment, which settles rays through an end point.
    RayCount Count(const Point2& pt)
    {
        RayCount count;
        for (Prim& p : prims)
        {
            if (pt.y > p.yHigh || pt.y < p.yLow)
                continue;
            if (p.poly.isEmpty())
                FlattenBezier(p.pts[0], p.pts[1], p.pts[2], p.pts[3], ContainmentFlatness, p.poly);
            CountPolyline(pt, p.poly, count);
        }
        return count;
    }

private:
    struct Prim
    {
        Point2 pts[4];
        int count = 0;
        float yLow = 0.0f;
        float yHigh = 0.0f;
        CurvePointList poly;
    };
    QList<Prim> prims;
};

// Local straight segments of every primitive (handles ignored).
QList<std::pair<Point2, Point2>> LocalSegments(const PathShape* path)
{
    QList<std::pair<Point2, Point2>> segs;
    segs.reserve(path->PrimCount());
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& p = path->Prim(i);
        segs.append({path->Vertex(p.start).Pos(), path->Vertex(p.end).Pos()});
    }
    return segs;
}

// Point and segments must be in the same frame; nothing is mapped here.
RayCount CountSegments(const Point2& pt, const QList<std::pair<Point2, Point2>>& segs)
{
    RayCount count;
    for (const auto& s : segs)
        CountSegment(pt.x, pt.y, s.first, s.second, count);
    return count;
}

// Squared distance, so limits are squared too: the 1e-6 used by the containment tests stands for a
// distance of 0.001.
float Dist2(const Point2& a, const Point2& b)
{
    return (a - b).LengthSquared();
}

// The ray test cannot close an open outline, so such an outline encloses
// nothing unless the caller closes it.
bool EnclosesArea(PathShape* path)
{
    return path->PrimCount() > 0 && path->IsClosedByPosition();
}

} // namespace

// Finds the segments that would close each open contour, in local coordinates. A contour ends
// where a primitive's end vertex differs from the next one's start vertex; vertices are compared
// by value, not by index. For A-B, B-C, D-E the break at D yields C-A, and the call after the loop
// yields E-D. Contours whose ends already coincide exactly add nothing.
QList<std::pair<Point2, Point2>> ClosingSegments(const PathShape* path)
{
    QList<std::pair<Point2, Point2>> segs;
    const qsizetype n = path->PrimCount();
    if (n == 0)
        return segs;
    auto close = [&](qint32 end, qint32 start)
    {
        const PathVertex& e = path->Vertex(end);
        const PathVertex& s = path->Vertex(start);
        if (e.x != s.x || e.y != s.y)
            segs.append({e.Pos(), s.Pos()});
    };
    qint32 contourStart = path->Prim(0).start;
    for (qsizetype i = 1; i < n; ++i)
    {
        const qint32 prevEnd = path->Prim(i - 1).end;
        const qint32 start = path->Prim(i).start;
        if (path->Vertex(prevEnd) == path->Vertex(start))
            continue;
        close(prevEnd, contourStart);
        contourStart = start;
    }
    close(path->Prim(n - 1).end, contourStart);
    return segs;
}

// True for a path with no primitives, so callers that need an edge must check the count
// themselves.
bool PathShape::IsAllLines() const
{
    for (const PathPrim& p : prims.list)
    {
        if (p.type != PrimType_Line)
            return false;
    }
    return true;
}

// Tests that no edge runs on in the direction of the one before it, wrapping from the last edge to
// the first. Each dot product of neighbours must be zero or negative, a turn of 90 degrees or
// more. A rectangle passes with dot products of 0; a regular hexagon turns by only 60 degrees,
// gets a positive value and is refused, although it is convex. A false result therefore does not
// mean concave.
bool PathShape::IsQuickConvex() const
{
    const qsizetype n = prims.Count();
    if (n < 2 || !IsAllLines())
        return false;
    auto edge = [this](qsizetype i)
    {
        const PathPrim& p = prims.At(i);
        return verts.At(p.end).Pos() - verts.At(p.start).Pos();
    };
    for (qsizetype i = 0; i < n; ++i)
    {
        const Point2 a = edge(i);
        const Point2 b = edge((i + 1) % n);
        if (a.x * b.x + a.y * b.y > 0.0f)
            return false;
    }
    return true;
}

bool PathShape::ContainsPoint(const Point2& pt, bool* onEdge)
{
    // Cleared before the bounds test so the flag is defined on the early return as well.
    if (onEdge)
        *onEdge = false;
    if (!GetBounds().Contains(pt))
        return false;
    // The outline is rebuilt for each call. Code that tests many points against one path is better
    // served by keeping a RayOutline, as ContainsPath does.
    RayOutline outline(this);
    const RayCount count = outline.Count(pt);
    if (onEdge)
        *onEdge = count.edgeHits > 0;
    return count.Inside();
}

// Works in stages: bounds, then whether the outline encloses anything, then the inner path's
// vertices, then crossings between primitives. A null inner path gives false. closeOpenOutline
// makes an open outline count as if its contours were joined by straight segments; the path itself
// is not changed.
bool PathShape::ContainsPath(PathShape* inner, bool closeOpenOutline)
{
    if (!inner || !GetBounds().Contains(inner->GetBounds()))
        return false;
    if (PrimCount() == 0 || (!closeOpenOutline && !EnclosesArea(this)))
        return false;

    // One RayOutline serves all the point tests below, so a curve is flattened at most once
    // however many vertices the inner path has.
    RayOutline outline(this);
    QList<WorldPrim> closing;
    if (closeOpenOutline && !EnclosesArea(this))
    {
        const XForm world = GetWorldTransform();
        for (const auto& seg : ClosingSegments(this))
        {
            WorldPrim c;
            c.pts[0] = world.Map(seg.first);
            c.pts[1] = world.Map(seg.second);
            c.count = 2;
            c.box = BoxOf(c.pts, 2);
            // The closing segment is needed twice: in the outline, so that rays see a closed
            // contour, and in closing, so that an inner edge leaving through the gap is found by
            // the crossing test.
            outline.AddSegment(c.pts[0], c.pts[1]);
            closing.append(c);
        }
    }
    if (VertexCount() > 8 && inner->VertexCount() > 12)
    {
        bool all = true;
        for (const Point2& corner : inner->GetBounds().GetCorners())
        {
            // Reads the parity of the crossings directly instead of Inside(), so edgeHits plays no
            // part for these corners.
            if ((outline.Count(corner).crossings & 1) == 0)
            {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }

    // A vertex outside settles the answer. All vertices inside does not: in a U-shaped outline, a
    // line from one arm to the other has both ends inside yet passes through the gap, which is why
    // the pairwise test follows.
    const XForm innerWorld = inner->GetWorldTransform();
    for (qsizetype i = 0; i < inner->VertexCount(); ++i)
    {
        if (!outline.Count(innerWorld.Map(inner->Vertex(i).Pos())).Inside())
            return false;
    }

    // Crossing test over every pair whose boxes meet.
    const QList<WorldPrim> outer = WorldPrims(this) + closing;
    const QList<WorldPrim> in = WorldPrims(inner);
    CurvePointList points;
    QList<float> params;
    for (const WorldPrim& o : outer)
    {
        for (const WorldPrim& n : in)
        {
            if (!o.box.Intersects(n.box))
                continue;
            points.clear();
            params.clear();
            if (o.count == 2 && n.count == 2)
            {
                Point2 hit;
                // A meeting at an outer vertex is a touch, not a crossing.
                if (IntersectSegments(o.pts[0], o.pts[1], n.pts[0], n.pts[1], &hit) &&
                    Dist2(hit, o.pts[0]) > 1e-6f && Dist2(hit, o.pts[1]) > 1e-6f)
                    return false;
            }
            else if (o.count == 2)
            {
                // Unlike the line against line case, no end point is exempted here: whatever
                // SegmentTouchesBezier reports as a touch rejects the inner path. The segment goes
                // first, so the arguments swap with the side that holds the line.
                if (SegmentTouchesBezier(o.pts[0], o.pts[1], n.pts, points, params))
                    return false;
            }
            else if (n.count == 2)
            {
                if (SegmentTouchesBezier(n.pts[0], n.pts[1], o.pts, points, params))
                    return false;
            }
            else if (IntersectBeziers(o.pts, n.pts, 0.01f, points, params, 0.0f, 1.0f))
            {
                return false;
            }
        }
    }
    return true;
}

// A variant of ContainsPath that treats every primitive as the straight segment between its end
// vertices; handles are ignored. Vertex positions are used as stored, without a transform. With
// skipCrossingTest the answer rests on the vertices alone, which misses an inner edge that leaves
// the outline between two inside vertices.
bool PathShape::ContainsPolygon(PathShape* inner, bool skipCrossingTest, bool closeOpenOutline)
{
    if (!inner || !GetBounds().Contains(inner->GetBounds()))
        return false;
    if (PrimCount() == 0 || (!closeOpenOutline && !EnclosesArea(this)))
        return false;

    QList<std::pair<Point2, Point2>> outer = LocalSegments(this);
    if (closeOpenOutline && !EnclosesArea(this))
        outer += ClosingSegments(this);
    // Kept parallel to outer: box j belongs to segment j, so the closing segments must be added
    // before this loop.
    QList<Rect2> outerBoxes;
    outerBoxes.reserve(outer.size());
    for (const auto& s : outer)
        outerBoxes.append(Rect2(s.first, s.second));

    if (VertexCount() > 8 && inner->VertexCount() > 8)
    {
        const auto corners = inner->GetBounds().GetCorners();
        bool all = true;
        // The inner breaks leave only the segment loop; the test of all in the loop condition is
        // what ends the walk over the corners.
        for (int k = 0; k < 4 && all; ++k)
        {
            if ((CountSegments(corners[k], outer).crossings & 1) == 0)
            {
                all = false;
                break;
            }
            const Point2& a = corners[k];
            // The modulo closes the ring: after corner 3 the edge runs back to corner 0. This
            // relies on GetCorners returning the corners in order around the box.
            const Point2& b = corners[(k + 1) % 4];
            const Rect2 edgeBox(a, b);
            for (qsizetype j = 0; j < outer.size(); ++j)
            {
                Point2 hit;
                if (outerBoxes[j].Intersects(edgeBox) &&
                    IntersectSegments(a, b, outer[j].first, outer[j].second, &hit))
                {
                    all = false;
                    break;
                }
            }
        }
        if (all)
            return true;
    }

    for (qsizetype i = 0; i < inner->VertexCount(); ++i)
    {
        if (!CountSegments(inner->Vertex(i).Pos(), outer).Inside())
            return false;
    }
    if (skipCrossingTest)
        return true;

    const QList<std::pair<Point2, Point2>> in = LocalSegments(inner);
    for (qsizetype j = 0; j < outer.size(); ++j)
    {
        const Point2& a = outer[j].first;
        const Point2& b = outer[j].second;
        for (const auto& s : in)
        {
            // Pairs whose boxes miss cannot meet; this only saves time.
            if (!outerBoxes[j].Intersects(Rect2(s.first, s.second)))
                continue;
            Point2 hit;
            // Hits within 0.001 of an end of either segment count as touches, so an inner path may
            // share vertices with the outline or rest a corner on it. ContainsPath exempts only
            // the outer segment's ends.
            if (IntersectSegments(a, b, s.first, s.second, &hit) && Dist2(hit, a) > 1e-6f &&
                Dist2(hit, b) > 1e-6f && Dist2(hit, s.first) > 1e-6f && Dist2(hit, s.second) > 1e-6f)
                return false;
        }
    }
    return true;
}

// Checks that the inner points all lie on one side of all outer edges. The first nonzero side
// fixes the expected sign, so either winding works. Only meaningful when this outline is convex.
// An inner path without primitives passes once the bounds test has.
bool PathShape::LiesInsideConvex(PathShape* inner, bool checkBounds)
{
    if (!inner)
        return false;
    if (checkBounds && !GetBounds().Contains(inner->GetBounds()))
        return false;

    QList<Point2> points;
    const XForm innerWorld = inner->GetWorldTransform();
    Point2 c[4];
    for (qsizetype i = 0; i < inner->PrimCount(); ++i)
    {
        // Handles are included as points. A cubic stays within the hull of its control points, so
        // if these are all on the right side the curve is too; a handle sticking out can still
        // refuse a curve that is itself inside.
        const int n = WorldPoints(inner, innerWorld, i, c);
        for (int k = 0; k < n; ++k)
            points.append(c[k]);
    }
    QList<std::pair<Point2, Point2>> edges;
    const XForm outerWorld = GetWorldTransform();
    for (qsizetype i = 0; i < PrimCount(); ++i)
    {
        const int n = WorldPoints(this, outerWorld, i, c);
        // A cubic contributes the three edges of its control polygon, a line just one.
        for (int k = 0; k + 1 < n; ++k)
            edges.append({c[k], c[k + 1]});
    }

    // Side value: the cross product of the edge with the way to the point.
    int sign = 0;
    for (const Point2& p : points)
    {
        for (const auto& e : edges)
        {
            const double ex = double(e.second.x) - e.first.x;
            const double ey = double(e.second.y) - e.first.y;
            // For the edge (0,0) to (10,0), the point (5,5) gives 10 * 5 = 50 and the point (5,-5)
            // gives -50, so the two together return false. Coordinates are widened to double
            // before subtracting, which keeps float rounding from flipping the sign of points
            // close to an edge.
            const double side = ex * (double(p.y) - e.first.y) - ey * (double(p.x) - e.first.x);
            // A point on the line through the edge favours neither side, so touching the outline
            // is allowed.
            if (side == 0.0)
                continue;
            const int s = side > 0.0 ? 1 : -1;
            if (sign == 0)
                sign = s;
            else if (s != sign)
                return false;
        }
    }
    return true;
}

// Cuts this path along the cutter's outline. True means both results are new shapes that the
// caller owns. False means no split: one result may point to this very path, which must not be
// deleted as if it were a copy, and the other is null. With no cutter, or with an empty path, both
// are null.
bool PathShape::SplitByShape(PathShape* cutter, PathShape** insideOut, PathShape** outsideOut)
{
    // The references fall back to these locals when the caller passes null for a result, so the
    // code below can assign without checking.
    PathShape* dummyIn = nullptr;
    PathShape* dummyOut = nullptr;
    PathShape*& inside = insideOut ? *insideOut : dummyIn;
    PathShape*& outside = outsideOut ? *outsideOut : dummyOut;
    inside = nullptr;
    outside = nullptr;
    if (!cutter || verts.IsEmpty() || prims.IsEmpty())
        return false;
    const Rect2 cutBounds = cutter->GetBounds();
    if (!GetBounds().Intersects(cutBounds))
    {
        outside = this;
        return false;
    }

    auto makeCopy = [this]()
    {
        auto copy = std::make_unique<PathShape>();
        copy->CopyBaseFrom(*this);
        // The pieces stay in this path's frame, so they need its parent too.
        copy->parent = parent;
        return copy;
    };
    std::unique_ptr<PathShape> insideCopy = makeCopy();
    std::unique_ptr<PathShape> outsideCopy = makeCopy();

    const XForm world = GetWorldTransform();
    const QList<WorldPrim> cuts = WorldPrims(cutter);

    struct PointClass
    {
        bool inside = false;
        bool onEdge = false;
    };
    auto classify = [cutter](const Point2& p)
    {
        PointClass c;
        c.inside = cutter->ContainsPoint(p, &c.onEdge);
        return c;
    };

    // Copies a primitive uncut, with indices renumbered for the target. If its start equals the
    // last vertex there, that vertex is shared: 0-1 followed by 1-2 gives three vertices, not
    // four. When the previous primitive went to the other copy the start vertex is added anew,
    // which begins a new contour.
    auto appendWhole = [this](PathShape& copy, const PathPrim& p)
    {
        const PathVertex& s = verts.At(p.start);
        qint32 startIndex;
        if (!copy.verts.IsEmpty() && copy.verts.At(copy.verts.Count() - 1) == s)
        {
            startIndex = qint32(copy.verts.Count() - 1);
        }
        else
        {
            copy.verts.Append(s);
            startIndex = qint32(copy.verts.Count() - 1);
        }
        copy.verts.Append(verts.At(p.end));
        copy.prims.Append(PathPrim(p.type, startIndex, qint32(copy.verts.Count() - 1)));
    };
    // A piece is start, first handle, second handle, end (local frame).
    auto appendPiece = [](PathShape& copy, qint32 type, const Point2* piece)
    {
        qint32 startIndex;
        const qsizetype last = copy.verts.Count() - 1;
        if (last >= 0 && copy.verts.At(last).Pos() == piece[0])
        {
            // The shared vertex keeps the in handle of the piece before it and takes its out
            // handle from this one. A newly added start has its own position as in handle, as no
            // curve arrives there.
            copy.verts[last].SetOutHandle(piece[1]);
            startIndex = qint32(last);
        }
        else
        {
            copy.verts.Append(PathVertex(piece[0], piece[1], piece[0]));
            startIndex = qint32(copy.verts.Count() - 1);
        }
        copy.verts.Append(PathVertex(piece[3], piece[3], piece[2]));
        copy.prims.Append(PathPrim(type, startIndex, qint32(copy.verts.Count() - 1)));
    };

    PointClass prevEnd;
    qint32 prevEndVertex = -1;
    CurvePointList points;
    QList<float> params;
    QList<float> ts;
    for (qsizetype i = 0; i < prims.Count(); ++i)
    {
        const PathPrim p = prims.At(i);
        const bool cubic = p.IsBezier();
        Point2 wc[4];
        const int n = WorldPoints(this, world, i, wc);
        const Rect2 box = BoxOf(wc, n);
        const Point2 wStart = wc[0];
        const Point2 wEnd = wc[n - 1];
        auto pointAt = [&](float t)
        { return cubic ? BezierPoint(wc[0], wc[1], wc[2], wc[3], t) : Point2::Lerp(wStart, wEnd, t); };

        // Clear of the cutter's bounds means outside without any ray test, and the default
        // PointClass passes the same verdict on to the next primitive.
        if (!box.Intersects(cutBounds))
        {
            appendWhole(*outsideCopy, p);
            prevEnd = PointClass();
            prevEndVertex = p.end;
            continue;
        }

        // The end class of the previous primitive is reused only if this one starts at the same
        // vertex index. At the start of a new contour the point has to be classified afresh.
        PointClass startClass = (i > 0 && p.start == prevEndVertex) ? prevEnd : classify(wStart);
        PointClass endClass = classify(wEnd);

        ts.clear();
        for (const WorldPrim& c : cuts)
        {
            if (!c.box.Intersects(box))
                continue;
            points.clear();
            params.clear();
            if (!cubic && c.count == 2)
            {
                Point2 hit;
                if (IntersectSegments(wStart, wEnd, c.pts[0], c.pts[1], &hit))
                {
                    float t = 0.0f;
                    DistanceToLine(hit, wStart, wEnd, &t);
                    ts.append(t);
                }
            }
            else if (cubic && c.count == 2)
            {
                IntersectSegmentBezier(c.pts[0], c.pts[1], wc, points, params);
                ts.append(params);
            }
            else if (!cubic)
            {
                IntersectSegmentBezier(wStart, wEnd, c.pts, points, params);
                // The hits on a curved cutter are converted to positions along this line, because
                // ts must hold parameters of the primitive being cut, not of the cutter.
                for (const Point2& hit : points)
                {
                    float t = 0.0f;
                    DistanceToLine(hit, wStart, wEnd, &t);
                    ts.append(t);
                }
            }
            else
            {
                IntersectBeziers(wc, c.pts, 0.0001f, points, params, 0.0f, 1.0f);
                ts.append(params);
            }
        }
        // Both the pair check and the splitting below walk neighbouring values, so they depend on
        // ascending order.
        std::sort(ts.begin(), ts.end());

        // A curve meeting the cutter only at both of its ends.
        if (cubic && ts.size() == 2 && ts[0] == 0.0f && ts[1] == 1.0f)
        {
            // With both ends on the cutter the end classes say nothing about the curve between
            // them. A sample slightly inside the curve decides, and the emptied list sends it on
            // whole.
            startClass = endClass = classify(pointAt(0.05f));
            ts.clear();
        }
        // Near-equal pairs: a touch when both sides have one class.
        for (qsizetype k = ts.size() - 1; k >= 1;)
        {
            // Walks backwards so removals do not shift pairs still to be checked. Hits on two
            // adjoining cutter primitives can report one crossing twice, and since each cut flips
            // the side, a duplicate would undo the flip. A real crossing keeps one value of the
            // pair; a touch loses both.
            if (ts[k] - ts[k - 1] < 1e-6f)
            {
                const float t = ts[k];
                if (classify(pointAt(t + 0.001f)).inside == classify(pointAt(t - 0.001f)).inside)
                {
                    ts.remove(k - 1, 2);
                    k -= 2;
                }
                else
                {
                    ts.remove(k);
                    k -= 1;
                }
            }
            else
            {
                k -= 1;
            }
        }
        ts.removeIf(
            [&](float t)
            {
                // A cut at an end would produce an empty piece and flip the side for the rest.
                // With the start on the cutter, 0.000002 is dropped while 0.4 stays. Keeping t
                // strictly below 1 also keeps the divisor 1 - tPrev in the split above zero.
                return !(t > 0.0f && t < 1.0f) || (startClass.onEdge && t < 5e-6f) ||
                       (endClass.onEdge && t > 0.999995f);
            });

        if (!ts.isEmpty())
        {
            // Parameters were found in world space but the cuts are made on local points, so the
            // results stay in this path's frame. This relies on the transform preserving the
            // parameter along a primitive.
            Point2 lc[4];
            if (!GetPrimBezier(i, lc))
            {
                lc[0] = verts.At(p.start).Pos();
                lc[3] = verts.At(p.end).Pos();
            }
            bool toInside = startClass.inside;
            float tPrev = 0.0f;
            Point2 rest[4] = {lc[0], lc[1], lc[2], lc[3]};
            auto putPiece = [&](const Point2* piece)
            {
                if (cubic)
                {
                    appendPiece(toInside ? *insideCopy : *outsideCopy, p.type, piece);
                }
                else
                {
                    // Lines keep their vertices' handle values (the power
                    // factor of output paths lives there).
                    const Point2 line[4] = {piece[0], verts.At(p.start).OutHandle(),
                                            verts.At(p.end).InHandle(), piece[3]};
                    appendPiece(toInside ? *insideCopy : *outsideCopy, p.type, line);
                }
                // Every remaining cut is a change of side, so the pieces simply alternate. Two
                // cuts on a primitive that starts inside give inside, outside, inside.
                toInside = !toInside;
            };
            for (float t : ts)
            {
                if (cubic)
                {
                    Point2 out7[7];
                    // rest covers only the part from tPrev to 1, so t has to be rescaled to it.
                    // Cuts at 0.25 and 0.5 split first at 0.25, then at 0.25 / 0.75, one third of
                    // what is left. The two halves share out7[3].
                    BezierSplit(rest, (t - tPrev) / (1.0f - tPrev), out7);
                    putPiece(out7);
                    for (int k = 0; k < 4; ++k)
                        rest[k] = out7[3 + k];
                }
                else
                {
                    const Point2 a = Point2::Lerp(lc[0], lc[3], tPrev);
                    const Point2 b = Point2::Lerp(lc[0], lc[3], t);
                    const Point2 piece[4] = {a, a, b, b};
                    putPiece(piece);
                    // For a line only the start moves on; rest[3] is still the original end, so
                    // the putPiece after the loop emits the last stretch.
                    rest[0] = b;
                }
                tPrev = t;
            }
            putPiece(rest);
        }
        else
        {
            bool toInside = startClass.inside;
            // With no cut left, differing end classes mean that an end sits on or very near the
            // cutter, and a curve with both ends on the edge may bulge either way. A sample at
            // 0.05 then decides for the whole primitive.
            if ((startClass.onEdge && endClass.onEdge && cubic) || startClass.inside != endClass.inside)
            {
                endClass = classify(pointAt(0.05f));
                toInside = endClass.inside;
            }
            appendWhole(toInside ? *insideCopy : *outsideCopy, p);
        }
        prevEnd = endClass;
        prevEndVertex = p.end;
    }

    if (!insideCopy->prims.IsEmpty() && !outsideCopy->prims.IsEmpty())
    {
        // Ownership leaves the unique_ptrs only here. On the other path both copies are destroyed
        // and the result refers to this path itself.
        inside = insideCopy.release();
        outside = outsideCopy.release();
        return true;
    }
    if (insideCopy->prims.IsEmpty())
        outside = this;
    else
        inside = this;
    return false;
}

// Compares two paths in world space, regardless of which primitive comes first and of the
// direction of travel. The first primitive here is looked up in the other path, which fixes offset
// and direction; then both lists are walked in step. Vertex counts may differ, as only primitives
// are matched.
bool PathShape::IsDuplicateOf(PathShape* other, float tolerance)
{
    if (!other)
        return false;
    const qsizetype n = prims.Count();
    if (n < 1 || other->prims.Count() != n || verts.IsEmpty())
        return false;

    struct WorldVertex
    {
        Point2 pos, out, in;
    };
    auto mapAll = [](const PathShape* path)
    {
        const XForm w = path->GetWorldTransform();
        QList<WorldVertex> list(path->VertexCount());
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            list[i] = {w.Map(v.Pos()), w.Map(v.OutHandle()), w.Map(v.InHandle())};
        }
        return list;
    };
    const QList<WorldVertex> a = mapAll(this);
    const QList<WorldVertex> b = mapAll(other);
    const float tol2 = tolerance * tolerance;
    auto match = [tolerance, tol2](const Point2& p, const Point2& q)
    {
        // A zero tolerance asks for exact equality of the mapped points.
        return tolerance <= 0.0f ? p == q : (p - q).LengthSquared() <= tol2;
    };
    auto ends = [&](const PathPrim& pa, const PathPrim& pb, bool forward)
    {
        const WorldVertex& s = a[pa.start];
        const WorldVertex& e = a[pa.end];
        const WorldVertex& bs = b[forward ? pb.start : pb.end];
        const WorldVertex& be = b[forward ? pb.end : pb.start];
        return match(s.pos, bs.pos) && match(e.pos, be.pos);
    };
    auto handles = [&](const PathPrim& pa, const PathPrim& pb, bool forward)
    {
        const WorldVertex& s = a[pa.start];
        const WorldVertex& e = a[pa.end];
        const WorldVertex& bs = b[pb.start];
        const WorldVertex& be = b[pb.end];
        if (forward)
            return match(s.out, bs.out) && match(s.in, bs.in) && match(e.out, be.out) && match(e.in, be.in);
        // Travelled backwards, this start vertex matches the other end vertex, and what leaves one
        // arrives at the other, so in and out handles trade places as well.
        return match(s.out, be.in) && match(s.in, be.out) && match(e.out, bs.in) && match(e.in, bs.out);
    };

    const PathPrim& first = prims.At(0);
    qsizetype found = -1;
    bool forward = true;
    for (qsizetype j = 0; j < n && found < 0; ++j)
    {
        const PathPrim& pb = other->Prim(j);
        if (pb.type != first.type)
            continue;
        if (ends(first, pb, true))
        {
            if (!first.IsBezier() || handles(first, pb, true))
            {
                found = j;
                forward = true;
            }
            continue;
        }
        if (ends(first, pb, false) && (!first.IsBezier() || handles(first, pb, false)))
        {
            found = j;
            forward = false;
        }
    }
    if (found < 0)
        return false;

    const qsizetype step = forward ? 1 : -1;
    qsizetype index = found;
    for (qsizetype k = 0; k < n; ++k)
    {
        // Wraps in both directions. C++ gives a negative remainder for a negative index, hence the
        // added n. With n = 4, found = 1 and step = -1, the indices 1, 0, -1, -2 become 1, 0, 3,
        // 2.
        const qsizetype wrapped = ((index % n) + n) % n;
        const PathPrim& pa = prims.At(k);
        const PathPrim& pb = other->Prim(wrapped);
        if (pa.type != pb.type || !ends(pa, pb, forward))
            return false;
        if (pa.IsBezier() && !handles(pa, pb, forward))
            return false;
        index += step;
    }
    return true;
}

namespace
{
// dx, dy: the step from the edge's midpoint towards where its inside must lie.
bool EdgeFaces(PathShape* outline, qint32 prim, bool horizontalAxis, float dx, float dy)
{
    if (!outline || prim < 0 || prim >= outline->PrimCount())
        return false;
    // An open outline has no inside to test, so each of its edges counts as facing the requested
    // way.
    if (!outline->IsClosed())
        return true;
    const PathPrim& p = outline->Prim(prim);
    const Point2 a = outline->Vertex(p.start).Pos();
    const Point2 b = outline->Vertex(p.end).Pos();
    // An edge parallel to the motion bounds nothing on that side.
    if (horizontalAxis ? a.y == b.y : a.x == b.x)
        return false;
    // The step is taken in local coordinates and mapped afterwards, since ContainsPoint expects a
    // world point. A curved edge is represented by the middle of the chord between its end
    // vertices.
    const Point2 m = (a + b) * 0.5f;
    const Point2 test = outline->GetWorldTransform().Map(Point2(m.x + dx, m.y + dy));
    return outline->ContainsPoint(test);
}

constexpr float EdgeStep = 0.001f;
} // namespace

// An edge faces a direction when the inside lies the opposite way, hence the negative step. For a
// square from 0 to 10, the right edge tests (9.999, 5), which is inside, so it faces positive x.
// EdgeFacesNegX tests (10.001, 5) for the same edge and gets false.
bool PathShape::EdgeFacesPosX(PathShape* outline, qint32 prim)
{
    return EdgeFaces(outline, prim, true, -EdgeStep, 0.0f);
}

bool PathShape::EdgeFacesNegX(PathShape* outline, qint32 prim)
{
    return EdgeFaces(outline, prim, true, EdgeStep, 0.0f);
}

// Same rule along y: the test point is moved towards negative y, and edges with equal x at both
// ends are refused.
bool PathShape::EdgeFacesPosY(PathShape* outline, qint32 prim)
{
    return EdgeFaces(outline, prim, false, 0.0f, -EdgeStep);
}

bool PathShape::EdgeFacesNegY(PathShape* outline, qint32 prim)
{
    return EdgeFaces(outline, prim, false, 0.0f, EdgeStep);
}

// --- overlap of two outlines ---

namespace
{
// The world polyline of every primitive, flattened at `tolerance`.
QList<QPair<Point2, Point2>> WorldSegments(const PathShape* path, float tolerance)
{
    QList<QPair<Point2, Point2>> segments;
    const XForm world = path->GetWorldTransform();
    CurvePointList points;
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
    {
        const PathPrim& prim = path->Prim(k);
        // Primitives that refer to vertices outside the list are skipped before Vertex is called
        // with their indices.
        if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
            prim.end >= path->VertexCount())
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        const Point2 p0 = world.Map(a.Pos());
        const Point2 p3 = world.Map(b.Pos());
        if (!prim.IsBezier())
        {
            segments.append({p0, p3});
            continue;
        }
        points.clear();
        points.append(p0);
        FlattenBezier(p0, world.Map(a.OutHandle()), world.Map(b.InHandle()), p3, tolerance, points);
        // Ensures that the polyline finishes exactly on the end vertex, leaving no gap before the
        // next primitive.
        if (points.last() != p3)
            points.append(p3);
        for (qsizetype i = 1; i < points.size(); ++i)
            segments.append({points.at(i - 1), points.at(i)});
    }
    return segments;
}

double Cross(const Point2& o, const Point2& a, const Point2& b)
{
    // Positive when b lies to the left of the direction from o to a with y pointing up, zero when
    // the three are collinear. For (0,0), (4,0) and (2,3) it is 4 * 3 = 12.
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

bool OnSegment(const Point2& p, const Point2& a, const Point2& b)
{
    // Only a box test, so it is valid just for a point already known to be collinear with a and b.
    // SegmentsMeet ensures this by checking for a zero cross product first.
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Crossing or touching, end points and collinear overlaps included.
bool SegmentsMeet(const Point2& a, const Point2& b, const Point2& c, const Point2& d)
{
    const double d1 = Cross(c, d, a);
    const double d2 = Cross(c, d, b);
    const double d3 = Cross(a, b, c);
    const double d4 = Cross(a, b, d);
    // A proper crossing needs the ends of each segment on opposite sides of the other. For
    // (0,0)-(4,4) and (0,4)-(4,0) the values are -16, 16, 16 and -16. Cases with a zero fall
    // through to the touching tests.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    return (d1 == 0 && OnSegment(a, c, d)) || (d2 == 0 && OnSegment(b, c, d)) ||
           (d3 == 0 && OnSegment(c, a, b)) || (d4 == 0 && OnSegment(d, a, b));
}
} // namespace

// Looks for nesting first, then for meeting edges. If two single contours do not meet, one lies
// wholly inside or wholly outside the other, so one point of each is enough for the nesting part.
// The tolerance widens the bounds test and also sets the flatness of the curves, where zero or
// less becomes 0.01.
bool PathShape::Overlaps(PathShape* other, float tolerance)
{
    if (!other || PrimCount() == 0 || other->PrimCount() == 0)
        return false;
    if (!GetBounds().Intersects(other->GetBounds(), tolerance))
        return false;
    // Inside: a point of one within the other (points on the edge count).
    const Point2 otherPoint = other->GetWorldTransform().Map(other->Vertex(other->Prim(0).start).Pos());
    if (ContainsPoint(otherPoint))
        return true;
    const Point2 ownPoint = GetWorldTransform().Map(Vertex(Prim(0).start).Pos());
    if (other->ContainsPoint(ownPoint))
        return true;
    const float flatness = tolerance > 0.0f ? tolerance : 0.01f;
    const QList<QPair<Point2, Point2>> mine = WorldSegments(this, flatness);
    const QList<QPair<Point2, Point2>> theirs = WorldSegments(other, flatness);
    for (const auto& a : mine)
    {
        const Rect2 boxA = Rect2::FromCorners(a.first.x, a.first.y, a.second.x, a.second.y);
        for (const auto& b : theirs)
        {
            const Rect2 boxB = Rect2::FromCorners(b.first.x, b.first.y, b.second.x, b.second.y);
            // The small slack keeps touching segments with flat, zero-width boxes from being
            // dropped by rounding. It does not loosen the result, as SegmentsMeet still decides.
            if (!boxA.Intersects(boxB, 0.0001f))
                continue;
            if (SegmentsMeet(a.first, a.second, b.first, b.second))
                return true;
        }
    }
    return false;
}
