#pragma once

#include <QImage>
#include <QtGlobal>

#include <array>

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
