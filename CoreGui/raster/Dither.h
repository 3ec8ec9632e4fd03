#pragma once

#include <QImage>
#include <QtGlobal>

#include <array>

// Image modes turn a grey picture into marks and gaps. Every kernel returns
// a new 1-bit image (Format_MonoLSB: pixel x is bit x mod 8 of byte x div 8)
// in which bit 1 is a light pixel (no mark) and bit 0 a dark one. Inside the
// error-diffusion kernels intensities run from 0 (black) to 2047 (white) in
// signed 16-bit arithmetic that wraps.

// Lookup tables of the dither kernels, filled by InitDitherTables; once
// ready they are only read, by any number of threads.
struct DitherTables
{
    bool ready = false;
    qint16 gamma[256] = {};    // 11-bit intensity (0 .. 2047) of each grey level
    qint16 bayer[64] = {};     // ordered-dither offsets, row-major 8 x 8, -1023 .. 1023
    qint16 newsprint[64] = {}; // clustered-dot offsets, same layout
};

void InitDitherTables(DitherTables& tables, float gamma);

// Share of a cell covered by a centred disc, 0 .. 127, for 1024 radii from
// 0 to the cell's half diagonal. Built once; its values never change.
const std::array<float, 1024>& DotCoverageTable();

// The kernels read a pixel's grey level from its first byte: the byte of an
// 8-bit image, the blue byte of a 32-bit one (whose fourth byte is alpha).
// Images of other layouts are converted to one of these first. Results are
// 1-bit images in least-significant-bit-first order; a null image gives a
// null result.

// Bit set where lo <= grey <= hi, and on 32-bit pixels also where alpha is
// below 128.
QImage DitherThreshold(const DitherTables& tables, const QImage& source, qint32 lo, qint32 hi);
// Local contrast: OpenCV's Gaussian adaptive threshold with a block of a
// thirty-second of the smaller side and the constant parameter / 4; bit set
// on the light side.
QImage DitherSketch(const DitherTables& tables, const QImage& source, qint32 parameter);

// The image of `mode` (DitherMode): a 1-bit image for the dithering modes, a
// copy of the source for grey scale (9) and dot mode (11), a null image for
// halftone (7, see HalftoneImage) and for unknown modes.
QImage DitherImage(const DitherTables& tables, const QImage& source, qint32 mode, qint32 threshold);
// `matrix` is one of the 64-entry tables of `tables`.
QImage DitherOrdered(const DitherTables& tables, const QImage& source, const qint16* matrix,
                     qint32 threshold);
QImage DitherAtkinson(const DitherTables& tables, const QImage& source, qint32 threshold);
QImage DitherFloydSteinberg(const DitherTables& tables, const QImage& source, qint32 threshold);
QImage DitherStucki(const DitherTables& tables, const QImage& source, qint32 threshold);
QImage DitherJarvis(const DitherTables& tables, const QImage& source, qint32 threshold);
// n x wider than the source: each pixel becomes a run of up to n set bits;
// null for n outside 2 .. 16.
QImage DitherHacktone(const DitherTables& tables, const QImage& source, qint32 cellWidth);

// Fills row[0 .. count-1] with the same noise (-255 .. 256) at every call,
// from a generator private to the call.
void SeedErrorRow(qint16* row, int count);

// The deterministic generator behind SeedErrorRow: the classic linear
// congruential one, 15-bit values.
class DitherRandom
{
public:
    explicit DitherRandom(quint32 seed) : m_seed(seed) {}
    int Next()
    {
        m_seed = m_seed * 214013u + 2531011u;
        return int((m_seed >> 16) & 0x7FFFu);
    }

private:
    quint32 m_seed;
};
