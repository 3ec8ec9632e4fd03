#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <memory>
#include <vector>

struct DependencyNode;

// The nodes on one side of a node's edges, each once. Most nodes have one
// or two, so they are kept in a plain list; a long list (a layer copy waits
// for every shape of its layer) gets a table of positions, so that any
// member leaves it in constant time. The order is not defined.
class DependencySet
{
public:
    DependencySet() = default;
    DependencySet(const DependencySet&) = delete;
    DependencySet& operator=(const DependencySet&) = delete;

    // False when the node is a member already.
    bool insert(DependencyNode* node);
    // False when the node is no member.
    bool remove(DependencyNode* node);
    bool contains(DependencyNode* node) const { return Find(node) >= 0; }
    qsizetype size() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void clear();
    std::vector<DependencyNode*>::const_iterator begin() const { return m_items.begin(); }
    std::vector<DependencyNode*>::const_iterator end() const { return m_items.end(); }

private:
    static constexpr size_t kListed = 16; // members found by looking through the list
    qsizetype Find(DependencyNode* node) const;

    std::vector<DependencyNode*> m_items;
    std::unique_ptr<QHash<DependencyNode*, qsizetype>> m_positions;
};

// One entry of the wait-for graph: an output shape to be cut, or a
// pass-through node standing for a layer copy.
struct DependencyNode
{
    enum Kind : qint32
    {
        Kind_Shape = 0,
        Kind_PassThrough = 1,
    };

    const void* key = nullptr; // a Shape for Kind_Shape, a CutSetting for Kind_PassThrough
    qint32 kind = Kind_Shape;
    DependencySet predecessors; // nodes this one waits for
    DependencySet successors;   // nodes that wait for this one
};

// Which output shape of one planning run must be cut before which. The
// graph owns its nodes.
class CutDependencyGraph
{
public:
    CutDependencyGraph() = default;
    ~CutDependencyGraph();
    CutDependencyGraph(const CutDependencyGraph&) = delete;
    CutDependencyGraph& operator=(const CutDependencyGraph&) = delete;

    // A new node with empty sets entered under `key`; the existing node
    // when the key has one.
    DependencyNode* AddNode(const void* key, qint32 kind);
    // `a` waits for `b`; either node is made with its kind when missing.
    // Adding an edge twice changes nothing.
    void AddEdge(const void* a, qint32 kindA, const void* b, qint32 kindB);
    DependencyNode* FindNode(const void* key) const { return m_nodes.value(key); }
    // Ready := every node without predecessors.
    void ResetReady();
    // Takes the node of `key` out: its successors stop waiting for it, and
    // those left waiting for nothing become ready and are added to
    // `released`. A key without a node does nothing.
    void Remove(const void* key, QList<DependencyNode*>& released);
    // The node of `from` is keyed by `to` from then on, edges unchanged; when
    // `to` has a node already the two become one (MergeInto). No node: nothing.
    void Rekey(const void* from, const void* to);
    // When both have nodes: `into` takes every edge of `from`, whose node then
    // goes. Otherwise nothing.
    void MergeInto(const void* from, const void* into);
    // Takes the node of `key` out of the graph without releasing anything.
    void Erase(const void* key);
    void Clear();

    const QSet<DependencyNode*>& Ready() const { return m_ready; }
    qsizetype NodeCount() const { return m_nodes.size(); }

    // Nodes alive in the process (diagnostics).
    static qint64 LiveNodeCount();

private:
    static void Free(DependencyNode* node);

    QSet<DependencyNode*> m_ready;
    QHash<const void*, DependencyNode*> m_nodes;
};
