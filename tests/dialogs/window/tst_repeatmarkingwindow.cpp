// Repeat marking in a real window under the test's X server, opened the way
// the main window opens it, while a stand-in for the window polls the
// board's start input as the main window does. The test pulses the fake
// board's start input from outside: every pulse must start a sequence, none
// may be taken by the window. A real click jogs the axis, Escape closes the
// dialog, and a screenshot shows the dialog's face.

#include "dialogs/RepeatMarking_Galvo.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/RunClock.h"

#include "support/FakeGalvoProtocol.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace
{
// The program runs as two processes: the test starts its own executable again with this switch,
// and that child opens the dialog on a fake board and prints what happens as text lines. The
// parent sends start pulses as bytes on the child's standard input, sends mouse and key events
// through xdotool, and follows the printed lines with Child::WaitFor. The order matters: READY
// comes before any input, each DONE before the next pulse, and RESULT only after the dialog has
// closed.
constexpr char kChildSwitch[] = "--repeat-marking-window";
constexpr int kTimeoutMs = 60000;

void Report(const QString& line)
{
    // Standard output is a pipe here and therefore fully buffered; without the flush the parent
    // would wait for lines still held in this process.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The main window as far as the dialog sees it: the job road sends each
// run's job to the galvo driver; its own 50 ms poll takes the board's start
// input unless a dialog asked it to leave the input alone.
class PollingWindow : public MainWindowHooks
{
public:
    explicit PollingWindow(FakeGalvoProtocol& board) : driver(board)
    {
        SetMainWindowHooks(this);
        QObject::connect(&poll, &QTimer::timeout,
                         [this]
                         {
                             // The flag is tested first, so while the dialog has it set, the call
                             // that takes a press is not made at all.
                             if (!ignoring && driver.TakeExternalStart())
                                 Report(QStringLiteral("WINDOW TOOK START"));
                         });
        poll.start(50);
    }
    ~PollingWindow() override { SetMainWindowHooks(nullptr); }
    QWidget* WindowWidget() override { return nullptr; }
    void OpenProject(const QString&, bool, bool, bool) override {}
    void OutputJob(int action, CutBuilder*) override
    {
        // Only action 1 sends a job; for other codes nothing is recorded, so they do not disturb
        // the job counts the parent compares.
        if (action != 1)
            return;
        CutBuilder job;
        JobOptions options;
        QByteArray data;
        // Job, options and data are left as constructed, since the test counts the jobs sent and
        // does not look at their content.
        driver.SendJobGalvo(job, options, data, false, Point2());
    }
    bool SetIgnoreExternalTriggers(bool ignore) override
    {
        // Handing back the old value lets the caller restore it later instead of assuming it was
        // false.
        const bool previous = ignoring;
        ignoring = ignore;
        return previous;
    }

    // Not owned: RunChild declares the board before the window, so the board is destroyed after
    // it.
    FakeGalvoProtocol& driver;
    QTimer poll;
    bool ignoring = false;
};

void ReportWidget(QWidget* dialog, const char* name)
{
    auto* w = dialog->findChild<QWidget*>(QLatin1String(name));
    if (!w)
        return;
    // Screen coordinates are needed because xdotool moves the pointer on the screen, not inside a
    // widget. A centre at 640, 410 gives the line "AT pbJogPos 640 410".
    const QPoint c = w->mapToGlobal(w->rect().center());
    Report(QStringLiteral("AT %1 %2 %3").arg(QLatin1String(name)).arg(c.x()).arg(c.y()));
}

int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    DeviceRecord device;
    // These two settings carry the expected numbers: 3200 steps a turn lead to the jog of 44
    // steps, and a count of 2 gives two jobs for each sequence.
    device.settings.insert(QStringLiteral("external0_Steps"), 3200.0);
    device.settings.insert(QStringLiteral("RepeatMark_Count"), 2);
    SetCurrentDevice(&device);
    FakeGalvoProtocol driver;
    driver.device = &device;
    driver.jobMs = 300;
    PollingWindow window(driver);

    // Each byte on standard input is one press of the board's start input.
    QSocketNotifier input(0, QSocketNotifier::Read);
    // The notifier is served by whichever event loop is running, so presses still arrive while the
    // modal dialog is open.
    QObject::connect(&input, &QSocketNotifier::activated,
                     [&]
                     {
                         char c = 0;
                         // Zero means end of input and a negative value an error. A descriptor at
                         // its end stays readable, so the notifier is switched off or it would
                         // fire without pause.
                         if (::read(0, &c, 1) <= 0)
                         {
                             input.setEnabled(false);
                             return;
                         }
                         if (c == 'P')
                             driver.startPresses.append(RunClockNow());
                     });

    int started = 0;
    int done = 0;
    qsizetype moves = 0;
    bool running = false;
    bool ready = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         // This is null before the dialog is up and after it closes, and the tick
                         // then does nothing.
                         auto* dialog = qobject_cast<RepeatMarking_Galvo*>(QApplication::activeModalWidget());
                         if (!dialog)
                             return;
                         if (!ready && dialog->isVisible())
                         {
                             ready = true;
                             for (const char* name : {"pbStart", "pbJogPos"})
                                 ReportWidget(dialog, name);
                             Report(QStringLiteral("READY"));
                         }
                         // Comparing this tick's state with the last one turns a polled state into
                         // events: Idle to anything else is a start, and back to Idle is an end.
                         const bool now = dialog->State() != RepeatMarking_Galvo::Idle;
                         if (now && !running)
                             Report(QStringLiteral("STARTED %1").arg(++started));
                         // The job number is the running total, so three sequences of two jobs
                         // report 2, 4 and 6.
                         if (!now && running)
                             Report(QStringLiteral("DONE %1 jobs %2").arg(++done).arg(driver.sentJobs.size()));
                         running = now;
                         // Moves are looked at only while idle, and several made since the last
                         // look give a single line with the steps of the last one.
                         if (driver.axisMoves.size() != moves && !running)
                         {
                             moves = driver.axisMoves.size();
                             Report(QStringLiteral("MOVED %1").arg(driver.axisMoves.last().steps));
                         }
                     });
    // The watch must be running before Open, which does not return until the dialog has closed.
    watch.start(10);
    RepeatMarking_Galvo::Open(nullptr, &driver, &device);
    int count = 0;
    device.GetSettingInt(QLatin1StringView("RepeatMark_Count"), count);
    // Printed after Open has returned, so the last number tells whether the dialog gave the start
    // input back to the window.
    Report(QStringLiteral("RESULT jobs %1 count %2 ignoring %3")
               .arg(driver.sentJobs.size())
               .arg(count)
               .arg(int(window.ignoring)));
    // Both global pointers refer to locals of this function and are cleared before those are
    // destroyed.
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return 0;
}

class Child
{
public:
    Child()
    {
        // A failed preparation leaves started false, which the test checks first.
        if (!home.Prepare())
            return;
        process.setProcessEnvironment(home.Environment());
        // Error output goes straight to the test's own, while standard output stays readable line
        // by line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        started = process.waitForStarted(30000);
    }
    ~Child()
    {
        // A failed check leaves the test early with the child still showing its dialog; killing it
        // here keeps that window from outliving the test.
        if (process.state() != QProcess::NotRunning)
        {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // Returns the next line with the prefix, or an empty string on timeout or when the child has
    // ended. The search starts at seen and moves it past the match, so lines skipped on the way
    // cannot be found by a later wait, though they stay in lines for At and the final check.
    QString WaitFor(const QString& prefix)
    {
        QString found;
        PollUntil(
            [&]
            {
                process.waitForReadyRead(10);
                // A line that has only partly arrived stays in the process buffer until its
                // newline comes.
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                for (qsizetype i = seen; i < lines.size(); ++i)
                    if (lines[i].startsWith(prefix))
                    {
                        found = lines[i];
                        seen = i + 1;
                        return true;
                    }
                return process.state() != QProcess::Running;
            },
            kTimeoutMs);
        return found;
    }
    QStringList At(const QString& widget) const
    {
        // The trailing space keeps a widget name from matching a longer one that begins the same.
        // "AT pbJogPos 640 410" splits into four parts, and dropping two leaves x and y.
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("AT ") + widget + QLatin1Char(' ')))
                return l.split(QLatin1Char(' ')).mid(2);
        return {};
    }
    bool Tool(const QStringList& arguments)
    {
        QByteArray out;
        return RunTool(QStringLiteral("xdotool"), arguments, out);
    }

    TestHome home;
    QProcess process;
    QStringList lines;
    qsizetype seen = 0;
    bool started = false;
};
} // namespace

class TestRepeatMarkingWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void everyStartPulseStartsASequence()
    {
        Child child;
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        QList<ShownWindow> shown;
        QVERIFY(PollUntil(
            [&]
            {
                shown = VisibleWindows(child.process.processId());
                return !shown.isEmpty();
            },
            kTimeoutMs));
        const ShownWindow w = shown.first();
        QByteArray title;
        QVERIFY(RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), w.id, QStringLiteral("WM_NAME")}, title));
        QVERIFY2(title.contains("Repeat Marking"), title.constData());
        // With --sync the tool returns only once the window is active, so the later Escape key
        // goes to it.
        QVERIFY(child.Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), w.id}));

        const QString shot = QDir(child.home.dir.path()).filePath(QStringLiteral("shot.png"));
        const QImage screen = Screenshot(shot);
        QVERIFY(!screen.isNull());
        // QFile::copy does not overwrite, so a picture left by an earlier run has to be removed
        // first.
        QFile::remove(QDir::temp().filePath(QStringLiteral("repeat-marking.png")));
        QFile::copy(shot, QDir::temp().filePath(QStringLiteral("repeat-marking.png")));
        // One sample lies 8 pixels above the window's lower edge and must be light; the other lies
        // 20 pixels beyond its corner and must be pure black, the bare screen. Together they show
        // that the dialog was really painted.
        const QColor inside = screen.pixelColor(w.x + w.width / 2, w.y + w.height - 8);
        const QColor outside = screen.pixelColor(w.x + w.width + 20, w.y + w.height + 20);
        QVERIFY2(inside.lightness() > 100 && outside.lightness() == 0,
                 qPrintable(inside.name() + QLatin1Char(' ') + outside.name()));

        // Three pulses, each after the previous sequence ended.
        for (int i = 1; i <= 3; ++i)
        {
            QCOMPARE(child.process.write("P"), qint64(1));
            QVERIFY(child.process.waitForBytesWritten(5000));
            QCOMPARE(child.WaitFor(QStringLiteral("STARTED")), QStringLiteral("STARTED %1").arg(i));
            QCOMPARE(child.WaitFor(QStringLiteral("DONE")), QStringLiteral("DONE %1 jobs %2").arg(i).arg(2 * i));
        }
        // This searches the whole log, including lines the waits passed over.
        QVERIFY2(!child.lines.join(QLatin1Char('\n')).contains(QLatin1String("WINDOW TOOK")),
                 qPrintable(child.lines.join(QLatin1Char('\n'))));

        // A real click on Jog >>: 5 degrees of 3200 steps a turn.
        const QStringList at = child.At(QStringLiteral("pbJogPos"));
        QCOMPARE(at.size(), 2);
        QVERIFY(child.Tool({QStringLiteral("mousemove"), at[0], at[1]}));
        QVERIFY(child.Tool({QStringLiteral("click"), QStringLiteral("1")}));
        QString moved = child.WaitFor(QStringLiteral("MOVED"));
        // The sequences' own last move (the return) may be reported first.
        if (moved != QStringLiteral("MOVED 44"))
            moved = child.WaitFor(QStringLiteral("MOVED"));
        // 5 / 360 * 3200 is 44.4, which arrives as 44 whole steps.
        QCOMPARE(moved, QStringLiteral("MOVED 44"));

        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // Three pulses of two jobs make 6, the stored count is still 2, and 0 shows that the
        // window listens to the start input again.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT jobs 6 count 2 ignoring 0"));
        QVERIFY(child.process.waitForFinished(30000));
        QCOMPARE(child.process.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    // The choice is made before an application object exists, because a process may hold only one:
    // the child needs a QApplication for its widgets, the parent just a QCoreApplication.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestRepeatMarkingWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_repeatmarkingwindow.moc"
