/*
 * Checks how a path answers questions about nearness to its outline: whether a rectangle touches
 * it, whether a point hits it, which snap points lie in range, where a point lands on the outline,
 * and which tabs survive pruning. Table slots supply rows of input and expected results, and the
 * matching test slots build a small path, move or scale it, and make the call. Curve results and
 * snap positions are compared with independent calculations in the helpers, which sample curves
 * densely in double precision. The rows concentrate on limits: strict tolerances, line ends, world
 * versus local coordinates, and flags that suppress an answer.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
Point2 P(const QPointF& p)
{
    // The table rows hold double coordinates, and this narrows them to float. Rows that test an
    // exact limit therefore use values such as -9.5 or 0.25 that survive the conversion unchanged.
    return Point2(float(p.x()), float(p.y()));
}

// Bernstein form, written out here so the test does not lean on the code
// under test.
Point2 Cubic(const Point2* c, double t)
{
    // The four weights sum to 1, and the work stays in double until the result is stored. At t =
    // 0.5 they are 1/8, 3/8, 3/8 and 1/8, so the arch's y values 0, 8, 8, 0 give 6.
    const double u = 1.0 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return Point2(float(w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x),
                  float(w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y));
}

// Distance from p to a densely sampled curve.
double DistanceToCurve(const Point2& p, const Point2* c)
{
    // Takes the smallest distance over 20001 samples, so apart from rounding the answer is never
    // below the true distance. On the snap path's curve a step in t of 1/20000 moves at most about
    // 0.0006, which keeps the sampling error well inside the 1e-3 limits used by the tests.
    double best = 1e30;
    for (int i = 0; i <= 20000; ++i)
        best = std::min(best, double((Cubic(c, i / 20000.0) - p).Length()));
    return best;
}

// The world control points of primitive i (a line gives its ends twice).
void WorldPrim(PathShape& path, int i, Point2 c[4])
{
    // Handles are stored as absolute positions, not as offsets from their vertex, so they go
    // through the same point mapping as the ends. Mapping the control points is enough, because an
    // affine transform of a cubic is the cubic of the transformed control points.
    const XForm w = path.GetWorldTransform();
    const PathPrim& p = path.Prim(i);
    const PathVertex& a = path.Vertex(p.start);
    const PathVertex& b = path.Vertex(p.end);
    c[0] = w.Map(a.Pos());
    c[3] = w.Map(b.Pos());
    c[1] = p.IsBezier() ? w.Map(a.OutHandle()) : c[0];
    c[2] = p.IsBezier() ? w.Map(b.InHandle()) : c[3];
}

// Projects p onto the line through a and b, then clamps the foot to the segment. For p = (2, 0.5)
// and the line (0,0)-(8,0), t = 16 / 64 = 0.25, the foot is (2, 0) and the distance 0.5. The ends
// must differ, since the squared length is the divisor.
double DistanceToSegmentD(const Point2& p, const Point2& a, const Point2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Line (0,-10)-(8,-10), a cubic arch from (-4,0) to (12,0) peaking at
// (4,6), and a vertex that no primitive uses at (20,20). The arch makes the
// bounds reach past both ends of the line.
std::unique_ptr<PathShape> MakeMixedPath()
{
    // Each vertex reads position/out-handle/in-handle, and each primitive names its vertices by
    // their place in the list. The arch uses the out-handle (-4,8) of vertex 2 and the in-handle
    // (12,8) of vertex 3, which gives a peak of 8 * 3/4 = 6.
    return MakePath("0,-10 8,-10 -4,0/-4,8/-4,0 12,0/12,0/12,8 20,20", "L0-1 C2-3");
}

// Line (0,0)-(8,0), then a cubic (8,0)-(16,0) with handles (8,4) and (16,4):
// x(t) = 8 + 8(3t^2 - 2t^3), y(t) = 12t(1 - t), peak (12,3). Vertices are
// numbered 1, 2, 0 along the path, so vertex and primitive indices differ.
std::unique_ptr<PathShape> MakeSnapPath()
{
    // Vertex 0 is the curve's end, vertex 1 the line's start and vertex 2 the joint. Primitive 0
    // is the line and primitive 1 the curve, so a result that mixes up vertex and primitive
    // numbers shows in the expected text.
    return MakePath("16,0/16,0/16,4 0,0 8,0/8,4/8,0", "L1-2 C2-0");
}
} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// Every run builds its own path, so rows do not depend on each other.
class TestPathHitTest : public QObject
{
    Q_OBJECT

private slots:
    void intersectsRect_data();
    void intersectsRect();
    void hitTest_data();
    void hitTest();
    void snapPoints_data();
    void snapPoints();
    void snapPointsAppendOnly();
    void snapToOutline_data();
    void snapToOutline();
    void snapToOutlineCurve();
    void pruneTabs_data();
    void pruneTabs();
};

void TestPathHitTest::intersectsRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<float>("dx");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("expected");

    // The vertex at (20,20) belongs to no primitive, yet a rectangle around it counts as touching
    // the path.
    QTest::newRow("loose vertex inside") << QRectF(19, 19, 2, 2) << 0.0f << false << false << true;
    QTest::newRow("crosses line, no vertex inside") << QRectF(3, -11, 2, 2) << 0.0f << false << false << true;
    QTest::newRow("beside the line") << QRectF(3, -9, 2, 0.5) << 0.0f << false << false << false;
    // The rectangle lies within the path's bounds, but the line is at y = -10 and the arch never
    // goes below 0. Overlapping the bounds is therefore not enough for a hit.
    QTest::newRow("between line and arch") << QRectF(3, -5, 2, 2) << 0.0f << false << false << false;
    QTest::newRow("over the arch's top") << QRectF(3.5, 5.5, 1, 1) << 0.0f << false << false << true;
    // Inside the control polygon but above the curve itself.
    QTest::newRow("inside hull above arch") << QRectF(3.5, 6.5, 1, 1) << 0.0f << false << false << false;
    // The rectangle is in world coordinates. With the path moved by 100, the arch's top is at
    // (104, 6), so this row hits and the next one, at the old place, misses.
    QTest::newRow("moved: world rect hits") << QRectF(103.5, 5.5, 1, 1) << 100.0f << false << false << true;
    QTest::newRow("moved: local rect misses") << QRectF(3.5, 5.5, 1, 1) << 100.0f << false << false << false;
    // Same rectangle as the row that crosses the line, so only the layer's hide flag turns the hit
    // into a miss, and force turns it back.
    QTest::newRow("hidden layer") << QRectF(3, -11, 2, 2) << 0.0f << true << false << false;
    QTest::newRow("hidden layer, forced") << QRectF(3, -11, 2, 2) << 0.0f << true << true << true;
}

void TestPathHitTest::intersectsRect()
{
    QFETCH(QRectF, rect);
    QFETCH(float, dx);
    QFETCH(bool, hidden);
    QFETCH(bool, force);
    QFETCH(bool, expected);

    // The path keeps a pointer to this layer. Declaring the layer first means it is destroyed
    // after the path, so the pointer stays valid for the path's whole life.
    CutSetting layer;
    layer.hide = hidden;
    auto path = MakeMixedPath();
    path->layer = &layer;
    path->SetTransform(XForm::FromTranslation(Point2(dx, 0)));
    const Rect2 r(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()));
    QCOMPARE(path->IntersectsRect(r, force), expected);
}

void TestPathHitTest::hitTest_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<float>("dx");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("expected");

    QTest::newRow("near the line") << QPointF(4, -9.75) << 0.5f << 0.0f << false << false << true;
    QTest::newRow("just inside tolerance") << QPointF(4, -9.51) << 0.5f << 0.0f << false << false << true;
    // Distance exactly 0.5 (binary-exact numbers): strict test, no hit.
    QTest::newRow("exactly at tolerance") << QPointF(4, -9.5) << 0.5f << 0.0f << false << false << false;
    // Beyond an end, the distance is measured to the end point itself: (8.25,-10) is 0.25 from
    // (8,-10), inside the tolerance of 0.5.
    QTest::newRow("past the line's end, near it")
        << QPointF(8.25, -10) << 0.5f << 0.0f << false << false << true;
    // On the line's extension, but 0.75 from the segment.
    QTest::newRow("past the line's end, far")
        << QPointF(8.75, -10) << 0.5f << 0.0f << false << false << false;
    QTest::newRow("inside bounds, far from all") << QPointF(4, -5) << 0.5f << 0.0f << false << false << false;
    // The peak is at (4, 6), so this point is 0.05 away and hits with a tolerance of 0.1. The next
    // row is 0.3 away and misses, although it is still below the handles at y = 8.
    QTest::newRow("on the arch's top") << QPointF(4, 6.05) << 0.1f << 0.0f << false << false << true;
    QTest::newRow("above the arch") << QPointF(4, 6.3) << 0.1f << 0.0f << false << false << false;
    QTest::newRow("outside bounds") << QPointF(50, 50) << 1.0f << 0.0f << false << false << false;
    QTest::newRow("moved: world point") << QPointF(104, 6.05) << 0.1f << 100.0f << false << false << true;
    QTest::newRow("moved: local point") << QPointF(4, 6.05) << 0.1f << 100.0f << false << false << false;
    QTest::newRow("hidden layer") << QPointF(4, -9.75) << 0.5f << 0.0f << true << false << false;
    QTest::newRow("hidden layer, forced") << QPointF(4, -9.75) << 0.5f << 0.0f << true << true << true;
}

void TestPathHitTest::hitTest()
{
    QFETCH(QPointF, point);
    QFETCH(float, tolerance);
    QFETCH(float, dx);
    QFETCH(bool, hidden);
    QFETCH(bool, force);
    QFETCH(bool, expected);

    CutSetting layer;
    layer.hide = hidden;
    auto path = MakeMixedPath();
    path->layer = &layer;
    path->SetTransform(XForm::FromTranslation(Point2(dx, 0)));

    HitDetails details;
    QCOMPARE(path->HitTest(P(point), tolerance, &details, force), expected);
    // A hit must name the path in the details. After a miss the shape must be null, which a caller
    // can rely on when it starts with fresh details.
    QCOMPARE(details.shape, expected ? static_cast<Shape*>(path.get()) : nullptr);
    // The details are optional.
    QCOMPARE(path->HitTest(P(point), tolerance, nullptr, force), expected);
}

void TestPathHitTest::snapPoints_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<float>("range");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QString>("expected"); // "kind:index ..." in order

    const QPointF none(0, 0);
    // Expected entries pair a candidate's kind with its index: 1 is the centre, 2 a vertex, 4 and
    // 5 the out- and in-handle, 6 an edge point and 7 a midpoint. The index counts vertices for
    // kinds 2, 4 and 5, and primitives for 6 and 7. The order matters too: midpoints come before
    // edge points.
    QTest::newRow("line midpoint and edge") << QPointF(4, 0.25) << 1.0f << 0 << false << none << "7:0 6:0";
    QTest::newRow("line, no midpoints")
        << QPointF(4, 0.25) << 1.0f << int(SnapFlag_NoMidpoint) << false << none << "6:0";
    QTest::newRow("line, no edges") << QPointF(4, 0.25) << 1.0f << int(SnapFlag_NoEdge) << false << none
                                    << "7:0";
    // Midpoint and edge point both exactly one range away: strict test.
    QTest::newRow("exactly at range") << QPointF(4, 1) << 1.0f << 0 << false << none << "";
    QTest::newRow("just inside range") << QPointF(4, 0.99) << 1.0f << 0 << false << none << "7:0 6:0";
    // The midpoint (4,0) and the start (0,0) are both about 2.06 away, outside the range of 1, so
    // only the foot (2,0) on the line remains.
    QTest::newRow("edge only") << QPointF(2, 0.5) << 1.0f << 0 << false << none << "6:0";
    // The joint (8,0) is about 0.35 away and is listed as a vertex. The line gives no edge point
    // here even though its end is in range, because the cursor's foot falls past that end at x =
    // 8.25. The curve does give one, as it rises from the joint close to the cursor.
    QTest::newRow("vertex and curve edge") << QPointF(8.25, 0.25) << 1.0f << 0 << false << none << "2:2 6:1";
    QTest::newRow("no vertices") << QPointF(8.25, 0.25) << 1.0f << int(SnapFlag_NoVertex) << false << none
                                 << "6:1";
    QTest::newRow("curve midpoint and edge") << QPointF(12, 3.25) << 0.5f << 0 << false << none << "7:1 6:1";
    QTest::newRow("curve, no midpoints")
        << QPointF(12, 3.25) << 0.5f << int(SnapFlag_NoMidpoint) << false << none << "6:1";
    QTest::newRow("curve, no edges") << QPointF(12, 3.25) << 0.5f << int(SnapFlag_NoEdge) << false << none
                                     << "7:1";
    QTest::newRow("first handle") << QPointF(8.2, 4.1) << 0.5f << 0 << false << none << "4:2";
    QTest::newRow("second handle") << QPointF(15.9, 3.9) << 0.5f << 0 << false << none << "5:0";
    QTest::newRow("no handles") << QPointF(8.2, 4.1) << 0.5f << int(SnapFlag_NoHandle) << false << none << "";
    // Bounds centre is (8, 1.5).
    QTest::newRow("centre") << QPointF(8, 1.5) << 0.3f << int(SnapFlag_NoEdge) << false << none << "1:-1";
    // The centre comes from the curve's real extent, which peaks at y = 3, and not from its
    // handles at y = 4. That puts it at 1.5 rather than 2.
    QTest::newRow("no centre") << QPointF(8, 1.5) << 0.3f << int(SnapFlag_NoEdge | SnapFlag_NoCenter) << false
                               << none << "";
    QTest::newRow("locked, skipped") << QPointF(4, 0.25) << 1.0f << int(SnapFlag_SkipLocked) << true << none
                                     << "";
    QTest::newRow("locked, not skipped") << QPointF(4, 0.25) << 1.0f << 0 << true << none << "7:0 6:0";
    QTest::newRow("unlocked, skip bit set")
        << QPointF(4, 0.25) << 1.0f << int(SnapFlag_SkipLocked) << false << none << "7:0 6:0";
    // Same cursor and same result as the first row, so these mask bits must not suppress any
    // candidate.
    QTest::newRow("tool bits ignored") << QPointF(4, 0.25) << 1.0f << 0x1001 << false << none << "7:0 6:0";
    QTest::newRow("moved: world point")
        << QPointF(104, 50.25) << 1.0f << 0 << false << QPointF(100, 50) << "7:0 6:0";
    QTest::newRow("moved: local point") << QPointF(4, 0.25) << 1.0f << 0 << false << QPointF(100, 50) << "";
    // The cursor sits exactly on the midpoint, but the test is distance < range, and 0 < 0 is
    // false.
    QTest::newRow("range 0") << QPointF(4, 0) << 0.0f << 0 << false << none << "";
}

void TestPathHitTest::snapPoints()
{
    QFETCH(QPointF, point);
    QFETCH(float, range);
    QFETCH(int, mask);
    QFETCH(bool, locked);
    QFETCH(QPointF, offset);
    QFETCH(QString, expected);

    auto path = MakeSnapPath();
    path->SetFlag(Shape::Locked, locked);
    path->SetTransform(XForm::FromTranslation(P(offset)));
    const XForm w = path->GetWorldTransform();
    const Point2 pt = P(point);

    SnapList list;
    path->CollectSnapPoints(pt, range, list, mask);

    QStringList got;
    for (const SnapCandidate& c : list)
        got.append(QStringLiteral("%1:%2").arg(c.kind).arg(c.index));
    // Comparing the joined text checks kinds, indices and order in one go, and an empty string
    // stands for no candidates.
    QCOMPARE(got.join(' '), expected);

    for (const SnapCandidate& c : list)
    {
        // Collecting does not store a distance here: each candidate carries the same 1e26f. The
        // range is therefore checked from the position instead.
        QCOMPARE(c.value, 1e26f);
        QVERIFY((c.pos - pt).Length() < range);
        // The centre belongs to no vertex or primitive, so it has index -1 and no shape. It must
        // leave the loop before the code below uses the index for a lookup.
        if (c.kind == SnapKind_Center)
        {
            QCOMPARE(c.shape, nullptr);
            QCOMPARE(c.pos, w.Map(Point2(8, 1.5)));
            continue;
        }
        QCOMPARE(c.shape, static_cast<Shape*>(path.get()));
        switch (c.kind)
        {
        case SnapKind_Vertex:
            QCOMPARE(c.pos, w.Map(path->Vertex(c.index).Pos()));
            break;
        case SnapKind_Handle1:
            QCOMPARE(c.pos, w.Map(path->Vertex(c.index).OutHandle()));
            break;
        case SnapKind_Handle2:
            QCOMPARE(c.pos, w.Map(path->Vertex(c.index).InHandle()));
            break;
        case SnapKind_Midpoint:
        {
            Point2 cp[4];
            WorldPrim(*path, c.index, cp);
            // The midpoint of a curve is its point at t = 0.5, not half its length. For the snap
            // path's curve that is (12, 3), plus the row's offset.
            const Point2 mid = path->Prim(c.index).IsBezier() ? Cubic(cp, 0.5) : (cp[0] + cp[3]) * 0.5f;
            QVERIFY((c.pos - mid).Length() < 1e-5f);
            break;
        }
        case SnapKind_Edge:
        {
            // On the primitive, and its nearest point to the cursor.
            Point2 cp[4];
            WorldPrim(*path, c.index, cp);
            const bool curve = path->Prim(c.index).IsBezier();
            const double onIt = curve ? DistanceToCurve(c.pos, cp) : DistanceToSegmentD(c.pos, cp[0], cp[3]);
            // Two checks are needed. This one shows that the point lies on the primitive, and the
            // one after it that no other point of the primitive is nearer to the cursor. Either
            // alone would accept a wrong point.
            QVERIFY2(onIt < 1e-3, qPrintable(QString::number(onIt)));
            const double nearest = curve ? DistanceToCurve(pt, cp) : DistanceToSegmentD(pt, cp[0], cp[3]);
            QVERIFY(std::fabs((c.pos - pt).Length() - nearest) < 1e-3);
            break;
        }
        default:
            QFAIL("unexpected kind");
        }
    }
}

void TestPathHitTest::snapPointsAppendOnly()
{
    auto path = MakeSnapPath();
    SnapList list;
    SnapCandidate marker;
    marker.kind = 99;
    list.append(marker);
    path->CollectSnapPoints(Point2(4, 0.25), 1.0f, list, 0);
    // The marker, the line's midpoint and its edge point make 3. The call must add to the list
    // without clearing it or putting entries before those already there.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.first().kind, 99);
}

void TestPathHitTest::snapToOutline_data()
{
    QTest::addColumn<QPointF>("point"); // local
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<float>("scale");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QPointF>("result");

    // Line (0,0)-(8,0), and a second line x = 9 from y -4 to 4.
    QTest::newRow("onto the line") << QPointF(5, 0.3) << 0.5f << 1.0f << true << QPointF(5, 0);
    // The test is strict, and a miss must leave the point as it was, so the expected result
    // repeats the input.
    QTest::newRow("exactly at tolerance") << QPointF(4, 0.5) << 0.5f << 1.0f << false << QPointF(4, 0.5);
    // The line is 8 long, so x = -0.4 is 5 % before its start. The result stays on the line's
    // extension at (-0.4, 0) and is not pulled to the start point, unlike a distance measured to
    // the segment.
    QTest::newRow("5% before the start") << QPointF(-0.4, 0.2) << 0.5f << 1.0f << true << QPointF(-0.4, 0);
    QTest::newRow("5% past the end") << QPointF(8.4, 0.1) << 0.5f << 1.0f << true << QPointF(8.4, 0);
    // x = -0.8 is 10 % before the start, past the 7.5 % allowance, and the other line is far away,
    // so nothing takes the point.
    QTest::newRow("10% before the start")
        << QPointF(-0.8, 0.2) << 0.5f << 1.0f << false << QPointF(-0.8, 0.2);
    // Past 7.5 % the first line does not count; the second one takes it.
    QTest::newRow("10% past the end") << QPointF(8.8, 0.1) << 0.5f << 1.0f << true << QPointF(9, 0.1);
    // Scale 2: local distance 0.2 is 0.4 in the world, 0.3 is 0.6.
    QTest::newRow("world distance within") << QPointF(4, 0.2) << 0.5f << 2.0f << true << QPointF(4, 0);
    // The tolerance is a world distance while the point goes in and comes out in local
    // coordinates. Here 0.3 * 2 = 0.6 exceeds 0.5.
    QTest::newRow("world distance beyond") << QPointF(4, 0.3) << 0.5f << 2.0f << false << QPointF(4, 0.3);
}

void TestPathHitTest::snapToOutline()
{
    QFETCH(QPointF, point);
    QFETCH(float, tolerance);
    QFETCH(float, scale);
    QFETCH(bool, expected);
    QFETCH(QPointF, result);

    auto path = MakePath("0,0 8,0 9,-4 9,4", "L0-1 L2-3");
    path->SetTransform(XForm::FromScale(scale));
    Point2 p = P(point);
    // The call changes p in place, so p has to be set up anew for each row and is compared only
    // after the call.
    QCOMPARE(Shape::SnapToOutline(path.get(), p, tolerance), expected);
    QVERIFY2((p - P(result)).Length() < 1e-5f, qPrintable(QStringLiteral("%1,%2").arg(p.x).arg(p.y)));
}

void TestPathHitTest::snapToOutlineCurve()
{
    // The nearer of a line and a curve wins; the result is a local point
    // on the curve.
    auto path = MakeSnapPath();
    // The path moves but p stays near the curve's local top. Read as a world point, p would be far
    // from the outline, which now starts at x = 30, and the call would fail.
    path->SetTransform(XForm::FromTranslation(Point2(30, 0)));
    Point2 p(12.1f, 3.2f);
    QVERIFY(Shape::SnapToOutline(path.get(), p, 0.5f));
    const Point2 local[4] = {Point2(8, 0), Point2(8, 4), Point2(16, 4), Point2(16, 0)};
    QVERIFY(DistanceToCurve(p, local) < 1e-3);
    // The distance moved must equal the distance from the original point to the curve, which shows
    // that p went to the nearest point and not just to some point on the curve.
    QVERIFY(std::fabs((p - Point2(12.1f, 3.2f)).Length() - DistanceToCurve(Point2(12.1f, 3.2f), local)) <
            1e-3);

    // An empty path and a null shape both report no snap and leave the point alone, even with a
    // tolerance as large as 10.
    PathShape empty;
    Point2 q(1, 1);
    QVERIFY(!Shape::SnapToOutline(&empty, q, 10.0f));
    QCOMPARE(q, Point2(1, 1));
    QVERIFY(!Shape::SnapToOutline(nullptr, q, 10.0f));
}

void TestPathHitTest::pruneTabs_data()
{
    QTest::addColumn<bool>("withLayer");
    QTest::addColumn<bool>("flagA");
    QTest::addColumn<bool>("modeB");
    QTest::addColumn<bool>("shapeDirty");
    QTest::addColumn<bool>("layerDirty");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<QString>("expected"); // resulting tabs; "unchanged" when nothing happens

    // Tabs (local, line (0,0)-(8,0)): offsets 0.0005, 0.002, 0.25, 0.35, 1.9, 2.1 from the line.
    QTest::newRow("exact") << true << true << false << true << true << true << 5.0f << "1,0";
    // With 0.3, the tabs at 0.0005, 0.002 and 0.25 stay and the one at 0.35 goes. In the exact row
    // above, the given tolerance of 5 plays no part: it would have kept all six, but only the tab
    // at 0.0005 stays.
    QTest::newRow("given tolerance") << true << true << false << true << true << false << 0.3f
                                     << "1,0 2,0 3,0";
    // Tolerance 0 means four tab sizes (tab size 0.5 -> 2).
    QTest::newRow("tab size rule") << true << true << false << true << true << false << 0.0f
                                   << "1,0 2,0 3,0 4,0 5,0";
    // A mark on either the shape or its layer is enough to start pruning. With neither set, the
    // tabs stay as they are.
    QTest::newRow("only the layer marked") << true << true << false << false << true << true << 0.0f << "1,0";
    QTest::newRow("only the shape marked") << true << true << false << true << false << true << 0.0f << "1,0";
    QTest::newRow("nothing marked") << true << true << false << false << false << true << 0.0f << "unchanged";
    QTest::newRow("no layer") << false << true << false << true << true << true << 0.0f << "unchanged";
    // Pruning also needs this flag set and the list B mode clear. In both rows the tabs are
    // marked, so the flags alone prevent the change.
    QTest::newRow("list A flag clear")
        << true << false << false << true << true << true << 0.0f << "unchanged";
    QTest::newRow("list B active") << true << true << true << true << true << true << 0.0f << "unchanged";
}

void TestPathHitTest::pruneTabs()
{
    QFETCH(bool, withLayer);
    QFETCH(bool, flagA);
    QFETCH(bool, modeB);
    QFETCH(bool, shapeDirty);
    QFETCH(bool, layerDirty);
    QFETCH(bool, exact);
    QFETCH(float, tolerance);
    QFETCH(QString, expected);

    CutSetting layer;
    layer.tabSize = 0.5f;
    auto path = MakePath("0,0 8,0", "L0-1");
    if (withLayer)
        path->layer = &layer;
    const QList<Point2> tabs = {Point2(1, 0.0005f), Point2(2, 0.002f), Point2(3, 0.25f),
                                Point2(4, 0.35f),   Point2(5, 1.9f),   Point2(6, 2.1f)};
    path->tabsA = tabs;
    path->SetFlag(Shape::TabsAFlag, flagA);
    path->SetFlag(Shape::TabModeB, modeB);
    path->SetFlag(Shape::TabsDirty, shapeDirty);
    layer.tabsDirty = layerDirty;

    Shape::PruneTabs(path.get(), exact, tolerance);

    if (expected == QLatin1String("unchanged"))
    {
        QCOMPARE(path->tabsA, tabs);
        // When pruning does not apply, the shape's mark must survive as well, so the work stays
        // pending and is not silently dropped.
        QCOMPARE(path->TestFlag(Shape::TabsDirty), shapeDirty);
        return;
    }
    QStringList got;
    // The const view keeps the loop from detaching the list, which shares its data implicitly.
    for (const Point2& t : std::as_const(path->tabsA))
    {
        QVERIFY(std::fabs(t.y) < 1e-6f); // snapped onto the line
        // The expected text has a plain 0 for y, so kept tabs must land exactly on the line.
        // Taking the absolute value removes the sign of a negative zero.
        got.append(QStringLiteral("%1,%2").arg(t.x).arg(std::fabs(t.y)));
    }
    QCOMPARE(got.join(' '), expected);
    // A completed prune clears both marks, including in the rows where only one of them was set.
    QVERIFY(!path->TestFlag(Shape::TabsDirty));
    QVERIFY(!layer.tabsDirty);
}

// Supplies a main function without a GUI application. The moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPathHitTest)
#include "tst_pathhittest.moc"
