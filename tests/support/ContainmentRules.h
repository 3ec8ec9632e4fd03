#pragma once

// The containment tree as the rules define it, the plain way: every node
// against every candidate container in order of size, every point against
// every segment by the crossing rule, every segment against every segment.
// A reference for the tree's own search, which finds the parents by other
// roads and must find the same ones.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/CutSetting.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace ContainmentRules
{
struct Tally
{
    int crossings = 0;
    int edgeHits = 0;
    bool Inside() const { return edgeHits > 0 || crossings % 2 == 1; }
};

using Segment = std::pair<Point2, Point2>;

// The crossing rule: one segment against the ray from (px, py) towards +x.
// A point on a vertex is on the edge (touching outlines nest, a shared
// lowest vertex too).
inline void Cross(double px, double py, const Point2& a, const Point2& b, Tally& tally)
{
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if ((py > y1 && py > y2) || (py < y1 && py < y2))
        return;
    if (px > x1 && px > x2)
        return;
    if (y1 == y2)
    {
        if (std::min(x1, x2) <= px && px <= std::max(x1, x2))
            ++tally.edgeHits;
        return;
    }
    if ((px == x1 && py == y1) || (px == x2 && py == y2))
    {
        ++tally.edgeHits;
        return;
    }
    if ((y1 == py && y2 > py) || (y2 == py && y1 > py))
        return;
    if (x1 > px && x2 > px)
    {
        ++tally.crossings;
        return;
    }
    const double xi = x1 + (py - y1) / (y2 - y1) * (x2 - x1);
    if (std::fabs(xi - px) < 1e-7)
        ++tally.edgeHits;
    else if (xi >= px)
        ++tally.crossings;
}

inline Tally CrossAll(const Point2& p, const QList<Segment>& segments)
{
    Tally tally;
    for (const Segment& s : segments)
        Cross(p.x, p.y, s.first, s.second, tally);
    return tally;
}

// The segments that close the open contours of a path, in local
// coordinates: a contour runs while each primitive starts on a vertex equal
// to the one the primitive before ended on; one that ends elsewhere than it
// started is closed by a segment back to its start.
inline QList<Segment> ClosingOf(const PathShape* path)
{
    QList<Segment> closing;
    const qsizetype n = path->PrimCount();
    if (n == 0)
        return closing;
    qint32 start = path->Prim(0).start;
    auto close = [&](qint32 end)
    {
        const Point2 e = path->Vertex(end).Pos(), s = path->Vertex(start).Pos();
        if (e != s)
            closing.append({e, s});
    };
    for (qsizetype i = 1; i < n; ++i)
    {
        if (path->Vertex(path->Prim(i - 1).end) == path->Vertex(path->Prim(i).start))
            continue;
        close(path->Prim(i - 1).end);
        start = path->Prim(i).start;
    }
    close(path->Prim(n - 1).end);
    return closing;
}

// Each primitive's straight segment, local coordinates.
inline QList<Segment> StraightSegments(const PathShape* path)
{
    QList<Segment> segments;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        segments.append({path->Vertex(path->Prim(i).start).Pos(), path->Vertex(path->Prim(i).end).Pos()});
    return segments;
}

inline float Gap2(const Point2& a, const Point2& b)
{
    return (a - b).LengthSquared();
}

// A primitive in world coordinates: two points for a line, four control
// points for a cubic, which the crossing rule takes flattened at 0.1 mm.
struct Piece
{
    Point2 pts[4];
    int count = 2;
    CurvePointList flat; // a cubic's polyline
    Rect2 Box() const
    {
        Rect2 box(pts[0]);
        for (int k = 1; k < count; ++k)
            box.Include(pts[k]);
        return box;
    }
};

// A path as the rules' tests read it, worked out once.
struct Outline
{
    PathShape* path = nullptr;
    QList<Segment> straight; // each primitive's straight segment, local
    QList<Segment> edges;    // as an outer path of lines: and the closing ones
    QList<Piece> pieces;     // world primitives
    QList<Piece> ring;       // as an outer path with curves: and the closing ones
    QList<Point2> world;     // the vertices in world coordinates

    explicit Outline(PathShape* p) : path(p)
    {
        straight = StraightSegments(p);
        const bool closed = p->IsClosedByPosition();
        edges = straight;
        if (!closed)
            edges += ClosingOf(p);
        const XForm w = p->GetWorldTransform();
        for (qsizetype i = 0; i < p->PrimCount(); ++i)
        {
            Piece piece;
            Point2 c[4];
            if (p->GetPrimBezier(i, c))
            {
                piece.count = 4;
                for (int k = 0; k < 4; ++k)
                    piece.pts[k] = w.Map(c[k]);
                FlattenBezier(piece.pts[0], piece.pts[1], piece.pts[2], piece.pts[3], 0.1f, piece.flat);
            }
            else
            {
                piece.pts[0] = w.Map(p->Vertex(p->Prim(i).start).Pos());
                piece.pts[1] = w.Map(p->Vertex(p->Prim(i).end).Pos());
            }
            pieces.append(piece);
        }
        ring = pieces;
        if (!closed)
            for (const Segment& s : ClosingOf(p))
            {
                Piece piece;
                piece.pts[0] = w.Map(s.first);
                piece.pts[1] = w.Map(s.second);
                ring.append(piece);
            }
        for (qsizetype i = 0; i < p->VertexCount(); ++i)
            world.append(w.Map(p->Vertex(i).Pos()));
    }
};

// Whether `outer` holds `inner`, both of lines (an open outer outline taken
// as closed), in local coordinates: bounds, the quick accept of the box's
// corners when both have more than 8 vertices, every vertex inside or on
// the edge, and (unless only the vertices count) no two segments crossing
// away from their ends.
inline bool PolygonHolds(const Outline& outer, const Outline& inner, bool verticesOnly)
{
    if (!outer.path->GetBounds().Contains(inner.path->GetBounds()) || outer.path->PrimCount() == 0)
        return false;
    const QList<Segment>& edges = outer.edges;
    if (outer.path->VertexCount() > 8 && inner.path->VertexCount() > 8)
    {
        const auto corners = inner.path->GetBounds().GetCorners();
        bool all = true;
        for (int k = 0; k < 4 && all; ++k)
        {
            if (CrossAll(corners[k], edges).crossings % 2 == 0)
                all = false;
            const Point2 a = corners[k], b = corners[(k + 1) % 4];
            for (const Segment& e : edges)
            {
                Point2 hit;
                if (all && Rect2(e.first, e.second).Intersects(Rect2(a, b)) &&
                    IntersectSegments(a, b, e.first, e.second, &hit))
                    all = false;
            }
        }
        if (all)
            return true;
    }
    for (qsizetype i = 0; i < inner.path->VertexCount(); ++i)
        if (!CrossAll(inner.path->Vertex(i).Pos(), edges).Inside())
            return false;
    if (verticesOnly)
        return true;
    for (const Segment& e : edges)
        for (const Segment& s : inner.straight)
        {
            Point2 hit;
            if (Rect2(e.first, e.second).Intersects(Rect2(s.first, s.second)) &&
                IntersectSegments(e.first, e.second, s.first, s.second, &hit) && Gap2(hit, e.first) > 1e-6f &&
                Gap2(hit, e.second) > 1e-6f && Gap2(hit, s.first) > 1e-6f && Gap2(hit, s.second) > 1e-6f)
                return false;
        }
    return true;
}

// The crossing rule over pieces: a cubic is skipped when the ray passes
// above or below all its control points.
inline Tally CrossPieces(const Point2& p, const QList<Piece>& pieces)
{
    Tally tally;
    for (const Piece& piece : pieces)
    {
        if (piece.count == 2)
        {
            Cross(p.x, p.y, piece.pts[0], piece.pts[1], tally);
            continue;
        }
        float low = piece.pts[0].y, high = low;
        for (const Point2& q : piece.pts)
        {
            low = std::min(low, q.y);
            high = std::max(high, q.y);
        }
        if (p.y > high || p.y < low)
            continue;
        for (qsizetype k = 1; k < piece.flat.size(); ++k)
            Cross(p.x, p.y, piece.flat[k - 1], piece.flat[k], tally);
    }
    return tally;
}

// The same question for outlines with curves, in world coordinates: the
// quick accept needs more than 8 outer and 12 inner vertices; crossings are
// line against line away from the outer line's ends, a line touching a
// curve, or two curves meeting within 0.01.
inline bool PathHolds(const Outline& outer, const Outline& inner)
{
    if (!outer.path->GetBounds().Contains(inner.path->GetBounds()) || outer.path->PrimCount() == 0)
        return false;
    if (outer.path->VertexCount() > 8 && inner.path->VertexCount() > 12)
    {
        bool all = true;
        for (const Point2& corner : inner.path->GetBounds().GetCorners())
            all = all && CrossPieces(corner, outer.ring).crossings % 2 == 1;
        if (all)
            return true;
    }
    for (const Point2& v : inner.world)
        if (!CrossPieces(v, outer.ring).Inside())
            return false;
    CurvePointList points;
    QList<float> params;
    for (const Piece& o : outer.ring)
        for (const Piece& n : inner.pieces)
        {
            if (!o.Box().Intersects(n.Box()))
                continue;
            points.clear();
            params.clear();
            Point2 hit;
            if (o.count == 2 && n.count == 2)
            {
                if (IntersectSegments(o.pts[0], o.pts[1], n.pts[0], n.pts[1], &hit) &&
                    Gap2(hit, o.pts[0]) > 1e-6f && Gap2(hit, o.pts[1]) > 1e-6f)
                    return false;
            }
            else if (o.count == 2)
            {
                if (SegmentTouchesBezier(o.pts[0], o.pts[1], n.pts, points, params))
                    return false;
            }
            else if (n.count == 2)
            {
                if (SegmentTouchesBezier(n.pts[0], n.pts[1], o.pts, points, params))
                    return false;
            }
            else if (IntersectBeziers(o.pts, n.pts, 0.01f, points, params, 0.0f, 1.0f))
                return false;
        }
    return true;
}

// Parents, children (in placing order), depths and the odd-depth and hole
// marks of a list, by the tree's rules: nodes by ascending absolute area
// (list order among equals), each tests the containers larger than itself
// in that order, the first that holds it is its parent.
struct Tree
{
    QList<qsizetype> parent;
    QList<QList<qsizetype>> children;
    QList<qint32> depth;
    QList<quint8> flags; // OddDepth and Hole

    Tree(const QList<Shape*>& list, bool sameLayerOnly, bool skipFill, bool allowSame, bool openContainers,
         bool verticesOnly)
    {
        const qsizetype n = list.size();
        parent.fill(-1, n);
        children.resize(n);
        depth.fill(0, n);
        flags.fill(0, n);
        QList<PathShape*> path(n, nullptr);
        QList<std::shared_ptr<const Outline>> outline(n);
        QList<float> area(n, 0.0f);
        QList<qsizetype> work;
        QHash<const Shape*, qsizetype> last;
        for (qsizetype i = 0; i < n; ++i)
        {
            Shape* e = list.at(i);
            if (!e || (e->GetType() != ShapeType_Path && e->GetType() != ShapeType_Bitmap) || !e->GetPath())
                continue;
            path[i] = e->GetPath();
            outline[i] = std::make_shared<const Outline>(path[i]);
            area[i] = path[i]->ComputeArea();
            last[e] = i;
            work.append(i);
        }
        auto size = [&](qsizetype i) { return std::fabs(area.at(i)); };
        std::sort(work.begin(), work.end(),
                  [&](qsizetype a, qsizetype b)
                  { return size(a) < size(b) || (size(a) == size(b) && a < b); });
        QList<qsizetype> containers;
        for (qsizetype i : std::as_const(work))
        {
            Shape* e = list.at(i);
            if (last.value(e) == i && path[i]->VertexCount() >= 3 && (openContainers || e->IsClosed()))
                containers.append(i);
        }
        auto layerIndex = [](const CutSetting* l) { return l && l->layer ? l->layer->index : -1; };
        auto subIndex = [](const CutSetting* l) { return l ? l->subLayerIndex : 0; };
        auto lines = [&](qsizetype i)
        { return list.at(i)->GetType() != ShapeType_Bitmap && path[i]->IsAllLines(); };
        for (qsizetype i : std::as_const(work))
        {
            const Shape* e = list.at(i);
            for (qsizetype c : std::as_const(containers))
            {
                const Shape* ce = list.at(c);
                if (ce == e || ce == path[i] || size(i) >= size(c))
                    continue;
                const bool sameIndex = layerIndex(ce->layer) == layerIndex(e->layer);
                const bool sameSub = subIndex(ce->layer) == subIndex(e->layer);
                if (sameLayerOnly && !allowSame ? (!sameIndex || !sameSub) : (sameIndex && !sameSub))
                    continue;
                if (skipFill && (path[c]->outputFlags & (PathShape::ScanPath | PathShape::OffsetFillPath)))
                    continue;
                if (!allowSame && ce->layer && ce->layer == e->layer && !ce->layer->needsNesting)
                    continue;
                const bool holds = lines(c) && lines(i) ? PolygonHolds(*outline[c], *outline[i], verticesOnly)
                                                        : PathHolds(*outline[c], *outline[i]);
                if (holds)
                {
                    parent[i] = c;
                    children[c].append(i);
                    break;
                }
            }
        }
        for (qsizetype i = 0; i < n; ++i)
        {
            if (!path[i] || parent[i] >= 0)
                continue;
            QList<std::pair<qsizetype, bool>> pending{{i, false}}; // node, odd count of open ancestors
            while (!pending.isEmpty())
            {
                const auto [node, oddOpen] = pending.takeLast();
                const bool below = oddOpen != !path[node]->IsClosed();
                for (qsizetype child : std::as_const(children[node]))
                {
                    depth[child] = depth[node] + 1;
                    const bool odd = depth[child] % 2 == 1;
                    flags[child] =
                        quint8((odd ? PathShape::OddDepth : 0) | (odd != below ? PathShape::Hole : 0));
                    pending.append({child, below});
                }
            }
        }
    }
};
} // namespace ContainmentRules
