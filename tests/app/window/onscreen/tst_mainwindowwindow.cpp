// The program's main window under a real X server: started as the run
// script starts it, with a settings folder of one device and no stored
// placement, it maps at its form size and draws its menu bar, canvas and
// layer panel.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kMapTimeoutMs = 20000;

// A patch of the screenshot and what it holds.
struct Patch
{
    int x = 0;
    int y = 0;
    int size = 50;
    int canvasGrey = 0; // pixels of grey 248 (within 1)
    int dark = 0;       // pixels darker than 100 in every channel
    double mean = 0.0;  // mean of the three channels
};

Patch Measure(const QImage& shot, int x, int y, int w, int h)
{
    Patch p;
    p.x = x;
    p.y = y;
    p.size = w * h;
    double sum = 0.0;
    for (int j = y; j < y + h; ++j)
    {
        for (int i = x; i < x + w; ++i)
        {
            const QColor c(shot.pixel(i, j));
            if (qAbs(c.red() - 248) <= 1 && qAbs(c.green() - 248) <= 1 && qAbs(c.blue() - 248) <= 1)
                ++p.canvasGrey;
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                ++p.dark;
            sum += (c.red() + c.green() + c.blue()) / 3.0;
        }
    }
    p.mean = sum / p.size;
    return p;
}

QString Describe(const char* name, const Patch& p)
{
    return QStringLiteral("%1 at (%2, %3): grey248 %4/%5, dark %6, mean %7")
        .arg(QString::fromLatin1(name))
        .arg(p.x)
        .arg(p.y)
        .arg(p.canvasGrey)
        .arg(p.size)
        .arg(p.dark)
        .arg(p.mean, 0, 'f', 1);
}

} // namespace

class TestMainWindowWindow : public QObject
{
    Q_OBJECT

private slots:
    void mapsAndDraws()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WriteReadySettings(prefsDir));

        QProcess program;
        QVERIFY(StartProgram(program, home.Environment(), {QStringLiteral("--prefsdir"), prefsDir}));
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        std::optional<ShownWindow> window;
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(PollUntil(
                     [&]
                     {
                         window = MainWindowOf(program.processId());
                         return window.has_value() || program.state() != QProcess::Running;
                     },
                     kMapTimeoutMs + 5000),
                 "no main window");
        QVERIFY2(window, "the program ended");
        QVERIFY2(clock.elapsed() <= kMapTimeoutMs, qPrintable(QString::number(clock.elapsed())));
        // A window of the start-up that goes while xdotool walks the list
        // fails that walk: the count is read again until it holds.
        int count = 0;
        PollUntil(
            [&]
            {
                count = 0;
                for (const ShownWindow& w : VisibleWindows(program.processId()))
                {
                    const std::optional<QString> name = WindowTitle(w.id);
                    if (name && name->contains(QLatin1String("Kerfwerks")))
                        ++count;
                }
                return count == 1;
            },
            3000);
        QCOMPARE(count, 1);

        // Probes, relative to the window: the canvas left of the bed between
        // two ruler labels, the menu bar strip, the layer list in the right
        // dock column.
        const QString shotPath = home.dir.filePath(QStringLiteral("main_window.png"));
        QImage shot;
        Patch canvas;
        Patch menu;
        Patch dock;
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                if (shot.isNull())
                    return false;
                canvas = Measure(shot, window->x + kCanvasX, window->y + kCanvasY, 50, 50);
                menu = Measure(shot, window->x, window->y, 400, 21);
                dock = Measure(shot, window->x + kDockX, window->y + kDockY, 50, 50);
                return canvas.canvasGrey > 1250 && menu.dark > 20;
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QStringLiteral("/main_window.png"));
        QVERIFY2(!shot.isNull(), "no screenshot");
        const QString probes =
            Describe("canvas", canvas) + "; " + Describe("menu", menu) + "; " + Describe("dock", dock);
        QVERIFY2(canvas.canvasGrey > canvas.size / 2, qPrintable(probes));
        QVERIFY2(menu.dark > 20, qPrintable(probes));
        QVERIFY2(dock.canvasGrey < dock.size / 2 && qAbs(dock.mean - canvas.mean) > 2.0, qPrintable(probes));

        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}, out));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}, out));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

private:
    static constexpr int kCanvasX = 95;
    static constexpr int kCanvasY = 310;
    static constexpr int kDockX = 1400;
    static constexpr int kDockY = 200;
};

QTEST_GUILESS_MAIN(TestMainWindowWindow)
#include "tst_mainwindowwindow.moc"
