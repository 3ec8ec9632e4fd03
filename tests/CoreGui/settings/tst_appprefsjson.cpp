// The preferences' JSON object: writing every field, reading by the
// per-key rules, device lists and the layer settings it carries.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include "support/PrefsFixtures.h"
#include "support/Python.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace
{
// Pins down how AppPrefs writes itself into a JSON object and reads one back, with the devices,
// layer settings, fonts and paths it carries. Many tests build an object with Parse(),
// DeviceObject() or WithDevices(), hand it to FromJson() and inspect the record afterwards; others
// run over the field macros of AppPrefs to reach every saved field. Reading also changes state
// outside the record: the layer tables, the settings clipboards, the current device and the global
// units. The layer tables must therefore exist before the first test, and cleanup() resets device
// and units after each one.
QJsonObject Parse(const char* text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    // qFatal() ends the whole program. A typing error in a literal would otherwise yield an empty
    // object, which FromJson() accepts, and the test would check something else.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", text);
    return doc.object();
}

QJsonObject DeviceObject(const QString& name, const QString& displayName, const QString& guid,
                         const QString& type = QStringLiteral("Serial"))
{
    QJsonObject obj;
    obj.insert(QStringLiteral("Name"), name);
    obj.insert(QStringLiteral("Type"), type);
    obj.insert(QStringLiteral("DisplayName"), displayName);
    // Only a null string leaves the key out; an empty but non-null one is written as an empty
    // GUID.
    if (!guid.isNull())
        obj.insert(QStringLiteral("GUID"), guid);
    return obj;
}

QJsonObject WithDevices(const QJsonArray& devices)
{
    QJsonObject obj;
    obj.insert(QStringLiteral("DeviceList"), devices);
    return obj;
}

// Sets one scalar field by its key; false for an unknown key.
bool SetField(AppPrefs& p, const QString& key, const QVariant& value)
{
// Becomes one comparison per field, with the field's name as the key. A field of a type not
// listed, such as a string list, is recognised and gives true but is not assigned, so this helper
// suits scalar fields only.
#define KW_SET(type, name, initial)                                                                          \
    if (key == QLatin1StringView(#name))                                                                     \
    {                                                                                                        \
        if constexpr (std::is_same_v<type, bool> || std::is_same_v<type, qint32> ||                          \
                      std::is_same_v<type, float> || std::is_same_v<type, QString> ||                        \
                      std::is_same_v<type, QByteArray>)                                                      \
            p.name = value.value<type>();                                                                    \
        return true;                                                                                         \
    }
    // The handle switches live in a list of their own, so both lists are needed to find every key.
    KW_PREFS_SAVED_FIELDS(KW_SET)
    KW_PREFS_HANDLE_FIELDS(KW_SET)
#undef KW_SET
    return false;
}

// Accepts exactly ten ASCII letters or digits, the shape of the GUIDs that the record makes
// itself. The expression is static so that it is compiled once for the many calls in newGuids().
bool IsMadeGuid(const QString& guid)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9]{10}$"));
    return shape.match(guid).hasMatch();
}
} // namespace

class TestAppPrefsJson : public QObject
{
    Q_OBJECT

private slots:
    // The tables are built once for all tests, and FromJson() writes into them. A layer changed by
    // one test is still changed in the next, which is why layerLists() puts the name back.
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }
    // Reading a record applies its units to the global unit settings and a test may leave a
    // current device behind, so both go back to a neutral state after each test and data row.
    void cleanup()
    {
        SetCurrentDevice(nullptr);
        GetAppGlobals().units.SetUnits(0);
    }

    void roundTripKeepsEverySavedField()
    {
        AppPrefs source;
// Change() has to give each field a value other than its default; the loop further down checks
// that it did.
#define KW_CHANGE(type, name, initial) Change(source.name);
        KW_PREFS_SAVED_FIELDS(KW_CHANGE)
        KW_PREFS_HANDLE_FIELDS(KW_CHANGE)
#undef KW_CHANGE
        // The handle switches travel only while they are kept.
        QVERIFY(source.SaveDragHandleStates);
        auto* first = new DeviceRecord;
        first->typeName = QStringLiteral("GRBL");
        first->displayName = QStringLiteral("Shop laser");
        first->guid = QStringLiteral("AbCdEf1234");
        first->connectionKind = DeviceRecord::Connection_TCP;
        auto* second = new DeviceRecord;
        second->typeName = QStringLiteral("Ruida");
        second->guid = QStringLiteral("ZyXwVu9876");
        second->lastDevLibraryPath = QStringLiteral("/lib/ruida.clb");
        // The first device has no library path and the second has one, so both ways of filling
        // lastDevLibraryPath on reading are exercised.
        source.DeviceList = {first, second};

        QJsonObject obj;
        source.ToJson(obj);
        AppPrefs target;
        QVERIFY(target.FromJson(obj));

        const QMap<QString, QVariant> written = SavedFields(source);
        const QMap<QString, QVariant> read = SavedFields(target);
        const AppPrefs fresh;
        const QMap<QString, QVariant> defaults = SavedFields(fresh);
        // Walks the written fields. The two library keys are skipped because reading rearranges
        // them on purpose; they get their own checks below.
        for (auto it = written.cbegin(); it != written.cend(); ++it)
        {
            if (it.key() == QLatin1StringView("LastLibraryPath") ||
                it.key() == QLatin1StringView("MaterialLibraries"))
                continue;
            // A field still at its default would pass the comparison even if it were never written
            // or read, so this has to hold before the next check means anything.
            QVERIFY2(it.value() != defaults.value(it.key()),
                     qPrintable(it.key() + " was not moved off its default"));
            QVERIFY2(read.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        // The old single library path moves into the list, then the
        // device's own path joins it.
        QVERIFY(target.LastLibraryPath.isEmpty());
        const QStringList libraries =
            source.MaterialLibraries + QStringList{source.LastLibraryPath, "/lib/ruida.clb"};
        QCOMPARE(target.MaterialLibraries, libraries);
        QCOMPARE(target.DeviceList.size(), 2);
        QCOMPARE(target.DeviceList.at(0)->displayName, QStringLiteral("Shop laser"));
        QCOMPARE(target.DeviceList.at(0)->guid, QStringLiteral("AbCdEf1234"));
        QCOMPARE(target.DeviceList.at(0)->connectionKind, qint32(DeviceRecord::Connection_TCP));
        QCOMPARE(target.DeviceList.at(1)->guid, QStringLiteral("ZyXwVu9876"));
        QCOMPARE(target.DeviceList.at(1)->lastDevLibraryPath, QStringLiteral("/lib/ruida.clb"));
        // The device without a library path takes the old single one.
        QCOMPARE(target.DeviceList.at(0)->lastDevLibraryPath, source.LastLibraryPath);
        // FromJson() hands the units on to the global settings as well as storing them in the
        // record.
        QCOMPARE(GetAppGlobals().units.system, source.units);
    }

    void writtenFileAsPythonReadsIt()
    {
        AppPrefs p;
        // The length is given explicitly, and the bytes are expected in the file as lower-case
        // hex, two digits each.
        p.WindowState = QByteArray("\xAB\x01\xFF\x10", 4);
        p.units = 1;
        QJsonObject obj;
        p.ToJson(obj);
        const QByteArray text = QJsonDocument(obj).toJson(QJsonDocument::Indented);

        QByteArray out;
        QString error;
        // A second JSON parser reads the text. object_pairs_hook keeps the pairs in file order
        // with any duplicates, which a plain dict would lose, so order and uniqueness of the keys
        // can be checked.
        QVERIFY2(
            RunPython(QStringLiteral(
                          "import json, struct, sys\n"
                          "pairs = json.load(sys.stdin, object_pairs_hook=lambda p: p)\n"
                          "keys = [k for k, v in pairs]\n"
                          "d = dict(pairs)\n"
                          "f32 = lambda x: struct.unpack('<f', struct.pack('<f', x))[0]\n"
                          "print(keys == sorted(keys), keys[-1], len(keys) == len(set(keys)))\n"
                          "print('MaterialLibraries' in d, 'ArtLibraries' in d, 'SerialPortExcludes' in d)\n"
                          "print(d['RecentFiles'] == [], d['WindowState'])\n"
                          "print(d['OutputTolerance'] == f32(0.05), d['OutputTolerance'] != 0.05)\n"
                          "print(type(d['SimpleMode']).__name__, type(d['GridShade']).__name__)\n"),
                      text, out, error),
            qPrintable(error));
        // One entry per print. "units" comes last because capitals sort before small letters.
        // OutputTolerance is a float widened to double, so it equals 0.05 rounded to 32 bits and
        // not the double 0.05. GridShade arrives as int, so it was written without a decimal
        // point.
        QCOMPARE(
            QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            (QStringList{"True units True", "False False False", "True ab01ff10", "True True", "bool int"}));
    }

    void everyFieldIsWritten()
    {
        // A fresh record does not keep its handle switches, yet they are expected in the object
        // too: SaveDragHandleStates matters when reading, not when writing.
        const AppPrefs p;
        QJsonObject obj;
        p.ToJson(obj);
        QStringList missing;
// Collects the names instead of failing at the first, so the comparison below sees all absent keys
// at once, in the order of the field lists.
#define KW_KEY(type, name, initial)                                                                          \
    if (!obj.contains(QLatin1StringView(#name)))                                                             \
        missing.append(QStringLiteral(#name));
        KW_PREFS_SAVED_FIELDS(KW_KEY)
        KW_PREFS_HANDLE_FIELDS(KW_KEY)
#undef KW_KEY
        // Only these three lists are left out while empty.
        QCOMPARE(missing, (QStringList{"MaterialLibraries", "ArtLibraries", "SerialPortExcludes"}));
        // These keys do not come from the field lists, so the macro above cannot cover them.
        for (const char* key :
             {"DeviceList", "CutList", "ToolCutList", "DefaultCutSetting", "DefaultImgSetting"})
            QVERIFY2(obj.contains(QLatin1StringView(key)), key);
    }

    void reading_data()
    {
        QTest::addColumn<QString>("key");
        // An invalid QVariant here means that the field starts at its default; any other value is
        // set before reading, to tell "kept" from "reset".
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("a string where a number belongs")
            << "GridShade" << QVariant() << QByteArray(R"({"GridShade": "200"})") << QVariant(224);
        QTest::newRow("a number where a string belongs")
            << "DefaultFontName" << QVariant() << QByteArray(R"({"DefaultFontName": 12})")
            << QVariant("Arial");
        QTest::newRow("null keeps the value")
            << "GridSpacing" << QVariant(4.0f) << QByteArray(R"({"GridSpacing": null})") << QVariant(4.0f);
        QTest::newRow("59.9 seconds")
            << "AutoSaveSeconds" << QVariant() << QByteArray(R"({"AutoSaveSeconds": 59.9})") << QVariant(59);
        // Fractions are cut towards zero, so -0.5 gives 0, where rounding down would give -1.
        QTest::newRow("-0.5 seconds")
            << "AutoSaveSeconds" << QVariant() << QByteArray(R"({"AutoSaveSeconds": -0.5})") << QVariant(0);
        // Reading does not clamp. The code that uses the value has to cope with it, as
        // GetJobOriginPoint() does by treating such an alignment as centre.
        QTest::newRow("out of range stored as read")
            << "AlignH" << QVariant() << QByteArray(R"({"AlignH": 5})") << QVariant(5);
        QTest::newRow("a float key") << "GridSnap" << QVariant() << QByteArray(R"({"GridSnap": 0.25})")
                                     << QVariant(0.25f);
        // The presence of LoadDefaultLayers decides, not its content: it turns
        // LoadDefaultCutLayers off even where the newer key says true, and the next row shows the
        // same for a value of 0.
        QTest::newRow("legacy key beside the new one")
            << "LoadDefaultCutLayers" << QVariant()
            << QByteArray(R"({"LoadDefaultLayers": true, "LoadDefaultCutLayers": true})") << QVariant(false);
        QTest::newRow("legacy key of any value")
            << "LoadDefaultCutLayers" << QVariant() << QByteArray(R"({"LoadDefaultLayers": 0})")
            << QVariant(false);
        // Null counts as absent, so the default of true survives.
        QTest::newRow("legacy key null") << "LoadDefaultCutLayers" << QVariant()
                                         << QByteArray(R"({"LoadDefaultLayers": null})") << QVariant(true);
        // The file's own SaveDragHandleStates governs the handle keys beside it: with false,
        // ShowMoveHandles keeps its default of true.
        QTest::newRow("handles ignored while not kept")
            << "ShowMoveHandles" << QVariant()
            << QByteArray(R"({"SaveDragHandleStates": false, "ShowMoveHandles": false})") << QVariant(true);
        QTest::newRow("handles taken while kept")
            << "ShowMoveHandles" << QVariant()
            << QByteArray(R"({"SaveDragHandleStates": true, "ShowMoveHandles": false})") << QVariant(false);
        // Without the key in the file the record's present switch decides. It is off in a fresh
        // record, so the false in the file is passed over.
        QTest::newRow("handles kept by the record's own switch")
            << "ShowShearHandles" << QVariant() << QByteArray(R"({"ShowShearHandles": false})")
            << QVariant(true);
        // Unlike an ordinary field, which keeps its value when the key is absent, units go back to
        // 0. LastBarCode_EvalType does the same, and SimpleProjectSetting goes back to true.
        QTest::newRow("missing units") << "units" << QVariant(3) << QByteArray("{}") << QVariant(0);
        QTest::newRow("missing bar-code evaluation")
            << "LastBarCode_EvalType" << QVariant(4) << QByteArray("{}") << QVariant(0);
        QTest::newRow("other bar-code keys keep their value")
            << "LastBarCode_VarOffset" << QVariant(4) << QByteArray("{}") << QVariant(4);
        QTest::newRow("missing simple project setting")
            << "SimpleProjectSetting" << QVariant(false) << QByteArray("{}") << QVariant(true);
        // The explicit length is needed because the first byte is zero; built from the literal
        // alone, the expected array would be empty.
        QTest::newRow("window state from hex")
            << "WindowState" << QVariant() << QByteArray(R"({"WindowState": "00ff7a"})")
            << QVariant(QByteArray("\x00\xff\x7a", 3));
        // A mistyped window state clears the old bytes, while an absent key, as in the next row,
        // leaves them.
        QTest::newRow("window state of another type empties it")
            << "WindowState" << QVariant(QByteArray("ab")) << QByteArray(R"({"WindowState": 5})")
            << QVariant(QByteArray());
        QTest::newRow("window state missing stays")
            << "WindowState" << QVariant(QByteArray("ab")) << QByteArray("{}") << QVariant(QByteArray("ab"));
    }

    void reading()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, before);
        QFETCH(QByteArray, json);
        QFETCH(QVariant, after);
        AppPrefs p;
        // Runs before FromJson(), so that what is checked afterwards is the effect of reading on
        // an existing value.
        if (before.isValid())
            QVERIFY(SetField(p, key, before));
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        QVERIFY(doc.isObject());
        // A mistyped value is no failure: FromJson() gives true for every row and deals with each
        // key separately.
        QVERIFY(p.FromJson(doc.object()));
        QCOMPARE(SavedFields(p).value(key), after);
    }

    void emptyObjectKeepsTheDefaults()
    {
        // Sets a priority that reading must clear: FromJson() leaves -1 on every listed layer even
        // when the object has no CutList.
        for (CutSetting* s : CopyCutSettingList(false) + CopyCutSettingList(true))
            s->priority = 5;
        AppPrefs p;
        // These three start off their defaults to show the different treatments of an absent key:
        // the switch returns to true, the port excludes are emptied and the library list stays.
        p.SimpleProjectSetting = false;
        p.SerialPortExcludes = {QStringLiteral("/dev/ttyS0")};
        p.MaterialLibraries = {QStringLiteral("/a.clb")};
        QVERIFY(p.FromJson(QJsonObject()));
        QVERIFY(p.SimpleProjectSetting);
        QVERIFY(p.SerialPortExcludes.isEmpty());
        // Missing lists other than the excludes stay.
        QCOMPARE(p.MaterialLibraries, QStringList{QStringLiteral("/a.clb")});
        const AppPrefs fresh;
        QMap<QString, QVariant> read = SavedFields(p);
        QMap<QString, QVariant> defaults = SavedFields(fresh);
        // The kept library list would be a difference, so it is taken out of both maps; every
        // other saved field has to equal a fresh record.
        read.remove(QStringLiteral("MaterialLibraries"));
        defaults.remove(QStringLiteral("MaterialLibraries"));
        QCOMPARE(read, defaults);
        int notCleared = 0;
        for (const CutSetting* s : CopyCutSettingList(false) + CopyCutSettingList(true))
            notCleared += s->priority != -1;
        QCOMPARE(notCleared, 0);
    }

    void recentFiles()
    {
        QJsonArray thirty;
        for (int i = 0; i < 30; ++i)
            thirty.append(QStringLiteral("/p/%1.kwrk").arg(i));
        QJsonObject obj;
        obj.insert(QStringLiteral("RecentFiles"), thirty);
        AppPrefs p;
        p.FromJson(obj);
        // The list is capped at 24 entries. The first ones win, so of 0 to 29 the last kept is 23.
        QCOMPARE(p.RecentFiles.size(), 24);
        QCOMPARE(p.RecentFiles.first(), QStringLiteral("/p/0.kwrk"));
        QCOMPARE(p.RecentFiles.last(), QStringLiteral("/p/23.kwrk"));

        // An overlay read over a loaded record appends, without copies of
        // what is listed (letter case aside) and without non-strings.
        AppPrefs q;
        q.FromJson(Parse(R"({"RecentFiles": ["/a.kwrk", "/b.kwrk"]})"));
        q.FromJson(Parse(R"({"RecentFiles": ["/B.kwrk", 7, "/c.kwrk", "/a.kwrk"]})"));
        QCOMPARE(q.RecentFiles, (QStringList{"/a.kwrk", "/b.kwrk", "/c.kwrk"}));
        // A value that is no array leaves the list as it was, so the three entries remain.
        q.FromJson(Parse(R"({"RecentFiles": "not a list"})"));
        QCOMPARE(q.RecentFiles.size(), 3);
    }

    void libraryLists()
    {
        AppPrefs p;
        p.FromJson(Parse(R"({"ArtLibraries": ["/x.art", 3, "/y.art"], "SerialPortExcludes": ["COM3"]})"));
        // Entries that are no strings are dropped one by one without spoiling the rest of the
        // array.
        QCOMPARE(p.ArtLibraries, (QStringList{"/x.art", "/y.art"}));
        QCOMPARE(p.SerialPortExcludes, QStringList{"COM3"});
        // These lists are replaced, not extended as the recent files are: the empty array clears
        // ArtLibraries, and the excludes go because their key is absent.
        p.FromJson(Parse(R"({"ArtLibraries": []})"));
        QVERIFY(p.ArtLibraries.isEmpty());
        QVERIFY(p.SerialPortExcludes.isEmpty());

        // The single path joins the list once; a device path too.
        AppPrefs q;
        // The single path is already listed, so it is not added again but still moves out of
        // LastLibraryPath. The first device adds its own path, and the second, which has none,
        // receives "/m.clb".
        q.FromJson(Parse(R"({"MaterialLibraries": ["/m.clb"], "LastLibraryPath": "/m.clb",
                              "DeviceList": [{"Name": "GRBL", "Type": "Serial", "LastDevLibraryPath": "/d.clb"},
                                             {"Name": "GRBL", "Type": "Serial"}]})"));
        QCOMPARE(q.MaterialLibraries, (QStringList{"/m.clb", "/d.clb"}));
        QVERIFY(q.LastLibraryPath.isEmpty());
        QCOMPARE(q.DeviceList.at(1)->lastDevLibraryPath, QStringLiteral("/m.clb"));
    }

    void deviceGuidsMadeUnique()
    {
        // Five entries give three devices: the number and the entry with an unknown connection
        // type are passed over. The first holder of a GUID keeps it, while the repeated and the
        // absent one are replaced.
        QJsonArray devices{DeviceObject("GRBL", "One", "SameGuid01"),
                           DeviceObject("GRBL", "Two", "SameGuid01"),
                           DeviceObject("GRBL", "Three", QString()), QJsonValue(4),
                           DeviceObject("GRBL", "Bad kind", "Other", "Pigeon")};
        AppPrefs p;
        auto* old = new DeviceRecord;
        p.DeviceList = {old};
        // Makes a device current that the next call replaces, to check that the global does not go
        // on pointing to it.
        SetCurrentDevice(old);
        p.FromJson(WithDevices(devices));
        // The old devices are gone, and the current one with them.
        QVERIFY(!GetCurrentDevice());
        QCOMPARE(p.DeviceList.size(), 3);
        QCOMPARE(p.DeviceList.at(0)->guid, QStringLiteral("SameGuid01"));
        QVERIFY(IsMadeGuid(p.DeviceList.at(1)->guid));
        QVERIFY(IsMadeGuid(p.DeviceList.at(2)->guid));
        QVERIFY(p.DeviceList.at(1)->guid != p.DeviceList.at(2)->guid);
        QCOMPARE(p.DeviceList.at(2)->displayName, QStringLiteral("Three"));

        // A missing or mistyped list leaves the devices alone.
        p.FromJson(Parse(R"({"DeviceList": {}})"));
        QCOMPARE(p.DeviceList.size(), 3);
    }

    void legacyTypeNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("homeOnStartup");
        QTest::newRow("Cohesion3D (GRBL)") << "Cohesion3D (GRBL)"
                                           << "GRBL-LPC" << true;
        // The whole name must match, not its beginning: this longer name and the shorter one in
        // the next row lead to different types.
        QTest::newRow("Carva Laser - HP") << "Carva Laser - HP"
                                          << "Trocen-AWC" << true;
        QTest::newRow("Carva Laser") << "Carva Laser"
                                     << "Ruida" << true;
        QTest::newRow("Smoothie") << "Smoothie"
                                  << "Smoothieware" << true;
        // The one rename that also changes a setting: homing on startup goes off although the
        // stored device asks for it.
        QTest::newRow("Corvane 2 stops homing") << "Corvane 2"
                                                << "Corvane 2 / Core" << false;
        QTest::newRow("case matters") << "carva laser"
                                      << "carva laser" << true;
        QTest::newRow("current names stay") << "GRBL"
                                            << "GRBL" << true;
    }

    void legacyTypeNames()
    {
        QFETCH(QString, stored);
        QFETCH(QString, current);
        QFETCH(bool, homeOnStartup);
        QJsonObject device = DeviceObject(stored, "D", "G");
        // Stored as true in every row, so a false result can only come from the rename.
        device.insert(QStringLiteral("HomeOnStartup"), true);
        const QList<DeviceRecord*> list = ReadDeviceList(QJsonArray{device});
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first()->typeName, current);
        QCOMPARE(list.first()->homeOnStartup, homeOnStartup);
        // The list holds plain pointers and no AppPrefs has taken them over, so the test deletes
        // the devices itself.
        qDeleteAll(list);
    }

    void deviceArrays()
    {
        // A value that is no array gives an empty list instead of an error.
        QVERIFY(ReadDeviceList(QJsonValue(QStringLiteral("x"))).isEmpty());
        QVERIFY(DevicesToJsonArray({}).isEmpty());
        DeviceRecord a;
        a.displayName = QStringLiteral("A");
        // Null pointers in the list are skipped, so two entries give an array of one.
        const QJsonArray array = DevicesToJsonArray({&a, nullptr});
        QCOMPARE(array.size(), 1);
        QCOMPARE(array.at(0).toObject().value(QStringLiteral("DisplayName")).toString(), QStringLiteral("A"));
    }

    void importDeviceList()
    {
        AppPrefs p;
        auto* laser = new DeviceRecord;
        laser->displayName = QStringLiteral("Laser");
        laser->guid = QStringLiteral("Existing01");
        auto* laser1 = new DeviceRecord;
        laser1->displayName = QStringLiteral("Laser (1)");
        laser1->guid = QStringLiteral("Existing02");
        // Two taken names and GUIDs for the import to collide with.
        p.DeviceList = {laser, laser1};

        // Null means that nothing was imported, be it for want of the key or because its array is
        // empty; the existing devices stay in both cases.
        QCOMPARE(p.ImportDeviceList(QJsonObject()), nullptr);
        QCOMPARE(p.ImportDeviceList(WithDevices({})), nullptr);
        QCOMPARE(p.DeviceList.size(), 2);

        // Imported devices are appended and the last one is returned. "Laser" and "Laser (1)" are
        // taken, so the first becomes "Laser (2)", remembers its old name in previousName and gets
        // a new GUID in place of the used one.
        DeviceRecord* added = p.ImportDeviceList(WithDevices(
            {DeviceObject("GRBL", "Laser", "Existing01"), DeviceObject("GRBL", "50%2 off", "New0000001"),
             DeviceObject("GRBL", "50%2 off", "New0000001")}));
        QCOMPARE(p.DeviceList.size(), 5);
        QCOMPARE(added, p.DeviceList.last());
        const DeviceRecord* imported = p.DeviceList.at(2);
        QCOMPARE(imported->displayName, QStringLiteral("Laser (2)"));
        QCOMPARE(imported->previousName, QStringLiteral("Laser"));
        QVERIFY(IsMadeGuid(imported->guid));
        // The %2 in the name must survive. Pasting the name into a pattern like "%1 (%2)" and then
        // filling in the number with a second arg() would turn the renamed copy into "501 off
        // (1)". This first copy has a free name and GUID and keeps both.
        QCOMPARE(p.DeviceList.at(3)->displayName, QStringLiteral("50%2 off"));
        QVERIFY(p.DeviceList.at(3)->previousName.isEmpty());
        QCOMPARE(p.DeviceList.at(3)->guid, QStringLiteral("New0000001"));
        // The second of the same file meets the first.
        QCOMPARE(p.DeviceList.at(4)->displayName, QStringLiteral("50%2 off (1)"));
        QVERIFY(p.DeviceList.at(4)->guid != QStringLiteral("New0000001"));
    }

    void newGuids()
    {
        AppPrefs p;
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i)
        {
            // None of the GUIDs is put into DeviceList here, so the 200 have to differ without a
            // device to compare them with.
            const QString guid = p.NewDeviceGuid();
            QVERIFY2(IsMadeGuid(guid), qPrintable(guid));
            seen.insert(guid);
        }
        QCOMPARE(seen.size(), 200);
    }

    void fontLists()
    {
        AppPrefs p;
        p.FontFavorites = {Font(QStringLiteral("Arial"), 0)};
        // The entries join the list already there, and name plus flags decide what is a repeat.
        // Flags of 2.7 are cut to 2, which makes the next entry a repeat; absent flags count as 0.
        // Letter case matters here, unlike for recent files, so "arial" is added beside "Arial".
        p.FromJson(
            Parse(R"({"FontFavorites": [{"flags": 0, "name": "Arial"}, {"flags": 2.7, "name": "romans"},
                                              {"flags": 2, "name": "romans"}, {"name": "Noflags"}, 5,
                                              {"flags": 0, "name": "arial"}]})"));
        QCOMPARE(Names(p.FontFavorites), (QStringList{"Arial/0", "romans/2", "Noflags/0", "arial/0"}));
    }

    void layerLists()
    {
        AppPrefs p;
        QJsonObject obj;
        p.ToJson(obj);
        const QJsonArray cutList = obj.value(QStringLiteral("CutList")).toArray();
        const QJsonArray toolList = obj.value(QStringLiteral("ToolCutList")).toArray();
        // 30 vector and 30 image layers; the tool layers and the array layer
        // are no cut layers.
        QCOMPARE(cutList.size(), LayerColorCount * 2);
        QCOMPARE(toolList.size(), 2);
        // The tool layers follow directly on the 30 colours, at 30 and 31.
        QCOMPARE(toolList.at(0).toObject().value(QStringLiteral("index")).toInt(), 30);
        QCOMPARE(toolList.at(1).toObject().value(QStringLiteral("index")).toInt(), 31);
        for (const QJsonValue& v : cutList)
            QVERIFY(!v.toObject().contains(QStringLiteral("hide")));

        // Read back into the layer lists by index; the image default keeps
        // the image type whatever the file says.
        const QString before = GetCutSetting(3)->name;
        // The index in the entry, not its place in the array, picks the layer, and the string "x"
        // is passed over. The priority of 4 does not last: reading leaves -1, as the check below
        // expects.
        p.FromJson(Parse(R"({"CutList": [{"type": "Line", "index": 3, "name": "Mine", "priority": 4}, "x"],
                             "DefaultImgSetting": {"type": "Line", "index": 0, "name": "ImgDefault"},
                             "DefaultCutSetting": {"type": "Line", "index": 0, "name": "VecDefault"}})"));
        QCOMPARE(GetCutSetting(3)->name, QStringLiteral("Mine"));
        QCOMPARE(GetCutSetting(3)->priority, -1);
        QCOMPARE(GetSettingsClipboard(true).name, QStringLiteral("ImgDefault"));
        QCOMPARE(GetSettingsClipboard(true).SubLayersConst().first().type, CutType_Image);
        QCOMPARE(GetSettingsClipboard(false).name, QStringLiteral("VecDefault"));
        // The tables outlive this test, so the layer gets its old name back for those that follow.
        GetCutSetting(3)->name = before;
    }

    void typedReaders()
    {
        const QJsonObject obj =
            Parse(R"({"i": 3.9, "f": 0.5, "s": "t", "b": true, "n": null, "big": 1e300})");
        // The starting values differ from what is read, so a reader that gave true without storing
        // anything would show up.
        qint32 i = -1;
        float f = -1.0f;
        QString s = QStringLiteral("keep");
        bool b = false;
        QVERIFY(ReadPrefInt(obj, QLatin1StringView("i"), i));
        QCOMPARE(i, 3);
        QVERIFY(ReadPrefFloat(obj, QLatin1StringView("f"), f));
        QCOMPARE(f, 0.5f);
        QVERIFY(ReadPrefString(obj, QLatin1StringView("s"), s));
        QVERIFY(ReadPrefBool(obj, QLatin1StringView("b"), b));
        QVERIFY(b);
        // A number is no switch for this reader, whereas the device settings take 1 as true. A
        // refused value gives false, as do a null and an absent key, and the checks on s and i
        // show that the variable then keeps what it held.
        QVERIFY(!ReadPrefBool(obj, QLatin1StringView("i"), b));
        QVERIFY(!ReadPrefString(obj, QLatin1StringView("n"), s));
        QCOMPARE(s, QStringLiteral("t"));
        QVERIFY(!ReadPrefInt(obj, QLatin1StringView("missing"), i));
        QCOMPARE(i, 3);
        // Beyond the float range: infinity, not undefined behaviour.
        QVERIFY(ReadPrefFloat(obj, QLatin1StringView("big"), f));
        // 1e300 is far above the largest float, about 3.4e38, yet it counts as read: the result is
        // true and the variable holds infinity.
        QVERIFY(std::isinf(f));
    }
};

QTEST_MAIN(TestAppPrefsJson)
#include "tst_appprefsjson.moc"
