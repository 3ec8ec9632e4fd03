#pragma once

#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QImage;

// The image view of the image dialogs and camera wizards: one picture,
// fitted into the widget and panned by dragging with the left or middle
// button. GUI thread.
class BitmapInteractionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BitmapInteractionWidget(QWidget* parent = nullptr);

    // Shows the image and fits the view to it.
    void SetImage(const QImage& image);
    // Once an image was given.
    bool HasImage() const { return !m_pixmap.isNull(); }
    bool IsDragging() const { return m_dragging; }
    const QPixmap& Pixmap() const { return m_pixmap; }
    // Widget pixels the picture is moved by.
    QPointF PanOffset() const { return m_pan; }
    double ViewScale() const { return m_scale; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FitView();

    QPixmap m_pixmap;
    bool m_dragging = false;
    QPointF m_lastMouse;
    QPointF m_pan;
    double m_scale = 1.0;
};
