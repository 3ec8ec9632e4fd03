// The bar-code tool: the square a drag gives, the creation entry, the
// editor it opens, and what cancelling or accepting that editor leaves.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/tools/draw/BarCodeTool.h"
#include "support/ToolFixtures.h"

#include <QLocale>
#include <QtTest>

// Drives the bar-code tool with mouse drags and checks the shape, the undo stack, the selection
// and the editor that follows. Releasing the drag creates the shape and asks the host for a
// modeless editor, where a fake editor records which shapes were opened and which were written.
// CloseModeless then ends the editor, with 1 for accept and 0 for cancel. Undo stack, selection
// and current layer are reached through free functions, so the tool and the tests work on the same
// state.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace
{
const QString kStartMessage = QStringLiteral("Click and drag to create and size a new bar code");

// Looks at top-level shapes only and keeps document order; an empty list means that no bar code is
// there.
QList<BarCodeShape*> BarCodes(ToolRig& rig)
{
    QList<BarCodeShape*> found;
    for (Shape* shape : rig.document.TopLevel())
    {
        if (auto* code = dynamic_cast<BarCodeShape*>(shape))
            found.append(code);
    }
    return found;
}

// A bar code dragged from (100, 100) to (130, 110), its editor open.
BarCodeShape* DragOne(ToolRig& rig)
{
    // Selecting tool 14 comes first, since the drag goes to whichever tool is current.
    rig.canvas->SetTool(14);
    rig.Drag(rig.Screen(Point2(100, 100)), rig.Screen(Point2(130, 110)));
    const QList<BarCodeShape*> codes = BarCodes(rig);
    // Null stands for none as well as for more than one, so a caller's QVERIFY on the result also
    // proves that the drag made exactly one bar code.
    return codes.size() == 1 ? codes.first() : nullptr;
}
} // namespace

class TestBarCodeTool : public QObject
{
    Q_OBJECT

private slots:
    // The expected readout has a decimal point, so the default locale is fixed instead of taken
    // from the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void squares_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<Point2>("to"); // from (100, 100)
        QTest::addColumn<Point2>("centre");
        QTest::addColumn<float>("side");
        QTest::newRow("30 right, 10 up: lower-left corner at the start")
            << Qt::KeyboardModifiers() << Point2(130, 110) << Point2(115, 115) << 30.0f;
        QTest::newRow("Ctrl: centred on the start")
            << Qt::KeyboardModifiers(Qt::ControlModifier) << Point2(130, 110) << Point2(100, 100) << 60.0f;
        // The side is the larger extent: 30 left and 10 down give 30, and the square runs from
        // (100, 100) to (70, 70), so its centre is (85, 85).
        QTest::newRow("left and down: upper-right corner at the start")
            << Qt::KeyboardModifiers() << Point2(70, 90) << Point2(85, 85) << 30.0f;
    }
    void squares()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(Point2, to);
        QFETCH(Point2, centre);
        QFETCH(float, side);
        ToolRig rig;
        FakeBarCodeEditor editors;
        // The creation has to copy these remembered settings into the new shape. The three options
        // differ (4, 2, 1), so a swap among them would fail the comparisons below.
        rig.prefs.LastBarCode_EvalType = 3;
        rig.prefs.LastBarCode_VarOffset = 7;
        rig.prefs.LastBarCode_CodeType = 20;
        rig.prefs.LastBarCode_ShowText = false;
        rig.prefs.LastBarCode_Opt1 = 4;
        rig.prefs.LastBarCode_Opt2 = 2;
        rig.prefs.LastBarCode_Opt3 = 1;
        rig.prefs.LastBarCode_ProcessControlChars = true;
        rig.prefs.LastBarCode_InputMode = 2;
        // Set before the drag because the new shape takes the layer that is current when it is
        // made.
        SetCurrentLayerIndex(5);
        rig.canvas->SetTool(14);
        QCOMPARE(rig.host.highlight, kStartMessage);
        auto* tool = rig.ToolAs<BarCodeTool>();
        rig.held = held;
        const QPoint from = rig.Screen(Point2(100, 100));
        rig.Press(from);
        QVERIFY(rig.host.highlight.isEmpty());
        // A stop halfway shows that the box follows the last pointer position and does not add up
        // the moves.
        rig.Move((from + rig.Screen(to)) / 2);
        rig.Move(rig.Screen(to));
        QString text;
        // Starts as true so that the false checked below must come from the tool.
        bool replace = true;
        QVERIFY(tool->GetStatusText(text, replace));
        QVERIFY(!replace);
        // One number is shown, the side, even with Ctrl, where a reach of 30 from the centre reads
        // "s: 60.00".
        QCOMPARE(text, QStringLiteral("s: %1").arg(double(side), 0, 'f', 2));
        rig.Release(rig.Screen(to));

        // Creating the shape and selecting it share this one entry.
        QCOMPARE(rig.UndoNames(), QStringList{"Create Bar Code"});
        const QList<BarCodeShape*> codes = BarCodes(rig);
        QCOMPARE(codes.size(), 1);
        BarCodeShape* code = codes.first();
        // The shape stores half extents around its centre, so a side of 30 is kept as 15 and 15.
        QCOMPARE(code->halfWidth, side / 2);
        QCOMPARE(code->halfHeight, side / 2);
        QCOMPARE(Point2(code->transform.dx, code->transform.dy), centre);
        QVERIFY(code->Content.isEmpty());
        QCOMPARE(code->layer, GetCutSetting(5));
        QCOMPARE(code->VariableTextEval, 3);
        QCOMPARE(code->VariableOffset, 7);
        QCOMPARE(code->BarCodeType, 20);
        QCOMPARE(code->ShowText, false);
        QCOMPARE(code->Option_1, 4);
        QCOMPARE(code->Option_2, 2);
        QCOMPARE(code->Option_3, 1);
        QCOMPARE(code->ProcessControlChars, true);
        QCOMPARE(code->InputMode, 2);
        QCOMPARE(CurrentSelection(), QList<Shape*>{code});
        // The editor opened on it, the canvas's widget left enabled.
        QCOMPARE(editors.editedShapes, QList<BarCodeShape*>{code});
        QVERIFY(rig.host.modelessOpen);
        QCOMPARE(rig.host.modelessKeepEnabled, &rig.host.window);
        QCOMPARE(rig.host.highlight, kStartMessage);
        rig.host.CloseModeless(1);
        // The index is not part of the rig, so it is put back for the tests that run after this
        // row.
        SetCurrentLayerIndex(-1);
    }

    // With the creation still on top of the stack, cancelling takes it back completely: no undo
    // entry, nothing to redo, and the selection from before the drag returns.
    void cancelLeavesNoTrace()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        Shape* before = rig.document.Add(MakeSquare(200, 200, 10));
        SetCurrentSelection({before});
        QVERIFY(DragOne(rig));
        rig.host.CloseModeless(0);
        QVERIFY(BarCodes(rig).isEmpty());
        QCOMPARE(rig.UndoCount(), 0);
        QVERIFY(!GetUndoStack()->CanRedo());
        QCOMPARE(CurrentSelection(), QList<Shape*>{before});
        QVERIFY(editors.applied.isEmpty());
    }

    // Once another step lies above the creation, cancelling can't take the creation back without
    // disturbing that step. The removal is therefore pushed as a new step on top.
    void cancelKeepsStepsPushedMeanwhile()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        Shape* other = rig.document.Add(MakeSquare(200, 200, 10));
        QVERIFY(DragOne(rig));
        GetUndoStack()->Push(new UndoMoveShapes(other, Point2(5, 0)));
        rig.host.CloseModeless(0);
        QVERIFY(BarCodes(rig).isEmpty());
        // The square's left edge started at 200 and moved by 5; the cancel must leave that move in
        // place.
        QCOMPARE(other->GetBounds().x, 205.0f);
        const QStringList names = rig.UndoNames();
        // Names come newest first. Index 0 is the removal, which is skipped here, followed by the
        // move and the creation.
        QCOMPARE(names.mid(1), (QStringList{"Move selection", "Create Bar Code"}));
        QVERIFY(!GetUndoStack()->CanRedo());
        // Undoing past the removal brings the bar code back with the move intact.
        GetUndoStack()->Undo();
        QCOMPARE(BarCodes(rig).size(), 1);
        QCOMPARE(other->GetBounds().x, 205.0f);
    }

    // Here the shape has already left the document when the editor is cancelled. The cancel must
    // also drop the redo entry, or a redo would bring back a bar code the user gave up.
    void cancelAfterTheCreationWasUndone()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        QVERIFY(DragOne(rig));
        GetUndoStack()->Undo();
        QVERIFY(GetUndoStack()->CanRedo());
        rig.host.CloseModeless(0);
        QVERIFY(BarCodes(rig).isEmpty());
        QVERIFY(!GetUndoStack()->CanRedo());
    }

    void acceptWritesTheEditor()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        BarCodeShape* code = DragOne(rig);
        QVERIFY(code);
        rig.host.CloseModeless(1);
        QCOMPARE(editors.applied, QList<BarCodeShape*>{code});
        QCOMPARE(code->Content, QByteArray("KERF"));
        // Writing the content adds no step of its own, so a single undo removes the bar code along
        // with its text.
        QCOMPARE(rig.UndoNames(), QStringList{"Create Bar Code"});
    }

    // The second drag starts on empty canvas and would normally draw; the counts stay at one
    // because the editor is still open.
    void mouseIgnoredWhileTheEditorIsOpen()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        QVERIFY(DragOne(rig));
        rig.Drag(rig.Screen(Point2(150, 150)), rig.Screen(Point2(190, 190)));
        QCOMPARE(BarCodes(rig).size(), 1);
        QCOMPARE(rig.UndoCount(), 1);
        rig.host.CloseModeless(1);
    }

    void refusedEditorLeavesTheBarCode()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        // Must be set before the drag, since the release is what asks the host to open the editor.
        rig.host.refuseModeless = true;
        BarCodeShape* code = DragOne(rig);
        QVERIFY(code);
        QVERIFY(!rig.host.modelessOpen);
        QCOMPARE(rig.UndoNames(), QStringList{"Create Bar Code"});
        // Not open: the next drag draws again.
        rig.Drag(rig.Screen(Point2(150, 150)), rig.Screen(Point2(190, 190)));
        QCOMPARE(BarCodes(rig).size(), 2);
    }

    void clickSelectsAndEscapeLeaves()
    {
        ToolRig rig;
        FakeBarCodeEditor editors;
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        rig.canvas->SetTool(14);
        // The square covers x 150 to 160 and y 200 to 210, so this point lies on its left edge.
        rig.Click(rig.Screen(Point2(150, 205)));
        QCOMPARE(CurrentSelection(), QList<Shape*>{square});
        QVERIFY(BarCodes(rig).isEmpty());
        QCOMPARE(rig.UndoNames(), QStringList{"Select object"});
        rig.Key(Qt::Key_Escape);
        QCOMPARE(rig.canvas->ToolNumber(), 1);
        QVERIFY(rig.host.highlight.isEmpty());
    }
};

QTEST_MAIN(TestBarCodeTool)
#include "tst_barcodetool.moc"
