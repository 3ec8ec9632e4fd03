#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/PathTree.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/PlanJob.h"

#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{
// The contours of a path: one per closed chain of primitives.
int ContourCount(const Shape* shape)
{
    if (!shape || shape->GetType() != ShapeType_Path)
        return 0;
    QList<Shape*> parts;
    static_cast<const PathShape*>(shape)->SplitSubpaths(parts);
    const int n = int(parts.size());
    qDeleteAll(parts);
    return n;
}

// The contour counts of the output's paths, sorted, with groups as the
// negated number of their children.
QList<int> Shapes(const CutBuilder& builder)
{
    QList<int> counts;
    for (const Shape* entry : builder.output)
    {
        if (entry->GetType() == ShapeType_Group)
            counts.append(-static_cast<const GroupShape*>(entry)->ChildCount());
        else
            counts.append(ContourCount(entry));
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
    // The hole travels with its outline; the island (depth 2) stays apart.
    QTest::newRow("individual") << 0 << 0 << QList<int>{1, 2};
    QTest::newRow("individual, one tree for all layers") << -1 << 0 << QList<int>{1, 2};
    // Merge all with flood fill gathers them in one group instead.
    QTest::newRow("merge all: one group of both") << 0 << 2 << QList<int>{-2};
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
    if (scanOpt == 2)
    {
        auto* group = static_cast<GroupShape*>(job.builder.output.first());
        QList<int> children;
        for (Shape* child : group->Children())
            children.append(ContourCount(child));
        std::sort(children.begin(), children.end());
        QCOMPARE(children, QList<int>({1, 2}));
        QCOMPARE(group->layer, job.builder.output.first()->layer);
        QVERIFY(group->layer != nullptr);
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
    for (const Shape* entry : job.builder.output)
        if (ContourCount(entry) == 3)
            QVERIFY(std::fabs(const_cast<Shape*>(entry)->GetBounds().width - 60.0f) < 1e-3f);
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
    QCOMPARE(Shapes(job.builder), QList<int>({1, 3}));
}

void TestFillMerge::byGroup_data()
{
    QTest::addColumn<bool>("flood");
    QTest::addColumn<QList<int>>("expected");
    // Two groups of two squares, and one square on its own.
    QTest::newRow("joined") << false << QList<int>{1, 2, 2};
    QTest::newRow("flood fill: grouped") << true << QList<int>{-2, -2, -1};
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
    PathTreeNode* copiedInner = copy.nodeOfShape.value(inner.get());
    PathTreeNode* copiedOuter = copy.nodeOfShape.value(outer.get());
    QVERIFY(copiedInner && copiedOuter);
    QVERIFY(copiedInner != fresh.nodeOfShape.value(inner.get()));
    QCOMPARE(copiedInner->parent, copiedOuter);
    QCOMPARE(copiedOuter->children, QList<PathTreeNode*>{copiedInner});
    QCOMPARE(copiedInner->depth, 1);
    // Taking a node out of the copy leaves the original whole.
    QVERIFY(copy.RemoveShape(inner.get()));
    QCOMPARE(fresh.nodeOfShape.value(outer.get())->children.size(), 1);
    QCOMPARE(fresh.nodeOfShape.value(inner.get())->parent, fresh.nodeOfShape.value(outer.get()));
}

QTEST_GUILESS_MAIN(TestFillMerge)
#include "tst_fillmerge.moc"
