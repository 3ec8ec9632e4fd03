/*
 * Checks that undo steps for path editing change vertices, primitives and the start vertex as
 * expected, and that undo gives the old path back. A step applies its edit in its constructor, so
 * the tests read the path right after `new`, and the old state has to be captured before that.
 * Paths are written and compared as short texts, which keeps expected index shifts readable.
 * CheckUndoRedo then pushes the finished step and runs it back and forth. Merging of successive
 * edits depends on time, so the tests replace the clock with a counter that they advance by hand.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// Fake time in milliseconds. The clock installed in init() reads it on each call, so a test moves
// time on by adding to it and never has to wait.
qint32 g_now = 0;

// Both lists and the start vertex in the text forms of PathFixtures.h.
struct PathText
{
    QString verts;
    QString prims;
    // -1 means that the path has no start vertex.
    qint32 start = -1;
    bool operator==(const PathText& o) const = default;
};

// Comparisons made through this text see the two lists and the start vertex, and no other field of
// the path.
PathText TextOf(const PathShape& path)
{
    return {FormatVerts(path.verts.list), FormatPrims(path.prims.list), path.startVertex};
}

// QCOMPARE finds this overload through the namespace of PathText and prints both states when they
// differ. Qt Test frees the returned string, so it has to come from QTest::toString.
char* toString(const PathText& t)
{
    return QTest::toString(QStringLiteral("[%1] [%2] start %3").arg(t.verts, t.prims).arg(t.start));
}

// release() gives up the smart pointer's ownership before the raw pointer goes to the document, so
// the returned pointer is for use only and must not be deleted by a test.
PathShape* AddPath(DocumentFixture& doc, const QString& verts, const QString& prims, qint32 start = -1)
{
    PathShape* path = MakePath(verts, prims).release();
    path->startVertex = start;
    return doc.Add(path);
}

// Runs the step through undo and redo on the stack and checks both states.
void CheckUndoRedo(DocumentFixture& doc, UndoNode* step, PathShape* path, const PathText& before)
{
    // The step has already changed the path here, so this text is the edited state that redo must
    // reach again. `before` has to be taken by the caller ahead of the step's construction.
    const PathText after = TextOf(*path);
    // The stack takes the step over. A failed QCOMPARE below returns from this helper only and not
    // from the calling test, which is why the tests call it last.
    doc.Stack()->Push(step);
    doc.Stack()->Undo();
    QCOMPARE(TextOf(*path), before);
    doc.Stack()->Redo();
    QCOMPARE(TextOf(*path), after);
}

// The edit carries a complete vertex, so x and y are absolute positions, not offsets, and whatever
// handles the old vertex had are replaced as well.
PathVertexEdit MoveTo(PathShape* path, qint32 index, float x, float y)
{
    PathVertexEdit edit;
    edit.vertex = PathVertex(Point2(x, y));
    edit.index = index;
    edit.path = path;
    return edit;
}
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Renaming one of a pair without the other cuts
// the test off from its rows.
class TestUndoPathSteps : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so time added by one row does not carry over to the
    // next.
    void init()
    {
        g_now = 5000;
        UndoMoveShapes::SetClock([] { return g_now; });
    }
    // Runs after failed tests too. The empty function takes the fake clock out again.
    void cleanup() { UndoMoveShapes::SetClock({}); }

    void vertexEditsMergeWhileDragged_data();
    void vertexEditsMergeWhileDragged();
    void vertexNamedTwiceComesBackOnUndo();
    void primEditsSwap();
    void deleteVertex_data();
    void deleteVertex();
    void deletePrim_data();
    void deletePrim();
    void deletePrimSendsToolRefreshWhenAVertexGoes();
    void splitLineAtMidpoint();
    void splitCubicKeepsItsShape();
    void splitClosingSegmentInsertsAtZero();
    void breakRingOfFive();
    void breakBranchedPathKeepsSnapshots();
    void closePath_data();
    void closePath();
    void closeConsidersEachContourOwnStart();
    void closeWithBridgesThenMergeUndoesBoth();
    void reverseTwiceRestores();
    void addLinePointAndUndo();
};

// gap is the time in milliseconds between two edits, and steps is the number of undo entries
// expected after both.
void TestUndoPathSteps::vertexEditsMergeWhileDragged_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("secondVertex");
    QTest::addColumn<int>("steps");
    QTest::newRow("same vertex 200 ms later") << 200 << 1 << 1;
    // The limit is inclusive: with the first edit at 5000, a second one at 5300 still merges,
    // while one at 5301 opens a new entry.
    QTest::newRow("same vertex 300 ms later") << 300 << 1 << 1;
    QTest::newRow("same vertex 301 ms later") << 301 << 1 << 2;
    // 100 ms is well inside the time limit, so only the different vertex keeps these two edits
    // apart.
    QTest::newRow("another vertex") << 100 << 2 << 2;
}

void TestUndoPathSteps::vertexEditsMergeWhileDragged()
{
    QFETCH(int, gap);
    QFETCH(int, secondVertex);
    QFETCH(int, steps);
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0 10,10", "L0-1 L1-2");
    const PathText original = TextOf(*path);

    doc.Stack()->Push(new UndoEditVerts({MoveTo(path, 1, 11, 1)}));
    // Time must move before the second step is constructed, so that its edit falls gap
    // milliseconds after the first.
    g_now += gap;
    doc.Stack()->Push(new UndoEditVerts({MoveTo(path, secondVertex, 12, 2)}));
    QCOMPARE(doc.Stack()->UndoList().Count(), steps);
    QCOMPARE(path->Vertex(secondVertex).Pos(), Point2(12, 2));

    // Handles one or two entries alike. A merged entry has to go back to 10,0, the position before
    // the first edit, and not to the 11,1 in between.
    while (doc.Stack()->CanUndo())
        doc.Stack()->Undo();
    QCOMPARE(TextOf(*path), original);
}

// Edits in one step apply in list order, so 7,7 wins over 5,5. The second edit replaces 5,5 rather
// than 10,0, so an undo that finished with the second edit's old value would leave the vertex at
// 5,5.
void TestUndoPathSteps::vertexNamedTwiceComesBackOnUndo()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0", "L0-1");
    const PathText original = TextOf(*path);
    doc.Stack()->Push(new UndoEditVerts({MoveTo(path, 1, 5, 5), MoveTo(path, 1, 7, 7)}));
    QCOMPARE(path->Vertex(1).Pos(), Point2(7, 7));
    doc.Stack()->Undo();
    QCOMPARE(TextOf(*path), original);
    doc.Stack()->Redo();
    QCOMPARE(path->Vertex(1).Pos(), Point2(7, 7));
}

void TestUndoPathSteps::primEditsSwap()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0 10,10", "L0-1 L1-2");
    const PathText before = TextOf(*path);
    PathPrimEdit edit;
    // Only the type changes. The ends stay 1 and 2, so the vertex list is the same before and
    // after.
    edit.prim = PathPrim(PrimType_Bezier, 1, 2);
    edit.index = 1;
    edit.path = path;
    auto* step = new UndoEditPrims({edit});
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 C1-2"));
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::deleteVertex_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<int>("vertex");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("primsAfter");
    QTest::addColumn<int>("startAfter");
    // The two lines that met at vertex 1 become one line from 0 to 2. Later vertices then move
    // down by one, which turns 2-3 into 1-2 and start 3 into 2.
    QTest::newRow("interior vertex of a line chain") << "0,0 10,0 10,10 0,10"
                                                     << "L0-1 L1-2 L2-3" << 1 << 3 << "L0-1 L1-2" << 2;
    // The line and the curve are replaced by a single line. The start vertex is the deleted one,
    // so the path is left without a start.
    QTest::newRow("between a line and a curve") << "0,0 10,0 10,10"
                                                << "L0-1 C1-2" << 1 << 1 << "L0-1" << -1;
    // The end has a neighbour on one side only, so its line disappears and nothing is joined in
    // its place.
    QTest::newRow("chain end") << "0,0 10,0 10,10"
                               << "L0-1 L1-2" << 2 << -1 << "L0-1" << -1;
}

void TestUndoPathSteps::deleteVertex()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(int, vertex);
    QFETCH(int, start);
    QFETCH(QString, primsAfter);
    QFETCH(int, startAfter);
    DocumentFixture doc;
    PathShape* path = AddPath(doc, verts, prims, start);
    const PathText before = TextOf(*path);
    auto* step = new UndoDeleteVertex(path, vertex, start);
    QCOMPARE(FormatPrims(path->prims.list), primsAfter);
    // One vertex goes in each row, whether its primitives are joined or dropped.
    QCOMPARE(path->VertexCount(), ParseVerts(verts).size() - 1);
    QCOMPARE(path->startVertex, startAfter);
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::deletePrim_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<int>("prim");
    QTest::addColumn<QString>("vertsAfter");
    QTest::addColumn<QString>("primsAfter");
    // Closed ring of four: it opens at the deleted line and starts at its end.
    QTest::newRow("ring segment") << "0,0 10,0 10,10 0,10"
                                  << "L0-1 L1-2 L2-3 L3-0" << 1 << "10,10 0,10 0,0 10,0"
                                  << "L0-1 L1-2 L2-3";
    // The deleted line ends at vertex 0, so the opened path already begins in the right place and
    // the vertex order stays as it was.
    QTest::newRow("ring closing segment") << "0,0 10,0 10,10 0,10"
                                          << "L0-1 L1-2 L2-3 L3-0" << 3 << "0,0 10,0 10,10 0,10"
                                          << "L0-1 L1-2 L2-3";
    // Vertex 0 belonged to this line alone and goes with it. The vertices behind it move down by
    // one, so 1-2 and 2-3 become 0-1 and 1-2.
    QTest::newRow("first segment of a chain") << "0,0 10,0 10,10 0,10"
                                              << "L0-1 L1-2 L2-3" << 0 << "10,0 10,10 0,10"
                                              << "L0-1 L1-2";
    // Here the orphaned vertex is the last one, so no other index changes.
    QTest::newRow("last segment of a chain") << "0,0 10,0 10,10 0,10"
                                             << "L0-1 L1-2 L2-3" << 2 << "0,0 10,0 10,10"
                                             << "L0-1 L1-2";
    // No vertex goes; the primitives after the deleted one come first.
    QTest::newRow("middle segment of a chain") << "0,0 10,0 10,10 0,10"
                                               << "L0-1 L1-2 L2-3" << 1 << "0,0 10,0 10,10 0,10"
                                               << "L2-3 L0-1";
    // Two contours: compacted, first contour dropped to one line.
    QTest::newRow("two contours") << "0,0 10,0 10,10 20,0 30,0"
                                  << "L0-1 L1-2 L3-4" << 0 << "10,0 10,10 20,0 30,0"
                                  << "L0-1 L2-3";
}

void TestUndoPathSteps::deletePrim()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(int, prim);
    QFETCH(QString, vertsAfter);
    QFETCH(QString, primsAfter);
    DocumentFixture doc;
    PathShape* path = AddPath(doc, verts, prims, 2);
    const PathText before = TextOf(*path);
    auto* step = new UndoDeletePrim(path, prim, 2);
    QCOMPARE(FormatVerts(path->verts.list), vertsAfter);
    QCOMPARE(FormatPrims(path->prims.list), primsAfter);
    // The start was 2 in each row and is cleared even where that vertex survives. Undo has to
    // bring the 2 back, which the comparison with `before` covers.
    QCOMPARE(path->startVertex, -1);
    QCOMPARE(step->GetName(), QStringLiteral("Delete Line"));
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::deletePrimSendsToolRefreshWhenAVertexGoes()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0 10,10", "L0-1 L1-2");
    // Adding the path may have sent events of its own. Clearing here leaves those of constructing
    // and pushing the step.
    doc.events.Clear();
    doc.Stack()->Push(new UndoDeletePrim(path, 0, -1));
    // Vertex 0 has no other line and is removed, so the tool refresh comes first, ahead of the
    // modification event. Events after these two are not compared.
    QCOMPARE(doc.events.types.mid(0, 2), QList<int>({LaserEvent_ToolRefresh, LaserEvent_DocumentModified}));

    // In a ring each vertex still has its second line after the deletion, so no vertex is removed
    // and no refresh is expected.
    PathShape* ring = AddPath(doc, "0,0 10,0 10,10", "L0-1 L1-2 L2-0");
    doc.events.Clear();
    doc.Stack()->Push(new UndoDeletePrim(ring, 0, -1));
    QVERIFY(!doc.events.types.contains(LaserEvent_ToolRefresh));
    QVERIFY(doc.events.types.contains(LaserEvent_DocumentModified));
}

void TestUndoPathSteps::splitLineAtMidpoint()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0 10,10", "L0-1 L1-2");
    const PathText before = TextOf(*path);
    auto* step = new UndoSplitPrimitive(path, 0, 0.5f);
    // The new vertex takes index 1 and the ones behind it move up. Both its handles lie at 0,0,
    // the start of the split line; handles are absolute positions, and a line's shape does not
    // depend on them.
    QCOMPARE(FormatVerts(path->verts.list), QStringLiteral("0,0 5,0/0,0/0,0 10,0 10,10"));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2 L2-3"));
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::splitCubicKeepsItsShape()
{
    DocumentFixture doc;
    // The vertex text is position/out-handle/in-handle. The curve takes its inner control points
    // from the first vertex's out-handle 0,10 and the second one's in-handle 20,10, as listed in
    // curve[] below.
    PathShape* path = AddPath(doc, "0,0/0,10/0,0 20,0/20,0/20,10", "C0-1");
    const Point2 curve[4] = {Point2(0, 0), Point2(0, 10), Point2(20, 10), Point2(20, 0)};
    const PathText before = TextOf(*path);
    // A split away from the middle gives halves of unequal parameter length, so swapped or wrongly
    // scaled halves show up in the samples.
    auto* step = new UndoSplitPrimitive(path, 0, 0.3f);
    QCOMPARE(path->PrimCount(), 2);
    QVERIFY(path->Vertex(1).smooth);
    // Each half, sampled, lies on the old curve at the mapped parameter.
    for (int half = 0; half < 2; ++half)
    {
        Point2 pts[4];
        QVERIFY(path->GetPrimBezier(half, pts));
        for (float s : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            // Maps a half's own parameter to that of the whole curve: s = 0.5 is 0.15 in the first
            // half and 0.3 + 0.35 = 0.65 in the second.
            const float t = half == 0 ? 0.3f * s : 0.3f + 0.7f * s;
            const Point2 want = BezierPoint(curve[0], curve[1], curve[2], curve[3], t);
            const Point2 got = BezierPoint(pts[0], pts[1], pts[2], pts[3], s);
            // The small tolerance allows for float rounding in the split and in both evaluations.
            QVERIFY2((got - want).Length() < 1e-4f, qPrintable(PointText(got)));
        }
    }
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::splitClosingSegmentInsertsAtZero()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0 10,10", "L0-1 L1-2 L2-0");
    const PathText before = TextOf(*path);
    auto* step = new UndoSplitPrimitive(path, 2, 0.5f);
    QCOMPARE(FormatVerts(path->verts.list), QStringLiteral("5,5/10,10/10,10 0,0 10,0 10,10"));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L1-2 L2-3 L3-0 L0-1"));
    QVERIFY(path->IsClosed());
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::breakRingOfFive()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0 10,0 15,8 5,14 -5,8", "L0-1 C1-2 L2-3 L3-4 L4-0");
    const PathText before = TextOf(*path);
    // Breaking a ring rotates it so that the broken vertex comes first, and repeats that vertex at
    // the end: the old order 2, 3, 4, 0, 1, 2 makes six vertices out of five.
    auto* step = new UndoBreakPath(path, 2);
    QCOMPARE(path->VertexCount(), 6);
    QCOMPARE(path->Vertex(0), PathVertex(Point2(15, 8)));
    QCOMPARE(path->Vertex(5), PathVertex(Point2(15, 8)));
    // Types follow the primitives from the break on.
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2 L2-3 L3-4 C4-5"));
    QVERIFY(!path->IsClosed());
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::breakBranchedPathKeepsSnapshots()
{
    DocumentFixture doc;
    // Two contours: the break at 1 takes a copy into the first primitive.
    PathShape* path = AddPath(doc, "0,0 10,0 10,10 20,0 30,0", "L0-1 L1-2 L3-4");
    const PathText before = TextOf(*path);
    auto* step = new UndoBreakPath(path, 1);
    QCOMPARE(FormatVerts(path->verts.list), QStringLiteral("0,0 10,0 10,0 10,10 20,0 30,0"));
    // Unlike the ring, this path is not rotated. The extra vertex moves later indices up by one,
    // so 1-2 becomes 2-3 and the second contour's 3-4 becomes 4-5. The first two lines no longer
    // share a vertex.
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L2-3 L4-5"));
    QCOMPARE(path->VertexCount(), 6);
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::closePath_data()
{
    QTest::addColumn<float>("gap");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<QString>("primsAfter");
    QTest::addColumn<int>("vertsAfter");
    // The tolerance of 0.1 would also allow a closing line here, but ends this close are merged
    // instead: the last vertex goes and 2-3 becomes 2-0.
    QTest::newRow("0.0005: end merged into start") << 0.0005f << 0.1f << "L0-1 L1-2 L2-0" << 3;
    QTest::newRow("0.05 within 0.1: closing line") << 0.05f << 0.1f << "L0-1 L1-2 L2-3 L3-0" << 4;
    QTest::newRow("0.05 beyond 0.01: unchanged") << 0.05f << 0.01f << "L0-1 L1-2 L2-3" << 4;
}

void TestUndoPathSteps::closePath()
{
    QFETCH(float, gap);
    QFETCH(float, tolerance);
    QFETCH(QString, primsAfter);
    QFETCH(int, vertsAfter);
    DocumentFixture doc;
    // The primitives already name vertex 3, which the next line appends because its position
    // depends on the row.
    PathShape* path = AddPath(doc, "0,0/1,1/2,2 10,0 10,10", "L0-1 L1-2 L2-3");
    path->verts.Append(PathVertex(Point2(gap, 0), Point2(gap, 0), Point2(3, 3)));
    const PathText before = TextOf(*path);
    // The step must be built after the append, and so must `before`, or undo would be compared
    // with a path of three vertices.
    auto* step = new UndoClosePath(path, tolerance);
    QCOMPARE(FormatPrims(path->prims.list), primsAfter);
    QCOMPARE(path->VertexCount(), vertsAfter);
    if (step->Merged())
    {
        // The start keeps its place and takes the end's in-handle.
        QCOMPARE(path->Vertex(0).Pos(), Point2(0, 0));
        // The last line now arrives at the start vertex, so the in-handle 3,3 replaces the start's
        // own 2,2, while its out-handle is left alone.
        QCOMPARE(path->Vertex(0).InHandle(), Point2(3, 3));
        QCOMPARE(path->Vertex(0).OutHandle(), Point2(1, 1));
    }
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::closeConsidersEachContourOwnStart()
{
    DocumentFixture doc;
    // Contour A is open wide; contour B's end lies 0.05 from its own start.
    PathShape* path = AddPath(doc, "0,0 10,0 10,10 50,0 60,0 60,10 50.05,0", "L0-1 L1-2 L3-4 L4-5 L5-6");
    const PathText before = TextOf(*path);
    auto* step = new UndoClosePath(path, 0.1f);
    // The closing line goes from 6 back to 3, where its own contour begins, and not to vertex 0.
    // Contour A has a gap of about 14 and stays open.
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2 L3-4 L4-5 L5-6 L6-3"));
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::closeWithBridgesThenMergeUndoesBoth()
{
    DocumentFixture doc;
    // A bridge from 2 to 3 (0.05), then the second contour ends 0.0004 from
    // the path's start: the walk merges there.
    PathShape* path = AddPath(doc, "0,0 10,0 10,10 10.05,10 0,10 0.0004,0", "L0-1 L1-2 L3-4 L4-5");
    const PathText before = TextOf(*path);
    auto* step = new UndoClosePath(path, 0.1f);
    QVERIFY(step->Merged());
    QCOMPARE(step->InsertedCount(), 1);
    // 2-3 is the inserted bridge, and 4-5 became 4-0 when vertex 5 was merged into vertex 0. Undo
    // has to take back both the insertion and the merge.
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2 L2-3 L3-4 L4-0"));
    QVERIFY(path->IsClosed());
    CheckUndoRedo(doc, step, path, before);
}

void TestUndoPathSteps::reverseTwiceRestores()
{
    DocumentFixture doc;
    PathShape* path = AddPath(doc, "0,0/1,0/0,1 10,0/11,0/10,1 10,10", "C0-1 L1-2", 0);
    const PathText before = TextOf(*path);
    // These two steps stay with the test instead of going to the stack, so that their undos can be
    // called in an order of its own choosing.
    auto first = std::make_unique<UndoReversePath>(path);
    // Besides the vertex order, the in- and out-handles of each vertex change places, since the
    // path now runs through them the other way.
    QCOMPARE(FormatVerts(path->verts.list), QStringLiteral("10,10 10,0/10,1/11,0 0,0/0,1/1,0"));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 C1-2"));
    // The start vertex stays on the point it named.
    QCOMPARE(path->Vertex(path->startVertex).Pos(), Point2(0, 0));
    auto second = std::make_unique<UndoReversePath>(path);
    QCOMPARE(TextOf(*path), before);
    // The undos run in the order the steps were made, not backwards. That works if undo reverses
    // the current path once more; an undo that put back a stored copy would end on the reversed
    // path.
    first->Undo();
    second->Undo();
    QCOMPARE(TextOf(*path), before);
}

void TestUndoPathSteps::addLinePointAndUndo()
{
    DocumentFixture doc;
    // With a single vertex and no primitives, the added point becomes vertex 1 and is joined to
    // vertex 0 by a primitive of the given type. The step is named "Add line" even for a curve.
    PathShape* path = AddPath(doc, "0,0", "");
    const PathText before = TextOf(*path);
    auto* step = new UndoAddLinePoint(path, PathVertex(Point2(5, 5)), PrimType_Bezier);
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("C0-1"));
    QCOMPARE(step->GetName(), QStringLiteral("Add line"));
    CheckUndoRedo(doc, step, path, before);
}

// The class is declared in a .cpp with Q_OBJECT, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestUndoPathSteps)
#include "tst_undopathsteps.moc"
