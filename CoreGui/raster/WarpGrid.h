#pragma once

#include "CoreGui/geometry/WarpQuad.h"

#include <QList>

class Shape;

// The warp tool's record: a bilinear warp of the source shapes' box onto a
// quadrilateral (the corners of WarpQuad), the shapes to warp and the
// warped copies of the last run.
struct WarpGrid : WarpQuad
{
    // A new shape (the caller's) warped through the grid in world
    // coordinates, or null: a virtual array or a shape without an outline
    // yields nothing; a group yields a group of its children that do, even
    // an empty one; an outline of several contours a group of one path per
    // contour; a bitmap, while bitmaps are warped as images, a resampled
    // bitmap; anything else a path with the source's layer and cut order.
    Shape* WarpShape(Shape* shape) const;

    QList<Shape*> sources; // not owned
    QList<Shape*> results; // the last run's; the caller takes them over
};

// Stores the bitmap flag, empties `results` (without deleting) and appends
// the warped copy of every source that yields one.
void WarpShapesByGrid(WarpGrid& grid, bool warpBitmaps);
