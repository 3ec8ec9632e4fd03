#pragma once

#include "CoreGui/foundation/Point2.h"

// Four-corner (bilinear) warp: the box is mapped onto the quadrilateral of
// the corners c0..c3, the images of box coordinates (0, 0), (0, 1), (1, 0)
// and (1, 1).
struct WarpQuad
{
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    Point2 c0, c1, c2, c3;
    bool warpBitmapsAsImages = false;

    // Corners equal to the box's: the warp maps the box onto itself.
    void SetRestPosition();
    // Box coordinates of p: u = (p.x - originX) / width and likewise v; an
    // axis without extent gives 0.
    Point2 BoxCoordinates(const Point2& p) const;
    // e0 + (e1 - e0) u with e0 = c0 + (c1 - c0) v and e1 = c2 + (c3 - c2) v.
    Point2 Map(const Point2& p) const;
};
