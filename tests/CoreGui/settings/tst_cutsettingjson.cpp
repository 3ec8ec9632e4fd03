/*
 * Checks how cut settings are written to JSON and read back through WriteJson and ReadJson. Many
 * tests take a sample setting, turn it into an object with Written() and compare its key set, or
 * compare the setting that ReadFresh() builds from it. Others parse small hand-written objects,
 * among them legacy forms and mistyped values. The layer tables are built once before the first
 * test and freed after the last, so an entry that a read without a target has filled stays that
 * way for later tests. Qt Test runs the slots in the order of their declaration, which decides the
 * table state each test meets.
 */
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/TestSupport.h"
#include "support/cutsetting_samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <limits>

namespace
{
// Returns a set so that tests can compare keys without regard to order, and can add, subtract and
// intersect groups of keys.
QSet<QString> Keys(const QJsonObject& obj)
{
    // The named list is needed because keys() builds a new list on each call; begin() and end() of
    // two separate calls would belong to different containers.
    const QStringList keys = obj.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// Starts from an empty object, so each key in the result comes from this one WriteJson call.
// Without the second argument the hide flag of a colour layer is left out.
QJsonObject Written(const CutSetting& s, bool includeHide = false)
{
    QJsonObject obj;
    s.WriteJson(obj, includeHide);
    return obj;
}

// The saved keys, spelled out here so that a misspelt key in the code's
// own field tables shows.
const QSet<QString> kSubLayerKeys{
    "suboutput",
    "minPower",
    "maxPower",
    "minPower2",
    "maxPower2",
    "enableLaser1",
    "enableLaser2",
    "defaultPower1",
    "defaultPower2",
    "defaultSpeed",
    "frequency",
    "overrideFrequency",
    "speed",
    "kerf",
    "zOffset",
    "uOffset",
    "numPasses",
    "zPerPass",
    "startDelay",
    "endDelay",
    "throughPower",
    "throughPower2",
    "enableCutThroughStart",
    "enableCutThroughEnd",
    "perforate",
    "perfLen",
    "perfSkip",
    "dotMode",
    "dotTime",
    "dotSpacing",
    "PPI",
    "enablePPI",
    "runBlower",
    "autoBlower",
    "blowerSpeedOverride",
    "blowerSpeedPercent",
    "overcut",
    "rampLength",
    "rampOuter",
    "bidir",
    "crossHatch",
    "floodFill",
    "autoRotate",
    "scanOpt",
    "interval",
    "angle",
    "anglePerPass",
    "dotWidth",
    "useDotCorrection",
    "isCleanup",
    "overscan",
    "overscanPercent",
    "dccValue",
    "QPulseWidth",
    "LaserOn_TC",
    "LaserOff_TC",
    "End_TC",
    "Polygon_TC",
    "JumpSpeed",
    "MinJumpDelay",
    "MaxJumpDelay",
    "JumpDistLimit",
    "wobbleStep",
    "wobbleSize",
    "wobbleEnable",
    "OverrideGalvoTimings",
    "useAltSource",
    "tabsEnabled",
    "subname",
    "forceConstantPower",
};
// Kept apart from the other sub-layer keys because they are expected only on line sub-layers that
// have a lead switched on.
const QSet<QString> kLeadKeys{"leadIn", "leadOut", "leadLength", "leadAngle", "leadStyle"};
// Keys a fully changed colour layer writes beside those of its first sub-layer. "type" and "index"
// stand here and not among the sub-layer keys, because further sub-layers carry their own pair.
// "frame" is absent, since it belongs to the short form of tool layers.
const QSet<QString> kSettingKeys{
    "type",          "index",          "name",        "LinkPath",     "manualTabs",
    "tabSize",       "tabCount",       "tabCountMax", "limitMaxTabs", "tabSpacing",
    "skipInnerTabs", "tabsUseSpacing", "tabCutPower", "priority",     "doOutput",
    "hide",          "globalRepeat",   "usePen",      "cellsPerInch", "halftoneAngle",
};
// Expected on image layers alone; a line layer with negative or dpi set writes none of them.
const QSet<QString> kImageKeys{"negative",    "passThrough", "ditherMode",
                               "cleanupPass", "dpi",         "linkDPItoInterval"};

// Reads into a fresh setting, which owns its own record until then.
CutSetting ReadFresh(const QJsonObject& obj)
{
    CutSetting s;
    CutSetting::ReadJson(obj, &s);
    return s;
}
} // namespace

// Slots whose names end in _data fill the table for the test of the same name, which then runs
// once for each row.
class TestCutSettingJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void defaultWritesOnlyDifferences();
    void priorityMinusOneIsNotWritten();
    void imageAlwaysWritesDitherMode();
    void hideOnlyWithIncludeHide();
    void floatsAreExactFloatValues();
    void writtenFormParses();
    void fullRoundTrip_data();
    void fullRoundTrip();
    void roundTripWithoutTarget();
    void subLayerEnumNames_data();
    void subLayerEnumNames();
    void leadGroupOnlyOnLines_data();
    void leadGroupOnlyOnLines();

    void toolLayerShortForm();
    void toolLayerKeepsHideFrameAndPriority_data();
    void toolLayerKeepsHideFrameAndPriority();
    void indexFolding_data();
    void indexFolding();
    void targetOwnedRecordIsReplaced();
    void readWithoutTargetFillsGlobalList();
    void imageObjectForMissingImageEntryChangesNothing();

    void legacyScanPlusCut();
    void legacyScanPlusCutKeepsExplicitSubLayers();
    void subLayersOrderedByIndex();
    void legacyEnableCutThrough_data();
    void legacyEnableCutThrough();
    void integerConversion_data();
    void integerConversion();
    void mistypedValuesAreIgnored();
    void tabsEnabledGoesToFirstSubLayer();
    void missingNameKeepsTargetName();
};

// Runs once for the whole class, not once per test. GetLayerColor and GetCutSetting are used
// throughout on the tables built here, and a failure here makes Qt Test skip the tests.
void TestCutSettingJson::initTestCase()
{
    QVERIFY(InitLayerTables());
}

void TestCutSettingJson::cleanupTestCase()
{
    FreeLayerTables();
}

// The exact key set shows that some values are written even at their default. Speed is one: 100 is
// also what a fresh setting holds, yet the key is there, while kerf appears once it has been
// changed.
void TestCutSettingJson::defaultWritesOnlyDifferences()
{
    CutSetting s = samples::LayerSetting(3);
    const QJsonObject obj = Written(s);
    QCOMPARE(Keys(obj),
             (QSet<QString>{"type", "index", "name", "maxPower", "maxPower2", "speed", "priority"}));
    QCOMPARE(obj.value("type").toString(), QString("Cut"));
    QCOMPARE(obj.value("index").toInt(), 3);
    QCOMPARE(obj.value("name").toString(), QString("C03"));
    QCOMPARE(obj.value("maxPower").toDouble(), 20.0);
    QCOMPARE(obj.value("maxPower2").toDouble(), 20.0);
    QCOMPARE(obj.value("speed").toDouble(), 100.0);
    QCOMPARE(obj.value("priority").toInt(), 0);
    // toInt() returns 0 for a missing or mistyped value too, so the comparison above cannot tell
    // those from a stored 0. This line proves that a number was written.
    QVERIFY(obj.value("priority").isDouble());

    // One changed value adds exactly its key.
    s.SubLayers().first().kerf = 0.25f;
    QJsonObject changed = Written(s);
    QCOMPARE(Keys(changed) - Keys(obj), QSet<QString>{"kerf"});
    // 0.25 has an exact binary form, so the float can be compared with a plain double literal. For
    // 0.1 this would fail, see floatsAreExactFloatValues().
    QCOMPARE(changed.value("kerf").toDouble(), 0.25);
}

// Priority -1 does not survive a round trip: the key is left out, and a read without the key gives
// 0.
void TestCutSettingJson::priorityMinusOneIsNotWritten()
{
    CutSetting s = samples::LayerSetting(3);
    s.priority = -1;
    const QJsonObject obj = Written(s);
    QVERIFY(!obj.contains("priority"));
    QCOMPARE(ReadFresh(obj).priority, 0);
}

void TestCutSettingJson::imageAlwaysWritesDitherMode()
{
    CutSetting s = samples::LayerSetting(4, CutType_Image);
    QJsonObject obj = Written(s);
    QCOMPARE(obj.value("type").toString(), QString("Image"));
    // Stucki is also the mode a setting has when nothing valid was read, so this key is written at
    // its default while the other image keys below are not.
    QCOMPARE(obj.value("ditherMode").toString(), QString("stucki"));
    QVERIFY(!obj.contains("negative"));
    QVERIFY(!obj.contains("passThrough"));
    QVERIFY(!obj.contains("dpi"));

    // Image keys belong to image layers only.
    CutSetting line = samples::LayerSetting(4);
    line.negative = true;
    line.dpi = 300.0f;
    obj = Written(line);
    QVERIFY(!obj.contains("ditherMode"));
    QVERIFY(!obj.contains("negative"));
    QVERIFY(!obj.contains("dpi"));

    // A mode outside the table writes nothing.
    s.ditherMode = DitherMode(13);
    QVERIFY(!Written(s).contains("ditherMode"));
}

// For a colour layer the key needs both conditions, a hidden layer and includeHide. Of the
// combinations tested, only true with true writes it; a shown layer has no key even when asked
// for, since absence already means shown.
void TestCutSettingJson::hideOnlyWithIncludeHide()
{
    CutSetting s = samples::LayerSetting(2);
    s.hide = true;
    QVERIFY(!Written(s, false).contains("hide"));
    QCOMPARE(Written(s, true).value("hide"), QJsonValue(true));
    s.hide = false;
    QVERIFY(!Written(s, true).contains("hide"));
}

// Floats are widened to double without any decimal rounding. 0.1f is slightly more than 0.1, so
// the text holds 0.10000000149011612, and narrowing that on reading gives the same float bits
// again. Rounding to "0.1" in the writer would break the text check here.
void TestCutSettingJson::floatsAreExactFloatValues()
{
    CutSetting s = samples::LayerSetting(1);
    s.SubLayers().first().kerf = 0.1f;
    s.tabSize = 0.3f;
    const QJsonObject obj = Written(s);
    QCOMPARE(obj.value("kerf").toDouble(), double(0.1f));
    QCOMPARE(obj.value("tabSize").toDouble(), double(0.3f));
    const QByteArray text = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    QVERIFY2(text.contains("\"kerf\":0.10000000149011612"), text.constData());
    QCOMPARE(ReadFresh(obj).SubLayersConst().first().kerf, 0.1f);
}

void TestCutSettingJson::writtenFormParses()
{
    const CutSetting s = samples::FullyChanged(CutType_Image);
    const QByteArray text = QJsonDocument(Written(s, true)).toJson();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isObject());
    // Comparing whole objects also shows that numbers keep their exact double value on the way
    // through text.
    QCOMPARE(doc.object(), Written(s, true));
}

void TestCutSettingJson::fullRoundTrip_data()
{
    samples::AddFirstTypeRows();
}

void TestCutSettingJson::fullRoundTrip()
{
    QFETCH(int, firstType);
    CutSetting s = samples::FullyChanged(CutType(firstType));
    // The layer comes back through the written index: 7 is saved, and the read has to point the
    // new setting at the same shared table record, which is checked by pointer at the end.
    s.SetLayer(GetLayerColor(7));

    // Guard the sample itself: every field must really differ.
    const CutSetting def;
    const QStringList changedFields = samples::SettingDiffs(s, def);
    QVERIFY(changedFields.contains("SubLayerCount"));
    // The copy is cut to one sub-layer so that the count no longer differs from the default and
    // only fields are counted. The copy is independent: s still writes both of its further
    // sub-layers below.
    CutSetting oneSub = s;
    oneSub.SubLayers().resize(1);
    // Worked through with n sub-layer fields: an image gives 18 + 6 + 1 + n = 25 + n. For a line
    // the type already equals the default, so its 1 is taken off again and 18 + n remain. A new
    // field in the sample needs these numbers changed.
    const int expected = 18 + (firstType == CutType_Image ? 6 : 0) + 1 /* type */
                         + samples::CountSubFields(firstType == CutType_Line) -
                         (firstType == CutType_Line ? 1 : 0);
    QCOMPARE(samples::SettingDiffs(oneSub, def).size(), expected);

    // includeHide has to be true here, otherwise "hide" would be missing from the expected keys
    // and from the values read back.
    const QJsonObject obj = Written(s, true);
    // Every field changed: every key is written, under its saved name.
    QSet<QString> expectedKeys = kSettingKeys + kSubLayerKeys + QSet<QString>{"SubLayers"};
    if (firstType == CutType_Line)
        expectedKeys += kLeadKeys;
    if (firstType == CutType_Image)
        expectedKeys += kImageKeys;
    QCOMPARE(Keys(obj), expectedKeys);
    // The first sub-layer is written flat into the top-level object. The array holds those after
    // it, so a setting with three sub-layers gives two elements.
    const QJsonArray further = obj.value("SubLayers").toArray();
    QCOMPARE(further.size(), 2);
    // The line sub-layer keeps its leads, the offset fill has none.
    const QSet<QString> placeKeys{"type", "index"};
    QCOMPARE(Keys(further.at(0).toObject()), kSubLayerKeys + kLeadKeys + placeKeys);
    QCOMPARE(Keys(further.at(1).toObject()), kSubLayerKeys + placeKeys);

    // Through text, as the settings files do.
    const QJsonObject reparsed = QJsonDocument::fromJson(QJsonDocument(obj).toJson()).object();
    // Reading into a fresh setting means that a value can match the sample only if it really
    // passed through the text.
    CutSetting back = ReadFresh(reparsed);
    const QStringList diffs = samples::SettingDiffs(s, back);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(", ")));
    QCOMPARE(back.layer, GetLayerColor(7));
    QCOMPARE(back.tabsEnabled, false); // the summary is left to UpdateTabsEnabled
}

// With a null target the read picks its own destination: the type chooses the list, image or
// vector, and the index chooses the entry. Both entries for layer 12 are fetched first, so that
// the test can see which one changed.
void TestCutSettingJson::roundTripWithoutTarget()
{
    CutSetting s = samples::FullyChanged(CutType_Image);
    s.SetLayer(GetLayerColor(12));
    CutSetting* entry = GetCutSetting(12, true);
    CutSetting* vectorEntry = GetCutSetting(12, false);
    const QString vectorName = vectorEntry->name;
    CutSetting::ReadJson(Written(s, true), nullptr);
    const QStringList diffs = samples::SettingDiffs(s, *entry);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(", ")));
    QCOMPARE(entry->layer, GetLayerColor(12));
    // The image object went to the image list only.
    QCOMPARE(vectorEntry->name, vectorName);
    QCOMPARE(vectorEntry->SubLayerCount(), 1);
}

// Type and scan option treat unknown values differently. A type without a name still writes its
// key, with an empty text, whereas a scan option without a name writes no key. Option 2 has none
// even though its row is a regular one.
void TestCutSettingJson::subLayerEnumNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scanOpt");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("scanOptName"); // empty: no key
    QTest::newRow("cut individual") << 0 << 0 << "Cut"
                                    << "individual";
    QTest::newRow("scan byGroup") << 1 << 1 << "Scan"
                                  << "byGroup";
    QTest::newRow("offset mergeAll") << 2 << 2 << "Offset"
                                     << "";
    QTest::newRow("legacy type") << 3 << 2 << ""
                                 << "";
    QTest::newRow("tool, bad opt") << 5 << 7 << "Tool"
                                   << "";
    QTest::newRow("unknown type") << 9 << 2 << ""
                                  << "";
}

void TestCutSettingJson::subLayerEnumNames()
{
    QFETCH(int, type);
    QFETCH(int, scanOpt);
    QFETCH(QString, typeName);
    QFETCH(QString, scanOptName);
    CutSubLayer sub;
    sub.type = CutType(type);
    sub.scanOpt = scanOpt;
    QJsonObject obj;
    sub.WriteJson(obj, 2);
    QCOMPARE(obj.value("type").toString(), typeName);
    // toString() gives an empty text for a missing key as well, so this check is what proves that
    // the key exists in the rows with an empty type name.
    QVERIFY(obj.value("type").isString());
    QCOMPARE(obj.value("index").toInt(), 2);
    QCOMPARE(obj.contains("scanOpt"), !scanOptName.isEmpty());
    QCOMPARE(obj.value("scanOpt").toString(), scanOptName);

    QJsonObject noIndex;
    // Index -1 means "no position" in both directions: the writer leaves the key out, and ReadJson
    // returns -1 when it finds none. CutSetting relies on such a number to place further
    // sub-layers.
    sub.WriteJson(noIndex, -1);
    QVERIFY(!noIndex.contains("index"));
    QCOMPARE(CutSubLayer().ReadJson(noIndex), -1);
}

// Length and angle are written as a group as soon as either lead is on, while the two flags appear
// only when true. An unknown style such as 5 drops just its own key. A fill writes nothing of the
// group, even with both leads set.
void TestCutSettingJson::leadGroupOnlyOnLines_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("leadIn");
    QTest::addColumn<bool>("leadOut");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("line, lead in, style line")
        << 0 << true << false << 0 << QStringList{"leadIn", "leadLength", "leadAngle", "leadStyle"};
    QTest::newRow("line, lead out, style arc")
        << 0 << false << true << 1 << QStringList{"leadOut", "leadLength", "leadAngle", "leadStyle"};
    QTest::newRow("line, bad style") << 0 << true << true << 5
                                     << QStringList{"leadIn", "leadOut", "leadLength", "leadAngle"};
    QTest::newRow("line, no leads") << 0 << false << false << 0 << QStringList{};
    QTest::newRow("fill with lead") << 1 << true << true << 0 << QStringList{};
}

void TestCutSettingJson::leadGroupOnlyOnLines()
{
    QFETCH(int, type);
    QFETCH(bool, leadIn);
    QFETCH(bool, leadOut);
    QFETCH(int, style);
    QFETCH(QStringList, keys);
    CutSubLayer sub;
    sub.type = CutType(type);
    sub.leadIn = leadIn;
    sub.leadOut = leadOut;
    sub.leadLength = 2.0f;
    sub.leadStyle = style;
    QJsonObject obj;
    sub.WriteJson(obj, -1);
    const QSet<QString> leadKeys{"leadIn", "leadOut", "leadLength", "leadAngle", "leadStyle"};
    QCOMPARE(Keys(obj) & leadKeys, QSet<QString>(keys.begin(), keys.end()));
    if (obj.contains("leadLength"))
    {
        QCOMPARE(obj.value("leadLength").toDouble(), 2.0);
        // The angle was not set above, so this shows that it is written at its default once the
        // group is written.
        QCOMPARE(obj.value("leadAngle").toDouble(), 0.0);
    }
    if (obj.contains("leadStyle"))
        QCOMPARE(obj.value("leadStyle").toString(), QString(style == 0 ? "line" : "arc"));
}

// A tool layer has a short form of its own. Cut values such as the speed are dropped, and the name
// and the output flag are given by the layer itself, so both come back the same whatever the
// object holds.
void TestCutSettingJson::toolLayerShortForm()
{
    CutSetting* tool = GetCutSetting(31);
    CutSetting s = *tool; // shares the table record of layer 31
    s.frame = true;
    s.priority = -1;
    s.hide = true;
    s.SubLayers().first().speed = 5.0f; // not part of a tool layer's form
    const QJsonObject obj = Written(s, false);
    QCOMPARE(Keys(obj), (QSet<QString>{"type", "index", "name", "hide", "frame"}));
    QCOMPARE(obj.value("type").toString(), QString("Tool"));
    QCOMPARE(obj.value("index").toInt(), 31);
    QCOMPARE(obj.value("name").toString(), QString("T2"));
    // Unlike a colour layer, a tool layer writes "hide" even when it is not asked for, and then as
    // false. The real flag of this setting is true.
    QCOMPARE(obj.value("hide"), QJsonValue(false));
    QCOMPARE(obj.value("frame"), QJsonValue(true));

    const CutSetting back = ReadFresh(obj);
    QCOMPARE(back.name, QString("T2"));
    QCOMPARE(back.SubLayersConst().first().type, CutType_Tool);
    // The 5.0f set above was not saved, so the fresh setting's own speed is what remains.
    QCOMPARE(back.SubLayersConst().first().speed, 100.0f);
    QVERIFY(back.frame);
    QVERIFY(!back.hide);
    QVERIFY(!back.doOutput);
    QCOMPARE(back.layer, GetLayerColor(31));

    // A missing key keeps what the reset set: frame on, hide off,
    // priority 0, whatever the target held before.
    CutSetting target = *GetCutSetting(30);
    target.frame = false;
    target.hide = true;
    target.priority = 5;
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Tool","index":30})"), &target);
    QCOMPARE(target.name, QString("T1"));
    QVERIFY(target.frame);
    QVERIFY(!target.hide);
    QCOMPARE(target.priority, 0);
    QVERIFY(!target.doOutput);
}

void TestCutSettingJson::toolLayerKeepsHideFrameAndPriority_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("frame");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<int>("priority");
    QTest::newRow("T1 frame off, hidden, priority 2") << 30 << false << true << 2;
    QTest::newRow("T2 frame on, shown, priority 0") << 31 << true << false << 0;
    QTest::newRow("T2 frame off, hidden, priority 7") << 31 << false << true << 7;
}

void TestCutSettingJson::toolLayerKeepsHideFrameAndPriority()
{
    QFETCH(int, index);
    QFETCH(bool, frame);
    QFETCH(bool, hide);
    QFETCH(int, priority);
    CutSetting s = *GetCutSetting(index);
    s.frame = frame;
    s.hide = hide;
    s.priority = priority;

    const QJsonObject obj = Written(s, true);
    // Comparing with QJsonValue(frame) fails for a missing key, so "frame" has to be present when
    // it is false too. A read without it would switch the frame on.
    QCOMPARE(obj.value("frame"), QJsonValue(frame)); // also when off
    const CutSetting back = ReadFresh(obj);
    QCOMPARE(back.frame, frame);
    QCOMPARE(back.hide, hide);
    QCOMPARE(back.priority, priority);
    // Tool layers are numbered from index 30, hence the 29: index 30 gives T1 and 31 gives T2.
    QCOMPARE(back.name, QString::asprintf("T%d", index - 29));
    QVERIFY(!back.doOutput);

    // The preferences write without the real hide flag.
    QCOMPARE(ReadFresh(Written(s, false)).hide, false);
}

// Fractions are cut off and negative numbers end at layer 0. In these rows the even numbers above
// 31 fold to 30 and the odd one, 35, to 31. 1e12 lands on 0 like a negative number, which fits a
// conversion to the smallest int as in integerConversion().
void TestCutSettingJson::indexFolding_data()
{
    QTest::addColumn<double>("index");
    QTest::addColumn<int>("layer");
    QTest::newRow("35 -> 31") << 35.0 << 31;
    QTest::newRow("36 -> 30") << 36.0 << 30;
    QTest::newRow("32 -> 30") << 32.0 << 30;
    QTest::newRow("40 -> 30") << 40.0 << 30;
    QTest::newRow("-4 -> 0") << -4.0 << 0;
    QTest::newRow("5.9 -> 5") << 5.9 << 5;
    QTest::newRow("huge -> 0") << 1e12 << 0;
}

void TestCutSettingJson::indexFolding()
{
    QFETCH(double, index);
    QFETCH(int, layer);
    QJsonObject obj;
    obj.insert("type", "Cut");
    obj.insert("index", index);
    obj.insert("name", "X");
    const CutSetting back = ReadFresh(obj);
    QCOMPARE(back.layer, GetLayerColor(layer));
    // The folded index outranks the object's own type and name. An object that says "Cut" and "X"
    // with index 35 becomes tool layer T2.
    const bool tool = layer >= 30;
    QCOMPARE(back.SubLayersConst().first().type, tool ? CutType_Tool : CutType_Line);
    QCOMPARE(back.name, tool ? QString::asprintf("T%d", layer - 29) : QString("X"));
}

void TestCutSettingJson::targetOwnedRecordIsReplaced()
{
    // The old record is freed through SetLayer; the leak checker of the test
    // run catches it otherwise.
    auto* s = new CutSetting;
    QVERIFY(s->layer->owned);
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Cut","index":6})"), s);
    QCOMPARE(s->layer, GetLayerColor(6));
    QVERIFY(!s->layer->owned);
    // A second read re-points a shared record without deleting it.
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Cut","index":8})"), s);
    QCOMPARE(s->layer, GetLayerColor(8));
    // The setting lives on the heap so that it can end here, before the last two checks. Its
    // destructor must leave the shared record alone; otherwise these lines would read freed
    // memory.
    delete s;
    QCOMPARE(GetLayerColor(6)->index, 6);
    QCOMPARE(GetLayerColor(8)->index, 8);
}

// The entry is reset before the keys are applied, so values the object does not mention go back to
// their defaults: kerf from 3 to 0 and globalRepeat from 5 to 1. Entry 30 keeps its hidden state
// and priority 3 after this test.
void TestCutSettingJson::readWithoutTargetFillsGlobalList()
{
    CutSetting* entry = GetCutSetting(9);
    entry->SubLayers().first().kerf = 3.0f; // reset by the read
    entry->globalRepeat = 5;
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Scan","index":9,"name":"Nine","speed":42})"));
    QCOMPARE(entry->name, QString("Nine"));
    QCOMPARE(entry->SubLayersConst().first().type, CutType_Fill);
    QCOMPARE(entry->SubLayersConst().first().speed, 42.0f);
    QCOMPARE(entry->SubLayersConst().first().kerf, 0.0f);
    QCOMPARE(entry->globalRepeat, 1);
    QCOMPARE(entry->layer, GetLayerColor(9));

    // Tool layers land in the vector list's tool entries.
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Tool","index":30,"hide":true,"priority":3})"));
    QCOMPARE(GetCutSetting(30)->hide, true);
    QCOMPARE(GetCutSetting(30)->priority, 3);
    QCOMPARE(GetCutSetting(30)->frame, true); // no "frame": the reset's value
    QCOMPARE(GetCutSetting(30)->name, QString("T1"));
}

void TestCutSettingJson::imageObjectForMissingImageEntryChangesNothing()
{
    // The image list holds colour layers only.
    CutSetting* image0 = GetCutSetting(0, true);
    const QJsonObject before = Written(*image0, true);
    // Index 31 is a valid tool layer, so it is not folded to another number. As the type asks for
    // the image list, which has no such entry, the object is dropped and tool entry 31 of the
    // vector list keeps its name.
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Image","index":31,"name":"Z"})"));
    QCOMPARE(Written(*image0, true), before);
    QCOMPARE(GetCutSetting(31)->name, QString("T2"));
}

// The old combined type is split into a fill and a line. Plain keys go to the fill, and the
// "post_" keys to the line. "post_enableCutThrough" sets both ends, then
// "post_enableCutThroughEnd" overrides one of them, leaving start true and end false.
void TestCutSettingJson::legacyScanPlusCut()
{
    const CutSetting s = ReadFresh(ParseJsonObject(R"({"type":"Scan+Cut","index":2,"speed":300,
        "post_speed":50,"post_maxPower":35,"post_enableCutThrough":true,"post_enableCutThroughEnd":false,
        "post_numPasses":4})"));
    QCOMPARE(s.SubLayerCount(), 2);
    const CutSubLayer& fill = s.SubLayersConst().at(0);
    const CutSubLayer& line = s.SubLayersConst().at(1);
    QCOMPARE(fill.type, CutType_Fill);
    QCOMPARE(fill.speed, 300.0f);
    QCOMPARE(line.type, CutType_Line);
    QCOMPARE(line.speed, 50.0f);
    QCOMPARE(line.maxPower, 35.0f);
    QVERIFY(line.enableCutThroughStart);
    QVERIFY(!line.enableCutThroughEnd); // the separate flag wins
    QCOMPARE(line.numPasses, 1);        // not one of the JSON legacy keys

    // Without any "post_" key the line pass is still added.
    const CutSetting bare = ReadFresh(ParseJsonObject(R"({"type":"Scan+Cut","index":2})"));
    QCOMPARE(bare.SubLayerCount(), 2);
    // The added line pass has the values of a default sub-layer and takes nothing over from the
    // fill.
    QVERIFY(samples::SubLayerDiffs(bare.SubLayersConst().at(1), CutSubLayer()).isEmpty());
}

// An explicit list replaces the line pass made for the old type. The count stays at 2, fill plus
// offset, and "post_speed" 50 reaches neither of them.
void TestCutSettingJson::legacyScanPlusCutKeepsExplicitSubLayers()
{
    const CutSetting s = ReadFresh(ParseJsonObject(R"({"type":"Scan+Cut","index":2,"post_speed":50,
        "SubLayers":[{"type":"Offset","index":1,"speed":7}]})"));
    QCOMPARE(s.SubLayerCount(), 2);
    QCOMPARE(s.SubLayersConst().at(1).type, CutType_OffsetFill);
    QCOMPARE(s.SubLayersConst().at(1).speed, 7.0f);
}

// Five of the six elements are objects, and two positions remain. Index 0 is refused because the
// top-level object already is the first sub-layer, and an object without an index has no place.
// Index 1 appears twice and the later one counts. Index 3 then moves up to position 2, as gaps are
// closed.
void TestCutSettingJson::subLayersOrderedByIndex()
{
    const CutSetting s = ReadFresh(ParseJsonObject(R"({"type":"Cut","index":1,"speed":1,"SubLayers":[
        {"type":"Scan","index":3,"speed":3},
        {"type":"Offset","index":1,"speed":11},
        {"type":"Image","index":0,"speed":99},
        "not an object",
        {"type":"Cut","speed":98},
        {"type":"Offset","index":1,"speed":12}]})"));
    QCOMPARE(s.SubLayerCount(), 3);
    QCOMPARE(s.SubLayersConst().at(0).speed, 1.0f);
    QCOMPARE(s.SubLayersConst().at(1).type, CutType_OffsetFill);
    QCOMPARE(s.SubLayersConst().at(1).speed, 12.0f); // the later duplicate wins
    QCOMPARE(s.SubLayersConst().at(2).type, CutType_Fill);
    QCOMPARE(s.SubLayersConst().at(2).speed, 3.0f);
}

// A value that is neither a boolean nor null counts as false here, which differs from other keys,
// where a mistyped value changes nothing.
void TestCutSettingJson::legacyEnableCutThrough_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("number 1 clears") << QJsonValue(1) << false;
    QTest::newRow("string clears") << QJsonValue("true") << false;
    QTest::newRow("null keeps") << QJsonValue(QJsonValue::Null) << true;
}

void TestCutSettingJson::legacyEnableCutThrough()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);
    QJsonObject obj;
    // Both separate flags start as true, and the old key still overrides them when it is present
    // and not null. In the "post_" form it is the other way round: there the separate flag wins.
    obj.insert("enableCutThroughStart", true);
    obj.insert("enableCutThroughEnd", true);
    obj.insert("enableCutThrough", value);
    CutSubLayer sub;
    sub.ReadJson(obj);
    QCOMPARE(sub.enableCutThroughStart, expected);
    QCOMPARE(sub.enableCutThroughEnd, expected);
}

// Values are cut towards zero, so -2.9 gives -2. Whatever does not fit an int becomes the smallest
// int, for either sign: 2147483647 is kept, one more already gives -2147483648.
void TestCutSettingJson::integerConversion_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("1e12") << 1e12 << std::numeric_limits<int>::min();
    QTest::newRow("-1e12") << -1e12 << std::numeric_limits<int>::min();
    QTest::newRow("2.9") << 2.9 << 2;
    QTest::newRow("-2.9") << -2.9 << -2;
    QTest::newRow("max") << 2147483647.0 << 2147483647;
    QTest::newRow("max+1") << 2147483648.0 << std::numeric_limits<int>::min();
}

void TestCutSettingJson::integerConversion()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QJsonObject obj;
    obj.insert("index", 1);
    obj.insert("tabCount", value);
    // One value goes to a field of the setting and one to a field of the sub-layer, so that both
    // read paths are held to the same conversion.
    obj.insert("numPasses", value);
    const CutSetting s = ReadFresh(obj);
    QCOMPARE(s.tabCount, expected);
    QCOMPARE(s.SubLayersConst().first().numPasses, expected);
}

// No number is taken from a string, no boolean from a number, and names are compared with their
// case. Each key here breaks one of these rules, so the result has to equal a setting that was
// never read.
void TestCutSettingJson::mistypedValuesAreIgnored()
{
    const CutSetting s = ReadFresh(ParseJsonObject(R"({"type":"cut","index":"4","speed":"50","bidir":1,
        "frequency":true,"subname":7,"leadStyle":"Arc","scanOpt":"ByGroup","globalRepeat":null,
        "priority":"2","name":3,"tabSize":false})"));
    const CutSetting def;
    QCOMPARE(s.layer, GetLayerColor(0)); // a string index counts as none
    QStringList diffs = samples::SettingDiffs(s, def);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(", ")));

    // Unknown sub-layer type texts keep the type.
    CutSubLayer sub;
    // Fill is set first because it is not the default type; a read that reset the type to a line
    // would show.
    sub.type = CutType_Fill;
    sub.ReadJson(ParseJsonObject(R"({"type":"Line"})"));
    QCOMPARE(sub.type, CutType_Fill);
    sub.ReadJson(ParseJsonObject(R"({"type":"Scan+Cut"})"));
    // A sub-layer read by itself keeps the combined type. Splitting it in two is done when a whole
    // setting is read.
    QCOMPARE(sub.type, CutType_ScanCut);

    // An image mode name must match exactly.
    const CutSetting image =
        ReadFresh(ParseJsonObject(R"({"type":"Image","index":1,"ditherMode":"Jarvis"})"));
    QCOMPARE(image.ditherMode, DitherMode_Stucki);
    const CutSetting jarvis =
        ReadFresh(ParseJsonObject(R"({"type":"Image","index":1,"ditherMode":"jarvis"})"));
    QCOMPARE(jarvis.ditherMode, DitherMode_Jarvis);
}

void TestCutSettingJson::tabsEnabledGoesToFirstSubLayer()
{
    // The top-level key describes the first sub-layer. The setting has a flag of the same name,
    // which the read leaves false.
    const CutSetting s = ReadFresh(ParseJsonObject(R"({"type":"Cut","index":1,"tabsEnabled":true})"));
    QVERIFY(s.SubLayersConst().first().tabsEnabled);
    QVERIFY(!s.tabsEnabled);
}

// The name is an exception to the reset: frame, hide and kerf go back to defaults when their keys
// are missing, but a colour layer's name stays.
void TestCutSettingJson::missingNameKeepsTargetName()
{
    CutSetting s;
    s.name = "Kept";
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Cut","index":1})"), &s);
    QCOMPARE(s.name, QString("Kept"));
    CutSetting::ReadJson(ParseJsonObject(R"({"type":"Cut","index":1,"name":"New"})"), &s);
    QCOMPARE(s.name, QString("New"));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCutSettingJson)
#include "tst_cutsettingjson.moc"
