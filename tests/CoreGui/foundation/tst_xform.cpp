/*
 * Checks the 2D transforms XForm and XFormD, the 3D transform XForm3D and the box type Box3.
 * General 2D results are compared with QTransform as a reference over random matrices from fixed
 * seeds; edge cases and the 3D code use worked numbers or bitwise comparison. The expected values
 * rest on the row-vector convention: a point is multiplied from the left, so A*B applies A first,
 * and edits such as Rotate and Scale act after what the matrix already does.
 */
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/foundation/XForm3D.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>
#include <numbers>

// Makes the types known to Qt's meta-type system, so they can serve as columns in addColumn() and
// QFETCH. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(XForm)
Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(Point3)

namespace
{
constexpr int kRandomCases = 300;

// The draw is scaled in double and then rounded to float, so although generateDouble() stays below
// 1, the result can equal hi.
float Rand(QRandomGenerator& g, float lo, float hi)
{
    return float(lo + (hi - lo) * g.generateDouble());
}

// Linear elements stay within -3..3 and offsets within -100..100, the sizes that the tolerances in
// the random tests are chosen for.
XForm RandomXForm(QRandomGenerator& g)
{
    return XForm(Rand(g, -3, 3), Rand(g, -3, 3), Rand(g, -3, 3), Rand(g, -3, 3), Rand(g, -100, 100),
                 Rand(g, -100, 100));
}

// The allowed error is absolute near zero and relative for large values: with tol 1e-5, an
// expected 0 allows 1e-5 and an expected 99 allows 1e-3. A NaN result compares false and so counts
// as a mismatch.
bool Close(double actual, double expected, double tol)
{
    return std::fabs(actual - expected) <= tol * (1.0 + std::fabs(expected));
}

// Element-wise comparison of an XForm with a QTransform's affine part.
QString Mismatch(const XForm& a, const QTransform& e, double tol)
{
    // QTransform keeps its offsets in m31 and m32, which pair with dx and dy. The element number
    // in the message follows this order, so 4 means dx. A null string means that all six agree.
    const double act[6] = {a.m11, a.m12, a.m21, a.m22, a.dx, a.dy};
    const double exp[6] = {e.m11(), e.m12(), e.m21(), e.m22(), e.m31(), e.m32()};
    for (int i = 0; i < 6; ++i)
        if (!Close(act[i], exp[i], tol))
            return QString("element %1: %2 vs %3").arg(i).arg(act[i], 0, 'g', 10).arg(exp[i], 0, 'g', 10);
    return QString();
}

// Stricter than ==: 0.0 and -0.0 count as different here.
bool SameBits(const XForm3D& a, const XForm3D& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

// Fills the matrix row by row: the images of the x, y and z axes, then the translation. std::copy
// does not check the size, so the list must not be longer than m.
XForm3D Rows(std::initializer_list<float> values)
{
    XForm3D r;
    std::copy(values.begin(), values.end(), r.m);
    return r;
}
} // namespace

class TestXForm : public QObject
{
    Q_OBJECT
private slots:
    void mapsRowVectors()
    {
        const XForm t(2, 3, 5, 7, 11, 13);
        const Point2 p = t.Map(Point2(1, 10));
        QCOMPARE(p, Point2(1 * 2 + 10 * 5 + 11, 1 * 3 + 10 * 7 + 13));
        // QTransform uses the same row-vector layout, so the conversion needs no transpose. Both
        // routes give (63, 86).
        const QPointF q = t.ToQTransform().map(QPointF(1, 10));
        QCOMPARE(q, QPointF(p.x, p.y));
    }

    void constructors()
    {
        QCOMPARE(XForm::FromTranslation(Point2(4, -5)), XForm(1, 0, 0, 1, 4, -5));
        QCOMPARE(XForm::FromScale(3), XForm(3, 0, 0, 3, 0, 0));
        QVERIFY(XForm().IsIdentity());

        // Doubles round to the nearest float; the projective terms are dropped.
        const QTransform q(0.1, 0.2, 0.0, 0.3, 0.4, 0.0, 0.5, 0.6, 1.0);
        const XForm f(q);
        QCOMPARE(f, XForm(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f));
        // The conversion back has to fill the third column with 0, 0, 1, or the result would not
        // be affine.
        const QTransform back = XForm(1.5f, 2, 3, 4, 5, 6).ToQTransform();
        QVERIFY(back.isAffine());
        QCOMPARE(back, QTransform(1.5, 2, 3, 4, 5, 6));
    }

    void productMatchesQTransform()
    {
        QRandomGenerator g(20240611);
        for (int i = 0; i < kRandomCases; ++i)
        {
            const XForm a = RandomXForm(g), b = RandomXForm(g);
            const QTransform expected = a.ToQTransform() * b.ToQTransform();
            // The reference is computed in double from the same floats, so the tolerance only has
            // to cover the float rounding of the XForm product.
            const QString bad = Mismatch(a * b, expected, 1e-5);
            QVERIFY2(bad.isEmpty(), qPrintable(QString("case %1: %2").arg(i).arg(bad)));

            // A*B applies A first.
            const Point2 p(Rand(g, -10, 10), Rand(g, -10, 10));
            const Point2 viaProduct = (a * b).Map(p);
            const Point2 stepwise = b.Map(a.Map(p));
            // Looser than above, because going step by step rounds the intermediate point as well.
            QVERIFY(Close(viaProduct.x, stepwise.x, 1e-4) && Close(viaProduct.y, stepwise.y, 1e-4));
        }
    }

    void productWithQTransform()
    {
        QRandomGenerator g(77);
        for (int i = 0; i < kRandomCases; ++i)
        {
            const XForm a = RandomXForm(g);
            // These elements are full doubles that a float mostly cannot hold, so converting b to
            // XForm before multiplying would lose digits.
            const QTransform b(g.generateDouble() * 6 - 3, g.generateDouble() * 6 - 3,
                               g.generateDouble() * 6 - 3, g.generateDouble() * 6 - 3,
                               g.generateDouble() * 200 - 100, g.generateDouble() * 200 - 100);
            const QTransform r = a * b;
            const QTransform expected = a.ToQTransform() * b;
            const double act[6] = {r.m11(), r.m12(), r.m21(), r.m22(), r.m31(), r.m32()};
            const double exp[6] = {expected.m11(), expected.m12(), expected.m21(),
                                   expected.m22(), expected.m31(), expected.m32()};
            for (int k = 0; k < 6; ++k)
            {
                // Every element is a float value: the double product rounded once.
                QCOMPARE(double(float(act[k])), act[k]);
                // Ten times tighter than for the float product, since the result is rounded a
                // single time.
                QVERIFY2(Close(act[k], exp[k], 1e-6),
                         qPrintable(QString("case %1 element %2").arg(i).arg(k)));
            }
        }
    }

    void productWithQTransformInDouble()
    {
        // b.m11 = 1 + 2^-30 is not a float; the product keeps it and rounds once.
        const XForm a(1, 0, 0, 1, 16777216.0f, 0);
        const QTransform b(1.0 + std::ldexp(1.0, -30), 0, 0, 1, 1.0, 0);
        // The exact sum is 16777216 * (1 + 2^-30) + 1 = 16777217.015625. Floats are 2 apart at
        // this size, so it rounds up to 16777218. Without the fraction, 16777217 is a tie and goes
        // to the even neighbour, 16777216.
        QCOMPARE((a * b).m31(), 16777218.0);
        // Float arithmetic would have lost the fraction and landed on 16777216.
        QCOMPARE((a * XForm(b)).dx, 16777216.0f);
    }

    void inverseMatchesQTransform()
    {
        QRandomGenerator g(4242);
        int checked = 0;
        // Counts accepted matrices, so skipped ones do not reduce the number of cases checked.
        while (checked < kRandomCases)
        {
            const XForm a = RandomXForm(g);
            // With elements up to 3 and a determinant of at least 0.5 in size, the linear part of
            // the inverse stays at about 6 or less, which keeps the 1e-4 tolerance meaningful.
            const float det = a.m11 * a.m22 - a.m21 * a.m12;
            if (std::fabs(det) < 0.5f)
                continue; // keep float round-off small against the reference
            ++checked;
            bool invertible = false;
            const QTransform expected = a.ToQTransform().inverted(&invertible);
            QVERIFY(invertible);
            const QString bad = Mismatch(a.Inverted(), expected, 1e-4);
            QVERIFY2(bad.isEmpty(), qPrintable(bad));

            // XFormD starts from the same float values but computes in double, so it has to match
            // the reference to about 1e-12.
            const XFormD d(a);
            const XFormD di = d.Inverted();
            const QTransform dq = di.ToQTransform();
            QVERIFY(Close(dq.m11(), expected.m11(), 1e-12) && Close(dq.m12(), expected.m12(), 1e-12) &&
                    Close(dq.m21(), expected.m21(), 1e-12) && Close(dq.m22(), expected.m22(), 1e-12) &&
                    Close(dq.m31(), expected.m31(), 1e-12) && Close(dq.m32(), expected.m32(), 1e-12));
            const XFormD round = d * di;
            QVERIFY(Close(round.m11, 1, 1e-12) && Close(round.m22, 1, 1e-12));
            // Zero elements need an absolute limit. The offsets get a wider one because they are
            // sums of products with values up to 100, which leave more round-off.
            QVERIFY(std::fabs(round.m12) < 1e-12 && std::fabs(round.dx) < 1e-9 && std::fabs(round.dy) < 1e-9);
        }
    }

    void singularInverse_data()
    {
        QTest::addColumn<XForm>("t");
        QTest::addColumn<XForm>("expected");
        // det clamps to +1e-10 (zero or positive) or -1e-10 (negative); never a failure.
        QTest::newRow("all zero") << XForm(0, 0, 0, 0, 0, 0) << XForm(0, 0, 0, 0, 0, 0);
        // The inverse offset is built from the linear elements, so with those at zero it is zero
        // too, whatever the offset was.
        QTest::newRow("zero with offset") << XForm(0, 0, 0, 0, 1, 2) << XForm(0, 0, 0, 0, 0, 0);
        // The determinant is 1e-12 and is raised to 1e-10, so the result is 1e-6 / 1e-10 = 1e4 and
        // not the true inverse 1e6.
        QTest::newRow("tiny positive") << XForm(1e-6f, 0, 0, 1e-6f, 0, 0) << XForm(1e4f, 0, 0, 1e4f, 0, 0);
        QTest::newRow("tiny negative") << XForm(1e-6f, 0, 0, -1e-6f, 0, 0) << XForm(1e4f, 0, 0, -1e4f, 0, 0);
        // The determinant is 1*4 - 2*2 = 0 and becomes 1e-10, so m11 is 4 / 1e-10 = 4e10. The
        // result is finite but does not undo the transform; callers get no sign of that.
        QTest::newRow("rank one") << XForm(1, 2, 2, 4, 0, 0) << XForm(4e10f, -2e10f, -2e10f, 1e10f, 0, 0);
    }
    void singularInverse()
    {
        QFETCH(XForm, t);
        QFETCH(XForm, expected);
        const XForm inv = t.Inverted();
        const float got[6] = {inv.m11, inv.m12, inv.m21, inv.m22, inv.dx, inv.dy};
        const float exp[6] = {expected.m11, expected.m12, expected.m21,
                              expected.m22, expected.dx,  expected.dy};
        for (int i = 0; i < 6; ++i)
        {
            QVERIFY(std::isfinite(got[i]));
            QVERIFY2(Close(got[i], exp[i], 1e-5), qPrintable(QString("element %1: %2").arg(i).arg(got[i])));
        }
        // The double version clamps the determinant in the same way, so its diagonal agrees with
        // the float result.
        const XFormD d = XFormD(t).Inverted();
        QVERIFY(std::isfinite(d.m11) && std::isfinite(d.dx));
        QVERIFY(Close(d.m11, exp[0], 1e-5) && Close(d.m22, exp[3], 1e-5));
    }

    void identityBits_data()
    {
        QTest::addColumn<XForm>("t");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<bool>("translationOnly");
        QTest::newRow("identity") << XForm() << true << true;
        QTest::newRow("shared constant") << XForm::Identity << true << true;
        // -0.0 == 0.0 is true for floats, yet false is expected: the checks look at the bits. A
        // matrix that maps points exactly like the identity can therefore be reported as not being
        // one.
        QTest::newRow("negative zero m12") << XForm(1, -0.0f, 0, 1, 0, 0) << false << false;
        // IsTranslationOnly() looks at the linear part alone, so the sign of a zero offset does
        // not matter to it.
        QTest::newRow("negative zero dx") << XForm(1, 0, 0, 1, -0.0f, 0) << false << true;
        QTest::newRow("translation") << XForm(1, 0, 0, 1, 3, 4) << false << true;
        QTest::newRow("scale") << XForm(2, 0, 0, 2, 0, 0) << false << false;
    }
    void identityBits()
    {
        QFETCH(XForm, t);
        QFETCH(bool, identity);
        QFETCH(bool, translationOnly);
        QCOMPARE(t.IsIdentity(), identity);
        QCOMPARE(t.IsTranslationOnly(), translationOnly);
        QCOMPARE(XFormD(t).IsIdentity(), identity);
    }

    void decompose_data()
    {
        QTest::addColumn<XForm>("t");
        QTest::addColumn<float>("rotation");
        QTest::addColumn<Point2>("scale");
        QTest::addColumn<float>("shear");
        const float pi = std::numbers::pi_v<float>;
        const float halfPi = 1.5707964f;
        XForm rot;
        rot.SetRotation(0.5f);
        // The rows expect rotation = atan2(m21, m11), scale = the lengths of the two matrix rows,
        // and shear = the angle between those rows minus a quarter turn, so perpendicular rows
        // give shear 0.
        QTest::newRow("identity") << XForm() << 0.0f << Point2(1, 1) << 0.0f;
        // Scale x is a length and cannot be negative, so a negative determinant shows up as a
        // negative scale y. A mirror in x thus comes back as a half turn plus a mirror in y.
        QTest::newRow("mirror") << XForm(-1, 0, 0, 1, 0, 0) << pi << Point2(1, -1) << 0.0f;
        QTest::newRow("mirror y") << XForm(1, 0, 0, -1, 0, 0) << 0.0f << Point2(1, -1) << 0.0f;
        QTest::newRow("rotation") << rot << 0.5f << Point2(1, 1) << 0.0f;
        QTest::newRow("scale") << XForm(2, 0, 0, 3, 0, 0) << 0.0f << Point2(2, 3) << 0.0f;
        // Slant 0.3: rows (1, 0) and (0.3, 1).
        QTest::newRow("slant") << XForm(1, 0, 0.3f, 1, 0, 0) << 0.29145679f << Point2(1, std::sqrt(1.09f))
                               << float(std::acos(0.3 / std::sqrt(1.09)) - halfPi);
        // A zero row has no angle to the other one.
        QTest::newRow("zero row") << XForm(0, 0, 1, 1, 0, 0) << halfPi << Point2(0, std::sqrt(2.0f)) << 0.0f;
        QTest::newRow("all zero") << XForm(0, 0, 0, 0, 0, 0) << 0.0f << Point2(0, 0) << 0.0f;
        // Parallel rows whose float cosine rounds to 1.00000012.
        QTest::newRow("rounding cosine")
            << XForm(3.39492035f, -2.06465054f, 29.5724087f, -17.9847183f, 0, 0)
            << std::atan2(29.5724087f, 3.39492035f) << Point2(3.97344494f, 34.6118088f) << -halfPi;
    }
    void decompose()
    {
        QFETCH(XForm, t);
        QFETCH(float, rotation);
        QFETCH(Point2, scale);
        QFETCH(float, shear);
        // The -99 values stand out if Decompose() leaves one of its outputs unwritten.
        float r = -99, sh = -99;
        Point2 tr(-99, -99), sc(-99, -99);
        XForm withOffset = t;
        // The offset is added to every row to show that it comes back unchanged and does not
        // disturb the other results.
        withOffset.SetTranslation(Point2(7, -8));
        withOffset.Decompose(r, tr, sc, sh);
        // acos() of a value above 1 is NaN, which the "rounding cosine" row would produce unless
        // the cosine is limited to 1 first. Limited, it gives acos(1) minus a quarter turn, the
        // -halfPi expected there.
        QVERIFY(!std::isnan(r) && !std::isnan(sh) && !std::isnan(sc.x) && !std::isnan(sc.y));
        QVERIFY2(std::fabs(r - rotation) < 1e-5f, qPrintable(QString::number(r, 'g', 9)));
        QVERIFY2(std::fabs(sc.x - scale.x) < 1e-4f, qPrintable(QString::number(sc.x, 'g', 9)));
        QVERIFY2(std::fabs(sc.y - scale.y) < 1e-4f, qPrintable(QString::number(sc.y, 'g', 9)));
        // Looser than the others because acos() is steep near 1: a cosine error of 1e-7 moves the
        // angle by about 4.5e-4.
        QVERIFY2(std::fabs(sh - shear) < 1e-3f, qPrintable(QString::number(sh, 'g', 9)));
        QCOMPARE(tr, Point2(7, -8));
    }

    void rotationSignConvention()
    {
        // m12 = -sin: the same as QTransform rotated by the negative angle.
        QRandomGenerator g(9);
        for (int i = 0; i < kRandomCases; ++i)
        {
            const float angle = Rand(g, -7, 7);
            XForm set = RandomXForm(g);
            // Replaces the four linear elements and keeps the offset, which is why the reference
            // below is built from set.dx and set.dy.
            set.SetRotation(angle);
            QCOMPARE(set.m11, std::cos(angle));
            QCOMPARE(set.m12, -std::sin(angle));
            QVERIFY(
                Mismatch(set, QTransform(1, 0, 0, 1, set.dx, set.dy).rotateRadians(-angle), 1e-6).isEmpty());

            // Rotate post-multiplies, translation row included.
            const XForm base = RandomXForm(g);
            XForm rotated = base;
            rotated.Rotate(angle);
            const QTransform expected = base.ToQTransform() * QTransform().rotateRadians(-angle);
            const QString bad = Mismatch(rotated, expected, 1e-5);
            QVERIFY2(bad.isEmpty(), qPrintable(bad));

            XFormD d(base);
            d.Rotate(angle);
            QVERIFY(Close(d.m11, expected.m11(), 1e-6) && Close(d.m12, expected.m12(), 1e-6) &&
                    Close(d.dx, expected.m31(), 1e-6) && Close(d.dy, expected.m32(), 1e-6));
        }
        // A positive angle turns +x towards -y: a quarter turn takes (1, 0) to (0, -1).
        XForm quarter;
        quarter.SetRotation(std::numbers::pi_v<float> / 2);
        const Point2 p = quarter.Map(Point2(1, 0));
        QVERIFY(std::fabs(p.x) < 1e-6f && std::fabs(p.y + 1) < 1e-6f);
    }

    void editing()
    {
        XForm t(1, 2, 3, 4, 5, 6);
        // Scales the x column by 2 and the y column by 10, offsets included: dx 5 becomes 10 and
        // dy 6 becomes 60.
        t.Scale(2, 10);
        QCOMPARE(t, XForm(2, 20, 6, 40, 10, 60));
        t.Scale(Point2(0.5f, 0.1f));
        QCOMPARE(t, XForm(1, 2, 3, 4, 5, 6));
        XForm s(1, 2, 3, 4, 5, 6);
        s.Scale(2, 3);
        // Small whole numbers are exact in float, so a tolerance of 0 is possible.
        QVERIFY(
            Mismatch(s, XForm(1, 2, 3, 4, 5, 6).ToQTransform() * QTransform::fromScale(2, 3), 0).isEmpty());

        // Adds straight to dx and dy, giving 5 + 1 and 6 - 1. The shift is not passed through the
        // linear part.
        t.Translate(Point2(1, -1));
        QCOMPARE(t, XForm(1, 2, 3, 4, 6, 5));
        t.SetTranslation(Point2(0, 0));
        QCOMPARE(t, XForm(1, 2, 3, 4, 0, 0));
        t *= 2.0f;
        QCOMPARE(t, XForm(2, 4, 6, 8, 0, 0));

        XForm slant;
        // The x shear goes to m21 and the y shear to m12, with the diagonal at 1.
        slant.SetShear(0.3f, 0);
        QCOMPARE(slant, XForm(1, 0, 0.3f, 1, 0, 0));
        slant.SetShear(Point2(0.1f, 0.2f));
        QCOMPARE(slant, XForm(1, 0.2f, 0.1f, 1, 0, 0));

        XForm r(2, 0, 0, 2, 9, 9);
        r.SetRotation(0);
        QCOMPARE(r, XForm(1, -0.0f, 0, 1, 9, 9));

        XFormD dd(1, 0, 0, 1, 1, 2);
        dd.Translate(QPointF(0.5, -0.5));
        QCOMPARE(dd.dx, 1.5);
        QCOMPARE(dd.dy, 1.5);
    }

    void point3AndBox3()
    {
        // A box built from a point has zero size; Include() then grows it just enough to hold the
        // new point.
        Box3 b(Point3(1, 2, 3));
        QCOMPARE(b.width, 0.0f);
        b.Include(Point3(4, 0, 3));
        QCOMPARE(b.x, 1.0f);
        QCOMPARE(b.y, 0.0f);
        QCOMPARE(b.z, 3.0f);
        QCOMPARE(b.width, 3.0f);
        QCOMPARE(b.height, 2.0f);
        QCOMPARE(b.depth, 0.0f);
        // The far edges stay in place while the near ones move: x runs from 0 to 4 and z from -1
        // to 3, so width and depth are both 4.
        b.Include(Point3(0, 1, -1));
        QCOMPARE(b.x, 0.0f);
        QCOMPARE(b.width, 4.0f);
        QCOMPARE(b.z, -1.0f);
        QCOMPARE(b.depth, 4.0f);

        // An inside point, edges included, leaves every bit alone.
        Box3 c;
        c.x = 7.7f;
        c.y = -3.3f;
        c.z = 0.3f;
        c.width = 0.2f;
        c.height = 0.9f;
        c.depth = 0.2f;
        const Box3 before = c;
        // Recomputing the width as (7.7 + 0.2) - 7.7 would round in float and not give 0.2f back,
        // so Include() must leave sides alone that already cover the point. The y value lies
        // exactly on the lower edge.
        c.Include(Point3(7.75f, -3.3f, 0.5f));
        QVERIFY(std::memcmp(&c, &before, sizeof(Box3)) == 0);
    }

    void xform3dBasics()
    {
        const XForm3D t = XForm3D::FromTranslation(Point3(1, 2, 3));
        QCOMPARE(t.Map(Point3(1, 1, 1)), Point3(2, 3, 4));
        const XForm3D s = XForm3D::FromScale(2);
        QCOMPARE(s.Map(Point3(1, -1, 3)), Point3(2, -2, 6));

        // t then s: translation picked up by the scale.
        QCOMPARE((t * s).Map(Point3(0, 0, 0)), Point3(2, 4, 6));
        QCOMPARE((s * t).Map(Point3(0, 0, 0)), Point3(1, 2, 3));

        const XForm3D m = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        // A unit vector picks out its own row plus the translation: (1, 2, 3) + (10, 11, 12) =
        // (11, 13, 15).
        QCOMPARE(m.Map(Point3(1, 0, 0)), Point3(11, 13, 15));
        QCOMPARE(m.Map(Point3(0, 1, 0)), Point3(14, 16, 18));
        QCOMPARE(m.Map(Point3(0, 0, 1)), Point3(17, 19, 21));

        const XForm3D n = Rows({0, 1, 0, -1, 0, 0, 0, 0, 2, 5, 0, -1});
        const Point3 p(3, -2, 4);
        // m takes p to (33, 39, 45) and n takes that to (-34, 33, 89). The numbers are small and
        // whole, so no rounding separates the two routes.
        const Point3 viaProduct = (m * n).Map(p);
        QCOMPARE(viaProduct, n.Map(m.Map(p)));

        XForm3D sc = m;
        // Each factor multiplies one column, translation included: (1, 2, 3) becomes (2, 6, 12)
        // and (10, 11, 12) becomes (20, 33, 48).
        sc.Scale(2, 3, 4);
        QVERIFY(SameBits(sc, Rows({2, 6, 12, 8, 15, 24, 14, 24, 36, 20, 33, 48})));
        QVERIFY(SameBits(XForm3D(), XForm3D::Identity));
    }

    void rotateEuler_data()
    {
        QTest::addColumn<float>("ax");
        QTest::addColumn<float>("ay");
        QTest::addColumn<float>("az");
        QTest::addColumn<Point3>("from");
        QTest::addColumn<Point3>("to");
        // Angles are in degrees. The direction matches the 2D rotation, where a positive angle
        // also turns +x towards -y.
        QTest::newRow("z 90") << 0.0f << 0.0f << 90.0f << Point3(1, 0, 0) << Point3(0, -1, 0);
        QTest::newRow("x 90") << 90.0f << 0.0f << 0.0f << Point3(0, 1, 0) << Point3(0, 0, -1);
        QTest::newRow("y 90") << 0.0f << 90.0f << 0.0f << Point3(1, 0, 0) << Point3(0, 0, 1);
        // X first, then Y: (0, 1, 0) -> (0, 0, -1) -> (1, 0, 0).
        QTest::newRow("x then y") << 90.0f << 90.0f << 0.0f << Point3(0, 1, 0) << Point3(1, 0, 0);
    }
    void rotateEuler()
    {
        QFETCH(float, ax);
        QFETCH(float, ay);
        QFETCH(float, az);
        QFETCH(Point3, from);
        QFETCH(Point3, to);
        XForm3D r;
        r.RotateEuler(ax, ay, az);
        const Point3 p = r.Map(from);
        // In float the cosine of 90 degrees is not exactly 0, so a small tolerance is needed.
        QVERIFY2(std::fabs(p.x - to.x) < 1e-6f && std::fabs(p.y - to.y) < 1e-6f &&
                     std::fabs(p.z - to.z) < 1e-6f,
                 qPrintable(QString("%1 %2 %3").arg(p.x).arg(p.y).arg(p.z)));
    }

    void rotateEulerIsPostMultiplication()
    {
        const XForm3D base = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        // The comparison below is bitwise, so the expected matrix has to use the same
        // single-precision degree-to-radian conversion as RotateEuler().
        const float a = 90.0f * 0.017453292f;
        const float c = std::cos(a), s = std::sin(a);
        const XForm3D rz = Rows({c, -s, 0, s, c, 0, 0, 0, 1, 0, 0, 0});

        XForm3D r = base;
        r.RotateEuler(0, 0, 90);
        QVERIFY(SameBits(r, base * rz));
        // Shows that the base used here can tell the two multiplication orders apart.
        QVERIFY(!SameBits(r, rz * base));

        XForm3D untouched = base;
        // Zero angles of either sign must leave the matrix as it is, bit for bit.
        untouched.RotateEuler(0, 0, 0);
        QVERIFY(SameBits(untouched, base));
        untouched.RotateEuler(-0.0f, 0.0f, -0.0f);
        QVERIFY(SameBits(untouched, base));

        // Three angles are three post-multiplications, X first.
        XForm3D all = base;
        all.RotateEuler(30, 45, 60);
        XForm3D stepwise = base;
        // The bits agree only if the combined call multiplies in this same sequence; merging the
        // angles into one matrix first could round differently.
        stepwise.RotateEuler(30, 0, 0);
        stepwise.RotateEuler(0, 45, 0);
        stepwise.RotateEuler(0, 0, 60);
        QVERIFY(SameBits(all, stepwise));
    }
};

// No widgets or windows are used, so a plain QCoreApplication is enough and the test can run
// without a display.
QTEST_GUILESS_MAIN(TestXForm)
#include "tst_xform.moc"
