#include "CoreGui/planning/CutDependencyGraph.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<qint64> g_liveNodes{0};
} // namespace

qsizetype DependencySet::Find(DependencyNode* node) const
{
    if (!m_many)
        return m_one && m_one == node ? 0 : -1;
    if (m_many->positions)
        return m_many->positions->value(node, -1);
    const std::vector<DependencyNode*>& items = m_many->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == node)
            return qsizetype(i);
    return -1;
}

bool DependencySet::insert(DependencyNode* node)
{
    if (Find(node) >= 0)
        return false;
    if (!m_many)
    {
        if (!m_one)
        {
            m_one = node;
            return true;
        }
        m_many = new Many;
        m_many->items.push_back(m_one);
        m_one = nullptr;
    }
    std::vector<DependencyNode*>& items = m_many->items;
    items.push_back(node);
    if (m_many->positions)
        m_many->positions->insert(node, qsizetype(items.size()) - 1);
    else if (items.size() > kListed)
    {
        m_many->positions = std::make_unique<QHash<DependencyNode*, qsizetype>>();
        m_many->positions->reserve(qsizetype(items.size()) * 2);
        for (size_t i = 0; i < items.size(); ++i)
            m_many->positions->insert(items[i], qsizetype(i));
    }
    return true;
}

bool DependencySet::remove(DependencyNode* node)
{
    const qsizetype at = Find(node);
    if (at < 0)
        return false;
    if (!m_many)
    {
        m_one = nullptr;
        return true;
    }
    // The last member takes the place of the one that leaves.
    std::vector<DependencyNode*>& items = m_many->items;
    DependencyNode* moved = items.back();
    items[size_t(at)] = moved;
    items.pop_back();
    if (m_many->positions)
    {
        m_many->positions->remove(node);
        if (moved != node)
            (*m_many->positions)[moved] = at;
    }
    if (items.empty())
        clear();
    return true;
}

void DependencySet::clear()
{
    delete m_many;
    m_many = nullptr;
    m_one = nullptr;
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
    waiting->predecessors.insert(first);
    first->successors.insert(waiting);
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
    for (DependencyNode* successor : node->successors)
    {
        successor->predecessors.remove(node);
        if (successor->predecessors.isEmpty())
        {
            MakeReady(successor);
            released.append(successor);
        }
    }
    // A node that something still waits on never counts as finished for it.
    for (DependencyNode* predecessor : node->predecessors)
        predecessor->successors.remove(node);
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
    for (DependencyNode* predecessor : source->predecessors)
    {
        predecessor->successors.remove(source);
        if (predecessor == target)
            continue;
        predecessor->successors.insert(target);
        target->predecessors.insert(predecessor);
    }
    for (DependencyNode* successor : source->successors)
    {
        successor->predecessors.remove(source);
        if (successor == target)
            continue;
        successor->predecessors.insert(target);
        target->successors.insert(successor);
    }
    target->predecessors.remove(source);
    target->successors.remove(source);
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
    for (DependencyNode* predecessor : node->predecessors)
        predecessor->successors.remove(node);
    for (DependencyNode* successor : node->successors)
        successor->predecessors.remove(node);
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
