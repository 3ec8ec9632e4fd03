/*
 * Answers structural questions about an outline made of vertices and the line or cubic primitives
 * that index them, and also renumbers, copies and measures it. Contours are not stored: the
 * methods find them by comparing where one primitive ends with where the next starts, by index or
 * by vertex value. The two closedness tests keep answers in the shape's dirty bits and reuse them
 * until the matching stale bit is set again. The measurements first map each primitive's points
 * through one matrix, so the flattening tolerance applies to mapped coordinates, not local ones.
 */
#include "CoreGui/document/PathShape.h"

#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Spreads a hash over its low bits, which pick the table slot.
size_t MixBits(size_t h)
{
    quint64 x = h;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return size_t(x);
}

// Grows the box by the cubic a, c1, c2, b as flattened. A curve cannot leave
// the box of its control points, so when both handles lie inside nothing is
// flattened.
void IncludeCurve(Rect2& box, const Point2& a, const Point2& c1, const Point2& c2, const Point2& b,
                  float tolerance)
{
    // The callers have already put a and b in the box, so with both handles inside, all four
    // control points are.
    if (box.Contains(c1) && box.Contains(c2))
        return;
    IncludeFlattenedBezier(box, a, c1, c2, b, tolerance);
}
} // namespace

PathShape::PathShape() = default;

PathShape::PathShape(const PrimList& primsIn, const VertList& vertsIn) : prims(primsIn), verts(vertsIn) {}

// Members go in reverse order: verts is released before prims.
PathShape::~PathShape() = default;

// Judges by vertex index: a contour that returns to its starting place through another vertex
// counts as open here. IsClosedByPosition is the looser test.
bool PathShape::IsClosed()
{
    if (!TestDirty(ClosedStale))
        return TestDirty(ClosedValue);

    const qsizetype n = prims.Count();
    // An empty path is open, and so is a single line. A single cubic is closed when its two ends
    // share x and y, even as different vertices. Both tests agree on such short paths, so both
    // answers are stored at once.
    if (n < 2)
    {
        bool closed = false;
        if (n == 1)
        {
            const PathPrim& p = prims.At(0);
            const PathVertex& a = verts.At(p.start);
            const PathVertex& b = verts.At(p.end);
            closed = p.IsBezier() && a.x == b.x && a.y == b.y;
        }
        SetDirty(ClosedValue, closed);
        SetDirty(ClosedByPositionValue, closed);
        SetDirty(ClosedStale | ClosedByPositionStale, false);
        return closed;
    }

    // Every contour must end at its own first vertex, by index.
    qint32 contourStart = prims.At(0).start;
    bool closed = true;
    // For primitives 0-1, 1-2, 2-0, 3-4, 4-3 the chain breaks at i = 3. The end before it, 0,
    // equals contourStart, so that contour is closed and contourStart becomes 3. The check after
    // the loop then finds the last end, 3, equal to it.
    for (qsizetype i = 1; i < n; ++i)
    {
        const qint32 prevEnd = prims.At(i - 1).end;
        const qint32 start = prims.At(i).start;
        if (start == prevEnd)
            continue;
        if (prevEnd != contourStart)
        {
            closed = false;
            break;
        }
        contourStart = start;
    }
    if (closed)
        closed = prims.At(n - 1).end == contourStart;

    SetDirty(ClosedValue, closed);
    SetDirty(ClosedStale, false);
    // Ends that share an index also share a position, so a yes settles both tests. A no settles
    // only this one, and the other answer is left as it was.
    if (closed)
    {
        SetDirty(ClosedByPositionValue);
        SetDirty(ClosedByPositionStale, false);
    }
    return closed;
}

bool PathShape::IsClosedByPosition()
{
    if (!TestDirty(ClosedByPositionStale))
        return TestDirty(ClosedByPositionValue);

    const qsizetype n = prims.Count();
    if (n < 2)
    {
        // Marking the index answer stale forces IsClosed into its short-path branch, which stores
        // the position answer too. Otherwise a still valid ClosedValue would be returned early and
        // ClosedByPositionStale would stay set.
        SetDirty(ClosedStale);
        return IsClosed();
    }

    qint32 contourStart = prims.At(0).start;
    for (qsizetype i = 1; i < n; ++i)
    {
        const PathVertex& prevEnd = verts.At(prims.At(i - 1).end);
        const qint32 start = prims.At(i).start;
        if (prevEnd == verts.At(start))
            continue;
        // Reached only at a break between differing vertices, so the contour ending here must
        // match its own first vertex. This early no is not stored; a later call walks the
        // primitives again.
        if (prevEnd != verts.At(contourStart))
            return false;
        contourStart = start;
    }
    const PathVertex& last = verts.At(prims.At(n - 1).end);
    const PathVertex& first = verts.At(contourStart);
    // The final contour is compared by x and y alone, while the breaks above use the vertex's own
    // comparison.
    const bool closed = last.x == first.x && last.y == first.y;
    SetDirty(ClosedByPositionValue, closed);
    SetDirty(ClosedByPositionStale, false);
    return closed;
}

bool PathShape::HasContourBreaks() const
{
    const qsizetype n = prims.Count();
    if (n < 2)
        return false;
    // The pair that wraps from the last primitive to the first never counts.
    for (qsizetype i = 0; i + 1 < n; ++i)
    {
        const qint32 end = prims.At(i).end;
        const qint32 next = prims.At(i + 1).start;
        if (end != next && verts.At(end) != verts.At(next))
            return true;
    }
    return false;
}

// Unlike HasContourBreaks, this compares indices alone and begins with the pair that wraps from
// the last primitive to the first. An open chain of three primitives therefore gives first 0 and
// previous 2 at once, while a closed one runs cur up to 3 and returns false.
bool PathShape::FindFirstContourBreak(qint32& first, qint32& previous) const
{
    const qint32 n = qint32(prims.Count());
    if (n < 1)
        return false;
    qint32 prev = n - 1;
    qint32 cur = 0;
    while (prims.At(prev).end == prims.At(cur).start)
    {
        prev = cur;
        ++cur;
        if (cur == n)
            return false;
    }
    first = cur;
    previous = prev;
    return true;
}

// A primitive that both starts and ends at the vertex counts twice, so a lone cubic looping on one
// vertex gives 2, the same as a vertex joining two primitives.
qint32 PathShape::VertexUseCount(const QList<PathPrim>& prims, qint32 vertex)
{
    qint32 count = 0;
    for (const PathPrim& p : prims)
    {
        if (p.start == vertex)
            ++count;
        if (p.end == vertex)
            ++count;
    }
    return count;
}

// Walks the primitives once and numbers each distinct vertex when it is first met. Vertices that
// no primitive names are never met and so drop out. Primitives keep their cyclic order; only the
// starting point of the walk may move.
void PathShape::Compact()
{
    const qsizetype n = prims.Count();

    // With fewer than two breaks the walk starts after the (only) break, which
    // puts a single open contour first.
    qsizetype breaks = 0;
    qsizetype lastAfterBreak = 0;
    for (qsizetype i = 0; i < n; ++i)
    {
        // Adding n before the remainder keeps the index non-negative and pairs primitive 0 with
        // the last one.
        const qsizetype prev = (i + n - 1) % n;
        if (prims.At(i).start != prims.At(prev).end)
        {
            ++breaks;
            lastAfterBreak = i;
        }
    }
    // An open chain stored as 2-3, 0-1, 1-2 has its one break at i = 1, so the walk begins there
    // and gives 0-1, 1-2, 2-3. With two or more breaks the stored order is kept from primitive 0.
    const qsizetype walkStart = breaks < 2 ? lastAfterBreak : 0;

    QList<PathVertex> newVerts;
    QList<PathPrim> newPrims;
    newVerts.reserve(verts.Count());
    newPrims.reserve(n);
    // The vertices taken so far, by open addressing on their hash: each slot
    // holds a new index, -1 when free. A vertex that equals none (NaN) is
    // taken anew each time, so the table has room for two per primitive.
    size_t capacity = 16;
    // With 10 vertices and 12 primitives the larger count is 24, so capacity doubles from 16 to
    // 64. At most 24 slots can fill, which guarantees that a probe meets a free slot and ends. A
    // power of two lets the mask replace a remainder.
    while (capacity < 2 * size_t(std::max(verts.Count(), 2 * n)))
        capacity *= 2;
    // Kept from call to call on the thread: a job compacts every output path.
    thread_local std::vector<qint32> taken;
    // Every slot must be reset, since indices left by the previous call would pass for vertices of
    // this path.
    taken.assign(capacity, -1);
    const size_t mask = capacity - 1;
    bool startRenumbered = false;
    const qint32 oldStart = startVertex;

    auto renumber = [&](qint32 oldIndex)
    {
        const PathVertex& v = verts.At(oldIndex);
        // Merging relies on equal vertices having equal hashes: the probe starts from the hash and
        // gives up at the first free slot.
        size_t slot = MixBits(PathVertexValueHash()(v)) & mask;
        qint32 newIndex = -1;
        for (; taken[slot] >= 0; slot = (slot + 1) & mask)
        {
            if (newVerts.at(taken[slot]) == v)
            {
                newIndex = taken[slot];
                break;
            }
        }
        if (newIndex < 0)
        {
            // The probe stopped at a free slot, and slot still points to it, so the new vertex is
            // recorded where the next search for it will look.
            newIndex = qint32(newVerts.size());
            newVerts.append(v);
            taken[slot] = newIndex;
        }
        // A startVertex of -1, meaning free, matches no primitive's index and stays -1.
        if (!startRenumbered && oldIndex == oldStart)
        {
            startVertex = newIndex;
            startRenumbered = true;
        }
        return newIndex;
    };

    for (qsizetype k = 0; k < n; ++k)
    {
        const PathPrim& p = prims.At((walkStart + k) % n);
        // Start and end are numbered in separate statements because the order in which call
        // arguments are evaluated is not fixed. The first primitive thus gets 0 for its start
        // before its end is numbered.
        const qint32 s = renumber(p.start);
        const qint32 e = renumber(p.end);
        newPrims.append(PathPrim(p.type, s, e));
    }
    newVerts.squeeze();
    newPrims.squeeze();

    // The lists are replaced only after the walk, because renumber and the loop read the old ones
    // throughout.
    verts.Assign(newVerts);
    prims.Assign(newPrims);
    verts.DetachFromPool();
    prims.DetachFromPool();
}

void PathShape::Clear()
{
    verts.Release();
    prims.Release();
}

bool PathShape::GetPrimBezier(qsizetype index, Point2 pts[4]) const
{
    const PathPrim& p = prims.At(index);
    if (!p.IsBezier())
        return false;
    const PathVertex& a = verts.At(p.start);
    const PathVertex& b = verts.At(p.end);
    pts[0] = a.Pos();
    pts[1] = a.OutHandle();
    pts[2] = b.InHandle();
    pts[3] = b.Pos();
    return true;
}

Shape* PathShape::Clone(CloneCallback* callback) const
{
    // The storage comes from the global operator new, as CloneInto requires, so the caller, who
    // owns the copy, can delete it like any other shape. The callback runs only once the copy is
    // complete.
    Shape* copy = CloneInto(::operator new(sizeof(PathShape)));
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

PathShape* PathShape::CloneInto(void* memory) const
{
    // The lists copied as the copy is made: assigning them afterwards costs
    // a count more on the shared storage and the pool each.
    auto* copy = new (memory) PathShape(prims, verts);
    copy->CopyBaseFrom(*this);
    copy->startVertex = startVertex;
    copy->direction = direction;
    // OffsetFillPath is left behind: flags of 0x0B become 0x09 in the copy.
    copy->outputFlags = quint8(outputFlags & (ScanPath | OddDepth | Hole));
    copy->scanAngle = scanAngle;
    copy->auxIndex = auxIndex;
    return copy;
}

void PathShape::ShareGeometry()
{
    const Project* doc = GetCurrentProject();
    if (!doc || !doc->shareGeometry)
        return;
    ShareGeometry(doc->vertexPool, doc->primPool);
}

void PathShape::ShareGeometry(const std::shared_ptr<GeometryPool>& vertexPool,
                              const std::shared_ptr<GeometryPool>& primPool)
{
    if (vertexPool)
        vertexPool->PutVerts(verts);
    if (primPool)
        primPool->PutPrims(prims);
}

// --- measurement ---

void PathShape::UpdateBounds()
{
    WorkOutBounds(*this, GetWorldTransform(), OutputTolerance(), bounds, controlBounds);
}

void PathShape::WorkOutBounds(const PathShape& path, const XForm& w, float tolerance, Rect2& bounds,
                              Rect2& controlBounds)
{
    // Without vertices both boxes become a zero box at the origin, whatever the transform.
    if (path.verts.IsEmpty())
    {
        bounds = Rect2(0, 0, 0, 0);
        controlBounds = bounds;
        return;
    }
    // Both boxes need a real point to grow from, or the origin would be drawn in. Vertex 0
    // therefore counts even when no primitive uses it, while other unused vertices do not.
    bounds = Rect2(w.Map(path.verts.At(0).Pos()));
    controlBounds = bounds;
    // Read only: shared storage stays shared.
    for (const PathPrim& p : std::as_const(path.prims.list))
    {
        const PathVertex& va = path.verts.At(p.start);
        const PathVertex& vb = path.verts.At(p.end);
        const Point2 a = w.Map(va.Pos());
        const Point2 b = w.Map(vb.Pos());
        bounds.Include(a);
        bounds.Include(b);
        controlBounds.Include(a);
        controlBounds.Include(b);
        if (!p.IsBezier())
            continue;
        const Point2 c1 = w.Map(va.OutHandle());
        const Point2 c2 = w.Map(vb.InHandle());
        // Handles widen controlBounds only. Under the identity, a cubic from (0, 0) to (4, 0) with
        // handles (0, 4) and (4, 4) reaches y = 4 in controlBounds but only about 3 in bounds.
        controlBounds.Include(c1);
        controlBounds.Include(c2);
        IncludeCurve(bounds, a, c1, c2, b, tolerance);
    }
}

void PathShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                 bool includeNonFrame)
{
    AddOutlineToBounds(this, layer, extra, box, started, includeNonOutput, includeNonFrame);
}

void PathShape::AddOutlineToBounds(const PathShape* path, const CutSetting* layer, const XForm& extra,
                                   Rect2& box, bool& started, bool ignoreOutput, bool ignoreFrame)
{
    if (!path || !layer)
        return;
    if (!ignoreFrame && !layer->frame)
        return;
    if (!ignoreOutput && !layer->doOutput)
        return;
    IncludeFlattened(path, path->GetWorldTransform() * extra, box, started);
}

void PathShape::IncludeFlattened(const PathShape* path, const XForm& m, Rect2& box, bool& started)
{
    const float tolerance = OutputTolerance();
    for (const PathPrim& p : path->prims.list)
    {
        const PathVertex& va = path->verts.At(p.start);
        const PathVertex& vb = path->verts.At(p.end);
        const Point2 a = m.Map(va.Pos());
        const Point2 b = m.Map(vb.Pos());
        // While started is false the box's old content is ignored and replaced. Passing the same
        // box and flag through several paths gathers them all; a path without primitives changes
        // neither.
        if (!started)
        {
            box = Rect2(a, b);
            started = true;
        }
        else
        {
            box.Include(a);
            box.Include(b);
        }
        if (!p.IsBezier())
            continue;
        IncludeCurve(box, a, m.Map(va.OutHandle()), m.Map(vb.InHandle()), b, tolerance);
    }
}

void PathShape::IncludeFlattened(const PathShape* path, const XForm& m, PointExtremes& box)
{
    const float tolerance = OutputTolerance();
    for (const PathPrim& p : path->prims.list)
    {
        const PathVertex& va = path->verts.At(p.start);
        const PathVertex& vb = path->verts.At(p.end);
        const Point2 a = m.Map(va.Pos());
        const Point2 b = m.Map(vb.Pos());
        box.Include(a);
        box.Include(b);
        if (!p.IsBezier())
            continue;
        const Point2 c1 = m.Map(va.OutHandle());
        const Point2 c2 = m.Map(vb.InHandle());
        // The shortcut of IncludeCurve, repeated because that helper takes a Rect2. It holds only
        // after a and b have been included.
        if (box.Contains(c1) && box.Contains(c2))
            continue;
        IncludeFlattenedBezier(box, a, c1, c2, b, tolerance);
    }
}

// Adds one cross product per straight piece and halves the sum, so contours running opposite ways
// subtract from each other. Fewer than two primitives give 0.
float PathShape::ComputeArea(const XForm* xf)
{
    const qsizetype n = prims.Count();
    if (n < 2)
        return 0.0f;
    const XForm m = xf ? *xf : GetWorldTransform();
    const float tolerance = OutputTolerance();
    double sum = 0.0;
    // The unit square (0, 0), (1, 0), (1, 1), (0, 1) gives terms 0, 1, 1, 0, hence area 1.
    // Products are taken in double because large terms may nearly cancel.
    auto term = [](const Point2& a, const Point2& b) { return double(a.x) * b.y - double(b.x) * a.y; };
    CurvePointList flat;
    for (const PathPrim& p : std::as_const(prims.list))
    {
        const PathVertex& va = verts.At(p.start);
        const PathVertex& vb = verts.At(p.end);
        const Point2 a = m.Map(va.Pos());
        const Point2 b = m.Map(vb.Pos());
        if (!p.IsBezier())
        {
            sum += term(a, b);
            continue;
        }
        flat.clear();
        FlattenBezier(a, m.Map(va.OutHandle()), m.Map(vb.InHandle()), b, tolerance, flat);
        // No term links a to flat[0], so the flattened list has to begin at a and end at b.
        for (qsizetype i = 1; i < flat.size(); ++i)
            sum += term(flat[i - 1], flat[i]);
    }
    // An open path is closed by one line from the last primitive's end to the first one's start.
    // Where those two points coincide under different indices, the term is 0.
    if (!IsClosed())
    {
        const Point2 last = m.Map(verts.At(prims.At(n - 1).end).Pos());
        const Point2 first = m.Map(verts.At(prims.At(0).start).Pos());
        sum += term(last, first);
    }
    return float(sum * 0.5);
}

// Sums the primitives alone: gaps between contours, or between an open path's ends, add nothing,
// whereas ComputeArea does close an open path.
double PathShape::ComputeLength(const XForm* xf) const
{
    if (prims.IsEmpty())
        return 0.0;
    const XForm m = xf ? *xf : GetWorldTransform();
    double length = 0.0;
    for (const PathPrim& p : prims.list)
    {
        const PathVertex& va = verts.At(p.start);
        const PathVertex& vb = verts.At(p.end);
        const Point2 a = m.Map(va.Pos());
        const Point2 b = m.Map(vb.Pos());
        if (!p.IsBezier())
        {
            length += (b - a).Length();
            continue;
        }
        // Measured as the walker moves along curves, so that distances along
        // a path and its length agree.
        const Point2 curve[4] = {a, m.Map(va.OutHandle()), m.Map(vb.InHandle()), b};
        // With an infinite distance to go, the walker can stop only at the curve's end, and the
        // distance it reports is the curve's length.
        float t = 0.0f;
        length += PathWalker::AdvanceOnCubic(curve, t, std::numeric_limits<double>::infinity());
    }
    return length;
}

bool IsOutlineShapeType(qint32 type)
{
    switch (type)
    {
    case ShapeType_Path:
    case ShapeType_Ellipse:
    case ShapeType_Rect:
    case ShapeType_Polygon:
    case ShapeType_Star:
    case ShapeType_DualStar:
        return true;
    // Bitmaps land here too, although they can supply an outline through GetPath.
    default:
        return false;
    }
}

bool IsOutlineShapeType(const Shape* shape)
{
    return shape && IsOutlineShapeType(shape->GetType());
}
