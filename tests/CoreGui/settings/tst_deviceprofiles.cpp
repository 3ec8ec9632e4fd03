// Device profile files and the device list storage: the reader's rules,
// the profile import, the removal of unknown device types, the patch read.

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceListJson.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/Python.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Smallest entry the reader accepts. "Name" ends up in typeName, while "Type" is the connection
// kind, and an entry without a known one is dropped. No "GUID" or "HomeOnStartup" is set, so tests
// that need them insert them.
QJsonObject Device(const QString& name, const QString& displayName = QStringLiteral("Laser"))
{
    QJsonObject obj;
    obj.insert(QStringLiteral("Name"), name);
    obj.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    obj.insert(QStringLiteral("DisplayName"), displayName);
    return obj;
}

// Returns a bare heap pointer, so whoever calls it decides who frees it; writtenListsReadByPython
// deletes its own records at the end.
DeviceRecord* Record(const QString& type, const QString& name)
{
    auto* d = new DeviceRecord;
    d->typeName = type;
    d->displayName = name;
    d->connectionKind = DeviceRecord::Connection_Serial;
    return d;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The bytes may sit in QFile's buffer until the destructor closes the file on return, so a
    // caller can open the path at once and find the full content.
    file.write(bytes);
    return path;
}
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for its
// namesake, which then runs once per row.
class TestDeviceProfiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test, so the device types and connection kinds are
    // registered by the time a test reads or filters devices.
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        ConnectionRegistry::RegisterKinds();
    }

    void legacyNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("homeIn");
        QTest::addColumn<bool>("homeOut");
        QTest::newRow("Cohesion3D GRBL") << "Cohesion3D (GRBL)"
                                         << "GRBL-LPC" << true << true;
        QTest::newRow("Carva HP") << "Carva Laser - HP"
                                  << "Trocen-AWC" << true << true;
        // "Carva Laser" is also the start of "Carva Laser - HP", yet the two map to different
        // types, so a prefix match could pick the wrong one.
        QTest::newRow("Carva") << "Carva Laser"
                               << "Ruida" << true << true;
        QTest::newRow("Smoothie") << "Smoothie"
                                  << "Smoothieware" << true << true;
        // Besides the rename, a stored homing flag of true comes back false for this type. The
        // next row shows that this follows the type, not the rename, since there the name is
        // already current.
        QTest::newRow("Corvane 2 stops homing") << "Corvane 2"
                                                << "Corvane 2 / Core" << true << false;
        QTest::newRow("current Corvane name too") << "Corvane 2 / Core"
                                                  << "Corvane 2 / Core" << true << false;
        // A name outside the rename table passes through unchanged. Replacing just the matching
        // start would give "Smoothieware 2" here.
        QTest::newRow("whole-name match only") << "Smoothie 2"
                                               << "Smoothie 2" << true << true;
        // This is the one row that stores false, so it also shows that the flag is read from the
        // entry and not simply set to true.
        QTest::newRow("case matters") << "smoothie"
                                      << "smoothie" << false << false;
    }
    void legacyNames()
    {
        QFETCH(QString, stored);
        QFETCH(QString, current);
        QFETCH(bool, homeIn);
        QFETCH(bool, homeOut);
        QJsonObject obj = Device(stored);
        obj.insert(QStringLiteral("HomeOnStartup"), homeIn);
        const QList<DeviceRecord*> read = ReadDeviceList(QJsonArray{obj});
        // QCOMPARE leaves the test on a mismatch, so first() below is not reached with an empty
        // list.
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->typeName, current);
        QCOMPARE(read.first()->homeOnStartup, homeOut);
        // ReadDeviceList hands its records over to the caller, who has to delete them.
        qDeleteAll(read);
    }

    void skipsWhatIsNoDevice()
    {
        QJsonObject unknownKind = Device(QStringLiteral("GRBL"), QStringLiteral("B"));
        unknownKind.insert(QStringLiteral("Type"), QStringLiteral("Carrier pigeon"));
        QJsonObject noKind = Device(QStringLiteral("GRBL"), QStringLiteral("C"));
        noKind.remove(QStringLiteral("Type"));
        // Bad entries are skipped one by one and do not end the read: D comes after all five of
        // them and must still be found.
        const QJsonArray array{Device(QStringLiteral("GRBL"), QStringLiteral("A")),
                               3,
                               QStringLiteral("x"),
                               unknownKind,
                               noKind,
                               QJsonArray{},
                               Device(QStringLiteral("Ruida"), QStringLiteral("D"))};
        const QList<DeviceRecord*> read = ReadDeviceList(array);
        QStringList names;
        for (const DeviceRecord* d : read)
            names << d->displayName;
        QCOMPARE(names, (QStringList{"A", "D"}));
        qDeleteAll(read);
        // A value that is not an array gives an empty list, even when it is an object.
        QVERIFY(ReadDeviceList(QJsonObject{}).isEmpty());
    }

    void guids_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("kept");
        // An undefined value stands for an absent key; guids() then leaves "GUID" out of the
        // object.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("empty") << QJsonValue(QString()) << false;
        QTest::newRow("a path") << QJsonValue(QStringLiteral("../../x")) << false;
        QTest::newRow("a slash") << QJsonValue(QStringLiteral("ab/cd")) << false;
        QTest::newRow("65 characters") << QJsonValue(QString(65, QLatin1Char('a'))) << false;
        // A number is not turned into the text "17"; it counts as no GUID at all.
        QTest::newRow("not text") << QJsonValue(17) << false;
        QTest::newRow("braced uuid") << QJsonValue(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"))
                                     << true;
        // Together with the 65 character row this pins the length limit: 64 is the longest GUID
        // that is kept.
        QTest::newRow("64 characters") << QJsonValue(QString(64, QLatin1Char('Z'))) << true;
        QTest::newRow("underscore") << QJsonValue(QStringLiteral("a_b")) << true;
    }
    void guids()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, kept);
        QJsonObject obj = Device(QStringLiteral("GRBL"));
        if (!stored.isUndefined())
            obj.insert(QStringLiteral("GUID"), stored);
        const QList<DeviceRecord*> read = ReadDeviceList(QJsonArray{obj});
        QCOMPARE(read.size(), 1);
        // A refused GUID is replaced, and the device itself stays. The new value is not known
        // beforehand, so its form is checked: ten ASCII letters or digits. None of the refused
        // inputs has that form, so a match proves the replacement.
        if (kept)
            QCOMPARE(read.first()->guid, stored.toString());
        else
            QVERIFY2(
                QRegularExpression(QStringLiteral("^[A-Za-z0-9]{10}$")).match(read.first()->guid).hasMatch(),
                qPrintable(read.first()->guid));
        qDeleteAll(read);
    }

    // The reader checks GUIDs one at a time and does not make them unique within a list. Importing
    // a profile is different: importThreeTimesNumbersNames expects a new GUID when the same device
    // comes in again.
    void duplicateValidGuidKept()
    {
        QJsonObject a = Device(QStringLiteral("GRBL"), QStringLiteral("A"));
        QJsonObject b = Device(QStringLiteral("GRBL"), QStringLiteral("B"));
        a.insert(QStringLiteral("GUID"), QStringLiteral("same123"));
        b.insert(QStringLiteral("GUID"), QStringLiteral("same123"));
        const QList<DeviceRecord*> read = ReadDeviceList(QJsonArray{a, b});
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0)->guid, QStringLiteral("same123"));
        QCOMPARE(read.at(1)->guid, QStringLiteral("same123"));
        qDeleteAll(read);
    }

    // Read back by Python's json module: the array form is plain JSON.
    void writtenListsReadByPython()
    {
        QCOMPARE(DevicesToJsonArray({}), QJsonArray());
        // The null in the middle must be left out of the array, not written as a JSON null. Python
        // therefore counts 2 devices, and Ruida directly follows GRBL.
        QList<DeviceRecord*> list{Record(QStringLiteral("GRBL"), QStringLiteral("Shop")), nullptr,
                                  Record(QStringLiteral("Ruida"), QStringLiteral("Big"))};
        for (const QJsonArray& array : {QJsonArray(), DevicesToJsonArray(list)})
        {
            QByteArray out;
            QString error;
            QVERIFY2(
                RunPython(QStringLiteral("import json,sys\nd=json.load(sys.stdin)\n"
                                         "print(len(d), '|'.join(x['DisplayName']+'/'+x['Name']+'/'+x['Type']"
                                         " for x in d))"),
                          QJsonDocument(array).toJson(), out, error),
                qPrintable(error));
            // For the empty array Python prints 0, a space and an empty string; trimmed() cuts
            // that down to "0".
            QCOMPARE(QString::fromUtf8(out).trimmed(),
                     array.isEmpty() ? QStringLiteral("0")
                                     : QStringLiteral("2 Shop/GRBL/Serial|Big/Ruida/Serial"));
        }
        // The null entry does no harm here, because deleting a null pointer does nothing.
        qDeleteAll(list);
    }

    void importEmptyListChangesNothing()
    {
        QTemporaryDir dir;
        AppPrefs prefs;
        prefs.DeviceList.append(Record(QStringLiteral("GRBL"), QStringLiteral("Mine")));
        prefs.DefaultDevice = 0;
        const QString path = WriteFile(dir, "empty.kwdev", R"({"DeviceList": []})");
        // Null means that no device was added. A readable file with an empty list gives the same
        // result as the broken ones in importFailures.
        QCOMPARE(prefs.ImportDeviceProfileFile(path), nullptr);
        QCOMPARE(prefs.DeviceList.size(), 1);
        QCOMPARE(prefs.DeviceList.first()->displayName, QStringLiteral("Mine"));
        QCOMPARE(prefs.DefaultDevice, 0);
    }

    void importThreeTimesNumbersNames()
    {
        QTemporaryDir dir;
        QJsonObject device = Device(QStringLiteral("GRBL"), QStringLiteral("Laser"));
        device.insert(QStringLiteral("GUID"), QStringLiteral("FileGuid01"));
        // The extra "Other" key shows that unrelated content next to "DeviceList" does not stop
        // the import.
        const QString path =
            WriteFile(dir, "laser.kwdev",
                      QJsonDocument(QJsonObject{{"DeviceList", QJsonArray{device}}, {"Other", 1}}).toJson());
        AppPrefs prefs;
        // An index that fits none of the lists built here, so any adjustment of the default during
        // import would show at the end.
        prefs.DefaultDevice = 5;
        QStringList names;
        QStringList previous;
        QSet<QString> guids;
        for (int i = 0; i < 3; ++i)
        {
            DeviceRecord* last = prefs.ImportDeviceProfileFile(path);
            QVERIFY(last);
            // The returned pointer is the record now held in DeviceList, not a copy, so the test
            // must not delete it.
            QCOMPARE(last, prefs.DeviceList.last());
            names << last->displayName;
            previous << last->previousName;
            guids.insert(last->guid);
        }
        // The number is added to the name from the file, not to the last name given: the third
        // import yields "Laser (2)" and not "Laser (1) (1)". previousName holds the name from the
        // file after a rename and stays empty without one.
        QCOMPARE(names, (QStringList{"Laser", "Laser (1)", "Laser (2)"}));
        QCOMPARE(previous, (QStringList{"", "Laser", "Laser"}));
        // The set merges equal values, so a size of 3 means three different GUIDs, one of them the
        // GUID from the file.
        QCOMPARE(guids.size(), 3);
        QVERIFY(guids.contains(QStringLiteral("FileGuid01")));
        QCOMPARE(prefs.DefaultDevice, 5);
    }

    void importFailures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("logged");
        QTest::newRow("broken JSON") << QByteArray(R"({"DeviceList": [ {"Name": )") << true;
        // Empty input is not valid JSON either, but it is expected to fail without the parse
        // message.
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("no DeviceList") << QByteArray(R"({"Devices": []})") << false;
        QTest::newRow("DeviceList no array") << QByteArray(R"({"DeviceList": {}})") << false;
        // The entry would do as a device, but a profile needs an object with "DeviceList" at the
        // top; a bare array is refused.
        QTest::newRow("top level array") << QByteArray(R"([{"Name": "GRBL", "Type": "Serial"}])") << false;
    }
    void importFailures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, logged);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "bad.kwdev", bytes);
        AppPrefs prefs;
        // ignoreMessage also demands the message: the test fails if no debug line with this start
        // and a number at the end arrives.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression(QStringLiteral("^Device profile parse error: .+ \\d+$")));
        // From here on a warning of any text fails the row. The parse error does not trip this, as
        // it is a debug message.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QCOMPARE(prefs.ImportDeviceProfileFile(path), nullptr);
        QVERIFY(prefs.DeviceList.isEmpty());
        QCOMPARE(prefs.ImportDeviceProfileFile(dir.filePath("missing.kwdev")), nullptr);
    }

    // A file above 64 MiB is not read (a sparse file: no disk is used).
    void oversizedProfileUnreadable()
    {
        QTemporaryDir dir;
        const QByteArray head =
            QJsonDocument(QJsonObject{{"DeviceList", QJsonArray{Device("GRBL")}}}).toJson();
        const QString path = WriteFile(dir, "huge.kwdev", head);
        {
            // resize() works by file name without opening the file. The size becomes 67,108,865
            // bytes, one more than the limit.
            QFile file(path);
            QVERIFY(file.resize(64LL * 1024 * 1024 + 1));
        }
        AppPrefs prefs;
        QCOMPARE(prefs.ImportDeviceProfileFile(path), nullptr);
        QVERIFY(prefs.DeviceList.isEmpty());
        // The same device in a file of normal size imports.
        const QString small = WriteFile(dir, "small.kwdev", head);
        QVERIFY(prefs.ImportDeviceProfileFile(small));
    }

    void removeUnknownDevices_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // The list is first, gone, third, null, and index 1 is removed. A default of 2 becomes 1
        // and still means "third"; a default of 1 ends at 0, which is "first".
        QTest::newRow("default on the removed one") << 1 << 0;
        QTest::newRow("default after it moves down") << 2 << 1;
        QTest::newRow("default before it stays") << 0 << 0;
        QTest::newRow("no default stays none") << -1 << -1;
        // An index outside the list is not shifted down, although an entry before it was removed.
        QTest::newRow("out of range stays") << 7 << 7;
    }
    void removeUnknownDevices()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        AppPrefs prefs;
        // The null entry has to go together with the unknown type, since the loop below
        // dereferences what is left.
        prefs.DeviceList = {Record("GRBL", "first"), Record("Nonesuch", "gone"), Record("Ruida", "third"),
                            nullptr};
        prefs.DefaultDevice = before;
        prefs.RemoveUnknownDevices();
        QStringList names;
        for (const DeviceRecord* d : prefs.DeviceList)
            names << d->displayName;
        QCOMPARE(names, (QStringList{"first", "third"}));
        QCOMPARE(prefs.DefaultDevice, after);
    }

    void countUsable()
    {
        AppPrefs prefs;
        QCOMPARE(CountUsableDevices(&prefs), 0);
        prefs.DeviceList = {Record("GRBL", "a"), Record("Nonesuch", "b"), Record("No Machine", "c")};
        // Only "Nonesuch" drops out; "No Machine" counts as usable. Null prefs count as 0 devices.
        QCOMPARE(CountUsableDevices(&prefs), 2);
        QCOMPARE(CountUsableDevices(nullptr), 0);
    }

    // The patch read keeps what the object leaves out; the full read
    // resets the display name and the macros.
    void patchKeepsAbsentKeys()
    {
        DeviceRecord base;
        base.typeName = QStringLiteral("GRBL");
        base.displayName = QStringLiteral("Shop");
        base.macros = {DeviceMacro{QStringLiteral("Go"), QStringLiteral("G0")}};
        base.width = 600;
        base.height = 400;
        base.mirrorX = true;
        base.info = QStringLiteral("10.0.0.1");
        const QJsonObject config{{"Name", "Custom GCode"}, {"HomeOnStartup", false}};

        DeviceRecord patched = base;
        // False does not mean that nothing changed: the values from config are already in the
        // record, as the checks below show.
        QVERIFY(!patched.PatchJson(config)); // no "Type"
        QCOMPARE(patched.typeName, QStringLiteral("Custom GCode"));
        QCOMPARE(patched.displayName, QStringLiteral("Shop"));
        QCOMPARE(patched.macros.size(), 1);
        QCOMPARE(patched.info, QStringLiteral("10.0.0.1"));
        QCOMPARE(patched.homeOnStartup, false);
        // Width, height and mirrorX are exceptions to keeping absent keys: config names none of
        // them, yet 600, 400 and true do not survive.
        QCOMPARE(patched.width, 300.0f);
        QCOMPARE(patched.height, 200.0f);
        QCOMPARE(patched.mirrorX, false);

        DeviceRecord full = base;
        full.ReadJson(config);
        // Without "DisplayName" the full read falls back to the type name, so "Shop" is lost here
        // while the patch read kept it.
        QCOMPARE(full.displayName, QStringLiteral("Custom GCode"));
        QVERIFY(full.macros.isEmpty());

        DeviceRecord split;
        split.profilePath = QStringLiteral("A/B");
        split.SplitProfilePath();
        split.profilePath = QStringLiteral("C");
        // A path without a slash sets just the first part. The second keeps "B" from the earlier
        // split, so a reused record can carry an old second part.
        split.SplitProfilePath();
        QCOMPARE(split.profileFirstPart, QStringLiteral("C"));
        QCOMPARE(split.profileSecondPart, QStringLiteral("B"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceProfiles)
#include "tst_deviceprofiles.moc"
