/*
 * Builds paths from lines, arcs and cubics and checks which vertices and primitives come out. The
 * tests use either the Append calls or MakePath, then compare the primitive list as text: "L0-1"
 * is a line and "C0-1" a curve from vertex 0 to vertex 1. Arcs are judged by sampling instead,
 * through two helpers that return the worst or the nearest distance to the drawn curves. The _data
 * slots fill the rows that Qt Test feeds one at a time to the slot of the same name.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

// QVariant must know Point2 before the "through" column can carry it from addColumn to QFETCH.
Q_DECLARE_METATYPE(Point2)

namespace
{
// Largest distance from the unit-radius circle about `c` over samples of
// every primitive.
float WorstRadialError(const PathShape& path, const Point2& c, float r)
{
    // Remains 0 if no primitive yields a curve, so a caller has to check separately that there are
    // curves to measure.
    float worst = 0.0f;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        Point2 pts[4];
        if (!path.GetPrimBezier(i, pts))
            continue;
        for (int k = 0; k <= 32; ++k)
        {
            const Point2 p = BezierPoint(pts[0], pts[1], pts[2], pts[3], float(k) / 32.0f);
            // The absolute value counts a curve that runs inside the circle as much as one that
            // runs outside.
            worst = std::max(worst, std::fabs((p - c).Length() - r));
        }
    }
    return worst;
}

// Nearest distance from `target` to samples of the path's curves.
float DistanceToCurves(const PathShape& path, const Point2& target)
{
    // Larger than the distances in use, so the first sample replaces it; a path with no curve
    // returns it unchanged.
    float best = 1e30f;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        Point2 pts[4];
        if (!path.GetPrimBezier(i, pts))
            continue;
        // The half circle under test is about 3.14 long. Two curves of 1000 steps put samples
        // roughly 0.0016 apart, fine enough for the caller's 1e-3 limit, where 32 steps would not
        // be.
        for (int k = 0; k <= 1000; ++k)
            best = std::min(
                best, (BezierPoint(pts[0], pts[1], pts[2], pts[3], float(k) / 1000.0f) - target).Length());
    }
    return best;
}
} // namespace

class TestPathBuild : public QObject
{
    Q_OBJECT

private slots:
    void linesChain();
    void bulgeArcs_data();
    void bulgeArcs();
    void degeneratePiecesAddNothing();
    void lineAfterCurveStartsNewVertex();
    void insertVertexRenumbers();
    void isOpenEnd_data();
    void isOpenEnd();
};

void TestPathBuild::linesChain()
{
    PathShape path;
    path.AppendLine(Point2(0, 0), Point2(10, 0));
    path.AppendLine(Point2(10, 0), Point2(10, 10));
    // The second line starts on the last vertex and shares it, so two lines need three vertices,
    // not four.
    QCOMPARE(path.VertexCount(), 3);
    QCOMPARE(FormatPrims(path.prims.list), QStringLiteral("L0-1 L1-2"));
    QCOMPARE(path.Vertex(1).OutHandle(), Point2(1, 0));
    QCOMPARE(path.Vertex(1).InHandle(), Point2(1, 0));
    // A line that does not start on the last vertex begins a new contour.
    path.AppendLine(Point2(20, 0), Point2(30, 0));
    QCOMPARE(FormatPrims(path.prims.list), QStringLiteral("L0-1 L1-2 L3-4"));
}

void TestPathBuild::bulgeArcs_data()
{
    QTest::addColumn<float>("bulge");
    QTest::addColumn<Point2>("through");
    // Bulge 1 over a chord of length 2 gives a half circle of radius 1. From (1,0) to (-1,0)
    // counter-clockwise it passes (0,1), clockwise (0,-1).
    QTest::newRow("positive turns counter-clockwise") << 1.0f << Point2(0, 1);
    QTest::newRow("negative turns clockwise") << -1.0f << Point2(0, -1);
}

void TestPathBuild::bulgeArcs()
{
    QFETCH(float, bulge);
    QFETCH(Point2, through);
    PathShape path;
    path.AppendBulgeArc(Point2(1, 0), Point2(-1, 0), bulge);
    QCOMPARE(path.PrimCount(), 2);
    QVERIFY(path.Prim(0).IsBezier() && path.Prim(1).IsBezier());
    // A curve never continues from a curve's end vertex (its in-handle is
    // taken), so the pieces meet by position.
    QCOMPARE(path.Vertex(path.Prim(0).end).Pos(), path.Vertex(path.Prim(1).start).Pos());
    QCOMPARE(path.Vertex(path.Prim(0).start).Pos(), Point2(1, 0));
    QCOMPARE(path.Vertex(path.Prim(1).end).Pos(), Point2(-1, 0));
    // Both half circles pass this check, since they lie on the same circle; the two distance
    // checks below tell which side was drawn.
    QVERIFY(WorstRadialError(path, Point2(0, 0), 1.0f) < 1e-3f);
    QVERIFY(DistanceToCurves(path, through) < 1e-3f);
    // From the opposite point to either chord end is sqrt(2), about 1.414, hence the limit of 1.4.
    QVERIFY(DistanceToCurves(path, -through) > 1.4f); // only the chord ends come near
}

void TestPathBuild::degeneratePiecesAddNothing()
{
    PathShape path;
    path.AppendLine(Point2(3, 3), Point2(3, 3));
    path.AppendArc(Point2(1, 0), Point2(1, 0), Point2(0, 0), 1.0f, 0.0f, 6.2831855f, false);
    QCOMPARE(path.VertexCount(), 0);
    QCOMPARE(path.PrimCount(), 0);
    // Bulge 0 is a straight line.
    path.AppendBulgeArc(Point2(0, 0), Point2(4, 0), 0.0f);
    // Numbering from 0 also shows that the two calls above left no stray vertex.
    QCOMPARE(FormatPrims(path.prims.list), QStringLiteral("L0-1"));
}

void TestPathBuild::lineAfterCurveStartsNewVertex()
{
    PathShape path;
    path.AppendCubic(Point2(0, 0), Point2(1, 1), Point2(2, 1), Point2(3, 0));
    path.AppendLine(Point2(3, 0), Point2(5, 0));
    // The curve's end carries its in-handle, so the line gets a vertex of its own.
    QCOMPARE(FormatPrims(path.prims.list), QStringLiteral("C0-1 L2-3"));
    // The cubic's third point is stored on its end vertex as a position, not an offset, and must
    // survive the appended line.
    QCOMPARE(path.Vertex(1).InHandle(), Point2(2, 1));
    // A curve after a line reuses the line's end and takes its out-handle.
    path.AppendCubic(Point2(5, 0), Point2(6, 1), Point2(7, 1), Point2(8, 0));
    QCOMPARE(FormatPrims(path.prims.list), QStringLiteral("C0-1 L2-3 C3-4"));
    QCOMPARE(path.Vertex(3).OutHandle(), Point2(6, 1));
}

void TestPathBuild::insertVertexRenumbers()
{
    auto path = MakePath("0,0 10,0 10,10", "L0-1 L1-2 L2-0");
    // No primitive refers to the inserted vertex yet: L0-1 becomes L0-2 and passes over index 1.
    path->InsertVertex(PathVertex(Point2(5, -1)), 1);
    QCOMPARE(FormatVerts(path->verts.list), QStringLiteral("0,0 5,-1 10,0 10,10"));
    // Indices at or above the insertion point move up; the primitives still
    // join the same positions.
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-2 L2-3 L3-0"));
}

void TestPathBuild::isOpenEnd_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<int>("vertex");
    QTest::addColumn<bool>("open");
    // Index in the primitive list of the one that touches the open end, or -1 when the vertex is
    // not open.
    QTest::addColumn<int>("prim");
    const QString four = QStringLiteral("0,0 1,0 1,1 0,1");
    QTest::newRow("open start") << four << "L0-1 L1-2 L2-3" << 0 << true << 0;
    QTest::newRow("open end") << four << "L0-1 L1-2 L2-3" << 3 << true << 2;
    QTest::newRow("open middle") << four << "L0-1 L1-2 L2-3" << 1 << false << -1;
    QTest::newRow("open inner") << four << "L0-1 L1-2 L2-3" << 2 << false << -1;
    QTest::newRow("closed start") << four << "L0-1 L1-2 L2-3 L3-0" << 0 << false << -1;
    QTest::newRow("closed last") << four << "L0-1 L1-2 L2-3 L3-0" << 3 << false << -1;
    QTest::newRow("second contour end")
        << QStringLiteral("0,0 1,0 1,1 5,5 6,5 6,6") << "L0-1 L1-2 L2-0 L3-4 L4-5" << 5 << true << 4;
    QTest::newRow("second contour start")
        << QStringLiteral("0,0 1,0 1,1 5,5 6,5 6,6") << "L0-1 L1-2 L2-0 L3-4 L4-5" << 3 << true << 3;
    // With one primitive the answer is open, at primitive 0, even for vertex 3, which L0-1 does
    // not use.
    QTest::newRow("single primitive") << four << "L0-1" << 3 << true << 0;
}

void TestPathBuild::isOpenEnd()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(int, vertex);
    QFETCH(bool, open);
    QFETCH(int, prim);
    auto path = MakePath(verts, prims);
    // Neither a valid index here nor -1, so the comparison shows that the call writes the result
    // for a vertex that is not open too.
    qint32 at = 99;
    QCOMPARE(path->IsOpenEnd(vertex, at), open);
    QCOMPARE(at, prim);
}

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestPathBuild)
#include "tst_pathbuild.moc"
