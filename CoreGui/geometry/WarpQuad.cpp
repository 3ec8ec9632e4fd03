#include "CoreGui/geometry/WarpQuad.h"

#include <cmath>

void WarpQuad::SetRestPosition()
{
    c0 = Point2(originX, originY);
    c1 = Point2(originX, originY + height);
    c2 = Point2(originX + width, originY);
    c3 = Point2(originX + width, originY + height);
}

Point2 WarpQuad::BoxCoordinates(const Point2& p) const
{
    // A box without extent on an axis (a straight line, a point) maps that
    // axis from its first edge rather than dividing by (almost) nothing.
    const float u = std::fabs(width) >= 1e-6f ? (p.x - originX) / width : 0.0f;
    const float v = std::fabs(height) >= 1e-6f ? (p.y - originY) / height : 0.0f;
    return Point2(u, v);
}

Point2 WarpQuad::Map(const Point2& p) const
{
    const Point2 uv = BoxCoordinates(p);
    const Point2 e0 = c0 + (c1 - c0) * uv.y;
    const Point2 e1 = c2 + (c3 - c2) * uv.y;
    return e0 + (e1 - e0) * uv.x;
}
