// Point snapping onto the grid, shape features and segment crossings, and
// box alignment with guides, at 10 pixels per millimetre (1 px = 0.1 mm).

#include "CoreGui/document/PathShape.h"
#include "app/canvas/tools/Snapping.h"
#include "support/CanvasFixtures.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(Point2)

namespace
{
constexpr float kZoom = 8.0f; // 1.25 x 8 = 10 pixels per mm
constexpr int kUntouched = 99;
// Expected point of a row that only asks for "near the pointer, not on the
// crossing".
constexpr float kAnyEdge = 1e9f;

enum Scene
{
    Empty,
    NodeHalfAboveAt10_2, // a path starting at (10.2, 10.5), going up
    NodeHalfAboveAt10_05,
    SegmentAndNode,    // a line 0.3 below (50, 50), a node 0.4 above it
    CrossingAndNode,   // two lines crossing 0.7 above (50, 50), a node 0.1 below
    Lines1,            // lines through (50, 50.5), none crossing elsewhere near
    Lines2,
    Lines29,
    Lines30,
    NodeTwoAbove,      // a path starting at (30, 32), going up
};

PathShape* Line(const Point2& a, const Point2& b)
{
    return MakePolyline({a, b}, false);
}

void Build(DocumentFixture& doc, int scene)
{
    auto linesThrough = [&](const Point2& x, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const double angle = (10.0 + 160.0 * i / count) * M_PI / 180.0;
            const Point2 d(float(std::cos(angle)), float(std::sin(angle)));
            // Long past the crossing, so midpoints and centres lie far away.
            doc.Add(Line(x - d * 3.0f, x + d * 17.0f));
        }
    };
    switch (scene)
    {
    case NodeHalfAboveAt10_2:
        doc.Add(Line(Point2(10.2f, 10.5f), Point2(10.2f, 20)));
        break;
    case NodeHalfAboveAt10_05:
        doc.Add(Line(Point2(10.05f, 10.5f), Point2(10.05f, 20)));
        break;
    case SegmentAndNode:
        doc.Add(Line(Point2(45, 49.7f), Point2(65, 49.7f)));
        doc.Add(Line(Point2(50, 50.4f), Point2(50, 60)));
        break;
    case CrossingAndNode:
    {
        const Point2 x(50, 50.7f);
        const Point2 d1 = Point2(1, 1) / std::sqrt(2.0f);
        const Point2 d2 = Point2(1, -1) / std::sqrt(2.0f);
        doc.Add(Line(x - d1 * 3.0f, x + d1 * 17.0f));
        doc.Add(Line(x - d2 * 3.0f, x + d2 * 17.0f));
        doc.Add(Line(Point2(50, 49.9f), Point2(50, 40)));
        break;
    }
    case Lines1:
        linesThrough(Point2(50, 50.5f), 1);
        break;
    case Lines2:
        linesThrough(Point2(50, 50.5f), 2);
        break;
    case Lines29:
        linesThrough(Point2(50, 50.5f), 29);
        break;
    case Lines30:
        linesThrough(Point2(50, 50.5f), 30);
        break;
    case NodeTwoAbove:
        doc.Add(Line(Point2(30, 32), Point2(30, 40)));
        break;
    default:
        break;
    }
}

void Zoom(CanvasRig& rig)
{
    rig.canvas->SetView(kZoom, Point2(50, 50));
}

// The guide state of a tool that does nothing else.
class GuideTool : public UIToolWithGuides
{
public:
    using UIToolWithGuides::UIToolWithGuides;
    void MousePress(const Point2&) override {}
    void Refresh() override {}
    void MouseMove(const Point2&) override {}
    void MouseRelease(const Point2&) override {}
    void Paint(QPainter&, const QTransform&) override {}
    const char* GetName() const override { return "Guides"; }
};

SnapResult Sentinel()
{
    SnapResult r;
    r.kind = kUntouched;
    r.distance = 123.0f;
    return r;
}
} // namespace

class TestSnapping : public QObject
{
    Q_OBJECT

private slots:
    void snapPoint_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<Point2>("pointer");
        QTest::addColumn<float>("gridSnap");
        QTest::addColumn<float>("objSnap");
        QTest::addColumn<bool>("gridOn");
        QTest::addColumn<bool>("objOn");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<int>("flags");
        QTest::addColumn<Point2>("snapped");
        QTest::addColumn<int>("kind"); // kUntouched: the result stays as it was

        const Point2 x(50, 50.5f);
        QTest::newRow("grid 2: 3 px to (0, 0)") << int(Empty) << Point2(0.3f, 0) << 2.0f << 10.0f << true << true
                                                << false << 0 << Point2(0, 0) << int(SnapKind_Grid);
        QTest::newRow("grid 2: half up") << int(Empty) << Point2(1, 0) << 2.0f << 10.0f << true << true << false << 0
                                         << Point2(2, 0) << int(SnapKind_Grid);
        QTest::newRow("grid 2: half down") << int(Empty) << Point2(-1, 0) << 2.0f << 10.0f << true << true << false
                                           << 0 << Point2(-2, 0) << int(SnapKind_Grid);
        QTest::newRow("grid 5: 13 px is too far") << int(Empty) << Point2(1.3f, 0) << 5.0f << 10.0f << true << true
                                                  << false << 0 << Point2(1.3f, 0) << kUntouched;
        QTest::newRow("grid off by flag") << int(Empty) << Point2(0.3f, 0) << 2.0f << 10.0f << true << true << false
                                          << int(SnapFlag_NoGrid) << Point2(0.3f, 0) << kUntouched;
        QTest::newRow("node at 5 px beats grid at 2 + 4 px")
            << int(NodeHalfAboveAt10_2) << Point2(10.2f, 10) << 1.0f << 10.0f << true << true << false << 0
            << Point2(10.2f, 10.5f) << int(SnapKind_Vertex);
        QTest::newRow("grid at 0.5 + 4 px beats node at 5 px")
            << int(NodeHalfAboveAt10_05) << Point2(10.05f, 10) << 1.0f << 10.0f << true << true << false << 0
            << Point2(10, 10) << int(SnapKind_Grid);
        QTest::newRow("ObjSnap 0 leaves only the grid")
            << int(NodeHalfAboveAt10_2) << Point2(10.2f, 10) << 1.0f << 0.0f << true << true << false << 0
            << Point2(10, 10) << int(SnapKind_Grid);
        QTest::newRow("object snapping off leaves the grid")
            << int(NodeHalfAboveAt10_2) << Point2(10.2f, 10) << 1.0f << 10.0f << true << false << false << 0
            << Point2(10, 10) << int(SnapKind_Grid);
        QTest::newRow("both off: untouched")
            << int(NodeHalfAboveAt10_2) << Point2(10.2f, 10) << 1.0f << 10.0f << false << false << false << 0
            << Point2(10.2f, 10) << kUntouched;
        QTest::newRow("segment at 3 + 2 px loses to node at 4 px")
            << int(SegmentAndNode) << Point2(50, 50) << 0.0f << 10.0f << true << true << false << 0
            << Point2(50, 50.4f) << int(SnapKind_Vertex);
        QTest::newRow("segment alone") << int(SegmentAndNode) << Point2(50, 50) << 0.0f << 10.0f << true << true
                                       << false << int(SnapFlag_NoVertex) << Point2(50, 49.7f) << int(SnapKind_Edge);
        QTest::newRow("crossing at 7 px replaces node at 1 px")
            << int(CrossingAndNode) << Point2(50, 50) << 0.0f << 10.0f << true << true << false << 0
            << Point2(50, 50.7f) << int(SnapKind_Intersection);
        QTest::newRow("one line: no crossing") << int(Lines1) << Point2(50, 50) << 0.0f << 10.0f << true << true
                                               << false << 0 << Point2(kAnyEdge, kAnyEdge) << int(SnapKind_Edge);
        QTest::newRow("two lines cross") << int(Lines2) << Point2(50, 50) << 0.0f << 10.0f << true << true << false
                                         << 0 << x << int(SnapKind_Intersection);
        QTest::newRow("29 lines cross") << int(Lines29) << Point2(50, 50) << 0.0f << 10.0f << true << true << false
                                        << 0 << x << int(SnapKind_Intersection);
        QTest::newRow("30 lines: no crossing") << int(Lines30) << Point2(50, 50) << 0.0f << 10.0f << true << true
                                               << false << 0 << Point2(kAnyEdge, kAnyEdge) << int(SnapKind_Edge);
        QTest::newRow("node at 20 px: too far") << int(NodeTwoAbove) << Point2(30, 30) << 0.0f << 10.0f << true
                                                << true << false << 0 << Point2(30, 30) << kUntouched;
        QTest::newRow("Alt widens the radius") << int(NodeTwoAbove) << Point2(30, 30) << 0.0f << 10.0f << true
                                               << true << true << 0 << Point2(30, 32) << int(SnapKind_Vertex);
        QTest::newRow("Alt ignored") << int(NodeTwoAbove) << Point2(30, 30) << 0.0f << 10.0f << true << true << true
                                     << int(SnapFlag_IgnoreAlt) << Point2(30, 30) << kUntouched;
    }
    void snapPoint()
    {
        QFETCH(int, scene);
        QFETCH(Point2, pointer);
        QFETCH(float, gridSnap);
        QFETCH(float, objSnap);
        QFETCH(bool, gridOn);
        QFETCH(bool, objOn);
        QFETCH(bool, alt);
        QFETCH(int, flags);
        QFETCH(Point2, snapped);
        QFETCH(int, kind);
        CanvasRig rig;
        Zoom(rig);
        rig.prefs.GridSnap = gridSnap;
        rig.prefs.ObjSnap = objSnap;
        rig.held = alt ? Qt::AltModifier : Qt::NoModifier;
        Build(rig.document, scene);

        Point2 p = pointer;
        SnapResult result = Sentinel();
        SnapPoint(p, objOn, gridOn, nullptr, -1, -1, &result, flags | SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, kind);
        if (kind == kUntouched)
        {
            QCOMPARE(p, pointer);
            QCOMPARE(result.distance, 123.0f);
            return;
        }
        QCOMPARE(p, result.position);
        if (snapped.x != kAnyEdge)
            QVERIFY2(std::fabs(p.x - snapped.x) < 1e-3f && std::fabs(p.y - snapped.y) < 1e-3f,
                     qPrintable(QStringLiteral("%1,%2").arg(p.x).arg(p.y)));
        else
            QVERIFY(std::fabs(p.x - 50) < 1.0f && std::fabs(p.y - 50) < 1.0f && !Point2::IsNear(p, Point2(50, 50.5f)));
        if (kind == SnapKind_Grid)
        {
            // The distance carries the 4-pixel penalty.
            QVERIFY(std::fabs(result.distance - ((pointer - snapped).Length() + 0.4f)) < 1e-4f);
            QCOMPARE(result.shape, nullptr);
        }
        else
        {
            QVERIFY(result.shape != nullptr && result.item != nullptr);
        }
    }

    void theEditedShapeIsLeftOut()
    {
        CanvasRig rig;
        Zoom(rig);
        rig.prefs.GridSnap = 1.0f;
        PathShape* path = rig.document.Add(Line(Point2(10.2f, 10.5f), Point2(10.2f, 20)));
        // Its node 0 excluded: the grid point wins.
        Point2 p(10.2f, 10);
        SnapResult result;
        SnapPoint(p, true, true, path, 0, -1, &result, SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, int(SnapKind_Grid));
        // The other node excluded: node 0 still counts.
        p = Point2(10.2f, 10);
        SnapPoint(p, true, true, path, 1, -1, &result, SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, int(SnapKind_Vertex));
        QCOMPARE(result.index, 0);
        // Whole shape excluded.
        p = Point2(10.2f, 10);
        SnapPoint(p, true, true, path, -1, -1, &result, SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, int(SnapKind_Grid));
        // Selected shapes, when asked, and locked ones with their flag.
        rig.document.selection.SetSelection({path});
        p = Point2(10.2f, 10);
        SnapPoint(p, true, true, nullptr, -1, -1, &result, SnapFlag_NoHandle, true);
        QCOMPARE(result.kind, int(SnapKind_Grid));
        rig.document.selection.SetSelection({});
        path->SetFlag(Shape::Locked);
        p = Point2(10.2f, 10);
        SnapPoint(p, true, true, nullptr, -1, -1, &result, SnapFlag_NoHandle | SnapFlag_SkipLocked, false);
        QCOMPARE(result.kind, int(SnapKind_Grid));
        p = Point2(10.2f, 10);
        SnapPoint(p, true, true, nullptr, -1, -1, &result, SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, int(SnapKind_Vertex));

        // The switches of the preferences.
        rig.prefs.ObjSnapEnabled = false;
        p = Point2(10.2f, 10);
        SnapPointDefault(p, nullptr, -1, -1, &result, SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, int(SnapKind_Grid));
        rig.prefs.GridSnapEnabled = false;
        result = Sentinel();
        p = Point2(10.2f, 10);
        SnapPointDefault(p, nullptr, -1, -1, &result, SnapFlag_NoHandle, false);
        QCOMPARE(result.kind, kUntouched);
        QCOMPARE(p, Point2(10.2f, 10));
    }

    void boxAlignsWithOtherBoxes()
    {
        CanvasRig rig;
        Zoom(rig);
        // The other shape: x 0 .. 4 mm, far away in y.
        rig.document.Add(MakeSquare(0, 0, 4));
        SnapResult result;
        // Left edges 1 px apart, centres 0.5 px, right edges 2 px: the
        // centres align (x only).
        SnapSelectionBox(Point2(1, 21), Rect2(-0.1f, 20, 4.3f, 4), result);
        QCOMPARE(result.kind, int(SnapKind_BoxX));
        QCOMPARE(result.subIndex, 34); // moving centre 2 x 16 + target centre 2
        QVERIFY(std::fabs(result.position.x - 2.0f) < 1e-5f);
        QCOMPARE(result.position.y, 21.0f);
        QVERIFY(std::fabs(result.distance - 0.05f) < 1e-5f);
        QVERIFY(result.shape != nullptr);

        // Equal differences (0.125 mm): the one tested first, left with
        // left, wins over centre with centre.
        SnapSelectionBox(Point2(1, 21), Rect2(0.125f, 20, 3.5f, 4), result);
        QCOMPARE(result.subIndex, 1 * 16 + 1);

        // Both axes: kind 12, the anchors of both in the code.
        result = SnapResult();
        SnapSelectionBox(Point2(1, 5), Rect2(4.05f, -0.08f, 3, 3), result);
        QCOMPARE(result.kind, int(SnapKind_BoxXY));
        QCOMPARE(result.subIndex, (4 | 1) * 16 + 4 + 3); // low y to low y, low x to high x

        // Nothing within 1.5 x ObjSnap pixels: untouched.
        result = Sentinel();
        SnapSelectionBox(Point2(1, 21), Rect2(10, 20, 4, 4), result);
        QCOMPARE(result.kind, kUntouched);
        rig.prefs.ObjSnap = 0.0f;
        SnapSelectionBox(Point2(1, 21), Rect2(-0.1f, 20, 4.3f, 4), result);
        QCOMPARE(result.kind, kUntouched);
    }

    void pointAlignsWithBoxes()
    {
        CanvasRig rig;
        Zoom(rig);
        Shape* square = rig.document.Add(MakeSquare(0, 0, 4));
        SnapResult result;
        SnapPointToBoxes(false, Point2(2.05f, 30), result);
        QCOMPARE(result.kind, int(SnapKind_BoxX));
        QCOMPARE(result.subIndex, 2);
        QCOMPARE(result.shape, square);
        rig.document.selection.SetSelection({square});
        result = Sentinel();
        SnapPointToBoxes(true, Point2(2.05f, 30), result);
        QCOMPARE(result.kind, kUntouched);
    }

    void guidesFollowTheBoxSnap()
    {
        CanvasRig rig;
        Zoom(rig);
        rig.document.Add(MakeSquare(0, 0, 4));
        // 3.6 mm wide; moved by 0.15 it spans 0.3 .. 3.9: the centre (0.1
        // from the target's) aligns before the left edges (0.3).
        Shape* moving = rig.document.Add(
            MakePolyline({Point2(0.15f, 20), Point2(3.75f, 20), Point2(3.75f, 24), Point2(0.15f, 24)}, true));
        rig.document.selection.SetSelection({moving});
        GuideTool guides(rig.canvas);
        SnapResult point;
        point.position = Point2(2.3f, 22);
        guides.SnapBoxToShapes(true, point, Point2(0.15f, 0), Point2(2.3f, 22));
        QVERIFY(guides.guideActive);
        QVERIFY(guides.verticalGuide && !guides.horizontalGuide);
        QCOMPARE(guides.guideX, 2.0f);
        QCOMPARE(guides.matchedAnchors, 2);
        // The drag point moves so that the box's centre meets x = 2.
        QVERIFY2(std::fabs(point.position.x - 2.2f) < 1e-4f, qPrintable(QString::number(point.position.x)));
        QVERIFY(guides.repaintRequest);

        // A node snap nearer than the box wins and the guides go.
        guides.repaintRequest = false;
        SnapResult node;
        node.kind = SnapKind_Vertex;
        node.position = Point2(2.3f, 22.05f);
        guides.SnapBoxToShapes(true, node, Point2(0.15f, 0), Point2(2.3f, 22));
        QVERIFY(!guides.guideActive);
        QCOMPARE(node.position, Point2(2.3f, 22.05f));
        QVERIFY(guides.repaintRequest);

        // Without Alt nothing aligns.
        guides.guideActive = true;
        guides.repaintRequest = false;
        guides.SnapBoxToShapes(false, point, Point2(0.15f, 0), Point2(2.3f, 22));
        QVERIFY(!guides.guideActive && guides.repaintRequest);

        // A single point.
        Point2 at(2.1f, 30);
        SnapResult none;
        guides.AlignPointToShapes(true, true, none, at);
        QVERIFY(guides.guideActive);
        QCOMPARE(at.x, 2.0f);
        QCOMPARE(at.y, 30.0f);
        QCOMPARE(none.position.x, 2.0f);
    }
};

QTEST_MAIN(TestSnapping)
#include "tst_snapping.moc"
