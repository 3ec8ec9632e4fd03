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
    explicit CancellingProgress(int at) : m_at(at) {}
    bool WasCancelled() override { return ++checks >= m_at; }
    int checks = 0;

private:
    int m_at;
};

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
};

void TestJoinShapes::straightestContinuationWins()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(Line(Point2(-10, 0), Point2(0, 0)));
    PathShape* c = doc.Add(Line(Point2(0, 0), Point2(0, 10)));
    PathShape* b = doc.Add(Line(Point2(0, 0), Point2(10, 0)));
    JoinShapes join;
    join.tolerance = 0.05f;
    join.input = {a, c, b};
    QVERIFY(join.Run());

    QCOMPARE(doc.Stack()->GetUndoName(), QString("Join shapes"));
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 2);
    QVERIFY(now.contains(c));
    PathShape* joined = nullptr;
    for (Shape* s : now)
        if (s != c)
            joined = static_cast<PathShape*>(s);
    QCOMPARE(joined->PrimCount(), 2);
    QCOMPARE(WorldContour(joined), (QList<Point2>{Point2(-10, 0), Point2(0, 0), Point2(10, 0)}));
    QCOMPARE(QSet<Shape*>(doc.selection.Shapes().cbegin(), doc.selection.Shapes().cend()),
             (QSet<Shape*>{joined, c}));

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
    QVERIFY(std::fabs(std::fabs(square->ComputeArea()) - 100.0f) < 1e-4f);
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), sides);
}

void TestJoinShapes::duplicatedSidesMakeTwoSquares()
{
    DocumentFixture doc;
    QList<Shape*> sides = SquareSides(doc);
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
    const qint32 live = Shape::LiveShapeCount();
    CancellingProgress progress(cancelAt);
    {
        JoinShapes join;
        join.tolerance = 0.05f;
        join.input = sides;
        join.progress = &progress;
        join.progressInterval = -1;
        QVERIFY(!join.Run());
    }
    QCOMPARE(progress.checks, cancelAt);
    QCOMPARE(doc.TopLevel(), sides);
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(Shape::LiveShapeCount(), live);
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
    join.tolerance = 0.01f;
    join.input = loose;
    QVERIFY(join.Run());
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
        if (b.x < a.x || (b.x == a.x && b.y < a.y))
            std::swap(a, b);
        return QString::asprintf("%.2f %.2f %.2f %.2f %lld", a.x, a.y, b.x, b.y, qlonglong(prims));
    };
    for (int k = 0; k < places; ++k)
    {
        const Point2 o(60.0f * float(k % 100), 60.0f * float(k / 100));
        const Point2 x(1, 0);
        const Point2 y(0, 1);
        const bool longFirst = k % 2 == 0;
        input << Line(o - x * 10.0f, o);
        input << Line(o, o + x * (longFirst ? 10.0f : 5.0f)) << Line(o, o + x * (longFirst ? 5.0f : 10.0f));
        expected[key(o - x * 10.0f, o + x * (longFirst ? 10.0f : 5.0f), 2)]++;
        expected[key(o, o + x * (longFirst ? 5.0f : 10.0f), 1)]++;

        const Point2 p = o + y * 15.0f;
        input << Line(p - x * 10.0f, p) << Line(p, p + y * 10.0f) << Line(p, p + x * 10.0f);
        expected[key(p - x * 10.0f, p + x * 10.0f, 2)]++;
        expected[key(p, p + y * 10.0f, 1)]++;

        const Point2 q = o + y * 35.0f;
        input << Line(q, q + x * 10.0f) << Line(q + x * 10.3f, q + x * 20.0f);
        expected[key(q, q + x * 10.0f, 1)]++;
        expected[key(q + x * 10.3f, q + x * 20.0f, 1)]++;

        const Point2 r = o + y * 45.0f;
        input << Line(r, r + x * 10.0f) << Line(r + x * 10.2f, r + x * 20.0f);
        expected[key(r, r + x * 20.0f, 2)]++;
    }
    QVERIFY(JoinShapes::GridSideFor(input.size()) > 64);
    JoinShapes join;
    join.applyToDocument = false;
    join.showProgress = false;
    join.tolerance = 0.25f;
    join.input = input;
    QVERIFY(join.Run());
    QMap<QString, int> made;
    for (Shape* shape : std::as_const(join.output))
    {
        if (!shape)
            continue;
        auto* path = static_cast<PathShape*>(shape);
        QVERIFY(!path->IsClosed());
        const QList<Point2> contour = WorldContour(path);
        made[key(contour.first(), contour.last(), path->PrimCount())]++;
    }
    qDeleteAll(join.output);
    QCOMPARE(made.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(made.value(it.key()) == it.value(), qPrintable(it.key()));
}

QTEST_MAIN(TestJoinShapes)
#include "tst_joinshapes.moc"
