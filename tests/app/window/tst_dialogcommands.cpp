// The window's dialog commands with the dialogs' stand-ins answered by the
// test: offsets (entry names, both directions, the common group, Ctrl), the
// bar-code editor's cancel, the arrays, tracing, image adjustment, side
// panels and the auto-save pause around a modal tool.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/tools/UITool.h"
#include "app/device/DeviceController.h"
#include "app/document/DocumentController.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"
#include "camera/tools/MaterialTest.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/image/AdjustImageDialog.h"
#include "dialogs/image/TraceImageDialog.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/shapeops/CopyAlongPathDialog.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/shapeops/OffsetDialog.h"
#include "dialogs/shapeops/RadialArrayDialog.h"
#include "dialogs/shapeops/SlotResizerDialog.h"
#include "dialogs/shapeops/text/BarCodeWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/QNumEntry.h"

#include "support/BundleImportWatch.h"
#include "support/EditCommandFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include <cmath>

namespace
{
// Compares the four numbers one by one with a strict limit. The default of 0.02 absorbs float
// rounding, yet is far smaller than any offset distance used in these tests.
bool BoxNear(const Rect2& a, const Rect2& b, float e = 0.02f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.width - b.width) < e &&
           std::fabs(a.height - b.height) < e;
}

// Text for failure messages. A box at (-2, -2) that is 24 wide and 24 high reads "-2,-2 24x24".
QString BoxText(const Rect2& b)
{
    return QStringLiteral("%1,%2 %3x%4").arg(b.x).arg(b.y).arg(b.width).arg(b.height);
}

// Drags on the window's canvas from one world point to another.
void DragOnCanvas(EditRig& rig, const Point2& from, const Point2& to)
{
    // Sends the events straight to the canvas widget, so the drag does not depend on the real
    // pointer. sendEvent returns after the event is handled, so whatever the tool does has
    // happened by the next line.
    EditWindow* canvas = rig.window->ui->ewEdit;
    auto send =
        [canvas](QEvent::Type type, const Point2& world, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // World points go through the canvas's current view, which is why the view has to be set
        // before a drag. Rounding to whole pixels mimics a real mouse and can shift a point by up
        // to half a pixel.
        const Point2 s = canvas->MapToScreen(world);
        const QPointF at(std::round(s.x), std::round(s.y));
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Moves in quarters, the last one landing on the end point. From (100, 100) to (130, 110) the
    // first step is at (107.5, 102.5). A move names no button of its own but reports the left one
    // as held.
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, from + (to - from) * (float(i) / 4.0f), Qt::NoButton, Qt::LeftButton);
    // On release the left button is the cause of the event and is no longer among the held ones,
    // as Qt reports it for a real mouse.
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Looks at the top level alone, so a bar code inside a group is not found. The list is built
// afresh on each call, and callers ask again after an undo or a cancel instead of keeping old
// pointers.
QList<BarCodeShape*> BarCodes(EditRig& rig)
{
    QList<BarCodeShape*> codes;
    for (Shape* s : rig.TopLevel())
        if (s->GetType() == ShapeType_BarCode)
            codes.append(static_cast<BarCodeShape*>(s));
    return codes;
}

// A window sized and shown, with snapping off and a known view.
void PrepareCanvas(EditRig& rig)
{
    // With snapping on, a drag could end on a grid line or on a nearby shape instead of the point
    // the test asked for.
    GetAppPrefs()->GridSnapEnabled = false;
    GetAppPrefs()->ObjSnapEnabled = false;
    rig.window->resize(1400, 900);
    rig.window->show();
    // Set after the resize and show, so that the view the drags are converted with is the last
    // thing applied to the canvas.
    rig.window->ui->ewEdit->SetView(2.0f, Point2(150, 150));
}

// Makes the program believe that keys are held for the length of a scope. The destructor clears
// the query instead of restoring an earlier one, so these scopes must not be nested.
struct ModifierScope
{
    explicit ModifierScope(Qt::KeyboardModifiers held)
    {
        SetKeyboardModifierQuery([held] { return held; });
    }
    ~ModifierScope() { SetKeyboardModifierQuery(nullptr); }
};
} // namespace

class TestDialogCommands : public QObject
{
    Q_OBJECT

private slots:
    // Switching on either option changes the entry's name from "Offset" to "Offset shapes". The
    // shape count is 2 when the original stays beside the result and 1 when it is deleted.
    void offsetEntryNames_data()
    {
        QTest::addColumn<bool>("deleteOriginals");
        QTest::addColumn<bool>("selectOutput");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("shapesAfter");
        QTest::newRow("defaults") << false << false << "Offset" << 2;
        QTest::newRow("OffsetDeleteOriginals") << true << false << "Offset shapes" << 1;
        QTest::newRow("OffsetSelectOutput") << false << true << "Offset shapes" << 2;
    }

    void offsetEntryNames()
    {
        QFETCH(bool, deleteOriginals);
        QFETCH(bool, selectOutput);
        QFETCH(QString, entry);
        QFETCH(int, shapesAfter);
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 20);
        rig.Select({square});
        // Cleared after the setup, so the comparison below sees only what the command records.
        GetUndoStack()->Clear();
        // The dialog is modeless, so the call returns with it still open. The test then drives it
        // through the window's modelessDialog pointer.
        rig.window->editCommands().on_actionOffset_triggered();
        auto* dialog = qobject_cast<OffsetDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        // The window is on tool 15 while the dialog is open and goes back to tool 1 when it
        // closes. Both sides are checked, because a tool left behind would change how the canvas
        // reacts afterwards.
        QCOMPARE(rig.window->currentTool, 15);
        QCOMPARE(dialog->DistanceMm(), 5.0f);
        dialog->sbDistance->setValue(2.0f);
        dialog->cbDeleteOriginal->setChecked(deleteOriginals);
        dialog->cbSelectResult->setChecked(selectOutput);
        dialog->accept();
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(rig.window->currentTool, 1);
        // Accepting writes the dialog's values back to the preferences. The cancel test further
        // down relies on the opposite.
        QCOMPARE(GetAppPrefs()->OffsetDistance, 2.0f);
        QCOMPARE(GetAppPrefs()->OffsetDeleteOriginals, deleteOriginals);
        QCOMPARE(EditRig::Entries(), QStringList{entry});
        const QList<Shape*> top = rig.TopLevel();
        QCOMPARE(top.size(), shapesAfter);
        const Rect2 grown = top.last()->GetBounds();
        // An offset of 2 moves each side of the 20 unit square outwards: the corner goes from 0 to
        // -2 and the width becomes 20 + 2 * 2 = 24. The result is the last top-level shape whether
        // or not the original was deleted.
        QVERIFY2(BoxNear(grown, Rect2(-2, -2, 24, 24)), qPrintable(BoxText(grown)));
        if (selectOutput)
            QCOMPARE(rig.Selected(), QList<Shape*>{top.last()});
        rig.Select({});
    }

    void offsetCancelledChangesNothing()
    {
        EditRig rig;
        rig.Select({rig.Square(0, 0, 20)});
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionOffset_triggered();
        auto* dialog = qobject_cast<OffsetDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        // Differs from the default of 5, so a value that leaked into the preferences on cancel
        // would be noticed.
        dialog->sbDistance->setValue(9.0f);
        dialog->reject();
        QCOMPARE(EditRig::EntryCount(), 0);
        QCOMPARE(GetAppPrefs()->OffsetDistance, 5.0f);
        QCOMPARE(rig.window->currentTool, 1);
        rig.Select({});
    }

    void offsetBothWaysWithCtrl()
    {
        EditRig rig;
        // Direction 2 offsets both ways. Direction and distance are set in the preferences because
        // no dialog opens here to ask for them.
        GetAppPrefs()->OffsetDirection = 2;
        GetAppPrefs()->OffsetDistance = 2.0f;
        rig.Select({rig.Square(0, 0, 20)});
        // Has to be in place before the command is triggered: a held Ctrl makes it skip the dialog
        // and use the stored settings at once.
        ModifierScope ctrl(Qt::ControlModifier);
        rig.window->editCommands().on_actionOffset_triggered();
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(EditRig::Entries(), QStringList{"Offset"});
        const QList<Shape*> top = rig.TopLevel();
        // The original plus one result in each direction. Inwards the square shrinks to 20 - 2 * 2
        // = 16 and starts at 2; outwards it grows to 24 and starts at -2. A single undo entry
        // covers both.
        QCOMPARE(top.size(), 3);
        // The inward one first.
        QVERIFY2(BoxNear(top.at(1)->GetBounds(), Rect2(2, 2, 16, 16)),
                 qPrintable(BoxText(top.at(1)->GetBounds())));
        QVERIFY2(BoxNear(top.at(2)->GetBounds(), Rect2(-2, -2, 24, 24)),
                 qPrintable(BoxText(top.at(2)->GetBounds())));
        rig.Select({});
    }

    // When all selected shapes share one parent group, the result goes into that group. When they
    // come from different groups, it goes to the top level.
    void offsetGoesIntoTheCommonGroup_data()
    {
        QTest::addColumn<bool>("sameGroup");
        QTest::newRow("one group") << true;
        QTest::newRow("two groups") << false;
    }

    void offsetGoesIntoTheCommonGroup()
    {
        QFETCH(bool, sameGroup);
        EditRig rig;
        GetAppPrefs()->OffsetDistance = 1.0f;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* b = rig.Square(50, 0, 10);
        GroupShape* first = nullptr;
        if (sameGroup)
        {
            first = rig.Group({a, b});
            // The group's own frame: moved by (100, 0).
            first->SetTransform(XForm::FromTranslation(Point2(100, 0)));
        }
        else
        {
            first = rig.Group({a});
            rig.Group({b});
        }
        rig.Select({a, b});
        // Called directly, so the offset runs from the preferences with no dialog involved.
        rig.window->editCommands().FinalizeOffset();
        QCOMPARE(EditRig::Entries(), QStringList{"Offset"});
        if (sameGroup)
        {
            // Two squares plus one result. The squares span x 0 to 60 and grow by 1 on each side
            // to -1 to 61, which is 62 wide and 12 high. The group's shift of 100 then puts the
            // left edge at 99.
            QCOMPARE(first->ChildCount(), 3);
            const Rect2 box = first->LastChild()->GetBounds();
            QVERIFY2(BoxNear(box, Rect2(99, -1, 62, 12)), qPrintable(BoxText(box)));
            // Undo has to take the result out of the group again, not only out of the top level.
            GetUndoStack()->Undo();
            QCOMPARE(first->ChildCount(), 2);
        }
        else
        {
            // The two groups and the result, which is itself a group here. Neither source group
            // takes it in.
            QCOMPARE(rig.TopLevel().size(), 3);
            QCOMPARE(rig.TopLevel().last()->GetType(), ShapeType_Group);
        }
        rig.Select({});
    }

    // Cancelling has to remove the bar code in every case, but how depends on whether its creation
    // is still the newest step. The last row makes it the newest again by undoing the edit made in
    // between.
    void barCodeCancel_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("right away") << "nothing";
        QTest::newRow("after another edit") << "edit";
        QTest::newRow("after another edit was undone") << "edit undone";
    }

    void barCodeCancel()
    {
        QFETCH(QString, meanwhile);
        EditRig rig;
        PrepareCanvas(rig);
        // Placed well away from the drag, so it plays no part in drawing the bar code and serves
        // only as the target of the other edit.
        PathShape* other = rig.Square(250, 250, 10);
        rig.window->SetTool(14);
        // Dragging with tool 14 creates the bar code and opens its editor in one go, so the
        // creation step is already recorded when the editor is fetched.
        DragOnCanvas(rig, Point2(100, 100), Point2(130, 110));
        QCOMPARE(BarCodes(rig).size(), 1);
        auto* editor = qobject_cast<BarCodeWidget*>(rig.window->modelessDialog.data());
        QVERIFY(editor);
        QCOMPARE(editor->shape, BarCodes(rig).first());
        // Taken while the creation step is on the stack. The expectation of steps - 1 below means
        // that this step itself disappears.
        const int steps = EditRig::EntryCount();
        if (meanwhile != QLatin1String("nothing"))
            GetUndoStack()->Push(new UndoMoveShapes(other, Point2(5, 0)));
        if (meanwhile == QLatin1String("edit undone"))
            GetUndoStack()->Undo();
        // With the edit undone, the move is waiting on the redo list. The cancel must neither lose
        // it nor add the bar code's creation to that list.
        const int redoBefore = int(GetUndoStack()->RedoList().Count());

        editor->reject();
        // Lets posted events run before the checks, so anything the closing editor deferred has
        // been carried out.
        QCoreApplication::processEvents();
        QVERIFY(!rig.window->modelessDialog);
        QVERIFY(BarCodes(rig).isEmpty());
        if (meanwhile == QLatin1String("edit"))
        {
            // The move stays, under the bar code's removal.
            QCOMPARE(other->GetBounds().x, 255.0f);
            // Entries are listed newest first. Index 0 is the removal that the cancel recorded,
            // and the two after it are the untouched move and creation. Removing the creation from
            // under the move would have upset the order.
            QCOMPARE(EditRig::Entries().mid(1, 2), (QStringList{"Move selection", "Create Bar Code"}));
            QCOMPARE(int(GetUndoStack()->RedoList().Count()), redoBefore);
        }
        else
        {
            // No removal is recorded here: the creation step is taken back, so the stack is one
            // entry shorter than before the cancel.
            QCOMPARE(EditRig::EntryCount(), steps - 1);
            QCOMPARE(other->GetBounds().x, 250.0f);
            // The undone move can still be redone; the bar code cannot.
            QCOMPARE(int(GetUndoStack()->RedoList().Count()), redoBefore);
            // True only for the row whose edit was undone. Redoing moves the square from 250 to
            // 255 and must not bring the bar code back.
            if (redoBefore > 0)
            {
                GetUndoStack()->Redo();
                QCOMPARE(other->GetBounds().x, 255.0f);
                QVERIFY(BarCodes(rig).isEmpty());
            }
        }
    }

    // Covers the three ways to accept the editor: on a new bar code, on an existing one without
    // changes, and on an existing one with changes.
    void barCodeEditorAppliesItsValues()
    {
        EditRig rig;
        PrepareCanvas(rig);
        rig.window->SetTool(14);
        DragOnCanvas(rig, Point2(100, 100), Point2(130, 110));
        auto* editor = qobject_cast<BarCodeWidget*>(rig.window->modelessDialog.data());
        QVERIFY(editor);
        editor->content = "KERFWERKS";
        editor->accept();
        QCOMPARE(BarCodes(rig).size(), 1);
        QCOMPARE(BarCodes(rig).first()->Content, QByteArray("KERFWERKS"));

        // Editing it again through the action records one step.
        rig.window->SetTool(1);
        rig.Select({BarCodes(rig).first()});
        // Accepting the editor with nothing changed must leave the number of steps alone,
        // otherwise the user would have to undo steps that do nothing.
        const int steps = EditRig::EntryCount();
        rig.window->editCommands().on_actionEdit_BarCode_triggered();
        editor = qobject_cast<BarCodeWidget*>(rig.window->modelessDialog.data());
        QVERIFY(editor);
        editor->accept();
        QCOMPARE(EditRig::EntryCount(), steps);
        rig.window->editCommands().on_actionEdit_BarCode_triggered();
        // Each opening has its own editor, so the pointer is fetched again. The one from before
        // belongs to a dialog that has been closed.
        editor = qobject_cast<BarCodeWidget*>(rig.window->modelessDialog.data());
        editor->content = "OTHER";
        editor->accept();
        // The newest entry comes first, so this is the step from the accept just above. Undoing it
        // brings back the earlier content and keeps the bar code.
        QCOMPARE(EditRig::Entries().first(), QStringLiteral("Edit BarCode Settings"));
        QCOMPARE(BarCodes(rig).first()->Content, QByteArray("OTHER"));
        GetUndoStack()->Undo();
        QCOMPARE(BarCodes(rig).first()->Content, QByteArray("KERFWERKS"));
        rig.Select({});
    }

    // -- text and bar codes --
    void barCodeInputModeOnlyIsAStep()
    {
        // The content stays the same and only the input mode changes. This guards the comparison
        // that decides whether a step is recorded: if it looked at the content alone, the change
        // could not be undone.
        EditRig rig;
        PrepareCanvas(rig);
        rig.window->SetTool(14);
        DragOnCanvas(rig, Point2(100, 100), Point2(130, 110));
        auto* editor = qobject_cast<BarCodeWidget*>(rig.window->modelessDialog.data());
        QVERIFY(editor);
        editor->content = "KERF";
        editor->accept();
        rig.window->SetTool(1);
        rig.Select({BarCodes(rig).first()});
        rig.window->editCommands().on_actionEdit_BarCode_triggered();
        editor = qobject_cast<BarCodeWidget*>(rig.window->modelessDialog.data());
        QVERIFY(editor);
        // Found by its object name, so renaming the combo box breaks this test at the check below.
        auto* mode = editor->findChild<QComboBox*>(QStringLiteral("cbInputMode"));
        QVERIFY(mode);
        mode->setCurrentIndex(1);
        editor->accept();
        QCOMPARE(EditRig::Entries().first(), QStringLiteral("Edit BarCode Settings"));
        QCOMPARE(BarCodes(rig).first()->InputMode, 1);
        GetUndoStack()->Undo();
        QCOMPARE(BarCodes(rig).first()->InputMode, 0);
        QCOMPARE(BarCodes(rig).first()->Content, QByteArray("KERF"));
        rig.Select({});
    }
    // -- end text and bar codes --

    void toggleSidePanelsTwice()
    {
        EditRig rig;
        rig.window->resize(1600, 1000);
        rig.window->show();
        // A dock counts as visible only when its window is shown, so the lists built below would
        // be empty if the window were not up yet.
        QVERIFY(QTest::qWaitForWindowExposed(rig.window));
        rig.window->consoleDock->show();
        QCoreApplication::processEvents();
        // Remembers which docks were visible. Both passes walk findChildren in the same order, so
        // the two lists can be compared directly.
        QList<QDockWidget*> visible;
        for (QDockWidget* dock : rig.window->findChildren<QDockWidget*>())
            if (dock->isVisible())
                visible.append(dock);
        // Makes sure there is something to hide, since with no visible docks the rest of the test
        // would prove nothing.
        QVERIFY(visible.size() >= 3);
        rig.window->ui->actionToggle_Side_Panels->trigger();
        QVERIFY(rig.window->panelsHidden);
        for (QDockWidget* dock : rig.window->findChildren<QDockWidget*>())
            QVERIFY2(!dock->isVisible(), qPrintable(dock->objectName()));
        rig.window->ui->actionToggle_Side_Panels->trigger();
        QVERIFY(!rig.window->panelsHidden);
        QList<QDockWidget*> again;
        for (QDockWidget* dock : rig.window->findChildren<QDockWidget*>())
            if (dock->isVisible())
                again.append(dock);
        // Exactly the same docks come back. One that was hidden before the first toggle must not
        // be opened by the second.
        QCOMPARE(again, visible);
        // The list of panels to bring back has to be used up. Leftovers could reopen panels at a
        // later toggle that the user had closed in the meantime.
        QVERIFY(rig.window->hiddenPanels.isEmpty());
    }

    // A change to one value is recorded as "Edit Value", and changes to two are combined into
    // "Adjust Image". With pass-through on, the dialog does not open and nothing is recorded.
    void adjustImage_data()
    {
        QTest::addColumn<bool>("passThrough");
        QTest::addColumn<bool>("contrastToo");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("pass-through refuses") << true << false << QStringList();
        QTest::newRow("brightness alone") << false << false << QStringList{"Edit Value"};
        QTest::newRow("brightness and contrast") << false << true << QStringList{"Adjust Image"};
    }

    void adjustImage()
    {
        QFETCH(bool, passThrough);
        QFETCH(bool, contrastToo);
        QFETCH(QStringList, entries);
        EditRig rig;
        ScriptedBoxes boxes;
        auto* bitmap = new BitmapShape();
        QImage pixels(8, 8, QImage::Format_Grayscale8);
        pixels.fill(128);
        bitmap->SetImage(pixels, false, false, false);
        bitmap->layer = GetCutSetting(7, true);
        // The flag belongs to the layer, which comes from the shared layer table and not from the
        // bitmap. That is why the test switches it off again at the end.
        bitmap->layer->passThrough = passThrough;
        rig.Add(bitmap);
        rig.Select({bitmap});
        // Set inside the answer and checked outside. A failed check in the lambda returns only
        // from the lambda, so this flag is what tells the test itself whether the right dialog
        // appeared.
        bool shown = false;
        // The answer must be installed before the command is triggered, because the dialog is
        // modal and the trigger returns only after it has been closed.
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* adjust = qobject_cast<AdjustImageDialog*>(dialog);
                              QVERIFY(adjust);
                              shown = true;
                              // The sliders hold the property values.
                              adjust->hsBrightness->setValue(25);
                              if (contrastToo)
                                  adjust->hsContrast->setValue(-10);
                              adjust->done(QDialog::Accepted);
                          });
        rig.window->editCommands().on_actionAdjust_Image_triggered();
        QCOMPARE(shown, !passThrough);
        QCOMPARE(EditRig::Entries(), entries);
        if (passThrough)
            QCOMPARE(boxes.boxes,
                     QStringList{"information | Pass-through enabled | The settings layer for this "
                                 "image has Pass-Through mode enabled.\nPlease disable Pass-Through "
                                 "on the layer before adjusting the image."});
        else
        {
            float brightness = 0.0f;
            // The property uses the slider's scale and has to read 25 again. The Brightness member
            // keeps its own scale, so only its sign is checked.
            QVERIFY(bitmap->GetFloatProperty(BitmapShape::PropBrightness, brightness));
            QCOMPARE(brightness, 25.0f);
            QVERIFY(bitmap->Brightness > 0.0f);
        }
        bitmap->layer->passThrough = false;
        rig.Select({});
    }

    void traceBitmapPlacesThePathsOnTheBitmap()
    {
        EditRig rig;
        auto* bitmap = new BitmapShape();
        QImage pixels(40, 20, QImage::Format_Grayscale8);
        // Solid black, so the trace is a single outline running along the edge of the image. Its
        // box can then be compared with that of the bitmap.
        pixels.fill(0);
        bitmap->SetImage(pixels, false, false, false);
        rig.Add(bitmap);
        const Rect2 box = bitmap->GetBounds();
        rig.Select({bitmap});
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* trace = qobject_cast<TraceImageDialog*>(dialog);
                              QVERIFY(trace);
                              QCOMPARE(trace->sourceBitmap, bitmap);
                              // A black image traces as its own outline.
                              trace->DoTrace();
                              QCOMPARE(trace->tracer.results.size(), 1);
                              trace->SetDeleteSource(true);
                              trace->accept();
                          });
        rig.window->editCommands().on_actionTrace_Image_triggered();
        // The bitmap went; the group is the selection; one entry named after
        // the selection step.
        QCOMPARE(EditRig::Entries(), QStringList{"Select object"});
        const QList<Shape*> top = rig.TopLevel();
        // Only the group is left: SetDeleteSource(true) removed the bitmap. Deleting, grouping and
        // selecting together make one undo entry.
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first()->GetType(), ShapeType_Group);
        QCOMPARE(rig.Selected(), top);
        const Rect2 traced = top.first()->GetBounds();
        QVERIFY2(BoxNear(traced, box),
                 qPrintable(BoxText(traced) + QStringLiteral(" against ") + BoxText(box)));
        rig.Select({});
    }

    void traceWithNothingFoundKeepsTheBitmap()
    {
        EditRig rig;
        auto* bitmap = new BitmapShape();
        QImage pixels(40, 20, QImage::Format_Grayscale8);
        // All white, so there is nothing to trace. This is the opposite of the black image in the
        // test above.
        pixels.fill(255);
        bitmap->SetImage(pixels, false, false, false);
        rig.Add(bitmap);
        rig.Select({bitmap});
        GetUndoStack()->Clear();
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* trace = qobject_cast<TraceImageDialog*>(dialog);
                              QVERIFY(trace);
                              trace->DoTrace();
                              QVERIFY(trace->tracer.results.isEmpty());
                              // Deleting is requested on purpose. With no results the bitmap has
                              // to stay anyway, or the user would lose the picture and get nothing
                              // for it.
                              trace->SetDeleteSource(true);
                              trace->accept();
                          });
        rig.window->editCommands().on_actionTrace_Image_triggered();
        QCOMPARE(EditRig::Entries(), QStringList());
        QCOMPARE(rig.TopLevel(), QList<Shape*>{bitmap});
        rig.Select({});
    }

    // Two ways to end without an effect: cancelling after real changes, which must be taken back,
    // and accepting without having changed anything.
    void adjustImageLeavesNoTrace_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("change");
        QTest::newRow("cancel after changes") << int(QDialog::Rejected) << true;
        QTest::newRow("ok without changes") << int(QDialog::Accepted) << false;
    }

    void adjustImageLeavesNoTrace()
    {
        QFETCH(int, answer);
        QFETCH(bool, change);
        EditRig rig;
        auto* bitmap = new BitmapShape();
        QImage pixels(8, 8, QImage::Format_Grayscale8);
        pixels.fill(90);
        bitmap->SetImage(pixels, false, false, false);
        bitmap->layer = GetCutSetting(7, true);
        rig.Add(bitmap);
        rig.Select({bitmap});
        GetUndoStack()->Clear();
        // A copy by value, because the pointer would show the layer as it is after the dialog, and
        // the comparison would then match itself.
        const CutSetting before(*bitmap->layer);
        rig.AnswerDialogs(answer,
                          [&](QDialog* dialog)
                          {
                              auto* adjust = qobject_cast<AdjustImageDialog*>(dialog);
                              QVERIFY(adjust);
                              // Gamma belongs to the bitmap, while the image mode and the interval
                              // belong to its layer. A cancel therefore has to restore two
                              // objects, and the checks below cover both.
                              if (change)
                              {
                                  adjust->hsGamma->setValue(70);
                                  adjust->cbImgMode->setCurrentIndex(5);
                                  adjust->sbImgInterval->setValue(0.3);
                              }
                              adjust->done(answer);
                          });
        rig.window->editCommands().on_actionAdjust_Image_triggered();
        QCOMPARE(EditRig::Entries(), QStringList());
        QCOMPARE(bitmap->Gamma, 1.0f);
        QCOMPARE(int(bitmap->layer->ditherMode), int(before.ditherMode));
        QCOMPARE(bitmap->layer->SubLayersConst().at(0).interval, before.SubLayersConst().at(0).interval);
        QCOMPARE(bitmap->layer->dpi, before.dpi);
        rig.Select({});
    }

    void anLTracesOntoItsBitmap()
    {
        EditRig rig;
        // As the user sees it: a bar down the left, a foot along the bottom;
        // loaded as a file is (rows turned for the canvas).
        QImage seen(80, 80, QImage::Format_Grayscale8);
        seen.fill(255);
        // Paints the first 20 columns and the last 20 rows black. The L leaves only its top right
        // corner white, so a flip in either direction moves the empty corner and can be noticed.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (x < 20 || y >= 60)
                    seen.scanLine(y)[x] = 0;
        auto* bitmap = new BitmapShape();
        QVERIFY(bitmap->SetImage(seen, true, false, false));
        rig.Add(bitmap);
        // An unrotated, unscaled shift by (40, 30). Paths placed without regard to the bitmap's
        // transform would miss its box by that much.
        bitmap->SetTransform(XForm(1, 0, 0, 1, 40, 30));
        const Rect2 box = bitmap->GetBounds();
        // The size of one image pixel in world units. It serves to locate the corner and as the
        // tolerance for finding it.
        const float px = box.width / 80.0f;
        rig.Select({bitmap});
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* trace = qobject_cast<TraceImageDialog*>(dialog);
                              trace->DoTrace();
                              trace->accept();
                          });
        rig.window->editCommands().on_actionTrace_Image_triggered();
        const QList<Shape*> top = rig.TopLevel();
        // Deleting the source was not requested here, so the bitmap stays and the group of paths
        // comes after it.
        QCOMPARE(top.size(), 2);
        auto* group = static_cast<GroupShape*>(top.last());
        QCOMPARE(group->GetType(), ShapeType_Group);
        // The L's inner corner, 20 pixels from the left and 20 from the
        // bottom on the canvas, is a corner of the traced outline.
        const Point2 inner(box.x + 20.0f * px, box.y + 20.0f * px);
        // And the empty corner (top right) is no vertex of it.
        const Point2 empty(box.Right(), box.Top());
        // Collected over every vertex of every path: one hit is enough to prove the inner corner,
        // while the empty corner must have no hit at all.
        bool atInner = false, atEmpty = false;
        for (Shape* child = group->FirstChild(); child; child = static_cast<Shape*>(child->next))
        {
            auto* path = static_cast<PathShape*>(child);
            const XForm world = path->GetWorldTransform();
            for (qsizetype i = 0; i < path->VertexCount(); ++i)
            {
                // Vertices are stored in the path's own frame and have to go through its world
                // transform before they can be compared with points on the canvas.
                const Point2 v = world.Map(path->Vertex(i).Pos());
                atInner = atInner || std::hypot(v.x - inner.x, v.y - inner.y) <= px;
                atEmpty = atEmpty || std::hypot(v.x - empty.x, v.y - empty.y) <= px;
            }
        }
        QVERIFY(atInner);
        // This rules out a mirrored trace. With the rows upside down the foot of the L would lie
        // along the top, and the top right corner would be a vertex.
        QVERIFY(!atEmpty);
        const Rect2 traced = group->GetBounds();
        // The outline has to fill the same box as the bitmap, which covers both the position and
        // the scale.
        QVERIFY2(BoxNear(traced, box),
                 qPrintable(BoxText(traced) + QStringLiteral(" against ") + BoxText(box)));
        rig.Select({});
    }

    void theCameraCaptureIsNeverDeleted()
    {
        EditRig rig;
        auto* capture = new BitmapShape();
        QImage pixels(40, 20, QImage::Format_Grayscale8);
        pixels.fill(0);
        capture->SetImage(pixels, false, false, true);
        // The capture is the canvas's background and not a shape in the document, which is why the
        // top level holds only the group after the trace.
        QVERIFY(rig.window->ui->ewEdit->SetBackgroundCapture(capture));
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* trace = qobject_cast<TraceImageDialog*>(dialog);
                              trace->DoTrace();
                              // Asks for deletion although the source is the background. The
                              // command has to ignore the request, since the canvas goes on using
                              // the capture.
                              trace->SetDeleteSource(true);
                              trace->accept();
                          });
        // Called with the bitmap itself, because the capture is not part of the selection that the
        // menu command works from.
        rig.window->TraceBitmap(capture);
        QCOMPARE(rig.window->ui->ewEdit->BackgroundCapture(), capture);
        QCOMPARE(rig.TopLevel().size(), 1);
        QCOMPARE(rig.TopLevel().first()->GetType(), ShapeType_Group);
        QCOMPARE(EditRig::Entries(), QStringList{"Select object"});
    }

    // A virtual array adds one array object next to its source, giving 2 top-level shapes whatever
    // its size. Real copies end up in a single group with the source, giving 1.
    void gridArray_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("topLevel");
        QTest::newRow("one by one records nothing") << "1x1" << QStringList() << 1;
        QTest::newRow("virtual") << "virtual" << QStringList{"Create Array"} << 2;
        QTest::newRow("copies, selected and grouped") << "copies" << QStringList{"Create Grid Array"} << 1;
        QTest::newRow("cancelled") << "cancel" << QStringList() << 1;
    }

    void gridArray()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        QFETCH(int, topLevel);
        EditRig rig;
        ScriptedBoxes boxes;
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        GetUndoStack()->Clear();
        rig.window->editCommands().on_actionGrid_Array_triggered();
        auto* dialog = qobject_cast<GridArrayDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        // A plain square is selected, so the dialog starts a new array instead of editing an
        // existing one.
        QVERIFY(!dialog->editing);
        // The cancelled row gets the same preview as the virtual one, so the reject has a real
        // array to take back. A 1 by 1 array is accepted, but adds nothing to the source and so
        // records nothing.
        if (kind == "1x1")
            dialog->PreviewVirtual(1, 1);
        else if (kind == "virtual" || kind == "cancel")
            dialog->PreviewVirtual(3, 2);
        else
            dialog->PreviewCopies(3, 1);
        if (kind == "cancel")
            dialog->reject();
        else
            dialog->accept();
        QVERIFY(!rig.window->modelessDialog);
        QCOMPARE(EditRig::Entries(), entries);
        QCOMPARE(rig.TopLevel().size(), topLevel);
        if (kind == "copies")
        {
            // The source and two copies, grouped and selected.
            auto* group = static_cast<GroupShape*>(rig.TopLevel().first());
            QCOMPARE(group->GetType(), ShapeType_Group);
            QCOMPARE(group->ChildCount(), 3);
            QCOMPARE(rig.Selected(), QList<Shape*>{group});
        }
        // In a virtual array the source knows the array it belongs to. In all other cases,
        // including after a cancel, that link must be empty, or the square would still count as
        // part of an array that does not exist.
        if (kind == "virtual")
            QCOMPARE(square->ownerArray, rig.TopLevel().last());
        else
            QVERIFY(!square->ownerArray);
        rig.Select({});
    }

    void circularArrayDefaultsSelectWithoutTheCentre()
    {
        EditRig rig;
        PathShape* a = rig.Square(0, 0, 10);
        PathShape* centre = rig.Square(50, 50, 2);
        // The shape chosen last is the centre. Both are listed as sources, but only the first is
        // copied.
        rig.Select({a, centre});
        rig.window->editCommands().on_actionCircularArray_triggered();
        auto* dialog = qobject_cast<RadialArrayDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        QCOMPARE(dialog->sources, (QList<Shape*>{a, centre}));
        // Eight steps round the full circle with the last one on the source.
        const QList<Shape*> copies = dialog->copies;
        // Eight positions on the circle, one of them taken by the source itself, leave 7 copies.
        // The preview has already added them to the document: 2 + 7 = 9 shapes.
        QCOMPARE(copies.size(), 7);
        QCOMPARE(rig.TopLevel().size(), 9);
        // Cleared after the preview and before the accept, so that the list below holds just the
        // step recorded by accepting.
        GetUndoStack()->Clear();
        dialog->accept();
        QCOMPARE(EditRig::Entries(), QStringList{"Create Circular Array"});
        // The source and its copies are selected in that order, and the centre is left out. Since
        // the copies have no parent, they were not grouped either.
        QCOMPARE(rig.Selected(), QList<Shape*>{a} + copies);
        QCOMPARE(rig.TopLevel().size(), 9);
        QVERIFY(!copies.first()->parent);
        // One undo removes all seven copies, from 9 shapes back to 2, although they were created
        // before the step was recorded.
        GetUndoStack()->Undo();
        QCOMPARE(rig.TopLevel().size(), 2);
        rig.Select({});
    }

    void intervalTestPausesAutoSave()
    {
        EditRig rig;
        rig.window->StartAutoSaveTimer();
        QVERIFY(rig.window->autoSaveTimerId != 0);
        // Starts at -1 so that a dialog that never opened can be told from a paused timer, whose
        // id is 0.
        int during = -1;
        rig.AnswerDialogs(QDialog::Accepted, [&](QDialog*) { during = rig.window->autoSaveTimerId; });
        rig.window->editCommands().on_actionInterval_Test_triggered();
        QCOMPARE(during, 0);
        // The timer must be running again once the dialog has closed, or auto-save would stay off
        // for the rest of the session.
        QVERIFY(rig.window->autoSaveTimerId != 0);
    }

    void secondModelessDialogIsRefusedAndRolledBack()
    {
        EditRig rig;
        rig.Select({rig.Square(0, 0, 10)});
        // A tool other than 1, so that going back to the tool in use before the dialog can be told
        // from falling back to tool 1.
        rig.window->SetTool(16);
        rig.window->editCommands().on_actionOffset_triggered();
        QVERIFY(rig.window->modelessDialog);
        // A QPointer turns null if the dialog is deleted. The comparison below would then fail
        // instead of using a dangling pointer.
        QPointer<QDialog> open = rig.window->modelessDialog;
        const int saved = rig.window->savedTool;
        rig.window->editCommands().on_actionGrid_Array_triggered();
        QCOMPARE(rig.window->modelessDialog.data(), open.data());
        // The refused command must not save the current tool again. It would store 15, the tool of
        // the open dialog, and closing that dialog could no longer lead back to 16.
        QCOMPARE(rig.window->savedTool, saved);
        QCOMPARE(rig.window->currentTool, 15);
        open->reject();
        QCOMPARE(rig.window->currentTool, 16);
        rig.Select({});
    }
    void resizeSlotsHandsTheRecordToThePreview()
    {
        EditRig rig;
        PathShape* square = rig.Square(0, 0, 10);
        rig.Select({square});
        rig.window->editCommands().on_actionResize_Slots_triggered();
        auto* dialog = qobject_cast<SlotResizerDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        // The dialog must work on the selected shape itself. While it is open the window is on
        // tool 26 and the canvas holds its pan lock, and both have to be released on closing.
        QCOMPARE(dialog->WorkingList(), QList<Shape*>{square});
        QCOMPARE(rig.window->currentTool, 26);
        QVERIFY(rig.window->ui->ewEdit->DialogPanLock());
        dialog->accept();
        QCOMPARE(rig.window->currentTool, 1);
        QVERIFY(!rig.window->ui->ewEdit->DialogPanLock());
        rig.Select({});
    }

    void resizeSlotsAppliesOnlyWhenAccepted_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("OK") << true << QStringList{QStringLiteral("Resize Slots")};
        QTest::newRow("Cancel") << false << QStringList{};
    }
    void resizeSlotsAppliesOnlyWhenAccepted()
    {
        QFETCH(bool, accept);
        QFETCH(QStringList, entries);
        EditRig rig;
        // A 2 mm square hole is a slot of the remembered old size, 2 mm.
        PathShape* hole = rig.Square(0, 0, 2);
        rig.Select({hole});
        rig.window->editCommands().on_actionResize_Slots_triggered();
        auto* dialog = qobject_cast<SlotResizerDialog*>(rig.window->modelessDialog.data());
        QVERIFY(dialog);
        auto* width = dialog->findChild<QRadioButton*>(QStringLiteral("rbSlotWidth"));
        QVERIFY(width);
        // Clicked instead of set, so the button's clicked signal fires as it does for a user.
        width->click();
        dialog->FindSlots();
        // Without a candidate an accept would have nothing to change, and the row for OK would
        // fail for the wrong reason.
        QVERIFY(!dialog->Resizer().candidates.isEmpty());
        // Counted after the search, so the difference below covers only what closing the dialog
        // records: 1 step for OK and 0 for Cancel.
        const int before = EditRig::EntryCount();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        QCOMPARE(EditRig::EntryCount() - before, int(entries.size()));
        // Takes as many of the newest entries as the row expects. For Cancel that is mid(0, 0),
        // which is empty and equals the empty list.
        QCOMPARE(EditRig::Entries().mid(0, entries.size()), entries);
        // Accepting replaces the shape, so the original pointer is no longer at the top level.
        // After a cancel it must still be there.
        QCOMPARE(rig.TopLevel().contains(hole), !accept);
        rig.Select({});
    }

    // The undo entry has the same name with and without selecting the result, unlike the offset
    // command, where that option changes the name.
    void copyAlongPath_data()
    {
        QTest::addColumn<bool>("selectResult");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("plain") << false << QStringList{"Copy along path"};
        QTest::newRow("selecting the result") << true << QStringList{"Copy along path"};
    }

    void copyAlongPath()
    {
        QFETCH(bool, selectResult);
        QFETCH(QStringList, entries);
        EditRig rig;
        PathShape* source = rig.Square(0, 0, 5);
        PathShape* path = rig.Line(Point2(0, 20), Point2(100, 20));
        // The path is the shape selected last, and the dialog has to tell the two apart: the
        // square is what gets copied, the line is what it follows.
        rig.Select({source, path});
        QList<Shape*> copies;
        rig.AnswerDialogs(QDialog::Accepted,
                          [&](QDialog* dialog)
                          {
                              auto* along = qobject_cast<CopyAlongPathDialog*>(dialog);
                              QVERIFY(along);
                              QCOMPARE(along->shape, static_cast<Shape*>(source));
                              QCOMPARE(along->path, path);
                              // The number includes the source, so 5 means 4 new shapes. With the
                              // source and the path the top level then holds 6.
                              along->sbCopies->setValue(5);
                              along->cbSelectResults->setChecked(selectResult);
                              // Read after the value is set and before the dialog is accepted,
                              // because the dialog is used only inside this answer.
                              copies = along->copies;
                              along->accept();
                          });
        rig.window->editCommands().on_actionCopy_Along_Path_triggered();
        QCOMPARE(copies.size(), 4);
        QCOMPARE(EditRig::Entries(), entries);
        for (Shape* copy : std::as_const(copies))
            QVERIFY(rig.TopLevel().contains(copy));
        QCOMPARE(rig.TopLevel().size(), 6);
        if (selectResult)
            QCOMPARE(rig.Selected(), QList<Shape*>{source} + copies);
        // A single undo has to remove all four copies and leave the stack empty, so creating and
        // selecting them must not be separate steps.
        GetUndoStack()->Undo();
        QCOMPARE(rig.TopLevel().size(), 2);
        QCOMPARE(EditRig::EntryCount(), 0);
        rig.Select({});
    }

    void materialTestLayers()
    {
        EditRig rig;
        // Gives the layer a library link, so that a copy made without clearing it would be caught
        // by the checks below.
        GetCutSetting(0, false)->LinkPath = QStringLiteral("lib/one");
        QList<CutSetting*> seen;
        bool opened = false;
        // Reads the three test settings again on each call. Comparing the pointers from two
        // openings shows whether the objects were kept or made anew.
        auto current = []
        {
            const MaterialTestSettings& s = GetMaterialTestSettings();
            return QList<CutSetting*>{s.material.get(), s.text.get(), s.border.get()};
        };
        rig.AnswerDialogs(QDialog::Rejected,
                          [&](QDialog* dialog)
                          {
                              auto* test = qobject_cast<MaterialTest*>(dialog);
                              QVERIFY(test);
                              QCOMPARE(test->Driver(), GetCurrentProtocol());
                              opened = true;
                              seen = current();
                          });
        rig.window->editCommands().on_actionMaterial_Test_triggered();
        QVERIFY(opened);
        QCOMPARE(seen.size(), 3);
        // The links are cleared in the copies only. The layer keeps its own, which is why the test
        // empties it by hand at the end.
        for (CutSetting* s : seen)
        {
            QVERIFY(s);
            QVERIFY(s->LinkPath.isEmpty());
        }
        // Copies, not the layers themselves; the third cuts lines.
        QVERIFY(seen.at(0) != GetCutSetting(0, false));
        QCOMPARE(seen.at(2)->SubLayersConst().at(0).type, CutType_Line);
        // Made once for the run; the links are cleared at every opening.
        seen.at(1)->LinkPath = QStringLiteral("lib/two");
        QList<CutSetting*> again;
        rig.AnswerDialogs(QDialog::Rejected, [&](QDialog*) { again = current(); });
        rig.window->editCommands().on_actionMaterial_Test_triggered();
        // The same three objects as in the first opening, so values entered there last until the
        // next one. Only the link set on the second object in between is gone.
        QCOMPARE(again, seen);
        QVERIFY(again.at(1)->LinkPath.isEmpty());
        GetCutSetting(0, false)->LinkPath.clear();
    }

    void galvoCorrectionNeedsAGalvoDriver()
    {
        EditRig rig;
        int opened = 0;
        rig.AnswerDialogs(QDialog::Rejected, [&](QDialog*) { ++opened; });
        // The rig's driver is no galvo marker: nothing opens, nothing is reset.
        QVERIFY(!GetCurrentProtocol() || !GetCurrentProtocol()->IsGalvo());
        rig.window->deviceController().on_action9_Point_Correction_triggered();
        QCOMPARE(opened, 0);
    }

    void supportDataGoesToTheClipboard()
    {
        EditRig rig;
        ScriptedBoxes boxes;
        // Emptied first, so the text found afterwards can only come from the command.
        QGuiApplication::clipboard()->clear();
        rig.window->documentController().on_actionGenerate_Support_Data_triggered();
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        QCOMPARE(boxes.boxes, QStringList{"information | Support Data | Support Data has been copied to the "
                                          "clipboard. Please paste into support ticket."});
    }

    void importBundleAsksForOneFile()
    {
        EditRig rig;
        // The runner installed below stands in for the Qt dialog only, so the external one has to
        // be switched off for the request to reach it.
        GetAppPrefs()->UseExternalFileDialog = false;
        QString caption;
        QStringList filters;
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& chosen, int&)
            {
                caption = request.caption;
                filters = request.filters;
                // Only the name matters here: the watch records which path was passed on for
                // import, and the check below compares that.
                chosen = {QStringLiteral("/tmp/settings.kwzip")};
                return true;
            });
        BundleImportWatch bundles;
        ScriptedBoxes boxes;
        rig.window->documentController().on_actionImport_Bundle_triggered();
        // The lambda refers to local variables of this test, so it must be removed before they go
        // out of scope.
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(caption, QStringLiteral("Import Bundle"));
        QCOMPARE(filters, QStringList{"Kerfwerks Bundle (*.kwvendor *.kwzip)"});
        QCOMPARE(bundles.paths, QStringList{"/tmp/settings.kwzip"});
        QCOMPARE(bundles.devicesOnly, QList<bool>{false});
    }

    void advanceVariableText()
    {
        EditRig rig;
        VariableTextSettings& settings = GetVariableTextSettings();
        settings.Current = 5;
        settings.Start = 0;
        settings.End = 999;
        settings.Increment = 1;
        settings.AutoAdvance = true;
        // Without a shape that uses variable text there is nothing to advance: the call returns
        // false and the counter stays at 5, even though AutoAdvance is on.
        QVERIFY(!rig.window->jobRoad().AdvanceVariableText());
        QCOMPARE(settings.Current, 5);
        auto* code = new BarCodeShape();
        code->VariableTextEval = 3;
        rig.Add(code);
        // Now a bar code uses variable text, so the counter goes up by the increment: 5 + 1 = 6,
        // well below the end value of 999.
        QVERIFY(rig.window->jobRoad().AdvanceVariableText());
        QCOMPARE(settings.Current, 6);
        settings.AutoAdvance = false;
        // Still true with AutoAdvance off, while the counter stays at 6. The result thus tells
        // that the document holds variable text, not that the counter has moved.
        QVERIFY(rig.window->jobRoad().AdvanceVariableText());
        QCOMPARE(settings.Current, 6);
    }
};

QTEST_MAIN(TestDialogCommands)
#include "tst_dialogcommands.moc"
