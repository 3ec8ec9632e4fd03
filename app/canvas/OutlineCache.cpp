#include "app/canvas/OutlineCache.h"

#include "CoreGui/document/PathShape.h"
#include "app/canvas/OutlineWalker.h"

bool OutlineCache::Entry::Holds(const PathShape* p, const QTransform& m, double tolerance) const
{
    return path == p && serial == p->Serial() && changes == p->ChangeCount() && toleranceSq == tolerance &&
           t[0] == m.m11() && t[1] == m.m12() && t[2] == m.m21() && t[3] == m.m22() && t[4] == m.dx() &&
           t[5] == m.dy();
}

OutlineCache::Entry* OutlineCache::Fetch(const Shape* shape, const PathShape* path, const QTransform& t,
                                         double toleranceSq, quint64 frame)
{
    const double m[6] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    auto found = m_entries.find(shape);
    if (found == m_entries.end())
        found = m_entries.emplace(shape, Entry()).first;
    Entry& e = found->second;
    e.frame = frame;
    const bool same = e.path == path && e.serial == path->Serial() && e.changes == path->ChangeCount() &&
                      e.toleranceSq == toleranceSq && std::equal(m, m + 6, e.t);
    if (same)
        return &e;
    m_points -= e.points.size() + e.strokes.size();
    e.points.clear();
    e.strokes.clear();
    e.runs.clear();
    e.whole = false;
    e.path = path;
    e.serial = path->Serial();
    e.changes = path->ChangeCount();
    e.toleranceSq = toleranceSq;
    std::copy(m, m + 6, e.t);
    // Filled when a curve is first subdivided for a partial view.
    e.first.clear();
    e.count.clear();
    return &e;
}

void OutlineCache::Subdivide(Entry& entry, qsizetype index, const QPointF& q0, const QPointF& q1,
                             const QPointF& q2, const QPointF& q3)
{
    if (entry.first.empty())
    {
        entry.first.assign(size_t(entry.path->PrimCount()), -1);
        entry.count.assign(size_t(entry.path->PrimCount()), 0);
    }
    const size_t before = entry.points.size();
    OutlineWalker::FlattenCubic(q0, q1, q2, q3, entry.toleranceSq, 0,
                                [&](const QPointF& p) { entry.points.push_back(p); });
    entry.first[size_t(index)] = qint32(before);
    entry.count[size_t(index)] = qint32(entry.points.size() - before);
    m_points += entry.points.size() - before;
}

void OutlineCache::Recorded(Entry& entry, size_t before)
{
    m_points += entry.strokes.size();
    m_points -= before;
    entry.whole = true;
}

void OutlineCache::Trim(quint64 oldest, size_t inUse)
{
    if (m_entries.size() <= 2 * inUse + 1024 && m_points < PointBudget)
        return;
    ++m_trims;
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (it->second.frame < oldest)
        {
            m_points -= it->second.points.size() + it->second.strokes.size();
            it = m_entries.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void OutlineCache::Clear()
{
    ++m_trims;
    m_entries.clear();
    m_points = 0;
}
