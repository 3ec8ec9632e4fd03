// The canvas view: world millimetres to widget pixels on a 1000 x 500
// widget over a 400 x 400 mm bed, zooming about a point and to a
// rectangle, views without a size, and the coordinate readout.

#include "support/CanvasFixtures.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

namespace
{
// The view as an independent formula: centre c at the widget's middle,
// scale s = min(W / w, H / h) x zoom, x to the right unless mirrored, y up
// unless mirrored.
QPointF Expected(const Point2& world, const Point2& centre, double s, bool mirrorX, bool mirrorY, QSize widget)
{
    // Both signs are worked out here from the flags, so a wrong sign in the canvas can't cancel
    // itself out. Widget y grows downwards, which is why the unmirrored y takes -s. World (0, 0)
    // about centre (200, 200) at s = 1.2 gives x = -200 x 1.2 + 500 = 260 and y = 200 x 1.2 + 250
    // = 490.
    const double sx = mirrorX ? -s : s;
    const double sy = mirrorY ? s : -s;
    return QPointF((world.x - centre.x) * sx + widget.width() / 2.0, (world.y - centre.y) * sy + widget.height() / 2.0);
}
} // namespace

// Each test builds its own CanvasRig, but the scale (PixelsPerMm, MmPerPixel), the bed size and
// the units are global. viewsWithoutSizeKeepThePreviousTransform leaves the bed at 0 x 0, and the
// readout test after it needs 0.8 mm per pixel again, so these tests rely on a new rig starting
// from the 400 x 400 bed.
class TestEditWindowView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. Text formatted through the default QLocale
    // then has a decimal point whatever the machine's region, as the readout tests expect.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void viewMapsTheBed_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<Point2>("world");
        QTest::addColumn<QPointF>("pixel");
        // With the view centred on the bed at (200, 200): x = (0 - 200) x 1.25 + 500 = 250, and y
        // = (0 - 200) x -1.25 + 250 = 500, the widget's bottom edge.
        QTest::newRow("origin") << false << false << Point2(0, 0) << QPointF(250, 500);
        QTest::newRow("far corner") << false << false << Point2(400, 400) << QPointF(750, 0);
        QTest::newRow("origin, Y-mirror") << false << true << Point2(0, 0) << QPointF(250, 0);
        QTest::newRow("origin, X-mirror") << true << false << Point2(0, 0) << QPointF(750, 500);
        QTest::newRow("origin, both") << true << true << Point2(0, 0) << QPointF(750, 0);
        // A point off both axes of symmetry: x = -100 x 1.25 + 500 = 375, and with y mirrored 100
        // x 1.25 + 250 = 375. Unmirrored, y would be 125.
        QTest::newRow("inside, Y-mirror") << false << true << Point2(100, 300) << QPointF(375, 375);
    }
    void viewMapsTheBed()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(Point2, world);
        QFETCH(QPointF, pixel);
        CanvasRig rig;
        rig.prefs.DeviceMirrorX = mirrorX;
        rig.prefs.DeviceMirrorY = mirrorY;
        // The mirror flags have to be set before this call, which brings the transform and the
        // global scale up to date with them.
        rig.canvas->UpdateTransform();
        // min(1000 / 400, 500 / 400) = 1.25 pixels per millimetre.
        QCOMPARE(PixelsPerMm, 1.25f);
        QCOMPARE(MmPerPixel, 0.8f);
        const Point2 at = rig.canvas->MapToScreen(world);
        QCOMPARE(QPointF(at.x, at.y), pixel);
        const Point2 back = rig.canvas->MapToWorld(pixel);
        // An absolute margin, because QCOMPARE on floats is relative and leaves no room for
        // rounding where the expected coordinate is 0.
        QVERIFY(std::fabs(back.x - world.x) < 1e-4f && std::fabs(back.y - world.y) < 1e-4f);
        // A larger world y is higher on the screen unless Y-mirror is set.
        const Point2 up = rig.canvas->MapToScreen(world + Point2(0, 10));
        QCOMPARE(up.y < at.y, !mirrorY);
        const Point2 right = rig.canvas->MapToScreen(world + Point2(10, 0));
        QCOMPARE(right.x > at.x, !mirrorX);
    }

    void zoomAtKeepsThePointUnderTheCursor_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<float>("factor");
        QTest::addColumn<bool>("mirrorX");
        // Pixel (10, 20) is world (-192, 384), beyond the bed's edge, so the held point need not
        // lie on the bed. To keep it there at 1.4706 pixels per mm the centre has to move from
        // (200, 200) to about (141.2, 227.6).
        QTest::newRow("in at a corner") << QPointF(10, 20) << 1.1764705f << false;
        QTest::newRow("out off centre") << QPointF(900, 450) << 0.85f << false;
        QTest::newRow("far in") << QPointF(333, 111) << 40.0f << false;
        QTest::newRow("mirrored") << QPointF(620, 80) << 2.5f << true;
    }
    void zoomAtKeepsThePointUnderTheCursor()
    {
        QFETCH(QPointF, at);
        QFETCH(float, factor);
        QFETCH(bool, mirrorX);
        CanvasRig rig;
        rig.prefs.DeviceMirrorX = mirrorX;
        rig.canvas->UpdateTransform();
        const Point2 before = rig.canvas->MapToWorld(at);
        rig.canvas->ZoomAt(Point2(float(at.x()), float(at.y())), factor);
        // The zoom of a new rig is 1, so the product is the factor itself.
        QCOMPARE(rig.canvas->Zoom(), factor);
        const Point2 after = rig.canvas->MapToWorld(at);
        QVERIFY2(std::fabs(after.x - before.x) < 1e-4f && std::fabs(after.y - before.y) < 1e-4f,
                 qPrintable(QStringLiteral("%1,%2 moved to %3,%4").arg(before.x).arg(before.y).arg(after.x).arg(after.y)));
        // No UpdateTransform is called after ZoomAt, so the global scale must have followed the
        // zoom without it. The "far in" row gives 1.25 x 40 = 50.
        QCOMPARE(PixelsPerMm, 1.25f * factor);
    }

    void zoomStopsAtItsBounds()
    {
        CanvasRig rig;
        const QPointF at(100, 100);
        const Point2 centre(123.0f, 77.0f);

        // At 5000 zooming in changes nothing, the centre included.
        rig.canvas->SetView(5000.0f, centre);
        const QTransform view = rig.canvas->ViewTransform();
        rig.canvas->ZoomAt(Point2(100, 100), 1.5f);
        QCOMPARE(rig.canvas->Zoom(), 5000.0f);
        // The shift that holds the point must come from the zoom actually reached, not from the
        // 1.5 asked for. Otherwise the view would creep sideways with every further zoom at the
        // bound.
        QCOMPARE(rig.canvas->ViewCentre(), centre);
        QCOMPARE(rig.canvas->ViewTransform(), view);

        rig.canvas->SetView(0.001f, centre);
        rig.canvas->ZoomAt(Point2(100, 100), 0.5f);
        QCOMPARE(rig.canvas->Zoom(), 0.001f);
        QCOMPARE(rig.canvas->ViewCentre(), centre);

        // A factor past a bound lands exactly on it, the point still held.
        rig.canvas->SetView(4000.0f, centre);
        // 4000 x 2 stops at 5000, a real factor of 1.25. Pixel x = 100 lies 400 / 5000 = 0.08 mm
        // left of the centre before and 400 / 6250 = 0.064 mm after, so the centre must move by
        // 0.016 mm, well above the margin of 1e-4.
        const Point2 held = rig.canvas->MapToWorld(at);
        rig.canvas->ZoomAt(Point2(100, 100), 2.0f);
        QCOMPARE(rig.canvas->Zoom(), 5000.0f);
        const Point2 after = rig.canvas->MapToWorld(at);
        QVERIFY(std::fabs(after.x - held.x) < 1e-4f && std::fabs(after.y - held.y) < 1e-4f);

        rig.canvas->SetView(0.002f, centre);
        rig.canvas->ZoomAt(Point2(100, 100), 0.1f);
        QCOMPARE(rig.canvas->Zoom(), 0.001f);
        rig.canvas->ZoomBy(1e-6f);
        QCOMPARE(rig.canvas->Zoom(), 0.001f);
        // From 0.001 this asks for a zoom of a million, so one step crosses the whole range and
        // still ends on the upper bound.
        rig.canvas->ZoomBy(1e9f);
        QCOMPARE(rig.canvas->Zoom(), 5000.0f);
    }

    void zoomToRectFitsAndCentres()
    {
        CanvasRig rig;
        // Two equal points: both sides count as 1 mm, so min(400, 400) x 0.96.
        rig.canvas->ZoomToRect(Point2(40, 60), Point2(40, 60));
        QCOMPARE(rig.canvas->Zoom(), 384.0f);
        QCOMPARE(rig.canvas->ViewCentre(), Point2(40, 60));
        const Point2 middle = rig.canvas->MapToScreen(Point2(40, 60));
        QCOMPARE(QPointF(middle.x, middle.y), QPointF(500, 250));

        // The whole bed: 0.96 of the fit, inside the widget with a margin.
        rig.canvas->ZoomToRect(Point2(400, 400), Point2(0, 0));
        // The corners were given upper one first: the fit must not depend on their order, or the
        // sides would come out negative.
        QCOMPARE(rig.canvas->Zoom(), 0.96f);
        const Point2 low = rig.canvas->MapToScreen(Point2(0, 0));
        const Point2 high = rig.canvas->MapToScreen(Point2(400, 400));
        QVERIFY(low.y <= 500 && high.y >= 0 && high.y > 0 && low.y < 500);
        // At 1.2 pixels per mm the bed's lower corner is at (260, 490) and its upper edge at y =
        // 10, which leaves 10 pixels above and below.
        QCOMPARE(QPointF(low.x, low.y), Expected(Point2(0, 0), Point2(200, 200), 1.25 * 0.96, false, false, {1000, 500}));
    }

    void panMovesTheViewByPixels()
    {
        CanvasRig rig;
        const Point2 before = rig.canvas->MapToScreen(Point2(100, 100));
        // The offset is in widget directions, and the drawing moves with it: (375, 375) goes to
        // (405, 355). The centre therefore moves the other way in x, by 30 x 0.8 = 24 mm.
        rig.canvas->PanByPixels(Point2(30, -20));
        const Point2 after = rig.canvas->MapToScreen(Point2(100, 100));
        QVERIFY(std::fabs(after.x - (before.x + 30)) < 1e-3f);
        QVERIFY(std::fabs(after.y - (before.y - 20)) < 1e-3f);
    }

    void viewsWithoutSizeKeepThePreviousTransform()
    {
        CanvasRig rig;
        rig.canvas->UpdateTransform();
        const QTransform view = rig.canvas->ViewTransform();

        // A fit to this size would give a scale of 0, which has no inverse, so the last good
        // transform and scale have to stay.
        rig.canvas->resize(0, 0);
        rig.canvas->UpdateTransform();
        QCOMPARE(rig.canvas->ViewTransform(), view);
        QCOMPARE(MmPerPixel, 0.8f);
        rig.canvas->ZoomAt(Point2(10, 10), 2.0f);
        QVERIFY(std::isfinite(rig.canvas->ViewCentre().x) && std::isfinite(rig.canvas->ViewCentre().y));
        // Nothing to paint, and the paint returns.
        QVERIFY(rig.canvas->grab().isNull());

        rig.canvas->resize(1000, 500);
        // A bed of no width would make the fit divide by zero, although the widget has its size
        // back.
        GetAppGlobals().workspace.bedSize = Point2(0, 400);
        rig.canvas->SetView(1.0f, Point2(0, 200));
        rig.canvas->UpdateTransform();
        QVERIFY(rig.canvas->ViewTransform().isInvertible());
        QVERIFY(std::isfinite(MmPerPixel) && MmPerPixel > 0.0f);
        const QImage frame = rig.Frame();
        QCOMPARE(frame.size(), QSize(1000, 500));
        QCOMPARE(frame.pixelColor(5, 5), QColor(248, 248, 248));

        // A canvas that never had a size, on a bed of no size, paints and
        // answers.
        GetAppGlobals().workspace.bedSize = Point2(0, 0);
        EditWindow bare;
        bare.UpdateTransform();
        // The picture is dropped, as the call only has to return.
        bare.grab();
        bare.resize(200, 100);
        const QImage image = bare.grab().toImage();
        QCOMPARE(image.size(), QSize(200, 100));
        QVERIFY(std::isfinite(bare.MapToWorld(QPointF(10, 10)).x));
    }

    void readoutShowsTheCoordinates_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("text");
        // The two trailing spaces belong to the text: a tool's own text is put straight after
        // them.
        QTest::newRow("millimetres") << 0 << QStringLiteral("x: 12.50, y: 7.25 mm  ");
        QTest::newRow("mm per minute") << 1 << QStringLiteral("x: 12.50, y: 7.25 mm  ");
        // 12.5 / 25.4 = 0.492 and 7.25 / 25.4 = 0.285, with three decimals where millimetres have
        // two. Units 5 must read the same, since only its speeds differ.
        QTest::newRow("inches") << 2 << QStringLiteral("x: 0.492, y: 0.285 in  ");
        QTest::newRow("inches, mm speeds") << 5 << QStringLiteral("x: 0.492, y: 0.285 in  ");
    }
    void readoutShowsTheCoordinates()
    {
        QFETCH(int, units);
        QFETCH(QString, text);
        CanvasRig rig;
        GetAppGlobals().units.SetUnits(units);
        rig.canvas->ShowCoordinates(Point2(12.5f, 7.25f));
        QCOMPARE(rig.host.coordinates, text);
    }

    void readoutSnapsUnlessCtrlIsHeld()
    {
        CanvasRig rig;
        rig.canvas->UpdateTransform();
        rig.prefs.GridSnap = 1.0f;
        // Widget (301, 201) is world (40.8, 239.2) at 0.8 mm per pixel.
        rig.canvas->ShowCursorPosition(QPoint(301, 201));
        // Snapping goes to the nearest grid line, not always down: 40.8 rises to 41 while 239.2
        // falls to 239.
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: 41.00, y: 239.00 mm  "));
        rig.held = Qt::ControlModifier;
        rig.canvas->ShowCursorPosition(QPoint(301, 201));
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: 40.80, y: 239.20 mm  "));
        // Grid snapping off: the position as it is.
        rig.held = Qt::NoModifier;
        // No key is held now, so the preference alone must turn snapping off.
        rig.prefs.GridSnapEnabled = false;
        rig.canvas->ShowCursorPosition(QPoint(301, 201));
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: 40.80, y: 239.20 mm  "));
    }

    void readoutCarriesTheToolsText()
    {
        CanvasRig rig;
        rig.canvas->SetTool(3);
        TheToolLog().statusText = true;
        TheToolLog().status = QStringLiteral("Radius 5.00");
        rig.canvas->ShowCoordinates(Point2(1, 2));
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: 1.00, y: 2.00 mm  Radius 5.00"));
        // With this flag the tool's text takes the place of the coordinates instead of following
        // them.
        TheToolLog().statusReplace = true;
        rig.canvas->ShowCoordinates(Point2(1, 2));
        QCOMPARE(rig.host.coordinates, QStringLiteral("Radius 5.00"));
        // A selection change shows the last position again.
        TheToolLog().statusReplace = false;
        // A new text shows that the readout is built again on the selection change and isn't
        // merely left standing.
        TheToolLog().status = QStringLiteral("!");
        rig.canvas->NotifySelectionChanged();
        QCOMPARE(rig.host.coordinates, QStringLiteral("x: 1.00, y: 2.00 mm  !"));
        // The tool set above must hear of the change as well; the entry starts with its number.
        QVERIFY(TheToolLog().calls.contains(QStringLiteral("3:selection")));
    }
};

// Widgets need a running QApplication, which this macro sets up before it runs the tests.
QTEST_MAIN(TestEditWindowView)
#include "tst_editwindowview.moc"
