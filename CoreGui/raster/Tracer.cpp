/*
 * Turns a raster image into closed vector paths by way of potrace. SetImage reduces the picture to
 * an 8-bit work image in which dark means ink, and Trace thresholds or dithers that to one bit per
 * pixel, packs the bits into potrace's words, runs potrace and converts its curves to PathShape
 * objects in `results`. The work image and the word buffer are kept between traces, so settings
 * can be changed and Trace called again without setting the image anew. `results` owns its shapes,
 * and they last until the next Trace or the destructor.
 */
#include "CoreGui/raster/Tracer.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/raster/Dither.h"

#include <QDebug>
#include <QPainter>

#include <potracelib.h>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

// Trace hands `words.data()` to potrace as the bitmap's map without converting it, so both element
// types must match exactly.
static_assert(std::is_same_v<Tracer::Word, potrace_word>, "the tracer packs potrace's own word type");

Tracer::Tracer()
{
    params = potrace_param_default();
    qDebug() << potrace_version();
}

// Shapes still in `results` are deleted here; one that is to outlive the tracer must be taken out
// of the list first.
Tracer::~Tracer()
{
    words.clear();
    words.shrink_to_fit();
    bitmapWidth = bitmapHeight = wordsPerLine = 0;
    if (params)
        potrace_param_free(params);
    ClearResults();
}

void Tracer::SetImage(const QImage& image)
{
    sourceImage = image;
    PrepareWorkImage();
}

// `workImageTransparency` records the setting this image was built with, so that Trace can tell
// when `traceTransparency` has changed since and rebuild it. A null source, or a failed
// allocation, leaves a null work image, on which Trace returns false.
void Tracer::PrepareWorkImage()
{
    if (sourceImage.isNull())
    {
        workImage = QImage();
    }
    else if (sourceImage.hasAlphaChannel() && traceTransparency)
    {
        // Opaque pixels become dark and are traced. (QImage::invertPixels
        // leaves an alpha-only image alone.)
        workImage = sourceImage.convertToFormat(QImage::Format_Alpha8);
        for (int y = 0; y < workImage.height(); ++y)
        {
            uchar* row = workImage.scanLine(y);
            for (int x = 0; x < workImage.width(); ++x)
                row[x] = uchar(255 - row[x]);
        }
    }
    else if (sourceImage.hasAlphaChannel())
    {
        // Transparent areas count as white.
        QImage flat(sourceImage.size(), QImage::Format_ARGB32_Premultiplied);
        if (flat.isNull())
        {
            workImage = QImage();
        }
        else
        {
            flat.fill(Qt::white);
            {
                // The inner scope ends the painter before `flat` is converted.
                QPainter painter(&flat);
                painter.drawImage(0, 0, sourceImage);
            }
            workImage = flat.convertToFormat(QImage::Format_Grayscale8);
        }
    }
    else
    {
        workImage = sourceImage.convertToFormat(QImage::Format_Grayscale8);
    }
    workImageTransparency = traceTransparency;
}

void Tracer::ClearResults()
{
    qDeleteAll(results);
    results.clear();
}

void Tracer::ImageToPotrace()
{
    DitherTables tables;
    InitDitherTables(tables, 1.0f);
    QImage bits;
    if (sketchTrace)
    {
        // The kernel marks the light side; ink is the dark one.
        bits = DitherSketch(tables, workImage, threshold);
        for (int y = 0; y < bits.height(); ++y)
        {
            uchar* row = bits.scanLine(y);
            // Whole bytes are flipped, row padding included; that does no harm, as the packing
            // loop below stops at the image width.
            for (qsizetype i = 0; i < bits.bytesPerLine(); ++i)
                row[i] = uchar(~row[i]);
        }
    }
    else
    {
        bits = DitherThreshold(tables, workImage, cutoff, threshold);
    }
    // Trace catches this and reports failure.
    if (bits.isNull() && !workImage.isNull())
        throw std::bad_alloc();

    const qint32 w = bits.width();
    const qint32 h = bits.height();
    // The buffer is reallocated only when the size changes; a repeated trace of the same size
    // reuses it.
    if (w != bitmapWidth || h != bitmapHeight)
    {
        words.clear();
        words.shrink_to_fit();
        bitmapWidth = w;
        bitmapHeight = h;
        wordsPerLine = 0;
        if (w > 0 && h > 0)
        {
            // Rows are padded to whole words: with 64-bit words, a width of 100 gives (100 + 63) /
            // 64 = 2 words per line. The 64-bit arithmetic keeps the product from overflowing
            // before the limit is checked.
            const quint64 perLine = (quint64(w) + WordBits - 1) / WordBits;
            const quint64 count = perLine * quint64(h);
            if (count > quint64(std::numeric_limits<qint32>::max()) || count > words.max_size())
                throw std::bad_alloc();
            wordsPerLine = qint32(perLine);
            words.resize(size_t(count));
        }
    }
    // A reused buffer still holds the previous trace's ink, and the loop below only sets bits,
    // never clears them.
    std::fill(words.begin(), words.end(), Word(0));
    if (words.empty())
        return;

    qint32 x0 = 0, x1 = w, y0 = 0, y1 = h;
    // Pixels outside the boundary stay blank rather than being cropped away, so path coordinates
    // remain relative to the full image. Each edge is rounded on its own: x = 2.5 and width = 4
    // give 3 and 7, hence columns 3 to 6. A boundary that misses the image leaves the loops
    // nothing to do.
    if (useBoundary)
    {
        // Rounded half away from zero, then held to the image.
        x0 = qint32(std::max(0.0, std::round(double(boundary.x))));
        x1 = qint32(std::min(double(w), std::round(double(boundary.x) + double(boundary.width))));
        y0 = qint32(std::max(0.0, std::round(double(boundary.y))));
        y1 = qint32(std::min(double(h), std::round(double(boundary.y) + double(boundary.height))));
    }
    for (qint32 y = y0; y < y1; ++y)
    {
        const uchar* row = bits.constScanLine(y);
        Word* out = words.data() + size_t(y) * size_t(wordsPerLine);
        for (qint32 x = x0; x < x1; ++x)
        {
            const uchar byte = row[x >> 3];
            if (byte == 0)
            {
                // The rest of this byte's columns hold no ink.
                x |= 7;
                continue;
            }
            // The source keeps its leftmost pixel in the lowest bit of a byte, potrace in the
            // highest bit of a word. With 64-bit words, x = 10 is read from bit 2 of byte 1 and
            // written to bit 53 of word 0.
            if (byte & (1u << (x & 7)))
                out[x / WordBits] |= Word(1) << (WordBits - 1 - x % WordBits);
        }
    }
}

// Reads the packed bitmap with the bit order ImageToPotrace writes; anything outside it, or an
// empty buffer, counts as no ink.
bool Tracer::BitmapBit(int x, int y) const
{
    if (x < 0 || y < 0 || x >= bitmapWidth || y >= bitmapHeight || words.empty())
        return false;
    const Word word = words[size_t(y) * size_t(wordsPerLine) + size_t(x / WordBits)];
    return (word >> (WordBits - 1 - x % WordBits)) & 1u;
}

namespace
{
Point2 ToPoint(const potrace_dpoint_t& p)
{
    return Point2(float(p.x), float(p.y));
}

// One potrace curve as a closed path, without primitives when it yields none.
std::unique_ptr<PathShape> ConvertCurve(const potrace_curve_t& curve, CutSetting* layer)
{
    auto path = std::make_unique<PathShape>();
    path->layer = layer;
    const int n = curve.n;
    if (n <= 0)
        return path;
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    // A potrace curve is cyclic: its first segment starts where the last one ends. That point
    // becomes vertex 0, and the last segment links back to it instead of adding a duplicate.
    verts.append(PathVertex(ToPoint(curve.c[n - 1][2])));
    for (int i = 0; i < n; ++i)
    {
        const auto& c = curve.c[i];
        const bool last = i == n - 1;
        // Each segment starts at the vertex appended last, which is the previous segment's end
        // point.
        const qint32 from = qint32(verts.size()) - 1;
        if (curve.tag[i] == POTRACE_CURVETO)
        {
            verts[from].SetOutHandle(ToPoint(c[0]));
            if (last)
            {
                verts[0].SetInHandle(ToPoint(c[1]));
                prims.append(PathPrim(PrimType_Bezier, from, 0));
            }
            else
            {
                PathVertex end(ToPoint(c[2]));
                end.SetInHandle(ToPoint(c[1]));
                verts.append(end);
                prims.append(PathPrim(PrimType_Bezier, from, from + 1));
            }
        }
        else if (curve.tag[i] == POTRACE_CORNER)
        {
            // A corner is two straight lines meeting at c[1], and c[0] is unused. Four corner
            // segments give 8 vertices and 8 lines, the last line returning to vertex 0.
            verts.append(PathVertex(ToPoint(c[1])));
            prims.append(PathPrim(PrimType_Line, from, from + 1));
            if (last)
            {
                prims.append(PathPrim(PrimType_Line, from + 1, 0));
            }
            else
            {
                verts.append(PathVertex(ToPoint(c[2])));
                prims.append(PathPrim(PrimType_Line, from + 1, from + 2));
            }
        }
    }
    path->verts.Assign(verts);
    path->prims.Assign(prims);
    path->InvalidateContent();
    path->InvalidateGeometry();
    return path;
}
} // namespace

// Earlier results are deleted first, so pointers to them become invalid even if this trace fails.
// On false `results` is empty; true may also come with no shapes, as when the bitmap holds no ink.
bool Tracer::Trace()
{
    ClearResults();
    if (traceTransparency != workImageTransparency)
        PrepareWorkImage();
    if (workImage.isNull() || workImage.width() == 0 || workImage.height() == 0)
        return false;
    try
    {
        ImageToPotrace();
    }
    catch (const std::exception&)
    {
        qDebug() << "ImageToPotrace threw exception";
        return false;
    }
    if (words.empty() || !params)
        return false;

    // A copy takes this run's settings, leaving the defaults in `params` as they were.
    potrace_param_t param = *params;
    param.turdsize = turdSize;
    param.alphamax = double(cornerSmoothing);
    // A tolerance of zero or less switches curve optimisation off altogether.
    param.opticurve = curveTolerance > 0.0f ? 1 : 0;
    param.opttolerance = double(curveTolerance);

    potrace_bitmap_t bitmap;
    bitmap.w = bitmapWidth;
    bitmap.h = bitmapHeight;
    // Potrace counts rows from the bottom up, but image row 0 is passed as its row 0, so the
    // resulting y values follow the image's rows without flipping.
    bitmap.dy = wordsPerLine;
    bitmap.map = words.data();

    potrace_state_t* state = potrace_trace(&param, &bitmap);
    // Potrace may return a state even when it fails, and that must be freed too.
    if (!state || state->status != POTRACE_STATUS_OK)
    {
        qDebug() << "Error tracing bitmap";
        if (state)
            potrace_state_free(state);
        return false;
    }
    try
    {
        qint32 discarded = 0;
        // The `next` list runs through outlines and holes alike; each becomes a separate path.
        for (potrace_path_t* p = state->plist; p; p = p->next)
        {
            std::unique_ptr<PathShape> path = ConvertCurve(p->curve, resultLayer);
            if (path->PrimCount() > 0)
            {
                // Ownership is released only after the append has succeeded, so an exception there
                // cannot leak the path.
                results.append(path.get());
                path.release();
            }
            else
            {
                ++discarded;
            }
        }
        if (discarded > 0)
            qDebug() << "Discarded" << discarded << "shapes";
    }
    catch (const std::exception&)
    {
        qDebug() << "DoTrace threw exception";
        potrace_state_free(state);
        // Drops the shapes converted before the exception, so that no partial result remains.
        ClearResults();
        return false;
    }
    potrace_state_free(state);
    return true;
}
