/*
 * Checks the steps that create shapes and the line tool's commit, which builds its own undo
 * entries. A creating step makes its shape and sends its events in the constructor; Push then
 * hands the step to the stack, and undo and redo take the same shape out and put it back. Polygon
 * and star shapes also depend on the current device, a global that DeviceScope sets for one test.
 * The line tool tests fill a LineToolState by hand, call CommitLine as mouse moves would, and look
 * at both the path and the resulting group.
 */
#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PolygonShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/StarShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
// The current device for as long as it lives.
struct DeviceScope
{
    DeviceScope(bool mirrorX, bool mirrorY)
    {
        device.mirrorX = mirrorX;
        device.mirrorY = mirrorY;
        // The global keeps the address of a member, so this object must stay where it is while the
        // device is current.
        SetCurrentDevice(&device);
    }
    // The body runs before the member is destroyed, so the global does not point at a dead record.
    // It sets null and does not bring back an earlier device.
    ~DeviceScope() { SetCurrentDevice(nullptr); }
    DeviceRecord device;
};

QList<QString> ChildNames(const UndoGroup* group)
{
    // Walking from the tail to the head gives the children in the order they were carried out, as
    // the closing test expects: "Bake transform" first, "Close path" last.
    QList<QString> names;
    for (MinNode* n = group->children.tail; n; n = n->prev)
        names.append(static_cast<UndoNode*>(n)->GetName());
    return names;
}

// For handles that come out of a square root, where the last bits may differ.
bool Near(const Point2& a, const Point2& b)
{
    return (a - b).Length() < 1e-4f;
}
} // namespace

class TestUndoCreate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables() || LayerTablesReady()); }

    void rectangleOnItsLayer();
    void layerOutsideTheListGivesLayerZero();
    void polygonFollowsDeviceMirroring_data();
    void polygonFollowsDeviceMirroring();
    void stepsAreNamedByShape();
    void starParametersAreSet();
    void curveDragIsOneGroup();
    void lineOntoSmoothFirstVertexCloses();
    void smoothStartVertexOfClosedSquare();
    void smoothStartVertexOfDegeneratePaths();
};

void TestUndoCreate::rectangleOnItsLayer()
{
    DocumentFixture doc;
    auto* step = new UndoCreateRect(Point2(100, 50), Point2(40, 20), 3, 1.5f);
    // The events are compared before Push, which shows that the constructor sends them.
    QCOMPARE(doc.events.types, (QList<int>{LaserEvent_ShapesChanged, LaserEvent_LayersChanged}));
    doc.Stack()->Push(step);
    auto* rect = dynamic_cast<RectShape*>(step->GetShape());
    QVERIFY(rect);
    // The step takes the full size, 40 by 20, while the shape stores half of it.
    QCOMPARE(rect->HalfWidth, 20.0f);
    QCOMPARE(rect->HalfHeight, 10.0f);
    QCOMPARE(rect->CornerRadius, 1.5f);
    QCOMPARE(rect->transform, XForm(1, 0, 0, 1, 100, 50));
    QCOMPARE(rect->layer, GetCutSetting(3));
    QCOMPARE(doc.TopLevel(), QList<Shape*>{rect});

    doc.Stack()->Undo();
    QVERIFY(doc.TopLevel().isEmpty());
    doc.Stack()->Redo();
    QCOMPARE(doc.TopLevel(), QList<Shape*>{rect});
    // Undone and dropped with the redo list: the step deletes its shape.
    doc.Stack()->Undo();
    // Clearing the redo list ends the life of both the step and the rectangle, so neither pointer
    // may be used from here on.
    doc.Stack()->ClearRedo();
    QVERIFY(doc.TopLevel().isEmpty());
}

void TestUndoCreate::layerOutsideTheListGivesLayerZero()
{
    DocumentFixture doc;
    // Index 999 has no layer. The step falls back to layer 0, so the shape still gets a valid
    // layer pointer.
    auto* step = new UndoCreateEllipse(Point2(), Point2(4, 2), 999);
    doc.Stack()->Push(step);
    QCOMPARE(step->GetShape()->layer, GetCutSetting(0));
    auto* ellipse = static_cast<EllipseShape*>(step->GetShape());
    QCOMPARE(ellipse->Rx, 2.0f);
    QCOMPARE(ellipse->Ry, 1.0f);
}

void TestUndoCreate::polygonFollowsDeviceMirroring_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<float>("sx");
    QTest::addColumn<float>("sy");
    // Without mirroring the Y scale is already -1, and having no device counts as an unmirrored
    // one. Mirroring an axis flips the sign of that axis: mirror Y turns -1 into 1, mirror X turns
    // 1 into -1.
    QTest::newRow("no device") << false << false << false << 1.0f << -1.0f;
    QTest::newRow("no mirror") << true << false << false << 1.0f << -1.0f;
    QTest::newRow("mirror X") << true << true << false << -1.0f << -1.0f;
    QTest::newRow("mirror Y") << true << false << true << 1.0f << 1.0f;
}

void TestUndoCreate::polygonFollowsDeviceMirroring()
{
    QFETCH(bool, device);
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    QFETCH(float, sx);
    QFETCH(float, sy);
    DocumentFixture doc;
    // Held through a pointer because one row runs without a device. It has to live until the
    // shapes below are created, and a check that fails and returns early still clears the global.
    std::unique_ptr<DeviceScope> scope;
    if (device)
        scope = std::make_unique<DeviceScope>(mirrorX, mirrorY);
    auto* step = new UndoCreatePolygon(Point2(7, 8), Point2(10, 10), 1, 5);
    doc.Stack()->Push(step);
    auto* polygon = static_cast<PolygonShape*>(step->GetShape());
    QCOMPARE(polygon->transform, XForm(sx, 0, 0, sy, 7, 8));
    QCOMPARE(polygon->Sides, 5);
    // The star types follow the same rule; the rectangle does not.
    auto* star = new UndoCreateDualStar(Point2(), Point2(2, 2), 1, 6, 0.3f, 0.6f, 0.1f);
    doc.Stack()->Push(star);
    QCOMPARE(star->GetShape()->transform, XForm(sx, 0, 0, sy, 0, 0));
    auto* rect = new UndoCreateRect(Point2(), Point2(2, 2), 1, 0.0f);
    doc.Stack()->Push(rect);
    QCOMPARE(rect->GetShape()->transform, XForm());
}

void TestUndoCreate::stepsAreNamedByShape()
{
    DocumentFixture doc;
    const QList<UndoCreateShape*> steps{
        new UndoCreateRect(Point2(), Point2(1, 1), 0, 0.0f),
        new UndoCreateEllipse(Point2(), Point2(1, 1), 0),
        new UndoCreatePolygon(Point2(), Point2(1, 1), 0, 6),
        new UndoCreateStar(Point2(), Point2(1, 1), 0, 5, 0.4f, 0.0f),
        new UndoCreateDualStar(Point2(), Point2(1, 1), 0, 5, 0.4f, 0.7f, 0.0f),
    };
    QStringList names;
    for (UndoCreateShape* step : steps)
    {
        // The name is available before the step is pushed. Both star steps give the same name, so
        // the list ends with "Create Star" twice.
        names.append(step->GetName());
        doc.Stack()->Push(step);
    }
    QCOMPARE(names,
             (QStringList{"Create Rect", "Create Ellipse", "Create Polygon", "Create Star", "Create Star"}));
    QCOMPARE(doc.TopLevel().size(), 5);
}

void TestUndoCreate::starParametersAreSet()
{
    DocumentFixture doc;
    // The ratios and the bulge all differ, so two swapped arguments would show. The radii are half
    // of 30 and 20.
    auto* step = new UndoCreateDualStar(Point2(), Point2(30, 20), 0, 7, 0.25f, 0.6f, 0.5f);
    doc.Stack()->Push(step);
    auto* star = static_cast<DualStarShape*>(step->GetShape());
    QCOMPARE(star->Rx, 15.0f);
    QCOMPARE(star->Ry, 10.0f);
    QCOMPARE(star->Points, 7);
    QCOMPARE(star->Ratio, 0.25f);
    QCOMPARE(star->Ratio2, 0.6f);
    QCOMPARE(star->Bulge, 0.5f);
}

void TestUndoCreate::curveDragIsOneGroup()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePath("0,0 10,0", "L0-1").release());
    const QString before = FormatVerts(path->verts.list) + FormatPrims(path->prims.list);
    LineToolState tool;
    tool.path = path;
    // Matches the two vertices the path has before this segment begins.
    tool.segmentStartVertexCount = 2;
    tool.stage = LineToolState::Continuing;
    tool.buttonHeld = true;
    tool.curveDrag = true;
    for (int move = 1; move <= 3; ++move)
    {
        // The two handles mirror each other about the end vertex (10, 0): the third move gives
        // (13, 5) and (7, -5).
        tool.dragHandle = Point2(10.0f + float(move), 5.0f);
        tool.dragHandleMirror = Point2(10.0f - float(move), -5.0f);
        CommitLine(tool);
    }
    // A commit during a drag takes the place of the one before it, so three moves leave one entry
    // and one new vertex, and a single undo clears the whole drag.
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Add line"));
    QCOMPARE(tool.committedStep, static_cast<UndoNode*>(doc.Stack()->UndoList().head));
    QVERIFY(!tool.guard);
    QCOMPARE(path->VertexCount(), 3);
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 C1-2"));
    QCOMPARE(path->Vertex(2).Pos(), Point2(13, 5));
    // The end it continues from takes the dragged handles and turns smooth.
    QCOMPARE(path->Vertex(1).OutHandle(), Point2(13, 5));
    QCOMPARE(path->Vertex(1).InHandle(), Point2(7, -5));
    QVERIFY(path->Vertex(1).smooth);

    doc.Stack()->Undo();
    QCOMPARE(FormatVerts(path->verts.list) + FormatPrims(path->prims.list), before);
}

void TestUndoCreate::lineOntoSmoothFirstVertexCloses()
{
    DocumentFixture doc;
    PathShape* path = doc.Add(MakePath("0,0 10,0 10,10", "L0-1 L1-2").release());
    path->verts[0].smooth = true;
    // Taken before the commit, while vertex 0 has the neighbours that its handles are worked out
    // from.
    const PathVertex smooth = SmoothStartVertex(path);
    LineToolState tool;
    tool.path = path;
    tool.segmentStartVertexCount = 3;
    tool.stage = LineToolState::Drawing;
    // Near enough to the first vertex to count as a hit on it, so the path closes onto vertex 0
    // and stays at three vertices.
    tool.newPoint = Point2(0.00005f, 0);
    CommitLine(tool);

    QVERIFY(tool.closed);
    QVERIFY(tool.smoothPoint);
    // List links are plain MinNode, so the head is cast to UndoNode first; the dynamic_cast then
    // tells whether it is a group.
    auto* group = dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(doc.Stack()->UndoList().head));
    QVERIFY(group);
    QCOMPARE(ChildNames(group),
             (QList<QString>{"Bake transform", "Add line", "Edit Vertices", "Close path"}));
    QVERIFY(path->IsClosed());
    QCOMPARE(path->VertexCount(), 3);
    // The closing segment is a cubic and not a line because it ends on a smooth vertex.
    QCOMPARE(FormatPrims(path->prims.list), QStringLiteral("L0-1 L1-2 C2-0"));
    QVERIFY(Near(path->Vertex(0).OutHandle(), smooth.OutHandle()));
    QVERIFY(Near(path->Vertex(0).InHandle(), smooth.InHandle()));
}

void TestUndoCreate::smoothStartVertexOfClosedSquare()
{
    std::unique_ptr<PathShape> square(MakeSquare(0, 0, 10));
    square->verts[0].smooth = true;
    const PathVertex v = SmoothStartVertex(square.get());
    // From the previous corner (0, 10) towards the next (10, 0).
    const float k = 10.0f * 0.35f / std::sqrt(2.0f);
    QCOMPARE(v.Pos(), Point2(0, 0));
    QVERIFY(Near(v.OutHandle(), Point2(k, -k)));
    QVERIFY(Near(v.InHandle(), Point2(-k, k)));
    QVERIFY(v.smooth);
}

void TestUndoCreate::smoothStartVertexOfDegeneratePaths()
{
    // With no vertex the result is a default one. A lone vertex has no neighbours to take a
    // direction from and comes back unchanged, handles included.
    PathShape empty;
    QCOMPARE(SmoothStartVertex(&empty), PathVertex());
    auto single = MakePath("3,4/5,6/7,8", "");
    QCOMPARE(SmoothStartVertex(single.get()), single->Vertex(0));
}

QTEST_MAIN(TestUndoCreate)
#include "tst_undocreate.moc"
