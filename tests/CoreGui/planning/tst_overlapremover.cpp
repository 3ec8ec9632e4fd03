/*
 * Runs RemoveOverlappingLines over small hand-made paths and checks which path keeps a shared
 * stretch and what is left of the other. The paths reach the remover through an OverlapContext, in
 * a chosen order, and are changed in place, so a test inspects the same objects afterwards. Order
 * matters: for equal edges the earlier path keeps its line, while an edge lying wholly on a longer
 * one goes even from the earlier path. Results are mostly compared as text walks, with extra
 * checks on primitive counts, start vertices, handles and reported progress.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/OverlapRemover.h"

#include "support/FeedbackFakes.h"
#include "support/PathFixtures.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
using Points = QList<Point2>;

Points Walk(const PathShape* path)
{
    return WalkPath(path);
}

// Joins the points into one string, so a failed comparison shows both walks whole instead of a
// single differing element.
QString Text(const Points& points)
{
    QStringList items;
    for (const Point2& p : points)
        items.append(PointText(p));
    return items.join(' ');
}

// Runs the remover over the paths in the given order.
void RemoveOverlaps(const QList<PathShape*>& paths, float d = 0.025f, ProgressSink* progress = nullptr)
{
    OverlapContext context;
    QList<Shape*> shapes(paths.cbegin(), paths.cend());
    context.SetShapes(shapes);
    // The last two arguments are the progress range that progressRunsOverTheRange counts on;
    // changing them changes its expected values.
    RemoveOverlappingLines(context, d, progress, 100, 200);
}
} // namespace

// Qt Test pairs a slot with its _data slot by name and runs it once per row, so the two must be
// renamed together.
class TestOverlapRemover : public QObject
{
    Q_OBJECT

private slots:
    void sharedEdgeLeavesTheLaterPathOpen_data();
    void sharedEdgeLeavesTheLaterPathOpen();
    void edgeInsideALongerOneIsRemovedFromTheEarlierPath();
    void partlyCoveredEdgeIsShortened();
    void coveredEdgeIsRemoved();
    void startVertexFollowsItsPoint_data();
    void startVertexFollowsItsPoint();
    void distantPathsStayAsTheyAre();
    void groupsAreTreatedByTheirMembers();
    void progressRunsOverTheRange();
};

void TestOverlapRemover::sharedEdgeLeavesTheLaterPathOpen_data()
{
    QTest::addColumn<Points>("second");
    QTest::addColumn<Points>("expected");
    // A is the square (0, 0)-(10, 10); B shares its edge at x = 10.
    QTest::newRow("shared edge last, reversed")
        << Points{{10, 0}, {20, 0}, {20, 10}, {10, 10}} << Points{{10, 0}, {20, 0}, {20, 10}, {10, 10}};
    QTest::newRow("shared edge last, same direction")
        << Points{{10, 10}, {20, 10}, {20, 0}, {10, 0}} << Points{{10, 10}, {20, 10}, {20, 0}, {10, 0}};
    // Here the removed edge is B's second, (10, 10) to (10, 0). The remaining walk therefore
    // starts behind the gap, at (10, 0), and passes through B's old first point (20, 10) on its
    // way.
    QTest::newRow("shared edge in the middle")
        << Points{{20, 10}, {10, 10}, {10, 0}, {20, 0}} << Points{{10, 0}, {20, 0}, {20, 10}, {10, 10}};
}

void TestOverlapRemover::sharedEdgeLeavesTheLaterPathOpen()
{
    QFETCH(Points, second);
    QFETCH(Points, expected);
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> b(MakePolyline(second, true));
    RemoveOverlaps({a.get(), b.get()});

    QCOMPARE(Text(Walk(a.get())), Text({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    QCOMPARE(b->PrimCount(), 3);
    QCOMPARE(Text(Walk(b.get())), Text(expected));
    QVERIFY(!b->IsClosed());
    // One of four edges is gone, but both its ends are still used by the neighbouring edges, so
    // all four vertices stay.
    QCOMPARE(b->VertexCount(), 4);
}

void TestOverlapRemover::edgeInsideALongerOneIsRemovedFromTheEarlierPath()
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> b(MakePolyline({{0, 0}, {20, 0}}, false));
    RemoveOverlaps({a.get(), b.get()});
    // A's edge 0 -> 10 lies on B's 0 -> 20: B keeps the longer one.
    QCOMPARE(Text(Walk(b.get())), Text({{0, 0}, {20, 0}}));
    // A loses its first edge and opens up: the walk now runs from (10, 0) round to (0, 0).
    QCOMPARE(Text(Walk(a.get())), Text({{10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

void TestOverlapRemover::partlyCoveredEdgeIsShortened()
{
    std::unique_ptr<PathShape> a(MakePolyline({{0, 0}, {10, 0}}, false));
    std::unique_ptr<PathShape> b(MakePolyline({{5, 0}, {15, 0}}, false));
    // Distinct handles on the vertex that will be cut off, so the check below can tell whether
    // they were carried over.
    b->verts[0] = PathVertex(Point2(5, 0), Point2(0.5f, 0), Point2(0.5f, 0));
    RemoveOverlaps({a.get(), b.get()});
    QCOMPARE(Text(Walk(a.get())), Text({{0, 0}, {10, 0}}));
    // The stretch from 5 to 10 belongs to A, so B's start moves from 5 to 10.
    QCOMPARE(Text(Walk(b.get())), Text({{10, 0}, {15, 0}}));
    // The new end carries the handles of the vertex it replaces.
    const PathVertex& moved = b->Vertex(b->Prim(0).start);
    QCOMPARE(moved.outX, 0.5f);
    QCOMPARE(moved.inX, 0.5f);
}

void TestOverlapRemover::coveredEdgeIsRemoved()
{
    // A's edge covers B's wholly: B's goes, whichever way it runs.
    std::unique_ptr<PathShape> a(MakePolyline({{0, 0}, {30, 0}}, false));
    std::unique_ptr<PathShape> b(MakePolyline({{25, 5}, {20, 0}, {10, 0}, {5, 5}}, false));
    RemoveOverlaps({a.get(), b.get()});
    QCOMPARE(Text(Walk(a.get())), Text({{0, 0}, {30, 0}}));
    // What is left of B: two pieces, the one after the removed edge first.
    QCOMPARE(b->PrimCount(), 2);
    // The two pieces no longer touch, so the first primitive's ends are read directly instead of
    // walking the path.
    QCOMPARE(Text({b->Vertex(b->Prim(0).start).Pos(), b->Vertex(b->Prim(0).end).Pos()}),
             Text({{10, 0}, {5, 5}}));
}

void TestOverlapRemover::startVertexFollowsItsPoint_data()
{
    QTest::addColumn<Point2>("start");
    QTest::addColumn<bool>("kept");
    QTest::newRow("vertex still used") << Point2(20, 10) << true;
    // Both covered edges meet at (10, 0), so no remaining edge uses it; (20, 10) lies between the
    // two edges that stay.
    QTest::newRow("vertex gone") << Point2(10, 0) << false;
}

void TestOverlapRemover::startVertexFollowsItsPoint()
{
    QFETCH(Point2, start);
    QFETCH(bool, kept);
    // A covers two neighbouring edges of B, so B's corner (10, 0) goes.
    std::unique_ptr<PathShape> a(MakePolyline({{10, 10}, {10, 0}, {20, 0}}, false));
    std::unique_ptr<PathShape> b(MakePolyline({{10, 0}, {20, 0}, {20, 10}, {10, 10}}, true));
    // Finds the start vertex by position, so the test doesn't depend on how the vertices are
    // numbered.
    for (qint32 i = 0; i < qint32(b->VertexCount()); ++i)
        if (b->Vertex(i).Pos() == start)
            b->startVertex = i;
    RemoveOverlaps({a.get(), b.get()});
    QCOMPARE(Text(Walk(b.get())), Text({{20, 0}, {20, 10}, {10, 10}}));
    if (kept)
    {
        // Must come before the next check, which uses startVertex as an index; QVERIFY leaves the
        // function when it fails.
        QVERIFY(b->startVertex >= 0);
        QCOMPARE(PointText(b->Vertex(b->startVertex).Pos()), PointText(start));
    }
    else
        QCOMPARE(b->startVertex, -1);
}

void TestOverlapRemover::distantPathsStayAsTheyAre()
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    // The facing edges are 0.1 apart, four times the 0.025 distance passed to the remover.
    std::unique_ptr<PathShape> b(MakeSquare(10.1f, 0, 10));
    RemoveOverlaps({a.get(), b.get()});
    QCOMPARE(a->PrimCount(), 4);
    QCOMPARE(b->PrimCount(), 4);
    QVERIFY(b->IsClosed());
}

void TestOverlapRemover::groupsAreTreatedByTheirMembers()
{
    GroupShape group;
    PathShape* a = MakeSquare(0, 0, 10);
    PathShape* b = MakeSquare(10, 0, 10);
    group.AddChild(a, true);
    group.AddChild(b, true);
    OverlapContext context;
    context.SetShapes({&group});
    // The single group is replaced by its two member paths, in child order.
    QCOMPARE(context.paths.size(), 2);
    RemoveOverlappingLines(context, 0.025f);
    QCOMPARE(a->PrimCount(), 4);
    QCOMPARE(b->PrimCount(), 3);
    QCOMPARE(context.removals.size(), 1);
    QCOMPARE(context.removals[0].path, static_cast<Shape*>(b));
}

void TestOverlapRemover::progressRunsOverTheRange()
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> b(MakeSquare(50, 0, 10));
    std::unique_ptr<PathShape> c(MakeSquare(100, 0, 10));
    std::unique_ptr<PathShape> d(MakeSquare(150, 0, 10));
    RecordingProgress progress;
    RemoveOverlaps({a.get(), b.get(), c.get(), d.get()}, 0.025f, &progress);
    // Four paths share the range 100 to 200, giving steps of 25. Values mark the start of each
    // share, so 200 itself is not reported.
    QCOMPARE(progress.values, QList<int>({100, 125, 150, 175}));
}

QTEST_GUILESS_MAIN(TestOverlapRemover)
#include "tst_overlapremover.moc"
