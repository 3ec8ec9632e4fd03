/*
 * Checks trimming: cutting away the stretch of a shape between the crossings on either side of a
 * picked point. FindTrimSpan takes a shape, a primitive index and a position from 0 to 1 along it,
 * and fills a ShapeEditState with the span it finds; TrimPath then reads that state and replaces
 * the shape with what remains, so the search has to come first and succeed. The tests read the
 * pieces back from the document as world points. Several also undo and compare the document with
 * its earlier contents.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/geometry/PathTrim.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<float>)

#include <cmath>

namespace
{
// An open path with a single primitive, so primitive 0 with a position from 0 to 1 covers the
// whole line.
PathShape* Line(const Point2& a, const Point2& b)
{
    return MakePolyline({a, b}, false);
}

// The tolerance applies to x and y separately, so the accepted area is a square around b and not a
// disc.
bool Near(const Point2& a, const Point2& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Every top-level shape except the given ones, as paths.
QList<PathShape*> Others(const DocumentFixture& doc, const QList<Shape*>& except)
{
    QList<PathShape*> paths;
    // The cast is unchecked: whatever is not a path has to be in the list of exceptions.
    for (Shape* s : doc.TopLevel())
        if (!except.contains(s))
            paths.append(static_cast<PathShape*>(s));
    return paths;
}

// The pieces of a horizontal line as (left, right) x ranges, sorted.
QList<QPair<float, float>> Ranges(const QList<PathShape*>& pieces)
{
    QList<QPair<float, float>> ranges;
    for (PathShape* piece : pieces)
    {
        const QList<Point2> pts = WorldContour(piece);
        // Looks at the two end points alone and orders them, so a piece may run either way. That
        // describes a piece fully because the lines tested this way are straight.
        ranges.append({std::min(pts.first().x, pts.last().x), std::max(pts.first().x, pts.last().x)});
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}
} // namespace

class TestPathTrim : public QObject
{
    Q_OBJECT

private slots:
    void lineBetweenTwoCrossings_data();
    void lineBetweenTwoCrossings();
    void cutEndsJoinThePostsTheyEndOn_data();
    void cutEndsJoinThePostsTheyEndOn();
    void circleCutThroughItsCentre();
    void rectangleCutAcrossLeavesAU();
    void oneCrossingOnAClosedContourIsNoSpan();
    void crossingAtAVertexRemovesTheFollowingPrimitive();
    void curveTrimmedInsideOnePrimitive();
    void notTrimmable();
};

// Multiply the pick position by 40 to get x. 0.375 is x = 15 and removes 10 to 20; 0.9 is x = 36
// and removes everything past 30; 0.1 is x = 4 and removes everything before 10. 0.5 falls exactly
// on the crossing at 20, which then does not bound the span: 10 to 30 goes.
void TestPathTrim::lineBetweenTwoCrossings_data()
{
    QTest::addColumn<float>("pickT");
    QTest::addColumn<QList<float>>("left");
    QTest::addColumn<QList<float>>("right");
    // The line runs 0 .. 40, crossed at 10, 20 and 30.
    QTest::newRow("between") << 0.375f << QList<float>{0, 10} << QList<float>{20, 40};
    QTest::newRow("beyond the last") << 0.9f << QList<float>{0, 30} << QList<float>{};
    QTest::newRow("before the first") << 0.1f << QList<float>{10, 40} << QList<float>{};
    QTest::newRow("on a crossing") << 0.5f << QList<float>{0, 10} << QList<float>{30, 40};
}

void TestPathTrim::lineBetweenTwoCrossings()
{
    QFETCH(float, pickT);
    QFETCH(QList<float>, left);
    QFETCH(QList<float>, right);
    DocumentFixture doc;
    PathShape* line = doc.Add(Line(Point2(0, 0), Point2(40, 0)));
    QList<Shape*> crossing;
    for (float x : {10.0f, 20.0f, 30.0f})
        crossing.append(doc.Add(Line(Point2(x, -5), Point2(x, 5))));
    // One crossing line is selected along with the trimmed line, to show that trimming hands the
    // selection on to the pieces without dropping the other shapes in it.
    doc.selection.SetSelection({line, crossing[0]});

    ShapeEditState state;
    QVERIFY(state.FindTrimSpan(line, 0, pickT));
    // Holds for every row, as each span is bounded by the crossing at 10, the one at 30, or both.
    QVERIFY(state.crossingShapes.contains(crossing[0]) || state.crossingShapes.contains(crossing[2]));
    TrimPath(state, true);
    state.Reset();

    QVERIFY(!doc.Contains(line));
    const QList<PathShape*> pieces = Others(doc, crossing);
    // The left list has two values in every row; an empty right list means that a single piece
    // remains.
    QList<QPair<float, float>> expected{{left[0], left[1]}};
    if (!right.isEmpty())
        expected.append({right[0], right[1]});
    QCOMPARE(Ranges(pieces), expected);
    for (PathShape* piece : pieces)
        QVERIFY(piece->IsSelected());
    QVERIFY(crossing[0]->IsSelected());

    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QString("Trim Path"));
    doc.Stack()->Undo();
    // Undo has to bring back the original line object at the front of the order, not an equal copy
    // at the end.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{line, crossing[0], crossing[1], crossing[2]}));
    QCOMPARE(doc.selection.Shapes().size(), 2);
    QVERIFY(line->IsSelected());
}

void TestPathTrim::cutEndsJoinThePostsTheyEndOn_data()
{
    QTest::addColumn<bool>("join");
    QTest::newRow("joined") << true;
    QTest::newRow("with Ctrl: separate") << false;
}

// The pick at x = 15 removes 10 to 20, so both cut ends land on the foot of a post. Joined, each
// remaining piece and its post become one path, such as (0, 0), (10, 0), (10, 10), leaving two
// shapes; separate, two pieces and two posts make four.
void TestPathTrim::cutEndsJoinThePostsTheyEndOn()
{
    QFETCH(bool, join);
    DocumentFixture doc;
    PathShape* line = doc.Add(Line(Point2(0, 0), Point2(30, 0)));
    // Two posts standing on the line.
    PathShape* left = doc.Add(Line(Point2(10, 0), Point2(10, 10)));
    PathShape* right = doc.Add(Line(Point2(20, 0), Point2(20, 10)));
    ShapeEditState state;
    QVERIFY(state.FindTrimSpan(line, 0, 0.5f));
    TrimPath(state, join);

    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), join ? 2 : 4);
    // Joining takes the posts themselves out of the document too, since the combined paths replace
    // them.
    QCOMPARE(now.contains(left), !join);
    QCOMPARE(now.contains(right), !join);
    if (join)
    {
        for (Shape* s : now)
        {
            const QList<Point2> pts = WorldContour(static_cast<PathShape*>(s));
            QCOMPARE(pts.size(), 3);
            // The old foot of the post has to be the middle of the three points, which shows that
            // the parts were joined there and not at their far ends.
            QVERIFY(Near(pts[1], Point2(10, 0), 1e-4f) || Near(pts[1], Point2(20, 0), 1e-4f));
        }
    }
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{line, left, right}));
    QCOMPARE(line->PrimCount(), 1);
}

void TestPathTrim::circleCutThroughItsCentre()
{
    DocumentFixture doc;
    PathShape* circle = doc.Add(MakeCircle(Point2(0, 0), 10));
    PathShape* cut = doc.Add(Line(Point2(-15, 0), Point2(15, 0)));
    ShapeEditState state;
    // The first quarter runs from (10, 0) up to (0, 10).
    QVERIFY(state.FindTrimSpan(circle, 0, 0.5f));
    QVERIFY(state.closedChain);
    TrimPath(state, true);

    const QList<PathShape*> pieces = Others(doc, {cut});
    QCOMPARE(pieces.size(), 1);
    PathShape* arc = pieces.first();
    QVERIFY(!arc->IsClosed());
    const QList<Point2> pts = WorldContour(arc);
    const Point2 a = pts.first();
    const Point2 b = pts.last();
    // The direction of the remaining arc is left open; either end may come first.
    QVERIFY2((Near(a, Point2(-10, 0), 1e-3f) && Near(b, Point2(10, 0), 1e-3f)) ||
                 (Near(a, Point2(10, 0), 1e-3f) && Near(b, Point2(-10, 0), 1e-3f)),
             qPrintable(PointText(a) + " " + PointText(b)));
    // Both halves of the circle share these end points, so a point at the bottom is needed to tell
    // that the picked upper half is the one that went.
    bool throughBottom = false;
    for (const Point2& p : pts)
        throughBottom = throughBottom || Near(p, Point2(0, -10), 1e-3f);
    QVERIFY(throughBottom);
    // Still round: every curve's middle lies on the circle.
    for (qsizetype k = 0; k < arc->PrimCount(); ++k)
    {
        Point2 c[4];
        QVERIFY(arc->GetPrimBezier(k, c));
        // The curve's ends would lie on the circle even with wrong handles; its middle shows
        // whether the handles survived the cut.
        const Point2 mid = BezierPoint(c[0], c[1], c[2], c[3], 0.5f);
        QVERIFY(std::fabs(mid.Length() - 10.0f) < 0.01f);
        QVERIFY(mid.y < 0);
    }

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{circle, cut}));
    QCOMPARE(circle->PrimCount(), 4);
}

void TestPathTrim::rectangleCutAcrossLeavesAU()
{
    DocumentFixture doc;
    auto* rect = doc.Add(new RectShape);
    rect->HalfWidth = 10;
    rect->HalfHeight = 10;
    rect->SetTransform(XForm(1, 0, 0, 1, 50, 50));
    PathShape* cut = doc.Add(Line(Point2(35, 50), Point2(65, 50)));
    // The outline's third side is the top, from left to right.
    ShapeEditState state;
    // The rectangle spans 40 to 60 both ways and is cut at y = 50. Picking the top removes it with
    // the upper halves of both sides.
    QVERIFY(state.FindTrimSpan(rect, 2, 0.5f));
    QVERIFY(state.closedChain);
    TrimPath(state, false);

    QVERIFY(!doc.Contains(rect));
    const QList<PathShape*> pieces = Others(doc, {cut});
    QCOMPARE(pieces.size(), 1);
    PathShape* u = pieces.first();
    QVERIFY(!u->IsClosed());
    // The kept stretch runs down the right side, over the outline's start vertex, along the bottom
    // and up the left side. It must come out as one contour of three lines, not as two broken at
    // the start.
    QVERIFY(!u->HasContourBreaks());
    QCOMPARE(u->PrimCount(), 3);
    const QList<Point2> pts = WorldContour(u);
    QVERIFY(Near(pts.first(), Point2(60, 50), 1e-4f) || Near(pts.first(), Point2(40, 50), 1e-4f));
    QVERIFY(Near(pts.last(), Point2(60, 50), 1e-4f) || Near(pts.last(), Point2(40, 50), 1e-4f));
    for (const Point2& p : pts)
        QVERIFY(p.y <= 50.0001f);
    doc.Stack()->Undo();
    QVERIFY(doc.Contains(rect));
}

void TestPathTrim::oneCrossingOnAClosedContourIsNoSpan()
{
    DocumentFixture doc;
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    // Ends inside the square at x = 3 and so crosses the outline once. On a closed contour the way
    // round from that crossing leads back to itself, which gives no two cut positions.
    doc.Add(Line(Point2(-5, 5), Point2(3, 5)));
    // Has to exist before the search, or the message would not be recorded.
    MessageCapture messages(true);
    ShapeEditState state;
    QVERIFY(!state.FindTrimSpan(square, 2, 0.5f));
    QVERIFY(messages.DebugTexts().contains("Two identical offsets invalid"));
    // Nothing crossing it at all: no span either.
    PathShape* alone = doc.Add(MakeSquare(100, 100, 10));
    QVERIFY(!state.FindTrimSpan(alone, 0, 0.5f));
}

void TestPathTrim::crossingAtAVertexRemovesTheFollowingPrimitive()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePolyline({Point2(0, 0), Point2(10, 0), Point2(20, 0)}, false));
    doc.Add(Line(Point2(10, -5), Point2(10, 5)));
    ShapeEditState state;
    QVERIFY(state.FindTrimSpan(path, 1, 0.5f));
    // A crossing on the vertex shared by both lines is reported as the start of the line after it,
    // not the end of the one before. The first line therefore stays whole, and no piece of zero
    // length appears.
    QCOMPARE(state.startPos, 1);
    QCOMPARE(state.startT, 0.0f);
    TrimPath(state, false);
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 2);
    // The new piece stands last, after the crossing line, because the original path has left the
    // list.
    auto* piece = static_cast<PathShape*>(now.last());
    QCOMPARE(WorldContour(piece), (QList<Point2>{Point2(0, 0), Point2(10, 0)}));
}

void TestPathTrim::curveTrimmedInsideOnePrimitive()
{
    DocumentFixture doc;
    // One cubic arch crossed twice by the same line.
    auto* arch = doc.Add(new PathShape);
    arch->verts.Append(PathVertex(Point2(0, 0), Point2(0, 20), Point2(0, 0)));
    arch->verts.Append(PathVertex(Point2(30, 0), Point2(30, 0), Point2(30, 20)));
    arch->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
    // The arch has y = 60 t (1 - t), so it meets y = 5 at t of about 0.092 and 0.908, both inside
    // the one primitive. Trimming has to split the same curve twice and keep its two outer legs.
    doc.Add(Line(Point2(-5, 5), Point2(35, 5)));
    ShapeEditState state;
    QVERIFY(state.FindTrimSpan(arch, 0, 0.5f));
    TrimPath(state, false);
    const QList<Shape*> now = doc.TopLevel();
    QCOMPARE(now.size(), 3);
    // Index 0 is the crossing line, since the arch itself is gone.
    QList<PathShape*> legs{static_cast<PathShape*>(now[1]), static_cast<PathShape*>(now[2])};
    Point2 original[4] = {Point2(0, 0), Point2(0, 20), Point2(30, 20), Point2(30, 0)};
    for (PathShape* leg : legs)
    {
        QCOMPARE(leg->PrimCount(), 1);
        Point2 c[4];
        QVERIFY(leg->GetPrimBezier(0, c));
        // The kept piece follows the original curve.
        for (float t : {0.25f, 0.5f, 0.75f})
        {
            const Point2 p = BezierPoint(c[0], c[1], c[2], c[3], t);
            float along = 0;
            // A leg runs over its own 0 to 1, which does not match positions on the whole arch.
            // Hence the distance to the nearest point of the original is tested, not points at
            // equal t.
            QVERIFY(BezierClosestPoint(p, original, &along) < 1e-3f);
        }
        const QList<Point2> pts = WorldContour(leg);
        // One end of each leg is a foot of the arch at y = 0, the other the cut at y = 5, in
        // either order.
        QVERIFY(std::fabs(pts.first().y) < 1e-4f || std::fabs(pts.last().y) < 1e-4f);
        QVERIFY(std::fabs(pts.first().y - 5) < 1e-3f || std::fabs(pts.last().y - 5) < 1e-3f);
    }
}

void TestPathTrim::notTrimmable()
{
    DocumentFixture doc;
    auto* group = new GroupShape;
    group->AddChild(Line(Point2(0, 0), Point2(10, 0)), true);
    doc.Add(group);
    PathShape* locked = doc.Add(Line(Point2(0, 5), Point2(10, 5)));
    locked->SetFlag(Shape::Locked);
    // Crosses the locked line at its middle. On an open line one crossing is enough for a span, so
    // the refusal below comes from the lock and not from a lack of crossings.
    doc.Add(Line(Point2(5, -10), Point2(5, 10)));
    ShapeEditState state;
    QVERIFY(!state.FindTrimSpan(group, 0, 0.5f));
    QVERIFY(!state.FindTrimSpan(locked, 0, 0.25f));
    // A refused search leaves no shape behind in the state, so a later trim cannot pick up a stale
    // one.
    QCOMPARE(state.shape, nullptr);

    // A bad position changes nothing.
    PathShape* free = doc.Add(Line(Point2(0, 8), Point2(10, 8)));
    MessageCapture messages(true);
    state.shape = free;
    // This overload takes the cut positions directly, without a search. The primitive index -1 has
    // to be turned down before anything is changed, leaving the path in place and no undo step.
    TrimPath(state, free, 0, Point2(), -1, 0, Point2(), 0, {0}, false, true);
    QVERIFY(messages.DebugTexts().contains("Invalid prim index: -1 | 0"));
    QVERIFY(doc.Contains(free));
    QVERIFY(!doc.Stack()->CanUndo());
}

QTEST_MAIN(TestPathTrim)
#include "tst_pathtrim.moc"
