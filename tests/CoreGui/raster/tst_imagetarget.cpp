/*
 * Checks how MakeImageTarget turns a bitmap shape and its layer settings into a pixel grid at a
 * given interval. Each test sets up the layer first, then builds the bitmap on it, makes the
 * target and reads image and mask together. In the one-bit images a set bit means light, while a
 * set mask bit means that the shape covers the pixel. The dither mode decides the image format and
 * how partly transparent pixels are treated, so the same five pixels give different results in
 * different tests.
 */
#include "CoreGui/raster/ImageTarget.h"

#include "support/RasterFixtures.h"

#include <QtTest>

namespace
{
// Pixels: opaque white, opaque black, transparent white, alpha 127 red,
// alpha 127 black.
QImage MixedPixels()
{
    // The format keeps colour apart from alpha, so the transparent pixel still holds white. Alpha
    // 127 appears with and without colour because the grey modes treat the two differently.
    QImage image(5, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    image.setPixel(2, 0, qRgba(255, 255, 255, 0));
    image.setPixel(3, 0, qRgba(200, 0, 0, 127));
    image.setPixel(4, 0, qRgba(0, 0, 0, 127));
    return image;
}

// Reads one byte per pixel of row 0, so it only suits an 8-bit image. The format is compared
// before the first use, and a failed QCOMPARE leaves the test function.
int Grey(const QImage& image, int x)
{
    return image.constScanLine(0)[x];
}
} // namespace

class TestImageTarget : public QObject
{
    Q_OBJECT

private slots:
    void gridFollowsInterval();
    void greyWhiteLevel_data();
    void greyWhiteLevel();
    void transparencyByMode();
    void negativeKeepsBackgroundLight();
    void hacktoneIsWideAndUnmasked();
    void dotModeKeepsColours();
};

void TestImageTarget::gridFollowsInterval()
{
    auto layer = MakeImageLayer(DitherMode_Threshold);
    // 1000 by 20 pixels at 0.1 cover 100 by 2 units, so an interval of 0.1 gives back the same
    // pixel count and 0.2 halves it. The point given here is the minimum corner of the bounds.
    auto bitmap = MakeBitmap(GreyImage(1000, 20, 0), 0.1f, Point2(30, 40), layer.get());
    ImageTarget target;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, target), TargetResult::Made);
    QCOMPARE(target.image.width(), 1000);
    QCOMPARE(target.image.height(), 20);
    QCOMPARE(target.mask.size(), target.image.size());
    QCOMPARE(target.shape, bitmap.get());
    QVERIFY(qAbs(target.bounds.x - 30.0f) < 1e-3f && qAbs(target.bounds.y - 40.0f) < 1e-3f);
    QVERIFY(qAbs(target.bounds.width - 100.0f) < 1e-3f && qAbs(target.bounds.height - 2.0f) < 1e-3f);
    // Black and opaque: every pixel dark and covered.
    QCOMPARE(CountBits(target.image), 0);
    QCOMPARE(CountBits(target.mask), 1000 * 20);
    // A coarser grid has fewer pixels.
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.2f, target), TargetResult::Made);
    QCOMPARE(target.image.width(), 500);

    ImageTarget none;
    // 100 / 0.003 asks for about 33,333 columns and 2 / 0.003 for about 667 rows, which is refused
    // with the image left null.
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.003f, none), TargetResult::TooLarge);
    QVERIFY(none.image.isNull());
    // Without a layer there are no settings to work from, and the result is Empty rather than
    // TooLarge.
    bitmap->layer = nullptr;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, none), TargetResult::Empty);
}

void TestImageTarget::greyWhiteLevel_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("laser1");
    QTest::addColumn<float>("minPower");
    QTest::addColumn<float>("minPower2");
    QTest::addColumn<int>("white");
    // Opaque white becomes 254 when the minimum power of the enabled laser is above 0, which keeps
    // it apart from the 255 of transparent pixels. With a minimum of 0 both are 255. Each row
    // gives the other laser the opposite setting, so reading the wrong field changes the result.
    QTest::newRow("grey, min 0") << int(DitherMode_Grayscale) << true << 0.0f << 5.0f << 255;
    QTest::newRow("grey, min 5") << int(DitherMode_Grayscale) << true << 5.0f << 0.0f << 254;
    QTest::newRow("3d, second laser min 0") << int(DitherMode_3DSlice) << false << 5.0f << 0.0f << 255;
    QTest::newRow("3d, second laser min 5") << int(DitherMode_3DSlice) << false << 0.0f << 5.0f << 254;
}

void TestImageTarget::greyWhiteLevel()
{
    QFETCH(int, mode);
    QFETCH(bool, laser1);
    QFETCH(float, minPower);
    QFETCH(float, minPower2);
    QFETCH(int, white);
    auto layer = MakeImageLayer(DitherMode(mode));
    // The reference edits the layer's own sublayer, so these settings must be in place before the
    // target is made. Exactly one laser is enabled in each row.
    CutSubLayer& sub = layer->SubLayers().first();
    sub.enableLaser1 = laser1;
    sub.enableLaser2 = !laser1;
    sub.minPower = minPower;
    sub.minPower2 = minPower2;
    auto bitmap = MakeBitmap(MixedPixels(), 0.1f, Point2(0, 0), layer.get());
    ImageTarget target;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, target), TargetResult::Made);
    QCOMPARE(target.image.format(), QImage::Format_Grayscale8);
    QCOMPARE(target.image.width(), 5);
    QCOMPARE(Grey(target.image, 0), white);
    QCOMPARE(Grey(target.image, 1), 0);
    QCOMPARE(Grey(target.image, 2), 255); // transparent
    QCOMPARE(Grey(target.image, 4), 255); // alpha 127 on black counts as transparent
    const QList<bool> mask{BitAt(target.mask, 0, 0), BitAt(target.mask, 1, 0), BitAt(target.mask, 2, 0),
                           BitAt(target.mask, 3, 0), BitAt(target.mask, 4, 0)};
    // Alpha 127 with colour counts as covered in the grey modes.
    QCOMPARE(mask, QList<bool>({true, true, false, true, false}));
}

void TestImageTarget::transparencyByMode()
{
    auto layer = MakeImageLayer(DitherMode_Threshold);
    auto bitmap = MakeBitmap(MixedPixels(), 0.1f, Point2(0, 0), layer.get());
    ImageTarget target;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, target), TargetResult::Made);
    QCOMPARE(target.image.format(), QImage::Format_MonoLSB);
    // Transparent pixels are light and not covered, alpha 127 included.
    const QList<bool> bits{BitAt(target.image, 0, 0), BitAt(target.image, 1, 0), BitAt(target.image, 2, 0),
                           BitAt(target.image, 3, 0), BitAt(target.image, 4, 0)};
    // The red pixel with alpha 127 is uncovered here, although the grey modes count it as covered.
    const QList<bool> mask{BitAt(target.mask, 0, 0), BitAt(target.mask, 1, 0), BitAt(target.mask, 2, 0),
                           BitAt(target.mask, 3, 0), BitAt(target.mask, 4, 0)};
    QCOMPARE(bits, QList<bool>({true, false, true, true, true}));
    QCOMPARE(mask, QList<bool>({true, true, false, false, false}));
}

void TestImageTarget::negativeKeepsBackgroundLight()
{
    auto layer = MakeImageLayer(DitherMode_Threshold);
    layer->negative = true;
    auto bitmap = MakeBitmap(MixedPixels(), 0.1f, Point2(0, 0), layer.get());
    ImageTarget target;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, target), TargetResult::Made);
    // White burns, black does not, the transparent background stays light.
    QCOMPARE(BitAt(target.image, 0, 0), false);
    // Only covered pixels are inverted. Inverting the transparent white pixel too would turn it
    // dark and burn the background.
    QCOMPARE(BitAt(target.image, 1, 0), true);
    QCOMPARE(BitAt(target.image, 2, 0), true);
    QCOMPARE(BitAt(target.mask, 2, 0), false);
}

void TestImageTarget::hacktoneIsWideAndUnmasked()
{
    auto layer = MakeImageLayer(DitherMode_Hacktone);
    auto bitmap = MakeBitmap(GreyImage(12, 3, 255), 0.1f, Point2(0, 0), layer.get());
    ImageTarget target;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, target), TargetResult::Made);
    // Each of the 12 source columns becomes 8 columns, giving 96, while the row count stays at 3.
    // Code that maps columns back to positions must allow for this.
    QCOMPARE(target.image.size(), QSize(96, 3));
    QCOMPARE(target.mask.size(), QSize(96, 3));
    // The mask has the size of the image but no bit set, even though the source is fully opaque.
    // In this mode an empty mask therefore does not mean an empty image.
    QCOMPARE(CountBits(target.mask), 0);
    QVERIFY(CountBits(target.image) > 0);
}

void TestImageTarget::dotModeKeepsColours()
{
    auto layer = MakeImageLayer(DitherMode_DotMode);
    auto bitmap = MakeBitmap(MixedPixels(), 0.1f, Point2(0, 0), layer.get());
    ImageTarget target;
    QCOMPARE(MakeImageTarget(bitmap.get(), 0.1f, target), TargetResult::Made);
    QCOMPARE(target.image.depth(), 32);
    // Reading the row as QRgb relies on the depth of 32 compared just above.
    const QRgb* row = reinterpret_cast<const QRgb*>(target.image.constScanLine(0));
    QCOMPARE(qAlpha(row[1]), 255);
    QCOMPARE(qBlue(row[1]), 0);
    // Transparent pixels become white with alpha 0, not stray bits.
    QCOMPARE(row[2], qRgba(255, 255, 255, 0));
    // Black with alpha 127 loses both its colour and its partial alpha, so a pixel that counts as
    // transparent has a single form in the result.
    QCOMPARE(row[4], qRgba(255, 255, 255, 0));
    QCOMPARE(BitAt(target.mask, 1, 0), true);
    QCOMPARE(BitAt(target.mask, 2, 0), false);
}

QTEST_MAIN(TestImageTarget)
#include "tst_imagetarget.moc"
