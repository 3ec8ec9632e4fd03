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
        return node;
    }
    if (m_blocks.empty() || m_blockUsed == m_blockSize)
    {
        // Blocks grow with the graph, up to a size that wastes little.
        constexpr size_t kFirstBlock = 64;
        constexpr size_t kLargestBlock = 16384;
        m_blockSize = m_blocks.empty() ? kFirstBlock : std::min(m_blockSize * 2, kLargestBlock);
        m_blocks.push_back(std::make_unique<DependencyNode[]>(m_blockSize));
        m_blockUsed = 0;
    }
    return &m_blocks.back()[m_blockUsed++];
}

void CutDependencyGraph::Free(DependencyNode* node)
{
    node->kind = DependencyNode::Kind_Shape;
    node->predecessors.clear();
    node->successors.clear();
    node->key = m_free;
    m_free = node;
    --g_liveNodes;
}

DependencyNode* CutDependencyGraph::AddNode(const void* key, qint32 kind)
{
    // A key stands for one node: a second node under it would be lost.
    if (DependencyNode* existing = m_nodes.value(key))
        return existing;
    DependencyNode* node = Make();
    node->key = key;
    node->kind = kind;
    m_nodes.insert(key, node);
    return node;
}

void CutDependencyGraph::AddEdge(const void* a, qint32 kindA, const void* b, qint32 kindB)
{
    DependencyNode* waiting = AddNode(a, kindA);
    DependencyNode* first = AddNode(b, kindB);
    waiting->predecessors.insert(first);
    first->successors.insert(waiting);
}

void CutDependencyGraph::ResetReady()
{
    m_ready.clear();
    m_ready.reserve(m_nodes.size());
    for (DependencyNode* node : std::as_const(m_nodes))
    {
        if (node->predecessors.isEmpty())
            m_ready.insert(node);
    }
}

void CutDependencyGraph::Remove(const void* key, QList<DependencyNode*>& released)
{
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return;
    DependencyNode* node = it.value();
    m_nodes.erase(it);
    for (DependencyNode* successor : std::as_const(node->successors))
    {
        successor->predecessors.remove(node);
        if (successor->predecessors.isEmpty())
        {
            m_ready.insert(successor);
            released.append(successor);
        }
    }
    // A node that something still waits on never counts as finished for it.
    for (DependencyNode* predecessor : std::as_const(node->predecessors))
        predecessor->successors.remove(node);
    m_ready.remove(node);
    released.removeAll(node);
    Free(node);
}

void CutDependencyGraph::Rekey(const void* from, const void* to)
{
    if (from == to)
        return;
    auto it = m_nodes.find(from);
    if (it == m_nodes.end())
        return;
    if (m_nodes.contains(to))
    {
        MergeInto(from, to);
        return;
    }
    DependencyNode* node = it.value();
    m_nodes.erase(it);
    node->key = to;
    m_nodes.insert(to, node);
}

void CutDependencyGraph::MergeInto(const void* from, const void* into)
{
    DependencyNode* source = m_nodes.value(from);
    DependencyNode* target = m_nodes.value(into);
    if (!source || !target || source == target)
        return;
    for (DependencyNode* predecessor : std::as_const(source->predecessors))
    {
        predecessor->successors.remove(source);
        if (predecessor == target)
            continue;
        predecessor->successors.insert(target);
        target->predecessors.insert(predecessor);
    }
    for (DependencyNode* successor : std::as_const(source->successors))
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
    m_ready.remove(source);
    Free(source);
}

void CutDependencyGraph::Erase(const void* key)
{
    auto it = m_nodes.find(key);
    if (it == m_nodes.end())
        return;
    DependencyNode* node = it.value();
    m_nodes.erase(it);
    for (DependencyNode* predecessor : std::as_const(node->predecessors))
        predecessor->successors.remove(node);
    for (DependencyNode* successor : std::as_const(node->successors))
        successor->predecessors.remove(node);
    m_ready.remove(node);
    Free(node);
}

void CutDependencyGraph::Clear()
{
    g_liveNodes -= m_nodes.size();
    m_nodes.clear();
    m_ready.clear();
    // The blocks free the nodes' sets with them.
    m_free = nullptr;
    m_blocks.clear();
    m_blockUsed = 0;
    m_blockSize = 0;
}
