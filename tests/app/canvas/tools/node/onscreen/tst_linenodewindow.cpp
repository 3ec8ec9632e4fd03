// The line and node tools under a real X server: the test starts itself as
// a process showing a 1000 x 500 canvas at 10 pixels per mm, draws a
// three-point line with the line tool through xdotool, switches to the
// node tool with a key, clicks the line to select it, and finds the
// segments in the layer's blue and the open path's first node mark at the
// pixels the view mapping predicts.

#include "app/canvas/tools/node/NodeEditTool.h"
#include "support/PathToolFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <optional>

namespace
{
constexpr char kChildSwitch[] = "--line-node-window";
constexpr int kTimeoutMs = 60000;
constexpr int kWidth = 1000;
constexpr int kHeight = 500;
const QColor kBackground(248, 248, 248);
const QColor kLayerBlue(0, 0, 255); // layer 1 of the built-in palette

// The view of the rig: world (50, 50) at widget (500, 250), 10 px per mm.
QPoint Widget(const Point2& world)
{
    return QPoint(int(std::lround(500.0 + (world.x - 50.0) * 10.0)),
                  int(std::lround(250.0 - (world.y - 50.0) * 10.0)));
}

// The window's process: the canvas with the line tool; F6 selects tool 16.
// It prints its state whenever that changes.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    InitPathToolTables();
    SetCurrentLayerIndex(1);
    {
        PathToolRig t(Tool_Line);
        t.rig.prefs.Antialiasing = false;
        t.rig.prefs.GridShade = 255;
        t.rig.prefs.ShowCenterCross = false;
        t.rig.prefs.GridSnapEnabled = false;
        QWidget& window = t.rig.host.window;
        window.setWindowTitle(QStringLiteral("Line and node tools under test"));
        window.setFixedSize(kWidth, kHeight);
        QShortcut nodeTool(QKeySequence(Qt::Key_F6), &window);
        QObject::connect(&nodeTool, &QShortcut::activated, [&] { t.rig.host.SetTool(Tool_NodeEdit); });
        window.show();
        t.rig.canvas->setFocus();

        QString last;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout,
                         [&]
                         {
                             if (!window.windowHandle() || !window.windowHandle()->isExposed())
                                 return;
                             const QList<Shape*> shapes = t.rig.document.TopLevel();
                             auto* path =
                                 shapes.isEmpty() ? nullptr : dynamic_cast<PathShape*>(shapes.first());
                             const QString state =
                                 QStringLiteral("state tool %1 shapes %2 vertices %3 selected %4")
                                     .arg(t.rig.canvas->ToolNumber())
                                     .arg(shapes.size())
                                     .arg(path ? path->VertexCount() : 0)
                                     .arg(t.rig.document.selection.Shapes().size());
                             if (state != last)
                             {
                                 last = state;
                                 std::printf("%s\n", qPrintable(state));
                                 std::fflush(stdout);
                             }
                         });
        poll.start();
        // The test closes standard input when it is done.
        QuitWhenInputCloses(app, &poll);
        result = app.exec();
    }
    FreeLayerTables();
    DestroyAppGlobals();
    return result;
}

bool Near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor Over(const QColor& below, const QColor& above)
{
    const double a = above.alphaF();
    auto mix = [a](int b, int s) { return int(std::lround(s * a + b * (1.0 - a))); };
    return QColor(mix(below.red(), above.red()), mix(below.green(), above.green()),
                  mix(below.blue(), above.blue()));
}

QString Rgb(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestLineNodeWindow : public QObject
{
    Q_OBJECT

    QProcess* m_child = nullptr;
    QString m_output;

    // Waits until the child reports this state line.
    bool WaitForState(const QString& state)
    {
        return PollUntil(
                   [&]
                   {
                       m_child->waitForReadyRead(20);
                       m_output += QString::fromUtf8(m_child->readAllStandardOutput());
                       const QStringList lines = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                       return (!lines.isEmpty() && lines.last() == state) ||
                              m_child->state() != QProcess::Running;
                   },
                   kTimeoutMs) &&
               m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last() == state;
    }

private slots:
    void drawALineThenShowItsNodes()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        m_child = &child;
        child.setProcessEnvironment(home.Environment());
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
        QVERIFY2(WaitForState(QStringLiteral("state tool 2 shapes 0 vertices 0 selected 0")),
                 qPrintable(m_output + QString::fromUtf8(child.readAllStandardError())));
        std::optional<ShownWindow> window;
        QVERIFY(PollUntil(
            [&]
            {
                const QList<ShownWindow> shown = VisibleWindows(child.processId());
                if (const ShownWindow* w = FindWindow(shown, kWidth, kHeight))
                    window = *w;
                return window.has_value();
            },
            kTimeoutMs));
        auto screen = [&](const Point2& world)
        {
            const QPoint p = Widget(world);
            return QPoint(window->x + p.x(), window->y + p.y());
        };
        auto click = [&](const Point2& world)
        {
            const QPoint p = screen(world);
            return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y() + 5)}) &&
                   Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}) &&
                   Xdo({QStringLiteral("click"), QStringLiteral("1")});
        };

        // Three points, then Escape ends the line (the segment that followed
        // the pointer goes).
        const Point2 first(20, 40);
        const Point2 second(40, 40);
        const Point2 third(40, 60);
        // No window manager runs: the window is given the focus directly.
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(click(first));
        QVERIFY(click(second));
        QVERIFY(click(third));
        QVERIFY(WaitForState(QStringLiteral("state tool 2 shapes 1 vertices 4 selected 0")));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(WaitForState(QStringLiteral("state tool 2 shapes 1 vertices 3 selected 0")),
                 qPrintable(m_output));

        const QString linePath = home.dir.filePath(QStringLiteral("line.png"));
        QImage shot;
        // The first segment, in the layer's colour, a few rows either way.
        const QPoint middle = screen(Point2(30, 40));
        auto blueRow = [&]
        {
            for (int dy = -2; dy <= 2; ++dy)
                if (Near(QColor(shot.pixel(middle.x(), middle.y() + dy)), kLayerBlue, 3))
                    return true;
            return false;
        };
        PollUntil(
            [&]
            {
                shot = Screenshot(linePath);
                return !shot.isNull() && blueRow();
            },
            15000);
        QVERIFY2(!shot.isNull(), "no screenshot");
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/line_tool.png"));
        QVERIFY2(blueRow(), qPrintable(Rgb(QColor(shot.pixel(middle)))));
        // And the second one, vertical.
        const QPoint up = screen(Point2(40, 50));
        bool blueColumn = false;
        for (int dx = -2; dx <= 2; ++dx)
            blueColumn = blueColumn || Near(QColor(shot.pixel(up.x() + dx, up.y())), kLayerBlue, 3);
        QVERIFY(blueColumn);

        // The node tool, then a click on the line selects it.
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("F6")}));
        QVERIFY(WaitForState(QStringLiteral("state tool 16 shapes 1 vertices 3 selected 0")));
        QVERIFY(click(Point2(30, 40)));
        QVERIFY2(WaitForState(QStringLiteral("state tool 16 shapes 1 vertices 3 selected 1")),
                 qPrintable(m_output));

        // The open path's first node: (0, 128, 0) at alpha 128 over grey 248,
        // up-left of its centre, off both segments.
        const QColor firstFill = Over(kBackground, QColor(0, 128, 0, 128));
        const QColor lastFill = Over(kBackground, QColor(0, 96, 0, 128));
        const QPoint firstMark = screen(first) + QPoint(-2, -2);
        const QPoint lastMark = screen(third) + QPoint(-2, -2);
        const QString nodesPath = home.dir.filePath(QStringLiteral("nodes.png"));
        PollUntil(
            [&]
            {
                shot = Screenshot(nodesPath);
                return !shot.isNull() && Near(QColor(shot.pixel(firstMark)), firstFill, 3);
            },
            15000);
        QVERIFY2(!shot.isNull(), "no screenshot");
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/node_tool.png"));
        QVERIFY2(
            Near(QColor(shot.pixel(firstMark)), firstFill, 3),
            qPrintable(Rgb(QColor(shot.pixel(firstMark))) + QStringLiteral(" expected ") + Rgb(firstFill)));
        QVERIFY2(Near(QColor(shot.pixel(lastMark)), lastFill, 3),
                 qPrintable(Rgb(QColor(shot.pixel(lastMark)))));
        // Past the mark (half size 4) the background shows.
        QVERIFY(Near(QColor(shot.pixel(screen(first) + QPoint(-7, -7))), kBackground, 3));

        child.closeWriteChannel();
        QVERIFY2(child.waitForFinished(kTimeoutMs), "the window did not close");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestLineNodeWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linenodewindow.moc"
