/*
 * Sorts shapes by descending bounds and finds, for one entry, the later ones close to it in both x
 * and y. The constructor cuts the sorted entries into bands by x and sorts indices within each
 * band by y; Near walks a few bands and binary-searches each for its y window. The order stays
 * fixed after construction, so taking an entry sets a flag and nothing else.
 */
#include "CoreGui/geometry/BoundsNeighbours.h"

#include "CoreGui/document/Shape.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
bool IsFinite(const Rect2& b)
{
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height);
}
} // namespace

BoundsNeighbours::BoundsNeighbours(const QList<Shape*>& shapes, float reach) : m_reach(reach)
{
    m_entries.reserve(size_t(shapes.size()));
    std::vector<ShapeBounds> unbounded;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const ShapeBounds entry{shape->GetBounds(), shape};
        // A value that is not finite would leave the order undefined.
        if (IsFinite(entry.bounds))
            m_entries.push_back(entry);
        else
            unbounded.push_back(entry);
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const ShapeBounds& a, const ShapeBounds& b) { return CompareBoundsDescending(a, b) < 0; });
    m_finite = qsizetype(m_entries.size());
    m_entries.insert(m_entries.end(), unbounded.begin(), unbounded.end());
    m_taken.assign(m_entries.size(), 0);

    // Descending x gives descending band numbers, so each band is one stretch.
    const double width = reach > 0.0f ? double(reach) : 1.0;
    m_bandOf.resize(size_t(m_finite));
    for (qsizetype i = 0; i < m_finite; ++i)
    {
        // With a reach of 10, x = 25 gives key 2 and x = 16 gives key 1. Empty bands are not
        // stored, so the keys of neighbouring bands can differ by more than 1.
        const double key = std::floor(double(m_entries[size_t(i)].bounds.x) / width);
        if (m_bandKey.empty() || key != m_bandKey.back())
        {
            m_bandStart.push_back(i);
            m_bandKey.push_back(key);
        }
        m_bandOf[size_t(i)] = qint32(m_bandKey.size() - 1);
    }
    m_bandStart.push_back(m_finite);

    m_byY.resize(size_t(m_finite));
    std::iota(m_byY.begin(), m_byY.end(), 0);
    for (size_t band = 0; band + 1 < m_bandStart.size(); ++band)
    {
        const auto first = m_byY.begin() + m_bandStart[band];
        const auto last = m_byY.begin() + m_bandStart[band + 1];
        std::sort(first, last,
                  [this](qint32 a, qint32 b) { return m_entries[size_t(a)].bounds.y < m_entries[size_t(b)].bounds.y; });
    }
    m_yByY.resize(size_t(m_finite));
    for (qsizetype k = 0; k < m_finite; ++k)
        m_yByY[size_t(k)] = m_entries[size_t(m_byY[size_t(k)])].bounds.y;
}

void BoundsNeighbours::Near(qsizetype i, std::vector<qsizetype>& out) const
{
    out.clear();
    if (i < 0 || i >= m_finite)
        return;
    const Rect2& a = m_entries[size_t(i)].bounds;
    // The window is wider than the reach, and each entry in it is then tested
    // as the plain comparison would: rounding cannot leave one out.
    const double lowY = double(a.y) - 2.0 * double(m_reach);
    const double highY = double(a.y) + 2.0 * double(m_reach);
    const size_t own = size_t(m_bandOf[size_t(i)]);
    // Closer than one reach means at most one key lower; the second is a margin for rounding.
    // Bands before own hold earlier entries, so the walk starts at own.
    const double lowestKey = m_bandKey[own] - 2.0;
    for (size_t band = own; band < m_bandKey.size() && m_bandKey[band] >= lowestKey; ++band)
    {
        const auto first = m_yByY.begin() + m_bandStart[band];
        const auto last = m_yByY.begin() + m_bandStart[band + 1];
        auto at = std::lower_bound(first, last, lowY, [](float y, double v) { return double(y) < v; });
        for (; at != last && double(*at) <= highY; ++at)
        {
            // m_yByY and m_byY run in parallel, so the position of the y found gives the entry's
            // index.
            const qint32 j = m_byY[size_t(at - m_yByY.begin())];
            if (j <= i || m_taken[size_t(j)])
                continue;
            const Rect2& b = m_entries[size_t(j)].bounds;
            // The tests are strict: with a reach of 0 nothing is near, not even an entry with the
            // same bounds.
            if (std::fabs(a.x - b.x) < m_reach && std::fabs(a.y - b.y) < m_reach)
                out.push_back(j);
        }
    }
    // The matches came band by band in y order; callers get them in entry order.
    std::sort(out.begin(), out.end());
}
