// Shapes handed over to be freed (a cleared redo step, a closed document, a
// deleted list): the pools forget what they held exactly as when the shapes
// are deleted at once, so that a save made at once after writes the same
// bytes; geometry that live shapes share survives; every shape is freed in
// the end, those the worker must not touch (texts, a process with links)
// on this thread; and the document that stays is left whole.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{
// The kinds of shapes that leave: plain paths, paths in groups (some in a
// group inside a group), texts, all of them.
enum class Leaving
{
    Paths,
    Groups,
    Texts,
};

// A document as the window holds one: sharing geometry, current. Half of
// the live paths share their lists with leaving ones; the leaving ones are
// out of the document, held by the test.
struct Scene
{
    Project doc;
    QList<Shape*> leaving;

    Scene(Leaving kind, int count)
    {
        doc.SetGeometrySharing(true);
        SetCurrentProject(&doc);
        for (int i = 0; i < count; ++i)
        {
            PathShape* live = MakeCircle(Point2(float(i % 40), float(i / 40)), 1.0f + float(i % 7), GetCutSetting(i % 5));
            doc.AppendShape(live, true);
        }
        doc.ShareAllGeometry();
        QList<Shape*> lives = doc.CollectAllShapes(false);
        auto path = [&](int i) -> Shape*
        {
            // Every other one a copy of a live path (its lists shared), the
            // others lists of their own.
            if (i % 2 == 0)
                return lives.at(i % lives.size())->Clone();
            PathShape* own = MakeSquare(float(i), 0.0f, 2.0f + float(i) * 0.01f, GetCutSetting(1));
            doc.AddToGeometryPools(own);
            return own;
        };
        for (int i = 0; i < count; ++i)
        {
            if (kind == Leaving::Groups && i % 3 == 0)
            {
                auto* group = new GroupShape;
                auto* inner = new GroupShape;
                for (int k = 0; k < 4; ++k)
                    group->AddChild(path(i + k), false);
                inner->AddChild(path(i + 5), false);
                group->AddChild(inner, false);
                leaving.append(group);
                continue;
            }
            if (kind == Leaving::Texts && i % 50 == 0)
            {
                leaving.append(DejaVuText(QStringLiteral("t%1").arg(i), GetCutSetting(2)));
                continue;
            }
            leaving.append(path(i));
        }
    }
    ~Scene()
    {
        ShapeDisposal::Finish();
        qDeleteAll(leaving);
        if (GetCurrentProject() == &doc)
            SetCurrentProject(nullptr);
    }
    QByteArray Saved()
    {
        SetCurrentProject(&doc);
        return SaveToBytes(doc, 1, QStringLiteral("Bench"));
    }
    QList<QByteArray> PoolDigests() const
    {
        QList<QByteArray> digests = doc.vertexPool->Digests() + doc.primPool->Digests();
        std::sort(digests.begin(), digests.end());
        return digests;
    }
};

#define KW_COMPARE_BYTES(actual, expected)                                                                   \
    QVERIFY2((actual) == (expected), qPrintable(QStringLiteral("%1 bytes against %2").arg((actual).size()).arg((expected).size())))

// The shapes of the document, each by its lists' contents and transform.
QList<QByteArray> Description(const Project& doc)
{
    QList<QByteArray> out;
    for (Shape* shape : doc.CollectAllShapes(false))
    {
        QByteArray line = QByteArray::number(shape->transform.dx) + ' ' + QByteArray::number(shape->transform.dy);
        if (shape->GetType() == ShapeType_Path)
        {
            const auto* path = static_cast<const PathShape*>(shape);
            line += ' ' + GeometryPool::Digest(path->verts.list).toHex() + ' ' +
                    GeometryPool::Digest(path->prims.list).toHex();
        }
        out.append(line);
    }
    return out;
}
} // namespace

class TestShapeDisposal : public QObject
{
    Q_OBJECT

    ProjectTestScope scope;
    qsizetype handOverFrom = 0;

private slots:
    void initTestCase()
    {
        handOverFrom = ShapeDisposal::HandOverFrom();
        // Small lists are handed over too, so that small scenes take the road.
        ShapeDisposal::SetHandOverFrom(64);
    }
    void cleanupTestCase() { ShapeDisposal::SetHandOverFrom(handOverFrom); }
    void init()
    {
        scope.Start();
        FreeLayerTables();
        InitLayerTables();
    }
    void cleanup()
    {
        DestroyUndoStack();
        ShapeDisposal::Finish();
        QVERIFY(scope.Finish());
    }

    void handedOverAsIfDeletedAtOnce_data()
    {
        QTest::addColumn<int>("kind");
        // A link between two live shapes anywhere in the process keeps every
        // shape on this thread.
        QTest::addColumn<bool>("linkInProcess");
        QTest::newRow("paths") << int(Leaving::Paths) << false;
        QTest::newRow("paths in groups") << int(Leaving::Groups) << false;
        QTest::newRow("paths and texts") << int(Leaving::Texts) << false;
        QTest::newRow("paths, a link in the process") << int(Leaving::Paths) << true;
    }
    void handedOverAsIfDeletedAtOnce()
    {
        QFETCH(int, kind);
        QFETCH(bool, linkInProcess);
        const int count = 600;
        // The same scene with the shapes deleted at once.
        QByteArray expected;
        QList<QByteArray> expectedDigests;
        QList<QByteArray> expectedShapes;
        {
            Scene twin(Leaving(kind), count);
            qDeleteAll(std::exchange(twin.leaving, {}));
            expected = twin.Saved();
            expectedDigests = twin.PoolDigests();
            expectedShapes = Description(twin.doc);
        }
        QVERIFY(expected.size() > 10000);

        Scene scene(Leaving(kind), count);
        std::unique_ptr<PathShape> linkedPath;
        std::unique_ptr<TextShape> linkedText;
        if (linkInProcess)
        {
            linkedPath.reset(MakeCircle(Point2(0, 0), 10, GetCutSetting(1)));
            linkedText.reset(DejaVuText(QStringLiteral("on a path"), GetCutSetting(1)));
            JoinShapeLink(linkedText.get(), linkedPath.get());
            QVERIFY(ShapeLink::NamingCount() > 0);
        }
        const qint32 live = scene.doc.CountShapes() + (linkInProcess ? 2 : 0);
        QVERIFY(Shape::LiveShapeCount() > live);
        QVERIFY(scene.leaving.size() >= ShapeDisposal::HandOverFrom());
        ShapeDisposal::Dispose(std::exchange(scene.leaving, {}));
        QVERIFY(!ShapeDisposal::Idle());
        // A save at once writes what it writes without the shapes: their
        // lists have left the pools first.
        KW_COMPARE_BYTES(scene.Saved(), expected);
        QCOMPARE(scene.PoolDigests(), expectedDigests);
        ShapeDisposal::Finish();
        QVERIFY(ShapeDisposal::Idle());
        QCOMPARE(Shape::LiveShapeCount(), live);
        // The live paths kept their lists, shared ones too.
        QCOMPARE(Description(scene.doc), expectedShapes);
        KW_COMPARE_BYTES(scene.Saved(), expected);
    }

    // Left to the event loop, the hand-over ends by itself; meanwhile the
    // document can be edited and saved.
    void freedBetweenEvents()
    {
        Scene scene(Leaving::Texts, 900);
        const qint32 live = scene.doc.CountShapes();
        ShapeDisposal::Dispose(std::exchange(scene.leaving, {}));
        PathShape* added = MakeSquare(5, 5, 5, GetCutSetting(3));
        scene.doc.AppendShape(added, true);
        scene.doc.AddToGeometryPools(added);
        QTRY_VERIFY(ShapeDisposal::Idle());
        QCOMPARE(Shape::LiveShapeCount(), live + 1);
        QVERIFY(scene.doc.vertexPool->Contains(GeometryPool::Digest(added->verts.list)));
    }

    // A closed document goes after its shapes; the current one is left alone.
    void closedDocument()
    {
        QByteArray expected;
        {
            Scene twin(Leaving::Paths, 300);
            qDeleteAll(std::exchange(twin.leaving, {}));
            expected = twin.Saved();
        }
        auto* closed = new Project;
        closed->SetGeometrySharing(true);
        SetCurrentProject(closed);
        for (int i = 0; i < 500; ++i)
            closed->AppendShape(MakeCircle(Point2(float(i), 0), 2.0f + float(i % 9), GetCutSetting(i % 4)), true);
        closed->ShareAllGeometry();
        auto* group = new GroupShape;
        for (int i = 0; i < 100; ++i)
            group->AddChild(MakeSquare(float(i), 3, 1, GetCutSetting(2)), false);
        closed->AppendShape(group, true);
        closed->AppendShape(DejaVuText(QStringLiteral("stays a while"), GetCutSetting(0)), true);
        SetCurrentProject(nullptr);

        Scene scene(Leaving::Paths, 300);
        qDeleteAll(std::exchange(scene.leaving, {}));
        const qint32 live = scene.doc.CountShapes();
        ShapeDisposal::DisposeProject(closed);
        KW_COMPARE_BYTES(scene.Saved(), expected);
        ShapeDisposal::Finish();
        QCOMPARE(Shape::LiveShapeCount(), live);
        QCOMPARE(GetCurrentProject(), &scene.doc);
    }

    // A closed document whose shapes were all deleted a moment ago: its
    // pools still hold their lists and go with it, after the shapes.
    void closedEmptiedDocument()
    {
        auto* closed = new Project;
        closed->SetGeometrySharing(true);
        SetCurrentProject(closed);
        QList<Shape*> shapes;
        for (int i = 0; i < 300; ++i)
        {
            shapes.append(MakeCircle(Point2(float(i), 0), 2.0f + float(i % 9), GetCutSetting(i % 4)));
            closed->AppendShape(shapes.last(), true);
        }
        closed->ShareAllGeometry();
        GetUndoStack()->Push(new UndoDeleteShapes(shapes, false, false));
        QCOMPARE(closed->CountShapes(), 0);
        QVERIFY(closed->vertexPool->Count() > 0);
        const std::weak_ptr<GeometryPool> pool = closed->vertexPool;
        GetUndoStack()->Clear();
        SetCurrentProject(nullptr);

        Scene scene(Leaving::Paths, 200);
        qDeleteAll(std::exchange(scene.leaving, {}));
        const QByteArray expected = scene.Saved();
        const qint32 live = scene.doc.CountShapes();
        ShapeDisposal::DisposeProject(closed);
        KW_COMPARE_BYTES(scene.Saved(), expected);
        ShapeDisposal::Finish();
        QVERIFY(pool.expired());
        QCOMPARE(Shape::LiveShapeCount(), live);
        QCOMPARE(GetCurrentProject(), &scene.doc);
    }

    // A redo step cleared by the next edit, and a deleted list dropped with
    // the history: the design and its file are as if freed at once.
    void undoStepsHandOverTheirShapes_data()
    {
        QTest::addColumn<bool>("deleteStep");
        QTest::newRow("added shapes undone, redo cleared") << false;
        QTest::newRow("deleted shapes, history cleared") << true;
    }
    void undoStepsHandOverTheirShapes()
    {
        QFETCH(bool, deleteStep);
        auto run = [deleteStep](Scene& scene)
        {
            UndoStack* stack = GetUndoStack();
            const QList<Shape*> shapes = std::exchange(scene.leaving, {});
            if (deleteStep)
            {
                for (Shape* shape : shapes)
                    scene.doc.AppendShape(shape, true);
                stack->Push(new UndoDeleteShapes(shapes, false, false));
                stack->Clear();
            }
            else
            {
                stack->Push(new UndoAddNewShapes(shapes, nullptr, false));
                stack->Undo();
                stack->Push(new UndoAddNewShapes(MakeSquare(1, 1, 1, GetCutSetting(4)), nullptr, false));
            }
        };
        QByteArray expected;
        {
            const qsizetype from = ShapeDisposal::HandOverFrom();
            ShapeDisposal::SetHandOverFrom(1 << 30);
            Scene twin(Leaving::Groups, 400);
            run(twin);
            expected = twin.Saved();
            DestroyUndoStack();
            ShapeDisposal::SetHandOverFrom(from);
        }
        Scene scene(Leaving::Groups, 400);
        run(scene);
        QVERIFY(!ShapeDisposal::Idle());
        KW_COMPARE_BYTES(scene.Saved(), expected);
        ShapeDisposal::Finish();
        KW_COMPARE_BYTES(scene.Saved(), expected);
        DestroyUndoStack();
    }
};

QTEST_MAIN(TestShapeDisposal)
#include "tst_shapedisposal.moc"
