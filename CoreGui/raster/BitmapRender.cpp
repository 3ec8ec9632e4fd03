/*
 * Draws a list of shapes into a new QImage and can wrap that image in a new bitmap shape. A render
 * takes the bounds of the shapes, lets Prepare derive image size and transforms from them, and
 * then lets Renderer either walk the shape tree in list order (outline style) or file the shapes
 * by layer first and paint layer by layer. The settings object doubles as working memory:
 * `current` must hold the transform of the shape before a path or picture is drawn, and `points`
 * collects the polyline under way until it is flushed. Groups and virtual arrays leave no marks of
 * their own; they only pass transforms down to what they contain.
 */
#include "CoreGui/raster/BitmapRender.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QBuffer>
#include <QDebug>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

qint64 BitmapRenderSettings::pointsDrawn = 0;
qint64 BitmapRenderSettings::shapesDrawn = 0;

namespace
{
// Groups nested deeper than this are not entered.
constexpr int MaxGroupDepth = 256;

// The cast is unchecked, so the caller must have tested for ShapeType_Group. The list holds plain
// pointers and takes no ownership.
QList<Shape*> ChildrenOf(Shape* group)
{
    QList<Shape*> children;
    for (Shape* child : static_cast<GroupShape*>(group)->Children())
        children.append(child);
    return children;
}

// Every copy of an array but the first, which is the sources' own place.
QList<XForm> FurtherCopies(ArrayShape* array)
{
    array->Regenerate(false);
    QList<XForm> copies;
    for (const QList<XForm>& row : array->GetCopyTransforms())
        copies.append(row);
    // Two rows of three transforms are joined into six, of which five are returned. The test is
    // needed because removeFirst must not be called on an empty list.
    if (!copies.isEmpty())
        copies.removeFirst();
    return copies;
}

// The layer's colour is used when it is switched on, the shape has a layer record and the record's
// colour is valid; in the other cases the single colour of the settings applies.
QColor LayerColour(const BitmapRenderSettings& settings, const Shape* shape)
{
    const LayerRecord* record = shape->GetCutSettingRecord();
    if (settings.useLayerColours && record && record->color.isValid())
        return record->color;
    return settings.colour;
}

class Renderer
{
public:
    // Settings, painter and list are kept by reference and must outlive the renderer.
    Renderer(BitmapRenderSettings& s, QPainter& p, const QList<Shape*>& list)
        : settings(s), painter(p), drawn(list)
    {
    }

    void DrawShapeOutlines(const QList<Shape*>& shapes, const XForm& parent, int depth);
    void DrawShapesByLayer(const QList<Shape*>& shapes);

private:
    void DrawOne(Shape* shape, const XForm& parent, int depth);
    void DrawPathOutline(Shape* shape);
    void DrawBitmap(BitmapShape* bitmap);
    void FlattenCurveForOutline(const QPointF& p0, const QPointF& c1, const QPointF& c2, const QPointF& p3);
    void FlushPolyline();
    // In a QTransform product the left factor acts first, so a point goes from shape to world and
    // then from world to pixels. Swapping the factors would apply the pixel scale before the
    // shape's own placement.
    void SetCurrent(const XForm& xf) { settings.current = xf.ToQTransform() * settings.render; }

    BitmapRenderSettings& settings;
    QPainter& painter;
    const QList<Shape*>& drawn; // the list being rendered
};

void Renderer::DrawShapeOutlines(const QList<Shape*>& shapes, const XForm& parent, int depth)
{
    for (Shape* shape : shapes)
        if (shape)
            DrawOne(shape, parent, depth);
}

void Renderer::DrawOne(Shape* shape, const XForm& parent, int depth)
{
    const XForm xf = shape->transform * parent;
    switch (shape->GetType())
    {
    case ShapeType_Group:
        // The top level has depth 0, so groups at depths 0 to 255 are entered and one at depth 256
        // is passed over, which bounds the recursion.
        if (depth < MaxGroupDepth)
            DrawShapeOutlines(ChildrenOf(shape), xf, depth + 1);
        break;
    case ShapeType_VirtualArray:
    {
        // The members that are drawn themselves, again at every further copy.
        auto* array = static_cast<ArrayShape*>(shape);
        // The copy transform is applied after the parent's, outside the member's own transform.
        // Sources that are not in the list being rendered are not repeated, and neither are
        // members that are virtual arrays themselves.
        for (const XForm& copy : FurtherCopies(array))
            for (Shape* member : array->GetSources())
                if (member && member->GetType() != ShapeType_VirtualArray && drawn.contains(member))
                    DrawOne(member, parent * copy, depth + 1);
        break;
    }
    case ShapeType_Bitmap:
        SetCurrent(xf);
        // Counted before DrawBitmap looks at visibility, so a hidden bitmap raises the count too.
        ++BitmapRenderSettings::shapesDrawn;
        DrawBitmap(static_cast<BitmapShape*>(shape));
        break;
    default:
        SetCurrent(xf);
        ++BitmapRenderSettings::shapesDrawn;
        DrawPathOutline(shape);
        break;
    }
}

// Draws the pending points as one open polyline and empties the list, so the next outline starts
// with nothing left over. On an empty list it does nothing.
void Renderer::FlushPolyline()
{
    if (!settings.points.isEmpty())
    {
        painter.drawPolyline(settings.points.constData(), int(settings.points.size()));
        BitmapRenderSettings::pointsDrawn += settings.points.size();
    }
    settings.points.clear();
}

void Renderer::FlattenCurveForOutline(const QPointF& p0, const QPointF& c1, const QPointF& c2,
                                      const QPointF& p3)
{
    // A Bezier curve stays within the hull of its control points, so a box around them that misses
    // the image proves the curve invisible without flattening it.
    Rect2 box{Point2(p0)};
    box.Include(Point2(c1));
    box.Include(Point2(c2));
    box.Include(Point2(p3));
    if (box.Intersects(settings.imageRect))
    {
        settings.points.append(p0);
        SubdivideCurveMidpoints(p0, c1, c2, p3, settings.toleranceSq, true, settings.points);
    }
    else
    {
        // A curve that cannot be seen breaks the line.
        FlushPolyline();
    }
    // Added in both cases: it ends a visible curve, and after a hidden one it is the starting
    // point of the next polyline.
    settings.points.append(p3);
}

// Joins primitives that follow one another by vertex index into one polyline. Primitives 0-1, 1-2
// and 5-6 give two polylines, 0-1-2 and 5-6. Points are mapped to pixels here, so the painter
// itself must be at its identity transform.
void Renderer::DrawPathOutline(Shape* shape)
{
    PathShape* outline = shape->GetPath();
    if (!outline)
        return;
    // Yellow marks a shape without a layer. Visibility is asked just for shapes that have one.
    QColor pen(255, 255, 0);
    if (shape->layer)
    {
        if (shape->IsHidden())
            return;
        pen = LayerColour(settings, shape);
    }
    painter.setPen(QPen(pen));
    painter.setBrush(Qt::NoBrush);

    const QTransform& m = settings.current;
    // No valid start index equals -1, so the first usable primitive opens a polyline even when
    // primitive 0 was skipped for a bad index.
    qint32 previousEnd = -1;
    for (qsizetype i = 0; i < outline->PrimCount(); ++i)
    {
        const PathPrim& prim = outline->Prim(i);
        if (prim.start < 0 || prim.end < 0 || prim.start >= outline->VertexCount() ||
            prim.end >= outline->VertexCount())
            continue;
        if (i == 0 || prim.start != previousEnd)
        {
            FlushPolyline();
            settings.points.append(m.map(outline->Vertex(prim.start).Pos().ToQPointF()));
        }
        Point2 ctl[4];
        if (outline->GetPrimBezier(i, ctl))
            FlattenCurveForOutline(m.map(ctl[0].ToQPointF()), m.map(ctl[1].ToQPointF()),
                                   m.map(ctl[2].ToQPointF()), m.map(ctl[3].ToQPointF()));
        else
            settings.points.append(m.map(outline->Vertex(prim.end).Pos().ToQPointF()));
        previousEnd = prim.end;
    }
    FlushPolyline();
}

void Renderer::DrawBitmap(BitmapShape* bitmap)
{
    if (!bitmap->GetPath() || bitmap->IsHidden())
        return;
    const QPixmap picture = bitmap->GetPreviewPixmap(1.0f);
    if (picture.isNull())
        return;
    // The picture is placed through the painter's transform, while outlines arrive already mapped
    // to pixels. Without the restore, later outlines would be transformed twice.
    painter.save();
    // The picture is centred on the shape's origin: its corner (0, 0) is first moved to minus half
    // the size, then the shape's transform to pixels applies. The target rectangle is in shape
    // units and the source rectangle in pixels, so the preview may have its own resolution.
    painter.setTransform(QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) *
                         settings.current);
    painter.setOpacity(1.0);
    painter.drawPixmap(QRectF(0.0, 0.0, bitmap->Width, bitmap->Height), picture, QRectF(picture.rect()));
    painter.restore();
}

void Renderer::DrawShapesByLayer(const QList<Shape*>& shapes)
{
    // Collecting appends to buckets that exist already; without the clear a second render with the
    // same settings would draw the earlier shapes again.
    settings.layers.clear();
    CollectLayerBuckets(settings, shapes, XForm(), 0);
    // Buckets come in ascending priority, so a layer of higher priority paints over the lower
    // ones. Within a bucket the fill goes first, then lines, then pictures.
    for (const BitmapRenderSettings::LayerBucket& bucket : std::as_const(settings.layers))
    {
        CutSetting* cs = bucket.layer;
        auto outlines = [&]()
        {
            for (const auto& entry : bucket.shapes)
            {
                SetCurrent(entry.second);
                DrawPathOutline(entry.first);
            }
        };
        if ((settings.style == BitmapRenderSettings::Style_Filled && !cs->IsImage()) || cs->HasFill())
        {
            // The closed shapes of a layer share one path, and QPainterPath fills by the odd-even
            // rule unless told otherwise, so a contour inside another of the same layer becomes a
            // hole. Filling them one by one would cover it.
            QPainterPath area;
            for (const auto& entry : bucket.shapes)
            {
                Shape* shape = entry.first;
                if (!shape->IsClosed() || shape->IsHidden())
                    continue;
                PathShape* outline = shape->GetPath();
                if (!outline)
                    continue;
                SetCurrent(entry.second);
                BitmapRenderSettings::pointsDrawn += AppendOutlineToPainterPath(
                    area, *outline, settings.current, settings.imageRect, settings.toleranceSq);
            }
            const LayerRecord* record = cs->layer;
            const bool own = settings.useLayerColours && record && record->color.isValid();
            painter.setPen(Qt::NoPen);
            painter.setBrush(own ? record->color : settings.colour);
            painter.drawPath(area);
            painter.setBrush(Qt::NoBrush);
            if (cs->HasFill())
                outlines();
        }
        if (settings.style != BitmapRenderSettings::Style_Filled && cs->HasLine())
            outlines();
        if (cs->IsImage())
        {
            for (const auto& entry : bucket.shapes)
            {
                // An image layer can hold other shapes as well, and the cast below is valid for
                // bitmaps alone.
                if (entry.first->GetType() != ShapeType_Bitmap)
                    continue;
                SetCurrent(entry.second);
                DrawBitmap(static_cast<BitmapShape*>(entry.first));
            }
        }
    }
}

// Puts a shape into the bucket of its layer, making the bucket when the layer is new. Shapes
// without a layer or a path are left out, so the drawing code can use the bucket's layer
// unchecked. `shapes` and `flags` grow together and stay parallel.
void FileShape(BitmapRenderSettings& settings, Shape* shape, const XForm& xf, int depth)
{
    CutSetting* layer = shape->layer;
    if (!layer || !shape->GetPath())
        return;
    const quint32 flags = depth > 0 ? BitmapRenderSettings::LayerBucket::Nested : 0u;
    for (BitmapRenderSettings::LayerBucket& bucket : settings.layers)
    {
        if (bucket.layer == layer)
        {
            bucket.shapes.append(qMakePair(shape, xf));
            bucket.flags.append(flags);
            return;
        }
    }
    // Ascending priority; a new layer of equal priority goes after the others.
    qsizetype at = settings.layers.size();
    // With priorities 1, 3, 3, 5 a new layer of priority 3 goes in at index 3, before the 5. When
    // no bucket has a higher priority, `at` keeps the list size and the bucket goes last.
    for (qsizetype i = 0; i < settings.layers.size(); ++i)
    {
        if (settings.layers.at(i).layer->priority > layer->priority)
        {
            at = i;
            break;
        }
    }
    BitmapRenderSettings::LayerBucket bucket;
    bucket.layer = layer;
    bucket.shapes.append(qMakePair(shape, xf));
    bucket.flags.append(flags);
    settings.layers.insert(at, bucket);
}

// `shapes` narrows to the children as the recursion descends, while `drawn` stays the top-level
// list that decides which array sources are repeated.
void CollectInto(BitmapRenderSettings& settings, const QList<Shape*>& shapes, const QList<Shape*>& drawn,
                 const XForm& parent, int depth)
{
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const XForm xf = shape->transform * parent;
        if (shape->GetType() == ShapeType_Group)
        {
            if (depth < MaxGroupDepth)
                CollectInto(settings, ChildrenOf(shape), drawn, xf, depth + 1);
        }
        else if (shape->GetType() == ShapeType_VirtualArray)
        {
            auto* array = static_cast<ArrayShape*>(shape);
            for (const XForm& copy : FurtherCopies(array))
                for (Shape* member : array->GetSources())
                    if (member && drawn.contains(member))
                        CollectInto(settings, {member}, drawn, parent * copy, depth + 1);
        }
        else
        {
            FileShape(settings, shape, xf, depth);
        }
    }
}
} // namespace

// Needs `bounds` and `dotsPerInch` to be set. At 254 dots per inch `p` is 10 pixels per
// millimetre, so bounds of 50.02 by 20 give an image of 501 by 200.
void BitmapRenderSettings::Prepare()
{
    const double p = double(dotsPerInch) / 25.4;
    const float tolerance = DisplayTolerance();
    toleranceSq = tolerance * tolerance;
    imageWidth = float(std::ceil(double(bounds.width) * p));
    imageHeight = float(std::ceil(double(bounds.height) * p));

    // Rounding up makes the two axis scales differ slightly, here about 10.016 and 10; the smaller
    // one fits the design on both axes without distortion. An axis without extent yields infinity
    // and leaves the choice to the other, and with neither usable `p` is taken.
    const double sw = bounds.width > 0.0f ? double(imageWidth) / double(bounds.width) : HUGE_VAL;
    const double sh = bounds.height > 0.0f ? double(imageHeight) / double(bounds.height) : HUGE_VAL;
    double s = std::min(sw, sh);
    if (!std::isfinite(s))
        s = p;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const Point2 centre = bounds.Center();
    // Each QTransform call acts before those already made, so read these upward: centre to origin,
    // scale, then origin to image centre. The negative y scale turns world y up into rows down.
    // For bounds (0, 0) to (50, 20) at scale 10, world (0, 20) becomes (-25, 10), then (-250,
    // -100), then pixel (0, 0).
    render = QTransform();
    render.translate(double(imageWidth) * 0.5, double(imageHeight) * 0.5);
    render.scale(mirrorX ? -s : s, mirrorY ? s : -s);
    render.translate(-double(centre.x), -double(centre.y));
    inverseRender = render.inverted();
    worldRect = Rect2(Point2(inverseRender.map(QPointF(0.0, 0.0))),
                      Point2(inverseRender.map(QPointF(imageWidth, imageHeight))));
    imageRect = Rect2(0.0f, 0.0f, imageWidth, imageHeight);
}

void CollectLayerBuckets(BitmapRenderSettings& settings, const QList<Shape*>& shapes, const XForm& parent,
                         int depth)
{
    CollectInto(settings, shapes, shapes, parent, depth);
}

QImage RenderShapesToBitmap(BitmapRenderSettings& settings, const QList<Shape*>& shapes)
{
    // Prepare reads the bounds, so they must be replaced before it runs; a value set by the caller
    // is lost.
    settings.bounds = GetShapeListBounds(shapes);
    BitmapRenderSettings::pointsDrawn = 0;
    BitmapRenderSettings::shapesDrawn = 0;
    settings.Prepare();

    const double w = double(settings.imageWidth);
    const double h = double(settings.imageHeight);
    QImage image;
    // The comparisons are made in double and fail for NaN; the upper limit keeps the conversions
    // to int defined. A rejected size leaves the image null and shares the exit of a failed
    // allocation.
    if (w >= 1.0 && h >= 1.0 && w <= 1.0e9 && h <= 1.0e9)
    {
        const QImage::Format format = w * h <= double(BitmapRenderSettings::MaxFullColourPixels)
                                          ? QImage::Format_ARGB32
                                          : QImage::Format_ARGB4444_Premultiplied;
        image = QImage(int(w), int(h), format);
    }
    if (image.isNull())
    {
        qDebug() << "Unable to create bitmap buffer";
        return QImage();
    }
    // Fully transparent, but with white colour channels in the 32-bit format, so a reader that
    // ignores alpha sees a white ground instead of black.
    image.fill(QColor(255, 255, 255, 0));
    // Inches to metres: 254 dots per inch give 10000.0003, cut to 10000 dots per metre.
    const int dpm = int(std::trunc(double(settings.dotsPerInch) * 39.37008));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Renderer renderer(settings, painter, shapes);
    if (settings.style == BitmapRenderSettings::Style_Outlines)
        renderer.DrawShapeOutlines(shapes, XForm(), 0);
    else
        renderer.DrawShapesByLayer(shapes);
    painter.end();
    return image;
}

BitmapShape* ConvertShapesToBitmap(BitmapRenderSettings& settings, const QList<Shape*>& shapes,
                                   int layerIndex)
{
    const QImage image = RenderShapesToBitmap(settings, shapes);
    if (image.isNull())
        return nullptr;
    // The picture passes through PNG bytes in memory because the new shape is loaded from encoded
    // data. The inner block ends the buffer's life before the bytes are read.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return nullptr;
    }
    auto* bitmap = new BitmapShape;
    bitmap->layer = GetCutSetting(layerIndex, true);
    bitmap->SetStoreImageData(true, false);
    // The picture has the top of the design in row 0: it is turned to the
    // canvas orientation like an image read from a file.
    if (!bitmap->LoadFromData(png, true))
    {
        delete bitmap;
        return nullptr;
    }
    const Rect2& placed = bitmap->GetBounds();
    // Moves the shape by the difference of the two starting corners: loaded at x 12 with the
    // design starting at x 5, it shifts by -7.
    bitmap->Translate(Point2(settings.bounds.x - placed.x, settings.bounds.y - placed.y));
    return bitmap;
}
