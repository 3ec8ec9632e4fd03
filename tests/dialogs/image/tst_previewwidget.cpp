// The trace preview: progressive drawing in slices, which paths count, the
// drag rectangle, the wheel and the axis directions.

#include "dialogs/image/PreviewWidget.h"

#include "CoreGui/document/PathShape.h"

#include "support/ImageDialogFixtures.h"
#include "support/PathFixtures.h"

#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

namespace
{
// `count` separate short lines: every one is a move and a line, two points.
std::unique_ptr<PathShape> ManyLines(int count, CutSetting* layer)
{
    auto path = std::make_unique<PathShape>();
    for (int i = 0; i < count; ++i)
    {
        const float x = float(i % 400) + 1.0f;
        const float y = float(i / 400);
        path->verts.Append(PathVertex(Point2(x, y)));
        path->verts.Append(PathVertex(Point2(x + 0.5f, y + 0.5f)));
        path->prims.Append(PathPrim(PrimType_Line, 2 * i, 2 * i + 1));
    }
    // The path stores a bare pointer, so the layer has to outlive it. The tests declare the layer
    // first for that reason.
    path->layer = layer;
    path->InvalidateGeometry();
    return path;
}

QImage Render(PreviewWidget& w)
{
    // A new QImage has undefined pixels, so it is filled before use. One call makes the widget
    // paint once, which lets callers count slices by counting calls.
    QImage into(w.size(), QImage::Format_ARGB32);
    into.fill(Qt::transparent);
    w.render(&into);
    return into;
}

void Wheel(QWidget* on, const QPointF& at, int delta)
{
    // The pixel delta stays empty and the angle delta carries the turn; 120 is one notch of an
    // ordinary mouse wheel. sendEvent returns after delivery, so the zoom can be read straight
    // away and the event may live on the stack.
    QWheelEvent event(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(on, &event);
}
} // namespace

// Each test builds its own widget and drives it without showing it. The scope comes first in every
// test, so it is still there when the widget is destroyed.
class TestPreviewWidget : public QObject
{
    Q_OBJECT

private slots:
    void manyPointsTakeSeveralPaintsAndEndWhole()
    {
        ImageDialogScope scope;
        auto layer = MakeImageLayer(DitherMode_Threshold);
        auto path = ManyLines(100000, layer.get());
        const QList<Shape*> shapes{static_cast<Shape*>(path.get())};
        PreviewWidget slices;
        slices.resize(400, 300);
        slices.sliceMilliseconds = 10;
        slices.SetShapes(&shapes, true);
        // 100000 lines of a move and a line each.
        QCOMPARE(slices.TotalPoints(), qint64(200000));
        Render(slices);
        qint64 drawn = slices.DrawnPoints();
        // The 10 ms budget has to run out inside the first paint, with at least one point drawn.
        // The path is this large so that one slice cannot finish it.
        QVERIFY2(drawn > 0 && drawn < 200000, qPrintable(QString::number(drawn)));
        int paints = 1;
        // Every further paint must add points, so a stalled drawing fails at once. The cap on
        // paints only bounds the loop.
        while (slices.DrawnPoints() < slices.TotalPoints() && paints < 100000)
        {
            Render(slices);
            ++paints;
            QVERIFY(slices.DrawnPoints() > drawn);
            drawn = slices.DrawnPoints();
        }
        QCOMPARE(slices.DrawnPoints(), qint64(200000));
        QVERIFY(paints > 1);

        // The slices add up to what one paint without a time limit draws.
        PreviewWidget whole;
        whole.resize(400, 300);
        // A million milliseconds is over a quarter of an hour, so the time limit never cuts this
        // paint short.
        whole.sliceMilliseconds = 1000000;
        whole.SetShapes(&shapes, true);
        Render(whole);
        QCOMPARE(whole.DrawnPoints(), qint64(200000));
        // Comparing pixels finds what the counts cannot, such as a line lost or drawn in the wrong
        // place where one slice ends and the next begins.
        QCOMPARE(slices.CachedImage(), whole.CachedImage());
    }

    void resizingRestarts()
    {
        ImageDialogScope scope;
        auto layer = MakeImageLayer(DitherMode_Threshold);
        auto path = ManyLines(50, layer.get());
        const QList<Shape*> shapes{static_cast<Shape*>(path.get())};
        PreviewWidget w;
        w.resize(400, 300);
        w.SetShapes(&shapes, true);
        Render(w);
        QCOMPARE(w.DrawnPoints(), w.TotalPoints());
        w.resize(300, 200);
        QImage into(300, 200, QImage::Format_ARGB32);
        // The new size makes a new cache: drawn again from the start.
        w.RestartDrawing();
        // The count is back at zero before anything is painted, so the restart does not wait for
        // the next paint.
        QCOMPARE(w.DrawnPoints(), qint64(0));
        w.render(&into);
        QCOMPARE(w.CachedImage().size(), QSize(300, 200));
        QCOMPARE(w.DrawnPoints(), w.TotalPoints());
    }

    void pathsOfLayersWithoutPasses_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("countAll");
        QTest::addColumn<bool>("shown");
        // A path shows if its layer has a pass or if all paths count; the last row has zero passes
        // and still shows.
        QTest::newRow("one pass") << 1 << false << true;
        QTest::newRow("no pass") << 0 << false << false;
        QTest::newRow("no pass, traced paths") << 0 << true << true;
    }

    // The expected totals follow from the moves. The second path alone costs a move and a line, 2
    // points; the first, when it counts, adds only its line, which makes 3.
    void pathsOfLayersWithoutPasses()
    {
        QFETCH(int, passes);
        QFETCH(bool, countAll);
        QFETCH(bool, shown);
        ImageDialogScope scope;
        auto quiet = MakeImageLayer(DitherMode_Threshold);
        quiet->SubLayers()[0].numPasses = passes;
        auto other = MakeImageLayer(DitherMode_Threshold);
        // A hidden path first, then a visible one: both walks agree on the
        // first and the second still shows.
        std::unique_ptr<PathShape> first(MakePolyline({Point2(0, 0), Point2(100, 0)}, false, quiet.get()));
        std::unique_ptr<PathShape> second(MakePolyline({Point2(0, 50), Point2(100, 50)}, false, other.get()));
        const QList<Shape*> shapes{static_cast<Shape*>(first.get()), static_cast<Shape*>(second.get())};
        PreviewWidget w;
        w.resize(400, 300);
        // Smoothed edges would blend the path colour with the background, and the search below
        // looks for the exact colour.
        scope.prefs.Antialiasing = false;
        w.countAllPaths = countAll;
        w.pathColor = QColor(255, 0, 255);
        w.background = Qt::white;
        // Without travel, ink at the sampled spots can come only from the paths themselves.
        w.SetShowTravel(false);
        w.SetShapes(&shapes, true);
        // The first path starts where drawing starts, at the origin: no move.
        QCOMPARE(w.TotalPoints(), qint64(shown ? 3 : 2));
        Render(w);
        QCOMPARE(w.DrawnPoints(), w.TotalPoints());
        // Both probes are midpoints of the lines, mapped from content units to pixels of the
        // cached image.
        const QPointF onFirst = w.ViewTransform().map(QPointF(50, 0));
        const QPointF onSecond = w.ViewTransform().map(QPointF(50, 50));
        const QImage cache = w.CachedImage();
        // Some pixel of the line's 3 x 3 neighbourhood carries its colour.
        auto inked = [&](const QPointF& at)
        {
            // Cutting the coordinates to whole pixels can miss a thin line by one, hence the
            // neighbours.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (cache.pixelColor(int(at.x()) + dx, int(at.y()) + dy) == QColor(255, 0, 255))
                        return true;
            return false;
        };
        QVERIFY(inked(onSecond));
        QCOMPARE(inked(onFirst), shown);
    }

    void yPointsUp()
    {
        ImageDialogScope scope;
        PreviewWidget w;
        w.resize(400, 300);
        w.SetShapes(nullptr, true);
        // Widget y grows downward, so the higher content point must get the smaller y.
        const QPointF low = w.ViewTransform().map(QPointF(50, 10));
        const QPointF high = w.ViewTransform().map(QPointF(50, 90));
        QVERIFY(high.y() < low.y());
        scope.prefs.DeviceMirrorY = true;
        // The preference is changed after the transform was built, so the transform has to be
        // rebuilt before the mirrored order can be seen.
        w.UpdateViewTransform();
        QVERIFY(w.ViewTransform().map(QPointF(50, 90)).y() > w.ViewTransform().map(QPointF(50, 10)).y());
    }

    void dragRectangle()
    {
        ImageDialogScope scope;
        PreviewWidget w;
        w.resize(400, 300);
        w.allowDragRect = true;
        w.SetShapes(nullptr, true);
        QSignalSpy changed(&w, &PreviewWidget::dragRectChanged);
        // A click without a move leaves no rectangle.
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        // The signal comes even though the click produced no rectangle, so listeners must check
        // hasDragRect.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!w.hasDragRect);

        auto content = [&](QPoint p) { return w.ViewInverse().map(QPointF(p)); };
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::mouseMove(&w, QPoint(200, 180));
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 180));
        // Press, move and release together add a single signal.
        QCOMPARE(changed.count(), 2);
        QVERIFY(w.hasDragRect);
        const QPointF a = content(QPoint(100, 100));
        const QPointF b = content(QPoint(200, 180));
        // The rectangle is kept in content units with x and y as the smaller values, whichever way
        // the drag ran.
        QCOMPARE(w.dragRect.x, float(std::min(a.x(), b.x())));
        QCOMPARE(w.dragRect.y, float(std::min(a.y(), b.y())));
        QCOMPARE(w.dragRect.width, float(std::abs(b.x() - a.x())));

        // Grabbing the bottom-right corner (within 5 pixels) keeps the
        // top-left one where it is.
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(203, 178));
        // The press was 3 pixels right of and 2 above the corner at (200, 180). The corner then
        // goes to the pointer itself, (260, 250), without keeping that offset.
        QTest::mouseMove(&w, QPoint(260, 250));
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(260, 250));
        const QPointF c = content(QPoint(260, 250));
        // With y pointing up, Top() is the upper edge on screen and y the lower one. So the fixed
        // corner is checked through x and Top(), the dragged one through Right() and y.
        QCOMPARE(w.dragRect.x, float(a.x()));
        QCOMPARE(w.dragRect.Top(), float(a.y()));
        QCOMPARE(w.dragRect.Right(), float(c.x()));
        QCOMPARE(w.dragRect.y, float(c.y()));

        // Farther away a new rectangle starts.
        QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        // (30, 30) is 70 pixels from the old top-left corner on both axes, far outside the grab
        // distance.
        QTest::mouseMove(&w, QPoint(50, 60));
        QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
        QCOMPARE(w.dragRect.x, float(content(QPoint(30, 30)).x()));
        QCOMPARE(w.dragRect.width,
                 float(std::abs(content(QPoint(50, 60)).x() - content(QPoint(30, 30)).x())));
    }

    void wheelAccumulatesAndStopsAtTheLimits()
    {
        ImageDialogScope scope;
        PreviewWidget w;
        w.resize(400, 300);
        w.SetShapes(nullptr, true);
        const QPointF mid(200, 150);
        Wheel(&w, mid, 30);
        QCOMPARE(w.Zoom(), 0.92f);
        Wheel(&w, mid, 10);
        // 1.1764705 is 1 / 0.85, the factor of a whole notch. The cube root stands for 40 of 120
        // units, so the earlier 30 were held over and count together with these 10: 0.92 becomes
        // about 0.971.
        QVERIFY(std::abs(w.Zoom() - 0.92f * std::cbrt(1.1764705f)) < 1e-5f);
        // At a factor of 1 / 0.85 per notch, about 53 notches reach 5000; the rest push against
        // the limit.
        for (int i = 0; i < 200; ++i)
            Wheel(&w, QPointF(300, 100), 120);
        QCOMPARE(w.Zoom(), 5000.0f);
        // The centre still moved toward the pointer.
        QVERIFY(w.ViewCentre().x > 50.0f);
        scope.prefs.InvertMouseZoom = true;
        const float before = w.Zoom();
        Wheel(&w, mid, 120);
        // The same upward turn now zooms out, from 5000 to 4250, so being at the limit does not
        // block the way back. The tolerance allows for float rounding at that size.
        QVERIFY(std::abs(w.Zoom() - before * 0.85f) < 1e-2f);
    }

    void oneBitmapAloneIsShown()
    {
        ImageDialogScope scope;
        auto layer = MakeImageLayer(DitherMode_Threshold);
        auto bitmap = MakeBitmap(GreyImage(40, 20, 0), 1.0f, Point2(0, 0), layer.get());
        const QList<Shape*> shapes{static_cast<Shape*>(bitmap.get())};
        PreviewWidget w;
        w.resize(400, 300);
        w.background = Qt::white;
        w.SetShapes(&shapes, true);
        // A bitmap adds no points, so the picture has to appear although there is no path to draw.
        QCOMPARE(w.TotalPoints(), qint64(0));
        const QImage shown = Render(w);
        // The black 2:1 picture covers the middle of the 4:3 widget and leaves the corner to the
        // background. The loose limits allow for some blending.
        QVERIFY(qGray(shown.pixel(200, 150)) < 40);
        QVERIFY(qGray(shown.pixel(5, 5)) > 200);
    }
};

QTEST_MAIN(TestPreviewWidget)
#include "tst_previewwidget.moc"
