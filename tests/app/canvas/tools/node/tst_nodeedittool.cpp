// The node tool's picking and drags by mouse events at 10 pixels per mm:
// the pick radii around nodes and segments, Ctrl+click insertion in every
// mode, node selection by click and rubber band, the drag threshold,
// handle drags with the smooth rule and the Shift constraint, segment
// drags checked against a de Casteljau evaluation of their own, and
// dropping an end node on a start or on another path's end.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "app/canvas/tools/node/NodeEditTool.h"
#include "support/PathToolFixtures.h"

#include <QAction>
#include <QToolBar>
#include <QtTest>

#include <array>

// Sends mouse moves, presses and releases to a node tool in a PathToolRig made afresh by each
// test, then reads back its drag mode, node selection, path vertices and undo count. Modifier keys
// are read from rig.held, so a test sets it before the event that should see it. Undo counts are
// noted after the shapes are added, so that only the gesture is measured: a finished drag is
// expected to add one step, a cancelled one none. Making Point2 a metatype lets the data tables
// hold it as a column.
Q_DECLARE_METATYPE(Point2)

namespace
{
// The point at t of a cubic, by repeated linear interpolation in double.
std::array<double, 2> DeCasteljau(const std::array<std::array<double, 2>, 4>& p, double t)
{
    // Both coordinates use the same captured t, so each call below differs only in the pair of
    // points it blends.
    auto lerp = [t](const std::array<double, 2>& a, const std::array<double, 2>& b) {
        return std::array<double, 2>{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t};
    };
    const auto a = lerp(p[0], p[1]);
    const auto b = lerp(p[1], p[2]);
    const auto c = lerp(p[2], p[3]);
    const auto d = lerp(a, b);
    const auto e = lerp(b, c);
    // Three rounds reduce four points to one. With x values 10, 15, 25, 30 and t = 0.5 the first
    // round gives 12.5, 20, 27.5, the second 16.25 and 23.75, and this last one 20.
    return lerp(d, e);
}

// Gathers a primitive's control points in curve order: the start vertex, its out-handle, the end
// vertex's in-handle, the end vertex. The other two handles belong to the neighbouring primitives
// and must not be used here. The values are widened to double, so the check adds no float rounding
// of its own.
std::array<std::array<double, 2>, 4> Controls(const PathShape* path, int prim)
{
    const PathPrim& p = path->Prim(prim);
    const PathVertex& a = path->Vertex(p.start);
    const PathVertex& b = path->Vertex(p.end);
    return {{{double(a.x), double(a.y)},
             {double(a.outX), double(a.outY)},
             {double(b.inX), double(b.inY)},
             {double(b.x), double(b.y)}}};
}

// Builds a selection entry as a test would hand it to SetNodeSelection. The snapshot holds the
// vertex as it is at the moment of the call, so the entry has to be made after the path has its
// final vertices. For a shape without a path the snapshot keeps its default.
SelectedNode Node(Shape* shape, int index, int part = NodePart_Vertex)
{
    SelectedNode node;
    node.shape = shape;
    node.index = index;
    node.part = part;
    if (PathShape* path = shape->GetPath())
        node.snapshot = path->Vertex(index);
    return node;
}

// Keeps the order of the selection, so comparing the result with {2, 0} checks which node was
// picked last as well as which nodes are in it.
QList<int> Indices(const QList<SelectedNode>& nodes)
{
    QList<int> out;
    for (const SelectedNode& n : nodes)
        out.append(n.index);
    return out;
}

// A path of two cubics around a smooth middle vertex at (30, 40).
PathShape* SmoothCurve(bool smooth)
{
    auto* path = new PathShape;
    path->verts.Append(PathVertex(Point2(10, 40), Point2(15, 45), Point2(10, 40)));
    // The handles lie on one line through the vertex but have different lengths, 4 to the right
    // and 6 to the left. A drag that copied the out-handle's length to the other side would
    // therefore show up.
    path->verts.Append(PathVertex(Point2(30, 40), Point2(34, 40), Point2(24, 40), smooth));
    path->verts.Append(PathVertex(Point2(50, 40), Point2(50, 40), Point2(45, 45)));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    path->prims.Append(PathPrim(PrimType_Bezier, 1, 2));
    return path;
}
} // namespace

class TestNodeEditTool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase once after the last, so the
    // tables outlive every rig the tests create.
    void initTestCase() { InitPathToolTables(); }
    void cleanupTestCase() { FreeLayerTables(); }

    void toolBarHoldsTheTenModes()
    {
        PathToolRig t(Tool_NodeEdit);
        auto* tool = t.Tool<NodeEditTool>();
        QVERIFY(tool);
        QCOMPARE(tool->GetToolBar()->objectName(), QStringLiteral("tbNodeTools"));
        const QList<QAction*> actions = tool->GetToolBar()->actions();
        QStringList names;
        for (QAction* a : actions)
            names.append(a->objectName());
        // The lists are compared whole, so a missing, extra or reordered action fails as well as a
        // renamed one.
        QCOMPARE(names,
                 QStringList({"actionSelectNodes", "actionInsertNode", "actionDeleteNode", "actionDeleteLine",
                              "actionMakeSmoothNode", "actionMakeCornerNode", "actionBreakNode",
                              "actionMakeCurve", "actionMakeLine", "actionAlignSelection"}));
        // Before anything is triggered the select mode is the one that is checked.
        QVERIFY(actions.first()->isChecked());
        // Each action checks itself alone and sets its mode.
        tool->ModeAction(NodeMode_BreakNode)->trigger();
        QCOMPARE(tool->Mode(), int(NodeMode_BreakNode));
        // Counting the checked actions shows that the earlier one was unchecked too; testing the
        // new action alone would not reveal two checked at once.
        int checked = 0;
        for (QAction* a : actions)
            checked += a->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(tool->ModeAction(NodeMode_BreakNode)->isChecked());
        QVERIFY(!tool->ModeAction(NodeMode_BreakNode)->icon().isNull());
    }

    // One row for each outcome of a press near a node. The offsets are in marks, which equal
    // millimetres here, so the press lands at x = 10, 10.9, 11.2 and 11.6.
    void pickRadiiAroundNodes_data()
    {
        QTest::addColumn<float>("fromNode");
        QTest::addColumn<int>("dragMode");
        // NodeCursorSize 2: s = 10 pixels = 1 mm.
        QTest::newRow("on the node") << 0.0f << int(NodeDrag_Node);
        QTest::newRow("0.9 s: the node") << 0.9f << int(NodeDrag_Node);
        // Here the pointer is still exactly on the line, yet neither part is taken: it is too far
        // out for the node and too close to the node for the segment. The press then starts a
        // rubber band as on empty canvas.
        QTest::newRow("1.2 s: rubber band") << 1.2f << int(NodeDrag_RubberBand);
        QTest::newRow("1.6 s: the segment") << 1.6f << int(NodeDrag_Segment);
    }
    void pickRadiiAroundNodes()
    {
        QFETCH(float, fromNode);
        QFETCH(int, dragMode);
        PathToolRig t(Tool_NodeEdit, 2);
        // The offsets in the table only mean millimetres while a mark is 10 pixels wide at 10
        // pixels per mm. This check fails first if the mark size changes, rather than leaving the
        // rows to fail for no clear reason.
        QCOMPARE(NodeMarkSize, 10.0f);
        PathShape* line = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({line});
        const int before = t.UndoCount();
        // Along the segment, fromNode marks from its start node.
        t.Move(Point2(10.0f + fromNode, 40));
        t.Press(Point2(10.0f + fromNode, 40));
        auto* tool = t.Tool<NodeEditTool>();
        QCOMPARE(tool->DragMode(), dragMode);
        // The tool counts as busy from the press, before the pointer has moved at all, and refuses
        // commands until the release.
        QVERIFY(tool->IsBusy());
        QVERIFY(!tool->AllowsCommands());
        t.Release(Point2(10.0f + fromNode, 40));
        QVERIFY(!tool->IsBusy());
        // No drag, no step.
        QCOMPARE(t.UndoCount(), before);
    }

    void ctrlClickInsertsANodeInEveryMode_data()
    {
        QTest::addColumn<int>("mode");
        // Running up to NodeMode_Count gives a mode added later its own row without a change here.
        for (int mode = 0; mode < NodeMode_Count; ++mode)
            QTest::newRow(qPrintable(QStringLiteral("mode %1").arg(mode))) << mode;
    }
    void ctrlClickInsertsANodeInEveryMode()
    {
        QFETCH(int, mode);
        PathToolRig t(Tool_NodeEdit);
        PathShape* line = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({line});
        auto* tool = t.Tool<NodeEditTool>();
        tool->ModeAction(mode)->trigger();
        QCOMPARE(tool->Mode(), mode);
        // Ctrl is held only after the action was triggered, so the mode change itself happens
        // without a modifier.
        t.rig.held = Qt::ControlModifier;
        t.Move(Point2(16, 40));
        t.Press(Point2(16, 40));
        // Checked before the release: the insertion belongs to the press. The same count after the
        // release shows that letting go does not insert a second node.
        QCOMPARE(line->VertexCount(), qsizetype(3));
        QCOMPARE(line->PrimCount(), qsizetype(2));
        QCOMPARE(line->Vertex(1).Pos(), Point2(16, 40));
        // The new node is picked for a drag at once.
        QCOMPARE(Indices(tool->NodeSelection()), QList<int>{1});
        QCOMPARE(tool->DragMode(), int(NodeDrag_Node));
        t.Release(Point2(16, 40));
        QCOMPARE(line->VertexCount(), qsizetype(3));
    }

    // One sequence of clicks on one path, where each step starts from the selection the step
    // before left. The expected lists depend on that order, so steps cannot be moved or dropped on
    // their own.
    void clickingNodesBuildsTheSelection()
    {
        PathToolRig t(Tool_NodeEdit);
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40), Point2(30, 60)}, false));
        t.rig.document.selection.SetSelection({path});
        auto* tool = t.Tool<NodeEditTool>();
        t.Click(Point2(10, 40));
        QCOMPARE(Indices(tool->NodeSelection()), QList<int>{0});
        t.rig.held = Qt::ShiftModifier;
        t.Click(Point2(30, 60));
        // Shift adds to the selection, and the newly clicked node goes to the end of the list.
        QCOMPARE(Indices(tool->NodeSelection()), QList<int>({0, 2}));
        // A plain click on a selected node keeps the others and makes it last.
        t.rig.held = Qt::NoModifier;
        t.Click(Point2(10, 40));
        QCOMPARE(Indices(tool->NodeSelection()), QList<int>({2, 0}));
        // Ctrl+click on a selected node deselects it.
        t.rig.held = Qt::ControlModifier;
        t.Click(Point2(10, 40));
        QCOMPARE(Indices(tool->NodeSelection()), QList<int>{2});
        // A plain click on an unselected node starts over.
        t.rig.held = Qt::NoModifier;
        t.Click(Point2(30, 40));
        QCOMPARE(Indices(tool->NodeSelection()), QList<int>{1});
        // A click on empty canvas drops the nodes but keeps the shape.
        t.Click(Point2(80, 80));
        QVERIFY(tool->NodeSelection().isEmpty());
        QCOMPARE(t.rig.document.selection.Shapes(), QList<Shape*>{path});
        // Escape with no nodes left hands over to the selection tool.
        QVERIFY(!tool->Cancel());
        tool->SetNodeSelection({Node(path, 1)});
        // With a node selected Cancel uses itself up on clearing the nodes and returns true; only
        // with none left does it return false.
        QVERIFY(tool->Cancel());
        QVERIFY(tool->NodeSelection().isEmpty());
    }

    // Node 0 is selected beforehand and lies outside the band, so it tells the two cases apart: a
    // plain band loses it, a Shift band keeps it in front of the new nodes 1 and 2.
    void rubberBandReplacesOrAdds_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("plain: replaces") << false << QList<int>({1, 2});
        QTest::newRow("Shift: adds") << true << QList<int>({0, 1, 2});
    }
    void rubberBandReplacesOrAdds()
    {
        QFETCH(bool, shift);
        QFETCH(QList<int>, expected);
        PathToolRig t(Tool_NodeEdit);
        // The band spans x 25 to 35 and y 35 to 65. Nodes 1 and 2 at x = 30 fall inside, nodes 0
        // at x = 10 and 3 at x = 60 outside.
        PathShape* path =
            t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40), Point2(30, 60), Point2(60, 60)}, false));
        t.rig.document.selection.SetSelection({path});
        auto* tool = t.Tool<NodeEditTool>();
        tool->SetNodeSelection({Node(path, 0)});
        t.rig.held = shift ? Qt::ShiftModifier : Qt::NoModifier;
        // Around (30, 40) and (30, 60), from empty canvas.
        t.Drag(Point2(25, 35), Point2(35, 65));
        QCOMPARE(Indices(tool->NodeSelection()), expected);
        QCOMPARE(tool->DragMode(), int(NodeDrag_None));
    }

    void dragThresholdGatesTheNodeDrag_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("moves");
        // "DragSelThreshold" 2: the drag starts at 4 pixels.
        QTest::newRow("3 px: a click") << 3 << false;
        QTest::newRow("5 px: a drag") << 5 << true;
    }
    void dragThresholdGatesTheNodeDrag()
    {
        QFETCH(int, pixels);
        QFETCH(bool, moves);
        PathToolRig t(Tool_NodeEdit);
        // With object snap on, the dropped node could be pulled away from the pointer, and the
        // exact comparison with the drop point would no longer measure the threshold.
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({path});
        const int before = t.UndoCount();
        // Ten pixels are one millimetre, so 3 pixels end at y = 40.3 and 5 pixels at y = 40.5.
        const Point2 to(30.0f, 40.0f + float(pixels) / 10.0f);
        t.Drag(Point2(30, 40), to);
        // Below the threshold the gesture counts as a click, which must leave neither a moved node
        // nor an undo step.
        QCOMPARE(t.UndoCount(), before + (moves ? 1 : 0));
        QCOMPARE(path->Vertex(1).Pos(), moves ? to : Point2(30, 40));
        // The preview flag is a global, so a drag that ended with it still set would carry over
        // into whatever runs next.
        QVERIFY(!InteractivePreview);
    }

    void handleDragKeepsASmoothNodeStraight_data()
    {
        QTest::addColumn<bool>("smooth");
        QTest::newRow("smooth: the in-handle turns") << true;
        QTest::newRow("corner: the in-handle stays") << false;
    }
    void handleDragKeepsASmoothNodeStraight()
    {
        QFETCH(bool, smooth);
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* path = t.AddPath(SmoothCurve(smooth));
        t.rig.document.selection.SetSelection({path});
        // The out-handle at (34, 40) goes to (33, 44).
        t.Drag(Point2(34, 40), Point2(33, 44));
        const PathVertex& v = path->Vertex(1);
        QCOMPARE(v.Pos(), Point2(30, 40));
        QVERIFY2(Near(v.OutHandle(), Point2(33, 44), 1e-4f), qPrintable(Text(v.OutHandle())));
        // A corner node's handles are independent, so the in-handle must be exactly where it was
        // built. The undo check further down runs for the smooth row only.
        if (!smooth)
        {
            QCOMPARE(v.InHandle(), Point2(24, 40));
            return;
        }
        // Opposite the out-handle (3, 4), at its old length 6: -(3, 4) * 6 / 5.
        QVERIFY2(Near(v.InHandle(), Point2(30 - 3.6f, 40 - 4.8f), 1e-4f), qPrintable(Text(v.InHandle())));
        // One undo puts both handles back.
        t.Stack()->Undo();
        QCOMPARE(path->Vertex(1).OutHandle(), Point2(34, 40));
        QCOMPARE(path->Vertex(1).InHandle(), Point2(24, 40));
    }

    // Follows one handle drag through Shift on, off and on again without releasing the button. The
    // constraint is taken about the handle's vertex at (30, 40), not about the point where the
    // handle was grabbed.
    void shiftConstrainsAHandleAboutItsVertex()
    {
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* path = t.AddPath(SmoothCurve(false));
        t.rig.document.selection.SetSelection({path});
        auto* tool = t.Tool<NodeEditTool>();
        t.Move(Point2(34, 40));
        t.Press(Point2(34, 40));
        t.rig.held = Qt::ShiftModifier;
        // 10 mm right and 3 mm up of the vertex: horizontal about the vertex.
        t.Move(Point2(40, 43));
        QVERIFY(tool->Constrained());
        // The offset (10, 3) becomes (10, 0): the horizontal case drops the vertical part and
        // keeps the horizontal one, instead of keeping the vector's length of about 10.44.
        QVERIFY2(Near(path->Vertex(1).OutHandle(), Point2(40, 40)),
                 qPrintable(Text(path->Vertex(1).OutHandle())));
        // Shift released during the drag: the refresh re-applies at once.
        t.rig.held = Qt::NoModifier;
        // No mouse event follows the key change, so this message is what makes the tool work out
        // the handle again from the last pointer position, (40, 43).
        LaserEvent::Send(LaserEvent_ModifierKeysChanged);
        QVERIFY(!tool->Constrained());
        QVERIFY(Near(path->Vertex(1).OutHandle(), Point2(40, 43)));
        // 7 right, 8 up: the diagonal at the vector's own length.
        t.rig.held = Qt::ShiftModifier;
        t.Move(Point2(37, 48));
        // The offset (7, 8) is about 10.63 long, so k is about 7.52 and the handle is expected
        // near (37.52, 47.52). Unlike the horizontal case, the length is kept here.
        const float k = 0.707107f * std::sqrt(49.0f + 64.0f);
        QVERIFY2(Near(path->Vertex(1).OutHandle(), Point2(30 + k, 40 + k), 1e-3f),
                 qPrintable(Text(path->Vertex(1).OutHandle())));
        t.Release(Point2(37, 48));
    }

    // The grabs lie at 0.5, 0.25 and 0.85 of the line, so the drag is tried in the middle, where
    // both handles count equally, and towards each end, where one of them has much more weight.
    void segmentDragOfALineMovesTheCurvePoint_data()
    {
        QTest::addColumn<Point2>("grab");
        QTest::addColumn<Point2>("drop");
        QTest::newRow("at its middle") << Point2(20, 40) << Point2(21, 45);
        QTest::newRow("near its start") << Point2(15, 40) << Point2(15, 43);
        QTest::newRow("near its end") << Point2(27, 40) << Point2(26, 37);
    }
    void segmentDragOfALineMovesTheCurvePoint()
    {
        QFETCH(Point2, grab);
        QFETCH(Point2, drop);
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* line = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({line});
        const int before = t.UndoCount();
        // The grab's parameter on the line, and the cubic the line becomes:
        // handles at a quarter and three quarters of the chord.
        const double t0 = (double(grab.x) - 10.0) / 20.0;
        const std::array<std::array<double, 2>, 4> converted{{{10, 40}, {15, 40}, {25, 40}, {30, 40}}};
        // The converted cubic does not run at an even speed, so its point at t0 is in general not
        // the grab itself. For the grab at x = 15, t0 is 0.25 and the curve point lies at x =
        // 14.53; the drag (0, 3) must take it to (14.53, 43).
        const auto start = DeCasteljau(converted, t0);
        t.Drag(grab, drop);
        // Turning the line into a curve and bending it have to share one step, otherwise a single
        // undo would leave a straight curve behind.
        QCOMPARE(t.UndoCount(), before + 1);
        QCOMPARE(line->Prim(0).type, qint32(PrimType_Bezier));
        // Evaluated at the old parameter t0 on the new control points, since the drag is meant to
        // move the point of that parameter and not just to bring the curve close to the pointer.
        const auto after = DeCasteljau(Controls(line, 0), t0);
        // The curve point at the grab's parameter moved by the drag.
        const double dx = double(drop.x) - double(grab.x);
        const double dy = double(drop.y) - double(grab.y);
        QVERIFY2(std::fabs(after[0] - (start[0] + dx)) < 1e-4 && std::fabs(after[1] - (start[1] + dy)) < 1e-4,
                 qPrintable(QStringLiteral("%1, %2").arg(after[0]).arg(after[1])));
        QVERIFY(!InteractivePreview);
        // One undo restores the straight line.
        t.Stack()->Undo();
        QCOMPARE(line->Prim(0).type, qint32(PrimType_Line));
        // Whole vertices are compared, not positions alone, so handles left over from the curve
        // would be noticed.
        QCOMPARE(line->Vertex(0), PathVertex(Point2(10, 40)));
        QCOMPARE(line->Vertex(1), PathVertex(Point2(30, 40)));
    }

    void droppingAnEndNode_data()
    {
        QTest::addColumn<bool>("onOwnStart");
        QTest::newRow("on its own start: closes") << true;
        QTest::newRow("on another path's end: joins") << false;
    }
    void droppingAnEndNode()
    {
        QFETCH(bool, onOwnStart);
        PathToolRig t(Tool_NodeEdit);
        // An open path whose last node, index 3 at (10, 60), is the one dragged in both rows.
        PathShape* path =
            t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40), Point2(30, 60), Point2(10, 60)}, false));
        PathShape* other = t.AddPath(MakePolyline({Point2(40, 60), Point2(60, 60)}, false));
        t.rig.document.selection.SetSelection({path});
        // 0.4 mm off the target: the snap takes the node onto it.
        const Point2 drop = onOwnStart ? Point2(10.3f, 40.2f) : Point2(40.3f, 60.2f);
        t.Drag(Point2(10, 60), drop);
        auto* tool = t.Tool<NodeEditTool>();
        QVERIFY(tool->NodeSelection().isEmpty());
        if (onOwnStart)
        {
            // The end merges into the start.
            QVERIFY(path->IsClosed());
            // Four vertices become three because the dragged node is replaced by the start. The
            // three segments stay, the last one now running back to vertex 0.
            QCOMPARE(path->VertexCount(), qsizetype(3));
            QCOMPARE(path->PrimCount(), qsizetype(3));
            // The other path takes no part in the closing and stays a shape of its own.
            QCOMPARE(t.rig.document.TopLevel().size(), 2);
        }
        else
        {
            const QList<Shape*> shapes = t.rig.document.TopLevel();
            QCOMPARE(shapes.size(), 1);
            auto* joined = dynamic_cast<PathShape*>(shapes.first());
            // The join makes a new shape in place of both sources, so neither old pointer may turn
            // up in the document.
            QVERIFY(joined && joined != path && joined != other);
            // Four and two vertices share one at the joint, which leaves five; three segments and
            // one add up to four.
            QCOMPARE(joined->VertexCount(), qsizetype(5));
            QCOMPARE(joined->PrimCount(), qsizetype(4));
            QCOMPARE(t.rig.document.selection.Shapes(), QList<Shape*>{joined});
        }
        // The drag and the close or join go back in one step.
        t.Stack()->Undo();
        const QList<Shape*> shapes = t.rig.document.TopLevel();
        // These are pointer comparisons: undo must bring back the same two objects in their old
        // order, not equal copies.
        QCOMPARE(shapes, QList<Shape*>({path, other}));
        QVERIFY(!path->IsClosed());
        QCOMPARE(path->VertexCount(), qsizetype(4));
        QCOMPARE(path->Vertex(3).Pos(), Point2(10, 60));
    }

    void switchingToolsMidDragLeavesNoHalfStep()
    {
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({path});
        const int before = t.UndoCount();
        t.Move(Point2(30, 40));
        t.Press(Point2(30, 40));
        t.Move(Point2(35, 45));
        // The drag is shown by changing the path itself, before any undo entry exists. That is why
        // leaving the tool has to put the old position back.
        QCOMPARE(path->Vertex(1).Pos(), Point2(35, 45));
        QVERIFY(InteractivePreview);
        t.rig.canvas->SetTool(Tool_Line);
        // The shown drag is taken back: nothing changed without an undo entry.
        QCOMPARE(path->Vertex(1).Pos(), Point2(30, 40));
        QCOMPARE(t.UndoCount(), before);
        QVERIFY(!InteractivePreview);
        // The test never sends a release, so the fixture's own record of the held button is
        // cleared by hand.
        t.held = Qt::NoButton;
    }

    // A key pressed in the middle of a drag must neither act on the path nor be passed on, and the
    // drag has to finish as if the key had not been pressed.
    void operationKeysWaitWhileAButtonIsHeld()
    {
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40), Point2(30, 60)}, false));
        t.rig.document.selection.SetSelection({path});
        const int before = t.UndoCount();
        t.Move(Point2(30, 60));
        t.Press(Point2(30, 60));
        t.Move(Point2(35, 65));
        // D would delete the dragged node under the drag's own step.
        t.Key(Qt::Key_D);
        t.Key(Qt::Key_Left);
        QCOMPARE(path->VertexCount(), qsizetype(3));
        // The tool swallows both keys. If they reached the window, a shortcut there could still
        // change the document under the drag.
        QVERIFY(t.rig.host.window.keys.isEmpty());
        t.Release(Point2(35, 65));
        // The node ends exactly at the release point, so the Left key added no nudge, and the
        // single step contains the drag alone.
        QCOMPARE(path->Vertex(2).Pos(), Point2(35, 65));
        QCOMPARE(t.UndoCount(), before + 1);
        t.Stack()->Undo();
        QCOMPARE(path->Vertex(2).Pos(), Point2(30, 60));
    }

    void escapeCancelsADragInProgress()
    {
        PathToolRig t(Tool_NodeEdit);
        t.rig.prefs.ObjSnapEnabled = false;
        PathShape* path = t.AddPath(MakePolyline({Point2(10, 40), Point2(30, 40)}, false));
        t.rig.document.selection.SetSelection({path});
        const int before = t.UndoCount();
        t.Move(Point2(30, 40));
        t.Press(Point2(30, 40));
        t.Move(Point2(35, 45));
        t.Key(Qt::Key_Escape);
        QCOMPARE(path->Vertex(1).Pos(), Point2(30, 40));
        // The button is still down after Escape, so the events that follow must not start the drag
        // again or commit it on release.
        t.Move(Point2(36, 46));
        t.Release(Point2(36, 46));
        QCOMPARE(path->Vertex(1).Pos(), Point2(30, 40));
        QCOMPARE(t.UndoCount(), before);
        // Escape is spent on the drag; the node tool stays active instead of handing over to the
        // selection tool.
        QCOMPARE(t.rig.canvas->ToolNumber(), int(Tool_NodeEdit));
    }
};

// Supplies a main function with an application object and runs the private slots. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNodeEditTool)
#include "tst_nodeedittool.moc"
