/*
 * Checks a message log that can be switched on and off while the program runs: where its file
 * lies, the form of its lines, and that messages still reach the handler installed earlier.
 * initTestCase moves the home folder to a temporary place and chains the log's handler in front of
 * Recorder. Before each test, init switches the log off, removes the file and empties the recorded
 * list. The tests then switch it on, send messages, switch it off and read the file back, mostly
 * through LogLines.
 */
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/SettingsFolder.h"

#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace
{
// The handler the log must pass every message on to.
QMutex g_seenLock;
// Touched only under g_seenLock, since messages also come from the worker in
// threadLoggingWhileSwitching.
QStringList g_seen;

void Recorder(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&g_seenLock);
    g_seen.append(text);
}

QStringList Seen()
{
    QMutexLocker lock(&g_seenLock);
    // Returns a copy made under the lock, so callers can search it without holding the lock.
    return g_seen;
}

// What switching on writes: a debug line with the display name and a second, non-empty text, both
// in quotes. Two spaces follow the milliseconds.
const QRegularExpression
    kFirstLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  D: \"Kerfwerks Test\" \"[^\"]+\".*$"));
// Accepts each of the five type letters. The start of a line has to be a time, so a piece cut from
// the middle of a message does not match.
const QRegularExpression kAnyLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  [DWCFI]: .*$"));
} // namespace

class TestDebugLog : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // Lies below `root`, so the log's file is removed together with the temporary folder.
    QString home;

    // The newline that ends the last line leaves an empty piece after the split: "a\nb\n" gives a,
    // b and an empty text, which is dropped to leave 2. A file that cannot be opened gives an
    // empty list.
    QStringList LogLines() const
    {
        QFile file(DebugLogPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        // The Documents folder lies below a name outside Latin-1.
        home = root.filePath(QStringLiteral("homeЖ"));
        QVERIFY(QDir().mkpath(home));
        // Set before the log is first used, so that no path is worked out from the user's real
        // home.
        qputenv("HOME", home.toUtf8());
        // On Linux Qt reads the name of the Documents folder from user-dirs.dirs in this place.
        // The folder is never made, so the user's own setting has no effect.
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Kerfwerks Test"));
        // Recorder has to come first. Installed afterwards it would replace the log's handler, and
        // messages would no longer reach the file.
        qInstallMessageHandler(Recorder);
        InstallMessageHandler();
    }

    void init()
    {
        // Switched off before the removal, so the log is not writing to the file being removed.
        // The list is emptied last, so nothing logged by these steps counts in the test.
        EnableDebugLog(false);
        QFile::remove(DebugLogPath());
        QMutexLocker lock(&g_seenLock);
        g_seen.clear();
    }

    void cleanupTestCase() { EnableDebugLog(false); }

    void logLivesInDocumentsOutsideLatin1()
    {
        QCOMPARE(DebugLogPath(), home + QStringLiteral("/Documents/KerfwerksLog.txt"));
        EnableDebugLog(true);
        QVERIFY(DebugLogEnabled);
        qWarning("hello");
        EnableDebugLog(false);
        QVERIFY(QFile::exists(home + QStringLiteral("/Documents/KerfwerksLog.txt")));
        // The line written on switching on, and the warning.
        QVERIFY(LogLines().size() >= 2);
    }

    void twoSwitchOnsShareOneFileWithTwoFirstLines()
    {
        // The second call finds the log already on. It has to add another first line to the same
        // file, neither starting a new file nor emptying this one.
        EnableDebugLog(true);
        EnableDebugLog(true);
        EnableDebugLog(false);
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines)
            QVERIFY2(kFirstLine.match(line).hasMatch(), qPrintable(line));
        QDir documents(home + QStringLiteral("/Documents"));
        QCOMPARE(documents.entryList(QDir::Files), QStringList{QStringLiteral("KerfwerksLog.txt")});
    }

    void offAndOnAppends()
    {
        EnableDebugLog(true);
        qDebug("first run");
        EnableDebugLog(false);
        EnableDebugLog(true);
        qDebug("second run");
        EnableDebugLog(false);
        const QStringList lines = LogLines();
        // A first line and a message for each run. Had the second switch emptied the file, 2 lines
        // would be left.
        QCOMPARE(lines.size(), 4);
        QVERIFY(kFirstLine.match(lines[0]).hasMatch());
        QVERIFY(lines[1].contains(QStringLiteral("D: first run")));
        QVERIFY(kFirstLine.match(lines[2]).hasMatch());
        QVERIFY(lines[3].contains(QStringLiteral("D: second run")));
    }

    void lineForm_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withContext");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("warning, no context")
            << int(QtWarningMsg) << false << QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  W: text$");
        // Function and line number appear in parentheses only when the context names a function.
        // The patterns run to the end of the line, so the context's file name must not appear at
        // all.
        QTest::newRow("warning with a function")
            << int(QtWarningMsg) << true
            << QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  W: text \\(myFunction:42\\)$");
        QTest::newRow("debug") << int(QtDebugMsg) << false
                               << QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  D: text$");
        QTest::newRow("critical") << int(QtCriticalMsg) << true
                                  << QStringLiteral(
                                         "^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  C: text \\(myFunction:42\\)$");
        QTest::newRow("info") << int(QtInfoMsg) << false
                              << QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  I: text$");
    }

    void lineForm()
    {
        QFETCH(int, type);
        QFETCH(bool, withContext);
        QFETCH(QString, pattern);
        EnableDebugLog(true);
        // The line number is 42 in every row, so it is the null function name alone that leaves
        // the parentheses out. MessageHandler is called directly because the logging macros fill
        // in their own place.
        const QMessageLogContext context("file.cpp", 42, withContext ? "myFunction" : nullptr, nullptr);
        MessageHandler(QtMsgType(type), context, QStringLiteral("text"));
        EnableDebugLog(false);
        const QStringList lines = LogLines();
        // The first line at index 0, the message at index 1.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(QRegularExpression(pattern).match(lines[1]).hasMatch(), qPrintable(lines[1]));
        // The previous handler had it as well.
        QVERIFY(Seen().contains(QStringLiteral("text")));
    }

    void offPassesOnAndLeavesFileAlone()
    {
        EnableDebugLog(true);
        EnableDebugLog(false);
        // The helper's QFile is closed before the warning is sent. Comparing whole contents shows
        // even a single added byte.
        const QByteArray before = []
        {
            QFile f(DebugLogPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        qWarning("while off");
        QVERIFY(Seen().contains(QStringLiteral("while off")));
        QFile after(DebugLogPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void unwritableFolderLeavesLogOff()
    {
        const QString documents = home + QStringLiteral("/Documents");
        // A folder where the file should be: it cannot be opened as a file.
        QVERIFY(QDir().mkpath(documents + QStringLiteral("/KerfwerksLog.txt")));
        // Opening fails, and the flag has to stay false.
        EnableDebugLog(true);
        QVERIFY(!DebugLogEnabled);
        // The QFile::remove in init does not delete a folder, so it has to go here or the next
        // test could not open its log.
        QVERIFY(QDir(documents + QStringLiteral("/KerfwerksLog.txt")).removeRecursively());
    }

    void threadLoggingWhileSwitching()
    {
        // Both are shared between the two threads, hence atomic. The worker holds references to
        // these locals, so it has to end before the function returns.
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        QThread* writer = QThread::create(
            [&]
            {
                while (!stop)
                {
                    qDebug("from the thread %d", written.load());
                    ++written;
                    QThread::usleep(200);
                }
            });
        writer->start();
        // Six short spells on, each switched off while the worker is still logging, so the switch
        // can meet a message being written.
        for (int i = 0; i < 6; ++i)
        {
            EnableDebugLog(true);
            QThread::msleep(20);
            EnableDebugLog(false);
        }
        // Must come before the wait, which would otherwise never return. The thread object may be
        // deleted only once the thread has ended.
        stop = true;
        writer->wait();
        delete writer;
        // Counts messages sent while the log was off too, so it shows only that the worker ran;
        // fromThread shows that some reached the file.
        QVERIFY(written > 0);
        const QStringList lines = LogLines();
        int fromThread = 0;
        for (const QString& line : lines)
        {
            // Whole lines only: none torn by a switch.
            QVERIFY2(kAnyLine.match(line).hasMatch(), qPrintable(line));
            if (line.contains(QStringLiteral("D: from the thread ")))
                ++fromThread;
        }
        QVERIFY(fromThread > 0);
    }
};

QTEST_GUILESS_MAIN(TestDebugLog)
#include "tst_debuglog.moc"
