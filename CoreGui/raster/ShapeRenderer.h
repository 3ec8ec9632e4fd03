#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRect>
#include <QSet>
#include <QTransform>

#include <functional>
#include <vector>

class BitmapShape;
class CutSetting;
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
    // The same image, drawn in horizontal bands side by side on the shared
    // pool: each band an image of the full size clipped to its rows, so that
    // every pixel is drawn as in one image. The outlines of paths and of the
    // plain drawn shapes are flattened there too. A drawing with any other
    // shape (a picture, a text, an array), which only the window's thread
    // may draw, is drawn there whole, inside a call of `onWindow`, which
    // runs what it is given there. The shapes must not change meanwhile,
    // and the outlines of those drawn on the pool must be built before
    // (GetPath), so that the bands only read them.
    void RenderShapesInBands(bool antialias, bool drawBitmapImages,
                             const std::function<void(const std::function<void()>&)>& onWindow);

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
    // When set, RenderShapesInBands takes the shapes on these layers as the
    // hidden ones, rather than asking the layers themselves (which the
    // window may change meanwhile).
    const QSet<const CutSetting*>* hiddenLayers = nullptr;

private:
    // The white image and the render transform for the shapes.
    void BeginRender();
    // The outline DrawOutline draws, in image pixels, hidden or not:
    // line(a, b) for each line, curve(p0, c1, c2, p3) for each cubic; false
    // when the shape has none.
    template <typename Line, typename Curve>
    bool WalkOutline(Shape* shape, QColor& penColour, Line&& line, Curve&& curve) const;
    // About how many lines of the shapes' outlines each row of the image
    // meets, for sharing them out among bands.
    std::vector<double> RowWeights() const;
    // Whether the shape counts as hidden: on one of `hiddenLayers` when
    // they are set, else as it says itself.
    bool HiddenHere(const Shape* shape) const;
    // The pen a band's painter holds.
    struct BandPen
    {
        QColor colour;
        bool set = false;
    };
    // DrawOutline into a painter clipped to `rows`, of the shape's lines
    // only those that may touch them.
    void DrawOutlineRows(QPainter& painter, Shape* shape, const QRect& rows, BandPen& pen,
                         std::vector<QLineF>& lines, QList<QPointF>& flat) const;
};

// Refreshes the project's `thumbnail`: its top-level shapes fitted into a
// 256 x 256 PNG on white, under the current view mirroring. With `pause`,
// drawn a slice at a time, `pause` running between slices; the shapes must
// not change meanwhile.
void RenderProjectThumbnail(Project& project, const std::function<void()>& pause = {}, int sliceMs = 0);
// The same image drawn in bands on the shared pool, what only the window's
// thread may draw handed to `onWindow` (ShapeRenderer::RenderShapesInBands);
// the shapes on the project's `hiddenLayers` are the hidden ones (a copy's,
// as its layers were when it was taken).
void RenderProjectThumbnailInBands(Project& project,
                                   const std::function<void(const std::function<void()>&)>& onWindow);
// Builds what the drawing of RenderProjectThumbnailInBands builds as it goes
// (bounds, outlines; on `onWindow` when a shape needs that thread), so that
// a writer reading the shapes meanwhile meets only built ones.
void PrepareProjectThumbnailInBands(Project& project,
                                    const std::function<void(const std::function<void()>&)>& onWindow);
