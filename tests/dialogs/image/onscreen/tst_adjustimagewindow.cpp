// The adjust image dialog in a real window: xdotool drags the source view
// and a screenshot shows the processed view moved by the same amount of the
// picture. The picture is white with one black square; both views show it
// (the processed one through the threshold mode), so the square's place in
// each half of the screenshot is the probe. The test starts itself again as
// the dialog's process.

#include "dialogs/image/AdjustImageDialog.h"

#include "widgets/BitmapInteractionWidget.h"

#include "support/ImageDialogFixtures.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <cstdio>

namespace
{
// Passed by the test when it starts its own executable again; main() looks for it to decide which
// of the two roles to play.
constexpr char kChildSwitch[] = "--adjust-window";
// An upper limit for the polls and not a fixed delay: they return as soon as their condition
// holds.
constexpr int kTimeoutMs = 60000;

// The square covers columns 50 to 61 and rows 40 to 51 of 200 by 150, so its centre is well away
// from the picture's middle and a mirrored or shifted view would put it elsewhere. With one byte
// per pixel, x indexes the scan line directly.
QImage MarkedPicture()
{
    QImage image(200, 150, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 40; y < 52; ++y)
        for (int x = 50; x < 62; ++x)
            image.scanLine(y)[x] = 0;
    return image;
}

int RunDialog(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A fixed style keeps the layout from depending on the desktop's theme.
    QApplication::setStyle(QStringLiteral("fusion"));
    int code = 0;
    {
        // Locals are destroyed in reverse order, so the dialog goes before the bitmap and layer
        // whose raw pointers are in use. The enclosing block ends all of them before the
        // application object.
        ImageDialogScope scope;
        auto layer = MakeImageLayer(DitherMode_Threshold, 50.8f);
        auto bitmap = MakeBitmap(MarkedPicture(), 0.5f, Point2(10, 10), layer.get());
        AdjustImageDialog dialog;
        dialog.SetBitmap(bitmap.get());
        // The test picks this window out by its size, so these numbers must match the ones it
        // passes to FindWindow().
        dialog.resize(1000, 700);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog, 20000))
            return 2;
        // The first update fits both views, 10 ms after the first show.
        QTest::qWait(300);
        // The source view is reported first and the processed one second; the test tells them
        // apart by that order alone. Positions are relative to the dialog.
        for (BitmapInteractionWidget* view : {dialog.bmMapOriginal, dialog.bmMapProcessed})
        {
            const QPoint at = view->mapTo(&dialog, QPoint(0, 0));
            ReportToTest(QStringLiteral("VIEW %1 %2 %3 %4")
                       .arg(at.x())
                       .arg(at.y())
                       .arg(view->width())
                       .arg(view->height()));
        }
        // Sent after both VIEW lines, so a reader that has seen READY already has the two
        // rectangles.
        ReportToTest(QStringLiteral("READY %1 %2").arg(dialog.width()).arg(dialog.height()));
        // Connected after the first fit has had time to finish, so that PANNED stands for the drag
        // and not for the initial centring.
        QObject::connect(dialog.bmMapOriginal, &BitmapInteractionWidget::viewCenterChanged, &dialog,
                         [&] { ReportToTest(QStringLiteral("PANNED")); });
        // Ties the dialog's life to the test's: closing the child's input pipe is how the test
        // asks it to end.
        QuitWhenInputCloses(app, &dialog);
        QObject::connect(&dialog, &QDialog::finished, &app, &QCoreApplication::quit);
        code = app.exec();
    }
    return code;
}

// Centre of the dark pixels inside `area` of the screenshot.
QPointF DarkCentre(const QImage& shot, const QRect& area, int* count)
{
    // Averages the coordinates of pixels darker than grey level 60. The loops include bottom() and
    // right(), which in QRect are the last row and column inside the area.
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 60)
            {
                sx += x;
                sy += y;
                ++n;
            }
    *count = n;
    // Without dark pixels the result is the origin, which is also a possible position, so callers
    // have to look at the count.
    return n ? QPointF(sx / n, sy / n) : QPointF();
}
} // namespace

class TestAdjustImageWindow : public QObject
{
    Q_OBJECT

private slots:
    void draggingTheSourceMovesTheOutput()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        // Errors from the child go straight to the test's own error output, which keeps its
        // standard output for the report lines parsed below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch)});
        QVERIFY(child.waitForStarted(30000));
        // A failed check returns from the test at once, so ending the child is left to this guard.
        // It closes the input first to let the dialog quit, and kills the process if it is still
        // there after ten seconds. Being declared after the child, it runs before the child is
        // destroyed.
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
        // Returns the nth report line with this prefix, or an empty string on timeout or when the
        // child has ended. Lines are kept in a shared list and searched from the start, so one
        // that arrived during an earlier wait is still found.
        auto waitFor = [&](const QString& prefix, int nth = 1) -> QString
        {
            QString found;
            PollUntil(
                [&]
                {
                    child.waitForReadyRead(10);
                    // Takes complete lines only; a partly received one stays buffered until the
                    // next round.
                    while (child.canReadLine())
                        lines.append(QString::fromUtf8(child.readLine()).trimmed());
                    int seen = 0;
                    for (const QString& l : lines)
                        if (l.startsWith(prefix) && ++seen == nth)
                        {
                            found = l;
                            return true;
                        }
                    // Stops polling once the child is gone, so a crash at startup fails quickly
                    // instead of using up the full timeout.
                    return child.state() != QProcess::Running;
                },
                kTimeoutMs);
            return found;
        };
        const QString ready = waitFor(QStringLiteral("READY"));
        QVERIFY2(!ready.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QList<QRect> views;
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("VIEW")))
            {
                const QStringList f = l.split(QLatin1Char(' '));
                views.append(QRect(f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(), f.at(4).toInt()));
            }
        QCOMPARE(views.size(), 2);

        QList<ShownWindow> shown;
        QVERIFY(PollUntil(
            [&]
            {
                // Limiting the search to the child's process keeps another window of the same size
                // from being picked.
                shown = VisibleWindows(child.processId());
                return FindWindow(shown, 1000, 700) != nullptr;
            },
            kTimeoutMs));
        const ShownWindow w = *FindWindow(shown, 1000, 700);
        // Moves a view's rectangle from dialog to screen coordinates and trims two pixels from
        // each side, so a dark frame line is not counted as part of the square.
        auto onScreen = [&](const QRect& r) { return r.translated(w.x, w.y).adjusted(2, 2, -2, -2); };
        const QRect source = onScreen(views.at(0));
        const QRect processed = onScreen(views.at(1));

        auto probe = [&](const QString& name, QPointF& inSource, QPointF& inProcessed)
        {
            const QString path = QDir(home.dir.path()).filePath(name);
            const QImage shot = Screenshot(path);
            QFile::copy(path, QDir::temp().filePath(QStringLiteral("adjust-window-") + name));
            if (shot.isNull())
                return false;
            int a = 0, b = 0;
            inSource = DarkCentre(shot, source, &a);
            inProcessed = DarkCentre(shot, processed, &b);
            // More than 20 dark pixels are needed in both views, so a screenshot taken before they
            // are painted, or with a few stray dots, makes the caller try again.
            return a > 20 && b > 20;
        };
        QPointF s0, p0;
        QVERIFY(PollUntil([&] { return probe(QStringLiteral("before.png"), s0, p0); }, kTimeoutMs));
        // The same place of the picture in both halves.
        auto relative = [](const QPointF& p, const QRect& r)
        { return QPointF((p.x() - r.left()) / r.width(), (p.y() - r.top()) / r.height()); };
        // Positions are compared as fractions of each view, which allows for views of unequal
        // size. The limit is two hundredths of a view.
        QVERIFY2(QLineF(relative(s0, source), relative(p0, processed)).length() < 0.02,
                 qPrintable(QStringLiteral("%1,%2 / %3,%4").arg(s0.x()).arg(s0.y()).arg(p0.x()).arg(p0.y())));
        // The square lies in the picture's top-left part, as on the canvas
        // (row 0 of the image at the bottom).
        QVERIFY(relative(s0, source).x() < 0.5);

        QByteArray out;
        const QPoint from = source.center();
        // Right and up, with different amounts on the two axes, so swapped or reversed axes would
        // be noticed.
        const QPoint to = from + QPoint(60, -40);
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {"mousemove", QString::number(from.x()), QString::number(from.y())}, out));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {"mousedown", "1"}, out));
        // The pointer travels in six moves, the first by 10 and -7 pixels, so the view receives a
        // real drag and not a single jump.
        for (int step = 1; step <= 6; ++step)
        {
            const QPoint at = from + (to - from) * step / 6;
            QVERIFY(RunTool(QStringLiteral("xdotool"),
                            {"mousemove", QString::number(at.x()), QString::number(at.y())}, out));
        }
        QVERIFY(RunTool(QStringLiteral("xdotool"), {"mouseup", "1"}, out));
        // Confirms that the drag reached the source view before any screenshot is judged.
        QVERIFY2(!waitFor(QStringLiteral("PANNED")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));

        QPointF s1, p1;
        // The drag is about 72 pixels long. Waiting for more than 30 skips screenshots that still
        // show the old position, and the exact distance is checked afterwards.
        QVERIFY(PollUntil(
            [&] { return probe(QStringLiteral("after.png"), s1, p1) && QLineF(s0, s1).length() > 30.0; },
            kTimeoutMs));
        // The source followed the pointer; the output moved as far.
        QVERIFY2(QLineF(s1 - s0, QPointF(60, -40)).length() < 4.0,
                 qPrintable(QStringLiteral("%1,%2").arg(s1.x() - s0.x()).arg(s1.y() - s0.y())));
        // Compares the two displacements and not the positions: the processed square must have
        // moved within three pixels of the source square's movement.
        QVERIFY2(QLineF(p1 - p0, s1 - s0).length() < 3.0, qPrintable(QStringLiteral("%1,%2 against %3,%4")
                                                                         .arg(p1.x() - p0.x())
                                                                         .arg(p1.y() - p0.y())
                                                                         .arg(s1.x() - s0.x())
                                                                         .arg(s1.y() - s0.y())));
    }
};

int main(int argc, char** argv)
{
    // Decided before any application object exists, because the two roles need different ones: the
    // dialog needs QApplication, while the controlling test shows no widgets and gets by with
    // QCoreApplication.
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunDialog(argc, argv);
    QCoreApplication app(argc, argv);
    TestAdjustImageWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_adjustimagewindow.moc"
