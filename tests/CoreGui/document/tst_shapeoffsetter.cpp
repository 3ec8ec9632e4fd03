/*
 * Runs ShapeOffsetter on small shapes and compares the result with areas, bounds and contour
 * counts that can be worked out by hand. Nearly all the tests go through Run, which owns the
 * inputs, passes distance and corner style to the offsetter, calls Compute and takes over the
 * result; one calls PostSort directly. Outer contours count as positive area and holes as
 * negative, so one sum checks size and orientation together. Options have to be set on the
 * offsetter before Compute, and some tests read its fields afterwards to see what it prepared or
 * reused.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"

#include <QProgressDialog>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Adds up the areas of a result whatever its form. Holes come out negative because they run the
// other way, so a 20 wide square with a hole of 10 gives 400 - 100 = 300. A null result counts as
// 0.
float SignedArea(Shape* shape)
{
    if (!shape)
        return 0.0f;
    if (shape->GetType() == ShapeType_Group)
    {
        float sum = 0.0f;
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            sum += SignedArea(child);
        return sum;
    }
    return shape->GetPath()->ComputeArea();
}

// Counts the direct children of a group and takes a lone path as one contour. The count does not
// go down into nested groups, and a path holding two closed loops still counts as 1.
int ContourCount(Shape* shape)
{
    if (!shape)
        return 0;
    return shape->GetType() == ShapeType_Group ? static_cast<GroupShape*>(shape)->ChildCount() : 1;
}

// Gives an empty list for null and for a lone path. A loop over it then checks nothing, so a test
// that relies on such a loop compares the contour count or the list size as well.
QList<Shape*> Children(Shape* shape)
{
    QList<Shape*> out;
    if (shape && shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            out.append(child);
    }
    return out;
}

// Inputs owned by the test, the offsetter and its result.
struct Run
{
    // Members are destroyed in reverse order: the result first, then the offsetter, and the inputs
    // last, so the pointers in offsetter.inputs stay valid for as long as the offsetter exists.
    std::vector<std::unique_ptr<Shape>> owned;
    ShapeOffsetter offsetter;
    std::unique_ptr<Shape> result;

    // Takes ownership of the shape and also lists it as an input. The pointer comes back with its
    // own type, so that a test can go on changing a path or filling a group before it calls
    // Compute.
    template <typename T> T* Input(T* shape)
    {
        owned.emplace_back(shape);
        offsetter.inputs.append(shape);
        return shape;
    }
    // Corner styles are 0 for round, 1 for square and 2 for mitred. May be called repeatedly on
    // one Run, but each call frees the previous result, so a pointer from an earlier call must not
    // be used after it.
    Shape* Compute(float distance, int corners, bool coarse = false, bool fit = false)
    {
        offsetter.distance = distance;
        offsetter.cornerStyle = corners;
        offsetter.Compute(coarse, fit);
        result.reset(offsetter.result);
        // The unique_ptr owns the shape from here on; clearing the field leaves no second pointer
        // to it in the offsetter.
        offsetter.result = nullptr;
        return result.get();
    }
};
} // namespace

class TestShapeOffsetter : public QObject
{
    Q_OBJECT

private slots:
    void squareCorners_data()
    {
        QTest::addColumn<int>("corners");
        QTest::addColumn<double>("area");
        // Growing a 10 wide square by 1 adds four strips of 10 by 1, which makes 140. The corners
        // add the rest: four quarter circles of radius 1 together give pi.
        QTest::newRow("round") << 0 << (140.0 + M_PI);
        // A square corner is cut off at distance 1 from the original corner, across the diagonal.
        // Of the 1 by 1 corner field this removes a triangle of (sqrt(2) - 1)^2 = 0.172, leaving 2
        // * sqrt(2) - 2 = 0.828 for each corner.
        QTest::newRow("square") << 1 << (140.0 + 4.0 * (2.0 * std::sqrt(2.0) - 2.0));
        // Mitred corners fill the whole corner field: 12 * 12 = 144.
        QTest::newRow("mitered") << 2 << 144.0;
        QTest::newRow("below range clamps to round") << -3 << (140.0 + M_PI);
        QTest::newRow("above range clamps to mitered") << 7 << 144.0;
    }

    void squareCorners()
    {
        QFETCH(int, corners);
        QFETCH(double, area);
        CutSetting layer;
        Run run;
        run.Input(MakeSquare(0, 0, 10, &layer));
        Shape* out = run.Compute(1.0f, corners);
        QVERIFY(out);
        QCOMPARE(out->GetType(), ShapeType_Path); // one contour: the path itself
        // No absolute value is taken, so a contour of the right size that runs the wrong way fails
        // as well.
        QVERIFY(std::fabs(SignedArea(out) - area) < 0.01);
        // The result carries the layer of its input, by pointer and not as an equal copy.
        QCOMPARE(out->layer, &layer);
        const Rect2 b = out->GetBounds();
        QVERIFY(std::fabs(b.x + 1.0f) < 1e-3f && std::fabs(b.width - 12.0f) < 1e-3f);
    }

    // The library returns polygons; with curve fitting the round parts come
    // back as curves, never in coarse (preview) mode.
    void fitCurvesRestoresArcs_data()
    {
        QTest::addColumn<bool>("coarse");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<bool>("curves");
        QTest::newRow("fitted") << false << true << true;
        QTest::newRow("not asked") << false << false << false;
        QTest::newRow("coarse never fits") << true << true << false;
    }

    void fitCurvesRestoresArcs()
    {
        QFETCH(bool, coarse);
        QFETCH(bool, fit);
        QFETCH(bool, curves);
        Run run;
        run.Input(MakeCircle(Point2(0, 0), 10.0f));
        Shape* out = run.Compute(2.0f, 0, coarse, fit);
        QVERIFY(out);
        PathShape* path = out->GetPath();
        QVERIFY(path);
        // One curve is enough to count as fitted. The unfitted rows must have none at all, since
        // the comparison below is between two booleans.
        qsizetype cubics = 0;
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
            cubics += path->Prim(i).IsBezier() ? 1 : 0;
        QCOMPARE(cubics > 0, curves);
        // Fitting has to merge many polygon edges into a few curves; replacing each short edge by
        // its own curve would pass the check above but not this limit.
        if (curves)
            QVERIFY2(path->PrimCount() < 40, qPrintable(QString::number(path->PrimCount())));
        // Fitted or not, the ring has radius 12.
        const float area = std::fabs(path->ComputeArea());
        QVERIFY2(std::fabs(area - float(M_PI * 144.0)) < 0.5f, qPrintable(QString::number(area)));
        // The area alone could hide bumps that cancel out, so each vertex must also lie on the
        // circle. Coarse mode may stray ten times as far, 0.2 against 0.02.
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
            QVERIFY(std::fabs(path->Vertex(i).Pos().Length() - 12.0f) < (coarse ? 0.2f : 0.02f));
    }

    void openPathEnds_data()
    {
        QTest::addColumn<int>("corners");
        QTest::addColumn<double>("area");
        // A line of length 10 grown by 1 to either side is a strip of 10 by 2 = 20. Two half
        // circles of radius 1 add pi, two square ends of 1 by 2 add 4, and butt ends add nothing.
        QTest::newRow("round ends") << 0 << (20.0 + M_PI);
        QTest::newRow("square ends") << 1 << 24.0;
        QTest::newRow("butt ends") << 2 << 20.0;
    }

    void openPathEnds()
    {
        QFETCH(int, corners);
        QFETCH(double, area);
        Run run;
        run.Input(MakePolyline({Point2(0, 0), Point2(10, 0)}, false));
        // With nesting skipped the orientation of the outline is left open here, hence the
        // absolute value in the area check.
        run.offsetter.skipNesting = true;
        Shape* out = run.Compute(1.0f, corners);
        QVERIFY(out);
        QVERIFY(std::fabs(std::fabs(SignedArea(out)) - area) < 0.01);
    }

    void inwardOffsets()
    {
        Run run;
        run.Input(MakeSquare(0, 0, 10));
        Shape* out = run.Compute(-1.0f, 0);
        QVERIFY(out);
        // Each side moves in by 1, so 8 * 8 = 64 remains.
        QVERIFY(std::fabs(SignedArea(out) - 64.0f) < 1e-3f);
        // An offset that uses up the whole shape yields a null result, not an empty group, so
        // callers have to test for null.
        QVERIFY(!run.Compute(-5.0f, 0)); // exactly half: nothing left
        QVERIFY(!run.Compute(-6.0f, 2));
    }

    void noInputGivesNothing()
    {
        Run run;
        QVERIFY(!run.Compute(1.0f, 0));
        Run bitmapsOnly; // groups without outlines add nothing either
        bitmapsOnly.Input(new GroupShape);
        QVERIFY(!bitmapsOnly.Compute(1.0f, 0));
    }

    void unionMergesAndSeparatesContours()
    {
        Run overlap;
        overlap.Input(MakeSquare(0, 0, 10));
        overlap.Input(MakeSquare(5, 0, 10));
        // Distance 0 makes this a plain union. The squares span 0 to 10 and 5 to 15, so one
        // outline of 15 by 10 = 150 is left.
        Shape* merged = overlap.Compute(0.0f, 2);
        QVERIFY(merged);
        QCOMPARE(merged->GetType(), ShapeType_Path);
        QVERIFY(std::fabs(SignedArea(merged) - 150.0f) < 1e-3f);

        Run apart;
        auto* group = apart.Input(new GroupShape);
        group->AddChild(MakeSquare(0, 0, 10), true);
        group->AddChild(MakeSquare(20, 0, 10), true);
        // The gap of 10 between the squares shrinks to 8, so they stay apart: two contours of 12
        // by 12, together 288. The input group is opened up, and its children are offset as
        // separate contours.
        Shape* two = apart.Compute(1.0f, 2);
        QVERIFY(two);
        QCOMPARE(two->GetType(), ShapeType_Group);
        QCOMPARE(ContourCount(two), 2);
        for (Shape* child : Children(two))
            QCOMPARE(child->GetType(), ShapeType_Path);
        QVERIFY(std::fabs(SignedArea(two) - 288.0f) < 1e-3f);
    }

    // Many framed squares (a wrongly drawn hole in each), in pairs that
    // overlap, the pairs far apart: few enough for one pass of the library,
    // or enough to be offset in groups, the regions are the same. A pair
    // covers 35 by 20 with two holes of 10: united 500 mm2; grown by 1
    // (mitred) 37 by 22 less two holes of 8, 686; shrunk by 1 two frames of
    // 18 by 18 less 12 by 12 that share a strip of 3 by 18, 306.
    void manyContoursGiveTheSameRegions_data()
    {
        QTest::addColumn<float>("distance");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<float>("areaEach");
        for (int pairs : {2, 40})
        {
            QTest::addRow("united, %d pairs", pairs) << 0.0f << pairs << 500.0f;
            QTest::addRow("grown, %d pairs", pairs) << 1.0f << pairs << 686.0f;
            QTest::addRow("shrunk, %d pairs", pairs) << -1.0f << pairs << 306.0f;
        }
    }
    void manyContoursGiveTheSameRegions()
    {
        QFETCH(float, distance);
        QFETCH(int, pairs);
        QFETCH(float, areaEach);
        Run run;
        for (int i = 0; i < pairs; ++i)
        {
            // Ten pairs to a row, 60 apart. A pair is 35 wide, so even when grown by 1 it stays 23
            // clear of its neighbour and no pair can merge with another.
            const float x = float(i % 10) * 60.0f;
            const float y = float(i / 10) * 60.0f;
            for (float dx : {0.0f, 15.0f})
            {
                run.Input(MakeSquare(x + dx, y, 20));
                run.Input(MakeSquare(x + dx + 5, y + 5, 10));
            }
        }
        // Makes sure the rows really cover both ways of working. Two pairs are 8 contours and must
        // stay below SeparateFrom; 40 pairs are 160 and must reach it. A new threshold outside 9
        // to 160 fails here instead of quietly testing one way twice.
        QCOMPARE(pairs * 4 >= ShapeOffsetter::SeparateFrom, pairs > 2);
        Shape* out = run.Compute(distance, 2);
        QVERIFY(out);
        // Each pair becomes one outer contour with two holes, at all three distances.
        QCOMPARE(ContourCount(out), 3 * pairs);
        // The tolerance grows with the number of pairs, as the rounding of each pair adds to the
        // sum.
        QVERIFY2(std::fabs(SignedArea(out) - areaEach * float(pairs)) < 1e-3f * float(pairs),
                 qPrintable(QString::number(SignedArea(out))));
    }

    // A row of framed squares, each 10 wide with a hole of 6, 12 apart: a
    // line of glyphs as the weld of a text meets it. Each frame is swept
    // by itself, however long the row, and the union keeps them all.
    void rowIsSweptFrameByFrame_data()
    {
        QTest::addColumn<int>("frames");
        for (int frames : {10, 20, 40})
            QTest::addRow("%d frames", frames) << frames;
    }
    void rowIsSweptFrameByFrame()
    {
        QFETCH(int, frames);
        Run run;
        for (int i = 0; i < frames; ++i)
        {
            run.Input(MakeSquare(float(i) * 12.0f, 0.0f, 10));
            run.Input(MakeSquare(float(i) * 12.0f + 2.0f, 2.0f, 6));
        }
        Shape* out = run.Compute(0.0f, 2);
        // The frames are 2 apart and do not merge, so each keeps its outer contour and its hole,
        // with an area of 100 - 36 = 64.
        QCOMPARE(ContourCount(out), 2 * frames);
        QVERIFY2(std::fabs(SignedArea(out) - 64.0f * float(frames)) < 1e-3f * float(frames),
                 qPrintable(QString::number(SignedArea(out))));
        // Two contours, a frame and its hole, are the most that may be swept together, whether the
        // row has 10 frames or 40. A larger number means neighbours were joined into one sweep.
        QCOMPARE(run.offsetter.largestSweep, qsizetype(2));
    }

    // A result of many contours is told of its children once it is whole:
    // twice the contours, twice the invalidations.
    void manyContoursCostInProportion()
    {
        // QVERIFY cannot be used in here because it returns without a value. A wrong contour count
        // is reported as -1 instead, which the check on once and twice then catches.
        auto count = [](int squares)
        {
            Run run;
            for (int i = 0; i < squares; ++i)
                run.Input(MakeSquare(float(i % 50) * 20.0f, float(i / 50) * 20.0f, 10));
            // The counter is shared by all shapes and keeps running, so only the difference across
            // Compute is used. Building the inputs happens before the first reading and is not
            // counted.
            const qint64 before = Shape::GeometryInvalidationCount();
            Shape* out = run.Compute(0.0f, 2);
            const qint64 made = Shape::GeometryInvalidationCount() - before;
            return ContourCount(out) == squares ? made : qint64(-1);
        };
        const qint64 once = count(300);
        const qint64 twice = count(600);
        QVERIFY(once > 0 && twice > 0);
        // Double the squares may cost double plus a tenth. A cost growing with the square of the
        // count would come out near four times.
        QVERIFY2(double(twice) <= 2.2 * double(once), qPrintable(QStringLiteral("%1 then %2").arg(once).arg(twice)));
    }

    void holes_data()
    {
        QTest::addColumn<float>("distance");
        QTest::addColumn<bool>("holeClockwise");
        QTest::addColumn<bool>("outerOnly");
        QTest::addColumn<bool>("skipNesting");
        QTest::addColumn<int>("contours");
        QTest::addColumn<float>("area");
        QTest::addColumn<bool>("onePath");
        // A hole drawn like an outer contour is turned round first.
        QTest::newRow("union keeps a wrongly drawn hole")
            << 0.0f << false << false << false << 2 << 300.0f << false;
        // Grown by 1 the outer square is 22 wide and the hole only 8: 484 - 64 = 420. Shrunk by 1
        // they are 18 and 12: 324 - 144 = 180.
        QTest::newRow("outward: the hole shrinks") << 1.0f << false << false << false << 2 << 420.0f << false;
        QTest::newRow("inward: the hole grows") << -1.0f << true << false << false << 2 << 180.0f << false;
        QTest::newRow("outer contours only") << 1.0f << false << true << false << 1 << 484.0f << false;
        // With nesting skipped there is no tree to tell outer contours from holes, so outerOnly
        // has no effect and the hole stays.
        QTest::newRow("outer only needs the tree") << 1.0f << true << true << true << 2 << 420.0f << false;
        QTest::newRow("both contours in one path") << 1.0f << false << false << false << 2 << 420.0f << true;
    }

    void holes()
    {
        QFETCH(float, distance);
        QFETCH(bool, holeClockwise);
        QFETCH(bool, outerOnly);
        QFETCH(bool, skipNesting);
        QFETCH(int, contours);
        QFETCH(float, area);
        QFETCH(bool, onePath);
        Run run;
        PathShape* outer = run.Input(MakeSquare(0, 0, 20));
        // Held apart from the run at first, because in the one-path case only its vertices and
        // primitives are copied and this shape itself is dropped at the end of the test.
        std::unique_ptr<PathShape> hole(MakeSquare(5, 5, 10, nullptr, holeClockwise));
        if (onePath)
        {
            // Both contours in one path: vertices 4..7 close on vertex 4.
            for (const PathVertex& v : hole->verts.list)
                outer->verts.Append(v);
            // The outer square already uses vertices 0 to 3, so the indices of the hole move up by
            // 4; its closing line from 3 to 0 becomes 7 to 4.
            for (const PathPrim& p : hole->prims.list)
                outer->prims.Append(PathPrim(p.type, p.start + 4, p.end + 4));
        }
        else
            run.Input(hole.release());
        run.offsetter.outerOnly = outerOnly;
        run.offsetter.skipNesting = skipNesting;
        Shape* out = run.Compute(distance, 2);
        QVERIFY(out);
        QCOMPARE(ContourCount(out), contours);
        QVERIFY2(std::fabs(SignedArea(out) - area) < 1e-3f, qPrintable(QString::number(SignedArea(out))));
    }

    void curvesAreFlattenedInWorldCoordinates()
    {
        Run run;
        PathShape* circle = run.Input(MakeCircle(Point2(0, 0), 5));
        // Scale first, then move, so the centre lands on (50, 30). The world radius is 10 and
        // grows to 11, giving the width of 22. Offsetting before the transform would give (5 + 1)
        // * 2 = 12 and a width of 24.
        XForm xf = XForm::FromScale(2.0f);
        xf.Translate(Point2(50, 30));
        circle->SetTransform(xf);
        Shape* out = run.Compute(1.0f, 0);
        QVERIFY(out);
        QVERIFY(std::fabs(SignedArea(out) - float(M_PI * 121.0)) < 0.2f);
        const Rect2 b = out->GetBounds();
        QVERIFY(std::fabs(b.Center().x - 50.0f) < 0.01f && std::fabs(b.Center().y - 30.0f) < 0.01f);
        QVERIFY(std::fabs(b.width - 22.0f) < 0.01f);
    }

    void resultLayerIsTheMostUsed()
    {
        // Declared before the runs and so destroyed after them, which keeps the layer pointers in
        // the shapes valid.
        CutSetting low;
        CutSetting high;
        low.layer->index = 1;
        high.layer->index = 3;
        Run majority;
        majority.Input(MakeSquare(0, 0, 10, &high));
        majority.Input(MakeSquare(20, 0, 10, &low));
        majority.Input(MakeSquare(40, 0, 10, &high));
        Shape* out = majority.Compute(0.0f, 2);
        // Two of the three squares use the layer with index 3, so the majority beats the lower
        // index.
        QCOMPARE(ContourCount(out), 3);
        for (Shape* child : Children(out))
            QCOMPARE(child->layer, &high);

        Run tie;
        // One square each: the layer with the lower index wins, although the other one was added
        // first.
        tie.Input(MakeSquare(0, 0, 10, &high));
        tie.Input(MakeSquare(20, 0, 10, &low));
        out = tie.Compute(0.0f, 2);
        for (Shape* child : Children(out))
            QCOMPARE(child->layer, &low);
    }

    void arcTolerance_data()
    {
        QTest::addColumn<double>("override");
        QTest::addColumn<float>("distance");
        QTest::addColumn<double>("expected");
        // An override of 0 means none is set, and the tolerance then follows from the distance.
        // These rows pin 0.8 for a small outward step and for an inward one, and 2.0 for a larger
        // outward step.
        QTest::newRow("small outward") << 0.0 << 0.1f << 0.8;
        QTest::newRow("outward") << 0.0 << 0.5f << 2.0;
        QTest::newRow("inward") << 0.0 << -5.0f << 0.8;
        QTest::newRow("override") << 3.0 << 0.5f << 3.0;
    }

    void arcTolerance()
    {
        QFETCH(double, override);
        QFETCH(float, distance);
        QFETCH(double, expected);
        Run run;
        run.Input(MakeSquare(0, 0, 20));
        run.offsetter.arcToleranceOverride = override;
        run.Compute(distance, 0);
        // The clipper keeps its settings after Compute, so they can be read back here. The miter
        // limit is the same in every row.
        QCOMPARE(run.offsetter.clipper.ArcTolerance, expected);
        QCOMPARE(run.offsetter.clipper.MiterLimit, 10.0);
    }

    void preparedInputIsReused()
    {
        Run run;
        run.Input(MakeSquare(0, 0, 10));
        QVERIFY(run.Compute(1.0f, 2));
        QCOMPARE(run.offsetter.flattened.size(), 1);
        QCOMPARE(run.offsetter.flattenTolerance, 0.03125f);
        // A rebuilt copy would start with cutOrder 0 again, so the 77 shows whether the flattened
        // shapes were kept.
        run.offsetter.flattened.first()->cutOrder = 77; // marks the cached copy

        Shape* out = run.Compute(2.0f, 2);
        QCOMPARE(run.offsetter.flattened.first()->cutOrder, 77);
        // 10 + 2 * 2 = 14 wide, and 14 * 14 = 196: the new distance took effect although the
        // flattened input was reused.
        QVERIFY(std::fabs(SignedArea(out) - 196.0f) < 1e-3f);
        out = run.Compute(2.0f, 0); // another join type refills the library only
        QCOMPARE(run.offsetter.flattened.first()->cutOrder, 77);
        QVERIFY(std::fabs(SignedArea(out) - float(180.0 + 4.0 * M_PI)) < 0.01f);

        // Coarse mode flattens with a tolerance four times as large, so the cached shapes no
        // longer fit and are made anew; the mark is gone.
        run.Compute(2.0f, 2, true);
        QCOMPARE(run.offsetter.flattenTolerance, 0.125f);
        QCOMPARE(run.offsetter.flattened.first()->cutOrder, 0);
    }

    void repeatRings_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::newRow("innermost first") << false;
        QTest::newRow("reversed") << true;
    }

    void repeatRings()
    {
        QFETCH(bool, reverse);
        CutSetting layer;
        Run run;
        run.Input(MakeSquare(0, 0, 20, &layer));
        run.offsetter.repeatUntilEmpty = true;
        run.offsetter.reverseOrder = reverse;
        Shape* out = run.Compute(-1.0f, 2);
        QVERIFY(out);
        QCOMPARE(out->GetType(), ShapeType_Group);
        const QList<Shape*> rings = Children(out);
        // The first ring has the size of the input. Steps of 1 per side then give 20, 18 and so on
        // down to 2, ten in all; the next would have width 0.
        QCOMPARE(rings.size(), 10);
        for (qsizetype i = 0; i < rings.size(); ++i)
        {
            // Step counts inward from the outermost ring. In the default order entry 0 is step 9
            // with a width of 2, in reverse order it is step 0 with a width of 20.
            const qsizetype step = reverse ? i : rings.size() - 1 - i;
            const float size = 20.0f - 2.0f * float(step);
            QCOMPARE(rings.at(i)->GetType(), ShapeType_Path);
            QVERIFY2(std::fabs(rings.at(i)->GetBounds().width - size) < 1e-3f,
                     qPrintable(QString::number(i)));
            QCOMPARE(rings.at(i)->layer, &layer);
        }
    }

    // Each ring is entered near where the previous one ended, preferring a
    // point ahead in the direction of travel to a nearer one behind it.
    void ringsEnterAheadOfThePreviousEnd()
    {
        ShapeOffsetter offsetter;
        GroupShape rings;
        // Ends at (0, 0) heading down: its last line runs from (0, 2).
        PathShape* inner = MakeSquare(0, 0, 2);
        // (-1, 1) lies nearest to that end, but behind it; (0, -1.5) lies ahead.
        PathShape* outer =
            MakePolyline({Point2(3, 3), Point2(-1, 3), Point2(-1, 1), Point2(0, -1.5f), Point2(3, -1)}, true);
        rings.AddChild(outer, true);
        rings.AddChild(inner, true);
        offsetter.PostSort(&rings);

        // The rings were added outer first, and must end up with the inner one ahead.
        QCOMPARE(Children(&rings), (QList<Shape*>{inner, outer}));
        QCOMPARE(inner->Vertex(inner->Prim(0).start).Pos(), Point2(0, 0));
        // (-1, 1) is about 1.41 away from the end of the inner ring and (0, -1.5) is 1.5 away, so
        // choosing by distance alone would pick the wrong one.
        QCOMPARE(outer->Vertex(outer->Prim(0).start).Pos(), Point2(0, -1.5f));
        // Moving the start point only turns the contour round: it stays closed and keeps its five
        // lines.
        QVERIFY(outer->IsClosed());
        QCOMPARE(outer->PrimCount(), 5);
    }

    void repeatWithoutShrinkingRunsOnce_data()
    {
        QTest::addColumn<float>("distance");
        QTest::newRow("zero") << 0.0f;
        QTest::newRow("outward") << 1.0f;
        // Steps below one library unit (1/2048 mm) would never end.
        QTest::newRow("below one library unit") << -0.0004f;
        QTest::newRow("a millionth of a millimetre") << -1e-6f;
    }

    void repeatWithoutShrinkingRunsOnce()
    {
        QFETCH(float, distance);
        Run run;
        run.Input(MakeSquare(0, 0, 20));
        run.offsetter.repeatUntilEmpty = true;
        Shape* out = run.Compute(distance, 2);
        QVERIFY(out);
        const QList<Shape*> rings = Children(out);
        // The result is a group even with a single ring, since Children returns nothing for a lone
        // path.
        QCOMPARE(rings.size(), 1);
        // The one ring is the input at its own size; growing it by 1 would give 484 in the outward
        // row.
        QVERIFY(std::fabs(SignedArea(rings.first()) - 400.0f) < 1e-3f);
    }

    void ringCountIsCapped()
    {
        Run run;
        run.Input(MakeSquare(0, 0, 20));
        run.offsetter.repeatUntilEmpty = true;
        run.offsetter.maxRepeatRings = 4;
        // Has to be announced before Compute. The test also fails if the message does not appear,
        // so the cap cannot take effect silently.
        QTest::ignoreMessage(QtDebugMsg, "Offset repeat stopped after 4 rings");
        Shape* out = run.Compute(-1.0f, 2);
        QVERIFY(out);
        const QList<Shape*> rings = Children(out);
        QCOMPARE(rings.size(), 4);
        // The outermost four of the ten, innermost first.
        for (qsizetype i = 0; i < rings.size(); ++i)
        {
            const float size = 14.0f + 2.0f * float(i);
            QVERIFY2(std::fabs(rings.at(i)->GetBounds().width - size) < 1e-3f,
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(ShapeOffsetter().maxRepeatRings, 20000);
    }

    void cancelKeepsTheRingsMadeSoFar()
    {
        Run run;
        run.Input(MakeSquare(0, 0, 20));
        QProgressDialog dialog;
        dialog.setMinimumDuration(100000);
        // Cancelled before the work starts, which is the earliest possible moment. The ring at the
        // size of the input must still come back, and no second one. The long minimum duration
        // keeps the dialog from popping up.
        dialog.cancel();
        run.offsetter.repeatUntilEmpty = true;
        run.offsetter.progress = &dialog;
        run.offsetter.progressMin = 0;
        run.offsetter.progressMax = 100;
        Shape* out = run.Compute(-1.0f, 2);
        QVERIFY(out);
        const QList<Shape*> rings = Children(out);
        QCOMPARE(rings.size(), 1);
        QVERIFY(std::fabs(rings.first()->GetBounds().width - 20.0f) < 1e-3f);
    }
};

// The progress dialog is a widget and needs a full application object, so the guiless main used
// elsewhere would not do.
QTEST_MAIN(TestShapeOffsetter)
#include "tst_shapeoffsetter.moc"
