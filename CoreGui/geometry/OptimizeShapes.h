#pragma once

#include <QList>

class PathShape;
class Shape;

// What the optimise-shapes dialog keeps between its calls: the shapes it
// works on and the contours of the last smoothing, so that moving only the
// fitting sliders does not smooth again.
struct OptimizeShapesCache
{
    OptimizeShapesCache() = default;
    ~OptimizeShapesCache();
    OptimizeShapesCache(const OptimizeShapesCache&) = delete;
    OptimizeShapesCache& operator=(const OptimizeShapesCache&) = delete;

    QList<Shape*> sources;      // not owned
    QList<PathShape*> smoothed; // single-contour world paths, owned
    QList<Shape*> results;      // handed to the document by the undo steps
    float lastSmooth = 0.0f;    // mm; the distance `smoothed` was made with
};

// Replaces the cache's sources by optimised copies as one undo group
// "Smooth / Optimize shapes": a moving average over `smooth` mm along each
// contour (0: none), arc fitting at `arcTolerance` and line fitting at
// `lineTolerance` (negative: that stage is left out). False, nothing
// pushed, without sources. The caller undoes its previous call first.
bool OptimizeShapes(OptimizeShapesCache& cache, float smooth, float arcTolerance, float lineTolerance);
