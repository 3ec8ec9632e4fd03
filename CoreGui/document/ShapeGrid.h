#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <vector>

class Shape;

// A bucket grid over the world bounds of a list of shapes, 64 x 64 unless
// the caller sets another size, so that neighbour searches compare a shape
// only with the shapes near it. The grid never owns the shapes. Results are
// sets: their order is not defined and callers break their own ties.
class ShapeGrid
{
public:
    // What a shape registers.
    static constexpr qint32 ModeEnds = 0;     // the two free ends of an open path
    static constexpr qint32 ModeVertices = 1; // every vertex
    static constexpr qint32 ModeBounds = 2;   // its bounds, or the overflow set
    static constexpr qint32 GridSize = 64;
    // A bounds-mode shape whose (columns - 1) x (rows - 1) exceeds this goes
    // to the overflow set.
    static constexpr qint32 MaxBoundsCells = 256;

    ShapeGrid();
    ~ShapeGrid();
    ShapeGrid(const ShapeGrid&) = delete;
    ShapeGrid& operator=(const ShapeGrid&) = delete;

    // Rebuilds over the union of the shapes' world bounds and registers them
    // in list order; with `log` on, writes the overflow count to the debug
    // log. An empty list leaves no cells.
    void Build(const QList<Shape*>& shapes, qint32 gridMode);
    // The same without the log line.
    void BuildQuiet(const QList<Shape*>& shapes, qint32 gridMode);
    // How many of the shapes a bounds-mode build over them would put in the
    // overflow set, without building the cells.
    static qsizetype CountOverflow(const QList<Shape*>& shapes);
    // Registers one shape by the given mode (normally the grid's own).
    void Insert(Shape* shape, qint32 insertMode);
    // Removes the shape from the cells covered by its current world bounds
    // and from the overflow set.
    void RemoveByBounds(Shape* shape);
    // Removes an unchanged shape from the two cells its ends went into: a
    // long path's bounds may cover most of a fine grid.
    void RemoveEnds(Shape* shape);

    // Members of the cells covered by the square around `point`; in bounds
    // mode also the overflow shapes whose bounds grown by `radius` hold it.
    void QueryPoint(const Point2& point, float radius, QSet<Shape*>& result) const;
    // Members of the cells covered by `rect`; in bounds mode also the
    // overflow shapes whose bounds meet it.
    void QueryRect(const Rect2& rect, QSet<Shape*>& result) const;
    // As QueryRect, but overflow shapes only when their bounds enclose it.
    void QueryEnclosing(const Rect2& rect, QSet<Shape*>& result) const;

    void Clear();

    qint32 Columns() const { return columns; }
    qint32 Rows() const { return rows; }
    const QSet<Shape*>& Overflow() const { return overflow; }
    // The members of one cell; an empty set outside the grid.
    const QSet<Shape*>& Cell(qint32 column, qint32 row) const;

    // Column and row of a world coordinate, truncated toward zero, not
    // clamped.
    qint32 ColumnOf(float x) const;
    qint32 RowOf(float y) const;

    bool log = true;
    // Cells per side of the next build; at least 1.
    qint32 cellsPerSide = GridSize;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    qint32 mode = ModeEnds;
    qint32 columns = 0;
    qint32 rows = 0;
    std::vector<QSet<Shape*>> cells; // cell (c, r) is element r * columns + c
    QSet<Shape*> overflow;

private:
    // First and last column and row of a block of cells.
    struct CellRange
    {
        qint32 c0, c1, r0, r1;
    };

    void BuildCells(const QList<Shape*>& shapes, qint32 gridMode);
    // Origin and cell size over the shapes' bounds; false for no shapes.
    bool Measure(const QList<Shape*>& shapes);
    QSet<Shape*>& CellAt(qint32 column, qint32 row)
    {
        return cells[size_t(row) * size_t(columns) + size_t(column)];
    }
    const QSet<Shape*>& CellAt(qint32 column, qint32 row) const
    {
        return cells[size_t(row) * size_t(columns) + size_t(column)];
    }
    void AddToCell(const Point2& p, Shape* shape);
    // The world positions of the two free ends of an open path; false for a
    // shape without any.
    static bool EndsOf(Shape* shape, Point2& start, Point2& end);
    qint32 ClampColumn(qint32 column) const;
    qint32 ClampRow(qint32 row) const;
    // The cells covered by a world rectangle, clamped into the grid.
    CellRange ClampedCells(const Rect2& box) const;
    // Unites the cells from (x0, y0) to (x1, y1) that lie inside the grid.
    void CollectCells(float x0, float y0, float x1, float y1, QSet<Shape*>& result) const;
};
