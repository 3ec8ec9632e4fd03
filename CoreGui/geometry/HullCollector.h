#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"

#include <QList>

// Point record of the convex hull of a selection or a job: the collected
// points and, once computed, the hull corners, mapped through `transform`.
struct HullCollector
{
    XForm transform;
    QList<Point2> hull;
    QList<Point2> points;
};

// The hull's point order: 1 when b comes first (larger x, then larger y),
// -1 when a does, 0 for equal points. Sorting with it gives decreasing x
// and, for equal x, decreasing y.
int ComparePointsDescending(const Point2& a, const Point2& b);
