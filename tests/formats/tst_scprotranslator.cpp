// SignCut Pro import: nodes to lines and curves, closing on a repeated
// first point, the document scale with the device's mirroring.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/SCProTranslator.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

#include <memory>

namespace
{
// The Path under Other lies outside Image and must not be imported. The scale text goes into Image
// ahead of Paths, so it is read before the nodes.
QByteArray Document(const QString& paths, const QString& scale = QString())
{
    return ("<?xml version=\"1.0\"?>\n<SignCut Version=\"2.1\"><Other><Path/></Other><Image>" + scale +
            "<Paths>" + paths + "</Paths></Image></SignCut>")
        .toUtf8();
}

// Handles left empty are omitted as attributes altogether, which is how a node without handles is
// written.
QString Node(const QString& point, const QString& bez1 = QString(), const QString& bez2 = QString(),
             int status = 0)
{
    QString node = QStringLiteral("<Node status=\"%1\" point=\"%2\"").arg(status).arg(point);
    if (!bez1.isEmpty())
        node += " bez1=\"" + bez1 + "\"";
    if (!bez2.isEmpty())
        node += " bez2=\"" + bez2 + "\"";
    return node + "/>";
}

QString PathOf(const QStringList& nodes)
{
    return "<Path><Nodes>" + nodes.join(QString()) + "</Nodes></Path>";
}

// Pass a translator in keep to look at its fields after the import, such as the version; otherwise
// a local one is used and dropped.
std::unique_ptr<Shape> Import(const QByteArray& xml, SCProTranslator* keep = nullptr)
{
    SCProTranslator local;
    SCProTranslator& t = keep ? *keep : local;
    return std::unique_ptr<Shape>(t.Import(xml.constData(), xml.size()));
}

// Null for a missing root, an empty group or a first child of another type. The path belongs to
// the root, which has to outlive the pointer.
PathShape* FirstPath(const std::unique_ptr<Shape>& root)
{
    auto* group = dynamic_cast<GroupShape*>(root.get());
    return group && group->ChildCount() ? dynamic_cast<PathShape*>(group->FirstChild()) : nullptr;
}
} // namespace

class TestSCProTranslator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup()
    {
        // This runs even when a test has stopped at a failed check, so the current device does not
        // keep pointing at a record local to that test.
        SetCurrentDevice(nullptr);
        QVERIFY(scope.Finish());
    }

    void repeatedFirstPointCloses()
    {
        // Four nodes become three vertices: the fourth repeats 0;0, so the last primitive runs
        // back to vertex 0 instead of to a new one.
        std::unique_ptr<Shape> root = Import(Document(PathOf(
            {Node("0;0", "0;0", "0;0"), Node("10;0", "10;0", "10;0"), Node("10;10", "10;10", "10;10"),
             Node("0;0", "0;0", "2;3")})));
        PathShape* path = FirstPath(root);
        QVERIFY(path);
        QCOMPARE(path->VertexCount(), 3);
        QCOMPARE(path->PrimCount(), 3);
        QCOMPARE(path->Prim(2).end, 0);
        QVERIFY(path->IsClosed());
        // The first vertex takes the in-handle of the node it stands for.
        QCOMPARE(path->Vertex(0).InHandle(), Point2(2, 3));
        QCOMPARE(path->layer, GetCutSetting(0));
    }

    void linesAndCurves()
    {
        // A node's bez1 is the out-handle of the vertex before it, and bez2 is its own in-handle.
        // The second node has them on 0;0 and 10;0, the two ends of its segment, so that segment
        // is a line. The third gives vertex 1 the out-handle 14;5 and itself the in-handle 18;5.
        std::unique_ptr<Shape> root = Import(Document(PathOf(
            {Node("0;0"), Node("10;0", "0;0", "10;0"), Node("20;0", "14;5", "18;5"), Node("30;0", "20;0", "31;1")})));
        PathShape* path = FirstPath(root);
        QVERIFY(path);
        QCOMPARE(path->PrimCount(), 3);
        QVERIFY(!path->Prim(0).IsBezier());
        QVERIFY(path->Prim(1).IsBezier());
        QCOMPARE(path->Vertex(1).OutHandle(), Point2(14, 5));
        QCOMPARE(path->Vertex(2).InHandle(), Point2(18, 5));
        QVERIFY(path->Prim(2).IsBezier()); // in-handle off its point
    }

    void badPointsAndStatus()
    {
        // Three values read as (0, 0); status 0x4000 puts both handles at 0.
        std::unique_ptr<Shape> root = Import(Document(PathOf(
            {Node("5;5"), Node("1;2;3", "5;5", "0;0"), Node("7;7", "9;9", "9;9", 0x4000)})));
        PathShape* path = FirstPath(root);
        QVERIFY(path);
        QCOMPARE(path->Vertex(1).Pos(), Point2(0, 0));
        QCOMPARE(path->Vertex(2).OutHandle(), Point2(0, 0));
        // Without the status this would be 9,9, as the node's bez2 says.
        QCOMPARE(path->Vertex(2).InHandle(), Point2(0, 0));
    }

    // One node makes no segment. With its only path dropped the import has nothing left and
    // returns null.
    void singleNodeIsDropped() { QVERIFY(!Import(Document(PathOf({Node("1;1")})))); }

    void notSignCutIsNull_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("other XML") << QByteArray("<svg><Image><Paths/></Image></svg>");
        QTest::newRow("not XML") << QByteArray("\x01\x02 plain bytes");
        QTest::newRow("empty") << QByteArray();
        // The right root element with an empty Paths is still nothing to import.
        QTest::newRow("no paths") << Document(QString());
    }
    void notSignCutIsNull()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Import(bytes));
    }

    void scaleAndMirror_data()
    {
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<float>("sy");
        QTest::newRow("no mirror") << false << 0.5f;
        // The device's mirroring turns only the sign: 0.5 from the file becomes -0.5, while the x
        // scale stays at 2.
        QTest::newRow("Y mirrored") << true << -0.5f;
    }
    void scaleAndMirror()
    {
        QFETCH(bool, mirrorY);
        QFETCH(float, sy);
        DeviceRecord device;
        device.mirrorY = mirrorY;
        // The address of a local is registered here, so it must be taken back before the function
        // ends. It has to be set before the import, which reads the mirroring.
        SetCurrentDevice(&device);
        SCProTranslator t;
        // The expected 2 and 0.5 are those of the second Scale alone. The first, with x 3 and no
        // y, must neither win nor be multiplied in.
        std::unique_ptr<Shape> root =
            Import(Document(PathOf({Node("0;0"), Node("10;10")}), "<Scale x=\"3\"/><Scale x=\"2\" y=\"0.5\"/>"), &t);
        SetCurrentDevice(nullptr);
        QVERIFY(root);
        QCOMPARE(t.version, 2.1f);
        QCOMPARE(root->transform.m11, 2.0f);
        QCOMPARE(root->transform.m22, sy);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestSCProTranslator)
#include "tst_scprotranslator.moc"
