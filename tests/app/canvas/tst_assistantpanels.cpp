// The boolean and alignment assistants over the window's real commands
// (the boolean command of the geometry and the arrange operations): trials
// by click and by hover, what Ok, Cancel and Reset leave, operations that
// record nothing, trials that must not merge with the user's step before
// them, and the areas against python3-shapely.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/HelpPages.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/ArrangeOperations.h"
#include "dialogs/shapeops/AlignToolsHelper.h"
#include "dialogs/shapeops/BooleanHelper.h"
#include "support/DocumentFixture.h"
#include "support/Python.h"
#include "widgets/HoverPushButton.h"

#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// The window's commands as the assistants reach them.
class CommandWindow : public MainWindowHooks
{
public:
    // SetMainWindowHooks takes one pointer for the whole program, so only one of these may live at
    // a time; the destructor clears it so that no call reaches a dead object.
    CommandWindow() { SetMainWindowHooks(this); }
    ~CommandWindow() override { SetMainWindowHooks(nullptr); }
    QWidget* WindowWidget() override { return nullptr; }
    void RunCommand(Command command) override
    {
        // Read anew for each command, since a trial may have changed the selection. Its order
        // matters: the alignments move the others to the shape selected last.
        const QList<Shape*> s = CurrentSelection();
        switch (command)
        {
        case Command::AlignLeft:
            AlignShapesHorizontal(s, 0, QStringLiteral("lefts"));
            break;
        case Command::AlignRight:
            AlignShapesHorizontal(s, 2, QStringLiteral("rights"));
            break;
        case Command::AlignTop:
            // 2 means the edge at y + height, because y grows upwards. With B from 20 to 40, a
            // square 10 high ends at y = 30.
            AlignShapesVertical(s, 2, QStringLiteral("tops"));
            break;
        case Command::AlignBottom:
            AlignShapesVertical(s, 0, QStringLiteral("bottoms"));
            break;
        // The line through the vertical centres is upright, so lining shapes up on it moves them
        // in x; the horizontal centres below move them in y.
        case Command::AlignVerticalCenters:
            AlignShapesHorizontal(s, 1, QStringLiteral("vertical centers"));
            break;
        case Command::AlignHorizontalCenters:
            AlignShapesVertical(s, 1, QStringLiteral("horizontal centers"));
            break;
        case Command::AlignCenters:
            AlignShapeCenters(s);
            break;
        default:
            break;
        }
        // Counted even when the command moved nothing or is not handled above, so the list shows
        // what the assistant asked for, not what changed.
        commands.append(command);
    }
    bool BooleanSelected(int operation) override
    {
        // Noted before the command runs, so an operation without a result is listed too.
        operations.append(operation);
        return RunBooleanCommand(CurrentSelection(), operation);
    }
    QList<Command> commands;
    QList<int> operations;
};

// Members go in reverse order: the window unhooks itself first, then the document goes, and the
// preferences outlive both. Tests declare the rig before their dialog, so the dialog is destroyed
// while all of these still exist.
struct Rig
{
    Rig()
    {
        // The preferences and the help opener below both refer into this object, so the destructor
        // has to take them back before the next test builds its own rig.
        SetAppPrefs(&prefs);
        SetHelpPageOpener(
            [this](const QString& key)
            {
                helpKeys.append(key);
                return true;
            });
        // Every step at the same moment: moves of one shape would merge.
        UndoMoveShapes::SetClock([] { return 1000; });
    }
    ~Rig()
    {
        UndoMoveShapes::SetClock({});
        SetHelpPageOpener({});
        // Not set by the constructor: booleanKeysAndPosition installs a query that reports Shift,
        // and it would stay held for the tests after it.
        SetKeyboardModifierQuery({});
        SetAppPrefs(nullptr);
    }
    // x and y are the corner with the smallest coordinates, not the centre: (5, 5, 10) covers 5 to
    // 15 both ways.
    PathShape* Square(float x, float y, float size) { return document.Add(MakeSquare(x, y, size)); }
    QList<Shape*> Shapes() const { return document.TopLevel(); }
    // Newest step first: a weld after a move reads "Weld shapes", "Move selection".
    QStringList Undo() const { return document.Stack()->GetUndoNames(); }
    QStringList Redo() const { return document.Stack()->GetRedoNames(); }

    AppPrefs prefs;
    DocumentFixture document;
    CommandWindow window;
    QStringList helpKeys;
};

// Accepts a path or a group, nested to any depth; whatever is not a path is cast to a group.
// Absolute areas are added up, so the direction of an outline does not matter, but overlapping
// children would count twice.
float AreaOf(Shape* shape)
{
    float area = 0.0f;
    if (shape->GetType() == ShapeType_Path)
        return std::fabs(static_cast<PathShape*>(shape)->ComputeArea());
    for (Shape* child : static_cast<GroupShape*>(shape)->Children())
        area += AreaOf(child);
    return area;
}

// The name must be the object name of a button in the dialog: any other gives null, and the
// callers use the result directly.
HoverPushButton* Hover(QDialog& dialog, const char* name)
{
    return dialog.findChild<HoverPushButton*>(QLatin1String(name));
}

void Click(QDialog& dialog, const char* name)
{
    // click() emits the button's signals without any pointer event, so a hover trial cannot start
    // from it.
    Hover(dialog, name)->click();
}

// The pointer rests on the button for `ms`, then leaves, as the window
// system would report it.
void Rest(QDialog& dialog, const char* name, int ms)
{
    HoverPushButton* button = Hover(dialog, name);
    // Sent straight to the button, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(button, &enter);
    // qWait runs the event loop, which the hover delay needs to fire. 300 ms goes past the 200 ms
    // delay; 0 leaves before it.
    QTest::qWait(ms);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
}

void Ok(QDialog& dialog)
{
    // Found by its standard role, so the button's translated text does not matter.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

void Cancel(QDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
}

// The union and intersection areas of two squares given as "x y size"
// lines, by shapely.
bool ShapelyAreas(const QList<QList<float>>& squares, double& unionArea, double& intersectionArea,
                  QString& error)
{
    QByteArray input;
    for (const QList<float>& s : squares)
        input +=
            QByteArray::number(s[0]) + ' ' + QByteArray::number(s[1]) + ' ' + QByteArray::number(s[2]) + '\n';
    // Only the first two squares are used. For (0, 0, 10) and (5, 5, 10) the overlap is 5 x 5, so
    // it prints 175 (100 + 100 - 25) and 25.
    const QString script = QStringLiteral("import sys\n"
                                          "from shapely.geometry import box\n"
                                          "b = [box(x, y, x + s, y + s) for x, y, s in (map(float, "
                                          "l.split()) for l in sys.stdin if l.strip())]\n"
                                          "print(b[0].union(b[1]).area, b[0].intersection(b[1]).area)\n");
    QByteArray output;
    if (!RunPython(script, input, output, error))
        return false;
    // value() gives an empty array past the end, so short output leaves zeros in the areas and the
    // size check returns false.
    const QList<QByteArray> parts = output.trimmed().split(' ');
    unionArea = parts.value(0).toDouble();
    intersectionArea = parts.value(1).toDouble();
    return parts.size() == 2;
}
} // namespace

// A slot ending in _data supplies the rows and its namesake runs once for each. Every test builds
// its own Rig, so none relies on the order they run in.
class TestAssistantPanels : public QObject
{
    Q_OBJECT

private slots:
    // --- boolean assistant ---

    void booleanTrialsAndOk()
    {
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(5, 5, 10);
        rig.document.selection.SetSelection({a, b});
        double unionArea = 0.0;
        double intersectionArea = 0.0;
        QString error;
        QVERIFY2(ShapelyAreas({{0, 0, 10}, {5, 5, 10}}, unionArea, intersectionArea, error),
                 qPrintable(error));

        BooleanHelper dialog;
        QVERIFY(dialog.HoverPreview());
        Click(dialog, "pbUnion");
        QCOMPARE(dialog.CurrentOperation(), int(BooleanHelper::Union));
        QVERIFY(Hover(dialog, "pbUnion")->isChecked());
        QCOMPARE(rig.Shapes().size(), 1);
        // A tolerance of 0.1 percent: 175 may be off by 0.175.
        QVERIFY(std::fabs(AreaOf(rig.Shapes().first()) - unionArea) <= unionArea * 0.001);
        // The same button again changes nothing.
        Click(dialog, "pbUnion");
        // 2 is the number the union passes to the window. A single entry shows that the second
        // click never reached it, rather than being undone and run again.
        QCOMPARE(rig.window.operations, QList<int>{2});
        QVERIFY(Hover(dialog, "pbUnion")->isChecked());

        Click(dialog, "pbIntersection");
        QCOMPARE(rig.window.operations, (QList<int>{2, 1}));
        QVERIFY(!Hover(dialog, "pbUnion")->isChecked());
        QVERIFY(Hover(dialog, "pbIntersection")->isChecked());
        // The count alone would also be 1 if the union were still there; the area of 25 below
        // shows that the intersection was taken of the two squares.
        QCOMPARE(rig.Shapes().size(), 1);
        Shape* result = rig.Shapes().first();
        QVERIFY(std::fabs(AreaOf(result) - intersectionArea) <= intersectionArea * 0.001);
        Ok(dialog);
        // Intersections are recorded under this name too. One entry means the union trial was
        // taken back before the intersection ran.
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Weld shapes")});
        // Ok keeps the shape the trial made, the same object, and does not run the operation
        // again.
        QCOMPARE(rig.Shapes(), QList<Shape*>{result});
        QCOMPARE(CurrentSelection(), QList<Shape*>{result});
    }

    void subtractionsTakeTheirOrder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<float>("left"); // the result's bounds
        QTest::addColumn<float>("bottom");
        // A without the overlap is an L that still reaches all of A's sides, so its bounds start
        // at 0; B without it starts at 5.
        QTest::newRow("pbDiff1: A - B") << "pbDiff1" << 0.0f << 0.0f;
        QTest::newRow("pbDiff2: B - A") << "pbDiff2" << 5.0f << 5.0f;
    }
    void subtractionsTakeTheirOrder()
    {
        QFETCH(QString, button);
        QFETCH(float, left);
        QFETCH(float, bottom);
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(5, 5, 10);
        rig.document.selection.SetSelection({a, b});
        BooleanHelper dialog;
        // Whatever came before.
        Click(dialog, button == QLatin1String("pbDiff1") ? "pbDiff2" : "pbDiff1");
        // The trial before it must be taken back together with its selection order. B - A selects
        // B first, and starting from that order would swap the two operands here.
        Click(dialog, qPrintable(button));
        QCOMPARE(rig.Shapes().size(), 1);
        // Both differences are 10 wide with an area of 75 (100 - 25), so the corner of the bounds
        // is what tells A - B from B - A.
        const Rect2 box = rig.Shapes().first()->GetBounds();
        QVERIFY(std::fabs(box.x - left) < 0.01f && std::fabs(box.y - bottom) < 0.01f);
        QVERIFY(std::fabs(box.width - 10.0f) < 0.01f);
        QVERIFY(std::fabs(AreaOf(rig.Shapes().first()) - 75.0f) < 0.1f);
        QCOMPARE(rig.Undo().size(), 1);
    }

    void booleanCancelAndReset_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("reset then ok") << "reset";
    }
    void booleanCancelAndReset()
    {
        QFETCH(QString, ending);
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(5, 5, 10);
        rig.document.selection.SetSelection({a, b});
        BooleanHelper dialog;
        // Shown so that Escape has a window to go to and the check below that the dialog closed
        // means something.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Click(dialog, "pbIntersection");
        // B - A comes last because it reverses the selection, which makes the endings differ in
        // the order they leave.
        Click(dialog, "pbDiff2");
        if (ending == QLatin1String("cancel"))
            Cancel(dialog);
        else if (ending == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
        {
            Click(dialog, "pbReset");
            for (const char* name : {"pbUnion", "pbIntersection", "pbDiff1", "pbDiff2"})
                QVERIFY(!Hover(dialog, name)->isChecked());
            Ok(dialog);
        }
        QVERIFY(!dialog.isVisible());
        // The very same objects are back in their first order, not copies of them.
        QCOMPARE(rig.Shapes(), (QList<Shape*>{a, b}));
        QVERIFY(rig.Undo().isEmpty());
        // Cancel selects A and B in their starting order; Reset leaves the
        // selection the undone step had before it (B, A for B - A).
        if (ending == QLatin1String("reset"))
            QCOMPARE(CurrentSelection(), (QList<Shape*>{b, a}));
        else
            QCOMPARE(CurrentSelection(), (QList<Shape*>{a, b}));
    }

    void disjointShapesRecordNothing()
    {
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(30, 0, 10);
        // The user's step before the assistant.
        rig.document.Stack()->Push(new UndoMoveShapes(a, Point2(1, 0)));
        rig.document.selection.SetSelection({a, b});
        BooleanHelper dialog;
        // After the move A spans 1 to 11 and B 30 to 40, so nothing is left to keep. The assistant
        // must not count this as a trial, or the next click would undo the user's move instead.
        Click(dialog, "pbIntersection");
        QCOMPARE(dialog.CurrentOperation(), int(BooleanHelper::None));
        QVERIFY(!dialog.Applied());
        QVERIFY(!Hover(dialog, "pbIntersection")->isChecked());
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Move selection")});
        // The union after it takes back nothing of the user's.
        Click(dialog, "pbUnion");
        QCOMPARE(rig.Undo(), (QStringList{QStringLiteral("Weld shapes"), QStringLiteral("Move selection")}));
        Cancel(dialog);
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Move selection")});
        // Still at 1, where the user's move put it: Cancel undid the weld alone.
        QCOMPARE(a->GetBounds().x, 1.0f);
    }

    void hoverPreview_data()
    {
        QTest::addColumn<int>("sides"); // of each polygon
        QTest::addColumn<bool>("preview");
        // A closed polygon has as many primitives as sides. 1498 in all still previews and 1500
        // does not, which holds the limit between them.
        QTest::newRow("749 + 749 primitives") << 749 << true;
        QTest::newRow("750 + 750 primitives") << 750 << false;
    }
    void hoverPreview()
    {
        QFETCH(int, sides);
        QFETCH(bool, preview);
        Rig rig;
        auto polygon = [&rig, sides](float cx)
        {
            QList<Point2> points;
            for (int i = 0; i < sides; ++i)
            {
                // The last point stops one step short of the full turn; closing the polyline adds
                // the last side, without a doubled point.
                const float t = float(i) * 6.2831853f / float(sides);
                points.append(Point2(cx + 10.0f * std::cos(t), 10.0f * std::sin(t)));
            }
            return rig.document.Add(MakePolyline(points, true));
        };
        // Radius 10 with centres 8 apart, so the two overlap and both the union and the
        // intersection give one shape.
        PathShape* a = polygon(0);
        PathShape* b = polygon(8);
        rig.document.selection.SetSelection({a, b});
        BooleanHelper dialog;
        QCOMPARE(dialog.HoverPreview(), preview);
        // Resting past the 200 ms delay previews only for small shapes.
        Rest(dialog, "pbUnion", 300);
        // One shape if the union trial ran, the two polygons if it did not.
        QCOMPARE(rig.Shapes().size(), preview ? 1 : 2);
        // A click always runs.
        Click(dialog, "pbIntersection");
        // With a preview still applied, the click has to take the union back first; without one it
        // starts from the polygons.
        QCOMPARE(rig.Shapes().size(), 1);
        QCOMPARE(dialog.CurrentOperation(), int(BooleanHelper::Intersection));
    }

    void hoverTiming()
    {
        Rig rig;
        rig.document.selection.SetSelection({rig.Square(0, 0, 10), rig.Square(5, 5, 10)});
        BooleanHelper dialog;
        QSignalSpy triggers(Hover(dialog, "pbUnion"), &HoverPushButton::HoverTrigger);
        // Left at once: no trigger, no trial.
        Rest(dialog, "pbUnion", 0);
        // Longer than the delay, so a timer still running after the pointer left would show up
        // here.
        QTest::qWait(300);
        QCOMPARE(triggers.count(), 0);
        QCOMPARE(rig.Shapes().size(), 2);
        // Resting 300 ms: one trigger, one trial.
        Rest(dialog, "pbUnion", 300);
        // Time for a second trigger, if leaving the button did not end the hover.
        QTest::qWait(250);
        QCOMPARE(triggers.count(), 1);
        QCOMPARE(dialog.CurrentOperation(), int(BooleanHelper::Union));
        QCOMPARE(rig.Undo().size(), 1);
    }

    void booleanKeysAndPosition()
    {
        Rig rig;
        rig.document.selection.SetSelection({rig.Square(0, 0, 10), rig.Square(5, 5, 10)});
        rig.prefs.BoolHelpPosX = 60.0f;
        rig.prefs.BoolHelpPosY = 50.0f;
        BooleanHelper dialog;
        // Has to come before show(). It also makes the test fail if the message never arrives, so
        // it checks that the saved position was used.
        QTest::ignoreMessage(QtDebugMsg, "restoring boolean assistant position");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.pos(), QPoint(60, 50));
        QTest::keyClick(&dialog, Qt::Key_F1);
        QCOMPARE(rig.helpKeys, QStringList{QStringLiteral("ModifierBooleanAssist")});
        QVERIFY(dialog.isVisible());
        // The position is stored on closing, even when Escape drops the trials.
        dialog.move(80, 70);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(rig.prefs.BoolHelpPosX, 80.0f);
        QCOMPARE(rig.prefs.BoolHelpPosY, 70.0f);
        // Shift held: the next one opens where the window system puts it.
        SetKeyboardModifierQuery([] { return Qt::ShiftModifier; });
        BooleanHelper next;
        next.show();
        QVERIFY(next.pos() != QPoint(80, 70));
    }

    // --- alignment assistant ---

    void hoverLeftThenRightThenOk()
    {
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(30, 20, 20); // the reference: selected last
        rig.document.selection.SetSelection({a, b});
        AlignToolsHelper dialog;
        // Only hovering, no click: the trial stays applied after the pointer leaves, until another
        // one replaces it or the dialog ends.
        Rest(dialog, "pbAlignLeft", 300);
        QCOMPARE(a->GetBounds().x, 30.0f);
        Rest(dialog, "pbAlignRight", 300);
        // B's right edge is 30 + 20 = 50, so A, 10 wide, starts at 40.
        QCOMPARE(a->GetBounds().x, 40.0f);
        // The left alignment is gone from the history. Had it stayed, or merged with this one,
        // undoing would not lead straight back to the start in one named step.
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Align rights")});
        Ok(dialog);
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Align rights")});
        QCOMPARE(b->GetBounds().x, 30.0f);
        QCOMPARE(b->GetBounds().y, 20.0f);
    }

    void theLastShapeNeverMoves_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<float>("x"); // where A's box ends up
        QTest::addColumn<float>("y");
        // A 10 square at (0, 0); B a 20 square at (30, 20), selected last.
        QTest::newRow("left") << "pbAlignLeft" << 30.0f << 0.0f;
        QTest::newRow("right") << "pbAlignRight" << 40.0f << 0.0f;
        QTest::newRow("top") << "pbAlignTop" << 0.0f << 30.0f;
        QTest::newRow("bottom") << "pbAlignBottom" << 0.0f << 20.0f;
        // B's centre is (40, 30), so A's corner is 5 less each way: (35, 25). The two rows below
        // take one of these coordinates each.
        QTest::newRow("centre") << "pbAlignCenter" << 35.0f << 25.0f;
        QTest::newRow("x centres") << "pbAlignVCenter" << 35.0f << 0.0f;
        QTest::newRow("y centres") << "pbAlignHCenter" << 0.0f << 25.0f;
    }
    void theLastShapeNeverMoves()
    {
        QFETCH(QString, button);
        QFETCH(float, x);
        QFETCH(float, y);
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(30, 20, 20);
        rig.document.selection.SetSelection({a, b});
        AlignToolsHelper dialog;
        // Pressing acts at once.
        QTest::mousePress(Hover(dialog, qPrintable(button)), Qt::LeftButton);
        // Checked while the button is still down, so the move cannot come from the release.
        QCOMPARE(a->GetBounds().x, x);
        QCOMPARE(a->GetBounds().y, y);
        QCOMPARE(b->GetBounds().x, 30.0f);
        QCOMPARE(b->GetBounds().y, 20.0f);
        // Holds for the centre button too, which moves A both ways in a single step.
        QCOMPARE(rig.Undo().size(), 1);
        QTest::mouseRelease(Hover(dialog, qPrintable(button)), Qt::LeftButton);
    }

    void alignedTopsThenBottom()
    {
        Rig rig;
        PathShape* a = rig.Square(0, 10, 10);
        PathShape* b = rig.Square(30, 0, 30);
        // The user's move puts A's top on B's; the same clock would let a
        // move of A merge into it.
        rig.document.Stack()->Push(new UndoMoveShapes(a, Point2(0, 10)));
        // Pushing the step also carries it out: A goes from y = 10 to 20, and its top to 30, level
        // with B's.
        QCOMPARE(a->GetBounds().y + a->GetBounds().height, 30.0f);
        rig.document.selection.SetSelection({a, b});
        AlignToolsHelper dialog;
        Click(dialog, "pbAlignTop");
        // Nothing had to move, so nothing was recorded. Taking this for an applied trial would
        // make the next click undo the user's move.
        QVERIFY(!dialog.Applied());
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Move selection")});
        Click(dialog, "pbAlignBottom");
        QVERIFY(dialog.Applied());
        QCOMPARE(a->GetBounds().y, 0.0f);
        // Two steps: the move down to B's bottom stayed apart from the user's move of the same
        // shape at the same clock time.
        QCOMPARE(rig.Undo().size(), 2);
        // Cancel takes the bottom back and leaves the user's move.
        Cancel(dialog);
        QCOMPARE(a->GetBounds().y, 20.0f);
        QCOMPARE(rig.Undo(), QStringList{QStringLiteral("Move selection")});
        // The user's move can still be undone by itself, back to y = 10.
        rig.document.Stack()->Undo();
        QCOMPARE(a->GetBounds().y, 10.0f);
    }

    void alignmentCancel()
    {
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(30, 20, 20);
        rig.document.selection.SetSelection({a, b});
        AlignToolsHelper dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Click(dialog, "pbAlignTop");
        Click(dialog, "pbAlignCenter");
        Click(dialog, "pbAlignLeft");
        // Each different button reaches the window once; going from one to the next takes back the
        // earlier trial without another command.
        QCOMPARE(rig.window.commands.size(), 3);
        // The same one again does nothing.
        Click(dialog, "pbAlignLeft");
        QCOMPARE(rig.window.commands.size(), 3);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(a->GetBounds().x, 0.0f);
        QCOMPARE(a->GetBounds().y, 0.0f);
        QVERIFY(rig.Undo().isEmpty());
        // Cancel undoes the last trial, which leaves it to redo. The two earlier ones are not
        // there, because each new step clears what could be redone.
        QCOMPARE(rig.Redo(), QStringList{QStringLiteral("Align lefts")});
    }

    void alignmentNeedsTwoUnlockedShapes()
    {
        Rig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(30, 20, 20);
        // With both locked there is nothing to align, so the clicks must leave neither a step nor
        // an applied trial.
        a->SetFlag(Shape::Locked, true);
        b->SetFlag(Shape::Locked, true);
        rig.document.selection.SetSelection({a, b});
        AlignToolsHelper dialog;
        for (const char* name : {"pbAlignLeft", "pbAlignTop", "pbAlignCenter"})
            Click(dialog, name);
        QVERIFY(!dialog.Applied());
        QVERIFY(rig.Undo().isEmpty());
        QCOMPARE(a->GetBounds().x, 0.0f);
        // Ok after trials that did nothing must not add an empty step either.
        Ok(dialog);
        QVERIFY(rig.Undo().isEmpty());
    }
};

// Supplies main() with the application object that the dialogs and their events need.
QTEST_MAIN(TestAssistantPanels)
#include "tst_assistantpanels.moc"
