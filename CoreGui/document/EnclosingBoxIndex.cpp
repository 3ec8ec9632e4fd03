#include "CoreGui/document/EnclosingBoxIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Cell coordinates stay within +-2^27 (29 bits each in a key).
constexpr qint64 kCellLimit = qint64(1) << 27;
constexpr qint32 kMaxLevel = 62;

bool IsFinite(double v)
{
    return std::isfinite(v);
}

quint64 Mix(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}
} // namespace

void EnclosingBoxIndex::Clear()
{
    m_levels.clear();
    m_boxes.clear();
    m_denseCells = 0;
    m_keys.clear();
    m_cellStart.clear();
    m_members.clear();
    m_loose.clear();
}

qint64 EnclosingBoxIndex::CellOf(double v, double origin, double size) const
{
    const double c = std::floor((v - origin) / size);
    if (!(c > -double(kCellLimit)))
        return -kCellLimit;
    if (c > double(kCellLimit))
        return kCellLimit;
    return qint64(c);
}

quint64 EnclosingBoxIndex::KeyOf(qint32 level, qint64 cx, qint64 cy) const
{
    // Level + 1 in the top bits keeps every key above 0, the free mark.
    return (quint64(level + 1) << 58) | (quint64(cx + kCellLimit) << 29) | quint64(cy + kCellLimit);
}

qsizetype EnclosingBoxIndex::SlotOf(quint64 key) const
{
    const size_t mask = m_keys.size() - 1;
    size_t slot = size_t(Mix(key)) & mask;
    while (m_keys[slot] != 0 && m_keys[slot] != key)
        slot = (slot + 1) & mask;
    return qsizetype(slot);
}

qint64 EnclosingBoxIndex::CellNumber(const Level& level, qint64 cx, qint64 cy) const
{
    if (level.dense)
    {
        const qint64 x = cx - level.cx0;
        const qint64 y = cy - level.cy0;
        if (x < 0 || y < 0 || x >= level.columns || y >= level.rows)
            return -1;
        return level.firstCell + y * level.columns + x;
    }
    if (m_keys.empty())
        return -1;
    const qsizetype slot = SlotOf(KeyOf(level.level, cx, cy));
    return m_keys[size_t(slot)] == 0 ? -1 : m_denseCells + slot;
}

void EnclosingBoxIndex::Build(std::vector<Rect2> boxesIn, const std::vector<char>& entered)
{
    Clear();
    m_boxes = std::move(boxesIn);
    const std::vector<Rect2>& boxes = m_boxes;
    const qint32 n = qint32(boxes.size());

    // The corners as Rect2::Contains sees them.
    auto corners = [&](qint32 i, double& x0, double& y0, double& x1, double& y1)
    {
        const Rect2& b = boxes[size_t(i)];
        x0 = b.x;
        y0 = b.y;
        x1 = double(b.x + b.width);
        y1 = double(b.y + b.height);
        return IsFinite(x0) && IsFinite(y0) && IsFinite(x1) && IsFinite(y1);
    };

    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    double smallest = std::numeric_limits<double>::infinity();
    std::vector<char> placed(size_t(n), 0);
    for (qint32 i = 0; i < n; ++i)
    {
        if (!entered[size_t(i)])
            continue;
        double x0, y0, x1, y1;
        if (!corners(i, x0, y0, x1, y1))
        {
            m_loose.push_back(i);
            continue;
        }
        placed[size_t(i)] = 1;
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
        const double dim = std::max(x1 - x0, y1 - y0);
        if (dim > 0.0)
            smallest = std::min(smallest, dim);
    }
    if (!(minX <= maxX))
        return;
    m_originX = minX;
    m_originY = minY;
    // The finest cells fit the smallest box, but no finer than the extent's
    // float resolution, so that a level's cell numbers stay small.
    const double extent = std::max({maxX - minX, maxY - minY, 0.0});
    const double finest = extent > 0.0 ? std::ldexp(extent, -24) : 1.0;
    m_baseSize = IsFinite(smallest) ? std::max(smallest, finest) : finest;

    // Level of each placed box: the finest at which it spans at most two
    // cells on each axis; and the cells each level covers.
    struct Span
    {
        qint64 cx0, cx1, cy0, cy1;
    };
    // Levels stay within 0 .. 62, so one byte per box; its cells are worked
    // out again where needed rather than kept for every box.
    std::vector<qint8> levelOf(size_t(n), -1);
    struct Extent
    {
        qint64 boxes = 0, registrations = 0;
        qint64 cx0 = kCellLimit, cy0 = kCellLimit, cx1 = -kCellLimit, cy1 = -kCellLimit;
    };
    std::vector<Extent> extents(size_t(kMaxLevel) + 1);
    for (qint32 i = 0; i < n; ++i)
    {
        if (!placed[size_t(i)])
            continue;
        double x0, y0, x1, y1;
        corners(i, x0, y0, x1, y1);
        const double dim = std::max(x1 - x0, y1 - y0);
        qint32 level = dim > m_baseSize ? std::max(0, int(std::floor(std::log2(dim / m_baseSize)))) : 0;
        level = std::min(level, kMaxLevel);
        Span span{};
        for (;; ++level)
        {
            const double size = std::ldexp(m_baseSize, level);
            span = {CellOf(x0, m_originX, size), CellOf(x1, m_originX, size), CellOf(y0, m_originY, size),
                    CellOf(y1, m_originY, size)};
            if ((span.cx1 - span.cx0 <= 1 && span.cy1 - span.cy0 <= 1) || level == kMaxLevel)
                break;
        }
        levelOf[size_t(i)] = qint8(level);
        Extent& e = extents[size_t(level)];
        ++e.boxes;
        e.registrations += (span.cx1 - span.cx0 + 1) * (span.cy1 - span.cy0 + 1);
        e.cx0 = std::min(e.cx0, span.cx0);
        e.cy0 = std::min(e.cy0, span.cy0);
        e.cx1 = std::max(e.cx1, span.cx1);
        e.cy1 = std::max(e.cy1, span.cy1);
    }

    // Dense blocks where they cost at most a few cells per box held; the
    // rest goes to the hash table.
    std::vector<qint32> levelIndex(size_t(kMaxLevel) + 1, -1);
    qint64 hashed = 0;
    qint64 registrations = 0;
    for (qint32 l = 0; l <= kMaxLevel; ++l)
    {
        const Extent& e = extents[size_t(l)];
        if (e.boxes == 0)
            continue;
        Level level;
        level.level = l;
        level.size = std::ldexp(m_baseSize, l);
        level.cx0 = e.cx0;
        level.cy0 = e.cy0;
        level.columns = e.cx1 - e.cx0 + 1;
        level.rows = e.cy1 - e.cy0 + 1;
        const double cells = double(level.columns) * double(level.rows);
        level.dense = cells <= 4.0 * double(e.registrations) + 1024.0;
        if (level.dense)
        {
            level.firstCell = m_denseCells;
            m_denseCells += level.columns * level.rows;
        }
        else
            hashed += e.registrations;
        registrations += e.registrations;
        levelIndex[size_t(l)] = qint32(m_levels.size());
        m_levels.push_back(level);
    }
    if (hashed > 0)
    {
        // At most half the slots in use.
        size_t slotCount = 16;
        while (slotCount < size_t(hashed) * 2)
            slotCount *= 2;
        m_keys.assign(slotCount, 0);
    }

    // Counts per cell, then the members in ascending number, so that each
    // cell lists them ascending.
    auto forEachCell = [&](qint32 i, auto&& f)
    {
        const Level& level = m_levels[size_t(levelIndex[size_t(levelOf[size_t(i)])])];
        double x0, y0, x1, y1;
        corners(i, x0, y0, x1, y1);
        const Span span{CellOf(x0, m_originX, level.size), CellOf(x1, m_originX, level.size),
                        CellOf(y0, m_originY, level.size), CellOf(y1, m_originY, level.size)};
        for (qint64 cy = span.cy0; cy <= span.cy1; ++cy)
            for (qint64 cx = span.cx0; cx <= span.cx1; ++cx)
            {
                if (level.dense)
                {
                    f(level.firstCell + (cy - level.cy0) * level.columns + (cx - level.cx0));
                    continue;
                }
                const quint64 key = KeyOf(level.level, cx, cy);
                const qsizetype slot = SlotOf(key);
                m_keys[size_t(slot)] = key;
                f(m_denseCells + slot);
            }
    };
    std::vector<char>().swap(placed);
    const size_t cellCount = size_t(m_denseCells) + m_keys.size();
    m_cellStart.assign(cellCount + 1, 0);
    m_members.assign(size_t(registrations), 0);
    // Each cell's start serves as its fill position; filled, it holds the
    // next cell's start, and the starts move back up by one.
    auto countAndFill = [&](auto&& forEachRegistration)
    {
        forEachRegistration([&](qint64 cell, qint32) { ++m_cellStart[size_t(cell) + 1]; });
        for (size_t c = 1; c < m_cellStart.size(); ++c)
            m_cellStart[c] += m_cellStart[c - 1];
        forEachRegistration([&](qint64 cell, qint32 i)
                            { m_members[size_t(m_cellStart[size_t(cell)]++)] = i; });
        for (size_t c = m_cellStart.size() - 1; c > 0; --c)
            m_cellStart[c] = m_cellStart[c - 1];
        m_cellStart[0] = 0;
    };
    // Counts per cell, then the members in ascending number, so that each
    // cell lists them ascending. The boxes come in the caller's order, far
    // from one another: with many cells, the registrations first go to
    // buckets of neighbouring cells (a few thousand streams written in
    // order), so that counting and filling then stay within a small part of
    // the tables at a time.
    constexpr size_t kBucketedFrom = size_t(1) << 18;
    if (cellCount < kBucketedFrom)
    {
        countAndFill(
            [&](auto&& f)
            {
                for (qint32 i = 0; i < n; ++i)
                    if (levelOf[size_t(i)] >= 0)
                        forEachCell(i, [&](qint64 cell) { f(cell, i); });
            });
        return;
    }
    int shift = 0;
    while ((cellCount >> shift) > 2048)
        ++shift;
    std::vector<qint32> bucketStart((cellCount >> shift) + 2, 0);
    for (qint32 i = 0; i < n; ++i)
        if (levelOf[size_t(i)] >= 0)
            forEachCell(i, [&](qint64 cell) { ++bucketStart[(size_t(cell) >> shift) + 1]; });
    for (size_t b = 1; b < bucketStart.size(); ++b)
        bucketStart[b] += bucketStart[b - 1];
    // Cell and box of each registration, bucket by bucket, in ascending box.
    std::vector<quint64> bucketed(static_cast<size_t>(registrations));
    for (qint32 i = 0; i < n; ++i)
        if (levelOf[size_t(i)] >= 0)
            forEachCell(i,
                        [&](qint64 cell) {
                            bucketed[size_t(bucketStart[size_t(cell) >> shift]++)] =
                                (quint64(cell) << 32) | quint64(quint32(i));
                        });
    countAndFill(
        [&](auto&& f)
        {
            for (const quint64 r : bucketed)
                f(qint64(r >> 32), qint32(quint32(r)));
        });
}

qsizetype EnclosingBoxIndex::OpenCursors(const Point2& p, qint32 from, Cursor* cursors) const
{
    qsizetype count = 0;
    auto open = [&](const qint32* begin, const qint32* end)
    {
        const qint32* at = std::lower_bound(begin, end, from);
        if (at != end)
            cursors[count++] = {at, end};
    };
    if (IsFinite(p.x) && IsFinite(p.y))
    {
        for (const Level& level : m_levels)
        {
            const qint64 cell =
                CellNumber(level, CellOf(p.x, m_originX, level.size), CellOf(p.y, m_originY, level.size));
            if (cell >= 0)
                open(m_members.data() + m_cellStart[size_t(cell)],
                     m_members.data() + m_cellStart[size_t(cell) + 1]);
        }
    }
    if (!m_loose.empty())
        open(m_loose.data(), m_loose.data() + m_loose.size());
    return count;
}
