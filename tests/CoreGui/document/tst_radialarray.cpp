// Copies round a centre: the angles of the copies, the full-circle rule,
// the centre taken from the last source, the mirrored workspace and copies
// that keep their orientation.

#include "CoreGui/document/RadialArray.h"
#include "CoreGui/document/Shape.h"
#include "support/DocumentFixture.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

namespace
{
// The turn the copies are defined by: (x, y) to (x cos a + y sin a, -x sin a + y cos a).
Point2 Turned(const Point2& v, double degrees)
{
    // With y pointing up, a positive angle turns clockwise: (45, 0) by 90 degrees becomes (0,
    // -45).
    const double a = degrees * 3.14159265358979 / 180.0;
    return Point2(float(v.x * std::cos(a) + v.y * std::sin(a)),
                  float(-v.x * std::sin(a) + v.y * std::cos(a)));
}

bool Near(const Point2& a, const Point2& b)
{
    // Absolute tolerance per axis, wide enough for the rounding of float positions that went
    // through sine and cosine.
    return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f;
}

QString Text(const Point2& p)
{
    return QStringLiteral("(%1, %2)").arg(p.x).arg(p.y);
}
} // namespace

class TestRadialArray : public QObject
{
    Q_OBJECT

private slots:
    void anglesOfTheCopies_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QList<double>>("angles");
        // The step is 360 / 8 = 45 degrees. An eighth copy at 360 would lie on the source, so a
        // range that closes on itself yields one copy fewer than the count.
        QTest::newRow("full circle") << 0.0f << 360.0f << 8 << false << false
                                     << QList<double>{45, 90, 135, 180, 225, 270, 315};
        // An open range keeps its end: 180 / 4 = 45, and the fourth copy sits at 180.
        QTest::newRow("half circle") << 0.0f << 180.0f << 4 << false << false
                                     << QList<double>{45, 90, 135, 180};
        // A range of zero is treated like a full turn as far as the count goes: step 0 and three
        // copies, stacked at 30 degrees.
        QTest::newRow("end equals start")
            << 30.0f << 30.0f << 4 << false << false << QList<double>{30, 30, 30};
        QTest::newRow("mirror x reverses")
            << 0.0f << 180.0f << 4 << true << false << QList<double>{-45, -90, -135, -180};
        QTest::newRow("mirror y reverses") << 0.0f << 90.0f << 2 << false << true << QList<double>{-45, -90};
        // One mirrored axis reverses the sense of rotation; mirroring both amounts to a half turn,
        // which keeps it.
        QTest::newRow("both mirrors do not")
            << 0.0f << 180.0f << 4 << true << true << QList<double>{45, 90, 135, 180};
    }
    void anglesOfTheCopies()
    {
        QFETCH(float, start);
        QFETCH(float, end);
        QFETCH(int, count);
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QList<double>, angles);
        AppPrefsScope prefs;
        // Set before BuildCopies runs, as the mirroring changes the sign of the angles it uses.
        prefs.prefs.DeviceMirrorX = mirrorX;
        prefs.prefs.DeviceMirrorY = mirrorY;
        DocumentFixture doc;
        Shape* square = doc.Add(MakeSquare(40, -5, 10));
        RadialArray array;
        array.sources = {square};
        array.startAngle = start;
        array.endAngle = end;
        array.numCopies = count;
        array.centerX = 0;
        array.centerY = 0;
        array.BuildCopies();
        // Checked before the loop, which indexes the copies by the number of expected angles; a
        // failure here returns first.
        QCOMPARE(array.copies.size(), angles.size());
        const Point2 corner(40, -5);
        for (int i = 0; i < angles.size(); ++i)
        {
            Shape* copy = array.copies.at(i);
            // The box of a turned square grows, at 45 degrees for instance, but its centre stays
            // the square's centre, so it can be compared at any angle.
            const Point2 centre = copy->GetBounds().Center();
            QVERIFY2(Near(centre, Turned(Point2(45, 0), angles.at(i))), qPrintable(Text(centre)));
            // The copy is turned with its place: its first corner went round too.
            const Point2 first = copy->GetWorldTransform().Map(Point2(40, -5));
            QVERIFY2(Near(first, Turned(corner, angles.at(i))), qPrintable(Text(first)));
        }
    }

    void withoutTurningTheCopiesKeepTheirOrientation()
    {
        AppPrefsScope prefs;
        DocumentFixture doc;
        Shape* square = doc.Add(MakeSquare(40, -5, 10));
        RadialArray array;
        array.sources = {square};
        array.endAngle = 360;
        // Four over a full circle gives three copies, 90 degrees apart.
        array.numCopies = 4;
        array.rotateCopies = false;
        array.BuildCopies();
        QCOMPARE(array.copies.size(), 3);
        for (int i = 0; i < 3; ++i)
        {
            const XForm xf = array.copies.at(i)->GetWorldTransform();
            // The check that matters: a 10 by 10 square turned by 90 degrees has the same box
            // again, so the size test below could not tell the difference.
            QVERIFY(xf.IsTranslationOnly());
            QVERIFY(Near(array.copies.at(i)->GetBounds().Center(), Turned(Point2(45, 0), 90.0 * (i + 1))));
            const Rect2 box = array.copies.at(i)->GetBounds();
            QVERIFY(std::fabs(box.width - 10) < 0.01f && std::fabs(box.height - 10) < 0.01f);
        }
    }

    // The number of sources times three copies each, where a source that marks the centre is left
    // out of the product. A single source can't be both the centre and the thing to copy, so the
    // option has no effect on it.
    void lastSourceMarksTheCentre_data()
    {
        QTest::addColumn<bool>("useLast");
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("copies");
        QTest::newRow("three shapes, last the centre") << true << 3 << 2 * 3;
        QTest::newRow("option off copies all") << false << 3 << 3 * 3;
        QTest::newRow("one shape ignores the option") << true << 1 << 3;
    }
    void lastSourceMarksTheCentre()
    {
        QFETCH(bool, useLast);
        QFETCH(int, sources);
        QFETCH(int, copies);
        AppPrefsScope prefs;
        DocumentFixture doc;
        QList<Shape*> shapes;
        shapes.append(doc.Add(MakeSquare(40, -5, 10)));
        shapes.append(doc.Add(MakeSquare(60, -5, 10)));
        shapes.append(doc.Add(MakeSquare(-101, -101, 2))); // centre (-100, -100)
        RadialArray array;
        array.sources = shapes.mid(0, sources);
        array.useLastAsCenter = useLast;
        array.numCopies = 4;
        array.centerX = 0;
        array.centerY = 0;
        array.BuildCopies();
        QCOMPARE(array.copies.size(), copies);
        const Point2 centre = useLast && sources >= 2 ? Point2(-100, -100) : Point2(0, 0);
        const Point2 first = array.copies.first()->GetBounds().Center();
        // With the centre at (-100, -100) the first square's offset is (145, 100), turned to (100,
        // -145), so its copy is expected at (0, -245). About the origin it would be (0, -45).
        const Point2 expected = Turned(Point2(45 - centre.x, 0 - centre.y), 90);
        QVERIFY2(Near(first, Point2(centre.x + expected.x, centre.y + expected.y)), qPrintable(Text(first)));
        // The 2 mm centre shape is copied only when it does not mark the centre.
        int small = 0;
        // The copies are turned by multiples of 90 degrees, so their boxes keep the width of their
        // source and 2 identifies the small square.
        for (Shape* copy : std::as_const(array.copies))
            if (std::fabs(copy->GetBounds().width - 2) < 0.01f)
                ++small;
        QCOMPARE(small, sources == 3 && !useLast ? 3 : 0);
    }
};

QTEST_MAIN(TestRadialArray)
#include "tst_radialarray.moc"
