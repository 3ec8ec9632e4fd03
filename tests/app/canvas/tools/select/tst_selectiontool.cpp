// The selection tool on the canvas: clicks, drags and bands with the undo
// entries they leave, guide lines from the edges, edge scrolling, rotation
// and command keys, double clicks, and drags cut short by a tool switch.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/document/TextShape.h"
#include "app/canvas/ArrangeOperations.h"
#include "app/canvas/tools/select/SelectionTool.h"
#include "support/ToolFixtures.h"

#include <QLocale>
#include <QTimerEvent>
#include <QtTest>

#include <cmath>

// Both types are used as columns of the data tables, which store their values through Qt's
// meta-type system.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(MainWindowHooks::Command)

namespace
{
// Three 10 mm squares in a row: A at x 150, B at 180, C at 210, y 200.
struct Row
{
    // The gaps between the squares are 20 mm wide, room enough for a band that touches none of
    // them. Row just keeps plain pointers and never deletes the shapes.
    explicit Row(ToolRig& rig)
    {
        a = rig.document.Add(MakeSquare(150, 200, 10));
        b = rig.document.Add(MakeSquare(180, 200, 10));
        c = rig.document.Add(MakeSquare(210, 200, 10));
    }
    // Any name other than "A" or "B" gives C, so a mistyped name in a table goes unnoticed here.
    Shape* ByName(const QString& name) const { return name == "A" ? a : name == "B" ? b : c; }
    // Keeps the order of the list given, so comparisons check the selection's order as well. A
    // shape from outside the row shows as "?" and fails them.
    QStringList Names(const QList<Shape*>& shapes) const
    {
        QStringList names;
        for (Shape* s : shapes)
            names.append(s == a ? "A" : s == b ? "B" : s == c ? "C" : "?");
        return names;
    }
    Shape* a;
    Shape* b;
    Shape* c;
};

// The cast is unchecked, so pass in just shapes made by MakeSquare or MakePolyline. A named vertex
// shows turns as well as moves, where a square's bounds could stay the same.
Point2 FirstVertex(Shape* shape)
{
    return WorldContour(static_cast<PathShape*>(shape)).first();
}

// For use once the tool exists: setting the selection alone doesn't reach the canvas, so it is
// told separately. Setup made this way can leave undo entries, which is why tests clear the stack
// afterwards.
void Select(ToolRig& rig, const QList<Shape*>& shapes)
{
    SetCurrentSelection(shapes);
    rig.canvas->NotifySelectionChanged();
}
} // namespace

// Input goes to the canvas in pixels and takes the whole way through it to the tool. The view
// shows 2 pixels per millimetre with the world point (200, 200) at pixel (500, 250), and y grows
// upwards in the world but downwards on the screen.
class TestSelectionTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { FreeLayerTables(); }

    // The rows pair what was selected before with a click or a drag, on A or on empty canvas. An
    // entry is expected just where something changes, so clicking the shape already selected, or
    // empty canvas with no selection, leaves none.
    void gestures_data()
    {
        QTest::addColumn<QStringList>("preselected");
        QTest::addColumn<bool>("onShape");
        QTest::addColumn<bool>("drag");
        QTest::addColumn<QStringList>("entries"); // newest first
        QTest::addColumn<QStringList>("selection");
        QTest::newRow("click on an unselected shape")
            << QStringList() << true << false << QStringList{"Select object"} << QStringList{"A"};
        // Replacing B by A is one entry, not a clearing followed by a selection.
        QTest::newRow("click on an unselected shape, another selected")
            << QStringList{"B"} << true << false << QStringList{"Select object"} << QStringList{"A"};
        // The press selects and the drag moves, as two entries: one undo takes back the move and
        // leaves A selected.
        QTest::newRow("press on an unselected shape and drag")
            << QStringList() << true << true << QStringList{"Move selection", "Select object"}
            << QStringList{"A"};
        QTest::newRow("click on empty canvas with a selection")
            << QStringList{"A"} << false << false << QStringList{"Clear selection"} << QStringList();
        QTest::newRow("click on empty canvas without a selection")
            << QStringList() << false << false << QStringList() << QStringList();
        QTest::newRow("click on the one selected shape")
            << QStringList{"A"} << true << false << QStringList() << QStringList{"A"};
        QTest::newRow("drag the one selected shape")
            << QStringList{"A"} << true << true << QStringList{"Move selection"} << QStringList{"A"};
    }
    void gestures()
    {
        QFETCH(QStringList, preselected);
        QFETCH(bool, onShape);
        QFETCH(bool, drag);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, selection);
        ToolRig rig;
        Row row(rig);
        rig.canvas->SetTool(1);
        QList<Shape*> before;
        for (const QString& name : preselected)
            before.append(row.ByName(name));
        Select(rig, before);
        // Cleared after Select, so that the entries compared below come from the gesture alone.
        GetUndoStack()->Clear();

        // On A's left edge, or well away from every shape.
        const QPoint at = rig.Screen(onShape ? Point2(150, 205) : Point2(300, 300));
        // 40 pixels at 2 per millimetre take A from x 150 to 170, still clear of B at 180.
        if (drag)
            rig.Drag(at, at + QPoint(40, 0)); // 20 mm right
        else
            rig.Click(at);

        QVERIFY2(rig.UndoNames() == entries, qPrintable(rig.UndoNames().join(";")));
        QCOMPARE(row.Names(CurrentSelection()), selection);
        QCOMPARE(FirstVertex(row.a), drag ? Point2(170, 200) : Point2(150, 200));
        QCOMPARE(FirstVertex(row.b), Point2(180, 200));
        // Whatever the gesture was, the shared preview flag, the tool's busy state and its preview
        // step must all be gone after the release, or the next gesture would start from a
        // half-finished one.
        QVERIFY(!InteractivePreview);
        QVERIFY(!rig.ToolAs<SelectionTool>()->IsBusy());
        QVERIFY(!rig.ToolAs<SelectionTool>()->HasPreviewStep());
    }

    void bands_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<Point2>("from");
        QTest::addColumn<Point2>("to");
        QTest::addColumn<QStringList>("selection");
        // The band from x 155 to 195 (y 195 to 215) holds B whole and half of A.
        QTest::newRow("left to right: enclosed only")
            << false << Point2(155, 195) << Point2(195, 215) << QStringList{"B"};
        QTest::newRow("right to left: touching too")
            << false << Point2(195, 215) << Point2(155, 195) << QStringList{"A", "B"};
        // The direction on the screen decides, not the one in the world. Mirrored, a band from x
        // 155 to 195 runs right to left under the pointer, so it takes what it touches.
        QTest::newRow("left to right on a mirrored view touches")
            << true << Point2(155, 195) << Point2(195, 215) << QStringList{"A", "B"};
        QTest::newRow("right to left on a mirrored view encloses")
            << true << Point2(195, 215) << Point2(155, 195) << QStringList{"B"};
        // The band lies between A's right edge at 160 and B's left edge at 180. With nothing
        // selected before or after, it leaves no undo entry.
        QTest::newRow("nothing inside") << false << Point2(161, 195) << Point2(175, 215) << QStringList();
    }
    void bands()
    {
        QFETCH(bool, mirrorX);
        QFETCH(Point2, from);
        QFETCH(Point2, to);
        QFETCH(QStringList, selection);
        ToolRig rig;
        // Has to be in place before the Screen calls below, since the pixels for a world point
        // depend on the mirroring. Being declared after the rig, it is destroyed before the
        // preferences and the canvas it was given.
        MirrorScope mirror(rig.prefs, rig.canvas, mirrorX, false);
        Row row(rig);
        rig.canvas->SetTool(1);
        rig.Drag(rig.Screen(from), rig.Screen(to));
        QCOMPARE(row.Names(CurrentSelection()), selection);
        QCOMPARE(rig.UndoCount(), selection.isEmpty() ? 0 : 1);
    }

    void bandModifiers_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<QStringList>("selection");
        // A and B are selected; the band holds A, B and C.
        QTest::newRow("none replaces") << Qt::KeyboardModifiers() << QStringList{"A", "B", "C"};
        // A and B are in the selection already and must not be listed twice; C goes to the end.
        QTest::newRow("Shift appends")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << QStringList{"A", "B", "C"};
        // A and B are in the band and selected, so they go out; C is in the band and unselected,
        // so it comes in.
        QTest::newRow("Ctrl toggles") << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringList{"C"};
        // Removing leaves C alone: it wasn't selected and isn't added, so nothing remains.
        QTest::newRow("Ctrl+Shift removes the selected")
            << (Qt::ControlModifier | Qt::ShiftModifier) << QStringList();
    }
    void bandModifiers()
    {
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(QStringList, selection);
        ToolRig rig;
        Row row(rig);
        rig.canvas->SetTool(1);
        Select(rig, {row.a, row.b});
        GetUndoStack()->Clear();
        // Set after the setup, so the modifiers apply to the band alone. The band starts at (135,
        // 185) because the rotate handles reach 9 mm out from A, to (141, 191), and a press on one
        // of them would turn the selection instead.
        rig.held = held;
        // From well outside the handles of A and B.
        rig.Drag(rig.Screen(Point2(135, 185)), rig.Screen(Point2(225, 215)));
        QCOMPARE(row.Names(CurrentSelection()), selection);
        QCOMPARE(rig.UndoCount(), 1);
        // The flag on the shape has to agree with the selection list: C must not stay marked as
        // selected when the list leaves it out.
        QVERIFY(!row.c->IsSelected() || selection.contains("C"));
    }

    // The edge pressed sets the direction of the guide, the top edge a horizontal one and the left
    // edge a vertical one. The release decides whether it is made at all: back on the same edge
    // means no guide, even after 60 or 100 pixels of travel along it.
    void guideLines_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("horizontal");
        QTest::newRow("from the top edge, released lower")
            << QPoint(500, 7) << QPoint(520, 250) << true << true;
        QTest::newRow("from the top edge, released on it")
            << QPoint(500, 4) << QPoint(560, 7) << false << true;
        QTest::newRow("from the left edge, released inside")
            << QPoint(3, 200) << QPoint(600, 220) << true << false;
        QTest::newRow("from the left edge, released on it")
            << QPoint(3, 200) << QPoint(6, 300) << false << false;
    }
    void guideLines()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(bool, created);
        QFETCH(bool, horizontal);
        ToolRig rig;
        rig.canvas->SetTool(1);
        rig.Drag(press, release);
        QCOMPARE(rig.document.TopLevel().size(), created ? 1 : 0);
        QCOMPARE(rig.UndoNames(), created ? QStringList{"Add Guide Line"} : QStringList());
        // Without a guide the document is empty, and first() on an empty list is not allowed.
        if (!created)
            return;
        auto* guide = static_cast<PathShape*>(rig.document.TopLevel().first());
        QCOMPARE(guide->VertexCount(), 2);
        QCOMPARE(guide->PrimCount(), 1);
        QVERIFY(!guide->Prim(0).IsBezier());
        // Pixels to millimetres at 2 px/mm around (200, 200) at (500, 250).
        const float y = 200.0f - float(release.y() - 250) / 2.0f;
        const float x = 200.0f + float(release.x() - 500) / 2.0f;
        const QList<Point2> ends = WorldContour(guide);
        // The position comes from the release point alone; where the edge was pressed plays no
        // part. The line runs 40000 mm either way from the world's zero, far past the view.
        if (horizontal)
            QCOMPARE(ends, (QList<Point2>{Point2(-40000, y), Point2(40000, y)}));
        else
            QCOMPARE(ends, (QList<Point2>{Point2(x, -40000), Point2(x, 40000)}));
        // Checked first because the next line goes through the pointer. The guide must use the
        // very setting that GetCutSetting returns for index 30, not one of its own with the same
        // index.
        QVERIFY(guide->layer);
        QCOMPARE(guide->layer->layer->index, 30);
        QCOMPARE(guide->layer, GetCutSetting(30));
    }

    // The picture moves away from the edge the pointer has crossed: past the right edge it shifts
    // left, past the top edge down. Going further out speeds it up, but less than in proportion: 5
    // pixels at 20 out, 12.5 at 100. The left edge gives 13.5 where the right one gives 12.5.
    void edgeScrolling_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPointF>("shift"); // of the picture, pixels per tick
        QTest::newRow("100 px past the left edge") << QPoint(-100, 250) << QPointF(13.5, 0.0);
        QTest::newRow("100 px past the right edge") << QPoint(1100, 250) << QPointF(-12.5, 0.0);
        QTest::newRow("20 px past the right edge") << QPoint(1020, 250) << QPointF(-5.0, 0.0);
        QTest::newRow("100 px past the top edge") << QPoint(500, -100) << QPointF(0.0, 12.5);
    }
    void edgeScrolling()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPointF, shift);
        ToolRig rig;
        rig.canvas->SetTool(1);
        auto* tool = rig.ToolAs<SelectionTool>();
        rig.Press(QPoint(500, 250));
        rig.Move(QPoint(520, 260));
        // Inside the view no timer may run, even with a drag on; it starts with the first move
        // past an edge.
        QCOMPARE(tool->ScrollTimerId(), 0);
        rig.Move(pointer);
        QVERIFY(tool->ScrollTimerId() != 0);
        const Point2 world(200, 200);
        const Point2 before = rig.canvas->MapToScreen(world);
        // The pointer stays put between the two ticks, so the timer alone must keep the picture
        // moving, by the same amount each time.
        for (int tick = 1; tick <= 2; ++tick)
        {
            // A hand-made event with the tool's own timer id, delivered at once, gives an exact
            // number of ticks without waiting for the real timer.
            QTimerEvent event(tool->ScrollTimerId());
            QCoreApplication::sendEvent(tool, &event);
            const Point2 after = rig.canvas->MapToScreen(world);
            // Measured from the position before the first tick, hence the factor: past the left
            // edge the picture is 13.5 pixels over after one tick and 27 after two.
            QVERIFY2(std::fabs(after.x - before.x - float(shift.x() * tick)) < 1e-3f,
                     qPrintable(QString::number(after.x - before.x)));
            QVERIFY(std::fabs(after.y - before.y - float(shift.y() * tick)) < 1e-3f);
        }
        // Coming back inside has to stop the timer by itself, before the button is let go.
        rig.Move(QPoint(500, 250));
        QCOMPARE(tool->ScrollTimerId(), 0);
        rig.Release(QPoint(500, 250));
    }

    // The held keys set the step: 90 degrees with none, 45 with Shift, 15 with Ctrl and 1.5 with
    // both. Comma and less-than turn one way, period and greater-than the other.
    void rotationKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<double>("degrees"); // counter-clockwise in the y-up world
        QTest::newRow(",") << int(Qt::Key_Comma) << Qt::KeyboardModifiers() << false << 90.0;
        // Mirroring one axis reverses how a turn looks, so the world angle changes sign to keep
        // the turn on the screen the same.
        QTest::newRow(", mirrored") << int(Qt::Key_Comma) << Qt::KeyboardModifiers() << true << -90.0;
        QTest::newRow(".") << int(Qt::Key_Period) << Qt::KeyboardModifiers() << false << -90.0;
        QTest::newRow("<") << int(Qt::Key_Less) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << 45.0;
        QTest::newRow(">") << int(Qt::Key_Greater) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                           << -45.0;
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                                << 15.0;
        QTest::newRow("Ctrl+<") << int(Qt::Key_Less) << (Qt::ControlModifier | Qt::ShiftModifier) << false
                                << 1.5;
    }
    void rotationKeys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(bool, mirrorX);
        QFETCH(double, degrees);
        ToolRig rig;
        MirrorScope mirror(rig.prefs, rig.canvas, mirrorX, false);
        // The tool passes the turn on to its host, so the host is given a working rotation here;
        // the bar's new position and the undo entry depend on it.
        rig.host.rotate = RotateSelectionAboutCentre;
        // A 20 x 10 bar centred on (110, 105).
        Shape* bar = rig.document.Add(
            MakePolyline({Point2(100, 100), Point2(120, 100), Point2(120, 110), Point2(100, 110)}, true));
        rig.canvas->SetTool(1);
        Select(rig, {bar});
        GetUndoStack()->Clear();
        // The modifiers are given twice, as the state of the keyboard and with the key event, and
        // the two have to agree.
        rig.held = held;
        rig.Key(key, held);
        QCOMPARE(rig.UndoNames(), QStringList{"Rotate Selection"});
        // (100, 100) is (-10, -5) from the centre; turned counter-clockwise.
        const double a = degrees * M_PI / 180.0;
        // At 90 degrees (-10, -5) becomes (5, -10), so the vertex should land on (115, 95).
        const Point2 expected(float(110.0 + (-10.0 * std::cos(a) + 5.0 * std::sin(a))),
                              float(105.0 + (-10.0 * std::sin(a) - 5.0 * std::cos(a))));
        const Point2 got = FirstVertex(bar);
        QVERIFY2((got - expected).Length() < 1e-3f,
                 qPrintable(
                     QStringLiteral("%1,%2 vs %3,%4").arg(got.x).arg(got.y).arg(expected.x).arg(expected.y)));
    }

    void commandKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<MainWindowHooks::Command>("command");
        using C = MainWindowHooks::Command;
        QTest::newRow("B") << int(Qt::Key_B) << C::AlignBottom;
        QTest::newRow("C") << int(Qt::Key_C) << C::AlignVerticalCenters;
        QTest::newRow("E") << int(Qt::Key_E) << C::AlignHorizontalCenters;
        QTest::newRow("H") << int(Qt::Key_H) << C::FlipHorizontal;
        QTest::newRow("L") << int(Qt::Key_L) << C::AlignLeft;
        QTest::newRow("P") << int(Qt::Key_P) << C::MoveToPageCenter;
        QTest::newRow("R") << int(Qt::Key_R) << C::AlignRight;
        QTest::newRow("T") << int(Qt::Key_T) << C::AlignTop;
        QTest::newRow("V") << int(Qt::Key_V) << C::FlipVertical;
    }
    // Nothing is selected here, and still the bare key must reach the host as a command and not
    // the window as a key. With Ctrl it is the other way round, and the command count stays at 1.
    void commandKeys()
    {
        QFETCH(int, key);
        QFETCH(MainWindowHooks::Command, command);
        ToolRig rig;
        rig.canvas->SetTool(1);
        rig.Key(key);
        QCOMPARE(rig.host.commands, QList<MainWindowHooks::Command>{command});
        QVERIFY(rig.host.window.keys.isEmpty());
        // With Ctrl the key is the window's.
        rig.held = Qt::ControlModifier;
        rig.Key(key, Qt::ControlModifier);
        QCOMPARE(rig.host.commands.size(), 1);
        QCOMPARE(rig.host.window.keys, QList<int>{key});
    }

    // While a big selection's new boxes are still being worked out between
    // events, a refresh of the handles (the window cancels the tool on an
    // undo) keeps them where they were instead of working every box out at
    // once; the window's word that the edit is done moves them.
    void handlesWaitForABigResize()
    {
        ToolRig rig;
        // Past what one hold works out: 10 mm squares 30 mm apart, the
        // last one, the reference, 20 mm wide.
        const int n = 70000;
        QList<Shape*> shapes;
        shapes.reserve(n);
        for (int i = 0; i < n; ++i)
        {
            const float x = float(i) * 30.0f;
            const float w = i == n - 1 ? 20.0f : 10.0f;
            shapes.append(rig.document.Add(MakePolyline(
                {Point2(x, 0), Point2(x + w, 0), Point2(x + w, 10), Point2(x, 10)}, true)));
        }
        rig.canvas->SetTool(1);
        Select(rig, shapes);
        auto* tool = rig.ToolAs<SelectionTool>();
        // 69999 * 30 + 20 = 2099990. At that size neighbouring float values are 0.25 mm apart,
        // which is why x is compared to within half a millimetre. The reference square keeps its
        // width, so this right edge holds through the whole test.
        const float right = float(n - 1) * 30.0f + 20.0f;
        // Within the rounding of coordinates two million millimetres out.
        const auto boxIs = [&](float left)
        {
            const Rect2& b = tool->SelectionBox();
            return std::fabs(b.x - left) < 0.5f && std::fabs(b.Right() - right) < 0.5f && std::fabs(b.y) < 1e-3f &&
                   std::fabs(b.height - 10.0f) < 1e-3f;
        };
        QVERIFY(boxIs(0.0f));
        // Fixes the modifiers at none while MakeSameWidth runs, so a key held down on the test
        // machine has no say in the result. The empty function afterwards takes this query out
        // again.
        SetKeyboardModifierQuery([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
        MakeSameWidth(shapes);
        SetKeyboardModifierQuery({});
        // The test means something only if work is still waiting at this point, so n must stay
        // large enough for that.
        QVERIFY(ShapeBoundsCatchUp::AnyPending());
        // The shapes are already wider, but the selection box must still start at 0 and not at -5:
        // cancelling refreshes the handles without asking for the new bounds.
        rig.canvas->CancelTool();
        QVERIFY(boxIs(0.0f));
        qsizetype stale = 0;
        // Reading the flag doesn't work out a box. More than half of the shapes must still be
        // stale, which shows that CancelTool didn't go through them all.
        for (Shape* shape : std::as_const(shapes))
            stale += shape->TestDirty(Shape::BoundsStale) ? 1 : 0;
        QVERIFY2(stale > n / 2, qPrintable(QString::number(stale)));
        // Runs the event loop until the waiting boxes are done, for up to two minutes. The notice
        // that follows makes the tool take up the new box: the first square, 10 mm wide from 0,
        // now spans -5 to 15.
        QTRY_VERIFY_WITH_TIMEOUT(!ShapeBoundsCatchUp::AnyPending(), 120000);
        rig.canvas->NotifySelectionChanged();
        // Every square but the reference twice as wide about its centre.
        QVERIFY(boxIs(-5.0f));
    }

    void doubleClickStraightensBentText()
    {
        ToolRig rig;
        auto* text = rig.document.Add(new TextShape);
        text->H = 10.0f;
        text->SetText(QStringLiteral("Kerf"));
        text->Translate(Point2(100, 100));
        text->GetPath(); // lays it out and offers the bend handle
        QVERIFY(text->bendHandleShown);
        // The fields are set directly, so InvalidateContent has to follow before GetPath is called
        // again, or the text could keep its straight layout.
        text->Bend = true;
        text->BendPX = 60.0f;
        text->BendPY = 30.0f;
        text->InvalidateContent();
        text->GetPath();
        rig.canvas->SetTool(1);
        Select(rig, {text});
        GetUndoStack()->Clear();
        auto* tool = rig.ToolAs<SelectionTool>();
        // A copy, not a reference: the iterator found below is still used after the tool's own
        // list may have been rebuilt.
        const QList<SelectionHandle> handles = tool->Handles();
        const auto bend = std::find_if(handles.cbegin(), handles.cend(),
                                       [](const SelectionHandle& h) { return h.kind == Handle_TextBend; });
        QVERIFY(bend != handles.cend());
        // The bend point is relative to the text's origin: (100, 100) + (60, 30).
        QCOMPARE(bend->position, Point2(160, 130));

        const QPoint at = rig.Screen(bend->position);
        rig.Press(at);
        rig.Release(at);
        rig.DoubleClick(at);
        rig.Release(at);
        QTest::qWait(20); // a scheduled editor would run now
        // The double click on the handle straightens the text as a single undoable step, the click
        // before it adds none, and the text editor must stay closed although the pointer is on a
        // text's handle.
        QCOMPARE(rig.UndoCount(), 1);
        QVERIFY(!text->Bend);
        QVERIFY(rig.host.commands.isEmpty());
        GetUndoStack()->Undo();
        QVERIFY(text->Bend);
    }

    // The preference picks between two commands to the host; the gesture and its timing are the
    // same for both.
    void doubleClickOnTextOpensTheEditor_data()
    {
        QTest::addColumn<bool>("alwaysDialog");
        QTest::addColumn<MainWindowHooks::Command>("command");
        QTest::newRow("on the canvas") << false << MainWindowHooks::Command::EditText;
        QTest::newRow("the dialog") << true << MainWindowHooks::Command::ShowEditTextDialog;
    }
    void doubleClickOnTextOpensTheEditor()
    {
        QFETCH(bool, alwaysDialog);
        QFETCH(MainWindowHooks::Command, command);
        ToolRig rig;
        rig.prefs.AlwaysTextDlg = alwaysDialog;
        auto* text = rig.document.Add(new TextShape);
        text->H = 10.0f;
        text->SetText(QStringLiteral("Kerf"));
        text->Translate(Point2(100, 100));
        rig.canvas->SetTool(1);
        Select(rig, {text});
        GetUndoStack()->Clear();
        const QPoint at = rig.Screen(text->GetBounds().Center());
        rig.DoubleClick(at);
        QVERIFY(rig.host.commands.isEmpty()); // only once the click has finished
        rig.Release(at);
        // The command arrives through the event loop after the release, so the check has to wait
        // for it. Opening an editor changes nothing in the document, hence no undo entry.
        QTRY_COMPARE(rig.host.commands, QList<MainWindowHooks::Command>{command});
        QCOMPARE(rig.UndoCount(), 0);
    }

    void doubleClickOnABarCodeOpensItsEditor()
    {
        ToolRig rig;
        auto* code = rig.document.Add(new BarCodeShape);
        code->SetSize(Point2(30, 30));
        code->Translate(Point2(100, 100));
        // A second shape that must stay unselected throughout, so a release that was treated as a
        // new gesture and picked it up would be noticed.
        Shape* square = rig.document.Add(MakeSquare(150, 200, 10));
        rig.canvas->SetTool(1);
        Select(rig, {code});
        GetUndoStack()->Clear();
        // On its middle (the move handle); the release that follows is swallowed.
        const QPoint at = rig.Screen(Point2(100, 100));
        rig.DoubleClick(at);
        rig.Release(at);
        QTRY_COMPARE(rig.host.commands,
                     QList<MainWindowHooks::Command>{MainWindowHooks::Command::EditBarCode});
        // The bar code has to be still selected when its editor opens, with no entry for a
        // selection change or a move.
        QCOMPARE(CurrentSelection(), QList<Shape*>{code});
        QVERIFY(!square->IsSelected());
        QCOMPARE(rig.UndoCount(), 0);
    }

    // A drag's preview step shows the change before it is recorded; when
    // the tool goes mid-drag the change goes with it.
    void dragCutShortLeavesNothing_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("how");
        QTest::newRow("move, then a tool shortcut") << 1 << "switch";
        QTest::newRow("move, then cancelled") << 1 << "cancel";
        // The scale handles work under the rectangle tool as well, so the same promise has to hold
        // when another tool is in charge of the drag.
        QTest::newRow("scale with the rectangle tool, then Escape") << 3 << "escape";
        QTest::newRow("scale with the rectangle tool, then a tool shortcut") << 3 << "switch";
    }
    void dragCutShortLeavesNothing()
    {
        QFETCH(int, tool);
        QFETCH(QString, how);
        ToolRig rig;
        Row row(rig);
        rig.canvas->SetTool(tool);
        Select(rig, {row.a});
        GetUndoStack()->Clear();
        const Rect2 before = row.a->GetBounds();
        // The body of A, or its upper-right scale handle (10 px out).
        const QPoint from =
            tool == 1 ? rig.Screen(Point2(150, 205)) : rig.Screen(Point2(160, 210)) + QPoint(10, -10);
        // Two moves, so that the drag is well under way: in the end 20 mm to the right and 15 mm
        // up.
        rig.Press(from);
        rig.Move(from + QPoint(10, -6));
        rig.Move(from + QPoint(40, -30));
        // Makes sure there is something to take back. If the preview hadn't changed the square,
        // the comparisons with the old bounds would pass without proving anything.
        QVERIFY(InteractivePreview);
        QVERIFY(row.a->GetBounds() != before);
        if (how == "switch")
            rig.canvas->SetTool(4);
        else if (how == "cancel")
            rig.canvas->CancelTool();
        else
            rig.Key(Qt::Key_Escape);
        // The old bounds must be back as soon as the tool goes, without waiting for the button.
        QCOMPARE(row.a->GetBounds(), before);
        QVERIFY(!InteractivePreview);
        // The button is still down when the drag is cut short, so a release arrives late. It must
        // neither finish the move nor change the selection.
        rig.Release(from + QPoint(40, -30));
        QCOMPARE(row.a->GetBounds(), before);
        QCOMPARE(rig.UndoCount(), 0);
        QCOMPARE(CurrentSelection(), QList<Shape*>{row.a});
        // Escape also leaves the rectangle tool for the selection tool, number 1.
        if (how == "escape")
            QCOMPARE(rig.canvas->ToolNumber(), 1);
    }

    void moveReadoutAndConstraint()
    {
        ToolRig rig;
        Row row(rig);
        rig.canvas->SetTool(1);
        Select(rig, {row.a});
        GetUndoStack()->Clear();
        auto* tool = rig.ToolAs<SelectionTool>();
        const QPoint from = rig.Screen(Point2(150, 205));
        rig.Press(from);
        rig.Move(from + QPoint(10, 0));
        rig.Move(from + QPoint(41, -3)); // 20.5 mm right, 1.5 mm up
        QString text;
        bool replace = true;
        QVERIFY(tool->GetStatusText(text, replace));
        // The variable was set to true beforehand, so the tool must itself have written false.
        QVERIFY(!replace);
        QCOMPARE(text, QStringLiteral("20.5x, 1.5y"));
        // Shift holds the move to the nearest of the eight directions.
        rig.held = Qt::ShiftModifier;
        // Pressing a key moves no pointer, so the drag has to be worked out again from the last
        // position for the constraint to show.
        tool->Refresh();
        QVERIFY(tool->GetStatusText(text, replace));
        // (20.5, 1.5) points about 4 degrees above the x axis, nearest to the direction straight
        // right, so the upward part drops out and x stays.
        QCOMPARE(text, QStringLiteral("20.5x, 0.0y"));
        rig.Release(from + QPoint(41, -3));
        // The release keeps the constrained move, though the pointer itself is still 1.5 mm
        // higher: 150 + 20.5 = 170.5, with y unchanged.
        QCOMPARE(FirstVertex(row.a), Point2(170.5f, 200));
        QCOMPARE(rig.UndoNames(), QStringList{"Move selection"});
    }
};

QTEST_MAIN(TestSelectionTool)
#include "tst_selectiontool.moc"
