// The bridge search, the USB finder and the Corvane Pro Wi-Fi set-up in
// real windows: the bridge search in select mode finds a bare bridge and
// offers "Select Device"; the USB finder reports the adapter plugged in
// while it waits; the Wi-Fi set-up lists the Pro's networks, takes a
// password typed into its window and moves the device to TCP.

#include "support/FakeController.h"
#include "support/LoopbackSubnet.h"
#include "support/PtyPair.h"
#include "support/WindowTesting.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace
{
// Returns the first visible window of the process whose title is the name itself or the name
// followed by a space and an em dash. The dash is part of the prefix on purpose: "Wizard" matches
// "Wizard — App" but not "Wizard Setup". A window without a readable title is skipped.
std::optional<ShownWindow> NamedWindow(qint64 pid, const QString& name)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        const std::optional<QString> title = WindowTitle(w.id);
        if (title && (*title == name || title->startsWith(name + QStringLiteral(" \u2014"))))
            return w;
    }
    return std::nullopt;
}

// Polls NamedWindow until the window shows, the process stops or the time runs out. The poll's own
// result is dropped because the optional already carries the answer: empty means no window, for
// either of the last two reasons.
std::optional<ShownWindow> WaitFor(QProcess& program, const QString& name, int timeoutMs = 60000)
{
    std::optional<ShownWindow> window;
    PollUntil(
        [&]
        {
            window = NamedWindow(program.processId(), name);
            // A program that has exited will never open the window, so the wait ends at once
            // instead of using up the timeout.
            return window.has_value() || program.state() != QProcess::Running;
        },
        timeoutMs);
    return window;
}

// Focuses the window, then sends the keys one by one with a separate xdotool run for each. It
// stops at the first failure, and keys sent before that stay sent.
bool Keys(const ShownWindow& w, const QStringList& keys)
{
    QByteArray out;
    // The key runs name no window and go to whatever has the focus, so --sync waits here until the
    // focus has really moved.
    if (!RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), w.id}, out))
        return false;
    for (const QString& key : keys)
    {
        if (!RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"),
                                                 QStringLiteral("80"), key},
                     out))
            return false;
        QThread::msleep(150);
    }
    return true;
}

// Sends one command and collects the trimmed answer lines up to "end", which is not included. If
// the process exits or 30 seconds pass, the lines read so far come back, possibly none; callers
// therefore use value(0), which gives an empty string on an empty list.
QStringList Ask(QProcess& program, const QByteArray& command)
{
    program.write(command + "\n");
    QStringList lines;
    PollUntil(
        [&]
        {
            // Only whole lines are taken. A half-received line stays in the process's buffer for
            // the next poll.
            while (program.canReadLine())
            {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                if (line == QLatin1String("end"))
                    return true;
                lines << line;
            }
            return program.state() != QProcess::Running;
        },
        30000);
    return lines;
}

// Keeps the shot for a look when asked to; false when there is none.
bool Keep(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    // A failed save does not change the result, which depends on the shot alone. QImage does not
    // create the folder, so it has to exist.
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return !shot.isNull();
}

// Types into whichever window has the focus, so a call to Keys must have focused the right one
// before.
bool Type(const QString& text)
{
    QByteArray out;
    return RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                               QStringLiteral("60"), text},
                   out);
}

// Runs the program under test in its own home. Check ok before use: it is true only if the home
// was prepared and the process started. The destructor ends the process, also when a failed
// QVERIFY leaves the test early.
struct Harness
{
    explicit Harness(const QStringList& arguments)
    {
        ok = home.Prepare();
        program.setProcessEnvironment(home.Environment());
        // Its errors show in the test's output; its answers are read here.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(ProgramPath(), arguments);
        ok = ok && program.waitForStarted(30000);
    }
    ~Harness()
    {
        KillIfRunning(program);
    }
    // Declared before the process so that it is destroyed after it; the program never outlives its
    // home.
    TestHome home;
    QProcess program;
    bool ok = false;
};

// Pixels of the rectangle that differ from the window's light background.
int Marked(const QImage& shot, const QRect& area)
{
    int count = 0;
    // The area is in the shot's coordinates and must not start below zero, as only the far edges
    // are clipped. A null shot has no size and counts 0.
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 200)
                ++count;
    return count;
}
} // namespace

class TestDiscoveryWindows : public QObject
{
    Q_OBJECT

private slots:
    void bridgeSearchInSelectMode()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        Harness harness({QStringLiteral("--bridge")});
        QVERIFY(harness.ok);
        const std::optional<ShownWindow> wizard = WaitFor(harness.program, QStringLiteral("Bridge Discovery Wizard"));
        QVERIFY2(wizard, "no bridge search");
        QCOMPARE(QSize(wizard->width, wizard->height), QSize(792, 396));
        QStringList answer;
        // Each round asks anew and replaces the answer. An early exit also ends the poll, so that
        // the checks below fail with the last answer printed.
        QVERIFY(PollUntil(
            [&]
            {
                answer = Ask(harness.program, "bridge");
                return answer.contains(QStringLiteral("status Network scan complete.")) ||
                       harness.program.state() != QProcess::Running;
            },
            90000));
        // The expected address is worked out from the harness's process id, so it differs from run
        // to run.
        QVERIFY2(answer.contains(QStringLiteral("row No Laser Connected | Kerfwerks Bridge | ") +
                                     LoopbackSubnet::Host(23, harness.program.processId())),
                 qPrintable(answer.join('\n')));
        QVERIFY2(answer.contains(QStringLiteral("finish Select Device 1")), qPrintable(answer.join('\n')));
        const QImage shot =
            SettledScreenshot(harness.home.dir.filePath("bridge.png"), kUserStepMs, AreaOf(*wizard));
        QVERIFY2(!shot.isNull(), "the bridge search did not hold still");
        Keep(shot, "bridge_select.png");
        // The scanning page: status, bar and the list with its row.
        const QRect page(wizard->x + 40, wizard->y + 20, wizard->width - 80, wizard->height - 100);
        QVERIFY(Marked(shot, page) > 500);
        // Finish picks the bridge and closes the wizard.
        QVERIFY(Keys(*wizard, {"Return"}));
        QVERIFY(harness.program.waitForFinished(20000));
    }

    void usbFinderReportsThePluggedAdapter()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        Harness harness({QStringLiteral("--usbfinder")});
        QVERIFY(harness.ok);
        const std::optional<ShownWindow> wizard = WaitFor(harness.program, QStringLiteral("Wizard"));
        QVERIFY2(wizard, "no USB finder");
        QCOMPARE(QSize(wizard->width, wizard->height), QSize(683, 347));
        QVERIFY2(
            !SettledScreenshot(harness.home.dir.filePath("intro.png"), kUserStepMs, AreaOf(*wizard)).isNull(),
            "the USB finder did not hold still");
        QVERIFY(Keys(*wizard, {"Return"}));
        QVERIFY(PollUntil([&] { return Ask(harness.program, "report").value(0) == QLatin1String("page 1"); }, 20000));
        // Sent only once page 1 is up, so the adapter appears during the wait. The polls below
        // show its effect.
        harness.program.write("plug\n");
        QStringList report;
        QVERIFY(PollUntil(
            [&]
            {
                report = Ask(harness.program, "report");
                return report.value(0) == QLatin1String("page 2");
            },
            20000));
        // Skips the "page 2" line and compares the next three. The ids are decimal: 6790 is 0x1A86
        // and 29987 is 0x7523.
        QCOMPARE(report.mid(1, 3), (QStringList{"line Vendor Id: 6790", "line Product Id: 29987",
                                                "line The connected device uses a CH340 USB connection, but you "
                                                "appear to be missing a driver."}));
        const QImage shot =
            SettledScreenshot(harness.home.dir.filePath("finder.png"), kUserStepMs, AreaOf(*wizard));
        QVERIFY2(!shot.isNull(), "the USB finder's report did not hold still");
        Keep(shot, "usb_finder_report.png");
        QVERIFY(Marked(shot, QRect(wizard->x + 20, wizard->y + 20, wizard->width - 40, wizard->height - 80)) > 300);
    }

    void corvaneProJoinsWifi()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController::Options pro;
        pro.answerEmptyLines = false;
        pro.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line == "WIFI-SCAN")
                return QByteArray("ok\r\n<NETSCAN:Home,Cafe>\r\n");
            // Joining succeeds whatever the password, so the credentials are checked later from
            // the lines the controller received.
            if (line.startsWith("WIFI-JOIN:"))
                return QByteArray("ok\r\n<NETJOIN:Success,127.0.0.9,x>\r\n");
            return QByteArray("ok\r\n");
        };
        // Opened before the program starts, so the device can answer from the first line on.
        FakeController machine(pair.PeerDevice(), pro);
        QVERIFY(machine.IsOpen());
        Harness harness({QStringLiteral("--wifi"), pair.PortDevice()});
        QVERIFY(harness.ok);
        const std::optional<ShownWindow> wizard =
            WaitFor(harness.program, QStringLiteral("Corvane Pro WIFI Wizard"));
        QVERIFY2(wizard, "no Wi-Fi set-up");
        QCOMPARE(QSize(wizard->width, wizard->height), QSize(647, 393));
        QVERIFY(PollUntil([&] { return Ask(harness.program, "wifi").value(0) == QLatin1String("page 1"); },
                          30000));
        QVERIFY2(
            Keep(SettledScreenshot(harness.home.dir.filePath("networks.png"), kUserStepMs, AreaOf(*wizard)),
                 "wifi_networks.png"),
            "the networks page did not hold still");
        // The list has the focus: the first network, Next; the password, Next.
        QVERIFY(Keys(*wizard, {"space", "Return"}));
        // The password page must be up before typing, or the letters would land on the network
        // list.
        QVERIFY(PollUntil([&] { return Ask(harness.program, "wifi").value(0) == QLatin1String("page 2"); },
                          10000));
        // Return comes after the password's keys on the server's queue.
        QVERIFY(Type(QStringLiteral("secret")));
        QVERIFY(Keys(*wizard, {"Return"}));
        QStringList state;
        // On a timeout the right-hand side keeps a screenshot, and the comma operator still yields
        // false, so the check fails.
        QVERIFY(PollUntil(
            [&]
            {
                state = Ask(harness.program, "wifi");
                return state.contains(QStringLiteral("device 3 127.0.0.9"));
            },
            20000) ||
                 (Keep(Screenshot(harness.home.dir.filePath("stuck.png")), "wifi_stuck.png"), false));
        QVERIFY2(state.contains(QStringLiteral("message Connection successful")), qPrintable(state.join('\n')));
        QByteArrayList joins;
        for (const QByteArray& line : machine.Lines())
            if (line.startsWith("WIFI-JOIN:"))
                joins << line;
        // Comparing the whole list also proves that the join was sent exactly once, with the first
        // network scanned.
        QCOMPARE(joins, QByteArrayList{"WIFI-JOIN:Home,secret"});
        const QImage shot =
            SettledScreenshot(harness.home.dir.filePath("joined.png"), kUserStepMs, AreaOf(*wizard));
        QVERIFY2(!shot.isNull(), "the joined page did not hold still");
        Keep(shot, "wifi_joined.png");
        QVERIFY(Marked(shot, QRect(wizard->x + 20, wizard->y + 20, wizard->width - 40, wizard->height - 80)) > 100);
    }
};

// No GUI application is needed here, since the windows belong to the child process.
QTEST_GUILESS_MAIN(TestDiscoveryWindows)
#include "tst_discoverywindows.moc"
