/*
 * Evaluates a position and direction on a line or Bezier primitive after mapping its control
 * points through the path's transform.
 */
#include "CoreGui/raster/PathPoint.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"

void PathPoint::Evaluate(Point2& point, Point2& direction) const
{
    const PathPrim& prim = path->Prim(primitive);
    const XForm& m = path->transform;
    const PathVertex& start = path->Vertex(prim.start);
    const PathVertex& end = path->Vertex(prim.end);
    const Point2 a = m.Map(start.Pos());
    const Point2 b = m.Map(end.Pos());
    if (prim.type == PrimType_Line)
    {
        point = Point2::Lerp(a, b, t);
        direction = b - a;
        return;
    }
    if (prim.type != PrimType_Bezier)
        return;
    const Point2 c1 = m.Map(start.OutHandle());
    const Point2 c2 = m.Map(end.InHandle());
    point = BezierPoint(a, c1, c2, b, t);
    // A cubic's tangent at t = 1 is 3(b - c2). The squared limit of 0.01 treats a handle within
    // 0.1 of the end as lying on it.
    const bool endHandleOnEnd = (c2 - b).LengthSquared() < 0.01f;
    direction = BezierTangent(a, c1, c2, b, t > 0.98f && endHandleOnEnd ? 0.98f : t);
}
