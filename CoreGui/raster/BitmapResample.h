#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QImage>
#include <QThread>

#include <functional>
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

// One band of a resampler's output: the rows firstRow, firstRow + rowStep,
// ... Workers of one output write disjoint rows.
class ResampleWorker : public QThread
{
public:
    const QImage* source = nullptr; // not owned
    QImage* destination = nullptr;  // not owned
    // Its pixels, taken once before the workers start: writing through
    // QImage from several threads would detach it concurrently.
    uchar* destinationBits = nullptr;
    int firstRow = 0;
    int rowStep = 1;
};

// Runs `count` workers over `out`: all but the first on threads of their
// own, the first on the calling thread, and waits for every one without a
// time limit. `setup` gives each worker its own fields.
template <typename Worker, typename Setup>
void RunResampleWorkers(const QImage& source, QImage& out, int count, Setup setup)
{
    if (source.isNull() || out.isNull())
        return;
    uchar* bits = out.bits();
    const int n = count > 1 ? count : 1;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int k = 0; k < n; ++k)
    {
        auto worker = std::make_unique<Worker>();
        worker->source = &source;
        worker->destination = &out;
        worker->destinationBits = bits;
        worker->firstRow = k;
        worker->rowStep = n;
        setup(*worker);
        workers.push_back(std::move(worker));
    }
    for (int k = 1; k < n; ++k)
        workers[size_t(k)]->start(QThread::InheritPriority);
    workers[0]->run();
    for (int k = 1; k < n; ++k)
        workers[size_t(k)]->wait();
}

// The road both resamplers share once they know the destination: the area
// (doubled) the picture will cover and the box around it. Reads the source,
// takes the scale that keeps its pixel count, sizes the output over the
// box, lets `fill` draw it (in output pixels, (world - box corner) * scale),
// and makes the new bitmap. Writes the diagnostic lines while the debug log
// is on. Null when there is no area or the output cannot be allocated.
BitmapShape* ResampleIntoBox(BitmapShape* bitmap, double doubleArea, const Rect2& box,
                             const std::function<void(const QImage& source, QImage& out, float scale)>& fill);
