/*
 * Looks for outlines that coincide, in two searches that share no state. The first compares whole
 * shapes: it walks the entries of a BoundsNeighbours, keeps each one not yet taken and takes the
 * near ones whose outlines match it. The second compares single primitives: a ShapeGrid gives the
 * shapes close to each shape, and the ends and handles are then compared in world coordinates. In
 * both, bounds narrow the pairs first, so that outlines are compared only between shapes lying
 * close together.
 */
#include "CoreGui/geometry/DuplicateSearch.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeGrid.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/geometry/BoundsNeighbours.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// One primitive in world coordinates: ends, and for a curve the start's
// out-handle and the end's in-handle.
struct WorldPrim
{
    bool curve = false;
    Point2 a, b;
    Point2 out, in;
};

// The order of the outline is kept, so an index into this list is also the primitive's index in
// the path, which is what FindOverlappingLines reports.
QList<WorldPrim> WorldPrims(Shape* shape, PathShape* path)
{
    const XForm world = shape->GetWorldTransform();
    QList<WorldPrim> out;
    out.reserve(path->PrimCount());
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
    {
        const PathPrim& prim = path->Prim(k);
        const PathVertex& s = path->Vertex(prim.start);
        const PathVertex& e = path->Vertex(prim.end);
        WorldPrim p;
        p.curve = prim.IsBezier();
        p.a = world.Map(s.Pos());
        p.b = world.Map(e.Pos());
        // Handles are filled in for lines too, but the comparison reads them only when both
        // primitives are curves.
        p.out = world.Map(s.OutHandle());
        p.in = world.Map(e.InHandle());
        out.append(p);
    }
    return out;
}
} // namespace

void FindDuplicateShapes(const QList<Shape*>& shapes, QList<Shape*>& duplicates, float tolerance,
                         QList<Shape*>* sources)
{
    duplicates.clear();
    // Sides that are each off by less than the tolerance can add up in a width: at tolerance 0.1,
    // two sides off by 0.08 in opposite directions change it by 0.16, still under the reach of
    // 0.2.
    const float reach = 2.0f * tolerance;
    BoundsNeighbours entries(shapes, reach);
    qsizetype remaining = entries.size();

    std::unique_ptr<DialogProgress> progress =
        MakeOperationProgress(QCoreApplication::translate("FindDuplicateShapes", "Comparing shapes..."),
                              int(remaining / 8), 200, false);

    // A duplicate leaves the comparison by being taken, not by being removed
    // from the list: each entry's place in what is left (for the progress)
    // is its own place less the duplicates before it.
    qsizetype place = -1;
    std::vector<qsizetype> near;
    for (qsizetype i = 0; i < entries.size(); ++i)
    {
        if (entries.Taken(i))
            continue;
        // The last entry left has no partner any more. With 5 entries of which 3 repeat the first,
        // remaining falls to 2, and the loop stops at the next untaken entry (place 1).
        if (++place + 1 >= remaining)
            break;
        const ShapeBounds& kept = entries.at(i);
        if (PathShape* keptPath = kept.shape->GetPath())
        {
            entries.Near(i, near);
            for (const qsizetype j : near)
            {
                const ShapeBounds& other = entries.at(j);
                const Point2 sizeDiff(kept.bounds.width - other.bounds.width,
                                      kept.bounds.height - other.bounds.height);
                PathShape* otherPath = sizeDiff.Length() < reach ? other.shape->GetPath() : nullptr;
                if (!otherPath || !keptPath->IsDuplicateOf(otherPath, tolerance))
                    continue;
                duplicates.append(other.shape);
                if (sources)
                    sources->append(kept.shape);
                // Matches are made against the kept shape only, not through a chain: if B repeats
                // A, and C is within tolerance of B but not of A, then C stays and is visited as
                // an entry of its own.
                entries.Take(j);
                --remaining;
                if (progress)
                    progress->SetRange(0, int(remaining / 8));
            }
        }
        // One progress step stands for eight entries, and the range shrinks with each duplicate
        // found. The display is updated at every 16th kept entry, so it moves by two steps.
        if (progress && (place + 1) % 16 == 0)
            progress->SetValue(int((place + 1) / 8));
    }
    if (progress)
    {
        progress->SetValue(int(remaining / 8));
        progress->Close();
    }
}

void FindOverlappingLines(const QList<Shape*>& shapes, QList<OverlapRecord>& overlaps, float tolerance)
{
    overlaps.clear();
    ShapeGrid grid;
    grid.Build(shapes, ShapeGrid::ModeBounds);
    // Maps a shape to its first place in the list, which decides below which of two equal
    // primitives is reported.
    QHash<Shape*, qsizetype> indexOf;
    for (qsizetype i = 0; i < shapes.size(); ++i)
        if (shapes.at(i) && !indexOf.contains(shapes.at(i)))
            indexOf.insert(shapes.at(i), i);

    // Squared lengths save the square root. The comparison is strict, so with a tolerance of 0 not
    // even identical points match.
    const float tol2 = tolerance * tolerance;
    auto near = [tol2](const Point2& p, const Point2& q) { return (p - q).LengthSquared() < tol2; };
    QHash<Shape*, QList<WorldPrim>> cache;
    auto primsOf = [&cache](Shape* shape, PathShape* path) -> const QList<WorldPrim>&
    {
        auto it = cache.find(shape);
        if (it == cache.end())
            it = cache.insert(shape, WorldPrims(shape, path));
        return it.value();
    };

    for (qsizetype i = 0; i < shapes.size(); ++i)
    {
        Shape* shape = shapes.at(i);
        PathShape* path = shape ? shape->GetPath() : nullptr;
        if (!path)
            continue;
        // Without the margin, a shape lying just beside this one but within tolerance could be
        // missed by the query.
        Rect2 area = shape->GetBounds();
        area.Inflate(tolerance);
        QSet<Shape*> found;
        grid.QueryRect(area, found);

        struct Candidate
        {
            qsizetype index;
            const QList<WorldPrim>* prims;
        };
        QList<Candidate> candidates;
        for (Shape* other : std::as_const(found))
        {
            PathShape* otherPath = other != shape ? other->GetPath() : nullptr;
            if (otherPath)
                candidates.append(Candidate{indexOf.value(other), &primsOf(other, otherPath)});
        }

        OverlapRecord record;
        record.shape = shape;
        const QList<WorldPrim> own = WorldPrims(shape, path);
        for (qsizetype k = 0; k < own.size(); ++k)
        {
            const WorldPrim& p = own.at(k);
            // Hides the result list of the same name until the end of this loop; the list is
            // needed again only after it.
            bool overlaps = false;
            for (const Candidate& c : std::as_const(candidates))
            {
                for (const WorldPrim& q : *c.prims)
                {
                    // The index test makes one side of an equal pair report it: for shapes 2 and 5
                    // it holds at i = 2 (5 > 2) and fails at i = 5. Matching ends also settle the
                    // case for a line against a curve, which then never reaches the chord test.
                    if (near(p.a, q.a) && near(p.b, q.b))
                    {
                        overlaps = p.curve == q.curve &&
                                   (!p.curve || (near(p.out, q.out) && near(p.in, q.in))) && c.index > i;
                    }
                    else if (near(p.a, q.b) && near(p.b, q.a))
                    {
                        // Run the other way, the handle leaving p's start lies where q's in-handle
                        // arrives, so the handles are compared crosswise.
                        overlaps = p.curve == q.curve &&
                                   (!p.curve || (near(p.out, q.in) && near(p.in, q.out))) && c.index > i;
                    }
                    else if (!p.curve && (q.a - q.b).LengthSquared() > 0.0f)
                    {
                        // The line lies within the other primitive's chord.
                        float ta = 0.0f;
                        float tb = 0.0f;
                        const float da = DistanceToLine(p.a, q.a, q.b, &ta);
                        const float db = DistanceToLine(p.b, q.a, q.b, &tb);
                        // Both ends must fall between the ends of q. On a q from 0 to 10, a line
                        // from 2 to 5 gives 0.2 and 0.5 and counts; one from 8 to 12 gives 1.2 and
                        // does not.
                        overlaps = da < tolerance && db < tolerance && ta >= 0.0f && ta <= 1.0f &&
                                   tb >= 0.0f && tb <= 1.0f;
                    }
                    if (overlaps)
                        break;
                }
                if (overlaps)
                    break;
            }
            if (overlaps)
                record.prims.append(qint32(k));
        }
        if (!record.prims.isEmpty())
            overlaps.append(record);
    }
}
