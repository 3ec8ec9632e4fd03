// The edit commands on a bare form, without the main window: the form's
// actions reach them by name; the arrange commands move the selected
// shapes where the geometry says and leave one undo entry that puts them
// back; the selection commands select through the undo history and ask the
// window only for the tool and the chosen layer; the array commands hand an
// array to the window's dialog, flatten it and give it back on undo; delete
// and union change the document in one undo step; the image commands run
// their dialogs and status lines through the window; the tool dialogs open
// through the window's modeless and modal runners and an accepted offset
// is one undo step; the tool buttons and view modes ask the window for the
// tool and set the preferences, and the Edit Text dialog edits the text in
// one undo step.

#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommands.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/shapeops/text/EditTextDialog.h"
#include "formats/svg/Nesting.h"
#include "widgets/MultiActionButton.h"

#include "support/BoxRecorder.h"
#include "support/DocumentFixture.h"
#include "support/app/FakeEditCommandsWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The commands as the window builds them: the form on a plain window, the
// slots connected to the form by name, a document with a registered
// selection and preferences without mirrored axes.
struct Rig
{
    AppPrefs prefs;
    DocumentFixture doc;
    QMainWindow mainWindow;
    Ui_MainWindow form;
    std::unique_ptr<FakeEditCommandsWindow> window;
    std::unique_ptr<EditCommands> commands;
    int connected = 0;

    Rig()
    {
        SetAppPrefs(&prefs);
        form.setupUi(&mainWindow);
        window = std::make_unique<FakeEditCommandsWindow>(&mainWindow, doc.selection);
        commands = std::make_unique<EditCommands>(EditWidgetsOf(form), *window, nullptr);
        connected = ConnectControllerSlots(commands.get(), &mainWindow);
    }
    ~Rig()
    {
        commands.reset();
        SetAppPrefs(nullptr);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A square by its lower-left corner.
    Shape* Square(float x, float y, float size) { return doc.Add(MakeSquare(x, y, size)); }
    QAction* Action(const QString& name) { return mainWindow.findChild<QAction*>(name); }
};

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}

QString BoxText(const Rect2& box)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(box.x).arg(box.y).arg(box.width).arg(box.height);
}

bool SameBox(const Rect2& a, const Rect2& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.width, b.width) && Near(a.height, b.height);
}
} // namespace

Q_DECLARE_METATYPE(Rect2)

class TestEditCommandsController : public QObject
{
    Q_OBJECT

private slots:
    void formReachesTheCommands()
    {
        Rig rig;
        // Every by-name slot found its action on the form.
        int byName = 0;
        const QMetaObject& meta = EditCommands::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Slot && meta.method(i).name().startsWith("on_"))
                ++byName;
        QVERIFY(byName > 0);
        QCOMPARE(rig.connected, byName);
    }

    // A 10 mm square at (0, 0) and a 20 mm square at (30, 5), selected in
    // that order; the last selected is the reference of the alignments.
    void arrangeMovesAndUndoes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Rect2>("first");
        QTest::addColumn<Rect2>("second");
        QTest::addColumn<QString>("entry");

        // Lefts at the reference's left, x = 30.
        QTest::newRow("align left") << "actionAlign_Left" << Rect2(30, 0, 10, 10) << Rect2(30, 5, 20, 20)
                                    << "Align lefts";
        // Rights at the reference's right, x = 50: the small one starts at 40.
        QTest::newRow("align right") << "actionAlign_Right" << Rect2(40, 0, 10, 10) << Rect2(30, 5, 20, 20)
                                     << "Align rights";
        // Vertical centres at the reference's centre x = 40.
        QTest::newRow("align vertical centres") << "actionAlign_Vertical_Centers" << Rect2(35, 0, 10, 10)
                                                << Rect2(30, 5, 20, 20) << "Align vertical centers";
        // Mirrored about x = 25, the centre of the whole selection (0..50):
        // 0..10 goes to 40..50 and 30..50 to 0..20.
        QTest::newRow("flip horizontal")
            << "actionFlip_Horizontal" << Rect2(40, 0, 10, 10) << Rect2(0, 5, 20, 20) << "Scale Selection";
        // Mirrored about y = 12.5 (0..25): 0..10 goes to 15..25, 5..25 to 0..20.
        QTest::newRow("flip vertical")
            << "actionFlip_Vertical" << Rect2(0, 15, 10, 10) << Rect2(30, 0, 20, 20) << "Scale Selection";
    }
    void arrangeMovesAndUndoes()
    {
        QFETCH(QString, action);
        QFETCH(Rect2, first);
        QFETCH(Rect2, second);
        QFETCH(QString, entry);

        Rig rig;
        Shape* a = rig.Square(0, 0, 10);
        Shape* b = rig.Square(30, 5, 20);
        rig.doc.selection.SetSelection({a, b});
        const Rect2 aBefore = a->GetBounds();
        const Rect2 bBefore = b->GetBounds();

        QAction* trigger = rig.Action(action);
        QVERIFY2(trigger, qPrintable(action));
        trigger->trigger();
        QVERIFY2(SameBox(a->GetBounds(), first), qPrintable(BoxText(a->GetBounds())));
        QVERIFY2(SameBox(b->GetBounds(), second), qPrintable(BoxText(b->GetBounds())));
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{entry});

        GetUndoStack()->Undo();
        QVERIFY2(SameBox(a->GetBounds(), aBefore), qPrintable(BoxText(a->GetBounds())));
        QVERIFY2(SameBox(b->GetBounds(), bBefore), qPrintable(BoxText(b->GetBounds())));
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    // A quarter turn clockwise (y up) about the selection's centre: the
    // 20 x 10 rectangle made of two squares side by side at (0, 0) and
    // (10, 0), centre (10, 5), becomes 10 x 20 standing on (5, -5); the
    // right-hand square goes below the centre.
    void quarterTurnTurnsTheWholeSelection()
    {
        Rig rig;
        Shape* left = rig.Square(0, 0, 10);
        Shape* right = rig.Square(10, 0, 10);
        rig.doc.selection.SetSelection({left, right});
        rig.form.actionRotate_90_Clockwise->trigger();
        QVERIFY2(SameBox(left->GetBounds(), Rect2(5, 5, 10, 10)), qPrintable(BoxText(left->GetBounds())));
        QVERIFY2(SameBox(right->GetBounds(), Rect2(5, -5, 10, 10)), qPrintable(BoxText(right->GetBounds())));
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 1);
    }

    void groupAndUngroup()
    {
        Rig rig;
        Shape* a = rig.Square(0, 0, 10);
        Shape* b = rig.Square(30, 5, 20);
        rig.doc.selection.SetSelection({a, b});
        rig.form.actionGroup->trigger();
        QCOMPARE(rig.doc.TopLevel().size(), 1);
        Shape* group = rig.doc.TopLevel().first();
        QCOMPARE(group->GetType(), ShapeType_Group);
        QCOMPARE(a->parent, group);
        QCOMPARE(b->parent, group);
        // The group spans both squares: (0, 0) to (50, 25).
        QVERIFY2(SameBox(group->GetBounds(), Rect2(0, 0, 50, 25)), qPrintable(BoxText(group->GetBounds())));
        QCOMPARE(GetUndoStack()->GetUndoNames(), QStringList{QStringLiteral("Group shapes")});

        GetUndoStack()->Undo();
        QCOMPARE(rig.doc.TopLevel(), (QList<Shape*>{a, b}));
        QVERIFY(!a->parent);
    }

    void selectAllAndInvert()
    {
        Rig rig;
        Shape* a = rig.Square(0, 0, 10);
        Shape* b = rig.Square(20, 0, 10);
        Shape* c = rig.Square(40, 0, 10);
        rig.form.actionSelect_All->trigger();
        QCOMPARE(rig.doc.selection.Shapes(), (QList<Shape*>{a, b, c}));
        // The selection tool comes first.
        QCOMPARE(rig.window->tools, QList<int>{1});
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 1);

        rig.doc.selection.SetSelection({b});
        rig.form.actionInvert_Selection->trigger();
        QCOMPARE(rig.doc.selection.Shapes(), (QList<Shape*>{a, c}));
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 2);
        // Undoing the inversion gives back the selection before it.
        GetUndoStack()->Undo();
        QCOMPARE(rig.doc.selection.Shapes(), QList<Shape*>{b});
    }

    void selectNextWrapsAround()
    {
        Rig rig;
        Shape* a = rig.Square(0, 0, 10);
        Shape* b = rig.Square(20, 0, 10);
        rig.commands->SelectNext();
        QCOMPARE(rig.doc.selection.Shapes(), QList<Shape*>{a});
        rig.commands->SelectNext();
        QCOMPARE(rig.doc.selection.Shapes(), QList<Shape*>{b});
        rig.commands->SelectNext();
        QCOMPARE(rig.doc.selection.Shapes(), QList<Shape*>{a});
    }

    // The layer comes from the window (the cut-layer list's choice): its
    // shapes are selected, the others not; without one nothing happens.
    void selectLayerShapesAsksTheWindowForTheLayer()
    {
        CutSetting chosen;
        CutSetting other;
        Rig rig;
        Shape* a = rig.doc.Add(MakeSquare(0, 0, 10, &chosen));
        rig.doc.Add(MakeSquare(20, 0, 10, &other));
        Shape* c = rig.doc.Add(MakeSquare(40, 0, 10, &chosen));

        rig.form.actionSelect_layer_vectors->trigger();
        QVERIFY(rig.doc.selection.Shapes().isEmpty());
        QVERIFY(!GetUndoStack()->CanUndo());

        rig.window->selectedLayer = &chosen;
        rig.form.actionSelect_layer_vectors->trigger();
        QCOMPARE(rig.doc.selection.Shapes(), (QList<Shape*>{a, c}));
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 1);
        GetUndoStack()->Undo();
        QVERIFY(rig.doc.selection.Shapes().isEmpty());
    }

    // A square and its array of three columns 5 mm apart: Edit Array hands
    // the array to the window's dialog; Flatten leaves the square and two
    // copies, each 10 mm wide and 5 mm from the one before (x 0, 15, 30),
    // and one undo step brings the array back.
    void arrayCommands()
    {
        Rig rig;
        Shape* source = rig.Square(0, 0, 10);
        auto* array = new ArrayShape();
        array->SetSources({source});
        array->grid.numCols = 3;
        array->grid.numRows = 1;
        array->grid.colSpace = 5.0f;
        rig.doc.Add(array);
        array->Regenerate(true);
        rig.doc.selection.SetSelection({source});

        rig.form.actionEdit_Array->trigger();
        QCOMPARE(rig.window->modelessSeen, QStringList{"GridArrayDialog"});
        auto* dialog = qobject_cast<GridArrayDialog*>(rig.window->ModelessDialog());
        QVERIFY(dialog);
        QVERIFY(dialog->editing);
        QCOMPARE(dialog->editArray, array);
        // Cancelled, the array keeps its three columns and nothing is undone.
        rig.window->FinishModeless(QDialog::Rejected);
        QCOMPARE(array->grid.numCols, 3);
        QVERIFY(!GetUndoStack()->CanUndo());

        rig.form.actionFlatten_Array->trigger();
        QList<float> lefts;
        for (Shape* shape : rig.doc.TopLevel())
        {
            QVERIFY(shape != array);
            QCOMPARE(shape->GetType(), ShapeType_Path);
            QVERIFY(Near(shape->GetBounds().width, 10));
            lefts.append(shape->GetBounds().x);
        }
        std::sort(lefts.begin(), lefts.end());
        QCOMPARE(lefts.size(), 3);
        QVERIFY(Near(lefts.at(0), 0) && Near(lefts.at(1), 15) && Near(lefts.at(2), 30));
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 1);

        GetUndoStack()->Undo();
        QCOMPARE(rig.doc.TopLevel(), (QList<Shape*>{source, array}));
        QCOMPARE(source->ownerArray, array);
    }

    // The modeless tool dialogs open through the window's runner with their
    // tool chosen; a cancelled one goes back to the tool before it, starts
    // auto-save again and leaves no undo entry.
    void toolDialogsOpenThroughTheRunner_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("tool");
        QTest::newRow("offset") << "actionOffset"
                                << "OffsetDialog" << 15;
        QTest::newRow("circular array") << "actionCircularArray"
                                        << "RadialArrayDialog" << 15;
        QTest::newRow("grid array") << "actionGrid_Array"
                                    << "GridArrayDialog" << 15;
        QTest::newRow("resize slots") << "actionResize_Slots"
                                      << "SlotResizerDialog" << 26;
    }
    void toolDialogsOpenThroughTheRunner()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        QFETCH(int, tool);
        Rig rig;
        GetUndoStack()->Clear();
        rig.doc.selection.SetSelection({rig.Square(0, 0, 20)});
        QAction* trigger = rig.Action(action);
        QVERIFY(trigger);
        trigger->trigger();
        QCOMPARE(rig.window->modelessSeen, QStringList{dialog});
        QCOMPARE(rig.window->tools, QList<int>{tool});
        QCOMPARE(rig.window->SavedTool(), 1);
        rig.window->FinishModeless(QDialog::Rejected);
        QVERIFY(!rig.window->ModelessDialog());
        QCOMPARE(rig.window->tools.last(), 1);
        QVERIFY(rig.window->calls.contains(QStringLiteral("StartAutoSave")));
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(rig.doc.TopLevel().size(), 1);
    }

    // Edit Text opens its dialog over the selected text with the pan tool,
    // remembering the tool before; closing goes back to that tool, and only
    // an accepted edit is an undo step. Without a text nothing opens.
    void editTextDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void editTextDialog()
    {
        QFETCH(bool, accept);
        Rig rig;
        GetUndoStack()->Clear();
        rig.doc.selection.SetSelection({rig.Square(0, 0, 20)});
        rig.form.actionEdit_Text->trigger();
        QVERIFY(rig.window->modelessSeen.isEmpty());
        QVERIFY(rig.window->tools.isEmpty());

        auto* text = new TextShape();
        text->SetText(QStringLiteral("Hello"));
        rig.doc.Add(text);
        rig.doc.selection.SetSelection({text});
        rig.window->SetTool(16);
        rig.form.actionEdit_Text->trigger();
        QCOMPARE(rig.window->modelessSeen, QStringList{"EditTextDialog"});
        QCOMPARE(rig.window->tools, (QList<int>{16, 15}));
        QCOMPARE(rig.window->SavedTool(), 16);
        QVERIFY(rig.form.ewEdit->DialogPanLock());
        auto* dialog = qobject_cast<EditTextDialog*>(rig.window->ModelessDialog());
        QVERIFY(dialog);
        QCOMPARE(dialog->TextBox()->toPlainText(), QStringLiteral("Hello"));
        dialog->TextBox()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog->TextBox(), QStringLiteral(" world"));
        QCOMPARE(text->Str, QStringLiteral("Hello world"));

        rig.window->FinishModeless(accept ? QDialog::Accepted : QDialog::Rejected);
        QCOMPARE(rig.window->tools.last(), 16);
        QVERIFY(!rig.form.ewEdit->DialogPanLock());
        QCOMPARE(text->Str, accept ? QStringLiteral("Hello world") : QStringLiteral("Hello"));
        QCOMPARE(GetUndoStack()->CanUndo(), accept);
        if (accept)
        {
            GetUndoStack()->Undo();
            QCOMPARE(text->Str, QStringLiteral("Hello"));
        }
    }

    // While another modeless dialog is open the window refuses the offset
    // dialog: the opening is given back and the tool is the one before.
    void refusedToolDialogIsGivenBack()
    {
        Rig rig;
        rig.doc.selection.SetSelection({rig.Square(0, 0, 20)});
        QDialog other;
        rig.window->modeless = &other;
        rig.form.actionOffset->trigger();
        QVERIFY(rig.window->modelessSeen.isEmpty());
        QCOMPARE(rig.window->calls, (QStringList{"Prepare 15", "GiveBack"}));
        QCOMPARE(rig.window->tools, (QList<int>{15, 1}));
        QCOMPARE(rig.window->SavedTool(), -1);
        QCOMPARE(rig.window->ModelessDialog(), &other);
        rig.window->modeless = nullptr;
    }

    // A 20 mm square at the origin offset outward by 2 mm: the dialog's
    // accepted close adds one square over (-2, -2)-(22, 22) beside the
    // original as one undo step, which undo takes back out.
    void acceptedOffsetIsOneUndoStep()
    {
        Rig rig;
        rig.prefs.OffsetDistance = 2.0f;
        rig.prefs.OffsetDirection = 0;
        rig.prefs.OffsetDeleteOriginals = false;
        GetUndoStack()->Clear();
        Shape* square = rig.Square(0, 0, 20);
        rig.doc.selection.SetSelection({square});
        rig.form.actionOffset->trigger();
        QVERIFY(qobject_cast<QDialog*>(rig.window->ModelessDialog()));
        rig.window->FinishModeless(QDialog::Accepted);
        const QList<Shape*> top = rig.doc.TopLevel();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top.first(), square);
        QVERIFY2(SameBox(top.last()->GetBounds(), Rect2(-2, -2, 24, 24)),
                 qPrintable(BoxText(top.last()->GetBounds())));
        QCOMPARE(GetUndoStack()->GetUndoNames().size(), 1);
        GetUndoStack()->Undo();
        QCOMPARE(rig.doc.TopLevel(), QList<Shape*>{square});
    }

    // The modal tool dialogs run through the window's runner, which names
    // each one; rejected, they change nothing.
    void modalToolDialogsRunThroughTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("alignment tools") << "actionAlignment_Tools"
                                         << "AlignToolsHelper";
        QTest::newRow("close with tolerance") << "actionClose_selected_shapes_with_tolerance"
                                              << "CloseShapesWidget";
        QTest::newRow("optimize") << "actionOptimize_selected_shapes"
                                  << "OptimizeShapesDialog";
        QTest::newRow("notes") << "action_ShowNotes"
                               << "NotesDialog";
        QTest::newRow("numeric entry") << "actionTest_QNumEntry"
                                       << "NumericEntryDialog";
    }
    void modalToolDialogsRunThroughTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        Rig rig;
        GetUndoStack()->Clear();
        rig.doc.selection.SetSelection({rig.Square(0, 0, 20)});
        QAction* trigger = rig.Action(action);
        QVERIFY(trigger);
        trigger->trigger();
        QCOMPARE(rig.window->dialogsSeen, QStringList{dialog});
        QVERIFY(rig.window->modelessSeen.isEmpty());
        QVERIFY(!GetUndoStack()->CanUndo());
        QCOMPARE(rig.doc.TopLevel().size(), 1);
    }

    // Delete takes the selection out in one undo step; a locked shape among
    // them stays, with the one-time hint about unlocking it first.
    void deleteSelectionAndUndo()
    {
        Rig rig;
        BoxRecorder boxes;
        Shape* a = rig.Square(0, 0, 10);
        Shape* b = rig.Square(20, 0, 10);
        Shape* keep = rig.Square(40, 0, 10);
        b->SetFlag(Shape::Locked, true);
        rig.doc.selection.SetSelection({a, b});
        rig.form.actionDelete->trigger();
        QCOMPARE(rig.doc.TopLevel(), (QList<Shape*>{b, keep}));
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.first().startsWith(QStringLiteral("information | Locked shapes")));
        QVERIFY(!rig.prefs.ShowLockedShapesWarning);
        GetUndoStack()->Undo();
        QCOMPARE(rig.doc.TopLevel(), (QList<Shape*>{a, b, keep}));
    }

    // Union of squares (0, 0)-(10, 10) and (5, 0)-(15, 10): one shape over
    // (0, 0)-(15, 10); the busy flag is down again afterwards.
    void unionOfTwoSquares()
    {
        Rig rig;
        Shape* a = rig.Square(0, 0, 10);
        Shape* b = rig.Square(5, 0, 10);
        rig.doc.selection.SetSelection({a, b});
        rig.form.actionUnion->trigger();
        const QList<Shape*> top = rig.doc.TopLevel();
        QCOMPARE(top.size(), 1);
        QVERIFY2(SameBox(top.first()->GetBounds(), Rect2(0, 0, 15, 10)),
                 qPrintable(BoxText(top.first()->GetBounds())));
        QVERIFY(!rig.window->jobBusy);
        GetUndoStack()->Undo();
        QCOMPARE(rig.doc.TopLevel(), (QList<Shape*>{a, b}));
    }

    // Convert to Bitmap asks through the window's dialog runner with the
    // auto-save paused; a cancelled dialog changes nothing.
    void convertToBitmapCancelled()
    {
        Rig rig;
        Shape* a = rig.Square(0, 0, 10);
        rig.doc.selection.SetSelection({a});
        rig.form.actionConvert_to_Bitmap->trigger();
        QCOMPARE(rig.window->dialogsSeen, QStringList{QStringLiteral("ConvertToBitmapDialog")});
        QCOMPARE(rig.window->calls,
                 (QStringList{QStringLiteral("StopAutoSave"), QStringLiteral("StartAutoSave")}));
        QCOMPARE(rig.doc.TopLevel(), QList<Shape*>{a});
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    // In a fresh home without a Documents folder, the hand-off file still
    // reaches the nesting page: the folder is made where the user finds the
    // file, and no warning comes.
    void nestInAFreshHome()
    {
        QTemporaryDir fresh;
        QVERIFY(fresh.isValid());
        const QString home = fresh.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        const QByteArray ownHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        auto restoreHome = qScopeGuard([&] { qputenv("HOME", ownHome); });
        struct Page : NestingUi
        {
            QStringList copied;
            QStringList warnings;
            bool fileThere = false;
            void CopyToClipboard(const QString& text) override
            {
                copied.append(text);
                fileThere = QFileInfo(text).size() > 0;
            }
            bool OpenUrl(const QUrl&) override { return true; }
            void ShowInfo(const QString&, const QString&) override {}
            void ShowWarning(const QString& title, const QString& text) override
            {
                warnings.append(title + QLatin1Char('|') + text);
            }
            QString ChooseFile(const QString&, const QString&, const QString&) override { return QString(); }
        } page;
        EditCommands::SetNestingUi(&page);
        auto restoreUi = qScopeGuard([] { EditCommands::SetNestingUi(nullptr); });
        Rig rig;
        rig.prefs.NestingPageUrl = QStringLiteral("https://nesting.example/");
        rig.Square(0, 0, 10);
        rig.form.actionNest_Selected->trigger();
        QVERIFY2(page.warnings.isEmpty(), qPrintable(page.warnings.join(QLatin1Char('\n'))));
        QCOMPARE(page.copied, QStringList{home + QStringLiteral("/Documents/KerfwerksNest.svg")});
        QVERIFY(page.fileThere);
        QVERIFY(QFileInfo(home + QStringLiteral("/Documents")).isDir());
    }

    // Nesting an empty design says so on the status line and leaves the
    // auto-save alone.
    void nestNothing()
    {
        Rig rig;
        rig.form.actionNest_Selected->trigger();
        QCOMPARE(rig.window->messages,
                 QStringList{QStringLiteral("Nothing to nest: the design holds no shapes.")});
        QVERIFY(rig.window->calls.isEmpty());
    }
};

QTEST_MAIN(TestEditCommandsController)
#include "tst_editcommands_controller.moc"
