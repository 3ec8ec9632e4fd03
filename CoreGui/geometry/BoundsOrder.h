#pragma once

#include "CoreGui/foundation/Rect2.h"

class Shape;

// A shape with its world bounds, as the duplicate searches sort them.
struct ShapeBounds
{
    Rect2 bounds;
    Shape* shape = nullptr;
};

// -1 when a sorts first, 1 when b does, 0 when all four values agree: the
// larger x first, then the larger y, width and height, compared exactly.
inline int CompareBoundsDescending(const ShapeBounds& a, const ShapeBounds& b)
{
    const float ka[4] = {a.bounds.x, a.bounds.y, a.bounds.width, a.bounds.height};
    const float kb[4] = {b.bounds.x, b.bounds.y, b.bounds.width, b.bounds.height};
    for (int i = 0; i < 4; ++i)
    {
        if (ka[i] > kb[i])
            return -1;
        if (ka[i] < kb[i])
            return 1;
    }
    return 0;
}
