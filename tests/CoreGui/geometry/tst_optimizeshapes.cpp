/*
 * Checks OptimizeShapes, which replaces source shapes with smoothed and fitted paths, against
 * counts and closed forms worked out by hand. A typical test puts shapes in a DocumentFixture,
 * names them in an OptimizeShapesCache, runs the call and reads the new paths from the cache's
 * results, which follow the order of the sources. The cache outlives a single run, so some tests
 * undo and run again on it to see what is reused. After each test the count of live shapes has to
 * be back at zero.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/OptimizeShapes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoArraySteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <memory>

#include <cmath>
#include <numbers>

Q_DECLARE_METATYPE(QList<Point2>)

namespace
{
// An index past the end gives null from value(), and the type is tested before the cast, so a
// missing result or one of another type comes back as null and a test can catch it with QVERIFY
// before using the path.
PathShape* ResultPath(const OptimizeShapesCache& cache, qsizetype i = 0)
{
    Shape* shape = cache.results.value(i);
    return shape && shape->GetType() == ShapeType_Path ? static_cast<PathShape*>(shape) : nullptr;
}

// Compares floats exactly on purpose: a smoothed sample of a straight side has to lie on that
// side, not merely near it, to be counted.
int CountOn(const PathShape* path, bool xAxis, float value)
{
    int n = 0;
    for (const PathVertex& v : path->verts.list)
        if ((xAxis ? v.x : v.y) == value)
            ++n;
    return n;
}
} // namespace

class TestOptimizeShapes : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after every test function and every data row. By then the row's document,
    // cache and other locals are destroyed, so a count above zero means that a shape was left
    // without an owner.
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void closedContourSampleCount_data();
    void closedContourSampleCount();
    void closedContourIsSmoothedAsARing_data();
    void closedContourIsSmoothedAsARing();
    void straightRunsKeepOnlyTheirEnds();
    void openContourKeepsItsEnds();
    void shortContoursStayAsTheyAre_data();
    void shortContoursStayAsTheyAre();
    void stagesOffGiveBakedCopies();
    void replacementIsOneUndoGroup();
    void fittingAloneReusesTheSmoothedContours();
    void arraySourcesStayInTheirArray();
};

// The spacing is an eighth of the averaging window and the sample count is length over spacing: 30
// / (2 / 8) = 120 and 30 / (1 / 8) = 240. In the last row 3 * 2 exceeds the length 3, so the
// window shrinks to 3 / 3 = 1 and 3 / (1 / 8) = 24.
void TestOptimizeShapes::closedContourSampleCount_data()
{
    QTest::addColumn<float>("circumference");
    QTest::addColumn<float>("smooth");
    QTest::addColumn<int>("samples");
    QTest::addColumn<float>("spacing");
    QTest::newRow("30 mm, smooth 2") << 30.0f << 2.0f << 120 << 0.25f;
    QTest::newRow("30 mm, smooth 1") << 30.0f << 1.0f << 240 << 0.125f;
    QTest::newRow("3 mm, smooth 2: window 1 mm") << 3.0f << 2.0f << 24 << 0.125f;
}

void TestOptimizeShapes::closedContourSampleCount()
{
    QFETCH(float, circumference);
    QFETCH(float, smooth);
    QFETCH(int, samples);
    QFETCH(float, spacing);
    DocumentFixture doc;
    const float r = circumference / (2.0f * std::numbers::pi_v<float>);
    PathShape* circle = doc.Add(MakeCircle(Point2(50, 50), r));
    OptimizeShapesCache cache;
    cache.sources = {circle};
    // Negative values for the last two arguments leave the later stages off, so the result holds
    // the bare smoothed samples joined by lines and can be counted.
    QVERIFY(OptimizeShapes(cache, smooth, -1.0f, -1.0f));

    PathShape* path = ResultPath(cache);
    QVERIFY(path);
    QCOMPARE(path->VertexCount(), qsizetype(samples));
    QCOMPARE(path->PrimCount(), qsizetype(samples));
    QVERIFY(path->IsAllLines());
    QCOMPARE(path->Prim(samples - 1).start, samples - 1);
    QCOMPARE(path->Prim(samples - 1).end, 0); // the closing line
    // Evenly spaced along the circle, a little inside it: a chord of the
    // sample spacing on the averaged circle. The closing line takes up what
    // the flattened circle lacks of the nominal length.
    double rho = 0.0;
    for (const PathVertex& v : path->verts.list)
        rho += (v.Pos() - Point2(50, 50)).Length();
    rho /= double(path->VertexCount());
    // Averaging pulls points inwards, more so when the window is long against the radius. The 3 mm
    // row comes closest to the lower bound, at about 0.829 r; the first row stays at about 0.993
    // r.
    QVERIFY(rho < r && rho > r * 0.8);
    // The angle between samples is arc length over the source radius r, while the chord is
    // measured on the smaller circle rho. For the first row that gives 2 * 4.740 * sin(0.0262),
    // about 0.248.
    const double chord = 2.0 * rho * std::sin(spacing / (2.0 * r));
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const Point2 a = path->Vertex(i).Pos();
        const Point2 b = path->Vertex((i + 1) % path->VertexCount()).Pos();
        QVERIFY(std::fabs((a - Point2(50, 50)).Length() - rho) < 1e-3 * r);
        if (i + 1 < path->VertexCount())
            QVERIFY2(std::fabs((b - a).Length() - chord) < chord * 0.03, qPrintable(QString::number(i)));
        else
            QVERIFY((b - a).Length() < chord * 1.03);
    }
}

void TestOptimizeShapes::closedContourIsSmoothedAsARing_data()
{
    QTest::addColumn<bool>("ellipse");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("smooth");
    // The window is the distance, or a third of the length when that is
    // shorter; rows with a sample count that does not fill the length evenly.
    QTest::newRow("path r 10, window 10.472") << false << 10.0f << 10.472f;
    // A length of 62.83 at a spacing of 0.375 makes 167.55 samples, so the last step round the
    // ring is shorter than the others.
    QTest::newRow("path r 10, window 3") << false << 10.0f << 3.0f;
    QTest::newRow("path r 25, window 7.3") << false << 25.0f << 7.3f;
    // Three times 20 is more than the length of 25.13, so the window becomes 25.13 / 3, about
    // 8.38.
    QTest::newRow("path r 4, window a third of the length") << false << 4.0f << 20.0f;
    QTest::newRow("ellipse r 10, window 10.472") << true << 10.0f << 10.472f;
    QTest::newRow("ellipse r 7.5, window 5.5") << true << 7.5f << 5.5f;
}

// The moving average of 8 samples a spacing d apart along a circle of radius
// R: points at angles a + k p with p = d / R, k = 0..7. Their mean is
// R e^(i(a + 3.5 p)) (1/8) sum e^(ikp), and |sum e^(ikp)| =
// sin(8 p / 2) / sin(p / 2), so it lies on the circle of radius
// R sin(4 p) / (8 sin(p / 2)), wherever the window stands.
void TestOptimizeShapes::closedContourIsSmoothedAsARing()
{
    QFETCH(bool, ellipse);
    QFETCH(float, radius);
    QFETCH(float, smooth);
    DocumentFixture doc;
    const Point2 centre(30, 20);
    Shape* source = nullptr;
    if (ellipse)
    {
        // Equal radii make the ellipse a circle, so the same closed form holds. Its centre comes
        // from the transform, which the smoothing therefore has to apply.
        auto* e = new EllipseShape;
        e->Rx = radius;
        e->Ry = radius;
        e->SetTransform(XForm(1, 0, 0, 1, centre.x, centre.y));
        source = doc.Add(e);
    }
    else
    {
        source = doc.Add(MakeCircle(centre, radius));
    }
    OptimizeShapesCache cache;
    cache.sources = {source};
    QVERIFY(OptimizeShapes(cache, smooth, -1.0f, -1.0f));
    PathShape* path = ResultPath(cache);
    QVERIFY(path);

    const double length = 2.0 * std::numbers::pi * radius;
    // Has to follow the same rule as the code under test: the distance itself, capped at a third
    // of the contour's length.
    const double window = 3.0 * smooth > length ? length / 3.0 : smooth;
    const double p = window / 8.0 / radius;
    // For radius 10 and window 10.472, p is 0.1309, and 10 * sin(0.5236) / (8 * sin(0.06545)) is
    // about 9.556.
    const double expected = radius * std::sin(4.0 * p) / (8.0 * std::sin(p / 2.0));
    // Keeps the loop below from passing on an empty or tiny result.
    QVERIFY(path->VertexCount() > 8);
    for (qsizetype i = 0; i < path->VertexCount(); ++i)
    {
        const double r = (path->Vertex(i).Pos() - centre).Length();
        // Holds for every point, including those next to the start vertex. A window that stopped
        // there instead of running on round the ring would average fewer or lopsided samples and
        // put those points at another radius.
        QVERIFY2(
            std::fabs(r - expected) <= 1e-3 * expected,
            qPrintable(QStringLiteral("point %1 at radius %2, closed form %3").arg(i).arg(r).arg(expected)));
    }
}

void TestOptimizeShapes::straightRunsKeepOnlyTheirEnds()
{
    DocumentFixture doc;
    // The length is 100, so smoothing by 2 keeps its full window and samples every 0.25. The list
    // starts at the corner (0, 0), which puts the start in the rounding between the left and
    // bottom sides.
    PathShape* rect = doc.Add(MakePolyline({{0, 0}, {40, 0}, {40, 10}, {0, 10}}, true));
    OptimizeShapesCache cache;
    cache.sources = {rect};
    QVERIFY(OptimizeShapes(cache, 2.0f, -1.0f, -1.0f));
    const PathShape* path = ResultPath(cache);
    QVERIFY(path);
    // Samples along a side average to points exactly on it; of each run of
    // them only the two ends stay. The rounded corners keep their points.
    QCOMPARE(CountOn(path, false, 0.0f), 2);
    QCOMPARE(CountOn(path, true, 40.0f), 2);
    QCOMPARE(CountOn(path, false, 10.0f), 2);
    // The side ending at the start vertex runs on over the end of the list:
    // two points at its start and two at its end.
    const qsizetype n = path->VertexCount();
    QCOMPARE(CountOn(path, true, 0.0f), 4);
    QVERIFY(path->Vertex(0).x == 0.0f && path->Vertex(1).x == 0.0f);
    QVERIFY(path->Vertex(n - 2).x == 0.0f && path->Vertex(n - 1).x == 0.0f);
    // The sides account for 2 + 2 + 2 + 4 = 10 points; the rest must come from the four roundings,
    // more than two apiece on average.
    QVERIFY(n > 10 + 4 * 2);
    QCOMPARE(path->Prim(path->PrimCount() - 1).end, 0);
}

// An open contour is not averaged across its ends, so both end points stay exactly in place. At
// the corner a centred window of 2 has half its samples on either leg, which puts the mean about
// 0.25 inside along both axes, some 0.35 from (10, 0) and clear of the 0.2 checked below.
void TestOptimizeShapes::openContourKeepsItsEnds()
{
    DocumentFixture doc;
    PathShape* line = doc.Add(MakePolyline({{0, 0}, {10, 0}, {10, 10}}, false));
    OptimizeShapesCache cache;
    cache.sources = {line};
    QVERIFY(OptimizeShapes(cache, 2.0f, -1.0f, -1.0f));
    const PathShape* path = ResultPath(cache);
    QVERIFY(path);
    QCOMPARE(path->Vertex(0).Pos(), Point2(0, 0));
    QCOMPARE(path->verts.list.last().Pos(), Point2(10, 10));
    QCOMPARE(path->PrimCount(), path->VertexCount() - 1); // no closing line
    // The corner is cut: no point comes near (10, 0).
    for (const PathVertex& v : path->verts.list)
        QVERIFY((v.Pos() - Point2(10, 0)).Length() > 0.2f);
}

void TestOptimizeShapes::shortContoursStayAsTheyAre_data()
{
    QTest::addColumn<QList<Point2>>("points");
    QTest::addColumn<bool>("closed");
    QTest::newRow("0.008 mm long") << QList<Point2>{{1, 1}, {1.004f, 1}, {1.008f, 1}} << false;
    QTest::newRow("0.01 mm long") << QList<Point2>{{1, 1}, {1.005f, 1}, {1.01f, 1}} << false;
    // There and back: every sample lies on one line, two points remain.
    QTest::newRow("closed, all collinear") << QList<Point2>{{0, 0}, {10, 0}} << true;
}

void TestOptimizeShapes::shortContoursStayAsTheyAre()
{
    QFETCH(QList<Point2>, points);
    QFETCH(bool, closed);
    DocumentFixture doc;
    PathShape* source = doc.Add(MakePolyline(points, closed));
    QList<Shape*> contours;
    // The expected points come from the source's collected contour at half the output tolerance,
    // not from its raw vertices, so that the comparison shows just what smoothing itself changed.
    source->CollectClosedSubpaths(contours, OutputTolerance() * 0.5f);
    QCOMPARE(contours.size(), 1);
    // The collected contour belongs to the caller. Without an owner here it would still be alive
    // when cleanup() counts the shapes.
    std::unique_ptr<Shape> contour(contours[0]);
    const QList<Point2> before = WorldContour(static_cast<PathShape*>(contour.get()));

    OptimizeShapesCache cache;
    cache.sources = {source};
    // The call succeeds and delivers a result even when the contour is left as it was; true does
    // not mean that points moved.
    QVERIFY(OptimizeShapes(cache, 2.0f, -1.0f, -1.0f));
    const PathShape* path = ResultPath(cache);
    QVERIFY(path);
    QCOMPARE(WorldContour(path), before);
}

// With smoothing at 0 and both fitting values negative there is still a replacement: a new path
// whose rotation has gone into its vertices, leaving a mere translation in its transform, with the
// same outline in the document.
void TestOptimizeShapes::stagesOffGiveBakedCopies()
{
    DocumentFixture doc;
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    square->SetTransform(XForm(0, 1, -1, 0, 5, 5)); // a quarter turn, then (5, 5)
    const QList<Point2> world = WorldContour(square);
    OptimizeShapesCache cache;
    cache.sources = {square};
    QVERIFY(OptimizeShapes(cache, 0.0f, -1.0f, -1.0f));
    PathShape* path = ResultPath(cache);
    QVERIFY(path && path != square);
    QVERIFY(path->transform.IsTranslationOnly());
    QCOMPARE(WorldContour(path), world);
    // A run without smoothing on a fresh cache stores no smoothed contours.
    QVERIFY(cache.smoothed.isEmpty());
}

void TestOptimizeShapes::replacementIsOneUndoGroup()
{
    DocumentFixture doc;
    Shape* other = doc.Add(MakeSquare(50, 0, 5));
    // Braces evaluate their elements from left to right, so the square is added before the circle.
    // The order expected after the undo depends on it.
    const QList<Shape*> sources{doc.Add(MakeSquare(0, 0, 10)), doc.Add(MakeCircle(Point2(30, 5), 5))};
    OptimizeShapesCache cache;
    // A cache without sources makes the call return false and leaves the undo stack empty.
    QVERIFY(!OptimizeShapes(cache, 1.0f, 0.01f, 0.01f));
    QVERIFY(!doc.Stack()->CanUndo());

    cache.sources = sources;
    QVERIFY(OptimizeShapes(cache, 1.0f, 0.01f, 0.01f));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Smooth / Optimize shapes"));
    QCOMPARE(cache.results.size(), 2);
    // The untouched square plus one result for each of the two sources.
    QCOMPARE(doc.TopLevel().size(), 3);
    QVERIFY(doc.Contains(other));
    for (Shape* result : cache.results)
        QVERIFY(doc.Contains(result) && result->IsSelected());
    for (Shape* source : sources)
        QVERIFY(!doc.Contains(source));
    // Arc fitting turned the smoothed circle back into a few curves.
    QVERIFY(ResultPath(cache, 1)->PrimCount() < 12);

    // The replaced sources stay usable while they are out of the document: undo brings back the
    // same objects at their old places in the order.
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{other, sources[0], sources[1]}));
    doc.Stack()->Redo();
    QCOMPARE(doc.TopLevel().size(), 3);
    QVERIFY(!doc.Contains(sources[0]));
}

void TestOptimizeShapes::fittingAloneReusesTheSmoothedContours()
{
    DocumentFixture doc;
    PathShape* circle = doc.Add(MakeCircle(Point2(0, 0), 10));
    OptimizeShapesCache cache;
    cache.sources = {circle};
    QVERIFY(OptimizeShapes(cache, 2.0f, -1.0f, -1.0f));
    // Holds pointers, so the comparisons below ask whether the cache still has the very same
    // contour objects, not merely equal ones.
    const QList<PathShape*> first = cache.smoothed;
    QCOMPARE(first.size(), 1);
    const qsizetype smoothedPoints = first[0]->VertexCount();

    // The run took the circle out of the document, while cache.sources still names it. Undoing
    // puts it back before the cache is used again.
    doc.Stack()->Undo();
    QVERIFY(OptimizeShapes(cache, 2.0f, 0.05f, -1.0f));
    QCOMPARE(cache.smoothed, first);
    QCOMPARE(cache.smoothed[0]->VertexCount(), smoothedPoints); // fitting works on copies
    QVERIFY(ResultPath(cache)->PrimCount() < smoothedPoints);

    // Smoothing off keeps the cache; a new distance smooths again.
    doc.Stack()->Undo();
    QVERIFY(OptimizeShapes(cache, 0.0f, -1.0f, -1.0f));
    QCOMPARE(cache.smoothed, first);
    // lastSmooth follows the request even at 0, although the contours made for 2.0 stay in the
    // cache.
    QCOMPARE(cache.lastSmooth, 0.0f);
    doc.Stack()->Undo();
    QVERIFY(OptimizeShapes(cache, 3.0f, -1.0f, -1.0f));
    QCOMPARE(cache.smoothed.size(), 1);
    QCOMPARE(cache.lastSmooth, 3.0f);
    // A wider window means wider spacing and so fewer points: 62.83 / 0.25 is about 251, 62.83 /
    // 0.375 about 168.
    QVERIFY(cache.smoothed[0]->VertexCount() < smoothedPoints);
}

// Mixes a source that belongs to an array with a loose one in a single run. The first result has
// to take its source's place inside the same array object, the second has to stay without an
// owner, and undo has to restore both the array's source list and the source's link back to it.
void TestOptimizeShapes::arraySourcesStayInTheirArray()
{
    DocumentFixture doc;
    PathShape* source = doc.Add(MakeCircle(Point2(0, 0), 10));
    Shape* loose = doc.Add(MakeSquare(40, 0, 10));
    auto* array = new ArrayShape;
    array->grid.numCols = 2;
    array->AddSource(source, false, false);
    doc.Stack()->Push(new UndoEditArray(array));

    OptimizeShapesCache cache;
    cache.sources = {source, loose};
    QVERIFY(OptimizeShapes(cache, 1.0f, -1.0f, -1.0f));
    QCOMPARE(cache.results.size(), 2);
    QCOMPARE(cache.results[0]->ownerArray, array);
    QVERIFY(!cache.results[1]->ownerArray);
    QCOMPARE(array->GetSources(), QList<Shape*>{cache.results[0]});
    QVERIFY(doc.Contains(array));

    doc.Stack()->Undo();
    QCOMPARE(array->GetSources(), QList<Shape*>{source});
    QCOMPARE(source->ownerArray, array);
}

QTEST_MAIN(TestOptimizeShapes)
#include "tst_optimizeshapes.moc"
