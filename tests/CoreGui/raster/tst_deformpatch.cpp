/*
 * Bends paths, groups and bitmaps with a DeformPatch, a 4 x 4 net of Bezier control points over a
 * box, and checks where the results land. Each test lays the patch at rest, may move some control
 * points, and then calls MapPoint, DeformShape, DeformBitmap or Build. At rest the patch maps each
 * place to itself, so the result can be compared with the source; once bent, it is compared with
 * PatchPoint, a separate evaluation in double precision. Build reads inputShapes and fills
 * outputShapes with new shapes that the test takes over.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/raster/DeformPatch.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/ImageFixtures.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A patch at rest over the box.
DeformPatch Patch(float x, float y, float w, float h)
{
    DeformPatch patch;
    patch.originX = x;
    patch.originY = y;
    patch.width = w;
    patch.height = h;
    // Lays out the control points from the four box fields, so it has to come after they are set.
    patch.SetRestPosition();
    return patch;
}

bool Near(const Point2& a, const Point2& b, float tolerance = 1e-3f)
{
    // The tolerance holds for each axis on its own, not for the distance, and a difference equal
    // to it already fails.
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

// The tensor-product Bezier patch written out in double precision.
Point2 PatchPoint(const Point2* p, double u, double v)
{
    // The four cubic weights at t; they add up to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    auto b = [](int i, double t)
    {
        const double s = 1.0 - t;
        const double c[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
        return c[i];
    };
    // The first index goes with u and the second with v. As u runs along x at rest, p[4 * i + j]
    // is column i, row j: p[5] is the inner point nearest the origin and p[15] the far corner.
    double x = 0, y = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            x += b(i, u) * b(j, v) * p[4 * i + j].x;
            y += b(i, u) * b(j, v) * p[4 * i + j].y;
        }
    return Point2(float(x), float(y));
}

QImage GreyOf(const QImage& image)
{
    // QImage equality depends on the pixel format too, so a resampled image is brought to the
    // format of the grey source before the two are compared.
    return image.convertToFormat(QImage::Format_Grayscale8);
}
} // namespace

class TestDeformPatch : public QObject
{
    Q_OBJECT

private slots:
    void mapPointIsTheBezierPatch()
    {
        DeformPatch patch = Patch(0, 0, 100, 100);
        // At rest u and v are plain fractions of the box: 0.25 and 0.75 of 100 give (25, 75).
        QVERIFY(Near(patch.MapPoint(0.25f, 0.75f), Point2(25, 75)));
        patch.controlPoints[5] += Point2(30, -10);
        patch.controlPoints[10] += Point2(-5, 20);
        // The corner at u = v = 1 depends on this point alone, so MapPoint(1, 1) must return (120,
        // 90). Along v = 0 just the points 0, 4, 8 and 12 count; none of them was moved, so (0.3,
        // 0) stays at (30, 0).
        patch.controlPoints[15] = Point2(120, 90);
        for (const Point2& uv : {Point2(0.5f, 0.5f), Point2(0.1f, 0.9f), Point2(1, 1), Point2(0.3f, 0)})
            QVERIFY2(Near(patch.MapPoint(uv.x, uv.y), PatchPoint(patch.controlPoints, uv.x, uv.y)),
                     qPrintable(PointText(patch.MapPoint(uv.x, uv.y))));
    }

    void linesAreRefinedByLength_data()
    {
        QTest::addColumn<float>("box");
        QTest::addColumn<float>("length");
        QTest::addColumn<int>("cubics");
        QTest::addColumn<int>("lines");
        // Pieces at most (width + height) / 10 long.
        QTest::newRow("100 mm line, L 20") << 100.0f << 100.0f << 5 << 0;
        // Shorter than L, so it is not divided, yet it becomes a cubic that can bend. The 4 mm
        // line below stays a straight primitive.
        QTest::newRow("10 mm line") << 100.0f << 10.0f << 1 << 0;
        QTest::newRow("exactly L") << 100.0f << 20.0f << 1 << 0;
        QTest::newRow("4 mm line stays straight") << 100.0f << 4.0f << 0 << 1;
        // A tenth of width plus height would be 0.4 here and give five pieces. The expected four
        // pieces come from a length of 0.5.
        QTest::newRow("2 mm box, L 0.5") << 2.0f << 2.0f << 4 << 0;
    }

    void linesAreRefinedByLength()
    {
        QFETCH(float, box);
        QFETCH(float, length);
        QFETCH(int, cubics);
        QFETCH(int, lines);
        DeformPatch patch = Patch(0, 0, box, box);
        std::unique_ptr<PathShape> line(
            MakePolyline({Point2(0, box / 2), Point2(length, box / 2)}, false, &m_layer));
        // A recognisable value, to show that the copy takes over the cut order along with the
        // layer.
        line->cutOrder = 7;
        std::unique_ptr<Shape> copy(patch.DeformShape(line.get()));
        QCOMPARE(copy->GetType(), ShapeType_Path);
        auto* path = static_cast<PathShape*>(copy.get());
        QCOMPARE(path->layer, &m_layer);
        QCOMPARE(path->cutOrder, 7);
        // The points of the copy are already in world coordinates, so nothing may be left in its
        // transform.
        QVERIFY(path->transform.IsIdentity());
        int c = 0, l = 0;
        // The conditional picks which of the two counters is incremented, so each primitive is
        // counted once as a curve or as a line.
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
            (path->Prim(i).IsBezier() ? c : l)++;
        QCOMPARE(c, cubics);
        QCOMPARE(l, lines);
        // At rest every piece keeps its place, handles at 0.33 and 0.66.
        const int pieces = c + l;
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            // Piece i covers an equal share of the line. For 100 mm in five pieces, piece 2 runs
            // from 40 to 60 and has its handles at 46.6 and 53.2.
            const float a = length * float(i) / float(pieces);
            const float b = length * float(i + 1) / float(pieces);
            QVERIFY(Near(path->Vertex(prim.start).Pos(), Point2(a, box / 2)));
            QVERIFY(Near(path->Vertex(prim.end).Pos(), Point2(b, box / 2)));
            if (!prim.IsBezier())
                continue;
            // The tolerance of 0.001 tells 0.33 from a true third: on a 20 mm piece they differ by
            // about 0.07.
            QVERIFY(Near(path->Vertex(prim.start).OutHandle(), Point2(a + (b - a) * 0.33f, box / 2)));
            QVERIFY(Near(path->Vertex(prim.end).InHandle(), Point2(a + (b - a) * 0.66f, box / 2)));
        }
    }

    void curvesAreSplitIntoPieces()
    {
        // A circle of radius 20 (about 126 mm round) with L = 20 becomes
        // cubic pieces following the same circle, closed by index.
        DeformPatch patch = Patch(-50, -50, 100, 100);
        std::unique_ptr<PathShape> circle(MakeCircle(Point2(0, 0), 20));
        std::unique_ptr<Shape> copy(patch.DeformShape(circle.get()));
        auto* path = static_cast<PathShape*>(copy.get());
        QCOMPARE(path->PrimCount(), qsizetype(8)); // each quarter, 31.4 mm, in two
        QCOMPARE(path->VertexCount(), qsizetype(8));
        // The last piece ends on vertex 0 instead of on a second vertex at the same place, which
        // is why eight pieces need just eight vertices.
        QCOMPARE(path->Prim(7).end, 0);
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            Point2 ctl[4];
            QVERIFY(path->GetPrimBezier(i, ctl));
            // The ends of a piece lie on the circle because they are mapped points. The middle
            // shows whether the handles were shortened properly when the quarter was split.
            const Point2 mid = BezierPoint(ctl[0], ctl[1], ctl[2], ctl[3], 0.5f);
            QVERIFY(std::fabs(mid.Length() - 20.0f) < 0.02f);
            QVERIFY(std::fabs(ctl[0].Length() - 20.0f) < 1e-3f);
        }
        // The area is about 1257, so the allowed difference is less than a twentieth of a percent.
        QVERIFY(std::fabs(path->ComputeArea() - circle->ComputeArea()) < 0.5f);
    }

    void nearlyClosedPathIsClosedByIndex()
    {
        DeformPatch patch = Patch(0, 0, 10, 10);
        // The fifth point lies 0.00005 from the first. It must be dropped and the last line led
        // back to vertex 0, which leaves four lines on four vertices.
        std::unique_ptr<PathShape> open(MakePolyline(
            {Point2(1, 1), Point2(2, 1), Point2(2, 2), Point2(1, 2), Point2(1.00005f, 1)}, false));
        std::unique_ptr<Shape> copy(patch.DeformShape(open.get()));
        auto* path = static_cast<PathShape*>(copy.get());
        QCOMPARE(path->PrimCount(), qsizetype(4));
        QCOMPARE(path->VertexCount(), qsizetype(4));
        QCOMPARE(path->Prim(3).end, path->Prim(0).start);
        QVERIFY(path->IsClosed());

        // Here the ends are 0.001 apart, twenty times as far, and that is kept as a real gap with
        // all three vertices.
        std::unique_ptr<PathShape> gap(MakePolyline({Point2(1, 1), Point2(2, 1), Point2(1.001f, 1)}, false));
        std::unique_ptr<Shape> stays(patch.DeformShape(gap.get()));
        QCOMPARE(static_cast<PathShape*>(stays.get())->VertexCount(), qsizetype(3));
    }

    void deformationBendsStraightEdges()
    {
        // Pulling the two middle rows of control points up by 30 bows a
        // horizontal line upwards in its middle and leaves its ends.
        DeformPatch patch = Patch(0, 0, 100, 100);
        // Moves the eight points with i = 1 and 2. The points with i = 0 and 3 fix the edges u = 0
        // and u = 1, so the ends of the line stay put.
        for (int i = 1; i <= 2; ++i)
            for (int j = 0; j < 4; ++j)
                patch.controlPoints[4 * i + j] += Point2(0, 30);
        std::unique_ptr<PathShape> line(MakePolyline({Point2(0, 50), Point2(100, 50)}, false));
        std::unique_ptr<Shape> copy(patch.DeformShape(line.get()));
        auto* path = static_cast<PathShape*>(copy.get());
        QCOMPARE(path->PrimCount(), qsizetype(5));
        // Vertex k of the five pieces came from u = k / 5 on the line v = 0.5.
        QCOMPARE(path->VertexCount(), qsizetype(6));
        for (qsizetype k = 0; k < path->VertexCount(); ++k)
            QVERIFY2(Near(path->Vertex(k).Pos(), PatchPoint(patch.controlPoints, double(k) / 5.0, 0.5)),
                     qPrintable(PointText(path->Vertex(k).Pos())));
        QVERIFY(Near(path->Vertex(0).Pos(), Point2(0, 50)));
        // The lift at u is 30 x 3u(1 - u) = 90u(1 - u). Vertex 2 has u = 0.4 and rises by 21.6 to
        // 71.6.
        QVERIFY(path->Vertex(2).Pos().y > 70.0f);
        // Handles follow the bend: the tangent at the first vertex rises.
        const Point2 out = path->Vertex(0).OutHandle() - path->Vertex(0).Pos();
        // At u = 0 the curve climbs 90 for every 100 across, a slope of 0.9. A handle left
        // horizontal would give 0.
        QVERIFY(out.y > 0.5f * out.x);
    }

    void zeroHandleStaysOnItsVertex()
    {
        DeformPatch patch = Patch(0, 0, 100, 100);
        patch.controlPoints[5] += Point2(20, 15);
        // A short curve (stays one piece) whose start handle lies on the start.
        auto curve = MakePath("40,40/40,40/40,40 45,45/45,45/43,46", "C0-1");
        std::unique_ptr<Shape> copy(patch.DeformShape(curve.get()));
        auto* path = static_cast<PathShape*>(copy.get());
        QCOMPARE(path->PrimCount(), qsizetype(1));
        const PathVertex& start = path->Vertex(0);
        // Makes sure that the patch really moved the vertex; otherwise the next check would hold
        // without any mapping.
        QVERIFY(!Near(start.Pos(), Point2(40, 40), 0.01f));
        // Compared with the equality of the point type rather than with Near: the handle has to
        // coincide with its vertex after the mapping too.
        QCOMPARE(start.OutHandle(), start.Pos());
        // The other handle starts away from its vertex and must not be pulled onto it.
        QVERIFY(!(path->Vertex(1).InHandle() == path->Vertex(1).Pos()));
    }

    void buildKeepsStructure()
    {
        DeformPatch patch = Patch(0, 0, 100, 100);
        auto group = std::make_unique<GroupShape>();
        group->AddChild(MakeSquare(10, 10, 10), true);
        auto* inner = new GroupShape;
        inner->AddChild(MakeSquare(50, 50, 10), true);
        inner->AddChild(MakePolyline({Point2(0, 0), Point2(5, 5)}, false), true);
        group->AddChild(inner, true);
        // A group without children still has to come back as a group, so that the output keeps the
        // structure of the input.
        auto empty = std::make_unique<GroupShape>();
        std::unique_ptr<PathShape> source(MakeSquare(80, 80, 5));
        ArrayShape array;
        array.SetSources({source.get()});
        // Two contours in one path come back as a group of two paths.
        std::unique_ptr<PathShape> twoRings(MakeSquare(0, 0, 30));
        std::unique_ptr<PathShape> hole(MakeSquare(10, 10, 10));
        twoRings->Append(*hole);

        patch.inputShapes = {group.get(), &array, empty.get(), twoRings.get()};
        // Set up before Build, whose timing message is checked at the end.
        MessageCapture log(true);
        patch.Build(false);
        // Four shapes go in and three come out: the array yields nothing, and the other three keep
        // their order.
        QCOMPARE(patch.outputShapes.size(), 3);
        // outputShapes holds plain pointers to new shapes. Each is put into a unique_ptr, so that
        // it is freed even when a later check leaves the function early.
        std::unique_ptr<Shape> g(patch.outputShapes[0]);
        std::unique_ptr<Shape> e(patch.outputShapes[1]);
        std::unique_ptr<Shape> rings(patch.outputShapes[2]);
        QCOMPARE(g->GetType(), ShapeType_Group);
        auto* gg = static_cast<GroupShape*>(g.get());
        QCOMPARE(gg->ChildCount(), 2);
        QCOMPARE(gg->FirstChild()->GetType(), ShapeType_Path);
        QCOMPARE(gg->LastChild()->GetType(), ShapeType_Group);
        QCOMPARE(static_cast<GroupShape*>(gg->LastChild())->ChildCount(), 2);
        QCOMPARE(e->GetType(), ShapeType_Group);
        QCOMPARE(static_cast<GroupShape*>(e.get())->ChildCount(), 0);
        QCOMPARE(rings->GetType(), ShapeType_Group);
        QCOMPARE(static_cast<GroupShape*>(rings.get())->ChildCount(), 2);
        // The anchors demand the whole message, and exactly one such line for the whole Build, not
        // one for each shape.
        QVERIFY(log.DebugTexts().filter(QRegularExpression("^build: \\d+ deform: \\d+$")).size() == 1);
    }

    void groupTransformIsApplied()
    {
        // A child of a moved group comes out in world coordinates.
        DeformPatch patch = Patch(0, 0, 100, 100);
        GroupShape group;
        // Two units long in a box of 100, short enough to remain a single straight line with two
        // vertices.
        group.AddChild(MakePolyline({Point2(0, 0), Point2(2, 0)}, false), true);
        group.SetTransform(XForm::FromTranslation(Point2(30, 40)));
        std::unique_ptr<Shape> copy(patch.DeformShape(&group));
        auto* path = static_cast<PathShape*>(static_cast<GroupShape*>(copy.get())->FirstChild());
        // The patch is at rest, so the shift by (30, 40) can come from nowhere but the group's
        // transform, which has been worked into the points.
        QVERIFY(Near(path->Vertex(0).Pos(), Point2(30, 40)));
        QVERIFY(Near(path->Vertex(1).Pos(), Point2(32, 40)));
    }

    void bitmapAtRestKeepsPixelsAndPlace()
    {
        const QImage image = GreyNoise(64, 48, 3, 10000);
        auto bitmap = PlacedBitmap(image, XForm::FromTranslation(Point2(30, 20)), &m_layer);
        const Rect2 before = bitmap->GetBounds();
        // The box is exactly the bitmap's bounds, so u and v from 0 to 1 run over the whole
        // picture.
        DeformPatch patch = Patch(before.x, before.y, before.width, before.height);
        patch.inputShapes = {bitmap.get()};
        patch.Build(true);
        QCOMPARE(patch.outputShapes.size(), 1);
        // As in buildKeepsStructure, the output shape belongs to the caller.
        std::unique_ptr<Shape> copy(patch.outputShapes[0]);
        QCOMPARE(copy->GetType(), ShapeType_Bitmap);
        auto* out = static_cast<BitmapShape*>(copy.get());
        QCOMPARE(out->layer, &m_layer);
        const QImage* result = out->GetSourceImage();
        QVERIFY(result);
        const qint64 pixels = qint64(result->width()) * result->height();
        // Allows 2 percent, 61 of 3072 pixels. This and the loose bounds below describe the rough
        // result; the exact comparison comes last.
        QVERIFY(std::abs(pixels - 64 * 48) <= 64 * 48 / 50);
        const Rect2 after = out->GetBounds();
        QVERIFY(Near(after.Center(), before.Center(), 0.01f));
        QVERIFY(std::fabs(after.width - before.width) < 0.2f);
        // Same size at rest: every pixel, the last row and column included,
        // is the source's.
        QCOMPARE(result->size(), image.size());
        QCOMPARE(GreyOf(*result), image);
    }

    void bitmapAsOutlineWithoutTheFlag()
    {
        auto bitmap =
            PlacedBitmap(GreyNoise(20, 10, 1, 10000), XForm::FromTranslation(Point2(0, 0)), &m_layer);
        // 20 x 10 pixels at 10 per millimetre are 2 x 1 units, and a bitmap is centred on its
        // origin. This box therefore fits it exactly.
        DeformPatch patch = Patch(-1, -0.5f, 2, 1);
        std::unique_ptr<Shape> copy(patch.DeformShape(bitmap.get()));
        QCOMPARE(copy->GetType(), ShapeType_Path);
        QVERIFY(copy->IsClosed());
        // Width and height are packed into a point so that Near can compare both at once.
        QVERIFY(Near(Point2(copy->GetBounds().width, copy->GetBounds().height), Point2(2, 1)));
    }

    void collapsedPatchGivesNoBitmap()
    {
        auto bitmap =
            PlacedBitmap(GreyNoise(20, 10, 1, 10000), XForm::FromTranslation(Point2(0, 0)), &m_layer);
        DeformPatch patch = Patch(-1, -0.5f, 2, 1);
        // With all control points in one place the mapped bitmap has no extent, so there is no
        // image to make and the result is null.
        for (Point2& p : patch.controlPoints)
            p = Point2(3, 3);
        QVERIFY(!patch.DeformBitmap(bitmap.get()));
        // A bitmap shape that never got an image is the second case that must give null.
        BitmapShape blank;
        QVERIFY(!patch.DeformBitmap(&blank));
    }

    void workersShareRowsWithoutChangingTheResult()
    {
        // A strongly bent grid: cells of neighbouring rows overlap in pixels.
        const QImage source = GreyNoise(90, 70, 9, 10000).convertToFormat(QImage::Format_ARGB32);
        // One point per grid node, row after row: node (i, j) is stored at i * GridPoints + j.
        QList<Point2> grid(DeformPatch::GridPoints * DeformPatch::GridPoints);
        for (int i = 0; i < DeformPatch::GridPoints; ++i)
            for (int j = 0; j < DeformPatch::GridPoints; ++j)
            {
                // The sine shifts neighbouring columns by up to 8 either way, against 2 between
                // rows, and the offset of 10 keeps y at 2 or more. The share of y added to x below
                // shears the cells as well.
                const float x = float(j) * 3.0f;
                const float y = float(i) * 2.0f + 8.0f * std::sin(float(j) * 0.3f) + 10.0f;
                grid[i * DeformPatch::GridPoints + j] = Point2(x + 0.2f * y, y);
            }
        QImage one(130, 100, QImage::Format_ARGB32);
        // A new QImage has undefined contents. Clearing it makes both targets start alike and
        // keeps stray pixels out of the count further down.
        one.fill(0);
        QImage four = one.copy();
        DeformPatch::ResampleGrid(source, one, grid, 1);
        DeformPatch::ResampleGrid(source, four, grid, 4);
        // Where cells overlap, the order of writing decides a pixel. The result with four workers
        // must still match that with one, bit for bit.
        QCOMPARE(four, one);
        // Something was drawn, and what was drawn comes from the source.
        int drawn = 0;
        for (int y = 0; y < one.height(); ++y)
            for (int x = 0; x < one.width(); ++x)
                if (qAlpha(one.pixel(x, y)) == 255)
                    ++drawn;
        // The target has 13000 pixels. Without this check two untouched images would count as
        // equal.
        QVERIFY(drawn > 4000);
    }

private:
    // Held as a member so that it exists for as long as the test object does.
    AppPrefsScope m_prefs;
    // Shared by the tests, which compare its address: a deformed copy has to point to the same
    // layer as its source.
    CutSetting m_layer;
};

QTEST_MAIN(TestDeformPatch)
#include "tst_deformpatch.moc"
