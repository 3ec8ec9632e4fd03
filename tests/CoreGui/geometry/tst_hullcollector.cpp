/*
 * Exercises the convex hull code from hand-written point sets up to random ones compared with
 * Shapely. A test puts points into a HullCollector, directly or through AddShape or AddPoints,
 * then calls ComputeConvexHull and reads hull. The checks expect a closed ring, counter-clockwise,
 * with the first corner repeated at the end. The helpers below rely on that shape: Encloses needs
 * the repeat to test the closing edge, and CornerSet drops it.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/geometry/HullCollector.h"
#include "support/PathFixtures.h"
#include "support/Python.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>

// Needed for a list of points to serve as a data column, since addColumn and QFETCH work on types
// known to the meta-object system.
Q_DECLARE_METATYPE(QList<Point2>)

namespace
{
// Twice the signed area of the triangle a, b, p: positive when p lies left of the line from a to
// b. For (0,0), (4,0), (2,2) it is 4 * 2 - 2 * 0 = 8. Differences are taken in double so that
// float rounding does not flip the sign of nearly collinear points.
double Cross(const Point2& a, const Point2& b, const Point2& p)
{
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(p.x) - a.x) * (double(b.y) - a.y);
}

// Every point lies inside or on the closed counter-clockwise hull.
bool Encloses(const QList<Point2>& hull, const QList<Point2>& points)
{
    // The limit applies to the area from Cross, not to a distance. An empty hull has no edges and
    // passes, and a one-point hull has an edge of zero length that rejects nothing, so callers
    // check the corners separately.
    for (qsizetype i = 0; i + 1 < hull.size(); ++i)
        for (const Point2& p : points)
            if (Cross(hull[i], hull[i + 1], p) < -1e-6)
                return false;
    return true;
}

// The distinct corners, sorted, for comparing hulls that start elsewhere.
QList<QPair<double, double>> CornerSet(const QList<Point2>& hull)
{
    QList<QPair<double, double>> corners;
    for (const Point2& p : hull)
        if (!corners.contains(qMakePair(double(p.x), double(p.y))))
            corners.append(qMakePair(double(p.x), double(p.y)));
    std::sort(corners.begin(), corners.end());
    return corners;
}

// Reads all point sets from stdin and prints one corner list per set in the same order. Only a
// polygon has an exterior ring; a set that collapses to a segment or a point gives its coordinates
// directly.
const char* const ShapelyHulls = R"(
import json, sys
from shapely.geometry import MultiPoint
out = []
for pts in json.load(sys.stdin):
    h = MultiPoint([tuple(p) for p in pts]).convex_hull
    coords = list(h.exterior.coords) if h.geom_type == 'Polygon' else list(h.coords)
    out.append(coords)
print(json.dumps(out))
)";

// Records debug lines while it lives.
class DebugCapture
{
public:
    // The handler must be a plain function, so the lines go into a static list, emptied here
    // before the new capture begins. The list outlives the object; the destructor only puts the
    // previous handler back.
    DebugCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(Handler); }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    static QStringList s_lines;

private:
    static void Handler(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }
    QtMessageHandler m_previous;
};
QStringList DebugCapture::s_lines;
} // namespace

class TestHullCollector : public QObject
{
    Q_OBJECT

private slots:
    void smallSets_data();
    void smallSets();
    void transformMapsTheCorners();
    void squareAndCircle();
    void flattenedTreesGivePoints();
    void matchesShapely_data();
    void matchesShapely();
};

void TestHullCollector::smallSets_data()
{
    QTest::addColumn<QList<Point2>>("points");
    QTest::addColumn<QList<Point2>>("expected");
    QTest::newRow("no points") << QList<Point2>{} << QList<Point2>{};
    // Even a single point gives a closed ring, hence two equal entries; only the empty set gives
    // an empty hull.
    QTest::newRow("one point") << QList<Point2>{{3, 4}} << QList<Point2>{{3, 4}, {3, 4}};
    QTest::newRow("one point twice") << QList<Point2>{{3, 4}, {3, 4}} << QList<Point2>{{3, 4}, {3, 4}};
    QTest::newRow("vertical line: top, bottom, top")
        << QList<Point2>{{2, 1}, {2, 7}, {2, 3}, {2, -1}} << QList<Point2>{{2, 7}, {2, -1}, {2, 7}};
    QTest::newRow("slanted collinear: the two ends")
        << QList<Point2>{{1, 1}, {0, 0}, {3, 3}, {2, 2}} << QList<Point2>{{3, 3}, {0, 0}, {3, 3}};
    // Corners counter-clockwise from the largest x (then y); the centre and
    // the edge midpoint are left out.
    QTest::newRow("square with inner and edge points")
        << QList<Point2>{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {2, 0}}
        << QList<Point2>{{4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}};
    // The largest x is 6, and of those points (6,3) is highest, so the ring starts there. (0,2)
    // and (6,2) lie inside the vertical edges and drop out.
    QTest::newRow("two vertical columns") << QList<Point2>{{0, 0}, {0, 5}, {0, 2}, {6, 1}, {6, 3}, {6, 2}}
                                          << QList<Point2>{{6, 3}, {0, 5}, {0, 0}, {6, 1}, {6, 3}};
}

void TestHullCollector::smallSets()
{
    QFETCH(QList<Point2>, points);
    QFETCH(QList<Point2>, expected);
    HullCollector collector;
    collector.points = points;
    ComputeConvexHull(collector);
    QCOMPARE(collector.hull, expected);
    QCOMPARE(collector.points, points); // the points stay collected

    // Computing again replaces the hull.
    ComputeConvexHull(collector);
    QCOMPARE(collector.hull, expected);
}

void TestHullCollector::transformMapsTheCorners()
{
    HullCollector collector;
    collector.points = {{0, 0}, {2, 0}, {0, 1}};
    // Maps (x, y) to (10 - y, 20 + x): (2,0) becomes (10,22), (0,1) becomes (9,20) and (0,0)
    // becomes (10,20).
    collector.transform = XForm(0, 1, -1, 0, 10, 20); // a quarter turn, then (10, 20)
    ComputeConvexHull(collector);
    QCOMPARE(collector.hull, (QList<Point2>{{10, 22}, {9, 20}, {10, 20}, {10, 22}}));
}

void TestHullCollector::squareAndCircle()
{
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    std::unique_ptr<PathShape> circle(MakeCircle(Point2(30, 5), 4));
    HullCollector collector;
    collector.AddShape(square.get(), 0.05f);
    const qsizetype squarePoints = collector.points.size();
    QCOMPARE(squarePoints, 4);
    collector.AddShape(circle.get(), 0.05f);
    QVERIFY(collector.points.size() > squarePoints + 16); // the circle is flattened
    ComputeConvexHull(collector);

    const QList<Point2>& hull = collector.hull;
    QVERIFY(hull.size() >= 4);
    QCOMPARE(hull.first(), hull.last());
    QVERIFY(Encloses(hull, collector.points));
    // Corners are picked from the collected points and not computed anew, so exact matches are
    // expected.
    for (const Point2& corner : hull)
        QVERIFY(collector.points.contains(corner));
    // All four square corners stand out; of the circle only its outer side
    // (right of the tangents from the square's right corners) gives corners.
    for (const PathVertex& corner : square->verts.list)
        QVERIFY(hull.contains(corner.Pos()));
    // Only the closing corner may occur twice.
    QCOMPARE(hull.size(), qsizetype(CornerSet(hull).size() + 1));
    // The tangents from (10,0) and (10,10) touch the circle at x of about 30.2, so 29 leaves room
    // for the flattened outline.
    for (const Point2& corner : hull)
        QVERIFY(corner.x <= 10.0f || corner.x >= 29.0f);
}

void TestHullCollector::flattenedTreesGivePoints()
{
    // A group with a text: the flattened copy holds glyph paths.
    auto group = std::make_unique<GroupShape>();
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->H = 10.0f;
    text->SetText(QStringLiteral("HI"));
    group->AddChild(text, true);
    group->AddChild(MakeSquare(40, 0, 2), true);
    HullCollector collector;
    {
        // Confined to this block because ignoreMessage further down works through QtTest's own
        // handler, which has to be back in place by then.
        DebugCapture capture;
        collector.AddShape(group.get(), 0.05f);
        QVERIFY(!DebugCapture::s_lines.join('\n').contains("non-group"));
    }
    // The square brings four points, so more than eight have to come from the letters.
    QVERIFY(collector.points.size() > 4 + 8);
    ComputeConvexHull(collector);
    QVERIFY(Encloses(collector.hull, collector.points));
    QVERIFY(collector.hull.contains(Point2(42, 2)));

    // A virtual array handed over as it is: its copies' vertices where the
    // copies stand.
    std::unique_ptr<PathShape> source(MakeSquare(0, 0, 1));
    ArrayShape array;
    array.SetSources({source.get()});
    array.grid.numCols = 3;
    array.grid.colSpace = 1.0f;
    HullCollector copies;
    copies.AddPoints(&array);
    // The source is 1 wide and the gap 1, so columns stand at x = 0, 2 and 4. The first is the
    // source itself and is not collected, which leaves two copies of four corners, from (2,0) to
    // (5,1).
    QCOMPARE(copies.points.size(), 8);
    QVERIFY(copies.points.contains(Point2(5, 1)) && copies.points.contains(Point2(2, 0)));
    QVERIFY(!copies.points.contains(Point2(0, 0)));
    array.DetachSources();

    // A shape that is not flattened is reported and adds nothing.
    QImage image(4, 4, QImage::Format_Grayscale8);
    image.fill(0);
    auto bitmap = PlacedBitmap(image, XForm());
    // Has to precede the call that prints; the test also fails if the message does not come.
    QTest::ignoreMessage(QtDebugMsg, "Convex hull found a non-group / non-path shape");
    copies.AddPoints(bitmap.get());
    QCOMPARE(copies.points.size(), 8);
}

void TestHullCollector::matchesShapely_data()
{
    QTest::addColumn<int>("sets");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("grid"); // > 0: integer coordinates 0 .. grid - 1
    QTest::newRow("3 points") << 40 << 3 << 0;
    QTest::newRow("12 points") << 40 << 12 << 0;
    QTest::newRow("200 points") << 20 << 200 << 0;
    QTest::newRow("5000 points") << 4 << 5000 << 0;
    // Twenty points on 16 grid places must repeat some. With grid 2 below, six points share four
    // places, so a set may even shrink to a segment.
    QTest::newRow("grid 4, many collinear and equal") << 40 << 20 << 4;
    QTest::newRow("grid 2") << 20 << 6 << 2;
}

void TestHullCollector::matchesShapely()
{
    QFETCH(int, sets);
    QFETCH(int, count);
    QFETCH(int, grid);
    // Seeded from the row's own values, so a failing set comes back on the next run.
    QRandomGenerator random(quint32(count * 131 + grid));
    QList<QList<Point2>> inputs;
    QJsonArray json;
    for (int s = 0; s < sets; ++s)
    {
        QList<Point2> points;
        QJsonArray jsonPoints;
        for (int i = 0; i < count; ++i)
        {
            // Coordinates are narrowed to float before they go into the JSON, so both sides work
            // on the same numbers.
            const Point2 p =
                grid > 0 ? Point2(float(random.bounded(grid)), float(random.bounded(grid)))
                         : Point2(float(random.bounded(200.0) - 100.0), float(random.bounded(200.0) - 100.0));
            points.append(p);
            jsonPoints.append(QJsonArray{double(p.x), double(p.y)});
        }
        inputs.append(points);
        json.append(jsonPoints);
    }

    QByteArray output;
    QString error;
    QVERIFY2(RunPython(ShapelyHulls, QJsonDocument(json).toJson(QJsonDocument::Compact), output, error),
             qPrintable(error));
    const QJsonArray reference = QJsonDocument::fromJson(output).array();
    QCOMPARE(reference.size(), sets);
    for (int s = 0; s < sets; ++s)
    {
        HullCollector collector;
        collector.points = inputs[s];
        ComputeConvexHull(collector);
        QList<Point2> expected;
        for (const QJsonValue& v : reference.at(s).toArray())
            expected.append(Point2(float(v.toArray().at(0).toDouble()), float(v.toArray().at(1).toDouble())));
        // Shapely's ring may start elsewhere or run the other way, so only the corners are
        // compared. Order and closure are left to the two checks that follow.
        QVERIFY2(CornerSet(collector.hull) == CornerSet(expected),
                 qPrintable(QStringLiteral("set %1").arg(s)));
        QCOMPARE(collector.hull.first(), collector.hull.last());
        QVERIFY(Encloses(collector.hull, inputs[s]));
    }
}

QTEST_MAIN(TestHullCollector)
#include "tst_hullcollector.moc"
