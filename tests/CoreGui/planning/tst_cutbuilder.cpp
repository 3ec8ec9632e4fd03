#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PlanJob.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>
#include <random>
#include <vector>

namespace
{
using Job = PlanJob;

constexpr quint32 kOptimize = CutBuilder::Optimize;
constexpr quint32 kInnerFirst = CutBuilder::InnerToOuter;

// What sets a seeded design apart, for the planner's roads on threads.
enum DesignPart
{
    Framed = 0x1,   // one outline around everything
    Grouped = 0x2,  // some shapes in groups, an array among them
    Twice = 0x4,    // some shapes listed twice
    Tabs = 0x8,     // tabs that the tab refresh places
    Filled = 0x10,  // a layer of a line and a fill
    Backlash = 0x20 // backlash hiding, best entry, corners, direction changes
};

// What two plans of one design are compared by. It holds no pointers, since each run makes its own
// shapes at other addresses. A cancelled run leaves it at these defaults.
struct SpreadPlan
{
    quint64 digest = 0;
    QList<int> sources; // the design shape of each entry, by its place in the design
    // The number of different primitive lists among the path entries, so that a plan with equal
    // moves but less sharing still counts as different.
    qsizetype primLists = 0;
};

// Plans a seeded design of nested squares and circles over a 300 x 200 bed,
// listed in random order, with the given parts of the planner on threads.
SpreadPlan PlanSpread(int design, size_t parts)
{
    Job job;
    if (design & Backlash)
    {
        job.project.uiPrefs.Optimize_HideBacklash = true;
        job.project.uiPrefs.Optimize_OptimalEntryPoint = true;
        job.project.uiPrefs.Optimize_ChooseCorners = true;
        job.project.uiPrefs.Optimize_ReduceDirChanges = true;
    }
    // The third layer receives shapes only when Filled is set.
    CutSetting* layers[3] = {job.Layer(1), job.Layer(2), job.Layer(3, {CutType_Line, CutType_Fill})};
    if (design & Tabs)
    {
        CutSubLayer& sub = layers[1]->SubLayers()[0];
        sub.tabsEnabled = true;
        layers[1]->tabsUseSpacing = true;
        layers[1]->tabSpacing = 15.0f;
        layers[1]->tabSize = 1.0f;
        layers[1]->manualTabs = false;
    }
    // A shape's index here is the name that stays the same from run to run, so the order of
    // appending must depend on nothing but the design.
    QList<Shape*> made; // in the order made, which names them
    // The document owns them: the tab refresh places tabs on the shapes of
    // a layer that it finds there.
    auto keep = [&](Shape* shape, bool listed = true)
    {
        // Unlisted shapes belong to the document but are not handed to the planner directly.
        made.append(shape);
        job.project.AppendShape(shape, false);
        if (listed)
            job.list.append(shape);
    };
    // The seed depends on the design alone and not on parts, so runs with different numbers of
    // parts plan exactly the same shapes.
    std::mt19937 rng(7u + unsigned(design));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // 20 columns by 12 rows at a pitch of 15. Sizes run from 6 to 12, so shapes of neighbouring
    // cells never touch.
    for (int cell = 0; cell < 240; ++cell)
    {
        const float x = float(cell % 20) * 15.0f;
        const float y = float(cell / 20) * 15.0f;
        const float size = 6.0f + 6.0f * unit(rng);
        const int pick = int(unit(rng) * 10.0f);
        // A pick of 0 goes to the line and fill layer when Filled is set; otherwise odd and even
        // picks share out the first two layers. A pick of 7, for example, gives a circle on the
        // second.
        CutSetting* layer = layers[(design & Filled) && pick == 0 ? 2 : pick % 2];
        const Point2 centre(x + size / 2, y + size / 2);
        Shape* outer = pick < 6 ? static_cast<Shape*>(MakeSquare(x, y, size, layer))
                                : MakeCircle(centre, size / 2, layer);
        // Every third cell gets an inner circle on the same layer. Its radius of size / 5 keeps it
        // well inside the outer shape, which reaches size / 2 from the centre.
        Shape* inner = cell % 3 == 0 ? MakeCircle(centre, size / 5, layer) : nullptr;
        // Both conditions hold for cells divisible by 21, which makes 12 groups in the 240 cells.
        if ((design & Grouped) && cell % 7 == 0 && inner)
        {
            auto* group = new GroupShape;
            group->AddChild(outer, true);
            group->AddChild(inner, true);
            // The children are recorded as well as the group, so that an entry made from a child
            // can be traced to its index.
            made.append(outer);
            made.append(inner);
            keep(group);
            continue;
        }
        keep(outer);
        if (inner)
            keep(inner);
        // The same pointer goes into the list again. It is not passed through keep, which would
        // hand it to the document a second time.
        if ((design & Twice) && cell % 11 == 0)
            job.list.append(outer);
    }
    if (design & Grouped)
    {
        // Lies to the right of the grid and is not listed, so it can reach the plan only by way of
        // the array.
        PathShape* source = MakeSquare(310.0f, 0.0f, 4.0f, layers[0]);
        keep(source, false);
        auto* array = new ArrayShape;
        keep(array);
        array->SetSources({source});
        array->grid.numCols = 4;
        array->grid.colSpace = 2;
        // The grid fields are written directly, so the geometry has to be invalidated after the
        // last of them.
        array->InvalidateGeometry();
    }
    std::shuffle(job.list.begin(), job.list.end(), rng);
    // Added after the shuffle, so the frame is always last in the list. It spans -5 to 335 both
    // ways and encloses the grid and the array's source.
    if (design & Framed)
        keep(MakeSquare(-5.0f, -5.0f, 340.0f, layers[0]));

    job.builder.options = kOptimize | kInnerFirst;
    // A value of 1 gives the one-thread road that the other runs are measured against.
    job.builder.spreadParts = parts;
    job.Build();
    SpreadPlan plan;
    if (job.builder.cancelled)
        return plan;
    plan.digest = PlanDigest(job.builder.output);
    QSet<const void*> lists;
    for (const Shape* entry : std::as_const(job.builder.output))
    {
        Shape* source = job.builder.sourceOf.value(entry, nullptr);
        // Entries without a recorded source become -1, and so do those whose source is not among
        // the shapes made here.
        plan.sources.append(source ? int(made.indexOf(source)) : -1);
        // Lists that share storage have the same data address. The output keeps its entries alive
        // throughout the loop, so an address cannot be reused and counted wrongly.
        if (entry->GetType() == ShapeType_Path)
            lists.insert(static_cast<const PathShape*>(entry)->prims.list.constData());
    }
    plan.primLists = lists.size();
    return plan;
}
} // namespace

class TestCutBuilder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each function ending in _data with the test of the same name and runs that
    // test once for each row.
    void nestedRectangles_data();
    void nestedRectangles();
    void emptyDocument();
    void progressPerRun();
    void nextRunStartsWhereTheLastEnded();
    void subLayersInOrder();
    void innerFirstOnLastSubLayer_data();
    void innerFirstOnLastSubLayer();
    void singleSubLayerIsAlwaysOutput();
    void globalRepeat_data();
    void globalRepeat();
    void cancelLeavesAPartialPlan_data();
    void cancelLeavesAPartialPlan();
    void clearAndBuildAgain();
    void compactPriorities();
    void outputBounds();
    void entriesOfOneFormShareTheirPrimitives_data();
    void entriesOfOneFormShareTheirPrimitives();
    void samePlanOnOneThreadAndOnMany_data();
    void samePlanOnOneThreadAndOnMany();
};

void TestCutBuilder::nestedRectangles_data()
{
    QTest::addColumn<quint32>("options");
    QTest::addColumn<bool>("innerFirst");
    QTest::newRow("optimised, inner first") << (kOptimize | kInnerFirst) << true;
    // The containment edges alone keep the inner one first.
    QTest::newRow("not optimised, inner first") << kInnerFirst << true;
    // With no option set, the entries keep the order in which the shapes were listed: outer, then
    // inner.
    QTest::newRow("neither") << quint32(0) << false;
}

void TestCutBuilder::nestedRectangles()
{
    QFETCH(quint32, options);
    QFETCH(bool, innerFirst);
    Job job;
    CutSetting* layer = job.Layer(7);
    // Listed first on purpose: inner first can then come only from the planner and not from the
    // list order.
    PathShape* outer = job.Add(MakeSquare(0, 0, 100, layer));
    PathShape* inner = job.Add(MakeSquare(40, 40, 20, layer));
    job.builder.options = options;
    // Has to exist before Build, whose messages are checked at the end.
    MessageCapture capture(true);
    job.Build();

    QVERIFY(!job.builder.cancelled);
    QCOMPARE(job.Sources(), innerFirst ? QList<Shape*>({inner, outer}) : QList<Shape*>({outer, inner}));
    QCOMPARE(job.builder.layersUsed.size(), 1);
    // The builder's own copy of the layer. Its priority of 7 has been reduced to the rank 0, as it
    // is the only one.
    const CutSetting* copy = job.builder.layersUsed.first();
    QCOMPARE(copy->priority, 0);
    QCOMPARE(copy->SubLayerCount(), 1);
    for (const Shape* entry : job.builder.output)
    {
        QCOMPARE(entry->layer, copy);
        QCOMPARE(entry->GetType(), ShapeType_Path);
    }
    // The plan took nothing from the design: its layer keeps its priority.
    QCOMPARE(layer->priority, 7);
    QCOMPARE(outer->layer, layer);
    // The entries moved on to output, leaving null in their old slots. That keeps each entry in
    // one list, which matters because the builder frees what its lists hold.
    QVERIFY(job.builder.firstOrder.size() == 2 && !job.builder.firstOrder[0] && !job.builder.firstOrder[1]);
    QVERIFY(job.builder.planned.isEmpty());
    QVERIFY(job.builder.temporaries.isEmpty());
    QVERIFY(capture.Texts().filter(QRegularExpression("^CutBuilder took: \\d+ms$")).size() == 1);
    QVERIFY(capture.Texts().contains(QString(30, '-')));
}

void TestCutBuilder::emptyDocument()
{
    Job job;
    job.builder.options = kOptimize | kInnerFirst;
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QVERIFY(job.builder.output.isEmpty());
    QVERIFY(job.builder.layersUsed.isEmpty());
    // An empty design still counts as one run of 5000 steps, and the bar must reach the end.
    QCOMPARE(job.progress.maximum, 5000);
    QCOMPARE(job.progress.values.last(), 5000);
    QVERIFY(job.prompter.asked.isEmpty());
}

void TestCutBuilder::progressPerRun()
{
    // Ordering by layer first makes one run per layer.
    Job job;
    job.Add(MakeSquare(0, 0, 10, job.Layer(1)));
    job.Add(MakeSquare(50, 0, 10, job.Layer(2)));
    job.builder.options = kOptimize | kInnerFirst;
    job.Build();
    QCOMPARE(job.progress.ranges.size(), 1);
    QCOMPARE(job.progress.ranges[0], qMakePair(0, 10000));
    // Each run takes 5000 steps, and the second repeats the marks of the first shifted by that
    // much: 1 becomes 5001, 500 becomes 5500 and 4000 becomes 9000.
    for (int value : {0, 1, 500, 1000, 4000, 5001, 5500, 6000, 9000, 10000})
        QVERIFY2(job.progress.values.contains(value), qPrintable(QString::number(value)));
    QCOMPARE(job.progress.values.last(), 10000);
    QCOMPARE(job.progress.labels.mid(0, 4),
             QStringList({"Computing Inner/Outer shapes...", "Computing Inner/Outer shapes...",
                          "Rasterizing vectors / images...", "Optimizing cut plan..."}));
    // The dialog has to be closed by the time Build returns; closing it more than once is
    // accepted.
    QVERIFY(job.progress.closes >= 1);
}

void TestCutBuilder::nextRunStartsWhereTheLastEnded()
{
    Job job;
    CutSetting* first = job.Layer(1);
    CutSetting* second = job.Layer(2);
    PathShape* a = job.Add(MakeSquare(0, 0, 10, first));
    PathShape* far = job.Add(MakeSquare(300, 0, 10, second));
    // Listed after the far one, so keeping the list order would fail. Measured from the original
    // start at (320, 0), the far one would also win.
    PathShape* near = job.Add(MakeSquare(30, 0, 10, second));
    job.builder.options = kOptimize;
    // Started at the far one; after the first run the head is at (0, 0).
    job.Build(Point2(320, 0));
    QCOMPARE(job.Sources(), QList<Shape*>({a, near, far}));
    // The head ends on a corner of the last square cut, and the builder keeps that position.
    QCOMPARE(job.builder.position, Point2(300, 0));
}

void TestCutBuilder::subLayersInOrder()
{
    Job job;
    CutSetting* layer = job.Layer(3, {CutType_Line, CutType_Fill, CutType_Line});
    PathShape* square = job.Add(MakeSquare(0, 0, 10, layer));
    job.builder.options = kOptimize | kInnerFirst;
    job.Build();
    QCOMPARE(job.builder.output.size(), 3);
    QList<qint32> types;
    for (const Shape* entry : job.builder.output)
    {
        // The layer's three sub-layers are split over three copies, so an entry's settings can be
        // read from its layer without an index.
        QCOMPARE(entry->layer->SubLayerCount(), 1);
        types.append(entry->layer->SubLayersConst().first().type);
    }
    // Each sub-layer's entries wait for the sub-layer before.
    QCOMPARE(types, QList<qint32>({CutType_Line, CutType_Fill, CutType_Line}));
    // The fill entry is marked as a scan path, which sets it apart from the line entries on either
    // side.
    QCOMPARE(static_cast<PathShape*>(job.builder.output[1])->outputFlags & PathShape::ScanPath,
             int(PathShape::ScanPath));
    QCOMPARE(job.builder.layersUsed.size(), 3);
    // The design's layer keeps its three sub-layers, and the shape still points to that layer and
    // not to a copy.
    QCOMPARE(layer->SubLayerCount(), 3);
    QCOMPARE(square->layer, layer);
    // The copies share one design priority: all rank 0.
    for (const CutSetting* copy : job.builder.layersUsed)
        QCOMPARE(copy->priority, 0);
}

void TestCutBuilder::innerFirstOnLastSubLayer_data()
{
    QTest::addColumn<bool>("firstOutput");
    QTest::addColumn<int>("entries");
    // Both sub-layers give entries: the last one's are copies of the first's.
    QTest::newRow("both output") << true << 4;
    // Only the last gives entries: the flattened entries move to its copy.
    QTest::newRow("only the last output") << false << 2;
}

void TestCutBuilder::innerFirstOnLastSubLayer()
{
    QFETCH(bool, firstOutput);
    QFETCH(int, entries);
    Job job;
    CutSetting* layer = job.Layer(2, {CutType_Line, CutType_Line});
    // Decides how the second sub-layer gets its entries: as copies when the first is output too,
    // or by taking over the flattened ones.
    layer->SubLayers()[0].suboutput = firstOutput;
    // The head starts at the outer square's corner: by travel alone the
    // outer one would come first.
    job.Add(MakeSquare(0, 0, 100, layer));
    job.Add(MakeSquare(40, 40, 20, layer));
    job.builder.options = kOptimize | kInnerFirst;
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(job.builder.output.size(), entries);
    // Entries by their squares' sizes (a sub-layer's copies have no source
    // of their own).
    QList<float> sizes;
    for (Shape* entry : job.builder.output)
        sizes.append(entry->GetBounds().width);
    // The last sub-layer's pair comes last, the inner square first.
    QCOMPARE(sizes.mid(entries - 2), QList<float>({20.0f, 100.0f}));
    const CutSetting* lastCopy = job.builder.output.last()->layer;
    QCOMPARE(job.builder.output.at(entries - 2)->layer, lastCopy);
    // The copy remembers its place in the design's layer, 1 for the second sub-layer, although it
    // holds only one itself.
    QCOMPARE(lastCopy->subLayerIndex, 1);
}

void TestCutBuilder::singleSubLayerIsAlwaysOutput()
{
    Job job;
    CutSetting* layer = job.Layer(1);
    // Switching off the only sub-layer has no effect: the builder turns the flag back on in its
    // copy, and the design keeps the user's false.
    layer->SubLayers()[0].suboutput = false;
    job.Add(MakeSquare(0, 0, 10, layer));
    job.Build();
    QCOMPARE(job.builder.output.size(), 1);
    QVERIFY(job.builder.layersUsed.first()->SubLayersConst().first().suboutput);
    QVERIFY(!layer->SubLayersConst().first().suboutput);
}

void TestCutBuilder::globalRepeat_data()
{
    QTest::addColumn<bool>("galvo");
    QTest::addColumn<int>("byLayer");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<bool>("perLayerTrees");
    // The layer asks for 3 repeats in all rows. They survive only for the galvo driver with
    // ordering by layer on, and are cut to 1 otherwise.
    QTest::newRow("gantry") << false << 0 << 1 << true;
    QTest::newRow("galvo") << true << 0 << 3 << true;
    // With the preference at -1 the plan also ends without the ByLayer option, although the test
    // sets it before Build.
    QTest::newRow("galvo, not by layer") << true << -1 << 1 << false;
}

void TestCutBuilder::globalRepeat()
{
    QFETCH(bool, galvo);
    QFETCH(int, byLayer);
    QFETCH(int, repeat);
    QFETCH(bool, perLayerTrees);
    Job job;
    job.project.uiPrefs.Optimize_ByLayer = byLayer;
    CutSetting* layer = job.Layer(1);
    layer->globalRepeat = 3;
    job.Add(MakeSquare(0, 0, 10, layer));
    job.builder.options = kOptimize | CutBuilder::ByLayer;
    // Owned by the test. Build receives just a raw pointer, so the driver has to live until the
    // call returns.
    std::unique_ptr<Protocol> driver(galvo ? new GalvoDummy : new Protocol_Dummy);
    job.Build(Point2(), driver.get());
    QCOMPARE(job.builder.layersUsed.first()->globalRepeat, repeat);
    QCOMPARE(job.builder.TestOption(CutBuilder::ByLayer), perLayerTrees);
    QCOMPARE(layer->globalRepeat, 3);
}

void TestCutBuilder::cancelLeavesAPartialPlan_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("value");
    // Each row stops the plan in another phase: this one at progress value 1, the other two when
    // the named label appears.
    QTest::newRow("containment tree") << QString() << 1;
    QTest::newRow("rasterising") << "Rasterizing vectors / images..." << -1;
    QTest::newRow("ordering") << "Optimizing cut plan..." << -1;
}

void TestCutBuilder::cancelLeavesAPartialPlan()
{
    QFETCH(QString, label);
    QFETCH(int, value);
    Job job;
    // Two sub-layers, so that a cancelled plan may also hold copies made for the second.
    CutSetting* layer = job.Layer(1, {CutType_Line, CutType_Line});
    for (int i = 0; i < 4; ++i)
        job.Add(MakeSquare(float(i * 20), 0, 10, layer));
    job.builder.options = kOptimize | kInnerFirst;
    job.progress.cancelAtLabel = label;
    job.progress.cancelAtValue = value;
    job.Build();
    QVERIFY(job.builder.cancelled);
    QVERIFY(job.progress.closes >= 1);
    // Every entry made so far is still held by the plan (the sanitiser
    // sees Clear free them all).
    qsizetype held = 0;
    // A cancelled plan can have its entries spread over these three lists, and slots whose entry
    // has moved on are null, so they are skipped in the count.
    for (const QList<Shape*>* list : {&job.builder.output, &job.builder.planned, &job.builder.firstOrder})
        for (const Shape* s : *list)
            held += s ? 1 : 0;
    // The four squares give one flattened entry each before any copies are made, so fewer than
    // four would mean that entries were lost.
    QVERIFY(held >= 4);
    job.builder.Clear();
    QVERIFY(job.builder.output.isEmpty() && job.builder.layersUsed.isEmpty());
}

void TestCutBuilder::clearAndBuildAgain()
{
    Job job;
    CutSetting* layer = job.Layer(1);
    job.Add(MakeSquare(0, 0, 10, layer));
    job.Add(MakeSquare(20, 0, 10, layer));
    job.builder.options = kOptimize;
    job.Build();
    QCOMPARE(job.builder.output.size(), 2);
    job.builder.Clear();
    // Layers and copies remembered from the first plan must be gone, or the second would reuse
    // copies that Clear has freed.
    QVERIFY(job.builder.sourceLayers.isEmpty() && job.builder.layerCopies.isEmpty());
    job.Build();
    QCOMPARE(job.builder.output.size(), 2);
    // One and not two: the copy of the first plan does not linger beside the new one.
    QCOMPARE(job.builder.layersUsed.size(), 1);
}

void TestCutBuilder::compactPriorities()
{
    CutBuilder builder;
    // The distinct priorities in rising order are 3, 7 and 12, which become 0, 1 and 2. Both 7s
    // get rank 1, and the list keeps its order. The release calls hand the layers over to the
    // builder.
    for (qint32 p : {7, 3, 7, 12})
        builder.layersUsed.append(MakeLayer(p).release());
    builder.CompactPriorities();
    QList<qint32> ranks;
    for (const CutSetting* copy : builder.layersUsed)
        ranks.append(copy->priority);
    QCOMPARE(ranks, QList<qint32>({1, 0, 1, 2}));
}

void TestCutBuilder::outputBounds()
{
    CutBuilder builder;
    // Starts with other values, so that an empty output has to reset the rectangle and cannot
    // merely leave it alone.
    Rect2 bounds(1, 2, 3, 4);
    QCOMPARE(builder.GetOutputBounds(bounds), Rect2(0, 0, 0, 0));
    builder.output.append(MakeSquare(10, 10, 5));
    builder.output.append(MakeSquare(-5, 20, 5));
    // The squares cover x from -5 to 15 and y from 10 to 25, hence a width of 20 and a height of
    // 15.
    QCOMPARE(builder.GetOutputBounds(bounds), Rect2(-5, 10, 20, 15));
}

void TestCutBuilder::entriesOfOneFormShareTheirPrimitives_data()
{
    QTest::addColumn<float>("kerf");
    QTest::newRow("as planned") << 0.0f;
    // The offset builds new outlines after planning, so sharing set up earlier is lost and has to
    // be made again.
    QTest::newRow("remade by the kerf offset") << 0.1f;
}

// Squares planned apart end as entries of one form, whether the finishing
// left them as planned or remade them: they hold one list of primitives.
void TestCutBuilder::entriesOfOneFormShareTheirPrimitives()
{
    QFETCH(float, kerf);
    Job job;
    CutSetting* layer = job.Layer(1);
    layer->SubLayers()[0].kerf = kerf;
    // Same size and layer, different places: sharing works only if an entry's position is kept
    // outside its primitives.
    for (int i = 0; i < 3; ++i)
        job.Add(MakeSquare(float(i) * 30, 0, 10, layer));
    job.builder.options = kOptimize;
    job.Build();
    QCOMPARE(job.builder.output.size(), 3);
    const auto* first = static_cast<const PathShape*>(job.builder.output.first());
    // A square has at least four sides. Without this check, empty lists could pass the comparisons
    // below.
    QVERIFY(first->PrimCount() >= 4);
    for (const Shape* entry : job.builder.output)
    {
        const auto* path = static_cast<const PathShape*>(entry);
        QCOMPARE(path->PrimCount(), first->PrimCount());
        // Equal contents are not enough here; the entries must use the very same storage.
        QVERIFY(path->prims.list.isSharedWith(first->prims.list));
    }
}

void TestCutBuilder::samePlanOnOneThreadAndOnMany_data()
{
    QTest::addColumn<int>("design");
    QTest::newRow("nested shapes") << 0;
    QTest::newRow("in one outline") << int(Framed);
    QTest::newRow("groups and an array") << int(Grouped);
    QTest::newRow("shapes listed twice") << int(Twice | Framed);
    QTest::newRow("tabs placed while flattening") << int(Tabs);
    QTest::newRow("line and fill sub-layers") << int(Filled);
    QTest::newRow("backlash, entries and corners") << int(Backlash | Framed);
    QTest::newRow("all of them") << int(Framed | Grouped | Twice | Tabs | Filled | Backlash);
}

// The passes spread over threads give the plan of the one-thread road, move
// for move, with the same design shapes behind the entries.
void TestCutBuilder::samePlanOnOneThreadAndOnMany()
{
    QFETCH(int, design);
    const SpreadPlan alone = PlanSpread(design, 1);
    // The grid alone gives 240 outer and 80 inner shapes. The limit also catches a cancelled run,
    // whose empty result would otherwise equal another empty one.
    QVERIFY(alone.sources.size() > 300);
    for (const size_t parts : {size_t(3), size_t(8)})
    {
        const SpreadPlan spread = PlanSpread(design, parts);
        // Compared before the digest, because a difference here names the entry that moved, while
        // the digest only tells that something differs.
        QCOMPARE(spread.sources, alone.sources);
        // Compared as hexadecimal text, so that a failure prints both digests in a readable form.
        QCOMPARE(QString::number(spread.digest, 16), QString::number(alone.digest, 16));
        QCOMPARE(spread.primLists, alone.primLists);
    }
}

QTEST_GUILESS_MAIN(TestCutBuilder)
#include "tst_cutbuilder.moc"
