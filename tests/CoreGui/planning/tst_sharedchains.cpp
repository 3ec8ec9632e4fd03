/*
 * Checks that SharedChains lets paths with equal runs of line primitives use one list, and that
 * this never changes what a path contains. Fixtures build each path from vertex and primitive
 * text, Share is called on one path after another, and the outcome is read back through Qt's
 * implicit sharing and through the number of forms held. A path can share only with a form met
 * earlier by the same SharedChains object, so the order of the Share calls matters. Nothing is
 * kept between the tests; each makes its own objects.
 */
#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/SharedChains.h"

#include "support/PathFixtures.h"

#include <QtTest>

#include <memory>

namespace
{
// The fifth vertex of kFive gives the "steps of two" row an index 4 to end on; the closed chains
// run over vertices 0 to 3 and leave it unused.
const char* kSquare = "0,0 1,0 1,1 0,1";
const char* kFive = "0,0 1,0 2,0 2,1 0,1";
} // namespace

class TestSharedChains : public QObject
{
    Q_OBJECT

private slots:
    // Two paths share a list exactly when their lists are equal and are lines
    // that step through the vertices one at a time; either way each keeps
    // the primitives it had.
    void sharesEqualChains_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("shared");
        QTest::newRow("closed chain") << "L0-1 L1-2 L2-3 L3-0"
                                      << "L0-1 L1-2 L2-3 L3-0" << true;
        QTest::newRow("closed, entered at vertex 2") << "L2-3 L3-0 L0-1 L1-2"
                                                     << "L2-3 L3-0 L0-1 L1-2" << true;
        QTest::newRow("closed, reversed") << "L0-3 L3-2 L2-1 L1-0"
                                          << "L0-3 L3-2 L2-1 L1-0" << true;
        QTest::newRow("closed, reversed from vertex 2") << "L2-1 L1-0 L0-3 L3-2"
                                                        << "L2-1 L1-0 L0-3 L3-2" << true;
        QTest::newRow("open chain") << "L0-1 L1-2 L2-3"
                                    << "L0-1 L1-2 L2-3" << true;
        QTest::newRow("open, reversed") << "L3-2 L2-1 L1-0"
                                        << "L3-2 L2-1 L1-0" << true;
        QTest::newRow("two lines closing") << "L0-1 L1-0"
                                           << "L0-1 L1-0" << true;
        QTest::newRow("entered at different vertices") << "L0-1 L1-2 L2-3 L3-0"
                                                       << "L1-2 L2-3 L3-0 L0-1" << false;
        QTest::newRow("one way and the other") << "L0-1 L1-2 L2-3 L3-0"
                                               << "L0-3 L3-2 L2-1 L1-0" << false;
        QTest::newRow("open and closed") << "L0-1 L1-2 L2-3"
                                         << "L0-1 L1-2 L2-0" << false;
        QTest::newRow("different lengths") << "L0-1 L1-2 L2-0"
                                           << "L0-1 L1-2 L2-3 L3-0" << false;
        QTest::newRow("curves") << "C0-1 C1-2 C2-3 C3-0"
                                << "C0-1 C1-2 C2-3 C3-0" << false;
        QTest::newRow("a curve among lines") << "L0-1 C1-2 L2-3 L3-0"
                                             << "L0-1 C1-2 L2-3 L3-0" << false;
        QTest::newRow("a gap") << "L0-1 L2-3"
                               << "L0-1 L2-3" << false;
        // Each half closes on itself, but the second line ends at 0 and the third starts at 2, so
        // the list is no single chain.
        QTest::newRow("two contours") << "L0-1 L1-0 L2-3 L3-2"
                                      << "L0-1 L1-0 L2-3 L3-2" << false;
        QTest::newRow("steps of two") << "L0-2 L2-4"
                                      << "L0-2 L2-4" << false;
        // Equal lists of one line stay apart, while "two lines closing" shows that two lines are
        // enough.
        QTest::newRow("one line") << "L0-1"
                                  << "L0-1" << false;
    }

    void sharesEqualChains()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, shared);
        auto a = MakePath(kFive, first);
        auto b = MakePath(kFive, second);
        SharedChains chains;
        chains.Share(*a);
        chains.Share(*b);
        // isSharedWith asks whether both lists use the same storage. Equal contents would not
        // tell, as the rows with false also have equal lists in several cases.
        QCOMPARE(a->prims.list.isSharedWith(b->prims.list), shared);
        QCOMPARE(FormatPrims(a->prims.list), first);
        QCOMPARE(FormatPrims(b->prims.list), second);
        if (!shared)
            return;
        // A change to one path leaves the other as it was.
        a->RotatePrims(1);
        QCOMPARE(FormatPrims(b->prims.list), second);
        QVERIFY(FormatPrims(a->prims.list) != second);
    }

    // A list the document's pool holds is the pool's to share.
    void leavesPooledLists()
    {
        auto pool = std::make_shared<GeometryPool>();
        auto pooled = MakePath(kSquare, "L0-1 L1-2 L2-3 L3-0");
        pool->PutPrims(pooled->prims);
        auto loose = MakePath(kSquare, "L0-1 L1-2 L2-3 L3-0");
        SharedChains chains;
        chains.Share(*loose);
        // The loose path goes first, so an equal form already exists when the pooled path arrives
        // and must still be passed over.
        chains.Share(*pooled);
        QVERIFY(!pooled->prims.list.isSharedWith(loose->prims.list));
        QVERIFY(pooled->prims.HasPool());
    }

    // A form stays while a path holds it and goes once none does.
    void dropsFormsNoPathHolds()
    {
        SharedChains chains;
        auto a = MakePath(kSquare, "L0-1 L1-2 L2-3 L3-0");
        auto b = MakePath(kSquare, "L0-1 L1-2 L2-3 L3-0");
        auto c = MakePath(kSquare, "L0-3 L3-2 L2-1 L1-0");
        chains.Share(*a);
        chains.Share(*b);
        chains.Share(*c);
        // Paths a and b meet in one form; c runs the other way round and makes the second.
        QCOMPARE(chains.FormCount(), 2);
        a.reset();
        chains.DropUnused();
        QCOMPARE(chains.FormCount(), 2);
        // Reversing gives b a list of its own, so it lets go of the first form. That list equals
        // the one c had, yet it does not keep c's form alive.
        b->Reverse();
        c.reset();
        chains.DropUnused();
        QCOMPARE(chains.FormCount(), 0);
        // The reversed path meets a form anew.
        chains.Share(*b);
        QCOMPARE(chains.FormCount(), 1);
        QCOMPARE(FormatPrims(b->prims.list), QStringLiteral("L0-3 L3-2 L2-1 L1-0"));
    }
};

QTEST_APPLESS_MAIN(TestSharedChains)
#include "tst_sharedchains.moc"
