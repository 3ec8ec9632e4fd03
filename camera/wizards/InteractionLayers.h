#pragma once

#include "camera/wizards/VisionMarkers.h"

#include "widgets/BitmapInteractionWidget.h"

#include <QList>
#include <QObject>
#include <QPointF>

#include <opencv2/core/types.hpp>

class QGraphicsView;

// Wheel zoom about the point under the cursor for any QGraphicsView, while
// exactly `modifiers` are held. Made without parent: its owner deletes it.
class GraphicsViewZoom : public QObject
{
    Q_OBJECT

public:
    explicit GraphicsViewZoom(QGraphicsView* view);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QGraphicsView* view = nullptr;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    double zoomFactorBase = 1.0015;
    QPointF targetScenePos;
    QPointF targetViewportPos;

signals:
    void zoomed();
};

// The recognised markers over the picture: a translucent green square each
// with its id, dimmed once it is missing from the newest detection pass.
class VisionMarkersInteractionLayer : public VisionMarkers, public BitmapOverlay
{
public:
    void Paint(const QTransform& imageToWidget, QPainter& painter) override;

    bool visible = true;
};

// Two crossing lines, from point 0 to 1 and from 2 to 3 (image pixels).
class GridcrossInteractionLayer : public BitmapOverlay
{
public:
    void Paint(const QTransform& imageToWidget, QPainter& painter) override;

    bool visible = true;
    QList<cv::Point2f> points;
};
