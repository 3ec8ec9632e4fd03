/*
 * Renders a bitmap shape into a pixel grid at a given scan interval and reduces it by the layer's
 * image mode. MakeImageTarget sizes the grid from the world box of the outline, places the picture
 * in it with GridPlacement, dithers or greys the result, inverts it for negative layers and then
 * separates covered from uncovered pixels in a mask. The inversion must precede the masking, or
 * uncovered pixels would turn dark.
 */
#include "CoreGui/raster/ImageTarget.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/raster/Dither.h"
#include "CoreGui/raster/Halftone.h"
#include "CoreGui/settings/CutSetting.h"

#include <QPainter>

#include <cmath>
#include <new>

namespace
{
constexpr float kMaxGridSide = 32767.0f;
constexpr double kMaxGridPixels = 536870912.0;

inline void SetBit(uchar* row, int x)
{
    // Least significant bit first: x = 10 is bit 2 of byte 1.
    row[x >> 3] = uchar(row[x >> 3] | (1u << (x & 7)));
}

} // namespace

float SnapGridSize(float pixels)
{
    // 99.9995 becomes 100, while 99.99 stays and is later cut to 99 columns.
    const float whole = std::round(pixels);
    return std::fabs(pixels - whole) < 1e-3f ? whole : pixels;
}

QTransform GridPlacement(const QTransform& transform, int w, int h)
{
    // The translation is the right-hand factor, which Qt applies last. A mirrored picture whose
    // box runs from -100 to 0 is moved by 100.
    const QRectF box = transform.mapRect(QRectF(0.0, 0.0, w, h));
    return transform * QTransform::fromTranslate(-box.x(), -box.y());
}

int WhiteLevelOf(const CutSetting& layer)
{
    // The second laser's minimum counts only while the first is off; with both off the level is
    // 254. The list of sublayers must not be empty.
    const CutSubLayer& sub = layer.SubLayersConst().first();
    if (sub.enableLaser1 ? sub.minPower == 0.0f : (sub.enableLaser2 && sub.minPower2 == 0.0f))
        return 255;
    return 254;
}

TargetResult MakeImageTarget(BitmapShape* shape, float interval, ImageTarget& out)
{
    if (!shape || !shape->layer)
        return TargetResult::Empty;
    const CutSetting& layer = *shape->layer;

    // 1. - 3. World frame and grid size.
    const XForm W = shape->GetWorldTransform();
    PathShape* outline = shape->GetPath();
    if (!outline || outline->VertexCount() == 0)
        return TargetResult::Empty;
    Rect2 B(W.Map(outline->Vertex(0).Pos()));
    for (qsizetype i = 1; i < outline->VertexCount(); ++i)
        B.Include(W.Map(outline->Vertex(i).Pos()));
    const float cols = SnapGridSize(B.width / interval);
    const float rows = SnapGridSize(B.height / interval);
    // Negated so that NaN is refused too; an interval of 0 ends here as well, before any
    // conversion to int.
    if (!(cols <= kMaxGridSide) || !(rows <= kMaxGridSide) ||
        double(std::trunc(cols)) * double(std::trunc(rows)) >= kMaxGridPixels)
        return TargetResult::TooLarge;

    // 4. The picture.
    const QImage I = shape->GetAdjustedImage();
    if (I.isNull())
        return TargetResult::Empty;
    const int gridW = int(cols);
    const int gridH = int(rows);
    if (gridW <= 0 || gridH <= 0)
        return TargetResult::Empty;

    // 5. - 6. Only W's rotation, shear and mirroring place the picture; it
    // is moved to the grid's origin.
    const QTransform Q = W.ToQTransform();
    Rect2 R(W.Map(Point2(0.0f, 0.0f)));
    R.Include(W.Map(Point2(float(I.width()), 0.0f)));
    R.Include(W.Map(Point2(float(I.width()), float(I.height()))));
    R.Include(W.Map(Point2(0.0f, float(I.height()))));
    // Stretches the picture's mapped box to the grid: a box 50 mm wide on 500 columns gets a scale
    // of 10.
    const qreal sx = qreal(cols) / qreal(R.width);
    const qreal sy = qreal(rows) / qreal(R.height);
    const QTransform M = GridPlacement(Q * QTransform::fromScale(sx, sy), I.width(), I.height());

    // 7. - 9. Render.
    QImage T(gridW, gridH, QImage::Format_ARGB32);
    if (T.isNull())
        return TargetResult::OutOfMemory;
    // Negative layers start black because the later inversion turns that background white.
    T.fill(layer.negative ? qRgba(0, 0, 0, 0) : qRgba(255, 255, 255, 0));
    {
        QPainter painter(&T);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !layer.passThrough);
        painter.setTransform(M);
        painter.drawImage(0, 0, I);
    }

    // 10. - 12. The image mode.
    DitherTables tables;
    InitDitherTables(tables, 1.0f);
    const int mode = layer.ditherMode;
    QImage result;
    if (mode == DitherMode_Halftone)
    {
        // Pixels per mm times 25.4 are pixels per inch: 254 of them at 50 cells per inch give
        // cells of 5.08 pixels.
        const float cellSize = (float(T.width()) / B.width) * 25.4f / layer.cellsPerInch;
        result = HalftoneImage(tables, T, cellSize, layer.halftoneAngle);
    }
    else if (mode == DitherMode_Grayscale || mode == DitherMode_3DSlice)
        result = T.convertToFormat(QImage::Format_Grayscale8);
    else
        result = DitherImage(tables, T, mode, 128);
    if (result.isNull())
        return mode >= 0 && mode < DitherMode_Count ? TargetResult::OutOfMemory : TargetResult::Empty;
    if (layer.negative)
        result.invertPixels();

    // 13. - 14. Mask and transparency.
    QImage mask(result.width(), result.height(), QImage::Format_MonoLSB);
    if (mask.isNull())
        return TargetResult::OutOfMemory;
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    if (mode != DitherMode_Hacktone)
    {
        const bool grey = mode == DitherMode_Grayscale || mode == DitherMode_3DSlice;
        const bool rendered = mode == DitherMode_DotMode;
        const uchar white = uchar(WhiteLevelOf(layer));
        const int w = std::min(result.width(), T.width());
        const int h = std::min(result.height(), T.height());
        for (int y = 0; y < h; ++y)
        {
            const QRgb* t = reinterpret_cast<const QRgb*>(T.constScanLine(y));
            uchar* r = result.scanLine(y);
            uchar* m = mask.scanLine(y);
            for (int x = 0; x < w; ++x)
            {
                const int a = qAlpha(t[x]);
                if (grey)
                {
                    // The same as testing the whole pixel for more than 0x7F000000: alpha 127
                    // counts only with some colour.
                    const bool covered = a > 127 || (a == 127 && (t[x] & 0x00FFFFFFu) != 0);
                    if (covered)
                    {
                        SetBit(m, x);
                        // Uncovered pixels take 255 and covered white takes the layer's white
                        // level, so the two differ when that is 254.
                        if (r[x] == 255)
                            r[x] = white;
                    }
                    else
                        r[x] = 255;
                }
                else if (a < 128)
                {
                    // Dot mode keeps 32-bit pixels, so the whole pixel is written instead of one
                    // bit.
                    if (rendered)
                        reinterpret_cast<QRgb*>(r)[x] = qRgba(255, 255, 255, 0);
                    else
                        SetBit(r, x);
                }
                else
                    SetBit(m, x);
            }
        }
    }

    // 15.
    out.shape = shape;
    out.image = result;
    out.mask = mask;
    out.bounds = B;
    return TargetResult::Made;
}
