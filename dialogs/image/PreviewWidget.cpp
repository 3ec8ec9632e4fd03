/*
 * Draws shapes into a cached image in time-limited slices and copies that image to the widget on
 * each paint. SetShapes measures the list and counts the drawing steps; paintEvent resumes from
 * the saved shape and primitive indices, and the timer asks for further paints until the count is
 * reached. Anything that changes the view or the look of the paths calls RestartDrawing, which
 * makes the next paint clear the cache. Mouse and wheel input edit the centre, zoom or drag
 * rectangle, and UpdateViewTransform turns centre and zoom into the matrix used for both drawing
 * and hit testing.
 */
#include "dialogs/image/PreviewWidget.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
// Fitted content takes 92% of the tighter widget side, which leaves a margin. The header gives
// m_zoom the same starting value.
constexpr float kFitZoom = 0.92f;
constexpr float kMinZoom = 0.001f;
constexpr float kMaxZoom = 5000.0f;

// Makes a side usable as a divisor: zero, negative, infinite and NaN sizes become 1, so a
// perfectly flat or empty box still gets a scale.
float SideOrOne(float v)
{
    return v > 0.0f && std::isfinite(v) ? v : 1.0f;
}
} // namespace

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PreviewWidget"));
    resize(400, 300);
    setWindowTitle(tr("Preview"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const Core_Theme& theme = GetCoreServices().theme;
    background = theme.GetLayerColor(62);
    pathColor = theme.GetLayerColor(63);
    if (!background.isValid())
        background = Qt::white;
    if (!pathColor.isValid())
        pathColor = Qt::black;
    // This tick drives the slices: each one requests a paint while points remain to be drawn.
    m_timer = startTimer(100, Qt::CoarseTimer);
    UpdateViewTransform();
}

// SetShapes uses this for the total and paintEvent for the drawing, so both must get the same
// answer. After changing countAllPaths or a layer's passes, call SetShapes again to renew the
// total. A path with no layer, or a layer without sub-layers, counts; otherwise the first
// sub-layer needs at least one pass.
bool PreviewWidget::Counts(Shape* shape) const
{
    if (!shape || shape->GetType() != ShapeType_Path)
        return false;
    if (countAllPaths || !shape->layer || shape->layer->SubLayerCount() == 0)
        return true;
    return shape->layer->SubLayersConst().at(0).numPasses >= 1;
}

// Restarts the drawing but requests no paint itself; the next timer tick does. The bounds take in
// each non-null shape, including those that do not count, while the point total covers counted
// paths alone.
void PreviewWidget::SetShapes(const QList<Shape*>* shapes, bool reset)
{
    m_shapes = shapes;
    RestartDrawing();
    bool any = false;
    Rect2 box;
    m_totalPoints = 0;
    Point2 last(0.0f, 0.0f);
    if (shapes)
    {
        for (Shape* shape : *shapes)
        {
            if (!shape)
                continue;
            const Rect2 b = shape->GetBounds();
            if (!any)
                box = b;
            else
                box.Unite(b);
            any = true;
            if (!Counts(shape))
                continue;
            auto* path = static_cast<PathShape*>(shape);
            for (qsizetype i = 0; i < path->PrimCount(); ++i)
            {
                const PathPrim& prim = path->Prim(i);
                // One point is a jump to a new start or a primitive with distinct ends. A closed
                // square of four lines starting at (10, 10) gives 1 jump + 4 lines = 5; starting
                // at (0, 0) it gives 4, because the pen begins at the origin.
                const Point2 start = path->Vertex(prim.start).Pos();
                if (start.x != last.x || start.y != last.y)
                    ++m_totalPoints;
                if (prim.start != prim.end)
                {
                    ++m_totalPoints;
                    last = path->Vertex(prim.end).Pos();
                }
            }
        }
    }
    m_bounds = any ? box : Rect2(0, 0, 100, 100);
    // Without reset the user's zoom and pan survive a new list. Until a list with a real shape has
    // arrived, each call fits again, so the placeholder 100 x 100 box does not become the lasting
    // view.
    if (reset || !m_viewInitialised)
    {
        Fit();
        if (!m_viewInitialised && any)
            m_viewInitialised = true;
    }
}

// Sets the extent that zoom is relative to, and the centre. m_zoom is left alone, so a refit keeps
// the current magnification relative to the content.
void PreviewWidget::Fit()
{
    m_visible = Point2(m_bounds.width, m_bounds.height);
    m_centre = m_bounds.Center();
    UpdateViewTransform();
}

void PreviewWidget::SetShowTravel(bool on)
{
    showTravel = on;
    // Travel lines are already painted into the cache and cannot be taken out singly, so the paths
    // are drawn anew.
    RestartDrawing();
    update();
}

void PreviewWidget::SetPowerShading(bool on)
{
    powerShading = on;
    RestartDrawing();
    update();
}

// All three at zero is the state paintEvent recognises as a fresh start, on which it clears the
// cache. Callers that need the result at once also call update().
void PreviewWidget::RestartDrawing()
{
    m_drawnPoints = 0;
    m_shapeIndex = 0;
    m_primIndex = 0;
}

void PreviewWidget::UpdateViewTransform()
{
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    // The smaller ratio keeps both sides in view. A 400 x 300 widget showing 100 x 100 units at
    // zoom 0.92 gives min(4, 3) * 0.92 = 2.76 pixels per unit.
    double s = std::min(w / SideOrOne(m_visible.x), h / SideOrOne(m_visible.y)) * m_zoom;
    // Written as a negation so that NaN is caught too; a scale of 0 would leave the matrix without
    // an inverse.
    if (!(s > 0.0) || !std::isfinite(s))
        s = 1.0;
    QTransform t;
    // Qt applies these in reverse order to a point: the centre moves to the origin, is scaled,
    // then lands in the middle of the widget. The scale for y is negative because content y grows
    // upwards and widget y downwards, unless DeviceMirrorY turns it round.
    t.translate(w / 2.0, h / 2.0);
    t.scale(mirrorX ? -s : s, mirrorY ? s : -s);
    t.translate(-m_centre.x, -m_centre.y);
    m_view = t;
    m_inverse = t.inverted();
    m_unitsPerPixel = float(std::abs(m_inverse.m11()));
}

// Uses the inverse from the last UpdateViewTransform, so call it before changing the centre or
// zoom if the point belongs to the view on screen.
Point2 PreviewWidget::ToContent(const QPointF& widgetPoint) const
{
    const QPointF p = m_inverse.map(widgetPoint);
    return Point2(float(p.x()), float(p.y()));
}

void PreviewWidget::DrawBitmap(QPainter& painter, BitmapShape* bitmap)
{
    if (bitmap->previewsStale)
        bitmap->RebuildPreviews();
    const QPixmap pixmap = bitmap->GetPreviewPixmap(1.0f);
    const QImage image = bitmap->GetAdjustedImage();
    const QTransform saved = painter.transform();
    // In pixel space one image pixel is one content unit and the shape's own size and placement
    // are ignored.
    if (pixelSpaceBitmap)
        painter.setTransform(m_view);
    else
        // Image pixels onto the bitmap's box, then where the bitmap lies.
        painter.setTransform(
            QTransform::fromScale(image.width() > 0 ? bitmap->Width / image.width() : 1.0,
                                  image.height() > 0 ? bitmap->Height / image.height() : 1.0) *
            QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) *
            bitmap->GetWorldTransform().ToQTransform() * m_view);
    painter.setOpacity(std::clamp(imageAlpha, 0, 255) / 255.0);
    // The target is sized by the adjusted image, not the pixmap, so a preview of another
    // resolution is stretched to the same place.
    if (!pixmap.isNull())
        painter.drawPixmap(QRectF(0.0, 0.0, image.width(), image.height()), pixmap, QRectF(pixmap.rect()));
    // The path code maps its points itself and expects the painter's earlier transform and full
    // opacity.
    painter.setTransform(saved);
    painter.setOpacity(1.0);
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    ++m_paintCount;
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = size() * ratio;
    if (wanted.isEmpty())
        return;
    // Handles the first paint, a resize and a move to a screen with another pixel ratio. A new
    // QImage has undefined pixels; the restart makes the paint fresh, which fills it and
    // recomputes the view for the new size.
    if (m_cache.isNull() || m_cache.size() != wanted)
    {
        m_cache = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(ratio);
        RestartDrawing();
    }
    const bool empty = !m_shapes || m_shapes->isEmpty();
    const bool fresh = m_drawnPoints == 0 && m_shapeIndex == 0 && m_primIndex == 0;
    if (fresh || empty)
    {
        m_cache.fill(background);
        UpdateViewTransform();
    }
    {
        QPainter painter(&m_cache);
        const AppPrefs* prefs = GetAppPrefs();
        painter.setRenderHint(QPainter::Antialiasing, !prefs || prefs->Antialiasing);
        // Matches the origin from which SetShapes starts counting jumps.
        if (fresh)
            m_lastPoint = m_view.map(QPointF(0.0, 0.0));
        QElapsedTimer clock;
        clock.start();
        // A list holding just a bitmap is handled here; the loop below draws bitmaps only in
        // longer lists, in their list order.
        if (m_shapes && m_shapes->size() == 1 && m_shapes->first() &&
            m_shapes->first()->GetType() == ShapeType_Bitmap)
            DrawBitmap(painter, static_cast<BitmapShape*>(m_shapes->first()));
        const QPen travelPen(QColor(255, 0, 0, 64), 0);
        bool stop = false;
        while (m_shapes && !stop && m_shapeIndex < m_shapes->size())
        {
            Shape* shape = m_shapes->at(m_shapeIndex);
            if (shape && shape->GetType() == ShapeType_Bitmap && m_shapes->size() > 1 && m_primIndex == 0)
                DrawBitmap(painter, static_cast<BitmapShape*>(shape));
            if (!Counts(shape))
            {
                ++m_shapeIndex;
                m_primIndex = 0;
                continue;
            }
            auto* path = static_cast<PathShape*>(shape);
            int grey = -1;
            QPen pen(pathColor, 0);
            if (powerShading)
            {
                const float power = path->layer && path->layer->SubLayerCount() > 0
                                        ? path->layer->SubLayersConst().at(0).maxPower
                                        : 100.0f;
                // Full power is black and zero power white: 20% gives 255 - 51 = 204.
                grey = std::clamp(255 - int(power * 255.0f / 100.0f), 0, 255);
                pen.setColor(QColor(grey, grey, grey));
            }
            painter.setPen(pen);
            const QTransform map = path->GetWorldTransform().ToQTransform() * m_view;
            for (; m_primIndex < path->PrimCount(); ++m_primIndex)
            {
                const PathPrim& prim = path->Prim(m_primIndex);
                const PathVertex& sv = path->Vertex(prim.start);
                const PathVertex& ev = path->Vertex(prim.end);
                const QPointF start = map.map(QPointF(sv.x, sv.y));
                const QPointF end = map.map(QPointF(ev.x, ev.y));
                if (start != m_lastPoint)
                {
                    // The jump is counted even when travel lines are hidden, because the total
                    // includes it.
                    ++m_drawnPoints;
                    if (showTravel)
                    {
                        painter.setPen(travelPen);
                        painter.drawLine(m_lastPoint, start);
                        painter.setPen(pen);
                    }
                }
                if (m_drawnPoints >= m_totalPoints)
                {
                    stop = true;
                    break;
                }
                if (prim.start != prim.end)
                {
                    if (powerShading)
                    {
                        const int g = std::clamp(255 - int(sv.outX * 255.0f), 0, 255);
                        if (g != grey)
                        {
                            grey = g;
                            pen.setColor(QColor(g, g, g));
                            painter.setPen(pen);
                        }
                    }
                    if (showPoints)
                        painter.drawRect(QRectF(start.x() - 2.0, start.y() - 2.0, 4.0, 4.0));
                    if (prim.IsBezier())
                    {
                        QList<QPointF> points;
                        // The control points are mapped before flattening, so the curve is
                        // subdivided in widget coordinates and follows the current zoom.
                        FlattenBezier(start, map.map(QPointF(sv.outX, sv.outY)),
                                      map.map(QPointF(ev.inX, ev.inY)), end, 0.5, points);
                        if (points.size() >= 2)
                            painter.drawPolyline(points.constData(), int(points.size()));
                    }
                    else
                    {
                        painter.drawLine(start, end);
                    }
                    ++m_drawnPoints;
                }
                // Kept as a member so that the next slice knows where the pen stopped.
                m_lastPoint = end;
                // The clock is read after a primitive is drawn, so even a tiny slice time makes
                // progress with each paint.
                if (m_drawnPoints >= m_totalPoints || clock.elapsed() > sliceMilliseconds)
                {
                    // The break skips the loop's own increment; without this the next slice would
                    // draw and count the same primitive twice.
                    ++m_primIndex;
                    stop = true;
                    break;
                }
            }
            if (!stop)
            {
                ++m_shapeIndex;
                m_primIndex = 0;
            }
        }
    }
    // The painter on the cache has ended with its block. The drag rectangle goes onto the widget
    // and not into the cache, so it can follow the mouse without redrawing the paths.
    QPainter widget(this);
    widget.drawImage(QPointF(0.0, 0.0), m_cache);
    if (allowDragRect && hasDragRect)
    {
        const Point2 a = dragRect.AnchorPoint(0, 0);
        const Point2 b = dragRect.AnchorPoint(2, 2);
        const QPointF p = m_view.map(QPointF(a.x, a.y));
        const QPointF q = m_view.map(QPointF(b.x, b.y));
        widget.setPen(QPen(QColor(255, 0, 0, 128), 0));
        widget.setBrush(Qt::NoBrush);
        // The flipped y axis, or a mirrored x, can swap the mapped corners, hence the normalising.
        widget.drawRect(QRectF(p, q).normalized());
        widget.setPen(QPen(QColor(0, 0, 0, 128), 0));
        for (const QPointF& c : {p, q, QPointF(p.x(), q.y()), QPointF(q.x(), p.y())})
            widget.drawRect(QRectF(int(c.x()) - 3, int(c.y()) - 3, 6, 6));
    }
}

void PreviewWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
    {
        QWidget::timerEvent(event);
        return;
    }
    // Repainting ends once the count is reached. A total of 0 does not count as finished, so a
    // list with only bitmaps is repainted on each tick.
    if (!(m_drawnPoints >= m_totalPoints && m_totalPoints != 0))
        update();
}

void PreviewWidget::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::MiddleButton || button == Qt::RightButton)
    {
        m_panning = true;
        m_lastMouse = event->position();
        return;
    }
    if (button != Qt::LeftButton || !allowDragRect)
        return;
    const Point2 at = ToContent(event->position());
    bool grabbed = false;
    if (hasDragRect)
    {
        const QPointF o = m_inverse.map(QPointF(0, 0));
        const QPointF one = m_inverse.map(QPointF(1, 1));
        // Subtracting two mapped points cancels the translation and leaves the size of a one-pixel
        // diagonal. The reach is therefore about 7 pixels at any zoom; at 2.76 pixels per unit it
        // is about 2.6 units.
        const double tolerance = 5.0 * std::hypot(one.x() - o.x(), one.y() - o.y());
        // Top-left, top-right, bottom-left, bottom-right: 3 - i is opposite.
        const Point2 corners[4] = {dragRect.AnchorPoint(0, 0), dragRect.AnchorPoint(2, 0),
                                   dragRect.AnchorPoint(0, 2), dragRect.AnchorPoint(2, 2)};
        for (int i = 0; i < 4 && !grabbed; ++i)
        {
            if (std::hypot(double(corners[i].x - at.x), double(corners[i].y - at.y)) < tolerance)
            {
                m_fixedCorner = corners[3 - i];
                m_movingCorner = at;
                grabbed = true;
            }
        }
    }
    if (!grabbed)
        m_fixedCorner = m_movingCorner = at;
    m_draggingRect = true;
    // The rectangle reappears with the first mouse move, so a plain click removes it.
    hasDragRect = false;
    update();
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panning)
    {
        UpdateViewTransform();
        const QPointF d = event->position() - m_lastMouse;
        const Point2 mirrored = AppPrefs::ApplyAxisMirror(Point2(float(d.x()), float(d.y())));
        const float dx = mirrored.x * m_unitsPerPixel;
        const float dy = mirrored.y * m_unitsPerPixel;
        // The centre moves against the mouse so that the content follows it; y has the other sign
        // because widget y runs downwards. With 0.5 units per pixel, a delta of 10 in x lowers the
        // centre by 5.
        m_centre.x -= dx;
        m_centre.y += dy;
        UpdateViewTransform();
        RestartDrawing();
        m_lastMouse = event->position();
        update();
        return;
    }
    if (m_draggingRect)
    {
        m_movingCorner = ToContent(event->position());
        dragRect = Rect2::FromPoints(m_fixedCorner, m_movingCorner);
        hasDragRect = true;
        update();
    }
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::MiddleButton || button == Qt::RightButton)
    {
        m_panning = false;
        return;
    }
    if (button == Qt::LeftButton && allowDragRect)
    {
        m_draggingRect = false;
        // Emitted on a click without a drag as well; listeners must check hasDragRect before using
        // dragRect.
        emit dragRectChanged();
        update();
    }
}

// Returns to the fit zoom and the middle of the content. m_visible keeps the extent of the last
// Fit, so the scale stays relative to that.
void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton && event->button() != Qt::RightButton)
        return;
    m_zoom = kFitZoom;
    m_centre = m_bounds.Center();
    UpdateViewTransform();
    RestartDrawing();
    update();
}

void PreviewWidget::wheelEvent(QWheelEvent* event)
{
    const AppPrefs* prefs = GetAppPrefs();
    const int delta = event->angleDelta().y();
    m_wheel += prefs && prefs->InvertMouseZoom ? -delta : delta;
    // A usual wheel notch is 120, or three steps. The remainder stays for the next event, so
    // fine-grained devices add up: 50 gives one step and keeps 10.
    const int steps = m_wheel / 40;
    m_wheel -= steps * 40;
    if (steps == 0)
        return;
    // Three steps multiply by 1.1764705, which is 1 / 0.85, so a notch in and a notch out cancel.
    const float f =
        steps > 0 ? std::pow(1.1764705f, float(steps) / 3.0f) : std::pow(0.85f, float(-steps) / 3.0f);
    const Point2 p = ToContent(event->position());
    // Keeps the content under the cursor in place. With the cursor at 10, the centre at 0 and f =
    // 1.1764705, the centre becomes 1.5: the distance shrinks to 8.5 while the scale grows by the
    // same factor. ToContent must run first, on the old view.
    m_centre = Point2(p.x - (p.x - m_centre.x) / f, p.y - (p.y - m_centre.y) / f);
    m_zoom = std::clamp(m_zoom * f, kMinZoom, kMaxZoom);
    RestartDrawing();
    UpdateViewTransform();
    update();
}
