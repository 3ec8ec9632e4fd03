/*
 * Tests boolean operations on closed shapes at two levels: the ShapeBoolean engine alone, and
 * RunBooleanCommand acting on a document with undo, selection and arrays. The engine tests pass
 * operands through Run and judge the result mostly by its net signed area and contour count, since
 * vertex order and start point are free to vary. Random polygons are also compared with areas
 * computed by Shapely in a Python process. The layer tables have to be set up before the tests
 * run, because the layer tests look up cut settings by index.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"
#include "support/Python.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// The paths of a result: itself, or the children of a group.
QList<PathShape*> ResultPaths(Shape* result)
{
    // A null result gives an empty list, so its net area comes out as 0 instead of needing a
    // special case.
    QList<PathShape*> paths;
    if (!result)
        return paths;
    if (result->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(result)->Children())
            paths.append(child->GetPath());
    }
    else
    {
        paths.append(result->GetPath());
    }
    return paths;
}

// Signed areas add up to the covered area: holes come back clockwise.
double NetArea(Shape* result)
{
    // For a 20 x 20 square with a 10 x 10 hole this adds 400 and -100 and gives 300.
    double area = 0.0;
    for (PathShape* path : ResultPaths(result))
        area += path->ComputeArea();
    return area;
}

// The caller keeps both operands and receives ownership of the result. The pointer is null when
// the operation leaves nothing.
std::unique_ptr<Shape> Run(Shape* subject, Shape* clip, int op)
{
    ShapeBoolean engine;
    engine.subject = subject;
    engine.clip = clip;
    engine.Execute(op);
    return std::unique_ptr<Shape>(engine.result);
}

// A simple polygon: vertices at increasing angles around a centre.
QList<Point2> StarPolygon(QRandomGenerator& random, const Point2& centre)
{
    // bounded(12) yields 0 to 11, so a polygon has 5 to 16 vertices.
    const int count = 5 + int(random.bounded(12));
    QList<Point2> points;
    for (int i = 0; i < count; ++i)
    {
        // Each vertex stays between 0.2 and 0.8 of its own sector, so the angles strictly
        // increase. Neighbours are at most 1.6 sectors apart, which is 115.2 degrees for 5
        // vertices. Being below 180, that keeps the centre inside and the outline free of
        // self-crossings.
        const double angle = (i + 0.2 + 0.6 * random.generateDouble()) * 2 * M_PI / count;
        const double radius = 4.0 + 10.0 * random.generateDouble();
        // Coordinates are rounded to float here, before either side sees them, so both libraries
        // work on identical input.
        points.append(
            Point2(float(centre.x + radius * std::cos(angle)), float(centre.y + radius * std::sin(angle))));
    }
    return points;
}

QJsonArray PointsJson(const QList<Point2>& points)
{
    // Floats widen to double without loss, so the script reads the same coordinates that the
    // engine was given.
    QJsonArray array;
    for (const Point2& p : points)
        array.append(QJsonArray{double(p.x), double(p.y)});
    return array;
}

// Reads all polygon pairs from standard input and prints one row of four areas per pair. The
// column order has to match the op numbers 0 to 3, because the test indexes the rows by op.
const char* ShapelyAreas = R"(
import json, sys
from shapely.geometry import Polygon
rows = []
for a, b in json.load(sys.stdin):
    A, B = Polygon(a), Polygon(b)
    rows.append([A.difference(B).area, A.intersection(B).area, A.union(B).area,
                 A.symmetric_difference(B).area])
print(json.dumps(rows))
)";
} // namespace

class TestShapeBoolean : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void overlappingSquares_data();
    void overlappingSquares();
    void disjointIntersectionIsNull();
    void holeComesBackReversed();
    void circlesKeepTheirCurves();
    void groupMembersFillEvenOdd();
    void resultLayerFollowsTheMostContours_data();
    void resultLayerFollowsTheMostContours();
    void areasAgreeWithShapely();
    void commandReplacesTheSelection();
    void commandJoinsTheOperandsArray();
};

void TestShapeBoolean::overlappingSquares_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<double>("area");
    QTest::addColumn<int>("contours");
    // Two squares of area 100 share a 5 x 5 corner: 100 - 25 = 75, then 25, 100 + 100 - 25 = 175,
    // and 175 - 25 = 150 in two separate pieces.
    QTest::newRow("difference") << 0 << 75.0 << 1;
    QTest::newRow("intersection") << 1 << 25.0 << 1;
    QTest::newRow("union") << 2 << 175.0 << 1;
    QTest::newRow("exclusive or") << 3 << 150.0 << 2;
    // An op number outside 0 to 3 falls back to difference instead of failing.
    QTest::newRow("op 7 is a difference") << 7 << 75.0 << 1;
}

void TestShapeBoolean::overlappingSquares()
{
    QFETCH(int, op);
    QFETCH(double, area);
    QFETCH(int, contours);
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    // This operand runs the other way round and has area -100, so the expected areas hold only if
    // the engine ignores the winding of its input.
    std::unique_ptr<PathShape> b(MakeSquare(5, 5, 10, nullptr, true));
    const std::unique_ptr<Shape> result = Run(a.get(), b.get(), op);
    QVERIFY(result);
    // A single contour comes back as a bare path; a group is made only for two or more.
    QCOMPARE(result->GetType() == ShapeType_Group, contours > 1);
    QCOMPARE(ResultPaths(result.get()).size(), contours);
    QVERIFY2(std::fabs(NetArea(result.get()) - area) < 1e-3,
             qPrintable(QString::number(NetArea(result.get()))));
    // The result is detached and carries no transform, so its vertices can be read directly as
    // world coordinates.
    QCOMPARE(result->parent, nullptr);
    QCOMPARE(result->transform, XForm());
    // The operands are read, never changed.
    QCOMPARE(b->ComputeArea(), -100.0f);
}

void TestShapeBoolean::disjointIntersectionIsNull()
{
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> b(MakeSquare(20, 0, 10));
    // The squares span x 0 to 10 and 20 to 30. An empty outcome is a null pointer, not an empty
    // group, and callers have to test for it.
    QVERIFY(!Run(a.get(), b.get(), ShapeBoolean::OpIntersection));
}

void TestShapeBoolean::holeComesBackReversed()
{
    std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 20));
    std::unique_ptr<PathShape> inner(MakeSquare(5, 5, 10));
    const std::unique_ptr<Shape> result = Run(outer.get(), inner.get(), ShapeBoolean::OpDifference);
    QVERIFY(result && result->GetType() == ShapeType_Group);
    const QList<PathShape*> paths = ResultPaths(result.get());
    QCOMPARE(paths.size(), 2);
    QList<double> areas;
    for (PathShape* path : paths)
    {
        areas.append(path->ComputeArea());
        // Closed by a last line back to the first vertex.
        QCOMPARE(path->Prim(path->PrimCount() - 1).end, 0);
        QVERIFY(path->IsClosed());
        QCOMPARE(path->PrimCount(), 4);
    }
    // The order of the paths is not part of the contract, so sorting puts the clockwise hole first
    // and the outer contour second.
    std::sort(areas.begin(), areas.end());
    QVERIFY(std::fabs(areas[0] + 100.0) < 1e-3);
    QVERIFY(std::fabs(areas[1] - 400.0) < 1e-3);
}

void TestShapeBoolean::circlesKeepTheirCurves()
{
    std::unique_ptr<PathShape> a(MakeCircle(Point2(0, 0), 10));
    std::unique_ptr<PathShape> b(MakeCircle(Point2(8, 0), 10));
    const std::unique_ptr<Shape> result = Run(a.get(), b.get(), ShapeBoolean::OpExclusiveOr);
    QVERIFY(result && result->GetType() == ShapeType_Group);
    const QList<PathShape*> paths = ResultPaths(result.get());
    QVERIFY(paths.size() >= 2);
    // One Bezier primitive anywhere is enough to show that the arcs were not all flattened into
    // lines.
    bool curved = false;
    for (PathShape* path : paths)
        for (qsizetype k = 0; k < path->PrimCount(); ++k)
            curved = curved || path->Prim(k).IsBezier();
    QVERIFY(curved);
    // Lens-free union minus intersection: 2 (pi r^2) - 2 lens.
    const double d = 8.0, r = 10.0;
    // Area shared by two circles of equal radius whose centres are d apart. Here it is about
    // 158.5, so the expected exclusive or is 628.3 - 317.1, about 311.2.
    const double lens = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
    QVERIFY2(std::fabs(NetArea(result.get()) - (2 * M_PI * r * r - 2 * lens)) < 0.5,
             qPrintable(QString::number(NetArea(result.get()))));
}

void TestShapeBoolean::groupMembersFillEvenOdd()
{
    GroupShape group;
    group.AddChild(MakeSquare(0, 0, 10), true);
    group.AddChild(MakeSquare(5, 5, 10), true);
    // A union with a distant unit square leaves the group's own area visible: 100 + 100 - 2 x 25 =
    // 150, plus 1.
    std::unique_ptr<PathShape> far(MakeSquare(100, 100, 1));
    const std::unique_ptr<Shape> result = Run(&group, far.get(), ShapeBoolean::OpUnion);
    // Where the members overlap twice they cancel.
    QVERIFY(std::fabs(NetArea(result.get()) - (150.0 + 1.0)) < 1e-3);
}

void TestShapeBoolean::resultLayerFollowsTheMostContours_data()
{
    QTest::addColumn<int>("subjectContours");
    QTest::addColumn<int>("layer");
    QTest::newRow("two against one") << 2 << 3;
    QTest::newRow("a tie goes to the lower index") << 1 << 1;
}

void TestShapeBoolean::resultLayerFollowsTheMostContours()
{
    QFETCH(int, subjectContours);
    QFETCH(int, layer);
    GroupShape subject;
    // The subject squares stand 30 apart, so they stay separate contours and the clip touches just
    // the first. The count is of operand contours: two on layer 3 beat one on layer 1.
    for (int i = 0; i < subjectContours; ++i)
        subject.AddChild(MakeSquare(float(i) * 30, 0, 10, GetCutSetting(3)), true);
    std::unique_ptr<PathShape> clip(MakeSquare(5, 5, 10, GetCutSetting(1)));
    const std::unique_ptr<Shape> result = Run(&subject, clip.get(), ShapeBoolean::OpUnion);
    QVERIFY(result);
    for (PathShape* path : ResultPaths(result.get()))
        QCOMPARE(path->layer, GetCutSetting(layer));
}

void TestShapeBoolean::areasAgreeWithShapely()
{
    // The fixed seed gives the same 24 pairs on each run, so a failure can be reproduced from the
    // row number in its message.
    QRandomGenerator random(20240522);
    QJsonArray pairs;
    QList<QList<double>> ours;
    for (int row = 0; row < 24; ++row)
    {
        const QList<Point2> a = StarPolygon(random, Point2(0, 0));
        const Point2 offset(float(random.generateDouble() * 16 - 8), float(random.generateDouble() * 16 - 8));
        const QList<Point2> b = StarPolygon(random, offset);
        pairs.append(QJsonArray{PointsJson(a), PointsJson(b)});
        std::unique_ptr<PathShape> pa(MakePolyline(a, true));
        std::unique_ptr<PathShape> pb(MakePolyline(b, true));
        QList<double> areas;
        for (int op = 0; op < 4; ++op)
        {
            const std::unique_ptr<Shape> result = Run(pa.get(), pb.get(), op);
            // Polygons that do not meet give a null intersection, which has to count as 0 to match
            // the area Shapely reports.
            areas.append(result ? NetArea(result.get()) : 0.0);
        }
        ours.append(areas);
    }

    QByteArray output;
    QString error;
    // All pairs go through a single Python run, which avoids starting a process per pair.
    QVERIFY2(RunPython(ShapelyAreas, QJsonDocument(pairs).toJson(QJsonDocument::Compact), output, error),
             qPrintable(error));
    const QJsonArray reference = QJsonDocument::fromJson(output).array();
    // Output that is not valid JSON parses to an empty array, so this check stops it before the
    // rows are read.
    QCOMPARE(reference.size(), ours.size());
    static const char* names[] = {"difference", "intersection", "union", "exclusive or"};
    for (qsizetype row = 0; row < ours.size(); ++row)
    {
        for (int op = 0; op < 4; ++op)
        {
            const double expected = reference.at(row).toArray().at(op).toDouble();
            const double got = ours.at(row).at(op);
            // An absolute part covers small areas and a relative part large ones; an expected area
            // of 500 may differ by 0.1 + 0.1 = 0.2.
            QVERIFY2(
                std::fabs(got - expected) <= 0.1 + 2e-4 * expected,
                qPrintable(
                    QString("pair %1 %2: %3, shapely %4").arg(row).arg(names[op]).arg(got).arg(expected)));
        }
    }
}

void TestShapeBoolean::commandReplacesTheSelection()
{
    DocumentFixture doc;
    Shape* behind = doc.Add(MakeSquare(50, 50, 2));
    PathShape* a = doc.Add(MakeSquare(0, 0, 10));
    PathShape* b = doc.Add(MakeSquare(5, 5, 10));
    doc.selection.SetSelection({a, b});

    // One operand is refused. The stack count of 1 after the next call shows that this attempt
    // pushed nothing.
    QVERIFY(!RunBooleanCommand({a}, ShapeBoolean::OpUnion));
    QVERIFY(RunBooleanCommand({a, b}, ShapeBoolean::OpUnion));
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Weld shapes"));
    const QList<Shape*> after = doc.TopLevel();
    QCOMPARE(after.size(), 2);
    // The untouched shape stays first and the result follows it as the sole selected shape.
    QCOMPARE(after.first(), behind);
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{after.last()});
    QVERIFY(std::fabs(NetArea(after.last()) - 175.0) < 1e-3);

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{behind, a, b}));
    QCOMPARE(doc.selection.Shapes(), (QList<Shape*>{a, b}));

    // Nothing left of an intersection: nothing pushed.
    PathShape* far = doc.Add(MakeSquare(200, 0, 10));
    // The undo above emptied the undo side of the stack, so CanUndo being false below proves that
    // this call added no step.
    QVERIFY(!RunBooleanCommand({a, far}, ShapeBoolean::OpIntersection));
    QVERIFY(!doc.Stack()->CanUndo());
}

void TestShapeBoolean::commandJoinsTheOperandsArray()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 10));
    PathShape* b = doc.Add(MakeSquare(5, 5, 10));
    auto* array = doc.Add(new ArrayShape);
    array->SetSources({a, b});
    QVERIFY(RunBooleanCommand({a, b}, ShapeBoolean::OpUnion));
    // Both sources are consumed and the result takes their place, so the array never loses its
    // last source and stays in the document.
    QCOMPARE(array->GetSources().size(), 1);
    Shape* result = array->GetSources().first();
    QCOMPARE(result->ownerArray, array);
    QVERIFY(doc.Contains(array));
    doc.Stack()->Undo();
    // Compared as sets, because undo has to restore the members but their order is not checked
    // here.
    QCOMPARE(QSet<Shape*>(array->GetSources().cbegin(), array->GetSources().cend()), (QSet<Shape*>{a, b}));
}

QTEST_MAIN(TestShapeBoolean)
#include "tst_shapeboolean.moc"
