/*
 * Puts the shapes to be cut in order by running the chosen passes one after another, each refining
 * only stretches of items that share a sort key. Run finds the stretches, lets the method for the
 * pass write new keys into each, then sorts the whole list by key. The group, layer and priority
 * passes number their keys from the index where the stretch begins, so stretches never change
 * places. The group pass also moves the shared head position on, and later stretches and passes
 * start from there.
 */
#include "CoreGui/planning/OrderPlan.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/planning/KeyedSort.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

OrderPlan::OrderPlan() : workArea(GetAppGlobals().workspace.workAreaSize)
{
    direction.Normalize();
}

void OrderPlan::AddPass(qint32 kind)
{
    if (!passes.contains(kind))
        passes.append(kind);
}

void OrderPlan::SetWeights(bool galvo)
{
    weightX = 1.0f;
    weightY = galvo ? 1.0f : 1.5f;
}

Point2 OrderPlan::Snap(const Point2& p) const
{
    // A zero, negative or NaN grid leaves the point as it is, which also avoids dividing by zero.
    // With a grid of 25, 37 becomes 25 and 38 becomes 50.
    if (!(gridSize > 0.0f))
        return p;
    // std::round takes halves away from zero.
    return Point2(std::round(p.x / gridSize) * gridSize, std::round(p.y / gridSize) * gridSize);
}

void OrderPlan::Run()
{
    // With a mirrored direction of (1, 0) on a 400 by 300 area, the far point becomes (600, 150).
    mirroredDirection = AppPrefs::ApplyAxisMirror(direction);
    // Half a work area beyond the edge the direction points to.
    farPoint = Point2(workArea.x * (0.5f + mirroredDirection.x), workArea.y * (0.5f + mirroredDirection.y));
    if (options & ByDirection)
        position = farPoint;
    VisitReadingShapesAhead(items, [](Shape* item) { item->sortKey = 0; });

    // Every key is 0 now: the first pass takes the list as one run without
    // reading the keys again.
    bool oneRun = true;
    for (qint32 kind : std::as_const(passes))
    {
        qsizetype first = 0;
        const qsizetype n = items.size();
        while (first < n)
        {
            qsizetype last = n;
            if (!std::exchange(oneRun, false))
            {
                const qint32 key = items.at(first)->sortKey;
                last = first + 1;
                while (last < n && items.at(last)->sortKey == key)
                {
                    ReadShapeAhead(items, last);
                    ++last;
                }
            }
            switch (kind)
            {
            case ByGroup:
                OrderByGroup(first, last);
                break;
            case ByLayer:
                OrderByLayer(first, last);
                break;
            case ByPriority:
                OrderByPriority(first, last);
                break;
            case ByScore:
                OptimizeByScore(first, last);
                break;
            default:
                break;
            }
            first = last;
        }
        // The sort must be stable: items with equal keys keep the order of the earlier passes and
        // form the runs of the next one.
        StableSortByKey(
            items, [](const Shape* item) { return item->sortKey; },
            [this](qsizetype i) { ReadShapeAhead(items, i); });
        // Checked after the sort, so that on cancelling the list still agrees with its keys.
        if (progress && progress->WasCancelled())
            return;
    }
}

void OrderPlan::OrderByGroup(qsizetype first, qsizetype last)
{
    // The outermost design group of each item's source; a shape outside any
    // group is its own group; null for items without a source.
    auto groupOf = [this](const Shape* item) -> Shape*
    {
        Shape* source = sources ? sources->value(item) : nullptr;
        if (!source)
            return nullptr;
        Shape* top = source;
        while (top->parent)
            top = top->parent;
        return top;
    };

    // Insertion order keeps the choice among equal scores deterministic.
    QList<Shape*> groups;
    QSet<Shape*> seen;
    for (qsizetype i = first; i < last; ++i)
    {
        Shape* g = groupOf(items.at(i));
        if (!seen.contains(g))
        {
            seen.insert(g);
            groups.append(g);
        }
    }

    const Point2 workCentre(workArea.x * 0.5f, workArea.y * 0.5f);
    auto centreOf = [&](Shape* g) { return g ? g->GetBounds().Center() : workCentre; };

    QHash<Shape*, qint32> keyOf;
    Point2 p = position;
    // There are at most as many groups as items, so the keys stay below last, where the next run
    // begins.
    qint32 nextKey = qint32(first);
    // Greedy walk: each round takes the group with the lowest score as seen from p, then moves p
    // to its centre. With neither option set, all scores are 0 and the groups keep their order of
    // first appearance.
    while (!groups.isEmpty())
    {
        qsizetype chosen = -1;
        float best = 1e23f;
        for (qsizetype gi = 0; gi < groups.size(); ++gi)
        {
            Point2 c = centreOf(groups.at(gi));
            float s = 0.0f;
            if (options & ReduceTravel)
                s = Point2((c.x - p.x) * weightX, (c.y - p.y) * weightY).Length();
            // Only this term uses the snapped centre; travel was measured to the true one. For
            // direction (1, 0) and a far point at x 600, a centre at x 300 adds 300 and one at x
            // 100 adds 500, so the former is favoured.
            if (options & ByDirection)
            {
                c = Snap(c);
                s += (farPoint.x - c.x) * mirroredDirection.x + (farPoint.y - c.y) * mirroredDirection.y;
            }
            // The first group is accepted whatever its score, even NaN, so takeAt gets a valid
            // index. The strict comparison leaves ties with the earlier group.
            if (chosen < 0 ? s < best || gi == 0 : s < best)
            {
                best = s;
                chosen = gi;
            }
        }
        Shape* g = groups.takeAt(chosen);
        keyOf.insert(g, nextKey++);
        p = centreOf(g);
    }

    for (qsizetype i = first; i < last; ++i)
    {
        Shape* item = items.at(i);
        const auto it = keyOf.constFind(groupOf(item));
        if (it != keyOf.constEnd())
            item->sortKey = it.value();
        else
            qDebug() << "Couldn't assign shape order in group - this shouldn't be possible";
    }
    position = p;
}

// Needs one value per item of the run, in the same order. Equal values share a key, which leaves
// them to the next pass. With first 4 and values 7, 2, 7, the keys become 5, 4, 5.
void OrderPlan::AssignKeys(qsizetype first, qsizetype last, const QList<qint64>& values)
{
    // A run holds few distinct values (layers, cut orders), mostly in
    // stretches: they are gathered without sorting the whole run.
    QSet<qint64> seen;
    QList<qint64> distinct;
    for (qsizetype i = 0; i < values.size(); ++i)
    {
        const qint64 v = values.at(i);
        if ((i == 0 || v != values.at(i - 1)) && !seen.contains(v))
        {
            seen.insert(v);
            distinct.append(v);
        }
    }
    std::sort(distinct.begin(), distinct.end());
    qint32 key = 0;
    for (qsizetype i = first; i < last; ++i)
    {
        const qint64 v = values.at(i - first);
        // The rank of the value before is kept while the value repeats.
        if (i == first || v != values.at(i - first - 1))
            key =
                qint32(first + (std::lower_bound(distinct.cbegin(), distinct.cend(), v) - distinct.cbegin()));
        items.at(i)->sortKey = key;
    }
}

// Lower priority numbers go first; different layers with the same number stay one run.
void OrderPlan::OrderByLayer(qsizetype first, qsizetype last)
{
    // An item without a layer (none reaches the planner) sorts first.
    QList<qint64> values;
    values.reserve(last - first);
    for (qsizetype i = first; i < last; ++i)
    {
        const CutSetting* layer = items.at(i)->layer;
        values.append(layer ? qint64(layer->priority) : std::numeric_limits<qint64>::min());
    }
    AssignKeys(first, last, values);
}

void OrderPlan::OrderByPriority(qsizetype first, qsizetype last)
{
    QList<qint64> values;
    values.reserve(last - first);
    for (qsizetype i = first; i < last; ++i)
        values.append(items.at(i)->cutOrder);
    AssignKeys(first, last, values);
}
