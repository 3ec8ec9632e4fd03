// "Shape" elements: the common attributes and children, the small kinds,
// groups and virtual arrays, links of older files, and what the reader does
// with elements it cannot use.

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/ProjectFixtures.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace
{
// Attributes only, without the element, so that tests can put others before them or give the shape
// children.
const QString kRect = QStringLiteral("W=\"4\" H=\"2\" Cr=\"0\"");
const QString kEllipse = QStringLiteral("<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>");

// Loads the shape elements as a kwrk file (or with the given root attributes).
bool LoadShapes(Project& doc, const QString& shapes,
                const QString& root = QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"0\""))
{
    return LoadFromBytes(doc, ProjectText(shapes, root));
}

// The attributes of the first element named `name`, in file order.
QStringList AttributeNames(const QByteArray& xml, const QString& name)
{
    // The loop also ends on malformed XML, since atEnd() turns true after an error; the result is
    // then an empty list, as when no element has the name.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
    {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
        {
            QStringList names;
            for (const QXmlStreamAttribute& a : reader.attributes())
                names << a.qualifiedName().toString();
            return names;
        }
    }
    return {};
}

// Counts the elements of that name from 0 in file order, nested ones included, so a group comes
// before its children. An attribute that is absent gives an empty string.
QString AttributeOf(const QByteArray& xml, const QString& element, const QString& attribute, int nth = 0)
{
    QXmlStreamReader reader(xml);
    int seen = 0;
    while (!reader.atEnd())
    {
        // The order of the tests matters: seen goes up only for a start element with the right
        // name, since && stops at the first false operand.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element && seen++ == nth)
            return reader.attributes().value(attribute).toString();
    }
    // Differs from the empty string for a missing attribute, so a check for an absent attribute
    // fails if the element itself is not there.
    return QStringLiteral("<none>");
}
} // namespace

// Most tests build shape elements as text, load them with LoadShapes() and look at the fields of
// the shapes that result; others build shapes in memory and look at the XML that SaveToBytes()
// gives. Several do both in turn, to show that reading and writing agree. Input that cannot be
// used is expected to cost only the element concerned: the load still succeeds, the shapes after
// it are read, and doc.loadMessages tells the user where that is called for.
class TestShapeRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    void init() { scope.Start(); }
    void cleanup() { QVERIFY(scope.Finish()); }

    void commonAttributesInOrder();
    void layerIndex_data();
    void layerIndex();
    void powerScale();
    void lockedOnlyAtTheTop();
    void xformText_data();
    void xformText();
    void tabsText_data();
    void tabsText();
    void smallKindsRoundTrip_data();
    void smallKindsRoundTrip();
    void startAndDirectionOfOutlines();
    void hugeCountsAreHeld();
    void typeNames_data();
    void typeNames();
    void unknownTypesAreSkipped();
    void foreignChildrenAreSkipped();
    void legacyLinks_data();
    void legacyLinks();
    void linkedShapesAreNumbered();
    void droppedShapeLeavesNoReference();
    void groupRecords();
    void groupOfEmptyPathsReadsEmpty();
    void arraySourcesInAnyOrder_data();
    void arraySourcesInAnyOrder();
    void arrayLayoutNeedsItsId();
    void arrayTakesTheFileMirroring();
    void arrayCannotHoldItself();
    void deepNestingIsCut();
    void deepGroupsAreSavedFlattened_data();
    void deepGroupsAreSavedFlattened();
    void nestedGroupsLoadAtBoundedCost_data();
    void nestedGroupsLoadAtBoundedCost();
    void shapeCountIsCapped();

private:
    ProjectTestScope scope;
    // Binds into scope, so it has to be declared after it.
    AppPrefs& prefs = scope.prefs;
};

void TestShapeRecords::commonAttributesInOrder()
{
    Project doc;
    PathShape* path = MakeSquare(0, 0, 10, GetCutSetting(4));
    path->cutOrder = 3;
    // Kept as a fraction and written as a percentage: 0.25 becomes 25 in the file and 0.25 again
    // when read.
    path->powerScale = 0.25f;
    path->SetFlag(Shape::Locked);
    path->startVertex = 1;
    path->direction = -1;
    doc.AppendShape(path, true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // Compares the full list, so an attribute that is added, left out or moved makes this fail.
    QCOMPARE(AttributeNames(bytes, "Shape"),
             (QStringList{"Type", "CutIndex", "CutOrder", "PowerScale", "Locked", "StartV", "Direction"}));
    QCOMPARE(AttributeOf(bytes, "Shape", "PowerScale"), QStringLiteral("25"));
    QCOMPARE(AttributeOf(bytes, "Shape", "Locked"), QStringLiteral("1"));

    // A plain shape writes only what differs from the defaults.
    Project plain;
    plain.AppendShape(MakeSquare(0, 0, 10, GetCutSetting(4)), true);
    const QByteArray plainBytes = SaveToBytes(plain, 0);
    // Order, power, lock, start vertex and direction are all at their defaults here, so none of
    // them may appear.
    QCOMPARE(AttributeNames(plainBytes, "Shape"), (QStringList{"Type", "CutIndex"}));

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    auto* read = static_cast<PathShape*>(back.FirstShape());
    QCOMPARE(read->cutOrder, 3);
    QCOMPARE(read->powerScale, 0.25f);
    QVERIFY(read->IsLocked());
    QCOMPARE(read->startVertex, 1);
    QCOMPARE(read->direction, -1);
    QCOMPARE(read->layer, GetCutSetting(4));
}

// Indices from 0 to 31 are used as they are, and a negative one becomes 0. A higher one is folded
// onto the last two layers by parity: 32 and 40 are even and give 30, 45 is odd and gives 31.
void TestShapeRecords::layerIndex_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("layer");
    // Starts with a space because it follows an attribute, or the type, directly.
    const QString tail = QStringLiteral(" ") + kRect + QStringLiteral("/>");
    QTest::newRow("negative") << "<Shape Type=\"Rect\" CutIndex=\"-5\"" + tail << 0;
    QTest::newRow("tool 31") << "<Shape Type=\"Rect\" CutIndex=\"31\"" + tail << 31;
    QTest::newRow("32 even") << "<Shape Type=\"Rect\" CutIndex=\"32\"" + tail << 30;
    QTest::newRow("45 odd") << "<Shape Type=\"Rect\" CutIndex=\"45\"" + tail << 31;
    QTest::newRow("older name") << "<Shape Type=\"Rect\" LayerIndex=\"7\"" + tail << 7;
    // CutIndex decides even though LayerIndex comes first in the element.
    QTest::newRow("new name wins") << "<Shape Type=\"Rect\" LayerIndex=\"7\" CutIndex=\"8\"" + tail << 8;
    QTest::newRow("none") << "<Shape Type=\"Rect\"" + tail << 0;
    QTest::newRow("not a number") << "<Shape Type=\"Rect\" CutIndex=\"x\"" + tail << 0;
    // A child element overrides the attribute: 2 is replaced by the child's Value of 40, which is
    // folded to 30. Other attributes of the child are ignored.
    QTest::newRow("child element") << "<Shape Type=\"Rect\" CutIndex=\"2\" " + kRect +
                                          "><LayerIndex Other=\"1\" Value=\"40\"/></Shape>"
                                   << 30;
    // Without a Value the child changes nothing, and the 2 from the attribute stays.
    QTest::newRow("child without value")
        << "<Shape Type=\"Rect\" CutIndex=\"2\" " + kRect + "><CutIndex/></Shape>" << 2;
    // A group the program made has none, and is written without one.
    QTest::newRow("group without one")
        << "<Shape Type=\"Group\"><Children>" + kEllipse + "</Children></Shape>" << -1;
    QTest::newRow("group with one") << "<Shape Type=\"Group\" CutIndex=\"4\"><Children>" + kEllipse +
                                           "</Children></Shape>"
                                    << 4;
}

void TestShapeRecords::layerIndex()
{
    QFETCH(QString, element);
    QFETCH(int, layer);
    Project doc;
    QVERIFY(LoadShapes(doc, element));
    QCOMPARE(TopLevelCount(doc), 1);
    // A negative expectation stands for no layer at all, which is a null pointer and not layer 0.
    QCOMPARE(doc.FirstShape()->layer, layer < 0 ? nullptr : GetCutSetting(layer));
    // What is read is written back the same.
    const QByteArray saved = SaveToBytes(doc, 0);
    Project again;
    QVERIFY(LoadFromBytes(again, saved));
    // The second save is compared with the first, not with the input: the first load has already
    // turned an index such as 45 into 31 and LayerIndex into CutIndex.
    QCOMPARE(SaveToBytes(again, 0), saved);
}

void TestShapeRecords::powerScale()
{
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Rect\" PowerScale=\"50\" " + kRect +
                                "/>"
                                "<Shape Type=\"Rect\" " +
                                kRect + "/>"));
    QCOMPARE(ShapeAt(doc, 0)->powerScale, 0.5f);
    // Without the attribute the scale is 1, full power, and the save below leaves the attribute
    // out again.
    QCOMPARE(ShapeAt(doc, 1)->powerScale, 1.0f);
    const QByteArray bytes = SaveToBytes(doc, 0);
    QCOMPARE(AttributeOf(bytes, "Shape", "PowerScale", 0), QStringLiteral("50"));
    QCOMPARE(AttributeOf(bytes, "Shape", "PowerScale", 1), QStringLiteral(""));
}

// Checks both directions. The writer leaves out the lock of a shape inside a group, and the reader
// ignores it there even if the file has one, while the group's own lock is kept.
void TestShapeRecords::lockedOnlyAtTheTop()
{
    Project doc;
    auto* group = new GroupShape;
    PathShape* child = MakeSquare(0, 0, 1, GetCutSetting(1));
    child->SetFlag(Shape::Locked);
    group->AddChild(child, false);
    doc.AppendShape(group, true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // The group itself is not locked, so the word may not turn up anywhere in the file.
    QVERIFY(!bytes.contains("Locked"));

    Project back;
    QVERIFY(LoadShapes(back, "<Shape Type=\"Group\" Locked=\"1\"><Children>"
                             "<Shape Type=\"Rect\" Locked=\"1\" " +
                                 kRect + "/></Children></Shape>"));
    auto* readGroup = static_cast<GroupShape*>(back.FirstShape());
    QVERIFY(readGroup->IsLocked());
    QVERIFY(!readGroup->FirstChild()->IsLocked());
}

// The text is cut at every single space and the first six pieces are taken by position. A piece
// that is no finite number counts as 0 but keeps its place, so the numbers after it do not shift.
void TestShapeRecords::xformText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("matrix");
    QTest::newRow("six") << "0.5 1 -1 0.5 3 4"
                         << "[0.5 1 -1 0.5 3 4]";
    // Missing numbers at the end are 0, not the values of some earlier matrix.
    QTest::newRow("five leave dy") << "1 0 0 1 5"
                                   << "[1 0 0 1 5 0]";
    QTest::newRow("seventh ignored") << "2 0 0 2 1 1 99"
                                     << "[2 0 0 2 1 1]";
    // Two spaces enclose an empty piece: the text splits into 2, nothing, 0, 2, 1, 1, and the
    // empty one is read as 0.
    QTest::newRow("double space counts as 0") << "2  0 2 1 1"
                                              << "[2 0 0 2 1 1]";
    QTest::newRow("garbage piece") << "2 0 x 2 1 1"
                                   << "[2 0 0 2 1 1]";
    // 1e400 is beyond the range of a double and nan is no usable number; both become 0, so no
    // infinity or NaN gets into a transform.
    QTest::newRow("not finite") << "1e400 0 0 1 nan 1"
                                << "[0 0 0 1 0 1]";
}

void TestShapeRecords::xformText()
{
    QFETCH(QString, text);
    QFETCH(QString, matrix);
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Rect\" " + kRect + "><XForm>" + text + "</XForm></Shape>"));
    QCOMPARE(DescribeXForm(doc.FirstShape()->transform), matrix);
}

// Tabs are pairs x,y separated by spaces. A piece that does not have exactly two parts is dropped
// whole, while a part that is no number is read as 0.
void TestShapeRecords::tabsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tabs");
    // Unlike in an XForm, the double space adds nothing here: the empty piece has no pair in it
    // and is dropped, as is the lone 5.
    QTest::newRow("spaced and lone piece") << "1,2  3,4 5"
                                           << "1,2 3,4";
    // The piece 1,2,3 is dropped, not cut down to 1,2, and the space at the end makes no further
    // tab.
    QTest::newRow("three parts") << "1,2,3 4,5 "
                                 << "4,5";
    QTest::newRow("garbage numbers") << "a,b"
                                     << "0,0";
    QTest::newRow("empty list") << ""
                                << "";
}

void TestShapeRecords::tabsText()
{
    QFETCH(QString, text);
    QFETCH(QString, tabs);
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Rect\" " + kRect + "><Tabs>" + text + "</Tabs></Shape>"));
    Shape* shape = doc.FirstShape();
    QStringList got;
    for (const Point2& p : shape->tabsA)
        got << Num(p.x) + "," + Num(p.y);
    QCOMPARE(got.join(' '), tabs);
    // Even an empty list makes the tabs manual.
    QVERIFY(shape->TestFlag(Shape::TabsAFlag));
}

// Each row gives the element as read, its attributes as they must be written, and the end of the
// shape's description. The last two can differ in digits: the file has up to eight significant
// ones, the description six.
void TestShapeRecords::smallKindsRoundTrip_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("attributes"); // as written back
    QTest::addColumn<QString>("described");
    // The shape holds half sizes, so W 10 and H 4 are described as 5 and 2 and are doubled again
    // when written.
    QTest::newRow("rect") << "<Shape Type=\"Rect\" W=\"10\" H=\"4\" Cr=\"0.5\"/>"
                          << "W=\"10\" H=\"4\" Cr=\"0.5\""
                          << "5 2 0.5";
    QTest::newRow("ellipse") << "<Shape Type=\"Ellipse\" Rx=\"2.5\" Ry=\"1e-05\"/>"
                             << "Rx=\"2.5\" Ry=\"1e-05\""
                             << "2.5 1e-05";
    QTest::newRow("polygon") << "<Shape Type=\"Polygon\" Rx=\"3\" Ry=\"4\" N=\"5\"/>"
                             << "Rx=\"3\" Ry=\"4\" N=\"5\""
                             << "3 4 5";
    QTest::newRow("star") << "<Shape Type=\"Star\" Rx=\"3\" Ry=\"4\" N=\"5\" Bu=\"0.25\" Ra=\"0.5\"/>"
                          << "Rx=\"3\" Ry=\"4\" N=\"5\" Bu=\"0.25\" Ra=\"0.5\""
                          << "3 4 5 0.25 0.5";
    // Ra2 comes first in the input but last in the output: reading does not depend on the order of
    // attributes, and writing has a fixed one.
    QTest::newRow("dual star")
        << "<Shape Type=\"DualStar\" Ra2=\"0.9\" Rx=\"3\" Ry=\"4\" N=\"6\" Bu=\"0\" Ra=\"0.5\"/>"
        << "Rx=\"3\" Ry=\"4\" N=\"6\" Bu=\"0\" Ra=\"0.5\" Ra2=\"0.9\""
        << "3 4 6 0 0.5 0.9";
    // Plain notation up to eight digits before the point, as printf's %.8g
    // lays numbers out; an exponent from 1e8 on.
    QTest::newRow("large rect") << "<Shape Type=\"Rect\" W=\"1234567\" H=\"1e6\" Cr=\"16777216\"/>"
                                << "W=\"1234567\" H=\"1000000\" Cr=\"16777216\""
                                << "617284 500000 1.67772e+07";
    QTest::newRow("exponent from 1e8") << "<Shape Type=\"Ellipse\" Rx=\"1e8\" Ry=\"-2.5e7\"/>"
                                       << "Rx=\"1e+08\" Ry=\"-25000000\""
                                       << "1e+08 -2.5e+07";
    // 123456789 has nine digits, so it is rounded to eight and written as 1.2345679e+08.
    QTest::newRow("nine digits") << "<Shape Type=\"Ellipse\" Rx=\"123456789\" Ry=\"1.5e9\"/>"
                                 << "Rx=\"1.2345679e+08\" Ry=\"1.5e+09\""
                                 << "1.23457e+08 1.5e+09";
    // Attributes are taken without a presence test: missing ones are 0.
    QTest::newRow("missing read as 0") << "<Shape Type=\"Star\" Rx=\"3\"/>"
                                       << "Rx=\"3\" Ry=\"0\" N=\"0\" Bu=\"0\" Ra=\"0\""
                                       << "3 0 0 0 0";
}

void TestShapeRecords::smallKindsRoundTrip()
{
    QFETCH(QString, element);
    QFETCH(QString, attributes);
    QFETCH(QString, described);
    Project doc;
    QVERIFY(LoadShapes(doc, element));
    QCOMPARE(TopLevelCount(doc), 1);
    const QString description = DescribeShape(doc.FirstShape(), {});
    QVERIFY2(description.endsWith(described), qPrintable(description));

    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // The text around the attributes counts too: they must follow CutIndex directly and be the
    // last in the element, so an extra attribute is noticed. These shapes name no layer and so are
    // on layer 0.
    QVERIFY2(bytes.contains("CutIndex=\"0\" " + attributes.toUtf8() + ">"), bytes.constData());
    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(DescribeDocument(back), DescribeDocument(doc));
}

// A rectangle has no vertices of its own in the file, but its outline has a start and a direction.
// They are read into the path that GetPath() returns, and are still written after that path has
// been asked for.
void TestShapeRecords::startAndDirectionOfOutlines()
{
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Rect\" StartV=\"2\" Direction=\"1\" " + kRect + "/>"));
    auto* rect = static_cast<RectShape*>(doc.FirstShape());
    QCOMPARE(rect->GetPath()->startVertex, 2);
    QCOMPARE(rect->GetPath()->direction, 1);
    const QByteArray bytes = SaveToBytes(doc, 0);
    QCOMPARE(AttributeOf(bytes, "Shape", "StartV"), QStringLiteral("2"));
    QCOMPARE(AttributeOf(bytes, "Shape", "Direction"), QStringLiteral("1"));
}

// Counts from the file are held between 0 and 10000: the largest 32-bit int becomes 10000 and -7
// becomes 0. The outline has one vertex for each side, so without the upper bound a short file
// could ask for billions of them.
void TestShapeRecords::hugeCountsAreHeld()
{
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Polygon\" Rx=\"3\" Ry=\"4\" N=\"2147483647\"/>"
                            "<Shape Type=\"Star\" Rx=\"3\" Ry=\"4\" N=\"-7\" Bu=\"0\" Ra=\"0.5\"/>"));
    auto* polygon = static_cast<PolygonShape*>(ShapeAt(doc, 0));
    QCOMPARE(polygon->Sides, 10000);
    QCOMPARE(polygon->GetPath()->VertexCount(), 10000);
    QCOMPARE(static_cast<StarShape*>(ShapeAt(doc, 1))->Points, 0);
}

// A missing or empty type means a group, which is no error. Any other name that is not known gives
// one warning and no shape.
void TestShapeRecords::typeNames_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("type"); // -1: no shape
    QTest::addColumn<QString>("warning");
    QTest::newRow("group") << "<Shape Type=\"Group\"/>" << int(ShapeType_Group) << "";
    QTest::newRow("no type") << "<Shape/>" << int(ShapeType_Group) << "";
    QTest::newRow("empty type") << "<Shape Type=\"\"><Children/></Shape>" << int(ShapeType_Group) << "";
    QTest::newRow("unknown") << "\n\n<Shape Type=\"Foo\"><Children><Shape Type=\"Rect\"/></Children></Shape>"
                             << -1 << "bad shape type Foo in file at line 5";
    QTest::newRow("names are case-sensitive")
        << "<Shape Type=\"rect\"/>" << -1 << "bad shape type rect in file at line 3";
    QTest::newRow("array") << "<Shape Type=\"VirtualArray\"/>" << int(ShapeType_VirtualArray) << "";
}

void TestShapeRecords::typeNames()
{
    QFETCH(QString, element);
    QFETCH(int, type);
    QFETCH(QString, warning);
    Project doc;
    QVERIFY(LoadShapes(doc, element + "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>"));
    QCOMPARE(doc.loadMessages, warning.isEmpty() ? QStringList() : QStringList{warning});
    // The ellipse added behind the element is always read, so there is one shape if the element is
    // refused and two if it is taken.
    QCOMPARE(TopLevelCount(doc), type < 0 ? 1 : 2);
    if (type >= 0)
        QCOMPARE(int(doc.FirstShape()->GetType()), type);
    // Reading goes on after the element.
    QCOMPARE(doc.LastShape()->GetType(), ShapeType_Ellipse);
}

// The XForm child belongs to the refused shape and is skipped with it, without a message of its
// own; the rectangle after it is read as usual.
void TestShapeRecords::unknownTypesAreSkipped()
{
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Hologram\"><XForm>1 0 0 1 0 0</XForm></Shape>"
                            "<Shape Type=\"Rect\" " +
                                kRect + "/>"));
    QCOMPARE(TopLevelCount(doc), 1);
    QCOMPARE(doc.loadMessages.size(), 1);
    QVERIFY2(doc.loadMessages.first().startsWith("bad shape type Hologram"), qPrintable(doc.loadMessages.first()));
}

// Only direct children of the shape count. The Tabs lie two levels down in an unknown element and
// must not become the rectangle's, which the empty tabsA shows. The V element means nothing to a
// rectangle, and the XForm after all this is still found. Unlike an unknown shape type, an unknown
// child gives no message.
void TestShapeRecords::foreignChildrenAreSkipped()
{
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Rect\" " + kRect +
                                "><Extra a=\"1\"><XForm>9 9 9 9 9 9</XForm>"
                                "<Deeper><Tabs>1,1</Tabs></Deeper></Extra>"
                                "<V vx=\"1\" vy=\"1\"/><XForm>1 0 0 1 2 3</XForm></Shape>"));
    QCOMPARE(TopLevelCount(doc), 1);
    Shape* rect = doc.FirstShape();
    QCOMPARE(DescribeXForm(rect->transform), QStringLiteral("[1 0 0 1 2 3]"));
    QVERIFY(rect->tabsA.isEmpty());
    QVERIFY(doc.loadMessages.isEmpty());
}

void TestShapeRecords::legacyLinks_data()
{
    QTest::addColumn<bool>("userFirst");
    QTest::newRow("user first") << true;
    QTest::newRow("used first") << false;
}

// Older files link two shapes by giving both the same number, UsesShape on one and UsedByShape on
// the other. Either can come first, so the reader has to hold the first until its partner turns
// up.
void TestShapeRecords::legacyLinks()
{
    QFETCH(bool, userFirst);
    const QString user = "<Shape Type=\"Rect\" UsesShape=\"7\" " + kRect + "/>";
    const QString used = "<Shape Type=\"Ellipse\" UsedByShape=\"7\" Rx=\"1\" Ry=\"1\"/>";
    // No shape uses number 8, so this one must stay unlinked.
    const QString other = "<Shape Type=\"Ellipse\" UsedByShape=\"8\" Rx=\"2\" Ry=\"2\"/>";
    Project doc;
    QVERIFY(LoadShapes(doc, (userFirst ? user + used : used + user) + other));
    Shape* rect = nullptr;
    Shape* ellipse = nullptr;
    // The order of the shapes changes with the row, so they are found by type. The first ellipse
    // met is the linked one, as the unpaired one is last in both rows.
    for (Shape* s : MinListRange<Shape>(doc.shapes))
    {
        if (s->GetType() == ShapeType_Rect)
            rect = s;
        else if (!ellipse)
            ellipse = s;
    }
    QVERIFY(rect && ellipse);
    QVERIFY(rect->TestFlag(Shape::UsesLink));
    QCOMPARE(doc.linkTable.value(rect), ellipse);
    QCOMPARE(doc.linkTable.value(ellipse), rect);
    // One pair makes two entries, one from each side; a third would mean that the unpaired ellipse
    // got in.
    QCOMPARE(doc.linkTable.size(), 2);
    // The pairing table lives for one read only.
    QVERIFY(LinkRecordTable::Records().isEmpty());
}

// Ids are given only to linked shapes, counted from 0 in file order. The checks address shapes by
// position: 0 is the group, 1 the path, 2 its user and 3 the square outside.
void TestShapeRecords::linkedShapesAreNumbered()
{
    Project doc;
    auto* group = new GroupShape;
    PathShape* path = MakeSquare(0, 0, 5, GetCutSetting(1));
    PathShape* user = MakeSquare(1, 1, 1, GetCutSetting(1));
    group->AddChild(path, false);
    group->AddChild(user, false);
    doc.AppendShape(group, true);
    doc.AppendShape(MakeSquare(9, 9, 1, GetCutSetting(1)), true);
    // The shape that uses the other comes first, the one that is used second.
    LinkShapes(doc, user, path);
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // The group is not linked itself: only the two inside are numbered.
    QCOMPARE(AttributeOf(bytes, "Shape", "ShapeID", 0), QString());
    QCOMPARE(AttributeOf(bytes, "Shape", "ShapeID", 1), QStringLiteral("0"));
    QCOMPARE(AttributeOf(bytes, "Shape", "ShapeID", 2), QStringLiteral("1"));
    // The path names its user by the id the user has in this file, 1, although the user is written
    // after it; ids must therefore be known before the first shape is written.
    QCOMPARE(AttributeOf(bytes, "Shape", "UsedByID", 1), QStringLiteral("1"));
    QCOMPARE(AttributeOf(bytes, "Shape", "ShapeID", 3), QString());
    // The ids belong to one save and do not stay in the document.
    QVERIFY(doc.shapeIds.isEmpty());

    // Of every kind only the text on its path and the path are linked: the
    // file carries no other ids.
    Project plain;
    AddEveryKind(plain);
    QCOMPARE(SaveToBytes(plain, 0).count("ShapeID="), 2);
}

void TestShapeRecords::droppedShapeLeavesNoReference()
{
    // The path has an id and array and link numbers but no primitives: it is
    // dropped, and nothing may point at it afterwards (ASan watches).
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Path\" ShapeID=\"4\" VArrayID=\"0\" UsedByShape=\"3\">"
                            "<V vx=\"0\" vy=\"0\"/></Shape>"
                            "<Shape Type=\"Rect\" UsesShape=\"3\" VArrayID=\"0\" " +
                                kRect +
                                "/>"
                                "<Shape Type=\"VirtualArray\" VArrayID=\"0\" numCols=\"2\"/>"));
    // Only the rectangle and the array are left.
    QCOMPARE(TopLevelCount(doc), 2);
    auto* array = static_cast<ArrayShape*>(doc.LastShape());
    // Both the path and the rectangle named array 0; only the rectangle may be in the list.
    QCOMPARE(array->sources.size(), 1);
    QCOMPARE(array->sources.first(), doc.FirstShape());
    // The rectangle asked for link 3, whose other side went with the path, so no half of a pair
    // may stay.
    QVERIFY(doc.linkTable.isEmpty());
    QVERIFY(doc.shapesById.isEmpty());
    // The bounds of an array depend on its sources, so a pointer to the dropped path would be
    // followed here.
    array->GetBounds();
}

// Fixes the exact text of a group, with indentation: the transform before the children, and no
// CutIndex because the group has no layer. Half sizes of 1 are written as W and H of 2.
void TestShapeRecords::groupRecords()
{
    Project doc;
    auto* group = new GroupShape;
    for (int i = 0; i < 2; ++i)
    {
        auto* rect = new RectShape;
        rect->HalfWidth = 1;
        rect->HalfHeight = 1;
        rect->layer = GetCutSetting(1);
        group->AddChild(rect, false);
    }
    doc.AppendShape(group, true);
    doc.AppendShape(new GroupShape, true); // no children: not written
    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    // The document has two groups, but the one without children must not be in the file.
    QCOMPARE(bytes.count("<Shape Type=\"Group\""), 1);
    const qsizetype start = bytes.indexOf("<Shape Type=\"Group\"");
    const QByteArray expected = "<Shape Type=\"Group\">\n"
                                "        <XForm>1 0 0 1 0 0</XForm>\n"
                                "        <Children>\n"
                                "            <Shape Type=\"Rect\" CutIndex=\"1\" W=\"2\" H=\"2\" Cr=\"0\">\n"
                                "                <XForm>1 0 0 1 0 0</XForm>\n"
                                "            </Shape>\n";
    QCOMPARE(bytes.mid(start, expected.size()), expected);
}

// The group has a child and is therefore written, but the child is a path with nothing in it and
// is left out. That gives an empty Children element, which must be read as a group without
// children and not as an error.
void TestShapeRecords::groupOfEmptyPathsReadsEmpty()
{
    Project doc;
    auto* group = new GroupShape;
    group->AddChild(new PathShape, false);
    doc.AppendShape(group, true);
    const QByteArray bytes = SaveToBytes(doc, 1);
    KW_VERIFY_XMLLINT(bytes);
    QVERIFY(bytes.contains("<Children/>"));
    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(TopLevelCount(back), 1);
    QCOMPARE(static_cast<GroupShape*>(back.FirstShape())->ChildCount(), 0);
}

void TestShapeRecords::arraySourcesInAnyOrder_data()
{
    QTest::addColumn<bool>("arrayFirst");
    QTest::newRow("array first") << true;
    QTest::newRow("sources first") << false;
}

// Array and sources find each other by VArrayID, whichever comes first. The ellipse numbered 5
// names an array that does not exist and stays an ordinary shape.
void TestShapeRecords::arraySourcesInAnyOrder()
{
    QFETCH(bool, arrayFirst);
    const QString array = "<Shape Type=\"VirtualArray\" VArrayID=\"3\" numCols=\"4\" colSpace=\"2.5\"/>";
    const QString sources = "<Shape Type=\"Rect\" VArrayID=\"3\" " + kRect +
                            "/>"
                            "<Shape Type=\"Ellipse\" VArrayID=\"3\" Rx=\"1\" Ry=\"1\"/>"
                            "<Shape Type=\"Ellipse\" VArrayID=\"5\" Rx=\"1\" Ry=\"1\"/>";
    Project doc;
    QVERIFY(LoadShapes(doc, arrayFirst ? array + sources : sources + array));
    ArrayShape* read = nullptr;
    for (Shape* s : MinListRange<Shape>(doc.shapes))
        if (s->GetType() == ShapeType_VirtualArray)
            read = static_cast<ArrayShape*>(s);
    QVERIFY(read);
    QCOMPARE(read->grid.numCols, 4);
    // The element gives only numCols and colSpace; the rest of the layout keeps its defaults.
    QCOMPARE(read->grid.numRows, 1);
    QCOMPARE(read->grid.colSpace, 2.5f);
    QCOMPARE(read->sources.size(), 2);
    // Sources are listed in file order, the rectangle before the ellipse.
    QCOMPARE(read->sources.at(0)->GetType(), ShapeType_Rect);
    QCOMPARE(read->sources.at(1)->ownerArray, read);
    QCOMPARE(read->layer, static_cast<CutSetting*>(nullptr));

    const QByteArray bytes = SaveToBytes(doc, 0);
    KW_VERIFY_XMLLINT(bytes);
    QVERIFY(!bytes.contains("<Shape Type=\"VirtualArray\" CutIndex"));
    // On saving, arrays are numbered anew from 0, so the 3 that was read becomes 0. The full
    // layout is written, including values that were never set, such as rowSpace 5 and incAmount 1.
    QVERIFY(
        bytes.contains("VArrayID=\"0\" numCols=\"4\" numRows=\"1\" colSpace=\"2.5\" rowSpace=\"5\" "
                       "colShift=\"0\" rowShift=\"0\" colSpaceFromCenter=\"0\" rowSpaceFromCenter=\"0\" "
                       "colReverseDir=\"0\" rowReverseDir=\"0\" colXMirror=\"0\" rowXMirror=\"0\" "
                       "colYMirror=\"0\" rowYMirror=\"0\" incVariableText=\"1\" incAmount=\"1\" "
                       "colShiftByHalf=\"0\" rowShiftByHalf=\"0\" randomRotation=\"0\" randomSeed=\"0\">"));
}

// The layout attributes count only together with a VArrayID. The first array has none, so its
// numCols of 9 and colSpace of 1 are ignored and it keeps 1 and 5; the second has one and takes
// its numRows of 3.
void TestShapeRecords::arrayLayoutNeedsItsId()
{
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"VirtualArray\" numCols=\"9\" colSpace=\"1\"/>"
                            "<Shape Type=\"VirtualArray\" VArrayID=\"1\" numRows=\"3\"/>"));
    auto* withoutId = static_cast<ArrayShape*>(ShapeAt(doc, 0));
    auto* withId = static_cast<ArrayShape*>(ShapeAt(doc, 1));
    QCOMPARE(withoutId->grid.numCols, 1);
    QCOMPARE(withoutId->grid.colSpace, 5.0f);
    QCOMPARE(withId->grid.numCols, 1);
    QCOMPARE(withId->grid.numRows, 3);
    // Arrays without sources are not written.
    QVERIFY(!SaveToBytes(doc, 0).contains("VirtualArray"));
}

// A file whose root says nothing about mirroring gives arrays the mirroring from the preferences;
// a root that names it overrides them.
void TestShapeRecords::arrayTakesTheFileMirroring()
{
    prefs.DeviceMirrorX = true;
    Project fromPrefs;
    QVERIFY(LoadShapes(fromPrefs, "<Shape Type=\"VirtualArray\" VArrayID=\"0\"/>"));
    auto* a = static_cast<ArrayShape*>(fromPrefs.FirstShape());
    QVERIFY(a->layoutMirrorX);
    QVERIFY(!a->layoutMirrorY);

    Project fromFile;
    QVERIFY(LoadShapes(fromFile, "<Shape Type=\"VirtualArray\" VArrayID=\"0\"/>",
                       "AppVersion=\"2.0.03\" MirrorY=\"True\""));
    auto* b = static_cast<ArrayShape*>(fromFile.FirstShape());
    // DeviceMirrorX is true since the start of the test, yet the array is not mirrored in X: a
    // root that names only MirrorY decides for both axes.
    QVERIFY(!b->layoutMirrorX);
    QVERIFY(b->layoutMirrorY);
}

// A group holding the array named as the array's source would make the
// array's bounds depend on themselves.
void TestShapeRecords::arrayCannotHoldItself()
{
    // The outer group is offered to array 0 and holds it; the inner group is offered to array 1
    // and holds that one. The ellipse lies in the inner group and is offered to array 0, which
    // does not lie in it, so that link is fine.
    Project doc;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Group\" VArrayID=\"0\"><Children>"
                            "<Shape Type=\"VirtualArray\" VArrayID=\"0\"/>"
                            "<Shape Type=\"Group\" VArrayID=\"1\"><Children>"
                            "<Shape Type=\"VirtualArray\" VArrayID=\"1\"/>"
                            "<Shape Type=\"Ellipse\" VArrayID=\"0\" Rx=\"1\" Ry=\"1\"/>"
                            "</Children></Shape>"
                            "</Children></Shape>"));
    auto* outer = static_cast<GroupShape*>(doc.FirstShape());
    auto* first = static_cast<ArrayShape*>(outer->FirstChild());
    auto* inner = static_cast<GroupShape*>(outer->LastChild());
    auto* second = static_cast<ArrayShape*>(inner->FirstChild());
    // The first array keeps the ellipse; the second may not take the group
    // that holds it, nor can the first take its own group.
    QCOMPARE(first->sources.size(), 1);
    QCOMPARE(first->sources.first()->GetType(), ShapeType_Ellipse);
    QVERIFY(second->sources.isEmpty());
    // With a cycle among the arrays and groups this call would not come to an end.
    outer->GetBounds();
}

// 300 groups lie inside one another, more than the reader follows. What is too deep is left out,
// and reading goes on after the outermost group, so the rectangle behind it is still found.
void TestShapeRecords::deepNestingIsCut()
{
    QString text;
    const int levels = 300;
    for (int i = 0; i < levels; ++i)
        text += "<Shape Type=\"Group\"><Children>";
    text += "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>";
    for (int i = 0; i < levels; ++i)
        text += "</Children></Shape>";
    text += "<Shape Type=\"Rect\" " + kRect + "/>";
    Project doc;
    QVERIFY(LoadShapes(doc, text));
    QCOMPARE(TopLevelCount(doc), 2);
    int depth = 0;
    // The break is needed because the deepest group that was kept is empty: its FirstChild() would
    // give no shape whose type the loop could test.
    for (Shape* s = doc.FirstShape(); s->GetType() == ShapeType_Group;
         s = static_cast<GroupShape*>(s)->FirstChild())
    {
        ++depth;
        if (static_cast<GroupShape*>(s)->ChildCount() == 0)
            break;
    }
    QCOMPARE(depth, Project::MaxShapeDepth);
    // One message for the whole cut, not one for each of the levels left out.
    QCOMPARE(doc.loadMessages.size(), 1);
    QVERIFY2(doc.loadMessages.first().contains("256"), qPrintable(doc.loadMessages.first()));
}

// Covers the last depth that is written as it is, the first that is flattened and one far beyond,
// each in both file formats.
void TestShapeRecords::deepGroupsAreSavedFlattened_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("form");
    for (int form : {0, 1})
    {
        QTest::addRow("%d levels, form %d", Project::MaxWrittenGroupDepth, form)
            << Project::MaxWrittenGroupDepth << form;
        QTest::addRow("%d levels, form %d", Project::MaxWrittenGroupDepth + 1, form)
            << Project::MaxWrittenGroupDepth + 1 << form;
        QTest::addRow("300 levels, form %d", form) << 300 << form;
    }
}

// Groups `levels` deep, each moving its contents by (1, 0.5) and holding a
// rectangle at (0.25, 0); a text in the deepest, whose outline reaches
// furthest into the file. What is saved is read by xmllint; beyond the depth
// other tools read, the groups below it are dissolved and every shape keeps
// its place; the user is told.
void TestShapeRecords::deepGroupsAreSavedFlattened()
{
    QFETCH(int, levels);
    QFETCH(int, form);
    // The registry may already know the font; the system fonts are registered only if it does not.
    if (!GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")))
        GetFontRegistry().RegisterSystemFonts();
    Project doc;
    GroupShape* group = nullptr;
    for (int level = 1; level <= levels; ++level)
    {
        auto* inner = new GroupShape;
        inner->SetTransform(XForm(1, 0, 0, 1, 1, 0.5f));
        auto* rect = new RectShape;
        rect->HalfWidth = 1;
        rect->HalfHeight = 1;
        rect->layer = GetCutSetting(1);
        rect->SetTransform(XForm(1, 0, 0, 1, 0.25f, 0));
        // The rectangle is added before the next group, so that going by LastChild() leads down
        // through the groups when the file is read back.
        inner->AddChild(rect, false);
        if (group)
            group->AddChild(inner, false);
        else
            doc.AppendShape(inner, true);
        group = inner;
    }
    auto* text = new TextShape;
    text->font = GetFontRegistry().FindSystem(QStringLiteral("DejaVu Sans"));
    text->SetText(QStringLiteral("A"));
    text->H = 5;
    text->layer = GetCutSetting(1);
    group->AddChild(text, false);

    const QByteArray bytes = SaveToBytes(doc, form);
    KW_VERIFY_XMLLINT(bytes);
    const bool flattened = levels > Project::MaxWrittenGroupDepth;
    QCOMPARE(doc.saveMessages.size(), flattened ? 1 : 0);
    if (flattened)
        QVERIFY2(doc.saveMessages.first().contains(QString::number(Project::MaxWrittenGroupDepth)),
                 qPrintable(doc.saveMessages.first()));
    // The document itself keeps its groups.
    QCOMPARE(doc.CountShapes(), 2 * levels + 1);

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QVERIFY(back.loadMessages.isEmpty());
    int depth = 0;
    // Ends at the first last child that is no group.
    for (Shape* s = back.FirstShape(); s && s->GetType() == ShapeType_Group;
         s = static_cast<GroupShape*>(s)->LastChild())
        ++depth;
    QCOMPARE(depth, std::min(levels, Project::MaxWrittenGroupDepth));
    QList<float> across;
    QList<float> up;
    Shape* readText = nullptr;
    // With false the groups are left out of the list; the rectangles come from the outermost level
    // inwards, which the checks by index below need.
    for (Shape* s : back.CollectAllShapes(false))
    {
        const XForm world = s->GetWorldTransform();
        if (s->GetType() == ShapeType_Text)
        {
            readText = s;
            continue;
        }
        across.append(world.dx);
        up.append(world.dy);
    }
    QCOMPARE(across.size(), levels);
    for (int level = 1; level <= levels; ++level)
    {
        // The offsets of all enclosing groups add up: at level 3 the rectangle is at 3 + 0.25
        // across and 1.5 up. Dissolving a group must put its offset into its contents, or the
        // shapes below the limit would come out too far left and too low. These sums are exact in
        // a float, even at level 300 with 300.25 and 150.
        QCOMPARE(across.at(level - 1), float(level) + 0.25f);
        QCOMPARE(up.at(level - 1), 0.5f * float(level));
    }
    QVERIFY(readText);
    // The text has no offset of its own, so it lies exactly where the deepest group does.
    QCOMPARE(readText->GetWorldTransform().dx, float(levels));
    QCOMPARE(readText->GetWorldTransform().dy, 0.5f * float(levels));
}

// The depths stay below the 256 at which nesting is cut, so that all shapes are read and no
// message comes. Each is run with the transform before the children and after them, where it
// reaches the group when its contents are already there.
void TestShapeRecords::nestedGroupsLoadAtBoundedCost_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("placedLast");
    for (int depth : {8, 100, 255})
    {
        QTest::addRow("%d deep", depth) << depth << false;
        QTest::addRow("%d deep, place and tabs after the children", depth) << depth << true;
    }
}

// Each level: a group on layer 0 moving its contents by (1, 0.5), holding a
// rectangle at (0.25, 0) and the next level. Loading costs each shape a
// bounded number of geometry invalidations, and every shape comes out marked
// changed, its tabs too.
void TestShapeRecords::nestedGroupsLoadAtBoundedCost()
{
    QFETCH(int, depth);
    QFETCH(bool, placedLast);
    const QString place = QStringLiteral("<XForm>1 0 0 1 1 0.5</XForm>");
    const QString tabs = QStringLiteral("<Tabs>0,0 </Tabs>");
    QString text;
    for (int i = 0; i < depth; ++i)
        text += "<Shape Type=\"Group\" CutIndex=\"0\">" + (placedLast ? QString() : place) +
                "<Children><Shape Type=\"Rect\" CutIndex=\"0\" " + kRect +
                "><XForm>1 0 0 1 0.25 0</XForm></Shape>";
    // For placedLast, the transform and the tabs come after the closing Children tag of each
    // group, the innermost first.
    for (int i = 0; i < depth; ++i)
        text += "</Children>" + (placedLast ? place + tabs : QString()) + "</Shape>";

    Project doc;
    // The counter is shared by all shapes of the program, so only the difference over the load
    // says anything.
    const qint64 before = Shape::GeometryInvalidationCount();
    QVERIFY(LoadShapes(doc, text));
    const qint64 invalidations = Shape::GeometryInvalidationCount() - before;
    QVERIFY(doc.loadMessages.isEmpty());
    const QList<Shape*> all = doc.CollectAllShapes(true);
    // One group and one rectangle for each level.
    QCOMPARE(all.size(), 2 * depth);
    // The bound grows with the number of shapes, not with the depth times that number. 255 levels
    // are 510 shapes and may cost 1530 invalidations; if each group marked everything below it
    // just once, that would already be 2 + 4 + ... + 510 = 65280.
    QVERIFY2(invalidations <= 3 * all.size(),
             qPrintable(QStringLiteral("%1 invalidations for %2 shapes").arg(invalidations).arg(all.size())));
    for (Shape* shape : all)
    {
        // Saving invalidations must not leave a shape unmarked, or it would go on using bounds
        // from before the groups around it were placed. Groups are exempt from the check of the
        // tabs.
        QVERIFY(shape->TestDirty(Shape::BoundsStale | Shape::InverseStale));
        if (shape->GetType() != ShapeType_Group)
            QVERIFY(shape->TestFlag(Shape::TabsDirty));
    }
    // The deepest rectangle lies under all the groups.
    const XForm world = all.last()->GetWorldTransform();
    // At 8 levels that is 8.25 across and 4 up, the same whether the groups were placed before or
    // after their children.
    QCOMPARE(world.dx, float(depth) + 0.25f);
    QCOMPARE(world.dy, 0.5f * float(depth));
}

// The text has 17 shapes: a group, 8 ellipses in it and 8 after it. The group counts as well, so
// the limit of 5 leaves the group with its first 4 ellipses. The load still succeeds, and there is
// one message, not one for each of the 12 shapes left out.
void TestShapeRecords::shapeCountIsCapped()
{
    QString text;
    for (int i = 0; i < 8; ++i)
        text += "<Shape Type=\"Ellipse\" Rx=\"1\" Ry=\"1\"/>";
    Project doc;
    // Has to be set before the load, as the limit applies while shapes are read.
    doc.maxReadShapes = 5;
    QVERIFY(LoadShapes(doc, "<Shape Type=\"Group\"><Children>" + text + "</Children></Shape>" + text));
    QCOMPARE(doc.CountShapes(), 5);
    QCOMPARE(doc.loadMessages.size(), 1);
    QVERIFY2(doc.loadMessages.first().contains("more than 5 shapes"), qPrintable(doc.loadMessages.first()));
}

QTEST_MAIN(TestShapeRecords)
#include "tst_shaperecords.moc"
