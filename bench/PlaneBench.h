#pragma once

// Shared input of the raw-frame conversion benchmarks: a camera frame of n
// pixels width (1920 x 1080 or 2592 x 1944) filled with noise, converted to
// a 32-bit picture as a frame's picture is made on demand.

#include "camera/capture/PlaneConversion.h"

#include <QRandomGenerator>
#include <QString>

#include <cstdlib>
#include <vector>

inline QSize PlaneBenchSize(long n)
{
    return n == 2592 ? QSize(2592, 1944) : QSize(int(n), int(n * 9 / 16));
}

struct PlaneBenchFrame
{
    QSize size;
    std::vector<std::vector<uchar>> bytes;
    VisionPlaneList planes;
};

// Packed formats get rows of exactly 2 w bytes, NV12 a luma plane and an
// interleaved chroma plane of w bytes a row.
inline PlaneBenchFrame MakePlaneBenchFrame(const QString& format, long n)
{
    PlaneBenchFrame f;
    f.size = PlaneBenchSize(n);
    const int w = f.size.width();
    const int h = f.size.height();
    const bool nv12 = format == QLatin1String("NV12");
    QRandomGenerator random(11);
    auto plane = [&](int stride, int rows)
    {
        std::vector<uchar> b(size_t(stride) * size_t(rows));
        for (uchar& v : b)
            v = uchar(random.bounded(256));
        f.bytes.push_back(std::move(b));
        VisionPlane p;
        p.width = w;
        p.height = rows;
        p.data = f.bytes.back().data();
        p.bytesPerLine = stride;
        p.size = int(f.bytes.back().size());
        f.planes.append(p);
    };
    f.bytes.reserve(2);
    if (nv12)
    {
        plane(w, h);
        plane(w, (h + 1) / 2);
    }
    else
    {
        plane(2 * w, h);
    }
    return f;
}

inline void RunPlaneBench(const QString& format, const PlaneBenchFrame& frame)
{
    const QImage picture = PlanesToImage(PixelFormatCode(format), frame.planes, frame.size);
    if (picture.size() != frame.size || picture.format() != QImage::Format_ARGB32)
        std::abort();
}
