#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/raster/BitmapResample.h"

#include <QImage>

class BitmapShape;
struct WarpQuad;

// A new bitmap (owned by the caller) whose picture is the bitmap's image
// resampled into its corners moved by the warp, keeping about the source's
// pixel count; null when the outline is not four corners, the warped area
// is empty or the output cannot be allocated.
BitmapShape* ResampleImage(const WarpQuad& quad, BitmapShape* bitmap);

// Fills `out` from `source` (32-bit ARGB) through the quadrilateral whose
// corners, in output pixels, are the images of source pixels (0, 0),
// (width, 0), (width, height) and (0, height). Row y belongs to worker
// y % workers.
void WarpResample(const QImage& source, QImage& out, const Point2 corners[4], int workers);

// One band of the warp: its output rows.
class WarpMap_Worker : public ResampleWorker
{
public:
    void run() override;

    Point2 q[4]; // corners in output pixels
};
