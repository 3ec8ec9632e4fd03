/*
 * Keeps the flattened outline of a path for each shape, so that curves are flattened again only
 * when the path, its content, the step or the tolerance has changed. Fetch finds a shape's entry,
 * or empties it if it no longer fits. Flatten then adds single curves on demand, while MakeWhole
 * builds the point list of the whole path with a kind for each point. The running total m_points
 * has to follow every change of an entry's points, because Trim compares it with the budget and
 * drops entries by the frame that Fetch stamped on them.
 */
#include "app/OutlineCache.h"

#include "CoreGui/document/PathShape.h"
#include "app/OutlineWalker.h"

#include <algorithm>

// The address alone does not prove that the points still fit, so the serial and the change count
// are compared too.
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
    // Taken off the total while the old size is still known; clearing first would leave m_points
    // too high.
    m_points -= e.points.size();
    e.points.clear();
    e.kinds.clear();
    e.whole = false;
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

// Appends one curve's points and notes where they begin and how many there are. A first of -1
// marks a curve not flattened yet; calling again for a finished one would append its points a
// second time.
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
        return !entry.points.empty();
    const PathShape& path = *entry.path;
    const size_t prims = size_t(path.PrimCount());
    if (entry.first.empty())
    {
        entry.first.assign(prims, -1);
        entry.count.assign(prims, 0);
    }
    const double pathToleranceSq = OutlineWalker::StepToleranceSq(entry.toleranceSq, entry.step);
    std::vector<QPointF> out;
    std::vector<Kind> kinds;
    out.reserve(entry.points.size() + 2 * prims);
    kinds.reserve(out.capacity());
    // x1 below x0 means that no point has been seen. A first point (5, 7) then sets the ranges to
    // 5..5 and 7..7.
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
        out.push_back(p);
        kinds.push_back(kind);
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
        // A prim that does not begin where the last one ended opens a new polyline. Four joined
        // lines of a square give five points: one Start and four LineEnd.
        if (prim.start != previousEnd)
            add(start, Start);
        grow(start);
        grow(end);
        if (prim.IsBezier())
        {
            // A Bezier curve stays within the hull of its ends and handles, so the reach encloses
            // it without looking at the flattened points, though it may be larger than the curve.
            grow(a.OutHandle().ToQPointF());
            grow(b.InHandle().ToQPointF());
            const size_t innerStart = out.size();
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
            // From here on the offset refers to the new list. The old run has been copied by now,
            // and entry.points stays untouched until the loop is done.
            entry.first[i] = qint32(innerStart);
            entry.count[i] = qint32(out.size() - innerStart);
            add(end, Follow);
        }
        else
        {
            add(end, LineEnd);
        }
        previousEnd = prim.end;
    }
    m_points += out.size();
    m_points -= entry.points.size();
    entry.points = std::move(out);
    entry.kinds = std::move(kinds);
    entry.whole = true;
    entry.reach = x1 < x0 ? QRectF() : QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return !entry.points.empty();
}

void OutlineCache::Trim(quint64 oldest, size_t inUse)
{
    // With 500 shapes in use, up to 2024 entries are kept as long as the points are below the
    // budget. Beyond either limit, entries stamped before oldest go.
    if (m_entries.size() <= 2 * inUse + 1024 && m_points < PointBudget)
        return;
    ++m_trims;
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (it->second.frame < oldest)
        {
            m_points -= it->second.points.size();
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
