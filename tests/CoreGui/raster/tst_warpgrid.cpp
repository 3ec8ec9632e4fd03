/*
 * Sends paths, rectangles, groups, arrays and bitmaps through a WarpGrid and compares outlines in
 * world coordinates. WarpShape() returns the new shape for one source, while WarpShapesByGrid()
 * works through grid.sources and fills grid.results. Either way the test takes over the returned
 * shapes by wrapping them in unique_ptr. A grid at rest must reproduce its sources, and moving a
 * corner must shift the points around it.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/raster/WarpGrid.h"

#include "support/ImageFixtures.h"
#include "support/PathFixtures.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// Origin and size are set before SetRestPosition(), which lays the corners on that rectangle.
WarpGrid Grid(float x, float y, float w, float h)
{
    WarpGrid grid;
    grid.originX = x;
    grid.originY = y;
    grid.width = w;
    grid.height = h;
    grid.SetRestPosition();
    return grid;
}

// World positions of a shape's outline, in vertex order.
QList<Point2> WorldVertices(Shape* shape)
{
    // Mapping to world space makes a source comparable with its warped copy, even though the two
    // have different transforms.
    PathShape* outline = shape->GetPath();
    const XForm w = shape->GetWorldTransform();
    QList<Point2> out;
    for (qsizetype i = 0; i < outline->VertexCount(); ++i)
        out.append(w.Map(outline->Vertex(i).Pos()));
    return out;
}

bool AllNear(const QList<Point2>& a, const QList<Point2>& b)
{
    // Order counts: the same outline starting at another vertex is not near. Two empty lists are.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!Point2::IsNear(a[i], b[i], 1e-4f))
            return false;
    return true;
}
} // namespace

class TestWarpGrid : public QObject
{
    Q_OBJECT

private slots:
    void restGridCopiesTheSources();
    void oneCornerMovesItsRegion();
    void groupsArraysAndContours();
    void bitmaps();
};

void TestWarpGrid::restGridCopiesTheSources()
{
    // Declared before the shapes that point to it, so it is destroyed after them.
    auto layer = MakeLayer(3);
    std::unique_ptr<PathShape> path(MakeSquare(0, 0, 10, layer.get()));
    path->cutOrder = 4;
    XForm placed = XForm::FromTranslation(Point2(20, 5));
    placed.Rotate(0.5f);
    path->SetTransform(placed);
    RectShape rect;
    rect.HalfWidth = 5.0f;
    rect.HalfHeight = 2.0f;
    rect.layer = layer.get();
    rect.SetTransform(XForm::FromTranslation(Point2(50, 50)));
    WarpGrid grid = Grid(0, 0, 100, 100);
    // The sources are bare pointers. Both shapes, one of them on the stack, stay owned by the
    // test.
    grid.sources = {path.get(), &rect};
    WarpShapesByGrid(grid, false);
    QCOMPARE(grid.results.size(), 2);
    std::unique_ptr<Shape> a(grid.results[0]);
    std::unique_ptr<Shape> b(grid.results[1]);
    QCOMPARE(a->GetType(), ShapeType_Path);
    // The move and rotation have gone into the vertices themselves, so applying the source's
    // transform again would place the copy wrongly.
    QVERIFY(a->transform.IsIdentity());
    QVERIFY(AllNear(WorldVertices(a.get()), WorldVertices(path.get())));
    QCOMPARE(a->layer, layer.get());
    QCOMPARE(a->cutOrder, 4);
    QVERIFY(AllNear(WorldVertices(b.get()), WorldVertices(&rect)));
    QCOMPARE(static_cast<PathShape*>(a.get())->prims.list, path->prims.list);
}

void TestWarpGrid::oneCornerMovesItsRegion()
{
    WarpGrid grid = Grid(0, 0, 100, 100);
    // Moves this corner by (20, 30) from (100, 100). The point (50, 50) has weight 0.5 * 0.5 =
    // 0.25 for it and lands on (50 + 5, 50 + 7.5), while points on the other corners stay put.
    grid.c3 = Point2(120, 130);
    std::unique_ptr<PathShape> path(
        MakePolyline({Point2(0, 0), Point2(100, 0), Point2(100, 100), Point2(50, 50)}, false));
    std::unique_ptr<Shape> warped(grid.WarpShape(path.get()));
    const QList<Point2> got = WorldVertices(warped.get());
    // Bilinear: the middle moves by a quarter of the corner's move.
    const QList<Point2> expected{Point2(0, 0), Point2(100, 0), Point2(120, 130), Point2(55, 57.5f)};
    QVERIFY(AllNear(got, expected));
    // Handles move with the grid too.
    const PathVertex& v = static_cast<PathShape*>(warped.get())->Vertex(2);
    // The polyline's handles lie on their vertices. One left behind would still be at (100, 100).
    QVERIFY(Point2::IsNear(v.OutHandle(), Point2(120, 130), 1e-4f));
}

void TestWarpGrid::groupsArraysAndContours()
{
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(0, 0, 10), true);
    // Sits between the two squares, so a count of 2 below shows that the array is left out without
    // a gap or a null child.
    group->AddChild(new ArrayShape, true);
    group->AddChild(MakeSquare(20, 0, 10), true);
    std::unique_ptr<GroupShape> owner(group);
    group->SetTransform(XForm::FromTranslation(Point2(5, 5)));
    WarpGrid grid = Grid(0, 0, 100, 100);
    std::unique_ptr<Shape> warped(grid.WarpShape(group));
    QCOMPARE(warped->GetType(), ShapeType_Group);
    auto* g = static_cast<GroupShape*>(warped.get());
    QCOMPARE(g->ChildCount(), 2);
    // The parent group's transform is applied.
    QVERIFY(Point2::IsNear(WorldVertices(g->FirstChild()).first(), Point2(5, 5), 1e-4f));

    // An empty group is still a group; an array alone is nothing.
    GroupShape empty;
    std::unique_ptr<Shape> none(grid.WarpShape(&empty));
    QVERIFY(none && none->GetType() == ShapeType_Group);
    ArrayShape array;
    // The null result is what callers have to expect from a shape that cannot be warped.
    QVERIFY(!grid.WarpShape(&array));

    // Two contours come back as a group of two paths.
    std::unique_ptr<PathShape> two(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> other(MakeSquare(30, 0, 10));
    // The other path keeps its own vertices, which the last comparison of this test reads.
    two->Append(*other);
    std::unique_ptr<Shape> split(grid.WarpShape(two.get()));
    QCOMPARE(split->GetType(), ShapeType_Group);
    QCOMPARE(static_cast<GroupShape*>(split.get())->ChildCount(), 2);
    QVERIFY(AllNear(WorldVertices(static_cast<GroupShape*>(split.get())->LastChild()),
                    WorldVertices(other.get())));
}

void TestWarpGrid::bitmaps()
{
    auto layer = MakeLayer(1);
    auto bitmap =
        PlacedBitmap(GreyNoise(40, 20, 3, 10000), XForm::FromTranslation(Point2(50, 50)), layer.get());
    WarpGrid grid = Grid(0, 0, 100, 100);
    grid.sources = {bitmap.get()};
    // Not as an image: warped through its outline.
    WarpShapesByGrid(grid, false);
    QCOMPARE(grid.results.size(), 1);
    // takeFirst() removes the pointer from the list as the unique_ptr takes it over, so the next
    // run does not find a shape it no longer owns.
    std::unique_ptr<Shape> outline(grid.results.takeFirst());
    QCOMPARE(outline->GetType(), ShapeType_Path);
    QVERIFY(AllNear(WorldVertices(outline.get()), WorldVertices(bitmap.get())));
    // As an image: a resampled bitmap; the results of the last run only.
    grid.results.append(nullptr);
    WarpShapesByGrid(grid, true);
    QCOMPARE(grid.results.size(), 1);
    std::unique_ptr<Shape> image(grid.results.first());
    QCOMPARE(image->GetType(), ShapeType_Bitmap);
    QCOMPARE(image->layer, layer.get());
    // The resampled image is checked by its centre alone, with a wider tolerance than the outlines
    // get.
    const Rect2 b = image->GetBounds();
    QVERIFY(Point2::IsNear(b.Center(), Point2(50, 50), 0.1f));
}

QTEST_MAIN(TestWarpGrid)
#include "tst_warpgrid.moc"
