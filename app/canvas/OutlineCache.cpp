/*
 * Keeps each shape's flattened curves in one of two forms: partial, with its own points indexed by
 * per-primitive tables, or whole, as a run of points and kinds in the shared store. Fetch finds an
 * entry and starts it over when its key no longer matches; Curve then fills it one curve at a
 * time, while MakeWhole and PrepareAll lay it out through LayOut and hand the run over with Adopt.
 * Starting over or dropping a whole entry only leaves a hole in the store, which Pack closes later
 * by moving runs and changing offsets. Bytes works from running counters, so code that adds or
 * frees points or tables must adjust m_points, m_tableSlots and m_storeInUse to match.
 */
#include "app/canvas/OutlineCache.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "app/canvas/OutlineWalker.h"

#include <algorithm>
#include <atomic>

// The address alone would not do, since a new path can be allocated where a deleted one was. A
// fresh entry has a null path, so the comparison stops before anything else is read. `p` itself
// must not be null.
bool OutlineCache::Entry::Holds(const PathShape* p, int s, double tolerance) const
{
    return path == p && serial == p->Serial() && changes == p->ChangeCount() && step == s &&
           toleranceSq == tolerance;
}

OutlineCache::OutlineCache(size_t byteBudget) : m_budget(byteBudget) {}

// One slot stands for an element in both tables, hence the factor of 2: 100 primitives cost 800
// bytes. Holes in the store are not counted here; RoomFor limits those by the store's size.
size_t OutlineCache::Bytes() const
{
    return m_points * PointBytes + m_tableSlots * 2 * sizeof(qint32) + m_entries.size() * EntryBytes;
}

// Only a shape without an entry can be refused; one already held is served even when the cache is
// full. The pointer stays good while other shapes are added, because an unordered_map does not
// move its elements, and ends when the entry is erased.
OutlineCache::Entry* OutlineCache::Fetch(const Shape* shape, const PathShape* path, int step, double toleranceSq,
                                         quint64 frame)
{
    auto found = m_entries.find(shape);
    if (found == m_entries.end())
    {
        if (!TakesNewShapes())
            return nullptr;
        found = m_entries.emplace(shape, Entry()).first;
    }
    Entry& e = found->second;
    // Stamped on a hit as well, since Trim judges age by this number alone.
    e.frame = frame;
    if (!e.Holds(path, step, toleranceSq))
        Restart(e, path, step, toleranceSq);
    return &e;
}

void OutlineCache::Restart(Entry& e, const PathShape* path, int step, double toleranceSq)
{
    // Must come before the fields are reset: it needs the old `whole` and `size` to take the right
    // amounts off the counters.
    Release(e);
    e.path = path;
    e.serial = path->Serial();
    e.changes = path->ChangeCount();
    e.step = step;
    e.toleranceSq = toleranceSq;
    // A new step or a changed outline may need fewer points, so it gets another try.
    e.noRoom = false;
    // Filled when a curve is first flattened.
    DropTables(e);
}

void OutlineCache::SetTables(Entry& e, size_t prims)
{
    m_tableSlots -= e.first.size();
    // -1 is kept apart from a count of 0, so a curve that was flattened but gave no inner points
    // is not flattened again.
    e.first.assign(prims, -1);
    e.count.assign(prims, 0);
    m_tableSlots += prims;
}

void OutlineCache::DropTables(Entry& e)
{
    m_tableSlots -= e.first.size();
    // Assigning a new vector gives the memory back, which clear() would not.
    e.first = std::vector<qint32>();
    e.count = std::vector<qint32>();
}

// Holds bare pointers into the store, so it must not outlive a call that grows or packs it.
OutlineCache::WholeCurves::WholeCurves(const OutlineCache& cache, const Entry& entry)
    : m_path(*entry.path), m_points(cache.WholePoints(entry)), m_kinds(cache.WholeKinds(entry))
{
}

// Finds a curve by replaying the layout's steps over the kinds, as the store has no index per
// primitive. For a line joined to a curve with 3 inner points the kinds are Start, LineEnd, Follow
// three times, CurveEnd: asking for index 1 starts at position 2, stops at 5 and gives a count of
// 3. The position only moves forward, so asking again for the same or an earlier index gives a
// count of 0, as does a line or an invalid primitive.
const QPointF* OutlineCache::WholeCurves::Inner(qsizetype index, qint32& count)
{
    // Past the primitives before it, as LayOut laid them out.
    for (; m_next <= index; ++m_next)
    {
        const PathPrim& prim = m_path.Prim(m_next);
        if (!OutlineWalker::ValidPrim(m_path, prim))
            continue;
        // A break in the chain of vertices put a Start point into the store, which has to be
        // stepped over.
        if (prim.start != m_previousEnd)
            ++m_at;
        m_previousEnd = prim.end;
        if (!prim.IsBezier())
        {
            ++m_at;
            continue;
        }
        const size_t first = m_at;
        while (m_kinds[m_at] != CurveEnd)
            ++m_at;
        ++m_at;
        if (m_next == index)
        {
            // The return skips the loop's own increment; without this the next call would read the
            // same curve twice and lose its place.
            ++m_next;
            count = qint32(m_at - 1 - first);
            return m_points + first;
        }
    }
    count = 0;
    return m_points;
}

// Gives up both forms, whichever the entry has. The store itself is not touched: the run becomes a
// hole, seen as the gap between m_store.size() and m_storeInUse.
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
        SetTables(entry, size_t(entry.path->PrimCount()));
    const size_t before = entry.points.size();
    OutlineWalker::FlattenInPath(*entry.path, entry.path->Prim(index),
                                 OutlineWalker::StepToleranceSq(entry.toleranceSq, entry.step),
                                 [&](const QPointF& p) { entry.points.push_back(p); });
    // An index rather than a pointer, because later curves pushed to the same vector can move its
    // memory.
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

// Static, and writes only to the sink and the count passed in, so that several threads can run it
// at once on different entries.
template <typename Sink> QRectF OutlineCache::LayOut(Entry& entry, Sink& sink, qint64& flattened)
{
    const PathShape& path = *entry.path;
    const size_t prims = size_t(path.PrimCount());
    // Curves flattened while the shape was cut by the view's edge.
    const bool tables = entry.first.size() == prims;
    const double pathToleranceSq = OutlineWalker::StepToleranceSq(entry.toleranceSq, entry.step);
    // A right edge left of the left edge marks a box that is still empty; the first point replaces
    // it, and if none comes the result is a null rectangle.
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
            // A Bezier curve stays within the hull of its end points and handles, so the box
            // bounds it without looking at the flattened points.
            grow(a.OutHandle().ToQPointF());
            grow(b.InHandle().ToQPointF());
            if (tables && entry.first[i] >= 0)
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
            sink.Add(end, CurveEnd);
        }
        else
        {
            sink.Add(end, LineEnd);
        }
        previousEnd = prim.end;
    }
    return x1 < x0 ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// The outline must already be the last thing in the store, since its size is taken as all that
// follows `offset`. The partial points are freed here, so LayOut must have read them before.
void OutlineCache::Adopt(Entry& entry, size_t offset, const QRectF& reach)
{
    m_points -= entry.points.size();
    entry.points = std::vector<QPointF>();
    DropTables(entry);
    entry.whole = true;
    entry.offset = offset;
    entry.size = qint32(m_store.size() - offset);
    m_points += size_t(entry.size);
    m_storeInUse += size_t(entry.size);
    entry.reach = reach;
}

// May pack the store, which moves every later run, so callers read the offset for their new run
// only after this returns.
bool OutlineCache::RoomFor(size_t count)
{
    // What the entries hold, and the store's points with its holes, stay
    // within the budget.
    if (Bytes() + count * PointBytes > m_budget)
        return false;
    const size_t most = m_budget / PointBytes;
    if (m_store.size() + count <= m_store.capacity() && m_store.size() + count <= most)
        return true;
    // Packs when holes are what stands in the way, or when they pass a third of the store: with
    // 1000 points in use, 1501 stored points trigger it and 1500 do not.
    if (m_store.size() > m_storeInUse && (m_store.size() + count > most || 2 * m_store.size() > 3 * m_storeInUse))
        Pack();
    if (m_store.size() + count > most)
        return false;
    if (m_store.size() + count > m_store.capacity())
    {
        // Grown as pushing would grow it, to the budget at most.
        const size_t capacity = std::min(most, std::max(m_store.size() + count, 2 * m_store.capacity()));
        // Doubling keeps the number of reallocations low: a capacity of 1000 that must hold 1200
        // becomes 2000, unless the budget allows less.
        m_store.reserve(capacity);
        m_kinds.reserve(capacity);
    }
    return true;
}

bool OutlineCache::MakeWhole(Entry& entry)
{
    // A path that draws nothing becomes whole with size 0, so later calls answer false from here
    // without laying it out again.
    if (entry.whole)
        return entry.size > 0;
    // A full store has no room for even the outline's ends.
    if (entry.noRoom ||
        (m_store.size() == m_storeInUse && m_store.size() + size_t(entry.path->PrimCount()) > m_budget / PointBytes))
    {
        entry.noRoom = true;
        return false;
    }
    // Laid out aside first: the store grows only when it has room.
    if (m_scratch.empty())
        m_scratch.resize(1);
    Scratch& aside = m_scratch.front();
    aside.points.clear();
    aside.kinds.clear();
    StoreSink sink{aside.points, aside.kinds, 0};
    const QRectF reach = LayOut(entry, sink, m_flattened);
    if (!RoomFor(aside.points.size()))
    {
        entry.noRoom = true;
        return false;
    }
    const size_t offset = m_store.size();
    m_store.insert(m_store.end(), aside.points.begin(), aside.points.end());
    m_kinds.insert(m_kinds.end(), aside.kinds.begin(), aside.kinds.end());
    Adopt(entry, offset, reach);
    return entry.size > 0;
}

// The entries must differ from one another, since threads write to them without locks, and must
// hold no points or tables, since the counters are only added to here. `whole` runs parallel to
// `entries`.
void OutlineCache::PrepareAll(const std::vector<Entry*>& entries, const std::vector<char>& whole, int threads)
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
    // Most of the store is outlines started over: packed first, the new
    // ones fit where it has room already.
    if (2 * m_store.size() > 3 * m_storeInUse + 65536)
        Pack();
    const int workers = std::max(1, threads);
    if (int(m_scratch.size()) < workers)
        m_scratch.resize(size_t(workers));
    // In batches, so that the outlines laid out aside stay few.
    constexpr size_t kBatch = 4096;
    constexpr size_t kTake = 32;
    std::vector<Laid> laid;
    std::vector<qint64> curves(size_t(workers), 0);
    for (size_t from = 0; from < entries.size(); from += kBatch)
    {
        const size_t to = std::min(entries.size(), from + kBatch);
        laid.assign(to - from, Laid());
        // Kept from call to call, so that its memory is not new each time.
        for (Scratch& scratch : m_scratch)
        {
            scratch.points.clear();
            scratch.kinds.clear();
        }
        // Threads take 32 entries at a time from this counter, so one with heavy outlines does not
        // hold up the rest. It runs past `to` at the end, which does no harm as each batch starts
        // a new one.
        std::atomic<size_t> next{from};
        auto work = [&](size_t part)
        {
            const int worker = int(part);
            Scratch& scratch = m_scratch[part];
            qint64& flattened = curves[part];
            for (size_t first = next.fetch_add(kTake); first < to; first = next.fetch_add(kTake))
            {
                for (size_t i = first; i < std::min(to, first + kTake); ++i)
                {
                    Entry& e = *entries[i];
                    if (whole[i])
                    {
                        const size_t at = scratch.points.size();
                        StoreSink sink{scratch.points, scratch.kinds, at};
                        Laid& l = laid[i - from];
                        l = Laid{worker, at, 0, LayOut(e, sink, flattened)};
                        // Known only once LayOut has run, so it is filled in after the braces that
                        // call it.
                        l.size = scratch.points.size() - at;
                        continue;
                    }
                    const PathShape& path = *e.path;
                    const size_t prims = size_t(path.PrimCount());
                    // Done in place rather than through Flatten, which changes counters shared by
                    // all threads; they are brought up to date after the batch.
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
                        ++flattened;
                    }
                }
            }
        };
        // Rounded up, so that no more parts start than there is work for: a last batch of 904
        // entries makes 29 takes, and at most 29 parts.
        const size_t takes = (to - from + kTake - 1) / kTake;
        ThreadFanOut::RunParts(std::min(size_t(workers), takes), work);
        // In the order given, which is the order the frame draws them in.
        for (size_t i = from; i < to; ++i)
        {
            Entry& e = *entries[i];
            if (!whole[i])
            {
                m_points += e.points.size();
                m_tableSlots += e.first.size();
                continue;
            }
            const Laid& l = laid[i - from];
            if (!RoomFor(l.size))
            {
                // The loop goes on, as a smaller outline further along may still fit.
                e.noRoom = true;
                continue;
            }
            // Read after RoomFor, which may just have packed the store.
            const size_t offset = m_store.size();
            const Scratch& scratch = m_scratch[size_t(l.worker)];
            const auto points = scratch.points.begin() + qsizetype(l.first);
            const auto kinds = scratch.kinds.begin() + qsizetype(l.first);
            m_store.insert(m_store.end(), points, points + qsizetype(l.size));
            m_kinds.insert(m_kinds.end(), kinds, kinds + qsizetype(l.size));
            Adopt(e, offset, l.reach);
        }
    }
    for (qint64 c : curves)
        m_flattened += c;
}

// Slides the runs in use down over the holes: runs of 4 points at 0 and 3 at 10 end up at 0 and 4,
// with 7 points stored. Entries stay where they are, but pointers into the store no longer match
// their outlines.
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
            // Source and target may overlap. A forward copy is right because, in offset order, a
            // run only moves towards the front.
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

// Settles the counters before the entry goes, and leaves `it` at the next one so that a loop can
// carry on.
void OutlineCache::Drop(std::unordered_map<const Shape*, Entry>::iterator& it)
{
    Release(it->second);
    DropTables(it->second);
    it = m_entries.erase(it);
}

void OutlineCache::Trim(quint64 oldest, size_t inUse)
{
    bool dropped = false;
    const bool full = !TakesNewShapes();
    // With 500 shapes in use, old entries are left alone up to 2024; the constant keeps small
    // views from dropping and flattening the same shapes over and over.
    if (m_entries.size() > 2 * inUse + 1024 || full)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();)
        {
            // Not drawn lately, or, once full, holding nothing (its outline
            // found no room): the next frame draws it without keeping.
            const Entry& e = it->second;
            if (e.frame < oldest || (full && !e.whole && e.first.empty()))
            {
                Drop(it);
                dropped = true;
            }
            else
            {
                ++it;
            }
        }
    }
    if (Bytes() > m_budget)
    {
        // Still over (the outlines in view grew, or the view holds more
        // than fits): those drawn longest ago go first, until there is
        // room again.
        std::vector<std::pair<quint64, const Shape*>> ages;
        ages.reserve(m_entries.size());
        for (const auto& [shape, e] : m_entries)
            ages.emplace_back(e.frame, shape);
        // Oldest frame first. The shape's address only breaks ties and serves as a key; it is not
        // followed.
        std::sort(ages.begin(), ages.end());
        for (const auto& [frame, shape] : ages)
        {
            // Stops below three quarters of the budget, not at the budget itself: 48 MiB for the
            // default of 64.
            if (TakesNewShapes())
                break;
            auto it = m_entries.find(shape);
            Drop(it);
            dropped = true;
        }
    }
    // Once per trim, however many entries went. Packing does not count, since entry pointers
    // survive it.
    if (dropped)
        ++m_trims;
    // The constant spares small stores: with nothing in use, up to 32768 points of holes are left
    // in place.
    if (2 * m_store.size() > 3 * m_storeInUse + 65536)
        Pack();
}

void OutlineCache::Clear()
{
    // Raised even when the cache was empty, so holders of entry pointers always see a change.
    // m_flattened is left alone, being a running total.
    ++m_trims;
    m_entries.clear();
    m_store = std::vector<QPointF>();
    m_scratch.clear();
    m_kinds = std::vector<Kind>();
    m_storeInUse = 0;
    m_points = 0;
    m_tableSlots = 0;
}
