// The slicing of a rotary run: the plan's output cut into bands across the
// rotary axis (or whole shapes), each placed at the axis step count that
// turns its centre under the lens.

#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/planning/CutBuilder.h"
#include "dialogs/jobrun/rotary/RotarySetupParts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Both ends of a band on the design's output paths.
void CutBand(const QList<Shape*>& shapes, double low, double high, bool alongX, QList<Shape*>& out)
{
    CutBuilder::MakeOutputPaths(shapes, float(low), float(high), alongX, out);
}

// Both ends are inclusive, so two slices with the same range lie within each other and are merged.
bool Within(const RotaryRunnerSegment& inner, const RotaryRunnerSegment& outer)
{
    return inner.start >= outer.start && inner.end <= outer.end;
}

// Only the shape lists are taken over. The centre, steps and correction of "into" stay as they
// are, so the caller chooses which position survives. The other slice must already be out of its
// list, or the same owned pieces would be deleted twice.
void Absorb(RotaryRunnerSegment& into, const RotaryRunnerSegment& from)
{
    into.shapes.append(from.shapes);
    into.ownedShapes.append(from.ownedShapes);
}
} // namespace

void RotaryRunner_Galvo::ComputeSegmentPosition(RotaryRunnerSegment& s) const
{
    s.centre = (s.start + s.end) / 2.0;
    const double perTurn = double(settings.stepsPerUnit);
    // The negated comparisons also catch NaN. Without a usable turn the axis stays at the start
    // position and nothing is corrected.
    if (!(circumference > 0.0) || !(perTurn > 0.0))
    {
        s.steps = startSteps;
        s.actualCentre = s.centre;
        s.correction = 0.0;
        return;
    }
    double steps = std::trunc(s.centre / circumference * perTurn);
    s.actualCentre = steps * circumference / perTurn;
    // The correction is taken before the direction, start position and wrap are applied, because
    // those change only the target sent to the axis and not the place on the design.
    s.correction = s.actualCentre - s.centre;
    if (settings.reverseDirection)
        steps = -steps;
    steps += double(startSteps);
    // Whole turns are taken off towards 0, so targets stay small.
    if (wrapSteps > 0 && std::isfinite(steps))
        steps = std::fmod(steps, double(wrapSteps));
    // The range is tested before the cast, since converting an out-of-range double to an integer
    // is undefined. NaN fails the comparison and ends at the minimum.
    if (!(steps > double(std::numeric_limits<qint32>::min())))
        s.steps = std::numeric_limits<qint32>::min();
    else if (!(steps < double(std::numeric_limits<qint32>::max())))
        s.steps = std::numeric_limits<qint32>::max();
    else
        s.steps = qint32(steps);
}

void RotaryRunner_Galvo::ComputeWrapSteps()
{
    wrapSteps = RotaryWrapSteps(double(settings.stepsPerUnit));
}

// The bands are laid over the extent of the whole output and not over this group, so the bands of
// different groups fall on the same positions.
void RotaryRunner_Galvo::SliceGroupByBands(const QList<Shape*>& group, QList<RotaryRunnerSegment>& out) const
{
    const bool alongX = settings.axis == 0;
    const double count = std::ceil(extentLength / effectiveSplit);
    if (!(count >= 1.0) || !std::isfinite(count))
        return;
    // Slice coordinates count from the middle of the work area, while shapes use design
    // coordinates. Adding halfWork again leads back to the design.
    const double s0 = extentStart - halfWork;
    const double overlap = double(settings.splitOverlap);
    const qint64 n = qint64(count);
    for (qint64 i = 0; i < n; ++i)
    {
        RotaryRunnerSegment slice;
        slice.start = s0 + double(i) * effectiveSplit;
        // The overlap is added at the far end only. From a start of -10, a split of 5 and an
        // overlap of 0.2, the first band runs from -10 to -4.8, which puts its centre at -7.4.
        slice.end = s0 + double(i + 1) * effectiveSplit + overlap;
        ComputeSegmentPosition(slice);
        QList<Shape*> pieces;
        // The cutting window moves by the correction, so the band is centred on the point where
        // the axis really stops and not on the one asked for.
        CutBand(group, slice.start + halfWork + slice.correction, slice.end + halfWork + slice.correction,
                alongX, pieces);
        if (pieces.isEmpty())
            continue;
        slice.shapes = pieces;
        // The pieces were made for this slice, so it also owns them. ReleaseSlices deletes through
        // this list alone.
        slice.ownedShapes = pieces;
        out.append(slice);
    }
}

void RotaryRunner_Galvo::SliceGroupByShapes(const QList<Shape*>& group, QList<RotaryRunnerSegment>& out) const
{
    const bool alongX = settings.axis == 0;
    QList<RotaryRunnerSegment> work;
    for (Shape* entry : group)
    {
        if (!entry)
            continue;
        const Rect2& b = entry->GetBounds();
        RotaryRunnerSegment slice;
        slice.start = double(alongX ? b.x : b.y) - halfWork;
        slice.end = double(alongX ? b.Right() : b.Top()) - halfWork;
        // A shape used whole is not entered in ownedShapes, because it comes from the plan's
        // output and must outlive the slices.
        slice.shapes.append(entry);
        ComputeSegmentPosition(slice);
        work.append(slice);
    }

    // Shapes longer than the limit are cut into bands; the pieces take the
    // long shape's place, the last piece first.
    const double limit = double(settings.maxShapeSize);
    const double overlap = double(settings.splitOverlap);
    // Going backwards keeps the indexes still to be visited valid while entries at k are removed
    // and inserted.
    for (qsizetype k = work.size() - 1; k >= 0; --k)
    {
        const double length = work.at(k).end - work.at(k).start;
        if (!(length > limit))
            continue;
        const RotaryRunnerSegment removed = work.takeAt(k);
        // The length is shared evenly, so no narrow rest is left over. A length of 23 with a split
        // of 5 gives 5 pieces of 4.6 each.
        const double count = std::ceil(length / effectiveSplit);
        const qint64 m = std::isfinite(count) && count >= 1.0 ? qint64(count) : 1;
        const double p = length / double(m);
        for (qint64 j = 0; j < m; ++j)
        {
            RotaryRunnerSegment piece;
            // Half the overlap goes on either side, so a piece's centre stays in the middle of its
            // share.
            piece.start = removed.start + double(j) * p - overlap / 2.0;
            piece.end = removed.start + double(j + 1) * p + overlap / 2.0;
            CutBand(removed.shapes, piece.start + halfWork, piece.end + halfWork, alongX, piece.shapes);
            piece.ownedShapes = piece.shapes;
            ComputeSegmentPosition(piece);
            work.insert(k, piece);
        }
    }

    // A slice lying within another joins it; the first keeps its place.
    for (qsizetype i = 0; i < work.size(); ++i)
    {
        qsizetype j = i + 1;
        while (j < work.size())
        {
            if (Within(work.at(j), work.at(i)) || Within(work.at(i), work.at(j)))
            {
                // The next slice moves up into index j, so j is not advanced here.
                const RotaryRunnerSegment inner = work.takeAt(j);
                Absorb(work[i], inner);
            }
            else
            {
                ++j;
            }
        }
    }
    if (!settings.runWholeSlice)
        std::stable_sort(work.begin(), work.end(),
                         [](const RotaryRunnerSegment& a, const RotaryRunnerSegment& b)
                         { return a.centre < b.centre; });
    out.append(work);
}

// Rebuilds the slices from the plan and returns false if there is nothing to run. The
// circumference, split, wrap steps, extent and half work size are set first, because the slicing
// methods read them as members.
bool RotaryRunner_Galvo::PlanSlices()
{
    // The old slices go before any early return, so a failed plan cannot leave earlier ones
    // behind.
    ReleaseSlices();
    sliceCount = 0;
    sliceIndex = 0;
    if (!plan)
        return false;
    circumference = double(settings.diameter) * double(RotaryPi);
    effectiveSplit = double(settings.splitSize);
    // A band cannot be narrower than one axis step. With a diameter of 50 and 1000 steps, one step
    // is about 0.157, so a split of 0.1 is raised to that.
    if (settings.stepsPerUnit > 0.0f)
        effectiveSplit = std::max(circumference / double(settings.stepsPerUnit), effectiveSplit);
    ComputeWrapSteps();

    const bool alongX = settings.axis == 0;
    Rect2 extent;
    bool any = false;
    for (Shape* entry : std::as_const(plan->output))
    {
        if (!entry || entry->GetType() != ShapeType_Path)
            continue;
        const Rect2& b = entry->GetBounds();
        if (!any)
            extent = b;
        else
            extent.Unite(b);
        any = true;
    }
    if (!any || !(effectiveSplit > 0.0))
        return false;
    // The margin of 0.025 on either side keeps shape edges off the outermost band borders and
    // gives even a flat extent a length above 0.
    extentStart = double(alongX ? extent.x : extent.y) - 0.025;
    extentLength = double(alongX ? extent.width : extent.height) + 0.05;
    halfWork = HalfWorkAlongAxis();

    const QList<Shape*>& output = plan->output;
    qsizetype i = 0;
    while (i < output.size())
    {
        // With runWholeSlice the whole output is one group. Otherwise a group is a run of
        // neighbours with equal sort keys, so the keys 1, 1, 2, 1 make three groups.
        qsizetype j = output.size();
        if (!settings.runWholeSlice)
        {
            j = i + 1;
            while (j < output.size() && output.at(j) && output.at(i) &&
                   output.at(j)->sortKey == output.at(i)->sortKey)
                ++j;
        }
        const QList<Shape*> group = output.mid(i, j - i);
        QList<RotaryRunnerSegment> work;
        if (settings.splitByShape)
            SliceGroupByShapes(group, work);
        else
            SliceGroupByBands(group, work);
        slices.append(work);
        i = j;
    }

    // Neighbours at the same true position are one slice.
    for (qsizetype k = slices.size() - 2; k >= 0; --k)
    {
        const RotaryRunnerSegment& a = slices.at(k);
        const RotaryRunnerSegment& b = slices.at(k + 1);
        if (std::fabs((a.centre + a.correction) - (b.centre + b.correction)) < 0.0001)
        {
            const RotaryRunnerSegment next = slices.takeAt(k + 1);
            Absorb(slices[k], next);
        }
    }
    sliceCount = int(slices.size());
    return sliceCount > 0;
}

void RotaryRunner_Galvo::ReleaseSlices()
{
    for (RotaryRunnerSegment& slice : slices)
    {
        // Only owned pieces are deleted. The shapes list may also point to shapes of the plan.
        qDeleteAll(slice.ownedShapes);
        slice.ownedShapes.clear();
        slice.shapes.clear();
    }
    slices.clear();
}
