/*
 * Rounds corners of paths and simple shapes with the radius typed in the status bar, and takes
 * made arcs out again. Hovering and pressing find the nearest corner and segment, and the release
 * acts on what the press picked. CheckCorner tries two straight edges first, then a general search
 * that offsets the outline on both sides of the corner. It leaves its findings in m_simpleFillet
 * and m_general, which RoundCorner reads, so a check of the same corner has to come directly
 * before the rounding. The geometry is worked out in world coordinates, and a straight corner's
 * arc is mapped back to the path's own.
 */
#include "app/canvas/tools/edit/FilletTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoConvertSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeSearch.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/edit/ToolSelection.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float NotFound = 1e26f;
constexpr float PressReachPx = 4.0f;
constexpr float Pi = std::numbers::pi_v<float>;

bool IsFilletKind(const Shape* shape)
{
    if (!shape)
        return false;
    switch (shape->GetType())
    {
    case ShapeType_Path:
    case ShapeType_Rect:
    case ShapeType_Polygon:
    case ShapeType_Star:
    case ShapeType_DualStar:
        return true;
    default:
        return false;
    }
}

// A primitive in world coordinates: a line uses p[0] and p[3].
struct WorldPrim
{
    bool cubic = false;
    Point2 p[4];

    Point2 At(float t) const
    {
        return cubic ? BezierPoint(p[0], p[1], p[2], p[3], t) : Point2::Lerp(p[0], p[3], t);
    }
    Point2 Tangent(float t) const { return cubic ? BezierTangent(p[0], p[1], p[2], p[3], t) : p[3] - p[0]; }
};

// The vertex indices are used unchecked, so ValidPrims must have passed for the path. For a line
// the two handle points are filled in too, but At and Tangent ignore them.
WorldPrim GetWorldPrim(const PathShape* path, const XForm& world, qint32 k)
{
    WorldPrim w;
    const PathPrim& prim = path->Prim(k);
    const PathVertex& a = path->Vertex(prim.start);
    const PathVertex& b = path->Vertex(prim.end);
    w.cubic = prim.IsBezier();
    w.p[0] = world.Map(a.Pos());
    w.p[1] = world.Map(a.OutHandle());
    w.p[2] = world.Map(b.InHandle());
    w.p[3] = world.Map(b.Pos());
    return w;
}

// Guards the vertex lookups of the corner and fillet checks: one index out of range rejects the
// whole path before its geometry is read.
bool ValidPrims(const PathShape* path)
{
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
    {
        const PathPrim& p = path->Prim(k);
        if (p.start < 0 || p.end < 0 || p.start >= path->VertexCount() || p.end >= path->VertexCount())
            return false;
    }
    return true;
}

// Projection parameter of p on the segment a-b; outside [0, 1] off it.
float ProjectionParameter(const Point2& p, const Point2& a, const Point2& b)
{
    const Point2 d = b - a;
    const float length2 = d.LengthSquared();
    // For a = (0,0) and b = (10,0), the point (3,4) gives 0.3 and (12,0) gives 1.2. A segment of
    // no length gives -1, which range tests read as off the segment.
    return length2 > 0.0f ? (p - a).Dot(d) / length2 : -1.0f;
}

// Brings an angle into the range above -Pi up to and including Pi, so a difference of two
// directions becomes the short turn: 340 degrees becomes -20.
float Wrap(float angle)
{
    while (angle > Pi)
        angle -= 2.0f * Pi;
    while (angle <= -Pi)
        angle += 2.0f * Pi;
    return angle;
}

// --- offsetting one primitive for the general check ---

bool HandlesNearChord(const Point2* c, float limit)
{
    const Point2 d = c[3] - c[0];
    if (d.Length() < limit)
        return true;
    return DistanceToSegment(c[1], c[0], c[3]) <= limit && DistanceToSegment(c[2], c[0], c[3]) <= limit;
}

// Appends curve points with their parameters in rising order, without the two ends, which the
// caller adds. Halves are split further until the curve's middle lies within 0.02 of the chord's
// middle.
void SubdivideSamples(const Point2* c, float t0, float t1, int depth, bool top,
                      QList<QPair<Point2, float>>& out)
{
    // Stops without adding a point. The callers up the recursion still add their own midpoints, so
    // the sampling gets coarser here but leaves no gap in the chain.
    if (depth >= 10)
    {
        if (DebugLogEnabled)
            qDebug("subDiv depth >= 10 - this is probably bad");
        return;
    }
    Point2 left[4];
    Point2 right[4];
    BezierSplitHalf(c, left, right);
    const Point2 mid = left[3];
    const float tm = (t0 + t1) * 0.5f;
    const Point2 chordMid = (c[0] + c[3]) * 0.5f;
    const bool flat = (mid - chordMid).LengthSquared() <= 0.0004f;
    // A symmetric S-curve has its middle exactly on the chord and would pass as flat. On the first
    // level the handles therefore have to lie near the chord as well, which forces at least one
    // split for such a curve.
    if (flat && !(top && !HandlesNearChord(c, 0.02f)))
    {
        out.append({mid, tm});
        return;
    }
    SubdivideSamples(left, t0, tm, depth + 1, false, out);
    out.append({mid, tm});
    SubdivideSamples(right, tm, t1, depth + 1, false, out);
}

// Appends the offset pieces of primitive k, walked from t = 0 to 1 or
// (backwards) from 1 to 0, moved by r to the left of the primitive's own
// direction or (rightSide) to its right.
void OffsetPrimitive(const PathShape* path, const XForm& world, qint32 k, float r, bool rightSide,
                     bool backwards, QList<OffsetSegment>& chain)
{
    const WorldPrim w = GetWorldPrim(path, world, k);
    QList<QPair<Point2, float>> samples;
    samples.append({w.p[0], 0.0f});
    if (w.cubic)
        SubdivideSamples(w.p, 0.0f, 1.0f, 0, true, samples);
    samples.append({w.p[3], 1.0f});
    // Reversing the samples changes only the walking order. Parameters stay with their points, and
    // the normals below still follow the primitive's own direction, so the offset side does not
    // flip.
    if (backwards)
        std::reverse(samples.begin(), samples.end());

    auto normalAt = [&](float t, float towards)
    {
        Point2 d = w.Tangent(t);
        // A handle lying on its end point leaves no tangent there, so the direction is taken a
        // tenth of the way towards the other end of the piece: for a piece from 0 to 0.5, at 0.05.
        if (w.cubic && d.Length() < 0.0001f)
            d = w.Tangent(t + (towards - t) * 0.1f);
        // A primitive without any direction gets a zero normal, so its offset points stay on the
        // outline.
        if (d.Length() <= 0.0f)
            return Point2();
        d.Normalize();
        // For a direction of (1,0) the right side is (0,-1) and the left side is (0,1).
        return rightSide ? Point2(d.y, -d.x) : Point2(-d.y, d.x);
    };
    for (qsizetype i = 0; i + 1 < samples.size(); ++i)
    {
        OffsetSegment s;
        s.start = samples.at(i).first;
        s.end = samples.at(i + 1).first;
        s.startT = samples.at(i).second;
        s.endT = samples.at(i + 1).second;
        s.prim = k;
        s.offsetStart = s.start + normalAt(s.startT, s.endT) * r;
        s.offsetEnd = s.end + normalAt(s.endT, s.startT) * r;
        chain.append(s);
    }
}

float PiecesDistance(const OffsetSegment& a, const OffsetSegment& b)
{
    return std::min({DistanceToSegment(a.start, b.start, b.end), DistanceToSegment(a.end, b.start, b.end),
                     DistanceToSegment(b.start, a.start, a.end), DistanceToSegment(b.end, a.start, a.end)});
}

// Turns a position along a piece into a parameter of its whole primitive. On a line this is plain
// interpolation, which also holds for reversed pieces: from 1 to 0, a quarter of the way gives
// 0.75. On a curve the piece is only a chord, so the point nearest the arc's centre is used
// instead.
float TangentParameter(const PathShape* path, const XForm& world, const OffsetSegment& s, float along,
                       const Point2& centre)
{
    const WorldPrim w = GetWorldPrim(path, world, s.prim);
    if (!w.cubic)
        return s.startT + along * (s.endT - s.startT);
    float t = 0.0f;
    BezierClosestPoint(centre, w.p, &t);
    return t;
}

bool ArcOf(const PathShape* path, const XForm& world, qint32 k, Point2& centre, float& radius)
{
    if (!path->Prim(k).IsBezier())
        return false;
    const WorldPrim w = GetWorldPrim(path, world, k);
    return FitArcToBezier(w.p[0], w.p[1], w.p[2], w.p[3], &centre, &radius);
}

QList<Shape*> FilletCandidates()
{
    QList<Shape*> out;
    for (Shape* shape : CurrentSelection())
        if (IsFilletKind(shape))
            out.append(shape);
    return out;
}
} // namespace

// The radius entry in the status bar is shown for as long as the tool exists; the destructor hides
// it again.
FilletTool::FilletTool(EditWindow* owner) : UITool(owner)
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ShowStatusNumEntry(true);
}

FilletTool::~FilletTool()
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ShowStatusNumEntry(false);
}

// Read afresh on each call, so a newly typed value applies to the next check. Without a main
// window it is 0, which both corner checks refuse.
float FilletTool::Radius() const
{
    MainWindowHooks* window = GetMainWindowHooks();
    return window ? window->GetStatusNumEntryValue() : 0.0f;
}

// --- checks ---

FilletCheckResult FilletTool::CheckStraightCorner(Shape* shape, int v, float r, StraightCorner& corner)
{
    if (!IsFilletKind(shape) || r == 0.0f)
        return FilletNotApplicable;
    PathShape* path = shape->GetPath();
    if (!path || path->PrimCount() < 2 || path->VertexCount() < 3 || !ValidPrims(path) || v < 0 ||
        v >= path->VertexCount())
        return FilletNotApplicable;
    const qint32 n = qint32(path->PrimCount());
    // The last primitive is the fallback when no earlier one ends at the vertex. On a closed
    // square whose first line starts at vertex 0, that vertex gets primitive 3 as incoming and 0
    // as outgoing.
    qint32 j = n - 1;
    for (qint32 k = 0; k < n - 1; ++k)
    {
        if (path->Prim(k).end == v)
        {
            j = k;
            break;
        }
    }
    const qint32 k = (j + 1) % n;
    // On an open path the wrap from last to first primitive is not a real joint, so the end
    // vertices are turned down here.
    if (path->Prim(j).end != path->Prim(k).start)
        return FilletNotApplicable;
    if (path->Prim(j).IsBezier() || path->Prim(k).IsBezier())
        return FilletCurvedEdge;
    const XForm world = shape->GetWorldTransform();
    corner.incoming = j;
    corner.outgoing = k;
    corner.p0 = world.Map(path->Vertex(path->Prim(j).start).Pos());
    corner.v = world.Map(path->Vertex(v).Pos());
    corner.p2 = world.Map(path->Vertex(path->Prim(k).end).Pos());
    Point2 d1 = corner.p0 - corner.v;
    Point2 d2 = corner.p2 - corner.v;
    if (d1.Length() <= 0.0f || d2.Length() <= 0.0f)
        return FilletNotApplicable;
    d1.Normalize();
    d2.Normalize();
    const float cosine = d1.Dot(d2);
    // Edges within about 0.8 degrees of straight on or folded back are refused: the tangent points
    // would run far off or the bisector would lose its direction.
    if (std::fabs(cosine) >= 0.9999f)
        return FilletNotApplicable;
    const float theta = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    if (r > 0.0f)
    {
        const Point2 bisector = (d1 + d2).Normalized();
        // The centre lies on the bisector at r / sin(theta / 2). For a corner at (0,0) with edges
        // towards (10,0) and (0,10) and r = 2, that is 2.83 away at (2,2), and the tangent points
        // become (2,0) and (0,2).
        const Point2 c = corner.v + bisector * (r / std::sin(theta / 2.0f));
        corner.centre = c;
        if (d2.x * d1.y - d2.y * d1.x < 0.0f)
        {
            corner.t1 = Point2(c.x + d1.y * r, c.y - d1.x * r);
            corner.t2 = Point2(c.x - d2.y * r, c.y + d2.x * r);
        }
        else
        {
            corner.t1 = Point2(c.x - d1.y * r, c.y + d1.x * r);
            corner.t2 = Point2(c.x + d2.y * r, c.y - d2.x * r);
        }
    }
    else
    {
        // A negative radius cuts a hollow arc centred on the corner itself. With r = -2 the arc
        // ends lie 2 along each edge, since the sign is turned round here.
        corner.centre = corner.v;
        corner.t1 = corner.v + d1 * -r;
        corner.t2 = corner.v + d2 * -r;
    }
    const float u1 = ProjectionParameter(corner.t1, corner.p0, corner.v);
    const float u2 = ProjectionParameter(corner.t2, corner.p2, corner.v);
    // Both arc ends must lie on their edges. On an edge from (10,0) to the corner (0,0), a tangent
    // point at (2,0) gives 0.8 and fits, while one at (12,0) gives -0.2 and does not. The negated
    // form also refuses values that are not numbers.
    if (!(u1 >= 0.0f && u1 <= 1.0f && u2 >= 0.0f && u2 <= 1.0f))
        return FilletNoRoom;
    return FilletPossible;
}

FilletCheckResult FilletTool::CheckGeneralCorner(Shape* shape, int v, float r, GeneralCorner& corner,
                                                 QList<OffsetSegment>& chainA, QList<OffsetSegment>& chainB)
{
    chainA.clear();
    chainB.clear();
    // Only a positive radius is accepted here; hollow arcs exist for two straight edges alone.
    if (!IsFilletKind(shape) || !(r > 0.0f))
        return FilletNotApplicable;
    PathShape* path = shape->GetPath();
    if (!path || path->PrimCount() < 2 || path->VertexCount() < 2 || !ValidPrims(path) || v < 0 ||
        v >= path->VertexCount())
        return FilletNotApplicable;
    const qint32 n = qint32(path->PrimCount());
    const bool closed = shape->IsClosed();
    qint32 a = n - 1;
    for (qint32 k = 0; k < n - 1; ++k)
    {
        if (path->Prim(k).start == v)
        {
            a = k;
            break;
        }
    }
    // `a` leaves the corner and `b` arrives at it. On a closed shape the primitive before number 0
    // is the last one; on an open one there is nothing to round against.
    qint32 b = a - 1;
    if (b < 0)
    {
        if (!closed)
            return FilletNoRoom;
        b = n - 1;
    }
    const XForm world = shape->GetWorldTransform();
    const WorldPrim wa = GetWorldPrim(path, world, a);
    const WorldPrim wb = GetWorldPrim(path, world, b);
    const Point2 corner0 = world.Map(path->Vertex(v).Pos());
    // A curve's direction is judged 15 percent into it, not at the vertex, so a very short handle
    // does not decide which side is the inside.
    Point2 dirA = (wa.cubic ? wa.At(0.15f) : wa.p[3]) - corner0;
    Point2 dirB = (wb.cubic ? wb.At(0.85f) : wb.p[0]) - corner0;
    if (dirA.Length() <= 0.0f || dirB.Length() <= 0.0f)
        return FilletNotApplicable;
    dirA.Normalize();
    dirB.Normalize();
    // Straight on (or folded back): no corner to round, as for lines.
    if (std::fabs(dirA.Dot(dirB)) >= 0.9999f)
        return FilletNotApplicable;
    const bool side = dirA.Cross(dirB) < 0.0f;

    // Both chains are offset to the same side of the primitives' own
    // direction: the inside of the corner.
    qint32 nextA = a;
    qint32 nextB = b;
    qint32 used = 0;
    bool growA = true;
    bool growB = true;
    // addA walks forwards from the corner and addB backwards. They share the `used` count, so
    // together they take at most n primitives and the two chains never hold the same one. On an
    // open path they also stop at its ends.
    auto addA = [&]
    {
        if (!growA || used >= n || (!closed && nextA >= n))
        {
            growA = false;
            return false;
        }
        OffsetPrimitive(path, world, nextA, r, side, false, chainA);
        ++used;
        nextA = closed ? (nextA + 1) % n : nextA + 1;
        return true;
    };
    auto addB = [&]
    {
        if (!growB || used >= n || (!closed && nextB < 0))
        {
            growB = false;
            return false;
        }
        OffsetPrimitive(path, world, nextB, r, side, true, chainB);
        ++used;
        nextB = closed ? (nextB - 1 + n) % n : nextB - 1;
        return true;
    };

    for (;;)
    {
        addA();
        if (addB())
        {
            // A circle of radius r can touch both outlines only where they are within 2r of each
            // other, so the incoming chain keeps growing while the chain ends are closer than
            // that.
            while (!chainA.isEmpty() && !chainB.isEmpty() &&
                   PiecesDistance(chainA.last(), chainB.last()) < 2.0f * r && addB())
            {
            }
        }
        for (const OffsetSegment& sa : std::as_const(chainA))
        {
            // A cheap box test spares most pairs the full intersection.
            const Rect2 boxA(sa.offsetStart, sa.offsetEnd);
            for (const OffsetSegment& sb : std::as_const(chainB))
            {
                if (sa.prim == sb.prim)
                    continue;
                if (!boxA.Intersects(Rect2(sb.offsetStart, sb.offsetEnd)))
                    continue;
                Point2 c;
                float s = 0.0f;
                float t = 0.0f;
                if (!IntersectSegments(sa.offsetStart, sa.offsetEnd, sb.offsetStart, sb.offsetEnd, &c, &s,
                                       &t))
                    continue;
                // Where the two offset lines cross, the point is r away from both outlines and
                // becomes the arc's centre. For edges from (0,0) to (10,0) and from (0,10) to
                // (0,0) with r = 2, they cross at (2,2), giving parameters 0.2 on the outgoing
                // edge and 0.8 on the incoming one.
                corner.centre = c;
                corner.after = sa.prim;
                corner.afterT = TangentParameter(path, world, sa, s, c);
                corner.before = sb.prim;
                corner.beforeT = TangentParameter(path, world, sb, t, c);
                corner.side = side;
                return FilletPossible;
            }
        }
        // Each round either adds a primitive to the outgoing chain or ends here, so the search
        // stops after at most n rounds.
        if (!growA || used >= n)
            return FilletNoRoom;
    }
}

// Finds the run of arc pieces around p that share one centre and radius, and accepts it only
// between two straight lines that would meet in a corner if extended. `first` and `last` count
// only when the result is true, and on a closed shape `first` can be greater than `last`.
bool FilletTool::IsFillet(Shape* shape, int p, int& first, int& last)
{
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path || p < 0 || p >= path->PrimCount() || !ValidPrims(path))
        return false;
    const XForm world = shape->GetWorldTransform();
    Point2 centre;
    float radius = 0.0f;
    if (!ArcOf(path, world, p, centre, radius))
        return false;
    const qint32 n = qint32(path->PrimCount());
    const bool closed = shape->IsClosed();
    auto sameArc = [&](qint32 k)
    {
        Point2 c;
        float rr = 0.0f;
        return ArcOf(path, world, k, c, rr) && (c - centre).Length() <= 0.001f &&
               std::fabs(rr - radius) <= 0.001f;
    };
    auto step = [&](qint32 k, qint32 d) { return closed ? (k + d + n) % n : k + d; };
    first = last = p;
    qint32 count = 1;
    // The shared count ends both walks before they pass a piece twice, which matters on a closed
    // circle where each piece lies on the same arc.
    for (qint32 k = step(p, 1); count < n && k >= 0 && k < n && sameArc(k); k = step(k, 1), ++count)
        last = k;
    for (qint32 k = step(p, -1); count < n && k >= 0 && k < n && sameArc(k); k = step(k, -1), ++count)
        first = k;
    // The whole outline is one arc, so there are no lines left to join.
    if (count >= n)
        return false;
    const qint32 before = step(first, -1);
    const qint32 after = step(last, 1);
    if (before < 0 || before >= n || after < 0 || after >= n)
        return false;
    if (path->Prim(before).IsBezier() || path->Prim(after).IsBezier())
        return false;
    const WorldPrim lb = GetWorldPrim(path, world, before);
    const WorldPrim la = GetWorldPrim(path, world, after);
    Point2 x;
    if (lb.p[0] == lb.p[3] || la.p[0] == la.p[3] || !IntersectLines(lb.p[0], lb.p[3], la.p[0], la.p[3], &x))
        return false;
    // The lines meet beyond the end of the one before and ahead of the
    // start of the one after.
    const float tb = ProjectionParameter(x, lb.p[0], lb.p[3]);
    const float ta = ProjectionParameter(x, la.p[0], la.p[3]);
    const float slack = 1e-4f;
    // For lines (0,10) to (0,2) and (2,0) to (10,0), which meet at (0,0), the first value is 1.25
    // and the second -0.25. The slack lets through lines that only just reach the meeting point.
    return tb >= 1.0f - slack && ta <= slack;
}

// --- tool state ---

float FilletTool::NearestCorner(const Point2& pt, Shape*& shape, int& vertex) const
{
    SelectedNode node;
    const float d = FindNearestNode(pt, node, NodeMarkSize, true);
    shape = node.shape;
    vertex = node.index; // a handle stands for its vertex
    // A miss returns a huge distance, so comparing corner and segment distances works even when
    // just one of them was found.
    return shape ? d : NotFound;
}

float FilletTool::NearestSegment(const Point2& pt, Shape*& shape, int& prim) const
{
    SegmentHit hit;
    const float d = FindNearestSelectedOutline(pt, hit, NodeMarkSize, true, false);
    shape = hit.shape;
    prim = hit.prim;
    return shape ? d : NotFound;
}

// A straight corner that fails for whatever reason, including lack of room, gets a second chance
// in the general check, which can pass over short edges to ones further away. m_simpleFillet
// records which of the two succeeded.
FilletCheckResult FilletTool::CheckCorner(Shape* shape, int vertex)
{
    const float r = Radius();
    StraightCorner straight;
    m_simpleFillet = true;
    m_checkResult = CheckStraightCorner(shape, vertex, r, straight);
    if (m_checkResult != FilletPossible)
    {
        m_simpleFillet = false;
        m_checkResult = CheckGeneralCorner(shape, vertex, r, m_general, m_chainA, m_chainB);
    }
    return m_checkResult;
}

void FilletTool::MouseMove(const Point2& pt)
{
    m_hoverPoint = pt;
    Refresh();
}

// Works from the stored hover point, so it can run without a mouse event. It overwrites the stored
// check result whenever a corner is near.
void FilletTool::Refresh()
{
    Shape* cornerShape = nullptr;
    int vertex = -1;
    const float c = NearestCorner(m_hoverPoint, cornerShape, vertex);
    Shape* segmentShape = nullptr;
    int prim = -1;
    const float s = NearestSegment(m_hoverPoint, segmentShape, prim);
    int first = -1;
    int last = -1;
    if (s < c && IsFillet(segmentShape, prim, first, last))
    {
        ToolCursors::SetCornerPoint(this);
        return;
    }
    if (cornerShape && c <= NodeMarkSize * MmPerPixel)
    {
        switch (CheckCorner(cornerShape, vertex))
        {
        case FilletPossible:
            ToolCursors::SetFilletPoint(this);
            break;
        case FilletNoRoom:
            ToolCursors::Set(this, ToolCursors::FilletNoSpace);
            break;
        default:
            ToolCursors::SetArrow(this);
            break;
        }
        return;
    }
    ToolCursors::SetArrow(this);
}

void FilletTool::MousePress(const Point2& pt)
{
    m_hoverPoint = m_pressPoint = pt;
    m_targetShape = nullptr;
    m_targetCorner = -1;
    m_targetFillet = -1;
    Shape* cornerShape = nullptr;
    int vertex = -1;
    const float c = NearestCorner(pt, cornerShape, vertex);
    Shape* segmentShape = nullptr;
    int prim = -1;
    const float s = NearestSegment(pt, segmentShape, prim);
    const float reach = PressReachPx * MmPerPixel;
    // The arc wins only when it is strictly nearer than a corner and within 4 pixels. Nothing
    // changes in the document yet; the target is just remembered for the release.
    if (s < c && s <= reach && IsFillet(segmentShape, prim, m_filletFirst, m_filletLast))
    {
        m_targetShape = segmentShape;
        m_targetFillet = prim;
    }
    else if (cornerShape && c <= reach)
    {
        m_targetShape = cornerShape;
        m_targetCorner = vertex;
    }
}

void FilletTool::MouseRelease(const Point2& pt)
{
    m_pressPoint = pt;
    bool acted = false;
    if (m_targetShape && m_targetCorner >= 0)
    {
        // Checked again because hovering since the press may have stored the result for another
        // corner, and RoundCorner would build from that.
        if (CheckCorner(m_targetShape, m_targetCorner) == FilletPossible)
        {
            RoundCorner(m_targetShape, m_targetCorner);
            acted = true;
        }
    }
    else if (m_targetShape && m_targetFillet >= 0)
    {
        // A made arc is taken away whatever corner was checked before.
        RemoveFillet(m_targetShape, m_targetFillet);
        // Set even when RemoveFillet refuses, as it does for shapes that are not paths, so a click
        // on an arc never turns into a selection.
        acted = true;
    }
    if (!acted)
        SelectOnRelease();
    m_targetShape = nullptr;
    m_targetCorner = -1;
    m_targetFillet = -1;
}

void FilletTool::SelectOnRelease()
{
    const QList<Shape*> hits = ShapesAtPoint(m_hoverPoint, ToolPrefs::ClickTolerance() * MmPerPixel);
    QList<Shape*> selection;
    if (!CombineClickSelection(CurrentSelection(), hits, QueryKeyboardModifiers(), selection))
        return;
    selection.erase(
        std::remove_if(selection.begin(), selection.end(), [](Shape* s) { return !IsFilletKind(s); }),
        selection.end());
    if (selection.isEmpty())
        return;
    GetUndoStack()->Push(new UndoChangeSelection(selection));
}

// Requires a CheckCorner call for the same corner just before, since it relies on m_simpleFillet
// and m_general. Other shapes than paths are converted first, and both branches then use vertex
// and primitive numbers found on the original outline, so the conversion has to keep that
// numbering.
bool FilletTool::RoundCorner(Shape* shape, int vertex)
{
    const float r = Radius();
    if (r == 0.0f || !shape)
        return false;
    UndoStack* stack = GetUndoStack();
    PathShape* path = nullptr;
    const bool convert = shape->GetType() != ShapeType_Path;
    if (convert)
    {
        stack->BeginGroup();
        auto* step = new UndoConvertToPath(shape);
        // The new paths are fetched before the step is handed to the stack. Only a conversion into
        // exactly one path can be continued.
        const QList<PathShape*> converted = step->NewPaths();
        stack->Push(step);
        path = converted.size() == 1 ? converted.first() : nullptr;
    }
    else
    {
        path = static_cast<PathShape*>(shape);
    }

    bool done = false;
    if (path && m_simpleFillet)
    {
        StraightCorner corner;
        if (CheckStraightCorner(path, vertex, r, corner) == FilletPossible)
        {
            const float from = std::atan2(corner.t1.y - corner.centre.y, corner.t1.x - corner.centre.x);
            const float to = std::atan2(corner.t2.y - corner.centre.y, corner.t2.x - corner.centre.x);
            // The arc runs from the incoming line to the outgoing one, the
            // short way round.
            CurvePointList arc;
            // With centre (2,2) and arc ends (2,0) and (0,2), the angles are -90 and 180 degrees;
            // the difference of 270 wraps to -90, so the arc takes the quarter turn and not the
            // long way. The radius is made positive because hollow arcs carry a negative one.
            AppendArcAsBeziers(corner.centre, std::fabs(r), from, from + Wrap(to - from), arc);
            if (!arc.isEmpty())
            {
                // The arc was built in world coordinates, while the path stores its points in its
                // own.
                const XForm inverse = path->GetWorldTransform().Inverted();
                for (Point2& point : arc)
                    point = inverse.Map(point);
                stack->Push(new UndoFilletCorner(path, corner.incoming, arc));
                done = true;
            }
        }
    }
    else if (path && r > 0.0f && m_general.after >= 0 && m_general.before >= 0)
    {
        const XForm world = path->GetWorldTransform();
        const Point2 p = GetWorldPrim(path, world, m_general.after).At(m_general.afterT);
        const Point2 q = GetWorldPrim(path, world, m_general.before).At(m_general.beforeT);
        FilletCorner corner;
        corner.target = path;
        corner.centre = m_general.centre;
        corner.outgoing = m_general.after;
        corner.incoming = m_general.before;
        corner.outgoingT = m_general.afterT;
        corner.incomingT = m_general.beforeT;
        // Clockwise from the incoming tangent point when that is the short way.
        corner.sweep = (q - m_general.centre).Cross(p - m_general.centre) < 0.0f;
        corner.radius = r;
        done = FilletCopy(corner);
    }
    if (convert)
    {
        if (done)
            stack->EndGroup();
        else
            stack->DiscardGroup();
    }
    return done;
}

bool FilletTool::RemoveFillet(Shape* shape, int prim)
{
    int first = -1;
    int last = -1;
    if (!shape || shape->GetType() != ShapeType_Path || !IsFillet(shape, prim, first, last))
        return false;
    auto* path = static_cast<PathShape*>(shape);
    const qint32 n = qint32(path->PrimCount());
    const qint32 before = (first - 1 + n) % n;
    const qint32 after = (last + 1) % n;
    GetUndoStack()->Push(new UndoRemoveFillet(path, before, after));
    return true;
}

// Forgets the pressed target and the last general check, so a release after this rounds nothing.
// The document is not touched.
bool FilletTool::Cancel(QMouseEvent*)
{
    m_targetShape = nullptr;
    m_targetCorner = -1;
    m_targetFillet = -1;
    m_general = GeneralCorner();
    m_chainA.clear();
    m_chainB.clear();
    return false;
}

bool FilletTool::KeyPress(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_F:
    {
        Shape* shape = nullptr;
        int vertex = -1;
        const float c = NearestCorner(m_hoverPoint, shape, vertex);
        // Rounds the corner under the pointer without a click, with the same check directly before
        // it as on release. The key counts as handled even when no corner is in reach.
        if (shape && c <= NodeMarkSize * MmPerPixel && CheckCorner(shape, vertex) == FilletPossible)
            RoundCorner(shape, vertex);
        return true;
    }
    case Qt::Key_D:
    case Qt::Key_T:
        return true;
    default:
        return false;
    }
}

void FilletTool::Paint(QPainter& painter, const QTransform& view)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 0, 0, 128));
    for (Shape* shape : FilletCandidates())
    {
        if (shape->GetType() != ShapeType_Path || !shape->GetBounds().Intersects(visibleWorld))
            continue;
        auto* path = static_cast<PathShape*>(shape);
        // Applied left to right: the shape's own transform first, then the view. The squares are
        // drawn at mapped points and so stay 6 pixels wide at every zoom.
        const QTransform m = path->GetWorldTransform() * view;
        for (qsizetype v = 0; v < path->VertexCount(); ++v)
        {
            const QPointF c = m.map(path->Vertex(v).Pos().ToQPointF());
            painter.drawRect(QRectF(c.x() - 3.0, c.y() - 3.0, 6.0, 6.0));
        }
    }
    painter.restore();
}
