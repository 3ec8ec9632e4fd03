/*
 * Tests turn DXF splines into Bezier pieces and paths along two routes. Some build a NurbsCurve by
 * hand, call Prepare, then ToBeziers or Sample, and measure the pieces against the curve itself, a
 * slower knot-by-knot conversion or de Boor's algorithm. Others write a spline as DXF text, import
 * it and check the resulting PathShape. The expected shape there comes from counts worked out by
 * hand or from ezdxf run through Python. The anonymous namespace holds the builders and the two
 * independent evaluators that the test slots share.
 */
#include "CoreGui/document/PathShape.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/NurbsCurve.h"
#include "support/DxfFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

namespace
{
// One spline as plain values, fed either to SplineEntity for the import route or to Curve for the
// direct one. Nothing is checked here, so a test can describe a spline that must be refused.
struct SplineSpec
{
    int degree = 3;
    int flags = 8;
    QList<double> knots;
    QList<QPointF> points;
    // Empty means no 41 groups are written, and the reference conversion then treats the curve as
    // having unit weights.
    QList<double> weights;
};

// The knot and point counts in groups 72 and 73 are taken from the lists, so they agree with the
// groups that follow. A bad spline is therefore bad through its values or through counts that
// don't fit the degree, not through a false header.
QByteArray SplineEntity(const SplineSpec& s)
{
    QByteArray out = "0\nSPLINE\n8\n0\n70\n" + QByteArray::number(s.flags) + "\n71\n" +
                     QByteArray::number(s.degree) + "\n72\n" + QByteArray::number(s.knots.size()) + "\n73\n" +
                     QByteArray::number(s.points.size()) + "\n";
    // Seventeen significant digits bring a double back unchanged from text, so a knot such as 2.5
    // or a coordinate isn't altered by the trip through the file.
    for (double k : s.knots)
        out += "40\n" + QByteArray::number(k, 'g', 17) + "\n";
    for (double w : s.weights)
        out += "41\n" + QByteArray::number(w, 'g', 17) + "\n";
    for (const QPointF& p : s.points)
        out += "10\n" + QByteArray::number(p.x(), 'g', 17) + "\n20\n" + QByteArray::number(p.y(), 'g', 17) +
               "\n30\n0\n";
    return out;
}

// The flags aren't carried over. A caller still has to run Prepare, whose arguments the tests pick
// themselves.
NurbsCurve Curve(const SplineSpec& s)
{
    NurbsCurve c;
    c.degree = s.degree;
    c.knots = s.knots;
    c.points = s.points;
    c.weights = s.weights;
    return c;
}

QList<QPointF> Points(std::initializer_list<QPointF> list)
{
    return QList<QPointF>(list);
}

float DistanceToPath(const PathShape* path, const Point2& p)
{
    return DistanceToOutline(path, p);
}

// The conversion as first written, kept as the reference: every knot is
// inserted into the whole curve with the public single insertion, the
// double spans first, then each run of equal knots raised to degree + 1.
// Degrees 2 and 3, unit weights, a curve that holds no wrapped points.
bool ReferenceToBeziers(NurbsCurve& c)
{
    const qint32 d = c.degree;
    if (d > 3 || d < 2)
        return false;
    for (double w : std::as_const(c.weights))
        if (w != 1.0)
            return false;
    // The first span of positive length sets the unit s. A later span may be s or 2s; others end
    // the conversion. Knots 0 0 0 0 1 3 4 give s = 1 and a double span from 1 to 3, while 1 to 2.5
    // is neither 1 nor 2 and returns false.
    double s = 0.0;
    bool doubles = false;
    for (qsizetype i = 1; i < c.points.size() && i < c.knots.size(); ++i)
    {
        const double span = c.knots.at(i) - c.knots.at(i - 1);
        if (!(span > 1e-7))
            continue;
        if (s == 0.0)
            s = span;
        else if (std::fabs(span / s - 2.0) <= 1e-7)
            doubles = true;
        else if (std::fabs(span - s) > 1e-7)
            return false;
    }
    // i stays where it is after an insertion, so the shortened span is looked at again before
    // moving on. With s = 1, the span 1 to 3 gets a knot at 2; the next pass sees 1 to 2 and steps
    // on to 2 to 3. The sizes are read anew each time because the knot list grows.
    for (qsizetype i = 1; doubles && i < c.points.size() && i < c.knots.size();)
    {
        const double span = c.knots.at(i) - c.knots.at(i - 1);
        if (span > 1e-7 && std::fabs(span / s - 2.0) <= 1e-7)
        {
            if (!c.InsertKnot(c.knots.at(i - 1) + s))
                return false;
            continue;
        }
        ++i;
    }
    // Raises the run of equal knots from..to until the value occurs d + 1 times. A lone inner knot
    // of a cubic needs three insertions, and a run that is already full needs none. The value is
    // copied first, since insertions change the list it is read from.
    auto raise = [&c, d](qsizetype from, qsizetype to)
    {
        const double value = c.knots.at(to);
        for (qsizetype m = to - from + 1; m < d + 1; ++m)
            if (!c.InsertKnot(value))
                return false;
        return true;
    };
    qsizetype from = 0;
    for (qsizetype i = 0; i + 1 < c.knots.size(); ++i)
    {
        if (c.knots.at(i + 1) - c.knots.at(i) > 1e-7)
        {
            const qsizetype before = c.knots.size();
            if (!raise(from, i))
                return false;
            // Steps over the knots just inserted, or the same run would be met again. For a cubic
            // with knots 0 0 0 0 1 2 2 2 2, the run at i = 4 grows by three, i becomes 7 and the
            // next run starts at 8.
            i += c.knots.size() - before;
            from = i + 1;
        }
    }
    // The loop raises a run when a larger knot follows it. Nothing follows the last run, so it is
    // raised here.
    if (!raise(from, c.knots.size() - 1))
        return false;
    c.beziers.clear();
    auto p = [&c](qsizetype i) { return Point2(c.points.at(i)); };
    if (d == 3)
    {
        // With each run at d + 1 knots, neighbouring pieces share no control points: every four
        // points in a row are one cubic, and the last point of a piece is stored again as the
        // first of the next where the curve is continuous.
        for (qsizetype i = 0; i + 3 < c.points.size(); i += 4)
            c.beziers << p(i) << p(i + 1) << p(i + 2) << p(i + 3);
    }
    else
    {
        for (qsizetype i = 0; i + 2 < c.points.size(); i += 3)
        {
            const Point2 p0 = p(i), p1 = p(i + 1), p2 = p(i + 2);
            // A middle point at the centre of the chord makes the piece a straight line, written
            // with its handles on its ends. Otherwise the quadratic is raised to a cubic by moving
            // each handle two thirds of the way to p1: ends 0 and 6 with p1 = 3 are a line, while
            // p1 = (3, 3) over the chord (0, 0) to (6, 0) gives handles (2, 2) and (4, 2).
            if (((p0 + p2) * 0.5f - p1).Length() <= 0.0001f)
                c.beziers << p0 << p0 << p2 << p2;
            else
                c.beziers << p0 << p0 + (p1 - p0) * (2.0f / 3.0f) << p2 + (p1 - p2) * (2.0f / 3.0f) << p2;
        }
    }
    return !c.beziers.isEmpty();
}

// The curve's point at t by de Boor's algorithm, in doubles, straight from
// the knots and control points (unit weights); t within [knot d, knot n].
QPointF DeBoor(const QList<double>& u, const QList<QPointF>& p, int d, double t)
{
    const int n = int(p.size());
    // Finds the span with knot k <= t < knot k + 1. The test passes over repeated knots, so the
    // span has positive length, and the bound k < n lets t at the end of the range use the last
    // span instead of running past it.
    int k = d;
    while (k + 1 < n && !(t < u.at(k + 1)))
        ++k;
    QList<QPointF> q;
    for (int j = 0; j <= d; ++j)
        q.append(p.at(k - d + j));
    for (int r = 1; r <= d; ++r)
    {
        // j runs downwards because q[j] is built from q[j - 1] of the previous round; running
        // upwards would mix in values already replaced.
        for (int j = d; j >= r; --j)
        {
            const int i = k - d + j;
            const double a = (t - u.at(i)) / (u.at(i + d - r + 1) - u.at(i));
            q[j] = q.at(j - 1) * (1.0 - a) + q.at(j) * a;
        }
    }
    return q.at(d);
}

// Control points of a wave, none three in line.
QList<QPointF> Wave(int n, double step = 7.0)
{
    QList<QPointF> out;
    for (int i = 0; i < n; ++i)
        out.append(QPointF(i * step, 20.0 * std::sin(0.9 * i) + 3.0 * std::cos(2.3 * i)));
    return out;
}

// Clamped knots 0 (d + 1 times), 1, 2, ..., with the inner knots named in
// `repeats` given that many times in all.
QList<double> ClampedKnots(int n, int d, const QMap<int, int>& repeats = {})
{
    QList<double> inner;
    // Both loops stop at n - d - 1 inner knots, so the total is n + d + 1 whatever the repeats,
    // and a repeat that doesn't fit is cut short. For n = 6, d = 3 and value 1 given twice, the
    // result is 0 0 0 0 1 1 2 2 2 2, ten knots.
    for (int v = 1; qsizetype(inner.size()) < n - d - 1; ++v)
        for (int r = 0; r < repeats.value(v, 1) && qsizetype(inner.size()) < n - d - 1; ++r)
            inner.append(v);
    const double last = inner.isEmpty() ? 1.0 : inner.last() + 1.0;
    QList<double> out(d + 1, 0.0);
    out += inner;
    out += QList<double>(d + 1, last);
    return out;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data fills the table for the
// slot of the same name first. Column names and types must match the QFETCH lines, and a helper
// placed among these slots would be run as a test too.
class TestDxfSpline : public QObject
{
    Q_OBJECT

private slots:
    void directConversion_data()
    {
        QTest::addColumn<int>("degree");
        QTest::addColumn<QList<double>>("knots");
        QTest::addColumn<int>("pieces"); // 0: not converted
        QTest::addColumn<QString>("reason");
        QTest::newRow("one cubic piece") << 3 << QList<double>{0, 0, 0, 0, 1, 1, 1, 1} << 1 << QString();
        QTest::newRow("four even spans") << 3 << QList<double>{0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4} << 4 << QString();
        // Spans of 1, 2, 1 and 1 make five pieces, as the double one is cut in half.
        QTest::newRow("one double span split") << 3 << QList<double>{0, 0, 0, 0, 1, 3, 4, 5, 5, 5, 5} << 5 << QString();
        QTest::newRow("uneven spans") << 3 << QList<double>{0, 0, 0, 0, 1, 2.5, 4, 4, 4, 4} << 0
                                      << QStringLiteral("uneven knot spacing, ");
        QTest::newRow("degree 1") << 1 << QList<double>{0, 0, 1, 2, 3, 4, 5, 6, 6} << 0 << QString();
        QTest::newRow("degree 4") << 4 << QList<double>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1} << 0
                                  << QStringLiteral("degree == 4");
    }
    void directConversion()
    {
        QFETCH(int, degree);
        QFETCH(QList<double>, knots);
        QFETCH(int, pieces);
        QFETCH(QString, reason);
        SplineSpec s;
        s.degree = degree;
        s.knots = knots;
        // A valid spline has points + degree + 1 knots, so the number of points follows from the
        // table: 11 knots of degree 3 need 7 points.
        const int n = int(knots.size()) - degree - 1;
        for (int i = 0; i < n; ++i)
            s.points.append(QPointF(i * 10.0, (i % 2) ? 8.0 : -3.0));
        NurbsCurve curve = Curve(s);
        QStringList log;
        curve.log = &log;
        QString invalid;
        QVERIFY(curve.IsValid(invalid));
        curve.Prepare(false);
        // ToBeziers inserts knots and points into the curve it works on, so the shape to compare
        // with has to be copied before the call.
        const NurbsCurve original = curve;
        QCOMPARE(curve.ToBeziers(), pieces > 0);
        if (pieces == 0)
        {
            QVERIFY(curve.beziers.isEmpty());
            if (!reason.isEmpty())
                QVERIFY2(log.join(u'|').contains(reason), qPrintable(log.join(u'|')));
            return;
        }
        QCOMPARE(curve.beziers.size(), 4 * pieces);
        if (pieces == 1)
        {
            for (int i = 0; i < 4; ++i)
                QCOMPARE(curve.beziers.at(i), Point2(s.points.at(i)));
        }
        // Each piece follows the curve it came from, at its knot span: piece
        // k covers parameters k/pieces .. (k+1)/pieces of the whole range.
        for (int k = 0; k < pieces; ++k)
        {
            const Point2* b = curve.beziers.constData() + 4 * k;
            for (int j = 0; j <= 8; ++j)
            {
                const float t = float(j) / 8.0f;
                // Dividing the range evenly works because double spans have been split, which
                // leaves pieces of equal length: with knots from 0 to 5 and five pieces, piece 1
                // covers 0.2 to 0.4. The cap below keeps the argument under 1 at the end of the
                // last piece.
                const double u = (k + double(t)) / pieces;
                const Point2 expected = original.Evaluate(std::min(u, 1.0 - 1e-9));
                const Point2 got = BezierPoint(b[0], b[1], b[2], b[3], t);
                QVERIFY2((got - expected).Length() < 1e-3f, qPrintable(PointText(got) + " vs " + PointText(expected)));
            }
        }
    }

    // The one-pass conversion gives the pieces the knot-by-knot one gives,
    // and each piece runs along the curve de Boor's algorithm evaluates.
    void onePassMatchesTheReference_data()
    {
        QTest::addColumn<int>("degree");
        QTest::addColumn<QList<double>>("knots");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<bool>("converts");
        const auto n = [](const QList<double>& k, int d) { return int(k.size()) - d - 1; };
        const QList<double> uniform = ClampedKnots(40, 3);
        QTest::newRow("uniform cubic") << 3 << uniform << QList<double>() << true;
        QTest::newRow("uniform cubic, 700 points") << 3 << ClampedKnots(700, 3) << QList<double>() << true;
        QTest::newRow("uniform quadratic") << 2 << ClampedKnots(31, 2) << QList<double>() << true;
        QTest::newRow("one piece") << 3 << QList<double>{0, 0, 0, 0, 1, 1, 1, 1} << QList<double>() << true;
        QTest::newRow("knots repeated twice and three times")
            << 3 << ClampedKnots(30, 3, {{4, 2}, {9, 3}, {10, 2}}) << QList<double>() << true;
        QTest::newRow("a knot of full multiplicity") << 3 << ClampedKnots(24, 3, {{5, 4}}) << QList<double>()
                                                     << true;
        QTest::newRow("quadratic, repeated knots") << 2 << ClampedKnots(25, 2, {{3, 2}, {7, 3}}) << QList<double>()
                                                   << true;
        QTest::newRow("double spans") << 3 << QList<double>{0, 0, 0, 0, 1, 3, 4, 6, 8, 9, 10, 10, 10, 10}
                                      << QList<double>() << true;
        QTest::newRow("offset and scaled knots")
            << 3 << QList<double>{2.5, 2.5, 2.5, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.0, 5.0, 5.0} << QList<double>()
            << true;
        // One weight other than 1 among the 40 is enough to rule out the conversion, even though
        // the knots are the uniform ones that convert in the first row.
        QList<double> rational(n(uniform, 3), 1.0);
        rational[7] = 0.5;
        QTest::newRow("rational") << 3 << uniform << rational << false;
        QTest::newRow("uneven") << 3 << QList<double>{0, 0, 0, 0, 1, 2.5, 4, 5, 5, 5, 5} << QList<double>() << false;
    }
    void onePassMatchesTheReference()
    {
        QFETCH(int, degree);
        QFETCH(QList<double>, knots);
        QFETCH(QList<double>, weights);
        QFETCH(bool, converts);
        NurbsCurve curve;
        curve.degree = degree;
        curve.knots = knots;
        curve.points = Wave(int(knots.size()) - degree - 1);
        curve.weights = weights;
        QString invalid;
        QVERIFY2(curve.IsValid(invalid), qPrintable(invalid));
        curve.Prepare(false);
        const NurbsCurve original = curve;
        NurbsCurve reference = curve;
        const bool expected = ReferenceToBeziers(reference);
        // The reference is held to the table first, so a wrong row shows up here and not as a
        // failure of ToBeziers.
        QCOMPARE(expected, converts);
        QCOMPARE(curve.ToBeziers(), converts);
        if (!converts)
        {
            QVERIFY(curve.beziers.isEmpty());
            return;
        }
        // The conversions must agree on the refined curve as well as on the pieces. Points get a
        // tolerance of 1e-9 because inserting knots in another order rounds differently; knots and
        // the final pieces must compare equal.
        QCOMPARE(curve.points.size(), reference.points.size());
        QCOMPARE(curve.knots, reference.knots);
        for (qsizetype i = 0; i < curve.points.size(); ++i)
        {
            const QPointF delta = curve.points.at(i) - reference.points.at(i);
            QVERIFY2(std::hypot(delta.x(), delta.y()) <= 1e-9, qPrintable(QString::number(i)));
        }
        QCOMPARE(curve.beziers, reference.beziers);

        // Piece by piece against the curve: the pieces stand for the spans
        // of positive length in order (double spans in two halves).
        QList<std::pair<double, double>> spans;
        // Runs over knots d to n of the converted curve, the range on which it is defined. The
        // inserted knots are already in the list, so the double span 1 to 3 appears as 1 to 2 and
        // 2 to 3, in step with the pieces.
        for (qsizetype i = degree; i + 1 < curve.knots.size() && i < curve.points.size(); ++i)
            if (curve.knots.at(i + 1) - curve.knots.at(i) > 1e-7)
                spans.append({curve.knots.at(i), curve.knots.at(i + 1)});
        QCOMPARE(curve.beziers.size(), 4 * spans.size());
        float worst = 0.0f;
        for (qsizetype k = 0; k < spans.size(); ++k)
        {
            const Point2* b = curve.beziers.constData() + 4 * k;
            for (int j = 0; j <= 16; ++j)
            {
                // The span's end from its own side: at a knot of full
                // multiplicity the next piece may begin elsewhere.
                const double t = j < 16 ? j / 16.0 : 1.0 - 1e-12;
                const QPointF expectedPoint = DeBoor(original.knots, original.points, degree,
                                                     spans.at(k).first + t * (spans.at(k).second - spans.at(k).first));
                const Point2 got = BezierPoint(b[0], b[1], b[2], b[3], float(t));
                worst = std::max(worst, (got - Point2(expectedPoint)).Length());
            }
        }
        // Float pieces: a few units in the last place of the coordinates.
        double extent = 0.0;
        for (const QPointF& q : std::as_const(original.points))
            extent = std::max({extent, std::fabs(q.x()), std::fabs(q.y())});
        // The allowance grows with the coordinates, since float spacing does. The 700 point wave
        // reaches x = 4893, which allows about 0.0021, roughly four float steps at that size.
        QVERIFY2(worst <= 1e-4 + 4e-7 * extent, qPrintable(QStringLiteral("%1 at %2").arg(worst).arg(extent)));
    }

    // A closed periodic curve whose knots are unclamped and uniform (the
    // wrapped form ezdxf writes) is clamped first; its pieces still follow
    // the curve over the knots' inner range.
    void wrappedCurveFollowsDeBoor()
    {
        const int d = 3;
        QList<QPointF> points = Wave(9, 11.0);
        // Repeating the first three points at the end closes the curve: 9 points become 12, with
        // 16 knots from 0 to 7.5. The inner range runs from knot 3 at 1.5 to knot 12 at 6, which
        // gives nine spans of 0.5.
        points += points.mid(0, d);
        QList<double> knots;
        for (int i = 0; i < int(points.size()) + d + 1; ++i)
            knots.append(i * 0.5);
        NurbsCurve curve;
        curve.degree = d;
        curve.knots = knots;
        curve.points = points;
        curve.Prepare(true, true);
        QVERIFY(curve.wrapped);
        QVERIFY(curve.ToBeziers());
        const int n = int(points.size());
        QCOMPARE(curve.beziers.size(), 4 * (n - d));
        for (int k = 0; k < n - d; ++k)
        {
            const Point2* b = curve.beziers.constData() + 4 * k;
            for (int j = 0; j <= 16; ++j)
            {
                const double t = j / 16.0;
                // Uses the local knots and points, not the curve's, because clamping and
                // conversion change those.
                const QPointF expected = DeBoor(knots, points, d, knots.at(d + k) + t * 0.5);
                const Point2 got = BezierPoint(b[0], b[1], b[2], b[3], float(t));
                QVERIFY2((got - Point2(expected)).Length() <= 2e-4f,
                         qPrintable(PointText(got) + " vs " + PointText(Point2(expected))));
            }
        }
        // The end must equal the start exactly, not just within the tolerance above, so that no
        // gap is left at the seam.
        QCOMPARE(curve.beziers.last(), curve.beziers.first());
    }

    void quadraticOnItsChordIsALine()
    {
        AppPrefsScope prefs;
        SplineSpec s;
        s.degree = 2;
        s.knots = {0, 0, 0, 1, 1, 1};
        // The middle point is the centre of the chord, so the one quadratic piece has to arrive as
        // a line primitive and not as a flat Bezier.
        s.points = Points({{0, 0}, {5, 0}, {10, 0}});
        auto root = ImportDxf(DxfEntities(SplineEntity(s)));
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.first()->PrimCount(), 1);
        QCOMPARE(paths.first()->Prim(0).type, qint32(PrimType_Line));
    }

    void closedSplines()
    {
        AppPrefsScope prefs;
        SplineSpec s;
        s.flags = 1;
        s.knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
        // The last point repeats the first. Three knot spans give three primitives, and the last
        // must end at point 0 without an extra closing line.
        s.points = Points({{0, 0}, {10, 0}, {20, 10}, {10, 20}, {-5, 10}, {0, 0}});
        auto same = ImportDxf(DxfEntities(SplineEntity(s)));
        PathShape* path = LeavesOf<PathShape>(same.get(), ShapeType_Path).value(0);
        QVERIFY(path);
        QCOMPARE(path->Prim(path->PrimCount() - 1).end, 0);
        QCOMPARE(path->PrimCount(), 3);
        // Now the ends lie apart while the flags still say closed, so a fourth primitive, a line
        // back to point 0, has to bridge the gap.
        s.points.last() = QPointF(-2, 3);
        auto open = ImportDxf(DxfEntities(SplineEntity(s)));
        path = LeavesOf<PathShape>(open.get(), ShapeType_Path).value(0);
        QVERIFY(path);
        QCOMPARE(path->PrimCount(), 4);
        QCOMPARE(path->Prim(3).type, qint32(PrimType_Line));
        QCOMPARE(path->Prim(3).end, 0);
    }

    void badSplinesImportNothing_data()
    {
        QTest::addColumn<int>("degree");
        QTest::addColumn<QList<double>>("knots");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<int>("points");
        QTest::newRow("too few knots") << 3 << QList<double>{0, 0, 1, 1} << QList<double>{} << 4;
        QTest::newRow("no knots") << 3 << QList<double>{} << QList<double>{} << 4;
        QTest::newRow("degree 0") << 0 << QList<double>{0, 1, 2, 3} << QList<double>{} << 4;
        // The knot count fits the formula, 4 - 2 + 1 = 3, so a count check alone would let this
        // row through. The rows below also have fitting counts and must be refused for the fault
        // they are named after.
        QTest::newRow("negative degree") << -2 << QList<double>{0, 1, 2} << QList<double>{} << 4;
        QTest::newRow("degree as many as points") << 4 << QList<double>{0, 0, 0, 0, 0, 1, 1, 1, 1} << QList<double>{}
                                                  << 4;
        QTest::newRow("weight 0") << 3 << QList<double>{0, 0, 0, 0, 1, 1, 1, 1} << QList<double>{1, 0, 1, 1} << 4;
        QTest::newRow("descending knots") << 3 << QList<double>{0, 0, 0, 0, 2, 1, 1, 1, 1} << QList<double>{} << 5;
        QTest::newRow("one point") << 1 << QList<double>{0, 0, 1} << QList<double>{} << 1;
    }
    void badSplinesImportNothing()
    {
        QFETCH(int, degree);
        QFETCH(QList<double>, knots);
        QFETCH(QList<double>, weights);
        QFETCH(int, points);
        AppPrefsScope prefs;
        SplineSpec s;
        s.degree = degree;
        s.knots = knots;
        s.weights = weights;
        for (int i = 0; i < points; ++i)
            s.points.append(QPointF(i, i * i));
        // The test keeps its own translator so that it can read the log afterwards. The drawing
        // holds nothing but the bad spline, so the import must yield nothing and the log must
        // mention a spline.
        DXFTranslator reader;
        QVERIFY(!ImportDxf(reader, DxfEntities(SplineEntity(s))));
        QVERIFY(reader.log.join(u'|').contains(QLatin1String("spline")));
    }

    void subdivisionStopsAtItsDepth()
    {
        // A curve of huge weights and a tolerance of 0 never settles by the
        // tolerance rules; the depth bound ends it.
        NurbsCurve c;
        c.degree = 2;
        c.knots = {0, 0, 0, 1, 1, 1};
        c.points = {QPointF(0, 0), QPointF(1e6, 1e6), QPointF(2e6, 0)};
        c.weights = {1, 1e30, 1};
        c.Prepare(false);
        c.Sample(0.0f, false);
        QVERIFY(!c.sampled.isEmpty());
        // Halving a curve down to a given depth visits fewer than 2^(depth + 1) intervals; the
        // bound allows seven entries for each. A depth of 3 would allow 112.
        QVERIFY(c.sampled.size() <= 7 * (1 << (NurbsCurve::MaxSubdivisionDepth + 1)));
    }

    void sampledSplinesFollowEzdxf_data()
    {
        QTest::addColumn<QString>("make");
        QTest::newRow("rational, uneven knots")
            << QStringLiteral("msp.add_rational_spline([(0,0),(10,20),(30,25),(40,0),(60,-10),(70,10)], "
                              "[1, 0.5, 2, 1, 0.7, 1], degree=3, knots=[0,0,0,0,1,2.5,4,4,4,4])");
        QTest::newRow("degree 1") << QStringLiteral("msp.add_open_spline([(0,0),(10,5),(20,0),(30,5)], degree=1)");
        // Evenly spaced knots and no weights let this row take the direct conversion, so the same
        // comparison covers both ways to a path.
        QTest::newRow("even cubic (direct)")
            << QStringLiteral("msp.add_open_spline([(0,0),(10,20),(30,25),(40,0),(60,-10),(70,10),(90,0)], degree=3)");
        QTest::newRow("quadratic, weights")
            << QStringLiteral("msp.add_rational_spline([(0,0),(20,40),(40,0),(60,30)], [1, 3, 1, 1], degree=2)");
        QTest::newRow("small curve")
            << QStringLiteral("msp.add_rational_spline([(0,0),(0.5,1),(1.5,1),(2,0)], [1, 0.3, 0.3, 1], degree=3)");
    }
    void sampledSplinesFollowEzdxf()
    {
        QFETCH(QString, make);
        AppPrefsScope prefs;
        const QByteArray dxf = EzdxfDrawing(make);
        QByteArray out;
        QString error;
        const QString script = QStringLiteral("import sys, ezdxf, io\n"
                                              "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
                                              "s = doc.modelspace().query('SPLINE')[0]\n"
                                              "for p in s.construction_tool().approximate(400):\n"
                                              "    print(p.x, p.y)\n");
        QVERIFY2(RunPython(script, dxf, out, error), qPrintable(error));
        auto root = ImportDxf(dxf);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        int checked = 0;
        float worst = 0.0f;
        for (const QByteArray& line : out.split('\n'))
        {
            const QList<QByteArray> f = line.split(' ');
            // Skips lines that aren't a pair of coordinates, such as the empty one after the final
            // line break.
            if (f.size() != 2)
                continue;
            worst = std::max(worst, DistanceToPath(paths.first(), Point2(f.at(0).toFloat(), f.at(1).toFloat())));
            ++checked;
        }
        // Without this count, empty output from the script would leave worst at 0 and the test
        // would pass without comparing a point.
        QVERIFY(checked > 300);
        QVERIFY2(worst <= 0.025f, qPrintable(QString::number(worst)));
    }

    // A closed periodic spline as ezdxf writes it holds its wrapped control
    // points under an unclamped, even knot vector: the curve runs over the
    // knots' inner range and is as long as ezdxf measures it.
    void closedPeriodicSplinesFollowEzdxf_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<double>("boxTolerance"); // mm
        // Exact Bezier pieces: the box within 0.01 mm. A rational spline is
        // sampled to 0.0125 mm, which its box may lose on top.
        QTest::newRow("cubic through a square's corners")
            << QStringLiteral("s = msp.add_spline()\n"
                              "s.set_closed([(0,0,0),(20,0,0),(20,20,0),(0,20,0)])")
            << 0.01;
        QTest::newRow("quadratic, five points")
            << QStringLiteral("s = msp.add_spline(degree=2)\n"
                              "s.set_closed([(0,0,0),(30,-5,0),(45,20,0),(20,35,0),(-10,15,0)])")
            << 0.01;
        QTest::newRow("cubic, six points off the origin")
            << QStringLiteral(
                   "s = msp.add_spline()\n"
                   "s.set_closed([(100,50,0),(140,40,0),(170,80,0),(150,120,0),(110,110,0),(90,80,0)])")
            << 0.01;
        QTest::newRow("rational")
            << QStringLiteral("s = msp.add_spline()\n"
                              "s.set_closed_rational([(0,0,0),(40,0,0),(40,30,0),(0,30,0)], [1, 3, 1, 0.5])")
            << 0.0225;
    }
    void closedPeriodicSplinesFollowEzdxf()
    {
        QFETCH(QString, make);
        QFETCH(double, boxTolerance);
        AppPrefsScope prefs;
        const QByteArray dxf = EzdxfDrawing(make);
        QVERIFY2(dxf.contains("SPLINE"), dxf.left(200).constData());
        QByteArray out;
        QString error;
        // The script stops unless both the closed and the periodic bit are set, so a row can't
        // quietly test an ordinary spline. It then prints two lines, the length summed over short
        // chords and the four sides of the box.
        const QString script =
            QStringLiteral("import sys, ezdxf, io, math\n"
                           "doc = ezdxf.read(io.StringIO(sys.stdin.read()))\n"
                           "s = doc.modelspace().query('SPLINE')[0]\n"
                           "assert s.dxf.flags & 3 == 3\n"
                           "p = list(s.construction_tool().approximate(20000))\n"
                           "print(sum(math.dist(p[i], p[i + 1]) for i in range(len(p) - 1)))\n"
                           "print(min(q.x for q in p), min(q.y for q in p), "
                           "max(q.x for q in p), max(q.y for q in p))\n");
        QVERIFY2(RunPython(script, dxf, out, error), qPrintable(error));
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const double length = lines.at(0).toDouble();
        const QList<QByteArray> box = lines.at(1).split(' ');
        QCOMPARE(box.size(), 4);

        auto root = ImportDxf(dxf);
        const QList<PathShape*> paths = LeavesOf<PathShape>(root.get(), ShapeType_Path);
        QCOMPARE(paths.size(), 1);
        PathShape* path = paths.first();
        double ours = 0.0;
        // The box starts at a point of the path. Starting from an empty box at the origin would
        // stretch it for the row whose points lie far from there.
        Rect2 bounds(WorldPrimPoint(path, 0, 0.0f));
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            // A Bezier is measured as 512 chords, while a line needs only one.
            const int steps = path->Prim(i).IsBezier() ? 512 : 1;
            Point2 a = WorldPrimPoint(path, i, 0.0f);
            for (int k = 1; k <= steps; ++k)
            {
                const Point2 b = WorldPrimPoint(path, i, float(k) / float(steps));
                ours += (b - a).Length();
                bounds.Include(b);
                a = b;
            }
        }
        QVERIFY(path->IsClosed());
        // Length is a check the box can't replace: running over the full knot range, or over part
        // of a turn twice, could leave the box nearly unchanged. Half a percent is allowed, 0.5 mm
        // on 100 mm.
        QVERIFY2(std::fabs(ours - length) <= 0.005 * length,
                 qPrintable(QStringLiteral("length %1, ezdxf %2").arg(ours).arg(length)));
        const QString text = QStringLiteral("box %1 %2 %3 %4, ezdxf %5")
                                 .arg(bounds.x)
                                 .arg(bounds.y)
                                 .arg(bounds.Right())
                                 .arg(bounds.Top())
                                 .arg(QString::fromLatin1(lines.at(1)));
        QVERIFY2(std::fabs(bounds.x - box.at(0).toDouble()) <= boxTolerance &&
                     std::fabs(bounds.y - box.at(1).toDouble()) <= boxTolerance &&
                     std::fabs(bounds.Right() - box.at(2).toDouble()) <= boxTolerance &&
                     std::fabs(bounds.Top() - box.at(3).toDouble()) <= boxTolerance,
                 qPrintable(text));
    }
};

// Supplies main and runs the slots. The class is declared in a .cpp file, so the moc output has to
// be included after it for its slots to be found.
QTEST_MAIN(TestDxfSpline)
#include "tst_dxfspline.moc"
