#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QtGlobal>

class PathShape;

// A place on one primitive of a path: t runs from 0 at its start to 1 at
// its end.
struct PathPoint
{
    PathShape* path = nullptr; // not owned
    float t = 0.0f;
    qint32 primitive = 0; // trusted to be a valid index

    // The point and the (unnormalised) direction there, through the path's
    // own transform. Near the end of a curve whose end handle lies on its end
    // point the tangent vanishes, so it is taken at t = 0.98 instead. A
    // primitive of unknown type leaves both outputs as they were.
    void Evaluate(Point2& point, Point2& direction) const;
};
