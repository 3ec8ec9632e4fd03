/*
 * Offsets closed outlines by a signed distance, either one time or ring after ring until nothing
 * remains. Compute drives the work: Prepare flattens the inputs into owned line copies, orients
 * them by nesting depth and loads their contours, then each step runs the polygon library and
 * BuildPath turns its answer back into shapes. Small jobs sit in the shared clipper member, while
 * big ones stay in the contours list and are offset in groups that cannot reach each other.
 * Copies, nesting trees and loaded contours survive between runs and are rebuilt when the settings
 * they depend on change. Repeated rings finally go through PostSort, which orders them from the
 * inside out.
 */
#include "CoreGui/document/ShapeOffsetter.h"

#include "CoreGui/document/ClipperContours.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

namespace
{
// Relaxed order is enough because the flag only decides whether a message is printed; no other
// data is read on the strength of it.
bool DebugLogOn()
{
    return DebugLogEnabled.load(std::memory_order_relaxed);
}

// The setting itself must not be null. One without a layer counts as index 0, so it shares that
// slot in the use counts with the real layer 0.
qint32 LayerIndexOf(const CutSetting* setting)
{
    return setting->layer ? setting->layer->index : 0;
}

// Splits items 0 .. count - 1 into groups such that items of different
// groups are more than `gap` apart along x or y (`low` and `high` give an
// item's extent on an axis, 0 for x, 1 for y): along one axis, then the
// groups along the other, and so on. Such items cannot touch or hold each
// other. The groups come in a fixed order.
template <typename Coord, typename Low, typename High>
std::vector<std::vector<qsizetype>> SeparateGroups(qsizetype count, Low low, High high, Coord gap)
{
    struct Work
    {
        std::vector<qsizetype> members;
        // Axis this group is tried along next, 0 for x and 1 for y.
        int axis;
        // Set once a group has failed to split along one axis, so that a second failure along the
        // other ends the search for it.
        bool otherTried;
        // Counts both splits and changes of axis, which bounds the work however the items are
        // arranged.
        int depth;
    };
    // Beyond this a group is taken as it is.
    constexpr int maxDepth = 48;
    std::vector<std::vector<qsizetype>> done;
    std::vector<Work> stack;
    std::vector<qsizetype> all(size_t(std::max<qsizetype>(count, 0)));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = qsizetype(i);
    stack.push_back(Work{std::move(all), 0, false, 0});
    while (!stack.empty())
    {
        Work work = std::move(stack.back());
        stack.pop_back();
        std::vector<qsizetype>& members = work.members;
        // A group of fewer than two items has nothing to split, and front() below needs at least
        // one.
        const bool split = members.size() > 1 && work.depth < maxDepth;
        std::vector<std::vector<qsizetype>> groups;
        if (split)
        {
            std::sort(members.begin(), members.end(),
                      [&](qsizetype a, qsizetype b) { return low(a, work.axis) < low(b, work.axis); });
            // The furthest end met so far, not the previous item's end: with extents 0..100,
            // 10..20 and 50..60 it stays 100, so the third item is still held in the first group.
            Coord end = high(members.front(), work.axis);
            groups.emplace_back();
            for (qsizetype i : members)
            {
                // Strictly greater, so items exactly `gap` apart stay together. With a gap of 3
                // and an end of 12, an item starting at 15 joins the group and one starting at 16
                // opens a new one.
                if (low(i, work.axis) > end + gap)
                    groups.emplace_back();
                groups.back().push_back(i);
                end = std::max(end, high(i, work.axis));
            }
        }
        if (groups.size() > 1)
        {
            // Last pushed, first taken: the groups keep their order.
            for (auto group = groups.rbegin(); group != groups.rend(); ++group)
                stack.push_back(Work{std::move(*group), 1 - work.axis, false, work.depth + 1});
            continue;
        }
        // No cut was found along this axis. The whole group gets one try along the other before it
        // is accepted as inseparable.
        if (split && !work.otherTried)
        {
            stack.push_back(Work{std::move(members), 1 - work.axis, true, work.depth + 1});
            continue;
        }
        done.push_back(std::move(members));
    }
    return done;
}
} // namespace

// Adds areas with their signs, so clockwise holes take away from the counter-clockwise outlines
// around them. Null shapes and shapes without a path count as 0.
float ShapeOffsetter::TotalSignedArea(Shape* shape)
{
    if (!shape)
        return 0.0f;
    if (shape->GetType() == ShapeType_Group)
    {
        float sum = 0.0f;
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            sum += TotalSignedArea(child);
        return sum;
    }
    PathShape* path = shape->GetPath();
    return path ? path->ComputeArea() : 0.0f;
}

ShapeOffsetter::ShapeOffsetter() = default;

// Frees the copies and trees only; `result` is not deleted here.
ShapeOffsetter::~ShapeOffsetter()
{
    ClearFlattened();
}

// The trees and groupNodes refer to the flattened copies, so they are all dropped together.
// Leaving `flattened` empty is also what makes the next Prepare rebuild, and calling this twice
// does no harm.
void ShapeOffsetter::ClearFlattened()
{
    qDeleteAll(flattened);
    flattened.clear();
    delete tree;
    tree = nullptr;
    groupNodes.clear();
    groupTrees.clear();
}

// Leaves `result` null when nothing remains, a bare path for one contour, or a group for several.
// In repeat mode it is a group of all the rings. The corner style has to be translated first,
// since Prepare stores the join and end types with each contour.
void ShapeOffsetter::Compute(bool coarseMode, bool fitCurvesMode)
{
    coarse = coarseMode;
    fitCurves = fitCurvesMode;
    // An unknown style would leave the library types unset.
    switch (std::clamp(cornerStyle, int(CornerRound), int(CornerMiter)))
    {
    case CornerRound:
        joinType = ClipperLib::jtRound;
        openEndType = ClipperLib::etOpenRound;
        break;
    case CornerSquare:
        joinType = ClipperLib::jtSquare;
        openEndType = ClipperLib::etOpenSquare;
        break;
    default:
        joinType = ClipperLib::jtMiter;
        openEndType = ClipperLib::etOpenButt;
        break;
    }

    QElapsedTimer stepTimer;
    stepTimer.start();
    QElapsedTimer progressTimer;
    progressTimer.start();
    DialogProgress dialogSink(progress);
    ProgressSink* report = progressDisplay ? progressDisplay : (progress ? &dialogSink : nullptr);
    // Must come before the loop: it decides whether the contours live in `clipper` or in
    // `contours`, and sets the inputArea that progress is measured against.
    Prepare();
    const qint64 prepMs = stepTimer.elapsed();
    qint64 computeMs = 0;
    qint64 buildMs = 0;

    // Signed on purpose: every inward offset gets the finer tolerance.
    const double arcTolerance =
        arcToleranceOverride != 0.0 ? arcToleranceOverride : (distance < 0.2f ? 0.8 : 2.0);
    clipper.ArcTolerance = arcTolerance;
    clipper.MiterLimit = 10.0;

    largestSweep = 0;
    const bool repeat = repeatUntilEmpty;
    // Rings only vanish when they shrink, and a step below one library unit
    // would make rings without end (each as costly as the first): any such
    // distance gets one step.
    const bool singleStep = repeat && !(double(distance) * scale <= -1.0);
    // In repeat mode the first ring is the outline itself, cleaned up by the
    // union at distance 0.
    int k = repeat ? 0 : 1;
    float previousArea = inputArea;
    QList<Shape*> pending;
    result = nullptr;

    for (;;)
    {
        if (report && progressTimer.elapsed() > 200)
        {
            progressTimer.restart();
            if (progressMax > progressMin)
            {
                const double range = double(progressMax - progressMin);
                // Prepare keeps inputArea at 0.01 or more, so this never divides by zero.
                const double ratio = double(previousArea) / double(inputArea);
                if (ratio >= 0.0)
                {
                    // Area shrinks with the square of the size, hence the root: over a range of
                    // 100, a ring with a quarter of the input area gives 100 - 0.5 * 100 = 50.
                    const double value = double(progressMin) + std::trunc(range - std::sqrt(ratio) * range);
                    if (value >= double(progressMin) && value <= double(progressMax))
                        report->SetValue(int(value));
                }
            }
            else
                report->SetValue(progressMin + (k % 4));
        }

        // Each ring is offset from the original contours, not from the ring before, so rounding
        // does not pile up. With a distance of -0.5, step 3 runs at -1.5.
        const float stepDistance = float(k) * distance;
        const double delta = double(float(double(stepDistance) * scale));

        stepTimer.restart();
        ClipperLib::Paths solution;
        try
        {
            // An empty list means Prepare has already handed every contour to `clipper`.
            if (contours.empty())
            {
                largestSweep = std::max(largestSweep, sweptTogether);
                clipper.Execute(solution, delta);
            }
            else
            {
                OffsetSeparately(solution, delta);
            }
        }
        catch (const std::exception& e)
        {
            qWarning() << "Offset failed:" << e.what();
            // A failed step counts as an empty one: a single offset ends with a null result, and a
            // repeat stops but keeps the rings already made.
            solution.clear();
        }
        catch (...)
        {
            qWarning() << "Offset failed";
            solution.clear();
        }
        computeMs += stepTimer.elapsed();

        CutSetting* layer = ResultLayer();
        GroupShape* group = solution.size() > 1 ? new GroupShape : nullptr;
        PathShape* single = nullptr;
        for (const ClipperLib::Path& points : solution)
        {
            PathShape* path = BuildPath(points, layer);
            if (!path)
                continue;
            // The group is told once when it is whole: telling it at every
            // child made each new child touch all the earlier ones.
            if (group)
                group->AddChild(path, false);
            else
                single = path;
        }
        Shape* stepResult = single;
        if (group)
        {
            if (group->ChildCount() > 0)
            {
                group->InvalidateGeometry();
                stepResult = group;
            }
            else
            {
                delete group;
            }
        }
        buildMs += stepTimer.elapsed();

        if (!repeat)
        {
            result = stepResult;
            break;
        }
        // Nothing is left at this distance, which is the normal end of a repeat.
        if (!stepResult)
            break;
        previousArea = TotalSignedArea(stepResult);
        pending.append(stepResult);
        result = nullptr;
        ++k;
        if (singleStep)
            break;
        if (pending.size() >= maxRepeatRings)
        {
            qDebug() << "Offset repeat stopped after" << pending.size() << "rings";
            break;
        }
        // Cancelling only stops further rings; those made so far are still grouped and sorted
        // below.
        if (report && report->WasCancelled())
            break;
    }

    if (repeat && !pending.isEmpty())
    {
        auto* rings = new GroupShape;
        // The last ring made is added first, so the list starts from the end of the offset
        // sequence.
        for (qsizetype i = pending.size() - 1; i >= 0; --i)
            rings->AddChild(pending.at(i), true);
        PostSort(rings);
        if (reverseOrder)
        {
            // Works from a copy because the loop below changes the group's own child list.
            QList<Shape*> children;
            for (Shape* child : rings->Children())
                children.append(child);
            // Reverses the order by moving each child but the last to the end, going backwards: A
            // B C becomes A C B, then C B A.
            for (qsizetype i = children.size() - 2; i >= 0; --i)
            {
                rings->RemoveChild(children.at(i), false);
                rings->AddChild(children.at(i), false);
            }
        }
        result = rings;
    }

    if (DebugLogOn())
        qDebug() << "Offset prep:" << prepMs << "compute:" << computeMs << "build:" << buildMs;
}

PathShape* ShapeOffsetter::BuildPath(const ClipperLib::Path& points, CutSetting* layer) const
{
    if (points.empty())
        return nullptr;
    auto* path = new PathShape;
    path->layer = layer;
    QList<PathVertex>& verts = path->verts.list;
    QList<PathPrim>& prims = path->prims.list;
    verts.reserve(qsizetype(points.size()));
    prims.reserve(qsizetype(points.size()));
    for (const ClipperLib::IntPoint& pt : points)
    {
        PathVertex v;
        v.x = float(double(pt.X) / scale);
        v.y = float(double(pt.Y) / scale);
        v.outX = 1.0f;
        v.outY = 0.0f;
        v.inX = 1.0f;
        v.inY = 0.0f;
        v.smooth = false;
        verts.append(v);
        const qint32 index = qint32(verts.size()) - 1;
        if (index > 0)
            prims.append(PathPrim(PrimType_Line, index - 1, index));
    }
    if (!prims.isEmpty())
        prims.append(PathPrim(PrimType_Line, qint32(verts.size()) - 1, 0));
    // The library gives polygons; arcs of the input come back as curves.
    if (!coarse && fitCurves)
        path->FitArcs(0.25f * OutputTolerance());
    return path;
}

// Picks the setting used by the most contours. The comparison is strict, so a tie goes to the
// lowest index: counts 2, 5, 5 choose index 1. Without any counted use, the first non-null setting
// serves, or null.
CutSetting* ShapeOffsetter::ResultLayer() const
{
    int bestCount = 0;
    CutSetting* best = nullptr;
    for (qsizetype i = 0; i < layerUseCounts.size() && i < layerSettings.size(); ++i)
    {
        if (layerUseCounts.at(i) > bestCount)
        {
            bestCount = layerUseCounts.at(i);
            best = layerSettings.at(i);
        }
    }
    if (best)
        return best;
    for (CutSetting* setting : layerSettings)
    {
        if (setting)
            return setting;
    }
    return nullptr;
}

// Keeps two levels of work between runs: the flattened copies, tied to the tolerance, and the
// loaded contours, tied to the join type and outerOnly. The inputs are read only when there are no
// copies or the tolerance differs, so ClearFlattened is what forces a fresh look at them.
void ShapeOffsetter::Prepare()
{
    const float tolerance = coarse ? 0.125f : std::min(OutputTolerance(), 0.03125f);
    inputArea = 0.0f;

    bool rebuilt = false;
    if (flattened.isEmpty() || flattenTolerance != tolerance)
    {
        ClearFlattened();
        // Line-only copies in world coordinates, one per contour; groups
        // are entered and bitmaps skipped.
        QList<Shape*> contours;
        for (Shape* input : std::as_const(inputs))
            if (input)
                input->CollectClosedSubpaths(contours, tolerance);
        for (Shape* contour : std::as_const(contours))
            flattened.append(static_cast<PathShape*>(contour));

        if (!skipNesting)
        {
            // Widgets need a widget application; plain core runs go without.
            const std::unique_ptr<DialogProgress> progressSink = MakeOperationProgress(
                QCoreApplication::translate("CutBuilder", "Computing Inner/Outer shapes..."), 1000, 300, false);

            auto makeTree = []
            {
                auto* made = new PathTree;
                made->logTiming = false;
                made->markInnerFlags = true;
                made->openContainers = false;
                made->vertexOnlyTest = false;
                return made;
            };
            if (flattened.size() < SeparateFrom)
            {
                tree = makeTree();
                const QList<Shape*> list(flattened.cbegin(), flattened.cend());
                tree->Build(list, false, false, true, progressSink.get(), 0, 1000);
            }
            else
            {
                // Contours whose boxes lie apart cannot hold one another:
                // a tree for each group, so that no grid spreads over them all.
                QList<Rect2> boxes;
                boxes.reserve(flattened.size());
                for (PathShape* copy : std::as_const(flattened))
                    boxes.append(copy->GetBounds());
                // With a gap of 0, boxes that merely touch stay in one group, since one contour
                // may still hold the other.
                const auto groups = SeparateGroups<float>(
                    flattened.size(),
                    [&boxes](qsizetype i, int axis) { return axis == 0 ? boxes.at(i).x : boxes.at(i).y; },
                    [&boxes](qsizetype i, int axis)
                    { return axis == 0 ? boxes.at(i).x + boxes.at(i).width : boxes.at(i).y + boxes.at(i).height; },
                    0.0f);
                qsizetype placed = 0;
                for (const std::vector<qsizetype>& group : groups)
                {
                    QList<Shape*> list;
                    list.reserve(qsizetype(group.size()));
                    for (qsizetype i : group)
                        list.append(flattened.at(i));
                    groupTrees.emplace_back(makeTree());
                    // Each group gets a share of the 1000 steps by its contour count: groups of 50
                    // and 150 run from 0 to 250 and from 250 to 1000.
                    const int from = int(1000 * placed / flattened.size());
                    placed += list.size();
                    groupTrees.back()->Build(list, false, false, true, progressSink.get(), from,
                                             int(1000 * placed / flattened.size()));
                    // Gathers the nodes of all the trees in one map, so NodeOf need not know which
                    // tree holds a copy. The nodes still belong to their trees.
                    for (auto it = groupTrees.back()->NodeOfShape().cbegin(); it != groupTrees.back()->NodeOfShape().cend();
                         ++it)
                        groupNodes.insert(it.key(), it.value());
                }
            }

            // Even depths end counter-clockwise (area >= 0), odd depths
            // clockwise, whatever way they were drawn.
            for (PathShape* copy : std::as_const(flattened))
            {
                const PathTreeNode* node = NodeOf(copy);
                if (!node)
                    continue;
                // Nets holes against outlines: a 10 by 10 square around a 4 by 4 hole gives 100 -
                // 16 = 84.
                if (PathTree::OrientToDepth(node))
                    inputArea -= std::fabs(node->area);
                else
                    inputArea += std::fabs(node->area);
            }
            if (progressSink)
                progressSink->SetValue(1000);
        }
        flattenTolerance = tolerance;
        rebuilt = true;
    }

    if (inputArea <= 0.01f)
        inputArea = 0.01f;

    // The join type stands for the open end type too, as Compute sets them in fixed pairs. A new
    // distance needs no reload, because it only enters when the offset is executed.
    if (!rebuilt && joinType == lastJoinType && outerOnly == lastOuterOnly)
        return;

    lastJoinType = joinType;
    lastOuterOnly = outerOnly;
    clipper.Clear();
    contours.clear();
    // Counted afresh with the contours actually handed over.
    layerUseCounts.clear();
    layerSettings.clear();
    for (PathShape* copy : std::as_const(flattened))
    {
        if (outerOnly && (tree || !groupTrees.empty()))
        {
            const PathTreeNode* node = NodeOf(copy);
            // Depth 0 is an outermost contour. A copy without a node is kept, and when no tree was
            // built the filter does not apply at all.
            if (node && node->depth > 0)
                continue;
        }
        AddShapeContours(copy);
    }
    sweptTogether = 0;
    // Few contours go to the shared clipper in one sweep. The list is then emptied as the signal
    // to Compute, so its size has to be saved first.
    if (contours.size() < size_t(SeparateFrom))
    {
        for (const Contour& contour : contours)
            clipper.AddPath(contour.points, contour.join, contour.end);
        sweptTogether = qsizetype(contours.size());
        contours.clear();
    }
}

// Counts the path's layer and stores its contours with their boxes, ready for either way of
// offsetting.
void ShapeOffsetter::AddShapeContours(Shape* shape)
{
    if (!shape)
        return;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AddShapeContours(child);
        return;
    }
    PathShape* path = shape->GetPath();
    if (!path)
        return;

    if (path->layer)
    {
        const qint32 i = LayerIndexOf(path->layer);
        if (i >= 0)
        {
            // Both lists grow together up to the index, so they can be read side by side: index 3
            // on empty lists gives four entries, three of them unused.
            while (layerUseCounts.size() <= i)
                layerUseCounts.append(0);
            while (layerSettings.size() <= i)
                layerSettings.append(nullptr);
            ++layerUseCounts[i];
            layerSettings[i] = path->layer;
        }
    }

    const bool closed = path->IsClosed();
    const ClipperLib::EndType endType =
        closed ? ClipperLib::etClosedPolygon : ClipperLib::EndType(openEndType);
    const ClipperLib::JoinType join = ClipperLib::JoinType(joinType);
    // The copies are flattened; a curve here has nothing to offer.
    for (ClipperLib::Path& points : LineContours(*path, path->GetWorldTransform(), scale))
    {
        if (points.empty())
            continue;
        // Starts from the first point rather than from zero, so the box is right for contours
        // lying wholly in negative coordinates.
        ClipperLib::IntRect box{points.front().X, points.front().Y, points.front().X, points.front().Y};
        for (const ClipperLib::IntPoint& p : points)
        {
            box.left = std::min(box.left, p.X);
            box.right = std::max(box.right, p.X);
            box.top = std::min(box.top, p.Y);
            box.bottom = std::max(box.bottom, p.Y);
        }
        contours.push_back(Contour{std::move(points), join, endType, box});
    }
}

// Regroups at every call because the gap grows with the distance: a delta of -500 with a miter
// limit of 10 and an arc tolerance of 2 gives a reach of 5006 and a gap of 10012. An exception in
// one group leaves through here, and Compute then discards the whole step.
void ShapeOffsetter::OffsetSeparately(ClipperLib::Paths& solution, double delta)
{
    // How far an offset contour may reach beyond its box: a mitred corner
    // goes furthest. Boxes that far apart on either side never meet.
    const double reach = std::fabs(delta) * std::max(clipper.MiterLimit, 2.0) + clipper.ArcTolerance + 4.0;
    // The cap keeps the conversion and the doubling well inside 64-bit range. Doubling allows for
    // both neighbours growing towards each other.
    const ClipperLib::cInt gap = 2 * ClipperLib::cInt(std::min(reach, 1e15));
    const auto groups = SeparateGroups<ClipperLib::cInt>(
        qsizetype(contours.size()),
        [this](qsizetype i, int axis) { return axis == 0 ? contours[size_t(i)].box.left : contours[size_t(i)].box.top; },
        [this](qsizetype i, int axis)
        { return axis == 0 ? contours[size_t(i)].box.right : contours[size_t(i)].box.bottom; },
        gap);
    for (const std::vector<qsizetype>& group : groups)
    {
        largestSweep = std::max(largestSweep, qsizetype(group.size()));
        // Each group gets its own offsetter, while the shared one only lends its limits. The
        // stored points are not moved out, as later rings start from them again.
        ClipperLib::ClipperOffset part(clipper.MiterLimit, clipper.ArcTolerance);
        for (qsizetype i : group)
            part.AddPath(contours[size_t(i)].points, contours[size_t(i)].join, contours[size_t(i)].end);
        ClipperLib::Paths pieces;
        part.Execute(pieces, delta);
        for (ClipperLib::Path& piece : pieces)
            solution.push_back(std::move(piece));
    }
}

// Null when the copy has no node, for instance when nesting was skipped.
const PathTreeNode* ShapeOffsetter::NodeOf(PathShape* copy) const
{
    if (tree)
        return tree->NodeOf(copy);
    return groupNodes.value(copy);
}

// Empties the group, works out how its paths nest, and adds them back so that inner rings precede
// those enclosing them. Each ring's start is also turned towards the end of the previous one to
// shorten the moves between them.
void ShapeOffsetter::PostSort(GroupShape* group)
{
    if (!group)
        return;
    QElapsedTimer timer;
    timer.start();

    // Top-level paths first, then the contents of nested groups breadth first.
    QList<PathShape*> work;
    QList<GroupShape*> queue;
    auto detach = [&](GroupShape* parent)
    {
        // Children are copied first, since removing them changes the list being walked.
        QList<Shape*> children;
        for (Shape* child : parent->Children())
            children.append(child);
        for (Shape* child : std::as_const(children))
        {
            parent->RemoveChild(child, false);
            if (child->GetType() == ShapeType_Group)
                queue.append(static_cast<GroupShape*>(child));
            else if (child->GetType() == ShapeType_Path)
                work.append(static_cast<PathShape*>(child));
            else
                delete child;
        }
    };
    detach(group);
    // Goes by index and rereads the size because detach may append further groups. Each group is
    // deleted only after its children have been taken out.
    for (qsizetype i = 0; i < queue.size(); ++i)
    {
        detach(queue.at(i));
        delete queue.at(i);
    }

    PathTree sortTree;
    sortTree.logTiming = true;
    sortTree.markInnerFlags = true;
    sortTree.openContainers = true;
    sortTree.vertexOnlyTest = true;
    const QList<Shape*> list(work.cbegin(), work.cend());
    DialogProgress dialogSink(progress);
    ProgressSink* report = progressDisplay ? progressDisplay : (progress ? &dialogSink : nullptr);
    sortTree.Build(list, false, false, true, report, progressMin, progressMin + 3);

    bool havePrevious = false;
    Point2 lastPoint;
    Point2 lastDirection;
    while (!sortTree.nodes.isEmpty())
    {
        PathTreeNode* node = sortTree.nodes.first();
        // Takes a deepest ring, the first among equals. If A holds B and B holds C and D, the
        // order is C, D, B, A: after C, B still has a child, so the search starts again and finds
        // D.
        for (PathTreeNode* candidate : std::as_const(sortTree.nodes))
        {
            if (candidate->depth > node->depth)
                node = candidate;
        }

        // The ring, then each enclosing ring once everything inside it is done.
        while (node)
        {
            PathShape* path = node->path;
            if (path && path->PrimCount() == 0)
            {
                // The path was detached from its group above, so dropping it here means deleting
                // it. The code below also relies on at least one line being present.
                delete path;
            }
            else if (path)
            {
                if (havePrevious)
                {
                    // Enter near the previous end, preferring points ahead.
                    float bestCost = 1e26f;
                    qsizetype bestPrim = 0;
                    for (qsizetype i = 0; i < path->PrimCount(); ++i)
                    {
                        const Point2 v = path->Vertex(path->Prim(i).start).Pos() - lastPoint;
                        const float length = v.Length();
                        // The factor runs from 0.025 straight ahead to 2.025 straight behind. A
                        // point 10 away dead ahead costs 0.25 and beats one 1 away to the side at
                        // 1.025. Tiny lengths skip the division, which would otherwise be by
                        // almost nothing.
                        const float cost =
                            length > 1e-5f ? length * (1.025f - (v / length).Dot(lastDirection)) : length;
                        if (cost < bestCost)
                        {
                            bestCost = cost;
                            bestPrim = i;
                        }
                    }
                    if (bestPrim != 0)
                        path->RotatePrims(qint32(bestPrim));
                }
                // Read after the rotation, because turning the ring changes which line comes last
                // and so where the next ring is approached from.
                const PathPrim& last = path->Prim(path->PrimCount() - 1);
                lastPoint = path->Vertex(last.end).Pos();
                lastDirection = (lastPoint - path->Vertex(last.start).Pos()).Normalized();
                havePrevious = true;
                group->AddChild(path, true);
            }
            // The parent has to be fetched before the node is removed; only then does its child
            // list show whether everything inside it is done.
            PathTreeNode* parent = node->parent;
            sortTree.RemoveNode(node);
            node = (parent && parent->children.isEmpty()) ? parent : nullptr;
        }
    }

    if (DebugLogOn())
        qDebug() << "Offset post-sort took:" << timer.elapsed();
}
