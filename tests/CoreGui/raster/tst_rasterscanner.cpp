/*
 * Scans small outlines and one bitmap whose geometry can be worked out by hand, and checks where
 * the resulting lines lie, which way they run, how strong they burn and which pieces open a line.
 * A test sets up a layer, hangs a shape on it, adjusts the scanner's fields and then scans; the
 * path that comes back is flattened by SegmentsOf or PiecesOf into pieces in drawing order.
 * Positions are in millimetres, and lines sit at the middle of their interval, so the first lies
 * half an interval above the shape's lower edge. The last two tests call Run themselves, because
 * they look at the scanner's result while it is still in place.
 */
#include "CoreGui/raster/RasterScanner.h"

#include "support/PlanFixtures.h"
#include "support/RasterFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
bool Near(float a, float b, float tolerance = 1e-3f)
{
    // Strictly less, so a tolerance of zero would reject even equal values.
    return std::fabs(a - b) < tolerance;
}

std::unique_ptr<PathShape> Scan(RasterScanner& scanner, Shape* shape, float angle, float interval,
                                float overscan = 0.0f, bool bidirectional = false)
{
    scanner.Run({shape}, angle, interval, overscan, bidirectional, false, 0.0f);
    // The caller becomes the owner here. Tests that scan twice assign to the same pointer, which
    // frees the first path, so no reference into it may be kept across the second scan.
    return std::unique_ptr<PathShape>(scanner.TakeResult());
}

// A square outline with a square hole, as one path of two contours.
PathShape* SquareWithHole(CutSetting* layer)
{
    // The hole covers 4 .. 6 in both directions. Both contours must be in one path for the inner
    // one to cut the fill of the outer.
    return MakeOutputPath({RectPoints(0, 0, 10, 10), RectPoints(4, 4, 2, 2)}, layer);
}

// Segments whose start y lies within 1e-4 of y.
QList<ScanPiece> OnLine(const QList<ScanPiece>& segments, float y)
{
    // The path's order is kept, so on a one-way scan at angle 0 the first entry is the leftmost
    // segment.
    QList<ScanPiece> out;
    for (const ScanPiece& s : segments)
        if (Near(s.from.y, y, 1e-4f))
            out.append(s);
    return out;
}
} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data feeds its rows to the slot of
// the same name, which runs once per row.
class TestRasterScanner : public QObject
{
    Q_OBJECT

private slots:
    void squareLines_data();
    void squareLines();
    void holeGivesTwoSegments();
    void vertexOnALine();
    void sliversGo();
    void overscanPoints();
    void lineShiftAlternates();
    void turnedScan();
    void passThroughSnapsAngle_data();
    void passThroughSnapsAngle();
    void rampMode();
    void emptyListKeepsResult();
    void unusableIntervalFails();
};

void TestRasterScanner::squareLines_data()
{
    QTest::addColumn<bool>("bidirectional");
    QTest::addColumn<float>("dotHalfWidth");
    QTest::newRow("one way") << false << 0.0f;
    // The correction takes 0.04 mm off both ends of a run, so a 10 mm line burns from 0.04 to
    // 9.96.
    QTest::newRow("both ways, dot correction") << true << 0.04f;
}

void TestRasterScanner::squareLines()
{
    QFETCH(bool, bidirectional);
    QFETCH(float, dotHalfWidth);
    // Declared before the shape and the path so that it is destroyed after them: the path points
    // back to this layer.
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> square(MakeOutputRect(0, 0, 10, 10, layer.get()));
    RasterScanner scanner;
    scanner.dotHalfWidth = dotHalfWidth;
    auto path = Scan(scanner, square.get(), 0.0f, 0.1f, 0.0f, bidirectional);
    QVERIFY(path);
    QCOMPARE(path->layer, layer.get());
    QCOMPARE(path->scanAngle, 0.0f);
    QVERIFY(path->outputFlags & PathShape::ScanPath);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 100);
    for (qsizetype i = 0; i < segments.size(); ++i)
    {
        const ScanPiece& s = segments[i];
        QVERIFY2(Near(s.from.y, 0.05f + 0.1f * float(i), 1e-4f), qPrintable(QString::number(s.from.y)));
        QCOMPARE(s.to.y, s.from.y);
        // Counting from 0, odd lines run right to left, so their ends are swapped before the
        // bounds are compared.
        const bool leftward = bidirectional && i % 2 == 1;
        const float lo = leftward ? s.to.x : s.from.x;
        const float hi = leftward ? s.from.x : s.to.x;
        QVERIFY(Near(lo, dotHalfWidth) && Near(hi, 10.0f - dotHalfWidth));
        QCOMPARE(s.from.x > s.to.x, leftward);
        // Without overscan the burn itself opens its line, and here each line has just one.
        QVERIFY(s.lineStart);
        QCOMPARE(s.power, 1.0f);
    }
}

void TestRasterScanner::holeGivesTwoSegments()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> shape(SquareWithHole(layer.get()));
    RasterScanner scanner;
    auto path = Scan(scanner, shape.get(), 0.0f, 0.1f);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    // 80 lines of one segment, 20 through the hole of two.
    QCOMPARE(segments.size(), 120);
    const QList<ScanPiece> mid = OnLine(segments, 5.05f);
    QCOMPARE(mid.size(), 2);
    QVERIFY(Near(mid[0].from.x, 0.0f) && Near(mid[0].to.x, 4.0f));
    QVERIFY(Near(mid[1].from.x, 6.0f) && Near(mid[1].to.x, 10.0f));
    // A line is opened once: the part beyond the hole continues the same line and carries no mark.
    QVERIFY(mid[0].lineStart && !mid[1].lineStart);
}

void TestRasterScanner::vertexOnALine()
{
    // Interval 0.5 on an 8 mm tall shape: lines at y = 0.25 + 0.5 k exactly.
    auto layer = MakeLayer(1, {CutType_Fill});
    // The line tested below is k = 8: 0.25 + 0.5 * 8 = 4.25, which a float holds exactly, so the
    // vertices really lie on it. Counting such a vertex wrongly would upset the pairing of
    // crossings into segments.
    RasterScanner scanner;
    // A left vertex at y = 4.25 where one edge rises and one falls: one crossing.
    std::unique_ptr<PathShape> kite(MakeOutputPath({{{0, 0}, {8, 0}, {8, 8}, {-1, 4.25f}}}, layer.get()));
    auto path = Scan(scanner, kite.get(), 0.0f, 0.5f);
    QList<ScanPiece> line = OnLine(SegmentsOf(*path), 4.25f);
    QCOMPARE(line.size(), 1);
    QVERIFY(Near(line[0].from.x, -1.0f) && Near(line[0].to.x, 8.0f));
    // A notch whose lowest vertex lies on the line: both edges start there,
    // so it crosses nothing and the line stays one segment.
    std::unique_ptr<PathShape> notch(
        MakeOutputPath({{{0, 0}, {8, 0}, {8, 8}, {4, 4.25f}, {0, 8}}}, layer.get()));
    path = Scan(scanner, notch.get(), 0.0f, 0.5f);
    line = OnLine(SegmentsOf(*path), 4.25f);
    QCOMPARE(line.size(), 1);
    QVERIFY(Near(line[0].from.x, 0.0f) && Near(line[0].to.x, 8.0f));
    // Just above it the notch splits the line.
    QCOMPARE(OnLine(SegmentsOf(*path), 4.75f).size(), 2);
}

void TestRasterScanner::sliversGo()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    RasterScanner scanner;
    std::unique_ptr<PathShape> thin(MakeOutputRect(0, 0, 0.005f, 4, layer.get()));
    auto path = Scan(scanner, thin.get(), 0.0f, 0.1f);
    // The path itself must still exist, though it holds no segments. The narrowest run kept lies
    // somewhere between 0.005 and 0.02 mm.
    QCOMPARE(SegmentsOf(*path).size(), 0);
    thin.reset(MakeOutputRect(0, 0, 0.02f, 4, layer.get()));
    path = Scan(scanner, thin.get(), 0.0f, 0.1f);
    QCOMPARE(SegmentsOf(*path).size(), 40);
}

void TestRasterScanner::overscanPoints()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> square(MakeOutputRect(0, 0, 1, 1, layer.get()));
    RasterScanner scanner;
    auto path = Scan(scanner, square.get(), 0.0f, 0.5f, 2.0f);
    QList<ScanPiece> pieces = PiecesOf(*path);
    // Two lines of three pieces: a point 2 mm before the burn, the burn, and a point 2 mm after
    // it.
    QCOMPARE(pieces.size(), 6);
    for (int line = 0; line < 2; ++line)
    {
        const ScanPiece& start = pieces[line * 3];
        const ScanPiece& burn = pieces[line * 3 + 1];
        const ScanPiece& end = pieces[line * 3 + 2];
        // With overscan the line start mark moves from the burn to the point ahead of it.
        QVERIFY(start.point && start.lineStart && Near(start.from.x, -2.0f));
        QVERIFY(!burn.point && !burn.lineStart && Near(burn.from.x, 0.0f) && Near(burn.to.x, 1.0f));
        QVERIFY(end.point && !end.lineStart && Near(end.from.x, 3.0f));
        QCOMPARE(start.power, 1.0f);
    }
    // The xTool dialect first moves along the previous line.
    scanner.xToolDialect = true;
    path = Scan(scanner, square.get(), 0.0f, 0.5f, 2.0f);
    pieces = PiecesOf(*path);
    // Three pieces, one extra point, three pieces. The first line gets no extra point, having no
    // line before it.
    QCOMPARE(pieces.size(), 7);
    QVERIFY(pieces[3].point && !pieces[3].lineStart);
    // The extra point keeps the height of the finished line but already has the x at which the
    // next one starts.
    QCOMPARE(pieces[3].from.y, pieces[2].from.y);
    QVERIFY(Near(pieces[3].from.x, -2.0f));
    QVERIFY(pieces[4].lineStart && pieces[4].from.y > pieces[3].from.y);
}

void TestRasterScanner::lineShiftAlternates()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    // Two bars with an empty line between them.
    std::unique_ptr<PathShape> bars(
        MakeOutputPath({RectPoints(0, 0, 4, 1), RectPoints(0, 2, 4, 1)}, layer.get()));
    RasterScanner scanner;
    scanner.lineShift = 0.1f;
    auto path = Scan(scanner, bars.get(), 0.0f, 0.5f, 0.0f, true);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    // Lines at 0.25, 0.75, 2.25 and 2.75 burn; those at 1.25 and 1.75 fall into the gap.
    QCOMPARE(segments.size(), 4);
    // Forward +0.1, reverse -0.1; the empty line between changes nothing.
    QVERIFY(Near(segments[0].from.x, 0.1f) && Near(segments[0].to.x, 4.1f));
    QVERIFY(Near(segments[1].from.x, 3.9f) && Near(segments[1].to.x, -0.1f));
    QVERIFY(Near(segments[2].from.x, 0.1f) && Near(segments[2].to.x, 4.1f));
    QVERIFY(Near(segments[3].from.x, 3.9f) && Near(segments[3].to.x, -0.1f));
    QVERIFY(segments[2].from.y - segments[1].from.y > 0.9f);
}

void TestRasterScanner::turnedScan()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    // A 10 x 4 bar scanned at 90 degrees: vertical lines 4 mm long.
    std::unique_ptr<PathShape> bar(MakeOutputRect(0, 0, 10, 4, layer.get()));
    RasterScanner scanner;
    auto path = Scan(scanner, bar.get(), 90.0f, 0.5f);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 20);
    // Scan space turns x into -y: the lines run from right to left.
    float lastX = 11.0f;
    for (const ScanPiece& s : segments)
    {
        QCOMPARE(s.from.x, s.to.x);
        // Only the length is checked; whether a line runs up or down is left open.
        QVERIFY(Near(std::fabs(s.to.y - s.from.y), 4.0f));
        QVERIFY(s.from.x < lastX);
        lastX = s.from.x;
    }
    // At 45 degrees every segment runs along the diagonal and stays inside.
    path = Scan(scanner, bar.get(), 45.0f, 0.5f);
    for (const ScanPiece& s : SegmentsOf(*path))
    {
        const Point2 d = s.to - s.from;
        // Equal steps in x and y mean a slope of 45 degrees, whichever way the segment runs.
        QVERIFY(Near(d.x, d.y, 1e-3f));
        for (const Point2& p : {s.from, s.to})
            QVERIFY(p.x > -1e-3f && p.x < 10.001f && p.y > -1e-3f && p.y < 4.001f);
    }
}

void TestRasterScanner::passThroughSnapsAngle_data()
{
    QTest::addColumn<float>("asked");
    QTest::addColumn<float>("scanned");
    QTest::addColumn<int>("lines");
    QTest::newRow("30 -> 0") << 30.0f << 0.0f << 3;
    QTest::newRow("60 -> 90") << 60.0f << 90.0f << 5;
}

void TestRasterScanner::passThroughSnapsAngle()
{
    QFETCH(float, asked);
    QFETCH(float, scanned);
    QFETCH(int, lines);
    auto layer = MakeImageLayer(DitherMode_Stucki);
    layer->passThrough = true;
    // 5 x 3 black pixels of 1 mm.
    auto bitmap = MakeBitmap(GreyImage(5, 3, 0), 1.0f, Point2(0, 0), layer.get());
    RasterScanner scanner;
    auto path = Scan(scanner, bitmap.get(), asked, 0.1f);
    QVERIFY(path);
    // The angle goes to the nearer quarter turn, and the path reports the angle used, not the one
    // asked for.
    QCOMPARE(path->scanAngle, scanned);
    // One line per pixel row (or column when turned).
    QCOMPARE(SegmentsOf(*path).size(), lines);
}

void TestRasterScanner::rampMode()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    CutSubLayer& sub = layer->SubLayers().first();
    sub.rampLength = 2.0f;
    sub.rampOuter = true;
    // A 10 x 6 bar: on the line at y = 3.25 the ends are nearest. Samples
    // every 0.5 mm from 0.25 on: factors 0.125, 0.375, 0.625, 0.875, then 1.
    std::unique_ptr<PathShape> bar(MakeOutputRect(0, 0, 10, 6, layer.get()));
    RasterScanner scanner;
    auto path = Scan(scanner, bar.get(), 0.0f, 0.5f);
    const QList<ScanPiece> line = OnLine(SegmentsOf(*path), 3.25f);
    // Four steps up, one joined run at full power and four steps down. The bar's long sides are
    // 2.75 mm or more away, beyond the 2 mm ramp, so they do not lower the power.
    QCOMPARE(line.size(), 9);
    QVERIFY(Near(line.first().from.x, 0.0f) && Near(line.last().to.x, 10.0f));
    const QList<float> rising{0.125f, 0.375f, 0.625f, 0.875f, 1.0f};
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        // Unlike the plain fill in squareLines, not even the first piece of a ramped line is
        // marked.
        QVERIFY(!line[i].lineStart);
        // The index counts from the nearer end: piece 7 of 9 gives min(7, 1) = 1, a factor of
        // 0.375.
        QVERIFY2(Near(line[i].power, rising[std::min(i, line.size() - 1 - i)], 1e-4f),
                 qPrintable(QString::number(line[i].power)));
        if (i > 0)
            QVERIFY(Near(line[i].from.x, line[i - 1].to.x));
    }
    QVERIFY(Near(line[4].from.x, 2.0f) && Near(line[4].to.x, 8.0f));
    // With holes only, a bar has nothing to ramp against: full power.
    sub.rampOuter = false;
    // The switch was made through a reference into the layer, so the next scan sees it without a
    // new shape.
    path = Scan(scanner, bar.get(), 0.0f, 0.5f);
    for (const ScanPiece& s : SegmentsOf(*path))
        QCOMPARE(s.power, 1.0f);

    // Around a hole the power falls towards the hole's edge and rises to
    // full two millimetres away.
    std::unique_ptr<PathShape> holed(SquareWithHole(layer.get()));
    path = Scan(scanner, holed.get(), 0.0f, 0.5f);
    const QList<ScanPiece> through = OnLine(SegmentsOf(*path), 4.75f);
    // Without a ramp the hole would leave exactly two pieces.
    QVERIFY(through.size() > 2);
    QCOMPARE(through.first().power, 1.0f);
    QVERIFY(through.first().from.x < 1.0f);
    // Ends up as the power of the last piece left of the hole. The sample at x = 3.75 is 0.25 mm
    // from the edge, a factor of 0.125, while the one before it has 0.375, so the limit of 0.25
    // accepts only the innermost step. Starting at 1 makes the check fail if no such piece is
    // found.
    float nearHole = 1.0f;
    for (const ScanPiece& s : through)
        if (s.to.x <= 4.0f + 1e-3f)
            nearHole = s.power;
    QVERIFY(nearHole < 0.25f);
}

void TestRasterScanner::emptyListKeepsResult()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> square(MakeOutputRect(0, 0, 1, 1, layer.get()));
    RasterScanner scanner;
    scanner.Run({square.get()}, 0.0f, 0.5f, 0.0f, false, false, 0.0f);
    PathShape* before = scanner.result;
    QVERIFY(before);
    scanner.Run({}, 0.0f, 0.5f, 0.0f, false, false, 0.0f);
    // The same pointer, not merely an equal path: a run without shapes leaves the earlier result
    // untouched.
    QCOMPARE(scanner.result, before);
}

void TestRasterScanner::unusableIntervalFails()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> square(MakeOutputRect(0, 0, 1, 1, layer.get()));
    RasterScanner scanner;
    // Has to exist before the run, since the message is logged during it.
    MessageCapture capture(true);
    scanner.Run({square.get()}, 0.0f, 0.0f, 0.0f, false, false, 0.0f);
    // Failure leaves no path at all, in contrast to a shape too thin to burn, which gives an empty
    // one.
    QVERIFY(!scanner.result);
    QVERIFY(capture.DebugTexts().contains("Bad alloc in RasterScanner"));
}

QTEST_MAIN(TestRasterScanner)
#include "tst_rasterscanner.moc"
