/*
 * Turns a spline held as degree, knots, control points and weights into cubic Bezier pieces or
 * into sampled points. Prepare settles the knots and sets the start and range that Evaluate and
 * ClampToRange read, so it has to come before ToBeziers and Sample. IsValid checks the lists and
 * gives the reason when they make no curve. ToBeziers refines the knots until the control points
 * themselves form the pieces, and returns false for curves it does not take. Sample walks the
 * parameter range through Evaluate and lets Subdivide add points where the curve bends.
 */
#include "formats/dxf/NurbsCurve.h"

#include "CoreGui/foundation/BezierMath.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <vector>

void NurbsCurve::Note(const QString& text) const
{
    if (log)
        log->append(text);
}

bool NurbsCurve::IsValid(QString& reason) const
{
    const qsizetype n = points.size();
    if (degree < 1 || degree >= n)
    {
        reason = QStringLiteral("spline degree %1 with %2 control points has no curve").arg(degree).arg(n);
        return false;
    }
    if (knots.size() != n + degree + 1)
    {
        reason = QStringLiteral("spline with %1 knots for %2 control points of degree %3 has no curve")
                     .arg(knots.size())
                     .arg(n)
                     .arg(degree);
        return false;
    }
    for (qsizetype i = 1; i < knots.size(); ++i)
    {
        if (!std::isfinite(knots.at(i)) || knots.at(i) < knots.at(i - 1))
        {
            reason = QStringLiteral("spline knots are not ascending");
            return false;
        }
    }
    // Equal knots end here, and so does a NaN first knot, since comparing with it in the loop
    // above gave false.
    if (!(knots.last() - knots.first() > 0.0))
    {
        reason = QStringLiteral("spline knots span no parameter range");
        return false;
    }
    for (double w : weights)
    {
        if (!(w > 0.0) || !std::isfinite(w))
        {
            reason = QStringLiteral("spline weight %1 is not positive").arg(w);
            return false;
        }
    }
    return true;
}

namespace
{
// Knots of one even spacing whose ends are not clamped: the knot vector a
// writer gives a periodic curve whose control points already wrap round.
bool UnclampedUniform(const QList<double>& knots, qint32 d)
{
    const qsizetype count = knots.size();
    if (d < 1 || count < 2 * d + 2)
        return false;
    const double span = knots.at(1) - knots.at(0);
    if (!(span > 0.0))
        return false;
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(knots.last() - knots.first()));
    for (qsizetype i = 2; i < count; ++i)
    {
        if (std::fabs(knots.at(i) - knots.at(i - 1) - span) > tolerance)
            return false;
    }
    return true;
}

// A list whose items before a gap stand in `front` and those after it, last
// first, in `back`: an insertion costs the distance from the last one.
template <typename T> class GapList
{
public:
    explicit GapList(const QList<T>& items) : front(items.cbegin(), items.cend()) {}
    qsizetype size() const { return qsizetype(front.size() + back.size()); }
    // `back` runs backwards, so item i sits at size - 1 - i: with three items in front and two
    // behind, item 3 is back[1] and item 4 is back[0].
    const T& at(qsizetype i) const { return i < Gap() ? front[size_t(i)] : back[size_t(size() - 1 - i)]; }
    T& operator[](qsizetype i) { return i < Gap() ? front[size_t(i)] : back[size_t(size() - 1 - i)]; }
    void insert(qsizetype i, const T& value)
    {
        MoveGap(i);
        front.push_back(value);
    }
    QList<T> take()
    {
        MoveGap(size());
        QList<T> out(front.cbegin(), front.cend());
        front.clear();
        return out;
    }

private:
    qsizetype Gap() const { return qsizetype(front.size()); }
    void MoveGap(qsizetype i)
    {
        while (Gap() > i)
        {
            back.push_back(front.back());
            front.pop_back();
        }
        while (Gap() < i)
        {
            front.push_back(back.back());
            back.pop_back();
        }
    }
    std::vector<T> front;
    std::vector<T> back;
};

// Knot insertion as NurbsCurve::InsertKnot does it, on lists that keep a
// gap at the last insertion, so that knots inserted from left to right cost
// a span each rather than the whole curve.
class KnotInserter
{
public:
    // Works on copies, so the curve stays as it was until Finish, also when an Insert fails
    // halfway through a series.
    explicit KnotInserter(NurbsCurve& curve)
        : c(curve), knots(curve.knots), points(curve.points), weights(curve.weights)
    {
    }
    qsizetype KnotCount() const { return knots.size(); }
    qsizetype PointCount() const { return points.size(); }
    double Knot(qsizetype i) const { return knots.at(i); }

    // The first span k with knot k < t <= knot k + 1, looked for from
    // `from` on (no earlier span may hold t); false when none does.
    bool Insert(double t, qsizetype from)
    {
        const qint32 d = c.degree;
        const qsizetype n = points.size();
        const qsizetype limit = std::min<qsizetype>(knots.size(), n + d + 1);
        qsizetype k = -1;
        for (qsizetype i = std::max<qsizetype>(from, 0); i + 1 < limit; ++i)
        {
            // The left side is strict, so a t equal to an existing knot is placed in front of that
            // run; a t at or below the first knot finds no span.
            if (knots.at(i) < t && t <= knots.at(i + 1))
            {
                k = i;
                break;
            }
        }
        if (k < 0)
            return false;
        // Q_i for k - d < i <= k from the old points; Q_(k+1) is the old P_k.
        const qsizetype first = std::max<qsizetype>(k - d + 1, 0);
        // At most d points change, and ToBeziers has refused degrees above 3, so four places are
        // enough. They are gathered apart because each new point needs the old one before it.
        QPointF q[4];
        double w[4];
        for (qsizetype i = first; i <= k; ++i)
        {
            const double denominator = knots.at(i + d) - knots.at(i);
            const double a = denominator == 0.0 ? 0.0 : (t - knots.at(i)) / denominator;
            QPointF& qi = q[i - first];
            double& wi = w[i - first];
            if (a == 0.0)
            {
                qi = points.at(i - 1);
                wi = weights.at(i - 1);
            }
            else if (a == 1.0)
            {
                qi = points.at(i);
                wi = weights.at(i);
            }
            else
            {
                qi = points.at(i - 1) * (1.0 - a) + points.at(i) * a;
                wi = weights.at(i - 1) * (1.0 - a) + weights.at(i) * a;
            }
        }
        const QPointF last = points.at(k);
        const double lastWeight = weights.at(k);
        for (qsizetype i = first; i <= k; ++i)
        {
            points[i] = q[i - first];
            weights[i] = w[i - first];
        }
        points.insert(k + 1, last);
        weights.insert(k + 1, lastWeight);
        knots.insert(k + 1, t);
        return true;
    }

    void Finish()
    {
        c.knots = knots.take();
        c.points = points.take();
        c.weights = weights.take();
    }

private:
    NurbsCurve& c;
    GapList<double> knots;
    GapList<QPointF> points;
    GapList<double> weights;
};
} // namespace

// Settles which parameter range the curve covers. A wrapped curve keeps its unclamped knots and
// covers knots d to n: a cubic with 7 points and knots 0 to 10 runs from 3 to 7. Otherwise the
// outer d knots at either end are set to their inner neighbour, so knots 0 to 7 with 4 points
// become 3 3 3 3 4 4 4 4.
void NurbsCurve::Prepare(bool periodicCurve, bool closedCurve)
{
    periodic = periodicCurve;
    const qint32 d = degree;
    const qint32 count = qint32(knots.size());
    wrapped = periodicCurve && closedCurve && count == points.size() + d + 1 && UnclampedUniform(knots, d);
    if (wrapped)
    {
        start = knots.at(d);
        range = knots.at(points.size()) - start;
        if (weights.size() != points.size())
            weights = QList<double>(points.size(), 1.0);
        return;
    }
    if (count > d && d > 0)
    {
        const double first = knots.at(d);
        const double last = knots.at(count - d - 1);
        for (qint32 i = 0; i < d; ++i)
        {
            knots[i] = first;
            knots[count - 1 - i] = last;
        }
    }
    start = knots.isEmpty() ? 0.0 : (periodic && d < count ? knots.at(d) : knots.first());
    range = knots.isEmpty() ? 0.0 : knots.last() - start;
    if (weights.size() != points.size())
        weights = QList<double>(points.size(), 1.0);
    if (periodic && d >= 1 && d <= points.size() && d <= knots.size())
    {
        points.append(points.mid(0, d));
        weights.append(weights.mid(0, d));
        knots.append(knots.mid(0, d));
    }
}

bool NurbsCurve::ToBeziers()
{
    QElapsedTimer timer;
    timer.start();
    beziers.clear();
    const qint32 d = degree;
    if (d > 3)
    {
        Note(QStringLiteral("degree == %1").arg(d));
        return false;
    }
    // A rational curve has in general no exact form in plain Bezier pieces, and knot insertion
    // here blends points and weights separately, which holds only for equal weights.
    for (double w : std::as_const(weights))
    {
        if (w != 1.0)
        {
            Note(QStringLiteral("non-uniform weights"));
            return false;
        }
    }
    if (wrapped && !ClampToRange())
        return false;
    // s is the first real span. Later ones the loop meets may equal it or be twice as long: knots
    // 0 1 3 4 set `doubles` for the span of 2, whereas a span of 1.5 ends with a note and false.
    // Spans up to 1e-7 count as repeated knots.
    double s = 0.0;
    bool doubles = false;
    for (qsizetype i = 1; i < points.size() && i < knots.size(); ++i)
    {
        const double span = knots.at(i) - knots.at(i - 1);
        if (!(span > 1e-7))
            continue;
        if (s == 0.0)
        {
            s = span;
            continue;
        }
        if (std::fabs(span - s) <= 1e-7)
            continue;
        if (std::fabs(span / s - 2.0) <= 1e-7)
        {
            doubles = true;
            continue;
        }
        Note(QStringLiteral("uneven knot spacing, %1 vs %2 == %3").arg(s).arg(span).arg(span - s));
        return false;
    }
    // The knots go in left to right, each touching only the points of its
    // own span: the lists keep a gap where the last insertion was.
    KnotInserter inserter(*this);
    if (doubles)
    {
        // The header has no increment, because after an insertion position i holds the new knot
        // and is looked at again. With s = 1, knots 1 and 3 become 1, 2, 3.
        for (qsizetype i = 1; i < inserter.PointCount() && i < inserter.KnotCount();)
        {
            const double span = inserter.Knot(i) - inserter.Knot(i - 1);
            if (span > 1e-7 && std::fabs(span / s - 2.0) <= 1e-7)
            {
                if (!inserter.Insert(inserter.Knot(i - 1) + s, i - 1))
                    return false;
                continue; // the same position again, now an even span
            }
            ++i;
        }
    }
    // Every run of equal knots to multiplicity d + 1: the control points then
    // fall into one group of d + 1 per span.
    auto raise = [&inserter, d](qsizetype runStart, qsizetype runEnd)
    {
        const double value = inserter.Knot(runEnd);
        // A single inner knot of a cubic gets three more. The search starts one knot before the
        // run, because that span is the one ending at the value.
        for (qsizetype m = runEnd - runStart + 1; m < d + 1; ++m)
        {
            if (!inserter.Insert(value, runStart - 1))
                return false;
        }
        return true;
    };
    qsizetype runStart = 0;
    for (qsizetype i = 0; i + 1 < inserter.KnotCount(); ++i)
    {
        if (inserter.Knot(i + 1) - inserter.Knot(i) > 1e-7)
        {
            const qsizetype before = inserter.KnotCount();
            if (!raise(runStart, i))
                return false;
            // Moves i to the last knot of the run after it has grown: a run standing alone at
            // index 4 gains three knots, so i becomes 7 and the next run starts at 8.
            i += inserter.KnotCount() - before;
            runStart = i + 1;
        }
    }
    if (inserter.KnotCount() > 0 && !raise(runStart, inserter.KnotCount() - 1))
        return false;
    inserter.Finish();

    auto p = [this](qsizetype i) { return Point2(points.at(i)); };
    if (d == 3)
    {
        for (qsizetype i = 0; i + 3 < points.size(); i += 4)
            beziers << p(i) << p(i + 1) << p(i + 2) << p(i + 3);
    }
    else if (d == 2)
    {
        for (qsizetype i = 0; i + 2 < points.size(); i += 3)
        {
            const Point2 p0 = p(i), p1 = p(i + 1), p2 = p(i + 2);
            // A middle point within 0.0001 of the chord's midpoint makes a straight piece, written
            // with its handles on the ends. Any other quadratic is raised to a cubic by placing
            // the handles two thirds of the way from each end to p1: (0, 0), (3, 3), (6, 0) gives
            // handles (2, 2) and (4, 2).
            if (((p0 + p2) * 0.5f - p1).Length() <= 0.0001f)
                beziers << p0 << p0 << p2 << p2;
            else
                beziers << p0 << p0 + (p1 - p0) * (2.0f / 3.0f) << p2 + (p1 - p2) * (2.0f / 3.0f) << p2;
        }
    }
    else
    {
        return false;
    }
    if (beziers.isEmpty())
        return false;
    // The wrapped curve ends where it began; rounding must not leave a gap.
    if (wrapped && (beziers.last() - beziers.first()).Length() <= 1e-5f)
        beziers.last() = beziers.first();
    Note(QStringLiteral("NURBS to Bezier: %1").arg(timer.elapsed()));
    return true;
}

// Cuts a wrapped curve down to its range and gives it clamped ends. A cubic with knots 0 to 10 and
// 7 points has a = 3 and b = 7. Raising both to multiplicity 3 gives 15 knots and 11 points; the
// cuts leave 3 3 3 3 4 5 6 7 7 7 7, eleven knots for 7 points.
bool NurbsCurve::ClampToRange()
{
    const qint32 d = degree;
    const double a = start;
    const double b = start + range;
    auto multiplicity = [this](double value)
    {
        qint32 m = 0;
        for (double k : std::as_const(knots))
            m += k == value ? 1 : 0;
        return m;
    };
    // Both ends to multiplicity d: the curve then passes through a control
    // point there and what lies outside can go.
    for (qint32 m = multiplicity(a); m < d; ++m)
    {
        if (!InsertKnot(a))
            return false;
    }
    for (qint32 m = multiplicity(b); m < d; ++m)
    {
        if (!InsertKnot(b))
            return false;
    }
    const qsizetype fa = knots.indexOf(a);
    if (fa < 1)
        return false;
    // At a the basis functions fa - 1 .. fa + d - 1 are the live ones.
    knots = knots.mid(fa - 1);
    // Only d copies of a are there; the knot before them is kept and overwritten to make d + 1.
    // The end at b is finished the same way.
    knots[0] = a;
    points = points.mid(fa - 1);
    weights = weights.mid(fa - 1);
    const qsizetype fb = knots.indexOf(b);
    if (fb < 1 || fb + d >= knots.size())
        return false;
    knots = knots.mid(0, fb + d + 1);
    knots.last() = b;
    points = points.mid(0, fb);
    weights = weights.mid(0, fb);
    return knots.size() == points.size() + d + 1;
}

// Adds the knot t without changing the curve, rebuilding the lists whole. Points up to k - d stay,
// the next d are blended from neighbours, and the rest move up by one. Degree 2 with knots 0 0 0 2
// 2 2 and t = 1 has k = 2: P0 P1 P2 become P0, the middles of P0 P1 and P1 P2, and P2.
bool NurbsCurve::InsertKnot(double t)
{
    const qint32 d = degree;
    const qint32 n = qint32(points.size());
    const qint32 limit = std::min<qint32>(qint32(knots.size()), n + d + 1);
    qint32 k = -1;
    for (qint32 i = 0; i + 1 < limit; ++i)
    {
        if (knots.at(i) < t && t <= knots.at(i + 1))
        {
            k = i;
            break;
        }
    }
    if (k < 0)
        return false;
    QList<QPointF> q;
    QList<double> w;
    q.reserve(n + 1);
    w.reserve(n + 1);
    for (qint32 i = 0; i <= n; ++i)
    {
        if (i <= k - d)
        {
            q.append(points.at(i));
            w.append(weights.at(i));
        }
        else if (i <= k)
        {
            const double denominator = knots.at(i + d) - knots.at(i);
            const double a = denominator == 0.0 ? 0.0 : (t - knots.at(i)) / denominator;
            if (a == 0.0)
            {
                q.append(points.at(i - 1));
                w.append(weights.at(i - 1));
            }
            else if (a == 1.0)
            {
                q.append(points.at(i));
                w.append(weights.at(i));
            }
            else
            {
                q.append(points.at(i - 1) * (1.0 - a) + points.at(i) * a);
                w.append(weights.at(i - 1) * (1.0 - a) + weights.at(i) * a);
            }
        }
        else
        {
            q.append(points.at(i - 1));
            w.append(weights.at(i - 1));
        }
    }
    knots.insert(k + 1, t);
    points = q;
    weights = w;
    return true;
}

// Needs ascending knots between low and high. For 0 0 0 0 1 2 both t = 0.5 and t = 1 give 4; if
// all of them are below t, high comes back.
qint32 NurbsCurve::FindSpan(double t, const QList<double>& knots, qint32 low, qint32 high)
{
    low = std::max<qint32>(low, 0);
    high = std::min<qint32>(high, qint32(knots.size()));
    // The first index whose knot is not below t.
    while (low < high)
    {
        const qint32 mid = low + (high - low) / 2;
        if (knots.at(mid) < t)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

double NurbsCurve::Basis(qint32 i, qint32 p, double t) const
{
    const qint32 count = qint32(knots.size());
    if (i < 0 || p < 0 || i + p + 1 >= count)
        return 0.0;
    // The Cox-de Boor triangle, bottom up.
    double n[8] = {};
    double* values = n;
    QList<double> big;
    if (p + 1 > 8)
    {
        big.resize(p + 1);
        values = big.data();
    }
    // Each span includes its left knot but not its right one, so at the last knot of a clamped
    // curve all basis functions are 0.
    for (qint32 j = 0; j <= p; ++j)
        values[j] = (knots.at(i + j) <= t && t < knots.at(i + j + 1)) ? 1.0 : 0.0;
    // Repeated knots give 0 / 0 here, which counts as 0.
    auto fraction = [](double numerator, double denominator)
    { return std::fabs(denominator) < 1e-20 ? 0.0 : numerator / denominator; };
    for (qint32 q = 1; q <= p; ++q)
    {
        // One array is enough, as j rises and values[j + 1] still holds the previous level when it
        // is read.
        for (qint32 j = 0; j + q <= p; ++j)
        {
            const qint32 a = i + j;
            const double left = fraction(t - knots.at(a), knots.at(a + q) - knots.at(a)) * values[j];
            const double right =
                fraction(knots.at(a + q + 1) - t, knots.at(a + q + 1) - knots.at(a + 1)) * values[j + 1];
            values[j] = left + right;
        }
    }
    return values[0];
}

Point2 NurbsCurve::Evaluate(double u) const
{
    const double t = start + u * range;
    const qint32 d = degree;
    const qint32 n = qint32(points.size());
    const qint32 span = FindSpan(t, knots, 0, qint32(knots.size()) - d - 1);
    // Basis functions that can be nonzero at t start no earlier than span - d - 1; the loop steps
    // over those that are still 0.
    qint32 first = std::max(span - d - 1, 0);
    while (first < n && Basis(first, d, t) == 0.0)
        ++first;
    if (first >= n)
        first = 0;
    double B = 0, W = 0, X = 0, Y = 0;
    auto add = [&](qint32 i, double b)
    {
        B += b;
        W += weights.at(i) * b;
        X += weights.at(i) * points.at(i).x() * b;
        Y += weights.at(i) * points.at(i).y() * b;
    };
    for (qint32 i = first; i < n; ++i)
    {
        const double b = Basis(i, d, t);
        if (b == 0.0)
            break;
        add(i, b);
    }
    if (std::fabs(B) < 1e-9)
    {
        B = W = X = Y = 0;
        for (qint32 i = 0; i < n; ++i)
            add(i, Basis(i, d, t));
        if (std::fabs(B) < 1e-9)
            return Point2(0.0f, 0.0f);
    }
    return Point2(float(X / W / B), float(Y / W / B));
}

// Takes 2n even steps, 8 of 0.125 for 4 points, and refines each. The last step does not call
// Evaluate, since at u = 1 a clamped curve has no live basis function and would come back as the
// origin; it takes the first sample or the last control point instead.
void NurbsCurve::Sample(float tolerance, bool periodicCurve)
{
    sampled.clear();
    const qint32 n = qint32(points.size());
    if (n < 1)
        return;
    const qint32 m = 2 * n;
    const Point2 first = Evaluate(0.0);
    Point2 previous = first;
    double u0 = 0.0;
    for (qint32 j = 1; j <= m; ++j)
    {
        const double u = double(j) / m;
        Point2 sample;
        if (j < m)
            sample = Evaluate(u);
        else
            sample = periodicCurve ? first : Point2(points.last());
        sampled.append(previous);
        Subdivide(previous, sample, u0, u, tolerance, 0);
        previous = sample;
        u0 = u;
    }
    sampled.append(previous);
}

void NurbsCurve::Subdivide(const Point2& a, const Point2& b, double u0, double u1, float tolerance, int depth)
{
    const double um = (u0 + u1) * 0.5;
    const Point2 pm = Evaluate(um);
    // A runaway curve (or one that never settles) stops here.
    if (!std::isfinite(pm.x) || !std::isfinite(pm.y) || depth >= MaxSubdivisionDepth)
        return;
    bool split = u1 - u0 > 0.33;
    if (!split)
    {
        if ((pm - (a + b) * 0.5f).Length() <= tolerance)
        {
            sampled.append(pm);
            return;
        }
        // Where the speed along the curve varies, the middle can lie far from the chord's midpoint
        // and still on the chord; it then adds nothing and is not stored. The bound is tighter
        // here, 0.015 for a tolerance of 0.1. With a == b there is no line, so the distance to the
        // point counts.
        const float off = a == b ? (pm - a).Length() : DistanceToLine(pm, a, b);
        if (off <= 0.15f * tolerance)
            return;
        split = true;
    }
    // Left half, middle, right half: this order keeps `sampled` sorted along the curve.
    Subdivide(a, pm, u0, um, tolerance, depth + 1);
    sampled.append(pm);
    Subdivide(pm, b, um, u1, tolerance, depth + 1);
}
