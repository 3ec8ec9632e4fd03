/*
 * Runs array undo steps through a real undo stack and checks the document after push, undo and
 * redo. Each test builds its own DocumentFixture, links squares into an ArrayShape through the
 * helpers, then compares drawing order, source links, bounds, sent events or the selection. Shape
 * ownership passes between document and undo history, so some tests watch the live shape count as
 * well. The raw pointers the tests keep are usable only while the document or a step still holds
 * the shape.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/undo/UndoArraySteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

namespace
{
// A new array over the shapes, not yet in the document.
ArrayShape* NewArray(const QList<Shape*>& sources, int columns)
{
    // Only columns and column gap are set here. The expected bounds further down rest on this 5 mm
    // gap and on the array starting with a single row.
    auto* array = new ArrayShape;
    array->grid.numCols = columns;
    array->grid.colSpace = 5.0f;
    for (Shape* source : sources)
        array->AddSource(source, false, false);
    return array;
}

ArrayShape* CreateArray(DocumentFixture& doc, const QList<Shape*>& sources, int columns)
{
    ArrayShape* array = NewArray(sources, columns);
    // The step takes over the array, so callers must not delete it. The returned pointer stays
    // good while the document or a step on the stack holds the array.
    doc.Stack()->Push(new UndoEditArray(array));
    return array;
}

// Compared as a whole list, so a missing, repeated or reordered event fails the test.
const QList<int> ArrayEvents{LaserEvent_ShapesChanged, LaserEvent_LayersChanged};

// What the steps themselves sent, without the stack's own repaint and
// history notices.
QList<int> StepEvents(const LaserEventRecorder& events)
{
    // Filters a copy, leaving the recorder's own list untouched.
    QList<int> types = events.types;
    types.removeAll(LaserEvent_Repaint);
    types.removeAll(LaserEvent_UndoStackChanged);
    types.removeAll(LaserEvent_UndoRedoDone);
    return types;
}
} // namespace

class TestUndoArray : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, when the local fixture is already destroyed. A
    // count other than zero means that a shape outlived both the document and its undo steps.
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void createUndoThenNewEditDeletesTheArray();
    void removingEverySourceTakesTheArrayOut();
    void sourceStepsSkipShapesOfOtherArrays();
    void layoutStepLaysOutAgainEachWay();
    void duplicateMoveUndoRedoKeepsTheClones();
};

void TestUndoArray::createUndoThenNewEditDeletesTheArray()
{
    DocumentFixture doc;
    const QList<Shape*> squares = doc.AddSquares(2);
    // Drops the events from adding the squares, so that only those of the create step are
    // compared.
    doc.events.Clear();
    ArrayShape* array = CreateArray(doc, squares, 3);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Create Array"));
    QCOMPARE(doc.TopLevel().last(), array);
    QCOMPARE(squares[0]->ownerArray, array);
    QCOMPARE(squares[1]->ownerArray, array);
    QCOMPARE(StepEvents(doc.events), ArrayEvents);

    const qint32 live = Shape::LiveShapeCount();
    doc.events.Clear();
    doc.Stack()->Undo();
    QVERIFY(!doc.Contains(array));
    QVERIFY(!squares[0]->ownerArray && !squares[1]->ownerArray);
    QCOMPARE(StepEvents(doc.events), ArrayEvents);
    QCOMPARE(Shape::LiveShapeCount(), live); // held by the undone step

    // A new edit discards the undone step, and the array with it.
    doc.Stack()->Push(new UndoMoveShapes(squares[0], Point2(1, 0)));
    // Exactly one shape goes, the array; its former sources stay in the document. From here on the
    // array pointer dangles and must not be read.
    QCOMPARE(Shape::LiveShapeCount(), live - 1);
    QCOMPARE(doc.TopLevel(), squares);
}

void TestUndoArray::removingEverySourceTakesTheArrayOut()
{
    DocumentFixture doc;
    const QList<Shape*> squares = doc.AddSquares(2);
    ArrayShape* array = CreateArray(doc, squares, 2);
    Shape* later = doc.Add(MakeSquare(100, 0, 10));
    // The later shape sits above the array so that a changed position shows up after the undo
    // below.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{squares[0], squares[1], array, later}));

    // One source out: the array stays where it is.
    doc.Stack()->Push(new UndoEditArray(array, {squares[0]}, true));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Remove Array Shapes"));
    QVERIFY(!squares[0]->ownerArray);
    QCOMPARE(array->GetSources(), QList<Shape*>{squares[1]});
    QVERIFY(doc.Contains(array));

    doc.events.Clear();
    doc.Stack()->Push(new UndoEditArray(array, {squares[1]}, true));
    QVERIFY(!doc.Contains(array));
    QVERIFY(array->GetSources().isEmpty() && !squares[1]->ownerArray);
    QCOMPARE(StepEvents(doc.events), ArrayEvents);

    // Undo puts it back at the end of the drawing order with its source.
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{squares[0], squares[1], later, array}));
    QCOMPARE(array->GetSources(), QList<Shape*>{squares[1]});
    QCOMPARE(squares[1]->ownerArray, array);
    doc.Stack()->Undo();
    // The restored source is appended, so the order is now 1, 0 instead of the original 0, 1.
    QCOMPARE(array->GetSources(), (QList<Shape*>{squares[1], squares[0]}));
    QCOMPARE(squares[0]->ownerArray, array);

    // Done again, the steps hold the array when the history goes.
    doc.Stack()->Redo();
    doc.Stack()->Redo();
    QVERIFY(!doc.Contains(array));
    const qint32 live = Shape::LiveShapeCount();
    DestroyUndoStack();
    // With both removals done, the array is outside the document and only the history keeps it
    // alive. Destroying the stack therefore frees that one shape.
    QCOMPARE(Shape::LiveShapeCount(), live - 1);
}

void TestUndoArray::sourceStepsSkipShapesOfOtherArrays()
{
    DocumentFixture doc;
    const QList<Shape*> squares = doc.AddSquares(3);
    ArrayShape* first = CreateArray(doc, {squares[0]}, 2);
    ArrayShape* second = CreateArray(doc, {squares[1]}, 2);

    doc.Stack()->Push(new UndoEditArray(first, {squares[1], squares[2]}, false));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Add Array Shapes"));
    QCOMPARE(squares[1]->ownerArray, second); // already linked: left alone
    QCOMPARE(squares[2]->ownerArray, first);
    QCOMPARE(first->GetSources(), (QList<Shape*>{squares[0], squares[2]}));

    // Undo takes back only what the step added.
    doc.Stack()->Undo();
    QCOMPARE(squares[1]->ownerArray, second);
    QCOMPARE(second->GetSources(), QList<Shape*>{squares[1]});
    QVERIFY(!squares[2]->ownerArray);
    QCOMPARE(first->GetSources(), QList<Shape*>{squares[0]});

    // Removing a shape of another array, or a free one, changes nothing.
    doc.Stack()->Push(new UndoEditArray(first, {squares[1], squares[2]}, true));
    QCOMPARE(squares[1]->ownerArray, second);
    QCOMPARE(first->GetSources(), QList<Shape*>{squares[0]});
    // The step removed nothing, so its undo must not link either listed shape to the first array.
    doc.Stack()->Undo();
    QVERIFY(!squares[2]->ownerArray);
    QCOMPARE(first->GetSources(), QList<Shape*>{squares[0]});
    QCOMPARE(second->GetSources(), QList<Shape*>{squares[1]});
}

void TestUndoArray::layoutStepLaysOutAgainEachWay()
{
    DocumentFixture doc;
    const QList<Shape*> squares = doc.AddSquares(1); // 10 mm square at the origin
    ArrayShape* array = CreateArray(doc, squares, 2);
    QCOMPARE(array->GetBounds(), Rect2(0, 0, 25, 10));

    // The edits go into a separate layout value; the array itself changes only when the step is
    // pushed.
    GridArray layout = array->grid.CopyLayout();
    layout.numCols = 4;
    layout.numRows = 2;
    doc.Stack()->Push(new UndoEditArray(array, layout));
    QCOMPARE(array->grid.numCols, 4);
    // Checked before GetBounds is called, to show that the step itself has already laid the grid
    // out.
    QVERIFY(!array->needsRegeneration);
    // Cells are stored by row, then column: 2 rows of 4.
    QCOMPARE(array->grid.cellTransforms.size(), 2);
    QCOMPARE(array->grid.cellTransforms[0].size(), 4);
    // Width is 4 * 10 + 3 * 5 = 55. Height is 2 * 10 + 5 = 25, with a row gap of 5 that the test
    // never sets.
    QCOMPARE(array->GetBounds(), Rect2(0, 0, 55, 25));

    doc.Stack()->Undo();
    QCOMPARE(array->grid.numCols, 2);
    QCOMPARE(array->grid.cellTransforms.size(), 1);
    QCOMPARE(array->grid.cellTransforms[0].size(), 2);
    QCOMPARE(array->GetBounds(), Rect2(0, 0, 25, 10));

    doc.Stack()->Redo();
    QCOMPARE(array->grid.cellTransforms.size(), 2);
    QCOMPARE(array->GetBounds(), Rect2(0, 0, 55, 25));
}

void TestUndoArray::duplicateMoveUndoRedoKeepsTheClones()
{
    DocumentFixture doc;
    const QList<Shape*> squares = doc.AddSquares(2);
    ArrayShape* original = CreateArray(doc, squares, 3);

    doc.events.Clear();
    // The pointer is kept because the copy is fetched from the step after the push; the stack owns
    // the step.
    auto* duplicate = new UndoDuplicateArray(original);
    doc.Stack()->Push(duplicate);
    ArrayShape* copy = duplicate->NewArray();
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Duplicate Array"));
    QCOMPARE(StepEvents(doc.events), (QList<int>{LaserEvent_SelectionChanged, LaserEvent_DocumentModified,
                                                 LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));
    QVERIFY(copy && copy != original);
    QCOMPARE(doc.TopLevel().last(), copy);
    QCOMPARE(copy->grid.numCols, 3);
    // Keeps its own list of the clones, since undo unlinks them from the copy and they are
    // compared again afterwards.
    const QList<Shape*> clones = copy->GetSources();
    QCOMPARE(clones.size(), 2);
    for (Shape* clone : clones)
    {
        QVERIFY(!squares.contains(clone));
        QCOMPARE(clone->ownerArray, copy);
        QVERIFY(doc.Contains(clone));
    }
    QCOMPARE(CurrentSelection(), clones);
    QCOMPARE(original->GetSources(), squares);

    doc.Stack()->Push(new UndoMoveShapes(clones, Point2(0, 50)));
    // Moving the sources moves the whole array. The two squares span 30 mm, so three columns give
    // 3 * 30 + 2 * 5 = 100.
    QCOMPARE(copy->GetBounds(), Rect2(0, 50, 100, 10));

    // The first undo takes back the move, the second the duplication. The undone steps keep the
    // clones alive, so they can still be read below.
    doc.Stack()->Undo();
    doc.Stack()->Undo();
    QVERIFY(!doc.Contains(copy));
    for (Shape* clone : clones)
    {
        QVERIFY(!doc.Contains(clone));
        QVERIFY(!clone->ownerArray);
    }
    QCOMPARE(CurrentSelection(), squares);

    doc.Stack()->Redo();
    doc.Stack()->Redo();
    QCOMPARE(doc.TopLevel().last(), copy);
    // Redo must bring back the same clone objects, not fresh ones, because the move step refers to
    // them by pointer.
    QCOMPARE(copy->GetSources(), clones);
    for (Shape* clone : clones)
        QCOMPARE(clone->ownerArray, copy);
    QCOMPARE(copy->GetBounds(), Rect2(0, 50, 100, 10));
    QCOMPARE(original->GetSources(), squares);
}

// Supplies main(). The moc output is included after it because the Q_OBJECT class is declared in
// this source file, not in a header.
QTEST_MAIN(TestUndoArray)
#include "tst_undoarray.moc"
