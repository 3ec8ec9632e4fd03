#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDialog>
#include <QList>
#include <QSet>

#include <memory>

class ArrowKeyHandler;
class CutBuilder;
class Protocol;
class QKeyEvent;
class QTimerEvent;
class Shape;
class UndoNode;
struct CylinderMapping;
struct FrameAdvancedForm;

// Job runs completed from framing dialogs; survives the dialog, only Reset
// Count sets it back to 0.
extern int JobCycleCount;

// "Live Framing" on a galvo marker: while the dialog is open the marker
// traces an outline of the job with its guide beam (a rectangle around the
// job, a hull, or the shapes themselves), and the job is started, paused,
// stopped, repeated and counted from the same window; the board's start and
// stop inputs drive the same road. The loop runs from a 0 ms timer on the GUI
// thread; every wait naps on the run clock. On other drivers the frame-loop
// calls do nothing.
class FrameAdvanced : public QDialog
{
    Q_OBJECT

public:
    // The seven outlines. A point with negative x is a jump to (-x, -y);
    // every closed item is a jump to its first point, its further points and
    // the first again. The job rectangle and hull carry no jump and are left
    // for the driver's loop to close.
    using Outline = QList<Point2>;

    explicit FrameAdvanced(QWidget* parent = nullptr);
    ~FrameAdvanced() override;

    Protocol* driver = nullptr; // not owned; set by the opener before SetJob

    void SetJob(const QList<Shape*>& shapes, std::shared_ptr<QSet<Shape*>> excluded = {});
    void SetOptions(bool move, bool scale, bool rotate, bool edit, bool run);
    void StartFraming();
    void SetMode(int m);
    void SelectActivePath();
    void UpdateModeStatus();
    void UpdateCounter();
    void DiscardJobPlan();
    // One keyboard nudge: moves the job by `delta` (mm) and gives it the new
    // uniform scale and rotation (radians), within what SetOptions allows.
    void ApplyTransform(const Point2& delta, float newScale, float newRotation);

    // The outline computation.
    void ComputeFramingPaths();
    void AddShapeForFraming(Shape* shape);
    void OrderPathsNearest();
    void ClearFramingPaths();

    // Results after the modal run.
    bool startViaMainWindow = false;
    bool startRequested = false;
    Point2 GetOffset() const { return offset; }

    int Mode() const { return mode; }
    bool IsJobRunning() const { return jobRunning; }
    bool IsTracing() const { return frameTimer != 0; }
    const Outline* ActiveOutline() const { return activeOutline; }
    const Outline& JobRectangle() const { return jobRectangle; }
    const Outline& Rectangles() const { return rectangles; }
    const Outline& JobHull() const { return jobHull; }
    const Outline& Hulls() const { return hulls; }
    const Outline& TopLevelContours() const { return topLevelContours; }
    const Outline& AllContours() const { return allContours; }
    const Outline& ToolLayerContours() const { return toolLayerContours; }
    const Rect2& JobBounds() const { return jobBounds; }
    const QList<Shape*>& TransformShapes() const { return transformShapes; }
    const QList<Shape*>& FramingPaths() const { return ownedPaths; }

public slots:
    void on_FrameAdvanced_finished(int result);
    void on_pbFrame_clicked();
    void on_pbOFrame_clicked();
    void on_pbCFrame_clicked();
    void on_cbIndividually_stateChanged(int state);
    void on_cbOutsideOnly_stateChanged(int state);
    void on_cbToolLayersOnly_stateChanged(int state);
    void on_cbImageBounds_stateChanged(int state);
    void on_cbRepeat_stateChanged(int state);
    void on_cbStopAt_stateChanged(int state);
    void on_pbStart_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbResetCounter_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;
    // The nudge keys: arrows move, Page Up / Down scale, comma and period
    // rotate (steps by the modifier keys held), F1 steps the mode.
    void keyPressEvent(QKeyEvent* event) override;

    // The frame loop's state, and the nudge transform that the keyboard
    // nudges change.
    int mode = 1;
    bool moveAllowed = true;
    bool scaleAllowed = true;
    bool rotateAllowed = true;
    bool editDocument = true;
    bool runAllowed = true;
    int frameTimer = 0;
    bool jobRunning = false;
    bool stopRequested = false;
    bool lastPaused = false;
    bool imageBounds = false;
    Point2 offset;
    float scale = 1.0f;
    float rotation = 0.0f;
    float computedScale = 1.0f;
    float computedRotation = 0.0f;
    Point2 frameShift;
    std::unique_ptr<CutBuilder> jobPlan;
    QList<Shape*> jobShapes;
    std::shared_ptr<QSet<Shape*>> excludedShapes;
    bool cylinderCorrection = false;
    int cylinderAxis = 0;
    std::unique_ptr<CylinderMapping> cylinderMapping;
    QList<Shape*> ownedPaths;
    Outline jobRectangle;
    Outline rectangles;
    Outline jobHull;
    Outline hulls;
    Outline topLevelContours;
    Outline allContours;
    Outline toolLayerContours;
    Rect2 jobBounds;
    bool jobBoundsValid = false;
    QList<Shape*> transformShapes;
    const Outline* activeOutline = nullptr;
    const Outline* lastSentOutline = nullptr;
    // The nudge steps held until the dialog closes (built by the nudges).
    UndoNode* rotateStep = nullptr;
    UndoNode* scaleStep = nullptr;
    UndoNode* moveStep = nullptr;

private:
    void Tick();
    void JobTick();
    void FinishJob();
    void StartTimer();
    void StopTimer();
    // Board inputs: a start counts on its rising edge, so an input held
    // past a job's end does not start the job again.
    bool TakeStartEdge();
    // A plan that a job may still read waits for the job's end.
    void RetirePlan();
    bool ImageBoundsChecked() const;

    std::unique_ptr<FrameAdvancedForm> form;
    ArrowKeyHandler* arrowKeys = nullptr; // child of the dialog
    bool previousSuppress = false;
    bool lastStartInput = false;
    QList<CutBuilder*> retiredPlans;
};
