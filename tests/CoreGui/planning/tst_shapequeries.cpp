/*
 * Checks how a Project finds its top-level shapes, by pointer and by rectangle, and how path
 * vertices are gathered for a convex hull. Two rectangle queries are compared: one asks whether a
 * shape's outline meets the rectangle, the other also takes shapes that lie inside it. Both append
 * to a list given by the caller, in document order. Most tests go through Taken, which runs one of
 * the two on a fresh list and checks the return value on the way.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/geometry/HullCollector.h"
#include "CoreGui/geometry/HullInput.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// Comparing the result with the list works only because the list starts empty, as entries already
// present count too. A mismatch ends the program with qFatal, since QVERIFY returns without a
// value and cannot be used in a function that returns a list.
QList<Shape*> Taken(bool touching, const Project& doc, const Rect2& rect, bool includeHidden = false)
{
    QList<Shape*> out;
    const bool any = touching ? doc.CollectShapesTouchingRect(rect, out, includeHidden)
                              : doc.CollectShapesInOrTouchingRect(rect, out, includeHidden);
    if (any != !out.isEmpty())
        qFatal("the result must tell whether the list holds shapes");
    return out;
}
} // namespace

class TestShapeQueries : public QObject
{
    Q_OBJECT

private slots:
    void containsOnlyTopLevelShapes()
    {
        Project doc;
        PathShape* square = MakeSquare(0, 0, 10, &m_layer);
        PathShape* inner = MakeSquare(20, 0, 10, &m_layer);
        auto* group = new GroupShape;
        group->AddChild(inner, true);
        doc.AppendShape(square, false);
        doc.AppendShape(group, false);
        QVERIFY(doc.ContainsShape(square));
        QVERIFY(doc.ContainsShape(group));
        QVERIFY(!doc.ContainsShape(inner));
        QVERIFY(!doc.ContainsShape(nullptr));
        // A copy at the same place is another object.
        std::unique_ptr<Shape> twin(square->Clone());
        QVERIFY(!doc.ContainsShape(twin.get()));
        // Removal hands the shape back to the caller, hence the delete at the end.
        doc.RemoveShape(square, false);
        QVERIFY(!doc.ContainsShape(square));
        delete square;
    }

    void emptyDocumentAndKeptEntries()
    {
        Project doc;
        QVERIFY(Taken(true, doc, Rect2(0, 0, 10, 10)).isEmpty());
        QVERIFY(Taken(false, doc, Rect2(0, 0, 10, 10)).isEmpty());

        doc.AppendShape(MakeSquare(100, 100, 5, &m_layer), false);
        // Stands for an entry from an earlier query. Nothing lies in the rectangle, yet the call
        // returns true and leaves the entry alone: the result speaks of the list, not of new
        // finds.
        PathShape earlier;
        for (bool touching : {true, false})
        {
            QList<Shape*> out{&earlier};
            const bool any = touching ? doc.CollectShapesTouchingRect(Rect2(0, 0, 10, 10), out, false)
                                      : doc.CollectShapesInOrTouchingRect(Rect2(0, 0, 10, 10), out, false);
            QVERIFY(any);
            QCOMPARE(out, QList<Shape*>{&earlier});
        }
        // Found again when already in the list.
        QList<Shape*> out{doc.FirstShape()};
        QVERIFY(doc.CollectShapesTouchingRect(Rect2(99, 99, 2, 2), out, false));
        QCOMPARE(out.size(), 2);
    }

    void outlineMustTouch()
    {
        Project doc;
        PathShape* frame = MakeSquare(0, 0, 100, &m_layer); // encloses the query, no edge inside
        // Has no vertex inside the query, which spans 40 to 50. Only a test of the segment itself
        // can find it.
        PathShape* crossing = MakePolyline({Point2(45, -10), Point2(45, 200)}, false, &m_layer);
        PathShape* inside = MakeSquare(42, 42, 2, &m_layer);
        PathShape* far = MakeSquare(300, 300, 5, &m_layer);
        for (Shape* s : {static_cast<Shape*>(frame), static_cast<Shape*>(crossing),
                         static_cast<Shape*>(inside), static_cast<Shape*>(far)})
            doc.AppendShape(s, false);
        const Rect2 query(40, 40, 10, 10);
        QCOMPARE(Taken(true, doc, query), (QList<Shape*>{crossing, inside}));
        QCOMPARE(Taken(false, doc, query), (QList<Shape*>{crossing, inside}));
        // Bounds equal to the rectangle lie inside; an edge-only touch meets.
        QCOMPARE(Taken(false, doc, Rect2(42, 42, 2, 2)), QList<Shape*>{inside});
        // The rectangle begins at x = 44, exactly on the right edge of the inner square, and ends
        // at 44.5, short of the line at x = 45.
        QCOMPARE(Taken(true, doc, Rect2(44, 43, 0.5f, 0.5f)), QList<Shape*>{inside});
    }

    void hiddenShapesArePassedOver()
    {
        Project doc;
        CutSetting hidden;
        hidden.hide = true;
        PathShape* onHidden = MakeSquare(0, 0, 4, &hidden);
        doc.AppendShape(onHidden, false);
        const Rect2 query(-1, -1, 10, 10);
        QVERIFY(Taken(true, doc, query).isEmpty());
        QVERIFY(Taken(false, doc, query).isEmpty());
        // Asked to include hidden shapes, the inside test takes it; the
        // outline test itself always leaves hidden shapes out.
        QCOMPARE(Taken(false, doc, query, true), QList<Shape*>{onHidden});
        QVERIFY(Taken(true, doc, query, true).isEmpty());
    }

    void groupsAreTakenWhole()
    {
        Project doc;
        CutSetting hidden;
        hidden.hide = true;
        auto* group = new GroupShape;
        PathShape* a = MakeSquare(0, 0, 4, &m_layer);
        PathShape* b = MakeSquare(50, 0, 4, &m_layer);
        group->AddChild(a, true);
        group->AddChild(b, true);
        // One visible child is enough to keep this group visible as a whole, while its hidden
        // child near the origin must not be what gets it selected.
        auto* mixed = new GroupShape;
        mixed->AddChild(MakeSquare(0, 50, 4, &hidden), true);
        mixed->AddChild(MakeSquare(200, 50, 4, &m_layer), true);
        auto* empty = new GroupShape;
        doc.AppendShape(group, false);
        doc.AppendShape(mixed, false);
        doc.AppendShape(empty, false);
        // The rectangle ends at 2 and reaches only the first child. The answer is still the group,
        // never the child, although the second child lies far off at x = 50.
        QCOMPARE(Taken(true, doc, Rect2(-1, -1, 3, 3)), QList<Shape*>{group});
        QCOMPARE(Taken(false, doc, Rect2(-1, -1, 3, 3)), QList<Shape*>{group});
        // The visible group's only child near the rectangle is hidden.
        QVERIFY(Taken(true, doc, Rect2(-1, 49, 3, 3)).isEmpty());
        QVERIFY(Taken(false, doc, Rect2(-1, 49, 3, 3)).isEmpty());
        // An empty group reports hidden.
        QVERIFY(Taken(false, doc, Rect2(-1000, -1000, 3000, 3000)).size() == 2);
    }

    void modelsAndArraysNeverTouch()
    {
        Project doc;
        auto* model = new ModelShape;
        model->Vertices = {Point3(0, 0, 0), Point3(10, 0, 0), Point3(0, 10, 0)};
        ModelFace face;
        face.indices = {0, 1, 2};
        model->Faces = {face};
        model->SetTransform(XForm::FromTranslation(Point2(50, 50)));
        doc.AppendShape(model, false);
        // The query is made from the model's own bounds plus 1 mm, so it surely surrounds the
        // model. That the outline query finds nothing is therefore due to the kind of shape, not
        // to its place.
        const Rect2 box = model->GetBounds();
        QVERIFY(box.width > 9.0f);
        Rect2 around = box;
        around.Inflate(1.0f);
        QVERIFY(Taken(true, doc, around).isEmpty());
        QCOMPARE(Taken(false, doc, around), QList<Shape*>{static_cast<Shape*>(model)});

        Project arrays;
        PathShape* source = MakeSquare(0, 0, 2, &m_layer);
        auto* array = new ArrayShape;
        arrays.AppendShape(source, false);
        arrays.AppendShape(array, false);
        array->SetSources({source});
        array->grid.numCols = 3;
        array->grid.colSpace = 1;
        // The grid fields are written directly, so the array has to be told that its geometry is
        // out of date before it is queried.
        array->InvalidateGeometry();
        const Rect2 all(-1, -1, 20, 10);
        // The array is passed over like a hidden shape and appears only when hidden ones are asked
        // for. The outline query leaves it out even then.
        QCOMPARE(Taken(false, arrays, all), QList<Shape*>{source});
        QCOMPARE(Taken(false, arrays, all, true), (QList<Shape*>{source, array}));
        QCOMPARE(Taken(true, arrays, all, true), QList<Shape*>{source});
    }

    void vertexPositionsFeedTheHull()
    {
        HullCollector hull;
        std::unique_ptr<PathShape> first(MakeCircle(Point2(0, 0), 5));
        std::unique_ptr<PathShape> second(MakeSquare(10, 0, 1));
        VertList none;
        AddVertexPositions(hull, none);
        QVERIFY(hull.points.isEmpty());
        // The circle contributes its four vertices and no points of the curve between them. Each
        // call appends, so the points of the square follow.
        AddVertexPositions(hull, first->verts);
        AddVertexPositions(hull, second->verts);
        // Positions only, in list order, first path first.
        const QList<Point2> expected{Point2(5, 0),  Point2(0, 5),  Point2(-5, 0), Point2(0, -5),
                                     Point2(10, 0), Point2(11, 0), Point2(11, 1), Point2(10, 1)};
        QCOMPARE(hull.points, expected);
        // Gathering does not compute the hull, which stays empty here.
        QVERIFY(hull.hull.isEmpty());
    }

private:
    // Qt Test runs all slots on one object, so both members are shared by the tests. Shapes keep a
    // bare pointer to m_layer, which outlives the projects because those are local to each test.
    // Changing the layer in one test would affect those after it, so hidden layers are made
    // locally.
    AppPrefsScope m_prefs;
    CutSetting m_layer;
};

// The guiless form creates only a core application, so these tests need no display.
QTEST_GUILESS_MAIN(TestShapeQueries)
#include "tst_shapequeries.moc"
