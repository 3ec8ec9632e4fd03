#include "app/canvas/OutlineCache.h"

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineWalker.h"

#include <algorithm>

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
    if (e.Holds(path, step, toleranceSq))
        return &e;
    Release(e);
    e.path = path;
    e.serial = path->Serial();
    e.changes = path->ChangeCount();
    e.step = step;
    e.toleranceSq = toleranceSq;
    // Filled when a curve is first flattened.
    e.first.clear();
    e.count.clear();
    return &e;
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

bool OutlineCache::MakeWhole(Entry& entry)
{
    if (entry.whole)
        return entry.size > 0;
    const PathShape& path = *entry.path;
    const size_t prims = size_t(path.PrimCount());
    if (entry.first.empty())
    {
        entry.first.assign(prims, -1);
        entry.count.assign(prims, 0);
    }
    const double pathToleranceSq = OutlineWalker::StepToleranceSq(entry.toleranceSq, entry.step);
    const size_t offset = m_store.size();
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
    auto add = [&](const QPointF& p, Kind kind)
    {
        m_store.push_back(p);
        m_kinds.push_back(kind);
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
            add(start, Start);
        grow(start);
        grow(end);
        if (prim.IsBezier())
        {
            grow(a.OutHandle().ToQPointF());
            grow(b.InHandle().ToQPointF());
            const size_t innerStart = m_store.size() - offset;
            if (entry.first[i] >= 0)
            {
                const QPointF* p = entry.points.data() + entry.first[i];
                for (qint32 k = 0; k < entry.count[i]; ++k)
                    add(p[k], Follow);
            }
            else
            {
                OutlineWalker::FlattenInPath(path, prim, pathToleranceSq, [&](const QPointF& p) { add(p, Follow); });
                ++m_flattened;
            }
            entry.first[i] = qint32(innerStart);
            entry.count[i] = qint32(m_store.size() - offset - innerStart);
            add(end, Follow);
        }
        else
        {
            add(end, LineEnd);
        }
        previousEnd = prim.end;
    }
    m_points -= entry.points.size();
    entry.points = std::vector<QPointF>();
    entry.whole = true;
    entry.offset = offset;
    entry.size = qint32(m_store.size() - offset);
    m_points += size_t(entry.size);
    m_storeInUse += size_t(entry.size);
    entry.reach = x1 < x0 ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return entry.size > 0;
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
    m_kinds = std::vector<Kind>();
    m_storeInUse = 0;
    m_points = 0;
}
