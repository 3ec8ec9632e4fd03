// The node tool's operations through its letter and arrow keys at 10
// pixels per mm, one table: deleting nodes and segments, smoothing,
// aligning to an axis, breaking, nudging; the keys it leaves to the
// window; extending open ends to the nearest shape; trimming.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/tools/node/NodeEditTool.h"
#include "support/PathToolFixtures.h"

#include <QAction>
#include <QtTest>

// Turns the document's paths into short strings before and after a key press and compares them, so
// that a table row can state a whole result as text. A row builds a path, selects nodes or places
// the pointer, and sends one key to the canvas. The test then checks the text, the selection and
// the undo count, and undoes the step to get the first string back. Shapes are listed in document
// order, so the expected strings depend on it. Point2 is declared a metatype for the tables'
// columns.
Q_DECLARE_METATYPE(Point2)

namespace
{
// Two decimals hide float rounding, so expected values can be written by hand: 34.9497 is compared
// as 34.95.
QString Number(float v)
{
    return QString::number(double(v), 'f', 2);
}

QString Pt(const Point2& p)
{
    return Number(p.x) + QLatin1Char(',') + Number(p.y);
}

// World positions (and handles when the path has a curve) with two
// decimals, "(s)" after a smooth vertex, then "|" and the primitives.
QString Format(PathShape* path)
{
    // Positions go through the world transform, so an operation may keep the result in other local
    // coordinates as long as it lies in the same place.
    const XForm w = path->GetWorldTransform();
    // One curve anywhere in the path makes every vertex print its handles, including those that
    // touch only lines. A row that turns a line into a curve must therefore list handles for all
    // vertices.
    bool curved = false;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        curved = curved || path->Prim(i).IsBezier();
    QStringList verts;
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const PathVertex& v = path->Vertex(i);
        QString item = Pt(w.Map(v.Pos()));
        if (curved)
        {
            // The order is position, out-handle, in-handle. A handle of exactly (1, 0) is written
            // as it stands, neither mapped nor given decimals, as in the 30.00,40.00/1,0/1,0 that
            // the extended curve expects for its new vertex.
            const bool plain = v.OutHandle() == Point2(1, 0);
            item += QLatin1Char('/') + (plain ? QStringLiteral("1,0") : Pt(w.Map(v.OutHandle())));
            const bool plainIn = v.InHandle() == Point2(1, 0);
            item += QLatin1Char('/') + (plainIn ? QStringLiteral("1,0") : Pt(w.Map(v.InHandle())));
        }
        if (v.smooth)
            item += QStringLiteral("(s)");
        verts.append(item);
    }
    return verts.join(' ') + QLatin1Char('|') + FormatPrims(path->prims.list);
}

// Joins the shapes in list order, leaving out those in skip, such as the targets a test adds
// around its path. A shape that is no path shows as a question mark, and an empty list gives an
// empty string, which is what deleting the only segment must produce.
QString FormatShapes(const QList<Shape*>& shapes, const QList<Shape*>& skip = {})
{
    QStringList out;
    for (Shape* shape : shapes)
    {
        if (skip.contains(shape))
            continue;
        auto* path = dynamic_cast<PathShape*>(shape);
        out.append(path ? Format(path) : QStringLiteral("?"));
    }
    return out.join(QStringLiteral("; "));
}

// Gives up the smart pointer's ownership, so the caller has to pass the raw pointer on, as the
// tests do with AddPath.
PathShape* Build(const QString& verts, const QString& prims)
{
    return MakePath(verts, prims).release();
}

// Reads the vertex without testing GetPath, so the shape must have a path and the index must be
// valid.
SelectedNode Node(Shape* shape, int index)
{
    SelectedNode node;
    node.shape = shape;
    node.index = index;
    node.part = NodePart_Vertex;
    node.snapshot = shape->GetPath()->Vertex(index);
    return node;
}
} // namespace

class TestNodeOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitPathToolTables(); }
    void cleanupTestCase() { FreeLayerTables(); }

    // In each row nodes is the selection made before the key and pointer is where the mouse rests.
    // The column selected is the number of shapes selected afterwards, with -1 for an operation
    // that must be refused. That sign is needed because an empty expected string also stands for a
    // document with nothing left in it.
    void operations_data()
    {
        QTest::addColumn<QString>("verts");
        QTest::addColumn<QString>("prims");
        QTest::addColumn<QList<int>>("nodes");
        QTest::addColumn<Point2>("pointer");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selected");
        // Far from every path that uses it, so the key can only act on the selected nodes and not
        // on something under the pointer.
        const Point2 away(90, 70);
        const int none = Qt::NoModifier;

        // A zigzag: the survivors show which vertices went.
        QTest::newRow("D deletes nodes 2, 5 and 7") << "0,40 10,50 20,40 30,50 40,40 50,50 60,40 70,50 80,40"
                                                    << "L0-1 L1-2 L2-3 L3-4 L4-5 L5-6 L6-7 L7-8"
                                                    << QList<int>({2, 5, 7}) << away << int(Qt::Key_D) << none
                                                    << "0.00,40.00 10.00,50.00 30.00,50.00 40.00,40.00 "
                                                       "60.00,40.00 80.00,40.00|L0-1 L1-2 L2-3 L3-4 L4-5"
                                                    << 1;
        // Removing segment 1-2 leaves two separate pieces, and both end up selected.
        QTest::newRow("D on the middle segment of an open path")
            << "10,40 30,40 30,60 50,60"
            << "L0-1 L1-2 L2-3" << QList<int>() << Point2(30, 50) << int(Qt::Key_D) << none
            << "10.00,40.00 30.00,40.00|L0-1; 30.00,60.00 50.00,60.00|L0-1" << 2;
        // Nothing remains of the path, so the shape itself goes and the selection is empty.
        QTest::newRow("D on the only segment")
            << "10,40 30,40"
            << "L0-1" << QList<int>() << Point2(20, 40) << int(Qt::Key_D) << none << "" << 0;
        // Vertex 2 would belong to no segment any more, so it goes with the segment and one path
        // remains.
        QTest::newRow("D on the last segment shortens the path")
            << "10,40 30,40 30,60"
            << "L0-1 L1-2" << QList<int>() << Point2(30, 50) << int(Qt::Key_D) << none
            << "10.00,40.00 30.00,40.00|L0-1" << 1;
        // Handles 0.35 of each neighbour's distance along the mean
        // direction; the far ends get handles at 0.15 of their chords.
        QTest::newRow("S smooths a corner between two lines")
            << "10,40 30,40 30,60"
            << "L0-1 L1-2" << QList<int>() << Point2(30, 40) << int(Qt::Key_S) << none
            << "10.00,40.00/13.00,40.00/10.00,40.00 30.00,40.00/34.95,44.95/25.05,35.05(s) "
               "30.00,60.00/30.00,60.00/30.00,57.00|C0-1 C1-2"
            << 1;
        // The out-handle is 0.35 of the 20 mm to the neighbour, which puts it at x = 17; the
        // neighbour's in-handle is 0.15 of it, at x = 27. Only the touched segment becomes a
        // curve, and the node gets no smooth mark.
        QTest::newRow("S on the first node gives an out-handle only")
            << "10,40 30,40 30,60"
            << "L0-1 L1-2" << QList<int>() << Point2(10, 40) << int(Qt::Key_S) << none
            << "10.00,40.00/17.00,40.00/10.00,40.00 30.00,40.00/30.00,40.00/27.00,40.00 "
               "30.00,60.00/30.00,60.00/30.00,60.00|C0-1 L1-2"
            << 1;
        // The line ends on the nearest multiple of 45 degrees, turned about
        // the pointer (the segment's middle, where the snap puts it).
        QTest::newRow("A on a line at 20 degrees")
            << "20,40 38.7939,46.8404"
            << "L0-1" << QList<int>() << Point2(29.3969f, 43.4202f) << int(Qt::Key_A) << none
            << "19.40,43.42 39.40,43.42|L0-1" << 1;
        // 30 degrees is nearer to 45 than to 0. The line keeps its length of 20 and its middle at
        // (28.66, 45), so each end lies 7.07 from the middle along both axes.
        QTest::newRow("A on a line at 30 degrees")
            << "20,40 37.3205,50"
            << "L0-1" << QList<int>() << Point2(28.6603f, 45) << int(Qt::Key_A) << none
            << "21.59,37.93 35.73,52.07|L0-1" << 1;
        // Breaking a closed path opens it: the node is doubled, so the path now starts and ends at
        // (30, 40) with five vertices and still four segments. It remains one shape.
        QTest::newRow("B on a corner of a closed rectangle")
            << "10,40 30,40 30,60 10,60"
            << "L0-1 L1-2 L2-3 L3-0" << QList<int>() << Point2(30, 40) << int(Qt::Key_B) << none
            << "30.00,40.00 30.00,60.00 10.00,60.00 10.00,40.00 30.00,40.00|L0-1 L1-2 L2-3 L3-4" << 1;
        // An open path falls into two. The part behind the node comes first in the document, ahead
        // of the part that leads up to it.
        QTest::newRow("B on an inner node of an open path")
            << "10,40 30,40 30,60"
            << "L0-1 L1-2" << QList<int>() << Point2(30, 40) << int(Qt::Key_B) << none
            << "30.00,40.00 30.00,60.00|L0-1; 10.00,40.00 30.00,40.00|L0-1" << 2;
        // There is nothing to split off at an end, so the operation is refused.
        QTest::newRow("B on an end node changes nothing")
            << "10,40 30,40 30,60"
            << "L0-1 L1-2" << QList<int>() << Point2(10, 40) << int(Qt::Key_B) << none << "" << -1;
        // The four arrow rows pin the steps: 5 mm plain, 1 mm with Ctrl, 20 mm with Shift and 0.1
        // mm with both. Down lowers y, so y grows upwards.
        QTest::newRow("Left: the normal step") << "10,40 30,40"
                                               << "L0-1" << QList<int>{1} << away << int(Qt::Key_Left) << none
                                               << "10.00,40.00 25.00,40.00|L0-1" << 1;
        QTest::newRow("Ctrl+Down: the Ctrl step")
            << "10,40 30,40"
            << "L0-1" << QList<int>{1} << away << int(Qt::Key_Down) << int(Qt::ControlModifier)
            << "10.00,40.00 30.00,39.00|L0-1" << 1;
        QTest::newRow("Shift+Up: the Shift step")
            << "10,40 30,40"
            << "L0-1" << QList<int>{1} << away << int(Qt::Key_Up) << int(Qt::ShiftModifier)
            << "10.00,40.00 30.00,60.00|L0-1" << 1;
        QTest::newRow("Ctrl+Shift+Right: a tenth of the Ctrl step")
            << "10,40 30,40"
            << "L0-1" << QList<int>{1} << away << int(Qt::Key_Right)
            << int(Qt::ControlModifier | Qt::ShiftModifier) << "10.00,40.00 30.10,40.00|L0-1" << 1;
    }
    void operations()
    {
        QFETCH(QString, verts);
        QFETCH(QString, prims);
        QFETCH(QList<int>, nodes);
        QFETCH(Point2, pointer);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);
        QFETCH(int, selected);
        PathToolRig t(Tool_NodeEdit);
        PathShape* path = t.AddPath(Build(verts, prims));
        t.rig.document.selection.SetSelection({path});
        const QString before = FormatShapes(t.rig.document.TopLevel());
        auto* tool = t.Tool<NodeEditTool>();
        QList<SelectedNode> picked;
        // as_const keeps the range loop from detaching the shared list.
        for (int index : std::as_const(nodes))
            picked.append(Node(path, index));
        tool->SetNodeSelection(picked);
        t.Move(pointer);
        // Counted after the selection and the pointer move, so the difference belongs to the key
        // alone.
        const int steps = t.UndoCount();
        // The modifiers are given both to the rig and to the event, so the two sources agree while
        // the key is handled.
        t.rig.held = Qt::KeyboardModifiers(modifiers);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(t.rig.canvas, &press);
        // This also holds for the row that is refused: the tool accepts its key even when it
        // changes nothing.
        QVERIFY(press.isAccepted());
        t.rig.held = Qt::NoModifier;

        if (selected < 0)
        {
            // Refused: nothing changed and nothing to undo.
            QCOMPARE(FormatShapes(t.rig.document.TopLevel()), before);
            QCOMPARE(t.UndoCount(), steps);
            return;
        }
        QCOMPARE(FormatShapes(t.rig.document.TopLevel()), expected);
        // The number of selected shapes shows that pieces made by a split are all selected, not
        // just the first.
        QCOMPARE(t.rig.document.selection.Shapes().size(), selected);
        // One step, and one undo brings the path back.
        QCOMPARE(t.UndoCount(), steps + 1);
        t.Stack()->Undo();
        QCOMPARE(FormatShapes(t.rig.document.TopLevel()), before);
    }

    // Letters without an operation must pass through in the order they were pressed, even though
    // the pointer is on the selected path and the tool has something to work on.
    void otherKeysReachTheWindow()
    {
        PathToolRig t(Tool_NodeEdit);
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({path});
        t.Move(Point2(20, 40));
        const QList<int> keys{Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_K};
        for (int key : keys)
            t.Key(Qt::Key(key));
        QCOMPARE(t.rig.host.window.keys, keys);
        // The letters of the key map stay with the tool, found or not.
        t.rig.host.window.keys.clear();
        // Nothing lies under the pointer here, so the operations find no target. Their keys must
        // still not turn into window shortcuts.
        t.Move(Point2(80, 70));
        for (int key : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_I, Qt::Key_L, Qt::Key_M, Qt::Key_T})
            t.Key(Qt::Key(key));
        QVERIFY(t.rig.host.window.keys.isEmpty());
        QCOMPARE(FormatShapes({path}), QStringLiteral("10.00,40.00 30.00,40.00|L0-1"));
    }

    // An empty expected string means that the path must stay as it is. The column replaced tells
    // whether the result is a new shape or the same one edited in place.
    void extend_data()
    {
        QTest::addColumn<QString>("verts");
        QTest::addColumn<QString>("prims");
        QTest::addColumn<Point2>("pointer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("replaced");
        // The rectangle spans x 30 to 50 around y = 40; a square of x 0 to
        // 10 stands on the other side.
        QTest::newRow("line end pointing at the rectangle")
            << "10,40 20,40"
            << "L0-1" << Point2(20, 40) << "10.00,40.00 30.00,40.00|L0-1" << false;
        // With the pointer on the middle both ends grow: the start moves left from 15 to the
        // square's edge at 10, the end moves right from 20 to the rectangle's edge at 30.
        QTest::newRow("middle of a one-segment line: both ends")
            << "15,40 20,40"
            << "L0-1" << Point2(17.5f, 40) << "10.00,40.00 30.00,40.00|L0-1" << false;
        // The in-handle at (16, 40) makes the curve arrive horizontally, so the extension is a
        // straight segment from (20, 40) to (30, 40). The curve keeps its own points and a third
        // vertex is added.
        QTest::newRow("curved end: a tangent line, on a copy")
            << "10,40/13,45/10,40 20,40/20,40/16,40"
            << "C0-1" << Point2(20, 40)
            << "10.00,40.00/13.00,45.00/10.00,40.00 20.00,40.00/20.00,40.00/16.00,40.00 "
               "30.00,40.00/1,0/1,0|C0-1 L1-2"
            << true;
        // The line runs upwards from y = 60 to 70, and both targets lie below it, so there is
        // nothing to reach.
        QTest::newRow("end pointing away") << "20,60 20,70"
                                           << "L0-1" << Point2(20, 70) << "" << false;
        // The last segment has no length: no direction to extend in.
        QTest::newRow("zero-length end") << "20,40 20,40 15,40"
                                         << "L2-1 L1-0" << Point2(20, 40) << "" << false;
    }
    void extend()
    {
        QFETCH(QString, verts);
        QFETCH(QString, prims);
        QFETCH(Point2, pointer);
        QFETCH(QString, expected);
        QFETCH(bool, replaced);
        PathToolRig t(Tool_NodeEdit);
        // Snapping is off so that the nearby shapes cannot pull the pointer away from the place
        // the row gives.
        t.rig.prefs.ObjSnapEnabled = false;
        Shape* rect = t.AddPath(MakeSquare(30, 30, 20));
        Shape* left = t.AddPath(MakeSquare(0, 35, 10));
        PathShape* path = t.AddPath(Build(verts, prims));
        t.rig.document.selection.SetSelection({path});
        // Both targets are left out of the text, so the expected string describes only the path
        // and whatever replaces it.
        const QString before = FormatShapes(t.rig.document.TopLevel(), {rect, left});
        const int steps = t.UndoCount();
        t.Move(pointer);
        t.Key(Qt::Key_E);
        const QString after = FormatShapes(t.rig.document.TopLevel(), {rect, left});
        if (expected.isEmpty())
        {
            QCOMPARE(after, before);
            QCOMPARE(t.UndoCount(), steps);
            return;
        }
        QCOMPARE(after, expected);
        // A straight end is moved within the same object, while the curved one is exchanged for a
        // copy. The old pointer is still compared after that, and undo must bring back this very
        // object.
        QCOMPARE(t.rig.document.Contains(path), !replaced);
        if (replaced)
        {
            const QList<Shape*> selection = t.rig.document.selection.Shapes();
            QCOMPARE(selection.size(), 1);
            QVERIFY(selection.first() != path);
        }
        QCOMPARE(t.UndoCount(), steps + 1);
        t.Stack()->Undo();
        QCOMPARE(FormatShapes(t.rig.document.TopLevel(), {rect, left}), before);
        QVERIFY(t.rig.document.Contains(path));
    }

    void extendSkipsACrossingAtTheNode()
    {
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        Shape* rect = t.AddPath(MakeSquare(30, 30, 20));
        // A line across the ray 0.05 mm beyond the node: closer than 0.1.
        Shape* close = t.AddPath(MakePolyline({Point2(20.05f, 30), Point2(20.05f, 50)}, false));
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(20, 40)}, false));
        t.rig.document.selection.SetSelection({path});
        t.Move(Point2(20, 40));
        t.Key(Qt::Key_E);
        // The end passes the line at x = 20.05 and goes on to the rectangle's edge at x = 30. Had
        // the close crossing counted, the path would have grown by just 0.05 mm.
        QCOMPARE(FormatShapes(t.rig.document.TopLevel(), {rect, close}),
                 QStringLiteral("10.00,40.00 30.00,40.00|L0-1"));
    }

    // The verticals cross the path at x = 20 and x = 40, the nearest crossings on each side of the
    // pointer at x = 30. The stretch between them is cut out and the two outer pieces become new
    // paths.
    void trimCutsBetweenTheNearestCrossings()
    {
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        Shape* a = t.AddPath(MakePolyline({Point2(20, 30), Point2(20, 50)}, false));
        Shape* b = t.AddPath(MakePolyline({Point2(40, 30), Point2(40, 50)}, false));
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(50, 40)}, false));
        t.rig.document.selection.SetSelection({path});
        t.Move(Point2(30, 40));
        t.Key(Qt::Key_T);
        // The original object leaves the document instead of being shortened to one of the pieces;
        // undo puts the same object back.
        QVERIFY(!t.rig.document.Contains(path));
        QCOMPARE(FormatShapes(t.rig.document.TopLevel(), {a, b}),
                 QStringLiteral("10.00,40.00 20.00,40.00|L0-1; 40.00,40.00 50.00,40.00|L0-1"));
        t.Stack()->Undo();
        QVERIFY(t.rig.document.Contains(path));
    }

    void deleteModeClickAndActionTrigger()
    {
        PathToolRig t(Tool_NodeEdit);
        PathShape* path =
            t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40), Point2(30, 60), Point2(50, 60)}, false));
        t.rig.document.selection.SetSelection({path});
        auto* tool = t.Tool<NodeEditTool>();
        // Two nodes selected: the action deletes them at once.
        tool->SetNodeSelection({Node(path, 1), Node(path, 2)});
        // With nodes already selected, triggering the action acts on them right away and also
        // leaves the mode switched on, which the click further down relies on.
        tool->ModeAction(NodeMode_DeleteNode)->trigger();
        // Without nodes 1 and 2 the two ends are joined by a single line.
        QCOMPARE(FormatShapes({path}), QStringLiteral("10.00,40.00 50.00,60.00|L0-1"));
        QVERIFY(tool->NodeSelection().isEmpty());
        t.Stack()->Undo();
        // In the mode a click deletes the node under it.
        t.Click(Point2(30, 60));
        // The click hit node 2, so its neighbours (30, 40) and (50, 60) are now joined directly.
        // Node 1 is there again because of the undo before it.
        QCOMPARE(FormatShapes({path}), QStringLiteral("10.00,40.00 30.00,40.00 50.00,60.00|L0-1 L1-2"));
    }
};

QTEST_MAIN(TestNodeOperations)
#include "tst_nodeoperations.moc"
