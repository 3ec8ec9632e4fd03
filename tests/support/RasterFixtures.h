#pragma once

// Images, bitmaps and scan-path readers for the raster tests.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PlanFixtures.h"

#include <QImage>
#include <QList>

#include <memory>

// A uniform image of one grey level.
inline QImage GreyImage(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(uint(level));
    return image;
}

// A grey image from rows of levels; row 0 is the image's first row, which a
// bitmap places at the bottom (the canvas's y axis points up).
inline QImage GreyRows(const QList<QList<int>>& rows)
{
    const int h = int(rows.size());
    const int w = h ? int(rows.first().size()) : 0;
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(rows.at(y).at(x));
    return image;
}

// Pixel of a 1-bit image in the raster code's bit order: pixel x is bit
// x mod 8 of byte x div 8 (read without Qt's pixel functions).
inline bool BitAt(const QImage& image, int x, int y)
{
    return (image.constScanLine(y)[x >> 3] >> (x & 7)) & 1;
}

inline int CountBits(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += BitAt(image, x, y);
    return n;
}

// An image layer in `mode` with one sub-layer; minimum power 0 unless said.
inline std::unique_ptr<CutSetting> MakeImageLayer(DitherMode mode, float dpi = 254.0f)
{
    auto layer = std::make_unique<CutSetting>();
    layer->name = QStringLiteral("C02");
    layer->priority = 2;
    layer->ditherMode = mode;
    layer->dpi = dpi;
    CutSubLayer& sub = layer->SubLayers().first();
    sub.type = CutType_Image;
    sub.interval = 25.4f / dpi;
    sub.minPower = 0.0f;
    sub.overscan = false;
    sub.bidir = false;
    return layer;
}

// A bitmap of `image` with square pixels of `pixelMm`, its lower-left corner
// at `corner`, on `layer`. The image's row 0 lies at the bottom.
inline std::unique_ptr<BitmapShape> MakeBitmap(const QImage& image, float pixelMm, const Point2& corner,
                                               CutSetting* layer)
{
    QImage placed = image;
    const int dpm = int(std::lround(1000.0 / double(pixelMm)));
    placed.setDotsPerMeterX(dpm);
    placed.setDotsPerMeterY(dpm);
    auto bitmap = std::make_unique<BitmapShape>();
    bitmap->StoreImageData = true;
    const bool colour = image.hasAlphaChannel();
    bitmap->SetImage(placed, false, colour, colour);
    bitmap->layer = layer;
    bitmap->SetTransform(XForm::FromTranslation(corner + Point2(bitmap->HalfWidth, bitmap->HalfHeight)));
    return bitmap;
}

// One primitive of a scan path: a burn segment (from != to) or a point.
struct ScanPiece
{
    Point2 from;
    Point2 to;
    float power = 0.0f;
    bool lineStart = false; // the start vertex carries the line-start mark
    bool point = false;     // a primitive from a vertex to itself
};

inline QList<ScanPiece> PiecesOf(const PathShape& path)
{
    QList<ScanPiece> pieces;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& prim = path.Prim(i);
        const PathVertex& a = path.Vertex(prim.start);
        const PathVertex& b = path.Vertex(prim.end);
        pieces.append({a.Pos(), b.Pos(), a.outX, a.smooth, prim.start == prim.end});
    }
    return pieces;
}

inline QList<ScanPiece> SegmentsOf(const PathShape& path)
{
    QList<ScanPiece> segments;
    for (const ScanPiece& piece : PiecesOf(path))
        if (!piece.point)
            segments.append(piece);
    return segments;
}

// An output path as the cut builder hands it to the scanner: closed line
// contours in world millimetres, each vertex's handles holding the power
// factor.
inline PathShape* MakeOutputPath(const QList<QList<Point2>>& contours, CutSetting* layer, float power = 1.0f)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (const QList<Point2>& contour : contours)
    {
        const qint32 first = qint32(path->verts.Count());
        for (const Point2& p : contour)
            path->verts.Append(PathVertex(p));
        const qint32 n = qint32(contour.size());
        for (qint32 i = 0; i < n; ++i)
            path->prims.Append(PathPrim(PrimType_Line, first + i, first + (i + 1) % n));
    }
    return WithPowerHandles(path, power);
}

inline QList<Point2> RectPoints(float x, float y, float w, float h)
{
    return {Point2(x, y), Point2(x + w, y), Point2(x + w, y + h), Point2(x, y + h)};
}

inline PathShape* MakeOutputRect(float x, float y, float w, float h, CutSetting* layer, float power = 1.0f)
{
    return MakeOutputPath({RectPoints(x, y, w, h)}, layer, power);
}
