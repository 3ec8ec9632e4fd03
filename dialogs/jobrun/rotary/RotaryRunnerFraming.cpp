// The rotary runner's Frame and Show buttons: the slices of the run framed
// one at a time with the guide beam, and the output-centre line.

#include "dialogs/jobrun/rotary/RotaryRunner_Frame.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"
#include "dialogs/jobrun/rotary/RotaryRunner_GalvoForm.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/geometry/HullCollector.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "dialogs/jobrun/rotary/RotarySetupParts.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSet>

#include <cmath>
#include <numbers>

namespace
{
// Frame outlines are flattened this finely.
constexpr float OutlineTolerance = 0.05f;
// A band's chord stands at most this far from the surface.
constexpr double ChordDepth = 1.5;

// The window leaves the board's start and frame inputs alone while a run
// dialog polls them.
class IgnoreWindowTriggers
{
public:
    // The window's earlier setting is kept and put back by the destructor, so a guard made inside
    // another leaves the outer one's setting in force.
    IgnoreWindowTriggers()
    {
        if (RotaryHooks* window = GetRotaryHooks())
            previous = window->SetIgnoreExternalTriggers(true);
    }
    ~IgnoreWindowTriggers()
    {
        if (RotaryHooks* window = GetRotaryHooks())
            window->SetIgnoreExternalTriggers(previous);
    }
    // A copy would put the setting back a second time, when its own scope ended.
    IgnoreWindowTriggers(const IgnoreWindowTriggers&) = delete;
    IgnoreWindowTriggers& operator=(const IgnoreWindowTriggers&) = delete;

private:
    bool previous = false;
};
} // namespace

// Finds how many equal bands go round the part so that no band's flat chord lies deeper than
// ChordDepth under the arc. A band spans twice the angle whose cosine is (r - 1.5) / r: for
// diameter 100 that is acos(0.97), about 0.2456, and pi / 0.2456 = 12.8 rounds up to 13.
int RotaryFrameBandCount(double diameter)
{
    const double r = diameter / 2.0;
    if (r <= ChordDepth)
        return 3;
    const double n = std::ceil(2.0 * std::numbers::pi / (2.0 * std::acos((r - ChordDepth) / r)));
    // Written as a negated test so that NaN ends here too. A huge radius can bring the angle down
    // to zero and the count to infinity, which the second test catches.
    if (!(n >= 3.0) || !std::isfinite(n))
        return 3;
    // The cap keeps the count within what an int can hold.
    return n > 1e6 ? 1000000 : int(n);
}

// Cuts the outlines into bands along the rotary axis and stores, for each band, the convex hull of
// what falls inside it. The outlines stay the caller's to delete.
void RotaryRunner_Galvo::BuildFrameSegments(const QList<Shape*>& outlines)
{
    frameSegments.clear();
    const bool alongX = settings.axis == 0;
    Rect2 extent;
    bool any = false;
    for (Shape* path : outlines)
    {
        const Rect2& b = path->GetBounds();
        if (!any)
            extent = b;
        else
            extent.Unite(b);
        any = true;
    }
    halfWork = HalfWorkAlongAxis();
    circumference = double(settings.diameter) * double(RotaryPi);
    const int n = RotaryFrameBandCount(double(settings.diameter));
    // The band count sets a least width and a larger splitSize wins. Diameter 100 gives 314.16 /
    // 13 = 24.17, so a splitSize of 5 yields bands of 24.17, while one of 30 stays 30.
    const double band = std::max(double(settings.splitSize), circumference / double(n));
    if (!any || !(band > 0.0))
    {
        // Nothing to trace: one empty segment keeps the dialog's counts.
        frameSegments.append(RotaryFrameSegment());
        sliceCount = 1;
        return;
    }
    // The extent grows by 0.025 at both ends so that points right on its edge fall inside a band.
    // A width of 60 becomes 60.05, and with bands of 24.17 that makes ceil(2.48) = 3 slices.
    extentStart = double(alongX ? extent.x : extent.y) - 0.025;
    extentLength = double(alongX ? extent.width : extent.height) + 0.05;
    const double count = std::ceil(extentLength / band);
    sliceCount = std::isfinite(count) && count >= 1.0 ? int(std::min(count, 1e6)) : 1;
    for (int i = 0; i < sliceCount; ++i)
    {
        RotaryFrameSegment segment;
        // Start and end are held relative to halfWork, which is added back for the cut below.
        segment.start = double(i) * band + (extentStart - halfWork);
        segment.end = segment.start + band;
        ComputeSegmentPosition(segment);
        QList<Shape*> pieces;
        CutBuilder::MakeOutputPaths(outlines, float(segment.start + halfWork + segment.correction),
                                    float(segment.end + halfWork + segment.correction), alongX, pieces);
        HullCollector collector;
        for (Shape* piece : std::as_const(pieces))
            collector.AddPoints(piece);
        // The pieces were made for this band alone; their points are in the collector by now.
        qDeleteAll(pieces);
        ComputeConvexHull(collector);
        QList<Point2> hull = collector.hull;
        if (hull.size() > 1 && hull.first() == hull.last())
            hull.removeLast();
        // The slice's true position onto the output centre.
        const float d =
            float((segment.centre + segment.correction) - (double(settings.outputCenter) - halfWork));
        // With halfWork 50, outputCenter 50, centre -10 and no correction, d is -10, so a point at
        // 40 moves to 50.
        for (Point2& p : hull)
        {
            if (alongX)
                p.x -= d;
            else
                p.y -= d;
        }
        // A band with nothing in it is still stored, with an empty outline, so the list matches
        // sliceCount.
        segment.outline = hull;
        frameSegments.append(segment);
    }
}

void RotaryRunner_Galvo::on_pbFrame_clicked()
{
    // Framing turns the axis and takes the guide beam: not during a run.
    if (!plan || IsRunActive())
        return;
    if (!planValid && !RebuildPlan())
    {
        form->pbStart->setEnabled(true);
        return;
    }
    planValid = true;

    // The design shapes behind the output, each once, as closed outlines.
    QList<Shape*> outlines;
    // Several output entries can lead back to one design shape, which would otherwise be traced
    // once for each.
    QSet<const Shape*> seen;
    for (const Shape* entry : std::as_const(plan->output))
    {
        Shape* design = plan->sourceOf.value(entry, nullptr);
        if (!design || seen.contains(design))
            continue;
        seen.insert(design);
        design->CollectClosedSubpaths(outlines, OutlineTolerance, outputTransform);
    }

    ReadFormIntoSettings(true);
    if (!RotarySetupUsable())
    {
        // The outlines are owned by this method, so a way out after they are collected has to
        // delete them.
        qDeleteAll(outlines);
        RefuseUnusableSetup();
        return;
    }
    if (protocol)
        protocol->SaveGalvoRotarySettings(settings);
    ComputeWrapSteps();
    BuildFrameSegments(outlines);

    {
        RotaryRunner_Frame frame(this);
        frame.protocol = protocol;
        frame.settings = settings;
        frame.segments = frameSegments;
        // Goes from the back so that a removal does not shift entries still to be looked at. The
        // last one left stays even if empty, so the dialog has at least one segment.
        for (qsizetype i = frame.segments.size() - 1; i >= 0 && frame.segments.size() > 1; --i)
            if (frame.segments.at(i).outline.isEmpty())
                frame.segments.removeAt(i);
        frame.segmentCount = int(frame.segments.size());
        frame.centreMode = false;
        frame.centreBase = 0.0f;
        frame.centreAxis = 0;
        // The frame dialog takes the board's stop input itself.
        const int poll = pollTimer;
        // exec() runs an event loop of its own, in which this timer would go on firing.
        if (poll != 0)
            killTimer(poll);
        pollTimer = 0;
        {
            IgnoreWindowTriggers quiet;
            frame.exec();
        }
        // Restarted only if it ran before, and after the guard has given the window its setting
        // back.
        if (poll != 0)
            pollTimer = startTimer(50, Qt::CoarseTimer);
    }
    qDeleteAll(outlines);
    frameSegments.clear();
}

void RotaryRunner_Galvo::on_pbShowCenter_clicked()
{
    if (IsRunActive())
        return;
    const float c = BoxMillimetres(form->sbOutputCenter);
    const float bed = GetAppGlobals().workspace.bedSize.x;
    RotaryFrameSegment line;
    // The line runs out and back, so the outline closes on itself: a bed size of 110 gives 10 to
    // 100 and back to 10.
    if (settings.axis == 0)
        line.outline = {Point2(c, 10.0f), Point2(c, bed - 10.0f), Point2(c, 10.0f)};
    else
        line.outline = {Point2(10.0f, c), Point2(bed - 10.0f, c), Point2(10.0f, c)};
    float moved = c;
    {
        RotaryRunner_Frame frame(this);
        frame.protocol = protocol;
        frame.settings = settings;
        frame.segments = {line};
        frame.segmentCount = 1;
        frame.centreMode = true;
        frame.centreBase = c;
        frame.centreOffset = 0.0f;
        frame.centreAxis = settings.axis;
        frame.UseCentreButtons();
        const int poll = pollTimer;
        if (poll != 0)
            killTimer(poll);
        pollTimer = 0;
        {
            IgnoreWindowTriggers quiet;
            frame.exec();
        }
        if (poll != 0)
            pollTimer = startTimer(50, Qt::CoarseTimer);
        // Read while the dialog still exists. The result goes into the box however the dialog was
        // closed.
        moved = frame.centreBase + frame.centreOffset;
    }
    SetBoxMillimetres(form->sbOutputCenter, moved);
}
