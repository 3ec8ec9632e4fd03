// Tools and their buttons, the unit switch, and the modeless tool dialogs:
// what they disable, a refused second dialog, and the text editor's result;
// the shape tools' hint in the status bar goes with its tool and shape.

#include "app/canvas/CanvasCommands.h"
#include "app/canvas/EditWindow.h"
#include "app/document/DocumentController.h"
#include "app/edit/EditCommands.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/tools/UITool.h"
#include "dialogs/shapeops/text/EditTextDialog.h"
#include "dialogs/shapeops/MeasureToolDialog.h"
#include "dialogs/kit/NumericEntryDialog.h"
#include "widgets/MultiActionButton.h"
#include "widgets/QNumEntry.h"

#include "support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace
{
// The window's direct child widgets that are not windows of their own.
QList<QWidget*> ChildWidgets(QWidget* window)
{
    // Dialogs parented to the window are direct children too, but they are windows of their own
    // and are left out. Otherwise the open dialog would count among the widgets it is expected to
    // disable.
    QList<QWidget*> widgets;
    for (QWidget* widget : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (!widget->isWindow())
            widgets.append(widget);
    }
    return widgets;
}

// Adds a text shape to the current project, so a window with its project must exist first. The
// caller gets the pointer for selecting and checking, and no test deletes the shape.
TextShape* AddText(const QString& text)
{
    auto* shape = new TextShape();
    shape->SetText(text);
    GetCurrentProject()->AppendShape(shape, false);
    return shape;
}
} // namespace

// The tests trigger the window's own actions, as a menu or button would, and then read its
// members, the canvas and the preferences. Each slot builds a fresh window, but globals such as
// the units and CanvasDebug outlive it and have to be put back by the slot that changes them.
class TestMainWindowTools : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs an action's object name with the tool number it must select. The names are
    // looked up at run time, so renaming an action fails its row instead of the build.
    void toolActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tool");
        QTest::newRow("lines") << "actionDraw_Lines" << 2;
        QTest::newRow("rectangle") << "actionRectangle" << 3;
        QTest::newRow("triangle") << "actionTriangle" << 5;
        QTest::newRow("octagon") << "actionOctagon" << 8;
        QTest::newRow("dual star") << "actionDualStar" << 10;
        QTest::newRow("text") << "actionEditText" << 11;
        QTest::newRow("fillet") << "actionRound_Corners" << 13;
        QTest::newRow("bar code") << "actionCreate_BarCode" << 14;
        QTest::newRow("pan") << "actionPan_Drag_View" << 15;
        QTest::newRow("nodes") << "actionEditNodes" << 16;
        QTest::newRow("start points") << "actionStart_Points" << 18;
        QTest::newRow("rotate") << "actionTwo_Point_Rotate_Scale" << 19;
        QTest::newRow("warp") << "actionWarp_Selection" << 20;
        QTest::newRow("scissors") << "actionScissors" << 23;
        QTest::newRow("tabs") << "actionAddTabs" << 24;
        QTest::newRow("path tree") << "actionPathTree_Debug" << 27;
    }

    void toolActions()
    {
        QFETCH(QString, action);
        QFETCH(int, tool);
        SandboxedWindow w;
        // Some tools act on a selection: their actions are enabled only
        // with one.
        auto* rect = new RectShape();
        GetCurrentProject()->AppendShape(rect, false);
        w.window->SetSelection({rect});
        QAction* a = w.window->findChild<QAction*>(action);
        QVERIFY(a);
        a->trigger();
        // The window and the canvas each hold a tool number, and the two must agree after the
        // action.
        QCOMPARE(w.window->currentTool, tool);
        QCOMPARE(w.window->ui->ewEdit->ToolNumber(), tool);
        QCOMPARE(w.window->toolTimeLimitMs, 0);
        // Exactly the tool's own button is checked (actions without a
        // button leave every button unchecked).
        QStringList checked;
        // Collects the checked actions instead of testing one, so a button left checked by the
        // previous tool is caught as well.
        for (QAction* button :
             {w.window->ui->actionSelect, w.window->ui->actionDraw_Lines, w.window->ui->actionRectangle,
              w.window->ui->actionTriangle, w.window->ui->actionOctagon, w.window->ui->actionDualStar,
              w.window->ui->actionEditText, w.window->ui->actionRound_Corners,
              w.window->ui->actionPan_Drag_View, w.window->ui->actionEditNodes,
              w.window->ui->actionStart_Points, w.window->ui->actionScissors, w.window->ui->actionAddTabs,
              w.window->ui->actionMeasure})
        {
            if (button->isChecked())
                checked.append(button->objectName());
        }
        const QStringList withoutButton{"actionCreate_BarCode", "actionTwo_Point_Rotate_Scale",
                                        "actionWarp_Selection", "actionPathTree_Debug"};
        // For example, actionWarp_Selection selects tool 20 and expects an empty list, while
        // actionScissors expects just itself.
        QCOMPARE(checked, withoutButton.contains(action) ? QStringList{} : QStringList{action});
        // The radius field belongs to the fillet tool: among these rows it is enabled for tool 13
        // and disabled for the rest.
        QCOMPARE(w.window->radiusEntry->isEnabled(), tool == 13);
        w.window->SetSelection({});
    }

    // "Hold Ctrl ... corner radius" is about the one selected rectangle in a
    // shape tool: it goes when the tool goes or the rectangle is no longer
    // the selection.
    void cornerHintGoesWithItsCause_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("another tool") << QStringLiteral("tool");
        QTest::newRow("the selection cleared") << QStringLiteral("selection");
    }
    void cornerHintGoesWithItsCause()
    {
        QFETCH(QString, end);
        SandboxedWindow w;
        MainWindow& window = *w.window;
        auto* rect = new RectShape();
        rect->HalfWidth = 10.0f;
        rect->HalfHeight = 5.0f;
        GetCurrentProject()->AppendShape(rect, false);
        window.SetSelection({rect});
        window.ui->actionRectangle->trigger();
        // The hint has to be seen first. Without this check the empty label at the end would also
        // pass if the hint had never been shown.
        QVERIFY2(window.messageLabel->text().contains(QStringLiteral("corner radius")),
                 qPrintable(window.messageLabel->text()));
        // Each row removes one cause and leaves the other: either the rectangle stays selected and
        // the tool changes, or the tool stays and the selection is cleared.
        if (end == QLatin1String("tool"))
            window.ui->actionEditNodes->trigger();
        else
            window.SetSelection({});
        QCOMPARE(window.messageLabel->text(), QString());
    }

    // The shared shape button shows the last shape tool used. It starts on the rectangle, moves to
    // the star when that is chosen, and keeps the star when the line tool, which is not one of its
    // shapes, takes over.
    void shapeButtonFollowsTheShapeTool()
    {
        SandboxedWindow w;
        QCOMPARE(w.window->shapeToolButton->CurrentAction(), w.window->ui->actionRectangle);
        w.window->ui->actionStar->trigger();
        QCOMPARE(w.window->shapeToolButton->CurrentAction(), w.window->ui->actionStar);
        QCOMPARE(w.window->currentTool, 9);
        w.window->ui->actionDraw_Lines->trigger();
        QCOMPARE(w.window->shapeToolButton->CurrentAction(), w.window->ui->actionStar);
    }

    // The switch swaps inches and millimetres and keeps the time unit of the speed: 0 and 4 lead
    // to each other, as do 1 and 5. Systems 2 and 3 lead to 0 and 1 but are never reached from
    // there, so switching twice from 2 ends at 4.
    void switchUnits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("mm/s") << 0 << 4;
        QTest::newRow("mm/min") << 1 << 5;
        QTest::newRow("in/s") << 2 << 0;
        QTest::newRow("in/min") << 3 << 1;
        QTest::newRow("in, mm/s") << 4 << 0;
        QTest::newRow("in, mm/min") << 5 << 1;
    }

    void switchUnits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        SandboxedWindow w;
        // The preference and the live units are two separate stores. Both start from the same
        // system, and both must show the new one afterwards.
        GetAppPrefs()->SetDefaultUnits(from);
        GetAppGlobals().units.SetUnits(from);
        w.window->m_canvasCommands->SwitchUnits();
        // The live units are global and outlast this window. They are copied and set back to 0
        // before the comparisons, because a failing QCOMPARE leaves the function at once and would
        // pass the changed units on to later tests.
        const int shown = GetAppGlobals().units.system;
        GetAppGlobals().units.SetUnits(0);
        QCOMPARE(GetAppPrefs()->GetDefaultUnits(), to);
        QCOMPARE(shown, to);
    }

    // The view modes combine two independent preferences, smoothing and filling. A view action
    // sets both, while the toggle flips the filling alone, and the check mark has to move to the
    // action that matches the pair.
    void viewModes()
    {
        SandboxedWindow w;
        AppPrefs* prefs = GetAppPrefs();
        w.window->ui->actionView_Filled_Coarse->trigger();
        QVERIFY(!prefs->Antialiasing);
        QVERIFY(prefs->FilledView);
        QVERIFY(w.window->ui->actionView_Filled_Coarse->isChecked());
        w.window->ui->actionView_Wireframe_Smooth->trigger();
        QVERIFY(prefs->Antialiasing);
        QVERIFY(!prefs->FilledView);
        // The toggle keeps the smoothing.
        w.window->ui->actionToggle_Wireframe_Filled->trigger();
        QVERIFY(prefs->Antialiasing);
        QVERIFY(prefs->FilledView);
        QVERIFY(w.window->ui->actionView_Filled_Smooth->isChecked());
        QVERIFY(!w.window->ui->actionView_Wireframe_Smooth->isChecked());
    }

    void zoomAndFrame()
    {
        SandboxedWindow w;
        QVERIFY(w.UseSteeredDriver());
        EditWindow* canvas = w.window->ui->ewEdit;
        // A fixed canvas size, because the framing zoom is worked out from it. The value after
        // FrameSelection is the base for the rest of the test.
        canvas->resize(800, 600);
        w.window->FrameSelection();
        const float whole = canvas->Zoom();
        w.window->ui->actionZoom_In->trigger();
        QCOMPARE(canvas->Zoom(), whole * 1.25f);
        w.window->ui->actionZoom_Out->trigger();
        w.window->ui->actionZoom_Out->trigger();
        // One step in multiplies by 1.25 and one step out by 0.8. In once and out twice therefore
        // ends at 0.8 of the framed zoom, since 1.25 times 0.8 is 1.
        QCOMPARE(canvas->Zoom(), whole * 1.25f * 0.8f * 0.8f);
        // An empty document frames the whole work area again.
        w.window->ui->actionFrame_Selection->trigger();
        QCOMPARE(canvas->Zoom(), whole);
    }

    void handleSwitchesAndDebugDrawing()
    {
        SandboxedWindow w;
        // The boxes start checked, so one click switches the handles off. Rotation is not clicked
        // and must stay on, which shows the switches don't affect each other.
        w.window->showMoveBox->click();
        QVERIFY(!GetAppPrefs()->ShowMoveHandles);
        w.window->showShearBox->click();
        QVERIFY(!GetAppPrefs()->ShowShearHandles);
        QVERIFY(GetAppPrefs()->ShowRotateHandles);
        QVERIFY(!w.window->ui->actionDebug_BoundingBox->isVisible());
        w.window->ui->actionDebug_Drawing->trigger();
        QVERIFY(CanvasDebug.drawing);
        QVERIFY(w.window->ui->actionDebug_BoundingBox->isVisible());
        // The second trigger hides the extra debug actions again and also puts the global
        // CanvasDebug back, so later tests draw without it.
        w.window->ui->actionDebug_Drawing->trigger();
        QVERIFY(!CanvasDebug.drawing);
        QVERIFY(!w.window->ui->actionDebug_BoundingBox->isVisible());
    }

    void modelessDisablesTheRest()
    {
        SandboxedWindow w;
        w.window->show();
        auto* stub = new QDialog(w.window.get());
        QWidget* kept = w.window->ui->centralWidget;
        // The second argument lists the widgets that stay usable; the other child widgets of the
        // window are disabled while the dialog is open.
        QVERIFY(w.window->ShowModeless(stub, {kept}, nullptr));
        QVERIFY(stub->isVisible());
        const QList<QWidget*> children = ChildWidgets(w.window.get());
        // Guards the loop below: with an empty or nearly empty list it would pass without having
        // checked much.
        QVERIFY(children.size() > 10);
        for (QWidget* child : children)
        {
            const QString name =
                QStringLiteral("%1 %2").arg(child->metaObject()->className(), child->objectName());
            QVERIFY2(child->isEnabled() == (child == kept), qPrintable(name));
        }
        QVERIFY(!w.window->ui->menuBar->isEnabled());
        QVERIFY(!w.window->ui->tbTools->isEnabled());
        QVERIFY(!w.window->ui->statusBar->isEnabled());
        // A widget counts as enabled only if all its parents are, so this also shows that nothing
        // between the canvas and the window was disabled.
        QVERIFY(w.window->ui->ewEdit->isEnabled());

        QPointer<QDialog> watched(stub);
        // Closing enables everything and clears modelessDialog at once, but the dialog object goes
        // later, when the event loop runs. The QPointer turns null at that point, hence the
        // waiting check at the end.
        stub->reject();
        for (QWidget* child : ChildWidgets(w.window.get()))
            QVERIFY2(child->isEnabled(), qPrintable(child->objectName()));
        QVERIFY(!w.window->modelessDialog);
        QTRY_VERIFY(!watched);
    }

    void secondModelessRequestIsRefused()
    {
        SandboxedWindow w;
        TextShape* text = AddText(QStringLiteral("Hello"));
        w.window->SetSelection({text});
        w.window->SetTool(16);
        auto* first = new QDialog(w.window.get());
        QVERIFY(w.window->ShowModeless(first, {w.window->ui->centralWidget}, nullptr));
        // Taken while the first dialog is open, to be compared after the refused requests.
        const int timer = w.window->autoSaveTimerId;
        const int saved = w.window->savedTool;

        auto* second = new QDialog(w.window.get());
        QVERIFY(!w.window->ShowModeless(second, {}, nullptr));
        QCOMPARE(w.window->modelessDialog.data(), first);
        // A refused dialog still belongs to the caller, who has to delete it. The accepted one is
        // not deleted here.
        delete second;

        // The text editor asked for meanwhile changes nothing at all.
        w.window->editCommands().ShowEditTextDialog();
        QCOMPARE(w.window->savedTool, saved);
        QCOMPARE(w.window->currentTool, 16);
        QCOMPARE(w.window->ui->ewEdit->ToolNumber(), 16);
        QCOMPARE(w.window->autoSaveTimerId, timer);
        QVERIFY(!w.window->ui->ewEdit->DialogPanLock());
        QVERIFY(w.window->findChildren<EditTextDialog*>().isEmpty());
        QVERIFY(!w.window->ShowModeless(nullptr, {}, nullptr));
        first->reject();
        w.window->SetSelection({});
    }

    void editText_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }

    void editText()
    {
        QFETCH(bool, accept);
        SandboxedWindow w;
        TextShape* text = AddText(QStringLiteral("Hello"));
        w.window->SetSelection({text});
        // Tool 16 is the one to come back to: the editor moves to tool 15 while it is open and
        // keeps 16 in savedTool until it closes.
        w.window->SetTool(16);
        const int stepsBefore = GetUndoStack()->UndoList().Count();
        w.window->ui->actionEdit_Text->trigger();
        auto* dialog = qobject_cast<EditTextDialog*>(w.window->modelessDialog.data());
        QVERIFY(dialog);
        QCOMPARE(w.window->currentTool, 15);
        QCOMPARE(w.window->savedTool, 16);
        QVERIFY(w.window->ui->ewEdit->DialogPanLock());
        QCOMPARE(dialog->TextBox()->toPlainText(), QStringLiteral("Hello"));

        dialog->TextBox()->setFocus();
        // Typed keys go in at the cursor, so it is moved behind "Hello" first.
        dialog->TextBox()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog->TextBox(), QStringLiteral(" world"));
        // The shape follows the typing before OK is pressed. Cancel therefore can't just close the
        // dialog; it has to put the old text back.
        QCOMPARE(text->Str, QStringLiteral("Hello world"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();

        QCOMPARE(w.window->currentTool, 16);
        QVERIFY(!w.window->ui->ewEdit->DialogPanLock());
        QVERIFY(!w.window->modelessDialog);
        if (accept)
        {
            QCOMPARE(text->Str, QStringLiteral("Hello world"));
            // The six typed characters become one undo step, and a single Undo brings back
            // "Hello".
            QCOMPARE(GetUndoStack()->UndoList().Count(), stepsBefore + 1);
            QCOMPARE(GetUndoStack()->GetUndoName(), QStringLiteral("Edit Text Shape"));
            GetUndoStack()->Undo();
            QCOMPARE(text->Str, QStringLiteral("Hello"));
        }
        else
        {
            // Cancel restores the text and leaves no undo step behind.
            QCOMPARE(text->Str, QStringLiteral("Hello"));
            QCOMPARE(GetUndoStack()->UndoList().Count(), stepsBefore);
        }
        w.window->SetSelection({});
    }

    // The editor opens neither with an empty selection nor with a rectangle and a text selected
    // together. In both cases savedTool stays at -1, its value when no tool is stored.
    void editTextNeedsATextFirst()
    {
        SandboxedWindow w;
        w.window->editCommands().ShowEditTextDialog();
        QVERIFY(!w.window->modelessDialog);
        auto* rect = new RectShape();
        GetCurrentProject()->AppendShape(rect, false);
        TextShape* text = AddText(QStringLiteral("x"));
        w.window->SetSelection({rect, text});
        w.window->editCommands().ShowEditTextDialog();
        QVERIFY(!w.window->modelessDialog);
        QCOMPARE(w.window->savedTool, -1);
        w.window->SetSelection({});
    }

    void leavingTheMeasureToolClosesItsDialog_data()
    {
        // Either the object name of an action to trigger or one of three ways to close the dialog
        // itself: "ok", "escape" or "close".
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("tool"); // left active
        QTest::newRow("selection tool") << "actionSelect" << 1;
        QTest::newRow("another tool stays") << "actionDraw_Lines" << 2;
        QTest::newRow("measure again") << "actionMeasure" << 25;
        QTest::newRow("ok") << "ok" << 1;
        QTest::newRow("escape") << "escape" << 1;
        QTest::newRow("close box") << "close" << 1;
    }
    void leavingTheMeasureToolClosesItsDialog()
    {
        QFETCH(QString, how);
        QFETCH(int, tool);
        SandboxedWindow w;
        w.window->ui->actionMeasure->trigger();
        QCOMPARE(w.window->currentTool, 25);
        QPointer<QDialog> dialog = w.window->modelessDialog;
        QVERIFY(qobject_cast<MeasureToolDialog*>(dialog.data()));
        // Leaving the tool closes the dialog, and closing the dialog leaves the tool. The count of
        // 1 shows that these two paths don't call each other round in a circle and finish the
        // dialog twice.
        int finished = 0;
        connect(dialog.data(), &QDialog::finished, this, [&finished] { ++finished; });
        if (how == QLatin1String("ok"))
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(dialog.data(), Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            dialog->close();
        else
            w.window->findChild<QAction*>(how)->trigger();
        QCOMPARE(finished, 1);
        // Closing the dialog by itself falls back to tool 1. When another tool caused the closing,
        // as with the line tool, that tool must stay and not be replaced by 1.
        QCOMPARE(w.window->currentTool, tool);
        QTRY_VERIFY(!dialog);
        // Measuring again opens a new dialog; another one only when 25 is chosen.
        QCOMPARE(qobject_cast<MeasureToolDialog*>(w.window->modelessDialog.data()) != nullptr, tool == 25);
        // Measuring needs the canvas, so the central widget stays enabled even in the row where a
        // new dialog is open.
        QVERIFY(w.window->ui->centralWidget->isEnabled());
    }

    void theMeasureToolFeedsItsDialog()
    {
        SandboxedWindow w;
        auto* square = new RectShape();
        // A 40 by 40 square centred on (100, 100), so its bottom edge lies at y = 80. The point
        // (100, 80.2) used below is 0.2 away from the middle of that edge, and far from the
        // corners.
        square->HalfWidth = square->HalfHeight = 20;
        square->SetTransform(XForm::FromTranslation(Point2(100, 100)));
        GetCurrentProject()->AppendShape(square, false);
        w.window->ui->actionMeasure->trigger();
        auto* dialog = qobject_cast<MeasureToolDialog*>(w.window->modelessDialog.data());
        QVERIFY(dialog);
        // The tool is called directly with document coordinates, so neither the zoom nor the size
        // of the canvas has a part in the result.
        UITool* tool = w.window->ui->ewEdit->Tool();
        QVERIFY(tool);
        // Over the rectangle's bottom edge, then released there.
        tool->MouseMove(Point2(100, 80.2f));
        QCOMPARE(dialog->CurrentMode(), int(MeasureToolDialog::ModeSegment));
        tool->MousePress(Point2(100, 80.2f));
        tool->MouseRelease(Point2(100, 80.2f));
        // Hovering measures the one edge under the pointer. A press and release on the same spot
        // is a click, which switches to the whole shape.
        QCOMPARE(dialog->CurrentMode(), int(MeasureToolDialog::ModeShape));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lblClosedOpen"))->text(),
                 QStringLiteral("Closed"));
        // Leaving the measure tool closes its dialog before the window is destroyed.
        w.window->ui->actionSelect->trigger();
    }

    void pagePromptIsTheNumberDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void pagePromptIsTheNumberDialog()
    {
        QFETCH(bool, accept);
        SandboxedWindow w;
        QString title;
        QString label;
        // Outside the expected range, so the comparisons below fail if the timer function never
        // found the dialog.
        int minimum = -1;
        int maximum = -1;
        int shown = -1;
        bool selected = false;
        // AskInteger doesn't return until its dialog is closed. The answer is queued beforehand
        // with a zero timer, which then fires inside the dialog's own event loop.
        QTimer::singleShot(0, this,
                           [&]
                           {
                               auto* dialog =
                                   qobject_cast<NumericEntryDialog*>(QApplication::activeModalWidget());
                               if (!dialog)
                                   return;
                               title = dialog->windowTitle();
                               label = dialog->findChild<QLabel*>(QStringLiteral("lblEntryLabel"))->text();
                               auto* box = dialog->findChild<QSpinBox*>(QStringLiteral("sbPageIndex"));
                               minimum = box->minimum();
                               maximum = box->maximum();
                               shown = box->value();
                               // The number is expected to be selected when the dialog opens, so
                               // that typing replaces it without deleting first.
                               selected = box->findChild<QLineEdit*>()->selectedText() == box->text();
                               // Changed in both rows: on cancel, the 3 in the box must not reach
                               // the caller.
                               box->setValue(3);
                               if (accept)
                                   dialog->accept();
                               else
                                   dialog->reject();
                           });
        int value = 1;
        const bool answered = w.window->documentController().AskInteger(QStringLiteral("Enter page number"),
                                                   QStringLiteral("Page Number (1 to 4)"), 1, 4, value);
        QCOMPARE(title, QStringLiteral("Enter page number"));
        QCOMPARE(label, QStringLiteral("Page Number (1 to 4)"));
        QCOMPARE(minimum, 1);
        QCOMPARE(maximum, 4);
        QCOMPARE(shown, 1);
        QVERIFY(selected);
        QCOMPARE(answered, accept);
        // AskInteger writes to value only when accepted, so after a cancel the caller still has
        // the 1 it passed in.
        QCOMPARE(value, accept ? 3 : 1);
    }
};

// The slots run in the order they are declared, in one process and with one QApplication, which is
// why the globals mentioned above carry over from slot to slot.
QTEST_MAIN(TestMainWindowTools)
#include "tst_mainwindowtools.moc"
