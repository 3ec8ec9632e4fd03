#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QTransform>
#include <QWidget>

class QImage;
class QPainter;

// A painter called on every paint of a BitmapInteractionWidget, after the
// picture: `transform` maps image pixels to widget pixels. Not owned by the
// widget.
class BitmapOverlay
{
public:
    virtual ~BitmapOverlay() = default;
    virtual void Paint(const QTransform& transform, QPainter& painter) = 0;
};

// A pan-and-zoom view of one picture, used by the image dialogs (two linked
// views) and the camera wizards. The picture lies in a content space with y
// up; the view fits it with a margin (zoom 0.92) and reports its centre,
// normalised to the picture (0..1 on each axis), and its zoom through the
// signals, so that another view of the same picture at another resolution
// can follow. Red crosses mark `markers`. GUI thread.
class BitmapInteractionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BitmapInteractionWidget(QWidget* parent = nullptr);

    // Shows the image; fits the view unless a content size was given.
    void SetImage(const QImage& image);
    // Shows the image and keeps the view.
    void UpdateImage(const QImage& image);
    void SetContentSize(float w, float h, bool refit);
    // Image pixels to content coordinates.
    void SetImageTransform(const QTransform& t);
    void Zoom(float factor);
    void UpdateViewTransform();

    // The centre in units of the picture (see the class comment).
    Point2 NormalisedCenter() const;
    // Content point under a widget point, and back.
    QPointF ContentAt(const QPointF& widgetPoint) const { return m_viewInverse.map(widgetPoint); }
    QPointF WidgetAt(const QPointF& contentPoint) const { return m_view.map(contentPoint); }

    bool HasImage() const { return !m_pixmap.isNull(); }
    bool IsDragging() const { return m_dragging; }
    const QPixmap& Pixmap() const { return m_pixmap; }
    const QPixmap& HalfPixmap() const { return m_halfPixmap; }
    float ViewZoom() const { return zoom; }
    float ViewScale() const { return m_scale; }
    float UnitsPerPixel() const { return m_unitsPerPixel; }
    const QTransform& ViewTransform() const { return m_view; }
    const QTransform& ImageTransform() const { return m_imageTransform; }
    Point2 Offset() const { return m_offset; }
    Point2 Extent() const { return m_extent; }
    QList<BitmapOverlay*>& Overlays() { return m_overlays; }

    // --- set directly by the owner; UpdateViewTransform and repaint follow ---
    QList<QPointF> markers;
    bool interactive = true;
    bool pixelSnap = false;
    bool showMarkerPath = false;
    // Joins the last marker back to the first (with showMarkerPath).
    bool closeMarkerPath = false;
    bool invertDisplay = false;
    float minZoom = 1.0f;
    float maxZoom = 20.0f;
    float zoom = 0.92f;
    Point2 centre;
    Point2 axisSign = Point2(1.0f, -1.0f);

signals:
    void imageDoubleClicked(QPointF& pt);
    void viewCenterChanged(Point2 newCenter);
    void viewScaleChanged(float newScale);
    void viewCenterAndScaleChanged(Point2 newCenter, float newScale);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintContent(QPainter& painter);

    QList<BitmapOverlay*> m_overlays;
    Point2 m_offset;
    Point2 m_extent;
    QSizeF m_contentSize = QSizeF(1.0, 1.0);
    QSizeF m_logicalSize = QSizeF(1.0, 1.0);
    float m_unitsPerPixel = 1.0f;
    float m_scale = 1.0f;
    int m_wheelRemainder = 0;
    bool m_dragging = false;
    bool m_hasContentSize = false;
    QPointF m_lastMouse;
    QTransform m_imageTransform = QTransform::fromScale(1.0, -1.0);
    QTransform m_imageInverse = QTransform::fromScale(1.0, -1.0);
    QTransform m_view;
    QTransform m_viewInverse;
    QPixmap m_pixmap;
    QPixmap m_halfPixmap;
};
