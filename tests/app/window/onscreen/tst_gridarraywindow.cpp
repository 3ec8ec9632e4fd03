// The grid array dialog under a real X server: the test starts itself as a
// process showing the main window with a 10 mm square selected and the grid
// dialog open, types 50 into "Total Width" with xdotool, and finds in a
// screenshot three columns of the square at the places the canvas's own
// mapping predicts, and nothing where a fourth would be.

#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommands.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/shapeops/GridArrayDialog.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <optional>

namespace
{
// Passed as the first argument by the test and compared with argv[1] in main, so one executable
// plays both sides.
constexpr char kChildSwitch[] = "--grid-array-window";
// Bounds each wait for a line from the child, and the wait for its exit at the end.
constexpr int kTimeoutMs = 60000;

// The child's side. A polling timer walks through the stages below and prints plain lines for the
// test ("total x y", "dialog id", "edge k x y", "gap x y", "cols n copies"); the window stays up
// until standard input closes.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        WindowSandbox sandbox;
        auto window = std::make_unique<MainWindow>();
        GetAppPrefs()->GridSnapEnabled = false;
        GetAppPrefs()->ObjSnapEnabled = false;
        GetAppPrefs()->GridArray_CreateVirtual = false;
        Project* project = GetCurrentProject();
        // The probes below take the square as spanning 100 to 110 in both directions, so its size
        // and place must change together with them.
        PathShape* square = MakeSquare(100, 100, 10, GetCutSetting(0, false));
        project->AppendShape(square, true);
        window->setWindowTitle(QStringLiteral("Grid array under test"));
        window->setFixedSize(1500, 950);
        window->move(0, 0);
        window->show();
        window->SetSelection({square});
        EditWindow* canvas = window->ui->ewEdit;

        // 0 waits for the main window, 1 to 19 let the dialog settle, 20 prints the places once,
        // and 21 only reports column counts.
        int stage = 0;
        // No real count is -1, so the first report is printed even when the count never changes.
        int reportedCols = -1;
        // Turns null by itself if the dialog is deleted, which the checks in the timer and after
        // the event loop rely on.
        QPointer<GridArrayDialog> dialog;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(
            &poll, &QTimer::timeout,
            [&]
            {
                if (!window->windowHandle() || !window->windowHandle()->isExposed())
                    return;
                if (stage == 0)
                {
                    // Moves on whether or not a dialog came, so the action is triggered once.
                    // Without a dialog the later ticks return early and the test's wait for
                    // "total" runs out.
                    ++stage;
                    window->editCommands().on_actionGrid_Array_triggered();
                    dialog = qobject_cast<GridArrayDialog*>(window->modelessDialog.data());
                    if (dialog)
                        dialog->move(980, 380);
                    return;
                }
                if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                    return;
                // The view once the window has settled: the square large on the canvas.
                if (stage < 20)
                {
                    // Nineteen ticks of 20 ms, about 0.4 s, counted only while the dialog is
                    // exposed. The tick that reaches 20 sets the view and returns; the places are
                    // computed on the next one.
                    if (++stage == 20)
                    {
                        canvas->SetView(6.0f, Point2(125, 105));
                        canvas->update();
                    }
                    return;
                }
                auto screen = [canvas](const Point2& world)
                {
                    // Goes from millimetres to canvas pixels to screen pixels, the coordinates
                    // that xdotool and the screenshot use.
                    const Point2 s = canvas->MapToScreen(world);
                    return canvas->mapToGlobal(QPoint(int(std::lround(s.x)), int(std::lround(s.y))));
                };
                if (stage == 20)
                {
                    ++stage;
                    QLineEdit* edit = dialog->sbTotalWidth->findChild<QLineEdit*>();
                    const QPoint total = edit->mapToGlobal(edit->rect().center());
                    std::printf("total %d %d\n", total.x(), total.y());
                    std::printf("dialog %llu\n", static_cast<unsigned long long>(dialog->winId()));
                    // Left edges of the columns at 100, 115, 130 (edges 5 mm
                    // apart) and where a fourth would stand, at mid height.
                    for (int k = 0; k < 4; ++k)
                    {
                        const QPoint edge = screen(Point2(100.0f + 15.0f * float(k), 105.0f));
                        std::printf("edge %d %d %d\n", k, edge.x(), edge.y());
                    }
                    // Halfway between the first column's right edge at 110 and the second's left
                    // edge at 115: bare canvas, where the test samples the background colour.
                    const QPoint gap = screen(Point2(112.5f, 105.0f));
                    std::printf("gap %d %d\n", gap.x(), gap.y());
                }
                const int cols = dialog->sbCols->value();
                // Only changes are printed: "cols 1 0" for the square alone, "cols 3 2" for three
                // columns, the original and two copies.
                if (cols != reportedCols)
                {
                    reportedCols = cols;
                    std::printf("cols %d %d\n", cols, int(dialog->copies.size()));
                }
                // Standard output is a pipe here and so is buffered; unflushed lines would not
                // reach the waiting test.
                std::fflush(stdout);
            });
        poll.start();
        // When the test closes its end of the pipe, standard input becomes readable, the read
        // returns 0 and the event loop ends.
        QSocketNotifier input(0, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated,
                         [&]
                         {
                             char buffer[64];
                             if (std::fread(buffer, 1, 1, stdin) == 0)
                                 app.quit();
                         });
        result = app.exec();
        if (dialog)
            dialog->reject();
        window->SetSelection({});
        window.reset();
    }
    // Runs after the block, once the window and the sandbox are gone, but while the QApplication
    // still exists.
    DestroyAppGlobals();
    return result;
}

// Collects the child's output as whole lines. Lines are kept after a match, so callers can search
// the same list with independent cursors.
struct ChildLines
{
    QProcess& child;
    // Bytes after the last newline, held until the rest of their line arrives.
    QByteArray pending;
    QStringList lines;

    // Returns the fields of the next line at or after `from` that starts with the prefix word, or
    // equals `exact` if given. Only a match moves `from`, to just past that line; a timeout or an
    // ended child gives nullopt.
    std::optional<QStringList> Wait(const QString& prefix, qsizetype& from, const QString& exact = QString())
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < kTimeoutMs)
        {
            while (pending.contains('\n'))
            {
                const int end = int(pending.indexOf('\n'));
                lines.append(QString::fromUtf8(pending.left(end)));
                pending.remove(0, end + 1);
            }
            for (qsizetype i = from; i < lines.size(); ++i)
            {
                const QString& line = lines.at(i);
                if (line.startsWith(prefix + QLatin1Char(' ')) && (exact.isEmpty() || line == exact))
                {
                    from = i + 1;
                    return line.split(QLatin1Char(' '));
                }
            }
            // Checked after the search, so what a child printed just before it ended is still
            // looked through.
            if (child.state() != QProcess::Running)
                return std::nullopt;
            child.waitForReadyRead(100);
            pending += child.readAllStandardOutput();
        }
        return std::nullopt;
    }
};

// Pixels of a vertical edge across the probe: columns a few pixels either
// side of x whose colour stands out from the empty canvas colour.
int EdgePixels(const QImage& shot, const QPoint& at, const QColor& empty)
{
    // The probe is 7 by 17 pixels, so an unbroken line one pixel wide counts 17, above the 10 the
    // test asks for.
    int count = 0;
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
        {
            const QPoint p = at + QPoint(dx, dy);
            if (!shot.rect().contains(p))
                continue;
            const QColor c = shot.pixelColor(p);
            // The three channel differences are summed: 31 in each gives 93 and counts, 30 in each
            // gives 90 and does not.
            if (qAbs(c.red() - empty.red()) + qAbs(c.green() - empty.green()) +
                    qAbs(c.blue() - empty.blue()) >
                90)
                ++count;
        }
    return count;
}
} // namespace

class TestGridArrayWindow : public QObject
{
    Q_OBJECT

private slots:
    void typedTotalWidthShowsThreeColumns()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // A failed QVERIFY returns from the method at once, so the child is ended here: first
        // asked by closing its input, then killed after 10 s.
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
        ChildLines out{child, {}, {}};
        qsizetype cursor = 0;
        const auto total = out.Wait(QStringLiteral("total"), cursor);
        QVERIFY2(total, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        const auto dialog = out.Wait(QStringLiteral("dialog"), cursor);
        QVERIFY(dialog);
        QList<QPoint> edges;
        for (int k = 0; k < 4; ++k)
        {
            const auto edge = out.Wait(QStringLiteral("edge"), cursor);
            QVERIFY(edge);
            edges.append(QPoint(edge->at(2).toInt(), edge->at(3).toInt()));
        }
        const auto gapLine = out.Wait(QStringLiteral("gap"), cursor);
        QVERIFY(gapLine);
        const QPoint gap(gapLine->at(1).toInt(), gapLine->at(2).toInt());
        // A cursor of its own, because the count is reported independently of the places. Once
        // past "cols 1 0", it finds only later counts.
        qsizetype colsCursor = 0;
        QVERIFY(out.Wait(QStringLiteral("cols"), colsCursor, QStringLiteral("cols 1 0")));

        // Keys go to the focused window: without a window manager nothing
        // gives the dialog the focus but the test.
        QVERIFY(FocusWindow(dialog->at(1)));
        QVERIFY(Xdo({QStringLiteral("mousemove"), total->at(1), total->at(2)}));
        QVERIFY(Xdo(
            {QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("1")}));
        // Selects the old value so that the typed text replaces it.
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(Xdo(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("50")}));
        // Three columns take 3 x 10 + 2 x 5 = 40 mm and fit in 50; four would take 55. The exact
        // match passes over any count reported after only the "5" was typed.
        QVERIFY2(out.Wait(QStringLiteral("cols"), colsCursor, QStringLiteral("cols 3 2")),
                 qPrintable(out.lines.join(QLatin1Char('\n'))));

        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        const QString shotPath = home.dir.filePath(QStringLiteral("grid.png"));
        QImage shot;
        QColor empty;
        // The canvas may paint after the count changes, so this waits for the third column. The
        // result is not checked here: after a timeout the last shot goes on to the checks below,
        // which report the pixel counts.
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                if (shot.isNull())
                    return false;
                empty = shot.pixelColor(gap);
                return EdgePixels(shot, edges.at(2), empty) >= 10;
            },
            15000);
        QVERIFY(!shot.isNull());
        // Saved before the column checks, so a failing run leaves its picture too.
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/grid_array_three_columns.png"));
        for (int k = 0; k < 3; ++k)
            QVERIFY2(EdgePixels(shot, edges.at(k), empty) >= 10,
                     qPrintable(QStringLiteral("column %1 at %2,%3: %4")
                                    .arg(k)
                                    .arg(edges.at(k).x())
                                    .arg(edges.at(k).y())
                                    .arg(EdgePixels(shot, edges.at(k), empty))));
        // The same shot already shows the third column, so a blank place here does not just mean
        // that the copies were not painted yet.
        QCOMPARE(EdgePixels(shot, edges.at(3), empty), 0);

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(kTimeoutMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0,
                 qPrintable(QString::fromUtf8(child.readAllStandardError()).right(3000)));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, since RunWindow creates its own QApplication
    // and a process may have only one.
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestGridArrayWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gridarraywindow.moc"
