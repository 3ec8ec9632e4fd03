/*
 * Finds the shapes of a linked list whose bounds meet a rectangle, usually without testing the
 * whole list. Rebuild copies the list and its bounds and files positions in a square grid;
 * PositionsMeeting rebuilds after a change of the list's head or the layout revision, gathers
 * candidates from the cells under the rectangle and tests their boxes. Both queries return members
 * that the next call refills, so callers must copy what they want to keep.
 */
#include "app/canvas/CanvasShapeIndex.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/geometry/SpatialQuery.h"

#include <algorithm>
#include <bit>
#include <cmath>

const std::vector<Shape*>& CanvasShapeIndex::ShapesMeeting(Shape* first, const Rect2& rect)
{
    m_found.clear();
    for (qint32 p : PositionsMeeting(first, rect))
        m_found.push_back(m_shapes.at(p));
    return m_found;
}

qint32 CanvasShapeIndex::ColumnOf(double x) const
{
    // Clamping sends places beyond the grid to its first or last column, for boxes and queries
    // alike, so a shape out there is still found.
    const double c = std::floor((x - m_originX) / m_cellWidth);
    return qint32(std::clamp(c, 0.0, double(m_side - 1)));
}

qint32 CanvasShapeIndex::RowOf(double y) const
{
    const double r = std::floor((y - m_originY) / m_cellHeight);
    return qint32(std::clamp(r, 0.0, double(m_side - 1)));
}

const std::vector<qint32>& CanvasShapeIndex::PositionsMeeting(Shape* first, const Rect2& rect)
{
    if (!m_valid || first != m_first || m_revision != Shape::LayoutRevision())
        Rebuild(first);
    m_meeting.clear();
    if (m_boxes.empty())
        return m_meeting;
    // Cells share positions; the bits put them in list order, once each.
    std::fill(m_seen.begin(), m_seen.end(), 0);
    // Position 70 is bit 6 of word 1: 70 >> 6 = 1 and 70 & 63 = 6.
    auto mark = [&](qint32 p) { m_seen[size_t(p) >> 6] |= quint64(1) << (p & 63); };
    // Shapes without a finite box lie in no cell, so each query has to consider them.
    for (qint32 p : m_unplaced)
        mark(p);
    if (m_side > 0 && FiniteBox(rect))
    {
        const qint32 c0 = ColumnOf(rect.x);
        const qint32 c1 = ColumnOf(double(rect.x) + double(rect.width));
        const qint32 r0 = RowOf(rect.y);
        const qint32 r1 = RowOf(double(rect.y) + double(rect.height));
        for (qint32 r = r0; r <= r1; ++r)
        {
            const size_t row = size_t(r) * size_t(m_side);
            const qint32* from = m_items.data() + m_cellStart[row + size_t(c0)];
            // Cells c0 to c1 of a row are neighbours in m_items, so one run up to the start of
            // cell c1 + 1 covers them.
            const qint32* to = m_items.data() + m_cellStart[row + size_t(c1) + 1];
            for (; from != to; ++from)
                mark(*from);
        }
    }
    else if (m_side > 0)
    {
        // A rectangle without finite edges may reach anything.
        for (qint32 p = 0; p < qint32(m_boxes.size()); ++p)
            mark(p);
    }
    for (size_t w = 0; w < m_seen.size(); ++w)
    {
        quint64 bits = m_seen[w];
        while (bits)
        {
            const qint32 p = qint32(w * 64 + size_t(std::countr_zero(bits)));
            bits &= bits - 1;
            // Sharing a cell makes a shape a candidate; its own box decides.
            if (m_boxes[size_t(p)].Intersects(rect))
                m_meeting.push_back(p);
        }
    }
    return m_meeting;
}

void CanvasShapeIndex::Rebuild(Shape* first)
{
    // Taken first: a change while the bounds are read rebuilds once more.
    m_revision = Shape::LayoutRevision();
    m_first = first;
    m_shapes.clear();
    for (Shape* shape = first; shape; shape = static_cast<Shape*>(shape->next))
        m_shapes.append(shape);
    const size_t n = size_t(m_shapes.size());
    m_boxes.assign(n, Rect2());
    m_unplaced.clear();
    m_items.clear();
    m_cellStart.clear();
    m_side = 0;
    m_seen.assign((n + 63) / 64, 0);
    ++m_builds;
    m_valid = true;

    // The grid lies over the shapes' centres: a few huge shapes (guide
    // lines reach 40 m) would otherwise stretch every cell. Boxes reaching
    // past it go into the edge cells, where queries beyond the grid land.
    CentreSpan span;
    for (size_t i = 0; i < n; ++i)
        span.Add(m_boxes[i] = m_shapes.at(qsizetype(i))->GetBounds());
    const bool started = span.started;
    const double x0 = span.x0, y0 = span.y0, x1 = span.x1, y1 = span.y1;
    if (!started)
    {
        // m_side stays 0 here, so queries skip the cells and test these positions one by one.
        for (size_t i = 0; i < n; ++i)
            m_unplaced.push_back(qint32(i));
        return;
    }
    // About a dozen shapes to a cell.
    m_side = std::clamp(qint32(std::lround(std::sqrt(double(n) / 12.0))), 1, 128);
    m_originX = x0;
    m_originY = y0;
    // The extra 1.0 keeps the width above zero when all centres share one x, and keeps the last
    // centre inside: a span of 99 over 10 columns gives width 10, and floor(99 / 10) = 9.
    m_cellWidth = (x1 - x0 + 1.0) / double(m_side);
    m_cellHeight = (y1 - y0 + 1.0) / double(m_side);
    // 1200 shapes give a side of sqrt(1200 / 12) = 10 and so 100 cells; the limit of 128 allows
    // 16384.
    const size_t cells = size_t(m_side) * size_t(m_side);
    // Counted first, then placed: one array for all cells.
    m_cellStart.assign(cells + 1, 0);
    auto cover = [&](size_t i, auto&& visit)
    {
        const Rect2& b = m_boxes[i];
        const qint32 c0 = ColumnOf(b.x);
        const qint32 c1 = ColumnOf(double(b.x) + double(b.width));
        const qint32 r0 = RowOf(b.y);
        const qint32 r1 = RowOf(double(b.y) + double(b.height));
        for (qint32 r = r0; r <= r1; ++r)
            for (qint32 c = c0; c <= c1; ++c)
                visit(size_t(r) * size_t(m_side) + size_t(c));
    };
    for (size_t i = 0; i < n; ++i)
    {
        if (FiniteBox(m_boxes[i]))
            cover(i, [&](size_t cell) { ++m_cellStart[cell + 1]; });
        else
            m_unplaced.push_back(qint32(i));
    }
    // Running sums turn counts into starts: counts 2, 0, 3 become starts 0, 2, 2 with 5 as the
    // end.
    for (size_t c = 0; c < cells; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_items.resize(size_t(m_cellStart[cells]));
    // Write positions that advance as cells fill, while m_cellStart stays intact for queries. Both
    // passes must visit the same cells, or items would overrun their cell's room.
    std::vector<qint32> next(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < n; ++i)
    {
        if (FiniteBox(m_boxes[i]))
            cover(i, [&](size_t cell) { m_items[size_t(next[cell]++)] = qint32(i); });
    }
}
