/*
 * Redraws a bitmap into a warped quadrilateral by inverse mapping: output pixels look up their
 * source pixel, so enlarging leaves no holes. The bitmap's corners are warped in world space, then
 * shifted and scaled into output pixels once the output's scale is known. Workers then share the
 * rows and solve the bilinear corner equation for the samples of their pixels.
 */
#include "CoreGui/raster/ResampleImage.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/geometry/WarpQuad.h"
#include "CoreGui/raster/BitmapResample.h"

#include <cmath>

namespace
{
constexpr int Workers = 4;
}

BitmapShape* ResampleImage(const WarpQuad& quad, BitmapShape* bitmap)
{
    Point2 c[4];
    if (!BitmapWorldCorners(bitmap, c))
        return nullptr;
    Point2 d[4];
    for (int k = 0; k < 4; ++k)
        d[k] = quad.Map(c[k]);
    // Corners of source pixels (0, 0), (width, 0), (width, height), (0, height).
    Point2 q[4] = {d[1], d[0], d[3], d[2]};
    // Taken while q is still in world units; the callback below overwrites q with output pixels.
    const double area2 = QuadDoubleArea(q[0], q[1], q[2], q[3]);

    // Starts from a warped corner, so the world origin is not drawn into the box.
    Rect2 box(d[0]);
    for (int k = 1; k < 4; ++k)
        box.Include(d[k]);
    const Point2 minimum(box.x, box.y);
    return ResampleIntoBox(bitmap, area2, box,
                           [&](const QImage& source, QImage& out, float scale)
                           {
                               // Converts q in place, so the callback is good for one call.
                               for (Point2& p : q)
                                   p = (p - minimum) * scale;
                               WarpResample(source, out, q, Workers);
                           });
}

void WarpResample(const QImage& source, QImage& out, const Point2 corners[4], int workers)
{
    RunResampleWorkers<WarpMap_Worker>(source, out, workers,
                                       [&](WarpMap_Worker& w)
                                       {
                                           for (int i = 0; i < 4; ++i)
                                               w.q[i] = corners[i];
                                       });
}

// Solves d = alpha * a + beta * b + alpha * beta * c, with d measured from q[0]; eliminating alpha
// leaves k2 * beta^2 + k1 * beta + k0 = 0. For corners (0,0), (100,0), (100,50), (0,50) and d =
// (25,10), k2 = 0, k1 = 5000 and k0 = -1000, giving beta 0.2 and alpha 0.25.
void WarpMap_Worker::run()
{
    const int outW = destination->width();
    const int outH = destination->height();
    const qsizetype stride = destination->bytesPerLine();
    const int srcW = source->width();
    const int srcH = source->height();
    const double q0x = q[0].x, q0y = q[0].y;
    const double ax = double(q[1].x) - q0x, ay = double(q[1].y) - q0y;
    const double bx = double(q[3].x) - q0x, by = double(q[3].y) - q0y;
    const double cx = q0x - q[1].x + q[2].x - q[3].x;
    const double cy = q0y - q[1].y + q[2].y - q[3].y;
    const double k2 = cx * by - bx * cy;
    for (int y = firstRow; y < outH; y += rowStep)
    {
        auto* row = reinterpret_cast<QRgb*>(destinationBits + qsizetype(y) * stride);
        for (int x = 0; x < outW; ++x)
        {
            SampleSum sum;
            for (int b = 0; b < 2; ++b)
            {
                for (int a = 0; a < 2; ++a)
                {
                    // Four samples per pixel, at offsets 0.33 and 0.66 both ways.
                    const double dx = double(x) + 0.33 + 0.33 * a - q0x;
                    const double dy = double(y) + 0.33 + 0.33 * b - q0y;
                    const double k1 = (cy * dx - cx * dy) + (ax * by - bx * ay);
                    const double k0 = ay * dx - ax * dy;
                    const double disc = k1 * k1 - 4.0 * k2 * k0;
                    if (disc < 0.0001 || std::fabs(k0) < 0.0001)
                        continue;
                    const double root = std::sqrt(disc);
                    // Dividing 2 * k0 by this form of the root avoids dividing by k2, which is
                    // zero for a parallelogram.
                    const double first = -k1 - root;
                    double beta = first != 0.0 ? 2.0 * k0 / first : -1.0;
                    if (!(beta >= 0.0 && beta <= 1.0))
                    {
                        // The other root, tried when the first misses 0 to 1; the range test
                        // further down still checks it.
                        const double second = root - k1;
                        if (second == 0.0)
                            continue;
                        beta = 2.0 * k0 / second;
                    }
                    // Solved on the axis with the larger denominator: a
                    // quadrilateral turned a quarter has none along x.
                    const double denX = cx * beta + ax;
                    const double denY = cy * beta + ay;
                    double alpha;
                    if (std::fabs(denX) >= std::fabs(denY))
                        alpha = (dx - bx * beta) / (denX != 0.0 ? denX : 0.001);
                    else
                        alpha = (dy - by * beta) / denY;
                    if (!(alpha >= 0.0 && alpha <= 1.0 && beta >= 0.0 && beta <= 1.0))
                        continue;
                    const int sx = int(float(alpha) * float(srcW));
                    const int sy = int(float(beta) * float(srcH));
                    // An alpha or beta of exactly 1 gives an index one past the last pixel.
                    if (sx >= srcW || sy >= srcH)
                        continue;
                    sum.Add(reinterpret_cast<const QRgb*>(source->constScanLine(sy))[sx]);
                }
            }
            // Averages just the samples that hit, so edge pixels are not mixed with background; a
            // pixel without hits keeps its previous value.
            if (sum.n > 0)
                row[x] = sum.Average();
        }
    }
}
