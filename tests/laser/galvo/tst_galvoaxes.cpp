/*
 * Checks how the galvo drivers move rotary and external-axis settings between plain structs and
 * the JSON settings of a DeviceRecord. Loading rotary settings fills gaps with defaults, while
 * loading an external axis leaves the caller's values where a key is missing. The tests for an
 * empty and for an absent device run once per driver; the others use one driver directly.
 */
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_JCZFiber.h"

#include "support/FakeBslCard.h"
#include "support/TestSupport.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace
{
// The BSL driver is handed the card's address, so callers declare the card before the driver and
// it is destroyed after it.
std::unique_ptr<Protocol_Galvo> MakeDriver(const QString& name, FakeBslCard& card)
{
    if (name == "JCZFiber")
        return std::make_unique<Protocol_JCZFiber>();
    return std::make_unique<Protocol_BSLFiber>(&card);
}
} // namespace

// The rotary and external-axis set-ups both galvo drivers keep in the
// device settings.
class TestGalvoAxes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run slots ending in _data as tests. The data functions below call this one
    // to share its rows.
    void init_data()
    {
        QTest::addColumn<QString>("driverName");
        QTest::newRow("JCZ") << "JCZFiber";
        QTest::newRow("BSL") << "BSLFiber";
    }

    void emptyDeviceGivesTheRotaryDefaults_data() { init_data(); }
    void emptyDeviceGivesTheRotaryDefaults()
    {
        QFETCH(QString, driverName);
        FakeBslCard card;
        DeviceRecord device;
        auto driver = MakeDriver(driverName, card);
        driver->device = &device;
        // The fields set here differ from the defaults, so the checks show that loading overwrites
        // them and does not just leave them alone.
        GalvoRotarySettings r;
        r.axis = 3;
        r.stepsPerUnit = 1;
        r.splitSize = 99;
        r.homeTimeout = 77;
        r.Enabled = true;
        QVERIFY(driver->LoadGalvoRotarySettings(r));
        QCOMPARE(r.axis, 0);
        QCOMPARE(r.stepsPerUnit, 5000.0f);
        QCOMPARE(r.minSpeed, 500);
        QCOMPARE(r.maxSpeed, 3000);
        QCOMPARE(r.accelTimeMs, 100);
        QCOMPARE(r.returnSpeed, 3000);
        QCOMPARE(r.homeSpeed, 500);
        QCOMPARE(r.homeTimeout, 10);
        QVERIFY(r.isRotary);
        QVERIFY(!r.reverseDirection);
        QVERIFY(r.doReturn);
        QVERIFY(!r.doHome);
        QCOMPARE(r.diameter, 50.0f);
        QCOMPARE(r.objDiameter, 50.0f);
        QVERIFY(r.isChuck);
        QVERIFY(!r.splitByShape);
        QVERIFY(!r.runWholeSlice);
        QCOMPARE(r.splitSize, 5.0f);
        QCOMPARE(r.splitOverlap, 0.1f);
        QCOMPARE(r.maxShapeSize, 20.0f);
        QCOMPARE(r.outputCenter, -1.0f);
        // Not part of the device settings.
        QVERIFY(r.Enabled);
    }

    void keysOfAnotherTypeAreIgnored()
    {
        DeviceRecord device;
        // Nothing is converted between JSON types: the text "2000" does not count as a number, nor
        // 0 as a bool, so both fields get their defaults. The two keys of the right type are still
        // read.
        device.settings = ParseJsonObject(R"({"rotarySteps": "2000", "rotaryAxis": 2, "rotaryIsChuck": 0,
                                              "rotaryDiameter": 80.5})");
        FakeBslCard card;
        Protocol_BSLFiber driver(&card);
        driver.device = &device;
        GalvoRotarySettings r;
        QVERIFY(driver.LoadGalvoRotarySettings(r));
        QCOMPARE(r.stepsPerUnit, 5000.0f);
        QVERIFY(r.isChuck);
        QCOMPARE(r.axis, 2);
        QCOMPARE(r.diameter, 80.5f);
    }

    void rotaryRoundTrip()
    {
        DeviceRecord device;
        Protocol_JCZFiber driver;
        driver.device = &device;
        // The 17 fields set in this first block all differ from their defaults, so one that was
        // not stored would come back changed and fail the comparison.
        GalvoRotarySettings saved;
        saved.axis = 1;
        saved.stepsPerUnit = 3200;
        saved.minSpeed = 100;
        saved.maxSpeed = 900;
        saved.accelTimeMs = 40;
        saved.returnSpeed = 700;
        saved.reverseDirection = true;
        saved.doReturn = false;
        saved.diameter = 60;
        saved.objDiameter = 30;
        saved.isChuck = false;
        saved.splitByShape = true;
        saved.runWholeSlice = true;
        saved.splitSize = 8;
        saved.splitOverlap = 0.25f;
        saved.maxShapeSize = 12;
        saved.outputCenter = 4;
        // Not saved: these come back as their defaults.
        saved.homeSpeed = 1;
        saved.homeTimeout = 2;
        saved.isRotary = false;
        saved.doHome = true;
        QVERIFY(driver.SaveGalvoRotarySettings(saved));
        // One key for each stored field; the four fields set last add none.
        QCOMPARE(device.settings.size(), 17);
        QCOMPARE(device.settings.value("rotarySteps").toDouble(), 3200.0);
        QCOMPARE(device.settings.value("rotaryReturnToStart").toBool(), false);
        GalvoRotarySettings loaded;
        QVERIFY(driver.LoadGalvoRotarySettings(loaded));
        GalvoRotarySettings expected = saved;
        expected.homeSpeed = 500;
        expected.homeTimeout = 10;
        expected.isRotary = true;
        expected.doHome = false;
        QVERIFY(loaded == expected);
    }

    void externalAxesByIndex()
    {
        DeviceRecord device;
        // The index is part of the key, as in external1_Axis. The external0 entry is there to show
        // that loading axis 1 does not pick up the 9.
        device.settings = ParseJsonObject(R"({"external1_Axis": 3, "external1_Steps": 250.5,
                                              "external1_HomeTimeout": 30, "external1_IsRotary": false,
                                              "external1_DoHome": true, "external0_Axis": 9})");
        FakeBslCard card;
        Protocol_BSLFiber driver(&card);
        driver.device = &device;
        GalvoAxisSettings a;
        a.minSpeed = 42; // no defaults: missing keys keep the caller's values
        QVERIFY(driver.LoadExternalAxisSettings(a, 1));
        QCOMPARE(a.axis, 3);
        QCOMPARE(a.stepsPerUnit, 250.5f);
        QCOMPARE(a.homeTimeout, 30);
        QVERIFY(!a.isRotary);
        QVERIFY(a.doHome);
        QCOMPARE(a.minSpeed, 42);

        GalvoAxisSettings untouched;
        untouched.axis = 5;
        const GalvoAxisSettings before = untouched;
        // Only 0 and 1 are taken as index in this test; 2 and -1 are refused, and the struct stays
        // as it was.
        QVERIFY(!driver.LoadExternalAxisSettings(untouched, 2));
        QVERIFY(!driver.SaveExternalAxisSettings(untouched, -1));
        QVERIFY(untouched == before);

        a.reverseDirection = true;
        // Saving under index 0 replaces the 9 stored there with axis 3, which the comparison of
        // back with a confirms.
        QVERIFY(driver.SaveExternalAxisSettings(a, 0));
        GalvoAxisSettings back;
        QVERIFY(driver.LoadExternalAxisSettings(back, 0));
        QVERIFY(back == a);
        QCOMPARE(device.settings.value("external0_Reverse").toBool(), true);
        QCOMPARE(device.settings.value("external0_MinSpeed").toInt(), 42);
    }

    void withoutADeviceNothingIsRead_data() { init_data(); }
    void withoutADeviceNothingIsRead()
    {
        QFETCH(QString, driverName);
        FakeBslCard card;
        // The driver's device is left unset. Load and save then return false, and the axis of 4
        // set below survives.
        auto driver = MakeDriver(driverName, card);
        GalvoRotarySettings r;
        r.axis = 4;
        GalvoAxisSettings a;
        QVERIFY(!driver->LoadGalvoRotarySettings(r));
        QVERIFY(!driver->SaveGalvoRotarySettings(r));
        QVERIFY(!driver->LoadExternalAxisSettings(a, 0));
        QVERIFY(!driver->SaveExternalAxisSettings(a, 0));
        QCOMPARE(r.axis, 4);
    }
};

QTEST_GUILESS_MAIN(TestGalvoAxes)
#include "tst_galvoaxes.moc"
