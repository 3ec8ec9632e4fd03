#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "support/PathFixtures.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
// Points on a circle about `c` from a0 to a1 degrees, `segments` lines.
QList<Point2> ArcPoints(const Point2& c, float r, double a0, double a1, int segments)
{
    QList<Point2> pts;
    for (int k = 0; k <= segments; ++k)
    {
        const double a = (a0 + (a1 - a0) * k / segments) * std::numbers::pi / 180.0;
        pts.append(Point2(c.x + float(r * std::cos(a)), c.y + float(r * std::sin(a))));
    }
    return pts;
}

float WorstRadialError(const PathShape& path, const Point2& c, float r)
{
    float worst = 0.0f;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& p = path.Prim(i);
        Point2 pts[4] = {path.Vertex(p.start).Pos(), path.Vertex(p.start).OutHandle(),
                         path.Vertex(p.end).InHandle(), path.Vertex(p.end).Pos()};
        const int steps = p.IsBezier() ? 32 : 1;
        for (int k = 0; k <= steps; ++k)
        {
            const float t = float(k) / float(steps);
            const Point2 q = p.IsBezier() ? BezierPoint(pts[0], pts[1], pts[2], pts[3], t)
                                          : Point2::Lerp(pts[0], pts[3], t);
            worst = std::max(worst, std::fabs((q - c).Length() - r));
        }
    }
    return worst;
}

// The turn, in degrees, that one cubic covers around `c`.
double PieceTurn(const PathShape& path, qsizetype i, const Point2& c)
{
    const Point2 a = path.Vertex(path.Prim(i).start).Pos() - c;
    const Point2 b = path.Vertex(path.Prim(i).end).Pos() - c;
    return std::fabs(std::atan2(double(a.Cross(b)), double(a.Dot(b)))) * 180.0 / std::numbers::pi;
}

bool AllCurves(const PathShape& path)
{
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        if (!path.Prim(i).IsBezier())
            return false;
    return path.PrimCount() > 0;
}

// Each primitive starts where the one before it ends, except at `breaks`.
int ContourBreaks(const PathShape& path)
{
    int breaks = 0;
    for (qsizetype i = 1; i < path.PrimCount(); ++i)
        if (path.Prim(i).start != path.Prim(i - 1).end)
            ++breaks;
    return breaks;
}
} // namespace

class TestPathFit : public QObject
{
    Q_OBJECT

private slots:
    void arcRunBecomesQuarterTurnCurves();
    void halfCircleNeedsTwoRuns();
    void straightOrFlatRunsStayLines_data();
    void straightOrFlatRunsStayLines();
    void closedCircleFoldsOntoVertexZero();
    void runsStayInsideTheirContour();
    void rebuiltListsLeaveThePools();
    void collinearLinesMerge();
    void straightCubicBecomesLine();
    void closedRunExtendsBackAcrossStart();
    void shortPathOnlyStraightens();
    void longStraightRunsMergeInLinearTime_data();
    void longStraightRunsMergeInLinearTime();
    void missInsideARunStillFits();
};

void TestPathFit::arcRunBecomesQuarterTurnCurves()
{
    const Point2 c(3, -2);
    const QList<Point2> pts = ArcPoints(c, 20.0f, 10.0, 90.0, 40);
    std::unique_ptr<PathShape> path(MakePolyline(pts, false));
    const double polylineLength = path->ComputeLength();

    QVERIFY(path->FitArcs(0.01f));
    QVERIFY(AllCurves(*path));
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        QVERIFY2(PieceTurn(*path, i, c) <= 90.0 + 1e-3, qPrintable(QString::number(i)));
    // The arc ends exactly on the polyline's own end points.
    QCOMPARE(path->Vertex(path->Prim(0).start).Pos(), pts.first());
    QCOMPARE(path->Vertex(path->Prim(path->PrimCount() - 1).end).Pos(), pts.last());
    const double arcLength = 20.0 * 80.0 * std::numbers::pi / 180.0;
    QVERIFY2(std::fabs(path->ComputeLength() - arcLength) <= 0.05,
             qPrintable(QString::number(path->ComputeLength())));
    QVERIFY(std::fabs(path->ComputeLength() - polylineLength) <= 0.05);
    QVERIFY(WorstRadialError(*path, c, 20.0f) < 0.02f);
    QCOMPARE(ContourBreaks(*path), 0);
}

void TestPathFit::halfCircleNeedsTwoRuns()
{
    std::unique_ptr<PathShape> path(MakePolyline(ArcPoints(Point2(0, 0), 10.0f, 0.0, 180.0, 60), false));
    QVERIFY(path->FitArcs(0.01f));
    QVERIFY(AllCurves(*path));
    QVERIFY(path->PrimCount() >= 2);
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        QVERIFY(PieceTurn(*path, i, Point2(0, 0)) <= 90.0 + 1e-3);
    QVERIFY(WorstRadialError(*path, Point2(0, 0), 10.0f) < 0.02f);
}

void TestPathFit::straightOrFlatRunsStayLines_data()
{
    QTest::addColumn<QList<Point2>>("points");
    QTest::newRow("collinear") << QList<Point2>{Point2(0, 0), Point2(1, 0), Point2(2, 0), Point2(3, 0)};
    // An arc of radius 6000 over 12 mm fits within the tolerance, but its
    // radius is too large to be worth a curve.
    QTest::newRow("radius 6000") << ArcPoints(Point2(0, -6000), 6000.0f, 90.06, 89.94, 12);
    QTest::newRow("two lines") << QList<Point2>{Point2(0, 0), Point2(1, 1), Point2(2, 1.5f)};
}

void TestPathFit::straightOrFlatRunsStayLines()
{
    QFETCH(QList<Point2>, points);
    std::unique_ptr<PathShape> path(MakePolyline(points, false));
    const QString before = FormatVerts(path->verts.list) + FormatPrims(path->prims.list);
    QVERIFY(!path->FitArcs(0.01f));
    QCOMPARE(FormatVerts(path->verts.list) + FormatPrims(path->prims.list), before);
}

void TestPathFit::closedCircleFoldsOntoVertexZero()
{
    // 110 steps: the quarter turns end between vertices, so the last run is
    // a short arc that closes the contour.
    QList<Point2> pts = ArcPoints(Point2(0, 0), 10.0f, 0.0, 360.0, 110);
    pts.removeLast(); // the closing line returns to vertex 0
    std::unique_ptr<PathShape> path(MakePolyline(pts, true));
    QVERIFY(path->FitArcs(0.01f));
    QVERIFY(AllCurves(*path));
    QCOMPARE(path->Prim(path->PrimCount() - 1).end, 0);
    QCOMPARE(path->VertexCount(), path->PrimCount());
    QCOMPARE(ContourBreaks(*path), 0);
    QVERIFY(path->IsClosed());
    QVERIFY(WorstRadialError(*path, Point2(0, 0), 10.0f) < 0.02f);
    QVERIFY(std::fabs(path->ComputeArea() - float(std::numbers::pi * 100.0)) < 0.5f);
}

void TestPathFit::runsStayInsideTheirContour()
{
    // Two arcs stored in one path; the second starts far from the end of the
    // first, so no run may carry across.
    std::unique_ptr<PathShape> path(MakePolyline(ArcPoints(Point2(0, 0), 10.0f, 0.0, 60.0, 20), false));
    std::unique_ptr<PathShape> second(MakePolyline(ArcPoints(Point2(50, 0), 10.0f, 0.0, 60.0, 20), false));
    path->Append(*second);
    QVERIFY(path->FitArcs(0.01f));
    QVERIFY(AllCurves(*path));
    QCOMPARE(ContourBreaks(*path), 1);
    qsizetype split = 1;
    while (path->Prim(split).start == path->Prim(split - 1).end)
        ++split;
    QVERIFY(WorstRadialError(*path, Point2(0, 0), 10.0f) > 30.0f); // the other arc is far away
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const Point2 c = i < split ? Point2(0, 0) : Point2(50, 0);
        QVERIFY(PieceTurn(*path, i, c) <= 90.0 + 1e-3);
        QVERIFY(std::fabs((path->Vertex(path->Prim(i).start).Pos() - c).Length() - 10.0f) < 1e-3f);
    }
}

void TestPathFit::rebuiltListsLeaveThePools()
{
    auto vertexPool = std::make_shared<GeometryPool>();
    auto primPool = std::make_shared<GeometryPool>();
    std::unique_ptr<PathShape> path(MakePolyline(ArcPoints(Point2(0, 0), 10.0f, 0.0, 80.0, 20), false));
    path->ShareGeometry(vertexPool, primPool);
    QVERIFY(path->verts.HasPool());
    path->GetBounds();
    QVERIFY(path->FitArcs(0.01f));
    QVERIFY(!path->verts.HasPool());
    QVERIFY(!path->prims.HasPool());
    // The new curves are measured afresh.
    QVERIFY(path->TestDirty(Shape::BoundsStale));
}

void TestPathFit::collinearLinesMerge()
{
    std::unique_ptr<PathShape> path(MakePolyline(
        {Point2(0, 0), Point2(1, 0), Point2(2, 0.001f), Point2(3, 0), Point2(4, 0), Point2(5, 0)}, false));
    QVERIFY(path->FitLines(0.01f));
    QCOMPARE(FormatVerts(path->verts.list), QStringLiteral("0,0 5,0"));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1"));
    // Nothing left to merge.
    QVERIFY(!path->FitLines(0.01f));
}

void TestPathFit::straightCubicBecomesLine()
{
    auto path = MakePath("0,0/1,0/0,0 4,0/4,0/3,0 4,4/4,4/4,4", "C0-1 L1-2");
    QVERIFY(path->FitLines(0.01f));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2"));
    // The vertices keep their handles.
    QCOMPARE(path->Vertex(0).OutHandle(), Point2(1, 0));
    QCOMPARE(path->Vertex(1).InHandle(), Point2(3, 0));

    // A curve that bulges stays, also when the transform would straighten it
    // only after mapping.
    auto bent = MakePath("0,0/1,1/0,0 4,0/4,0/3,1", "C0-1");
    QVERIFY(!bent->FitLines(0.01f));
    bent->transform = XForm(1, 0, 0, 0.001f, 0, 0);
    QVERIFY(bent->FitLines(0.01f));
    QCOMPARE(FormatPrims(bent->prims.list), QStringLiteral("L0-1"));
}

void TestPathFit::closedRunExtendsBackAcrossStart()
{
    // A square whose first vertex sits in the middle of its bottom side.
    std::unique_ptr<PathShape> path(
        MakePolyline({Point2(5, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10), Point2(0, 0)}, true));
    QVERIFY(path->FitLines(0.01f));
    QCOMPARE(path->PrimCount(), 4);
    QCOMPARE(path->VertexCount(), 4);
    QVERIFY(path->IsClosed());
    QCOMPARE(ContourBreaks(*path), 0);
    for (const PathVertex& v : path->verts.list)
        QVERIFY(v.Pos() != Point2(5, 0));
    QCOMPARE(path->ComputeArea(), 100.0f);
}

void TestPathFit::shortPathOnlyStraightens()
{
    auto lines = MakePath("0,0 1,0 2,0", "L0-1 L1-2");
    QVERIFY(!lines->FitArcs(0.01f));
    QVERIFY(!lines->FitLines(0.01f));
    QCOMPARE(FormatPrims(lines->prims.list), QStringLiteral("L0-1 L1-2"));

    auto curve = MakePath("0,0/1,0/0,0 2,0/2,0/1.5,0 4,0/4,0/3,0", "C0-1 C1-2");
    QVERIFY(curve->FitLines(0.01f));
    QCOMPARE(FormatPrims(curve->prims.list), QStringLiteral("L0-1 L1-2"));
}

void TestPathFit::longStraightRunsMergeInLinearTime_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("open") << false;
    QTest::newRow("closed") << true;
}

// Some 100000 points on the sides of a triangle with the corners A (0, 0),
// B (40000, 0) and C (0, 20000): each side becomes about one line, and the
// fit does not measure the whole run again for every point.
void TestPathFit::longStraightRunsMergeInLinearTime()
{
    QFETCH(bool, closed);
    const int side = 40000;
    QList<Point2> points;
    // The path starts in the middle of AB, so a closed path's first run also
    // grows backwards across its start.
    for (int i = side / 2; i < side; ++i)
        points.append(Point2(float(i), 0.0f));
    for (int i = 0; i < side; ++i)
        points.append(Point2(float(side - i), float(i) * 0.5f));
    if (closed)
    {
        for (int i = 0; i < side; ++i)
            points.append(Point2(0.0f, float(side / 2) - float(i) * 0.5f));
        for (int i = 0; i < side / 2; ++i)
            points.append(Point2(float(i), 0.0f));
    }
    std::unique_ptr<PathShape> path(MakePolyline(points, closed));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(path->FitLines(0.001f));
    // Generous for the sanitizer build: a few measures per point take a
    // moment, one per point and earlier point of its run takes hours.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(ContourBreaks(*path), 0);
    if (!closed)
    {
        QCOMPARE(path->VertexCount(), 3);
        QCOMPARE(path->Vertex(0).Pos(), Point2(20000, 0));
        QCOMPARE(path->Vertex(1).Pos(), Point2(40000, 0));
        QCOMPARE(path->Vertex(2).Pos(), Point2(1, 19999.5f));
        return;
    }
    // Three corners, and at most the one point before A that the run of CA
    // cannot take (A already ends the first run).
    QVERIFY2(path->VertexCount() <= 4, qPrintable(QString::number(path->VertexCount())));
    QList<Point2> corners;
    for (const PathVertex& v : path->verts.list)
        corners.append(v.Pos());
    QVERIFY(corners.contains(Point2(0, 0)));
    QVERIFY(corners.contains(Point2(40000, 0)));
    QVERIFY(corners.contains(Point2(0, 20000)));
    QVERIFY(path->IsClosed());
}

// A run whose chord test fails at one count may fit again at a longer one;
// whatever the fit merges lies within the tolerance of the merged line.
void TestPathFit::missInsideARunStillFits()
{
    const QList<Point2> points{Point2(0, 0),     Point2(1, 0),     Point2(1.5f, 0.02f), Point2(2, 0.04f),
                               Point2(3, 0.08f), Point2(4, 0.08f), Point2(5, 0),        Point2(5, 5)};
    std::unique_ptr<PathShape> source(MakePolyline(points, false));
    std::unique_ptr<PathShape> path(MakePolyline(points, false));
    path->FitLines(0.05f);
    QCOMPARE(ContourBreaks(*path), 0);
    QCOMPARE(path->Vertex(0).Pos(), Point2(0, 0));
    QCOMPARE(path->Vertex(qint32(path->VertexCount()) - 1).Pos(), Point2(5, 5));
    // Every old point lies within the tolerance of the new line it became.
    for (const PathPrim& p : path->prims.list)
    {
        const Point2 a = path->Vertex(p.start).Pos();
        const Point2 b = path->Vertex(p.end).Pos();
        bool inRun = false;
        for (const Point2& q : points)
        {
            if (q == a)
                inRun = true;
            if (inRun)
                QVERIFY2(DistanceToSegment(q, a, b) <= 0.05f + 1e-6f,
                         qPrintable(QStringLiteral("%1,%2").arg(q.x).arg(q.y)));
            if (q == b)
                break;
        }
    }
}

QTEST_GUILESS_MAIN(TestPathFit)
#include "tst_pathfit.moc"
