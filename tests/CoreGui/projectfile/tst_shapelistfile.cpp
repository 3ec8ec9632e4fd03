// Shape-list documents (clipboard, art library, project import), and whole
// documents carried through both file forms and back.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/ProjectFixtures.h"

#include <QtTest>

// Writes documents and shape lists to bytes, reads them back and compares the result with what
// went in. Whole documents go through SaveToBytes() and LoadFromBytes(); lists such as a copy on
// the clipboard go through ShapesToBytes() and ShapesFromBytes(), which add to whatever the target
// already holds. AddEveryKind() fills the source, and DescribeDocument() turns shapes into text,
// so that two documents with different pointers can be compared. The tests rely on the order in
// which AddEveryKind() adds its shapes, with the array last.
class TestShapeListFile : public QObject
{
    Q_OBJECT

private slots:
    // If this check fails, Qt Test runs none of the test functions, which need the tables for
    // GetCutSetting().
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row.
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void documentRoundTrip_data();
    void documentRoundTrip();
    void sharedListsStaySharedInMemory();
    void copyFollowsTheDocumentForm();
    void copyOfAnArrayWithItsSources();
    void pastedShapesAppend();
    void roots_data();
    void roots();
    void projectFileAsShapeList();
    void malformedListKeepsWhatWasRead();

private:
    ProjectTestScope scope;
    // Must stay below scope: members are initialised in the order of declaration, and this
    // reference binds into scope.
    AppPrefs& prefs = scope.prefs;
};

// The sharing of the writing and the reading document is set separately, so the last three rows
// cover format 1 with both on, with only the writer's on and with only the reader's on.
void TestShapeListFile::documentRoundTrip_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("shareWriting");
    QTest::addColumn<bool>("shareReading");
    QTest::newRow("kwrk") << 0 << false << false;
    QTest::newRow("kwrk, shared document") << 0 << true << true;
    QTest::newRow("kwrk2 shared") << 1 << true << true;
    QTest::newRow("kwrk2 shared, read unshared") << 1 << true << false;
    QTest::newRow("kwrk2 unshared") << 1 << false << true;
}

void TestShapeListFile::documentRoundTrip()
{
    QFETCH(int, format);
    QFETCH(bool, shareWriting);
    QFETCH(bool, shareReading);
    Project doc;
    doc.SetGeometrySharing(shareWriting);
    AddEveryKind(doc);
    const QByteArray bytes = SaveToBytes(doc, format);
    KW_VERIFY_XMLLINT(bytes);

    Project back;
    back.SetGeometrySharing(shareReading);
    QVERIFY(LoadFromBytes(back, bytes));
    // A file this program wrote must load without a single message; joining them shows the text
    // when one turns up.
    QVERIFY2(back.loadMessages.isEmpty(), qPrintable(back.loadMessages.join('\n')));
    QCOMPARE(DescribeDocument(back), DescribeDocument(doc));
    QCOMPARE(back.notes, doc.notes);
    QCOMPARE(back.formatVersion, format);

    // The array came back with both sources, and they know their array.
    auto* array = static_cast<ArrayShape*>(back.LastShape());
    QCOMPARE(array->GetType(), ShapeType_VirtualArray);
    QCOMPARE(array->sources.size(), 2);
    // The link runs both ways: the array lists its sources, and each source must point at the
    // array just read, not at the one in doc.
    for (Shape* source : array->sources)
        QCOMPARE(source->ownerArray, array);

    // Saved with the same sharing, what was read gives the same shape
    // elements again, but for the layer 0 that reading gives groups.
    auto shapePart = [](QByteArray xml)
    {
        // Applied to both sides of the comparison, so that a group on layer 0 and a group without
        // a layer count as equal.
        xml.replace("<Shape Type=\"Group\" CutIndex=\"0\"", "<Shape Type=\"Group\"");
        // Only the text from the first shape up to the notes is compared; the root and what
        // precedes the shapes stay out. Both positions are looked up after the replacement, which
        // shortens the text.
        const qsizetype start = xml.indexOf("<Shape ");
        return xml.mid(start, xml.indexOf("<Notes ") - start);
    };
    // The two rows that change sharing between writing and reading are compared by description
    // only.
    if (shareReading == shareWriting)
        QCOMPARE(shapePart(SaveToBytes(back, format)), shapePart(bytes));
}

// Tests storage, not content: isSharedWith() is false for two equal lists held separately, which a
// comparison of descriptions would not notice. Shapes 0, 1 and 2 have one vertex list between
// them, but shape 1 has primitives of its own, so the two kinds of list must be shared
// independently.
void TestShapeListFile::sharedListsStaySharedInMemory()
{
    Project doc;
    doc.SetGeometrySharing(true);
    AddEveryKind(doc);
    Project back;
    back.SetGeometrySharing(true);
    QVERIFY(LoadFromBytes(back, SaveToBytes(doc, 1)));
    auto* square = static_cast<PathShape*>(ShapeAt(back, 0));
    auto* twin = static_cast<PathShape*>(ShapeAt(back, 1));
    auto* twin2 = static_cast<PathShape*>(ShapeAt(back, 2));
    QVERIFY(square->verts.list.isSharedWith(twin->verts.list));
    QVERIFY(square->verts.list.isSharedWith(twin2->verts.list));
    QVERIFY(square->prims.list.isSharedWith(twin2->prims.list));
    QVERIFY(!square->prims.list.isSharedWith(twin->prims.list));
    QCOMPARE(square->tabsA.size(), 2);
}

// A list is written in the format of the document it is copied from. A document that was never
// loaded gives version 0, with one V element for each vertex; one loaded from format 1 bytes gives
// version 1 with a VertList.
void TestShapeListFile::copyFollowsTheDocumentForm()
{
    Project fresh;
    AddEveryKind(fresh);
    const QList<Shape*> two{ShapeAt(fresh, 0), ShapeAt(fresh, 3)};
    const QByteArray copy = ShapesToBytes(fresh, two);
    KW_VERIFY_XMLLINT(copy);
    QVERIFY(copy.contains("<KerfwerksShapes FormatVersion=\"0\" MirrorX=\"False\" MirrorY=\"False\">"));
    QVERIFY(copy.contains("<V vx="));
    QVERIFY(!copy.contains("VertList"));
    QVERIFY(!copy.contains("<Notes"));

    Project opened;
    opened.SetGeometrySharing(true);
    QVERIFY(LoadFromBytes(opened, SaveToBytes(fresh, 1)));
    // Set between the two copies: the first root says MirrorX False and the second True, so the
    // mirroring in a list comes from the preferences at the time of copying.
    prefs.DeviceMirrorX = true;
    const QByteArray copy2 = ShapesToBytes(opened, {ShapeAt(opened, 0), ShapeAt(opened, 3)});
    KW_VERIFY_XMLLINT(copy2);
    QVERIFY(copy2.contains("<KerfwerksShapes FormatVersion=\"1\" MirrorX=\"True\" MirrorY=\"False\">"));
    QVERIFY(copy2.contains("<VertList>"));

    Project pasted;
    QVERIFY(ShapesFromBytes(pasted, copy2));
    // The expected text comes from the shapes in fresh, so this covers the whole way: saved as a
    // document, loaded, copied as a list and pasted.
    QCOMPARE(DescribeDocument(pasted), (QStringList{DescribeShape(two[0], {}), DescribeShape(two[1], {})}));
}

void TestShapeListFile::copyOfAnArrayWithItsSources()
{
    Project doc;
    AddEveryKind(doc);
    auto* array = static_cast<ArrayShape*>(doc.LastShape());
    // The sources go first and the array last; the checks below find them in the pasted document
    // by that order.
    QList<Shape*> copied = array->sources;
    copied << array;
    Project pasted;
    QVERIFY(ShapesFromBytes(pasted, ShapesToBytes(doc, copied)));
    QCOMPARE(TopLevelCount(pasted), 3);
    auto* pastedArray = static_cast<ArrayShape*>(pasted.LastShape());
    // Compares pointers: the pasted array must refer to the pasted shapes, not to the ones in doc.
    QCOMPARE(pastedArray->sources, (QList<Shape*>{ShapeAt(pasted, 0), ShapeAt(pasted, 1)}));
    QCOMPARE(pastedArray->grid.numCols, 3);

    // Without its sources the array is written but gets none.
    Project alone;
    // In doc the array still has its sources; they are just not in the list.
    QVERIFY(ShapesFromBytes(alone, ShapesToBytes(doc, {array})));
    QCOMPARE(TopLevelCount(alone), 1);
    QVERIFY(static_cast<ArrayShape*>(alone.FirstShape())->sources.isEmpty());
}

void TestShapeListFile::pastedShapesAppend()
{
    Project source;
    AddEveryKind(source);
    const QByteArray copy = ShapesToBytes(source, {ShapeAt(source, 5), ShapeAt(source, 6)});
    Project target;
    target.AppendShape(MakeSquare(0, 0, 1, GetCutSetting(2)), true);
    target.loadMessages << "kept";
    // Taken after both documents are filled, so that only the paste can change the count.
    const int refsBefore = GetCutSetting(3)->refCount;
    QVERIFY(ShapesFromBytes(target, copy));
    QCOMPARE(TopLevelCount(target), 3);
    // The square that was there before stays first, and the pasted shapes follow in the order they
    // were copied.
    QCOMPARE(ShapeAt(target, 0)->GetType(), ShapeType_Path);
    QCOMPARE(ShapeAt(target, 1)->GetType(), ShapeType_Ellipse);
    QCOMPARE(ShapeAt(target, 2)->GetType(), ShapeType_Rect);
    QVERIFY(target.modified);
    QCOMPARE(target.loadMessages, QStringList{"kept"});
    // Callers pass false: the pasted shapes take no layer references yet.
    QCOMPARE(GetCutSetting(3)->refCount, refsBefore);
}

void TestShapeListFile::roots_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("shapes") << "KerfwerksShapes" << true;
    QTest::newRow("related shapes") << "SpindlexShapes" << true;
    QTest::newRow("project") << "KerfwerksProject" << true;
    QTest::newRow("related project") << "SpindlexProject" << true;
    // Differs from the first row only in case, so root names are matched exactly.
    QTest::newRow("other") << "kerfwerksshapes" << false;
}

void TestShapeListFile::roots()
{
    QFETCH(QString, root);
    QFETCH(bool, accepted);
    Project doc;
    const QByteArray file = ("<?xml version=\"1.0\"?>\n<" + root +
                             " FormatVersion=\"1\">"
                             "<Shape Type=\"Path\"><VertList>V0 0V1 1</VertList><PrimList>LineOpen</PrimList>"
                             "</Shape></" +
                             root + ">")
                                .toUtf8();
    QCOMPARE(ShapesFromBytes(doc, file), accepted);
    QCOMPARE(TopLevelCount(doc), accepted ? 1 : 0);
    // Empty input is refused, whether or not the document already holds a shape.
    QVERIFY(!ShapesFromBytes(doc, QByteArray()));
}

// A whole project file can be read as a list, but only its shapes are taken: the target's notes
// and settings stay as they were.
void TestShapeListFile::projectFileAsShapeList()
{
    Project source;
    AddEveryKind(source);
    // Differs from the 0 expected in the target, so a setting taken over from the file would show.
    source.uiPrefs.Optimize_ByLayer = 9;
    const QByteArray project = SaveToBytes(source, 1);

    Project target;
    target.notes = QStringLiteral("mine");
    QVERIFY(ShapesFromBytes(target, project));
    QCOMPARE(DescribeDocument(target), DescribeDocument(source));
    QCOMPARE(target.notes, QStringLiteral("mine"));
    QCOMPARE(target.uiPrefs.Optimize_ByLayer, 0);
}

// The text ends inside the second shape's XForm. The finished ellipse is kept, the half-read
// rectangle is not, and the call still returns true and leaves no message.
void TestShapeListFile::malformedListKeepsWhatWasRead()
{
    Project doc;
    QVERIFY(ShapesFromBytes(doc,
                            "<KerfwerksShapes FormatVersion=\"0\"><Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>"
                            "<Shape Type=\"Rect\" W=\"1\" H=\"1\" Cr=\"0\"><XForm>1 0 0"));
    QCOMPARE(TopLevelCount(doc), 1);
    QVERIFY(doc.loadMessages.isEmpty());
}

QTEST_MAIN(TestShapeListFile)
#include "tst_shapelistfile.moc"
