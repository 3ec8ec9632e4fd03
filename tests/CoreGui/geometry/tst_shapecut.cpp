/*
 * Tests two document commands: CloseShapes, which joins the ends of nearly closed paths, and
 * RunCutShapesCommand, which splits a selection along a cutter. A cut takes the last shape in the
 * list as the cutter and leaves two groups, one for the inside pieces and one for the outside. The
 * tests tell these apart by selection state, then compare areas, lengths, layers and links. Most
 * cases also check that one undo restores the document, or that a refused or empty job pushes
 * nothing. Fill and line layers are prepared once, before the first test.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/geometry/ShapeCut.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <numbers>

namespace
{
constexpr int FillLayer = 5;
constexpr int LineLayer = 1;

CutSetting* Layer(int index)
{
    return GetCutSetting(index);
}

// Every path inside a shape tree.
QList<PathShape*> Leaves(Shape* shape)
{
    // Groups are followed to any depth; shapes that are neither group nor path, such as bitmaps
    // and text, are left out.
    QList<PathShape*> out;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            out += Leaves(child);
    }
    else if (shape->GetType() == ShapeType_Path)
    {
        out.append(static_cast<PathShape*>(shape));
    }
    return out;
}

// The enclosed area under the even-odd rule of separate contours: their
// signed areas, each counted as positive.
double AreaOf(Shape* shape)
{
    // Taking absolute values makes the sum independent of winding, but a hole would be added
    // instead of subtracted. It therefore suits only pieces that lie side by side.
    double area = 0.0;
    for (PathShape* path : Leaves(shape))
        area += std::fabs(path->ComputeArea());
    return area;
}

// The Outside group is the one selected after the cut; Inside the other.
struct CutResult
{
    GroupShape* inside = nullptr;
    GroupShape* outside = nullptr;
};

CutResult Groups(DocumentFixture& doc)
{
    // Call this straight after the cut, while its selection still stands. The document must hold
    // no other top-level group, since a later match overwrites an earlier one. A side without a
    // group stays null.
    CutResult result;
    for (Shape* shape : doc.TopLevel())
    {
        if (shape->GetType() != ShapeType_Group)
            continue;
        (shape->IsSelected() ? result.outside : result.inside) = static_cast<GroupShape*>(shape);
    }
    return result;
}

PathShape* OpenPath(std::initializer_list<Point2> points, CutSetting* layer)
{
    // The false argument leaves out the closing line, even if the end points lie close together.
    return MakePolyline(QList<Point2>(points), false, layer);
}
} // namespace

class TestShapeCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Passes if the tables are set up by this call or were ready already.
        QVERIFY(InitLayerTables() || LayerTablesReady());
        // One layer becomes a fill layer while the other stays unfilled. The tests need both, and
        // the two checks below catch a default that would make them the same.
        Layer(FillLayer)->SubLayers().first().type = CutType_Fill;
        QVERIFY(Layer(FillLayer)->HasFill());
        QVERIFY(!Layer(LineLayer)->HasFill());
    }

    void closeShapes_data();
    void closeShapes();
    void closeNothingPushesNothing();
    void closedCopyKeepsTheTextOnIt();
    void quickConvexTest_data();
    void quickConvexTest();
    void filledSquareCutByCircle();
    void openLineCrossingTwice();
    void untouchedAndWholeShapesAreCopied();
    void overlappingFilledShapesCancel();
    void bitmapIsCroppedTwice();
    void maskedBitmapStaysInPlace();
    void refusedCutters_data();
    void refusedCutters();
};

void TestShapeCut::closeShapes_data()
{
    QTest::addColumn<float>("gap");
    QTest::addColumn<bool>("mergeOnly");
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("verts");
    // The path ends at (gap, 0), next to its start at (0, 0), and the limit is 0.5. At 0.3 a merge
    // turns 4 vertices into 3, while a joining line keeps all 4. At 1.0 the path stays open.
    QTest::newRow("0.3 apart, merge") << 0.3f << true << 1 << 3;
    QTest::newRow("0.3 apart, join with line") << 0.3f << false << 1 << 4;
    QTest::newRow("1.0 apart") << 1.0f << true << 0 << 4;
}

void TestShapeCut::closeShapes()
{
    QFETCH(float, gap);
    QFETCH(bool, mergeOnly);
    QFETCH(int, closed);
    QFETCH(int, verts);
    DocumentFixture doc;
    // Moved by its transform, which the copy bakes into its vertices.
    PathShape* path =
        doc.Add(OpenPath({Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(gap, 0)}, nullptr));
    // The vertices stay near the origin while the path appears 100 to the right, so a copy that
    // merely dropped the transform would fail the position check.
    path->SetTransform(XForm::FromTranslation(Point2(100, 0)));
    Shape* other = doc.Add(MakeSquare(50, 50, 5));
    doc.selection.SetSelection({path, other});
    CloseShapesJob job;
    job.input = {path, other};
    QCOMPARE(CloseShapes(job, 0.5f, mergeOnly), closed > 0);
    // Both inputs count as examined, but only the one that changed counts as closed.
    QCOMPARE(job.examined, 2);
    QCOMPARE(job.closed, closed);
    QCOMPARE(job.output.size(), 2);
    // The output runs parallel to the input, with null for a shape that needed no change, here the
    // square that was already closed.
    QCOMPARE(job.output.at(1), nullptr);
    if (closed == 0)
    {
        QCOMPARE(job.output.at(0), nullptr);
        QVERIFY(!doc.Stack()->CanUndo());
        QCOMPARE(doc.TopLevel(), (QList<Shape*>{path, other}));
        return;
    }
    auto* copy = static_cast<PathShape*>(job.output.at(0));
    // The copy takes over the original's place in the drawing order, ahead of the other shape.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{copy, other}));
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Close Shapes"));
    QVERIFY(copy->IsSelected());
    QVERIFY(copy->IsClosed());
    QVERIFY(copy->transform.IsIdentity());
    QCOMPARE(copy->VertexCount(), verts);
    // One closed ring: as many primitives as vertices.
    QCOMPARE(copy->PrimCount(), verts);
    if (mergeOnly)
    {
        // One vertex where both ends were, halfway between them.
        bool found = false;
        // Any index will do, as the merged vertex may sit anywhere in the ring. For a gap of 0.3
        // it lies at 100 + 0.15 = 100.15.
        for (qsizetype i = 0; i < copy->VertexCount(); ++i)
            found = found || (copy->Vertex(i).Pos() - Point2(100 + gap / 2, 0)).Length() < 1e-4f;
        QVERIFY(found);
    }
    doc.Stack()->Undo();
    // Undo brings back the original object itself, still open, not a reopened copy.
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{path, other}));
    QVERIFY(!path->IsClosed());
}

void TestShapeCut::closeNothingPushesNothing()
{
    DocumentFixture doc;
    CloseShapesJob job;
    // An empty job returns false without touching the counters or the stack.
    QVERIFY(!CloseShapes(job, 1.0f, true));
    QCOMPARE(job.examined, 0);
    job.input = {doc.Add(MakeSquare(0, 0, 5))};
    QVERIFY(!CloseShapes(job, 1.0f, true));
    QCOMPARE(job.examined, 1);
    QCOMPARE(job.closed, 0);
    QVERIFY(!doc.Stack()->CanUndo());
}

void TestShapeCut::closedCopyKeepsTheTextOnIt()
{
    DocumentFixture doc;
    PathShape* path =
        doc.Add(OpenPath({Point2(0, 0), Point2(30, 0), Point2(30, 30), Point2(0.2f, 0)}, nullptr));
    auto* text = doc.Add(new TextShape);
    text->SetText("on");
    text->pathShape = path;
    // The link lives in several places: the text's pathShape, the path's usedBy and flag, and the
    // project's link table. The checks below read each of them.
    LinkShapes(*doc.project, text, path);
    CloseShapesJob job;
    job.input = {path};
    QVERIFY(CloseShapes(job, 0.5f, true));
    Shape* copy = job.output.first();
    // All references have to move to the copy together, and the replaced path has to lose its
    // flag. Otherwise the text would still follow a path that has left the document.
    QCOMPARE(text->pathShape, copy);
    QCOMPARE(copy->usedBy, text);
    QVERIFY(copy->TestFlag(Shape::UsedByLink));
    QCOMPARE(doc.project->linkTable.value(text), copy);
    QVERIFY(!path->TestFlag(Shape::UsedByLink));

    doc.Stack()->Undo();
    QCOMPARE(text->pathShape, path);
    QCOMPARE(path->usedBy, text);
    QCOMPARE(doc.project->linkTable.value(text), path);
    QVERIFY(!copy->TestFlag(Shape::UsedByLink));
}

void TestShapeCut::quickConvexTest_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<bool>("quick");
    // In the primitive string, L0-1 is a line from vertex 0 to vertex 1, and C marks a curve.
    QTest::newRow("square") << "0,0 10,0 10,10 0,10"
                            << "L0-1 L1-2 L2-3 L3-0" << true;
    QTest::newRow("triangle") << "0,0 10,0 5,8"
                              << "L0-1 L1-2 L2-0" << true;
    // This octagon is convex, yet the answer is false. A false result therefore means that the
    // quick test cannot tell, not that the shape is concave.
    QTest::newRow("octagon turns 45 degrees") << "3,0 7,0 10,3 10,7 7,10 3,10 0,7 0,3"
                                              << "L0-1 L1-2 L2-3 L3-4 L4-5 L5-6 L6-7 L7-0" << false;
    QTest::newRow("a curve") << "0,0 10,0 10,10"
                             << "L0-1 C1-2 L2-0" << false;
}

void TestShapeCut::quickConvexTest()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(bool, quick);
    QCOMPARE(MakePath(verts, prims)->IsQuickConvex(), quick);
}

void TestShapeCut::filledSquareCutByCircle()
{
    DocumentFixture doc;
    AppPrefsScope prefs;
    // Has to be set before the command runs, because the error bound further down is computed from
    // this value.
    prefs.prefs.OutputTolerance = 0.01f;
    PathShape* square = doc.Add(MakeSquare(0, 0, 20, Layer(FillLayer)));
    // The circle is centred on the square's corner, so exactly a quarter of it lies within the
    // square.
    PathShape* circle = doc.Add(MakeCircle(Point2(0, 0), 10.0f, Layer(LineLayer)));
    QString message;
    QVERIFY(RunCutShapesCommand({square, circle}, &message));
    QVERIFY(message.isEmpty());
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Cut Shapes"));
    // The cut consumes the cutter as well as the shape being cut.
    QVERIFY(!doc.Contains(square) && !doc.Contains(circle));
    const CutResult cut = Groups(doc);
    QVERIFY(cut.inside && cut.outside);
    QCOMPARE(doc.selection.Shapes(), QList<Shape*>{cut.outside});

    // A quarter disc of radius 10 and the rest of the square; the cutter's
    // outline is flattened at 0.01, which costs at most 2/3 x 0.01 x its
    // quarter arc of the area.
    const double quarter = 25.0 * std::numbers::pi;
    // The arc is 5 pi, about 15.7 long, so the bound is about 0.105 + 0.02 = 0.125 on areas of
    // about 78.5 and 321.5.
    const double flattening = 2.0 / 3.0 * 0.01 * (5.0 * std::numbers::pi) + 0.02;
    QVERIFY2(std::fabs(AreaOf(cut.inside) - quarter) < flattening,
             qPrintable(QString::number(AreaOf(cut.inside))));
    QVERIFY2(std::fabs(AreaOf(cut.outside) - (400.0 - quarter)) < flattening,
             qPrintable(QString::number(AreaOf(cut.outside))));
    // One piece per side also rules out slivers along the cut that would be too small to show up
    // in the area.
    QCOMPARE(Leaves(cut.inside).size(), 1);
    QCOMPARE(Leaves(cut.outside).size(), 1);
    for (PathShape* piece : Leaves(cut.inside) + Leaves(cut.outside))
    {
        // Pieces keep the layer of the shape they came from, not the cutter's, and a filled shape
        // yields closed pieces.
        QCOMPARE(piece->layer, Layer(FillLayer));
        QVERIFY(piece->IsClosed());
    }

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{square, circle}));
}

void TestShapeCut::openLineCrossingTwice()
{
    DocumentFixture doc;
    // The path is open although its layer is filled, so it is split by length: 10 outside, 20
    // inside and 10 outside.
    PathShape* line = doc.Add(OpenPath({Point2(-20, 0), Point2(20, 0)}, Layer(FillLayer)));
    PathShape* circle = doc.Add(MakeCircle(Point2(0, 0), 10.0f, Layer(LineLayer)));
    QVERIFY(RunCutShapesCommand({line, circle}, nullptr));
    const CutResult cut = Groups(doc);
    QCOMPARE(Leaves(cut.inside).size(), 1);
    QCOMPARE(Leaves(cut.outside).size(), 2);
    QVERIFY(std::fabs(Leaves(cut.inside).first()->ComputeLength() - 20.0) < 0.05);
    for (PathShape* piece : Leaves(cut.outside))
        QVERIFY(std::fabs(piece->ComputeLength() - 10.0) < 0.05);
}

void TestShapeCut::untouchedAndWholeShapesAreCopied()
{
    DocumentFixture doc;
    // This square misses the circle altogether, and the next lies wholly within it, its corners
    // about 2.8 from the centre. Neither crosses the cutter, yet each still ends up in a group.
    PathShape* far = doc.Add(MakeSquare(100, 100, 5, Layer(LineLayer)));
    PathShape* within = doc.Add(MakeSquare(-2, -2, 4, Layer(FillLayer)));
    PathShape* circle = doc.Add(MakeCircle(Point2(0, 0), 10.0f, Layer(LineLayer)));
    QVERIFY(RunCutShapesCommand({far, within, circle}, nullptr));
    const CutResult cut = Groups(doc);
    QCOMPARE(Leaves(cut.outside).size(), 1);
    QCOMPARE(Leaves(cut.inside).size(), 1);
    PathShape* farCopy = Leaves(cut.outside).first();
    PathShape* withinCopy = Leaves(cut.inside).first();
    // The groups hold new objects, while the world contours must match the originals exactly.
    QVERIFY(farCopy != far && withinCopy != within);
    QCOMPARE(WorldContour(farCopy), WorldContour(far));
    QCOMPARE(WorldContour(withinCopy), WorldContour(within));
}

void TestShapeCut::overlappingFilledShapesCancel()
{
    DocumentFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 10, Layer(FillLayer)));
    PathShape* b = doc.Add(MakeSquare(5, 5, 10, Layer(FillLayer)));
    // The right edge at 7.5 halves the overlap, which runs from 5 to 10 in both directions. The
    // other three edges clear both squares, so no other cut line affects the areas.
    PathShape* cutter = doc.Add(MakePolyline(
        {Point2(-1, -1), Point2(7.5f, -1), Point2(7.5f, 20), Point2(-1, 20)}, true, Layer(LineLayer)));
    QVERIFY(RunCutShapesCommand({a, b, cutter}, nullptr));
    const CutResult cut = Groups(doc);
    // Inside x < 7.5: 75 of A and 25 of B, less their overlap there (12.5)
    // counted twice; outside the same 75 of the 150 their exclusive or has.
    QVERIFY2(std::fabs(AreaOf(cut.inside) - 75.0) < 0.01, qPrintable(QString::number(AreaOf(cut.inside))));
    QVERIFY2(std::fabs(AreaOf(cut.outside) - 75.0) < 0.01, qPrintable(QString::number(AreaOf(cut.outside))));
}

void TestShapeCut::bitmapIsCroppedTwice()
{
    DocumentFixture doc;
    QImage image(100, 100, QImage::Format_Grayscale8);
    image.fill(90);
    // 10000 dots per metre is 10 per millimetre, so 100 pixels measure 10 mm a side.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    BitmapShape* bitmap = doc.Add(PlacedBitmap(image, XForm(), Layer(LineLayer)).release());
    PathShape* cutter = doc.Add(MakeSquare(0, 0, 20, Layer(LineLayer)));
    QVERIFY(RunCutShapesCommand({bitmap, cutter}, nullptr));
    const CutResult cut = Groups(doc);
    QVERIFY(cut.inside && cut.outside);

    // Gives null if the group holds no bitmap, which the check below catches before the masks are
    // read.
    auto bitmapIn = [](GroupShape* group)
    {
        BitmapShape* found = nullptr;
        for (Shape* child : group->Children())
            if (child->GetType() == ShapeType_Bitmap)
                found = static_cast<BitmapShape*>(child);
        return found;
    };
    BitmapShape* inner = bitmapIn(cut.inside);
    BitmapShape* outer = bitmapIn(cut.outside);
    QVERIFY(inner && outer && inner != outer && inner != bitmap);
    // The pixels are not split: each side gets its own bitmap with a mask, a single path inside
    // and a group of two paths outside.
    QVERIFY(inner->Mask && inner->Mask->GetType() == ShapeType_Path);
    QCOMPARE(inner->Mask->layer, GetCutSetting(30));
    QVERIFY(outer->Mask && outer->Mask->GetType() == ShapeType_Group);
    QCOMPARE(Leaves(outer->Mask).size(), 2);
    for (PathShape* crop : Leaves(outer->Mask))
        QCOMPARE(crop->layer, GetCutSetting(30));
    // The link table maps each bitmap to its mask, so both new pairs have to be entered.
    QCOMPARE(doc.project->linkTable.value(inner), inner->Mask);
    QCOMPARE(doc.project->linkTable.value(outer), outer->Mask);

    doc.Stack()->Undo();
    QCOMPARE(doc.TopLevel(), (QList<Shape*>{bitmap, cutter}));
    // Nothing was linked before the cut, so undo has to take out both entries.
    QVERIFY(doc.project->linkTable.isEmpty());
}

void TestShapeCut::maskedBitmapStaysInPlace()
{
    DocumentFixture doc;
    QImage image(40, 40, QImage::Format_Grayscale8);
    image.fill(90);
    BitmapShape* bitmap = doc.Add(PlacedBitmap(image, XForm(), Layer(LineLayer)).release());
    PathShape* mask = doc.Add(MakeSquare(100, 100, 5, Layer(LineLayer)));
    // Gives the bitmap a mask before the cut; a bitmap that already has one is left out of the
    // cut.
    JoinShapeLink(bitmap, mask);
    // The line crosses the circle and so supplies pieces for both sides. Without it there might be
    // no groups, and the loop below would read null pointers.
    PathShape* line = doc.Add(OpenPath({Point2(-20, 0), Point2(20, 0)}, Layer(LineLayer)));
    PathShape* circle = doc.Add(MakeCircle(Point2(0, 0), 10.0f, Layer(LineLayer)));
    QVERIFY(RunCutShapesCommand({bitmap, line, circle}, nullptr));
    QVERIFY(doc.Contains(bitmap));
    QCOMPARE(bitmap->Mask, mask);
    const CutResult cut = Groups(doc);
    for (GroupShape* group : {cut.inside, cut.outside})
        for (Shape* child : group->Children())
            QVERIFY(child->GetType() != ShapeType_Bitmap);
}

void TestShapeCut::refusedCutters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const QString notSingle = "The cutting shape must be a single, closed path, not a group, bitmap, or text";
    QTest::newRow("one shape only")
        << 0 << "You need to select at least one shape to be cut, and one shape as the cutter";
    // Kinds 1 to 4 share one message, so the rows differ only in the reason for the refusal.
    QTest::newRow("group") << 1 << notSingle;
    QTest::newRow("text") << 2 << notSingle;
    QTest::newRow("open path") << 3 << notSingle;
    QTest::newRow("two contours") << 4 << notSingle;
}

void TestShapeCut::refusedCutters()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    DocumentFixture doc;
    PathShape* target = doc.Add(MakeSquare(0, 0, 10));
    Shape* cutter = nullptr;
    switch (kind)
    {
    case 1:
    {
        // The child is a single closed square that would do as a cutter by itself, so it is the
        // group around it that is refused.
        auto* group = new GroupShape;
        group->AddChild(MakeSquare(0, 0, 5), true);
        cutter = doc.Add(group);
        break;
    }
    case 2:
    {
        auto* text = new TextShape;
        text->SetText("I");
        cutter = doc.Add(text);
        break;
    }
    case 3:
        cutter = doc.Add(OpenPath({Point2(0, 0), Point2(5, 5)}, nullptr));
        break;
    case 4:
        // Two separate closed triangles in one path: each is closed, so the refusal rests on the
        // number of contours.
        cutter =
            doc.Add(MakePath("0,0 5,0 5,5 10,10 15,10 15,15", "L0-1 L1-2 L2-0 L3-4 L4-5 L5-3").release());
        break;
    default:
        break;
    }
    // The cutter goes last, where the command looks for it. Kind 0 adds none and leaves just the
    // target.
    QList<Shape*> selection{target};
    if (cutter)
        selection.append(cutter);
    QString text;
    QVERIFY(!RunCutShapesCommand(selection, &text));
    QCOMPARE(text, message);
    // A refusal has to happen before anything is changed, so there is no step to undo and the
    // target is still in place.
    QVERIFY(!doc.Stack()->CanUndo());
    QVERIFY(doc.Contains(target));
}

QTEST_MAIN(TestShapeCut)
#include "tst_shapecut.moc"
