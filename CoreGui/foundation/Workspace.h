#pragma once

#include "CoreGui/foundation/Point2.h"

// The largest coordinate, in millimetres either way from the origin, that a
// design may hold: ten kilometres, the most the program's length entries
// take. Floats still resolve a millimetre there. Readers of outside files
// refuse geometry beyond it.
constexpr double WorkRange = 1e7;

// The machine's bed, work area and active area, in millimetres. Sizes are
// held as (width, height).
struct Workspace
{
    Point2 activeOrigin;
    Point2 activeSize;
    Point2 bedSize;
    Point2 workAreaSize;

    // Each setter announces the change to the event receiver synchronously.
    void SetBedSize(const Point2& size);
    void SetWorkAreaSize(const Point2& size);
};
