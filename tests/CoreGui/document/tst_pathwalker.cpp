/*
 * Walks a PathWalker over small hand-built paths and compares its state and position with values
 * worked out by hand. A test builds a PathShape, hands it to Start, moves the walker and then
 * reads prim, t, distance and GetPosition, so a step builds on where the step before left off. Two
 * ways of moving are set against each other: Advance takes distances in the path's own units and
 * measures a curve by its chord, while AdvanceAlongContour takes them in world units and follows
 * the arc. They also answer differently when they run off the end or wrap round. The static curve
 * helpers are checked against a numeric integral that shares no code with them.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/foundation/BezierMath.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Lets Point2 travel through the data tables: wrapFromInsideThePath fetches a point and
// cubicLength a list of points.
Q_DECLARE_METATYPE(Point2)

namespace
{
constexpr float Pi = 3.14159265f;

// Joins neighbouring points with lines, so n points give n - 1 primitives and fewer than two give
// none. The vertices are new even when one lies on an existing vertex, which
// newContourOnlyFromAdvance relies on.
void AddLines(PathShape& path, const QList<Point2>& points)
{
    // Must be read before the vertices are appended, since the primitives below index the new
    // vertices from here.
    const qint32 first = qint32(path.verts.Count());
    for (const Point2& p : points)
        path.verts.Append(PathVertex(p));
    for (qint32 i = 0; i + 1 < points.size(); ++i)
        path.prims.Append(PathPrim(PrimType_Line, first + i, first + i + 1));
}

std::unique_ptr<PathShape> Lines(const QList<Point2>& points)
{
    // The unique_ptr takes over the raw pointer at once, so the path is freed even when a failed
    // check returns early from the test.
    return std::unique_ptr<PathShape>(MakePolyline(points, false));
}

// Closed square 0..10 drawn with one shared start vertex.
std::unique_ptr<PathShape> Square()
{
    return std::unique_ptr<PathShape>(MakeSquare(0, 0, 10));
}

// Quarter circle of radius r about the origin from (r, 0) to (0, r), one cubic.
void AddQuarterArc(PathShape& path, float r, qint32 startVertex)
{
    CurvePointList pts;
    AppendArcAsBeziers(Point2(0, 0), r, 0.0f, Pi / 2, pts);
    // One cubic is four points: start, two handles, end. A failure here leaves this helper but not
    // the test that called it, which then goes on without the arc.
    QCOMPARE(pts.size(), 4);
    // The start vertex must already stand at (r, 0); pts[0] is not copied into it. The reference
    // is last used before the Append below, so growth of the list cannot leave it dangling in use.
    PathVertex& a = path.verts[startVertex];
    a.SetOutHandle(pts[1]);
    // The arguments are position, out handle, in handle. The out handle rests on the point because
    // the arc ends here.
    path.verts.Append(PathVertex(pts[3], pts[3], pts[2]));
    path.prims.Append(PathPrim(PrimType_Bezier, startVertex, qint32(path.verts.Count() - 1)));
}

// The arc length of a cubic by Gauss-Legendre quadrature of |B'(t)| over 64
// equal parameter pieces, in double precision.
double QuadratureLength(const Point2* p)
{
    // Nodes and weights for the interval -1..1, where the weights add up to 2.
    const double nodes[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
    const double weights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    auto speed = [p](double t)
    {
        const double u = 1.0 - t;
        const double dx =
            3 * u * u * (p[1].x - p[0].x) + 6 * u * t * (p[2].x - p[1].x) + 3 * t * t * (p[3].x - p[2].x);
        const double dy =
            3 * u * u * (p[1].y - p[0].y) + 6 * u * t * (p[2].y - p[1].y) + 3 * t * t * (p[3].y - p[2].y);
        return std::sqrt(dx * dx + dy * dy);
    };
    const int pieces = 64;
    double total = 0.0;
    for (int i = 0; i < pieces; ++i)
    {
        const double a = double(i) / pieces;
        // Half the width of a piece, so a + h is its middle and h scales the nodes to it. For a
        // straight curve of constant speed 30 a piece adds 2 * 30 / 128 = 30 / 64, and the 64
        // pieces give 30.
        const double h = 0.5 / pieces;
        for (int k = 0; k < 3; ++k)
            total += weights[k] * h * speed(a + h + h * nodes[k]);
    }
    return total;
}

bool Near(const Point2& a, const Point2& b, float tol)
{
    // The limit itself still passes. A distance that is not a number compares false and so fails
    // the check.
    return (a - b).Length() <= tol;
}
} // namespace

class TestPathWalker : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots one by one, and a slot ending in _data fills the rows for its
    // namesake. The tests keep their paths and walkers in local variables, so none depends on
    // another having run.
    void startState();
    void advanceOnLine();
    void zeroAndNegative_data();
    void zeroAndNegative();
    void noPrimitivesEndTheWalk();
    void squareWithWrap();
    void alongContourEndWithoutWrap();
    void newContourOnlyFromAdvance();
    void scaledPath();
    void quarterCircle();
    void mixedLinesAndCurve();
    void zeroLengthPrimitivesSkipped();
    void degenerateLoopWithWrapStops();
    void longWrapTakesLaps();
    void wrapFromInsideThePath_data();
    void wrapFromInsideThePath();
    void advanceOnCubicStraight();
    void cubicLength_data();
    void cubicLength();
    void cubicLengthOfANonFiniteCurveEnds();
    void positionAndDirection();
    void primitiveWorldBounds();
    void primitiveSteps();
};

void TestPathWalker::startState()
{
    PathWalker w;
    QVERIFY(!w.path);
    QCOMPARE(w.prim, 0);
    QVERIFY(w.newContour);
    QVERIFY(!w.wrap);

    auto path = Lines({Point2(1, 2), Point2(5, 2)});
    w.wrap = true;
    // The walker is dirtied first, so the checks below prove that Start resets it and does not
    // just inherit the defaults. Index 3 does not even exist in this path of one line.
    w.prim = 3;
    w.t = 0.5f;
    w.newContour = false;
    w.Start(path.get());
    QCOMPARE(w.path, path.get());
    QCOMPARE(w.prim, 0);
    QCOMPARE(w.t, 0.0f);
    QCOMPARE(w.distance, 0.0f);
    QVERIFY(w.newContour);
    QVERIFY(w.wrap); // the caller's choice survives Start
    QCOMPARE(w.GetPosition(), Point2(1, 2));
}

void TestPathWalker::advanceOnLine()
{
    auto path = Lines({Point2(0, 0), Point2(10, 0)});
    PathWalker w;
    w.Start(path.get());
    QVERIFY(w.Advance(4.0f));
    QVERIFY(!w.newContour);
    QCOMPARE(w.t, 0.4f);
    QCOMPARE(w.distance, 4.0f);
    QVERIFY(Near(w.GetPosition(), Point2(4, 0), 1e-5f));
    // Only 6 of the 7 are left. The walker stops at the end with t at 1, and distance gains what
    // was really walked: 10, not 11.
    QVERIFY(!w.Advance(7.0f));
    QCOMPARE(w.prim, 0);
    QCOMPARE(w.t, 1.0f);
    QCOMPARE(w.distance, 10.0f);
    QCOMPARE(w.GetPosition(), Point2(10, 0));
}

void TestPathWalker::zeroAndNegative_data()
{
    QTest::addColumn<bool>("alongContour");
    QTest::newRow("Advance") << false;
    QTest::newRow("AdvanceAlongContour") << true;
}

// Zero succeeds without moving. A negative step is refused unless allowed, and even then it does
// not walk backwards: t stays at 0.3.
void TestPathWalker::zeroAndNegative()
{
    QFETCH(bool, alongContour);
    auto path = Lines({Point2(0, 0), Point2(10, 0)});
    PathWalker w;
    w.Start(path.get());
    // Sends the same steps to either method, as both must keep the same rules here.
    auto step = [&](float d, bool allowNegative)
    { return alongContour ? w.AdvanceAlongContour(d, allowNegative) : w.Advance(d, allowNegative); };
    QVERIFY(step(3.0f, false));
    QVERIFY(step(0.0f, false));
    QCOMPARE(w.t, 0.3f);
    QVERIFY(!step(-1.0f, false));
    QCOMPARE(w.t, 0.3f);
    QVERIFY(step(-1.0f, true));
    QCOMPARE(w.t, 0.3f);
    // A step this tiny succeeds like zero and leaves t where it was, within the tolerance QCOMPARE
    // allows for floats.
    QVERIFY(step(1e-10f, false));
    QCOMPARE(w.t, 0.3f);
    // Not a number is refused even where negative steps are allowed.
    QVERIFY(!step(std::nanf(""), true));
}

void TestPathWalker::noPrimitivesEndTheWalk()
{
    // A walk over nothing must end, or "advance until false" never stops.
    PathShape empty;
    PathWalker w;
    w.Start(&empty);
    QVERIFY(!w.Advance(1.0f));
    QVERIFY(!w.AdvanceAlongContour(1.0f));
    // Zero succeeds on a path with a real primitive, but with none to stand on it must fail as
    // well.
    QVERIFY(!w.AdvanceAlongContour(0.0f));
    // A recognisable value, to show that a failed GetPosition leaves the caller's point alone.
    Point2 p(7, 7);
    QVERIFY(!w.GetPosition(p));
    QCOMPARE(p, Point2(7, 7));

    // A null path is accepted by Start and behaves like an empty one.
    PathWalker none;
    none.Start(nullptr);
    QVERIFY(!none.Advance(1.0f));
    QVERIFY(!none.AdvanceAlongContour(1.0f));
}

void TestPathWalker::squareWithWrap()
{
    auto path = Square();
    PathWalker w;
    w.Start(path.get());
    w.wrap = true;
    // Three sides take 30, and the other 5 lead down the left side from (0, 10) to (0, 5).
    QVERIFY(w.Advance(35.0f));
    QVERIFY(Near(w.GetPosition(), Point2(0, 5), 1e-5f));
    // Passing the last corner answers false but keeps walking.
    QVERIFY(!w.Advance(10.0f));
    QCOMPARE(w.prim, 0);
    QVERIFY(Near(w.GetPosition(), Point2(5, 0), 1e-5f));
    // The distance runs on across the wrap, 35 + 10, and does not restart with the lap.
    QCOMPARE(w.distance, 45.0f);
    QVERIFY(w.Advance(1.0f));

    PathWalker c;
    c.Start(path.get());
    c.wrap = true;
    // Unlike Advance, this answers true after passing the start, so with wrap on its result does
    // not tell that a lap was completed.
    QVERIFY(c.AdvanceAlongContour(45.0f));
    QCOMPARE(c.prim, 0);
    QVERIFY(Near(c.GetPosition(), Point2(5, 0), 1e-5f));
}

void TestPathWalker::alongContourEndWithoutWrap()
{
    auto path = Square();
    PathWalker w;
    w.Start(path.get());
    QVERIFY(w.AdvanceAlongContour(25.0f));
    QVERIFY(Near(w.GetPosition(), Point2(5, 10), 1e-5f));
    // 45 in all is 5 more than the outline has. Without wrap the surplus is dropped and the walker
    // goes back to the start, whereas Advance stays at the end of the last primitive.
    QVERIFY(!w.AdvanceAlongContour(20.0f));
    // It stands at the start of the first primitive again.
    QCOMPARE(w.prim, 0);
    QCOMPARE(w.t, 0.0f);
    QCOMPARE(w.GetPosition(), Point2(0, 0));
}

// A new contour is recognised by a gap in position, not by a change of vertex index.
void TestPathWalker::newContourOnlyFromAdvance()
{
    auto path = Lines({Point2(0, 0), Point2(10, 0)});
    AddLines(*path, {Point2(0, 5), Point2(10, 5)});
    // A third contour that starts on a separate vertex at the same place as
    // the second one's end is no new contour.
    AddLines(*path, {Point2(10, 5), Point2(10, 9)});

    PathWalker w;
    w.Start(path.get());
    QVERIFY(w.newContour);
    QVERIFY(w.Advance(5.0f));
    QVERIFY(!w.newContour);
    // 12 in all: 10 use up the first line and 2 fall on the second, giving (2, 5). The jump
    // between the contours costs no distance.
    QVERIFY(w.Advance(7.0f));
    QCOMPARE(w.prim, 1);
    QVERIFY(w.newContour);
    QVERIFY(Near(w.GetPosition(), Point2(2, 5), 1e-5f));
    // 8 finish the second line and 2 go up the third, which begins where the second ended, so the
    // flag drops again.
    QVERIFY(w.Advance(10.0f));
    QCOMPARE(w.prim, 2);
    QVERIFY(!w.newContour);

    PathWalker c;
    c.Start(path.get());
    QVERIFY(c.AdvanceAlongContour(5.0f));
    // Cleared by hand, because AdvanceAlongContour leaves the flag as it finds it. It still reads
    // false after the jump to the second line.
    c.newContour = false;
    QVERIFY(c.AdvanceAlongContour(7.0f));
    QCOMPARE(c.prim, 1);
    QVERIFY(!c.newContour);
}

void TestPathWalker::scaledPath()
{
    auto path = Lines({Point2(0, 0), Point2(10, 0)});
    // Doubles the path and shifts it by (1, 1): the line of 10 becomes one of 20 in the world,
    // from (1, 1) to (21, 1).
    path->transform = XForm(2, 0, 0, 2, 1, 1);

    PathWalker w;
    w.Start(path.get());
    // 5 of the path's own 10 units is half way, which GetPosition reports in the world as (11, 1).
    QVERIFY(w.Advance(5.0f));
    QCOMPARE(w.t, 0.5f);
    QVERIFY(Near(w.GetPosition(), Point2(11, 1), 1e-5f));

    PathWalker c;
    c.Start(path.get());
    // Here 5 is a world distance out of 20, hence t = 0.25 and (6, 1).
    QVERIFY(c.AdvanceAlongContour(5.0f));
    QCOMPARE(c.t, 0.25f);
    QCOMPARE(c.distance, 5.0f);
    QVERIFY(Near(c.GetPosition(), Point2(6, 1), 1e-5f));
    // 5 + 14 = 19 still fits into 20, and the 2 that follow do not.
    QVERIFY(c.AdvanceAlongContour(14.0f));
    QVERIFY(!c.AdvanceAlongContour(2.0f));
}

void TestPathWalker::quarterCircle()
{
    PathShape path;
    path.verts.Append(PathVertex(Point2(10, 0)));
    AddQuarterArc(path, 10.0f, 0);

    PathWalker w;
    w.Start(&path);
    // The arc is 5 * Pi, about 15.708, long. Half of it ends at 45 degrees, where both coordinates
    // are 10 * sqrt(0.5), about 7.07.
    QVERIFY(w.AdvanceAlongContour(15.708f / 2));
    const float s = 10.0f * std::sqrt(0.5f);
    QVERIFY2(Near(w.GetPosition(), Point2(s, s), 0.02f), qPrintable(QDebug::toString(w.GetPosition())));
    QCOMPARE(w.distance, 0.0f); // curves are not counted in `distance`

    PathWalker full;
    full.Start(&path);
    QVERIFY(full.AdvanceAlongContour(15.708f));
    QVERIFY2(Near(full.GetPosition(), Point2(0, 10), 0.03f),
             qPrintable(QDebug::toString(full.GetPosition())));

    // Several short steps land where one long step does.
    PathWalker steps;
    steps.Start(&path);
    // Ten steps of 1.2 make 12. Each resumes from the stored t, so this checks that rounding does
    // not build up from step to step.
    for (int i = 0; i < 10; ++i)
        QVERIFY(steps.AdvanceAlongContour(1.2f));
    PathWalker once;
    once.Start(&path);
    QVERIFY(once.AdvanceAlongContour(12.0f));
    QVERIFY(Near(steps.GetPosition(), once.GetPosition(), 1e-3f));

    PathWalker past;
    past.Start(&path);
    QVERIFY(!past.AdvanceAlongContour(15.8f));
}

void TestPathWalker::mixedLinesAndCurve()
{
    // A line to (20,0), a quarter arc of radius 5 about (20,5) up to
    // (25,5), then a line up to (25,15).
    PathShape path;
    path.verts.Append(PathVertex(Point2(0, 0)));
    path.verts.Append(PathVertex(Point2(20, 0)));
    path.prims.Append(PathPrim(PrimType_Line, 0, 1));
    CurvePointList arc;
    AppendArcAsBeziers(Point2(20, 5), 5.0f, -Pi / 2, 0.0f, arc);
    QCOMPARE(arc.size(), 4);
    // The arc starts at (20, 0), where vertex 1 already stands, so that vertex only needs the
    // handle and line and curve share it.
    path.verts[1].SetOutHandle(arc[1]);
    path.verts.Append(PathVertex(arc[3], arc[3], arc[2]));
    path.prims.Append(PathPrim(PrimType_Bezier, 1, 2));
    path.verts.Append(PathVertex(Point2(25, 15)));
    path.prims.Append(PathPrim(PrimType_Line, 2, 3));
    QVERIFY(Near(arc[3], Point2(25, 5), 1e-4f));

    const float arcLength = 5.0f * Pi / 2;
    PathWalker w;
    w.Start(&path);
    // The arc takes about 7.854. The remaining 4 lead up the last line from (25, 5) to (25, 9),
    // leaving 6, so the 6.1 below runs off the end.
    QVERIFY(w.AdvanceAlongContour(20.0f + arcLength + 4.0f));
    QCOMPARE(w.prim, 2);
    QVERIFY2(Near(w.GetPosition(), Point2(25, 9), 0.02f), qPrintable(QDebug::toString(w.GetPosition())));
    QVERIFY(!w.AdvanceAlongContour(6.1f));

    // Advance measures the curve by its chord.
    PathWalker chord;
    chord.Start(&path);
    // The chord is 5 * sqrt(2), about 7.071, so a shorter total reaches the same point. No curve
    // is measured by its arc, which allows a tighter tolerance.
    QVERIFY(chord.Advance(20.0f + 5.0f * std::sqrt(2.0f) + 4.0f));
    QCOMPARE(chord.prim, 2);
    QVERIFY(Near(chord.GetPosition(), Point2(25, 9), 1e-3f));
}

void TestPathWalker::zeroLengthPrimitivesSkipped()
{
    PathShape path;
    path.verts.Append(PathVertex(Point2(3, 3)));
    path.verts.Append(PathVertex(Point2(3, 3)));
    path.verts.Append(PathVertex(Point2(8, 3)));
    path.prims.Append(PathPrim(PrimType_Line, 0, 1));
    path.prims.Append(PathPrim(PrimType_Bezier, 1, 1)); // handles on the point
    path.prims.Append(PathPrim(PrimType_Line, 1, 2));

    PathWalker w;
    w.Start(&path);
    // Even a step of zero moves past primitives without length, so the walker comes to rest on one
    // that has a direction. Repeating the step changes nothing.
    QVERIFY(w.AdvanceAlongContour(0.0f));
    QCOMPARE(w.prim, 2);
    QVERIFY(w.AdvanceAlongContour(0.0f));
    QCOMPARE(w.prim, 2);

    // A curve whose ends meet but whose handles stick out is not zero.
    path.verts[1].SetOutHandle(Point2(4, 5));
    PathWalker c;
    c.Start(&path);
    QVERIFY(c.AdvanceAlongContour(0.0f));
    QCOMPARE(c.prim, 1);

    PathShape allZero;
    allZero.verts.Append(PathVertex(Point2(1, 1)));
    allZero.prims.Append(PathPrim(PrimType_Line, 0, 0));
    PathWalker z;
    z.Start(&allZero);
    z.prim = 0;
    // With nothing of any length to rest on, the step must fail and not search on for ever.
    QVERIFY(!z.AdvanceAlongContour(0.0f));
    QCOMPARE(z.prim, 0);
}

// A lap round this path uses up no distance, so wrapping until the distance is spent would never
// finish. Both ways of moving must notice this and answer false.
void TestPathWalker::degenerateLoopWithWrapStops()
{
    PathShape path;
    path.verts.Append(PathVertex(Point2(1, 1)));
    path.prims.Append(PathPrim(PrimType_Line, 0, 0));
    path.prims.Append(PathPrim(PrimType_Bezier, 0, 0));
    PathWalker w;
    w.Start(&path);
    w.wrap = true;
    QVERIFY(!w.Advance(1.0f));
    QVERIFY(!w.AdvanceAlongContour(1.0f));
}

void TestPathWalker::longWrapTakesLaps()
{
    auto path = Square();
    PathWalker w;
    w.Start(path.get());
    w.wrap = true;
    // 100,000 laps of 40 leave 5. The sum is below 2^24 and so exact as a float; the tight
    // tolerance on the position then rules out error gathered over the laps.
    QVERIFY(!w.Advance(4.0e6f + 5.0f));
    QVERIFY(Near(w.GetPosition(), Point2(5, 0), 1e-3f));
    PathWalker c;
    c.Start(path.get());
    c.wrap = true;
    QVERIFY(c.AdvanceAlongContour(4.0e6f + 15.0f));
    QVERIFY(Near(c.GetPosition(), Point2(10, 5), 1e-3f));
}

void TestPathWalker::wrapFromInsideThePath_data()
{
    // The square of side 10 from (0, 0), 40 round; the second step passes
    // the start after the first left the walker short of it.
    QTest::addColumn<bool>("alongContour");
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    QTest::addColumn<Point2>("expected");
    QTest::newRow("1 short, 5 on") << false << 39.0f << 5.0f << Point2(4, 0);
    QTest::newRow("0.5 short, 3.25 on") << false << 39.5f << 3.25f << Point2(2.75f, 0);
    // Of the 85, 1 closes the first lap, and the other 84 are two laps of 40 and 4. Taking off
    // whole laps while forgetting the walker's place would end at (5, 0).
    QTest::newRow("1 short, 85 on: two laps and 4") << false << 39.0f << 85.0f << Point2(4, 0);
    QTest::newRow("along contour, 1 short, 5 on") << true << 39.0f << 5.0f << Point2(4, 0);
    QTest::newRow("along contour, 2 short, 13 on") << true << 38.0f << 13.0f << Point2(10, 1);
}

void TestPathWalker::wrapFromInsideThePath()
{
    QFETCH(bool, alongContour);
    QFETCH(float, first);
    QFETCH(float, second);
    QFETCH(Point2, expected);
    auto path = Square();
    PathWalker w;
    w.Start(path.get());
    w.wrap = true;
    if (alongContour)
    {
        QVERIFY(w.AdvanceAlongContour(first));
        // The answer is left unchecked, since the rows for this method are about the position.
        // Advance below must answer false for having passed the end.
        w.AdvanceAlongContour(second);
    }
    else
    {
        QVERIFY(w.Advance(first));
        QVERIFY(!w.Advance(second));
    }
    QVERIFY2(Near(w.GetPosition(), expected, 1e-4f),
             qPrintable(QStringLiteral("at %1,%2").arg(w.GetPosition().x).arg(w.GetPosition().y)));
}

void TestPathWalker::advanceOnCubicStraight()
{
    // Handles at thirds: the parameter runs with the arc length.
    const Point2 c[4] = {Point2(0, 0), Point2(10, 0), Point2(20, 0), Point2(30, 0)};
    float t = 0.0f;
    // The result is the length really walked, and t is moved in place: 12 of 30 brings it to 0.4.
    QCOMPARE(PathWalker::AdvanceOnCubic(c, t, 12.0), 12.0);
    QVERIFY(std::fabs(t - 0.4f) < 1e-5f);
    QCOMPARE(PathWalker::AdvanceOnCubic(c, t, 0.0), 0.0);
    // Only 18 are left, so 18 comes back and not 100. The shortfall tells a caller how much to
    // carry over to the next primitive.
    QVERIFY(std::fabs(PathWalker::AdvanceOnCubic(c, t, 100.0) - 18.0) < 1e-4);
    QCOMPARE(t, 1.0f);
    QCOMPARE(PathWalker::AdvanceOnCubic(c, t, 5.0), 0.0);

    // A curve without length counts as used up at once: t jumps to 1 although nothing was walked.
    const Point2 dot[4] = {Point2(2, 2), Point2(2, 2), Point2(2, 2), Point2(2, 2)};
    t = 0.0f;
    QCOMPARE(PathWalker::AdvanceOnCubic(dot, t, 1.0), 0.0);
    QCOMPARE(t, 1.0f);
}

void TestPathWalker::cubicLength_data()
{
    QTest::addColumn<QList<Point2>>("curve");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("straight, handles at thirds") << QList<Point2>{{0, 0}, {10, 0}, {20, 0}, {30, 0}} << 1e-4;
    CurvePointList arc;
    AppendArcPiece(Point2(5, -3), 10.0f, 0.0f, Pi / 2, arc);
    QTest::newRow("quarter circle radius 10") << QList<Point2>(arc.begin(), arc.end()) << 2e-3;
    QTest::newRow("s curve") << QList<Point2>{{0, 0}, {10, 20}, {20, -20}, {30, 0}} << 2e-3;
    // The ends coincide, so the chord is zero and the length can only come from looking inside the
    // curve.
    QTest::newRow("tight loop") << QList<Point2>{{0, 0}, {40, 40}, {-40, 40}, {0, 0}} << 5e-3;
    // With a tolerance of 0 and an expected length of 0, the result must be exactly 0.
    QTest::newRow("a point") << QList<Point2>{{2, 2}, {2, 2}, {2, 2}, {2, 2}} << 0.0;
}

void TestPathWalker::cubicLength()
{
    QFETCH(QList<Point2>, curve);
    QFETCH(double, tolerance);
    const double expected = QuadratureLength(curve.constData());
    const double got = PathWalker::CubicLength(curve.constData());
    QVERIFY2(std::fabs(got - expected) <= tolerance + expected * 1e-5,
             qPrintable(QStringLiteral("%1 vs %2").arg(got, 0, 'f', 6).arg(expected, 0, 'f', 6)));
}

void TestPathWalker::cubicLengthOfANonFiniteCurveEnds()
{
    // Never flat enough: the step stops halving and the walk ends.
    const float inf = std::numeric_limits<float>::infinity();
    const Point2 curve[4] = {Point2(0, 0), Point2(0, inf), Point2(10, 0), Point2(10, 0)};
    const double length = PathWalker::CubicLength(curve);
    QVERIFY(!std::isfinite(length));
    // These values are finite, but 3e38 - (-3e38) is beyond the range of a float. The check
    // accepts any large result, infinity included, and fails on one that is not a number.
    const Point2 huge[4] = {Point2(0, 0), Point2(0, 3e38f), Point2(3e38f, -3e38f), Point2(10, 0)};
    QVERIFY(PathWalker::CubicLength(huge) > 1e38);
}

void TestPathWalker::positionAndDirection()
{
    PathShape path;
    path.verts.Append(PathVertex(Point2(10, 0)));
    AddQuarterArc(path, 10.0f, 0);
    AddLines(path, {Point2(0, 10), Point2(-4, 10)});
    // AddLines gave the line its own start vertex, number 2. Pointing it at vertex 1 makes it
    // share the arc's end; vertex 2 stays behind without a primitive.
    path.prims[1] = PathPrim(PrimType_Line, 1, 3);
    // Sends (x, y) to (-y, x), so the arc runs from (0, 10) to (-10, 0) and the line goes on to
    // (-10, -4).
    path.transform = XForm(0, 1, -1, 0, 0, 0); // quarter turn

    PathWalker w;
    w.Start(&path);
    Point2 p, d;
    QVERIFY(w.GetPositionAndDirection(p, d));
    QVERIFY(Near(p, Point2(0, 10), 1e-4f));
    // Start tangent of the arc is straight up (3 x handle), turned to -x.
    QVERIFY(d.x < -1.0f && std::fabs(d.y) < 1e-3f);
    QVERIFY(w.AdvanceAlongContour(5.0f * Pi + 2.0f));
    QCOMPARE(w.prim, 1);
    QVERIFY(w.GetPositionAndDirection(p, d));
    QVERIFY(Near(p, Point2(-10, -2), 0.02f));
    // The direction of a line is its whole vector after the transform, not a unit vector.
    QVERIFY(Near(d, Point2(0, -4), 1e-5f));
}

void TestPathWalker::primitiveWorldBounds()
{
    // An arch from (0,0) to (10,0) whose handles stand at height 8 (the
    // curve itself rises to 6), then a line on to (15,2).
    GroupShape group;
    auto owned = std::make_unique<PathShape>();
    // Kept because release() below empties the unique_ptr while the test still needs the path.
    PathShape* path = owned.get();
    path->verts.Append(PathVertex(Point2(0, 0), Point2(0, 8), Point2(0, 0)));
    path->verts.Append(PathVertex(Point2(10, 0), Point2(10, 0), Point2(10, 8)));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    path->verts.Append(PathVertex(Point2(15, 2)));
    path->prims.Append(PathPrim(PrimType_Line, 1, 2));
    path->transform = XForm::FromScale(2.0f);
    group.AddChild(owned.release(), false);
    group.transform = XForm::FromTranslation(Point2(100, 0));

    Rect2 box;
    QVERIFY(PathShape::PrimitiveWorldBounds(path, 1, box));
    // The path's scale comes first and the group's shift after it: (10, 0) to (15, 2) becomes
    // (120, 0) to (130, 4), held as corner, width and height.
    QCOMPARE(box, Rect2(120, 0, 10, 4));
    // The curve's box follows its handles, reaching past the arch itself
    // (which rises to 12 in the world).
    QVERIFY(PathShape::PrimitiveWorldBounds(path, 0, box));
    QCOMPARE(box, Rect2(100, 0, 20, 16));
    QVERIFY(path->GetBounds().Top() < 12.01f);

    // An index past the end and a type the function does not handle must both fail without
    // touching the box.
    const Rect2 before(1, 2, 3, 4);
    box = before;
    QVERIFY(!PathShape::PrimitiveWorldBounds(path, 5, box));
    path->prims[1].type = 7;
    QVERIFY(!PathShape::PrimitiveWorldBounds(path, 1, box));
    QCOMPARE(box, before);
}

// This can stand ahead of the last test's body because the slot is already declared in the class.
QTEST_GUILESS_MAIN(TestPathWalker)
// Whole primitives at a time: the walked distance gains what was left of
// each one (a curve by its arc), the last wraps back to 0 with false, and
// the end point and direction come from the last primitive.
void TestPathWalker::primitiveSteps()
{
    PathShape path;
    path.verts.Append(PathVertex(Point2(0, 0)));
    path.verts.Append(PathVertex(Point2(20, 0)));
    path.prims.Append(PathPrim(PrimType_Line, 0, 1));
    CurvePointList arc;
    AppendArcAsBeziers(Point2(20, 5), 5.0f, -Pi / 2, 0.0f, arc);
    path.verts[1].SetOutHandle(arc[1]);
    path.verts.Append(PathVertex(arc[3], arc[3], arc[2]));
    path.prims.Append(PathPrim(PrimType_Bezier, 1, 2));
    // A jump to a second contour.
    path.verts.Append(PathVertex(Point2(40, 0)));
    path.verts.Append(PathVertex(Point2(40, 30)));
    path.prims.Append(PathPrim(PrimType_Line, 3, 4));
    path.transform = XForm::FromScale(2.0f);
    // The walked distance is in world units, so the reference arc is measured on points that went
    // through the transform first.
    const Point2 worldArc[4] = {path.transform.Map(Point2(20, 0)), path.transform.Map(arc[1]),
                                path.transform.Map(arc[2]), path.transform.Map(arc[3])};
    const double arcLength = QuadratureLength(worldArc);

    PathWalker w;
    w.Start(&path);
    QCOMPARE(w.CurrentPrimitiveLength(), 40.0f);
    // Part of the way in, then the rest of the line.
    QVERIFY(w.AdvanceAlongContour(10.0f));
    w.newContour = false;
    // 10 of the line's 40 are already counted, so this adds the other 30 and brings the distance
    // to exactly the end of the line.
    QVERIFY(w.NextPrimitive());
    QCOMPARE(w.prim, 1);
    QVERIFY(std::fabs(w.distance - 40.0f) < 1e-3f);
    QVERIFY2(std::fabs(w.CurrentPrimitiveLength() - arcLength) < 0.01,
             qPrintable(QString::number(arcLength)));
    QVERIFY(!w.newContour);
    // The arc's length does enter the distance here, unlike in AdvanceAlongContour. The next line
    // starts away from the arc's end, so newContour is raised.
    QVERIFY(w.NextPrimitive());
    QCOMPARE(w.prim, 2);
    QVERIFY(std::fabs(w.distance - float(40.0 + arcLength)) < 0.01f);
    QVERIFY(w.newContour);
    // The last line adds 30 * 2 = 60. The walker returns to the first primitive, but the distance
    // keeps its total.
    QVERIFY(!w.NextPrimitive());
    QCOMPARE(w.prim, 0);
    QVERIFY(std::fabs(w.distance - float(40.0 + arcLength + 60.0)) < 0.01f);

    Point2 end;
    Point2 direction;
    // The walker stands on the first primitive again, yet the answer comes from the last one: (40,
    // 30) doubled is (80, 60), heading straight up.
    QVERIFY(w.GetEndPointAndDirection(end, direction));
    QVERIFY(Near(end, Point2(80, 60), 1e-3f));
    QVERIFY(std::fabs(direction.x) < 1e-4f && direction.y > 0.0f);
    // Asking does not move the walker.
    QCOMPARE(w.prim, 0);
    PathShape empty;
    PathWalker none;
    none.Start(&empty);
    QVERIFY(!none.GetEndPointAndDirection(end, direction));
    QCOMPARE(none.CurrentPrimitiveLength(), 0.0f);
    QVERIFY(!none.NextPrimitive());
}

#include "tst_pathwalker.moc"
