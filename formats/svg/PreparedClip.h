#pragma once

// A clip region prepared once for all the shapes it clips: cut into cells of
// a few dozen points each, so that each shape is clipped against the part of
// the region about it, and a shape wholly inside or wholly outside is told
// by the cells alone. Without it, siblings sharing a detailed clip each paid
// for the whole region.

#include <polyclipping/clipper.hpp>

#include <QtGlobal>

#include <vector>

class PreparedClip
{
public:
    // Library units; its edges belong to it.
    struct Box
    {
        ClipperLib::cInt left = 0;
        ClipperLib::cInt bottom = 0;
        ClipperLib::cInt right = -1;
        ClipperLib::cInt top = -1;
        bool IsEmpty() const { return right < left || top < bottom; }
        bool Meets(const Box& o) const
        {
            return left <= o.right && o.left <= right && bottom <= o.top && o.bottom <= top;
        }
        bool Holds(const Box& o) const
        {
            return left <= o.left && o.right <= right && bottom <= o.bottom && o.top <= top;
        }
    };
    enum class Cover
    {
        Outside, // no point of the box is in the region
        Inside,  // every point of the box is
        Partly,
    };

    PreparedClip() = default;
    // The region is what `polygons` cover under the nonzero rule.
    explicit PreparedClip(const ClipperLib::Paths& polygons);

    // Where a box lies against the region (a box touching a cell of another
    // kind is Partly).
    Cover Classify(const Box& box) const;
    // Polygons covering the region within the cells the box meets: the
    // region within the box and perhaps a little more, as clean outlines
    // (no seams between cells).
    ClipperLib::Paths Around(const Box& box) const;
    // Points kept in the cells.
    qint64 PointCount() const { return points; }

    static Box BoxOf(const ClipperLib::Paths& paths);

private:
    struct Cell
    {
        Box box;
        qint32 low = -1; // the two halves of a split cell
        qint32 high = -1;
        Cover kind = Cover::Partly;
        ClipperLib::Paths pieces; // a leaf's share of the region
        qint32 winding = 0;       // of an Inside leaf
    };
    void Build(ClipperLib::Paths paths, const Box& box);
    // Calls visit(cell) for every leaf that meets the box.
    template <typename Visit> void VisitLeaves(const Box& box, Visit&& visit) const;

    std::vector<Cell> cells; // cells[0] is the whole region's box
    qint64 points = 0;
};
