#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/planning/CutDependencyGraph.h"
#include "CoreGui/planning/OrderPlan.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FeedbackFakes.h"
#include "support/PlanFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Output paths for the passes, with the tree and graph the score pass reads.
struct Scene
{
    Scene() { layer->needsNesting = true; }

    PathShape* Add(PathShape* path)
    {
        if (!path->layer)
            path->layer = layer.get();
        owned.emplace_back(path);
        paths.append(path);
        return path;
    }
    QList<Shape*> Items() const { return QList<Shape*>(paths.cbegin(), paths.cend()); }
    // Every path a node; the containment tree over all of them.
    void Prepare()
    {
        for (PathShape* p : std::as_const(paths))
            graph.AddNode(p, DependencyNode::Kind_Shape);
        tree.Build(Items(), false, true, false);
        graph.ResetReady();
    }
    // A score-pass plan over the scene on a 600 x 400 work area.
    std::unique_ptr<OrderPlan> Plan(quint32 options, const Point2& from = Point2())
    {
        auto plan = std::make_unique<OrderPlan>();
        plan->workArea = Point2(600, 400);
        plan->items = Items();
        plan->graph = &graph;
        plan->tree = &tree;
        plan->options = options;
        plan->position = from;
        plan->AddPass(ByScore);
        return plan;
    }
    // Runs the score pass and answers the paths in cutting order.
    QList<PathShape*> Score(quint32 options, const Point2& from = Point2())
    {
        const std::unique_ptr<OrderPlan> run = Plan(options, from);
        OrderPlan& plan = *run;
        plan.Run();
        end = plan.position;
        QList<PathShape*> order;
        for (Shape* s : std::as_const(plan.items))
            order.append(static_cast<PathShape*>(s));
        return order;
    }
    int IndexOf(const PathShape* p) const { return int(paths.indexOf(const_cast<PathShape*>(p))); }

    std::unique_ptr<CutSetting> layer = MakeLayer(1);
    std::vector<std::unique_ptr<PathShape>> owned;
    QList<PathShape*> paths;
    PathTree tree;
    CutDependencyGraph graph;
    Point2 end;
};

// Shapes with a layer and a cut order, for the key passes.
struct Keyed
{
    Keyed(const QList<qint32>& priorities, const QList<qint32>& cutOrders = {})
    {
        for (qsizetype i = 0; i < priorities.size(); ++i)
        {
            if (!layers.contains(priorities[i]))
                layers.insert(priorities[i], std::shared_ptr<CutSetting>(MakeLayer(priorities[i]).release()));
            auto* s = MakeSquare(float(i * 20), 0, 10, layers.value(priorities[i]).get());
            s->cutOrder = i < cutOrders.size() ? cutOrders[i] : 0;
            s->loadIndex = qint32(i); // names the shape in the checks
            shapes.emplace_back(s);
            items.append(s);
        }
    }
    QList<int> Names(const QList<Shape*>& list) const
    {
        QList<int> names;
        for (const Shape* s : list)
            names.append(s->loadIndex);
        return names;
    }
    QMap<qint32, std::shared_ptr<CutSetting>> layers;
    std::vector<std::unique_ptr<PathShape>> shapes;
    QList<Shape*> items;
};

QString WalkText(const PathShape* path)
{
    QStringList items;
    for (const Point2& p : WalkPath(path))
        items.append(PointText(p));
    return items.join(' ');
}

// What a plan cuts, in order: each path's place in the scene and its walk.
QStringList CutOrder(const Scene& scene, const OrderPlan& plan)
{
    QStringList cut;
    for (Shape* s : std::as_const(plan.items))
    {
        auto* p = static_cast<PathShape*>(s);
        cut.append(QString::number(scene.IndexOf(p)) + ": " + WalkText(p));
    }
    return cut;
}

// A reproducible design for comparing the two score searches: rectangles,
// many-sided polygons (some around others), open paths, raster outputs,
// user start points, waits between shapes and through a layer copy.
void FillRandom(Scene& scene, unsigned seed, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(0, 600), y(0, 400), size(2, 40), unit(0, 1);
    for (int i = 0; i < count; ++i)
    {
        const float kind = unit(rng);
        const Point2 at(x(rng), y(rng));
        PathShape* p = nullptr;
        if (kind < 0.35f)
            p = MakeSquare(at.x, at.y, size(rng));
        else if (kind < 0.6f)
            p = MakePolygon(at, size(rng), 12 + int(unit(rng) * 20));
        else if (kind < 0.7f)
        {
            // A ring of two: the inner one first or last.
            const float r = size(rng) + 10;
            PathShape* outer = MakePolygon(at, r, 16);
            PathShape* inner = MakeSquare(at.x - r * 0.3f, at.y - r * 0.3f, r * 0.6f);
            if (unit(rng) < 0.5f)
                std::swap(outer, inner);
            scene.Add(outer);
            p = inner;
        }
        else if (kind < 0.8f)
            p = MakePolyline({at, at + Point2(size(rng), 0), at + Point2(size(rng), size(rng))}, false);
        else if (kind < 0.87f)
        {
            p = MakeSquare(at.x, at.y, size(rng));
            p->outputFlags |= PathShape::ScanPath;
        }
        else if (kind < 0.93f)
            p = MakePolygon(at, 60 + size(rng), 40); // large: rejections by bounds matter
        else
        {
            p = MakeSquare(at.x, at.y, size(rng));
            p->startVertex = int(unit(rng) * 4);
            p->direction = unit(rng) < 0.5f ? 1 : 0;
        }
        scene.Add(p);
    }
    scene.Prepare();
    const int n = int(scene.paths.size());
    // Waits point backwards in list order, so the graph has no cycle.
    for (int i = 0; i < n / 6; ++i)
    {
        const int a = 1 + int(unit(rng) * (n - 1));
        const int b = int(unit(rng) * a);
        scene.graph.AddEdge(scene.paths[a], 0, scene.paths[b], 0);
    }
    static int copyKey;
    for (int i = 0; i < 4; ++i)
        scene.graph.AddEdge(&copyKey, 1, scene.paths[int(unit(rng) * n)], 0);
    for (int i = 0; i < 4; ++i)
        scene.graph.AddEdge(scene.paths[int(unit(rng) * n)], 0, &copyKey, 1);
    scene.graph.ResetReady();
}
} // namespace

class TestOrderPlan : public QObject
{
    Q_OBJECT

private slots:
    void noPassesKeepTheOrder();
    void byLayerSortsStably();
    void byPriorityLowerFirst();
    void laterPassesStayInsideRuns();
    void byGroupFollowsTravel();
    void farPoint_data();
    void farPoint();

    void noOptionsFollowDependencies();
    void innerShapeBeforeItsOutline();
    void travelPicksNearestNext();
    void bestEntryPrefersCorners_data();
    void bestEntryPrefersCorners();
    void userStartAndDirection();
    void openPathStartingAtItsEnd();
    void rasterOutputIsNotTurned();
    void passThroughReleasesAtOnce();
    void layerCopyWaitingForNothingPasses();
    void brokenGraphStopsAndKeepsKeys();
    void cancelEndsThePass();
    void entryDirections();

    void indexedSearchMatchesPlain_data();
    void indexedSearchMatchesPlain();
    void sequenceNumbersDoNotChangeTheOrder_data();
    void sequenceNumbersDoNotChangeTheOrder();
};

void TestOrderPlan::noPassesKeepTheOrder()
{
    Keyed k({3, 1, 2});
    OrderPlan plan;
    plan.items = k.items;
    plan.Run();
    QCOMPARE(k.Names(plan.items), QList<int>({0, 1, 2}));
    for (const Shape* s : plan.items)
        QCOMPARE(s->sortKey, 0);
}

void TestOrderPlan::byLayerSortsStably()
{
    Keyed k({5, 1, 3, 1, 5, 3});
    OrderPlan plan;
    plan.items = k.items;
    plan.AddPass(ByLayer);
    plan.AddPass(ByLayer); // once only
    QCOMPARE(plan.passes.size(), 1);
    plan.Run();
    QCOMPARE(k.Names(plan.items), QList<int>({1, 3, 2, 5, 0, 4}));
    QList<qint32> keys;
    for (const Shape* s : plan.items)
        keys.append(s->sortKey);
    QCOMPARE(keys, QList<qint32>({0, 0, 1, 1, 2, 2}));
}

void TestOrderPlan::byPriorityLowerFirst()
{
    Keyed k({1, 1, 1, 1}, {2, -5, 0, -5});
    OrderPlan plan;
    plan.items = k.items;
    plan.AddPass(ByPriority);
    plan.Run();
    QCOMPARE(k.Names(plan.items), QList<int>({1, 3, 2, 0}));
}

void TestOrderPlan::laterPassesStayInsideRuns()
{
    // Layer first, then priority inside each layer: a low priority on the
    // later layer never jumps ahead of the earlier layer.
    Keyed k({2, 1, 2, 1}, {0, 5, -1, 1});
    OrderPlan plan;
    plan.items = k.items;
    plan.AddPass(ByLayer);
    plan.AddPass(ByPriority);
    plan.Run();
    QCOMPARE(k.Names(plan.items), QList<int>({3, 1, 2, 0}));
    // Keys stay inside each run's own index range.
    QList<qint32> keys;
    for (const Shape* s : plan.items)
        keys.append(s->sortKey);
    QCOMPARE(keys, QList<qint32>({0, 1, 2, 3}));
}

void TestOrderPlan::byGroupFollowsTravel()
{
    auto layer = MakeLayer(1);
    GroupShape far, near;
    far.AddChild(MakeSquare(300, 300, 10, layer.get()), true);
    far.AddChild(MakeSquare(315, 300, 10, layer.get()), true);
    near.AddChild(MakeSquare(10, 10, 10, layer.get()), true);
    std::vector<std::unique_ptr<PathShape>> outputs;
    QHash<AddressKey<const Shape>, Shape*> sources;
    QList<Shape*> items;
    auto output = [&](Shape* source, float x)
    {
        auto* p = MakeSquare(x, 0, 1, layer.get());
        outputs.emplace_back(p);
        if (source)
            sources.insert(p, source);
        items.append(p);
        return p;
    };
    Shape* f1 = output(far.FirstChild(), 0);
    Shape* loose = output(nullptr, 1);
    Shape* n1 = output(near.FirstChild(), 2);
    Shape* f2 = output(far.LastChild(), 3);

    OrderPlan plan;
    plan.workArea = Point2(400, 300);
    plan.items = items;
    plan.sources = &sources;
    plan.options = OrderPlan::ReduceTravel;
    plan.AddPass(ByGroup);
    plan.Run();
    // Nearest group from (0, 0), then the loose shapes at the work-area
    // centre, then the far group with its members in their order.
    QCOMPARE(plan.items, QList<Shape*>({n1, loose, f1, f2}));
    QCOMPARE(plan.position, far.GetBounds().Center());
}

void TestOrderPlan::farPoint_data()
{
    QTest::addColumn<Point2>("direction");
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<Point2>("far");
    QTest::newRow("to the right") << Point2(1, 0) << false << Point2(600, 150);
    QTest::newRow("up") << Point2(0, 1) << false << Point2(200, 450);
    QTest::newRow("to the right, X mirrored") << Point2(1, 0) << true << Point2(-200, 150);
}

void TestOrderPlan::farPoint()
{
    QFETCH(Point2, direction);
    QFETCH(bool, mirrorX);
    QFETCH(Point2, far);
    DeviceRecord device;
    device.mirrorX = mirrorX;
    SetCurrentDevice(&device);
    OrderPlan plan;
    plan.workArea = Point2(400, 300);
    plan.direction = direction;
    plan.options = OrderPlan::ByDirection;
    plan.position = Point2(1, 2);
    plan.Run();
    SetCurrentDevice(nullptr);
    QCOMPARE(plan.farPoint, far);
    QCOMPARE(plan.mirroredDirection, mirrorX ? Point2(-direction.x, direction.y) : direction);
    // Ordering by direction starts from there.
    QCOMPARE(plan.position, far);
}

void TestOrderPlan::noOptionsFollowDependencies()
{
    Scene scene;
    PathShape* a = scene.Add(MakeSquare(0, 0, 10));
    PathShape* b = scene.Add(MakeSquare(100, 0, 10));
    PathShape* c = scene.Add(MakeSquare(50, 0, 10));
    scene.Prepare();
    scene.graph.AddEdge(a, 0, b, 0); // a waits for b
    scene.graph.ResetReady();
    QCOMPARE(scene.Score(0), QList<PathShape*>({b, a, c}));
    QCOMPARE(scene.graph.NodeCount(), 0);
    QList<qint32> keys;
    for (const PathShape* p : {b, a, c})
        keys.append(p->sortKey);
    QCOMPARE(keys, QList<qint32>({0, 1, 2}));
}

void TestOrderPlan::innerShapeBeforeItsOutline()
{
    Scene scene;
    PathShape* square = scene.Add(MakeSquare(0, 0, 40));
    PathShape* circle = scene.Add(MakePolygon(Point2(20, 20), 5, 24));
    scene.Prepare();
    QCOMPARE(scene.Score(OrderPlan::InnerToOuter), QList<PathShape*>({circle, square}));
    // The cut inner shape is gone from the tree.
    QVERIFY(!scene.tree.NodeOfShape().contains(circle));

    Scene plain;
    PathShape* s2 = plain.Add(MakeSquare(0, 0, 40));
    PathShape* c2 = plain.Add(MakePolygon(Point2(20, 20), 5, 24));
    plain.Prepare();
    QCOMPARE(plain.Score(0), QList<PathShape*>({s2, c2}));
}

void TestOrderPlan::travelPicksNearestNext()
{
    Scene scene;
    PathShape* far = scene.Add(MakeSquare(200, 0, 10));
    PathShape* near = scene.Add(MakeSquare(20, 0, 10));
    PathShape* middle = scene.Add(MakeSquare(60, 0, 10));
    scene.Prepare();
    QCOMPARE(scene.Score(OrderPlan::ReduceTravel), QList<PathShape*>({near, middle, far}));
    // The head ends where the last path ends: its start, closed.
    QCOMPARE(scene.end, Point2(200, 0));
}

void TestOrderPlan::bestEntryPrefersCorners_data()
{
    QTest::addColumn<quint32>("options");
    QTest::addColumn<Point2>("entry");
    constexpr quint32 search = OrderPlan::ReduceTravel | OrderPlan::OptimalEntryPoint;
    QTest::newRow("nearest vertex") << search << Point2(5, 0);
    QTest::newRow("corners") << (search | OrderPlan::ChooseCorners) << Point2(10, 0);
    QTest::newRow("no search") << quint32(OrderPlan::ReduceTravel) << Point2(5, 0);
}

void TestOrderPlan::bestEntryPrefersCorners()
{
    QFETCH(quint32, options);
    QFETCH(Point2, entry);
    // A square whose first primitive starts halfway along its bottom edge.
    Scene scene;
    PathShape* square = scene.Add(MakePolyline({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true));
    scene.Prepare();
    scene.Score(options, Point2(5, -1));
    const QList<Point2> walk = WalkPath(square);
    QCOMPARE(walk.first(), entry);
    QCOMPARE(walk.last(), entry);
    QCOMPARE(square->PrimCount(), 5);
}

void TestOrderPlan::userStartAndDirection()
{
    Scene scene;
    PathShape* square = scene.Add(MakeSquare(0, 0, 10));
    square->startVertex = 2; // (10, 10)
    square->direction = 1;
    scene.Prepare();
    constexpr quint32 all = OrderPlan::ReduceTravel | OrderPlan::OptimalEntryPoint |
                            OrderPlan::ChooseCorners | OrderPlan::AllowReverse;
    // The head stands next to another corner: the user's start still wins.
    scene.Score(all, Point2(-1, -1));
    QCOMPARE(WalkPath(square), QList<Point2>({{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}}));
}

void TestOrderPlan::openPathStartingAtItsEnd()
{
    Scene scene;
    PathShape* open = scene.Add(MakePolyline({{0, 0}, {10, 0}, {10, 10}}, false));
    open->startVertex = 2;
    scene.Prepare();
    scene.Score(OrderPlan::ReduceTravel);
    QCOMPARE(WalkPath(open), QList<Point2>({{10, 10}, {10, 0}, {0, 0}}));
}

void TestOrderPlan::rasterOutputIsNotTurned()
{
    Scene scene;
    PathShape* scan = scene.Add(MakePolyline({{0, 0}, {50, 0}, {50, 1}, {0, 1}}, false));
    scan->outputFlags |= PathShape::ScanPath;
    scene.Prepare();
    // The end is nearer, yet a raster output is cut as it stands.
    scene.Score(OrderPlan::ReduceTravel | OrderPlan::AllowReverse, Point2(0, 2));
    QCOMPARE(WalkPath(scan).first(), Point2(0, 0));
}

void TestOrderPlan::passThroughReleasesAtOnce()
{
    Scene scene;
    PathShape* x = scene.Add(MakeSquare(100, 0, 10));
    PathShape* y = scene.Add(MakeSquare(0, 0, 10));
    scene.Prepare();
    int copy = 0;
    scene.graph.AddEdge(&copy, 1, x, 0); // the copy waits for x
    scene.graph.AddEdge(y, 0, &copy, 1); // y waits for the copy
    scene.graph.ResetReady();
    // y is nearer but waits; cutting x releases it through the copy.
    QCOMPARE(scene.Score(OrderPlan::ReduceTravel), QList<PathShape*>({x, y}));
    QVERIFY(scene.graph.FindNode(&copy) == nullptr);
}

void TestOrderPlan::layerCopyWaitingForNothingPasses()
{
    // A lower sub-layer without entries in the run: its copy waits for
    // nothing and must not hold back the entries behind it.
    Scene scene;
    PathShape* y = scene.Add(MakeSquare(0, 0, 10));
    scene.Prepare();
    int copy = 0;
    scene.graph.AddEdge(y, 0, &copy, 1);
    scene.graph.ResetReady();
    MessageCapture capture(true);
    QCOMPARE(scene.Score(OrderPlan::ReduceTravel), QList<PathShape*>({y}));
    QCOMPARE(y->sortKey, 0);
    QVERIFY(!capture.Texts().join('\n').contains("Nothing removed"));
}

void TestOrderPlan::brokenGraphStopsAndKeepsKeys()
{
    Scene scene;
    PathShape* a = scene.Add(MakeSquare(0, 0, 10));
    PathShape* b = scene.Add(MakeSquare(20, 0, 10));
    scene.Prepare();
    int outsider = 0;
    scene.graph.AddEdge(a, 0, &outsider, 0); // waits for a shape of another run
    scene.graph.ResetReady();
    MessageCapture capture(true);
    QCOMPARE(scene.Score(OrderPlan::ReduceTravel), QList<PathShape*>({a, b}));
    QCOMPARE(b->sortKey, 0);
    QCOMPARE(a->sortKey, 0); // unplaced: kept the key it came with
    QVERIFY(capture.Texts().contains("Nothing removed - this is bad (broken dependency graph)"));
}

void TestOrderPlan::cancelEndsThePass()
{
    Scene scene;
    for (int i = 0; i < 5; ++i)
        scene.Add(MakeSquare(float(i * 20), 0, 10));
    scene.Prepare();
    RecordingProgress progress;
    progress.cancelled = true;
    const std::unique_ptr<OrderPlan> plan = scene.Plan(OrderPlan::ReduceTravel);
    plan->progress = &progress;
    plan->Run();
    QVERIFY(progress.polls > 0);
    // Nothing was placed: every node is still there.
    QCOMPARE(scene.graph.NodeCount(), 5);
}

void TestOrderPlan::entryDirections()
{
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    Point2 forward, back;
    // From (10, 0): (10, 10) is straight above, so the first end at least
    // 2 mm away on both axes is (0, 10); backwards (0, 0) is level with it,
    // so the path arrives from (0, 10).
    OrderPlan::EntryDirections(square.get(), 1, forward, back);
    QCOMPARE(forward, Point2(-1, 1));
    QCOMPARE(back, Point2(1, -1));
    // A diagonal first move.
    std::unique_ptr<PathShape> diamond(MakePolyline({{0, 0}, {5, 5}, {10, 0}, {5, -5}}, true));
    OrderPlan::EntryDirections(diamond.get(), 0, forward, back);
    QCOMPARE(forward, Point2(1, 1));
    QCOMPARE(back, Point2(-1, 1));
}

void TestOrderPlan::indexedSearchMatchesPlain_data()
{
    QTest::addColumn<quint32>("options");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<bool>("withDirection");
    // The indexed search's set-up spread over threads; the plain one stays
    // on one.
    QTest::addColumn<int>("parts");
    const QList<QPair<const char*, quint32>> sets = {
        {"travel", 0x8},
        {"travel, inner first", 0x9},
        {"travel, reverse", 0x108},
        {"travel, reverse, inner first", 0x109},
        {"travel, best entry", 0x48},
        {"travel, best entry, corners", 0xC8},
        {"hide backlash", 0x1D8},
        {"hide backlash, direction changes", 0x1F8},
        {"direction changes", 0x28},
        {"direction changes, reverse", 0x128},
        {"everything", 0x1FD},
        {"by direction", 0x4},
        {"by direction, travel", 0xC},
        {"by direction, travel, reverse", 0x10D},
        {"by direction, best entry", 0xCC},
        {"inner first only", 0x1},
        {"backlash only", 0x10},
    };
    for (const auto& [name, options] : sets)
        for (unsigned seed : {1u, 2u})
            for (int parts : {1, 3})
                QTest::addRow("%s, seed %u, %d part(s)", name, seed, parts)
                    << options << seed << (seed == 2u) << parts;
}

void TestOrderPlan::indexedSearchMatchesPlain()
{
    QFETCH(quint32, options);
    QFETCH(unsigned, seed);
    QFETCH(bool, withDirection);
    QFETCH(int, parts);
    Scene indexed, plain;
    FillRandom(indexed, seed, 160);
    FillRandom(plain, seed, 160);
    auto run = [&](Scene& scene, bool useIndex)
    {
        const std::unique_ptr<OrderPlan> plan = scene.Plan(options, Point2(30, 20));
        plan->lastDirection = withDirection ? Point2(0, 1) : Point2();
        plan->direction = Point2(-1, 0);
        plan->indexedScoreSearch = useIndex;
        plan->spreadParts = useIndex ? size_t(parts) : 1;
        plan->Run();
        // Where the head ends, and the way it last moved: the next run
        // starts from there.
        QStringList cut = CutOrder(scene, *plan);
        cut.append(QStringLiteral("head at %1, %2 moving %3, %4")
                       .arg(plan->position.x)
                       .arg(plan->position.y)
                       .arg(plan->lastDirection.x)
                       .arg(plan->lastDirection.y));
        // With inner shapes first, the cut shapes leave the containment tree.
        cut.append(QStringLiteral("tree keeps %1 nodes").arg(scene.tree.nodes.size()));
        return cut;
    };
    const QStringList fast = run(indexed, true);
    const QStringList reference = run(plain, false);
    QCOMPARE(fast.size(), reference.size());
    for (qsizetype i = 0; i < fast.size(); ++i)
        QCOMPARE(fast[i], reference[i]);
}

// The pass looks its candidates up through their sequence numbers when they
// are distinct and through a table of the shapes otherwise: the cutting order
// is the same either way.
void TestOrderPlan::sequenceNumbersDoNotChangeTheOrder_data()
{
    QTest::addColumn<QString>("numbering");
    QTest::addColumn<quint32>("options");
    for (const char* numbering : {"in list order", "backwards", "spread out", "two share one", "too large"})
        for (quint32 options : {0x9u, 0x1FDu})
            QTest::addRow("%s, options 0x%x", numbering, options) << QString(numbering) << options;
}

void TestOrderPlan::sequenceNumbersDoNotChangeTheOrder()
{
    QFETCH(QString, numbering);
    QFETCH(quint32, options);
    auto run = [&](bool numbered)
    {
        Scene scene;
        FillRandom(scene, 3, 160);
        const int n = int(scene.paths.size());
        for (int i = 0; numbered && i < n; ++i)
        {
            qint32& s = scene.paths[i]->sequenceIndex;
            if (numbering == "in list order")
                s = i;
            else if (numbering == "backwards")
                s = n - 1 - i;
            else if (numbering == "spread out")
                s = 2 * i + 1;
            else if (numbering == "two share one")
                s = i == n - 1 ? 0 : i;
            else
                s = 1000000 + i;
        }
        const std::unique_ptr<OrderPlan> plan = scene.Plan(options, Point2(30, 20));
        plan->Run();
        return CutOrder(scene, *plan);
    };
    // Unnumbered, every shape has number 0: the table of shapes.
    QCOMPARE(run(true), run(false));
}

QTEST_GUILESS_MAIN(TestOrderPlan)
#include "tst_orderplan.moc"
