// The repeat-and-axis dialogs in real windows under the test's X server.
// Repeat marking is opened the way the main window opens it, while a
// stand-in for the window polls the board's start input as the main window
// does; the test pulses the fake board's start input from outside: every
// pulse must start a sequence, none may be taken by the window. A real
// click jogs the axis, Escape closes the dialog. The axis set-up, feeder,
// cylinder correction and taper warp dialogs are each driven with a click
// and the keyboard; screenshots show each dialog's face.

#include "dialogs/jobrun/FeederOptions.h"
#include "dialogs/jobrun/rotary/ExternalAxisSetup_Galvo.h"
#include "dialogs/jobrun/rotary/ProjectionSetupDialog.h"
#include "dialogs/jobrun/rotary/RepeatMarking_Galvo.h"
#include "dialogs/jobrun/rotary/TaperWarpDialog.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/kit/RunClock.h"

#include "support/ClickAreas.h"
#include "support/DocumentFixture.h"
#include "support/FakeGalvoProtocol.h"
#include "support/RecordingProtocol.h"
#include "support/WindowTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace
{
// First argument of the child process; a second one names the scenario.
constexpr char kChildSwitch[] = "--repeat-marking-window";
// Limit for a single wait, so a test with several waits may take longer than this in total.
constexpr int kTimeoutMs = 60000;

// The main window as far as the dialog sees it: the job road sends each
// run's job to the galvo driver; its own 50 ms poll takes the board's start
// input unless a dialog asked it to leave the input alone.
class PollingWindow : public MainWindowHooks, public JobRoadHooks, public RotaryHooks
{
public:
    // One object stands behind three global hooks, and the poll starts at once. The board is held
    // by reference, so it must outlive the window.
    explicit PollingWindow(FakeGalvoProtocol& board) : driver(board)
    {
        SetMainWindowHooks(this);
        SetJobRoadHooks(this);
        SetRotaryHooks(this);
        QObject::connect(&poll, &QTimer::timeout,
                         [this]
                         {
                             // The flag is tested first: while a dialog has asked for the input,
                             // the driver is not even asked, and the press stays there for the
                             // dialog. Swapping the two conditions would let the window swallow
                             // it.
                             if (!ignoring && driver.TakeExternalStart())
                                 ReportToTest(QStringLiteral("WINDOW TOOK START"));
                         });
        poll.start(50);
    }
    // The hooks point at this object and must not outlast it.
    ~PollingWindow() override
    {
        SetMainWindowHooks(nullptr);
        SetJobRoadHooks(nullptr);
        SetRotaryHooks(nullptr);
    }
    QWidget* WindowWidget() override { return nullptr; }
    void OutputJob(JobAction action, CutBuilder*) override
    {
        // Any other action sends nothing, so the number of jobs the driver records equals the
        // number of starts.
        if (action != JobAction::Start)
            return;
        // An empty job will do, because the test counts the jobs sent and does not look into them.
        CutBuilder job;
        JobOptions options;
        QByteArray data;
        driver.SendJobGalvo(job, options, data, false, Point2());
    }
    // Hands back the old value so that a dialog can put it back on closing; the RESULT line prints
    // the flag afterwards to show that it did.
    bool SetIgnoreExternalTriggers(bool ignore) override
    {
        const bool previous = ignoring;
        ignoring = ignore;
        return previous;
    }

    FakeGalvoProtocol& driver;
    QTimer poll;
    bool ignoring = false;
};

// Reports the screen point at which the test can click the widget. An unknown name gives no line,
// which the test notices later, when Child::At comes back empty and Click fails.
void ReportWidget(QWidget* dialog, const char* name)
{
    auto* w = dialog->findChild<QWidget*>(QLatin1String(name));
    if (!w)
        return;
    const QPoint c = ScreenClickPoint(w);
    ReportToTest(QStringLiteral("AT %1 %2 %3").arg(QLatin1String(name)).arg(c.x()).arg(c.y()));
}

// Shows the dialog before its exec(), so that the click points can be measured first; exec() then
// just enters the loop of the window already on screen. READY comes last, since the test looks up
// the points among the lines it has read by then.
void ShowAndReport(QDialog& dialog, const QList<const char*>& widgets)
{
    dialog.show();
    // Leaves the process outright because the function has no result through which its callers
    // could stop.
    if (!QTest::qWaitForWindowExposed(&dialog, 20000))
        std::exit(2);
    // Keeps handling events for a moment, so that late moves and layout changes are done before
    // the points are measured.
    QTest::qWait(200);
    for (const char* name : widgets)
        ReportWidget(&dialog, name);
    ReportToTest(QStringLiteral("READY"));
}

// The other dialogs, one per scenario, each reporting what it left.
int RunOther(const QString& scenario)
{
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    DeviceRecord device;
    SetCurrentDevice(&device);
    // Holds what exec() returned. It reaches the test as the first number of the RESULT line, not
    // as the exit code.
    int code = 0;
    if (scenario == QLatin1String("axis"))
    {
        // Declared before the dialog, and so destroyed after it, because the dialog keeps a
        // pointer to the driver.
        FakeGalvoProtocol driver;
        driver.device = &device;
        ExternalAxisSetup_Galvo setup;
        setup.protocol = &driver;
        setup.device = &device;
        ShowAndReport(setup, {"rbMotor2", "pbTest"});
        code = setup.exec();
        // The axis is read from the first recorded move, with -1 standing for no move at all, as
        // first() may not be called on an empty list. The last number tells whether the steps were
        // stored under the key of axis 1.
        ReportToTest(QStringLiteral("RESULT %1 moves %2 axis %3 motor %4 saved %5")
                   .arg(code)
                   .arg(driver.axisMoves.size())
                   .arg(driver.axisMoves.isEmpty() ? -1 : driver.axisMoves.first().axis)
                   .arg(setup.motor)
                   .arg(int(device.settings.contains(QStringLiteral("external1_Steps")))));
    }
    else if (scenario == QLatin1String("feeder"))
    {
        DocumentFixture doc;
        RecordingProtocol driver;
        FeederOptions feeder(&driver, &device);
        ShowAndReport(feeder, {"cbEnableFeeding"});
        code = feeder.exec();
        bool enable = false;
        device.GetSettingBool(QLatin1StringView("Feeder_Enable"), enable);
        // Reads the switch from both places that accepting must update: the device's settings and
        // the open project.
        ReportToTest(QStringLiteral("RESULT %1 enable %2 project %3")
                   .arg(code)
                   .arg(int(enable))
                   .arg(int(doc.project->autoFeed.Feeder_Enable)));
    }
    else if (scenario == QLatin1String("cylinder"))
    {
        FakeGalvoProtocol driver;
        driver.device = &device;
        ProjectionSetupDialog cylinder(&driver);
        ProjectionSetupDialog::Values v;
        v.on = true;
        driver.LoadCylinderCorrection(v.on, v.axis, v.diameter, v.focus, v.convex);
        // Set again after the call, so the dialog starts with the correction on whatever the call
        // left in v.on.
        v.on = true;
        cylinder.SetValues(v);
        ShowAndReport(cylinder, {"pbUseY"});
        code = cylinder.exec();
        // GetValues() is read after the dialog has closed, so it shows the choice that OK
        // confirmed.
        ReportToTest(QStringLiteral("RESULT %1 axis %2").arg(code).arg(cylinder.GetValues().axis));
    }
    else if (scenario == QLatin1String("taper"))
    {
        DocumentFixture doc;
        Shape* rect =
            doc.Add(MakePolyline({Point2(0, 0), Point2(100, 0), Point2(100, 150), Point2(0, 150)}, true));
        TaperWarpDialog taper;
        // The dialog works on this one closed rectangle, 100 wide and 150 high; the width is what
        // the result is judged by.
        taper.SetShapes({rect});
        ShowAndReport(taper, {"cbOrientation"});
        code = taper.exec();
        // The dialog hands over its live preview as an undo step, and from here on the caller owns
        // it. It may be null, in which case there is nothing to keep or take back.
        if (UndoGroup* step = taper.TakePreviewStep())
        {
            // Accepted: the step goes to the undo stack, which takes it over, and the warp can be
            // undone by name.
            if (code == QDialog::Accepted)
                GetUndoStack()->Push(step);
            else
            {
                // Cancelled: the shapes still carry the preview, so it is undone before the step
                // that knows how to undo it is deleted.
                step->Undo();
                delete step;
            }
        }
        // Read through the document and not through rect, so it does not matter whether the warp
        // changed the shape or put another in its place.
        const Rect2 box = doc.TopLevel().first()->GetBounds();
        ReportToTest(QStringLiteral("RESULT %1 steps %2 width %3")
                   .arg(code)
                   .arg(GetUndoStack()->GetUndoNames().join(QLatin1Char(',')))
                   .arg(double(box.width), 0, 'f', 2));
    }
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    // The exit code is 0 even for a cancelled dialog; the outcome travels in the RESULT line. An
    // unknown scenario also ends here, without READY, and the test's wait for that line then comes
    // back empty.
    return 0;
}

// The child's side. Without a scenario, or with "repeat", it runs the repeat marking dialog below;
// any other word goes to RunOther.
int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    const QString scenario = argc >= 3 ? QString::fromLatin1(argv[2]) : QStringLiteral("repeat");
    if (scenario != QLatin1String("repeat"))
        return RunOther(scenario);
    AppPrefs prefs;
    SetAppPrefs(&prefs);
    DeviceRecord device;
    // 3200 steps a turn and two marks a sequence are the numbers behind the test's expectations: a
    // jog of 5 degrees gives 44 steps, and three sequences send six jobs.
    device.settings.insert(QStringLiteral("external0_Steps"), 3200.0);
    device.settings.insert(QStringLiteral("RepeatMark_Count"), 2);
    SetCurrentDevice(&device);
    FakeGalvoProtocol driver;
    driver.device = &device;
    // Long beside the 10 ms watch below, so a sequence cannot begin and end between two looks at
    // the dialog.
    driver.jobMs = 300;
    // Declared after the driver, so its poll is gone before the driver is.
    PollingWindow window(driver);

    // Each byte on standard input is one press of the board's start input.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated,
                     [&]
                     {
                         char c = 0;
                         // At the end of input the notifier would keep firing without anything to
                         // read, so it is switched off. Reading one byte at a time loses nothing,
                         // as the notifier fires again while more bytes wait.
                         if (::read(0, &c, 1) <= 0)
                         {
                             input.setEnabled(false);
                             return;
                         }
                         // Other bytes are ignored. A press is entered with the time it arrived.
                         if (c == 'P')
                             driver.startPresses.append(RunClockNow());
                     });

    int started = 0;
    int done = 0;
    qsizetype moves = 0;
    // The state at the previous tick; comparing it with the current one turns a state into single
    // STARTED and DONE reports.
    bool running = false;
    bool ready = false;
    // Must be set up before Open(), which does not return until the dialog closes. The timer goes
    // on firing inside the dialog's own event loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&]
                     {
                         // Open() creates the dialog itself, so it is found as the active modal
                         // widget. Before it appears, and while another modal window is in front,
                         // the tick does nothing.
                         auto* dialog = qobject_cast<RepeatMarking_Galvo*>(QApplication::activeModalWidget());
                         if (!dialog)
                             return;
                         if (!ready && dialog->isVisible())
                         {
                             ready = true;
                             for (const char* name : {"pbStart", "pbJogPos"})
                                 ReportWidget(dialog, name);
                             ReportToTest(QStringLiteral("READY"));
                         }
                         // Leaving Idle counts as a start and coming back to it as the end. A
                         // sequence of two jobs therefore gives one pair of reports, provided the
                         // dialog does not pass through Idle between them.
                         const bool now = dialog->State() != RepeatMarking_Galvo::Idle;
                         if (now && !running)
                             ReportToTest(QStringLiteral("STARTED %1").arg(++started));
                         if (!now && running)
                             ReportToTest(
                                 QStringLiteral("DONE %1 jobs %2").arg(++done).arg(driver.sentJobs.size()));
                         running = now;
                         // Moves are reported while the dialog is idle, and several since the last
                         // report become one line with the steps of the latest. As running was
                         // updated just above, a sequence's own moves are reported in the same
                         // tick as its DONE.
                         if (driver.axisMoves.size() != moves && !running)
                         {
                             moves = driver.axisMoves.size();
                             ReportToTest(QStringLiteral("MOVED %1").arg(driver.axisMoves.last().steps));
                         }
                     });
    watch.start(10);
    // Blocks until the dialog is closed; the reports above are made meanwhile, and the RESULT line
    // below shows what was left behind.
    RepeatMarking_Galvo::Open(nullptr, &driver, &device);
    int count = 0;
    device.GetSettingInt(QLatin1StringView("RepeatMark_Count"), count);
    ReportToTest(QStringLiteral("RESULT jobs %1 count %2 ignoring %3")
               .arg(driver.sentJobs.size())
               .arg(count)
               .arg(int(window.ignoring)));
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return 0;
}

// The test's side of one child process: starts it, collects its lines, sends it clicks and keys,
// and ends it when the test function returns, be it early or not.
class Child
{
public:
    // A constructor cannot end the test through QVERIFY, so failures are left in started, which
    // the tests check first. If the home cannot be prepared, no process is started and started
    // stays false.
    explicit Child(const QString& scenario = QStringLiteral("repeat"))
    {
        if (!home.Prepare())
            return;
        name = scenario;
        process.setProcessEnvironment(home.Environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), scenario});
        started = process.waitForStarted(30000);
    }
    ~Child() { KillIfRunning(process); }
    // Hands out each line at most once: the search begins behind the last match, so a second wait
    // for STARTED finds the next one. Lines passed over on the way to a match are not found by
    // later calls, so waits must follow the order of the reports. Empty on time-out or when the
    // child ends first.
    QString WaitFor(const QString& prefix)
    {
        QString found;
        PollUntil(
            [&]
            {
                process.waitForReadyRead(10);
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                // seen moves on a match alone; while nothing fits, the next poll looks through the
                // same lines again.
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
    // Searches the whole list regardless of seen, since the AT lines were passed over by the wait
    // for READY. The space after the name keeps a longer name with the same beginning from
    // matching. "AT pbStart 410 300" gives "410" and "300"; an unreported widget gives an empty
    // list.
    QStringList At(const QString& widget) const
    {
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
    // False if the widget was not reported or xdotool failed; the size is tested first, so the
    // indexing is not reached without a point.
    bool Click(const QString& widget)
    {
        const QStringList at = At(widget);
        return at.size() == 2 && Tool({QStringLiteral("mousemove"), at[0], at[1]}) &&
               Tool({QStringLiteral("click"), QStringLiteral("1")});
    }
    // The dialog's window, focused, with its title checked through xprop
    // and a screenshot kept as <scenario>.png in the temporary folder: the
    // dialog's face is lighter than the black root around it.
    bool Window(const QString& title, ShownWindow& w, QString& why)
    {
        QList<ShownWindow> shown;
        if (!PollUntil(
                [&]
                {
                    shown = VisibleWindows(process.processId());
                    return !shown.isEmpty();
                },
                kTimeoutMs))
        {
            why = QStringLiteral("no window");
            return false;
        }
        // The first visible window of the process is taken for the dialog, and the title check
        // that follows confirms it.
        w = shown.first();
        QByteArray wmName;
        if (!RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), w.id, QStringLiteral("WM_NAME")},
                     wmName) ||
            !wmName.contains(title.toUtf8()))
        {
            why = QString::fromUtf8(wmName);
            return false;
        }
        // The tests send their keys without naming a window, so they go to whichever has the
        // focus. This must therefore succeed before Escape or Return is sent.
        if (!FocusWindow(w.id))
        {
            why = QStringLiteral("not focused");
            return false;
        }
        const QString shot = QDir(home.dir.path()).filePath(QStringLiteral("shot.png"));
        const QImage screen = Screenshot(shot);
        if (screen.isNull())
        {
            why = QStringLiteral("no screenshot");
            return false;
        }
        const QString kept = QDir::temp().filePath(QStringLiteral("repeat-axis-%1.png").arg(name));
        // QFile::copy does not overwrite, so the picture of an earlier run has to go first.
        QFile::remove(kept);
        QFile::copy(shot, kept);
        // One sample lies 8 pixels above the lower edge, at half the width, the other 20 pixels
        // beyond the lower right corner. The window must leave that much room on the screen.
        const QColor inside = screen.pixelColor(w.x + w.width / 2, w.y + w.height - 8);
        const QColor outside = screen.pixelColor(w.x + w.width + 20, w.y + w.height + 20);
        // Filled in before the verdict, so a failed comparison shows both colours.
        why = inside.name() + QLatin1Char(' ') + outside.name();
        return inside.lightness() > 100 && outside.lightness() == 0;
    }

    TestHome home;
    QString name;
    QProcess process;
    QStringList lines;
    // Index of the first line WaitFor has not yet handed out or passed over.
    qsizetype seen = 0;
    bool started = false;
};
} // namespace

class TestRepeatMarkingWindow : public QObject
{
    Q_OBJECT

private slots:
    // When initTestCase fails, Qt Test skips the test functions, so a missing display gives one
    // clear failure instead of a time-out for each dialog.
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    // Covers the whole chain: a byte to the child becomes a press on the fake board, the dialog
    // takes it and starts, and the window's job road sends the jobs.
    void everyStartPulseStartsASequence()
    {
        Child child;
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QString why;
        QVERIFY2(child.Window(QStringLiteral("Repeat Marking"), w, why), qPrintable(why));

        // Three pulses, each after the previous sequence ended.
        for (int i = 1; i <= 3; ++i)
        {
            // One byte is one press. Waiting for both STARTED and DONE before the next keeps the
            // presses from overlapping.
            QCOMPARE(child.process.write("P"), qint64(1));
            QVERIFY(child.process.waitForBytesWritten(5000));
            QCOMPARE(child.WaitFor(QStringLiteral("STARTED")), QStringLiteral("STARTED %1").arg(i));
            // The job count runs over all sequences so far, two for each: after the third pulse
            // the line is "DONE 3 jobs 6".
            QCOMPARE(child.WaitFor(QStringLiteral("DONE")),
                     QStringLiteral("DONE %1 jobs %2").arg(i).arg(2 * i));
        }
        // The window looks at the input every 50 ms, so had the dialog not claimed it, a press
        // could have gone there and been reported under this text.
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
        // 5 / 360 * 3200 is 44.4, and the axis is moved by whole steps, hence 44.
        QCOMPARE(moved, QStringLiteral("MOVED 44"));

        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // Six jobs are three pulses of two, so the jog sent none. The count setting is unchanged,
        // and the window has its input back.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT jobs 6 count 2 ignoring 0"));
        QVERIFY(child.process.waitForFinished(30000));
        QCOMPARE(child.process.exitCode(), 0);
    }

    void axisSetupTestsMotorTwo()
    {
        Child child(QStringLiteral("axis"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QString why;
        QVERIFY2(child.Window(QStringLiteral("External Axis Setup"), w, why), qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("rbMotor2")));
        QVERIFY(child.Click(QStringLiteral("pbTest")));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Return")}));
        // The leading 1 is QDialog::Accepted, given by Return. Axis and motor count from zero, so
        // the second motor shows as 1; the test button makes two moves, and accepting stored the
        // steps.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")),
                 QStringLiteral("RESULT 1 moves 2 axis 1 motor 1 saved 1"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void feederSwitchOn()
    {
        Child child(QStringLiteral("feeder"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QString why;
        QVERIFY2(child.Window(QStringLiteral("Auto-feed settings"), w, why), qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("cbEnableFeeding")));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Return")}));
        // Click and Return together must switch feeding on in the device and in the project; a 0
        // in either place means that accepting reached just one of them.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 1 enable 1 project 1"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void cylinderPictureThenEnter()
    {
        Child child(QStringLiteral("cylinder"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QString why;
        QVERIFY2(child.Window(QStringLiteral("Cylinder Correction Setup"), w, why), qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("pbUseY")));
        // Enter after the picture is OK, not another press of the picture.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Return")}));
        // The first 1 means Return accepted the dialog; the second is the axis chosen by the click
        // on the picture.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 1 axis 1"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void taperWarpOkAndCancel_data()
    {
        // The key decides how the dialog closes; result is the whole line expected from the child,
        // so dialog result, undo names and width are checked in one comparison.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        // 100 mm at the bottom end grows by 100 / 90.
        QTest::newRow("OK") << QStringLiteral("Return")
                            << QStringLiteral("RESULT 1 steps Warp shapes width 111.11");
        // The two spaces are meant: a cancelled dialog leaves no undo name, so nothing stands
        // between them, and the width is back at 100.
        QTest::newRow("Cancel") << QStringLiteral("Escape") << QStringLiteral("RESULT 0 steps  width 100.00");
    }
    void taperWarpOkAndCancel()
    {
        QFETCH(QString, key);
        QFETCH(QString, result);
        Child child(QStringLiteral("taper"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QString why;
        QVERIFY2(child.Window(QStringLiteral("Taper Warp"), w, why), qPrintable(why));
        // No control is touched before the key, so the OK row's width comes from the values the
        // dialog opens with: 100 * 100 / 90 = 111.11.
        QVERIFY(child.Tool({QStringLiteral("key"), key}));
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), result);
        QVERIFY(child.process.waitForFinished(30000));
    }
};

int main(int argc, char** argv)
{
    // Choosing the child's branch first leaves it free to create its own QApplication, as a
    // process may hold one application object.
    if (argc >= 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestRepeatMarkingWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_repeatmarkingwindow.moc"
