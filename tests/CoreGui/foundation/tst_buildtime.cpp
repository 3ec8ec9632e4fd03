// The build time the About page shows comes from the source, not from the
// moment of configuring: SOURCE_DATE_EPOCH when set, else the last commit's
// time, else the time of the top CMakeLists.txt; configuring twice gives the
// same text, so an unchanged tree is not built again. The build's own
// module run by CMake in script mode; the times expected come from date(1)
// and git.

#include "CoreGui/foundation/AppVersion.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// "yyyy-MM-ddThh:mm:ssZ" of a Unix time, as date(1) gives it.
QString DateOf(qint64 seconds)
{
    // The exit code is checked besides the wait, because a date that rejects its arguments still
    // finishes. The text returned on failure can never equal a stamp, so the comparison in the
    // test fails and shows the cause.
    QProcess date;
    date.start(QStringLiteral("date"),
               {QStringLiteral("-u"), QStringLiteral("-d"), QStringLiteral("@%1").arg(seconds),
                QStringLiteral("+%Y-%m-%dT%H:%M:%SZ")});
    if (!date.waitForFinished(30000) || date.exitCode() != 0)
        return QStringLiteral("<date failed>");
    return QString::fromUtf8(date.readAllStandardOutput()).trimmed();
}

// True only when the program started, ended by itself within 60 seconds and returned 0. `env`
// replaces the child's whole environment, so callers start from a copy of the system's one.
// `output` stays untouched on failure.
bool Run(const QString& program, const QStringList& arguments, const QString& folder,
         const QProcessEnvironment& env, QByteArray* output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // CMake's message() without a mode writes to the error stream, so the stamp arrives there.
    // Standard output is appended, so that any stray line on it makes the exact comparison fail.
    if (output)
        *output = process.readAllStandardError() + process.readAllStandardOutput();
    return true;
}
} // namespace

class TestBuildTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure here keeps QtTest from running the other test functions, which could not find
        // CMake or its module.
        QVERIFY2(qEnvironmentVariableIsSet("KW_CMAKE_COMMAND") && qEnvironmentVariableIsSet("KW_SOURCE_DIR"),
                 "run through CTest, which names CMake and the source folder");
    }

    void fromTheSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("seconds");
        // The three times differ, so a stamp taken from the wrong source cannot match by chance.
        QTest::newRow("SOURCE_DATE_EPOCH set") << QStringLiteral("epoch") << qint64(1700000000);
        QTest::newRow("a checkout") << QStringLiteral("git") << qint64(1600000000);
        QTest::newRow("neither") << QStringLiteral("files") << qint64(1500000000);
    }

    void fromTheSource()
    {
        QFETCH(QString, source);
        QFETCH(qint64, seconds);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value inherited from the caller would decide the other two rows as well; only the
        // epoch row puts one back.
        env.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
        const QString top = folder.filePath(QStringLiteral("CMakeLists.txt"));
        {
            // The block closes the file before touch runs. Text flushed later would move the
            // file's time to the present.
            QFile file(top);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("project(x NONE)\n");
        }
        // The file's own time is another one in every row but the last.
        const qint64 fileTime = source == QLatin1String("files") ? seconds : seconds - 86400 * 3;
        // Three days are 259200 seconds: in the git row the file says 1599740800 and the commit
        // 1600000000, so a stamp read from the file is told apart.
        QVERIFY(Run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(fileTime), top},
                    folder.path(), env));
        if (source == QLatin1String("epoch"))
            env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString::number(seconds));
        else if (source == QLatin1String("git"))
        {
            if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
                QSKIP("git is not installed here");
            // The identity and date belong to the git commands alone; CMake later runs with `env`,
            // which lacks them. The empty global configuration keeps the user's own settings, such
            // as signing, out of the commit.
            QProcessEnvironment git = env;
            git.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
            git.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Test"));
            git.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("test@example.org"));
            git.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Test"));
            git.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("test@example.org"));
            // Only the committer's date is set, so the author's date is the present and would not
            // match. The +0200 zone shows that the stamp is converted: 14:26:40 there has to come
            // out as 12:26:40Z.
            git.insert(QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("@%1 +0200").arg(seconds));
            QVERIFY(Run(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")}, folder.path(), git));
            QVERIFY(Run(QStringLiteral("git"), {QStringLiteral("add"), QStringLiteral("CMakeLists.txt")},
                        folder.path(), git));
            QVERIFY(Run(QStringLiteral("git"), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                                                QStringLiteral("x")},
                        folder.path(), git));
        }
        const QString script = folder.filePath(QStringLiteral("time.cmake"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The two-argument arg() fills both places in one pass, so a "%2" inside the source
            // path is not replaced. ${stamp} is left for CMake to expand.
            file.write(QStringLiteral("list(APPEND CMAKE_MODULE_PATH \"%1/cmake\")\n"
                                      "include(KwBuildTime)\n"
                                      "kw_build_time(stamp \"%2\")\n"
                                      "message(\"stamp=${stamp}\")\n")
                           .arg(qEnvironmentVariable("KW_SOURCE_DIR"), folder.path())
                           .toUtf8());
        }
        // For 1700000000 this is stamp=2023-11-14T22:13:20Z.
        const QString expected = QStringLiteral("stamp=") + DateOf(seconds);
        // Twice, a while apart: the same text both times.
        for (int run = 0; run < 2; ++run)
        {
            QByteArray output;
            QVERIFY(Run(qEnvironmentVariable("KW_CMAKE_COMMAND"), {QStringLiteral("-P"), script}, folder.path(), env,
                        &output));
            QCOMPARE(QString::fromUtf8(output).trimmed(), expected);
            // The stamp counts whole seconds, so a pause above one second is needed for a text
            // made from the clock to differ in the second run.
            if (run == 0)
                QTest::qSleep(1100);
        }
    }

    // This build's text reads as a time.
    void thisBuildsTime()
    {
        const QDateTime built = AppVersion::BuildTime();
        QVERIFY(built.isValid());
        // A time read as local would be valid too, yet wrong by the zone's offset.
        QCOMPARE(built.timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestBuildTime)
#include "tst_buildtime.moc"
