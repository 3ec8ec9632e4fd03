#pragma once

#include "CoreGui/foundation/AddressKey.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <memory>
#include <vector>

class PathShape;
class ProgressSink;
class Shape;

// One listed shape in a PathTree.
struct PathTreeNode
{
    Shape* shape = nullptr;    // null for entries that are not paths or bitmaps
    PathShape* path = nullptr; // the shape's outline
    PathTreeNode* parent = nullptr;
    float area = 0.0f; // signed, world coordinates
    qint32 index = 0;  // position in the built list
    qint32 depth = 0;
    bool isClosed : 1 = false;
    bool isPolygon : 1 = false; // lines only, and not a bitmap
    bool detached : 1 = false;  // out of the tree: taken out, or waiting for PurgeDetached
    // Detached nodes a long `children` list still holds (see DetachNode).
    quint32 detachedChildren : 24 = 0;
    QList<PathTreeNode*> children;
};

// Lets go of a block of nodes that PathTree made.
struct PathTreeNodeBlockFree
{
    size_t count = 0;
    void operator()(PathTreeNode* nodes) const;
};

// Which closed outline lies directly inside which: every listed path gets
// the smallest outline containing it as parent, and a nesting depth. The
// tree never owns the shapes. Build once into an empty tree; consumers may
// take nodes out with RemoveNode, which keeps the links but not the depths.
class PathTree
{
public:
    PathTree();
    ~PathTree();
    // A deep copy: every node in the tree is copied and its links point at
    // the copies (links to nodes outside become null); shapes are shared.
    PathTree(const PathTree& other);
    PathTree& operator=(const PathTree&) = delete;

    // The entries should be PathShapes or bitmaps, each with a layer; other
    // entries get an empty root node. With a progress display, a cancel
    // stops the build at once: parents found so far stay, no depths or flags
    // are set.
    void Build(const QList<Shape*>& list, bool sameLayerOnly, bool skipFillContainers, bool allowSameSetting,
               ProgressSink* progress = nullptr, int progressMin = 0, int progressMax = 0);
    void Clear();
    // Clear for a second build of about the same size: the nodes' storage
    // stays for it instead of being freed and made again.
    void ClearForRebuild();
    // Takes the node out, handing its children to its parent (a root's
    // children become roots); false when it is not ours. The node is freed
    // with the tree.
    bool RemoveNode(PathTreeNode* node);
    // RemoveNode for the node of `shape`; false when it has none.
    bool RemoveShape(Shape* shape);
    // The node of `old` stands for `replacement` from then on: same place in
    // the tree, the replacement's outline. False when `old` has no node.
    bool ReplaceShape(Shape* old, Shape* replacement);
    // RemoveShape in two steps, for callers that take many nodes out: the
    // node leaves the links and the shape lookup at once and stays in
    // `nodes` (unlinked) until PurgeDetached takes every such node out of
    // the list in one pass. Between the two, `nodes` holds detached nodes,
    // and so may a parent's long `children` list: there a detached child
    // keeps its place until such places are half the list, so that an
    // outline around a whole design loses each of its many children in
    // constant time. Its children go to its parent at once; every list
    // holds only linked nodes after PurgeDetached, in the order the eager
    // removal would leave.
    bool DetachShape(Shape* shape);
    // DetachShape for a node in hand: its shape's entry in the lookup stays
    // (leading to the detached node) until PurgeDetached, so that taking out
    // every node of a big tree looks none of them up. False when it is
    // detached already.
    bool DetachNode(PathTreeNode* node);
    void PurgeDetached();
    // Gives the children of `node` their depths and, with markInnerFlags,
    // their odd-depth and inner flags, recursively.
    void AssignDepths(PathTreeNode* node);

    // Turns the node's path, where needed, so that an outline at even depth
    // ends with area >= 0 and one at odd depth (a hole) with area < 0; true
    // when it was reversed. The node's area keeps the value it was built with.
    static bool OrientToDepth(const PathTreeNode* node);

    // Options, set between construction and Build.
    bool logTiming = true;       // build time to the debug log
    bool markInnerFlags = true;  // write the paths' odd-depth and inner flags
    bool openContainers = true;  // open shapes may contain others
    bool vertexOnlyTest = false; // line-only containment stops after the vertex test
    // The parts a big build's per-node work is spread over: 1 all on the
    // calling thread, 0 as the cores allow. The tree is the same with any
    // number. With more than one, the entries must be the caller's own:
    // workers fill their caches.
    size_t spreadParts = 1;

    QList<PathTreeNode*> nodes; // owned, in list order
    // The node of each listed shape (the last one for a shape listed twice),
    // made when first asked for: most builds are only walked.
    const QHash<AddressKey<Shape>, PathTreeNode*>& NodeOfShape();
    PathTreeNode* NodeOf(Shape* shape) { return NodeOfShape().value(shape, nullptr); }

private:
    // A node waiting for its depth, and whether an odd number of its
    // ancestors are open.
    struct DepthStep
    {
        PathTreeNode* node;
        const PathTreeNode* parent;
        bool oddOpen;
    };
    void AssignDepths(PathTreeNode* node, std::vector<DepthStep>& stack);

    // The nodes live in blocks, one per build or copy, so that a large tree
    // is made and freed in a few allocations; a node taken out of the tree
    // keeps its place in the block until Clear. A large block's nodes are
    // made on several threads: their memory is new to the process.
    using NodeBlock = std::unique_ptr<PathTreeNode[], PathTreeNodeBlockFree>;
    static NodeBlock MakeBlock(size_t count, size_t parts);
    std::vector<NodeBlock> m_blocks;
    // The block of the build before ClearForRebuild, for the next build.
    NodeBlock m_spare;
    size_t m_spareSize = 0;
    size_t m_builtSize = 0;       // nodes in the block of the last build
    bool m_detachedKeyed = false; // the lookup may lead to detached nodes
    QHash<AddressKey<Shape>, PathTreeNode*> m_nodeOfShape;
    bool m_lookupStale = false; // m_nodeOfShape is to be made from the nodes
};
