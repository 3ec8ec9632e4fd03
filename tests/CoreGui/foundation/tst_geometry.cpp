/*
 * Checks the point and rectangle arithmetic against values worked out by hand, many of them in
 * tables whose rows the test of the same name fetches. A rectangle is its lowest x and y with a
 * width and height, and y grows upwards, so the top edge is y + height. Results are compared in
 * two ways: as rounded text where only the value counts, and byte for byte where a union must not
 * disturb the last bits.
 */
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

// Lets QtTest keep these types in the columns of its data tables.
Q_DECLARE_METATYPE(Point2)
Q_DECLARE_METATYPE(Rect2)

namespace QTest
{
// QCOMPARE prints a failed point through this. QtTest releases the text with delete[], which fits
// the new[] behind qstrdup. Nine digits are enough to tell any two floats apart.
template <> char* toString(const Point2& p)
{
    return qstrdup(QString("Point2(%1, %2)").arg(p.x, 0, 'g', 9).arg(p.y, 0, 'g', 9).toUtf8().constData());
}
} // namespace QTest

namespace
{
// Stricter than comparing numbers: 0 and -0 count as different, while a NaN with the same bits
// counts as equal.
bool SameBits(const Rect2& a, const Rect2& b)
{
    return std::memcmp(&a, &b, sizeof(Rect2)) == 0;
}

// Gives six significant digits, so rectangles that differ only by rounding in the last bits give
// the same text, and a failure shows all four numbers.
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
        // 4e-6 squared is 1.6e-11, above the cut-off, so the real length is returned.
        QTest::newRow("just above cut-off") << Point2(0, 4e-6f) << 4e-6f;
        QTest::newRow("negative") << Point2(-6, -8) << 10.0f;
    }
    void pointLength()
    {
        QFETCH(Point2, p);
        QFETCH(float, length);
        // For floats QCOMPARE allows a small relative error, but where zero is expected only zero
        // passes.
        QCOMPARE(p.Length(), length);
    }

    void pointNormalize_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Point2>("normalized");
        QTest::newRow("3-4") << Point2(3, 4) << Point2(0.6f, 0.8f);
        QTest::newRow("axis") << Point2(0, -7) << Point2(0, -1);
        // 1e-6 squared is 1e-12, below the cut-off that Length uses, so there is no length to
        // divide by and the point stays as it is.
        QTest::newRow("tiny unchanged") << Point2(1e-6f, 0) << Point2(1e-6f, 0);
        QTest::newRow("zero unchanged") << Point2(0, 0) << Point2(0, 0);
    }
    void pointNormalize()
    {
        QFETCH(Point2, p);
        QFETCH(Point2, normalized);
        // The changing and the copying form have to give the same result.
        Point2 inPlace = p;
        inPlace.Normalize();
        const Point2 copy = p.Normalized();
        // Compared field by field to get the tolerance QCOMPARE has for floats, since 3 / 5 need
        // not round to the same float as 0.6f.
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
        // The length is 5, so both fields are doubled.
        QTest::newRow("scaled to 10") << Point2(3, 4) << 10.0f << Point2(6, 8);
        // (0, 2) becomes (0, 1), and times -3 it points the other way.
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
        // A quarter of the way: 1 + 4 * 0.25 = 2 and 2 - 4 * 0.25 = 1.
        QCOMPARE(Point2::Lerp(a, b, 0.25f), Point2(2, 1));
        // The factor is not limited to 0..1. At 2 the result lies as far beyond b as b lies from
        // a: 1 + 4 * 2 = 9.
        QCOMPARE(Point2::Lerp(a, b, 2), Point2(9, -6));
    }

    void pointIsNear_data()
    {
        QTest::addColumn<Point2>("a");
        QTest::addColumn<Point2>("b");
        QTest::addColumn<bool>("near");
        QTest::newRow("same") << Point2(5, 5) << Point2(5, 5) << true;
        // The tolerance itself is excluded: a difference has to be smaller than it.
        QTest::newRow("exactly 0.0001 in x") << Point2(0, 0) << Point2(0.0001f, 0) << false;
        QTest::newRow("exactly -0.0001 in y") << Point2(0, 0) << Point2(0, -0.0001f) << false;
        // Each axis is tested by itself. The straight distance here is about 0.000127, above the
        // tolerance, yet the points are near.
        QTest::newRow("just inside") << Point2(0, 0) << Point2(0.00009f, -0.00009f) << true;
        QTest::newRow("x near, y far") << Point2(0, 0) << Point2(0.00001f, 1) << false;
    }
    void pointIsNear()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(bool, near);
        QCOMPARE(Point2::IsNear(a, b), near);
        // The order of the two points must not matter.
        QCOMPARE(Point2::IsNear(b, a), near);
    }

    void pointIsNearTolerance()
    {
        QVERIFY(!Point2::IsNear(Point2(0, 0), Point2(0.5f, 0), 0.5f));
        QVERIFY(Point2::IsNear(Point2(0, 0), Point2(0.49f, -0.49f), 0.5f));
        // With a tolerance of 0 even equal points are not near, because 0 is not smaller than 0.
        QVERIFY(!Point2::IsNear(Point2(0, 0), Point2(0, 0), 0.0f));
    }

    void pointDebug()
    {
        QString out;
        {
            // The block ends the stream, so all its text is in `out` before the comparison.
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
        // Squared this is 1.6e-21, just above the cut-off for doubles.
        QCOMPARE(LengthOf(QPointF(0, 4e-11)), 4e-11);

        QPointF p(3, 4);
        Normalize(p);
        QCOMPARE(p, QPointF(0.6, 0.8));
        // Squared this is 1e-22, so the vector counts as too short and is left alone.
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
        // The number of arguments decides which axes are valid, in the order X, Y, Z, U. The flag
        // tells an axis that is not given from one at 0.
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
        // Any two opposite corners will do. The smaller x and y become the origin: min(3, 1) = 1
        // with width 2, min(4, 1) = 1 with height 3.
        QTest::newRow("reversed") << Point2(3, 4) << Point2(1, 1) << Rect2(1, 1, 2, 3);
        QTest::newRow("ordered") << Point2(1, 1) << Point2(3, 4) << Rect2(1, 1, 2, 3);
        QTest::newRow("mixed") << Point2(1, 4) << Point2(3, 1) << Rect2(1, 1, 2, 3);
        // One point twice gives a rectangle of size zero at that point, not an error.
        QTest::newRow("equal points") << Point2(2, -5) << Point2(2, -5) << Rect2(2, -5, 0, 0);
    }
    void rectFromPoints()
    {
        QFETCH(Point2, a);
        QFETCH(Point2, b);
        QFETCH(Rect2, expected);
        // Three ways to build the same rectangle, which have to agree for corners in any order.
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
        // All four edges belong to the rectangle.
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
        // A negative margin moves each edge inwards. With -20 the x range would run from 30 to 20,
        // which holds no point, so even the centre is outside.
        QVERIFY(!r.Contains(p, -20.0f));
    }

    void rectContainsRect()
    {
        const Rect2 r(0, 0, 10, 10);
        QVERIFY(r.Contains(Rect2(0, 0, 10, 10)));
        QVERIFY(r.Contains(Rect2(2, 2, 3, 3)));
        // The origin is inside, but 2 + 9 = 11 passes the right edge at 10.
        QVERIFY(!r.Contains(Rect2(2, 2, 9, 3)));
        QVERIFY(!r.Contains(Rect2(-1, 2, 3, 3)));
        QVERIFY(r.Contains(Rect2(-1, 2, 3, 3), 1.0f));
        // The margin widens the outer rectangle to -1..11, and -1 + 12 = 11 just fits; a width of
        // 12.5 ends at 11.5 and does not.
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
        // No corner of this box lies inside the other rectangle, so a test of its corners alone
        // would miss the overlap.
        QTest::newRow("around") << Rect2(-5, -5, 20, 20) << true << true;
        // Touching counts as overlapping, even at a single corner as in the rows below.
        QTest::newRow("shared right edge") << Rect2(10, 0, 5, 10) << true << true;
        QTest::newRow("shared left edge") << Rect2(-5, 3, 5, 2) << true << true;
        QTest::newRow("shared top edge") << Rect2(0, 10, 10, 5) << true << true;
        QTest::newRow("shared corner") << Rect2(10, 10, 5, 5) << true << true;
        QTest::newRow("shared min corner") << Rect2(-5, -5, 5, 5) << true << true;
        // The gap of 0.5 is within the margin of 1.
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
        // Asked from either side the answer has to be the same, with a margin too.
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
        // Compared by bits, since rounded text would hide a change in the last place.
        QVERIFY(SameBits(a, r));
        a.Include(Point2(7.7f, -3.3f)); // the corner itself
        QVERIFY(SameBits(a, r));
        // Uniting with a box that lies inside has to leave the bits alone just as Include does.
        a.Unite(Rect2(7.71f, -3.2f, 0.1f, 0.1f));
        QVERIFY(SameBits(a, r));
    }

    void rectInclude_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Rect2>("expected");
        QTest::newRow("right") << Point2(15, 5) << Rect2(0, 0, 15, 10);
        // When the origin moves left the width grows by as much, so the right edge stays at 10: -5
        // + 15.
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
        // (5, 5) and (1, 8) give (1, 5, 4, 3); (7, 2) then gives (1, 2, 6, 6).
        r.Include(Point2(1, 8));
        r.Include(Point2(7, 2));
        QCOMPARE(Str(r), Str(Rect2(1, 2, 6, 6)));
    }

    void rectUnite()
    {
        Rect2 r(0, 0, 10, 10);
        // The other box spans x 5..25 and y -5..-2, so the union spans 0..25 and -5..10.
        r.Unite(Rect2(5, -5, 20, 3));
        QCOMPARE(Str(r), Str(Rect2(0, -5, 25, 15)));
        Rect2 d(0, 0, 1, 1);
        d.Unite(Rect2(-3, -4, 1, 1));
        QCOMPARE(Str(d), Str(Rect2(-3, -4, 4, 5)));
    }

    // Uniting many boxes at once ends as uniting them one by one, to the
    // last bit: boxes that walk out every way with sizes that round, boxes
    // held already, one with a negative size, one not a number.
    void rectUniteEach()
    {
        std::vector<Rect2> boxes;
        for (int i = 0; i < 100; ++i)
        {
            // The remainders scatter the boxes, while the term in i * i pulls them further and
            // further left, so the union keeps growing and rounding. The products stay well within
            // an int.
            const float x = 0.1f * float((i * 7919) % 1000) * float(1 + i % 3) - 51.3f - float(i * i) * 0.0137f;
            const float y = 0.37f * float((i * 104729) % 97) - 17.1f + float(i) * 3.3f;
            const float size = 0.013f * float(i % 17) + 0.001f;
            // The size stored is what remains of it after x + size has been rounded to a float,
            // not `size` itself.
            boxes.emplace_back(x, y, (x + size) - x, (y + size) - y);
        }
        // The walk's boxes alone, three at a time and then the threes, end in
        // other last bits: the order counts.
        Rect2 walked = boxes.front();
        for (size_t i = 1; i < boxes.size(); ++i)
            walked.Unite(boxes[i]);
        Rect2 byThrees = boxes.front();
        // Groups start at 0, 3, 6 and so on; the last holds only box 99, hence the std::min. The
        // first box is united twice, which adds nothing to the extent.
        for (size_t b = 0; b < boxes.size(); b += 3)
        {
            Rect2 three = boxes[b];
            for (size_t i = b + 1; i < std::min(boxes.size(), b + 3); ++i)
                three.Unite(boxes[i]);
            byThrees.Unite(three);
        }
        // Shows that the data can tell orders apart. If both ways ended in the same bits, the
        // comparison with UniteEach below would prove little.
        QVERIFY(std::memcmp(&byThrees, &walked, sizeof(Rect2)) != 0);
        // The arguments are products worked out before the vector grows, so a move of its storage
        // cannot spoil them.
        for (int i = 0; i < 100; i += 7)
            boxes.emplace_back(boxes[size_t(i)].x * 0.5f, boxes[size_t(i)].y * 0.5f, 0.01f, 0.01f);
        // Its far edges, at 1, lie below its own origin at 3.
        boxes.emplace_back(3, 3, -2, -2);
        // Near 10000 neighbouring floats are about 0.001 apart, so a size of 0.001 is largely lost
        // in rounding.
        boxes.emplace_back(1e4f, -1e4f, 0.001f, 0.001f);
        Rect2 oneByOne = boxes.front();
        // The extent is also followed in doubles, without going through Rect2, as a second opinion
        // on the result.
        double left = boxes.front().x;
        double right = double(boxes.front().x) + double(boxes.front().width);
        for (size_t i = 1; i < boxes.size(); ++i)
        {
            oneByOne.Unite(boxes[i]);
            if (!std::isnan(boxes[i].x))
            {
                left = std::min(left, double(boxes[i].x));
                right = std::max(right, double(boxes[i].x) + double(boxes[i].width));
            }
        }
        Rect2 atOnce = boxes.front();
        // The first box is the starting value, so the array begins at the second and the count is
        // one less.
        atOnce.UniteEach(boxes.data() + 1, boxes.size() - 1);
        QVERIFY(std::memcmp(&atOnce, &oneByOne, sizeof(Rect2)) == 0);
        QCOMPARE(Str(atOnce), Str(oneByOne));
        // The union is the boxes' extent, as far as floats round.
        QVERIFY(std::fabs(double(oneByOne.x) - left) < 1e-3);
        // Wider than the tolerance for the left side, because the right edge adds up two floats
        // that were each rounded.
        QVERIFY(std::fabs(double(oneByOne.x) + double(oneByOne.width) - right) < 1e-2);
        Rect2 none = boxes.front();
        // A count of zero has to leave the rectangle exactly as it was.
        none.UniteEach(boxes.data(), 0);
        QVERIFY(std::memcmp(&none, &boxes.front(), sizeof(Rect2)) == 0);
        // A box that is not a number spoils the union the same way.
        const Rect2 odd[] = {Rect2(std::nanf(""), 1, 1, 1), Rect2(5, 5, 1, 1), Rect2(-2, 0, 1, 1)};
        // The NaN box comes first, so the two ordinary boxes after it show how both ways go on
        // from a spoilt union.
        Rect2 spoiltOne(0, 0, 1, 1);
        for (const Rect2& box : odd)
            spoiltOne.Unite(box);
        Rect2 spoiltAll(0, 0, 1, 1);
        spoiltAll.UniteEach(odd, 3);
        // Only a comparison of bytes can work here, as a NaN never equals itself as a number.
        QVERIFY(std::memcmp(&spoiltOne, &spoiltAll, sizeof(Rect2)) == 0);
    }

    void rectInflate()
    {
        Rect2 r(10, 20, 30, 40);
        r.Inflate(2);
        // Each side moves by 2, so the origin drops by 2 and the sizes grow by 4.
        QCOMPARE(Str(r), Str(Rect2(8, 18, 34, 44)));
        Rect2 s(0, 0, 4, 4);
        s.Inflate(-3); // nothing clamps
        // 4 - 2 * 3 = -2: the sides have passed each other, and the negative size is kept.
        QCOMPARE(Str(s), Str(Rect2(3, 3, -2, -2)));
    }

    void rectClampPoint_data()
    {
        QTest::addColumn<Point2>("p");
        QTest::addColumn<Point2>("expected");
        QTest::newRow("inside") << Point2(15, 30) << Point2(15, 30);
        // Each axis is limited by itself: x to 10..40 and y to 20..60.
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
        // The middle of x is 10 + 30 / 2 = 25.
        QTest::newRow("1,0") << 1 << 0 << Point2(25, 60);
        QTest::newRow("2,0") << 2 << 0 << Point2(40, 60);
        QTest::newRow("0,1") << 0 << 1 << Point2(10, 40);
        QTest::newRow("1,1") << 1 << 1 << Point2(25, 40);
        QTest::newRow("2,1") << 2 << 1 << Point2(40, 40);
        QTest::newRow("0,2") << 0 << 2 << Point2(10, 20);
        QTest::newRow("1,2") << 1 << 2 << Point2(25, 20);
        QTest::newRow("2,2") << 2 << 2 << Point2(40, 20);
        // An index below 0 counts as 0 and one above 2 as 2, separately for each direction.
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
        // The order starts at the lowest corner and runs counter-clockwise with y upwards. Code
        // that joins neighbouring corners relies on it.
        QCOMPARE(c[0], Point2(10, 20));
        QCOMPARE(c[1], Point2(40, 20));
        QCOMPARE(c[2], Point2(40, 60));
        QCOMPARE(c[3], Point2(10, 60));
        // The QPointF form has to keep the same order.
        const auto f = r.GetCornersF();
        QCOMPARE(f[0], QPointF(10, 20));
        QCOMPARE(f[1], QPointF(40, 20));
        QCOMPARE(f[2], QPointF(40, 60));
        QCOMPARE(f[3], QPointF(10, 60));
    }
};

QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
