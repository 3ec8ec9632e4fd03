// The program's window comes back where the user left it: started under a
// real X server split into two monitors by xrandr, moved and resized with
// xdotool, closed with Ctrl+Q; the stored placement is read back by python3
// and the next start maps the window at the same place and size, on the
// same monitor.

#include "support/AgreementFixture.h"
#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <optional>

namespace
{
// Base64 of the MD5 digest of `bytes`, by the shell's tools.
QString ShellHash(const QByteArray& bytes)
{
    QProcess process;
    // Hex digits become the 16 raw digest bytes before base64, so the result is 24 characters, not
    // the base64 of the hex text. The cut drops the file name md5sum prints after the digest.
    process.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("md5sum | cut -d' ' -f1 | xxd -r -p | base64")});
    // The marker holds '<' and a space, which base64 never does, so a missing shell shows up as a
    // failed comparison with a readable value.
    if (!process.waitForStarted(10000))
        return QStringLiteral("<no shell>");
    process.write(bytes);
    // md5sum prints nothing until its input ends; with the channel left open the wait below would
    // run out and the result be empty.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// The program's largest visible window (wider than the splash).
std::optional<ShownWindow> LargestWindowOf(qint64 pid)
{
    std::optional<ShownWindow> main;
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        // With a strict comparison the first of two equally large windows is kept. While no window
        // is 1000 wide the result stays empty, which callers poll on.
        if (w.width >= 1000 && (!main || w.width * w.height > main->width * main->height))
            main = w;
    }
    return main;
}

struct Program
{
    QProcess process;
    bool Start(const TestHome& home, const QString& settings)
    {
        return StartProgram(process, home.Environment(), {QStringLiteral("--prefsdir"), settings});
    }
    // A failing QVERIFY returns from the test function at once; killing here keeps such a return
    // from leaving the program running. The member process still exists while this body runs.
    ~Program() { KillIfRunning(process); }
};

// The monitors of the test's own X server, side by side on one screen.
const QRect kLeftMonitor(0, 0, 2000, 1200);
// Begins at the column after the left one: QRect(0, 0, 2000, 1200) contains x from 0 to 1999, so x
// = 2000 belongs to this monitor alone.
const QRect kRightMonitor(2000, 0, 2000, 1200);
} // namespace

class TestPlacementWindow : public QObject
{
    Q_OBJECT

    // An X server of the test's own, large enough for two monitors that each
    // hold the window; it does not reset between clients, so the monitors
    // stay while no program is connected.
    QProcess server;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        // With "-displayfd 1" the server picks a free display number itself and writes it to its
        // standard output, which the poll below collects.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("4000x1200x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(server.waitForStarted(10000));
        QByteArray number;
        QVERIFY(PollUntil(
            [&]
            {
                server.waitForReadyRead(50);
                number += server.readAllStandardOutput();
                // Only the newline shows that the number is complete; "1" could be the first half
                // of "12". A server that ended also stops the poll, and the next check then fails
                // on the empty text.
                return number.contains('\n') || server.state() != QProcess::Running;
            },
            20000));
        // toInt() gives 0 for empty text, and 0 is a valid display number, so emptiness needs its
        // own test.
        QVERIFY2(number.trimmed().toInt() >= 0 && !number.trimmed().isEmpty(), number.constData());
        // From here on, children that inherit this environment reach the new server: "99\n"
        // becomes ":99". It must precede the xrandr calls, which find their screen through
        // DISPLAY.
        qputenv("DISPLAY", ":" + number.trimmed());

        // The screen's own output goes to the left monitor, the right one has none.
        QByteArray out;
        // Starts at a value that is no success, so a call that left it unset could not pass the
        // comparison with 0.
        int code = -1;
        // The geometry is pixels/millimetres for width and height, then the offset: 2000 pixels
        // over 529 mm is about 96 dpi. Pixels and offset have to agree with kLeftMonitor, as those
        // of the next call do with kRightMonitor.
        QVERIFY(RunTool(QStringLiteral("xrandr"),
                        {QStringLiteral("--setmonitor"), QStringLiteral("Left"),
                         QStringLiteral("2000/529x1200/317+0+0"), QStringLiteral("screen")},
                        out, 10000, &code));
        QCOMPARE(code, 0);
        QVERIFY(RunTool(QStringLiteral("xrandr"),
                        {QStringLiteral("--setmonitor"), QStringLiteral("Right"),
                         QStringLiteral("2000/529x1200/317+2000+0"), QStringLiteral("none")},
                        out, 10000, &code));
        QCOMPARE(code, 0);
        // Reads the layout back: a count of 2 shows that no automatic monitor for the whole screen
        // is left beside the two set here.
        QVERIFY(RunTool(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}, out, 10000, &code));
        const QString monitors = QString::fromUtf8(out);
        QVERIFY2(monitors.contains(QLatin1String("Monitors: 2")) &&
                     monitors.contains(QLatin1String("Left 2000/529x1200/317+0+0")) &&
                     monitors.contains(QLatin1String("Right 2000/529x1200/317+2000+0")),
                 qPrintable(monitors));
    }
    void cleanupTestCase()
    {
        server.terminate();
        if (!server.waitForFinished(10000))
        {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    void comesBackWhereItWasLeft_data()
    {
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QString>("monitor");
        // Physical pixels at scale 1 from the monitor's top-left.
        QTest::addColumn<QString>("stored");
        // Above the window's minimum size, which Qt keeps when it places it.
        QTest::newRow("left monitor") << QRect(200, 100, 1500, 950) << "Left"
                                      << "200 100 1500 950 1.0";
        // The window is placed in screen coordinates, x = 2000 + 120 = 2120, but 120 is expected
        // in the file, since stored positions count from the monitor's corner. It ends at 3720 of
        // 4000, so it lies wholly on this monitor.
        QTest::newRow("right monitor") << QRect(kRightMonitor.left() + 120, 80, 1600, 1000) << "Right"
                                       << "120 80 1600 1000 1.0";
    }
    void comesBackWhereItWasLeft()
    {
        QFETCH(QRect, placed);
        QFETCH(QString, monitor);
        QFETCH(QString, stored);
        // Each row gets a fresh home, shared by both starts, so the second start finds what the
        // first one stored and nothing from another row.
        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.dir.filePath(QStringLiteral("settings"));
        QVERIFY(WriteReadySettings(settings));
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));

        {
            Program first;
            QVERIFY(first.Start(home, settings));
            std::optional<ShownWindow> window;
            QVERIFY2(PollUntil(
                         [&]
                         {
                             window = LargestWindowOf(first.process.processId());
                             // True as well when the program ends early, so a crash does not use
                             // up the 30 seconds; the check after the poll tells the two cases
                             // apart.
                             return window.has_value() || first.process.state() != QProcess::Running;
                         },
                         30000),
                     "no main window");
            QVERIFY2(window, "the program ended");
            // It starts on the left monitor.
            QVERIFY2(kLeftMonitor.contains(QPoint(window->x, window->y)),
                     qPrintable(QStringLiteral("at %1, %2, %3 x %4")
                                    .arg(window->x)
                                    .arg(window->y)
                                    .arg(window->width)
                                    .arg(window->height)));
            QVERIFY(Xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), window->id,
                         QString::number(placed.width()), QString::number(placed.height())}));
            QVERIFY(Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), window->id,
                         QString::number(placed.x()), QString::number(placed.y())}));
            // Closing waits until the server reports exactly the wanted rectangle, because the
            // stored values are compared with it number by number.
            QVERIFY(PollUntil(
                [&]
                {
                    const std::optional<ShownWindow> now = LargestWindowOf(first.process.processId());
                    return now && QRect(now->x, now->y, now->width, now->height) == placed;
                },
                10000));
            // The key press below names no window and goes to whichever has the focus, so the
            // focus has to be set first.
            QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
            if (!keep.isEmpty())
                QVERIFY(!Screenshot(keep + QStringLiteral("/placement_moved_") + tag + QStringLiteral(".png"))
                             .isNull());
            QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
            // The preferences are read only after the process has ended, when it can no longer
            // write to them.
            QVERIFY(first.process.waitForFinished(30000));
            QCOMPARE(first.process.exitCode(), 0);
        }

        // What was stored, read by python3, and the monitor's hash.
        QByteArray out;
        QString error;
        // The path goes in on standard input, and its newline ends readline(). int() and float()
        // fix the spelling whatever number form the file uses, so the right row prints "120 80
        // 1600 1000 1.0", then the hash and "True".
        QVERIFY2(RunPython(
                     QStringLiteral("import json, sys\n"
                                    "p = json.load(open(sys.stdin.readline().strip()))\n"
                                    "print(int(p['WindowPosX']), int(p['WindowPosY']), int(p['WindowSizeX']),"
                                    " int(p['WindowSizeY']), float(p['WindowScale']), p['WindowScreenHash'],"
                                    " len(p['WindowState']) > 0)\n"),
                     (settings + QStringLiteral("/prefs.ini")).toUtf8() + '\n', out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(),
                 stored + QLatin1Char(' ') + ShellHash(monitor.toLatin1()) + QStringLiteral(" True"));

        Program second;
        QVERIFY(second.Start(home, settings));
        std::optional<ShownWindow> window;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         // Appearing is not enough: the poll goes on until position and size both
                         // match, and the last geometry seen is kept for the failure message.
                         window = LargestWindowOf(second.process.processId());
                         return (window &&
                                 QRect(window->x, window->y, window->width, window->height) == placed) ||
                                second.process.state() != QProcess::Running;
                     },
                     30000),
                 window ? qPrintable(QStringLiteral("at %1, %2, %3 x %4")
                                         .arg(window->x)
                                         .arg(window->y)
                                         .arg(window->width)
                                         .arg(window->height))
                        : "no main window");
        // The window draws there: its menu strip (light, with dark text)
        // at the restored top-left, the screen black around it.
        const QString shotPath = home.dir.filePath(QStringLiteral("restored.png"));
        QImage shot;
        // Share of pixels with a grey value above 180 in a strip 15 rows high. At the default
        // width that is 4500 pixels, so a share over 0.6 needs more than 2700 light ones.
        auto lightShare = [&](int x, int y, int width = 300)
        {
            int light = 0;
            for (int j = y; j < y + 15; ++j)
            {
                for (int i = x; i < x + width; ++i)
                {
                    if (qGray(shot.pixel(i, j)) > 180)
                        ++light;
                }
            }
            return light / (15.0 * width);
        };
        // The result is not checked here; the verifications below judge the last screenshot. The
        // null test comes first because lightShare reads pixels from the image.
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                return !shot.isNull() && lightShare(placed.x() + 2, placed.y() + 2) > 0.6;
            },
            15000);
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QStringLiteral("/placement_restored_") + tag + QStringLiteral(".png"));
        QVERIFY(!shot.isNull());
        // The shot must span both monitors at full size, since window coordinates are used
        // directly as pixel coordinates in it.
        QCOMPARE(shot.size(), QSize(4000, 1200));
        QVERIFY2(lightShare(placed.x() + 2, placed.y() + 2) > 0.6, "no menu strip at the restored place");
        // The strip ends 10 pixels short of the window's edge: x from 90 to 189 for the left row,
        // 2010 to 2109 for the right one, which keeps it on the window's own monitor.
        QVERIFY2(lightShare(placed.x() - 110, placed.y() + 2, 100) < 0.1, "window drawn left of its place");
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitCode(), 0);
    }
};

// Without a GUI application this process holds no X connection through Qt, so initTestCase can
// still change DISPLAY for the programs it starts.
QTEST_GUILESS_MAIN(TestPlacementWindow)
#include "tst_placementwindow.moc"
