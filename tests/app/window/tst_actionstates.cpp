// Which edit commands a selection allows: a table of selections (locked
// shapes, a text on a path, lines and nearly straight curves, members of a
// virtual array, bitmaps, groups, closed and open paths) and the actions each
// must enable and disable; a canvas tool that allows no editing; Paste by the
// clipboard in use.

#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
#include "app/canvas/tools/ToolFactory.h"
#include "app/canvas/tools/UITool.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/QNumEdit.h"
#include "widgets/QXYControl.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

namespace
{
// The half sizes reach 5 either way, so this is a 10 by 10 square centred on (cx, cy). The caller
// receives a raw pointer; Make hands it on to the project.
RectShape* Rect(float cx, float cy)
{
    auto* rect = new RectShape;
    rect->HalfWidth = 5.0f;
    rect->HalfHeight = 5.0f;
    // The place comes from the transform alone; the half sizes describe the square around its own
    // origin.
    rect->SetTransform(XForm::FromTranslation(Point2(cx, cy)));
    return rect;
}

// A two-point cubic from (0, 0) to (10, 0) whose handles both stand `h`
// above the chord: its midpoint lies 3h/4 off it.
PathShape* Cubic(float h)
{
    // The midpoint of a cubic is (P0 + 3 C1 + 3 C2 + P3) / 8, here 6h / 8. So Cubic(0.4) lies 0.3
    // off its chord and Cubic(0.8 / 3) lies 0.2 off, the two distances behind the tokens C3 and
    // C2.
    auto* path = new PathShape;
    // The second point of a vertex is the handle of the curve leaving it, the third that of the
    // curve arriving. Nothing arrives at the start and nothing leaves the end, so those two
    // handles sit on the vertex itself.
    path->verts.Append(PathVertex(Point2(0, 0), Point2(3, h), Point2(0, 0)));
    path->verts.Append(PathVertex(Point2(10, 0), Point2(10, 0), Point2(7, h)));
    // A single primitive from vertex 0 to vertex 1, with none leading back, leaves the path open.
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    return path;
}

// Two squares in one outline.
PathShape* TwoContours()
{
    // The squares lie 20 apart with size 5, so the two contours neither touch nor overlap.
    PathShape* path = MakeSquare(0, 0, 5);
    // The second square only lends its vertices and primitives, which are copied below; the smart
    // pointer frees it on return.
    std::unique_ptr<PathShape> second(MakeSquare(20, 0, 5));
    // Taken before the loop below makes the vertex list longer. Read afterwards, it would count
    // the second square's vertices too and every shifted index would point past them.
    const qint32 offset = qint32(path->verts.Count());
    for (qsizetype i = 0; i < second->verts.Count(); ++i)
        path->verts.Append(second->verts.At(i));
    for (qsizetype i = 0; i < second->prims.Count(); ++i)
    {
        // Primitives name their vertices by index, so the copies must be shifted to the place
        // where the second square's vertices landed. With four vertices in the first square, a
        // primitive 0 to 1 becomes 4 to 5.
        PathPrim prim = second->prims.At(i);
        prim.start += offset;
        prim.end += offset;
        path->prims.Append(prim);
    }
    return path;
}

// A tool that lets nothing be edited while it is active.
class ViewOnlyTool : public UITool
{
public:
    using UITool::UITool;
    // The tool ignores the mouse and draws nothing; what toolWithoutEditing needs from it is the
    // answer of AllowsCommands.
    void MousePress(const Point2&) override {}
    void Refresh() override {}
    void MouseMove(const Point2&) override {}
    void MouseRelease(const Point2&) override {}
    void Paint(QPainter&, const QTransform&) override {}
    // This answer has to switch the editing commands off even when the selection itself would
    // allow them.
    bool AllowsCommands() override { return false; }
    const char* GetName() const override { return "ViewOnly"; }
};

// Selections by token: R rectangle, L locked rectangle, T text, TP text on
// a path, LINE a two-point line, C3 / C2 cubics 0.3 / 0.2 mm off their
// chord, B bitmap, A1 A2 members of one virtual array, G0 an empty group, OP
// an open path, TWO a path of two contours.
struct Shapes
{
    // One array serves all tokens that begin with A, so A1 and A2 count as members of the same
    // array. The members keep a plain pointer to it, and it is neither in the project nor in the
    // selection.
    ArrayShape array;
    // Builds one shape for each token, adds it to the current project and returns the shapes in
    // token order. The order matters, because some commands look at which shape was selected first
    // or last. A project must be open, so the window has to exist before this runs.
    QList<Shape*> Make(const QStringList& tokens)
    {
        QList<Shape*> made;
        // Only the rectangles use x. It grows by 20 per token, so two 10 wide squares in a row
        // stand at 0 and 20 with a gap of 10 between them.
        float x = 0.0f;
        for (const QString& token : tokens)
        {
            Shape* shape = nullptr;
            // Locked shapes and array members start as plain rectangles and get their mark further
            // down, so they differ from R in nothing but that mark.
            if (token == QLatin1String("R") || token == QLatin1String("L") ||
                token.startsWith(QLatin1Char('A')))
                shape = Rect(x, 0.0f);
            else if (token == QLatin1String("T") || token == QLatin1String("TP"))
            {
                // T and TP make the same text; the flag set below is the whole difference between
                // them.
                auto* text = new TextShape;
                text->SetText(QStringLiteral("Kerf"));
                shape = text;
            }
            else if (token == QLatin1String("LINE"))
                shape = MakePolyline({Point2(0, 0), Point2(10, 5)}, false);
            else if (token == QLatin1String("C3"))
                shape = Cubic(0.4f);
            else if (token == QLatin1String("C2"))
                shape = Cubic(0.8f / 3.0f);
            else if (token == QLatin1String("B"))
                shape = new BitmapShape;
            else if (token == QLatin1String("G0"))
                shape = new GroupShape;
            else if (token == QLatin1String("OP"))
                shape = MakePolyline({Point2(0, 0), Point2(10, 5), Point2(20, 0)}, false);
            else if (token == QLatin1String("TWO"))
                shape = TwoContours();
            // A token nobody knows gives an empty list. The size check in selections then fails
            // the row, where a shorter selection might have passed unnoticed.
            if (!shape)
                return {};
            if (token == QLatin1String("L"))
                shape->SetFlag(Shape::Locked);
            // The flag alone stands for the path: no path shape is made or linked to the text.
            if (token == QLatin1String("TP"))
                shape->SetFlag(Shape::UsesLink);
            // Only the pointer from member to array is set; the array is not told about its
            // members. The command rules therefore have to recognise a member by ownerArray.
            if (token.startsWith(QLatin1Char('A')))
                shape->ownerArray = &array;
            // The shape goes into the project before it is selected, so that the selection
            // consists of document shapes.
            GetCurrentProject()->AppendShape(shape, false);
            made.append(shape);
            x += 20.0f;
        }
        return made;
    }
};
} // namespace

// Qt Test calls init and cleanup around each data row as well as each plain test, so no row sees
// the window, the document or the selection of the one before.
class TestActionStates : public QObject
{
    Q_OBJECT

private slots:
    // A failed check in here keeps the test body from running, so no row is judged without the
    // driver that the laser commands depend on.
    void init()
    {
        // The window's own clipboard, empty: Paste is off unless a row says.
        m_sandbox = std::make_unique<SandboxedWindow>();
        // pasteFollowsTheClipboard turns this preference on, so it is set back here. With the
        // system clipboard in use, whatever the desktop holds would decide whether Paste is on.
        GetAppPrefs()->UseSystemClipboard = false;
        // A machine that moves: the laser-to-selection commands are offered.
        QVERIFY(m_sandbox->UseSteeredDriver());
    }
    // A row that fails leaves its function early and skips its own clearing of the selection, so
    // it is cleared here as well, while the window still exists.
    void cleanup()
    {
        m_sandbox->window->SetSelection({});
        m_sandbox.reset();
    }

    // A row lists just the commands that matter for its selection; what it does not name is not
    // checked. The names are action names or one of the four edit boxes that IsEnabled knows.
    void selections_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");

        // Frame Selection stays on without a selection. Paste is off because of the empty
        // clipboard that init provides, not because nothing is selected.
        QTest::newRow("nothing selected") << QStringList{} << QStringList{"actionFrame_Selection"}
                                          << QStringList{"actionCopy",
                                                         "actionLock_Selected_Shapes",
                                                         "actionUnlock_Selected_Shapes",
                                                         "actionCut",
                                                         "actionDelete",
                                                         "actionPaste",
                                                         "actionGroup",
                                                         "actionOffset",
                                                         "positionBox",
                                                         "actionMove_Laser_to_Selection_Center",
                                                         "actionSelect_layer_vectors"};
        // A lock stops whatever would move, turn, resize or group the shapes, but not copying,
        // cutting, deleting or moving the laser to them. Lock is off because no shape is left to
        // lock.
        QTest::newRow("only locked shapes") << QStringList{"L", "L"}
                                            << QStringList{"actionCopy",
                                                           "actionCut",
                                                           "actionDelete",
                                                           "actionDuplicate",
                                                           "actionUnlock_Selected_Shapes",
                                                           "actionMove_Laser_to_Upper_Left_of_Selection"}
                                            << QStringList{"actionLock_Selected_Shapes",
                                                           "sizeBox",
                                                           "positionBox",
                                                           "scaleBox",
                                                           "rotateBox",
                                                           "actionFlip_Horizontal",
                                                           "actionFlip_Vertical",
                                                           "actionRotate_90_Clockwise",
                                                           "actionRotate_90_Counter_Clockwise",
                                                           "actionTwo_Point_Rotate_Scale",
                                                           "actionMove_Selection",
                                                           "actionMove_to_Left",
                                                           "actionMove_to_Page_Center",
                                                           "actionDock_Left",
                                                           "actionMake_same_width",
                                                           "actionGroup",
                                                           "actionResize_Slots"};
        // The text is not locked, so Lock is on and Unlock is off, yet the boxes, flips and moves
        // are off as they are for a locked shape.
        QTest::newRow("a text on a path")
            << QStringList{"TP"} << QStringList{"actionLock_Selected_Shapes", "actionCopy"}
            << QStringList{"sizeBox",           "positionBox",
                           "rotateBox",         "actionFlip_Horizontal",
                           "actionMove_to_Top", "actionUnlock_Selected_Shapes"};
        // The mirror axis must be the shape selected last. The next row selects the same kinds of
        // shape in the opposite order and expects the command to be off.
        QTest::newRow("a line selected last")
            << QStringList{"R", "LINE"} << QStringList{"actionMirror_Across_Line"} << QStringList{};
        QTest::newRow("a line selected first")
            << QStringList{"LINE", "R"} << QStringList{} << QStringList{"actionMirror_Across_Line"};
        // This row and the next bracket the tolerance for a curve that still counts as a line: 0.3
        // is too far from the chord and 0.2 is close enough, so the limit lies between them.
        QTest::newRow("a cubic 0.3 mm off its chord")
            << QStringList{"R", "C3"} << QStringList{} << QStringList{"actionMirror_Across_Line"};
        QTest::newRow("a cubic 0.2 mm off its chord")
            << QStringList{"R", "C2"} << QStringList{"actionMirror_Across_Line"} << QStringList{};
        // Set First Target Position is off here and on for one rectangle. Boolean Tools is off
        // here and on for two rectangles.
        QTest::newRow("three free shapes")
            << QStringList{"R", "R", "R"}
            << QStringList{"actionGroup", "actionDistribute_Vertically", "actionAlign_Centers",
                           "actionMove_H_Together"}
            << QStringList{"actionUngroup", "actionBoolean_Tools", "actionSet_First_Target_Position"};
        // One free and one locked shape: aligning works, since the free one can move to the other,
        // but grouping needs more than one free shape.
        QTest::newRow("two free shapes, one locked")
            << QStringList{"R", "L"} << QStringList{"actionAlign_Left"}
            << QStringList{"actionGroup", "actionDistribute_Horizontally"};
        // With the array members first, Group is off; the next row has the same three shapes with
        // the free one first and expects it on. The pair fixes the dependence on order.
        QTest::newRow("a free shape after two array members")
            << QStringList{"A1", "A2", "R"} << QStringList{} << QStringList{"actionGroup"};
        QTest::newRow("a free shape before two array members")
            << QStringList{"R", "A1", "A2"} << QStringList{"actionGroup"} << QStringList{};
        // Apply Path to Text takes the two shapes in either order, as the next row shows. Copy
        // Along Path is checked only here, where the rectangle comes last.
        QTest::newRow("a text and a rectangle")
            << QStringList{"T", "R"} << QStringList{"actionApply_Path_to_Text", "actionCopy_Along_Path"}
            << QStringList{};
        QTest::newRow("a rectangle and a text")
            << QStringList{"R", "T"} << QStringList{"actionApply_Path_to_Text"} << QStringList{};
        // A bitmap has no outline for a text to follow, so the second shape alone does not make
        // the command available.
        QTest::newRow("a text and a bitmap")
            << QStringList{"T", "B"} << QStringList{} << QStringList{"actionApply_Path_to_Text"};
        // Convert to Bitmap is off for a bitmap alone but on once a rectangle is selected with it,
        // as a later row expects.
        QTest::newRow("one bitmap") << QStringList{"B"}
                                    << QStringList{"actionTrace_Image", "actionSave_Processed_Bitmap",
                                                   "actionAdjust_Image"}
                                    << QStringList{"actionOffset", "actionResize_Slots",
                                                   "actionConvert_to_Path", "actionConvert_to_Bitmap"};
        // The image commands want exactly one bitmap, so a second one turns them off.
        QTest::newRow("two bitmaps") << QStringList{"B", "B"} << QStringList{}
                                     << QStringList{"actionTrace_Image", "actionSave_Processed_Bitmap",
                                                    "actionAdjust_Image", "actionWeld_Shapes"};
        // Weld counts contours and so accepts this single path, while it is off for a single
        // rectangle. Union and Cut Shapes still need a second shape.
        QTest::newRow("one path of two contours")
            << QStringList{"TWO"} << QStringList{"actionWeld_Shapes", "actionBreak_apart"}
            << QStringList{"actionUnion", "actionCut_Shapes"};
        QTest::newRow("one rectangle")
            << QStringList{"R"}
            << QStringList{"actionSet_First_Target_Position", "actionSelect_shapes_smaller_than_selected",
                           "actionConvert_to_Path", "actionSelect_Contained_Shapes"}
            << QStringList{"actionWeld_Shapes", "actionMirror_Across_Line", "actionAlign_Centers"};
        QTest::newRow("two rectangles")
            << QStringList{"R", "R"}
            << QStringList{"actionWeld_Shapes",  "actionUnion",         "actionSubtract",
                           "actionIntersection", "actionBoolean_Tools", "actionCut_Shapes"}
            << QStringList{"actionDistribute_Vertical_Spaced"};
        QTest::newRow("a rectangle and a bitmap")
            << QStringList{"R", "B"} << QStringList{"actionConvert_to_Bitmap"}
            << QStringList{"actionWeld_Shapes", "actionUnion"};
        // One open path is enough for the closing commands, but joining needs two, as the next row
        // shows. Union is off because one of its two shapes is open.
        QTest::newRow("a rectangle and an open path")
            << QStringList{"R", "OP"}
            << QStringList{"actionClose_Path", "actionClose_selected_shapes_with_tolerance",
                           "actionBreak_apart"}
            << QStringList{"actionUnion", "actionAuto_Join_selected_shapes"};
        QTest::newRow("two open paths")
            << QStringList{"OP", "OP"} << QStringList{"actionAuto_Join_selected_shapes"} << QStringList{};
        // The three boolean commands take exactly two shapes; they are on for two rectangles and
        // off for three.
        QTest::newRow("three rectangles")
            << QStringList{"R", "R", "R"} << QStringList{}
            << QStringList{"actionUnion", "actionSubtract", "actionIntersection"};
        // Union is expected on although the group has no children, so the group itself counts as
        // one of the two shapes.
        QTest::newRow("an empty group and a rectangle")
            << QStringList{"G0", "R"} << QStringList{"actionUnion", "actionUngroup"}
            << QStringList{"actionBreak_apart"};
    }

    // SetSelection is followed by no call of UpdateActionStates, so these rows also rely on a
    // change of selection refreshing the states by itself.
    void selections()
    {
        QFETCH(QStringList, tokens);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        // Owns the array that the A tokens point to, so it has to live until the selection is
        // cleared at the end.
        Shapes shapes;
        const QList<Shape*> selection = shapes.Make(tokens);
        QCOMPARE(selection.size(), tokens.size());
        MainWindow& window = *m_sandbox->window;
        window.SetSelection(selection);
        // Mismatches are gathered rather than failing at the first, so one run shows all of a
        // row's. The suffix gives the state found: "actionGroup off" means that it should have
        // been on.
        QStringList wrong;
        for (const QString& name : enabled)
            if (!IsEnabled(name))
                wrong.append(name + QStringLiteral(" off"));
        for (const QString& name : disabled)
            if (IsEnabled(name))
                wrong.append(name + QStringLiteral(" on"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", "))));
        window.SetSelection({});
    }

    // While the tool allows no editing, only Copy, the locks, the laser
    // moves and Frame Selection keep their rule.
    void toolWithoutEditing()
    {
        MainWindow& window = *m_sandbox->window;
        // Number 15 gets the stub and all other numbers their usual tool, so switching back to
        // tool 1 below yields a real tool.
        SetToolFactory(
            [](int number, EditWindow* canvas) -> UITool*
            {
                if (number == 15)
                    return new ViewOnlyTool(canvas);
                return CreateBuiltInTool(number, canvas);
            });
        // The factory outlives this window. The guard restores it even when a check returns early;
        // otherwise later tests would get the stub as tool 15.
        auto restore = qScopeGuard([] { SetToolFactory({}); });
        Shapes shapes;
        window.SetSelection(shapes.Make({"R", "R", "R"}));
        window.SetTool(15);
        // Called directly, so that the checks do not depend on when the window would refresh the
        // states after a change of tool.
        window.UpdateActionStates();
        for (const char* name :
             {"actionCopy", "actionLock_Selected_Shapes", "actionFrame_Selection",
              "actionMove_Laser_to_Selection_Center", "actionMove_Laser_to_Lower_Right_of_Selection"})
            QVERIFY2(IsEnabled(QString::fromLatin1(name)), name);
        for (const char* name :
             {"actionCut", "actionDelete", "actionDuplicate", "actionGroup", "actionFlip_Horizontal",
              "positionBox", "actionAlign_Centers", "actionDistribute_Vertically", "actionWeld_Shapes",
              "actionOffset", "actionPush_to_front", "actionMirror_Across_Line", "actionPaste"})
            QVERIFY2(!IsEnabled(QString::fromLatin1(name)), name);
        // The selection has not changed, so Group coming back on shows that it was the tool that
        // had turned it off.
        window.SetTool(1);
        window.UpdateActionStates();
        QVERIFY(IsEnabled(QStringLiteral("actionGroup")));
        window.SetSelection({});
    }

    // Walks through both sources in turn. Each step changes the clipboard, refreshes the states
    // and then looks, since a clipboard change alone is not relied on to update them.
    void pasteFollowsTheClipboard()
    {
        MainWindow& window = *m_sandbox->window;
        AppPrefs* prefs = GetAppPrefs();
        // The window's own copies.
        prefs->UseSystemClipboard = false;
        window.UpdateActionStates();
        QVERIFY(!IsEnabled(QStringLiteral("actionPaste")));
        window.documentController().clipboardShapes.Add(Rect(0, 0));
        window.UpdateActionStates();
        QVERIFY(IsEnabled(QStringLiteral("actionPaste")));
        QVERIFY(IsEnabled(QStringLiteral("actionPaste_in_place")));
        // Emptied before the switch, so that a copy left here cannot be what enables Paste in the
        // second half.
        window.documentController().clipboardShapes.Clear();
        // The system's, by format.
        prefs->UseSystemClipboard = true;
        QApplication::clipboard()->clear();
        window.UpdateActionStates();
        QVERIFY(!IsEnabled(QStringLiteral("actionPaste")));
        // The clipboard takes ownership of the data object in setMimeData, so it is not deleted
        // here.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("Kerfwerks/shapeList"), QByteArray("<shapes/>"));
        QApplication::clipboard()->setMimeData(data);
        window.UpdateActionStates();
        QVERIFY(IsEnabled(QStringLiteral("actionPaste")));
        // Replaces the shape data from above. Plain text alone is enough to allow Paste.
        QApplication::clipboard()->setText(QStringLiteral("Kerf"));
        window.UpdateActionStates();
        QVERIFY(IsEnabled(QStringLiteral("actionPaste")));
        // The clipboard is not empty here, but its format is foreign. Paste being off shows that
        // the format decides and not the mere presence of data.
        auto* other = new QMimeData;
        other->setData(QStringLiteral("application/x-other"), QByteArray("1"));
        QApplication::clipboard()->setMimeData(other);
        window.UpdateActionStates();
        QVERIFY(!IsEnabled(QStringLiteral("actionPaste")));
        QApplication::clipboard()->clear();
    }

private:
    // The edit boxes are widgets and not actions, so they are read through the window's members;
    // any other name is looked up as an action.
    bool IsEnabled(const QString& name) const
    {
        MainWindow& window = *m_sandbox->window;
        if (name == QLatin1String("sizeBox"))
            return window.sizeBox->isEnabled();
        if (name == QLatin1String("positionBox"))
            return window.positionBox->isEnabled();
        if (name == QLatin1String("scaleBox"))
            return window.scaleBox->isEnabled();
        if (name == QLatin1String("rotateBox"))
            return window.rotateBox->isEnabled();
        auto* action = window.findChild<QAction*>(name);
        // Ends the whole run. A misspelt name must not pass for a disabled command, which is what
        // returning false would do.
        if (!action)
            qFatal("no action %s", qPrintable(name));
        return action->isEnabled();
    }

    // Made anew by init and dropped by cleanup. The tests and IsEnabled use it without a check, so
    // they may run only between the two.
    std::unique_ptr<SandboxedWindow> m_sandbox;
};

// Supplies main with a QApplication, which the window and the clipboard need.
QTEST_MAIN(TestActionStates)
#include "tst_actionstates.moc"
