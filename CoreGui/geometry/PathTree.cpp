/*
 * Builds a forest of nested outlines, in which a node's parent is the smallest outline that
 * encloses it and passes the layer rules, and lets shapes be removed or exchanged afterwards.
 * Build creates a node per list entry, links the nodes from the smallest area up and then has
 * AssignDepths set the depths and, if asked, flags on the paths themselves. Later edits relink
 * nodes without measuring anything again. `nodes` owns the nodes and `nodeOfShape` finds them by
 * shape; the shapes are not owned.
 */
#include "CoreGui/geometry/PathTree.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/geometry/ShapeGrid.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace
{
// Paths the cut planner marks as fill output.
constexpr quint8 FillPathFlags = PathShape::ScanPath | PathShape::OffsetFillPath;

bool IsTreeEntry(const Shape* shape)
{
    return shape && (shape->GetType() == ShapeType_Path || shape->GetType() == ShapeType_Bitmap);
}

// -1 stands for no layer, so two shapes without one count as being on the same layer.
qint32 LayerIndexOf(const CutSetting* setting)
{
    return setting && setting->layer ? setting->layer->index : -1;
}

qint32 SubLayerIndexOf(const CutSetting* setting)
{
    return setting ? setting->subLayerIndex : 0;
}
} // namespace

PathTree::PathTree() = default;

PathTree::PathTree(const PathTree& other)
    : logTiming(other.logTiming), markInnerFlags(other.markInnerFlags), openContainers(other.openContainers),
      vertexOnlyTest(other.vertexOnlyTest)
{
    // Copies the nodes, not the shapes. Links can point forward in the list, so the copies are all
    // made first and their parents and children translated in a second pass.
    QHash<const PathTreeNode*, PathTreeNode*> copyOf;
    nodes.reserve(other.nodes.size());
    for (const PathTreeNode* node : other.nodes)
    {
        if (node->detached)
            continue;
        auto* copy = new PathTreeNode(*node);
        copyOf.insert(node, copy);
        nodes.append(copy);
    }
    for (PathTreeNode* copy : std::as_const(nodes))
    {
        copy->parent = copyOf.value(copy->parent, nullptr);
        QList<PathTreeNode*> children;
        children.reserve(copy->children.size());
        for (PathTreeNode* child : std::as_const(copy->children))
            if (PathTreeNode* c = copyOf.value(child, nullptr))
                children.append(c);
        copy->children = children;
        if (copy->shape)
            nodeOfShape.insert(copy->shape, copy);
    }
}

PathTree::~PathTree()
{
    Clear();
}

void PathTree::Clear()
{
    qDeleteAll(nodes);
    nodes.clear();
    nodeOfShape.clear();
}

// Adds to what the tree holds, so a reused tree needs Clear first. Entry i gets a node even when
// it is null or of another type, which keeps the nodes in step with the list; such a node has no
// shape and takes part in no links.
void PathTree::Build(const QList<Shape*>& list, bool sameLayerOnly, bool skipFillContainers,
                     bool allowSameSetting, ProgressSink* progress, int progressMin, int progressMax)
{
    QElapsedTimer timer;
    timer.start();

    QList<Shape*> containers;
    for (Shape* entry : list)
    {
        if (!IsTreeEntry(entry))
            continue;
        const PathShape* path = entry->GetPath();
        if (path && path->VertexCount() >= 3 && (openContainers || entry->IsClosed()))
            containers.append(entry);
    }
    ShapeGrid grid;
    grid.log = logTiming;
    grid.Build(containers, ShapeGrid::ModeBounds);

    QList<PathTreeNode*> work;
    nodes.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        auto* node = new PathTreeNode;
        node->index = qint32(i);
        nodes.append(node);
        Shape* entry = list.at(i);
        if (!IsTreeEntry(entry))
            continue;
        PathShape* path = entry->GetPath();
        if (!path)
            continue;
        node->shape = entry;
        node->path = path;
        path->auxIndex = qint32(i);
        node->isClosed = path->IsClosed();
        node->isPolygon = entry->GetType() != ShapeType_Bitmap && path->IsAllLines();
        node->area = path->ComputeArea();
        nodeOfShape.insert(entry, node);
        work.append(node);
    }

    // Smallest first, so that the first container found for a node is its
    // parent and a placed node can leave the grid.
    auto bySize = [](const PathTreeNode* a, const PathTreeNode* b)
    { return std::fabs(a->area) < std::fabs(b->area); };
    std::stable_sort(work.begin(), work.end(), bySize);

    QElapsedTimer progressTimer;
    progressTimer.start();
    bool firstUpdate = true;
    const qsizetype n = work.size();
    QSet<Shape*> found;
    QList<PathTreeNode*> candidates;
    for (qsizetype i = 0; i < n; ++i)
    {
        PathTreeNode* node = work.at(i);
        if (progress)
        {
            if (firstUpdate || progressTimer.elapsed() >= 250)
            {
                firstUpdate = false;
                progressTimer.restart();
                const double fraction = double(i) / double(n);
                progress->SetValue(progressMin + int(fraction * double(progressMax - progressMin)));
            }
            // A cancel leaves the links made so far, but no depths or flags from this run. Build
            // returns nothing, so the caller has to ask the sink.
            if (progress->WasCancelled())
                return;
        }

        grid.QueryEnclosing(node->shape->GetBounds(), found);
        found.remove(node->shape);
        found.remove(node->path);
        candidates.clear();
        for (Shape* s : std::as_const(found))
        {
            if (PathTreeNode* c = nodeOfShape.value(s))
                candidates.append(c);
        }
        // The set's order is arbitrary; the index keeps equal sizes stable.
        std::sort(candidates.begin(), candidates.end(),
                  [](const PathTreeNode* a, const PathTreeNode* b)
                  {
                      const float fa = std::fabs(a->area);
                      const float fb = std::fabs(b->area);
                      return fa < fb || (fa == fb && a->index < b->index);
                  });

        const float nodeArea = std::fabs(node->area);
        const CutSetting* nodeLayer = node->shape->layer;
        const qint32 nodeLayerIndex = LayerIndexOf(nodeLayer);
        const qint32 nodeSubLayer = SubLayerIndexOf(nodeLayer);
        PathTreeNode* best = nullptr;
        float bestArea = 0.0f;
        for (PathTreeNode* c : std::as_const(candidates))
        {
            const float candidateArea = std::fabs(c->area);
            // Strictly larger: of two copies with equal area neither becomes the other's parent,
            // so no cycle can form.
            if (nodeArea >= candidateArea)
                continue;
            const CutSetting* candidateLayer = c->shape->layer;
            const bool sameIndex = LayerIndexOf(candidateLayer) == nodeLayerIndex;
            const bool sameSubLayer = SubLayerIndexOf(candidateLayer) == nodeSubLayer;
            // The strict case needs both layer and sub-layer to match. Otherwise other layers may
            // contain the node, but a different sub-layer of its own layer may not.
            if (sameLayerOnly && !allowSameSetting)
            {
                if (!sameIndex || !sameSubLayer)
                    continue;
            }
            else if (sameIndex && !sameSubLayer)
                continue;
            if (skipFillContainers && (c->path->outputFlags & FillPathFlags) != 0)
                continue;
            if (!allowSameSetting && candidateLayer && candidateLayer == nodeLayer &&
                !candidateLayer->needsNesting)
                continue;
            // Candidates rise in area, so once one contains the node the costly tests end.
            if (best && bestArea <= candidateArea)
                continue;

            // An open candidate is only here with openContainers: it
            // encloses what its closed form would.
            const bool contains = (c->isPolygon && node->isPolygon)
                                      ? c->path->ContainsPolygon(node->path, vertexOnlyTest, true)
                                      : c->path->ContainsPath(node->path, true);
            if (contains)
            {
                best = c;
                bestArea = candidateArea;
            }
        }

        if (best)
        {
            // With squares of area 4, 25 and 100 inside one another, 4 takes 25 rather than 100
            // and leaves the grid; then 25 takes 100, which stays a root.
            best->children.append(node);
            node->parent = best;
            // Later nodes are at least as large: this one contains none of them.
            grid.RemoveByBounds(node->shape);
        }
    }

    for (PathTreeNode* node : std::as_const(nodes))
    {
        if (node->parent)
            continue;
        // AssignDepths writes flags on children only, so a root loses the bits of an earlier build
        // here.
        if (markInnerFlags && node->path)
            node->path->outputFlags =
                quint8(node->path->outputFlags & ~(PathShape::OddDepth | PathShape::Hole));
        AssignDepths(node);
    }

    if (logTiming && DebugLogEnabled.load(std::memory_order_relaxed))
        qDebug() << "PathTree build:" << timer.elapsed();
}

void PathTree::AssignDepths(PathTreeNode* node)
{
    if (!node)
        return;
    for (PathTreeNode* child : std::as_const(node->children))
    {
        child->depth = node->depth + 1;
        if (markInnerFlags && child->path)
        {
            const bool odd = (child->depth & 1) != 0;
            // An open ancestor does not enclose anything.
            bool inner = odd;
            // Each open ancestor flips the result, which leaves the parity of the closed ones. For
            // a path inside an open one inside a closed one, depth 2 makes odd false and the one
            // flip makes it a Hole without OddDepth.
            for (const PathTreeNode* a = child->parent; a; a = a->parent)
            {
                if (!a->isClosed)
                    inner = !inner;
            }
            quint8 flags = quint8(child->path->outputFlags & ~(PathShape::OddDepth | PathShape::Hole));
            if (odd)
                flags |= PathShape::OddDepth;
            if (inner)
                flags |= PathShape::Hole;
            child->path->outputFlags = flags;
        }
        AssignDepths(child);
    }
}

namespace
{
// Takes the node out of the links: its children go to its parent (a root's
// children become roots).
void Unlink(PathTreeNode* node)
{
    // Children join the end of the parent's list. Their depths and flags are not recomputed, so
    // they still describe the nesting before the change.
    PathTreeNode* parent = node->parent;
    if (parent)
        parent->children.removeOne(node);
    for (PathTreeNode* child : std::as_const(node->children))
    {
        child->parent = parent;
        if (parent)
            parent->children.append(child);
    }
    node->children.clear();
    node->parent = nullptr;
}
} // namespace

bool PathTree::RemoveNode(PathTreeNode* node)
{
    const qsizetype at = node ? nodes.indexOf(node) : -1;
    if (at < 0 || node->detached)
        return false;
    Unlink(node);
    nodes.removeAt(at);
    auto it = nodeOfShape.find(node->shape);
    // A shape listed twice has two nodes, and the map knows the later one; removing the earlier
    // must not erase that entry.
    if (it != nodeOfShape.end() && it.value() == node)
        nodeOfShape.erase(it);
    delete node;
    return true;
}

bool PathTree::RemoveShape(Shape* shape)
{
    PathTreeNode* node = nodeOfShape.value(shape);
    return node && RemoveNode(node);
}

bool PathTree::ReplaceShape(Shape* old, Shape* replacement)
{
    auto it = nodeOfShape.find(old);
    if (it == nodeOfShape.end())
        return false;
    PathTreeNode* node = it.value();
    // Erased before the replacement is looked up: with replacement equal to old, the node would
    // otherwise find and remove itself.
    nodeOfShape.erase(it);
    // A replacement that had a node of its own gives it up.
    if (PathTreeNode* other = nodeOfShape.value(replacement))
        RemoveNode(other);
    // area, isClosed and isPolygon keep the values Build took from the old shape.
    node->shape = replacement;
    node->path = replacement ? replacement->GetPath() : nullptr;
    if (replacement)
        nodeOfShape.insert(replacement, node);
    return true;
}

// Unlike RemoveShape, this keeps the node allocated and in its place in `nodes` until
// PurgeDetached, so a loop over the list or a held pointer survives.
bool PathTree::DetachShape(Shape* shape)
{
    auto it = nodeOfShape.find(shape);
    if (it == nodeOfShape.end())
        return false;
    PathTreeNode* node = it.value();
    nodeOfShape.erase(it);
    Unlink(node);
    node->detached = true;
    return true;
}

void PathTree::PurgeDetached()
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < nodes.size(); ++i)
    {
        PathTreeNode* node = nodes.at(i);
        // Detached nodes have already left the links and the map, so nothing in the tree points at
        // them. `kept` never passes i, so the others move down in order without overwriting unread
        // ones.
        if (node->detached)
            delete node;
        else
            nodes[kept++] = node;
    }
    nodes.resize(kept);
}

bool PathTree::OrientToDepth(const PathTreeNode* node)
{
    if (!node || !node->path)
        return false;
    const bool odd = (node->depth & 1) != 0;
    // Makes contours alternate in direction: at depth 0 an area of -5 is reversed, at depth 1 it
    // is left alone. The stored area is not updated, so a second call would turn the path back;
    // call this once per node after a build.
    if ((node->area >= 0.0f) != odd)
        return false;
    node->path->Reverse();
    return true;
}
