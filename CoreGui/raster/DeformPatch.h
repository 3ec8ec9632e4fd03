#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/raster/BitmapResample.h"

#include <QImage>
#include <QList>
#include <QtGlobal>

class BitmapShape;
class PathShape;
class Shape;

// Bicubic Bezier patch laid over a box: the deform tool drags its 16 control
// points and asks for deformed copies of the selected shapes. Paths are cut
// into short cubic pieces so that straight edges can bend; bitmaps are
// resampled through a 33 x 33 grid or deformed through their outline.
struct DeformPatch
{
    static constexpr int GridCells = 32;
    static constexpr int GridPoints = GridCells + 1;
    static constexpr int Workers = 4;

    // The box; a world point p sits at u = (p.x - originX) / width,
    // v = (p.y - originY) / height.
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Point 4 * i + j: row i along u, column j along v. At rest the patch maps
    // the box onto itself.
    Point2 controlPoints[16];
    QList<Shape*> inputShapes;  // not owned
    QList<Shape*> outputShapes; // made by Build, in input order; the caller's
    bool deformBitmapsAsImages = false;

    // Nanoseconds spent refining and moving points in the last Build.
    static qint64 buildNanos;
    static qint64 deformNanos;

    // The control points of the patch at rest over the box.
    void SetRestPosition();
    // Replaces outputShapes by one deformed copy of every input that yields
    // one.
    void Build(bool bitmapsAsImages);
    // A new shape owned by the caller, or null: a virtual array, a shape
    // without outline or a bitmap that is not a four-cornered image.
    Shape* DeformShape(Shape* shape);
    Point2 MapPoint(float u, float v) const;
    Point2 PatchCoordinates(const Point2& p) const;
    // A new path in world coordinates (identity transform) whose pieces are
    // at most maxLength long; straight pieces from a quarter of it up become
    // cubics so that they can bend.
    PathShape* RefinePath(PathShape* path, float maxLength);
    BitmapShape* DeformBitmap(BitmapShape* bitmap);

    // Resamples `source` (32-bit ARGB) into `out` through the grid of
    // destination points in output pixels, GridPoints x GridPoints,
    // row-major: row i is the source's y fraction i / 32, column j its x
    // fraction. Every output row belongs to one of `workers` workers, so the
    // result is the same for any count.
    static void ResampleGrid(const QImage& source, QImage& out, const QList<Point2>& grid, int workers);

private:
    PathShape* RefinePath(const PathShape* path, const XForm& world, float maxLength);
    void MovePath(PathShape* path) const;
};

// One band of the grid resampler: its output rows, over every cell of the
// grid in row-major order.
class DeformMap_Worker : public ResampleWorker
{
public:
    void run() override;

    QList<Point2> grid;
};
