#include "widgets/BitmapInteractionWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace
{
// Widget pixels kept free around a fitted picture.
constexpr double kMargin = 4.0;
} // namespace

BitmapInteractionWidget::BitmapInteractionWidget(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("BitmapInteractionWidget"));
}

void BitmapInteractionWidget::SetImage(const QImage& image)
{
    m_pixmap = QPixmap::fromImage(image);
    FitView();
    update();
}

void BitmapInteractionWidget::FitView()
{
    m_pan = QPointF();
    if (m_pixmap.isNull() || m_pixmap.width() <= 0 || m_pixmap.height() <= 0)
    {
        m_scale = 1.0;
        return;
    }
    const double w = std::max(1.0, width() - 2.0 * kMargin);
    const double h = std::max(1.0, height() - 2.0 * kMargin);
    m_scale = std::min(w / m_pixmap.width(), h / m_pixmap.height());
}

void BitmapInteractionWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
    {
        m_dragging = true;
        m_lastMouse = event->position();
    }
}

void BitmapInteractionWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_pan += event->position() - m_lastMouse;
    m_lastMouse = event->position();
    update();
}

void BitmapInteractionWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Another button's release leaves a drag of the left or middle one going.
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        m_dragging = false;
}

void BitmapInteractionWidget::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF shown(m_pixmap.width() * m_scale, m_pixmap.height() * m_scale);
    const QPointF origin((width() - shown.width()) / 2.0 + m_pan.x(),
                         (height() - shown.height()) / 2.0 + m_pan.y());
    painter.drawPixmap(QRectF(origin, shown), m_pixmap, QRectF(m_pixmap.rect()));
}
