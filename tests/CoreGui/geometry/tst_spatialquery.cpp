/*
 * Builds grid indexes over small and random paths and checks which primitives or shape boxes a
 * query returns. The fixed cases work out by hand which cells a segment has to enter; the random
 * ones compare each query with a plain scan over all the shapes. A query may return too much but
 * must not miss a hit, so the scans look for omissions and the result size is limited separately.
 * Entries refer to paths by raw pointer, so the tests keep the paths alive for as long as the
 * index is queried.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/SpatialQuery.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// An open polyline through the points.
std::unique_ptr<PathShape> Polyline(const QList<Point2>& points)
{
    // Primitive i joins points i and i + 1, so the entry indices in the tests can be read off the
    // point list. A single point gives a path without primitives.
    auto path = std::make_unique<PathShape>();
    for (const Point2& p : points)
        path->verts.Append(PathVertex(p));
    for (qint32 i = 1; i < points.size(); ++i)
        path->prims.Append(PathPrim(PrimType_Line, i - 1, i));
    return path;
}

// The cells holding an entry.
QList<QPoint> CellsOf(const SpatialQuery& index, const SpatialQueryEntry& entry)
{
    QList<QPoint> out;
    // Rows form the outer loop, so cells are listed row by row from row 0; expected lists have to
    // follow that order.
    for (qint32 cy = 0; cy < index.Rows(); ++cy)
        for (qint32 cx = 0; cx < index.Columns(); ++cx)
            if (index.Cell(cx, cy).contains(entry))
                out.append(QPoint(cx, cy));
    return out;
}
} // namespace

class TestSpatialQuery : public QObject
{
    Q_OBJECT

private slots:
    void emptyListHasNoCells();
    void gridCoversBounds();
    void segmentInsideOneCell();
    void verticalSegmentCrossingRows();
    void diagonalSegment();
    void rightEdgeFallsInLastColumn();
    void queryMatchesBruteForce_data();
    void queryMatchesBruteForce();
    void badQueriesFindNothing();
    void rebuildReplacesCells();
    void transformedPathIsIndexedInWorld();
    void onlyTheLoggingBuildLogs();
    void boxQueryMatchesBruteForce_data();
    void boxQueryMatchesBruteForce();
};

void TestSpatialQuery::emptyListHasNoCells()
{
    SpatialQuery index(64);
    index.Build({}, SpatialQuery::KindPrimitives);
    QVERIFY(!index.HasCells());
    QCOMPARE(index.Columns(), 0);
    QCOMPARE(index.Rows(), 0);
    SpatialQueryEntrySet out;
    // A leftover entry is put in first: Query has to clear the set even when there are no cells to
    // look through.
    out.insert(SpatialQueryEntry{nullptr, 7});
    index.Query(Point2(0, 0), 1000.0f, out);
    QVERIFY(out.isEmpty());
}

void TestSpatialQuery::gridCoversBounds()
{
    auto path = Polyline({Point2(-3, 2), Point2(7, 22)});
    SpatialQuery index(8);
    index.Build({path.get()}, SpatialQuery::KindPrimitives);
    QCOMPARE(index.Columns(), 8);
    QCOMPARE(index.Rows(), 8);
    QCOMPARE(index.originX, -3.0f);
    QCOMPARE(index.originY, 2.0f);
    // The bounds are 10 x 20, and 1 is added to each extent before dividing by the 8 cells. The
    // far edge thus falls inside the last cell: 10 / (11 / 8) is about 7.3, so column 7.
    QCOMPARE(index.cellWidth, 11.0f / 8.0f);
    QCOMPARE(index.cellHeight, 21.0f / 8.0f);
}

void TestSpatialQuery::segmentInsideOneCell()
{
    // Bounds 0..39 x 0..39 with a 4 x 4 grid: cells of 10 mm.
    auto path = Polyline({Point2(0, 0), Point2(39, 39)});
    // A second, separate segment in the same path. With cells of (39 + 1) / 4 = 10, x 12..18 and y
    // 13..17 both lie in cell 1. The first segment is there only to set the bounds.
    path->verts.Append(PathVertex(Point2(12, 13)));
    path->verts.Append(PathVertex(Point2(18, 17)));
    path->prims.Append(PathPrim(PrimType_Line, 2, 3));
    SpatialQuery index(4);
    index.Build({path.get()}, SpatialQuery::KindPrimitives);
    QCOMPARE(CellsOf(index, SpatialQueryEntry{path.get(), 1}), QList<QPoint>{QPoint(1, 1)});
}

void TestSpatialQuery::verticalSegmentCrossingRows()
{
    // 8 x 8 cells of 5 mm; x = 12 lies in column 2, y 3..27 in rows 0..5.
    auto frame = Polyline({Point2(0, 0), Point2(39, 39)});
    auto path = Polyline({Point2(12, 3), Point2(12, 27)});
    SpatialQuery index(8);
    index.Build({frame.get(), path.get()}, SpatialQuery::KindPrimitives);
    QCOMPARE(index.cellWidth, 5.0f);
    const QList<QPoint> cells = CellsOf(index, SpatialQueryEntry{path.get(), 0});
    QCOMPARE(cells, (QList<QPoint>{QPoint(2, 0), QPoint(2, 1), QPoint(2, 2), QPoint(2, 3), QPoint(2, 4),
                                   QPoint(2, 5)}));
    // y 7..24 spans rows 1..4; 6..29 spans rows 1..5.
    auto five = Polyline({Point2(12, 7), Point2(12, 24)});
    index.Build({frame.get(), five.get()}, SpatialQuery::KindPrimitives);
    // Rows follow from dividing by 5: 7 gives row 1 and 24 gives row 4, so four rows; below, 6
    // gives row 1 and 29 gives row 5, so five.
    QCOMPARE(CellsOf(index, SpatialQueryEntry{five.get(), 0}).size(), 4);
    auto fiveRows = Polyline({Point2(12, 6), Point2(12, 29)});
    index.Build({frame.get(), fiveRows.get()}, SpatialQuery::KindPrimitives);
    QCOMPARE(CellsOf(index, SpatialQueryEntry{fiveRows.get(), 0}).size(), 5);
}

void TestSpatialQuery::diagonalSegment()
{
    // The extent of 63 plus 1 over 16 cells makes cells of exactly 4, so the segment passes
    // through the cell corners, where rounding may also bring in a neighbour on either side. There
    // are 15 inner corners with two such neighbours each, hence the limit of 46.
    auto path = Polyline({Point2(0, 0), Point2(63, 63)});
    SpatialQuery index(16);
    index.Build({path.get()}, SpatialQuery::KindPrimitives);
    const QList<QPoint> cells = CellsOf(index, SpatialQueryEntry{path.get(), 0});
    for (qint32 k = 0; k < 16; ++k)
        QVERIFY2(cells.contains(QPoint(k, k)), qPrintable(QString::number(k)));
    for (const QPoint& c : cells)
        QVERIFY(qAbs(c.x() - c.y()) <= 1);
    // Each crossing of a boundary adds at most the neighbouring cell.
    QVERIFY(cells.size() <= 16 + 2 * 15);
}

void TestSpatialQuery::rightEdgeFallsInLastColumn()
{
    // The vertical edge at the right and the top edge lie on the bounds.
    auto path = Polyline({Point2(0, 0), Point2(100, 0), Point2(100, 80), Point2(0, 80)});
    SpatialQuery index(64);
    index.Build({path.get()}, SpatialQuery::KindPrimitives);
    // Primitive 1 is the right edge. Its column is 100 / (101 / 64), about 63.4, so 63; without
    // the added unit it would come out as 64, past the last column.
    const QList<QPoint> right = CellsOf(index, SpatialQueryEntry{path.get(), 1});
    QVERIFY(!right.isEmpty());
    for (const QPoint& c : right)
        QCOMPARE(c.x(), 63);
    const QList<QPoint> top = CellsOf(index, SpatialQueryEntry{path.get(), 2});
    QVERIFY(!top.isEmpty());
    for (const QPoint& c : top)
        QCOMPARE(c.y(), 63);
    SpatialQueryEntrySet out;
    // A small circle right on the border must reach the last column too, so query and build have
    // to place the border in the same cell.
    index.Query(Point2(100, 15), 0.01f, out);
    QVERIFY(out.contains(SpatialQueryEntry{path.get(), 1}));
}

void TestSpatialQuery::queryMatchesBruteForce_data()
{
    // Seeds are fixed so that a failure can be repeated. The rows vary cell size against segment
    // length, down to a single cell, where the index cannot narrow anything.
    QTest::addColumn<int>("cellsPerSide");
    QTest::addColumn<int>("segments");
    QTest::addColumn<float>("maxSegment");
    QTest::addColumn<float>("maxRadius");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("64 cells, short segments") << 64 << 400 << 8.0f << 3.0f << 11u;
    QTest::newRow("64 cells, long segments") << 64 << 150 << 120.0f << 2.0f << 12u;
    QTest::newRow("7 cells, mixed") << 7 << 300 << 60.0f << 10.0f << 13u;
    QTest::newRow("1 cell") << 1 << 50 << 30.0f << 5.0f << 14u;
    QTest::newRow("axis aligned") << 32 << 200 << 40.0f << 1.0f << 15u;
}

void TestSpatialQuery::queryMatchesBruteForce()
{
    QFETCH(int, cellsPerSide);
    QFETCH(int, segments);
    QFETCH(float, maxSegment);
    QFETCH(float, maxRadius);
    QFETCH(quint32, seed);

    QRandomGenerator rng(seed);
    auto uniform = [&](float lo, float hi) { return lo + float(rng.generateDouble()) * (hi - lo); };
    // The row's name switches this on, so renaming that row would silently turn it into another
    // random case.
    const bool axisAligned = QByteArray(QTest::currentDataTag()) == "axis aligned";

    // Several paths, each a chain of random segments (some of them degenerate).
    std::vector<std::unique_ptr<PathShape>> paths;
    QList<Shape*> shapes;
    for (int p = 0; p < 5; ++p)
    {
        auto path = std::make_unique<PathShape>();
        Point2 at(uniform(-100, 100), uniform(-50, 150));
        path->verts.Append(PathVertex(at));
        for (int i = 0; i < segments / 5; ++i)
        {
            // Each segment starts where the last one ended, so primitive i runs from vertex i to i
            // + 1. In the axis-aligned case even steps run along x and odd ones along y.
            Point2 next = at + Point2(uniform(-maxSegment, maxSegment), uniform(-maxSegment, maxSegment));
            if (axisAligned)
                next = (i % 2) ? Point2(at.x, next.y) : Point2(next.x, at.y);
            if (i % 37 == 5)
                next = at;
            // A repeated point is still stored, which gives a segment of no length (at i = 5, 42
            // and so on) that the index has to keep findable.
            path->verts.Append(PathVertex(next));
            path->prims.Append(PathPrim(PrimType_Line, i, i + 1));
            at = next;
        }
        // The raw pointer is taken before the move and stays valid, since moving a unique_ptr does
        // not move the path it owns.
        shapes.append(path.get());
        paths.push_back(std::move(path));
    }

    SpatialQuery index(cellsPerSide);
    index.Build(shapes, SpatialQuery::KindPrimitives);
    QCOMPARE(index.Columns(), cellsPerSide);

    qsizetype totalEntries = 0;
    for (const auto& path : paths)
        totalEntries += path->PrimCount();

    // Summed over the 500 queries for the limit at the end: an average result has to stay below a
    // quarter of the primitives, so below 100 of 400.
    qsizetype returned = 0;
    SpatialQueryEntrySet out;
    for (int q = 0; q < 500; ++q)
    {
        // The range reaches beyond the starting points of the paths, so some circles lie partly or
        // wholly outside the grid.
        const Point2 p(uniform(-150, 150), uniform(-100, 200));
        const float r = uniform(0.0f, maxRadius);
        index.Query(p, r, out);
        returned += out.size();
        for (const auto& path : paths)
        {
            for (qint32 i = 0; i < path->PrimCount(); ++i)
            {
                const Point2 a = path->Vertex(path->Prim(i).start).Pos();
                const Point2 b = path->Vertex(path->Prim(i).end).Pos();
                // Equal ends give no direction to project on, so the distance to the point itself
                // is used. A primitive that just touches the circle counts as a hit.
                const float d = a == b ? (p - a).Length() : DistanceToSegment(p, a, b);
                if (d <= r)
                    QVERIFY2(out.contains(SpatialQueryEntry{path.get(), i}),
                             qPrintable(QStringLiteral("query %1 missed primitive %2").arg(q).arg(i)));
            }
        }
        // Extra entries are allowed, but they must name primitives that exist in their path.
        for (const SpatialQueryEntry& e : out)
        {
            QVERIFY(e.index >= 0);
            QVERIFY(e.index < e.path->PrimCount());
        }
    }
    // With many cells the index must narrow the search down.
    if (cellsPerSide >= 32)
        QVERIFY(returned < totalEntries * 500 / 4);
}

void TestSpatialQuery::badQueriesFindNothing()
{
    auto path = Polyline({Point2(0, 0), Point2(10, 10)});
    SpatialQuery index(16);
    index.Build({path.get()}, SpatialQuery::KindPrimitives);
    SpatialQueryEntrySet out;
    // A negative radius, a NaN, coordinates too large for a cell number and a circle beyond the
    // bounds all have to end in an empty set, not in a cell index out of range.
    index.Query(Point2(5, 5), -1.0f, out);
    QVERIFY(out.isEmpty());
    index.Query(Point2(qQNaN(), 5), 1.0f, out);
    QVERIFY(out.isEmpty());
    index.Query(Point2(1e30f, -1e30f), 1.0f, out);
    QVERIFY(out.isEmpty());
    index.Query(Point2(500, 5), 1.0f, out);
    QVERIFY(out.isEmpty());
    // A radius of zero is valid: the point lies on the diagonal. The hit also shows that the empty
    // results above did not come from an empty index.
    index.Query(Point2(5, 5), 0.0f, out);
    QCOMPARE(out.size(), 1);

    // Other kinds enter nothing.
    index.Build({path.get()}, 3);
    // The grid is still laid out, so the empty result below comes from cells without entries and
    // not from a missing grid.
    QVERIFY(index.HasCells());
    index.Query(Point2(5, 5), 100.0f, out);
    QVERIFY(out.isEmpty());
}

void TestSpatialQuery::rebuildReplacesCells()
{
    auto first = Polyline({Point2(0, 0), Point2(10, 0)});
    auto second = Polyline({Point2(100, 100), Point2(110, 100)});
    SpatialQuery index(8);
    BuildSpatialQuery(index, {first.get()}, SpatialQuery::KindPrimitives);
    SpatialQueryEntrySet out;
    index.Query(Point2(5, 0), 1.0f, out);
    // Compared as a whole set, so a leftover from an earlier build would show up as well as a
    // missing entry.
    QCOMPARE(out, SpatialQueryEntrySet({SpatialQueryEntry{first.get(), 0}}));
    BuildSpatialQuery(index, {second.get()}, SpatialQuery::KindPrimitives);
    QCOMPARE(index.originX, 100.0f);
    index.Query(Point2(105, 100), 1.0f, out);
    QCOMPARE(out, SpatialQueryEntrySet({SpatialQueryEntry{second.get(), 0}}));
    // Building from an empty list also has to drop the old cells; the same query found the second
    // path a moment ago.
    BuildSpatialQuery(index, {}, SpatialQuery::KindPrimitives);
    index.Query(Point2(105, 100), 1.0f, out);
    QVERIFY(out.isEmpty());
}

void TestSpatialQuery::transformedPathIsIndexedInWorld()
{
    auto path = Polyline({Point2(0, 0), Point2(10, 0)});
    // Keeps the grid wide enough for both queries to be meaningful in x; the moved path alone
    // would cover only x 40 to 50.
    auto other = Polyline({Point2(0, 50), Point2(60, 50)});
    path->SetTransform(XForm::FromTranslation(Point2(40, 20)));
    SpatialQuery index(16);
    index.Build({path.get(), other.get()}, SpatialQuery::KindPrimitives);
    SpatialQueryEntrySet out;
    index.Query(Point2(45, 20), 0.5f, out);
    QVERIFY(out.contains(SpatialQueryEntry{path.get(), 0}));
    // This is where the path would lie if its transform were ignored. In the world it runs from
    // (40, 20) to (50, 20).
    index.Query(Point2(5, 0), 0.5f, out);
    QVERIFY(!out.contains(SpatialQueryEntry{path.get(), 0}));
}

void TestSpatialQuery::onlyTheLoggingBuildLogs()
{
    auto path = Polyline({Point2(0, 0), Point2(10, 10)});
    SpatialQuery index(16);
    index.logBuild = true;
    MessageCapture capture(true);
    // The flag is on, yet neither Build called directly nor BuildSpatialQuery with an empty list
    // may write a line.
    index.Build({path.get()}, SpatialQuery::KindPrimitives);
    BuildSpatialQuery(index, {}, SpatialQuery::KindPrimitives);
    QVERIFY(capture.DebugTexts().isEmpty());
    BuildSpatialQuery(index, {path.get()}, SpatialQuery::KindPrimitives);
    const QStringList lines = capture.DebugTexts();
    QCOMPARE(lines.size(), 1);
    // The number varies from run to run, so only its form is matched.
    QVERIFY2(QRegularExpression(QStringLiteral("^SpatialQuery Build \\d+$")).match(lines.first()).hasMatch(),
             qPrintable(lines.first()));

    // Off unless asked for.
    capture.Clear();
    index.logBuild = false;
    BuildSpatialQuery(index, {path.get()}, SpatialQuery::KindPrimitives);
    QVERIFY(capture.DebugTexts().isEmpty());
}

// The box query tests are defined below this line, but they are declared as slots in the class,
// which is enough for the main function to run them.
QTEST_GUILESS_MAIN(TestSpatialQuery)
#include "tst_spatialquery.moc"

// Squares of random sizes with a few huge ones (guide lines reach 40 m) and
// some without finite bounds; every query rectangle must get exactly the
// shapes whose bounds meet or touch it, in list order, once each.
void TestSpatialQuery::boxQueryMatchesBruteForce_data()
{
    // The rows without outliers keep all shapes small; the others mix in boxes far larger than a
    // cell and boxes without finite bounds. The last two rows cover a list of one and an empty
    // list.
    QTest::addColumn<int>("cellsPerSide");
    QTest::addColumn<int>("shapes");
    QTest::addColumn<bool>("outliers");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("32 cells") << 32 << 600 << false << 21u;
    QTest::newRow("32 cells, huge and broken shapes") << 32 << 600 << true << 22u;
    QTest::newRow("1 cell") << 1 << 80 << true << 23u;
    QTest::newRow("one shape") << 8 << 1 << false << 24u;
    QTest::newRow("no shapes") << 8 << 0 << false << 25u;
}

void TestSpatialQuery::boxQueryMatchesBruteForce()
{
    QFETCH(int, cellsPerSide);
    QFETCH(int, shapes);
    QFETCH(bool, outliers);
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    auto uniform = [&](float lo, float hi) { return lo + float(rng.generateDouble()) * (hi - lo); };
    std::vector<std::unique_ptr<PathShape>> owned;
    QList<Shape*> list;
    for (int i = 0; i < shapes; ++i)
    {
        const float x = uniform(0, 400);
        const float y = uniform(0, 300);
        // Among 600 shapes this makes seven huge ones (3, 100, 197 and so on), each 80000 wide and
        // 40000 high. The test on 131 below picks five others to run to infinity.
        const float size = outliers && i % 97 == 3 ? 80000.0f : uniform(0.01f, 12.0f);
        if (outliers && i % 131 == 7)
            owned.push_back(Polyline({Point2(x, y), Point2(qInf(), y)}));
        else
            owned.push_back(Polyline({Point2(x, y), Point2(x + size, y + size * 0.5f)}));
        list.append(owned.back().get());
    }
    SpatialQuery index(cellsPerSide);
    index.Build(list, SpatialQuery::KindShapeBoxes);
    // Shapes without finite bounds are counted too, so the positions returned by a query match
    // positions in the list.
    QCOMPARE(index.BoxCount(), shapes);

    std::vector<qint32> found;
    for (int q = 0; q < 300; ++q)
    {
        Rect2 rect(uniform(-50, 450), uniform(-50, 350), uniform(0, 60), uniform(0, 60));
        // Some queries are fixed: one covers everything finite, one lies far out where only the
        // huge shapes reach, and one starts on a corner of the first shape.
        if (q % 50 == 0)
            rect = Rect2(-1e6f, -1e6f, 2e6f, 2e6f);
        if (q % 50 == 1)
            rect = Rect2(5000, 5000, 10, 10);
        // A rectangle that touches a shape's corner exactly.
        if (q % 50 == 2 && shapes > 0)
        {
            // Needs a first shape, hence the test for an empty list above.
            const Rect2 b = list.at(0)->GetBounds();
            rect = Rect2(b.Right(), b.Top(), 5, 5);
        }
        index.QueryBoxes(rect, found);
        QList<qint32> meeting;
        // The index may also return shapes whose box misses the rectangle. They are filtered out
        // here, so the comparison shows missing hits and wrong order, not surplus ones.
        for (qint32 p : found)
            if (list.at(p)->GetBounds().Intersects(rect))
                meeting.append(p);
        QList<qint32> expected;
        for (int i = 0; i < shapes; ++i)
            if (list.at(i)->GetBounds().Intersects(rect))
                expected.append(i);
        QCOMPARE(meeting, expected);
        // Positions have to rise strictly. A large box lies in many cells, so without removing
        // duplicates it would come back once for each cell the rectangle covers.
        QVERIFY(std::is_sorted(found.begin(), found.end()));
        QVERIFY(std::adjacent_find(found.begin(), found.end()) == found.end());
    }
}
