#include "CoreGui/raster/Dither.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace
{
// The 8 x 8 Bayer index matrix, built from the 1 x 1 one by the doubling
// rule M' = [4M, 4M + 2; 4M + 3, 4M + 1].
std::array<int, 64> BayerIndices()
{
    std::array<int, 64> m{};
    m[0] = 0;
    for (int size = 1; size < 8; size *= 2)
    {
        std::array<int, 64> next{};
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const int v = 4 * m[y * 8 + x];
                next[y * 8 + x] = v;
                next[y * 8 + x + size] = v + 2;
                next[(y + size) * 8 + x] = v + 3;
                next[(y + size) * 8 + x + size] = v + 1;
            }
        }
        m = next;
    }
    return m;
}

constexpr int NewsprintIndices[64] = {
    24, 8,  22, 30, 34, 44, 42, 32, //
    10, 0,  6,  20, 46, 58, 56, 40, //
    12, 2,  4,  18, 48, 60, 62, 54, //
    26, 14, 16, 28, 36, 50, 52, 38, //
    35, 45, 43, 33, 25, 9,  23, 31, //
    47, 59, 57, 41, 11, 1,  7,  21, //
    49, 61, 63, 55, 13, 3,  5,  19, //
    37, 51, 53, 39, 27, 15, 17, 29, //
};

qint16 MatrixOffset(int index)
{
    return qint16(std::trunc((float(index) * 2046.0f) / 63.0f - 1023.0f));
}

std::array<float, 1024> BuildDotCoverage()
{
    std::array<float, 1024> table{};
    const float pi = std::numbers::pi_v<float>;
    for (int i = 0; i < 1024; ++i)
    {
        const float r = float(i) / 1023.0f * std::sqrt(2.0f);
        float area = pi * r * r;
        if (r > 1.0f)
        {
            const float alpha = std::acos(1.0f / r);
            area -= (2.0f * alpha - std::sin(2.0f * alpha)) * 0.5f * r * r * 4.0f;
        }
        table[size_t(i)] = std::trunc(area * 0.25f * 127.0f);
    }
    return table;
}

// The source in a layout whose first byte per pixel is the grey level.
QImage KernelInput(const QImage& source)
{
    switch (source.format())
    {
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return source;
    default:
        break;
    }
    if (source.depth() == 8 && !source.hasAlphaChannel())
        return source.convertToFormat(QImage::Format_Grayscale8);
    return source.convertToFormat(QImage::Format_ARGB32);
}

void SetBit(uchar* row, int x)
{
    row[x >> 3] = uchar(row[x >> 3] | (1u << (x & 7)));
}
} // namespace

const std::array<float, 1024>& DotCoverageTable()
{
    static const std::array<float, 1024> table = BuildDotCoverage();
    return table;
}

void InitDitherTables(DitherTables& tables, float gamma)
{
    for (int v = 0; v < 256; ++v)
        tables.gamma[v] = qint16(std::trunc(std::pow(float(v) / 255.0f, gamma) * 2047.1f));
    const std::array<int, 64> bayer = BayerIndices();
    for (int i = 0; i < 64; ++i)
    {
        tables.bayer[i] = MatrixOffset(bayer[size_t(i)]);
        tables.newsprint[i] = MatrixOffset(NewsprintIndices[i]);
    }
    DotCoverageTable();
    tables.ready = true;
}

QImage DitherThreshold(const DitherTables& /*tables*/, const QImage& source, qint32 lo, qint32 hi)
{
    if (source.isNull())
        return QImage();
    const QImage input = KernelInput(source);
    const int w = input.width();
    const int h = input.height();
    QImage out(w, h, QImage::Format_MonoLSB);
    if (out.isNull())
        return QImage();
    out.fill(0);
    const bool wide = input.depth() == 32;
    const int step = wide ? 4 : 1;
    for (int y = 0; y < h; ++y)
    {
        const uchar* in = input.constScanLine(y);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x)
        {
            const uchar* px = in + x * step;
            const int grey = px[0];
            if ((wide && px[3] < 128) || (lo <= grey && grey <= hi))
                SetBit(row, x);
        }
    }
    return out;
}

QImage DitherSketch(const DitherTables& /*tables*/, const QImage& source, qint32 parameter)
{
    if (source.isNull())
        return QImage();
    QImage grey = source.format() == QImage::Format_Grayscale8 || source.format() == QImage::Format_Alpha8
                      ? source.copy()
                      : KernelInput(source).convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    QImage out(w, h, QImage::Format_MonoLSB);
    if (grey.isNull() || out.isNull())
        return QImage();
    int block = (std::min(w, h) / 32) | 1;
    if (block == 1)
        block = 3;
    cv::Mat mat(h, w, CV_8UC1, grey.bits(), size_t(grey.bytesPerLine()));
    cv::adaptiveThreshold(mat, mat, 255.0, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, block,
                          double(parameter) * 0.25);
    out.fill(0);
    for (int y = 0; y < h; ++y)
    {
        const uchar* in = grey.constScanLine(y);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            if (in[x] >= 128)
                SetBit(row, x);
    }
    return out;
}
