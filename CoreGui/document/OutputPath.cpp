/*
 * Turns shapes into paths of straight lines in world coordinates and reworks such paths: it drops
 * needless vertices, cuts long lines into pieces, adds lead-ins and lead-outs, and puts a group's
 * children in visiting order. MakeOutputPath builds a new path and finishes it with SimplifyLines;
 * GetEdgeOutline goes through it as well, with a plain rectangle standing in for a bar code.
 * Primitives refer to vertices by index and join where one's end index equals the next one's start
 * index, so the steps that add or remove primitives have to keep those indices in agreement.
 */
#include "CoreGui/document/OutputPath.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Finer than any machine can follow; keeps the flattening finite.
constexpr float MinCurveTolerance = 0.001f;
constexpr float DegToRad = 0.017453292f;
constexpr float HalfPi = 1.5707964f;

// The power goes into the x of both handles, which a line does not need for its shape.
// SubdivideLines reads it back from outX, so the two must agree on the place.
PathVertex PowerVertex(const Point2& pos, float power)
{
    return PathVertex(pos, Point2(power, 0.0f), Point2(power, 0.0f));
}
} // namespace

// Returns null for a null shape or one without a path; otherwise the caller owns the new path.
// Control points are mapped before the curves are flattened, so the tolerance is measured at
// output size, not in the shape's local units.
PathShape* MakeOutputPath(Shape* shape, float tolerance, const XForm* extra)
{
    PathShape* src = shape ? shape->GetPath() : nullptr;
    if (!src)
        return nullptr;
    // Written as a negated comparison so that NaN ends up at the minimum too, like zero and
    // negative values.
    if (!(tolerance >= MinCurveTolerance))
        tolerance = MinCurveTolerance;

    auto out = std::make_unique<PathShape>();
    out->layer = shape->layer;
    out->cutOrder = shape->cutOrder;
    out->sourceGroup = shape->parent;
    out->direction = src->direction;
    // Stays -1 until copyVertex meets the source's start vertex, whose number may differ in the
    // new list.
    out->startVertex = -1;

    XForm m = shape->GetWorldTransform();
    if (extra)
        m = m * *extra;

    out->SetFlag(Shape::TabsAFlag, shape->TestFlag(Shape::TabsAFlag));
    // Read only: the source's list is neither detached nor made here.
    for (const Point2& tab : std::as_const(shape->tabsA))
        out->tabsA.append(m.Map(tab));

    const float power = shape->powerScale;
    const qsizetype vertexCount = src->VertexCount();
    // Scratch lists of the thread, kept from call to call: a job makes one
    // output path per shape.
    thread_local std::vector<Point2> mapped;
    // Maps a source vertex to its number in the output, -1 while it is not copied. If a curve from
    // vertex 0 to vertex 1 comes first and flattens to four points, vertex 0 stays 0, the inner
    // points become 1 and 2, and source vertex 1 becomes 3.
    thread_local std::vector<qint32> newIndex;
    thread_local CurvePointList flat;
    mapped.resize(size_t(vertexCount));
    // Every entry has to be reset here: the list outlives the call, and a number left from the
    // previous shape would count as already copied.
    newIndex.assign(size_t(vertexCount), -1);
    for (qsizetype i = 0; i < vertexCount; ++i)
        mapped[size_t(i)] = m.Map(src->Vertex(i).Pos());

    // Room for the usual flattening of each curve, so that the lists seldom grow.
    qsizetype curves = 0;
    for (qsizetype i = 0; i < src->PrimCount(); ++i)
        curves += src->Prim(i).IsBezier() ? 1 : 0;
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    verts.reserve(vertexCount + 8 * curves);
    prims.reserve(src->PrimCount() + 8 * curves);
    // Copies a vertex on first use and returns the same number afterwards, so primitives that
    // shared a vertex in the source still share one in the output. Vertices that no primitive uses
    // are not copied.
    auto copyVertex = [&](qint32 v)
    {
        if (newIndex[size_t(v)] < 0)
        {
            newIndex[size_t(v)] = qint32(verts.size());
            verts.append(PowerVertex(mapped[size_t(v)], power));
            if (v == src->startVertex)
                out->startVertex = newIndex[size_t(v)];
        }
        return newIndex[size_t(v)];
    };

    for (qsizetype i = 0; i < src->PrimCount(); ++i)
    {
        const PathPrim& p = src->Prim(i);
        const qint32 s = copyVertex(p.start);
        if (!p.IsBezier())
        {
            const qint32 e = copyVertex(p.end);
            prims.append(PathPrim(PrimType_Line, s, e));
            continue;
        }
        flat.clear();
        FlattenBezier(mapped[size_t(p.start)], m.Map(src->Vertex(p.start).OutHandle()),
                      m.Map(src->Vertex(p.end).InHandle()), mapped[size_t(p.end)], tolerance, flat);
        qint32 previous = s;
        // The first and last flattened points are skipped, as copyVertex supplies the curve's
        // ends; separate copies would break the join with the neighbouring primitives. With only
        // two points the loop does nothing and the curve becomes one line.
        for (qsizetype k = 1; k + 1 < flat.size(); ++k)
        {
            const qint32 v = qint32(verts.size());
            verts.append(PowerVertex(flat[k], power));
            prims.append(PathPrim(PrimType_Line, previous, v));
            previous = v;
        }
        const qint32 e = copyVertex(p.end);
        prims.append(PathPrim(PrimType_Line, previous, e));
    }
    out->verts.Assign(verts);
    out->prims.Assign(prims);
    // Needs startVertex to be set by now, because the merging of collinear lines spares that
    // vertex. The length is in output units, the positions being mapped already.
    out->SimplifyLines(0.0025f);
    return out.release();
}

// Works in two stages, first removing short primitives and then merging straight runs, and returns
// whether anything changed. The caches are marked stale only in that case.
bool PathShape::SimplifyLines(float minLength)
{
    bool changed = false;

    // Short segments; primitive 0 always stays.
    qsizetype n = prims.Count();
    if (n > 1)
    {
        QList<PathPrim> list = prims.list;
        QList<bool> removed(n, false);
        // Going backwards lets a removal lengthen the primitive before it, which is then measured
        // with its new end. With points at 0, 0.002, 0.004 and 0.006 and a minimum of 0.0025, the
        // last line goes, the one before now runs from 0.002 to 0.006, and at 0.004 long it stays.
        for (qsizetype i = n - 1; i >= 1; --i)
        {
            const PathPrim p = list[i];
            if ((verts.At(p.end).Pos() - verts.At(p.start).Pos()).Length() > minLength)
                continue;
            // The previous primitive takes over the end, so the contour stays joined. When nothing
            // joins on before, p begins a contour, and the next remaining primitive is pulled back
            // to p's start instead.
            if (list[i - 1].end == p.start)
            {
                list[i - 1].end = p.end;
            }
            else
            {
                // The next primitive still in the list.
                qsizetype next = i + 1;
                while (next < n && removed[next])
                    ++next;
                if (next < n && list[next].start == p.end)
                    list[next].start = p.start;
            }
            removed[i] = true;
            changed = true;
        }
        if (changed)
        {
            QList<PathPrim> kept;
            kept.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
            {
                if (!removed[i])
                    kept.append(list[i]);
            }
            prims.Assign(kept);
        }
    }

    // Compact can shrink the list even when no primitive was removed, so the count before it is
    // needed to report that as a change.
    const qsizetype vertsBefore = verts.Count();
    Compact();
    if (verts.Count() != vertsBefore)
        changed = true;

    // Collinear runs of lines. Only lines merge: a curve is not its chord.
    qint32 merged = 0;
    n = prims.Count();
    if (n >= 2)
    {
        bool again = true;
        // Repeats until a pass merges nothing, since a pass skips lines it has just merged. Four
        // collinear lines become two in the first pass and one in the second; the third finds
        // nothing to do.
        while (again)
        {
            again = false;
            QList<PathPrim> list = prims.list;
            n = list.size();
            QList<bool> dropped(n, false);
            for (qsizetype i = n - 2; i >= 0; --i)
            {
                PathPrim& a = list[i];
                const PathPrim& b = list[i + 1];
                // Equal indices are required, not merely equal positions. The start vertex is kept
                // even in the middle of a straight run, as startVertex must go on naming a vertex
                // of the path.
                if (a.end != b.start || a.end == startVertex || a.type != PrimType_Line ||
                    b.type != PrimType_Line)
                    continue;
                const Point2 from = verts.At(a.start).Pos();
                const Point2 to = verts.At(b.end).Pos();
                // A line out and straight back to the same point gives no direction to measure the
                // middle vertex against.
                if ((to - from).LengthSquared() == 0.0f)
                    continue;
                float t = 0.0f;
                const float d = DistanceToLine(verts.At(a.end).Pos(), from, to, &t);
                // The range of t keeps spikes: for points at 0, 10 and 4 along one line, the
                // middle one lies beyond the far end (t = 2.5), and merging would lose the stretch
                // out to 10.
                if (d < 0.001f && t >= 0.0f && t <= 1.0f)
                {
                    a.end = b.end;
                    dropped[i + 1] = true;
                    ++merged;
                    again = true;
                    --i; // the merged line is not looked at again in this pass
                }
            }
            if (again)
            {
                QList<PathPrim> kept;
                kept.reserve(n);
                for (qsizetype i = 0; i < n; ++i)
                {
                    if (!dropped[i])
                        kept.append(list[i]);
                }
                prims.Assign(kept);
            }
        }
    }
    if (merged > 0)
    {
        changed = true;
        if (DebugLogEnabled)
            qDebug() << "removed" << merged << "linear segs";
    }
    // Only the caches: output paths are not edits (no tab or layer marks).
    if (changed)
        SetDirty(ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale);
    return changed;
}

// Takes each primitive as straight between its ends, so curves must be flattened beforehand. The
// original vertices keep their numbers while the list grows, because new ones are only appended.
void PathShape::SubdivideLines(float maxLength)
{
    // Turns away zero, negative and NaN lengths, which would give no usable number of pieces.
    if (!(maxLength > 0.0f))
        return;
    QList<PathVertex> newVerts = verts.list;
    QList<PathPrim> newPrims;
    newPrims.reserve(prims.Count());
    bool split = false;
    for (const PathPrim& p : std::as_const(prims.list))
    {
        const PathVertex& s = verts.At(p.start);
        const Point2 a = s.Pos();
        const Point2 b = verts.At(p.end).Pos();
        const float d = (b - a).Length();
        // A segment of no measurable length (NaN or infinite ends), or one
        // that would need more pieces than any job can use, stays whole.
        const double pieces = std::ceil(double(d) / double(maxLength));
        if (d <= maxLength || !(pieces <= double(MaxSubdivisionPieces)))
        {
            newPrims.append(p);
            continue;
        }
        // A line of length 10 with a maximum of 3 gives 4 pieces, with new vertices at 2.5, 5 and
        // 7.5. The last piece ends on the original end vertex, which keeps the join to the next
        // primitive.
        const qint32 k = qint32(pieces);
        qint32 previous = p.start;
        for (qint32 j = 1; j < k; ++j)
        {
            const qint32 v = qint32(newVerts.size());
            newVerts.append(PowerVertex(Point2::Lerp(a, b, float(j) / float(k)), s.outX));
            newPrims.append(PathPrim(PrimType_Line, previous, v));
            previous = v;
        }
        newPrims.append(PathPrim(PrimType_Line, previous, p.end));
        split = true;
    }
    if (!split)
        return;
    verts.Assign(newVerts);
    prims.Assign(newPrims);
    verts.DetachFromPool();
    prims.DetachFromPool();
    Compact();
}

// The angle is in degrees and the length in world units. Lead points are worked out in world
// coordinates and stored as they are, so the path's own transform must leave points in place, as
// for a path from MakeOutputPath.
void PathShape::AddLeads(bool leadIn, bool leadOut, float length, float angle, qint32 style)
{
    if (prims.IsEmpty() || (!leadIn && !leadOut))
        return;
    const XForm w = GetWorldTransform();
    // Outside either way: a positive angle goes left of a clockwise path
    // and right of a counter-clockwise one.
    if (ComputeArea() >= 0.0f)
        angle = -angle;
    const float r = angle * DegToRad;
    // A nearly zero angle must take the straight branch, since the arc's radius is length / r and
    // would grow without bound.
    const bool straight = style == 0 || std::fabs(angle) < 0.1f;
    const float tolerance = OutputTolerance();

    // The arc about the origin, flattened after moving it by `offset`.
    auto flattenArc = [tolerance](float radius, float a0, float a1, bool anchorAtEnd, const Point2& anchor)
    {
        CurvePointList pieces;
        AppendArcAsBeziers(Point2(0, 0), radius, a0, a1, pieces);
        CurvePointList flat;
        if (pieces.isEmpty())
            return flat;
        // A lead-in arc has to end on the path's start and a lead-out arc has to begin on its end,
        // so the arc is shifted by whichever of its ends meets the anchor.
        const Point2 offset = anchor - (anchorAtEnd ? pieces.last() : pieces.first());
        for (qsizetype k = 0; k + 3 < pieces.size(); k += 4)
        {
            CurvePointList part;
            FlattenBezier(pieces[k] + offset, pieces[k + 1] + offset, pieces[k + 2] + offset,
                          pieces[k + 3] + offset, tolerance, part);
            // Each further piece starts where the previous one ended; keeping that point would
            // make a line of zero length.
            if (!flat.isEmpty())
                part.removeFirst();
            flat.append(part);
        }
        return flat;
    };

    bool added = false;
    if (leadIn)
    {
        const PathPrim first = prims.At(0);
        const Point2 a = w.Map(verts.At(first.start).Pos());
        const Point2 b = w.Map(verts.At(first.end).Pos());
        Point2 u = b - a;
        u.Normalize();
        // With x flipped, theta is pi for a path heading towards +x. An r of 0 then puts the
        // straight lead's start at (a.x - length, a.y), directly behind the path, and an r of pi/2
        // puts it at (a.x, a.y + length).
        u.x = -u.x;
        const float theta = std::atan2(u.y, u.x);
        if (straight)
        {
            const Point2 lead(a.x + length * std::cos(theta + r), a.y - length * std::sin(theta + r));
            verts.Append(PowerVertex(lead, 1.0f));
            prims.list.prepend(PathPrim(PrimType_Line, qint32(verts.Count() - 1), first.start));
            added = true;
        }
        else
        {
            // The sweep is r and the radius length / r, so the arc is as long as a straight lead
            // would be: length 5 at 90 degrees gives a radius of about 3.18. A negative r makes
            // the radius negative too, which bends the arc to the other side.
            const CurvePointList flat = flattenArc(length / r, -theta - r + HalfPi, HalfPi - theta, true, a);
            qint32 previous = first.start;
            // Runs from the path outwards, prepending each line, so the finished list leads from
            // the arc's far end to the path's start. The last flattened point is left out because
            // first.start already stands there.
            for (qsizetype k = flat.size() - 2; k >= 0; --k)
            {
                verts.Append(PowerVertex(flat[k], 1.0f));
                const qint32 v = qint32(verts.Count() - 1);
                prims.list.prepend(PathPrim(PrimType_Line, v, previous));
                previous = v;
                added = true;
            }
        }
    }
    if (leadOut)
    {
        // Still the path's own last primitive after a lead-in, which is added at the front.
        const PathPrim last = prims.At(prims.Count() - 1);
        const Point2 e = w.Map(verts.At(last.end).Pos());
        const Point2 p = w.Map(verts.At(last.start).Pos());
        Point2 u = p - e;
        u.Normalize();
        u.x = -u.x;
        const float theta = std::atan2(u.y, u.x);
        if (straight)
        {
            const Point2 lead(e.x + length * std::cos(theta - r), e.y - length * std::sin(theta - r));
            verts.Append(PowerVertex(lead, 1.0f));
            prims.Append(PathPrim(PrimType_Line, last.end, qint32(verts.Count() - 1)));
            added = true;
        }
        else
        {
            const CurvePointList flat = flattenArc(length / r, -theta - HalfPi, r - theta - HalfPi, false, e);
            qint32 previous = last.end;
            for (qsizetype k = 1; k < flat.size(); ++k)
            {
                verts.Append(PowerVertex(flat[k], 1.0f));
                const qint32 v = qint32(verts.Count() - 1);
                prims.Append(PathPrim(PrimType_Line, previous, v));
                previous = v;
                added = true;
            }
        }
    }
    if (added)
        InvalidateGeometry();
}

// Takes pt in world coordinates. The first of equally near primitives wins, and a path without
// primitives also gives 0, so the caller must check for that before using the index.
qint32 PathShape::NearestPrimStart(const Point2& pt) const
{
    const XForm w = GetWorldTransform();
    qint32 best = 0;
    float bestDistance = 1e26f;
    for (qsizetype i = 0; i < prims.Count(); ++i)
    {
        const float d = (w.Map(verts.At(prims.At(i).start).Pos()) - pt).LengthSquared();
        if (d < bestDistance)
        {
            bestDistance = d;
            best = qint32(i);
        }
    }
    return best;
}

// Greedy ordering: starting from a corner of the group's box, it keeps taking the child whose
// centre is nearest to the last one taken. Centres at 1, 9 and 4 along x, started from 0, come out
// as 1, 4, 9. Equal distances go to the child that came earlier.
void GroupShape::OrderChildrenByDistance(float sx, float sy)
{
    const Rect2 box = GetBounds();
    // Centres are read while the children still hang in the group, so they
    // are the children's true world centres.
    QList<Shape*> pending;
    QList<Point2> centres;
    for (Shape* child : Children())
    {
        pending.append(child);
        centres.append(child->GetBounds().Center());
    }
    // Walks the copied list, as children itself shrinks with each removal.
    for (Shape* child : pending)
        children.Remove(child);
    ChildrenChanged();

    // A positive sx or sy picks the far edge of the box on that axis, zero or negative the near
    // one. The box was taken before the group was emptied.
    Point2 current(sx > 0.0f ? box.x + box.width : box.x, sy > 0.0f ? box.y + box.height : box.y);
    while (!pending.isEmpty())
    {
        qsizetype best = 0;
        float bestDistance = (centres[0] - current).LengthSquared();
        for (qsizetype i = 1; i < pending.size(); ++i)
        {
            const float d = (centres[i] - current).LengthSquared();
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        // Both lists must lose the same index, or the remaining centres would belong to the wrong
        // children.
        Shape* child = pending.takeAt(best);
        current = centres.takeAt(best);
        children.Append(child);
        child->parent = this;
    }
}

// Gives null for a null shape, and otherwise a path the caller owns.
PathShape* Shape::GetEdgeOutline(Shape* shape, float tolerance)
{
    if (!shape)
        return nullptr;
    if (shape->GetType() != ShapeType_BarCode)
        return MakeOutputPath(shape, tolerance, nullptr);
    // The bars themselves would give docking thousands of edges.
    const Rect2 box = shape->GetBounds();
    // Can be a local, because MakeOutputPath copies the positions and settings it needs into the
    // new path.
    RectShape rect;
    rect.HalfWidth = box.width * 0.5f;
    rect.HalfHeight = box.height * 0.5f;
    rect.SetTransform(XForm::FromTranslation(box.Center()));
    return MakeOutputPath(&rect, tolerance, nullptr);
}
