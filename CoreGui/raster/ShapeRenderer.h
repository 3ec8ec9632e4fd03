#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QTransform>

#include <functional>

class BitmapShape;
class Project;
class QPainter;
class Shape;

// Draws a list of shapes, fitted and centred, into an image on a white
// background: project thumbnails, job previews, controller previews.
// Construct, SetSize, SetShapes, RenderShapes, then read `image`. The shapes
// are not owned and must outlive the render.
class ShapeRenderer
{
public:
    ShapeRenderer() = default;

    // A new premultiplied ARGB image of that size; the drawing may fill 99 %
    // of it.
    void SetSize(int pixelWidth, int pixelHeight);
    void SetShapes(const QList<Shape*>& list);
    // World y points up unless the device preview is mirrored.
    void RenderShapes(bool antialias, bool drawBitmapImages);
    // The same, with `pause` run between shapes once `sliceMs` of drawing
    // have passed since it last ran; the shapes must not change meanwhile.
    void RenderShapes(bool antialias, bool drawBitmapImages, const std::function<void()>& pause, int sliceMs);

    // One shape through the render transform: groups and arrays by their
    // contents, bitmaps as their picture (as outlines without `drawBitmaps`),
    // everything else as its outline in its layer's colour. Hidden shapes
    // draw nothing.
    void DrawShape(QPainter& painter, Shape* shape);
    void DrawOutline(QPainter& painter, Shape* shape);
    void DrawBitmap(QPainter& painter, BitmapShape* bitmap);

    QList<Shape*> shapes;
    int width = 0;
    int height = 0;
    QImage image;
    Rect2 bounds;
    Point2 centre;
    float fillFactor = 0.99f;
    bool drawBitmaps = false;
    QColor colour;
    QTransform spare;
    QTransform renderTransform;
};

// Refreshes the project's `thumbnail`: its top-level shapes fitted into a
// 256 x 256 PNG on white, under the current view mirroring. With `pause`,
// drawn a slice at a time, `pause` running between slices; the shapes must
// not change meanwhile.
void RenderProjectThumbnail(Project& project, const std::function<void()>& pause = {}, int sliceMs = 0);
