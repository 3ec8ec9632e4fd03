// The canvas context menu under a real X server: the test starts itself as
// a process showing the main window with two selected squares, right-clicks
// one with xdotool, finds the pop-up menu mapped at the pointer, chooses
// Group and checks the one "Group shapes" step and, in a screenshot, one
// selection frame around both; Escape on a second menu changes nothing.

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"

#include "support/MainWindowFixture.h"
#include "support/PathFixtures.h"
#include "support/WindowTesting.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <optional>

namespace
{
// Runs one executable in two roles: started plain it is the test, started with this switch it is
// the program under test, so the clicks reach it from outside through the X server. The child
// polls its own window every 20 ms and prints short lines such as `square`, `popup`, `closed` and
// `steps`; the parent reads them through ChildLines and takes its screen positions from them. In
// the other direction the parent closes the child's standard input, which makes it quit. Two
// cursors into the lines keep the step reports apart from the rest.
constexpr char kChildSwitch[] = "--context-menu-window";
constexpr int kTimeoutMs = 60000;
constexpr int kWidth = 1500;
constexpr int kHeight = 950;

// The child: the window, its squares and what it reports on standard output.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    int result = 0;
    {
        // The inner block sets the teardown order: the window goes first, by the explicit reset,
        // then the sandbox at the closing brace, then the globals, and the application object
        // last.
        WindowSandbox sandbox;
        auto window = std::make_unique<MainWindow>();
        GetAppPrefs()->GridSnapEnabled = false;
        GetAppPrefs()->ObjSnapEnabled = false;
        Project* project = GetCurrentProject();
        PathShape* a = MakeSquare(100, 100, 40, GetCutSetting(0, false));
        PathShape* b = MakeSquare(160, 100, 40, GetCutSetting(0, false));
        project->AppendShape(a, true);
        project->AppendShape(b, true);
        window->setWindowTitle(QStringLiteral("Context menu under test"));
        window->setFixedSize(kWidth, kHeight);
        window->show();
        window->SetSelection({a, b});
        EditWindow* canvas = window->ui->ewEdit;

        bool viewSet = false;
        bool reported = false;
        bool popupShown = false;
        // -1 is no possible count, so the first report comes even with 0 steps; the parent waits
        // for that line as its starting point.
        int reportedSteps = -1;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(
            &poll, &QTimer::timeout,
            [&]
            {
                if (!window->windowHandle() || !window->windowHandle()->isExposed())
                    return;
                if (!viewSet)
                {
                    // The view is set in one tick and the positions are computed in a later one.
                    // (150, 120) is the middle of both squares together, which span 100 to 200 by
                    // 100 to 140.
                    viewSet = true;
                    canvas->SetView(2.0f, Point2(150, 120));
                    canvas->update();
                    return;
                }
                auto screen = [canvas](const Point2& world)
                {
                    const Point2 s = canvas->MapToScreen(world);
                    return canvas->mapToGlobal(QPoint(int(std::lround(s.x)), int(std::lround(s.y))));
                };
                if (!reported)
                {
                    reported = true;
                    const QPoint centre = screen(Point2(120, 120));
                    const QPoint low = screen(Point2(100, 100));
                    const QPoint high = screen(Point2(200, 140));
                    // The first square's lower-right corner, inside the frame.
                    const QPoint inner = screen(Point2(140, 100));
                    std::printf("square %d %d\n", centre.x(), centre.y());
                    // World y grows upwards and screen y downwards, so the top-left corner takes
                    // its x from `low` and its y from `high`.
                    std::printf("union %d %d %d %d\n", low.x(), high.y(), high.x(), low.y());
                    std::printf("inner %d %d\n", inner.x(), inner.y());
                }
                // popupShown makes an open menu print its lines once and `closed` once, and lets a
                // second menu report again. A pop-up that is not a QMenu gives a null pointer here
                // and counts as no menu.
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu && !popupShown && menu->isVisible())
                {
                    popupShown = true;
                    const QPoint at = menu->mapToGlobal(QPoint(0, 0));
                    // actionGeometry answers in the menu's own coordinates, so the entry's centre
                    // is mapped to the screen before the parent can point at it.
                    const QRect entry = menu->actionGeometry(window->ui->actionGroup);
                    const QPoint group = menu->mapToGlobal(entry.center());
                    std::printf("popup %d %d %d %d\n", at.x(), at.y(), menu->width(), menu->height());
                    std::printf("group %d %d\n", group.x(), group.y());
                    std::printf("open %d\n", window->contextMenuOpen ? 1 : 0);
                }
                else if (!menu && popupShown)
                {
                    popupShown = false;
                    std::printf("closed\n");
                }
                const int steps = int(GetUndoStack()->UndoList().Count());
                if (steps != reportedSteps)
                {
                    reportedSteps = steps;
                    int topLevel = 0;
                    for (Shape* s = project->FirstShape(); s; s = static_cast<Shape*>(s->next))
                        ++topLevel;
                    // The count and the undo name, then the selected and the top-level shapes
                    // behind bars, as in `steps 1 Group shapes|1|1`. A line is printed when the
                    // count changes; a change of the selection alone prints nothing.
                    std::printf("steps %d %s|%d|%d\n", steps, qPrintable(GetUndoStack()->GetUndoName()),
                                int(window->selection.Count()), topLevel);
                }
                // Standard output is a pipe here and so fully buffered; without the flush the
                // parent would wait for lines still held in the buffer.
                std::fflush(stdout);
            });
        poll.start();
        QSocketNotifier input(0, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated,
                         [&]
                         {
                             // When the parent closes the pipe, descriptor 0 becomes readable at
                             // end of file: fread returns 0 and the event loop ends. A byte that
                             // does arrive is read and ignored.
                             char buffer[64];
                             if (std::fread(buffer, 1, 1, stdin) == 0)
                                 app.quit();
                         });
        result = app.exec();
        window->SetSelection({});
        window.reset();
    }
    DestroyAppGlobals();
    return result;
}

// The child's lines, read as they come.
struct ChildLines
{
    QProcess& child;
    // Output not yet split into lines. A read may end in the middle of a line, and that part stays
    // here until its newline comes.
    QByteArray pending;
    QStringList lines;

    // Reads what the child writes during `ms` milliseconds.
    void Drain(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        // Runs for the full time even when lines come early, because the caller wants to see that
        // something does not happen. It ends sooner only when the child stops running.
        while (timer.elapsed() < ms && child.state() == QProcess::Running)
        {
            child.waitForReadyRead(50);
            pending += child.readAllStandardOutput();
        }
        while (pending.contains('\n'))
        {
            const int end = int(pending.indexOf('\n'));
            lines.append(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    }

    // The first line starting with `prefix` from `from` on, waiting for it.
    std::optional<QStringList> Wait(const QString& prefix, qsizetype& from)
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
                // The prefix has to be a whole word: `closed` stands alone and matches by
                // equality, the lines with values match by the blank after the word.
                if (lines.at(i).startsWith(prefix + QLatin1Char(' ')) || lines.at(i) == prefix)
                {
                    // The cursor moves behind the hit. Lines passed over stay in `lines`, so
                    // another cursor can still find them; without a hit the cursor is left as it
                    // was.
                    from = i + 1;
                    return lines.at(i).split(QLatin1Char(' '));
                }
            }
            // Checked after the search, so that lines already read from a finished child are still
            // found.
            if (child.state() != QProcess::Running)
                return std::nullopt;
            child.waitForReadyRead(100);
            pending += child.readAllStandardOutput();
        }
        return std::nullopt;
    }
};

// The selection handles' grey (50, 50, 50) at alpha 128 over the canvas
// (149); the dashes of selected outlines are darker.
int HandlePixelsAround(const QImage& shot, const QPoint& centre, int radius)
{
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
        {
            const QPoint p = centre + QPoint(dx, dy);
            // Points off the image are skipped. A null image contains none, so a failed screenshot
            // counts 0 and cannot pass a check for at least 20.
            if (!shot.rect().contains(p))
                continue;
            const QColor c = shot.pixelColor(p);
            const int grey = c.red();
            if (qAbs(c.red() - c.green()) <= 6 && qAbs(c.green() - c.blue()) <= 6 && grey >= 140 &&
                grey <= 158)
                ++count;
        }
    return count;
}
} // namespace

class TestContextMenuWindow : public QObject
{
    Q_OBJECT

private slots:
    void rightClickAndGroup()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        // Messages on standard error must not get between the reported lines; they are read for
        // the failure text below.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // A failing QVERIFY returns from the test at once, so ending the child is tied to the
        // scope. The child is first asked by closing its input and killed if it is still there
        // after 10 seconds; when it has already finished, nothing is done.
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
        const auto square = out.Wait(QStringLiteral("square"), cursor);
        QVERIFY2(square, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        const QPoint onSquare(square->at(1).toInt(), square->at(2).toInt());
        const auto unionLine = out.Wait(QStringLiteral("union"), cursor);
        QVERIFY(unionLine);
        // A QRect built from two points includes both, so its corners below are exactly the
        // reported pixels.
        const QRect unionBox(QPoint(unionLine->at(1).toInt(), unionLine->at(2).toInt()),
                             QPoint(unionLine->at(3).toInt(), unionLine->at(4).toInt()));
        const auto innerLine = out.Wait(QStringLiteral("inner"), cursor);
        QVERIFY(innerLine);
        const QPoint inner(innerLine->at(1).toInt(), innerLine->at(2).toInt());
        // With a cursor of its own, the order in which the Group step and `closed` are printed
        // does not matter; with a shared one, waiting for the one could pass over the other.
        qsizetype stepsCursor = 0;
        const auto start = out.Wait(QStringLiteral("steps"), stepsCursor);
        QVERIFY(start);
        QCOMPARE(start->at(1), QStringLiteral("0"));
        const int windowsBefore = int(VisibleWindows(child.processId()).size());

        // Right click on the first square: a pop-up maps at the pointer.
        QVERIFY(
            Xdo({QStringLiteral("mousemove"), QString::number(onSquare.x()), QString::number(onSquare.y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("3")}));
        const auto popup = out.Wait(QStringLiteral("popup"), cursor);
        QVERIFY2(popup, "no menu");
        const QPoint popupAt(popup->at(1).toInt(), popup->at(2).toInt());
        QVERIFY2((popupAt - onSquare).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("menu at %1,%2").arg(popupAt.x()).arg(popupAt.y())));
        QVERIFY(PollUntil(
            [&]
            {
                for (const ShownWindow& w : VisibleWindows(child.processId()))
                    if (qAbs(w.x - popupAt.x()) <= 2 && qAbs(w.y - popupAt.y()) <= 2 && w.width > 50)
                        return true;
                return false;
            },
            15000));
        QVERIFY(int(VisibleWindows(child.processId()).size()) > windowsBefore);
        // The child prints the Group entry's place, then the window's flag.
        const auto group = out.Wait(QStringLiteral("group"), cursor);
        QVERIFY(group);
        const auto open = out.Wait(QStringLiteral("open"), cursor);
        QVERIFY(open);
        QCOMPARE(open->at(1), QStringLiteral("1"));
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
            QVERIFY(!Screenshot(keep + QStringLiteral("/context_menu.png")).isNull());

        // Choose Group.
        QVERIFY(Xdo({QStringLiteral("mousemove"), group->at(1), group->at(2)}));
        const QRect menuArea(popupAt, QSize(popup->at(3).toInt(), popup->at(4).toInt()));
        // Taken after the pointer has moved and before the click, while the menu is still up;
        // WaitRepainted uses it as the old look of this area.
        const QImage menuLook = ScreenArea(menuArea, home.dir.filePath(QStringLiteral("menu.png")));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(out.Wait(QStringLiteral("closed"), cursor));
        // The menu lay over the corners read below, and the screen keeps
        // its pixels, grey where its text is smoothed, until the canvas
        // paints them again.
        QVERIFY2(WaitRepainted(menuArea, menuLook, home.dir.filePath(QStringLiteral("repainted.png")), 15000),
                 "the menu's area was not painted again");
        const auto grouped = out.Wait(QStringLiteral("steps"), stepsCursor);
        QVERIFY2(grouped, "no step");
        // One step, one selected shape (the group), one top-level shape.
        QCOMPARE(grouped->mid(1).join(' '), QStringLiteral("1 Group shapes|1|1"));

        // One frame around both: handles at the union's corners, none at
        // the corner the squares' boxes share inside it.
        const QString shotPath = home.dir.filePath(QStringLiteral("grouped.png"));
        QImage shot;
        // The result is not checked: after a timeout `shot` keeps the last screenshot, and the
        // checks below report the counts. The wait looks at one corner, the loop at all four in
        // the same image.
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                return !shot.isNull() && HandlePixelsAround(shot, unionBox.topLeft(), 14) >= 20;
            },
            15000);
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/context_menu_grouped.png"));
        for (const QPoint& corner :
             {unionBox.topLeft(), unionBox.topRight(), unionBox.bottomLeft(), unionBox.bottomRight()})
            QVERIFY2(HandlePixelsAround(shot, corner, 14) >= 20,
                     qPrintable(QStringLiteral("corner %1,%2: %3")
                                    .arg(corner.x())
                                    .arg(corner.y())
                                    .arg(HandlePixelsAround(shot, corner, 14))));
        QCOMPARE(HandlePixelsAround(shot, inner, 6), 0);

        // Escape on a second menu changes nothing.
        QVERIFY(
            Xdo({QStringLiteral("mousemove"), QString::number(onSquare.x()), QString::number(onSquare.y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("3")}));
        // The cursor stands behind the first menu's lines, so this can only be the second menu.
        QVERIFY(out.Wait(QStringLiteral("popup"), cursor));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(out.Wait(QStringLiteral("closed"), cursor));
        // The child reports steps whenever they change: nothing new came.
        out.Drain(500);
        for (qsizetype i = stepsCursor; i < out.lines.size(); ++i)
            QVERIFY2(!out.lines.at(i).startsWith(QLatin1String("steps ")), qPrintable(out.lines.at(i)));

        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(kTimeoutMs));
        // The child returns its event loop's result after its whole teardown, so a crash while
        // closing the window fails here too.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists: the child needs a QApplication, the parent
    // just a QCoreApplication, and a process can hold only one at a time.
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestContextMenuWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contextmenuwindow.moc"
