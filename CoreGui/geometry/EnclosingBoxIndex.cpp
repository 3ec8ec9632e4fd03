/*
 * Narrows a point lookup among many boxes to a few short lists, using grids of doubling cell size
 * that share one hash table. Build gives each box the level that suits its size, registers it in
 * the cells it touches there and packs the box numbers of all cells into one array. OpenCursors
 * then reads one cell per used level and returns ascending ranges of box numbers. These are
 * candidates only: a box sharing the point's cell need not contain the point. Build replaces
 * everything stored before and has to run before a lookup can find anything.
 */
#include "CoreGui/geometry/EnclosingBoxIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Cell coordinates stay within +-2^28 (29 bits each in a key).
constexpr qint64 kCellLimit = qint64(1) << 28;
// Level + 1 is then at most 63, which just fits the six bits above bit 58 in a key.
constexpr qint32 kMaxLevel = 62;

bool IsFinite(double v)
{
    return std::isfinite(v);
}

// SlotOf uses only the low bits of the result. Unmixed, those would come from cy alone, and all
// cells of a row, on every level, would start probing at the same slot.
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

// The origin and base size may stay, since OpenCursors reads the origin only while walking the
// levels, and there are none now.
void EnclosingBoxIndex::Clear()
{
    m_levels.clear();
    m_boxes.clear();
    m_keys.clear();
    m_begin.clear();
    m_end.clear();
    m_members.clear();
    m_loose.clear();
}

qint64 EnclosingBoxIndex::CellOf(double v, double origin, double size) const
{
    const double c = std::floor((v - origin) / size);
    // Written as a negation so that NaN also ends here; converting NaN or an out-of-range double
    // to an integer is undefined.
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

// Linear probing: returns the slot that holds the key, or else the free slot where it belongs, so
// Build and FindCell can share it. The table must not be empty, its size must be a power of two
// for the mask, and a free slot must exist or the search for an absent key would not end.
qsizetype EnclosingBoxIndex::SlotOf(quint64 key) const
{
    const size_t mask = m_keys.size() - 1;
    size_t slot = size_t(Mix(key)) & mask;
    while (m_keys[slot] != 0 && m_keys[slot] != key)
        slot = (slot + 1) & mask;
    return qsizetype(slot);
}

bool EnclosingBoxIndex::FindCell(qint32 level, qint64 cx, qint64 cy, const qint32*& begin,
                                 const qint32*& end) const
{
    if (m_keys.empty())
        return false;
    const qsizetype slot = SlotOf(KeyOf(level, cx, cy));
    if (m_keys[size_t(slot)] == 0)
        return false;
    begin = m_members.data() + m_begin[size_t(slot)];
    end = m_members.data() + m_end[size_t(slot)];
    return true;
}

// The flags in entered run parallel to boxes; a box without its flag keeps its number but is never
// listed.
void EnclosingBoxIndex::Build(const std::vector<Rect2>& boxes, const std::vector<char>& entered)
{
    Clear();
    m_boxes = boxes;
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
            // A box with a corner that is not finite has no cell, so it becomes a candidate for
            // every point. The list grows in ascending order, as the binary search in OpenCursors
            // needs.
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
    // The limits are still infinite and reversed when no box was placed. The table then stays
    // empty, and lookups see only the loose boxes.
    if (!(minX <= maxX))
        return;
    m_originX = minX;
    m_originY = minY;
    // The finest cells fit the smallest box, but no finer than the extent's
    // float resolution, so that a level's cell numbers stay small.
    const double extent = std::max({maxX - minX, maxY - minY, 0.0});
    // An extent of 4096 gives 4096 / 2^24, or about 0.00024. If all boxes are points at one place
    // the extent is 0, and 1.0 avoids a division by zero in CellOf.
    const double finest = extent > 0.0 ? std::ldexp(extent, -24) : 1.0;
    m_baseSize = IsFinite(smallest) ? std::max(smallest, finest) : finest;

    // Level of each placed box: the finest at which it spans at most two
    // cells on each axis.
    std::vector<qint32> levelOf(size_t(n), -1);
    std::vector<char> levelUsed(size_t(kMaxLevel) + 1, 0);
    qsizetype registrations = 0;
    for (qint32 i = 0; i < n; ++i)
    {
        if (!placed[size_t(i)])
            continue;
        double x0, y0, x1, y1;
        corners(i, x0, y0, x1, y1);
        const double dim = std::max(x1 - x0, y1 - y0);
        // The logarithm gives only a first guess, as the position matters too. With origin 0 and
        // base 1, a box from 3 to 8 starts at level 2 (cells of 4), touches cells 0 to 2 and so
        // moves up to level 3, where it touches cells 0 and 1.
        qint32 level = dim > m_baseSize ? std::max(0, int(std::floor(std::log2(dim / m_baseSize)))) : 0;
        level = std::min(level, kMaxLevel);
        for (;; ++level)
        {
            const double size = std::ldexp(m_baseSize, level);
            const qint64 sx = CellOf(x1, m_originX, size) - CellOf(x0, m_originX, size);
            const qint64 sy = CellOf(y1, m_originY, size) - CellOf(y0, m_originY, size);
            if ((sx <= 1 && sy <= 1) || level == kMaxLevel)
            {
                registrations += (sx + 1) * (sy + 1);
                break;
            }
        }
        levelOf[size_t(i)] = level;
        levelUsed[size_t(level)] = 1;
    }
    for (qint32 l = 0; l <= kMaxLevel; ++l)
        if (levelUsed[size_t(l)])
            m_levels.push_back({l, std::ldexp(m_baseSize, l)});

    // Cells keyed by level and position; at most half the slots in use.
    size_t slotCount = 16;
    // Doubling from 16 keeps the size a power of two: 20 registrations need 40 slots and get 64.
    while (slotCount < size_t(registrations) * 2)
        slotCount *= 2;
    m_keys.assign(slotCount, 0);
    m_begin.assign(slotCount, 0);
    m_end.assign(slotCount, 0);
    // Slots in the order of the first pass, so that the second need not hash again. This works
    // only while both passes visit boxes and cells in the same order.
    std::vector<qint32> slotOfRegistration;
    slotOfRegistration.reserve(size_t(registrations));
    auto forEachCell = [&](qint32 i, auto&& f)
    {
        double x0, y0, x1, y1;
        corners(i, x0, y0, x1, y1);
        const qint32 level = levelOf[size_t(i)];
        const double size = std::ldexp(m_baseSize, level);
        const qint64 cx0 = CellOf(x0, m_originX, size), cx1 = CellOf(x1, m_originX, size);
        const qint64 cy0 = CellOf(y0, m_originY, size), cy1 = CellOf(y1, m_originY, size);
        for (qint64 cy = cy0; cy <= cy1; ++cy)
            for (qint64 cx = cx0; cx <= cx1; ++cx)
                f(KeyOf(level, cx, cy));
    };
    for (qint32 i = 0; i < n; ++i)
    {
        if (!placed[size_t(i)])
            continue;
        forEachCell(i,
                    [&](quint64 key)
                    {
                        const qsizetype slot = SlotOf(key);
                        m_keys[size_t(slot)] = key;
                        ++m_end[size_t(slot)]; // the count for now
                        slotOfRegistration.push_back(qint32(slot));
                    });
    }
    // Turns counts into ranges: counts 2, 0, 3 give begins 0, 2, 2. Each end restarts at its begin
    // and serves as the write position below, finishing at 2, 2, 5.
    qint32 next = 0;
    for (size_t s = 0; s < slotCount; ++s)
    {
        m_begin[s] = next;
        next += m_end[s];
        m_end[s] = m_begin[s];
    }
    // Boxes in ascending number, so each cell lists them ascending.
    m_members.assign(size_t(registrations), 0);
    size_t r = 0;
    for (qint32 i = 0; i < n; ++i)
    {
        if (!placed[size_t(i)])
            continue;
        forEachCell(i,
                    [&](quint64)
                    {
                        const qint32 slot = slotOfRegistration[r++];
                        m_members[size_t(m_end[size_t(slot)]++)] = i;
                    });
    }
}

// Writes at most one cursor per level plus one for the loose boxes, so the caller's array needs
// room for that many. Numbers below from are skipped, and a list with none left opens no cursor.
// No box appears in two cursors, as it is either loose or on a single level.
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
            const qint32* begin = nullptr;
            const qint32* end = nullptr;
            // One cell is enough: Build registered each box in all the cells it touches, using the
            // same CellOf and sizes.
            if (FindCell(level.level, CellOf(p.x, m_originX, level.size), CellOf(p.y, m_originY, level.size),
                         begin, end))
                open(begin, end);
        }
    }
    if (!m_loose.empty())
        open(m_loose.data(), m_loose.data() + m_loose.size());
    return count;
}
