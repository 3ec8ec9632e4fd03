// "prefs.ini" on disk: loading with retries, overlays and the fallback to
// the newest backup, the guarded save, copies out and back, and the
// start-up preferences file.

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"

#include "support/PrefsFixtures.h"
#include "support/Python.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// Truncates, so a shorter text leaves no tail of the one before it, and makes the parent folders,
// which the backups below rely on.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker text that no test writes, so it is not mistaken for
// an empty file.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Takes folders as well as files, and the open end of the pattern catches what a save might leave
// beside the file, such as "prefs.ini.new".
QStringList PrefsFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("prefs.ini*")},
                                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

int Count(const QStringList& lines, const QString& line)
{
    return int(std::count(lines.cbegin(), lines.cend(), line));
}
} // namespace

// Gives each test an empty settings folder and an empty program folder, so no real overlay file
// can slip in, and replaces waiting by a record of the waits asked for.
class TestPrefsFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<QTemporaryDir> program;
    std::unique_ptr<AppPrefs> live;
    // Milliseconds asked of the sleep hook, in the order of the calls.
    QList<int> sleeps;

    QString Settings(const QString& name) const { return settings->filePath(name); }
    QString Prefs() const { return Settings(QStringLiteral("prefs.ini")); }

private slots:
    void init()
    {
        settings = std::make_unique<QTemporaryDir>();
        program = std::make_unique<QTemporaryDir>();
        QVERIFY(settings->isValid() && program->isValid());
        SetSettingsFolder(settings->path());
        sleeps.clear();
        PrefsFileHooks hooks;
        // Returns at once. With real waiting, the 30 waits of 500 ms in
        // unreadableFileWaitsBetweenTries() would take 15 seconds.
        hooks.sleep = [this](int ms) { sleeps.append(ms); };
        hooks.programFolder = program->path();
        SetPrefsFileHooks(hooks);
        live = std::make_unique<AppPrefs>();
        SetAppPrefs(live.get());
    }

    void cleanup()
    {
        // The global pointers go before the objects behind them. The current device is cleared as
        // well, because overlays() sets it to a record on its own stack.
        SetAppPrefs(nullptr);
        SetCurrentDevice(nullptr);
        live.reset();
        SetPrefsFileHooks(PrefsFileHooks());
    }

    // A load without any file reports false and touches nothing: the spacing of 3 stays. Setting
    // it back to 10, the default, lets the whole object be compared with a fresh one, which shows
    // that no other saved field changed either.
    void noFileAndNoBackups()
    {
        MessageCapture capture;
        live->GridSpacing = 3.0f;
        QVERIFY(!LoadPrefsWithFallback());
        QCOMPARE(live->GridSpacing, 3.0f);
        live->GridSpacing = 10.0f;
        const AppPrefs fresh;
        QCOMPARE(SavedFields(*live), SavedFields(fresh));
        QVERIFY(PrefsFilesIn(settings->path()).isEmpty());
        QVERIFY(sleeps.isEmpty());
        // Missing is no reason to try again.
        QCOMPARE(Count(capture.Texts(), QStringLiteral("No preferences file found")), 1);
    }

    // LoadPrefs() alone gives up after three parse errors and leaves the live values. The variant
    // with the fallback then takes the newest backup by name, 20240102_080000, copies it over
    // "prefs.ini" byte for byte and loads it. The file of 2099 would win by name if its extension
    // did not rule it out.
    void notJsonTriesThreeTimesThenTheNewestBackup()
    {
        QVERIFY(WriteFile(Prefs(), "{ not json"));
        const QString backups = settings->filePath(QStringLiteral("backup/prefs"));
        QVERIFY(WriteFile(backups + QStringLiteral("/20240101_090000.kwprefs"), R"({"GridSpacing": 4})"));
        const QByteArray newest = R"({"GridSpacing": 6, "DefaultFontName": "Courier"})";
        QVERIFY(WriteFile(backups + QStringLiteral("/20240102_080000.kwprefs"), newest));
        // Not a backup: another pattern.
        QVERIFY(WriteFile(backups + QStringLiteral("/20990101_000000.txt"), R"({"GridSpacing": 9})"));

        MessageCapture capture;
        QVERIFY(!LoadPrefs());
        const int parseErrors = int(capture.DebugTexts().size());
        QCOMPARE(parseErrors, 3);
        QCOMPARE(live->GridSpacing, 10.0f);

        // Forgets the three errors above, so the positions checked below count from the second
        // load alone.
        capture.Clear();
        QVERIFY(LoadPrefsWithFallback());
        QCOMPARE(live->GridSpacing, 6.0f);
        QCOMPARE(live->DefaultFontName, QStringLiteral("Courier"));
        QCOMPARE(ReadFile(Prefs()), newest);
        const QStringList lines = capture.DebugTexts();
        const QString path =
            QFileInfo(backups + QStringLiteral("/20240102_080000.kwprefs")).absoluteFilePath();
        const qsizetype failed = lines.indexOf(QStringLiteral("Failed to load prefs.ini"));
        // The three parse errors have to come before this line. A line that is absent gives -1 and
        // fails here too.
        QVERIFY2(failed >= 3, qPrintable(lines.join(" / ")));
        QCOMPARE(lines.value(failed + 1), QStringLiteral("Attempting to load most recent backup: ") + path);
        // Broken content is tried again at once; only a file that cannot be opened is waited for.
        QVERIFY(sleeps.isEmpty());
    }

    void unreadableFileWaitsBetweenTries()
    {
        // A folder of that name exists but never opens as a file.
        QVERIFY(QDir().mkpath(Prefs()));
        MessageCapture capture;
        QVERIFY(!LoadPrefsWithFallback());
        // The parentheses make a list of 30 entries of 500 each; braces would make the two entries
        // 30 and 500.
        QCOMPARE(sleeps, QList<int>(30, 500));
        QCOMPARE(Count(capture.Texts(), QStringLiteral("Couldn't open preferences file for reading")), 3);
    }

    // Each load starts from "prefs.ini" again and lays the overlays on top. The spacing goes 5, 2
    // in the first load, 5, 2, 3 in the second, and 5, 2 in the third, where the broken overlay is
    // passed over and the load still succeeds.
    void overlays()
    {
        QVERIFY(WriteFile(Prefs(), R"({"GridSpacing": 5, "GridShade": 100, "RecentFiles": ["/a.kwrk"],
                                      "DeviceList": [{"Name": "GRBL", "Type": "Serial", "GUID": "G1"}]})"));
        QVERIFY(WriteFile(Settings(QStringLiteral("defaultprefs.ini")),
                          R"({"GridSpacing": 2, "RecentFiles": ["/a.kwrk", "/b.kwrk"]})"));
        // The device list is replaced by a load, so a current device chosen before it must not
        // stay selected.
        DeviceRecord stale;
        SetCurrentDevice(&stale);
        QVERIFY(LoadPrefs());
        QCOMPARE(live->GridSpacing, 2.0f);
        // The overlay does not name this key, so the value from "prefs.ini" comes through.
        QCOMPARE(live->GridShade, 100);
        QCOMPARE(live->RecentFiles, (QStringList{"/a.kwrk", "/b.kwrk"}));
        QCOMPARE(live->DeviceList.size(), 1);
        QVERIFY(!GetCurrentDevice());

        // Beside the program, applied after the first overlay.
        QVERIFY(WriteFile(program->filePath(QStringLiteral("defaultprefs.ini")), R"({"GridSpacing": 3})"));
        QVERIFY(LoadPrefs());
        QCOMPARE(live->GridSpacing, 3.0f);
        QCOMPARE(live->RecentFiles, (QStringList{"/a.kwrk", "/b.kwrk"}));

        // A broken overlay leaves what was loaded before it.
        QVERIFY(WriteFile(program->filePath(QStringLiteral("defaultprefs.ini")), "]["));
        QVERIFY(LoadPrefs());
        QCOMPARE(live->GridSpacing, 2.0f);
        // The overlays stay where they are.
        QVERIFY(QFile::exists(Settings(QStringLiteral("defaultprefs.ini"))));
    }

    void handleSwitchesNeedTheirFlag()
    {
        QVERIFY(WriteFile(Prefs(), R"({"SaveDragHandleStates": false, "ShowRotateHandles": false})"));
        live->ShowRotateHandles = false;
        QVERIFY(LoadPrefs());
        // Neither read nor copied: the live switch stays.
        QVERIFY(!live->ShowRotateHandles);
    }

    // The first save has nothing to set aside, so there is no ".old". The second keeps the
    // replaced bytes under that name, and the listing shows that no ".new" is left behind.
    void savesKeepThePreviousFile()
    {
        AppPrefs p;
        p.GridSpacing = 1.0f;
        QVERIFY(p.SaveToFile(Prefs()));
        const QByteArray first = ReadFile(Prefs());
        QVERIFY(!QFile::exists(Prefs() + QStringLiteral(".old")));
        p.GridSpacing = 2.0f;
        QVERIFY(p.SaveToFile(Prefs()));
        QCOMPARE(ReadFile(Prefs() + QStringLiteral(".old")), first);
        QVERIFY(ReadFile(Prefs()) != first);
        QCOMPARE(PrefsFilesIn(settings->path()), (QStringList{"prefs.ini", "prefs.ini.old"}));

        // What was saved reads back.
        AppPrefs back;
        QCOMPARE(back.LoadFromFile(Prefs()), 0);
        QCOMPARE(back.GridSpacing, 2.0f);

        // A folder that does not exist yet is made.
        const QString deep = settings->filePath(QStringLiteral("a/b/prefs.ini"));
        QVERIFY(p.SaveToFile(deep));
        QVERIFY(QFile::exists(deep));
    }

    void failedSaveLeavesTheFile_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("write fails after 100 bytes") << 0;
        QTest::newRow("final rename fails") << 1;
        QTest::newRow("new file cannot be made") << 2;
    }

    // However the save fails, it must return false and leave the old "prefs.ini" whole. The
    // spacing of 7 would show up in the file if the new content got through.
    void failedSaveLeavesTheFile()
    {
        QFETCH(int, failure);
        AppPrefs p;
        p.GridSpacing = 1.0f;
        QVERIFY(p.SaveToFile(Prefs()));
        const QByteArray before = ReadFile(Prefs());

        PrefsFileHooks hooks;
        hooks.programFolder = program->path();
        // Puts 100 bytes into the file and then reports an error, so a partly written file really
        // exists when the save gives up.
        if (failure == 0)
            hooks.write = [](QFile& file, const QByteArray& bytes)
            {
                file.write(bytes.left(100));
                return qint64(-1);
            };
        if (failure == 1)
            hooks.rename = [](const QString&, const QString&) { return false; };
        // A folder already holds the name of the new file, so opening it for writing fails.
        if (failure == 2)
            QVERIFY(QDir().mkpath(Prefs() + QStringLiteral(".new")));
        SetPrefsFileHooks(hooks);

        MessageCapture capture;
        p.GridSpacing = 7.0f;
        QVERIFY(!p.SaveToFile(Prefs()));
        QCOMPARE(ReadFile(Prefs()), before);
        // In the first two cases the unfinished file has to be cleaned away. In the third the name
        // belongs to the folder made above, so the message is checked instead.
        if (failure != 2)
            QVERIFY(!QFile::exists(Prefs() + QStringLiteral(".new")));
        else
            QVERIFY(capture.Texts().contains(QStringLiteral("Couldn't open preferences file for writing")));
        AppPrefs back;
        QCOMPARE(back.LoadFromFile(Prefs()), 0);
        QCOMPARE(back.GridSpacing, 1.0f);
    }

    // Export and restore copy bytes and do not interpret them. A source that is missing, or an
    // empty path, gives false and leaves the target as it was.
    void exportAndRestore()
    {
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("mine.kwprefs"));
        QVERIFY(WriteFile(target, "old export"));
        // Nothing to export: the file there stays.
        QVERIFY(!ExportPrefsFile(target));
        QCOMPARE(ReadFile(target), QByteArray("old export"));

        QVERIFY(WriteFile(Prefs(), R"({"GridSpacing": 5})"));
        QVERIFY(ExportPrefsFile(target));
        QCOMPARE(ReadFile(target), QByteArray(R"({"GridSpacing": 5})"));

        QVERIFY(!RestorePrefsFile(QString()));
        QVERIFY(!RestorePrefsFile(elsewhere.filePath(QStringLiteral("missing.kwprefs"))));
        QCOMPARE(ReadFile(Prefs()), QByteArray(R"({"GridSpacing": 5})"));

        const QString source = elsewhere.filePath(QStringLiteral("other.kwprefs"));
        QVERIFY(WriteFile(source, R"({"GridSpacing": 8})"));
        QVERIFY(RestorePrefsFile(source));
        QCOMPARE(ReadFile(Prefs()), QByteArray(R"({"GridSpacing": 8})"));
        // Restoring does not load.
        QCOMPARE(live->GridSpacing, 10.0f);
        QVERIFY(LoadPrefs());
        QCOMPARE(live->GridSpacing, 8.0f);
    }

    // Only a JSON boolean changes the setting: the string "yes" and the number 0 leave it at true,
    // and the load still succeeds. The load fails only when the text is not JSON, and then the
    // default stays too.
    void startupPrefs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("reuse");
        QTest::newRow("false") << QByteArray(R"({"ReuseSingleInstance": false})") << true << false;
        QTest::newRow("a string") << QByteArray(R"({"ReuseSingleInstance": "yes"})") << true << true;
        QTest::newRow("a number") << QByteArray(R"({"ReuseSingleInstance": 0})") << true << true;
        QTest::newRow("missing") << QByteArray("{}") << true << true;
        QTest::newRow("not JSON") << QByteArray("ReuseSingleInstance=false") << false << true;
    }

    void startupPrefs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, result);
        QFETCH(bool, reuse);
        const QString path = Settings(QStringLiteral("startup.json"));
        QVERIFY(WriteFile(path, bytes));
        StartupPrefs prefs;
        QCOMPARE(prefs.LoadFromFile(path), result);
        QCOMPARE(prefs.ReuseSingleInstance, reuse);
    }

    void startupPrefsFile()
    {
        StartupPrefs prefs;
        QVERIFY(!prefs.LoadFromFile(StartupPrefs::FilePath()));
        QCOMPARE(QFileInfo(StartupPrefs::FilePath()).absolutePath(),
                 QFileInfo(settings->path()).absoluteFilePath());
        QVERIFY(QFileInfo(StartupPrefs::FilePath()).fileName() != QStringLiteral("prefs.ini"));

        prefs.ReuseSingleInstance = false;
        QVERIFY(prefs.SaveToFile(StartupPrefs::FilePath()));
        QByteArray out;
        QString error;
        // Python reads the file as an independent JSON parser. It prints the dictionary in its own
        // notation, hence the single quotes and "False", and the comparison shows that the file
        // holds this one key.
        QVERIFY2(RunPython(QStringLiteral("import json,sys\nprint(json.load(sys.stdin))"),
                           ReadFile(StartupPrefs::FilePath()), out, error),
                 qPrintable(error));
        QCOMPARE(out.trimmed(), QByteArray("{'ReuseSingleInstance': False}"));
        StartupPrefs back;
        QVERIFY(back.LoadFromFile(StartupPrefs::FilePath()));
        QVERIFY(!back.ReuseSingleInstance);

        // A folder of that name cannot be replaced: false, nothing written.
        const QString blocked = Settings(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(!prefs.SaveToFile(blocked));
    }
};

QTEST_MAIN(TestPrefsFiles)
#include "tst_prefsfiles.moc"
