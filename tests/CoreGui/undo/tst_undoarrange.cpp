#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>

namespace
{
QList<Shape*> ChildrenOf(const GroupShape* group)
{
    QList<Shape*> list;
    for (Shape* child : group->Children())
        list.append(child);
    return list;
}

// Every vertex of the path in world coordinates.
QList<Point2> WorldVertices(const PathShape* path)
{
    const XForm world = path->GetWorldTransform();
    QList<Point2> points;
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        points.append(world.Map(path->Vertex(i).Pos()));
    return points;
}

bool SamePoints(const QList<Point2>& a, const QList<Point2>& b, float tolerance)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance)
            return false;
    return true;
}

// Shape names for readable order comparisons.
QString Order(const QList<Shape*>& shapes, const QList<Shape*>& named)
{
    QString text;
    for (Shape* s : shapes)
        text += QChar(char16_t(u'A' + named.indexOf(s)));
    return text;
}
} // namespace

class TestUndoArrange : public QObject
{
    Q_OBJECT

private slots:
    void groupingATextOnAPathTakesThePathFirst();
    void groupingLeavesLockedShapes();
    void groupingArraySourcesMakesTheGroupTheSource();
    void groupLandsInFrontAndUndoRestoresPlaces();
    void ungroupingARotatedGroupKeepsTheWorld();
    void ungroupingAMaskGroupUnmasksTheBitmap();
    void pullingTheOnlyShapeOutOfANestedGroup();
    void drawOrderMoves_data();
    void drawOrderMoves();
    void singleShapeToFrontAndBack();
    void changeSelectionNames_data();
    void changeSelectionNames();
    void groupAndUngroupInPlaceKeepTheBounds_data();
    void groupAndUngroupInPlaceKeepTheBounds();
};

void TestUndoArrange::groupingATextOnAPathTakesThePathFirst()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePolyline({Point2(0, 0), Point2(40, 0)}, false));
    auto* text = doc.Add(new TextShape);
    text->pathShape = path;
    LinkShapes(*doc.project, text, path);

    auto* step = new UndoGroupShapes({text});
    doc.Stack()->Push(step);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Group shapes"));
    GroupShape* group = step->Group();
    QCOMPARE(ChildrenOf(group), (QList<Shape*>{path, text}));
    QCOMPARE(doc.TopLevel(), QList<Shape*>{group});
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{group});
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{path, text}));
    QCOMPARE(group->ChildCount(), 0);

    // A plain shape selected before the text: the path still goes first,
    // each shape once.
    PathShape* square = doc.Add(MakeSquare(60, 0, 5));
    auto* second = new UndoGroupShapes({square, text, square});
    doc.Stack()->Push(second);
    QCOMPARE(ChildrenOf(second->Group()), (QList<Shape*>{path, square, text}));
    QCOMPARE(doc.TopLevel(), QList<Shape*>{second->Group()});
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{path, text, square}));
}

void TestUndoArrange::groupingLeavesLockedShapes()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(2);
    shapes[1]->SetFlag(Shape::Locked);
    auto* step = new UndoGroupShapes(shapes);
    doc.Stack()->Push(step);
    QCOMPARE(ChildrenOf(step->Group()), QList<Shape*>{shapes[0]});
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{shapes[1], step->Group()}));
}

void TestUndoArrange::groupingArraySourcesMakesTheGroupTheSource()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(2);
    auto* array = doc.Add(new ArrayShape);
    array->SetSources(shapes);

    auto* step = new UndoGroupShapes(shapes);
    doc.Stack()->Push(step);
    QCOMPARE(array->GetSources(), QList<Shape*>{step->Group()});
    QCOMPARE(step->Group()->ownerArray, array);
    QCOMPARE(shapes[0]->ownerArray, nullptr);

    doc.Stack()->Undo();
    QCOMPARE(QSet<Shape*>(array->GetSources().cbegin(), array->GetSources().cend()),
             QSet<Shape*>(shapes.cbegin(), shapes.cend()));
    QCOMPARE(shapes[0]->ownerArray, array);
    QCOMPARE(shapes[1]->ownerArray, array);
    QCOMPARE(step->Group()->ownerArray, nullptr);
}

void TestUndoArrange::groupLandsInFrontAndUndoRestoresPlaces()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(5);
    shapes[1]->transform = XForm(1, 0, 0, 1, 3, 4);
    auto* step = new UndoGroupShapes({shapes[3], shapes[1]});
    doc.Stack()->Push(step);
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{shapes[0], shapes[2], shapes[4], step->Group()}));
    QCOMPARE(ChildrenOf(step->Group()), (QList<Shape*>{shapes[3], shapes[1]}));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), shapes);
    QCOMPARE(shapes[1]->transform, XForm(1, 0, 0, 1, 3, 4));
    QCOMPARE(shapes[1]->parent, nullptr);
    QVERIFY(shapes[1]->IsSelected() && shapes[3]->IsSelected());
    doc.Stack()->Redo();
    QCOMPARE(doc.TopLevel().last(), static_cast<Shape*>(step->Group()));
}

void TestUndoArrange::ungroupingARotatedGroupKeepsTheWorld()
{
    DocumentFixture doc;
    Shape* behind = doc.Add(MakeSquare(-50, 0, 5));
    auto* group = new GroupShape;
    PathShape* a = MakeSquare(0, 0, 10);
    PathShape* b = MakeCircle(Point2(30, 5), 4);
    a->transform = XForm(2, 0, 0, 1, 5, 0);
    b->transform = Rotation(-45, 1, 2);
    group->AddChild(a, true);
    group->AddChild(b, true);
    group->transform = Rotation(30, 12, -7);
    doc.Add(group);
    Shape* front = doc.Add(MakeSquare(50, 0, 5));
    const QList<Point2> worldA = WorldVertices(a);
    const QList<Point2> worldB = WorldVertices(b);
    const XForm localA = a->transform;
    const XForm localB = b->transform;

    doc.Stack()->Push(new UndoUngroupShapes({group}, true));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Ungroup shapes"));
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, front, a, b}));
    QCOMPARE(a->parent, nullptr);
    QVERIFY2(SamePoints(WorldVertices(a), worldA, 1e-4f), "a moved");
    QVERIFY2(SamePoints(WorldVertices(b), worldB, 1e-4f), "b moved");
    QCOMPARE(doc.selection.Shapes(), (QList<Shape*>{a, b}));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, front, group}));
    QCOMPARE(ChildrenOf(group), (QList<Shape*>{a, b}));
    QCOMPARE(a->transform, localA);
    QCOMPARE(b->transform, localB);
    QVERIFY(SamePoints(WorldVertices(b), worldB, 1e-4f));
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{group});
}

void TestUndoArrange::ungroupingAMaskGroupUnmasksTheBitmap()
{
    DocumentFixture doc;
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(0, 0, 10), true);
    doc.Add(group);
    auto* bitmap = doc.Add(new BitmapShape);
    bitmap->SetMask(group);
    group->SetFlag(Shape::UsedByLink);
    group->usedBy = bitmap;
    doc.project->AddShapeLink(bitmap, group);

    doc.Stack()->Push(new UndoUngroupShapes({group}, false));
    QCOMPARE(bitmap->Mask, nullptr);
    QVERIFY(!bitmap->TestFlag(Shape::UsesLink));
    QVERIFY(!group->TestFlag(Shape::UsedByLink));
    QVERIFY(doc.project->linkTable.isEmpty());
    doc.Stack()->Undo();
    QCOMPARE(bitmap->Mask, static_cast<Shape*>(group));
    QVERIFY(bitmap->TestFlag(Shape::UsesLink));
    QCOMPARE(group->usedBy, static_cast<Shape*>(bitmap));
    QCOMPARE(doc.project->linkTable.value(bitmap), static_cast<Shape*>(group));
    QCOMPARE(doc.project->linkTable.value(group), static_cast<Shape*>(bitmap));
}

void TestUndoArrange::pullingTheOnlyShapeOutOfANestedGroup()
{
    DocumentFixture doc;
    auto* outer = new GroupShape;
    auto* inner = new GroupShape;
    PathShape* shape = MakeSquare(0, 0, 10);
    PathShape* sibling = MakeSquare(40, 0, 10);
    shape->transform = XForm(1, 0, 0, 1, 2, 3);
    inner->AddChild(shape, true);
    inner->transform = Rotation(90, 10, 0);
    outer->AddChild(sibling, true);
    outer->AddChild(inner, true);
    outer->transform = XForm(1, 0, 0, 1, 0, 20);
    doc.Add(outer);
    const QList<Point2> world = WorldVertices(shape);

    doc.Stack()->Push(new UndoUngroupSingleShapes({shape}));
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{outer, shape}));
    QVERIFY(SamePoints(WorldVertices(shape), world, 1e-4f));
    QCOMPARE(ChildrenOf(outer), QList<Shape*>{sibling});
    QCOMPARE(inner->parent, nullptr);

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{outer});
    QCOMPARE(ChildrenOf(outer), (QList<Shape*>{sibling, inner}));
    QCOMPARE(ChildrenOf(inner), QList<Shape*>{shape});
    QCOMPARE(shape->transform, XForm(1, 0, 0, 1, 2, 3));
    QVERIFY(SamePoints(WorldVertices(shape), world, 1e-4f));
}

void TestUndoArrange::drawOrderMoves_data()
{
    QTest::addColumn<QList<int>>("moved");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("allTheWay");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("name");
    // Shapes A..E back to front.
    QTest::newRow("one forward") << QList<int>{1} << true << false << "ACBDE"
                                 << "Move selection forward";
    QTest::newRow("one back") << QList<int>{2} << false << false << "ACBDE"
                              << "Move selection back";
    QTest::newRow("to front") << QList<int>{0, 2} << true << true << "BDEAC"
                              << "Move selection forward";
    QTest::newRow("to back") << QList<int>{1, 3} << false << true << "DBACE"
                             << "Move selection back";
    QTest::newRow("last stays last") << QList<int>{1, 4} << true << true << "ACDEB"
                                     << "Move selection forward";
    QTest::newRow("first stays first") << QList<int>{0} << false << false << "ABCDE"
                                       << "Move selection back";
    // Neighbours move one after the other, in the order given.
    QTest::newRow("neighbours forward") << QList<int>{2, 1} << true << false << "ADBCE"
                                        << "Move selection forward";
    QTest::newRow("neighbours back") << QList<int>{2, 3} << false << false << "ACDBE"
                                     << "Move selection back";
}

void TestUndoArrange::drawOrderMoves()
{
    QFETCH(QList<int>, moved);
    QFETCH(bool, forward);
    QFETCH(bool, allTheWay);
    QFETCH(QString, after);
    QFETCH(QString, name);
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(5);
    QList<Shape*> given;
    for (int i : moved)
        given.append(shapes[i]);

    auto* step = new UndoChangeDrawOrder(given, forward, allTheWay);
    doc.Stack()->Push(step);
    QCOMPARE(Order(doc.TopLevel(), shapes), after);
    QCOMPARE(step->GetName(), name);
    doc.Stack()->Undo();
    QCOMPARE(Order(doc.TopLevel(), shapes), QString("ABCDE"));
    doc.Stack()->Redo();
    QCOMPARE(Order(doc.TopLevel(), shapes), after);
}

void TestUndoArrange::singleShapeToFrontAndBack()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(4);
    auto* step = new UndoChangeDrawOrder({shapes[1]}, true, true);
    doc.Stack()->Push(step);
    QCOMPARE(doc.TopLevel().last(), shapes[1]);
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), shapes);
    QCOMPARE(shapes[1]->prev, static_cast<MinNode*>(shapes[0]));

    // The front shape asked to go further forward is not part of the step.
    auto* none = new UndoChangeDrawOrder({shapes[3]}, true, true);
    QVERIFY(none->Shapes().isEmpty());
    doc.Stack()->Push(none);
    QCOMPARE(doc.TopLevel(), shapes);
}

void TestUndoArrange::changeSelectionNames_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << 0 << "Clear selection";
    QTest::newRow("one") << 1 << "Select object";
    QTest::newRow("two") << 2 << "Select objects";
}

void TestUndoArrange::changeSelectionNames()
{
    QFETCH(int, count);
    QFETCH(QString, name);
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(3);
    doc.selection.SetSelection({shapes[2]});
    doc.events.Clear();
    auto* step = new UndoChangeSelection(shapes.mid(0, count));
    QCOMPARE(step->GetName(), name);
    QCOMPARE(doc.selection.Shapes(), shapes.mid(0, count));
    QCOMPARE(doc.events.types, QList<int>{LaserEvent_SelectionChanged});
    doc.Stack()->Push(step);
    doc.Stack()->Undo();
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{shapes[2]});
}

// Grouping at the identity and ungrouping such a group move nothing: the
// members keep the bounds they knew, and the group's are what working them
// out gives; Undo and Redo leave the same. A rotated group's members are
// worked out afresh.
void TestUndoArrange::groupAndUngroupInPlaceKeepTheBounds_data()
{
    QTest::addColumn<bool>("rotated");
    QTest::newRow("group at the identity") << false;
    QTest::newRow("rotated group") << true;
}

void TestUndoArrange::groupAndUngroupInPlaceKeepTheBounds()
{
    QFETCH(bool, rotated);
    DocumentFixture doc;
    QList<Shape*> shapes;
    for (int i = 0; i < 6; ++i)
    {
        PathShape* path = doc.Add(MakeCircle(Point2(float(i) * 7.0f, float(i % 2) * 3.0f), 2.0f + float(i)));
        path->SetTransform(XForm(1, 0, 0, 1, float(i), -float(i)));
        shapes.append(path);
    }
    QList<Rect2> known;
    for (Shape* shape : shapes)
        known.append(shape->GetBounds());
    // What working each one's bounds out from nothing gives.
    auto worked = [](Shape* shape)
    {
        shape->InvalidateGeometry();
        return shape->GetBounds();
    };
    auto sameBox = [](const Rect2& a, const Rect2& b)
    {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.width - b.width) < 1e-4f &&
               std::fabs(a.height - b.height) < 1e-4f;
    };
    auto* group = new UndoGroupShapes(shapes);
    doc.Stack()->Push(group);
    GroupShape* made = group->Group();
    if (rotated)
    {
        XForm turn;
        turn.SetRotation(0.5f);
        made->SetTransform(turn);
    }
    for (int round = 0; round < 2; ++round)
    {
        if (!rotated)
        {
            for (qsizetype i = 0; i < shapes.size(); ++i)
            {
                QVERIFY(!shapes[i]->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale));
                QCOMPARE(shapes[i]->bounds, known[i]);
            }
            QVERIFY(!made->TestDirty(Shape::BoundsStale));
            const Rect2 united = made->bounds;
            QCOMPARE(worked(made), united);
        }
        auto* ungroup = new UndoUngroupShapes({made}, true);
        doc.Stack()->Push(ungroup);
        for (qsizetype i = 0; i < shapes.size(); ++i)
        {
            QCOMPARE(shapes[i]->parent, nullptr);
            const Rect2 kept = shapes[i]->GetBounds();
            QVERIFY(sameBox(worked(shapes[i]), kept));
            if (!rotated)
                QCOMPARE(kept, known[i]);
        }
        doc.Stack()->Undo();
        QCOMPARE(shapes[0]->parent, made);
        if (rotated)
            break;
        doc.Stack()->Undo();
        doc.Stack()->Redo();
    }
}

QTEST_MAIN(TestUndoArrange)
#include "tst_undoarrange.moc"
