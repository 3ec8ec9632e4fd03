/*
 * Sorts primitives or whole shape boxes into the cells of a uniform grid and answers searches from
 * the cells they touch. Build empties the index, lays the grid and fills it by one of two routes:
 * AddShape and InsertSegment for primitives, read back by Query, or BuildBoxes, read back by
 * QueryBoxes. Insertion in both routes goes through ColumnOf and RowOf, which push coordinates
 * outside the grid into its edge cells. An empty cell vector is the sign that no grid exists, and
 * the queries test it before they index a cell.
 */
#include "CoreGui/geometry/SpatialQuery.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <bit>
#include <cmath>

// Hashes the same two fields that operator== compares, so equal entries meet in a set. For shape
// boxes the path is null and the index alone spreads the entries.
size_t qHash(const SpatialQueryEntry& entry, size_t seed)
{
    const quint64 p = quint64(quintptr(entry.path));
    const quint32 pointerPart = quint32((p >> 28) ^ (p << 4));
    const quint32 indexPart = quint32(entry.index) * 1002553u;
    return size_t(pointerPart ^ indexPart) ^ seed;
}

// N divides the extent of the grid and is the row stride of the cell vector, so it must be at
// least 1.
SpatialQuery::SpatialQuery(qint32 cellsPerSide) : N(std::max<qint32>(1, cellsPerSide))
{
    if (cellsPerSide < 1)
        qWarning() << "SpatialQuery: cells per side" << cellsPerSide << "raised to 1";
}

SpatialQuery::~SpatialQuery()
{
    ReleaseCells();
}

// Swapping with temporaries gives the memory back, which clear() would not promise. Origin and
// cell sizes keep their old values, so they mean something only while there are cells.
void SpatialQuery::ReleaseCells()
{
    std::vector<SpatialQueryEntrySet>().swap(cells);
    std::vector<Rect2>().swap(boxes);
    unplaced.clear();
    cols = 0;
    rows = 0;
}

void SpatialQuery::Build(const QList<Shape*>& shapes, qint32 mode)
{
    ReleaseCells();
    kind = mode;
    if (mode == KindShapeBoxes)
    {
        BuildBoxes(shapes);
        return;
    }

    bool started = false;
    Rect2 box;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const Rect2& b = shape->GetBounds();
        if (!started)
        {
            box = b;
            started = true;
        }
        else
        {
            box.Unite(b);
        }
    }
    if (!started)
        return;

    originX = box.x;
    originY = box.y;
    // The extra millimetre keeps the right and top edges inside the last cell.
    cellWidth = (box.width + 1.0f) / float(N);
    cellHeight = (box.height + 1.0f) / float(N);
    // The added millimetre gives even a perfectly vertical outline a positive cell width, 1/N. The
    // test is written as a negation so that NaN fails it too; the index then stays without cells
    // and Query returns an empty set.
    if (!(std::isfinite(originX) && std::isfinite(originY) && std::isfinite(cellWidth) &&
          std::isfinite(cellHeight) && cellWidth > 0.0f && cellHeight > 0.0f))
    {
        qWarning() << "SpatialQuery: unusable bounds" << box.x << box.y << box.width << box.height;
        return;
    }
    cols = N;
    rows = N;
    cells.resize(size_t(N) * size_t(N));

    for (Shape* shape : shapes)
        if (shape)
            AddShape(shape, mode);
}

void SpatialQuery::AddShape(Shape* shape, qint32 mode)
{
    if (!shape || cells.empty() || mode != KindPrimitives)
        return;
    PathShape* path = shape->GetPath();
    if (!path || path->PrimCount() == 0)
        return;
    // The grid lies over world bounds, so the segments go in as world
    // segments too (output paths have the identity and are unchanged).
    const XForm w = path->GetWorldTransform();
    const bool identity = w.IsIdentity();
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        // A primitive with a vertex number out of range is left out, but the others keep their own
        // numbers, because callers use the entry's index to look the primitive up in the path.
        if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
            prim.end >= path->VertexCount())
            continue;
        Point2 a = path->Vertex(prim.start).Pos();
        Point2 b = path->Vertex(prim.end).Pos();
        if (!identity)
        {
            a = w.Map(a);
            b = w.Map(b);
        }
        if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
            continue;
        InsertSegment(a.x, a.y, b.x, b.y, SpatialQueryEntry{path, qint32(i)});
    }
}

bool FiniteBox(const Rect2& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height);
}

void SpatialQuery::BuildBoxes(const QList<Shape*>& shapes)
{
    boxes.reserve(size_t(shapes.size()));
    // The grid lies over the shapes' centres. Boxes reaching past it go into
    // the edge cells, where queries beyond the grid land.
    CentreSpan span;
    for (qsizetype i = 0; i < shapes.size(); ++i)
    {
        Shape* shape = shapes.at(i);
        // A null shape still takes a slot, so that a position in boxes equals the position in the
        // caller's list.
        boxes.push_back(shape ? shape->GetBounds() : Rect2());
        if (shape)
            span.Add(boxes.back());
    }
    const bool started = span.started;
    const double x0 = span.x0, y0 = span.y0, x1 = span.x1, y1 = span.y1;
    // With no finite box there is nothing to lay a grid over. The shapes go to unplaced, which
    // QueryBoxes reports whatever the rectangle.
    if (!started)
    {
        for (qsizetype i = 0; i < shapes.size(); ++i)
            if (shapes.at(i))
                unplaced.push_back(qint32(i));
        return;
    }
    originX = float(x0);
    originY = float(y0);
    // The added 1.0 keeps the cell size above zero when all centres coincide, as they do for a
    // single shape.
    cellWidth = float((x1 - x0 + 1.0) / double(N));
    cellHeight = float((y1 - y0 + 1.0) / double(N));
    cols = N;
    rows = N;
    cells.resize(size_t(N) * size_t(N));
    for (qsizetype i = 0; i < shapes.size(); ++i)
    {
        if (!shapes.at(i))
            continue;
        const Rect2& b = boxes[size_t(i)];
        if (!FiniteBox(b))
        {
            unplaced.push_back(qint32(i));
            continue;
        }
        // QueryBoxes turns its rectangle into cells with the same two functions. They never
        // decrease as the coordinate grows, so a box and a rectangle that overlap share at least
        // one cell, even where both are clamped to the edge.
        const qint32 c0 = ColumnOf(b.x);
        const qint32 c1 = ColumnOf(double(b.x) + double(b.width));
        const qint32 r0 = RowOf(b.y);
        const qint32 r1 = RowOf(double(b.y) + double(b.height));
        const SpatialQueryEntry entry{nullptr, qint32(i)};
        for (qint32 r = r0; r <= r1; ++r)
            for (qint32 c = c0; c <= c1; ++c)
                Insert(c, r, entry);
    }
}

void SpatialQuery::QueryBoxes(const Rect2& rect, std::vector<qint32>& positions) const
{
    positions.clear();
    if (kind != KindShapeBoxes || boxes.empty())
        return;
    // One bit per position: cells share entries, and the answer keeps the
    // list's order.
    std::vector<quint64> seen((boxes.size() + 63) / 64, 0);
    for (qint32 p : unplaced)
        seen[size_t(p) >> 6] |= quint64(1) << (p & 63);
    if (!cells.empty() && FiniteBox(rect))
    {
        const qint32 c0 = ColumnOf(rect.x);
        const qint32 c1 = ColumnOf(double(rect.x) + double(rect.width));
        const qint32 r0 = RowOf(rect.y);
        const qint32 r1 = RowOf(double(rect.y) + double(rect.height));
        for (qint32 r = r0; r <= r1; ++r)
            for (qint32 c = c0; c <= c1; ++c)
                for (const SpatialQueryEntry& e : cells[size_t(r) * size_t(N) + size_t(c)])
                    seen[size_t(e.index) >> 6] |= quint64(1) << (e.index & 63);
    }
    else if (!cells.empty())
    {
        // A rectangle without finite edges may reach anything.
        for (qsizetype i = 0; i < qsizetype(boxes.size()); ++i)
            seen[size_t(i) >> 6] |= quint64(1) << (i & 63);
    }
    // Reads the marks back from the lowest bit up, which gives ascending positions without a sort;
    // bits &= bits - 1 clears the bit just reported.
    for (size_t w = 0; w < seen.size(); ++w)
    {
        quint64 bits = seen[w];
        while (bits)
        {
            const int b = std::countr_zero(bits);
            positions.push_back(qint32(w * 64 + size_t(b)));
            bits &= bits - 1;
        }
    }
}

// Clamps while still in double, because converting an out-of-range double to an integer is
// undefined. With origin 0, width 10 and 8 columns, -3 gives column 0 and 95 gives column 7. Needs
// a built grid and a finite x: NaN would pass through the clamp.
qint32 SpatialQuery::ColumnOf(double x) const
{
    const double c = std::floor((x - double(originX)) / double(cellWidth));
    return qint32(std::clamp(c, 0.0, double(cols - 1)));
}

qint32 SpatialQuery::RowOf(double y) const
{
    const double r = std::floor((y - double(originY)) / double(cellHeight));
    return qint32(std::clamp(r, 0.0, double(rows - 1)));
}

void SpatialQuery::Insert(qint32 cx, qint32 cy, const SpatialQueryEntry& entry)
{
    cells[size_t(cy) * size_t(N) + size_t(cx)].insert(entry);
}

void SpatialQuery::InsertSegment(double ax, double ay, double bx, double by, const SpatialQueryEntry& entry)
{
    const qint32 ca = ColumnOf(ax);
    const qint32 ra = RowOf(ay);
    const qint32 cb = ColumnOf(bx);
    const qint32 rb = RowOf(by);
    if (ca == cb)
    {
        for (qint32 r = std::min(ra, rb); r <= std::max(ra, rb); ++r)
            Insert(ca, r, entry);
        return;
    }
    if (ra == rb)
    {
        for (qint32 c = std::min(ca, cb); c <= std::max(ca, cb); ++c)
            Insert(c, ra, entry);
        return;
    }

    // Row by row: the part of the segment inside each row spans a range of
    // columns, all of which it passes through. A hair of padding keeps
    // crossings exactly on a cell corner in both neighbours.
    const double yLo = std::min(ay, by);
    const double yHi = std::max(ay, by);
    // The rows differ here, so by - ay cannot be zero.
    const double slope = (bx - ax) / (by - ay);
    const double pad = double(cellWidth) * 1e-9;
    const qint32 rLo = std::min(ra, rb);
    const qint32 rHi = std::max(ra, rb);
    for (qint32 r = rLo; r <= rHi; ++r)
    {
        // The first and last rows use the segment's own ends instead of the cell borders, since a
        // clamped edge row also stands for what lies beyond the grid.
        const double y0 = r == rLo ? yLo : std::max(yLo, double(originY) + double(r) * double(cellHeight));
        const double y1 =
            r == rHi ? yHi : std::min(yHi, double(originY) + double(r + 1) * double(cellHeight));
        const double x0 = ax + (y0 - ay) * slope;
        const double x1 = ax + (y1 - ay) * slope;
        // With 10 mm cells from origin 0, the segment (5, 5) to (35, 15) has slope 3. Row 0 covers
        // x 5 to 20, columns 0 to 2; row 1 covers x 20 to 35, and the padding pulls in column 1,
        // giving 1 to 3.
        const qint32 c0 = ColumnOf(std::min(x0, x1) - pad);
        const qint32 c1 = ColumnOf(std::max(x0, x1) + pad);
        for (qint32 c = c0; c <= c1; ++c)
            Insert(c, r, entry);
    }
}

void SpatialQuery::Query(const Point2& p, float radius, SpatialQueryEntrySet& out) const
{
    // Cleared before the checks, so a set reused between searches never keeps entries of the
    // previous one.
    out.clear();
    if (cells.empty() || cols <= 0 || rows <= 0)
        return;
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(radius)) || radius < 0.0f)
        return;

    auto range =
        [](double lo, double hi, double origin, double size, qint32 count, qint32& first, qint32& last)
    {
        // Both ends are inclusive and the upper one is rounded up, so the range may hold one cell
        // more than needed: with 10 mm cells from origin 0, a search from 22 to 28 reads cells 2
        // and 3. Unlike ColumnOf, this rejects a range that lies well off the grid instead of
        // clamping it.
        const double a = std::trunc((lo - origin) / size);
        const double b = std::ceil((hi - origin) / size);
        const double top = double(count - 1);
        if (b < 0.0 || a > top)
            return false;
        first = qint32(std::max(0.0, a));
        last = qint32(std::min(top, b));
        return first <= last;
    };

    qint32 c0 = 0;
    qint32 c1 = -1;
    qint32 r0 = 0;
    qint32 r1 = -1;
    if (!range(double(p.x) - radius, double(p.x) + radius, originX, cellWidth, cols, c0, c1))
        return;
    if (!range(double(p.y) - radius, double(p.y) + radius, originY, cellHeight, rows, r0, r1))
        return;
    // A segment crossing several of these cells is stored in each; the union reports it once.
    for (qint32 r = r0; r <= r1; ++r)
        for (qint32 c = c0; c <= c1; ++c)
            out.unite(cells[size_t(r) * size_t(N) + size_t(c)]);
}

void BuildSpatialQuery(SpatialQuery& index, const QList<Shape*>& shapes, qint32 kind)
{
    QElapsedTimer timer;
    timer.start();
    index.Build(shapes, kind);
    // A build that ended without cells is not logged, even when logBuild is set.
    if (index.logBuild && DebugLogEnabled && index.HasCells())
        qDebug() << "SpatialQuery Build" << timer.elapsed();
}
