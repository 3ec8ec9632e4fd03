// The design canvas under a real X server: the test starts itself as a
// process showing a 1000 x 500 canvas on a 400 x 400 mm bed, turns the wheel
// twice over a known point and pans with the middle button through xdotool,
// and finds the origin square where the mapping predicts it and where an
// offscreen render of the view the canvas reports puts it.

#include "support/CanvasFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
constexpr char kChildSwitch[] = "--canvas-window";
constexpr int kTimeoutMs = 60000;
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
const QColor kOriginRed(192, 0, 0);

// The window's process: a canvas that prints its view whenever it changes.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        CanvasRig rig(QSize(kWidth, kHeight));
        // The origin well inside the canvas, away from its edges.
        rig.canvas->SetView(1.0f, Point2(150.0f, 150.0f));
        rig.host.window.setWindowTitle(QStringLiteral("Canvas under test"));
        rig.host.window.setFixedSize(kWidth, kHeight);
        rig.host.window.show();

        QString last;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout,
                         [&]
                         {
                             if (!rig.host.window.windowHandle() || !rig.host.window.windowHandle()->isExposed())
                                 return;
                             const Point2 c = rig.canvas->ViewCentre();
                             const QString view = QStringLiteral("view %1 %2 %3 %4")
                                                      .arg(double(rig.canvas->Zoom()), 0, 'g', 9)
                                                      .arg(double(c.x), 0, 'g', 9)
                                                      .arg(double(c.y), 0, 'g', 9)
                                                      .arg(rig.canvas->ViewDragging() ? 1 : 0);
                             if (view != last)
                             {
                                 last = view;
                                 std::printf("%s\n", qPrintable(view));
                                 std::fflush(stdout);
                             }
                         });
        poll.start();
        // The test closes standard input when it is done.
        QuitWhenInputCloses(app, &poll);
        result = app.exec();
    }
    DestroyAppGlobals();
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
    void wheelAndMiddleButtonMoveTheOriginWhereTheViewPuts()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        child.setProcessEnvironment(home.Environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        auto guard = qScopeGuard(
            [&]
            {
                child.closeWriteChannel();
                if (!child.waitForFinished(10000))
                {
                    child.kill();
                    child.waitForFinished(10000);
                }
            });
        const qint64 pid = child.processId();

        std::optional<ShownWindow> window;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         const QList<ShownWindow> shown = VisibleWindows(pid);
                         if (const ShownWindow* w = FindWindow(shown, kWidth, kHeight))
                             window = *w;
                         return window.has_value() || child.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no canvas window appeared");
        QVERIFY2(window, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        const QPoint at(window->x, window->y);

        View view;
        QVERIFY(WaitForView([](const View&) { return true; }, view));
        QCOMPARE(view.zoom, 1.0);
        const QString shotPath = home.dir.filePath(QStringLiteral("canvas.png"));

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
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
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
