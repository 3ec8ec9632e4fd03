#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/PathShape.h"

#include <QtTest>

#include <algorithm>
#include <thread>

#include <cstring>
#include <memory>

namespace
{
// The reference byte layout, written out by hand: little-endian 32-bit
// words, vertices followed by one smooth byte.
void PutWord(QByteArray& bytes, quint32 w)
{
    bytes.append(char(w & 0xFF));
    bytes.append(char((w >> 8) & 0xFF));
    bytes.append(char((w >> 16) & 0xFF));
    bytes.append(char((w >> 24) & 0xFF));
}

void PutFloat(QByteArray& bytes, float f)
{
    quint32 w;
    std::memcpy(&w, &f, 4);
    PutWord(bytes, w);
}

QByteArray ReferenceDigest(const QList<PathVertex>& verts)
{
    if (verts.isEmpty())
        return QByteArray();
    QByteArray bytes;
    for (const PathVertex& v : verts)
    {
        for (float f : {v.x, v.y, v.outX, v.outY, v.inX, v.inY})
            PutFloat(bytes, f);
        bytes.append(v.smooth ? '\x01' : '\x00');
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray ReferenceDigest(const QList<PathPrim>& prims)
{
    if (prims.isEmpty())
        return QByteArray();
    QByteArray bytes;
    for (const PathPrim& p : prims)
    {
        PutWord(bytes, quint32(p.type));
        PutWord(bytes, quint32(p.start));
        PutWord(bytes, quint32(p.end));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QList<PathVertex> Verts(float offset)
{
    return {PathVertex(Point2(offset, 0)), PathVertex(Point2(offset + 1, 0)),
            PathVertex(Point2(offset + 1, 1))};
}

QList<PathPrim> Prims(int count)
{
    QList<PathPrim> prims;
    for (int i = 0; i < count; ++i)
        prims.append(PathPrim(PrimType_Line, i, i + 1));
    return prims;
}

// A list with the same contents in storage of its own.
template <typename T> QList<T> FreshCopy(const QList<T>& list)
{
    QList<T> copy;
    for (const T& item : list)
        copy.append(item);
    return copy;
}

std::unique_ptr<PathShape> MakePath(float offset, int prims)
{
    auto path = std::make_unique<PathShape>();
    path->verts.list = Verts(offset);
    path->prims.list = Prims(prims);
    return path;
}
} // namespace

class TestGeometryPool : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void vertexDigest_data()
    {
        QTest::addColumn<QList<float>>("values"); // seven per vertex, the last is the smooth flag
        // MD5 of the 25-byte records, computed apart from Qt (Python's hashlib).
        QTest::addColumn<QByteArray>("md5");
        QTest::newRow("empty") << QList<float>{} << QByteArray();
        QTest::newRow("one plain vertex")
            << QList<float>{1, 2, 1, 2, 1, 2, 0} << QByteArray("4aeab6fed0f7e3690db1882c8ded1d4f");
        QTest::newRow("negative and fractional, smooth")
            << QList<float>{-1.5f, 0.1f, 3.25f, -7, 1e-7f, 12345.678f, 1, 0, 0, 0, 0, 0, 0, 0}
            << QByteArray("3d5363014003dd1820dd37ec17c037bc");
        QTest::newRow("negative zero")
            << QList<float>{-0.0f, 0, 0, 0, 0, 0, 0} << QByteArray("46366f79c26b144c0eb38c827a9ea63d");
    }

    void vertexDigest()
    {
        QFETCH(QList<float>, values);
        QFETCH(QByteArray, md5);
        QList<PathVertex> verts;
        for (qsizetype i = 0; i + 6 < values.size(); i += 7)
        {
            PathVertex v(Point2(values[i], values[i + 1]), Point2(values[i + 2], values[i + 3]),
                         Point2(values[i + 4], values[i + 5]), values[i + 6] != 0);
            verts.append(v);
        }
        const QByteArray digest = GeometryPool::Digest(verts);
        QCOMPARE(digest, ReferenceDigest(verts));
        QCOMPARE(digest.toHex(), md5);
        QCOMPARE(digest.size(), verts.isEmpty() ? 0 : 16);
    }

    void primDigest_data()
    {
        QTest::addColumn<QList<int>>("values"); // type, start, end
        QTest::newRow("empty") << QList<int>{};
        QTest::newRow("line") << QList<int>{0, 0, 1};
        QTest::newRow("mixed, large indices") << QList<int>{1, 70000, 2, 0, 2, 0x01020304};
    }

    void primDigest()
    {
        QFETCH(QList<int>, values);
        QList<PathPrim> prims;
        for (qsizetype i = 0; i + 2 < values.size(); i += 3)
            prims.append(PathPrim(values[i], values[i + 1], values[i + 2]));
        QCOMPARE(GeometryPool::Digest(prims), ReferenceDigest(prims));
    }

    void digestsTellContentsApart()
    {
        QList<PathVertex> a = Verts(0);
        QList<PathVertex> b = a;
        b[1].smooth = true;
        QVERIFY(GeometryPool::Digest(a) != GeometryPool::Digest(b));
        QList<PathPrim> p = Prims(2);
        QList<PathPrim> q = p;
        q[0].type = PrimType_Bezier;
        QVERIFY(GeometryPool::Digest(p) != GeometryPool::Digest(q));
    }

    void identicalListsStoredOnce()
    {
        auto vertexPool = std::make_shared<GeometryPool>();
        auto primPool = std::make_shared<GeometryPool>();
        auto a = MakePath(0, 2);
        auto b = MakePath(0, 2);
        auto c = MakePath(0, 1); // same vertices, other primitives
        b->verts.list = FreshCopy(a->verts.list);
        QVERIFY(!a->verts.list.isSharedWith(b->verts.list));

        a->ShareGeometry(vertexPool, primPool);
        b->ShareGeometry(vertexPool, primPool);
        c->ShareGeometry(vertexPool, primPool);
        QCOMPARE(vertexPool->Count(), 1);
        QCOMPARE(primPool->Count(), 2);
        QVERIFY(a->verts.list.isSharedWith(b->verts.list));
        QVERIFY(a->verts.list.isSharedWith(c->verts.list));
        QCOMPARE(a->verts.Pool(), vertexPool);
        QCOMPARE(a->prims.Pool(), primPool);

        const QByteArray vDigest = GeometryPool::Digest(a->verts.list);
        QVERIFY(vertexPool->IsShared(vDigest));

        // Freed with the last path that holds it.
        a.reset();
        b.reset();
        QVERIFY(vertexPool->Contains(vDigest));
        QCOMPARE(primPool->Count(), 1);
        c.reset();
        QCOMPARE(vertexPool->Count(), 0);
        QCOMPARE(primPool->Count(), 0);
        QVERIFY(!vertexPool->IsShared(vDigest));
    }

    void clonesKeepTheEntry()
    {
        auto pool = std::make_shared<GeometryPool>();
        auto path = MakePath(3, 2);
        path->ShareGeometry(pool, pool);
        std::unique_ptr<Shape> clone(path->Clone());
        QCOMPARE(static_cast<PathShape*>(clone.get())->verts.Pool(), pool);
        path.reset();
        QCOMPARE(pool->Count(), 2);
        clone.reset();
        QCOMPARE(pool->Count(), 0);
    }

    void changedListLeavesOldEntry()
    {
        auto pool = std::make_shared<GeometryPool>();
        auto path = MakePath(0, 2);
        path->ShareGeometry(pool, pool);
        const QByteArray old = GeometryPool::Digest(path->verts.list);

        path->verts[0].x = 99; // unshares
        QVERIFY(pool->Contains(old));
        QVERIFY(!pool->IsShared(old));
        path.reset();
        QVERIFY(pool->Contains(old));
        pool->Clear();
        QVERIFY(!pool->Contains(old));
    }

    void unsharedUnchangedListStillReleasesEntry()
    {
        // Writable access gives the path a private copy of the same contents;
        // the pool's copy is then held by the pool alone and must go with it.
        auto pool = std::make_shared<GeometryPool>();
        auto path = MakePath(0, 2);
        path->ShareGeometry(pool, pool);
        const QByteArray digest = GeometryPool::Digest(path->verts.list);
        const float x = path->verts.At(0).x;
        path->verts[0].x = x;
        QVERIFY(path->verts.list.isDetached());
        QVERIFY(!pool->IsShared(digest));
        path.reset();
        QVERIFY(!pool->Contains(digest));
    }

    void assignmentReleasesOldContents()
    {
        auto pool = std::make_shared<GeometryPool>();
        VertList record(Verts(0));
        pool->PutVerts(record);
        QCOMPARE(pool->Count(), 1);
        VertList other(Verts(5));
        record = other;
        QCOMPARE(pool->Count(), 0);
        QCOMPARE(record.list, Verts(5));
        QVERIFY(!record.HasPool()); // takes the other record's (empty) link

        // Self-assignment keeps everything.
        VertList shared(Verts(7));
        pool->PutVerts(shared);
        VertList& alias = shared;
        shared = alias;
        QCOMPARE(pool->Count(), 1);
        QCOMPARE(shared.list, Verts(7));
    }

    void fileNumbers()
    {
        auto pool = std::make_shared<GeometryPool>();
        PrimList read(Prims(3));
        pool->PutPrims(read, 7);
        PrimList empty;
        pool->PutPrims(empty, 8);
        QCOMPARE(pool->Count(), 1); // empty lists are not stored

        PrimList adopted = pool->GetPrims(7);
        QCOMPARE(adopted.list, Prims(3));
        QVERIFY(adopted.list.isSharedWith(read.list));
        QCOMPARE(adopted.Pool(), pool);
        QVERIFY(pool->GetPrims(8).IsEmpty());
        QVERIFY(pool->GetPrims(9).IsEmpty());
        QVERIFY(!pool->GetPrims(9).HasPool());
        QVERIFY(pool->GetVerts(7).IsEmpty()); // a number names a list of the pool's own kind
    }

    void numbering()
    {
        auto pool = std::make_shared<GeometryPool>();
        QList<VertList> records;
        QList<QByteArray> digests;
        for (int i = 0; i < 6; ++i)
        {
            records.append(VertList(Verts(float(i))));
            digests.append(GeometryPool::Digest(records.last().list));
        }
        for (VertList& r : records)
            pool->PutVerts(r);
        QCOMPARE(pool->IdOf(digests[0]), -1);

        pool->written.insert(4);
        pool->NumberLists();
        QList<QByteArray> sorted = digests;
        std::sort(sorted.begin(), sorted.end());
        for (int n = 0; n < sorted.size(); ++n)
            QCOMPARE(pool->IdOf(sorted[n]), n);
        QCOMPARE(pool->IdOf(records[2].list), pool->IdOf(digests[2]));
        QCOMPARE(pool->IdOf(Verts(100)), -1);

        // A list that left the pool loses its number at the next numbering.
        records.removeAt(0);
        pool->NumberLists();
        QCOMPARE(pool->IdOf(digests[0]), -1);
        QCOMPARE(pool->IdOf(sorted.last() == digests[0] ? sorted[sorted.size() - 2] : sorted.last()), 4);

        pool->Clear();
        QCOMPARE(pool->IdOf(digests[1]), -1);
        QCOMPARE(pool->Count(), 0);
        QCOMPARE(pool->written, QSet<qint32>({4}));
    }

    // Numbering again after a list came: the new list takes its place in
    // digest order, the others move up behind it.
    void numberingFollowsNewLists()
    {
        auto pool = std::make_shared<GeometryPool>();
        QList<VertList> records;
        for (int i = 0; i < 8; ++i)
        {
            records.append(VertList(Verts(float(i) * 3)));
            pool->PutVerts(records.last());
        }
        pool->NumberLists();
        for (int round = 0; round < 2; ++round)
        {
            records.append(VertList(Verts(100.0f + float(round))));
            pool->PutVerts(records.last());
            pool->NumberLists();
            QList<QByteArray> sorted;
            for (const VertList& r : std::as_const(records))
                sorted.append(GeometryPool::Digest(r.list));
            std::sort(sorted.begin(), sorted.end());
            for (int n = 0; n < sorted.size(); ++n)
                QCOMPARE(pool->IdOf(sorted[n]), n);
            for (const VertList& r : std::as_const(records))
                QCOMPARE(pool->NumberOfStorage(r.list.constData()), pool->IdOf(r.list));
        }
    }

    // A numbered copy answers as the pool did when it was taken, whatever
    // the pool does afterwards.
    void numberedCopyKeepsItsMoment()
    {
        auto pool = std::make_shared<GeometryPool>();
        auto a = MakePath(0, 2);
        auto b = MakePath(10, 2);
        auto orphaned = MakePath(20, 2);
        for (auto* path : {a.get(), b.get(), orphaned.get()})
            path->ShareGeometry(pool, pool);
        orphaned->verts[0].x = orphaned->verts.At(0).x; // only the pool holds the stored copy now
        pool->NumberLists();
        const QByteArray digestA = GeometryPool::Digest(a->verts.list);
        const QByteArray digestB = GeometryPool::Digest(b->verts.list);
        const QByteArray digestO = GeometryPool::Digest(orphaned->verts.list);
        const qint32 idA = pool->IdOf(digestA);
        const qint32 idB = pool->IdOf(digestB);
        QVERIFY(idA >= 0 && idB >= 0);

        std::shared_ptr<GeometryPool> copy = pool->NumberedCopy();
        // The pool changes: a new list before all others, one list gone.
        auto early = MakePath(-50, 2);
        early->ShareGeometry(pool, pool);
        b.reset();
        pool->NumberLists();

        QCOMPARE(copy->IdOf(digestA), idA);
        QCOMPARE(copy->IdOf(digestB), idB);
        QCOMPARE(copy->IdOf(GeometryPool::Digest(early->verts.list)), -1);
        QCOMPARE(copy->SharedIdOf(a->verts.list), idA);
        QCOMPARE(copy->SharedIdOf(FreshCopy(a->verts.list)), idA);
        QVERIFY(copy->IsShared(digestB));
        QVERIFY(!copy->IsShared(digestO));
        QCOMPARE(copy->SharedIdOf(orphaned->verts.list), -1);
        QCOMPARE(pool->SharedIdOf(orphaned->verts.list), -1);
        QVERIFY(copy->written.isEmpty());
    }

    // A copy taken before the pool was numbered numbers itself, on another
    // thread, as the pool would have then: in the byte order of the digests
    // it held, whatever the pool took or let go meanwhile.
    void copyNumbersItselfAsThePoolWould()
    {
        auto pool = std::make_shared<GeometryPool>();
        std::vector<std::unique_ptr<PathShape>> paths;
        for (int i = 0; i < 40; ++i)
        {
            paths.push_back(MakePath(float(i) * 3.5f, 2 + i % 3));
            paths.back()->ShareGeometry(pool, pool);
        }
        QList<QByteArray> digests = pool->Digests();
        std::sort(digests.begin(), digests.end());
        std::shared_ptr<GeometryPool> copy = pool->NumberedCopy(false);
        // The pool changes before the copy numbers itself.
        auto early = MakePath(-900, 2);
        early->ShareGeometry(pool, pool);
        paths.resize(20);
        std::thread numbering([copy] { copy->NumberLists(); });
        numbering.join();
        for (qsizetype i = 0; i < digests.size(); ++i)
            QCOMPARE(copy->IdOf(digests.at(i)), qint32(i));
        QCOMPARE(copy->IdOf(GeometryPool::Digest(early->verts.list)), -1);
        for (const auto& path : paths)
        {
            QCOMPARE(copy->SharedIdOf(path->verts.list), qint32(digests.indexOf(GeometryPool::Digest(path->verts.list))));
            QCOMPARE(copy->SharedIdOf(path->prims.list), qint32(digests.indexOf(GeometryPool::Digest(path->prims.list))));
        }
    }

    // A numbered copy holds no list: the pool lets lists go and tells
    // shared from unshared as it would without the copy.
    void numberedCopyHoldsNothing()
    {
        auto pool = std::make_shared<GeometryPool>();
        auto leaving = MakePath(0, 2);
        auto orphaned = MakePath(20, 3);
        for (auto* path : {leaving.get(), orphaned.get()})
            path->ShareGeometry(pool, pool);
        orphaned->verts[0].x = orphaned->verts.At(0).x;
        const QByteArray digestL = GeometryPool::Digest(leaving->verts.list);
        const QByteArray digestO = GeometryPool::Digest(orphaned->verts.list);
        pool->NumberLists();
        const qint32 idL = pool->IdOf(digestL);
        QVERIFY(idL >= 0);

        std::shared_ptr<GeometryPool> copy = pool->NumberedCopy();
        QCOMPARE(copy->Count(), 0);
        QVERIFY(!pool->IsShared(digestO));
        QCOMPARE(pool->SharedIdOf(orphaned->verts.list), -1);
        leaving.reset();
        QVERIFY(!pool->Contains(digestL));
        // The pool numbers what it holds now; the copy what it held then.
        pool->NumberLists();
        QCOMPARE(pool->IdOf(digestL), -1);
        QCOMPARE(copy->IdOf(digestL), idL);
        QVERIFY(copy->IsShared(digestL));
        QVERIFY(!copy->IsShared(digestO));
    }

    void pathOutlivesPool()
    {
        auto vertexPool = std::make_shared<GeometryPool>();
        auto primPool = std::make_shared<GeometryPool>();
        auto path = MakePath(0, 2);
        path->ShareGeometry(vertexPool, primPool);
        std::unique_ptr<Shape> clone(path->Clone());
        VertList kept = path->verts;

        vertexPool.reset();
        primPool.reset();
        QVERIFY(!path->verts.HasPool());
        QCOMPARE(path->VertexCount(), 3);

        // Releasing, reassigning and destroying after the pool is gone.
        kept = VertList(Verts(9));
        path->Compact();
        path.reset();
        clone.reset();
        QCOMPARE(kept.list, Verts(9));
    }

    void takeListsKeepsTheStagedStorage()
    {
        auto staged = std::make_shared<GeometryPool>();
        auto pool = std::make_shared<GeometryPool>();
        auto kept = MakePath(0, 2);
        auto changed = MakePath(10, 2);
        auto duplicate = MakePath(20, 2);
        auto already = MakePath(20, 2);
        already->ShareGeometry(pool, pool);
        for (PathShape* path : {kept.get(), changed.get(), duplicate.get()})
            path->ShareGeometry(staged, staged);
        const QByteArray keptDigest = ReferenceDigest(kept->verts.list);
        const QByteArray changedDigest = ReferenceDigest(changed->verts.list);
        const QByteArray duplicateDigest = ReferenceDigest(duplicate->verts.list);
        // Written after the staging: the staged copy is left to the pool.
        const void* changedStorage = changed->verts.list.constData();
        changed->verts[0].y = 5.0f;

        GeometryPool::StorageDigests duplicates;
        pool->TakeLists(*staged, duplicates);
        QCOMPARE(staged->Count(), 0);
        // The kept path holds the stored copy without being put again.
        QCOMPARE(pool->DigestOfStorage(kept->verts.list.constData()), keptDigest);
        QVERIFY(pool->Contains(keptDigest));
        // The list no path holds any more goes when asked, the held one stays.
        QVERIFY(pool->Contains(changedDigest));
        pool->ReleaseStorageIfUnused(changedStorage);
        pool->ReleaseStorageIfUnused(kept->verts.list.constData());
        QVERIFY(!pool->Contains(changedDigest));
        QVERIFY(pool->Contains(keptDigest));
        // Digests already there are told for their holders, not stored twice.
        QCOMPARE(duplicates.value(duplicate->verts.list.constData()), duplicateDigest);
        QVERIFY(!duplicate->verts.list.isSharedWith(already->verts.list));
        pool->PutVerts(duplicate->verts, -1, duplicates.value(duplicate->verts.list.constData()));
        QVERIFY(duplicate->verts.list.isSharedWith(already->verts.list));
        // Prims 0-1, 1-2 of all four are one list, the pool's from before.
        QCOMPARE(duplicates.value(kept->prims.list.constData()), ReferenceDigest(Prims(2)));
        // Kept verts, duplicate verts, the prims.
        QCOMPARE(pool->Count(), 3);
    }

    void sharingAgainAfterThePoolForgot_data()
    {
        QTest::addColumn<QString>("forget");
        QTest::newRow("pool cleared") << QStringLiteral("clear");
        QTest::newRow("shared into another pool") << QStringLiteral("other pool");
    }
    void sharingAgainAfterThePoolForgot()
    {
        // A path that held a stored copy is put again after the pool lost
        // it: the pool must store it anew, not take the path's word for it.
        QFETCH(QString, forget);
        auto pool = std::make_shared<GeometryPool>();
        auto path = MakePath(0, 2);
        path->ShareGeometry(pool, pool);
        const QByteArray digest = ReferenceDigest(path->verts.list);
        QVERIFY(pool->Contains(digest));
        if (forget == u"clear")
        {
            pool->Clear();
        }
        else
        {
            pool = std::make_shared<GeometryPool>();
        }
        QVERIFY(!pool->Contains(digest));
        path->ShareGeometry(pool, pool);
        QVERIFY(pool->Contains(digest));
        QCOMPARE(pool->DigestOfStorage(path->verts.list.constData()), digest);
        QCOMPARE(path->verts.Pool(), pool);
    }

    void poolWithoutSharedOwner()
    {
        // A pool not held by a shared pointer cannot be linked back to.
        GeometryPool pool;
        VertList record(Verts(0));
        pool.PutVerts(record);
        QVERIFY(!record.HasPool());
        QCOMPARE(pool.Count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGeometryPool)
#include "tst_geometrypool.moc"
