// The hot-key registry over a small window of menus and tool bars: what is
// collected, hot-key files applied and written back (read with python3's
// json), the index by key sequence, the menu mnemonics an Alt key takes,
// and a save that runs out of disk.

#include "app/shell/HotKeyManager.h"

#include "CoreGui/foundation/SettingsFolder.h"

#include "support/FileSizeLimit.h"
#include "support/Python.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace
{
// A window with a File menu (and a sub-menu), an Edit menu, a main tool bar,
// the short arrange bar and a panel holding an action of its own.
struct Tree
{
    QMainWindow window;
    QMenuBar* bar = nullptr;
    QMenu* file = nullptr;
    QMenu* edit = nullptr;
    QMenu* sub = nullptr;
    QToolBar* main = nullptr;
    QToolBar* arrange = nullptr;
    QWidget* panel = nullptr;

    // As the action is a child of the window, Action() finds it there, whatever widget lists it.
    // One action can therefore be put in a second place later, as actionGroup is, without changing
    // its owner.
    QAction* Add(QWidget* owner, const char* name, const char* text, const char* keys = nullptr)
    {
        auto* action = new QAction(QString::fromUtf8(text), &window);
        action->setObjectName(QString::fromLatin1(name));
        if (keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        owner->addAction(action);
        return action;
    }

    Tree()
    {
        window.setObjectName(QStringLiteral("MainWindow"));
        bar = new QMenuBar(&window);
        bar->setObjectName(QStringLiteral("menuBar"));
        window.setMenuBar(bar);
        file = new QMenu(QStringLiteral("&File"), bar);
        file->setObjectName(QStringLiteral("menu_File"));
        bar->addMenu(file);
        edit = new QMenu(QStringLiteral("&Edit"), bar);
        edit->setObjectName(QStringLiteral("menuEdit"));
        bar->addMenu(edit);
        // Hangs below the File menu and not directly on the menu bar. Its action is expected under
        // menu_File, so collecting has to follow sub-menus and credit the top menu.
        sub = new QMenu(QStringLiteral("Prefs"), file);
        sub->setObjectName(QStringLiteral("menuFilePrefs"));
        file->addMenu(sub);
        main = new QToolBar(QStringLiteral("Main"), &window);
        main->setObjectName(QStringLiteral("tbMain"));
        window.addToolBar(main);
        arrange = new QToolBar(QStringLiteral("Arrange"), &window);
        arrange->setObjectName(QStringLiteral("tbArrangement"));
        window.addToolBar(arrange);
        // Neither a menu nor a tool bar, so its action belongs to no named category. It is still
        // expected in the registry, under the empty key.
        panel = new QWidget(&window);
        panel->setObjectName(QStringLiteral("panel"));

        Add(file, "action_New", "&New", "Ctrl+N");
        Add(file, "actionPlain", "Plain", nullptr);
        Add(file, "actionView_Style", "View Style:", nullptr);
        Add(sub, "actionExport_Prefs", "Export Prefs", "Ctrl+Alt+E");
        Add(edit, "actionA", "Alpha", "Ctrl+1");
        Add(edit, "actionB", "Beta", "Ctrl+2");
        Add(edit, "actionView_Wireframe_Coarse", "-  Wireframe / Coarse", nullptr);
        QAction* group = Add(edit, "actionGroup", "&Group", "Ctrl+G");
        // Puts the same action in a second owner. The arrange bar gives no category, so
        // actionGroup has to be found through the Edit menu, whereas actionOnlyArranged, which has
        // no other owner, is not registered.
        arrange->addAction(group);
        Add(arrange, "actionOnlyArranged", "Arranged", "Ctrl+Shift+R");
        Add(main, "action_Open", "&Open", "Ctrl+O");
        Add(panel, "actionPanel", "Panel thing", "Ctrl+Shift+Q");
        Add(&window, "actionTest_Fire_Corvane", "Test Fire", "Ctrl+Alt+F");
    }

    QAction* Action(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }
};

// The file read back by python3, keys sorted, compact.
QString ReadJson(const QString& path)
{
    QByteArray out;
    QString error;
    // The path is sent on standard input, which avoids quoting it in the script. An error comes
    // back as text that cannot equal the expected JSON, so the failing comparison shows its cause.
    if (!RunPython(QStringLiteral(
                       "import json, sys\n"
                       "print(json.dumps(json.load(open(sys.stdin.readline().strip())), sort_keys=True))"),
                   path.toUtf8() + '\n', out, error))
        return QStringLiteral("python failed: ") + error;
    return QString::fromUtf8(out).trimmed();
}

// True when the file opened and write() took every byte. The file is closed on return, so the code
// under test can open it straight away.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty; a lost file then
    // fails the comparison with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
} // namespace

// Each test runs on a new window registered with HotKeyManager, whose state is static and so
// shared by all of them. init() and cleanup() keep the tests apart by removing the settings file,
// registering the new window and clearing the registry afterwards. Most checks go through a lookup
// or a saved file as well as the action, because the shortcut and the index have to agree.
class TestHotKeys : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString previousFolder;
    std::unique_ptr<Tree> tree;

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        previousFolder = SettingsFolder();
        SetSettingsFolder(dir.path());
    }
    void cleanupTestCase() { SetSettingsFolder(previousFolder); }

    void init()
    {
        // Registration reads this file and applies it, so it has to be gone before RegisterActions
        // or a test could start with another test's keys.
        QFile::remove(HotKeyManager::HotkeysFilePath());
        tree = std::make_unique<Tree>();
        HotKeyManager::RegisterActions(&tree->window);
    }
    void cleanup()
    {
        // Comes before the window is destroyed, so that the registry is not left with actions that
        // no longer exist.
        HotKeyManager::Clear();
        tree.reset();
    }

    void collected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("category");
        QTest::newRow("menu action") << "action_New" << true << "menu_File";
        QTest::newRow("sub-menu action counts for its top menu")
            << "actionExport_Prefs" << true << "menu_File";
        QTest::newRow("tool bar action") << "action_Open" << true << "tbMain";
        QTest::newRow("held by the arrange bar and a menu") << "actionGroup" << true << "menuEdit";
        QTest::newRow("held only by the arrange bar") << "actionOnlyArranged" << false << "";
        QTest::newRow("view style label") << "actionView_Style" << false << "";
        QTest::newRow("partner test fire") << "actionTest_Fire_Corvane" << false << "";
        QTest::newRow("panel action") << "actionPanel" << true << "";
    }
    void collected()
    {
        QFETCH(QString, name);
        QFETCH(bool, registered);
        QFETCH(QString, category);
        QAction* action = tree->window.findChild<QAction*>(name);
        QVERIFY(action);
        // Comparing the equality with registered lets one line serve both kinds of row: where
        // registered is false, the lookup must not return this action. The same form is used for
        // the shortcut index below.
        QCOMPARE(HotKeyManager::FindActionByName(name) == action, registered);
        QCOMPARE(HotKeyManager::RegisteredActions().contains(action), registered);
        // A default counts only for a registered action that has a key. actionOnlyArranged has
        // Ctrl+Shift+R but is not registered, so the answer for it is false.
        QCOMPARE(HotKeyManager::HasDefaultShortcut(action), registered && !action->shortcut().isEmpty());
        if (!action->shortcut().isEmpty())
            QCOMPARE(HotKeyManager::FindActionByShortcut(action->shortcut()) == action, registered);
        const auto& categories = HotKeyManager::Categories();
        bool found = false;
        // Looks through every category and not just the expected one. An action listed in a second
        // category would fail the key comparison there, which is how actionGroup is shown to
        // belong to menuEdit alone.
        for (const auto& [key, entry] : categories)
        {
            if (entry->actions.contains(name))
            {
                QCOMPARE(key, category);
                found = true;
            }
        }
        QCOMPARE(found, registered);
        QVERIFY(categories.find(QStringLiteral("tbArrangement")) == categories.end());
    }

    // Each row goes from file to shortcut to saved file. The saved text holds only differences
    // from the defaults, so it need not equal the input: the number 5 removes the key and is
    // written back as an empty string, and Ctrl+N for action_New is its default and is not written
    // at all.
    void applied_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("saved");
        QTest::newRow("empty text removes") << QByteArray(R"({"action_New": ""})") << "action_New"
                                            << ""
                                            << R"({"action_New": ""})";
        QTest::newRow("a number removes") << QByteArray(R"({"action_New": 5})") << "action_New"
                                          << ""
                                          << R"({"action_New": ""})";
        QTest::newRow("a boolean removes") << QByteArray(R"({"action_New": true})") << "action_New"
                                           << ""
                                           << R"({"action_New": ""})";
        QTest::newRow("remapped") << QByteArray(R"({"action_New": "Ctrl+Shift+N"})") << "action_New"
                                  << "Ctrl+Shift+N"
                                  << R"({"action_New": "Ctrl+Shift+N"})";
        QTest::newRow("two combinations") << QByteArray(R"({"actionA": "Ctrl+K, Ctrl+L"})") << "actionA"
                                          << "Ctrl+K, Ctrl+L"
                                          << R"({"actionA": "Ctrl+K, Ctrl+L"})";
        QTest::newRow("no default, given a key")
            << QByteArray(R"({"actionPlain": "Ctrl+P"})") << "actionPlain"
            << "Ctrl+P"
            << R"({"actionPlain": "Ctrl+P"})";
        QTest::newRow("set back to its default") << QByteArray(R"({"action_New": "Ctrl+N"})") << "action_New"
                                                 << "Ctrl+N"
                                                 << "{}";
        // actionNowhere does not exist, and actionView_Style exists in the window but is not
        // registered. Both are skipped without stopping the load, so actionB still gets Ctrl+M,
        // and neither name appears in the saved file.
        QTest::newRow("unknown names are passed over")
            << QByteArray(R"({"actionNowhere": "Ctrl+J", "actionView_Style": "Ctrl+J", "actionB": "Ctrl+M"})")
            << "actionB"
            << "Ctrl+M"
            << R"({"actionB": "Ctrl+M"})";
        QTest::newRow("a root that is no object") << QByteArray(R"(["action_New"])") << "action_New"
                                                  << "Ctrl+N"
                                                  << "{}";
    }
    void applied()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, shortcut);
        QFETCH(QString, saved);
        QVERIFY(WriteFile(Path("in.json"), file));
        // Loading succeeds for every row, also for the one whose root is an array. That file is
        // valid JSON with nothing to apply, unlike a malformed one, which gives false.
        QVERIFY(HotKeyManager::LoadHotkeysFile(Path("in.json")));
        QAction* action = HotKeyManager::FindActionByName(name);
        QVERIFY(action);
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(tree->Action("actionView_Style")->shortcut(), QKeySequence());
        QVERIFY(HotKeyManager::SaveHotkeysFile(Path("out.json")));
        QCOMPARE(ReadJson(Path("out.json")), saved);
    }

    void unreadableFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("malformed") << QByteArray(R"({"action_New": "")");
        // Empty bytes mean that no file is written. The test removes any bad.json left by the row
        // before, so the load meets a path that does not exist.
        QTest::newRow("missing") << QByteArray();
    }
    void unreadableFilesChangeNothing()
    {
        QFETCH(QByteArray, file);
        QFile::remove(Path("bad.json"));
        if (!file.isEmpty())
            QVERIFY(WriteFile(Path("bad.json"), file));
        QVERIFY(!HotKeyManager::LoadHotkeysFile(Path("bad.json")));
        QCOMPARE(tree->Action("action_New")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    }

    // A file may give one sequence to two commands. Both actions take Ctrl+K, but the index
    // returns a single action for a sequence, and here that is actionB. The old keys have to leave
    // the index as well, or Ctrl+1 would still look taken.
    void oneSequenceForTwoMembers()
    {
        QVERIFY(WriteFile(Path("same.json"), R"({"actionB": "Ctrl+K", "actionA": "Ctrl+K"})"));
        QVERIFY(HotKeyManager::LoadHotkeysFile(Path("same.json")));
        QCOMPARE(tree->Action("actionA")->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        QCOMPARE(tree->Action("actionB")->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
        QCOMPARE(HotKeyManager::FindActionByShortcut(QKeySequence(QStringLiteral("Ctrl+K"))),
                 tree->Action("actionB"));
        // Their old keys are free again.
        QVERIFY(!HotKeyManager::FindActionByShortcut(QKeySequence(QStringLiteral("Ctrl+1"))));
        // Several actions have no shortcut, yet looking up the empty sequence must not return one
        // of them.
        QVERIFY(!HotKeyManager::FindActionByShortcut(QKeySequence()));
    }

    void registrationAppliesTheSettingsFile()
    {
        QVERIFY(WriteFile(HotKeyManager::HotkeysFilePath(), R"({"action_New": "Ctrl+Alt+N"})"));
        Tree other;
        HotKeyManager::RegisterActions(&other.window);
        QCOMPARE(other.Action("action_New")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+N")));
        // The default is the form's key, not the file's.
        QCOMPARE(HotKeyManager::DefaultShortcut(other.Action("action_New")),
                 QKeySequence(QStringLiteral("Ctrl+N")));
        // The local window goes away at the end of this method. Registering the test's own window
        // again makes the registry let go of the local one's actions first.
        HotKeyManager::RegisterActions(&tree->window);
    }

    // Covers the three ways to differ from a default: a key removed, a key added where there was
    // none, and a key replaced. The reset has to bring the index along too: Ctrl+1 finds actionA
    // again and Ctrl+9 finds nothing.
    void resetThenSaveWritesNoMembers()
    {
        HotKeyManager::SetShortcut(tree->Action("action_New"), QKeySequence());
        HotKeyManager::SetShortcut(tree->Action("actionPlain"), QKeySequence(QStringLiteral("F6")));
        HotKeyManager::SetShortcut(tree->Action("actionA"), QKeySequence(QStringLiteral("Ctrl+9")));
        HotKeyManager::RestoreDefaultShortcuts();
        QCOMPARE(tree->Action("action_New")->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        QCOMPARE(tree->Action("actionPlain")->shortcut(), QKeySequence());
        QCOMPARE(HotKeyManager::FindActionByShortcut(QKeySequence(QStringLiteral("Ctrl+1"))),
                 tree->Action("actionA"));
        QVERIFY(!HotKeyManager::FindActionByShortcut(QKeySequence(QStringLiteral("Ctrl+9"))));
        QVERIFY(HotKeyManager::SaveHotkeysFile(Path("reset.json")));
        QCOMPARE(ReadJson(Path("reset.json")), QStringLiteral("{}"));
    }

    // The File menu gives up its mnemonic just for Alt+F with no further modifier, since both
    // would answer to the same keys. Position does not matter: in "Ctrl+K, Alt+F" the second
    // combination is enough. Ctrl+F, Alt+Shift+F and Alt+G leave "&File" as it is.
    void mnemonics_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("title");
        QTest::newRow("Alt+F takes the File mnemonic") << "Alt+F"
                                                       << "File";
        QTest::newRow("Ctrl+F") << "Ctrl+F"
                                << "&File";
        QTest::newRow("Alt+Shift+F") << "Alt+Shift+F"
                                     << "&File";
        QTest::newRow("second combination Alt+F") << "Ctrl+K, Alt+F"
                                                  << "File";
        QTest::newRow("Alt with another letter") << "Alt+G"
                                                 << "&File";
    }
    void mnemonics()
    {
        QFETCH(QString, keys);
        QFETCH(QString, title);
        HotKeyManager::SetShortcut(tree->Action("actionA"), QKeySequence(keys));
        HotKeyManager::UpdateMenuMnemonics(tree->bar);
        QCOMPARE(tree->file->title(), title);
        QCOMPARE(tree->edit->title(), QStringLiteral("&Edit"));
        if (title == QLatin1String("File"))
            QCOMPARE(tree->file->property("OldTitle").toString(), QStringLiteral("&File"));
        // Once the key goes elsewhere the mnemonic comes back.
        HotKeyManager::SetShortcut(tree->Action("actionA"), QKeySequence(QStringLiteral("Ctrl+7")));
        HotKeyManager::UpdateMenuMnemonics(tree->bar);
        QCOMPARE(tree->file->title(), QStringLiteral("&File"));
    }

    void displayTextsAndSearch()
    {
        QCOMPARE(HotKeyManager::ActionDisplayText(tree->Action("action_New")), QStringLiteral("New"));
        // The text "-  Wireframe / Coarse" loses its leading dash and spaces, while the slash
        // inside it stays.
        QCOMPARE(HotKeyManager::ActionDisplayText(tree->Action("actionView_Wireframe_Coarse")),
                 QStringLiteral("Wireframe / Coarse"));
        // Upper-case ALPHA finds the text "Alpha" and lower-case export_prefs finds the object
        // name actionExport_Prefs, so case is ignored in both. "arranged" would match
        // actionOnlyArranged, but the search covers registered actions only.
        const QList<QAction*> byText = HotKeyManager::SearchActions(QStringLiteral("ALPHA"));
        QCOMPARE(byText, QList<QAction*>{tree->Action("actionA")});
        const QList<QAction*> byName = HotKeyManager::SearchActions(QStringLiteral("export_prefs"));
        QCOMPARE(byName, QList<QAction*>{tree->Action("actionExport_Prefs")});
        QVERIFY(HotKeyManager::SearchActions(QStringLiteral("arranged")).isEmpty());
    }

    void failedSaveKeepsTheOldFile()
    {
        const QByteArray old = "{\n    \"action_New\": \"Ctrl+Shift+N\"\n}\n";
        QVERIFY(WriteFile(Path("kept.json"), old));
        HotKeyManager::SetShortcut(tree->Action("actionPlain"),
                                   QKeySequence(QStringLiteral("Ctrl+Alt+Shift+P")));
        HotKeyManager::SetShortcut(tree->Action("actionA"), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+A")));
        // Starts as true so that the check below can pass only through the value SaveHotkeysFile
        // returns.
        bool saved = true;
        {
            // The two long shortcuts make the output larger than this limit, so the write cannot
            // complete. The limit lasts until the end of the block, which leaves the reading of
            // the old file and the next save unaffected by it.
            FileSizeLimit limit(10);
            QVERIFY(limit.Ok());
            saved = HotKeyManager::SaveHotkeysFile(Path("kept.json"));
        }
        QVERIFY(!saved);
        QCOMPARE(ReadBytes(Path("kept.json")), old);
        // A folder that does not exist has to be reported as a failed save too.
        QVERIFY(!HotKeyManager::SaveHotkeysFile(dir.filePath(QStringLiteral("no/such/folder/x.json"))));
    }
};

QTEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"
