// The trace dialog in a real window: the picture (an L and a square) shows
// upright with the traced outlines over it; a rectangle dragged with
// xdotool over the L alone leaves the square untraced. The test starts
// itself again as the dialog's process.

#include "dialogs/image/TraceImageDialog.h"

#include "CoreGui/settings/LayerTables.h"
#include "dialogs/image/PreviewWidget.h"

#include "support/ImageDialogFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace
{
// Passed as the only argument when the test starts its own executable again. main looks at argv[1]
// for it before Qt Test parses the command line.
constexpr char kChildSwitch[] = "--trace-window";
constexpr int kTimeoutMs = 60000;

// 160 x 100 as the user sees it: an L at the left (bar 0..19 wide, foot
// rows 70..99), a square at 110..139 x 20..49.
QImage Picture()
{
    // One byte per pixel, 0 black and 255 white, so a single assignment through scanLine sets a
    // pixel.
    QImage image(160, 100, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            if ((x < 20 && y >= 10) || (x < 80 && y >= 70 && y < 100) ||
                (x >= 110 && x < 140 && y >= 20 && y < 50))
                image.scanLine(y)[x] = 0;
    return image;
}

// Body of the child process. It talks to the test in lines of text: "SIZE w h" once the window is
// exposed, then "TRACED count results ax ay bx by" whenever the poll sees a new trace count. Exit
// code 2 means the window was never exposed.
int RunDialog(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    InitLayerTables();
    int code = 0;
    {
        // The inner block ends the dialog, the bitmap and the layer, in that order, while the
        // application object still exists. The dialog and the bitmap hold plain pointers, so each
        // must go before what it points to.
        ImageDialogScope scope;
        auto layer = MakeImageLayer(DitherMode_Threshold);
        auto bitmap = std::make_unique<BitmapShape>();
        // Loaded as a file is: rows turned for the canvas.
        bitmap->SetImage(Picture(), true, false, false);
        bitmap->layer = layer.get();
        TraceImageDialog dialog;
        dialog.SetBitmap(bitmap.get());
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog, 20000))
            return 2;
        ReportToTest(QStringLiteral("SIZE %1 %2").arg(dialog.width()).arg(dialog.height()));
        int reported = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog,
                         [&]
                         {
                             // One line per change of the count, not per tick. Two traces within
                             // 50 ms would give a single line with the higher count, so the reader
                             // has to compare with "at least".
                             if (dialog.TraceCount() == reported)
                                 return;
                             reported = dialog.TraceCount();
                             PreviewWidget* p = dialog.Preview();
                             const QPoint at = p->mapTo(&dialog, QPoint(0, 0));
                             // Where picture pixel (0, 0) (top left as seen) and
                             // (160, 100) lie in the dialog.
                             const QPointF a = p->ViewTransform().map(QPointF(0, 100)) + at;
                             const QPointF b = p->ViewTransform().map(QPointF(160, 0)) + at;
                             ReportToTest(QStringLiteral("TRACED %1 %2 %3 %4 %5 %6")
                                        .arg(reported)
                                        .arg(dialog.tracer.results.size())
                                        .arg(a.x())
                                        .arg(a.y())
                                        .arg(b.x())
                                        .arg(b.y()));
                         });
        poll.start(50);
        QuitWhenInputCloses(app, &dialog);
        QObject::connect(&dialog, &QDialog::finished, &app, &QCoreApplication::quit);
        code = app.exec();
    }
    return code;
}

// Accepts magenta tones and rejects the picture's own greys, whose three channels are equal: (255,
// 0, 255) passes, while (200, 200, 200) fails on green.
bool IsOutline(const QColor& c)
{
    return c.red() > 180 && c.blue() > 180 && c.green() < 120;
}
} // namespace

class TestTraceImageWindow : public QObject
{
    Q_OBJECT

private slots:
    void outlinesFollowTheBoundary()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        // The child's error output goes straight to the test's own, which leaves standard output
        // to the reported lines.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // Runs on every way out, including the early return inside a failed QVERIFY. Closing the
        // input asks the child to end by itself; it is killed only if it is still running after 10
        // s.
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
        QStringList lines;
        // Returns the words of the newest TRACED line whose count is at least minimumCount: index
        // 1 is the count, 2 the number of results, 3 to 6 the two corners. Empty after a timeout
        // or when the child has ended without such a line. Lines read on the way stay in `lines`
        // for later searches and for failure messages.
        auto lastTrace = [&](int minimumCount) -> QStringList
        {
            QStringList found;
            PollUntil(
                [&]
                {
                    child.waitForReadyRead(10);
                    // Takes whole lines only; a half-received one stays in the process's buffer
                    // until the next round.
                    while (child.canReadLine())
                        lines.append(QString::fromUtf8(child.readLine()).trimmed());
                    for (const QString& l : lines)
                        if (l.startsWith(QStringLiteral("TRACED")) &&
                            l.section(QLatin1Char(' '), 1, 1).toInt() >= minimumCount)
                            found = l.split(QLatin1Char(' '));
                    return !found.isEmpty() || child.state() != QProcess::Running;
                },
                kTimeoutMs);
            return found;
        };
        const QStringList first = lastTrace(1);
        QVERIFY2(!first.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(first.at(2).toInt(), 2);

        // The child reports its size before it starts the poll, so the SIZE line is already in
        // `lines` once a TRACED line has come.
        QSize size;
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("SIZE")))
                size = QSize(l.section(QLatin1Char(' '), 1, 1).toInt(),
                             l.section(QLatin1Char(' '), 2, 2).toInt());
        QVERIFY(!size.isEmpty());
        QList<ShownWindow> shown;
        QVERIFY(PollUntil(
            [&]
            {
                shown = VisibleWindows(child.processId());
                return FindWindow(shown, size.width(), size.height()) != nullptr;
            },
            kTimeoutMs));
        // The size picks the dialog out of the child's windows. The result is dereferenced
        // unchecked because the poll has just found it in this same list.
        const ShownWindow w = *FindWindow(shown, size.width(), size.height());
        const QPointF a(first.at(3).toDouble() + w.x, first.at(4).toDouble() + w.y);
        const QPointF b(first.at(5).toDouble() + w.x, first.at(6).toDouble() + w.y);
        // Screen pixels per picture pixel, taken from the width and used for both axes. With a
        // picture shown 480 wide this is 3, and at(10, 40) lies 30 right of and 120 below the top
        // left corner.
        const double px = (b.x() - a.x()) / 160.0;
        // Picture pixel (x, y) as seen, top left first, on the screen.
        auto at = [&](double x, double y) { return QPoint(int(a.x() + x * px), int(a.y() + y * px)); };

        auto shot = [&](const QString& name)
        {
            const QString path = QDir(home.dir.path()).filePath(name);
            const QImage image = Screenshot(path);
            // QFile::copy does not overwrite, so an earlier run's picture has to go first. The
            // copy in the temporary folder outlives the test's home folder and can be looked at
            // after a failure.
            QFile::remove(QDir::temp().filePath(QStringLiteral("trace-window-") + name));
            QFile::copy(path, QDir::temp().filePath(QStringLiteral("trace-window-") + name));
            return image;
        };
        // An outline pixel somewhere on the square's left edge rows.
        auto squareOutlined = [&](const QImage& image)
        {
            // The square's left edge is at x = 110. Rows 25 to 44 keep clear of its corners, and
            // half-pixel steps from 108 to 112 find a thin line that is slightly off.
            for (int y = 25; y < 45; ++y)
                for (double x = 108; x <= 112; x += 0.5)
                    if (IsOutline(image.pixelColor(at(x, y))))
                        return true;
            return false;
        };
        QImage before;
        QVERIFY(PollUntil(
            [&]
            {
                before = shot(QStringLiteral("before.png"));
                return !before.isNull() && squareOutlined(before);
            },
            kTimeoutMs));
        // Upright: the bar's top and the foot's end dark, the top right of
        // the L empty.
        QVERIFY(qGray(before.pixel(at(10, 40))) < 80);
        // Flipped top to bottom, (70, 85) would read the white row 14; flipped left to right, (10,
        // 40) would read the white column 149.
        QVERIFY(qGray(before.pixel(at(70, 85))) < 80);
        QVERIFY(qGray(before.pixel(at(60, 30))) > 180);

        // A boundary around the L alone.
        QByteArray out;
        const QPoint from = at(-2, -2);
        // Column 90 lies between the end of the foot at 79 and the start of the square at 110, so
        // the rectangle holds the whole L and no part of the square.
        const QPoint to = at(90, 102);
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(from.x()), QString::number(from.y())}, out));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {"mousedown", "1"}, out));
        for (int step = 1; step <= 5; ++step)
        {
            // Multiplying before dividing keeps rounding from adding up, and step 5 lands exactly
            // on `to`.
            const QPoint p = from + (to - from) * step / 5;
            QVERIFY(RunTool(QStringLiteral("xdotool"),
                            {"mousemove", QString::number(p.x()), QString::number(p.y())}, out));
        }
        QVERIFY(RunTool(QStringLiteral("xdotool"), {"mouseup", "1"}, out));
        const QStringList bounded = lastTrace(2);
        QVERIFY2(!bounded.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(bounded.at(2).toInt(), 1);
        QImage after;
        QVERIFY(PollUntil(
            [&]
            {
                after = shot(QStringLiteral("after.png"));
                return !after.isNull() && !squareOutlined(after);
            },
            kTimeoutMs));
        // The L keeps its outline along the bar's left edge.
        bool lOutlined = false;
        // The bar starts at x = 0, so its outline is looked for on both sides of that column, in a
        // row well inside the bar.
        for (double x = -2; x <= 2; x += 0.5)
            lOutlined = lOutlined || IsOutline(after.pixelColor(at(x, 50)));
        QVERIFY(lOutlined);
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists: RunDialog makes a QApplication, the test
    // itself only a QCoreApplication, and a process may hold just one of them.
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunDialog(argc, argv);
    QCoreApplication app(argc, argv);
    TestTraceImageWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_traceimagewindow.moc"
