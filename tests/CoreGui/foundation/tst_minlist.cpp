/*
 * Checks a doubly linked list whose links live in the nodes themselves, using test nodes that
 * carry an id and may log their own destruction. The ids turn a chain into a comparable list, and
 * the invariant walk holds the links against head, tail and count. Lists built with false hold
 * stack nodes or nodes the test deletes itself; the one built without an argument receives heap
 * nodes and has to delete them.
 */
#include "CoreGui/foundation/MinList.h"

#include <QtTest>

namespace
{
struct TrackedNode : MinNode
{
    TrackedNode(int id, QList<int>* log) : id(id), log(log) {}
    ~TrackedNode() override
    {
        // Stack nodes pass a null log; a log that is given must outlive the node.
        if (log)
            log->append(id);
    }
    int id;
    QList<int>* log;
};

QList<int> Ids(const MinList& list)
{
    QList<int> ids;
    // The cast is unchecked, so a list passed here may hold TrackedNode objects only.
    for (MinNode* n = list.head; n; n = n->next)
        ids.append(static_cast<TrackedNode*>(n)->id);
    return ids;
}

// Walks both directions and checks every invariant of the list.
void CheckInvariants(const MinList& list)
{
    // A failing macro returns from this helper alone, so the calling test runs on although it is
    // marked as failed.
    QCOMPARE(list.head == nullptr, list.tail == nullptr);
    QCOMPARE(list.head == nullptr, list.count == 0);
    if (!list.head)
        return;
    QVERIFY(list.head->prev == nullptr);
    QVERIFY(list.tail->next == nullptr);
    int forward = 0;
    const MinNode* last = nullptr;
    for (const MinNode* n = list.head; n; n = n->next)
    {
        QCOMPARE(n->prev, last);
        last = n;
        ++forward;
    }
    QCOMPARE(last, list.tail);
    QCOMPARE(forward, list.count);
}
}

class TestMinList : public QObject
{
    Q_OBJECT
private slots:
    void insertPositions()
    {
        MinList list(false);
        TrackedNode a(1, nullptr), b(2, nullptr), c(3, nullptr), d(4, nullptr);

        list.InsertAfter(nullptr, &a);
        QCOMPARE(list.head, &a);
        QCOMPARE(list.tail, &a);
        QCOMPARE(list.count, 1);

        list.InsertAfter(list.tail, &c);  // after the tail moves the tail
        QCOMPARE(list.tail, &c);
        list.InsertAfter(&a, &b);  // interior insert leaves the ends alone
        QCOMPARE(list.head, &a);
        QCOMPARE(list.tail, &c);
        list.InsertAfter(nullptr, &d);  // null inserts at the front
        QCOMPARE(list.head, &d);
        QCOMPARE(Ids(list), (QList<int>{4, 1, 2, 3}));
        CheckInvariants(list);

        // A null node is ignored: the count stays 4.
        list.InsertAfter(&a, nullptr);
        QCOMPARE(list.count, 4);
        // The nodes are declared after the list and so destroyed before it; it is cleared while
        // they still exist.
        list.Clear();
    }

    void removal()
    {
        MinList list(false);
        TrackedNode a(1, nullptr), b(2, nullptr), c(3, nullptr);
        list.Append(&a);
        list.Append(&b);
        list.Append(&c);

        QCOMPARE(list.Remove(nullptr), nullptr);
        QCOMPARE(list.count, 3);

        QCOMPARE(list.Remove(&a), &a);  // head: the successor becomes head
        QCOMPARE(list.head, &b);
        QVERIFY(b.prev == nullptr);
        QVERIFY(a.next == nullptr && a.prev == nullptr);
        CheckInvariants(list);

        QCOMPARE(list.Remove(&c), &c);
        QCOMPARE(list.tail, &b);
        QCOMPARE(list.Remove(&b), &b);  // the only node
        QVERIFY(list.head == nullptr && list.tail == nullptr);
        QCOMPARE(list.count, 0);

        // A removed node can go into another list.
        MinList other(false);
        other.Append(&a);
        QVERIFY(other.Contains(&a));
        QVERIFY(!list.Contains(&a));
        QVERIFY(!other.Contains(nullptr));
        QVERIFY(!list.Contains(&b));
        other.Clear();
    }

    void ownedListDestroysHeadToTail()
    {
        QList<int> log;
        {
            // The inner scope ends the list before the log is read.
            MinList list;
            list.Append(new TrackedNode(1, &log));
            list.Append(new TrackedNode(2, &log));
            list.Append(new TrackedNode(3, &log));
        }
        QCOMPARE(log, (QList<int>{1, 2, 3}));
    }

    void nonOwningListDestroysNothing()
    {
        QList<int> log;
        TrackedNode* a = new TrackedNode(1, &log);
        TrackedNode* b = new TrackedNode(2, &log);
        {
            MinList list(false);
            list.Append(a);
            list.Append(b);
        }
        QVERIFY(log.isEmpty());
        // The link is still readable because neither node was deleted with the list.
        QCOMPARE(a->next, b);  // left linked to each other
        delete a;
        delete b;
    }
};

QTEST_GUILESS_MAIN(TestMinList)
#include "tst_minlist.moc"
