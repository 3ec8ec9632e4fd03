// A kwrk2 document written into memory (vertex texts made up front on
// several threads, compact texts put straight into the bytes) comes out
// byte for byte as Qt's XML writer writes it into any other device, and
// reads back as the same document.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "support/ProjectFixtures.h"
#include "support/ThreadRefusal.h"

#include <QBuffer>
#include <QtTest>

Q_DECLARE_METATYPE(Refusal)

namespace
{
void AddRefusalRows()
{
    QTest::addColumn<Refusal>("refusal");
    for (Refusal r : {Refusal::None, Refusal::First, Refusal::Second, Refusal::All, Refusal::Machine})
        QTest::newRow(qPrintable(RefusalName(r))) << r;
}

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
        QVERIFY(doc.Save(&plain, 1, QStringLiteral("Bench")));
        QByteArray memory;
        QBuffer buffer(&memory);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(doc.Save(&buffer, 1, QStringLiteral("Bench")));

        QVERIFY(memory.count("<VertList>") >= (shared ? 7 : paths));
        QCOMPARE(memory.size(), plain.bytes.size());
        QVERIFY(memory == plain.bytes);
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
        QVERIFY(doc.Save(&plain, 1, QStringLiteral("Bench")));
        QByteArray memory;
        QBuffer buffer(&memory);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        {
            RefusedStarts refused(refusal);
            QVERIFY(refused.Holds());
            QVERIFY(doc.Save(&buffer, 1, QStringLiteral("Bench")));
        }
        QVERIFY(memory == plain.bytes);
    }
};

QTEST_MAIN(TestVertexTextBatch)
#include "tst_vertextextbatch.moc"
