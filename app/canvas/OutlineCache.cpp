#include "app/canvas/OutlineCache.h"

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineWalker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

bool OutlineCache::Entry::Holds(const PathShape* p, int s, double tolerance) const
{
    return path == p && serial == p->Serial() && changes == p->ChangeCount() && step == s &&
           toleranceSq == tolerance;
}

OutlineCache::Entry* OutlineCache::Fetch(const Shape* shape, const PathShape* path, int step, double toleranceSq,
                                         quint64 frame)
{
    auto found = m_entries.find(shape);
    if (found == m_entries.end())
        found = m_entries.emplace(shape, Entry()).first;
    Entry& e = found->second;
    e.frame = frame;
    if (!e.Holds(path, step, toleranceSq))
        Restart(e, path, step, toleranceSq);
    return &e;
}

void OutlineCache::Restart(Entry& e, const PathShape* path, int step, double toleranceSq)
{
    Release(e);
    e.path = path;
    e.serial = path->Serial();
    e.changes = path->ChangeCount();
    e.step = step;
    e.toleranceSq = toleranceSq;
    // Filled when a curve is first flattened.
    e.first.clear();
    e.count.clear();
}

void OutlineCache::Release(Entry& e)
{
    m_points -= e.points.size();
    e.points = std::vector<QPointF>();
    if (e.whole)
    {
        m_points -= size_t(e.size);
        m_storeInUse -= size_t(e.size);
    }
    e.whole = false;
    e.offset = 0;
    e.size = 0;
}

void OutlineCache::Flatten(Entry& entry, qsizetype index)
{
    if (entry.first.empty())
    {
        entry.first.assign(size_t(entry.path->PrimCount()), -1);
        entry.count.assign(size_t(entry.path->PrimCount()), 0);
    }
    const size_t before = entry.points.size();
    OutlineWalker::FlattenInPath(*entry.path, entry.path->Prim(index),
                                 OutlineWalker::StepToleranceSq(entry.toleranceSq, entry.step),
                                 [&](const QPointF& p) { entry.points.push_back(p); });
    entry.first[size_t(index)] = qint32(before);
    entry.count[size_t(index)] = qint32(entry.points.size() - before);
    m_points += entry.points.size() - before;
    ++m_flattened;
}

namespace
{
// Where a whole outline goes while it is laid out.
struct StoreSink
{
    std::vector<QPointF>& points;
    std::vector<OutlineCache::Kind>& kinds;
    size_t offset;

    void Add(const QPointF& p, OutlineCache::Kind kind)
    {
        points.push_back(p);
        kinds.push_back(kind);
    }
    size_t Size() const { return points.size() - offset; }
};
} // namespace

template <typename Sink> QRectF OutlineCache::LayOut(Entry& entry, Sink& sink, qint64& flattened)
{
    const PathShape& path = *entry.path;
    const size_t prims = size_t(path.PrimCount());
    if (entry.first.empty())
    {
        entry.first.assign(prims, -1);
        entry.count.assign(prims, 0);
    }
    const double pathToleranceSq = OutlineWalker::StepToleranceSq(entry.toleranceSq, entry.step);
    double x0 = 0.0, y0 = 0.0, x1 = -1.0, y1 = -1.0;
    auto grow = [&](const QPointF& p)
    {
        if (x1 < x0)
        {
            x0 = x1 = p.x();
            y0 = y1 = p.y();
            return;
        }
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    };
    // The same order and polyline breaks as OutlineWalker::Walk with every
    // curve in view.
    qint32 previousEnd = -1;
    for (size_t i = 0; i < prims; ++i)
    {
        const PathPrim& prim = path.Prim(qsizetype(i));
        if (!OutlineWalker::ValidPrim(path, prim))
            continue;
        const PathVertex& a = path.Vertex(prim.start);
        const PathVertex& b = path.Vertex(prim.end);
        const QPointF start = a.Pos().ToQPointF();
        const QPointF end = b.Pos().ToQPointF();
        if (prim.start != previousEnd)
            sink.Add(start, Start);
        grow(start);
        grow(end);
        if (prim.IsBezier())
        {
            grow(a.OutHandle().ToQPointF());
            grow(b.InHandle().ToQPointF());
            const size_t innerStart = sink.Size();
            if (entry.first[i] >= 0)
            {
                const QPointF* p = entry.points.data() + entry.first[i];
                for (qint32 k = 0; k < entry.count[i]; ++k)
                    sink.Add(p[k], Follow);
            }
            else
            {
                OutlineWalker::FlattenInPath(path, prim, pathToleranceSq,
                                             [&](const QPointF& p) { sink.Add(p, Follow); });
                ++flattened;
            }
            entry.first[i] = qint32(innerStart);
            entry.count[i] = qint32(sink.Size() - innerStart);
            sink.Add(end, Follow);
        }
        else
        {
            sink.Add(end, LineEnd);
        }
        previousEnd = prim.end;
    }
    return x1 < x0 ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void OutlineCache::Adopt(Entry& entry, size_t offset, const QRectF& reach)
{
    m_points -= entry.points.size();
    entry.points = std::vector<QPointF>();
    entry.whole = true;
    entry.offset = offset;
    entry.size = qint32(m_store.size() - offset);
    m_points += size_t(entry.size);
    m_storeInUse += size_t(entry.size);
    entry.reach = reach;
}

bool OutlineCache::MakeWhole(Entry& entry)
{
    if (entry.whole)
        return entry.size > 0;
    const size_t offset = m_store.size();
    StoreSink sink{m_store, m_kinds, offset};
    const QRectF reach = LayOut(entry, sink, m_flattened);
    Adopt(entry, offset, reach);
    return entry.size > 0;
}

void OutlineCache::PrepareAll(const std::vector<Entry*>& entries, const std::vector<char>& whole, int threads,
                              const std::function<void(std::function<void()>)>& run)
{
    // A whole outline laid out on a thread in that thread's scratch space,
    // appended to the store here.
    struct Laid
    {
        int worker = 0;
        size_t first = 0;
        size_t size = 0;
        QRectF reach;
    };
    struct Shared
    {
        std::atomic<size_t> next{0};
        std::atomic<int> workers{0};
        std::atomic<qint64> curves{0};
        std::mutex lock;
        std::condition_variable done;
        int running = 0;
    };
    const size_t count = entries.size();
    std::vector<Laid> laid(count);
    // Most of the store is outlines started over: packed first, the new
    // ones fit where it has room already.
    if (2 * m_store.size() > 3 * m_storeInUse + 65536)
        Pack();
    // Kept from call to call, so that its memory is not new each time.
    const int workers = std::max(1, threads);
    if (int(m_scratch.size()) < workers)
        m_scratch.resize(size_t(workers));
    for (Scratch& scratch : m_scratch)
    {
        scratch.points.clear();
        scratch.kinds.clear();
    }
    // Held by the tasks too: one that starts late finds nothing left.
    auto shared = std::make_shared<Shared>();
    auto work = [this, shared, &entries, &whole, &laid, count, workers]
    {
        const int worker = shared->workers.fetch_add(1);
        if (worker >= workers)
            return;
        Scratch& scratch = m_scratch[size_t(worker)];
        constexpr size_t kTake = 32;
        qint64 curves = 0;
        for (size_t first = shared->next.fetch_add(kTake); first < count;
             first = shared->next.fetch_add(kTake))
        {
            for (size_t i = first; i < std::min(count, first + kTake); ++i)
            {
                Entry& e = *entries[i];
                if (whole[i])
                {
                    const size_t at = scratch.points.size();
                    StoreSink sink{scratch.points, scratch.kinds, at};
                    laid[i] = Laid{worker, at, 0, LayOut(e, sink, curves)};
                    laid[i].size = scratch.points.size() - at;
                    continue;
                }
                const PathShape& path = *e.path;
                const size_t prims = size_t(path.PrimCount());
                e.first.assign(prims, -1);
                e.count.assign(prims, 0);
                const double toleranceSq = OutlineWalker::StepToleranceSq(e.toleranceSq, e.step);
                for (size_t k = 0; k < prims; ++k)
                {
                    const PathPrim& prim = path.Prim(qsizetype(k));
                    if (!prim.IsBezier() || !OutlineWalker::ValidPrim(path, prim))
                        continue;
                    const size_t before = e.points.size();
                    OutlineWalker::FlattenInPath(path, prim, toleranceSq,
                                                 [&](const QPointF& p) { e.points.push_back(p); });
                    e.first[k] = qint32(before);
                    e.count[k] = qint32(e.points.size() - before);
                    ++curves;
                }
            }
        }
        shared->curves += curves;
    };
    const int helpers = std::max(0, threads - 1);
    for (int i = 0; i < helpers; ++i)
    {
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            ++shared->running;
        }
        run(
            [shared, work]
            {
                work();
                std::lock_guard<std::mutex> guard(shared->lock);
                if (--shared->running == 0)
                    shared->done.notify_all();
            });
    }
    work();
    {
        std::unique_lock<std::mutex> guard(shared->lock);
        shared->done.wait(guard, [&] { return shared->running == 0; });
    }
    m_flattened += shared->curves;
    // In the order given, which is the order the frame draws them in.
    size_t added = 0;
    for (size_t i = 0; i < count; ++i)
        added += whole[i] ? laid[i].size : 0;
    // Grown as pushing would grow them: an exact fit would move the whole
    // store again at the next step.
    if (m_store.size() + added > m_store.capacity())
    {
        m_store.reserve(std::max(m_store.size() + added, 2 * m_store.capacity()));
        m_kinds.reserve(m_store.capacity());
    }
    for (size_t i = 0; i < count; ++i)
    {
        Entry& e = *entries[i];
        if (!whole[i])
        {
            m_points += e.points.size();
            continue;
        }
        const size_t offset = m_store.size();
        const Scratch& scratch = m_scratch[size_t(laid[i].worker)];
        const auto points = scratch.points.begin() + qsizetype(laid[i].first);
        const auto kinds = scratch.kinds.begin() + qsizetype(laid[i].first);
        m_store.insert(m_store.end(), points, points + qsizetype(laid[i].size));
        m_kinds.insert(m_kinds.end(), kinds, kinds + qsizetype(laid[i].size));
        Adopt(e, offset, laid[i].reach);
    }
}

void OutlineCache::Pack()
{
    std::vector<Entry*> whole;
    for (auto& [shape, e] : m_entries)
    {
        if (e.whole)
            whole.push_back(&e);
    }
    // In store order, so that what was drawn in order stays in order.
    std::sort(whole.begin(), whole.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
    size_t to = 0;
    for (Entry* e : whole)
    {
        if (e->offset != to)
        {
            std::copy(m_store.begin() + qsizetype(e->offset), m_store.begin() + qsizetype(e->offset + size_t(e->size)),
                      m_store.begin() + qsizetype(to));
            std::copy(m_kinds.begin() + qsizetype(e->offset), m_kinds.begin() + qsizetype(e->offset + size_t(e->size)),
                      m_kinds.begin() + qsizetype(to));
            e->offset = to;
        }
        to += size_t(e->size);
    }
    m_store.resize(to);
    m_kinds.resize(to);
}

void OutlineCache::Trim(quint64 oldest, size_t inUse)
{
    if (m_entries.size() > 2 * inUse + 1024 || m_points >= PointBudget)
    {
        ++m_trims;
        for (auto it = m_entries.begin(); it != m_entries.end();)
        {
            if (it->second.frame < oldest)
            {
                Release(it->second);
                it = m_entries.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    if (2 * m_store.size() > 3 * m_storeInUse + 65536)
        Pack();
}

void OutlineCache::Clear()
{
    ++m_trims;
    m_entries.clear();
    m_store = std::vector<QPointF>();
    m_scratch.clear();
    m_kinds = std::vector<Kind>();
    m_storeInUse = 0;
    m_points = 0;
}
