#include "CoreGui/planning/CutDependencyGraph.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<qint64> g_liveNodes{0};
} // namespace

bool DependencySet::contains(const DependencyNode* node) const
{
    if (m_one)
        return m_one == node;
    if (!m_many)
        return false;
    const std::vector<DependencyNode*>& items = m_many->items;
    if (items.size() <= kListed)
        return std::find(items.cbegin(), items.cend(), node) != items.cend();
    if (!m_many->lookup)
    {
        m_many->lookup = std::make_unique<QSet<const DependencyNode*>>();
        m_many->lookup->reserve(qsizetype(items.size()) * 2);
        for (const DependencyNode* item : items)
            m_many->lookup->insert(item);
    }
    return m_many->lookup->contains(node);
}

void DependencySet::Append(DependencyNode* node, qint32 place)
{
    if (!m_one && !m_many)
    {
        m_one = node;
        m_onePlace = place;
        return;
    }
    if (m_one)
    {
        Many* many = new Many;
        many->items = {m_one, node};
        many->places = {m_onePlace, place};
        m_one = nullptr;
        m_many = many;
        return;
    }
    m_many->items.push_back(node);
    m_many->places.push_back(place);
    if (m_many->lookup)
        m_many->lookup->insert(node);
}

bool DependencySet::TakeAt(qsizetype i, DependencyNode*& moved, qint32& movedPlace)
{
    if (m_one)
    {
        m_one = nullptr;
        m_many = nullptr;
        return false;
    }
    // The last member takes the place of the one that leaves.
    std::vector<DependencyNode*>& items = m_many->items;
    std::vector<qint32>& places = m_many->places;
    const size_t last = items.size() - 1;
    const bool moves = size_t(i) != last;
    if (m_many->lookup)
        m_many->lookup->remove(items[size_t(i)]);
    if (moves)
    {
        items[size_t(i)] = moved = items[last];
        places[size_t(i)] = movedPlace = places[last];
    }
    items.pop_back();
    places.pop_back();
    if (items.empty())
        clear();
    return moves;
}

void DependencySet::clear()
{
    if (!m_one)
        delete m_many;
    m_one = nullptr;
    m_many = nullptr;
}

void CutDependencyGraph::Link(DependencyNode* waiting, DependencyNode* first)
{
    // Whether the edge is there, from the shorter side: one of the two is
    // most often a shape's own short list.
    DependencySet& predecessors = waiting->predecessors;
    DependencySet& successors = first->successors;
    if (predecessors.size() <= successors.size() ? predecessors.contains(first)
                                                 : successors.contains(waiting))
        return;
    const qint32 inPredecessors = qint32(predecessors.size());
    const qint32 inSuccessors = qint32(successors.size());
    predecessors.Append(first, inSuccessors);
    successors.Append(waiting, inPredecessors);
}

void CutDependencyGraph::TakeMember(DependencySet& set, qsizetype i, DependencySet DependencyNode::*otherSide)
{
    DependencyNode* moved = nullptr;
    qint32 movedPlace = 0;
    if (set.TakeAt(i, moved, movedPlace))
        (moved->*otherSide).SetPlaceAt(movedPlace, qint32(i));
}

template <typename F>
void CutDependencyGraph::LeaveMembers(DependencyNode* node, DependencySet DependencyNode::*side,
                                      DependencySet DependencyNode::*otherSide, F&& f)
{
    const DependencySet& set = node->*side;
    for (qsizetype i = 0; i < set.size(); ++i)
    {
        DependencyNode* member = set.At(i);
        TakeMember(member->*otherSide, set.PlaceAt(i), side);
        f(member);
    }
}

CutDependencyGraph::~CutDependencyGraph()
{
    Clear();
}

qint64 CutDependencyGraph::LiveNodeCount()
{
    return g_liveNodes.load();
}

DependencyNode* CutDependencyGraph::Make()
{
    ++g_liveNodes;
    if (m_free)
    {
        // A freed node's key links it to the next one.
        DependencyNode* node = m_free;
        m_free = static_cast<DependencyNode*>(const_cast<void*>(node->key));
        node->key = nullptr;
        node->readyAt = DependencyNode::kWaiting;
        return node;
    }
    if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().size)
    {
        // Blocks grow with the graph, up to a size that wastes little.
        constexpr size_t kFirstBlock = 64;
        constexpr size_t kLargestBlock = 16384;
        const size_t size =
            m_blocks.empty() ? kFirstBlock : std::min(m_blocks.back().size * 2, kLargestBlock);
        m_blocks.push_back({std::make_unique<DependencyNode[]>(size), size, 0});
    }
    Block& block = m_blocks.back();
    return &block.nodes[block.used++];
}

void CutDependencyGraph::Free(DependencyNode* node)
{
    if (node->readyAt != DependencyNode::kRemoved)
        --g_liveNodes;
    node->kind = DependencyNode::Kind_Shape;
    node->tag = -1;
    node->mark = -1;
    node->readyAt = DependencyNode::kFree;
    node->predecessors.clear();
    node->successors.clear();
    node->key = m_free;
    m_free = node;
}

DependencyNode* CutDependencyGraph::Live(const void* key)
{
    EnterPendingKeys();
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return nullptr;
    DependencyNode* node = it.value();
    if (node->readyAt != DependencyNode::kRemoved)
        return node;
    m_nodes.erase(it);
    --m_removed;
    Free(node);
    return nullptr;
}

void CutDependencyGraph::MakeReady(DependencyNode* node)
{
    if (node->readyAt >= 0)
        return;
    node->readyAt = qint32(m_ready.size());
    m_ready.push_back(node);
}

void CutDependencyGraph::Unready(DependencyNode* node)
{
    if (node->readyAt < 0)
        return;
    // Its place in the list goes stale and is dropped when the list is next
    // read: moving another node into it would reach into a node far away in
    // memory on every cut.
    node->readyAt = DependencyNode::kWaiting;
    ++m_staleReady;
}

void CutDependencyGraph::DropStaleReady() const
{
    // A place is live while its node points back at it; a node made ready
    // again since has a later place.
    size_t kept = 0;
    for (size_t i = 0; i < m_ready.size(); ++i)
    {
        DependencyNode* node = m_ready[i];
        if (node->readyAt != qint32(i))
            continue;
        node->readyAt = qint32(kept);
        m_ready[kept++] = node;
    }
    m_ready.resize(kept);
    m_staleReady = 0;
}

void CutDependencyGraph::EnterPendingKeys() const
{
    if (m_reserved > 0)
    {
        m_nodes.reserve(std::max(m_reserved, m_nodes.size() + qsizetype(m_pendingKeys.size())));
        m_reserved = 0;
    }
    for (DependencyNode* node : m_pendingKeys)
    {
        // Only a node taken out in hand can have left its key's entry behind.
        DependencyNode*& slot = m_nodes[node->key];
        Q_ASSERT(!slot || slot->readyAt == DependencyNode::kRemoved || slot == node);
        if (slot && slot != node)
        {
            --m_removed;
            const_cast<CutDependencyGraph*>(this)->Free(slot);
        }
        slot = node;
    }
    m_pendingKeys.clear();
}

DependencyNode* CutDependencyGraph::AddNewNode(const void* key, qint32 kind)
{
    DependencyNode* node = Make();
    node->key = key;
    node->kind = kind;
    m_pendingKeys.push_back(node);
    return node;
}

DependencyNode* CutDependencyGraph::AddNode(const void* key, qint32 kind)
{
    EnterPendingKeys();
    // A key stands for one node: a second node under it would be lost. One
    // look into the table finds the key's entry or makes it.
    DependencyNode*& slot = m_nodes[key];
    if (slot && slot->readyAt != DependencyNode::kRemoved)
        return slot;
    if (slot)
    {
        // The entry of a node taken out in hand.
        --m_removed;
        Free(slot);
    }
    DependencyNode* node = Make();
    node->key = key;
    node->kind = kind;
    slot = node;
    return node;
}

void CutDependencyGraph::AddEdge(const void* a, qint32 kindA, const void* b, qint32 kindB)
{
    DependencyNode* waiting = AddNode(a, kindA);
    DependencyNode* first = AddNode(b, kindB);
    AddEdge(waiting, first);
}

void CutDependencyGraph::AddEdge(DependencyNode* waiting, DependencyNode* first)
{
    Link(waiting, first);
}

void CutDependencyGraph::ResetReady()
{
    for (size_t i = 0; i < m_ready.size(); ++i)
        if (m_ready[i]->readyAt == qint32(i))
            m_ready[i]->readyAt = DependencyNode::kWaiting;
    m_ready.clear();
    m_staleReady = 0;
    m_ready.reserve(size_t(NodeCount()));
    // In the order the nodes were made, through their storage rather than
    // the key table.
    ForEachNode(
        [&](DependencyNode* node)
        {
            if (node->predecessors.isEmpty())
                MakeReady(node);
        });
}

void CutDependencyGraph::Remove(const void* key, QList<DependencyNode*>& released)
{
    EnterPendingKeys();
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return;
    DependencyNode* node = it.value();
    m_nodes.erase(it);
    if (node->readyAt == DependencyNode::kRemoved)
    {
        --m_removed;
        Free(node);
        return;
    }
    Release(node, released);
    Free(node);
}

void CutDependencyGraph::RemoveNode(DependencyNode* node, QList<DependencyNode*>& released)
{
    if (!node || node->readyAt < DependencyNode::kWaiting)
        return;
    Release(node, released);
    // Live or Clear frees it once its key's entry goes.
    node->predecessors.clear();
    node->successors.clear();
    node->readyAt = DependencyNode::kRemoved;
    ++m_removed;
    --g_liveNodes;
}

void CutDependencyGraph::Release(DependencyNode* node, QList<DependencyNode*>& released)
{
    // The node's own sets are left as they are: its caller clears them.
    LeaveMembers(node, &DependencyNode::successors, &DependencyNode::predecessors,
                 [&](DependencyNode* successor)
                 {
                     if (successor->predecessors.isEmpty())
                     {
                         MakeReady(successor);
                         released.append(successor);
                     }
                 });
    // A node that something still waits on never counts as finished for it.
    LeaveMembers(node, &DependencyNode::predecessors, &DependencyNode::successors, [](DependencyNode*) {});
    Unready(node);
    released.removeAll(node);
}

void CutDependencyGraph::Rekey(const void* from, const void* to)
{
    if (from == to)
        return;
    DependencyNode* node = Live(from);
    if (!node)
        return;
    if (Live(to))
    {
        MergeInto(from, to);
        return;
    }
    m_nodes.remove(from);
    node->key = to;
    node->tag = -1;
    m_nodes.insert(to, node);
}

void CutDependencyGraph::MergeInto(const void* from, const void* into)
{
    DependencyNode* source = Live(from);
    DependencyNode* target = Live(into);
    if (!source || !target || source == target)
        return;
    // Every edge of the source leaves the node on its other side; an edge
    // between the two goes, the others are made again with the target.
    LeaveMembers(source, &DependencyNode::predecessors, &DependencyNode::successors,
                 [&](DependencyNode* predecessor)
                 {
                     if (predecessor != target)
                         Link(target, predecessor);
                 });
    LeaveMembers(source, &DependencyNode::successors, &DependencyNode::predecessors,
                 [&](DependencyNode* successor)
                 {
                     if (successor != target)
                         Link(successor, target);
                 });
    m_nodes.remove(from);
    Unready(source);
    Free(source);
}

void CutDependencyGraph::Erase(const void* key)
{
    DependencyNode* node = Live(key);
    if (!node)
        return;
    m_nodes.remove(key);
    LeaveMembers(node, &DependencyNode::predecessors, &DependencyNode::successors, [](DependencyNode*) {});
    LeaveMembers(node, &DependencyNode::successors, &DependencyNode::predecessors, [](DependencyNode*) {});
    Unready(node);
    Free(node);
}

void CutDependencyGraph::Clear()
{
    g_liveNodes -= NodeCount();
    m_nodes.clear();
    m_pendingKeys.clear();
    m_reserved = 0;
    m_removed = 0;
    m_ready.clear();
    m_staleReady = 0;
    // The blocks free the nodes' sets with them.
    m_free = nullptr;
    m_blocks.clear();
}
