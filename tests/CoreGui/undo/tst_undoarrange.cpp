/*
 * Checks the undoable steps that group and ungroup shapes, pull a shape out of its group, move
 * shapes in the drawing order and change the selection. A test builds a small document in a
 * DocumentFixture, pushes a step onto its stack and compares the top-level list, the children, the
 * links, the selection or the bounds after the push, after Undo() and often after Redo(). The raw
 * pointer to a step is used after the push to reach the group it made. Tests about big selections
 * run the same grouping in one walk and in blocks, and expect the same outcome from both.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Keeps the order of the child list, so a comparison checks the order of the members and not just
// which they are.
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
    // The world transform takes in those of the groups above, so points taken before and after a
    // change of parent can be compared.
    const XForm world = path->GetWorldTransform();
    QList<Point2> points;
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        points.append(world.Map(path->Vertex(i).Pos()));
    return points;
}

// Compares point by point in list order, each axis by itself; lists of different length are not
// the same.
bool SamePoints(const QList<Point2>& a, const QList<Point2>& b, float tolerance)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance)
            return false;
    return true;
}

// The same for a group's children, each naming the group.
bool ChildrenAreWhole(const GroupShape* group)
{
    // Walks the links forward and checks on the way that each node points back to the one before
    // it, null for the head, and names the group as its parent.
    qint32 count = 0;
    const MinNode* previous = nullptr;
    for (const MinNode* node = group->children.head; node; node = node->next)
    {
        if (node->prev != previous || static_cast<const Shape*>(node)->parent != group)
            return false;
        previous = node;
        ++count;
    }
    // The last node reached must be the tail, and the number of nodes the stored count. For an
    // empty group this asks for a null tail and a count of 0.
    return previous == group->children.tail && count == group->ChildCount();
}

// The shapes' bounds united in list order, each worked out afresh.
Rect2 FreshUnion(const QList<Shape*>& shapes)
{
    // Returned as it is for an empty list. Otherwise the first shape's box replaces it, so the
    // point at the origin does not get into the union.
    Rect2 box(0, 0, 0, 0);
    for (qsizetype i = 0; i < shapes.size(); ++i)
    {
        // Throws away the stored box, so GetBounds() has to work it out again. The shapes are
        // changed by this: a test that wants their stored boxes has to read them first.
        shapes[i]->InvalidateGeometry();
        if (i == 0)
            box = shapes[i]->GetBounds();
        else
            box.Unite(shapes[i]->GetBounds());
    }
    return box;
}

// Shape names for readable order comparisons.
QString Order(const QList<Shape*>& shapes, const QList<Shape*>& named)
{
    QString text;
    // The shape at index 0 of the named list becomes "A" and the one at index 2 "C". A shape that
    // is not in that list has index -1 and shows as "@".
    for (Shape* s : shapes)
        text += QChar(char16_t(u'A' + named.indexOf(s)));
    return text;
}
} // namespace

// Holds no state: each test builds its own document. Qt Test finds the rows of a test in the slot
// of the same name with "_data" added, so the two have to be renamed together.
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
    void groupingKeepsEveryPlace_data();
    void groupingKeepsEveryPlace();
    void ungroupingKeepsEveryPlace_data();
    void ungroupingKeepsEveryPlace();
    void groupAnswersFollowTheirMembers();
    void bigGroupIsTheWalksGroup_data();
    void bigGroupIsTheWalksGroup();
};

// A text that runs along a path cannot be grouped without it. Only the text is given to the step,
// yet the path comes into the group too, and before the text.
void TestUndoArrange::groupingATextOnAPathTakesThePathFirst()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePolyline({Point2(0, 0), Point2(40, 0)}, false));
    auto* text = doc.Add(new TextShape);
    text->pathShape = path;
    // The connection is kept twice, in the text's own pointer set above and in the link made here.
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
    // Undo empties the group but does not delete it; the step still holds it, and the test may
    // still ask it.
    QCOMPARE(group->ChildCount(), 0);

    // A plain shape selected before the text: the path still goes first,
    // each shape once.
    PathShape* square = doc.Add(MakeSquare(60, 0, 5));
    // The square is listed twice and the path not at all. The group gets path, square, text: the
    // path is put first, the others keep the given order, and the repeated square is dropped.
    auto* second = new UndoGroupShapes({square, text, square});
    doc.Stack()->Push(second);
    QCOMPARE(ChildrenOf(second->Group()), (QList<Shape*>{path, square, text}));
    QCOMPARE(doc.TopLevel(), QList<Shape*>{second->Group()});
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{path, text, square}));
}

// A locked shape in the given list is passed over: it stays in the document, where the new group
// lies in front of it.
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

// When the sources of an array are grouped, the array has to draw from the group, since its old
// sources are no longer top-level shapes. Undo must hand the sources back and release the group
// from the array.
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
    // Compared as sets, because the order of the sources after Undo does not matter to this test.
    QCOMPARE(QSet<Shape*>(array->GetSources().cbegin(), array->GetSources().cend()),
             QSet<Shape*>(shapes.cbegin(), shapes.cend()));
    QCOMPARE(shapes[0]->ownerArray, array);
    QCOMPARE(shapes[1]->ownerArray, array);
    QCOMPARE(step->Group()->ownerArray, nullptr);
}

// The group goes to the very front, wherever its members lay, and holds them in the given order,
// here shape 3 before shape 1. Undo has to put them back at places 1 and 3, between their old
// neighbours.
void TestUndoArrange::groupLandsInFrontAndUndoRestoresPlaces()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(5);
    // A transform other than the identity, so that a step which rewrites it would be noticed.
    shapes[1]->transform = XForm(1, 0, 0, 1, 3, 4);
    auto* step = new UndoGroupShapes({shapes[3], shapes[1]});
    doc.Stack()->Push(step);
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{shapes[0], shapes[2], shapes[4], step->Group()}));
    QCOMPARE(ChildrenOf(step->Group()), (QList<Shape*>{shapes[3], shapes[1]}));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), shapes);
    QCOMPARE(shapes[1]->transform, XForm(1, 0, 0, 1, 3, 4));
    QCOMPARE(shapes[1]->parent, nullptr);
    // The members are selected again, in place of the group.
    QVERIFY(shapes[1]->IsSelected() && shapes[3]->IsSelected());
    doc.Stack()->Redo();
    QCOMPARE(doc.TopLevel().last(), static_cast<Shape*>(step->Group()));
}

// A child's own transform counts only inside its group. When the group goes, the group's rotation
// has to be worked into the children, or they would jump on the page.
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
    // Taken before the step, while the rotated group still has a part in where the points lie.
    const QList<Point2> worldA = WorldVertices(a);
    const QList<Point2> worldB = WorldVertices(b);
    const XForm localA = a->transform;
    const XForm localB = b->transform;

    doc.Stack()->Push(new UndoUngroupShapes({group}, true));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Ungroup shapes"));
    // The children go to the front in their order within the group, ahead of the square that lay
    // before the group until now.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, front, a, b}));
    QCOMPARE(a->parent, nullptr);
    // Joining two transforms rounds, so the points may differ by a ten-thousandth.
    QVERIFY2(SamePoints(WorldVertices(a), worldA, 1e-4f), "a moved");
    QVERIFY2(SamePoints(WorldVertices(b), worldB, 1e-4f), "b moved");
    QCOMPARE(doc.selection.Shapes(), (QList<Shape*>{a, b}));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, front, group}));
    QCOMPARE(ChildrenOf(group), (QList<Shape*>{a, b}));
    // Undo has to bring back the local transforms themselves, not just points that lie in the same
    // place.
    QCOMPARE(a->transform, localA);
    QCOMPARE(b->transform, localB);
    QVERIFY(SamePoints(WorldVertices(b), worldB, 1e-4f));
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{group});
}

// A mask is recorded in several places: the bitmap's Mask, the flags on both shapes, the group's
// usedBy and the link table. Ungrouping has to clear them together, and Undo has to restore them
// together.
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
    // The link table holds the pair in both directions, so each shape can be found from the other.
    QCOMPARE(doc.project->linkTable.value(bitmap), static_cast<Shape*>(group));
    QCOMPARE(doc.project->linkTable.value(group), static_cast<Shape*>(bitmap));
}

// Taking out the only shape leaves the inner group empty, and an empty group may not stay, so it
// leaves the outer one as well. The shape has to carry the transforms of both groups to stay where
// it was.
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
    // The shape lands on the top level in front of the outer group it came from.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{outer, shape}));
    QVERIFY(SamePoints(WorldVertices(shape), world, 1e-4f));
    QCOMPARE(ChildrenOf(outer), QList<Shape*>{sibling});
    QCOMPARE(inner->parent, nullptr);

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{outer});
    // The inner group returns to its second place behind the sibling, and the shape into the inner
    // group.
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
    // Shapes go one at a time in the given order: A to the front gives BCDEA, then C gives BDEAC,
    // so they keep their order among themselves.
    QTest::newRow("to front") << QList<int>{0, 2} << true << true << "BDEAC"
                              << "Move selection forward";
    // B to the back gives BACDE, then D gives DBACE. The shape given last ends up furthest back.
    QTest::newRow("to back") << QList<int>{1, 3} << false << true << "DBACE"
                             << "Move selection back";
    // E is already in front and is left out of the step, so only B moves. If E moved after B, the
    // result would be ACDBE.
    QTest::newRow("last stays last") << QList<int>{1, 4} << true << true << "ACDEB"
                                     << "Move selection forward";
    // Nothing can move, yet the step still has the name of its direction.
    QTest::newRow("first stays first") << QList<int>{0} << false << false << "ABCDE"
                                       << "Move selection back";
    // Neighbours move one after the other, in the order given.
    QTest::newRow("neighbours forward") << QList<int>{2, 1} << true << false << "ADBCE"
                                        << "Move selection forward";
    // C back gives ACBDE, then D back gives ACDBE. Each move starts from the order the one before
    // it left.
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
    // Filled in the order of the row's numbers and not of the document, since the outcome depends
    // on it.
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
    // The order alone does not show that the backward link was repaired when the shape returned,
    // so it is checked here.
    QCOMPARE(shapes[1]->prev, static_cast<MinNode*>(shapes[0]));

    // The front shape asked to go further forward is not part of the step.
    auto* none = new UndoChangeDrawOrder({shapes[3]}, true, true);
    // The shape is sorted out when the step is built, before it is pushed. Pushing the empty step
    // leaves the document alone.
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
    // Drops the event that the selection above sent, so the list compared below holds only what
    // the step sends.
    doc.events.Clear();
    // Unlike a step that acts when it is pushed, this one has changed the selection by the end of
    // its constructor: the checks follow before Push(). Undo still has to return to shape 2,
    // selected before the step was built.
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
    // Asking for the bounds also stores them in each shape. The checks below look at these stored
    // boxes and at whether the steps marked them as stale.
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
    // This is the step, and the group shape it made is asked from it after the push.
    auto* group = new UndoGroupShapes(shapes);
    doc.Stack()->Push(group);
    GroupShape* made = group->Group();
    if (rotated)
    {
        XForm turn;
        turn.SetRotation(0.5f);
        made->SetTransform(turn);
    }
    // The first round looks at the group as pushed, the second at the group as Redo() brings it
    // back.
    for (int round = 0; round < 2; ++round)
    {
        if (!rotated)
        {
            for (qsizetype i = 0; i < shapes.size(); ++i)
            {
                // A box that was thrown away and worked out again would be equal too. The flags
                // show that the step left the boxes alone.
                QVERIFY(!shapes[i]->TestDirty(Shape::BoundsStale | Shape::ControlBoundsStale));
                QCOMPARE(shapes[i]->bounds, known[i]);
            }
            QVERIFY(!made->TestDirty(Shape::BoundsStale));
            // Read straight from the field before worked() replaces it, so the step's own box is
            // compared with a fresh one.
            const Rect2 united = made->bounds;
            QCOMPARE(worked(made), united);
        }
        auto* ungroup = new UndoUngroupShapes({made}, true);
        doc.Stack()->Push(ungroup);
        for (qsizetype i = 0; i < shapes.size(); ++i)
        {
            QCOMPARE(shapes[i]->parent, nullptr);
            const Rect2 kept = shapes[i]->GetBounds();
            // Ungrouping a rotated group changes the members' transforms, so their boxes need not
            // equal the known ones; they only have to agree with a fresh calculation.
            QVERIFY(sameBox(worked(shapes[i]), kept));
            if (!rotated)
                QCOMPARE(kept, known[i]);
        }
        doc.Stack()->Undo();
        QCOMPARE(shapes[0]->parent, made);
        // The second round is about the stored boxes of a group at the identity, which a rotated
        // group does not keep.
        if (rotated)
            break;
        // Takes back the grouping itself and repeats it. The ungrouping still waiting for Redo()
        // gives way to the new one pushed in the next round.
        doc.Stack()->Undo();
        doc.Stack()->Redo();
    }
}

// Members that follow one another in the drawing order move into the group
// together and back to their places on Undo: the document is the one the
// rules give whatever the members' order, gaps and locks. The group's
// answers about its members are those of its members.
void TestUndoArrange::groupingKeepsEveryPlace_data()
{
    QTest::addColumn<QString>("members"); // given, of the squares A..H
    QTest::addColumn<QString>("locked");
    QTest::addColumn<bool>("passLocked");
    QTest::addColumn<QString>("open");    // open paths instead of squares
    QTest::addColumn<QString>("onSecond"); // on the second layer
    QTest::addColumn<bool>("spread");      // big-selection walks in blocks of 3
    // Each row is run twice with the same expectations, once in the plain walk and once split into
    // blocks, so the two ways cannot drift apart.
    for (const bool spread : {false, true})
    {
        const char* suffix = spread ? ", in blocks" : "";
        // The return type is written out because a lambda would otherwise return a copy, and the
        // values streamed into it must reach the row itself.
        auto row = [&](const char* name) -> QTestData& { return QTest::addRow("%s%s", name, suffix); };
        row("a run in drawing order") << "BCD" << "" << false << "" << "" << spread;
        row("the whole document") << "ABCDEFGH" << "" << false << "" << "" << spread;
        // With blocks of three, H falls into the last block, GH. Its layer is found only if the
        // answers of the blocks are put together.
        row("the whole document, the last on another layer") << "ABCDEFGH" << "" << false << "" << "H" << spread;
        row("the whole document, the last open") << "ABCDEFGH" << "" << false << "H" << "" << spread;
        // Three runs, A, CD and GH, with B and EF staying behind between them.
        row("runs with gaps") << "ACDGH" << "" << false << "" << "G" << spread;
        // Neighbours in the document, but given from front to back. They must not be moved as one
        // run, because the group keeps the given order.
        row("against the drawing order") << "DCB" << "" << false << "C" << "" << spread;
        row("runs and single shapes mixed") << "FBCAE" << "" << false << "" << "" << spread;
        // C stays in the document between A and E, so B and D are moved apart from each other
        // although they were given as part of one run.
        row("a locked member breaks a run") << "BCD" << "C" << false << "" << "" << spread;
        // B is locked and also the only shape on the second layer. As it is passed over, the group
        // must answer with one common layer and not with a mixture.
        row("locked shapes passed over") << "ABCD" << "B" << true << "" << "B" << spread;
    }
}

void TestUndoArrange::groupingKeepsEveryPlace()
{
    QFETCH(QString, members);
    QFETCH(QString, locked);
    QFETCH(bool, passLocked);
    QFETCH(QString, open);
    QFETCH(QString, onSecond);
    QFETCH(bool, spread);
    // Keeps the block setting in force to the end of the test, for the rows that ask for it; in
    // the others it stays empty.
    std::optional<SpreadSelectionScope> blocks;
    if (spread)
        blocks.emplace(1, 3);
    // The layers are declared before the document and so destroyed after it, while its shapes
    // still point at them.
    CutSetting first;
    CutSetting second;
    DocumentFixture doc;
    QList<Shape*> all;
    for (int i = 0; i < 8; ++i)
    {
        const QChar name(u'A' + i);
        const float x = float(i) * 20;
        CutSetting* layer = onSecond.contains(name) ? &second : &first;
        all.append(open.contains(name) ? doc.Add(MakePolyline({Point2(x, 0), Point2(x + 10, 5)}, false, layer))
                                       : doc.Add(MakeSquare(x, float(i), 10, layer)));
        all.last()->SetFlag(Shape::Locked, locked.contains(name));
        // Asked for beforehand, so the shapes go into the grouping with their boxes and closedness
        // already worked out, which is the state the grouping may build on.
        all.last()->GetBounds();
        all.last()->IsClosed();
    }
    const QList<Shape*> given = ShapesNamed(all, members);
    // The members expected in the group, in the given order. All the rest stay on the top level in
    // document order, with the group in front of them.
    QList<Shape*> grouped;
    for (Shape* shape : given)
        if (!shape->IsLocked())
            grouped.append(shape);
    QList<Shape*> others;
    for (Shape* shape : all)
        if (!grouped.contains(shape))
            others.append(shape);
    QList<Shape*> reversed(grouped.crbegin(), grouped.crend());

    auto* step = new UndoGroupShapes(given, passLocked);
    doc.Stack()->Push(step);
    GroupShape* group = step->Group();
    for (int round = 0; round < 2; ++round)
    {
        QCOMPARE(doc.TopLevel(), others + QList<Shape*>{group});
        QCOMPARE(ChildrenOf(group), grouped);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QVERIFY(ChildrenAreWhole(group));
        QCOMPARE(CurrentSelection(), QList<Shape*>{group});
        bool mixed = false;
        CutSetting* common = group->CommonLayer(mixed);
        // The layer is mixed only if the members really include both; a second layer used by a
        // shape that stayed outside does not count.
        const bool twoLayers = std::any_of(grouped.cbegin(), grouped.cend(),
                                           [&](const Shape* s) { return s->layer == &second; }) &&
                               std::any_of(grouped.cbegin(), grouped.cend(),
                                           [&](const Shape* s) { return s->layer == &first; });
        QCOMPARE(mixed, twoLayers);
        QCOMPARE(common, twoLayers ? nullptr : grouped.first()->layer);
        const bool allClosed = std::all_of(grouped.cbegin(), grouped.cend(), [](Shape* s) { return s->IsClosed(); });
        QCOMPARE(group->IsFillable(), allClosed);
        QCOMPARE(group->IsClosed(), allClosed);
        // The boxes are compared without a tolerance, so the fresh union has to take the members
        // in the same order as the group holds them.
        QCOMPARE(group->GetBounds(), FreshUnion(grouped));

        doc.Stack()->Undo();
        QCOMPARE(doc.TopLevel(), all);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QCOMPARE(group->ChildCount(), 0);
        // Given back from the last member to the first.
        QCOMPARE(CurrentSelection(), reversed);
        doc.Stack()->Redo();
    }
}

// The children of a group go to the front as they lie in it and come back
// the same way; the new selection's bounds are what working them out gives.
void TestUndoArrange::ungroupingKeepsEveryPlace_data()
{
    // The two ways of building a group have to end in the same document, so the checks after the
    // ungrouping are shared.
    QTest::addColumn<bool>("madeByStep");
    QTest::addColumn<int>("children");
    QTest::newRow("a group the grouping made") << true << 6;
    QTest::newRow("a group built child by child") << false << 6;
    QTest::newRow("a group of one") << false << 1;
}

void TestUndoArrange::ungroupingKeepsEveryPlace()
{
    QFETCH(bool, madeByStep);
    QFETCH(int, children);
    DocumentFixture doc;
    Shape* behind = doc.Add(MakeSquare(-40, 0, 5));
    QList<Shape*> members;
    for (int i = 0; i < children; ++i)
        members.append(doc.Add(MakeCircle(Point2(float(i) * 9, float(i % 3)), 2.0f + float(i))));
    Shape* front = doc.Add(MakeSquare(200, 0, 5));
    GroupShape* group = nullptr;
    if (madeByStep)
    {
        auto* step = new UndoGroupShapes(members);
        doc.Stack()->Push(step);
        group = step->Group();
    }
    else
    {
        group = new GroupShape;
        for (Shape* member : members)
        {
            // A shape carries its own previous and next links, so it can be in one list at a time
            // and has to leave the document before it joins the group.
            doc.project->RemoveShape(member, false);
            group->AddChild(member, false);
        }
        // The children were added by hand, so the group's box is thrown away once at the end, to
        // be worked out from all of them.
        group->InvalidateGeometry();
        doc.Add(group);
    }
    const QList<Shape*> before = doc.TopLevel();
    QCOMPARE(before, (QList<Shape*>{behind, front, group}));
    doc.selection.SetSelection({group});
    // Makes the selection work out its box for the group. The step has to replace it by the box of
    // the new selection.
    doc.selection.List().Bounds();

    doc.Stack()->Push(new UndoUngroupShapes({group}, true));
    for (int round = 0; round < 2; ++round)
    {
        QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, front} + members));
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QCOMPARE(group->ChildCount(), 0);
        QCOMPARE(CurrentSelection(), members);
        // Read into a variable first, because FreshUnion() throws away the members' boxes and
        // would hide a wrong box left by the step.
        const Rect2 kept = CurrentSelectionBounds();
        QCOMPARE(kept, FreshUnion(members));

        doc.Stack()->Undo();
        // The group returns to its old place, and the checks below ask for the links inside it as
        // well as for the order.
        QCOMPARE(doc.TopLevel(), before);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QCOMPARE(ChildrenOf(group), members);
        QVERIFY(ChildrenAreWhole(group));
        QCOMPARE(CurrentSelection(), QList<Shape*>{group});
        const Rect2 groupBox = group->GetBounds();
        QCOMPARE(groupBox, FreshUnion(members));
        doc.Stack()->Redo();
    }
}

// What a group answers of its members follows them as they come and go and
// as their layers change, through groups inside groups.
void TestUndoArrange::groupAnswersFollowTheirMembers()
{
    CutSetting first;
    CutSetting second;
    DocumentFixture doc;
    QList<Shape*> shapes;
    for (int i = 0; i < 4; ++i)
        shapes.append(doc.Add(MakeSquare(float(i) * 20, 0, 10, &first)));
    // A group of two inside a group of three: what changes in the inner one has to be seen in the
    // answers of the outer one.
    auto* innerStep = new UndoGroupShapes({shapes[0], shapes[1]});
    doc.Stack()->Push(innerStep);
    GroupShape* inner = innerStep->Group();
    auto* outerStep = new UndoGroupShapes({inner, shapes[2], shapes[3]});
    doc.Stack()->Push(outerStep);
    GroupShape* outer = outerStep->Group();
    // Starts as true, so the call has to clear it itself when the members share a layer.
    bool mixed = true;
    QCOMPARE(outer->CommonLayer(mixed), &first);
    QVERIFY(!mixed);
    QVERIFY(outer->IsFillable());

    // A member's layer changes as the change-of-layer step changes it: the
    // layer is set and the member's tabs are marked.
    shapes[0]->layer = &second;
    shapes[0]->MarkTabsDirty();
    QCOMPARE(inner->CommonLayer(mixed), nullptr);
    QVERIFY(mixed);
    // The outer group has no child of its own on the second layer; it has to learn this from the
    // inner one.
    QCOMPARE(outer->CommonLayer(mixed), nullptr);
    QVERIFY(mixed);
    shapes[0]->layer = &first;
    shapes[0]->MarkTabsDirty();
    QCOMPARE(outer->CommonLayer(mixed), &first);
    QVERIFY(!mixed);

    // An open path joins the inner group, then leaves it.
    PathShape* open = MakePolyline({Point2(0, 50), Point2(10, 60)}, false, &second);
    // The open path changes two answers at once: the group can no longer be filled, and it now
    // spans two layers.
    inner->AddChild(open, false);
    QVERIFY(!outer->IsFillable());
    QCOMPARE(outer->CommonLayer(mixed), nullptr);
    QVERIFY(mixed);
    inner->RemoveChild(open, false);
    // It belonged only to the group and not to the document, so after its removal nobody else
    // deletes it.
    delete open;
    QVERIFY(outer->IsFillable());
    QCOMPARE(outer->CommonLayer(mixed), &first);
    QVERIFY(!mixed);
}

// What grouping a big selection gives is what the one-thread walk gives,
// to the last bit of the group's box: the squares' sizes round, so a box
// united block by block would come out otherwise.
void TestUndoArrange::bigGroupIsTheWalksGroup_data()
{
    // Names one departure from the plain case, which the test applies to the selection or the
    // document. An empty text means all shapes in drawing order, and only this row gets the extra
    // checks at the end of the test.
    QTest::addColumn<QString>("change");
    QTest::newRow("one run") << "";
    QTest::newRow("a shape listed twice") << "twice";
    QTest::newRow("a text on a path") << "text";
    QTest::newRow("array sources") << "array";
    QTest::newRow("a box to work out") << "stale";
    QTest::newRow("another layer in the last block") << "layer";
    QTest::newRow("the selection against the drawing order") << "reversed";
}

void TestUndoArrange::bigGroupIsTheWalksGroup()
{
    QFETCH(QString, change);
    // In blocks of three, 100 shapes make 33 full blocks and one that holds only shape 99, the
    // shape which the row about another layer changes.
    constexpr int n = 100;
    // Squares that walk out of the box every way, so that it keeps growing.
    auto x = [](int i) { return FractionX(i) - float(i * i) * 0.0137f; };
    // The squares climb by 3.3 each, up to about 327 for the last, while the line above moves them
    // to the left faster and faster, by about 134 at the end.
    auto y = [](int i) { return FractionY(i) + float(i) * 3.3f; };
    // The squares' boxes in document order, written anew by each call of outcome() and needed
    // afterwards to unite them by hand.
    std::vector<Rect2> squareBoxes;
    // Everything a user or a later step can see of the outcome, as text.
    auto outcome = [&](bool spread)
    {
        std::optional<SpreadSelectionScope> blocks;
        if (spread)
            blocks.emplace(1, 3);
        CutSetting first;
        CutSetting second;
        DocumentFixture doc;
        QList<Shape*> all;
        squareBoxes.clear();
        for (int i = 0; i < n; ++i)
        {
            CutSetting* layer = change == QLatin1String("layer") && i == n - 1 ? &second : &first;
            all.append(doc.Add(MakeSquare(x(i), y(i), FractionSize(i), layer)));
            squareBoxes.push_back(all.last()->GetBounds());
            all.last()->IsClosed();
        }
        QList<Shape*> given = all;
        // Shape 5 comes a second time at position 60, far from its first place and in another
        // block, so a repeat cannot be noticed by looking at one block.
        if (change == QLatin1String("twice"))
            given.insert(60, all[5]);
        else if (change == QLatin1String("text"))
        {
            auto* text = doc.Add(new TextShape);
            text->pathShape = static_cast<PathShape*>(all[20]);
            LinkShapes(*doc.project, text, all[20]);
            all.append(text);
            // The path is taken out of the selection, so it can come into the group only through
            // the text that runs along it.
            given.removeAt(20);
            given.append(text);
        }
        else if (change == QLatin1String("array"))
        {
            auto* array = doc.Add(new ArrayShape);
            array->SetSources({all[10], all[11]});
            // The array gets a number for the listings but is not part of the selection; only two
            // of its sources are among the shapes to be grouped.
            all.append(array);
        }
        else if (change == QLatin1String("stale"))
            all[30]->InvalidateGeometry();
        else if (change == QLatin1String("reversed"))
            std::reverse(given.begin(), given.end());
        // Writes shapes as their positions in the list, since pointers differ between the two
        // calls. The new group is not in the list and shows as -1.
        auto names = [&](const QList<Shape*>& list)
        {
            QStringList text;
            for (Shape* shape : list)
                text.append(QString::number(all.indexOf(shape)));
            return text.join(u',');
        };
        auto* step = new UndoGroupShapes(given);
        doc.Stack()->Push(step);
        GroupShape* group = step->Group();
        QStringList lines;
        for (int round = 0; round < 2; ++round)
        {
            lines << names(ChildrenOf(group)) << names(doc.TopLevel()) << names(CurrentSelection());
            // The flag and the stored boxes come before GetBounds(), which may refresh them, so a
            // difference in what the step left behind stays visible.
            lines << QString::number(int(group->TestDirty(Shape::BoundsStale)))
                  << ExactBoxText(group->bounds) << ExactBoxText(group->controlBounds)
                  << ExactBoxText(group->GetBounds());
            bool mixed = false;
            CutSetting* common = group->CommonLayer(mixed);
            // Layers become 1, 2 or 0 for none, because each call has its own pair of them at its
            // own addresses.
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(common == &first ? 1 : common == &second ? 2 : 0)
                         .arg(int(mixed))
                         .arg(int(group->IsFillable()))
                         .arg(int(group->IsClosed()));
            lines << QString::number(int(TopLevelListIsWhole(*doc.project)))
                  << QString::number(int(ChildrenAreWhole(group)));
            doc.Stack()->Undo();
            lines << names(doc.TopLevel()) << names(CurrentSelection())
                  << QString::number(int(TopLevelListIsWhole(*doc.project)));
            doc.Stack()->Redo();
        }
        return lines;
    };
    const QStringList serial = outcome(false);
    // Copied now, because the next call clears the list and fills it again.
    const std::vector<Rect2> boxes = squareBoxes;
    const QStringList spread = outcome(true);
    QCOMPARE(spread, serial);
    if (!change.isEmpty())
        return;
    // The fixture tells the orders apart: the squares' boxes united in blocks
    // of three, then the blocks, give another box than the walk's.
    auto box = [&](int i) { return boxes[size_t(i)]; };
    // Unites the boxes one after the other, as the plain walk does.
    Rect2 walked = box(0);
    for (int i = 1; i < n; ++i)
        walked.Unite(box(i));
    Rect2 byBlocks = box(0);
    // Boxes 0 to 2 are united first, then 3 to 5, and so on; the last round takes box 99 alone.
    // Each block's box then joins the whole.
    for (int b = 0; b < n; b += 3)
    {
        Rect2 block = box(b);
        for (int i = b + 1; i < std::min(n, b + 3); ++i)
            block.Unite(box(i));
        byBlocks.Unite(block);
    }
    // If both ways gave the same box, the comparison of the two outcomes could not show a union
    // made in the wrong order.
    QVERIFY(!(walked == byBlocks));
    // Entry 4 is the group's stored box in the first round: children, top level, selection and the
    // stale flag come before it. A line added ahead of it in outcome() would shift this number.
    QCOMPARE(serial.at(4), ExactBoxText(walked));
}

QTEST_MAIN(TestUndoArrange)
#include "tst_undoarrange.moc"
