/*
 * Checks a device record in memory: its starting values, the typed getters and setters over its
 * JSON settings object, the sharing of cut settings between copies, and the lookup of scan offsets
 * by speed. Qt Test calls the private slots in turn and first fills a table from the matching
 * _data slot where there is one. The getter tests share one pattern: store a raw JSON value,
 * preset the output, call the getter, then check the returned flag and the output together. Each
 * slot builds its own records, so none depends on an earlier one.
 */
#include "CoreGui/settings/DeviceRecord.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <limits>

namespace
{
// RecordHolding writes under this key and the getter tests read it back, so a refused read in
// those tests comes from the stored value and not from a mismatched name.
constexpr auto kKey = QLatin1StringView("Value");

// An Undefined value stands for "key absent".
DeviceRecord RecordHolding(const QJsonValue& stored)
{
    DeviceRecord record;
    // QJsonObject::insert takes an Undefined value as a request to remove the key, so the absent
    // case is spelled out here instead of leaning on that.
    if (!stored.isUndefined())
        record.settings.insert(kKey, stored);
    return record;
}
} // namespace

// Each X_data slot must add its columns with the same names and types that X later asks for with
// QFETCH; a mismatch shows up only when the test runs.
class TestDeviceRecord : public QObject
{
    Q_OBJECT

private slots:
    void freshRecordDefaults();

    void getIntConverts_data();
    void getIntConverts();
    void getFloatNarrows_data();
    void getFloatNarrows();
    void gettersKeepDefaultOnWrongType_data();
    void gettersKeepDefaultOnWrongType();
    void getFloatList_data();
    void getFloatList();
    void gettersDoNotAddKeys();

    void settersStoreJsonTypes();
    void settersReplaceAnyType();
    void removeSetting();
    void settingMapReads_data();
    void settingMapReads();
    void settingMapReplacesTheWholeValue();

    void isNetworkConnection_data();
    void isNetworkConnection();

    void copiesShareCutSettingLists();

    void reverseInterval_data();
    void reverseInterval();
};

void TestDeviceRecord::freshRecordDefaults()
{
    const DeviceRecord r;
    QCOMPARE(r.displayName, QStringLiteral("unnamed"));
    QVERIFY(r.typeName.isEmpty());
    QCOMPARE(r.connectionKind, qint32(DeviceRecord::Connection_None));
    // The number is pinned as well as the enumerator, because the enumerator alone would still
    // match if its value were changed.
    QCOMPARE(r.connectionKind, 10);
    QCOMPARE(r.width, 0.0f);
    QCOMPARE(r.height, 0.0f);
    QVERIFY(r.homeOnStartup);
    QVERIFY(!r.mirrorX);
    QVERIFY(!r.mirrorY);
    QCOMPARE(r.moveJogSpeed, 100.0f);
    QCOMPARE(r.moveJogZSpeed, 10.0f);
    QCOMPARE(r.moveJogDistance, 10.0f);
    QCOMPARE(r.moveJogZDistance, 10.0f);
    QCOMPARE(r.toolPower, 0.0f);
    QVERIFY(r.moveJogFromOrigin);
    QVERIFY(!r.jogContinuous);
    QVERIFY(r.positionTimerEnable);
    QVERIFY(r.settings.isEmpty());
    QVERIFY(r.defaultCutList.isEmpty());
    QVERIFY(r.userCoords.isEmpty());

    const SavedPosition p;
    QVERIFY(p.name.isEmpty());
    QCOMPARE(p.x, 0.0f);
    QCOMPARE(p.z, 0.0f);
    QVERIFY(!p.includeZ);
}

// The int getter drops the fraction towards zero, so 7.99 gives 7 and -2.9 gives -2 rather than
// -3. Numbers outside the range of a 32-bit int are held at the nearest limit and still count as a
// successful read.
void TestDeviceRecord::getIntConverts_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("expected");

    constexpr int maxInt = std::numeric_limits<qint32>::max();
    constexpr int minInt = std::numeric_limits<qint32>::min();
    QTest::newRow("7.99 truncates") << 7.99 << 7;
    QTest::newRow("-0.5 truncates to 0") << -0.5 << 0;
    QTest::newRow("2.9") << 2.9 << 2;
    QTest::newRow("-2.9") << -2.9 << -2;
    QTest::newRow("integer") << 42.0 << 42;
    QTest::newRow("largest int") << 2147483647.0 << maxInt;
    QTest::newRow("smallest int") << -2147483648.0 << minInt;
    // One more than the largest int, which a double holds exactly, so this row sits right on the
    // edge where clamping starts and must give 2147483647.
    QTest::newRow("just above range") << 2147483648.0 << maxInt;
    QTest::newRow("just below range") << -2147483649.0 << minInt;
    // Casting a double that does not fit into an int is undefined in C++, so the limit has to be
    // applied before the cast.
    QTest::newRow("far above range") << 1e300 << maxInt;
    QTest::newRow("far below range") << -1e300 << minInt;
}

void TestDeviceRecord::getIntConverts()
{
    QFETCH(double, stored);
    QFETCH(int, expected);

    const DeviceRecord record = RecordHolding(stored);
    // No row expects 12345, so a getter that returns true without writing is caught.
    int out = 12345;
    QVERIFY(record.GetSettingInt(kKey, out));
    QCOMPARE(out, expected);
}

// Unlike the int getter, the float getter does not clamp. It follows ordinary rounding to the
// nearest float, and numbers too large for that become an infinity with the read still successful.
void TestDeviceRecord::getFloatNarrows_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<float>("expected");

    constexpr float maxFloat = std::numeric_limits<float>::max();
    constexpr float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("0.1") << 0.1 << 0.1f;
    QTest::newRow("-2.5") << -2.5 << -2.5f;
    QTest::newRow("largest float") << double(maxFloat) << maxFloat;
    // Neighbouring floats at this size are about 2e31 apart. The stored number lies roughly 4.4e30
    // above the largest float, less than half a step, so it rounds back down instead of becoming
    // infinite.
    QTest::newRow("rounds down to the largest") << 3.4028235e38 + 1e30 << maxFloat;
    QTest::newRow("rounds down to the lowest") << -3.4028235e38 - 1e30 << -maxFloat;
    QTest::newRow("beyond float range") << 1e39 << inf;
    QTest::newRow("far beyond float range") << 1e300 << inf;
    QTest::newRow("far below float range") << -1e300 << -inf;
}

void TestDeviceRecord::getFloatNarrows()
{
    QFETCH(double, stored);
    QFETCH(float, expected);

    const DeviceRecord record = RecordHolding(stored);
    float out = 12345.0f;
    QVERIFY(record.GetSettingFloat(kKey, out));
    QCOMPARE(out, expected);
}

// Pairs the getters with the values and keeps the pairs whose JSON type the getter does not
// accept. Of nine values the int, float and bool getters refuse seven each and the string getter
// eight, which with the NaN row makes 30 rows.
void TestDeviceRecord::gettersKeepDefaultOnWrongType_data()
{
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QJsonValue>("stored");

    // JSON has a single number type, so int and float both accept Double and differ only in how
    // they convert it.
    const QList<QPair<const char*, QJsonValue::Type>> getters = {
        {"int", QJsonValue::Double},
        {"float", QJsonValue::Double},
        {"bool", QJsonValue::Bool},
        {"string", QJsonValue::String},
    };
    // These include values that a lenient conversion would let through: 1 and 0 as bools, true as
    // a number, and "5" as an int.
    const QList<QPair<const char*, QJsonValue>> values = {
        {"absent", QJsonValue(QJsonValue::Undefined)},
        {"null", QJsonValue(QJsonValue::Null)},
        {"true", QJsonValue(true)},
        {"false", QJsonValue(false)},
        {"number 1", QJsonValue(1.0)},
        {"number 0", QJsonValue(0.0)},
        {"digit string", QJsonValue(QStringLiteral("5"))},
        {"array", QJsonValue(QJsonArray{1.0, 2.0})},
        {"object", QJsonValue(QJsonObject{{QStringLiteral("a"), 1.0}})},
    };
    for (const auto& [getter, accepted] : getters)
    {
        for (const auto& [name, value] : values)
        {
            if (value.type() != accepted)
                QTest::addRow("%s: %s", getter, name) << QString::fromLatin1(getter) << value;
        }
    }
    // NaN is neither inside nor outside the int range, so clamping cannot place it. The int getter
    // has to refuse it and leave the output as it was.
    QTest::newRow("int: NaN") << QStringLiteral("int")
                              << QJsonValue(std::numeric_limits<double>::quiet_NaN());
}

void TestDeviceRecord::gettersKeepDefaultOnWrongType()
{
    QFETCH(QString, getter);
    QFETCH(QJsonValue, stored);

    const DeviceRecord record = RecordHolding(stored);
    // The branch is picked by the getter's name from the table. The last else takes whatever is
    // left, so a new getter name needs its own branch or it would be tested as a string.
    if (getter == QLatin1String("int"))
    {
        int out = -77;
        QVERIFY(!record.GetSettingInt(kKey, out));
        QCOMPARE(out, -77);
    }
    else if (getter == QLatin1String("float"))
    {
        float out = 3.25f;
        QVERIFY(!record.GetSettingFloat(kKey, out));
        QCOMPARE(out, 3.25f);
    }
    else if (getter == QLatin1String("bool"))
    {
        // Both prior values, so that a stray write of either is seen.
        for (const bool prior : {true, false})
        {
            bool out = prior;
            QVERIFY(!record.GetSettingBool(kKey, out));
            QCOMPARE(out, prior);
        }
    }
    else
    {
        QString out = QStringLiteral("caller default");
        QVERIFY(!record.GetSettingString(kKey, out));
        QCOMPARE(out, QStringLiteral("caller default"));
    }
}

void TestDeviceRecord::getFloatList_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<double>>("expected");

    // Must equal the preset of the output in getFloatList, because the rows for an untouched
    // output compare against it.
    const QList<double> prior{9.0, 9.0, 9.0};
    QTest::newRow("numbers") << QJsonValue(QJsonArray{1.0, 2.5, -3.0}) << true
                             << QList<double>{1.0, 2.5, -3.0};
    // An empty array is a valid list: the read succeeds and the three earlier numbers are gone.
    QTest::newRow("empty array empties the output") << QJsonValue(QJsonArray{}) << true << QList<double>{};
    // Reading stops at the first element that is not a number. The 1.5 before it is kept, the 3.0
    // after it is never reached, and the call returns false, so a caller must not take a changed
    // output as success.
    QTest::newRow("string stops the read")
        << QJsonValue(QJsonArray{1.5, QStringLiteral("x"), 3.0}) << false << QList<double>{1.5};
    // The output is cleared once the value is known to be an array, before any element is looked
    // at. A bad first element therefore leaves an empty list, not the previous one.
    QTest::newRow("first element wrong") << QJsonValue(QJsonArray{true, 2.0}) << false << QList<double>{};
    QTest::newRow("object leaves output")
        << QJsonValue(QJsonObject{{QStringLiteral("a"), 1.0}}) << false << prior;
    QTest::newRow("number leaves output") << QJsonValue(4.0) << false << prior;
    QTest::newRow("absent leaves output") << QJsonValue(QJsonValue::Undefined) << false << prior;
    QTest::newRow("null leaves output") << QJsonValue(QJsonValue::Null) << false << prior;
}

void TestDeviceRecord::getFloatList()
{
    QFETCH(QJsonValue, stored);
    QFETCH(bool, ok);
    QFETCH(QList<double>, expected);

    const DeviceRecord record = RecordHolding(stored);
    QList<double> out{9.0, 9.0, 9.0};
    QCOMPARE(record.GetSettingFloatList(kKey, out), ok);
    QCOMPARE(out, expected);
}

// Looking up a missing key through the non-const QJsonObject::operator[] would create it with a
// Null value. The final check makes sure that no getter leaves such an entry behind, since it
// would then be part of the settings.
void TestDeviceRecord::gettersDoNotAddKeys()
{
    const DeviceRecord record;
    int i = 0;
    float f = 0;
    bool b = false;
    QString s;
    QList<double> list;
    QVERIFY(!record.GetSettingInt(kKey, i));
    QVERIFY(!record.GetSettingFloat(kKey, f));
    QVERIFY(!record.GetSettingBool(kKey, b));
    QVERIFY(!record.GetSettingString(kKey, s));
    QVERIFY(!record.GetSettingFloatList(kKey, list));
    QVERIFY(record.settings.isEmpty());
}

void TestDeviceRecord::settersStoreJsonTypes()
{
    DeviceRecord r;
    r.SetSettingInt(QLatin1StringView("I"), 5);
    r.SetSettingFloat(QLatin1StringView("F"), 0.1f);
    r.SetSettingBool(QLatin1StringView("B"), true);
    r.SetSettingString(QLatin1StringView("S"), QStringLiteral("text"));
    r.SetSettingFloatList(QLatin1StringView("L"), {1.0, 2.5});
    // An empty list is stored as an empty array; it does not remove the key.
    r.SetSettingFloatList(QLatin1StringView("E"), {});

    QCOMPARE(r.settings.value(QLatin1StringView("I")), QJsonValue(5.0));
    // The float is widened without rounding back to a short decimal, so the stored number is 0.1f
    // as a double, about 0.10000000149, and would not equal the double 0.1.
    QCOMPARE(r.settings.value(QLatin1StringView("F")), QJsonValue(double(0.1f)));
    QCOMPARE(r.settings.value(QLatin1StringView("B")), QJsonValue(true));
    QCOMPARE(r.settings.value(QLatin1StringView("S")), QJsonValue(QStringLiteral("text")));
    QCOMPARE(r.settings.value(QLatin1StringView("L")), QJsonValue(QJsonArray{1.0, 2.5}));
    QCOMPARE(r.settings.value(QLatin1StringView("E")), QJsonValue(QJsonArray{}));

    // An integer is a number: the float getter takes it, the bool getter does not.
    float f = -1.0f;
    QVERIFY(r.GetSettingFloat(QLatin1StringView("I"), f));
    QCOMPARE(f, 5.0f);
    // Starts as true so that a getter writing the false of a failed conversion would be noticed.
    bool b = true;
    QVERIFY(!r.GetSettingBool(QLatin1StringView("I"), b));
    QVERIFY(b);

    // Round trips through the typed getters.
    int i = 0;
    QVERIFY(r.GetSettingInt(QLatin1StringView("I"), i));
    QCOMPARE(i, 5);
    // Widening a float to double loses nothing, so narrowing it again gives back the same 0.1f.
    QVERIFY(r.GetSettingFloat(QLatin1StringView("F"), f));
    QCOMPARE(f, 0.1f);
}

void TestDeviceRecord::settersReplaceAnyType()
{
    DeviceRecord r;
    // Puts an array in directly, then overwrites it with a bool, a string and a number under the
    // same key. A setter does not care what type was there before, and the size of 1 at the end
    // shows that nothing was added beside it.
    r.settings.insert(kKey, QJsonArray{1.0, 2.0});
    r.SetSettingBool(kKey, false);
    QCOMPARE(r.settings.value(kKey), QJsonValue(false));
    r.SetSettingString(kKey, QStringLiteral("s"));
    QCOMPARE(r.settings.value(kKey), QJsonValue(QStringLiteral("s")));
    r.SetSettingInt(kKey, -3);
    QCOMPARE(r.settings.value(kKey), QJsonValue(-3.0));
    QCOMPARE(r.settings.size(), 1);
}

void TestDeviceRecord::removeSetting()
{
    DeviceRecord r;
    r.SetSettingInt(QLatin1StringView("Keep"), 1);
    r.SetSettingInt(kKey, 2);
    // QJsonObject is implicitly shared and detaches on change, so this copy stays as it is
    // whatever happens to the record's settings.
    const QJsonObject before = r.settings;

    r.RemoveSetting(QLatin1StringView("Absent"));
    QCOMPARE(r.settings, before);

    r.RemoveSetting(kKey);
    QVERIFY(!r.settings.contains(kKey));
    QVERIFY(r.settings.contains(QLatin1StringView("Keep")));
}

void TestDeviceRecord::isNetworkConnection_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("network");

    // The kinds that count as network connections. The other numbers tested, including -1, 11 and
    // 100, which lie outside 0 to 10, must give false.
    const QList<int> network{2, 3, 4, 7};
    for (int kind : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100})
        QTest::addRow("kind %d", kind) << kind << network.contains(kind);
}

void TestDeviceRecord::isNetworkConnection()
{
    QFETCH(int, kind);
    QFETCH(bool, network);

    DeviceRecord r;
    // The kind is stored as a plain integer, so numbers without an enumerator can be put in and
    // IsNetworkConnection has to cope with them.
    r.connectionKind = kind;
    QCOMPARE(r.IsNetworkConnection(), network);
}

void TestDeviceRecord::copiesShareCutSettingLists()
{
    // A weak pointer observes the setting without keeping it alive, so expired() tells whether the
    // last record has let go of it.
    std::weak_ptr<CutSetting> watch;
    {
        DeviceRecord original;
        auto setting = std::make_shared<CutSetting>();
        setting->name = QStringLiteral("C07");
        watch = setting;
        original.defaultCutList.append(setting);
        // From here on the list entry is the sole owner; a leftover local pointer would keep the
        // setting alive and hide a fault in the lists.
        setting.reset();

        DeviceRecord copy = original;
        // Compares addresses: the copy lists the same object, so editing a setting through one
        // record is visible through the other.
        QCOMPARE(copy.defaultCutList.first().get(), original.defaultCutList.first().get());

        // Neither a copy going away nor the original dropping its entry frees
        // a setting that another record still lists.
        delete new DeviceRecord(copy);
        original.defaultCutList.clear();
        QVERIFY(!watch.expired());
        QCOMPARE(copy.defaultCutList.first()->name, QStringLiteral("C07"));
    }
    // Both records are gone at the end of the block, and the setting must have gone with them.
    QVERIFY(watch.expired());
}

// Lets a list of scan offsets be used as a test column. It has to stand at global scope and ahead
// of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(QList<ScanOffset>)

void TestDeviceRecord::reverseInterval_data()
{
    QTest::addColumn<bool>("compensate");
    QTest::addColumn<QList<ScanOffset>>("rows");
    QTest::addColumn<int>("laser");
    QTest::addColumn<float>("speed");
    QTest::addColumn<float>("lineShift");
    QTest::addColumn<float>("startAdjust");
    const QList<ScanOffset> two{{100, 0.1f, 0.2f}, {200, 0.3f, 0.4f}};
    QTest::newRow("off") << false << two << 0 << 150.0f << 0.0f << 0.0f;
    QTest::newRow("no rows") << true << QList<ScanOffset>{} << 0 << 150.0f << 0.0f << 0.0f;
    // A single row applies at any speed, so 150 gets the values given for 80 unchanged.
    QTest::newRow("one row") << true << QList<ScanOffset>{{80, 0.5f, -0.1f}} << 0 << 150.0f << 0.5f << -0.1f;
    // Speed 150 lies halfway between 100 and 200, so the line shift is 0.1 + 0.5 * 0.2 = 0.2 and
    // the start adjustment 0.2 + 0.5 * 0.2 = 0.3.
    QTest::newRow("between") << true << two << 0 << 150.0f << 0.2f << 0.3f;
    // The line through the two rows goes on past them: 300 is two steps of 100 above the first
    // row, giving 0.1 + 2 * 0.2 = 0.5 and 0.2 + 2 * 0.2 = 0.6.
    QTest::newRow("above: extrapolated") << true << two << 0 << 300.0f << 0.5f << 0.6f;
    QTest::newRow("below: extrapolated") << true << two << 0 << 50.0f << 0.0f << 0.1f;
    // The straight line would give a shift of 0 - 0.5 * 0.3 = -0.15, but a zero in the first row
    // is held at zero below it. The rule works per value: the start adjustment is not zero there
    // and still drops from 0.2 to 0.1.
    QTest::newRow("below: a zero first row stays zero")
        << true << QList<ScanOffset>{{100, 0.0f, 0.2f}, {200, 0.3f, 0.4f}} << 0 << 50.0f << 0.0f << 0.1f;
    // The empty rows go unused here; reverseInterval fills the second laser's table itself.
    QTest::newRow("second laser") << true << QList<ScanOffset>{} << 1 << 150.0f << 0.2f << 0.3f;
    QTest::newRow("unsorted") << true << QList<ScanOffset>{{200, 0.3f, 0.4f}, {100, 0.1f, 0.2f}} << 0
                              << 150.0f << 0.2f << 0.3f;
    // When two rows share a speed, the first one in the list wins, so 0.5 and 0.6 never show.
    QTest::newRow("duplicate speed") << true
                                     << QList<ScanOffset>{{100, 0.1f, 0.2f},
                                                          {100, 0.5f, 0.6f},
                                                          {200, 0.3f, 0.4f}}
                                     << 0 << 100.0f << 0.1f << 0.2f;
    // Two rows at one speed leave no distance to interpolate over, and dividing by it would give
    // an infinity or NaN. The first row's values are expected instead.
    QTest::newRow("one speed twice") << true << QList<ScanOffset>{{100, 0.1f, 0.2f}, {100, 0.5f, 0.6f}} << 0
                                     << 150.0f << 0.1f << 0.2f;
}

void TestDeviceRecord::reverseInterval()
{
    QFETCH(bool, compensate);
    QFETCH(QList<ScanOffset>, rows);
    QFETCH(int, laser);
    QFETCH(float, speed);
    QFETCH(float, lineShift);
    QFETCH(float, startAdjust);
    DeviceRecord device;
    device.reverseIntervalCompensation = compensate;
    device.reverseIntervals = rows;
    // The second laser's table is the first's rows when the row asks for it.
    device.reverseIntervals2 = laser == 1 ? QList<ScanOffset>{{100, 0.1f, 0.2f}, {200, 0.3f, 0.4f}} : rows;
    // Fills the first laser's table with 9.0 as a decoy, so a lookup that picks the wrong table
    // returns 9 and fails.
    if (laser == 1)
        device.reverseIntervals = {{100, 9.0f, 9.0f}};
    const ScanOffset got = DeviceRecord::LookupReverseInterval(&device, speed, laser);
    // The result carries the speed that was asked for, not that of a table row, even when
    // compensation is off.
    QCOMPARE(got.speed, speed);
    QVERIFY(std::isfinite(got.lineShift) && std::isfinite(got.startAdjust));
    // Interpolating in float leaves small rounding errors, and several rows expect 0, where a
    // relative comparison such as QCOMPARE would accept no error at all. Hence a fixed tolerance.
    QVERIFY2(std::fabs(got.lineShift - lineShift) < 1e-5f, qPrintable(QString::number(got.lineShift)));
    QVERIFY2(std::fabs(got.startAdjust - startAdjust) < 1e-5f, qPrintable(QString::number(got.startAdjust)));
    // A null device is allowed and yields no shift.
    const ScanOffset none = DeviceRecord::LookupReverseInterval(nullptr, speed, laser);
    QCOMPARE(none.lineShift, 0.0f);
}

void TestDeviceRecord::settingMapReads_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QVariantMap>("map");
    // Must match the preset of the output in settingMapReads. Values that are not objects leave
    // that map alone, while an empty object replaces it with an empty one.
    const QVariantMap previous{{"kept", 1}};
    QTest::newRow("empty object") << QJsonValue(QJsonObject()) << true << QVariantMap();
    QTest::newRow("a string") << QJsonValue("G1") << false << previous;
    QTest::newRow("an array") << QJsonValue(QJsonArray{1}) << false << previous;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << previous;
    // Members of different types come through in one map, and a nested array arrives as a
    // QVariantList.
    QTest::newRow("mixed members")
        << QJsonValue(QJsonObject{{"home", "$H"}, {"n", 2.5}, {"on", true}, {"list", QJsonArray{1, "a"}}})
        << true << QVariantMap{{"home", "$H"}, {"n", 2.5}, {"on", true}, {"list", QVariantList{1.0, "a"}}};
}

void TestDeviceRecord::settingMapReads()
{
    QFETCH(QJsonValue, stored);
    QFETCH(bool, read);
    QFETCH(QVariantMap, map);
    DeviceRecord record;
    if (!stored.isUndefined())
        record.settings.insert("GCodeBlocks", stored);
    QVariantMap out{{"kept", 1}};
    QCOMPARE(record.GetSettingMap(QLatin1StringView("GCodeBlocks"), out), read);
    QCOMPARE(out, map);
}

void TestDeviceRecord::settingMapReplacesTheWholeValue()
{
    DeviceRecord record;
    // Starts from a value of the wrong type, which SetSettingMap has to replace rather than merge
    // into, without touching the neighbouring key.
    record.settings.insert("GCodeBlocks", "a string");
    record.settings.insert("Other", 4);
    const QVariantMap blocks{{"home", "$H"}, {"move_cut", "G1 [X]{x}"}, {"pause", "!"}};
    record.SetSettingMap(QLatin1StringView("GCodeBlocks"), blocks);
    QVariantMap back;
    QVERIFY(record.GetSettingMap(QLatin1StringView("GCodeBlocks"), back));
    QCOMPARE(back, blocks);
    QCOMPARE(record.settings.value("Other"), QJsonValue(4));

    // A smaller map leaves none of the older keys behind.
    record.SetSettingMap(QLatin1StringView("GCodeBlocks"), {{"pause", "!"}});
    QCOMPARE(record.settings.value("GCodeBlocks").toObject(), (QJsonObject{{"pause", "!"}}));
    // An empty map is stored as an empty object, so the key stays and a later read succeeds. The
    // map read before still holds three entries at this point, which shows that reading clears it.
    record.SetSettingMap(QLatin1StringView("GCodeBlocks"), {});
    QVERIFY(record.settings.value("GCodeBlocks").isObject());
    QVERIFY(record.GetSettingMap(QLatin1StringView("GCodeBlocks"), back));
    QVERIFY(back.isEmpty());
}

// Builds a main function with a QCoreApplication, so no display is needed. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDeviceRecord)
#include "tst_devicerecord.moc"
