/*
 * Checks how a bitmap is redrawn through a four-cornered warp. Most tests place a small image made
 * at 10000 dots per metre (10 pixels per mm) in the world, take the warp at rest over its bounds,
 * sometimes move corners, and then inspect the bitmap that ResampleImage returns. Alpha tells
 * drawn pixels (255) from those outside the quadrilateral (0). The area helper, the row workers
 * and the output allocation are also called directly, without a full warp. The bitmaps point to a
 * layer held by the test object, so it has to outlive them.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/geometry/WarpQuad.h"
#include "CoreGui/raster/BitmapResample.h"
#include "CoreGui/raster/ResampleImage.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// The warp at rest over the bitmap's bounds.
WarpQuad RestQuad(BitmapShape& bitmap)
{
    const Rect2 box = bitmap.GetBounds();
    WarpQuad quad;
    quad.originX = box.x;
    quad.originY = box.y;
    quad.width = box.width;
    quad.height = box.height;
    // Called once the origin and size are filled in; tests that need a distorted warp move the
    // corners from here.
    quad.SetRestPosition();
    return quad;
}

// QImage equality also compares the pixel format, so a resampled image has to be brought back to
// 8-bit grey before it can equal its source.
QImage GreyOf(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}
} // namespace

class TestResampleImage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test by its _data suffix and runs the test once per row, so
    // both names and the column names must change together.
    void quadAreaHandlesCrossedCorners_data()
    {
        QTest::addColumn<QList<Point2>>("q");
        QTest::addColumn<double>("area2");
        QTest::newRow("counter-clockwise")
            << QList<Point2>{Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)} << 200.0;
        QTest::newRow("clockwise") << QList<Point2>{Point2(0, 0), Point2(0, 10), Point2(10, 10),
                                                    Point2(10, 0)}
                                   << 200.0;
        // A bow-tie is measured with its first two corners exchanged.
        QTest::newRow("bow-tie") << QList<Point2>{Point2(0, 0), Point2(10, 0), Point2(0, 10), Point2(10, 10)}
                                 << 200.0;
        // Parallel sides of 20 and 10 at height 10 give an area of 150, hence 300 doubled.
        QTest::newRow("trapezoid") << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(15, 10),
                                                    Point2(5, 10)}
                                   << 300.0;
        QTest::newRow("flat") << QList<Point2>{Point2(0, 0), Point2(5, 0), Point2(10, 0), Point2(2, 0)}
                              << 0.0;
    }

    void quadAreaHandlesCrossedCorners()
    {
        QFETCH(QList<Point2>, q);
        QFETCH(double, area2);
        QCOMPARE(QuadDoubleArea(q[0], q[1], q[2], q[3]), area2);
    }

    void restWarpKeepsTheImage()
    {
        const QImage image = GreyNoise(64, 48, 5, 10000);
        auto bitmap = PlacedBitmap(image, XForm::FromTranslation(Point2(40, 25)), &m_layer);
        const Rect2 before = bitmap->GetBounds();
        // Has to exist before the resampling call, whose debug lines are checked at the end.
        MessageCapture log(true);
        std::unique_ptr<BitmapShape> out(ResampleImage(RestQuad(*bitmap), bitmap.get()));
        QVERIFY(out);
        QCOMPARE(out->layer, &m_layer);
        const Rect2 after = out->GetBounds();
        QVERIFY(std::fabs(after.Center().x - before.Center().x) < 0.01f);
        QVERIFY(std::fabs(after.Center().y - before.Center().y) < 0.01f);
        // One pixel is 0.1 mm here, so the width may be off by barely more than one pixel.
        QVERIFY(std::fabs(after.width - before.width) < 0.11f);
        // Points into the returned shape, so it is valid only while that shape lives.
        const QImage* result = out->GetSourceImage();
        QCOMPARE(result->size(), image.size());
        QCOMPARE(GreyOf(*result), image);
        const QStringList lines = log.DebugTexts();
        // 64 x 48 source pixels make 3072.
        QVERIFY(!lines.filter("Src area: 3072").isEmpty());
        QVERIFY(!lines.filter("dstSize: 64 x 48").isEmpty());
        // The time varies from run to run, so only the form of the line is checked.
        QVERIFY(!lines.filter(QRegularExpression("^uSec: \\d+$")).isEmpty());
    }

    void quarterTurnedBitmapIsResampled()
    {
        // Turned a quarter, the image's top edge runs along y: each output
        // pixel must still find its source pixel.
        const QImage image = GreyNoise(40, 30, 8, 10000);
        auto bitmap = PlacedBitmap(image, Rotation(90, 10, 10), &m_layer);
        std::unique_ptr<BitmapShape> out(ResampleImage(RestQuad(*bitmap), bitmap.get()));
        QVERIFY(out);
        const QImage result = GreyOf(*out->GetSourceImage());
        QCOMPARE(result.size(), QSize(30, 40));
        // Output pixel (X, Y) lies at world (x0 + X / 10, y0 + Y / 10); a turn
        // by +90 degrees took source (x, y) there with X = 29 - y, Y = x.
        int same = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (result.pixelColor(29 - y, x).value() == image.pixelColor(x, y).value())
                    ++same;
        // Every pixel must match exactly: source (0, 0) is looked up at output (29, 0), and source
        // (39, 29) at (0, 39).
        QCOMPARE(same, 40 * 30);
    }

    void skewedWarpFillsAQuadrilateral()
    {
        const QImage image(50, 50, QImage::Format_Grayscale8);
        // A QImage built from a size alone has uninitialised pixels, so the copy is filled before
        // use.
        QImage black = image;
        black.fill(0);
        black.setDotsPerMeterX(10000);
        black.setDotsPerMeterY(10000);
        auto bitmap = PlacedBitmap(black, XForm(), &m_layer);
        WarpQuad quad = RestQuad(*bitmap);
        // Pull the top right corner out: a quadrilateral with a slanted edge.
        quad.c3 += Point2(5, 5);
        std::unique_ptr<BitmapShape> out(ResampleImage(quad, bitmap.get()));
        QVERIFY(out);
        const QImage* result = out->GetSourceImage();
        // The quadrilateral covers 50 mm^2 of a 10 x 10 mm box: about the
        // source's 2500 pixels are drawn, the rest stays transparent.
        const int w = result->width();
        const int h = result->height();
        // 2500 pixels over 50 mm^2 is 50 per mm^2, or about 7.07 per mm, so the 10 mm box comes
        // out about 71 pixels wide.
        QVERIFY(std::abs(w - 71) <= 1 && std::abs(h - 71) <= 1);
        int opaque = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qAlpha(result->pixel(x, y)) == 255)
                    ++opaque;
        QVERIFY2(std::abs(opaque - 2500) < 125, qPrintable(QString::number(opaque)));
        QCOMPARE(qAlpha(result->pixel(1, 1)), 255);
        QCOMPARE(qAlpha(result->pixel(w - 1, 0)), 0);
        QCOMPARE(qAlpha(result->pixel(0, h - 1)), 0);
        // The pulled corner reaches (10, 10) from the box's origin; the point near (8, 8) is drawn
        // only if the warp follows it.
        QCOMPARE(qAlpha(result->pixel(w * 8 / 10, h * 8 / 10)), 255);
    }

    void bowTieStillWarps()
    {
        // The bottom corners exchanged: the quadrilateral's edges cross.
        auto bitmap = PlacedBitmap(GreyNoise(30, 30, 2, 10000), XForm(), &m_layer);
        WarpQuad quad = RestQuad(*bitmap);
        std::swap(quad.c0, quad.c2);
        std::unique_ptr<BitmapShape> out(ResampleImage(quad, bitmap.get()));
        QVERIFY(out);
        const QImage* result = out->GetSourceImage();
        // The crossed corners still span the same 3 x 3 mm box, and the size shows that the
        // density stays at 10 pixels per mm.
        QCOMPARE(result->size(), QSize(30, 30));
        int opaque = 0;
        for (int y = 0; y < result->height(); ++y)
            for (int x = 0; x < result->width(); ++x)
                opaque += qAlpha(result->pixel(x, y)) == 255 ? 1 : 0;
        QVERIFY(opaque > 100);
    }

    void workersShareRowsWithoutChangingTheResult()
    {
        const QImage source = GreyNoise(80, 60, 4, 10000).convertToFormat(QImage::Format_ARGB32);
        const Point2 corners[4] = {Point2(3, 5), Point2(90, 12), Point2(70, 66), Point2(8, 50)};
        QImage one(100, 70, QImage::Format_ARGB32);
        one.fill(0);
        // Copied after the fill, so both targets start out fully transparent and can differ only
        // through the worker count.
        QImage four = one.copy();
        WarpResample(source, one, corners, 1);
        WarpResample(source, four, corners, 4);
        QCOMPARE(four, one);
        QCOMPARE(qAlpha(one.pixel(50, 35)), 255);
        // The lowest and highest corner values are x = 3 and y = 66, so (1, 68) lies outside and
        // keeps its initial zero.
        QCOMPARE(qAlpha(one.pixel(1, 68)), 0);
    }

    void emptyBitmapGivesNothing()
    {
        BitmapShape blank;
        WarpQuad quad;
        // The warp itself has a real size, which leaves the blank bitmap as the reason for the
        // null result.
        quad.width = quad.height = 10;
        quad.SetRestPosition();
        QVERIFY(!ResampleImage(quad, &blank));
        // A box only 0.01 wide gives a null image, although its height is 5.
        QVERIFY(AllocateResampleOutput(10.0, Rect2(0, 0, 0.01f, 5)).isNull());
    }

private:
    AppPrefsScope m_prefs;
    // Shared by the tests' bitmaps through a plain pointer; restWarpKeepsTheImage checks that the
    // result carries the same one.
    CutSetting m_layer;
};

QTEST_MAIN(TestResampleImage)
#include "tst_resampleimage.moc"
