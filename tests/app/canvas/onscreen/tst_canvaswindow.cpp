// The design canvas under a real X server: the test starts itself as a
// process showing a 1000 x 500 canvas on a 400 x 400 mm bed, turns the wheel
// twice over a known point and pans with the middle button through xdotool,
// and finds the origin square where the mapping predicts it and where an
// offscreen render of the view the canvas reports puts it. A design of
// thousands of shapes, drawn by the window in parts on several threads
// that walk the outlines themselves, shows on the screen the pixels one
// painter draws offscreen. While a frame of large crossing filled paths is
// being drawn off the window's thread (the pool's threads held, so that it
// cannot finish), a middle-button pan moves the last finished frame on the
// screen at once; the frame of the new view follows once they are free.

#include "CoreGui/foundation/ThreadFanOut.h"
#include "support/CanvasFixtures.h"
#include "support/PathFixtures.h"
#include "support/WindowTesting.h"

#include "CoreGui/document/PathShape.h"

#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <functional>
#include <optional>

namespace
{
constexpr char kChildSwitch[] = "--canvas-window";
constexpr char kDesignSwitch[] = "--canvas-window-design";
constexpr char kOverlapSwitch[] = "--canvas-window-overlap";
constexpr int kTimeoutMs = 60000;
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
const QColor kOriginRed(192, 0, 0);

// The window's process: a canvas set up by `setUp` in a window that shows
// it, `tick` called every 20 ms once it is exposed, until the test closes
// standard input.
int RunCanvasWindow(int argc, char** argv, const std::function<void(CanvasRig&)>& setUp,
                    const std::function<void(CanvasRig&)>& tick)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        CanvasRig rig(QSize(kWidth, kHeight));
        setUp(rig);
        rig.host.window.setWindowTitle(QStringLiteral("Canvas under test"));
        rig.host.window.setFixedSize(kWidth, kHeight);
        rig.host.window.show();
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout,
                         [&]
                         {
                             if (rig.host.window.windowHandle() && rig.host.window.windowHandle()->isExposed())
                                 tick(rig);
                         });
        poll.start();
        QuitWhenInputCloses(app, &poll);
        result = app.exec();
    }
    DestroyAppGlobals();
    return result;
}

// The canvas's view as the windows print it.
QString ViewLine(const EditWindow& canvas)
{
    const Point2 c = canvas.ViewCentre();
    return QStringLiteral("view %1 %2 %3 %4")
        .arg(double(canvas.Zoom()), 0, 'g', 9)
        .arg(double(c.x), 0, 'g', 9)
        .arg(double(c.y), 0, 'g', 9)
        .arg(canvas.ViewDragging() ? 1 : 0);
}

// A canvas that prints its view whenever it changes.
int RunWindow(int argc, char** argv)
{
    QString last;
    return RunCanvasWindow(
        argc, argv,
        // The origin well inside the canvas, away from its edges.
        [](CanvasRig& rig) { rig.canvas->SetView(1.0f, Point2(150.0f, 150.0f)); },
        [&](CanvasRig& rig)
        {
            const QString view = ViewLine(*rig.canvas);
            if (view != last)
            {
                last = view;
                std::printf("%s\n", qPrintable(view));
                std::fflush(stdout);
            }
        });
}

// Thousands of curves and circles on two layers over the middle of the
// bed: a frame of them is drawn in parts.
struct Design
{
    std::unique_ptr<CutSetting> red = MakeLayer(QColor(220, 0, 0), 0);
    std::unique_ptr<CutSetting> blue = MakeLayer(QColor(0, 0, 230), 1);

    void Fill(DocumentFixture& document)
    {
        QRandomGenerator random(7);
        for (int i = 0; i < 3000; ++i)
        {
            const Point2 at(float(40.0 + 320.0 * random.generateDouble()),
                            float(40.0 + 320.0 * random.generateDouble()));
            const float size = float(2.0 + 8.0 * random.generateDouble());
            CutSetting* layer = i % 2 ? red.get() : blue.get();
            document.Add(i % 3 ? RandomCurvedPath(random, at, size, layer, 12, 0.3f)
                               : MakeCircle(at, size * 0.5f, layer));
        }
    }
};

// The canvas's part with shapes only, away from the rulers' and the
// origin's labels.
const QRect kDesignArea(260, 40, 480, 400);

// The design, redrawn until a frame was drawn in parts, whose counts it
// prints.
int RunDesignWindow(int argc, char** argv)
{
    Design design;
    const bool threads = ThreadFanOut::SharedThreads() > 1;
    bool told = false;
    return RunCanvasWindow(
        argc, argv,
        [&](CanvasRig& rig)
        {
            design.Fill(rig.document);
            // No outline kept: the parts walk every outline themselves,
            // every frame drawn at once.
            rig.canvas->SetOutlineBudget(1);
            rig.canvas->SetBackgroundFrames(-1);
            rig.canvas->SetView(1.0f, Point2(200.0f, 200.0f));
        },
        [&](CanvasRig& rig)
        {
            if (told)
                return;
            // The first frame's points decide that the next is drawn in parts.
            if (FrameCounters.bands < (threads ? 2 : 1) || FrameCounters.scrolled)
            {
                rig.canvas->update();
                return;
            }
            told = true;
            std::printf("parts %d walked %lld\n", FrameCounters.bands,
                        static_cast<long long>(FrameCounters.walkedInParts));
            std::fflush(stdout);
        });
}

// Large paths that cross one another over the whole bed, on fill layers,
// shown filled.
struct OverlapDesign
{
    std::unique_ptr<CutSetting> layers[3] = {MakeLayer(QColor(220, 40, 40), 0, CutType_Fill),
                                             MakeLayer(QColor(40, 160, 60), 1, CutType_Fill),
                                             MakeLayer(QColor(40, 60, 220), 2, CutType_Fill)};

    void Fill(DocumentFixture& document)
    {
        QRandomGenerator random(137);
        for (int i = 0; i < 300; ++i)
        {
            auto* path = new PathShape;
            path->layer = layers[i % 3].get();
            for (int k = 0; k < 8; ++k)
            {
                const Point2 p(float(10.0 + 380.0 * random.generateDouble()),
                               float(10.0 + 380.0 * random.generateDouble()));
                const Point2 h(float(60.0 * (random.generateDouble() - 0.5)),
                               float(60.0 * (random.generateDouble() - 0.5)));
                path->verts.Append(PathVertex(p, p + h, p - h));
            }
            for (qint32 k = 0; k < 8; ++k)
                path->prims.Append(PathPrim(PrimType_Bezier, k, (k + 1) % 8));
            document.Add(path);
        }
    }
};

// The overlapping design, every frame drawn off the window's thread. Once
// the first is shown, every thread of the pool is held and a frame asked
// for; the threads go free when the file named by the second argument
// appears. It prints its view as RunWindow does, "held" once the threads
// are held, and "frame <shows the current frame> <a frame under way>"
// whenever that changes.
int RunOverlapWindow(int argc, char** argv)
{
    OverlapDesign design;
    const QString release = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::mutex lock;
    std::condition_variable freed;
    bool free = false;
    bool held = false;
    QString lastView;
    QString lastFrame;
    const int result = RunCanvasWindow(
        argc, argv,
        [&](CanvasRig& rig)
        {
            design.Fill(rig.document);
            rig.prefs.FilledView = true;
            rig.canvas->SetBackgroundFrames(1);
            rig.canvas->SetView(1.0f, Point2(200.0f, 200.0f));
        },
        [&](CanvasRig& rig)
        {
            const QString view = ViewLine(*rig.canvas);
            const QString frame = QStringLiteral("frame %1 %2")
                                      .arg(rig.canvas->ShowsCurrentFrame() ? 1 : 0)
                                      .arg(rig.canvas->FrameInBackground() ? 1 : 0);
            for (const QString* line : {&view, &frame})
            {
                QString& last = line == &view ? lastView : lastFrame;
                if (*line != last)
                {
                    last = *line;
                    std::printf("%s\n", qPrintable(*line));
                    std::fflush(stdout);
                }
            }
            if (!held && rig.canvas->ShowsCurrentFrame() && !rig.canvas->FrameInBackground())
            {
                held = true;
                for (size_t i = 1; i < ThreadFanOut::SharedThreads(); ++i)
                    ThreadFanOut::Post(
                        [&]
                        {
                            std::unique_lock<std::mutex> guard(lock);
                            freed.wait(guard, [&] { return free; });
                        });
                rig.canvas->update();
                std::printf("held\n");
                std::fflush(stdout);
            }
            if (held && !release.isEmpty() && QFile::exists(release))
            {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    free = true;
                }
                freed.notify_all();
            }
        });
    {
        std::lock_guard<std::mutex> guard(lock);
        free = true;
    }
    freed.notify_all();
    return result;
}

struct View
{
    double zoom = 0.0;
    double cx = 0.0;
    double cy = 0.0;
    bool dragging = false;
};

std::optional<View> LastView(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    {
        const QStringList f = it->split(QLatin1Char(' '));
        if (f.size() == 5 && f[0] == QLatin1String("view"))
            return View{f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4] == QLatin1String("1")};
    }
    return std::nullopt;
}

// Where the world origin lands in the widget: the bed is fitted with
// min(1000 / 400, 500 / 400) = 1.25 px/mm at zoom 1, the view centre sits at
// the widget centre and Y grows upwards.
QPointF PredictedOrigin(const View& v)
{
    const double s = 1.25 * v.zoom;
    return QPointF(kWidth / 2.0 - v.cx * s, kHeight / 2.0 + v.cy * s);
}

// The bounding box of the origin square's red within `area` of `image`.
QRect RedBox(const QImage& image, const QRect& area)
{
    QRect box;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
    {
        for (int x = r.left(); x <= r.right(); ++x)
        {
            if (QColor(image.pixel(x, y)) == kOriginRed)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The offscreen render of the same view, shifted into screen coordinates.
QRect OffscreenRedBox(const View& v, const QPoint& windowAt)
{
    CanvasRig rig(QSize(kWidth, kHeight));
    rig.canvas->SetView(float(v.zoom), Point2(float(v.cx), float(v.cy)));
    const QImage frame = rig.Frame();
    return RedBox(frame, frame.rect()).translated(windowAt);
}

// The square is 6 px on a side, its lower left corner on the origin; the
// job-origin marker on the same point may cover its lower part, so its left
// and top edges are what is measured.
bool NearCorner(const QRect& red, const QPointF& origin)
{
    return red.width() >= 4 && std::abs(red.left() - origin.x()) <= 1.5 && std::abs(red.top() - (origin.y() - 6.0)) <= 1.5;
}

QString Describe(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

class TestCanvasWindow : public QObject
{
    Q_OBJECT

private:
    QProcess child;
    QString output;

    std::optional<TestHome> home;

    // Starts this program as the window's process in `mode` with a home of
    // its own; where the canvas's window shows, or nothing, with `why`.
    std::optional<QPoint> OpenWindow(const char* mode, QString& why, const QStringList& more = {})
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
        {
            why = QStringLiteral("runs under xvfb-run");
            return std::nullopt;
        }
        home.emplace();
        if (!home->Prepare())
        {
            why = QStringLiteral("no home for the window's process");
            return std::nullopt;
        }
        output.clear();
        child.setProcessEnvironment(home->Environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(mode)} + more);
        if (!child.waitForStarted(30000))
        {
            why = QStringLiteral("the window's process did not start");
            return std::nullopt;
        }
        const qint64 pid = child.processId();
        std::optional<ShownWindow> window;
        PollUntil(
            [&]
            {
                const QList<ShownWindow> shown = VisibleWindows(pid);
                if (const ShownWindow* w = FindWindow(shown, kWidth, kHeight))
                    window = *w;
                return window.has_value() || child.state() != QProcess::Running;
            },
            kTimeoutMs);
        if (!window)
        {
            why = QStringLiteral("no canvas window appeared: ") + QString::fromUtf8(child.readAllStandardError());
            return std::nullopt;
        }
        return QPoint(window->x, window->y);
    }

    // Ends the window's process through its input.
    void EndWindow()
    {
        child.closeWriteChannel();
        if (!child.waitForFinished(10000))
        {
            child.kill();
            child.waitForFinished(10000);
        }
    }

    bool WaitForView(const std::function<bool(const View&)>& done, View& seen)
    {
        return PollUntil(
            [&]
            {
                child.waitForReadyRead(20);
                output += QString::fromUtf8(child.readAllStandardOutput());
                const std::optional<View> v = LastView(output);
                if (!v)
                    return false;
                seen = *v;
                return done(*v);
            },
            kTimeoutMs);
    }

    // The red square in a screenshot, retaken until it shows near `expected`
    // (the canvas repaints a moment after its view changes).
    QRect ShotRedBox(const QString& path, const QPointF& expected, const QString& keepName)
    {
        const QRect around(expected.toPoint() - QPoint(30, 30), QSize(60, 60));
        QImage shot;
        QRect box;
        PollUntil(
            [&]
            {
                shot = Screenshot(path);
                box = shot.isNull() ? QRect() : RedBox(shot, around);
                return box.width() >= 4;
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QLatin1Char('/') + keepName);
        return box;
    }

private slots:
    // The window's process ends after each test, whatever it found.
    void cleanup()
    {
        if (child.state() != QProcess::NotRunning)
            EndWindow();
        home.reset();
    }

    void wheelAndMiddleButtonMoveTheOriginWhereTheViewPuts()
    {
        QString why;
        const std::optional<QPoint> opened = OpenWindow(kChildSwitch, why);
        QVERIFY2(opened, qPrintable(why));
        const QPoint at = *opened;

        View view;
        QVERIFY(WaitForView([](const View&) { return true; }, view));
        QCOMPARE(view.zoom, 1.0);
        const QString shotPath = home->dir.filePath(QStringLiteral("canvas.png"));

        // Before: the origin at (312.5, 437.5) of the widget; the square lies
        // up and to the right of it.
        const QPointF before = PredictedOrigin(view) + at;
        QCOMPARE(before, QPointF(312.5, 437.5) + at);
        QRect shot = ShotRedBox(shotPath, before, QStringLiteral("canvas_before.png"));
        QVERIFY2(shot.width() >= 4, qPrintable(Describe(shot)));
        QVERIFY2(NearCorner(shot, before), qPrintable(Describe(shot)));
        QCOMPARE(shot, OffscreenRedBox(view, at));

        // Two wheel notches over the cursor: each zooms by 1.1764705 and the
        // world point under the cursor stays put.
        const QPoint cursor = at + QPoint(400, 400);
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(cursor.x()), QString::number(cursor.y())},
                        out));
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("4")},
                        out));
        const double factor = 1.1764705 * 1.1764705;
        QVERIFY2(WaitForView([&](const View& v) { return std::abs(v.zoom - factor) < 1e-4; }, view),
                 qPrintable(output));
        const QPointF zoomed = QPointF(cursor) + (before - QPointF(cursor)) * factor;
        QVERIFY2(QLineF(PredictedOrigin(view) + at, zoomed).length() < 0.05,
                 qPrintable(QStringLiteral("%1 %2").arg(view.cx).arg(view.cy)));
        shot = ShotRedBox(shotPath, zoomed, QStringLiteral("canvas_zoomed.png"));
        QVERIFY2(NearCorner(shot, zoomed),
                 qPrintable(Describe(shot) + QStringLiteral(" expected near %1,%2").arg(zoomed.x()).arg(zoomed.y())));
        QCOMPARE(shot, OffscreenRedBox(view, at));

        // A middle-button drag by (-100, -50) takes the drawing along.
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("2")}, out));
        for (int step = 1; step <= 5; ++step)
        {
            const QPoint p = cursor - QPoint(20, 10) * step;
            QVERIFY(RunTool(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}, out));
        }
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("2")}, out));
        const QPointF panned = zoomed + QPointF(-100.0, -50.0);
        QVERIFY2(WaitForView(
                     [&](const View& v)
                     { return !v.dragging && QLineF(PredictedOrigin(v) + at, panned).length() < 0.05; },
                     view),
                 qPrintable(output));
        shot = ShotRedBox(shotPath, panned, QStringLiteral("canvas_panned.png"));
        QVERIFY2(NearCorner(shot, panned),
                 qPrintable(Describe(shot) + QStringLiteral(" expected near %1,%2").arg(panned.x()).arg(panned.y())));
        QCOMPARE(shot, OffscreenRedBox(view, at));
    }

    void designDrawnInPartsShowsWhatOnePainterDraws()
    {
        QString why;
        const std::optional<QPoint> opened = OpenWindow(kDesignSwitch, why);
        QVERIFY2(opened, qPrintable(why));
        const QPoint at = *opened;
        // The pointer away from the canvas, whose cursor lines follow it.
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(at.x() + kWidth + 100),
                         QString::number(at.y() + 10)},
                        out));
        int parts = 0;
        qint64 walked = 0;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         child.waitForReadyRead(20);
                         output += QString::fromUtf8(child.readAllStandardOutput());
                         const QStringList f = output.trimmed().split(QLatin1Char(' '));
                         if (f.size() != 4 || f[0] != QLatin1String("parts"))
                             return child.state() != QProcess::Running;
                         parts = f[1].toInt();
                         walked = f[3].toLongLong();
                         return true;
                     },
                     kTimeoutMs),
                 qPrintable(output));
        if (ThreadFanOut::SharedThreads() > 1)
        {
            QVERIFY2(parts > 1, qPrintable(output));
            QVERIFY2(walked > 2000, qPrintable(output));
        }

        // The same view offscreen, with one painter.
        CanvasRig rig(QSize(kWidth, kHeight));
        Design design;
        design.Fill(rig.document);
        rig.canvas->SetOutlineBudget(1);
        rig.canvas->SetDrawingBands(1);
        rig.canvas->SetView(1.0f, Point2(200.0f, 200.0f));
        const QImage expected = rig.Frame().copy(kDesignArea);
        QVERIFY(FrameCounters.bands == 1 && FrameCounters.points > 20000);

        const QString shotPath = home->dir.filePath(QStringLiteral("design.png"));
        QImage shown;
        int differ = -1;
        PollUntil(
            [&]
            {
                const QImage shot = Screenshot(shotPath);
                if (shot.isNull())
                    return false;
                shown = shot.copy(kDesignArea.translated(at)).convertToFormat(QImage::Format_RGB32);
                differ = 0;
                for (int y = 0; y < shown.height(); ++y)
                    for (int x = 0; x < shown.width(); ++x)
                        differ += shown.pixel(x, y) != expected.pixel(x, y);
                return differ == 0;
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shown.isNull())
        {
            shown.save(keep + QStringLiteral("/canvas_design_shown.png"));
            expected.save(keep + QStringLiteral("/canvas_design_expected.png"));
        }
        // Enough of the design in the area that a part left out shows.
        int drawn = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                drawn += QColor(expected.pixel(x, y)).saturation() > 100;
        QVERIFY2(drawn > 20000, qPrintable(QString::number(drawn)));
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
    }

    // A pan while a frame of overlapping filled paths is under way, and
    // cannot finish: the picture on the screen moves with the view at once.
    void panAnsweredWhileAFrameDraws()
    {
        QString why;
        const QString release = QDir::temp().filePath(
            QStringLiteral("kw-overlap-release-%1").arg(QCoreApplication::applicationPid()));
        QFile::remove(release);
        const auto removeRelease = qScopeGuard([&] { QFile::remove(release); });
        const std::optional<QPoint> opened = OpenWindow(kOverlapSwitch, why, {release});
        QVERIFY2(opened, qPrintable(why));
        const QPoint at = *opened;
        QByteArray out;
        // The pointer away from the canvas until the drag.
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(at.x() + kWidth + 100),
                         QString::number(at.y() + 10)},
                        out));
        auto read = [&]
        {
            child.waitForReadyRead(20);
            output += QString::fromUtf8(child.readAllStandardOutput());
        };
        QVERIFY2(PollUntil(
                     [&]
                     {
                         read();
                         return output.contains(QLatin1String("\nheld\n")) || output.startsWith(QLatin1String("held\n")) ||
                                child.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("held")), qPrintable(output));
        const QString shotPath = home->dir.filePath(QStringLiteral("overlap.png"));
        // The first frame, still on the screen while the next one waits.
        QImage before;
        QVERIFY(PollUntil(
            [&]
            {
                before = Screenshot(shotPath);
                read();
                return !before.isNull() && output.trimmed().endsWith(QLatin1String("frame 0 1"));
            },
            kTimeoutMs));
        const qsizetype heldAt = output.size();

        // A middle-button drag by (-100, -50) over the canvas.
        const QPoint start = at + QPoint(600, 300);
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())}, out));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("2")}, out));
        for (int step = 1; step <= 5; ++step)
        {
            const QPoint p = start - QPoint(20, 10) * step;
            QVERIFY(RunTool(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}, out));
        }
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("2")}, out));
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(at.x() + kWidth + 100),
                         QString::number(at.y() + 10)},
                        out));
        View view;
        QVERIFY2(WaitForView([](const View& v) { return !v.dragging && std::abs(v.cx - 280.0) < 1e-3; }, view),
                 qPrintable(output));

        // The old picture, 100 pixels left and 50 up, away from the rulers
        // drawn afresh on top and from what came into view.
        const QRect inner = QRect(80, 40, 680, 340).translated(at);
        auto moved = [&](const QImage& shot)
        {
            if (shot.isNull())
                return -1;
            int differ = 0;
            for (int y = inner.top(); y <= inner.bottom(); ++y)
                for (int x = inner.left(); x <= inner.right(); ++x)
                    differ += shot.pixel(x, y) != before.pixel(x + 100, y + 50);
            return differ;
        };
        QImage shown;
        int differ = -1;
        PollUntil(
            [&]
            {
                shown = Screenshot(shotPath);
                differ = moved(shown);
                return differ == 0;
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
        {
            before.save(keep + QStringLiteral("/canvas_overlap_before.png"));
            shown.save(keep + QStringLiteral("/canvas_overlap_moved.png"));
        }
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ from the moved picture").arg(differ)));
        // Enough of the design in the area that a slip shows.
        int coloured = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                coloured += QColor(shown.pixel(x, y)).saturation() > 100;
        QVERIFY2(coloured > 40000, qPrintable(QString::number(coloured)));
        // No frame was finished meanwhile: the moved picture is the old one.
        read();
        QVERIFY2(!output.mid(heldAt).contains(QLatin1String("frame 1 0")), qPrintable(output.mid(heldAt)));

        // Free, the frame of the new view is drawn: what one painter draws
        // of that view offscreen.
        QFile mark(release);
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        QVERIFY2(PollUntil(
                     [&]
                     {
                         read();
                         return output.trimmed().endsWith(QLatin1String("frame 1 0"));
                     },
                     kTimeoutMs),
                 qPrintable(output.mid(heldAt)));
        CanvasRig rig(QSize(kWidth, kHeight));
        OverlapDesign design;
        design.Fill(rig.document);
        rig.prefs.FilledView = true;
        rig.canvas->SetDrawingBands(1);
        rig.canvas->SetView(1.0f, Point2(float(view.cx), float(view.cy)));
        const QImage expected = rig.Frame();
        QCOMPARE(FrameCounters.bands, 1);
        QImage after;
        PollUntil(
            [&]
            {
                after = Screenshot(shotPath);
                if (after.isNull())
                    return false;
                differ = 0;
                for (int y = inner.top(); y <= inner.bottom(); ++y)
                    for (int x = inner.left(); x <= inner.right(); ++x)
                        differ += after.pixel(x, y) != expected.pixel(x - at.x(), y - at.y());
                return differ == 0;
            },
            15000);
        if (!keep.isEmpty())
            after.save(keep + QStringLiteral("/canvas_overlap_after.png"));
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels of the new frame differ").arg(differ)));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kOverlapSwitch) == 0)
        return RunOverlapWindow(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kDesignSwitch) == 0)
        return RunDesignWindow(argc, argv);
    // The test itself renders its predictions offscreen; only the child
    // talks to the X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    TestCanvasWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvaswindow.moc"
