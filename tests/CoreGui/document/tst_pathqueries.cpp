/*
 * Checks the geometric questions a PathShape answers: whether it contains a point or another path,
 * how another shape cuts it in two, whether two paths are duplicates and which way an edge faces.
 * Small builder functions make squares, polygons, open lines and circles of cubics, and the test
 * slots hand these to the query under test. Point containment is also compared with QPainterPath
 * on random points, using outlines flattened as the ray test flattens them. The split tests take
 * ownership of new pieces through unique_ptrs, and two of them compare the live shape count to
 * catch leaks.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "support/PathFixtures.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
constexpr float Pi = 3.14159265f;

using PathPtr = std::unique_ptr<PathShape>;

// Appends a closed contour of lines through the points.
void AddPolygon(PathShape& path, const QList<Point2>& points)
{
    const qint32 first = qint32(path.verts.Count());
    for (const Point2& p : points)
        path.verts.Append(PathVertex(p));
    const qint32 n = qint32(points.size());
    for (qint32 i = 0; i < n; ++i)
        path.prims.Append(PathPrim(PrimType_Line, first + i, first + (i + 1) % n));
}

PathPtr Polygon(const QList<Point2>& points)
{
    return PathPtr(MakePolyline(points, true));
}

PathPtr OpenLines(const QList<Point2>& points)
{
    return PathPtr(MakePolyline(points, false));
}

PathPtr Square(float x0, float y0, float size)
{
    return PathPtr(MakeSquare(x0, y0, size));
}

// Closed circle of four cubics (counter-clockwise from angle a0).
void AddCircle(PathShape& path, const Point2& c, float r, float a0 = 0.0f)
{
    CurvePointList pts;
    // The arc is read back as groups of four control points, one group per quarter, so the full
    // turn has to yield four groups for the loop below.
    AppendArcAsBeziers(c, r, a0, a0 + 2 * Pi, pts);
    const qint32 first = qint32(path.verts.Count());
    for (int k = 0; k < 4; ++k)
    {
        // A vertex takes its outgoing handle from its own quarter and its incoming handle from the
        // quarter before; for k = 0 that is quarter 3, index 3 * 4 + 2 = 14. The end point of a
        // quarter is dropped because the next vertex stands there. The last quarter ends on the
        // first vertex by index, so rounding in the arc cannot leave a gap.
        const Point2 in = pts[((k + 3) % 4) * 4 + 2];
        path.verts.Append(PathVertex(pts[k * 4], pts[k * 4 + 1], in));
    }
    for (qint32 k = 0; k < 4; ++k)
        path.prims.Append(PathPrim(PrimType_Bezier, first + k, first + (k + 1) % 4));
}

PathPtr Circle(const Point2& c, float r)
{
    auto path = std::make_unique<PathShape>();
    AddCircle(*path, c, r);
    return path;
}

// The corners run counter-clockwise from angle 0, so the first one lies at c + (r, 0). Reversed
// turns such a polygon clockwise.
PathPtr RegularPolygon(const Point2& c, float r, int n)
{
    QList<Point2> pts;
    for (int i = 0; i < n; ++i)
        pts.append(c + Point2(std::cos(2 * Pi * i / n), std::sin(2 * Pi * i / n)) * r);
    return Polygon(pts);
}

// World polylines of every primitive, flattened the way containment does.
QList<CurvePointList> WorldPolylines(PathShape& path)
{
    // The control points are mapped before flattening, so the tolerance of 0.1 is measured in
    // world units whatever the scale of the path or its group. An affine map of the control points
    // maps the curve itself, so the shape stays exact.
    const XForm w = path.GetWorldTransform();
    QList<CurvePointList> out;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        CurvePointList poly;
        Point2 c[4];
        if (path.GetPrimBezier(i, c))
        {
            FlattenBezier(w.Map(c[0]), w.Map(c[1]), w.Map(c[2]), w.Map(c[3]), 0.1f, poly);
        }
        else
        {
            const PathPrim& p = path.Prim(i);
            poly = {w.Map(path.Vertex(p.start).Pos()), w.Map(path.Vertex(p.end).Pos())};
        }
        out.append(poly);
    }
    return out;
}

QPainterPath ToPainterPath(PathShape& path)
{
    QPainterPath qp;
    // Odd-even filling makes a contour within a contour a hole, whichever way the two are traced.
    qp.setFillRule(Qt::OddEvenFill);
    const QList<CurvePointList> polys = WorldPolylines(path);
    for (qsizetype i = 0; i < polys.size(); ++i)
    {
        // A new contour begins where a primitive does not start on the vertex the previous one
        // ended on. In the square with a hole, primitive 3 ends on vertex 0 and primitive 4 starts
        // on vertex 4, so moveTo runs. Within a contour the first point is the current position
        // already, which is why the inner loop starts at 1.
        const bool continues = i > 0 && path.Prim(i).start == path.Prim(i - 1).end;
        if (!continues)
            qp.moveTo(polys[i][0].ToQPointF());
        for (qsizetype k = 1; k < polys[i].size(); ++k)
            qp.lineTo(polys[i][k].ToQPointF());
    }
    return qp;
}

// Projects p on each segment, clamps the foot to the segment's ends and keeps the shortest
// distance. For the segment (0,0)-(10,0) and p = (12,0), t is 1.2, becomes 1 and gives the
// distance 2. Without segments the result stays 1e30.
double DistanceToPolylines(const QPointF& p, const QList<CurvePointList>& polys)
{
    double best = 1e30;
    for (const CurvePointList& poly : polys)
    {
        for (qsizetype k = 1; k < poly.size(); ++k)
        {
            const QPointF a = poly[k - 1].ToQPointF();
            const QPointF b = poly[k].ToQPointF();
            const QPointF ab = b - a;
            const double l2 = QPointF::dotProduct(ab, ab);
            // A segment of length zero would divide by zero, so it is treated as its start point.
            double t = l2 > 0 ? QPointF::dotProduct(p - a, ab) / l2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, LengthOf(p - (a + ab * t)));
        }
    }
    return best;
}

// The same path traced the other way: primitives reversed, handles swapped.
PathPtr Reversed(const PathShape& path)
{
    auto out = std::make_unique<PathShape>();
    for (qsizetype i = 0; i < path.VertexCount(); ++i)
    {
        const PathVertex& v = path.Vertex(i);
        // A cubic uses the outgoing handle of its start and the incoming handle of its end. Once
        // start and end change places, the handles have to change too, or the curve would bend
        // differently. The vertices keep their numbers.
        out->verts.Append(PathVertex(v.Pos(), v.InHandle(), v.OutHandle()));
    }
    for (qsizetype i = path.PrimCount() - 1; i >= 0; --i)
    {
        const PathPrim& p = path.Prim(i);
        out->prims.Append(PathPrim(p.type, p.end, p.start));
    }
    return out;
}

// Moves the start of the primitive list on by k and leaves the vertex numbers alone: with four
// primitives and k = 1 the order is 1, 2, 3, 0. Only the two lists are copied, not the transform
// or other fields, and k = 0 gives a plain copy of the geometry.
PathPtr Rotated(const PathShape& path, qsizetype k)
{
    auto out = std::make_unique<PathShape>();
    out->verts = path.verts;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        out->prims.Append(path.Prim((i + k) % path.PrimCount()));
    return out;
}

// The start and end of every primitive, for comparing pieces.
QList<QPair<Point2, Point2>> Segments(PathShape& path)
{
    // The positions are in the path's own coordinates; the transform is not applied.
    QList<QPair<Point2, Point2>> out;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        out.append({path.Vertex(path.Prim(i).start).Pos(), path.Vertex(path.Prim(i).end).Pos()});
    return out;
}

bool Near(const Point2& a, const Point2& b, float tol = 1e-4f)
{
    return (a - b).Length() <= tol;
}
} // namespace

// Qt Test calls the private slots as tests and feeds a test from the slot of the same name ending
// in _data, with one call per row.
class TestPathQueries : public QObject
{
    Q_OBJECT

private slots:
    void containsPointMatchesPainterPath_data();
    void containsPointMatchesPainterPath();
    void containsPointEdgeCases_data();
    void containsPointEdgeCases();
    void containsPointUsesFixedFlattening();
    void containsPointEmptyPath();
    void containsPath_data();
    void containsPath();
    void containsPathQuickAccept();
    void containsPolygon_data();
    void containsPolygon();
    void isAllLines();
    void liesInsideConvex_data();
    void liesInsideConvex();
    void splitLineThroughSquare();
    void splitCurveThroughSquare();
    void splitTouchAndWholeSides();
    void splitKeepsFrame();
    void duplicates_data();
    void duplicates();
    void edgeFaces();
};

void TestPathQueries::containsPointMatchesPainterPath_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("square with square hole") << 0;
    QTest::newRow("transformed circle in group") << 1;
    QTest::newRow("self-crossing star") << 2;
    QTest::newRow("ring of circles and concave polygon") << 3;
}

// Puts one of the outlines into a group, draws random points around it and demands the same answer
// from ContainsPoint as from QPainterPath.
void TestPathQueries::containsPointMatchesPainterPath()
{
    QFETCH(int, kind);
    GroupShape group;
    auto owned = std::make_unique<PathShape>();
    PathShape* path = owned.get();
    switch (kind)
    {
    case 0:
        AddPolygon(*path, {Point2(0, 0), Point2(20, 0), Point2(20, 20), Point2(0, 20)});
        AddPolygon(*path, {Point2(5, 5), Point2(15, 5), Point2(15, 15), Point2(5, 15)});
        break;
    case 1:
        AddCircle(*path, Point2(3, -2), 7.0f, 0.3f);
        // Path and group both have a transform here, so a ContainsPoint that skipped the group's
        // quarter turn, or applied the two in the wrong order, would disagree with the reference.
        path->transform = XForm(1.5f, 0.4f, -0.2f, 0.8f, 10, 5);
        group.transform = XForm(0, 1, -1, 0, -4, 2);
        break;
    case 2:
    {
        QList<Point2> star;
        // The angle step of 4 * Pi / 5 is 144 degrees, so the outline joins every second corner
        // and crosses itself. The middle is wound twice: the odd-even rule calls it outside, where
        // a non-zero rule would call it inside.
        for (int i = 0; i < 5; ++i)
            star.append(Point2(std::cos(4 * Pi * i / 5), std::sin(4 * Pi * i / 5)) * 12.0f);
        AddPolygon(*path, star);
        break;
    }
    default:
        // Going inwards, the ring between the radii 10 and 6 is inside, the space within radius 6
        // is outside and the polygon is inside again. The polygon's farthest corners lie about
        // 4.24 from the centre, so it does not touch the inner circle.
        AddCircle(*path, Point2(0, 0), 10.0f);
        AddCircle(*path, Point2(0, 0), 6.0f, 1.0f);
        AddPolygon(*path, {Point2(-3, -3), Point2(3, -3), Point2(0, 0), Point2(3, 3), Point2(-3, 3)});
        break;
    }
    // The group takes over the shape, while path remains usable as a plain pointer. This has to
    // come before the reference is built, because the world transform includes the parent's.
    group.AddChild(owned.release(), false);

    const QPainterPath reference = ToPainterPath(*path);
    const QList<CurvePointList> polys = WorldPolylines(*path);
    const Rect2 box = path->GetBounds();
    // A fixed seed per row repeats the same points on each run, so a reported mismatch can be
    // reproduced.
    QRandomGenerator rng(20240611u + quint32(kind));
    int tested = 0, inside = 0, mismatches = 0;
    while (tested < 4000)
    {
        // The box is widened by 2 on each side, so points beyond the bounds are drawn as well.
        const Point2 p(float(box.x - 2 + rng.generateDouble() * (box.width + 4)),
                       float(box.y - 2 + rng.generateDouble() * (box.height + 4)));
        // Points closer than 0.001 to the outline are drawn again instead of counted, since float
        // and double arithmetic may put them on different sides. The loop still judges 4000
        // points.
        if (DistanceToPolylines(p.ToQPointF(), polys) < 1e-3)
            continue;
        ++tested;
        const bool expected = reference.contains(p.ToQPointF());
        // Starts as true, so the check below fails if ContainsPoint leaves the flag unwritten.
        bool onEdge = true;
        const bool got = path->ContainsPoint(p, &onEdge);
        QVERIFY(!onEdge);
        inside += got ? 1 : 0;
        // Mismatches beyond the fifth are still counted, only no longer printed.
        if (got != expected && ++mismatches <= 5)
            qWarning() << "mismatch at" << p << "expected" << expected;
    }
    QCOMPARE(mismatches, 0);
    // Both answers must actually occur for the comparison to mean anything.
    QVERIFY(inside > 400 && inside < 3600);
}

void TestPathQueries::containsPointEdgeCases_data()
{
    QTest::addColumn<int>("shape"); // 0 square 0..10, 1 diamond, 2 open path
    QTest::addColumn<Point2>("point");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("onEdge");
    QTest::newRow("vertical edge") << 0 << Point2(10, 4) << true << true;
    QTest::newRow("horizontal edge") << 0 << Point2(3, 0) << true << true;
    QTest::newRow("corner") << 0 << Point2(0, 0) << true << true;
    QTest::newRow("just outside bounds") << 0 << Point2(-0.001f, 5) << false << false;
    QTest::newRow("inside") << 0 << Point2(5, 5) << true << false;
    // From (2,5) a ray towards +x runs exactly through the corner (10,5), where two edges meet.
    // That has to count as one crossing; counting both edges or neither would put the point
    // outside.
    QTest::newRow("ray through right vertex") << 1 << Point2(2, 5) << true << false;
    QTest::newRow("level with top vertex") << 1 << Point2(5, 9.5f) << true << false;
    QTest::newRow("lowest vertex") << 1 << Point2(5, 0) << true << true;
    // This is the exact middle of the edge from (5,0) to (10,5), and both coordinates are exact in
    // float.
    QTest::newRow("slanted edge") << 1 << Point2(7.5f, 2.5f) << true << true;
    QTest::newRow("outside in box corner") << 1 << Point2(1, 1) << false << false;
    // The path has a top, a left and a bottom side with the gap at x = 2. A closing edge there
    // would be crossed once by the ray from (1,1) and turn the answer to inside.
    QTest::newRow("open path counts no closing edge") << 2 << Point2(1, 1) << false << false;
}

void TestPathQueries::containsPointEdgeCases()
{
    QFETCH(int, shape);
    QFETCH(Point2, point);
    QFETCH(bool, inside);
    QFETCH(bool, onEdge);
    PathPtr path = shape == 0   ? Square(0, 0, 10)
                   : shape == 1 ? Polygon({Point2(5, 0), Point2(10, 5), Point2(5, 10), Point2(0, 5)})
                                : OpenLines({Point2(2, 2), Point2(0, 2), Point2(0, 0), Point2(2, 0)});
    // Starts as the opposite of the expected value, so a flag that is not written fails the test.
    bool edge = !onEdge;
    QCOMPARE(path->ContainsPoint(point, &edge), inside);
    QCOMPARE(edge, onEdge);
    // The flag is optional, and leaving it out must not change the answer.
    QCOMPARE(path->ContainsPoint(point), inside);
}

void TestPathQueries::containsPointUsesFixedFlattening()
{
    // With a coarse output tolerance the bounds flattening is rough, but the
    // ray test keeps its own fine flattening of the curves.
    AppPrefs prefs;
    prefs.OutputTolerance = 5.0f;
    SetAppPrefs(&prefs);
    PathPtr circle = Circle(Point2(0, 0), 10.0f);
    const float a = Pi / 8;
    // The point lies at 22.5 degrees, away from the circle's vertices. A chord from 0 to 45
    // degrees would pass there at 10 * cos(22.5 degrees), about 9.24, and leave radius 9.9
    // outside. The second point, at 10.05, is about (9.29, 3.85) and so within the bounds, which
    // means the ray test has to reject it.
    const Point2 nearRim(9.9f * std::cos(a), 9.9f * std::sin(a));
    const bool inside = circle->ContainsPoint(nearRim);
    const bool outside = circle->ContainsPoint(Point2(10.05f * std::cos(a), 10.05f * std::sin(a)));
    // The preferences are a local object, so the global pointer is reset before the checks. A
    // failing QVERIFY returns at once and would otherwise leave it pointing at a dead object.
    SetAppPrefs(nullptr);
    QVERIFY(inside);
    QVERIFY(!outside);
}

void TestPathQueries::containsPointEmptyPath()
{
    PathShape empty;
    bool edge = true;
    // Even without primitives the flag has to be written, which is why it starts as true.
    QVERIFY(!empty.ContainsPoint(Point2(0, 0), &edge));
    QVERIFY(!edge);
}

void TestPathQueries::containsPath_data()
{
    QTest::addColumn<int>("outerKind"); // 0 square 0..10, 1 U shape, 2 circle r 10 at 5,5
    QTest::addColumn<int>("innerKind");
    QTest::addColumn<bool>("expected");
    // inner kinds: 0 square 2..8, 1 diamond touching the right edge middle,
    // 2 triangle sharing corner (0,0), 3 line across the U's notch,
    // 4 curve across the notch, 5 circle r 3 at 5,5, 6 square whose corners
    // leave the circle, 7 square poking out of the bounds
    QTest::newRow("square in square") << 0 << 0 << true;
    // The corner (10,5) lies on the right edge where the square has no vertex. Such a touch
    // already denies containment, while two coinciding vertices, as in the next row, do not.
    QTest::newRow("corner touches edge middle") << 0 << 1 << false;
    QTest::newRow("shared corner vertex") << 0 << 2 << true;
    // Both ends lie in the arms, at x 0 to 3 and 7 to 10, so a test of the vertices alone would
    // accept the line. Only its crossings with the sides of the notch rule it out.
    QTest::newRow("line across notch") << 1 << 3 << false;
    QTest::newRow("curve across notch") << 1 << 4 << false;
    QTest::newRow("circle in circle") << 2 << 5 << true;
    QTest::newRow("square in circle") << 2 << 0 << true;
    // The square spans -2.5 to 12.5 and fits the circle's bounds of -5 to 15, but its corners are
    // 7.5 * sqrt(2), about 10.6, from the centre.
    QTest::newRow("square corners outside circle") << 2 << 6 << false;
    QTest::newRow("circle in square") << 0 << 5 << true;
    QTest::newRow("poking out") << 0 << 7 << false;
}

void TestPathQueries::containsPath()
{
    QFETCH(int, outerKind);
    QFETCH(int, innerKind);
    QFETCH(bool, expected);
    PathPtr outer = outerKind == 0 ? Square(0, 0, 10)
                    : outerKind == 1
                        ? Polygon({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(7, 10), Point2(7, 3),
                                   Point2(3, 3), Point2(3, 10), Point2(0, 10)})
                        : Circle(Point2(5, 5), 10.0f);
    PathPtr inner;
    switch (innerKind)
    {
    case 0:
        inner = Square(2, 2, 6);
        break;
    case 1:
        inner = Polygon({Point2(6, 1), Point2(10, 5), Point2(6, 9), Point2(2, 5)});
        break;
    case 2:
        inner = Polygon({Point2(0, 0), Point2(4, 1), Point2(1, 4)});
        break;
    case 3:
        inner = OpenLines({Point2(1, 9), Point2(9, 9)});
        break;
    case 4:
        inner = std::make_unique<PathShape>();
        // In the middle the curve dips to y = (9 + 3 * 8.5 + 3 * 8.5 + 9) / 8 = 8.625, far above
        // the notch floor at y = 3, so it runs through the open gap.
        inner->verts.Append(PathVertex(Point2(1, 9), Point2(4, 8.5f), Point2(1, 9)));
        inner->verts.Append(PathVertex(Point2(9, 9), Point2(9, 9), Point2(6, 8.5f)));
        inner->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
        break;
    case 5:
        inner = Circle(Point2(5, 5), 3.0f);
        break;
    case 6:
        inner = Square(-2.5f, -2.5f, 15);
        break;
    default:
        inner = Square(5, 5, 6);
        break;
    }
    QCOMPARE(outer->ContainsPath(inner.get()), expected);
}

void TestPathQueries::containsPathQuickAccept()
{
    // Over 8 outer and 12 inner vertices, the corners of the inner box
    // decide and the vertex test does not run: an unused inner vertex far
    // out (bounds follow the primitives only) does not matter.
    PathPtr outer = RegularPolygon(Point2(0, 0), 20.0f, 16);
    PathPtr inner = RegularPolygon(Point2(0, 0), 3.0f, 16);
    // This point is about 26.9 from the centre, beyond the outer radius of 20, and brings the
    // inner path to 17 vertices. The inner box reaches only 3 to either side, so its corners are
    // well within the outline.
    inner->verts.Append(PathVertex(Point2(19, 19)));
    QVERIFY(outer->ContainsPath(inner.get()));
    // With 12 vertices the vertex test runs and finds it.
    PathPtr fewer = RegularPolygon(Point2(0, 0), 3.0f, 11);
    fewer->verts.Append(PathVertex(Point2(19, 19)));
    QVERIFY(!outer->ContainsPath(fewer.get()));
    // An open outline encloses nothing.
    PathPtr open = OpenLines({Point2(-10, -10), Point2(10, -10), Point2(10, 10), Point2(-10, 10)});
    PathPtr small = Square(-1, -1, 2);
    QVERIFY(!open->ContainsPath(small.get()));
    QVERIFY(!open->ContainsPolygon(small.get(), false));
    // Unless asked to close it with a line from its end back to its start.
    QVERIFY(open->ContainsPath(small.get(), true));
    QVERIFY(open->ContainsPolygon(small.get(), false, true));
    // Opening towards +x, the ray from the square meets only that line.
    PathPtr towardsX = OpenLines({Point2(10, 10), Point2(-10, 10), Point2(-10, -10), Point2(10, -10)});
    QVERIFY(!towardsX->ContainsPath(small.get()));
    QVERIFY(towardsX->ContainsPath(small.get(), true));
    QVERIFY(towardsX->ContainsPolygon(small.get(), false, true));
}

void TestPathQueries::containsPolygon_data()
{
    QTest::addColumn<bool>("skipCrossing");
    QTest::addColumn<int>("innerKind"); // 0 square, 1 line across notch, 2 many-vertex polygon
    QTest::addColumn<bool>("expected");
    QTest::newRow("square") << false << 0 << true;
    QTest::newRow("line across notch") << false << 1 << false;
    // With the crossing test skipped only the two end points count. Both lie in the arms, so the
    // line is accepted although it passes over the notch.
    QTest::newRow("line across notch, vertices only") << true << 1 << true;
    QTest::newRow("many vertices in the arm") << false << 2 << true;
}

void TestPathQueries::containsPolygon()
{
    QFETCH(bool, skipCrossing);
    QFETCH(int, innerKind);
    QFETCH(bool, expected);
    // A U shape with extra vertices along its bottom (over 8 in all).
    PathPtr outer = Polygon({Point2(0, 0), Point2(2.5f, 0), Point2(5, 0), Point2(7.5f, 0), Point2(10, 0),
                             Point2(10, 10), Point2(7, 10), Point2(7, 3), Point2(3, 3), Point2(3, 10),
                             Point2(0, 10)});
    // The polygon of 12 corners spans x 0.5 to 2.5 and y 5 to 7, which fits the left arm from x 0
    // to 3.
    PathPtr inner = innerKind == 0   ? Square(1, 0.5f, 1.5f)
                    : innerKind == 1 ? OpenLines({Point2(1, 9), Point2(9, 9)})
                                     : RegularPolygon(Point2(1.5f, 6), 1.0f, 12);
    QCOMPARE(outer->ContainsPolygon(inner.get(), skipCrossing), expected);
}

void TestPathQueries::isAllLines()
{
    PathShape empty;
    // With no primitives nothing contradicts the claim, so the answer is true.
    QVERIFY(empty.IsAllLines());
    QVERIFY(Square(0, 0, 1)->IsAllLines());
    QVERIFY(!Circle(Point2(0, 0), 1)->IsAllLines());
}

void TestPathQueries::liesInsideConvex_data()
{
    QTest::addColumn<int>("innerKind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("small square") << 0 << true;
    QTest::newRow("one corner outside") << 1 << false;
    // The curve itself rises to less than 6 and stays within the hexagon, but its handle at
    // (-2,12) does not. The test judges the control points, so the answer is false.
    QTest::newRow("curve handle outside") << 2 << false;
    QTest::newRow("no primitives") << 3 << true;
    QTest::newRow("curve inside") << 4 << true;
}

void TestPathQueries::liesInsideConvex()
{
    QFETCH(int, innerKind);
    QFETCH(bool, expected);
    PathPtr outer = RegularPolygon(Point2(0, 0), 10.0f, 6);
    PathPtr inner;
    switch (innerKind)
    {
    case 0:
        inner = Square(-2, -2, 4);
        break;
    case 1:
        // The far corner (8.5,8.5) is about 12 from the centre; the other three still lie within
        // the hexagon.
        inner = Square(-2, -2, 10.5f);
        break;
    case 2:
        inner = std::make_unique<PathShape>();
        inner->verts.Append(PathVertex(Point2(-2, 0), Point2(-2, 12), Point2(-2, 0)));
        inner->verts.Append(PathVertex(Point2(2, 0), Point2(2, 0), Point2(2, 1)));
        inner->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
        break;
    case 3:
        inner = std::make_unique<PathShape>();
        break;
    default:
        inner = Circle(Point2(1, 0), 4.0f);
        break;
    }
    // The bounds check is left off so that only the side test answers.
    QCOMPARE(outer->LiesInsideConvex(inner.get(), false), expected);
    // A clockwise outer polygon answers the same.
    PathPtr cw = Reversed(*outer);
    QCOMPARE(cw->LiesInsideConvex(inner.get(), false), expected);
}

void TestPathQueries::splitLineThroughSquare()
{
    PathPtr square = Square(0, 0, 10);
    PathPtr line = OpenLines({Point2(-5, 5), Point2(15, 5)});
    const qint32 liveBefore = Shape::LiveShapeCount();
    PathShape* inside = reinterpret_cast<PathShape*>(1);
    PathShape* outside = nullptr;
    QVERIFY(line->SplitByShape(square.get(), &inside, &outside));
    QVERIFY(inside && outside && inside != line.get() && outside != line.get());
    // Both pieces are new shapes that the caller has to delete. The check that neither is the line
    // itself must come first, or the line would be deleted twice.
    std::unique_ptr<PathShape> in(inside), out(outside);
    QCOMPARE(Shape::LiveShapeCount(), liveBefore + 2);

    // The line meets the square at x = 0 and x = 10. The middle stretch is the inside piece, and
    // the outside path holds both ends in the direction of the line.
    const auto inSegs = Segments(*in);
    QCOMPARE(inSegs.size(), 1);
    QVERIFY(Near(inSegs[0].first, Point2(0, 5)) && Near(inSegs[0].second, Point2(10, 5)));
    const auto outSegs = Segments(*out);
    QCOMPARE(outSegs.size(), 2);
    QVERIFY(Near(outSegs[0].first, Point2(-5, 5)) && Near(outSegs[0].second, Point2(0, 5)));
    QVERIFY(Near(outSegs[1].first, Point2(10, 5)) && Near(outSegs[1].second, Point2(15, 5)));
    for (qsizetype i = 0; i < out->PrimCount(); ++i)
        QCOMPARE(out->Prim(i).type, qint32(PrimType_Line));
}

void TestPathQueries::splitCurveThroughSquare()
{
    // An arch from (-4,2) over to (14,2) whose top leaves the square.
    PathShape arch;
    // End points at height 2 and handles at 14 put the top at (2 + 3 * 14 + 3 * 14 + 2) / 8 = 11,
    // one unit above the square. That gives two crossings of the top edge besides those of the
    // left and right edges.
    arch.verts.Append(PathVertex(Point2(-4, 2), Point2(0, 14), Point2(-4, 2)));
    arch.verts.Append(PathVertex(Point2(14, 2), Point2(14, 2), Point2(10, 14)));
    arch.prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    PathPtr square = Square(0, 0, 10);
    PathShape* inside = nullptr;
    PathShape* outside = nullptr;
    QVERIFY(arch.SplitByShape(square.get(), &inside, &outside));
    std::unique_ptr<PathShape> in(inside), out(outside);

    // Pieces alternate out, in, out, in, out along the curve: enters the
    // left edge, leaves through the top, comes back, leaves the right edge.
    QCOMPARE(out->PrimCount(), 3);
    QCOMPARE(in->PrimCount(), 2);
    Point2 orig[4];
    QVERIFY(arch.GetPrimBezier(0, orig));
    for (PathShape* piece : {in.get(), out.get()})
    {
        for (qsizetype i = 0; i < piece->PrimCount(); ++i)
        {
            Point2 c[4];
            QVERIFY(piece->GetPrimBezier(i, c));
            // Each piece's middle lies on the original curve.
            const Point2 mid = BezierPoint(c[0], c[1], c[2], c[3], 0.5f);
            float t = 0.0f;
            QVERIFY(BezierClosestPoint(mid, orig, &t) < 1e-3f);
            const bool wantInside = piece == in.get();
            // The middle of a piece lies away from the crossings, so its containment shows whether
            // the piece was sorted to the right side.
            QCOMPARE(square->ContainsPoint(mid), wantInside);
        }
    }
    QVERIFY(Near(out->Vertex(out->Prim(0).start).Pos(), Point2(-4, 2)));
    QVERIFY(std::fabs(out->Vertex(out->Prim(0).end).x) < 1e-3f);
}

void TestPathQueries::splitTouchAndWholeSides()
{
    PathPtr square = Square(0, 0, 10);
    // The line runs through (0,0) and meets the square nowhere else.
    PathPtr touch = OpenLines({Point2(-5, 5), Point2(5, -5)});
    PathPtr within = Square(2, 2, 3);
    PathPtr far = Square(20, 20, 3);
    PathShape empty;
    const qint32 liveBefore = Shape::LiveShapeCount();

    // Touching one corner only: no split, the subject lies outside.
    PathShape* inside = reinterpret_cast<PathShape*>(1);
    PathShape* outside = nullptr;
    QVERIFY(!touch->SplitByShape(square.get(), &inside, &outside));
    QCOMPARE(outside, touch.get());
    QVERIFY(!inside);

    // Without a split the result is the subject itself and not a copy, so it is not put into a
    // unique_ptr. The pointers still hold the values of the call before, so these checks also show
    // that both are rewritten.
    QVERIFY(!within->SplitByShape(square.get(), &inside, &outside));
    QCOMPARE(inside, within.get());
    QVERIFY(!outside);

    QVERIFY(!far->SplitByShape(square.get(), &inside, &outside));
    QCOMPARE(outside, far.get());
    QVERIFY(!inside);

    QVERIFY(!empty.SplitByShape(square.get(), &inside, &outside));
    QVERIFY(!inside && !outside);

    // The copies that were not handed out are gone.
    QCOMPARE(Shape::LiveShapeCount(), liveBefore);
}

void TestPathQueries::splitKeepsFrame()
{
    GroupShape group;
    group.transform = XForm::FromTranslation(Point2(100, 0));
    auto owned = OpenLines({Point2(-5, 5), Point2(15, 5)});
    PathShape* line = owned.get();
    line->transform = XForm::FromScale(0.5f); // world: (97.5,2.5) .. (107.5,2.5)
    line->cutOrder = 7;
    group.AddChild(owned.release(), false);
    // In the line's own frame the cutter's sides are at (100 - 100) / 0.5 = 0 and (105 - 100) /
    // 0.5 = 10, the ends expected of the inside piece below.
    PathPtr cutter = Square(100, 0, 5); // world square 100..105
    PathShape* inside = nullptr;
    PathShape* outside = nullptr;
    QVERIFY(line->SplitByShape(cutter.get(), &inside, &outside));
    std::unique_ptr<PathShape> in(inside), out(outside);
    for (PathShape* piece : {in.get(), out.get()})
    {
        QCOMPARE(piece->transform, line->transform);
        QCOMPARE(piece->parent, &group);
        QCOMPARE(piece->cutOrder, 7);
    }
    // Pieces are in the subject's own frame.
    QCOMPARE(in->PrimCount(), 1);
    QVERIFY(Near(in->Vertex(in->Prim(0).start).Pos(), Point2(0, 5)));
    QVERIFY(Near(in->Vertex(in->Prim(0).end).Pos(), Point2(10, 5)));
    // The test has not added the pieces to the group although they name it as parent. The link is
    // cut first, so they are destroyed as shapes without a parent.
    in->parent = nullptr;
    out->parent = nullptr;
}

void TestPathQueries::duplicates_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<bool>("expected");
    QTest::newRow("same") << 0 << 0.0f << true;
    QTest::newRow("rotated start") << 1 << 0.001f << true;
    QTest::newRow("reversed") << 2 << 0.001f << true;
    QTest::newRow("reversed and rotated") << 3 << 0.001f << true;
    // Variant 4 moves a vertex by 0.05, which lies between the tolerances 0.01 and 0.1 of this row
    // and the next.
    QTest::newRow("vertex moved beyond tolerance") << 4 << 0.01f << false;
    QTest::newRow("vertex moved within tolerance") << 4 << 0.1f << true;
    QTest::newRow("zero tolerance needs exact points") << 4 << 0.0f << false;
    QTest::newRow("handle moved") << 5 << 0.01f << false;
    QTest::newRow("same place through transforms") << 6 << 0.001f << true;
    QTest::newRow("other primitive count") << 7 << 1.0f << false;
}

void TestPathQueries::duplicates()
{
    QFETCH(int, variant);
    QFETCH(float, tolerance);
    QFETCH(bool, expected);
    // Closed: a line, a curve, a line, a line.
    PathShape a;
    a.verts.Append(PathVertex(Point2(0, 0)));
    a.verts.Append(PathVertex(Point2(10, 0), Point2(13, 3), Point2(10, 0)));
    a.verts.Append(PathVertex(Point2(10, 10), Point2(10, 10), Point2(13, 7)));
    a.verts.Append(PathVertex(Point2(0, 10)));
    a.prims.Append(PathPrim(PrimType_Line, 0, 1));
    a.prims.Append(PathPrim(PrimType_Bezier, 1, 2));
    a.prims.Append(PathPrim(PrimType_Line, 2, 3));
    a.prims.Append(PathPrim(PrimType_Line, 3, 0));

    PathPtr b;
    switch (variant)
    {
    case 0:
        b = Rotated(a, 0);
        break;
    case 1:
        b = Rotated(a, 2);
        break;
    case 2:
        b = Reversed(a);
        break;
    case 3:
        // Reversing gives the order 0-3, 3-2, 2-1, 1-0, and rotating by one makes it 3-2, 2-1,
        // 1-0, 0-3.
        b = Rotated(*Reversed(a), 1);
        break;
    case 4:
        b = Rotated(a, 0);
        b->verts[3].SetPos(Point2(0, 10.05f));
        break;
    case 5:
        b = Rotated(a, 1);
        // Rotating does not renumber the vertices, so vertex 1 is still the start of the curve and
        // its outgoing handle still shapes it.
        b->verts[1].SetOutHandle(Point2(13, 3.5f));
        break;
    case 6:
        b = Rotated(a, 3);
        for (qsizetype i = 0; i < b->VertexCount(); ++i)
        {
            PathVertex& v = b->verts[i];
            // The coordinates are halved and the transform doubles them, so the stored lists
            // differ while the outlines agree in the world.
            v = PathVertex(v.Pos() * 0.5f, v.OutHandle() * 0.5f, v.InHandle() * 0.5f);
        }
        b->transform = XForm::FromScale(2.0f);
        break;
    default:
        b = Rotated(a, 0);
        // Dropping the closing line leaves three primitives against four, which even a tolerance
        // of 1 must not bridge.
        b->prims.list.removeLast();
        break;
    }
    QCOMPARE(a.IsDuplicateOf(b.get(), tolerance), expected);
    // The answer has to be the same whichever path is asked.
    QCOMPARE(b->IsDuplicateOf(&a, tolerance), expected);
}

void TestPathQueries::edgeFaces()
{
    // Counter-clockwise square: bottom, right, top, left.
    PathPtr square = Square(0, 0, 10);
    // Edge 0 runs along the bottom with the inside above it, so it faces -y and neither of the x
    // directions.
    QVERIFY(!PathShape::EdgeFacesPosX(square.get(), 0));
    QVERIFY(!PathShape::EdgeFacesNegX(square.get(), 0));
    QVERIFY(PathShape::EdgeFacesNegY(square.get(), 0));
    QVERIFY(!PathShape::EdgeFacesPosY(square.get(), 0));
    QVERIFY(PathShape::EdgeFacesPosX(square.get(), 1));
    QVERIFY(!PathShape::EdgeFacesNegX(square.get(), 1));
    QVERIFY(!PathShape::EdgeFacesPosY(square.get(), 1));
    QVERIFY(!PathShape::EdgeFacesNegY(square.get(), 1));
    QVERIFY(PathShape::EdgeFacesPosY(square.get(), 2));
    QVERIFY(PathShape::EdgeFacesNegX(square.get(), 3));

    PathPtr open = OpenLines({Point2(0, 0), Point2(10, 0), Point2(10, 10)});
    // An open path has no enclosed side to tell the directions apart, and its edges are expected
    // to face in all four.
    for (qint32 i = 0; i < 2; ++i)
    {
        QVERIFY(PathShape::EdgeFacesPosX(open.get(), i));
        QVERIFY(PathShape::EdgeFacesNegX(open.get(), i));
        QVERIFY(PathShape::EdgeFacesPosY(open.get(), i));
        QVERIFY(PathShape::EdgeFacesNegY(open.get(), i));
    }
}

// Runs the tests with a QCoreApplication and no window system. The moc include that follows is
// needed because a class with Q_OBJECT is declared in a .cpp.
QTEST_GUILESS_MAIN(TestPathQueries)
#include "tst_pathqueries.moc"
