// Image ramp mode (dark pixels near light areas burn with less power, so
// the edges of burnt areas slope) and dot output (one dot per dark pixel).

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/raster/BitRow.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/raster/ScanPathWriter.h"
#include "CoreGui/settings/CutSetting.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

// Searches growing square rings around (x, y) for a set pixel and answers the distance in whole
// pixels, or range when it finds none. AddRampImageCrossings takes an answer equal to range as "no
// ramp". The pixel at (x, y) itself is not tested.
qint32 NearestLightPixelDistance(const QImage& image, int x, int y, int range)
{
    if (range < 2)
        return range;
    const int W = image.width();
    const int H = image.height();
    qint64 best = qint64(range) * range;
    bool found = false;
    auto test = [&](int px, int py)
    {
        if (!BitRow::Test(image.constScanLine(py), px))
            return;
        const qint64 dx = px - x;
        const qint64 dy = py - y;
        const qint64 d = dx * dx + dy * dy;
        if (d < best)
        {
            best = d;
            found = true;
        }
    };
    for (int k = 1; k < range; ++k)
    {
        // A pixel on ring k is at least k away, so later rings cannot win once k squared passes
        // the best. A corner hit does not end the search: after (3, 3) best is 18, and ring 4 may
        // still offer (4, 0) with 16.
        if (qint64(k) * k > best)
            break;
        const int left = std::max(x - k, 0);
        const int right = std::min(W - 1, x + k);
        if (y - k >= 0)
            for (int px = left; px <= right; ++px)
                test(px, y - k);
        if (y + k < H)
            for (int px = left; px <= right; ++px)
                test(px, y + k);
        // The rows above and below already took the corners, so the columns run one pixel short at
        // both ends.
        const int top = std::max(y - k + 1, 0);
        const int bottom = std::min(H - 1, y + k - 1);
        if (x - k >= 0)
            for (int py = top; py <= bottom; ++py)
                test(x - k, py);
        if (x + k < W)
            for (int py = top; py <= bottom; ++py)
                test(x + k, py);
    }
    if (!found)
        return range;
    // The 0.45 rounds up from a fraction of 0.55: 1.414 gives 1, but 2.828 gives 3.
    return qint32(std::trunc(std::sqrt(double(best)) + 0.45));
}

void RasterScanner::AddRampImageCrossings(const QImage& D, BitmapShape* bitmap, int R, float left)
{
    const int W = D.width();
    const int H = D.height();
    if (W <= 0 || H <= 0)
        return;
    QImage G(W, H, QImage::Format_Grayscale8);
    if (G.isNull())
        throw std::bad_alloc();
    // Level 0 means full power. Dark pixels far from light are never written below, so they get
    // their value here.
    G.fill(0);

    // Blocks of 8 x 8 pixels holding a light pixel.
    const int blocksX = (W + 7) / 8;
    const int blocksY = (H + 7) / 8;
    std::vector<uchar> flagged(size_t(blocksX) * size_t(blocksY), 0);
    // With a width of 13 the last byte holds 5 pixels and the mask is 0x1F; a width divisible by 8
    // keeps the whole byte.
    const uchar lastMask = uchar((W & 7) == 0 ? 0xFF : (1u << (W & 7)) - 1u);
    for (int y = 0; y < H; ++y)
    {
        const uchar* bits = D.constScanLine(y);
        for (int b = 0; b < blocksX; ++b)
        {
            // Bits past the row's end are padding.
            const uchar byte = b == blocksX - 1 ? uchar(bits[b] & lastMask) : bits[b];
            if (byte != 0)
                flagged[size_t(y / 8) * size_t(blocksX) + size_t(b)] = 1;
        }
    }

    for (int y = 0; y < H; ++y)
    {
        const uchar* bits = D.constScanLine(y);
        uchar* g = G.scanLine(y);
        for (int x = 0; x < W;)
        {
            if (BitRow::Test(bits, x))
            {
                g[x] = 255;
                ++x;
                continue;
            }
            // The blocks must cover this pixel and the next seven, because a miss skips all eight.
            // With x = 20 and R = 10 in a wide image, blocks 1 to 4 hold pixels 8 to 39, and the
            // furthest one needed is 37.
            const int c0 = std::max(x - R, 0) / 8;
            const int c1 = std::min(W + 7, x + R + 15) / 8;
            const int r0 = std::max(y - R, 0) / 8;
            const int r1 = (std::min(H, y + R) + 7) / 8;
            bool any = false;
            for (int by = r0; by < r1 && !any; ++by)
                for (int bx = c0; bx < c1 && !any; ++bx)
                    any = flagged[size_t(by) * size_t(blocksX) + size_t(bx)] != 0;
            if (!any)
            {
                // No light pixel within R of this one or the next seven.
                x += 8;
                continue;
            }
            // The nearer the light, the higher the level and the weaker the burn: with R = 10, d =
            // 1 gives 229 and d = 5 gives 127, which GreyPower turns into about 0.1 and 0.5 of the
            // power scale.
            const int d = NearestLightPixelDistance(D, x, y, R);
            if (d < R)
                g[x] = uchar(std::clamp(std::round(float(R - d) / float(R) * 254.0f), 0.0f, 254.0f));
            ++x;
        }
        if (progress && (y % 64) == 63)
            progress->SetValue(progressBase + int((qint64(y) * progressStep) / H));
    }

    const CutSetting& layer = *bitmap->layer;
    const float w = layer.passThrough ? interval : 25.4f / layer.dpi;
    const float scale = bitmap->powerScale;
    for (int y = 0; y < H; ++y)
    {
        // Pixel row y feeds scan line y, and crossings holds lineCount lists, so surplus rows are
        // dropped.
        if (y >= lineCount)
            break;
        AppendGreyRuns(crossings[size_t(y)], G.constScanLine(y), W, w, left, scale);
    }
}

// Here a crossing is a dot of its own, not one end of a span. The direction flips only after a
// line that had dots, so empty lines do not disturb the back-and-forth.
void RasterScanner::EmitDots(PathShape& out, float lineOffset, bool bidirectional)
{
    bool reverse = false;
    for (qint32 i = 0; i < lineCount; ++i)
    {
        const QList<ScanCrossing>& line = crossings[size_t(i)];
        if (!line.isEmpty())
        {
            const float y = lineOffset + lineY.at(i);
            const Point2 axis = inverseTransform.Map(Point2(0.0f, y));
            const bool backwards = bidirectional && reverse;
            for (qsizetype j = 0; j < line.size(); ++j)
            {
                const ScanCrossing& c = line.at(backwards ? line.size() - 1 - j : j);
                ScanPathWriter::AddPoint(out, LinePoint(c.x, y, axis), c.power, j == 0);
            }
            reverse = !reverse;
        }
        if (progress && (i % 128) == 127)
            progress->SetValue(progressBase + int((qint64(i) * progressStep) / lineCount));
    }
}
