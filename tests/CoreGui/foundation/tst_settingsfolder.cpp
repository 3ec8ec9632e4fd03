/*
 * Checks settings-folder resolution, the env.json table, the choice of theme file, the path
 * functions, file moves and version comparison against real files in temporary folders. The home
 * and configuration variables are pointed into one temporary root before any test runs, and the
 * state that tests leave in the home folder is cleared before each test and each data row. Tests
 * of themes and paths first set a settings folder of their own, because the path functions derive
 * their results from it. Data functions supply the rows that the test of the same name fetches.
 */
#include "CoreGui/foundation/SettingsFolder.h"

#include "support/Python.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    QString home;
    QString config;

    // A file that cannot be opened reads as empty bytes, the same as an empty file.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QVERIFY returns from the function it stands in, so a failed open is recorded as a test
    // failure but ends only this helper, not the test that called it. The file is closed on
    // return, so the code under test can read it at once.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        // Parent folders are made first because init() removes the .Kerfwerks folder that env.json
        // goes in.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString EnvPath() const { return home + QStringLiteral("/.Kerfwerks/env.json"); }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        home = root.filePath(QStringLiteral("home"));
        config = root.filePath(QStringLiteral("config"));
        QDir().mkpath(home);
        // Both variables must be set before the code under test asks for a folder; otherwise it
        // would work in the real home of whoever runs the tests.
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Kerfwerks"));
        // Qt's per-application paths put the organization name in front of the application name.
        // Left empty, the folder expected below is simply config + "/Kerfwerks".
        QCoreApplication::setOrganizationName(QString());
    }

    // Qt Test calls this before every test function and again before every data row. A variable
    // set by one row would otherwise still be there for the next, and an env.json left behind
    // would hide the first-start case.
    void init()
    {
        qunsetenv("KW_SETTINGSFOLDER");
        QDir(home + QStringLiteral("/.Kerfwerks")).removeRecursively();
    }

    void resolve_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("expected");
        const QString prog = QStringLiteral("Kerfwerks");
        QTest::newRow("--prefsdir folder") << QStringList{prog, "--prefsdir", "/a/b"} << "/env"
                                           << "/a/b";
        // An option with no value after it is passed over rather than taken as an empty folder, so
        // the variable decides.
        QTest::newRow("--prefsdir last falls back to the variable")
            << QStringList{prog, "file.kwrk", "--prefsdir"} << "/env/folder"
            << "/env/folder";
        QTest::newRow("the first --prefsdir with a value")
            << QStringList{prog, "--prefsdir", "/first", "--prefsdir", "/second"} << QString() << "/first";
        // The double slash collapses, "q/.." cancels out and the closing "./" goes, which leaves
        // /p/r.
        QTest::newRow("cleaned") << QStringList{prog, "--prefsdir", "/p//q/../r/./"} << QString() << "/p/r";
        QTest::newRow("variable") << QStringList{prog} << "/from/env"
                                  << "/from/env";
        // CONFIG here and CWD in the next row are placeholders that resolve() swaps for the real
        // folders.
        QTest::newRow("configuration folder") << QStringList{prog} << QString() << "CONFIG";
        QTest::newRow("relative made absolute")
            << QStringList{prog, "--prefsdir", "rel/dir"} << QString() << "CWD/rel/dir";
    }

    void resolve()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        // An empty cell means the variable stays unset, as init() left it, not that it is set to
        // an empty text.
        if (!environment.isEmpty())
            qputenv("KW_SETTINGSFOLDER", environment.toUtf8());
        expected.replace(QStringLiteral("CONFIG"), config + QStringLiteral("/Kerfwerks"));
        expected.replace(QStringLiteral("CWD"), QDir::currentPath());
        QCOMPARE(ResolveSettingsFolder(arguments), expected);
    }

    void prefsDirArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("expected");
        // The value comes back as it was typed: "x" stays relative, while ResolveSettingsFolder
        // makes "rel/dir" absolute.
        QTest::newRow("argument") << QStringList{"k", "--prefsdir", "x"} << "/env"
                                  << "x";
        QTest::newRow("last: variable") << QStringList{"k", "--prefsdir"} << "/env"
                                        << "/env";
        QTest::newRow("nothing") << QStringList{"k"} << QString() << QString();
    }

    void prefsDirArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        if (!environment.isEmpty())
            qputenv("KW_SETTINGSFOLDER", environment.toUtf8());
        QCOMPARE(PrefsDirArgument(arguments), expected);
    }

    void firstStartWritesDefaults()
    {
        QVERIFY(!QFile::exists(EnvPath()));
        // Constructing the object is enough to write the file; Save() is not called here.
        EnvSettings env;
        QVERIFY(QFile::exists(EnvPath()));
        // Read back by an independent reader.
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json,sys\n"
                                          "d=json.load(sys.stdin)\n"
                                          "print(';'.join('%s=%s' % (k, d[k]) for k in sorted(d)))"),
                           Read(EnvPath()), out, error),
                 qPrintable(error));
        // The keys are sorted by the script, so the order in the file does not matter, and
        // trimmed() drops the line end that print adds.
        QCOMPARE(QString::fromUtf8(out).trimmed(),
                 QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=0;QT_ENABLE_HIGHDPI_SCALING=0;"
                                "QT_SCALE_FACTOR_ROUNDING_POLICY=Passthrough;QT_SCREEN_SCALE_FACTORS=1"));
        QVERIFY(!env.IsHighDpiScalingEnabled());
        QVERIFY(!env.IsScaleRoundingEnabled());
    }

    void loadKeepsKnownNamesAndDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("highDpi");
        // FOO is dropped, and the three known names the file leaves out keep their defaults.
        QTest::newRow("one known, one unknown")
            << QByteArray("{\"QT_ENABLE_HIGHDPI_SCALING\": \"1\", \"FOO\": \"x\"}") << "1";
        QTest::newRow("not JSON") << QByteArray("this is no json") << "0";
        // Only text values are read. The number 1 gives an empty text, which replaces the default
        // "0" instead of falling back to it.
        QTest::newRow("a number value reads empty") << QByteArray("{\"QT_ENABLE_HIGHDPI_SCALING\": 1}") << "";
    }

    void loadKeepsKnownNamesAndDefaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, highDpi);
        // The file has to be there before the object is made, since loading happens in the
        // constructor.
        Write(EnvPath(), file);
        EnvSettings env;
        const QMap<QString, QString> current = env.Current();
        QCOMPARE(current.size(), 4);
        QVERIFY(!current.contains(QStringLiteral("FOO")));
        QCOMPARE(current.value(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING")), highDpi);
        QCOMPARE(current.value(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY")),
                 QStringLiteral("Passthrough"));
        QCOMPARE(current.value(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR")), QStringLiteral("0"));
        QCOMPARE(current.value(QStringLiteral("QT_SCREEN_SCALE_FACTORS")), QStringLiteral("1"));
        // Loading does not rewrite the file.
        QCOMPARE(Read(EnvPath()), file);
    }

    void unreadableFileLeavesTableEmpty()
    {
        // A folder in the file's place exists but cannot be read.
        QVERIFY(QDir().mkpath(EnvPath()));
        EnvSettings env;
        // Unlike a file that is not JSON, which gives the four defaults, one that cannot be opened
        // gives no entries, and the switch then reads as off.
        QVERIFY(env.Current().isEmpty());
        QVERIFY(!env.IsHighDpiScalingEnabled());
    }

    void switchesSaveAndApply()
    {
        EnvSettings env;
        env.SetHighDpiScaling(true);
        env.SetScaleRounding(true);
        QVERIFY(env.IsHighDpiScalingEnabled());
        QVERIFY(env.IsScaleRoundingEnabled());
        // One switch moves two entries: QT_AUTO_SCREEN_SCALE_FACTOR follows
        // QT_ENABLE_HIGHDPI_SCALING from 0 to 1, while QT_SCREEN_SCALE_FACTORS stays 1 whether the
        // switch is on or off.
        QCOMPARE(env.Current().value(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR")), QStringLiteral("1"));
        QCOMPARE(env.Current().value(QStringLiteral("QT_SCREEN_SCALE_FACTORS")), QStringLiteral("1"));
        env.Save();
        // A second object loads from disk, so what it holds shows what Save() wrote rather than
        // what env has in memory.
        EnvSettings reread;
        QCOMPARE(reread.Current().value(QStringLiteral("QT_SCALE_FACTOR_ROUNDING_POLICY")),
                 QStringLiteral("Round"));
        reread.Apply();
        QCOMPARE(qgetenv("QT_ENABLE_HIGHDPI_SCALING"), QByteArray("1"));
        QCOMPARE(qgetenv("QT_SCALE_FACTOR_ROUNDING_POLICY"), QByteArray("Round"));
        env.SetHighDpiScaling(false);
        QCOMPARE(env.Current().value(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING")), QStringLiteral("0"));
        QCOMPARE(env.Current().value(QStringLiteral("QT_SCREEN_SCALE_FACTORS")), QStringLiteral("1"));
    }

    void chosenThemeFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("makeTarget");
        QTest::addColumn<bool>("expectPath");
        QTest::addColumn<bool>("iniKept");
        QTest::newRow("names an existing file") << QByteArray("TARGET") << true << true << true;
        QTest::newRow("names a missing file") << QByteArray("TARGET") << false << false << false;
        // The text of the ini is not trimmed: with the line end the path names no file, although
        // the target itself exists.
        QTest::newRow("a line end is part of the name") << QByteArray("TARGET\n") << true << false << false;
        // A path starting with ":/" is a Qt resource, so it is accepted with no file made on disk.
        QTest::newRow("a built-in theme")
            << QByteArray(":/res/themes/classic_dark.json") << false << true << true;
    }

    void chosenThemeFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, makeTarget);
        QFETCH(bool, expectPath);
        QFETCH(bool, iniKept);
        QTemporaryDir settings;
        SetSettingsFolder(settings.path());
        const QString target = settings.filePath(QStringLiteral("my theme.json"));
        if (makeTarget)
            Write(target, "{}");
        // The folder name is known only at run time, so the path is filled in here; the built-in
        // row has no TARGET and stays as it is.
        ini.replace("TARGET", target.toUtf8());
        Write(ThemeIniPath(), ini);
        // The call can change the disk: an ini that names a missing file is removed. The check for
        // the ini therefore has to come after it.
        const QString chosen = ChosenThemeFile();
        QCOMPARE(!chosen.isEmpty(), expectPath);
        if (expectPath)
            QCOMPARE(chosen.toUtf8(), ini);
        QCOMPARE(QFile::exists(ThemeIniPath()), iniKept);
    }

    void noThemeIni()
    {
        QTemporaryDir settings;
        SetSettingsFolder(settings.path());
        QCOMPARE(ChosenThemeFile(), QString());
        // The themes folder is made on the way.
        QVERIFY(QFileInfo(settings.filePath(QStringLiteral("themes"))).isDir());
    }

    void pathFunctions()
    {
        QTemporaryDir settings;
        SetSettingsFolder(settings.path());
        QCOMPARE(ThemesFolder(), settings.path() + QStringLiteral("/themes"));
        QCOMPARE(ThemeIniPath(), settings.path() + QStringLiteral("/themes/theme.ini"));
        // The backup folders end in a slash and the themes folder does not; code that appends a
        // file name depends on which it gets.
        QCOMPARE(BackupRootFolder(), settings.path() + QStringLiteral("/backup/"));
        QCOMPARE(PrefsBackupFolder(), settings.path() + QStringLiteral("/backup/prefs/"));
        QCOMPARE(MachineSettingsBackupFolder(QStringLiteral("guid")),
                 settings.path() + QStringLiteral("/backup/machine_settings/guid/"));
        // The test never makes this folder itself, so asking for its path must have made it. The
        // same goes for the home settings folder below, which init() removed.
        QVERIFY(QFileInfo(settings.path() + QStringLiteral("/backup/machine_settings/guid")).isDir());
        QCOMPARE(HomeSettingsFolder(), home + QStringLiteral("/.Kerfwerks"));
        QVERIFY(QFileInfo(home + QStringLiteral("/.Kerfwerks")).isDir());
        const QString configFolder = config + QStringLiteral("/Kerfwerks");
        QCOMPARE(ProfileFolder(), configFolder);
        // The doubled slashes are part of the returned text. The comparison is by text, so a
        // cleaned path to the same folder would fail here.
        QCOMPARE(ProfileFolder(QStringLiteral("abc")), configFolder + QStringLiteral("//profiles//abc//"));
        QCOMPARE(ProfilesJsonPath(), configFolder + QStringLiteral("//profiles.json"));
        QCOMPARE(DocumentsFolder(), home + QStringLiteral("/Documents"));
    }

    void moveFileToFolder()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.txt"));
        Write(source, "x");
        QDir().mkpath(dir.filePath(QStringLiteral("sub")));
        QVERIFY(MoveFileToFolder(QFileInfo(source), dir.filePath(QStringLiteral("sub"))));
        QCOMPARE(Read(dir.filePath(QStringLiteral("sub/a.txt"))), QByteArray("x"));
        // After the move the source is gone and sub already holds an a.txt, so repeating the call
        // must return false.
        QVERIFY(!MoveFileToFolder(QFileInfo(source), dir.filePath(QStringLiteral("sub"))));
    }

    // The result is 1, 0 or -1 for newer, equal or older, and -2 when differing texts do not both
    // have three parts.
    void compareVersionStrings_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("numeric parts") << "2.0.03"
                                       << "2.0.3" << 0;
        QTest::newRow("newer minor") << "2.1.0"
                                     << "2.0.9" << 1;
        QTest::newRow("older major") << "1.9.9"
                                     << "2.0.0" << -1;
        // Parts compare as numbers: 10 is above 9, though as text "10" sorts before "9".
        QTest::newRow("patch decides") << "2.0.10"
                                       << "2.0.9" << 1;
        QTest::newRow("two parts") << "2.0"
                                   << "2.0.0" << -2;
        QTest::newRow("four parts") << "2.0.0.1"
                                    << "2.0.0" << -2;
        // Equal texts give 0 before the parts are counted; otherwise "2.0" against itself would
        // give -2.
        QTest::newRow("equal texts of any form") << "2.0"
                                                 << "2.0" << 0;
        // "2..1" still has three parts. With the empty one read as 0, the last part decides: 1
        // against 0.
        QTest::newRow("an empty part counts") << "2..1"
                                              << "2.0.0" << 1;
    }

    void compareVersionStrings()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(CompareVersionStrings(a, b), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFolder)
#include "tst_settingsfolder.moc"
