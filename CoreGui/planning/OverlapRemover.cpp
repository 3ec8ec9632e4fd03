/*
 * Cuts segments that lie on each other in two paths so that the shared stretch stays in one of
 * them. SetShapes fills the context; RemoveOverlappingLines then walks its paths in order, asks a
 * grid for later paths nearby and lets Classify judge each pair of segments. The verdict either
 * shortens the later path's segment through MoveEnd or takes whole primitives out of a path
 * through RemovePrimitives, which also logs them in the context. Removal renumbers primitives, so
 * indices are gathered first and a path that loses one of its own segments is scanned again from
 * its start.
 */
#include "CoreGui/planning/OverlapRemover.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeGrid.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/UserFeedback.h"

#include <algorithm>

namespace
{
PathShape* AsPath(Shape* shape)
{
    return shape && shape->GetType() == ShapeType_Path ? static_cast<PathShape*>(shape) : nullptr;
}

float Dist2(const Point2& a, const Point2& b)
{
    return (a - b).LengthSquared();
}

bool InUnit(float t)
{
    return t >= 0.0f && t <= 1.0f;
}

// Moves one end of primitive `f` of `path` to the point at parameter t of
// its chord, as a new vertex carrying the replaced vertex's handles.
void MoveEnd(PathShape* path, qint32 f, bool start, float t)
{
    const PathPrim prim = path->Prim(f);
    const PathVertex& a = path->Vertex(prim.start);
    const PathVertex& b = path->Vertex(prim.end);
    // A copy, because the Append below may reallocate the vertex list and leave a and b dangling.
    PathVertex moved = start ? a : b;
    const Point2 to = Point2::Lerp(a.Pos(), b.Pos(), t);
    // Collinear edges that only meet end to end "move" an end onto itself.
    if (to == moved.Pos())
        return;
    moved.SetPos(to);
    // The count before appending is the new vertex's index: with vertices 0 to 7 it is 8. The old
    // vertex stays where it is, since a neighbouring primitive may still use it.
    const qint32 index = qint32(path->VertexCount());
    path->verts.Append(moved);
    PathPrim& target = path->prims[f];
    (start ? target.start : target.end) = index;
}

enum class Overlap
{
    None,
    Remove,    // f goes
    TrimStart, // f's start moves
    TrimEnd,   // f's end moves
    Inside,    // e lies inside f: e goes
};

// How segment e = (p0, p1) overlaps segment f = (q0, q1); `t` is the
// parameter along f of a trimmed end.
Overlap Classify(const Point2& p0, const Point2& p1, const Point2& q0, const Point2& q1, float d, float d2,
                 float& t)
{
    // Same ends in either direction. This precedes the zero-length test, so a degenerate f can
    // still be removed. The comparison is strict: with d = 0 not even identical ends match here.
    if ((Dist2(p0, q0) < d2 && Dist2(p1, q1) < d2) || (Dist2(p0, q1) < d2 && Dist2(p1, q0) < d2))
        return Overlap::Remove;
    // A zero-length f has no line to lie on.
    if ((q1 - q0).LengthSquared() <= 0.0f)
        return Overlap::None;
    float t0 = 0.0f;
    float t1 = 0.0f;
    // Both ends of e must be near the line through f; t0 and t1 then tell where along f they fall,
    // 0 being q0 and 1 being q1.
    if (!(DistanceToLine(p0, q0, q1, &t0) < d && DistanceToLine(p1, q0, q1, &t1) < d))
        return Overlap::None;
    // e spans all of f, in either direction.
    if ((t0 <= 0.0f && t1 >= 1.0f) || (t0 >= 1.0f && t1 <= 0.0f))
        return Overlap::Remove;
    // e runs out over f's start. With f from 0 to 10 and e from 4 to -3, t0 is 0.4 and t1 is -0.3,
    // so f keeps 4 to 10.
    if (t1 < 0.0f && InUnit(t0))
    {
        t = t0;
        return Overlap::TrimStart;
    }
    if (t0 > 1.0f && InUnit(t1))
    {
        t = t1;
        return Overlap::TrimEnd;
    }
    if (InUnit(t0) && t1 > 1.0f)
    {
        t = t0;
        return Overlap::TrimEnd;
    }
    if (t0 < 0.0f && InUnit(t1))
    {
        t = t1;
        return Overlap::TrimStart;
    }
    if (InUnit(t0) && InUnit(t1))
        return Overlap::Inside;
    // Both ends of e lie beyond the same end of f, as with t0 = 1.2 and t1 = 1.5: same line, no
    // common stretch.
    return Overlap::None;
}
} // namespace

void OverlapContext::SetShapes(const QList<Shape*>& shapes)
{
    // The index table stays empty here; RemoveOverlappingLines builds it from paths at the start
    // of each run.
    paths.clear();
    indexOf.clear();
    removals.clear();
    AppendShapesUngrouped(paths, shapes);
}

void RemovePrimitives(OverlapContext& context, const OverlapRemoval& removal)
{
    PathShape* path = AsPath(removal.path);
    if (!path || removal.primitives.isEmpty())
        return;
    context.removals.append(removal);

    QList<PathPrim>& prims = path->prims.list;
    const qsizetype m = removal.primitives.size();
    // Back to front, so that the indices still to be removed keep their meaning.
    for (qsizetype k = m - 1; k >= 0; --k)
    {
        const qint32 index = removal.primitives.at(k);
        if (index >= 0 && index < prims.size())
            prims.removeAt(index);
    }
    // Index, after the removal, of the primitive that followed the last one removed. Taking 3, 4,
    // 5 out of ten gives 5 - 2 = 3, where the old 6 now sits. Taking 8 and 9 gives 8, equal to the
    // new size, which wraps to 0.
    qint32 s = removal.primitives.last() - qint32(m - 1);
    if (s == qint32(prims.size()))
        s = 0;
    if (s != 0)
        path->RotatePrims(s);

    // The start vertex is a vertex, not a primitive: it keeps its place
    // unless no remaining primitive uses it.
    if (path->startVertex >= 0 && path->VertexUseCount(path->startVertex) == 0)
        path->startVertex = -1;
    path->Compact();
    path->SetDirty(Shape::ClosedStale | Shape::ClosedByPositionStale);
    path->PropagateChange();
}

void RemoveOverlappingLines(OverlapContext& context, float d, ProgressSink* progress, int progressFrom,
                            int progressTo)
{
    const float d2 = d * d;
    const qsizetype n = context.paths.size();
    context.removals.clear();
    context.indexOf.clear();
    for (qsizetype i = 0; i < n; ++i)
        context.indexOf.insert(context.paths.at(i), qint32(i));

    ShapeGrid grid;
    // Built once for the whole run. Later steps only drop chords or shorten them, so no path
    // reaches beyond the place where it was entered.
    grid.BuildQuiet(context.paths, ShapeGrid::ModeBounds);

    QSet<Shape*> found;
    QList<qint32> candidates;
    for (qsizetype i = 0; i < n; ++i)
    {
        PathShape* a = AsPath(context.paths.at(i));
        if (a)
        {
            Rect2 area = a->GetBounds();
            area.Inflate(d);
            found.clear();
            grid.QueryRect(area, found);
            candidates.clear();
            for (Shape* shape : std::as_const(found))
            {
                const qint32 j = context.indexOf.value(shape, -1);
                // Pairs are visited once, from the earlier path; this also skips the path itself,
                // and the -1 of an unknown shape.
                if (j > i && AsPath(shape))
                    candidates.append(j);
            }
            // Earlier paths are tried first: which one claims a segment
            // must not depend on the set's order.
            std::sort(candidates.begin(), candidates.end());

            for (qsizetype e = 0; e < a->PrimCount(); ++e)
            {
                const Point2 p0 = a->Vertex(a->Prim(e).start).Pos();
                const Point2 p1 = a->Vertex(a->Prim(e).end).Pos();
                bool removedE = false;
                for (qint32 j : std::as_const(candidates))
                {
                    PathShape* b = AsPath(context.paths.at(j));
                    // Indices are collected in ascending order and taken out after the loop,
                    // because removing one at once would shift the f values still to come.
                    OverlapRemoval r{b, {}};
                    for (qsizetype f = 0; f < b->PrimCount(); ++f)
                    {
                        // Read anew for each primitive, as MoveEnd may have given an earlier one a
                        // new vertex.
                        const Point2 q0 = b->Vertex(b->Prim(f).start).Pos();
                        const Point2 q1 = b->Vertex(b->Prim(f).end).Pos();
                        float t = 0.0f;
                        const Overlap kind = Classify(p0, p1, q0, q1, d, d2, t);
                        switch (kind)
                        {
                        case Overlap::None:
                            break;
                        case Overlap::Remove:
                            r.primitives.append(qint32(f));
                            break;
                        case Overlap::TrimStart:
                        case Overlap::TrimEnd:
                            if (r.primitives.isEmpty())
                                MoveEnd(b, qint32(f), kind == Overlap::TrimStart, t);
                            break;
                        case Overlap::Inside:
                            removedE = true;
                            break;
                        }
                        if (removedE)
                            break;
                    }
                    // Runs even when e turned out to lie inside a segment of b: what e covered
                    // before that still goes.
                    if (!r.primitives.isEmpty())
                        RemovePrimitives(context, r);
                    if (removedE)
                    {
                        // Leaving the candidate loop is required: e no longer names the segment
                        // that p0 and p1 were read from.
                        RemovePrimitives(context, OverlapRemoval{a, {qint32(e)}});
                        break;
                    }
                }
                // The loop's increment makes this 0. RemovePrimitives may have rotated the list,
                // so no earlier position can be resumed. The restarts end because each one follows
                // the loss of a primitive.
                if (removedE)
                    e = -1; // start over from A's first primitive
            }
        }
        // With 8 paths and a range of 20 to 60, i = 2 reports 20 + 80 / 8 = 30. The last path
        // reports 55, so progressTo itself is left to the caller.
        if (progress && n > 0)
            progress->SetValue(progressFrom + int(i * qsizetype(progressTo - progressFrom) / n));
    }
}
