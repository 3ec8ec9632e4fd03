// A kwrk2 document written into memory or a save stream (vertex texts made
// on several threads, compact texts and whole path elements put straight
// into the bytes) comes out byte for byte as Qt's XML writer writes it into
// any other device, and reads back as the same document.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "support/ProjectFixtures.h"
#include "support/ThreadRefusal.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>

namespace
{
// Not a QBuffer: the writer takes its general road.
class PlainDevice : public QIODevice
{
public:
    QByteArray bytes;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        bytes.append(data, length);
        return length;
    }
};

// n paths of curves and lines; every third is a copy of one of 7 outlines
// (shared geometry), every fiftieth sits in a group.
void Fill(Project& doc, int n)
{
    GroupShape* group = nullptr;
    for (int i = 0; i < n; ++i)
    {
        const float size = i % 3 == 0 ? 5.0f + float(i % 7) : 1.0f + float(i) * 0.0137f;
        auto* path = new PathShape;
        path->layer = GetCutSetting(i % 4);
        const Point2 a(0, 0), b(size, 0), c(size, size * 0.5f);
        path->verts.Append(PathVertex(a, Point2(size * 0.3f, -1.25f), Point2(-0.5f, 0), i % 2 == 0));
        path->verts.Append(PathVertex(b));
        path->verts.Append(PathVertex(c, Point2(0, 0), Point2(size, -1e-5f)));
        path->prims.Append(PathPrim(PrimType_Bezier, 0, 1));
        path->prims.Append(PathPrim(PrimType_Line, 1, 2));
        path->prims.Append(PathPrim(PrimType_Line, 2, 0));
        path->SetTransform(XForm(1, 0, 0, 1, float(i % 40) * 11.0f, float(i / 40) * 7.5f));
        if (i % 50 == 0)
        {
            group = new GroupShape;
            group->AddChild(path, false);
            doc.AppendShape(group, true);
        }
        else
            doc.AppendShape(path, true);
    }
}
// Paths with every attribute a path element carries, among the other
// kinds; paths in groups one to three deep, and in groups nested deeper
// than the writer nests them (their members written into the deepest group
// it keeps); a path as the source of an array; a first child of a group that
// is a path and one that is not.
void FillEveryAttribute(Project& doc, int deep)
{
    AddEveryKind(doc);
    CutSetting* l2 = GetCutSetting(2);
    PathShape* marked = MakeSquare(1, 1, 4, l2);
    marked->cutOrder = -3;
    marked->powerScale = 0.125f;
    marked->startVertex = 1;
    marked->direction = 2;
    marked->SetFlag(Shape::Locked);
    marked->SetTabs({Point2(1, 3), Point2(5, 2.5f)}, true);
    doc.AppendShape(marked, true);

    PathShape* source = MakeCircle(Point2(0, 0), 3, l2);
    doc.AppendShape(source, true);
    auto* array = new ArrayShape;
    array->grid.numCols = 2;
    array->grid.numRows = 2;
    array->SetSources({source});
    doc.AppendShape(array, true);

    GroupShape* top = nullptr;
    GroupShape* at = nullptr;
    for (int level = 0; level < deep; ++level)
    {
        auto* group = new GroupShape;
        if (level % 2 == 0)
            group->AddChild(MakeSquare(float(level), 0, 2, l2), false);
        else
            group->AddChild(MakeCircle(Point2(float(level), 0), 1.5f, l2), false);
        group->AddChild(MakeSquare(float(level), 5, 1, l2), false);
        group->SetTransform(XForm(1, 0, 0, 1, 0.5f, 0.25f));
        if (at)
            at->AddChild(group, false);
        else
            top = group;
        at = group;
        if (level == 2)
            at->AddChild(MakeSquare(9, 9, 1, l2), false);
    }
    if (top)
        doc.AppendShape(top, true);
    // A group whose first member is no path.
    auto* mixed = new GroupShape;
    auto* rect = new RectShape;
    rect->HalfWidth = 1;
    rect->HalfHeight = 2;
    rect->layer = l2;
    mixed->AddChild(rect, false);
    mixed->AddChild(MakeSquare(3, 3, 3, l2), false);
    doc.AppendShape(mixed, true);
}

QByteArray SavedThroughStream(Project& doc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.kwrk2"));
    SaveQueue queue;
    bool ok = false;
    std::unique_ptr<SaveStream> stream = queue.Stream(path, {}, [&ok](const SaveResult& r) { ok = r.ok; });
    if (!ProjectFileIO(doc).Save(stream.get(), 1, QStringLiteral("Bench")) || !stream->Finish())
        return QByteArray();
    queue.Wait();
    QFile file(path);
    return ok && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestVertexTextBatch : public QObject
{
    Q_OBJECT

    ProjectTestScope scope;

private slots:
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }
    void initTestCase() { InitLayerTables(); }

    void memoryWriteMatchesQtsWriter_data()
    {
        QTest::addColumn<int>("paths");
        QTest::addColumn<bool>("shared");
        QTest::newRow("few paths, made as written") << 40 << true;
        QTest::newRow("many paths, made up front") << 4000 << true;
        QTest::newRow("many paths without sharing") << 4000 << false;
    }
    void memoryWriteMatchesQtsWriter()
    {
        QFETCH(int, paths);
        QFETCH(bool, shared);
        Project doc;
        doc.SetGeometrySharing(shared);
        Fill(doc, paths);

        PlainDevice plain;
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QVERIFY(ProjectFileIO(doc).Save(&plain, 1, QStringLiteral("Bench")));
        QByteArray memory;
        QBuffer buffer(&memory);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(ProjectFileIO(doc).Save(&buffer, 1, QStringLiteral("Bench")));

        QVERIFY(memory.count("<VertList>") >= (shared ? 7 : paths));
        QCOMPARE(memory.size(), plain.bytes.size());
        QVERIFY(memory == plain.bytes);
        QVERIFY(SavedThroughStream(doc) == plain.bytes);
        KW_VERIFY_XMLLINT(memory);

        // Read back, the lists are those of the document as far as 8
        // significant digits carry them.
        Project back;
        back.SetGeometrySharing(shared);
        QVERIFY(LoadFromBytes(back, memory));
        const QList<Shape*> written = doc.CollectAllShapes(false);
        const QList<Shape*> read = back.CollectAllShapes(false);
        QCOMPARE(read.size(), written.size());
        for (qsizetype i = 0; i < read.size(); ++i)
        {
            if (written.at(i)->GetType() != ShapeType_Path)
                continue;
            const auto* a = static_cast<const PathShape*>(written.at(i));
            const auto* b = static_cast<const PathShape*>(read.at(i));
            QCOMPARE(b->VertexCount(), a->VertexCount());
            for (qsizetype k = 0; k < a->VertexCount(); ++k)
            {
                QVERIFY(qAbs(b->Vertex(k).y - a->Vertex(k).y) <= 1e-6f * qMax(1.0f, qAbs(a->Vertex(k).y)));
                QVERIFY(qAbs(b->Vertex(k).inY - a->Vertex(k).inY) <=
                        1e-6f * qMax(1.0f, qAbs(a->Vertex(k).inY)));
            }
        }
    }

    // The threads that make texts ahead of a writer that does not come on
    // (it waits for the thumbnail) leave the shared pool to other work:
    // every thread of the pool can take a part of it at once.
    void threadsAheadLeaveThePool()
    {
        Project doc;
        doc.SetGeometrySharing(false);
        Fill(doc, 60000);
        QByteArray memory;
        QBuffer buffer(&memory);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        VertexTextBatch batch(doc, 1, &buffer);
        const size_t threads = ThreadFanOut::SharedThreads();
        std::mutex lock;
        std::condition_variable met;
        size_t arrived = 0;
        bool allMet = true;
        ThreadFanOut::RunParts(
            threads,
            [&](size_t)
            {
                std::unique_lock<std::mutex> guard(lock);
                ++arrived;
                met.notify_all();
                if (!met.wait_for(guard, std::chrono::seconds(60), [&] { return arrived == threads; }))
                    allMet = false;
            });
        QVERIFY(allMet);
    }

    // Threads that cannot start leave the writer to make the texts itself:
    // the same bytes.
    void memoryWriteWhenThreadsCannotStart_data() { AddRefusalRows(); }
    void memoryWriteWhenThreadsCannotStart()
    {
        QFETCH(Refusal, refusal);
        Project doc;
        doc.SetGeometrySharing(true);
        Fill(doc, 4000);
        PlainDevice plain;
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QVERIFY(ProjectFileIO(doc).Save(&plain, 1, QStringLiteral("Bench")));
        QByteArray memory;
        QBuffer buffer(&memory);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        {
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            QVERIFY(ProjectFileIO(doc).Save(&buffer, 1, QStringLiteral("Bench")));
        }
        QVERIFY(memory == plain.bytes);
    }

    void everyAttributeMatchesQtsWriter_data()
    {
        QTest::addColumn<int>("deep");
        QTest::addColumn<int>("format");
        for (const int format : {0, 1})
        {
            QTest::addRow("groups 3 deep, form %d", format) << 3 << format;
            QTest::addRow("groups deeper than written, form %d", format)
                << Project::MaxWrittenGroupDepth + 6 << format;
        }
    }
    void everyAttributeMatchesQtsWriter()
    {
        QFETCH(int, deep);
        QFETCH(int, format);
        Project doc;
        doc.SetGeometrySharing(true);
        SetCurrentProject(&doc);
        FillEveryAttribute(doc, deep);

        PlainDevice plain;
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QVERIFY(ProjectFileIO(doc).Save(&plain, format, QStringLiteral("Bench")));
        QCOMPARE(plain.bytes.contains("VArrayID"), true);
        QByteArray memory;
        QBuffer buffer(&memory);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(ProjectFileIO(doc).Save(&buffer, format, QStringLiteral("Bench")));
        SetCurrentProject(nullptr);
        if (memory != plain.bytes)
        {
            const QList<QByteArray> a = memory.split('\n');
            const QList<QByteArray> b = plain.bytes.split('\n');
            for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
                QVERIFY2(a.at(i) == b.at(i),
                         qPrintable(QStringLiteral("line %1:\n%2\n%3")
                                        .arg(i + 1)
                                        .arg(QString::fromUtf8(a.at(i)), QString::fromUtf8(b.at(i)))));
            QCOMPARE(memory.size(), plain.bytes.size());
        }
        if (format == 1)
        {
            SetCurrentProject(&doc);
            QVERIFY(SavedThroughStream(doc) == plain.bytes);
            SetCurrentProject(nullptr);
        }
        KW_VERIFY_XMLLINT(memory);
    }
};

QTEST_MAIN(TestVertexTextBatch)
#include "tst_vertextextbatch.moc"
