// How the window's commands are reached: every slot name the wiring looks
// up resolves through the meta-object, the function keys do what the
// machine kind expects (pressed as keys on the shown window), the rotary
// box follows the driver's answer, Shift+Tab steps the selection back, and
// the Laser panel switches store their state.

#include "app/canvas/CanvasCommands.h"
#include "app/canvas/EditWindow.h"
#include "app/device/DeviceController.h"
#include "app/edit/EditCommands.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/HelpCommands.h"
#include "app/shell/LanguageMenu.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/jobrun/OriginWidget.h"

#include "support/DeviceCommandFakes.h"
#include "support/PathFixtures.h"
#include "support/WidgetFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMetaMethod>
#include <QtTest>

namespace
{
// Debug lines of the window while it lives.
struct LogCapture
{
    // Static because a message handler is a plain function pointer: the lambda cannot capture the
    // object and reaches its data this way. So one capture may live at a time; a second would
    // store this same handler as the previous one and forward to itself.
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
    LogCapture()
    {
        lines.clear();
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text)
            {
                lines.append(text);
                // The pointer is null until the first install call has returned, so it is tested
                // before forwarding. Passing the message on keeps it in the normal test output.
                if (previous)
                    previous(type, context, text);
            });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
};

// Copies the texts in queue order while holding the lock, so the caller can compare them
// afterwards without it. The caller must not hold messageMutex itself.
QStringList QueuedTexts(MainWindow& window)
{
    QStringList texts;
    QMutexLocker lock(&window.messageMutex);
    for (const MainWindow::QueuedMessage& m : window.messageQueue)
        texts.append(m.text);
    return texts;
}
} // namespace

class TestSlotDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so that devices made with kScriptedTypeName find their
    // driver type.
    void initTestCase() { RegisterScriptedType(); }
    // Runs before each data row, so the galvo flag, the answers and the recorded requests of one
    // row do not leak into the next.
    void init() { DriverScript::Reset(); }

    void slotsResolveByName_data()
    {
        QTest::addColumn<QString>("signature");
        // Connected by signature text.
        for (const char* s :
             {"f1_action_triggered()", "f2_action_triggered()", "f3_action_triggered()",
              "f4_action_triggered()", "EditOriginChanged(ALIGN_H,ALIGN_V)", "DockMoveAsGroup_Clicked(bool)",
              "DockLockInner_Clicked(bool)", "DockPadding_Clicked(QString)", "modeless_closed(int)"})
            QTest::newRow(s) << QString::fromLatin1(s);
        // Deferred by name.
        for (const char* s : {"main_first_shown()", "ClearHighlitMessage_Slot()", "doWindowSizeCheck()"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void slotsResolveByName()
    {
        QFETCH(QString, signature);
        // The meta-object stores signatures in normalized form, without spare spaces, and the
        // lookup compares text, so the name is normalized first.
        const QByteArray normalized = QMetaObject::normalizedSignature(signature.toLatin1().constData());
        const int index = MainWindow::staticMetaObject.indexOfMethod(normalized.constData());
        QVERIFY2(index >= 0, normalized.constData());
        const QMetaMethod method = MainWindow::staticMetaObject.method(index);
        // The lookup also finds signals and invokable methods, so being found is not enough: the
        // kind is checked too.
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        // Argument types the deferred calls and queued connections need.
        for (int i = 0; i < method.parameterCount(); ++i)
            QVERIFY2(method.parameterMetaType(i).isValid(), normalized.constData());
    }

    // Slots the window's controllers hold, connected and called as members.
    void controllerSlotsResolveByName_data()
    {
        // The holder is a class name that the test maps to a meta-object. A row thus fails if the
        // slot exists but sits in another class.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("signature");
        QTest::newRow("help_action_triggered()") << "HelpCommands"
                                                 << "help_action_triggered()";
        // The Language menu's group connects by signature.
        QTest::newRow("slotLanguageChanged(QAction*)") << "LanguageMenu"
                                                       << "slotLanguageChanged(QAction*)";
        // The main timer polls the local command port as a plain member.
        QTest::newRow("readCommandData()") << "LocalCommandPort"
                                           << "readCommandData()";
        // The help offers the main timer defers by name, and the update
        // check's deferred start and its dialog's close handler.
        for (const char* s : {"ShowAlarm2Help()", "ShowConnectionLostHelp()", "start_auto_update_check()",
                              "update_dialog_closed(int)"})
            QTest::newRow(s) << "HelpCommands" << QString::fromLatin1(s);
        QTest::newRow("EnableRedLight_StateChanged(int)") << "DeviceController"
                                                          << "EnableRedLight_StateChanged(int)";
        // The canvas's double click runs these a moment later; the dialogs'
        // close handlers are called as members.
        for (const char* s :
             {"ShowEditTextDialog()", "Edit_Text_closed_callback(int)", "action_measureToolClosed(int)"})
            QTest::newRow(s) << "EditCommands" << QString::fromLatin1(s);
        // The text tool's button, which the canvas's edit gesture presses.
        QTest::newRow("on_actionEditText_triggered()") << "CanvasCommands"
                                                       << "on_actionEditText_triggered()";
        // The units button and the status bar's switches, connected by
        // signature; the units switch runs deferred by name.
        for (const char* s :
             {"pbUnits_clicked(bool)", "SwitchUnits()", "ShowMove_Clicked(bool)", "ShowScale_Clicked(bool)",
              "ShowRotate_Clicked(bool)", "ShowShear_Clicked(bool)", "recent_font_timer()"})
            QTest::newRow(s) << "CanvasCommands" << QString::fromLatin1(s);
        // The canvas shortcuts of the selection order and the draw order.
        for (const char* s :
             {"action_selectNext()", "action_selectPrev()", "on_actionInvert_Selection_triggered()",
              "on_actionPush_forward_in_draw_order_triggered()",
              "on_actionPush_backward_in_draw_order_triggered()"})
            QTest::newRow(s) << "EditCommands" << QString::fromLatin1(s);
    }
    void controllerSlotsResolveByName()
    {
        QFETCH(QString, holder);
        QFETCH(QString, signature);
        // The static meta-objects are enough for a lookup by name, so no window or controller has
        // to be created.
        const QHash<QString, const QMetaObject*> holders{
            {QStringLiteral("HelpCommands"), &HelpCommands::staticMetaObject},
            {QStringLiteral("EditCommands"), &EditCommands::staticMetaObject},
            {QStringLiteral("CanvasCommands"), &CanvasCommands::staticMetaObject},
            {QStringLiteral("DeviceController"), &DeviceController::staticMetaObject},
            {QStringLiteral("LocalCommandPort"), &LocalCommandPort::staticMetaObject},
            {QStringLiteral("LanguageMenu"), &LanguageMenu::staticMetaObject},
        };
        // A holder that is not in the table gives a null pointer. The check stops the test there
        // and prints the name, before the pointer is used.
        const QMetaObject* meta = holders.value(holder);
        QVERIFY2(meta, qPrintable(holder));
        const QByteArray normalized = QMetaObject::normalizedSignature(signature.toLatin1().constData());
        const int index = meta->indexOfMethod(normalized.constData());
        QVERIFY2(index >= 0, normalized.constData());
        const QMetaMethod method = meta->method(index);
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        for (int i = 0; i < method.parameterCount(); ++i)
            QVERIFY2(method.parameterMetaType(i).isValid(), normalized.constData());
        // The window no longer holds its own copy.
        QCOMPARE(MainWindow::staticMetaObject.indexOfMethod(normalized.constData()), -1);
    }

    void deferredByNameRuns()
    {
        SandboxedWindow sandbox;
        RecordingBoxes boxes;
        // Leaves a single entry with the data value 0, so the start mode is "Current Position"
        // whatever the window had filled in.
        sandbox.window->ui->cbCutOrigin->clear();
        sandbox.window->ui->cbCutOrigin->addItem(QStringLiteral("Current Position"), 0);
        // The call returns true once the name is found and the call is queued; the slot itself has
        // not run yet. That is why the next check keeps the event loop going until the box title
        // appears.
        QVERIFY(QMetaObject::invokeMethod(&sandbox.window->helpCommands(), "ShowAlarm2Help",
                                          Qt::QueuedConnection));
        QTRY_COMPARE(boxes.Titles(), QStringList{"ALARM:2 - Common user error"});
    }

    // An empty machine means that no device is set, and an empty "seen" means that the key opens
    // neither a box nor a dialog.
    void functionKeys_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("seen");
        QTest::newRow("F1 without a driver") << "" << int(Qt::Key_F1) << "dialog HelpDialog";
        QTest::newRow("F1 gantry") << "gantry" << int(Qt::Key_F1) << "dialog HelpDialog";
        // On galvo markers F1 frames and F2 starts: with nothing on an output
        // layer both end at the job road's first check.
        QTest::newRow("F1 galvo") << "galvo" << int(Qt::Key_F1) << "box No Layers set to Output";
        QTest::newRow("F2 gantry") << "gantry" << int(Qt::Key_F2) << "";
        QTest::newRow("F2 galvo") << "galvo" << int(Qt::Key_F2) << "box No Layers set to Output";
        QTest::newRow("F3 without a driver") << "" << int(Qt::Key_F3) << "box No device selected";
        QTest::newRow("F3 gantry") << "gantry" << int(Qt::Key_F3) << "dialog DeviceSettingsDialog";
        QTest::newRow("F3 galvo") << "galvo" << int(Qt::Key_F3) << "dialog DeviceSettingsDialog_Galvo";
        QTest::newRow("F4 gantry") << "gantry" << int(Qt::Key_F4) << "";
        QTest::newRow("F4 galvo") << "galvo" << int(Qt::Key_F4) << "dialog HelpDialog";
    }
    void functionKeys()
    {
        QFETCH(QString, machine);
        QFETCH(int, key);
        QFETCH(QString, seen);
        // Set before the window and the device exist, so the scripted driver already reports its
        // kind when the device is selected.
        DriverScript::Get().galvo = machine == QLatin1String("galvo");
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        if (!machine.isEmpty())
            window.m_deviceSwitch->SetDevice(AddTestDevice(QString::fromLatin1(kScriptedTypeName)), QString(),
                                             false);
        // Nothing of the window lies under the pointer.
        HelpCommands::SetCursorPositionQuery([] { return QPoint(-10000, -10000); });
        window.show();
        window.activateWindow();
        // The key goes through the window's shortcuts, which need an active window, so the test
        // waits for activation before pressing it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The recorders start after the window is up, so the lists hold what the key press caused
        // and not what happened while the window was opening.
        RecordingBoxes boxes;
        DialogLog dialogs;
        LogCapture log;
        QTest::keyClick(&window, Qt::Key(key));
        // The default query is put back right after the key press, before the comparison, since a
        // failed check leaves the function early and later tests would keep the fake position.
        HelpCommands::SetCursorPositionQuery(nullptr);

        QStringList events;
        for (const QString& title : boxes.Titles())
            events.append(QStringLiteral("box ") + title);
        for (const QString& name : dialogs.opened)
            events.append(QStringLiteral("dialog ") + name);
        // An empty expectation has to become an empty list: a list made from an empty string would
        // hold one item and would not match a run without events.
        QCOMPARE(events, seen.isEmpty() ? QStringList() : QStringList{seen});
    }

    // The answers are what the scripted driver replies, in turn; the requests are what the window
    // is expected to have asked.
    void rotaryBox_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<bool>>("requests");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("checked");
        QTest::newRow("accepted") << QList<bool>{true} << QList<bool>{true}
                                  << QStringList{"Rotary setting update successful"} << true;
        // Ticking the box asks for true and is refused, so the box goes back off. That change asks
        // for false, which is accepted: two requests, two messages and an unticked box.
        QTest::newRow("refused, then off accepted")
            << QList<bool>{false, true} << QList<bool>{true, false}
            << QStringList{"Rotary setting update failed", "Rotary setting update successful"} << false;
        // When switching off is refused too, the exchange must still end after two requests, with
        // the box off and not flipping back and forth.
        QTest::newRow("refused both ways")
            << QList<bool>{false, false} << QList<bool>{true, false}
            << QStringList{"Rotary setting update failed", "Rotary setting update failed"} << false;
    }
    void rotaryBox()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QList<bool>, requests);
        QFETCH(QStringList, messages);
        QFETCH(bool, checked);
        DriverScript::Get().rotaryAnswers = answers;
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kScriptedTypeName));
        // Mirroring has to be on in the device, or the output transform would give the last check
        // nothing to tell rotary on from rotary off.
        device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), true);
        window.m_deviceSwitch->SetDevice(device, QString(), false);
        {
            // Messages queued while the device was being set are dropped, so the later comparison
            // sees those of the checkbox. The inner block releases the lock before the box is
            // ticked, as the messages are queued under the same mutex.
            QMutexLocker lock(&window.messageMutex);
            window.messageQueue.clear();
        }
        // Setting the box runs its connected code before the call returns, including any switch
        // back off, so the requests and messages can be compared at once.
        window.ui->cbRotaryEnabled->setChecked(true);
        QCOMPARE(DriverScript::Get().rotaryRequests, requests);
        QCOMPARE(QueuedTexts(window), messages);
        QCOMPARE(window.ui->cbRotaryEnabled->isChecked(), checked);
        // The output is mirrored only while rotary is on.
        QCOMPARE(window.jobRoad().outputTransform.isIdentity(), !checked);
    }

    // With no driver to ask, the box keeps the state the user gave it and no success or failure
    // message is queued.
    void rotaryBoxWithoutADriverFollows()
    {
        SandboxedWindow sandbox;
        sandbox.window->ui->cbRotaryEnabled->setChecked(true);
        QVERIFY(sandbox.window->ui->cbRotaryEnabled->isChecked());
        QVERIFY(QueuedTexts(*sandbox.window).isEmpty());
    }
    void previousShape_data()
    {
        // Numbers are positions in a document of three shapes, 0 to 2, and the target is the one
        // shape selected after the step.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("target");
        QTest::newRow("nothing selected") << QList<int>{} << 2;
        QTest::newRow("from the first it wraps") << QList<int>{0} << 2;
        // With 1 and 2 selected the step counts from the first of them, giving 1 - 1 = 0. Counting
        // from the last would give 1, so this row tells the two rules apart.
        QTest::newRow("from the first selected") << QList<int>{1, 2} << 0;
        QTest::newRow("from the middle") << QList<int>{1} << 0;
    }
    void previousShape()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, target);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        QList<Shape*> shapes;
        for (int i = 0; i < 3; ++i)
        {
            shapes.append(MakeSquare(10.0f + 30.0f * i, 10, 20));
            // Shapes are appended in loop order, so the index in the list is also the place in the
            // document that the step goes by.
            GetCurrentProject()->AppendShape(shapes.last(), true);
        }
        QList<Shape*> chosen;
        for (int i : selected)
            chosen.append(shapes.at(i));
        window.SetSelection(chosen);
        window.editCommands().action_selectPrev();
        // The whole selection is compared, so the step must also drop the shapes that were
        // selected before, not just add the target.
        QCOMPARE(window.selection.Shapes(), QList<Shape*>{shapes.at(target)});
        // One undo step that gives the old selection back.
        QVERIFY(GetUndoStack()->CanUndo());
        GetUndoStack()->Undo();
        QCOMPARE(window.selection.Shapes(), chosen);
    }

    void previousShapeNeedsATopLevelSelection()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        window.editCommands().action_selectPrev();
        // The project has no shapes here, so there is nothing to step to, and the command must not
        // leave an empty undo entry behind.
        QVERIFY(!GetUndoStack()->CanUndo());
    }

    void tabKeysOnTheCanvas()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        Shape* a = MakeSquare(10, 10, 20);
        Shape* b = MakeSquare(50, 10, 20);
        GetCurrentProject()->AppendShape(a, true);
        GetCurrentProject()->AppendShape(b, true);
        window.SetSelection({a});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Tab normally moves the focus between widgets. The canvas is focused and gets the key
        // itself, so the test shows that it uses Tab for the selection instead.
        window.ui->ewEdit->setFocus();
        QTRY_VERIFY(window.ui->ewEdit->hasFocus());
        QTest::keyClick(window.ui->ewEdit, Qt::Key_Tab);
        QCOMPARE(window.selection.Shapes(), QList<Shape*>{b});
        QTest::keyClick(window.ui->ewEdit, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window.selection.Shapes(), QList<Shape*>{a});
        // Now the first shape is selected, so stepping back wraps to the last one. With two shapes
        // that is b again.
        QTest::keyClick(window.ui->ewEdit, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(window.selection.Shapes(), QList<Shape*>{b});
    }

    // The canvas's draw-order and invert keys: three squares a, b, c in
    // drawing order, b selected.
    void orderAndInvertKeysOnTheCanvas_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("selected");
        // Forward means later in the drawing list: b changes places with c and abc becomes acb.
        // PgDown swaps it with a instead, giving bac. In both rows b stays selected.
        QTest::newRow("PgUp") << int(Qt::Key_PageUp) << 0 << "acb"
                              << "b";
        QTest::newRow("PgDown") << int(Qt::Key_PageDown) << 0 << "bac"
                                << "b";
        QTest::newRow("Ctrl+Shift+I") << int(Qt::Key_I) << int(Qt::ControlModifier | Qt::ShiftModifier) << "abc"
                                      << "ac";
    }
    void orderAndInvertKeysOnTheCanvas()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, order);
        QFETCH(QString, selected);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // Gives each shape a letter, so that the drawing order and the selection can be compared
        // as short strings such as "acb".
        QHash<Shape*, QChar> names;
        Shape* b = nullptr;
        for (int i = 0; i < 3; ++i)
        {
            Shape* shape = MakeSquare(10 + 40 * i, 10, 20);
            GetCurrentProject()->AppendShape(shape, true);
            names.insert(shape, QChar(u'a' + i));
            if (i == 1)
                b = shape;
        }
        window.SetSelection({b});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.ui->ewEdit->setFocus();
        QTRY_VERIFY(window.ui->ewEdit->hasFocus());
        QTest::keyClick(window.ui->ewEdit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QString drawn;
        // Walks the project's own linked list, because the shapes' order there is what the keys
        // change. The cast is needed to go from the type of the next pointer back to Shape.
        for (Shape* shape = GetCurrentProject()->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            drawn += names.value(shape);
        QCOMPARE(drawn, order);
        QString chosen;
        // The selected letters are gathered in drawing order as well, so the result does not
        // depend on the order in which the selection keeps its shapes.
        for (Shape* shape = GetCurrentProject()->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            if (window.selection.Contains(shape))
                chosen += names.value(shape);
        QCOMPARE(chosen, selected);
    }

    void cutSelectedFollowsTheStartMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("originEnabled");
        // The selection origin is offered when cutting the selection is on and the job does not
        // start from absolute coordinates. Mode 2 fails the second condition, and the last row,
        // with mode 0 but unchecked, fails the first.
        QTest::newRow("absolute coordinates") << 2 << true << false;
        QTest::newRow("current position") << 0 << true << true;
        QTest::newRow("unchecked") << 0 << false << false;
    }
    void cutSelectedFollowsTheStartMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, checked);
        QFETCH(bool, originEnabled);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        window.m_deviceSwitch->SetDevice(AddTestDevice(QString::fromLatin1(kScriptedTypeName)), QString(),
                                         false);
        // The entry is found by its mode number and not by its position in the list. findData
        // gives -1 for a missing mode, so the next check confirms that the mode was really taken.
        window.ui->cbCutOrigin->setCurrentIndex(window.ui->cbCutOrigin->findData(mode));
        QCOMPARE(window.jobRoad().GetStartFromMode(), mode);
        // Ticked beforehand, so that finding it unticked in the disabled cases shows that the slot
        // cleared it.
        window.ui->cbSelectionOrigin->setChecked(true);
        // This preference is switched on because the test expects the choice to be stored in the
        // project. The modified flag is cleared next, so that finding it set can be put down to
        // the slot.
        GetAppPrefs()->SaveSelectionPrefsToProject = true;
        GetCurrentProject()->modified = false;
        // The slot is called directly with the new state, so the checkbox for cutting the
        // selection is not touched and the argument alone decides the result.
        window.jobRoad().on_cbCutSelected_clicked(checked);
        QCOMPARE(window.ui->cbSelectionOrigin->isEnabled(), originEnabled);
        if (!originEnabled)
            QVERIFY(!window.ui->cbSelectionOrigin->isChecked());
        QCOMPARE(GetCurrentProject()->uiPrefs.Optimize_CutSelected, checked);
        QVERIFY(GetCurrentProject()->modified);
    }

    void laserPositionSwitch()
    {
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        // Both states are sent in turn, so whatever the preference was at the start, at least one
        // of the calls has to change it.
        window.m_canvasCommands->on_pbShowLaserPos_clicked(true);
        QVERIFY(GetAppPrefs()->ShowLaserPosition);
        window.m_canvasCommands->on_pbShowLaserPos_clicked(false);
        QVERIFY(!GetAppPrefs()->ShowLaserPosition);
    }
};

// Creates the application object that the windows and key events need, then runs the tests. The
// moc output is included after it because the test class is declared in this source file.
QTEST_MAIN(TestSlotDispatch)
#include "tst_slotdispatch.moc"
