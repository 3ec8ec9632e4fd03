/*
 * Checks that each undo step which adds, deletes, imports, pastes, duplicates or replaces shapes
 * leaves the document right after Push, Undo and Redo. Each test builds a DocumentFixture, fills
 * it, pushes a step on the fixture's stack and compares the top-level list, the selection, the
 * links, the layers' use counts or the array sources with expected values. The larger tests work
 * these values out from plain lists before the push, because the push changes the very flags they
 * read. Steps also own shapes that are out of the document, which the tests follow through
 * Shape::LiveShapeCount.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoTextSteps.h"
#include "support/CanvasFixtures.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <algorithm>
#include <optional>

namespace
{
// A text set on a path, linked both ways and in the document's table.
TextShape* TextOn(DocumentFixture& doc, PathShape* path)
{
    // The text joins the document before it is bound. The pointer to the path is set by hand and
    // LinkShapes gets the text as user and the path as used; the tests check pointer, flags, back
    // pointer and table separately.
    auto* text = doc.Add(new TextShape);
    text->SetText("label");
    text->pathShape = path;
    LinkShapes(*doc.project, text, path);
    return text;
}

// A bound pair has two table entries, one from each end. A missing key gives a null value, so
// losing either entry makes this false.
bool LinkedInTable(const Project& project, Shape* user, Shape* used)
{
    return project.linkTable.value(user) == used && project.linkTable.value(used) == user;
}

} // namespace

// Qt Test runs a slot once for each row made by the slot of the same name ending in _data, and
// once if there is none. Every test makes its own document, so none relies on shapes left by
// another.
class TestUndoShapeList : public QObject
{
    Q_OBJECT

private slots:
    void selectionHolderSetsFlagsAndTells();
    void deleteKeepsLockedAndRestoresOrder_data();
    void deleteKeepsLockedAndRestoresOrder();
    void deleteRestoresEveryPlace_data();
    void deleteRestoresEveryPlace();
    void cutIsNamedCut();
    void deletingAPathUnbindsItsText();
    void deletingATextUnbindsItsPath();
    void deletingTheOnlyArraySourceTakesTheArray();
    void emptiedTextDeletedIsOneStep_data();
    void emptiedTextDeletedIsOneStep();
    void deleteListTakesEmptiedGroupChain();
    void deleteListKeepsGroupsThatStillHoldShapes();
    void addedShapesDieWithTheDiscardedStep();
    void addedShapesBecomeArraySources();
    void manyAddedShapesJoinAndLeaveInOrder_data();
    void manyAddedShapesJoinAndLeaveInOrder();
    void manyDeletedShapesLeaveAndComeBackInOrder_data();
    void manyDeletedShapesLeaveAndComeBackInOrder();
    void importRegistersLinksUnderItsName();
    void pasteCopiesAreMovedUnlockedAndSelected();
    void duplicateUndoSelectsTheOriginals();
    void replaceMovesSelectionAndArraySource();
};

void TestUndoShapeList::selectionHolderSetsFlagsAndTells()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(3);
    // The null in the middle must be dropped, not stored: two shapes are left, in the order given.
    doc.selection.SetSelection({shapes[0], nullptr, shapes[2]});
    QCOMPARE(doc.selection.Shapes(), (QList<Shape*>{shapes[0], shapes[2]}));
    QVERIFY(shapes[0]->IsSelected() && !shapes[1]->IsSelected() && shapes[2]->IsSelected());
    // The whole list of events is compared, so setting two shapes sends one event, not one for
    // each shape.
    QCOMPARE(doc.events.types, QList<int>{LaserEvent_SelectionChanged});

    // Setting a selection replaces the old one: the flags of the first and third shape must be
    // cleared as well as the second one's set.
    SetCurrentSelection({shapes[1]});
    QVERIFY(!shapes[0]->IsSelected() && shapes[1]->IsSelected() && !shapes[2]->IsSelected());
    QCOMPARE(CurrentSelection(), QList<Shape*>{shapes[1]});
}

void TestUndoShapeList::deleteKeepsLockedAndRestoresOrder_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::newRow("given in drawing order") << false;
    QTest::newRow("given back to front") << true;
}

void TestUndoShapeList::deleteKeepsLockedAndRestoresOrder()
{
    QFETCH(bool, reversed);
    DocumentFixture doc;
    const QList<Shape*> all = doc.AddSquares(5); // X A L B Y
    Shape* a = all[1];
    Shape* locked = all[2];
    Shape* b = all[3];
    // The locked shape is both selected and given to the step, so the test shows that deleting
    // passes over it and leaves it selected.
    locked->SetFlag(Shape::Locked);
    doc.selection.SetSelection({a, locked, b});
    QList<Shape*> given{a, locked, b};
    if (reversed)
        std::reverse(given.begin(), given.end());

    doc.events.Clear();
    // The second argument chooses between the names "Delete selection" and "Cut selection"; with
    // the last one true the layers are announced as changed too. The stack takes over the step.
    doc.Stack()->Push(new UndoDeleteShapes(given, false, true));
    // From X A L B Y only A and B go, leaving X L Y, whichever way round the list was given.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{all[0], locked, all[4]}));
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{locked});
    QVERIFY(locked->IsSelected());
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Delete selection"));
    // Just the first three events are compared, so further ones may follow without failing the
    // test.
    QCOMPARE(doc.events.types.mid(0, 3),
             (QList<int>{LaserEvent_SelectionChanged, LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), all);
    QVERIFY(a->IsSelected() && b->IsSelected() && locked->IsSelected());
    // Only the size is checked, because the order depends on the row: the shape that stayed comes
    // first, then the others as given, so L A B or, reversed, L B A.
    QCOMPARE(doc.selection.Shapes().size(), 3);

    // Redo and undo again land in the same places.
    doc.Stack()->Redo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{all[0], locked, all[4]}));
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), all);
}

// Shapes that follow one another leave and come back together: whatever the
// order they are given in, the gaps, locks and links among them, Undo puts
// every shape back in its place and gives the deleted ones back to the
// selection in the order they were given, after those that stayed.
void TestUndoShapeList::deleteRestoresEveryPlace_data()
{
    // Each letter stands for one shape, so "BCDE" is the second to the fifth in drawing order. The
    // order of the letters matters in the first two columns; the third is just searched for each
    // name.
    QTest::addColumn<QString>("given");    // of A..H; P is a path, T the text on it
    QTest::addColumn<QString>("selected"); // the selection, in its order
    QTest::addColumn<QString>("locked");
    QTest::newRow("a run in drawing order, all selected") << "BCDE" << "BCDE" << "";
    QTest::newRow("the whole document") << "ABCDEFGH" << "ABCDEFGH" << "";
    QTest::newRow("runs with gaps") << "ABDEGH" << "ABDEGH" << "";
    QTest::newRow("back to front") << "HGFEDCBA" << "ABCDEFGH" << "";
    // C stays, so the document becomes A C F G H. After Undo the selection is C B D E: first the
    // one that never left, then the rest as given.
    QTest::newRow("a locked shape in a run") << "BCDE" << "BCDE" << "C";
    // Selected as F D but given as C D E F, the two come back as D F, since the given order
    // decides.
    QTest::newRow("some selected, in another order") << "CDEF" << "FD" << "";
    QTest::newRow("a path with its text in a run") << "CDEF" << "CDEF" << "";
}

void TestUndoShapeList::deleteRestoresEveryPlace()
{
    QFETCH(QString, given);
    QFETCH(QString, selected);
    QFETCH(QString, locked);
    // The row's name switches the text on, so a new or renamed row must hold the word "text" only
    // if it wants E to be a text.
    const bool withText = QString(QTest::currentDataTag()).contains("text");
    // Declared before the document and so destroyed after it: the squares point to this layer and
    // count themselves in it.
    CutSetting layer;
    DocumentFixture doc;
    QList<Shape*> all;
    for (int i = 0; i < 8; ++i)
    {
        const QChar name(u'A' + i);
        // E is made at i = 4, when D is already in the list at index 3 and can be bound to.
        if (withText && name == u'E')
        {
            // D is the path the text E is set on.
            all.append(TextOn(doc, static_cast<PathShape*>(all.at(3))));
            // The text skips the layer and the lock below, which is why only seven squares count
            // on the layer in that row.
            continue;
        }
        all.append(doc.Add(MakeSquare(float(i) * 20, float(i), 10, &layer)));
        all.last()->SetFlag(Shape::Locked, locked.contains(name));
    }
    // Each square in the document holds a use of its layer.
    const int squares = withText ? 7 : 8;
    QCOMPARE(layer.refCount, squares);
    const QList<Shape*> shapes = ShapesNamed(all, given);
    doc.selection.SetSelection(ShapesNamed(all, selected));
    // The result is dropped. Asking for the bounds before the delete gives the comparison after
    // Undo a chance to catch bounds kept from an earlier state of the selection.
    doc.selection.List().Bounds();
    QList<Shape*> deleted;
    QList<Shape*> kept;
    // Walking the shapes in document order gives both lists that order. For "ABDEGH" this makes
    // kept C F.
    for (Shape* shape : all)
        (shapes.contains(shape) && !shape->IsLocked() ? deleted : kept).append(shape);
    QList<Shape*> staying;
    QList<Shape*> back;
    // Those that stay keep the order of the selection, so this walks the selected names and not
    // the document.
    for (Shape* shape : ShapesNamed(all, selected))
        if (!deleted.contains(shape))
            staying.append(shape);
    // The selected flag has to be read before the push, which clears it on the deleted shapes.
    // Read later, this list would be empty.
    for (Shape* shape : shapes)
        if (deleted.contains(shape) && shape->IsSelected())
            back.append(shape);

    doc.Stack()->Push(new UndoDeleteShapes(shapes, false, true));
    // The first round checks what Push did, the second what Redo did; both must give the same
    // state.
    for (int round = 0; round < 2; ++round)
    {
        QCOMPARE(doc.TopLevel(), kept);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QCOMPARE(CurrentSelection(), staying);
        // Only deleted shapes on this layer are taken off. With the text in the run, C D E F go
        // but E has another layer value, so 7 falls to 4; with C locked, B D E go and 8 falls to
        // 5.
        QCOMPARE(layer.refCount, squares - int(std::count_if(deleted.cbegin(), deleted.cend(),
                                                             [&](Shape* s) { return s->layer == &layer; })));
        for (Shape* shape : deleted)
        {
            QVERIFY(!doc.project->IsLinkedAtTopLevel(shape));
            QVERIFY(!shape->IsSelected());
        }
        // The binding is undone even when path and text leave together.
        if (withText)
            QCOMPARE(static_cast<TextShape*>(all.at(4))->pathShape, nullptr);

        doc.Stack()->Undo();
        QCOMPARE(doc.TopLevel(), all);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QCOMPARE(layer.refCount, squares);
        QCOMPARE(CurrentSelection(), staying + back);
        // Both sides measure the same selection, once through the selection's own function and
        // once straight from its shapes, so they differ if the first is out of date.
        QCOMPARE(CurrentSelectionBounds(), GetShapeListBounds(CurrentSelection()));
        if (withText)
        {
            QCOMPARE(static_cast<TextShape*>(all.at(4))->pathShape, all.at(3));
            QVERIFY(LinkedInTable(*doc.project, all.at(4), all.at(3)));
        }
        doc.Stack()->Redo();
    }
}

void TestUndoShapeList::cutIsNamedCut()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(1);
    // Cutting with the last argument false: the name changes and no change of layers is announced.
    doc.Stack()->Push(new UndoDeleteShapes(shapes, true, false));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Cut selection"));
    QVERIFY(!doc.events.types.contains(LaserEvent_LayersChanged));
}

void TestUndoShapeList::deletingAPathUnbindsItsText()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePolyline({Point2(0, 0), Point2(50, 0)}, false));
    TextShape* text = TextOn(doc, path);

    // Here a single shape is given instead of a list. The text stays in the document but must no
    // longer point to a path that has left it.
    doc.Stack()->Push(new UndoDeleteShapes(path, true));
    QVERIFY(!doc.Contains(path));
    QCOMPARE(text->pathShape, nullptr);
    QVERIFY(!text->TestFlag(Shape::UsesLink));
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
    QCOMPARE(path->usedBy, nullptr);
    // Both entries of the pair have to go; an entry left under either shape would fail here.
    QVERIFY(doc.project->linkTable.isEmpty());

    // Undo must restore all five parts of the binding: pointer, back pointer, both flags and the
    // table. The second round repeats this after a Redo.
    for (int round = 0; round < 2; ++round)
    {
        doc.Stack()->Undo();
        QVERIFY(doc.Contains(path));
        // The cast gives both sides of the comparison the same pointer type.
        QCOMPARE(text->pathShape, static_cast<Shape*>(path));
        QVERIFY(text->TestFlag(Shape::UsesLink));
        QCOMPARE(path->usedBy, static_cast<Shape*>(text));
        QVERIFY(path->TestFlag(Shape::UsedByLink));
        QVERIFY(LinkedInTable(*doc.project, text, path));
        doc.Stack()->Redo();
        QCOMPARE(text->pathShape, nullptr);
        QVERIFY(doc.project->linkTable.isEmpty());
    }
}

// The other direction: the path stays and the text goes, so it is the path's back pointer and flag
// that must be cleared, then set again by Undo.
void TestUndoShapeList::deletingATextUnbindsItsPath()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePolyline({Point2(0, 0), Point2(50, 0)}, false));
    TextShape* text = TextOn(doc, path);
    doc.Stack()->Push(new UndoDeleteShapes(text, true));
    QVERIFY(!doc.Contains(text));
    QCOMPARE(path->usedBy, nullptr);
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
    QVERIFY(doc.project->linkTable.isEmpty());
    doc.Stack()->Undo();
    QCOMPARE(text->pathShape, static_cast<Shape*>(path));
    QCOMPARE(path->usedBy, static_cast<Shape*>(text));
    QVERIFY(LinkedInTable(*doc.project, text, path));
}

void TestUndoShapeList::deletingTheOnlyArraySourceTakesTheArray()
{
    DocumentFixture doc;
    Shape* before = doc.Add(MakeSquare(-30, 0, 5));
    Shape* source = doc.Add(MakeSquare(0, 0, 10));
    auto* array = doc.Add(new ArrayShape);
    // This makes the array depend on one square and gives that square its owner, so deleting the
    // square leaves the array with nothing to repeat.
    array->SetSources({source});

    doc.Stack()->Push(new UndoDeleteShapes(source, true));
    // The array was not given to the step, yet it leaves with its last source.
    QCOMPARE(doc.TopLevel(), QList<Shape*>{before});
    QVERIFY(array->GetSources().isEmpty());
    QCOMPARE(source->ownerArray, nullptr);

    doc.Stack()->Undo();
    // Both come back in their old places, and the ties between them are set again in both
    // directions.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{before, source, array}));
    QCOMPARE(array->GetSources(), QList<Shape*>{source});
    QCOMPARE(source->ownerArray, array);

    // The step that holds the array out of the document deletes it with the
    // shape: no shape is left over once everything is gone.
    doc.Stack()->Redo();
    // Counted after Redo, when the step holds the square and the array. Destroying the stack frees
    // these two, so the count falls by 2; the square named before is still in the document.
    const qint32 live = Shape::LiveShapeCount();
    DestroyUndoStack();
    QCOMPARE(Shape::LiveShapeCount(), live - 2);
}

void TestUndoShapeList::emptiedTextDeletedIsOneStep_data()
{
    // The steps column is the number of entries expected once the text has been changed and then
    // deleted.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("steps");
    QTest::newRow("emptied") << QString() << 1;
    // A text of nothing but blanks and line breaks counts as emptied, so it behaves like the row
    // above.
    QTest::newRow("only spaces left") << QString("  \n ") << 1;
    QTest::newRow("text left") << QString("x") << 2;
}

void TestUndoShapeList::emptiedTextDeletedIsOneStep()
{
    QFETCH(QString, typed);
    QFETCH(int, steps);
    DocumentFixture doc;
    auto* text = doc.Add(new TextShape);
    text->SetText("old words");
    doc.selection.SetSelection({text});

    doc.Stack()->Push(new UndoChangeTextString(text, typed));
    QCOMPARE(text->Str, typed);
    // If the edit left nothing to read, the delete takes the edit's place as a single entry. With
    // "x" left, the two remain separate.
    doc.Stack()->Push(new UndoDeleteShapes(CurrentSelection(), false, true));
    QCOMPARE(doc.Stack()->UndoList().Count(), steps);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Delete selection"));

    doc.Stack()->Undo();
    QVERIFY(doc.Contains(text));
    // One Undo is made in each row. With one step it brings back "old words"; with two it takes
    // back only the delete, so the text still reads "x".
    QCOMPARE(text->Str, steps == 1 ? QString("old words") : typed);
    QVERIFY(text->IsSelected());
}

void TestUndoShapeList::deleteListTakesEmptiedGroupChain()
{
    DocumentFixture doc;
    Shape* front = doc.Add(MakeSquare(50, 0, 5));
    auto* outer = new GroupShape;
    auto* inner = new GroupShape;
    PathShape* shape = MakeSquare(0, 0, 10);
    inner->AddChild(shape, true);
    outer->AddChild(inner, true);
    // Inserted this way, the group goes ahead of the square that was added first, as the list
    // expected after Undo shows.
    doc.project->InsertShape(outer, true, nullptr);
    doc.selection.SetSelection({outer, front});

    // Only the innermost shape is given. Without it inner is empty, and without inner so is outer,
    // so the whole chain leaves the document.
    doc.Stack()->Push(new UndoDeleteListOfShapes({shape}));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Delete shapes"));
    QCOMPARE(doc.TopLevel(), QList<Shape*>{front});
    QCOMPARE(inner->ChildCount(), 0);
    // A group removed for being empty must leave the selection as well, though the caller never
    // named it.
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{front});

    // The chain has to be rebuilt at each level: outer ahead of front, inner in outer and the
    // shape in inner with its parent set.
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{outer, front}));
    QCOMPARE(outer->FirstChild(), static_cast<Shape*>(inner));
    QCOMPARE(inner->FirstChild(), static_cast<Shape*>(shape));
    QCOMPARE(shape->parent, inner);
    QVERIFY(outer->IsSelected());
}

void TestUndoShapeList::deleteListKeepsGroupsThatStillHoldShapes()
{
    DocumentFixture doc;
    auto* group = new GroupShape;
    PathShape* a = MakeSquare(0, 0, 10);
    PathShape* b = MakeSquare(20, 0, 10);
    PathShape* c = MakeSquare(40, 0, 10);
    for (PathShape* p : {a, b, c})
        group->AddChild(p, true);
    doc.Add(group);
    Shape* loose = doc.Add(MakeSquare(80, 0, 10));

    // One shape comes from inside a group and one from the top level, so a single step must put
    // each back in its own list.
    doc.Stack()->Push(new UndoDeleteListOfShapes({b, loose}));
    QCOMPARE(doc.TopLevel(), QList<Shape*>{group});
    // Two of three members are left, so the group stays in the document.
    QCOMPARE(group->ChildCount(), 2);
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{group, loose}));
    QList<Shape*> children;
    for (Shape* child : group->Children())
        children.append(child);
    // The middle member has to return between its neighbours; putting it at the end would give a,
    // c, b.
    QCOMPARE(children, (QList<Shape*>{a, b, c}));
}

void TestUndoShapeList::addedShapesDieWithTheDiscardedStep()
{
    DocumentFixture doc;
    // Counted before the two squares are made, so every number below is relative to a document
    // without them.
    const qint32 live = Shape::LiveShapeCount();
    doc.Stack()->Push(new UndoAddNewShapes({MakeSquare(0, 0, 10), MakeSquare(20, 0, 10)}, nullptr, true));
    QCOMPARE(doc.TopLevel().size(), 2);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Add new shapes"));
    doc.Stack()->Undo();
    QVERIFY(doc.TopLevel().isEmpty());
    // After Undo the squares are out of the document but alive, because Redo needs them: the step
    // owns them now.
    QCOMPARE(Shape::LiveShapeCount(), live + 2);
    // A push discards the steps waiting to be redone, here the one that added the squares, and
    // they are freed with it. What the new step does is of no matter.
    doc.Stack()->Push(new UndoChangeSelection(QList<Shape*>()));
    QCOMPARE(Shape::LiveShapeCount(), live);
}

void TestUndoShapeList::addedShapesBecomeArraySources()
{
    DocumentFixture doc;
    auto* array = doc.Add(new ArrayShape);
    PathShape* a = MakeSquare(0, 0, 10);
    PathShape* b = MakeSquare(20, 0, 10);
    // With an array given, the new shapes become its sources in the order given, and each gets it
    // as owner. Undo must clear both sides.
    doc.Stack()->Push(new UndoAddNewShapes({a, b}, array, false));
    QCOMPARE(array->GetSources(), (QList<Shape*>{a, b}));
    QCOMPARE(a->ownerArray, array);
    doc.Stack()->Undo();
    QVERIFY(array->GetSources().isEmpty());
    QCOMPARE(a->ownerArray, nullptr);
    doc.Stack()->Redo();
    QCOMPARE(b->ownerArray, array);
}

void TestUndoShapeList::manyAddedShapesJoinAndLeaveInOrder_data()
{
    QTest::addColumn<bool>("withGroup");
    QTest::newRow("plain paths") << false;
    QTest::newRow("a group among them") << true;
}

// Enough new shapes to be spread over threads: they follow the shapes there
// in their order, each layer counts its shapes (a group its members), and
// Undo takes them out with no neighbours left, the counts back.
void TestUndoShapeList::manyAddedShapesJoinAndLeaveInOrder()
{
    QFETCH(bool, withGroup);
    auto a = MakeLayer(Qt::red, 1);
    auto b = MakeLayer(Qt::green, 2);
    DocumentFixture doc;
    // One square on the first layer and one on none. The first keeps that layer in use when the
    // added shapes are gone, which the counts below rely on.
    const QList<Shape*> before{doc.Add(MakeSquare(0, 0, 10, a.get())), doc.Add(MakeSquare(20, 0, 10))};
    constexpr int n = 70000;
    QList<Shape*> added;
    int onA = 0;
    int onB = 0;
    for (int i = 0; i < n; ++i)
    {
        // The layers take turns: first, second, none. Of 70000 shapes, 23334 fall to the first
        // layer and 23333 to the second.
        CutSetting* layer = i % 3 == 0 ? a.get() : i % 3 == 1 ? b.get() : nullptr;
        // The group replaces the shape at index 35000, which would have had no layer since 35000 %
        // 3 is 2. Its two members add one use to each layer, giving 23335 and 23334.
        if (withGroup && i == n / 2)
        {
            auto* group = new GroupShape;
            group->AddChild(MakeSquare(0, 40, 5, a.get()), false);
            group->AddChild(MakeSquare(10, 40, 5, b.get()), false);
            added.append(group);
            ++onA;
            ++onB;
            continue;
        }
        added.append(MakeSquare(float(i % 100) * 20, float(i / 100) * 20, 10, layer));
        onA += layer == a.get() ? 1 : 0;
        onB += layer == b.get() ? 1 : 0;
    }
    // Set by hand once the shapes exist and before the push, so that a change in priority or a
    // raised flag is the step's doing.
    a->priority = 4;
    b->priority = 5;
    a->tabsDirty = false;
    b->tabsDirty = false;
    doc.Stack()->Push(new UndoAddNewShapes(added, nullptr, false));
    auto joined = [&]
    {
        QCOMPARE(doc.TopLevel(), before + added);
        QCOMPARE(doc.project->shapes.Count(), int(before.size() + added.size()));
        // The extra 1 is the square that was there before; the second layer has no such square.
        QCOMPARE(a->refCount, 1 + onA);
        QCOMPARE(b->refCount, onB);
        QVERIFY(a->tabsDirty && b->tabsDirty);
    };
    joined();
    // Lowered again, or the check after Undo would pass on what Push left behind.
    a->tabsDirty = false;
    b->tabsDirty = false;
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), before);
    QCOMPARE(doc.project->shapes.Count(), int(before.size()));
    QVERIFY(std::all_of(added.cbegin(), added.cend(), [](const Shape* s) { return !s->prev && !s->next; }));
    QCOMPARE(a->refCount, 1);
    QCOMPARE(b->refCount, 0);
    QVERIFY(a->tabsDirty && b->tabsDirty);
    // A layer left with no shapes loses its place in the order.
    QCOMPARE(a->priority, 4);
    // Its count fell to 0, so the place becomes -1, while the first layer still has a user and
    // keeps 4.
    QCOMPARE(b->priority, -1);
    doc.Stack()->Redo();
    joined();
}

void TestUndoShapeList::manyDeletedShapesLeaveAndComeBackInOrder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("spread"); // the given list read in blocks
    // Every kind of change runs with and without blocks, which makes twelve rows. An empty change
    // matches none of the branches in the test, so the document is left plain.
    for (const bool spread : {false, true})
    {
        const char* suffix = spread ? ", read in blocks" : "";
        QTest::addRow("the whole document%s", suffix) << "" << spread;
        QTest::addRow("some selected%s", suffix) << "some selected" << spread;
        QTest::addRow("a group among them%s", suffix) << "group" << spread;
        QTest::addRow("one given twice%s", suffix) << "twice" << spread;
        QTest::addRow("a gap%s", suffix) << "gap" << spread;
        QTest::addRow("a locked one%s", suffix) << "locked" << spread;
    }
}

// Enough shapes to be taken out on several threads: they leave with no
// neighbours, each layer gives up its uses (one left with none its place
// in the order), the selection loses them; Undo puts each back in its
// place and selection, the counts back.
void TestUndoShapeList::manyDeletedShapesLeaveAndComeBackInOrder()
{
    QFETCH(QString, change);
    QFETCH(bool, spread);
    // Held in an optional so that, once made, the scope lasts to the end of the test and not just
    // to the end of the if.
    std::optional<SpreadSelectionScope> blocks;
    if (spread)
        blocks.emplace(1, 4096);
    auto a = MakeLayer(Qt::red, 1);
    auto b = MakeLayer(Qt::green, 2);
    DocumentFixture doc;
    // This square is never given to the step, so the first layer stays in use throughout.
    Shape* front = doc.Add(MakeSquare(0, -40, 10, a.get()));
    constexpr int n = 70000;
    QList<Shape*> all;
    for (int i = 0; i < n; ++i)
    {
        CutSetting* layer = i % 3 == 0 ? a.get() : i % 3 == 1 ? b.get() : nullptr;
        if (change == QLatin1String("group") && i == n / 2)
        {
            auto* group = new GroupShape;
            group->AddChild(MakeSquare(0, 40, 5, a.get()), false);
            group->AddChild(MakeSquare(10, 40, 5, b.get()), false);
            all.append(doc.Add(group));
            continue;
        }
        all.append(doc.Add(MakeSquare(float(i % 100) * 20, float(i / 100) * 20, 10, layer)));
    }
    Shape* back = doc.Add(MakeSquare(0, 4000, 10));
    const QList<Shape*> document = QList<Shape*>{front} + all + QList<Shape*>{back};
    QList<Shape*> given = all;
    // The shape at index 7 is named again near the end, making 70001 entries for 70000 shapes. It
    // must be taken out once, at its first mention.
    if (change == QLatin1String("twice"))
        given.insert(n - 5, all[7]);
    else if (change == QLatin1String("gap"))
        given.removeAt(n / 3);
    else if (change == QLatin1String("locked"))
        all[n / 4]->SetFlag(Shape::Locked);
    // The expected result follows the given order, skips locked shapes and takes repeats once. The
    // set keeps each lookup short; searching a list of 70000 for every shape would take billions
    // of comparisons.
    QList<Shape*> deleted;
    QSet<Shape*> gone;
    for (Shape* shape : given)
        if (!shape->IsLocked() && !gone.contains(shape))
        {
            deleted.append(shape);
            gone.insert(shape);
        }
    QList<Shape*> kept;
    for (Shape* shape : document)
        if (!gone.contains(shape))
            kept.append(shape);
    // Selected: every deleted shape, or every tenth of them and the front.
    QList<Shape*> selected;
    // Every tenth of 70000 makes 7000, plus the front square, which is not deleted and so must
    // still be selected after the push.
    if (change == QLatin1String("some selected"))
    {
        selected.append(front);
        for (qsizetype i = 0; i < deleted.size(); i += 10)
            selected.append(deleted[i]);
    }
    else
        selected = deleted;
    doc.selection.SetSelection(selected);
    const QSet<Shape*> chosen(selected.cbegin(), selected.cend());
    QList<Shape*> staying;
    QList<Shape*> reselected;
    for (Shape* shape : selected)
        if (!gone.contains(shape))
            staying.append(shape);
    // Without this set the shape given twice would be expected twice in the selection.
    QSet<Shape*> met;
    for (Shape* shape : given)
        if (gone.contains(shape) && chosen.contains(shape) && !met.contains(shape))
        {
            reselected.append(shape);
            met.insert(shape);
        }
    // A group's uses are counted through its members, one level down, which is as deep as the
    // groups built here go.
    auto uses = [&](const QList<Shape*>& shapes, const CutSetting* layer)
    {
        int count = 0;
        for (const Shape* shape : shapes)
        {
            if (shape->GetType() == ShapeType_Group)
                for (const Shape* child : static_cast<const GroupShape*>(shape)->Children())
                    count += child->layer == layer ? 1 : 0;
            else
                count += shape->layer == layer ? 1 : 0;
        }
        return count;
    };
    const int onA = uses(document, a.get());
    const int onB = uses(document, b.get());
    // The counts are checked before the push, so a wrong start is not blamed on the step.
    QCOMPARE(a->refCount, onA);
    QCOMPARE(b->refCount, onB);
    a->priority = 4;
    b->priority = 5;
    a->tabsDirty = false;
    b->tabsDirty = false;

    doc.Stack()->Push(new UndoDeleteShapes(given, false, true));
    for (int round = 0; round < 2; ++round)
    {
        QCOMPARE(doc.TopLevel(), kept);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QVERIFY(std::all_of(deleted.cbegin(), deleted.cend(),
                            [](const Shape* s) { return !s->prev && !s->next && !s->IsSelected(); }));
        QCOMPARE(CurrentSelection(), staying);
        QCOMPARE(a->refCount, uses(kept, a.get()));
        QCOMPARE(b->refCount, uses(kept, b.get()));
        QVERIFY(a->tabsDirty && b->tabsDirty);
        // The front square keeps a use of the first layer.
        QCOMPARE(a->priority, 4);
        // Only the row with a locked shape keeps 5: index 17500 is on the second layer, as 17500 %
        // 3 is 1. In the others that layer has no use left; the shape left out by the gap row,
        // index 23333, has no layer.
        QCOMPARE(b->priority, uses(kept, b.get()) == 0 ? -1 : 5);
        // Put back by hand, so that the -1 expected in the next round must come from Redo.
        b->priority = 5;

        doc.Stack()->Undo();
        QCOMPARE(doc.TopLevel(), document);
        QVERIFY(TopLevelListIsWhole(*doc.project));
        QCOMPARE(a->refCount, onA);
        QCOMPARE(b->refCount, onB);
        QCOMPARE(CurrentSelection(), staying + reselected);
        QVERIFY(std::all_of(reselected.cbegin(), reselected.cend(), [](const Shape* s) { return s->IsSelected(); }));
        // Lowered before Redo, since the next round checks that the flags are raised again.
        a->tabsDirty = false;
        b->tabsDirty = false;
        doc.Stack()->Redo();
    }
}

void TestUndoShapeList::importRegistersLinksUnderItsName()
{
    DocumentFixture doc;
    PathShape* path = MakePolyline({Point2(0, 0), Point2(50, 0)}, false);
    auto* text = new TextShape;
    // The binding is made by hand, with pointers and flags but no table entry, like shapes that
    // have not been in a document yet. Registering them is left to the step.
    text->pathShape = path;
    text->SetFlag(Shape::UsesLink);
    path->SetFlag(Shape::UsedByLink);
    path->usedBy = text;
    auto* group = new GroupShape;
    group->AddChild(path, true);

    // The path is inside the group, so only the text is a top-level shape; the pair still has to
    // reach the table. The step shows the name it was given.
    doc.Stack()->Push(new UndoImportShape({group, text}, "Import drawing", nullptr));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Import drawing"));
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{group, text}));
    QVERIFY(LinkedInTable(*doc.project, text, path));
    doc.Stack()->Undo();
    QVERIFY(doc.TopLevel().isEmpty());
    // Taking the import back must remove the table's entries too, as both shapes have left the
    // document.
    QVERIFY(doc.project->linkTable.isEmpty());
}

void TestUndoShapeList::pasteCopiesAreMovedUnlockedAndSelected()
{
    DocumentFixture doc;
    Shape* selected = doc.Add(MakeSquare(100, 100, 5));
    doc.selection.SetSelection({selected});
    // The clipboard's shapes are not in the document.
    std::unique_ptr<PathShape> clip(MakeSquare(0, 0, 10));
    // The lock is on the clipboard's shape, so the check further down proves that the copies are
    // unlocked.
    clip->SetFlag(Shape::Locked);

    // The pointer is kept to ask for the copies later. The stack owns the step, so it may be read
    // only while the stack still holds it.
    auto* first = new UndoPasteShapes({clip.get()}, Point2(5, 7));
    doc.Stack()->Push(first);
    auto* second = new UndoPasteShapes({clip.get()}, Point2(5, 7));
    doc.Stack()->Push(second);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Paste selection"));
    // value(0) gives null for an empty list, which the check below turns into a plain failure.
    Shape* a = first->Clones().value(0);
    Shape* b = second->Clones().value(0);
    QVERIFY(a && b && a != b);
    for (Shape* copy : {a, b})
    {
        QVERIFY(!copy->IsLocked());
        // Both copies end at the same offset: the second paste starts again from the clipboard's
        // shape and does not add to the first.
        QCOMPARE(copy->transform.dx, 5.0f);
        QCOMPARE(copy->transform.dy, 7.0f);
    }
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{b});
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{selected, a, b}));

    doc.Stack()->Undo();
    // Each step remembers the selection it replaced, so two Undos go from the second copy to the
    // first and then to the square selected at the start.
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{a});
    doc.Stack()->Undo();
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{selected});
    QCOMPARE(doc.TopLevel(), QList<Shape*>{selected});
}

void TestUndoShapeList::duplicateUndoSelectsTheOriginals()
{
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(2);
    doc.selection.SetSelection(shapes);
    auto* step = new UndoDuplicateShapes(shapes);
    doc.Stack()->Push(step);
    QCOMPARE(step->Clones().size(), 2);
    QCOMPARE(doc.selection.Shapes(), step->Clones());
    QCOMPARE(doc.TopLevel().size(), 4);
    // A duplicate keeps the transform of its source, so it lies exactly over it.
    QCOMPARE(step->Clones().at(0)->transform, shapes.at(0)->transform);
    doc.Stack()->Undo();
    QCOMPARE(doc.selection.Shapes(), shapes);
    QCOMPARE(doc.TopLevel(), shapes);
}

void TestUndoShapeList::replaceMovesSelectionAndArraySource()
{
    DocumentFixture doc;
    Shape* behind = doc.Add(MakeSquare(-20, 0, 5));
    Shape* old = doc.Add(MakeSquare(0, 0, 10));
    Shape* front = doc.Add(MakeSquare(20, 0, 5));
    auto* array = doc.Add(new ArrayShape);
    array->SetSources({old});
    doc.selection.SetSelection({old});
    PathShape* replacement = MakeSquare(0, 0, 12);

    doc.events.Clear();
    doc.Stack()->Push(new UndoReplaceShapes({old}, {replacement}, "Close Shapes"));
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Close Shapes"));
    // The new shape takes the place of the old one between its neighbours and is not added at the
    // end.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, replacement, front, array}));
    QVERIFY(replacement->IsSelected() && !old->IsSelected());
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{replacement});
    // The array must follow the exchange; otherwise it would go on repeating a shape that is no
    // longer in the document.
    QCOMPARE(array->GetSources(), QList<Shape*>{replacement});
    QCOMPARE(replacement->ownerArray, array);

    // The old shape is still alive in the step, so Undo puts back the same object with its place,
    // selection and owner.
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, old, front, array}));
    QVERIFY(old->IsSelected() && !replacement->IsSelected());
    QCOMPARE(array->GetSources(), QList<Shape*>{old});
    QCOMPARE(old->ownerArray, array);
}

// The class is declared in a source file, so its generated meta-object code has to be included at
// the end.
QTEST_MAIN(TestUndoShapeList)
#include "tst_undoshapelist.moc"
