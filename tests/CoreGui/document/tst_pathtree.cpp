/*
 * Builds small drawings of squares, circles and polylines, nests them in a path tree and checks
 * the parent, depth, child order and marks each outline ends up with. Shapes go into a scene's
 * list, switches on the tree are set, and only then does the build turn the list into nodes; a
 * shape is the key by which its node is found again. The later tests edit a built tree by
 * removing, detaching, replacing, copying or rebuilding, and check links, node list and shape
 * lookup separately, because detaching updates them at different moments. Two tests compare the
 * tree against a slower model or rule check instead of fixed answers.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/FeedbackFakes.h"
#include "support/PathFixtures.h"
#include "support/TreeDrawings.h"

#include <QProgressDialog>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// a holds b and c, b holds d; built.
std::array<PathShape*, 4> AddTwoLevels(TreeScene& s, CutSetting& layer)
{
    // The sizes fix the tree: a spans 0 to 100, b 10 to 50, c 60 to 90 and d 20 to 30, so d fits
    // in both a and b and must go to the smaller, b. The order of adding matters too, as callers
    // expect a's children as b, then c.
    PathShape* a = s.Add(MakeSquare(0, 0, 100, &layer));
    PathShape* b = s.Add(MakeSquare(10, 10, 40, &layer));
    PathShape* c = s.Add(MakeSquare(60, 60, 30, &layer));
    PathShape* d = s.Add(MakeSquare(20, 20, 10, &layer));
    s.Build();
    return {a, b, c, d};
}

// Masks a single bit, so a path that carries several marks at once still answers for just the one
// asked about. Tests that need no mark at all compare outputFlags with 0 instead.
bool HasFlag(const PathShape* path, quint8 flag)
{
    return (path->outputFlags & flag) != 0;
}
} // namespace

// Qt Test runs every private slot as a test, and a slot named like another plus _data supplies its
// rows. A pair must keep matching names, and each QFETCH must repeat the column's name and type,
// or the run aborts.
class TestPathTree : public QObject
{
    Q_OBJECT

private slots:
    void nestedAndSeparateSquares()
    {
        // The setting is declared before the scene, so it is destroyed after it; the shapes in the
        // scene are made with a pointer to it.
        CutSetting layer;
        TreeScene s;
        // inner spans 5 to 15 and is listed before its container, which spans 0 to 20, so a parent
        // must be found even when it comes later in the list. apart starts at x = 40 and overlaps
        // neither.
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, &layer));
        PathShape* outer = s.Add(MakeSquare(0, 0, 20, &layer));
        PathShape* apart = s.Add(MakeSquare(40, 0, 10, &layer));
        outer->outputFlags = PathShape::OddDepth | PathShape::Hole; // stale marks are cleared
        s.Build();

        QCOMPARE(s.tree.nodes.size(), 3);
        QCOMPARE(s.ParentOf(inner), outer);
        QCOMPARE(s.Node(inner)->depth, 1);
        QCOMPARE(s.Node(outer)->children, QList<PathTreeNode*>{s.Node(inner)});
        QCOMPARE(s.ParentOf(outer), nullptr);
        QCOMPARE(s.ParentOf(apart), nullptr);
        // One closed ancestor gives depth 1, which sets OddDepth, and an odd number of closed
        // outlines around it, which sets Hole. The two marks differ only once open outlines take
        // part.
        QVERIFY(HasFlag(inner, PathShape::OddDepth));
        QVERIFY(HasFlag(inner, PathShape::Hole));
        QCOMPARE(outer->outputFlags, quint8(0));
        QCOMPARE(apart->outputFlags, quint8(0));
        // auxIndex is the shape's position in the list given to the build, not its place in the
        // tree: inner gets 0 although it is the child.
        QCOMPARE(inner->auxIndex, 0);
        QCOMPARE(outer->auxIndex, 1);
        QCOMPARE(apart->auxIndex, 2);
        QCOMPARE(s.Node(outer)->area, 400.0f);
        QVERIFY(s.Node(outer)->isClosed);
        QVERIFY(s.Node(outer)->isPolygon);
    }

    void concentricSquares()
    {
        CutSetting layer;
        TreeScene s;
        // Listed out of order and with mixed orientation: only sizes matter.
        PathShape* middle = s.Add(MakeSquare(5, 5, 20, &layer));
        // The spans are 10 to 20, 5 to 25 and 0 to 30. Both larger squares enclose this one, and
        // the parent must be the nearest, middle, not outer.
        PathShape* innermost = s.Add(MakeSquare(10, 10, 10, &layer));
        PathShape* outer = s.Add(MakeSquare(0, 0, 30, &layer));
        middle->Compact();
        s.Build();

        QCOMPARE(s.Node(outer)->depth, 0);
        QCOMPARE(s.Node(middle)->depth, 1);
        QCOMPARE(s.Node(innermost)->depth, 2);
        QCOMPARE(s.ParentOf(innermost), middle);
        QCOMPARE(s.ParentOf(middle), outer);
        QVERIFY(HasFlag(middle, PathShape::OddDepth) && HasFlag(middle, PathShape::Hole));
        // Depth 2 is even and two closed outlines surround the square, so both marks stay off; a
        // mark that merely meant "has a parent" would fail here.
        QVERIFY(!HasFlag(innermost, PathShape::OddDepth));
        QVERIFY(!HasFlag(innermost, PathShape::Hole));
    }

    void markingCanBeSwitchedOff()
    {
        CutSetting layer;
        TreeScene s;
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, &layer));
        s.Add(MakeSquare(0, 0, 20, &layer));
        // The switch is read by the build, so it has to be set first. It only stops the marking:
        // the nesting is still worked out, hence depth 1 with flags at 0.
        s.tree.markInnerFlags = false;
        s.Build();
        QCOMPARE(s.Node(inner)->depth, 1);
        QCOMPARE(inner->outputFlags, quint8(0));
    }

    void geometricCases_data()
    {
        QTest::addColumn<QList<Point2>>("outer");
        QTest::addColumn<bool>("outerClosed");
        QTest::addColumn<QList<Point2>>("inner");
        QTest::addColumn<bool>("nested");

        // The inner outline is closed in every row; only the outer one varies. Rows without a note
        // of their own below use this square from 0 to 20 as the container.
        const QList<Point2> big{Point2(0, 0), Point2(20, 0), Point2(20, 20), Point2(0, 20)};
        // Equal outlines must not contain each other. If touching alone decided, each would
        // qualify as the other's parent and the links would form a loop.
        QTest::newRow("identical squares") << big << true << big << false;
        // The squares share the region from 10 to 20 in both directions, but their edges cross, so
        // neither is inside the other.
        QTest::newRow("crossing squares")
            << big << true << QList<Point2>{Point2(10, 10), Point2(30, 10), Point2(30, 30), Point2(10, 30)}
            << false;
        // The left edge of the inner square lies on x = 0 from y = 5 to 15, on top of the
        // container's edge. Contact without crossing still counts as inside.
        QTest::newRow("touching along an edge")
            << big << true << QList<Point2>{Point2(0, 5), Point2(10, 5), Point2(10, 15), Point2(0, 15)}
            << true;
        // Two inner edges run along the container's edges and one vertex coincides with its
        // corner, so three of the four inner vertices sit on the boundary and the shape still
        // nests.
        QTest::newRow("sharing a corner")
            << big << true << QList<Point2>{Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)}
            << true;
        // The container is a U with a notch from x = 6 to 14 above y = 6. The bar's corners at x =
        // 2 and x = 18 lie in the two arms, but its edge at y = 10 runs across the notch. Testing
        // vertices alone would accept it, so the edges have to be tested as well.
        QTest::newRow("vertices inside, edge leaving")
            << QList<Point2>{Point2(0, 0),  Point2(20, 0), Point2(20, 20), Point2(14, 20),
                             Point2(14, 6), Point2(6, 6),  Point2(6, 20),  Point2(0, 20)}
            << true << QList<Point2>{Point2(2, 10), Point2(18, 10), Point2(18, 12), Point2(2, 12)} << false;
        // The container is notched down to (10, 5). At y = 10 the notch reaches from about x = 6.7
        // to 13.3, and the inner square's lower edge runs from 8 to 12, so it lies wholly in the
        // notch although the bounding box from 0 to 20 holds it.
        QTest::newRow("outside but within the bounds")
            << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(20, 20), Point2(10, 5), Point2(0, 20)}
            << true << QList<Point2>{Point2(8, 10), Point2(12, 10), Point2(12, 14), Point2(8, 14)} << false;
        // Ends where it began, but on a vertex of its own: not closed by the
        // closed test, so only a container while open ones may contain.
        QTest::newRow("open container")
            << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(20, 20), Point2(0, 20), Point2(0, 0)}
            << false << QList<Point2>{Point2(5, 5), Point2(15, 5), Point2(15, 15), Point2(5, 15)} << true;
        // Open outlines enclose what the line from their end back to their
        // start would close.
        QTest::newRow("square outline with a gap")
            << QList<Point2>{Point2(0, 8),   Point2(0, 0),  Point2(40, 0),
                             Point2(40, 40), Point2(0, 40), Point2(0, 12)}
            << false << QList<Point2>{Point2(10, 10), Point2(15, 10), Point2(15, 15), Point2(10, 15)} << true;
        // The closing line runs along y = 20. At y = 12 the arms of the V stand at x = 4 and x =
        // 16, so the square from 8 to 12 fits between them, and its top at y = 16 stays below the
        // closing line.
        QTest::newRow("open V, inside its closed form")
            << QList<Point2>{Point2(0, 20), Point2(10, 0), Point2(20, 20)} << false
            << QList<Point2>{Point2(8, 12), Point2(12, 12), Point2(12, 16), Point2(8, 16)} << true;
        // The closing line is the diagonal y = x and the enclosed side is where y is less than x.
        // This square has y from 12 to 16 and x from 2 to 6, so it lies on the far side.
        QTest::newRow("open corner, outside its closed form")
            << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(20, 20)} << false
            << QList<Point2>{Point2(2, 12), Point2(6, 12), Point2(6, 16), Point2(2, 16)} << false;
        // Mirror image of the row before: x from 12 to 16 and y from 2 to 6 put the square on the
        // enclosed side of the diagonal.
        QTest::newRow("open corner, inside its closed form")
            << QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(20, 20)} << false
            << QList<Point2>{Point2(12, 2), Point2(16, 2), Point2(16, 6), Point2(12, 6)} << true;
    }

    void geometricCases()
    {
        QFETCH(QList<Point2>, outer);
        QFETCH(bool, outerClosed);
        QFETCH(QList<Point2>, inner);
        QFETCH(bool, nested);

        CutSetting layer;
        TreeScene s;
        PathShape* a = s.Add(MakePolyline(outer, outerClosed, &layer));
        PathShape* b = s.Add(MakePolyline(inner, true, &layer));
        s.Build();
        // Both directions are checked, as the row only says whether b lies in a. For identical
        // squares this is what shows that neither one was chosen as parent.
        const bool aInB = s.ParentOf(a) == b;
        const bool bInA = s.ParentOf(b) == a;
        QVERIFY(!aInB);
        QCOMPARE(bInA, nested);
        if (nested && !outerClosed)
        {
            // The only ancestor is open: odd depth, yet not inside a closed outline.
            QCOMPARE(s.Node(b)->depth, 1);
            QVERIFY(HasFlag(b, PathShape::OddDepth));
            QVERIFY(!HasFlag(b, PathShape::Hole));
        }
    }

    // The rows pair each outline kind, straight and curved, with the switch on and off, so that
    // the switch is seen to govern both kinds.
    void openOutlinesContain_data()
    {
        QTest::addColumn<bool>("curved");
        QTest::addColumn<bool>("openContainers");
        QTest::newRow("gapped square") << false << true;
        QTest::newRow("gapped square, open containers off") << false << false;
        QTest::newRow("three-quarter circle") << true << true;
        QTest::newRow("three-quarter circle, open containers off") << true << false;
    }

    void openOutlinesContain()
    {
        QFETCH(bool, curved);
        QFETCH(bool, openContainers);
        CutSetting layer;
        TreeScene s;
        // A 5 mm square inside the outline, and one beyond the line that
        // would close it.
        PathShape* open =
            s.Add(curved ? MakeThreeQuarterCircle(20, &layer) : MakeGappedSquare(-20, -20, 40, &layer));
        // This square spans -10 to -5, well within either outline, so whether it gets a parent
        // depends on the openContainers switch alone.
        PathShape* inside = s.Add(MakeSquare(-10, -10, 5, &layer));
        PathShape* beyond = s.Add(curved ? MakeSquare(12, 12, 2, &layer) : MakeSquare(-30, -2, 4, &layer));
        QVERIFY(!open->IsClosed());
        s.tree.openContainers = openContainers;
        s.Build();
        // isPolygon tells outlines made of straight pieces from curved ones and does not depend on
        // being closed: the gapped square is open and still counts as a polygon.
        QCOMPARE(s.Node(open)->isPolygon, !curved);
        QCOMPARE(s.ParentOf(beyond), nullptr);
        // With the switch off an open outline holds nothing, so the inner square is a root at
        // depth 0 however well it fits.
        if (!openContainers)
        {
            QCOMPARE(s.ParentOf(inside), nullptr);
            QCOMPARE(s.Node(inside)->depth, 0);
            return;
        }
        QCOMPARE(s.ParentOf(inside), open);
        QCOMPARE(s.Node(inside)->depth, 1);
        // The open ancestor counts for the depth, which makes it odd, but not for Hole, which goes
        // by closed outlines only.
        QVERIFY(HasFlag(inside, PathShape::OddDepth));
        QVERIFY(!HasFlag(inside, PathShape::Hole));
    }

    void openAncestorsToggleTheInnerFlag()
    {
        CutSetting layer;
        {
            // Closed, open, closed: the innermost lies inside one closed outline.
            TreeScene s;
            // The spans are 0 to 100, 10 to 90, and for the small square 45 to 55 by 20 to 30, so
            // each lies in the one before it. The small one has depth 2 but only one closed
            // ancestor, which is why its two marks disagree.
            PathShape* outer = s.Add(MakeSquare(0, 0, 100, &layer));
            PathShape* gapped = s.Add(MakeGappedSquare(10, 10, 80, &layer));
            PathShape* small = s.Add(MakeSquare(45, 20, 10, &layer));
            s.Build();
            QCOMPARE(s.ParentOf(gapped), outer);
            QCOMPARE(s.ParentOf(small), gapped);
            QCOMPARE(s.Node(small)->depth, 2);
            QVERIFY(HasFlag(gapped, PathShape::OddDepth) && HasFlag(gapped, PathShape::Hole));
            QVERIFY(!HasFlag(small, PathShape::OddDepth));
            QVERIFY(HasFlag(small, PathShape::Hole));
        }
        {
            // Open, closed, closed: the middle square lies inside no closed
            // outline, the innermost inside one.
            TreeScene s;
            // The same chain of three with the open outline outermost. middle has depth 1 and no
            // closed ancestor, small has depth 2 and one, so the marks come out opposite on the
            // two squares.
            PathShape* gapped = s.Add(MakeGappedSquare(0, 0, 100, &layer));
            PathShape* middle = s.Add(MakeSquare(20, 20, 60, &layer));
            PathShape* small = s.Add(MakeSquare(45, 45, 10, &layer));
            s.Build();
            QCOMPARE(s.ParentOf(middle), gapped);
            QCOMPARE(s.ParentOf(small), middle);
            QVERIFY(HasFlag(middle, PathShape::OddDepth));
            QVERIFY(!HasFlag(middle, PathShape::Hole));
            QVERIFY(!HasFlag(small, PathShape::OddDepth));
            QVERIFY(HasFlag(small, PathShape::Hole));
        }
    }

    void openShapesContainOnlyWhenAllowed()
    {
        CutSetting layer;
        TreeScene s;
        // The outline returns to its first point but is made as not closed, the same shape that
        // does hold a square in the "open container" row. Only the switch, turned off before the
        // build, changes the outcome.
        PathShape* open = s.Add(MakePolyline(
            {Point2(0, 0), Point2(20, 0), Point2(20, 20), Point2(0, 20), Point2(0, 0)}, false, &layer));
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, &layer));
        QVERIFY(!open->IsClosed());
        s.tree.openContainers = false;
        s.Build();
        QCOMPARE(s.ParentOf(inner), nullptr);
    }

    void curvedOutlines()
    {
        CutSetting layer;
        TreeScene s;
        // With a radius of 10 the corners of the square from -3 to 3 lie about 4.2 from the
        // centre, so it is inside.
        PathShape* circle = s.Add(MakeCircle(Point2(0, 0), 10, &layer));
        PathShape* inside = s.Add(MakeSquare(-3, -3, 6, &layer));
        // Its box from 6 to 9.5 fits the circle's box, but the corner (9.5, 6) is about 11.2 from
        // the centre, past the radius of 10. A test by bounding boxes alone would nest it wrongly.
        PathShape* corner = s.Add(MakeSquare(6, 6, 3.5f, &layer)); // in the box, outside the curve
        // The ring of radius 2 fits in the square from -3 to 3, so curves are tried both as
        // container and as content, and the chain circle, inside, ring gives depth 2.
        PathShape* ring = s.Add(MakeCircle(Point2(0, 0), 2, &layer));
        s.Build();
        QCOMPARE(s.ParentOf(inside), circle);
        QCOMPARE(s.ParentOf(corner), nullptr);
        QCOMPARE(s.ParentOf(ring), inside);
        QVERIFY(!s.Node(circle)->isPolygon);
        QCOMPARE(s.Node(ring)->depth, 2);
    }

    // The geometry is the same in every row and always fits, so the expected result comes from the
    // layer rules alone. The columns outerLayer to innerSub number the layers, the next two shape
    // the settings, and sameLayerOnly and allowSame are passed to the build.
    void layerRules_data()
    {
        QTest::addColumn<int>("outerLayer");
        QTest::addColumn<int>("outerSub");
        QTest::addColumn<int>("innerLayer");
        QTest::addColumn<int>("innerSub");
        QTest::addColumn<bool>("sameSetting");
        QTest::addColumn<bool>("needsNesting");
        QTest::addColumn<bool>("sameLayerOnly");
        QTest::addColumn<bool>("allowSame");
        QTest::addColumn<bool>("nested");

        // Sharing a layer but not the sub-layer keeps the shapes apart even with allowSame, while
        // two different layers may nest.
        QTest::newRow("same layer, other sub-layer")
            << 1 << 0 << 1 << 1 << false << true << false << true << false;
        QTest::newRow("same layer and sub-layer")
            << 1 << 0 << 1 << 0 << false << true << false << true << true;
        // Without allowSame, shapes that share one setting nest only if that setting has
        // needsNesting; this row and the next differ in that value alone.
        QTest::newRow("planner: one setting, no nesting needed")
            << 1 << 0 << 1 << 0 << true << false << false << false << false;
        QTest::newRow("planner: one setting, nesting needed")
            << 1 << 0 << 1 << 0 << true << true << false << false << true;
        // With two layers the needsNesting value of the outer setting does not matter: it is off
        // here and the shapes still nest.
        QTest::newRow("planner: two layers") << 2 << 0 << 1 << 0 << false << false << false << false << true;
        QTest::newRow("same layer only, two layers")
            << 2 << 0 << 1 << 0 << false << true << true << false << false;
        // sameLayerOnly compares the sub-layer as well: layer 1 with sub-layers 1 and 0 counts as
        // two different layers.
        QTest::newRow("same layer only, other sub-layer")
            << 1 << 1 << 1 << 0 << false << true << true << false << false;
        QTest::newRow("same layer only, one layer")
            << 1 << 0 << 1 << 0 << false << true << true << false << true;
        // Same input as the "two layers" row above except for allowSame, which turns the result
        // round: it takes precedence over sameLayerOnly.
        QTest::newRow("same layer only ignored with allowSame")
            << 2 << 0 << 1 << 0 << false << true << true << true << true;
    }

    void layerRules()
    {
        QFETCH(int, outerLayer);
        QFETCH(int, outerSub);
        QFETCH(int, innerLayer);
        QFETCH(int, innerSub);
        QFETCH(bool, sameSetting);
        QFETCH(bool, needsNesting);
        QFETCH(bool, sameLayerOnly);
        QFETCH(bool, allowSame);
        QFETCH(bool, nested);

        CutSetting outerSetting;
        CutSetting innerSetting;
        outerSetting.layer->index = outerLayer;
        outerSetting.subLayerIndex = outerSub;
        // Set on the outer setting only. In the rows with sameSetting the inner square uses this
        // same object, so the value then holds for both shapes.
        outerSetting.needsNesting = needsNesting;
        innerSetting.layer->index = innerLayer;
        innerSetting.subLayerIndex = innerSub;
        TreeScene s;
        PathShape* outer = s.Add(MakeSquare(0, 0, 20, &outerSetting));
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, sameSetting ? &outerSetting : &innerSetting));
        // The three flags are, in order, same layer only, skip fill paths and allow the same
        // layer; all are plain bools, so a swapped pair would still compile.
        s.Build(sameLayerOnly, false, allowSame);
        QCOMPARE(s.ParentOf(inner) == outer, nested);
    }

    void fillPathsAreNoContainersWhenSkipped_data()
    {
        QTest::addColumn<quint8>("flags");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("nested");
        // Either fill flag bars a path from being a container, but only while skipping is on. The
        // plain row shows that skipping leaves unmarked outlines alone.
        QTest::newRow("fill path skipped") << quint8(PathShape::ScanPath) << true << false;
        QTest::newRow("offset fill skipped") << quint8(PathShape::OffsetFillPath) << true << false;
        QTest::newRow("fill path kept") << quint8(PathShape::ScanPath) << false << true;
        QTest::newRow("plain path") << quint8(0) << true << true;
    }

    void fillPathsAreNoContainersWhenSkipped()
    {
        QFETCH(quint8, flags);
        QFETCH(bool, skip);
        QFETCH(bool, nested);
        CutSetting layer;
        TreeScene s;
        PathShape* outer = s.Add(MakeSquare(0, 0, 20, &layer));
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, &layer));
        // The flag goes on the outer square before the build, which reads it when it picks
        // containers. The inner square stays unmarked, so the test covers containers only.
        outer->outputFlags = flags;
        s.Build(false, skip, true);
        QCOMPARE(s.ParentOf(inner) == outer, nested);
    }

    void otherEntriesGetEmptyRoots()
    {
        CutSetting layer;
        TreeScene s;
        auto* group = s.Add(new GroupShape);
        // The square inside the group is not an entry of the list and gets no node: the four nodes
        // counted below stand for the group, the null entry and the two squares.
        group->AddChild(MakeSquare(1, 1, 2, &layer), true);
        s.list.append(nullptr);
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, &layer));
        PathShape* outer = s.Add(MakeSquare(0, 0, 20, &layer));
        s.Build();

        QCOMPARE(s.tree.nodes.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(s.tree.nodes.at(i)->index, i);
        // Entries that are no paths still take up a node, with no shape and no links. That keeps
        // node i in step with list entry i, which is why inner has auxIndex 2 below.
        for (int i = 0; i < 2; ++i)
        {
            const PathTreeNode* empty = s.tree.nodes.at(i);
            QCOMPARE(empty->shape, nullptr);
            QCOMPARE(empty->path, nullptr);
            QCOMPARE(empty->parent, nullptr);
            QVERIFY(empty->children.isEmpty());
        }
        QVERIFY(!s.tree.NodeOfShape().contains(group));
        QCOMPARE(s.ParentOf(inner), outer);
        QCOMPARE(inner->auxIndex, 2);
    }

    void removeNodeHandsChildrenToParent()
    {
        CutSetting layer;
        TreeScene s;
        const auto [a, b, c, d] = AddTwoLevels(s, layer);
        QCOMPARE(s.ParentOf(d), b);
        QCOMPARE(s.Node(a)->children.size(), 2);

        // The node is fetched while b still leads to it. Removal takes b out of the lookup as
        // well, so it could not be found through its shape afterwards.
        PathTreeNode* nodeB = s.Node(b);
        QVERIFY(s.tree.RemoveNode(nodeB));
        QCOMPARE(s.tree.nodes.size(), 3);
        QVERIFY(!s.tree.NodeOfShape().contains(b));
        QCOMPARE(s.ParentOf(d), a);
        // a held b, then c. Removing b closes its place and puts its child d at the end, so the
        // order is c, d and not d, c.
        QCOMPARE(s.Node(a)->children, (QList<PathTreeNode*>{s.Node(c), s.Node(d)}));
        QCOMPARE(s.Node(d)->depth, 2); // depths are left as they were

        // Children of a root become roots.
        QVERIFY(s.tree.RemoveNode(s.Node(a)));
        QCOMPARE(s.Node(c)->parent, nullptr);
        QCOMPARE(s.Node(d)->parent, nullptr);

        // A node that was never part of this tree and a null pointer are both refused with false,
        // and the two nodes left over, c and d, stay as they are.
        PathTreeNode stranger;
        QVERIFY(!s.tree.RemoveNode(&stranger));
        QVERIFY(!s.tree.RemoveNode(nullptr));
        QCOMPARE(s.tree.nodes.size(), 2);
    }

    void detachedNodesLeaveAtPurge()
    {
        CutSetting layer;
        TreeScene s;
        const auto [a, b, c, d] = AddTwoLevels(s, layer);
        PathTreeNode* nodeB = s.Node(b);

        // The links change at once, as with RemoveShape ...
        QVERIFY(s.tree.DetachShape(b));
        // Detaching succeeds once per shape; the second call returns false and changes nothing, so
        // callers can tell whether they were the one to take it out.
        QVERIFY(!s.tree.DetachShape(b));
        QVERIFY(!s.tree.NodeOfShape().contains(b));
        QCOMPARE(s.ParentOf(d), a);
        QCOMPARE(s.Node(a)->children, (QList<PathTreeNode*>{s.Node(c), s.Node(d)}));
        QVERIFY(nodeB->detached && nodeB->children.isEmpty() && !nodeB->parent);
        // ... the list keeps the node until the purge.
        QCOMPARE(s.tree.nodes.size(), 4);
        // A detached node is still listed but no longer removable; it leaves through the purge
        // alone.
        QVERIFY(!s.tree.RemoveNode(nodeB));
        // a is a root, so its children c and d become roots, including d, which a took over from b
        // a moment ago.
        QVERIFY(s.tree.DetachShape(a));
        QCOMPARE(s.ParentOf(d), nullptr);

        s.tree.PurgeDetached();
        QCOMPARE(s.tree.nodes, (QList<PathTreeNode*>{s.Node(c), s.Node(d)}));
        // After the purge a is unknown to the tree, so removal by shape returns false. c is still
        // linked, and RemoveShape drops it from the list at once without a purge.
        QVERIFY(!s.tree.RemoveShape(a));
        QVERIFY(s.tree.RemoveShape(c));
        QCOMPARE(s.tree.nodes.size(), 1);
    }

    // A node detached in hand leaves the links at once and the shape lookup
    // at the purge, whether some nodes stay or none.
    void nodesDetachedInHandLeaveAtPurge()
    {
        CutSetting layer;
        TreeScene s;
        const auto [a, b, c, d] = AddTwoLevels(s, layer);
        PathTreeNode* nodeB = s.Node(b);
        PathTreeNode* nodeC = s.Node(c);
        QVERIFY(s.tree.DetachNode(nodeB));
        QVERIFY(!s.tree.DetachNode(nodeB));
        QVERIFY(!s.tree.DetachNode(nullptr));
        QCOMPARE(s.ParentOf(d), a);
        QCOMPARE(s.Node(a)->children, (QList<PathTreeNode*>{nodeC, s.Node(d)}));
        QVERIFY(nodeB->detached && nodeB->children.isEmpty() && !nodeB->parent);
        // Through the shape it counts as detached too.
        QVERIFY(!s.tree.RemoveShape(b));
        QVERIFY(s.tree.DetachNode(nodeC));
        std::unique_ptr<PathShape> record(MakeSquare(60, 60, 30, &layer));
        // Replacing the shape of a detached node fails, and must not enter the new shape in the
        // lookup on the way. The test keeps ownership of the record.
        QVERIFY(!s.tree.ReplaceShape(c, record.get()));
        QVERIFY(!s.tree.NodeOfShape().contains(record.get()));
        QCOMPARE(s.tree.nodes.size(), 4);

        s.tree.PurgeDetached();
        QCOMPARE(s.tree.nodes, (QList<PathTreeNode*>{s.Node(a), s.Node(d)}));
        QCOMPARE(s.tree.NodeOfShape().size(), 2);
        QVERIFY(!s.tree.NodeOfShape().contains(b) && !s.tree.NodeOfShape().contains(c));

        // Detaching all that is left covers the purge that keeps no node; the lookup must be
        // emptied in that case too, not only thinned out.
        QVERIFY(s.tree.DetachNode(s.Node(a)));
        QVERIFY(s.tree.DetachNode(s.Node(d)));
        s.tree.PurgeDetached();
        QVERIFY(s.tree.nodes.isEmpty());
        QVERIFY(s.tree.NodeOfShape().isEmpty());
    }

    // A sheet's edge around many parts, some of them holding a part of their
    // own, taken out part by part as a job cuts them: after every step each
    // linked node has the parent, and the linked children in the order,
    // that taking the node out of its parent's list at once would leave;
    // after the purge the lists hold exactly those. Checked against such a
    // model of the tree, for lists long and short.
    void detachingKeepsTheLinksOfEagerRemoval_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("byShape");
        QTest::newRow("many parts, shuffled") << 150 << "shuffled" << false;
        QTest::newRow("many parts, in list order") << 150 << "forward" << false;
        QTest::newRow("many parts, backwards, by shape") << 150 << "backward" << true;
        QTest::newRow("many parts, holders first") << 150 << "holders first" << false;
        QTest::newRow("many parts, a long list's holder midway") << 150 << "holder midway" << false;
        QTest::newRow("few parts, shuffled") << 12 << "shuffled" << false;
    }
    void detachingKeepsTheLinksOfEagerRemoval()
    {
        QFETCH(int, parts);
        QFETCH(QString, order);
        QFETCH(bool, byShape);
        CutSetting layer;
        TreeScene s;
        // For 150 parts the side is 3020, so the edge reaches from -10 to 3010 and holds the last
        // part, which ends at 2990.
        s.Add(MakeSquare(-10, -10, 20 * float(parts) + 20, &layer));
        QList<int> holders; // list positions of parts that hold one
        for (int i = 0; i < parts; ++i)
        {
            s.Add(MakeSquare(20 * float(i), 0, 10, &layer));
            // Every third part holds a square: with 150 parts that makes 50 holders. Taking one of
            // them out hands a child up to the edge and so makes the edge's child list grow again.
            if (i % 3 == 0)
            {
                holders.append(int(s.list.size()) - 1);
                s.Add(MakeSquare(20 * float(i) + 2, 2, 4, &layer));
            }
        }
        if (parts > 50)
        {
            // A part holding a long list of its own, taken out among them.
            holders.append(int(s.list.size()));
            s.Add(MakeSquare(0, 20, 20 * 40, &layer));
            for (int i = 0; i < 40; ++i)
                s.Add(MakeSquare(20 * float(i) + 2, 30, 5, &layer));
        }
        s.Build();

        // The model: every node's parent and children as the build left them.
        QHash<const PathTreeNode*, const PathTreeNode*> parentOf;
        // (Standard vectors: Qt's list comparison hands memcmp a null
        // pointer for an empty list.)
        QHash<const PathTreeNode*, std::vector<const PathTreeNode*>> childrenOf;
        for (const PathTreeNode* node : std::as_const(s.tree.nodes))
        {
            parentOf[node] = node->parent;
            for (const PathTreeNode* child : node->children)
                childrenOf[node].push_back(child);
        }
        // Guards the layout: the edge must hold exactly the parts, plus the large holder in the
        // long rows, so 151 or 12 children. The squares within parts are not among them.
        QCOMPARE(childrenOf.value(s.Node(s.list.first())).size(), size_t(parts > 50 ? parts + 1 : parts));

        // Two parts in three go, inner ones too; the edge stays.
        QList<int> steps;
        // Starts at 1 because entry 0 is the edge, which stays to the end and receives what the
        // others hand up.
        for (int k = 1; k < int(s.list.size()); ++k)
            steps.append(k);
        if (order == "shuffled")
            std::shuffle(steps.begin(), steps.end(), std::mt19937(5));
        else if (order == "backward")
            std::reverse(steps.begin(), steps.end());
        else if (order == "holders first")
            std::stable_partition(steps.begin(), steps.end(), [&](int k) { return holders.contains(k); });
        else if (order == "holder midway")
        {
            // Five of its parts, then the part holding them, which hands
            // up the others while its list still keeps five places.
            const int holder = holders.last();
            steps.removeOne(holder);
            // Each move puts an entry in front, so the order becomes holder + 4, + 3, + 2, + 1, +
            // 5, and the holder goes in at position 5, right after them. It then has 35 linked
            // children left to hand up.
            steps.move(steps.indexOf(holder + 5), 0);
            for (int k = 1; k <= 4; ++k)
                steps.move(steps.indexOf(holder + k), 0);
            steps.insert(5, holder);
        }
        // The long rows have 242 shapes and so 241 steps, of which 80 are dropped; the short one
        // has 17 shapes, 16 steps and drops 5. The survivors give the purge something to keep.
        const qsizetype staying = steps.size() / 3;
        steps.resize(steps.size() - staying);

        // A long child list may still hold places of detached children until the purge, so the
        // comparison with the model skips them and looks at the order of the rest.
        auto linkedChildren = [](const PathTreeNode* node)
        {
            std::vector<const PathTreeNode*> out;
            for (const PathTreeNode* child : node->children)
                if (!child->detached)
                    out.push_back(child);
            return out;
        };
        // With exact set, the raw length of each child list must match too, which rules out
        // leftover places; without it only the linked children count.
        auto matchesModel = [&](bool exact)
        {
            for (const PathTreeNode* node : std::as_const(s.tree.nodes))
            {
                if (node->detached)
                {
                    if (node->parent || !node->children.isEmpty())
                        return false;
                    continue;
                }
                if (node->parent != parentOf.value(node))
                    return false;
                const std::vector<const PathTreeNode*> want = childrenOf.value(node);
                if (linkedChildren(node) != want)
                    return false;
                if (exact && size_t(node->children.size()) != want.size())
                    return false;
            }
            return true;
        };
        for (int k : std::as_const(steps))
        {
            // Fetched before detaching, as DetachShape drops the shape from the lookup at once.
            PathTreeNode* node = s.Node(s.list.at(k));
            QVERIFY(byShape ? s.tree.DetachShape(s.list.at(k)) : s.tree.DetachNode(node));
            QVERIFY(node->detached && !node->parent && node->children.isEmpty());
            // Taken from the model, because the real node has lost its parent link by now. Null
            // means the node was a root, whose children become roots.
            const PathTreeNode* parent = parentOf.value(node);
            if (parent)
            {
                std::vector<const PathTreeNode*>& list = childrenOf[parent];
                list.erase(std::find(list.begin(), list.end(), node));
            }
            // The children go to the end of the parent's list in their own order, the order the
            // real tree has to reproduce.
            for (const PathTreeNode* child : childrenOf.value(node))
            {
                parentOf[child] = parent;
                if (parent)
                    childrenOf[parent].push_back(child);
            }
            childrenOf.remove(node);
            // Short lists lose a child at once, so they are exact throughout.
            QVERIFY2(matchesModel(parts <= 20), qPrintable(QStringLiteral("after taking out entry %1").arg(k)));
        }
        s.tree.PurgeDetached();
        QCOMPARE(s.tree.nodes.size(), 1 + staying);
        QVERIFY(matchesModel(true));
    }

    // A copy leaves detached nodes out, also where a long list still held them.
    void copyLeavesKeptPlacesOut()
    {
        CutSetting layer;
        TreeScene s;
        PathShape* edge = s.Add(MakeSquare(-10, -10, 1020, &layer));
        for (int i = 0; i < 50; ++i)
            s.Add(MakeSquare(20 * float(i), 0, 10, &layer));
        s.Build();
        // Entries 1 to 10 are detached without a purge, so the tree being copied still lists their
        // nodes, and the edge may still keep their places.
        for (int i = 1; i <= 10; ++i)
            QVERIFY(s.tree.DetachNode(s.Node(s.list.at(i))));
        PathTree copy(s.tree);
        // The copy has nodes of its own for the same shapes, so the same shape pointer finds the
        // edge in both trees.
        const PathTreeNode* copiedEdge = copy.NodeOf(edge);
        QVERIFY(copiedEdge);
        std::vector<Shape*> linked;
        for (const PathTreeNode* child : s.Node(edge)->children)
            if (!child->detached)
                linked.push_back(child->shape);
        QCOMPARE(linked.size(), size_t(40));
        // The two trees share no nodes, so the children are compared by shape. Each copied child
        // must also point to the copied edge; a link back into the source tree would fail the
        // check in the loop.
        std::vector<Shape*> copied;
        for (const PathTreeNode* child : copiedEdge->children)
        {
            QVERIFY(!child->detached && child->parent == copiedEdge);
            copied.push_back(child->shape);
        }
        QVERIFY(copied == linked);
        // The copy's list is exact, so taking its nodes out keeps it so.
        for (int i = 11; i <= 50; ++i)
            QVERIFY(copy.DetachShape(s.list.at(i)));
        copy.PurgeDetached();
        QVERIFY(copy.NodeOf(edge)->children.isEmpty());
    }

    // The shape lookup is made from the nodes when first asked for: changes
    // before that count, and a shape listed twice finds its last node.
    void lookupIsMadeWhenAskedFor()
    {
        CutSetting layer;
        TreeScene s;
        PathShape* a = s.Add(MakeSquare(0, 0, 100, &layer));
        PathShape* b = s.Add(MakeSquare(10, 10, 10, &layer));
        // a is listed a second time, so the nodes are a, b, a. The nodes below are fetched by
        // position rather than by shape, so that the test itself does not ask for the lookup
        // before b is removed.
        s.list.append(a);
        s.Build();
        PathTreeNode* lastA = s.tree.nodes.at(2);
        QVERIFY(s.tree.RemoveNode(s.tree.nodes.at(1)));
        // Two nodes remain but the lookup has one entry, as both stand for the same shape and the
        // later one wins.
        QCOMPARE(s.tree.NodeOfShape().size(), 1);
        QCOMPARE(s.tree.NodeOf(a), lastA);
        QVERIFY(!s.tree.NodeOf(b));

        PathTree copy(s.tree);
        QCOMPARE(copy.NodeOfShape().size(), 1);
        QVERIFY(copy.NodeOf(a) && copy.NodeOf(a) != lastA);
        QCOMPARE(copy.NodeOf(a)->shape, static_cast<Shape*>(a));
    }

    void replaceShapeKeepsThePlace()
    {
        CutSetting layer;
        TreeScene s;
        const auto [a, b, c, d] = AddTwoLevels(s, layer);
        PathTreeNode* nodeB = s.Node(b);
        // The new square lies in a, but nothing is nested anew: the node keeps its parent a and
        // its child d and only changes the shape it stands for.
        std::unique_ptr<PathShape> record(MakeSquare(12, 12, 30, &layer));
        QVERIFY(s.tree.ReplaceShape(b, record.get()));
        QVERIFY(!s.tree.NodeOfShape().contains(b));
        QCOMPARE(s.Node(record.get()), nodeB);
        QCOMPARE(nodeB->shape, record.get());
        QCOMPARE(nodeB->path, record.get());
        QCOMPARE(s.ParentOf(record.get()), a);
        QCOMPARE(s.ParentOf(d), record.get());
        // b lost its node to the first replacement, so a second one from b finds nothing to
        // replace.
        QVERIFY(!s.tree.ReplaceShape(b, record.get()));
        // A replacement that had a node gives that one up.
        QVERIFY(s.tree.ReplaceShape(record.get(), c));
        QCOMPARE(s.Node(c), nodeB);
        QCOMPARE(s.tree.nodes.size(), 3);
    }

    void cancelStopsTheBuild_data()
    {
        QTest::addColumn<int>("parts");
        QTest::newRow("one part") << 1;
        QTest::newRow("spread") << 3;
    }

    void cancelStopsTheBuild()
    {
        QFETCH(int, parts);
        CutSetting layer;
        TreeScene s;
        // Repeats the cancelled build with the work in one piece and spread over three, since both
        // ways have to notice the cancel.
        s.tree.spreadParts = size_t(parts);
        PathShape* inner = s.Add(MakeSquare(5, 5, 10, &layer));
        PathShape* outer = s.Add(MakeSquare(0, 0, 20, &layer));
        // Set as a leftover mark: a finished build would work the marks out anew, so finding it
        // unchanged shows that marking was not reached.
        inner->outputFlags = PathShape::Hole;
        QProgressDialog dialog;
        // The long minimum duration, in milliseconds, keeps the dialog from popping up during the
        // test. It is cancelled before the build starts, so the outcome does not depend on timing.
        dialog.setMinimumDuration(100000);
        dialog.cancel();
        DialogProgress progress(&dialog);
        s.tree.Build(s.list, false, false, true, &progress, 0, 100);

        // A cancelled build still leaves one node per entry with its area measured (20 by 20 gives
        // 400), but no links and depth 0, so callers get a flat tree rather than an empty one.
        QCOMPARE(s.tree.nodes.size(), 2);
        QCOMPARE(s.ParentOf(inner), nullptr);
        QCOMPARE(s.Node(inner)->depth, 0);
        QCOMPARE(inner->outputFlags, quint8(PathShape::Hole));
        QCOMPARE(s.Node(outer)->area, 400.0f);
    }

    void matchesThePlainSearch_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<bool>("sameLayerOnly");
        QTest::addColumn<bool>("skipFill");
        QTest::addColumn<bool>("allowSame");
        QTest::addColumn<bool>("openContainers");
        QTest::addColumn<bool>("vertexOnly");
        // Spread over threads, the tree is the same.
        QTest::addColumn<int>("parts");
        for (const int parts : {1, 3, 8})
        {
            // Appends the number of parts to the name, so each option set gives three distinct
            // rows, and returns the row for the values to be streamed in. They must follow the
            // order and types of the columns, hence 1u for the unsigned seed.
            auto row = [parts](const char* name) -> QTestData&
            { return QTest::addRow("%s, %d part(s)", name, parts); };
            row("usual options") << 1u << false << false << true << true << false << parts;
            row("usual options, other design") << 2u << false << false << true << true << false << parts;
            row("cut planner") << 3u << false << true << false << true << false << parts;
            row("cut planner by layer") << 4u << true << true << false << true << false << parts;
            row("SVG translator") << 5u << true << false << false << true << false << parts;
            row("shape model") << 6u << false << true << true << true << false << parts;
            row("closed containers, vertex test") << 7u << false << false << true << false << true << parts;
        }
    }

    void matchesThePlainSearch()
    {
        QFETCH(unsigned, seed);
        QFETCH(bool, sameLayerOnly);
        QFETCH(bool, skipFill);
        QFETCH(bool, allowSame);
        QFETCH(bool, openContainers);
        QFETCH(bool, vertexOnly);
        QFETCH(int, parts);
        std::array<CutSetting, 3> layers;
        SetUpLayers(layers);
        TreeScene s;
        // The seed picks the design, so a failing row can be repeated with the same shapes.
        FillNested(s, seed, 300, layers);
        s.tree.openContainers = openContainers;
        s.tree.vertexOnlyTest = vertexOnly;
        s.tree.spreadParts = size_t(parts);
        s.Build(sameLayerOnly, skipFill, allowSame);
        // The check gets the same options as the build, as it judges each parent by those rules;
        // the returned count feeds the test below.
        const qsizetype nested =
            CompareWithRules(s, sameLayerOnly, skipFill, allowSame, openContainers, vertexOnly);
        // The design nests for real: a good part of it has parents.
        QVERIFY2(nested > s.list.size() / 4, qPrintable(QString::number(nested)));
    }

    void clearEmptiesTheTree()
    {
        CutSetting layer;
        TreeScene s;
        s.Add(MakeSquare(5, 5, 10, &layer));
        s.Add(MakeSquare(0, 0, 20, &layer));
        s.Build();
        // Clearing drops nodes and lookup but leaves the scene's list of shapes alone, so the same
        // list can be built again right after.
        s.tree.Clear();
        QVERIFY(s.tree.nodes.isEmpty());
        QVERIFY(s.tree.NodeOfShape().isEmpty());
        s.Build(); // a cleared tree builds again
        QCOMPARE(s.tree.nodes.size(), 2);
        QCOMPARE(s.Node(s.list.at(0))->parent, s.Node(s.list.at(1)));
    }

    // A build into the storage a previous build left gives the tree a fresh
    // tree gives: nothing of the old nodes (parents, children, depths, flags)
    // carries over, also for a shorter list whose nesting is the other way.
    void rebuildInKeptStorage()
    {
        CutSetting layer;
        TreeScene s;
        auto [a, b, c, d] = AddTwoLevels(s, layer);
        s.tree.ClearForRebuild();
        QVERIFY(s.tree.nodes.isEmpty());
        QVERIFY(s.tree.NodeOfShape().isEmpty());

        // a and b are left out: the new outline around everything holds c
        // and d side by side.
        PathShape* big = s.Add(MakeSquare(-50, -50, 300, &layer));
        // Positions change roles: entry 0 was the root a and is now the child c, entry 1 was the
        // child b and is now the root big, and the fourth place goes unused. Any value left over
        // from the old nodes would show in the comparison.
        const QList<Shape*> second{c, big, d};
        s.tree.Build(second, false, false, true);

        PathTree fresh;
        fresh.Build(second, false, false, true);
        QCOMPARE(s.tree.nodes.size(), fresh.nodes.size());
        for (qsizetype i = 0; i < fresh.nodes.size(); ++i)
        {
            const PathTreeNode* kept = s.tree.nodes.at(i);
            const PathTreeNode* made = fresh.nodes.at(i);
            QCOMPARE(kept->shape, made->shape);
            QCOMPARE(kept->index, made->index);
            QCOMPARE(kept->depth, made->depth);
            QCOMPARE(kept->area, made->area);
            // Nodes of two trees are never the same objects, so parents are compared by list
            // index, with -1 standing for a root.
            QCOMPARE(kept->parent ? kept->parent->index : -1, made->parent ? made->parent->index : -1);
            QCOMPARE(kept->children.size(), made->children.size());
            for (qsizetype k = 0; k < made->children.size(); ++k)
                QCOMPARE(kept->children.at(k)->index, made->children.at(k)->index);
        }
        // Worked out by hand: big holds c and d, which are apart.
        QCOMPARE(s.ParentOf(c), big);
        QCOMPARE(s.ParentOf(d), big);
        QCOMPARE(s.ParentOf(big), nullptr);
        // d was at depth 2 under a and b before, so depth 1 shows that the value was worked out
        // anew.
        QCOMPARE(s.Node(d)->depth, 1);
        QVERIFY(s.Node(d)->children.isEmpty());
        QVERIFY(HasFlag(d, PathShape::OddDepth));
        QVERIFY(!s.tree.NodeOfShape().contains(a));
        QVERIFY(!s.tree.NodeOfShape().contains(b));
    }
};

// Supplies main with an application object, which the progress dialog needs. The moc include after
// it is required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestPathTree)
#include "tst_pathtree.moc"
