#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/CylinderMapping.h"
#include "CoreGui/geometry/PositionMap.h"

#include "support/PathFixtures.h"
#include "support/PlanFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
constexpr double R = 50.0;
constexpr double H = 150.0; // radius plus the 100 mm mirror distance

// Independent geometry of the cross-section: the lens at height H above the
// cylinder's axis, straight above the design's centre line.
// The arc length from the top of the cylinder to where a line from the lens
// touches it.
double ReachableArc()
{
    return R * std::acos(R / H);
}

// Where the beam must aim on the tangent plane at the top for a point at
// arc distance d from the centre line; other is the distance along the
// cylinder, which shrinks by the same perspective.
Point2 Aim(double d, double other, bool convex)
{
    const double theta = d / R;
    const double height = convex ? R * std::cos(theta) : 2.0 * R - R * std::cos(theta);
    const double scale = (H - R) / (H - height);
    return Point2(float(R * std::sin(theta) * scale), float(other * scale));
}

CylinderMapping Mapping(qint32 axis = 0, bool convex = true, bool galvo = false, float field = 0.0f)
{
    return CylinderMapping(galvo, axis, float(2.0 * R), convex, float(H - R), field);
}
} // namespace

class TestCylinderMapping : public QObject
{
    Q_OBJECT

private slots:
    void constructorFields();
    void limitsOfACentredDesign_data();
    void limitsOfACentredDesign();
    void tooWideDesignDoesNotFit();
    void pointMap_data();
    void pointMap();
    void applyToPaths();
};

void TestCylinderMapping::constructorFields()
{
    const CylinderMapping galvo(true, 1, 80.0f, false, 120.0f, 300.0f);
    QCOMPARE(galvo.radius, 40.0f);
    QCOMPARE(galvo.circumference, 40.0f * 6.2831855f);
    QCOMPARE(galvo.centreOffset, 150.0f);
    QCOMPARE(galvo.reach, 160.0f);
    QCOMPARE(galvo.factor, 2.0f);
    QCOMPARE(galvo.convex, false);
    QCOMPARE(galvo.axis, 1);
    QCOMPARE(Mapping().centreOffset, 0.0f);
}

void TestCylinderMapping::limitsOfACentredDesign_data()
{
    QTest::addColumn<qint32>("axis");
    QTest::addColumn<bool>("galvo");
    QTest::newRow("wraps along X") << 0 << false;
    QTest::newRow("wraps along Y") << 1 << false;
    // A galvo's mirror sits at half its field.
    QTest::newRow("galvo, design under the mirror") << 0 << true;
}

void TestCylinderMapping::limitsOfACentredDesign()
{
    QFETCH(qint32, axis);
    QFETCH(bool, galvo);
    CylinderMapping m = Mapping(axis, true, galvo, 200.0f);
    const float c = galvo ? 100.0f : 0.0f;
    std::unique_ptr<PathShape> design(MakeSquare(c - 10, c - 10, 20));
    m.ComputeLimits({design.get()});
    QVERIFY2(std::fabs(m.limitLow - 61.55f) < 0.01f, qPrintable(QString::number(m.limitLow)));
    QVERIFY(std::fabs(m.limitHigh - 61.55f) < 0.01f);
    QVERIFY(std::fabs(m.limitLow - ReachableArc()) < 1e-3);
    QVERIFY(std::fabs(m.rangeLow - (c - 61.55f)) < 0.01f);
    QVERIFY(std::fabs(m.rangeHigh - (c + 61.55f)) < 0.01f);
    QCOMPARE(m.centreX, c);
    QCOMPARE(m.centreY, c);
    QVERIFY(!m.outOfRange);
    float low = 1.0f;
    float high = 2.0f;
    QVERIFY(CylinderCorrection::CheckFits(m, {design.get()}, low, high));
    QCOMPARE(low, 1.0f);
    QCOMPARE(high, 2.0f);
}

void TestCylinderMapping::tooWideDesignDoesNotFit()
{
    CylinderMapping m = Mapping();
    std::unique_ptr<PathShape> wide(MakeSquare(-65, -5, 130));
    float low = 0.0f;
    float high = 0.0f;
    QVERIFY(!CylinderCorrection::CheckFits(m, {wide.get()}, low, high));
    QVERIFY(std::fabs(low + 61.55f) < 0.01f);
    QVERIFY(std::fabs(high - 61.55f) < 0.01f);
    // Wrapped along X, a narrow design fits whatever its height.
    std::unique_ptr<PathShape> tall(MakeSquare(-5, -100, 10));
    tall->verts[2].y = 100.0f;
    tall->verts[3].y = 100.0f;
    QVERIFY(CylinderCorrection::CheckFits(m, {tall.get()}, low, high));
    // An empty design always fits.
    CylinderMapping fresh = Mapping();
    QVERIFY(CylinderCorrection::CheckFits(fresh, {}, low, high));
}

void TestCylinderMapping::pointMap_data()
{
    QTest::addColumn<bool>("convex");
    QTest::addColumn<qint32>("axis");
    QTest::addColumn<double>("d");
    QTest::addColumn<double>("other");
    QTest::newRow("centre line, convex") << true << 0 << 0.0 << 12.0;
    QTest::newRow("centre line, concave") << false << 0 << 0.0 << -7.0;
    QTest::newRow("25 mm round a convex surface") << true << 0 << 25.0 << 10.0;
    QTest::newRow("25 mm round a concave surface") << false << 0 << 25.0 << 10.0;
    QTest::newRow("wrapping along Y") << true << 1 << -30.0 << 4.0;
}

void TestCylinderMapping::pointMap()
{
    QFETCH(bool, convex);
    QFETCH(qint32, axis);
    QFETCH(double, d);
    QFETCH(double, other);
    CylinderMapping m = Mapping(axis, convex);
    // Prepared for a design centred at the origin.
    std::unique_ptr<PathShape> design(MakeSquare(-40, -40, 80));
    m.ComputeLimits({design.get()});
    const Point2 p = axis == 0 ? Point2(float(d), float(other)) : Point2(float(other), float(d));
    const Point2 aim = Aim(d, other, convex);
    const Point2 expected = axis == 0 ? aim : Point2(aim.y, aim.x);
    const Point2 got = m.MapPoint(p);
    QVERIFY2(
        Point2::IsNear(got, expected, 1e-3f),
        qPrintable(
            QStringLiteral("(%1, %2) vs (%3, %4)").arg(got.x).arg(got.y).arg(expected.x).arg(expected.y)));
    if (d == 0.0)
        QVERIFY(Point2::IsNear(got, p, 1e-5f));
    if (d == 25.0 && convex)
        QVERIFY(std::fabs(got.x - 22.6f) < 0.05f);
}

void TestCylinderMapping::applyToPaths()
{
    CylinderMapping m = Mapping();
    std::unique_ptr<PathShape> line(
        WithPowerHandles(MakePolyline({Point2(-25, 0), Point2(25, 0)}, false), 0.5f));
    std::unique_ptr<PathShape> square(MakeSquare(-5, -5, 10));
    PositionMap::ApplyToPaths(m, {line.get(), square.get()});
    QCOMPARE(m.centreX, 0.0f);
    // Cut into steps of at most 1 mm (half the base step of 2 at the centre).
    QVERIFY(line->PrimCount() >= 50);
    const QList<Point2> walk = WalkPath(line.get());
    QVERIFY(Point2::IsNear(walk.first(), Aim(-25.0, 0.0, true), 1e-3f));
    QVERIFY(Point2::IsNear(walk.last(), Aim(25.0, 0.0, true), 1e-3f));
    for (qsizetype i = 1; i < walk.size(); ++i)
    {
        QVERIFY(walk[i].x > walk[i - 1].x);
        QVERIFY(walk[i].x - walk[i - 1].x <= 1.0f + 1e-4f);
    }
    // Only the positions move; the handles keep the power factor.
    for (qsizetype i = 0; i < line->VertexCount(); ++i)
        QCOMPARE(line->Vertex(i).outX, 0.5f);
    QVERIFY(std::fabs(line->GetBounds().width - 2.0f * Aim(25.0, 0.0, true).x) < 1e-3f);
    QVERIFY(square->IsClosedByPosition());
}

QTEST_GUILESS_MAIN(TestCylinderMapping)
#include "tst_cylindermapping.moc"
