#pragma once

#include "CoreGui/foundation/AddressKey.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <memory>
#include <vector>

struct DependencyNode;

// The nodes on one side of a node's edges, each once. Most nodes have none
// or one, which is kept in the set itself; more go to a list on the heap.
// Each member comes with the place its edge has in that member's set on the
// other side, so that the graph takes an edge out of both sets without
// looking for it, however long they are (a layer copy waits for every shape
// of its layer, an outline for every shape inside it). The order is not
// defined. The graph alone changes the sets, which keeps the two sides of
// every edge in step.
class DependencySet
{
public:
    DependencySet() = default;
    ~DependencySet() { clear(); }
    DependencySet(const DependencySet&) = delete;
    DependencySet& operator=(const DependencySet&) = delete;

    bool contains(const DependencyNode* node) const;
    qsizetype size() const { return m_one ? 1 : (m_many ? qsizetype(m_many->items.size()) : 0); }
    bool isEmpty() const { return !m_one && !m_many; }
    DependencyNode* const* begin() const { return m_one || !m_many ? &m_one : m_many->items.data(); }
    DependencyNode* const* end() const { return begin() + size(); }

private:
    friend class CutDependencyGraph;
    static constexpr size_t kListed = 16; // members found by looking through the list
    struct Many
    {
        std::vector<DependencyNode*> items;
        std::vector<qint32> places; // of the edge in each item's other set
        // The items as a set, made once a long list is searched: only an
        // edge between two long sets needs a search, as when the nodes of a
        // fill group go into one that waits for a layer copy.
        std::unique_ptr<QSet<const DependencyNode*>> lookup;
    };
    DependencyNode* At(qsizetype i) const { return m_one ? m_one : m_many->items[size_t(i)]; }
    qint32 PlaceAt(qsizetype i) const { return m_one ? m_onePlace : m_many->places[size_t(i)]; }
    void SetPlaceAt(qsizetype i, qint32 place)
    {
        if (m_one)
            m_onePlace = place;
        else
            m_many->places[size_t(i)] = place;
    }
    // Adds a member at the end.
    void Append(DependencyNode* node, qint32 place);
    // Takes out member i; the last member takes its place. True when one
    // moved, given in `moved` and `movedPlace`.
    bool TakeAt(qsizetype i, DependencyNode*& moved, qint32& movedPlace);
    void clear();

    // One of the two: a single member here with its place, or the list of
    // two or more (kept once made, while it has members).
    DependencyNode* m_one = nullptr;
    union
    {
        Many* m_many = nullptr; // while m_one is null
        qint32 m_onePlace;      // while m_one is set
    };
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

    // readyAt of a node that is not ready, of one taken out while its key
    // still leads to it, and of one on the free list.
    static constexpr qint32 kWaiting = -1;
    static constexpr qint32 kRemoved = -2;
    static constexpr qint32 kFree = -3;

    const void* key = nullptr; // a Shape for Kind_Shape, a CutSetting for Kind_PassThrough
    qint32 kind = Kind_Shape;
    // The caller's number for the node (the planner's sequence number of its
    // shape), so that it finds its own record without reading the key; -1
    // for none. A rekeyed node loses it.
    qint32 tag = -1;
    qint32 readyAt = kWaiting; // place in the ready list, or one of the marks above
    // Free for a pass over the graph to keep its own number of the node in
    // (the score pass: its candidate), so that a released node leads to it
    // without a lookup; -1 for none.
    qint32 mark = -1;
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
    // AddNode for a key the caller knows has no node: the key enters the
    // table only once something looks a key up, so that a graph used
    // through its nodes never fills one.
    DependencyNode* AddNewNode(const void* key, qint32 kind);
    // `a` waits for `b`; either node is made with its kind when missing.
    // Adding an edge twice changes nothing.
    void AddEdge(const void* a, qint32 kindA, const void* b, qint32 kindB);
    // The same for two nodes of this graph in hand.
    static void AddEdge(DependencyNode* waiting, DependencyNode* first);
    DependencyNode* FindNode(const void* key) const
    {
        EnterPendingKeys();
        DependencyNode* node = m_nodes.value(key);
        return node && node->readyAt != DependencyNode::kRemoved ? node : nullptr;
    }
    // Room for that many keys, taken once the key table is first filled.
    void Reserve(qsizetype nodes) { m_reserved = nodes; }
    // Ready := every node without predecessors.
    void ResetReady();
    // Takes the node of `key` out: its successors stop waiting for it, and
    // those left waiting for nothing become ready and are added to
    // `released`. A key without a node does nothing.
    void Remove(const void* key, QList<DependencyNode*>& released);
    // Remove for a node of this graph in hand, without looking up its key:
    // the key's entry goes once the key is met again or at Clear. A node
    // taken out already does nothing.
    void RemoveNode(DependencyNode* node, QList<DependencyNode*>& released);
    // The node of `from` is keyed by `to` from then on, edges unchanged; when
    // `to` has a node already the two become one (MergeInto). No node: nothing.
    void Rekey(const void* from, const void* to);
    // When both have nodes: `into` takes every edge of `from`, whose node then
    // goes. Otherwise nothing.
    void MergeInto(const void* from, const void* into);
    // Takes the node of `key` out of the graph without releasing anything.
    void Erase(const void* key);
    void Clear();

    // The ready nodes; in the order the nodes were made after ResetReady,
    // in no defined order once nodes come and go.
    const std::vector<DependencyNode*>& Ready() const
    {
        if (m_staleReady > 0)
            DropStaleReady();
        return m_ready;
    }
    qsizetype NodeCount() const { return m_nodes.size() + qsizetype(m_pendingKeys.size()) - m_removed; }
    // Calls f(node) for every node of the graph, in the order they were made
    // (reused nodes where their storage lies).
    template <typename F> void ForEachNode(F&& f) const
    {
        for (const Block& block : m_blocks)
            for (size_t i = 0; i < block.used; ++i)
                if (DependencyNode* node = &block.nodes[i]; node->readyAt >= DependencyNode::kWaiting)
                    f(node);
    }

    // Nodes alive in the process (diagnostics).
    static qint64 LiveNodeCount();

private:
    // Nodes are made in blocks and reused once freed, so that a graph of
    // a million shapes is not a million allocations.
    DependencyNode* Make();
    void Free(DependencyNode* node);
    // The live node of `key`, or null; an entry left by RemoveNode goes.
    DependencyNode* Live(const void* key);
    void MakeReady(DependencyNode* node);
    // The edge `waiting` waits for `first`, unless it is there already.
    static void Link(DependencyNode* waiting, DependencyNode* first);
    // Member i of a set leaves it; the member moved into its place learns
    // its new place, in its set on the other side (`otherSide`).
    static void TakeMember(DependencySet& set, qsizetype i, DependencySet DependencyNode::*otherSide);
    // Every member of the node's set `side` stops holding the node in its
    // set `otherSide`; then f(member). The node's own set stays as it is.
    template <typename F>
    static void LeaveMembers(DependencyNode* node, DependencySet DependencyNode::*side,
                             DependencySet DependencyNode::*otherSide, F&& f);
    // The successors stop waiting for the node; it leaves the ready list.
    void Release(DependencyNode* node, QList<DependencyNode*>& released);
    void Unready(DependencyNode* node);
    void DropStaleReady() const;
    // The keys of AddNewNode's nodes into the table, ahead of any lookup.
    void EnterPendingKeys() const;

    // The ready nodes, with places left stale by nodes that stopped being
    // ready (Ready drops them).
    mutable std::vector<DependencyNode*> m_ready;
    mutable qsizetype m_staleReady = 0;
    mutable QHash<AddressKey<const void>, DependencyNode*> m_nodes;
    mutable qsizetype m_removed = 0;                    // entries of m_nodes left by RemoveNode
    mutable std::vector<DependencyNode*> m_pendingKeys; // AddNewNode's, not in m_nodes yet
    mutable qsizetype m_reserved = 0;                   // Reserve's, for when the table is filled
    struct Block
    {
        std::unique_ptr<DependencyNode[]> nodes;
        size_t size = 0;
        size_t used = 0; // of which handed out
    };
    std::vector<Block> m_blocks;
    DependencyNode* m_free = nullptr; // the freed nodes, linked through their keys
};
