/*
 * Moves a position along the lines and Béziers of one path and reports the point, direction and
 * distance there. Start binds the walker to a shape's path; the walking methods then change the
 * shared state: the current primitive, the place on it and the total distance. On a line,
 * segDistance and t move together, while a curve is followed by t alone. Advance takes every
 * primitive as the straight chord between its end vertices, whereas AdvanceAlongContour follows
 * curves through short chords in world coordinates. The position queries only read this state.
 */
#include "CoreGui/document/PathWalker.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/Rect2.h"

#include <algorithm>
#include <cmath>

namespace
{
// Both a requested step and the rest of one count as nothing at or below this, so rounding crumbs
// cannot push the walk into another primitive.
constexpr double MinStep = 1e-9;
// A curve step stays at most this many halvings below a third, so a curve
// whose float points never get flat enough still ends.
constexpr int MaxHalvings = 16;
// Repeated calls on one curve only mop up rounding left by the last one.
constexpr int MaxCurveRetries = 8;

float Chord(const Point2& a, const Point2& b)
{
    return (b - a).Length();
}

// With `wrap` a long distance would go round many times; whole laps are
// taken at once. `lap` is what the walk covered since it last passed the
// start: a whole lap only when it began there, so a walk that began inside
// the path takes none on its first pass. False when a whole lap covered
// nothing (no progress possible).
bool TakeLaps(double& rest, double lap, bool wholeLap, float& distance)
{
    // The first pass may have begun mid-path, so its `lap` is too short to divide by.
    if (!wholeLap)
        return true;
    if (!(lap > 0.0))
        return false;
    // With rest 25 and lap 10, two laps are taken: rest becomes 5 and distance grows by 20. The
    // caller goes on from the start of the path.
    if (rest > lap)
    {
        const double laps = std::floor(rest / lap);
        rest -= laps * lap;
        distance = float(double(distance) + laps * lap);
    }
    return true;
}
} // namespace

// A null shape leaves a null path, which the walking methods treat as having no primitives.
// newContour starts true because the first point always begins a contour.
void PathWalker::Start(Shape* shape)
{
    path = shape ? shape->GetPath() : nullptr;
    distance = 0.0f;
    segDistance = 0.0f;
    t = 0.0f;
    prim = 0;
    newContour = true;
}

// Needs a non-null path, which callers check first. False means the primitive gave no curve
// points, and callers with a fallback then measure the chord.
bool PathWalker::WorldCurve(qint32 index, Point2* out4) const
{
    if (!path->GetPrimBezier(index, out4))
        return false;
    for (int i = 0; i < 4; ++i)
        out4[i] = path->transform.Map(out4[i]);
    return true;
}

float PathWalker::WorldChord(qint32 index) const
{
    const PathPrim& p = path->Prim(index);
    return Chord(path->transform.Map(path->Vertex(p.start).Pos()),
                 path->transform.Map(path->Vertex(p.end).Pos()));
}

// Adds the chord and both control arms, because a curve that returns to its start has a zero chord
// but still has length. No term is negative, so the sum is zero only when all four points
// coincide.
bool PathWalker::ZeroLength(qint32 index) const
{
    Point2 c[4];
    if (!WorldCurve(index, c))
        return WorldChord(index) == 0.0f;
    return Chord(c[0], c[3]) + Chord(c[0], c[1]) + Chord(c[3], c[2]) == 0.0f;
}

// True when the walk ends inside this line, false when the line is used up and the caller must
// move on. With L 10 and segDistance 4, a rest of 3 stops at 7 with t 0.7; a rest of 8 uses 6 and
// carries 2 over. Landing exactly on the end counts as used up, so the position becomes the start
// of the next primitive.
bool PathWalker::StepAlongLine(float L, double& rest, double& lap)
{
    if (double(L) > double(segDistance) + rest)
    {
        segDistance = float(double(segDistance) + rest);
        distance = float(double(distance) + rest);
        t = segDistance / L;
        return true;
    }
    const float left = L - segDistance;
    rest -= left;
    distance += left;
    lap += left;
    segDistance = 0.0f;
    t = 0.0f;
    return false;
}

// False means the end of the path was passed, even with `wrap`, where the walk still carries on
// from the start and uses up the distance. Without `wrap` the walker stays on the last point.
bool PathWalker::Advance(float d, bool allowNegative)
{
    if (std::isnan(d) || (d < 0.0f && !allowNegative))
        return false;
    if (d == 0.0f)
        return true;
    newContour = false;
    // An allowed negative distance also ends here: it clears newContour but does not move.
    if (d <= MinStep)
        return true;
    // Nothing to walk is the end of the walk (callers loop until false).
    const qint32 count = path ? qint32(path->PrimCount()) : 0;
    if (prim < 0 || prim >= count)
        return false;

    double rest = d;
    double lap = 0.0;
    bool wholeLap = prim == 0 && segDistance == 0.0f;
    bool result = true;
    while (prim < count)
    {
        const PathPrim& p = path->Prim(prim);
        const float L = Chord(path->Vertex(p.start).Pos(), path->Vertex(p.end).Pos());
        if (StepAlongLine(L, rest, lap))
            return result;
        const qint32 previous = prim;
        ++prim;
        if (prim >= count)
        {
            result = false;
            if (!wrap)
            {
                prim = count - 1;
                segDistance = L;
                t = 1.0f;
                return false;
            }
            if (!TakeLaps(rest, lap, wholeLap, distance))
                return false;
            lap = 0.0;
            wholeLap = true;
            prim = 0;
        }
        const qint32 prevEnd = path->Prim(previous).end;
        const qint32 start = path->Prim(prim).start;
        // Different vertex indices alone are no break: two vertices at the same coordinates still
        // join up. Only a real jump starts a new contour.
        if (start != prevEnd)
        {
            const PathVertex& a = path->Vertex(prevEnd);
            const PathVertex& b = path->Vertex(start);
            if (a.x != b.x || a.y != b.y)
                newContour = true;
        }
        if (rest <= MinStep)
            return result;
    }
    return result;
}

// Unlike Advance, this returns true after wrapping round, and leaves newContour alone.
bool PathWalker::AdvanceAlongContour(float d, bool allowNegative)
{
    if (std::isnan(d) || (d < 0.0f && !allowNegative))
        return false;
    const qint32 count = path ? qint32(path->PrimCount()) : 0;
    // A zero step moves nothing unless the walker sits on primitives without length; it skips
    // those, so that a direction can be taken. If none with length follows, the walker goes back
    // to the first primitive.
    if (d == 0.0f)
    {
        for (; prim >= 0 && prim < count; ++prim)
        {
            const qint32 type = path->Prim(prim).type;
            if (type != PrimType_Line && type != PrimType_Bezier)
                return false;
            if (!ZeroLength(prim))
                return true;
            t = 0.0f;
            segDistance = 0.0f;
        }
        prim = 0;
        return false;
    }
    if (d <= MinStep)
        return true;
    if (prim < 0 || prim >= count)
        return false;

    double rest = d;
    double lap = 0.0;
    // Curves leave segDistance at zero, so t must be tested too, or a start in the middle of a
    // first curve would pass for a whole lap.
    bool wholeLap = prim == 0 && segDistance == 0.0f && t == 0.0f;
    int retries = 0;
    while (prim < count)
    {
        const PathPrim& p = path->Prim(prim);
        if (p.type == PrimType_Bezier)
        {
            Point2 c[4];
            WorldCurve(prim, c);
            const double covered = AdvanceOnCubic(c, t, rest);
            rest -= covered;
            lap += covered;
            // AdvanceOnCubic clamps to exactly 1 at the curve's end, so any other value means the
            // walk stopped inside the curve.
            if (t != 1.0f)
            {
                if (rest <= MinStep || ++retries > MaxCurveRetries)
                    return true;
                continue;
            }
            t = 0.0f;
        }
        else if (p.type == PrimType_Line)
        {
            if (StepAlongLine(WorldChord(prim), rest, lap))
                return true;
        }
        else
        {
            return false;
        }

        retries = 0;
        ++prim;
        if (prim >= count)
        {
            prim = 0;
            if (!wrap || !TakeLaps(rest, lap, wholeLap, distance))
                return false;
            lap = 0.0;
            wholeLap = true;
        }
        if (rest <= MinStep)
            return true;
    }
    return true;
}

namespace
{
// The parameter step of the equal-step chords: a third, halved (at most
// `maxHalvings` times) until the curve point at h lies within 0.001 mm of
// the line from the start to the point at 2h.
float CubicStep(const Point2* p, int maxHalvings)
{
    // The start value lies just above a third, so three steps reach 1 without a sliver of a
    // fourth. The step is judged at the curve's start and then used for its whole length.
    const auto at = [p](float u) { return BezierPoint(p[0], p[1], p[2], p[3], u); };
    float h = 0.33333334f;
    Point2 mid = at(h);
    Point2 far = at(2.0f * h);
    for (int i = 0; i < maxHalvings; ++i)
    {
        // A far point on P0 gives no line; its distance to P0 stands in.
        const float flatness = far == p[0] ? Chord(mid, p[0]) : DistanceToLine(mid, p[0], far);
        // Written as a negation so that a NaN distance ends the halving too.
        if (!(flatness >= 0.001f))
            break;
        h *= 0.5f;
        // After halving, the point at 2h is the old midpoint, so one new evaluation per round is
        // enough.
        far = mid;
        mid = at(h);
    }
    return h;
}

// The shared length measure stops halving here: a curve with a point at
// infinity is never flat enough.
constexpr int MaxLengthHalvings = 20;
} // namespace

double PathWalker::CubicLength(const Point2* p)
{
    const double h = CubicStep(p, MaxLengthHalvings);
    double t = 0.0;
    double length = 0.0;
    Point2 previous = p[0];
    while (t < 1.0)
    {
        t = std::min(1.0, t + h);
        const Point2 q = BezierPoint(p[0], p[1], p[2], p[3], float(t));
        length += double(Chord(previous, q));
        previous = q;
    }
    return length;
}

// Moves t forward by up to `d` along the curve and returns the length covered, which is less than
// `d` only when the end is reached, apart from rounding.
double PathWalker::AdvanceOnCubic(const Point2* p, float& t, double d)
{
    const auto at = [p](float u) { return BezierPoint(p[0], p[1], p[2], p[3], u); };
    const float h = CubicStep(p, MaxHalvings);

    Point2 q = at(t);
    if (d <= 0.0)
        return 0.0;
    double covered = 0.0;
    for (;;)
    {
        if (t >= 1.0f)
            return covered;
        const float t2 = std::min(t + h, 1.0f);
        const Point2 r = at(t2);
        const double c = Chord(q, r);
        if (d <= covered + c)
        {
            // `d` is greater than `covered` whenever a chord is begun, so c cannot be zero here.
            // With d 5, covered 4 and c 2, t moves half of the way to t2.
            const double f = (d - covered) / c;
            t = float(double(t) + double(t2 - t) * f);
            return covered + f * c;
        }
        t = t2;
        covered += c;
        q = r;
    }
}

bool PathWalker::GetPosition(Point2& out) const
{
    if (!path || prim < 0 || prim >= path->PrimCount())
        return false;
    const PathPrim& p = path->Prim(prim);
    Point2 local;
    if (p.type == PrimType_Line)
    {
        const Point2 a = path->Vertex(p.start).Pos();
        const Point2 b = path->Vertex(p.end).Pos();
        local = a + (b - a) * t;
    }
    else if (p.type == PrimType_Bezier)
    {
        Point2 c[4];
        path->GetPrimBezier(prim, c);
        local = BezierPoint(c[0], c[1], c[2], c[3], t);
    }
    else
    {
        return false;
    }
    out = path->transform.Map(local);
    return true;
}

// Without a valid position this gives a default Point2, which the caller cannot tell from a real
// one; the overload with a result does tell.
Point2 PathWalker::GetPosition() const
{
    Point2 out;
    GetPosition(out);
    return out;
}

bool PathWalker::GetPositionAndDirection(Point2& point, Point2& direction) const
{
    if (!GetPosition(point))
        return false;
    const PathPrim& p = path->Prim(prim);
    Point2 local;
    if (p.type == PrimType_Line)
    {
        // The whole edge vector, not a unit vector. GetPosition has already ruled out other
        // primitive types, so the else branch is a Bézier.
        local = path->Vertex(p.end).Pos() - path->Vertex(p.start).Pos();
    }
    else
    {
        Point2 c[4];
        path->GetPrimBezier(prim, c);
        local = BezierTangent(c[0], c[1], c[2], c[3], t);
    }
    direction = path->transform.MapVector(local);
    return true;
}

bool PathShape::PrimitiveWorldBounds(const PathShape* path, qint32 index, Rect2& out)
{
    if (!path || index < 0 || index >= path->PrimCount())
        return false;
    const PathPrim& p = path->Prim(index);
    if (p.type != PrimType_Line && p.type != PrimType_Bezier)
        return false;
    const XForm world = path->GetWorldTransform();
    Point2 c[4];
    if (!path->GetPrimBezier(index, c))
    {
        out = Rect2(world.Map(path->Vertex(p.start).Pos()), world.Map(path->Vertex(p.end).Pos()));
        return true;
    }
    // A Bézier stays within the hull of its control points, so their box holds the curve but may
    // be larger: heights 0, 4, 4, 0 give a box up to 4, though the curve peaks at 3.
    Rect2 box(world.Map(c[0]));
    for (int i = 1; i < 4; ++i)
        box.Include(world.Map(c[i]));
    out = box;
    return true;
}

float PathWalker::CurrentPrimitiveLength() const
{
    if (!path || prim < 0 || prim >= path->PrimCount())
        return 0.0f;
    const PathPrim& p = path->Prim(prim);
    if (p.type == PrimType_Bezier)
    {
        Point2 c[4];
        if (WorldCurve(prim, c))
            return float(CubicLength(c));
    }
    return WorldChord(prim);
}

// Jumps to the start of the next primitive, adding just the part not yet walked to distance. After
// the last one it returns false and goes back to the first.
bool PathWalker::NextPrimitive()
{
    const qint32 count = path ? qint32(path->PrimCount()) : 0;
    if (prim < 0 || prim >= count)
    {
        prim = 0;
        return false;
    }
    const float length = CurrentPrimitiveLength();
    float done = 0.0f;
    if (path->Prim(prim).type == PrimType_Line)
        done = segDistance;
    else if (t > 0.0f)
    {
        Point2 c[4];
        Point2 split[7];
        if (WorldCurve(prim, c))
        {
            BezierSplit(c, t, split);
            // CubicLength reads the first four split points, the piece from the curve's start to
            // t.
            done = float(CubicLength(split));
        }
    }
    // The piece and the whole curve may be measured with different steps, so the piece can come
    // out slightly longer; the clamp keeps distance from shrinking.
    distance += std::max(0.0f, length - done);
    const qint32 previousEnd = path->Prim(prim).end;
    segDistance = 0.0f;
    t = 0.0f;
    ++prim;
    if (prim >= count)
    {
        prim = 0;
        return false;
    }
    const qint32 start = path->Prim(prim).start;
    if (start != previousEnd)
    {
        const PathVertex& a = path->Vertex(previousEnd);
        const PathVertex& b = path->Vertex(start);
        if (a.x != b.x || a.y != b.y)
            newContour = true;
    }
    return true;
}

bool PathWalker::GetEndPointAndDirection(Point2& point, Point2& direction) const
{
    if (!path || path->PrimCount() == 0)
        return false;
    // Works on a copy, so the walker itself does not move.
    PathWalker end = *this;
    end.prim = qint32(path->PrimCount()) - 1;
    end.t = 1.0f;
    end.segDistance = end.CurrentPrimitiveLength();
    return end.GetPositionAndDirection(point, direction);
}
