// Time-stamped backups of "prefs.ini" and of machine settings: pruning,
// naming, the folders a device GUID may name, and the descriptions the
// backup browser shows.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/MachineSetting.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// Makes the parent folders first, so a test can write into a backup folder that does not exist
// yet. If that fails, the open fails too; a short write also counts as failure, and empty bytes
// give an empty file and true.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Lists plain files only, sorted by name; a folder that does not exist gives an empty list. Stamps
// have a fixed width, so for them name order is time order: first() is the oldest backup and
// last() the newest.
QStringList Names(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// 2025-02-03 14:05:06 becomes "20250203_140506". Each part is padded with zeros and the hours run
// to 23, so sorting the text sorts the times.
QString Stamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

// Lies before the 2025 time that init() gives the clock, so these backups sort ahead of one saved
// during a test. 250 of them end at 12:09 the same day.
const QDateTime kEpoch(QDate(2023, 5, 1), QTime(8, 0, 0));

// `count` backups one minute apart from kEpoch, oldest first.
QStringList MakeBackups(const QString& folder, const QString& extension, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
    {
        // With extension "kwset", i = 0 gives "20230501_080000.kwset" and i = 61 gives
        // "20230501_090100.kwset". Equal names would overwrite one another and leave fewer files
        // than asked for.
        const QString name = Stamp(kEpoch.addSecs(60 * i)) + QLatin1Char('.') + extension;
        WriteFile(folder + QLatin1Char('/') + name, "{}");
        names.append(name);
    }
    return names;
}

MachineSettingList Rows()
{
    return {MachineSetting(1, QStringLiteral("Speed"), MachineSetting_Real, 0, 100, 2)};
}
} // namespace

// Runs each test on a settings folder, a preferences object and a clock of its own. The code under
// test reaches them through global setters, so init() installs them anew before each test function
// and data row.
class TestPrefsBackups : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<AppPrefs> live;
    // The time the backup clock reports. It stands still until a test moves it, which decides
    // whether two saves fall on the same backup name.
    QDateTime now;

    QString Prefs() const { return settings->filePath(QStringLiteral("prefs.ini")); }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder with
        // everything in it.
        settings = std::make_unique<QTemporaryDir>();
        QVERIFY(settings->isValid());
        SetSettingsFolder(settings->path());
        now = QDateTime(QDate(2025, 2, 3), QTime(14, 5, 6));
        // The lambda reads the member at each call, so moving "now" in a test takes effect without
        // setting the clock again.
        SetBackupClock([this] { return now; });
        live = std::make_unique<AppPrefs>();
        SetAppPrefs(live.get());
    }

    void cleanup()
    {
        // The global pointer is cleared before the object goes; the other way round it would point
        // at freed memory in between.
        SetAppPrefs(nullptr);
        live.reset();
        SetBackupClock({});
        GetAppGlobals().units.SetUnits(0);
    }

    void folders()
    {
        const QString folder = PrefsBackupFolder();
        QCOMPARE(QDir(folder).canonicalPath(),
                 QDir(settings->filePath(QStringLiteral("backup/prefs"))).canonicalPath());
        const PrefsBackupHandler prefs;
        QCOMPARE(prefs.dir.nameFilters(), QStringList{"*.kwprefs"});
        const MachineBackupHandler machine(QStringLiteral("Dev1"));
        QCOMPARE(machine.dir.canonicalPath(),
                 QDir(settings->filePath(QStringLiteral("backup/machine_settings/Dev1"))).canonicalPath());
        QCOMPARE(machine.dir.nameFilters(), QStringList{"*.kwset"});
        QCOMPARE(prefs.Title(), QStringLiteral("Load Preferences Backup"));
        QCOMPARE(machine.Title(), QStringLiteral("Load Machine Settings Backup"));
    }

    // A backup is a copy of the "prefs.ini" that a save finds. The first save finds none, so it
    // writes the file, reports success and leaves no file in the backup folder.
    void noBackupBeforeTheFirstSave()
    {
        QVERIFY(SavePreferencesWithBackup());
        QVERIFY(QFile::exists(Prefs()));
        QVERIFY(Names(PrefsBackupFolder(), QStringLiteral("*")).isEmpty());
    }

    // The first save makes no backup and the second copies the first one's bytes. The third falls
    // on a name already taken, and the fourth, one second later, copies what the third had
    // written.
    void backupHoldsThePreviousContent()
    {
        QVERIFY(SavePreferencesWithBackup());
        const QByteArray first = ReadFile(Prefs());
        live->GridSpacing = 2.0f;
        QVERIFY(SavePreferencesWithBackup());
        const QString name = Stamp(now) + QStringLiteral(".kwprefs");
        QCOMPARE(Names(PrefsBackupFolder(), QStringLiteral("*")), QStringList{name});
        QCOMPARE(ReadFile(PrefsBackupFolder() + name), first);

        // Within the same second the first copy stays.
        live->GridSpacing = 3.0f;
        // The file replaced here holds a spacing of 2. That state gets no backup, because the name
        // 20250203_140506 is taken.
        QVERIFY(SavePreferencesWithBackup());
        QCOMPARE(Names(PrefsBackupFolder(), QStringLiteral("*")), QStringList{name});
        QCOMPARE(ReadFile(PrefsBackupFolder() + name), first);
        // A second later there is another.
        now = now.addSecs(1);
        QVERIFY(SavePreferencesWithBackup());
        QCOMPARE(Names(PrefsBackupFolder(), QStringLiteral("*")).size(), 2);
        AppPrefs back;
        QCOMPARE(back.LoadFromFile(PrefsBackupFolder() + Stamp(now) + QStringLiteral(".kwprefs")), 0);
        QCOMPARE(back.GridSpacing, 3.0f);
    }

    // 250 old files and the new one make 251, so exactly one goes: 20230501_080000, the first by
    // name. 20230501_080100 has to stay.
    void prunedTo250()
    {
        const QStringList old = MakeBackups(PrefsBackupFolder(), QStringLiteral("kwprefs"), 250);
        // A save backs up only a file that exists; without this one there would be no new backup
        // and nothing to prune.
        QVERIFY(WriteFile(Prefs(), "{}"));
        QVERIFY(SavePreferencesWithBackup());
        const QStringList after = Names(PrefsBackupFolder(), QStringLiteral("*.kwprefs"));
        QCOMPARE(after.size(), 250);
        QVERIFY(!after.contains(old.first()));
        QVERIFY(after.contains(old.at(1)));
        QCOMPARE(after.last(), Stamp(now) + QStringLiteral(".kwprefs"));
        // Files of other patterns are not counted or touched.
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("keep.txt"), "x"));
        now = now.addSecs(5);
        QVERIFY(SavePreferencesWithBackup());
        QCOMPARE(Names(PrefsBackupFolder(), QStringLiteral("*.kwprefs")).size(), 250);
        QVERIFY(QFile::exists(PrefsBackupFolder() + QStringLiteral("keep.txt")));
    }

    // 248 stamped files, "1.kwprefs" and "old.kwprefs" make 250, and the save adds one more. "1"
    // sorts before "2023", so it is removed although it was written after the stamped files; "old"
    // sorts behind the digits and stays.
    void pruningGoesByName()
    {
        MakeBackups(PrefsBackupFolder(), QStringLiteral("kwprefs"), 248);
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("1.kwprefs"), "{}"));
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("old.kwprefs"), "{}"));
        QVERIFY(WriteFile(Prefs(), "{}"));
        QVERIFY(SavePreferencesWithBackup());
        const QStringList after = Names(PrefsBackupFolder(), QStringLiteral("*.kwprefs"));
        QCOMPARE(after.size(), 250);
        QVERIFY(!after.contains(QStringLiteral("1.kwprefs")));
        QVERIFY(after.contains(QStringLiteral("old.kwprefs")));
        QVERIFY(after.contains(Stamp(kEpoch) + QStringLiteral(".kwprefs")));
    }

    // Six entries go in and four come out: the "kwset" file fails the name filter, and
    // "folder.kwprefs" matches it but is a folder.
    void listedByName()
    {
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("20240102_000000.kwprefs"), "{}"));
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("20231231_235959.kwprefs"), "{}"));
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("Zed.kwprefs"), "{}"));
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("apple.kwprefs"), "{}"));
        QVERIFY(WriteFile(PrefsBackupFolder() + QStringLiteral("20240101_000000.kwset"), "{}"));
        QVERIFY(QDir().mkpath(PrefsBackupFolder() + QStringLiteral("folder.kwprefs")));
        QStringList names;
        for (const QFileInfo& info : ListBackups(PrefsBackupHandler()))
            names.append(info.fileName());
        // Code-unit order: digits, then upper case, then lower case.
        QCOMPARE(names, (QStringList{"20231231_235959.kwprefs", "20240102_000000.kwprefs", "Zed.kwprefs",
                                     "apple.kwprefs"}));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("a dated name")
            << "20240131_174502.kwprefs" << QDateTime(QDate(2024, 1, 31), QTime(17, 45, 2));
        QTest::newRow("base name before the first dot")
            << "20240131_174502.v2.kwprefs" << QDateTime(QDate(2024, 1, 31), QTime(17, 45, 2));
        QTest::newRow("notes") << "notes.kwprefs" << QDateTime();
        QTest::newRow("no such month") << "20241301_000000.kwset" << QDateTime();
        QTest::newRow("digits only") << "1.kwprefs" << QDateTime();
    }

    // No file is created here: the display name comes from the file name alone. A name without a
    // valid date gives an empty text.
    void displayNames()
    {
        QFETCH(QString, file);
        QFETCH(QDateTime, when);
        // The short format follows the default locale. British English counts the hours to 23,
        // which the check for "17:45" relies on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString expected = when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString();
        QCOMPARE(BackupDisplayName(QFileInfo(settings->filePath(file))), expected);
        if (when.isValid())
            QVERIFY(expected.contains(QStringLiteral("17:45")));
        QLocale::setDefault(QLocale::system());
    }

    // The description is HTML built from names in the file, so markup characters in them have to
    // be escaped; otherwise the first device's display name would turn the text bold instead of
    // being shown.
    void prefsDescription()
    {
        const QString path = PrefsBackupFolder() + QStringLiteral("20240131_174502.kwprefs");
        QVERIFY(WriteFile(path, R"({"units": 3, "DeviceList": [
            {"Name": "GRBL", "Type": "Serial", "DisplayName": "<b>x"},
            {"Name": "Ruida & co", "Type": "UDP", "DisplayName": "Big"}]})"));
        const QString date = BackupDisplayName(QFileInfo(path));
        QVERIFY(!date.isEmpty());
        const PrefsBackupHandler handler;
        QCOMPARE(handler.Describe(QFileInfo(path)),
                 QStringLiteral("<b>Backup Created:</b> %1\n\n<h2>Devices:</h2>\n\n<ul>\n"
                                "<li>GRBL (&lt;b&gt;x)</li>\n<li>Ruida &amp; co (Big)</li>\n</ul>\n")
                     .arg(date));
        // Describing a backup changes nothing the program runs with.
        QCOMPARE(GetAppGlobals().units.system, 0);

        QVERIFY(WriteFile(path, R"({"DeviceList": []})"));
        QCOMPARE(handler.Describe(QFileInfo(path)),
                 QStringLiteral("<b>Backup Created:</b> %1\n\nNo configured devices found.\n\n").arg(date));
        // Text that is not JSON reads like an empty device list, without a parse message. Machine
        // backups differ here: machineDescription() expects the message.
        QVERIFY(WriteFile(path, "no json"));
        QCOMPARE(handler.Describe(QFileInfo(path)),
                 QStringLiteral("<b>Backup Created:</b> %1\n\nNo configured devices found.\n\n").arg(date));
        QCOMPARE(handler.Describe(QFileInfo(settings->filePath(QStringLiteral("notes.kwprefs")))),
                 QStringLiteral("<b>Backup Created:</b> \n\nNo configured devices found.\n\n"));
    }

    // Ten entries give seven lines. The entry without "Value", the one without "ID" and the bare
    // number 5 are left out, while a "Desc" that is no string and a null value come out as empty
    // text. 1.5 is shown with five decimals, 12 and -2 with none, and 0.000001 as plain 0.
    void machineDescription()
    {
        const MachineBackupHandler handler(QStringLiteral("Dev1"));
        const QString path = handler.dir.filePath(QStringLiteral("20240131_174502.kwset"));
        QVERIFY(WriteFile(path, R"({"Name": "GRBL", "Settings": [
            {"ID": "0x1", "Desc": "Speed <max>", "Value": 1.5},
            {"ID": "0x2", "Desc": "Steps", "Value": 12},
            {"ID": "0x3", "Desc": "Laser mode", "Value": true},
            {"ID": "0x4", "Desc": "Without a value"},
            {"Desc": "Without an id", "Value": 3},
            {"ID": "0x5", "Desc": "Mode", "Value": "Fast & <safe>"},
            {"ID": "0x6", "Desc": 7, "Value": null},
            {"ID": "0x7", "Desc": "Tiny", "Value": 0.000001},
            {"ID": "0x8", "Desc": "Negative", "Value": -2},
            5]})"));
        const QString head =
            QStringLiteral("<b>Backup Created:</b> %1\n\n").arg(BackupDisplayName(QFileInfo(path)));
        QCOMPARE(handler.Describe(QFileInfo(path)),
                 head + QStringLiteral("<h2>Settings:</h2>\n\n<ul>\n"
                                       "<li><b>Speed &lt;max&gt;:</b> 1.50000</li>\n"
                                       "<li><b>Steps:</b> 12</li>\n"
                                       "<li><b>Laser mode:</b> true</li>\n"
                                       "<li><b>Mode:</b> Fast &amp; &lt;safe&gt;</li>\n"
                                       "<li><b>:</b> </li>\n"
                                       "<li><b>Tiny:</b> 0</li>\n"
                                       "<li><b>Negative:</b> -2</li>\n"
                                       "</ul>\n"));

        // An empty file is no parse error: only the date line comes out. For the missing file the
        // date is empty too, since its name holds none.
        QVERIFY(WriteFile(path, ""));
        QCOMPARE(handler.Describe(QFileInfo(path)), head);
        QCOMPARE(handler.Describe(QFileInfo(handler.dir.filePath(QStringLiteral("missing.kwset")))),
                 QStringLiteral("<b>Backup Created:</b> \n\n"));

        const QByteArray broken = R"({"Settings": [<script>])";
        QVERIFY(WriteFile(path, broken));
        QJsonParseError error;
        // Qt parses the same bytes here, so the expected offset and wording come from the Qt in
        // use and not from a fixed string.
        QJsonDocument::fromJson(broken, &error);
        QCOMPARE(handler.Describe(QFileInfo(path)),
                 head + QStringLiteral("Machine settings parse error:\n%1 %2")
                            .arg(error.offset)
                            .arg(error.errorString().toHtmlEscaped()));
    }

    // The limit of 50 holds for each device's folder by itself. DeviceA gets a 51st file and loses
    // its oldest, while the three files of the other device stay.
    void machineBackupsPerDevice()
    {
        const QString a = MachineBackupFolderFor(QStringLiteral("DeviceA"));
        const QString b = MachineBackupFolderFor(QStringLiteral("{Device-B_2}"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const QStringList oldA = MakeBackups(a, QStringLiteral("kwset"), 50);
        MakeBackups(b, QStringLiteral("kwset"), 3);
        const MachineSettingValues snapshot{{1, 42.0}};
        QVERIFY(
            SaveMachineSettingsBackup(QStringLiteral("DeviceA"), Rows(), snapshot, QStringLiteral("GRBL")));
        const QStringList afterA = Names(a, QStringLiteral("*.kwset"));
        QCOMPARE(afterA.size(), 50);
        QVERIFY(!afterA.contains(oldA.first()));
        QCOMPARE(afterA.last(), Stamp(now) + QStringLiteral(".kwset"));
        QCOMPARE(Names(b, QStringLiteral("*.kwset")).size(), 3);

        const QJsonObject written =
            QJsonDocument::fromJson(ReadFile(a + QLatin1Char('/') + afterA.last())).object();
        QCOMPARE(written.value(QStringLiteral("Name")).toString(), QStringLiteral("GRBL"));
        QCOMPARE(
            written.value(QStringLiteral("Settings")).toArray().at(0).toObject().value("Value").toDouble(),
            42.0);
        QVERIFY(!SaveMachineSettingsBackup(QString(), Rows(), snapshot, QStringLiteral("GRBL")));
    }

    // Seen from "backup/machine_settings", "../x" leads to "backup/x", the folder the test fills,
    // and "a/b" would leave a folder "a" behind. The test looks for both traces.
    void unsafeGuidMakesNoBackup_data()
    {
        QTest::addColumn<QString>("guid");
        QTest::newRow("parent folder") << "../x";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("a slash") << "a/b";
        QTest::newRow("absolute") << "/tmp";
        QTest::newRow("a space") << "my laser";
        QTest::newRow("65 characters") << QString(65, QLatin1Char('a'));
        QTest::newRow("empty") << "";
    }

    void unsafeGuidMakesNoBackup()
    {
        QFETCH(QString, guid);
        // Backups that a wrong folder would prune.
        const QString outside = settings->filePath(QStringLiteral("backup/x"));
        // 55 is above the limit of 50, so a save that reached this folder would show: it would add
        // one file and remove six.
        MakeBackups(outside, QStringLiteral("kwset"), 55);
        MessageCapture capture;
        QVERIFY(!SaveMachineSettingsBackup(guid, Rows(), {{1, 1.0}}, QStringLiteral("GRBL")));
        QCOMPARE(Names(outside, QStringLiteral("*.kwset")).size(), 55);
        QVERIFY(!QDir(settings->filePath(QStringLiteral("backup/machine_settings/a"))).exists());
        QVERIFY(ListBackups(MachineBackupHandler(guid)).isEmpty());
        // An empty GUID may be refused silently; each of the others has to leave a debug message.
        if (!guid.isEmpty())
            QVERIFY(!capture.DebugTexts().isEmpty());
    }

    // The characters of "Linked" are all allowed, so the text of the GUID gives no reason to
    // refuse it. The save has to notice that the folder really lies outside the backup folder, or
    // it would prune the 55 files there.
    void linkOutOfTheBackupFolder()
    {
        QTemporaryDir elsewhere;
        MakeBackups(elsewhere.path(), QStringLiteral("kwset"), 55);
        QDir().mkpath(MachineSettingsBackupFolder());
        QVERIFY(QFile::link(elsewhere.path(), MachineSettingsBackupFolder() + QStringLiteral("Linked")));
        QVERIFY(!SaveMachineSettingsBackup(QStringLiteral("Linked"), Rows(), {{1, 1.0}}, QString()));
        QCOMPARE(Names(elsewhere.path(), QStringLiteral("*.kwset")).size(), 55);
    }
};

QTEST_MAIN(TestPrefsBackups)
#include "tst_prefsbackups.moc"
