/*
 * Tests docking, which slides selected shapes in one direction until they meet an obstacle or the
 * edge of the work area. DockFixture sets up a document with a known work area and records status
 * texts and progress labels; its Dock calls DockSelection with a factory for progress displays
 * that can start out cancelled. The tests place rectangles with easily added coordinates, dock
 * them, and check the final bounds, the messages and the undo history. The edge tree and the
 * mapping from actions to directions are also tested directly. The work area and the status
 * handler are global, so the fixture has to put them back when it ends.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/geometry/Docking.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArraySteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "support/DocumentFixture.h"
#include "support/FeedbackFakes.h"
#include "support/PathFixtures.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace
{
// The corner (x, y) has the smallest coordinates. The path is new and has no owner until the test
// hands it to the document.
PathShape* Rect(float x, float y, float w, float h)
{
    return MakePolyline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true);
}

// Docked positions come out of float arithmetic, so they are compared with a small margin. A NaN
// on either side gives false.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-4f;
}

// A document with a 300 x 200 work area, docking preferences, recorded status
// texts and progress displays.
struct DockFixture : DocumentFixture
{
    DockFixture()
    {
        // The global size has to be read before the next line overwrites it; the destructor writes
        // it back for the tests that follow.
        previousArea = GetAppGlobals().workspace.workAreaSize;
        GetAppGlobals().workspace.workAreaSize = Point2(300, 200);
        // Texts are stored as code, colon, text, for example "0:2 shapes docked", so one string
        // comparison checks both.
        SetStatusMessageHandler([this](const QString& text, int code)
                                { messages.append(QStringLiteral("%1:%2").arg(code).arg(text)); });
        prefs.DockMoveAsGroup = false;
    }
    ~DockFixture()
    {
        // The handler captured this fixture by pointer, so it has to be replaced before the
        // members it appends to are destroyed.
        SetStatusMessageHandler({});
        GetAppGlobals().workspace.workAreaSize = previousArea;
    }

    void Dock(const QList<Shape*>& shapes, DockDirection dir)
    {
        // The factory runs when docking opens a progress display. It logs the label, which shows
        // the phases in order, and marks the display cancelled from the start if the label equals
        // cancelAt, so a test can stop docking in a chosen phase.
        DockSelection(shapes, dir, prefs,
                      [this](const QString& label, int maximum)
                      {
                          auto progress = std::make_unique<RecordingProgress>();
                          progress->SetLabel(label);
                          progress->SetRange(0, maximum);
                          progress->cancelled = label == cancelAt;
                          labels.append(label);
                          return progress;
                      });
    }

    // Passed on at the time of the Dock call, so a test sets its preferences before docking and
    // may change them between two calls.
    AppPrefs prefs;
    QStringList messages;
    QStringList labels;
    QString cancelAt;
    Point2 previousArea;
};
} // namespace

class TestDocking : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, when the local fixture is gone. A shape
    // still alive then was leaked, whether by the document, the undo history or docking itself.
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void edgeTreeKeepsItsOrder();
    void dockAgainstTheWorkArea_data();
    void dockAgainstTheWorkArea();
    void nothingToDock();
    void secondShapeFollowsTheFirst();
    void moveAsGroupStopsAtTheFirstContact();
    void innerShapesMoveWithTheirOuter();
    void notchedObstacleLetsAShapeIn();
    void arrayCopiesAreObstacles();
    void cancelLeavesTheDocumentAndHistory_data();
    void cancelLeavesTheDocumentAndHistory();
    void mirroredAxesSwapTheActions_data();
    void mirroredAxesSwapTheActions();
};

void TestDocking::edgeTreeKeepsItsOrder()
{
    QRandomGenerator random(7);
    DockEdgeTree tree;
    QList<DockEdge> all;
    for (int i = 0; i < 500; ++i)
    {
        const float a = float(random.bounded(100));
        const float b = float(random.bounded(100));
        // The two ends come in random order; the check below shows that the edge stores them with
        // the lower one in y1.
        const DockEdge edge(float(i), a, float(i) + 1.0f, b, DockDirection_Left);
        QVERIFY(edge.y1 <= edge.y2);
        all.append(edge);
        tree.Insert(new DockEdge(edge));
    }
    QCOMPARE(tree.Count(), 500);
    // The thread runs through every edge by the upper end of its cross range.
    int n = 0;
    for (DockEdge* e = tree.First(); e; e = e->next, ++n)
    {
        // Both directions of the links are checked, so an insertion that mends only next or only
        // prev is caught.
        QVERIFY(!e->prev || e->prev->next == e);
        QVERIFY(!e->next || e->Hi() <= e->next->Hi());
    }
    QCOMPARE(n, 500);

    // The first overlap is the first edge along the thread that overlaps.
    for (int q = 0; q < 200; ++q)
    {
        // The range starts between -5 and 104 while the edges lie between 0 and 99, so some
        // queries miss them all and both searches have to give null.
        const float lo = float(random.bounded(110)) - 5.0f;
        const DockEdge query(0, lo, 0, lo + float(random.bounded(20)), DockDirection_Right);
        DockEdge* expected = tree.First();
        // Walking the thread is the slow reference. Pointers are compared, not values: 500 edges
        // share at most 100 upper ends, so ties occur and the tree has to return the first of them
        // along the thread.
        while (expected && !expected->Overlaps(query))
            expected = expected->next;
        QCOMPARE(tree.FindFirstOverlap(query), expected);
    }
}

void TestDocking::dockAgainstTheWorkArea_data()
{
    QTest::addColumn<int>("dir");
    QTest::addColumn<float>("padding");
    QTest::addColumn<Rect2>("expected");
    // A 20 x 10 rectangle at (100, 50) in a 300 x 200 work area.
    QTest::newRow("right") << int(DockDirection_Right) << 0.0f << Rect2(280, 50, 20, 10);
    // The padding is kept free between the shape and the edge: 300 - 20 - 2 = 278.
    QTest::newRow("right, padding 2") << int(DockDirection_Right) << 2.0f << Rect2(278, 50, 20, 10);
    QTest::newRow("left") << int(DockDirection_Left) << 0.0f << Rect2(0, 50, 20, 10);
    // Up is towards greater y: 200 - 10 = 190.
    QTest::newRow("up") << int(DockDirection_Up) << 0.0f << Rect2(100, 190, 20, 10);
    QTest::newRow("down, padding 2") << int(DockDirection_Down) << 2.0f << Rect2(100, 2, 20, 10);
}

void TestDocking::dockAgainstTheWorkArea()
{
    QFETCH(int, dir);
    QFETCH(float, padding);
    QFETCH(Rect2, expected);
    DockFixture doc;
    doc.prefs.DockPadding = padding;
    PathShape* rect = doc.Add(Rect(100, 50, 20, 10));
    doc.Dock({rect}, DockDirection(dir));
    const Rect2 box = rect->GetBounds();
    QVERIFY2(Near(box.x, expected.x) && Near(box.y, expected.y),
             qPrintable(QString("%1 %2").arg(box.x).arg(box.y)));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.messages, (QStringList{"0:Docking 1 objects", "0:1 shapes docked"}));
    QCOMPARE(doc.labels, (QStringList{"Analyzing objects...", "Docking objects..."}));

    // Docked again it stays: no new step.
    const int steps = doc.Stack()->UndoList().Count();
    doc.Dock({rect}, DockDirection(dir));
    QCOMPARE(rect->GetBounds(), box);
    QCOMPARE(doc.Stack()->UndoList().Count(), steps);

    doc.Stack()->Undo();
    QCOMPARE(rect->GetBounds(), Rect2(100, 50, 20, 10));
}

void TestDocking::nothingToDock()
{
    DockFixture doc;
    // An empty selection ends before any status text or progress display, unlike the empty group
    // below, which is reported as 0 objects.
    doc.Dock({}, DockDirection_Right);
    QVERIFY(doc.messages.isEmpty());
    QVERIFY(doc.labels.isEmpty());

    // An empty group has no edges that could lead.
    auto* group = doc.Add(new GroupShape);
    doc.Dock({group}, DockDirection_Right);
    QCOMPARE(doc.messages, (QStringList{"0:Docking 0 objects", "0:0 shapes docked"}));
    QVERIFY(!doc.Stack()->CanUndo());
}

void TestDocking::secondShapeFollowsTheFirst()
{
    DockFixture doc;
    Shape* wall = doc.Add(Rect(10, 0, 5, 100));
    PathShape* first = doc.Add(Rect(50, 20, 10, 10));
    PathShape* second = doc.Add(Rect(80, 25, 10, 10)); // overlaps the first across
    Shape* aside = doc.Add(Rect(40, 150, 5, 5));       // not in the way
    // The shapes are passed with the farther one first, so the list order cannot be what decides.
    // The first stops at the wall's right edge, 10 + 5 = 15, and the second at 15 + 10 = 25, since
    // their y ranges 20 to 30 and 25 to 35 overlap.
    doc.Dock({second, first}, DockDirection_Left);
    QVERIFY(Near(first->GetBounds().x, 15.0f));
    QVERIFY(Near(second->GetBounds().x, 25.0f)); // touching the first
    QCOMPARE(wall->GetBounds(), Rect2(10, 0, 5, 100));
    QCOMPARE(aside->GetBounds(), Rect2(40, 150, 5, 5));
    QCOMPARE(doc.messages.last(), QStringLiteral("0:2 shapes docked"));

    // One step undoes the whole docking.
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Dock Shapes"));
    doc.Stack()->Undo();
    QCOMPARE(first->GetBounds(), Rect2(50, 20, 10, 10));
    QCOMPARE(second->GetBounds(), Rect2(80, 25, 10, 10));
}

void TestDocking::moveAsGroupStopsAtTheFirstContact()
{
    DockFixture doc;
    doc.prefs.DockMoveAsGroup = true;
    doc.Add(Rect(10, 0, 5, 100));
    PathShape* first = doc.Add(Rect(50, 20, 10, 10));
    PathShape* second = doc.Add(Rect(80, 25, 10, 10));
    // The gaps to the wall are 50 - 15 = 35 and 80 - 15 = 65. The smallest one moves the whole
    // selection, so the second ends at 80 - 35 = 45 and keeps its distance from the first.
    doc.Dock({first, second}, DockDirection_Left);
    QVERIFY(Near(first->GetBounds().x, 15.0f));
    QVERIFY(Near(second->GetBounds().x, 45.0f)); // moved by the same 35 mm

    // A shape already touching keeps the whole selection in place.
    doc.Dock({first, second}, DockDirection_Left);
    QVERIFY(Near(second->GetBounds().x, 45.0f));
}

void TestDocking::innerShapesMoveWithTheirOuter()
{
    DockFixture doc;
    PathShape* square = doc.Add(Rect(100, 100, 40, 40));
    PathShape* circle = doc.Add(MakeCircle(Point2(120, 120), 5));
    // The circle lies inside the square and is not counted as an object of its own. The square's
    // right edge goes from 140 to 300, and the same 160 takes the circle's centre from 120 to 280.
    doc.Dock({circle, square}, DockDirection_Right);
    QVERIFY(Near(square->GetBounds().Right(), 300.0f));
    QVERIFY(Near(circle->GetBounds().Center().x, 280.0f));
    QVERIFY(Near(circle->GetBounds().Center().y, 120.0f));
    QCOMPARE(doc.messages.first(), QStringLiteral("0:Docking 1 objects"));

    // Without the lock the circle docks on its own, against the wall.
    doc.Stack()->Undo();
    doc.prefs.DockLockInner = false;
    doc.Dock({circle, square}, DockDirection_Right);
    // Both now end at 300, so neither the circle nor the square acted as an obstacle to the other.
    QVERIFY(Near(circle->GetBounds().Right(), 300.0f));
    QVERIFY(Near(square->GetBounds().Right(), 300.0f));
}

void TestDocking::notchedObstacleLetsAShapeIn()
{
    DockFixture doc;
    // A block with a notch open to the left: 20 deep, 10 high.
    doc.Add(
        MakePolyline({{50, 0}, {80, 0}, {80, 30}, {50, 30}, {50, 20}, {70, 20}, {70, 10}, {50, 10}}, true));
    PathShape* key = doc.Add(Rect(10, 12, 6, 6));
    PathShape* wide = doc.Add(Rect(10, 40, 6, 6)); // clear of the block
    // The key spans y 12 to 18 and fits the opening from 10 to 20, so it reaches the bottom of the
    // notch at x 70. Docking against the block's bounding box would stop it at 50.
    doc.Dock({key}, DockDirection_Right);
    QVERIFY2(Near(key->GetBounds().Right(), 70.0f), qPrintable(QString::number(key->GetBounds().Right())));

    // A shape taller than the notch stops at the block's face.
    PathShape* tall = doc.Add(Rect(10, 5, 6, 20));
    // Spanning y 5 to 25, it meets the faces above and below the opening. The key already docked
    // lies deeper, from x 64 to 70, and does not interfere.
    doc.Dock({tall}, DockDirection_Right);
    QVERIFY(Near(tall->GetBounds().Right(), 50.0f));
    doc.Dock({wide}, DockDirection_Right);
    QVERIFY(Near(wide->GetBounds().Right(), 300.0f));
}

void TestDocking::arrayCopiesAreObstacles()
{
    DockFixture doc;
    PathShape* source = doc.Add(Rect(200, 0, 10, 10));
    auto* array = new ArrayShape;
    array->grid.numCols = 1;
    array->grid.numRows = 3;
    array->grid.rowSpace = 10.0f; // rows at y 0, 20, 40
    array->AddSource(source, false, false);
    doc.Stack()->Push(new UndoEditArray(array));
    PathShape* moving = doc.Add(Rect(20, 42, 5, 5));
    // At y 42 to 47 only the top copy, y 40 to 50, is in the way; the source itself lies at y 0 to
    // 10. If copies were ignored, the shape would run on to 300.
    doc.Dock({moving}, DockDirection_Right);
    QVERIFY(Near(moving->GetBounds().Right(), 200.0f));

    // Docking a source moves the whole array's outline: the top copy meets
    // the wall.
    PathShape* blocker = doc.Add(Rect(250, 45, 5, 20));
    // The source's own row is clear up to 300, so a stop at 250 can only come from the top copy
    // meeting the blocker at y 45 to 50.
    doc.Dock({source}, DockDirection_Right);
    QVERIFY(Near(source->GetBounds().Right(), 250.0f));
    QCOMPARE(blocker->GetBounds(), Rect2(250, 45, 5, 20));
}

void TestDocking::cancelLeavesTheDocumentAndHistory_data()
{
    QTest::addColumn<QString>("cancelAt");
    // The strings have to equal the labels docking gives its displays; otherwise nothing is
    // cancelled and the shapes move.
    QTest::newRow("while docking") << "Docking objects...";
    QTest::newRow("while analysing") << "Analyzing objects...";
}

void TestDocking::cancelLeavesTheDocumentAndHistory()
{
    QFETCH(QString, cancelAt);
    DockFixture doc;
    doc.Add(Rect(10, 0, 5, 100));
    PathShape* first = doc.Add(Rect(50, 20, 10, 10));
    PathShape* second = doc.Add(Rect(80, 25, 10, 10));
    // The user's own last step moved the very shapes docking moves.
    doc.Stack()->Push(new UndoMoveShapes({first, second}, Point2(1, 0)));
    const Rect2 a = first->GetBounds();
    const Rect2 b = second->GetBounds();

    doc.cancelAt = cancelAt;
    doc.Dock({first, second}, DockDirection_Left);
    QCOMPARE(first->GetBounds(), a);
    QCOMPARE(second->GetBounds(), b);
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Move selection"));
    // The abandoned moves must not be offered for redo either, and no undo group may stay open.
    QVERIFY(!doc.Stack()->CanRedo());
    QCOMPARE(doc.Stack()->OpenGroupCount(), 0);
    QCOMPARE(doc.messages.last(), QStringLiteral("0:Docking operation cancelled"));

    // The remaining step is still the user's own: undoing it takes the first shape from x 51 back
    // to 50.
    doc.Stack()->Undo();
    QCOMPARE(first->GetBounds(), Rect2(50, 20, 10, 10));
}

void TestDocking::mirroredAxesSwapTheActions_data()
{
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<QList<int>>("expected"); // left, right, up, down
    // The numbers are DockDirection values. Mirroring x swaps the first two and leaves the others;
    // mirroring y swaps the last two.
    QTest::newRow("plain") << false << false << QList<int>{1, 0, 2, 3};
    QTest::newRow("x mirrored") << true << false << QList<int>{0, 1, 2, 3};
    QTest::newRow("y mirrored") << false << true << QList<int>{1, 0, 3, 2};
}

void TestDocking::mirroredAxesSwapTheActions()
{
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    QFETCH(QList<int>, expected);
    AppPrefs prefs;
    prefs.DeviceMirrorX = mirrorX;
    prefs.DeviceMirrorY = mirrorY;
    const QList<int> got{
        DockDirectionForAction(DockAction_Left, prefs), DockDirectionForAction(DockAction_Right, prefs),
        DockDirectionForAction(DockAction_Up, prefs), DockDirectionForAction(DockAction_Down, prefs)};
    QCOMPARE(got, expected);

    if (mirrorX)
    {
        // Dock Left on a mirrored device moves towards +X.
        DockFixture doc;
        PathShape* rect = doc.Add(Rect(100, 50, 20, 10));
        // The document has preferences of its own, so the mirroring set above reaches docking only
        // through the direction passed in.
        doc.Dock({rect}, DockDirectionForAction(DockAction_Left, prefs));
        QVERIFY(Near(rect->GetBounds().Right(), 300.0f));
    }
}

QTEST_MAIN(TestDocking)
#include "tst_docking.moc"
