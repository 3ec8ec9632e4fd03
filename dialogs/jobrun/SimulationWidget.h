#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/MotionSimulator.h"

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QWidget>

class CutBuilder;
class QPainter;

// "m:ss" below an hour, else "h:mm:ss"; seconds are cut, not rounded.
QString FormatPreviewTime(double seconds);
// Each of red, green, blue and alpha: (a (255 - t) + b t) / 255.
QColor BlendColors(const QColor& a, const QColor& b, int t);

// Replays a planned job as the machine moves: every motion segment up to
// the current step (1/200 s of job time) drawn as a line into a back
// buffer, at most about 100 ms of drawing per paint so long jobs fill in
// while the window stays responsive, and the head as a cross. GUI thread.
class SimulationWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr double StepsPerSecond = 200.0;
    static constexpr float MinZoom = 0.001f;
    static constexpr float MaxZoom = 5000.0f;
    // At most this many steps: the slider's int range.
    static constexpr qint64 MaxStepCount = 2147483646;

    explicit SimulationWidget(QWidget* parent = nullptr);

    // trunc(total x 200 + 0.5) + 1 within [1, MaxStepCount]; a total that
    // is not finite counts as 0.
    static qint32 StepCountOf(double totalSeconds);

    // Simulates the plan's path entries from `start` as Start times them,
    // over the serial link `jobText` (the driver's text of the plan) takes;
    // `fit` frames the job anew (the first job is always framed).
    void SetJob(CutBuilder* plan, const Point2& start, bool fit, const JobOptions& options = JobOptions(),
                const QByteArray& jobText = QByteArray());

    void SetInvert(bool on);
    void SetShowTraversals(bool on);
    void SetShadeByPower(bool on);
    bool IsInverted() const { return invert; }
    bool ShowsTraversals() const { return showTraversals; }
    bool ShadesByPower() const { return shadeByPower; }
    void SetCurrentStep(qint32 step);
    qint32 CurrentStep() const { return currentStep; }
    qint32 StepCount() const { return stepCount; }
    void ZoomBy(float factor);
    float Zoom() const { return zoom; }
    Point2 ViewCentre() const { return viewCentre; }
    void Restart();
    // The picture holds everything up to the current step; until then the
    // view says it is still drawing, in DrawingNoticeRect.
    bool IsComplete() const { return complete; }
    QRect DrawingNoticeRect() const;
    static QString DrawingNoticeText();

    // The totals of the last simulation: mm and seconds.
    double CutDistance() const { return cutDistance; }
    double CutTime() const { return cutTime; }
    double RapidDistance() const { return rapidDistance; }
    double RapidTime() const { return rapidTime; }
    double TotalTime() const { return totalTime; }

    MotionSimulator& Simulator() { return simulator; }
    // The index in the plan's output list of simulated item `item`; -1
    // outside the list.
    qint32 OutputIndexOf(qint32 item) const;

    // Renders the replay up to the current step into a file in fixed black
    // and white (white and black when inverted); transparent leaves the
    // background at alpha 0. False, with nothing written, when the image
    // cannot be saved; `reason` then says why (the system's words).
    bool SaveImage(const QString& path, bool transparent, QString* reason = nullptr);

    const QTransform& ViewTransform() const { return transform; }
    void UpdateTransform();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void PaintDrawingNotice(QPainter& painter, const QColor& background);

    CutBuilder* plan = nullptr; // not owned
    MotionSimulator simulator;
    QList<qint32> itemSources; // output index of each simulated item
    float zoom = 0.92f;
    Point2 viewCentre;
    Point2 viewExtents{100.0f, 100.0f};
    Rect2 jobBounds;
    bool fitted = false;
    bool invert = false;
    bool showTraversals = true;
    bool shadeByPower = false;
    bool complete = false;
    bool needsClear = true;
    bool dragging = false;
    QPointF lastMouse;
    int wheelRemainder = 0;
    double cutDistance = 0.0;
    double cutTime = 0.0;
    double rapidDistance = 0.0;
    double rapidTime = 0.0;
    double totalTime = 0.0;
    qint32 stepCount = 1;
    qint32 currentStep = 0;
    double targetTime = 0.0;
    QTransform transform;
    QTransform inverse;
    float pixelSize = 1.0f;
    QImage backBuffer;
    QPen headPen;
    QBasicTimer timer;
};
