/*
 * Checks the interactive layers over a camera picture and the polygon geometry used with them, by
 * driving real Qt objects and reading back what they did. The zoom tests send mouse moves and
 * wheel turns to a view's viewport and compare the transform and the remembered anchor; a move has
 * to come first, because it sets the anchor that the wheel then holds. The marker and grid tests
 * feed a layer, paint it onto a black picture and probe single pixels. The last tests compare
 * centroids and inscribed rectangles with values worked out by hand.
 */
#include "camera/capture/WizardGeometry.h"
#include "camera/wizards/InteractionLayers.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

namespace
{
// Corners run top left, top right, bottom right, bottom left, as y grows downwards on the screen.
QList<QPointF> Square(double x, double y, double side)
{
    return {QPointF(x, y), QPointF(x + side, y), QPointF(x + side, y + side), QPointF(x, y + side)};
}

// sendEvent delivers at once and passes through installed event filters, so the zoom has already
// happened when this returns. A delta of 120 is one notch of a common wheel.
void SendWheel(QWidget* viewport, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent wheel(QPointF(at), viewport->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

void SendMove(QWidget* viewport, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// Member order matters: the view is built on the scene and the zoom on the view, and they are
// destroyed in reverse. The scene is ten times the view's size each way, so the scroll bars have
// room to hold the anchor.
struct ZoomRig
{
    QGraphicsScene scene{0, 0, 4000, 3000};
    QGraphicsView view{&scene};
    GraphicsViewZoom zoom{&view};

    ZoomRig()
    {
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.centerOn(2000, 1500);
    }
};

// Paints the layer onto a black picture through a plain scale.
QImage PaintLayer(BitmapOverlay& layer, QSize size, double scale)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    layer.Paint(QTransform::fromScale(scale, scale), painter);
    // Ends painting before the picture is handed back and its pixels are read.
    painter.end();
    return image;
}
} // namespace

class TestInteractionLayers : public QObject
{
    Q_OBJECT

private slots:
    void wheelWithModifierIsNotConsumed()
    {
        ZoomRig rig;
        QSignalSpy zoomed(&rig.zoom, &GraphicsViewZoom::zoomed);
        const QTransform before = rig.view.transform();
        // Built by hand instead of through SendWheel, because the test calls the filter directly
        // to see its return value.
        QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        // keyboardModifiers() follows the last input event; a key press
        // with Control held sets it.
        QTest::keyPress(&rig.view, Qt::Key_Control, Qt::ControlModifier);
        QVERIFY(!rig.zoom.eventFilter(rig.view.viewport(), &wheel));
        QTest::keyRelease(&rig.view, Qt::Key_Control);
        QCOMPARE(zoomed.count(), 0);
        QCOMPARE(rig.view.transform(), before);
        // Without the modifier the same turn zooms.
        QTest::keyRelease(&rig.view, Qt::Key_Control, Qt::NoModifier);
        // The event itself still carries the Control modifier, yet it zooms now: the filter goes
        // by the application's keyboard state and not by the event.
        QVERIFY(rig.zoom.eventFilter(rig.view.viewport(), &wheel));
        QCOMPARE(zoomed.count(), 1);
        // The scale is 1.0015 to the power of the delta, about 1.197 for one notch.
        QVERIFY(std::abs(rig.view.transform().m11() - std::pow(1.0015, 120.0)) < 1e-9);
    }

    void notchesBackRestoreScaleAndAnchor()
    {
        ZoomRig rig;
        const QPoint cursor(120, 90);
        SendMove(rig.view.viewport(), cursor);
        const QPointF anchor = rig.view.mapToScene(cursor);
        QCOMPARE(rig.zoom.targetScenePos, anchor);
        // Two notches multiply, and the exponents add up to 240, a scale of about 1.433.
        for (int delta : {120, 120})
            SendWheel(rig.view.viewport(), cursor, delta, Qt::NoModifier);
        QVERIFY(std::abs(rig.view.transform().m11() - std::pow(1.0015, 240.0)) < 1e-9);
        // The scene point under the cursor stays there (to a pixel).
        QVERIFY(QLineF(QPointF(rig.view.mapFromScene(anchor)), QPointF(cursor)).length() <= 1.5);
        // Negative deltas give the reciprocal factors, so equal turns back end at 1.0 without
        // drift.
        for (int delta : {-120, -120})
            SendWheel(rig.view.viewport(), cursor, delta, Qt::NoModifier);
        QVERIFY(std::abs(rig.view.transform().m11() - 1.0) < 1e-9);
        QVERIFY(QLineF(QPointF(rig.view.mapFromScene(anchor)), QPointF(cursor)).length() <= 1.5);
    }

    void smallMovesKeepTheAnchor_data()
    {
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<bool>("moves");
        QTest::newRow("5 right") << QPoint(5, 0) << false;
        // This step is about 7.1 pixels long but no more than 5 on either axis, and still keeps
        // the anchor. The axes are judged separately, not by distance.
        QTest::newRow("5 both") << QPoint(-5, 5) << false;
        QTest::newRow("6 right") << QPoint(6, 0) << true;
        QTest::newRow("6 down") << QPoint(0, 6) << true;
    }
    void smallMovesKeepTheAnchor()
    {
        QFETCH(QPoint, step);
        QFETCH(bool, moves);
        ZoomRig rig;
        const QPoint start(100, 100);
        SendMove(rig.view.viewport(), start);
        const QPointF anchor = rig.zoom.targetScenePos;
        SendMove(rig.view.viewport(), start + step);
        // When the move is too small the viewport position stays at the start as well, so small
        // steps are measured from the anchor and can add up.
        QCOMPARE(rig.zoom.targetViewportPos, QPointF(moves ? start + step : start));
        QCOMPARE(rig.zoom.targetScenePos == anchor, !moves);
    }

    void oneFrameWindowKeepsOnlyTheNewestPass()
    {
        VisionMarkersInteractionLayer layer;
        layer.historyFrames = 1;
        layer.Update(100, {Square(10, 10, 20), Square(60, 10, 20)}, {1, 2}, layer.historyFrames);
        layer.Update(200, {Square(12, 12, 20)}, {1}, layer.historyFrames);
        const QMap<qint32, QList<QPointF>> corners = layer.MarkerCorners();
        QCOMPARE(corners.value(1), Square(12, 12, 20));
        QVERIFY(corners.value(2).isEmpty());
        // Marker 2 has left the window, but its id remains as a key with an empty corner list.
        // Callers must expect empty lists.
        QVERIFY(corners.contains(2));
        // Only marker 1 is drawn, and as current.
        const QImage image = PaintLayer(layer, QSize(100, 50), 1.0);
        QCOMPARE(qGreen(image.pixel(12, 22)), 255);
        // x = 60 is where marker 2's left edge was and (70, 15) lies inside it, so neither its
        // outline nor its fill may remain.
        QCOMPARE(qGreen(image.pixel(60, 22)), 0);
        QCOMPARE(qGreen(image.pixel(70, 15)), 0);
    }

    void unequalListsAreIgnored()
    {
        VisionMarkers markers;
        markers.Update(100, {Square(0, 0, 4)}, {1}, 8);
        // Two squares for one id cannot be paired, so the whole pass is dropped: no frame time is
        // added and marker 1 keeps the time 100.
        markers.Update(200, {Square(0, 0, 4), Square(5, 5, 4)}, {1}, 8);
        QCOMPARE(int(markers.frameTimes.size()), 1);
        QCOMPARE(markers.ids, QList<qint32>{1});
        QCOMPARE(markers.tracks[1].lastSeen, qint64(100));
    }

    void emptyPassesAgeMarkersOut()
    {
        VisionMarkersInteractionLayer layer;
        layer.historyFrames = 3;
        layer.Update(100, {Square(10, 10, 20)}, {7}, 3);
        // The empty passes at 200, 300 and 400 fill the window of three and push out the one at
        // 100. A pass without markers must therefore still count as a frame.
        for (qint64 t = 200; t <= 400; t += 100)
            layer.Update(t, {}, {}, 3);
        QCOMPARE(layer.ids, QList<qint32>{7});
        QVERIFY(layer.MarkerCorners().value(7).isEmpty());
        const QImage image = PaintLayer(layer, QSize(50, 50), 1.0);
        QCOMPARE(image.pixel(20, 20), qRgb(0, 0, 0));
    }

    // Pixel probes on a black picture: the outline's green is its alpha,
    // the translucent fill adds 64 inside; the label is white.
    void currentAndOldMarkers()
    {
        VisionMarkersInteractionLayer layer;
        // Squares of 160 pixels give a label of 40 pixels, whose strokes
        // cover whole pixels.
        layer.Update(100, {Square(10, 10, 160), Square(210, 10, 160)}, {3, 4}, 8);
        // Marker 4 is missing from this pass but still inside the window of 8, so it is drawn as
        // old.
        layer.Update(200, {Square(10, 10, 160)}, {3}, 8);
        const QImage image = PaintLayer(layer, QSize(400, 200), 1.0);
        // Outlines at x = 10 (current) and x = 210 (old), mid height.
        QCOMPARE(qGreen(image.pixel(10, 40)), 255);
        // The dim outline (alpha 64) lies over the fill (alpha 64) on black.
        const int oldEdge = qGreen(image.pixel(210, 40));
        // In whole numbers this is 64 + 191 * 64 / 255 = 64 + 47 = 111.
        const int expectedOld = 64 + (255 - 64) * 64 / 255;
        QVERIFY2(std::abs(oldEdge - expectedOld) <= 2, qPrintable(QString::number(oldEdge)));
        // Fill only.
        QCOMPARE(qGreen(image.pixel(15, 45)), 64);
        QCOMPARE(qRed(image.pixel(15, 45)), 0);

        // The label's brightest pixel: 196 white over the fill for the
        // current marker, 128 for the old one.
        auto brightestRed = [&](int x0) {
            // Outline and fill have no red, so red measures the label alone. The search also
            // starts 2 pixels inside the outline.
            int best = 0;
            for (int y = 12; y < 168; ++y)
                for (int x = x0 + 2; x < x0 + 158; ++x)
                    best = std::max(best, qRed(image.pixel(x, y)));
            return best;
        };
        QCOMPARE(brightestRed(10), 196);
        QCOMPARE(brightestRed(210), 128);
    }

    void gridcross()
    {
        GridcrossInteractionLayer layer;
        // Points are used in pairs, the first two for the horizontal line and the last two for the
        // vertical one. With three points nothing is drawn at all, not even the complete first
        // pair.
        layer.points = {cv::Point2f(0, 10), cv::Point2f(40, 10), cv::Point2f(20, 0)};
        QImage image = PaintLayer(layer, QSize(41, 21), 1.0);
        QCOMPARE(qGreen(image.pixel(20, 10)), 0);
        layer.points.append(cv::Point2f(20, 20));
        image = PaintLayer(layer, QSize(41, 21), 1.0);
        QCOMPARE(qGreen(image.pixel(5, 10)), 196);
        QCOMPARE(qGreen(image.pixel(20, 5)), 196);
        layer.visible = false;
        image = PaintLayer(layer, QSize(41, 21), 1.0);
        QCOMPARE(qGreen(image.pixel(5, 10)), 0);
    }

    void centroid_data()
    {
        QTest::addColumn<QList<cv::Point2f>>("polygon");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::newRow("unit square") << QList<cv::Point2f>{{0, 0}, {1, 0}, {1, 1}, {0, 1}} << 0.5f << 0.5f;
        // A polygon without area cannot be weighted by it, so the mean of the points is used: (0 +
        // 1 + 5) / 3 = 2. No points at all give (0, 0).
        QTest::newRow("collinear") << QList<cv::Point2f>{{0, 0}, {1, 1}, {5, 5}} << 2.0f << 2.0f;
        QTest::newRow("two points") << QList<cv::Point2f>{{0, 0}, {4, 2}} << 2.0f << 1.0f;
        QTest::newRow("one point") << QList<cv::Point2f>{{3, 7}} << 3.0f << 7.0f;
        QTest::newRow("none") << QList<cv::Point2f>{} << 0.0f << 0.0f;
        // An L of two unit squares and one more: area-weighted, not the mean
        // of the corners.
        QTest::newRow("L shape") << QList<cv::Point2f>{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}
                                 << float(5.0 / 6.0) << float(5.0 / 6.0);
    }
    void centroid()
    {
        QFETCH(QList<cv::Point2f>, polygon);
        QFETCH(float, x);
        QFETCH(float, y);
        // For the L the three squares' centres average to 2.5 / 3 = 5/6, while the mean of its six
        // corners would be 1.
        const cv::Point2f c = PolygonCentroid(polygon);
        QVERIFY2(std::abs(c.x - x) < 1e-5f && std::abs(c.y - y) < 1e-5f,
                 qPrintable(QStringLiteral("%1 %2").arg(c.x).arg(c.y)));
    }

    void largestCentredRect_data()
    {
        QTest::addColumn<QList<cv::Point2f>>("polygon");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("rectangle") << QList<cv::Point2f>{{-2, -1}, {2, -1}, {2, 1}, {-2, 1}} << QRectF(-2, -1, 4, 2);
        // A corner (a, b) on the diamond's edge has a + b = 2, and the area 4ab is largest at a =
        // b = 1, hence 2 x 2. The reversed row shows that the winding direction does not matter.
        QTest::newRow("diamond") << QList<cv::Point2f>{{0, -2}, {2, 0}, {0, 2}, {-2, 0}} << QRectF(-1, -1, 2, 2);
        QTest::newRow("diamond reversed") << QList<cv::Point2f>{{-2, 0}, {0, 2}, {2, 0}, {0, -2}}
                                          << QRectF(-1, -1, 2, 2);
    }
    void largestCentredRect()
    {
        QFETCH(QList<cv::Point2f>, polygon);
        QFETCH(QRectF, expected);
        const cv::Rect2f r = LargestCentredRect(polygon, cv::Point2f(0, 0));
        const QRectF got(r.x, r.y, r.width, r.height);
        QVERIFY2(std::abs(got.x() - expected.x()) < 1e-4 && std::abs(got.y() - expected.y()) < 1e-4 &&
                     std::abs(got.width() - expected.width()) < 1e-4 &&
                     std::abs(got.height() - expected.height()) < 1e-4,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }
};

// QGraphicsView is a widget and needs a full application object, which this macro creates.
QTEST_MAIN(TestInteractionLayers)
#include "tst_interactionlayers.moc"
