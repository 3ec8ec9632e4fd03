// Geometry of an import shared the way Import does it: hashed into pools of
// the read's own on a worker, then only the new shapes linked into the
// document's pools. The pools, the paths' storage and the saved bytes must
// come out as sharing every shape of the document again gives them.

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "support/ProjectFixtures.h"
#include "support/ThreadRefusal.h"

#include <QSet>
#include <QtTest>

#include <algorithm>
#include <thread>

namespace
{
// A document's own shapes before the import: two outlines, one of them in a
// group.
void AddDocumentShapes(Project& doc)
{
    doc.AppendShape(MakeSquare(0, 0, 10, GetCutSetting(0)), true);
    auto* group = new GroupShape;
    group->AddChild(MakePolyline({Point2(0, 0), Point2(5, 5), Point2(9, 2)}, false, GetCutSetting(1)), false);
    doc.AppendShape(group, true);
}

// What a read gives: a group of paths, some alike among themselves, two like
// the document's (the square whole, the polyline's points as a closed
// outline: its vertices alone), a nested group, a path without any vertex;
// all of it `copies` times over.
GroupShape* ReadShapes(int copies = 1)
{
    auto* root = new GroupShape;
    for (int copy = 0; copy < copies; ++copy)
    {
        for (int i = 0; i < 6; ++i)
            root->AddChild(MakeSquare(float(20 + 10 * (i % 3)), 0, 10, GetCutSetting(2)), false);
        root->AddChild(MakeSquare(0, 0, 10, GetCutSetting(2)), false);
        root->AddChild(MakePolyline({Point2(0, 0), Point2(5, 5), Point2(9, 2)}, true, GetCutSetting(3)),
                       false);
        auto* nested = new GroupShape;
        nested->AddChild(MakeCircle(Point2(50, 50), 5, GetCutSetting(3)), false);
        nested->AddChild(MakeCircle(Point2(50, 50), 5, GetCutSetting(4)), false);
        nested->AddChild(MakeSquare(20, 0, 10, GetCutSetting(4)), false);
        root->AddChild(nested, false);
        root->AddChild(new PathShape, false);
    }
    return root;
}

QList<PathShape*> PathsOf(const Project& doc)
{
    QList<PathShape*> paths;
    for (Shape* shape : doc.CollectAllShapes(false))
        if (shape->GetType() == ShapeType_Path)
            paths.append(static_cast<PathShape*>(shape));
    return paths;
}

QList<QByteArray> Sorted(QList<QByteArray> digests)
{
    std::sort(digests.begin(), digests.end());
    return digests;
}
} // namespace

class TestImportedGeometry : public QObject
{
    Q_OBJECT

    ProjectTestScope scope;

private slots:
    void init()
    {
        scope.Start();
        FreeLayerTables();
        InitLayerTables();
    }
    void cleanup() { QVERIFY(scope.Finish()); }

    void firstShareOfManyPaths_data()
    {
        AddRefusalRows({Refusal::None, Refusal::First, Refusal::All, Refusal::Machine});
    }
    void firstShareOfManyPaths()
    {
        // Threads that cannot start leave the hashing to this one.
        QFETCH(Refusal, refusal);
        // Enough lists never shared before that their digests are made on
        // several threads: each distinct list is stored once and every
        // holder takes it, as sharing path after path does.
        Project doc;
        doc.SetGeometrySharing(true);
        SetCurrentProject(&doc);
        const int distinct = 1500;
        for (int i = 0; i < 2 * distinct; ++i)
            doc.AppendShape(MakeSquare(float(i % distinct) * 20.0f, 0, 10, GetCutSetting(i % 3)), true);
        {
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            doc.ShareAllGeometry();
        }
        const QList<PathShape*> paths = PathsOf(doc);
        QCOMPARE(paths.size(), 2 * distinct);
        QCOMPARE(doc.vertexPool->Count(), qsizetype(distinct));
        QCOMPARE(doc.primPool->Count(), qsizetype(1)); // every square's four sides
        for (int i = 0; i < distinct; ++i)
        {
            QVERIFY(paths[i]->verts.list.isSharedWith(paths[i + distinct]->verts.list));
            QVERIFY(paths[i]->prims.list.isSharedWith(paths[0]->prims.list));
            QCOMPARE(paths[i]->verts.Pool(), doc.vertexPool);
            QCOMPARE(doc.vertexPool->DigestOfStorage(paths[i]->verts.list.constData()),
                     GeometryPool::Digest(paths[i]->verts.list));
        }
        // Shared again, nothing changes.
        doc.ShareAllGeometry();
        QCOMPARE(doc.vertexPool->Count(), qsizetype(distinct));
        SetCurrentProject(nullptr);
    }

    void importSharesAsSharingEverything_data()
    {
        QTest::addColumn<bool>("documentShapes");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("editedAfterRead");
        QTest::addColumn<bool>("sharing");
        // Distinct lists of the document afterwards, counted by hand: the
        // read brings squares at x 0 (the document's), 20, 30, 40 (its four
        // vertex lists and one primitive list), the closed polyline (the
        // document's vertices, a primitive list of its own), the circle (one
        // list of each); the document adds the open polyline's primitives.
        QTest::addColumn<int>("vertexLists");
        QTest::addColumn<int>("primLists");
        // Copies of the read's shapes add no list: enough of them and the
        // pools are filled on threads of their own.
        QTest::addColumn<int>("copies");
        // The digests made on a thread of their own while the read is
        // placed (moved, its transform carried to the children, their boxes
        // worked out), as the reader's worker does.
        QTest::addColumn<bool>("placedBeside");
        QTest::newRow("into an empty document") << false << true << false << true << 6 << 3 << 1 << false;
        QTest::newRow("into a document holding some of the lists")
            << true << true << false << true << 6 << 4 << 1 << false;
        // The first square moved to x 100 after the read: one vertex list more.
        QTest::newRow("a path changed after the read")
            << true << true << true << true << 7 << 4 << 1 << false;
        QTest::newRow("read without preparing") << true << false << false << true << 6 << 4 << 1 << false;
        QTest::newRow("sharing off") << true << true << false << false << 0 << 0 << 1 << false;
        QTest::newRow("thousands of paths") << true << true << false << true << 6 << 4 << 400 << false;
        QTest::newRow("thousands of paths, one changed")
            << true << true << true << true << 7 << 4 << 400 << false;
        QTest::newRow("digested beside the placement")
            << true << true << false << true << 6 << 4 << 400 << true;
        QTest::newRow("digested beside the placement, one changed")
            << true << true << true << true << 7 << 4 << 400 << true;
    }
    void importSharesAsSharingEverything()
    {
        QFETCH(bool, documentShapes);
        QFETCH(bool, prepared);
        QFETCH(bool, editedAfterRead);
        QFETCH(bool, sharing);
        QFETCH(int, vertexLists);
        QFETCH(int, primLists);
        QFETCH(int, copies);
        QFETCH(bool, placedBeside);

        Project imported;
        Project reference;
        for (Project* doc : {&imported, &reference})
        {
            doc->SetGeometrySharing(sharing);
            if (documentShapes)
            {
                SetCurrentProject(doc);
                AddDocumentShapes(*doc);
                doc->ShareAllGeometry();
            }
        }

        GroupShape* read = ReadShapes(copies);
        auto place = [](GroupShape* group)
        {
            group->Translate(Point2(5.0f, 7.0f));
            group->CarryTransformToChildren();
            group->UpdateChildBounds(4);
        };
        if (prepared && placedBeside)
        {
            std::thread worker(
                [read, &place]
                {
                    Project::GeometryDigests digests;
                    std::thread hashing([&digests, read] { digests = Project::DigestGeometry(read); });
                    place(read);
                    hashing.join();
                    Project::PrepareGeometry(read, std::move(digests));
                });
            worker.join();
            QVERIFY(read->preparedGeometry);
        }
        else if (prepared)
        {
            // Where Import prepares it: on the reading thread.
            std::thread worker([read] { Project::PrepareGeometry(read); });
            worker.join();
            QVERIFY(read->preparedGeometry);
            QVERIFY(read->preparedGeometry->vertexPool->Count() > 0);
            QVERIFY(read->preparedGeometry->primPool->Count() > 0);
        }
        GroupShape* twin = ReadShapes(copies);
        if (placedBeside)
            place(twin);
        for (GroupShape* group : {read, twin})
            if (editedAfterRead)
            {
                auto* first = static_cast<PathShape*>(group->FirstChild());
                for (qsizetype i = 0; i < first->VertexCount(); ++i)
                    first->verts[i].x += 100.0f;
            }

        SetCurrentProject(&imported);
        imported.ShareNewGeometry(read);
        imported.AppendShape(read, true);
        QVERIFY(!read->preparedGeometry);

        SetCurrentProject(&reference);
        reference.AppendShape(twin, true);
        reference.ShareAllGeometry();

        QCOMPARE(imported.vertexPool->Count(), qsizetype(vertexLists));
        QCOMPARE(imported.primPool->Count(), qsizetype(primLists));
        QCOMPARE(Sorted(imported.vertexPool->Digests()), Sorted(reference.vertexPool->Digests()));
        QCOMPARE(Sorted(imported.primPool->Digests()), Sorted(reference.primPool->Digests()));

        // Path by path: linked to the document's pools, holding the stored
        // copy itself where the reference path does.
        const QList<PathShape*> ours = PathsOf(imported);
        const QList<PathShape*> theirs = PathsOf(reference);
        QCOMPARE(ours.size(), theirs.size());
        for (qsizetype i = 0; i < ours.size(); ++i)
        {
            const PathShape* a = ours.at(i);
            const PathShape* b = theirs.at(i);
            QCOMPARE(FormatVerts(a->verts.list), FormatVerts(b->verts.list));
            QCOMPARE(a->verts.Pool() == imported.vertexPool, b->verts.Pool() == reference.vertexPool);
            QCOMPARE(a->prims.Pool() == imported.primPool, b->prims.Pool() == reference.primPool);
            QCOMPARE(imported.vertexPool->DigestOfStorage(a->verts.list.constData()),
                     reference.vertexPool->DigestOfStorage(b->verts.list.constData()));
            QCOMPARE(imported.primPool->DigestOfStorage(a->prims.list.constData()),
                     reference.primPool->DigestOfStorage(b->prims.list.constData()));
            if (sharing && !a->verts.IsEmpty())
                QVERIFY(!imported.vertexPool->DigestOfStorage(a->verts.list.constData()).isNull());
            // Paths alike hold one storage.
            for (qsizetype j = 0; j < i; ++j)
                QCOMPARE(a->verts.list.isSharedWith(ours.at(j)->verts.list),
                         b->verts.list.isSharedWith(theirs.at(j)->verts.list));
        }

        // The numbering a save writes follows from the digests.
        imported.vertexPool->NumberLists();
        reference.vertexPool->NumberLists();
        for (const QByteArray& digest : imported.vertexPool->Digests())
            QCOMPARE(imported.vertexPool->IdOf(digest), reference.vertexPool->IdOf(digest));

        for (const qint32 format : {0, 1})
        {
            SetCurrentProject(&imported);
            const QByteArray ourBytes = SaveToBytes(imported, format);
            SetCurrentProject(&reference);
            const QByteArray theirBytes = SaveToBytes(reference, format);
            QVERIFY(!ourBytes.isEmpty());
            QCOMPARE(ourBytes, theirBytes);
        }
        SetCurrentProject(nullptr);
    }

    void discardedReadReleasesItsPools()
    {
        // A read that is cancelled or fails later just goes, pools and all.
        GroupShape* read = ReadShapes();
        std::thread worker([read] { Project::PrepareGeometry(read); });
        worker.join();
        const std::weak_ptr<GeometryPool> pool = read->preparedGeometry->vertexPool;
        delete read;
        QVERIFY(pool.expired());
    }
};

QTEST_GUILESS_MAIN(TestImportedGeometry)
#include "tst_importedgeometry.moc"
