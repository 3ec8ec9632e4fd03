// What the rotary set-ups ask of the drivers: the galvo drivers offer galvo
// X and Y in steps and keep the rotary switch and values in the device
// settings; a driver without external axes has none moving; only the
// custom G-code driver takes its rotary axis from its own profile.

#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_JCZFiber.h"

#include "support/FakeBslCard.h"

#include <QtTest>

#include <memory>

class TestGalvoRotaryQueries : public QObject
{
    Q_OBJECT

    static std::unique_ptr<Protocol_Galvo> Make(const QString& name, FakeBslCard& card)
    {
        if (name == QLatin1String("JCZFiber"))
            return std::make_unique<Protocol_JCZFiber>();
        return std::make_unique<Protocol_BSLFiber>(&card);
    }

private slots:
    void drivers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("JCZ") << QStringLiteral("JCZFiber");
        QTest::newRow("BSL") << QStringLiteral("BSLFiber");
    }

    void galvoAxesInSteps_data() { drivers_data(); }
    void galvoAxesInSteps()
    {
        QFETCH(QString, name);
        FakeBslCard card;
        auto driver = Make(name, card);
        QVERIFY(driver->SupportsRotaryAxis(0));
        QVERIFY(driver->SupportsRotaryAxis(1));
        QVERIFY(!driver->SupportsRotaryAxis(2));
        for (int axis = 0; axis < 5; ++axis)
            QCOMPARE(driver->GetRotaryAxisUnits(axis), 2);
        QVERIFY(!driver->UsesCustomRotaryAxis());
    }

    void rotaryValuesInTheDeviceSettings_data() { drivers_data(); }
    void rotaryValuesInTheDeviceSettings()
    {
        QFETCH(QString, name);
        FakeBslCard card;
        auto driver = Make(name, card);
        bool enabled = true;
        qint32 axis = 7;
        float steps = 1.0f;
        float diameter = 1.0f;
        // Without a device record nothing is read or written.
        QVERIFY(!driver->IsRotaryEnabled(enabled));
        QVERIFY(!driver->SetRotaryEnabled(true));
        QVERIFY(!driver->LoadRotarySettings(enabled, axis, steps, diameter));
        QCOMPARE(axis, 7);
        DeviceRecord device;
        driver->device = &device;
        // An empty record gives the defaults.
        QVERIFY(driver->LoadRotarySettings(enabled, axis, steps, diameter));
        QCOMPARE(enabled, false);
        QCOMPARE(axis, 1);
        QCOMPARE(steps, 360.0f);
        QCOMPARE(diameter, 50.0f);
        QVERIFY(driver->SetRotaryEnabled(true));
        QVERIFY(driver->IsRotaryEnabled(enabled));
        QVERIFY(enabled);
        bool stored = false;
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotaryMode"), stored));
        QVERIFY(stored);
        QVERIFY(driver->SaveRotarySettings(false, 0, 5000.0f, 42.0f));
        QVERIFY(driver->LoadRotarySettings(enabled, axis, steps, diameter));
        QCOMPARE(enabled, false);
        QCOMPARE(axis, 0);
        QCOMPARE(steps, 5000.0f);
        QCOMPARE(diameter, 42.0f);
        // The galvo rotary record reads the same axis and steps.
        GalvoRotarySettings record;
        QVERIFY(driver->LoadGalvoRotarySettings(record));
        QCOMPARE(record.axis, 0);
        QCOMPARE(record.stepsPerUnit, 5000.0f);
        QCOMPARE(record.diameter, 42.0f);
    }

    void externalAxesAndCustomAxis()
    {
        Protocol_Dummy none;
        QVERIFY(none.IsExternalAxisIdle());
        QVERIFY(!none.UsesCustomRotaryAxis());
        Protocol_GRBL grbl;
        QVERIFY(!grbl.UsesCustomRotaryAxis());
        Protocol_GCode_Custom custom;
        QVERIFY(custom.UsesCustomRotaryAxis());
    }
};

QTEST_MAIN(TestGalvoRotaryQueries)
#include "tst_galvorotaryqueries.moc"
