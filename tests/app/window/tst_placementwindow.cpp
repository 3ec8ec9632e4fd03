// The program's window comes back where the user left it: started under a
// real X server, moved and resized with xdotool, closed with Ctrl+Q; the
// stored placement is read back by python3 and the next start maps the
// window at the same place and size.

#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <optional>

namespace
{
// Writes the settings that the first start reads. They hold no window placement, so the values
// read back later must come from the program. The file is flushed and closed when it goes out of
// scope on return, before the program is started.
bool WriteFixture(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject device;
    device.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    device.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    device.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    device.insert(QStringLiteral("Width"), 400.0);
    device.insert(QStringLiteral("Height"), 300.0);
    QJsonObject prefs;
    prefs.insert(QStringLiteral("DeviceList"), QJsonArray{device});
    prefs.insert(QStringLiteral("DefaultDevice"), 0);
    prefs.insert(QStringLiteral("LastAcceptedEULA"), QStringLiteral("accepted"));
    // The content is JSON in spite of the file's suffix; the python3 step below parses this same
    // file with json.load.
    QFile file(folder + QStringLiteral("/prefs.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(prefs).toJson()) > 0;
}

// True only if the tool ran and ended with code 0. The code starts at -1, so a value that was
// never set does not pass as success.
bool Xdo(const QStringList& arguments)
{
    QByteArray out;
    int code = -1;
    return RunTool(QStringLiteral("xdotool"), arguments, out, 10000, &code) && code == 0;
}

// The program's largest visible window (wider than the splash).
std::optional<ShownWindow> MainWindowOf(qint64 pid)
{
    // Stays empty while no window is wide enough, which callers use to keep polling. The width
    // limit also applies after a resize, so a test size must be at least 1000 wide to be found
    // again.
    std::optional<ShownWindow> main;
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        if (w.width >= 1000 && (!main || w.width * w.height > main->width * main->height))
            main = w;
    }
    return main;
}

struct Program
{
    QProcess process;
    // True means that the process has started, not that its window is up; callers have to poll for
    // that. Its output goes to the test's own channels.
    bool Start(const TestHome& home, const QString& settings)
    {
        process.setProcessEnvironment(home.Environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(KW_PROGRAM_PATH), {QStringLiteral("--prefsdir"), settings});
        return process.waitForStarted(30000);
    }
    // A failed check returns early and may leave the program running. It is ended here, and since
    // the test declares its home folder first, that folder still exists at this point.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning)
        {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};
} // namespace

class TestPlacementWindow : public QObject
{
    Q_OBJECT

private slots:
    void comesBackWhereItWasLeft()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.dir.filePath(QStringLiteral("settings"));
        QVERIFY(WriteFixture(settings));
        // Above the window's minimum size, which Qt keeps when it places it.
        const QRect placed(200, 100, 1500, 950);

        {
            // The block makes sure that the first program has ended before its settings are read
            // and before the second one starts on the same folder.
            Program first;
            QVERIFY(first.Start(home, settings));
            std::optional<ShownWindow> window;
            // The poll also stops when the process is gone, so a crash is reported at once by the
            // next check and does not use up the 30 seconds.
            QVERIFY2(PollUntil(
                         [&]
                         {
                             window = MainWindowOf(first.process.processId());
                             return window.has_value() || first.process.state() != QProcess::Running;
                         },
                         30000),
                     "no main window");
            QVERIFY2(window, "the program ended");
            QVERIFY(Xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), window->id,
                         QString::number(placed.width()), QString::number(placed.height())}));
            QVERIFY(Xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), window->id,
                         QString::number(placed.x()), QString::number(placed.y())}));
            // Asks the X server again until position and size both match, so the program is not
            // closed halfway through the change.
            QVERIFY(PollUntil(
                [&]
                {
                    const std::optional<ShownWindow> now = MainWindowOf(first.process.processId());
                    return now && QRect(now->x, now->y, now->width, now->height) == placed;
                },
                10000));
            // The key press below names no window and goes to the one with the focus, so the focus
            // has to be set first.
            QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
            const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
            if (!keep.isEmpty())
                Screenshot(keep + QStringLiteral("/placement_moved.png"));
            QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
            QVERIFY(first.process.waitForFinished(30000));
            QCOMPARE(first.process.exitCode(), 0);
        }

        // What was stored, read by python3: physical pixels at scale 1 from
        // the screen's top-left, and the screen's hash.
        QByteArray out;
        QString error;
        // The script takes the file's path as one line on its standard input, hence the line end
        // added to it. A missing key makes the script fail.
        QVERIFY2(RunPython(QStringLiteral(
                               "import json, sys\n"
                               "p = json.load(open(sys.stdin.readline().strip()))\n"
                               "print(int(p['WindowPosX']), int(p['WindowPosY']), int(p['WindowSizeX']),"
                               " int(p['WindowSizeY']), float(p['WindowScale']), len(p['WindowScreenHash']),"
                               " len(p['WindowState']) > 0)\n"),
                           (settings + QStringLiteral("/prefs.ini")).toUtf8() + '\n', out, error),
                 qPrintable(error));
        // Position, size and scale are compared by value. The 24 is the length of the screen hash,
        // not the hash itself, and True says that a window state was stored.
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("200 100 1500 950 1.0 24 True"));

        // Same home and settings, and no xdotool move this time, so the window can reach the
        // rectangle only by way of what was stored.
        Program second;
        QVERIFY(second.Start(home, settings));
        std::optional<ShownWindow> window;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         window = MainWindowOf(second.process.processId());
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
        // Gives the share of light pixels in a strip 15 high. At the default width that is 300 x
        // 15 = 4500 pixels, so a share above 0.6 means more than 2700. It reads the latest shot,
        // which must not be null.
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
        // A window can be mapped before it has painted, so shots are taken until the strip turns
        // light. The result is not used here; the checks below judge the last shot and carry their
        // own messages.
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                return !shot.isNull() && lightShare(placed.x() + 2, placed.y() + 2) > 0.6;
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QStringLiteral("/placement_restored.png"));
        QVERIFY(!shot.isNull());
        QVERIFY2(lightShare(placed.x() + 2, placed.y() + 2) > 0.6, "no menu strip at the restored place");
        // Covers x from 10 to 189, which ends 10 pixels short of the window's left edge at 200.
        // Fewer than 270 of its 2700 pixels may be light.
        QVERIFY2(lightShare(placed.x() - 190, placed.y() + 2, 180) < 0.1, "window drawn left of its place");
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QVERIFY(second.process.waitForFinished(30000));
        QCOMPARE(second.process.exitCode(), 0);
    }
};

// The test shows no window of its own and works on QImage and outside tools, so an application
// object without a GUI is enough.
QTEST_GUILESS_MAIN(TestPlacementWindow)
#include "tst_placementwindow.moc"
