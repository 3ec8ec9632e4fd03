/*
 * Checks how ShapeGrid files shapes into cells and finds them again. Each test makes shapes, lays
 * the grid out with Build in bounds, ends or vertices mode, then reads the cells and the overflow
 * set directly or through the queries. Shapes whose bounds cover too many cells sit in the
 * overflow set instead, so a query has to combine both sources. The grid works with plain
 * pointers, and the tests keep ownership of the shapes.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeGrid.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// Returns a closed rectangle with (x, y) as its lowest corner; the caller owns it.
PathShape* MakeRect(float x, float y, float w, float h)
{
    return MakePolyline({Point2(x, y), Point2(x + w, y), Point2(x + w, y + h), Point2(x, y + h)}, true);
}

// Scans the whole grid and counts the cells that list the shape. The overflow set is not looked
// at, so an overflowed shape gives 0.
int CellsHolding(const ShapeGrid& grid, Shape* shape)
{
    int count = 0;
    for (qint32 r = 0; r < grid.Rows(); ++r)
    {
        for (qint32 c = 0; c < grid.Columns(); ++c)
        {
            if (grid.Cell(c, r).contains(shape))
                ++count;
        }
    }
    return count;
}

// Deletes the test's shapes at scope end. Tests declare it before the grid, so the shapes outlive
// the grid that points to them.
struct Owned
{
    std::vector<std::unique_ptr<Shape>> shapes;
    // Takes ownership and hands back the same pointer with its concrete type, so a shape can be
    // made and kept in one line.
    template <typename T> T* Add(T* shape)
    {
        shapes.emplace_back(shape);
        return shape;
    }
    QList<Shape*> List() const
    {
        QList<Shape*> list;
        for (const auto& s : shapes)
            list.append(s.get());
        return list;
    }
};
} // namespace

// Many tests use a closed 63 x 63 frame at the origin: it makes cells of exactly 1 x 1, so the
// whole part of a coordinate is its cell index. Changing the frame shifts the expected cells.
class TestShapeGrid : public QObject
{
    Q_OBJECT

private slots:
    void emptyListLeavesNoCells()
    {
        ShapeGrid grid;
        std::unique_ptr<PathShape> first(MakeRect(0, 0, 5, 5));
        grid.Build({first.get()}, ShapeGrid::ModeBounds);
        QCOMPARE(grid.Columns(), 64);

        // Building again with nothing must drop the 64 columns of the first build.
        grid.Build({}, ShapeGrid::ModeBounds);
        QCOMPARE(grid.Columns(), 0);
        QCOMPARE(grid.Rows(), 0);
        // Starts with a shape in the set, so an empty result proves the query clears it even when
        // the grid has no cells.
        QSet<Shape*> found{first.get()};
        grid.QueryRect(Rect2(-10, -10, 100, 100), found);
        QVERIFY(found.isEmpty());
        grid.QueryPoint(Point2(1, 1), 5, found);
        QVERIFY(found.isEmpty());
        grid.Insert(first.get(), ShapeGrid::ModeBounds); // no cells: ignored
        // This rectangle lies inside the shape's 0 .. 5 bounds, so the shape would turn up here
        // had Insert put it in the overflow set.
        grid.QueryEnclosing(Rect2(1, 1, 1, 1), found);
        QVERIFY(found.isEmpty());
    }

    void pointShapeLandsInFirstCell()
    {
        auto path = std::make_unique<PathShape>();
        path->verts.Append(PathVertex(Point2(3, 4)));
        ShapeGrid grid;
        grid.Build({path.get()}, ShapeGrid::ModeBounds);
        // The sizes tested fit (extent + 1) / cells per side: (0 + 1) / 64 here, (63 + 1) / 64 = 1
        // with the usual frame. A shape without extent thus still gets cells of nonzero size.
        QCOMPARE(grid.cellWidth, 1.0f / 64.0f);
        QCOMPARE(grid.cellHeight, 1.0f / 64.0f);
        QCOMPARE(grid.originX, 3.0f);
        QCOMPARE(grid.originY, 4.0f);
        QVERIFY(grid.Cell(0, 0).contains(path.get()));
        QCOMPARE(CellsHolding(grid, path.get()), 1);
    }

    void boundsModeCapsCells_data()
    {
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("overflow");
        // The frame below makes every cell exactly 1 x 1.
        QTest::newRow("17 x 17 cells") << 16.0f << 16.0f << 289 << false;
        // 0.5 .. 17.5 touches columns 0 .. 17, so 18 * 17 = 306 cells, which is over the limit,
        // while 17 * 17 = 289 is not.
        QTest::newRow("18 x 17 cells") << 17.0f << 16.0f << 0 << true;
        // 61 columns in a single row stay in the cells: the limit is on the product, not on either
        // side.
        QTest::newRow("one long row") << 60.0f << 0.2f << 61 << false;
    }

    void boundsModeCapsCells()
    {
        QFETCH(float, width);
        QFETCH(float, height);
        QFETCH(int, cells);
        QFETCH(bool, overflow);

        Owned owned;
        PathShape* frame = owned.Add(MakeRect(0, 0, 63, 63));
        PathShape* shape = owned.Add(MakeRect(0.5f, 0.5f, width, height));
        ShapeGrid grid;
        grid.Build(owned.List(), ShapeGrid::ModeBounds);
        QCOMPARE(grid.cellWidth, 1.0f);
        // The frame itself covers 64 * 64 = 4096 cells, so it overflows.
        QVERIFY(grid.Overflow().contains(frame));
        QCOMPARE(CellsHolding(grid, frame), 0);
        QCOMPARE(CellsHolding(grid, shape), cells);
        QCOMPARE(grid.Overflow().contains(shape), overflow);
    }

    void endsModeRegistersOnlyOpenEnds()
    {
        Owned owned;
        PathShape* closed = owned.Add(MakeRect(0, 0, 63, 63));
        PathShape* open = owned.Add(MakePolyline({Point2(10.5f, 10.5f), Point2(30.5f, 10.5f), Point2(30.5f, 40.5f)}, false));
        ShapeGrid grid;
        // The closed frame is registered in no cell here, yet its bounds still set the extent.
        grid.Build(owned.List(), ShapeGrid::ModeEnds);
        QCOMPARE(CellsHolding(grid, closed), 0);
        QCOMPARE(CellsHolding(grid, open), 2);
        QVERIFY(grid.Cell(10, 10).contains(open));
        QVERIFY(grid.Cell(30, 40).contains(open));
        QVERIFY(!grid.Cell(30, 10).contains(open)); // the middle vertex is no end
    }

    // A finer grid over the same extent, and a path taken out by its ends
    // alone, however many cells its bounds cover.
    void finerGridAndRemovalByEnds()
    {
        Owned owned;
        PathShape* frame = owned.Add(MakeRect(0, 0, 255, 255));
        PathShape* open = owned.Add(
            MakePolyline({Point2(10.5f, 10.5f), Point2(200.5f, 10.5f), Point2(200.5f, 240.5f)}, false));
        PathShape* other = owned.Add(MakePolyline({Point2(100.5f, 120.5f), Point2(101.5f, 120.5f)}, false));
        ShapeGrid grid;
        // Has to be set before Build, which lays out the cells: (255 + 1) / 256 = 1.
        grid.cellsPerSide = 256;
        grid.Build(owned.List(), ShapeGrid::ModeEnds);
        QCOMPARE(grid.Columns(), 256);
        QCOMPARE(grid.Rows(), 256);
        QCOMPARE(grid.cellWidth, 1.0f);
        QCOMPARE(CellsHolding(grid, frame), 0);
        QVERIFY(grid.Cell(10, 10).contains(open));
        QVERIFY(grid.Cell(200, 240).contains(open));
        QCOMPARE(CellsHolding(grid, other), 2);
        QSet<Shape*> found;
        grid.QueryPoint(Point2(200.6f, 240.4f), 0.2f, found);
        QCOMPARE(found, QSet<Shape*>{open});

        grid.RemoveEnds(open);
        QCOMPARE(CellsHolding(grid, open), 0);
        QCOMPARE(CellsHolding(grid, other), 2);
        grid.RemoveEnds(frame); // registered nowhere: nothing to do
        QCOMPARE(CellsHolding(grid, other), 2);
    }

    void verticesModeUsesWorldPositions()
    {
        Owned owned;
        PathShape* frame = owned.Add(MakeRect(0, 0, 63, 63));
        auto* group = owned.Add(new GroupShape);
        PathShape* moved = MakePolyline({Point2(1.5f, 1.5f), Point2(2.5f, 1.5f)}, false);
        group->AddChild(moved, true);
        group->SetTransform(XForm::FromTranslation(Point2(20, 30)));
        moved->SetTransform(XForm::FromTranslation(Point2(5, 0)));

        ShapeGrid grid;
        grid.Build({frame}, ShapeGrid::ModeVertices);
        // Inserted after Build, so the frame alone decides the layout. The first vertex lands at
        // 1.5 + 5 + 20 = 26.5 and 1.5 + 0 + 30 = 31.5, in cell (26, 31).
        grid.Insert(moved, ShapeGrid::ModeVertices);
        QVERIFY(grid.Cell(26, 31).contains(moved));
        QVERIFY(grid.Cell(27, 31).contains(moved));
        QCOMPARE(CellsHolding(grid, moved), 2);
        QVERIFY(grid.Cell(0, 0).contains(frame));
        QVERIFY(grid.Cell(63, 63).contains(frame)); // clamped into the grid
    }

    void queriesSkipOutsideCellsAndFilterOverflow()
    {
        Owned owned;
        PathShape* big = owned.Add(MakeRect(0, 0, 63, 63));  // overflow
        PathShape* small = owned.Add(MakeRect(10, 10, 2, 2)); // cells 10..12
        ShapeGrid grid;
        grid.Build(owned.List(), ShapeGrid::ModeBounds);

        QSet<Shape*> found;
        grid.QueryPoint(Point2(11, 11), 0.5f, found);
        QCOMPARE(found, (QSet<Shape*>{big, small}));

        // Beyond the extent: only the overflow shape, and only within the radius.
        grid.QueryPoint(Point2(65, 30), 1.0f, found);
        QVERIFY(found.isEmpty());
        grid.QueryPoint(Point2(65, 30), 2.5f, found);
        QCOMPARE(found, QSet<Shape*>{big});

        // A rectangle sticking out: QueryRect takes the overflow shape,
        // QueryEnclosing only when its bounds enclose the rectangle.
        const Rect2 sticking(50, 50, 20, 5);
        grid.QueryRect(sticking, found);
        QCOMPARE(found, QSet<Shape*>{big});
        grid.QueryEnclosing(sticking, found);
        QVERIFY(found.isEmpty());
        // 10.5 .. 11.5 lies within both bounds, so one shape comes from the cells and the other
        // from the overflow set.
        grid.QueryEnclosing(Rect2(10.5f, 10.5f, 1, 1), found);
        QCOMPARE(found, (QSet<Shape*>{big, small}));

        // Results are emptied first.
        found = {nullptr};
        grid.QueryRect(Rect2(40, 40, 1, 1), found);
        QCOMPARE(found, QSet<Shape*>{big});
    }

    void removeByBoundsLeavesCellsAndOverflow()
    {
        Owned owned;
        PathShape* big = owned.Add(MakeRect(0, 0, 63, 63));
        PathShape* small = owned.Add(MakeRect(10, 10, 2, 2));
        ShapeGrid grid;
        grid.Build(owned.List(), ShapeGrid::ModeBounds);
        grid.RemoveByBounds(small);
        // No cell lists this one, so removal has to reach the overflow set as well.
        grid.RemoveByBounds(big);
        QCOMPARE(CellsHolding(grid, small), 0);
        QVERIFY(grid.Overflow().isEmpty());
        QSet<Shape*> found;
        grid.QueryRect(Rect2(0, 0, 63, 63), found);
        QVERIFY(found.isEmpty());
    }
};

// No GUI application is started. The moc include is needed because the Q_OBJECT class is declared
// in a source file.
QTEST_GUILESS_MAIN(TestShapeGrid)
#include "tst_shapegrid.moc"
