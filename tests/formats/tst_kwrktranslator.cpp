/*
 * Saves small projects and bare shape lists to memory, imports the bytes and checks the shape tree
 * that comes back. SavedProject builds the document and Import reads it, so the tests see only
 * what passed through the saved form. The layer tables are set up once for the class, while the
 * preference scope starts and finishes around each test run. The mirroring preference counts both
 * while saving and while reading, so its value at each of the two steps decides the result.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/KWRKTranslator.h"
#include "formats/TranslatorRegistry.h"
#include "support/PathFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
// The translator is looked up by file name, so its registration is exercised too. It is destroyed
// on return, so the shapes handed to the caller have to stand without it.
std::unique_ptr<Shape> Import(const QByteArray& bytes)
{
    std::unique_ptr<Translator> t(TranslatorRegistry::Create(QStringLiteral("design.kwrk"), true));
    return std::unique_ptr<Shape>(t ? t->Import(bytes.constData(), bytes.size()) : nullptr);
}

// A saved project: a group of two squares, then a path; format 0 or 1.
QByteArray SavedProject(qint32 format, bool withText)
{
    // The document lives only inside this function. Whatever the tests find later was built by the
    // import and cannot be a pointer into this project.
    Project doc;
    auto* group = new GroupShape;
    group->AddChild(MakeSquare(0, 0, 10, GetCutSetting(1)), false);
    group->AddChild(MakeSquare(20, 0, 10, GetCutSetting(1)), false);
    doc.AppendShape(group, false);
    PathShape* path = MakePolyline({Point2(0, 40), Point2(30, 40)}, false, GetCutSetting(3));
    doc.AppendShape(path, false);
    if (withText)
    {
        auto* text = new TextShape;
        text->SetText(QStringLiteral("on the path"));
        text->layer = GetCutSetting(2);
        // The link between text and path is recorded in several places: the partner attachment,
        // the path's usedBy and flag, and the document's own link list. All are set before saving,
        // so the saved project holds a complete link.
        AttachUserToPartner(text, path);
        path->usedBy = text;
        path->SetFlag(Shape::UsedByLink);
        doc.AddShapeLink(text, path);
        doc.AppendShape(text, false);
    }
    return SaveToBytes(doc, format);
}
} // namespace

class TestKWRKTranslator : public QObject
{
    Q_OBJECT

private slots:
    // GetCutSetting is used by nearly every test here, so the tables have to exist before the
    // first one runs.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    // Qt Test calls init and cleanup around each data row as well, so a preference changed in one
    // row does not reach the next.
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void shapesArriveAsOneGroup_data()
    {
        QTest::addColumn<qint32>("format");
        QTest::newRow("kwrk") << 0;
        QTest::newRow("kwrk2") << 1;
    }
    void shapesArriveAsOneGroup()
    {
        QFETCH(qint32, format);
        // The text arrives last, still running along the path.
        auto root = Import(SavedProject(format, true));
        QVERIFY(root);
        QCOMPARE(root->GetType(), ShapeType_Group);
        auto* group = static_cast<GroupShape*>(root.get());
        QCOMPARE(group->ChildCount(), 3);
        // Children are chained through next in the order they were appended: group, path, text.
        Shape* first = group->FirstChild();
        Shape* second = static_cast<Shape*>(first->next);
        QCOMPARE(first->GetType(), ShapeType_Group);
        QCOMPARE(static_cast<GroupShape*>(first)->ChildCount(), 2);
        QCOMPARE(second->GetType(), ShapeType_Path);
        // The dynamic cast gives null for any other shape type, so a wrong third child fails the
        // check below instead of being misread.
        auto* text = dynamic_cast<TextShape*>(static_cast<Shape*>(second->next));
        QVERIFY(text);
        // The link has to lead to the newly read path, the second child of this same group.
        QCOMPARE(text->pathShape, second);
        QCOMPARE(text->parent, group);
        // The layers the reader gave them stay.
        QCOMPARE(second->layer, GetCutSetting(3));
        QCOMPARE(static_cast<GroupShape*>(first)->FirstChild()->layer, GetCutSetting(1));
        QCOMPARE(second->parent, group);
        // No layer use was taken for the scratch document.
        QCOMPARE(GetCutSetting(3)->refCount, 0);
    }

    void mirroringFollowsTheDevice()
    {
        // The preference is on only while the project is saved and off again before the import, so
        // the two sides disagree about mirroring.
        scope.prefs.DeviceMirrorX = true;
        const QByteArray mirrored = SavedProject(1, false);
        scope.prefs.DeviceMirrorX = false;
        auto root = Import(mirrored);
        QVERIFY(root);
        // Saved mirrored, read unmirrored: turned about the common centre
        // (x 15), so the square at 0..10 comes to 20..30.
        Shape* group = static_cast<GroupShape*>(root.get())->FirstChild();
        Shape* square = static_cast<GroupShape*>(group)->FirstChild();
        const Rect2 box = square->GetBounds();
        QVERIFY2(std::fabs(box.x - 20.0f) < 1e-3f && std::fabs(box.Right() - 30.0f) < 1e-3f,
                 qPrintable(QStringLiteral("%1 %2").arg(box.x).arg(box.Right())));

        // The same file under the same mirroring stays put.
        scope.prefs.DeviceMirrorX = true;
        auto same = Import(mirrored);
        Shape* first = static_cast<GroupShape*>(static_cast<GroupShape*>(same.get())->FirstChild())->FirstChild();
        QVERIFY(std::fabs(first->GetBounds().x) < 1e-3f);
    }

    void nothingToImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        Project empty;
        QTest::newRow("empty project") << SaveToBytes(empty, 1);
        QTest::newRow("empty shape list") << QByteArray("<KerfwerksShapes/>");
        QTest::newRow("another document") << QByteArray("<svg><path d=\"M0 0 L1 1\"/></svg>");
        QTest::newRow("no bytes") << QByteArray();
    }
    void nothingToImport()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Import(bytes));
    }

    void shapeListsImportToo()
    {
        Project doc;
        PathShape* path = MakeSquare(5, 5, 1, GetCutSetting(4));
        doc.AppendShape(path, false);
        const QByteArray list = ShapesToBytes(doc, {path});
        // Even a single shape comes back inside a group, so the root is the wrapper and the square
        // its only child.
        auto root = Import(list);
        QVERIFY(root);
        QCOMPARE(static_cast<GroupShape*>(root.get())->ChildCount(), 1);
    }

private:
    ProjectTestScope scope;
};

QTEST_MAIN(TestKWRKTranslator)
#include "tst_kwrktranslator.moc"
