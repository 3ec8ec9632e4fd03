// Which closed outlines of a fill layer are scanned together. A fill is
// scanned even-odd, so a hole travels in the path of the outline around it;
// the layer's scan option then joins the paths of a design group or of the
// whole layer. Flood-filled layers gather their shapes into new groups
// instead of joining them.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace
{
// Null for a missing shape or one without a layer. The first sub-layer is taken without a check,
// so a layer must have at least one.
const CutSubLayer* FirstSub(const Shape* shape)
{
    return shape && shape->layer ? &shape->layer->SubLayersConst().first() : nullptr;
}

// Paths the scan treats as areas: fills, offset fills, images, and the
// raster outlines of legacy scan-and-cut layers.
bool IsAreaPath(Shape* shape)
{
    // The type test has to come first: the cast to PathShape in the last return relies on it.
    if (!shape || shape->GetType() != ShapeType_Path)
        return false;
    const CutSubLayer* sub = FirstSub(shape);
    if (!sub)
        return false;
    if (sub->type == CutType_Fill || sub->type == CutType_OffsetFill || sub->type == CutType_Image)
        return true;
    return sub->type == CutType_ScanCut &&
           (static_cast<PathShape*>(shape)->outputFlags & PathShape::ScanPath);
}

// Compares the priority number, not the layer itself, so shapes of two layers with equal priority
// count as together. A null shape or one without a layer is on no priority.
bool OnPriority(const Shape* shape, qint32 priority)
{
    return shape && shape->layer && shape->layer->priority == priority;
}

// The outermost group holding the shape, or the shape itself.
const Shape* OutermostGroup(const Shape* shape)
{
    // A shape without a parent is its own key, so under the group scan option it joins only shapes
    // that lead back to the same source.
    const Shape* key = shape;
    for (const Shape* up = shape->parent; up; up = up->parent)
        key = up;
    return key;
}
} // namespace

// Narrower than IsAreaPath: image layers are area paths there but are not merged by
// MergeFillContours.
bool CutBuilder::IsMergedFillType(qint32 type)
{
    return type == CutType_Fill || type == CutType_OffsetFill || type == CutType_ScanCut;
}

// Works in two stages. Each layer's entry list is merged in place, first nested outlines and then
// by scan option; shapes whose outline went into another path are only noted. After all layers are
// done, the noted shapes are taken out of output and sourceOf and deleted. New groups are handed
// to the caller through fillGroups.
void CutBuilder::MergeFillContours(PathTree& tree, QList<GroupShape*>& fillGroups)
{
    QSet<Shape*> doomed;
    const bool byLayer = TestOption(ByLayer);

    for (qsizetype li = layersUsed.size() - 1; li >= 0; --li)
    {
        CutSetting* layer = layersUsed.at(li);
        if (!layer)
            continue;
        const CutSubLayer& sub = layer->SubLayersConst().first();
        LayerGroup* group = layerGroups.value(layer, nullptr);
        if (!IsMergedFillType(sub.type) || !sub.suboutput || !group)
            continue;
        const qint32 priority = layer->priority;
        QList<Shape*>& list = group->entries;
        // Merged shapes are detached from this copy, made afresh for each layer, so one layer's
        // merges do not carry over to the next.
        PathTree copy(tree);

        // The tree node of a layer shape: the node of the entry it was split from.
        auto nodeOf = [&](Shape* s) -> PathTreeNode*
        {
            // A shape that was not split stands for itself in the lookup. The other direction,
            // layerShapeOf, has no such fallback and gives null, which makes its users leave the
            // shape unmerged.
            PathTreeNode* node = copy.NodeOf(group->splitFrom.value(s, s));
            return node && node->path ? node : nullptr;
        };
        // The layer shape made from a tree node's outline.
        auto layerShapeOf = [&](const PathTreeNode* node) -> Shape*
        { return node && node->shape ? group->splitInto.value(node->shape, nullptr) : nullptr; };
        auto dropFromTree = [&](Shape* s)
        {
            if (PathTreeNode* node = nodeOf(s))
                copy.DetachShape(node->shape);
        };

        if (sub.floodFill)
        {
            // Holes only: each joins the path of the outline around it.
            struct Pair
            {
                PathTreeNode* hole;
                PathTreeNode* outline;
                qsizetype index;
            };
            // Pairs are collected before anything is merged, because depth and parent are read
            // from the tree and each merge detaches a node from it.
            QList<Pair> pairs;
            for (qsizetype i = 0; i < list.size(); ++i)
            {
                Shape* s = list.at(i);
                if (!s || s->GetType() != ShapeType_Path || !OnPriority(s, priority))
                    continue;
                PathTreeNode* node = nodeOf(s);
                if (!node)
                    continue;
                // Without ByLayer only enclosing paths of this priority count. For outline A
                // around B around C, all on it, the depths are 0, 1 and 2, so only B is a hole; if
                // B is on another priority, C has depth 1 and is the hole.
                qint32 depth = 0;
                if (byLayer)
                    depth = node->depth;
                else
                    for (const PathTreeNode* up = node->parent; up; up = up->parent)
                        if (up->path && OnPriority(up->shape, priority))
                            ++depth;
                if ((depth & 1) == 0)
                    continue;
                // Enclosing paths of other priorities are skipped, so the hole goes to the nearest
                // outline of its own priority.
                PathTreeNode* around = node->parent;
                while (around && around->path && !OnPriority(around->shape, priority))
                    around = around->parent;
                if (around)
                    pairs.append({node, around, i});
            }
            for (const Pair& pair : std::as_const(pairs))
            {
                Shape* hole = list.at(pair.index);
                auto* target = static_cast<PathShape*>(layerShapeOf(pair.outline));
                if (!hole || !target || target == hole || target->GetType() != ShapeType_Path)
                    continue;
                target->Append(*static_cast<PathShape*>(hole));
                target->InvalidateContent();
                target->InvalidateGeometry();
                copy.DetachShape(pair.hole->shape);
                // The slot is emptied, not removed, so that the indices in the later pairs stay
                // right; the empty slots go after the loop.
                list[pair.index] = nullptr;
                doomed.insert(hole);
            }
            list.removeAll(nullptr);
        }
        else if (sub.scanOpt != 2)
        {
            // Every nest of outlines becomes one path, innermost first.
            bool changed = true;
            // Each merge shortens the list by one and starts the scan again, since a parent may
            // have become innermost. With C in B in A, C goes into B first, then B with C's
            // outline goes into A. The loop ends after a pass that merges nothing.
            while (changed)
            {
                changed = false;
                for (qsizetype i = 0; i < list.size(); ++i)
                {
                    Shape* s = list.at(i);
                    if (!IsAreaPath(s) || !OnPriority(s, priority))
                        continue;
                    PathTreeNode* node = nodeOf(s);
                    if (!node || !node->parent)
                        continue;
                    // Children are compared with the priority of the node's own shape, which is
                    // not necessarily the layer shape s; the layer's priority stands in when that
                    // shape has no layer.
                    const qint32 own =
                        node->shape && node->shape->layer ? node->shape->layer->priority : priority;
                    bool innermost = true;
                    for (const PathTreeNode* child : std::as_const(node->children))
                        if (child->path && OnPriority(child->shape, own))
                            innermost = false;
                    if (!innermost)
                        continue;
                    Shape* target = layerShapeOf(node->parent);
                    if (!target || target == s || target->GetType() != ShapeType_Path ||
                        !OnPriority(target, priority))
                        continue;
                    static_cast<PathShape*>(target)->Append(*static_cast<PathShape*>(s));
                    target->InvalidateContent();
                    target->InvalidateGeometry();
                    copy.DetachShape(node->shape);
                    list.removeAt(i);
                    doomed.insert(s);
                    changed = true;
                    break;
                }
            }
        }

        // Grouping by the scan option.
        const bool flood = sub.floodFill && sub.type == CutType_Fill;
        // Groups made below are never candidates, as IsAreaPath takes paths only, and emptied
        // slots fail the null test.
        auto candidate = [&](Shape* s) { return s && s->layer == layer && IsAreaPath(s); };
        // The group takes over the list slot, layer and sequence index of its first child, so it
        // stands where that shape stood.
        auto newGroupFor = [&](qsizetype at) -> GroupShape*
        {
            Shape* first = list.at(at);
            auto* g = new GroupShape;
            g->layer = first->layer;
            g->sequenceIndex = first->sequenceIndex;
            list[at] = g;
            fillGroups.append(g);
            g->AddChild(first, false);
            return g;
        };
        auto join = [&](Shape* into, Shape* s)
        {
            dropFromTree(s);
            // A shape put into a group lives on as its child and must not be doomed; one appended
            // to a path leaves only its outline there and is deleted at the end.
            if (into->GetType() == ShapeType_Group)
            {
                static_cast<GroupShape*>(into)->AddChild(s, false);
            }
            else
            {
                static_cast<PathShape*>(into)->Append(*static_cast<PathShape*>(s));
                into->InvalidateContent();
                into->InvalidateGeometry();
                doomed.insert(s);
            }
        };

        // The nest pass was skipped for this option, since all candidates end up in one holder
        // anyway. With candidates at 0, 2 and 3, those at 2 and 3 join the one at 0.
        if (sub.scanOpt == 2)
        {
            qsizetype first = -1;
            for (qsizetype i = 0; i < list.size(); ++i)
            {
                Shape* s = list.at(i);
                if (!candidate(s))
                    continue;
                if (first < 0)
                {
                    first = i;
                    dropFromTree(s);
                    if (flood)
                        newGroupFor(i);
                    continue;
                }
                // The holder is read from the list again each time, because newGroupFor may have
                // put a group in place of the first shape.
                join(list.at(first), s);
                list[i] = nullptr;
            }
            list.removeAll(nullptr);
        }
        else if (sub.scanOpt == 1)
        {
            // Indices stay valid during the loop because joined entries are set to null and
            // removed only afterwards.
            QHash<const Shape*, qsizetype> holderOf; // group key -> list index of its holder
            for (qsizetype i = 0; i < list.size(); ++i)
            {
                Shape* s = list.at(i);
                if (!candidate(s))
                    continue;
                const Shape* source = sourceOf.value(s, nullptr);
                // A split shape may have no source of its own, so the entry it was split from is
                // tried next. With neither, no group can be found and the shape stays alone.
                if (!source)
                    source = sourceOf.value(group->splitFrom.value(s, s), nullptr);
                if (!source)
                    continue;
                const Shape* key = OutermostGroup(source);
                auto it = holderOf.find(key);
                if (it == holderOf.end())
                {
                    holderOf.insert(key, i);
                    if (flood)
                    {
                        dropFromTree(s);
                        newGroupFor(i);
                    }
                    continue;
                }
                if (!flood && it.value() == i)
                    continue;
                join(list.at(it.value()), s);
                list[i] = nullptr;
            }
            list.removeAll(nullptr);
        }
    }

    if (doomed.isEmpty())
        return;
    // Entries become null and the list keeps its length, so later readers of output must expect
    // null. This has to precede the deletes, or output would hold dangling pointers.
    for (Shape*& entry : output)
        if (doomed.contains(entry))
            entry = nullptr;
    // Being a set, doomed names each shape once, so none is deleted twice.
    for (Shape* s : std::as_const(doomed))
    {
        sourceOf.remove(s);
        delete s;
    }
}
