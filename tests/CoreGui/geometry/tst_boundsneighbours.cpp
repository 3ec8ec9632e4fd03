/*
 * Checks a neighbour index over shape bounds against a plain loop over the later entries. Make
 * fills a Fixture with one named layout and a single null entry, and the test builds the index
 * from that list and checks its contents and order. It then walks the entries in index order,
 * compares what Near returns with the loop, and takes some of the neighbours found, so that later
 * queries have to leave them out. The random generators have fixed seeds.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/BoundsNeighbours.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct Fixture
{
    std::vector<std::unique_ptr<Shape>> owned;
    QList<Shape*> list;
    void Add(float x, float y, float size)
    {
        // Ownership goes to the vector first. When the vector grows it moves the unique_ptrs, not
        // the shapes, so the raw pointers in list stay valid as long as the fixture lives.
        owned.emplace_back(MakeSquare(x, y, size));
        list.append(owned.back().get());
    }
};

bool Finite(const Rect2& b)
{
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height);
}

// The fixtures by name: each lays out shapes that stress one way of missing
// a near entry or finding a far one.
void Make(const QString& kind, Fixture& f, float reach)
{
    // A kind that matches no branch leaves just the null entry in the list, and the test then
    // fails on its count of pairs.
    std::mt19937 rng(7);
    auto unit = [&rng] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng); };
    if (kind == "scattered with copies")
    {
        for (int i = 0; i < 400; ++i)
        {
            const float x = 20 * unit(), y = 20 * unit(), s = 1 + 2 * unit();
            f.Add(x, y, s);
            if (i % 4 == 0)
                f.Add(x, y, s);
            // The offset runs from -1.5 to 1.5 times reach on both axes, so some of these copies
            // land within reach and others just outside.
            if (i % 5 == 0)
                f.Add(x + (unit() - 0.5f) * 3 * reach, y + (unit() - 0.5f) * 3 * reach, s);
        }
    }
    else if (kind == "columns whose x differ by rounding")
    {
        // As computed positions leave them: one column, many x values.
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 150; ++k)
            {
                // The x values differ by at most 49e-6, far below reach, while y moves in steps of
                // 0.4 reach: two steps (0.8) are near, three (1.2) are not.
                const float x = float(c) * 0.5f + float(rng() % 50) * 1e-6f;
                f.Add(x, float(rng() % 200) * 0.4f * reach, 1);
            }
    }
    else if (kind == "on the edges of the bands")
    {
        for (int m = -40; m < 40; ++m)
        {
            const float edge = float(m) * reach;
            for (float x : {edge, std::nextafter(edge, -1e9f), std::nextafter(edge, 1e9f),
                            edge + 0.999f * reach, edge - 0.5f * reach})
                f.Add(x, float(rng() % 4) * 0.6f * reach, 1);
        }
    }
    else if (kind == "large and negative coordinates")
    {
        for (int i = 0; i < 300; ++i)
        {
            // Near 3.0e7 neighbouring floats are 2 apart, so offsets of at most 0.0875 round away
            // and x values coincide; near -2.5e4 the spacing is about 0.002 and they survive.
            const float base = (i % 3 == 0) ? -1.0e6f : (i % 3 == 1 ? 3.0e7f : -2.5e4f);
            f.Add(base + float(rng() % 8) * 0.25f * reach, base * 0.5f + float(rng() % 8) * 0.25f * reach,
                  1);
        }
    }
    else if (kind == "all in one place")
    {
        for (int i = 0; i < 120; ++i)
            f.Add(5 + (unit() - 0.5f) * reach, 5 + (unit() - 0.5f) * reach, 2);
    }
    else if (kind == "with bounds that are not finite")
    {
        const float inf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < 200; ++i)
        {
            f.Add(float(i % 10) * 0.3f * reach, float(i / 10) * 0.3f * reach, 1);
            if (i % 17 == 0)
                f.Add(i % 2 ? inf : nan, 0, 1);
            if (i % 23 == 0)
                f.Add(0, 0, inf);
        }
    }
    // A null entry is passed over.
    f.list.insert(f.list.size() / 2, nullptr);
}
} // namespace

class TestBoundsNeighbours : public QObject
{
    Q_OBJECT

private slots:
    void nearIsThePlainComparison_data();
    void nearIsThePlainComparison();
};

void TestBoundsNeighbours::nearIsThePlainComparison_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<float>("reach");
    for (const char* kind : {"scattered with copies", "columns whose x differ by rounding", "on the edges of the bands",
                             "large and negative coordinates", "all in one place", "with bounds that are not finite"})
    {
        QTest::newRow(qPrintable(QString("%1, reach 0.05").arg(kind))) << QString(kind) << 0.05f;
        QTest::newRow(qPrintable(QString("%1, reach 0.025").arg(kind))) << QString(kind) << 0.025f;
    }
}

void TestBoundsNeighbours::nearIsThePlainComparison()
{
    QFETCH(QString, kind);
    QFETCH(float, reach);
    Fixture f;
    Make(kind, f, reach);
    BoundsNeighbours entries(f.list, reach);

    // Every listed shape once: the finite ones sorted, the others after them.
    QCOMPARE(entries.size(), f.list.size() - 1);
    // No repeats, together with the right count, means that no listed shape is lost.
    QSet<const Shape*> seen;
    qsizetype finite = 0;
    for (qsizetype i = 0; i < entries.size(); ++i)
    {
        const ShapeBounds& e = entries.at(i);
        QVERIFY(e.shape);
        QVERIFY(!seen.contains(e.shape));
        seen.insert(e.shape);
        const Rect2 own = e.shape->GetBounds();
        // Compared as bytes because NaN is unequal to itself, so comparing values would reject
        // correct bounds.
        QVERIFY(std::memcmp(&e.bounds, &own, sizeof own) == 0);
        if (Finite(e.bounds))
        {
            // Holds only while no entry before i was non-finite: finite entries at 0, 1 and 3
            // would give 2 against 3.
            QCOMPARE(finite, i);
            ++finite;
            if (i > 0)
                QVERIFY(CompareBoundsDescending(entries.at(i - 1), e) <= 0);
        }
    }

    // Near against every later entry compared one by one, while entries are
    // taken as a search takes its duplicates.
    std::mt19937 rng(3);
    // Reused for every query, so the comparison also fails if Near leaves earlier results in it.
    std::vector<qsizetype> near;
    qsizetype pairs = 0;
    for (qsizetype i = 0; i < entries.size(); ++i)
    {
        entries.Near(i, near);
        std::vector<qsizetype> expected;
        const Rect2& a = entries.at(i).bounds;
        for (qsizetype j = i + 1; Finite(a) && j < entries.size(); ++j)
        {
            const Rect2& b = entries.at(j).bounds;
            // Strictly less: a distance of exactly reach is not near. Width and height play no
            // part beyond being finite.
            if (!entries.Taken(j) && Finite(b) && std::fabs(a.x - b.x) < reach && std::fabs(a.y - b.y) < reach)
                expected.push_back(j);
        }
        QCOMPARE(near, expected);
        pairs += qsizetype(expected.size());
        for (qsizetype j : expected)
            if (rng() % 3 == 0)
            {
                entries.Take(j);
                QVERIFY(entries.Taken(j));
            }
    }
    // The fixture holds near pairs to find.
    QVERIFY(pairs > 20);
}

QTEST_MAIN(TestBoundsNeighbours)
#include "tst_boundsneighbours.moc"
