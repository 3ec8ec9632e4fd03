/*
 * Checks when the two print-and-cut targets survive a validation and when both are dropped
 * together. Each data row sets one or two targets on squares, pushes at most one undoable change
 * to the document, calls Validate, and reads the outcome from the targets, the two callbacks and
 * the recorded document events. The change has to come after SetTarget, because validation
 * compares the shapes with what was stored there.
 */
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "support/DocumentFixture.h"

#include <QtTest>

class TestPrintAndCutTargets : public QObject
{
    Q_OBJECT

private slots:
    void validate_data();
    void validate();
};

void TestPrintAndCutTargets::validate_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("setSecond");
    QTest::addColumn<bool>("kept"); // both targets as they were, no reset
    QTest::newRow("nothing moved") << "none" << true << true;
    QTest::newRow("a third shape moved") << "move other" << true << true;
    QTest::newRow("second moved by 0.001") << "move second" << true << false;
    QTest::newRow("first moved by 0.001") << "move first" << true << false;
    QTest::newRow("first deleted") << "delete first" << true << false;
    QTest::newRow("second deleted") << "delete second" << true << false;
    // With one target set, a move of its shape is tolerated, but the next row shows that deleting
    // the shape still resets.
    QTest::newRow("only the first set, moved") << "move first" << false << true;
    QTest::newRow("only the first set, deleted") << "delete first" << false << false;
}

void TestPrintAndCutTargets::validate()
{
    QFETCH(QString, change);
    QFETCH(bool, setSecond);
    QFETCH(bool, kept);
    DocumentFixture doc;
    const QList<Shape*> shapes = doc.AddSquares(3);
    PrintAndCutTargets targets;
    QList<QPair<bool, bool>> checks;
    int refreshes = 0;
    targets.setActionsChecked = [&](bool a, bool b) { checks.append({a, b}); };
    targets.refreshIndicators = [&]() { ++refreshes; };
    targets.SetTarget(0, shapes[0]);
    if (setSecond)
        targets.SetTarget(1, shapes[1]);
    QCOMPARE(targets.first.centre, Point2(5, 5));

    const Point2 step(0.001f, 0.0f);
    if (change == "move other")
        doc.Stack()->Push(new UndoMoveShapes(shapes[2], step));
    else if (change == "move first")
        doc.Stack()->Push(new UndoMoveShapes(shapes[0], step));
    else if (change == "move second")
        doc.Stack()->Push(new UndoMoveShapes(shapes[1], step));
    else if (change == "delete first")
        doc.Stack()->Push(new UndoDeleteShapes(shapes[0], false));
    else if (change == "delete second")
        doc.Stack()->Push(new UndoDeleteShapes(shapes[1], false));

    // Pushing the change may record events of its own; clearing them leaves just those of Validate
    // for the comparisons below.
    doc.events.Clear();
    // The test also fails if this message never arrives, so the row proves that the reset branch
    // ran.
    if (!kept)
        QTest::ignoreMessage(QtDebugMsg, "validate reset");
    targets.Validate();
    if (kept)
    {
        // Exactly one report for the whole run, so SetTarget must not call setActionsChecked
        // itself.
        QCOMPARE(checks, (QList<QPair<bool, bool>>{{true, setSecond}}));
        QVERIFY(targets.first.valid);
        QCOMPARE(targets.second.valid, setSecond);
        QCOMPARE(targets.first.shape, shapes[0]);
        QCOMPARE(refreshes, 0);
        QVERIFY(doc.events.types.isEmpty());
    }
    else
    {
        // Both withdrawn and cleared, both actions unchecked, a repaint.
        QCOMPARE(checks.last(), qMakePair(false, false));
        QVERIFY(!targets.first.valid && !targets.second.valid);
        QVERIFY(!targets.first.shape && !targets.second.shape);
        QCOMPARE(refreshes, 1);
        QCOMPARE(doc.events.types, QList<int>{LaserEvent_Repaint});
    }
}

QTEST_MAIN(TestPrintAndCutTargets)
#include "tst_printandcuttargets.moc"
