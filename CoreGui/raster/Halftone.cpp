/*
 * Renders a grey picture as a 1-bit checkerboard halftone of dots on a rotated grid. HalftoneImage
 * prepares a blank image and a transform from pixels to cell units, then has three HT_Worker bands
 * fill separate rows, comparing each pixel with a threshold that depends on its place in its cell.
 */
#include "CoreGui/raster/Halftone.h"

#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/raster/Dither.h"

#include <cmath>

namespace
{
// Position inside the cell along one axis, -1 .. 1 from its centre.
inline float CellFraction(float u)
{
    // fmod keeps the sign of u, so negative positions are moved up: 2.25 gives -0.5, and -0.25,
    // three quarters into cell -1, gives 0.5.
    float f = 2.0f * std::fmod(u, 1.0f);
    if (u < 0.0f)
        f += 2.0f;
    return f - 1.0f;
}

inline int CellIndex(float u)
{
    // The cast truncates towards zero; without the step down, -0.25 and 0.25 would share cell 0
    // and break the checkerboard.
    int i = int(u);
    if (u < 0.0f)
        --i;
    return i;
}
} // namespace

HT_Worker::HT_Worker(const QImage* source, QImage* result, float cellSize, float angle, const XForm& cell,
                     int band, int bandCount)
    : m_source(source), m_result(result), m_cellSize(cellSize), m_angle(angle), m_cell(cell), m_band(band),
      m_bandCount(bandCount), m_bits(result->bits()), m_bytesPerLine(result->bytesPerLine())
{
}

HT_Worker::~HT_Worker()
{
    wait();
}

void HT_Worker::run()
{
    const int w = m_source->width();
    const int h = m_source->height();
    // Neighbouring bands compute the same bound, so no row is skipped or written twice: 100 rows
    // split at 33 and 66.
    const int y0 = int((qint64(m_band) * h) / m_bandCount);
    const int y1 = int((qint64(m_band + 1) * h) / m_bandCount);
    const int stride = m_source->depth() / 8;
    const XForm& c = m_cell;
    const std::array<float, 1024>& table = DotCoverageTable();
    for (int y = y0; y < y1; ++y)
    {
        const uchar* in = m_source->constScanLine(y);
        // Only this band writes these rows.
        uchar* bits = m_bits + qsizetype(y) * m_bytesPerLine;
        for (int x = 0; x < w; ++x)
        {
            const float fx = float(x);
            const float fy = float(y);
            const float u = fx * c.m11 + fy * c.m21 + c.dx;
            const float v = fx * c.m12 + fy * c.m22 + c.dy;
            const float fu = CellFraction(u);
            const float fv = CellFraction(v);
            const float d = std::sqrt(fu * fu + fv * fv);
            // Inverts the table's radius scale: a distance of sqrt(2), the corner, becomes index
            // 1023.
            int i = int(d * 0.70710678f * 1023.0f);
            i = i < 0 ? 0 : (i > 1023 ? 1023 : i);
            const int coverage = int(table[size_t(i)]);
            // Odd cells get thresholds 0 .. 127 rising from the centre, even ones 254 .. 127
            // falling from it. Dark greys thus leave light dots in odd cells, and light greys
            // leave dark dots in even ones. Grey 0 sets nothing and 255 sets everything.
            const int threshold = ((CellIndex(u) + CellIndex(v)) & 1) ? coverage : 254 - coverage;
            if (in[x * stride] > threshold)
                bits[x >> 3] = uchar(bits[x >> 3] | (1u << (x & 7)));
        }
    }
}

QImage HalftoneImage(const DitherTables& /*tables*/, const QImage& input, float cellSize, float angle)
{
    const QImage source = input.format() == QImage::Format_Grayscale8 || input.depth() == 32
                              ? input
                              : input.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.width(), source.height(), QImage::Format_MonoLSB);
    if (result.isNull())
        return result;
    result.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    result.fill(0);
    XForm cell = XForm::Identity;
    // The angle is in degrees; 45 becomes about 0.785 radians.
    cell.Rotate((std::isfinite(angle) ? angle : 0.0f) * 0.017453292f);
    // A cell without a usable size is one endless cell: a plain threshold.
    cell *= (cellSize > 0.0f && std::isfinite(cellSize)) ? 1.0f / cellSize : 0.0f;

    // The bands run side by side on the shared pool.
    HT_Worker first(&source, &result, cellSize, angle, cell, 0, 3);
    HT_Worker second(&source, &result, cellSize, angle, cell, 1, 3);
    HT_Worker third(&source, &result, cellSize, angle, cell, 2, 3);
    // The workers live on this stack frame and point at `source` and `result`, so all parts must
    // finish before the function returns.
    HT_Worker* const bands[] = {&first, &second, &third};
    ThreadFanOut::RunParts(3, [&bands](size_t part) { bands[part]->run(); });
    return result;
}
