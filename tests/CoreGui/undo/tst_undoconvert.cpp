/*
 * Checks that turning shapes into paths, and rounding or restoring corners, can be applied and
 * undone without leaving stale references to the replaced shape. A test builds its own small
 * document, pushes a step on that document's stack or calls FilletCopy, and compares shape order,
 * selection, links or geometry before and after. Helpers build the linked shapes and read links
 * and contours back. Steps are handed to the stack, and a pointer to a step or its new path is
 * used while the step still sits on the undo or redo list.
 */
#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoConvertSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <numbers>
#include <utility>

// Lets addColumn and QFETCH carry a Point2 in the data table further down. The macro specialises a
// Qt template, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(Point2)

namespace
{
constexpr float Pi = std::numbers::pi_v<float>;

// Builds a 10 by 6 rectangle centred on (x, y), because the shape stores half sizes and the
// transform moves its centre. At (10, 20) it covers 5 to 15 across and 17 to 23 up.
RectShape* AddRect(DocumentFixture& doc, float x, float y, int layer)
{
    auto* rect = new RectShape;
    rect->HalfWidth = 5.0f;
    rect->HalfHeight = 3.0f;
    rect->layer = GetCutSetting(layer);
    rect->SetTransform(XForm::FromTranslation(Point2(x, y)));
    return doc.Add(rect);
}

TextShape* AddText(DocumentFixture& doc, const QString& string)
{
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->H = 10.0f;
    text->layer = GetCutSetting(2);
    text->SetText(string);
    return doc.Add(text);
}

// A bitmap masked by a rectangle.
std::pair<BitmapShape*, RectShape*> AddMaskedBitmap(DocumentFixture& doc)
{
    // A flat grey image is enough, since the tests that use it look at links and not at pixels.
    QImage image(20, 20, QImage::Format_Grayscale8);
    image.fill(128);
    BitmapShape* bitmap = doc.Add(PlacedBitmap(image, XForm()).release());
    RectShape* mask = AddRect(doc, 0, 0, 1);
    // The user of the link comes first and the used shape second, the same order that Linked
    // takes.
    JoinShapeLink(bitmap, mask);
    return {bitmap, mask};
}

// A text following a path, linked both ways and in the table.
TextShape* BindText(DocumentFixture& doc, TextShape* text, Shape* path)
{
    // The text's own pointer is set by hand; LinkShapes then adds the flags, the back pointer and
    // the table entries that Linked looks at.
    text->pathShape = path;
    LinkShapes(*doc.project, text, path);
    return text;
}

// A link is recorded in several places, and this is true only if they agree: a flag on both ends,
// the back pointer in the used shape, and a table entry in each direction. A missing entry reads
// as null and so fails the comparison. The forward pointer (pathShape or Mask) depends on the kind
// of user, so tests compare it themselves.
bool Linked(const Project& project, Shape* user, Shape* used)
{
    return user->TestFlag(Shape::UsesLink) && used->TestFlag(Shape::UsedByLink) && used->usedBy == user &&
           project.linkTable.value(user) == used && project.linkTable.value(used) == user;
}

// The first point of each contour, in primitive order.
QList<Point2> ContourStarts(const PathShape& path)
{
    QList<Point2> starts;
    const XForm w = path.GetWorldTransform();
    // A new contour begins where a primitive does not start at the vertex the previous one ended
    // on: "L0-1 L1-2 L3-4" gives vertices 0 and 3. The test for i == 0 comes first so that
    // Prim(-1) is not read. Points are mapped to the world so that a text and its converted paths
    // can be compared.
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        if (i == 0 || path.Prim(i).start != path.Prim(i - 1).end)
            starts.append(w.Map(path.Vertex(path.Prim(i).start).Pos()));
    return starts;
}

// Writes both lists as one string, so that a single comparison covers vertices and primitives and
// a failure prints readable text.
QString Lists(const PathShape& path)
{
    return FormatVerts(path.verts.list) + " | " + FormatPrims(path.prims.list);
}
} // namespace

class TestUndoConvert : public QObject
{
    Q_OBJECT

private slots:
    // A false from InitLayerTables is accepted as long as the tables are ready, because the tests
    // need the layers and not the act of creating them.
    void initTestCase() { QVERIFY(InitLayerTables() || LayerTablesReady()); }

    void rectangleBecomesOnePathInItsPlace();
    void unselectedShapeSelectsNothing();
    void textBecomesOnePathPerContourReversed();
    void textOnConvertedPathMovesToTheNewPath();
    void convertedTextLeavesItsPath();
    void convertedMaskLeavesTheBitmapUnmasked();
    void convertedBitmapLetsGoOfItsMask();
    void convertedArraySourceIsReplacedInTheArray();
    void filletOfRightAngleAddsOneCubic();
    void removeFilletRestoresTheCorner();
    void removeFilletOfParallelLinesChangesNothing();
    void filletCopyWithoutRadiusPushesNothing();
    void filletCopyRoundsTheCorner_data();
    void filletCopyRoundsTheCorner();
};

void TestUndoConvert::rectangleBecomesOnePathInItsPlace()
{
    DocumentFixture doc;
    Shape* a = doc.Add(MakeSquare(-30, 0, 5));
    RectShape* rect = AddRect(doc, 10, 20, 3);
    Shape* b = doc.Add(MakeSquare(30, 0, 5));
    // The rectangle sits in the middle of both the document and the selection, so a replacement
    // put at either end would be noticed.
    doc.selection.SetSelection({a, rect, b});
    CutSetting* layer = rect->layer;

    doc.Stack()->Push(new UndoConvertToPath(rect));
    const QList<Shape*> top = doc.TopLevel();
    QCOMPARE(top.size(), 3);
    QCOMPARE(top[0], a);
    QCOMPARE(top[2], b);
    QCOMPARE(top[1]->GetType(), ShapeType_Path);
    // The cast relies on the type check just before it; a failed QCOMPARE leaves the test
    // function.
    auto* path = static_cast<PathShape*>(top[1]);
    QVERIFY(path->IsClosed());
    QCOMPARE(path->layer, layer);
    QCOMPARE(doc.selection.Shapes(), (QList<Shape*>{a, path, b}));
    // Selection is held both in the selection list and as a state of the shape, and the two must
    // agree.
    QVERIFY(path->IsSelected());
    // The outline of the rectangle, in the world.
    const Rect2 box = path->GetBounds();
    // 10 - 5 = 5 and 20 - 3 = 17; the width and height are twice the half sizes.
    QCOMPARE(box.x, 5.0f);
    QCOMPARE(box.y, 17.0f);
    QCOMPARE(box.width, 10.0f);
    QCOMPARE(box.height, 6.0f);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Convert to Path"));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{a, rect, b}));
    QCOMPARE(doc.selection.Shapes(), (QList<Shape*>{a, rect, b}));
    // The path has left the document but can still be read, because its step waits on the redo
    // list.
    QVERIFY(rect->IsSelected() && !path->IsSelected());
    doc.Stack()->Redo();
    // Redo must bring back the same path object, not convert the rectangle again, or pointers held
    // to that path would no longer match the document.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{a, path, b}));
}

void TestUndoConvert::unselectedShapeSelectsNothing()
{
    DocumentFixture doc;
    Shape* a = doc.Add(MakeSquare(-30, 0, 5));
    RectShape* rect = AddRect(doc, 0, 0, 1);
    doc.selection.SetSelection({a});
    doc.Stack()->Push(new UndoConvertToPath(rect));
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{a});
    // The rectangle was added last, so its replacement is the last top-level shape.
    QVERIFY(!doc.TopLevel().last()->IsSelected());
}

void TestUndoConvert::textBecomesOnePathPerContourReversed()
{
    DocumentFixture doc;
    TextShape* text = AddText(doc, QStringLiteral("LIT"));
    // The starts are read before the conversion, as the reference for the new paths. Each of the
    // three letters has a single outline, hence three contours.
    const QList<Point2> starts = ContourStarts(*text->GetPath());
    QCOMPARE(starts.size(), 3);

    auto* step = new UndoConvertToPath(text);
    doc.Stack()->Push(step);
    const QList<Shape*> top = doc.TopLevel();
    QCOMPARE(top.size(), 3);
    for (int i = 0; i < 3; ++i)
    {
        QCOMPARE(top[i]->GetType(), ShapeType_Path);
        auto* path = static_cast<PathShape*>(top[i]);
        QCOMPARE(path->layer, GetCutSetting(2));
        QVERIFY(!path->HasContourBreaks());
        const Point2 first = ContourStarts(*path).first();
        // The new paths stand in the reverse order of the contours: path 0 starts where contour 2
        // did, and path 2 where contour 0 did.
        QVERIFY2((first - starts[2 - i]).Length() < 1e-4f, qPrintable(PointText(first)));
    }
    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{text});
}

// When the followed path is converted, the text must go on to the replacement, and the old path
// must lose its flag and its table entry. Undo moves the whole link back.
void TestUndoConvert::textOnConvertedPathMovesToTheNewPath()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakeSquare(0, 0, 40));
    TextShape* text = BindText(doc, AddText(doc, QStringLiteral("on")), path);

    auto* step = new UndoConvertToPath(path);
    doc.Stack()->Push(step);
    // The size is checked first because first() must not be called on an empty list.
    QCOMPARE(step->NewPaths().size(), 1);
    PathShape* replacement = step->NewPaths().first();
    QCOMPARE(text->pathShape, replacement);
    QVERIFY(Linked(*doc.project, text, replacement));
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
    QVERIFY(!doc.project->linkTable.contains(path));

    doc.Stack()->Undo();
    QCOMPARE(text->pathShape, path);
    QVERIFY(Linked(*doc.project, text, path));
    QVERIFY(!replacement->TestFlag(Shape::UsedByLink));
    QVERIFY(!doc.project->linkTable.contains(replacement));
}

void TestUndoConvert::convertedTextLeavesItsPath()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakeSquare(0, 0, 40));
    TextShape* text = BindText(doc, AddText(doc, QStringLiteral("o")), path);

    // Here the user of the link is converted, not the path it follows. Plain outlines follow
    // nothing, so the link is dissolved instead of moved.
    doc.Stack()->Push(new UndoConvertToPath(text));
    QVERIFY(!doc.Contains(text));
    QVERIFY(!path->TestFlag(Shape::UsedByLink));
    QCOMPARE(path->usedBy, nullptr);
    QVERIFY(doc.project->linkTable.isEmpty());

    doc.Stack()->Undo();
    QVERIFY(Linked(*doc.project, text, path));
    QCOMPARE(text->pathShape, path);
}

// Unlike a path that carries text, a converted mask does not pass its role on: the bitmap ends up
// with no mask, and the link returns only with undo.
void TestUndoConvert::convertedMaskLeavesTheBitmapUnmasked()
{
    DocumentFixture doc;
    auto [bitmap, mask] = AddMaskedBitmap(doc);
    doc.Stack()->Push(new UndoConvertToPath(mask));
    QCOMPARE(bitmap->Mask, nullptr);
    QVERIFY(!bitmap->TestFlag(Shape::UsesLink));
    QVERIFY(doc.project->linkTable.isEmpty());

    doc.Stack()->Undo();
    QCOMPARE(bitmap->Mask, mask);
    QVERIFY(Linked(*doc.project, bitmap, mask));
}

void TestUndoConvert::convertedBitmapLetsGoOfItsMask()
{
    DocumentFixture doc;
    auto [bitmap, mask] = AddMaskedBitmap(doc);

    // The bitmap leaves the document: its mask must not name it any more.
    doc.Stack()->Push(new UndoConvertToPath(bitmap));
    QVERIFY(!doc.Contains(bitmap));
    QCOMPARE(mask->usedBy, nullptr);
    QVERIFY(!mask->TestFlag(Shape::UsedByLink));
    QVERIFY(doc.project->linkTable.isEmpty());

    doc.Stack()->Undo();
    QCOMPARE(bitmap->Mask, mask);
    QVERIFY(Linked(*doc.project, bitmap, mask));
}

void TestUndoConvert::convertedArraySourceIsReplacedInTheArray()
{
    DocumentFixture doc;
    RectShape* rect = AddRect(doc, 0, 0, 1);
    auto* array = doc.Add(new ArrayShape);
    array->SetSources({rect});

    auto* step = new UndoConvertToPath(rect);
    doc.Stack()->Push(step);
    PathShape* path = step->NewPaths().first();
    // Membership is stored twice, in the array's source list and in the source's ownerArray, so
    // both sides are checked for the old and the new shape.
    QCOMPARE(array->GetSources(), QList<Shape*>{path});
    QCOMPARE(path->ownerArray, array);
    QCOMPARE(rect->ownerArray, nullptr);

    doc.Stack()->Undo();
    QCOMPARE(array->GetSources(), QList<Shape*>{rect});
    QCOMPARE(rect->ownerArray, array);
    QCOMPARE(path->ownerArray, nullptr);
}

void TestUndoConvert::filletOfRightAngleAddsOneCubic()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePath("0,0 10,0 10,10", "L0-1 L1-2").release());
    const QString before = Lists(*path);
    CurvePointList arc;
    // The quarter circle around (8, 2) runs from -90 degrees, at (8, 0), to 0 degrees, at (10, 2).
    // Those are its tangent points on the two lines, and one cubic covers the quarter.
    QCOMPARE(AppendArcAsBeziers(Point2(8, 2), 2.0f, -Pi / 2, 0.0f, arc), 1);

    doc.Stack()->Push(new UndoFilletCorner(path, 0, arc));
    // The corner vertex gives way to the two ends of the arc: 3 - 1 + 2 = 4.
    QCOMPARE(path->VertexCount(), 4);
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 C1-2 L2-3"));
    QVERIFY((path->Vertex(1).Pos() - Point2(8, 0)).Length() < 1e-5f);
    QVERIFY((path->Vertex(2).Pos() - Point2(10, 2)).Length() < 1e-5f);
    QCOMPARE(path->Vertex(1).OutHandle(), arc[1]);
    QCOMPARE(path->Vertex(2).InHandle(), arc[2]);
    QCOMPARE(path->Vertex(3).Pos(), Point2(10, 10));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Radius corner"));

    doc.Stack()->Undo();
    QCOMPARE(Lists(*path), before);
}

void TestUndoConvert::removeFilletRestoresTheCorner()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePath("0,0 10,0 10,10", "L0-1 L1-2").release());
    CurvePointList arc;
    AppendArcAsBeziers(Point2(8, 2), 2.0f, -Pi / 2, 0.0f, arc);
    doc.Stack()->Push(new UndoFilletCorner(path, 0, arc));
    const QString filleted = Lists(*path);

    // After the fillet, primitive 1 is the cubic, so 0 and 2 are the lines on either side of it.
    // Extended, y = 0 and x = 10 meet at (10, 0), which replaces the two arc ends.
    doc.Stack()->Push(new UndoRemoveFillet(path, 0, 2));
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2"));
    QCOMPARE(path->VertexCount(), 3);
    QVERIFY((path->Vertex(1).Pos() - Point2(10, 0)).Length() < 1e-4f);
    QCOMPARE(path->Vertex(2).Pos(), Point2(10, 10));
    doc.Stack()->Undo();
    QCOMPARE(Lists(*path), filleted);
}

void TestUndoConvert::removeFilletOfParallelLinesChangesNothing()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePath("0,0 10,0 10,5 0,5", "L0-1 L1-2 L2-3").release());
    const QString before = Lists(*path);
    // Primitives 0 and 2 lie on y = 0 and y = 5 and never meet, so there is no corner to restore.
    // The step still goes on the stack under its name.
    doc.Stack()->Push(new UndoRemoveFillet(path, 0, 2));
    QCOMPARE(Lists(*path), before);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Remove Radiused Corner"));
}

void TestUndoConvert::filletCopyWithoutRadiusPushesNothing()
{
    DocumentFixture doc;
    FilletCorner corner;
    corner.target = doc.Add(MakeSquare(0, 0, 10));
    corner.centre = Point2(8, 2);
    corner.incoming = 0;
    corner.outgoing = 1;
    corner.incomingT = 0.8f;
    corner.outgoingT = 0.2f;
    corner.radius = 0.0f;
    // With a radius of zero FilletCopy returns false before it touches the document, so the user
    // gets no empty undo entry.
    QVERIFY(!FilletCopy(corner));
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(doc.TopLevel(), QList<Shape*>{corner.target});
}

void TestUndoConvert::filletCopyRoundsTheCorner_data()
{
    QTest::addColumn<Point2>("centre");
    QTest::addColumn<int>("incoming");
    QTest::addColumn<int>("outgoing");
    QTest::newRow("corner (10, 0)") << Point2(8, 2) << 0 << 1;
    // The last side of the square ends at vertex 0 and the first side leaves it, so this row
    // covers a corner where the outgoing index is not the incoming one plus one.
    QTest::newRow("corner at the first vertex") << Point2(2, 2) << 3 << 0;
}

void TestUndoConvert::filletCopyRoundsTheCorner()
{
    QFETCH(Point2, centre);
    QFETCH(int, incoming);
    QFETCH(int, outgoing);
    DocumentFixture doc;
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    FilletCorner corner;
    corner.target = square;
    corner.centre = centre;
    corner.incoming = incoming;
    corner.outgoing = outgoing;
    // On a side of length 10, 0.8 of the way in and 0.2 of the way out both lie 2 from the corner,
    // which matches the radius and the centre.
    corner.incomingT = 0.8f;
    corner.outgoingT = 0.2f;
    corner.radius = 2.0f;
    QVERIFY(FilletCopy(corner));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Round Corner"));
    const QList<Shape*> top = doc.TopLevel();
    QCOMPARE(top.size(), 1);
    auto* rounded = static_cast<PathShape*>(top.first());
    // The rounding is done on a copy that takes the square's place, which is why undo can return
    // the untouched original.
    QVERIFY(rounded != square);
    QVERIFY(rounded->IsClosed());
    // One corner becomes two vertices, 4 - 1 + 2 = 5, and the arc joins the four sides as a fifth
    // primitive.
    QCOMPARE(rounded->VertexCount(), 5);
    QCOMPARE(rounded->PrimCount(), 5);
    // The square less the corner outside a quarter circle of radius 2.
    const float area = std::fabs(rounded->ComputeArea());
    // The corner loses a 2 by 2 square less a quarter disc, 4 - 3.14 = 0.86, which leaves about
    // 99.14. The tolerance is there because a cubic only comes close to a circle, and fabs because
    // the sign depends on the direction of the outline.
    QVERIFY2(std::fabs(area - (100.0f - (4.0f - Pi))) < 0.02f, qPrintable(QString::number(area)));

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{square});
}

QTEST_MAIN(TestUndoConvert)
#include "tst_undoconvert.moc"
