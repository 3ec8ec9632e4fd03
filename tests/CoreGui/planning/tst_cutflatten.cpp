/*
 * Checks how CutBuilder turns design shapes into planning entries and clipped paths. FlattenShapes
 * fills the builder's output list and makes its own layer copies, and SplitSubLayers, which must
 * come after it, sorts those entries into groups by sub-layer. Results are read straight from the
 * builder's open fields, such as output, layersUsed and layerGroupOrder. AdjustFillPasses and
 * TrimImageSubLayers are tested on hand-filled layer lists, while AnglePassRepeats and
 * MakeOutputPaths need no builder object at all. Where a rule has many cases, a _data slot
 * supplies the rows for the slot of the same name.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PathFixtures.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

// Lets CutType be used as a QtTest column type, as the adjustFillPasses rows do.
Q_DECLARE_METATYPE(CutType)

namespace
{
// Reads one type per group, in planning order. first() needs a non-empty list, so a group whose
// layer has no sub-layers must not get here.
QList<qint32> FirstTypes(const QList<LayerGroup*>& groups)
{
    QList<qint32> types;
    for (const LayerGroup* g : groups)
        types.append(g->layer->SubLayersConst().first().type);
    return types;
}

// Writes one "start-end" item per primitive, so a shared point shows up twice, once as an end and
// once as the next start. Only end points are printed: a curve looks the same as a straight line.
// The path's transform is not applied either, so the text shows the stored vertex positions.
QString Segments(const PathShape* path)
{
    QStringList items;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        items.append(PointText(path->Vertex(path->Prim(i).start).Pos()) + "-" +
                     PointText(path->Vertex(path->Prim(i).end).Pos()));
    return items.join(' ');
}
} // namespace

class TestCutFlatten : public QObject
{
    Q_OBJECT

private slots:
    void anglePassRepeats_data();
    void anglePassRepeats();
    void adjustFillPasses_data();
    void adjustFillPasses();

    void closedPathOnLineFillLine();
    void openPathOnFillLayerIsDropped();
    void openPathUsesTheCopyOfItsLineSubLayer();
    void notOutputIsDropped_data();
    void notOutputIsDropped();
    void layerCopiesPerPriority();
    void groupsAndContours();
    void trimImageSubLayers_data();
    void trimImageSubLayers();

    void makeOutputPaths();
    void makeOutputPathsAlongY();
};

// The result is a count of equal repeats in a total rotation, with 1 meaning nothing can be
// folded. Sign is ignored and totals under one turn give 1. The larger rows show which factors
// count: 24 turns give 24 and 210 give 210, but a factor of 11 drops out, so 22 turns give 2 and
// 11 turns (3960 degrees) give 1.
void TestCutFlatten::anglePassRepeats_data()
{
    // QtTest compares the type of each streamed value with its column, so the f suffix on the
    // numbers is needed: a plain 720.0 is a double and would be rejected.
    QTest::addColumn<float>("total");
    QTest::addColumn<int>("repeats");
    QTest::newRow("720") << 720.0f << 2;
    QTest::newRow("360") << 360.0f << 1;
    QTest::newRow("-720") << -720.0f << 2;
    QTest::newRow("below half a turn") << 100.0f << 1;
    QTest::newRow("just below 180") << 179.9f << 1;
    QTest::newRow("zero") << 0.0f << 1;
    QTest::newRow("180 rounds up") << 180.0f << 1;
    QTest::newRow("22 x 180") << 3960.0f << 1; // w = 11
    QTest::newRow("7 turns") << 2520.0f << 7;
    QTest::newRow("24 turns") << 8640.0f << 24;    // 8 x 3
    QTest::newRow("22 turns") << 7920.0f << 2;     // 2 x 11
    QTest::newRow("210 turns") << 75600.0f << 210; // 2 x 3 x 5 x 7
}

void TestCutFlatten::anglePassRepeats()
{
    QFETCH(float, total);
    QFETCH(int, repeats);
    QCOMPARE(AnglePassRepeats(total), repeats);
}

// For a scanned layer the rotation is passes times angle, and its repeat count becomes the new
// pass count: 8 x 90 = 720 degrees is two turns, so 2 passes remain, while 3 x 45 = 135 degrees
// gives 1.
void TestCutFlatten::adjustFillPasses_data()
{
    QTest::addColumn<CutType>("type");
    QTest::addColumn<int>("passes");
    QTest::addColumn<float>("anglePerPass");
    QTest::addColumn<int>("dither");
    QTest::addColumn<int>("expected");
    QTest::newRow("8 x 90") << CutType_Fill << 8 << 90.0f << 0 << 2;
    QTest::newRow("3 x 45, not whole turns") << CutType_Fill << 3 << 45.0f << 0 << 1;
    QTest::newRow("6 x 120") << CutType_Fill << 6 << 120.0f << 0 << 2;
    QTest::newRow("22 x 180") << CutType_Fill << 22 << 180.0f << 0 << 1;
    QTest::newRow("one pass") << CutType_Fill << 1 << 90.0f << 0 << 1;
    // A zero step bypasses the repeat rule. AnglePassRepeats gives 1 for a total of zero, yet the
    // four passes must stay.
    QTest::newRow("no angle step") << CutType_Fill << 4 << 0.0f << 0 << 4;
    // Passes are never raised here: 2 x 720 is four turns, more than the two passes there are, so
    // the count stays at 2.
    QTest::newRow("more repeats than passes") << CutType_Fill << 2 << 720.0f << 0 << 2;
    QTest::newRow("line keeps its passes") << CutType_Line << 8 << 90.0f << 0 << 8;
    // A 3D slice image drops to one pass even with no angle step, where another dither mode keeps
    // its five.
    QTest::newRow("3D slice image") << CutType_Image << 5 << 0.0f << int(DitherMode_3DSlice) << 1;
    QTest::newRow("other image") << CutType_Image << 5 << 0.0f << int(DitherMode_Stucki) << 5;
    // The rasteriser scans an image's angle passes as it does a fill's.
    QTest::newRow("image, 8 x 90") << CutType_Image << 8 << 90.0f << int(DitherMode_Stucki) << 2;
}

void TestCutFlatten::adjustFillPasses()
{
    QFETCH(CutType, type);
    QFETCH(int, passes);
    QFETCH(float, anglePerPass);
    QFETCH(int, dither);
    QFETCH(int, expected);
    CutBuilder builder;
    // release() gives up the test's ownership, because the raw pointer goes into the builder's
    // layersUsed list below. AdjustFillPasses works on that list, so no shape has to be flattened
    // first.
    CutSetting* copy = MakeLayer(1, {type}).release();
    copy->ditherMode = DitherMode(dither);
    copy->SubLayers()[0].numPasses = passes;
    copy->SubLayers()[0].anglePerPass = anglePerPass;
    builder.layersUsed.append(copy);
    builder.AdjustFillPasses();
    QCOMPARE(copy->SubLayersConst().first().numPasses, expected);
}

// Follows one closed square through a layer with three sub-layers. One entry comes out of
// FlattenShapes, and the split turns it into three groups in sub-layer order.
void TestCutFlatten::closedPathOnLineFillLine()
{
    auto layer = MakeLayer(4, {CutType_Line, CutType_Fill, CutType_Line});
    std::unique_ptr<PathShape> design(MakeSquare(0, 0, 10, layer.get()));
    CutBuilder builder;
    builder.FlattenShapes(design.get(), XForm::Identity, nullptr);
    QCOMPARE(builder.output.size(), 1);
    Shape* entry = builder.output.first();
    // sourceOf leads from an output entry back to the design shape it was made from, which is a
    // different object.
    QCOMPARE(builder.sourceOf.value(entry), design.get());

    // The tree is left unbuilt: the split must also work when it holds no node for the entry.
    PathTree tree;
    builder.SplitSubLayers(tree);
    QCOMPARE(builder.layerGroupOrder.size(), 3);
    const QList<LayerGroup*>& groups = builder.layerGroupOrder;
    // The two line sub-layers stay apart although they have the same type, so groups follow
    // sub-layer position and are not joined by type.
    QCOMPARE(FirstTypes(groups), QList<qint32>({CutType_Line, CutType_Fill, CutType_Line}));
    QCOMPARE(groups[0]->isLastSubLayer, false);
    QCOMPARE(groups[1]->isLastSubLayer, false);
    QCOMPARE(groups[2]->isLastSubLayer, true);
    // The entry itself stands for sub-layer 0, clones for the others.
    QCOMPARE(groups[0]->entries, QList<Shape*>{entry});
    for (const LayerGroup* g : groups)
    {
        QCOMPARE(g->entries.size(), 1);
        // A group and its entry must point at the same layer copy, otherwise the entry would be
        // planned with another sub-layer's settings.
        QCOMPARE(g->entries.first()->layer, g->layer);
    }
    // The fill copy, whose contours the fill merge joins, knows where its
    // entry came from; the line copies keep no such maps.
    QCOMPARE(groups[1]->splitFrom.value(groups[1]->entries.first()), entry);
    QCOMPARE(groups[1]->splitInto.value(entry), groups[1]->entries.first());
    for (int i : {0, 2})
        QVERIFY(groups[i]->splitFrom.isEmpty() && groups[i]->splitInto.isEmpty());
    // The copy is cut down to the one sub-layer it stands for, and subLayerIndex remembers where
    // that one sat in the design layer.
    QCOMPARE(groups[1]->layer->SubLayerCount(), 1);
    QCOMPARE(groups[1]->layer->subLayerIndex, 1);
    QCOMPARE(groups[2]->layer->subLayerIndex, 2);
    // Only the fill entry is marked as scan output.
    auto flags = [&](int i) { return static_cast<PathShape*>(groups[i]->entries.first())->outputFlags & 1; };
    QCOMPARE(flags(0), 0);
    QCOMPARE(flags(1), 1);
    QCOMPARE(flags(2), 0);
    QCOMPARE(builder.layersUsed.size(), 3);
    // The design layer is untouched.
    QCOMPARE(layer->SubLayerCount(), 3);
    QCOMPARE(design->layer, layer.get());

    // The clones live only in the groups until the run refills the output.
    for (int i = 1; i < 3; ++i)
        builder.output.append(groups[i]->entries.first());
}

// An open path cannot be filled, so on a layer with only a fill it has nowhere to go. The closed
// square beside it shows that only the open entry is lost.
void TestCutFlatten::openPathOnFillLayerIsDropped()
{
    auto layer = MakeLayer(2, {CutType_Fill});
    std::unique_ptr<PathShape> open(MakePolyline({{0, 0}, {10, 0}, {10, 10}}, false, layer.get()));
    std::unique_ptr<PathShape> closed(MakeSquare(20, 0, 10, layer.get()));
    CutBuilder builder;
    builder.FlattenShapes(open.get(), XForm::Identity, nullptr);
    builder.FlattenShapes(closed.get(), XForm::Identity, nullptr);
    QCOMPARE(builder.output.size(), 2);

    // Keeps the pointers from before the split, which clears the output slot. Afterwards
    // entries[0] serves only as a lookup key and is not dereferenced.
    QList<Shape*> entries = builder.output;
    PathTree tree;
    // Built before the split so that the open path has a node, which the split must then take out
    // again.
    tree.Build(entries, false, true, false);
    QVERIFY(tree.NodeOfShape().contains(entries[0]));
    builder.SplitSubLayers(tree);
    // The slot is set to null, not removed, so later entries keep their index: the square is still
    // at 1. Code that walks the output after a split must allow for null entries.
    QVERIFY(builder.output[0] == nullptr);
    QVERIFY(!tree.NodeOfShape().contains(entries[0]));
    QCOMPARE(builder.output[1], entries[1]);
    QCOMPARE(builder.layerGroupOrder.size(), 1);
    QCOMPARE(builder.layerGroupOrder[0]->entries, QList<Shape*>{entries[1]});
}

void TestCutFlatten::openPathUsesTheCopyOfItsLineSubLayer()
{
    // An open path skips the fill: it is planned with the line's settings.
    auto layer = MakeLayer(3, {CutType_Fill, CutType_Line});
    // A speed set on the line sub-layer alone lets the test tell which sub-layer the copy was made
    // from.
    layer->SubLayers()[1].speed = 42.0f;
    std::unique_ptr<PathShape> open(MakePolyline({{0, 0}, {10, 0}}, false, layer.get()));
    CutBuilder builder;
    builder.FlattenShapes(open.get(), XForm::Identity, nullptr);
    PathTree tree;
    builder.SplitSubLayers(tree);
    // The skipped fill leaves no group behind, so the line's group is the only one and also counts
    // as the last sub-layer.
    QCOMPARE(builder.layerGroupOrder.size(), 1);
    Shape* entry = builder.output.first();
    QCOMPARE(builder.layerGroupOrder[0]->entries, QList<Shape*>{entry});
    QCOMPARE(entry->layer->SubLayerCount(), 1);
    QCOMPARE(entry->layer->SubLayersConst().first().type, CutType_Line);
    QCOMPARE(entry->layer->SubLayersConst().first().speed, 42.0f);
    QCOMPARE(static_cast<PathShape*>(entry)->outputFlags & 1, 0);
    QCOMPARE(builder.layerGroupOrder[0]->isLastSubLayer, true);
}

void TestCutFlatten::notOutputIsDropped_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("output off") << "doOutput";
    QTest::newRow("tool layer") << "tool";
    QTest::newRow("no primitives") << "empty";
}

void TestCutFlatten::notOutputIsDropped()
{
    QFETCH(QString, why);
    auto layer = MakeLayer(1, {why == "tool" ? CutType_Tool : CutType_Line});
    // Output stays on in the other two rows, so that each row has a single reason for being
    // dropped.
    layer->doOutput = why != "doOutput";
    std::unique_ptr<PathShape> design(why == "empty" ? new PathShape : MakeSquare(0, 0, 10));
    design->layer = layer.get();
    CutBuilder builder;
    builder.FlattenShapes(design.get(), XForm::Identity, nullptr);
    QVERIFY(builder.output.isEmpty());
    QVERIFY(builder.layersUsed.isEmpty());
    // A rejected shape must leave no trace in the layer records either, so the check has to come
    // before the layer is copied.
    QVERIFY(builder.sourceLayers.isEmpty());
}

// Shapes on the same design layer share one builder copy, found by priority. Three squares on two
// layers therefore give three entries but only two copies.
void TestCutFlatten::layerCopiesPerPriority()
{
    auto first = MakeLayer(5);
    auto second = MakeLayer(9);
    // A repeat count set by hand, read back from the copy below to show that layer-wide settings
    // are carried over.
    first->globalRepeat = 3;
    std::unique_ptr<PathShape> a(MakeSquare(0, 0, 10, first.get()));
    std::unique_ptr<PathShape> b(MakeSquare(20, 0, 10, first.get()));
    std::unique_ptr<PathShape> c(MakeSquare(40, 0, 10, second.get()));
    CutBuilder builder;
    for (PathShape* s : {a.get(), b.get(), c.get()})
        builder.FlattenShapes(s, XForm::Identity, nullptr);
    QCOMPARE(builder.output.size(), 3);
    QCOMPARE(builder.output[0]->layer, builder.output[1]->layer);
    QVERIFY(builder.output[0]->layer != builder.output[2]->layer);
    QCOMPARE(builder.layersUsed.size(), 2);
    // The sequence number runs on across separate FlattenShapes calls: 0, 1, then 2 for the third
    // square.
    QCOMPARE(builder.output[2]->sequenceIndex, 2);

    const CutSetting* copy = builder.output[0]->layer;
    QVERIFY(copy != first.get());
    QCOMPARE(copy->priority, 5);
    QCOMPARE(copy->name, QString("C05"));
    QCOMPARE(copy->source, first.get());
    QCOMPARE(copy->globalRepeat, 3);
    // Its own layer record, carrying the design layer's identity.
    QVERIFY(copy->layer != first->layer);
    QCOMPARE(copy->layer->index, 5);
    QCOMPARE(copy->layer->name, QString("C05"));
    QCOMPARE(copy->layer->color, QColor(Qt::red));
    QCOMPARE(copy->layer->refCount, 1);
    QCOMPARE(copy->layer->refCount2, 1);
    QCOMPARE(builder.layerCopies.value(5).value(0), copy);
    // The set holds the design layers, not their copies, and the first layer appears once although
    // two shapes use it.
    QCOMPARE(builder.sourceLayers, QSet<CutSetting*>({first.get(), second.get()}));
}

// Flattening goes down into the group and also splits a path by contour: one square plus one path
// of two rings gives three entries.
void TestCutFlatten::groupsAndContours()
{
    auto layer = MakeLayer(1);
    auto* group = new GroupShape;
    PathShape* member = MakeSquare(0, 0, 10, layer.get());
    // One path of two separate contours.
    PathShape* twoRings = MakeSquare(20, 0, 10, layer.get());
    // Needs no layer of its own, since it only lends its contour to twoRings and is not added to
    // the group.
    std::unique_ptr<PathShape> other(MakeSquare(40, 0, 10));
    twoRings->Append(*other);
    group->AddChild(member, true);
    group->AddChild(twoRings, true);
    std::unique_ptr<GroupShape> owner(group);

    CutBuilder builder;
    builder.FlattenShapes(group, XForm(1, 0, 0, 1, 100, 0), nullptr);
    QCOMPARE(builder.output.size(), 3);
    for (Shape* entry : std::as_const(builder.output))
    {
        // Entries remember the group they came from, even when two of them were split from a
        // single member.
        QCOMPARE(entry->fillOwner, static_cast<Shape*>(group));
        QVERIFY(static_cast<PathShape*>(entry)->IsClosed());
    }
    QCOMPARE(builder.sourceOf.value(builder.output[0]), static_cast<Shape*>(member));
    QCOMPARE(builder.sourceOf.value(builder.output[2]), static_cast<Shape*>(twoRings));
    // The job transform moved every entry.
    QCOMPARE(builder.output[2]->GetBounds().x, 140.0f);
}

// Extra image sub-layers survive only when a galvo driver meets the 3D slice mode. In the other
// three combinations one is kept.
void TestCutFlatten::trimImageSubLayers_data()
{
    QTest::addColumn<bool>("galvo");
    QTest::addColumn<int>("dither");
    QTest::addColumn<int>("kept");
    QTest::newRow("gantry") << false << int(DitherMode_Stucki) << 1;
    QTest::newRow("gantry 3D slice") << false << int(DitherMode_3DSlice) << 1;
    QTest::newRow("galvo") << true << int(DitherMode_Stucki) << 1;
    QTest::newRow("galvo 3D slice") << true << int(DitherMode_3DSlice) << 3;
}

void TestCutFlatten::trimImageSubLayers()
{
    QFETCH(bool, galvo);
    QFETCH(int, dither);
    QFETCH(int, kept);
    CutBuilder builder;
    CutSetting* image = MakeLayer(1, {CutType_Image, CutType_Image, CutType_Image}).release();
    image->ditherMode = DitherMode(dither);
    // A layer without images, there to show that its two line sub-layers are left alone whichever
    // driver is used.
    CutSetting* lines = MakeLayer(2, {CutType_Line, CutType_Line}).release();
    builder.layersUsed = {image, lines};
    std::unique_ptr<Protocol> driver(galvo ? new GalvoDummy : new Protocol_Dummy);
    builder.TrimImageSubLayers(driver.get());
    QCOMPARE(image->SubLayerCount(), kept);
    QCOMPARE(lines->SubLayerCount(), 2);
}

// Clips paths to the band from 10 to 20 along x; the flag true selects that axis. Of the five
// paths, two give nothing: one starts exactly at 20 and so only touches the edge, the other ends
// at 9.5.
void TestCutFlatten::makeOutputPaths()
{
    auto layer = MakeLayer(1);
    std::unique_ptr<PathShape> across(MakePolyline({{5, 0}, {25, 0}}, false, layer.get()));
    std::unique_ptr<PathShape> after(MakePolyline({{20, 5}, {30, 5}}, false, layer.get()));
    // The circle spans x = 11 to 19, so neither edge cuts it.
    std::unique_ptr<PathShape> inside(MakeCircle(Point2(15, 20), 4, layer.get()));
    std::unique_ptr<PathShape> bent(
        MakePolyline({{5, 40}, {15, 40}, {15, 50}, {25, 50}}, false, layer.get()));
    std::unique_ptr<PathShape> before(MakePolyline({{0, 60}, {9.5f, 60}}, false, layer.get()));
    QList<Shape*> out;
    CutBuilder::MakeOutputPaths({across.get(), after.get(), inside.get(), bent.get(), before.get()}, 10, 20,
                                true, out);
    QCOMPARE(out.size(), 3);
    // The list holds raw pointers to new paths, so the test takes ownership, once the size check
    // has shown that the three indexes exist.
    std::unique_ptr<PathShape> a(static_cast<PathShape*>(out[0]));
    std::unique_ptr<PathShape> b(static_cast<PathShape*>(out[1]));
    std::unique_ptr<PathShape> c(static_cast<PathShape*>(out[2]));

    QCOMPARE(Segments(a.get()), PointText({10, 0}) + "-" + PointText({20, 0}));
    QCOMPARE(a->layer, layer.get());
    const PathVertex& v = a->Vertex(0);
    QCOMPARE(Point2(v.outX, v.outY), Point2(1, 0));
    QCOMPARE(Point2(v.inX, v.inY), Point2(1, 0));
    // Wholly inside: a clone, curves and all.
    QCOMPARE(b->PrimCount(), 4);
    QVERIFY(b->Prim(0).IsBezier());
    // Clipped pieces join where they meet.
    QCOMPARE(Segments(c.get()), PointText({10, 40}) + "-" + PointText({15, 40}) + " " + PointText({15, 40}) +
                                    "-" + PointText({15, 50}) + " " + PointText({15, 50}) + "-" +
                                    PointText({20, 50}));
    // Three segments with shared joints need four vertices; unjoined pieces would have six.
    QCOMPARE(c->VertexCount(), 4);
}

// The same clipping with the flag false, which makes the band run from 0 to 10 along y.
void TestCutFlatten::makeOutputPathsAlongY()
{
    std::unique_ptr<PathShape> tall(MakePolyline({{3, -5}, {3, 15}}, false));
    std::unique_ptr<PathShape> moved(MakePolyline({{0, 0}, {0, 4}}, false));
    // In local coordinates the path spans y = 0 to 4 and would fit the band uncut. Only its world
    // span of 8 to 12 crosses the edge at 10.
    moved->SetTransform(XForm(1, 0, 0, 1, 7, 8)); // world (7, 8) - (7, 12)
    QList<Shape*> out;
    CutBuilder::MakeOutputPaths({tall.get(), moved.get()}, 0, 10, false, out);
    QCOMPARE(out.size(), 2);
    std::unique_ptr<PathShape> a(static_cast<PathShape*>(out[0]));
    std::unique_ptr<PathShape> b(static_cast<PathShape*>(out[1]));
    QCOMPARE(Segments(a.get()), PointText({3, 0}) + "-" + PointText({3, 10}));
    // Clipped in world coordinates, and held there.
    QCOMPARE(Segments(b.get()), PointText({7, 8}) + "-" + PointText({7, 10}));
    // The transform must be identity because the stored vertices are already in world coordinates;
    // keeping the old one would move the path a second time.
    QVERIFY(b->transform.IsIdentity());
}

// Runs the tests with a core application and no GUI. The moc file is included afterwards because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCutFlatten)
#include "tst_cutflatten.moc"
