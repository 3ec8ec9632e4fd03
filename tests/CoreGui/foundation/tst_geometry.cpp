#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(Rect2)

namespace QTest
{
template <> char* toString(const Point2& p)
{
    return qstrdup(QString("Point2(%1, %2)").arg(p.x, 0, 'g', 9).arg(p.y, 0, 'g', 9).toUtf8().constData());
}
} // namespace QTest

namespace
{
bool SameBits(const Rect2& a, const Rect2& b)
{
    return std::memcmp(&a, &b, sizeof(Rect2)) == 0;
}

QString Str(const Rect2& r)
{
    return QString("(%1, %2, %3, %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}
} // namespace

class TestGeometry : public QObject
{
    Q_OBJECT
private slots:
    void pointLength_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<float>("length");
        QTest::newRow("3-4-5") << Point2(3, 4) << 5.0f;
        QTest::newRow("zero") << Point2(0, 0) << 0.0f;
        // 9e-12 squared is below the 1e-11 cut-off.
        QTest::newRow("tiny is zero") << Point2(0, 3e-6f) << 0.0f;
        QTest::newRow("just above cut-off") << Point2(0, 4e-6f) << 4e-6f;
        QTest::newRow("negative") << Point2(-6, -8) << 10.0f;
    }
    void pointLength()
    {
        QFETCH(Point2, p);
        QFETCH(float, length);
        QCOMPARE(p.Length(), length);
    }

    void pointNormalize_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Point2>("normalized");
        QTest::newRow("3-4") << Point2(3, 4) << Point2(0.6f, 0.8f);
        QTest::newRow("axis") << Point2(0, -7) << Point2(0, -1);
        QTest::newRow("tiny unchanged") << Point2(1e-6f, 0) << Point2(1e-6f, 0);
        QTest::newRow("zero unchanged") << Point2(0, 0) << Point2(0, 0);
    }
    void pointNormalize()
    {
        QFETCH(Point2, p);
        QFETCH(Point2, normalized);
        Point2 inPlace = p;
        inPlace.Normalize();
        const Point2 copy = p.Normalized();
        QCOMPARE(inPlace.x, normalized.x);
        QCOMPARE(inPlace.y, normalized.y);
        QCOMPARE(copy.x, normalized.x);
        QCOMPARE(copy.y, normalized.y);
        if (p == Point2(1e-6f, 0))
        {
            // Unchanged means bit for bit.
            QVERIFY(inPlace == p);
            QVERIFY(copy == p);
        }
    }

    void pointWithLength_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<float>("length");
        QTest::addColumn<Point2>("expected");
        QTest::newRow("scaled to 10") << Point2(3, 4) << 10.0f << Point2(6, 8);
        QTest::newRow("negative length flips") << Point2(0, 2) << -3.0f << Point2(0, -3);
        // A vector too short to normalise is merely multiplied by the length.
        QTest::newRow("tiny scaled") << Point2(1e-6f, 0) << 10.0f << Point2(1e-5f, 0);
        QTest::newRow("zero stays zero") << Point2(0, 0) << 5.0f << Point2(0, 0);
    }
    void pointWithLength()
    {
        QFETCH(Point2, p);
        QFETCH(float, length);
        QFETCH(Point2, expected);
        const Point2 r = p.WithLength(length);
        QCOMPARE(r.x, expected.x);
        QCOMPARE(r.y, expected.y);
    }

    void pointLerp()
    {
        const Point2 a(1, 2), b(5, -2);
        QCOMPARE(Point2::Lerp(a, b, 0), a);
        QCOMPARE(Point2::Lerp(a, b, 1), b);
        QCOMPARE(Point2::Lerp(a, b, 0.25f), Point2(2, 1));
        QCOMPARE(Point2::Lerp(a, b, 2), Point2(9, -6));
    }

    void pointIsNear_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<bool>("near");
        QTest::newRow("same") << Point2(5, 5) << Point2(5, 5) << true;
        QTest::newRow("exactly 0.0001 in x") << Point2(0, 0) << Point2(0.0001f, 0) << false;
        QTest::newRow("exactly -0.0001 in y") << Point2(0, 0) << Point2(0, -0.0001f) << false;
        QTest::newRow("just inside") << Point2(0, 0) << Point2(0.00009f, -0.00009f) << true;
        QTest::newRow("x near, y far") << Point2(0, 0) << Point2(0.00001f, 1) << false;
    }
    void pointIsNear()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(bool, near);
        QCOMPARE(Point2::IsNear(a, b), near);
        QCOMPARE(Point2::IsNear(b, a), near);
    }

    void pointIsNearTolerance()
    {
        QVERIFY(!Point2::IsNear(Point2(0, 0), Point2(0.5f, 0), 0.5f));
        QVERIFY(Point2::IsNear(Point2(0, 0), Point2(0.49f, -0.49f), 0.5f));
        QVERIFY(!Point2::IsNear(Point2(0, 0), Point2(0, 0), 0.0f));
    }

    void pointDebug()
    {
        QString out;
        {
            QDebug dbg(&out);
            dbg << Point2(1.5f, -2) << 7;
        }
        // Inside no spaces; after it the stream spaces again.
        QCOMPARE(out, QString("Point2(1.5, -2) 7 "));
    }

    void qpointHelpers()
    {
        QCOMPARE(LengthOf(QPointF(3, 4)), 5.0);
        QCOMPARE(LengthOf(QPointF(0, 3e-11)), 0.0); // squared 9e-22 < 1e-21
        QCOMPARE(LengthOf(QPointF(0, 4e-11)), 4e-11);

        QPointF p(3, 4);
        Normalize(p);
        QCOMPARE(p, QPointF(0.6, 0.8));
        QPointF tiny(1e-11, 0);
        Normalize(tiny);
        QCOMPARE(tiny.x(), 1e-11);
        QCOMPARE(tiny.y(), 0.0);

        QCOMPARE(Normalized(QPointF(0, -2)), QPointF(0, -1));
        QCOMPARE(Normalized(QPointF(1e-11, 0)).x(), 1e-11);
        // Double precision reaches further than Point2 does.
        QCOMPARE(Normalized(QPointF(1e-6, 0)), QPointF(1, 0));
    }

    void axisPosition()
    {
        const AxisPosition xy(1, 2);
        QVERIFY(xy.X().valid && xy.Y().valid);
        QVERIFY(!xy.Z().valid && !xy.U().valid);
        QCOMPARE(xy.X().value, 1.0f);
        QCOMPARE(xy.Y().value, 2.0f);

        const AxisPosition xyz(1, 2, 3);
        QVERIFY(xyz.Z().valid && !xyz.U().valid);
        QCOMPARE(xyz.Z().value, 3.0f);

        const AxisPosition all(1, 2, 3, 4);
        QVERIFY(all.X().valid && all.Y().valid && all.Z().valid && all.U().valid);
        QCOMPARE(all.U().value, 4.0f);

        const AxisPosition none;
        QVERIFY(!none.X().valid && !none.Y().valid && !none.Z().valid && !none.U().valid);
    }

    void rectFromPoints_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<Rect2>("expected");
        QTest::newRow("reversed") << Point2(3, 4) << Point2(1, 1) << Rect2(1, 1, 2, 3);
        QTest::newRow("ordered") << Point2(1, 1) << Point2(3, 4) << Rect2(1, 1, 2, 3);
        QTest::newRow("mixed") << Point2(1, 4) << Point2(3, 1) << Rect2(1, 1, 2, 3);
        QTest::newRow("equal points") << Point2(2, -5) << Point2(2, -5) << Rect2(2, -5, 0, 0);
    }
    void rectFromPoints()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(Rect2, expected);
        QCOMPARE(Str(Rect2::FromPoints(a, b)), Str(expected));
        QCOMPARE(Str(Rect2(a, b)), Str(expected));
        QCOMPARE(Str(Rect2::FromCorners(a.x, a.y, b.x, b.y)), Str(expected));
    }

    void rectFromPoint()
    {
        const Rect2 r(Point2(3, -4));
        QCOMPARE(Str(r), Str(Rect2(3, -4, 0, 0)));
    }

    void rectContainsPoint_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<bool>("inside");
        // Rectangle (10, 20, 30, 40): x 10..40, y 20..60.
        QTest::newRow("centre") << Point2(25, 40) << true;
        QTest::newRow("left edge") << Point2(10, 40) << true;
        QTest::newRow("right edge") << Point2(40, 40) << true;
        QTest::newRow("bottom edge") << Point2(25, 20) << true;
        QTest::newRow("top edge") << Point2(25, 60) << true;
        QTest::newRow("corner min") << Point2(10, 20) << true;
        QTest::newRow("corner max") << Point2(40, 60) << true;
        QTest::newRow("left of") << Point2(9.999f, 40) << false;
        QTest::newRow("right of") << Point2(40.001f, 40) << false;
        QTest::newRow("below") << Point2(25, 19.999f) << false;
        QTest::newRow("above") << Point2(25, 60.001f) << false;
    }
    void rectContainsPoint()
    {
        QFETCH(Point2, p);
        QFETCH(bool, inside);
        const Rect2 r(10, 20, 30, 40);
        QCOMPARE(r.Contains(p), inside);
        // A margin of 0.01 takes in the near misses.
        QVERIFY(r.Contains(p, 0.01f));
        QVERIFY(!r.Contains(p, -20.0f));
    }

    void rectContainsRect()
    {
        const Rect2 r(0, 0, 10, 10);
        QVERIFY(r.Contains(Rect2(0, 0, 10, 10)));
        QVERIFY(r.Contains(Rect2(2, 2, 3, 3)));
        QVERIFY(!r.Contains(Rect2(2, 2, 9, 3)));
        QVERIFY(!r.Contains(Rect2(-1, 2, 3, 3)));
        QVERIFY(r.Contains(Rect2(-1, 2, 3, 3), 1.0f));
        QVERIFY(r.Contains(Rect2(-1, -1, 12, 12), 1.0f));
        QVERIFY(!r.Contains(Rect2(-1, -1, 12.5f, 12), 1.0f));
    }

    void rectIntersects_data()
    {
        QTest::addColumn<Rect2>("o");
        QTest::addColumn<bool>("overlaps");
        QTest::addColumn<bool>("overlapsWithMargin");
        // Against (0, 0, 10, 10), margin 1.
        QTest::newRow("overlap") << Rect2(5, 5, 10, 10) << true << true;
        QTest::newRow("inside") << Rect2(2, 2, 1, 1) << true << true;
        QTest::newRow("around") << Rect2(-5, -5, 20, 20) << true << true;
        QTest::newRow("shared right edge") << Rect2(10, 0, 5, 10) << true << true;
        QTest::newRow("shared left edge") << Rect2(-5, 3, 5, 2) << true << true;
        QTest::newRow("shared top edge") << Rect2(0, 10, 10, 5) << true << true;
        QTest::newRow("shared corner") << Rect2(10, 10, 5, 5) << true << true;
        QTest::newRow("shared min corner") << Rect2(-5, -5, 5, 5) << true << true;
        QTest::newRow("gap right") << Rect2(10.5f, 0, 5, 10) << false << true;
        QTest::newRow("gap below") << Rect2(0, -5.5f, 10, 5) << false << true;
        QTest::newRow("far") << Rect2(12, 12, 5, 5) << false << false;
    }
    void rectIntersects()
    {
        QFETCH(Rect2, o);
        QFETCH(bool, overlaps);
        QFETCH(bool, overlapsWithMargin);
        const Rect2 r(0, 0, 10, 10);
        QCOMPARE(r.Intersects(o), overlaps);
        QCOMPARE(o.Intersects(r), overlaps);
        QCOMPARE(r.Intersects(o, 1.0f), overlapsWithMargin);
        QCOMPARE(o.Intersects(r, 1.0f), overlapsWithMargin);
    }

    void rectIncludeInsideKeepsBits()
    {
        // Recomputing x + width - x would change these floats.
        const Rect2 r(7.7f, -3.3f, 0.2f, 0.9f);
        Rect2 a = r;
        a.Include(Point2(7.75f, -3.0f));
        QVERIFY(SameBits(a, r));
        a.Include(Point2(7.7f, -3.3f)); // the corner itself
        QVERIFY(SameBits(a, r));
        a.Unite(Rect2(7.71f, -3.2f, 0.1f, 0.1f));
        QVERIFY(SameBits(a, r));
    }

    void rectInclude_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Rect2>("expected");
        QTest::newRow("right") << Point2(15, 5) << Rect2(0, 0, 15, 10);
        QTest::newRow("left") << Point2(-5, 5) << Rect2(-5, 0, 15, 10);
        QTest::newRow("below left") << Point2(-2, -3) << Rect2(-2, -3, 12, 13);
        QTest::newRow("above right") << Point2(12, 20) << Rect2(0, 0, 12, 20);
    }
    void rectInclude()
    {
        QFETCH(Point2, p);
        QFETCH(Rect2, expected);
        Rect2 r(0, 0, 10, 10);
        r.Include(p);
        QCOMPARE(Str(r), Str(expected));
    }

    void rectIncludeFromPoint()
    {
        // A zero-size start grows to the bounds of the points.
        Rect2 r(Point2(5, 5));
        r.Include(Point2(1, 8));
        r.Include(Point2(7, 2));
        QCOMPARE(Str(r), Str(Rect2(1, 2, 6, 6)));
    }

    void rectUnite()
    {
        Rect2 r(0, 0, 10, 10);
        r.Unite(Rect2(5, -5, 20, 3));
        QCOMPARE(Str(r), Str(Rect2(0, -5, 25, 15)));
        Rect2 d(0, 0, 1, 1);
        d.Unite(Rect2(-3, -4, 1, 1));
        QCOMPARE(Str(d), Str(Rect2(-3, -4, 4, 5)));
    }

    void rectInflate()
    {
        Rect2 r(10, 20, 30, 40);
        r.Inflate(2);
        QCOMPARE(Str(r), Str(Rect2(8, 18, 34, 44)));
        Rect2 s(0, 0, 4, 4);
        s.Inflate(-3); // nothing clamps
        QCOMPARE(Str(s), Str(Rect2(3, 3, -2, -2)));
    }

    void rectClampPoint_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Point2>("expected");
        QTest::newRow("inside") << Point2(15, 30) << Point2(15, 30);
        QTest::newRow("left below") << Point2(0, 0) << Point2(10, 20);
        QTest::newRow("right above") << Point2(100, 100) << Point2(40, 60);
        QTest::newRow("x only") << Point2(50, 30) << Point2(40, 30);
    }
    void rectClampPoint()
    {
        QFETCH(Point2, p);
        QFETCH(Point2, expected);
        QCOMPARE(Rect2(10, 20, 30, 40).ClampPoint(p), expected);
    }

    void rectAnchorPoint_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("v");
        QTest::addColumn<Point2>("expected");
        // Vertical 0 is the top edge (y + height), 2 the bottom (y).
        QTest::newRow("0,0") << 0 << 0 << Point2(10, 60);
        QTest::newRow("1,0") << 1 << 0 << Point2(25, 60);
        QTest::newRow("2,0") << 2 << 0 << Point2(40, 60);
        QTest::newRow("0,1") << 0 << 1 << Point2(10, 40);
        QTest::newRow("1,1") << 1 << 1 << Point2(25, 40);
        QTest::newRow("2,1") << 2 << 1 << Point2(40, 40);
        QTest::newRow("0,2") << 0 << 2 << Point2(10, 20);
        QTest::newRow("1,2") << 1 << 2 << Point2(25, 20);
        QTest::newRow("2,2") << 2 << 2 << Point2(40, 20);
        QTest::newRow("clamped low") << -1 << -7 << Point2(10, 60);
        QTest::newRow("clamped high") << 3 << 9 << Point2(40, 20);
        QTest::newRow("clamped mixed") << 100 << -1 << Point2(40, 60);
    }
    void rectAnchorPoint()
    {
        QFETCH(int, h);
        QFETCH(int, v);
        QFETCH(Point2, expected);
        QCOMPARE(Rect2(10, 20, 30, 40).AnchorPoint(h, v), expected);
    }

    void rectCorners()
    {
        const Rect2 r(10, 20, 30, 40);
        const auto c = r.GetCorners();
        QCOMPARE(c[0], Point2(10, 20));
        QCOMPARE(c[1], Point2(40, 20));
        QCOMPARE(c[2], Point2(40, 60));
        QCOMPARE(c[3], Point2(10, 60));
        const auto f = r.GetCornersF();
        QCOMPARE(f[0], QPointF(10, 20));
        QCOMPARE(f[1], QPointF(40, 20));
        QCOMPARE(f[2], QPointF(40, 60));
        QCOMPARE(f[3], QPointF(10, 60));
    }
};

QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
