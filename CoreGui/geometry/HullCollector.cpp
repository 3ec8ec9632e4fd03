#include "CoreGui/geometry/HullCollector.h"

int ComparePointsDescending(const Point2& a, const Point2& b)
{
    if (b.x > a.x)
        return 1;
    if (a.x > b.x)
        return -1;
    if (b.y > a.y)
        return 1;
    if (a.y > b.y)
        return -1;
    return 0;
}
