/*
 * Replaces shapes by smoothed and curve-fitted copies in one undo group. OptimizeShapes takes
 * either the sources or, with a smoothing distance, the cached contours that SmoothSources made
 * from them, clones each one, fits arcs and then lines to path clones, and pushes add, select and
 * delete steps. The contours survive between calls, so a call that changes just the fitting
 * tolerances skips the smoothing. The cache owns those contours; the clones pass to the undo
 * steps.
 */
#include "CoreGui/geometry/OptimizeShapes.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QDebug>
#include <QElapsedTimer>

#include <array>
#include <cmath>

namespace
{
// SmoothContour also writes this count as 8.0 and 0.125; the window spans one ring of samples only
// while the three agree.
constexpr int RingSize = 8;
constexpr double MinContourLength = 0.01;
constexpr double CollinearDistance = 0.00005;

// Distance of p from the infinite line through a and b. When they meet, b
// only repeats a and may go: 0.
double DistanceFromLine(const Point2& a, const Point2& b, const Point2& p)
{
    const double ux = double(b.x) - a.x;
    const double uy = double(b.y) - a.y;
    const double length = std::hypot(ux, uy);
    if (length == 0.0)
        return 0.0;
    const double px = double(p.x) - a.x;
    const double py = double(p.y) - a.y;
    // The cross product over the base length is the height above the line: a = (0, 0), b = (2, 0),
    // p = (1, 3) gives 6 / 2 = 3.
    return std::fabs(ux * py - uy * px) / length;
}

Point2 Mean(const std::array<Point2, RingSize>& ring)
{
    double x = 0.0;
    double y = 0.0;
    for (const Point2& p : ring)
    {
        x += p.x;
        y += p.y;
    }
    return Point2(float(x / RingSize), float(y / RingSize));
}

// A moving average of 8 samples spaced an eighth of the window apart.
void SmoothContour(PathShape* path, float smooth)
{
    if (path->PrimCount() == 0)
        return;
    const double length = path->ComputeLength();
    if (!(length > MinContourLength))
        return;
    // At least three windows fit the contour, so a large distance cannot shrink it to a point.
    // Length 100 at 2 gives 400 samples 0.25 apart; length 3 at 2 falls back to window 1, with 24
    // samples 0.125 apart.
    const double window = 3.0 * double(smooth) > length ? length / 3.0 : double(smooth);
    const double samples = std::trunc(length / window * 8.0 + 0.5);
    // Held to what a path can reasonably hold; a huge contour at a tiny
    // distance would otherwise ask for billions of points.
    const qint64 n = qint64(std::min(samples, double(PathShape::MaxSubdivisionPieces)));
    const float delta = float(window * 0.125);

    const Point2 first = path->Vertex(path->Prim(0).start).Pos();
    const Point2 last = path->Vertex(path->Prim(path->PrimCount() - 1).end).Pos();
    const bool closed = first.x == last.x && first.y == last.y;

    PathWalker walker;
    walker.Start(path);
    std::array<Point2, RingSize> ring;
    // For an open contour, a ring full of the first point makes the first mean that very point, so
    // the start does not shrink inwards.
    ring.fill(first);
    if (closed)
    {
        walker.wrap = true;
        // Slots 1 to 7 take samples n - 8 to n - 2, and the loop below first puts sample n - 1
        // into slot 0. The first mean thus already covers eight neighbouring samples, and the seam
        // is smoothed like the rest.
        walker.Advance(float(double(n - RingSize) * delta));
        for (int slot = 1; slot < RingSize; ++slot)
        {
            walker.GetPosition(ring[slot]);
            walker.Advance(delta);
        }
    }

    QList<Point2> out;
    out.reserve(n + RingSize);
    for (qint64 k = 0; k < n; ++k)
    {
        walker.GetPosition(ring[k % RingSize]);
        const Point2 a = Mean(ring);
        // A point on the line through the last two replaces the later one: (0, 0), (1, 0), then
        // (2, 0) leaves (0, 0) and (2, 0). Each removal is followed by an append, so two points
        // remain to compare with.
        if (k >= 2 && DistanceFromLine(out[out.size() - 2], out.last(), a) < CollinearDistance)
            out.removeLast();
        out.append(a);
        walker.Advance(delta);
    }
    if (!closed)
    {
        // The average runs out onto the end point.
        Point2 end;
        walker.GetPosition(end);
        for (qint64 k = n; k < n + RingSize; ++k)
        {
            ring[k % RingSize] = end;
            out.append(Mean(ring));
        }
    }
    // Nothing in the path has been touched yet, so a contour that collapses keeps its old shape.
    if (out.size() <= 2)
        return;

    path->Clear();
    for (const Point2& p : out)
        path->verts.Append(PathVertex(p));
    const qint32 count = qint32(out.size());
    for (qint32 i = 0; i + 1 < count; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, i + 1));
    if (closed)
        path->prims.Append(PathPrim(PrimType_Line, count - 1, 0));
    path->InvalidateContent();
    path->InvalidateGeometry();
}

// Only appends, so the caller empties cache.smoothed first. Each contour inherits its source's
// array, which later decides where its copy is added.
void SmoothSources(OptimizeShapesCache& cache, float smooth)
{
    const float tolerance = OutputTolerance() * 0.5f;
    for (Shape* source : std::as_const(cache.sources))
    {
        if (!source)
            continue;
        QList<Shape*> contours;
        source->CollectClosedSubpaths(contours, tolerance);
        for (Shape* contour : contours)
        {
            auto* path = static_cast<PathShape*>(contour);
            SmoothContour(path, smooth);
            path->ownerArray = source->ownerArray;
            cache.smoothed.append(path);
        }
    }
}

void DropSmoothed(OptimizeShapesCache& cache)
{
    for (PathShape* path : std::as_const(cache.smoothed))
    {
        path->ownerArray = nullptr;
        delete path;
    }
    cache.smoothed.clear();
}

qint64 Micro(qint64 nanos)
{
    return nanos / 1000;
}
} // namespace

OptimizeShapesCache::~OptimizeShapesCache()
{
    DropSmoothed(*this);
}

bool OptimizeShapes(OptimizeShapesCache& cache, float smooth, float arcTolerance, float lineTolerance)
{
    QElapsedTimer timer;
    timer.start();
    cache.results.clear();
    if (cache.sources.isEmpty())
        return false;

    QList<Shape*> input;
    qint64 smoothNanos = 0;
    if (smooth == 0.0f)
    {
        input = cache.sources;
    }
    else
    {
        // The sources are not compared, so they must stay the same for as long as the distance
        // does.
        if (smooth != cache.lastSmooth)
        {
            DropSmoothed(cache);
            SmoothSources(cache, smooth);
        }
        for (PathShape* path : std::as_const(cache.smoothed))
            input.append(path);
    }
    // Stored for 0 as well: distances 2, 0, 2 in turn smooth again on the third call.
    cache.lastSmooth = smooth;
    smoothNanos = timer.nsecsElapsed();

    qint64 copyNanos = 0;
    qint64 bakeNanos = 0;
    qint64 arcNanos = 0;
    qint64 lineNanos = 0;
    QElapsedTimer stage;
    for (Shape* shape : std::as_const(input))
    {
        if (!shape)
            continue;
        stage.start();
        Shape* clone = shape->Clone();
        copyNanos += stage.nsecsElapsed();
        if (clone->GetType() == ShapeType_Path)
        {
            auto* path = static_cast<PathShape*>(clone);
            stage.start();
            path->BakeTransform(1);
            bakeNanos += stage.nsecsElapsed();
            if (arcTolerance >= 0.0f)
            {
                stage.start();
                path->FitArcs(arcTolerance);
                arcNanos += stage.nsecsElapsed();
            }
            if (lineTolerance >= 0.0f)
            {
                stage.start();
                path->FitLines(lineTolerance);
                lineNanos += stage.nsecsElapsed();
            }
        }
        clone->ownerArray = shape->ownerArray;
        cache.results.append(clone);
    }
    if (DebugLogEnabled.load(std::memory_order_relaxed))
        qDebug().noquote() << QStringLiteral("Smooth: %1uS  Copy: %2uS  Bake: %3uS  Arc: %4uS  Line: %5uS")
                                  .arg(Micro(smoothNanos))
                                  .arg(Micro(copyNanos))
                                  .arg(Micro(bakeNanos))
                                  .arg(Micro(arcNanos))
                                  .arg(Micro(lineNanos));

    QList<ArrayShape*> links;
    // Distinct arrays in order of first use. Null counts as one too and gathers the shapes outside
    // arrays, since each add step takes a single target.
    for (const Shape* result : std::as_const(cache.results))
        if (!links.contains(result->ownerArray))
            links.append(result->ownerArray);

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Smooth / Optimize shapes"));
    for (ArrayShape* link : std::as_const(links))
    {
        QList<Shape*> members;
        for (Shape* result : std::as_const(cache.results))
            if (result->ownerArray == link)
                members.append(result);
        stack->Push(new UndoAddNewShapes(members, link, true));
    }
    stack->Push(new UndoChangeSelection(cache.results));
    stack->Push(new UndoDeleteShapes(cache.sources, false, true));
    stack->EndGroup();
    return true;
}
