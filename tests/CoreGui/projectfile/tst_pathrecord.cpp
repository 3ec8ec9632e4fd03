// Path geometry in files: the per-vertex elements of kwrk, the compact texts
// of kwrk2 with their parsers, and lists shared between paths by id.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/PathRecord.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/BadInputFixtures.h"
#include "support/ProjectFixtures.h"

#include <QRegularExpression>
#include <QtTest>

namespace
{
// Reads `shapes` as kwrk when `format` is 0 and as kwrk2 when it is 1. True means that the file
// was read, not that every shape was kept: skipped paths and primitives show up in loadMessages or
// in the counts.
bool Load(Project& doc, const QString& shapes, int format)
{
    return LoadFromBytes(
        doc, ProjectText(shapes, QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"%1\"").arg(format)));
}

// The text of every element named `name`, in file order.
QStringList Texts(const QByteArray& xml, const QString& name)
{
    // readElementText() stops at the element's end tag, so the loop carries on behind it.
    // Malformed XML ends the loop with the texts found so far.
    QStringList texts;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            texts << reader.readElementText();
    return texts;
}

QString VertText(const PathShape& path)
{
    // The description lists vertices first and primitives after them, as in "v(0,0/1,0/1,0) L0-1".
    // Cutting at the first " L" and the first " B" leaves the vertices, whose own text has no such
    // pair; a smooth mark is a small " s".
    return DescribePathLists(path).section(QStringLiteral(" L"), 0, 0).section(QStringLiteral(" B"), 0, 0);
}

PathShape* FirstPath(const Project& doc)
{
    // The cast is unchecked, so the first shape of the document must be a path.
    return static_cast<PathShape*>(doc.FirstShape());
}
} // namespace

// Most tests go one of two ways: a path is saved and its XML text compared before it is read back,
// or handwritten XML or list text is read and the resulting vertices, primitives and load messages
// are checked. The later ones cover ids that let paths share lists, and the limits on what a file
// may unfold to.
class TestPathRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    // Runs for every data row, so preferences start afresh each time, while the layer tables are
    // built once for the whole run.
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void vertexElements_data();
    void vertexElements();
    void vertexElementDefaults();
    void primElementIndexChecked_data();
    void primElementIndexChecked();
    void compactVertexText_data();
    void compactVertexText();
    void parseVertList_data();
    void parseVertList();
    void primListWords_data();
    void primListWords();
    void parsePrimList_data();
    void parsePrimList();
    void parseDecimal_data();
    void parseDecimal();
    void sharedVertexListWrittenOnce_data();
    void sharedVertexListWrittenOnce();
    void equalVertsOtherPrimsAreNumberedApart();
    void sharedPrimsMustFitTheirPath_data();
    void sharedPrimsMustFitTheirPath();
    void unknownIdsKeepOwnLists();
    void ownListUnderARepeatedId_data();
    void ownListUnderARepeatedId();
    void verticesPerPathBounded();
    void programFilesReadBackWhole_data();
    void programFilesReadBackWhole();
    void fileCannotMakeMoreThanItsSize_data();
    void fileCannotMakeMoreThanItsSize();
    void emptyPathsAreDropped_data();
    void emptyPathsAreDropped();

private:
    ProjectTestScope scope;
    AppPrefs& prefs = scope.prefs;
};

void TestPathRecord::vertexElements_data()
{
    // A vertex is written here as position, first handle and second handle: "3,4/1,0/1,0" is the
    // point (3, 4) with both handles at (1, 0).
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("element");
    // Handles in kwrk files default to (1, 0): only other values are written.
    QTest::newRow("line vertex") << "3,4/1,0/1,0"
                                 << "<V vx=\"3\" vy=\"4\"/>";
    // A zero has to be spelled out in this form, because a missing c0x would be read as 1.
    QTest::newRow("c0x of 0") << "3,4/0,0/1,0"
                              << "<V vx=\"3\" vy=\"4\" c0x=\"0\"/>";
    QTest::newRow("all handles") << "1.5,-2/2,3/-4,5"
                                 << "<V vx=\"1.5\" vy=\"-2\" c0x=\"2\" c0y=\"3\" c1x=\"-4\" c1y=\"5\"/>";
}

void TestPathRecord::vertexElements()
{
    QFETCH(QString, verts);
    QFETCH(QString, element);
    Project doc;
    // The second vertex gives the line L0-1 an end to refer to; the row's element is looked for
    // anywhere in the file.
    auto path = MakePath(verts + " 9,9", "L0-1");
    doc.AppendShape(path.release(), true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QVERIFY2(bytes.contains(element.toUtf8()), bytes.constData());
    QVERIFY(bytes.contains("<P T=\"L\" p0=\"0\" p1=\"1\"/>"));
    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    // Comparing the full description also proves that the handle values left out of the file come
    // back as (1, 0).
    QCOMPARE(DescribePathLists(*FirstPath(back)), DescribePathLists(*FirstPath(doc)));
}

void TestPathRecord::vertexElementDefaults()
{
    Project doc;
    // The second vertex has neither vx nor vy and lands at (0, 0); its c1y of 1e400 is beyond any
    // double. The "Q" primitive keeps its indices 1 and 0 although its type is not known.
    QVERIFY(Load(doc,
                 "<Shape Type=\"Path\"><V vx=\"1\" vy=\"nan\" sm=\"2\"/><V c1y=\"1e400\"/>"
                 "<P T=\"B\" p0=\"0\" p1=\"1\"/><P T=\"Q\" p0=\"1\" p1=\"0\"/></Shape>",
                 0));
    // NaN and infinity give 0, a missing handle value (1, 0), "sm" not 0 smooth;
    // an unknown primitive type stays a line.
    QCOMPARE(DescribePathLists(*FirstPath(doc)), QStringLiteral("v(1,0/1,0/1,0 s) v(0,0/1,0/1,0) B0-1 L1-0"));
}

void TestPathRecord::primElementIndexChecked_data()
{
    QTest::addColumn<QString>("prim");
    QTest::addColumn<bool>("kept");
    QTest::newRow("fits") << "<P T=\"L\" p0=\"1\" p1=\"0\"/>" << true;
    // The path has two vertices, so 0 and 1 are the valid indices and 2 is the first one out of
    // range.
    QTest::newRow("p1 equals the count") << "<P T=\"L\" p0=\"0\" p1=\"2\"/>" << false;
    QTest::newRow("negative") << "<P T=\"L\" p0=\"-1\" p1=\"0\"/>" << false;
    // A missing index is not taken as 0, which would have made a valid line from vertex 0 to
    // itself.
    QTest::newRow("missing index") << "<P T=\"L\" p0=\"0\"/>" << false;
    QTest::newRow("not a number") << "<P T=\"L\" p0=\"0\" p1=\"one\"/>" << false;
}

void TestPathRecord::primElementIndexChecked()
{
    QFETCH(QString, prim);
    QFETCH(bool, kept);
    Project doc;
    QVERIFY(Load(doc,
                 "<Shape Type=\"Path\">\n<V vx=\"0\" vy=\"0\"/>\n<V vx=\"1\" vy=\"0\"/>\n"
                 "<P T=\"L\" p0=\"0\" p1=\"1\"/>\n" +
                     prim + "\n</Shape>",
                 0));
    // A bad primitive costs the path that one element; the line before it stays.
    QCOMPARE(FirstPath(doc)->PrimCount(), kept ? 2 : 1);
    // The project text starts the shapes on line 3: the element is on line 7.
    QCOMPARE(doc.loadMessages,
             kept ? QStringList() : QStringList{"Error: prim uses bad vert index (line 7)"});
}

void TestPathRecord::compactVertexText_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("text");
    // In the compact text a missing handle value means 0, not the (1, 0) of the kwrk elements, so
    // this vertex needs its position alone.
    QTest::newRow("handles all 0") << "3,4/0,0/0,0"
                                   << "V3 4";
    QTest::newRow("one handle value") << "10,5/0,0/2.5,0"
                                      << "V10 5c1x2.5";
    // No separators are needed between values: the letter of the next key ends the number before
    // it.
    QTest::newRow("every value") << "1,2/3,4/5,6"
                                 << "V1 2c0x3c0y4c1x5c1y6";
    QTest::newRow("negative and tiny") << "-0.5,1e-05/0,-7/0,0"
                                       << "V-0.5 1e-05c0y-7";
}

void TestPathRecord::compactVertexText()
{
    QFETCH(QString, verts);
    QFETCH(QString, text);
    Project doc;
    doc.AppendShape(MakePath(verts + " 0,0/0,0/0,0", "L0-1").release(), true);
    const QByteArray bytes = SaveToBytes(doc, 1);
    KW_VERIFY_XMLLINT(bytes);
    // The "V0 0" at the end is the second vertex, added so that the line has two ends.
    QCOMPARE(Texts(bytes, "VertList"), QStringList{text + "V0 0"});
    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(DescribePathLists(*FirstPath(back)), DescribePathLists(*FirstPath(doc)));
}

void TestPathRecord::parseVertList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("verts");
    QTest::newRow("one handle") << QByteArray("V1 2c0x3") << "v(1,2/3,0/0,0)";
    // A trailing "S" marks the vertex as smooth.
    QTest::newRow("two, second smooth")
        << QByteArray("V0 0V10 5c1x2.5S") << "v(0,0/0,0/0,0) v(10,5/0,0/2.5,0 s)";
    // The second vertex must not inherit the handles 5 and 6 of the first; values not named start
    // again from 0.
    QTest::newRow("handles reset per vertex")
        << QByteArray("V1 1c0x5c1y6V2 2") << "v(1,1/5,0/0,6) v(2,2/0,0/0,0)";
    // 1e400 overflows a double, while -1e39 fits a double but not a float. Both give 0, so no
    // infinity reaches the geometry.
    QTest::newRow("beyond float range") << QByteArray("V1e400 2c0x-1e39") << "v(0,2/0,0/0,0)";
    // "c9x" looks like a handle key but is neither c0 nor c1, so its letters and digit leave the
    // vertex unchanged, and the next "V" starts afresh.
    QTest::newRow("junk letters passed over")
        << QByteArray("xV1 2zzc9xV3 4") << "v(1,2/0,0/0,0) v(3,4/0,0/0,0)";
    // Tokens without digits count as 0; the vertex itself is still made.
    QTest::newRow("no digits") << QByteArray("V- .") << "v(0,0/0,0/0,0)";
    // The 40-digit number drops the vertex it belongs to and everything after it, so V5 6 is lost,
    // while V1 2 stays.
    QTest::newRow("token too long ends the list") << QByteArray("V1 2V") + QByteArray(40, '1') + " 3V5 6"
                                                  << "v(1,2/0,0/0,0)";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestPathRecord::parseVertList()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, verts);
    PathShape path;
    ParseVertList(text, path);
    QCOMPARE(DescribePathLists(path), verts);
}

void TestPathRecord::primListWords_data()
{
    QTest::addColumn<QString>("verts");
    QTest::addColumn<QString>("prims");
    QTest::addColumn<QString>("text");
    // The word stands for lines that run through all vertices in order and back to vertex 0.
    QTest::newRow("closed square") << "0,0 1,0 1,1 0,1"
                                   << "L0-1 L1-2 L2-3 L3-0"
                                   << "LineClosed";
    // Three vertices and two lines in order: the same chain without the closing line.
    QTest::newRow("open polyline") << "0,0 1,0 1,1"
                                   << "L0-1 L1-2"
                                   << "LineOpen";
    // The test notation calls a curve C, while the file writes it as B. One curve is enough to
    // have the whole list spelled out.
    QTest::newRow("one curve") << "0,0 1,0 1,1"
                               << "L0-1 C1-2"
                               << "L0 1B1 2";
    // The lines are those of an open chain, but in another order. The word would bring them back
    // as L0-1 L1-2, so the list is written in full.
    QTest::newRow("other order") << "0,0 1,0 1,1"
                                 << "L1-2 L0-1"
                                 << "L1 2L0 1";
    // The word is unfolded over the vertex count. With the spare fourth vertex LineClosed would
    // read back as L0-1 L1-2 L2-3 L3-0, not as the triangle that was saved.
    QTest::newRow("closed with a spare vertex") << "0,0 1,0 1,1 5,5"
                                                << "L0-1 L1-2 L2-0"
                                                << "L0 1L1 2L2 0";
}

void TestPathRecord::primListWords()
{
    QFETCH(QString, verts);
    QFETCH(QString, prims);
    QFETCH(QString, text);
    Project doc;
    doc.AppendShape(MakePath(verts, prims).release(), true);
    const QByteArray bytes = SaveToBytes(doc, 1);
    KW_VERIFY_XMLLINT(bytes);
    QCOMPARE(Texts(bytes, "PrimList"), QStringList{text});
    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(FormatPrims(FirstPath(back)->prims.list), prims);
}

void TestPathRecord::parsePrimList_data()
{
    QTest::addColumn<int>("vertices");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("prims");
    QTest::newRow("open") << 3 << QByteArray("LineOpen") << "L0-1 L1-2";
    QTest::newRow("closed") << 3 << QByteArray("LineClosed") << "L0-1 L1-2 L2-0";
    // With no vertices there is nothing to close, so not even a line from -1 to 0 may appear.
    QTest::newRow("closed, no vertices") << 0 << QByteArray("LineClosed") << "";
    // An open chain has one line fewer than vertices, here none.
    QTest::newRow("open, one vertex") << 1 << QByteArray("LineOpen") << "";
    QTest::newRow("explicit") << 3 << QByteArray("L0 1B1 2") << "L0-1 C1-2";
    // With three vertices the valid indices are 0 to 2. "L0 3" and "L-1 0" each have one end
    // outside and are dropped; "B2 0" fits and is kept.
    QTest::newRow("out of range dropped") << 3 << QByteArray("L0 3L-1 0B2 0") << "C2-0";
    // Numbers may carry a plus sign and end at the first character that is no digit: "+1" and "2x"
    // give 1 and 2, "0abc" gives 0.
    QTest::newRow("atoi rules") << 3 << QByteArray("L+1 2xL0abc 1") << "L1-2 L0-1";
    // 4294967297 is 2^32 + 1. Cut down to 32 bits it would become 1 and pass the range check as
    // L1-1, so the number must be refused before it is narrowed.
    QTest::newRow("beyond 32 bits") << 3 << QByteArray("L4294967297 1L0 1") << "L0-1";
    // The long token is all zeros, so its value would fit. Its length alone ends the list, and the
    // "L1 2" behind it is lost.
    QTest::newRow("token too long ends the list") << 3 << QByteArray("L0 1L") + QByteArray(40, '0') + " 1L1 2"
                                                  << "L0-1";
}

void TestPathRecord::parsePrimList()
{
    QFETCH(int, vertices);
    QFETCH(QByteArray, text);
    QFETCH(QString, prims);
    PathShape path;
    // The vertices must be in the path before the text is parsed, since both the words and the
    // index check depend on their count.
    for (int i = 0; i < vertices; ++i)
        path.verts.Append(PathVertex(Point2(float(i), 0)));
    ParsePrimList(text, path);
    QCOMPARE(FormatPrims(path.prims.list), prims);
}

void TestPathRecord::parseDecimal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << QByteArray("25.4") << 25.4;
    QTest::newRow("leading space and sign") << QByteArray("  -0.5") << -0.5;
    QTest::newRow("plus") << QByteArray("+3") << 3.0;
    QTest::newRow("exponent") << QByteArray("1.5E-3") << 0.0015;
    // An "e" without digits after it is not part of the number, so the 2 stands.
    QTest::newRow("exponent without digits") << QByteArray("2e") << 2.0;
    QTest::newRow("second point stops") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("dot only") << QByteArray(".") << 0.0;
    QTest::newRow("leading dot") << QByteArray(".25") << 0.25;
    // QCOMPARE on doubles allows a small relative difference, so the result need not match to the
    // last bit.
    QTest::newRow("many digits") << QByteArray("123456789012345678901234") << 123456789012345678901234.0;
    // Overflow gives 0 rather than infinity, in line with the vertex readers.
    QTest::newRow("beyond double") << QByteArray("1e600") << 0.0;
    QTest::newRow("below double") << QByteArray("1e-600") << 0.0;
}

void TestPathRecord::parseDecimal()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    // The parser takes a start and an end pointer, the end being one past the last character.
    QCOMPARE(ParseDecimal(text.constData(), text.constData() + text.size()), value);
}

void TestPathRecord::sharedVertexListWrittenOnce_data()
{
    QTest::addColumn<bool>("sharing");
    QTest::newRow("sharing on") << true;
    QTest::newRow("sharing off") << false;
}

// Two paths with equal lists in one kwrk2 save: both carry the id, the
// first alone the text; read back they share one list again.
void TestPathRecord::sharedVertexListWrittenOnce()
{
    QFETCH(bool, sharing);
    Project doc;
    doc.SetGeometrySharing(true);
    PathShape* a = MakeSquare(0, 0, 10, GetCutSetting(1));
    PathShape* b = MakeSquare(0, 0, 10, GetCutSetting(1));
    // The squares have equal coordinates and differ in the transform alone, a shift of 20 along x.
    // Baked into the vertices, that shift would leave no equal lists to share.
    b->SetTransform(XForm(1, 0, 0, 1, 20, 0));
    doc.AppendShape(a, true);
    doc.AppendShape(b, true);
    doc.ShareAllGeometry();
    // Makes sure that the lists really are shared in memory before the file is checked for it.
    QVERIFY(a->verts.list.isSharedWith(b->verts.list));
    const QByteArray bytes = SaveToBytes(doc, 1);
    KW_VERIFY_XMLLINT(bytes);
    // Each path carries the id, but the list text must appear only once, as the counts below
    // check.
    QCOMPARE(bytes.count("VertID=\"0\""), 2);
    QCOMPARE(bytes.count("PrimID=\"0\""), 2);
    QCOMPARE(Texts(bytes, "VertList").size(), 1);
    QCOMPARE(Texts(bytes, "PrimList"), QStringList{"LineClosed"});

    Project back;
    back.SetGeometrySharing(sharing);
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(TopLevelCount(back), 2);
    auto* ra = static_cast<PathShape*>(ShapeAt(back, 0));
    auto* rb = static_cast<PathShape*>(ShapeAt(back, 1));
    QCOMPARE(DescribePathLists(*rb), DescribePathLists(*a));
    // Holds for both rows: taking a list by its id shares it even when the reading document has
    // geometry sharing off.
    QVERIFY(ra->verts.list.isSharedWith(rb->verts.list));
    QVERIFY(ra->prims.list.isSharedWith(rb->prims.list));
    QCOMPARE(DescribeXForm(rb->transform), QStringLiteral("[1 0 0 1 20 0]"));
}

void TestPathRecord::equalVertsOtherPrimsAreNumberedApart()
{
    Project doc;
    doc.SetGeometrySharing(true);
    // The two paths have the same three vertices; only the second has the closing line.
    // ShareAllGeometry() is not called, and the vertices must still come out under one id.
    doc.AppendShape(MakePath("0,0 1,0 1,1", "L0-1 L1-2").release(), true);
    doc.AppendShape(MakePath("0,0 1,0 1,1", "L0-1 L1-2 L2-0").release(), true);
    const QByteArray bytes = SaveToBytes(doc, 1);
    KW_VERIFY_XMLLINT(bytes);
    // Expects the two ids side by side in this order and keeps each pair as "vert/prim", to be
    // split again below.
    const QRegularExpression ids(QStringLiteral("VertID=\"(\\d+)\" PrimID=\"(\\d+)\""));
    QStringList seen;
    for (auto it = ids.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
    {
        const auto m = it.next();
        seen << m.captured(1) + "/" + m.captured(2);
    }
    // Both paths must have been matched before their vertex ids are compared as equal and their
    // primitive ids as different.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).section('/', 0, 0), seen.at(1).section('/', 0, 0));
    QVERIFY(seen.at(0).section('/', 1, 1) != seen.at(1).section('/', 1, 1));
    QCOMPARE(Texts(bytes, "VertList").size(), 1);
    QCOMPARE(Texts(bytes, "PrimList"), (QStringList{"LineOpen", "LineClosed"}));
}

void TestPathRecord::sharedPrimsMustFitTheirPath_data()
{
    QTest::addColumn<bool>("sharing");
    QTest::newRow("sharing on") << true;
    QTest::newRow("sharing off") << false;
}

// A later path naming a primitive list of a path with more vertices.
void TestPathRecord::sharedPrimsMustFitTheirPath()
{
    QFETCH(bool, sharing);
    Project doc;
    doc.SetGeometrySharing(sharing);
    QVERIFY(Load(doc,
                 "<Shape Type=\"Path\" PrimID=\"4\"><VertList>V0 0V1 0V1 1V0 1</VertList>"
                 "<PrimList>LineClosed</PrimList></Shape>\n"
                 "<Shape Type=\"Path\" PrimID=\"4\"><VertList>V0 0V5 5</VertList></Shape>\n"
                 "<Shape Type=\"Path\" PrimID=\"4\"><VertList>V0 0V2 0V2 2V0 2</VertList></Shape>",
                 1));
    QCOMPARE(TopLevelCount(doc), 2);
    QCOMPARE(FormatPrims(static_cast<PathShape*>(ShapeAt(doc, 1))->prims.list),
             QStringLiteral("L0-1 L1-2 L2-3 L3-0"));
    QCOMPARE(doc.loadMessages, QStringList{"Error: prim uses bad vert index (line 4)"});
}

void TestPathRecord::unknownIdsKeepOwnLists()
{
    Project doc;
    doc.SetGeometrySharing(true);
    // Ids 9 and 8 are new here, so the first path uses the lists it brings. The second names ids
    // that no path has defined and brings nothing itself, so it ends up empty and is dropped.
    QVERIFY(Load(doc,
                 "<Shape Type=\"Path\" VertID=\"9\" PrimID=\"8\"><VertList>V0 0V3 0</VertList>"
                 "<PrimList>LineOpen</PrimList></Shape>"
                 "<Shape Type=\"Path\" VertID=\"7\" PrimID=\"6\"/>",
                 1));
    QCOMPARE(TopLevelCount(doc), 1);
    QCOMPARE(DescribePathLists(*FirstPath(doc)), QStringLiteral("v(0,0/0,0/0,0) v(3,0/0,0/0,0) L0-1"));
    // kwrk files know no ids.
    Project kwrk;
    QVERIFY(Load(kwrk,
                 "<Shape Type=\"Path\" VertID=\"0\"><V vx=\"0\" vy=\"0\"/><V vx=\"1\" vy=\"0\"/>"
                 "<P T=\"L\" p0=\"0\" p1=\"1\"/><VertList>V5 5</VertList></Shape>",
                 0));
    // The vertices are those of the V elements: neither the VertID nor the (5, 5) of the VertList
    // had any effect.
    QCOMPARE(VertText(*FirstPath(kwrk)), QStringLiteral("v(0,0/1,0/1,0) v(1,0/1,0/1,0)"));
}

void TestPathRecord::ownListUnderARepeatedId_data()
{
    QTest::addColumn<bool>("sharing");
    QTest::newRow("sharing on") << true;
    QTest::newRow("sharing off") << false;
}

// Paths that all name vertex list 0 and bring their own list each: a path
// holds its own 12 vertices, not every list named 0 before it, and the file
// saves at the size it came in.
void TestPathRecord::ownListUnderARepeatedId()
{
    QFETCH(bool, sharing);
    // If lists piled up under the repeated id, the last path would hold 300 times 12, that is
    // 3,600 vertices, instead of 12.
    const int records = 300;
    const QByteArray file = ChainedVertIdProject(records);
    Project doc;
    doc.SetGeometrySharing(sharing);
    QVERIFY(LoadFromBytes(doc, file));
    QVERIFY2(doc.loadMessages.isEmpty(), qPrintable(doc.loadMessages.join('\n')));
    QCOMPARE(TopLevelCount(doc), records);
    qsizetype vertices = 0;
    int k = 0;
    for (Shape* shape : MinListRange<Shape>(doc.shapes))
    {
        const auto* path = static_cast<PathShape*>(shape);
        vertices += path->VertexCount();
        QCOMPARE(path->VertexCount(), 12);
        QCOMPARE(path->PrimCount(), 11);
        // Path k has its own x of k and runs from y 0 to y 11. Checking both ends shows that it
        // holds its own list and not that of a neighbour.
        QCOMPARE(path->Vertex(0).Pos(), Point2(float(k), 0.0f));
        QCOMPARE(path->Vertex(11).Pos(), Point2(float(k), 11.0f));
        ++k;
    }
    QCOMPARE(vertices, qsizetype(12 * records));
    for (int form : {0, 1})
    {
        // The bound comes to 100 * 12 * 300 = 360,000 bytes. Vertices repeated from path to path
        // would go far beyond it.
        const QByteArray saved = SaveToBytes(doc, form);
        // Form 0 spells every vertex out: some 60 bytes each.
        QVERIFY2(saved.size() < 100 * 12 * records, qPrintable(QString::number(saved.size())));
        Project back;
        QVERIFY(LoadFromBytes(back, saved));
        QCOMPARE(DescribeDocument(back), DescribeDocument(doc));
    }
}

// One path holds at most maxPathVertices vertices; a longer one is refused
// with a message and recorded under no id, so a later path cannot take it.
void TestPathRecord::verticesPerPathBounded()
{
    Project doc;
    // The first path has six vertices, one too many, and the last exactly five, which is still
    // allowed. The one between names only the refused path's ids, so it stays empty and is dropped
    // without a message of its own.
    doc.maxPathVertices = 5;
    QVERIFY(Load(
        doc,
        "<Shape Type=\"Path\" VertID=\"3\" PrimID=\"3\"><VertList>V0 0V1 0V2 0V3 0V4 0V5 0</VertList>"
        "<PrimList>LineOpen</PrimList></Shape>\n"
        "<Shape Type=\"Path\" VertID=\"3\" PrimID=\"3\"/>\n"
        "<Shape Type=\"Path\"><VertList>V0 0V1 0V2 0V3 0V4 0</VertList><PrimList>LineOpen</PrimList></Shape>",
        1));
    QCOMPARE(TopLevelCount(doc), 1);
    QCOMPARE(FirstPath(doc)->VertexCount(), 5);
    QCOMPARE(doc.loadMessages,
             QStringList{QStringLiteral("A path with more than 5 vertices was skipped (line 3)")});

    Project kwrk;
    // The same limit holds for V elements: three vertices against a limit of two lose the whole
    // path and give one message.
    kwrk.maxPathVertices = 2;
    QVERIFY(Load(kwrk,
                 "<Shape Type=\"Path\"><V vx=\"0\" vy=\"0\"/><V vx=\"1\" vy=\"0\"/><V vx=\"2\" vy=\"0\"/>"
                 "<P T=\"L\" p0=\"0\" p1=\"1\"/></Shape>",
                 0));
    QCOMPARE(TopLevelCount(kwrk), 0);
    QCOMPARE(kwrk.loadMessages.size(), 1);
}

namespace
{
// A path through `n` vertices on the digits' grid, whose numbers take the
// fewest bytes the writer spends on a vertex ("V3 7"); closed or open.
PathShape* DigitPath(int n, int shift, bool closed)
{
    // The caller owns the path until it hands it to a document.
    auto* path = new PathShape;
    path->layer = GetCutSetting(1);
    for (int i = 0; i < n; ++i)
    {
        // Both coordinates are kept to one digit: vertex 37 lies at (7, 3), and with a shift of 3
        // at (0, 6). Positions repeat after 100 vertices, which does no harm here.
        const Point2 p(float((i + shift) % 10), float((i / 10 + shift) % 10));
        // Handles of 0 are left out of the compact text, so a vertex costs its position and
        // nothing more.
        path->verts.Append(PathVertex(p, Point2(0, 0), Point2(0, 0)));
    }
    // Gives n - 1 lines in order, the pattern that is written as LineOpen; the closing line below
    // turns it into LineClosed.
    for (int i = 0; i + 1 < n; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, i + 1));
    if (closed)
        path->prims.Append(PathPrim(PrimType_Line, n - 1, 0));
    return path;
}

// Copies of one outline of 2,000 vertices, 8,500 of them: 17 million
// vertices through the shared list, a file of under a megabyte.
void ManyCopies(Project& doc)
{
    PathShape* outline = DigitPath(2000, 0, true);
    doc.AppendShape(outline, true);
    // Starts at 1 because the outline itself is the first of the 8,500.
    for (int i = 1; i < 8500; ++i)
    {
        Shape* copy = outline->Clone();
        // Lays the copies out in rows of 100 at a spacing of 12, wider than the outline's 0 to 9.
        // Copy 250 goes to (600, 24). The division by 100 is meant to be a whole-number one.
        copy->SetTransform(XForm(1, 0, 0, 1, float(i % 100) * 12.0f, float(i / 100) * 12.0f));
        doc.AppendShape(copy, true);
    }
}

// The most the writer unfolds per byte: lists of every length from 2 to
// 300 spelled in the fewest bytes, each under an open and a closed chain, so
// that the second path of each length unfolds its word over the list the
// first one spelled; and a second list of each length under the same chain.
void DensestText(Project& doc)
{
    for (int n = 2; n <= 300; ++n)
    {
        PathShape* closed = DigitPath(n, 0, true);
        PathShape* open = DigitPath(n, 0, false);
        PathShape* other = DigitPath(n, 3, true);
        // The order matters: the closed path comes first and spells the vertex list, the open one
        // then reuses it, and the third brings new vertices under a chain already seen. That makes
        // three paths for each of 299 lengths, 897 in all.
        for (PathShape* path : {closed, open, other})
            doc.AppendShape(path, true);
    }
}
} // namespace

void TestPathRecord::programFilesReadBackWhole_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("many copies of a long outline") << "copies";
    QTest::newRow("densest text, words unfolded over shared lists") << "densest";
}

// Whatever the writer writes reads back whole, however many paths share a
// list and however densely it spells and unfolds: the file saved again is
// the same file.
void TestPathRecord::programFilesReadBackWhole()
{
    QFETCH(QString, document);
    Project doc;
    doc.SetGeometrySharing(true);
    if (document == QLatin1String("copies"))
        ManyCopies(doc);
    else
        DensestText(doc);
    const qsizetype shapes = doc.CountShapes();
    const QByteArray saved = SaveToBytes(doc, 1);
    // The list itself takes about 8,000 bytes at four per vertex, so the limit leaves a little
    // over 110 bytes for each of the 8,500 paths. It can hold only if the list is written once.
    if (document == QLatin1String("copies"))
        QVERIFY2(saved.size() < 1'000'000, qPrintable(QString::number(saved.size())));

    Project back;
    back.SetGeometrySharing(true);
    QVERIFY(LoadFromBytes(back, saved));
    // No message may appear: the limit on what a file may unfold to must not strike a file that
    // the program wrote itself.
    QCOMPARE(back.loadMessages, QStringList());
    QCOMPARE(back.CountShapes(), shapes);
    // Equal bytes also mean that the order of the shapes and the numbering of the shared lists are
    // the same after the second save.
    QVERIFY(SaveToBytes(back, 1) == saved);
}

void TestPathRecord::fileCannotMakeMoreThanItsSize_data()
{
    QTest::addColumn<bool>("sharing");
    QTest::newRow("sharing on") << true;
    QTest::newRow("sharing off") << false;
}

// A file that names one long list over and over and unfolds a word over it
// each time would make millions of primitives out of a few hundred
// kilobytes. The read makes at most two vertices or primitives for each byte
// of the file, a list taken by id counting one, and tells that it skipped
// the paths beyond.
void TestPathRecord::fileCannotMakeMoreThanItsSize()
{
    QFETCH(bool, sharing);
    const int vertices = 4000;
    const int copies = 3000;
    // The first path spells 4,000 vertices in 16,000 bytes. Each copy adds 70 bytes of text but
    // asks for 4,000 primitives, which would make some 12 million in all.
    QString shapes = QStringLiteral("<Shape Type=\"Path\" VertID=\"0\"><VertList>") +
                     QStringLiteral("V0 0").repeated(vertices) +
                     QStringLiteral("</VertList><PrimList>LineClosed</PrimList></Shape>\n");
    for (int i = 0; i < copies; ++i)
        shapes += QStringLiteral("<Shape Type=\"Path\" VertID=\"0\"><PrimList>LineClosed</PrimList></Shape>\n");
    const QByteArray file = ProjectText(shapes, QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""));
    Project doc;
    doc.SetGeometrySharing(sharing);
    QVERIFY(LoadFromBytes(doc, file));

    // What the paths hold, each one's primitives its own and the spelled
    // vertices once, plus one for each path's copy of them.
    const qsizetype kept = TopLevelCount(doc);
    // The spelled list counts its 4,000 vertices once, and each further path counts one for taking
    // it by id. The primitives are added path by path in the loop.
    qint64 held = vertices + (kept - 1);
    for (Shape* shape : MinListRange<Shape>(doc.shapes))
    {
        // A path that was kept must be whole: the limit drops paths and does not shorten them.
        QCOMPARE(static_cast<PathShape*>(shape)->VertexCount(), vertices);
        held += static_cast<PathShape*>(shape)->PrimCount();
    }
    QVERIFY2(held <= 2 * file.size(), qPrintable(QStringLiteral("%1 for %2 bytes").arg(held).arg(file.size())));
    // The bound lets in all that fits: one path more would pass it.
    QVERIFY(held + 1 + vertices > 2 * file.size());
    // Thousands of paths are skipped, but they are told of in a single message.
    QCOMPARE(doc.loadMessages.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Paths that make more vertices and primitives than a file of "
                                               "this size holds were skipped \\(line \\d+\\)$"))
                 .match(doc.loadMessages.first())
                 .hasMatch(),
             qPrintable(doc.loadMessages.first()));
}

void TestPathRecord::emptyPathsAreDropped_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("format");
    QTest::newRow("no primitives") << "<Shape Type=\"Path\"><V vx=\"0\" vy=\"0\"/></Shape>" << 0;
    // Without vertices not even index 0 is valid, so the primitive is dropped and the path is left
    // with nothing.
    QTest::newRow("no vertices") << "<Shape Type=\"Path\"><PrimList>L0 0</PrimList></Shape>" << 1;
    // The primitives are checked against the vertices read so far, and there are none yet. The
    // path ends up with two vertices and no primitives, and is dropped as in the first row.
    QTest::newRow("primitives before vertices") << "<Shape Type=\"Path\"><PrimList>L0 1</PrimList>"
                                                   "<VertList>V0 0V1 1</VertList></Shape>"
                                                << 1;
}

void TestPathRecord::emptyPathsAreDropped()
{
    QFETCH(QString, shape);
    QFETCH(int, format);
    Project doc;
    QVERIFY(Load(doc, shape, format));
    QCOMPARE(TopLevelCount(doc), 0);
    // Dropping an empty path is not reported, nor are the bad indices in a compact list, unlike
    // those of a P element in a kwrk file.
    QVERIFY(doc.loadMessages.isEmpty());
}

QTEST_MAIN(TestPathRecord)
#include "tst_pathrecord.moc"
