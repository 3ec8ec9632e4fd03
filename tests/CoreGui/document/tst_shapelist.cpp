#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// One path holding two separate triangles, at x 0 .. 1 and 5 .. 6.
PathShape* MakeTwoRings()
{
    auto* rings = new PathShape;
    for (const Point2& p :
         {Point2(0, 0), Point2(1, 0), Point2(1, 1), Point2(5, 0), Point2(6, 0), Point2(6, 1)})
        rings->verts.list.append(PathVertex(p));
    rings->prims.list = {PathPrim(0, 0, 1), PathPrim(0, 1, 2), PathPrim(0, 2, 0),
                         PathPrim(0, 3, 4), PathPrim(0, 4, 5), PathPrim(0, 5, 3)};
    return rings;
}

} // namespace

Q_DECLARE_METATYPE(Rect2)

class TestShapeList : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    // Many stale paths have their boxes worked out on several threads: each
    // gets the box a copy of it works out alone, fresh ones and other kinds
    // theirs too, and none is left stale.
    void manyStaleBoundsAreWorkedOutAsAlone()
    {
        std::vector<std::unique_ptr<Shape>> owned;
        QList<Shape*> shapes;
        for (int i = 0; i < 6000; ++i)
        {
            Shape* shape = nullptr;
            if (i % 1000 == 7)
            {
                auto* group = new GroupShape;
                group->AddChild(MakeSquare(float(i), 0, 3), true);
                shape = group;
            }
            else
                shape = MakeCircle(Point2(float(i % 97), float(i % 89)), 1.0f + float(i % 13));
            shape->GetBounds();
            // Most are reshaped after their box was known.
            if (i % 5 != 0)
                shape->SetTransform(XForm(1.0f + float(i % 7) * 0.25f, 0.0f, float(i % 3) * 0.1f, 0.5f,
                                          float(i % 11), -float(i % 17)));
            owned.emplace_back(shape);
            shapes.append(shape);
        }
        QList<Rect2> expected;
        QList<Rect2> expectedControl;
        for (Shape* shape : std::as_const(shapes))
        {
            std::unique_ptr<Shape> alone(shape->Clone());
            alone->InvalidateGeometry();
            expected.append(alone->GetBounds());
            expectedControl.append(alone->GetControlBounds());
        }
        UpdateShapeBounds(shapes);
        for (qsizetype i = 0; i < shapes.size(); ++i)
        {
            QVERIFY(!shapes[i]->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale));
            QCOMPARE(shapes[i]->bounds, expected[i]);
            QCOMPARE(shapes[i]->controlBounds, expectedControl[i]);
        }
    }

    void selectionMirrorsMembership()
    {
        std::unique_ptr<PathShape> a(MakeSquare(0, 0, 1));
        std::unique_ptr<PathShape> b(MakeSquare(2, 0, 1));
        {
            ShapeList selection;
            QVERIFY(selection.Add(a.get()));
            QVERIFY(a->IsSelected());
            QVERIFY(!selection.Add(a.get()));
            QVERIFY(!selection.Add(nullptr));
            QCOMPARE(selection.Count(), 1);

            QVERIFY(!selection.InsertAt(2, b.get()));
            QVERIFY(!selection.InsertAt(-1, b.get()));
            QVERIFY(selection.InsertAt(0, b.get()));
            QCOMPARE(selection.At(0), b.get());
            QVERIFY(b->IsSelected());

            QVERIFY(selection.Remove(b.get()));
            QVERIFY(!b->IsSelected());
            QVERIFY(!selection.Remove(b.get()));

            selection.Replace(a.get(), b.get());
            QVERIFY(!a->IsSelected());
            QVERIFY(b->IsSelected());
            QCOMPARE(selection.At(0), b.get());
            selection.Replace(a.get(), b.get()); // a is not listed: no change
            QCOMPARE(selection.Count(), 1);

            QVERIFY(!selection.RemoveAt(1));
            QVERIFY(selection.RemoveAt(0));
            QVERIFY(!b->IsSelected());

            selection.Assign(QList<Shape*>{a.get(), nullptr, b.get()});
            QCOMPARE(selection.Count(), 2);
            QVERIFY(a->IsSelected() && b->IsSelected());
            selection.Assign(selection); // assigning itself keeps the members
            QCOMPARE(selection.Count(), 2);
            QVERIFY(a->IsSelected() && b->IsSelected());
        }
        // Destroying the selection clears the bits of its members.
        QVERIFY(!a->IsSelected());
        QVERIFY(!b->IsSelected());
    }

    // A big list's marks are set and cleared in blocks side by side: every
    // member is marked, a shape listed twice too, and the other bits of each
    // shape stay.
    void spreadMarksFollowTheList()
    {
        std::vector<std::unique_ptr<PathShape>> owned;
        QList<Shape*> list;
        for (int i = 0; i < 50; ++i)
        {
            owned.emplace_back(MakeSquare(float(i), 0, 1));
            owned.back()->SetFlag(Shape::Locked, i % 3 == 0);
            list.append(owned.back().get());
        }
        // Listed twice, in two blocks.
        list.insert(40, owned[2].get());
        std::unique_ptr<PathShape> outside(MakeSquare(-5, 0, 1));
        {
            SpreadSelectionScope spread(1, 3);
            ShapeList selection;
            selection.Assign(list);
            for (int i = 0; i < 50; ++i)
            {
                QVERIFY(owned[size_t(i)]->IsSelected());
                QCOMPARE(owned[size_t(i)]->IsLocked(), i % 3 == 0);
            }
            QVERIFY(!outside->IsSelected());
            selection.Assign(QList<Shape*>{owned[7].get(), outside.get()});
            for (int i = 0; i < 50; ++i)
                QCOMPARE(owned[size_t(i)]->IsSelected(), i == 7);
            QVERIFY(outside->IsSelected());
            selection.Assign(list);
        }
        for (int i = 0; i < 50; ++i)
        {
            QVERIFY(!owned[size_t(i)]->IsSelected());
            QCOMPARE(owned[size_t(i)]->IsLocked(), i % 3 == 0);
        }
    }

    void owningListDeletes()
    {
        PathShape* a = MakeSquare(0, 0, 1);
        PathShape* b = MakeSquare(0, 0, 1);
        PathShape* c = MakeSquare(0, 0, 1);
        std::unique_ptr<PathShape> kept;
        {
            ShapeList owned(ShapeList::Owning);
            QVERIFY(owned.Add(a));
            QVERIFY(!a->IsSelected()); // only the selection marks its members
            owned.Add(b);
            owned.Add(c);
            QCOMPARE(Shape::LiveShapeCount(), 3);
            QVERIFY(owned.Remove(a));
            QCOMPARE(Shape::LiveShapeCount(), 2);
            // RemoveAt hands the shape back instead.
            QVERIFY(owned.RemoveAt(0));
            kept.reset(b);
            QCOMPARE(Shape::LiveShapeCount(), 2);
        }
        // Destruction cleared, deleting c.
        QCOMPARE(Shape::LiveShapeCount(), 1);
    }

    void listBounds()
    {
        QCOMPARE(GetShapeListBounds(QList<Shape*>()), Rect2(0, 0, 0, 0));
        QCOMPARE(GetShapeListBounds(QList<Shape*>{nullptr, nullptr}), Rect2(0, 0, 0, 0));

        std::unique_ptr<PathShape> a(MakeSquare(0, 0, 2));
        std::unique_ptr<PathShape> b(MakeSquare(5, 1, 2));
        b->Translate(Point2(0, 3));
        QCOMPARE(GetShapeListBounds(QList<Shape*>{nullptr, a.get(), b.get()}), Rect2(0, 0, 7, 6));
        QCOMPARE(GetShapeListBounds(QList<Shape*>{b.get()}), Rect2(5, 4, 2, 2));

        ShapeList selection;
        selection.Add(b.get());
        selection.Add(a.get());
        QCOMPARE(GetShapeListBounds(selection), Rect2(0, 0, 7, 6));
    }

    // Tens of thousands of shapes (select all, an import), some of whose
    // boxes are not worked out yet: the same union, and every one marked.
    void bigListBoundsAndMarks()
    {
        constexpr int n = 70000;
        std::vector<std::unique_ptr<PathShape>> owned;
        QList<Shape*> shapes;
        for (int i = 0; i < n; ++i)
        {
            owned.emplace_back(MakeSquare(float(i % 300), float(i / 300), 1));
            shapes.append(owned.back().get());
            // Every seventh box stays to be worked out.
            if (i % 7 != 0)
                owned.back()->GetBounds();
        }
        // Squares of 1 on a grid of 300 columns: x 0 .. 300, y 0 .. 234; one
        // moved to (-5, 1041) once its box was known.
        owned[12346]->GetBounds();
        owned[12346]->Translate(Point2(-51.0f, 1000.0f));
        shapes.insert(500, nullptr);
        QCOMPARE(GetShapeListBounds(shapes), Rect2(-5, 0, 305, 1042));

        {
            ShapeList selection;
            selection.Assign(shapes);
            QCOMPARE(selection.Count(), n);
            QVERIFY(!selection.Shapes().contains(nullptr));
            QVERIFY(std::all_of(owned.begin(), owned.end(), [](const auto& s) { return s->IsSelected(); }));
            QCOMPARE(GetShapeListBounds(selection), Rect2(-5, 0, 305, 1042));
        }
        QVERIFY(std::none_of(owned.begin(), owned.end(), [](const auto& s) { return s->IsSelected(); }));
    }

    // A big list's boxes read in blocks side by side come to the union of
    // one walk, bit for bit: the far box in the first or the last block, a
    // box still to be worked out or a null among them, and sizes whose
    // sums round, where another order of uniting would differ.
    void spreadBoundsAreOneWalks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<Rect2>("expected");
        // 1000 squares of 1 on 40 columns: x 0 .. 40, y 0 .. 25.
        QTest::newRow("all on the grid") << "" << Rect2(0, 0, 40, 25);
        QTest::newRow("the far square last") << "last" << Rect2(0, 0, 501, 601);
        QTest::newRow("the far square first") << "first" << Rect2(-300, -200, 340, 225);
        QTest::newRow("a box to work out in the middle") << "stale" << Rect2(-10, 0, 50, 1001);
        QTest::newRow("a null in the second block") << "null" << Rect2(0, 0, 40, 25);
        QTest::newRow("sizes that round") << "fractions" << Rect2();
    }
    void spreadBoundsAreOneWalks()
    {
        QFETCH(QString, change);
        QFETCH(Rect2, expected);
        constexpr int n = 1000;
        const bool fractions = change == QLatin1String("fractions");
        std::vector<std::unique_ptr<PathShape>> owned;
        QList<Shape*> shapes;
        for (int i = 0; i < n; ++i)
        {
            const bool stale = change == QLatin1String("stale") && i == 500;
            if (fractions)
                owned.emplace_back(MakeSquare(FractionX(i), FractionY(i), FractionSize(i)));
            else if (stale)
                owned.emplace_back(MakeSquare(-10, 1000, 1));
            else
                owned.emplace_back(MakeSquare(float(i % 40), float(i / 40), 1));
            shapes.append(owned.back().get());
            if (!stale)
                owned.back()->GetBounds();
        }
        if (change == QLatin1String("last"))
            owned.back()->Translate(Point2(500.0f - float((n - 1) % 40), 600.0f - float((n - 1) / 40)));
        else if (change == QLatin1String("first"))
            owned.front()->Translate(Point2(-300, -200));
        else if (change == QLatin1String("null"))
            shapes.insert(9, nullptr);
        for (int i = 0; i < n; ++i)
            QCOMPARE(owned[size_t(i)]->TestDirty(Shape::BoundsStale), change == QLatin1String("stale") && i == 500);

        // Blocks of 7, several rounds of blocks.
        SetSpreadSelection(1, 7);
        const Rect2 spread = GetShapeListBounds(shapes);
        SetSpreadSelection(kSpreadSelectionFrom, kSelectionBlockShapes);
        const Rect2 serial = GetShapeListBounds(shapes);
        // Exactly: QCOMPARE would compare floats loosely.
        QVERIFY2(spread == serial,
                 qPrintable(QStringLiteral("%1 against %2").arg(ExactBoxText(spread), ExactBoxText(serial))));
        if (!fractions)
        {
            QCOMPARE(serial, expected);
            return;
        }
        // The squares' corners, in double.
        double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
        for (int i = 0; i < n; ++i)
        {
            left = std::min(left, double(FractionX(i)));
            bottom = std::min(bottom, double(FractionY(i)));
            right = std::max(right, double(FractionX(i)) + double(FractionSize(i)));
            top = std::max(top, double(FractionY(i)) + double(FractionSize(i)));
        }
        QVERIFY(qAbs(double(serial.x) - left) < 1e-4 && qAbs(double(serial.y) - bottom) < 1e-4);
        QVERIFY(qAbs(double(serial.x) + double(serial.width) - right) < 1e-3);
        QVERIFY(qAbs(double(serial.y) + double(serial.height) - top) < 1e-3);
    }

    // A list keeps its members' bounds while neither it nor a member's box
    // changes: a move, a member more or fewer, the list's own change are
    // each seen. Bounds it is told on assignment stand for the same union.
    void listBoundsFollowChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a member moved") << "move";
        QTest::newRow("a member added") << "add";
        QTest::newRow("a member removed") << "remove";
        QTest::newRow("told on assignment") << "told";
    }
    void listBoundsFollowChanges()
    {
        QFETCH(QString, change);
        std::unique_ptr<PathShape> a(MakeSquare(0, 0, 2));
        std::unique_ptr<PathShape> b(MakeSquare(5, 1, 2));
        std::unique_ptr<PathShape> c(MakeSquare(-4, 8, 1));
        ShapeList selection;
        selection.Assign(QList<Shape*>{a.get(), b.get()});
        QCOMPARE(selection.Bounds(), Rect2(0, 0, 7, 3));
        if (change == QLatin1String("move"))
        {
            b->Translate(Point2(0, 3));
            QCOMPARE(selection.Bounds(), Rect2(0, 0, 7, 6));
        }
        else if (change == QLatin1String("add"))
        {
            selection.Add(c.get());
            QCOMPARE(selection.Bounds(), Rect2(-4, 0, 11, 9));
        }
        else if (change == QLatin1String("remove"))
        {
            selection.Remove(b.get());
            QCOMPARE(selection.Bounds(), Rect2(0, 0, 2, 2));
        }
        else
        {
            const QList<Shape*> all{a.get(), b.get(), c.get()};
            selection.Assign(all, GetShapeListBounds(all));
            QCOMPARE(selection.Bounds(), Rect2(-4, 0, 11, 9));
            c->Translate(Point2(4, -8));
            QCOMPARE(selection.Bounds(), Rect2(0, 0, 7, 3));
        }
        selection.Clear();
    }

    void accumulateBoundsFiltersLikeTheShapes()
    {
        CutSetting shown;
        shown.doOutput = true;
        CutSetting notOutput;
        notOutput.doOutput = false;
        std::unique_ptr<PathShape> a(MakeSquare(0, 0, 2, &shown));
        std::unique_ptr<PathShape> b(MakeSquare(10, 0, 2, &notOutput));
        CutSetting notFramed;
        notFramed.frame = false;
        std::unique_ptr<PathShape> c(MakeSquare(0, 10, 2, &notFramed));
        ShapeList list; // cleared before its shapes go
        list.Add(a.get());
        list.Add(b.get());

        Rect2 box;
        bool started = false;
        list.AccumulateBounds(XForm::Identity, box, started, false);
        QVERIFY(started);
        QCOMPARE(box, Rect2(0, 0, 2, 2));

        started = false;
        list.AccumulateBounds(XForm::Identity, box, started, true);
        QCOMPARE(box, Rect2(0, 0, 12, 2));

        // Shapes on layers not marked for framing never count here.
        list.Add(c.get());
        started = false;
        list.AccumulateBounds(XForm::Identity, box, started, true);
        QCOMPARE(box, Rect2(0, 0, 12, 2));
    }

    void iterationVisitsGroupsBeforeChildren()
    {
        Project doc;
        PathShape* first = MakeSquare(0, 0, 1);
        auto* group = new GroupShape;
        PathShape* childA = MakeSquare(0, 0, 1);
        auto* inner = new GroupShape; // nested and empty
        PathShape* childB = MakeSquare(0, 0, 1);
        group->AddChild(childA, true);
        group->AddChild(inner, true);
        group->AddChild(childB, true);
        PathShape* last = MakeSquare(0, 0, 1);
        doc.AppendShape(first, false);
        doc.AppendShape(group, false);
        doc.AppendShape(last, false);

        QList<Shape*> visited;
        ShapeIterator it(doc.FirstShape());
        visited.append(it.Current());
        while (it.Next(true))
            visited.append(it.Current());
        QCOMPARE(visited, (QList<Shape*>{first, group, childA, inner, childB, last}));
        QVERIFY(!it.Next(true));
        QCOMPARE(it.Current(), nullptr);

        QList<Shape*> top;
        ShapeIterator flat(doc.FirstShape());
        top.append(flat.Current());
        while (flat.Next(false))
            top.append(flat.Current());
        QCOMPARE(top, (QList<Shape*>{first, group, last}));

        // A walk that ends inside a group, and one over nothing.
        auto* tail = new GroupShape;
        PathShape* deep = MakeSquare(0, 0, 1);
        tail->AddChild(deep, true);
        doc.AppendShape(tail, false);
        ShapeIterator fromLast(last);
        QVERIFY(fromLast.Next(true));
        QCOMPARE(fromLast.Current(), tail);
        QVERIFY(fromLast.Next(true));
        QCOMPARE(fromLast.Current(), deep);
        QVERIFY(!fromLast.Next(true));

        ShapeIterator none(nullptr);
        QCOMPARE(none.Current(), nullptr);
        QVERIFY(!none.Next(true));
    }

    void ungroupedFlattening()
    {
        auto* outer = new GroupShape;
        auto* inner = new GroupShape;
        PathShape* a = MakeSquare(0, 0, 1);
        PathShape* b = MakeSquare(0, 0, 1);
        PathShape* c = MakeSquare(0, 0, 1);
        inner->AddChild(b, false);
        outer->AddChild(a, false);
        outer->AddChild(inner, false);
        std::unique_ptr<GroupShape> owner(outer);
        std::unique_ptr<PathShape> loose(c);

        QList<Shape*> out{c};
        AppendShapesUngrouped(out, {outer, nullptr, c});
        QCOMPARE(out, (QList<Shape*>{c, a, b, c}));
    }

    void collectPathsOfAGroup()
    {
        auto* top = new GroupShape;
        auto* group = new GroupShape;
        PathShape* closed = MakeSquare(0, 0, 1);
        PathShape* open = MakePolyline({Point2(0, 0), Point2(3, 0)}, false);
        PathShape* rings = MakeTwoRings();
        group->AddChild(closed, true);
        group->AddChild(open, true);
        group->AddChild(rings, true);
        top->AddChild(group, true);
        top->SetTransform(XForm(1, 0, 0, 1, 10, 0));
        std::unique_ptr<GroupShape> owner(top);

        std::unique_ptr<Shape> result(group->CollectPaths(0.05f));
        QVERIFY(result);
        QCOMPARE(result->GetType(), ShapeType_Group);
        auto* collected = static_cast<GroupShape*>(result.get());
        QCOMPARE(collected->sourceGroup, top); // the source group's parent
        QCOMPARE(collected->parent, nullptr);
        QCOMPARE(collected->ChildCount(), 3);
        auto* first = static_cast<PathShape*>(collected->FirstChild());
        QCOMPARE(first->parent, collected);
        QVERIFY(first->IsClosed());
        QVERIFY(!static_cast<PathShape*>(first->next)->IsClosed());
        // A shape's own collection keeps its contours together.
        QCOMPARE(static_cast<PathShape*>(collected->LastChild())->PrimCount(), 6);
        // World coordinates: the outer group's move is in the vertices.
        QCOMPARE(first->Vertex(0).Pos(), Point2(10, 0));
        QVERIFY(first->transform.IsIdentity());
        QCOMPARE(collected->GetBounds(), Rect2(10, 0, 6, 1));

        // A plain shape gives its output path; the extra transform follows
        // the world transform.
        std::unique_ptr<Shape> single(open->CollectPaths(0.05f, XForm::FromScale(2)));
        QCOMPARE(single->GetType(), ShapeType_Path);
        QCOMPARE(static_cast<PathShape*>(single.get())->Vertex(1).Pos(), Point2(26, 0));
    }

    void collectPathsOfAnArray()
    {
        PathShape* source = MakeSquare(0, 0, 2);
        auto* array = new ArrayShape;
        std::unique_ptr<PathShape> ownSource(source);
        array->SetSources({source});
        array->grid.numCols = 3;
        array->grid.colSpace = 1;
        std::unique_ptr<ArrayShape> owner(array);
        const qint32 before = Shape::LiveShapeCount();

        std::unique_ptr<Shape> result(array->CollectPaths(0.05f));
        QCOMPARE(result->GetType(), ShapeType_Group);
        auto* collected = static_cast<GroupShape*>(result.get());
        QCOMPARE(collected->sourceGroup, nullptr);
        // The copies only; the source is collected as a shape of its own.
        QCOMPARE(collected->ChildCount(), 2);
        QCOMPARE(collected->GetBounds(), Rect2(3, 0, 5, 2));
        // The built copies were deleted once collected: only the group and
        // its two paths are new.
        QCOMPARE(Shape::LiveShapeCount(), before + 3);
        QVERIFY(array->grid.copies.isEmpty());
        result.reset();
        array->DetachSources();
    }

    void closedSubpaths()
    {
        // Two separate rings in one path split; one open stroke does not.
        PathShape* rings = MakeTwoRings();
        PathShape* stroke = MakePolyline({Point2(0, 0), Point2(1, 0), Point2(2, 1)}, false);
        // Consecutive primitives through two equal vertices still join.
        auto* seam = new PathShape;
        seam->verts.list = {PathVertex(Point2(0, 0)), PathVertex(Point2(1, 0)), PathVertex(Point2(1, 0)),
                            PathVertex(Point2(2, 1))};
        seam->prims.list = {PathPrim(0, 0, 1), PathPrim(0, 2, 3)};
        // A quarter-circle stroke comes out flattened into several lines.
        auto* arc = new PathShape;
        arc->verts.list = {PathVertex(Point2(10, 0), Point2(10, 5.5f), Point2(10, 0)),
                           PathVertex(Point2(0, 10), Point2(0, 10), Point2(5.5f, 10))};
        arc->prims.list = {PathPrim(PrimType_Bezier, 0, 1)};

        auto* top = new GroupShape;
        auto* group = new GroupShape;
        group->AddChild(rings, true);
        group->AddChild(stroke, true);
        group->AddChild(seam, true);
        group->AddChild(arc, true);
        top->AddChild(group, true);
        top->SetTransform(XForm(1, 0, 0, 1, 100, 0));
        std::unique_ptr<GroupShape> owner(top);

        QList<Shape*> out;
        group->CollectClosedSubpaths(out, 0.05f);
        QCOMPARE(out.size(), 5);
        for (Shape* s : out)
        {
            QCOMPARE(s->GetType(), ShapeType_Path);
            QVERIFY(s->transform.IsIdentity());
            for (qsizetype i = 0; i < s->GetPath()->PrimCount(); ++i)
                QVERIFY(!s->GetPath()->Prim(i).IsBezier());
        }
        QCOMPARE(out[0]->GetPath()->PrimCount(), 3);
        QVERIFY(out[0]->IsClosed());
        QVERIFY(out[1]->IsClosed());
        QCOMPARE(out[1]->GetBounds(), Rect2(105, 0, 1, 1));
        QCOMPARE(out[2]->GetPath()->PrimCount(), 2);
        QCOMPARE(out[3]->GetPath()->PrimCount(), 2);
        auto* flat = static_cast<PathShape*>(out[4]);
        QVERIFY(!flat->IsClosed());
        QVERIFY(flat->PrimCount() > 4);
        QCOMPARE(flat->Vertex(0).Pos(), Point2(110, 0));
        qDeleteAll(out);
        out.clear();

        // A single shape is appended to what the list holds; the extra
        // transform follows the world transform.
        out.append(nullptr);
        arc->CollectClosedSubpaths(out, 0.05f, XForm(1, 0, 0, 1, 0, 7));
        QCOMPARE(out.size(), 2);
        QCOMPARE(static_cast<PathShape*>(out[1])->Vertex(0).Pos(), Point2(110, 7));
        delete out[1];
    }
};

QTEST_GUILESS_MAIN(TestShapeList)
#include "tst_shapelist.moc"
