// The alignment and boolean assistants under a real X server: the test
// starts itself as a process showing a canvas with two selected squares and
// the assistant beside it, rests the pointer on buttons with xdotool and
// reads the canvas in ImageMagick screenshots. Resting 300 ms applies the
// button's trial; resting 100 ms and leaving changes nothing.

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "app/canvas/ArrangeOperations.h"
#include "dialogs/shapeops/AlignToolsHelper.h"
#include "dialogs/shapeops/BooleanHelper.h"
#include "support/EditingToolFixtures.h"
#include "support/WindowTesting.h"
#include "widgets/HoverPushButton.h"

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
// Child::Start passes this as the first argument and main compares it there, so the one executable
// serves as both test and window process.
constexpr char kChildSwitch[] = "--assistant-window";
constexpr int kTimeoutMs = 60000;
// The window sits at (0, 0) and the assistant is moved to x = 1000 + 40, so the assistant does not
// cover the canvas that the screenshots are read from.
constexpr int kWidth = 1000;
constexpr int kHeight = 500;

// The window's stand-in: repaints the canvas when a step asks.
class Repainter : public QObject
{
public:
    // Types 1001 to 1040 end here and are reported as handled whether or not anything is done with
    // them; other types go on to QObject, which needs them for its own work such as timers and
    // deferred deletion.
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (type < 1001 || type > 1040)
            return QObject::event(e);
        if (type == LaserEvent_Repaint && canvas)
            canvas->update();
        return true;
    }
    // A QPointer turns null when the canvas is destroyed, so a repaint event arriving later is
    // swallowed instead of reaching a dead widget.
    QPointer<EditWindow> canvas;
};

// Installed as the host's command hook. It reads the selection afresh on every call, and commands
// that are not alignments are ignored.
void RunAlignCommand(MainWindowHooks::Command command)
{
    const QList<Shape*> s = CurrentSelection();
    using C = MainWindowHooks::Command;
    switch (command)
    {
    case C::AlignLeft:
        // In the horizontal calls 0 is left, 1 the centre and 2 right. In the vertical ones 0 is
        // the bottom and 2 the top, because document y grows upwards.
        AlignShapesHorizontal(s, 0, QStringLiteral("lefts"));
        break;
    case C::AlignRight:
        AlignShapesHorizontal(s, 2, QStringLiteral("rights"));
        break;
    case C::AlignTop:
        AlignShapesVertical(s, 2, QStringLiteral("tops"));
        break;
    case C::AlignBottom:
        AlignShapesVertical(s, 0, QStringLiteral("bottoms"));
        break;
    case C::AlignVerticalCenters:
        // Lining up vertical centre lines moves shapes sideways, hence the horizontal call; the
        // horizontal centres below need the vertical one for the same reason.
        AlignShapesHorizontal(s, 1, QStringLiteral("vertical centers"));
        break;
    case C::AlignHorizontalCenters:
        AlignShapesVertical(s, 1, QStringLiteral("horizontal centers"));
        break;
    case C::AlignCenters:
        AlignShapeCenters(s);
        break;
    default:
        break;
    }
}

// The window's process: the canvas, two selected squares (the second the
// reference), the assistant to the right; prints the buttons, the canvas
// origin and the shapes' screen boxes once shown and after every change.
int RunWindow(int argc, char** argv, bool boolean)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    // Kept outside the block so that the rig, the panel and the timer are gone before
    // DestroyAppGlobals runs, while the QApplication still exists.
    int result = 0;
    {
        // Declared before the rig and therefore destroyed after it, so the receiver of repaint
        // events outlives the canvas.
        Repainter repainter;
        ToolRig rig;
        repainter.canvas = rig.canvas;
        SetEventReceiver(&repainter);
        rig.host.onCommand = RunAlignCommand;
        rig.host.onBoolean = [](int operation) { return RunBooleanCommand(CurrentSelection(), operation); };
        rig.canvas->SetView(2.0f, Point2(150, 200));
        if (boolean)
        {
            // The two squares differ by a shift of 30 in x and in y and so overlap in part. The
            // union test depends on that overlap, since it looks for the piece of A's edge inside
            // B.
            rig.AddSelected(MakeSquare(100, 170, 60));
            rig.AddSelected(MakeSquare(130, 200, 60));
        }
        else
        {
            // Added first, so the test reads it as shapes.at(0), the square that moves; the next
            // one is shapes.at(1), the reference that has to stay put.
            rig.AddSelected(MakeSquare(80, 180, 40));
            rig.AddSelected(MakeSquare(150, 150, 100));
        }
        rig.host.window.setWindowTitle(QStringLiteral("Assistant canvas"));
        rig.host.window.setFixedSize(kWidth, kHeight);
        rig.host.window.move(0, 0);
        rig.host.window.show();

        std::unique_ptr<QDialog> panel;
        if (boolean)
            panel = std::make_unique<BooleanHelper>();
        else
            panel = std::make_unique<AlignToolsHelper>();
        panel->move(kWidth + 40, 100);
        panel->show();

        QString reported;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(
            &poll, &QTimer::timeout,
            [&]
            {
                // Nothing is printed until both windows are exposed, so the test is not given
                // positions to aim at before there is something on the screen there.
                for (QWidget* w :
                     {static_cast<QWidget*>(&rig.host.window), static_cast<QWidget*>(panel.get())})
                    if (!w->windowHandle() || !w->windowHandle()->isExposed())
                        return;
                QString text;
                const QPoint origin = rig.canvas->mapToGlobal(QPoint(0, 0));
                text += QStringLiteral("canvas %1 %2\n").arg(origin.x()).arg(origin.y());
                for (HoverPushButton* b : panel->findChildren<HoverPushButton*>())
                {
                    const QPoint c = b->mapToGlobal(b->rect().center());
                    // The reader splits lines at spaces and expects four parts here, so an object
                    // name must not contain a space.
                    text += QStringLiteral("button %1 %2 %3\n").arg(b->objectName()).arg(c.x()).arg(c.y());
                }
                // A point on the panel itself, halfway across and 8 pixels above its lower edge,
                // where the test parks the pointer after leaving a button.
                const QPoint away = panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() - 8));
                text += QStringLiteral("away %1 %2\n").arg(away.x()).arg(away.y());
                const QList<Shape*> shapes = rig.document.TopLevel();
                for (Shape* s : shapes)
                {
                    const Rect2 b = s->GetBounds();
                    const Point2 p = rig.canvas->MapToScreen(Point2(b.x, b.y));
                    const Point2 q = rig.canvas->MapToScreen(Point2(b.x + b.width, b.y + b.height));
                    // Mapping to the screen turns y round, so the corner with the smaller document
                    // y gets the larger screen y; min and max put left before right and top before
                    // bottom. One decimal is printed, so equal edges arrive as equal text and
                    // compare exactly in the test.
                    text += QStringLiteral("shape %1 %2 %3 %4\n")
                                .arg(std::min(p.x, q.x), 0, 'f', 1)
                                .arg(std::min(p.y, q.y), 0, 'f', 1)
                                .arg(std::max(p.x, q.x), 0, 'f', 1)
                                .arg(std::max(p.y, q.y), 0, 'f', 1);
                }
                // The step counts tell the test whether a trial ran: an applied one raises the
                // undo count, and one taken back by undo would show in the redo count.
                text += QStringLiteral("steps %1 %2\n")
                            .arg(GetUndoStack()->UndoList().Count())
                            .arg(GetUndoStack()->RedoList().Count());
                // The timer fires every 20 ms, but a report goes out only if some line differs
                // from the last one sent, so a report after the first means that something
                // changed.
                if (text == reported)
                    return;
                reported = text;
                std::fputs(text.toUtf8().constData(), stdout);
                // The reader judges a report when it meets this line. The flush is needed because
                // standard output is a pipe here and would otherwise hold the text back in its
                // buffer.
                std::fputs("end\n", stdout);
                std::fflush(stdout);
            });
        poll.start();
        // The test closes standard input when it is done.
        QSocketNotifier input(0, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated,
                         [&]
                         {
                             char buffer[64];
                             // The notifier also fires at end of file, where fread returns 0; that
                             // ends the event loop. A byte that does arrive is read and dropped.
                             if (std::fread(buffer, 1, 1, stdin) == 0)
                                 app.quit();
                         });
        result = app.exec();
        // The assistant goes first, while the canvas, the selection and the host's hooks it works
        // with are still alive.
        panel.reset();
        repainter.canvas = nullptr;
    }
    DestroyAppGlobals();
    return result;
}

// A shape's box in canvas pixels, with (x0, y0) the upper left corner. Adding Report::canvas gives
// screen coordinates.
struct Box
{
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Report
{
    QPoint canvas;
    QHash<QString, QPoint> buttons;
    QPoint away;
    QList<Box> shapes;
    // -1 stands for a report whose "steps" line has not been read, which keeps it apart from an
    // empty undo list, reported as 0.
    int undo = -1;
    int redo = -1;
};

// Reads reports until `done` accepts one or the time is up.
std::optional<Report> ReadReport(QProcess& child, QByteArray& pending,
                                 const std::function<bool(const Report&)>& done, int timeoutMs = kTimeoutMs)
{
    Report report;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs)
    {
        // Only whole lines are taken; a partial one stays in `pending` until its rest arrives.
        // Since the caller owns `pending`, reports that follow an accepted one are kept for the
        // next call.
        while (pending.contains('\n'))
        {
            const int end = int(pending.indexOf('\n'));
            const QStringList parts = QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '));
            pending.remove(0, end + 1);
            const QString& key = parts.value(0);
            if (key == QLatin1String("canvas") && parts.size() == 3)
                report.canvas = QPoint(parts.at(1).toInt(), parts.at(2).toInt());
            else if (key == QLatin1String("button") && parts.size() == 4)
                report.buttons.insert(parts.at(1), QPoint(parts.at(2).toInt(), parts.at(3).toInt()));
            else if (key == QLatin1String("away") && parts.size() == 3)
                report.away = QPoint(parts.at(1).toInt(), parts.at(2).toInt());
            else if (key == QLatin1String("shape") && parts.size() == 5)
                report.shapes.append(Box{parts.at(1).toDouble(), parts.at(2).toDouble(),
                                         parts.at(3).toDouble(), parts.at(4).toDouble()});
            else if (key == QLatin1String("steps") && parts.size() == 3)
            {
                report.undo = parts.at(1).toInt();
                report.redo = parts.at(2).toInt();
            }
            else if (key == QLatin1String("end"))
            {
                if (done(report))
                    return report;
                // A rejected report is dropped whole. Without the reset its shapes would be added
                // to the next report's, and two reports of two shapes would look like four.
                report = Report();
            }
        }
        if (child.state() != QProcess::Running)
            return std::nullopt;
        // The short wait lets the loop look at the clock and the child's state about every 50 ms.
        // It also moves the process's data along, as no event loop runs during the test.
        child.waitForReadyRead(50);
        pending += child.readAllStandardOutput();
    }
    return std::nullopt;
}

bool MoveTo(const QPoint& p)
{
    return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
}

// Rests on `p` for `ms` and moves on to `then`, in one xdotool run so that
// starting a second program adds nothing to the rest.
bool RestThenLeave(const QPoint& p, int ms, const QPoint& then)
{
    // xdotool sleeps in seconds, so 100 ms is passed as "0.100".
    return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                QStringLiteral("sleep"), QString::number(ms / 1000.0, 'f', 3), QStringLiteral("mousemove"),
                QString::number(then.x()), QString::number(then.y())});
}

// Outline pixels in a strip 5 pixels wide round screen column x between
// rows y0 and y1: the layer's brown (150, 75, 0), also blended into the
// background, or the dark grey of a shape without a layer of the document.
// The grid and the background are much lighter.
int OutlineInColumn(const QImage& shot, int x, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const QPoint p(x + dx, y);
            // Strips may reach past the edge of the screenshot; such points are skipped and do not
            // count as outline.
            if (!shot.rect().contains(p))
                continue;
            const QColor c = shot.pixelColor(p);
            // Half blended into white, the brown is about (202, 165, 127): red minus blue is 75,
            // which counts. At a quarter it is about (229, 210, 191), a difference of 38, which
            // does not. Unblended brown passes the grey test as well, but a pixel is counted once.
            const bool brown = c.red() - c.blue() >= 40 && c.red() > c.green();
            const bool grey = std::max({c.red(), c.green(), c.blue()}) < 160;
            if (brown || grey)
                ++count;
        }
    return count;
}

struct Child
{
    // Declared before the process, so the home folder is removed after the process that uses it
    // has been destroyed.
    TestHome home;
    QProcess process;
    QByteArray pending;

    bool Start(const char* kind)
    {
        if (!home.Prepare())
            return false;
        process.setProcessEnvironment(home.Environment());
        // Standard output carries the reports, so messages on standard error must not mix with
        // them; Errors() reads those separately.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(kChildSwitch), QString::fromLatin1(kind)});
        return process.waitForStarted(30000);
    }
    // Closing the child's input makes its fread return 0 and its event loop quit; it is killed if
    // that takes more than 10 seconds. This also runs when a failed check leaves the test function
    // early.
    ~Child()
    {
        if (process.state() != QProcess::NotRunning)
        {
            process.closeWriteChannel();
            if (!process.waitForFinished(10000))
                process.kill();
            process.waitForFinished(10000);
        }
    }
    QString Errors() { return QString::fromUtf8(process.readAllStandardError()); }
    // A screenshot once the canvas shows `ready`; kept when KW_WINDOW_SHOTS names a folder.
    QImage Shot(const QString& name, const std::function<bool(const QImage&)>& ready)
    {
        const QString path = home.dir.filePath(name);
        QImage shot;
        // The result is not looked at: after 15 seconds the last screenshot is returned even if it
        // was not ready. Callers therefore repeat their check on the image, and the unready
        // picture can still be saved below.
        PollUntil(
            [&]
            {
                shot = Screenshot(path);
                return !shot.isNull() && ready(shot);
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QLatin1Char('/') + name);
        return shot;
    }
};
} // namespace

class TestAssistantsWindow : public QObject
{
    Q_OBJECT

private slots:
    void restingOnTheAlignButtons()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        Child child;
        QVERIFY(child.Start("align"));
        const std::optional<Report> first =
            ReadReport(child.process, child.pending, [](const Report& r) { return r.shapes.size() == 2; });
        QVERIFY2(first, qPrintable(child.Errors()));
        QVERIFY(first->buttons.contains(QStringLiteral("pbAlignLeft")));
        const Box a = first->shapes.at(0);
        const Box b = first->shapes.at(1);
        // Rows 8 pixels inside A's top and bottom, so that its horizontal edges do not count as
        // part of a vertical one. Align Left and Align Right move A sideways, so the same rows
        // serve throughout.
        const int top = first->canvas.y() + int(a.y0) + 8;
        const int bottom = first->canvas.y() + int(a.y1) - 8;
        const int oldLeft = first->canvas.x() + int(std::lround(a.x0));
        const int refLeft = first->canvas.x() + int(std::lround(b.x0));
        const QImage before = child.Shot(QStringLiteral("align_before.png"), [&](const QImage& shot)
                                         { return OutlineInColumn(shot, oldLeft, top, bottom) > 10; });
        QVERIFY2(OutlineInColumn(before, oldLeft, top, bottom) > 10, "the small square is not on the screen");

        // Resting 300 ms on Align Left: A's left edge goes to B's.
        QVERIFY(MoveTo(first->buttons.value(QStringLiteral("pbAlignLeft"))));
        // The pointer is left on the button while ReadReport waits, so a slow child gets a longer
        // rest, not a shorter one.
        QThread::msleep(300);
        const std::optional<Report> aligned =
            ReadReport(child.process, child.pending, [](const Report& r) { return r.undo == 1; });
        QVERIFY2(aligned, "no alignment after resting on Align Left");
        QCOMPARE(aligned->shapes.at(0).x0, b.x0);
        // Both edges of the reference are compared, which shows that B neither moved nor changed
        // its width.
        QCOMPARE(aligned->shapes.at(1).x0, b.x0);
        QCOMPARE(aligned->shapes.at(1).x1, b.x1);
        const QImage left = child.Shot(QStringLiteral("align_left.png"), [&](const QImage& shot)
                                       { return OutlineInColumn(shot, oldLeft, top, bottom) == 0; });
        QCOMPARE(OutlineInColumn(left, oldLeft, top, bottom), 0);
        QVERIFY(OutlineInColumn(left, refLeft, top, bottom) > 10);

        // 100 ms on Align Right, then away: nothing changes.
        QVERIFY(RestThenLeave(aligned->buttons.value(QStringLiteral("pbAlignRight")), 100, aligned->away));
        // Here running out of time is the good outcome: for 1.5 seconds no report may show a step
        // count other than one undo and no redo.
        const std::optional<Report> changed = ReadReport(
            child.process, child.pending, [](const Report& r) { return r.undo != 1 || r.redo != 0; }, 1500);
        QVERIFY2(!changed, "a trial after resting 100 ms");
        // Where A's left edge would stand had Align Right been applied: B's right edge less A's
        // width. With B ending at 500 and A 80 wide, that is column 420.
        const int rightEdge = first->canvas.x() + int(std::lround(b.x1 - (a.x1 - a.x0)));
        const QImage still =
            child.Shot(QStringLiteral("align_right_left_early.png"), [](const QImage&) { return true; });
        QVERIFY(OutlineInColumn(still, refLeft, top, bottom) > 10);
        QCOMPARE(OutlineInColumn(still, rightEdge, top, bottom), 0);
    }

    void restingOnTheBooleanButtons()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        Child child;
        QVERIFY(child.Start("boolean"));
        const std::optional<Report> first =
            ReadReport(child.process, child.pending, [](const Report& r) { return r.shapes.size() == 2; });
        QVERIFY2(first, qPrintable(child.Errors()));
        const Box a = first->shapes.at(0);
        const Box b = first->shapes.at(1);
        // A's right edge where it runs inside B (screen y grows downwards:
        // from A's top down to B's bottom): drawn before the union only.
        const int inner = first->canvas.x() + int(std::lround(a.x1));
        // A's top and B's bottom bound the rows the squares share; 6 pixels are left off at both
        // ends to stay clear of the horizontal edges there.
        const int y0 = first->canvas.y() + int(a.y0) + 6;
        const int y1 = first->canvas.y() + int(b.y1) - 6;
        const QImage before = child.Shot(QStringLiteral("boolean_before.png"), [&](const QImage& shot)
                                         { return OutlineInColumn(shot, inner, y0, y1) > 5; });
        QVERIFY2(OutlineInColumn(before, inner, y0, y1) > 5, "the overlap is not on the screen");

        // 100 ms on Intersection, then away: nothing.
        QVERIFY(RestThenLeave(first->buttons.value(QStringLiteral("pbIntersection")), 100, first->away));
        QVERIFY2(!ReadReport(
                     child.process, child.pending, [](const Report& r) { return r.undo != 0; }, 1500),
                 "a trial after resting 100 ms");

        // 300 ms on Union: one outline round both.
        QVERIFY(MoveTo(first->buttons.value(QStringLiteral("pbUnion"))));
        QThread::msleep(300);
        // A union is one undo step that leaves one shape in place of two, so both are required
        // before the report is accepted.
        const std::optional<Report> united =
            ReadReport(child.process, child.pending,
                       [](const Report& r) { return r.undo == 1 && r.shapes.size() == 1; });
        QVERIFY2(united, "no union after resting on Union");
        QCOMPARE(united->shapes.at(0).x0, a.x0);
        QCOMPARE(united->shapes.at(0).x1, b.x1);
        const QImage after = child.Shot(QStringLiteral("boolean_union.png"), [&](const QImage& shot)
                                        { return OutlineInColumn(shot, inner, y0, y1) == 0; });
        QCOMPARE(OutlineInColumn(after, inner, y0, y1), 0);
        const int outerLeft = first->canvas.x() + int(std::lround(a.x0));
        // A's left edge is part of the union's outline and must still be there; this rules out
        // that the inner edge vanished only because the canvas was blank.
        QVERIFY(OutlineInColumn(after, outerLeft, y0, y1) > 5);
    }
};

int main(int argc, char** argv)
{
    // This comes before the QCoreApplication because RunWindow creates a QApplication of its own
    // and a process may hold only one application object. Checking argc > 2 makes argv[2]
    // readable; any kind other than "boolean" opens the alignment assistant.
    if (argc > 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv, qstrcmp(argv[2], "boolean") == 0);
    QCoreApplication app(argc, argv);
    TestAssistantsWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_assistantswindow.moc"
