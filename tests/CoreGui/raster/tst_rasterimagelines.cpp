#include "CoreGui/raster/RasterScanner.h"

#include "support/RasterFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// 0.125 mm pixels (203.2 dpi) keep every position exact in binary.
constexpr float kW = 0.125f;
constexpr float kDpi = 203.2f;

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-3f;
}

struct Image
{
    Image(DitherMode mode, const QImage& image, const Point2& corner = Point2(0, 0))
        : layer(MakeImageLayer(mode, kDpi)), bitmap(MakeBitmap(image, kW, corner, layer.get()))
    {
    }
    std::unique_ptr<PathShape> Scan(bool bidirectional = false)
    {
        scanner.Run({bitmap.get()}, 0.0f, kW, 0.0f, bidirectional, false, 0.0f);
        return std::unique_ptr<PathShape>(scanner.TakeResult());
    }
    std::unique_ptr<CutSetting> layer;
    std::unique_ptr<BitmapShape> bitmap;
    RasterScanner scanner;
};

struct Run
{
    float from; // in pixels
    float to;
    float power;
};

// The burn segments of one image row, in pixel units from `corner`.
QList<Run> RowRuns(const PathShape& path, int row)
{
    QList<Run> runs;
    for (const ScanPiece& s : SegmentsOf(path))
        if (std::fabs(s.from.y / kW - (float(row) + 0.5f)) < 0.25f)
            runs.append({s.from.x / kW, s.to.x / kW, s.power});
    return runs;
}

QString Format(const QList<Run>& runs)
{
    QStringList parts;
    for (const Run& r : runs)
        parts.append(QStringLiteral("[%1, %2) %3").arg(r.from).arg(r.to).arg(double(r.power), 0, 'f', 4));
    return parts.join(' ');
}
} // namespace

class TestRasterImageLines : public QObject
{
    Q_OBJECT

private slots:
    void greyRuns();
    void greyWhiteAtMinimumPower();
    void ditheredRuns();
    void transparentNeverBurns_data();
    void transparentNeverBurns();
    void dots();
    void rampBorder_data();
    void rampBorder();
    void nearestLightPixel();
    void oversizedCanvasFails();
    void captureOnly();
    void turnedPictureKeepsItsEdges_data();
    void turnedPictureKeepsItsEdges();
};

void TestRasterImageLines::greyRuns()
{
    Image image(DitherMode_Grayscale, GreyRows({{0, 0, 128, 255, 0}, {0, 0, 128, 255, 0}}));
    image.bitmap->powerScale = 0.5f;
    auto path = image.Scan();
    QVERIFY(path);
    // Columns from the bitmap's left edge; neighbouring runs share their boundary.
    const QString expected = Format({{0, 2, 0.5f}, {2, 3, 0.5f * 126.0f / 254.0f}, {4, 5, 0.5f}});
    QCOMPARE(Format(RowRuns(*path, 0)), expected);
}

void TestRasterImageLines::greyWhiteAtMinimumPower()
{
    Image image(DitherMode_Grayscale, GreyRows({{255, 0, 255}, {255, 0, 255}}));
    image.layer->SubLayers().first().minPower = 10.0f;
    auto path = image.Scan();
    // White is travelled at factor 0 (the minimum power) rather than skipped.
    QCOMPARE(Format(RowRuns(*path, 0)), Format({{0, 1, 0.0f}, {1, 2, 1.0f}, {2, 3, 0.0f}}));
}

void TestRasterImageLines::ditheredRuns()
{
    Image image(DitherMode_Threshold, GreyRows({{0, 0, 255, 0}, {0, 0, 255, 0}}));
    auto path = image.Scan();
    // Dark, dark, light, dark: runs [0, 2) and [3, 4), on the picture's own
    // columns.
    QCOMPARE(Format(RowRuns(*path, 0)), Format({{0, 2, 1.0f}, {3, 4, 1.0f}}));
}

void TestRasterImageLines::transparentNeverBurns_data()
{
    QTest::addColumn<bool>("negative");
    QTest::newRow("positive") << false;
    QTest::newRow("negative") << true;
}

void TestRasterImageLines::transparentNeverBurns()
{
    QFETCH(bool, negative);
    // Opaque black, opaque white, transparent black, transparent white.
    QImage picture(4, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
    {
        picture.setPixel(0, y, qRgba(0, 0, 0, 255));
        picture.setPixel(1, y, qRgba(255, 255, 255, 255));
        picture.setPixel(2, y, qRgba(0, 0, 0, 0));
        picture.setPixel(3, y, qRgba(255, 255, 255, 0));
    }
    Image image(DitherMode_Threshold, picture);
    image.layer->negative = negative;
    auto path = image.Scan();
    const QList<Run> runs = RowRuns(*path, 0);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].from, negative ? 1.0f : 0.0f);
    QCOMPARE(runs[0].to, negative ? 2.0f : 1.0f);
}

void TestRasterImageLines::dots()
{
    // Two rows of five non-white pixels (row 0 at the bottom).
    Image image(DitherMode_DotMode, GreyRows({{0, 64, 128, 200, 254}, {0, 255, 0, 255, 0}}));
    auto path = image.Scan(true);
    const QList<ScanPiece> pieces = PiecesOf(*path);
    QCOMPARE(pieces.size(), 8);
    for (const ScanPiece& p : pieces)
        QVERIFY(p.point);
    // Row 0 left to right, each dot at its pixel's centre, the first one
    // marked ...
    for (int x = 0; x < 5; ++x)
    {
        QVERIFY(Near(pieces[x].from.x, (float(x) + 0.5f) * kW));
        QCOMPARE(pieces[x].lineStart, x == 0);
    }
    QVERIFY(Near(pieces[2].power, 126.0f / 254.0f));
    QVERIFY(Near(pieces[4].power, 0.0f));
    // ... row 1 right to left.
    QVERIFY(Near(pieces[5].from.x, 4.5f * kW) && pieces[5].lineStart);
    QVERIFY(Near(pieces[6].from.x, 2.5f * kW) && Near(pieces[7].from.x, 0.5f * kW));
    QVERIFY(pieces[5].from.y > pieces[0].from.y);
}

void TestRasterImageLines::rampBorder_data()
{
    QTest::addColumn<float>("rampPixels");
    QTest::addColumn<bool>("ramped");
    QTest::newRow("R = 4") << 4.0f << true;
    QTest::newRow("R = 1: no ramp") << 1.0f << false;
}

void TestRasterImageLines::rampBorder()
{
    QFETCH(float, rampPixels);
    QFETCH(bool, ramped);
    // A black square, columns and rows 3 .. 12, on white.
    QList<QList<int>> rows(16, QList<int>(16, 255));
    for (int y = 3; y < 13; ++y)
        for (int x = 3; x < 13; ++x)
            rows[y][x] = 0;
    Image image(DitherMode_Threshold, GreyRows(rows));
    image.layer->SubLayers().first().rampLength = rampPixels * kW;
    auto path = image.Scan();
    const QList<Run> runs = RowRuns(*path, 7);
    if (!ramped)
    {
        QCOMPARE(Format(runs), Format({{3, 13, 1.0f}}));
        return;
    }
    // Levels 191, 127 and 64 one, two and three pixels in; full power from four.
    const float f1 = (254.0f - 191.0f) / 254.0f;
    const float f2 = (254.0f - 127.0f) / 254.0f;
    const float f3 = (254.0f - 64.0f) / 254.0f;
    QCOMPARE(
        Format(runs),
        Format(
            {{3, 4, f1}, {4, 5, f2}, {5, 6, f3}, {6, 10, 1.0f}, {10, 11, f3}, {11, 12, f2}, {12, 13, f1}}));
    // The square's bottom row lies next to light pixels all along.
    QCOMPARE(Format(RowRuns(*path, 3)), Format({{3, 13, f1}}));
}

void TestRasterImageLines::nearestLightPixel()
{
    QImage bits(9, 9, QImage::Format_MonoLSB);
    bits.fill(0);
    QCOMPARE(NearestLightPixelDistance(bits, 4, 4, 5), 5); // none
    bits.setPixel(6, 5, 1);
    QCOMPARE(NearestLightPixelDistance(bits, 4, 4, 5), 2); // sqrt 5 = 2.24
    bits.setPixel(5, 5, 1);
    QCOMPARE(NearestLightPixelDistance(bits, 4, 4, 5), 1); // sqrt 2
    QCOMPARE(NearestLightPixelDistance(bits, 4, 4, 1), 1); // R below 2
    QCOMPARE(NearestLightPixelDistance(bits, 0, 0, 5), 5); // farther than R
    QCOMPARE(NearestLightPixelDistance(bits, 8, 8, 5), 4); // sqrt 18 = 4.24, clipped ring
}

void TestRasterImageLines::oversizedCanvasFails()
{
    // 2 x 3 m at 0.1 mm: a 20000 x 30000 canvas, beyond 2^29 pixels.
    auto layer = MakeImageLayer(DitherMode_Threshold);
    auto bitmap = MakeBitmap(GreyImage(100, 150, 0), 20.0f, Point2(0, 0), layer.get());
    RasterScanner scanner;
    MessageCapture capture(true);
    scanner.Run({bitmap.get()}, 0.0f, 0.1f, 0.0f, false, false, 0.0f);
    // Failing makes the caller report it; a job without the picture would not.
    QVERIFY(!scanner.result);
    bool logged = false;
    for (const QString& text : capture.DebugTexts())
        logged = logged || text.startsWith("Rotated image exceeds allocation maximum: 6e+08 20000 30000");
    QVERIFY2(logged, qPrintable(capture.DebugTexts().join('\n')));
}

void TestRasterImageLines::captureOnly()
{
    Image image(DitherMode_Threshold, GreyRows({{0, 255, 0, 255}, {255, 255, 0, 0}}));
    image.scanner.captureOnly = true;
    ProcessedImageCapture() = QImage();
    image.scanner.Run({image.bitmap.get()}, 0.0f, kW, 0.0f, false, false, 0.0f);
    QVERIFY(!image.scanner.result);
    const QImage captured = ProcessedImageCapture();
    QCOMPARE(captured.size(), QSize(4, 2));
    QCOMPARE(captured.dotsPerMeterX(), 8000);
    QCOMPARE(QList<bool>({BitAt(captured, 0, 0), BitAt(captured, 1, 0), BitAt(captured, 2, 1)}),
             QList<bool>({false, true, false}));
    ProcessedImageCapture() = QImage();
}

void TestRasterImageLines::turnedPictureKeepsItsEdges_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("grey");
    for (float a : {0.0f, 90.0f, 180.0f, 270.0f, -90.0f})
    {
        QTest::newRow(qPrintable(QStringLiteral("dithered %1").arg(a))) << a << false;
        QTest::newRow(qPrintable(QStringLiteral("grey %1").arg(a))) << a << true;
    }
}

void TestRasterImageLines::turnedPictureKeepsItsEdges()
{
    QFETCH(float, angle);
    QFETCH(bool, grey);
    // A black picture 20 x 8 pixels: turned by quarter turns it must fill its
    // canvas to the last row and column.
    Image image(grey ? DitherMode_Grayscale : DitherMode_Threshold, GreyImage(20, 8, 0));
    image.scanner.captureOnly = true;
    image.scanner.Run({image.bitmap.get()}, angle, kW, 0.0f, false, false, 0.0f);
    const QImage captured = ProcessedImageCapture();
    const bool quarter = std::fabs(std::fabs(angle) - 90.0f) < 1.0f || std::fabs(angle - 270.0f) < 1.0f;
    QCOMPARE(captured.size(), quarter ? QSize(8, 20) : QSize(20, 8));
    for (int y = 0; y < captured.height(); ++y)
        for (int x = 0; x < captured.width(); ++x)
        {
            const bool light = grey ? captured.constScanLine(y)[x] != 0 : BitAt(captured, x, y);
            QVERIFY2(!light, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    ProcessedImageCapture() = QImage();
}

QTEST_MAIN(TestRasterImageLines)
#include "tst_rasterimagelines.moc"
