/*
 * Drives the bitmap view with synthetic wheel, mouse and paint input and checks the zoom, centre,
 * signals and pixels that result. Most tests load an image, write the public zoom or centre
 * fields, call UpdateViewTransform so the transform follows them, then send the input. Signal
 * spies are made after that setup, so their counts cover the input alone. Tests with a matching
 * _data slot run once per row. Some tests install an AppPrefs through a global pointer, which has
 * to be cleared again before the next test.
 */
#include "widgets/BitmapInteractionWidget.h"

#include "CoreGui/settings/AppPrefs.h"

#include <QPainter>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>

#include <QImage>
#include <QtTest>

namespace
{
// Sends one wheel event at a widget position, with delta as the vertical angle; 120 is one notch
// of an ordinary wheel. sendEvent delivers synchronously, so callers can check the view on the
// next line, and the event can live on the stack.
void Wheel(QWidget* on, const QPointF& at, int delta)
{
    QWheelEvent event(at, on->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(on, &event);
}
} // namespace

// Many expected numbers share one geometry: a 400 x 300 widget showing a 200 x 100 image. The fit
// is then 2 pixels per unit, and the view scale is that times zoom. Content runs from x 0 to 200
// and from y -100 to 0, with its middle at (100, -50).
class TestBitmapInteractionWidget : public QObject
{
    Q_OBJECT

private slots:
    void imageAndFit()
    {
        BitmapInteractionWidget view;
        QCOMPARE(view.objectName(), QStringLiteral("BitmapInteractionWidget"));
        QCOMPARE(view.size(), QSize(400, 300));
        QVERIFY(!view.HasImage());
        view.SetImage(QImage(200, 100, QImage::Format_RGB32));
        QVERIFY(view.HasImage());
        QCOMPARE(view.Pixmap().size(), QSize(200, 100));
        // Fitted with a margin: 400 / 200 and 300 / 100, the smaller, x 0.92.
        QCOMPARE(view.zoom, 0.92f);
        QCOMPARE(view.ViewScale(), 2.0f * 0.92f);
        QCOMPARE(view.centre.x, 100.0f);
        QCOMPARE(view.centre.y, -50.0f);
        QCOMPARE(view.NormalisedCenter().x, 0.5f);
        QCOMPARE(view.NormalisedCenter().y, 0.5f);
        // Image pixel (0, 0) lies at the widget's left, above the middle row
        // (content y = -row, the view's y axis up by default).
        const QPointF corner = (view.ImageTransform() * view.ViewTransform()).map(QPointF(0, 0));
        // The content middle (100, -50) sits at the widget's middle (200, 150), so at scale 1.84
        // the corner lands at (16, 58).
        QVERIFY(QLineF(corner, QPointF(200 - 100 * 1.84, 150 - 50 * 1.84)).length() < 1e-4);
    }

    // The step is 40 angle units, a third of a notch, and a full notch zooms by 1 / 0.85 in or
    // 0.85 out. Smaller deltas are carried over: 30 alone changes nothing, but a following 10
    // completes a step. The emitted column counts wheel events that changed the zoom, so a notch
    // of three steps still gives one signal.
    void wheel_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("emitted");
        QTest::newRow("one notch in") << QList<int>{120} << false << 1.1764705 << 1;
        QTest::newRow("a third") << QList<int>{40} << false << std::cbrt(1.1764705) << 1;
        QTest::newRow("30 is not a step") << QList<int>{30} << false << 1.0 << 0;
        QTest::newRow("30 and then 10") << QList<int>{30, 10} << false << std::cbrt(1.1764705) << 1;
        QTest::newRow("one notch out") << QList<int>{-120} << false << 0.85 << 1;
        QTest::newRow("inverted") << QList<int>{120} << true << 0.85 << 1;
    }

    void wheel()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(bool, invert);
        QFETCH(double, factor);
        QFETCH(int, emitted);
        AppPrefs prefs;
        prefs.InvertMouseZoom = invert;
        SetAppPrefs(&prefs);
        // Declared after prefs, so it runs before prefs is destroyed and the global pointer never
        // outlives its target, even when a failed check returns early.
        auto restore = qScopeGuard([] { SetAppPrefs(nullptr); });
        BitmapInteractionWidget view;
        view.SetImage(QImage(200, 100, QImage::Format_RGB32));
        // Starting at 2.0 keeps the results, from 1.7 to about 2.353, clear of the zoom limits.
        // From the fitted 0.92 a notch out would be clamped.
        view.zoom = 2.0f;
        view.UpdateViewTransform();
        QSignalSpy spy(&view, &BitmapInteractionWidget::viewCenterAndScaleChanged);
        for (int d : deltas)
            Wheel(&view, QPointF(200, 150), d);
        QVERIFY2(std::abs(view.zoom - 2.0 * factor) < 1e-5, qPrintable(QString::number(view.zoom)));
        QCOMPARE(spy.count(), emitted);
        // At the widget's middle the centre stays.
        QVERIFY(std::abs(view.centre.x - 100.0f) < 1e-3f);
    }

    void wheelKeepsThePointUnderTheCursor()
    {
        BitmapInteractionWidget view;
        view.SetImage(QImage(200, 100, QImage::Format_RGB32));
        view.zoom = 2.0f;
        view.UpdateViewTransform();
        // Off centre on purpose, since at the middle the centre need not move. At scale 4 the
        // cursor is over content (62.5, -27.5). After the notch the scale is about 4.706, so the
        // centre has to shift from (100, -50) to about (94.375, -46.625) to keep that point there.
        const QPointF cursor(50, 60);
        const QPointF before = view.ContentAt(cursor);
        Wheel(&view, cursor, 120);
        const QPointF after = view.ContentAt(cursor);
        QVERIFY(QLineF(before, after).length() < 1e-3);
    }

    // Zooming is held between 1 and 20, while the fitted 0.92 lies below that range. A notch out
    // from the fit would give 0.782 and is clamped up to 1, so the zoom grows and a signal is due.
    // From 19 a notch in would give about 22.35 and stops at 20. Already at a limit, nothing
    // changes and nothing is emitted.
    void zoomLimits_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<float>("end");
        QTest::addColumn<int>("emitted");
        QTest::newRow("at 20 no further in") << 20.0f << 120 << 20.0f << 0;
        QTest::newRow("at 1 no further out") << 1.0f << -120 << 1.0f << 0;
        QTest::newRow("from the fit out ends at 1") << 0.92f << -120 << 1.0f << 1;
        QTest::newRow("near 20 stops at 20") << 19.0f << 120 << 20.0f << 1;
    }

    void zoomLimits()
    {
        QFETCH(float, start);
        QFETCH(int, delta);
        QFETCH(float, end);
        QFETCH(int, emitted);
        BitmapInteractionWidget view;
        view.SetImage(QImage(200, 100, QImage::Format_RGB32));
        view.zoom = start;
        view.UpdateViewTransform();
        const Point2 centre = view.centre;
        QSignalSpy spy(&view, &BitmapInteractionWidget::viewCenterAndScaleChanged);
        // The cursor is near a corner, so a view that shifted its centre without being able to
        // zoom would fail the centre check below.
        Wheel(&view, QPointF(10, 10), delta);
        QCOMPARE(view.zoom, end);
        QCOMPARE(spy.count(), emitted);
        if (!emitted)
            QCOMPARE(view.centre.x, centre.x);
        // Zoom by 1.0 lifts the fit into the limits and says so.
        QSignalSpy scale(&view, &BitmapInteractionWidget::viewScaleChanged);
        // Assigning the field emits nothing, so the single signal counted below comes from Zoom.
        // Its factor of 1.0 leaves 0.92 unchanged, and the clamp then raises it to 1.
        view.zoom = 0.92f;
        view.Zoom(1.0f);
        QCOMPARE(view.zoom, 1.0f);
        QCOMPARE(scale.count(), 1);
    }

    void dragStopsAtTheEdge()
    {
        BitmapInteractionWidget view;
        view.SetImage(QImage(200, 100, QImage::Format_RGB32));
        view.zoom = 4.0f;
        view.UpdateViewTransform();
        QSignalSpy spy(&view, &BitmapInteractionWidget::viewCenterChanged);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        QTest::mouseMove(&view, QPoint(290, 110));
        // 10 pixels at 2 x 4 pixels per unit: 1.25 units.
        QCOMPARE(view.centre.x, 101.25f);
        QCOMPARE(view.centre.y, -48.75f);
        // At 8 pixels per unit this would carry the centre hundreds of units past the content, so
        // it stops at the corner (200, 0).
        QTest::mouseMove(&view, QPoint(-3000, 3000));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(-3000, 3000));
        QCOMPARE(view.centre.x, 200.0f);
        QCOMPARE(view.centre.y, 0.0f);
        // One signal per move; the press and the release add none. The signal carries the
        // normalised centre, in which y runs upwards, so content y = 0 is reported as 1.
        QCOMPARE(spy.count(), 2);
        const Point2 u = spy.last().at(0).value<Point2>();
        QCOMPARE(u.x, 1.0f);
        QCOMPARE(u.y, 1.0f);
        // Not interactive: no pan.
        view.interactive = false;
        // Dragging to the right would lower centre.x from 200 to 193.75, away from the edge, so
        // the clamp cannot hide an unwanted pan.
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTest::mouseMove(&view, QPoint(150, 150));
        QCOMPARE(view.centre.x, 200.0f);
    }

    void pixelSnap_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("expected");
        QTest::newRow("0.95 snaps to 1:1") << 0.95f << 1.0f;
        QTest::newRow("1.05 snaps to 1:1") << 1.05f << 1.0f;
        QTest::newRow("0.9 stays") << 0.9f << 0.9f;
    }

    void pixelSnap()
    {
        QFETCH(float, zoom);
        QFETCH(float, expected);
        BitmapInteractionWidget view;
        view.pixelSnap = true;
        // The image is as large as the widget, so the fit is 1 and zoom equals the pixel scale.
        // UpdateViewTransform writes the snapped value back into zoom: 0.95 and 1.05 become 1,
        // while 0.9 is too far off.
        view.SetImage(QImage(400, 300, QImage::Format_RGB32));
        QCOMPARE(view.HalfPixmap().size(), QSize(200, 150));
        view.zoom = zoom;
        view.UpdateViewTransform();
        QVERIFY2(std::abs(view.zoom - expected) < 1e-6f, qPrintable(QString::number(view.zoom)));
    }

    void doubleClicks()
    {
        BitmapInteractionWidget view;
        QImage white(200, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        view.SetImage(white);
        view.zoom = 5.0f;
        // Away from both the fitted zoom and the fitted centre, so the middle double click has to
        // restore both, with one signal. The right double click must leave them alone.
        view.centre = Point2(10, -10);
        view.UpdateViewTransform();
        QSignalSpy refit(&view, &BitmapInteractionWidget::viewCenterAndScaleChanged);
        QTest::mouseDClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
        QCOMPARE(view.zoom, 5.0f);
        QCOMPARE(refit.count(), 0);
        QTest::mouseDClick(&view, Qt::MiddleButton, Qt::NoModifier, QPoint(100, 100));
        QCOMPARE(view.zoom, 0.92f);
        QCOMPARE(view.centre.x, 100.0f);
        QCOMPARE(view.centre.y, -50.0f);
        QCOMPARE(refit.count(), 1);
        // A left double click reports the content point, even when not
        // interactive, and a marker there is drawn on that spot.
        view.interactive = false;
        QPointF clicked;
        // The signal passes its point by reference; the lambda copies it, so clicked stays valid
        // after the emit.
        connect(&view, &BitmapInteractionWidget::imageDoubleClicked, this, [&](QPointF& p) { clicked = p; });
        QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 140));
        QCOMPARE(clicked, view.ContentAt(QPointF(120, 140)));
        view.markers = {clicked};
        QImage shot(view.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        view.render(&shot);
        // Red on the cross's arms (blended when drawn between pixels).
        for (const QPoint& p : {QPoint(128, 140), QPoint(120, 132)})
        {
            const QColor c = shot.pixelColor(p);
            QVERIFY2(c.red() > c.green() + 60 && c.red() > c.blue() + 60, qPrintable(c.name()));
        }
        QCOMPARE(shot.pixelColor(140, 160), QColor(Qt::white));
    }

    void overlaysAndTheMarkerPath_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("open") << false;
        QTest::newRow("closed") << true;
    }

    void overlaysAndTheMarkerPath()
    {
        QFETCH(bool, closed);
        // Counts its calls and keeps the last transform, but paints nothing, so it cannot affect
        // the pixels examined later. It is declared before the view, which holds a plain pointer
        // to it, and so outlives the view.
        struct Recorder : BitmapOverlay
        {
            void Paint(const QTransform& t, QPainter&) override
            {
                ++calls;
                transform = t;
            }
            int calls = 0;
            QTransform transform;
        } overlay;
        AppPrefs prefs;
        prefs.Antialiasing = false;
        SetAppPrefs(&prefs);
        auto restore = qScopeGuard([] { SetAppPrefs(nullptr); });
        BitmapInteractionWidget view;
        QImage white(200, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        view.SetImage(white);
        view.Overlays().append(&overlay);
        // A triangle of markers: (20, -20), (180, -20), (100, -80).
        view.markers = {QPointF(20, -20), QPointF(180, -20), QPointF(100, -80)};
        view.showMarkerPath = true;
        view.closeMarkerPath = closed;
        QImage shot(view.size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        view.render(&shot);
        QCOMPARE(overlay.calls, 1);
        QCOMPARE(overlay.transform, view.ImageTransform() * view.ViewTransform());
        // Halfway along the closing side, from the last marker to the first.
        const QPointF mid = view.WidgetAt(QPointF(60, -50));
        bool reddish = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const QColor c = shot.pixelColor(int(mid.x()) + dx, int(mid.y()) + dy);
                reddish = reddish || c.green() < 250;
            }
        QCOMPARE(reddish, closed);
    }

    // Fitting divides the widget size by the content size, so a zero width or height could put
    // infinity or NaN into the transform. Both sides zero and a zero width alone are tried, with a
    // render of the null image in between.
    void anEmptyContentPaintsFinite()
    {
        BitmapInteractionWidget view;
        view.SetContentSize(0.0f, 0.0f, true);
        view.SetImage(QImage());
        QImage shot(view.size(), QImage::Format_ARGB32);
        view.render(&shot);
        const QTransform& t = view.ViewTransform();
        for (qreal v : {t.m11(), t.m22(), t.dx(), t.dy()})
            QVERIFY(std::isfinite(v));
        QVERIFY(std::isfinite(view.UnitsPerPixel()));
        view.SetContentSize(0.0f, 50.0f, false);
        QVERIFY(std::isfinite(view.ViewTransform().m11()));
    }

    // A left or middle press starts a drag without any movement, and releasing either of those two
    // ends it, even if the other one began it. The right button neither starts nor ends a drag.
    // Buttons are stored as int and cast back in dragButtons.
    void dragButtons_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("released");
        QTest::addColumn<bool>("dragging");
        QTest::newRow("left, left") << int(Qt::LeftButton) << int(Qt::LeftButton) << false;
        QTest::newRow("middle, middle") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
        QTest::newRow("left, middle") << int(Qt::LeftButton) << int(Qt::MiddleButton) << false;
        QTest::newRow("left, right keeps the drag") << int(Qt::LeftButton) << int(Qt::RightButton) << true;
        QTest::newRow("right never drags") << int(Qt::RightButton) << int(Qt::RightButton) << false;
    }

    void dragButtons()
    {
        QFETCH(int, pressed);
        QFETCH(int, released);
        QFETCH(bool, dragging);
        BitmapInteractionWidget view;
        view.resize(200, 200);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        view.SetImage(image);
        view.show();
        QTest::mousePress(&view, Qt::MouseButton(pressed), Qt::NoModifier, QPoint(50, 50));
        QTest::mouseRelease(&view, Qt::MouseButton(released), Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(view.IsDragging(), dragging);
    }
};

// Supplies a main that creates the QApplication widgets need. The .moc include follows because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBitmapInteractionWidget)
#include "tst_bitmapinteractionwidget.moc"
