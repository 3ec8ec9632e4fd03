/*
 * Checks the order in which the undo stack calls, merges, groups, announces and deletes its steps,
 * and then a few shape routines that go with it. TestStep and Receiver write every call and event
 * to the shared g_log, and the tests compare that log, or the part under one prefix, with the
 * exact sequence expected. The stack is one global object, so init destroys it and clears the log
 * before each test. Tests clear the log again after their preparation, so that only the action
 * under test is left in it.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// Everything the steps and the receiver do, in order: "undo:A", "redo:A",
// "del:A", "merge:A<-B" and "ev:1001".
QStringList g_log;

// A step that changes nothing but tells what is done to it. The type decides whether the stack
// offers it for merging, and the two switches fix its answers. The stack owns a pushed step, so a
// pointer to it is good only until its "del:" entry appears.
struct TestStep : UndoNode
{
    explicit TestStep(const QString& stepName, int type = UndoType_None, bool mergeable = false)
        : name(stepName), type(type), mergeable(mergeable)
    {
    }
    // Makes the moment of deletion visible, which is how the tests check ownership and the order
    // of clearing.
    ~TestStep() override { g_log.append("del:" + name); }

    QString GetName() const override { return name; }
    void Undo() override { g_log.append("undo:" + name); }
    void Redo() override { g_log.append("redo:" + name); }
    int GetTypeId() const override { return type; }
    // Logged before answering, so a step that was asked and said no can be told from one that was
    // never asked.
    bool Cancels(UndoNode* previous) override
    {
        g_log.append("cancels?:" + name);
        return cancels && previous;
    }
    // The newer step is the one asked, and true means that it has absorbed the older. Nothing is
    // really taken over; the stack then deletes the older one. The previous step must not be null,
    // as its name is read.
    bool MergeWith(UndoNode* previous) override
    {
        g_log.append("merge:" + previous->GetName() + "<-" + name);
        return mergeable;
    }

    QString name;
    int type;
    bool mergeable;
    // Set after construction, and before the push, by the tests that need it.
    bool cancels = false;
};

// Stands in for the main window: records each event and the stack state the
// handler sees when it runs.
class Receiver : public QObject
{
public:
    // Qt's own events lie below QEvent::User, which is 1000, so the range starts just above it.
    // Everything outside it goes on to QObject.
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (type < 1001 || type > 1040)
            return QObject::event(e);
        g_log.append("ev:" + QString::number(type));
        undoCountSeen.append(GetUndoStack()->UndoList().Count());
        return true;
    }
    // One entry for each event, read while the event is handled. It shows whether the lists were
    // already up to date by then.
    QList<int> undoCountSeen;
};

// Turns entries such as "ev:1007" into the number 1007 by cutting off the three leading
// characters, and keeps their order.
QList<int> Events()
{
    QList<int> events;
    for (const QString& entry : g_log)
        if (entry.startsWith("ev:"))
            events.append(entry.mid(3).toInt());
    return events;
}

// The prefix stays on the entries, so expected lists have to spell it out.
QStringList Entries(const QString& prefix)
{
    QStringList out;
    for (const QString& entry : g_log)
        if (entry.startsWith(prefix))
            out.append(entry);
    return out;
}

// The list runs from the newest child at the head to the oldest, so names read in the order of
// undoing.
QStringList ChildNames(const UndoGroup* group)
{
    QStringList names;
    for (MinNode* n = group->children.head; n; n = n->next)
        names.append(static_cast<UndoNode*>(n)->GetName());
    return names;
}

// Counts how often its geometry is invalidated (each time passes through here).
struct CountingGroup : GroupShape
{
    // The call is passed on after counting, so the bounds really do become stale and can be
    // checked as well.
    void InvalidateChildren() override
    {
        ++invalidations;
        GroupShape::InvalidateChildren();
    }
    int invalidations = 0;
};

// The two pairs differ in the second event: 1001 and 1007 after a push, 1001 and 1008 after Undo
// or Redo.
const QList<int> kChanged{LaserEvent_Repaint, LaserEvent_UndoStackChanged};
const QList<int> kUndoRedoDone{LaserEvent_Repaint, LaserEvent_UndoRedoDone};
}

class TestUndoStack : public QObject
{
    Q_OBJECT

    Receiver m_receiver;
    // Asked for anew each time, because DestroyUndoStack ends the life of the current stack and a
    // kept pointer would dangle.
    UndoStack* S() { return GetUndoStack(); }

private slots:
    // Qt Test calls this before every test and every data row. The stack goes first, since
    // deleting leftover steps writes to the log that is cleared next.
    void init()
    {
        DestroyUndoStack();
        g_log.clear();
        m_receiver.undoCountSeen.clear();
        SetEventReceiver(&m_receiver);
    }

    // The stack is destroyed while the receiver is still set; only then is the receiver detached.
    void cleanup()
    {
        DestroyUndoStack();
        SetEventReceiver(nullptr);
    }

    void pushUndoRedoEvents()
    {
        QVERIFY(!S()->CanUndo());
        // A null step is ignored: no entry and no event.
        S()->Push(nullptr);
        QVERIFY(g_log.isEmpty());

        auto* a = new TestStep("A");
        S()->Push(a);
        QCOMPARE(g_log, QStringList({"ev:1001", "ev:1007"}));
        // The handler runs after the lists are updated.
        QCOMPARE(m_receiver.undoCountSeen, QList<int>({1, 1}));
        QVERIFY(S()->CanUndo());
        QVERIFY(!S()->CanRedo());
        QCOMPARE(S()->GetUndoName(), QString("A"));
        QCOMPARE(S()->GetRedoName(), QString());

        g_log.clear();
        m_receiver.undoCountSeen.clear();
        S()->Undo();
        // The step acts first, then the events go out; both handlers already see an empty undo
        // list.
        QCOMPARE(g_log, QStringList({"undo:A", "ev:1001", "ev:1008"}));
        QCOMPARE(m_receiver.undoCountSeen, QList<int>({0, 0}));
        QVERIFY(!S()->CanUndo());
        QVERIFY(S()->CanRedo());
        QCOMPARE(S()->GetRedoName(), QString("A"));
        QCOMPARE(S()->GetUndoName(), QString());

        g_log.clear();
        S()->Undo();  // empty undo list
        QVERIFY(g_log.isEmpty());

        S()->Redo();
        QCOMPARE(g_log, QStringList({"redo:A", "ev:1001", "ev:1008"}));
        // Redo moves the same node back to the undo list; no new step is made.
        QCOMPARE(S()->UndoList().head, a);

        g_log.clear();
        S()->Redo();  // empty redo list
        QVERIFY(g_log.isEmpty());
    }

    void groupUndoesInReverse()
    {
        S()->BeginGroup();
        S()->Push(new TestStep("A"));
        S()->Push(new TestStep("B"));
        QVERIFY(!S()->CanUndo());  // still gathered in the open group
        S()->EndGroup();

        QCOMPARE(S()->UndoList().Count(), 1);
        // An unnamed group shows the name of its newest child.
        QCOMPARE(S()->GetUndoName(), QString("B"));
        QCOMPARE(S()->OpenGroupCount(), 0);

        g_log.clear();
        S()->Undo();
        QCOMPARE(Entries("undo:"), QStringList({"undo:B", "undo:A"}));
        S()->Redo();
        QCOMPARE(Entries("redo:"), QStringList({"redo:A", "redo:B"}));
        // One pair of events for each Undo or Redo of the group, not one for each child.
        QCOMPARE(Events(), kUndoRedoDone + kUndoRedoDone);
    }

    void groupWithOneChildPushesTheChild()
    {
        // Its type allows merging, so it would be absorbed if the first step in the group were
        // compared with what lies outside.
        auto* before = new TestStep("P", UndoType_MoveShapes);
        S()->Push(before);
        S()->BeginGroup();
        // This name goes away with the group: at the end a single child is pushed by itself under
        // its own name.
        S()->SetGroupName("Lost");
        auto* a = new TestStep("A", UndoType_MoveShapes, true);
        S()->Push(a);  // first child: must not merge with P outside the group
        QVERIFY(Entries("merge:").isEmpty());
        S()->EndGroup();

        // Pushed alone, A absorbs the step before it.
        QCOMPARE(Entries("merge:"), QStringList({"merge:P<-A"}));
        QCOMPARE(Entries("del:"), QStringList({"del:P"}));
        QCOMPARE(S()->UndoList().Count(), 1);
        QCOMPARE(S()->UndoList().head, a);
        QCOMPARE(S()->GetUndoName(), QString("A"));
    }

    void emptyGroupAndUnbalancedEnd()
    {
        // Leaves A waiting to be redone, so the test can see that an empty group does not discard
        // it.
        S()->Push(new TestStep("A"));
        S()->Undo();
        g_log.clear();

        S()->BeginGroup();
        S()->EndGroup();
        QVERIFY(g_log.isEmpty());
        QVERIFY(!S()->CanUndo());
        QCOMPARE(S()->GetRedoName(), QString("A"));

        // Closing with nothing open is ignored.
        S()->EndGroup();
        S()->SetGroupName("X");
        QVERIFY(g_log.isEmpty());
        QCOMPARE(S()->OpenGroupCount(), 0);
        QVERIFY(S()->CanRedo());
    }

    void nestedGroupNaming()
    {
        S()->BeginGroup();
        S()->SetGroupName("X");
        S()->BeginGroup();
        S()->SetGroupName("Y");  // renames the outermost group, not the inner
        S()->Push(new TestStep("A"));
        S()->Push(new TestStep("B"));
        S()->EndGroup();
        S()->Push(new TestStep("C"));
        S()->EndGroup();

        QCOMPARE(S()->UndoList().Count(), 1);
        auto* outer = dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(S()->UndoList().head));
        QVERIFY(outer);
        QCOMPARE(outer->GetName(), QString("Y"));
        // The inner group was not named, so it shows the name of its newest child, B. C was filed
        // later and stands first.
        QCOMPARE(ChildNames(outer), QStringList({"C", "B"}));
        auto* inner = dynamic_cast<UndoGroup*>(outer->OldestChild());
        QVERIFY(inner);
        QCOMPARE(ChildNames(inner), QStringList({"B", "A"}));

        g_log.clear();
        S()->Undo();
        // Undo goes through the tree from newest to oldest, finishing the inner group after C.
        // Redo runs exactly the other way.
        QCOMPARE(Entries("undo:"), QStringList({"undo:C", "undo:B", "undo:A"}));
        S()->Redo();
        QCOMPARE(Entries("redo:"), QStringList({"redo:A", "redo:B", "redo:C"}));
    }

    void undoWhileGroupOpen()
    {
        S()->Push(new TestStep("Done"));
        S()->BeginGroup();
        S()->Push(new TestStep("A"));
        S()->Push(new TestStep("B"));
        g_log.clear();

        // Undo works on the finished steps even while a group is open, and leaves what the group
        // has gathered alone.
        S()->Undo();
        QCOMPARE(g_log, QStringList({"undo:Done", "ev:1001", "ev:1008"}));
        auto* open = static_cast<UndoGroup*>(S()->OpenGroups().head);
        QCOMPARE(ChildNames(open), QStringList({"B", "A"}));

        S()->EndGroup();
        // Closing the group pushes it, which clears what was undone.
        QVERIFY(!S()->CanRedo());
        // The step that was undone has been discarded by this push, so just the group is left,
        // named after its newest child.
        QCOMPARE(S()->GetUndoNames(), QStringList({"B"}));
    }

    void mergeRules_data()
    {
        QTest::addColumn<int>("previousType");
        QTest::addColumn<int>("stepType");
        QTest::addColumn<bool>("accepts");
        // Accepts is the answer the new step would give; asked tells whether the stack puts the
        // question at all. A type of 0 on either side means that it does not.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("absorbed") << 2 << 2 << true << true << QStringList({"N"});
        QTest::newRow("refused") << 2 << 2 << false << true << QStringList({"N", "P"});
        QTest::newRow("step type 0") << 2 << 0 << true << false << QStringList({"N", "P"});
        QTest::newRow("previous type 0") << 0 << 2 << true << false << QStringList({"N", "P"});
        // Two different types other than 0 are still compared, so the new step itself must decide
        // whether the kinds fit.
        QTest::newRow("different kinds") << 3 << 2 << true << true << QStringList({"N"});
    }

    void mergeRules()
    {
        QFETCH(int, previousType);
        QFETCH(int, stepType);
        QFETCH(bool, accepts);
        QFETCH(bool, asked);
        QFETCH(QStringList, names);

        S()->Push(new TestStep("P", previousType));
        g_log.clear();
        S()->Push(new TestStep("N", stepType, accepts));

        QCOMPARE(!Entries("merge:").isEmpty(), asked);
        QCOMPARE(S()->GetUndoNames(), names);
        // Two steps were made, so one name left means one deletion and two names left mean none.
        QCOMPARE(Entries("del:").count(), 2 - names.count());  // only an absorbed step is deleted
        QCOMPARE(Events(), kChanged);
        QVERIFY(Entries("undo:").isEmpty());
    }

    // Merging works among the children of an open group too: B absorbs A. C has type 0, so it is
    // filed beside B without being asked.
    void mergeInsideGroup()
    {
        S()->BeginGroup();
        S()->Push(new TestStep("A", UndoType_MoveShapes));
        S()->Push(new TestStep("B", UndoType_MoveShapes, true));
        S()->Push(new TestStep("C"));
        S()->EndGroup();
        QCOMPARE(Entries("del:"), QStringList({"del:A"}));
        auto* group = dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(S()->UndoList().head));
        QVERIFY(group);
        QCOMPARE(ChildNames(group), QStringList({"C", "B"}));
    }

    void cancellingPair()
    {
        S()->Push(new TestStep("P", UndoType_MoveShapes));
        g_log.clear();
        auto* n = new TestStep("N", UndoType_MoveShapes);
        n->cancels = true;
        S()->Push(n);
        // The new step is undone first and then the older, so the document goes back through both
        // changes. They are deleted after that, merging is not tried, and the push is still
        // announced.
        QCOMPARE(g_log, QStringList({"cancels?:N", "undo:N", "undo:P", "del:P", "del:N", "ev:1001", "ev:1007"}));
        QVERIFY(!S()->CanUndo());
    }

    // What the trial panels rely on: the count moves only for a new newest
    // entry, and a blocked push neither merges nor cancels.
    void pushCountAndMergeBlock_data()
    {
        // A step is named by its letter and its place in the script, counted from 1 and including
        // brackets and b. In "pbm" the steps are therefore p1 and m3.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("counted");
        QTest::addColumn<QStringList>("names");
        // p plain step, m mergeable, c cancelling, ( ) a group, b block from here
        QTest::newRow("plain push") << "p" << 1 << QStringList{"p1"};
        // Both pushes count, since the merged step becomes the newest entry in place of the first.
        QTest::newRow("merged push") << "pm" << 2 << QStringList{"m2"};
        // The second push counts nothing, as the pair disappears and no new entry is made.
        QTest::newRow("cancelled pair") << "pc" << 1 << QStringList{};
        // Filing into the group does not count; closing it does, once.
        QTest::newRow("group of two") << "(pp)" << 1 << QStringList{"p3"};
        QTest::newRow("group of one") << "(p)" << 1 << QStringList{"p2"};
        QTest::newRow("empty group") << "()" << 0 << QStringList{};
        QTest::newRow("blocked merge") << "pbm" << 2 << QStringList{"m3", "p1"};
        QTest::newRow("blocked cancel") << "pbc" << 2 << QStringList{"c3", "p1"};
        QTest::newRow("blocked inside a group") << "pb(mm)" << 2 << QStringList{"m5", "p1"};
    }
    void pushCountAndMergeBlock()
    {
        QFETCH(QString, script);
        QFETCH(int, counted);
        QFETCH(QStringList, names);
        // Only the difference is compared, so the test does not depend on where the counter
        // starts.
        const quint64 before = S()->PushCount();
        // The block works for as long as the object lives, so it is kept here beyond the loop and
        // ended by hand below.
        std::unique_ptr<UndoStack::MergeBlock> block;
        for (qsizetype i = 0; i < script.size(); ++i)
        {
            const QChar c = script.at(i);
            const QString name = QString(c) + QString::number(i + 1);
            if (c == QLatin1Char('('))
                S()->BeginGroup();
            else if (c == QLatin1Char(')'))
                S()->EndGroup();
            else if (c == QLatin1Char('b'))
                block = std::make_unique<UndoStack::MergeBlock>(S());
            else
            {
                auto* step = new TestStep(name, UndoType_MoveShapes, c == QLatin1Char('m'));
                step->cancels = c == QLatin1Char('c');
                S()->Push(step);
            }
        }
        QCOMPARE(int(S()->PushCount() - before), counted);
        QCOMPARE(S()->GetUndoNames(), names);
        // Once the block is gone, merging works again.
        block.reset();
        if (!names.isEmpty())
        {
            // This step absorbs the newest entry, so the number of names stays the same: m3, p1
            // becomes after, p1. With an empty list there would be nothing to absorb, hence the
            // condition.
            S()->Push(new TestStep("after", UndoType_MoveShapes, true));
            QCOMPARE(S()->GetUndoNames().size(), names.size());
        }
    }

    void pushDestroysUndoneSteps()
    {
        for (const char* name : {"A", "B", "C", "D"})
            S()->Push(new TestStep(name));
        // Three Undos leave A done and B, C, D to redo, with B next.
        S()->Undo();
        S()->Undo();
        S()->Undo();
        QCOMPARE(S()->RedoList().Count(), 3);
        g_log.clear();

        S()->Push(new TestStep("E"));
        // The undone steps are deleted from the next one to redo onwards.
        QCOMPARE(Entries("del:"), QStringList({"del:B", "del:C", "del:D"}));
        QVERIFY(!S()->CanRedo());
        QCOMPARE(S()->GetUndoNames(), QStringList({"E", "A"}));

        // Filing into an open group clears the redo list as well.
        S()->Undo();
        g_log.clear();
        S()->BeginGroup();
        S()->Push(new TestStep("F"));
        // It is the filing of a step that discards what was undone, before the group is closed.
        QCOMPARE(Entries("del:"), QStringList({"del:E"}));
        QVERIFY(!S()->CanRedo());
        // The change is announced although the finished list has not grown.
        QCOMPARE(Events(), kChanged);
        S()->EndGroup();
    }

    void appendToLast()
    {
        S()->Push(new TestStep("Earlier"));
        S()->Push(new TestStep("Line"));
        S()->Push(new TestStep("Old"));
        S()->Undo();  // "Old" waits on the redo list
        g_log.clear();

        // The newest step is wrapped in a group that takes over its name, and the new step is
        // filed in it. The second call finds that group and adds to it instead of wrapping again.
        S()->AppendToLast(new TestStep("Snap1"));
        S()->AppendToLast(new TestStep("Snap2"));
        QVERIFY(g_log.isEmpty());  // no events, no deletion
        // Unlike a push, this keeps the steps waiting to be redone.
        QCOMPARE(S()->GetRedoName(), QString("Old"));
        QCOMPARE(S()->GetUndoNames(), QStringList({"Line", "Earlier"}));

        auto* group = dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(S()->UndoList().head));
        QVERIFY(group);
        QCOMPARE(group->GetName(), QString("Line"));
        QCOMPARE(ChildNames(group), QStringList({"Snap2", "Snap1", "Line"}));

        S()->Undo();
        QCOMPARE(Entries("undo:"), QStringList({"undo:Snap2", "undo:Snap1", "undo:Line"}));
    }

    void appendToLastFallsBackToPush()
    {
        // With nothing done yet there is no step to append to, so this is a plain push with its
        // events and no group around it.
        S()->AppendToLast(new TestStep("A"));
        QCOMPARE(Events(), kChanged);
        QCOMPARE(S()->GetUndoNames(), QStringList({"A"}));
        QVERIFY(!dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(S()->UndoList().head)));

        S()->BeginGroup();
        S()->AppendToLast(new TestStep("B"));  // goes into the open group
        QCOMPARE(S()->UndoList().Count(), 1);
        // With a group open the step is filed there; the finished entry A is not wrapped.
        QCOMPARE(static_cast<UndoGroup*>(S()->OpenGroups().head)->ChildCount(), 1);
        S()->EndGroup();
        QCOMPARE(S()->GetUndoNames(), QStringList({"B", "A"}));

        // A null step changes nothing here either.
        S()->AppendToLast(nullptr);
        QCOMPARE(S()->GetUndoNames(), QStringList({"B", "A"}));
    }

    void mergeLastTwo_data()
    {
        QTest::addColumn<bool>("previousIsGroup");
        QTest::addColumn<bool>("newestIsGroup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("children");

        // Groups are named "GP"/"GN" and hold "p"/"n".
        QTest::newRow("group + plain") << true << false << "GP" << QStringList({"N", "p"});
        // The newer group takes the older step in as its oldest child, so the order in time is
        // kept and the newer group's name survives.
        QTest::newRow("plain + group") << false << true << "GN" << QStringList({"n", "P"});
        // The newer group goes into the older one as a single child; the two are not flattened.
        QTest::newRow("two groups") << true << true << "GP" << QStringList({"GN", "p"});
        // With no group to use, a new one is made that bears the older step's name.
        QTest::newRow("two plain") << false << false << "P" << QStringList({"N", "P"});
    }

    void mergeLastTwo()
    {
        QFETCH(bool, previousIsGroup);
        QFETCH(bool, newestIsGroup);
        QFETCH(QString, name);
        QFETCH(QStringList, children);

        // For "p" this gives a step "P", or a group "GP" holding a step "p". The return type is
        // spelled out because the two branches return different pointer types.
        auto make = [](bool isGroup, const QString& letter) -> UndoNode* {
            if (!isGroup)
                return new TestStep(letter.toUpper());
            auto* g = new UndoGroup("G" + letter.toUpper());
            g->AddNewestChild(new TestStep(letter));
            return g;
        };
        S()->Push(new TestStep("Base"));
        S()->Push(make(previousIsGroup, "p"));
        S()->Push(make(newestIsGroup, "n"));
        // Pushed and undone, so that the merge has something to discard from the redo list.
        S()->Push(new TestStep("Gone"));
        S()->Undo();
        g_log.clear();

        S()->MergeLastTwo();
        // Base and the merged entry: steps further down are not touched.
        QCOMPARE(S()->UndoList().Count(), 2);
        QCOMPARE(S()->GetUndoName(), name);
        auto* group = dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(S()->UndoList().head));
        QVERIFY(group);
        QCOMPARE(ChildNames(group), children);
        // Through Push: the redo list is cleared and the change announced.
        QCOMPARE(Entries("del:"), QStringList({"del:Gone"}));
        QCOMPARE(Events(), kChanged);

        g_log.clear();
        S()->Undo();
        S()->Redo();
        const QStringList undone = Entries("undo:");
        const QStringList redone = Entries("redo:");
        QCOMPARE(undone.count(), 2);
        QCOMPARE(redone.count(), 2);
        // Case is ignored because the same step is called "N" when plain and "n" in a group.
        QVERIFY(undone.first().endsWith("n", Qt::CaseInsensitive));  // newest first
        QVERIFY(redone.first().endsWith("p", Qt::CaseInsensitive));  // oldest first
    }

    // With no step, and then with one, the call does nothing and sends nothing.
    void mergeLastTwoNeedsTwo()
    {
        S()->MergeLastTwo();
        S()->Push(new TestStep("A"));
        g_log.clear();
        S()->MergeLastTwo();
        QVERIFY(g_log.isEmpty());
        QCOMPARE(S()->GetUndoNames(), QStringList({"A"}));
    }

    void dropNewestOfType()
    {
        S()->Push(new TestStep("Deform1", UndoType_ChangeDeformPoints));
        S()->Push(new TestStep("Move", UndoType_MoveShapes));
        // Leaves Deform1 as the newest done step and Move as the next one to redo.
        S()->Undo();
        g_log.clear();

        // Newest done step matches: it goes first, the redo list is kept.
        QVERIFY(S()->DropNewestOfType(UndoType_ChangeDeformPoints));
        QCOMPARE(g_log, QStringList({"del:Deform1"}));
        QVERIFY(!S()->CanUndo());
        // The undo list is empty now and the next step to redo is of another type, so nothing is
        // dropped and the answer is false.
        QVERIFY(!S()->DropNewestOfType(UndoType_ChangeDeformPoints));
        QCOMPARE(S()->GetRedoName(), QString("Move"));
        QVERIFY(!S()->DropNewestOfType(UndoType_ChangeWarpPoints));
        // The waiting step matches this time, so it is dropped from the redo list.
        QVERIFY(S()->DropNewestOfType(UndoType_MoveShapes));
        QVERIFY(!S()->CanRedo());
    }

    void dropPrefersDoneThenRedo()
    {
        // The newest done step has type 2, the next step to redo type 12.
        S()->Push(new TestStep("Move", UndoType_MoveShapes));
        S()->Push(new TestStep("Deform", UndoType_ChangeDeformPoints));
        S()->Undo();
        g_log.clear();

        QVERIFY(S()->DropNewestOfType(UndoType_ChangeDeformPoints));
        QCOMPARE(g_log, QStringList({"del:Deform"}));  // no Undo, no event
        QVERIFY(!S()->CanRedo());
        QCOMPARE(S()->GetUndoName(), QString("Move"));
        QVERIFY(!S()->DropNewestOfType(UndoType_ChangeDeformPoints));
    }

    // The undo list goes first, then the redo list, each from its newest
    // step, and nobody is told: closing the project tells the window.
    void clearSendsNothing()
    {
        for (const char* name : {"A", "B", "C", "D"})
            S()->Push(new TestStep(name));
        // Leaves B and A done, with C and D to redo, C being next.
        S()->Undo();
        S()->Undo();
        g_log.clear();
        S()->Clear();
        QCOMPARE(g_log, QStringList({"del:B", "del:A", "del:C", "del:D"}));
        QVERIFY(!S()->CanUndo());
        QVERIFY(!S()->CanRedo());
    }

    void clearAndNames()
    {
        for (const char* name : {"A", "B", "C"})
            S()->Push(new TestStep(name));
        S()->Undo();
        QCOMPARE(S()->GetUndoNames(), QStringList({"B", "A"}));
        QCOMPARE(S()->GetRedoNames(), QStringList({"C"}));

        S()->BeginGroup();
        S()->Push(new TestStep("Open"));  // clears C
        g_log.clear();
        S()->Clear();
        // C was deleted when "Open" was filed, before the log was cleared, so just the two done
        // steps are left to delete.
        QCOMPARE(g_log, QStringList({"del:B", "del:A"}));
        QVERIFY(!S()->CanUndo());
        QCOMPARE(S()->OpenGroupCount(), 1);  // open groups survive Clear
        S()->EndGroup();
        QCOMPARE(S()->GetUndoNames(), QStringList({"Open"}));

        // A preview step taken back leaves nothing to redo.
        S()->Undo();
        g_log.clear();
        // Deletes the undone step without undoing it again and without an event.
        S()->ClearRedo();
        QCOMPARE(g_log, QStringList({"del:Open"}));
        QVERIFY(!S()->CanRedo());
    }

    void shapeEventsStep()
    {
        // Its construction alone sends both events, so they are in the log before anything is
        // pushed.
        auto* events = new UndoShapeLEEvents;
        QCOMPARE(g_log, QStringList({"ev:1014", "ev:1010"}));
        QCOMPARE(events->GetName(), QString());
        QCOMPARE(events->GetTypeId(), 0);

        // Last child of a batch: it refreshes after the whole redo and before the undo.
        S()->BeginGroup();
        S()->SetGroupName("Batch");
        S()->Push(new TestStep("A"));
        S()->Push(new TestStep("B"));
        S()->Push(events);
        S()->EndGroup();
        QCOMPARE(S()->GetUndoName(), QString("Batch"));

        g_log.clear();
        S()->Undo();
        // Being the newest child, it is undone first, so its events go out before the shapes
        // change back. On Redo it comes last, when all the changes are made.
        QCOMPARE(g_log, QStringList({"ev:1014", "ev:1010", "undo:B", "undo:A", "ev:1001", "ev:1008"}));
        g_log.clear();
        S()->Redo();
        QCOMPARE(g_log, QStringList({"redo:A", "redo:B", "ev:1014", "ev:1010", "ev:1001", "ev:1008"}));
    }

    void noLengthLimit()
    {
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            S()->Push(new TestStep(QString::number(i)));
        QCOMPARE(S()->UndoList().Count(), n);
        QCOMPARE(S()->GetUndoName(), QString::number(n - 1));
        // The tail is the oldest step: if old entries were dropped at some length, it would no
        // longer be "0".
        QCOMPARE(S()->UndoList().tail ? static_cast<UndoNode*>(S()->UndoList().tail)->GetName() : QString(),
                 QString("0"));

        g_log.clear();
        while (S()->CanUndo())
            S()->Undo();
        const QStringList undone = Entries("undo:");
        QCOMPARE(undone.count(), n);
        QCOMPARE(undone.first(), QString("undo:%1").arg(n - 1));
        QCOMPARE(undone.last(), QString("undo:0"));
        // Undone steps wait on the redo list, so none of the 20000 may have been deleted.
        QVERIFY(Entries("del:").isEmpty());
    }

    void destroyDeletesEverything()
    {
        S()->Push(new TestStep("A"));
        S()->BeginGroup();
        S()->Push(new TestStep("B"));
        S()->Push(new TestStep("C"));
        S()->EndGroup();
        S()->Push(new TestStep("D"));
        S()->Undo();
        // From here on the groups stay open: F and E end up in the outer one and G in one inside
        // it, so destruction must reach unfinished groups as well.
        S()->BeginGroup();
        S()->BeginGroup();
        S()->Push(new TestStep("E"));  // clears D
        S()->EndGroup();
        S()->Push(new TestStep("F"));
        S()->BeginGroup();
        S()->Push(new TestStep("G"));
        S()->Undo();  // the group B+C goes to the redo list

        // D was already deleted when E was filed, so with the log cleared here it is not among the
        // entries expected below.
        g_log.clear();
        DestroyUndoStack();
        QStringList deleted = Entries("del:");
        // Sorted because the test is about each step being deleted exactly once, not about the
        // order.
        deleted.sort();
        QCOMPARE(deleted, QStringList({"del:A", "del:B", "del:C", "del:E", "del:F", "del:G"}));

        // A fresh stack starts empty.
        QVERIFY(!GetUndoStack()->CanUndo());
        QVERIFY(!GetUndoStack()->CanRedo());
        QCOMPARE(GetUndoStack()->OpenGroupCount(), 0);
    }

    void moveShapesRoutine()
    {
        // Four cases and a null: the plain shape and the free text move, while the locked shape
        // and the text bound by a link stay put. The null is passed over.
        KindShape plain, locked, boundText(ShapeType_Text), freeText(ShapeType_Text);
        locked.SetFlag(Shape::Locked);
        boundText.SetFlag(Shape::UsesLink);
        const QList<Shape*> shapes{&plain, nullptr, &locked, &boundText, &freeText};

        UndoMoveShapesBy(shapes, Point2(2.5f, -1.0f));
        QCOMPARE(plain.transform, XForm::FromTranslation(Point2(2.5f, -1.0f)));
        QCOMPARE(freeText.transform, XForm::FromTranslation(Point2(2.5f, -1.0f)));
        QCOMPARE(locked.transform, XForm());
        QCOMPARE(boundText.transform, XForm());
        QCOMPARE(g_log, QStringList({"ev:1006", "ev:1012"}));

        g_log.clear();
        UndoMoveShapesBy({}, Point2(1.0f, 1.0f));
        // Both events go out even when there was nothing to move.
        QCOMPARE(g_log, QStringList({"ev:1006", "ev:1012"}));
    }

    void applyTransformsRoutine()
    {
        // outer { inner { a }, b }, top-level c
        CountingGroup outerGroup;  // deletes the others
        CountingGroup* outer = &outerGroup;
        auto* inner = new GroupShape;
        auto* a = new KindShape;
        auto* b = new KindShape;
        KindShape c;
        inner->AddChild(a, false);
        outer->AddChild(inner, false);
        outer->AddChild(b, false);

        const XForm ta = XForm::FromTranslation(Point2(1, 2));
        const XForm tb = XForm::FromScale(2.0f);
        const XForm tc = XForm::FromTranslation(Point2(-3, 0));
        // Cleared first, so finding it set afterwards proves that the routine invalidated the
        // group.
        outer->SetDirty(Shape::BoundsStale, false);
        // Shapes and transforms are paired by position. Two of these shapes share a top group and
        // the third has none.
        UndoApplyShapeTransforms({a, b, &c}, {ta, tb, tc});

        QCOMPARE(a->transform, ta);
        QCOMPARE(b->transform, tb);
        QCOMPARE(c.transform, tc);
        // Two members of one tree: its top is invalidated once.
        QCOMPARE(outer->invalidations, 1);
        QVERIFY(outer->TestDirty(Shape::BoundsStale));

        // Lists of unequal length: only the pairs are applied.
        UndoApplyShapeTransforms({a, b}, {tc});
        QCOMPARE(a->transform, tc);
        QCOMPARE(b->transform, tb);
    }

    void recordPropertyRoutine()
    {
        // group { a, sub { b } }, recorded group first, depth first
        GroupShape group;
        auto* a = new KindShape;
        auto* sub = new GroupShape;
        auto* b = new KindShape;
        // Four different values, one of them negative, so a mixed-up order or a lost sign would
        // show in the list below.
        group.cutOrder = 7;
        a->cutOrder = -3;
        sub->cutOrder = 11;
        b->cutOrder = 5;
        b->powerScale = 0.25f;
        group.AddChild(a, false);
        sub->AddChild(b, false);
        group.AddChild(sub, false);

        QList<Shape*> shapes;
        QList<UndoPropertyValue> values;
        UndoRecordShapeProperty(&group, Shape::PropCutOrder, PropertyKind_Int, shapes, values);
        // A group comes before its members, and a subgroup's members follow it directly. The two
        // lists run in parallel, so value i belongs to shape i.
        QCOMPARE(shapes, QList<Shape*>({&group, a, sub, b}));
        QList<int> ints;
        for (const UndoPropertyValue& v : values)
        {
            QVERIFY(v.IsInteger());
            ints.append(v.intValue);
        }
        QCOMPARE(ints, QList<int>({7, -3, 11, 5}));

        // Kinds above 1 read the float value.
        shapes.clear();
        // The routine adds to the lists it is given, so both are emptied before the next
        // recording.
        values.clear();
        UndoRecordShapeProperty(b, Shape::PropPowerScale, PropertyKind_Float, shapes, values);
        QCOMPARE(shapes, QList<Shape*>({b}));
        QCOMPARE(values.size(), 1);
        QVERIFY(!values[0].IsInteger());
        QCOMPARE(values[0].kind, qint32(PropertyKind_Float));
        // The field holds 0.25 but the property reads as 25, a hundred times as much. Both are
        // exact as floats, so a plain comparison works.
        QCOMPARE(values[0].floatValue, 25.0f);

        UndoRecordShapeProperty(nullptr, Shape::PropCutOrder, PropertyKind_Int, shapes, values);
        // A null shape adds nothing and does not empty the list, which still holds the one entry
        // from before.
        QCOMPARE(shapes.size(), 1);
    }

    void noReceiverNoCrash()
    {
        // With nobody to tell, the steps are still moved between the lists as usual and the events
        // are just dropped.
        SetEventReceiver(nullptr);
        S()->Push(new TestStep("A"));
        S()->Undo();
        S()->Redo();
        QVERIFY(Events().isEmpty());
        QCOMPARE(S()->GetUndoName(), QString("A"));
    }
};

// No window is needed here, so the test runs on a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestUndoStack)
#include "tst_undostack.moc"
