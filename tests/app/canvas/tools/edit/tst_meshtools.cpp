// The deform and warp tools: the net over the selection, picking and the
// drag threshold, mirrored drags with Shift and Alt, point steps as the
// only undoable steps while the tool is active, and the one result step
// when it is left.

#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/tools/edit/MeshTools.h"
#include "support/EditingToolFixtures.h"

#include <QtTest>

namespace
{
// A 90 mm square from (100, 100): the deform net steps 30 mm.
constexpr float Low = 100.0f;
constexpr float Side = 90.0f;

// A rig with one selected square and an active mesh tool. Drags replace the square in the document
// by a new shape, so tests reach the current shape through Result() and use `square` only to ask
// about the original.
struct MeshRig : ToolRig
{
    explicit MeshRig(int number)
    {
        // The square has to be selected before the tool is activated, since the tool lays its net
        // over the selection.
        square = AddSelected(MakeSquare(Low, Low, Side));
        tool = Use<MeshTool>(number);
    }
    // A drag of point (c, r) by `by` (mm) with the modifiers held from the
    // press to the release.
    void DragPoint(int c, int r, const Point2& by, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Starts at the current position and not at the start position, so successive drags add
        // up: (10, 0) and then (0, 10) leave the point at (10, 10) from its start.
        const Point2 from = tool->CurrentPoint(c, r);
        held = modifiers;
        tool->MousePress(from);
        // The halfway move shows that displacements count from the press and are not summed over
        // moves. For (5, 2) it is about 2.7 mm long, already past the drag threshold of 1.6 mm.
        tool->MouseMove(from + by * 0.5f);
        tool->MouseMove(from + by);
        tool->MouseRelease(from + by);
        held = Qt::NoModifier;
    }
    // The document's shape standing for the square now (the selection).
    Shape* Result() const { return CurrentSelection().value(0); }

    // The original shape. Undoing the result step brings this very object back into the document,
    // so the pointer serves for comparison throughout a test.
    PathShape* square = nullptr;
    MeshTool* tool = nullptr;
};

using Moves = QList<QPair<QPoint, Point2>>; // (column, row) -> displacement
} // namespace

// The alias keeps the comma inside the pair type out of the macro argument, where the preprocessor
// would split it. The macros stand outside the unnamed namespace because they specialise a global
// template.
Q_DECLARE_METATYPE(Moves)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(Point2)

class TestMeshTools : public QObject
{
    Q_OBJECT

private slots:
    void netOverTheSelection()
    {
        MeshRig deform(Tool_Deform);
        QVERIFY(deform.tool);
        QCOMPARE(deform.tool->GetName(), "Deform");
        QCOMPARE(deform.tool->Size(), 4);
        // Columns run along x and rows along y, with three steps of 30 mm between four points: (0,
        // 0) is at (100, 100) and (3, 3) at (190, 190).
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                QVERIFY(Near(deform.tool->CurrentPoint(c, r), Point2(Low + 30.0f * c, Low + 30.0f * r)));
        QString text;
        // Set to true first, so that the false checked below must have been written by
        // GetStatusText.
        bool replace = true;
        QVERIFY(deform.tool->GetStatusText(text, replace));
        QCOMPARE(text, QStringLiteral("Drag points to deform.  Hold Shift or Ctrl for symmetry"));
        QVERIFY(!replace);
        // Document commands are refused while the tool is active.
        QVERIFY(!deform.tool->AllowsCommands());

        MeshRig warp(Tool_Warp);
        QCOMPARE(warp.tool->GetName(), "Warp");
        QCOMPARE(warp.tool->Size(), 2);
        QVERIFY(Near(warp.tool->CurrentPoint(1, 0), Point2(Low + Side, Low)));
        QVERIFY(Near(warp.tool->CurrentPoint(0, 1), Point2(Low, Low + Side)));
        QVERIFY(warp.tool->GetStatusText(text, replace));
        QCOMPARE(text, QStringLiteral("Drag corners to warp.  Hold Shift or Ctrl for symmetry"));
    }

    void mirroredDrags_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QPoint>("dragged");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<Moves>("moves");
        // Must equal the displacement that mirroredDrags() passes to DragPoint, as the expected
        // moves are built from it.
        const Point2 d(5, 2);
        const QPoint p01(0, 1);
        QTest::newRow("deform, plain")
            << int(Tool_Deform) << p01 << Qt::KeyboardModifiers() << Moves{{p01, d}};
        // Shift mirrors left to right: column c pairs with 3 - c in the same row, and the x part
        // of the move changes sign. So (0, 1) takes (3, 1) along by (-5, 2).
        QTest::newRow("deform, Shift") << int(Tool_Deform) << p01 << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                       << Moves{{p01, d}, {QPoint(3, 1), Point2(-5, 2)}};
        // Alt mirrors between the rows: row r pairs with 3 - r, and the y part changes sign. So
        // (0, 1) takes (0, 2) along by (5, -2).
        QTest::newRow("deform, Alt") << int(Tool_Deform) << p01 << Qt::KeyboardModifiers(Qt::AltModifier)
                                     << Moves{{p01, d}, {QPoint(0, 2), Point2(5, -2)}};
        // With both keys the diagonal partner (3, 2) joins in with both signs changed, so four
        // points move in one drag.
        QTest::newRow("deform, Shift and Alt")
            << int(Tool_Deform) << p01 << (Qt::ShiftModifier | Qt::AltModifier)
            << Moves{{p01, d},
                     {QPoint(3, 1), Point2(-5, 2)},
                     {QPoint(0, 2), Point2(5, -2)},
                     {QPoint(3, 2), Point2(-5, -2)}};
        QTest::newRow("deform, Ctrl is no symmetry key")
            << int(Tool_Deform) << p01 << Qt::KeyboardModifiers(Qt::ControlModifier) << Moves{{p01, d}};
        // With two points a side the partner of index i is 1 - i, so all four corners move, each
        // towards the middle by the same amounts.
        QTest::newRow("warp, Shift and Alt")
            << int(Tool_Warp) << QPoint(0, 0) << (Qt::ShiftModifier | Qt::AltModifier)
            << Moves{{QPoint(0, 0), d},
                     {QPoint(1, 0), Point2(-5, 2)},
                     {QPoint(0, 1), Point2(5, -2)},
                     {QPoint(1, 1), Point2(-5, -2)}};
    }
    void mirroredDrags()
    {
        QFETCH(int, number);
        QFETCH(QPoint, dragged);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(Moves, moves);
        MeshRig rig(number);
        const int n = rig.tool->Size();
        rig.DragPoint(dragged.x(), dragged.y(), Point2(5, 2), modifiers);
        for (int c = 0; c < n; ++c)
        {
            for (int r = 0; r < n; ++r)
            {
                // Points missing from the list are expected at their start position, so a point
                // that moves without being asked to fails the test too.
                Point2 expected = rig.tool->StartPoint(c, r);
                for (const auto& move : moves)
                    if (move.first == QPoint(c, r))
                        expected += move.second;
                QVERIFY2(Near(rig.tool->CurrentPoint(c, r), expected),
                         qPrintable(QStringLiteral("point %1,%2 at %3, expected %4")
                                        .arg(c)
                                        .arg(r)
                                        .arg(Text(rig.tool->CurrentPoint(c, r)), Text(expected))));
            }
        }
        QCOMPARE(rig.UndoNames().value(0), number == Tool_Deform ? QStringLiteral("Move Deform Points")
                                                                 : QStringLiteral("Move Warp Points"));
        // The patch passes through its corner points: a moved corner takes
        // the square's corner along.
        const Point2 corner = rig.tool->CurrentPoint(n - 1, n - 1);
        // In the warp row the corner (1, 1) has gone from (190, 190) to (185, 188), and the shape
        // must have a vertex there. In the deform rows (3, 3) has not moved and the vertex is
        // expected at the old place.
        QVERIFY2(HasVertexAt(rig.Result(), corner, 0.05f), qPrintable(Text(corner)));
        QVERIFY(!rig.document.Contains(rig.square));
    }

    void pickingAndTheDragThreshold()
    {
        MeshRig rig(Tool_Deform);
        const Point2 p = rig.tool->StartPoint(1, 1);
        // 10 pixels are 8 mm at this zoom.
        QCOMPARE(rig.tool->PickPoint(p + Point2(7.9f, 0)), 1 * 4 + 1);
        // PickPoint returns a flat index, 5 for point (1, 1), and -1 when no point is in reach.
        // The neighbours are 30 mm apart, so just beyond 8 mm no other point can take over.
        QCOMPARE(rig.tool->PickPoint(p + Point2(8.2f, 0)), -1);

        // A press beyond every point does nothing.
        rig.tool->MousePress(p + Point2(15, 15));
        // The press at (145, 145) is in the middle of a net cell, about 21 mm from its four
        // corners, so the following moves have nothing to drag.
        rig.tool->MouseMove(p + Point2(16, 14));
        rig.tool->MouseRelease(p + Point2(16, 14));
        QVERIFY(!rig.tool->HasPendingStep());
        QVERIFY(rig.UndoNames().isEmpty());
        QVERIFY(rig.document.Contains(rig.square));
        QCOMPARE(rig.canvas->cursor().shape(), Qt::ArrowCursor);

        // A press beside a point takes the point there at once; moves
        // inside the threshold (2 pixels, 1.6 mm) leave it.
        const Point2 press = p + Point2(3, -2);
        rig.tool->MousePress(press);
        // The point jumps to the pressed position (133, 128) and does not keep its offset from the
        // mouse. This alone already makes a pending step, before any move.
        QVERIFY(Near(rig.tool->CurrentPoint(1, 1), press));
        QVERIFY(rig.tool->HasPendingStep());
        rig.tool->MouseMove(press + Point2(1.2f, 0));
        QVERIFY(Near(rig.tool->CurrentPoint(1, 1), press));
        // Past the threshold the whole distance from the press applies, 2.0 mm and not just the
        // part beyond 1.6 mm.
        rig.tool->MouseMove(press + Point2(2.0f, 0));
        QVERIFY(Near(rig.tool->CurrentPoint(1, 1), press + Point2(2.0f, 0)));
        rig.tool->MouseRelease(press + Point2(2.0f, 0));
        // The jump at the press and the drag after it make one step together.
        QCOMPARE(rig.UndoNames(), QStringList{QStringLiteral("Move Deform Points")});
    }

    void undoWalksPointStepsOnly()
    {
        MeshRig rig(Tool_Deform);
        UndoStack* stack = GetUndoStack();
        // A step from before the tool must stay out of reach.
        stack->Push(new UndoMoveShapes(QList<Shape*>{}, Point2(0, 0)));
        // The stack is not empty here, yet undo is refused: it is allowed only while the step on
        // top is one of the tool's own point steps.
        QVERIFY(!rig.tool->AllowsUndo());
        const Point2 start = rig.tool->StartPoint(3, 3);
        rig.DragPoint(3, 3, Point2(10, 0));
        rig.DragPoint(3, 3, Point2(0, 10));
        QVERIFY(rig.tool->AllowsUndo());
        QVERIFY(!rig.tool->AllowsRedo());

        // Undo is called on the stack and not on the tool, so both the net and the shape built
        // from it have to follow the step. After the first undo the corner is back from (200, 200)
        // to (200, 190).
        stack->Undo();
        QVERIFY(Near(rig.tool->CurrentPoint(3, 3), start + Point2(10, 0)));
        QVERIFY(HasVertexAt(rig.Result(), start + Point2(10, 0), 0.05f));
        QVERIFY(rig.tool->AllowsRedo());
        stack->Undo();
        QVERIFY(Near(rig.tool->CurrentPoint(3, 3), start));
        // Only the step from before is left on top.
        QVERIFY(!rig.tool->AllowsUndo());
        stack->Redo();
        QVERIFY(Near(rig.tool->CurrentPoint(3, 3), start + Point2(10, 0)));
        // Two steps were undone and one redone, so the second drag is still waiting on the redo
        // list.
        QVERIFY(rig.tool->AllowsRedo());
    }

    void doubleClickReturnsPointAndPartners()
    {
        MeshRig rig(Tool_Deform);
        rig.DragPoint(0, 1, Point2(5, 2), Qt::ShiftModifier);
        QVERIFY(!Near(rig.tool->CurrentPoint(3, 1), rig.tool->StartPoint(3, 1)));
        // Shift is held for the double click as it was for the drag, so that the mirrored point
        // (3, 1) goes back together with (0, 1).
        rig.held = Qt::ShiftModifier;
        rig.tool->MouseDoubleClick(rig.tool->CurrentPoint(0, 1));
        rig.held = Qt::NoModifier;
        QVERIFY(Near(rig.tool->CurrentPoint(0, 1), rig.tool->StartPoint(0, 1)));
        QVERIFY(Near(rig.tool->CurrentPoint(3, 1), rig.tool->StartPoint(3, 1)));
        // Returning the points is a step of its own on top of the drag, not an undo of it, so it
        // can be undone in turn.
        QCOMPARE(rig.UndoNames(),
                 (QStringList{QStringLiteral("Move Deform Points"), QStringLiteral("Move Deform Points")}));
        // Away from every point it does nothing.
        rig.tool->MouseDoubleClick(Point2(0, 0));
        QCOMPARE(rig.UndoNames().size(), 2);
    }

    void leavingCommitsOneStep_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("deform") << int(Tool_Deform) << QStringLiteral("Deform shapes");
        QTest::newRow("warp") << int(Tool_Warp) << QStringLiteral("Warp shapes");
    }
    void leavingCommitsOneStep()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        MeshRig rig(number);
        const int type = number == Tool_Deform ? UndoType_ChangeDeformPoints : UndoType_ChangeWarpPoints;
        const Point2 corner = rig.tool->StartPoint(0, 0);
        rig.DragPoint(0, 0, Point2(-10, -10));
        // The corner goes from (100, 100) to (90, 90) and then to (85, 90). The undo below takes
        // it back to (90, 90), which is where the committed shape must have its vertex.
        rig.DragPoint(0, 0, Point2(-5, 0));
        // One point step waits on the redo list as well.
        GetUndoStack()->Undo();
        // StepsOfType counts both lists: one step is done and one undone.
        QCOMPARE(ToolRig::StepsOfType(type), 2);

        // Escape is not taken: the canvas goes to the selection tool.
        rig.canvas->setFocus();
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QCOMPARE(rig.host.toolRequests, QList<int>{Tool_Selection});
        // The point steps refer to the net of a tool that is no longer active, so leaving removes
        // them from both lists and puts the single result step in their place.
        QCOMPARE(ToolRig::StepsOfType(type), 0);
        QCOMPARE(rig.UndoNames(), QStringList{name});
        QVERIFY(rig.RedoNames().isEmpty());
        Shape* result = rig.Result();
        QVERIFY(result && result != rig.square);
        QVERIFY(HasVertexAt(result, corner + Point2(-10, -10), 0.05f));
        QVERIFY(!rig.document.Contains(rig.square));

        // One undo brings the square back, selected.
        GetUndoStack()->Undo();
        QVERIFY(rig.document.Contains(rig.square));
        QVERIFY(!rig.document.Contains(result));
        // The result step restores the selection as well as the shape, so the user can go on with
        // the same square.
        QCOMPARE(CurrentSelection(), QList<Shape*>{rig.square});
        QCOMPARE(WorldVertices(rig.square).value(0), Point2(Low, Low));
    }

    void leavingWithoutPressLeavesNothing()
    {
        MeshRig rig(Tool_Warp);
        // A move without a press must not count as an edit: leaving then adds no step and keeps
        // the original object instead of an identical copy.
        rig.tool->MouseMove(Point2(0, 0));
        rig.canvas->SetTool(Tool_Selection);
        QVERIFY(rig.UndoNames().isEmpty());
        QVERIFY(rig.document.Contains(rig.square));
    }

    void lockedShapesStay()
    {
        ToolRig rig;
        PathShape* free = rig.AddSelected(MakeSquare(Low, Low, 40));
        PathShape* locked = rig.AddSelected(MakeSquare(Low + 50, Low, 40));
        // Locked after it was selected but before the tool starts, so the tool meets a locked
        // shape inside its selection.
        locked->SetFlag(Shape::Locked);
        auto* tool = rig.Use<MeshTool>(Tool_Warp);
        const Point2 c = tool->CurrentPoint(0, 0);
        tool->MousePress(c);
        tool->MouseMove(c + Point2(-6, 0));
        tool->MouseRelease(c + Point2(-6, 0));
        QVERIFY(!rig.document.Contains(free));
        // No copy stands beside the locked square.
        QVERIFY(rig.document.Contains(locked));
        // The warped replacement of the free square and the untouched locked one. A third shape
        // would be a copy of the locked square.
        QCOMPARE(rig.document.TopLevel().size(), 2);
    }

    void netPainted()
    {
        MeshRig rig(Tool_Deform);
        const QImage frame = rig.Frame();
        // Beside each point's centre, off the net lines: the point colour
        // at alpha 192 over the background (248).
        auto blend = [](int c) { return (c * 192 + 248 * 63 + 127) / 255; };
        // The blend is colour * 192 plus background * (255 - 192), with 127 added to round to the
        // nearest value. For 0, 128 and 255 it gives 61, 158 and 253; the tolerance of 3 leaves
        // room for rounding in the painter.
        for (int c = 0; c < 4; ++c)
        {
            for (int r = 0; r < 4; ++r)
            {
                // The circle's box starts at whole pixels.
                const Point2 s = rig.canvas->MapToScreen(rig.tool->CurrentPoint(c, r));
                // Repeats the truncation of the painted box to find the centre really drawn: for
                // s.x = 100.7 the box starts at int(95.7) = 95 and the centre is 100.
                const QPoint centre(int(s.x - 5.0f) + 5, int(s.y - 5.0f) + 5);
                // Two pixels right and down is about 2.8 pixels from the centre: inside the radius
                // of 5, but clear of the net lines that cross at the point.
                const QColor got = frame.pixelColor(centre + QPoint(2, 2));
                QVERIFY2(std::abs(got.red() - blend(0)) <= 3 && std::abs(got.green() - blend(128)) <= 3 &&
                             std::abs(got.blue() - blend(255)) <= 3,
                         qPrintable(QStringLiteral("%1,%2: %3").arg(c).arg(r).arg(got.name())));
            }
        }
    }
};

QTEST_MAIN(TestMeshTools)
#include "tst_meshtools.moc"
