#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include "CoreGui/foundation/Rect2.h"

#include <algorithm>
#include <vector>

class PathShape;
class Shape;
struct Point2;

// One segment of the index: a primitive of an outline. In an index of
// shape boxes the path is null and the index is the shape's position in the
// list the index was built from.
struct SpatialQueryEntry
{
    PathShape* path = nullptr;
    qint32 index = -1;

    bool operator==(const SpatialQueryEntry& o) const { return path == o.path && index == o.index; }
    bool operator!=(const SpatialQueryEntry& o) const { return !(*this == o); }
};

size_t qHash(const SpatialQueryEntry& entry, size_t seed = 0);

// A box whose corners are all finite numbers.
bool FiniteBox(const Rect2& r);

// The span of the centres of boxes, for a grid laid over shapes: a few huge
// shapes (guide lines reach 40 m) would stretch every cell of a grid over
// their boxes.
struct CentreSpan
{
    bool started = false;
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    // False, taking nothing, for a box that is not finite.
    bool Add(const Rect2& b)
    {
        if (!FiniteBox(b))
            return false;
        const double cx = double(b.x) + double(b.width) * 0.5;
        const double cy = double(b.y) + double(b.height) * 0.5;
        x0 = started ? std::min(x0, cx) : cx;
        y0 = started ? std::min(y0, cy) : cy;
        x1 = started ? std::max(x1, cx) : cx;
        y1 = started ? std::max(y1, cy) : cy;
        started = true;
        return true;
    }
};

using SpatialQueryEntrySet = QSet<SpatialQueryEntry>;

// Uniform N x N grid over the world bounds of a set of shapes. Every cell
// holds the segments that pass through it, so a search near a point looks at
// a few cells instead of every segment. Callers test the returned segments
// exactly themselves.
class SpatialQuery
{
public:
    // Entry kinds: the world bounds of whole shapes, or primitives as
    // straight segments.
    static constexpr qint32 KindShapeBoxes = 1;
    static constexpr qint32 KindPrimitives = 2;

    explicit SpatialQuery(qint32 cellsPerSide);
    ~SpatialQuery();
    SpatialQuery(const SpatialQuery&) = delete;
    SpatialQuery& operator=(const SpatialQuery&) = delete;

    // Rebuilds the grid from the shapes, without logging. An empty list
    // leaves no cells, and then every query finds nothing.
    void Build(const QList<Shape*>& shapes, qint32 mode);
    // Enters one shape's primitives; nothing before a build with shapes.
    void AddShape(Shape* shape, qint32 mode);
    // The entries of every cell within the square of half size `radius`
    // around `p` (a superset of the segments within that distance).
    void Query(const Point2& p, float radius, SpatialQueryEntrySet& out) const;
    // Shape boxes: the positions of the shapes whose cells the rectangle
    // covers (a superset of those whose box meets it), ascending, each once.
    void QueryBoxes(const Rect2& rect, std::vector<qint32>& positions) const;
    // The box a shape was entered with, by its position.
    const Rect2& Box(qint32 position) const { return boxes[size_t(position)]; }
    qint32 BoxCount() const { return qint32(boxes.size()); }

    qint32 Columns() const { return cols; }
    qint32 Rows() const { return rows; }
    bool HasCells() const { return !cells.empty(); }
    // The set of cell (cx, cy); only valid while 0 <= cx < cols, 0 <= cy < rows.
    const SpatialQueryEntrySet& Cell(qint32 cx, qint32 cy) const
    {
        return cells[size_t(cy) * size_t(N) + size_t(cx)];
    }

    bool logBuild = false;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    qint32 kind = 0;
    qint32 cols = 0;
    qint32 rows = 0;

private:
    void ReleaseCells();
    void Insert(qint32 cx, qint32 cy, const SpatialQueryEntry& entry);
    void InsertSegment(double ax, double ay, double bx, double by, const SpatialQueryEntry& entry);
    qint32 ColumnOf(double x) const;
    qint32 RowOf(double y) const;

    void BuildBoxes(const QList<Shape*>& shapes);

    qint32 N = 1;
    std::vector<SpatialQueryEntrySet> cells; // cell (cx, cy) at cy * N + cx
    // Shape boxes by position, and the positions kept out of the cells
    // because their box is not finite.
    std::vector<Rect2> boxes;
    std::vector<qint32> unplaced;
};

// Rebuilds `index` from the shapes; logs the build time when its logBuild is set.
void BuildSpatialQuery(SpatialQuery& index, const QList<Shape*>& shapes, qint32 kind);
