/*
 * Checks how JoinShapes links open paths whose ends meet within a tolerance. A test sets input and
 * options, calls Run and inspects the result. By default the result goes into the document, so
 * those tests also look at the top-level list, the undo stack, the selection or array sources.
 * With applyToDocument off, the result comes back in output and the test deletes it. The larger
 * tests build outlines or grids of lines whose correct joining is known beforehand and compare the
 * two.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/geometry/JoinShapes.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

namespace
{
PathShape* Line(const Point2& a, const Point2& b, CutSetting* layer = nullptr)
{
    return MakePolyline({a, b}, false, layer);
}

// Answers "cancelled" from its n-th check on.
class CancellingProgress : public SilentProgress
{
public:
    // The count starts at 1: with 3, the first two checks answer no, the third and later ones yes.
    // The counter is public so that a test can see whether Run went on asking after the first yes.
    explicit CancellingProgress(int at) : m_at(at) {}
    bool WasCancelled() override { return ++checks >= m_at; }
    int checks = 0;

private:
    int m_at;
};

// The lines run (10,10) to (0,10), (10,0) to (0,0), (0,10) to (0,0) and (10,10) to (10,0). Two of
// them start at (10,10) and two end at (0,0), so the square closes only if paths can be turned
// round.
QList<Shape*> SquareSides(DocumentFixture& doc)
{
    const QList<Point2> c{Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10)};
    QList<Shape*> sides;
    // Out of order and two of them reversed, as a drawing brings them.
    sides.append(doc.Add(Line(c[2], c[3])));
    sides.append(doc.Add(Line(c[1], c[0])));
    sides.append(doc.Add(Line(c[3], c[0])));
    sides.append(doc.Add(Line(c[2], c[1])));
    return sides;
}
} // namespace

class TestJoinShapes : public QObject
{
    Q_OBJECT

private slots:
    // A failed check here makes QtTest skip the tests, so none runs without its layer tables.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void straightestContinuationWins();
    void gapsBeyondTheTolerance_data();
    void gapsBeyondTheTolerance();
    void fourSidesCloseIntoOnePath();
    void duplicatedSidesMakeTwoSquares();
    void layersKeepPathsApart();
    void cancellingChangesNothing_data();
    void cancellingChangesNothing();
    void outsideTheDocumentTheResultIsHandedBack();
    void nearlyClosedPathIsClosedUndoably();
    void joinedPathsStayArraySources();
    void manyPathsJoinByTheSameRules();
    void endsThatMeetExactlyJoin_data();
    void endsThatMeetExactlyJoin();
    void explodedOutlineJoinsBackWhole_data();
    void explodedOutlineJoinsBackWhole();
};

void TestJoinShapes::straightestContinuationWins()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(Line(Point2(-10, 0), Point2(0, 0)));
    PathShape* c = doc.Add(Line(Point2(0, 0), Point2(0, 10)));
    PathShape* b = doc.Add(Line(Point2(0, 0), Point2(10, 0)));
    JoinShapes join;
    join.tolerance = 0.05f;
    // Three ends meet at the origin. The right-angled c is listed before b, so simply taking the
    // first match would join the wrong pair.
    join.input = {a, c, b};
    QVERIFY(join.Run());

    QCOMPARE(doc.Stack()->GetUndoName(), QString("Join shapes"));
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 2);
    QVERIFY(now.contains(c));
    PathShape* joined = nullptr;
    // The joined path may be a new object, so it is found as the one that is not c.
    for (Shape* s : now)
        if (s != c)
            joined = static_cast<PathShape*>(s);
    QCOMPARE(joined->PrimCount(), 2);
    QCOMPARE(WorldContour(joined), (QList<Point2>{Point2(-10, 0), Point2(0, 0), Point2(10, 0)}));
    // The untouched c stays selected beside the joined path. Sets are compared because the order
    // of the selection does not matter here.
    QCOMPARE(QSet<Shape*>(doc.selection.Shapes().cbegin(), doc.selection.Shapes().cend()),
             (QSet<Shape*>{joined, c}));

    // Undo has to restore the original objects in their original order, not just equal shapes.
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{a, c, b}));
}

void TestJoinShapes::gapsBeyondTheTolerance_data()
{
    QTest::addColumn<float>("tolerance");
    QTest::newRow("default 0.25") << 0.25f;
    QTest::newRow("join command 0.05") << 0.05f;
}

void TestJoinShapes::gapsBeyondTheTolerance()
{
    QFETCH(float, tolerance);
    DocumentFixture doc;
    PathShape* a = doc.Add(Line(Point2(0, 0), Point2(10, 0)));
    // The gap is 0.3, above both tolerances. Finding nothing to join still counts as success, but
    // must not leave an undo step behind.
    PathShape* b = doc.Add(Line(Point2(10.3f, 0), Point2(20, 0)));
    JoinShapes join;
    join.tolerance = tolerance;
    join.input = {a, b};
    QVERIFY(join.Run());
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{a, b}));
}

void TestJoinShapes::fourSidesCloseIntoOnePath()
{
    DocumentFixture doc;
    const QList<Shape*> sides = SquareSides(doc);
    JoinShapes join;
    join.tolerance = 0.05f;
    join.input = sides;
    QVERIFY(join.Run());
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 1);
    auto* square = static_cast<PathShape*>(now.first());
    QCOMPARE(square->PrimCount(), 4);
    QVERIFY(square->IsClosed());
    // The ring may run either way round, so the sign of the area is dropped before comparing with
    // 10 * 10.
    QVERIFY(std::fabs(std::fabs(square->ComputeArea()) - 100.0f) < 1e-4f);
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), sides);
}

void TestJoinShapes::duplicatedSidesMakeTwoSquares()
{
    DocumentFixture doc;
    QList<Shape*> sides = SquareSides(doc);
    // Loops over a copy of the list because the body appends to the list itself. The clones lie
    // exactly on the originals, so four ends meet at each corner. A side must not close with its
    // own clone into a path of two sides; both results need four.
    for (Shape* side : QList<Shape*>(sides))
        sides.append(doc.Add(static_cast<PathShape*>(side->Clone())));
    JoinShapes join;
    join.tolerance = 0.05f;
    join.input = sides;
    QVERIFY(join.Run());
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 2);
    for (Shape* s : now)
    {
        auto* square = static_cast<PathShape*>(s);
        QCOMPARE(square->PrimCount(), 4);
        QVERIFY(square->IsClosed());
        QVERIFY(std::fabs(std::fabs(square->ComputeArea()) - 100.0f) < 1e-4f);
    }
}

void TestJoinShapes::layersKeepPathsApart()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(Line(Point2(0, 0), Point2(10, 0), GetCutSetting(1)));
    PathShape* b = doc.Add(Line(Point2(10, 0), Point2(20, 0), GetCutSetting(2)));
    PathShape* c = doc.Add(Line(Point2(20, 0), Point2(30, 0), GetCutSetting(2)));
    JoinShapes join;
    // The three lines form one straight chain with no gaps, so only the layers keep a apart. At
    // (20,0) both lines share a layer and join.
    join.input = {a, b, c};
    QVERIFY(join.Run());
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 2);
    QVERIFY(now.contains(a));
    QVERIFY(!now.contains(b) && !now.contains(c));
}

void TestJoinShapes::cancellingChangesNothing_data()
{
    QTest::addColumn<int>("cancelAt");
    QTest::newRow("at once") << 1;
    QTest::newRow("after a join") << 3;
}

void TestJoinShapes::cancellingChangesNothing()
{
    QFETCH(int, cancelAt);
    DocumentFixture doc;
    const QList<Shape*> sides = SquareSides(doc);
    // Counted once the sides exist, so that after a cancelled run any half-joined path left behind
    // shows up as a difference.
    const qint32 live = Shape::LiveShapeCount();
    CancellingProgress progress(cancelAt);
    {
        // The block ends the joiner's life before shapes are counted, so whatever it still holds
        // has been released by then.
        JoinShapes join;
        join.tolerance = 0.05f;
        join.input = sides;
        join.progress = &progress;
        join.progressInterval = -1;
        QVERIFY(!join.Run());
    }
    // Run must stop at the first yes and not ask again.
    QCOMPARE(progress.checks, cancelAt);
    QCOMPARE(doc.TopLevel(), sides);
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(Shape::LiveShapeCount(), live);
    // Joins made before the cancel must not have grown the original lines in place.
    for (Shape* side : sides)
        QCOMPARE(static_cast<PathShape*>(side)->PrimCount(), 1);
}

void TestJoinShapes::outsideTheDocumentTheResultIsHandedBack()
{
    QList<Shape*> loose{Line(Point2(0, 0), Point2(5, 0)), Line(Point2(5.005f, 0), Point2(5, 5)),
                        Line(Point2(40, 0), Point2(50, 0))};
    const qint32 live = Shape::LiveShapeCount();
    JoinShapes join;
    join.applyToDocument = false;
    join.showProgress = false;
    // The first two lines are 0.005 apart, within 0.01, and join; the third is far away.
    join.tolerance = 0.01f;
    join.input = loose;
    QVERIFY(join.Run());
    // The output keeps one slot per input: the joined path stands in the slot of the first line,
    // the absorbed second line leaves null, and the third is handed back as the same object.
    QCOMPARE(join.output.size(), 3);
    QVERIFY(join.output.at(0) && join.output.at(0) != loose.at(0));
    QCOMPARE(join.output.at(1), nullptr);
    QCOMPARE(join.output.at(2), loose.at(2));
    QCOMPARE(static_cast<PathShape*>(join.output.at(0))->PrimCount(), 2);
    // The two absorbed lines are gone; the joined one is the caller's.
    QCOMPARE(Shape::LiveShapeCount(), live - 1);
    delete join.output.at(0);
    delete join.output.at(2);
}

void TestJoinShapes::nearlyClosedPathIsClosedUndoably()
{
    DocumentFixture doc;
    // The last point is 0.03 from the first, within the tolerance of 0.05, so the path meets its
    // own end. Closing it has to produce a new object, because undo puts this one back and needs
    // its vertices unchanged.
    PathShape* open =
        doc.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0.03f, 0)}, false));
    const QList<PathVertex> before = open->verts.list;
    JoinShapes join;
    join.tolerance = 0.05f;
    join.input = {open};
    QVERIFY(join.Run());
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 1);
    QVERIFY(now.first() != open);
    QVERIFY(now.first()->IsClosed());
    QCOMPARE(open->verts.list, before);
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{open});
    QVERIFY(!open->IsClosed());
}

void TestJoinShapes::joinedPathsStayArraySources()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(Line(Point2(0, 0), Point2(10, 0)));
    PathShape* b = doc.Add(Line(Point2(10, 0), Point2(10, 10)));
    auto* array = doc.Add(new ArrayShape);
    // The array refers to both lines. Once they are joined it has to refer to the new path
    // instead, and undo must give it the two lines back.
    array->SetSources({a, b});
    JoinShapes join;
    join.input = {a, b};
    QVERIFY(join.Run());
    QCOMPARE(array->GetSources().size(), 1);
    QCOMPARE(static_cast<PathShape*>(array->GetSources().first())->PrimCount(), 2);
    QVERIFY(doc.Contains(array));
    doc.Stack()->Undo();
    QCOMPARE(QSet<Shape*>(array->GetSources().cbegin(), array->GetSources().cend()), (QSet<Shape*>{a, b}));
}

// 50,000 paths, so that the ends go into a finer grid than a few paths use,
// at 5,000 places 60 mm apart, each with the cases of the joining rules:
// two equally straight continuations (the first in the list wins), a
// straight one and a right angle listed before it (the straight one wins),
// a gap of 0.3 mm (stays) and one of 0.2 mm (joined) at tolerance 0.25.
void TestJoinShapes::manyPathsJoinByTheSameRules()
{
    constexpr int places = 5000;
    QList<Shape*> input;
    QMap<QString, int> expected;
    // An open path by its two free ends (in either order) and primitives.
    auto key = [](Point2 a, Point2 b, qsizetype prims)
    {
        // Ordering the ends by x, then y, makes the key independent of the direction of the path.
        // Two decimals absorb float rounding, which stays below 0.001 at coordinates of up to
        // about 6000.
        if (b.x < a.x || (b.x == a.x && b.y < a.y))
            std::swap(a, b);
        return QString::asprintf("%.2f %.2f %.2f %.2f %lld", a.x, a.y, b.x, b.y, qlonglong(prims));
    };
    for (int k = 0; k < places; ++k)
    {
        // Places fill rows of 100: k = 250 gives column 50 and row 2, so (3000, 120).
        const Point2 o(60.0f * float(k % 100), 60.0f * float(k / 100));
        const Point2 x(1, 0);
        const Point2 y(0, 1);
        // Alternates which of the two equally straight lines comes first, so that a rule based on
        // length could not pass. At even k the 10 long line is joined and the 5 long one stays
        // alone.
        const bool longFirst = k % 2 == 0;
        input << Line(o - x * 10.0f, o);
        input << Line(o, o + x * (longFirst ? 10.0f : 5.0f)) << Line(o, o + x * (longFirst ? 5.0f : 10.0f));
        expected[key(o - x * 10.0f, o + x * (longFirst ? 10.0f : 5.0f), 2)]++;
        expected[key(o, o + x * (longFirst ? 5.0f : 10.0f), 1)]++;

        const Point2 p = o + y * 15.0f;
        // The right angle is listed first, but the line straight on must win.
        input << Line(p - x * 10.0f, p) << Line(p, p + y * 10.0f) << Line(p, p + x * 10.0f);
        expected[key(p - x * 10.0f, p + x * 10.0f, 2)]++;
        expected[key(p, p + y * 10.0f, 1)]++;

        const Point2 q = o + y * 35.0f;
        input << Line(q, q + x * 10.0f) << Line(q + x * 10.3f, q + x * 20.0f);
        expected[key(q, q + x * 10.0f, 1)]++;
        expected[key(q + x * 10.3f, q + x * 20.0f, 1)]++;

        const Point2 r = o + y * 45.0f;
        input << Line(r, r + x * 10.0f) << Line(r + x * 10.2f, r + x * 20.0f);
        // Two primitives and not three: the gap of 0.2 is bridged without adding a line of its
        // own.
        expected[key(r, r + x * 20.0f, 2)]++;
    }
    JoinShapes join;
    join.applyToDocument = false;
    join.showProgress = false;
    join.tolerance = 0.25f;
    join.input = input;
    QVERIFY(join.Run());
    QMap<QString, int> made;
    for (Shape* shape : std::as_const(join.output))
    {
        // An absorbed line leaves an empty slot. Ten lines per place become seven paths, so three
        // slots per place are null.
        if (!shape)
            continue;
        auto* path = static_cast<PathShape*>(shape);
        QVERIFY(!path->IsClosed());
        const QList<Point2> contour = WorldContour(path);
        made[key(contour.first(), contour.last(), path->PrimCount())]++;
    }
    qDeleteAll(join.output);
    // With equal numbers of keys and each expected key found below, there can be no unexpected
    // path either.
    QCOMPARE(made.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(made.value(it.key()) == it.value(), qPrintable(it.key()));
}

void TestJoinShapes::endsThatMeetExactlyJoin_data()
{
    QTest::addColumn<bool>("alongY");
    QTest::addColumn<bool>("shortFirst");
    // The flag decides which line leads the input: the one from 70.77 to 90, about 19 long, or the
    // one from 4.56, about 66 long. The outcome must not depend on it.
    QTest::newRow("along x") << false << true;
    QTest::newRow("along x, long line first") << false << false;
    QTest::newRow("along y") << true << true;
}

void TestJoinShapes::endsThatMeetExactlyJoin()
{
    QFETCH(bool, alongY);
    QFETCH(bool, shortFirst);
    // The box of the first line, its left edge plus its width, ends one unit
    // in the last place short of 70.7731552 (float: 70.7731476).
    const float along[3] = {4.56312943f, 70.7731552f, 90.0f};
    // The other coordinate is fixed at 3, so the box of each line is flat and its end decides
    // whether the neighbour is found.
    auto at = [&](int k) { return alongY ? Point2(3.0f, along[k]) : Point2(along[k], 3.0f); };
    PathShape* a = Line(at(0), at(1));
    PathShape* b = Line(at(1), at(2));
    JoinShapes join;
    join.applyToDocument = false;
    join.showProgress = false;
    join.tolerance = 0.05f;
    join.input = shortFirst ? QList<Shape*>{b, a} : QList<Shape*>{a, b};
    QVERIFY(join.Run());
    QList<Shape*> made;
    for (Shape* shape : std::as_const(join.output))
        if (shape)
            made.append(shape);
    // The contours are copied out and the shapes deleted before the checks, because a failing
    // check returns at once.
    QList<QList<Point2>> contours;
    for (Shape* shape : std::as_const(made))
        contours.append(WorldContour(static_cast<PathShape*>(shape)));
    qDeleteAll(made);
    QCOMPARE(contours.size(), 1);
    const QList<Point2> forwards{at(0), at(1), at(2)};
    const QList<Point2> backwards{at(2), at(1), at(0)};
    QVERIFY(contours.first() == forwards || contours.first() == backwards);
}

void TestJoinShapes::explodedOutlineJoinsBackWhole_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<bool>("curves");
    QTest::addColumn<float>("radius");
    QTest::addColumn<quint32>("seed");
    // Round (c, c) of radius r at coordinates from c - r to c + r.
    QTest::addColumn<float>("centre");
    // The sides are about 0.39 long here and 0.50 in the next row, so several corners lie close
    // together, yet still well beyond the tolerance of 0.05. Three sides are the fewest that make
    // an outline of straight lines.
    QTest::newRow("720 lines") << 720 << false << 45.0f << 1u << 50.0f;
    QTest::newRow("5000 lines, large sheet") << 5000 << false << 400.0f << 2u << 500.0f;
    QTest::newRow("360 cubic arcs") << 360 << true << 40.0f << 3u << 50.0f;
    QTest::newRow("3 lines") << 3 << false << 20.0f << 4u << 50.0f;
}

void TestJoinShapes::explodedOutlineJoinsBackWhole()
{
    QFETCH(int, sides);
    QFETCH(bool, curves);
    QFETCH(float, radius);
    QFETCH(quint32, seed);
    QFETCH(float, centre);
    // A regular outline: each side its own path, in a
    // shuffled order, about half of them drawn backwards. Neighbours share
    // their end points exactly; a cubic side carries the tangent handles of
    // its arc.
    const double step = 2.0 * M_PI / sides;
    // The usual handle length for a cubic that follows a circular arc. With 360 sides and radius
    // 40 it is about 0.233.
    const double reach = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    auto corner = [&](int k) { return Point2(float(centre + radius * std::cos(k * step)), float(centre + radius * std::sin(k * step))); };
    // Steps from corner k along the tangent: sign 1 goes counter-clockwise, -1 back. With radius
    // 40 and centre 50, handle(0, 1) is about (90, 50.233).
    auto handle = [&](int k, double sign)
    {
        const double a = k * step;
        return Point2(float(centre + radius * std::cos(a) - sign * reach * std::sin(a)),
                      float(centre + radius * std::sin(a) + sign * reach * std::cos(a)));
    };
    struct Side
    {
        Point2 p[4]; // start, its handle, the end's handle, end
    };
    QList<Side> expected;
    // The end corner wraps to index 0, so the last side ends on the very floats where the first
    // begins; computing it from a full turn could round differently. The handles are not shared
    // between sides and need no wrap.
    for (int k = 0; k < sides; ++k)
        expected.append(Side{{corner(k), handle(k, 1.0), handle(k + 1, -1.0), corner((k + 1) % sides)}});
    QRandomGenerator random(seed);
    QList<Shape*> input;
    for (const Side& side : std::as_const(expected))
    {
        const bool backwards = random.bounded(2) == 1;
        const Side d = backwards ? Side{{side.p[3], side.p[2], side.p[1], side.p[0]}} : side;
        auto* path = new PathShape;
        // PathVertex takes position, outgoing handle, incoming handle. The handle on the unused
        // side is set to the vertex itself.
        path->verts.Append(PathVertex(d.p[0], d.p[1], d.p[0]));
        path->verts.Append(PathVertex(d.p[3], d.p[3], d.p[2]));
        path->prims.Append(PathPrim(curves ? PrimType_Bezier : PrimType_Line, 0, 1));
        input.append(path);
    }
    // Shuffles from the back: slot i - 1 swaps with a random slot from 0 to i - 1. The fixed seed
    // makes the order repeatable.
    for (qsizetype i = input.size(); i > 1; --i)
        input.swapItemsAt(i - 1, qsizetype(random.bounded(quint32(i))));

    JoinShapes join;
    join.applyToDocument = false;
    join.showProgress = false;
    join.tolerance = 0.05f;
    join.input = input;
    QVERIFY(join.Run());
    QList<Shape*> made;
    for (Shape* shape : std::as_const(join.output))
        if (shape)
            made.append(shape);
    // Owns the single result, so that it is freed if a later check returns early. With another
    // count everything is deleted first, and the comparison below then ends the test before a
    // deleted shape is read.
    const std::unique_ptr<Shape> keep(made.size() == 1 ? made.first() : nullptr);
    if (made.size() != 1)
        qDeleteAll(made);
    QCOMPARE(made.size(), 1);
    auto* path = static_cast<PathShape*>(made.first());
    QVERIFY(path->IsClosed());
    QCOMPARE(path->PrimCount(), qsizetype(sides));
    // Neighbours must share one vertex, the closing pair included; unmerged ends would give two
    // per side.
    QCOMPARE(path->VertexCount(), qsizetype(sides));

    // The sides in their order round the outline, from any one, either way;
    // a side run backwards has its control points the other way round.
    const PathPrim& head = path->Prim(0);
    const Point2 first = path->Vertex(head.start).Pos();
    const Point2 second = path->Vertex(head.end).Pos();
    int at = -1;
    for (int k = 0; k < sides && at < 0; ++k)
        if (corner(k) == first)
            at = k;
    QVERIFY(at >= 0);
    // The second corner tells the direction: the next index means the outline runs as generated,
    // the previous one means it runs backwards.
    const bool forwards = corner((at + 1) % sides) == second;
    QVERIFY(forwards || corner((at + sides - 1) % sides) == second);
    for (int j = 0; j < sides; ++j)
    {
        const PathPrim& prim = path->Prim(j);
        QCOMPARE(prim.type, qint32(curves ? PrimType_Bezier : PrimType_Line));
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        // Side k runs from corner k to k + 1, so going backwards from corner at, the first side is
        // at - 1. With 3 sides and at = 0 that is (0 - 1 - 0 + 6) % 3 = 2. Adding 2 * sides keeps
        // the value before the remainder from going negative.
        const Side& side = expected[forwards ? (at + j) % sides : (at - 1 - j + 2 * sides) % sides];
        const Side d = forwards ? side : Side{{side.p[3], side.p[2], side.p[1], side.p[0]}};
        QCOMPARE(a.Pos(), d.p[0]);
        QCOMPARE(b.Pos(), d.p[3]);
        if (curves)
        {
            QCOMPARE(a.OutHandle(), d.p[1]);
            QCOMPARE(b.InHandle(), d.p[2]);
        }
    }
}

QTEST_MAIN(TestJoinShapes)
#include "tst_joinshapes.moc"
