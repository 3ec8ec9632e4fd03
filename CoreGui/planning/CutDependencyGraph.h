#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <memory>
#include <vector>

struct DependencyNode;

// The nodes on one side of a node's edges, each once. Most nodes have none
// or one, which is kept in the set itself; more go to a list on the heap,
// and a long list (a layer copy waits for every shape of its layer) gets a
// table of positions, so that any member leaves it in constant time. The
// order is not defined.
class DependencySet
{
public:
    DependencySet() = default;
    ~DependencySet() { clear(); }
    DependencySet(const DependencySet&) = delete;
    DependencySet& operator=(const DependencySet&) = delete;

    // False when the node is a member already.
    bool insert(DependencyNode* node);
    // False when the node is no member.
    bool remove(DependencyNode* node);
    bool contains(DependencyNode* node) const { return Find(node) >= 0; }
    qsizetype size() const { return m_many ? qsizetype(m_many->items.size()) : (m_one ? 1 : 0); }
    bool isEmpty() const { return size() == 0; }
    void clear();
    DependencyNode* const* begin() const { return m_many ? m_many->items.data() : &m_one; }
    DependencyNode* const* end() const { return begin() + size(); }

private:
    static constexpr size_t kListed = 16; // members found by looking through the list
    struct Many
    {
        std::vector<DependencyNode*> items;
        std::unique_ptr<QHash<DependencyNode*, qsizetype>> positions;
    };
    qsizetype Find(DependencyNode* node) const;

    // One of the two: a single member here, or the list of two or more
    // (kept once made, while it has members).
    DependencyNode* m_one = nullptr;
    Many* m_many = nullptr;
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
    // Room for that many nodes, ahead of adding them.
    void Reserve(qsizetype nodes) { m_nodes.reserve(nodes); }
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
    // Nodes are made in blocks and reused once freed, so that a graph of
    // a million shapes is not a million allocations.
    DependencyNode* Make();
    void Free(DependencyNode* node);

    QSet<DependencyNode*> m_ready;
    QHash<const void*, DependencyNode*> m_nodes;
    std::vector<std::unique_ptr<DependencyNode[]>> m_blocks;
    size_t m_blockSize = 0;           // nodes in the last block
    size_t m_blockUsed = 0;           // of which handed out
    DependencyNode* m_free = nullptr; // the freed nodes, linked through their keys
};
