// The canvas's kept outlines share one store: outlines started over at
// another scale step or dropped leave holes that a trim packs away. What
// every live entry holds must come through the packing point for point,
// and its curves must still be found where the entry says.

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/OutlineWalker.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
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
    for (qsizetype i = 0; i < e.path->PrimCount(); ++i)
    {
        c.curves.emplace_back();
        if (e.path->Prim(i).IsBezier())
            cache.Curve(e, i, [&](const QPointF& q) { c.curves.back().push_back(q); });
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
        c.kinds.push_back(prim.IsBezier() ? OutlineCache::Follow : OutlineCache::LineEnd);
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
        QThreadPool pool;
        pool.setMaxThreadCount(std::max(1, threads - 1));
        cache.PrepareAll(entries, whole, threads,
                         [&](std::function<void()> task) { pool.start(std::move(task)); });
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
