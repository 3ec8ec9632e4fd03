/*
 * Keeps the tab points of shapes: edits them by hand, refreshes them on demand and spreads them
 * automatically along outlines. A shape has two lists, tabsA and tabsB, each with a flag that is
 * set while its tabs are manual. CollectTabs brings that flag in line with the layer, then a dirty
 * shape on a layer has its tabs either pruned or placed anew. Automatic placement goes through
 * TabPlacer and covers the whole layer, so refreshing one shape rewrites its layer mates too.
 */
#include "CoreGui/document/ShapeTabs.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/PathWalker.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>

#include <cmath>
#include <utility>

namespace
{
// Far more tabs than any outline can hold; a step this fine means the
// parameters are nonsense, and the walk stops instead of running away.
constexpr qsizetype MaxTabsPerOutline = 100000;

// The tab parameters placement reads: the layer's saved copy while it is
// valid (the settings editor is open), else its live set.
const CutTabParams& PlacementParams(const CutSetting& layer)
{
    return layer.savedTabsValid ? layer.savedTabs : static_cast<const CutTabParams&>(layer);
}
} // namespace

// --- editing operations ---

void Shape::AppendTab(const Point2& point, bool setManual)
{
    if (setManual)
        SetFlag(ActiveTabsFlagBit());
    tabsA.append(point);
}

void Shape::RemoveTab(const Point2& point, bool setManual)
{
    if (setManual)
        SetFlag(ActiveTabsFlagBit());
    ActiveTabs().removeAll(point);
}

void Shape::ClearTabs()
{
    // Marked manual so that a refresh does not simply fill the list again; CollectTabs still
    // resets the flag when the layer asks for automatic tabs.
    SetFlag(ActiveTabsFlagBit());
    ActiveTabs().clear();
}

void Shape::SetTabs(QList<Point2> tabs, bool manual)
{
    ActiveTabs() = std::move(tabs);
    SetFlag(ActiveTabsFlagBit(), manual);
}

void Shape::SetTabMode(bool automatic)
{
    if (TestFlag(TabModeB))
    {
        SetFlag(TabsBFlag, !automatic);
        // A working list turned manual starts from the document's tabs.
        if (!automatic)
            tabsB = tabsA;
    }
    else
    {
        SetFlag(TabsAFlag, !automatic);
    }
    MarkTabsDirty();
}

void Shape::SetAlternateTabs(bool on, bool copy)
{
    SetFlag(TabModeB, on);
    // The list being switched to is seeded from the one being left, along with its manual flag;
    // without `copy` it shows whatever it held before.
    if (copy)
    {
        if (on)
        {
            tabsB = tabsA;
            SetFlag(TabsBFlag, TestFlag(TabsAFlag));
        }
        else
        {
            tabsA = tabsB;
            SetFlag(TabsAFlag, TestFlag(TabsBFlag));
        }
    }
    MarkTabsDirty();
}

// --- refresh ---

QList<Point2> Shape::CollectTabs(bool documentList, bool force)
{
    const bool listB = !documentList && TestFlag(TabModeB);
    const quint8 flagBit = listB ? TabsBFlag : TabsAFlag;

    // Every shape inside a group, at every depth: a child group refreshes
    // its own contents in turn.
    if (GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(this)->Children())
            child->CollectTabs(documentList, force);
    }

    if (layer)
    {
        if (!layer->savedTabsValid && !layer->HasLine())
            return {};
        const bool enabled = listB ? layer->savedTabs.tabsEnabled : layer->AnySubLayerHasTabs();
        if (!force && !enabled)
            return {};
        const bool manual = listB ? layer->savedTabs.manualTabs : layer->manualTabs;
        // The layer's mode wins over the shape's flag. A change of mode makes the tabs stale,
        // since the old list was made under the other mode.
        if (manual != TestFlag(flagBit))
        {
            SetFlag(flagBit, manual);
            MarkTabsDirty();
        }
    }

    if (TestFlag(TabsDirty) || (layer && layer->tabsDirty))
    {
        if (layer)
        {
            if (TestFlag(flagBit))
            {
                if (!tabsA.isEmpty())
                    Shape::PruneTabs(this, false, 0.0f);
            }
            else
            {
                AutoPlaceTabs();
            }
        }
        ClearTabsDirty();
    }
    return listB ? tabsB : tabsA;
}

// Places tabs for all shapes the project collects on this layer, not just this one. Without a
// current project the placer has no shapes and Run changes nothing.
void Shape::AutoPlaceTabs()
{
    if (!layer)
        return;
    TabPlacer placer;
    placer.layer = layer;
    if (Project* project = GetCurrentProject())
        placer.shapes = project->CollectShapesOnLayer(layer->layer);
    placer.skipInner = PlacementParams(*layer).skipInnerTabs;
    placer.Run();
    placer.Reset();
}

// --- placement ---

TabPlacer::~TabPlacer()
{
    Reset();
}

void TabPlacer::Reset()
{
    qDeleteAll(paths);
    paths.clear();
    shapeOfPath.clear();
}

void TabPlacer::Run()
{
    if (!layer)
        return;
    const CutTabParams& p = PlacementParams(*layer);

    // Emptied before the parameters are judged: parameters that allow no
    // tabs leave every shape of the layer without any.
    for (Shape* shape : shapes)
        shape->ActiveTabs().clear();
    // Negated comparison, so that a NaN spacing is refused as well as zero and negative ones.
    if (p.tabsUseSpacing ? !(p.tabSpacing > 0.0f) : p.tabCount < 1)
        return;

    Reset();
    const float tolerance = OutputTolerance();
    for (Shape* shape : shapes)
    {
        QList<Shape*> made;
        shape->CollectClosedSubpaths(made, tolerance);
        for (Shape* path : made)
        {
            paths.append(path);
            shapeOfPath.insert(path, shape);
        }
    }

    PathTree tree;
    if (skipInner)
        tree.Build(paths, false, true, true);

    for (Shape* item : paths)
    {
        Shape* shape = shapeOfPath.value(item);
        auto* path = static_cast<PathShape*>(item);
        bool inner = false;
        if (skipInner)
        {
            const PathTreeNode* node = tree.NodeOf(item);
            // Depth 0 is an outermost contour. One the tree does not know counts as outer too and
            // gets tabs.
            inner = node && node->depth > 0;
        }

        if (!inner)
        {
            const float length = float(path->ComputeLength());
            // An outline of no length gets nothing, and its shape stays dirty.
            if (!(length > 0.0f))
                continue;
            float step = p.tabSpacing;
            float offset = 0.0f;
            qint32 n = -1; // evenly spread tabs, when a count bound applies
            // Worked for a length of 100: a count of 4 gives step 25, with tabs at 12.5, 37.5,
            // 62.5 and 87.5. Spacing 30 gives ceil(3.33) = 4; with tabCount 4 and tabCountMax 5
            // neither bound applies, so tabs sit at 0, 30, 60 and 90. With tabCount 6 the minimum
            // applies: six tabs 16.67 apart, the first at 8.33. The minimum is tested first, so it
            // wins over the maximum.
            if (!p.tabsUseSpacing)
            {
                n = p.tabCount;
            }
            else if (p.tabCount >= 2 || p.limitMaxTabs)
            {
                const float byLength = std::ceil(length / p.tabSpacing);
                if (byLength < float(p.tabCount))
                    n = p.tabCount;
                else if (p.limitMaxTabs && byLength > float(p.tabCountMax))
                    n = p.tabCountMax;
            }
            if (n > 0)
            {
                step = length / float(n);
                if (!(step > 0.0f))
                    continue;
                offset = step * 0.5f;
            }
            // Tabs are stored in the shape's own coordinates, hence the inverse. Appending rather
            // than assigning lets the contours of one shape add up; a tab count is therefore per
            // contour, not per shape.
            const XForm inverse = shape->GetWorldTransform().Inverted();
            shape->ActiveTabs().append(PlaceAlongPath(path, step, offset, inverse));
        }
        // Inner contours get here too: without tabs of their own they still mark the shape as
        // freshly placed and automatic.
        shape->SetFlag(shape->ActiveTabsFlagBit(), false);
        shape->SetFlag(Shape::TabsDirty, false);
    }
}

QList<Point2> TabPlacer::PlaceAlongPath(PathShape* path, float step, float offset, const XForm& inverse)
{
    QList<Point2> points;
    if (!path || !(step > 0.0f) || !std::isfinite(step) || !(offset >= 0.0f))
        return points;
    PathWalker walker;
    walker.Start(path);
    if (offset == 0.0f)
        points.append(inverse.Map(walker.GetPosition()));
    float d = offset > 0.0f ? offset : step;
    while (walker.AdvanceAlongContour(d, false))
    {
        // Checked before appending, so the list ends at exactly MaxTabsPerOutline and the tabs
        // placed so far are kept.
        if (points.size() >= MaxTabsPerOutline)
        {
            qWarning() << "Tab placement: step" << step << "gives more than" << MaxTabsPerOutline
                       << "tabs on one outline; stopped there";
            break;
        }
        points.append(inverse.Map(walker.GetPosition()));
        d = step;
    }
    return points;
}
