/*
 * Scans small bitmaps placed at known millimetre positions and compares the resulting burn
 * segments with positions worked out by hand. Images owns the bitmaps and their shared layer, runs
 * the scanner on them and returns the record that TakeOutput hands over. SegmentsOf and PiecesOf
 * then turn that record into pieces the tests can index. The cases cover runs of dark pixels,
 * stacked images, line order, shifts and overscan, and a scan that yields no record.
 */
#include "CoreGui/planning/ImageScanner.h"

#include "support/RasterFixtures.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// Used both as the bitmaps' pixel size and as the default line interval, so each pixel row gets
// one scan line through its middle: row 0 of a bitmap at y = 0 is burnt at y = 0.05.
constexpr float kPixel = 0.1f;

// Images of one layer at 0.1 mm per pixel.
struct Images
{
    // The order of Add calls is the stacking order: a bitmap added later lies over the earlier
    // ones. The bitmaps hold a raw pointer to the layer, so the layer is declared first and
    // therefore destroyed after them.
    Images() : layer(MakeImageLayer(DitherMode_Threshold)) {}
    BitmapShape* Add(const QImage& image, const Point2& corner)
    {
        bitmaps.push_back(MakeBitmap(image, kPixel, corner, layer.get()));
        list.append(bitmaps.back().get());
        return bitmaps.back().get();
    }
    std::unique_ptr<PathShape> Scan(ImageScanner& scanner, float angle = 0.0f, bool mirrorY = false,
                                    float overscan = 0.0f, bool bidirectional = false)
    {
        // The scanner's own fields, such as lineShift or dotShrink, have to be set before this
        // call. The caller owns the returned record, which must not outlive this struct because it
        // points at the layer.
        scanner.Scan(list, angle, mirrorY, kPixel, overscan, bidirectional);
        return std::unique_ptr<PathShape>(scanner.TakeOutput());
    }
    std::unique_ptr<CutSetting> layer;
    std::vector<std::unique_ptr<BitmapShape>> bitmaps;
    QList<BitmapShape*> list;
};

// Burn segments by line, bottom line first, each as (start x, end x).
QMap<int, QList<QPair<float, float>>> SegmentsByRow(const PathShape& path)
{
    QMap<int, QList<QPair<float, float>>> rows;
    // Dividing by the pixel size and rounding down gives the row index: y = 0.05 gives 0, y = 0.15
    // gives 1. A row without segments gets no entry, so the map's size counts burnt rows only.
    for (const ScanPiece& s : SegmentsOf(path))
        rows[int(std::floor(s.from.y / kPixel))].append({s.from.x, s.to.x});
    return rows;
}

bool Near(float a, float b)
{
    // A hundredth of a pixel: wide enough for float rounding, far too narrow to hide a run that is
    // off by one pixel.
    return std::fabs(a - b) < 1e-3f;
}

QImage Argb(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}
} // namespace

class TestImageScanner : public QObject
{
    Q_OBJECT

private slots:
    void singleImageRuns();
    void upperImageHidesLower();
    void stackOfThree();
    void transparentUpperShowsLower();
    void lineOrder_data();
    void lineOrder();
    void bidirectionalShift();
    void dotShrinkAndOverscan();
    void xToolLinkPoint();
    void gridTooLargeFails();
};

void TestImageScanner::singleImageRuns()
{
    Images images;
    // Bottom row: dark, dark, light, dark; top row all light.
    BitmapShape* bitmap = images.Add(GreyRows({{0, 0, 255, 0}, {255, 255, 255, 255}}), Point2(1.0f, 2.0f));
    // The factor must reach the segments' power, while the record's own powerScale stays at 1.
    bitmap->powerScale = 0.5f;
    ImageScanner scanner;
    auto path = images.Scan(scanner);
    QVERIFY(path);
    QCOMPARE(path->outputFlags & PathShape::ScanPath, PathShape::ScanPath);
    QCOMPARE(path->layer, images.layer.get());
    QCOMPARE(path->powerScale, 1.0f);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 2);
    // Pixels 0 and 1 span 1.0 to 1.2 mm from the corner at x = 1; pixel 3 spans 1.3 to 1.4. The
    // light pixel between them splits the line, and the light top row adds nothing.
    QVERIFY(Near(segments[0].from.x, 1.0f) && Near(segments[0].to.x, 1.2f));
    QVERIFY(Near(segments[1].from.x, 1.3f) && Near(segments[1].to.x, 1.4f));
    // The line runs through the middle of the bitmap's bottom row.
    QVERIFY(std::fabs(segments[0].from.y - 2.05f) < 1e-4f);
    QCOMPARE(segments[0].power, 0.5f);
    // Without overscan the line starts on its first burn vertex.
    QVERIFY(segments[0].lineStart);
    QVERIFY(!segments[1].lineStart);
}

void TestImageScanner::upperImageHidesLower()
{
    Images images;
    images.Add(GreyImage(40, 3, 0), Point2(0, 0));              // lower: black, 0 .. 4 mm
    images.Add(Argb(20, 3, qRgb(255, 255, 255)), Point2(1, 0)); // upper: white, 1 .. 3 mm
    ImageScanner scanner;
    auto path = images.Scan(scanner);
    const auto rows = SegmentsByRow(*path);
    QCOMPARE(rows.size(), 3);
    for (const auto& row : rows)
    {
        // Opaque white still covers what lies below, so the black line from 0 to 4 mm loses its
        // stretch from 1 to 3 mm and splits in two.
        QCOMPARE(row.size(), 2);
        QVERIFY(Near(row[0].first, 0.0f) && Near(row[0].second, 1.0f));
        QVERIFY(Near(row[1].first, 3.0f) && Near(row[1].second, 4.0f));
    }
}

void TestImageScanner::stackOfThree()
{
    Images images;
    images.Add(GreyImage(40, 2, 0), Point2(0, 0));              // bottom, black
    images.Add(GreyImage(20, 2, 0), Point2(1, 0));              // middle, black, inside the top's span
    // The middle image begins and ends at 1 and 3 mm, under the top one. Neither edge may bring a
    // lower image back into view.
    images.Add(Argb(40, 2, qRgb(255, 255, 255)), Point2(0, 0)); // top, white
    ImageScanner scanner;
    auto path = images.Scan(scanner);
    // A scan in which everything is hidden still gives a record, only one without segments.
    QVERIFY(path);
    QCOMPARE(SegmentsOf(*path).size(), 0);
}

void TestImageScanner::transparentUpperShowsLower()
{
    Images images;
    images.Add(GreyImage(40, 1, 0), Point2(0, 0));
    QImage upper = Argb(40, 1, qRgb(255, 255, 255));
    // Only alpha changes here, the colour stays white. Pixels 10 to 19 become a window from 1.0 to
    // 2.0 mm through which the black image burns.
    for (int x = 10; x < 20; ++x)
        upper.setPixel(x, 0, qRgba(255, 255, 255, 0));
    images.Add(upper, Point2(0, 0));
    ImageScanner scanner;
    auto path = images.Scan(scanner);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 1);
    QVERIFY(Near(segments[0].from.x, 1.0f) && Near(segments[0].to.x, 2.0f));
}

void TestImageScanner::lineOrder_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<bool>("reversed");
    // A half turn and a mirror each reverse the order of the lines, so together they cancel out.
    QTest::newRow("0") << 0.0f << false << false;
    QTest::newRow("180") << 180.0f << false << true;
    QTest::newRow("0, mirrored") << 0.0f << true << true;
    QTest::newRow("180, mirrored") << 180.0f << true << false;
}

void TestImageScanner::lineOrder()
{
    QFETCH(float, angle);
    QFETCH(bool, mirrorY);
    QFETCH(bool, reversed);
    Images images;
    images.Add(GreyImage(5, 4, 0), Point2(0, 0));
    ImageScanner scanner;
    auto path = images.Scan(scanner, angle, mirrorY);
    QCOMPARE(path->scanAngle, angle);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 4);
    for (qsizetype i = 1; i < segments.size(); ++i)
        QCOMPARE(segments[i].from.y < segments[i - 1].from.y, reversed);
}

void TestImageScanner::bidirectionalShift()
{
    Images images;
    // Rows bottom up: burn, nothing, burn, burn.
    images.Add(GreyRows({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}}), Point2(0, 0));
    ImageScanner scanner;
    // lineShift changes sign with the burn direction, startShift does not. Forward, 0 to 0.3
    // becomes 0.06 to 0.36 (+0.05 + 0.01); in reverse, 0.3 to 0 becomes 0.26 to -0.04 (-0.05 +
    // 0.01).
    scanner.lineShift = 0.05f;
    scanner.startShift = 0.01f;
    auto path = images.Scan(scanner, 0.0f, false, 0.0f, true);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 3);
    // Forward, then (the empty line not counting) reverse, then forward.
    QVERIFY(Near(segments[0].from.x, 0.06f) && Near(segments[0].to.x, 0.36f));
    QVERIFY(Near(segments[1].from.x, 0.26f) && Near(segments[1].to.x, -0.04f));
    QVERIFY(Near(segments[2].from.x, 0.06f) && Near(segments[2].to.x, 0.36f));
}

void TestImageScanner::dotShrinkAndOverscan()
{
    Images images;
    // Runs of 2 and 3 pixels.
    images.Add(GreyRows({{0, 0, 255, 0, 0, 0}}), Point2(0, 0));
    ImageScanner scanner;
    // Taking 0.1 mm off both ends leaves nothing of the 2-pixel run, which is dropped. The
    // overscan points are still measured from the unshrunk extent: 0 - 2 = -2.0 and 0.6 + 2 = 2.6.
    scanner.dotShrink = 0.1f;
    auto path = images.Scan(scanner, 0.0f, false, 2.0f);
    const QList<ScanPiece> pieces = PiecesOf(*path);
    // Overscan point, the one run left (0.3 .. 0.6 less 0.1 each side), overscan point.
    QCOMPARE(pieces.size(), 3);
    QVERIFY(pieces[0].point && pieces[0].lineStart && Near(pieces[0].from.x, -2.0f));
    QCOMPARE(pieces[0].power, 1.0f);
    QVERIFY(!pieces[1].point && !pieces[1].lineStart);
    QVERIFY(Near(pieces[1].from.x, 0.4f) && Near(pieces[1].to.x, 0.5f));
    QVERIFY(pieces[2].point && !pieces[2].lineStart && Near(pieces[2].from.x, 2.6f));
}

void TestImageScanner::xToolLinkPoint()
{
    Images images;
    images.Add(GreyImage(3, 2, 0), Point2(0, 0));
    ImageScanner scanner;
    scanner.xToolDialect = true;
    auto path = images.Scan(scanner, 0.0f, false, 1.0f);
    const QList<ScanPiece> pieces = PiecesOf(*path);
    // Line 1: start, run, end; line 2: link at line 1's y, start, run, end.
    QCOMPARE(pieces.size(), 7);
    QVERIFY(pieces[3].point && !pieces[3].lineStart);
    QCOMPARE(pieces[3].from.y, pieces[2].from.y);
    QVERIFY(Near(pieces[3].from.x, -1.0f));
    QVERIFY(pieces[4].lineStart && pieces[4].from.y > pieces[3].from.y);
}

void TestImageScanner::gridTooLargeFails()
{
    Images images;
    images.Add(GreyImage(1000, 2, 0), Point2(0, 0));
    ImageScanner scanner;
    // 100 mm at 0.003 mm: a grid no target can hold; the scan fails rather
    // than leaving the image out.
    scanner.Scan(images.list, 0.0f, false, 0.003f, 0.0f, false);
    QVERIFY(!scanner.output);
    // Empty list: nothing happens.
    scanner.Scan({}, 0.0f, false, 0.1f, 0.0f, false);
    QVERIFY(!scanner.output);
}

QTEST_MAIN(TestImageScanner)
#include "tst_imagescanner.moc"
