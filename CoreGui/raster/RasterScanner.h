#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"

#include <QImage>
#include <QList>
#include <QtGlobal>

#include <memory>
#include <vector>

class BitmapShape;
class PathShape;
class ProgressSink;
class Shape;
class SpatialQuery;

// One crossing of a scan line with an outline, in scan space.
struct ScanCrossing
{
    float x = 0.0f;
    qint32 direction = 0; // +1 where the edge runs towards larger scan y
    float power = 1.0f;
};

// One edge of an outline in scan space; lower is the end with the smaller y.
struct ScanEdge
{
    float x0 = 0.0f, y0 = 0.0f; // lower end
    float x1 = 0.0f, y1 = 0.0f; // upper end
    float power = 1.0f;
    qint32 direction = 0;
};

// Turns filled shapes and images into scan lines: the outlines are crossed
// with parallel lines at the scan angle and spacing, the crossings of each
// line paired into burning segments by the even-odd rule, and the segments
// written into one scan path (see ScanPathWriter.h) in burning order: plain
// line by line, by region (flood fills) or as snake runs (galvo flood
// fills). Bitmaps are redrawn into one processed pixel per interval and
// their rows written into the lines directly. One scanner is reused for
// many scans; the caller takes `result` over after each (TakeResult).
class RasterScanner
{
public:
    RasterScanner();
    ~RasterScanner();
    RasterScanner(const RasterScanner&) = delete;
    RasterScanner& operator=(const RasterScanner&) = delete;

    // Scans `shapes` into `result` (an empty path when nothing burns). A scan
    // that fails (memory) leaves `result` null; with `captureOnly` it makes no
    // result. An empty list changes nothing.
    void Run(const QList<Shape*>& shapes, float angleDeg, float interval, float overscan, bool bidirectional,
             bool fillByRegion, float linkDistance);
    // One 3-D slice of a bitmap: the pixels darker than `thresholdLevel`,
    // traced into segments at the angle and interval. Null result: failure.
    void Slice3D(BitmapShape* bitmap, float angleDeg, float interval, bool bidirectional);
    void SetProgress(ProgressSink* sink, int base, int step);
    PathShape* TakeResult();

    // --- steps of a scan ---
    void CollectEdges(Shape* shape, QList<ScanEdge>& edges);
    void AddShapeCrossings(Shape* shape);
    void AddCrossing(float x, qint32 direction, float power, qint32 line);
    void EmitLines(PathShape& out, float lineOffset, bool bidirectional, bool ramp, float rampLength,
                   const SpatialQuery* rampIndex);
    void EmitRampSegment(const Point2& start, const Point2& end, const Point2& lineShiftVector, float power,
                         float rampLength, const SpatialQuery* rampIndex, PathShape& out);
    // Orders (RasterScanOrders.cpp).
    void EmitRegions(float lineOffset, bool bidirectional, bool ramp, float rampLength,
                     const SpatialQuery* rampIndex);
    // The first line cur + dir, cur + 2 dir, ... with a pair, or -1.
    qint32 NextLineWithPairs(qint32 cur, qint32 dir) const;
    // Galvo flood fills: joined zig-zag runs; pairs left over start new runs.
    void SnakeFillOrder(float lineOffset, bool join);
    // The line whose pair centre lies nearest to x, each line stepped over
    // costing `spacing`; stops 50 mm of penalty after the first line found.
    qint32 NearestPairLine(qint32 cur, qint32 dir, float x, float spacing) const;
    // Image lines (RasterImageLines.cpp) and the image ramp and dots
    // (RasterImageRamp.cpp).
    void AddDitheredImageCrossings(BitmapShape* bitmap);
    void AddGrayImageCrossings(BitmapShape* bitmap);
    // `left`: scan-space x of the picture's left edge.
    void AddRampImageCrossings(const QImage& dithered, BitmapShape* bitmap, int rampPixels, float left);
    void EmitDots(PathShape& out, float lineOffset, bool bidirectional);

    // --- settings of the caller ---
    float lineShift = 0.0f;    // mm, reverse-interval line shift (alternating sign)
    float startAdjust = 0.0f;  // mm, reverse-interval start adjust
    float dotHalfWidth = 0.0f; // mm, taken off both ends of every segment
    bool xToolDialect = false;
    PathShape* result = nullptr;      // owned until taken
    bool captureOnly = false;         // hand the processed image of a bitmap to ProcessedImageCapture
    bool galvo = false;               // flood fills in snake order
    ProgressSink* progress = nullptr; // not owned
    int progressBase = 0;
    int progressStep = 1;
    int thresholdLevel = 128; // grey threshold of image dithering and 3-D slices

    // --- state of the current scan ---
    XForm scanTransform;    // world mm to scan space (lines horizontal)
    XForm inverseTransform; // scan space back to world
    Point2 centre;
    bool vertical = false;
    bool horizontal = false;
    float angle = 0.0f; // radians
    float interval = 0.0f;
    float overscan = 0.0f;
    float linkDistance = 0.0f;
    float minY = 1.0e23f;
    float maxY = -1.0e23f;
    float imageLineOffset = 0.0f;
    qint32 firstLine = 0;
    qint32 lastLine = 0;
    qint32 lineCount = 0;
    QList<Shape*> shapes; // not owned
    std::vector<QList<ScanCrossing>> crossings;
    QList<float> lineY;
    Rect2 scanBounds;

private:
    void ClearLines();
    // The index ramp mode measures distances with: every outline, or only
    // the inner ones (`pieces` keeps contours split off for it).
    std::unique_ptr<SpatialQuery> BuildRampIndex(const QList<Shape*>& list, bool outer,
                                                 std::vector<std::unique_ptr<Shape>>& pieces);
    // The power factor of a grey level: 254 gives 0, 0 the full scale.
    static float GreyPower(int level, float powerScale);
    // Appends a crossing pair per run of equal grey levels below 255 of one
    // processed row (pixel x spans left + x * w to left + (x + 1) * w).
    static void AppendGreyRuns(QList<ScanCrossing>& line, const uchar* row, int width, float w, float left,
                               float powerScale);
    // The world point of scan-space x on the line at y; horizontal and
    // vertical scans share the line's world y or x (`axis`) exactly.
    Point2 LinePoint(float x, float y, const Point2& axis) const;
    // The processed canvas of a bitmap (the shared part of both image routes).
    struct ImageFrame;
    bool PrepareImageFrame(BitmapShape* bitmap, ImageFrame& frame);
    // Moves the lines of an image layer so that processed row r lies at the
    // centre of its own row of the picture's box: box top + (r + 1/2) x
    // interval, whatever the float noise of the scan bounds.
    void PlaceImageRows(const ImageFrame& frame);
};

// The processed image of the last capture scan ("Save Processed Bitmap"):
// filled by a scan with captureOnly set, read and reset by the caller.
QImage& ProcessedImageCapture();

// Distance in whole pixels from (x, y) to the nearest light pixel (bit 1) of
// a 1-bit image, or `range` when none lies nearer (and whenever range < 2).
qint32 NearestLightPixelDistance(const QImage& image, int x, int y, int range);
