#pragma once

#include "CoreGui/raster/ImageTarget.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

class BitmapShape;
class PathShape;
class ProgressSink;

// One burn run of a scan line: x from start to end (mm), at a power factor.
struct ScanRun
{
    float start = 0.0f;
    float end = 0.0f;
    float power = 1.0f;
};

// Turns the bitmaps of one image layer into one scan path of horizontal
// lines, one per pixel row, each made of the burn runs of every image the
// line crosses. Where images overlap, a later (upper) image hides the ones
// below it inside its opaque area. One scanner serves one group of images;
// the caller takes the output over (TakeOutput) before destroying it.
class ImageScanner
{
public:
    ImageScanner();
    ~ImageScanner();
    ImageScanner(const ImageScanner&) = delete;
    ImageScanner& operator=(const ImageScanner&) = delete;

    void SetProgress(ProgressSink* sink, int base, int span);
    // Stores the shape's target (replacing an earlier one); any other result
    // leaves the targets as they were.
    TargetResult GenerateTargetImage(BitmapShape* shape, float interval);
    // Scans `images` (lower first) into `output`. angle is the layer's scan
    // angle (0 or 180), pixelSize the line interval in mm. A scan that cannot
    // be made (memory, or a grid too large to allocate) leaves output null;
    // images without a picture add nothing.
    void Scan(const QList<BitmapShape*>& images, float angle, bool mirrorY, float pixelSize, float overscan,
              bool bidirectional);
    void ScanLines(const QList<BitmapShape*>& images, float angle, bool mirrorY, float pixelSize,
                   float overscan, bool bidirectional);
    void EmitLines(qsizetype count, float yOffset, bool bidirectional, float overscan);
    // The output, now the caller's; null when there is none.
    PathShape* TakeOutput();

    float lineShift = 0.0f;             // mm, added to every x; alternates its sign on bidirectional output
    float startShift = 0.0f;            // mm, added to every x
    float dotShrink = 0.0f;             // mm, taken off both ends of every run
    bool xToolDialect = false;          // the move between two lines goes along the previous line's y first
    PathShape* output = nullptr;        // owned
    BitmapShape* failedImage = nullptr; // the image a failed scan could not render
    QHash<BitmapShape*, ImageTarget> targets;
    QList<QList<ScanRun>> lines;
    QList<float> lineY;
    ProgressSink* progress = nullptr; // not owned
    int progressBase = 0;
    int progressSpan = 1;
};
