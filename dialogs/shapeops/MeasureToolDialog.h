#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QDialog>

#include <memory>

class Shape;

namespace Ui
{
class MeasureToolDialog;
}

// The read-out beside the canvas measure tool: statistics of the shape under
// the pointer (nodes, lines, curves, perimeter, size, open or closed, area)
// and the measurements of one of its segments, or the distance of a drag.
// Values are millimetres inside and shown in millimetres or inches. It edits
// nothing. GUI thread.
class MeasureToolDialog : public QDialog
{
    Q_OBJECT

public:
    // What the dialog shows.
    enum Mode
    {
        ModeNothing = 0,
        ModeShape = 1,
        ModeSegment = 2,
        ModePoints = 3,
    };

    explicit MeasureToolDialog(QWidget* parent = nullptr);
    ~MeasureToolDialog() override;

    // The measure tool's three calls: the shape last hovered (on release;
    // null clears), one segment of a shape (while hovering), two free points
    // (while dragging).
    void SetShape(Shape* shape);
    void SetSegment(Shape* shape, int segment);
    void SetPoints(const Point2& a, const Point2& b);
    void UpdateMeasurements();

    int CurrentMode() const { return m_mode; }
    bool IsMetric() const { return m_metric; }

    // Closing again while the dialog is closing does nothing: the finished
    // handler selects the selection tool, which would close it once more.
    void done(int result) override;

public slots:
    void on_MeasureToolDialog_finished(int result);
    void on_pbUnits_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClearStatistics(bool alsoSegment);
    void UpdateStatistics();
    void UpdateSegment();
    void UpdatePoints();
    void ShowLineAngle(const Point2& d, float length);
    QString Length(float mm) const;
    QString Area(float squareMm) const;
    QString PointText(const Point2& p) const;
    QString SegmentLength(double mm) const;
    QString UnitWord() const;

    std::unique_ptr<Ui::MeasureToolDialog> ui;
    int m_decimals = 2;
    int m_mode = ModeNothing;
    bool m_metric = true;
    bool m_firstShow = true;
    bool m_closing = false;
    Shape* m_shape = nullptr;
    Shape* m_statisticsShape = nullptr;
    int m_segment = 0;
    Point2 m_a;
    Point2 m_b;
};
