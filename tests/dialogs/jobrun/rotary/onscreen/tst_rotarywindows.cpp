// The rotary dialogs and the framing nudges in real windows under the
// test's X server. The test starts itself again as the dialog's process,
// finds the window with xdotool, drives it with real keys and clicks (the
// modifier keys held on the X server, read back as the keyboard's state),
// reads what the dialog reports and checks a screenshot.

#include "dialogs/jobrun/framing/FrameAdvanced.h"
#include "dialogs/jobrun/framing/FrameContinuous.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Frame.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog_Galvo.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/ClickAreas.h"
#include "support/FakeGalvoProtocol.h"
#include "support/PlanFixtures.h"
#include "support/RotaryFakes.h"
#include "support/WindowTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace
{
// The child's command line is this switch in argv[1] and the scenario name in argv[2]; Child's
// constructor writes it and main() tests for it.
constexpr char kChildSwitch[] = "--rotary-window";
// Upper bound for one wait in Child::WaitFor and Child::Window. Both poll, so a wait that succeeds
// ends early.
constexpr int kTimeoutMs = 60000;

// Where xdotool clicks a child widget, in screen coordinates.
void ReportWidget(QWidget* dialog, const char* name)
{
    // A name that isn't found prints no AT line. Child::At() then returns an empty list and
    // Click() fails without touching the mouse.
    auto* w = dialog->findChild<QWidget*>(QLatin1String(name));
    if (!w)
        return;
    const QPoint c = ScreenClickPoint(w);
    // Child::At() splits this line at spaces and drops the first two fields, so "AT pbStart 412
    // 305" yields 412 and 305. A widget name must therefore contain no space.
    ReportToTest(QStringLiteral("AT %1 %2 %3").arg(QLatin1String(name)).arg(c.x()).arg(c.y()));
}

// Shows the dialog and reports where to click before the caller enters exec(). The AT lines go out
// ahead of READY, so a test that has waited for READY already holds the positions of its widgets.
void ShowAndReport(QDialog& dialog, const QList<const char*>& widgets)
{
    dialog.show();
    // Ending the process here makes the test's wait for READY return an empty string early instead
    // of running to its full timeout.
    if (!QTest::qWaitForWindowExposed(&dialog, 20000))
        std::exit(2);
    // The queued work of the first show (the type rows) settles the layout.
    QTest::qWait(300);
    for (const char* name : widgets)
        ReportWidget(&dialog, name);
    ReportToTest(QStringLiteral("SIZE %1 %2")
               .arg(dialog.frameGeometry().width())
               .arg(dialog.frameGeometry().height()));
    // Input sent after this line may arrive before exec() has started. It waits in the event queue
    // until the dialog's loop takes it.
    ReportToTest(QStringLiteral("READY"));
}

// Body of the child process: sets up the globals, runs the one dialog named by the scenario and
// prints its outcome. The dialog's own result goes into the RESULT line, not the exit code, which
// is 0 even when the dialog was rejected.
int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    RegisterBuiltInResources();
    AppPrefs prefs;
    // The global keeps a pointer to a local variable. The dialogs live in the inner blocks below,
    // so they are gone before the pointer is cleared at the end.
    SetAppPrefs(&prefs);
    DeviceRecord device;
    device.width = 400.0f;
    device.height = 300.0f;
    SetCurrentDevice(&device);
    GetAppGlobals().workspace.bedSize = Point2(400, 300);
    GetAppGlobals().workspace.workAreaSize = Point2(400, 300);
    const QString scenario = QString::fromLatin1(argv[2]);
    // The shapes below get this layer as a raw pointer, so it is created outside the scenario
    // blocks.
    auto layer = MakeLayer(0);
    int code = 0;
    if (scenario == QLatin1String("centre"))
    {
        // Declared before the dialog that points to it, so it is destroyed after the dialog. The
        // other scenarios keep the same order.
        FakeGalvoProtocol driver;
        driver.device = &device;
        RotaryRunner_Frame frame;
        frame.protocol = &driver;
        RotaryFrameSegment line;
        // A vertical line at x = 300, up and back, matching the centreBase below.
        line.outline = {Point2(300, 10), Point2(300, 290), Point2(300, 10)};
        frame.segments = {line};
        frame.segmentCount = 1;
        frame.centreMode = true;
        frame.centreBase = 300.0f;
        frame.UseCentreButtons();
        auto* label = frame.findChild<QLabel*>(QStringLiteral("lblStatus"));
        // Qt calls slots in the order they were connected. This one is added last, so it reads the
        // label after the slots connected earlier have handled the click.
        QObject::connect(frame.findChild<QPushButton*>(QStringLiteral("pbNextSlice")), &QPushButton::clicked,
                         [label] { ReportToTest(QStringLiteral("STATUS ") + label->text()); });
        ShowAndReport(frame, {"pbNextSlice"});
        code = frame.exec();
        // Base and offset are added up: 300 with steps of 10 and 1 gives 311. A double passed to
        // arg() prints without trailing zeros, hence "311" here but "311.00" in the label.
        ReportToTest(QStringLiteral("RESULT %1 %2").arg(code).arg(double(frame.centreBase + frame.centreOffset)));
    }
    else if (scenario == QLatin1String("nudge"))
    {
        // Owned here and handed to the framing dialog as a raw pointer. It outlives the dialog, so
        // its bounds can still be read after exec().
        std::unique_ptr<PathShape> square(MakeSquare(100, 100, 20, layer.get()));
        FakeGalvoProtocol driver;
        FrameAdvanced framing;
        framing.driver = &driver;
        framing.SetJob({square.get()});
        framing.SetOptions(true, true, true, true, false);
        framing.StartFraming();
        // Polls the offset from within the dialog's event loop and prints a line when it has
        // changed. Two nudges between two ticks would merge into one line, which is why the test
        // waits for an OFFSET after each key.
        QTimer watch;
        Point2 last;
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             if (framing.GetOffset() == last)
                                 return;
                             last = framing.GetOffset();
                             ReportToTest(QStringLiteral("OFFSET %1 %2").arg(double(last.x)).arg(double(last.y)));
                         });
        watch.start(20);
        ShowAndReport(framing, {"pbFrame"});
        code = framing.exec();
        ReportToTest(QStringLiteral("RESULT %1 %2").arg(code).arg(double(square->GetBounds().x)));
    }
    else if (scenario == QLatin1String("runner"))
    {
        FakeGalvoProtocol driver;
        driver.device = &device;
        driver.jobMs = 300;
        CutBuilder plan;
        // The squares are placed at x = 180, 192 and 204; the test expects them to need at least
        // two jobs.
        for (int i = 0; i < 3; ++i)
            plan.output.append(MakeSquare(180.0f + 12.0f * float(i), 100, 4, layer.get()));
        RotaryRunner_Galvo runner;
        runner.protocol = &driver;
        runner.device = &device;
        runner.plan = &plan;
        QTimer watch;
        // Remembers that a run was seen, so that DONE marks the change from running to idle and
        // isn't printed while the dialog waits for its start button. At least one tick has to fall
        // within the run.
        bool wasRunning = false;
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             if (runner.IsRunActive())
                                 wasRunning = true;
                             else if (wasRunning)
                             {
                                 wasRunning = false;
                                 ReportToTest(QStringLiteral("DONE %1").arg(driver.sentJobs.size()));
                             }
                         });
        watch.start(20);
        ShowAndReport(runner, {"pbStart"});
        code = runner.exec();
        ReportToTest(QStringLiteral("RESULT %1").arg(code));
    }
    else if (scenario == QLatin1String("setup"))
    {
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        RotarySetupDialog setup;
        setup.protocol = &driver;
        setup.device = &device;
        auto* label = setup.findChild<QLabel*>(QStringLiteral("lblDiameter"));
        QObject::connect(setup.findChild<QRadioButton*>(QStringLiteral("rbRollerRotary")),
                         &QRadioButton::clicked,
                         [label] { ReportToTest(QStringLiteral("LABEL ") + label->text()); });
        // The radio button's position is reported, but the label's isn't needed: its text comes
        // back through the LABEL line.
        ShowAndReport(setup, {"rbRollerRotary"});
        code = setup.exec();
        ReportToTest(QStringLiteral("RESULT %1").arg(code));
    }
    else if (scenario == QLatin1String("setup-galvo"))
    {
        FakeGalvoProtocol driver;
        driver.device = &device;
        RotarySetupDialog_Galvo setup;
        setup.protocol = &driver;
        setup.device = &device;
        ShowAndReport(setup, {"pbTest"});
        code = setup.exec();
        // The count of axis moves is read after the dialog has closed, so it covers the whole
        // session.
        ReportToTest(QStringLiteral("RESULT %1 moves %2").arg(code).arg(driver.axisMoves.size()));
    }
    else if (scenario == QLatin1String("continuous"))
    {
        ScriptedHead head;
        head.positions = {Point2(10, 10)};
        FrameContinuous frame;
        frame.driver = &head;
        frame.outline = {Point2(0, 0), Point2(10, 0), Point2(10, 10)};
        frame.speed = 20.0f;
        // No widget is reported, because the test drives this dialog with the Return key alone.
        ShowAndReport(frame, {});
        code = frame.exec();
        // The number of frames is folded to 0 or 1, so 7 frames print as 1 and the expected line
        // doesn't depend on timing.
        ReportToTest(QStringLiteral("RESULT %1 frames %2").arg(code).arg(frame.FrameCount() > 0 ? 1 : 0));
    }
    // Clears the globals before the locals they point to go out of scope.
    SetCurrentDevice(nullptr);
    SetAppPrefs(nullptr);
    return 0;
}

// One dialog process under the test's X server.
class Child
{
public:
    explicit Child(const QString& scenario)
    {
        // On failure started stays false, and the test stops at its first check.
        if (!home.Prepare())
            return;
        process.setProcessEnvironment(home.Environment());
        // The child's error output goes straight to the test's own, so Qt warnings can't mix with
        // the report lines read from standard output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // applicationFilePath() needs an application object, which main() creates before the tests
        // run.
        process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), scenario});
        started = process.waitForStarted(30000);
        name = scenario;
    }
    // Covers a test that returned early at a failed check: its dialog would otherwise stay open on
    // the shared display. The body runs before the members are destroyed, so the process ends
    // while its home folder still exists.
    ~Child() { KillIfRunning(process); }

    // Returns the next unread line that starts with the prefix, or an empty string on timeout or
    // when the child has ended. Lines passed over on the way count as read: with AT, SIZE and
    // READY received, waiting for READY sets seen to 3, and a later call starts from there. Two
    // equal prefixes in a row therefore give two different lines.
    QString WaitFor(const QString& prefix)
    {
        QString found;
        PollUntil(
            [&]
            {
                // No event loop runs in the test, so this call is what moves the child's output
                // into the QProcess buffer.
                process.waitForReadyRead(10);
                // Takes whole lines; a line received in part stays in the buffer until a later
                // poll completes it.
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                for (qsizetype i = seen; i < lines.size(); ++i)
                    if (lines[i].startsWith(prefix))
                    {
                        found = lines[i];
                        seen = i + 1;
                        return true;
                    }
                // Checked after the lines have been searched, so a RESULT printed just before the
                // child exits is still found.
                return process.state() != QProcess::Running;
            },
            kTimeoutMs);
        return found;
    }
    // Searches all the lines received, whatever WaitFor() has consumed. The space after the name
    // keeps one widget's name from matching a longer one that begins with it.
    QStringList At(const QString& widget)
    {
        for (const QString& l : std::as_const(lines))
            if (l.startsWith(QStringLiteral("AT ") + widget + QLatin1Char(' ')))
                return l.split(QLatin1Char(' ')).mid(2);
        return {};
    }
    // The dialog's mapped window, given the keyboard focus.
    bool Window(ShownWindow& out)
    {
        QList<ShownWindow> shown;
        const bool found = PollUntil(
            [&]
            {
                // Looks windows up by the child's process id, so windows of other processes on the
                // display don't count.
                shown = VisibleWindows(process.processId());
                return !shown.isEmpty();
            },
            kTimeoutMs);
        if (!found)
            return false;
        out = shown.first();
        return FocusWindow(out.id);
    }
    // A screenshot kept in the temporary folder as rotary-<scenario>.png;
    // the dialog's face is lighter than the black root around it.
    bool Screenshot(const ShownWindow& w, QString& why)
    {
        const QString shot = QDir(home.dir.path()).filePath(QStringLiteral("shot.png"));
        // The leading :: picks the free function; without it the name would mean this member.
        const QImage screen = ::Screenshot(shot);
        if (screen.isNull())
        {
            why = QStringLiteral("no screenshot");
            return false;
        }
        const QString kept = QDir::temp().filePath(QStringLiteral("rotary-%1.png").arg(name));
        // QFile::copy() doesn't overwrite, so an older picture has to go first. A second
        // screenshot in the same scenario replaces the first.
        QFile::remove(kept);
        QFile::copy(shot, kept);
        // Samples the middle of the window, 8 pixels above its bottom edge, and a point 20 pixels
        // beyond its lower right corner. For a window at 100,50 of 300 by 200 these are 250,242
        // and 420,270.
        const QColor inside = screen.pixelColor(w.x + w.width / 2, w.y + w.height - 8);
        const QColor outside = screen.pixelColor(w.x + w.width + 20, w.y + w.height + 20);
        why = QStringLiteral("inside %1 outside %2").arg(inside.name(), outside.name());
        return inside.lightness() > 100 && outside.lightness() == 0;
    }
    bool Tool(const QStringList& arguments)
    {
        QByteArray out;
        return RunTool(QStringLiteral("xdotool"), arguments, out);
    }
    bool Click(const QString& widget)
    {
        const QStringList at = At(widget);
        // The chain stops at the first failure, so nothing is clicked when the position is unknown
        // or the pointer didn't move.
        return at.size() == 2 && Tool({QStringLiteral("mousemove"), at[0], at[1]}) &&
               Tool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // Declared before the process and so destroyed after it.
    TestHome home;
    QProcess process;
    QStringList lines;
    // Index of the first line WaitFor() hasn't consumed yet.
    qsizetype seen = 0;
    bool started = false;
    QString name;
};
} // namespace

// Each test starts a child of its own, waits for READY, focuses the window and checks a screenshot
// before it sends input. From then on it compares the lines the child prints, ending with RESULT
// after the dialog has closed.
class TestRotaryWindows : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the remaining tests, so none of them starts a child
    // without a display.
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void centreLineWithShiftAndCtrlHeld()
    {
        Child child(QStringLiteral("centre"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        // Shift and Ctrl held on the X server while the button is clicked.
        const QStringList at = child.At(QStringLiteral("pbNextSlice"));
        QCOMPARE(at.size(), 2);
        // The pointer stays on the button, so the second click below needs no new move.
        QVERIFY(child.Tool({QStringLiteral("mousemove"), at[0], at[1]}));
        // Released whatever fails: the next child shares the display.
        auto release = qScopeGuard([] { ReleaseKeys({QStringLiteral("ctrl+shift")}); });
        QVERIFY(child.Tool({QStringLiteral("keydown"), QStringLiteral("shift")}));
        QVERIFY(child.Tool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
        QVERIFY(child.Tool({QStringLiteral("click"), QStringLiteral("1")}));
        // Waiting here keeps both modifiers down until the dialog has handled the click.
        const QString status = child.WaitFor(QStringLiteral("STATUS"));
        QVERIFY(child.Tool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
        QVERIFY(child.Tool({QStringLiteral("keyup"), QStringLiteral("shift")}));
        // With both modifiers the step is 10: 300 + 10 = 310. The comparison comes after the keys
        // are released.
        QCOMPARE(status, QStringLiteral("STATUS Center offset = 310.00"));
        // Without modifiers one more millimetre.
        QVERIFY(child.Tool({QStringLiteral("click"), QStringLiteral("1")}));
        QCOMPARE(child.WaitFor(QStringLiteral("STATUS")), QStringLiteral("STATUS Center offset = 311.00"));
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // Escape rejects the dialog, which gives 0, yet the offset of 11 is still there.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0 311"));
        QVERIFY(child.process.waitForFinished(30000));
        QCOMPARE(child.process.exitCode(), 0);
    }

    void nudgesFromTheKeyboard()
    {
        Child child(QStringLiteral("nudge"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        // With Ctrl held, Right moves by the control step, 1 mm; with Shift
        // held, Up by 20 mm. The keys stay down until the dialog answered:
        // the dialog reads the keyboard as it is when it takes the press.
        auto release = qScopeGuard([] { ReleaseKeys({QStringLiteral("ctrl+shift")}); });
        QVERIFY(child.Tool({QStringLiteral("keydown"), QStringLiteral("ctrl")}));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Right")}));
        const QString right = child.WaitFor(QStringLiteral("OFFSET"));
        QVERIFY(child.Tool({QStringLiteral("keyup"), QStringLiteral("ctrl")}));
        QCOMPARE(right, QStringLiteral("OFFSET 1 0"));
        QVERIFY(child.Tool({QStringLiteral("keydown"), QStringLiteral("shift")}));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Up")}));
        const QString up = child.WaitFor(QStringLiteral("OFFSET"));
        QVERIFY(child.Tool({QStringLiteral("keyup"), QStringLiteral("shift")}));
        QCOMPARE(up, QStringLiteral("OFFSET 1 20"));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Left")}));
        // Without a modifier the step is 5 mm: x goes from 1 to -4, and y stays at 20.
        QCOMPARE(child.WaitFor(QStringLiteral("OFFSET")), QStringLiteral("OFFSET -4 20"));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // The document kept the move: the square starts at 96.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0 96"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void runnerMarksFromItsStartButton()
    {
        Child child(QStringLiteral("runner"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("pbStart")));
        // Escape during the run is ignored: the run still ends normally.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        // If Escape had closed the dialog, the child would have exited without this line and the
        // result would be empty.
        const QString done = child.WaitFor(QStringLiteral("DONE"));
        QVERIFY2(!done.isEmpty(), qPrintable(child.lines.join(QLatin1Char('\n'))));
        QVERIFY(done.section(QLatin1Char(' '), 1).toInt() >= 2);
        // With the run over, the same key now closes the dialog.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void gantrySetupSwitchesToRoller()
    {
        Child child(QStringLiteral("setup"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("rbRollerRotary")));
        // The text is read by the child right after the click, so this checks the label the user
        // sees.
        QCOMPARE(child.WaitFor(QStringLiteral("LABEL")), QStringLiteral("LABEL Roller Diameter"));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void galvoSetupTestTurnsAndReturns()
    {
        Child child(QStringLiteral("setup-galvo"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        QVERIFY(child.Click(QStringLiteral("pbTest")));
        // Sent without waiting for an answer to the click. The events arrive in order, so the
        // dialog gets the click first.
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 0 moves 2"));
        QVERIFY(child.process.waitForFinished(30000));
    }

    void continuousFramingEndsWithOk()
    {
        Child child(QStringLiteral("continuous"));
        QVERIFY(child.started);
        QVERIFY(!child.WaitFor(QStringLiteral("READY")).isEmpty());
        ShownWindow w;
        QVERIFY(child.Window(w));
        QString why;
        QVERIFY2(child.Screenshot(w, why), qPrintable(why));
        QVERIFY(child.Tool({QStringLiteral("key"), QStringLiteral("Return")}));
        // Return accepts the dialog, which gives 1; the last field says that at least one frame
        // was run.
        QCOMPARE(child.WaitFor(QStringLiteral("RESULT")), QStringLiteral("RESULT 1 frames 1"));
        QVERIFY(child.process.waitForFinished(30000));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, because the child needs a QApplication and a
    // process can hold one application object. The argument count guarantees that RunChild() finds
    // its scenario in argv[2].
    if (argc >= 3 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunChild(argc, argv);
    // The test side opens no window itself, so the core application is enough.
    QCoreApplication app(argc, argv);
    TestRotaryWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rotarywindows.moc"
