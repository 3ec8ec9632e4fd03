#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QtGlobal>

#include <vector>

// Boxes numbered 0 .. n-1 by the caller, who chooses the numbering as the
// order it wants to meet them in. Answers which boxes hold a point, in
// ascending number from a given number on, without looking at the boxes far
// from the point. A box sits in the level of cells about its own size, in at
// most 2 x 2 cells there, so a point looks at one cell per level that holds
// boxes; levels and cells are kept only where boxes are.
class EnclosingBoxIndex
{
public:
    // `boxes[i]` is box i; boxes with `entered[i]` false are left out of
    // the search but kept for Box.
    void Build(std::vector<Rect2> boxes, const std::vector<char>& entered);
    const Rect2& Box(qint32 i) const { return m_boxes[size_t(i)]; }
    void Clear();

    // Calls visit(i) for every entered box i >= from that holds `p` (edges
    // inclusive, as Rect2::Contains), in ascending i, until visit returns
    // true. Returns whether it did.
    template <typename Visit> bool VisitHolding(const Point2& p, qint32 from, Visit&& visit) const;

private:
    // A level holds its cells in a dense block when the block is small
    // beside the boxes it holds, else in the hash table.
    struct Level
    {
        qint32 level = 0;
        double size = 0.0; // cell width and height
        bool dense = false;
        qint64 cx0 = 0, cy0 = 0, columns = 0, rows = 0; // the dense block
        qint64 firstCell = 0;                           // its first cell number
    };
    struct Cursor
    {
        const qint32* at;
        const qint32* end;
    };

    // Cell coordinate of a world coordinate at a cell size; monotone in v.
    qint64 CellOf(double v, double origin, double size) const;
    // The number of a level's cell, or -1 when it has none there.
    qint64 CellNumber(const Level& level, qint64 cx, qint64 cy) const;
    quint64 KeyOf(qint32 level, qint64 cx, qint64 cy) const;
    qsizetype SlotOf(quint64 key) const;
    // Starts the cursors of the cells that hold p and have members >= from.
    qsizetype OpenCursors(const Point2& p, qint32 from, Cursor* cursors) const;

    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_baseSize = 1.0;
    std::vector<Level> m_levels; // the levels that hold boxes, finest first
    std::vector<Rect2> m_boxes;
    // Cells are numbered: the dense blocks one after the other, then the
    // slots of the hash table (open addressing, key 0 = free).
    qint64 m_denseCells = 0;
    std::vector<quint64> m_keys;
    // Members of cell c: m_members[m_cellStart[c] .. m_cellStart[c + 1]),
    // ascending.
    std::vector<qint32> m_cellStart;
    std::vector<qint32> m_members;
    // Boxes whose corners are not finite: met by every point.
    std::vector<qint32> m_loose;
};

template <typename Visit>
bool EnclosingBoxIndex::VisitHolding(const Point2& p, qint32 from, Visit&& visit) const
{
    // One cursor per level and one for the loose boxes.
    constexpr qsizetype kMaxCursors = 66;
    Cursor cursors[kMaxCursors];
    qsizetype count = OpenCursors(p, from, cursors);
    while (count > 0)
    {
        qsizetype pick = 0;
        for (qsizetype c = 1; c < count; ++c)
            if (*cursors[c].at < *cursors[pick].at)
                pick = c;
        const qint32 i = *cursors[pick].at;
        if (++cursors[pick].at == cursors[pick].end)
            cursors[pick] = cursors[--count];
        if (m_boxes[size_t(i)].Contains(p) && visit(i))
            return true;
    }
    return false;
}
