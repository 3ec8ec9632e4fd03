#include "CoreGui/document/OutlineIndex.h"
#include "CoreGui/document/PathShape.h"
#include "support/ContainmentRules.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <latch>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A frame past every outline below (all lie in 0 .. 200, but for an unused
// vertex), not centred on them, as a search over many outlines shares.
const OutlineCellFrame kFrame{-13.0, -7.5, 231.0, 209.0};

// Outlines of one kind, seeded: closed scribbles across a square, the
// same on a grid of 4 mm (vertices and edges meet rays and each other
// exactly), regular polygons about one centre, open scribbles (closed by
// the test), scribbles with a zero-length edge and an unused vertex, and
// scribbles from y = 0 to 32 whose other vertices lie on the middles of
// the cells' rows (of their own box and of kFrame), where a ray along a
// row's middle meets them.
std::vector<std::unique_ptr<PathShape>> MakeOutlines(unsigned seed, int kind, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::unique_ptr<PathShape>> made;
    for (int i = 0; i < count; ++i)
    {
        QList<Point2> points;
        bool closed = true;
        const int n = 3 + int(unit(rng) * 60.0f);
        if (kind == 5)
        {
            // kFrame's rows are 216.5 / 32 high, from -7.5: middles at
            // -4.1171875 + 6.765625 r; the own box's at 0.5 + r.
            std::uniform_int_distribution<int> row(0, 36);
            points.append(Point2(unit(rng) * 200.0f, 0.0f));
            for (int k = 0; k < n; ++k)
            {
                const int r = row(rng);
                const float y = r < 32 ? 0.5f + float(r) : -4.1171875f + 6.765625f * float(r - 31);
                points.append(Point2(unit(rng) * 200.0f, y));
            }
            points.insert(1 + n / 2, Point2(unit(rng) * 200.0f, 32.0f));
        }
        else if (kind == 2)
        {
            const float r = 5.0f + 90.0f * float(i) / float(count);
            for (int k = 0; k < 48; ++k)
            {
                const double a = 2 * M_PI * k / 48;
                points.append(Point2(float(100 + r * std::cos(a)), float(100 + r * std::sin(a))));
            }
        }
        else
        {
            const float side = 20.0f + unit(rng) * 180.0f;
            const Point2 at(unit(rng) * (200.0f - side), unit(rng) * (200.0f - side));
            for (int k = 0; k < n; ++k)
            {
                Point2 q = at + Point2(unit(rng) * side, unit(rng) * side);
                if (kind == 1)
                    q = Point2(std::round(q.x / 4.0f) * 4.0f, std::round(q.y / 4.0f) * 4.0f);
                points.append(q);
            }
            closed = kind != 3;
            if (kind == 4)
                points.insert(n / 2, points.at(n / 2));
        }
        std::unique_ptr<PathShape> path(MakePolyline(points, closed));
        if (kind == 4)
            path->verts.Append(PathVertex(Point2(-50, -50)));
        made.push_back(std::move(path));
    }
    return made;
}

// The points a test asks of an outline: its vertices, their midpoints, the
// corners and middle of its box and of a grid over it, and random ones.
QList<Point2> Probes(const PathShape* path, std::mt19937& rng)
{
    QList<Point2> points;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const Point2 a = path->Vertex(path->Prim(i).start).Pos(), b = path->Vertex(path->Prim(i).end).Pos();
        points.append(a);
        points.append((a + b) * 0.5f);
    }
    Rect2 all(path->Vertex(0).Pos());
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        all.Include(path->Vertex(i).Pos());
    for (const Point2& c : all.GetCorners())
        points.append(c);
    for (int gx = -1; gx <= 33; ++gx)
        for (int gy = -1; gy <= 33; gy += 2)
            points.append(
                Point2(all.x + all.width * float(gx) / 32.0f, all.y + all.height * float(gy) / 32.0f));
    std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
    for (int k = 0; k < 400; ++k)
        points.append(Point2(all.x + all.width * unit(rng), all.y + all.height * unit(rng)));
    return points;
}
} // namespace

class TestOutlineIndex : public QObject
{
    Q_OBJECT

private slots:
    void countsAsTheRule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("framed");
        for (const bool framed : {false, true})
        {
            const char* on = framed ? ", cells over a shared frame" : "";
            QTest::addRow("scribbles%s", on) << 0 << framed;
            QTest::addRow("scribbles on a grid%s", on) << 1 << framed;
            QTest::addRow("polygons%s", on) << 2 << framed;
            QTest::addRow("open scribbles%s", on) << 3 << framed;
            QTest::addRow("zero-length edge, unused vertex%s", on) << 4 << framed;
            QTest::addRow("vertices on the rows' middles%s", on) << 5 << framed;
        }
    }

    // Every point's tally is the plain rule's over all segments (the
    // closing ones of an open outline among them), and a point the cells
    // answer for sure lies where the rule puts it.
    void countsAsTheRule()
    {
        QFETCH(int, kind);
        QFETCH(bool, framed);
        std::mt19937 rng(7);
        int certain = 0;
        for (const auto& path : MakeOutlines(unsigned(11 + kind), kind, 40))
        {
            OutlineIndex index;
            QVERIFY(index.Build(path.get(), framed ? &kFrame : nullptr));
            QCOMPARE(index.HasCellsOver(kFrame), framed);
            const ContainmentRules::Outline outline(path.get());
            for (const Point2& p : Probes(path.get(), rng))
            {
                const ContainmentRules::Tally plain = ContainmentRules::CrossAll(p, outline.edges);
                const RayCount count = index.Count(p);
                QCOMPARE(count.crossings, plain.crossings);
                QCOMPARE(count.edgeHits, plain.edgeHits);
                const int side = index.Side(p);
                if (side != 0)
                {
                    ++certain;
                    QCOMPARE(plain.edgeHits, 0);
                    QCOMPARE(plain.crossings % 2 == 1, side == 1);
                }
            }
        }
        // The cells answer for most points: they are not all left open.
        QVERIFY2(certain > 1000, qPrintable(QString::number(certain)));
    }

    void holdsAsTheRule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("verticesOnly");
        QTest::addColumn<bool>("framed");
        for (const bool framed : {false, true})
            for (const bool only : {false, true})
            {
                const QByteArray on =
                    QByteArray(only ? ", vertices only" : "") + (framed ? ", cells over a shared frame" : "");
                QTest::addRow("scribbles%s", on.constData()) << 0 << only << framed;
                QTest::addRow("scribbles on a grid%s", on.constData()) << 1 << only << framed;
                QTest::addRow("polygons%s", on.constData()) << 2 << only << framed;
                QTest::addRow("open scribbles%s", on.constData()) << 3 << only << framed;
                QTest::addRow("zero-length edge%s", on.constData()) << 4 << only << framed;
            }
    }

    // Every ordered pair of a drawing, as the rules answer it.
    void holdsAsTheRule()
    {
        QFETCH(int, kind);
        QFETCH(bool, verticesOnly);
        QFETCH(bool, framed);
        const auto outlines = MakeOutlines(unsigned(23 + kind), kind, 60);
        std::vector<std::unique_ptr<ContainmentRules::Outline>> plain;
        for (const auto& path : outlines)
            plain.push_back(std::make_unique<ContainmentRules::Outline>(path.get()));
        int held = 0;
        for (size_t o = 0; o < outlines.size(); ++o)
        {
            OutlineIndex index;
            QVERIFY(index.Build(outlines[o].get(), framed ? &kFrame : nullptr));
            for (size_t i = 0; i < outlines.size(); ++i)
            {
                if (i == o)
                    continue;
                const bool expected = ContainmentRules::PolygonHolds(*plain[o], *plain[i], verticesOnly);
                QCOMPARE(index.ContainsPolygon(outlines[i].get(), verticesOnly), expected);
                held += expected ? 1 : 0;
            }
        }
        // Some pairs nest, so both answers are asked.
        QVERIFY2(held > 0, "no pair nests");
    }

    // Over a shared frame, a cell marked outside holds no point that the
    // rule puts inside or on the edge, and the frame places a point in the
    // cell the index reads for it; a frame that does not hold the outline
    // leaves the cells over the outline's own box.
    void framedCellsAreOutsideForSure()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        int outsideCells = 0;
        for (const int kind : {0, 1, 2, 3})
            for (const auto& path : MakeOutlines(unsigned(31 + kind), kind, 20))
            {
                OutlineIndex index;
                QVERIFY(index.Build(path.get(), &kFrame));
                QVERIFY(index.HasCellsOver(kFrame));
                const ContainmentRules::Outline outline(path.get());
                const double w = (kFrame.x1 - kFrame.x0) / OutlineIndexCells;
                const double h = (kFrame.y1 - kFrame.y0) / OutlineIndexCells;
                for (int r = 0; r < OutlineIndexCells; ++r)
                    for (int c = 0; c < OutlineIndexCells; ++c)
                    {
                        if (!((index.OutsideRows()[r] >> c) & 1u))
                            continue;
                        ++outsideCells;
                        for (int k = 0; k < 24; ++k)
                        {
                            // The corners, then points inside the cell.
                            const double fx = k < 4 ? (k & 1) : unit(rng), fy = k < 4 ? (k >> 1) : unit(rng);
                            const Point2 p(float(kFrame.x0 + (c + fx) * w), float(kFrame.y0 + (r + fy) * h));
                            if (kFrame.CellOf(p.x, p.y) != r * OutlineIndexCells + c)
                                continue; // rounded into a neighbour
                            QCOMPARE(index.Side(p), -1);
                            const ContainmentRules::Tally plain =
                                ContainmentRules::CrossAll(p, outline.edges);
                            QCOMPARE(plain.edgeHits, 0);
                            QCOMPARE(plain.crossings % 2, 0);
                        }
                    }
            }
        QVERIFY2(outsideCells > 1000, qPrintable(QString::number(outsideCells)));

        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
        const OutlineCellFrame tooSmall{1.0, 0.0, 20.0, 20.0};
        OutlineIndex index;
        QVERIFY(index.Build(square.get(), &tooSmall));
        QVERIFY(!index.HasCellsOver(tooSmall));
        QCOMPARE(index.Side(Point2(5, 5)), 1);
        QCOMPARE(index.Side(Point2(-0.5f, 5)), -1);
    }

    // The first tests of fresh indexes from many threads at once (one makes
    // an index's bands while the others count without them) answer as the
    // rule; the cells' answers make no bands.
    void firstTestsOnManyThreads()
    {
        const auto outlines = MakeOutlines(41, 0, 24);
        std::mt19937 rng(3);
        std::vector<std::unique_ptr<OutlineIndex>> indexes;
        std::vector<QList<Point2>> probes;
        std::vector<std::vector<ContainmentRules::Tally>> expected;
        for (const auto& path : outlines)
        {
            indexes.push_back(std::make_unique<OutlineIndex>());
            QVERIFY(indexes.back()->Build(path.get(), &kFrame));
            probes.push_back(Probes(path.get(), rng));
            const ContainmentRules::Outline outline(path.get());
            expected.emplace_back();
            for (const Point2& p : probes.back())
            {
                expected.back().push_back(ContainmentRules::CrossAll(p, outline.edges));
                indexes.back()->Side(p);
            }
            QVERIFY(!indexes.back()->HasBands());
        }
        constexpr int kThreads = 8;
        std::atomic<int> wrong{0}, asked{0};
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&]
                {
                    // All in the same order, so that they meet each fresh index together.
                    start.arrive_and_wait();
                    for (size_t o = 0; o < indexes.size(); ++o)
                    {
                        for (qsizetype i = 0; i < probes[o].size(); ++i)
                        {
                            const RayCount count = indexes[o]->Count(probes[o][i]);
                            const ContainmentRules::Tally& plain = expected[o][size_t(i)];
                            if (count.crossings != plain.crossings || count.edgeHits != plain.edgeHits)
                                wrong.fetch_add(1);
                            asked.fetch_add(1);
                        }
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(asked.load() > 0);
        for (const auto& index : indexes)
            QVERIFY(index->HasBands());
    }

    // An outline of more segments than 16 bits number counts as the rule
    // too.
    void manySegmentsCountAsTheRule()
    {
        QList<Point2> points;
        constexpr int kVertices = 70001;
        for (int k = 0; k < kVertices; ++k)
        {
            // A star of fine teeth about (100, 100).
            const double a = 2 * M_PI * k / kVertices;
            const double r = (k % 2) ? 90.0 : 60.0;
            points.append(Point2(float(100 + r * std::cos(a)), float(100 + r * std::sin(a))));
        }
        std::unique_ptr<PathShape> path(MakePolyline(points, true));
        OutlineIndex index;
        QVERIFY(index.Build(path.get()));
        const ContainmentRules::Outline outline(path.get());
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> unit(0.0f, 200.0f);
        int inside = 0;
        for (int k = 0; k < 300; ++k)
        {
            const Point2 p = k < 3 ? points[k] : Point2(unit(rng), unit(rng));
            const ContainmentRules::Tally plain = ContainmentRules::CrossAll(p, outline.edges);
            const RayCount count = index.Count(p);
            QCOMPARE(count.crossings, plain.crossings);
            QCOMPARE(count.edgeHits, plain.edgeHits);
            inside += count.Inside() ? 1 : 0;
        }
        QVERIFY(index.HasBands());
        QVERIFY(inside > 0 && inside < 300);
    }

    // A coordinate that is no finite number leaves the pair to the plain test.
    void refusesNumbersThatAreNot()
    {
        for (const float bad :
             {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            std::unique_ptr<PathShape> path(
                MakePolyline({Point2(0, 0), Point2(10, 0), Point2(bad, 10), Point2(0, 10)}, true));
            OutlineIndex index;
            QVERIFY(!index.Build(path.get()));
            QVERIFY(!index.IsBuilt());
        }
        std::unique_ptr<PathShape> empty(new PathShape);
        OutlineIndex index;
        QVERIFY(!index.Build(empty.get()));
    }

    // Worked out by hand on a square from (0, 0) to (10, 10), drawn
    // counter-clockwise from its lowest left corner: a point on that corner
    // is on the bottom edge and on the end of the left one; one level with
    // the top edge and left of the square crosses both sides (the top
    // vertices count with the edges below them), an even count.
    void squareByHand()
    {
        std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
        OutlineIndex index;
        QVERIFY(index.Build(square.get()));
        QCOMPARE(index.Count(Point2(0, 0)).edgeHits, 2);
        QCOMPARE(index.Count(Point2(5, 5)).crossings, 1);
        QCOMPARE(index.Count(Point2(5, 5)).edgeHits, 0);
        QCOMPARE(index.Count(Point2(-5, 10)).crossings, 2);
        QCOMPARE(index.Count(Point2(-5, 10)).edgeHits, 0);
        QCOMPARE(index.Count(Point2(5, 10)).edgeHits, 1);
        QCOMPARE(index.Count(Point2(5, 10)).crossings, 1);
        QCOMPARE(index.Side(Point2(20, 5)), -1);
        QCOMPARE(index.Side(Point2(-20, 5)), -1);
        std::unique_ptr<PathShape> inner(MakeSquare(2, 2, 6));
        QVERIFY(index.ContainsPolygon(inner.get(), false));
        std::unique_ptr<PathShape> crossing(MakeSquare(5, 5, 10));
        QVERIFY(!index.ContainsPolygon(crossing.get(), false));
    }
};

QTEST_GUILESS_MAIN(TestOutlineIndex)
#include "tst_outlineindex.moc"
