// The pre-release preferences transfer and the preferences import: when
// they ask, what the copy adds and keeps, and what the import returns. The
// release folder is a temporary configuration folder; boxes and the file
// dialog are scripted.

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "app/shell/PrefsTransfer.h"

#include "support/BoxRecorder.h"
#include "support/WidgetFakes.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace
{
// Answers every question with Yes.
class YesBoxes : public BoxRecorder
{
public:
    // The base class records the box first and its answer is dropped. One default is noted per
    // call, so defaults[0] belongs to the first box shown, defaults[1] to the second.
    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question, bool defaultYes,
                 QWidget* parent) override
    {
        BoxRecorder::Message(title, text, picture, question, defaultYes, parent);
        defaults.append(defaultYes);
        return true;
    }
    QList<bool> defaults;
};

// Creates the folders on the way, so a test can write "themes/theme.ini" into a release folder
// that does not exist yet.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker text, which keeps it apart from an empty file in a
// comparison.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The files and links below `root`, each file with a digest of its content.
QStringList Snapshot(const QString& root)
{
    QStringList entries;
    // Hidden files count too, so an unwanted copy of one would show. Links to folders are not
    // followed, so a link back up the tree cannot make the walk endless. Folders as such are not
    // listed: a tree of empty folders gives an empty list.
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QString line = QDir(root).relativeFilePath(path);
        // A link is listed by name alone, since reading it would digest the content of its target.
        if (it.fileInfo().isFile() && !it.fileInfo().isSymLink())
            line += QLatin1Char(' ') +
                    QString::fromLatin1(QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Md5).toHex());
        entries.append(line);
    }
    // The iterator promises no order. Sorting makes two snapshots of the same tree equal.
    entries.sort();
    return entries;
}

// The transfer in a process of its own, started with the arguments the
// parent gives: "--current <folder>" sets the settings folder, anything else
// (such as "--prefsdir <folder>") stays for the program to read. Prints the
// number of boxes it showed, answering Yes to each.
int TransferChild(int argc, char** argv)
{
    // The application object must exist before arguments() can be asked for the command line.
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype current = arguments.indexOf(QStringLiteral("--current"));
    // A "--current" at the very end has no folder after it and is ignored.
    if (current >= 0 && current + 1 < arguments.size())
        SetSettingsFolder(arguments.at(current + 1));
    YesBoxes boxes;
    TransferReleasePreferences(false);
    // The parent compares the whole standard output with this line, so nothing else may be printed
    // there.
    std::printf("BOXES %d\n", int(boxes.boxes.size()));
    return 0;
}

// A recorded box is one string: picture, title and text, separated by " | ". The comparison is
// exact, line breaks included.
const QString kQuestion = QStringLiteral(
    "information | Preferences Transfer | You appear to be running a pre-release version of Kerfwerks without "
    "existing preferences.\n\nHowever we have detected preferences from a release version.\n\nWould you like "
    "those release preferences transfered to this pre-release version?");
} // namespace

class TestPrefsTransfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Resolved again on each call, so it follows the environment that init sets.
    QString Release() const { return ResolveSettingsFolder(true); }
    QString Current() const { return m_dir->filePath(QStringLiteral("prerelease")); }

private slots:
    void init()
    {
        // Each test function, and each data row, starts with an empty folder; assigning the new
        // one deletes the previous one with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Moves the configuration folder into the temporary one. This has to come before the first
        // call of Release().
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
        // A value inherited from the caller's environment would count as a folder already given,
        // and the transfer would never be offered.
        qunsetenv("KW_SETTINGSFOLDER");
        // Stops the test before anything is written if the release folder does not lie in the
        // temporary folder, which protects the real preferences of the user running it.
        QVERIFY(Release().startsWith(m_dir->path()));
        // The copy does nothing without an existing target, so the pre-release folder is created
        // here.
        QVERIFY(QDir().mkpath(Current()));
        SetSettingsFolder(Current());
    }

    void cleanup()
    {
        // cleanup runs after a failed test too. The variable would otherwise outlive the row that
        // set it, and the current project would still point to a local object of the finished
        // test.
        qunsetenv("KW_SETTINGSFOLDER");
        SetCurrentProject(nullptr);
    }

    void neverAsks_data()
    {
        // Each row changes a single thing in a setup that would otherwise be offered the transfer.
        // The first row leaves the folders as prepared and differs only in the argument.
        QTest::addColumn<bool>("releaseBuild");
        QTest::addColumn<QString>("situation");
        QTest::newRow("release build") << true << "";
        QTest::newRow("settings folder given") << false << "given";
        QTest::newRow("pre-release has prefs.ini") << false << "own prefs";
        QTest::newRow("release has no prefs.ini") << false << "no release prefs";
        QTest::newRow("pre-release has a backup") << false << "backup";
        QTest::newRow("same folder") << false << "same";
    }

    void neverAsks()
    {
        QFETCH(bool, releaseBuild);
        QFETCH(QString, situation);
        QVERIFY(WriteFile(Release() + QStringLiteral("/prefs.ini"), "release prefs"));
        QVERIFY(WriteFile(Release() + QStringLiteral("/themes/theme.ini"), "dark"));
        if (situation == QLatin1String("given"))
            qputenv("KW_SETTINGSFOLDER", QFile::encodeName(Current()));
        else if (situation == QLatin1String("own prefs"))
            QVERIFY(WriteFile(Current() + QStringLiteral("/prefs.ini"), "own"));
        else if (situation == QLatin1String("no release prefs"))
            QVERIFY(QFile::remove(Release() + QStringLiteral("/prefs.ini")));
        else if (situation == QLatin1String("backup"))
            QVERIFY(WriteFile(Current() + QStringLiteral("/backup/prefs/20240101_120000.kwprefs"), "{}"));
        else if (situation == QLatin1String("same"))
            SetSettingsFolder(Release());
        // Taken after the situation is set up, so a difference can only come from the transfer. It
        // covers both folders, as both lie below m_dir.
        const QStringList before = Snapshot(m_dir->path());
        // Answering Yes makes the test stricter: a question asked by mistake would also lead to
        // copied files.
        YesBoxes boxes;
        TransferReleasePreferences(releaseBuild);
        QCOMPARE(boxes.boxes, QStringList());
        QCOMPARE(Snapshot(m_dir->path()), before);
    }

    void releaseBuildOfThisProgramNeverAsks()
    {
        QVERIFY(WriteFile(Release() + QStringLiteral("/prefs.ini"), "release prefs"));
        YesBoxes boxes;
        // Without an argument the function uses the default for this build, which has to count as
        // a release build here.
        TransferReleasePreferences();
        QCOMPARE(boxes.boxes, QStringList());
        QVERIFY(!QFileInfo::exists(Current() + QStringLiteral("/prefs.ini")));
    }

    void declinedLeavesBothFolders()
    {
        QVERIFY(WriteFile(Release() + QStringLiteral("/prefs.ini"), "release prefs"));
        const QStringList before = Snapshot(m_dir->path());
        BoxRecorder boxes; // answers No
        TransferReleasePreferences(false);
        // The question is the only box; after a No there is no closing message.
        QCOMPARE(boxes.boxes, QStringList{kQuestion});
        QCOMPARE(Snapshot(m_dir->path()), before);
    }

    void transferAddsAndKeeps()
    {
        const QString release = Release();
        // Three kinds of files follow. Those only in the release folder must be added, theme.ini
        // and hotkeys.json exist on both sides with different content and must keep the
        // pre-release one, and the hidden file must stay behind.
        QVERIFY(WriteFile(release + QStringLiteral("/prefs.ini"), "release prefs"));
        QVERIFY(WriteFile(release + QStringLiteral("/themes/theme.ini"), "release theme"));
        QVERIFY(WriteFile(release + QStringLiteral("/themes/mine.json"), "{}"));
        // A folder name with dots in it, which must still be treated as a folder and copied with
        // its content.
        QVERIFY(WriteFile(release + QStringLiteral("/v2.1.presets/image.kwimg"), "presets"));
        QVERIFY(WriteFile(release + QStringLiteral("/hotkeys.json"), "release keys"));
        QVERIFY(WriteFile(release + QStringLiteral("/.hidden"), "hidden"));
        // A link back up the tree, and one to a folder elsewhere.
        QVERIFY(QFile::link(QStringLiteral(".."), release + QStringLiteral("/themes/loop")));
        // This file is reachable from the release folder only through the link made next, so
        // following that link would bring it into the copy.
        QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("outside/secret.txt")), "outside"));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("outside")), release + QStringLiteral("/linked")));
        QVERIFY(WriteFile(Current() + QStringLiteral("/themes/theme.ini"), "my theme"));
        QVERIFY(WriteFile(Current() + QStringLiteral("/hotkeys.json"), "my keys"));

        YesBoxes boxes;
        TransferReleasePreferences(false);
        // The count is checked first because a failing QCOMPARE leaves the function, so the
        // indexes below stay in range.
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes[0], kQuestion);
        QCOMPARE(boxes.defaults[0], false); // No is the default
        // The three texts go into one arg() call, which fills all places in a single pass; a
        // percent sign followed by a digit in a path is not taken for a place.
        QCOMPARE(boxes.boxes[1],
                 QStringLiteral("information | Preferences Transfer | Preferences have been transfered from: "
                                "\n\n%1 \nto \n%2 \n\n%3 will now continue to launch with these preferences.")
                     .arg(QDir(release).absolutePath(), QDir(Current()).absolutePath(), QStringLiteral("Kerfwerks")));

        QCOMPARE(ReadFile(Current() + QStringLiteral("/prefs.ini")), QByteArray("release prefs"));
        QCOMPARE(ReadFile(Current() + QStringLiteral("/themes/theme.ini")), QByteArray("my theme"));
        QCOMPARE(ReadFile(Current() + QStringLiteral("/hotkeys.json")), QByteArray("my keys"));
        QCOMPARE(ReadFile(Current() + QStringLiteral("/themes/mine.json")), QByteArray("{}"));
        QCOMPARE(ReadFile(Current() + QStringLiteral("/v2.1.presets/image.kwimg")), QByteArray("presets"));
        QVERIFY(!QFileInfo::exists(Current() + QStringLiteral("/.hidden")));
        QVERIFY(!QFileInfo::exists(Current() + QStringLiteral("/themes/loop")));
        QVERIFY(!QFileInfo::exists(Current() + QStringLiteral("/linked")));
        // Only these reached the pre-release folder: the release folder was
        // walked once, not again through the link.
        QStringList names;
        // Cuts the digest off an entry by taking the part before the first space. This works
        // because no file name used here contains one.
        for (const QString& entry : Snapshot(Current()))
            names.append(entry.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(names, (QStringList{"hotkeys.json", "prefs.ini", "themes/mine.json", "themes/theme.ini",
                                     "v2.1.presets/image.kwimg"}));
    }

    // Started with "--prefsdir": the folder was chosen, nothing is offered.
    // The same folder set without the argument is offered the transfer.
    void prefsDirArgumentNeverAsks_data()
    {
        // The unknown option leaves the child's settings folder to be read from its command line.
        // With "--current" the child sets the folder itself and shows two boxes, the question and
        // the closing message.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("--prefsdir") << "--prefsdir" << QByteArray("BOXES 0\n");
        QTest::newRow("without it") << "--current" << QByteArray("BOXES 2\n");
    }

    void prefsDirArgumentNeverAsks()
    {
        QFETCH(QString, option);
        QFETCH(QByteArray, printed);
        QVERIFY(WriteFile(Release() + QStringLiteral("/prefs.ini"), "release prefs"));
        // A separate process is needed because the option is read from the program's own command
        // line, which cannot be changed for the running test.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child must resolve the same release folder as this process, and must not find a
        // settings folder given by the environment.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("KW_SETTINGSFOLDER"));
        child.setProcessEnvironment(env);
        // Error output goes to the test's own log, so warnings cannot mix with the line that is
        // compared.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same executable. "--transfer-child" has to come first, since main looks for
        // it only in the first argument.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--transfer-child"), option, Current()});
        // Waits up to two minutes. It also fails if the child could not be started, so the exit
        // code below belongs to a finished run.
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), printed);
        // The child answers Yes, so prefs.ini arrives exactly in the run where the transfer was
        // offered.
        QCOMPARE(QFileInfo::exists(Current() + QStringLiteral("/prefs.ini")), option == QLatin1String("--current"));
    }

    // A missing target is not created, and a missing source adds nothing to an existing target.
    void copyNeedsBothFolders()
    {
        QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("src/a.txt")), "a"));
        CopyFolderContents(m_dir->filePath(QStringLiteral("src")), m_dir->filePath(QStringLiteral("missing")));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing"))));
        CopyFolderContents(m_dir->filePath(QStringLiteral("nothing")), Current());
        QCOMPARE(Snapshot(Current()), QStringList());
    }

    void importRefusedWithProject()
    {
        Project project;
        // The path is what makes the project count as active: importChoices sets a project without
        // one and the import goes ahead. The file itself need not exist.
        project.filePath = QStringLiteral("/tmp/open.kwrk");
        SetCurrentProject(&project);
        BoxRecorder boxes;
        ScriptedFileDialog dialog;
        // A reply is ready, so a dialog opened by mistake would return a file. The empty request
        // list at the end shows that the refusal comes before the dialog.
        dialog.Reply({QStringLiteral("/tmp/x.kwprefs")});
        QCOMPARE(ImportPreferences(true), QString());
        QCOMPARE(boxes.boxes, QStringList{QStringLiteral(
                                  "critical | Import Preferences | You may not import preferences with an active "
                                  "project. Please select File > New from the menu and try again.")});
        QVERIFY(dialog.requests.isEmpty());
    }

    void importChoices_data()
    {
        // The column "yes" is the answer a question would get, "asked" whether one is expected. In
        // "preferences, No" the question is shown, the answer is No and the result is empty. In
        // "bundle" the answer would also be No, yet the path comes back, because no question is
        // asked.
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("asked");
        QTest::newRow("preferences, Yes") << QStringList{"/p/x.kwprefs"} << true << true << "/p/x.kwprefs" << true;
        QTest::newRow("preferences, No") << QStringList{"/p/x.kwprefs"} << true << false << "" << true;
        QTest::newRow("preferences, no question") << QStringList{"/p/x.kwprefs"} << false << false << "/p/x.kwprefs"
                                                  << false;
        QTest::newRow("other letter case") << QStringList{"/p/x.KWPREFS"} << true << false << "/p/x.KWPREFS" << false;
        QTest::newRow("bundle") << QStringList{"/p/b.kwzip"} << true << false << "/p/b.kwzip" << false;
        QTest::newRow("vendor bundle") << QStringList{"/p/v.kwvendor"} << true << false << "/p/v.kwvendor" << false;
        // Cancelling ends the import before the question, even though asking is on and the answer
        // would be Yes.
        QTest::newRow("cancelled") << QStringList{} << true << true << "" << false;
    }

    void importChoices()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, ask);
        QFETCH(bool, yes);
        QFETCH(QString, result);
        QFETCH(bool, asked);
        Project empty;
        SetCurrentProject(&empty);
        // The plain recorder answers No, the derived one Yes; both are used through the base
        // class.
        std::unique_ptr<BoxRecorder> boxes = yes ? std::make_unique<YesBoxes>() : std::make_unique<BoxRecorder>();
        ScriptedFileDialog dialog;
        // With no reply scripted, the dialog behaves as cancelled.
        if (!chosen.isEmpty())
            dialog.Reply(chosen);
        QCOMPARE(ImportPreferences(ask), result);
        // Exactly one dialog is expected in each row, the cancelled one included; the check also
        // guards the first() below.
        QCOMPARE(dialog.requests.size(), 1);
        const FileDialogRequest& request = dialog.requests.first();
        QCOMPARE(request.caption, QStringLiteral("Import Prefences"));
        QCOMPARE(request.filters, QStringList{QStringLiteral("Kerfwerks Preferences (*.kwprefs *.kwzip *.kwvendor)")});
        QCOMPARE(request.folder, DocumentsFolder());
        QCOMPARE(request.mode, int(FileDialog_Open));
        if (asked)
            QCOMPARE(boxes->boxes, QStringList{QStringLiteral(
                                       "warning | Import Preferences | Current preferences will be overwritten. Continue?")});
        else
            QCOMPARE(boxes->boxes, QStringList());
    }
};

int main(int argc, char** argv)
{
    // Decided before anything else is created: the child builds its own application object, a
    // process may have only one, and the test runner does not know this argument.
    if (argc >= 2 && std::strcmp(argv[1], "--transfer-child") == 0)
        return TransferChild(argc, argv);
    QApplication app(argc, argv);
    TestPrefsTransfer test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_prefstransfer.moc"
