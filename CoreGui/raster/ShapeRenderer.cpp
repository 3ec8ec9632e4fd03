#include "CoreGui/raster/ShapeRenderer.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <memory>

void ShapeRenderer::SetSize(int pixelWidth, int pixelHeight)
{
    width = pixelWidth;
    height = pixelHeight;
    image = QImage(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    fillFactor = 0.99f;
}

void ShapeRenderer::SetShapes(const QList<Shape*>& list)
{
    shapes = list;
    bounds = Rect2();
    bool started = false;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const Rect2& b = shape->GetBounds();
        if (started)
            bounds.Unite(b);
        else
            bounds = b;
        started = true;
    }
}

void ShapeRenderer::RenderShapes(bool antialias, bool drawBitmapImages)
{
    RenderShapes(antialias, drawBitmapImages, {}, 0);
}

void ShapeRenderer::RenderShapes(bool antialias, bool drawBitmapImages, const std::function<void()>& pause,
                                 int sliceMs)
{
    if (image.isNull())
        return;
    image.fill(Qt::white);
    centre = Point2(bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f);

    const double sw = bounds.width > 0.0f ? double(width) / bounds.width : HUGE_VAL;
    const double sh = bounds.height > 0.0f ? double(height) / bounds.height : HUGE_VAL;
    double s = std::min(sw, sh);
    if (!std::isfinite(s))
        s = 1.0; // a single point: nothing to fit
    s *= fillFactor;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    renderTransform = QTransform();
    renderTransform.translate(width * 0.5, height * 0.5);
    renderTransform.scale(mirrorX ? -s : s, mirrorY ? s : -s);
    renderTransform.translate(-centre.x, -centre.y);

    QPainter painter(&image);
    if (antialias)
        painter.setRenderHint(QPainter::Antialiasing);
    drawBitmaps = drawBitmapImages;
    QElapsedTimer sinceBreak;
    sinceBreak.start();
    for (Shape* shape : shapes)
    {
        if (shape)
            DrawShape(painter, shape);
        if (pause && sinceBreak.elapsed() >= sliceMs)
        {
            pause();
            sinceBreak.restart();
        }
    }
    painter.end();
}

void ShapeRenderer::DrawShape(QPainter& painter, Shape* shape)
{
    switch (shape->GetType())
    {
    case ShapeType_Group:
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            DrawShape(painter, child);
        break;
    case ShapeType_VirtualArray:
    {
        // Copies made for the drawing only.
        const QList<Shape*> copies = static_cast<ArrayShape*>(shape)->BuildCopies();
        for (Shape* copy : copies)
        {
            std::unique_ptr<Shape> owned(copy);
            DrawShape(painter, copy);
        }
        break;
    }
    case ShapeType_Bitmap:
        if (drawBitmaps)
            DrawBitmap(painter, static_cast<BitmapShape*>(shape));
        else
            DrawOutline(painter, shape);
        break;
    default:
        DrawOutline(painter, shape);
        break;
    }
}

void ShapeRenderer::DrawBitmap(QPainter& painter, BitmapShape* bitmap)
{
    if (bitmap->IsHidden() || !bitmap->GetPath())
        return;
    const QTransform combined = bitmap->GetWorldTransform().ToQTransform() * renderTransform;
    const QTransform previous = painter.transform();
    painter.setTransform(QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * combined);

    // The preview whose resolution suits the drawing scale.
    const QImage* image = bitmap->finalImage.isNull() ? bitmap->GetSourceImage() : &bitmap->finalImage;
    float scale = 1.0f;
    if (image && image->dotsPerMeterX() > 0 && image->dotsPerMeterY() > 0)
    {
        const double sx = std::hypot(combined.m11(), combined.m12());
        const double sy = std::hypot(combined.m21(), combined.m22());
        scale = float(std::min(sx * 1000.0 / image->dotsPerMeterX(), sy * 1000.0 / image->dotsPerMeterY()));
    }
    const QPixmap pixmap = bitmap->GetPreviewPixmap(scale);
    if (!pixmap.isNull())
        painter.drawPixmap(QRectF(0.0, 0.0, bitmap->Width, bitmap->Height), pixmap, QRectF(pixmap.rect()));
    painter.setTransform(previous);
}

void ShapeRenderer::DrawOutline(QPainter& painter, Shape* shape)
{
    if (shape->IsHidden())
        return;
    PathShape* path = shape->GetPath();
    if (!path)
        return;
    const LayerRecord* record = shape->GetCutSettingRecord();
    QColor penColour = record && record->color.isValid() ? record->color : QColor(Qt::black);
    painter.setPen(QPen(penColour, 0));

    const XForm world = shape->GetWorldTransform();
    auto toImage = [&](const Point2& p) { return renderTransform.map(QPointF(world.Map(p).ToQPointF())); };
    QList<QPointF> flat;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        if (prim.start == prim.end)
            continue;
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        if (!prim.IsBezier())
        {
            painter.drawLine(toImage(a.Pos()), toImage(b.Pos()));
            continue;
        }
        flat.clear();
        FlattenBezier(toImage(a.Pos()), toImage(a.OutHandle()), toImage(b.InHandle()), toImage(b.Pos()), 0.5,
                      flat);
        for (qsizetype k = 1; k < flat.size(); ++k)
            painter.drawLine(flat[k - 1], flat[k]);
    }
}

// --- the project's thumbnail ---

void RenderProjectThumbnail(Project& project, const std::function<void()>& pause, int sliceMs)
{
    project.thumbnail.clear();
    QList<Shape*> list;
    for (Shape* shape : MinListRange<Shape>(project.shapes))
        list.append(shape);
    ShapeRenderer renderer;
    renderer.SetSize(256, 256);
    renderer.SetShapes(list);
    renderer.RenderShapes(true, true, pause, sliceMs);
    QBuffer buffer(&project.thumbnail);
    buffer.open(QIODevice::WriteOnly);
    renderer.image.save(&buffer, "PNG");
}
