/*
 * Checks the curve and line geometry functions against slow reference formulas in double and
 * against cases worked out by hand. The Ref helpers sample a curve densely and know nothing of the
 * functions under test, so agreement means something; four named curves with simple closed forms
 * feed most tables. Each _data slot fills a table and the slot of the same name runs once per row.
 * Several functions exist for float and for double points, and those tests run both on the same
 * input. Outputs often start at -7 or NaN, so that a value left unwritten shows.
 */
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// Holds the control points in order: start, first handle, second handle, end. Being one type, it
// fits in a table column, and data() hands its four adjacent points to functions that take a
// pointer.
struct Cubic
{
    std::array<Point2, 4> p;
    const Point2* data() const { return p.data(); }
};

Cubic MakeCubic(Point2 p0, Point2 c1, Point2 c2, Point2 p3)
{
    return Cubic{{p0, c1, c2, p3}};
}

// Reference geometry in double, written from the textbook formulas.
QPointF Ref(const Cubic& c, double t)
{
    // The four weights sum to 1 for every t. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, which puts
    // Arch at (1.5, 0.75). Nothing clamps t, so values just outside 0 to 1 extend the same
    // polynomial.
    const double m = 1.0 - t;
    const double w[4] = {m * m * m, 3 * m * m * t, 3 * m * t * t, t * t * t};
    double x = 0, y = 0;
    for (int i = 0; i < 4; ++i)
    {
        x += w[i] * c.p[i].x;
        y += w[i] * c.p[i].y;
    }
    return QPointF(x, y);
}

double Dist(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Widens the float point to double first, so the subtraction adds no float rounding of its own.
double Dist(const Point2& a, const QPointF& b)
{
    return Dist(a.ToQPointF(), b);
}

double RefSegmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    // A zero-length segment has l2 = 0; t then stays 0 and the result is the distance to a,
    // without a division by zero.
    const double l2 = QPointF::dotProduct(ab, ab);
    double t = l2 > 0 ? QPointF::dotProduct(p - a, ab) / l2 : 0.0;
    // Clamping turns the distance to the line into the distance to the segment. For p = (5, 1), a
    // = (0, 0), b = (3, 0), t is 15/9, becomes 1, and the result is the square root of 5.
    t = std::clamp(t, 0.0, 1.0);
    return Dist(p, a + ab * t);
}

// Smallest distance from p to the curve by dense sampling and local refinement.
double RefCurveDistance(const Cubic& c, const QPointF& p, double* tOut = nullptr)
{
    // The coarse pass takes 4001 samples to find the right part of the curve. It must be fine
    // enough that the nearest stretch is not missed, because the later search looks only around
    // the best sample.
    const int n = 4000;
    double best = 1e300, bestT = 0;
    for (int i = 0; i <= n; ++i)
    {
        const double t = double(i) / n;
        const double d = Dist(Ref(c, t), p);
        if (d < best)
        {
            best = d;
            bestT = t;
        }
    }
    // The search window reaches one sample step to each side of the best sample and is cut off at
    // the ends of the curve.
    double lo = std::max(0.0, bestT - 1.0 / n), hi = std::min(1.0, bestT + 1.0 / n);
    // Ternary search: each pass drops the third next to the worse probe and keeps two thirds of
    // the window. After 60 passes a window of 0.0005 is down to about 1e-14. It relies on the
    // distance having a single minimum inside the window.
    for (int i = 0; i < 60; ++i)
    {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (Dist(Ref(c, m1), p) < Dist(Ref(c, m2), p))
            hi = m2;
        else
            lo = m1;
    }
    const double t = (lo + hi) / 2;
    if (tOut)
        *tOut = t;
    // Taking the smaller of both results means refinement can never worsen the coarse one. The
    // parameter handed out is the refined one either way.
    return std::min(best, Dist(Ref(c, t), p));
}

// Largest distance from the curve to a polyline, sampled along the curve.
double RefPolylineDeviation(const Cubic& c, const QList<QPointF>& poly)
{
    // Takes the worst, over 2001 curve points, of the distance to the nearest line of the
    // polyline. It measures from curve to polyline and not back, and a list with fewer than two
    // points has no lines and yields 1e300.
    double worst = 0;
    for (int i = 0; i <= 2000; ++i)
    {
        const QPointF q = Ref(c, i / 2000.0);
        double best = 1e300;
        for (qsizetype k = 0; k + 1 < poly.size(); ++k)
            best = std::min(best, RefSegmentDistance(q, poly[k], poly[k + 1]));
        worst = std::max(worst, best);
    }
    return worst;
}

QList<QPointF> ToF(const CurvePointList& l)
{
    QList<QPointF> out;
    for (const Point2& p : l)
        out.append(p.ToQPointF());
    return out;
}

// Takes degrees, counted from the positive x axis towards positive y. The sum is formed in double
// and rounded to float once.
Point2 OnCircle(Point2 c, float r, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return Point2(float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a)));
}

// Takes the angle in radians, unlike OnCircle.
Point2 RotatedAboutOrigin(Point2 p, double a)
{
    return Point2(float(p.x * std::cos(a) - p.y * std::sin(a)), float(p.x * std::sin(a) + p.y * std::cos(a)));
}

// Evenly spaced x values make x = 3t, and y comes to 3t(1 - t). The apex is (1.5, 0.75) at t =
// 0.5. Many expected numbers below follow from these two formulas.
const Cubic Arch = MakeCubic({0, 0}, {1, 1}, {2, 1}, {3, 0});
// Here x = 3t and y = 3t(1 - t)(1 - 2t): above the chord in the first half, below it in the
// second, and on it at t = 0.5.
const Cubic SCurve = MakeCubic({0, 0}, {1, 1}, {2, -1}, {3, 0});
// Symmetric about x = 0.5, with y = 6t(1 - t). The legs cross at (0.5, 0.6), and the top of the
// loop is at y = 1.5.
const Cubic Loop = MakeCubic({0, 0}, {2, 2}, {-1, 2}, {1, 0});
// The handles sit at the thirds, so the curve runs at even speed and t = 0.5 falls on x = 1.5.
const Cubic Straight = MakeCubic({0, 0}, {1, 0}, {2, 0}, {3, 0});

// Checks the layout of a root array: found roots first, ascending and within 0 to 1, then -1 in
// the unused slots. {0.2, -1, -1} passes and {-1, 0.2, -1} does not. Equal neighbours pass, as a
// double root may appear twice.
bool IsSortedRoots(const float* r)
{
    bool seenMissing = false;
    float last = -1e30f;
    for (int i = 0; i < 3; ++i)
    {
        if (r[i] == -1.0f)
        {
            seenMissing = true;
            continue;
        }
        if (seenMissing || r[i] < 0.0f || r[i] > 1.0f || r[i] < last)
            return false;
        last = r[i];
    }
    return true;
}
} // namespace

// These declarations let the three types be table columns. They stand at global scope, after Cubic
// is complete, as the macro requires.
Q_DECLARE_METATYPE(Cubic)
Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(Rect2)

class TestBezierMath : public QObject
{
    Q_OBJECT
private slots:
    void pointAndTangent_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::newRow("arch") << Arch;
        QTest::newRow("s curve") << SCurve;
        QTest::newRow("loop") << Loop;
        QTest::newRow("skewed") << MakeCubic({-4, 2}, {7, 9}, {1, -6}, {12, 3});
    }
    void pointAndTangent()
    {
        QFETCH(Cubic, curve);
        const auto& c = curve.p;
        // Both ends are included, along with values such as 0.1 and 0.37 that have no exact binary
        // form.
        for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0})
        {
            const Point2 p = BezierPoint(c[0], c[1], c[2], c[3], float(t));
            QVERIFY2(Dist(p, Ref(curve, t)) < 1e-5, qPrintable(QString("t=%1").arg(t)));
            // Central difference of the reference curve.
            const double h = 1e-6;
            // At t = 0 and t = 1 one of the two samples lies just outside the curve, which Ref
            // permits. The comparison also fixes the length of the tangent: it is the full
            // derivative, (3, 3) at the start of Arch, and not a unit vector.
            const QPointF d = (Ref(curve, t + h) - Ref(curve, t - h)) / (2 * h);
            const Point2 tan = BezierTangent(c[0], c[1], c[2], c[3], float(t));
            QVERIFY2(Dist(tan, d) < 1e-3, qPrintable(QString("t=%1").arg(t)));
        }
    }

    void split_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<float>("t");
        // At t = 0, as at t = 1 below, one of the two pieces shrinks to a single point.
        QTest::newRow("t=0") << SCurve << 0.0f;
        QTest::newRow("t=0.3") << SCurve << 0.3f;
        QTest::newRow("t=0.5") << Loop << 0.5f;
        QTest::newRow("t=0.9") << Arch << 0.9f;
        QTest::newRow("t=1") << Loop << 1.0f;
    }
    void split()
    {
        QFETCH(Cubic, curve);
        QFETCH(float, t);
        // Two cubics need seven points and not eight, because s[3] ends the left piece and starts
        // the right one.
        Point2 s[7];
        BezierSplit(curve.data(), t, s);
        Cubic left = MakeCubic(s[0], s[1], s[2], s[3]);
        Cubic right = MakeCubic(s[3], s[4], s[5], s[6]);
        // A step of 0.125 is exact in binary, so u reaches 1.0 exactly and the end of the curve is
        // tested too.
        for (double u = 0; u <= 1.0; u += 0.125)
        {
            // The left piece covers 0 to t and the right one t to 1, both at even pace. With t =
            // 0.3, u = 0.5 means 0.15 on the whole curve for the left piece and 0.65 for the
            // right.
            QVERIFY(Dist(Ref(left, u), Ref(curve, u * t)) < 1e-5);
            QVERIFY(Dist(Ref(right, u), Ref(curve, t + u * (1 - t))) < 1e-5);
        }
        // At t = 0 the left piece is P0 four times over and the right one equals the input,
        // compared with the points' own equality instead of a distance bound.
        if (t == 0.0f)
        {
            for (int i = 0; i < 4; ++i)
                QCOMPARE(left.p[i], curve.p[0]);
            QVERIFY(right.p == curve.p);
        }
        // The dedicated halving function must agree with the general split. Its two output arrays
        // hold four points each, so the split point appears in both.
        if (t == 0.5f)
        {
            Point2 l[4], r[4];
            BezierSplitHalf(curve.data(), l, r);
            for (int i = 0; i < 4; ++i)
            {
                QVERIFY(Point2::IsNear(l[i], left.p[i], 1e-6f));
                QVERIFY(Point2::IsNear(r[i], right.p[i], 1e-6f));
            }
        }
    }

    void segment_data()
    {
        QTest::addColumn<float>("t0");
        QTest::addColumn<float>("t1");
        QTest::newRow("whole") << 0.0f << 1.0f;
        // A start above the end asks for the same stretch run backwards, so the ends and handles
        // trade places.
        QTest::newRow("whole reversed") << 1.0f << 0.0f;
        QTest::newRow("from start") << 0.0f << 0.4f;
        QTest::newRow("to start") << 0.4f << 0.0f;
        QTest::newRow("from end") << 1.0f << 0.4f;
        QTest::newRow("to end") << 0.4f << 1.0f;
        QTest::newRow("inner") << 0.2f << 0.7f;
        QTest::newRow("inner reversed") << 0.7f << 0.2f;
        QTest::newRow("empty") << 0.3f << 0.3f;
    }
    void segment()
    {
        QFETCH(float, t0);
        QFETCH(float, t1);
        Point2 out[4];
        BezierSegment(Loop.data(), t0, t1, out);
        const Cubic piece = MakeCubic(out[0], out[1], out[2], out[3]);
        // Parameter u of the piece maps linearly to t0 + u(t1 - t0), which also covers reversed
        // ranges: from 0.7 to 0.2, u = 0.5 lands on 0.45.
        for (double u = 0; u <= 1.0; u += 0.125)
            QVERIFY2(Dist(Ref(piece, u), Ref(Loop, t0 + u * (t1 - t0))) < 2e-5, qPrintable(QString::number(u)));
        // An empty range gives the same point four times, so the piece is still a usable curve of
        // zero length.
        if (t0 == t1)
        {
            QCOMPARE(out[1], out[0]);
            QCOMPARE(out[2], out[0]);
            QCOMPARE(out[3], out[0]);
        }
    }

    void isFlat_data()
    {
        QTest::addColumn<Cubic>("curve");
        // The bound is a squared distance. The arch is 0.75 off its chord, so it needs 0.5625, and
        // meeting the bound exactly counts as flat.
        QTest::addColumn<float>("tol2");
        QTest::addColumn<bool>("flat");
        QTest::newRow("straight") << Straight << 1e-12f << true;
        // The arch's midpoint lies 0.75 above its chord's midpoint.
        QTest::newRow("arch at bound") << Arch << 0.5625f << true;
        QTest::newRow("arch below bound") << Arch << 0.56f << false;
        // Midpoint on the chord: flat by this test although the curve is not.
        QTest::newRow("s curve") << SCurve << 1e-12f << true;
    }
    void isFlat()
    {
        QFETCH(Cubic, curve);
        QFETCH(float, tol2);
        QFETCH(bool, flat);
        const auto& c = curve.p;
        QCOMPARE(BezierIsFlat(c[0], c[1], c[2], c[3], tol2), flat);
    }

    void flatten_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<float>("tolerance");
        // Exact counts are given only where the subdivision is plain; elsewhere the number of
        // points is left open, and accuracy is what gets checked.
        QTest::addColumn<int>("count"); // -1: only more than three
        // Even a straight curve yields three points, the two ends and the middle, so at least one
        // split takes place.
        QTest::newRow("straight") << Straight << 0.01f << 3;
        // The control points all lie on y = x / 2, yet the curve's midpoint has x = 1.6625 and the
        // chord's has x = 2. A test that compares midpoints therefore sees a bent curve and goes
        // on splitting, so more than three points are expected.
        QTest::newRow("straight, uneven handles") << MakeCubic({0, 0}, {0.2f, 0.1f}, {2.9f, 1.45f}, {4, 2}) << 0.01f
                                                  << -1;
        // The midpoint lies on the chord, so the whole curve would count as flat. The curve strays
        // 0.289 from the chord, though, far beyond 0.1, and stopping at three points would break
        // the tolerance check below.
        QTest::newRow("s curve") << SCurve << 0.1f << -1;
        QTest::newRow("s curve fine") << SCurve << 0.001f << -1;
        QTest::newRow("arch") << Arch << 0.01f << -1;
        QTest::newRow("loop") << Loop << 0.005f << -1;
    }
    void flatten()
    {
        QFETCH(Cubic, curve);
        QFETCH(float, tolerance);
        QFETCH(int, count);
        const auto& c = curve.p;
        CurvePointList list;
        FlattenBezier(c[0], c[1], c[2], c[3], tolerance, list);
        if (count >= 0)
            QCOMPARE(list.size(), count);
        else
            QVERIFY(list.size() > 3);
        QCOMPARE(list.first(), c[0]);
        QCOMPARE(list.last(), c[3]);
        // Only the plain straight row has count 3, so the middle point can be given outright.
        if (count == 3)
            QVERIFY(Point2::IsNear(list[1], Point2(1.5f, 0), 1e-6f));

        // Every output point lies on the curve, in order along it, and the
        // polyline stays within the tolerance of the curve.
        double lastT = -1;
        for (const Point2& p : list)
        {
            double t = 0;
            QVERIFY(RefCurveDistance(curve, p.ToQPointF(), &t) < 1e-5);
            // The parameters come from a numeric search, so a tiny step backwards is allowed for
            // its noise. A larger one would mean points out of order.
            QVERIFY(t >= lastT - 1e-6);
            lastT = t;
        }
        // One percent is added for rounding in the output points.
        QVERIFY(RefPolylineDeviation(curve, ToF(list)) <= tolerance * 1.01);

        // The double version must give the same count where one is fixed, the same end points and
        // the same accuracy.
        QList<QPointF> listD;
        FlattenBezier(c[0].ToQPointF(), c[1].ToQPointF(), c[2].ToQPointF(), c[3].ToQPointF(), double(tolerance),
                      listD);
        if (count >= 0)
            QCOMPARE(listD.size(), count);
        QCOMPARE(listD.first(), c[0].ToQPointF());
        QCOMPARE(listD.last(), c[3].ToQPointF());
        QVERIFY(RefPolylineDeviation(curve, listD) <= tolerance * 1.01);
    }

    // The box grown by a flattened curve is the box that including each of
    // FlattenBezier's points in turn gives, to the last bit, whatever the
    // box held before; random curves at many scales besides the named ones.
    void includeFlattened_data()
    {
        QTest::addColumn<QList<Cubic>>("curves");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("straight") << QList<Cubic>{Straight} << 0.01f;
        QTest::newRow("s curve") << QList<Cubic>{SCurve} << 0.1f;
        QTest::newRow("s curve fine") << QList<Cubic>{SCurve} << 0.001f;
        QTest::newRow("arch") << QList<Cubic>{Arch} << 0.01f;
        QTest::newRow("loop") << QList<Cubic>{Loop} << 0.005f;
        // With zero tolerance the arch splits down to the depth limit, so the growth of the box is
        // also compared for the longest output, 1025 points.
        QTest::newRow("arch at the depth limit") << QList<Cubic>{Arch} << 0.0f;
        // The fixed seed yields the same curves on each run, so a failing row can be reproduced.
        QRandomGenerator random(97);
        for (const float scale : {1e-3f, 1.0f, 300.0f, 1e6f})
        {
            QList<Cubic> curves;
            // Coordinates fall within half of scale on either side of zero, so boxes cover
            // negative values as well.
            auto coordinate = [&] { return float((random.generateDouble() - 0.5) * scale); };
            for (int i = 0; i < 3000; ++i)
                curves.append(MakeCubic({coordinate(), coordinate()}, {coordinate(), coordinate()},
                                        {coordinate(), coordinate()}, {coordinate(), coordinate()}));
            // The tolerance grows with the scale, so tiny and huge curves are divided about
            // equally often.
            QTest::newRow(qPrintable(QStringLiteral("random, %1 mm").arg(scale))) << curves << scale * 1e-3f;
        }
    }
    void includeFlattened()
    {
        QFETCH(QList<Cubic>, curves);
        QFETCH(float, tolerance);
        // Compares with plain == on the four fields. QCOMPARE on floats allows a small relative
        // difference, which would hide a change in the last bit.
        auto same = [](const Rect2& a, const Rect2& b)
        { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; };
        for (const Cubic& curve : std::as_const(curves))
        {
            const auto& c = curve.p;
            CurvePointList list;
            FlattenBezier(c[0], c[1], c[2], c[3], tolerance, list);
            // From the first point; from a box holding the first half of the
            // curve; from one that lies apart.
            Rect2 half(c[0]);
            // The middle index is included. For 1025 points these are indices 0 to 512.
            for (qsizetype i = 0; i <= list.size() / 2; ++i)
                half.Include(list.at(i));
            // This box does not contain the curve's end point, so a version that starts afresh
            // instead of growing the given box would fail.
            const Rect2 apart(c[3].x + 1.0f, c[3].y - 2.0f, 0.5f, 0.25f);
            for (const Rect2& start : {Rect2(c[0]), half, apart})
            {
                Rect2 expected = start;
                for (const Point2& q : std::as_const(list))
                    expected.Include(q);
                // Grows a copy, since the call changes the box in place and the start is also what
                // the expected box was built from.
                Rect2 grown = start;
                IncludeFlattenedBezier(grown, c[0], c[1], c[2], c[3], tolerance);
                QVERIFY2(same(grown, expected),
                         qPrintable(QStringLiteral("(%1 %2 %3 %4) for (%5 %6 %7 %8)")
                                        .arg(grown.x)
                                        .arg(grown.y)
                                        .arg(grown.width)
                                        .arg(grown.height)
                                        .arg(expected.x)
                                        .arg(expected.y)
                                        .arg(expected.width)
                                        .arg(expected.height)));
            }
        }
    }

    // A flattening that passes over the pieces lying wholly outside a strip
    // of rows gives, of the lines between its points, exactly those of the
    // whole flattening that reach the strip, in the same order.
    void flattenSkippingPieces_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("thumbnail pixels") << 256.0 << 0.5;
        QTest::newRow("fine") << 40.0 << 0.01;
        QTest::newRow("large, coarse") << 5000.0 << 2.0;
    }
    void flattenSkippingPieces()
    {
        QFETCH(double, scale);
        QFETCH(double, tolerance);
        QRandomGenerator random(41);
        // Coordinates run from -0.25 to 0.75 of the scale while the strip lies between 0 and 0.7
        // of it, so curves fall above, across and below the strip.
        auto coordinate = [&] { return (random.generateDouble() - 0.25) * scale; };
        int kept = 0;
        for (int i = 0; i < 2000; ++i)
        {
            const QPointF p[4] = {{coordinate(), coordinate()},
                                  {coordinate(), coordinate()},
                                  {coordinate(), coordinate()},
                                  {coordinate(), coordinate()}};
            const double top = random.generateDouble() * scale * 0.5;
            const double bottom = top + random.generateDouble() * scale * 0.2;
            // Both bounds are inclusive, so touching the edge of the strip counts as reaching it.
            // The predicate and the line filter share this rule; if they differed, lines on the
            // edge could go missing.
            const auto reaches = [&](double low, double high) { return high >= top && low <= bottom; };
            const auto lineReaches = [&](const QPointF& a, const QPointF& b)
            { return reaches(std::min(a.y(), b.y()), std::max(a.y(), b.y())); };
            QList<QPointF> whole;
            FlattenBezier(p[0], p[1], p[2], p[3], tolerance, whole);
            QList<QLineF> expected;
            // The expected lines come from the full flattening, filtered afterwards. This is the
            // slow way round that the skipping has to match.
            for (qsizetype k = 1; k < whole.size(); ++k)
                if (lineReaches(whole[k - 1], whole[k]))
                    expected.append(QLineF(whole[k - 1], whole[k]));
            int skipped = 0;
            QList<QPointF> part;
            // The callback receives the four control points of a piece and returns true to have it
            // passed over.
            FlattenBezier(p[0], p[1], p[2], p[3], tolerance, part,
                          [&](const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
                          {
                              // A cubic lies within the hull of its control points. If all four y
                              // values are above the strip, or all are below it, no part of the
                              // piece can reach the strip, so skipping loses nothing.
                              const bool skip = !reaches(std::min({a.y(), b.y(), c.y(), d.y()}),
                                                         std::max({a.y(), b.y(), c.y(), d.y()}));
                              skipped += skip ? 1 : 0;
                              return skip;
                          });
            QList<QLineF> lines;
            // Neighbouring skipped pieces share an end point and so lie on the same side of the
            // strip. A line that bridges such a gap stays on that side too, and this filter drops
            // it.
            for (qsizetype k = 1; k < part.size(); ++k)
                if (lineReaches(part[k - 1], part[k]))
                    lines.append(QLineF(part[k - 1], part[k]));
            QCOMPARE(lines, expected);
            QVERIFY(part.size() <= whole.size());
            // Counts curves where the callback refused a piece and the output really became
            // shorter. Without this count the test would also pass if skipping never happened,
            // since both lists would then be equal.
            if (skipped > 0 && part.size() < whole.size())
                ++kept;
        }
        // Pieces were passed over, not only whole curves.
        QVERIFY(kept > 100);
    }

    void flattenDepthLimit_data()
    {
        QTest::addColumn<bool>("debugOn");
        QTest::newRow("debug log on") << true;
        QTest::newRow("debug log off") << false;
    }
    void flattenDepthLimit()
    {
        QFETCH(bool, debugOn);
        // A zero tolerance never accepts a curved piece: every branch runs to
        // depth 10, giving 2^10 - 1 split points between P0 and P3.
        CurvePointList list;
        QList<QPointF> listD;
        QStringList floatMessages;
        QStringList doubleMessages;
        {
            // The capture lives only in this block, and its texts are copied out before it ends,
            // so the checks below work on plain lists.
            MessageCapture capture(debugOn);
            FlattenBezier(Arch.p[0], Arch.p[1], Arch.p[2], Arch.p[3], 0.0f, list);
            floatMessages = capture.DebugTexts();
            // Cleared between the two runs; otherwise the messages of the float run would be
            // counted again for the double run.
            capture.Clear();
            FlattenBezier(Arch.p[0].ToQPointF(), Arch.p[1].ToQPointF(), Arch.p[2].ToQPointF(),
                          Arch.p[3].ToQPointF(), 0.0, listD);
            doubleMessages = capture.DebugTexts();
        }
        // 1023 split points and the two ends make 1025.
        QCOMPARE(list.size(), 1025);
        QCOMPARE(listD.size(), 1025);
        // One message comes from each of the 2^10 = 1024 branches that hit the limit, and none
        // when the debug log is off. The points are the same either way.
        QCOMPARE(floatMessages.size(), debugOn ? 1024 : 0);
        QCOMPARE(doubleMessages.size(), debugOn ? 1024 : 0);
        // The exact wording is checked for the float version; the double version is held to the
        // count.
        for (const QString& m : std::as_const(floatMessages))
            QCOMPARE(m, QStringLiteral("subDiv depth >= 10 - this is probably bad"));
    }

    void closestPoint_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<Point2>("point");
        QTest::newRow("start point") << Arch << Arch.p[0];
        QTest::newRow("end point") << Arch << Arch.p[3];
        // Straight above the apex, the nearest point is at t = 0.5 and the distance is 5 - 0.75 =
        // 4.25.
        QTest::newRow("above the apex") << Arch << Point2(1.5f, 5);
        QTest::newRow("on the curve") << Loop << Point2(BezierPoint(Loop.p[0], Loop.p[1], Loop.p[2], Loop.p[3], 0.3f));
        // The point is on the axis of symmetry below the crossing, so both legs are equally near.
        // Either parameter would do, which is why the test compares distances and does not expect
        // a particular t.
        QTest::newRow("between the legs") << Loop << Point2(0.5f, 0.4f);
        QTest::newRow("off the s curve") << SCurve << Point2(2.2f, -1.3f);
    }
    void closestPoint()
    {
        QFETCH(Cubic, curve);
        QFETCH(Point2, point);
        // Starts outside 0 to 1, so the range check fails if the parameter is never written.
        float t = -5;
        const float d = BezierClosestPoint(point, curve.data(), &t);
        QVERIFY(t >= 0 && t <= 1);
        const double ref = RefCurveDistance(curve, point.ToQPointF());
        QVERIFY2(std::fabs(d - ref) < 1e-4, qPrintable(QString("%1 vs %2").arg(d).arg(ref)));
        // Distance and parameter must belong together: the curve point at t has to lie at the
        // distance returned.
        QVERIFY(std::fabs(Dist(point, Ref(curve, t)) - d) < 1e-5);
        if (point == curve.p[0])
        {
            QCOMPARE(d, 0.0f);
            // The bound is about 9.3e-10, so the search has to arrive practically at the start of
            // the curve.
            QVERIFY(t <= 1.0 / std::pow(8.0, 10));
        }
        // The bound is 7.5e-9 below 1, but the next float under 1 is about 6e-8 below it. Only t =
        // 1 exactly passes here.
        if (point == curve.p[3])
            QVERIFY(t >= 1.0 - 1.0 / std::pow(8.0, 9));
    }

    void nearPoint_data()
    {
        QTest::addColumn<Point2>("point");
        QTest::addColumn<float>("tol");
        QTest::addColumn<bool>("near");
        const Point2 on = BezierPoint(Loop.p[0], Loop.p[1], Loop.p[2], Loop.p[3], 0.37f);
        const Point2 tan = BezierTangent(Loop.p[0], Loop.p[1], Loop.p[2], Loop.p[3], 0.37f);
        // The tangent turned by a quarter and scaled to length 1, so the factors 0.005 and 0.02
        // are true distances from the curve.
        const Point2 normal = Point2(-tan.y, tan.x).Normalized();
        QTest::newRow("on the curve") << on << 0.01f << true;
        QTest::newRow("half the tolerance off") << on + normal * 0.005f << 0.01f << true;
        QTest::newRow("twice the tolerance off") << on + normal * 0.02f << 0.01f << false;
        // The curve ends at (1, 0), so this point is 0.005 past the end and still within 0.01.
        QTest::newRow("at the end point") << Point2(1.005f, 0) << 0.01f << true;
        // Outside the control points' bounds but within the tolerance of P0.
        QTest::newRow("just below the start") << Point2(0.003f, -0.005f) << 0.01f << true;
        QTest::newRow("far outside") << Point2(10, 10) << 0.01f << false;
        // Inside the bounds of the curve but near neither leg: at this height the legs pass about
        // 0.1 to each side.
        QTest::newRow("between the legs") << Point2(0.5f, 0.45f) << 0.01f << false;
    }
    void nearPoint()
    {
        QFETCH(Point2, point);
        QFETCH(float, tol);
        QFETCH(bool, near);
        QCOMPARE(BezierNearPoint(point, Loop.data(), tol), near);
        // Cross-check the verdict against the true distance.
        QCOMPARE(RefCurveDistance(Loop, point.ToQPointF()) <= tol, near);
    }

    void distances_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        // lineDist is measured to the endless line through a and b, segDist to the stretch between
        // them. along is the foot of the perpendicular in units of the length ab, 0 at a and 1 at
        // b.
        QTest::addColumn<float>("lineDist");
        QTest::addColumn<float>("segDist");
        QTest::addColumn<float>("along");
        QTest::newRow("beside") << Point2(1, 2) << Point2(0, 0) << Point2(3, 0) << 2.0f << 2.0f << 1.0f / 3;
        // The foot is at x = 5, so along is 5/3. The line is 1 away, while the nearest segment
        // point is b, at the square root of 2 squared plus 1 squared.
        QTest::newRow("beyond b") << Point2(5, 1) << Point2(0, 0) << Point2(3, 0) << 1.0f << std::sqrt(5.0f)
                                  << 5.0f / 3;
        // Before a, along turns negative: it is not clamped, though the segment distance is.
        // Offsets of 3 and 4 from a give 5.
        QTest::newRow("before a") << Point2(-3, 4) << Point2(0, 0) << Point2(3, 0) << 4.0f << 5.0f << -1.0f;
        QTest::newRow("on the line past b") << Point2(6, 0) << Point2(0, 0) << Point2(3, 0) << 0.0f << 3.0f << 2.0f;
        QTest::newRow("slanted") << Point2(0, 2) << Point2(0, 0) << Point2(2, 2) << std::sqrt(2.0f)
                                 << std::sqrt(2.0f) << 0.5f;
    }
    void distances()
    {
        QFETCH(Point2, p);
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(float, lineDist);
        QFETCH(float, segDist);
        QFETCH(float, along);
        QVERIFY(std::fabs(DistanceToLine(p, a, b) - lineDist) < 1e-6f);
        float t = 0;
        // The parameter output is optional, and asking for it must not change the distance.
        QVERIFY(std::fabs(DistanceToLine(p, a, b, &t) - lineDist) < 1e-6f);
        QVERIFY(std::fabs(t - along) < 1e-6f);
        QVERIFY(std::fabs(DistanceToSegment(p, a, b) - segDist) < 1e-6f);
        // The double version is held to the same numbers, with and without the parameter output.
        double td = 0;
        QVERIFY(std::fabs(DistanceToLine(p.ToQPointF(), a.ToQPointF(), b.ToQPointF(), &td) - lineDist) < 1e-6);
        QVERIFY(std::fabs(td - along) < 1e-6);
        QVERIFY(std::fabs(DistanceToLine(p.ToQPointF(), a.ToQPointF(), b.ToQPointF()) - lineDist) < 1e-6);
    }

    void degenerateSegment()
    {
        // A zero-length segment is its one point, not a 0/0 projection.
        QCOMPARE(DistanceToSegment(Point2(4, 5), Point2(1, 1), Point2(1, 1)), 5.0f);
        // The point coincides with the collapsed segment, so the distance is exactly 0.
        QCOMPARE(DistanceToSegment(Point2(1, 1), Point2(1, 1), Point2(1, 1)), 0.0f);
    }

    void maxChordDeviation_data()
    {
        QTest::addColumn<CurvePointList>("points");
        QTest::addColumn<float>("deviation");
        // Fewer than three points leave nothing between first and last, so the deviation is 0, for
        // an empty list as well.
        QTest::newRow("empty") << CurvePointList{} << 0.0f;
        QTest::newRow("two points") << CurvePointList{{0, 0}, {5, 5}} << 0.0f;
        // The chord runs from the first point to the last, here along y = 0. The point (1, 2) is
        // the farthest, at 2.
        QTest::newRow("tent") << CurvePointList{{0, 0}, {1, 2}, {1.5f, 0.5f}, {2, 0}} << 2.0f;
        // Measured to the chord as a segment: (5, 1) is nearest to the end (3, 0), which gives the
        // square root of 5. The endless line would give 1.
        QTest::newRow("past the end") << CurvePointList{{0, 0}, {5, 1}, {3, 0}} << std::sqrt(5.0f);
        // First and last point coincide, so the chord is a single point, and the farthest corner
        // (1, 1) is the square root of 2 away.
        QTest::newRow("closed run") << CurvePointList{{0, 0}, {1, 0}, {1, 1}, {0, 0}} << std::sqrt(2.0f);
    }
    void maxChordDeviation()
    {
        QFETCH(CurvePointList, points);
        QFETCH(float, deviation);
        QVERIFY(std::fabs(MaxChordDeviation(points) - deviation) < 1e-6f);
    }

    void intersectLines_data()
    {
        QTest::addColumn<Point2>("a1");
        QTest::addColumn<Point2>("a2");
        QTest::addColumn<Point2>("b1");
        QTest::addColumn<Point2>("b2");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<Point2>("point");
        QTest::newRow("cross") << Point2(0, 0) << Point2(2, 2) << Point2(0, 2) << Point2(2, 0) << true << Point2(1, 1);
        // The lines are endless: y = 0 and x = 5 meet at (5, 0), outside both pairs of points.
        QTest::newRow("beyond the points") << Point2(0, 0) << Point2(1, 0) << Point2(5, 1) << Point2(5, 2) << true
                                           << Point2(5, 0);
        QTest::newRow("parallel") << Point2(0, 0) << Point2(1, 1) << Point2(0, 1) << Point2(1, 2) << false
                                  << Point2();
        // Coinciding lines count as a miss, like parallel ones, since they have no single crossing
        // point.
        QTest::newRow("same line") << Point2(0, 0) << Point2(1, 1) << Point2(2, 2) << Point2(3, 3) << false
                                   << Point2();
    }
    void intersectLines()
    {
        QFETCH(Point2, a1);
        QFETCH(Point2, a2);
        QFETCH(Point2, b1);
        QFETCH(Point2, b2);
        QFETCH(bool, hit);
        QFETCH(Point2, point);
        // No row has its crossing at (-7, -7), so finding this value afterwards shows the output
        // was left untouched.
        Point2 x(-7, -7);
        QCOMPARE(IntersectLines(a1, a2, b1, b2, &x), hit);
        QPointF xd(-7, -7);
        QCOMPARE(IntersectLines(a1.ToQPointF(), a2.ToQPointF(), b1.ToQPointF(), b2.ToQPointF(), &xd), hit);
        if (hit)
        {
            QVERIFY(Point2::IsNear(x, point, 1e-5f));
            QVERIFY(Dist(point, xd) < 1e-9);
        }
        else
        {
            // On a miss the float output must keep its old value, so callers may preset it.
            QCOMPARE(x, Point2(-7, -7));
        }
    }

    void intersectSegments_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<Point2>("c");
        QTest::addColumn<Point2>("d");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<float>("u"); // NaN: left unwritten
        QTest::addColumn<float>("v");
        // NaN marks a parameter the function is expected to leave alone. It equals nothing, itself
        // included, so the test has to look for it with isnan.
        const float unset = std::nanf("");
        QTest::newRow("cross") << Point2(0, 0) << Point2(4, 4) << Point2(0, 4) << Point2(4, 0) << true << 0.5f
                               << 0.5f;
        // Touching counts as a hit: u = 1 is the end of the first segment and v = 0 the start of
        // the second.
        QTest::newRow("touch at end points") << Point2(0, 0) << Point2(2, 0) << Point2(2, 0) << Point2(3, 5) << true
                                             << 1.0f << 0.0f;
        QTest::newRow("end on interior") << Point2(0, 0) << Point2(2, 0) << Point2(1, 0) << Point2(1, 3) << true
                                         << 0.5f << 0.0f;
        // The lines meet at x = 2, twice the length of the first segment. With u out of range the
        // function gives up before writing v.
        QTest::newRow("short of the other") << Point2(0, 0) << Point2(1, 0) << Point2(2, -1) << Point2(2, 1)
                                            << false << 2.0f << unset;
        // Here u = 0.25 is in range, so v is worked out and written as well: y = 0 lies half a
        // length before (1, 1), hence -0.5. Outputs written on a miss are therefore real values,
        // not leftovers.
        QTest::newRow("passes the end") << Point2(0, 0) << Point2(4, 0) << Point2(1, 1) << Point2(1, 3) << false
                                        << 0.25f << -0.5f;
        QTest::newRow("parallel") << Point2(0, 0) << Point2(1, 0) << Point2(0, 1) << Point2(1, 1) << false << unset
                                  << unset;
    }
    void intersectSegments()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(Point2, c);
        QFETCH(Point2, d);
        QFETCH(bool, hit);
        QFETCH(float, u);
        QFETCH(float, v);
        Point2 x(-7, -7);
        // The first call leaves the parameters out; the second asks for them and must return the
        // same verdict and the same point.
        QCOMPARE(IntersectSegments(a, b, c, d, &x), hit);
        float gotU = std::nanf(""), gotV = std::nanf("");
        Point2 x2(-7, -7);
        QCOMPARE(IntersectSegments(a, b, c, d, &x2, &gotU, &gotV), hit);
        if (std::isnan(u))
            QVERIFY(std::isnan(gotU));
        else
            QVERIFY(std::fabs(gotU - u) < 1e-6f);
        if (std::isnan(v))
            QVERIFY(std::isnan(gotV));
        else
            QVERIFY(std::fabs(gotV - v) < 1e-6f);
        if (hit)
        {
            QCOMPARE(x, x2);
            // The point lies on both segments.
            QVERIFY(RefSegmentDistance(x.ToQPointF(), a.ToQPointF(), b.ToQPointF()) < 1e-6);
            QVERIFY(RefSegmentDistance(x.ToQPointF(), c.ToQPointF(), d.ToQPointF()) < 1e-6);
        }
    }

    void segmentIntersectsRect_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<bool>("hit");
        QTest::newRow("inside") << Point2(2, 2) << Point2(8, 7) << true;
        QTest::newRow("straight through") << Point2(-5, 5) << Point2(15, 5) << true;
        QTest::newRow("ends on the edge") << Point2(-5, 5) << Point2(0, 5) << true;
        // The segment lies on x + y = 10 and touches the square only in its corner (0, 10), which
        // counts as a hit.
        QTest::newRow("through the corner") << Point2(-1, 11) << Point2(1, 9) << true;
        QTest::newRow("vertical through") << Point2(3, -4) << Point2(3, 14) << true;
        QTest::newRow("both left") << Point2(-3, -2) << Point2(-1, 12) << false;
        QTest::newRow("both above") << Point2(-3, 11) << Point2(13, 12) << false;
        // The bounds of this segment overlap the square, but at x = 0 it is already at y = 10.33.
        // Comparing bounds alone would wrongly report a hit.
        QTest::newRow("past the corner") << Point2(-1, 9) << Point2(0.5f, 11) << false;
        QTest::newRow("tiny inside") << Point2(5, 5) << Point2(5.000001f, 5.000001f) << true;
        // A zero-length segment inside the square counts as a hit.
        QTest::newRow("a point inside") << Point2(5, 5) << Point2(5, 5) << true;
    }
    void segmentIntersectsRect()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(bool, hit);
        const Rect2 rect(0, 0, 10, 10);
        QCOMPARE(SegmentIntersectsRect(a, b, rect), hit);
        // Swapping the ends must not change the answer.
        QCOMPARE(SegmentIntersectsRect(b, a, rect), hit);
    }

    void xAtY_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("within");
        QTest::addColumn<float>("x"); // NaN: left unwritten
        QTest::newRow("inside") << Point2(0, 0) << Point2(2, 4) << 2.0f << true << 1.0f;
        QTest::newRow("reversed") << Point2(2, 4) << Point2(0, 0) << 1.0f << true << 0.5f;
        // The end point belongs to the segment, so y = 4 is still within it.
        QTest::newRow("at the end") << Point2(0, 0) << Point2(2, 4) << 4.0f << true << 2.0f;
        // Beyond the end the answer is false, yet x is written, continued along the line: y = 5
        // gives 2.5.
        QTest::newRow("above") << Point2(0, 0) << Point2(2, 4) << 5.0f << false << 2.5f;
        // A flat segment has no single x, even at its own height, so the answer is false and x
        // stays unwritten.
        QTest::newRow("horizontal") << Point2(0, 3) << Point2(5, 3) << 3.0f << false << std::nanf("");
    }
    void xAtY()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(float, y);
        QFETCH(bool, within);
        QFETCH(float, x);
        float got = std::nanf("");
        QCOMPARE(XAtY(a, b, &got, y), within);
        if (std::isnan(x))
            QVERIFY(std::isnan(got));
        else
            QVERIFY(std::fabs(got - x) < 1e-6f);
        // The same with the axes exchanged.
        got = std::nanf("");
        // Swapping x and y on both points turns one function's question into the other's, so the
        // same expectations serve for both.
        QCOMPARE(YAtX(Point2(a.y, a.x), Point2(b.y, b.x), &got, y), within);
        if (std::isnan(x))
            QVERIFY(std::isnan(got));
        else
            QVERIFY(std::fabs(got - x) < 1e-6f);
    }

    void gaps_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<Point2>("c");
        QTest::addColumn<Point2>("d");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<float>("gap");
        // The gap is x of the first segment minus x of the second at a shared height: 0 - 3 = -3.
        // The sign tells on which side the second one lies.
        QTest::newRow("parallel uprights") << Point2(0, 0) << Point2(0, 10) << Point2(3, 2) << Point2(3, 5) << true
                                           << -3.0f;
        QTest::newRow("other side, reversed") << Point2(4, 8) << Point2(4, 1) << Point2(1, 0) << Point2(1, 10)
                                              << true << 3.0f;
        // The offset runs from 0 - 5 = -5 at the bottom to 2 - 3 = -1 at the top. The one of
        // smallest magnitude is returned, with its sign.
        QTest::newRow("narrowing") << Point2(0, 0) << Point2(2, 10) << Point2(5, 0) << Point2(3, 10) << true << -1.0f;
        // Offsets of +1 and -1 at the ends: the first of equal magnitudes stays.
        QTest::newRow("crossing") << Point2(0, 0) << Point2(0, 10) << Point2(-1, 0) << Point2(1, 10) << true << 1.0f;
        // Without a shared height the answer is false, and the output is set to the largest float.
        QTest::newRow("no common height") << Point2(0, 0) << Point2(0, 1) << Point2(3, 2) << Point2(3, 3) << false
                                          << 3.4028235e38f;
        // An offset of 5e-6 is reported as exactly 0.
        QTest::newRow("tiny gap is zero") << Point2(0, 0) << Point2(0, 10) << Point2(5e-6f, 0) << Point2(5e-6f, 10)
                                          << true << 0.0f;
        // The flat segment spans x from -1 to 2 at y = 5, giving offsets of 1 and -2 from the
        // upright; the smaller magnitude wins.
        QTest::newRow("across a flat one") << Point2(0, 0) << Point2(0, 10) << Point2(-1, 5) << Point2(2, 5) << true
                                           << 1.0f;
        QTest::newRow("both flat") << Point2(0, 0) << Point2(5, 0) << Point2(1, 0) << Point2(6, 0) << false
                                   << 3.4028235e38f;
    }
    void gaps()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(Point2, c);
        QFETCH(Point2, d);
        QFETCH(bool, ok);
        QFETCH(float, gap);
        float got = 0;
        QCOMPARE(HorizontalGap(a, b, c, d, &got), ok);
        // Compared with ==, so both the zero for a tiny gap and the largest float for a miss must
        // be exact.
        QVERIFY2(got == gap, qPrintable(QString::number(got)));
        // Exchanging the axes maps the vertical question onto the horizontal one, with the same
        // sign and size expected.
        const auto sw = [](Point2 p) { return Point2(p.y, p.x); };
        got = 0;
        QCOMPARE(VerticalGap(sw(a), sw(b), sw(c), sw(d), &got), ok);
        QVERIFY2(got == gap, qPrintable(QString::number(got)));
    }

    void solveCubic_data()
    {
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::addColumn<float>("c");
        QTest::addColumn<float>("d");
        QTest::addColumn<QList<double>>("expected");
        // The columns are the coefficients from t cubed down to the constant. These are (t -
        // 0.1)(t - 0.5)(t - 0.9) multiplied out.
        QTest::newRow("three roots") << 1.0f << -1.5f << 0.59f << -0.045f << QList<double>{0.1, 0.5, 0.9};
        // The roots are -1, 0.2 and 2; those outside 0 to 1 are dropped.
        QTest::newRow("one of three in range") << 1.0f << -1.2f << -1.8f << 0.4f << QList<double>{0.2};
        QTest::newRow("one real root") << 1.0f << 0.0f << 1.0f << -0.5f << QList<double>{0.42385379906978327};
        // Roots at exactly 0 and 1 are kept.
        QTest::newRow("roots on the bounds") << 1.0f << -1.5f << 0.5f << 0.0f << QList<double>{0.0, 0.5, 1.0};
        // The first row multiplied by -2: the leading sign flips, but the roots must still come
        // out ascending.
        QTest::newRow("descending") << -2.0f << 3.0f << -1.18f << 0.09f << QList<double>{0.1, 0.5, 0.9};
        // With no cubic term the equation is a quadratic with roots at 0.5 plus and minus the
        // square root of 3 over 6. Dividing by the leading coefficient would fail here.
        QTest::newRow("quadratic only") << 0.0f << -3.0f << 3.0f << -0.5f
                                        << QList<double>{0.21132486540518713, 0.7886751345948129};
        QTest::newRow("tiny leading term") << 1e-9f << -3.0f << 3.0f << -0.5f
                                           << QList<double>{0.21132486540518713, 0.7886751345948129};
        // Still solved as cubics; a large b/a costs the closed form accuracy.
        QTest::newRow("small leading term") << 3e-6f << -3.0f << 3.0f << -0.5f
                                            << QList<double>{0.21132484905915555, 0.7886759842757072};
        QTest::newRow("smallish leading term") << 3e-4f << -3.0f << 3.0f << -0.5f
                                               << QList<double>{0.21132323084414445, 0.7887601174965382};
        QTest::newRow("linear only") << 0.0f << 0.0f << 2.0f << -1.0f << QList<double>{0.5};
        QTest::newRow("linear out of range") << 0.0f << 0.0f << 1.0f << 2.0f << QList<double>{};
        QTest::newRow("quadratic without real roots") << 0.0f << 1.0f << 0.0f << 1.0f << QList<double>{};
        QTest::newRow("constant") << 0.0f << 0.0f << 0.0f << 1.0f << QList<double>{};
        // Every t solves this equation, but no root is reported.
        QTest::newRow("all zero") << 0.0f << 0.0f << 0.0f << 0.0f << QList<double>{};
        QTest::newRow("no roots in range") << 1.0f << 0.0f << 0.0f << 8.0f << QList<double>{};
    }
    void solveCubic()
    {
        QFETCH(float, a);
        QFETCH(float, b);
        QFETCH(float, c);
        QFETCH(float, d);
        QFETCH(QList<double>, expected);
        // 7 is neither a root in range nor the -1 of an empty slot, so a slot left unwritten fails
        // the layout check.
        float roots[3] = {7, 7, 7};
        SolveCubicUnit(a, b, c, d, roots);
        QVERIFY(IsSortedRoots(roots));
        int found = 0;
        for (float r : roots)
        {
            if (r == -1.0f)
                continue;
            // Comes before the comparison because expected is indexed with found; a surplus root
            // would otherwise read past the end of the list.
            QVERIFY2(found < expected.size(), qPrintable(QString("extra root %1").arg(r)));
            QVERIFY2(std::fabs(r - expected[found]) < 1e-6,
                     qPrintable(QString("%1 vs %2").arg(r).arg(expected[found])));
            ++found;
        }
        // The loop catches surplus roots, this line missing ones.
        QCOMPARE(found, expected.size());
    }

    void intersectSegmentBezier_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<QList<double>>("params");
        // Solutions of 3t(1 - t) = 0.5, the places where the arch is at height 0.5.
        const double r0 = 0.21132486540518713, r1 = 0.7886751345948129;
        // The arch is quadratic across a horizontal line.
        QTest::newRow("arch, both crossings") << Arch << Point2(-1, 0.5f) << Point2(4, 0.5f) << QList<double>{r0, r1};
        // Curve and segment are turned together by 0.7 radians. The crossings turn with them, so
        // their parameters stay the same although the segment is no longer horizontal.
        const double turn = 0.7;
        const Cubic turned = MakeCubic(RotatedAboutOrigin(Arch.p[0], turn), RotatedAboutOrigin(Arch.p[1], turn),
                                       RotatedAboutOrigin(Arch.p[2], turn), RotatedAboutOrigin(Arch.p[3], turn));
        QTest::newRow("arch turned") << turned << RotatedAboutOrigin(Point2(-1, 0.5f), turn)
                                     << RotatedAboutOrigin(Point2(4, 0.5f), turn) << QList<double>{r0, r1};
        // The crossings are at x = 0.634 and x = 2.366. This segment ends at x = 1, so only the
        // first remains.
        QTest::newRow("arch, short segment") << Arch << Point2(0, 0.5f) << Point2(1, 0.5f) << QList<double>{r0};
        QTest::newRow("arch, missed") << Arch << Point2(0, 2) << Point2(3, 2) << QList<double>{};
        // The slanted segment passes through (1.5, 0), the centre of the curve's symmetry, so one
        // crossing is at 0.5 and the other two add up to 1.
        QTest::newRow("s curve, three crossings") << SCurve << Point2(-1, 0.05f) << Point2(4, -0.05f)
                                                  << QList<double>{0.010102051443364402, 0.5, 0.9898979485566356};
        QTest::newRow("s curve, two crossings") << SCurve << Point2(-1, 0.1f) << Point2(4, 0.1f)
                                                << QList<double>{0.0374318739059564, 0.4320800414474053};
        // An end point on the curve is found by the end point step and by the
        // crossing; both records stay.
        QTest::newRow("ends on the curve") << Arch << Point2(1.5f, 0.75f) << Point2(1.5f, 3)
                                           << QList<double>{0.5, 0.5};
    }
    void intersectSegmentBezier()
    {
        QFETCH(Cubic, curve);
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(QList<double>, params);
        CurvePointList points;
        QList<float> ts;
        QCOMPARE(IntersectSegmentBezier(a, b, curve.data(), points, ts), !params.isEmpty());
        QCOMPARE(points.size(), ts.size());
        QCOMPARE(points.size(), params.size());
        // The order of the hits is not part of the contract, so a copy is sorted for comparison.
        // ts itself stays as it is, because ts[i] belongs to points[i].
        QList<float> sorted = ts;
        std::sort(sorted.begin(), sorted.end());
        for (qsizetype i = 0; i < points.size(); ++i)
        {
            QVERIFY2(std::fabs(sorted[i] - params[i]) < 1e-4, qPrintable(QString("%1 vs %2").arg(sorted[i]).arg(params[i])));
            // The point is where the curve is at its parameter, and on the segment.
            QVERIFY(Dist(points[i], Ref(curve, ts[i])) < 1e-4);
            QVERIFY(RefSegmentDistance(points[i].ToQPointF(), a.ToQPointF(), b.ToQPointF()) < 1e-4);
        }

        CurvePointList touched;
        QList<float> touchedTs;
        QCOMPARE(SegmentTouchesBezier(a, b, curve.data(), touched, touchedTs), !params.isEmpty());
    }

    void intersectSegmentBezierKeepsList()
    {
        // Both lists start with one entry. The function adds to them without clearing, and its
        // result says whether the list holds any point, not whether this call found one.
        CurvePointList points{Point2(9, 9)};
        QList<float> ts{0.25f};
        // No crossing, but the list already held a point.
        QVERIFY(IntersectSegmentBezier(Point2(0, 2), Point2(3, 2), Arch.data(), points, ts));
        QCOMPARE(points.size(), 1);
        // That earlier point is not near this segment, so it does not touch.
        QVERIFY(!SegmentTouchesBezier(Point2(0, 2), Point2(3, 2), Arch.data(), points, ts));
    }

    void boundsOverlap_data()
    {
        QTest::addColumn<Cubic>("a");
        QTest::addColumn<Cubic>("b");
        QTest::addColumn<bool>("overlap");
        // The height is 9t(1 - t), which peaks at 2.25, while the handles lie at 3.
        const Cubic high = MakeCubic({0, 0}, {1, 3}, {2, 3}, {3, 0});
        QTest::newRow("crossing") << Arch << MakeCubic({0, 1}, {1, 0}, {2, 0}, {3, 1}) << true;
        QTest::newRow("apart") << Arch << MakeCubic({5, 5}, {6, 6}, {7, 6}, {8, 5}) << false;
        // Bounds that meet in a single point count as overlapping.
        QTest::newRow("touching ends") << Straight << MakeCubic({3, 0}, {4, 0}, {5, 0}, {6, 0}) << true;
        // Above the split bounds (top 2.25) but inside the control hull (top 3).
        QTest::newRow("inside hull only") << high << MakeCubic({1, 2.5f}, {1.5f, 2.6f}, {2, 2.6f}, {2.5f, 2.8f})
                                          << false;
    }
    void boundsOverlap()
    {
        QFETCH(Cubic, a);
        QFETCH(Cubic, b);
        QFETCH(bool, overlap);
        QCOMPARE(BezierBoundsOverlap(a.data(), b.data()), overlap);
        // The answer must not depend on which curve comes first.
        QCOMPARE(BezierBoundsOverlap(b.data(), a.data()), overlap);
    }

    void intersectBeziers_data()
    {
        QTest::addColumn<Cubic>("a");
        QTest::addColumn<Cubic>("b");
        QTest::addColumn<float>("t0");
        QTest::addColumn<float>("t1");
        QTest::addColumn<QList<double>>("params");
        // The arch flipped about y = 0.5. Both curves have x = 3t, so they meet where 3t(1 - t) =
        // 0.5, at the same parameter on each.
        const Cubic mirrored = MakeCubic({0, 1}, {1, 0}, {2, 0}, {3, 1});
        const double r0 = 0.21132486540518713, r1 = 0.7886751345948129;
        // A straight upright from y = -1 to y = 2, long enough to cross the full height of the
        // arch.
        const auto upright = [](float x) { return MakeCubic({x, -1}, {x, 0}, {x, 1}, {x, 2}); };
        QTest::newRow("mirrored arches") << Arch << mirrored << 0.0f << 1.0f << QList<double>{r0, r1};
        // The parameters come back in the caller's range: a crossing at local 0.211 becomes 0.5 +
        // 0.5 x 0.211 = 0.606. This lets a caller pass a piece of a longer curve.
        QTest::newRow("mapped range") << Arch << mirrored << 0.5f << 1.0f
                                      << QList<double>{0.5 + 0.5 * r0, 0.5 + 0.5 * r1};
        // A curve lying on itself meets itself everywhere; no crossing is reported.
        QTest::newRow("itself") << Arch << Arch << 0.0f << 1.0f << QList<double>{};
        // The arch's x is 3t, so an upright at x crosses it at t = x / 3.
        QTest::newRow("at the start") << Arch << upright(0) << 0.0f << 1.0f << QList<double>{};
        // This crosses at t = 5e-6 and is still treated as the start, which does not count as a
        // crossing. At t = 0.001 in the next row it does, so the cut-off lies between the two.
        QTest::newRow("just after the start") << Arch << upright(1.5e-5f) << 0.0f << 1.0f << QList<double>{};
        QTest::newRow("near the start") << Arch << upright(0.003f) << 0.0f << 1.0f << QList<double>{0.001};
        QTest::newRow("middle") << Arch << upright(1.2f) << 0.0f << 1.0f << QList<double>{0.4};
        QTest::newRow("at the end") << Arch << upright(3) << 0.0f << 1.0f << QList<double>{};
        QTest::newRow("apart") << Arch << upright(5) << 0.0f << 1.0f << QList<double>{};
    }
    void intersectBeziers()
    {
        QFETCH(Cubic, a);
        QFETCH(Cubic, b);
        QFETCH(float, t0);
        QFETCH(float, t1);
        QFETCH(QList<double>, params);
        CurvePointList points;
        QList<float> ts;
        QCOMPARE(IntersectBeziers(a.data(), b.data(), 0.0001f, points, ts, t0, t1), !params.isEmpty());
        QCOMPARE(points.size(), ts.size());
        QCOMPARE(points.size(), params.size());
        QList<float> sorted = ts;
        std::sort(sorted.begin(), sorted.end());
        for (qsizetype i = 0; i < points.size(); ++i)
        {
            QVERIFY2(std::fabs(sorted[i] - params[i]) < 1e-3,
                     qPrintable(QString("%1 vs %2").arg(sorted[i]).arg(params[i])));
            // Undoes the mapping to t0 and t1, because Ref expects a parameter from 0 to 1 on the
            // curve that was passed in.
            const double onA = (ts[i] - t0) / (t1 - t0);
            QVERIFY(Dist(points[i], Ref(a, onA)) < 1e-3);
            // Only parameters on the first curve are returned, so for the second one the distance
            // to the curve is checked instead.
            QVERIFY(RefCurveDistance(b, points[i].ToQPointF()) < 1e-3);
        }
    }

    void selfIntersections_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<QList<double>>("params");
        // The loop is symmetric about x = 0.5; it crosses itself where
        // 10t^2 - 10t + 1 = 0.
        const double t = 0.5 - std::sqrt(60.0) / 20;
        // One crossing gives two records, one for each pass through the point, at about 0.113 and
        // 0.887.
        QTest::newRow("loop") << Loop << QList<double>{t, 1 - t};
        QTest::newRow("arch") << Arch << QList<double>{};
        QTest::newRow("s curve") << SCurve << QList<double>{};
    }
    void selfIntersections()
    {
        QFETCH(Cubic, curve);
        QFETCH(QList<double>, params);
        CurvePointList points;
        QList<float> ts;
        QCOMPARE(BezierSelfIntersections(curve.data(), 0.0001f, points, ts), !params.isEmpty());
        QCOMPARE(points.size(), params.size());
        QList<float> sorted = ts;
        std::sort(sorted.begin(), sorted.end());
        for (qsizetype i = 0; i < points.size(); ++i)
        {
            QVERIFY2(std::fabs(sorted[i] - params[i]) < 1e-3,
                     qPrintable(QString("%1 vs %2").arg(sorted[i]).arg(params[i])));
            QVERIFY(Dist(points[i], Ref(curve, ts[i])) < 1e-3);
            // Both passes must land on the axis of symmetry.
            QVERIFY(std::fabs(points[i].x - 0.5f) < 1e-3f);
        }
    }

    void fitArcToBezier_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<Point2>("centre");
        QTest::addColumn<float>("radius");
        CurvePointList arc;
        // A quarter circle from angle 0, counterclockwise in the usual axes; 1.5707964 is a
        // quarter turn in radians.
        AppendArcPiece(Point2(10, 5), 20, 0.0f, 1.5707964f, arc);
        QTest::newRow("quarter circle") << MakeCubic(arc[0], arc[1], arc[2], arc[3]) << true << Point2(10, 5) << 20.0f;
        // Emptied so that indices 0 to 3 hold the new arc and not the previous one.
        arc.clear();
        // The end angle is below the start angle, which makes the arc run the other way round.
        AppendArcPiece(Point2(-300, 40), 1000, 2.0f, 1.0f, arc);
        QTest::newRow("large clockwise arc") << MakeCubic(arc[0], arc[1], arc[2], arc[3]) << true
                                             << Point2(-300, 40) << 1000.0f;
        // End normals meet at (1.5, -1.5) but the apex is 0.13 too far out.
        QTest::newRow("arch") << Arch << false << Point2() << 0.0f;
        // The tangents at both ends point along (1, 1), so the normals are parallel and never meet
        // in a centre. The straight curve is the same case.
        QTest::newRow("s curve") << SCurve << false << Point2() << 0.0f;
        QTest::newRow("straight") << Straight << false << Point2() << 0.0f;
    }
    void fitArcToBezier()
    {
        QFETCH(Cubic, curve);
        QFETCH(bool, fits);
        QFETCH(Point2, centre);
        QFETCH(float, radius);
        const auto& c = curve.p;
        Point2 gotCentre(-7, -7);
        float gotRadius = -7;
        QCOMPARE(FitArcToBezier(c[0], c[1], c[2], c[3], &gotCentre, &gotRadius), fits);
        QPointF centreD(-7, -7);
        double radiusD = -7;
        QCOMPARE(FitArcToBezier(c[0].ToQPointF(), c[1].ToQPointF(), c[2].ToQPointF(), c[3].ToQPointF(), &centreD,
                                &radiusD),
                 fits);
        if (fits)
        {
            // The slack grows with the radius, since float precision is relative: 0.0002 for
            // radius 20 and 0.01 for radius 1000.
            const float slack = radius * 1e-5f;
            QVERIFY(Point2::IsNear(gotCentre, centre, slack));
            QVERIFY(std::fabs(gotRadius - radius) < slack);
            QVERIFY(Dist(centre, centreD) < slack);
            QVERIFY(std::fabs(radiusD - radius) < slack);
        }
        else
        {
            // When no arc fits, the outputs must keep what the caller put there.
            QCOMPARE(gotCentre, Point2(-7, -7));
            QCOMPARE(gotRadius, -7.0f);
            QCOMPARE(centreD, QPointF(-7, -7));
        }
    }

    // The measure window's arc test: the same checks under its own name,
    // with outputs by reference.
    void fitArcToCubic_data()
    {
        QTest::addColumn<Cubic>("curve");
        QTest::addColumn<bool>("fits");
        const float inf = std::numeric_limits<float>::infinity();
        // Radius 10 about the origin, handles 5.5228 long (4/3 (sqrt 2 - 1) x 10).
        QTest::newRow("quarter circle radius 10")
            << MakeCubic(Point2(10, 0), Point2(10, 5.5228f), Point2(5.5228f, 10), Point2(0, 10)) << true;
        QTest::newRow("straight") << Straight << false;
        QTest::newRow("s curve") << SCurve << false;
        // An infinite handle has to be refused and must not leak into the centre or the radius.
        QTest::newRow("handle at infinity")
            << MakeCubic(Point2(10, 0), Point2(10, inf), Point2(5.5228f, 10), Point2(0, 10)) << false;
        // Comparisons with NaN are false, so a check that only asks whether an error is too large
        // would let this curve through. The row demands a refusal.
        QTest::newRow("not a number")
            << MakeCubic(Point2(10, 0), Point2(std::nanf(""), 5), Point2(5.5228f, 10), Point2(0, 10))
            << false;
    }
    void fitArcToCubic()
    {
        QFETCH(Cubic, curve);
        QFETCH(bool, fits);
        const auto& c = curve.p;
        Point2 centre(-7, -7);
        float radius = -7;
        QCOMPARE(FitArcToCubic(c[0], c[1], c[2], c[3], centre, radius), fits);
        if (fits)
        {
            // Allows 0.3 percent of the radius, as the handles in the row are rounded to four
            // decimals.
            QVERIFY2(std::fabs(radius - 10.0f) <= 0.03f, qPrintable(QString::number(double(radius))));
            QVERIFY(Point2::IsNear(centre, Point2(0, 0), 0.03f));
        }
        else
        {
            QCOMPARE(centre, Point2(-7, -7));
            QCOMPARE(radius, -7.0f);
        }
    }

    void fitArcDebugLines_data()
    {
        QTest::addColumn<bool>("debugOn");
        QTest::newRow("debug log on") << true;
        QTest::newRow("debug log off") << false;
    }
    void fitArcDebugLines()
    {
        QFETCH(bool, debugOn);
        CurvePointList arc;
        AppendArcPiece(Point2(0, 0), 10, 0.0f, 1.0f, arc);
        QStringList lines;
        {
            MessageCapture capture(debugOn);
            Point2 centre;
            float radius = 0;
            QVERIFY(FitArcToBezier(arc[0], arc[1], arc[2], arc[3], &centre, &radius));
            QPointF centreD;
            double radiusD = 0;
            QVERIFY(FitArcToBezier(arc[0].ToQPointF(), arc[1].ToQPointF(), arc[2].ToQPointF(), arc[3].ToQPointF(),
                                   &centreD, &radiusD));
            lines = capture.DebugTexts();
        }
        // One line per successful fit, the float call first and the double call second; with the
        // log off there are none.
        QCOMPARE(lines.size(), debugOn ? 2 : 0);
        // The list is empty when the log is off, so it may be indexed only here.
        if (debugOn)
        {
            QCOMPARE(lines[0].split(' ', Qt::SkipEmptyParts).size(), 6);
            QCOMPARE(lines[1].split(' ', Qt::SkipEmptyParts).size(), 5);
        }
    }

    void arcAsBeziers_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        // The number of points already in the list. They are multiples of four, so that they count
        // as whole pieces.
        QTest::addColumn<int>("prefilled");
        QTest::addColumn<int>("pieces");
        const float pi = float(M_PI);
        QTest::newRow("full turn") << 0.0f << 2 * pi << 0 << 4;
        QTest::newRow("full turn after earlier pieces") << 1.0f << 1.0f + 2 * pi << 8 << 4;
        // A sweep of 10 radians is cut to one full turn and gives four pieces instead of seven.
        QTest::newRow("more than a turn") << 0.0f << 10.0f << 0 << 4;
        QTest::newRow("half turn clockwise") << pi << 0.0f << 0 << 2;
        QTest::newRow("one radian") << 0.5f << 1.5f << 0 << 1;
        QTest::newRow("quarter clockwise") << 0.0f << -pi / 2 << 0 << 1;
        // A sweep barely above a half turn still gives two pieces. Rounding up strictly would add
        // a third, tiny one.
        QTest::newRow("just past a half turn") << 0.0f << pi + 1e-6f << 0 << 2;
        // Three quarters of a turn is 4.712, so 4.8 needs a fourth piece.
        QTest::newRow("three quarters and a bit") << 0.0f << 4.8f << 0 << 4;
        // A sweep this small adds nothing and leaves the eight earlier points alone.
        QTest::newRow("too small") << 0.0f << 1e-6f << 8 << 0;
        QTest::newRow("nothing") << 2.0f << 2.0f << 0 << 0;
    }
    void arcAsBeziers()
    {
        QFETCH(float, start);
        QFETCH(float, end);
        QFETCH(int, prefilled);
        QFETCH(int, pieces);
        const Point2 c(1, 2);
        const float r = 5;
        CurvePointList list(prefilled, Point2(-9, -9));
        // The result counts all pieces in the list, not just the new ones: 8 points beforehand and
        // 4 new pieces give 2 + 4 = 6.
        QCOMPARE(AppendArcAsBeziers(c, r, start, end, list), prefilled / 4 + pieces);
        QCOMPARE(list.size(), prefilled + 4 * pieces);
        if (pieces == 0)
            return;

        // The expected sweep is capped at one turn like the result, and the direction is kept
        // separately, so the formulas below serve both ways round.
        const double sweep = std::min(std::fabs(double(end) - start), 2 * M_PI);
        const double dir = end > start ? 1 : -1;
        QVERIFY(Point2::IsNear(list[prefilled], OnCircle(c, r, qRadiansToDegrees(double(start))), 1e-5f));
        QVERIFY(Point2::IsNear(list.last(), OnCircle(c, r, qRadiansToDegrees(start + dir * sweep)), 1e-4f));
        // A cubic over a quarter circle strays from it by about 0.03 percent of the radius, near
        // 0.0014 for radius 5, hence the bound of 2e-3. The middle of each piece is held to a
        // tighter 1e-4.
        for (int k = 0; k < pieces; ++k)
        {
            const int i = prefilled + 4 * k;
            const Cubic piece = MakeCubic(list[i], list[i + 1], list[i + 2], list[i + 3]);
            // Each piece stores its own four points, so a joint appears twice, as the end of one
            // piece and the start of the next.
            if (k > 0)
                QVERIFY(Point2::IsNear(list[i], list[i - 1], 1e-5f));
            // Each piece stays on the circle and sweeps its share in the given direction.
            for (double u = 0; u <= 1.0; u += 0.125)
                QVERIFY(std::fabs(Dist(c, Ref(piece, u)) - r) < 2e-3);
            // All pieces have equal shares. For the half turn from pi down to 0, the first of two
            // pieces has its middle at pi - pi / 4.
            const double expectMid = start + dir * sweep * (k + 0.5) / pieces;
            QVERIFY(Dist(OnCircle(c, r, qRadiansToDegrees(expectMid)), Ref(piece, 0.5)) < 1e-4);
        }
    }

    void fitCircle_data()
    {
        QTest::addColumn<CurvePointList>("points");
        QTest::addColumn<bool>("written");
        // Tells whether centre and radius are expected to be written at all.
        QTest::addColumn<Point2>("centre");
        QTest::addColumn<float>("radius");
        QTest::addColumn<float>("fit");
        const Point2 c(2, 3);
        CurvePointList arc;
        for (int deg = 10; deg <= 100; deg += 15)
            arc.append(OnCircle(c, 5, deg));
        // The points lie on the circle; the chord midpoints fall short of it
        // by the sagitta of a 15 degree chord, which is the error.
        const float sagitta = float(5 * (1 - std::cos(qDegreesToRadians(7.5))));
        QTest::newRow("arc") << arc << true << c << 5.0f << sagitta;
        // The same points in reverse order; the direction of travel must not matter.
        CurvePointList clockwise(arc.rbegin(), arc.rend());
        QTest::newRow("clockwise arc") << clockwise << true << c << 5.0f << sagitta;
        CurvePointList dense;
        for (int deg = 200; deg <= 260; ++deg)
            dense.append(OnCircle(c, 5, deg));
        // Points one degree apart have a half angle of 0.5 degrees, which brings the error down to
        // about 0.0002.
        QTest::newRow("dense arc") << dense << true << c << 5.0f << float(5 * (1 - std::cos(qDegreesToRadians(0.5))));
        // Points on a line have no circle. The fit is reported as 1e23, but centre and radius are
        // still written, as zeros.
        QTest::newRow("collinear") << CurvePointList{{0, 0}, {1, 1}, {2, 2}} << true << Point2(0, 0) << 0.0f
                                   << 1e23f;
        CurvePointList backAndForth;
        // The angle falls from 80 to 60 before rising again. All points are on the circle, but
        // they do not run along it in one direction, so the fit is refused.
        for (int deg : {0, 40, 80, 60, 90})
            backAndForth.append(OnCircle(c, 5, deg));
        QTest::newRow("back and forth") << backAndForth << false << Point2() << 0.0f << 1e23f;
    }
    void fitCircle()
    {
        QFETCH(CurvePointList, points);
        QFETCH(bool, written);
        QFETCH(Point2, centre);
        QFETCH(float, radius);
        QFETCH(float, fit);
        Point2 gotCentre(-7, -7);
        float gotRadius = -7;
        float gotError = -7;
        const float gotFit = FitCircleToPoints(points, &gotCentre, &gotRadius, &gotError);
        // 1e23 stands for no fit and is compared as a value; an absolute bound of 1e-4 would be
        // far below float spacing at that size.
        if (fit == 1e23f)
            QCOMPARE(gotFit, fit);
        else
            QVERIFY2(std::fabs(gotFit - fit) < 1e-4f, qPrintable(QString("%1 vs %2").arg(gotFit).arg(fit)));
        if (written)
        {
            QVERIFY(Point2::IsNear(gotCentre, centre, 1e-4f));
            QVERIFY(std::fabs(gotRadius - radius) < 1e-4f);
            // The error output repeats the returned fit, except for collinear points, where it is
            // 0 while the result is 1e23.
            QCOMPARE(gotError, fit == 1e23f ? 0.0f : gotFit);
        }
        else
        {
            // On a refusal the error is set to 1e23, while centre and radius keep their old
            // values.
            QCOMPARE(gotError, 1e23f);
            QCOMPARE(gotCentre, Point2(-7, -7));
            QCOMPARE(gotRadius, -7.0f);
        }
    }
};

// Runs the slots with a core application and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestBezierMath)
#include "tst_beziermath.moc"
