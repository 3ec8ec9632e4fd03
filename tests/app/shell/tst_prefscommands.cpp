// The preferences-file commands on a bare form, without the window: a
// preferences file replaces "prefs.ini" after the window's values are saved
// and the window follows it, anything else is refused with the file left
// alone; export writes the saved preferences where the user chose; the
// settings folder opens on the desktop.

#include "app/shell/PrefsCommands.h"

#include "app/shell/PrefsCommandsWindow.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "widgets/FileDialog.h"

#include "support/WidgetFakes.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Stands in for the desktop's file manager. While an object of this class lives, QDesktopServices
// passes URLs with the "file" scheme to Open, which only notes them. Qt finds the slot by the name
// given at registration, so Open must stay a slot under that name.
class FolderUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;
    FolderUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // The registration holds for the whole process, so it ends with the object and later file URLs
    // go to the platform again.
    ~FolderUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

namespace
{
// Both calls go into one list, so a test can compare their order as well as whether they happened.
// The widget is borrowed, not owned.
class FakePrefsCommandsWindow : public PrefsCommandsWindow
{
public:
    explicit FakePrefsCommandsWindow(QWidget* widget) : widget(widget) {}
    QWidget* Widget() override { return widget; }
    void StoreWindowValues() override { calls << QStringLiteral("StoreWindowValues"); }
    void ApplyPreferences() override { calls << QStringLiteral("ApplyPreferences"); }

    QWidget* widget;
    QStringList calls;
};

// An unreadable file gives the same empty array as an empty one.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly empties an existing file first. The file is closed when the function returns, so the
// bytes can be read back at once.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A settings folder and preferences of the test's own, the form on a plain
// main window and the commands wired to it by name.
struct Rig
{
    // The members are destroyed in reverse order: the commands go before the window they refer to,
    // and the temporary folder is removed last.
    QTemporaryDir settings;
    QString previousFolder;
    AppPrefs prefs;
    QMainWindow mainWindow;
    Ui_MainWindow form;
    std::unique_ptr<FakePrefsCommandsWindow> window;
    std::unique_ptr<PrefsCommands> commands;

    Rig()
    {
        previousFolder = SettingsFolder();
        SetSettingsFolder(settings.path());
        SetAppPrefs(&prefs);
        form.setupUi(&mainWindow);
        window = std::make_unique<FakePrefsCommandsWindow>(&mainWindow);
        commands = std::make_unique<PrefsCommands>(*window, nullptr);
        // The wiring looks for the form's actions on the main window, so setupUi has to run before
        // it.
        ConnectControllerSlots(commands.get(), &mainWindow);
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while
    // prefs still exists.
    ~Rig()
    {
        SetAppPrefs(nullptr);
        SetSettingsFolder(previousFolder);
    }
    QString Path(const QString& name) const { return settings.filePath(name); }
};
} // namespace

class TestPrefsCommands : public QObject
{
    Q_OBJECT

private slots:
    void applyFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("preferences") << QByteArray(R"({"ToolButtonSize": 5})") << true;
        QTest::newRow("not JSON") << QByteArray("ToolButtonSize=5") << false;
        QTest::newRow("JSON, no object") << QByteArray("[5]") << false;
    }
    void applyFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, replaced);
        Rig rig;
        // The saved 2 differs from the 5 in the first row, so a replaced file can be told from one
        // left alone.
        rig.prefs.ToolButtonSize = 2;
        QVERIFY(rig.prefs.SaveToFile(PrefsFilePath()));
        const QByteArray before = Bytes(PrefsFilePath());
        const QString path = rig.Path(QStringLiteral("mine.kwprefs"));
        QVERIFY(Write(path, content));
        RecordingBoxes boxes;

        rig.commands->ApplyPrefsFile(path);

        if (replaced)
        {
            // The bytes are compared, so the chosen file has to arrive exactly as written and not
            // as a rewritten form of the same settings.
            QCOMPARE(Bytes(PrefsFilePath()), content);
            // The window's values are saved before the file replaces them.
            QCOMPARE(rig.window->calls, (QStringList{"StoreWindowValues", "ApplyPreferences"}));
            QVERIFY(boxes.boxes.isEmpty());
        }
        else
        {
            QCOMPARE(Bytes(PrefsFilePath()), before);
            QVERIFY(rig.window->calls.isEmpty());
            QCOMPARE(boxes.Titles(), QStringList{"Import Preferences"});
        }
    }

    // No file chosen: the current preferences are saved and re-applied.
    void applyNoFile()
    {
        Rig rig;
        rig.prefs.ToolButtonSize = 3;
        rig.commands->ApplyPrefsFile(QString());
        QCOMPARE(rig.window->calls, (QStringList{"StoreWindowValues", "ApplyPreferences"}));
        // A second object reads the file, so the 3 comes from disk and not from rig.prefs.
        AppPrefs saved;
        QCOMPARE(saved.LoadFromFile(PrefsFilePath()), 0);
        QCOMPARE(saved.ToolButtonSize, 3);
    }

    void exportFile_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("file chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void exportFile()
    {
        QFETCH(bool, chosen);
        Rig rig;
        rig.prefs.ToolButtonSize = 4;
        const QString target = rig.Path(QStringLiteral("out.kwprefs"));
        // The target already has content: a cancelled export must leave "old" there, a confirmed
        // one must overwrite it.
        QVERIFY(Write(target, "old"));
        QStringList asked;
        // Takes the place of the file dialog. It notes caption and filters, and its return value
        // says whether a file was chosen; files is filled only in that case.
        SetQtFileDialogRunner(
            [&](const FileDialogRequest& request, QStringList& files, int&)
            {
                asked.append(request.caption + QLatin1Char('|') + request.filters.join(QLatin1Char(';')));
                if (chosen)
                    files = {target};
                return chosen;
            });
        rig.form.actionExport_Prefs->trigger();
        // The runner refers to locals of this function. It is removed before the first check,
        // because a failing QCOMPARE returns at once and would leave it installed.
        SetQtFileDialogRunner(nullptr);
        QCOMPARE(asked, QStringList{"Export Prefences|Kerfwerks Preferences (*.kwprefs)"});
        if (!chosen)
        {
            QCOMPARE(Bytes(target), QByteArray("old"));
            QVERIFY(rig.window->calls.isEmpty());
            return;
        }
        // Exporting saves the window's values but has nothing new to apply, so ApplyPreferences
        // must not appear.
        QCOMPARE(rig.window->calls, QStringList{"StoreWindowValues"});
        QCOMPARE(Bytes(target), Bytes(PrefsFilePath()));
        AppPrefs exported;
        QCOMPARE(exported.LoadFromFile(target), 0);
        QCOMPARE(exported.ToolButtonSize, 4);
    }

    void openFolder()
    {
        Rig rig;
        // The handler has to be in place before the action is triggered, or the real desktop would
        // open the folder.
        FolderUrls desktop;
        rig.form.actionOpen_prefs_folder->trigger();
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(SettingsFolder())});
        // Ties the first comparison to the test's own folder, as both of its sides would follow a
        // changed settings folder.
        QCOMPARE(SettingsFolder(), rig.settings.path());
    }
};

QTEST_MAIN(TestPrefsCommands)
#include "tst_prefscommands.moc"
