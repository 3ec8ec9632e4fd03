/*
 * Checks five parametric shapes (ellipse, rectangle, polygon, star, dual star) by setting their
 * sizes and parameters and then reading back the path that GetPath builds from them. Expected
 * positions come from plain geometry, such as the ellipse equation, circle distances or even angle
 * steps, and curves are sampled by helpers in the anonymous namespace rather than by the library.
 * The class then covers numeric property ids, stale bits, bounding boxes, cloning and lifetime.
 * Table-driven tests take their rows from the slot of the same name ending in _data. Much of the
 * code relies on one cycle: a setter marks the outline stale, and the next GetPath rebuilds the
 * same outline object and clears the mark.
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

#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>

// XForm and Rect2 are used as column types in bounds_data, and QTest stores cells as meta-types,
// so both have to be declared at global scope before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(XForm)
Q_DECLARE_METATYPE(Rect2)

namespace
{
constexpr double Pi = std::numbers::pi;

// The limit is inclusive, so a tolerance of 0 still accepts equal values. A NaN on either side
// makes the comparison false, so a broken coordinate fails the check instead of slipping through.
bool Near(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol;
}

// The tolerance applies to x and y separately, so a point may be off by tol on both axes at once
// and still pass.
bool NearPt(const Point2& a, const Point2& b, double tol)
{
    return Near(a.x, b.x, tol) && Near(a.y, b.y, tol);
}

// Bernstein form, written out here so that the checks do not lean on the
// curve routines of the library.
Point2 Cubic(const Point2& p0, const Point2& c1, const Point2& c2, const Point2& p3, double t)
{
    const double u = 1.0 - t;
    // The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. The sums are done
    // in double and rounded to float once at the end, which keeps the helper's own error well
    // below the tolerances used by the tests.
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return Point2(float(a * p0.x + b * c1.x + c * c2.x + d * p3.x),
                  float(a * p0.y + b * c1.y + c * c2.y + d * p3.y));
}

// Points along primitive j (ends included), mapped through m.
QList<Point2> SamplePrim(const PathShape& path, qsizetype j, const XForm& m, int steps = 10)
{
    const PathPrim& p = path.Prim(j);
    const PathVertex& a = path.Vertex(p.start);
    const PathVertex& b = path.Vertex(p.end);
    QList<Point2> pts;
    // Both ends are included, so steps segments give steps + 1 points. With steps = 2 the point at
    // index 1 is t = 0.5, which the ellipse and rectangle tests use to get the middle of a curve.
    for (int i = 0; i <= steps; ++i)
    {
        const double t = double(i) / steps;
        // Handles are read for Bezier primitives only. Vertices joined by straight lines carry
        // handle values unrelated to their position, so using them here would bend a straight
        // side.
        const Point2 q = p.IsBezier() ? Cubic(a.Pos(), a.OutHandle(), b.InHandle(), b.Pos(), t)
                                      : Point2::Lerp(a.Pos(), b.Pos(), float(t));
        pts.append(m.Map(q));
    }
    return pts;
}

// Appends the samples in primitive order, so the result is one connected polyline only if the
// primitives form a ring. Each joint appears twice, once as an end and once as a start; SignedArea
// is not disturbed, because two equal neighbours add a.x * a.y - a.x * a.y = 0.
QList<Point2> SampleOutline(const PathShape& path, const XForm& m)
{
    QList<Point2> pts;
    for (qsizetype j = 0; j < path.PrimCount(); ++j)
        pts += SamplePrim(path, j, m);
    return pts;
}

bool BoxHolds(const Rect2& box, const Point2& p, float tol)
{
    return box.Contains(p, tol);
}

// Builds a shape with its half sizes written straight into the fields, bypassing the property
// setters. That is enough because a new shape starts with a stale outline. The remaining
// parameters keep their defaults, such as 6 sides or 5 points, and a type without a case of its
// own yields a dual star.
std::unique_ptr<Shape> MakeShape(int type, float rx = 0, float ry = 0)
{
    switch (type)
    {
    case ShapeType_Ellipse:
    {
        auto s = std::make_unique<EllipseShape>();
        s->Rx = rx;
        s->Ry = ry;
        return s;
    }
    case ShapeType_Rect:
    {
        auto s = std::make_unique<RectShape>();
        s->HalfWidth = rx;
        s->HalfHeight = ry;
        return s;
    }
    case ShapeType_Polygon:
    {
        auto s = std::make_unique<PolygonShape>();
        s->Rx = rx;
        s->Ry = ry;
        return s;
    }
    case ShapeType_Star:
    {
        auto s = std::make_unique<StarShape>();
        s->Rx = rx;
        s->Ry = ry;
        return s;
    }
    default:
    {
        auto s = std::make_unique<DualStarShape>();
        s->Rx = rx;
        s->Ry = ry;
        return s;
    }
    }
}

// The stored half sizes, whatever the class calls them.
Point2 HalfSize(Shape& s)
{
    // The casts are unchecked, so the argument has to be one of the five parametric classes;
    // anything not listed is treated as a dual star.
    switch (s.GetType())
    {
    case ShapeType_Ellipse:
        return Point2(static_cast<EllipseShape&>(s).Rx, static_cast<EllipseShape&>(s).Ry);
    case ShapeType_Rect:
        return Point2(static_cast<RectShape&>(s).HalfWidth, static_cast<RectShape&>(s).HalfHeight);
    case ShapeType_Polygon:
        return Point2(static_cast<PolygonShape&>(s).Rx, static_cast<PolygonShape&>(s).Ry);
    case ShapeType_Star:
        return Point2(static_cast<StarShape&>(s).Rx, static_cast<StarShape&>(s).Ry);
    default:
        return Point2(static_cast<DualStarShape&>(s).Rx, static_cast<DualStarShape&>(s).Ry);
    }
}

// The caller must have added exactly one int column before this runs. The enum values are cast
// because QTest requires the streamed type to match the declared column type.
void AddTypeRows(const char* label)
{
    QTest::newRow(qPrintable(QString("%1 ellipse").arg(label))) << int(ShapeType_Ellipse);
    QTest::newRow(qPrintable(QString("%1 rect").arg(label))) << int(ShapeType_Rect);
    QTest::newRow(qPrintable(QString("%1 polygon").arg(label))) << int(ShapeType_Polygon);
    QTest::newRow(qPrintable(QString("%1 star").arg(label))) << int(ShapeType_Star);
    QTest::newRow(qPrintable(QString("%1 dual star").arg(label))) << int(ShapeType_DualStar);
}

// Signed area of a closed polyline, positive counter-clockwise (y up).
double SignedArea(const QList<Point2>& pts)
{
    // Shoelace sum with the last point joined back to the first by the modulo. For the square
    // (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1, 0, giving +1; the reverse order gives -1.
    // An empty list skips the loop and returns 0.
    double sum = 0;
    for (qsizetype i = 0; i < pts.size(); ++i)
    {
        const Point2& a = pts[i];
        const Point2& b = pts[(i + 1) % pts.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum * 0.5;
}

// Checks that the primitives form one ring 0-1-...-(n-1)-0 of one type.
QString RingMismatch(const PathShape& path, qsizetype n, qint32 type)
{
    // The counts are compared first so that the loop below can index n primitives. An empty result
    // means a match, and callers compare against an empty QString so that a failure prints the
    // offending primitive. For n = 1 the expected ring is the single primitive 0-0, since (0 + 1)
    // % 1 is 0.
    if (path.PrimCount() != n || path.VertexCount() != n)
        return QString("counts %1 prims, %2 verts, expected %3")
            .arg(path.PrimCount())
            .arg(path.VertexCount())
            .arg(n);
    for (qsizetype i = 0; i < n; ++i)
    {
        const PathPrim& p = path.Prim(i);
        if (p.start != i || p.end != (i + 1) % n || p.type != type)
            return QString("prim %1 is %2 %3-%4").arg(i).arg(p.type).arg(p.start).arg(p.end);
    }
    return QString();
}
} // namespace

// QTest finds the tests through the private slots and pairs a slot with the one that has the same
// name plus _data. A new test therefore has to be declared in this section, and a renamed one
// needs its data slot renamed with it.
class TestParametricShapes : public QObject
{
    Q_OBJECT

private slots:
    void defaults();

    void ellipseOutline_data();
    void ellipseOutline();

    void rectOutline_data();
    void rectOutline();
    void rectNotchHandles();
    void cornerRadiusClamp_data();
    void cornerRadiusClamp();
    void cornerRadiusNotReclampedBySize();

    void polygonOutline_data();
    void polygonOutline();

    void starOutline_data();
    void starOutline();
    void starBulge_data();
    void starBulge();

    void widthAndHeightAreHalved_data();
    void widthAndHeightAreHalved();
    void propertyTable_data();
    void propertyTable();
    void propertyAccess_data();
    void propertyAccess();
    void settersInvalidate_data();
    void settersInvalidate();

    void ellipseControlBoundsFollowRadii();
    void bounds_data();
    void bounds();
    void accumulateBounds_data();
    void accumulateBounds();

    void outlineFollowsOwner_data();
    void outlineFollowsOwner();
    void clone_data();
    void clone();
    void deletingFreesOutlines();
};

void TestParametricShapes::defaults()
{
    // Counts are compared relative to this value, and the shapes live in an inner block so that
    // their destructors have run before the last comparison.
    const qint32 before = Shape::LiveShapeCount();
    {
        EllipseShape e;
        RectShape r;
        PolygonShape p;
        StarShape s;
        DualStarShape d;
        QCOMPARE(e.GetType(), ShapeType_Ellipse);
        QCOMPARE(r.GetType(), ShapeType_Rect);
        QCOMPARE(p.GetType(), ShapeType_Polygon);
        QCOMPARE(s.GetType(), ShapeType_Star);
        QCOMPARE(d.GetType(), ShapeType_DualStar);
        QCOMPARE(p.Sides, 6);
        QCOMPARE(s.Points, 5);
        QCOMPARE(s.Ratio, 0.4f);
        QCOMPARE(d.Ratio2, 0.7f);
        QCOMPARE(d.Bulge, 0.0f);
        // The element type is spelled out because the addresses have five different types, from
        // which a braced list could not deduce a common one.
        for (Shape* shape : std::initializer_list<Shape*>{&e, &r, &p, &s, &d})
        {
            QVERIFY(shape->TestDirty(Shape::OutlineStale));
            QVERIFY(shape->IsClosed());
            QVERIFY(shape->IsFillable());
            QVERIFY(shape->CanHaveTabs());
        }
        // A new ellipse: size 0 and four vertices at the origin.
        float w = -1;
        // w starts at -1 so that a getter which reports success without writing a value is caught
        // by the next line.
        QVERIFY(e.GetFloatProperty(EllipseShape::PropWidth, w));
        QCOMPARE(w, 0.0f);
        // The outline is created lazily: none of the queries made so far may have built one, and
        // the first GetPath does. The live count further down confirms it, since only one outline
        // is added to the five shapes.
        QVERIFY(!e.outline);
        const PathShape* path = e.GetPath();
        QVERIFY(path);
        QCOMPARE(path->VertexCount(), 4);
        for (qsizetype i = 0; i < 4; ++i)
            QCOMPARE(path->Vertex(i).Pos(), Point2(0, 0));
        QCOMPARE(Shape::LiveShapeCount(), before + 6); // five shapes and one outline
    }
    // The outline counts as a live shape too, so this also proves that the ellipse destroyed the
    // path it had built.
    QCOMPARE(Shape::LiveShapeCount(), before);
}

void TestParametricShapes::ellipseOutline_data()
{
    QTest::addColumn<float>("rx");
    QTest::addColumn<float>("ry");
    QTest::newRow("10 x 5") << 10.0f << 5.0f;
    QTest::newRow("circle 3") << 3.0f << 3.0f;
    QTest::newRow("tall 2 x 40") << 2.0f << 40.0f;
    // With a zero radius the ellipse collapses to a segment or a point. It must still give four
    // Bezier primitives and finite coordinates, but the ellipse equation cannot be used, as it
    // divides by the radii.
    QTest::newRow("Rx 0") << 0.0f << 5.0f;
    QTest::newRow("Ry 0") << 7.0f << 0.0f;
    QTest::newRow("both 0") << 0.0f << 0.0f;
}

void TestParametricShapes::ellipseOutline()
{
    QFETCH(float, rx);
    QFETCH(float, ry);
    EllipseShape e;
    e.Rx = rx;
    e.Ry = ry;
    PathShape* path = e.GetPath();
    QVERIFY(path);
    QVERIFY(!e.TestDirty(Shape::OutlineStale));
    // The ring check comes first because the loops below index four vertices and four primitives.
    QCOMPARE(RingMismatch(*path, 4, PrimType_Bezier), QString());

    // Quadrant points: right, bottom, left, top.
    const Point2 quad[4] = {Point2(rx, 0), Point2(0, -ry), Point2(-rx, 0), Point2(0, ry)};
    for (int i = 0; i < 4; ++i)
    {
        // Even indices are the right and left points, odd ones the bottom and top, which is why
        // the tangent check below depends on i % 2.
        const PathVertex& v = path->Vertex(i);
        QVERIFY(v.smooth);
        QVERIFY2(NearPt(v.Pos(), quad[i], 1e-6), qPrintable(PointText(v.Pos())));
        // Both handles on the ellipse's tangent at the quadrant point.
        if (i % 2 == 0)
        {
            // The tangent is vertical at the right and left points, so both handles share the
            // vertex's x.
            QCOMPARE(v.outX, v.x);
            QCOMPARE(v.inX, v.x);
        }
        else
        {
            // The tangent is horizontal at the bottom and top, so both handles share the vertex's
            // y.
            QCOMPARE(v.outY, v.y);
            QCOMPARE(v.inY, v.y);
        }
    }

    const XForm id;
    for (qsizetype j = 0; j < 4; ++j)
    {
        for (const Point2& p : SamplePrim(*path, j, id, 16))
        {
            if (rx > 0 && ry > 0)
            {
                // The four-curve approximation stays within 0.03 % of the radius.
                const double f = double(p.x / rx) * (p.x / rx) + double(p.y / ry) * (p.y / ry);
                // f is the square of the relative radius, so a radius error of 0.03 % shows up as
                // about 1.0003 * 1.0003 = 1.0006. That is where the tolerance of 6e-4 comes from.
                QVERIFY2(Near(f, 1.0, 6e-4),
                         qPrintable(QString("prim %1 %2: %3").arg(j).arg(PointText(p)).arg(f)));
            }
            else
            {
                // With Rx = 0 the samples must lie on the y axis. With Ry = 0 x is free and is
                // limited by the next check, which keeps the samples within both radii and so pins
                // y to 0.
                QVERIFY2(Near(p.x, 0, std::fabs(rx) * 1e-6 + 1e-7) || ry == 0, qPrintable(PointText(p)));
                QVERIFY2(std::fabs(p.x) <= rx + 1e-5 && std::fabs(p.y) <= ry + 1e-5,
                         qPrintable(PointText(p)));
            }
        }
    }
    // The handle length puts the curve's middle exactly on the 45-degree point.
    const Point2 mid = SamplePrim(*path, 0, id, 2)[1];
    // Primitive 0 runs from the right point to the bottom one, so its middle is (c * rx, -c * ry)
    // with c about 0.7071. For 10 x 5 that is about (7.071, -3.536).
    const double c = std::sqrt(0.5);
    // The tolerance grows with the radii, as float error does; the added constant leaves a little
    // room when both are 0.
    QVERIFY2(NearPt(mid, Point2(float(c * rx), float(-c * ry)), 2e-5 * (rx + ry) + 1e-7),
             qPrintable(PointText(mid)));

    // Clockwise with y up.
    if (rx > 0 && ry > 0)
        QVERIFY(SignedArea(SampleOutline(*path, id)) < 0);
}

void TestParametricShapes::rectOutline_data()
{
    QTest::addColumn<float>("hw");
    QTest::addColumn<float>("hh");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("r"); // the radius the outline should use
    // The last column is the smaller of |radius| and the shorter half size. For 5 x 3 with radius
    // -10 that is min(10, 3) = 3; the sign picks notch or rounding and does not enter the length.
    QTest::newRow("sharp") << 5.0f << 3.0f << 0.0f << 0.0f;
    QTest::newRow("rounded 2") << 5.0f << 3.0f << 2.0f << 2.0f;
    QTest::newRow("rounded clamped to short side") << 5.0f << 3.0f << 10.0f << 3.0f;
    QTest::newRow("rounded clamped, tall") << 2.0f << 8.0f << 4.0f << 2.0f;
    QTest::newRow("notch 2") << 5.0f << 3.0f << -2.0f << 2.0f;
    QTest::newRow("notch clamped") << 5.0f << 3.0f << -10.0f << 3.0f;
}

void TestParametricShapes::rectOutline()
{
    QFETCH(float, hw);
    QFETCH(float, hh);
    QFETCH(float, radius);
    QFETCH(float, r);
    RectShape rect;
    rect.HalfWidth = hw;
    rect.HalfHeight = hh;
    rect.CornerRadius = radius;
    PathShape* path = rect.GetPath();
    QVERIFY(path);
    const XForm id;

    // A zero radius gives a different structure, four vertices joined by lines instead of eight
    // with curves, so it is checked separately and the test returns early.
    if (radius == 0)
    {
        QCOMPARE(RingMismatch(*path, 4, PrimType_Line), QString());
        const Point2 corners[4] = {Point2(hw, -hh), Point2(-hw, -hh), Point2(-hw, hh), Point2(hw, hh)};
        for (int i = 0; i < 4; ++i)
        {
            const PathVertex& v = path->Vertex(i);
            QCOMPARE(v.Pos(), corners[i]);
            // Vertices on purely straight outlines hold (1, 0) in both handles. It is a fixed
            // value and not a position near the vertex, so code that reads handles must look at
            // the primitive type first.
            QCOMPARE(v.OutHandle(), Point2(1, 0));
            QCOMPARE(v.InHandle(), Point2(1, 0));
            QVERIFY(!v.smooth);
        }
        QVERIFY(SignedArea(SampleOutline(*path, id)) < 0);
        return;
    }

    QCOMPARE(path->VertexCount(), 8);
    QCOMPARE(path->PrimCount(), 8);
    for (qsizetype i = 0; i < 8; ++i)
    {
        const PathPrim& p = path->Prim(i);
        QCOMPARE(p.start, qint32(i));
        QCOMPARE(p.end, qint32((i + 1) % 8));
        // Sides and corners alternate: even primitives are the straight sides in the order bottom,
        // left, top, right, and odd ones are the corner curves that follow them.
        QCOMPARE(p.type, qint32(i % 2 ? PrimType_Bezier : PrimType_Line));
        // A rounded corner runs tangentially into its sides, so its vertices are smooth. A notch
        // meets them at an angle, so its vertices are not.
        QCOMPARE(path->Vertex(i).smooth, radius > 0);
    }

    // Straight sides: bottom and top keep 2 (hw - r), left and right 2 (hh - r),
    // down to length 0 when r reaches the half size.
    auto length = [&](qsizetype j)
    {
        const PathPrim& p = path->Prim(j);
        return (path->Vertex(p.end).Pos() - path->Vertex(p.start).Pos()).Length();
    };
    // For 5 x 3 with r = 2 the sides are 6 and 2 long. With r clamped to 3 they are 4 and 0: the
    // short sides vanish in length but keep their primitives, so the count of eight holds.
    QVERIFY(Near(length(0), 2 * (hw - r), 1e-5));
    QVERIFY(Near(length(4), 2 * (hw - r), 1e-5));
    QVERIFY(Near(length(2), 2 * (hh - r), 1e-5));
    QVERIFY(Near(length(6), 2 * (hh - r), 1e-5));

    // Corners: quarter circles of radius r, around the inset centre when
    // rounded and around the sharp corner itself when notched; either way
    // inside the rectangle.
    for (qsizetype j = 1; j < 8; j += 2)
    {
        const PathPrim& p = path->Prim(j);
        // The middle of the chord tells which quadrant the corner is in, without assuming an
        // order. For 5 x 3 and r = 2, primitive 1 joins (-3, -3) and (-5, -1); the middle (-4, -2)
        // gives sx = sy = -1, so the corner is (-5, -3) and the centre of the rounding is (-3,
        // -1).
        const Point2 m = (path->Vertex(p.start).Pos() + path->Vertex(p.end).Pos()) * 0.5f;
        const float sx = m.x > 0 ? 1.0f : -1.0f;
        const float sy = m.y > 0 ? 1.0f : -1.0f;
        const Point2 corner(sx * hw, sy * hh);
        const Point2 centre = radius > 0 ? corner - Point2(sx * r, sy * r) : corner;
        for (const Point2& q : SamplePrim(*path, j, id, 12))
        {
            const float d = (q - centre).Length();
            // The tolerance is relative to r because a single cubic only approximates a quarter
            // circle, with an error in proportion to the radius.
            QVERIFY2(Near(d, r, 3e-4 * r),
                     qPrintable(QString("prim %1 %2: %3").arg(j).arg(PointText(q)).arg(d)));
            QVERIFY2(std::fabs(q.x) <= hw + 1e-5f && std::fabs(q.y) <= hh + 1e-5f, qPrintable(PointText(q)));
        }
        // The middle of a rounded corner leans toward the corner, that of a
        // notch away from it.
        const Point2 mid = SamplePrim(*path, j, id, 2)[1];
        // Distance alone cannot tell an arc from its mirror image on the other side of the centre,
        // so the direction from the centre is tested as well.
        const Point2 away = mid - centre;
        if (radius > 0)
            QVERIFY(away.x * sx > 0 && away.y * sy > 0);
        else
            QVERIFY(away.x * sx < 0 && away.y * sy < 0);
    }
    // The winding stays clockwise for rounded and notched corners alike, as it is for sharp ones.
    QVERIFY(SignedArea(SampleOutline(*path, id)) < 0);
}

void TestParametricShapes::rectNotchHandles()
{
    RectShape rect;
    rect.HalfWidth = 5;
    rect.HalfHeight = 3;
    rect.CornerRadius = -2;
    const PathShape* path = rect.GetPath();
    // Handle length for a quarter of a unit circle, about 0.5523; it has to be multiplied by the
    // radius.
    const float k = float(4.0 / 3.0 * (std::sqrt(2.0) - 1.0));
    // Vertex 1 is where the bottom side ends and the bottom-left notch begins. The notch is an arc
    // around the corner (-5, -3), so at (-3, -3) it starts straight up, and the handle is expected
    // near (-3, -1.895).
    const PathVertex& v = path->Vertex(1);
    QCOMPARE(v.Pos(), Point2(-3, -3));
    QVERIFY2(NearPt(v.OutHandle(), Point2(-3, -3 + 2 * k), 1e-5), qPrintable(PointText(v.OutHandle())));
    // The incoming handle equals the outgoing one. It belongs to the straight bottom side, which
    // does not use it, but its value is part of the vertex and is pinned here.
    QVERIFY2(NearPt(v.InHandle(), Point2(-3, -3 + 2 * k), 1e-5), qPrintable(PointText(v.InHandle())));
}

void TestParametricShapes::cornerRadiusClamp_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("stored");
    // Width 10 and height 6 give half sizes 5 and 3, so the stored radius is limited to -3 to 3.
    // The tall rows swap the two sizes to show that the shorter one decides, whichever axis it is
    // on.
    QTest::newRow("notch -8 -> -3") << 10.0f << 6.0f << -8.0f << -3.0f;
    QTest::newRow("round 4 -> 3") << 10.0f << 6.0f << 4.0f << 3.0f;
    QTest::newRow("round 2 kept") << 10.0f << 6.0f << 2.0f << 2.0f;
    QTest::newRow("notch -2 kept") << 10.0f << 6.0f << -2.0f << -2.0f;
    QTest::newRow("tall round 8 -> 3") << 6.0f << 10.0f << 8.0f << 3.0f;
    QTest::newRow("tall notch -4 -> -3") << 6.0f << 10.0f << -4.0f << -3.0f;
    QTest::newRow("zero") << 10.0f << 6.0f << 0.0f << 0.0f;
}

void TestParametricShapes::cornerRadiusClamp()
{
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, value);
    QFETCH(float, stored);
    RectShape rect;
    // The size has to be set before the radius, because the radius setter clamps against the half
    // sizes it finds at that moment.
    QVERIFY(rect.SetFloatProperty(RectShape::PropWidth, width));
    QVERIFY(rect.SetFloatProperty(RectShape::PropHeight, height));
    QVERIFY(rect.SetFloatProperty(RectShape::PropCornerRadius, value));
    QCOMPARE(rect.CornerRadius, stored);
    // 99 lies outside the values in the table, so a getter that leaves its argument untouched is
    // noticed.
    float back = 99;
    QVERIFY(rect.GetFloatProperty(RectShape::PropCornerRadius, back));
    QCOMPARE(back, stored);
}

void TestParametricShapes::cornerRadiusNotReclampedBySize()
{
    RectShape rect;
    rect.SetFloatProperty(RectShape::PropWidth, 10);
    rect.SetFloatProperty(RectShape::PropHeight, 6);
    rect.SetFloatProperty(RectShape::PropCornerRadius, 3);
    // Shrinks the height after the radius was accepted. The half height becomes 1, but the stored
    // radius must remain 3: the size setters leave it alone, and the limit is applied again only
    // while the outline is built.
    rect.SetFloatProperty(RectShape::PropHeight, 2);
    QCOMPARE(rect.CornerRadius, 3.0f);
    // The builder clamps to the new short side: r = 1.
    const PathShape* path = rect.GetPath();
    QCOMPARE(path->VertexCount(), 8);
    // With hw = 5, hh = 1 and r = 1 the outline starts at (hw - r, -hh) = (4, -1).
    QCOMPARE(path->Vertex(0).Pos(), Point2(4, -1));
    // Vertices 2 and 3 coincide because the left side has length 2 * (1 - 1) = 0. They are kept as
    // two vertices, so code walking the outline must cope with a zero-length line.
    QCOMPARE(path->Vertex(2).Pos(), Point2(-5, 0));
    QCOMPARE(path->Vertex(3).Pos(), Point2(-5, 0));
}

void TestParametricShapes::polygonOutline_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<float>("rx");
    QTest::addColumn<float>("ry");
    QTest::newRow("triangle") << 3 << 10.0f << 10.0f;
    QTest::newRow("hexagon") << 6 << 10.0f << 10.0f;
    QTest::newRow("pentagon squashed") << 5 << 8.0f << 4.0f;
    QTest::newRow("40 sides") << 40 << 5.0f << 5.0f;
    // Counts under 3 lie outside the range of the property table, but nothing stops the field from
    // holding them, so the builder has to accept them.
    QTest::newRow("one side") << 1 << 4.0f << 4.0f;
    QTest::newRow("no sides") << 0 << 4.0f << 4.0f;
    QTest::newRow("negative sides") << -3 << 4.0f << 4.0f;
}

void TestParametricShapes::polygonOutline()
{
    QFETCH(int, sides);
    QFETCH(float, rx);
    QFETCH(float, ry);
    PolygonShape poly;
    poly.Rx = rx;
    poly.Ry = ry;
    poly.Sides = sides;
    const PathShape* path = poly.GetPath();
    QVERIFY(path);
    // Without sides GetPath still returns a path object, just an empty one, so callers may use the
    // result without a null check.
    if (sides < 1)
    {
        QCOMPARE(path->VertexCount(), 0);
        QCOMPARE(path->PrimCount(), 0);
        return;
    }
    // Also covers one side, where the expected ring is a line from vertex 0 back to itself. The
    // geometric checks below need a real polygon, hence the return that follows.
    QCOMPARE(RingMismatch(*path, sides, PrimType_Line), QString());
    if (sides == 1)
        return; // a single line from the one corner to itself
    for (int i = 0; i < sides; ++i)
    {
        const PathVertex& v = path->Vertex(i);
        QVERIFY(!v.smooth);
        QCOMPARE(v.OutHandle(), Point2(1, 0));
        // Left side of the ellipse equation; it is 1 for a corner on the ellipse with radii rx and
        // ry, squashed or not.
        const double f = double(v.x / rx) * (v.x / rx) + double(v.y / ry) * (v.y / ry);
        QVERIFY2(Near(f, 1.0, 1e-5), qPrintable(PointText(v.Pos())));
    }
    // The side from the last corner to the first is centred on the +y axis.
    const Point2 a = path->Vertex(sides - 1).Pos();
    // For the hexagon the last and first corners are (-5, 8.66) and (5, 8.66), so their mean x is
    // 0 and their y values agree.
    const Point2 b = path->Vertex(0).Pos();
    QVERIFY2(Near((a.x + b.x) * 0.5, 0, 1e-5) && a.y > 0 && Near(a.y, b.y, 1e-5),
             qPrintable(PointText(a) + PointText(b)));
    // Regular: every side equally long on a circle.
    if (rx == ry)
        for (int i = 0; i < sides; ++i)
        {
            // The chord between neighbours on a circle is 2 * r * sin(pi / n); for the hexagon 2 *
            // 10 * sin(30 degrees) = 10. On a squashed polygon the sides differ in length, so the
            // check is limited to equal radii.
            const float len = (path->Vertex((i + 1) % sides).Pos() - path->Vertex(i).Pos()).Length();
            QVERIFY(Near(len, 2 * rx * std::sin(Pi / sides), 1e-4));
        }
    QVERIFY(SignedArea(SampleOutline(*path, XForm())) < 0);
    if (sides == 6)
    {
        // The first corner is half a step, 30 degrees, clockwise from +y: (10 sin 30, 10 cos 30) =
        // (5, 8.660254).
        QVERIFY2(NearPt(b, Point2(5, 8.660254f), 1e-5), qPrintable(PointText(b)));
        // Looks for a corner on the +x axis without fixing its index. Together with the first
        // corner this settles the orientation: flat top, corners left and right.
        bool found = false;
        for (int i = 0; i < sides; ++i)
            found = found || NearPt(path->Vertex(i).Pos(), Point2(10, 0), 1e-5);
        QVERIFY(found);
    }
}

void TestParametricShapes::starOutline_data()
{
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("points");
    QTest::addColumn<float>("ratio");
    QTest::addColumn<float>("ratio2");
    QTest::addColumn<float>("rx");
    QTest::addColumn<float>("ry");
    // The ratio2 column is a filler for plain stars; the test reads it for the dual ones only.
    QTest::newRow("star 5") << false << 5 << 0.4f << 0.0f << 10.0f << 10.0f;
    QTest::newRow("star 7 squashed") << false << 7 << 0.6f << 0.0f << 12.0f << 4.0f;
    QTest::newRow("star 3") << false << 3 << 0.2f << 0.0f << 5.0f << 5.0f;
    QTest::newRow("dual 5") << true << 5 << 0.4f << 0.7f << 10.0f << 10.0f;
    QTest::newRow("dual 4 squashed") << true << 4 << 0.3f << 0.8f << 6.0f << 9.0f;
    QTest::newRow("star 0 points") << false << 0 << 0.4f << 0.0f << 10.0f << 10.0f;
    QTest::newRow("dual 0 points") << true << 0 << 0.4f << 0.7f << 10.0f << 10.0f;
}

void TestParametricShapes::starOutline()
{
    QFETCH(bool, dual);
    QFETCH(int, points);
    QFETCH(float, ratio);
    QFETCH(float, ratio2);
    QFETCH(float, rx);
    QFETCH(float, ry);
    std::unique_ptr<Shape> shape;
    if (dual)
    {
        auto d = std::make_unique<DualStarShape>();
        d->Rx = rx, d->Ry = ry, d->Points = points, d->Ratio = ratio, d->Ratio2 = ratio2;
        shape = std::move(d);
    }
    else
    {
        auto s = std::make_unique<StarShape>();
        s->Rx = rx, s->Ry = ry, s->Points = points, s->Ratio = ratio;
        shape = std::move(s);
    }
    const PathShape* path = shape->GetPath();
    QVERIFY(path);
    // A star has a tip and a valley per point, a dual star a tip, a valley, a second kind of tip
    // and another valley. Five points thus give 10 or 20 vertices.
    const int n = points * (dual ? 4 : 2);
    if (n < 1)
    {
        QCOMPARE(path->VertexCount(), 0);
        QCOMPARE(path->PrimCount(), 0);
        return;
    }
    QCOMPARE(RingMismatch(*path, n, PrimType_Line), QString());
    // The outline starts at the lowest tip. It lies at full radius on the -y axis, which is also
    // where the angle below is 0.
    QCOMPARE(path->Vertex(0).Pos(), Point2(0, -ry));
    QVERIFY(path->Vertex(1).x > 0); // runs toward +x

    double prevAngle = 0;
    for (int i = 0; i < n; ++i)
    {
        const PathVertex& v = path->Vertex(i);
        QVERIFY(!v.smooth);
        QCOMPARE(v.InHandle(), Point2(1, 0));
        // In the frame where the ellipse is a unit circle: the radius tells
        // the kind of point, the angle steps evenly.
        const Point2 u(v.x / rx, v.y / ry);
        // Odd vertices are valleys at ratio. Even ones are full tips, except that in a dual star
        // those with i % 4 == 2 sit at ratio2. A dual star with 0.4 and 0.7 therefore repeats the
        // radii 1, 0.4, 0.7, 0.4.
        const float expected = i % 2 ? ratio : (dual && i % 4 == 2 ? ratio2 : 1.0f);
        QVERIFY2(Near(u.Length(), expected, 1e-5),
                 qPrintable(QString("vertex %1 %2").arg(i).arg(PointText(v.Pos()))));
        // atan2 returns angles from -pi to pi, so the second half of the turn comes out negative
        // and gets 2 * Pi added. For a five-point star vertex 9 goes from -36 to 324 degrees. The
        // margin of 1e-6 keeps a vertex 0 that is slightly negative through rounding from jumping
        // to a full turn.
        const double angle = std::atan2(double(u.x), -double(u.y)); // 0 on -y, growing toward +x
        const double wrapped = angle < -1e-6 ? angle + 2 * Pi : angle;
        if (i > 0)
            QVERIFY2(Near(wrapped - prevAngle, 2 * Pi / n, 1e-5), qPrintable(QString("vertex %1").arg(i)));
        prevAngle = wrapped;
    }
    if (!dual && points == 5)
    {
        // Worked value for 10 x 10 and ratio 0.4: the first valley is 36 degrees from -y at radius
        // 4, at about (2.351, -3.236). The factor 0.4 is written out here, so it must agree with
        // the five-point row of the table.
        const double a = 36 * Pi / 180;
        const Point2 second(float(0.4 * rx * std::sin(a)), float(-0.4 * ry * std::cos(a)));
        QVERIFY2(NearPt(path->Vertex(1).Pos(), second, 1e-5), qPrintable(PointText(path->Vertex(1).Pos())));
    }
}

void TestParametricShapes::starBulge_data()
{
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("points");
    QTest::addColumn<float>("bulge");
    QTest::addColumn<float>("rx");
    QTest::addColumn<float>("ry");
    QTest::newRow("star 5, 0.5") << false << 5 << 0.5f << 10.0f << 10.0f;
    QTest::newRow("star 6, 1.0, squashed") << false << 6 << 1.0f << 12.0f << 6.0f;
    QTest::newRow("dual 5, 0.5") << true << 5 << 0.5f << 10.0f << 10.0f;
    QTest::newRow("dual 3, 0.25") << true << 3 << 0.25f << 8.0f << 5.0f;
}

void TestParametricShapes::starBulge()
{
    QFETCH(bool, dual);
    QFETCH(int, points);
    QFETCH(float, bulge);
    QFETCH(float, rx);
    QFETCH(float, ry);
    std::unique_ptr<Shape> shape = MakeShape(dual ? ShapeType_DualStar : ShapeType_Star, rx, ry);
    // Ids 5 and 6 mean Points and Bulge in both classes, so the test can work through the base
    // class. The ratios are left at their defaults.
    QVERIFY(shape->SetIntProperty(5, points));
    QVERIFY(shape->SetFloatProperty(6, bulge));
    const PathShape* path = shape->GetPath();
    const int n = points * (dual ? 4 : 2);
    // A bulge other than 0 turns the whole ring into curves, with the same vertices and order as
    // the straight version.
    QCOMPARE(RingMismatch(*path, n, PrimType_Bezier), QString());

    // Even vertices are the tips in both classes; for the dual star this includes the second kind,
    // so the next tip in the distance below is then one of the other kind.
    for (int i = 0; i < n; i += 2)
    {
        const PathVertex& v = path->Vertex(i);
        const Point2 p = v.Pos();
        // Handles are stored as absolute positions, so the vertex is subtracted to get directions
        // and lengths.
        const Point2 out = v.OutHandle() - p;
        const Point2 in = v.InHandle() - p;
        // Tips: handles across the line from the centre, mirrored, and
        // bulge / 2 of the distance to the next tip long.
        const float next = (path->Vertex((i + 2) % n).Pos() - p).Length();
        // p is also the vector from the centre to the tip, and a zero dot product means that the
        // handle is at right angles to it. The tolerance scales with |p| squared because the
        // product grows with the size of the star.
        QVERIFY2(Near(out.Dot(p), 0, 1e-4 * p.LengthSquared()), qPrintable(QString("tip %1").arg(i)));
        QVERIFY(NearPt(out + in, Point2(0, 0), 1e-5));
        // For a 10 x 10 star with five points the next tip is 2 * 10 * sin(36 degrees) = 11.756
        // away, so with bulge 0.5 the handle is 0.25 * 11.756 = 2.939 long.
        QVERIFY2(Near(out.Length(), bulge * 0.5 * next, 1e-4), qPrintable(QString("tip %1").arg(i)));
        QVERIFY(out.Dot(path->Vertex(i + 1).Pos() - p) > 0); // toward the following point
    }
    for (int i = 1; i < n; i += 2)
    {
        // Valleys: a third of the way (0.33) toward the neighbouring tips' handles.
        const PathVertex& v = path->Vertex(i);
        const Point2 p = v.Pos();
        // The last valley has index n - 1 and its following tip is vertex 0, hence the modulo.
        // Looking back needs none, as the loop starts at 1. Valley handles depend on tip handles,
        // so a builder has to know the tips' handles before it can place these.
        const Point2 towardNext = path->Vertex((i + 1) % n).InHandle() - p;
        const Point2 towardPrev = path->Vertex(i - 1).OutHandle() - p;
        QVERIFY2(NearPt(v.OutHandle() - p, towardNext * 0.33f, 1e-5),
                 qPrintable(QString("valley %1").arg(i)));
        QVERIFY2(NearPt(v.InHandle() - p, towardPrev * 0.33f, 1e-5), qPrintable(QString("valley %1").arg(i)));
        QVERIFY(!v.smooth);
    }
    // Back to straight sides.
    QVERIFY(shape->SetFloatProperty(6, 0));
    // The setter only marks the outline as stale, so GetPath has to be called again to get the
    // straight version.
    QCOMPARE(RingMismatch(*shape->GetPath(), n, PrimType_Line), QString());
}

void TestParametricShapes::widthAndHeightAreHalved_data()
{
    QTest::addColumn<int>("type");
    AddTypeRows("");
}

void TestParametricShapes::widthAndHeightAreHalved()
{
    QFETCH(int, type);
    std::unique_ptr<Shape> s = MakeShape(type);
    // Width and height have the ids 3 and 4 in all five classes. The properties speak of full
    // sizes and the fields hold halves, so 20 and 7 are stored as 10 and 3.5 and doubled again on
    // reading.
    QVERIFY(s->SetFloatProperty(3, 20));
    QVERIFY(s->SetFloatProperty(4, 7));
    QCOMPARE(HalfSize(*s), Point2(10, 3.5f));
    float w = 0, h = 0;
    QVERIFY(s->GetFloatProperty(3, w));
    QVERIFY(s->GetFloatProperty(4, h));
    QCOMPARE(w, 20.0f);
    QCOMPARE(h, 7.0f);
    // The outline spans the full size.
    const Rect2 box = s->GetBounds();
    // The box may be smaller than the nominal size, since not all outlines touch the full width
    // and height. A five-point star 20 wide spans only 20 * sin(72 degrees), about 19.02, so the
    // lower limit is merely more than half.
    QVERIFY2(box.width <= 20.0f + 1e-4f && box.width > 10.0f, qPrintable(QString::number(box.width)));
    QVERIFY(box.height <= 7.0f + 1e-4f && box.height > 3.5f);
}

void TestParametricShapes::propertyTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");

    const double big = FLT_MAX;
    const int L = PropertyKind_Length, I = PropertyKind_Int, F = PropertyKind_Float;
    QTest::newRow("ellipse width") << int(ShapeType_Ellipse) << 3 << true << "Width" << L << 0.0 << big
                                   << 1.0;
    QTest::newRow("ellipse height") << int(ShapeType_Ellipse) << 4 << true << "Height" << L << 0.0 << big
                                    << 1.0;
    // An id one past the end makes GetPropertyInfo return false, yet the info is still expected to
    // be filled in: kind Length, range from 0 to FLT_MAX and step 1.
    QTest::newRow("ellipse 5 past end")
        << int(ShapeType_Ellipse) << 5 << false << "" << L << 0.0 << big << 1.0;
    QTest::newRow("ellipse locked (base)")
        << int(ShapeType_Ellipse) << 2 << true << "Locked" << int(PropertyKind_Bool) << 0.0 << 1.0 << 1.0;
    QTest::newRow("rect width") << int(ShapeType_Rect) << 3 << true << "Width" << L << 0.0 << big << 1.0;
    // The minimum is negative because a radius below 0 is a valid value that cuts notches. This
    // range is the same for rectangles of any size; the limit from the actual size is applied by
    // the setter.
    QTest::newRow("rect corner radius")
        << int(ShapeType_Rect) << 5 << true << "Corner Radius" << L << -big << big << 1.0;
    QTest::newRow("rect 6 past end") << int(ShapeType_Rect) << 6 << false << "" << L << 0.0 << big << 1.0;
    QTest::newRow("polygon height") << int(ShapeType_Polygon) << 4 << true << "Height" << L << 0.0 << big
                                    << 1.0;
    // The range 3 to 40 is what the table reports. The integer setter does not enforce it, as the
    // propertyAccess row that stores 2 shows.
    QTest::newRow("polygon sides") << int(ShapeType_Polygon) << 5 << true << "Sides" << I << 3.0 << 40.0
                                   << 1.0;
    QTest::newRow("polygon 6 past end")
        << int(ShapeType_Polygon) << 6 << false << "" << L << 0.0 << big << 1.0;
    QTest::newRow("star points") << int(ShapeType_Star) << 5 << true << "Points" << I << 3.0 << 40.0 << 1.0;
    QTest::newRow("star bulge") << int(ShapeType_Star) << 6 << true << "Bulge" << F << 0.0 << 1.0 << 0.05;
    QTest::newRow("star ratio") << int(ShapeType_Star) << 7 << true << "Ratio" << F << 0.0 << 1.0 << 0.05;
    QTest::newRow("star 8 past end") << int(ShapeType_Star) << 8 << false << "" << L << 0.0 << big << 1.0;
    QTest::newRow("star cut order (base)") << int(ShapeType_Star) << 0 << true << "Cut Order Priority" << I
                                           << -2000000001.0 << 2000000000.0 << 1.0;
    QTest::newRow("dual width") << int(ShapeType_DualStar) << 3 << true << "Width" << L << 0.0 << big << 1.0;
    QTest::newRow("dual points") << int(ShapeType_DualStar) << 5 << true << "Points" << I << 3.0 << 40.0
                                 << 1.0;
    QTest::newRow("dual ratio2") << int(ShapeType_DualStar) << 8 << true << "Ratio2" << F << 0.0 << 1.0
                                 << 0.05;
    QTest::newRow("dual 9 past end") << int(ShapeType_DualStar) << 9 << false << "" << L << 0.0 << big << 1.0;
}

void TestParametricShapes::propertyTable()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);

    std::unique_ptr<Shape> s = MakeShape(type);
    // Indexed by the numeric ShapeType value, so a change to that enum has to be carried over
    // here. The counts include the base ids 0 to 2, cut order, power scale and locked, so the
    // ellipse has 3 + 2 = 5, and a count equals the first id past the end.
    const int counts[] = {0, 5, 6, 0, 6, 8, 9};
    QCOMPARE(s->PropertyCount(), counts[type]);

    PropertyInfo info;
    QCOMPARE(s->GetPropertyInfo(id, info), ok);
    // The requested id is written back even when the lookup fails.
    QCOMPARE(info.id, qint32(id));
    QCOMPARE(int(info.kind), kind);
    QCOMPARE(info.name, name);
    if (kind == PropertyKind_Int || kind == PropertyKind_Bool)
    {
        QCOMPARE(double(info.intMinimum), minimum);
        QCOMPARE(double(info.intMaximum), maximum);
        QCOMPARE(double(info.intStep), step);
    }
    else
    {
        // The table holds doubles and the info holds floats. 0.05 differs between the two, so the
        // expected value is rounded to float first; a direct comparison of the steps would fail.
        QCOMPARE(double(info.floatMinimum), double(float(minimum)));
        QCOMPARE(double(info.floatMaximum), double(float(maximum)));
        QCOMPARE(double(info.floatStep), double(float(step)));
    }
    if (name == "Corner Radius")
        QCOMPARE(info.description, QString("Sets the radius for curved corners on a rectangle"));
}

void TestParametricShapes::propertyAccess_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("isInt");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");

    // Access is tied to the kind of the property: width is a length, so the integer accessors must
    // refuse it although the id exists.
    QTest::newRow("ellipse int 3 fails") << int(ShapeType_Ellipse) << 3 << true << 4.0 << false;
    QTest::newRow("ellipse float 5 fails") << int(ShapeType_Ellipse) << 5 << false << 4.0 << false;
    QTest::newRow("rect int 5 fails") << int(ShapeType_Rect) << 5 << true << 4.0 << false;
    QTest::newRow("polygon sides") << int(ShapeType_Polygon) << 5 << true << 7.0 << true;
    // 2 is below the minimum of 3 in the property table and must still be stored unchanged, so
    // limiting the input is up to whoever calls the setter.
    QTest::newRow("polygon sides below table kept") << int(ShapeType_Polygon) << 5 << true << 2.0 << true;
    QTest::newRow("polygon float 5 fails") << int(ShapeType_Polygon) << 5 << false << 7.0 << false;
    QTest::newRow("polygon int 6 fails") << int(ShapeType_Polygon) << 6 << true << 7.0 << false;
    QTest::newRow("star points") << int(ShapeType_Star) << 5 << true << 8.0 << true;
    QTest::newRow("star bulge") << int(ShapeType_Star) << 6 << false << 0.25 << true;
    QTest::newRow("star ratio") << int(ShapeType_Star) << 7 << false << 0.55 << true;
    QTest::newRow("star int 6 fails") << int(ShapeType_Star) << 6 << true << 1.0 << false;
    QTest::newRow("star float 8 fails") << int(ShapeType_Star) << 8 << false << 1.0 << false;
    QTest::newRow("dual ratio2") << int(ShapeType_DualStar) << 8 << false << 0.9 << true;
    QTest::newRow("dual points") << int(ShapeType_DualStar) << 5 << true << 12.0 << true;
    QTest::newRow("dual float 9 fails") << int(ShapeType_DualStar) << 9 << false << 1.0 << false;
    QTest::newRow("dual power scale (base)") << int(ShapeType_DualStar) << 1 << false << 50.0 << true;
    QTest::newRow("rect locked (base)") << int(ShapeType_Rect) << 2 << true << 1.0 << true;
}

void TestParametricShapes::propertyAccess()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(bool, isInt);
    QFETCH(double, value);
    QFETCH(bool, ok);

    std::unique_ptr<Shape> s = MakeShape(type, 4, 3);
    // Reading the path and the bounds first brings the shape up to date, so a refused setter that
    // marks something stale would show as a change in dirty.
    s->GetPath();
    s->GetBounds();
    const quint8 dirtyBefore = s->dirty;
    if (isInt)
    {
        QCOMPARE(s->SetIntProperty(id, qint32(value)), ok);
        // -77 is a marker: a refused read has to leave the caller's variable as it was.
        qint32 back = -77;
        QCOMPARE(s->GetIntProperty(id, back), ok);
        QCOMPARE(back, ok ? qint32(value) : -77);
    }
    else
    {
        QCOMPARE(s->SetFloatProperty(id, float(value)), ok);
        float back = -77;
        QCOMPARE(s->GetFloatProperty(id, back), ok);
        // 0.55 has no exact binary form, so the expected value goes through the same rounding to
        // float. The power scale row also shows that this property reads back in the unit it was
        // written in, 50 for 50.
        QCOMPARE(back, ok ? float(value) : -77.0f);
    }
    if (!ok)
        QCOMPARE(s->dirty, dirtyBefore); // an unknown id changes nothing
    // Eight points give 2 * 8 = 16 vertices, so the new value has reached the outline and not just
    // the field.
    if (ok && type == ShapeType_Star && id == 5)
        QCOMPARE(s->GetPath()->VertexCount(), 16);
    // One vertex per side, which includes the row with 2 sides.
    if (ok && type == ShapeType_Polygon && id == 5)
        QCOMPARE(s->GetPath()->VertexCount(), qsizetype(value));
}

void TestParametricShapes::settersInvalidate_data()
{
    QTest::addColumn<int>("type");
    AddTypeRows("width");
}

void TestParametricShapes::settersInvalidate()
{
    QFETCH(int, type);
    std::unique_ptr<Shape> s = MakeShape(type, 5, 5);
    PathShape* path = s->GetPath();
    s->GetBounds();
    s->IsClosed();
    s->ClearTabsDirty();
    // Confirms the starting point. Without it, bits left over from construction could pass for the
    // work of the setter below.
    QVERIFY(!s->TestDirty(Shape::OutlineStale | Shape::BoundsStale));

    QVERIFY(s->SetFloatProperty(3, 30));
    QVERIFY(s->TestDirty(Shape::OutlineStale));
    QVERIFY(s->TestDirty(Shape::BoundsStale));
    QVERIFY(s->TestDirty(Shape::ClosedStale));
    QVERIFY(s->TestFlag(Shape::TabsDirty));
    // The same outline object, rebuilt to the new width.
    QCOMPARE(s->GetPath(), path);
    // path is the pointer obtained before the change; it stays usable because the rebuild refills
    // the existing object.
    float maxX = 0;
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
        maxX = std::max(maxX, path->Vertex(i).x);
    // Width 30 means a half width of 15. The five-point star reaches only 15 * sin(72 degrees),
    // about 14.27, so the lower limit is 10, still well above the old half width of 5.
    QVERIFY2(maxX > 10.0f && maxX <= 15.0f + 1e-5f, qPrintable(QString::number(maxX)));
    QVERIFY(!s->TestDirty(Shape::OutlineStale));
    QVERIFY(s->GetBounds().width > 20.0f);
}

void TestParametricShapes::ellipseControlBoundsFollowRadii()
{
    EllipseShape e;
    e.SetFloatProperty(EllipseShape::PropWidth, 20);
    e.SetFloatProperty(EllipseShape::PropHeight, 10);
    e.SetTransform(Rotation(30, 7, -2));
    // Fills the control bounds for the old size, so that an outdated box would be there to be
    // returned if the setters failed to invalidate it.
    e.GetControlBounds();

    QVERIFY(e.SetFloatProperty(EllipseShape::PropWidth, 40));
    QVERIFY(e.SetFloatProperty(EllipseShape::PropHeight, 30));
    // Reading the bounds first clears both stale bits in one refresh.
    e.GetBounds();
    // The control box must reflect the new radii although it was GetBounds that did the refresh
    // and cleared the marks.
    const Rect2 control = e.GetControlBounds();
    const XForm w = e.GetWorldTransform();
    const PathShape* path = e.GetPath();
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const PathVertex& v = path->Vertex(i);
        // Handles of an ellipse lie outside the curve, so a box that merely held the outline would
        // not be enough here.
        for (const Point2& p : {v.Pos(), v.OutHandle(), v.InHandle()})
            QVERIFY2(BoxHolds(control, w.Map(p), 1e-4f), qPrintable(PointText(w.Map(p))));
    }
    // The rotated 40-wide frame is at least 40 cos 30 wide on x.
    QVERIFY(control.width >= 40.0f * std::cos(float(Pi / 6)));
}

void TestParametricShapes::bounds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("rx");
    QTest::addColumn<float>("ry");
    QTest::addColumn<float>("extra"); // corner radius, or bulge for the stars
    QTest::addColumn<XForm>("xf");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<Rect2>("expected");
    QTest::addColumn<float>("tol");

    // An ellipse rotated by 45 degrees reaches sqrt((a^2 + b^2) / 2) on both axes.
    const float e45 = float(std::sqrt((100.0 + 25.0) / 2.0));
    // The star's lowest tip is at (0, -10) and the others follow at steps of 72 degrees. The
    // widest pair reaches x = 10 sin 72, about 9.511, and the upper pair y = 10 cos 36, about
    // 8.090, so the box is 19.02 wide and 18.09 high.
    const float s72 = float(10 * std::sin(72 * Pi / 180)), c36 = float(10 * std::cos(36 * Pi / 180));
    QTest::newRow("ellipse") << int(ShapeType_Ellipse) << 10.0f << 5.0f << 0.0f << XForm() << false
                             << Rect2(-10, -5, 20, 10) << 1e-4f;
    QTest::newRow("ellipse rotated 45") << int(ShapeType_Ellipse) << 10.0f << 5.0f << 0.0f << Rotation(45)
                                        << false << Rect2(-e45, -e45, 2 * e45, 2 * e45) << 2e-3f;
    // The shape's own offset (0, 5) and the group's offset (100, 45), set in the test, put the
    // centre at (100, 50). With radii 10 and 5 the box starts at (90, 45).
    QTest::newRow("ellipse in group")
        << int(ShapeType_Ellipse) << 10.0f << 5.0f << 0.0f << XForm::FromTranslation(Point2(0, 5)) << true
        << Rect2(90, 45, 20, 10) << 1e-4f;
    // Turned by 90 degrees the 10 x 6 rectangle becomes 6 x 10 around (1, 1), which gives x from
    // -2 to 4 and y from -4 to 6. Rounding the corners does not change the box, as the straight
    // sides still touch it.
    QTest::newRow("rect rounded, rotated 90") << int(ShapeType_Rect) << 5.0f << 3.0f << 2.0f
                                              << Rotation(90, 1, 1) << false << Rect2(-2, -4, 6, 10) << 1e-5f;
    QTest::newRow("rect in group") << int(ShapeType_Rect) << 5.0f << 3.0f << 0.0f << XForm() << true
                                   << Rect2(95, 42, 10, 6) << 1e-5f;
    QTest::newRow("hexagon") << int(ShapeType_Polygon) << 10.0f << 10.0f << 0.0f << XForm() << false
                             << Rect2(-10, -8.660254f, 20, 17.320508f) << 1e-4f;
    QTest::newRow("hexagon scaled 2")
        << int(ShapeType_Polygon) << 10.0f << 10.0f << 0.0f << XForm::FromScale(2) << false
        << Rect2(-20, -17.320508f, 40, 34.641016f) << 2e-4f;
    QTest::newRow("star") << int(ShapeType_Star) << 10.0f << 10.0f << 0.0f << XForm() << false
                          << Rect2(-s72, -10, 2 * s72, 10 + c36) << 1e-4f;
    QTest::newRow("star in group") << int(ShapeType_Star) << 10.0f << 10.0f << 0.0f << XForm() << true
                                   << Rect2(100 - s72, 35, 2 * s72, 10 + c36) << 1e-4f;
    // Bulged tips may swing a little past the tips: only roughly known.
    QTest::newRow("star bulged") << int(ShapeType_Star) << 10.0f << 10.0f << 0.5f << Rotation(10) << false
                                 << Rect2(-s72, -10, 2 * s72, 10 + c36) << 1.5f;
    // The second tips do not widen the box: at ratio 0.7 they lie at radius 7, and the one
    // straight up ends at y = 7, below the 8.09 of the main tips. The expected box is therefore
    // that of the plain star.
    QTest::newRow("dual star") << int(ShapeType_DualStar) << 10.0f << 10.0f << 0.0f << XForm() << false
                               << Rect2(-s72, -10, 2 * s72, 10 + c36) << 1e-4f;
}

void TestParametricShapes::bounds()
{
    QFETCH(int, type);
    QFETCH(float, rx);
    QFETCH(float, ry);
    QFETCH(float, extra);
    QFETCH(XForm, xf);
    QFETCH(bool, inGroup);
    QFETCH(Rect2, expected);
    QFETCH(float, tol);

    std::unique_ptr<Shape> owned = MakeShape(type, rx, ry);
    Shape* s = owned.get();
    if (type == ShapeType_Rect)
        static_cast<RectShape*>(s)->CornerRadius = extra;
    // Id 6 is the bulge in both star classes. With extra = 0 the sides stay straight.
    if (type == ShapeType_Star || type == ShapeType_DualStar)
        QVERIFY(s->SetFloatProperty(6, extra));
    s->SetTransform(xf);
    std::unique_ptr<GroupShape> group;
    if (inGroup)
    {
        group = std::make_unique<GroupShape>();
        group->SetTransform(XForm::FromTranslation(Point2(100, 45)));
        // release() gives up the test's ownership when the shape is handed to the group. From here
        // on s is a borrowed pointer, and group has to stay alive while it is used.
        group->AddChild(owned.release(), true);
        // The bounds are in world coordinates and now depend on the group's transform too, so the
        // geometry is marked stale after the move.
        s->InvalidateGeometry();
    }
    const Rect2 box = s->GetBounds();
    const QString msg = QString("got %1 %2 %3 %4").arg(box.x).arg(box.y).arg(box.width).arg(box.height);
    QVERIFY2(Near(box.x, expected.x, tol) && Near(box.y, expected.y, tol), qPrintable(msg));
    // Width and height get twice the tolerance because both edges of the box may be off by tol in
    // opposite directions.
    QVERIFY2(Near(box.width, expected.width, 2 * tol) && Near(box.height, expected.height, 2 * tol),
             qPrintable(msg));

    // Whatever the class, the boxes hold the outline in world coordinates:
    // bounds every point of it, control bounds also every handle.
    const XForm w = s->GetWorldTransform();
    PathShape* path = s->GetPath();
    const Rect2 control = s->GetControlBounds();
    for (const Point2& p : SampleOutline(*path, w))
        QVERIFY2(BoxHolds(box, p, 0.01f) && BoxHolds(control, p, 0.01f), qPrintable(PointText(p)));
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const PathVertex& v = path->Vertex(i);
        QVERIFY(BoxHolds(control, w.Map(v.Pos()), 1e-4f));
        // The vertex index doubles as a primitive index, which works because these outlines are
        // rings where primitive i starts at vertex i. Handles are checked for vertices that start
        // a curve; beside straight lines they may hold the fixed (1, 0), which need not lie in the
        // box.
        if (path->Prim(i).IsBezier())
            QVERIFY(BoxHolds(control, w.Map(v.OutHandle()), 1e-4f) &&
                    BoxHolds(control, w.Map(v.InHandle()), 1e-4f));
    }
}

void TestParametricShapes::accumulateBounds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("layerMode"); // 0 none, 1 plain, 2 frame off, 3 output off
    QTest::addColumn<bool>("includeNonOutput");
    QTest::addColumn<bool>("includeNonFrame");
    QTest::addColumn<bool>("adds");
    // The two include flags act independently. A layer with its frame off counts only with
    // includeNonFrame, one with output off only with includeNonOutput, and the refused output row
    // sets the other flag to show that it does not help. Without a layer nothing is added even
    // with both flags set.
    const struct
    {
        const char* name;
        int mode;
        bool nonOutput, nonFrame, adds;
    } cases[] = {
        {"no layer", 0, true, true, false},    {"plain layer", 1, false, false, true},
        {"frame off", 2, false, false, false}, {"frame off, included", 2, false, true, true},
        {"output off", 3, false, true, false}, {"output off, included", 3, true, false, true},
    };
    const struct
    {
        const char* name;
        int type;
    } types[] = {{"ellipse", ShapeType_Ellipse},
                 {"rect", ShapeType_Rect},
                 {"polygon", ShapeType_Polygon},
                 {"star", ShapeType_Star},
                 {"dual star", ShapeType_DualStar}};
    // Five types times six cases give 30 rows; the combined names keep them distinct in the test
    // report.
    for (const auto& t : types)
        for (const auto& c : cases)
            QTest::newRow(qPrintable(QString("%1, %2").arg(t.name, c.name)))
                << t.type << c.mode << c.nonOutput << c.nonFrame << c.adds;
}

void TestParametricShapes::accumulateBounds()
{
    QFETCH(int, type);
    QFETCH(int, layerMode);
    QFETCH(bool, includeNonOutput);
    QFETCH(bool, includeNonFrame);
    QFETCH(bool, adds);

    // Declared before the shape, which stores a plain pointer to it, so the setting is destroyed
    // after the shape.
    CutSetting layer;
    layer.frame = layerMode != 2;
    layer.doOutput = layerMode != 3;
    std::unique_ptr<Shape> s = MakeShape(type, 4, 2);
    s->layer = layerMode ? &layer : nullptr;
    s->SetTransform(XForm::FromTranslation(Point2(10, 0)));
    const Rect2 own = s->GetBounds();
    const XForm extra = XForm::FromTranslation(Point2(0, 100)); // applied after the shape's own

    // Not started: the box is replaced.
    Rect2 box(-500, -500, 1, 1);
    bool started = false;
    s->AccumulateBounds(extra, box, started, includeNonOutput, includeNonFrame);
    QCOMPARE(started, adds);
    if (!adds)
    {
        // A shape that is filtered out must leave both the box and the started flag as they were;
        // otherwise the next shape in an accumulation would merge with a meaningless box.
        QCOMPARE(box, Rect2(-500, -500, 1, 1));
        return;
    }
    const QString msg = QString("got %1 %2 %3 %4").arg(box.x).arg(box.y).arg(box.width).arg(box.height);
    // The extra transform is a pure shift by (0, 100), so the shape's own box is expected to move
    // without changing its size.
    QVERIFY2(Near(box.x, own.x, 0.01) && Near(box.y, own.y + 100, 0.01), qPrintable(msg));
    QVERIFY2(Near(box.width, own.width, 0.02) && Near(box.height, own.height, 0.02), qPrintable(msg));

    // Started: the box grows.
    Rect2 grown(0, 0, 1, 1);
    // With started already true the present box has to be merged, not replaced, so the origin must
    // still be inside afterwards along with the far corner of the shifted shape.
    started = true;
    s->AccumulateBounds(extra, grown, started, includeNonOutput, includeNonFrame);
    QVERIFY(grown.Contains(Point2(0, 0)) && grown.Contains(Point2(own.Right(), own.Top() + 100), 0.01f));
}

void TestParametricShapes::outlineFollowsOwner_data()
{
    QTest::addColumn<int>("type");
    AddTypeRows("");
}

void TestParametricShapes::outlineFollowsOwner()
{
    QFETCH(int, type);
    CutSetting layer;
    std::unique_ptr<Shape> s = MakeShape(type, 6, 4);
    s->layer = &layer;
    s->cutOrder = 4;
    s->powerScale = 0.5f;
    const XForm local = Rotation(20, 3, 4);
    s->SetTransform(local);
    // The outline takes over layer, cut order, power scale and transform from its owner, so it can
    // be used as a shape in its own right. It still has no parent.
    PathShape* path = s->GetPath();
    QCOMPARE(path->layer, &layer);
    QCOMPARE(path->cutOrder, 4);
    QCOMPARE(path->powerScale, 0.5f);
    QCOMPARE(path->transform, local);
    QVERIFY(!path->parent);
    QVERIFY(!path->TestDirty(Shape::OutlineStale));

    const XForm moved = Rotation(-60, -8, 1);
    s->SetTransform(moved);
    // Read without another GetPath: a transform change has to reach an existing outline at once,
    // because it does not wait for a rebuild.
    QCOMPARE(path->transform, moved);
    s->Translate(Point2(1, 2));
    // Translate adds to dx and dy only and leaves the matrix part alone, so the shift is along the
    // outer axes and not along the rotated ones.
    QCOMPARE(path->transform, XForm(moved.m11, moved.m12, moved.m21, moved.m22, moved.dx + 1, moved.dy + 2));

    // A rebuild carries the new cut order and power scale along.
    QVERIFY(s->SetIntProperty(Shape::PropCutOrder, 9));
    // The property is a percentage while the field is a fraction, so 25 is stored as 0.25.
    QVERIFY(s->SetFloatProperty(Shape::PropPowerScale, 25));
    QCOMPARE(s->GetPath(), path);
    QCOMPARE(path->cutOrder, 9);
    QCOMPARE(path->powerScale, 0.25f);
    QCOMPARE(path->layer, &layer);
}

void TestParametricShapes::clone_data()
{
    QTest::addColumn<int>("type");
    // Tells whether the source already has an outline when it is cloned; both states have to lead
    // to a copy with an outline of its own.
    QTest::addColumn<bool>("built");
    QTest::newRow("ellipse built") << int(ShapeType_Ellipse) << true;
    QTest::newRow("rect built") << int(ShapeType_Rect) << true;
    QTest::newRow("polygon built") << int(ShapeType_Polygon) << true;
    QTest::newRow("polygon not built") << int(ShapeType_Polygon) << false;
    QTest::newRow("star built") << int(ShapeType_Star) << true;
    QTest::newRow("dual star built") << int(ShapeType_DualStar) << true;
    QTest::newRow("dual star not built") << int(ShapeType_DualStar) << false;
}

void TestParametricShapes::clone()
{
    QFETCH(int, type);
    QFETCH(bool, built);
    std::unique_ptr<Shape> s = MakeShape(type, 6, 4);
    s->SetTransform(XForm::FromTranslation(Point2(2, 3)));
    // Of these two flags the copy is expected to keep Locked and to drop Selected.
    s->SetFlag(Shape::Locked);
    s->SetFlag(Shape::Selected);
    // The parameters are moved away from their defaults, since a clone that forgot to copy one
    // would otherwise still compare equal.
    switch (type)
    {
    case ShapeType_Rect:
        static_cast<RectShape&>(*s).CornerRadius = -1.5f;
        break;
    case ShapeType_Polygon:
        static_cast<PolygonShape&>(*s).Sides = 9;
        break;
    case ShapeType_Star:
        static_cast<StarShape&>(*s).Points = 7;
        static_cast<StarShape&>(*s).Ratio = 0.3f;
        static_cast<StarShape&>(*s).Bulge = 0.2f;
        break;
    case ShapeType_DualStar:
        static_cast<DualStarShape&>(*s).Points = 4;
        static_cast<DualStarShape&>(*s).Ratio = 0.3f;
        static_cast<DualStarShape&>(*s).Ratio2 = 0.6f;
        static_cast<DualStarShape&>(*s).Bulge = 0.1f;
        break;
    default:
        break;
    }
    const PathShape* sourcePath = built ? s->GetPath() : nullptr;

    CloneRecorder recorder;
    std::unique_ptr<Shape> copy(s->Clone(&recorder));
    QCOMPARE(copy->GetType(), s->GetType());
    // One pair, copy first and source second, even when the source had an outline: the internal
    // path is not reported to the recorder.
    QCOMPARE(recorder.pairs.size(), 1);
    QVERIFY(recorder.pairs[0].first == copy.get());
    QVERIFY(recorder.pairs[0].second == s.get());
    QVERIFY(copy->IsLocked());
    QVERIFY(!copy->IsSelected());
    QCOMPARE(copy->transform, s->transform);
    QCOMPARE(HalfSize(*copy), HalfSize(*s));
    // Starts at 5, the first id after width and height, which HalfSize has already compared. An
    // ellipse has five properties, so the loop does not run for it.
    for (qint32 id = 5; id < s->PropertyCount(); ++id)
    {
        // The start values differ on purpose. If an id is not of the kind asked for, both getters
        // fail and leave -1 and -2, so a == b is false just like the getter's result. If it is,
        // both are overwritten and must be equal. One pair of checks thus serves int and float ids
        // alike.
        float a = -1, b = -2;
        qint32 ia = -1, ib = -2;
        QCOMPARE(copy->GetFloatProperty(id, a), s->GetFloatProperty(id, b));
        QCOMPARE(a == b, s->GetFloatProperty(id, b));
        QCOMPARE(copy->GetIntProperty(id, ia), s->GetIntProperty(id, ib));
        QCOMPARE(ia == ib, s->GetIntProperty(id, ib));
    }

    // Its own outline, never the source's.
    PathShape* copyPath = copy->GetPath();
    QVERIFY(copyPath);
    QVERIFY(copyPath != s->GetPath());
    const PathShape* again = s->GetPath();
    // For a source that was already built, cloning must not have replaced or taken away its
    // outline object.
    QVERIFY(!built || again == sourcePath);
    QCOMPARE(copyPath->VertexCount(), again->VertexCount());
    for (qsizetype i = 0; i < again->VertexCount(); ++i)
        QCOMPARE(copyPath->Vertex(i), again->Vertex(i));

    // Changing the copy leaves the source alone.
    const Point2 before = again->Vertex(0).Pos();
    // Resizes the copy and rebuilds its outline; if the two shared a path or a size field, the
    // source's first vertex or half width would change as well.
    QVERIFY(copy->SetFloatProperty(3, 100));
    copy->GetPath();
    QCOMPARE(s->GetPath()->Vertex(0).Pos(), before);
    QCOMPARE(HalfSize(*s).x, 6.0f);
}

void TestParametricShapes::deletingFreesOutlines()
{
    const qint32 before = Shape::LiveShapeCount();
    {
        // shared_ptr is used because QList needs copyable elements, which unique_ptr is not.
        QList<std::shared_ptr<Shape>> shapes;
        for (int type :
             {ShapeType_Ellipse, ShapeType_Rect, ShapeType_Polygon, ShapeType_Star, ShapeType_DualStar})
        {
            std::shared_ptr<Shape> s = MakeShape(type, 3, 3);
            s->GetPath();
            shapes.append(s);
            // The clone is made after GetPath on the source and never asked for a path itself, yet
            // the count below includes an outline for it: cloning a built shape copies the outline
            // too.
            shapes.append(std::shared_ptr<Shape>(s->Clone()));
        }
        // Five types, each with a source and a clone, and two live objects apiece: 5 * 2 * 2 = 20.
        QCOMPARE(Shape::LiveShapeCount(), before + 20); // each of the ten has an outline
    }
    QCOMPARE(Shape::LiveShapeCount(), before);
}

// The guiless main creates a core application without a window system, which suffices for
// geometry. The generated moc file is included after it because a class with Q_OBJECT defined in a
// source file needs its meta-object code compiled in the same unit.
QTEST_GUILESS_MAIN(TestParametricShapes)
#include "tst_parametricshapes.moc"
