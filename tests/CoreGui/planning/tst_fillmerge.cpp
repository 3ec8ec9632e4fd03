#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PlanJob.h"

#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{
// The burn spans (sorted by start) of the scan line of a scan record that
// lies nearest to world y.
QList<QPair<float, float>> SpansAt(const PathShape& record, float y)
{
    float nearest = 1e9f;
    for (qsizetype i = 0; i < record.PrimCount(); ++i)
    {
        const PathVertex& a = record.Vertex(record.Prim(i).start);
        if (std::fabs(a.y - y) < std::fabs(nearest - y))
            nearest = a.y;
    }
    QList<QPair<float, float>> spans;
    for (qsizetype i = 0; i < record.PrimCount(); ++i)
    {
        const PathPrim& prim = record.Prim(i);
        const PathVertex& a = record.Vertex(prim.start);
        const PathVertex& b = record.Vertex(prim.end);
        if (prim.start != prim.end && a.y == nearest && b.y == nearest)
            spans.append({std::min(a.x, b.x), std::max(a.x, b.x)});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// Whether the record burns each of its areas (told apart by the spans of its
// middle line) before the next, as flood fills do, rather than line by line.
bool ByRegion(const PathShape& record, const QList<QPair<float, float>>& areas)
{
    int last = -1;
    QSet<int> done;
    for (qsizetype i = 0; i < record.PrimCount(); ++i)
    {
        const PathPrim& prim = record.Prim(i);
        if (prim.start == prim.end)
            continue;
        const float x = record.Vertex(prim.start).x;
        int area = 0;
        while (area < areas.size() && x > areas[area].second + 0.5f)
            ++area;
        if (area != last)
        {
            if (done.contains(area))
                return false;
            done.insert(last);
            last = area;
        }
    }
    return true;
}

// What the merged fill contours became once rasterised, sorted: for each
// scan record the number of spans on its middle line, negated when it burns
// several areas region by region (a flood group); 0 for line paths.
QList<int> Shapes(const CutBuilder& builder)
{
    QList<int> counts;
    for (Shape* entry : builder.output)
    {
        auto* path = entry->GetType() == ShapeType_Path ? static_cast<PathShape*>(entry) : nullptr;
        if (!path || !(path->outputFlags & PathShape::ScanPath))
        {
            counts.append(0);
            continue;
        }
        const QList<QPair<float, float>> spans = SpansAt(*path, path->GetBounds().Center().y);
        const int n = int(spans.size());
        counts.append(n > 1 && ByRegion(*path, spans) ? -n : n);
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

CutSetting* FillLayer(PlanJob& job, qint32 priority, qint32 scanOpt, bool flood)
{
    CutSetting* layer = job.Layer(priority, {CutType_Fill});
    CutSubLayer& sub = layer->SubLayers().first();
    sub.scanOpt = scanOpt;
    sub.floodFill = flood;
    return layer;
}

// A ring (outline with a hole) with an island in the hole.
void AddRingWithIsland(PlanJob& job, CutSetting* layer)
{
    job.Add(MakeSquare(0, 0, 100, layer));
    job.Add(MakeSquare(20, 20, 60, layer));
    job.Add(MakeSquare(40, 40, 20, layer));
}

GroupShape* DesignGroup(PlanJob& job, const QList<PathShape*>& members)
{
    auto* group = new GroupShape;
    for (PathShape* m : members)
        group->AddChild(m, true);
    return job.Add(group);
}
} // namespace

class TestFillMerge : public QObject
{
    Q_OBJECT

private slots:
    void floodFillJoinsHoles_data();
    void floodFillJoinsHoles();
    void nestsBecomeOnePath();
    void mergeAll();
    void byGroup_data();
    void byGroup();
    void parentOnAnotherLayer();
    void treeCopyIsDeep();
};

void TestFillMerge::floodFillJoinsHoles_data()
{
    QTest::addColumn<qint32>("byLayer");
    QTest::addColumn<qint32>("scanOpt");
    QTest::addColumn<QList<int>>("expected");
    // The hole travels with its outline (two spans through it, burnt once);
    // the island (depth 2) stays apart.
    QTest::newRow("individual") << 0 << 0 << QList<int>{1, 2};
    QTest::newRow("individual, one tree for all layers") << -1 << 0 << QList<int>{1, 2};
    // Merge all with flood fill gathers them in one group instead: one record.
    QTest::newRow("merge all: one group of both") << 0 << 2 << QList<int>{3};
}

void TestFillMerge::floodFillJoinsHoles()
{
    QFETCH(qint32, byLayer);
    QFETCH(qint32, scanOpt);
    QFETCH(QList<int>, expected);
    PlanJob job;
    job.project.uiPrefs.Optimize_ByLayer = byLayer;
    AddRingWithIsland(job, FillLayer(job, 1, scanOpt, true));
    job.Build();
    QVERIFY(!job.builder.cancelled);
    QCOMPARE(Shapes(job.builder), expected);
    // The line through the hole burns the ring's two sides and the island.
    QList<QPair<float, float>> spans;
    for (Shape* entry : job.builder.output)
        spans += SpansAt(*static_cast<PathShape*>(entry), 50.0f);
    std::sort(spans.begin(), spans.end());
    QCOMPARE(spans.size(), 3);
    const float starts[3] = {0.0f, 40.0f, 80.0f};
    for (int i = 0; i < 3; ++i)
    {
        QVERIFY(std::fabs(spans[i].first - starts[i]) < 0.01f);
        QVERIFY(std::fabs(spans[i].second - starts[i] - 20.0f) < 0.01f);
    }
}

void TestFillMerge::nestsBecomeOnePath()
{
    PlanJob job;
    CutSetting* layer = FillLayer(job, 1, 0, false);
    job.Add(MakePolygon(Point2(0, 0), 30, 32, layer));
    job.Add(MakePolygon(Point2(0, 0), 20, 32, layer));
    job.Add(MakePolygon(Point2(0, 0), 10, 32, layer));
    // A separate circle keeps its own path.
    job.Add(MakePolygon(Point2(100, 0), 10, 32, layer));
    job.Build();
    QCOMPARE(Shapes(job.builder), QList<int>({1, 3}));
    // The nest's path is its outermost outline with the others inside.
    for (Shape* entry : job.builder.output)
        if (SpansAt(*static_cast<PathShape*>(entry), 0.0f).size() == 3)
            QVERIFY(std::fabs(entry->GetBounds().width - 60.0f) < 0.1f);
}

void TestFillMerge::mergeAll()
{
    PlanJob job;
    CutSetting* layer = FillLayer(job, 1, 2, false);
    job.Add(MakeSquare(0, 0, 10, layer));
    job.Add(MakeSquare(20, 0, 10, layer));
    job.Add(MakeSquare(40, 0, 10, layer));
    // Lines of another layer stay.
    job.Add(MakeSquare(60, 0, 10, job.Layer(2)));
    job.Build();
    QCOMPARE(Shapes(job.builder), QList<int>({0, 3}));
}

void TestFillMerge::byGroup_data()
{
    QTest::addColumn<bool>("flood");
    QTest::addColumn<QList<int>>("expected");
    // Two groups of two squares, and one square on its own: joined into one
    // path a group, or a flood group burnt square by square.
    QTest::newRow("joined") << false << QList<int>{1, 2, 2};
    QTest::newRow("flood fill: grouped") << true << QList<int>{-2, -2, 1};
}

void TestFillMerge::byGroup()
{
    QFETCH(bool, flood);
    QFETCH(QList<int>, expected);
    PlanJob job;
    CutSetting* layer = FillLayer(job, 1, 1, flood);
    DesignGroup(job, {MakeSquare(0, 0, 10, layer), MakeSquare(20, 0, 10, layer)});
    DesignGroup(job, {MakeSquare(0, 50, 10, layer), MakeSquare(20, 50, 10, layer)});
    job.Add(MakeSquare(100, 0, 10, layer));
    job.Build();
    QCOMPARE(Shapes(job.builder), expected);
}

void TestFillMerge::parentOnAnotherLayer()
{
    PlanJob job;
    // One containment tree over all layers.
    job.project.uiPrefs.Optimize_ByLayer = -1;
    job.Add(MakeSquare(0, 0, 100, FillLayer(job, 1, 0, false)));
    job.Add(MakeSquare(20, 20, 20, FillLayer(job, 2, 0, false)));
    job.Build();
    QCOMPARE(Shapes(job.builder), QList<int>({1, 1}));
}

void TestFillMerge::treeCopyIsDeep()
{
    std::unique_ptr<PathShape> outer(MakeSquare(0, 0, 100));
    std::unique_ptr<PathShape> inner(MakeSquare(10, 10, 10));
    auto layer = MakeLayer(1);
    outer->layer = inner->layer = layer.get();
    PathTree fresh;
    fresh.logTiming = false;
    fresh.Build({outer.get(), inner.get()}, false, true, false);
    PathTree copy(fresh);
    QCOMPARE(copy.nodes.size(), fresh.nodes.size());
    PathTreeNode* copiedInner = copy.NodeOfShape().value(inner.get());
    PathTreeNode* copiedOuter = copy.NodeOfShape().value(outer.get());
    QVERIFY(copiedInner && copiedOuter);
    QVERIFY(copiedInner != fresh.NodeOfShape().value(inner.get()));
    QCOMPARE(copiedInner->parent, copiedOuter);
    QCOMPARE(copiedOuter->children, QList<PathTreeNode*>{copiedInner});
    QCOMPARE(copiedInner->depth, 1);
    // Taking a node out of the copy leaves the original whole.
    QVERIFY(copy.RemoveShape(inner.get()));
    QCOMPARE(fresh.NodeOfShape().value(outer.get())->children.size(), 1);
    QCOMPARE(fresh.NodeOfShape().value(inner.get())->parent, fresh.NodeOfShape().value(outer.get()));
}

QTEST_GUILESS_MAIN(TestFillMerge)
#include "tst_fillmerge.moc"
