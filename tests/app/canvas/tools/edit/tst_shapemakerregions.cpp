// The shape maker's geometry on its own: crossings and regions of two
// overlapping circles measured against Clipper, pieces that do not cross,
// merging along shared runs, and a crossing list that would make a walk
// cycle for ever.

#include "app/canvas/tools/edit/ShapeMakerTool.h"
#include "support/ClipperAreas.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <memory>

namespace
{
// Clockwise, as the tool makes every closed piece.
PathShape* ClockwiseCircle(const Point2& c, float r)
{
    PathShape* circle = MakeCircle(c, r);
    circle->Reverse();
    return circle;
}

struct Engine : ShapeMakerRegions
{
    ~Engine() override
    {
        for (ShapeMakerRegion& region : regions)
            delete region.outline;
        qDeleteAll(pieces);
    }
    // Opens the visited set to the tests.
    void ForgetVisited() { m_visited.clear(); }
};

// A run along `piece` between two crossings.
ShapeMakerEdge Run(PathShape* piece, int from, int to, bool forward)
{
    ShapeMakerEdge e;
    e.piece = piece;
    e.fromCrossing = from;
    e.toCrossing = to;
    e.forward = forward;
    return e;
}

ShapeMakerEdge Reversed(const ShapeMakerEdge& e)
{
    return Run(e.piece, e.toCrossing, e.fromCrossing, !e.forward);
}

bool IsLoop(const QList<ShapeMakerEdge>& edges)
{
    for (qsizetype i = 0; i < edges.size(); ++i)
        if (edges.at(i).toCrossing != edges.at((i + 1) % edges.size()).fromCrossing)
            return false;
    return !edges.isEmpty();
}

bool Within(double a, double b, double fraction)
{
    return std::fabs(a - b) <= fraction * std::fabs(b);
}
} // namespace

class TestShapeMakerRegions : public QObject
{
    Q_OBJECT

private slots:
    void overlappingCircles()
    {
        Engine engine;
        PathShape* a = ClockwiseCircle(Point2(100, 100), 20);
        PathShape* b = ClockwiseCircle(Point2(125, 103), 20);
        engine.pieces = {a, b};
        engine.FindCrossings();
        QCOMPARE(engine.crossings.size(), qsizetype(2));
        for (const ShapeMakerCrossing& c : engine.crossings)
        {
            QCOMPARE(c.pieceA, a);
            QCOMPARE(c.pieceB, b);
            // On both circles.
            QVERIFY(std::fabs((Point2(c.x, c.y) - Point2(100, 100)).Length() - 20.0f) < 0.05f);
            QVERIFY(std::fabs((Point2(c.x, c.y) - Point2(125, 103)).Length() - 20.0f) < 0.05f);
        }
        engine.BuildRegions();
        QCOMPARE(engine.regions.size(), qsizetype(3));

        const double lens = ClipperAreas::Area(ClipperLib::ctIntersection, a, b);
        const double crescentA = ClipperAreas::Area(ClipperLib::ctDifference, a, b);
        const double crescentB = ClipperAreas::Area(ClipperLib::ctDifference, b, a);
        int found = 0;
        for (const ShapeMakerRegion& region : engine.regions)
        {
            QVERIFY(region.outline->ComputeArea() < 0.0f);
            const double area = ClipperAreas::Area(region.outline);
            double expected = 0.0;
            if (region.outline->ContainsPoint(Point2(112.5f, 101.5f)))
                expected = lens, found |= 1;
            else if (region.outline->ContainsPoint(Point2(84, 100)))
                expected = crescentA, found |= 2;
            else if (region.outline->ContainsPoint(Point2(141, 103)))
                expected = crescentB, found |= 4;
            QVERIFY2(Within(area, expected, 0.001),
                     qPrintable(QStringLiteral("%1 vs %2").arg(area).arg(expected)));
        }
        QCOMPARE(found, 7);
    }

    void piecesThatDoNotCross_data()
    {
        QTest::addColumn<Point2>("centre");
        QTest::addColumn<float>("radius");
        QTest::newRow("apart") << Point2(200, 100) << 20.0f;
        QTest::newRow("nested") << Point2(102, 101) << 5.0f;
        QTest::newRow("boxes overlap, outlines apart") << Point2(128, 128) << 10.0f;
    }
    void piecesThatDoNotCross()
    {
        QFETCH(Point2, centre);
        QFETCH(float, radius);
        Engine engine;
        engine.pieces = {ClockwiseCircle(Point2(100, 100), 20), ClockwiseCircle(centre, radius),
                         MakePolyline({Point2(0, 0), Point2(10, 10)}, false)};
        engine.FindCrossings();
        engine.BuildRegions();
        QVERIFY(engine.crossings.isEmpty());
        QVERIFY(engine.regions.isEmpty());
    }

    void mergingAlongOneRun_data()
    {
        QTest::addColumn<int>("nA");
        QTest::addColumn<int>("nB");
        QTest::addColumn<int>("k");
        QTest::newRow("one edge") << 4 << 3 << 1;
        QTest::newRow("two edges") << 5 << 4 << 2;
        QTest::newRow("three edges") << 6 << 5 << 3;
        QTest::newRow("the shared run wraps round A's end") << 5 << 4 << 2;
    }
    void mergingAlongOneRun()
    {
        QFETCH(int, nA);
        QFETCH(int, nB);
        QFETCH(int, k);
        const bool wraps = QByteArray(QTest::currentDataTag()).contains("wraps");
        Engine engine;
        std::unique_ptr<PathShape> p(new PathShape), q(new PathShape);
        // A: a loop through crossings 0 .. nA-1; its edges s .. s+k-1 run
        // along p and are shared with B.
        const int s = wraps ? nA - 1 : 1;
        ShapeMakerRegion a;
        for (int i = 0; i < nA; ++i)
            a.edges.append(Run(p.get(), i, (i + 1) % nA, true));
        // B: the shared run backwards, then back round through crossings
        // of its own.
        ShapeMakerRegion b;
        const int runEnd = (s + k) % nA;
        for (int i = k - 1; i >= 0; --i)
            b.edges.append(Reversed(a.edges.at((s + i) % nA)));
        int previous = s;
        for (int i = 0; i < nB - k; ++i)
        {
            const int next = i == nB - k - 1 ? runEnd : 100 + i;
            b.edges.append(Run(q.get(), previous, next, true));
            previous = next;
        }
        QVERIFY(IsLoop(a.edges));
        QVERIFY(IsLoop(b.edges));
        // Start from the middle of the run on both sides.
        const int ea = (s + k / 2) % nA;
        const int eb = k - 1 - k / 2;
        QVERIFY(a.edges.at(ea).SharedWith(b.edges.at(eb)));
        engine.MergeRegions(a, ea, b, eb);
        QCOMPARE(a.edges.size(), qsizetype(nA + nB - 2 * k));
        QVERIFY(IsLoop(a.edges));
        for (const ShapeMakerEdge& e : a.edges)
            for (const ShapeMakerEdge& f : b.edges)
                QVERIFY(!e.SharedWith(f));
    }

    void mergingStopsAtTheSmallerRegion()
    {
        // Every edge of B is an edge of A backwards: the run cannot grow
        // past B.
        Engine engine;
        std::unique_ptr<PathShape> p(new PathShape);
        ShapeMakerRegion a;
        ShapeMakerRegion b;
        for (int i = 0; i < 3; ++i)
            a.edges.append(Run(p.get(), i, (i + 1) % 3, true));
        for (int i = 2; i >= 0; --i)
            b.edges.append(Reversed(a.edges.at(i)));
        engine.MergeRegions(a, 0, b, 2);
        QVERIFY(a.edges.isEmpty());
    }

    void walkThatWouldCycle()
    {
        // Two squares and three crossings placed where no geometry puts
        // them: two share a position on P, so the walk from crossing 0
        // goes round 1 and 2 for ever without coming back.
        Engine engine;
        PathShape* p = MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}, true);
        PathShape* q = MakePolyline({Point2(20, 20), Point2(20, 10), Point2(30, 10), Point2(30, 20)}, true);
        engine.pieces = {p, q};
        auto crossing = [&](int primP, float tp, int primQ, float tq)
        {
            ShapeMakerCrossing c;
            c.pieceA = p;
            c.pieceB = q;
            c.primA = primP;
            c.paramA = tp;
            c.primB = primQ;
            c.paramB = tq;
            return c;
        };
        engine.crossings = {crossing(0, 0.5f, 0, 0.5f), crossing(1, 0.5f, 1, 0.5f),
                            crossing(1, 0.5f, 3, 0.5f)};
        QList<ShapeMakerEdge> edges;
        QVERIFY(!engine.TraceRegion(0, 2, edges));
        QCOMPARE(edges.size(), qsizetype(4 * 3 + 1));
        // The edges walked went round crossings 1 and 2 only.
        for (const ShapeMakerEdge& e : edges.mid(1))
            QVERIFY(e.fromCrossing != 0 && e.toCrossing != 0);
        // The whole build ends as well, and a failed walk marks nothing.
        engine.BuildRegions();
        engine.ForgetVisited();
        QVERIFY(!engine.TraceRegion(0, 2, edges = {}));
    }
};

QTEST_MAIN(TestShapeMakerRegions)
#include "tst_shapemakerregions.moc"
