#pragma once

#include "CoreGui/foundation/Rect2.h"

#include <QImage>
#include <QTransform>
#include <QtGlobal>

class BitmapShape;
class CutSetting;

// A bitmap turned into the scan grid of its layer: one pixel per scan
// interval, put through the layer's image mode, inverted on negative layers,
// with a mask of the pixels the picture covers.
struct ImageTarget
{
    BitmapShape* shape = nullptr; // not owned
    // 1-bit (Format_MonoLSB, bit 1 light) for modes 0 to 8, 8-bit grey for 9
    // and 10, the rendered 32-bit image for 11 (transparent pixels white with
    // alpha 0), 1-bit and 8 times as wide for 12.
    QImage image;
    QImage mask;  // 1-bit, image's size; bit 1 = covered (all 0 in mode 12)
    Rect2 bounds; // world bounds of the shape's outline, mm
    qint32 firstRow = 0;
    qint32 lastRow = 0;
};

enum class TargetResult
{
    Made,
    Empty,       // nothing to scan: no picture or no layer
    TooLarge,    // the grid would be wider or taller than 32767 pixels, or hold 2^29 or more
    OutOfMemory, // an image could not be allocated
};

// Renders `shape` into a target at `interval` mm per pixel. Only Made fills
// `out`.
TargetResult MakeImageTarget(BitmapShape* shape, float interval, ImageTarget& out);

// A grid size in pixels: sizes within a thousandth of a pixel of a whole
// number are that number (the world bounds carry float error, and a picture
// would otherwise lose its last row or column).
float SnapGridSize(float pixels);

// The painter transform that draws a w x h picture through `transform` into
// its grid: moved so that the picture's box starts exactly at the grid's
// origin. (Qt's true matrix aligns the box to whole pixels, which shifts a
// turned or mirrored picture by up to a pixel.)
QTransform GridPlacement(const QTransform& transform, int w, int h);

// Grey level white pixels of grey-scale layers get: 255 (skipped) when the
// laser in use has minimum power 0, else 254 (travelled at minimum power).
int WhiteLevelOf(const CutSetting& layer);
