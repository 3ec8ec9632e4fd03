// Bitmaps in the raster scanner: the picture is redrawn into one processed
// pixel per scan line and interval, reduced by the layer's image mode, and
// each row written straight into the crossing list of its line.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/raster/BitRow.h"
#include "CoreGui/raster/Dither.h"
#include "CoreGui/raster/Halftone.h"
#include "CoreGui/raster/ImageTarget.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>

#include <cmath>
#include <new>

namespace
{
// Canvases of this many pixels or more are not made.
constexpr double kMaxCanvasPixels = 536870912.0;

// A canvas too large to make fails the scan (the job would silently lack
// the picture otherwise).
void CheckCanvasSize(float cols, float rows)
{
    // Truncated as the canvas will be, and multiplied in double, where the product cannot overflow
    // as it could in int. NaN fails the >= test, hence the separate check for finite values.
    const double pixels = double(std::trunc(cols)) * double(std::trunc(rows));
    if (pixels >= kMaxCanvasPixels || !std::isfinite(pixels))
    {
        if (DebugLogEnabled)
            qDebug() << "Rotated image exceeds allocation maximum:" << pixels << std::trunc(cols)
                     << std::trunc(rows);
        throw std::bad_alloc();
    }
}

QImage NewCanvas(float cols, float rows, bool negative)
{
    QImage canvas(int(cols), int(rows), QImage::Format_ARGB32);
    // A side of 0 gives a null canvas without an error; a null canvas with positive sides is a
    // failed allocation.
    if (canvas.isNull() && int(cols) > 0 && int(rows) > 0)
        throw std::bad_alloc();
    canvas.fill(negative ? qRgba(0, 0, 0, 0) : qRgba(255, 255, 255, 0));
    return canvas;
}

void Draw(QImage& canvas, const QImage& picture, const QTransform& transform, bool smooth)
{
    if (canvas.isNull())
        return;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setTransform(transform);
    painter.drawImage(0, 0, picture);
}

// All four corners are needed, as any of them can be the extreme one once the transform turns or
// shears.
Rect2 MappedBox(const XForm& xf, const Point2 (&corners)[4])
{
    Rect2 box(xf.Map(corners[0]));
    for (int i = 1; i < 4; ++i)
        box.Include(xf.Map(corners[i]));
    return box;
}
} // namespace

struct RasterScanner::ImageFrame
{
    XForm M;       // the bitmap's world transform
    XForm Mturned; // M followed by the turn into scan space
    Rect2 box;     // the outline in the turned frame
    Rect2 scanBox; // the same in scan space: where the processed pixels lie
    QImage source; // the adjusted picture
    // Snapped but possibly fractional: 100.6 columns scale the picture to 100.6, while the canvas
    // gets 100 whole columns.
    float cols = 0.0f;
    float rows = 0.0f;
    float pixelWidth = 0.0f; // mm of one processed pixel along a line
};

// Both kinds of image start here. On false there is nothing to scan, and f may be only partly
// filled.
bool RasterScanner::PrepareImageFrame(BitmapShape* bitmap, ImageFrame& f)
{
    if (!bitmap->layer)
        return false;
    PathShape* outline = bitmap->GetPath();
    if (!outline || outline->VertexCount() == 0)
        return false;
    f.M = bitmap->GetWorldTransform();
    f.Mturned = f.M;
    f.Mturned.Rotate(angle);
    f.box = Rect2(f.Mturned.Map(outline->Vertex(0).Pos()));
    // box gives the size of the grid, scanBox the position of its pixels on the scan lines; both
    // span the outline's vertices, not the picture's corners.
    f.scanBox = Rect2(scanTransform.Map(f.M.Map(outline->Vertex(0).Pos())));
    for (qsizetype i = 1; i < outline->VertexCount(); ++i)
    {
        f.box.Include(f.Mturned.Map(outline->Vertex(i).Pos()));
        f.scanBox.Include(scanTransform.Map(f.M.Map(outline->Vertex(i).Pos())));
    }
    f.source = bitmap->GetAdjustedImage();
    if (f.source.isNull())
        return false;
    f.cols = SnapGridSize(f.box.width / interval);
    f.rows = SnapGridSize(f.box.height / interval);
    const CutSetting& layer = *bitmap->layer;
    // 25.4 / dpi is in mm: 254 dpi gives 0.1. Pass-through layers use the line interval instead.
    f.pixelWidth = layer.passThrough ? interval : 25.4f / layer.dpi;
    return true;
}

void RasterScanner::PlaceImageRows(const ImageFrame& f)
{
    // The offset runs from the centre of image row 0 to the first scan line: a box at 10 with
    // interval 0.1 has its first centre at 10.05, so a line at 10.08 gives 0.03. Without lines the
    // old offset stays.
    if (!lineY.isEmpty())
        imageLineOffset = lineY.first() - (f.scanBox.y + interval * 0.5f);
}

// The main path appends a pair of crossings per dark run, +1 at its start and -1 at its end, to
// the line with the row's number. The picture is placed, reduced to 1 bit, inverted, then masked;
// masking last keeps transparent pixels light on negative layers.
void RasterScanner::AddDitheredImageCrossings(BitmapShape* bitmap)
{
    ImageFrame f;
    if (!PrepareImageFrame(bitmap, f))
        return;
    const CutSetting& layer = *bitmap->layer;
    const int mode = layer.ditherMode;
    const QImage& S = f.source;

    // 2. A pass-through picture that is only turned by quarter turns and
    // evenly scaled is taken pixel for pixel.
    QImage P;
    bool pixelForPixel = false;
    if (layer.passThrough)
    {
        float rotation = 0.0f;
        float shear = 0.0f;
        Point2 translation;
        Point2 scale;
        f.Mturned.Decompose(rotation, translation, scale, shear);
        const float degrees = rotation * 57.29578f;
        const bool square = std::fabs(degrees) <= 0.0001f ||
                            std::fabs(std::fabs(degrees) - 90.0f) <= 0.0001f ||
                            std::fabs(std::fabs(degrees) - 180.0f) <= 0.0001f;
        if (square && std::fabs(std::fabs(scale.x) - std::fabs(scale.y)) <= 0.0002f &&
            std::fabs(shear) <= 0.0001f)
        {
            QTransform turn;
            turn.translate(S.width() * 0.5, S.height() * 0.5);
            // Rounding removes the tolerated error, so 89.99995 becomes a true quarter turn, and
            // the fast transformation does not blend pixels. Width and height swap at 90 degrees.
            turn.rotate(std::round(-degrees));
            P = S.transformed(turn, Qt::FastTransformation)
                    .mirrored(scale.x < 0.0f, scale.y < 0.0f)
                    .convertToFormat(QImage::Format_ARGB32);
            if (P.isNull())
                throw std::bad_alloc();
            pixelForPixel = true;
        }
    }

    PlaceImageRows(f);

    // 4. Resampling.
    if (!pixelForPixel)
    {
        // Qt applies the left factor first: the bitmap's own transform, then the turn into scan
        // space.
        const QTransform T1 = f.M.ToQTransform() * QTransform().rotateRadians(-angle);
        const Point2 corners[4] = {Point2(0.0f, 0.0f), Point2(float(S.width()), 0.0f),
                                   Point2(float(S.width()), float(S.height())),
                                   Point2(0.0f, float(S.height()))};
        const Rect2 R = MappedBox(f.Mturned, corners);
        const QTransform T2 = T1 * QTransform::fromScale(f.cols / R.width, f.rows / R.height);
        const QTransform paint = GridPlacement(T2, S.width(), S.height());
        // Must come before NewCanvas, whose int conversions need finite sizes in range.
        CheckCanvasSize(f.cols, f.rows);
        P = NewCanvas(f.cols, f.rows, layer.negative);
        Draw(P, S, paint, !layer.passThrough);
    }
    if (P.isNull())
        return;

    // 5. - 6. Marks.
    DitherTables tables;
    InitDitherTables(tables, 1.0f);
    QImage D;
    // Pass-through layers are cut at 128 whatever their mode; otherwise DitherImage gets the
    // scanner's thresholdLevel.
    if (layer.passThrough)
        D = DitherImage(tables, P, DitherMode_Threshold, 128);
    else if (mode == DitherMode_Halftone)
        D = HalftoneImage(tables, P, (float(P.width()) / f.box.width * 25.4f) / layer.cellsPerInch,
                          layer.halftoneAngle);
    else
        D = DitherImage(tables, P, mode, thresholdLevel);
    if (D.isNull())
    {
        // A known mode without a result ran out of memory and fails the scan; an unknown mode adds
        // nothing.
        if (mode >= 0 && mode < DitherMode_Count)
            throw std::bad_alloc();
        return;
    }
    if (layer.negative)
        D.invertPixels();

    // The hack-tone kernel made the image eight times wider; a pass-through
    // layer thresholds instead.
    const bool hacktone = mode == DitherMode_Hacktone && !layer.passThrough;
    const float w = hacktone ? f.pixelWidth / 8.0f : f.pixelWidth;

    // 7. What lies outside the picture or is transparent is never marked.
    if (!hacktone)
    {
        for (int y = 0; y < D.height() && y < P.height(); ++y)
        {
            const QRgb* p = reinterpret_cast<const QRgb*>(P.constScanLine(y));
            uchar* bits = D.scanLine(y);
            // Alpha is the top byte, so the test means alpha below 128. Setting the bit makes the
            // pixel light; hack-tone columns are eighths of a pixel and would not line up with P.
            for (int x = 0; x < D.width() && x < P.width(); ++x)
                if (p[x] < 0x80000000u)
                    bits[x >> 3] = uchar(bits[x >> 3] | (1u << (x & 7)));
        }
    }

    // 8.
    if (captureOnly)
    {
        // Pixels per mm times 1000: 500 columns over 50 mm give 10000 per metre.
        D.setDotsPerMeterX(int(std::trunc(float(D.width()) / f.box.width * 1000.0f)));
        D.setDotsPerMeterY(int(std::trunc(float(D.height()) / f.box.height * 1000.0f)));
        ProcessedImageCapture() = D;
        return;
    }

    // 9.
    const CutSubLayer& sub = layer.SubLayersConst().first();
    if (sub.rampLength > 0.0f && mode == DitherMode_Threshold && !layer.passThrough)
    {
        if (progress)
            progress->SetLabel(
                QCoreApplication::translate("RasterScanner", "Rasterizing 'ramp mode' output..."));
        // The ramp length is passed in whole pixels: 0.55 mm at 0.1 mm per pixel gives 5.
        AddRampImageCrossings(D, bitmap, int(std::trunc(sub.rampLength / w)), f.scanBox.x);
        return;
    }

    // 10. Runs of dark pixels, each over its own pixels of the box (w is
    // one eighth of a pixel on hack-tone layers, whose image is eight times
    // wider).
    const int width = D.width();
    const float left = f.scanBox.x;
    const float power = bitmap->powerScale;
    for (int r = 0; r < D.height(); ++r)
    {
        // crossings is indexed by row, so rows past the last scan line are dropped.
        if (r >= lineCount)
        {
            qDebug() << "boom";
            break;
        }
        QList<ScanCrossing>& line = crossings[size_t(r)];
        line.reserve(line.size() + 2 * qsizetype(width));
        const uchar* bits = D.constScanLine(r);
        // With dark pixels 2 to 4, x is 2 and x1 is 5, and the run covers left + 2w to left + 5w.
        // Pixel x1 is known to be light, so the next search starts after it.
        for (int x = BitRow::Find(bits, 0, width, false); x < width;)
        {
            const int x1 = BitRow::Find(bits, x, width, true);
            line.append({left + float(x) * w, 1, power});
            line.append({left + float(x1) * w, -1, power});
            x = x1 + 1 < width ? BitRow::Find(bits, x1 + 1, width, false) : width;
        }
        line.squeeze();
    }
}

// Like the dithered variant, but keeps 8-bit levels: dot mode adds one crossing per pixel below
// 255, other modes hand each row to AppendGreyRuns.
void RasterScanner::AddGrayImageCrossings(BitmapShape* bitmap)
{
    ImageFrame f;
    if (!PrepareImageFrame(bitmap, f))
        return;
    const CutSetting& layer = *bitmap->layer;
    const QImage& S = f.source;
    float cols = f.cols;
    float rows = f.rows;
    if (layer.passThrough)
    {
        // Pass-through takes one grid pixel per picture pixel; a scan at a quarter turn runs along
        // the picture's columns, so the sides swap.
        cols = float(S.width());
        rows = float(S.height());
        if (std::fabs(std::fabs(angle) - 1.5707964f) < 0.001f)
            std::swap(cols, rows);
    }
    PlaceImageRows(f);

    const QTransform T1 = f.M.ToQTransform() * QTransform().rotateRadians(-angle);
    const QRectF R = T1.mapRect(QRectF(0.0, 0.0, S.width(), S.height()));
    const QTransform paint =
        GridPlacement(QTransform::fromScale(cols / R.width(), rows / R.height()) * T1, S.width(), S.height());
    CheckCanvasSize(cols, rows);
    const QImage P = [&]
    {
        QImage canvas = NewCanvas(cols, rows, layer.negative);
        Draw(canvas, S, paint, !layer.passThrough);
        return canvas;
    }();
    if (P.isNull())
        return;
    QImage G = P.convertToFormat(QImage::Format_Grayscale8);
    if (G.isNull())
        throw std::bad_alloc();
    if (layer.negative)
        G.invertPixels();

    // White parts are travelled at minimum power unless that is 0;
    // transparent parts are skipped.
    const uchar white = uchar(WhiteLevelOf(layer));
    for (int y = 0; y < G.height(); ++y)
    {
        const QRgb* p = reinterpret_cast<const QRgb*>(P.constScanLine(y));
        uchar* g = G.scanLine(y);
        for (int x = 0; x < G.width(); ++x)
        {
            // Transparency is tested first, so those pixels stay 255 even when covered white
            // becomes 254. The limit lets alpha 127 count as covered when the pixel has any
            // colour.
            if (p[x] <= 0x7F000000u)
                g[x] = 255;
            else if (g[x] == 255)
                g[x] = white;
        }
    }

    if (captureOnly)
    {
        ProcessedImageCapture() = G;
        return;
    }

    const float w = f.pixelWidth;
    const int width = G.width();
    const float left = f.scanBox.x;
    const float scale = bitmap->powerScale;
    const bool dots = layer.ditherMode == DitherMode_DotMode;
    for (int r = 0; r < G.height(); ++r)
    {
        if (r >= lineCount)
        {
            qDebug() << "boom";
            break;
        }
        QList<ScanCrossing>& line = crossings[size_t(r)];
        const uchar* g = G.constScanLine(r);
        if (dots)
        {
            // One crossing per dot, with no closing one: pixel 3 at w = 0.1 lies at left + 0.35.
            line.reserve(line.size() + width);
            // A dot burns at the centre of its pixel.
            for (int x = 0; x < width; ++x)
                if (g[x] <= 254)
                    line.append({left + (float(x) + 0.5f) * w, 1, GreyPower(g[x], scale)});
        }
        else
            AppendGreyRuns(line, g, width, w, left, scale);
        line.squeeze();
    }
}
