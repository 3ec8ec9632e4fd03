// The searches under the pointer at 10 pixels per millimetre: segments of
// the document and of the selection, nodes of the selection, their ties,
// tolerances and what they leave out.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "app/canvas/tools/NodeSearch.h"
#include "support/CanvasFixtures.h"

#include <QtTest>

#include <cmath>

namespace
{
// 1.25 pixels per mm at zoom 1: zoom 8 gives 10, so 1 pixel is 0.1 mm.
constexpr float kZoom = 8.0f;

PathShape* Line(const Point2& a, const Point2& b)
{
    return MakePolyline({a, b}, false);
}

// 1e-4 mm is a thousandth of a pixel at this zoom: it absorbs float rounding but no real change of
// distance.
bool Close(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}
} // namespace

// Every test sets the zoom first, because tolerances are passed in pixels while distances come
// back in millimetres: 10 px is 1 mm here. A miss returns 1e26 and leaves the hit's shape null.
// The document search looks at all added shapes, the outline and node searches only at the
// selection.
class TestNodeSearch : public QObject
{
    Q_OBJECT

    static void Zoom(CanvasRig& rig) { rig.canvas->SetView(kZoom, Point2(50, 50)); }

private slots:
    void aPointBeyondALineEndDoesNotHitIt()
    {
        CanvasRig rig;
        Zoom(rig);
        // 1 / (1.25 * 8) = 0.1. The tolerances in all the tests rest on this value.
        QCOMPARE(MmPerPixel, 0.1f);
        rig.document.Add(Line(Point2(0, 0), Point2(10, 0)));
        SegmentHit hit;
        // 0.1 mm from the line's extension, 0.3 past its end.
        QCOMPARE(FindNearestSegment(Point2(10.3f, 0.1f), hit, 10.0f, false), 1e26f);
        QCOMPARE(hit.shape, nullptr);

        // The neighbouring primitive takes it.
        PathShape* corner = rig.document.Add(MakePolyline({Point2(20, 0), Point2(30, 0), Point2(30, 10)}, false));
        // The point is past the end of the first primitive too, but it projects onto the second,
        // from (30, 0) to (30, 10): 0.3 mm to the side and 0.1 mm along its 10 mm, so t = 0.01.
        const float d = FindNearestSegment(Point2(30.3f, 0.1f), hit, 10.0f, false);
        QCOMPARE(hit.shape, corner);
        QCOMPARE(hit.prim, 1);
        QVERIFY(Close(d, 0.3f));
        QVERIFY(Close(hit.t, 0.01f));
        // And the node search finds the corner itself.
        rig.document.selection.SetSelection({corner});
        SelectedNode node;
        // A node has no such end rule: the distance is measured straight to the corner, sqrt(0.3²
        // + 0.1²), about 0.316 mm.
        const float n = FindNearestNode(Point2(30.3f, 0.1f), node, 10.0f, false);
        QCOMPARE(node.shape, corner);
        QCOMPARE(node.index, 1);
        QCOMPARE(node.part, int(NodePart_Vertex));
        QVERIFY(Close(n, std::sqrt(0.09f + 0.01f)));
    }

    void equalDistancesKeepTheFirstSearched_data()
    {
        QTest::addColumn<bool>("aboveFirst");
        QTest::newRow("above first") << true;
        QTest::newRow("below first") << false;
    }
    // Both lines lie exactly 1 mm from the point, so only the search order can decide. Running it
    // both ways round rules out a preference for one side.
    void equalDistancesKeepTheFirstSearched()
    {
        QFETCH(bool, aboveFirst);
        CanvasRig rig;
        Zoom(rig);
        PathShape* above = Line(Point2(0, 1), Point2(10, 1));
        PathShape* below = Line(Point2(0, -1), Point2(10, -1));
        rig.document.Add(aboveFirst ? above : below);
        rig.document.Add(aboveFirst ? below : above);
        SegmentHit hit;
        QVERIFY(Close(FindNearestSegment(Point2(5, 0), hit, 20.0f, false), 1.0f));
        QCOMPARE(hit.shape, aboveFirst ? above : below);

        // Nodes: the earlier shape in the selection keeps the tie.
        rig.document.selection.SetSelection(aboveFirst ? QList<Shape*>{above, below} : QList<Shape*>{below, above});
        SelectedNode node;
        // The start nodes (0, 1) and (0, -1) are both 1 mm from the origin.
        QVERIFY(Close(FindNearestNode(Point2(0, 0), node, 20.0f, false), 1.0f));
        QCOMPARE(node.shape, aboveFirst ? above : below);
        QVERIFY(Close(FindNearestSelectedOutline(Point2(5, 0), hit, 20.0f, false, false), 1.0f));
        QCOMPARE(hit.shape, aboveFirst ? above : below);
    }

    void zeroToleranceMeansTheMarkSize_data()
    {
        QTest::addColumn<int>("cursorSize");
        QTest::addColumn<float>("tolerance");
        QTest::addColumn<bool>("hits");
        // The line is 1.3 mm (13 pixels) away.
        QTest::newRow("size 3, 0: 14 px") << 3 << 0.0f << true;
        // A tolerance of zero or less falls back to a reach that depends on the cursor size. At 13
        // px the line lies between the reaches tried: 14 px finds it, 12 px and 6 px do not.
        QTest::newRow("size 3, -1: 14 px") << 3 << -1.0f << true;
        QTest::newRow("size 0, 0: 6 px") << 0 << 0.0f << false;
        // A positive tolerance is taken as given: size 3 would reach 14 px, yet 12 px misses, and
        // the next row hits at size 0.
        QTest::newRow("size 3, 12 px") << 3 << 12.0f << false;
        QTest::newRow("size 0, 14 px") << 0 << 14.0f << true;
    }
    void zeroToleranceMeansTheMarkSize()
    {
        QFETCH(int, cursorSize);
        QFETCH(float, tolerance);
        QFETCH(bool, hits);
        CanvasRig rig;
        // Has to be set before SetTool, or the search would still use the earlier size.
        rig.prefs.NodeCursorSize = cursorSize;
        rig.canvas->SetTool(1); // the first tool applies the size
        Zoom(rig);
        PathShape* line = rig.document.Add(Line(Point2(0, 1.3f), Point2(10, 1.3f)));
        rig.document.selection.SetSelection({line});
        SegmentHit hit;
        const float d = FindNearestSegment(Point2(5, 0), hit, tolerance, false);
        QCOMPARE(hit.shape != nullptr, hits);
        // The returned distance and the hit must agree: 1e26 goes with a null shape.
        QCOMPARE(d == 1e26f, !hits);
        FindNearestSelectedOutline(Point2(5, 0), hit, tolerance, true, false);
        QCOMPARE(hit.shape != nullptr, hits);
        // Nodes at 1.3 mm too: the line's start seen from (0, 0).
        SelectedNode node;
        FindNearestNode(Point2(0, 0), node, tolerance, false);
        QCOMPARE(node.shape != nullptr, hits);
    }

    void groupMembersAreMeasuredInTheWorld()
    {
        CanvasRig rig;
        Zoom(rig);
        auto* group = new GroupShape;
        PathShape* line = Line(Point2(0, 0), Point2(10, 0));
        group->AddChild(line, true);
        group->SetTransform(XForm::FromTranslation(Point2(100, 0)));
        rig.document.Add(group);
        SegmentHit hit;
        // The line's own coordinates include x = 5, but the group moves it to 100..110, so nothing
        // is found here.
        QCOMPARE(FindNearestSegment(Point2(5, 0.2f), hit, 10.0f, false), 1e26f);
        QVERIFY(Close(FindNearestSegment(Point2(105, 0.2f), hit, 10.0f, false), 0.2f));
        // The hit names the member itself, not the group that holds it.
        QCOMPARE(hit.shape, line);
        // Locked and hidden members.
        line->SetFlag(Shape::Locked);
        // The last argument leaves out locked shapes; with false the same line is found again.
        QCOMPARE(FindNearestSegment(Point2(105, 0.2f), hit, 10.0f, true), 1e26f);
        QVERIFY(FindNearestSegment(Point2(105, 0.2f), hit, 10.0f, false) < 1.0f);
        auto hidden = MakeLayer(Qt::red, 3);
        hidden->hide = true;
        line->layer = hidden.get();
        // A hidden layer takes the shape out even when locked shapes are allowed.
        QCOMPARE(FindNearestSegment(Point2(105, 0.2f), hit, 10.0f, false), 1e26f);
        // The layer is destroyed before the rig that holds the line, so the line must let go of it
        // first.
        line->layer = nullptr;
    }

    void selectionSearchesIgnoreOtherShapes()
    {
        CanvasRig rig;
        Zoom(rig);
        PathShape* free = rig.document.Add(Line(Point2(0, 0.5f), Point2(10, 0.5f)));
        PathShape* chosen = rig.document.Add(Line(Point2(0, -0.8f), Point2(10, -0.8f)));
        rig.document.selection.SetSelection({chosen});
        SegmentHit hit;
        // The unselected line is nearer, 0.5 mm against 0.8, so the document search takes it and
        // the selection search has to pass it over.
        FindNearestSegment(Point2(5, 0), hit, 10.0f, false);
        QCOMPARE(hit.shape, free);
        QVERIFY(Close(FindNearestSelectedOutline(Point2(5, 0), hit, 10.0f, false, false), 0.8f));
        QCOMPARE(hit.shape, chosen);
        SelectedNode node;
        // The unselected line's node is 0.3 mm away and the chosen one 1.0 mm; 15 px reaches 1.5
        // mm, so both are in range.
        FindNearestNode(Point2(0, 0.2f), node, 15.0f, false);
        QCOMPARE(node.shape, chosen);
    }

    void selectedGroupsComeAfterTheOtherShapes()
    {
        CanvasRig rig;
        Zoom(rig);
        auto* group = new GroupShape;
        PathShape* member = Line(Point2(0, 0.5f), Point2(10, 0.5f));
        group->AddChild(member, true);
        rig.document.Add(group);
        PathShape* loose = rig.document.Add(Line(Point2(0, -0.5f), Point2(10, -0.5f)));
        auto* rect = new RectShape;
        rect->HalfWidth = 5;
        rect->HalfHeight = 5;
        // Centre y 5.4 less the half height 5 puts the bottom edge at 0.4, and x runs from 25 to
        // 35, which gives the corner (25, 0.4) used below.
        rect->SetTransform(XForm::FromTranslation(Point2(30, 5.4f)));
        rig.document.Add(rect);
        // The group is selected first, yet its member is measured last and
        // so loses the tie.
        rig.document.selection.SetSelection({group, loose, rect});
        SegmentHit hit;
        // Both lines are 0.5 mm away. The last argument lets the search go into groups.
        QVERIFY(Close(FindNearestSelectedOutline(Point2(5, 0), hit, 10.0f, false, true), 0.5f));
        QCOMPARE(hit.shape, loose);
        rig.document.selection.SetSelection({group, rect});
        FindNearestSelectedOutline(Point2(5, 0), hit, 10.0f, false, true);
        QCOMPARE(hit.shape, member);
        // With groups left out only the rectangle remains, 20 mm away, so the search misses.
        QCOMPARE(FindNearestSelectedOutline(Point2(5, 0), hit, 10.0f, false, false), 1e26f);
        // The rectangle's bottom edge at y = 0.4: only when not paths only.
        QVERIFY(Close(FindNearestSelectedOutline(Point2(30, 0), hit, 10.0f, false, false), 0.4f));
        QCOMPARE(hit.shape, rect);
        // The fourth argument limits the search to paths, which drops the rectangle.
        QCOMPARE(FindNearestSelectedOutline(Point2(30, 0), hit, 10.0f, true, false), 1e26f);
        // Its corners are nodes only when other kinds are asked for.
        SelectedNode node;
        QCOMPARE(FindNearestNode(Point2(25, 0.2f), node, 10.0f, false), 1e26f);
        QVERIFY(Close(FindNearestNode(Point2(25, 0.2f), node, 10.0f, true), 0.2f));
        QCOMPARE(node.shape, rect);
        // Locked shapes offer nothing to the selection searches.
        rect->SetFlag(Shape::Locked);
        QCOMPARE(FindNearestNode(Point2(25, 0.2f), node, 10.0f, true), 1e26f);
        QCOMPARE(FindNearestSelectedOutline(Point2(30, 0), hit, 10.0f, false, false), 1e26f);
    }

    void verticesComeBeforeHandles()
    {
        CanvasRig rig;
        Zoom(rig);
        // v0 at the origin with its out-handle at (5, -1); v1 at (5, 1).
        auto* path = new PathShape;
        // The arguments are the position, the out-handle and the in-handle. A handle equal to its
        // vertex lies on top of it.
        path->verts.Append(PathVertex(Point2(0, 0), Point2(5, -1), Point2(0, 0)));
        path->verts.Append(PathVertex(Point2(5, 1), Point2(5, 1), Point2(9, 1)));
        path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
        rig.document.Add(path);
        float best = 4.0f; // 2 mm squared
        SelectedNode node;
        // The limit goes in squared and comes back as the squared distance found. Vertex 1 and the
        // out-handle of vertex 0 are both 1 mm away; the vertex wins although the handle belongs
        // to an earlier vertex, so all vertices are tried before the handles.
        QVERIFY(FindNearestNodeOfShape(Point2(5, 0), path, node, best));
        QCOMPARE(node.index, 1);
        QCOMPARE(node.part, int(NodePart_Vertex));
        QVERIFY(Close(best, 1.0f));
        // The record also carries the vertex's values as they were when it was found.
        QCOMPARE(node.snapshot, path->Vertex(1));
        // Nearer to the handle it wins, as the out-handle of vertex 0.
        best = 4.0f;
        // The handle is 0.2 mm away (0.04 squared) and vertex 1 is 1.8 mm away (3.24), both under
        // the limit of 4.
        QVERIFY(FindNearestNodeOfShape(Point2(5, -0.8f), path, node, best));
        QCOMPARE(node.index, 0);
        QCOMPARE(node.part, int(NodePart_OutHandle));
        QVERIFY(!node.IsVertex());
        // The in-handle of vertex 1.
        best = 4.0f;
        // The limit had to be reset first: the previous call left it at 0.04, and the in-handle at
        // 0.5 mm gives 0.25.
        QVERIFY(FindNearestNodeOfShape(Point2(9, 1.5f), path, node, best));
        QCOMPARE(node.index, 1);
        QCOMPARE(node.part, int(NodePart_InHandle));
        // Not strictly nearer: the record stays.
        const float kept = best;
        // The same point gives 0.25 again, which is not less than the limit of 0.25, so the call
        // returns false. This strict comparison is also what lets the first of equals win when
        // several shapes are searched with one running limit.
        QVERIFY(!FindNearestNodeOfShape(Point2(9, 1.5f), path, node, best));
        QCOMPARE(best, kept);
    }
};

QTEST_MAIN(TestNodeSearch)
#include "tst_nodesearch.moc"
