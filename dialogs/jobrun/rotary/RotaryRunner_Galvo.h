#pragma once

#include "dialogs/jobrun/rotary/BoardInputEdges.h"

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"

#include <QDialog>
#include <QList>

#include <memory>

class CutBuilder;
class Protocol;
class QCloseEvent;
class QShowEvent;
class QTimerEvent;
class Shape;
struct DeviceRecord;
struct RotaryRunner_GalvoForm;

// One slice of a rotary run: a band across the rotary axis (mm from the
// work area's middle line), the axis step count that brings it under the
// lens, and what it marks. Positions are held in double: the step counts
// come from them.
struct RotaryRunnerSegment
{
    double start = 0.0;
    double end = 0.0;
    double centre = 0.0;
    qint32 steps = 0;
    // The surface distance the truncated step count really turns.
    double actualCentre = 0.0;
    double correction = 0.0;
    QList<Shape*> shapes;      // not owned unless also in ownedShapes
    QList<Shape*> ownedShapes; // deleted once marked
};

// A slice to frame: the convex hull of its content, moved so that the
// slice's true position lies on the output centre.
struct RotaryFrameSegment : RotaryRunnerSegment
{
    QList<Point2> outline;
};

// "Rotary Marking" on a galvo marker: the job plan is cut into slices
// across the rotary axis, the external stepper turns each slice's centre
// under the lens, and the galvo marks that slice alone at the output
// centre of the field. The run is a numbered-state machine stepped by a
// 0 ms timer; every wait naps 1 ms on the run clock. The board's stop,
// frame and start inputs act like the buttons. The job road hands over the
// driver, device, plan, output shapes and output transform before the
// modal run; the dialog owns none of them. GUI thread.
class RotaryRunner_Galvo : public QDialog
{
    Q_OBJECT

public:
    enum RunState
    {
        Idle = 0,
        Starting = 1,
        MoveToSlice = 2,
        WaitMove = 3,
        ReturnToStart = 4,
        WaitReturn = 5,
        MarkSlice = 6,
        WaitSlice = 7,
    };

    explicit RotaryRunner_Galvo(QWidget* parent = nullptr);
    ~RotaryRunner_Galvo() override;

    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;
    CutBuilder* plan = nullptr;
    QList<Shape*> outputShapes;
    XForm outputTransform;

    // A run is under way (also while its end is being cleaned up): Escape
    // and the window's close button are ignored then.
    bool IsRunActive() const { return state != Idle || endPending; }
    int State() const { return state; }

    // One step of the run.
    void RunStep();
    // Centre, step count, true centre and correction of a slice from its
    // start and end.
    void ComputeSegmentPosition(RotaryRunnerSegment& segment) const;
    // The slicing of a run from `settings`, `startSteps` and the plan:
    // turn, extent, groups, bands or shapes, merges. False (no slices) when
    // the plan has no paths.
    bool PlanSlices();
    void UpdateElapsed();
    void ShowPosition(float mm);
    void LoadRotaryForm();
    void SaveRotaryForm();
    void CheckSplitSize();
    // Steps per rotation of at least 1 and a diameter above 0.
    bool RotarySetupUsable() const;

    void reject() override;

public slots:
    void on_pbStart_clicked();
    void on_pbSetup_clicked();
    void on_pbPause_clicked();
    void on_pbStop_clicked();
    void on_pbFrame_clicked();
    void on_pbShowCenter_clicked();
    void on_RotaryRunner_Galvo_finished(int result);
    void on_pbJogPos_clicked();
    void on_pbJogNeg_clicked();
    void on_pbJogZero_clicked();
    void on_pbSetZero_clicked();
    void on_cbRunWholeShapes_stateChanged(int state);
    void on_sbSplitSize_valueChanged(double value);
    void on_sbObjDiameter_valueChanged(double value);
    void on_pbSanityCheck_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    // The engine's fields.
    GalvoRotarySettings settings;
    bool settingsLoaded = false;
    bool planValid = true;
    QList<RotaryRunnerSegment> slices;
    QList<RotaryFrameSegment> frameSegments;
    int sliceCount = 0;
    int sliceIndex = 0;
    double circumference = 0.0;
    double effectiveSplit = 0.0;
    double extentStart = 0.0;
    double extentLength = 0.0;
    double halfWork = 0.0;
    float position = 0.0f;
    qint32 startSteps = 0;
    qint32 lastSteps = 0;
    qint32 wrapSteps = 1;
    int runTimer = 0;
    int pollTimer = 0;
    int state = Idle;
    bool pauseRequested = false;
    bool paused = false;
    bool stopRequested = false;
    bool stopPressed = false;
    qint64 elapsedStart = 0; // run clock ms at the latest restart
    double elapsedSeconds = 0.0;
    double elapsedBase = 0.0;
    bool firstShow = true;

    // The frame's segments from the design's closed outlines: bands as
    // wide as the split or a few to the turn, each with the hull of its
    // content placed on the output centre.
    void BuildFrameSegments(const QList<Shape*>& outlines);

private:
    void StartRun();
    void SetState(int next);
    void IdleStep();
    void MarkCurrentSlice();
    void SendClosingJob();
    void PauseOrStopWhileMarking();
    void ShowDoorMessage();
    void RestartElapsed();
    bool RebuildPlan();
    void ReadFormIntoSettings(bool forFrame);
    void ComputeWrapSteps();
    double HalfWorkAlongAxis() const;
    void SliceGroupByBands(const QList<Shape*>& group, QList<RotaryRunnerSegment>& out) const;
    void SliceGroupByShapes(const QList<Shape*>& group, QList<RotaryRunnerSegment>& out) const;
    void ReleaseSlices();
    // A slice's builder and shapes stay until the driver is done with them.
    void ReleaseSentSlice();
    void RefuseUnusableSetup();
    void PollBoardInputs();
    void MoveJog(float newPosition);

    std::unique_ptr<RotaryRunner_GalvoForm> form;
    bool endPending = false;
    bool previousSuppress = false;
    BoardInputEdges boardInputs;
    std::unique_ptr<CutBuilder> sentBuilder;
    QList<Shape*> sentShapes;
};

// A whole number of turns near 131072 steps, for steps per rotation T
// (truncated): round(131072 / T) turns, at least one; 1 for T below 1.
qint32 RotaryWrapSteps(double stepsPerRotation);
// How many bands of a turn a slice frame uses for a cylinder of this
// diameter (mm): enough that each band's chord stands at most 1.5 mm from
// the surface, and at least 3.
int RotaryFrameBandCount(double diameter);
