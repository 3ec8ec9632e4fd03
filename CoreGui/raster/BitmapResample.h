#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QImage>
#include <QThread>

#include <memory>
#include <vector>

class BitmapShape;

// Pieces shared by the image resamplers of the deform and warp tools. Output
// images keep the canvas orientation of bitmap images: pixel row 0 lies on
// the side of the smallest world y.

// The four corners of a bitmap's outline in world coordinates, in outline
// order: 0 is image corner (width, 0), 1 (0, 0), 2 (0, height), 3 (width,
// height). False unless the outline has exactly four vertices.
bool BitmapWorldCorners(BitmapShape* bitmap, Point2 corners[4]);

// Twice the area of the quadrilateral q0 q1 q2 q3. Corners given in crossing
// order (the cross products at the corners differ in sign) are measured with
// the first two exchanged.
double QuadDoubleArea(Point2 q0, Point2 q1, Point2 q2, Point2 q3);

// The picture a resampler reads, as 32-bit ARGB: the unadjusted image when
// the bitmap keeps one, else its current image.
QImage ResampleSourceImage(BitmapShape* bitmap);

// Pixels per millimetre that keep the source's pixel count on an area of
// doubleArea / 2 square millimetres; 0 when there is no usable area.
double ResampleScale(qint64 sourcePixels, double doubleArea);

// A transparent 32-bit ARGB output of round(s * box) pixels; null when a
// side is below one pixel or the image cannot be allocated.
QImage AllocateResampleOutput(double scale, const Rect2& box);

// The new bitmap: the source's layer, `image` with the resolution that gives
// the box's size, centred on the box.
BitmapShape* MakeResampledBitmap(const BitmapShape& source, QImage image, const Rect2& box);

// Averages channel by channel (alpha, red, green, blue), truncating.
struct SampleSum
{
    quint32 a = 0, r = 0, g = 0, b = 0, n = 0;
    void Add(QRgb c)
    {
        a += quint32(qAlpha(c));
        r += quint32(qRed(c));
        g += quint32(qGreen(c));
        b += quint32(qBlue(c));
        ++n;
    }
    QRgb Average() const { return qRgba(int(r / n), int(g / n), int(b / n), int(a / n)); }
};

// Runs the workers: all but the first on threads of their own, the first on
// the calling thread, and waits for every one without a time limit.
template <typename Worker> void RunResampleWorkers(std::vector<std::unique_ptr<Worker>>& workers)
{
    for (size_t k = 1; k < workers.size(); ++k)
        workers[k]->start(QThread::InheritPriority);
    if (!workers.empty())
        workers[0]->run();
    for (size_t k = 1; k < workers.size(); ++k)
        workers[k]->wait();
}
