#include "CoreGui/planning/CutDependencyGraph.h"

#include <QtTest>

#include <algorithm>
#include <random>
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
    for (const char* use : {"find", "add by key", "remove by key", "rekey", "erase", "taken out in hand first"})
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

QTEST_GUILESS_MAIN(TestCutDependencyGraph)
#include "tst_cutdependencygraph.moc"
