#include "CoreGui/planning/CutDependencyGraph.h"

#include <QtTest>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{
// Keys only need to be distinct addresses.
int a, b, c, d, layerCopy;

// The keys of a set or list of nodes, in address order.
template <typename Nodes> QList<const void*> KeysOf(const Nodes& nodes)
{
    QList<const void*> keys;
    for (const DependencyNode* node : nodes)
        keys.append(node->key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

QList<const void*> Sorted(QList<const void*> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys;
}
} // namespace

class TestCutDependencyGraph : public QObject
{
    Q_OBJECT

private slots:
    void chainMakesOnlyTheLastReady();
    void edgesAreSets();
    void removeReleasesWaitingNodes_data();
    void removeReleasesWaitingNodes();
    void nodeTakenOutInHandLeavesItsKey();
    void nodesMadeWithoutLookupAnswerToTheirKeys_data();
    void nodesMadeWithoutLookupAnswerToTheirKeys();
    void removeUnlinksFromPredecessors();
    void removeOfUnknownKeyDoesNothing();
    void clearFreesEveryNode();
    void freedNodesComeBackEmpty();
    void rekeyMovesTheNode();
    void mergeIntoTakesEveryEdge();
    void eraseReleasesNothing();
    void layerWaitsForManyShapes_data();
    void layerWaitsForManyShapes();
    void freshStartCountsOnlyLiveNodes_data();
    void freshStartCountsOnlyLiveNodes();
    void nodeMadeAgainIsNoMemberOfTheLongSetsItLeft();
    void edgesMatchAPlainModelThroughEveryChange_data();
    void edgesMatchAPlainModelThroughEveryChange();
};

namespace
{
// Takes the node of `key` out through its key, or through the node in hand
// as the score pass does.
void Take(CutDependencyGraph& graph, const void* key, QList<DependencyNode*>& released)
{
    QFETCH(bool, inHand);
    if (inHand)
        graph.RemoveNode(graph.FindNode(key), released);
    else
        graph.Remove(key, released);
}

void AddTakeRows()
{
    QTest::addColumn<bool>("inHand");
    QTest::newRow("by key") << false;
    QTest::newRow("node in hand") << true;
}
} // namespace

void TestCutDependencyGraph::chainMakesOnlyTheLastReady()
{
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0); // a waits for b
    graph.AddEdge(&b, 0, &c, 0); // b waits for c
    graph.ResetReady();
    QCOMPARE(KeysOf(graph.Ready()), QList<const void*>{&c});
    QCOMPARE(graph.NodeCount(), 3);
    QCOMPARE(graph.FindNode(&a)->predecessors.size(), 1);
    QCOMPARE(graph.FindNode(&c)->successors.size(), 1);
}

void TestCutDependencyGraph::edgesAreSets()
{
    CutDependencyGraph graph;
    DependencyNode* first = graph.AddNode(&a, 0);
    QCOMPARE(graph.AddNode(&a, 1), first); // a key has one node
    QCOMPARE(first->kind, 0);
    graph.AddEdge(&a, 0, &b, 1);
    graph.AddEdge(&a, 0, &b, 1);
    QCOMPARE(first->predecessors.size(), 1);
    QCOMPARE(graph.FindNode(&b)->kind, 1);
    QCOMPARE(graph.FindNode(&b)->successors.size(), 1);
}

void TestCutDependencyGraph::removeReleasesWaitingNodes()
{
    // d waits for the layer copy, which waits for a and b; c waits for a.
    CutDependencyGraph graph;
    graph.AddEdge(&layerCopy, 1, &a, 0);
    graph.AddEdge(&layerCopy, 1, &b, 0);
    graph.AddEdge(&d, 0, &layerCopy, 1);
    graph.AddEdge(&c, 0, &a, 0);
    graph.ResetReady();
    QCOMPARE(KeysOf(graph.Ready()), Sorted({&a, &b}));

    QList<DependencyNode*> released;
    Take(graph, &a, released);
    QCOMPARE(KeysOf(released), QList<const void*>{&c});
    QVERIFY(graph.FindNode(&a) == nullptr);
    QCOMPARE(KeysOf(graph.Ready()), Sorted({&b, &c}));

    released.clear();
    Take(graph, &b, released);
    QCOMPARE(KeysOf(released), QList<const void*>{&layerCopy});
    released.clear();
    Take(graph, &layerCopy, released);
    QCOMPARE(KeysOf(released), QList<const void*>{&d});
    QCOMPARE(KeysOf(graph.Ready()), Sorted({&c, &d}));
    QCOMPARE(graph.NodeCount(), 2);
}

void TestCutDependencyGraph::removeReleasesWaitingNodes_data()
{
    AddTakeRows();
}

// A node taken out in hand is gone for every use of its key at once, though
// its key's entry is only dropped when the key is met again.
void TestCutDependencyGraph::nodeTakenOutInHandLeavesItsKey()
{
    const qint64 before = CutDependencyGraph::LiveNodeCount();
    {
        CutDependencyGraph graph;
        graph.AddEdge(&a, 0, &b, 0);
        graph.AddEdge(&c, 0, &b, 0);
        graph.ResetReady();
        DependencyNode* nodeB = graph.FindNode(&b);
        QList<DependencyNode*> released;
        graph.RemoveNode(nodeB, released);
        QCOMPARE(KeysOf(released), Sorted({&a, &c}));
        QCOMPARE(KeysOf(graph.Ready()), Sorted({&a, &c}));
        QVERIFY(!graph.FindNode(&b));
        QCOMPARE(graph.NodeCount(), 2);
        QCOMPARE(CutDependencyGraph::LiveNodeCount(), before + 2);
        QList<const void*> visited;
        graph.ForEachNode([&](const DependencyNode* node) { visited.append(node->key); });
        QCOMPARE(Sorted(visited), Sorted({&a, &c}));

        // Taken out twice, or then by key: nothing more happens.
        released.clear();
        graph.RemoveNode(nodeB, released);
        graph.Remove(&b, released);
        graph.Erase(&b);
        graph.MergeInto(&b, &a);
        graph.Rekey(&b, &d);
        QVERIFY(released.isEmpty());
        QVERIFY(!graph.FindNode(&d));
        QCOMPARE(graph.NodeCount(), 2);

        // The key makes a fresh node, without the old one's edges.
        DependencyNode* again = graph.AddNode(&b, DependencyNode::Kind_PassThrough);
        QVERIFY(again->predecessors.isEmpty() && again->successors.isEmpty());
        QCOMPARE(again->kind, qint32(DependencyNode::Kind_PassThrough));
        QCOMPARE(graph.FindNode(&b), again);
        QVERIFY(graph.FindNode(&a)->predecessors.isEmpty());
        QCOMPARE(graph.NodeCount(), 3);
        QCOMPARE(CutDependencyGraph::LiveNodeCount(), before + 3);

        // A rekey onto a key whose node was taken out moves the node there.
        graph.RemoveNode(graph.FindNode(&a), released);
        graph.Rekey(&c, &a);
        QCOMPARE(graph.FindNode(&a)->key, static_cast<const void*>(&a));
        QVERIFY(!graph.FindNode(&c));
        QCOMPARE(graph.NodeCount(), 2);
        graph.ResetReady();
        QCOMPARE(KeysOf(graph.Ready()), Sorted({&a, &b}));
    }
    QCOMPARE(CutDependencyGraph::LiveNodeCount(), before);
}

void TestCutDependencyGraph::nodesMadeWithoutLookupAnswerToTheirKeys_data()
{
    QTest::addColumn<QString>("use");
    for (const char* use :
         {"find", "add by key", "remove by key", "rekey", "erase", "taken out in hand first"})
        QTest::newRow(use) << QString::fromLatin1(use);
}

// Nodes made without entering their keys, and linked in hand, are found and
// changed through their keys afterwards as nodes made by key are.
void TestCutDependencyGraph::nodesMadeWithoutLookupAnswerToTheirKeys()
{
    QFETCH(QString, use);
    const qint64 before = CutDependencyGraph::LiveNodeCount();
    {
        CutDependencyGraph graph;
        graph.Reserve(8);
        DependencyNode* nodeA = graph.AddNewNode(&a, DependencyNode::Kind_Shape);
        DependencyNode* nodeB = graph.AddNewNode(&b, DependencyNode::Kind_Shape);
        DependencyNode* nodeC = graph.AddNewNode(&c, DependencyNode::Kind_Shape);
        CutDependencyGraph::AddEdge(nodeA, nodeB); // a waits for b
        CutDependencyGraph::AddEdge(nodeC, nodeB); // c waits for b
        CutDependencyGraph::AddEdge(nodeC, nodeB);
        QCOMPARE(nodeC->predecessors.size(), 1);
        QCOMPARE(graph.NodeCount(), 3);
        QCOMPARE(CutDependencyGraph::LiveNodeCount(), before + 3);
        graph.ResetReady();
        QCOMPARE(KeysOf(graph.Ready()), QList<const void*>{&b});

        QList<DependencyNode*> released;
        if (use == "find")
        {
            QCOMPARE(graph.FindNode(&a), nodeA);
            QCOMPARE(graph.FindNode(&b), nodeB);
            QCOMPARE(graph.FindNode(&c), nodeC);
            QVERIFY(!graph.FindNode(&d));
            QCOMPARE(graph.NodeCount(), 3);
        }
        else if (use == "add by key")
        {
            QCOMPARE(graph.AddNode(&b, DependencyNode::Kind_PassThrough), nodeB);
            QCOMPARE(nodeB->kind, qint32(DependencyNode::Kind_Shape));
            graph.AddEdge(&a, 0, &b, 0);
            graph.AddEdge(&d, 0, &a, 0);
            QCOMPARE(nodeA->predecessors.size(), 1);
            QCOMPARE(KeysOf(nodeA->successors), QList<const void*>{&d});
            QCOMPARE(graph.NodeCount(), 4);
        }
        else if (use == "remove by key")
        {
            graph.Remove(&b, released);
            QCOMPARE(KeysOf(released), Sorted({&a, &c}));
            QVERIFY(!graph.FindNode(&b));
            QCOMPARE(graph.NodeCount(), 2);
        }
        else if (use == "rekey")
        {
            graph.Rekey(&b, &d);
            QVERIFY(!graph.FindNode(&b));
            QCOMPARE(graph.FindNode(&d), nodeB);
            QCOMPARE(KeysOf(nodeB->successors), Sorted({&a, &c}));
            QCOMPARE(graph.NodeCount(), 3);
        }
        else if (use == "erase")
        {
            graph.Erase(&a);
            QVERIFY(!graph.FindNode(&a));
            QCOMPARE(KeysOf(nodeB->successors), QList<const void*>{&c});
            QCOMPARE(graph.NodeCount(), 2);
        }
        else
        {
            // Its key's entry is made only now, and a fresh node takes it.
            graph.RemoveNode(nodeB, released);
            QCOMPARE(KeysOf(released), Sorted({&a, &c}));
            QCOMPARE(graph.NodeCount(), 2);
            DependencyNode* again = graph.AddNode(&b, DependencyNode::Kind_PassThrough);
            QVERIFY(again->predecessors.isEmpty() && again->successors.isEmpty());
            QCOMPARE(graph.FindNode(&b), again);
            QCOMPARE(graph.FindNode(&a), nodeA);
            QCOMPARE(graph.NodeCount(), 3);
            QCOMPARE(CutDependencyGraph::LiveNodeCount(), before + 3);
        }
    }
    QCOMPARE(CutDependencyGraph::LiveNodeCount(), before);
}

void TestCutDependencyGraph::removeUnlinksFromPredecessors()
{
    // Taking out a node that still waits must not leave it among its
    // predecessor's successors: removing the predecessor later would touch it.
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0);
    QList<DependencyNode*> released;
    graph.Remove(&a, released);
    QVERIFY(graph.FindNode(&b)->successors.isEmpty());
    graph.Remove(&b, released);
    QVERIFY(released.isEmpty());
    QCOMPARE(graph.NodeCount(), 0);
}

void TestCutDependencyGraph::removeOfUnknownKeyDoesNothing()
{
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0);
    graph.ResetReady();
    QList<DependencyNode*> released;
    graph.Remove(&c, released);
    QVERIFY(released.isEmpty());
    QCOMPARE(graph.NodeCount(), 2);
    QCOMPARE(graph.Ready().size(), size_t(1));
}

void TestCutDependencyGraph::clearFreesEveryNode()
{
    const qint64 before = CutDependencyGraph::LiveNodeCount();
    {
        CutDependencyGraph graph;
        graph.AddEdge(&a, 0, &b, 0);
        graph.AddEdge(&b, 0, &c, 0);
        QCOMPARE(CutDependencyGraph::LiveNodeCount(), before + 3);
        QList<DependencyNode*> released;
        graph.Remove(&c, released);
        QCOMPARE(CutDependencyGraph::LiveNodeCount(), before + 2);
        graph.ResetReady();
        graph.Clear();
        QCOMPARE(graph.NodeCount(), 0);
        QVERIFY(graph.Ready().empty());
        graph.AddNode(&d, 0); // freed by the destructor
    }
    QCOMPARE(CutDependencyGraph::LiveNodeCount(), before);
}

// Nodes taken out are made again for later keys: such a node has the new
// key and kind and no edge of the node it was.
void TestCutDependencyGraph::freedNodesComeBackEmpty()
{
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0);
    graph.AddEdge(&a, 0, &c, 0);
    graph.AddEdge(&d, 0, &a, 0);
    QList<DependencyNode*> released;
    graph.Erase(&a);
    graph.Remove(&b, released);
    QVERIFY(released.isEmpty());
    DependencyNode* again = graph.AddNode(&layerCopy, DependencyNode::Kind_PassThrough);
    DependencyNode* other = graph.AddNode(&b, DependencyNode::Kind_Shape);
    for (DependencyNode* node : {again, other})
    {
        QVERIFY(node->predecessors.isEmpty());
        QVERIFY(node->successors.isEmpty());
    }
    QCOMPARE(again->key, static_cast<const void*>(&layerCopy));
    QCOMPARE(again->kind, qint32(DependencyNode::Kind_PassThrough));
    QCOMPARE(other->key, static_cast<const void*>(&b));
    QCOMPARE(graph.NodeCount(), 4);
    // c and d lost their edges with a; the new nodes have none.
    graph.AddEdge(&b, 0, &layerCopy, 1);
    graph.ResetReady();
    QCOMPARE(KeysOf(graph.Ready()), Sorted({&c, &d, &layerCopy}));
    QCOMPARE(KeysOf(graph.FindNode(&layerCopy)->successors), QList<const void*>{&b});
}

void TestCutDependencyGraph::rekeyMovesTheNode()
{
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0);
    DependencyNode* node = graph.FindNode(&a);
    graph.Rekey(&a, &c);
    QVERIFY(!graph.FindNode(&a));
    QCOMPARE(graph.FindNode(&c), node);
    QCOMPARE(node->key, static_cast<const void*>(&c));
    QCOMPARE(KeysOf(node->predecessors), QList<const void*>{&b});
    graph.Rekey(&d, &a); // no node: nothing
    QCOMPARE(graph.NodeCount(), 2);
    // Onto a key that has a node: the two become one, edges kept.
    graph.AddEdge(&layerCopy, 1, &d, 0);
    graph.Rekey(&c, &d);
    QVERIFY(!graph.FindNode(&c));
    QCOMPARE(KeysOf(graph.FindNode(&d)->predecessors), QList<const void*>{&b});
    QCOMPARE(KeysOf(graph.FindNode(&d)->successors), QList<const void*>{&layerCopy});
    QCOMPARE(graph.NodeCount(), 3);
}

void TestCutDependencyGraph::mergeIntoTakesEveryEdge()
{
    // layer waits for a and b; a waits for c; d waits for a.
    CutDependencyGraph graph;
    graph.AddEdge(&layerCopy, 1, &a, 0);
    graph.AddEdge(&layerCopy, 1, &b, 0);
    graph.AddEdge(&a, 0, &c, 0);
    graph.AddEdge(&d, 0, &a, 0);
    const qint64 live = CutDependencyGraph::LiveNodeCount();
    graph.MergeInto(&a, &b);
    QCOMPARE(CutDependencyGraph::LiveNodeCount(), live - 1);
    QVERIFY(!graph.FindNode(&a));
    DependencyNode* into = graph.FindNode(&b);
    QCOMPARE(KeysOf(into->predecessors), QList<const void*>{&c});
    QCOMPARE(KeysOf(into->successors), Sorted({&layerCopy, &d}));
    QCOMPARE(KeysOf(graph.FindNode(&c)->successors), QList<const void*>{&b});
    QCOMPARE(KeysOf(graph.FindNode(&layerCopy)->predecessors), QList<const void*>{&b});
    // A missing side changes nothing.
    graph.MergeInto(&a, &b);
    graph.MergeInto(&b, &a);
    QCOMPARE(graph.NodeCount(), 4);
}

void TestCutDependencyGraph::eraseReleasesNothing()
{
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0);
    graph.AddEdge(&b, 0, &c, 0);
    graph.ResetReady();
    graph.Erase(&b);
    QVERIFY(!graph.FindNode(&b));
    QVERIFY(graph.FindNode(&a)->predecessors.isEmpty());
    QVERIFY(graph.FindNode(&c)->successors.isEmpty());
    // Unlike Remove, nothing is handed to the ready set.
    QCOMPARE(KeysOf(graph.Ready()), QList<const void*>{&c});
    graph.Erase(&b);
    QCOMPARE(graph.NodeCount(), 2);
}

void TestCutDependencyGraph::layerWaitsForManyShapes_data()
{
    AddTakeRows();
}

void TestCutDependencyGraph::layerWaitsForManyShapes()
{
    // A layer copy waits for every shape of its layer, and the shapes are
    // cut in any order: it is released with the last of them, and until
    // then it waits for exactly those not cut yet.
    std::vector<int> shapes(300);
    CutDependencyGraph graph;
    for (int& shape : shapes)
        graph.AddEdge(&layerCopy, 1, &shape, 0);
    graph.AddEdge(&d, 0, &layerCopy, 1);
    graph.ResetReady();
    QList<const void*> left;
    for (const int& shape : shapes)
        left.append(&shape);
    std::mt19937 rng(3);
    std::shuffle(left.begin(), left.end(), rng);
    while (!left.isEmpty())
    {
        QList<DependencyNode*> released;
        Take(graph, left.takeLast(), released);
        if (left.isEmpty())
        {
            QCOMPARE(KeysOf(released), QList<const void*>{&layerCopy});
            break;
        }
        QVERIFY(released.isEmpty());
        if (left.size() % 37 == 0 || left.size() < 20)
        {
            QCOMPARE(KeysOf(graph.FindNode(&layerCopy)->predecessors), Sorted(left));
            QCOMPARE(KeysOf(graph.Ready()), Sorted(left));
        }
    }
    QCOMPARE(KeysOf(graph.Ready()), QList<const void*>{&layerCopy});
    QCOMPARE(graph.FindNode(&layerCopy)->predecessors.size(), 0);
    QCOMPARE(KeysOf(graph.FindNode(&layerCopy)->successors), QList<const void*>{&d});
}

void TestCutDependencyGraph::freshStartCountsOnlyLiveNodes_data()
{
    AddTakeRows();
}

// Ready nodes taken out, with the ready list not read since, then a fresh
// start: the nodes taken out (kept for their keys, or freed and made again
// for another key) stay out of the graph and out of the ready list.
void TestCutDependencyGraph::freshStartCountsOnlyLiveNodes()
{
    CutDependencyGraph graph;
    graph.AddEdge(&a, 0, &b, 0); // a waits for b
    graph.AddNode(&c, 0);
    graph.AddNode(&d, 0);
    graph.ResetReady();
    QList<DependencyNode*> released;
    Take(graph, &b, released);
    QCOMPARE(KeysOf(released), QList<const void*>{&a});
    Take(graph, &c, released);
    graph.AddNode(&layerCopy, DependencyNode::Kind_PassThrough);
    graph.ResetReady();
    QCOMPARE(KeysOf(graph.Ready()), Sorted({&a, &d, &layerCopy}));
    QList<const void*> visited;
    graph.ForEachNode([&](const DependencyNode* node) { visited.append(node->key); });
    QCOMPARE(Sorted(visited), Sorted({&a, &d, &layerCopy}));
    QCOMPARE(graph.NodeCount(), 3);
    for (const DependencyNode* node : graph.Ready())
        QCOMPARE(graph.Ready().at(size_t(node->readyAt)), node);

    // Taken out once more after the fresh start: the list drops it.
    Take(graph, &d, released);
    QCOMPARE(KeysOf(graph.Ready()), Sorted({&a, &layerCopy}));
}

// An edge between two long sets is looked up in one of them; the node of a
// key taken out is freed and made again for the next key, which must not
// find the old node's edges.
void TestCutDependencyGraph::nodeMadeAgainIsNoMemberOfTheLongSetsItLeft()
{
    std::vector<int> waiting(20), first(30);
    int hub = 0, gone = 0, next = 0;
    CutDependencyGraph graph;
    for (int& w : waiting)
        graph.AddEdge(&w, 0, &hub, 0);
    for (int& f : first)
        graph.AddEdge(&gone, 0, &f, 0);
    graph.AddEdge(&gone, 0, &hub, 0);
    DependencyNode* goneNode = graph.FindNode(&gone);
    QCOMPARE(graph.FindNode(&hub)->successors.size(), 21);
    graph.Erase(&gone);
    QCOMPARE(graph.FindNode(&hub)->successors.size(), 20);

    for (int& f : first)
        graph.AddEdge(&next, 0, &f, 0);
    QCOMPARE(graph.FindNode(&next), goneNode); // the freed node, made again
    graph.AddEdge(&next, 0, &hub, 0);
    QVERIFY(graph.FindNode(&hub)->successors.contains(goneNode));
    QVERIFY(goneNode->predecessors.contains(graph.FindNode(&hub)));
    QCOMPARE(goneNode->predecessors.size(), 31);
}

void TestCutDependencyGraph::edgesMatchAPlainModelThroughEveryChange_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2") << 2u;
    QTest::newRow("seed 3") << 3u;
}

// Long and short sets on both sides of the edges (hubs that wait for many
// nodes, hubs many nodes wait for), taken apart by every change the graph
// offers in random order: after each one, every node's edges are those of a
// plain model kept beside it, each once, and the same nodes are released.
void TestCutDependencyGraph::edgesMatchAPlainModelThroughEveryChange()
{
    QFETCH(unsigned, seed);
    // Keys past kNodes come in later, on nodes the graph made before and
    // freed: what a long set knew of a node taken out must not hold for them.
    constexpr int kNodes = 150;
    constexpr int kKeys = kNodes + 80;
    std::vector<int> keys(kKeys);
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<std::set<int>> predecessors(kKeys), successors(kKeys);
    std::vector<bool> live(kKeys, false);
    std::fill(live.begin(), live.begin() + kNodes, true);
    int nextKey = kNodes;
    CutDependencyGraph graph;
    auto addEdge = [&](int waiting, int first)
    {
        graph.AddEdge(&keys[size_t(waiting)], 0, &keys[size_t(first)], 0);
        predecessors[size_t(waiting)].insert(first);
        successors[size_t(first)].insert(waiting);
    };
    for (int i = 3; i < kNodes; ++i)
    {
        if (i % 3 != 0)
            addEdge(0, i); // hub 0 waits for most nodes
        if (i % 2 == 0)
            addEdge(i, 1); // most nodes wait for hub 1
        if (i % 4 == 1)
        {
            addEdge(2, i); // hub 2 waits for many and is waited for by many
            addEdge(i + 1 < kNodes ? i + 1 : 3, 2);
        }
    }
    // Edges between long sets, made twice.
    for (int k = 0; k < 2; ++k)
    {
        addEdge(0, 1);
        addEdge(0, 2);
        addEdge(2, 1);
    }
    for (int k = 0; k < 400; ++k)
    {
        const int x = pick(kNodes), y = pick(kNodes);
        if (x != y)
            addEdge(x, y); // twice at times: the sets must not grow
    }
    auto keysOf = [&](const std::set<int>& nodes)
    {
        QList<const void*> out;
        for (int n : nodes)
            out.append(&keys[size_t(n)]);
        return Sorted(out);
    };
    auto check = [&]()
    {
        for (int n = 0; n < kKeys; ++n)
        {
            if (!live[size_t(n)])
                continue;
            const DependencyNode* node = graph.FindNode(&keys[size_t(n)]);
            QVERIFY(node);
            QCOMPARE(KeysOf(node->predecessors), keysOf(predecessors[size_t(n)]));
            QCOMPARE(KeysOf(node->successors), keysOf(successors[size_t(n)]));
        }
    };
    auto takeOut = [&](int n, bool release)
    {
        std::set<int> freed;
        for (int s : successors[size_t(n)])
        {
            predecessors[size_t(s)].erase(n);
            if (release && predecessors[size_t(s)].empty())
                freed.insert(s);
        }
        for (int p : predecessors[size_t(n)])
            successors[size_t(p)].erase(n);
        predecessors[size_t(n)].clear();
        successors[size_t(n)].clear();
        live[size_t(n)] = false;
        return freed;
    };
    graph.ResetReady();
    check();
    if (QTest::currentTestFailed())
        return;
    for (int round = 0; round < kKeys - 10; ++round)
    {
        std::vector<int> alive;
        for (int n = 0; n < kKeys; ++n)
            if (live[size_t(n)])
                alive.push_back(n);
        const int n = alive[size_t(pick(int(alive.size())))];
        const int what = pick(6);
        if (what <= 1)
        {
            // Cut, by key or in hand.
            QList<DependencyNode*> released;
            if (what == 0)
                graph.Remove(&keys[size_t(n)], released);
            else
                graph.RemoveNode(graph.FindNode(&keys[size_t(n)]), released);
            QCOMPARE(KeysOf(released), keysOf(takeOut(n, true)));
        }
        else if (what == 2)
        {
            graph.Erase(&keys[size_t(n)]);
            takeOut(n, false);
        }
        else if (what == 3)
        {
            int into = alive[size_t(pick(int(alive.size())))];
            if (into == n)
                continue;
            graph.MergeInto(&keys[size_t(n)], &keys[size_t(into)]);
            const std::set<int> before = predecessors[size_t(n)], after = successors[size_t(n)];
            takeOut(n, false);
            for (int p : before)
                if (p != into)
                {
                    predecessors[size_t(into)].insert(p);
                    successors[size_t(p)].insert(into);
                }
            for (int s : after)
                if (s != into)
                {
                    predecessors[size_t(s)].insert(into);
                    successors[size_t(into)].insert(s);
                }
        }
        else if (what == 4)
        {
            const int first = alive[size_t(pick(int(alive.size())))];
            if (first != n)
                addEdge(n, first);
        }
        else if (nextKey < kKeys)
        {
            // A new key, waiting for a hub and waited for by one.
            const int fresh = nextKey++;
            live[size_t(fresh)] = true;
            for (int hub = 0; hub < 3; ++hub)
                if (live[size_t(hub)])
                {
                    addEdge(fresh, hub);
                    addEdge(hub, fresh);
                }
            addEdge(fresh, n);
        }
        check();
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestCutDependencyGraph)
#include "tst_cutdependencygraph.moc"
