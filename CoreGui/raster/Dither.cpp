/*
 * Turns grey pictures into 1-bit images in which a set bit is a light pixel. InitDitherTables has
 * to run first, because the ordered and error-diffusion kernels look up each grey level in its
 * gamma table; DitherImage then picks a kernel by mode number. DitherThreshold and DitherSketch
 * compare plain grey levels and leave the tables alone. The ordered kernel decides each pixel by
 * itself, while the diffusion kernels walk the rows top down and left to right, pushing each
 * pixel's error to its right and lower neighbours through ErrorRows. Those rows belong to one
 * call, so concurrent calls share only tables that they read.
 */
#include "CoreGui/raster/Dither.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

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
        // The stride stays 8 at every size, so the growing matrix sits in the top left corner. The
        // first pass gives [0 2; 3 1]; after the third, each index 0 .. 63 occurs once.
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

// Spreads the indices 0 .. 63 evenly over -1023 .. 1023. Truncation towards zero keeps the offsets
// symmetric: 31 gives -16 and 32 gives 16.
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
        // The cell is a square of side 2, so the disc touches its sides at radius 1 and reaches
        // its corners at sqrt(2).
        const float r = float(i) / 1023.0f * std::sqrt(2.0f);
        float area = pi * r * r;
        if (r > 1.0f)
        {
            // Past radius 1 the disc sticks out over the four sides, and one circular segment of
            // half angle alpha is taken off for each. At sqrt(2) this leaves 2 pi - (2 pi - 4) =
            // 4, the whole cell. Below radius 1 the acos would have no real result.
            const float alpha = std::acos(1.0f / r);
            area -= (2.0f * alpha - std::sin(2.0f * alpha)) * 0.5f * r * r * 4.0f;
        }
        // The cell's area is 4, so a quarter of the area is the share; just under radius 1 it is
        // about pi / 4, stored as 99.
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
    // The bytes of an indexed image are palette positions, not grey levels, so they cannot be read
    // directly. A palette with alpha goes to ARGB32 instead, which keeps the alpha that
    // DitherThreshold looks at.
    if (source.depth() == 8 && !source.hasAlphaChannel())
        return source.convertToFormat(QImage::Format_Grayscale8);
    return source.convertToFormat(QImage::Format_ARGB32);
}

// Sets bits and never clears them, so the image must start at zero. x = 10 lands in byte 1 under
// mask 4.
void SetBit(uchar* row, int x)
{
    row[x >> 3] = uchar(row[x >> 3] | (1u << (x & 7)));
}

QImage NewMono(int w, int h)
{
    QImage out(w, h, QImage::Format_MonoLSB);
    if (out.isNull())
        return out;
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    out.fill(0);
    return out;
}

// The kernel's readable input and its all-zero 1-bit result; false for an
// empty source or a result that could not be made.
bool KernelFrame(const QImage& input, QImage& source, QImage& out)
{
    source = KernelInput(input);
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return false;
    out = NewMono(source.width(), source.height());
    return !out.isNull();
}

// x may run from -2 to width + 1: error pushed past either edge lands in the margin, which no
// pixel reads, and is dropped.
inline void AddError(qint16* row, int x, int v)
{
    row[x] = qint16(row[x] + v);
}

// Widened 8-bit threshold of the error-diffusion kernels: 255 -> 2047.
inline int WideThreshold(int t)
{
    // Repeats the top three bits at the bottom so that 0 .. 255 spans 0 .. 2047: 128 becomes 1024
    // | 4 = 1028.
    return (t << 3) | (t >> 5);
}

// The farthest sideways reach of the kernels. One that reaches further needs a larger margin, or
// it writes outside its row.
constexpr int kMargin = 2;

// Error rows with two cells of margin on each side; Row(0) is the current one.
class ErrorRows
{
public:
    ErrorRows(int count, int width) : m_width(width), m_stride(width + 2 * kMargin)
    {
        // m_rows points into this buffer, so it must not be resized later, and a copied ErrorRows
        // would still point at the original's cells.
        m_storage.assign(size_t(count) * size_t(m_stride), 0);
        for (int k = 0; k < count; ++k)
            m_rows.push_back(m_storage.data() + size_t(k) * size_t(m_stride) + kMargin);
    }
    qint16* Row(int k) { return m_rows[size_t(k)]; }
    void Clear(int k) { std::fill(m_rows[size_t(k)] - kMargin, m_rows[size_t(k)] + m_width + kMargin, 0); }
    // Moves the row pointers, not the cells: Row(1) becomes Row(0), and the spent row goes last
    // with its old errors still in it.
    void Rotate() { std::rotate(m_rows.begin(), m_rows.begin() + 1, m_rows.end()); }
    int Count() const { return int(m_rows.size()); }

private:
    int m_width;
    int m_stride;
    std::vector<qint16> m_storage;
    std::vector<qint16*> m_rows;
};

// The wide kernels' shares: two to the right on this row, five centred on
// each of the next two rows.
void SpreadWide(ErrorRows& rows, int x, const int (&same)[2], const int (&next)[5], const int (&after)[5])
{
    AddError(rows.Row(0), x + 1, same[0]);
    AddError(rows.Row(0), x + 2, same[1]);
    for (int k = 0; k < 5; ++k)
    {
        AddError(rows.Row(1), x - 2 + k, next[k]);
        AddError(rows.Row(2), x - 2 + k, after[k]);
    }
}

// The shares are 8, 4, 2 and 1 parts of 42, each halved from the one before. An error of 100 gives
// 19, 9, 4 and 2, or 94 in total; the shifts round negative errors down, so -100 passes on -104.
void SpreadStucki(ErrorRows& rows, int x, int e)
{
    const int a = (8 * e) / 42;
    const int b = a >> 1;
    const int c = a >> 2;
    const int d = a >> 3;
    SpreadWide(rows, x, {a, b}, {c, b, a, b, c}, {d, c, b, c, d});
}

// Error rows seeded by the kernels before the first image row.
enum SeedRows
{
    SeedNone,
    SeedCurrent,
    // Needs three rows: with two, Diffuse would clear the second row's noise before any pixel read
    // it.
    SeedCurrentAndNext,
};

template <typename Spread>
QImage Diffuse(const DitherTables& tables, const QImage& input, int threshold, int rowCount, SeedRows seed,
               Spread spread)
{
    QImage source;
    QImage out;
    if (!KernelFrame(input, source, out))
        return QImage();
    const int w = source.width();
    const int h = source.height();
    const int stride = source.depth() / 8;
    const int T = WideThreshold(threshold);
    ErrorRows rows(rowCount, w);
    if (seed != SeedNone)
        SeedErrorRow(rows.Row(0), w);
    if (seed == SeedCurrentAndNext)
        SeedErrorRow(rows.Row(1), w);
    for (int y = 0; y < h; ++y)
    {
        // The last row still holds the errors of a finished line and must be emptied before this
        // line spreads into it. The rows before it carry noise or error from above and must stay.
        rows.Clear(rowCount - 1);
        const uchar* in = source.constScanLine(y);
        uchar* bits = out.scanLine(y);
        qint16* current = rows.Row(0);
        for (int x = 0; x < w; ++x)
        {
            // With threshold 128 (T = 1028), an intensity of 1200 without carried error sets the
            // bit and leaves 1200 - 2047 = -847. Floyd-Steinberg hands -370 of that to the next
            // pixel, so an equal neighbour drops to 830 and stays dark.
            int e = qint16(tables.gamma[in[x * stride]] + current[x]);
            if (e >= T)
            {
                SetBit(bits, x);
                e = qint16(e - 2047);
            }
            spread(rows, x, e);
        }
        rows.Rotate();
    }
    return out;
}
} // namespace

const std::array<float, 1024>& DotCoverageTable()
{
    // The language runs this initialiser once even when several threads arrive together; the
    // others wait for it.
    static const std::array<float, 1024> table = BuildDotCoverage();
    return table;
}

void InitDitherTables(DitherTables& tables, float gamma)
{
    // Grey 255 gives trunc(2047.1) = 2047 for any finite gamma; with gamma 1, grey 128 gives 1027.
    for (int v = 0; v < 256; ++v)
        tables.gamma[v] = qint16(std::trunc(std::pow(float(v) / 255.0f, gamma) * 2047.1f));
    const std::array<int, 64> bayer = BayerIndices();
    for (int i = 0; i < 64; ++i)
    {
        tables.bayer[i] = MatrixOffset(bayer[size_t(i)]);
        tables.newsprint[i] = MatrixOffset(NewsprintIndices[i]);
    }
    DotCoverageTable();
    // Set last, but it is a plain bool that orders nothing between threads, so the tables must be
    // complete before other threads start reading.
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
            // The bounds are plain grey levels, without gamma. Testing `wide` first matters, since
            // an 8-bit pixel has no fourth byte. With lo above hi, only pixels of low alpha are
            // set.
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
    // The threshold below writes into this image, hence the deep copy. A 32-bit pixel goes through
    // Qt's grey conversion here, not by its blue byte alone.
    QImage grey = source.format() == QImage::Format_Grayscale8 || source.format() == QImage::Format_Alpha8
                      ? source.copy()
                      : KernelInput(source).convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    QImage out(w, h, QImage::Format_MonoLSB);
    if (grey.isNull() || out.isNull())
        return QImage();
    // OpenCV demands an odd block above 1. A smaller side of 512 gives 16 | 1 = 17; anything under
    // 64 gives 1 and is raised to 3.
    int block = (std::min(w, h) / 32) | 1;
    if (block == 1)
        block = 3;
    // The matrix wraps the image's own memory, and its step must be bytesPerLine because QImage
    // pads its rows.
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

void SeedErrorRow(qint16* row, int count)
{
    // A fixed seed makes repeated runs give identical pictures. The first value is 41, so row[0]
    // is 41 - 255 = -214.
    DitherRandom random(1);
    for (int x = 0; x < count; ++x)
        row[x] = qint16((random.Next() & 511) - 255);
}

// The threshold has no effect on modes 8 and 12, which pass fixed parameters, nor on the copies of
// 9 and 11.
QImage DitherImage(const DitherTables& tables, const QImage& source, int mode, int threshold)
{
    switch (mode)
    {
    case 0:
    case 10:
        return DitherThreshold(tables, source, threshold, 255);
    case 1:
        return DitherOrdered(tables, source, tables.bayer, threshold);
    case 2:
        return DitherAtkinson(tables, source, threshold);
    case 3:
        return DitherFloydSteinberg(tables, source, threshold);
    case 4:
        return DitherStucki(tables, source, threshold);
    case 5:
        return DitherJarvis(tables, source, threshold);
    case 6:
        return DitherOrdered(tables, source, tables.newsprint, threshold);
    case 8:
        return DitherSketch(tables, source, 64);
    case 9:
    case 11:
        return source.copy();
    case 12:
        return DitherHacktone(tables, source, 8);
    default:
        return QImage();
    }
}

QImage DitherOrdered(const DitherTables& tables, const QImage& input, const qint16* matrix, int threshold)
{
    QImage source;
    QImage out;
    if (!KernelFrame(input, source, out))
        return QImage();
    const int w = source.width();
    const int h = source.height();
    const int stride = source.depth() / 8;
    const int limit = 8 * threshold;
    for (int y = 0; y < h; ++y)
    {
        const uchar* in = source.constScanLine(y);
        uchar* bits = out.scanLine(y);
        const qint16* offsets = matrix + (y & 7) * 8;
        for (int x = 0; x < w; ++x)
        {
            // With gamma 1, grey 128 and threshold 128, 1027 + offset must reach 1024. That holds
            // for offsets from 16 up, indices 32 .. 63, so half of each 8 x 8 tile is set.
            const int s = qint16(tables.gamma[in[x * stride]] + offsets[x & 7]);
            if (s >= limit)
                SetBit(bits, x);
        }
    }
    return out;
}

QImage DitherAtkinson(const DitherTables& tables, const QImage& source, int threshold)
{
    return Diffuse(tables, source, threshold, 3, SeedNone,
                   [](ErrorRows& rows, int x, int e)
                   {
                       // Six shares of an eighth pass on three quarters of the error and drop the
                       // rest: 800 sends out 600.
                       const int s = e / 8;
                       AddError(rows.Row(0), x + 1, s);
                       AddError(rows.Row(0), x + 2, s);
                       AddError(rows.Row(1), x - 1, s);
                       AddError(rows.Row(1), x, s);
                       AddError(rows.Row(1), x + 1, s);
                       AddError(rows.Row(2), x, s);
                   });
}

QImage DitherFloydSteinberg(const DitherTables& tables, const QImage& source, int threshold)
{
    return Diffuse(tables, source, threshold, 2, SeedCurrent,
                   [](ErrorRows& rows, int x, int e)
                   {
                       AddError(rows.Row(0), x + 1, (7 * e) / 16);
                       AddError(rows.Row(1), x - 1, (3 * e) / 16);
                       AddError(rows.Row(1), x, (5 * e) / 16);
                       AddError(rows.Row(1), x + 1, e / 16);
                   });
}

QImage DitherStucki(const DitherTables& tables, const QImage& source, int threshold)
{
    return Diffuse(tables, source, threshold, 3, SeedCurrentAndNext, SpreadStucki);
}

QImage DitherJarvis(const DitherTables& tables, const QImage& source, int threshold)
{
    return Diffuse(tables, source, threshold, 3, SeedCurrentAndNext,
                   [](ErrorRows& rows, int x, int e)
                   {
                       // The weights add up to 48: two of 7, four of 5, four of 3 and two of 1.
                       const int p = (7 * e) / 48;
                       const int q = (5 * e) / 48;
                       const int r = (3 * e) / 48;
                       const int s = e / 48;
                       SpreadWide(rows, x, {p, q}, {r, q, p, q, r}, {s, r, q, r, s});
                   });
}

QImage DitherHacktone(const DitherTables& tables, const QImage& input, int n)
{
    if (n < 2 || n > 16)
        return QImage();
    // The kernel reads four bytes a pixel.
    const QImage source = input.depth() == 32 ? input : input.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    if (source.isNull() || w <= 0 || h <= 0)
        return QImage();
    const int outWidth = w * n;
    QImage out = NewMono(outWidth, h);
    if (out.isNull())
        return out;
    // The intensity one set bit stands for, 2047 / n rounded: 256 for n = 8.
    const int step = (n / 2 + 2047) / n;
    const int minCount = n / 2;
    ErrorRows rows(3, w);
    SeedErrorRow(rows.Row(0), w);
    SeedErrorRow(rows.Row(1), w);
    for (int y = 0; y < h; ++y)
    {
        rows.Clear(2);
        const uchar* in = source.constScanLine(y);
        uchar* bits = out.scanLine(y);
        qint16* current = rows.Row(0);
        const int stagger = y % n;
        for (int x = 0; x < w; ++x)
        {
            const int e = qint16(tables.gamma[in[x * 4]] + current[x]);
            int count = e / step;
            // Runs shorter than half a cell are not drawn, and their whole intensity is passed on.
            // For n = 8, e = 900 gives 3, so 0 bits and an error of 900; e = 1300 draws 5 bits and
            // passes on 20. Negative e also ends up here.
            if (count < minCount)
                count = 0;
            // Each line shifts its runs one bit further right, starting over after n lines, so the
            // last run may need cutting at the image edge.
            const int first = x * n + stagger;
            const int last = std::min(first + count, outWidth);
            for (int c = first; c < last; ++c)
                SetBit(bits, c);
            SpreadStucki(rows, x, qint16(e - count * step));
        }
        rows.Rotate();
    }
    return out;
}
