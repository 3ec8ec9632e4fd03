/*
 * Finds where one primitive of a path meets a candidate shape's outline and files the hits under
 * that primitive's index in the caller's map. Bounds tests come first; then the candidate is
 * resolved to an outline, or a group to its leaves, which re-enter through IntersectPrimWithLeaf.
 * WorldCurve brings both primitives to world coordinates, and the pair goes through a line-line
 * solve or a Bezier search with refinement. A fresh CrossingSink per candidate primitive gathers
 * the hits and drops repeats. The edit state is only read, for its tolerance and its path.
 */
#include "CoreGui/geometry/PrimIntersection.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/PathTrim.h"
#include "CoreGui/settings/AppPrefs.h"

#include <cmath>

namespace
{
constexpr float BoundsMargin = 0.05f;
constexpr float SharedVertexReach = 0.0004f;

// A Bezier curve stays inside the hull of its control points, so their box is a valid, if loose,
// bound for it. At least one point is required.
Rect2 PointsBox(const Point2* points, int count)
{
    Rect2 box(points[0]);
    for (int i = 1; i < count; ++i)
        box.Include(points[i]);
    return box;
}

// A primitive as four world control points, a line with its handles at its
// thirds; true for a curve.
bool WorldCurve(const PathShape& path, const PathPrim& prim, const XForm& m, Point2* out)
{
    const PathVertex& s = path.Vertex(prim.start);
    const PathVertex& e = path.Vertex(prim.end);
    out[0] = m.Map(s.Pos());
    out[3] = m.Map(e.Pos());
    if (!prim.IsBezier())
    {
        // The ends must already be in out, since the handles are derived from them. Giving lines
        // handles too lets RefineCurveCrossing take either kind.
        LineAsBezier(out[0], out[3], out);
        return false;
    }
    out[1] = m.Map(s.OutHandle());
    out[2] = m.Map(e.InHandle());
    return true;
}

double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Collects one candidate primitive's crossings with the searched one.
struct CrossingSink
{
    // Hits go straight into the caller's list; count tells how many of its last entries came from
    // this sink.
    qint32 prim;
    Shape* reported;
    bool rejectNear = false;
    Point2 shared;
    QList<PrimIntersection>& hits;
    int count = 0;

    void Add(double t, const Point2& p)
    {
        // Both axes must be near, so the rejected zone is a small square around the shared vertex.
        if (rejectNear && std::fabs(p.x - shared.x) < SharedVertexReach &&
            std::fabs(p.y - shared.y) < SharedVertexReach)
            return;
        // Two pieces of a split curve may find one crossing twice.
        for (qsizetype i = hits.size() - count; i < hits.size(); ++i)
            if (std::fabs(hits.at(i).t - t) < 1e-6)
                return;
        // Repeats were looked for among this sink's own entries only, so a crossing at a joint of
        // two candidate primitives can be listed once for each.
        hits.append(PrimIntersection{prim, t, p.x, p.y, reported});
        ++count;
    }
};
} // namespace

int IntersectPrimWithShape(const ShapeEditState& state, Shape* candidate, Shape* reported, PathShape* path,
                           qint32 prim, const Rect2& primBounds, PrimIntersectionMap& out)
{
    if (!candidate || !path || prim < 0 || prim >= path->PrimCount())
        return 0;
    // Rejects distant shapes before their outline is asked for.
    if (!candidate->GetBounds().Intersects(primBounds, BoundsMargin))
        return 0;

    const PathPrim& searched = path->Prim(prim);
    if (searched.type != PrimType_Line && searched.type != PrimType_Bezier)
        return 0;
    const XForm sw = path->GetWorldTransform();
    Point2 sc[4];
    const bool searchedCurve = WorldCurve(*path, searched, sw, sc);
    const Point2& A = sc[0];
    const Point2& B = sc[3];
    // A line of no length crosses nothing.
    if (!searchedCurve && (B - A).LengthSquared() == 0.0f)
        return 0;

    PathShape* cpath = nullptr;
    switch (candidate->GetType())
    {
    case ShapeType_Path:
        cpath = static_cast<PathShape*>(candidate);
        break;
    case ShapeType_Ellipse:
    case ShapeType_Rect:
    case ShapeType_Text:
    case ShapeType_Polygon:
    case ShapeType_Star:
    case ShapeType_DualStar:
        cpath = candidate->GetPath();
        break;
    case ShapeType_Group:
    {
        int total = 0;
        // The group is passed on as reported, so hits on a member name the shape the caller asked
        // about and not the leaf.
        for (Shape* leaf : static_cast<GroupShape*>(candidate)->CollectLeafShapes())
            total += IntersectPrimWithLeaf(state, leaf, reported, path, prim, out);
        return total;
    }
    default:
        return 0;
    }
    if (!cpath || cpath->PrimCount() == 0)
        return 0;

    const bool closed = cpath->IsClosed();
    // An outline's vertices are in its owner's frame.
    const XForm m = candidate->GetWorldTransform();
    const qsizetype n = cpath->PrimCount();
    const bool samePath = cpath == path;
    const bool ownShape = state.path && cpath == state.path;
    const float curveTolerance = 0.25f * OutputTolerance();
    // This creates an entry for the primitive even when nothing is hit. The reference stays good
    // through the loop because nothing else is inserted into the map there.
    QList<PrimIntersection>& hits = out[prim];
    int total = 0;

    for (qsizetype j = 0; j < n; ++j)
    {
        if (samePath && j == prim)
            continue;
        const PathPrim& cj = cpath->Prim(j);
        const PathVertex& vs = cpath->Vertex(cj.start);
        const PathVertex& ve = cpath->Vertex(cj.end);
        if (Point2::IsNear(vs.Pos(), ve.Pos()))
            continue;
        Point2 cc[4];
        const bool curve = WorldCurve(*cpath, cj, m, cc);
        const Rect2 box = curve ? PointsBox(cc, 4) : Rect2(cc[0], cc[3]);
        if (!box.Intersects(primBounds, BoundsMargin))
            continue;

        CrossingSink sink{qint32(prim), reported, false, Point2(), hits};
        // Compares vertex indices, which mean something only within one path; hence both uses
        // below also test that the candidate is the same outline.
        const bool sharesVertex = cj.start == searched.start || cj.start == searched.end ||
                                  cj.end == searched.start || cj.end == searched.end;

        // Open ends that stop short of the searched primitive.
        if (!closed)
        {
            // An end is open when the next primitive in the list, wrapping around, does not start
            // at the same vertex. Breaks in the middle of the list therefore count as well as its
            // two ends.
            const bool endOpen = cpath->Prim((j + 1) % n).start != cj.end;
            const bool startOpen = cpath->Prim((j - 1 + n) % n).end != cj.start;
            for (int k = 0; k < 2; ++k)
            {
                if (k == 0 ? !endOpen : !startOpen)
                    continue;
                const Point2 endPoint = k == 0 ? cc[3] : cc[0];
                float u = 0.0f;
                float d = 0.0f;
                if (searchedCurve)
                    d = BezierClosestPoint(endPoint, sc, &u);
                else
                    d = DistanceToLine(endPoint, A, B, &u);
                // The hit takes the position of the loose end itself, which may lie slightly off
                // the searched primitive, while u is the nearest parameter on it.
                if (d < state.tolerance && u >= 0.0f && u <= 1.0f)
                    sink.Add(u, endPoint);
            }
        }

        if (!curve && !searchedCurve)
        {
            // Two straight lines with a common vertex meet at that joint, which is no crossing.
            // Open-end hits already gathered still count.
            if (samePath && sharesVertex)
            {
                total += sink.count;
                continue;
            }
            const double d1x = double(B.x) - A.x, d1y = double(B.y) - A.y;
            const double d2x = double(cc[3].x) - cc[0].x, d2y = double(cc[3].y) - cc[0].y;
            // Solves A + u*d1 = cc[0] + s*d2. For A (0,0), B (10,0) and a candidate from (4,-2) to
            // (4,6), denom is 80, u is 32/80 = 0.4 and s is 20/80 = 0.25, which gives the point
            // (4,0).
            const double denom = Cross(d1x, d1y, d2x, d2y);
            if (denom == 0.0)
                continue;
            const double wx = double(cc[0].x) - A.x, wy = double(cc[0].y) - A.y;
            const double u = Cross(wx, wy, d2x, d2y) / denom;
            const double s = Cross(wx, wy, d1x, d1y) / denom;
            const double e = closed ? 0.0 : double(state.tolerance) / std::hypot(d2x, d2y);
            const double before = j == 0 ? e : 0.0;
            const double beyond = (j == n - 1 && n > 1) ? e : 0.0;
            if (s >= -before && s <= 1.0 + beyond && u >= 0.0 && u <= 1.0)
                sink.Add(double(float(u)), Point2(float(A.x + u * d1x), float(A.y + u * d1y)));
            total += sink.count;
            continue;
        }

        // Curves: hits at the vertex two primitives of the trimmed outline
        // share are that joint, not a crossing.
        if (ownShape && sharesVertex)
        {
            // The searched primitive's end is tested first; if the candidate does not use it, the
            // shared vertex must be the start.
            const qint32 v =
                (searched.end == cj.start || searched.end == cj.end) ? searched.end : searched.start;
            sink.rejectNear = true;
            sink.shared = sw.Map(path->Vertex(v).Pos());
        }
        CurvePointList points;
        QList<float> params;
        if (curve && searchedCurve)
        {
            IntersectBeziers(sc, cc, curveTolerance, points, params, 0.0f, 1.0f);
            for (qsizetype h = 0; h < points.size(); ++h)
            {
                float ta = params.at(h);
                float tb = 0.0f;
                Point2 p = points.at(h);
                // The search yields a parameter for the searched curve only, so the candidate's is
                // found by projecting the point. Refinement needs both as starting values.
                BezierClosestPoint(p, cc, &tb);
                RefineCurveCrossing(sc, cc, ta, tb, p);
                sink.Add(ta, p);
            }
        }
        else if (curve)
        {
            // Here the returned parameters belong to the candidate curve, so u on the searched
            // line comes from projection.
            IntersectSegmentBezier(A, B, cc, points, params);
            for (qsizetype h = 0; h < points.size(); ++h)
            {
                Point2 p = points.at(h);
                float u = 0.0f;
                DistanceToLine(p, A, B, &u);
                float tb = params.at(h);
                RefineCurveCrossing(sc, cc, u, tb, p);
                // Tested after refinement, which may have moved u past an end of the line.
                if (u >= 0.0f && u <= 1.0f)
                    sink.Add(u, p);
            }
        }
        else
        {
            // The roles are swapped: the candidate is the segment and the searched primitive the
            // curve, so the returned parameter is already the one to report.
            IntersectSegmentBezier(cc[0], cc[3], sc, points, params);
            for (qsizetype h = 0; h < points.size(); ++h)
            {
                Point2 p = points.at(h);
                float ta = params.at(h);
                float tb = 0.0f;
                DistanceToLine(p, cc[0], cc[3], &tb);
                RefineCurveCrossing(sc, cc, ta, tb, p);
                sink.Add(ta, p);
            }
        }
        total += sink.count;
    }
    return total;
}

int IntersectPrimWithLeaf(const ShapeEditState& state, Shape* leaf, Shape* reported, PathShape* path,
                          qint32 prim, PrimIntersectionMap& out)
{
    // Bounds are worked out anew for each leaf; a primitive that has none yields no hits.
    Rect2 bounds;
    if (!PathShape::PrimitiveWorldBounds(path, prim, bounds))
        return 0;
    return IntersectPrimWithShape(state, leaf, reported, path, prim, bounds, out);
}
