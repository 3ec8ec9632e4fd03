/*
 * Checks how a device record is written to JSON and read back, including keys that are missing,
 * mistyped or in the older macro layout. Many tests feed ReadJson a small object and look at
 * single fields. The round trips instead fill a record with FullyChangedRecord, send it through
 * ThroughText and name what was lost with DeviceDiffs. KW_DEVICE_FIELDS drives both the filling
 * and the comparing, so a scalar added there is covered on both sides. Layers come from shared
 * tables, which initTestCase must set up first and cleanupTestCase frees at the end.
 */
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/TestSupport.h"
#include "support/cutsetting_samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

// X(kind, field): every saved scalar of a device record.
#define KW_DEVICE_FIELDS(X)                                                                                  \
    X(String, info)                                                                                          \
    X(String, profilePath)                                                                                   \
    X(String, displayName) X(String, guid) X(Float, width) X(Float, height) X(Bool, mirrorX)                 \
        X(Bool, mirrorY) X(Bool, homeOnStartup) X(Bool, enableProcessOffset) X(Bool, enableLaser2Offset)     \
            X(Float, processOffsetX) X(Float, processOffsetY) X(Float, laser2OffsetX)                        \
                X(Float, laser2OffsetY) X(String, lastCamera) X(String, lastCameraName)                      \
                    X(String, lastDevLibraryPath) X(Bool, reverseIntervalCompensation) X(String, checklist)  \
                        X(Float, moveJogSpeed) X(Float, moveJogZSpeed) X(Float, moveJogDistance)             \
                            X(Float, moveJogZDistance) X(Float, toolPower) X(Bool, moveJogFromOrigin)        \
                                X(Bool, jogContinuous) X(Bool, positionTimerEnable)

namespace
{
// Takes the record by non-const reference because writing can change it: an empty profile path is
// filled in from the type name.
QJsonObject Written(DeviceRecord& record, bool shortForm = false)
{
    QJsonObject obj;
    // The call is kept outside the assertion, since Q_ASSERT and its argument vanish in release
    // builds and the object would then stay empty.
    const bool ok = record.WriteJson(obj, shortForm);
    Q_ASSERT(ok);
    Q_UNUSED(ok);
    return obj;
}

// Written, then parsed back from text as the preferences do.
QJsonObject ThroughText(DeviceRecord& record)
{
    // Going through text also covers escaping and the printing of numbers, which handing over the
    // QJsonObject directly would skip.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QJsonDocument(Written(record)).toJson(), &error);
    Q_ASSERT(error.error == QJsonParseError::NoError);
    return doc.object();
}

// Returns the names of the fields that differ, and an empty list when the records match, so one
// failure message shows every loss found. The two profile path parts are not compared here; tests
// that care about them check them directly.
QStringList DeviceDiffs(const DeviceRecord& a, const DeviceRecord& b)
{
    QStringList diffs;
#define KW_DIFF(kind, field)                                                                                 \
    if (!(a.field == b.field))                                                                               \
        diffs << QStringLiteral(#field);
    // Expands to one exact comparison per scalar, floats included, so the sample values have to
    // survive the trip bit for bit. The kind argument is not used here. The type name and
    // connection kind are compared separately because they are not in the field list.
    KW_DEVICE_FIELDS(KW_DIFF)
    KW_DIFF(String, typeName)
    KW_DIFF(Int, connectionKind)
#undef KW_DIFF
    if (a.settings != b.settings)
        diffs << "settings";
    auto sameOffsets = [](const QList<ScanOffset>& x, const QList<ScanOffset>& y)
    {
        // Checking the sizes first keeps the index below valid for both lists.
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i)
            if (x[i].speed != y[i].speed || x[i].lineShift != y[i].lineShift ||
                x[i].startAdjust != y[i].startAdjust)
                return false;
        return true;
    };
    if (!sameOffsets(a.reverseIntervals, b.reverseIntervals))
        diffs << "reverseIntervals";
    if (!sameOffsets(a.reverseIntervals2, b.reverseIntervals2))
        diffs << "reverseIntervals2";
    // Lists of different length are reported once by name; entries are compared only when they can
    // be paired up by position.
    if (a.userCoords.size() != b.userCoords.size())
        diffs << "userCoords";
    else
        for (int i = 0; i < a.userCoords.size(); ++i)
        {
            const SavedPosition& p = a.userCoords[i];
            const SavedPosition& q = b.userCoords[i];
            if (p.name != q.name || p.x != q.x || p.y != q.y || p.z != q.z || p.includeZ != q.includeZ)
                diffs << QStringLiteral("userCoords[%1]").arg(i);
        }
    if (a.macros.size() != b.macros.size())
        diffs << "macros";
    else
        for (int i = 0; i < a.macros.size(); ++i)
            if (a.macros[i].label != b.macros[i].label || a.macros[i].content != b.macros[i].content)
                diffs << QStringLiteral("macros[%1]").arg(i);
    // Compares two cut lists pair by pair and adds entries such as "cutList[0].index". It follows
    // each entry and its layer without a null check, so the lists given to it must hold complete
    // settings.
    auto sameList = [&diffs](const char* name, const CutSettingRefList& x, const CutSettingRefList& y)
    {
        if (x.size() != y.size())
        {
            diffs << QStringLiteral("%1 size %2 != %3").arg(name).arg(x.size()).arg(y.size());
            return;
        }
        for (int i = 0; i < x.size(); ++i)
        {
            QStringList d = samples::SettingDiffs(*x[i], *y[i]);
            if (x[i]->layer->index != y[i]->layer->index)
                d << "index";
            for (const QString& s : d)
                diffs << QStringLiteral("%1[%2].%3").arg(name).arg(i).arg(s);
        }
    };
    sameList("defaultCutList", a.defaultCutList, b.defaultCutList);
    sameList("defaultImageCutList", a.defaultImageCutList, b.defaultImageCutList);
    sameList("cutList", a.cutList, b.cutList);
    sameList("imageCutList", a.imageCutList, b.imageCutList);
    return diffs;
}

// Makes a setting with changed values on the given layer, which needs the layer tables to be
// loaded. The seed marks it: seed 3 gives the name "layer 3" and a first sublayer speed of 13, so
// entries that swap places are noticed.
CutSettingRef Layer(int index, CutType type, int seed)
{
    auto s = std::make_shared<CutSetting>(samples::FullyChanged(type));
    s->SetLayer(GetLayerColor(index));
    s->hide = false; // device defaults are written without the hide flag
    s->name = QStringLiteral("layer %1").arg(seed);
    s->SubLayers().first().speed = 10.0f + float(seed);
    return s;
}

// Copies the table's setting for a tool layer and changes the copy. Changing the table's own
// object would carry the frame and priority over into later tests.
CutSettingRef ToolLayer(int index, bool frame, int priority)
{
    auto s = std::make_shared<CutSetting>(*GetCutSetting(index));
    s->frame = frame;
    s->priority = priority;
    return s;
}

// A record in which every saved value differs from a fresh record's.
DeviceRecord FullyChangedRecord()
{
    DeviceRecord r;
    samples::Changer c{4};
#define KW_CHANGE(kind, field) c.kind(r.field);
    // Each line becomes a call such as c.Float(r.width), so the kinds used in KW_DEVICE_FIELDS
    // must be the names of methods of samples::Changer.
    KW_DEVICE_FIELDS(KW_CHANGE)
#undef KW_CHANGE
    r.typeName = "JCZFiber";
    // Replaces the path the macro has just set, so it has to come after it. The slashes give the
    // reader known first and second parts, "Galvo" and "JCZ".
    r.profilePath = "Galvo/JCZ/Fiber 30W";
    r.connectionKind = DeviceRecord::Connection_LibUSB;
    // These fractions are exact in binary, so they come back unchanged and can be compared with
    // ==.
    r.reverseIntervals = {{100.0f, 0.25f, -0.5f}, {300.0f, 0.75f, 0.125f}};
    r.reverseIntervals2 = {{50.0f, 1.5f, 2.5f}};
    r.userCoords = {{"Home", 1.5f, 2.5f, 3.5f, true}, {"Corner", -4.0f, 0.0f, 0.0f, false}};
    // The empty macro in the middle must keep its place, and the line break in the last one has to
    // be escaped in the text.
    r.macros = {{"Air", "M8"}, {"", ""}, {"Off", "M9\nM5"}};
    r.SetSettingInt(QLatin1StringView("NetworkPort"), 8080);
    r.SetSettingFloat(QLatin1StringView("UserOriginX"), 12.25f);
    r.SetSettingBool(QLatin1StringView("EnableZ"), true);
    r.SetSettingString(QLatin1StringView("TransferMode"), "Buffered");
    r.SetSettingFloatList(QLatin1StringView("Sim_Accel"), {1.5, 2.0, -3.25});
    // Shows that the settings can carry nested JSON which none of the setters used above would
    // produce.
    r.settings.insert("Nested", QJsonObject{{"a", 1}, {"b", QJsonArray{true, "x"}}});
    // The tool layers stand last on purpose. Reading puts ordinary layers before tool layers, and
    // DeviceDiffs pairs entries by position, so a mixed order would be reported as a difference.
    r.defaultCutList = {Layer(1, CutType_Line, 1), Layer(2, CutType_Fill, 2), ToolLayer(30, false, 4),
                        ToolLayer(31, true, 0)};
    r.defaultImageCutList = {Layer(3, CutType_Image, 3)};
    // These two lists are saved only for certain drivers, so they depend on the type name chosen
    // above. Both travel under the single key "CutList" and are separated again on reading.
    r.cutList = {Layer(4, CutType_OffsetFill, 4)};
    r.imageCutList = {Layer(5, CutType_Image, 5), Layer(6, CutType_Image, 6)};
    return r;
}
} // namespace

class TestDeviceRecordJson : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void minimalObject();
    void connectionKind_data();
    void connectionKind();
    void profilePathParts_data();
    void profilePathParts();
    void valuesNeedTheirJsonType();
    void userCoords();
    void macrosNotAnArrayFallsBackToLegacyKeys();
    void emptyMacrosArrayKeepsLegacyKeys();
    void legacyMacroKeys();
    void defaultCutListsAreFiled();
    void toolLayerDefaultsSurvive();
    void emptyListsAreNotWritten();
    void emptyProfilePathBecomesTypeName();
    void shortForm();
    void unknownConnectionKind();
    void fullRoundTrip();
    void jogFromOriginSurvives();
    void secondProfileObject();
    void scanOffsetMissingKeysReadAsZero_data();
    void scanOffsetMissingKeysReadAsZero();
};

// Qt Test calls this once before the other slots and runs none of them if it fails, so they can
// rely on the tables.
void TestDeviceRecordJson::initTestCase()
{
    QVERIFY(InitLayerTables());
}

void TestDeviceRecordJson::cleanupTestCase()
{
    FreeLayerTables();
}

void TestDeviceRecordJson::minimalObject()
{
    DeviceRecord r;
    // The smallest object that reads successfully: a type name and a known connection name.
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial"})")));
    QCOMPARE(r.typeName, QString("GRBL"));
    // Without a "ProfilePath" the type name stands in for it, and the first part is taken from
    // that.
    QCOMPARE(r.profilePath, QString("GRBL"));
    QCOMPARE(r.profileFirstPart, QString("GRBL"));
    // Without a "DisplayName" one is built from the type name and the connection name.
    QCOMPARE(r.displayName, QString("GRBL - Serial"));
    // The sizes become 300 by 200 when the keys are missing, not the 0 by 0 of a record that has
    // never been read.
    QCOMPARE(r.width, 300.0f);
    QCOMPARE(r.height, 200.0f);
    QCOMPARE(r.processOffsetX, 0.0f);
    QCOMPARE(r.laser2OffsetY, 0.0f);
    QVERIFY(!r.mirrorX);
    QVERIFY(!r.mirrorY);
    QCOMPARE(r.connectionKind, 0);
    QVERIFY(r.macros.isEmpty());
    QVERIFY(r.defaultCutList.isEmpty());
    // Kept values: a fresh record's.
    QVERIFY(r.homeOnStartup);
    QVERIFY(r.moveJogFromOrigin);
    QCOMPARE(r.moveJogSpeed, 100.0f);
}

// Pairs each saved connection name with its number. The numbers are stored in records and the
// names in files, so changing either one breaks this table.
void TestDeviceRecordJson::connectionKind_data()
{
    QTest::addColumn<QJsonValue>("type"); // Undefined: key absent
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("Serial") << QJsonValue("Serial") << true << 0 << "GRBL - Serial";
    QTest::newRow("CDM") << QJsonValue("CDM") << true << 1 << "GRBL - CDM";
    QTest::newRow("UDP") << QJsonValue("UDP") << true << 2 << "GRBL - UDP";
    QTest::newRow("TCP") << QJsonValue("TCP") << true << 3 << "GRBL - TCP";
    QTest::newRow("TCP_R") << QJsonValue("TCP_R") << true << 4 << "GRBL - TCP_R";
    QTest::newRow("LibUSB") << QJsonValue("LibUSB") << true << 5 << "GRBL - LibUSB";
    QTest::newRow("HTTP") << QJsonValue("HTTP") << true << 7 << "GRBL - HTTP";
    QTest::newRow("None") << QJsonValue("None") << true << 10 << "GRBL - None";
    // Names are matched by exact case. The read reports failure and the kind keeps its earlier
    // value, 3, yet the display name is still built from the text as it was found.
    QTest::newRow("wrong case") << QJsonValue("serial") << false << 3 << "GRBL - serial";
    // With no connection text there is nothing to append, so the display name is the bare type
    // name.
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << 3 << "GRBL";
    // The number 0 is refused although it is the value of the serial kind; the key is read by name
    // only.
    QTest::newRow("number") << QJsonValue(0) << false << 3 << "GRBL";
}

void TestDeviceRecordJson::connectionKind()
{
    QFETCH(QJsonValue, type);
    QFETCH(bool, ok);
    QFETCH(int, kind);
    QFETCH(QString, displayName);
    QJsonObject obj{{"Name", "GRBL"}};
    if (!type.isUndefined())
        obj.insert("Type", type);
    DeviceRecord r;
    // Set beforehand so that the failing rows can show that the old kind, 3, is left in place.
    r.connectionKind = DeviceRecord::Connection_TCP;
    QCOMPARE(r.ReadJson(obj), ok);
    QCOMPARE(r.connectionKind, kind);
    QCOMPARE(r.displayName, displayName);
    QCOMPARE(r.typeName, QString("GRBL")); // read either way

    // A kind that was read from a name must be written under that same name.
    if (ok)
        QCOMPARE(Written(r).value("Type"), type);
}

void TestDeviceRecordJson::profilePathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Only the first two parts are kept separately; the third remains in the full path alone.
    QTest::newRow("three parts") << "Vendor/Model/Variant"
                                 << "Vendor"
                                 << "Model";
    // A slash at the start makes the first part empty instead of being skipped.
    QTest::newRow("leading slash") << "/Model"
                                   << ""
                                   << "Model";
    // With a single part there is no second one to store, so whatever the record held before
    // stays. A record that is read twice can therefore still carry the second part of an earlier
    // path.
    QTest::newRow("one part keeps second") << "Single"
                                           << "Single"
                                           << "old";
    // Two slashes in a row give an empty second part; "c" does not move up into its place.
    QTest::newRow("empty parts kept") << "a//c"
                                      << "a"
                                      << "";
}

void TestDeviceRecordJson::profilePathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, first);
    QFETCH(QString, second);
    DeviceRecord r;
    // No row expects "stale", so the first part has to be written in each of them, while "old" is
    // the expected result when there is no second part.
    r.profileFirstPart = "stale";
    r.profileSecondPart = "old";
    QVERIFY(r.ReadJson(QJsonObject{{"Name", "GRBL"}, {"Type", "Serial"}, {"ProfilePath", path}}));
    QCOMPARE(r.profilePath, path);
    QCOMPARE(r.profileFirstPart, first);
    QCOMPARE(r.profileSecondPart, second);
}

// A value of the wrong JSON type is treated like a missing key, and the read still succeeds. What
// happens next depends on the field: width, height, the mirror flag and the display name fall back
// to fixed or derived values, while homing, jog speed and GUID keep what the record held.
void TestDeviceRecordJson::valuesNeedTheirJsonType()
{
    DeviceRecord r;
    // These differ from a fresh record's values, so keeping them can be told apart from resetting
    // them.
    r.homeOnStartup = false;
    r.moveJogSpeed = 55.0f;
    r.guid = "kept";
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","Width":"400","Height":null,
        "MirrorX":1,"HomeOnStartup":"true","MoveJogSpeed":"80","GUID":5,"DisplayName":false,
        "Settings":[1],"ReverseIntervals":{"Speed":1}})")));
    QCOMPARE(r.width, 300.0f);
    QCOMPARE(r.height, 200.0f);
    // The number 1 is not taken as true.
    QVERIFY(!r.mirrorX);
    QVERIFY(!r.homeOnStartup);
    QCOMPARE(r.moveJogSpeed, 55.0f);
    QCOMPARE(r.guid, QString("kept"));
    QCOMPARE(r.displayName, QString("GRBL - Serial"));
    QVERIFY(r.settings.isEmpty());
    QVERIFY(r.reverseIntervals.isEmpty());
}

void TestDeviceRecordJson::userCoords()
{
    DeviceRecord r;
    // An array in the object replaces this entry; positions are not appended to the old list.
    r.userCoords = {{"old", 1, 1, 1, true}};
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial",
        "UserCoords":[{"Name":"Mark","XPos":5},7,{"Name":"Z","ZPos":2.5,"IncludeZ":true,"YPos":"3"}]})")));
    // The 7 is not an object and is skipped, so three elements give two positions.
    QCOMPARE(r.userCoords.size(), 2);
    QCOMPARE(r.userCoords[0].name, QString("Mark"));
    QCOMPARE(r.userCoords[0].x, 5.0f);
    QCOMPARE(r.userCoords[0].y, 0.0f);
    QCOMPARE(r.userCoords[0].z, 0.0f);
    QVERIFY(!r.userCoords[0].includeZ);
    QCOMPARE(r.userCoords[1].z, 2.5f);
    // The string "3" is not converted, so YPos reads as 0, just as a missing key does.
    QCOMPARE(r.userCoords[1].y, 0.0f);
    QVERIFY(r.userCoords[1].includeZ);

    // Not an array: the list stays.
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","UserCoords":{}})")));
    QCOMPARE(r.userCoords.size(), 2);
}

void TestDeviceRecordJson::macrosNotAnArrayFallsBackToLegacyKeys()
{
    DeviceRecord r;
    // This entry must be gone after the read even though "Macros" is unusable, because the older
    // keys then supply the whole list.
    r.macros = {{"stale", "x"}};
    // The message has to be announced before the call that prints it, and the test fails if it
    // never appears.
    QTest::ignoreMessage(QtDebugMsg, "Macros entry is not an array!");
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","Macros":{"Label":"x"},
        "Settings":{"Macro0_Label":"Air","Macro0_Content":"M8","Other":1}})")));
    QCOMPARE(r.macros.size(), 1);
    QCOMPARE(r.macros[0].label, QString("Air"));
    QCOMPARE(r.macros[0].content, QString("M8"));
    // Older macro keys are taken out of the settings once converted, so they do not remain next to
    // the new list; unrelated keys stay.
    QCOMPARE(r.settings, ParseJsonObject(R"({"Other":1})"));

    QTest::ignoreMessage(QtDebugMsg, "item is not a json object");
    QVERIFY(r.ReadJson(
        ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","Macros":[{"Label":"A"},3,{"Content":"B"},{}]})")));
    // Four elements give three macros. The number is dropped, but an empty object still counts as
    // a macro, so the ones after it do not move up.
    QCOMPARE(r.macros.size(), 3);
    QCOMPARE(r.macros[0].label, QString("A"));
    QCOMPARE(r.macros[0].content, QString());
    QCOMPARE(r.macros[1].content, QString("B"));
    QCOMPARE(r.macros[2].label, QString()); // empty macros stay in place
}

// An empty array is a valid macro list, so the older keys are neither converted nor removed. Only
// a missing or unusable "Macros" leads to the conversion.
void TestDeviceRecordJson::emptyMacrosArrayKeepsLegacyKeys()
{
    DeviceRecord r;
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","Macros":[],
        "Settings":{"Macro1_Label":"Air"}})")));
    QVERIFY(r.macros.isEmpty());
    QVERIFY(r.settings.contains("Macro1_Label"));
}

void TestDeviceRecordJson::legacyMacroKeys()
{
    DeviceRecord r;
    // Covers one macro with just a label, one with just content, one whose label is a number and
    // whose content is empty, and one numbered past the last that is converted.
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","Settings":{
        "Macro2_Label":"Label two","Macro5_Content":"G0 X0","Macro3_Label":7,"Macro3_Content":"",
        "Macro6_Label":"beyond"}})")));
    // Number 3 yields nothing because neither half is usable, so numbers 2 and 5 end up next to
    // each other as entries 0 and 1.
    QCOMPARE(r.macros.size(), 2);
    QCOMPARE(r.macros[0].label, QString("Label two"));
    QCOMPARE(r.macros[0].content, QString());
    QCOMPARE(r.macros[1].label, QString());
    QCOMPARE(r.macros[1].content, QString("G0 X0"));
    // Every present key of n = 0..5 is moved out, even ones that gave nothing.
    QCOMPARE(r.settings, ParseJsonObject(R"({"Macro6_Label":"beyond"})"));
}

void TestDeviceRecordJson::defaultCutListsAreFiled()
{
    DeviceRecord r;
    // The read appends to the default lists, so this entry stays at index 0 and those from the
    // file follow it.
    r.defaultCutList = {std::make_shared<CutSetting>()}; // not emptied by reading
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","DefaultCutList":[
        {"type":"Cut","index":1,"name":"one","speed":11},
        {"type":"Image","index":2,"name":"img"},
        "skipped",
        {"type":"Scan","index":3,"name":"three"}]})")));
    // One entry from before plus the "Cut" and "Scan" objects make three. The string is skipped
    // and the "Image" object goes to the image list.
    QCOMPARE(r.defaultCutList.size(), 3);
    QCOMPARE(r.defaultImageCutList.size(), 1);
    QCOMPARE(r.defaultCutList[1]->name, QString("one"));
    // The index is resolved to the layer object from the tables, and the pointers are compared,
    // not just the numbers.
    QCOMPARE(r.defaultCutList[1]->layer, GetLayerColor(1));
    QCOMPARE(r.defaultCutList[2]->name, QString("three"));
    QCOMPARE(r.defaultImageCutList[0]->name, QString("img"));

    // Drops the entry that was there before the read, so that what is written consists of the
    // entries that came from the file.
    r.defaultCutList.removeFirst();
    const QJsonObject obj = Written(r);
    const QJsonArray list = obj.value("DefaultCutList").toArray();
    // Both lists are saved in one array, the ordinary layers first and the images after them. The
    // order in the file was one, img, three and becomes one, three, img.
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].toObject().value("name").toString(), QString("one"));
    QCOMPARE(list[1].toObject().value("name").toString(), QString("three"));
    QCOMPARE(list[2].toObject().value("name").toString(), QString("img"));
    // The tool list is written even when it is empty, unlike the position and offset lists.
    QCOMPARE(obj.value("DefaultToolCutList"), QJsonValue(QJsonArray()));
    QVERIFY(!obj.contains("CutList")); // only for the JCZ fibre driver
}

void TestDeviceRecordJson::toolLayerDefaultsSurvive()
{
    DeviceRecord r;
    r.typeName = "GRBL";
    r.connectionKind = DeviceRecord::Connection_Serial;
    // The tool layers are placed around an ordinary one to show how the order changes on the way
    // through the file.
    r.defaultCutList = {ToolLayer(30, false, 3), Layer(1, CutType_Line, 1), ToolLayer(31, true, -1)};
    // A tool layer in the image list is not saved.
    r.defaultImageCutList = {ToolLayer(31, true, 0), nullptr};
    const QJsonObject obj = Written(r);
    // Two, not three: the tool layer from the image list is left out, and the null entry beside it
    // is passed over.
    QCOMPARE(obj.value("DefaultToolCutList").toArray().size(), 2);
    QCOMPARE(obj.value("DefaultCutList").toArray().size(), 1);

    DeviceRecord back;
    QVERIFY(back.ReadJson(obj));
    QCOMPARE(back.defaultCutList.size(), 3);
    QVERIFY(back.defaultImageCutList.isEmpty());
    // Ordinary layers come back first, so the tools that were at 0 and 2 are now at 1 and 2, still
    // in their own order.
    const CutSetting& t1 = *back.defaultCutList[1];
    const CutSetting& t2 = *back.defaultCutList[2];
    QVERIFY(t1.IsTool());
    QCOMPARE(t1.name, QString("T1"));
    QCOMPARE(t1.layer, GetLayerColor(30));
    QVERIFY(!t1.frame);
    QCOMPARE(t1.priority, 3);
    QVERIFY(t2.IsTool());
    QVERIFY(t2.frame);
    QCOMPARE(t2.layer, GetLayerColor(31));
}

// Empty position and offset lists leave out their keys, and a missing key leaves the reader's list
// alone. Reading such an object into a record that already has entries therefore does not clear
// them, which the second half shows.
void TestDeviceRecordJson::emptyListsAreNotWritten()
{
    DeviceRecord empty;
    empty.typeName = "GRBL";
    const QJsonObject obj = Written(empty);
    QVERIFY(!obj.contains("UserCoords"));
    QVERIFY(!obj.contains("ReverseIntervals"));
    QVERIFY(!obj.contains("ReverseIntervals2"));
    // The macro list is written even when empty. That matters on the next read, where a missing
    // key would set off the conversion of older macro keys.
    QCOMPARE(obj.value("Macros"), QJsonValue(QJsonArray()));

    DeviceRecord r;
    r.userCoords = {{"p", 1, 2, 3, false}};
    r.reverseIntervals = {{1, 2, 3}};
    r.reverseIntervals2 = {{4, 5, 6}};
    QVERIFY(r.ReadJson(obj));
    QCOMPARE(r.userCoords.size(), 1);
    QCOMPARE(r.reverseIntervals.size(), 1);
    QCOMPARE(r.reverseIntervals2.size(), 1);
}

// Writing stores the fallback in the record as well as in the object, so the record has a path
// afterwards even if the caller throws the object away.
void TestDeviceRecordJson::emptyProfilePathBecomesTypeName()
{
    DeviceRecord r;
    r.typeName = "Ruida";
    QCOMPARE(Written(r).value("ProfilePath").toString(), QString("Ruida"));
    QCOMPARE(r.profilePath, QString("Ruida"));
}

void TestDeviceRecordJson::shortForm()
{
    DeviceRecord r = FullyChangedRecord();
    const QJsonObject obj = Written(r, true);
    // The short form holds just these two keys, although the record has a value for each of the
    // others. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(obj, (QJsonObject{{"Name", "JCZFiber"}, {"ProfilePath", "Galvo/JCZ/Fiber 30W"}}));
}

void TestDeviceRecordJson::unknownConnectionKind()
{
    // A kind without a saved name is saved as no connection, so that the
    // device and its settings survive the next start.
    DeviceRecord r = FullyChangedRecord();
    // Number 6 lies between the kinds for LibUSB, 5, and HTTP, 7, and has no name in the saved
    // format.
    r.connectionKind = 6;
    const QJsonObject obj = ThroughText(r);
    QCOMPARE(obj.value("Type"), QJsonValue("None"));
    DeviceRecord back;
    QVERIFY(back.ReadJson(obj));
    QCOMPARE(back.connectionKind, 10);
    // The kind is the one change that is expected, so it is evened out here and anything else
    // still reported is a real loss.
    r.connectionKind = DeviceRecord::Connection_None;
    const QStringList diffs = DeviceDiffs(r, back);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(", ")));
}

void TestDeviceRecordJson::fullRoundTrip()
{
    DeviceRecord r = FullyChangedRecord();
    // Tests the sample itself: a field still at its default would come through unharmed even if it
    // were never saved, and its loss would go unseen.
    const QStringList changed = DeviceDiffs(r, DeviceRecord());
    // The 28 scalars of KW_DEVICE_FIELDS plus the type name and connection kind. The lists and
    // settings add further names, hence the lower bound; a new scalar in the macro should raise
    // the 28.
    QVERIFY2(changed.size() >= 28 + 2, qPrintable(changed.join(", ")));

    // Every key under its saved name, spelled out here.
    const QJsonObject obj = ThroughText(r);
    const QStringList keys = obj.keys();
    // Compared as sets, so order does not matter, but both a missing and an unexpected key fail.
    // The names are literals here so that renaming a key on the reading and writing side together,
    // which a round trip cannot notice, is still caught.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{"Name",
                                                                     "ProfilePath",
                                                                     "Type",
                                                                     "Info",
                                                                     "DisplayName",
                                                                     "GUID",
                                                                     "Width",
                                                                     "Height",
                                                                     "MirrorX",
                                                                     "MirrorY",
                                                                     "HomeOnStartup",
                                                                     "ProcessOffsetX",
                                                                     "ProcessOffsetY",
                                                                     "Laser2OffsetX",
                                                                     "Laser2OffsetY",
                                                                     "EnableProcessOffset",
                                                                     "EnableLaser2Offset",
                                                                     "MoveJogDistance",
                                                                     "MoveJogSpeed",
                                                                     "MoveJogZDistance",
                                                                     "MoveJogZSpeed",
                                                                     "ToolPower",
                                                                     "MoveJogFromOrigin",
                                                                     "JogContinuous",
                                                                     "PositionTimerEnable",
                                                                     "UserCoords",
                                                                     "LastCamera",
                                                                     "LastCameraName",
                                                                     "LastDevLibraryPath",
                                                                     "ReverseIntervalCompensation",
                                                                     "Checklist",
                                                                     "ReverseIntervals",
                                                                     "ReverseIntervals2",
                                                                     "DefaultCutList",
                                                                     "DefaultToolCutList",
                                                                     "CutList",
                                                                     "Settings",
                                                                     "Macros"}));
    const QSet<QString> positionKeys{"Name", "XPos", "YPos", "ZPos", "IncludeZ"};
    const QSet<QString> offsetKeys{"Speed", "LineShift", "StartAdjust"};
    const QSet<QString> macroKeys{"Label", "Content"};
    // Returns the keys of one object inside a saved array.
    auto elementKeys = [&obj](const char* key, int i)
    {
        const QStringList k = obj.value(key).toArray().at(i).toObject().keys();
        return QSet<QString>(k.begin(), k.end());
    };
    // The second position has zero coordinates and no Z flag, so this also shows that zero and
    // false values are written and not left out.
    QCOMPARE(elementKeys("UserCoords", 1), positionKeys);
    QCOMPARE(elementKeys("ReverseIntervals", 0), offsetKeys);
    QCOMPARE(elementKeys("ReverseIntervals2", 0), offsetKeys);
    QCOMPARE(elementKeys("Macros", 2), macroKeys);
    QCOMPARE(obj.value("Type"), QJsonValue("LibUSB"));

    DeviceRecord back;
    QVERIFY(back.ReadJson(obj));
    const QStringList diffs = DeviceDiffs(r, back);
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(", ")));
    // DeviceDiffs does not cover these two, which are worked out from the path on reading.
    QCOMPARE(back.profileFirstPart, QString("Galvo"));
    QCOMPARE(back.profileSecondPart, QString("JCZ"));

    // The typed getters see what was stored.
    int port = 0;
    float originX = 0;
    bool enableZ = false;
    QString mode;
    QList<double> accel;
    QVERIFY(back.GetSettingInt(QLatin1StringView("NetworkPort"), port));
    QVERIFY(back.GetSettingFloat(QLatin1StringView("UserOriginX"), originX));
    QVERIFY(back.GetSettingBool(QLatin1StringView("EnableZ"), enableZ));
    QVERIFY(back.GetSettingString(QLatin1StringView("TransferMode"), mode));
    QVERIFY(back.GetSettingFloatList(QLatin1StringView("Sim_Accel"), accel));
    QCOMPARE(port, 8080);
    QCOMPARE(originX, 12.25f);
    QVERIFY(enableZ);
    QCOMPARE(mode, QString("Buffered"));
    QCOMPARE(accel, (QList<double>{1.5, 2.0, -3.25}));

    // Writing the read record gives the same object again.
    QCOMPARE(Written(back), Written(r));
}

void TestDeviceRecordJson::jogFromOriginSurvives()
{
    DeviceRecord r;
    r.typeName = "GRBL";
    // A fresh record has this set to true, so a false that was not saved would come back as true.
    r.moveJogFromOrigin = false;
    DeviceRecord back;
    // The kind was never set and is saved as "None", which is a known name, so the read succeeds.
    QVERIFY(back.ReadJson(Written(r)));
    QVERIFY(!back.moveJogFromOrigin);
    // Absent or mistyped: the record keeps its value.
    QVERIFY(back.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","MoveJogFromOrigin":0})")));
    QVERIFY(!back.moveJogFromOrigin);
}

void TestDeviceRecordJson::secondProfileObject()
{
    // The profile catalogue applies two objects in turn.
    DeviceRecord r;
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"Serial","Width":400,"MirrorY":true,
        "MoveJogSpeed":30,"DisplayName":"Base","DefaultCutList":[{"type":"Cut","index":1}]})")));
    // Applied to the same record with fewer keys, to show which values of the first object
    // survive.
    QVERIFY(r.ReadJson(ParseJsonObject(R"({"Name":"GRBL","Type":"TCP","Height":150,
        "DefaultCutList":[{"type":"Cut","index":2}]})")));
    // The width of 400 is lost because the second object does not mention it; fields of this group
    // are reset on each read. Jog speed belongs to the other group and stays at 30.
    QCOMPARE(r.width, 300.0f); // falls back again
    QCOMPARE(r.height, 150.0f);
    QVERIFY(!r.mirrorY);             // falls back again
    QCOMPARE(r.moveJogSpeed, 30.0f); // kept
    // "Base" is gone too: without its key the display name is built again from the second object.
    QCOMPARE(r.displayName, QString("GRBL - TCP"));
    QCOMPARE(r.connectionKind, int(DeviceRecord::Connection_TCP));
    // The default cut lists grow with each read, one entry from either object, whereas an array of
    // user positions replaces the earlier ones.
    QCOMPARE(r.defaultCutList.size(), 2);
}

// Each row is a JSON object placed into both offset lists. A missing or mistyped key gives 0 for
// that one value and the rest of the row is kept.
void TestDeviceRecordJson::scanOffsetMissingKeysReadAsZero_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<float>("speed");
    QTest::addColumn<float>("lineShift");
    QTest::addColumn<float>("startAdjust");
    QTest::newRow("complete") << R"({"Speed":100,"LineShift":0.5,"StartAdjust":-1})" << 100.0f << 0.5f
                              << -1.0f;
    QTest::newRow("no Speed") << R"({"LineShift":0.5,"StartAdjust":-1})" << 0.0f << 0.5f << -1.0f;
    QTest::newRow("no LineShift") << R"({"Speed":100,"StartAdjust":-1})" << 100.0f << 0.0f << -1.0f;
    QTest::newRow("string StartAdjust")
        << R"({"Speed":100,"LineShift":0.5,"StartAdjust":"1"})" << 100.0f << 0.5f << 0.0f;
    // An object with no keys still makes a row, with speed 0; it is not dropped as something that
    // is not an object would be.
    QTest::newRow("empty") << R"({})" << 0.0f << 0.0f << 0.0f;
}

void TestDeviceRecordJson::scanOffsetMissingKeysReadAsZero()
{
    QFETCH(QString, row);
    QFETCH(float, speed);
    QFETCH(float, lineShift);
    QFETCH(float, startAdjust);
    // One call to arg fills both places marked %1. The true in the first list is there to be
    // skipped.
    const QByteArray json =
        QStringLiteral(
            R"({"Name":"GRBL","Type":"Serial","ReverseIntervals":[true,%1],"ReverseIntervals2":[%1]})")
            .arg(row)
            .toUtf8();
    DeviceRecord r;
    QVERIFY(r.ReadJson(ParseJsonObject(json.constData())));
    // Goes over pointers so that the record's own lists are examined without copying them.
    for (const QList<ScanOffset>* list : {&r.reverseIntervals, &r.reverseIntervals2})
    {
        // The first list had two elements and the second had one, yet both must end up with a
        // single row.
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->at(0).speed, speed);
        QCOMPARE(list->at(0).lineShift, lineShift);
        QCOMPARE(list->at(0).startAdjust, startAdjust);
    }
}

QTEST_GUILESS_MAIN(TestDeviceRecordJson)
#include "tst_devicerecordjson.moc"
