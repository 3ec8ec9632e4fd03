/*
 * Sorts shapes into equal cells laid over their joint bounds, so that a search looks only at
 * shapes registered near a place. A build clears the old cells, measures the extent, allocates the
 * cells and then inserts the shapes by mode; until that has happened, inserts and cell lookups do
 * nothing. Queries unite the cells they touch and, in bounds mode, test the overflow shapes one by
 * one. Removal works out the cells again from the shape's present geometry, so it has to come
 * before the shape or the grid's extent changes. The sets hold bare pointers, so a shape must be
 * taken out before it is deleted.
 */
#include "CoreGui/document/ShapeGrid.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>

#include <cmath>

namespace
{
// Truncates toward zero; values beyond any grid (and NaN) land far outside
// it instead of overflowing the integer.
qint32 TruncateIndex(float value)
{
    constexpr float limit = 1.0e9f;
    // Written as a negation so that NaN, which fails every comparison, is caught here too and
    // never reaches the integer conversion.
    if (!(value > -limit))
        return -qint32(limit);
    if (value > limit)
        return qint32(limit);
    // Truncation makes the first cell reach one cell further out: -0.4 gives 0, while -1.2 gives
    // -1.
    return qint32(std::trunc(value));
}

const QSet<Shape*>& EmptySet()
{
    // Static because Cell returns a reference, which must outlive the call.
    static const QSet<Shape*> empty;
    return empty;
}
} // namespace

ShapeGrid::ShapeGrid() = default;

ShapeGrid::~ShapeGrid()
{
    Clear();
}

void ShapeGrid::Clear()
{
    cells.clear();
    cells.shrink_to_fit();
    columns = 0;
    rows = 0;
    overflow.clear();
}

void ShapeGrid::Build(const QList<Shape*>& shapes, qint32 gridMode)
{
    BuildCells(shapes, gridMode);
    if (log && DebugLogEnabled.load(std::memory_order_relaxed))
        qDebug("%d floaters", int(overflow.size()));
}

void ShapeGrid::BuildQuiet(const QList<Shape*>& shapes, qint32 gridMode)
{
    BuildCells(shapes, gridMode);
}

qsizetype ShapeGrid::CountOverflow(const QList<Shape*>& shapes)
{
    // A scratch grid with the default cells per side. Only Measure runs on it, so it has a cell
    // size but no cells, and CellAt must not be used.
    ShapeGrid grid;
    if (!grid.Measure(shapes))
        return 0;
    QSet<Shape*> overflowing; // a shape listed twice is one member of the set
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const CellRange range = grid.ClampedCells(shape->GetBounds());
        // The same test as in Insert; the two must change together or the count no longer matches
        // a build.
        if ((range.c1 - range.c0) * (range.r1 - range.r0) > MaxBoundsCells)
            overflowing.insert(shape);
    }
    return overflowing.size();
}

bool ShapeGrid::Measure(const QList<Shape*>& shapes)
{
    Rect2 extent;
    if (!ShapeListBounds(extent, shapes))
        return false;
    // At least 1, so the divisions below never meet zero. With 64 cells and a width of 127, a cell
    // is 128 / 64 = 2 wide, and the right edge falls in column 127 / 2 = 63, the last one.
    const qint32 side = qMax(cellsPerSide, 1);
    originX = extent.x;
    originY = extent.y;
    // The + 1 keeps the cells non-empty for a zero-width or zero-height extent.
    cellWidth = (extent.width + 1.0f) / float(side);
    cellHeight = (extent.height + 1.0f) / float(side);
    columns = side;
    rows = side;
    return true;
}

void ShapeGrid::BuildCells(const QList<Shape*>& shapes, qint32 gridMode)
{
    Clear();
    mode = gridMode;

    if (!Measure(shapes))
        return;
    cells.assign(size_t(columns) * size_t(rows), QSet<Shape*>());

    for (Shape* shape : shapes)
    {
        if (shape)
            Insert(shape, mode);
    }
}

qint32 ShapeGrid::ColumnOf(float x) const
{
    return TruncateIndex((x - originX) / cellWidth);
}

qint32 ShapeGrid::RowOf(float y) const
{
    return TruncateIndex((y - originY) / cellHeight);
}

qint32 ShapeGrid::ClampColumn(qint32 column) const
{
    // Needs at least one column, otherwise the upper bound would lie below the lower one; callers
    // check that first.
    return qBound(0, column, columns - 1);
}

qint32 ShapeGrid::ClampRow(qint32 row) const
{
    return qBound(0, row, rows - 1);
}

ShapeGrid::CellRange ShapeGrid::ClampedCells(const Rect2& box) const
{
    return {ClampColumn(ColumnOf(box.x)), ClampColumn(ColumnOf(box.x + box.width)), ClampRow(RowOf(box.y)),
            ClampRow(RowOf(box.y + box.height))};
}

void ShapeGrid::AddToCell(const Point2& p, Shape* shape)
{
    CellAt(ClampColumn(ColumnOf(p.x)), ClampRow(RowOf(p.y))).insert(shape);
}

const QSet<Shape*>& ShapeGrid::Cell(qint32 column, qint32 row) const
{
    if (column < 0 || column >= columns || row < 0 || row >= rows)
        return EmptySet();
    return CellAt(column, row);
}

void ShapeGrid::Insert(Shape* shape, qint32 insertMode)
{
    if (!shape || columns <= 0 || rows <= 0)
        return;

    // Queries look at the overflow set only when the grid's own mode is bounds, so a shape that
    // overflows in a grid of another mode is not found by them.
    switch (insertMode)
    {
    case ModeEnds:
    {
        Point2 start;
        Point2 end;
        if (!EndsOf(shape, start, end))
            return;
        AddToCell(start, shape);
        AddToCell(end, shape);
        break;
    }
    case ModeVertices:
    {
        PathShape* path = shape->GetPath();
        if (!path)
            return;
        const XForm world = shape->GetWorldTransform();
        for (const PathVertex& v : std::as_const(path->verts.list))
            AddToCell(world.Map(v.Pos()), shape);
        break;
    }
    case ModeBounds:
    {
        const CellRange range = ClampedCells(shape->GetBounds());
        // The spans count one less than the cells. 17 x 17 cells give 16 x 16 = 256 and still go
        // into cells; 18 x 17 give 272 and overflow. A shape within one row gives 0 and stays in
        // cells, however wide.
        if ((range.c1 - range.c0) * (range.r1 - range.r0) > MaxBoundsCells)
        {
            overflow.insert(shape);
            return;
        }
        for (qint32 r = range.r0; r <= range.r1; ++r)
        {
            for (qint32 c = range.c0; c <= range.c1; ++c)
                CellAt(c, r).insert(shape);
        }
        break;
    }
    default:
        break;
    }
}

bool ShapeGrid::EndsOf(Shape* shape, Point2& start, Point2& end)
{
    PathShape* path = shape->GetPath();
    if (!path || path->PrimCount() == 0)
        return false;
    qint32 first = 0;
    qint32 previous = 0;
    // One closed chain has no free ends.
    if (!path->FindFirstContourBreak(first, previous))
        return false;
    // The two ends lie on either side of the first break; breaks further along the path register
    // nothing.
    const XForm world = shape->GetWorldTransform();
    start = world.Map(path->Vertex(path->Prim(first).start).Pos());
    end = world.Map(path->Vertex(path->Prim(previous).end).Pos());
    return true;
}

void ShapeGrid::RemoveEnds(Shape* shape)
{
    Point2 start;
    Point2 end;
    if (!shape || columns <= 0 || rows <= 0 || !EndsOf(shape, start, end))
        return;
    CellAt(ClampColumn(ColumnOf(start.x)), ClampRow(RowOf(start.y))).remove(shape);
    CellAt(ClampColumn(ColumnOf(end.x)), ClampRow(RowOf(end.y))).remove(shape);
}

void ShapeGrid::RemoveByBounds(Shape* shape)
{
    if (!shape)
        return;
    // Both places are cleared without asking where the shape went, since removing an absent member
    // does nothing.
    overflow.remove(shape);
    if (columns <= 0 || rows <= 0)
        return;
    const CellRange range = ClampedCells(shape->GetBounds());
    for (qint32 r = range.r0; r <= range.r1; ++r)
    {
        for (qint32 c = range.c0; c <= range.c1; ++c)
            CellAt(c, r).remove(shape);
    }
}

void ShapeGrid::CollectCells(float x0, float y0, float x1, float y1, QSet<Shape*>& result) const
{
    if (columns <= 0 || rows <= 0)
        return;
    // Cells outside the grid are skipped, not clamped.
    const qint32 c0 = qMax(ColumnOf(x0), 0);
    // A query wholly past the right side leaves c0 above c1, for example 70 against 63, so the
    // loop does not run.
    const qint32 c1 = qMin(ColumnOf(x1), columns - 1);
    const qint32 r0 = qMax(RowOf(y0), 0);
    const qint32 r1 = qMin(RowOf(y1), rows - 1);
    for (qint32 r = r0; r <= r1; ++r)
    {
        for (qint32 c = c0; c <= c1; ++c)
        {
            const QSet<Shape*>& cell = CellAt(c, r);
            if (cell.isEmpty())
                continue;
            if (result.isEmpty())
                result = cell; // shares the storage until written
            else
                result.unite(cell);
        }
    }
}

void ShapeGrid::QueryPoint(const Point2& point, float radius, QSet<Shape*>& result) const
{
    result.clear();
    // Cell members are added untested and may lie well outside the radius; callers measure the
    // distance themselves.
    CollectCells(point.x - radius, point.y - radius, point.x + radius, point.y + radius, result);
    if (mode != ModeBounds)
        return;
    for (Shape* shape : overflow)
    {
        if (shape->GetBounds().Contains(point, radius))
            result.insert(shape);
    }
}

void ShapeGrid::QueryRect(const Rect2& rect, QSet<Shape*>& result) const
{
    result.clear();
    CollectCells(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, result);
    if (mode != ModeBounds)
        return;
    for (Shape* shape : overflow)
    {
        if (shape->GetBounds().Intersects(rect))
            result.insert(shape);
    }
}

// Only overflow shapes are tested for enclosing the rectangle. Members of the cells come back as
// they are, so callers must still check them.
void ShapeGrid::QueryEnclosing(const Rect2& rect, QSet<Shape*>& result) const
{
    result.clear();
    CollectCells(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, result);
    if (mode != ModeBounds)
        return;
    for (Shape* shape : overflow)
    {
        if (shape->GetBounds().Contains(rect))
            result.insert(shape);
    }
}
