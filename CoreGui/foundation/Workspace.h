#pragma once

#include "CoreGui/foundation/Point2.h"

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
