// "Find My Laser" in a real window: the device list with one serial port,
// a GRBL controller played on it; Next scans, the result lists the
// controller as a G-code device, and "Add Device" opens the new device
// wizard on its name page.

#include "support/FakeController.h"
#include "support/PtyPair.h"
#include "support/WindowTesting.h"

#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace
{
std::optional<ShownWindow> NamedWindow(qint64 pid, const QString& name)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        const std::optional<QString> title = WindowTitle(w.id);
        // The window system's title may carry the program's name after a dash.
        if (title && (*title == name || title->startsWith(name + QStringLiteral(" \u2014"))))
            return w;
    }
    return std::nullopt;
}

std::optional<ShownWindow> WaitFor(QProcess& program, const QString& name, int timeoutMs = 60000)
{
    std::optional<ShownWindow> window;
    PollUntil(
        [&]
        {
            window = NamedWindow(program.processId(), name);
            return window.has_value() || program.state() != QProcess::Running;
        },
        timeoutMs);
    return window;
}

bool Keys(const ShownWindow& w, const QStringList& keys)
{
    if (!Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), w.id}))
        return false;
    for (const QString& key : keys)
    {
        if (!Xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), key}))
            return false;
        QThread::msleep(150);
    }
    return true;
}

bool ClickAt(const ShownWindow& w, int x, int y)
{
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(w.x + x),
                QString::number(w.y + y)}) &&
           Xdo({QStringLiteral("click"), QStringLiteral("1")});
}

// One command to the harness and its answer lines up to `last`.
QStringList Ask(QProcess& program, const QByteArray& command, const QString& lastPrefix)
{
    program.write(command + "\n");
    QStringList lines;
    PollUntil(
        [&]
        {
            while (program.canReadLine())
            {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                lines << line;
                if (line.startsWith(lastPrefix))
                    return true;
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
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return !shot.isNull();
}

// Pixels of the shot inside the rectangle that are darker than the light
// background: text.
int DarkPixels(const QImage& shot, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100)
                ++count;
    return count;
}
} // namespace

class TestFindMyLaserWindow : public QObject
{
    Q_OBJECT

private slots:
    void findsTheController()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());
        TestHome home;
        QVERIFY(home.Prepare());

        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(ProgramPath(), {QStringLiteral("--port"), pair.PortDevice()});
        QVERIFY(program.waitForStarted(30000));
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        const std::optional<ShownWindow> devices = WaitFor(program, QStringLiteral("Devices"));
        QVERIFY2(devices, "no device list");
        QVERIFY2(!SettledScreenshot(home.dir.filePath("devices.png"), kUserStepMs, AreaOf(*devices)).isNull(),
                 "the device list did not hold still");
        // The list first, then Tab to "Find My Laser".
        QVERIFY(ClickAt(*devices, 200, 120));
        QVERIFY(Keys(*devices, {"Tab", "space"}));
        const std::optional<ShownWindow> wizard =
            WaitFor(program, QStringLiteral("Device Discovery Wizard"), 20000);
        QVERIFY2(wizard, "no discovery wizard");
        QCOMPARE(QSize(wizard->width, wizard->height), QSize(792, 396));
        QVERIFY2(Keep(SettledScreenshot(home.dir.filePath("intro.png"), kUserStepMs, AreaOf(*wizard)),
                      "discovery_intro.png"),
                 "the discovery wizard did not hold still");
        QVERIFY(Keys(*wizard, {"Return"}));

        // The scan blocks the window until it is done; the rows answer after.
        QStringList rows;
        QVERIFY(PollUntil(
            [&]
            {
                rows = Ask(program, "rows", QStringLiteral("end"));
                return rows.size() > 1 || program.state() != QProcess::Running;
            },
            60000));
        QVERIFY2(rows.size() == 2, qPrintable(rows.join('\n')));
        QCOMPARE(rows.first(),
                 QStringLiteral("row GRBL (400mm x 300mm) at %1 115200 baud | (GCode) | Serial/USB")
                     .arg(pair.PortInfo().portName));
        QVERIFY(machine.Lines().contains("$$"));
        // The selected first row stands highlighted across the tree, just
        // below its header, once the window painted the rows.
        const std::optional<ShownWindow> shown = NamedWindow(program.processId(), "Device Discovery Wizard");
        QVERIFY(shown);
        const QRect tree(shown->x + 110, shown->y + 20, shown->width - 140, 80);
        QImage listed;
        int highlighted = 0;
        int dark = 0;
        PollUntil(
            [&]
            {
                listed = Screenshot(home.dir.filePath("listed.png"));
                if (listed.isNull())
                    return false;
                highlighted = 0;
                for (int y = tree.top(); y <= tree.bottom(); ++y)
                    for (int x = tree.left(); x <= tree.right(); ++x)
                    {
                        const QRgb p = listed.pixel(x, y);
                        if (qBlue(p) > qRed(p) + 40)
                            ++highlighted;
                    }
                dark = DarkPixels(listed, tree);
                return highlighted > 1000 && dark > 100;
            },
            20000);
        QVERIFY(!listed.isNull());
        Keep(listed, "discovery_found.png");
        QVERIFY2(highlighted > 1000, qPrintable(QString::number(highlighted)));
        QVERIFY2(dark > 100, qPrintable(QString::number(dark)));

        // "Add Device" is the default button of the result page.
        QVERIFY(Keys(*shown, {"Return"}));
        const std::optional<ShownWindow> newDevice =
            WaitFor(program, QStringLiteral("New Device Wizard"), 20000);
        QVERIFY2(newDevice, "no new device wizard");
        QCOMPARE(Ask(program, "page", QStringLiteral("page")).value(0), QStringLiteral("page 5"));
        QVERIFY2(Keep(SettledScreenshot(home.dir.filePath("name.png"), kUserStepMs, AreaOf(*newDevice)),
                      "discovery_name_page.png"),
                 "the new device wizard did not hold still");
    }
};

QTEST_GUILESS_MAIN(TestFindMyLaserWindow)
#include "tst_findmylaserwindow.moc"
