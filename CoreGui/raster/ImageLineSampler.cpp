/*
 * Resamples a placed image along parallel scan lines at an angle and turns its dark samples into
 * path segments. Prepare turns the image's world corners about their centre until the lines are
 * horizontal and sizes the grid; ScanLine clips one line to that outline, samples it and hands the
 * row to a ScanlineHandler. ScanAll prepares on demand, but a direct ScanLine call needs Prepare
 * first. The row buffers are reused by the next line, so a handler must use or copy its samples
 * before it returns.
 */
#include "CoreGui/raster/ImageLineSampler.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/raster/ScanPathWriter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Exact for coordinates down to -2, like the floor of the grid it samples.
inline int Floor(double v)
{
    // The shift makes truncation act as a floor: -0.5 gives int(1.5) - 2 = -1, where a plain cast
    // would give 0.
    return int(v + 2.0) - 2;
}

inline int RoundHalfAway(double v)
{
    return int(std::round(v));
}

inline uchar Clamp255(double v)
{
    // Clamped before the cast, because a double outside the range of uchar has no defined
    // conversion.
    return uchar(std::clamp(v, 0.0, 255.0));
}

// More samples than this on a line or lines in a grid mean a broken setting.
constexpr double kMaxGridSide = 16.0 * 1024.0 * 1024.0;
} // namespace

// Passes through p1 at t = 0 and p2 at t = 1. The result can leave the range of its inputs: 0,
// 255, 255, 0 at t = 0.5 give 286.875.
float CatmullRomInterpolate(float p0, float p1, float p2, float p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (p0 * (2.0f * t2 - t3 - t) + p1 * (3.0f * t3 - 5.0f * t2 + 2.0f) +
                   p2 * (4.0f * t2 - 3.0f * t3 + t) + p3 * (t3 - t2));
}

// Leaves only two pixel layouts, one grey byte or four bytes, which Pixel and Sample rely on.
// Indexed images are converted, since their bytes are table indices, not grey levels.
ImageLineSampler::ImageLineSampler(const QImage& source)
    : image(source.format() == QImage::Format_Grayscale8 || source.depth() == 32
                ? source
                : source.convertToFormat(QImage::Format_ARGB32))
{
}

ImageLineSampler::~ImageLineSampler()
{
    ready = false;
}

// Reads the placement fields once. Later changes need another direct call, because ScanAll skips
// this step while ready is set.
void ImageLineSampler::Prepare()
{
    const double hw = width * 0.5;
    const double hh = height * 0.5;
    const double W = image.width();
    const double H = image.height();
    const QPointF local[4] = {QPointF(-hw, -hh), QPointF(hw, -hh), QPointF(hw, hh), QPointF(-hw, hh)};
    // Pixel centres lie on whole coordinates, so the image's edges are half a pixel further out.
    // The order matches local[], so that ClipLine can interpolate both along the same edge.
    const QPointF pixel[4] = {QPointF(-0.5, -0.5), QPointF(W - 0.5, -0.5), QPointF(W - 0.5, H - 0.5),
                              QPointF(-0.5, H - 0.5)};
    QPointF sum(0.0, 0.0);
    for (int i = 0; i < 4; ++i)
    {
        cornersWorld[i] = world.Map(local[i]);
        cornersPixel[i] = pixel[i];
        sum += cornersWorld[i];
    }
    centre = sum / 4.0;

    XFormD toScan = XFormD::Identity;
    toScan.Translate(-centre);
    toScan.Rotate(angle);
    toScan.Translate(centre);
    for (int i = 0; i < 4; ++i)
        cornersScan[i] = toScan.Map(cornersWorld[i]);
    frameMinX = frameMaxX = cornersScan[0].x();
    frameMinY = frameMaxY = cornersScan[0].y();
    for (int i = 1; i < 4; ++i)
    {
        frameMinX = std::min(frameMinX, cornersScan[i].x());
        frameMaxX = std::max(frameMaxX, cornersScan[i].x());
        frameMinY = std::min(frameMinY, cornersScan[i].y());
        frameMaxY = std::max(frameMaxY, cornersScan[i].y());
    }
    frameWidth = frameMaxX - frameMinX;
    frameHeight = frameMaxY - frameMinY;
    const float step = float(interval);
    const double samples = std::ceil(double(float(frameWidth) / step));
    const double count = std::ceil(double(float(frameHeight) / step));
    // The negated tests also reject NaN, and an interval of 0 ends here. They must precede the int
    // conversions and the row allocations.
    if (!(step > 0.0f) || !(samples <= kMaxGridSide) || !(count <= kMaxGridSide))
        throw std::bad_alloc();
    samplesPerLine = int(samples);
    lines = int(count);

    back = XFormD::Identity;
    if (angle != 0.0)
    {
        back.Translate(-centre);
        back.Rotate(-angle);
        back.Translate(centre);
    }

    bytesPerPixel = image.depth() / 8;
    pixelShift = bytesPerPixel == 4 ? 2 : 0;
    greyRow.assign(size_t(std::max(samplesPerLine, 0)), 0);
    if (bytesPerPixel == 4)
        alphaRow.assign(size_t(std::max(samplesPerLine, 0)), 0);
    lastColumn = image.width() - 1;
    lastRow = image.height() - 1;
    ready = true;
}

void ImageLineSampler::ScanAll(ScanlineHandler& handler, int mode)
{
    if (image.isNull())
        return;
    if (!ready)
        Prepare();
    mode = std::clamp(mode, 0, 3);
    for (int i = 0; i < lines; ++i)
        ScanLine(i, handler, mode);
}

// The outline is convex, so its outermost crossings bound the line. Pixel coordinates share t with
// the scan position: an edge from y = 0 to 10 met at 2.5 has t = 0.25. Without a crossing, left
// and right stay untouched.
bool ImageLineSampler::ClipLine(double y, Crossing& left, Crossing& right) const
{
    bool any = false;
    auto keep = [&](double x, double u, double v)
    {
        if (!any || x < left.x)
            left = {x, u, v};
        if (!any || x > right.x)
            right = {x, u, v};
        any = true;
    };
    for (int i = 0; i < 4; ++i)
    {
        const QPointF& a = cornersScan[i];
        const QPointF& b = cornersScan[(i + 1) % 4];
        const QPointF& pa = cornersPixel[i];
        const QPointF& pb = cornersPixel[(i + 1) % 4];
        if (y < std::min(a.y(), b.y()) || y > std::max(a.y(), b.y()))
            continue;
        // A level edge would divide by zero below; it lies wholly on the line, so both ends count.
        if (a.y() == b.y())
        {
            keep(a.x(), pa.x(), pa.y());
            keep(b.x(), pb.x(), pb.y());
            continue;
        }
        const double t = (y - a.y()) / (b.y() - a.y());
        keep(a.x() + t * (b.x() - a.x()), pa.x() + t * (pb.x() - pa.x()), pa.y() + t * (pb.y() - pa.y()));
    }
    return any;
}

// Coordinates beyond the border repeat the edge pixel, so the filters may ask for neighbours
// outside the image.
int ImageLineSampler::Pixel(int x, int y, int byte) const
{
    x = std::clamp(x, 0, lastColumn);
    y = std::clamp(y, 0, lastRow);
    return image.constScanLine(y)[(x << pixelShift) + byte];
}

void ImageLineSampler::Sample(double u, double v, int mode, uchar& grey, uchar& alpha) const
{
    const int channels = bytesPerPixel == 4 ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        const int byte = c == 0 ? 0 : 3;
        uchar value = 0;
        switch (mode)
        {
        case 0:
            value = uchar(Pixel(int(u + 0.5), int(v + 0.5), byte));
            break;
        case 1:
        case 2:
        {
            const int x0 = Floor(u);
            const int y0 = Floor(v);
            double fx = u - x0;
            double fy = v - y0;
            if (mode == 2)
            {
                fx = (1.0 - std::cos(fx * 3.14159265358979)) * 0.5;
                fy = (1.0 - std::cos(fy * 3.14159265358979)) * 0.5;
            }
            auto row = [&](int y)
            {
                const double p0 = Pixel(x0, y, byte);
                const double p1 = Pixel(x0 + 1, y, byte);
                return p0 == p1 ? p0 : p0 + (p1 - p0) * fx;
            };
            const double ra = row(y0);
            const double rb = row(y0 + 1);
            if (mode == 1)
                value = ra == rb ? Clamp255(std::trunc(ra)) : Clamp255(std::trunc(ra + (rb - ra) * fy + 0.5));
            else
                value = Clamp255(RoundHalfAway(ra + (rb - ra) * fy));
            break;
        }
        default:
        {
            const int x0 = Floor(u);
            const int y0 = Floor(v);
            const float fx = float(u - x0);
            const float fy = float(v - y0);
            float col[4];
            for (int j = 0; j < 4; ++j)
            {
                const int y = y0 - 1 + j;
                col[j] =
                    CatmullRomInterpolate(float(Pixel(x0 - 1, y, byte)), float(Pixel(x0, y, byte)),
                                          float(Pixel(x0 + 1, y, byte)), float(Pixel(x0 + 2, y, byte)), fx);
            }
            value = Clamp255(RoundHalfAway(CatmullRomInterpolate(col[0], col[1], col[2], col[3], fy)));
            break;
        }
        }
        (c == 0 ? grey : alpha) = value;
    }
}

void ImageLineSampler::ScanLine(int index, ScanlineHandler& handler, int mode)
{
    const double y = index * interval + frameMinY;
    Crossing left;
    Crossing right;
    if (!ClipLine(y, left, right))
        return;
    // Samples sit on columns shared by the whole frame, so neighbouring lines align. A crossing at
    // f = 2.6 starts at s0 = 3, and u and v advance by the missing 0.4 step.
    const double f = (left.x - frameMinX) / interval;
    const int s0 = RoundHalfAway(f);
    const double span = (right.x - left.x) / interval;
    // A line that only touches a corner has no span: the loop takes no sample and the handler gets
    // an empty run.
    const double du = span > 0.0 ? (right.u - left.u) / span : 0.0;
    const double dv = span > 0.0 ? (right.v - left.v) / span : 0.0;
    double u = left.u + du * (s0 - f);
    double v = left.v + dv * (s0 - f);
    int count = 0;
    while (left.x + count * interval < right.x && s0 + count < samplesPerLine)
    {
        uchar grey = 0;
        uchar alpha = 255;
        Sample(u, v, mode, grey, alpha);
        greyRow[size_t(s0 + count)] = grey;
        if (!alphaRow.empty())
            alphaRow[size_t(s0 + count)] = alpha;
        u += du;
        v += dv;
        ++count;
    }
    const QPointF start = back.Map(QPointF(left.x, y));
    const QPointF stop = back.Map(QPointF(right.x, y));
    handler.HandleLine(lines - 1 - index, greyRow.data(), alphaRow.empty() ? nullptr : alphaRow.data(), s0,
                       s0 + count, start, stop);
}

void SLH_Threshold_ToPath::HandleLine(int /*lineNumber*/, const uchar* grey, const uchar* alpha, int first,
                                      int end, const QPointF& start, const QPointF& stop)
{
    // Returning here also leaves reverse alone, so an empty line does not disturb the alternation.
    if (end <= first || first < 0 || !output)
        return;
    auto valueOf = [&](int i)
    {
        // Value 0 burns and 1 does not; mostly transparent samples never burn, whatever invert
        // says.
        if (alpha && alpha[i] < 128)
            return 1;
        const bool dark = grey[i] < threshold;
        return dark ? (invert ? 1 : 0) : (invert ? 0 : 1);
    };
    const double n = double(end - first);
    const QPointF step = (stop - start) / n;
    // Each sample stands at the middle of its share: with 10 samples from 0 to 10, the first is at
    // 0.5. A single dark sample gives a segment with equal ends.
    auto positionOf = [&](int i) { return start + step * (double(i - first) + 0.5); };
    auto point = [](const QPointF& p) { return Point2(float(p.x()), float(p.y())); };

    const int count = end - first;
    for (int j = 0; j < count;)
    {
        // j counts in travel order. In reverse over samples 0 to 9, j = 0 is sample 9, and a run
        // with k = 3 ends at sample 10 - 3 = 7.
        const int i = reverse ? end - 1 - j : first + j;
        const int value = valueOf(i);
        int k = j + 1;
        while (k < count && valueOf(reverse ? end - 1 - k : first + k) == value)
            ++k;
        if (value == 0)
        {
            const int last = reverse ? end - k : first + k - 1;
            // Traced slices burn at the layer's power.
            ScanPathWriter::AddSegment(*output, point(positionOf(i)), point(positionOf(last)), 1.0f, false);
        }
        j = k;
    }
    if (bidirectional)
        reverse = !reverse;
}
