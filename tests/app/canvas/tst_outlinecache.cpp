// The canvas's kept outlines share one store: outlines started over at
// another scale step or dropped leave holes that a trim packs away. What
// every live entry holds must come through the packing point for point,
// and its curves must still be found where the entry says.

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/OutlineWalker.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A closed contour of curves with a straight line every fourth primitive.
std::unique_ptr<PathShape> Contour(QRandomGenerator& random, double x, double y)
{
    auto path = std::make_unique<PathShape>();
    constexpr int nodes = 12;
    for (int i = 0; i < nodes; ++i)
    {
        const double a = 2.0 * M_PI * i / nodes;
        const double r = 3.0 + 2.0 * random.generateDouble();
        const Point2 p(float(x + r * std::cos(a)), float(y + r * std::sin(a)));
        const Point2 t(float(-std::sin(a) * 0.9), float(std::cos(a) * 0.9));
        path->verts.Append(PathVertex(p, p + t, p - t));
    }
    for (qint32 i = 0; i < nodes; ++i)
        path->prims.Append(PathPrim(i % 4 == 3 ? PrimType_Line : PrimType_Bezier, i, (i + 1) % nodes));
    return path;
}

struct Copy
{
    std::vector<QPointF> points;
    std::vector<OutlineCache::Kind> kinds;
    // The inner points of every curve, as Curve gives them.
    std::vector<std::vector<QPointF>> curves;
};

Copy Read(OutlineCache& cache, OutlineCache::Entry& e)
{
    Copy c;
    const QPointF* p = cache.WholePoints(e);
    const OutlineCache::Kind* k = cache.WholeKinds(e);
    c.points.assign(p, p + e.size);
    c.kinds.assign(k, k + e.size);
    OutlineCache::WholeCurves curves(cache, e);
    for (qsizetype i = 0; i < e.path->PrimCount(); ++i)
    {
        c.curves.emplace_back();
        if (!e.path->Prim(i).IsBezier())
            continue;
        qint32 count = 0;
        const QPointF* inner = curves.Inner(i, count);
        c.curves.back().assign(inner, inner + count);
    }
    return c;
}

// The outline in drawing order straight from the path: the start, then
// each curve's inner points and end, each line's end.
Copy FromPath(const PathShape& path, double pathToleranceSq)
{
    Copy c;
    c.points.push_back(path.Vertex(path.Prim(0).start).Pos().ToQPointF());
    c.kinds.push_back(OutlineCache::Start);
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& prim = path.Prim(i);
        c.curves.emplace_back();
        if (prim.IsBezier())
        {
            OutlineWalker::FlattenInPath(path, prim, pathToleranceSq,
                                         [&](const QPointF& q)
                                         {
                                             c.curves.back().push_back(q);
                                             c.points.push_back(q);
                                             c.kinds.push_back(OutlineCache::Follow);
                                         });
        }
        c.points.push_back(path.Vertex(prim.end).Pos().ToQPointF());
        c.kinds.push_back(prim.IsBezier() ? OutlineCache::CurveEnd : OutlineCache::LineEnd);
    }
    return c;
}

bool Same(const Copy& a, const Copy& b)
{
    return a.points == b.points && a.kinds == b.kinds && a.curves == b.curves;
}
} // namespace

class TestOutlineCache : public QObject
{
    Q_OBJECT

private slots:
    void packingKeepsEveryLiveOutline_data()
    {
        QTest::addColumn<bool>("dropOld");
        QTest::newRow("outlines started over at other steps") << false;
        QTest::newRow("outlines not drawn lately dropped") << true;
    }
    void packingKeepsEveryLiveOutline()
    {
        QFETCH(bool, dropOld);
        constexpr double toleranceSq = 0.25;
        constexpr int shapes = 3000;
        // Every `stride`th outline starts over at the next step, round
        // after round; the others are drawn as they are, or not at all.
        const int stride = dropOld ? 4 : 2;
        QRandomGenerator random(7);
        std::vector<std::unique_ptr<PathShape>> paths;
        for (int i = 0; i < shapes; ++i)
            paths.push_back(Contour(random, 10.0 * (i % 60), 10.0 * (i / 60)));

        OutlineCache cache;
        std::vector<OutlineCache::Entry*> entries(shapes);
        std::vector<int> steps(shapes, 2);
        quint64 frame = 1;
        for (int i = 0; i < shapes; ++i)
        {
            entries[size_t(i)] = cache.Fetch(paths[size_t(i)].get(), paths[size_t(i)].get(), 2, toleranceSq, frame);
            // Some curves flattened while the shape was cut by the view's
            // edge, before it came in whole.
            if (i % 3 == 0)
                cache.Curve(*entries[size_t(i)], 1, [](const QPointF&) {});
            QVERIFY(cache.MakeWhole(*entries[size_t(i)]));
        }
        // Until a trim finds the store mostly holes and packs it.
        bool packed = false;
        for (int round = 1; round <= 20 && !packed; ++round)
        {
            ++frame;
            size_t drawn = 0;
            for (int i = 0; i < shapes; ++i)
            {
                const bool restart = i % stride == 0;
                if (!restart && dropOld)
                    continue;
                if (restart)
                    steps[size_t(i)] = 2 + round;
                OutlineCache::Entry* e = cache.Fetch(paths[size_t(i)].get(), paths[size_t(i)].get(),
                                                     steps[size_t(i)], toleranceSq, frame);
                // Entries stay where they are while none is dropped.
                QVERIFY(e == entries[size_t(i)]);
                QCOMPARE(e->whole, !restart);
                if (restart)
                    QVERIFY(cache.MakeWhole(*e));
                ++drawn;
            }
            const size_t before = cache.StoreSize();
            QVERIFY(before > cache.Points());
            const int trims = cache.Trims();
            cache.Trim(frame, drawn);
            packed = cache.StoreSize() < before;
            // Packing alone moves points, not entries: the canvas's
            // pointers to them stay good.
            QCOMPARE(cache.Trims() != trims, dropOld);
        }
        QVERIFY(packed);
        // Nothing but live outlines is left in the store.
        QCOMPARE(cache.StoreSize(), cache.Points());
        QCOMPARE(cache.Entries(), size_t(dropOld ? shapes / stride : shapes));

        for (int i = 0; i < shapes; ++i)
        {
            if (dropOld && i % stride)
                continue;
            const PathShape& path = *paths[size_t(i)];
            OutlineCache::Entry* e = cache.Fetch(&path, &path, steps[size_t(i)], toleranceSq, frame);
            QVERIFY(e->whole);
            const Copy expected = FromPath(path, OutlineWalker::StepToleranceSq(toleranceSq, steps[size_t(i)]));
            QVERIFY2(Same(Read(cache, *e), expected), qPrintable(QStringLiteral("shape %1").arg(i)));
        }
        // An outline laid out after the packing lands behind what is there.
        auto late = Contour(random, 500, 500);
        OutlineCache::Entry* e = cache.Fetch(late.get(), late.get(), 4, toleranceSq, frame);
        QVERIFY(cache.MakeWhole(*e));
        QVERIFY(Same(Read(cache, *e), FromPath(*late, OutlineWalker::StepToleranceSq(toleranceSq, 4))));
        QCOMPARE(cache.StoreSize(), cache.Points());
    }

    // A cache of a small budget given far more outlines than fit: it takes
    // them while it has room, then none, and what it holds (counted from
    // the paths, not from the cache) stays within the budget. A trim after
    // a frame that drew other shapes drops what that frame did not draw,
    // and the cache takes the new ones.
    void holdsNoMoreThanItsBudget()
    {
        constexpr double toleranceSq = 0.25;
        constexpr size_t budget = size_t(1) << 20;
        constexpr int shapes = 4000;
        QRandomGenerator random(23);
        std::vector<std::unique_ptr<PathShape>> paths;
        for (int i = 0; i < shapes; ++i)
            paths.push_back(Contour(random, 10.0 * (i % 60), 10.0 * (i / 60)));
        // Bytes of an outline held whole: its points (with what each does)
        // and its entry.
        auto held = [&](const PathShape& path)
        {
            const Copy c = FromPath(path, OutlineWalker::StepToleranceSq(toleranceSq, 2));
            return c.points.size() * (sizeof(QPointF) + 1) + sizeof(OutlineCache::Entry);
        };
        OutlineCache cache(budget);
        QCOMPARE(cache.ByteBudget(), budget);
        // The shapes from `from` to `to` drawn in `frame`: how many the
        // cache took, and what they hold.
        struct Drawn
        {
            int taken = 0;
            int whole = 0;
            size_t bytes = 0;
        };
        auto draw = [&](int from, int to, quint64 frame)
        {
            Drawn d;
            for (int i = from; i < to; ++i)
            {
                OutlineCache::Entry* e = cache.Fetch(paths[size_t(i)].get(), paths[size_t(i)].get(), 2, toleranceSq,
                                                     frame);
                if (!e)
                    continue;
                ++d.taken;
                if (e->whole || cache.MakeWhole(*e))
                    ++d.whole;
                d.bytes += held(*paths[size_t(i)]);
            }
            return d;
        };
        auto within = [&](const Drawn& d, int shown)
        {
            // Within the budget, not far below it, and short of all.
            return d.whole == d.taken && d.bytes <= budget && 2 * d.bytes > budget && d.taken < shown;
        };
        const Drawn first = draw(0, shapes / 2, 1);
        QVERIFY2(within(first, shapes / 2),
                 qPrintable(QStringLiteral("%1 bytes in %2 outlines").arg(first.bytes).arg(first.taken)));
        // Drawn again: the same ones, nothing more.
        QCOMPARE(draw(0, shapes / 2, 2).taken, first.taken);
        QCOMPARE(cache.Entries(), size_t(first.taken));
        cache.Trim(2, size_t(shapes / 2));
        QCOMPARE(cache.Entries(), size_t(first.taken));
        // Other shapes: no room until the trim after their frame.
        QCOMPARE(draw(shapes / 2, shapes, 3).taken, 0);
        const int trims = cache.Trims();
        cache.Trim(3, size_t(shapes / 2));
        QCOMPARE(cache.Entries(), size_t(0));
        QVERIFY(cache.Trims() != trims);
        const Drawn second = draw(shapes / 2, shapes, 4);
        QVERIFY2(within(second, shapes / 2),
                 qPrintable(QStringLiteral("%1 bytes in %2 outlines").arg(second.bytes).arg(second.taken)));
        // The store holds the live outlines only, once packed.
        cache.Trim(4, size_t(shapes / 2));
        QVERIFY(cache.StoreSize() * (sizeof(QPointF) + 1) <= budget);
    }

    // Outlines kept for one step that grow at the next (a zoom in) past
    // the budget: those that no longer fit are not laid out, the store
    // stays within the budget, and the trim after the frame drops them, so
    // that the next frame does not try again.
    void trimsWhatOutgrowsTheBudget()
    {
        constexpr double toleranceSq = 0.25;
        constexpr size_t budget = size_t(1) << 20;
        QRandomGenerator random(29);
        std::vector<std::unique_ptr<PathShape>> paths;
        for (int i = 0; i < 3000; ++i)
            paths.push_back(Contour(random, 10.0 * (i % 60), 10.0 * (i / 60)));
        OutlineCache cache(budget);
        std::vector<OutlineCache::Entry*> entries;
        for (const auto& path : paths)
        {
            OutlineCache::Entry* e = cache.Fetch(path.get(), path.get(), 0, toleranceSq, 1);
            if (!e)
                break;
            QVERIFY(cache.MakeWhole(*e));
            entries.push_back(e);
        }
        QVERIFY(entries.size() > 100 && entries.size() < paths.size());
        // Forty steps on (32 times the scale): the outlines need more points
        // than the store holds.
        size_t points = 0;
        size_t laidOut = 0;
        for (OutlineCache::Entry* e : entries)
        {
            OutlineCache::Entry* again = cache.Fetch(e->path, e->path, 40, toleranceSq, 2);
            QCOMPARE(again, e);
            const Copy expected = FromPath(*e->path, OutlineWalker::StepToleranceSq(toleranceSq, 40));
            points += expected.points.size();
            if (!cache.MakeWhole(*e))
                continue;
            ++laidOut;
            QVERIFY(Same(Read(cache, *e), expected));
        }
        QVERIFY2(points * OutlineCache::PointBytes > budget, qPrintable(QString::number(points)));
        QVERIFY(laidOut > 0 && laidOut < entries.size());
        // Those that found no room are not flattened again to find out.
        const qint64 flattened = cache.Flattened();
        for (OutlineCache::Entry* e : entries)
        {
            if (!e->whole)
                QVERIFY(!cache.MakeWhole(*e));
        }
        QCOMPARE(cache.Flattened(), flattened);
        QVERIFY(cache.StoreSize() * OutlineCache::PointBytes <= budget);
        cache.Trim(2, entries.size());
        QCOMPARE(cache.Entries(), laidOut);
        QVERIFY(cache.Bytes() <= budget);
    }

    // Outlines laid out and curves flattened on threads, after a new scale
    // step started every entry over: each holds what the path gives, whole
    // ones in the store in the order given, behind nothing but live
    // outlines (the holes the restart left are packed first).
    void preparedOnThreadsAsFromThePath_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("this thread only") << 1;
        QTest::newRow("four threads") << 4;
        QTest::newRow("nine threads") << 9;
    }
    void preparedOnThreadsAsFromThePath()
    {
        QFETCH(int, threads);
        constexpr double toleranceSq = 0.25;
        constexpr int shapes = 2000;
        QRandomGenerator random(11);
        std::vector<std::unique_ptr<PathShape>> paths;
        for (int i = 0; i < shapes; ++i)
            paths.push_back(Contour(random, 10.0 * (i % 50), 10.0 * (i / 50)));
        OutlineCache cache;
        std::vector<OutlineCache::Entry*> entries;
        for (int i = 0; i < shapes; ++i)
        {
            entries.push_back(cache.Fetch(paths[size_t(i)].get(), paths[size_t(i)].get(), 2, toleranceSq, 1));
            QVERIFY(cache.MakeWhole(*entries.back()));
        }
        std::vector<char> whole;
        for (int i = 0; i < shapes; ++i)
        {
            cache.Restart(*entries[size_t(i)], paths[size_t(i)].get(), 3, toleranceSq);
            whole.push_back(i % 3 != 0);
        }
        cache.PrepareAll(entries, whole, threads);
        size_t laidOut = 0;
        for (int i = 0; i < shapes; ++i)
            laidOut += whole[size_t(i)] ? size_t(entries[size_t(i)]->size) : 0;
        QCOMPARE(cache.StoreSize(), laidOut);
        size_t lastOffset = 0;
        const double stepToleranceSq = OutlineWalker::StepToleranceSq(toleranceSq, 3);
        for (int i = 0; i < shapes; ++i)
        {
            OutlineCache::Entry& e = *entries[size_t(i)];
            const Copy expected = FromPath(*paths[size_t(i)], stepToleranceSq);
            QCOMPARE(e.whole, bool(whole[size_t(i)]));
            if (e.whole)
            {
                QVERIFY2(Same(Read(cache, e), expected), qPrintable(QStringLiteral("shape %1").arg(i)));
                QVERIFY(e.offset >= lastOffset);
                lastOffset = e.offset;
                continue;
            }
            // Every curve flattened already: Curve flattens nothing more.
            const qint64 flattened = cache.Flattened();
            for (qsizetype k = 0; k < e.path->PrimCount(); ++k)
            {
                std::vector<QPointF> curve;
                if (e.path->Prim(k).IsBezier())
                    cache.Curve(e, k, [&](const QPointF& q) { curve.push_back(q); });
                QVERIFY2(curve == expected.curves[size_t(k)], qPrintable(QStringLiteral("shape %1").arg(i)));
            }
            QCOMPARE(cache.Flattened(), flattened);
        }
    }
};

QTEST_APPLESS_MAIN(TestOutlineCache)
#include "tst_outlinecache.moc"
