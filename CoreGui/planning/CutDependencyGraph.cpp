#include "CoreGui/planning/CutDependencyGraph.h"

#include <atomic>

namespace
{
std::atomic<qint64> g_liveNodes{0};
} // namespace

qsizetype DependencySet::Find(DependencyNode* node) const
{
    if (m_positions)
        return m_positions->value(node, -1);
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == node)
            return qsizetype(i);
    return -1;
}

bool DependencySet::insert(DependencyNode* node)
{
    if (Find(node) >= 0)
        return false;
    m_items.push_back(node);
    if (m_positions)
        m_positions->insert(node, qsizetype(m_items.size()) - 1);
    else if (m_items.size() > kListed)
    {
        m_positions = std::make_unique<QHash<DependencyNode*, qsizetype>>();
        m_positions->reserve(qsizetype(m_items.size()) * 2);
        for (size_t i = 0; i < m_items.size(); ++i)
            m_positions->insert(m_items[i], qsizetype(i));
    }
    return true;
}

bool DependencySet::remove(DependencyNode* node)
{
    const qsizetype at = Find(node);
    if (at < 0)
        return false;
    // The last member takes the place of the one that leaves.
    DependencyNode* moved = m_items.back();
    m_items[size_t(at)] = moved;
    m_items.pop_back();
    if (m_positions)
    {
        m_positions->remove(node);
        if (moved != node)
            (*m_positions)[moved] = at;
    }
    return true;
}

void DependencySet::clear()
{
    m_items.clear();
    m_positions.reset();
}

CutDependencyGraph::~CutDependencyGraph()
{
    Clear();
}

qint64 CutDependencyGraph::LiveNodeCount()
{
    return g_liveNodes.load();
}

void CutDependencyGraph::Free(DependencyNode* node)
{
    delete node;
    --g_liveNodes;
}

DependencyNode* CutDependencyGraph::AddNode(const void* key, qint32 kind)
{
    // A key stands for one node: a second node under it would be lost.
    if (DependencyNode* existing = m_nodes.value(key))
        return existing;
    auto* node = new DependencyNode;
    ++g_liveNodes;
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
    for (DependencyNode* node : std::as_const(m_nodes))
        Free(node);
    m_nodes.clear();
    m_ready.clear();
}
