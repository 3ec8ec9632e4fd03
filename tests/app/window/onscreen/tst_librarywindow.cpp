// The console and the material library panel in the program's window under
// a real X server: a GRBL device on one end of a socat pseudo-terminal pair,
// the tests' fake controller on the other, and a material library linked to
// the device. xdotool types "$$" into the console and presses Return: the
// controller receives "$$\n", the command is echoed and the controller's
// reply lines appear in the console. A double click on an unlocked entry
// of the library tree opens the layer settings dialog.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/PtyPair.h"
#include "support/WindowTesting.h"

#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <optional>

namespace
{
// The upper limit for each long wait below. Ask has its own limit of 60 seconds, so a single
// unanswered question inside a poll can use up two thirds of this time.
constexpr int kTimeoutMs = 90000;

// Writes a preferences folder with one serial GRBL device, which is also the default (index 0 of
// the list). The file is named prefs.ini but holds JSON. `library` goes in twice: as the device's
// own library path and in the list of material libraries. `portName` has to be a port the program
// lists, here the pseudo-terminal's.
bool WritePrefs(const QString& folder, const QString& portName, const QString& library)
{
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject settings;
    settings.insert(QStringLiteral("CommPort"), portName);
    settings.insert(QStringLiteral("EnableDTR"), true);
    QJsonObject grbl;
    grbl.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    grbl.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    grbl.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    // The same figures as in the $130=400.000 and $131=300.000 lines the test later looks for in
    // the console.
    grbl.insert(QStringLiteral("Width"), 400.0);
    grbl.insert(QStringLiteral("Height"), 300.0);
    grbl.insert(QStringLiteral("HomeOnStartup"), false);
    grbl.insert(QStringLiteral("PositionTimerEnable"), false);
    grbl.insert(QStringLiteral("LastDevLibraryPath"), library);
    grbl.insert(QStringLiteral("Settings"), settings);
    QJsonObject prefs;
    prefs.insert(QStringLiteral("DeviceList"), QJsonArray{grbl});
    prefs.insert(QStringLiteral("DefaultDevice"), 0);
    prefs.insert(QStringLiteral("LastAcceptedEULA"), AcceptedAgreement());
    prefs.insert(QStringLiteral("MaterialLibraries"), QJsonArray{library});
    QFile file(folder + QStringLiteral("/prefs.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // write() gives -1 on an error, so the comparison rejects a failure as well as an empty write.
    // The file is closed as the function returns, before the program is started on it.
    return file.write(QJsonDocument(prefs).toJson()) > 0;
}

// Saves two entries that share material and thickness and differ in their description and last
// flag. The test looks up "cut through", the one added with false; a double click on it is
// expected to open the dialog.
bool WriteLibrary(const QString& path)
{
    CutLibrary lib;
    CutSetting line;
    lib.AddEntry(QStringLiteral("Birch Ply"), 3.0f, QStringLiteral("cut through"), QString(), line, false);
    lib.AddEntry(QStringLiteral("Birch Ply"), 3.0f, QStringLiteral("vendor cut"), QString(), line, true);
    return lib.Save(path);
}

// Sends one command line to the program's standard input and reads its standard output until a
// line starts with `prefix`. Other lines are skipped and lost to later calls, since `text` starts
// empty each time. After 60 seconds without a match the result is a null QString, which fails the
// callers' comparisons and part counts.
QString Ask(QProcess& program, const QByteArray& command, const QString& prefix)
{
    program.write(command + '\n');
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000)
    {
        // Nothing runs an event loop during this call, so this wait is what moves data through the
        // pipes, the command just written included. It also paces the loop, at most 200 ms a turn
        // while the program is silent.
        program.waitForReadyRead(200);
        // Appended rather than replaced, so a prefix split over two reads is still found.
        text += program.readAllStandardOutput();
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith(prefix.toUtf8()))
                return QString::fromUtf8(line);
    }
    return QString();
}

// The answer starts with the widget's name, not with "where". For example "leConsoleEntry 10 600
// 300 24" splits into five parts and gives a 300 x 24 rectangle at 10,600. Any other number of
// parts, a timeout included, gives a null rectangle, which isValid() rejects, so callers can poll
// on it.
QRect Where(QProcess& program, const QString& name)
{
    const QStringList parts = Ask(program, "where " + name.toUtf8(), name).split(QLatin1Char(' '));
    if (parts.size() != 5)
        return QRect();
    return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
}
} // namespace

class TestLibraryWindow : public QObject
{
    Q_OBJECT

private slots:
    // One slot runs both scenarios in a single program session: the library half relies on the
    // window, the driver connection and the linked library set up for the console half.
    void consoleAndLibraryPanel()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());

        const QString library = home.dir.filePath(QStringLiteral("Shop.ckw"));
        QVERIFY(WriteLibrary(library));
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WritePrefs(prefsDir, pair.PortInfo().portName, library));

        QProcess program;
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_PTY"), pair.PortDevice());
        program.setProcessEnvironment(env);
        // Only standard error is passed on to the test's own output. Standard output stays on the
        // pipe, where Ask reads the answers.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(ProgramPath(),
                      {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir});
        QVERIFY(program.waitForStarted(kTimeoutMs));
        // A failed QVERIFY returns from the slot at once, so the program is ended here on every
        // way out, success included. Declared after `program`, `machine`, `pair` and `home`, the
        // guard runs before any of them is destroyed.
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        std::optional<ShownWindow> window;
        // The poll also stops when the program is no longer running, so a crash at start does not
        // cost the full timeout. The check on `window` after it tells the two cases apart.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         window = MainWindowOf(program.processId());
                         return window.has_value() || program.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no main window");
        QVERIFY2(window, "the program ended");
        QVERIFY2(machine.WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");
        // The controller has the last start-up line; the driver takes a
        // line once it has its answer too.
        auto ready = [&]
        { return Ask(program, "ready", QStringLiteral("ready")) == QLatin1String("ready 1"); };
        QVERIFY2(PollUntil(ready, kTimeoutMs), "the driver never became ready");

        // --- the console ---
        QCOMPARE(Ask(program, "show ConsoleWidget", QStringLiteral("shown")),
                 QStringLiteral("shown ConsoleWidget"));
        QRect entry;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         entry = Where(program, QStringLiteral("leConsoleEntry"));
                         return entry.isValid();
                     },
                     kTimeoutMs),
                 "the console's command line is not shown");
        // Only lines received from here on count: with 12 lines so far, mid(12) leaves out all of
        // the start-up traffic, and a "$$" among it could not pass for the typed one.
        const qsizetype before = machine.LineCount();
        // xdotool's type and key go to whichever window has the focus, so the window is focused
        // first and the click then puts the cursor into the command line.
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(entry.center().x()),
                     QString::number(entry.center().y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(Xdo(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("$$")}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         const QList<QByteArray> lines = machine.Lines();
                         return lines.mid(before).contains(QByteArray("$$"));
                     },
                     kTimeoutMs),
                 "the controller never received $$");
        QString shown;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shown = Ask(program, "text teConsole", QStringLiteral("text teConsole"));
                         return shown.contains(QLatin1String("$130=400.000"));
                     },
                     kTimeoutMs),
                 qPrintable(shown));
        // Echo first, then the controller's report as it sent it.
        const QStringList lines =
            shown.mid(QStringLiteral("text teConsole ").size()).split(QStringLiteral(" | "));
        // The harness joins the console's lines with " | ", so "text teConsole $$ | $0=10" becomes
        // the items "$$" and "$0=10". indexOf compares whole items, so a longer line that merely
        // contains "$$" does not match.
        const qsizetype echo = lines.indexOf(QStringLiteral("$$"));
        QVERIFY2(echo >= 0, qPrintable(shown));
        // A missing line has index -1, which is never greater than `echo`, so this checks presence
        // as well as order.
        QVERIFY(lines.indexOf(QStringLiteral("$0=10")) > echo);
        QVERIFY(lines.indexOf(QStringLiteral("$131=300.000")) >
                lines.indexOf(QStringLiteral("$130=400.000")));
        // The expected answer ends in a space with nothing after it: the command line is empty
        // again once the command is sent.
        QCOMPARE(Ask(program, "text leConsoleEntry", QStringLiteral("text leConsoleEntry")),
                 QStringLiteral("text leConsoleEntry "));
        const QImage consoleShot = Screenshot(home.dir.filePath(QStringLiteral("console.png")));
        QVERIFY(!consoleShot.isNull());

        // --- the library panel: the device's library was loaded at start ---
        QCOMPARE(Ask(program, "show CutLibraryWidget", QStringLiteral("shown")),
                 QStringLiteral("shown CutLibraryWidget"));
        // A found entry is answered with three parts, the word "item" and the screen position to
        // click, as in "item 850 300". The two numbers go to xdotool as the strings they are.
        QStringList item;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         item = Ask(program, "item twCuts cut through", QStringLiteral("item"))
                                    .split(QLatin1Char(' '));
                         return item.size() == 3;
                     },
                     kTimeoutMs),
                 "the library's entry is not in the tree");
        QVERIFY(Xdo({QStringLiteral("mousemove"), item[1], item[2]}));
        QVERIFY(Xdo(
            {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));
        QString state;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         state = Ask(program, "state", QStringLiteral("state"));
                         return state.contains(QLatin1String("modal=CutSettingEdit"));
                     },
                     kTimeoutMs),
                 qPrintable(state));
        // Taken while the dialog is still open; the Escape below closes it.
        const QImage dialogShot = Screenshot(home.dir.filePath(QStringLiteral("dialog.png")));
        QVERIFY(!dialogShot.isNull());
        // The dialog is the window beside the main one; it gets the focus
        // only from the test.
        std::optional<ShownWindow> dialog;
        QVERIFY(PollUntil(
            [&]
            {
                // Any visible window of the program whose id is not the main window's is taken as
                // the dialog.
                for (const ShownWindow& w : VisibleWindows(program.processId()))
                {
                    if (w.id != window->id)
                        dialog = w;
                }
                return dialog.has_value();
            },
            kTimeoutMs));
        QVERIFY(PressKeys(dialog->id, {QStringLiteral("Escape")}));
        // Waits for the program itself to report that no modal dialog is left, since a sent key
        // alone does not prove that the dialog closed.
        QVERIFY(PollUntil(
            [&]
            {
                state = Ask(program, "state", QStringLiteral("state"));
                return state.contains(QLatin1String("modal=none"));
            },
            kTimeoutMs));
        // Being set is enough, even to an empty value. What save() returns has no effect on the
        // test's result.
        if (qEnvironmentVariableIsSet("KW_KEEP_SHOTS"))
        {
            consoleShot.save(QStringLiteral("/tmp/p64/console.png"));
            dialogShot.save(QStringLiteral("/tmp/p64/dialog.png"));
        }
    }
};

// The test process itself gets only a QCoreApplication and opens no window; QImage works without a
// GUI application.
QTEST_GUILESS_MAIN(TestLibraryWindow)
#include "tst_librarywindow.moc"
