#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QTransform>
#include <QWidget>

class BitmapShape;
class QPainter;
class Shape;

// A view of a list of shapes (a bitmap and the paths traced from it) with its
// own zoom and pan and an optional drag rectangle. Paths are drawn into a
// cached image a slice at a time (about 100 ms per paint, the next slice on
// the next 100 ms tick), so a trace of hundreds of thousands of points never
// freezes the dialog. The list belongs to the owner, who keeps it alive and
// unchanged until the next SetShapes. GUI thread.
class PreviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    void SetShapes(const QList<Shape*>* shapes, bool reset);
    void SetShowTravel(bool on);
    void SetPowerShading(bool on);
    void RestartDrawing();
    void UpdateViewTransform();

    // Whether a path takes part in the drawing (and so in the point count).
    bool Counts(Shape* shape) const;

    qint64 TotalPoints() const { return m_totalPoints; }
    qint64 DrawnPoints() const { return m_drawnPoints; }
    int PaintCount() const { return m_paintCount; }
    const Rect2& ContentBounds() const { return m_bounds; }
    const QTransform& ViewTransform() const { return m_view; }
    const QTransform& ViewInverse() const { return m_inverse; }
    float Zoom() const { return m_zoom; }
    Point2 ViewCentre() const { return m_centre; }
    const QImage& CachedImage() const { return m_cache; }

    // --- options of the owner ---
    bool allowDragRect = false;
    bool pixelSpaceBitmap = false;
    int imageAlpha = 255;
    bool showPoints = false;
    bool showTravel = true;
    bool powerShading = false;
    // Every path counts, whatever the passes of its layer (traced paths).
    bool countAllPaths = false;
    QColor pathColor;
    QColor background;
    // Longest time one paint draws, ms.
    int sliceMilliseconds = 100;

    bool hasDragRect = false;
    Rect2 dragRect;

signals:
    void dragRectChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Fit();
    void DrawBitmap(QPainter& painter, BitmapShape* bitmap);
    Point2 ToContent(const QPointF& widgetPoint) const;

    const QList<Shape*>* m_shapes = nullptr;
    Rect2 m_bounds = Rect2(0, 0, 100, 100);
    bool m_viewInitialised = false;
    Point2 m_visible = Point2(100, 100);
    Point2 m_centre = Point2(50, 50);
    float m_zoom = 0.92f;
    QTransform m_view;
    QTransform m_inverse;
    float m_unitsPerPixel = 1.0f;

    qint64 m_totalPoints = 0;
    qint64 m_drawnPoints = 0;
    int m_shapeIndex = 0;
    qsizetype m_primIndex = 0;
    QPointF m_lastPoint;
    QImage m_cache;
    int m_paintCount = 0;

    Point2 m_fixedCorner;
    Point2 m_movingCorner;
    bool m_draggingRect = false;
    bool m_panning = false;
    QPointF m_lastMouse;
    int m_wheel = 0;
    int m_timer = 0;
};
