// Profiles: the list file, identifying the running profile, duplicating and
// deleting profile folders, and starting new instances (a recording
// launcher stands in for starting processes). The core folder is a
// temporary configuration folder.

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Profiles.h"

#include "support/Python.h"
#include "support/RecordingLauncher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Missing parent folders are made first, so a test can name a deep path such as
// "/profiles/a/b/prefs.ini" in one call. Truncate drops earlier content, and the result is true
// only when the write accepts the full byte count.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty bytes, the same as an empty file, so the tests
// compare the result with non-empty content.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below `root` with a digest of each file's content.
QStringList Snapshot(const QString& root)
{
    QStringList entries;
    // Hidden entries are included, so a stray dot file changes the snapshot too. Folders appear by
    // path alone, which makes a newly created empty folder visible as well.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        QString line = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isFile())
            line += QLatin1Char(' ') +
                    QString::fromLatin1(QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Md5).toHex());
        entries.append(line);
    }
    // QDirIterator promises no order. Sorting is what lets two snapshots of the same tree compare
    // equal.
    entries.sort();
    return entries;
}

// The tests compare such a map as a whole, so a missing or additional field in a loaded entry
// fails the comparison, not just a wrong name.
QVariantMap Entry(const QString& name, const QString& icon)
{
    return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("icon"), icon}};
}

// defaultEntryIsNeverStored spells both keys out in raw JSON, so changing either constant breaks
// that test as well as existing profile lists.
const QString kDefault = QString::fromLatin1(kDefaultProfileKey);
const QString kShowAtStart = QString::fromLatin1(kShowAtStartKey);
} // namespace

// All tests share one temporary configuration folder. init() brings the list, the profiles folder
// and the process-wide current profile back to a known start before each test function and data
// row; other files, such as the core prefs.ini, may stay from earlier tests.
class TestProfiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // Without a key ProfileFolder gives the core folder. It is asked again on each call, so the
    // result follows the environment that initTestCase sets.
    QString Core() const { return ProfileFolder(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // This has to come before the first use of Core(), since the location is derived from the
        // environment.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qunsetenv("KW_SETTINGSFOLDER");
        // This check guards the user's own data: init() deletes the list and the whole profiles
        // folder below Core(). If it fails, QtTest runs none of the test functions.
        QVERIFY(Core().startsWith(m_config.path()));
        QVERIFY(QDir().mkpath(Core()));
    }

    void init()
    {
        // A missing file is no problem here, so the result is not checked. QFile::remove does not
        // delete a folder, which matters to saveFailureKeepsError.
        QFile::remove(ProfilesJsonPath());
        QDir(Core() + QStringLiteral("/profiles")).removeRecursively();
        // The settings folder and the current profile are global, and identify, deleteRefusals and
        // deleteRefusesTheFolderInUse change them. Without this reset a later test would run as if
        // inside another profile.
        SetSettingsFolder(QDir::cleanPath(Core()));
        SetCurrentProfile(kDefault, QStringLiteral("Default"), QStringLiteral("profile_logo"), true);
    }

    void newKeysAreEightLettersOrDigits()
    {
        static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{8}$"));
        QSet<QString> seen;
        // With 62 possible characters in 8 places there are about 2.2e14 keys, so 1000 random ones
        // should practically never collide. The check below still tolerates up to 9 duplicates; a
        // generator that repeats itself within the loop falls well under that.
        for (int i = 0; i < 1000; ++i)
        {
            const QString key = NewProfileKey();
            QVERIFY2(shape.match(key).hasMatch(), qPrintable(key));
            seen.insert(key);
        }
        QVERIFY(seen.size() > 990);
    }

    void missingListIsEmpty()
    {
        // The list starts with a stale entry to show that loading replaces the content and does
        // not merge into it. A missing file counts as success with an empty list, not as an error.
        QVariantMap list{{QStringLiteral("stale"), 1}};
        QString error;
        QVERIFY(LoadProfileConfig(list, error));
        QVERIFY(list.isEmpty());
        QVERIFY(error.isEmpty());
    }

    void unreadableLists_data()
    {
        // An empty expected error means that some message must come but its wording is left open.
        // The array row is valid JSON of the wrong kind and yields a fallback list; the cut-off
        // row does not parse and yields none.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("synthesized");
        QTest::newRow("top-level array") << QByteArray("[{\"a\": 1}]") << "Profile config is malformed" << true;
        QTest::newRow("not JSON") << QByteArray("{\"a\": ") << QString() << false;
    }

    void unreadableLists()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(bool, synthesized);
        QVERIFY(WriteFile(ProfilesJsonPath(), content));
        QVariantMap list;
        QString message;
        // Both rows return false, even the one that fills in the list. A caller therefore has to
        // look at the result, not at whether the list has entries.
        QVERIFY(!LoadProfileConfig(list, message));
        if (error.isEmpty())
            QVERIFY(!message.isEmpty()); // the parser's text
        else
            QCOMPARE(message, error);
        if (synthesized)
            QCOMPARE(list, (QVariantMap{{kDefault, Entry(QStringLiteral("Default"), QStringLiteral("profile_logo"))},
                                        {kShowAtStart, false}}));
        else
            QVERIFY(list.isEmpty());
    }

    void defaultEntryIsNeverStored()
    {
        // The stored default entry is called "Mine" on purpose: loading must put the built-in one
        // in its place. The "extra" field is unknown to the tests' Entry() and has to survive
        // loading and saving.
        QVERIFY(WriteFile(ProfilesJsonPath(), R"({"**default**": {"name": "Mine", "icon": "x"},
            "**ShowAtStart**": true, "abc": {"name": "Shop", "icon": "profile_3", "extra": 5}})"));
        QVariantMap list;
        QString error;
        QVERIFY(LoadProfileConfig(list, error));
        QCOMPARE(list.value(kDefault), QVariant(Entry(QStringLiteral("Default"), QStringLiteral("profile_logo"))));
        QCOMPARE(list.value(kShowAtStart), QVariant(true));

        // The added entry makes the saved file differ from the loaded one, so the output below
        // cannot come from the file written at the start.
        list.insert(QStringLiteral("new1"), Entry(QStringLiteral("Laser"), QStringLiteral("profile_1")));
        QVERIFY2(SaveProfileConfig(list, error), qPrintable(error));
        QVERIFY(list.contains(kDefault)); // the caller's copy keeps it
        QByteArray out;
        QString pyError;
        // Python's own JSON reader checks the file, so a mistake shared by the saving and the
        // loading code cannot hide. Sorted keys make the output stable, and "True" shows that the
        // flag was stored as a JSON boolean, not as a number or text.
        QVERIFY2(RunPython(QStringLiteral("import json\n"
                                          "d=json.load(open('%1', encoding='utf-8'))\n"
                                          "print(sorted(d.keys()))\n"
                                          "print(d['abc']['extra'], d['new1']['name'], d['**ShowAtStart**'])")
                               .arg(ProfilesJsonPath()),
                           QByteArray(), out, pyError),
                 qPrintable(pyError));
        QCOMPARE(out, QByteArray("['**ShowAtStart**', 'abc', 'new1']\n5 Laser True\n"));
    }

    void saveFailureKeepsError()
    {
        // Opening a folder for writing fails for any user, including one whom file permissions
        // would not stop.
        QVERIFY(QDir().mkpath(ProfilesJsonPath())); // a folder where the file goes
        QString error;
        QVERIFY(!SaveProfileConfig(QVariantMap{{QStringLiteral("a"), Entry("A", "i")}}, error));
        QCOMPARE(error, QStringLiteral("Unable to open file: %1").arg(ProfilesJsonPath()));
        // The folder must go here, because the QFile::remove in init() would leave it and every
        // later test that writes the list would fail.
        QVERIFY(QDir(ProfilesJsonPath()).removeRecursively());
    }

    void identify_data()
    {
        QTest::addColumn<QString>("folder"); // "<core>" and "<tmp>" are replaced
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("core");
        // The result alone separates the core folder from one that was not recognised: both give
        // the default key and texts with the core flag set. For a listed profile the last folder
        // name decides, whatever its parent, and letter case counts.
        QTest::newRow("core folder") << "<core>" << true << kDefault << "Default" << true;
        QTest::newRow("listed profile") << "<core>/profiles/abc" << true << "abc" << "Shop" << false;
        QTest::newRow("listed key in another parent") << "<tmp>/elsewhere/abc" << true << "abc" << "Shop" << false;
        QTest::newRow("core folder in other case") << "<CORE>" << false << kDefault << "Default" << true;
        QTest::newRow("key in other case") << "<tmp>/ABC" << false << kDefault << "Default" << true;
        QTest::newRow("unmanaged") << "<tmp>/mine" << false << kDefault << "Default" << true;
    }

    void identify()
    {
        QFETCH(QString, folder);
        QFETCH(bool, result);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(bool, core);
        QVERIFY(WriteFile(ProfilesJsonPath(), R"({"abc": {"name": "Shop", "icon": "profile_3"}})"));
        folder.replace(QStringLiteral("<core>"), QDir::cleanPath(Core()));
        // QString::replace is case sensitive by default, so "<core>" and "<CORE>" do not disturb
        // each other. Upper case is applied to the whole path, not just the last folder.
        folder.replace(QStringLiteral("<CORE>"), QDir::cleanPath(Core()).toUpper());
        folder.replace(QStringLiteral("<tmp>"), m_config.path());
        SetSettingsFolder(folder);

        // The start values differ from what the default rows expect, so those rows pass only if
        // the outputs are written even when the result is false.
        QString gotKey = QStringLiteral("x");
        QString gotName;
        QString gotIcon;
        bool gotCore = false;
        QCOMPARE(IdentifyCurrentProfile(gotKey, gotName, gotIcon, gotCore), result);
        QCOMPARE(gotKey, key);
        QCOMPARE(gotName, name);
        // The table has no icon column; the icon follows from the core flag. "profile_3" is the
        // icon of the one listed profile.
        QCOMPARE(gotIcon, core ? QStringLiteral("profile_logo") : QStringLiteral("profile_3"));
        QCOMPARE(gotCore, core);
    }

    void identifyFailsOnBrokenList()
    {
        // An empty array parses but is not an object, so the list fails to load. The outputs must
        // still describe the default profile, which is why the core flag starts as false.
        QVERIFY(WriteFile(ProfilesJsonPath(), "[]"));
        QString key, name, icon;
        bool core = false;
        QVERIFY(!IdentifyCurrentProfile(key, name, icon, core));
        QCOMPARE(key, kDefault);
        QVERIFY(core);
    }

    void launchArguments()
    {
        RecordingLauncher launcher;
        // The first element is the program and the rest are its arguments. The old "--prefsdir"
        // pair and "--forcenew" are there to show that a new command line repeats neither of them.
        launcher.running = {QStringLiteral("/opt/kw/Kerfwerks"), QStringLiteral("project.kwrk"),
                            QStringLiteral("--prefsdir"), QStringLiteral("old"), QStringLiteral("--forcenew")};
        // The flag decides whether the running arguments are carried over. With true
        // "project.kwrk" stays, "--prefsdir old" gives way to the folder of "abc", and
        // "--forcenew" appears once. With false and an empty key only "--forcenew" and the core
        // folder remain.
        RestartApplication(QStringLiteral("abc"), true);
        RestartApplication(QString(), false);
        LaunchNewInstance(QStringLiteral("/tmp/x"), false, QStringLiteral("extra"));
        // An empty folder means that no "--prefsdir" is passed, and the additional argument is
        // then left out too, as the fourth expected list shows.
        LaunchNewInstance(QString(), true, QStringLiteral("extra"));
        QCOMPARE(launcher.launches.size(), 4);
        for (const RecordingLauncher::Launch& l : launcher.launches)
            QCOMPARE(l.program, QStringLiteral("/opt/kw/Kerfwerks"));
        QCOMPARE(launcher.launches[0].arguments,
                 (QStringList{"project.kwrk", "--forcenew", "--prefsdir", ProfileFolder(QStringLiteral("abc"))}));
        QCOMPARE(launcher.launches[1].arguments, (QStringList{"--forcenew", "--prefsdir", Core()}));
        QCOMPARE(launcher.launches[2].arguments, (QStringList{"--forcenew", "--prefsdir", "/tmp/x", "extra"}));
        QCOMPARE(launcher.launches[3].arguments, (QStringList{"project.kwrk", "--forcenew"}));
    }

    void restartRefusesStrangeKeys_data()
    {
        QTest::addColumn<QString>("key");
        // An empty key is not among these rows, since launchArguments shows that it stands for the
        // core folder. These keys must start nothing at all, not fall back to that folder. The
        // last one has only permitted letters and is refused for its 65 characters.
        QTest::newRow("parent") << "..";
        QTest::newRow("path") << "a/b";
        QTest::newRow("default") << kDefault;
        QTest::newRow("too long") << QString(65, QLatin1Char('a'));
    }

    void restartRefusesStrangeKeys()
    {
        QFETCH(QString, key);
        RecordingLauncher launcher;
        RestartApplication(key, false);
        QVERIFY(launcher.launches.isEmpty());
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("runningHere"); // the process runs in that profile
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("nested path") << "a/b" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("default") << kDefault << false;
        QTest::newRow("running profile") << "abc" << true;
    }

    void deleteRefusals()
    {
        QFETCH(QString, key);
        QFETCH(bool, runningHere);
        // These files give each bad key something to destroy. Joined to the profiles folder, ".."
        // would reach the core prefs, "." or an empty key all profiles, and "a/b" an existing
        // nested folder.
        QVERIFY(WriteFile(Core() + QStringLiteral("/prefs.ini"), "core prefs"));
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("abc")) + QStringLiteral("/prefs.ini"), "abc prefs"));
        QVERIFY(WriteFile(Core() + QStringLiteral("/profiles/a/b/prefs.ini"), "nested"));
        QVERIFY(WriteFile(Core() + QStringLiteral("/profiles/readme.txt"), "keep"));
        if (runningHere)
            SetCurrentProfile(key, QStringLiteral("Shop"), QStringLiteral("profile_3"), false);
        // The key itself is listed too, so a refusal cannot come from the entry being absent. In
        // the "abc" row both pairs share one key and a single entry remains.
        QVariantMap list{{QStringLiteral("abc"), Entry("Shop", "profile_3")}, {key, Entry("K", "k")}};
        const QVariantMap before = list;
        const QStringList disk = Snapshot(m_config.path());

        QString error;
        QVERIFY(!DeleteProfile(key, list, error));
        QCOMPARE(error, QStringLiteral("Error while removing profile directory!"));
        // A refusal must leave both sides alone. Dropping the entry before the folder check would
        // pass the error comparison but fail here.
        QCOMPARE(list, before);
        QCOMPARE(Snapshot(m_config.path()), disk);
    }

    void deleteRefusesTheFolderInUse()
    {
        // Started with "--prefsdir" on a profile folder, whatever the list says.
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("live")) + QStringLiteral("/prefs.ini"), "live"));
        // Only the settings folder points to "live"; the current profile is still the default one
        // set by init(). The refusal therefore has to come from comparing folders, not keys.
        SetSettingsFolder(QDir::cleanPath(ProfileFolder(QStringLiteral("live"))));
        QVariantMap list{{QStringLiteral("live"), Entry("Live", "i")}};
        QString error;
        QVERIFY(!DeleteProfile(QStringLiteral("live"), list, error));
        QVERIFY(QFileInfo::exists(ProfileFolder(QStringLiteral("live")) + QStringLiteral("/prefs.ini")));
        QVERIFY(list.contains(QStringLiteral("live")));
    }

    void deleteRemovesFolderAndEntry()
    {
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("gone")) + QStringLiteral("/prefs.ini"), "x"));
        // The nested file makes sure that the removal goes through subfolders, while "stay" shows
        // that neighbouring profiles are untouched.
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("gone")) + QStringLiteral("/backup/prefs/1.ini"), "y"));
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("stay")) + QStringLiteral("/prefs.ini"), "z"));
        QVariantMap list{{QStringLiteral("gone"), Entry("G", "g")}, {QStringLiteral("stay"), Entry("S", "s")}};
        QString error;
        QVERIFY(DeleteProfile(QStringLiteral("gone"), list, error));
        QVERIFY(!QFileInfo::exists(ProfileFolder(QStringLiteral("gone"))));
        QCOMPARE(ReadFile(ProfileFolder(QStringLiteral("stay")) + QStringLiteral("/prefs.ini")), QByteArray("z"));
        QCOMPARE(list.keys(), QStringList{QStringLiteral("stay")});
        // A listed profile without a folder goes from the list alone.
        list.insert(QStringLiteral("never"), Entry("N", "n"));
        QVERIFY(DeleteProfile(QStringLiteral("never"), list, error));
        QCOMPARE(list.keys(), QStringList{QStringLiteral("stay")});
    }

    void duplicateWithoutPrefs()
    {
        // A source folder without prefs.ini is enough: the copy succeeds and is an empty folder.
        // Only a missing source is an error.
        QVERIFY(QDir().mkpath(ProfileFolder(QStringLiteral("src"))));
        QVariantMap list{{QStringLiteral("src"), Entry("Source", "profile_2")}};
        QString newKey;
        QString error;
        QVERIFY2(DuplicateProfile(QStringLiteral("src"), list, newKey, error), qPrintable(error));
        QVERIFY(newKey != QStringLiteral("src"));
        QVERIFY(QFileInfo(ProfileFolder(newKey)).isDir());
        QCOMPARE(QDir(ProfileFolder(newKey)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        // Name and icon are taken over unchanged, so the two entries differ by key alone.
        QCOMPARE(list.value(newKey), QVariant(Entry("Source", "profile_2")));
    }

    void duplicateCopiesOnlyPrefs()
    {
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("src")) + QStringLiteral("/prefs.ini"), "{\"Units\": 1}"));
        // The theme file is bait: the copy below must hold prefs.ini and nothing else.
        QVERIFY(WriteFile(ProfileFolder(QStringLiteral("src")) + QStringLiteral("/themes/theme.ini"), "t"));
        QVariantMap list;
        QString newKey;
        QString error;
        QVERIFY(DuplicateProfile(QStringLiteral("src"), list, newKey, error));
        QCOMPARE(ReadFile(ProfileFolder(newKey) + QStringLiteral("/prefs.ini")), QByteArray("{\"Units\": 1}"));
        QCOMPARE(QDir(ProfileFolder(newKey)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("prefs.ini")});
        // An unlisted source gives empty texts.
        QCOMPARE(list.value(newKey), QVariant(Entry(QString(), QString())));
    }

    void duplicateRefusesStrangeSource()
    {
        QVariantMap list;
        QString newKey;
        QString error;
        // The key "../x" would lead out of the profiles folder. The snapshot shows that no folder
        // for the new profile was made before the source was refused.
        const QStringList disk = Snapshot(m_config.path());
        QVERIFY(!DuplicateProfile(QStringLiteral("../x"), list, newKey, error));
        QCOMPARE(error, QStringLiteral("Source profile directory does not exist!"));
        QVERIFY(list.isEmpty());
        QCOMPARE(Snapshot(m_config.path()), disk);
    }
};

// No window or screen is needed, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestProfiles)
#include "tst_profiles.moc"
