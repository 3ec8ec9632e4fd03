/*
 * Checks the flat outline that ModelShape makes from a 3D mesh: how many corners and lines it
 * holds, where its points land, and which questions the shape declines. The tests fill the vertex
 * and face lists directly, may set a model transform, a placement or AsWireframe, and then ask for
 * the path or the box, which must reflect all of these. Faces name corners by index, so the
 * expected counts depend on which corners and edges stay distinct after projection.
 */
#include "CoreGui/document/ModelShape.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
ModelFace Face(std::initializer_list<qint32> indices)
{
    ModelFace f;
    f.indices = indices;
    return f;
}

std::unique_ptr<ModelShape> Model(const QList<Point3>& vertices, const QList<ModelFace>& faces)
{
    auto model = std::make_unique<ModelShape>();
    model->Vertices = vertices;
    model->Faces = faces;
    return model;
}

// The points are in the path's own coordinates, with no transform applied, and in vertex order.
// Comparing the list therefore pins down the order of the outline as well as its positions.
QList<Point2> OutlinePoints(PathShape* path)
{
    QList<Point2> points;
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        points.append(path->Vertex(i).Pos());
    return points;
}

// Rotation by `degrees` about the x axis.
XForm3D RotationX(float degrees)
{
    XForm3D xf;
    xf.RotateEuler(degrees, 0, 0);
    return xf;
}
} // namespace

class TestModelShape : public QObject
{
    Q_OBJECT

private slots:
    // The columns are the distinct corners and the lines that remain. Two triangles have 3 + 3
    // edges and share 0-2, which leaves 5; in {0, 1, 99} the edges 1-99 and 99-0 fall away, which
    // leaves one line and its 2 corners.
    void wireframeCounts_data()
    {
        QTest::addColumn<QList<ModelFace>>("faces");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("prims");
        QTest::newRow("one triangle") << QList<ModelFace>{Face({0, 1, 2})} << 3 << 3;
        // The shared edge is drawn once.
        QTest::newRow("two triangles") << QList<ModelFace>{Face({0, 1, 2}), Face({0, 2, 3})} << 4 << 5;
        QTest::newRow("quad") << QList<ModelFace>{Face({0, 1, 2, 3})} << 4 << 4;
        // An index outside the vertex list loses its two edges only.
        QTest::newRow("bad index") << QList<ModelFace>{Face({0, 1, 99})} << 2 << 1;
        QTest::newRow("negative index") << QList<ModelFace>{Face({0, -1, 2})} << 2 << 1;
    }
    void wireframeCounts()
    {
        QFETCH(QList<ModelFace>, faces);
        QFETCH(int, vertices);
        QFETCH(int, prims);
        // All rows use the four corners of one square. A corner that no face names must not reach
        // the outline: the single triangle gives 3 vertices out of these 4.
        auto model = Model({Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 0), Point3(0, 10, 0)}, faces);
        PathShape* outline = model->GetPath();
        QCOMPARE(int(outline->VertexCount()), vertices);
        QCOMPARE(int(outline->PrimCount()), prims);
        for (qsizetype i = 0; i < outline->PrimCount(); ++i)
            QCOMPARE(outline->Prim(i).type, qint32(PrimType_Line));
    }

    // A mesh of 200 x 200 squares, each cut into two triangles, as a file
    // may bring it: the outline finds shared corners and edges through
    // tables, not by searching what it has built for every edge.
    void largeMeshOutlineInLinearTime()
    {
        const int n = 200;
        QList<Point3> vertices;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                vertices.append(Point3(float(x), float(y), float((x * y) % 7)));
        QList<ModelFace> faces;
        auto at = [n](int x, int y) { return qint32(y * (n + 1) + x); };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                // Both triangles hold the diagonal from (x, y) to (x + 1, y + 1) but walk it in
                // opposite directions, so an edge has to be recognised whichever end comes first.
                faces.append(Face({at(x, y), at(x + 1, y), at(x + 1, y + 1)}));
                faces.append(Face({at(x, y), at(x + 1, y + 1), at(x, y + 1)}));
            }
        auto model = Model(vertices, faces);
        QElapsedTimer timer;
        timer.start();
        PathShape* outline = model->GetPath();
        // Generous for the sanitizer build.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        // (n + 1)^2 corners; n (n + 1) edges each way and n^2 diagonals.
        QCOMPARE(outline->VertexCount(), qsizetype((n + 1) * (n + 1)));
        // For n = 200 that is 80400 + 40000 = 120400 lines, against 240000 edges walked face by
        // face.
        QCOMPARE(outline->PrimCount(), qsizetype(2 * n * (n + 1) + n * n));
    }

    // Corners that meet after the projection are one vertex.
    void projectedCornersMeet()
    {
        auto model =
            Model({Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 0), Point3(0, 0, 5), Point3(10, 0, 5)},
                  {Face({0, 1, 2}), Face({3, 4, 2})});
        PathShape* outline = model->GetPath();
        // (0, 0) and (10, 0) appear in both faces after z is dropped.
        QCOMPARE(outline->VertexCount(), 3);
        // The edges 0-1 and 3-4 fall together, as do 1-2 with 4-2 and 2-0 with 2-3: six edges
        // become three.
        QCOMPARE(outline->PrimCount(), 3);
    }

    void projectionCentresAndDropsZ()
    {
        auto model = Model({Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 5)}, {Face({0, 1, 2})});
        // The flattened box runs from 0 to 10 both ways, so its middle (5, 5) is taken off each
        // corner. The list begins with the last corner, (10, 10), because the outline starts with
        // the edge that closes the face.
        QCOMPARE(OutlinePoints(model->GetPath()),
                 (QList<Point2>{Point2(5, 5), Point2(-5, -5), Point2(5, -5)}));
        model->SetTransform(XForm::FromTranslation(Point2(100, 50)));
        QCOMPARE(model->GetBounds(), Rect2(95, 45, 10, 10));
    }

    void rotationShowsSideView()
    {
        // Turned a quarter about x: the model's z becomes the projected y.
        auto model = Model({Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 0, 6)}, {Face({0, 1, 2})});
        model->SetModelTransform(RotationX(90));
        QVERIFY(model->TestDirty(Shape::OutlineStale));
        const Rect2 box = model->GetBounds();
        QVERIFY(std::fabs(box.width - 10.0f) < 1e-4f);
        QVERIFY(std::fabs(box.height - 6.0f) < 1e-4f);
    }

    void rectangleOutlineWhenNotWireframe()
    {
        auto model = Model({Point3(0, 0, 0), Point3(8, 0, 0), Point3(8, 4, 0)}, {Face({0, 1, 2})});
        model->AsWireframe = false;
        model->SetTransform(XForm(2, 0, 0, 2, 30, 30));
        PathShape* outline = model->GetPath();
        // The order counts too: lower right, lower left, upper left, upper right. The placement's
        // shift of 30 does not show in the points, which stay centred on the origin.
        QCOMPARE(OutlinePoints(outline),
                 (QList<Point2>{Point2(8, -4), Point2(-8, -4), Point2(-8, 4), Point2(8, 4)}));
        QCOMPARE(int(outline->PrimCount()), 4);
    }

    void neverHitOrSnapped()
    {
        auto model = Model({Point3(0, 0, 0), Point3(10, 0, 0), Point3(10, 10, 0)}, {Face({0, 1, 2})});
        QVERIFY(!model->HitTest(Point2(0, 0), 100.0f, nullptr, true));
        QVERIFY(!model->IntersectsRect(Rect2(-100, -100, 200, 200), true));
        SnapList snaps;
        model->CollectSnapPoints(Point2(0, 0), 100.0f, snaps, 0);
        QVERIFY(snaps.isEmpty());
        // A box already started that does not hold the model's own, -5 to 5 both ways. If the
        // model added itself, this box would grow and the comparison would fail.
        Rect2 box(1, 2, 3, 4);
        bool started = true;
        model->AccumulateBounds(XForm(), box, started, true, true);
        QCOMPARE(box, Rect2(1, 2, 3, 4));
        PropertyInfo info;
        QVERIFY(!model->GetPropertyInfo(0, info));
        QCOMPARE(model->PropertyCount(), 3);
    }

    void emptyModelIsHarmless()
    {
        ModelShape model;
        QCOMPARE(model.GetPath()->PrimCount(), qsizetype(0));
        // Without vertices there is no middle to centre on and no extent; the answer is a zero
        // rectangle at the origin.
        QCOMPARE(model.GetBounds(), Rect2(0, 0, 0, 0));
    }

    void cloneKeepsModel()
    {
        auto model = Model({Point3(0, 0, 0), Point3(4, 0, 0), Point3(4, 4, 0)}, {Face({0, 1, 2})});
        model->SetModelTransform(RotationX(30));
        model->SetTransform(XForm::FromTranslation(Point2(7, 8)));
        model->Ppmm = 6.0f;
        model->AsWireframe = false;
        model->SetTabs({Point2(1, 1)}, true);
        CloneRecorder recorder;
        std::unique_ptr<Shape> copy(model->Clone(&recorder));
        auto* clone = static_cast<ModelShape*>(copy.get());
        QCOMPARE(recorder.SourceOf(clone), static_cast<const Shape*>(model.get()));
        QCOMPARE(clone->Vertices.size(), 3);
        QCOMPARE(clone->Faces.first().indices, (QList<qint32>{0, 1, 2}));
        QCOMPARE(clone->Ppmm, 6.0f);
        // A fresh model draws as a wireframe, so false here shows that the flag was copied and not
        // left at its start value.
        QVERIFY(!clone->AsWireframe);
        QCOMPARE(clone->transform, model->transform);
        QCOMPARE(clone->tabsA, model->tabsA);
        QCOMPARE(clone->GetBounds(), model->GetBounds());
        for (int i = 0; i < 12; ++i)
            QCOMPARE(clone->GetModelTransform().m[i], model->GetModelTransform().m[i]);
    }
};

QTEST_GUILESS_MAIN(TestModelShape)
#include "tst_modelshape.moc"
