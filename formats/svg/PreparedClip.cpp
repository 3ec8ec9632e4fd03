#include "formats/svg/PreparedClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// A cell of at most this many points is not cut further.
constexpr qint64 LeafPoints = 64;
// Nor one this deep, or this narrow (library units): points piled on one
// spot cannot be parted by cutting.
constexpr int MaxDepth = 30;
constexpr cInt NarrowestCell = 16;

qint64 CountPoints(const Paths& paths)
{
    qint64 n = 0;
    for (const Path& p : paths)
        n += qint64(p.size());
    return n;
}

// The part of a polygon on one side of the line x = at (axis 0) or y = at
// (axis 1), the line included: what lies beyond is replaced by runs along
// the line, which keeps the winding of every point on this side.
Path CutPolygon(const Path& in, int axis, cInt at, bool keepLow)
{
    auto along = [axis](const IntPoint& p) { return axis == 0 ? p.X : p.Y; };
    auto across = [axis](const IntPoint& p) { return axis == 0 ? p.Y : p.X; };
    auto kept = [&](const IntPoint& p) { return keepLow ? along(p) <= at : along(p) >= at; };
    auto make = [axis](cInt a, cInt c) { return axis == 0 ? IntPoint(a, c) : IntPoint(c, a); };
    Path out;
    auto push = [&out](const IntPoint& p)
    {
        if (out.empty() || out.back() != p)
            out.push_back(p);
    };
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
    {
        const IntPoint& a = in[(i + n - 1) % n];
        const IntPoint& b = in[i];
        const bool ka = kept(a);
        const bool kb = kept(b);
        if (ka != kb)
        {
            // Where the edge meets the line; a point on the line is kept,
            // so the two ends lie strictly on either side here.
            const double t = double(at - along(a)) / double(along(b) - along(a));
            const double c = double(across(a)) + t * double(across(b) - across(a));
            push(make(at, cInt(std::llround(c))));
        }
        if (kb)
            push(b);
    }
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (out.size() < 3)
        out.clear();
    return out;
}

Paths CutPolygons(const Paths& in, int axis, cInt at, bool keepLow)
{
    Paths out;
    for (const Path& p : in)
    {
        Path piece = CutPolygon(p, axis, at, keepLow);
        if (!piece.empty())
            out.push_back(std::move(piece));
    }
    return out;
}

Path BoxPolygon(const PreparedClip::Box& b, bool positive)
{
    Path p{IntPoint(b.left, b.bottom), IntPoint(b.right, b.bottom), IntPoint(b.right, b.top),
           IntPoint(b.left, b.top)};
    if (!positive)
        std::reverse(p.begin(), p.end());
    return p;
}

// Whether an edge runs along one side of the box.
bool OnBoxSide(const IntPoint& a, const IntPoint& b, const PreparedClip::Box& box)
{
    if (a.X == b.X && (a.X == box.left || a.X == box.right))
        return true;
    return a.Y == b.Y && (a.Y == box.bottom || a.Y == box.top);
}
} // namespace

PreparedClip::Box PreparedClip::BoxOf(const Paths& paths)
{
    Box box;
    bool started = false;
    for (const Path& path : paths)
    {
        for (const IntPoint& p : path)
        {
            if (!started)
            {
                box = Box{p.X, p.Y, p.X, p.Y};
                started = true;
                continue;
            }
            box.left = std::min(box.left, p.X);
            box.right = std::max(box.right, p.X);
            box.bottom = std::min(box.bottom, p.Y);
            box.top = std::max(box.top, p.Y);
        }
    }
    return box;
}

PreparedClip::PreparedClip(const Paths& polygons)
{
    // Made simple once, so that a cell of the whole region is clean.
    Paths region;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(polygons, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    if (region.empty())
        return;
    Build(std::move(region), BoxOf(region));
}

void PreparedClip::Build(Paths region, const Box& whole)
{
    struct Pending
    {
        qint32 cell;
        Paths paths;
        int depth;
    };
    cells.emplace_back();
    cells.back().box = whole;
    std::vector<Pending> stack;
    stack.push_back({0, std::move(region), 0});
    while (!stack.empty())
    {
        Pending work = std::move(stack.back());
        stack.pop_back();
        const Box box = cells[size_t(work.cell)].box;
        const qint64 count = CountPoints(work.paths);
        const cInt width = box.right - box.left;
        const cInt height = box.top - box.bottom;
        if (count > LeafPoints && work.depth < MaxDepth && std::max(width, height) >= NarrowestCell)
        {
            const int axis = width >= height ? 0 : 1;
            const cInt at = axis == 0 ? box.left + width / 2 : box.bottom + height / 2;
            Box low = box;
            Box high = box;
            if (axis == 0)
                low.right = high.left = at;
            else
                low.top = high.bottom = at;
            const qint32 lowIndex = qint32(cells.size());
            cells.emplace_back();
            cells.back().box = low;
            cells.emplace_back();
            cells.back().box = high;
            cells[size_t(work.cell)].low = lowIndex;
            cells[size_t(work.cell)].high = lowIndex + 1;
            stack.push_back({lowIndex, CutPolygons(work.paths, axis, at, true), work.depth + 1});
            stack.push_back({lowIndex + 1, CutPolygons(work.paths, axis, at, false), work.depth + 1});
            continue;
        }
        Cell& leaf = cells[size_t(work.cell)];
        if (work.paths.empty())
        {
            leaf.kind = Cover::Outside;
            continue;
        }
        // A leaf whose every edge runs along its sides holds the region
        // everywhere or nowhere: its winding is the pieces' area over the
        // box's.
        bool edgeWithin = false;
        for (const Path& p : work.paths)
        {
            for (size_t i = 0; i < p.size() && !edgeWithin; ++i)
                edgeWithin = !OnBoxSide(p[i], p[(i + 1) % p.size()], box);
            if (edgeWithin)
                break;
        }
        const double boxArea = double(width) * double(height);
        if (!edgeWithin && boxArea > 0.0)
        {
            double area = 0.0;
            for (const Path& p : work.paths)
                area += ClipperLib::Area(p);
            const double winding = std::round(area / boxArea);
            leaf.kind = winding != 0.0 ? Cover::Inside : Cover::Outside;
            leaf.winding = qint32(winding);
            continue;
        }
        leaf.kind = Cover::Partly;
        points += count;
        leaf.pieces = std::move(work.paths);
    }
}

template <typename Visit> void PreparedClip::VisitLeaves(const Box& box, Visit&& visit) const
{
    if (cells.empty() || !cells[0].box.Meets(box))
        return;
    std::vector<qint32> stack{0};
    while (!stack.empty())
    {
        const Cell& cell = cells[size_t(stack.back())];
        stack.pop_back();
        if (cell.low < 0)
        {
            visit(cell);
            continue;
        }
        for (const qint32 half : {cell.low, cell.high})
            if (cells[size_t(half)].box.Meets(box))
                stack.push_back(half);
    }
}

PreparedClip::Cover PreparedClip::Classify(const Box& box) const
{
    if (cells.empty() || box.IsEmpty() || !cells[0].box.Meets(box))
        return Cover::Outside;
    bool inside = false;
    bool outside = !cells[0].box.Holds(box);
    bool partly = false;
    VisitLeaves(box,
                [&](const Cell& cell)
                {
                    inside |= cell.kind == Cover::Inside;
                    outside |= cell.kind == Cover::Outside;
                    partly |= cell.kind == Cover::Partly;
                });
    if (!partly && !inside)
        return Cover::Outside;
    if (!partly && !outside)
        return Cover::Inside;
    return Cover::Partly;
}

Paths PreparedClip::Around(const Box& box) const
{
    Paths gathered;
    qint32 leaves = 0;
    VisitLeaves(box,
                [&](const Cell& cell)
                {
                    if (cell.kind == Cover::Outside)
                        return;
                    ++leaves;
                    if (cell.kind == Cover::Inside)
                    {
                        for (qint32 k = 0; k < std::abs(cell.winding); ++k)
                            gathered.push_back(BoxPolygon(cell.box, cell.winding > 0));
                        return;
                    }
                    gathered.insert(gathered.end(), cell.pieces.begin(), cell.pieces.end());
                });
    // The region uncut is clean already; pieces of cells meet along seams
    // and runs that a line lying on them must not see.
    if (cells.size() == 1 || gathered.empty())
        return gathered;
    Paths merged;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(gathered, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, merged, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return merged;
}
