// The hot-key editor offscreen, typed into with QTest keys: which keys a
// command may take, the messages for the others, clearing, reset and OK
// (the written file read by python3), a file that does not parse, and the
// search that holds the list against category changes.

#include "app/shell/HotKeyEditor.h"
#include "app/shell/HotKeyManager.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "widgets/QKeySequenceEditCustom.h"

#include "support/Python.h"
#include "support/WidgetFakes.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace
{
// The widget tree the registry collects from: a File menu, an Edit menu and one tool bar, with
// five actions between them. Three have a shortcut and two have none, so a test can pick a command
// whose key is already taken or one that starts empty. The object names matter, because commands
// are looked up by them and saved under them.
struct Window
{
    QMainWindow window;
    QMenu* file = nullptr;
    QMenu* edit = nullptr;

    // The action is a child of the window, while the owner merely lists it. Action() can therefore
    // find it from the window whichever menu or bar shows it, and it is deleted with the window. A
    // null keys argument leaves the shortcut empty, which then counts as the command's default.
    QAction* Add(QWidget* owner, const char* name, const char* text, const char* keys)
    {
        auto* action = new QAction(QString::fromUtf8(text), &window);
        action->setObjectName(QString::fromLatin1(name));
        if (keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        // Gives each command its own tip, so that form() can tell that the editor's list took the
        // tip from the right action.
        action->setToolTip(QStringLiteral("tip of ") + QString::fromLatin1(name));
        owner->addAction(action);
        return action;
    }

    Window()
    {
        auto* bar = new QMenuBar(&window);
        bar->setObjectName(QStringLiteral("menuBar"));
        window.setMenuBar(bar);
        file = bar->addMenu(QStringLiteral("&File"));
        file->setObjectName(QStringLiteral("menu_File"));
        edit = bar->addMenu(QStringLiteral("&Edit"));
        edit->setObjectName(QStringLiteral("menuEdit"));
        auto* tools = new QToolBar(QStringLiteral("Main"), &window);
        tools->setObjectName(QStringLiteral("tbMain"));
        window.addToolBar(tools);
        Add(file, "action_New", "&New", "Ctrl+N");
        Add(file, "actionPlain", "Plain", nullptr);
        Add(edit, "actionAlpha", "Alpha", "Ctrl+1");
        Add(edit, "actionBeta", "Beta", nullptr);
        Add(tools, "action_Open", "&Open", "Ctrl+O");
    }
    QAction* Action(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }
};

// Reads the file through python3, so that the check does not lean on the code that wrote it. The
// path goes in on standard input, and the keys come out sorted with python's default spacing, for
// example {"action_New": ""}. A failure is returned as text, which then shows up as the actual
// value of the comparison.
QString ReadJson(const QString& path)
{
    QByteArray out;
    QString error;
    if (!RunPython(QStringLiteral(
                       "import json, sys\n"
                       "print(json.dumps(json.load(open(sys.stdin.readline().strip())), sort_keys=True))"),
                   path.toUtf8() + '\n', out, error))
        return QStringLiteral("python failed: ") + error;
    return QString::fromUtf8(out).trimmed();
}

// Selects the command with the object name in the editor's list.
bool SelectCommand(HotKeyEditor& editor, const QString& name)
{
    QTreeWidget* tree = editor.twCommands;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        // The match is on the object name kept under UserRole, not on the text shown, which has
        // the menu mnemonic removed. If the current category does not list the command the loop
        // ends and false is returned, so a category has to be selected first.
        if (item->data(0, Qt::UserRole).toString() == name)
        {
            tree->clearSelection();
            item->setSelected(true);
            return true;
        }
    }
    return false;
}

// Making the item current is what fills the command list, so callers do this before SelectCommand.
// The text has to match the whole entry, such as "File Menu"; a name that is not listed gives
// false and leaves the selection alone.
bool SelectCategory(HotKeyEditor& editor, const QString& text)
{
    const QList<QListWidgetItem*> found = editor.lwCategories->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    editor.lwCategories->setCurrentItem(found.first());
    return true;
}

// Takes the display texts of the first column and sorts them, so that the tests compare which
// commands are listed and not the order they stand in.
QStringList ListedCommands(HotKeyEditor& editor)
{
    QStringList names;
    for (int i = 0; i < editor.twCommands->topLevelItemCount(); ++i)
        names.append(editor.twCommands->topLevelItem(i)->text(0));
    names.sort();
    return names;
}

// One key press with its modifiers. A row holds a list of these because a key sequence may have
// several combinations typed one after the other.
struct Stroke
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
} // namespace

// Makes the list known to Qt's meta-type system, which the QTest column and QFETCH need to store
// and return it. It stands outside the unnamed namespace because the macro specialises a Qt
// template at global scope.
Q_DECLARE_METATYPE(QList<Stroke>)

class TestHotKeyEditor : public QObject
{
    Q_OBJECT

private:
    // Serves as the settings folder for the whole run, so that the hot-key file is written here
    // and not in the user's own folder. The folder set before is kept in previousFolder and put
    // back at the end.
    QTemporaryDir dir;
    QString previousFolder;
    std::unique_ptr<Window> window;

private slots:
    void initTestCase()
    {
        previousFolder = SettingsFolder();
        SetSettingsFolder(dir.path());
    }
    void cleanupTestCase() { SetSettingsFolder(previousFolder); }
    // The file is removed before the window is registered because registration applies the
    // settings file. In the other order, a remapping saved by one test would be the starting state
    // of the next.
    void init()
    {
        QFile::remove(HotKeyManager::HotkeysFilePath());
        window = std::make_unique<Window>();
        HotKeyManager::RegisterActions(&window->window);
    }
    void cleanup()
    {
        // The registry hands out pointers to this window's actions, so it is emptied before the
        // window deletes them.
        HotKeyManager::Clear();
        window.reset();
    }

    void form()
    {
        HotKeyEditor editor;
        QCOMPARE(editor.objectName(), QStringLiteral("HotKeyEditor"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Hotkey Editor"));
        QCOMPARE(editor.size(), QSize(660, 464));
        QVERIFY(!(editor.windowFlags() & Qt::WindowContextHelpButtonHint));
        QStringList categories;
        for (int i = 0; i < editor.lwCategories->count(); ++i)
            categories.append(editor.lwCategories->item(i)->text());
        // Compared unsorted, so the order in the list is checked too: Edit comes before File
        // although the File menu was created first. The names come from the titles without the
        // ampersand, with "Menu" or "Toolbar" added.
        QCOMPARE(categories, (QStringList{"Edit Menu", "File Menu", "Main Toolbar"}));
        QVERIFY(!editor.ksEditKey->isEnabled());
        QCOMPARE(editor.pbResetAll->toolTip(), QStringLiteral("Reset all hotkeys to their original values"));
        QVERIFY(SelectCategory(editor, QStringLiteral("File Menu")));
        QCOMPARE(ListedCommands(editor), (QStringList{"New", "Plain"}));
        QVERIFY(SelectCommand(editor, QStringLiteral("action_New")));
        QVERIFY(editor.ksEditKey->isEnabled());
        QCOMPARE(editor.ksEditKey->keySequence(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(editor.twCommands->selectedItems().first()->toolTip(0), QStringLiteral("tip of action_New"));
        // With no command selected there is nothing to assign a key to, so the entry has to be
        // disabled again, as it was when the editor opened.
        editor.twCommands->clearSelection();
        QVERIFY(!editor.ksEditKey->isEnabled());
    }

    // An empty status means the key is accepted, and shortcut is what the action holds afterwards.
    // In refused rows shortcut is the key held before: nothing for actionPlain, Ctrl+N for
    // action_New. F5 is accepted with no modifier while F4 is refused, and Shift alone does not
    // make a key acceptable, not even F5.
    void keys_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<Stroke>>("strokes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shortcut");
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("F5") << "actionPlain" << QList<Stroke>{{Qt::Key_F5, none}} << ""
                            << "F5";
        QTest::newRow("F4") << "actionPlain" << QList<Stroke>{{Qt::Key_F4, none}}
                            << "F4 uses an un-modified character key"
                            << "";
        QTest::newRow("Shift+F5") << "actionPlain" << QList<Stroke>{{Qt::Key_F5, Qt::ShiftModifier}}
                                  << "Shift+F5 uses an un-modified character key"
                                  << "";
        QTest::newRow("Ctrl+F4") << "actionPlain" << QList<Stroke>{{Qt::Key_F4, Qt::ControlModifier}} << ""
                                 << "Ctrl+F4";
        QTest::newRow("a letter") << "actionPlain" << QList<Stroke>{{Qt::Key_Q, none}}
                                  << "Q uses an un-modified character key"
                                  << "";
        // Typing the key a command already has is refused like any other taken key. The message
        // then names the command itself, and its shortcut stays as it was.
        QTest::newRow("its own key") << "action_New" << QList<Stroke>{{Qt::Key_N, Qt::ControlModifier}}
                                     << "Ctrl+N is already used by New"
                                     << "Ctrl+N";
        QTest::newRow("another command's key")
            << "actionPlain" << QList<Stroke>{{Qt::Key_O, Qt::ControlModifier}}
            << "Ctrl+O is already used by Open"
            << "";
        QTest::newRow("two combinations that pass")
            << "actionPlain" << QList<Stroke>{{Qt::Key_K, Qt::ControlModifier}, {Qt::Key_F5, none}} << ""
            << "Ctrl+K, F5";
        // Each combination has to pass by itself. Ctrl+K would do, but the bare F4 after it is
        // refused, so the whole sequence is turned down and actionPlain keeps no key at all. The
        // message quotes the full sequence, not just the part that failed.
        QTest::newRow("second combination fails")
            << "actionPlain" << QList<Stroke>{{Qt::Key_K, Qt::ControlModifier}, {Qt::Key_F4, none}}
            << "Ctrl+K, F4 uses an un-modified character key"
            << "";
        QTest::newRow("first combination fails")
            << "actionPlain" << QList<Stroke>{{Qt::Key_Q, Qt::ShiftModifier}, {Qt::Key_F5, none}}
            << "Shift+Q, F5 uses an un-modified character key"
            << "";
    }
    void keys()
    {
        QFETCH(QString, command);
        QFETCH(QList<Stroke>, strokes);
        QFETCH(QString, status);
        QFETCH(QString, shortcut);
        HotKeyEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(SelectCategory(editor, QStringLiteral("File Menu")));
        QVERIFY(SelectCommand(editor, command));
        editor.ksEditKey->setFocus();
        // Selecting the command put its present key in the entry, for instance Ctrl+N for
        // action_New. Clearing it makes the strokes start a new sequence. The spy is created after
        // this, so that it sees just the end of the typing.
        editor.ksEditKey->clear();
        QSignalSpy finished(editor.ksEditKey, &QKeySequenceEdit::editingFinished);
        for (const Stroke& stroke : strokes)
            QTest::keyClick(editor.ksEditKey, stroke.key, stroke.modifiers);
        // The sequence edit waits a moment after the last stroke in case another combination
        // follows, and then reports that editing is finished. The strokes are therefore sent
        // without a pause, and the result is checked after the signal; five seconds is the upper
        // limit.
        QVERIFY(finished.wait(5000));
        QCOMPARE(editor.lblStatus->text(), status);
        QAction* action = HotKeyManager::FindActionByName(command);
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        if (status.isEmpty())
        {
            // An accepted key has to arrive in three places: on the action, in the registry's
            // index and in the second column of the list. The column uses the native text, which
            // differs from the portable text on some platforms.
            QCOMPARE(HotKeyManager::FindActionByShortcut(action->shortcut()), action);
            QCOMPARE(editor.twCommands->selectedItems().first()->text(1),
                     action->shortcut().toString(QKeySequence::NativeText));
        }
        else
            QVERIFY(editor.ksEditKey->keySequence().isEmpty());
    }

    void leavingTheEntryChangesNothing()
    {
        HotKeyEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // A widget can have the keyboard focus only while its window is the active one, so without
        // this the focus checks below could not succeed.
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QVERIFY(SelectCategory(editor, QStringLiteral("File Menu")));
        QVERIFY(SelectCommand(editor, QStringLiteral("action_New")));
        QSignalSpy finished(editor.ksEditKey, &QKeySequenceEdit::editingFinished);
        editor.ksEditKey->setFocus();
        // The focus may rest on the sequence edit or on the line edit inside it, so either is
        // accepted.
        QTRY_VERIFY(editor.ksEditKey->hasFocus() || editor.ksEditKey->isAncestorOf(QApplication::focusWidget()));
        editor.leSearch->setFocus();
        QTRY_VERIFY(editor.leSearch->hasFocus());
        // Leaves time for a late signal to arrive before the count is compared with zero. Without
        // the pause the check could pass merely because it ran too early.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(editor.lblStatus->text(), QString());
        QCOMPARE(editor.ksEditKey->keySequence(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(window->Action("action_New")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    }

    // A command with a default needs an empty string in the file once its key is cleared. If the
    // member were left out, the default Ctrl+N would come back at the next load.
    void clearingADefaultWritesAnEmptyKey()
    {
        HotKeyEditor editor;
        QVERIFY(SelectCategory(editor, QStringLiteral("File Menu")));
        QVERIFY(SelectCommand(editor, QStringLiteral("action_New")));
        QTest::mouseClick(editor.pbClear, Qt::LeftButton);
        QCOMPARE(window->Action("action_New")->shortcut(), QKeySequence());
        editor.accept();
        QCOMPARE(ReadJson(HotKeyManager::HotkeysFilePath()), QStringLiteral(R"({"action_New": ""})"));
    }

    // Starts from both kinds of change: a key on a command that has no default, and a default that
    // was removed. Reset has to undo both, and since the file holds only what differs from the
    // defaults, OK then writes an empty object.
    void resetAllThenOkWritesNothingRemapped()
    {
        HotKeyManager::SetShortcut(window->Action("actionPlain"), QKeySequence(QStringLiteral("Ctrl+P")));
        HotKeyManager::SetShortcut(window->Action("action_Open"), QKeySequence());
        HotKeyEditor editor;
        RecordingBoxes boxes;
        boxes.yesNo = {true};
        QTest::mouseClick(editor.pbResetAll, Qt::LeftButton);
        QCOMPARE(boxes.Titles(), QStringList{"Are you sure?"});
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral(
                     "This will reset all shortcut keys back to their original values.\nAre you sure?"));
        QCOMPARE(window->Action("action_Open")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(window->Action("actionPlain")->shortcut(), QKeySequence());
        QTest::mouseClick(editor.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(ReadJson(HotKeyManager::HotkeysFilePath()), QStringLiteral("{}"));
    }

    void resetAllAnsweredNoChangesNothing()
    {
        HotKeyManager::SetShortcut(window->Action("actionPlain"), QKeySequence(QStringLiteral("Ctrl+P")));
        HotKeyEditor editor;
        RecordingBoxes boxes;
        boxes.yesNo = {false};
        QTest::mouseClick(editor.pbResetAll, Qt::LeftButton);
        QCOMPARE(window->Action("actionPlain")->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        // Cancelling must not write. init() removed the file, so its absence here shows that
        // neither the refused reset nor reject() saved anything.
        editor.reject();
        QVERIFY(!QFile::exists(HotKeyManager::HotkeysFilePath()));
    }

    void importAndExport_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("alpha");
        QTest::newRow("does not parse") << QByteArray("{\"actionAlpha\": ") << "Ctrl+1";
        QTest::newRow("remaps") << QByteArray(R"({"actionAlpha": "Ctrl+Shift+A"})") << "Ctrl+Shift+A";
    }
    void importAndExport()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, alpha);
        const QString in = dir.filePath(QStringLiteral("in.kwhk"));
        const QString out = dir.filePath(QStringLiteral("out.kwhk"));
        {
            // The file is closed, and its bytes flushed, at the end of this block, before the
            // import opens the same path.
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        HotKeyEditor editor;
        QStringList captions;
        // Stands in for the file dialog for both buttons and answers at once: the save request
        // gets the out path, the other gets the in path. It also records caption and filters, so
        // the two requests can be compared in the order they were made.
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int&)
            {
                captions.append(request.caption + QLatin1Char('|') + request.filters.join(QLatin1Char(';')));
                files = {request.mode == FileDialog_Save ? out : in};
                return true;
            });
        QTest::mouseClick(editor.pbImport, Qt::LeftButton);
        QCOMPARE(window->Action("actionAlpha")->shortcut().toString(QKeySequence::PortableText), alpha);
        QTest::mouseClick(editor.pbExport, Qt::LeftButton);
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(captions, (QStringList{"Import Hotkeys|Kerfwerks Hotkey file (*.kwhk)",
                                        "Export Hotkeys|Kerfwerks Hotkey file (*.kwhk)"}));
        // The export shows the state after the import. If the file did not parse, actionAlpha
        // still has its default Ctrl+1, so there is nothing to write; otherwise just the one
        // remapped command appears.
        QCOMPARE(ReadJson(out), alpha == QLatin1String("Ctrl+1")
                                    ? QStringLiteral("{}")
                                    : QStringLiteral(R"({"actionAlpha": "Ctrl+Shift+A"})"));
    }

    // While there is search text it decides what is listed. "alp" finds Alpha from the Edit menu
    // although File is selected, and changing to Main Toolbar does not alter that. Clearing the
    // text shows the category selected by then, hence Open and not the File commands.
    void searchHoldsTheList()
    {
        HotKeyEditor editor;
        QVERIFY(SelectCategory(editor, QStringLiteral("File Menu")));
        QTest::keyClicks(editor.leSearch, QStringLiteral("alp"));
        QCOMPARE(ListedCommands(editor), QStringList{"Alpha"});
        QVERIFY(SelectCategory(editor, QStringLiteral("Main Toolbar")));
        QCOMPARE(ListedCommands(editor), QStringList{"Alpha"});
        editor.leSearch->clear();
        QCOMPARE(ListedCommands(editor), QStringList{"Open"});
        // A search by object name.
        QTest::keyClicks(editor.leSearch, QStringLiteral("_new"));
        QCOMPARE(ListedCommands(editor), QStringList{"New"});
    }
};

QTEST_MAIN(TestHotKeyEditor)
#include "tst_hotkeyeditor.moc"
