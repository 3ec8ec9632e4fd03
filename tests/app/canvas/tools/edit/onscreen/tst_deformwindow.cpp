// The deform tool under a real X server: the test starts itself as a
// process showing a canvas with a selected square and the deform tool,
// finds the 16 net points in a screenshot, drags a corner point with
// xdotool and finds the point and the square's corner where it was
// dropped.

#include "CoreGui/foundation/LaserEvent.h"
#include "app/canvas/tools/edit/MeshTools.h"
#include "support/EditingToolFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <optional>

namespace
{
constexpr char kChildSwitch[] = "--deform-window";
constexpr int kTimeoutMs = 60000;
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
// The net's points: (0, 128, 255) at alpha 192 over the background (248).
const QColor kPoint((0 * 192 + 248 * 63 + 127) / 255, (128 * 192 + 248 * 63 + 127) / 255,
                    (255 * 192 + 248 * 63 + 127) / 255);

// The window's stand-in: repaints the canvas when a tool asks.
class Repainter : public QObject
{
public:
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (type < 1001 || type > 1040)
            return QObject::event(e);
        if (type == LaserEvent_Repaint && canvas)
            canvas->update();
        return true;
    }
    QPointer<EditWindow> canvas;
};

// The window's process: prints the canvas's screen origin and the net's
// points once shown, and again after every point step.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        Repainter repainter;
        ToolRig rig;
        repainter.canvas = rig.canvas;
        SetEventReceiver(&repainter);
        rig.AddSelected(MakeSquare(100, 100, 90));
        auto* tool = rig.Use<MeshTool>(Tool_Deform);
        rig.host.window.setWindowTitle(QStringLiteral("Deform under test"));
        rig.host.window.setFixedSize(kWidth, kHeight);
        rig.host.window.show();

        int reportedSteps = -1;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout,
                         [&]
                         {
                             if (!rig.host.window.windowHandle() ||
                                 !rig.host.window.windowHandle()->isExposed())
                                 return;
                             const int steps = GetUndoStack()->UndoList().Count();
                             if (steps == reportedSteps || tool->Dragging())
                                 return;
                             reportedSteps = steps;
                             const QPoint origin = rig.canvas->mapToGlobal(QPoint(0, 0));
                             std::printf("origin %d %d\n", origin.x(), origin.y());
                             for (int c = 0; c < 4; ++c)
                                 for (int r = 0; r < 4; ++r)
                                 {
                                     const Point2 s = rig.canvas->MapToScreen(tool->CurrentPoint(c, r));
                                     std::printf("point %d %d %.3f %.3f\n", c, r, double(s.x), double(s.y));
                                 }
                             std::printf("steps %d\n", steps);
                             std::fflush(stdout);
                         });
        poll.start();
        // The test closes standard input when it is done.
        QuitWhenInputCloses(app, &poll);
        result = app.exec();
        repainter.canvas = nullptr;
    }
    DestroyAppGlobals();
    return result;
}

// One report of the child: the canvas origin and the 16 points (widget
// pixels), after `steps` undo steps.
struct Report
{
    QPoint origin;
    QPointF points[4][4];
    int steps = -1;
};

std::optional<Report> ReadReport(QProcess& child, QByteArray& pending, int wantSteps)
{
    Report report;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs)
    {
        while (pending.contains('\n'))
        {
            const int end = int(pending.indexOf('\n'));
            const QStringList parts = QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '));
            pending.remove(0, end + 1);
            if (parts.value(0) == QLatin1String("origin") && parts.size() == 3)
                report.origin = QPoint(parts.at(1).toInt(), parts.at(2).toInt());
            else if (parts.value(0) == QLatin1String("point") && parts.size() == 5)
                report.points[parts.at(1).toInt()][parts.at(2).toInt()] =
                    QPointF(parts.at(3).toDouble(), parts.at(4).toDouble());
            else if (parts.value(0) == QLatin1String("steps") && parts.size() == 2)
            {
                report.steps = parts.at(1).toInt();
                if (report.steps >= wantSteps)
                    return report;
            }
        }
        if (child.state() != QProcess::Running)
            return std::nullopt;
        child.waitForReadyRead(200);
        pending += child.readAllStandardOutput();
    }
    return std::nullopt;
}

// Screen pixel inside the point's circle, off the net's lines: the circle's
// box starts at whole widget pixels.
QPoint InsidePoint(const Report& report, int c, int r)
{
    const QPointF s = report.points[c][r];
    return report.origin + QPoint(int(s.x() - 5.0) + 7, int(s.y() - 5.0) + 7);
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the layer's brown (150, 75, 0), also where the thin dashed
// outline is blended into the background, between 7 and 14 pixels from
// `centre`. Nothing else on the canvas is much redder than blue.
int LayerPixelsAround(const QImage& shot, QPoint centre)
{
    int count = 0;
    for (int dy = -14; dy <= 14; ++dy)
        for (int dx = -14; dx <= 14; ++dx)
        {
            const int d2 = dx * dx + dy * dy;
            if (d2 < 49 || d2 > 196)
                continue;
            const QPoint p = centre + QPoint(dx, dy);
            if (!shot.rect().contains(p))
                continue;
            const QColor c = shot.pixelColor(p);
            if (c.red() - c.blue() >= 40 && c.red() > c.green())
                ++count;
        }
    return count;
}

} // namespace

class TestDeformWindow : public QObject
{
    Q_OBJECT

private slots:
    void dragACornerPoint()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        auto guard = qScopeGuard(
            [&]
            {
                if (child.state() != QProcess::NotRunning)
                {
                    child.closeWriteChannel();
                    if (!child.waitForFinished(10000))
                        child.kill();
                    child.waitForFinished(10000);
                }
            });
        QVERIFY2(
            PollUntil([&]
                      { return FindWindow(VisibleWindows(child.processId()), kWidth, kHeight) != nullptr; },
                      kTimeoutMs),
            qPrintable(QString::fromUtf8(child.readAllStandardError())));
        QByteArray pending;
        const std::optional<Report> before = ReadReport(child, pending, 0);
        QVERIFY2(before, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");

        // The 16 points, blue over the background; retaken until the first
        // frame is on the screen.
        const QString firstPath = home.dir.filePath(QStringLiteral("deform_net.png"));
        QImage shot;
        auto allPoints = [&](const QImage& image)
        {
            int found = 0;
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r)
                    found += Near(image.pixelColor(InsidePoint(*before, c, r)), kPoint, 5) ? 1 : 0;
            return found;
        };
        PollUntil(
            [&]
            {
                shot = Screenshot(firstPath);
                return !shot.isNull() && allPoints(shot) == 16;
            },
            15000);
        QVERIFY2(!shot.isNull(), "no screenshot");
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/deform_net.png"));
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
            {
                const QColor got = shot.pixelColor(InsidePoint(*before, c, r));
                QVERIFY2(Near(got, kPoint, 5),
                         qPrintable(QStringLiteral("%1,%2: %3").arg(c).arg(r).arg(got.name())));
            }
        // The square's corner lies under the corner point.
        const QPoint oldCorner = before->origin + before->points[3][0].toPoint();
        QVERIFY2(LayerPixelsAround(shot, oldCorner) >= 6,
                 qPrintable(QString::number(LayerPixelsAround(shot, oldCorner))));

        // Drag the lower-right corner point 40 pixels right and down.
        const QPoint to = oldCorner + QPoint(40, 40);
        QVERIFY(Xdo(
            {QStringLiteral("mousemove"), QString::number(oldCorner.x()), QString::number(oldCorner.y())}));
        QVERIFY(Xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int step = 1; step <= 4; ++step)
        {
            const QPoint at = oldCorner + QPoint(10 * step, 10 * step);
            QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        }
        QVERIFY(Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        const std::optional<Report> after = ReadReport(child, pending, 1);
        QVERIFY2(after, "no point step after the drag");
        QCOMPARE(after->steps, 1);
        const QPointF moved = after->origin + after->points[3][0];
        QVERIFY2(QLineF(moved, QPointF(to)).length() <= 1.0,
                 qPrintable(QStringLiteral("%1,%2").arg(moved.x()).arg(moved.y())));
        // The other points stayed.
        QCOMPARE(after->points[0][0], before->points[0][0]);
        QCOMPARE(after->points[3][3], before->points[3][3]);

        const QString secondPath = home.dir.filePath(QStringLiteral("deform_moved.png"));
        PollUntil(
            [&]
            {
                shot = Screenshot(secondPath);
                return !shot.isNull() && Near(shot.pixelColor(InsidePoint(*after, 3, 0)), kPoint, 5);
            },
            15000);
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/deform_moved.png"));
        QVERIFY2(Near(shot.pixelColor(InsidePoint(*after, 3, 0)), kPoint, 5),
                 qPrintable(shot.pixelColor(InsidePoint(*after, 3, 0)).name()));
        // The outline went with it: its corner is at the new place, and
        // nothing of it is left at the old one.
        const QPoint newCorner = moved.toPoint();
        QVERIFY2(LayerPixelsAround(shot, newCorner) >= 6,
                 qPrintable(QString::number(LayerPixelsAround(shot, newCorner))));
        QCOMPARE(LayerPixelsAround(shot, oldCorner), 0);
        QVERIFY(!Near(shot.pixelColor(InsidePoint(*before, 3, 0)), kPoint, 20));

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(kTimeoutMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestDeformWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deformwindow.moc"
