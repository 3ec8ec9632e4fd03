// Canvas input with recording tools: which tool gets which button, wheel
// zoom, the keyboard map (nudge, Escape, space pan, delete, zoom keys,
// keys left to the window), keypad jogging and tool switching from inside
// a tool's own handler.

#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/CanvasFixtures.h"
#include "support/RecordingProtocol.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Sends one wheel event straight to the widget and returns once it has been handled, so zoom can
// be read on the next line. at is in widget coordinates and delta is the vertical angle delta,
// where 120 is one notch.
void Wheel(QWidget* widget, QPointF at, int delta)
{
    // The pixel delta stays null, so the turn is given by the angle delta alone; the last argument
    // is Qt's own inverted flag, unrelated to the InvertMouseZoom preference the tests set.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// A move with no button held, as mouse tracking delivers it.
void Move(QWidget* widget, QPoint at, Qt::MouseButtons held = Qt::NoButton)
{
    // A move has no button that caused it, so that argument is NoButton. The buttons held during a
    // drag go in held, which is how the pan tests make their drags.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts the steps that can be undone; undone steps sit in the redo list and are not included.
int UndoSteps()
{
    return GetUndoStack()->UndoList().Count();
}

// These settings belong to the application's globals, not to a rig, so a value set here stays set
// for later tests until something resets it.
ToolSettings& JogSettings()
{
    return GetAppGlobals().toolModel.GetSettings();
}

// A machine behind the canvas's keypad.
struct JogRig
{
    // Installs the recording driver and the control as the current ones and sets known jog values:
    // steps of 10 at speed 100, not continuous. The expected call strings in the jog tests are
    // built on these numbers, as in "JogXY -10 0 100 0 0".
    JogRig()
    {
        SetCurrentProtocol(&driver);
        SetMachineControl(&control);
        JogSettings().SetJogDistance(10.0f, nullptr);
        JogSettings().SetJogSpeed(100.0f, nullptr);
        JogSettings().SetContinuousJog(false, nullptr);
    }
    // The globals point at this object's own members, so both are cleared here, before the members
    // go. Continuous jog is switched off while driver and control are still installed.
    ~JogRig()
    {
        JogSettings().SetContinuousJog(false, nullptr);
        SetMachineControl(nullptr);
        SetCurrentProtocol(nullptr);
    }
    // Members are destroyed in reverse order, so the control goes before the driver it was
    // installed with.
    RecordingProtocol driver;
    Core_MachineControl control;
};
} // namespace

// Lets a test data column hold Qt::KeyboardModifiers, which the table of
// arrowKeysNudgeTheSelection needs. The macro has to stand outside the unnamed namespace and
// before the first use of the type.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestEditWindowInput : public QObject
{
    Q_OBJECT

private slots:
    // Readouts are compared as text with a decimal point, so the default locale is fixed before
    // the first test rather than taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The column holds the tool's number, which is also the prefix of its entries in the tool log:
    // tool 2 writes "2:cancel event".
    void onlyTheLineToolGetsTheRightButton_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("selection") << 1;
        QTest::newRow("line") << 2;
        QTest::newRow("rectangle") << 3;
        QTest::newRow("node edit") << 16;
    }
    void onlyTheLineToolGetsTheRightButton()
    {
        QFETCH(int, tool);
        CanvasRig rig;
        rig.canvas->SetTool(tool);
        // Choosing a tool already writes a view entry to the log, so it is emptied to leave only
        // what the clicks cause.
        TheToolLog().calls.clear();
        QTest::mousePress(rig.canvas, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
        QTest::mouseRelease(rig.canvas, Qt::RightButton, Qt::NoModifier, QPoint(300, 200));
        const QStringList cancels = TheToolLog().Matching(QStringLiteral("cancel"));
        // The line tool gets the right button as one cancel carrying the event, not as a press;
        // for the other tools nothing is logged under cancel.
        QCOMPARE(cancels, tool == 2 ? QStringList{QStringLiteral("2:cancel event")} : QStringList());
        QVERIFY(TheToolLog().Matching(QStringLiteral("press")).isEmpty());

        // The left button reaches every tool, with the world point:
        // (300, 200) is (40, 240) mm.
        QTest::mousePress(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        // At zoom 1 the canvas centre, pixel (500, 250), is world (200, 200) and a pixel is 0.8
        // mm. So (300, 200) gives x = 200 - 200 * 0.8 = 40 and, with world y pointing up, y = 200
        // + 50 * 0.8 = 240.
        QCOMPARE(TheToolLog().Matching(QStringLiteral("press")), QStringList{QStringLiteral("%1:press 40.00,240.00").arg(tool)});
    }

    // With no current project the tool hears neither press, release nor move, though it is still
    // the canvas's tool.
    void leftButtonNeedsADocument()
    {
        CanvasRig rig;
        rig.canvas->SetTool(3);
        SetCurrentProject(nullptr);
        TheToolLog().calls.clear();
        QTest::mouseClick(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        Move(rig.canvas, QPoint(310, 210));
        QVERIFY(TheToolLog().Matching(QStringLiteral("press")).isEmpty());
        QVERIFY(TheToolLog().Matching(QStringLiteral("release")).isEmpty());
        QVERIFY(TheToolLog().Matching(QStringLiteral("move")).isEmpty());
        // The current project is set globally, so the rig's own is put back before the rig is torn
        // down.
        SetCurrentProject(rig.document.project.get());
    }

    // Zoom goes in steps of 40 delta units, three to a notch, each a factor of the cube root of
    // the notch's. The canvas starts at zoom 1, so the expected value is the product of the steps
    // taken.
    void wheelZooms_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<double>("zoom");
        // The inverse of 0.85, so a notch in and a notch out cancel.
        const double in = 1.1764705;
        QTest::newRow("40") << QList<int>{40} << false << std::pow(in, 1.0 / 3.0);
        // Neither event reaches a step alone; the 20 left from the first makes 40 with the second,
        // so one step is taken.
        QTest::newRow("20 + 20") << QList<int>{20, 20} << false << std::pow(in, 1.0 / 3.0);
        QTest::newRow("one notch in") << QList<int>{120} << false << in;
        QTest::newRow("one notch out") << QList<int>{-120} << false << 0.85;
        QTest::newRow("inverted in") << QList<int>{120} << true << 0.85;
        QTest::newRow("inverted out") << QList<int>{-120} << true << in;
        // 30 - 50 = -20, short of a step, so zoom stays at 1. Were the 30 dropped when the
        // direction turns, -50 would make a step out.
        QTest::newRow("reversal eats the remainder") << QList<int>{30, -50} << false << 1.0;
        // 60 takes one step and leaves 20; the next 20 fills the second step, two thirds of a
        // notch in all.
        QTest::newRow("remainder carried") << QList<int>{60, 20} << false << std::pow(in, 2.0 / 3.0);
        QTest::newRow("below a step") << QList<int>{39} << false << 1.0;
    }
    void wheelZooms()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(bool, invert);
        QFETCH(double, zoom);
        CanvasRig rig;
        rig.prefs.InvertMouseZoom = invert;
        rig.canvas->UpdateTransform();
        // A point well away from the canvas centre, so that a zoom about the centre would move the
        // world point under it and fail the check at the end.
        const QPointF at(700, 120);
        const Point2 under = rig.canvas->MapToWorld(at);
        for (int delta : deltas)
            Wheel(rig.canvas, at, delta);
        QVERIFY2(std::fabs(double(rig.canvas->Zoom()) - zoom) < 1e-6,
                 qPrintable(QString::number(double(rig.canvas->Zoom()), 'g', 9)));
        // The world point under the mouse must be the same after zooming, however many steps were
        // taken. The tolerance is for float rounding.
        const Point2 after = rig.canvas->MapToWorld(at);
        QVERIFY(std::fabs(after.x - under.x) < 1e-3f && std::fabs(after.y - under.y) < 1e-3f);
    }

    // The table fixes the step sizes in mm: 5 plain, 1 with Ctrl, 20 with Shift and 0.1 with both.
    // Arrows follow the screen, so a mirrored axis turns the sign of the world movement along it.
    void arrowKeysNudgeTheSelection_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("held");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QPointF>("moved");
        using M = Qt::KeyboardModifiers;
        QTest::newRow("left") << int(Qt::Key_Left) << M() << false << false << QPointF(-5, 0);
        QTest::newRow("up, Ctrl") << int(Qt::Key_Up) << M(Qt::ControlModifier) << false << false << QPointF(0, 1);
        QTest::newRow("right, Shift") << int(Qt::Key_Right) << M(Qt::ShiftModifier) << false << false << QPointF(20, 0);
        QTest::newRow("left, Ctrl+Shift") << int(Qt::Key_Left) << M(Qt::ControlModifier | Qt::ShiftModifier) << false
                                          << false << QPointF(-0.1, 0);
        QTest::newRow("left, Ctrl+Shift, X-mirror") << int(Qt::Key_Left) << M(Qt::ControlModifier | Qt::ShiftModifier)
                                                    << true << false << QPointF(0.1, 0);
        // Down normally lowers world y; with Y mirrored it raises it, hence +5.
        QTest::newRow("down, Y-mirror") << int(Qt::Key_Down) << M() << false << true << QPointF(0, 5);
    }
    void arrowKeysNudgeTheSelection()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, held);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QPointF, moved);
        CanvasRig rig;
        rig.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.DeviceMirrorY = mirrorY;
        Shape* square = rig.document.Add(MakeSquare(100, 100, 10));
        rig.document.selection.SetSelection({square});
        rig.canvas->SetTool(1);
        // The modifiers are given to the rig as well as to the key event below, so both sources
        // agree on what is held.
        rig.held = held;
        // Taken after the square is added and selected, so only steps pushed by the key count.
        const int before = UndoSteps();
        QTest::keyClick(rig.canvas, Qt::Key(key), held);
        QCOMPARE(UndoSteps(), before + 1);
        const Rect2 bounds = square->GetBounds();
        // The square's lower corner starts at (100, 100), so its bounds show the movement
        // directly: a plain left arrow gives x = 95. The looser tolerance leaves room for float
        // rounding of the 0.1 step.
        QVERIFY2(std::fabs(bounds.x - (100 + moved.x())) < 1e-4 && std::fabs(bounds.y - (100 + moved.y())) < 1e-4,
                 qPrintable(QStringLiteral("%1,%2").arg(bounds.x).arg(bounds.y)));
        // The readout shows the centre of the moved selection.
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: %1, y: %2 mm  ")
                                           .arg(105 + moved.x(), 0, 'f', 2)
                                           .arg(105 + moved.y(), 0, 'f', 2));
    }

    // An arrow key with nothing selected must leave no empty step on the history and no
    // coordinates in the readout.
    void arrowsWithoutSelectionPushNothing()
    {
        CanvasRig rig;
        rig.canvas->SetTool(1);
        QTest::keyClick(rig.canvas, Qt::Key_Left);
        QCOMPARE(UndoSteps(), 0);
        QVERIFY(rig.host.coordinates.isEmpty());
    }

    // Walks Escape through its three outcomes in one rig: deselect, cancel within the tool, and
    // return to the selection tool. The order matters, because the history checked at the end is
    // the one left by the first part.
    void escapeDeselectsOrCancels()
    {
        CanvasRig rig;
        Shape* square = rig.document.Add(MakeSquare(100, 100, 10));
        rig.document.selection.SetSelection({square});
        rig.canvas->SetTool(1);
        TheToolLog().calls.clear();

        // Tool 1 with a selection: one deselect step, nothing cancelled.
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QCOMPARE(UndoSteps(), 1);
        QCOMPARE(GetUndoStack()->GetUndoName(), QStringLiteral("Clear selection"));
        QVERIFY(CurrentSelection().isEmpty());
        QVERIFY(TheToolLog().Matching(QStringLiteral("cancel")).isEmpty());
        // Undoing the deselect restores the selection and moves the step to the redo list, where
        // the last check expects to find it still.
        GetUndoStack()->Undo();
        QCOMPARE(CurrentSelection(), QList<Shape*>{square});

        // A tool with something to cancel keeps its place.
        rig.canvas->SetTool(3);
        TheToolLog().cancelResult = true;
        // Emptied so that the list shows only tools asked for by Escape itself.
        rig.host.toolRequests.clear();
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        QCOMPARE(TheToolLog().Matching(QStringLiteral("cancel")), QStringList{QStringLiteral("3:cancel")});
        QCOMPARE(rig.canvas->ToolNumber(), 3);
        QVERIFY(rig.host.toolRequests.isEmpty());

        // One with nothing to cancel hands over to the selection tool.
        TheToolLog().cancelResult = false;
        QTest::keyClick(rig.canvas, Qt::Key_Escape);
        // The canvas does not switch quietly by itself: the request goes through the host, which
        // also updates its tool controls once.
        QCOMPARE(rig.host.toolRequests, QList<int>{1});
        QCOMPARE(rig.host.toolControlUpdates, 1);
        QCOMPARE(rig.canvas->ToolNumber(), 1);
        // Nothing more went on the history.
        QCOMPARE(UndoSteps(), 0);
        // The undone deselect is still there to redo, so neither Escape after it touched the
        // history.
        QCOMPARE(GetUndoStack()->RedoList().Count(), 1);
    }

    // A busy tool keeps Space from starting a pan; an idle one is swapped for the pan tool, number
    // 15, and comes back on release.
    void spacePansOnlyWhileTheToolIsIdle()
    {
        CanvasRig rig;
        rig.canvas->SetTool(3);
        TheToolLog().busy = true;
        QTest::keyPress(rig.canvas, Qt::Key_Space);
        QVERIFY(!rig.canvas->SpacePanActive());
        QCOMPARE(rig.canvas->ToolNumber(), 3);
        QTest::keyRelease(rig.canvas, Qt::Key_Space);
        QCOMPARE(rig.canvas->ToolNumber(), 3);

        TheToolLog().busy = false;
        QTest::keyPress(rig.canvas, Qt::Key_Space);
        QVERIFY(rig.canvas->SpacePanActive());
        QCOMPARE(rig.canvas->ToolNumber(), 15);
        // While the pan lasts the canvas holds the keyboard grab, so the release of Space comes to
        // it. Ending the pan has to give the grab back, or no other widget would get keys.
        QCOMPARE(QWidget::keyboardGrabber(), rig.canvas);
        // The left button pans now and reaches no tool.
        const Point2 before = rig.canvas->MapToScreen(Point2(50, 50));
        TheToolLog().calls.clear();
        QTest::mousePress(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
        Move(rig.canvas, QPoint(430, 280), Qt::LeftButton);
        QTest::mouseRelease(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(430, 280));
        const Point2 after = rig.canvas->MapToScreen(Point2(50, 50));
        // The drag from (400, 300) to (430, 280) is 30 pixels right and 20 up, and a fixed world
        // point must move on screen by just that.
        QVERIFY(std::fabs(after.x - (before.x + 30)) < 1e-3f && std::fabs(after.y - (before.y - 20)) < 1e-3f);
        QVERIFY(TheToolLog().Matching(QStringLiteral("press")).isEmpty());

        QTest::keyRelease(rig.canvas, Qt::Key_Space);
        QVERIFY(!rig.canvas->SpacePanActive());
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(rig.canvas->ToolNumber(), 3);
    }

    // The release of Space may never reach a canvas that lost focus, so losing focus must end the
    // pan, the drag and the keyboard grab, and restore the tool.
    void focusLossEndsTheSpacePan()
    {
        CanvasRig rig;
        rig.canvas->SetTool(4);
        QTest::keyPress(rig.canvas, Qt::Key_Space);
        QVERIFY(rig.canvas->SpacePanActive());
        QTest::mousePress(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
        QVERIFY(rig.canvas->ViewDragging());
        // The event is sent directly, so the test does not depend on the window system moving the
        // focus.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(rig.canvas, &out);
        QVERIFY(!rig.canvas->SpacePanActive());
        QVERIFY(!rig.canvas->ViewDragging());
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(rig.canvas->ToolNumber(), 4);
        // The late release of Space changes nothing more.
        QTest::keyRelease(rig.canvas, Qt::Key_Space);
        QCOMPARE(rig.canvas->ToolNumber(), 4);
    }

    // The same drag is tried with each axis mirrored, because a pan worked out in world units with
    // the wrong sign would pass only the plain case.
    void middleButtonPansWithTheMouse_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::newRow("plain") << false << false;
        QTest::newRow("X-mirror") << true << false;
        QTest::newRow("Y-mirror") << false << true;
    }
    void middleButtonPansWithTheMouse()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        CanvasRig rig;
        rig.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.DeviceMirrorY = mirrorY;
        rig.canvas->SetTool(1);
        // The preferences changed after the rig was built, so the transform is renewed before the
        // starting position is measured.
        rig.canvas->UpdateTransform();
        const Point2 before = rig.canvas->MapToScreen(Point2(120, 80));
        TheToolLog().calls.clear();
        rig.host.coordinates.clear();
        QTest::mousePress(rig.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(500, 250));
        Move(rig.canvas, QPoint(520, 240), Qt::MiddleButton);
        QVERIFY(rig.host.coordinates.isEmpty()); // no readout while panning
        QTest::mouseRelease(rig.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(520, 240));
        const Point2 after = rig.canvas->MapToScreen(Point2(120, 80));
        // The picture follows the mouse whatever the mirroring.
        QVERIFY2(std::fabs(after.x - (before.x + 20)) < 1e-3f && std::fabs(after.y - (before.y - 10)) < 1e-3f,
                 qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x).arg(before.y).arg(after.x).arg(after.y)));
        // The moves of a middle button pan stay with the canvas; the tool sees none, and the
        // readout resumes at the release.
        QVERIFY(TheToolLog().Matching(QStringLiteral("move")).isEmpty());
        QVERIFY(!rig.host.coordinates.isEmpty());
    }

    void keysTheCanvasDoesNotUseReachTheWindow()
    {
        CanvasRig rig;
        rig.canvas->SetTool(1);
        auto* action = new QAction(&rig.host.window);
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+J")));
        rig.host.window.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        rig.host.window.show();
        rig.host.window.activateWindow();
        // Qt matches window shortcuts only in the active window, so the test cannot go on before
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&rig.host.window));
        rig.canvas->setFocus();

        QTest::keyClick(rig.canvas, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 1);
        // A plain key the canvas does not use goes on to its parent.
        rig.host.window.keys.clear(); // the Ctrl of the shortcut went on too
        QTest::keyClick(rig.canvas, Qt::Key_K);
        // Plus and Delete below must leave this list unchanged, which is how the test tells a used
        // key from one passed on.
        QCOMPARE(rig.host.window.keys, QList<int>{Qt::Key_K});
        // Keys the canvas uses stay with it.
        QTest::keyClick(rig.canvas, Qt::Key_Plus);
        QTest::keyClick(rig.canvas, Qt::Key_Delete);
        QCOMPARE(rig.host.window.keys, QList<int>{Qt::Key_K});
        // A modifier asks the window to refresh the tool, and is left to it.
        QCoreApplication::processEvents();
        // Emptied after the event loop has run, so events queued earlier are not counted as the
        // Shift key's.
        rig.document.events.Clear();
        QTest::keyPress(rig.canvas, Qt::Key_Shift);
        QCoreApplication::processEvents();
        // The notification is looked for only after the event loop has run again.
        QCOMPARE(rig.document.events.types, QList<int>{LaserEvent_ModifierKeysChanged});
        QVERIFY(rig.host.window.keys.contains(Qt::Key_Shift));
        rig.host.window.hide();
    }

    // Plus and Equal zoom in by 1.25, Minus out by 0.8. Expected values repeat the factors in the
    // order the keys are pressed, to round as the canvas does.
    void zoomDeleteAndThePanLock()
    {
        CanvasRig rig;
        rig.canvas->SetTool(1);
        QTest::keyClick(rig.canvas, Qt::Key_Plus);
        QCOMPARE(rig.canvas->Zoom(), 1.25f);
        QTest::keyClick(rig.canvas, Qt::Key_Minus);
        QCOMPARE(rig.canvas->Zoom(), 1.25f * 0.8f);
        QTest::keyClick(rig.canvas, Qt::Key_Equal);
        QCOMPARE(rig.canvas->Zoom(), 1.25f * 0.8f * 1.25f);

        QTest::keyClick(rig.canvas, Qt::Key_Delete);
        QTest::keyClick(rig.canvas, Qt::Key_Backspace);
        // The canvas deletes nothing itself: Delete and Backspace each ask the host once.
        QCOMPARE(rig.host.deletes, 2);
        // While text is typed Backspace is taken and deletes nothing.
        rig.canvas->SetTextEditMode(true);
        QTest::keyClick(rig.canvas, Qt::Key_Backspace);
        QCOMPARE(rig.host.deletes, 2);
        // Backspace was neither a delete nor passed to the window, where it could trigger
        // something else.
        QVERIFY(rig.host.window.keys.isEmpty());
        rig.canvas->SetTextEditMode(false);

        // Pan tool under a previewing dialog: only the zoom keys work.
        rig.canvas->SetTool(15);
        rig.canvas->SetDialogPanLock(true);
        TheToolLog().calls.clear();
        const float zoom = rig.canvas->Zoom();
        QTest::keyClick(rig.canvas, Qt::Key_Delete);
        QTest::keyClick(rig.canvas, Qt::Key_A);
        QTest::keyClick(rig.canvas, Qt::Key_Space);
        QCOMPARE(rig.host.deletes, 2);
        // The locked keys are swallowed: they reach neither host, window nor tool, and Space
        // starts no pan.
        QVERIFY(rig.host.window.keys.isEmpty());
        QVERIFY(!rig.canvas->SpacePanActive());
        QVERIFY(TheToolLog().Matching(QStringLiteral("key")).isEmpty());
        QTest::keyClick(rig.canvas, Qt::Key_Plus);
        QCOMPARE(rig.canvas->Zoom(), zoom * 1.25f);
    }

    // Digits stand for directions as they lie on the keypad: 4 is left, 8 up, 9 up and right. Step
    // jogging takes diagonals, while continuous jogging drives one axis at a time, so 1, 3, 7 and
    // 9 do nothing there.
    void keypadJogs_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<int>("digit");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("step 4") << false << 4 << QStringList{"JogXY -10 0 100 0 0"};
        QTest::newRow("step 9") << false << 9 << QStringList{"JogXY 10 10 100 0 0"};
        QTest::newRow("step 2") << false << 2 << QStringList{"JogXY 0 -10 100 0 0"};
        QTest::newRow("step 5 does not jog") << false << 5 << QStringList();
        // A click is a press and a release, so a single click produces the start, the stop and
        // then a query of the position.
        QTest::newRow("continuous 4") << true << 4 << QStringList{"Start X -1 100", "Stop X -1", "GetPosition"};
        QTest::newRow("continuous 8") << true << 8 << QStringList{"Start Y 1 100", "Stop Y 1", "GetPosition"};
        QTest::newRow("continuous 1") << true << 1 << QStringList();
        QTest::newRow("continuous 3") << true << 3 << QStringList();
        QTest::newRow("continuous 7") << true << 7 << QStringList();
        QTest::newRow("continuous 9") << true << 9 << QStringList();
    }
    void keypadJogs()
    {
        QFETCH(bool, continuous);
        QFETCH(int, digit);
        QFETCH(QStringList, calls);
        CanvasRig rig;
        JogRig jog;
        // The driver must offer continuous movement as well as the setting being on; otherwise the
        // continuous rows would fall back to steps.
        jog.driver.continuousXY = true;
        JogSettings().SetContinuousJog(continuous, nullptr);
        QCOMPARE(jog.control.IsContinuousJogEnabled(), continuous);
        rig.canvas->SetTool(1);
        TheToolLog().calls.clear();
        const Qt::Key key = Qt::Key(Qt::Key_0 + digit);
        QTest::keyClick(rig.canvas, key, Qt::KeypadModifier);
        QCOMPARE(jog.driver.calls, calls);
        // Keys that do not jog go on to the tool.
        QCOMPARE(TheToolLog().Matching(QStringLiteral("key ")).size(), calls.isEmpty() ? 1 : 0);
    }

    // Key 1 is chosen because it tells the modes apart: it moves (-10, -10) as a step but does
    // nothing in continuous mode.
    void continuousJogNeedsADriverThatCanAndTheOption()
    {
        CanvasRig rig;
        JogRig jog;
        JogSettings().SetContinuousJog(true, nullptr);
        jog.driver.continuousXY = false; // step jogging, then
        QVERIFY(!jog.control.IsContinuousJogEnabled());
        rig.canvas->SetTool(1);
        QTest::keyClick(rig.canvas, Qt::Key_1, Qt::KeypadModifier);
        QCOMPARE(jog.driver.calls, QStringList{"JogXY -10 -10 100 0 0"});
        SetCurrentProtocol(nullptr);
        QVERIFY(!jog.control.IsContinuousJogEnabled());
    }

    // With tool 11 chosen, keypad digits are text and must not move the machine.
    void textToolGetsTheKeypad()
    {
        CanvasRig rig;
        JogRig jog;
        rig.canvas->SetTool(11);
        TheToolLog().calls.clear();
        QTest::keyClick(rig.canvas, Qt::Key_4, Qt::KeypadModifier);
        QVERIFY(jog.driver.calls.isEmpty());
        // The log writes the key code in hexadecimal: Qt::Key_4 is 0x34.
        QCOMPARE(TheToolLog().Matching(QStringLiteral("key ")), QStringList{QStringLiteral("11:key 34")});
        // The same digit off the keypad is no jog for any tool.
        rig.canvas->SetTool(1);
        QTest::keyClick(rig.canvas, Qt::Key_4);
        QVERIFY(jog.driver.calls.isEmpty());
    }

    // Text has two ways in. An input method event goes to whichever tool is chosen, while
    // ForwardToTextTool refuses unless the tool is number 11 and then returns the tool's own
    // answer.
    void textReachesTheTextTool()
    {
        CanvasRig rig;
        rig.canvas->SetTool(1);
        TheToolLog().inputTextResult = true;
        // The tool would accept the text, so the false comes from the canvas; the log check below
        // shows "abc" never reached tool 1.
        QVERIFY(!rig.canvas->ForwardToTextTool(QStringLiteral("abc")));
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("é"));
        QApplication::sendEvent(rig.canvas, &typed);
        QCOMPARE(TheToolLog().Matching(QStringLiteral("text")), QStringList{QStringLiteral("1:text é")});
        rig.canvas->SetTool(11);
        QVERIFY(rig.canvas->ForwardToTextTool(QStringLiteral("abc")));
        TheToolLog().inputTextResult = false;
        // The tool does get "d" here, as the log shows, and its refusal is passed back to the
        // caller.
        QVERIFY(!rig.canvas->ForwardToTextTool(QStringLiteral("d")));
        QCOMPARE(TheToolLog().Matching(QStringLiteral("11:text")),
                 (QStringList{QStringLiteral("11:text abc"), QStringLiteral("11:text d")}));
    }

    // Deleting a tool inside its own handler would leave that handler running on freed memory. The
    // old tool therefore has to outlive the call and go later, while the new one takes over at
    // once.
    void aToolReplacedFromItsOwnReleaseGoesAwayCleanly()
    {
        CanvasRig rig;
        rig.canvas->SetTool(3);
        QCOMPARE(TheToolLog().alive, 1);
        // The tool asks the window for the selection tool while it handles
        // its release, and goes on using itself afterwards.
        TheToolLog().onRelease = [&rig] { rig.host.SetTool(1); };
        QTest::mousePress(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QTest::mouseRelease(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        // The handler holds a reference to the local rig, while the log is shared beyond this
        // test, so it is cleared as soon as it has served.
        TheToolLog().onRelease = nullptr;
        QCOMPARE(rig.canvas->ToolNumber(), 1);
        QVERIFY(TheToolLog().calls.contains(QStringLiteral("3:release done")));
        // Delivers the pending deferred deletions by hand; only then can the counts show that the
        // old tool is gone and one is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(TheToolLog().destroyed, 1);
        QCOMPARE(TheToolLog().alive, 1);

        // A switch from outside any tool call deletes at once.
        rig.canvas->SetTool(4);
        QCOMPARE(TheToolLog().destroyed, 2);
        QCOMPARE(TheToolLog().alive, 1);
    }

    // Text and node edit stay chosen even with the preference on, as they are used for more than
    // one click in a row.
    void shapeToolsMayRevertToSelection_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("reverts");
        QTest::newRow("rectangle") << 3 << true;
        QTest::newRow("dual star") << 10 << true;
        QTest::newRow("bar code") << 14 << true;
        QTest::newRow("text") << 11 << false;
        QTest::newRow("node edit") << 16 << false;
    }
    void shapeToolsMayRevertToSelection()
    {
        QFETCH(int, tool);
        QFETCH(bool, reverts);
        CanvasRig rig;
        rig.prefs.RevertToSelectModeAfterShape = true;
        rig.canvas->SetTool(tool);
        QTest::mouseClick(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QCOMPARE(rig.canvas->ToolNumber(), reverts ? 1 : tool);
        // The second half repeats the click with the preference off, where every tool in the table
        // must stay. The tool is set again because the first click may have replaced it.
        rig.prefs.RevertToSelectModeAfterShape = false;
        rig.canvas->SetTool(tool);
        QTest::mouseClick(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QCOMPARE(rig.canvas->ToolNumber(), tool);
    }

    // Each switch gives the new tool its view rectangle and the host an icon size, taken from
    // ToolButtonSize or, with HighDpiScaling on, from ToolButtonSizeHDPI.
    void switchingToolsTellsTheToolAndTheWindow()
    {
        CanvasRig rig;
        rig.prefs.ToolButtonSize = 3;
        rig.prefs.ToolButtonSizeHDPI = -2;
        rig.canvas->SetTool(2);
        QCOMPARE(TheToolLog().calls, QStringList{QStringLiteral("2:view")});
        QCOMPARE(rig.host.iconSizes, QList<int>{3});
        QCOMPARE(rig.canvas->Tool()->viewRect, Rect2(0, 0, 1000, 500));
        rig.prefs.HighDpiScaling = true;
        rig.canvas->SetTool(5);
        QCOMPARE(rig.host.iconSizes, (QList<int>{3, -2}));
        // A number without a tool leaves the canvas without one.
        rig.canvas->SetTool(99);
        QCOMPARE(rig.canvas->Tool(), nullptr);
        // The previous tool is destroyed even though none replaces it.
        QCOMPARE(TheToolLog().alive, 0);
        // The pan tool's cursor comes and goes with it.
        rig.canvas->setCursor(Qt::CrossCursor);
        rig.canvas->SetTool(15);
        QCOMPARE(rig.canvas->cursor().shape(), Qt::ClosedHandCursor);
        rig.canvas->SetTool(1);
        // The cursor set before the pan tool comes back, not a default one.
        QCOMPARE(rig.canvas->cursor().shape(), Qt::CrossCursor);
        // A resize reaches the tool's view rectangle.
        rig.host.window.show();
        rig.canvas->resize(640, 480);
        QCOMPARE(rig.canvas->Tool()->viewRect, Rect2(0, 0, 640, 480));
        // Zooming tells the tool, panning does not.
        TheToolLog().calls.clear();
        // The two calls share one check: the single view entry belongs to the zoom, as a pan
        // leaves the tool's scale unchanged.
        rig.canvas->ZoomBy(2.0f);
        rig.canvas->PanByPixels(Point2(5, 5));
        QCOMPARE(TheToolLog().calls, QStringList{QStringLiteral("1:view")});
    }

    // A move alone posts no repaint; the tool has to ask for one through its repaintRequest flag.
    void movesReachTheToolAndItsRepaintRequest()
    {
        CanvasRig rig;
        rig.canvas->SetTool(16);
        rig.document.events.Clear();
        Move(rig.canvas, QPoint(500, 250));
        QVERIFY(TheToolLog().calls.contains(QStringLiteral("16:move 200.00,200.00")));
        QVERIFY(rig.document.events.types.isEmpty());
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: 200.00, y: 200.00 mm  "));
        TheToolLog().requestRepaint = true;
        Move(rig.canvas, QPoint(510, 250));
        QCOMPARE(rig.document.events.types, QList<int>{LaserEvent_Repaint});
        // The flag is taken back once served; left set, it would cause a repaint on every later
        // move.
        QVERIFY(!rig.canvas->Tool()->repaintRequest);
        // A middle double click frames the selection.
        QTest::mouseDClick(rig.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(510, 250));
        QCOMPARE(rig.host.frames, 1);
        QTest::mouseDClick(rig.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(510, 250));
        // Ten pixels right of the centre at 0.8 mm each: x = 200 + 8 = 208.
        QVERIFY(TheToolLog().calls.contains(QStringLiteral("16:double 208.00,200.00")));
    }
};

QTEST_MAIN(TestEditWindowInput)
#include "tst_editwindowinput.moc"
