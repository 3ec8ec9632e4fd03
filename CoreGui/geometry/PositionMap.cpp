/*
 * Cuts straight lines into short pieces whose length varies with position along one axis.
 * SubdivideLines walks the primitives in order and asks StepAt for a new step at each cut, so the
 * pieces shrink and grow along a single line. The new lists are built aside and replace the path's
 * own at the end.
 */
#include "CoreGui/geometry/PositionMap.h"

#include "CoreGui/document/PathShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

float PositionMap::StepAt(float a) const
{
    // With base step 1 and period 100 the step is 0.5 at the centre and falls to the 0.01 floor 25
    // away, where the cosine is zero.
    const double turns = std::fabs(double(centre) - double(a)) / double(period);
    const double step = std::fabs(std::cos(turns * 2.0 * std::numbers::pi) * 0.5 * double(baseStep));
    // A NaN (no period) falls back to the smallest step.
    return float(std::max(0.01, step));
}

void PositionMap::SubdivideLines(PathShape& path) const
{
    const bool onX = axis == 0;
    QList<PathVertex> newVerts;
    QList<PathPrim> newPrims;
    newVerts.reserve(path.VertexCount() + path.PrimCount());
    newPrims.reserve(path.PrimCount());
    for (const PathPrim& prim : path.prims.list)
    {
        const PathVertex& start = path.Vertex(prim.start);
        const PathVertex& end = path.Vertex(prim.end);
        // Both ends are appended anew for each primitive, so neighbours no longer share a vertex
        // index afterwards.
        qint32 previous = qint32(newVerts.size());
        newVerts.append(start);

        const Point2 p0 = start.Pos();
        const Point2 p1 = end.Pos();
        double a = onX ? p0.x : p0.y;
        const double b = onX ? p1.x : p1.y;
        const double span = b - a;
        // Ends that are not finite give no usable steps: the segment stays
        // one line, as does one along the other axis.
        if (std::fabs(span) >= 0.0001 && std::isfinite(span))
        {
            const double sense = span > 0.0 ? 1.0 : -1.0;
            qint32 pieces = 0;
            // The strict comparison leaves a remainder for the closing piece. With base step 1,
            // period 100 and centre 0, a line from 0 to 1.2 is cut near 0.5 and 1.0 and closes at
            // 1.2.
            for (double step = StepAt(float(a)); std::fabs(b - a) > step && pieces < MaxPieces;
                 step = StepAt(float(a)), ++pieces)
            {
                a += step * sense;
                // The other coordinate follows the straight line.
                const double f = (a - (onX ? p0.x : p0.y)) / span;
                PathVertex v = start;
                const Point2 at = onX ? Point2(float(a), float(p0.y + (p1.y - p0.y) * f))
                                      : Point2(float(p0.x + (p1.x - p0.x) * f), float(a));
                v.SetPos(at);
                const qint32 index = qint32(newVerts.size());
                newVerts.append(v);
                newPrims.append(PathPrim(PrimType_Line, previous, index));
                previous = index;
            }
        }
        const qint32 last = qint32(newVerts.size());
        newVerts.append(end);
        newPrims.append(PathPrim(PrimType_Line, previous, last));
    }
    // Replaced only now, because the loop above still iterates over the old primitives.
    path.verts.Assign(newVerts);
    path.prims.Assign(newPrims);
    path.verts.DetachFromPool();
    path.prims.DetachFromPool();
    path.InvalidateContent();
    path.InvalidateGeometry();
}
