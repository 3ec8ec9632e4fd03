#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"

#include <QList>

class Shape;

// The convex hull of the outlines of a selection or a job: the collected
// points and, once computed, the hull corners, mapped through `transform`.
struct HullCollector
{
    XForm transform;
    QList<Point2> hull;
    QList<Point2> points;

    // Collects the shape's outline flattened at `tolerance` (world mm);
    // callers pass the output tolerance of the preferences.
    void AddShape(Shape* shape, float tolerance);
    // Collects the vertex positions of a flattened shape tree: paths, groups
    // and the copies of virtual arrays; other kinds add nothing.
    void AddPoints(Shape* shape);
};

// Replaces the hull from the collected points (which stay): the corners in
// counter-clockwise order, the first repeated at the end; empty without points.
void ComputeConvexHull(HullCollector& collector);

// The hull's point order: 1 when b comes first (larger x, then larger y),
// -1 when a does, 0 for equal points. Sorting with it gives decreasing x
// and, for equal x, decreasing y.
int ComparePointsDescending(const Point2& a, const Point2& b);
