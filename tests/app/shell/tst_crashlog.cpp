// The crash log: the test runs itself again as a child that installs the
// crash handler, records undo steps and support data, and dereferences a
// null pointer; the log on the child's own Desktop is then read back.
//
//   tst_crashlog --crash-child deep|shallow|abort

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/shell/CrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>

namespace
{
// An undo step that does nothing; the crash log prints only its name.
class NamedStep : public UndoNode
{
public:
    explicit NamedStep(const QString& text) : name(text) {}
    QString GetName() const override { return name; }
    void Undo() override {}
    void Redo() override {}
    QString name;
};

// Volatile twice: the pointer is read anew at run time, so the compiler can't work out that it is
// null, and the store through it can't be dropped as useless.
volatile int* volatile g_nowhere = nullptr;

// The fault itself: a plain store through null, so that the sanitizers do
// not report it first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void Fault()
{
    *g_nowhere = 1;
}

// Builds a call stack of known depth: Descend(40) leaves 41 frames of its own below Fault(), well
// above the limit of 16 trace lines, while Descend(0) faults at once.
__attribute__((noinline)) int Descend(int depth)
{
    if (depth == 0)
    {
        Fault();
        return 0;
    }
    return Descend(depth - 1) + 1; // not a tail call: every level keeps its frame
}

// The child's side. The handler goes in first, before the application object exists, and the event
// receiver is set before the first push, which announces itself to it. The receiver lives on this
// stack frame, which is still active when the crash comes.
int CrashChild(int argc, char** argv, const char* mode)
{
    InstallCrashHandler();
    QCoreApplication app(argc, argv);
    WatchUndoStackForCrashLog(app);
    // The undo stack announces its changes to the event receiver.
    QObject receiver;
    SetEventReceiver(&receiver);
    // A shallow run skips all of this, so its log has empty step lists and no support data.
    if (std::strcmp(mode, "shallow") != 0)
    {
        UndoStack* stack = GetUndoStack();
        stack->Push(new NamedStep(QStringLiteral("Move Shapes")));
        stack->Push(new NamedStep(QStringLiteral("Delete")));
        stack->Push(new NamedStep(QStringLiteral("Rotate")));
        // Takes back Rotate, leaving Move Shapes and Delete to undo and Rotate to redo, so both
        // lists have something to print.
        stack->Undo();
        SetCrashLogSupportData(QStringLiteral("U1VQUE9SVA=="));
    }
    if (std::strcmp(mode, "abort") == 0)
        std::abort();
    return Descend(std::strcmp(mode, "deep") == 0 ? 40 : 0);
}
} // namespace

class TestCrashLog : public QObject
{
    Q_OBJECT

    struct Run
    {
        // The defaults describe a failed run: if the child can't be started or hangs, the tests'
        // first checks on normalExit fail.
        int exitCode = -1;
        bool normalExit = false;
        QByteArray log;
        bool logExists = false;
    };

    // Runs this same executable as a child in a throwaway home and collects its exit state and
    // log. The log is read before returning, since the home folder is deleted with the local
    // variable. With desktop false the Desktop folder is never made.
    Run Crash(const QString& mode, bool desktop = true)
    {
        Run run;
        QTemporaryDir home;
        if (!home.isValid())
            return run;
        const QString desktopFolder = home.filePath(QStringLiteral("Desktop"));
        if (desktop)
            QDir().mkpath(desktopFolder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sends the child's log and settings into the temporary home, away from those of whoever
        // runs the tests.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-child"), mode});
        // Generous: the whole suite may be running beside it.
        if (!child.waitForStarted(60000) || !child.waitForFinished(120000))
        {
            child.kill();
            child.waitForFinished(10000);
            return run;
        }
        // A process killed by a signal counts as CrashExit, so a normal exit with code 1 shows
        // that the handler caught the fault and ended the process itself.
        run.normalExit = child.exitStatus() == QProcess::NormalExit;
        run.exitCode = child.exitCode();
        QFile file(desktopFolder + QStringLiteral("/Kerfwerks_Crash_Log.txt"));
        run.logExists = file.exists();
        if (file.open(QIODevice::ReadOnly))
            run.log = file.readAll();
        return run;
    }

    // The expected start of each log, up to and including the space before the first trace line.
    static QByteArray Header()
    {
        return "Crash Log Stack Trace for Kerfwerks v" + AppVersionText().toUtf8() + ":\n\n ";
    }

    // The trace lines between the header and the undo list.
    static QList<QByteArray> Frames(const QByteArray& log)
    {
        // Gives an empty list if the header or the undo title is missing, so a damaged log fails
        // the callers' checks on the number of frames.
        const qsizetype end = log.indexOf("\n\nUndo Stack:\n");
        if (!log.startsWith(Header()) || end < 0)
            return {};
        QList<QByteArray> lines;
        for (const QByteArray& line : log.mid(Header().size(), end - Header().size()).split('\n'))
            if (!line.isEmpty())
                lines.append(line);
        return lines;
    }

private slots:
    void deepFault()
    {
        const Run run = Crash(QStringLiteral("deep"));
        QVERIFY(run.normalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.logExists);
        QVERIFY2(run.log.startsWith(Header()), run.log.left(200).constData());
        const QList<QByteArray> frames = Frames(run.log);
        // 40 levels deep: the walk is cut at 16.
        QCOMPARE(frames.size(), 16);
        // Each trace line must end in a bracketed hexadecimal address; what stands before it is
        // left open.
        static const QRegularExpression frame(QStringLiteral("\\[0x[0-9a-f]+\\]$"));
        for (const QByteArray& line : frames)
            QVERIFY2(frame.match(QString::fromUtf8(line)).hasMatch(), line.constData());
        // Newest steps first; then the support data.
        QVERIFY2(run.log.endsWith("\n\nUndo Stack:\n\nDelete\nMove Shapes\n\nRedo Stack:\n\nRotate"
                                  "\n\nSupport Data:\nU1VQUE9SVA==\n\n"),
                 run.log.right(200).constData());
    }

    void shallowFaultWithoutSupportData()
    {
        const Run run = Crash(QStringLiteral("shallow"));
        QVERIFY(run.normalExit);
        QCOMPARE(run.exitCode, 1);
        const QList<QByteArray> frames = Frames(run.log);
        // The number of frames under main depends on the system, so only the bounds are checked.
        QVERIFY2(!frames.isEmpty() && frames.size() <= 16, run.log.constData());
        // Each step is printed after a line break of its own. Without steps, the undo title's line
        // break meets the two before the redo title, which gives the three in a row here.
        QVERIFY(run.log.endsWith("\n\nUndo Stack:\n\n\nRedo Stack:\n"));
        QVERIFY(!run.log.contains("Support Data:"));
    }

    // Here the process ends by std::abort() and not by a bad memory access, and the log must still
    // carry the header and the steps.
    void abortIsReported()
    {
        const Run run = Crash(QStringLiteral("abort"));
        QVERIFY(run.normalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.log.startsWith(Header()));
        QVERIFY(run.log.contains("\n\nRedo Stack:\n\nRotate"));
    }

    // Without a Desktop folder no log appears, and the child must still end with code 1 instead of
    // hanging or dying by the signal.
    void noDesktopNoLog()
    {
        const Run run = Crash(QStringLiteral("shallow"), false);
        QVERIFY(run.normalExit);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.logExists);
    }
};

// Written out in place of a QTEST macro because the child has to branch off before any application
// object or QtTest is set up. The count is tested first, so argv[2] exists when it is passed on.
int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--crash-child") == 0)
        return CrashChild(argc, argv, argv[2]);
    QCoreApplication app(argc, argv);
    TestCrashLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashlog.moc"
