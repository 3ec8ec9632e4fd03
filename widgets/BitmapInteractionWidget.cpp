/*
 * Shows one picture under a view made of a centre, a zoom and the widget's size. The pan, wheel
 * and reset handlers write `centre` and `zoom`, call UpdateViewTransform to rebuild m_view, its
 * inverse and the scale, then request a repaint and emit a signal. Painting uses m_view and
 * pointer positions go back through m_viewInverse, so both are stale after a change or a resize
 * until UpdateViewTransform runs. Image pixels pass through m_imageTransform into content space,
 * then through m_view to the widget.
 */
#include "widgets/BitmapInteractionWidget.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace
{
constexpr float kFitZoom = 0.92f;
constexpr float kZoomIn = 1.1764705f; // 1 / 0.85: a notch in and one out cancel
constexpr float kZoomOut = 0.85f;

// A size of 0 or less (an empty picture, a single vertical path) fits as 1.
double FitSide(double v)
{
    return v > 0.0 && std::isfinite(v) ? v : 1.0;
}

float NormalisingSide(float v)
{
    return v == 0.0f ? 1.0f : v;
}
} // namespace

BitmapInteractionWidget::BitmapInteractionWidget(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("BitmapInteractionWidget"));
    resize(400, 300);
    setWindowTitle(QString());
    UpdateViewTransform();
}

Point2 BitmapInteractionWidget::NormalisedCenter() const
{
    return Point2((centre.x - m_offset.x) / NormalisingSide(m_extent.x),
                  (centre.y - m_offset.y) / NormalisingSide(m_extent.y));
}

// The smaller side ratio makes the whole content fit, and zoom multiplies it: a 400 x 300 widget
// over 800 x 400 content gives min(0.5, 0.75) * 0.92 = 0.46 widget pixels per unit.
void BitmapInteractionWidget::UpdateViewTransform()
{
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    double fit = std::min(w / FitSide(m_contentSize.width()), h / FitSide(m_contentSize.height())) * zoom;
    if (!(fit > 0.0) || !std::isfinite(fit))
        fit = 1.0;
    double scale = fit;
    if (pixelSnap && m_pixmap.width() > 0)
    {
        // `ratio` is content units per image pixel, so `shown` is widget pixels per image pixel.
        // Within 8% of 1 the view snaps to exactly one to one, and zoom takes the same factor to
        // stay in step: shown 0.95 turns zoom 0.92 into about 0.968.
        const double ratio =
            (m_hasContentSize ? m_logicalSize.width() : double(m_pixmap.width())) / m_pixmap.width();
        const double shown = scale * ratio;
        if (shown > 0.0 && std::abs(shown - 1.0) < 0.08)
        {
            const double k = 1.0 / shown;
            zoom = float(zoom * k);
            scale *= k;
        }
    }
    m_scale = float(scale);
    // QTransform applies the last call first: `centre` moves to the origin, axisSign and the scale
    // apply, then the result moves to the middle of the widget.
    QTransform t;
    t.translate(w / 2.0, h / 2.0);
    t.scale(scale * axisSign.x, scale * axisSign.y);
    t.translate(-centre.x, -centre.y);
    m_view = t;
    m_viewInverse = t.inverted();
    m_unitsPerPixel = float(std::abs(m_viewInverse.m11()));
}

void BitmapInteractionWidget::SetImage(const QImage& image)
{
    UpdateImage(image);
    if (m_hasContentSize)
        return;
    const float w = float(image.width());
    const float h = float(image.height());
    // The default image transform negates y, so row 0 lies at y = 0 and the bottom edge at -h,
    // which makes (0, -h) the lower corner.
    m_offset = Point2(0.0f, -h);
    m_extent = Point2(w, h);
    m_contentSize = QSizeF(w, h);
    centre = Point2(w / 2.0f, -h / 2.0f);
    zoom = kFitZoom;
    UpdateViewTransform();
}

void BitmapInteractionWidget::UpdateImage(const QImage& image)
{
    // invertPixels detaches the copy, so the caller's image keeps its colours.
    QImage copy = image;
    if (invertDisplay && !copy.isNull())
        copy.invertPixels(QImage::InvertRgb);
    m_pixmap = copy.isNull() ? QPixmap() : QPixmap::fromImage(copy);
    m_halfPixmap = QPixmap();
    if (pixelSnap && !m_pixmap.isNull())
        m_halfPixmap = m_pixmap.scaled(m_pixmap.width() / 2, m_pixmap.height() / 2, Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
}

void BitmapInteractionWidget::SetContentSize(float w, float h, bool refit)
{
    // Taken before the offset and extent change, so the same relative spot stays centred: (50,
    // -50) in 100 x 100 is (0.5, 0.5), which becomes (100, -100) in 200 x 200.
    const Point2 u = NormalisedCenter();
    m_logicalSize = m_contentSize = QSizeF(w, h);
    m_hasContentSize = true;
    m_offset = Point2(0.0f, -h);
    m_extent = Point2(w, h);
    if (!refit)
    {
        centre = Point2(m_offset.x + u.x * m_extent.x, m_offset.y + u.y * m_extent.y);
        UpdateViewTransform();
        update();
        return;
    }
    zoom = kFitZoom;
    centre = Point2(w / 2.0f, -h / 2.0f);
    UpdateViewTransform();
}

void BitmapInteractionWidget::SetImageTransform(const QTransform& t)
{
    m_imageTransform = t;
    m_imageInverse = t.inverted();
    update();
}

void BitmapInteractionWidget::Zoom(float factor)
{
    if ((factor < 1.0f && zoom == minZoom) || (factor > 1.0f && zoom == maxZoom))
        return;
    zoom = std::clamp(factor * zoom, minZoom, maxZoom);
    UpdateViewTransform();
    update();
    emit viewScaleChanged(zoom);
}

void BitmapInteractionWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
    {
        m_dragging = true;
        m_lastMouse = event->position();
    }
}

void BitmapInteractionWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Another button's release leaves a drag of the left or middle one going.
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        m_dragging = false;
}

void BitmapInteractionWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !interactive)
        return;
    // The owner may have set the public view fields, or the widget been resized, since the last
    // rebuild; m_unitsPerPixel must be current before it converts the movement.
    UpdateViewTransform();
    const QPointF d = event->position() - m_lastMouse;
    // The centre moves against the pointer so that the picture follows it: at 2 units per pixel,
    // 10 pixels right takes 20 from centre.x.
    centre.x -= float(d.x()) * m_unitsPerPixel * axisSign.x;
    centre.y -= float(d.y()) * m_unitsPerPixel * axisSign.y;
    centre.x = std::clamp(centre.x, std::min(m_offset.x, m_offset.x + m_extent.x),
                          std::max(m_offset.x, m_offset.x + m_extent.x));
    centre.y = std::clamp(centre.y, std::min(m_offset.y, m_offset.y + m_extent.y),
                          std::max(m_offset.y, m_offset.y + m_extent.y));
    UpdateViewTransform();
    m_lastMouse = event->position();
    update();
    emit viewCenterChanged(NormalisedCenter());
}

// QWidget's own handler would pass the second press on to mousePressEvent; this override does not,
// so that press starts no drag.
void BitmapInteractionWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && interactive)
    {
        zoom = kFitZoom;
        centre = Point2(m_offset.x + m_extent.x / 2.0f, m_offset.y + m_extent.y / 2.0f);
        UpdateViewTransform();
        update();
        emit viewCenterAndScaleChanged(NormalisedCenter(), zoom);
    }
    else if (event->button() == Qt::LeftButton)
    {
        QPointF pt = m_viewInverse.map(event->position());
        emit imageDoubleClicked(pt);
    }
}

void BitmapInteractionWidget::wheelEvent(QWheelEvent* event)
{
    if (!interactive)
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const int delta = event->angleDelta().y();
    // A wheel notch is 120 units, so 40 is a third of one. The rest is kept for the next event,
    // which lets small movements add up: 50 gives one step and leaves 10.
    m_wheelRemainder += prefs && prefs->InvertMouseZoom ? -delta : delta;
    const int steps = m_wheelRemainder / 40;
    m_wheelRemainder -= 40 * steps;
    if (steps == 0)
        return;
    const float n = float(steps) / 3.0f;
    const float factor = n >= 0.0f ? std::pow(kZoomIn, n) : std::pow(kZoomOut, -n);
    if ((factor < 1.0f && zoom == minZoom) || (factor > 1.0f && zoom == maxZoom))
        return;
    // Dividing the distance to the pointer by the factor keeps p under it while zoom takes the
    // whole factor: p.x 100, centre.x 50 and one notch in give 100 - 50 * 0.85 = 57.5.
    const QPointF p = m_viewInverse.map(event->position());
    centre.x = float(p.x() - (p.x() - centre.x) / factor);
    centre.y = float(p.y() - (p.y() - centre.y) / factor);
    zoom = std::clamp(zoom * factor, minZoom, maxZoom);
    UpdateViewTransform();
    update();
    emit viewCenterAndScaleChanged(NormalisedCenter(), zoom);
}

void BitmapInteractionWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Qt does not support exceptions leaving an event handler, so they end here and that paint
    // stays incomplete.
    try
    {
        PaintContent(painter);
    }
    catch (const std::bad_alloc& e)
    {
        const char* what = e.what();
        qDebug().noquote() << QString::fromLocal8Bit(what && *what ? what : "Unknown exception") +
                                  QStringLiteral(": ran out of memory allocating output data");
    }
    catch (...)
    {
        qDebug() << "something non-memory related died";
    }
}

void BitmapInteractionWidget::PaintContent(QPainter& painter)
{
    const AppPrefs* prefs = GetAppPrefs();
    painter.setRenderHint(QPainter::Antialiasing, !prefs || prefs->Antialiasing);
    const QTransform combined = m_imageTransform * m_view;
    painter.setTransform(combined);
    if (!m_pixmap.isNull())
    {
        const QRectF target(0.0, 0.0, m_pixmap.width(), m_pixmap.height());
        if (pixelSnap && m_scale < 0.75f && !m_halfPixmap.isNull())
        {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawPixmap(target, m_halfPixmap, QRectF(m_halfPixmap.rect()));
        }
        else
        {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, pixelSnap && m_scale < 0.99f);
            painter.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
        }
    }
    painter.resetTransform();
    for (BitmapOverlay* overlay : std::as_const(m_overlays))
    {
        if (overlay)
            overlay->Paint(combined, painter);
        painter.resetTransform();
    }
    if (markers.isEmpty())
        return;
    // Markers hold image positions with y negated: (10, -20) marks pixel (10, 20). Mapped here and
    // drawn without a transform, the crosses stay 20 pixels wide at any zoom.
    const QTransform markerMap = QTransform::fromScale(1.0, -1.0) * combined;
    QList<QPointF> shown;
    shown.reserve(markers.size());
    for (const QPointF& m : std::as_const(markers))
        shown.append(markerMap.map(m));
    if (showMarkerPath && shown.size() >= 2)
    {
        painter.setPen(QPen(QColor(255, 0, 0, 64), 0));
        if (closeMarkerPath && shown.size() >= 3)
        {
            // drawPolygon fills with the current brush, which an overlay may have set.
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(shown.constData(), int(shown.size()));
        }
        else
            painter.drawPolyline(shown.constData(), int(shown.size()));
    }
    painter.setPen(QPen(QColor(255, 0, 0, 255), 0));
    for (const QPointF& p : std::as_const(shown))
    {
        painter.drawLine(QPointF(p.x() - 10.0, p.y()), QPointF(p.x() + 10.0, p.y()));
        painter.drawLine(QPointF(p.x(), p.y() - 10.0), QPointF(p.x(), p.y() + 10.0));
    }
}
