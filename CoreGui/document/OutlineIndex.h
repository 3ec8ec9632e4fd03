#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

class PathShape;
struct PathPrim;
struct PathVertex;

// The cells across an outline's box that OutlineIndex answers points from.
inline constexpr int OutlineIndexCells = 32;
// One row of those cells, a bit each.
using OutlineCellRow = quint32;

// A box that the cells of several outlines' indexes share, so that a cell
// of one means the same region for all.
struct OutlineCellFrame
{
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

    // The cell (row * OutlineIndexCells + column) of a point inside the
    // frame, as the indexes over it place it.
    int CellOf(double x, double y) const;
};

// The crossing rule's tally for one point, its ray running towards +x.
struct RayCount
{
    int crossings = 0;
    int edgeHits = 0;

    bool Inside() const { return edgeHits > 0 || (crossings & 1) != 0; }
};

// One segment against the ray from (px, py) towards +x.
inline void CountSegment(double px, double py, const Point2& a, const Point2& b, RayCount& count)
{
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if ((py > y1 && py > y2) || (py < y1 && py < y2))
        return;
    if (px > x1 && px > x2)
        return;
    if (y1 != y2)
    {
        // A point sitting on a vertex is on the edge, whichever way the two
        // segments there run (the skip below would miss a lowest vertex).
        if ((px == x1 && py == y1) || (px == x2 && py == y2))
        {
            ++count.edgeHits;
            return;
        }
        // A vertex on the ray counts once, with the segment below it.
        if ((y1 == py && y2 > py) || (y2 == py && y1 > py))
            return;
        if (x1 > px && x2 > px)
        {
            ++count.crossings;
            return;
        }
        const double xi = x1 + (py - y1) / (y2 - y1) * (x2 - x1);
        if (std::fabs(xi - px) < 1e-7)
            ++count.edgeHits;
        else if (xi >= px)
            ++count.crossings;
        return;
    }
    if ((px >= x1 && px <= x2) || (px >= x2 && px <= x1))
        ++count.edgeHits;
}

// Local segments from the end of each open contour back to its start; a
// contour runs while each primitive starts on a vertex equal to the one the
// primitive before ended on.
QList<std::pair<Point2, Point2>> ClosingSegments(const PathShape* path);

// The outline of a line-only path as PathShape::ContainsPolygon takes the
// outer path: the straight segment of every primitive in local coordinates
// and, for an outline that is not closed, the segments closing its
// contours. Built once and asked many times, it lets a point's ray meet only
// the segments of its own band of the outline and a segment only those
// beside it, and answers a point in a part of the outline that no segment
// comes near from that part alone. Its answers are the plain test's to the
// bit; the path must stay as it was, and its bounds and closed state must
// be known (asked once) before threads share the index. The bands are made
// on the first test that needs them: most outlines of a big search are
// answered by their cells alone.
class OutlineIndex
{
public:
    OutlineIndex() = default;
    ~OutlineIndex();
    OutlineIndex(const OutlineIndex&) = delete;
    OutlineIndex& operator=(const OutlineIndex&) = delete;

    // False, with nothing built, for a path the plain test should answer: one
    // without primitives, or with a coordinate that is not a finite number.
    // With a frame that holds the outline, the cells lie over the frame
    // instead of the outline's own box.
    bool Build(PathShape* outer, const OutlineCellFrame* frame = nullptr);
    bool IsBuilt() const { return m_outer != nullptr; }
    void Clear();

    // outer->ContainsPolygon(inner, skipCrossingTest, true) for the path
    // the index was built over.
    bool ContainsPolygon(PathShape* inner, bool skipCrossingTest) const;

    // The crossing rule at p against the outline.
    RayCount Count(const Point2& p) const;
    // -1 when p is outside for sure (an even count and no edge hit), 1 when
    // inside for sure (odd, no edge hit), 0 when a segment may come near it.
    int Side(const Point2& p) const;
    // Whether Side answers -1 for every point of the box from (x0, y0) to
    // (x1, y1), edges included.
    bool OutsideAll(double x0, double y0, double x1, double y1) const;
    // OutsideAll for every box of a grid at once: bit c of maybe[r] is set
    // when OutsideAll(left[c], bottom[r], right[c], top[r]) is false. At
    // most 64 columns.
    void MaybeCells(const double* left, const double* right, int columns, const double* bottom,
                    const double* top, int rows, quint64* maybe) const;
    // Whether the cells lie over that frame: then Side answers -1 for every
    // point of cell c (OutlineCellFrame::CellOf) when bit c % OutlineIndexCells
    // of OutsideRows()[c / OutlineIndexCells] is set.
    bool HasCellsOver(const OutlineCellFrame& frame) const;
    const OutlineCellRow* OutsideRows() const { return m_outside; }
    // The box of the segments (and of their own boxes): Side answers -1
    // beyond it.
    float Left() const { return m_x0; }
    float Bottom() const { return m_y0; }
    float RightEdge() const { return m_x1; }
    float TopEdge() const { return m_y1; }

    // Whether the bands are made (a test needed them).
    bool HasBands() const;

private:
    // Bands across y: the segments whose y range meets band k are
    // members[start[k] .. start[k + 1]), in segment order; in 16 bits
    // (shortMembers) when the segments' numbers fit.
    struct Bands
    {
        std::vector<quint32> start;
        std::vector<quint32> members;
        std::vector<quint16> shortMembers;
    };

    // Segment j: primitive j's ends, or a closing segment past the last one.
    std::pair<Point2, Point2> Segment(quint32 j) const;
    qint32 BandOf(double y) const;
    // The bands, made by the first caller; null while another thread makes
    // them (the caller then meets every segment).
    const Bands* BandsOrNull() const;
    void MakeBands(Bands& bands) const;
    // Calls visit(a, b) for the segments of band k until it returns true;
    // returns whether it did.
    template <typename Visit> bool VisitBand(const Bands& bands, qint32 k, Visit&& visit) const;
    // Calls visit(a, b) for every segment whose box may meet `box` (each at
    // least once), until visit returns true; returns whether it did.
    template <typename Visit> bool VisitNear(const Rect2& box, Visit&& visit) const;
    // The crossing rule's answer with Side's shortcut: whether p is inside
    // or on the edge, and its crossings' parity.
    RayCount CountQuick(const Point2& p) const;
    void MarkCells(const std::vector<std::pair<Point2, Point2>>& segments);
    void Reset();

    PathShape* m_outer = nullptr;
    // The outer path's bounds and vertex count, kept beside the box: a search
    // meets many outlines and would fetch each path's own fields.
    Rect2 m_outerBounds;
    qsizetype m_outerVertices = 0;
    const PathVertex* m_verts = nullptr;
    const PathPrim* m_prims = nullptr;
    quint32 m_primCount = 0;
    std::vector<std::pair<Point2, Point2>> m_closing;
    // The box of every segment's ends.
    float m_x0 = 0.0f, m_y0 = 0.0f, m_x1 = 0.0f, m_y1 = 0.0f;
    qint32 m_bands = 0;
    double m_bandScale = 0.0; // bands per unit of y
    enum : quint8
    {
        BandsNone,
        BandsMaking,
        BandsReady
    };
    mutable std::atomic<quint8> m_bandState{BandsNone};
    mutable std::unique_ptr<Bands> m_bandLists;
    // Cells of a grid over m_cells (the box, or a frame shared with other
    // indexes): bit c of row r set in m_outside when no segment comes near
    // the cell and it lies outside, in m_inside when none comes near and it
    // lies inside.
    bool m_hasCells = false;
    OutlineCellFrame m_cells;
    double m_cellScaleX = 0.0, m_cellScaleY = 0.0;
    OutlineCellRow m_outside[OutlineIndexCells] = {};
    OutlineCellRow m_inside[OutlineIndexCells] = {};
};
