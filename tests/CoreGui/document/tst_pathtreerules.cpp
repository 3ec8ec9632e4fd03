// The containment tree against the rules, pair by pair, on seeded drawings
// of every kind the tree meets, up to 2,000 paths: large outlines that
// cross and overlap, rings inside each other, nested parts, squares that
// touch and hold each other on a grid, open and curved outlines. The tree
// finds its parents through indexes and cells; the rules' plain search is
// the reference, node for node.

#include "CoreGui/document/PathTree.h"
#include "support/FeedbackFakes.h"
#include "support/TreeDrawings.h"

#include <QtTest>

class TestPathTreeRules : public QObject
{
    Q_OBJECT

private slots:
    // Under every option set the tree's callers use, on one thread and
    // spread, with and without a progress display.
    void matchesTheRulesOnDrawings_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("shown");
        for (unsigned seed = 1; seed <= 200; ++seed)
        {
            const int count = seed % 25 == 0 ? 2000 : 20 + int(seed * 397 % 300);
            const int parts = seed % 3 == 0 ? 1 : (seed % 3 == 1 ? 3 : 8);
            QTest::addRow("drawing %u, %d paths", seed, count)
                << seed << count << int(seed % 7) << parts << (seed % 4 == 0);
        }
    }

    void matchesTheRulesOnDrawings()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, count);
        QFETCH(int, options);
        QFETCH(int, parts);
        QFETCH(bool, shown);
        // The option sets of the tree's callers: sameLayerOnly, skipFill,
        // allowSame, openContainers, vertexOnly.
        static const bool sets[7][5] = {
            {false, false, true, true, false}, {false, false, true, true, false},
            {false, true, false, true, false}, {true, true, false, true, false},
            {true, false, false, true, false}, {false, true, true, true, false},
            {false, false, true, false, true},
        };
        const bool* o = sets[options];
        std::array<CutSetting, 3> layers;
        SetUpLayers(layers);
        TreeScene s;
        FillDrawing(s, seed, count, layers);
        QCOMPARE(s.list.size(), qsizetype(count));
        s.tree.openContainers = o[3];
        s.tree.vertexOnlyTest = o[4];
        s.tree.spreadParts = size_t(parts);
        RecordingProgress progress;
        s.tree.Build(s.list, o[0], o[1], o[2], shown ? &progress : nullptr, 0, 1000);
        CompareWithRules(s, o[0], o[1], o[2], o[3], o[4]);
        if (shown)
            QVERIFY(!progress.values.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPathTreeRules)
#include "tst_pathtreerules.moc"
