/*
 * Evaluates, splits, flattens, measures and intersects cubic Bezier curves, and converts between
 * curves, lines and arcs. Most of the work rests on halving: the flattening, nearness and
 * intersection routines cut a curve at its midpoint and recurse until a piece is flat, out of
 * reach or too deep. Float and double entry points share template bodies where both exist, with
 * small overloads hiding the point type. The functions keep no state between calls; results go to
 * the caller's pointers or are appended to its lists, which are never cleared here. A curve passed
 * as one pointer is an array of four control points in curve order.
 */
#include "CoreGui/foundation/BezierMath.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace
{
// Marks "no offset found yet" in Gap, where a finite offset of smaller size replaces it.
constexpr float LargestFloat = 3.4028235e38f;

bool DebugOn()
{
    // Relaxed order is enough because the flag only decides whether to log; no other data is
    // published through it.
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

// The float and double twins below run one body each. These overloads keep
// every operation in the point type's own precision, as the twins always did.
float XOf(const Point2& p)
{
    return p.x;
}
double XOf(const QPointF& p)
{
    return p.x();
}
float YOf(const Point2& p)
{
    return p.y;
}
double YOf(const QPointF& p)
{
    return p.y();
}
float SquaredLength(const Point2& v)
{
    return v.LengthSquared();
}
double SquaredLength(const QPointF& v)
{
    return QPointF::dotProduct(v, v);
}
float LengthOfVector(const Point2& v)
{
    return v.Length();
}
double LengthOfVector(const QPointF& v)
{
    return LengthOf(v);
}
// Distance of a handle from the chord; the double form is the one that takes
// the square root in double.
float HandleDistance(const Point2& c, const Point2& a, const Point2& b)
{
    return DistanceToLine(c, a, b);
}
double HandleDistance(const QPointF& c, const QPointF& a, const QPointF& b)
{
    // Nothing reads this parameter; passing it picks the overload whose root stays in double.
    double t = 0.0;
    return DistanceToLine(c, a, b, &t);
}

// Hands each point to `put` in curve order. Pieces that `skip` turns down
// (given their four control points) are not descended into.
template <class P, class S, class Put, class Skip>
void FlattenStep(const P& p0, const P& c1, const P& c2, const P& p3, S tol2, Put& put, Skip& skip, int depth,
                 bool firstLevel)
{
    // Adds no point of its own: the caller has already put, or will put, both ends of this piece.
    // With levels 0 to 9 putting one point each, a curve gives at most 1023 inner points.
    if (depth >= 10)
    {
        if (DebugOn())
            qDebug("subDiv depth >= 10 - this is probably bad");
        return;
    }
    constexpr S half = S(0.5);
    const P p01 = (p0 + c1) * half;
    const P p12 = (c1 + c2) * half;
    const P p23 = (c2 + p3) * half;
    const P p012 = (p01 + p12) * half;
    const P p123 = (p12 + p23) * half;
    const P m = (p012 + p123) * half;
    // Squared distance between the curve's midpoint and the chord's midpoint. For (0,0), (0,4),
    // (4,4), (4,0) the curve passes (2,3) and the chord's middle is (2,0), so this is 9.
    const S dev2 = SquaredLength(m - (p0 + p3) * half);

    bool split = dev2 > tol2;
    // An S curve can have its midpoint on the chord; look at the handles too.
    if (!split && firstLevel && SquaredLength(p0 - p3) > tol2)
    {
        // For (0,0), (1,1), (2,-1), (3,0) the midpoint lies on the chord at (1.5,0), yet both
        // handles are 1 away from it, which forces the split. The test above on the ends' distance
        // keeps a closed curve out, as its chord has no direction to measure from.
        const S d1 = HandleDistance(c1, p0, p3);
        const S d2 = HandleDistance(c2, p0, p3);
        split = d1 * d1 > tol2 || d2 * d2 > tol2;
    }
    if (split)
    {
        if (!skip(p0, p01, p012, m))
            FlattenStep(p0, p01, p012, m, tol2, put, skip, depth + 1, false);
        // Stays between the two halves to keep the curve order, and is put even when `skip` turned
        // both halves down.
        put(m);
        if (!skip(m, p123, p23, p3))
            FlattenStep(m, p123, p23, p3, tol2, put, skip, depth + 1, false);
    }
    else
    {
        // A flat piece still gives its midpoint, so a straight line flattens to three points, not
        // two.
        put(m);
    }
}

template <class P, class S>
void Flatten(const P& p0, const P& c1, const P& c2, const P& p3, S tolerance, QList<P>& list)
{
    // FlattenStep gives inner points only, so both ends are added around it. Curves flattened one
    // after another into the same list therefore repeat their shared joint.
    list.append(p0);
    auto put = [&list](const P& point) { list.append(point); };
    auto never = [](const P&, const P&, const P&, const P&) { return false; };
    FlattenStep(p0, c1, c2, p3, tolerance * tolerance, put, never, 0, true);
    list.append(p3);
}

// Treats both pairs as endless lines and solves by determinants. For (0,0)-(2,2) and (0,2)-(2,0):
// den = -8, a = 0, b = -4, which gives (1,1).
template <class P> bool IntersectLinesOf(const P& a1, const P& a2, const P& b1, const P& b2, P* point)
{
    using S = decltype(XOf(a1));
    const S den = (XOf(a1) - XOf(a2)) * (YOf(b1) - YOf(b2)) - (YOf(a1) - YOf(a2)) * (XOf(b1) - XOf(b2));
    // Exactly parallel lines and pairs with two equal points end here, leaving `point` untouched.
    // Nearly parallel lines pass and can give a very distant point.
    if (den == S(0))
        return false;
    const S a = XOf(a1) * YOf(a2) - YOf(a1) * XOf(a2);
    const S b = XOf(b1) * YOf(b2) - XOf(b2) * YOf(b1);
    if (point)
        *point = P((a * (XOf(b1) - XOf(b2)) - b * (XOf(a1) - XOf(a2))) / den,
                   (a * (YOf(b1) - YOf(b2)) - b * (YOf(a1) - YOf(a2))) / den);
    return true;
}

// Centre and radius of the circle through the ends whose tangents are the
// handles, when the curve stays on it at t = 0.25, 0.5 and 0.75.
template <class P, class S>
bool FitArc(const P& p0, const P& c1, const P& c2, const P& p3, P* centre, S* radius)
{
    // Each end plus its handle vector turned by a quarter: the normals of the curve at its ends,
    // which meet in the centre of an arc. A handle lying on its end makes n equal to the end, and
    // a straight curve has parallel normals; neither gives a centre.
    const P n0(XOf(p0) + (YOf(c1) - YOf(p0)), YOf(p0) - (XOf(c1) - XOf(p0)));
    const P n3(XOf(p3) - (YOf(c2) - YOf(p3)), YOf(p3) + (XOf(c2) - XOf(p3)));
    P c;
    if (!IntersectLinesOf(p0, n0, p3, n3, &c))
        return false;
    const S r0 = LengthOfVector(c - p0);
    const S r3 = LengthOfVector(c - p3);
    // A fixed 0.025 up to a mean radius of 250, then one ten-thousandth of the radius: a radius of
    // 1000 allows 0.1. The points at a quarter and three quarters get five times as much, while
    // the two end radii must agree within 0.025 at any size.
    const S tol = std::max(S(0.025), (r0 + r3) * S(0.5) * S(0.0001));
    // The cubic weights at t = 0.25, worked out beforehand: 0.75^3 = 0.421875, 3 * 0.75^2 * 0.25 =
    // 0.421875, 3 * 0.75 * 0.25^2 = 0.140625 and 0.25^3 = 0.015625. They add up to 1, and t = 0.75
    // uses them mirrored.
    const P b25 = p0 * S(0.421875) + c1 * S(0.421875) + c2 * S(0.140625) + p3 * S(0.015625);
    const P b50 = p0 * S(0.125) + c1 * S(0.375) + c2 * S(0.375) + p3 * S(0.125);
    const P b75 = p0 * S(0.015625) + c1 * S(0.140625) + c2 * S(0.421875) + p3 * S(0.421875);
    const S d25 = LengthOfVector(c - b25);
    const S d50 = LengthOfVector(c - b50);
    const S d75 = LengthOfVector(c - b75);
    // Only the float form has ever logged its fit.
    if constexpr (std::is_same_v<S, float>)
    {
        if (DebugOn())
        {
            qDebug() << c.x << c.y << p0.x << p0.y << p3.x << p3.y;
            qDebug() << r0 << r3 << d25 << d50 << d75;
        }
    }
    // Written as "within" tests, so that a curve of non-finite points fails.
    if (!(std::fabs(r0 - r3) <= S(0.025)) || !(std::fabs(d25 - r0) <= S(5) * tol) ||
        !(std::fabs(d50 - r0) <= tol) || !(std::fabs(d75 - r0) <= S(5) * tol))
        return false;
    if (centre)
        *centre = c;
    // The distance from the centre to the start point, not a mean of both ends.
    if (radius)
        *radius = r0;
    return true;
}

// Bounds of the seven points of the midpoint split; tighter than the hull.
Rect2 SplitBounds(const Point2* c)
{
    Point2 left[4];
    Point2 right[4];
    BezierSplitHalf(c, left, right);
    Rect2 r = Rect2::FromPoints(left[0], left[1]);
    for (const Point2& p : {left[2], left[3], right[1], right[2], right[3]})
        r.Include(p);
    return r;
}

// The same curve run the other way: what was at t is then at 1 - t.
void Reverse4(Point2* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// Cube root that keeps the sign.
double SignedCbrt(double x)
{
    // The sign comes from the float value, so a number too small for float counts as zero and
    // gives 0. The power takes the absolute value because pow gives NaN for a negative base with a
    // fractional exponent.
    const float fx = float(x);
    const double sign = fx > 0.0f ? 1.0 : (fx < 0.0f ? -1.0 : 0.0);
    return std::pow(std::fabs(x), 1.0 / 3.0) * sign;
}

// Roots of a*t^2 + b*t + c in the numerically stable form; unused slots stay NaN.
void SolveQuadratic(double a, double b, double c, double* out2)
{
    out2[0] = out2[1] = std::nan("");
    // Without a square term at most one root is left, and with b zero too there is none, even when
    // c is zero as well.
    if (a == 0.0)
    {
        if (b != 0.0)
            out2[0] = -c / b;
        return;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return;
    const double s = std::sqrt(disc);
    // Adds the root with the sign of b, so two nearly equal numbers are never subtracted; the
    // second root then follows from the product c / a. For t^2 - 3t + 2: s = 1, q = 2, roots 2 / 1
    // and 2 / 2.
    const double q = -0.5 * (b + (b < 0.0 ? -s : s));
    if (q == 0.0)
    {
        // b and the discriminant are both zero, so c is too: a double root at 0.
        out2[0] = out2[1] = 0.0;
        return;
    }
    out2[0] = q / a;
    out2[1] = c / q;
}

// Newton steps on the full cubic. The closed form loses accuracy as |b/a|
// grows (the rounded 2*pi alone shifts a root by about |b/a| * 1e-7), and the
// quadratic shortcut ignores the small cubic term. A step is kept only when it
// lowers the residual, so a root never gets worse.
double PolishRoot(double t, double a, double b, double c, double d)
{
    double f = ((a * t + b) * t + c) * t + d;
    for (int i = 0; i < 8 && f != 0.0; ++i)
    {
        const double fp = (3.0 * a * t + 2.0 * b) * t + c;
        if (fp == 0.0)
            break;
        const double tn = t - f / fp;
        const double fn = ((a * tn + b) * tn + c) * tn + d;
        // Written negated so that a NaN residual also ends the loop and the last good t is kept.
        if (!(std::fabs(fn) < std::fabs(f)))
            break;
        t = tn;
        f = fn;
    }
    return t;
}

// Signed offset in x from cd to ab at the heights of the four end points, keeping the one of
// smallest size; positive means ab lies at the larger x. For ab from (5,0) to (5,10) and cd from
// (2,5) to (2,20), the heights 10 and 5 are shared and both give 3. Heights between the end points
// are not tried. The points are copies, so sorting them leaves the caller's order alone.
bool Gap(Point2 a, Point2 b, Point2 c, Point2 d, float* gap)
{
    if (a.y > b.y)
        std::swap(a, b);
    if (c.y > d.y)
        std::swap(c, d);
    const auto xOn = [](const Point2& lo, const Point2& hi, float y) {
        return lo.x + (hi.x - lo.x) * (y - lo.y) / (hi.y - lo.y);
    };
    float best = LargestFloat;
    bool used = false;
    const auto consider = [&](float offset) {
        used = true;
        if (std::fabs(offset) < std::fabs(best))
            best = offset;
    };
    // A level segment has no single x at its height, and xOn would divide by zero. Its end points
    // are still measured against the other segment below.
    if (c.y != d.y)
    {
        for (const Point2& p : {a, b})
            if (p.y >= c.y && p.y <= d.y)
                consider(p.x - xOn(c, d, p.y));
    }
    if (a.y != b.y)
    {
        for (const Point2& p : {c, d})
            if (p.y >= a.y && p.y <= b.y)
                consider(xOn(a, b, p.y) - p.x);
    }
    if (std::fabs(best) < GeomEpsilon)
        best = 0.0f;
    // Written even when the function returns false; without a shared height the value is
    // LargestFloat.
    if (gap)
        *gap = best;
    // The second test catches non-finite offsets: they never beat the start value, so `used` alone
    // would report a gap that was not measured.
    return used && best < LargestFloat;
}

// Exchanges the axes, so that a routine written for x at a given y also serves y at a given x.
Point2 Swapped(const Point2& p)
{
    return Point2(p.y, p.x);
}

Point2 Rotated(const Point2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Point2(v.x * c - v.y * s, v.x * s + v.y * c);
}
} // namespace

// ---- Evaluation and splitting ----

Point2 BezierPoint(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float t)
{
    // The four weights add up to 1 for any t. Nothing limits t to 0..1; a value outside follows
    // the same cubic past its ends.
    const float mt = 1.0f - t;
    const float w0 = mt * mt * mt;
    const float w1 = 3.0f * mt * mt * t;
    const float w2 = 3.0f * mt * t * t;
    const float w3 = t * t * t;
    return Point2(w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * p3.x, w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * p3.y);
}

Point2 BezierTangent(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float t)
{
    // The derivative in power form, with the factors 3 and 2 already taken in. It is not of unit
    // length, and it is zero at t = 0 when c1 lies on p0.
    const Point2 a = (-p0 + c1 * 3.0f - c2 * 3.0f + p3) * 3.0f;
    const Point2 b = (p0 * 3.0f - c1 * 6.0f + c2 * 3.0f) * 2.0f;
    const Point2 c = (c1 - p0) * 3.0f;
    return a * (t * t) + b * t + c;
}

// Writes seven points: out[0..3] is the part before t and out[3..6] the part after it, sharing
// out[3]. All of c is read before the first write, so `out` may be the same array if it has room
// for seven.
void BezierSplit(const Point2* c, float t, Point2* out)
{
    const Point2 l1 = c[0] + (c[1] - c[0]) * t;
    const Point2 q = c[1] + (c[2] - c[1]) * t;
    const Point2 r2 = c[2] + (c[3] - c[2]) * t;
    const Point2 l2 = l1 + (q - l1) * t;
    const Point2 r1 = q + (r2 - q) * t;
    const Point2 m = l2 + (r1 - l2) * t;
    const Point2 p0 = c[0];
    const Point2 p3 = c[3];
    out[0] = p0;
    out[1] = l1;
    out[2] = l2;
    out[3] = m;
    out[4] = r1;
    out[5] = r2;
    out[6] = p3;
}

// Both halves hold the midpoint, as left[3] and right[0], with identical bits. The input is fully
// read first, so either output may be the input array.
void BezierSplitHalf(const Point2* c, Point2* left, Point2* right)
{
    const Point2 p0 = c[0];
    const Point2 p3 = c[3];
    const Point2 p01 = (c[0] + c[1]) * 0.5f;
    const Point2 p12 = (c[1] + c[2]) * 0.5f;
    const Point2 p23 = (c[2] + c[3]) * 0.5f;
    const Point2 p012 = (p01 + p12) * 0.5f;
    const Point2 p123 = (p12 + p23) * 0.5f;
    const Point2 m = (p012 + p123) * 0.5f;
    left[0] = p0;
    left[1] = p01;
    left[2] = p012;
    left[3] = m;
    right[0] = m;
    right[1] = p123;
    right[2] = p23;
    right[3] = p3;
}

// Cuts out the part from t0 to t1, reversed when t0 is the larger. The exact comparisons with 0
// and 1 save a split and keep an untouched end bit for bit; equal parameters give four points at
// one place, apart from rounding.
void BezierSegment(const Point2* c, float t0, float t1, Point2* out)
{
    Point2 s[7];
    if (t0 == 0.0f && t1 == 1.0f)
    {
        std::copy(c, c + 4, out);
    }
    else if (t0 == 1.0f && t1 == 0.0f)
    {
        std::copy(c, c + 4, out);
        Reverse4(out);
    }
    else if (t0 == 0.0f)
    {
        BezierSplit(c, t1, s);
        std::copy(s, s + 4, out);
    }
    else if (t1 == 0.0f)
    {
        // From t0 back to the start: the part before t0, turned round.
        BezierSplit(c, t0, s);
        std::copy(s, s + 4, out);
        Reverse4(out);
    }
    else if (t0 == 1.0f)
    {
        // From the end back to t1: the part after t1, turned round.
        BezierSplit(c, t1, s);
        std::copy(s + 3, s + 7, out);
        Reverse4(out);
    }
    else if (t1 == 1.0f)
    {
        BezierSplit(c, t0, s);
        std::copy(s + 3, s + 7, out);
    }
    else
    {
        const float tmin = std::min(t0, t1);
        const float tmax = std::max(t0, t1);
        BezierSplit(c, tmin, s);
        Point2 right[4];
        std::copy(s + 3, s + 7, right);
        // The second cut works on what remains after tmin, so tmax is rescaled to that piece. For
        // 0.25 to 0.75 it is 0.5 / 0.75, about 0.667. The divisor cannot be zero, since a
        // parameter of exactly 1 was handled above.
        BezierSplit(right, (tmax - tmin) / (1.0f - tmin), s);
        std::copy(s, s + 4, out);
        if (t1 < t0)
            Reverse4(out);
    }
}

// Compares midpoint with midpoint only and does not look at the handles. The limit is the squared
// tolerance, and a deviation equal to it still counts as flat.
bool BezierIsFlat(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float tol2)
{
    const Point2 curve[4] = {p0, c1, c2, p3};
    Point2 left[4];
    Point2 right[4];
    BezierSplitHalf(curve, left, right);
    return (left[3] - (p0 + p3) * 0.5f).LengthSquared() <= tol2;
}

// ---- Flattening ----

void FlattenBezier(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, float tolerance,
                   CurvePointList& list)
{
    Flatten(p0, c1, c2, p3, tolerance, list);
}

void FlattenBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, double tolerance,
                   QList<QPointF>& list)
{
    Flatten(p0, c1, c2, p3, tolerance, list);
}

void FlattenBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, double tolerance,
                   QList<QPointF>& list,
                   const std::function<bool(const QPointF&, const QPointF&, const QPointF&, const QPointF&)>& skip)
{
    // Same frame as Flatten, with the caller's `skip` in place of one that never skips. The whole
    // curve is not offered to it, only its pieces; a piece turned down keeps its two ends in the
    // list, so the polyline runs straight across it.
    list.append(p0);
    auto put = [&list](const QPointF& point) { list.append(point); };
    FlattenStep(p0, c1, c2, p3, tolerance * tolerance, put, skip, 0, true);
    list.append(p3);
}

namespace
{
template <class Box>
void IncludeFlattenedIn(Box& box, const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3,
                        float tolerance)
{
    // Below four units in the last place of the largest coordinate the
    // pieces' midpoints differ by rounding alone: a curve far from the
    // origin (a text 2^31 mm high) would be split to the last depth on
    // every piece that reaches the box's edge.
    float largest = 0.0f;
    for (const Point2& p : {p0, c1, c2, p3})
        largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    if (std::isfinite(largest) && largest > 0.0f)
    {
        // frexp gives the exponent e with largest = m * 2^e and m from 0.5 up to 1, so one unit in
        // the last place is 2^(e - 24). For 1000, e is 10 and the floor becomes 2^-12, about
        // 0.00024.
        int exponent = 0;
        std::frexp(largest, &exponent);
        tolerance = std::max(tolerance, std::ldexp(1.0f, exponent - std::numeric_limits<float>::digits + 2));
    }
    // Comes before the descent so that a box which starts empty holds a point when `held` first
    // asks it.
    box.Include(p0);
    auto put = [&box](const Point2& point) { box.Include(point); };
    // Every point made inside a piece is a chain of midpoints of its control
    // points, and a midpoint of two coordinates never rounds past them: a
    // piece whose control points the box holds adds nothing to it.
    auto held = [&box](const Point2& a, const Point2& b, const Point2& c, const Point2& d)
    { return box.Contains(a) && box.Contains(b) && box.Contains(c) && box.Contains(d); };
    FlattenStep(p0, c1, c2, p3, tolerance * tolerance, put, held, 0, true);
    box.Include(p3);
}
} // namespace

void IncludeFlattenedBezier(Rect2& box, const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3,
                            float tolerance)
{
    IncludeFlattenedIn(box, p0, c1, c2, p3, tolerance);
}

void PointExtremes::Include(const Point2& p)
{
    // Cleared here and never set again by this method. A NaN or infinite point still goes through
    // the steps below, so the extremes mean something only while `finite` holds.
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        finite = false;
    if (!started)
    {
        // The first point sets all four extremes, so their start values never mix in.
        minX = maxX = p.x;
        minY = maxY = p.y;
        started = true;
        return;
    }
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
}

void IncludeFlattenedBezier(PointExtremes& box, const Point2& p0, const Point2& c1, const Point2& c2,
                            const Point2& p3, float tolerance)
{
    IncludeFlattenedIn(box, p0, c1, c2, p3, tolerance);
}

// ---- Closest point and nearness ----

float BezierClosestParam(int passes, const Point2& point, float lo, float hi, int samples, const Point2* c)
{
    // Narrows down by sampling: each pass measures samples + 1 points of [lo, hi] and goes on with
    // one step to either side of the nearest. With 8 samples on [0, 1] and the best at 0.5, the
    // next window is 0.375 to 0.625, a quarter of the last. At least one sample is needed, as the
    // step divides by the count.
    samples = std::max(samples, 1);
    for (int pass = 0; pass < passes; ++pass)
    {
        const float step = (hi - lo) / float(samples);
        // If no sample is nearer than this, as with NaN points, bestT stays 0.
        float best = 1e26f;
        float bestT = 0.0f;
        for (int i = 0; i <= samples; ++i)
        {
            const float t = lo + float(i) * step;
            const float d2 = (BezierPoint(c[0], c[1], c[2], c[3], t) - point).LengthSquared();
            if (d2 < best)
            {
                best = d2;
                bestT = t;
            }
        }
        // The limits are the curve's 0 and 1, not the lo and hi passed in, so the window may move
        // up to one step outside the range the caller gave.
        lo = std::max(bestT - step, 0.0f);
        hi = std::min(bestT + step, 1.0f);
    }
    // The middle of the last window, so a nearest point at the start of the curve comes out
    // slightly above 0, not exactly 0.
    return (lo + hi) * 0.5f;
}

float BezierClosestPoint(const Point2& point, const Point2* c, float* t)
{
    // Ten passes narrow the window by at least four each, to a width of about 1e-6 before
    // rounding.
    const float best = BezierClosestParam(10, point, 0.0f, 1.0f, 8, c);
    if (t)
        *t = best;
    return (point - BezierPoint(c[0], c[1], c[2], c[3], best)).Length();
}

bool BezierNearPoint(const Point2& point, const Point2* c, float tol, int depth)
{
    // By now the piece spans 1/1024 of the curve when the search began at depth 0, and its chord
    // stands in for it.
    if (depth >= 10)
        return DistanceToSegment(point, c[0], c[3]) <= tol;
    // The curve stays within the box of its control points, so a point outside the box widened by
    // tol cannot be near it. This cuts off most of the recursion; a yes comes from the end points
    // of ever smaller pieces or from the chord at the last depth.
    Rect2 bounds(c[0], c[1]);
    bounds.Include(c[2]);
    bounds.Include(c[3]);
    bounds.Inflate(tol);
    if (!bounds.Contains(point))
        return false;
    const float tol2 = tol * tol;
    if ((point - c[0]).LengthSquared() <= tol2 || (point - c[3]).LengthSquared() <= tol2)
        return true;
    Point2 left[4];
    Point2 right[4];
    BezierSplitHalf(c, left, right);
    return BezierNearPoint(point, left, tol, depth + 1) || BezierNearPoint(point, right, tol, depth + 1);
}

// ---- Distances ----

float DistanceToLine(const Point2& p, const Point2& a, const Point2& b)
{
    // Distance to the endless line: |cross| / length, written as cross / l2 * sqrt(l2). For p =
    // (1,3), a = (0,0), b = (4,0): cross = -12, l2 = 16, and 12 / 16 * 4 = 3. Equal a and b give
    // 0/0, a NaN, with which a "less than" test fails.
    const float l2 = (b - a).LengthSquared();
    const float cross = (a.y - p.y) * (b.x - a.x) - (a.x - p.x) * (b.y - a.y);
    return std::fabs(cross / l2) * std::sqrt(l2);
}

float DistanceToLine(const Point2& p, const Point2& a, const Point2& b, float* t)
{
    const Point2 ab = b - a;
    const float l2 = ab.LengthSquared();
    // Where the foot of the perpendicular falls: 0 at a, 1 at b, and outside that range beyond the
    // ends, since it is not clamped.
    if (t)
        *t = (p - a).Dot(ab) / l2;
    const float cross = (a.y - p.y) * ab.x - (a.x - p.x) * ab.y;
    return std::fabs(cross / l2) * std::sqrt(l2);
}

double DistanceToLine(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double l2 = QPointF::dotProduct(ab, ab);
    const double cross = (a.y() - p.y()) * ab.x() - (a.x() - p.x()) * ab.y();
    // The root is taken in float here, unlike in the overload with t, so the two can differ beyond
    // float accuracy.
    return std::fabs(cross / l2) * double(std::sqrt(float(l2)));
}

double DistanceToLine(const QPointF& p, const QPointF& a, const QPointF& b, double* t)
{
    const QPointF ab = b - a;
    const double l2 = QPointF::dotProduct(ab, ab);
    if (t)
        *t = QPointF::dotProduct(p - a, ab) / l2;
    const double cross = (a.y() - p.y()) * ab.x() - (a.x() - p.x()) * ab.y();
    return std::fabs(cross / l2) * std::sqrt(l2);
}

float DistanceToSegment(const Point2& p, const Point2& a, const Point2& b)
{
    const Point2 ab = b - a;
    const float l2 = ab.LengthSquared();
    // A segment of zero length is a point; the projection would be 0/0.
    if (l2 == 0.0f)
        return (p - a).Length();
    // Outside 0..1 the foot lies past an end, and the distance to that end is the answer.
    const float t = (p - a).Dot(ab) / l2;
    if (t < 0.0f)
        return (p - a).Length();
    if (t > 1.0f)
        return (p - b).Length();
    return DistanceToLine(p, a, b);
}

float MaxChordDeviation(const CurvePointList& points)
{
    // Fewer than three points leave no inner point that could deviate. The distance is to the
    // segment, so a point beyond an end is measured to that end.
    if (points.size() < 3)
        return 0.0f;
    const Point2 first = points.first();
    const Point2 last = points.last();
    float worst = 0.0f;
    for (qsizetype i = 1; i + 1 < points.size(); ++i)
        worst = std::max(worst, DistanceToSegment(points[i], first, last));
    return worst;
}

// ---- Lines, segments and rectangles ----

bool IntersectLines(const Point2& a1, const Point2& a2, const Point2& b1, const Point2& b2, Point2* point)
{
    return IntersectLinesOf(a1, a2, b1, b2, point);
}

bool IntersectLines(const QPointF& a1, const QPointF& a2, const QPointF& b1, const QPointF& b2, QPointF* point)
{
    return IntersectLinesOf(a1, a2, b1, b2, point);
}

bool IntersectSegments(const Point2& a, const Point2& b, const Point2& c, const Point2& d, Point2* point)
{
    return IntersectSegments(a, b, c, d, point, nullptr, nullptr);
}

// Solves a + r * u = c + s * v by cross products. Touching at an end counts; parallel segments
// give false even when they overlap. On false the outputs are partial: nothing is written for
// parallel ones, uOut is set before its range check, and vOut only once u is in range.
bool IntersectSegments(const Point2& a, const Point2& b, const Point2& c, const Point2& d, Point2* point, float* uOut,
                       float* vOut)
{
    const Point2 r = b - a;
    const Point2 s = d - c;
    const float den = s.y * r.x - s.x * r.y;
    if (den == 0.0f)
        return false;
    const Point2 ca = c - a;
    const float u = ca.Cross(s) / den;
    if (uOut)
        *uOut = u;
    if (u < 0.0f || u > 1.0f)
        return false;
    const float v = ca.Cross(r) / den;
    if (vOut)
        *vOut = v;
    if (v < 0.0f || v > 1.0f)
        return false;
    if (point)
        *point = a + r * u;
    return true;
}

bool SegmentIntersectsRect(const Point2& a, const Point2& b, const Rect2& rect)
{
    const float x0 = rect.x;
    const float x1 = rect.x + rect.width;
    const float y0 = rect.y;
    const float y1 = rect.y + rect.height;
    // Both ends beyond the same edge rule out a hit; the edge tests below rely on this having been
    // checked.
    if ((a.y > y1 && b.y > y1) || (a.y < y0 && b.y < y0) || (a.x > x1 && b.x > x1) || (a.x < x0 && b.x < x0))
        return false;
    // The edge crossings below skip very short segments; one lying inside still hits.
    if (rect.Contains(a) || rect.Contains(b))
        return true;
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    if (std::fabs(dy) > 1e-5f)
    {
        // The crossing is not limited to the part between a and b, and need not be: a line that
        // reaches the rectangle only past one end has both ends beyond the same edge, which was
        // turned down above.
        const float xa = a.x + (y0 - a.y) * dx / dy;
        if (xa >= x0 && xa <= x1)
            return true;
        const float xb = a.x + (y1 - a.y) * dx / dy;
        if (xb >= x0 && xb <= x1)
            return true;
    }
    if (std::fabs(dx) > 1e-5f)
    {
        const float ya = a.y + (x0 - a.x) * dy / dx;
        if (ya >= y0 && ya <= y1)
            return true;
        const float yb = a.y + (x1 - a.x) * dy / dx;
        if (yb >= y0 && yb <= y1)
            return true;
    }
    return false;
}

bool XAtY(Point2 a, Point2 b, float* x, float y)
{
    if (a.y > b.y)
        std::swap(a, b);
    if (a.y == b.y)
        return false;
    // Written even when y lies outside the segment, as the value on its extended line; the return
    // value tells the two apart. For a level segment x stays as it was.
    if (x)
        *x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
    return y >= a.y && y <= b.y;
}

bool YAtX(Point2 a, Point2 b, float* y, float x)
{
    return XAtY(Swapped(a), Swapped(b), y, x);
}

bool HorizontalGap(const Point2& a, const Point2& b, const Point2& c, const Point2& d, float* gap)
{
    return Gap(a, b, c, d, gap);
}

bool VerticalGap(const Point2& a, const Point2& b, const Point2& c, const Point2& d, float* gap)
{
    return Gap(Swapped(a), Swapped(b), Swapped(c), Swapped(d), gap);
}

// ---- Curve intersections ----

void SolveCubicUnit(float af, float bf, float cf, float df, float* roots)
{
    const double a = af;
    const double b = bf;
    const double c = cf;
    const double d = df;
    // NaN stands for "no root" until the last loop turns it into -1.
    double r[3] = {std::nan(""), std::nan(""), std::nan("")};

    // Dividing by a leading coefficient that is zero or lost in the rounding
    // of the others would give non-numbers or garbage; the cubic is then a
    // quadratic or linear equation on [0, 1].
    const double scale = std::max({std::fabs(b), std::fabs(c), std::fabs(d)});
    if (std::fabs(a) <= 1e-6 * scale)
    {
        SolveQuadratic(b, c, d, r);
    }
    else
    {
        // With the leading coefficient divided out, D decides the case: below zero there are three
        // distinct real roots, otherwise one, or more when roots coincide.
        const double p = b / a;
        const double q = c / a;
        const double rr = d / a;
        const double Q = (3.0 * q - p * p) / 9.0;
        const double R = (9.0 * p * q - 27.0 * rr - 2.0 * p * p * p) / 54.0;
        const double D = Q * Q * Q + R * R;
        if (D >= 0.0)
        {
            const double sd = std::sqrt(D);
            const double S = SignedCbrt(R + sd);
            const double T = SignedCbrt(R - sd);
            r[0] = S + T - p / 3.0;
            // The other two are real only when their imaginary part vanishes.
            const double im = std::fabs(std::sqrt(3.0) * (S - T) / 2.0);
            if (im == 0.0)
                r[1] = r[2] = -p / 3.0 - (S + T) / 2.0;
        }
        else
        {
            // D below zero implies Q below zero, so the root is real. Rounding can still push the
            // ratio just past 1, where acos would give NaN.
            const double ratio = std::clamp(R / std::sqrt(-Q * Q * Q), -1.0, 1.0);
            const double theta = std::acos(ratio);
            const double k = 2.0 * std::sqrt(-Q);
            // The three roots lie a third of a turn apart on one cosine. For roots 0.25, 0.5 and
            // 0.75: p = -1.5, R = 0, theta is a quarter turn and k about 0.2887, so the slots get
            // 0.75, 0.25 and 0.5, to be sorted below.
            r[0] = k * std::cos(theta / 3.0) - p / 3.0;
            r[1] = k * std::cos((theta + 6.2831854820251465) / 3.0) - p / 3.0;
            r[2] = k * std::cos((theta + 12.566370964050293) / 3.0) - p / 3.0;
        }
    }

    for (double& t : r)
    {
        // Polishing comes before the range check, so a root that rounding put just outside 0..1
        // can still move back in.
        if (std::isfinite(t))
            t = PolishRoot(t, a, b, c, d);
        // Written negated so that NaN also becomes -1.
        if (!(t >= 0.0 && t <= 1.0))
            t = -1.0;
    }
    // Two passes sort three slots: roots ascending, -1 at the back. From -1, 0.7, 0.2 the first
    // pass makes 0.7, 0.2, -1 and the second 0.2, 0.7, -1.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int j = 0; j < 2; ++j)
        {
            const bool lhsValid = r[j] != -1.0;
            const bool rhsValid = r[j + 1] != -1.0;
            if ((!lhsValid && rhsValid) || (lhsValid && rhsValid && r[j] > r[j + 1]))
                std::swap(r[j], r[j + 1]);
        }
    }
    for (int i = 0; i < 3; ++i)
        roots[i] = float(r[i]);
}

bool IntersectSegmentBezier(const Point2& a, const Point2& b, const Point2* c, CurvePointList& points,
                            QList<float>& params)
{
    // First tests the ends of each shape against the other, since a touch there can slip past the
    // root search through rounding. `points` and `params` grow in step. One touch may be recorded
    // twice, once here and once as a root.
    float t = 0.0f;
    if (BezierClosestPoint(a, c, &t) < 0.0001f && t >= 0.0f && t <= 1.0f)
    {
        points.append(a);
        params.append(t);
    }
    if (BezierClosestPoint(b, c, &t) < 0.0001f && t >= 0.0f && t <= 1.0f)
    {
        points.append(b);
        params.append(t);
    }
    float along = 0.0f;
    if (DistanceToLine(c[0], a, b, &along) < 0.0001f && along >= 0.0f && along <= 1.0f)
    {
        points.append(c[0]);
        params.append(0.0f);
    }
    if (DistanceToLine(c[3], a, b, &along) < 0.0001f && along >= 0.0f && along <= 1.0f)
    {
        points.append(c[3]);
        params.append(1.0f);
    }

    // The signed distance of the power-form curve from the line ab.
    const Point2 dir = b - a;
    // Cross product with the segment's direction. It is the distance times the length of ab, and
    // that factor does not move the roots.
    const auto across = [&dir](const Point2& v) { return v.x * dir.y - v.y * dir.x; };
    const Point2 k3 = -c[0] + c[1] * 3.0f - c[2] * 3.0f + c[3];
    const Point2 k2 = c[0] * 3.0f - c[1] * 6.0f + c[2] * 3.0f;
    const Point2 k1 = (c[1] - c[0]) * 3.0f;
    const Point2 k0 = c[0] - a;
    float roots[3];
    SolveCubicUnit(across(k3), across(k2), across(k1), across(k0), roots);

    for (const float root : roots)
    {
        // Also drops the -1 of unused slots.
        if (root < 0.0f || root > 1.0f)
            continue;
        const Point2 p = BezierPoint(c[0], c[1], c[2], c[3], root);
        // An axis along which the segment hardly extends is not checked here; the distance test
        // below covers it.
        if (std::fabs(b.x - a.x) > 0.0001f
            && (p.x < std::min(a.x, b.x) - 0.0004f || p.x > std::max(a.x, b.x) + 0.0004f))
            continue;
        if (std::fabs(b.y - a.y) > 0.0001f
            && (p.y < std::min(a.y, b.y) - 0.0004f || p.y > std::max(a.y, b.y) + 0.0004f))
            continue;
        if (!(DistanceToSegment(p, a, b) < 0.0008f))
            continue;
        points.append(p);
        params.append(root);
    }
    // Points already in the list on entry count too, so the answer speaks for this call alone only
    // when the list came in empty.
    return !points.isEmpty();
}

bool SegmentTouchesBezier(const Point2& a, const Point2& b, const Point2* c, CurvePointList& points,
                          QList<float>& params)
{
    IntersectSegmentBezier(a, b, c, points, params);
    // Far stricter than the 0.0008 that IntersectSegmentBezier accepts, and applied to the whole
    // list, including points the caller had in it.
    for (const Point2& p : std::as_const(points))
        if (DistanceToSegment(p, a, b) <= 1e-5f)
            return true;
    return false;
}

bool BezierBoundsOverlap(const Point2* curveA, const Point2* curveB)
{
    // Each box holds its whole curve, so boxes apart prove that there is no crossing; overlapping
    // boxes prove nothing yet.
    return SplitBounds(curveA).Intersects(SplitBounds(curveB));
}

bool IntersectBeziers(const Point2* curveA, const Point2* curveB, float tol, CurvePointList& points,
                      QList<float>& params, float t0, float t1)
{
    // t0 and t1 are the parameters at the ends of curveA; `params` receives positions on curveA
    // and none on curveB.
    if (!BezierBoundsOverlap(curveA, curveB))
        return false;
    return IntersectBeziersStep(curveA, curveB, tol, points, params, t0, t1, 0);
}

bool IntersectBeziersStep(const Point2* A, const Point2* B, float tol, CurvePointList& points, QList<float>& params,
                          float t0, float t1, int depth)
{
    // Remembers the length so that the result speaks only of points added by this call and those
    // below it.
    const qsizetype entry = points.size();
    if (depth > 24)
        return false;
    if (depth < 2)
    {
        // Curves whose control points all agree within 0.001 overlap along their length;
        // descending would meet boxes that overlap at every level and no single crossing.
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = (A[i] - B[i]).LengthSquared() < 1e-6f;
        if (same)
            return false;
    }

    const float tol2 = tol * tol;
    if (BezierIsFlat(A[0], A[1], A[2], A[3], tol2) && BezierIsFlat(B[0], B[1], B[2], B[3], tol2))
    {
        // Pieces that begin together (a shared start or handle) are left to
        // the neighbouring piece, which meets the point at its end; this keeps
        // one record per crossing on a split point.
        if (A[0] == B[0] || A[0] == B[1] || A[1] == B[0] || A[1] == B[1])
            return false;
        Point2 x;
        float u = 0.0f;
        float v = 0.0f;
        if (!IntersectSegments(A[0], A[3], B[0], B[3], &x, &u, &v))
            return false;
        const Point2 chord = A[3] - A[0];
        // Position along A's chord, mapped linearly into A's range: 0.4 along a piece from 0.5 to
        // 0.75 is t = 0.6. Both pieces are flat here, so chord and curve nearly agree.
        const float along = (x - A[0]).Dot(chord) / chord.LengthSquared();
        const float t = t0 + along * (t1 - t0);
        // Leaves out crossings at the very ends of the whole curve, parameters 0 and 1.
        if (t > 1e-5f && t < 0.99999f)
        {
            points.append(x);
            params.append(t);
            return true;
        }
        return false;
    }

    Point2 al[4], ar[4], bl[4], br[4];
    const float tm = t0 + (t1 - t0) * 0.5f;
    const auto visit = [&](const Point2* a, const Point2* b, float lo, float hi) {
        if (BezierBoundsOverlap(a, b))
            IntersectBeziersStep(a, b, tol, points, params, lo, hi, depth + 1);
    };
    // The first two levels halve both curves and try the four pairs; after that only the piece
    // with the longer chord is halved, which keeps the two similar in size and the number of pairs
    // low.
    if (depth < 2)
    {
        BezierSplitHalf(A, al, ar);
        BezierSplitHalf(B, bl, br);
        visit(al, bl, t0, tm);
        visit(al, br, t0, tm);
        visit(ar, bl, tm, t1);
        visit(ar, br, tm, t1);
    }
    else if ((A[0] - A[3]).LengthSquared() < (B[0] - B[3]).LengthSquared())
    {
        // Halving B leaves A's parameter range as it is, since B's own parameters are not tracked.
        BezierSplitHalf(B, bl, br);
        visit(A, bl, t0, t1);
        visit(A, br, t0, t1);
    }
    else
    {
        BezierSplitHalf(A, al, ar);
        visit(al, B, t0, tm);
        visit(ar, B, tm, t1);
    }
    return points.size() > entry;
}

bool BezierSelfIntersections(const Point2* curve, float tol, CurvePointList& points, QList<float>& params)
{
    Point2 left[4];
    Point2 right[4];
    // A curve that crosses itself is treated as two halves crossing. IntersectBeziersStep records
    // parameters of its first curve only, so the search runs both ways: once for positions in
    // 0..0.5 and once for 0.5..1, which gives both parameters of a crossing.
    BezierSplitHalf(curve, left, right);
    CurvePointList leftPoints;
    CurvePointList rightPoints;
    QList<float> leftParams;
    QList<float> rightParams;
    if (BezierBoundsOverlap(left, right))
        IntersectBeziersStep(left, right, tol, leftPoints, leftParams, 0.0f, 0.5f, 0);
    if (BezierBoundsOverlap(right, left))
        IntersectBeziersStep(right, left, tol, rightPoints, rightParams, 0.5f, 1.0f, 0);

    const qsizetype entry = points.size();
    const auto take = [&](const CurvePointList& pts, const QList<float>& ts) {
        for (qsizetype i = 0; i < pts.size(); ++i)
        {
            // The halves share their split point; a meeting exactly there is the joint and not a
            // crossing.
            if (ts[i] == 0.5f)
                continue;
            points.append(pts[i]);
            params.append(ts[i]);
        }
    };
    take(leftPoints, leftParams);
    take(rightPoints, rightParams);
    return points.size() > entry;
}

void LineAsBezier(const Point2& p, const Point2& q, Point2* out4)
{
    // Handles at the thirds make the parameter run evenly: t = 0.25 is a quarter of the way from p
    // to q.
    out4[0] = p;
    out4[1] = p + (q - p) / 3.0f;
    out4[2] = p + (q - p) * (2.0f / 3.0f);
    out4[3] = q;
}

bool RefineCurveCrossing(const Point2* a, const Point2* b, float& ta, float& tb, Point2& point)
{
    struct D2
    {
        double x, y;
    };
    const auto eval = [](const Point2* c, double t, D2& p, D2& d)
    {
        const double u = 1.0 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        p.x = b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x;
        p.y = b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y;
        const double d0 = 3 * u * u, d1 = 6 * u * t, d2 = 3 * t * t;
        d.x = d0 * (c[1].x - c[0].x) + d1 * (c[2].x - c[1].x) + d2 * (c[3].x - c[2].x);
        d.y = d0 * (c[1].y - c[0].y) + d1 * (c[2].y - c[1].y) + d2 * (c[3].y - c[2].y);
    };
    // Newton's method in double on both parameters at once. ta, tb and `point` are written only at
    // the end, so a false return leaves the caller's values whole.
    double s = ta;
    double t = tb;
    D2 pa{}, da{}, pb{}, db{};
    eval(a, s, pa, da);
    eval(b, t, pb, db);
    const double startGap = std::hypot(pa.x - pb.x, pa.y - pb.y);
    double gap = startGap;
    for (int step = 0; step < 12 && gap > 1e-10; ++step)
    {
        // Solve da * ds - db * dt = pb - pa.
        const double det = da.x * -db.y - -db.x * da.y;
        // Parallel tangents, or a curve standing still at this point, leave no single step to
        // take.
        if (std::fabs(det) < 1e-14)
            return false;
        const double rx = pb.x - pa.x;
        const double ry = pb.y - pa.y;
        s += (rx * -db.y - -db.x * ry) / det;
        t += (da.x * ry - da.y * rx) / det;
        // A step may pass an end by 0.01, since a crossing at an end can overshoot on the way; the
        // clamp below brings the parameters back. The negated form also stops on NaN.
        if (!(s > -0.01 && s < 1.01 && t > -0.01 && t < 1.01))
            return false;
        eval(a, s, pa, da);
        eval(b, t, pb, db);
        gap = std::hypot(pa.x - pb.x, pa.y - pb.y);
    }
    const Point2 refined(float((pa.x + pb.x) * 0.5), float((pa.y + pb.y) * 0.5));
    // A step that wandered off to another crossing is no polish.
    if (!(gap <= startGap) || (refined - point).Length() > 0.05f)
        return false;
    ta = float(std::clamp(s, 0.0, 1.0));
    tb = float(std::clamp(t, 0.0, 1.0));
    point = refined;
    return true;
}

// ---- Arcs ----

bool FitArcToBezier(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3, QPointF* centre,
                    double* radius)
{
    return FitArc(p0, c1, c2, p3, centre, radius);
}

bool FitArcToBezier(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, Point2* centre,
                    float* radius)
{
    return FitArc(p0, c1, c2, p3, centre, radius);
}

bool FitArcToCubic(const Point2& p0, const Point2& c0, const Point2& c1, const Point2& p1, Point2& centre,
                   float& radius)
{
    return FitArc(p0, c0, c1, p1, &centre, &radius);
}

void AppendArcPiece(const Point2& c, float r, float a0, float a1, CurvePointList& list)
{
    // Builds the arc symmetric to the x axis, from -h to h, and turns it to its middle angle m.
    // The handle factor k equals 4/3 * tan(h / 2), about 0.5523 for a quarter circle. Each piece
    // appends four points, so neighbours repeat the shared end, and a negative sweep turns the
    // signs of sh and k along with h.
    const float h = (a1 - a0) * 0.5f;
    const float sh = std::sin(h);
    const float ch = std::cos(h);
    // A zero sweep would make the handle length 0/0; its handles sit on the ends.
    const float k = sh == 0.0f ? 0.0f : (1.0f - ch) * 1.3333334f / sh;
    const float m = a0 + h;
    const float hx = r * ch + k * r * sh;
    const float hy = k * r * ch - r * sh;
    list.append(c + Point2(std::cos(a0), std::sin(a0)) * r);
    list.append(c + Rotated(Point2(hx, hy), m));
    list.append(c + Rotated(Point2(hx, -hy), m));
    list.append(c + Point2(std::cos(a1), std::sin(a1)) * r);
}

int AppendArcAsBeziers(const Point2& centre, float radius, float startAngle, float endAngle, CurvePointList& list)
{
    // More than a full turn is cut to one. A sweep of almost nothing, or NaN, appends nothing; the
    // result is still the number of pieces in the whole list, earlier ones included.
    const float sweep = std::min(std::fabs(endAngle - startAngle), 6.2831855f);
    const float dir = endAngle > startAngle ? 1.0f : -1.0f;
    if (!(sweep > 1e-5f))
        return int(list.size() / 4);
    int n = 0;
    // Counts pieces of at most a quarter turn; a rest below 1e-5 opens no further piece. A sweep
    // of 3.5 leaves 3.5, 1.93 and 0.36, so n is 3 and each piece spans about 1.167.
    for (float rest = sweep; !(rest < 1e-5f); rest -= 1.5707964f)
        ++n;
    const float step = sweep / float(n) + 1e-10f;
    float angle = startAngle;
    float rest = sweep;
    for (int i = 0; i < n; ++i)
    {
        // The last piece takes what is left, so rounding in the steps does not add up at the end
        // angle.
        const float span = i == n - 1 ? rest : step;
        const float next = angle + dir * span;
        AppendArcPiece(centre, radius, angle, next, list);
        angle = next;
        rest -= span;
    }
    return int(list.size() / 4);
}

namespace
{
// Point2::Length of a - b, here where the fits call it for every point.
inline float DistanceOf(const Point2& a, const Point2& b)
{
    // Distances below about 3e-6 count as zero.
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float sq = x * x + y * y;
    return double(sq) < 1e-11 ? 0.0f : std::sqrt(sq);
}
} // namespace

float FitCircleToPoints(const CurvePointList& pts, Point2* centre, float* radius, float* error)
{
    const qsizetype n = pts.size();
    // The return value 1e23 means "no circle". `error` is 0 here all the same, so a caller has to
    // judge by the return value.
    if (n < 2)
    {
        if (centre)
            *centre = Point2();
        if (radius)
            *radius = 0.0f;
        if (error)
            *error = 0.0f;
        return 1e23f;
    }
    const Point2 f = pts[0];
    const Point2 mid = pts[n / 2];
    const Point2 lst = pts[n - 1];
    const Point2 m1 = (f + mid) * 0.5f;
    const Point2 m2 = (mid + lst) * 0.5f;
    // m1 to m1b and m2 to m2b are the perpendicular bisectors of two chords, which meet in the
    // centre. With two points, mid and lst are the same, the second line shrinks to a point and no
    // centre is found.
    const Point2 m1b = m1 + Point2(mid.y - f.y, -(mid.x - f.x));
    const Point2 m2b = m2 + Point2(lst.y - mid.y, -(lst.x - mid.x));

    Point2 c;
    float rad = 0.0f;
    float err = 0.0f;
    float fit = 1e23f;
    if (IntersectLines(m1, m1b, m2, m2b, &c))
    {
        float sum = 0.0f;
        for (const Point2& p : pts)
            sum += DistanceOf(c, p);
        rad = sum / float(n);
        for (qsizetype i = 0; i < n; ++i)
        {
            err = std::max(err, std::fabs(DistanceOf(c, pts[i]) - rad));
            // The middle of each chord counts too, so points far apart fit badly even when they
            // lie exactly on a circle: at radius 10, a chord of length 10 has its middle 1.34
            // inside.
            if (i + 1 < n)
                err = std::max(err, std::fabs(DistanceOf(c, (pts[i] + pts[i + 1]) * 0.5f) - rad));
        }
        fit = err;
        if (err >= 1e23f)
        {
            c = Point2();
            rad = 0.0f;
            err = 0.0f;
            fit = 1e23f;
        }
    }
    else
    {
        c = Point2();
    }

    // Points that turn back around the centre do not form one arc.
    const float s0 = (pts[1].y - pts[0].y) * (pts[0].x - c.x) - (pts[1].x - pts[0].x) * (pts[0].y - c.y);
    for (qsizetype i = 1; i + 1 < n; ++i)
    {
        // Its sign tells which way the step from point i turns about the centre; it must match
        // that of the first step, with zero taken as not negative.
        const float si = (pts[i].x - c.x) * (pts[i + 1].y - pts[i].y) - (pts[i + 1].x - pts[i].x) * (pts[i].y - c.y);
        if ((si < 0.0f) != (s0 < 0.0f))
        {
            // This exit leaves centre and radius as the caller had them.
            if (error)
                *error = 1e23f;
            return 1e23f;
        }
    }
    if (centre)
        *centre = c;
    if (radius)
        *radius = rad;
    if (error)
        *error = err;
    return fit;
}

namespace
{
void SubdivideMidpointsStep(const QPointF& a0, const QPointF& a1, const QPointF& a2, const QPointF& a3,
                            double toleranceSq, bool first, int depth, QList<QPointF>& out)
{
    const QPointF m01 = (a0 + a1) * 0.5;
    const QPointF m12 = (a1 + a2) * 0.5;
    const QPointF m23 = (a2 + a3) * 0.5;
    const QPointF m012 = (m01 + m12) * 0.5;
    const QPointF m123 = (m12 + m23) * 0.5;
    const QPointF m = (m012 + m123) * 0.5;
    const QPointF dm = m - (a0 + a3) * 0.5;
    const QPointF span = a0 - a3;
    // On the first level, ends further apart than about 1.41 times the tolerance force a split
    // even for a straight curve, which then gives points at a quarter, half and three quarters.
    const bool split = dm.x() * dm.x() + dm.y() * dm.y() > toleranceSq ||
                       (first && span.x() * span.x() + span.y() * span.y() > 2.0 * toleranceSq);
    // A tolerance of 0 would otherwise split for ever.
    constexpr int MaxDepth = 16;
    // At the last depth the midpoint is still added, unlike in FlattenStep, so a tolerance of 0
    // gives at most 131071 points.
    if (split && depth < MaxDepth)
    {
        SubdivideMidpointsStep(a0, m01, m012, m, toleranceSq, false, depth + 1, out);
        out.append(m);
        SubdivideMidpointsStep(m, m123, m23, a3, toleranceSq, false, depth + 1, out);
    }
    else
    {
        out.append(m);
    }
}
} // namespace

void SubdivideCurveMidpoints(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3,
                             double toleranceSq, bool first, QList<QPointF>& out)
{
    // Adds inner points only, so p0 and p3 are up to the caller. The tolerance comes in already
    // squared, unlike in FlattenBezier.
    SubdivideMidpointsStep(p0, c1, c2, p3, toleranceSq, first, 0, out);
}
