/*
 * Checks the edits made to a finished path: append, reverse, rotate, bake, split, close, join,
 * sort, and delete or restore a vertex. MakePath reads vertices as "position" or
 * "position/out-handle/in-handle" and primitives as "L0-1" or "C0-1". Trace turns the result into
 * world positions in stored order, so a test can ask for the same drawing while indices change;
 * where the indices matter, the lists themselves are compared. Some tests read the closed state or
 * the bounds before an edit, to fill a cached answer that the edit must then mark stale.
 * SplitSubpaths and JoinEnds hand new shapes to the caller, who has to delete them.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Adding 0.0 turns a negative zero into zero: -0.00001 rounds to -0 and would otherwise print as
// "-0", failing a comparison with "0".
QString Pt(const Point2& p)
{
    // Rounded to 1e-4 so that float noise does not show.
    auto r = [](float v) { return std::round(double(v) * 10000.0) / 10000.0 + 0.0; };
    return QStringLiteral("%1,%2").arg(r(p.x)).arg(r(p.y));
}

QString Tabs(const Shape& shape)
{
    QStringList out;
    // Tabs are printed as stored, without the shape's transform, unlike the points in Trace.
    for (const Point2& t : shape.tabsA)
        out.append(Pt(t));
    return out.join(' ');
}

// The geometry as the cutter would follow it, in world coordinates: every
// contour as its positions, "|" between contours; a curve shows as
// "(c1;c2)" before its end point. Independent of vertex numbering.
QString Trace(const PathShape& path)
{
    // Mapping the points lets two paths with different transforms but the same world geometry give
    // the same text, which the bake and split tests depend on.
    const XForm w = path.GetWorldTransform();
    QStringList out;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& p = path.Prim(i);
        const PathVertex& a = path.Vertex(p.start);
        const PathVertex& b = path.Vertex(p.end);
        // A new contour is recognised by index, not by position: two vertices at the same place
        // still count as a break. The test for i == 0 has to come first, because there is no
        // primitive before the first.
        if (i == 0 || path.Prim(i - 1).end != p.start)
        {
            if (i > 0)
                out.append(QStringLiteral("|"));
            // The start is printed once per contour and after that just end points, so a closed
            // contour shows its first position again at its end.
            out.append(Pt(w.Map(a.Pos())));
        }
        // A curve takes its first control point from the out-handle of its start and its second
        // from the in-handle of its end.
        if (p.IsBezier())
            out.append(QStringLiteral("(%1;%2)").arg(Pt(w.Map(a.OutHandle())), Pt(w.Map(b.InHandle()))));
        out.append(Pt(w.Map(b.Pos())));
    }
    return out.join(' ');
}
} // namespace

// The tests for refused edits also check that the path is left as it was, so a caller can go on
// using it after a failure.
class TestPathEdit : public QObject
{
    Q_OBJECT

private slots:
    void append();
    void appendOtherTransformIgnored();
    void reverse_data();
    void reverse();
    void rotatePrims_data();
    void rotatePrims();
    void bakeTransform_data();
    void bakeTransform();
    void splitSubpaths_data();
    void splitSubpaths();
    void splitSubpathsCopiesBase();
    void splitSubpathsTabs_data();
    void splitSubpathsTabs();
    void closeOpenEnds_data();
    void closeOpenEnds();
    void closeOpenEndsNotifies();
    void joinEnds_data();
    void joinEnds();
    void joinEndsRefuses_data();
    void joinEndsRefuses();
    void deleteRestoreVertex_data();
    void deleteRestoreVertex();
    void deleteVertexRefuses_data();
    void deleteVertexRefuses();
    void sortPrimsIntoChains_data();
    void sortPrimsIntoChains();
};

void TestPathEdit::append()
{
    auto path = MakePath("0,0 10,0 10,10", "L0-1 L1-2 L2-0");
    // This call and the bounds below are made before the edit so that there are cached answers for
    // Append to mark stale.
    QVERIFY(path->IsClosed());
    path->GetBounds();
    const QString trace = Trace(*path);

    // Source and target are the same object, so the lists being read are the ones that grow. The
    // result must still be exactly one extra copy.
    path->Append(*path);

    QCOMPARE(path->VertexCount(), qsizetype(6));
    QCOMPARE(path->PrimCount(), qsizetype(6));
    // Copied primitives have to point at the copied vertices: with three vertices already present,
    // L0-1 arrives as L3-4.
    for (qsizetype i = 3; i < 6; ++i)
    {
        QVERIFY(path->Prim(i).start >= 3);
        QVERIFY(path->Prim(i).end >= 3);
        QCOMPARE(path->Prim(i).type, path->Prim(i - 3).type);
    }
    QCOMPARE(Trace(*path), trace + " | " + trace);
    // The bounds of a path laid over itself do not change in value, so the flag is what shows that
    // they were marked stale.
    QVERIFY(path->TestDirty(Shape::BoundsStale));

    // An open piece makes the path open; the cached answer must not survive.
    auto open = MakePath("20,0 30,5", "L0-1");
    path->Append(*open);
    QVERIFY(!path->IsClosed());
    // The new piece reaches x = 30, so the width grows from 10 to 30. Rect2 takes x, y, width and
    // height.
    QCOMPARE(path->GetBounds(), Rect2(0, 0, 30, 10));
}

void TestPathEdit::appendOtherTransformIgnored()
{
    auto path = MakePath("0,0 1,0", "L0-1");
    auto other = MakePath("5,5 6,6", "C0-1");
    // Append copies local coordinates: (5,5) stays (5,5) and does not become (105,105). Callers
    // whose paths have different transforms must bring them into line first.
    other->SetTransform(XForm::FromTranslation(Point2(100, 100)));
    path->Append(*other);
    // The vertex text gives no handles for the curve, and they come out at the vertex positions
    // themselves.
    QCOMPARE(Trace(*path), QStringLiteral("0,0 1,0 | 5,5 (5,5;6,6) 6,6"));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 C2-3"));
}

void TestPathEdit::reverse_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<QString>("reversed"); // trace after one reversal

    QTest::newRow("open polyline") << "0,0 10,0 10,10"
                                   << "L0-1 L1-2"
                                   << "10,10 10,0 0,0";
    // Reversing a curve swaps its ends and also the two handles at each vertex. The curve from
    // (0,0) with controls (3,-2) and (7,-2) reads (7,-2;3,-2) when run backwards.
    QTest::newRow("closed with a curve") << "0,0/3,-2/0,0 10,0/10,0/7,-2 5,8"
                                         << "C0-1 L1-2 L2-0"
                                         << "0,0 5,8 10,0 (7,-2;3,-2) 0,0";
    // The order of the contours turns round as well, so the contour stored last is traced first.
    QTest::newRow("two contours") << "0,0 1,0 5,5 6,5 6,6"
                                  << "L0-1 L2-3 L3-4"
                                  << "6,6 6,5 5,5 | 1,0 0,0";
}

void TestPathEdit::reverse()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(QString, reversed);

    auto path = MakePath(verts, prims);
    // Both are given values other than a new piece's -1 and 0, so that a reset by Reverse would
    // show.
    path->startVertex = 1;
    path->direction = 2;
    const bool closed = path->IsClosed();
    const float area = path->ComputeArea();
    // These copies keep the old content when the path's own lists are changed.
    const QList<PathVertex> v0 = path->verts.list;
    const QList<PathPrim> p0 = path->prims.list;

    path->Reverse();
    QCOMPARE(Trace(*path), reversed);
    QCOMPARE(path->startVertex, 1);
    QCOMPARE(path->direction, 2);
    // Drops the cached answer, so that the next line works out the closed state from the reversed
    // primitives.
    path->SetDirty(Shape::ClosedStale);
    QCOMPARE(path->IsClosed(), closed);
    // The area is signed, so a reversed outline gives the opposite value and the sum is about 0.
    // The second condition keeps an area near 0 from passing for nothing.
    if (closed)
        QVERIFY(std::fabs(path->ComputeArea() + area) < 1e-3f && std::fabs(area) > 1.0f);

    // A second reversal must restore the lists exactly, with the same vertex numbers, handles and
    // primitive order, not just the same drawing.
    path->Reverse();
    QCOMPARE(path->verts.list, v0);
    QCOMPARE(path->prims.list, p0);
}

void TestPathEdit::rotatePrims_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("expected");

    // Primitive k becomes the first and those before it move to the end. With four primitives, 1
    // to 3 are accepted, while 0, 4 and -1 change nothing.
    QTest::newRow("1") << 1 << "L1-2 L2-3 L3-0 L0-1";
    QTest::newRow("3") << 3 << "L3-0 L0-1 L1-2 L2-3";
    QTest::newRow("0 ignored") << 0 << "L0-1 L1-2 L2-3 L3-0";
    QTest::newRow("n ignored") << 4 << "L0-1 L1-2 L2-3 L3-0";
    QTest::newRow("negative ignored") << -1 << "L0-1 L1-2 L2-3 L3-0";
}

void TestPathEdit::rotatePrims()
{
    QFETCH(int, k);
    QFETCH(QString, expected);
    auto path = MakePath("0,0 1,0 1,1 0,1", "L0-1 L1-2 L2-3 L3-0");
    const QList<PathVertex> verts = path->verts.list;
    path->RotatePrims(k);
    QCOMPARE(FormatPrims(path->prims.list), expected);
    // Only the primitive order may change; moving vertices as well would make the stored indices
    // wrong.
    QCOMPARE(path->verts.list, verts);
}

void TestPathEdit::bakeTransform_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QTransform>("matrix");
    // True when the matrix is expected to move into the vertices and leave the identity behind.
    // Mode 1 keeps a plain translation as it is, while modes 0 and 2 bake it.
    QTest::addColumn<bool>("baked");

    QTest::newRow("mode 0, translation") << 0 << QTransform::fromTranslate(5, 7) << true;
    QTest::newRow("mode 1, translation kept") << 1 << QTransform::fromTranslate(5, 7) << false;
    // This matrix turns by 90 degrees and then moves by (5,7): it maps (x,y) to (5-y, 7+x), so
    // vertex (10,0) ends up at (5,17).
    QTest::newRow("mode 1, rotation") << 1 << QTransform(0, 1, -1, 0, 5, 7) << true;
    QTest::newRow("mode 0, scale and shear") << 0 << QTransform(2, 0, 0.5, 3, 0, 0) << true;
    QTest::newRow("mode 0, identity") << 0 << QTransform() << false;
    QTest::newRow("mode 2, translation") << 2 << QTransform::fromTranslate(1, 0) << true;
}

void TestPathEdit::bakeTransform()
{
    QFETCH(int, mode);
    QFETCH(QTransform, matrix);
    QFETCH(bool, baked);

    auto path = MakePath("0,0/1,2/0,0 10,0/10,0/9,3 10,10", "C0-1 L1-2");
    const XForm m(matrix);
    path->SetTransform(m);
    // Vertices and transform may both change, but their product may not; this text is the
    // reference for that.
    const QString world = Trace(*path);
    const QList<PathVertex> local = path->verts.list;

    path->BakeTransform(mode);

    QCOMPARE(Trace(*path), world); // the world geometry never changes
    if (baked)
    {
        QVERIFY(path->transform.IsIdentity());
        QCOMPARE(path->Vertex(1).Pos(), m.Map(Point2(10, 0)));
        // Handles are positions, so they go through the full matrix including its translation,
        // just as the vertices do.
        QCOMPARE(path->Vertex(0).OutHandle(), m.Map(Point2(1, 2)));
        QCOMPARE(path->Vertex(1).InHandle(), m.Map(Point2(9, 3)));
    }
    else
    {
        // When nothing is baked, transform and vertices must both stay untouched; changing one
        // alone would move the path.
        QCOMPARE(path->transform, m);
        QCOMPARE(path->verts.list, local);
    }
}

void TestPathEdit::splitSubpaths_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<QStringList>("pieces"); // traces
    // One letter per piece, in the order the pieces are returned, so "oc" means an open piece
    // followed by a closed one.
    QTest::addColumn<QString>("closed");     // per piece: c closed, o open

    QTest::newRow("two closed squares") << "0,0 1,0 1,1 0,1 5,0 6,0 6,1 5,1"
                                        << "L0-1 L1-2 L2-3 L3-0 L4-5 L5-6 L6-7 L7-4"
                                        << QStringList{"0,0 1,0 1,1 0,1 0,0", "5,0 6,0 6,1 5,1 5,0"} << "cc";
    QTest::newRow("open then closed")
        << "0,0 1,0 2,0 5,0 6,0 5,1"
        << "L0-1 L1-2 L3-4 L4-5 L5-3" << QStringList{"0,0 1,0 2,0", "5,0 6,0 5,1 5,0"} << "oc";
    // The last vertex has index 3, not 0, but lies at the same position (0,0). That is enough for
    // the piece to count as closed.
    QTest::newRow("closed by value, not by index")
        << "0,0 1,0 1,1 0,0"
        << "L0-1 L1-2 L2-3" << QStringList{"0,0 1,0 1,1 0,0"} << "c";
    QTest::newRow("curves keep handles")
        << "0,0/0,1/0,0 4,0/4,0/4,1 9,9 8,8"
        << "C0-1 L2-3" << QStringList{"0,0 (0,1;4,1) 4,0", "9,9 8,8"} << "oo";
    // One open contour stored from its middle: it wraps from the last
    // primitive into the first and still comes out as one piece, each
    // primitive once.
    QTest::newRow("wrapped open contour")
        << "0,0 1,0 2,0 3,0 4,0"
        << "L2-3 L3-4 L0-1 L1-2" << QStringList{"0,0 1,0 2,0 3,0 4,0"} << "o";
    // The chain 0 to 3 is stored in two parts around the loop. It comes out after the loop, since
    // its starting primitive L0-1 is stored behind the loop's primitives.
    QTest::newRow("wrapped contour and a loop")
        << "0,0 1,0 2,0 3,0 5,5 6,5 5,6"
        << "L2-3 L4-5 L5-6 L6-4 L0-1 L1-2" << QStringList{"5,5 6,5 5,6 5,5", "0,0 1,0 2,0 3,0"} << "co";
}

void TestPathEdit::splitSubpaths()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(QStringList, pieces);
    QFETCH(QString, closed);

    auto path = MakePath(verts, prims);
    QList<Shape*> out;
    path->SplitSubpaths(out);

    QStringList traces;
    QString closedness;
    qsizetype primTotal = 0;
    for (Shape* s : std::as_const(out))
    {
        auto* piece = static_cast<PathShape*>(s);
        traces.append(Trace(*piece));
        closedness.append(piece->IsClosed() ? 'c' : 'o');
        primTotal += piece->PrimCount();
        // A piece must be one unbroken run of primitives, each starting at the vertex where the
        // one before it ended.
        QVERIFY(!piece->HasContourBreaks());
    }
    // What the comparisons need has been copied out by now. A failing QCOMPARE returns from the
    // slot, so the pieces are deleted first.
    qDeleteAll(out);
    QCOMPARE(traces, pieces);
    QCOMPARE(closedness, closed);
    // Equal totals show that no primitive was lost or put into two pieces, which the wrapped
    // contours put to the test.
    QCOMPARE(primTotal, path->PrimCount());
}

void TestPathEdit::splitSubpathsCopiesBase()
{
    // Declared before the path so that it outlives it; the path keeps just a pointer to the layer.
    CutSetting layer;
    auto path = MakePath("0,0 1,0 5,0 6,0", "L0-1 L2-3");
    path->layer = &layer;
    path->cutOrder = 7;
    path->powerScale = 0.25f;
    // The start vertex is an index into this path's own list and means nothing in a piece with
    // fewer vertices. The pieces are therefore expected to have -1, and direction 0.
    path->startVertex = 2;
    path->direction = 1;
    const XForm m(2, 0, 0, 2, 3, 4);
    path->SetTransform(m);

    QList<Shape*> out;
    // Puts an entry in the list beforehand, to show that SplitSubpaths appends and does not clear
    // it. The loop below starts at 1 for that reason.
    Shape* before = path->Clone();
    out.append(before);
    path->SplitSubpaths(out);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.first(), before); // earlier entries are left alone
    for (qsizetype i = 1; i < out.size(); ++i)
    {
        auto* piece = static_cast<PathShape*>(out[i]);
        QCOMPARE(piece->layer, &layer);
        QCOMPARE(piece->cutOrder, 7);
        QCOMPARE(piece->powerScale, 0.25f);
        QCOMPARE(piece->transform, m);
        QCOMPARE(piece->startVertex, -1);
        QCOMPARE(piece->direction, 0);
    }
    // The piece keeps local coordinates together with the copied transform, which doubles and then
    // moves by (3,4): (0,0) gives (3,4) and (1,0) gives (5,4).
    QCOMPARE(Trace(*static_cast<PathShape*>(out[1])), QStringLiteral("3,4 5,4"));
    qDeleteAll(out);
}

void TestPathEdit::splitSubpathsTabs_data()
{
    QTest::addColumn<bool>("modeB");
    QTest::addColumn<bool>("flagA");
    QTest::addColumn<bool>("flagB");
    QTest::addColumn<bool>("inherit");

    // TabModeB selects which of the two flags decides. Each row gives the other flag the opposite
    // value, so reading the wrong one would turn the expected result round.
    QTest::newRow("list A active, flag set") << false << true << false << true;
    QTest::newRow("list A active, flag clear") << false << false << true << false;
    QTest::newRow("list B active, flag set") << true << false << true << true;
    QTest::newRow("list B active, flag clear") << true << true << false << false;
}

void TestPathEdit::splitSubpathsTabs()
{
    QFETCH(bool, modeB);
    QFETCH(bool, flagA);
    QFETCH(bool, flagB);
    QFETCH(bool, inherit);

    CutSetting layer;
    // Two squares, 0..10 and 20..30.
    auto path =
        MakePath("0,0 10,0 10,10 0,10 20,0 30,0 30,10 20,10", "L0-1 L1-2 L2-3 L3-0 L4-5 L5-6 L6-7 L7-4");
    path->layer = &layer;
    // The first point lies on the first square and the second and last on the other. The third is
    // 0.0005 off the first square's right edge, and the fourth lies midway between the two.
    path->tabsA = {Point2(5, 0), Point2(25, 10), Point2(10.0005f, 5), Point2(15, 5), Point2(20, 3)};
    path->SetFlag(Shape::TabModeB, modeB);
    path->SetFlag(Shape::TabsAFlag, flagA);
    path->SetFlag(Shape::TabsBFlag, flagB);

    // Cleared after the setup, so that a true value later can come from the split alone.
    layer.tabsDirty = false;

    QList<Shape*> out;
    path->SplitSubpaths(out);
    QCOMPARE(out.size(), 2);
    auto* first = static_cast<PathShape*>(out[0]);
    auto* second = static_cast<PathShape*>(out[1]);
    // The third tab was given at x = 10.0005, which Pt would print in full. The expected "10,5"
    // shows that a tab close to the edge is stored at the point on the edge.
    if (inherit)
    {
        // Each piece keeps exactly the tabs on it; (15,5) lies on neither.
        QCOMPARE(Tabs(*first), QStringLiteral("5,0 10,5"));
        QCOMPARE(Tabs(*second), QStringLiteral("25,10 20,3"));
        // Holds for the list B row too, although the source has TabsAFlag clear there: the pieces
        // receive their tabs in tabsA and the flag that goes with it.
        QVERIFY(first->TestFlag(Shape::TabsAFlag));
        QVERIFY(!first->TestFlag(Shape::TabsDirty));
    }
    else
    {
        // Without the deciding flag the source's tabs are not handed down. The pieces start empty,
        // and both they and the layer are marked dirty.
        QVERIFY(first->tabsA.isEmpty());
        QVERIFY(second->tabsA.isEmpty());
        QVERIFY(first->TestFlag(Shape::TabsDirty));
        QVERIFY(second->TestFlag(Shape::TabsDirty));
        QVERIFY(layer.tabsDirty);
    }
    qDeleteAll(out);
}

void TestPathEdit::closeOpenEnds_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<bool>("weld");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("trace"); // world

    // An open square: (0,0) round to (0, gap).
    const QString prims = "L0-1 L1-2 L2-3 L3-4";
    // The outline ends at (0,gap) and starts at (0,0), so the number in the text is the distance
    // to be closed.
    auto square = [](const char* gap) { return QStringLiteral("0,0 10,0 10,10 0,10 0,%1").arg(gap); };

    // The closing line goes in front of the list, from the old end to the old start, which is why
    // the trace now begins at (0,0.5).
    QTest::newRow("gap 0.5, line inserted")
        << square("0.5") << prims << 1.0f << 1.0f << false << true << "0,0.5 0,0 10,0 10,10 0,10 0,0.5";
    // Welding adds no line. Both ends move to their midpoint, here y = 0.25, and become one
    // vertex.
    QTest::newRow("gap 0.5, welded") << square("0.5") << prims << 1.0f << 1.0f << true << true
                                     << "0,0.25 10,0 10,10 0,10 0,0.25";
    // The limit is inclusive: a gap equal to the tolerance is closed.
    QTest::newRow("gap at the tolerance")
        << square("0.5") << prims << 1.0f << 0.5f << false << true << "0,0.5 0,0 10,0 10,10 0,10 0,0.5";
    // For so small a gap no line is inserted even without welding. The last primitive is led to
    // the start vertex, which does not move.
    QTest::newRow("tiny gap merged in place")
        << square("0.0001") << prims << 1.0f << 1.0f << false << true << "0,0 10,0 10,10 0,10 0,0";
    // With welding the midpoint rule holds for tiny gaps too: 0.0002 apart meets at 0.0001.
    QTest::newRow("tiny gap welded") << square("0.0002") << prims << 1.0f << 1.0f << true << true
                                     << "0,0.0001 10,0 10,10 0,10 0,0.0001";
    QTest::newRow("gap 2 stays open")
        << square("2") << prims << 1.0f << 1.0f << false << false << "0,0 10,0 10,10 0,10 0,2";
    // Tolerances are world millimetres: a local gap of 0.5 is 1 at scale 2.
    QTest::newRow("scaled: gap too wide")
        << square("0.5") << prims << 2.0f << 0.75f << false << false << "0,0 20,0 20,20 0,20 0,1";
    // The same local gap of 0.5 measures 1 in the world and now fits within 1.5, so the closing
    // line runs from (0,1) to (0,0).
    QTest::newRow("scaled: gap within")
        << square("0.5") << prims << 2.0f << 1.5f << false << true << "0,1 0,0 20,0 20,20 0,20 0,1";
    // Merging keeps the arriving curve's handle.
    QTest::newRow("curve end merged")
        << "0,0 10,0 10,10/10,10/10,10 0,0.0001/0,0/-3,2"
        << "L0-1 L1-2 C2-3" << 1.0f << 1.0f << false << true << "0,0 10,0 10,10 (10,10;-3,2) 0,0";
    // A lone primitive is left open although its gap of 0.1 is well within the tolerance.
    QTest::newRow("one primitive") << "0,0 0,0.1"
                                   << "L0-1" << 1.0f << 1.0f << false << false << "0,0 0,0.1";
    // Two open strokes whose ends face each other's starts: one loop.
    QTest::newRow("two strokes joined")
        << "0,0 10,0 10,0.3 0,0.3"
        << "L0-1 L2-3" << 1.0f << 1.0f << false << true << "0,0.3 0,0 10,0 10,0.3 0,0.3";
    // Closed contours are never bridged, even when their starts lie close.
    QTest::newRow("closed contours, near starts") << "0,0 5,0 5,5 0.1,0 5,-5 -5,-5"
                                                  << "L0-1 L1-2 L2-0 L3-4 L4-5 L5-3" << 1.0f << 1.0f << false
                                                  << false << "0,0 5,0 5,5 0,0 | 0.1,0 5,-5 -5,-5 0.1,0";
    // A gap that stays open ends its contour; the closed one after it is
    // not bridged to the stroke that follows.
    QTest::newRow("closed contour after an open gap")
        << "0,0 1,0 20,0 25,0 25,5 20,0.1 20,0.3"
        << "L0-1 L2-3 L3-4 L4-2 L5-6" << 1.0f << 1.0f << false << false
        << "0,0 1,0 | 20,0 25,0 25,5 20,0 | 20,0.1 20,0.3";
}

void TestPathEdit::closeOpenEnds()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(float, scale);
    QFETCH(float, tolerance);
    QFETCH(bool, weld);
    QFETCH(bool, changed);
    QFETCH(QString, trace);

    auto path = MakePath(verts, prims);
    path->SetTransform(XForm::FromScale(scale));
    // Asking here also caches the answer "open", which CloseOpenEnds must mark stale for the later
    // check to pass.
    const bool wasClosed = path->IsClosed();
    QCOMPARE(path->CloseOpenEnds(tolerance, weld), changed);
    QCOMPARE(Trace(*path), trace);
    // In closed loops a vertex starts exactly one primitive, so the two counts match: five and
    // five with an inserted line, four and four after a weld.
    if (changed)
    {
        QVERIFY(!wasClosed);
        QVERIFY(path->IsClosed());                                   // the cache was marked stale
        QCOMPARE(path->VertexCount(), qsizetype(path->PrimCount())); // the merged-away vertex is gone
    }
}

void TestPathEdit::closeOpenEndsNotifies()
{
    CutSetting layer;
    auto path = MakePath("0,-0.5 10,0 10,10 0,0.5", "L0-1 L1-2 L2-3");
    path->layer = &layer;
    // Caches the bounds with the ends at y = -0.5 and 0.5. After the weld the lowest point is 0,
    // so a stale rectangle would differ in y and height.
    QCOMPARE(path->GetBounds(), Rect2(0, -0.5f, 10, 10.5f));
    // Both dirty marks are cleared just before the edit, so that finding them set proves the edit
    // itself reported the change.
    path->SetFlag(Shape::TabsDirty, false);
    layer.tabsDirty = false;
    QVERIFY(path->CloseOpenEnds(1.0f, true));
    QVERIFY(path->TestFlag(Shape::TabsDirty));
    QVERIFY(layer.tabsDirty);
    QCOMPARE(path->GetBounds(), Rect2(0, 0, 10, 10)); // the weld met at (0,0)
}

void TestPathEdit::joinEnds_data()
{
    QTest::addColumn<QString>("vertsA");
    QTest::addColumn<QString>("primsA");
    QTest::addColumn<QString>("vertsB");
    QTest::addColumn<QString>("primsB");
    // Moves the second path along x by its transform, leaving its vertices as written.
    QTest::addColumn<float>("dxB");
    // Largest distance at which the two free ends left after the join are closed as well. It is
    // separate from the join distance, which the test fixes at 0.5.
    QTest::addColumn<float>("closeTolerance");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<bool>("closed");

    // One vertex remains at the joint, and it is this path's: (10,0) is kept and the partner's
    // (10.2,0) disappears.
    QTest::newRow("end to start") << "0,0 10,0"
                                  << "L0-1"
                                  << "10.2,0 20,0 20,5"
                                  << "L0-1 L1-2" << 0.0f << 0.0f << "0,0 10,0 20,0 20,5" << false;
    // Nearest ends are the two starts: this path's copy is reversed first.
    QTest::newRow("start to start") << "10,0 0,0"
                                    << "L0-1"
                                    << "10.2,0 20,0"
                                    << "L0-1" << 0.0f << 0.0f << "0,0 10,0 20,0" << false;
    // The partner runs the wrong way for this pair of ends and is reversed before it is added.
    QTest::newRow("end to end") << "0,0 10,0"
                                << "L0-1"
                                << "20,0 10.2,0"
                                << "L0-1" << 0.0f << 0.0f << "0,0 10,0 20,0" << false;
    // The result begins with this path, so both parts are turned: 20 to 10.2 first, then the
    // partner from its end back to 0.
    QTest::newRow("start to end") << "10.2,0 20,0"
                                  << "L0-1"
                                  << "0,0 10,0"
                                  << "L0-1" << 0.0f << 0.0f << "20,0 10.2,0 0,0" << false;
    // The nearer of two candidate pairs wins.
    QTest::newRow("nearest pair") << "0,0 10,0"
                                  << "L0-1"
                                  << "0.3,0.3 10,0.1"
                                  << "L0-1" << 0.0f << 0.0f << "0,0 10,0 0.3,0.3" << false;
    // The other path is taken through its world transform.
    QTest::newRow("other moved") << "0,0 10,0"
                                 << "L0-1"
                                 << "0.2,0 10,0"
                                 << "L0-1" << 10.0f << 0.0f << "0,0 10,0 20,0" << false;
    // The other path's first curve keeps its handles from the join vertex.
    QTest::newRow("curve joined") << "0,0 10,0"
                                  << "L0-1"
                                  << "10.2,0/12,3/10.2,0 20,0/20,0/18,3"
                                  << "C0-1" << 0.0f << 0.0f << "0,0 10,0 (12,3;18,3) 20,0" << false;
    // The join uses the ends 0.1 apart. The remaining ends (0,0) and (0,0.2) are within 0.5, so
    // the last primitive is led to this path's start.
    QTest::newRow("free ends meet: closed")
        << "0,0 10,0 10,10"
        << "L0-1 L1-2"
        << "10,10.1 0,10 0,0.2"
        << "L0-1 L1-2" << 0.0f << 0.5f << "0,0 10,0 10,10 0,10 0,0" << true;
    // This path's chain starts at its second primitive; joined at its start,
    // its free end is found for the closing test all the same.
    QTest::newRow("wrapped chain joined at its start: closed")
        << "10,0 10,10 0,0"
        << "L0-1 L2-0"
        << "0,0.2 0,10 9.7,10"
        << "L0-1 L1-2" << 0.0f << 0.5f << "10,10 10,0 0,0 0,10 10,10" << true;
    // The partner's chain really runs (20,5), (20,0), (10.2,0), although its list begins with the
    // second step. Its ends have to be found from the connections, not from the first and last
    // entries.
    QTest::newRow("wrapped other joined at its end")
        << "0,0 10,0"
        << "L0-1"
        << "20,0 10.2,0 20,5"
        << "L0-1 L2-0" << 0.0f << 0.0f << "0,0 10,0 20,0 20,5" << false;
    // Same shapes as in the closed case, but the free ends are 0.2 apart and the limit is 0.05, so
    // they are left as they are.
    QTest::newRow("free ends too far apart")
        << "0,0 10,0 10,10"
        << "L0-1 L1-2"
        << "10,10.1 0,10 0,0.2"
        << "L0-1 L1-2" << 0.0f << 0.05f << "0,0 10,0 10,10 0,10 0,0.2" << false;
}

void TestPathEdit::joinEnds()
{
    QFETCH(QString, vertsA);
    QFETCH(QString, primsA);
    QFETCH(QString, vertsB);
    QFETCH(QString, primsB);
    QFETCH(float, dxB);
    QFETCH(float, closeTolerance);
    QFETCH(QString, trace);
    QFETCH(bool, closed);

    auto a = MakePath(vertsA, primsA);
    auto b = MakePath(vertsB, primsB);
    b->SetTransform(XForm::FromTranslation(Point2(dxB, 0)));
    // Both inputs are recorded because JoinEnds has to work on copies; turning a path round for
    // the join must not show in the original.
    const QString traceA = Trace(*a);
    const QString traceB = Trace(*b);

    // The caller owns the returned path, and a null result means that the two were not joined.
    std::unique_ptr<PathShape> joined(a->JoinEnds(b.get(), 0.5f, closeTolerance));
    QVERIFY(joined);
    QCOMPARE(Trace(*joined), trace);
    QCOMPARE(joined->IsClosed(), closed);
    // The joined vertices are stored in world coordinates, since the two inputs may have different
    // transforms.
    QVERIFY(joined->transform.IsIdentity());
    QCOMPARE(Trace(*a), traceA);
    QCOMPARE(Trace(*b), traceB);
}

// In the first row the ends (10,0) and (10.4,0.4) differ by 0.4 in x and in y, within the limit of
// 0.5, but are about 0.566 apart, so a test of the boxes alone would let them through.
void TestPathEdit::joinEndsRefuses_data()
{
    QTest::addColumn<QString>("vertsB");
    QTest::addColumn<QString>("primsB");
    QTest::addColumn<int>("which"); // 0 other path, 1 null, 2 this path

    // The boxes overlap within the tolerance, the ends do not.
    QTest::newRow("ends too far") << "10.4,0.4 20,0.4"
                                  << "L0-1" << 0;
    // The vertex at (10.2,0) is near enough, but a closed path has no free end to join.
    QTest::newRow("closed partner") << "10.2,0 20,0 20,5"
                                    << "L0-1 L1-2 L2-0" << 0;
    QTest::newRow("empty partner") << ""
                                   << "" << 0;
    QTest::newRow("bounds apart") << "40,40 50,50"
                                  << "L0-1" << 0;
    QTest::newRow("null partner") << ""
                                  << "" << 1;
    QTest::newRow("itself") << ""
                            << "" << 2;
}

void TestPathEdit::joinEndsRefuses()
{
    QFETCH(QString, vertsB);
    QFETCH(QString, primsB);
    QFETCH(int, which);

    auto a = MakePath("0,0 10,0", "L0-1");
    auto b = MakePath(vertsB, primsB);
    // The texts for the partner matter in case 0 alone; the other two cases pass null or the path
    // itself.
    PathShape* other = which == 0 ? b.get() : which == 1 ? nullptr : a.get();
    QCOMPARE(a->JoinEnds(other, 0.5f, 0.5f), nullptr);
    QCOMPARE(Trace(*a), QStringLiteral("0,0 10,0"));
}

void TestPathEdit::deleteRestoreVertex_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<int>("vertex");
    QTest::addColumn<int>("start");        // startVertex before
    QTest::addColumn<QString>("trace");    // after deleting
    QTest::addColumn<int>("startAfter");   // startVertex after deleting
    QTest::addColumn<int>("removedCount"); // removed primitives

    // A line and a curve are replaced by a straight line between the outer vertices. The start
    // index 2 drops to 1, as it lies above the deleted vertex.
    QTest::newRow("line then curve") << "0,0 5,0/6,2/5,0 10,0/10,0/9,2"
                                     << "L0-1 C1-2" << 1 << 2 << "0,0 10,0" << 1 << 2;
    // Two curves give one curve with the outer handles: (1,3) leaving the first vertex and (9,3)
    // arriving at the last. The handles of the deleted vertex go with it.
    QTest::newRow("two curves stay a curve") << "0,0/1,3/0,0 5,0/6,2/4,2 10,0/10,0/9,3"
                                             << "C0-1 C1-2" << 1 << 0 << "0,0 (1,3;9,3) 10,0" << 0 << 2;
    // If the start vertex itself is deleted, there is no index to keep and startVertex becomes -1.
    QTest::newRow("start vertex deleted") << "0,0 5,0 10,0"
                                          << "L0-1 L1-2" << 1 << 1 << "0,0 10,0" << -1 << 2;
    // Just one primitive touches an end, so it is removed without a replacement and the path gets
    // shorter.
    QTest::newRow("end of an open path") << "0,0 5,0 10,0"
                                         << "L0-1 L1-2" << 2 << 0 << "0,0 5,0" << 0 << 1;
    QTest::newRow("start of an open path") << "0,0 5,0 10,0"
                                           << "L0-1 L1-2" << 0 << 2 << "5,0 10,0" << 1 << 1;
    // The arriving primitive comes after the leaving one in the list.
    QTest::newRow("first vertex of a triangle") << "0,0 10,0 10,10"
                                                << "L0-1 L1-2 L2-0" << 0 << 2 << "10,0 10,10 10,0" << 1 << 2;
    // No primitive uses the vertex, so none is removed, but L0-2 still has to be renumbered to
    // L0-1.
    QTest::newRow("unused vertex") << "0,0 7,7 10,0"
                                   << "L0-2" << 1 << 2 << "0,0 10,0" << 1 << 0;
    // The loop both leaves and enters vertex 1, yet it is one primitive and must be reported once.
    QTest::newRow("one-primitive loop") << "3,3 0,0/4,4/-4,4"
                                        << "L0-0 C1-1" << 1 << -1 << "3,3 3,3" << -1 << 1;
}

void TestPathEdit::deleteRestoreVertex()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(int, vertex);
    QFETCH(int, start);
    QFETCH(QString, trace);
    QFETCH(int, startAfter);
    QFETCH(int, removedCount);

    auto path = MakePath(verts, prims);
    path->startVertex = start;
    const QList<PathVertex> v0 = path->verts.list;
    const QList<PathPrim> p0 = path->prims.list;

    // These outputs together with the old startVertex are what RestoreVertex needs to undo the
    // deletion.
    qint32 in = -2, out = -2;
    PathVertex removed;
    QList<PathPrim> removedPrims;
    QVERIFY(path->DeleteVertex(vertex, in, out, removed, removedPrims));
    QCOMPARE(Trace(*path), trace);
    QCOMPARE(path->startVertex, startAfter);
    QCOMPARE(path->VertexCount(), v0.size() - 1);
    QCOMPARE(removed, v0.at(vertex));
    QCOMPARE(removedPrims.size(), qsizetype(removedCount));
    for (const PathPrim& p : std::as_const(removedPrims))
        QVERIFY(p0.contains(p)); // old numbering
    // Any index left in the old numbering could point past the shortened vertex list.
    for (const PathPrim& p : std::as_const(path->prims.list))
        QVERIFY(p.start < path->VertexCount() && p.end < path->VertexCount());

    // Refreshes the cached bounds, so that the stale mark checked at the end must come from
    // RestoreVertex.
    path->GetBounds();
    // The old start vertex is passed in because deleting may have replaced it with -1, from which
    // it cannot be worked out again.
    path->RestoreVertex(vertex, in, out, removed, removedPrims, start);
    QCOMPARE(path->verts.list, v0);
    QCOMPARE(path->prims.list, p0);
    QCOMPARE(path->startVertex, start);
    QVERIFY(path->TestDirty(Shape::BoundsStale));
}

void TestPathEdit::deleteVertexRefuses_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<int>("vertex");

    // Vertex 0 is shared by two triangles: removing it would leave a
    // primitive pointing at another vertex.
    QTest::newRow("shared by two contours") << "0,0 1,0 1,1 -1,0 -1,-1"
                                            << "L0-1 L1-2 L2-0 L0-3 L3-4 L4-0" << 0;
    // Two primitives arrive at vertex 0 and two leave it, with the loop counted on both sides, so
    // there is no single pair to bridge.
    QTest::newRow("loop and a line") << "0,0 1,1 2,0"
                                     << "L0-0 L0-2 L1-0" << 0;
    // With two vertices the highest valid index is 1, so 2 is the first one outside.
    QTest::newRow("out of range") << "0,0 1,0"
                                  << "L0-1" << 2;
    QTest::newRow("negative") << "0,0 1,0"
                              << "L0-1" << -1;
}

void TestPathEdit::deleteVertexRefuses()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(int, vertex);

    auto path = MakePath(verts, prims);
    path->startVertex = 1;
    const QList<PathVertex> v0 = path->verts.list;
    const QList<PathPrim> p0 = path->prims.list;
    qint32 in = 0, out = 0;
    PathVertex removed;
    QList<PathPrim> removedPrims;
    // A refusal has to be decided before anything is altered: lists, start vertex and the list of
    // removed primitives must be as they were.
    QVERIFY(!path->DeleteVertex(vertex, in, out, removed, removedPrims));
    QCOMPARE(path->verts.list, v0);
    QCOMPARE(path->prims.list, p0);
    QCOMPARE(path->startVertex, 1);
    QVERIFY(removedPrims.isEmpty());
}

void TestPathEdit::sortPrimsIntoChains_data()
{
    QTest::addColumn<QString>("prims");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // Vertices 0..7: a1 = 0->1, a2 = 1->2, b1 = 3->4, b2 = 4->5.
    QTest::newRow("two chains") << "L4-5 L0-1 L3-4 L1-2" << true << "L3-4 L4-5 L0-1 L1-2";
    // Vertex 2 ends the first chain and vertex 3 starts the next; nothing links them, so they stay
    // separate runs.
    QTest::newRow("already in order") << "L0-1 L1-2 L3-4 L4-5" << true << "L0-1 L1-2 L3-4 L4-5";
    // A loop has no natural beginning, so it starts at the primitive stored first and follows the
    // connections from there.
    QTest::newRow("loop from its first stored primitive") << "L0-1 L2-0 L1-2" << true << "L0-1 L1-2 L2-0";
    // L6-7 is stored first, so its chain comes first, but from its real start L5-6. The loop
    // follows, beginning with L2-0, its first stored primitive.
    QTest::newRow("loop and chain") << "L6-7 L2-0 L5-6 L1-2 L0-1" << true << "L5-6 L6-7 L2-0 L0-1 L1-2";
    QTest::newRow("one primitive") << "L1-0" << true << "L1-0";
    // Two primitives leave vertex 0, so the next step is ambiguous; the call returns false and
    // keeps the order.
    QTest::newRow("two starts at a vertex") << "L0-1 L0-2" << false << "L0-1 L0-2";
    QTest::newRow("two ends at a vertex") << "L1-0 L2-0" << false << "L1-0 L2-0";
}

void TestPathEdit::sortPrimsIntoChains()
{
    QFETCH(QString, prims);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    auto path = MakePath("0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,0", prims);
    QCOMPARE(path->SortPrimsIntoChains(), ok);
    // Compared for refused input as well, where the expected text equals the given one.
    QCOMPARE(FormatPrims(path->prims.list), expected);
}

QTEST_GUILESS_MAIN(TestPathEdit)
#include "tst_pathedit.moc"
