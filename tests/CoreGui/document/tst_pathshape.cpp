/*
 * Checks how a PathShape stores and measures its geometry: closed and broken contours and their
 * caches, compaction, cloning, lists shared through a GeometryPool, and area, length and bounds.
 * Many tests build their path with MakePath from two short texts. A vertex reads position/outgoing
 * handle/incoming handle, with the handles left out where they sit on the position, and a
 * primitive reads L or C with its start and end vertex. After each test the live shape count must
 * be back at zero, so a leaked shape fails the test that made it.
 */
#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{

// The unit square, counter-clockwise, as vertices 0 to 3. Rows that append more text after it
// number their own vertices from 4.
const QString Square = "0,0 1,0 1,1 0,1";
} // namespace

class TestPathShape : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row, when the shapes local to the test
    // are already destroyed. What is still counted has leaked.
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void contourTests_data()
    {
        QTest::addColumn<QString>("verts");
        QTest::addColumn<QString>("prims");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("closedByPosition");
        QTest::addColumn<bool>("breaks");
        // A break is a primitive that does not start on the vertex index where the one before it
        // ends, with the last primitive counting as the one before the first. The two columns hold
        // that primitive and its predecessor.
        QTest::addColumn<int>("breakFirst"); // -1: no break found
        QTest::addColumn<int>("breakPrevious");

        QTest::newRow("empty") << ""
                               << "" << false << false << false << -1 << -1;
        // Start and end are different vertices at the same position, and that is enough for a lone
        // cubic to be closed even though the handles differ. The break search compares indices, 1
        // against 0, so it reports primitive 0 as its own predecessor.
        QTest::newRow("drop: one cubic back onto its start") << "0,0/5,5/-5,5 0,0/1,1/2,2"
                                                             << "C0-1" << true << true << false << 0 << 0;
        // Here the indices do match, so no break is found, yet a line without extent does not
        // count as closed.
        QTest::newRow("line from a vertex to itself") << "3,3"
                                                      << "L0-0" << false << false << false << -1 << -1;
        QTest::newRow("open chain") << Square << "L0-1 L1-2 L2-3" << false << false << false << 0 << 2;
        QTest::newRow("closed square")
            << Square << "L0-1 L1-2 L2-3 L3-0" << true << true << false << -1 << -1;
        // Primitive 6 ends on vertex 4 and primitive 0 starts on vertex 0, so the break is found
        // at once at the wrap from the list's end to its start.
        QTest::newRow("two closed contours")
            << Square + " 5,5 6,5 6,6"
            << "L0-1 L1-2 L2-3 L3-0 L4-5 L5-6 L6-4" << true << true << true << 0 << 6;
        // Not in canonical order: the square's chain wraps around the list end.
        QTest::newRow("contour wrapping round the list end")
            << Square + " 5,5 6,5 6,6"
            << "L3-0 L4-5 L5-6 L6-4 L0-1 L1-2 L2-3" << false << false << true << 1 << 0;
        QTest::newRow("closed then open")
            << Square + " 5,5 6,5 6,6"
            << "L0-1 L1-2 L2-3 L3-0 L4-5 L5-6" << false << false << true << 0 << 5;
        // Vertex 4 has the position of vertex 0 but another number, which separates the two
        // answers: closed by position, not closed by index.
        QTest::newRow("last vertex on the first position")
            << Square + " 0,0"
            << "L0-1 L1-2 L2-3 L3-4" << false << true << false << 0 << 3;
        QTest::newRow("end of first contour on its start, same handles")
            << Square + " 0,0 5,5 6,5 6,6"
            << "L0-1 L1-2 L2-3 L3-4 L5-6 L6-7 L7-5" << false << true << true << 0 << 6;
        // Compared with the row before, only the outgoing handle of vertex 4 differs. At the end
        // of a contour followed by another, equal positions are not enough; the handles have to
        // agree as well.
        QTest::newRow("end of first contour on its start, other handles")
            << Square + " 0,0/9,9/0,0 5,5 6,5 6,6"
            << "L0-1 L1-2 L2-3 L3-4 L5-6 L6-7 L7-5" << false << false << true << 0 << 6;
        // Vertices 1 and 2 are equal, so HasContourBreaks sees one contour. The index search still
        // reports primitive 0, because primitive 1 ends on vertex 3.
        QTest::newRow("break between equal vertices is no contour break")
            << "0,0 1,0 1,0 2,2"
            << "L0-1 L2-3" << false << false << false << 0 << 1;
    }

    void contourTests()
    {
        QFETCH(QString, verts);
        QFETCH(QString, prims);
        QFETCH(bool, closed);
        QFETCH(bool, closedByPosition);
        QFETCH(bool, breaks);
        QFETCH(int, breakFirst);
        QFETCH(int, breakPrevious);

        auto path = MakePath(verts, prims);
        QCOMPARE(path->IsClosedByPosition(), closedByPosition);
        QCOMPARE(path->IsClosed(), closed);
        QCOMPARE(path->IsFillable(), closed);
        QCOMPARE(path->HasContourBreaks(), breaks);
        // Both start at -1, the expected value where no break is found, so a failed search must
        // not write other numbers here.
        qint32 first = -1;
        qint32 previous = -1;
        QCOMPARE(path->FindFirstContourBreak(first, previous), breakFirst >= 0);
        QCOMPARE(first, breakFirst);
        QCOMPARE(previous, breakPrevious);

        // Fresh path, other order of questions: same answers.
        auto again = MakePath(verts, prims);
        QCOMPARE(again->IsClosed(), closed);
        QCOMPARE(again->IsClosedByPosition(), closedByPosition);
    }

    void closedCaches()
    {
        auto path = MakePath(Square, "L0-1 L1-2 L2-3 L3-0");
        QVERIFY(path->IsClosed());
        // Closed by index fills the by-position cache as well.
        QVERIFY(!path->TestDirty(Shape::ClosedStale | Shape::ClosedByPositionStale));
        QVERIFY(path->TestDirty(Shape::ClosedByPositionValue));

        // The caches answer until the path is invalidated.
        path->prims.list.removeLast();
        QVERIFY(path->IsClosed());
        QVERIFY(path->IsClosedByPosition());
        path->InvalidateGeometry();
        QVERIFY(!path->IsClosed());
        QVERIFY(!path->IsClosedByPosition());
        // This walk got to the end of the chain and found the last vertex away from the first, so
        // its false answer is cached.
        QVERIFY(!path->TestDirty(Shape::ClosedByPositionStale));

        // A failed position walk in the middle leaves its cache stale.
        auto broken = MakePath("0,0 1,0 5,5 6,6", "L0-1 L2-3");
        QVERIFY(!broken->IsClosedByPosition());
        QVERIFY(broken->TestDirty(Shape::ClosedByPositionStale));
        QVERIFY(!broken->IsClosed());
        QVERIFY(broken->TestDirty(Shape::ClosedByPositionStale));
    }

    void vertexUseCount_data()
    {
        QTest::addColumn<QString>("prims");
        QTest::addColumn<int>("vertex");
        QTest::addColumn<int>("count");
        // The count is of primitive ends, not of primitives, so a loop on one vertex uses it
        // twice.
        QTest::newRow("loop on itself") << "C0-0" << 0 << 2;
        QTest::newRow("inner vertex") << "L0-1 L1-2" << 1 << 2;
        QTest::newRow("open end") << "L0-1 L1-2" << 2 << 1;
        QTest::newRow("unused") << "L0-1" << 2 << 0;
    }

    void vertexUseCount()
    {
        QFETCH(QString, prims);
        QFETCH(int, vertex);
        QFETCH(int, count);
        auto path = MakePath("0,0 1,0 2,0", prims);
        QCOMPARE(path->VertexUseCount(vertex), count);
    }

    void primBezier()
    {
        auto path = MakePath("0,0/1,2/0,0 9,9/9,9/3,4", "L0-1 C0-1");
        // The array is filled with a marker value, so the check after the first call shows that a
        // line returns false and leaves the array alone.
        Point2 pts[4] = {Point2(-1, -1), Point2(-1, -1), Point2(-1, -1), Point2(-1, -1)};
        QVERIFY(!path->GetPrimBezier(0, pts));
        QCOMPARE(pts[0], Point2(-1, -1));
        // A cubic takes the outgoing handle of its start, (1,2), and the incoming handle of its
        // end, (3,4). The other two handles play no part.
        QVERIFY(path->GetPrimBezier(1, pts));
        QCOMPARE(pts[0], Point2(0, 0));
        QCOMPARE(pts[1], Point2(1, 2));
        QCOMPARE(pts[2], Point2(3, 4));
        QCOMPARE(pts[3], Point2(9, 9));
    }

    void compact_data()
    {
        QTest::addColumn<QString>("verts");
        QTest::addColumn<QString>("prims");
        QTest::addColumn<int>("startVertex");
        QTest::addColumn<QString>("expectedVerts");
        QTest::addColumn<QString>("expectedPrims");
        QTest::addColumn<int>("expectedStart");

        QTest::newRow("empty") << ""
                               << "" << -1 << ""
                               << "" << -1;
        // Chain a -> b -> c -> d stored as [c, d, a, b].
        QTest::newRow("open contour rotated to the front")
            << "20,0 30,0 0,0 10,0 40,0"
            << "L0-1 L1-4 L2-3 L3-0" << 1 << "0,0 10,0 20,0 30,0 40,0"
            << "L0-1 L1-2 L2-3 L3-4" << 3;
        // Vertex 3 equals vertex 1, so the second line is made to start on vertex 1 and the two
        // lines become joined by index. Vertex 2 is used by no primitive and is dropped.
        QTest::newRow("equal vertices merge, unused ones go") << "0,0 1,0 7,7 1,0 2,0"
                                                              << "L0-1 L3-4" << -1 << "0,0 1,0 2,0"
                                                              << "L0-1 L1-2" << -1;
        QTest::newRow("same position, other handles stay apart")
            << "0,0 1,0 1,0/5,5/1,0 2,0"
            << "L0-1 C2-3" << -1 << "0,0 1,0 1,0/5,5/1,0 2,0"
            << "L0-1 C2-3" << -1;
        // Minus zero compares equal to zero, so vertex 2 merges into vertex 0 and the second line
        // ends on 0.
        QTest::newRow("signed zero is one vertex") << "0,0 1,0 -0,-0"
                                                   << "L0-1 L1-2" << -1 << "0,0 1,0"
                                                   << "L0-1 L1-0" << -1;
        // NaN equals nothing, not even the same vertex met again.
        QTest::newRow("a vertex that is not a number is never merged")
            << "0,0 nan,0 nan,0"
            << "L0-1 L1-2 L2-0" << -1 << "0,0 " + QString("nan,0/nan,0/nan,0 ").repeated(4).trimmed()
            << "L0-1 L2-3 L4-0" << -1;
        QTest::newRow("two closed contours keep their order")
            << "9,9 5,5 6,5 0,0 1,0"
            << "L1-2 L2-1 L3-4 L4-3" << 3 << "5,5 6,5 0,0 1,0"
            << "L0-1 L1-0 L2-3 L3-2" << 2;
        // Vertex 2 is not used by a primitive, so it has no new number, and startVertex stays at
        // 2.
        QTest::newRow("unused start vertex keeps its number") << "0,0 1,0 8,8"
                                                              << "L0-1" << 2 << "0,0 1,0"
                                                              << "L0-1" << 2;
        // A closed loop has no loose beginning to turn to the front, so the list still starts with
        // the line from (1,0). Numbering by first use sends the old vertices 1, 2, 3, 0 to 0, 1,
        // 2, 3, and the start vertex 0 becomes 3.
        QTest::newRow("closed loop is left in order")
            << Square << "L1-2 L2-3 L3-0 L0-1" << 0 << "1,0 1,1 0,1 0,0"
            << "L0-1 L1-2 L2-3 L3-0" << 3;
    }

    void compact()
    {
        QFETCH(QString, verts);
        QFETCH(QString, prims);
        QFETCH(int, startVertex);
        QFETCH(QString, expectedVerts);
        QFETCH(QString, expectedPrims);
        QFETCH(int, expectedStart);

        auto path = MakePath(verts, prims);
        path->startVertex = startVertex;
        // An arbitrary pattern that has to come through unchanged: compaction neither sets nor
        // clears dirty flags.
        path->dirty = 0x5A;
        auto pool = std::make_shared<GeometryPool>();
        // Attaches both lists to a pool first, so the checks below can show that Compact detaches
        // them and leaves the path with lists of its own.
        path->ShareGeometry(pool, pool);
        QVERIFY(path->verts.HasPool());

        path->Compact();
        QCOMPARE(FormatVerts(path->verts.list), expectedVerts);
        QCOMPARE(FormatPrims(path->prims.list), expectedPrims);
        QCOMPARE(path->startVertex, expectedStart);
        QCOMPARE(path->dirty, quint8(0x5A));
        QVERIFY(!path->verts.HasPool());
        QVERIFY(!path->prims.HasPool());
        // Compaction also gives back spare room, so the capacity equals the count.
        QCOMPARE(path->verts.list.capacity(), path->verts.Count());
    }

    void compactIsLinear()
    {
        // A long closed zigzag with every vertex stored twice.
        const int n = 100000;
        PathShape path;
        for (int i = 0; i < n; ++i)
        {
            path.verts.list.append(PathVertex(Point2(float(i), float(i % 2))));
            path.verts.list.append(PathVertex(Point2(float(i), float(i % 2))));
        }
        for (int i = 0; i < n; ++i)
            path.prims.list.append(PathPrim(PrimType_Line, 2 * i + 1, 2 * ((i + 1) % n)));
        QElapsedTimer timer;
        timer.start();
        path.Compact();
        QCOMPARE(path.VertexCount(), qsizetype(n));
        // The limit is generous for a slow machine, yet comparing 200000 vertices pair by pair
        // would mean some 20 billion comparisons.
        QVERIFY2(timer.elapsed() < 5000, "compaction should not be quadratic");
        // The last line wraps to the first copy of point 0, which has to merge with the copy that
        // the first line starts on.
        QCOMPARE(path.Prim(n - 1).end, 0);
    }

    void cloneIsCopyOnWrite()
    {
        CutSetting layer;
        auto path = MakePath(Square, "L0-1 L1-2 L2-3 L3-0");
        path->layer = &layer;
        path->startVertex = 2;
        path->direction = 1;
        path->scanAngle = 45.0f;
        path->auxIndex = 9;
        path->pieceFlag = true;
        // Not everything set here is carried over: the clone is expected without OffsetFillPath,
        // pieceFlag and the selection, while the other output flags remain.
        path->outputFlags =
            PathShape::ScanPath | PathShape::OffsetFillPath | PathShape::OddDepth | PathShape::Hole;
        path->SetFlag(Shape::Selected);
        path->tabsA = {Point2(0.5f, 0)};

        // The recorder notes the pairs reported during cloning, with the copy first and its
        // original second.
        CloneRecorder callback;
        std::unique_ptr<Shape> shape(path->Clone(&callback));
        QCOMPARE(callback.pairs.size(), 1);
        QCOMPARE(callback.pairs[0].first, shape.get());
        QCOMPARE(callback.pairs[0].second, path.get());
        QCOMPARE(shape->GetType(), ShapeType_Path);
        auto* copy = static_cast<PathShape*>(shape.get());
        QCOMPARE(copy->GetPath(), copy);
        QVERIFY(copy->verts.list.isSharedWith(path->verts.list));
        QVERIFY(copy->prims.list.isSharedWith(path->prims.list));
        QCOMPARE(copy->startVertex, 2);
        QCOMPARE(copy->direction, 1);
        QCOMPARE(copy->scanAngle, 45.0f);
        QCOMPARE(copy->auxIndex, 9);
        QVERIFY(!copy->pieceFlag);
        QCOMPARE(copy->outputFlags, quint8(PathShape::ScanPath | PathShape::OddDepth | PathShape::Hole));
        QVERIFY(!copy->IsSelected());
        // The layer is referenced, not cloned, so both paths point to the same object.
        QCOMPARE(copy->layer, &layer);
        QCOMPARE(copy->tabsA, path->tabsA);

        // Writing through the copy makes its list detach from the shared data, so the original
        // keeps x = 1 and its four primitives.
        copy->verts[1].x = 42.0f;
        copy->prims.list.removeLast();
        QCOMPARE(path->Vertex(1).x, 1.0f);
        QCOMPARE(path->PrimCount(), qsizetype(4));
        QVERIFY(!copy->verts.list.isSharedWith(path->verts.list));
    }

    // Working out the bounds only reads the lists: a copy that shares them
    // (a clone, a pooled list) keeps sharing them.
    void boundsLeaveSharedListsShared()
    {
        auto path = MakePath(Square, "L0-1 C1-2 L2-3 L3-0");
        std::unique_ptr<Shape> clone(path->Clone());
        auto* copy = static_cast<PathShape*>(clone.get());
        QVERIFY(copy->prims.list.isSharedWith(path->prims.list));
        // Non-const access to a shared QList, such as operator[] or begin(), copies the data even
        // if it is only read. The checks below would catch such an access in the bounds code.
        copy->GetBounds();
        QVERIFY(copy->verts.list.isSharedWith(path->verts.list));
        QVERIFY(copy->prims.list.isSharedWith(path->prims.list));
    }

    void clearReleasesLists()
    {
        auto pool = std::make_shared<GeometryPool>();
        auto path = MakePath(Square, "L0-1 L1-2");
        path->ShareGeometry(pool, pool);
        // One pool serves both lists here, so the vertices and the primitives make two entries.
        QCOMPARE(pool->Count(), 2);
        path->Clear();
        QCOMPARE(path->VertexCount(), 0);
        QCOMPARE(path->PrimCount(), 0);
        // Clearing gives up the pooled contents but keeps the link to the pool.
        QVERIFY(path->verts.HasPool());
        QCOMPARE(pool->Count(), 0);
    }

    void shareWithoutDocument()
    {
        auto path = MakePath(Square, "L0-1");
        // With no pools passed in and no current project, there is nowhere to share, so the lists
        // stay private.
        path->ShareGeometry();
        QVERIFY(!path->verts.HasPool());
        QVERIFY(!path->prims.HasPool());
    }

    void shareThroughCurrentDocument_data()
    {
        QTest::addColumn<bool>("sharing");
        QTest::newRow("sharing on") << true;
        QTest::newRow("sharing off") << false;
    }

    void shareThroughCurrentDocument()
    {
        QFETCH(bool, sharing);
        auto doc = std::make_unique<Project>();
        doc->vertexPool = std::make_shared<GeometryPool>();
        doc->primPool = std::make_shared<GeometryPool>();
        doc->shareGeometry = sharing;
        SetCurrentProject(doc.get());
        auto a = MakePath(Square, "L0-1 L1-2");
        auto b = MakePath(Square, "L0-1 L1-2");
        a->ShareGeometry();
        b->ShareGeometry();
        // Reset before the checks, because a failing QCOMPARE returns at once and would leave a
        // destroyed project set as the current one.
        SetCurrentProject(nullptr);

        // Equal lists from the two paths end up as a single pool entry, hence 1 and not 2.
        QCOMPARE(doc->vertexPool->Count(), sharing ? 1 : 0);
        QCOMPARE(doc->primPool->Count(), sharing ? 1 : 0);
        QCOMPARE(a->verts.list.isSharedWith(b->verts.list), sharing);
        QCOMPARE(a->verts.Pool() == doc->vertexPool, sharing);
        QCOMPARE(a->prims.Pool() == doc->primPool, sharing);

        // The paths may outlive the document.
        doc.reset();
        a.reset();
        b.reset();
    }

    void outlineTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("outline");
        // The position in this array is the type number, so a change to the numbering of shape
        // types has to be followed here.
        const bool expected[] = {true, true,  true,  false, true,  true,
                                 true, false, false, false, false, false};
        for (int t = 0; t < 12; ++t)
            QTest::newRow(qPrintable(Shape::TypeName(t))) << t << expected[t];
    }

    void outlineTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, outline);
        QCOMPARE(IsOutlineShapeType(type), outline);
        PathShape path;
        QVERIFY(IsOutlineShapeType(&path));
        QVERIFY(!IsOutlineShapeType(static_cast<const Shape*>(nullptr)));
    }

    // --- measurement ---

    void area_data()
    {
        QTest::addColumn<QString>("verts");
        QTest::addColumn<QString>("prims");
        QTest::addColumn<float>("area");
        QTest::newRow("counter-clockwise square") << Square << "L0-1 L1-2 L2-3 L3-0" << 1.0f;
        // The sign gives the direction: the same square traced clockwise measures -1.
        QTest::newRow("clockwise square") << Square << "L0-3 L3-2 L2-1 L1-0" << -1.0f;
        QTest::newRow("open square closes implicitly") << Square << "L0-1 L1-2 L2-3" << 1.0f;
        // The side lengths 1 and 2 give 1 + 4 = 5. Both are traced counter-clockwise, so their
        // signed areas add up.
        QTest::newRow("two squares add up") << Square + " 5,5 7,5 7,7 5,7"
                                            << "L0-1 L1-2 L2-3 L3-0 L4-5 L5-6 L6-7 L7-4" << 5.0f;
        // A path of a single primitive is expected to measure 0, for this cubic as for the line in
        // the next row.
        QTest::newRow("one cubic loop") << "0,0/5,5/-5,5 0,0/1,1/-5,5"
                                        << "C0-1" << 0.0f;
        QTest::newRow("single line") << "0,0 1,1"
                                     << "L0-1" << 0.0f;
    }

    void area()
    {
        QFETCH(QString, verts);
        QFETCH(QString, prims);
        QFETCH(float, area);
        auto path = MakePath(verts, prims);
        QCOMPARE(path->ComputeArea(), area);
    }

    void curveArea()
    {
        // Half disc of radius 10 above the x axis, the arc as two cubics.
        const float k = 10.0f * 0.5522847f;
        auto path = MakePath(QStringLiteral("10,0/10,%1/10,0 0,10/-%1,10/%1,10 -10,0/-10,0/-10,%1").arg(k),
                             "C0-1 C1-2 L2-0");
        // The flattened arc lies just inside the curve.
        const float expected = float(M_PI * 100.0 / 2.0);
        const float area = path->ComputeArea();
        // The expected area is about 157.08. Chords cut off a little of the disc, so the allowance
        // below that value is wider than the one above it.
        QVERIFY2(area < expected + 0.05f && area > expected - 0.3f, qPrintable(QString::number(area)));
        QVERIFY(std::fabs(path->ComputeLength() - (M_PI * 10.0 + 20.0)) < 0.05);
    }

    void measuresInWorldOrGivenFrame()
    {
        GroupShape group;
        group.transform = XForm(2, 0, 0, 2, 100, 0);
        auto* square = MakePath(Square, "L0-1 L1-2 L2-3 L3-0").release();
        square->transform = XForm(1, 0, 0, 1, 5, 5);
        group.AddChild(square, true);
        // The path sits in a group that doubles sizes, so the side is 2, the area 4 and the length
        // 8.
        QCOMPARE(square->ComputeArea(), 4.0f);
        QCOMPARE(square->ComputeLength(), 8.0);
        const XForm threeTimes(3, 0, 0, 3, 0, 0);
        // A given transform replaces the world transform instead of adding to it: the area is 3 *
        // 3 = 9, and neither the path's shift nor the group's scale enters.
        QCOMPARE(square->ComputeArea(&threeTimes), 9.0f);
        QCOMPARE(square->ComputeLength(&threeTimes), 12.0);
        // The path's own transform applies first and the group's second: x = (0 + 5) * 2 + 100 =
        // 110 and y = (0 + 5) * 2 = 10.
        QCOMPARE(square->GetBounds(), Rect2(110, 10, 2, 2));
    }

    void length_data()
    {
        QTest::addColumn<QString>("verts");
        QTest::addColumn<QString>("prims");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("no primitive") << Square << "" << 0.0 << 0.0;
        // Three sides count as 3: unlike the area, the length does not add the missing closing
        // side.
        QTest::newRow("open square") << Square << "L0-1 L1-2 L2-3" << 3.0 << 0.0;
        // The control points are evenly spaced on a line, so the cubic covers the distance from 0
        // to 9 once. The small tolerance is for rounding in the summed pieces.
        QTest::newRow("straight cubic") << "0,0/3,0/0,0 9,0/9,0/6,0"
                                        << "C0-1" << 9.0 << 1e-4;
        // Quarter circle of radius 100.
        QTest::newRow("quarter circle") << "100,0/100,55.22847/100,0 0,100/0,100/55.22847,100"
                                        << "C0-1" << (M_PI * 50.0) << 0.05;
    }

    void length()
    {
        QFETCH(QString, verts);
        QFETCH(QString, prims);
        QFETCH(double, length);
        QFETCH(double, tolerance);
        auto path = MakePath(verts, prims);
        const double measured = path->ComputeLength();
        QVERIFY2(std::fabs(measured - length) <= tolerance, qPrintable(QString::number(measured, 'g', 10)));
    }

    void bounds()
    {
        PathShape empty;
        QCOMPARE(empty.GetBounds(), Rect2(0, 0, 0, 0));
        QCOMPARE(empty.GetControlBounds(), Rect2(0, 0, 0, 0));

        // Handles stick out: the curve itself peaks at 3/4 of their height.
        auto arch = MakePath("0,0/0,10/0,0 10,0/10,0/10,10", "C0-1");
        const Rect2 b = arch->GetBounds();
        QCOMPARE(arch->GetControlBounds(), Rect2(0, 0, 10, 10));
        QCOMPARE(b.x, 0.0f);
        QCOMPARE(b.width, 10.0f);
        // With handles at height 10 the curve's top is 3/4 * 10 = 7.5. The bounds come from
        // flattened points on the curve, so they may fall slightly short but must not exceed it.
        QVERIFY2(b.height > 7.5f - 0.05f && b.height <= 7.5f, qPrintable(QString::number(b.height)));

        // Handles inside the box of the end points.
        auto inside = MakePath("0,0/2,1/0,0 10,5/10,5/8,4", "C0-1");
        QCOMPARE(inside->GetBounds(), Rect2(0, 0, 10, 5));
        QCOMPARE(inside->GetControlBounds(), Rect2(0, 0, 10, 5));

        // Vertex 0 starts the boxes even when no primitive uses it.
        auto lone = MakePath("-5,-5 1,1 2,2", "L1-2");
        QCOMPARE(lone->GetBounds(), Rect2(-5, -5, 7, 7));
    }

    void accumulateBounds_data()
    {
        QTest::addColumn<bool>("hasLayer");
        QTest::addColumn<bool>("output");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<bool>("includeNonOutput");
        QTest::addColumn<bool>("includeNonFrame");
        QTest::addColumn<bool>("adds");
        // Without a layer the path is left out even when both include options are set.
        QTest::newRow("no layer") << false << true << true << true << true << false;
        QTest::newRow("output layer") << true << true << true << false << false << true;
        QTest::newRow("not output") << true << false << true << false << false << false;
        // An include option lifts only its own condition: this one admits a layer that is not
        // output, the one in the last row a layer that is not framed.
        QTest::newRow("not output, included") << true << false << true << true << false << true;
        QTest::newRow("not framed") << true << true << false << false << false << false;
        QTest::newRow("not framed, included") << true << true << false << false << true << true;
    }

    void accumulateBounds()
    {
        QFETCH(bool, hasLayer);
        QFETCH(bool, output);
        QFETCH(bool, frame);
        QFETCH(bool, includeNonOutput);
        QFETCH(bool, includeNonFrame);
        QFETCH(bool, adds);
        CutSetting layer;
        layer.doOutput = output;
        layer.frame = frame;
        auto path = MakePath("0,0/0,10/0,0 10,0/10,0/10,10", "C0-1");
        path->transform = XForm(1, 0, 0, 1, 0, 5);
        if (hasLayer)
            path->layer = &layer;
        // The extra transform is applied besides the path's own: 100 in x comes from here, 5 in y
        // from the path.
        const XForm extra(1, 0, 0, 1, 100, 0);

        // Recognisable old content shows two things: it must survive when nothing is added, and it
        // must not be merged into the first box that is.
        Rect2 box(-1, -1, 0, 0);
        bool started = false;
        path->AccumulateBounds(extra, box, started, includeNonOutput, includeNonFrame);
        QCOMPARE(started, adds);
        if (!adds)
        {
            QCOMPARE(box, Rect2(-1, -1, 0, 0));
            return;
        }
        // Replaced, not grown: the old box content is gone.
        QCOMPARE(box.x, 100.0f);
        QCOMPARE(box.y, 5.0f);
        QCOMPARE(box.width, 10.0f);
        QVERIFY(box.height > 7.45f && box.height <= 7.5f);

        // Once started the box grows.
        Rect2 grown(0, 0, 1, 1);
        path->AccumulateBounds(extra, grown, started, includeNonOutput, includeNonFrame);
        QCOMPARE(grown.x, 0.0f);
        QCOMPARE(grown.Right(), 110.0f);
    }
};

QTEST_GUILESS_MAIN(TestPathShape)
#include "tst_pathshape.moc"
