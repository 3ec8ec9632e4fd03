#include "CoreGui/raster/RasterScanner.h"

#include "support/PlanFixtures.h"
#include "support/RasterFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
std::unique_ptr<PathShape> Fill(RasterScanner& scanner, Shape* shape, float interval, float link,
                                bool bidirectional = false)
{
    scanner.Run({shape}, 0.0f, interval, 0.0f, bidirectional, true, link);
    return std::unique_ptr<PathShape>(scanner.TakeResult());
}

// Whether every primitive starts where the one before it ended.
bool OneChain(const PathShape& path)
{
    for (qsizetype i = 1; i < path.PrimCount(); ++i)
        if (path.Prim(i).start != path.Prim(i - 1).end)
            return false;
    return true;
}

// A scanner holding hand-made crossing lists, as Run leaves them before its
// output step (scan space = world).
void SetLines(RasterScanner& scanner, const QList<QList<float>>& lines, float interval)
{
    scanner.lineCount = qint32(lines.size());
    scanner.interval = interval;
    scanner.inverseTransform = XForm::Identity;
    scanner.crossings.assign(lines.size(), {});
    scanner.lineY.clear();
    for (qsizetype i = 0; i < lines.size(); ++i)
    {
        scanner.lineY.append(float(i) * interval);
        for (qsizetype k = 0; k < lines[i].size(); ++k)
            scanner.crossings[size_t(i)].append({lines[i][k], k % 2 ? -1 : 1, 1.0f});
    }
}
} // namespace

class TestRasterScanOrders : public QObject
{
    Q_OBJECT

private slots:
    void regionsFinishOneArea();
    void pairsWithinLinkJoin();
    void emptyLineKeepsRegion();
    void snakeOneRectangle();
    void snakeTwoRectangles();
    void snakeWritesLeftoverPairs();
    void snakeGapBreaksRun();
    void lineSearches();
};

void TestRasterScanOrders::regionsFinishOneArea()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> squares(
        MakeOutputPath({RectPoints(0, 0, 4, 4), RectPoints(10, 0, 4, 4)}, layer.get()));
    RasterScanner scanner;
    auto path = Fill(scanner, squares.get(), 0.5f, 1.0f, true);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 16);
    // The right square line by line, then the left one.
    for (qsizetype i = 0; i < segments.size(); ++i)
    {
        const bool right = i < 8;
        QCOMPARE(segments[i].from.x > 5.0f, right);
        if (i % 8 > 0)
            QVERIFY(segments[i].from.y > segments[i - 1].from.y);
        // Each region starts forward and alternates from there.
        QCOMPARE(segments[i].from.x < segments[i].to.x, (i % 8) % 2 == 0);
    }
}

void TestRasterScanOrders::pairsWithinLinkJoin()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> squares(
        MakeOutputPath({RectPoints(0, 0, 4, 4), RectPoints(4.5f, 0, 4, 4)}, layer.get()));
    RasterScanner scanner;
    auto path = Fill(scanner, squares.get(), 0.5f, 1.0f);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 16);
    // One region: line by line, both pairs of each line together.
    for (qsizetype i = 1; i < segments.size(); ++i)
        QVERIFY(segments[i].from.y >= segments[i - 1].from.y);
    // With a smaller link distance the squares are two regions.
    path = Fill(scanner, squares.get(), 0.5f, 0.25f);
    const QList<ScanPiece> apart = SegmentsOf(*path);
    QVERIFY(apart[8].from.y < apart[7].from.y);
}

void TestRasterScanOrders::emptyLineKeepsRegion()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> bars(
        MakeOutputPath({RectPoints(0, 0, 4, 1), RectPoints(0, 2, 4, 1)}, layer.get()));
    RasterScanner scanner;
    auto path = Fill(scanner, bars.get(), 0.5f, 1.0f, true);
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 4);
    for (qsizetype i = 1; i < segments.size(); ++i)
        QVERIFY(segments[i].from.y > segments[i - 1].from.y);
    // One region: the alternation carries on over the empty line.
    QVERIFY(segments[0].from.x < segments[0].to.x);
    QVERIFY(segments[1].from.x > segments[1].to.x);
    QVERIFY(segments[2].from.x < segments[2].to.x);
}

void TestRasterScanOrders::snakeOneRectangle()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> rect(MakeOutputRect(0, 0, 6, 3, layer.get()));
    RasterScanner scanner;
    scanner.galvo = true;
    auto path = Fill(scanner, rect.get(), 0.5f, 1.0f);
    QVERIFY(path);
    // 6 lines: 6 segments and 5 joins, all one chain with the laser on.
    QCOMPARE(path->PrimCount(), 11);
    QVERIFY(OneChain(*path));
    const QList<ScanPiece> pieces = PiecesOf(*path);
    for (qsizetype i = 0; i < pieces.size(); i += 2)
    {
        QVERIFY(!pieces[i].lineStart);
        QVERIFY(std::fabs(std::fabs(pieces[i].to.x - pieces[i].from.x) - 6.0f) < 1e-3f);
        QCOMPARE(pieces[i].from.x < pieces[i].to.x, (i / 2) % 2 == 0);
    }
}

void TestRasterScanOrders::snakeTwoRectangles()
{
    auto layer = MakeLayer(1, {CutType_Fill});
    std::unique_ptr<PathShape> rects(
        MakeOutputPath({RectPoints(0, 0, 4, 3), RectPoints(10, 0, 4, 3)}, layer.get()));
    RasterScanner scanner;
    scanner.galvo = true;
    auto path = Fill(scanner, rects.get(), 0.5f, 1.0f);
    // The first run climbs one rectangle whole (6 segments, 5 joins); the
    // next line has no overlapping pair, so the other rectangle starts a run
    // of its own.
    const QList<ScanPiece> segments = SegmentsOf(*path);
    QCOMPARE(segments.size(), 12 + 9);
    const bool firstRight = path->Vertex(path->Prim(0).start).x > 5.0f;
    for (qsizetype i = 0; i < 11; ++i)
    {
        QCOMPARE(path->Vertex(path->Prim(i).end).x > 5.0f, firstRight);
        if (i > 0)
            QCOMPARE(path->Prim(i).start, path->Prim(i - 1).end);
    }
    QVERIFY(path->Prim(11).start != path->Prim(10).end);
    int left = 0;
    int right = 0;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        if (a.y != b.y)
            continue; // a join between lines
        (a.x > 5.0f ? right : left) += 1;
    }
    QCOMPARE(left, 6);
    QCOMPARE(right, 6);
}

void TestRasterScanOrders::snakeWritesLeftoverPairs()
{
    // One line with two separate pairs: once the first is written no other
    // line has pairs; the second still starts a run of its own.
    RasterScanner scanner;
    SetLines(scanner, {{0.0f, 2.0f, 5.0f, 7.0f}}, 1.0f);
    scanner.result = new PathShape;
    MessageCapture capture(true);
    scanner.SnakeFillOrder(0.0f, true);
    const QList<ScanPiece> segments = SegmentsOf(*scanner.result);
    QCOMPARE(segments.size(), 2);
    QCOMPARE(scanner.result->PrimCount(), 2);
    QVERIFY(!capture.DebugTexts().contains("Done? (snake fill terminated early)"));
    // Both pairs are burnt, each once.
    QList<float> starts{std::min(segments[0].from.x, segments[0].to.x),
                        std::min(segments[1].from.x, segments[1].to.x)};
    std::sort(starts.begin(), starts.end());
    QCOMPARE(starts, QList<float>({0.0f, 5.0f}));
    delete scanner.TakeResult();
}

void TestRasterScanOrders::snakeGapBreaksRun()
{
    // Lines 0 and 2 overlap, line 1 is empty: not adjacent, so not joined.
    RasterScanner scanner;
    SetLines(scanner, {{0.0f, 4.0f}, {}, {0.0f, 4.0f}}, 0.5f);
    scanner.result = new PathShape;
    scanner.SnakeFillOrder(0.0f, true);
    QCOMPARE(scanner.result->PrimCount(), 2);
    QVERIFY(scanner.result->Prim(1).start != scanner.result->Prim(0).end);
    delete scanner.TakeResult();
}

void TestRasterScanOrders::lineSearches()
{
    RasterScanner scanner;
    SetLines(scanner, {{0, 1}, {}, {0, 1, 2}, {5}}, 0.1f);
    QCOMPARE(scanner.NextLineWithPairs(3, 1), -1);
    QCOMPARE(scanner.NextLineWithPairs(0, 1), 2);
    QCOMPARE(scanner.NextLineWithPairs(3, -1), 2);
    QCOMPARE(scanner.NextLineWithPairs(2, -1), 0);
    QCOMPARE(scanner.NearestPairLine(3, 1, 0.0f, 0.1f), -1);
    QCOMPARE(scanner.NearestPairLine(3, -1, 0.5f, 0.1f), 2);

    // Penalty 0.1 a line: a pair 40 mm nearer in x 400 lines further wins;
    // one 550 lines further is never looked at.
    QList<QList<float>> lines(700);
    lines[1] = {59.0f, 61.0f};
    lines[401] = {-1.0f, 1.0f};
    SetLines(scanner, lines, 0.1f);
    QCOMPARE(scanner.NearestPairLine(0, 1, 0.0f, 0.1f), 401);
    lines[401].clear();
    lines[551] = {-1.0f, 1.0f};
    SetLines(scanner, lines, 0.1f);
    QCOMPARE(scanner.NearestPairLine(0, 1, 0.0f, 0.1f), 1);
    // With nothing found yet the search goes on past 50 mm.
    lines[1].clear();
    SetLines(scanner, lines, 0.1f);
    QCOMPARE(scanner.NearestPairLine(0, 1, 0.0f, 0.1f), 551);
}

QTEST_MAIN(TestRasterScanOrders)
#include "tst_rasterscanorders.moc"
