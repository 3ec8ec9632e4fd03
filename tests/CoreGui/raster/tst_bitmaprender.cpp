/*
 * Renders small sets of shapes to an image and checks its size, format, pixel colours and
 * coverage. Nearly every test builds shapes on layers, calls RenderShapesToBitmap with a
 * BitmapRenderSettings and samples pixels far enough from edges that antialiasing does not matter.
 * The settings object carries data both ways: style and colour choice go in, while bounds,
 * rectangles and layer buckets are read back after the call. The expected numbers rest on a
 * default resolution of 10 pixels per millimetre, with row 0 at the top of the design. Preferences
 * reach the renderer through a pointer to a member of the fixture, so a test can change them
 * between two renders.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/raster/BitmapRender.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace
{
// A line, a fill and an image layer, each with its own colour.
struct Layers
{
    // The line member keeps the type of a fresh CutSetting, so it stands for an outline layer. The
    // image member keeps its default colour, as the picture test reads pixels of the bitmap
    // itself.
    Layers()
    {
        fill.SubLayers().first().type = CutType_Fill;
        image.SubLayers().first().type = CutType_Image;
        line.layer->color = QColor(255, 0, 0);
        fill.layer->color = QColor(0, 0, 255);
    }
    CutSetting line, fill, image;
};

// Pixels of the area that are not fully transparent.
int Inked(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside the area, hence the <= in
    // both loops. QRect(0, 0, 100, 1) has bottom() 0 and scans one row of 100 pixels. The area
    // must lie inside the image.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                ++count;
    return count;
}

// Expected colour of a shape on a layer while useLayerColours is off. It is opaque, and QColor
// equality includes alpha, so comparing a pixel with it also proves full coverage.
const QColor Grey(127, 127, 127);

// The colour of a line drawn through pixel centres, up to the rounding of
// its antialiased edge.
bool LineColour(const QColor& got, const QColor& expected)
{
    // Alpha may fall a little short of 255 because the pen's edge is antialiased. The colour
    // channels get a slack of 2 each, enough for rounding but far too little to confuse red,
    // yellow and grey.
    return got.alpha() > 240 && std::abs(got.red() - expected.red()) <= 2 &&
           std::abs(got.green() - expected.green()) <= 2 && std::abs(got.blue() - expected.blue()) <= 2;
}
} // namespace

// Fixture for the renderer. The layer tables live for the whole run, while the preferences are
// renewed around each test function and each data row.
class TestBitmapRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { InitLayerTables(); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init()
    {
        // Starts from default preferences again, so that mirror flags set by one test cannot turn
        // the picture of the next.
        m_prefs = AppPrefs();
        m_prefs.DisplayTolerance = 0.5f;
        // The address is handed over, not a value: topOfTheDesignIsRowZero changes m_prefs after
        // this call and expects the next render to follow.
        SetAppPrefs(&m_prefs);
    }
    // Qt Test runs this after a failed test as well, so the pointer to m_prefs is withdrawn in
    // either case.
    void cleanup() { SetAppPrefs(nullptr); }

    void sizeFollowsTheResolution()
    {
        Layers layers;
        // An open L along the bottom and right edges. It spans 100 x 50 units, which at 10 pixels
        // per unit gives 1000 x 500, and leaves the middle of the image empty.
        std::unique_ptr<PathShape> corner(
            MakePolyline({Point2(0, 0), Point2(100, 0), Point2(100, 50)}, false, &layers.line));
        BitmapRenderSettings settings;
        const QImage image = RenderShapesToBitmap(settings, {corner.get()});
        QCOMPARE(image.size(), QSize(1000, 500));
        // 10 pixels per millimetre are 10000 per metre, the unit in which QImage stores its
        // resolution.
        QCOMPARE(image.dotsPerMeterX(), 10000);
        QCOMPARE(image.dotsPerMeterY(), 10000);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        // pixel() returns the raw value, so this fixes the colour of empty pixels too: transparent
        // white, not transparent black.
        QCOMPARE(image.pixel(500, 250), qRgba(255, 255, 255, 0));
        // The call writes its geometry into the settings. The first two rectangles are in world
        // units and imageRect is in pixels, ten times as large.
        QCOMPARE(settings.bounds, Rect2(0, 0, 100, 50));
        QCOMPARE(settings.worldRect, Rect2(0, 0, 100, 50));
        QCOMPARE(settings.imageRect, Rect2(0, 0, 1000, 500));
    }

    void largeImagesUseHalfTheMemory()
    {
        Layers layers;
        // 409.55 and 409.65 units come out as 4096 and 4097 pixels, just past a 4096 x 4096
        // square. At two bytes per pixel the image takes about 33.6 MB, where ARGB32 would need
        // about 67.1 MB.
        std::unique_ptr<PathShape> diagonal(
            MakePolyline({Point2(0, 0), Point2(409.55f, 409.65f)}, false, &layers.line));
        BitmapRenderSettings settings;
        const QImage image = RenderShapesToBitmap(settings, {diagonal.get()});
        QCOMPARE(image.size(), QSize(4096, 4097));
        QCOMPARE(image.format(), QImage::Format_ARGB4444_Premultiplied);
    }

    void topOfTheDesignIsRowZero()
    {
        // A marker at the top left and a square at the bottom right: the
        // bounds are x 1..19, y 1..9, 180 x 80 pixels.
        Layers layers;
        // The marker covers x 1..3 and y 7..9. Measured from the left bound 1 and the top bound 9
        // it fills columns and rows 0..19, so pixel (10, 10) is at its middle.
        std::unique_ptr<PathShape> marker(MakeSquare(1, 7, 2, &layers.fill));
        std::unique_ptr<PathShape> other(MakeSquare(17, 1, 2, &layers.fill));
        BitmapRenderSettings settings;
        settings.style = BitmapRenderSettings::Style_Filled;
        const QImage image = RenderShapesToBitmap(settings, {marker.get(), other.get()});
        QCOMPARE(image.size(), QSize(180, 80));
        QCOMPARE(image.pixelColor(10, 10), Grey);
        // The two other corners must be empty. Without these checks a picture filled from edge to
        // edge would pass.
        QCOMPARE(image.pixelColor(10, 70).alpha(), 0);
        QCOMPARE(image.pixelColor(170, 70), Grey);
        QCOMPARE(image.pixelColor(170, 10).alpha(), 0);

        // With the device view mirrored in y, world y runs down the rows.
        m_prefs.DeviceMirrorY = true;
        // The marker's middle is at y = 8, which is 7 units above the lower bound, so it now lands
        // on row 70 while its column stays 10.
        const QImage mirrored = RenderShapesToBitmap(settings, {marker.get(), other.get()});
        QCOMPARE(mirrored.pixelColor(10, 70), Grey);
        QCOMPARE(mirrored.pixelColor(10, 10).alpha(), 0);
        m_prefs.DeviceMirrorX = true;
        m_prefs.DeviceMirrorY = false;
        // Mirrored in x alone, the marker's middle at x = 2 lies 17 units from the right bound 19.
        // That gives column 170, and the row is 10 again.
        const QImage turned = RenderShapesToBitmap(settings, {marker.get(), other.get()});
        QCOMPARE(turned.pixelColor(170, 10), Grey);
    }

    void openPathsByStyle_data()
    {
        // The styles are cast to int because QFETCH must ask for exactly the type the column was
        // declared with.
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("lineDrawn");
        QTest::newRow("outlines") << int(BitmapRenderSettings::Style_Outlines) << true;
        QTest::newRow("filled silhouettes") << int(BitmapRenderSettings::Style_Filled) << false;
        QTest::newRow("by layer") << int(BitmapRenderSettings::Style_ByLayer) << true;
    }

    void openPathsByStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, lineDrawn);
        // A closed square and an open line on a line layer: 200 x 100 pixels.
        Layers layers;
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10, &layers.line));
        // The line runs along y = 5 from column 120 to 200, clear of the square, which ends at
        // column 100. The two can therefore be sampled apart.
        std::unique_ptr<PathShape> open(MakePolyline({Point2(12, 5), Point2(20, 5)}, false, &layers.line));
        BitmapRenderSettings settings;
        settings.style = style;
        const QImage image = RenderShapesToBitmap(settings, {square.get(), open.get()});
        QCOMPARE(image.size(), QSize(200, 100));
        // The window covers rows 48 to 52 around the line at row 50. A drawn line inks at least
        // one pixel in each of the 60 columns, and a missing one leaves 0, so 30 separates the
        // cases whatever the antialiasing does.
        QCOMPARE(Inked(image, QRect(130, 48, 60, 5)) > 30, lineDrawn);
        // The square is filled only as a silhouette; its edge always shows.
        QCOMPARE(image.pixelColor(50, 50).alpha() > 0, style == BitmapRenderSettings::Style_Filled);
        // The top row of the square is 100 pixels wide; a few missing at the corners are
        // tolerated.
        QVERIFY(Inked(image, QRect(0, 0, 100, 1)) > 90);
    }

    void fillLayersAreFilledInEveryLayerStyle()
    {
        Layers layers;
        std::unique_ptr<PathShape> ring(MakeSquare(0, 0, 10, &layers.fill));
        std::unique_ptr<PathShape> hole(MakeSquare(3, 3, 4, &layers.fill));
        // Puts both contours into one path, which is what lets the inner one cut a hole. The inner
        // square 3..7 becomes pixels 30..70, so (15, 15) lies in the ring and (50, 50) in the
        // hole.
        ring->Append(*hole);
        BitmapRenderSettings settings;
        settings.style = BitmapRenderSettings::Style_ByLayer;
        settings.useLayerColours = 1;
        const QImage image = RenderShapesToBitmap(settings, {ring.get()});
        QCOMPARE(image.pixelColor(15, 15), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(50, 50).alpha(), 0); // the hole, even-odd
    }

    void layersPaintInPriorityOrder_data()
    {
        QTest::addColumn<int>("redPriority");
        QTest::addColumn<int>("greenPriority");
        QTest::addColumn<QColor>("onTop");
        // The layer with the larger priority number is painted later and so ends up on top.
        QTest::newRow("red later") << 5 << 1 << QColor(255, 0, 0);
        QTest::newRow("green later") << 1 << 5 << QColor(0, 255, 0);
    }

    void layersPaintInPriorityOrder()
    {
        QFETCH(int, redPriority);
        QFETCH(int, greenPriority);
        QFETCH(QColor, onTop);
        CutSetting first, second;
        first.SubLayers().first().type = CutType_Fill;
        second.SubLayers().first().type = CutType_Fill;
        first.layer->color = QColor(255, 0, 0);
        second.layer->color = QColor(0, 255, 0);
        first.priority = redPriority;
        second.priority = greenPriority;
        std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10, &first));
        // The squares overlap for x 5..10, which is pixels 50..100, and the sample at (75, 50)
        // lies in the middle of that strip.
        std::unique_ptr<PathShape> b(MakeSquare(5, 0, 10, &second));
        BitmapRenderSettings settings;
        settings.style = BitmapRenderSettings::Style_ByLayer;
        settings.useLayerColours = 1;
        // Red comes first in the list in both rows, so in the row where red ends on top the list
        // order alone would give the wrong colour.
        const QImage image = RenderShapesToBitmap(settings, {a.get(), b.get()});
        QCOMPARE(image.pixelColor(75, 50), onTop);
        QCOMPARE(settings.layers.size(), 2);
        // The buckets are left sorted in painting order, lowest priority first, and one of the
        // layers has priority 1 in either row.
        QCOMPARE(settings.layers.first().layer->priority, 1);
    }

    void pensFollowLayerAndVisibility()
    {
        Layers layers;
        CutSetting hidden;
        hidden.hide = true;
        // The hidden frame is not inked but still counts in the bounds, which makes the image 100
        // x 100. The line at y = 3.05 then lies (10 - 3.05) x 10 = 69.5 pixels down, the centre of
        // row 69, and the one at 7.05 at 29.5.
        std::unique_ptr<PathShape> frame(MakeSquare(0, 0, 10, &hidden));
        // Made without a layer. It must stay yellow in both colour modes, as there is no layer
        // colour to take.
        std::unique_ptr<PathShape> loose(MakePolyline({Point2(1, 3.05f), Point2(9, 3.05f)}, false));
        std::unique_ptr<PathShape> onLayer(
            MakePolyline({Point2(1, 7.05f), Point2(9, 7.05f)}, false, &layers.line));
        BitmapRenderSettings settings;
        const QList<Shape*> shapes{frame.get(), loose.get(), onLayer.get()};
        QImage image = RenderShapesToBitmap(settings, shapes);
        QCOMPARE(Inked(image, QRect(0, 0, 100, 2)), 0); // hidden frame
        // Lines through pixel centres: rows 69 and 29.
        QVERIFY(LineColour(image.pixelColor(50, 69), QColor(255, 255, 0))); // no layer: yellow
        QVERIFY(LineColour(image.pixelColor(50, 29), Grey));
        settings.useLayerColours = 1;
        // The same settings object is used again with one flag changed, so results left in it by
        // the first render must not disturb the second.
        image = RenderShapesToBitmap(settings, shapes);
        QVERIFY(LineColour(image.pixelColor(50, 29), QColor(255, 0, 0)));
        QVERIFY(LineColour(image.pixelColor(50, 69), QColor(255, 255, 0)));
    }

    void bitmapsAreDrawnAsPictures_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("outlines") << int(BitmapRenderSettings::Style_Outlines);
        QTest::newRow("filled silhouettes") << int(BitmapRenderSettings::Style_Filled);
        QTest::newRow("by layer") << int(BitmapRenderSettings::Style_ByLayer);
    }

    void bitmapsAreDrawnAsPictures()
    {
        QFETCH(int, style);
        Layers layers;
        // 20 x 10 pixels at 10 per millimetre; stored row 0 (black) lies on
        // the bottom edge of the placed bitmap.
        QImage picture(20, 10, QImage::Format_Grayscale8);
        // The white fill has to come before the black row. Grayscale8 holds one byte per pixel, so
        // 20 bytes cover the row exactly.
        picture.fill(255);
        std::memset(picture.scanLine(0), 0, 20);
        // At 10 pixels per millimetre the picture measures 2 x 1 mm. The renderer works at the
        // same resolution, so one source pixel becomes one image pixel and the colours can be
        // compared exactly.
        picture.setDotsPerMeterX(10000);
        picture.setDotsPerMeterY(10000);
        BitmapShape bitmap;
        bitmap.layer = &layers.image;
        QVERIFY(bitmap.SetImage(picture, false, false, false));
        bitmap.SetTransform(XForm::FromTranslation(Point2(5, 5)));
        BitmapRenderSettings settings;
        settings.style = style;
        const QImage image = RenderShapesToBitmap(settings, {&bitmap});
        QCOMPARE(image.size(), QSize(20, 10));
        // Stored row 0 turns up in the last row, so the picture is flipped vertically on its way
        // into the image.
        QCOMPARE(image.pixelColor(10, 9), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(10, 2), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(10, 2).alpha(), 255);
    }

    void arrayCopiesAreDrawnOnce()
    {
        Layers layers;
        std::unique_ptr<PathShape> source(MakeSquare(0, 0, 2, &layers.line));
        ArrayShape array;
        array.SetSources({source.get()});
        // Squares 2 wide with a space of 1 sit at x 0..2, 3..5 and 6..8, which gives a width of 8
        // units or 80 pixels.
        array.grid.numCols = 3;
        array.grid.colSpace = 1;
        array.InvalidateGeometry();
        BitmapRenderSettings settings;
        QImage image = RenderShapesToBitmap(settings, {source.get(), &array});
        QCOMPARE(image.size(), QSize(80, 20));
        // The source itself and the second and third copies.
        QCOMPARE(BitmapRenderSettings::shapesDrawn, qint64(3));
        // The second copy covers columns 30..49 and the third 60..79. More than 15 inked pixels
        // out of 20 show its top edge.
        QVERIFY(Inked(image, QRect(30, 0, 20, 1)) > 15);
        QVERIFY(Inked(image, QRect(60, 0, 20, 1)) > 15);
        // An array whose sources are not drawn brings nothing of its own.
        image = RenderShapesToBitmap(settings, {&array});
        // The counter is static but starts again with each render: it reads 0 here after the 3 of
        // the render before.
        QCOMPARE(BitmapRenderSettings::shapesDrawn, qint64(0));
        QCOMPARE(Inked(image, image.rect()), 0);
        // By layer the copies go into the layer's bucket.
        settings.style = BitmapRenderSettings::Style_ByLayer;
        image = RenderShapesToBitmap(settings, {source.get(), &array});
        QCOMPARE(settings.layers.size(), 1);
        QCOMPARE(settings.layers.first().shapes.size(), 3);
        QVERIFY(Inked(image, QRect(60, 0, 20, 1)) > 15);
    }

    void groupsAreEntered()
    {
        Layers layers;
        auto* inner = new GroupShape;
        // No unique_ptr holds the children; each is handed to its parent group when it is added.
        inner->AddChild(MakeSquare(0, 0, 2, &layers.fill), true);
        GroupShape group;
        group.AddChild(inner, true);
        group.AddChild(MakeSquare(8, 0, 2, &layers.fill), true);
        // The image begins at the bounds of the content, so moving the group by (100, 100) changes
        // neither the size nor the pixel positions.
        group.SetTransform(XForm::FromTranslation(Point2(100, 100)));
        BitmapRenderSettings settings;
        settings.style = BitmapRenderSettings::Style_Filled;
        const QImage image = RenderShapesToBitmap(settings, {&group});
        QCOMPARE(image.size(), QSize(100, 20));
        QCOMPARE(image.pixelColor(10, 10), Grey);
        QCOMPARE(image.pixelColor(90, 10), Grey);
        // Halfway between the nested square, columns 0..19, and the direct child, columns 80..99.
        QCOMPARE(image.pixelColor(50, 10).alpha(), 0);
    }

    void bucketsFlagNestedShapesAndOrderEqualPrioritiesByFirstShape()
    {
        CutSetting early, laterA, laterB;
        early.priority = 0;
        laterA.priority = 1;
        laterB.priority = 1;
        std::unique_ptr<PathShape> topB(MakeSquare(0, 0, 2, &laterB));
        GroupShape group;
        group.AddChild(MakeSquare(4, 0, 2, &laterA), true);
        std::unique_ptr<PathShape> topEarly(MakeSquare(8, 0, 2, &early));
        std::unique_ptr<PathShape> source(MakeSquare(12, 0, 2, &laterB));
        ArrayShape array;
        array.SetSources({source.get()});
        array.grid.numCols = 2;
        array.grid.colSpace = 1;
        array.InvalidateGeometry();

        BitmapRenderSettings settings;
        // Calls the collecting step on its own, with an identity transform and no flags to start
        // from. The layers are met in the order laterB, laterA, early, so the list has to be
        // sorted to come out right.
        CollectLayerBuckets(settings, {topB.get(), &group, topEarly.get(), source.get(), &array}, XForm(), 0);

        // Ascending priority; of the two layers at priority 1 the one whose
        // shape came first goes first, and neither is lost.
        QCOMPARE(settings.layers.size(), 3);
        QCOMPARE(settings.layers.at(0).layer, &early);
        QCOMPARE(settings.layers.at(1).layer, &laterB);
        QCOMPARE(settings.layers.at(2).layer, &laterA);
        // Shapes met at the top have no flag; through a group or an array
        // copy they carry the nested bit (value 2) and nothing else.
        QCOMPARE(settings.layers.at(0).flags, (QList<quint32>{0}));
        QCOMPARE(settings.layers.at(1).shapes.size(), 3); // top, array source, its copy
        // Flags run parallel to the shapes of a bucket: entry i describes shape i.
        QCOMPARE(settings.layers.at(1).flags, (QList<quint32>{0, 0, 2}));
        QCOMPARE(settings.layers.at(2).flags, (QList<quint32>{2}));
    }

    void renderBitmapPlacesTheImage()
    {
        // An outlined frame 30..40 x 20..30 with a filled marker at its top left.
        Layers layers;
        std::unique_ptr<PathShape> frame(MakeSquare(30, 20, 10, &layers.line));
        // The marker spans x 31..32 and y 28..29, so its middle is 1.5 units from the left and 8.5
        // above the bottom of the frame.
        std::unique_ptr<PathShape> marker(MakeSquare(31, 28, 1, &layers.fill));
        BitmapRenderSettings settings;
        settings.style = BitmapRenderSettings::Style_ByLayer;
        // The result is a new shape owned by the caller. The last argument is the number of the
        // layer it is put on.
        std::unique_ptr<BitmapShape> bitmap(ConvertShapesToBitmap(settings, {frame.get(), marker.get()}, 1));
        QVERIFY(bitmap);
        QCOMPARE(bitmap->layer, GetCutSetting(1, true));
        QVERIFY(bitmap->StoreImageData);
        const Rect2 bounds = bitmap->GetBounds();
        QVERIFY2(std::fabs(bounds.x - 30) < 1e-3f && std::fabs(bounds.y - 20) < 1e-3f,
                 qPrintable(PointText(Point2(bounds.x, bounds.y))));
        // One pixel is 0.1 units wide, so the size may be off by a tenth of a pixel.
        QVERIFY(std::fabs(bounds.width - 10) < 0.01f && std::fabs(bounds.height - 10) < 0.01f);
        // The image is kept in the canvas orientation, the top of the design
        // in its last rows, like an image read from a file.
        const QImage* stored = bitmap->GetSourceImage();
        QCOMPARE(stored->size(), QSize(100, 100));
        // 8.5 units above the bottom is row 85 when rows run upwards. Row 15, where
        // RenderShapesToBitmap would have shown the marker, must be empty, and so must the middle
        // of the unfilled frame.
        QCOMPARE(stored->pixelColor(15, 85).alpha(), 255);
        QCOMPARE(stored->pixelColor(15, 15).alpha(), 0);
        QCOMPARE(stored->pixelColor(50, 50).alpha(), 0);
    }

    void nothingToDrawGivesNoImage()
    {
        // Must exist before the calls, since it collects what they log. Each of the two failing
        // calls writes the message once.
        MessageCapture log(true);
        BitmapRenderSettings settings;
        QVERIFY(RenderShapesToBitmap(settings, {}).isNull());
        QVERIFY(!ConvertShapesToBitmap(settings, {}, 0));
        QCOMPARE(log.DebugTexts().count("Unable to create bitmap buffer"), 2);
    }

private:
    // A member rather than a local in init(), because the pointer given to SetAppPrefs has to stay
    // valid while the test runs.
    AppPrefs m_prefs;
};

QTEST_MAIN(TestBitmapRender)
#include "tst_bitmaprender.moc"
