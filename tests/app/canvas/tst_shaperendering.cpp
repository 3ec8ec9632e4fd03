// The document's shapes on the canvas, read back from grab() and from the
// frame counters: hidden and output-off layers, selection dashes, array
// copies, level of detail, curve flattening, bitmaps and the fill preview.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "support/CanvasFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
bool Near(const QColor& c, int r, int g, int b, int tolerance = 2)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

QString Name(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The pixel with the least green within one pixel of `at`: a red line's.
QColor ReddestNear(const QImage& frame, QPoint at)
{
    QColor best = frame.pixelColor(at);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
        {
            const QColor c = frame.pixelColor(at + QPoint(dx, dy));
            if (c.green() < best.green())
                best = c;
        }
    return best;
}

int CountPixels(const QImage& frame, const QRect& area, const std::function<bool(const QColor&)>& test)
{
    int n = 0;
    const QRect inside = area.intersected(frame.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += test(frame.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool Reddish(const QColor& c)
{
    return c.red() > c.green() + 40;
}

// On and off runs along row y from x0 to x1, without the first and last run
// (they may be cut by the ends of the line).
void Runs(const QImage& frame, int y, int x0, int x1, QList<int>& on, QList<int>& off)
{
    QList<QPair<bool, int>> runs;
    for (int x = x0; x <= x1; ++x)
    {
        // The row of an aliased line may be either side of `y`.
        const bool lit = Reddish(frame.pixelColor(x, y - 1)) || Reddish(frame.pixelColor(x, y)) ||
                         Reddish(frame.pixelColor(x, y + 1));
        if (runs.isEmpty() || runs.last().first != lit)
            runs.append({lit, 1});
        else
            ++runs.last().second;
    }
    for (qsizetype i = 1; i + 1 < runs.size(); ++i)
        (runs[i].first ? on : off).append(runs[i].second);
}

PathShape* Line(const Point2& a, const Point2& b, CutSetting* layer)
{
    return MakePolyline({a, b}, false, layer);
}

// A cubic from a to b with its handles at the thirds of the chord.
PathShape* StraightCubic(const Point2& a, const Point2& b, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    const Point2 d = b - a;
    path->verts.Append(PathVertex(a, a + d / 3.0f, a));
    path->verts.Append(PathVertex(b, b, a + d * (2.0f / 3.0f)));
    path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    return path;
}

// A bitmap of one colour, 100 x 100 pixels, centred on `centre`.
BitmapShape* ColourBitmap(const QColor& colour, const Point2& centre, CutSetting* layer)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(2000); // 0.5 mm per pixel: 50 mm wide
    image.setDotsPerMeterY(2000);
    auto* bitmap = new BitmapShape;
    bitmap->layer = layer;
    bitmap->SetImage(image, false, true, false);
    bitmap->SetTransform(XForm::FromTranslation(centre));
    return bitmap;
}
} // namespace

class TestShapeRendering : public QObject
{
    Q_OBJECT

private slots:
    void hiddenLayersDrawNothing_data()
    {
        QTest::addColumn<bool>("filled");
        QTest::newRow("outlines") << false;
        QTest::newRow("fill preview") << true;
    }
    void hiddenLayersDrawNothing()
    {
        QFETCH(bool, filled);
        auto layer = MakeLayer(QColor(255, 0, 0), 1, filled ? CutType_Fill : CutType_Line);
        auto images = MakeLayer(QColor(0, 0, 255), 2, CutType_Image);
        CanvasRig rig;
        rig.prefs.FilledView = filled;
        rig.prefs.Antialiasing = false;
        rig.document.Add(MakeSquare(100, 100, 50, layer.get()));
        rig.document.Add(ColourBitmap(QColor(0, 0, 255), Point2(300, 200), images.get()));
        // Square (375..437, 312..375); bitmap (594..656, 219..281).
        const QRect square(370, 307, 72, 72);
        const QRect bitmap(590, 215, 70, 70);
        auto blue = [](const QColor& c) { return c.blue() > c.red() + 100; };
        QImage frame = rig.Frame();
        QVERIFY(CountPixels(frame, square, Reddish) > 100);
        QVERIFY(CountPixels(frame, bitmap, blue) > 1000);
        layer->hide = true;
        images->hide = true;
        frame = rig.Frame();
        QCOMPARE(CountPixels(frame, square, Reddish), 0);
        QCOMPARE(CountPixels(frame, bitmap, blue), 0);
        QCOMPARE(FrameCounters.points, 0);
    }

    void outputOffFadesTowardTheBackground()
    {
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        auto fill = MakeLayer(QColor(255, 0, 0), 2, CutType_Fill);
        auto images = MakeLayer(QColor(0, 0, 255), 3, CutType_Image);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        rig.document.Add(MakeSquare(100, 100, 50, layer.get()));
        rig.document.Add(MakeSquare(100, 250, 50, fill.get()));
        rig.document.Add(ColourBitmap(QColor(0, 0, 255), Point2(300, 200), images.get()));
        // A point on the first square's bottom edge, inside the second
        // square, inside the bitmap (between grid lines).
        const QPoint edge(406, 375);
        const QPoint inFill(406, 160);
        const QPoint inBitmap(606, 244);
        QImage frame = rig.Frame();
        QVERIFY2(Near(ReddestNear(frame, edge), 255, 0, 0), qPrintable(Name(ReddestNear(frame, edge))));
        QVERIFY2(Near(frame.pixelColor(inBitmap), 0, 0, 255), qPrintable(Name(frame.pixelColor(inBitmap))));

        layer->doOutput = false;
        fill->doOutput = false;
        images->doOutput = false;
        frame = rig.Frame();
        // A third of the colour over two thirds of 248.
        QVERIFY2(Near(ReddestNear(frame, edge), 250, 165, 165, 0), qPrintable(Name(ReddestNear(frame, edge))));
        // The bitmap at opacity 0.2.
        QVERIFY2(Near(frame.pixelColor(inBitmap), 198, 198, 249), qPrintable(Name(frame.pixelColor(inBitmap))));

        // The fill preview fades the fill colour the same way.
        rig.prefs.FilledView = true;
        frame = rig.Frame();
        QVERIFY2(Near(frame.pixelColor(inFill), 250, 165, 165, 0), qPrintable(Name(frame.pixelColor(inFill))));
        fill->doOutput = true;
        frame = rig.Frame();
        QVERIFY2(Near(frame.pixelColor(inFill), 255, 0, 0, 0), qPrintable(Name(frame.pixelColor(inFill))));
    }

    void selectionDashes_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("top level") << false;
        QTest::newRow("in a group") << true;
    }
    void selectionDashes()
    {
        QFETCH(bool, grouped);
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        rig.prefs.GridShade = 255;
        // From (300, 249.6) to (700, 249.6) on the screen.
        PathShape* line = Line(Point2(40, 200.3f), Point2(360, 200.3f), layer.get());
        Shape* selected = line;
        if (grouped)
        {
            auto* group = new GroupShape;
            group->AddChild(line, true);
            selected = group;
        }
        rig.document.Add(selected);
        QImage frame = rig.Frame();
        QList<int> on;
        QList<int> off;
        Runs(frame, 250, 300, 700, on, off);
        QVERIFY(on.isEmpty() && off.isEmpty()); // not selected: one solid run

        rig.document.selection.SetSelection({selected});
        frame = rig.Frame();
        Runs(frame, 250, 300, 700, on, off);
        QVERIFY(on.size() > 20);
        int longRuns = 0;
        int shortRuns = 0;
        for (int n : on)
        {
            QVERIFY2((n >= 7 && n <= 8) || (n >= 2 && n <= 3), qPrintable(QString::number(n)));
            (n >= 7 ? longRuns : shortRuns) += 1;
        }
        for (int n : off)
            QVERIFY2(n >= 2 && n <= 3, qPrintable(QString::number(n)));
        if (!grouped)
        {
            // 7.5 on, 2.5 off.
            QCOMPARE(shortRuns, 0);
        }
        else
        {
            // 7.5 on, then two 2.5 dots, each 2.5 apart.
            QVERIFY2(std::abs(shortRuns - 2 * longRuns) <= 2,
                     qPrintable(QStringLiteral("%1 long, %2 short").arg(longRuns).arg(shortRuns)));
        }
    }

    void arrayCopiesDrawWithTheCopyOverlay()
    {
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        rig.prefs.GridShade = 255;
        rig.canvas->SetView(2.0f, Point2(200, 150));
        // Source (100, 100) to (120, 120); copies 30 mm to the right, twice.
        Shape* source = rig.document.Add(MakeSquare(100, 100, 20, layer.get()));
        auto* array = new ArrayShape;
        array->grid.numCols = 3;
        array->grid.colSpace = 10;
        array->SetSources({source});
        rig.document.Add(array);
        const QImage frame = rig.Frame();
        // Once the source, twice each copy (as itself and as the overlay).
        QCOMPARE(FrameCounters.shapes, 5);

        // Along each square's bottom edge (y = 100 mm is screen row 450).
        auto edge = [&](float x0)
        {
            const Point2 a = rig.canvas->MapToScreen(Point2(x0, 100));
            return QRect(int(a.x) + 2, int(a.y) - 1, 45, 3);
        };
        auto black = [](const QColor& c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; };
        const QRect sourceEdge = edge(100);
        QCOMPARE(CountPixels(frame, sourceEdge, black), 0);
        QVERIFY(CountPixels(frame, sourceEdge, Reddish) >= 40);
        for (float x : {130.0f, 160.0f})
        {
            // 20 on, 20 off: black dashes with the red copy between them.
            const int dark = CountPixels(frame, edge(x), black);
            const int red = CountPixels(frame, edge(x), Reddish);
            QVERIFY2(dark >= 20 && red >= 15, qPrintable(QStringLiteral("at %1: %2 black, %3 red").arg(x).arg(dark).arg(red)));
        }
        QCOMPARE(CountPixels(frame, edge(190), Reddish), 0);

        // A dark layer's copies are overlaid in white.
        layer->layer->color = QColor(0, 0, 60); // HSV value 60
        const QImage dark = rig.Frame();
        auto white = [](const QColor& c) { return c.red() > 250 && c.green() > 250 && c.blue() > 250; };
        QVERIFY(CountPixels(dark, edge(130), white) >= 20);
        QCOMPARE(CountPixels(dark, edge(100), white), 0);
    }

    void levelOfDetail_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<qint64>("points");
        // 0.5 mm is 0.625 pixel at zoom 1: one point; at zoom 10, 6.25
        // pixels: a closed polyline of four sides (five points).
        QTest::newRow("under a pixel") << 1.0f << qint64(0);
        QTest::newRow("a few pixels") << 10.0f << qint64(5);
    }
    void levelOfDetail()
    {
        QFETCH(float, zoom);
        QFETCH(qint64, points);
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        rig.prefs.GridShade = 255;
        rig.document.Add(MakeSquare(200, 200, 0.5f, layer.get()));
        rig.canvas->SetView(zoom, Point2(200, 200));
        const QImage frame = rig.Frame();
        QCOMPARE(FrameCounters.shapes, qint64(1));
        QCOMPARE(FrameCounters.points, points);
        const Point2 centre = rig.canvas->MapToScreen(Point2(200.25f, 200.25f));
        QVERIFY(Reddish(ReddestNear(frame, QPoint(int(centre.x), int(centre.y)))) == (zoom == 1.0f));
    }

    void curveFlattening_data()
    {
        QTest::addColumn<float>("tolerance");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("side");
        QTest::addColumn<qint64>("points");
        // At zoom 1, 2 pixels a millimetre: a whole scale step, where curves
        // are flattened exactly as on screen. A straight cubic is flat at
        // once; when its chord is longer than sqrt(2 T) it is still split
        // once: start, three midpoints, end.
        QTest::newRow("long chord") << 1.0f << 1.0f << 80.0f << qint64(5);
        QTest::newRow("long chord, coarse") << 5.0f << 1.0f << 80.0f << qint64(5);
        // 4 x 4 pixels: chord^2 = 32 <= 2 T = 50: one midpoint only.
        QTest::newRow("short chord") << 5.0f << 1.0f << 2.0f << qint64(3);
        // 4.5 x 4.5 pixels at 1.5 pixels a millimetre (chord^2 = 40.5): not
        // split, though it lies between scale steps (flattened for the
        // step's 2^(5/8) = 1.542, 4.63 x 4.63, chord^2 = 42.8).
        QTest::newRow("short chord, between steps") << 5.0f << 0.75f << 3.0f << qint64(3);
        // 4.95 x 4.95 at 1.5 (chord^2 = 49.0), but 5.09 x 5.09 at the
        // step's 1.542 (chord^2 = 51.8 > 50): the step's rounding splits it.
        QTest::newRow("short chord, within the step's rounding") << 5.0f << 0.75f << 3.3f << qint64(5);
    }
    void curveFlattening()
    {
        QFETCH(float, tolerance);
        QFETCH(float, zoom);
        QFETCH(float, side);
        QFETCH(qint64, points);
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        CanvasRig rig(QSize(1000, 500), Point2(500, 250));
        rig.prefs.DisplayTolerance = tolerance;
        rig.canvas->SetView(zoom, Point2(250, 125));
        rig.document.Add(StraightCubic(Point2(100, 100), Point2(100 + side, 100 + side), layer.get()));
        rig.Frame();
        QCOMPARE(PixelsPerMm, 2.0f * zoom);
        QCOMPARE(FrameCounters.points, points);
    }

    void curvesFollowTheTolerance()
    {
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        CanvasRig rig;
        rig.document.Add(MakeCircle(Point2(200, 200), 100, layer.get()));
        rig.prefs.DisplayTolerance = 1.0f;
        rig.Frame();
        const qint64 fine = FrameCounters.points;
        rig.prefs.DisplayTolerance = 4.0f;
        rig.Frame();
        const qint64 coarse = FrameCounters.points;
        // The midpoint deviation falls by four per split: a tolerance 4
        // times larger (T 16 times) saves one level.
        QVERIFY2(coarse < fine && fine >= 4 * 8, qPrintable(QStringLiteral("%1 / %2").arg(fine).arg(coarse)));
        // A shape outside the view is not visited.
        rig.canvas->SetView(1.0f, Point2(2000, 2000));
        rig.Frame();
        QCOMPARE(FrameCounters.points, qint64(0));
    }

    void bitmapWithoutResolutionDrawsAtItsSize()
    {
        auto images = MakeLayer(QColor(0, 0, 255), 3, CutType_Image);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        auto* bitmap = ColourBitmap(QColor(0, 0, 255), Point2(200, 200), images.get());
        rig.document.Add(bitmap);
        QCOMPARE(bitmap->Width, 50.0f);
        // The image lost its resolution (as read from some files).
        bitmap->finalImage.setDotsPerMeterX(0);
        bitmap->finalImage.setDotsPerMeterY(0);
        QImage frame = rig.Frame();
        // 50 mm at 1.25 pixels per mm: 468.75 to 531.25 around 500.
        QVERIFY(Near(frame.pixelColor(470, 260), 0, 0, 255));
        QVERIFY(Near(frame.pixelColor(529, 240), 0, 0, 255));
        QVERIFY(!Near(frame.pixelColor(466, 260), 0, 0, 255, 40));
        QVERIFY(!Near(frame.pixelColor(533, 240), 0, 0, 255, 40));
        // Zoomed out it draws from a reduced picture, at the same size.
        rig.canvas->SetView(0.2f, Point2(200, 200));
        frame = rig.Frame();
        QVERIFY(Near(frame.pixelColor(500, 250), 0, 0, 255, 40));
    }

    void imageLayersShowOnlyBitmapsWhenFilled()
    {
        auto images = MakeLayer(QColor(255, 0, 0), 3, CutType_Image);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        rig.document.Add(MakeSquare(100, 100, 50, images.get()));
        rig.document.Add(ColourBitmap(QColor(0, 0, 255), Point2(300, 200), images.get()));
        const QRect square(370, 307, 72, 72);
        auto blue = [](const QColor& c) { return c.blue() > c.red() + 100; };
        QImage frame = rig.Frame();
        QVERIFY(CountPixels(frame, square, Reddish) > 100);
        rig.prefs.FilledView = true;
        frame = rig.Frame();
        QCOMPARE(CountPixels(frame, square, Reddish), 0);
        QVERIFY(CountPixels(frame, QRect(590, 215, 70, 70), blue) > 1000);
        QCOMPARE(FrameCounters.shapes, qint64(1));
    }

    void flashingLayerBlinks()
    {
        auto layer = MakeLayer(QColor(255, 0, 0), 1);
        CanvasRig rig;
        rig.prefs.Antialiasing = false;
        rig.document.Add(MakeSquare(100, 100, 50, layer.get()));
        const QPoint edge(406, 375);
        rig.canvas->SetFlashLayer(layer.get(), 3);
        QCOMPARE(rig.Frame().pixelColor(edge), QColor(0, 0, 0)); // odd: black
        rig.canvas->SetFlashLayer(layer.get(), 2);
        QCOMPARE(rig.Frame().pixelColor(edge), QColor(255, 255, 255)); // even: white
        rig.canvas->SetFlashLayer(nullptr, 0);
        QVERIFY(Near(ReddestNear(rig.Frame(), edge), 255, 0, 0));
    }
};

QTEST_MAIN(TestShapeRendering)
#include "tst_shaperendering.moc"
