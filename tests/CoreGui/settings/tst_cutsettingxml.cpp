/*
 * Checks how a layer setting is written to XML and read back. Most tests take a sample setting,
 * turn it into text with Written, and either compare the listed children with an exact string or
 * read the text into a fresh setting and compare values. Other tests feed hand-written XML to the
 * reader to pin down legacy keys, unreadable values and odd indexes. Reading with a null target
 * goes to the global layer lists instead, which live from initTestCase to cleanupTestCase and are
 * shared by the tests, so a change made there outlasts a test unless it is undone.
 */
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/cutsetting_samples.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace
{
// The layer element as the project writer makes it.
QString Written(const CutSetting& s, const QString& element = QStringLiteral("CutSetting"))
{
    QString text;
    QXmlStreamWriter xml(&text);
    // WriteXml adds only the attributes and children, so the caller opens and closes the element.
    // It has to be called straight after the start tag, because a stream writer takes attributes
    // only there.
    xml.writeStartElement(element);
    s.WriteXml(xml);
    xml.writeEndElement();
    return text;
}

// One direct child, reduced to its tag and its "Value" attribute. A child without that attribute
// gets an empty value, so a sub-layer shows up as "SubLayer=".
struct Child
{
    QString name;
    QString value;
};

// The layer element's type attribute and its direct children in order.
QString ChildList(const QString& text, QList<Child>& children)
{
    // Entries are appended to the list and nothing is cleared, so a caller that uses the same list
    // twice must empty it in between.
    QXmlStreamReader xml(text);
    xml.readNextStartElement();
    // The attributes belong to the current start tag and are gone once the reader moves on, so the
    // type is taken before the loop.
    const QString type = xml.attributes().value("type").toString();
    while (xml.readNextStartElement())
    {
        children.append({xml.name().toString(), xml.attributes().value("Value").toString()});
        // Jumps to the child's end tag. Without it the next call would step into the child, and
        // the contents of a "SubLayer" would be listed as if they were the layer's own.
        xml.skipCurrentElement();
    }
    return type;
}

// Gives one string such as "index=3 name=C03", so that a single comparison checks which elements
// are there, their values and their order.
QString Describe(const QList<Child>& children)
{
    QStringList parts;
    for (const Child& c : children)
        parts << c.name + "=" + c.value;
    return parts.join(' ');
}

// Reads the first element of `text` the way a container hands it over.
void ReadInto(const QString& text, CutSetting* target)
{
    QXmlStreamReader xml(text);
    QVERIFY(xml.readNextStartElement());
    // The reader must already stand on the layer's start tag. With a null target the index and the
    // element name choose an entry of the global lists.
    CutSetting::ReadXml(xml, target);
    // ReadXml has to stop on the end tag of its own element. A container looping over its children
    // would otherwise lose its place.
    QVERIFY(xml.isEndElement());
    QVERIFY(!xml.hasError());
}

CutSetting ReadFresh(const QString& text)
{
    // Starts from a default setting, so a key that the text leaves out shows its default in the
    // result.
    CutSetting s;
    ReadInto(text, &s);
    return s;
}

// What a fully changed setting of three sub-layers loses in the XML form.
const QStringList kLostDefaultPowerFlags{"sub0.defaultPower1", "sub0.defaultPower2", "sub1.defaultPower1",
                                         "sub1.defaultPower2", "sub2.defaultPower1", "sub2.defaultPower2"};
} // namespace

class TestCutSettingXml : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase before the other slots and cleanupTestCase after them. A slot
    // ending in "_data" fills the table for the test of the same name, which then runs once per
    // row.
    void initTestCase();
    void cleanupTestCase();

    void defaultWritesOnlyDifferencesInOrder();
    void imageAlwaysWritesDitherMode();
    void defaultPowerFlagsAreReadNotWritten();
    void floatText_data();
    void floatText();
    void fullRoundTrip_data();
    void fullRoundTrip();
    void roundTripThroughGlobalLists();
    void priorityLeftOutReadsAsNone_data();
    void priorityLeftOutReadsAsNone();
    void leadGroupOnlyOnLines();
    void subLayerElementAttributes();
    void xmllintAcceptsOutput();

    void toolLayerShortForm();
    void indexFolding_data();
    void indexFolding();
    void badIndexWithoutTargetSkipsElement_data();
    void badIndexWithoutTargetSkipsElement();
    void imageElementFillsImageList();
    void legacyScanPlusCut();
    void subLayersOrderedByIndex();
    void legacyEnableCutThrough_data();
    void legacyEnableCutThrough();
    void valueRules_data();
    void valueRules();
    void nestedContentIsSkipped();
    void passesAndRepeatsHeld_data();
    void passesAndRepeatsHeld();
};

void TestCutSettingXml::initTestCase()
{
    // Comes first because later tests use GetCutSetting and GetLayerColor. A failure here makes
    // QtTest skip the remaining tests.
    QVERIFY(InitLayerTables());
}

void TestCutSettingXml::cleanupTestCase()
{
    FreeLayerTables();
}

void TestCutSettingXml::defaultWritesOnlyDifferencesInOrder()
{
    CutSetting s = samples::LayerSetting(3);
    QList<Child> children;
    QCOMPARE(ChildList(Written(s), children), QString("Cut"));
    // Some elements are written even at their default: speed=100 is also what a fresh setting
    // holds. priority=0 appears because only -1 counts as no priority.
    QCOMPARE(Describe(children), QString("index=3 name=C03 maxPower=20 maxPower2=20 speed=100 priority=0"));

    // Setting elements follow the sub-layer's; one change adds one element.
    s.SubLayers().first().kerf = 0.5f;
    // Set before doOutput but expected after it, so the order is the writer's own and not that of
    // the assignments. The kerf lands between speed and priority because it belongs to the
    // sub-layer part.
    s.globalRepeat = 3;
    s.doOutput = false;
    children.clear();
    ChildList(Written(s), children);
    QCOMPARE(Describe(children),
             QString("index=3 name=C03 maxPower=20 maxPower2=20 speed=100 kerf=0.5 priority=0 doOutput=0 "
                     "globalRepeat=3"));
}

void TestCutSettingXml::imageAlwaysWritesDitherMode()
{
    // The only change from a plain layer is the image type, which is enough to add ditherMode at
    // the end although nobody has set it.
    const CutSetting s = samples::LayerSetting(4, CutType_Image);
    QList<Child> children;
    QCOMPARE(ChildList(Written(s), children), QString("Image"));
    QCOMPARE(Describe(children),
             QString("index=4 name=C04 maxPower=20 maxPower2=20 speed=100 priority=0 ditherMode=stucki"));
}

void TestCutSettingXml::defaultPowerFlagsAreReadNotWritten()
{
    // The two flags belong to the JSON form; the XML form never writes them.
    CutSetting s = samples::LayerSetting(1);
    s.SubLayers().first().defaultPower1 = true;
    s.SubLayers().first().defaultPower2 = true;
    // Holds nothing but a flag that is not written, yet the sub-layer must still get an element of
    // its own, or the count would change on reading.
    CutSubLayer second;
    second.defaultPower1 = true;
    s.SubLayers().append(second);
    const QString text = Written(s);
    QList<Child> children;
    ChildList(text, children);
    QCOMPARE(Describe(children),
             QString("index=1 name=C01 maxPower=20 maxPower2=20 speed=100 priority=0 SubLayer="));
    // Searches the raw text because the child list does not look inside "SubLayer", where the
    // second sub-layer's flag would be.
    QVERIFY2(!text.contains("defaultPower"), qPrintable(text));

    // They are still read, in the layer element and in a "SubLayer"; any
    // non-zero integer reads as set.
    const CutSetting read = ReadFresh(R"(<CutSetting type="Cut"><index Value="1"/>
        <defaultPower1 Value="1"/><defaultPower2 Value="5"/>
        <SubLayer type="Cut" index="1"><defaultPower2 Value="1"/></SubLayer></CutSetting>)");
    QVERIFY(read.SubLayersConst().first().defaultPower1);
    QVERIFY(read.SubLayersConst().first().defaultPower2);
    QCOMPARE(read.SubLayerCount(), 2);
    // The layer element sets this flag for the first sub-layer only, and a later sub-layer does
    // not inherit it.
    QVERIFY(!read.SubLayersConst().at(1).defaultPower1);
    QVERIFY(read.SubLayersConst().at(1).defaultPower2);
}

void TestCutSettingXml::floatText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("back"); // the float nearest to the text
    QTest::newRow("0.1") << 0.1f << "0.1" << 0.1f;
    // Six significant digits, even where the float does not survive them.
    QTest::newRow("0.1234567") << 0.1234567f << "0.123457" << 0.123457f;
    QTest::newRow("1/3") << 1.0f / 3.0f << "0.333333" << 0.333333f;
    QTest::newRow("4000.5") << 4000.5f << "4000.5" << 4000.5f;
    QTest::newRow("22.5") << 22.5f << "22.5" << 22.5f;
    // Seven digits before the point are more than six significant ones can show, so the text turns
    // to exponent form and rounds: 1234567 becomes 1.23457e+06, which reads back as 1234570.
    QTest::newRow("1234567") << 1234567.0f << "1.23457e+06" << 1234570.0f;
    QTest::newRow("1.5e+07") << 1.5e7f << "1.5e+07" << 1.5e7f;
    QTest::newRow("1e-05") << 1e-5f << "1e-05" << 1e-5f;
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << "nan"
                         << std::numeric_limits<float>::quiet_NaN();
}

void TestCutSettingXml::floatText()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QFETCH(float, back);
    CutSetting s = samples::LayerSetting(1);
    s.SubLayers().first().zOffset = value;
    QList<Child> children;
    ChildList(Written(s), children);
    // An untouched layer writes no zOffset, as the first test shows. A row with the default value
    // would therefore find nothing here and fail.
    const auto it =
        std::find_if(children.begin(), children.end(), [](const Child& c) { return c.name == "zOffset"; });
    QVERIFY(it != children.end());
    QCOMPARE(it->value, text);

    const float read = ReadFresh(Written(s)).SubLayersConst().first().zOffset;
    // NaN is not equal to itself under ==, so this branch asks only that some NaN comes back.
    if (std::isnan(back))
        QVERIFY(std::isnan(read));
    else
        QCOMPARE(read, back);
}

void TestCutSettingXml::fullRoundTrip_data()
{
    samples::AddFirstTypeRows();
}

void TestCutSettingXml::fullRoundTrip()
{
    QFETCH(int, firstType);
    const CutSetting s = samples::FullyChanged(CutType(firstType));
    const CutSetting def;
    // Guards the sample itself: if it differed from a default setting in only a few places, a
    // round trip without losses would prove little.
    QVERIFY(samples::SettingDiffs(s, def).size() > 18);

    // The material library reads into a setting of its own.
    const CutSetting back = ReadFresh(Written(s));
    // Each difference comes back as a name such as "sub1.defaultPower2", so a failure tells which
    // value was lost.
    QStringList diffs = samples::SettingDiffs(s, back);
    // The image keys are read whatever the type; the writer skips them on
    // other layers, so only an image layer keeps them. The default-power
    // flags are left to the JSON form.
    QCOMPARE(diffs, kLostDefaultPowerFlags);
    QVERIFY(!back.tabsEnabled);
}

void TestCutSettingXml::roundTripThroughGlobalLists()
{
    // Both settings take index 11, and only the element name, "CutSetting" or "CutSetting_Img",
    // keeps them apart. The two list entries stay changed after this test, so another test should
    // not count on index 11 being at its defaults.
    CutSetting vector = samples::FullyChanged(CutType_Fill);
    vector.SetLayer(GetLayerColor(11));
    CutSetting image = samples::FullyChanged(CutType_Image);
    image.SetLayer(GetLayerColor(11));
    image.name = "image eleven";

    ReadInto(Written(vector), nullptr);
    ReadInto(Written(image, "CutSetting_Img"), nullptr);

    QCOMPARE(samples::SettingDiffs(vector, *GetCutSetting(11, false)), kLostDefaultPowerFlags);
    QCOMPARE(samples::SettingDiffs(image, *GetCutSetting(11, true)), kLostDefaultPowerFlags);
    // A list entry still points at the table's colour record after the read. A setting read as a
    // target has a record of its own instead, as indexFolding checks.
    QCOMPARE(GetCutSetting(11, true)->layer, GetLayerColor(11));
}

void TestCutSettingXml::priorityLeftOutReadsAsNone_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("priority");
    QTest::newRow("colour layer without one") << 6 << -1;
    QTest::newRow("colour layer of priority 0") << 6 << 0;
    QTest::newRow("colour layer of priority 3") << 6 << 3;
    QTest::newRow("tool layer without one") << 30 << -1;
    QTest::newRow("tool layer of priority 2") << 30 << 2;
}

// The writer leaves "priority" out for a layer that has none: a layer of the
// global lists read back has none again, and writes the same element.
void TestCutSettingXml::priorityLeftOutReadsAsNone()
{
    QFETCH(int, index);
    QFETCH(int, priority);
    CutSetting* listed = GetCutSetting(index, false);
    // The entry is shared with other tests, so its state is copied here and put back at the end.
    const CutSetting kept = *listed;
    listed->priority = priority;
    const QString first = Written(*listed);
    // A priority of 0 is a real one and must be written; -1 alone leaves the element out.
    QCOMPARE(first.contains("<priority "), priority != -1);
    // No row uses 7, so the value has to be replaced by the read. In the row with -1 the text has
    // no priority element, and 7 must still turn into -1: leaving the element out resets a list
    // entry rather than keeping the old value.
    listed->priority = 7;
    ReadInto(first, nullptr);
    QCOMPARE(listed->priority, priority);
    QCOMPARE(Written(*listed), first);
    // A fresh setting read as a target of its own keeps its 0.
    CutSetting target;
    ReadInto(first, &target);
    // The same text gives different results for the two ways of reading: without the element a
    // list entry ends at -1, a fresh target at 0.
    QCOMPARE(target.priority, priority == -1 ? 0 : priority);
    *listed = kept;
}

void TestCutSettingXml::leadGroupOnlyOnLines()
{
    CutSetting s = samples::LayerSetting(1);
    CutSubLayer& first = s.SubLayers().first();
    // Only leadOut and leadLength are set, yet leadAngle=0 and leadStyle=arc are expected too:
    // once the lead is on, its values are written together.
    first.leadOut = true;
    first.leadLength = 2.0f;
    QList<Child> children;
    ChildList(Written(s), children);
    QCOMPARE(Describe(children), QString("index=1 name=C01 maxPower=20 maxPower2=20 speed=100 leadOut=1 "
                                         "leadLength=2 leadAngle=0 leadStyle=arc priority=0"));

    // leadOut is still true here, so it is the sub-layer type alone that makes the writer drop the
    // group.
    first.type = CutType_Fill;
    children.clear();
    ChildList(Written(s), children);
    QVERIFY(!Describe(children).contains("lead"));
}

void TestCutSettingXml::subLayerElementAttributes()
{
    CutSetting s = samples::LayerSetting(2);
    CutSubLayer legacyType;
    // This type is valid for a whole layer but has no name as a sub-layer, so its type attribute
    // is written empty.
    legacyType.type = CutType_ScanCut;
    CutSubLayer offset;
    offset.type = CutType_OffsetFill;
    offset.subname = "edge & <rim>";
    s.SubLayers().append(legacyType);
    s.SubLayers().append(offset);

    // Walks the text itself because ChildList returns only "Value", and a sub-layer keeps its type
    // and index in attributes.
    QXmlStreamReader xml(Written(s));
    xml.readNextStartElement();
    QStringList seen;
    while (xml.readNextStartElement())
    {
        if (xml.name() == u"SubLayer")
            seen << xml.attributes().value("type").toString() + "/" +
                        xml.attributes().value("index").toString();
        xml.skipCurrentElement();
    }
    // Numbering starts at 1, since sub-layer 0 is written straight into the layer element. "/1" is
    // the empty type followed by index 1.
    QCOMPARE(seen, (QStringList{"/1", "Offset/2"}));

    const CutSetting back = ReadFresh(Written(s));
    QCOMPARE(back.SubLayerCount(), 3);
    // An empty type attribute keeps the default line type.
    QCOMPARE(back.SubLayersConst().at(1).type, CutType_Line);
    // The ampersand and angle brackets must be escaped on writing and restored on reading.
    QCOMPARE(back.SubLayersConst().at(2).subname, QString("edge & <rim>"));
}

void TestCutSettingXml::xmllintAcceptsOutput()
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // The outside tool is optional: without it the test counts as skipped, not failed.
    if (xmllint.isEmpty())
        QSKIP("xmllint is not installed");

    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // An XML document may have only one root, so the layers need a common parent.
    xml.writeStartElement("Layers");
    for (CutType type : {CutType_Line, CutType_Image, CutType_OffsetFill})
    {
        CutSetting s = samples::FullyChanged(type);
        // Quotes, angle brackets, an ampersand, a tab and a letter outside ASCII all go through
        // the writer, and the next line adds a float that has no ordinary number as its text.
        s.SubLayers()[0].subname = QString::fromUtf8("quotes \" ' <tags> & ümlaut\ttab");
        s.SubLayers()[1].anglePerPass = std::numeric_limits<float>::quiet_NaN();
        xml.writeStartElement(type == CutType_Image ? "CutSetting_Img" : "CutSetting");
        s.WriteXml(xml);
        xml.writeEndElement();
    }
    xml.writeStartElement("CutSetting");
    // Adds the short form of a tool layer to the same document.
    GetCutSetting(31)->WriteXml(xml);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();

    // The directory and its file are removed when this object goes out of scope, so xmllint has to
    // finish before the function returns.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("layers.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // XML without an encoding declaration or byte order mark is taken as UTF-8, so these bytes
    // suit the parser.
    file.write(text.toUtf8());
    // Flushes the buffered text to disk; xmllint could otherwise find the file short or empty.
    file.close();

    QProcess lint;
    lint.start(xmllint, {"--noout", path});
    QVERIFY(lint.waitForFinished(30000));
    // The exit code means something only after a normal exit, so both are checked. No schema is
    // passed, so this tests well-formed XML and not whether the elements make sense.
    QVERIFY2(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0,
             lint.readAllStandardError().constData());
}

void TestCutSettingXml::toolLayerShortForm()
{
    // A copy, so the shared list entry keeps its values. The speed changed below must not show up
    // in the output, because a tool layer writes only index, name, hide, frame and priority.
    CutSetting s = *GetCutSetting(31);
    s.frame = false;
    s.hide = true;
    s.priority = 2;
    s.SubLayers().first().speed = 5.0f;
    QList<Child> children;
    QCOMPARE(ChildList(Written(s), children), QString("Tool"));
    QCOMPARE(Describe(children), QString("index=31 name=T2 hide=1 frame=0 priority=2"));

    const CutSetting back = ReadFresh(Written(s));
    QCOMPARE(back.name, QString("T2"));
    QCOMPARE(back.SubLayersConst().first().type, CutType_Tool);
    QVERIFY(!back.frame);
    QVERIFY(back.hide);
    QCOMPARE(back.priority, 2);
    // No doOutput element is in the text, so the false comes from the layer being a tool layer.
    QVERIFY(!back.doOutput);
    // Everything else is at its default, whatever the element held.
    const CutSetting tool = ReadFresh(R"(<CutSetting type="Tool"><index Value="30"/><speed Value="9"/>
        <globalRepeat Value="4"/><name Value="mine"/></CutSetting>)");
    // The name follows from the index: 30 gives T1 even though the element says "mine".
    QCOMPARE(tool.name, QString("T1"));
    QCOMPARE(tool.SubLayersConst().first().speed, 100.0f);
    QCOMPARE(tool.globalRepeat, 1);
    QVERIFY(tool.frame);

    // A default tool layer writes no hide or frame, and no priority at -1.
    children.clear();
    CutSetting plain = *GetCutSetting(30);
    plain.priority = -1;
    ChildList(Written(plain), children);
    QCOMPARE(Describe(children), QString("index=30 name=T1"));
}

void TestCutSettingXml::indexFolding_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("layer"); // -1: not a tool layer
    QTest::addColumn<QString>("name");
    // Indexes above the last tool layer fold back onto the two that exist: odd 35 goes to 31 and
    // even 36 to 30.
    QTest::newRow("35") << "35" << 31 << "T2";
    QTest::newRow("36") << "36" << 30 << "T1";
    // With a target an unusable index does not stop the read, and the other elements still take
    // effect.
    QTest::newRow("-4 with target") << "-4" << -1 << "X";
    QTest::newRow("unreadable with target") << "x" << -1 << "X";
    QTest::newRow("7") << "7" << -1 << "X";
}

void TestCutSettingXml::indexFolding()
{
    QFETCH(QString, index);
    QFETCH(int, layer);
    QFETCH(QString, name);
    const CutSetting s = ReadFresh(
        QString(R"(<CutSetting type="Scan"><index Value="%1"/><name Value="X"/></CutSetting>)").arg(index));
    QCOMPARE(s.name, name);
    // For a tool index the type attribute "Scan" is overruled, and so is the name. The other rows
    // have -1 here and become fill layers.
    QCOMPARE(s.SubLayersConst().first().type, layer >= 30 ? CutType_Tool : CutType_Fill);
    // With a target the record stays the target's own.
    QVERIFY(s.layer->owned);
}

void TestCutSettingXml::badIndexWithoutTargetSkipsElement_data()
{
    QTest::addColumn<QString>("indexElement");
    QTest::newRow("negative") << R"(<index Value="-2"/>)";
    QTest::newRow("not a number") << R"(<index Value="two"/>)";
    QTest::newRow("no Value") << R"(<index/>)";
}

void TestCutSettingXml::badIndexWithoutTargetSkipsElement()
{
    QFETCH(QString, indexElement);
    // The name stands before the bad index and more elements after it, so the read must leave no
    // trace of either, and must get past the nested sub-layer as well.
    const QString doc = QString(R"(<Project><CutSetting type="Scan"><name Value="Bad"/>%1
        <speed Value="5"/><SubLayer type="Cut" index="1"><speed Value="6"/></SubLayer><priority Value="4"/>
        </CutSetting><Next Value="1"/></Project>)")
                            .arg(indexElement);
    // Entry 0 is watched because an unreadable index that was taken as zero would end up there.
    CutSetting* entry0 = GetCutSetting(0);
    const CutSetting before = *entry0;

    // Uses its own reader rather than ReadInto, since the test has to go on reading after the
    // layer element.
    QXmlStreamReader xml(doc);
    QVERIFY(xml.readNextStartElement()); // Project
    QVERIFY(xml.readNextStartElement()); // CutSetting
    CutSetting::ReadXml(xml, nullptr);
    QVERIFY(xml.isEndElement());
    QCOMPARE(xml.name(), QString("CutSetting"));
    // The container resumes after the layer element.
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QString("Next"));
    QVERIFY(!xml.hasError());

    const QStringList diffs = samples::SettingDiffs(before, *entry0);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(", ")));
}

void TestCutSettingXml::imageElementFillsImageList()
{
    // Index 5 exists in both lists. The vector entry is kept at hand to show that the image
    // element does not touch it.
    CutSetting* vector5 = GetCutSetting(5, false);
    const QString vectorName = vector5->name;
    // The type attribute says "Cut", yet the image list is filled: the element name decides the
    // list.
    ReadInto(R"(<CutSetting_Img type="Cut"><index Value="5"/><name Value="Photo"/>
        <ditherMode Value="Jarvis"/><dpi Value="300"/></CutSetting_Img>)",
             nullptr);
    CutSetting* image5 = GetCutSetting(5, true);
    QCOMPARE(image5->name, QString("Photo"));
    QCOMPARE(image5->dpi, 300.0f);
    QCOMPARE(image5->ditherMode, DitherMode_Stucki); // names are case-sensitive
    QCOMPARE(vector5->name, vectorName);

    // The image list holds no tool layers: such an element changes nothing.
    const CutSetting image0 = *GetCutSetting(0, true);
    ReadInto(R"(<CutSetting_Img type="Image"><index Value="31"/><hide Value="1"/></CutSetting_Img>)",
             nullptr);
    QVERIFY(samples::SettingDiffs(image0, *GetCutSetting(0, true)).isEmpty());
    QVERIFY(!GetCutSetting(31)->hide);
}

void TestCutSettingXml::legacyScanPlusCut()
{
    // The old combined type becomes two sub-layers: plain keys fill the first, a fill, and keys
    // with the "post_" prefix the second, a line. post_enableCutThrough sets both ends, after
    // which the next element clears the end again.
    const CutSetting s = ReadFresh(R"(<CutSetting type="Scan+Cut"><index Value="2"/><speed Value="300"/>
        <post_speed Value="50"/><post_numPasses Value="3"/><post_enableCutThrough Value="1"/>
        <post_enableCutThroughEnd Value="0"/><post_bidir Value="0"/></CutSetting>)");
    QCOMPARE(s.SubLayerCount(), 2);
    QCOMPARE(s.SubLayersConst().at(0).type, CutType_Fill);
    QCOMPARE(s.SubLayersConst().at(0).speed, 300.0f);
    QCOMPARE(s.SubLayersConst().at(0).bidir, true); // not a legacy key
    const CutSubLayer& line = s.SubLayersConst().at(1);
    QCOMPARE(line.type, CutType_Line);
    QCOMPARE(line.speed, 50.0f);
    QCOMPARE(line.numPasses, 3);
    QVERIFY(line.enableCutThroughStart);
    QVERIFY(!line.enableCutThroughEnd); // document order: the later element wins

    // Without any "post_" key there is nothing for a second pass, so only the fill remains.
    const CutSetting bare = ReadFresh(R"(<CutSetting type="Scan+Cut"><index Value="2"/></CutSetting>)");
    QCOMPARE(bare.SubLayerCount(), 1);
    QCOMPARE(bare.SubLayersConst().first().type, CutType_Fill);

    // A legacy pass with default values adds nothing either.
    const CutSetting same =
        ReadFresh(R"(<CutSetting type="Scan+Cut"><index Value="2"/><post_speed Value="100"/></CutSetting>)");
    QCOMPARE(same.SubLayerCount(), 1);
}

void TestCutSettingXml::subLayersOrderedByIndex()
{
    const CutSetting s = ReadFresh(R"(<CutSetting type="Cut"><index Value="1"/><speed Value="1"/>
        <SubLayer type="Scan" index="3"><speed Value="3"/></SubLayer>
        <SubLayer type="Offset" index="1"><speed Value="11"/></SubLayer>
        <SubLayer type="Image" index="0"><speed Value="99"/></SubLayer>
        <SubLayer type="Image" index="x"><speed Value="98"/></SubLayer>
        <SubLayer type="Image" index="+2"><speed Value="97"/></SubLayer>
        <SubLayer type="Scan+Cut" index="1"><speed Value="12"/></SubLayer></CutSetting>)");
    // Indexes 0, "x" and "+2" are dropped. Those left, 1 and 3, are sorted behind the layer's own
    // sub-layer, and the gap closes, so index 3 ends at position 2.
    QCOMPARE(s.SubLayerCount(), 3);
    QCOMPARE(s.SubLayersConst().at(0).speed, 1.0f);
    QCOMPARE(s.SubLayersConst().at(1).speed, 12.0f);       // the later duplicate wins
    QCOMPARE(s.SubLayersConst().at(1).type, CutType_Line); // "Scan+Cut" is no sub-layer type
    QCOMPARE(s.SubLayersConst().at(2).type, CutType_Fill);
    QCOMPARE(s.SubLayersConst().at(2).speed, 3.0f);
}

void TestCutSettingXml::legacyEnableCutThrough_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    // The start flag is first set to 1 for this row, so the expected false shows that an
    // unreadable value clears the flag rather than leaving it alone.
    QTest::newRow("not an integer") << "yes" << false;
}

void TestCutSettingXml::legacyEnableCutThrough()
{
    QFETCH(QString, value);
    QFETCH(bool, expected);
    // The newer key is given the opposite value and comes first, so the old key has to overwrite
    // it. For "1" the start flag is 0, and then both flags become true.
    const CutSetting s = ReadFresh(QString(R"(<CutSetting type="Cut"><index Value="1"/>
        <enableCutThroughStart Value="%2"/><enableCutThrough Value="%1"/></CutSetting>)")
                                       .arg(value, expected ? "0" : "1"));
    QCOMPARE(s.SubLayersConst().first().enableCutThroughStart, expected);
    QCOMPARE(s.SubLayersConst().first().enableCutThroughEnd, expected);
}

void TestCutSettingXml::valueRules_data()
{
    // Every row changes at most one of the three values; the others must stay at -1, 100 and 4,
    // which a fresh setting holds.
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("tabCount");
    QTest::addColumn<float>("speed");
    QTest::addColumn<int>("dither");
    QTest::newRow("decimal integer") << R"(<tabCount Value="7"/>)" << 7 << 100.0f << 4;
    QTest::newRow("negative integer") << R"(<tabCount Value="-3"/>)" << -3 << 100.0f << 4;
    // Written as a subtraction because 2147483648 does not fit an int: its negation would have a
    // wider type than the int column.
    QTest::newRow("lowest integer") << R"(<tabCount Value="-2147483648"/>)" << -2147483647 - 1 << 100.0f << 4;
    QTest::newRow("integer below 32 bits") << R"(<tabCount Value="-2147483649"/>)" << -1 << 100.0f << 4;
    QTest::newRow("integer with plus sign") << R"(<tabCount Value="+5"/>)" << -1 << 100.0f << 4;
    QTest::newRow("integer with leading space") << R"(<tabCount Value=" 5"/>)" << -1 << 100.0f << 4;
    QTest::newRow("integer with trailing space") << R"(<tabCount Value="5 "/>)" << -1 << 100.0f << 4;
    QTest::newRow("minus sign alone") << R"(<tabCount Value="-"/>)" << -1 << 100.0f << 4;
    QTest::newRow("empty integer") << R"(<tabCount Value=""/>)" << -1 << 100.0f << 4;
    QTest::newRow("exponent integer") << R"(<tabCount Value="1e3"/>)" << -1 << 100.0f << 4;
    QTest::newRow("fraction integer") << R"(<tabCount Value="2.5"/>)" << -1 << 100.0f << 4;
    // This is 2 to the power 32, which would become 0 if it were cut to 32 bits. The value is
    // refused instead, and the default stays.
    QTest::newRow("integer beyond 32 bits") << R"(<tabCount Value="4294967296"/>)" << -1 << 100.0f << 4;
    // "Value" counts only as the first attribute of an element.
    QTest::newRow("Value not first") << R"(<tabCount Other="1" Value="7"/>)" << -1 << 100.0f << 4;
    QTest::newRow("no attribute") << R"(<tabCount/>)" << -1 << 100.0f << 4;
    // Exponent form is accepted for a float, although "1e3" is refused for an integer above.
    QTest::newRow("float exponent") << R"(<speed Value="1.5e2"/>)" << -1 << 150.0f << 4;
    QTest::newRow("float junk") << R"(<speed Value="fast"/>)" << -1 << 100.0f << 4;
    QTest::newRow("mode name") << R"(<ditherMode Value="jarvis"/>)" << -1 << 100.0f << 5;
    QTest::newRow("mode capitalised") << R"(<ditherMode Value="Jarvis"/>)" << -1 << 100.0f << 4;
    QTest::newRow("mode display name") << R"(<ditherMode Value="Dot Mode"/>)" << -1 << 100.0f << 4;
    QTest::newRow("unknown element") << R"(<wobbly Value="1"/>)" << -1 << 100.0f << 4;
    QTest::newRow("unknown post_ element") << R"(<post_bidir Value="0"/>)" << -1 << 100.0f << 4;
}

void TestCutSettingXml::valueRules()
{
    QFETCH(QString, element);
    QFETCH(int, tabCount);
    QFETCH(float, speed);
    QFETCH(int, dither);
    const CutSetting s =
        ReadFresh(QString(R"(<CutSetting type="Image"><index Value="1"/>%1</CutSetting>)").arg(element));
    QCOMPARE(s.tabCount, tabCount);
    QCOMPARE(s.SubLayersConst().first().speed, speed);
    QCOMPARE(int(s.ditherMode), dither);
    // Covers the "post_bidir" row: the key must not reach the plain bidir flag.
    QVERIFY(s.SubLayersConst().first().bidir);
}

void TestCutSettingXml::nestedContentIsSkipped()
{
    // The speed and kerf nested inside the outer speed must be ignored, giving 5 and 2 rather than
    // 6 and 1. Reading must also go on correctly with the siblings that follow.
    const CutSetting s = ReadFresh(R"(<CutSetting type="Cut"><index Value="1"/>
        <speed Value="5"><speed Value="6"/><kerf Value="1"/></speed><kerf Value="2"/>
        <leadStyle Value="line"/><scanOpt Value="byGroup"/><subname Value="a &amp; b"/></CutSetting>)");
    QCOMPARE(s.SubLayersConst().first().speed, 5.0f);
    QCOMPARE(s.SubLayersConst().first().kerf, 2.0f);
    // Names are turned into numbers: "line" gives 0 here and "byGroup" gives 1 below.
    QCOMPARE(s.SubLayersConst().first().leadStyle, 0);
    QCOMPARE(s.SubLayersConst().first().scanOpt, 1);
    QCOMPARE(s.SubLayersConst().first().subname, QString("a & b"));
}

void TestCutSettingXml::passesAndRepeatsHeld_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("passes");
    QTest::addColumn<int>("repeat");
    QTest::newRow("as the dialog gives them")
        << R"(<numPasses Value="12"/><globalRepeat Value="5000"/>)" << 12 << 5000;
    // Both limits are 5000, and 5000 itself is still allowed: 5001 comes down by one, while the
    // largest int comes down all the way.
    QTest::newRow("beyond the dialog")
        << R"(<numPasses Value="2147483647"/><globalRepeat Value="5001"/>)" << 5000 << 5000;
}

// Passes and layer repeats from a file are held to the most the layer
// dialog offers: a job of two billion passes is never built.
void TestCutSettingXml::passesAndRepeatsHeld()
{
    QFETCH(QString, values);
    QFETCH(int, passes);
    QFETCH(int, repeat);
    // The same pass count goes into the layer and into its sub-layer, so the limit is tested in
    // both places. For the sub-layer globalRepeat is renamed to kerf, as the repeat belongs to the
    // whole setting. The replacement works on a copy, because replace changes its string in place.
    const CutSetting s = ReadFresh(
        QString(
            R"(<CutSetting type="Cut"><index Value="1"/>%1<SubLayer type="Scan" index="1">%2</SubLayer></CutSetting>)")
            .arg(values, QString(values).replace(QStringLiteral("globalRepeat"), QStringLiteral("kerf"))));
    QCOMPARE(s.globalRepeat, repeat);
    // Makes sure that the nested sub-layer was read; the loop below would otherwise check the
    // first one only.
    QCOMPARE(s.SubLayersConst().size(), 2);
    for (const CutSubLayer& sub : s.SubLayersConst())
        QCOMPARE(sub.numPasses, passes);
}

// Starts a core application without a window system, so the tests run without a display. The moc
// file is included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCutSettingXml)
#include "tst_cutsettingxml.moc"
