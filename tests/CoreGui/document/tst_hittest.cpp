/*
 * Checks which snap points shapes offer near a position, and when a click or a selection rectangle
 * meets their outline. Data rows describe a shape as a ShapeSetup, Build turns that into a real
 * one, alone or inside a moved group, and the test asks it through CollectSnapPoints, HitTest or
 * IntersectsRect in world coordinates. Snap results are compared as an ordered list, so the order
 * of the candidates is part of what is checked. Hits concern the outline and not the filled area.
 * Further tests cover hidden layers and how a group passes questions on to its children.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// A shape to test: the class, its two half sizes, one class parameter
// (corner radius, sides, bulge) and its local transform; optionally inside a
// group that moves it by (100, 45).
struct ShapeSetup
{
    int type = ShapeType_Rect;
    float rx = 5;
    float ry = 3;
    float extra = 0;
    XForm xf;
    bool inGroup = false;
};

// Owns the shape, or the group holding it.
struct Built
{
    // Must outlive any use of shape below, which points either to this object or to a child of it.
    std::unique_ptr<Shape> owner;
    Shape* shape = nullptr;
};

// The shape is made first, given its local transform, and then optionally handed to a group. The
// result keeps ownership and access apart, because in a group the shape under test is not the
// owned object.
Built Build(const ShapeSetup& setup)
{
    std::unique_ptr<Shape> s;
    switch (setup.type)
    {
    case ShapeType_Ellipse:
    {
        auto e = std::make_unique<EllipseShape>();
        e->Rx = setup.rx, e->Ry = setup.ry;
        s = std::move(e);
        break;
    }
    case ShapeType_Rect:
    {
        auto r = std::make_unique<RectShape>();
        r->HalfWidth = setup.rx, r->HalfHeight = setup.ry, r->CornerRadius = setup.extra;
        s = std::move(r);
        break;
    }
    case ShapeType_Polygon:
    {
        auto p = std::make_unique<PolygonShape>();
        // The number of sides travels as a float, so a polygon setup has to fill in extra; left at
        // its default of 0 it would ask for no sides.
        p->Rx = setup.rx, p->Ry = setup.ry, p->Sides = qint32(setup.extra);
        s = std::move(p);
        break;
    }
    case ShapeType_Star:
    {
        auto st = std::make_unique<StarShape>();
        st->Rx = setup.rx, st->Ry = setup.ry, st->Bulge = setup.extra;
        s = std::move(st);
        break;
    }
    // Any type not named above ends up as a dual star, so a new shape class needs its own case
    // before a row can use it.
    default:
    {
        auto d = std::make_unique<DualStarShape>();
        d->Rx = setup.rx, d->Ry = setup.ry, d->Bulge = setup.extra;
        s = std::move(d);
        break;
    }
    }
    s->SetTransform(setup.xf);
    Built b;
    // Taken while s still owns the shape; both branches below empty s.
    b.shape = s.get();
    if (setup.inGroup)
    {
        auto g = std::make_unique<GroupShape>();
        g->SetTransform(XForm::FromTranslation(Point2(100, 45)));
        // Ownership passes to the group, hence release and not get; otherwise the shape would be
        // deleted twice.
        g->AddChild(s.release(), true);
        // Under its parent the shape has a new place in the world, so geometry worked out before
        // that no longer counts.
        b.shape->InvalidateGeometry();
        b.owner = std::move(g);
    }
    else
    {
        b.owner = std::move(s);
    }
    return b;
}

struct Expect
{
    int kind = 0;
    Point2 pos;
    int index = -1;
    bool self = false; // the candidate names the shape
};
using ExpectList = QList<Expect>;

// Centres, vertices and midpoints are expected without a shape and with index -1.
Expect Pt(int kind, float x, float y)
{
    return Expect{kind, Point2(x, y), -1, false};
}

// An edge candidate is expected to name its shape and the index of the outline piece it lies on.
Expect Edge(float x, float y, int index)
{
    return Expect{SnapKind_Edge, Point2(x, y), index, true};
}

// Compares candidates after `skip` leading ones with the expectation.
QString Mismatch(const SnapList& got, qsizetype skip, const ExpectList& want, const Shape* shape, float tol)
{
    // The whole list is written out first, so that either failure message can show everything that
    // was found.
    QString all;
    for (qsizetype i = skip; i < got.size(); ++i)
        all += QString(" [%1 %2 %3]").arg(got[i].kind).arg(PointText(got[i].pos)).arg(got[i].index);
    if (got.size() - skip != want.size())
        return QString("%1 candidates, expected %2:%3").arg(got.size() - skip).arg(want.size()).arg(all);
    for (qsizetype i = 0; i < want.size(); ++i)
    {
        const SnapCandidate& c = got[skip + i];
        const Expect& e = want[i];
        // The tolerance applies to x and y separately and not to the distance. The value field
        // must be exactly 1e26f for each new candidate.
        if (c.kind != e.kind || c.index != e.index || std::fabs(c.pos.x - e.pos.x) > tol ||
            std::fabs(c.pos.y - e.pos.y) > tol || c.shape != (e.self ? shape : nullptr) || c.value != 1e26f)
            return QString("candidate %1 differs:%2").arg(i).arg(all);
    }
    return QString();
}
} // namespace

// Lets addColumn and QFETCH carry these types through QVariant. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(ShapeSetup)
Q_DECLARE_METATYPE(ExpectList)
Q_DECLARE_METATYPE(Rect2)

class TestHitTest : public QObject
{
    Q_OBJECT

private slots:
    void snapCandidates_data();
    void snapCandidates();
    void ellipseEdgesWhenPointsSuppressed();
    void everyCornerAndChordMidpoint_data();
    void everyCornerAndChordMidpoint();

    void hitTest_data();
    void hitTest();
    void hitTestFillsDetails();
    void intersectsRect_data();
    void intersectsRect();
    void hiddenLayer_data();
    void hiddenLayer();

    void groupPassesToChildren();
};

void TestHitTest::snapCandidates_data()
{
    QTest::addColumn<ShapeSetup>("setup");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<Point2>("pt");
    QTest::addColumn<float>("range");
    QTest::addColumn<int>("mask");
    QTest::addColumn<ExpectList>("expected");
    QTest::addColumn<float>("tol");

    const ShapeSetup rect{ShapeType_Rect, 5, 3, 0, XForm(), false};
    ShapeSetup rounded = rect;
    rounded.extra = 2;
    const ShapeSetup ellipse{ShapeType_Ellipse, 10, 5, 0, XForm(), false};
    const ShapeSetup hexagon{ShapeType_Polygon, 10, 10, 6, XForm(), false};
    const ShapeSetup star{ShapeType_Star, 10, 10, 0, XForm(), false};
    const float r2 = float(std::sqrt(0.5));
    // Height of the hexagon's top side: its corners lie on a circle of radius 10, the first at (5,
    // 8.66).
    const float h = 8.660254f; // 10 cos 30

    // The side itself is just as near as its midpoint, yet no edge is expected: a vertex or
    // midpoint in range keeps edges out of the list.
    QTest::newRow("rect: side midpoint only")
        << rect << false << Point2(5.5f, 0) << 1.0f << 0 << ExpectList{Pt(SnapKind_Midpoint, 5, 0)} << 1e-6f;
    // The midpoint (5, 0) is exactly 1 away. The comparison is strict, which is also why range 0
    // finds nothing even right on the point.
    QTest::newRow("rect: exactly at the range offers nothing")
        << rect << false << Point2(6, 0) << 1.0f << 0 << ExpectList{} << 1e-6f;
    QTest::newRow("rect: range 0") << rect << false << Point2(5, 0) << 0.0f << 0 << ExpectList{} << 1e-6f;
    // The midpoint (5, 0) is 0.94 away and would win, so it has to be switched off before the side
    // shows itself at (5, 0.8).
    QTest::newRow("rect: edge once midpoints are off")
        << rect << false << Point2(5.5f, 0.8f) << 1.0f << int(SnapFlag_NoMidpoint)
        << ExpectList{Edge(5, 0.8f, 3)} << 1e-5f;
    QTest::newRow("rect: no edge when edges are off")
        << rect << false << Point2(5.5f, 0.8f) << 1.0f << int(SnapFlag_NoMidpoint | SnapFlag_NoEdge)
        << ExpectList{} << 1e-5f;
    QTest::newRow("rect: centre, edges far")
        << rect << false << Point2(0.3f, 0) << 1.0f << 0 << ExpectList{Pt(SnapKind_Center, 0, 0)} << 1e-6f;
    QTest::newRow("rect: centre suppressed")
        << rect << false << Point2(0.3f, 0) << 1.0f << int(SnapFlag_NoCenter) << ExpectList{} << 1e-6f;
    // The centre comes first, then the points in this fixed order. It does not run round the
    // outline: after the corner (5, -3) comes the midpoint (0, 3) and not (5, 0).
    QTest::newRow("rect: order, corners and midpoints interleaved")
        << rect << false << Point2(0, 0) << 100.0f << 0
        << ExpectList{Pt(SnapKind_Center, 0, 0),    Pt(SnapKind_Vertex, -5, -3), Pt(SnapKind_Midpoint, 0, -3),
                      Pt(SnapKind_Vertex, 5, -3),   Pt(SnapKind_Midpoint, 0, 3), Pt(SnapKind_Vertex, -5, 3),
                      Pt(SnapKind_Midpoint, -5, 0), Pt(SnapKind_Vertex, 5, 3),   Pt(SnapKind_Midpoint, 5, 0)}
        << 1e-6f;
    QTest::newRow("locked rect, skip-locked set")
        << rect << true << Point2(5.5f, 0) << 1.0f << int(SnapFlag_SkipLocked) << ExpectList{} << 1e-6f;
    QTest::newRow("locked rect, skip-locked clear")
        << rect << true << Point2(5.5f, 0) << 1.0f << 0 << ExpectList{Pt(SnapKind_Midpoint, 5, 0)} << 1e-6f;
    QTest::newRow("unlocked rect, skip-locked set")
        << rect << false << Point2(5.5f, 0) << 1.0f << int(SnapFlag_SkipLocked)
        << ExpectList{Pt(SnapKind_Midpoint, 5, 0)} << 1e-6f;
    // The rounding cuts this corner off, so the point offered is not on the outline. HitTest
    // treats the same place as a miss.
    QTest::newRow("rounded rect offers the sharp corner")
        << rounded << false << Point2(5.2f, 3.2f) << 1.0f << 0 << ExpectList{Pt(SnapKind_Vertex, 5, 3)}
        << 1e-6f;
    // Arc around (3, 1) with radius 2: the nearest point lies at 45 degrees.
    QTest::newRow("rounded rect edge on the corner arc")
        << rounded << false << Point2(4.6f, 2.6f) << 1.0f << int(SnapFlag_NoVertex)
        << ExpectList{Edge(3 + 2 * r2, 1 + 2 * r2, 5)} << 2e-3f;
    // A quarter turn takes the local midpoint (5, 0) to (0, 5), and the move by (20, 0) then takes
    // it to (20, 5).
    QTest::newRow("rect moved and turned")
        << ShapeSetup{ShapeType_Rect, 5, 3, 0, Rotation(90, 20, 0), false} << false << Point2(20.2f, 5.1f) << 0.5f
        << 0 << ExpectList{Pt(SnapKind_Midpoint, 20, 5)} << 1e-5f;

    QTest::newRow("ellipse: quadrant point, no edge") << ellipse << false << Point2(0.1f, -5) << 1.0f << 0
                                                      << ExpectList{Pt(SnapKind_Vertex, 0, -5)} << 1e-6f;
    // The 45 degrees are the parameter of the ellipse and not the angle seen from the centre: (10
    // cos 45, 5 sin 45) = (7.07, 3.54), which is seen at about 27 degrees.
    QTest::newRow("ellipse: 45-degree point") << ellipse << false << Point2(7.1f, 3.5f) << 0.5f << 0
                                              << ExpectList{Pt(SnapKind_Midpoint, 10 * r2, 5 * r2)} << 1e-5f;
    QTest::newRow("ellipse: order, vertices before midpoints")
        << ellipse << false << Point2(0, 0) << 100.0f << 0
        << ExpectList{Pt(SnapKind_Center, 0, 0),
                      Pt(SnapKind_Vertex, 0, -5),
                      Pt(SnapKind_Vertex, 0, 5),
                      Pt(SnapKind_Vertex, -10, 0),
                      Pt(SnapKind_Vertex, 10, 0),
                      Pt(SnapKind_Midpoint, -10 * r2, -5 * r2),
                      Pt(SnapKind_Midpoint, -10 * r2, 5 * r2),
                      Pt(SnapKind_Midpoint, 10 * r2, 5 * r2),
                      Pt(SnapKind_Midpoint, 10 * r2, -5 * r2)}
        << 1e-5f;
    // Turned a quarter and moved: local (0, -5) lands on (105, 50).
    QTest::newRow("ellipse follows its transform")
        << ShapeSetup{ShapeType_Ellipse, 10, 5, 0, Rotation(90, 100, 50), false} << false << Point2(105.2f, 50)
        << 1.0f << 0 << ExpectList{Pt(SnapKind_Vertex, 105, 50)} << 1e-5f;
    // The group moves by (100, 45) and the shape by (0, 5), so the centre is at (100, 50) and the
    // right vertex at (110, 50).
    QTest::newRow("ellipse in a group")
        << ShapeSetup{ShapeType_Ellipse, 10, 5, 0, XForm::FromTranslation(Point2(0, 5)), true} << false
        << Point2(110.3f, 50) << 1.0f << 0 << ExpectList{Pt(SnapKind_Vertex, 110, 50)} << 1e-5f;

    QTest::newRow("hexagon: first corner") << hexagon << false << Point2(5.3f, 8.5f) << 0.5f << 0
                                           << ExpectList{Pt(SnapKind_Vertex, 5, h)} << 1e-5f;
    QTest::newRow("hexagon: top side midpoint")
        << hexagon << false << Point2(0, 9) << 0.5f << 0 << ExpectList{Pt(SnapKind_Midpoint, 0, h)} << 1e-5f;
    // The midpoint (0, 8.66) is 1.06 away and out of range, so the edge is offered. Index 5 is the
    // closing side, from the last corner back to the first.
    QTest::newRow("hexagon: top side edge")
        << hexagon << false << Point2(1, 9) << 0.5f << 0 << ExpectList{Edge(1, h, 5)} << 1e-5f;
    // The point is projected onto side 0, from (5, 8.66) to (10, 0). Side 5 ends at the corner,
    // 0.34 away and also in range, yet it is not expected to add a second edge.
    QTest::newRow("hexagon: vertices off")
        << hexagon << false << Point2(5.3f, 8.5f) << 0.5f << int(SnapFlag_NoVertex)
        << ExpectList{Edge(5.144392f, 8.410159f, 0)} << 1e-4f;
    // The valley lies at radius 4, 36 degrees from the tip at (0, -10): 4 sin 36 = 2.351 and 4 cos
    // 36 = 3.236.
    QTest::newRow("star: valley") << star << false << Point2(2.4f, -3.2f) << 0.3f << 0
                                  << ExpectList{Pt(SnapKind_Vertex, 2.3511410f, -3.2360680f)} << 1e-5f;
    // This tip lies at radius 7, again 36 degrees from (0, -10): 7 sin 36 = 4.114 and 7 cos 36 =
    // 5.663.
    QTest::newRow("dual star: secondary tip")
        << ShapeSetup{ShapeType_DualStar, 10, 10, 0, XForm(), false} << false << Point2(4.2f, -5.6f) << 0.3f << 0
        << ExpectList{Pt(SnapKind_Vertex, 4.1144967f, -5.6631190f)} << 1e-5f;
    // Chord from the tip (0, -10) to the valley (2.35, -3.24), its middle
    // pushed 0.2 off the chord: the edge point lies on the chord, not the curve.
    QTest::newRow("bulged star snaps to the chord")
        << ShapeSetup{ShapeType_Star, 10, 10, 0.5f, XForm(), false} << false << Point2(1.3644833f, -6.6836979f)
        << 0.3f << int(SnapFlag_NoVertex | SnapFlag_NoMidpoint)
        << ExpectList{Edge(1.1755705f, -6.6180340f, 0)} << 1e-4f;
}

void TestHitTest::snapCandidates()
{
    QFETCH(ShapeSetup, setup);
    QFETCH(bool, locked);
    QFETCH(Point2, pt);
    QFETCH(float, range);
    QFETCH(int, mask);
    QFETCH(ExpectList, expected);
    QFETCH(float, tol);

    Built b = Build(setup);
    b.shape->SetFlag(Shape::Locked, locked);
    // What the list already holds stays, untouched, in front.
    SnapList list{SnapCandidate{Point2(-1, -1), 99, 7, nullptr, 3.0f}};
    // Bits the calling tool keeps for itself change nothing.
    b.shape->CollectSnapPoints(pt, range, list, mask | 0x0001 | 0x0100);
    QVERIFY(!list.isEmpty());
    QCOMPARE(list[0].kind, 99);
    QCOMPARE(list[0].value, 3.0f);
    // Skips the marker and compares the rest.
    const QString problem = Mismatch(list, 1, expected, b.shape, tol);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestHitTest::ellipseEdgesWhenPointsSuppressed()
{
    EllipseShape e;
    e.Rx = 10;
    e.Ry = 5;
    const Point2 pt(0.1f, -5);
    SnapList list;
    // Vertices and midpoints are both switched off, since (0, -5) is only 0.1 away and would keep
    // the edges out.
    e.CollectSnapPoints(pt, 1, list, SnapFlag_NoVertex | SnapFlag_NoMidpoint);
    // One on each quarter arc meeting at (0, -5): primitive 0 runs from (10, 0)
    // to (0, -5), primitive 1 on to (-10, 0).
    QCOMPARE(list.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const SnapCandidate& c = list[i];
        QCOMPARE(c.kind, qint32(SnapKind_Edge));
        QCOMPARE(c.index, i);
        QVERIFY(c.shape == &e);
        // The left side of the ellipse equation, which is 1 on the curve, so this measures how far
        // the point is off the outline.
        const double f = std::pow(c.pos.x / 10.0, 2) + std::pow(c.pos.y / 5.0, 2);
        QVERIFY2(std::fabs(f - 1) < 1e-3, qPrintable(PointText(c.pos)));
        QVERIFY((c.pos - pt).Length() < 1);
    }
    // The first arc has a point almost straight at x = 0.1. The second begins at (0, -5) and leads
    // away to the left, so its nearest point is that end or just past it.
    QVERIFY2(list[0].pos.x > 0.05f && list[0].pos.x < 0.15f, qPrintable(PointText(list[0].pos)));
    QVERIFY2(list[1].pos.x <= 0.0f && list[1].pos.x > -0.01f, qPrintable(PointText(list[1].pos)));

    // With edges off too, nothing.
    list.clear();
    e.CollectSnapPoints(pt, 1, list, SnapFlag_NoVertex | SnapFlag_NoMidpoint | SnapFlag_NoEdge);
    QVERIFY(list.isEmpty());
}

void TestHitTest::everyCornerAndChordMidpoint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("bulge");
    QTest::addColumn<int>("corners");
    QTest::newRow("hexagon") << int(ShapeType_Polygon) << 0.0f << 6;
    // Five tips and five valleys.
    QTest::newRow("star") << int(ShapeType_Star) << 0.0f << 10;
    QTest::newRow("bulged star") << int(ShapeType_Star) << 0.7f << 10;
    QTest::newRow("dual star") << int(ShapeType_DualStar) << 0.0f << 20;
}

void TestHitTest::everyCornerAndChordMidpoint()
{
    QFETCH(int, type);
    QFETCH(float, bulge);
    QFETCH(int, corners);
    const XForm xf = Rotation(15, -4, 9);
    // The frame is 10 x 6 and not round, so that mixed up half sizes would show. The last
    // parameter means sides for the polygon and bulge for the stars.
    Built b = Build(ShapeSetup{type, 10, 6, type == ShapeType_Polygon ? 6.0f : bulge, xf, false});
    SnapList list;
    // Asked at the shape's centre with a range far beyond its size, so every point is offered.
    b.shape->CollectSnapPoints(xf.Map(Point2(0, 0)), 1000, list, 0);
    // One centre, then a vertex and a midpoint for each corner: 1 + 2 x 10 = 21 for a star.
    QCOMPARE(list.size(), 1 + 2 * corners);
    QCOMPARE(list[0].kind, qint32(SnapKind_Center));
    QVERIFY(std::fabs(list[0].pos.x + 4) < 1e-5f && std::fabs(list[0].pos.y - 9) < 1e-5f);
    // The corners lie on the ellipse of the frame (valleys inside it); each
    // midpoint halves the straight chord to the next corner.
    for (int i = 0; i < corners; ++i)
    {
        const SnapCandidate& v = list[1 + 2 * i];
        const SnapCandidate& m = list[2 + 2 * i];
        // Unlike the rectangle's list, this one runs round the outline, so the next corner is two
        // entries on; the remainder closes the ring from the last corner to the first.
        const SnapCandidate& next = list[1 + 2 * ((i + 1) % corners)];
        QCOMPARE(v.kind, qint32(SnapKind_Vertex));
        QCOMPARE(m.kind, qint32(SnapKind_Midpoint));
        QVERIFY(v.shape == nullptr && v.index == -1 && m.shape == nullptr && m.index == -1);
        // Taken back to local coordinates, where the ellipse equation of the frame has no turn or
        // shift in it.
        const Point2 local = xf.Inverted().Map(v.pos);
        const double f = std::pow(local.x / 10.0, 2) + std::pow(local.y / 6.0, 2);
        QVERIFY2(f < 1 + 1e-4, qPrintable(PointText(local)));
        // Corner 0 is a tip and lies on the ellipse in every row. For a polygon all corners do,
        // while a star's valleys lie inside.
        if (i == 0 || type == ShapeType_Polygon)
            QVERIFY2(std::fabs(f - 1) < 1e-4, qPrintable(PointText(local)));
        const Point2 mid = (v.pos + next.pos) * 0.5f;
        // This holds for the bulged star too: the midpoint belongs to the straight chord, not to
        // the curved side.
        QVERIFY2((m.pos - mid).Length() < 1e-4f, qPrintable(PointText(m.pos) + PointText(mid)));
    }
}

void TestHitTest::hitTest_data()
{
    QTest::addColumn<ShapeSetup>("setup");
    QTest::addColumn<Point2>("pt");
    QTest::addColumn<float>("tol");
    QTest::addColumn<bool>("hit");

    const ShapeSetup moved{ShapeType_Rect, 5, 3, 0, XForm::FromTranslation(Point2(100, 0)), false};
    QTest::newRow("rect: near the right side") << moved << Point2(105.5f, 0) << 1.0f << true;
    // The side is at x = 105, exactly 1 away. As with the snap range, the comparison is strict.
    QTest::newRow("rect: exactly at the tolerance") << moved << Point2(106, 0) << 1.0f << false;
    // The nearest side is 3 away. A point inside the shape is no hit unless it is near the
    // outline.
    QTest::newRow("rect: inside, far from every side") << moved << Point2(100, 0) << 1.0f << false;
    QTest::newRow("rect: where it would be unmoved") << moved << Point2(5, 0) << 1.0f << false;
    QTest::newRow("rect: near the top, inside") << moved << Point2(102, 2.5f) << 1.0f << true;

    const ShapeSetup rounded{ShapeType_Rect, 5, 3, 2, XForm(), false};
    // The arc around (3, 1) with radius 2 passes 0.83 from the sharp corner.
    QTest::newRow("rounded rect: the cut-off corner misses") << rounded << Point2(5, 3) << 0.3f << false;
    QTest::newRow("rounded rect: on the arc") << rounded << Point2(4.4142f, 2.4142f) << 0.05f << true;

    // Turned a quarter: the ellipse stands 10 tall and 20 high around (100, 50).
    const ShapeSetup turned{ShapeType_Ellipse, 10, 5, 0, Rotation(90, 100, 50), false};
    QTest::newRow("ellipse turned: side") << turned << Point2(105.5f, 50) << 1.0f << true;
    QTest::newRow("ellipse turned: top") << turned << Point2(100, 60.5f) << 1.0f << true;
    // Without the turn the ellipse would reach x = 110; turned, it ends at 105, so the point is 5
    // away.
    QTest::newRow("ellipse turned: unturned side misses") << turned << Point2(110, 50) << 1.0f << false;
    QTest::newRow("ellipse turned: centre misses") << turned << Point2(100, 50) << 1.0f << false;
    const ShapeSetup grouped{ShapeType_Ellipse, 10, 5, 0, XForm::FromTranslation(Point2(0, 5)), true};
    QTest::newRow("ellipse in a group: side") << grouped << Point2(110.5f, 50) << 1.0f << true;
    QTest::newRow("ellipse in a group: local place misses") << grouped << Point2(10.5f, 5) << 1.0f << false;

    const ShapeSetup hexagon{ShapeType_Polygon, 10, 10, 6, XForm(), false};
    QTest::newRow("hexagon: top side") << hexagon << Point2(0, 8.96f) << 0.5f << true;
    QTest::newRow("hexagon: centre") << hexagon << Point2(0, 0) << 0.5f << false;
    QTest::newRow("star: valley") << ShapeSetup{ShapeType_Star, 10, 10, 0, XForm(), false} << Point2(2.4f, -3.2f)
                                  << 0.2f << true;
    // The point lies within the star's bounds but more than 4 from the nearest side, so testing
    // the bounds alone would give a false hit.
    QTest::newRow("star: between two tips, outside")
        << ShapeSetup{ShapeType_Star, 10, 10, 0, XForm(), false} << Point2(5.5f, -7.5f) << 0.5f << false;
}

void TestHitTest::hitTest()
{
    QFETCH(ShapeSetup, setup);
    QFETCH(Point2, pt);
    QFETCH(float, tol);
    QFETCH(bool, hit);
    Built b = Build(setup);
    // The details pointer may be null when the caller wants just the answer. The last argument
    // decides whether shapes on a hidden layer count, as hiddenLayer shows.
    QCOMPARE(b.shape->HitTest(pt, tol, nullptr, false), hit);
    // The outline was given the shape's world transform for the test.
    PathShape* path = b.shape->GetPath();
    QVERIFY(path && path != b.shape);
    // This holds after a miss as well as after a hit. The rows in a group are the telling ones,
    // since there the world and the local transform differ: (100, 50) against (0, 5).
    QCOMPARE(path->transform, b.shape->GetWorldTransform());
    // A later change of the shape brings it back to the local transform.
    b.shape->Translate(Point2(0, 0));
    QCOMPARE(path->transform, b.shape->transform);
}

void TestHitTest::hitTestFillsDetails()
{
    RectShape rect;
    rect.HalfWidth = 5;
    rect.HalfHeight = 3;
    HitDetails details;
    QVERIFY(rect.HitTest(Point2(5.2f, 0), 0.5f, &details, false));
    // The hit names the outline path inside the rectangle and not the RectShape, so a caller that
    // compares with the shape itself finds no match.
    QVERIFY(details.shape == rect.GetPath());
}

void TestHitTest::intersectsRect_data()
{
    QTest::addColumn<ShapeSetup>("setup");
    QTest::addColumn<Rect2>("rect");
    QTest::addColumn<bool>("meets");
    const ShapeSetup ellipse{ShapeType_Ellipse, 10, 5, 0, XForm(), false};
    const ShapeSetup moved{ShapeType_Ellipse, 10, 5, 0, XForm::FromTranslation(Point2(100, 0)), false};
    // Arguments are x, y, width, height: this box spans x from 8 to 12 and so contains the vertex
    // (10, 0).
    QTest::newRow("across the edge") << ellipse << Rect2(8, -1, 4, 2) << true;
    // Being inside the ellipse is not enough; the box has to meet the outline.
    QTest::newRow("inside, touching nothing") << ellipse << Rect2(-2, -1, 4, 2) << false;
    QTest::newRow("far away") << ellipse << Rect2(20, 20, 1, 1) << false;
    // The outline crosses no side of this box but lies wholly within it, which counts as meeting.
    QTest::newRow("around all of it") << ellipse << Rect2(-20, -20, 40, 40) << true;
    QTest::newRow("moved: old place") << moved << Rect2(8, -1, 4, 2) << false;
    QTest::newRow("moved: new place") << moved << Rect2(108, -1, 4, 2) << true;
    QTest::newRow("hexagon: across a side")
        << ShapeSetup{ShapeType_Polygon, 10, 10, 6, XForm(), false} << Rect2(-1, 8, 2, 2) << true;
    // The box lies within the star's bounds but outside its outline, so comparing bounds would not
    // be enough.
    QTest::newRow("star: in a valley's notch")
        << ShapeSetup{ShapeType_Star, 10, 10, 0, XForm(), false} << Rect2(5, -8, 1, 1) << false;
}

void TestHitTest::intersectsRect()
{
    QFETCH(ShapeSetup, setup);
    QFETCH(Rect2, rect);
    QFETCH(bool, meets);
    Built b = Build(setup);
    QCOMPARE(b.shape->IntersectsRect(rect, false), meets);
    // Just as HitTest does, this leaves the outline at the world transform.
    QCOMPARE(b.shape->GetPath()->transform, b.shape->GetWorldTransform());
}

void TestHitTest::hiddenLayer_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("ellipse") << int(ShapeType_Ellipse);
    QTest::newRow("rect") << int(ShapeType_Rect);
    QTest::newRow("polygon") << int(ShapeType_Polygon);
    QTest::newRow("star") << int(ShapeType_Star);
    QTest::newRow("dual star") << int(ShapeType_DualStar);
}

void TestHitTest::hiddenLayer()
{
    QFETCH(int, type);
    // Declared before the shape that points to it, so it is destroyed after that shape.
    CutSetting layer;
    layer.hide = true;
    Built b = Build(ShapeSetup{type, 10, 10, type == ShapeType_Polygon ? 6.0f : 0.0f, XForm(), false});
    b.shape->layer = &layer;
    // At the outline's first vertex, which every class has.
    const Point2 v = b.shape->GetPath()->Vertex(0).Pos();
    const Rect2 around(v.x - 0.5f, v.y - 0.5f, 1, 1);
    // The point lies right on the outline, so the hidden layer is the one reason left for a miss.
    QVERIFY(!b.shape->HitTest(v, 0.5f, nullptr, false));
    QVERIFY(!b.shape->IntersectsRect(around, false));
    // With the last argument true the hidden layer is ignored.
    QVERIFY(b.shape->HitTest(v, 0.5f, nullptr, true));
    QVERIFY(b.shape->IntersectsRect(around, true));
    // The flag is looked at on every call: showing the layer again takes effect without touching
    // the shape.
    layer.hide = false;
    QVERIFY(b.shape->HitTest(v, 0.5f, nullptr, false));
    QVERIFY(b.shape->IntersectsRect(around, false));
}

void TestHitTest::groupPassesToChildren()
{
    GroupShape group;
    auto* rect = new RectShape;
    rect->HalfWidth = 5;
    rect->HalfHeight = 3;
    auto* ellipse = new EllipseShape;
    ellipse->Rx = 2;
    ellipse->Ry = 2;
    ellipse->SetTransform(XForm::FromTranslation(Point2(20, 0)));
    // The group takes ownership of both children, so neither is deleted here.
    group.AddChild(rect, true);
    group.AddChild(ellipse, true);
    // Set after the children joined, and it still has to move them: the rectangle's right side
    // comes to (5, 10), the ellipse's centre to (20, 10).
    group.SetTransform(XForm::FromTranslation(Point2(0, 10)));

    QVERIFY(group.HitTest(Point2(5.2f, 10), 0.5f, nullptr, false));
    QVERIFY(group.HitTest(Point2(22.2f, 10), 0.5f, nullptr, false));
    // The centre of the ellipse is 2 away from its outline. Lying within the group's bounds does
    // not make it a hit.
    QVERIFY(!group.HitTest(Point2(20, 10), 0.5f, nullptr, false));
    QVERIFY(group.IntersectsRect(Rect2(21, 9, 2, 2), false));

    SnapList list;
    group.CollectSnapPoints(Point2(22.2f, 10), 0.5f, list, 0);
    // The one candidate is the ellipse's right vertex, (2, 0) + (20, 0) + (0, 10) = (22, 10). The
    // group adds no point of its own.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].kind, qint32(SnapKind_Vertex));
    QVERIFY(std::fabs(list[0].pos.x - 22) < 1e-5f && std::fabs(list[0].pos.y - 10) < 1e-5f);

    list.clear();
    // With this bit a group offers nothing, its children's points included.
    group.CollectSnapPoints(Point2(22.2f, 10), 0.5f, list, SnapFlag_NoGroups);
    QVERIFY(list.isEmpty());
    group.SetFlag(Shape::Locked);
    // The flag was set on the group, and that is enough to keep the children's points out as well.
    group.CollectSnapPoints(Point2(22.2f, 10), 0.5f, list, SnapFlag_SkipLocked);
    QVERIFY(list.isEmpty());
    // The lock by itself does not prevent snapping; it counts when the caller asks to skip locked
    // shapes.
    group.CollectSnapPoints(Point2(22.2f, 10), 0.5f, list, 0);
    QCOMPARE(list.size(), 1);
}

QTEST_GUILESS_MAIN(TestHitTest)
#include "tst_hittest.moc"
