#pragma once

// What the libraries ask of the window's job road: planning and running
// jobs over the document or shapes of their own, framing, the start-from
// mode and the output switches. Null before the road registers and after
// it is gone; without it nothing is planned and nothing runs. GUI thread.

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class CutBuilder;
class QWidget;
class Shape;
struct Rect2;

class JobRoadHooks
{
public:
    virtual ~JobRoadHooks() = default;

    // Puts the canvas's laser-head marker at (x, y) mm.
    virtual void SetLaserPosition(float x, float y)
    {
        Q_UNUSED(x);
        Q_UNUSED(y);
    }
    // Build only plans the output into `plan` (commits the open edit,
    // collects the shapes, checks the bounds) and sets the plan's cancelled
    // and show-problem flags; the other actions run the job.
    virtual void OutputJob(JobAction action, CutBuilder* plan)
    {
        Q_UNUSED(action);
        Q_UNUSED(plan);
    }
    // Fills the job options and hands the plan to the current driver, which
    // on galvo markers runs the job.
    virtual void GenerateCutsTimed(CutBuilder* plan) { Q_UNUSED(plan); }
    // Steps the per-pass accumulators of the output layers; true when any
    // changed.
    virtual bool AdvanceLayerStepValues() { return false; }
    // Some output layer has a sub-layer with a per-pass step value.
    virtual bool AnyOutputLayerHasStepValue() { return false; }

    // The window's Frame, Start and Stop commands, as their buttons run them.
    virtual void FrameAction() {}
    virtual void StartAction() {}
    virtual void StopAction() {}

    // The job road for the given shapes and bounds with the current
    // start-from mode; no collection, cylinder check or job bounds of its own.
    virtual void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action,
                                       CutBuilder* builder, QWidget* previewParent)
    {
        (void)shapes;
        (void)bounds;
        (void)action;
        (void)builder;
        (void)previewParent;
    }
    // Frames `frameRect` with the job placed as for `originRect`.
    virtual void FrameWithOptions(const Rect2& originRect, const Rect2& frameRect, float power,
                                  bool restoreFire)
    {
        (void)originRect;
        (void)frameRect;
        (void)power;
        (void)restoreFire;
    }
    // Hands `data` to the current driver as one job (`upload` stores it in
    // the controller instead); an empty text or no driver sends nothing.
    virtual void SendRawCommand(const QByteArray& data, bool a, bool upload, bool b)
    {
        (void)data;
        (void)a;
        (void)upload;
        (void)b;
    }
    // Opens the advanced framing dialog modally for the current driver and
    // `shapes` (nothing for an empty list); afterwards `startRequested` tells
    // whether the user asked to start from it and `offset` how far (mm) the
    // frame was moved. Without a road neither is reported.
    virtual void RunFrameDialogFor(QWidget* owner, QList<Shape*> shapes, bool& startRequested, Point2& offset)
    {
        (void)owner;
        (void)shapes;
        startRequested = false;
        offset = Point2();
    }
    // The galvo framing dialog (run off for the repeat marking).
    virtual void ShowGalvoFrameDialog(bool move, bool scale, bool edit, bool run, bool& startRequested)
    {
        (void)move;
        (void)scale;
        (void)edit;
        (void)run;
        startRequested = false;
    }
    // The shapes a job would output; false when there are none.
    virtual bool CollectOutputShapes(QList<Shape*>& out)
    {
        (void)out;
        return false;
    }

    // The job's start-from mode (2: absolute coordinates); with ask false
    // the controller is not asked anything.
    virtual void SetStartFromMode(int mode, bool ask)
    {
        (void)mode;
        (void)ask;
    }
    // The job's start-from choice: 2 (current position) also when unset.
    virtual int GetStartFromMode() { return 2; }
    // Unites the bounds of what the next job outputs into `bounds`; false
    // when nothing would be output.
    virtual bool GetJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside)
    {
        (void)bounds;
        (void)wholeDesign;
        (void)skipOutside;
        return false;
    }
    // Sets the cut optimisation preference; answers its previous value.
    virtual bool SetCutOptimizationEnabled(bool on)
    {
        (void)on;
        return false;
    }
    // Sets the "Cut Selected Graphics" box; answers its previous state.
    virtual bool SetCutSelectedGraphics(bool on)
    {
        (void)on;
        return false;
    }
};

void SetJobRoadHooks(JobRoadHooks* hooks);
JobRoadHooks* GetJobRoadHooks();
