#pragma once

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QTransform>
#include <QtGlobal>

class BitmapShape;
class CutSetting;
class Shape;

// Settings and working state of one render of shapes into a bitmap ("Convert
// to Bitmap" and its previews). The first four fields are settings.
struct BitmapRenderSettings
{
    enum Style : qint32
    {
        Style_Outlines = 0,
        Style_Filled = 1,  // silhouettes of every closed shape
        Style_ByLayer = 2, // fills, lines and images as their layers treat them
    };

    // Images above this many pixels use a 16-bit format (half the memory).
    static constexpr qint64 MaxFullColourPixels = 16777216;

    qint32 dotsPerInch = 254;
    qint32 useLayerColours = 0;
    qint32 style = Style_Outlines;
    QColor colour{127, 127, 127, 255};

    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    QTransform inverseRender;
    QTransform render; // world millimetres to image pixels, y down
    QTransform current;
    Rect2 bounds;    // of the shapes, world millimetres
    Rect2 worldRect; // covered by the image
    Rect2 imageRect; // (0, 0, width, height)
    float toleranceSq = 1.0f;

    // The by-layer style's shapes with their world transforms, one bucket
    // per layer, in ascending layer priority.
    struct LayerBucket
    {
        // Set in a shape's flags when it was reached through a group or an
        // array copy.
        static constexpr quint32 Nested = 2;

        CutSetting* layer = nullptr;
        QList<QPair<Shape*, XForm>> shapes;
        QList<quint32> flags; // one per shape
    };
    QList<LayerBucket> layers;
    QList<QPointF> points; // pending polyline

    // Reset by every render; process-wide and unguarded (GUI thread).
    static qint64 pointsDrawn;
    static qint64 shapesDrawn;

    // Size, transforms and tolerance from the bounds.
    void Prepare();
};

// The shapes drawn into a new image at the settings' resolution, the top of
// the design in row 0 (unless the device view is mirrored). Null, with the
// log line "Unable to create bitmap buffer", when the image cannot be made.
QImage RenderShapesToBitmap(BitmapRenderSettings& settings, const QList<Shape*>& shapes);
// The rendered image as a new bitmap shape (owned by the caller) on image
// layer `layerIndex`, with its bounds starting where the shapes' start.
BitmapShape* ConvertShapesToBitmap(BitmapRenderSettings& settings, const QList<Shape*>& shapes,
                                   int layerIndex);
// Files every drawable shape (groups entered, virtual-array copies
// expanded) with its world transform into the settings' layer buckets.
void CollectLayerBuckets(BitmapRenderSettings& settings, const QList<Shape*>& shapes, const XForm& parent,
                         int depth);
