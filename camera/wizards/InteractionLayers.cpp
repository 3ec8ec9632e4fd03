/*
 * Adds pointer-anchored zoom to a graphics view and draws two kinds of overlay on a camera
 * picture. The zoom works as an event filter on the viewport: mouse moves record an anchor, and
 * wheel events scale the view and then scroll that anchor back under the pointer. The overlays
 * receive the image-to-widget transform at paint time and keep their data in image pixels.
 */
#include "camera/wizards/InteractionLayers.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QWheelEvent>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

GraphicsViewZoom::GraphicsViewZoom(QGraphicsView* v) : view(v)
{
    if (view != nullptr)
    {
        view->viewport()->installEventFilter(this);
        view->setMouseTracking(true);
    }
}

bool GraphicsViewZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (view == nullptr)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove)
    {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Moves of 5 pixels or less keep the old anchor, so a slight hand tremor between wheel
        // steps doesn't shift the zoom point.
        if (std::abs(targetViewportPos.x() - p.x()) > 5.0 || std::abs(targetViewportPos.y() - p.y()) > 5.0)
        {
            targetViewportPos = QPointF(p);
            targetScenePos = view->mapToScene(p);
        }
        return false;
    }
    if (event->type() == QEvent::Wheel)
    {
        // Needs an exact match: with Ctrl configured, Ctrl+Shift falls through to the view's own
        // scrolling.
        if (QGuiApplication::keyboardModifiers() != modifiers)
            return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // One usual wheel notch of 120 gives 1.0015^120, about 1.2; -120 gives the inverse.
        const double factor = std::pow(zoomFactorBase, double(wheel->angleDelta().y()));
        view->scale(factor, factor);
        view->centerOn(targetScenePos);
        // With an 800x600 viewport and the pointer at (600,300), offset is (200,0). The anchor,
        // now centred at (400,300), gives shown (200,300); centring there puts the anchor back at
        // x 600.
        const QPointF offset =
            targetViewportPos - QPointF(view->viewport()->width() * 0.5, view->viewport()->height() * 0.5);
        const QPointF shown = QPointF(view->mapFromScene(targetScenePos)) - offset;
        const QPoint c(int(std::round(shown.x())), int(std::round(shown.y())));
        view->centerOn(view->mapToScene(c));
        emit zoomed();
        return true;
    }
    return false;
}

void VisionMarkersInteractionLayer::Paint(const QTransform& imageToWidget, QPainter& painter)
{
    if (!visible)
        return;
    QMutexLocker lock(&mutex);
    if (frameTimes.empty())
        return;
    const qint64 now = frameTimes.back();
    for (const qint32 id : std::as_const(ids))
    {
        auto it = tracks.find(id);
        if (it == tracks.end() || it->corners[0].samples.empty())
            continue;
        const QList<QPointF> q = it->AveragedCorners();
        const bool current = it->lastSeen == now;
        painter.setPen(QPen(QColor(0, 255, 0, current ? 255 : 64)));
        painter.setBrush(QBrush(QColor(0, 255, 0, 64), Qt::SolidPattern));
        painter.resetTransform();
        // The outline is mapped point by point so its pen isn't scaled by the zoom; the id is
        // drawn under the transform and grows with the picture.
        QPolygonF shown;
        std::vector<cv::Point2f> points;
        for (const QPointF& p : q)
        {
            shown.append(imageToWidget.map(p));
            points.emplace_back(float(p.x()), float(p.y()));
        }
        painter.drawPolygon(shown, Qt::OddEvenFill);
        painter.setTransform(imageToWidget);
        const cv::Rect r = cv::boundingRect(points);
        painter.setPen(QPen(QColor(255, 255, 255, current ? 196 : 128)));
        QFont font = QApplication::font();
        // QFont needs a pixel size above zero, so markers under 4 image pixels high keep the
        // application font.
        if (r.height / 4 > 0)
            font.setPixelSize(r.height / 4);
        painter.setFont(font);
        painter.drawText(QRect(r.x, r.y, r.width, r.height), Qt::AlignCenter, QString::number(id));
    }
}

void GridcrossInteractionLayer::Paint(const QTransform& imageToWidget, QPainter& painter)
{
    if (!visible || points.size() < 4)
        return;
    painter.resetTransform();
    QPointF p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = imageToWidget.map(QPointF(double(points[i].x), double(points[i].y)));
    painter.setPen(QPen(QColor(0, 255, 0, 196)));
    painter.drawLine(p[0], p[1]);
    painter.drawLine(p[2], p[3]);
}
