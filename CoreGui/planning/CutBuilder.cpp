#include "CoreGui/planning/CutBuilder.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/KeyedSort.h"
#include "CoreGui/planning/OrderPlan.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
QList<Shape*> ChildrenOf(const Shape* shape)
{
    QList<Shape*> children;
    for (Shape* child : static_cast<const GroupShape*>(shape)->Children())
        children.append(child);
    return children;
}

QString Label(const char* text)
{
    return QCoreApplication::translate("CutBuilder", text);
}

// "Optimize_WhichDirection": 0 from the top down, 1 from the bottom up, 2
// from the left, 3 from the right (y up).
Point2 DirectionOf(qint32 which)
{
    switch (which)
    {
    case 0:
        return Point2(0.0f, 1.0f);
    case 1:
        return Point2(0.0f, -1.0f);
    case 2:
        return Point2(-1.0f, 0.0f);
    case 3:
        return Point2(1.0f, 0.0f);
    default:
        return Point2(1.0f, 0.0f);
    }
}

} // namespace

// The project settings behind the score pass's option bits. Hiding backlash
// brings travel, best entry, corners and reversal along.
struct ScoreOption
{
    bool UIPrefsRecord::*setting;
    quint32 bits;
};
const ScoreOption kScoreOptions[] = {
    {&UIPrefsRecord::Optimize_ByDirection, OrderPlan::ByDirection},
    {&UIPrefsRecord::Optimize_InnerToOuter, OrderPlan::InnerToOuter},
    {&UIPrefsRecord::Optimize_ReduceTravel, OrderPlan::ReduceTravel},
    {&UIPrefsRecord::Optimize_HideBacklash, 0x1D8},
    {&UIPrefsRecord::Optimize_ReduceDirChanges, OrderPlan::ReduceDirChanges},
    {&UIPrefsRecord::Optimize_OptimalEntryPoint, OrderPlan::OptimalEntryPoint},
    {&UIPrefsRecord::Optimize_ChooseCorners, OrderPlan::ChooseCorners},
    {&UIPrefsRecord::Optimize_AllowReverse, OrderPlan::AllowReverse},
};

// What one run of the build needs beyond the builder's own lists.
struct CutBuilder::RunState
{
    bool anyNeedsTree = false;
    bool galvo = false;
    std::unique_ptr<PathTree> tree;
    QList<GroupShape*> fillGroups; // not owned: the groups are output entries
};

CutBuilder::CutBuilder() = default;

CutBuilder::~CutBuilder()
{
    Clear();
}

ProgressSink& CutBuilder::Progress()
{
    return progress ? *progress : m_quiet;
}

const UIPrefsRecord& CutBuilder::Settings() const
{
    static const UIPrefsRecord defaults;
    if (m_settings)
        return *m_settings;
    // A stage run on its own reads the open document's settings.
    const Project* project = GetCurrentProject();
    return project ? project->uiPrefs : defaults;
}

void CutBuilder::SetOption(quint32 bits, bool on)
{
    options = on ? (options | bits) : (options & ~bits);
}

void CutBuilder::DeleteTemporaries()
{
    qDeleteAll(temporaries);
    temporaries.clear();
}

void CutBuilder::ClearLayerGroups()
{
    qDeleteAll(layerGroupOrder);
    layerGroups.clear();
    layerGroupOrder.clear();
}

void CutBuilder::Clear()
{
    DeleteTemporaries();
    DropAhead();
    // An entry sits in one of the owning lists at a time.
    for (QList<Shape*>* list : {&output, &planned, &firstOrder})
    {
        qDeleteAll(*list);
        list->clear();
    }
    for (RepeatRecord* record : std::as_const(repeatRecords))
    {
        qDeleteAll(record->shapes);
        delete record;
    }
    repeatRecords.clear();
    qDeleteAll(layersUsed);
    layersUsed.clear();
    sourceLayers.clear();
    notes.clear();
    sourceOf.clear();
    layerHasTabs.clear();
    layerCopies.clear();
    ClearLayerGroups();
    graph.Clear();
    m_chains.Clear();
}

Rect2& CutBuilder::GetOutputBounds(Rect2& out)
{
    out = GetShapeListBounds(output);
    return out;
}

void CutBuilder::CompactPriorities()
{
    QList<qint32> values;
    for (const CutSetting* copy : std::as_const(layersUsed))
        values.append(copy->priority);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    for (CutSetting* copy : std::as_const(layersUsed))
        copy->priority =
            qint32(std::lower_bound(values.cbegin(), values.cend(), copy->priority) - values.cbegin());
}

void CutBuilder::RescueGroupEntries()
{
    // After a cancel, entries held only by layer groups go back into an
    // owning list, so that Clear frees them.
    QSet<Shape*> owned;
    for (const QList<Shape*>* list : {&output, &planned, &firstOrder})
        for (Shape* entry : *list)
            if (entry)
                owned.insert(entry);
    for (const LayerGroup* group : std::as_const(layerGroupOrder))
    {
        for (Shape* entry : group->entries)
        {
            if (entry && !owned.contains(entry))
            {
                owned.insert(entry);
                output.append(entry);
            }
        }
    }
}

void CutBuilder::Build(QList<Shape*> shapes, const Point2& start, Protocol* driver, const XForm& jobTransform)
{
    m_driver = driver;
    const Project* project = GetCurrentProject();
    m_settings = project ? &project->uiPrefs : nullptr;
    const UIPrefsRecord& settings = Settings();
    ProgressSink& sink = Progress();

    // 1. Reset.
    DeleteTemporaries();
    QElapsedTimer timer;
    timer.start();
    cancelled = false;
    problemShapesSelected = false;
    sourceOf.clear();

    RunState state;
    state.galvo = driver && driver->IsGalvo();

    auto cancel = [&]()
    {
        cancelled = true;
        m_chains.Clear();
        RescueGroupEntries();
        sink.Close();
        m_settings = nullptr;
    };

    // 2. Flatten. Most shapes give one entry: room for that many up front
    // saves growing the list and the source table step by step.
    output.reserve(output.size() + shapes.size());
    sourceOf.reserve(shapes.size());
    const bool madeAhead = FlattenAhead(shapes, jobTransform);
    for (qsizetype i = 0; i < shapes.size(); ++i)
    {
        // A design listed in another order than it was made in lies far
        // apart in memory. Paths made ahead need only the shape's own fields.
        if (madeAhead)
            ReadShapeAhead(shapes, i);
        else
            ReadAhead(shapes, i);
        Shape* shape = shapes.at(i);
        if (!shape)
            continue;
        shape->CollectTabs(true, false);
        shape->SetFlag(Shape::TabsAFlag);
        FlattenShapes(shape, jobTransform, shape->parent);
    }
    DropAhead();

    // 3. Check the shapes.
    if (!CheckDuplicatesAndOpenShapes())
    {
        cancelled = true;
        m_settings = nullptr;
        return;
    }

    // 4. Mark what needs the containment tree.
    for (CutSetting* copy : std::as_const(layersUsed))
    {
        if (!(state.galvo && !copy->IsImage() && settings.Optimize_ByLayer != -1))
            copy->globalRepeat = 1;
        QList<CutSubLayer>& subs = copy->SubLayers();
        if (subs.size() == 1)
            subs[0].suboutput = true;
        copy->needsNesting = false;
        const qsizetype lastIndex = subs.size() - 1;
        for (qsizetype i = 0; i < subs.size(); ++i)
        {
            CutSubLayer& sub = subs[i];
            if (!sub.suboutput)
                continue;
            const bool isLast = i == lastIndex;
            sub.needsNesting = isLast && sub.type == CutType_Line;
            const bool marked =
                sub.type == CutType_OffsetFill ||
                (sub.type == CutType_Fill && (sub.floodFill || sub.scanOpt != 2)) ||
                (sub.type == CutType_Line && (sub.kerf != 0.0f || (TestOption(InnerToOuter) && isLast)));
            if (marked)
            {
                sub.needsNesting = true;
                copy->needsNesting = true;
                state.anyNeedsTree = true;
            }
        }
    }

    // 5. Trees per layer follow the "by layer" order.
    SetOption(ByLayer, settings.Optimize_ByLayer >= 0);

    // 6. First ordering.
    {
        OrderPlan plan;
        plan.items = output;
        plan.sources = &sourceOf;
        plan.SetWeights(state.galvo);
        if (TestOption(Optimize))
        {
            for (qint32 k = 0; k < 3; ++k)
            {
                if (settings.Optimize_ByGroup == k)
                    plan.AddPass(ByGroup);
                if (settings.Optimize_ByLayer == k)
                    plan.AddPass(OrderPassKind::ByLayer);
                if (settings.Optimize_ByPriority == k)
                    plan.AddPass(ByPriority);
            }
            if (settings.Optimize_ByDirection)
                plan.options |= OrderPlan::ByDirection;
            if (settings.Optimize_ReduceTravel)
                plan.options |= OrderPlan::ReduceTravel;
            if (settings.Optimize_HideBacklash)
                plan.options |= 0x18;
            if (settings.Optimize_ByDirection)
                plan.direction = DirectionOf(settings.Optimize_WhichDirection);
        }
        plan.position = start;
        plan.Run();
        output = std::move(plan.items);
    }
    // The list moves, so that no second one of its length is made.
    firstOrder = std::exchange(output, QList<Shape*>());

    // 7. Runs of equal sort keys, found in one walk: where each one ends.
    std::vector<qsizetype> runEnds;
    for (qsizetype i = 1; i < firstOrder.size(); ++i)
    {
        ReadShapeAhead(firstOrder, i);
        if (firstOrder.at(i)->sortKey != firstOrder.at(i - 1)->sortKey)
            runEnds.push_back(i);
    }
    runEnds.push_back(firstOrder.size());
    const qsizetype runs = qsizetype(runEnds.size());

    // 8. Progress.
    m_runs = int(runs);
    sink.SetRange(0, int(runs * 5000));
    sink.SetValue(0);
    position = start;
    lastDirection = Point2(0.0f, 0.0f);

    // 9. Plan run by run.
    qsizetype i0 = 0;
    for (qsizetype r = 0; i0 < firstOrder.size(); ++r)
    {
        const qsizetype i1 = runEnds[size_t(r)];
        if (!PlanRun(state, i0, i1, int(r * 5000)))
        {
            cancel();
            return;
        }
        i0 = i1;
    }

    // 10. - 12.
    AdjustFillPasses();
    for (CutSetting* copy : std::as_const(layersUsed))
    {
        if (copy->SubLayerCount() > 1)
            copy->SubLayers().resize(1);
    }
    output = planned;
    planned.clear();

    // 13. Layer settings check.
    if (!CheckLayerSettings(driver))
    {
        cancelled = true;
        sink.Close();
        m_settings = nullptr;
        return;
    }

    // 14. Finishing of the output paths.
    FinishOutputPaths(driver);
    if (cancelled)
    {
        cancel();
        return;
    }

    // Lists the finishing stages made take the shared list of their form;
    // without such a stage every entry holds it since its run. The table is
    // not needed once every entry holds its list.
    if (m_finishChangedPaths)
        VisitReadingAhead(output,
                          [&](Shape* entry)
                          {
                              if (entry && entry->GetType() == ShapeType_Path)
                                  m_chains.Share(*static_cast<PathShape*>(entry));
                          });
    m_chains.Clear();

    // 15. - 16.
    CompactPriorities();
    sink.SetValue(int(runs * 5000));
    DeleteTemporaries();
    qDebug().noquote() << "CutBuilder took:" << QStringLiteral("%1ms").arg(timer.elapsed());
    qDebug().noquote() << QStringLiteral("------------------------------");
    sink.Close();
    m_settings = nullptr;
}

bool CutBuilder::PlanRun(RunState& state, qsizetype i0, qsizetype i1, int base)
{
    const UIPrefsRecord& settings = Settings();
    ProgressSink& sink = Progress();

    // 1. The run's entries move into the output list.
    output.clear();
    output.reserve(i1 - i0);
    for (qsizetype i = i0; i < i1; ++i)
    {
        output.append(firstOrder.at(i));
        firstOrder[i] = nullptr;
    }

    // 2. - 3. Containment of the flattened entries.
    sink.SetLabel(Label("Computing Inner/Outer shapes..."));
    sink.SetValue(base + 1);
    state.tree = std::make_unique<PathTree>();
    // Its entries are the builder's own.
    state.tree->spreadParts = spreadParts;
    state.fillGroups.clear();
    // What the tree was built from: the tree of the shapes cut last is the
    // same one when nothing below changes an entry and it lists the same.
    QList<Shape*> firstTreeList;
    if (state.anyNeedsTree)
    {
        state.tree->Build(output, TestOption(ByLayer), true, false, &sink, base + 1, base + 499);
        if (sink.WasCancelled())
            return false;
        firstTreeList = output;
    }

    // 4. - 8. Each a short walk over the run: the display answers the user
    // between them.
    if (i0 == 0)
        TrimImageSubLayers(m_driver);
    sink.KeepAnswering();
    bool entriesChanged = SplitSubLayers(*state.tree);
    sink.KeepAnswering();
    std::stable_sort(layersUsed.begin(), layersUsed.end(),
                     [](const CutSetting* a, const CutSetting* b) { return a->priority < b->priority; });
    if (i0 == 0)
        FitLayersToDevice(m_driver);
    sink.KeepAnswering();
    MergeFillContours(*state.tree, state.fillGroups);
    sink.KeepAnswering();
    for (GroupShape* group : std::as_const(state.fillGroups))
        group->OrderChildrenByDistance(-1.0f, -1.0f);
    // Only the fill merge reads the split maps: their memory goes to the
    // second tree. The merge may join the contours of its layers.
    for (LayerGroup* group : std::as_const(layerGroupOrder))
    {
        entriesChanged = entriesChanged || group->keepsSplitMaps;
        group->splitFrom = {};
        group->splitInto = {};
    }
    entriesChanged = entriesChanged || !state.fillGroups.isEmpty();

    // 9. - 10. The run's entries, by layer copy.
    output.clear();
    for (const LayerGroup* group : std::as_const(layerGroupOrder))
        output.append(group->entries);

    // 11. Back into flattening order.
    sink.KeepAnswering();
    StableSortByKey(
        output, [](const Shape* entry) { return entry->sequenceIndex; },
        [this](qsizetype i) { ReadShapeAhead(output, i); });
    for (qsizetype i = 0; i < output.size(); ++i)
    {
        ReadShapeAhead(output, i);
        output.at(i)->sequenceIndex = qint32(i);
    }

    // 12. The tree of the shapes cut last, for outer shapes to wait for the
    // shapes inside them.
    sink.KeepAnswering();
    if (state.anyNeedsTree)
    {
        sink.SetLabel(Label("Computing Inner/Outer shapes..."));
        sink.SetValue(base + 500);
        QList<Shape*> last;
        VisitReadingShapesAhead(
            output,
            [&](Shape* entry)
            {
                const bool isGroup = entry->GetType() == ShapeType_Group;
                const QList<Shape*> children = isGroup ? ChildrenOf(entry) : QList<Shape*>();
                const CutSetting* decides =
                    isGroup ? (children.isEmpty() ? nullptr : children.first()->layer) : entry->layer;
                const LayerGroup* group = layerGroups.value(const_cast<CutSetting*>(decides), nullptr);
                if (!group || !group->isLastSubLayer)
                    return;
                if (isGroup)
                    last.append(children);
                else
                    last.append(entry);
            });
        if (entriesChanged || last != firstTreeList)
        {
            // Built afresh, in the first tree's storage.
            state.tree->ClearForRebuild();
            state.tree->Build(last, TestOption(ByLayer), true, false, &sink, base + 500, base + 999);
        }
    }
    firstTreeList = {};

    // The dependencies, once the tree's build has freed its working memory.
    // By sub-layer: every entry of a layer copy waits for the copy of the
    // sub-layer before it, which waits for its entries. A copy that no later
    // one waits for gets no edges from its entries: it would only be passed
    // once they are cut, and hold up nothing.
    graph.Clear();
    graph.Reserve(output.size() + layerGroupOrder.size());
    // The node of each entry by its sequence number: the entries were just
    // numbered, so a number leads to one entry, and no entry's node is
    // looked up by its key.
    std::vector<DependencyNode*> nodeOfEntry(size_t(output.size()), nullptr);
    // The nodes of the other keys: layer copies, shapes of groups.
    QHash<const void*, DependencyNode*> otherNodes;
    auto copyNode = [&](const CutSetting* copy)
    {
        DependencyNode*& node = otherNodes[copy];
        if (!node)
            node = graph.AddNewNode(copy, DependencyNode::Kind_PassThrough);
        return node;
    };
    auto shapeNode = [&](Shape* shape)
    {
        const qint32 s = shape->sequenceIndex;
        const bool entry = s >= 0 && s < output.size() && output.at(s) == shape;
        DependencyNode*& node = entry ? nodeOfEntry[size_t(s)] : otherNodes[shape];
        if (!node)
            node = graph.AddNewNode(shape, DependencyNode::Kind_Shape);
        return node;
    };
    QList<CutSetting*> previousOf;
    QSet<const CutSetting*> waitedFor;
    for (const LayerGroup* group : std::as_const(layerGroupOrder))
    {
        const CutSetting* copy = group->layer;
        const QMap<qint32, CutSetting*>& copies = layerCopies.value(copy->priority);
        CutSetting* previous = nullptr;
        for (qint32 j = copy->subLayerIndex - 1; j >= 0 && !previous; --j)
            previous = copies.value(j, nullptr);
        previousOf.append(previous);
        if (previous)
            waitedFor.insert(previous);
    }
    for (qsizetype g = 0; g < layerGroupOrder.size(); ++g)
    {
        const LayerGroup* group = layerGroupOrder.at(g);
        CutSetting* copy = group->layer;
        CutSetting* previous = previousOf.at(g);
        const bool waited = waitedFor.contains(copy);
        DependencyNode* ownNode = copyNode(copy);
        DependencyNode* previousNode = previous ? copyNode(previous) : nullptr;
        if (previousNode)
            CutDependencyGraph::AddEdge(ownNode, previousNode);
        auto addShape = [&](Shape* shape)
        {
            DependencyNode* node = shapeNode(shape);
            // The score pass finds its candidate through the tag.
            node->tag = shape->sequenceIndex;
            if (previousNode)
                CutDependencyGraph::AddEdge(node, previousNode);
            if (waited)
                CutDependencyGraph::AddEdge(ownNode, node);
        };
        VisitReadingShapesAhead(group->entries,
                                [&](Shape* entry)
                                {
                                    if (entry->GetType() == ShapeType_Group)
                                    {
                                        for (Shape* child : static_cast<const GroupShape*>(entry)->Children())
                                            addShape(child);
                                    }
                                    else
                                        addShape(entry);
                                });
    }
    // Outer shapes wait for the shapes inside them.
    sink.KeepAnswering();
    if (state.anyNeedsTree)
    {
        const QList<PathTreeNode*>& treeNodes = state.tree->nodes;
        const qsizetype count = treeNodes.size();
        // An edge reads the parent, its shape, and the entry's node, each
        // far from the others: they are fetched in stages, some nodes ahead.
        auto outerShapeAt = [&](qsizetype k) -> const Shape*
        {
            const PathTreeNode* parent = k < count ? treeNodes.at(k)->parent : nullptr;
            return parent ? parent->shape : nullptr;
        };
        auto entryAt = [&](const Shape* shape)
        {
            const qint32 s = shape->sequenceIndex;
            return s >= 0 && s < output.size() ? s : -1;
        };
        for (qsizetype k = 0; k < count; ++k)
        {
            if (k + 16 < count)
                if (const PathTreeNode* parent = treeNodes.at(k + 16)->parent)
                    __builtin_prefetch(parent);
            if (const Shape* outer = outerShapeAt(k + 10))
                __builtin_prefetch(&outer->sequenceIndex);
            if (const Shape* outer = outerShapeAt(k + 5))
                if (const qint32 s = entryAt(outer); s >= 0)
                {
                    __builtin_prefetch(&nodeOfEntry[size_t(s)]);
                    __builtin_prefetch(output.constData() + s);
                }
            if (const Shape* outer = outerShapeAt(k + 2))
                if (const qint32 s = entryAt(outer); s >= 0 && nodeOfEntry[size_t(s)])
                    __builtin_prefetch(nodeOfEntry[size_t(s)]);
            const PathTreeNode* node = treeNodes.at(k);
            if (node->parent && node->shape && node->parent->shape)
            {
                // The outer node is made first, as the edge by keys made
                // them: the ready list follows the order nodes are made in.
                DependencyNode* outer = shapeNode(node->parent->shape);
                CutDependencyGraph::AddEdge(outer, shapeNode(node->shape));
            }
        }
    }

    // 13. - 14. Rasterising.
    sink.SetLabel(Label("Rasterizing vectors / images..."));
    sink.SetValue(base + 1000);
    if (sink.WasCancelled())
        return false;
    output.clear();
    Rasterize(m_driver, state.fillGroups, *state.tree, base);
    if (cancelled || sink.WasCancelled())
        return false;

    // 15. The run's entries, layer by layer. The groups are done with: the
    // entries are in the owning list now.
    output.clear();
    for (const LayerGroup* group : std::as_const(layerGroupOrder))
        for (Shape* entry : group->entries)
            if (entry)
                output.append(entry);
    ClearLayerGroups();

    // 16. Second ordering: the score pass.
    sink.SetLabel(Label("Optimizing cut plan..."));
    sink.SetValue(base + 4000);
    {
        OrderPlan plan;
        plan.items = output;
        plan.graph = &graph;
        plan.tree = state.tree.get();
        graph.ResetReady();
        plan.direction = Point2(1.0f, 0.0f);
        plan.gridSize = 25.0f;
        plan.SetWeights(state.galvo);
        plan.AddPass(ByScore);
        if (TestOption(Optimize))
        {
            quint32 o = 0;
            for (const ScoreOption& option : kScoreOptions)
                if (settings.*option.setting)
                    o |= option.bits;
            plan.options = o;
            if (settings.Optimize_ByDirection)
                plan.direction = DirectionOf(settings.Optimize_WhichDirection);
        }
        plan.position = position;
        plan.lastDirection = lastDirection;
        plan.progress = &sink;
        plan.progressBase = base + 4000;
        plan.progressSpan = 1000;
        // The entries are the builder's own.
        plan.spreadParts = spreadParts;
        plan.Run();
        // Entries the pass turned or reversed share the list of their new form.
        // They are visited in the order they were listed in before the pass,
        // which is the order they were made in: in cut order they lie far
        // apart in memory. Which one of a form is met first does not matter,
        // as every path of the form ends up holding one list of it.
        VisitReadingAhead(output,
                          [&](Shape* entry)
                          {
                              if (entry->GetType() == ShapeType_Path)
                                  m_chains.Share(*static_cast<PathShape*>(entry));
                          });
        output.clear();
        m_chains.DropUnused();
        planned.append(plan.items);
        position = plan.position;
        lastDirection = plan.lastDirection;
    }
    if (sink.WasCancelled())
        return false;

    // 17. The graph is the run's own: its storage goes with the run.
    graph.Clear();
    state.fillGroups.clear();
    state.tree.reset();
    return true;
}
