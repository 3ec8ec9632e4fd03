// The serial link in the job-time estimate of every G-code driver that runs
// over a serial port: a driver that asks for a baud rate streams the job at
// that rate, 10 bits a byte, and its estimate waits for the lines; one whose
// port runs at the USB's speed whatever the rate (no baud rate asked) keeps
// the estimate of the motion alone. The job is a spiral of short moves on a
// head fast enough that any serial rate holds it up.

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/VendorDrivers.h"

#include "support/FakeConnection.h"
#include "support/GCodeReader.h"
#include "support/PlanJob.h"

#include <QtTest>

#include <memory>

namespace
{
// The device types whose default connection is a serial port or that offer
// one, with a G-code driver; whether each asks for a baud rate.
struct DriverRow
{
    const char* type;
    bool usesBaudRate;
};

constexpr DriverRow kRows[] = {
    {"CanCam", true},
    {"Custom GCode", true},
    {"Gerbil-STM", false},
    {"GRBL", true},
    {"GRBL-LPC", false},
    {"GRBL-M3 (1.1e or earlier)", true},
    {"Marlin", true},
    {"Smoothieware", false},
    {"SnapMaker", true},
    // The vendor drivers answer as the family class they derive from,
    // except the iLaser, whose dialogs offer no baud rate.
    {"Corvane 1 A3", true},
    {"Corvane 1 A4", true},
    {"Corvane 2 / Core", true},
    {"Corvane Pro", true},
    {"FabKit", true},
    {"iLaser", false},
    {"xTool", true},
};

void RegisterDrivers()
{
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterVendorDrivers();
}

// A head at 500 mm/s that corners and speeds up at once: the spiral's
// 95 mm take about 0.2 s of motion.
void FastHead(DeviceRecord& device)
{
    for (const char* key : {"Sim_MaxSpeedX", "Sim_MaxSpeedY", "Sim_RapidSpeed"})
        device.SetSettingFloat(QLatin1StringView(key), 500.0f);
    for (const char* key : {"Sim_MaxAccelX", "Sim_MaxAccelY", "Sim_ScanAccelX", "Sim_ScanAccelY"})
        device.SetSettingFloat(QLatin1StringView(key), 100000.0f);
    device.SetSettingFloat(QLatin1StringView("Sim_CornerTolerance"), 0.05f);
}


QStringList& TableRows()
{
    static QStringList rows;
    return rows;
}
} // namespace

class TestGCodeStreamLink : public QObject
{
    Q_OBJECT

private slots:
    void linkFollowsTheBaudRate_data();
    void linkFollowsTheBaudRate();
    void everySerialGCodeTypeHasARow();
    void cleanupTestCase();
};

void TestGCodeStreamLink::linkFollowsTheBaudRate_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("usesBaudRate");
    for (const DriverRow& row : kRows)
        QTest::newRow(row.type) << QString::fromLatin1(row.type) << row.usesBaudRate;
}

void TestGCodeStreamLink::linkFollowsTheBaudRate()
{
    QFETCH(QString, type);
    QFETCH(bool, usesBaudRate);
    RegisterDrivers();
    DeviceRecord device;
    device.typeName = type;
    FastHead(device);
    IdleSerial port;
    // Goes before the device and the port it holds.
    std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(type));
    QVERIFY(driver);
    QVERIFY(driver->IsGCodeDriver());
    driver->SetDevice(&device);
    driver->LoadSettings();
    driver->SetConnection(&port);
    QCOMPARE(driver->UsesBaudRate(), usesBaudRate);

    PlanJob job;
    CutSetting* layer = job.Layer(1);
    layer->SubLayers().first().speed = 500.0f;
    job.Add(MakePolyline(SpiralPoints(), false, layer));
    job.Build(Point2(0, 0), driver.get());
    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    QByteArray text;
    QVERIFY(driver->GenerateCuts(job.builder, options, text, false));

    MotionSimulator streamed;
    streamed.LoadJob(&job.builder, &device, driver.get(), options, Point2(0, 0), text);
    const double estimate = streamed.Run();
    MotionSimulator motionOnly;
    motionOnly.LoadJob(&job.builder, &device, driver.get(), options, Point2(0, 0), QByteArray());
    const double motion = motionOnly.Run();
    // The port at the rate the driver set it to, 10 bits a byte.
    const double wire = double(SentBytes(text)) * 10.0 / double(port.baudRate);
    const bool linked = estimate > motion;
    TableRows().append(QString::asprintf("%-28s UsesBaudRate %-5s port %7d  link %-3s  estimate %7.3f s  "
                                         "motion %6.3f s  bytes %7.3f s",
                                         qPrintable(type), usesBaudRate ? "true" : "false", port.baudRate,
                                         linked ? "yes" : "no", estimate, motion, wire));
    // The head alone would be done well before the bytes are through.
    QVERIFY2(motion < 0.8 * wire,
             qPrintable(QStringLiteral("motion %1 s, bytes %2 s").arg(motion).arg(wire)));
    if (usesBaudRate)
    {
        // The last moves cannot run before their lines are in; only the
        // lines before the first move are on the wire ahead of the clock.
        QVERIFY2(estimate > 0.9 * wire,
                 qPrintable(QStringLiteral("estimate %1 s, bytes %2 s").arg(estimate).arg(wire)));
    }
    else
    {
        QCOMPARE(estimate, motion);
    }
}

// A new serial G-code device type gets a row above.
void TestGCodeStreamLink::everySerialGCodeTypeHasARow()
{
    RegisterDrivers();
    QStringList listed;
    for (const DriverRow& row : kRows)
        listed.append(QString::fromLatin1(row.type));
    QStringList serialGCode;
    for (ProtocolDescriptor* d = ProtocolDescriptor::First(); d; d = d->Next())
    {
        if (!d->connectionKinds.contains(DeviceRecord::Connection_Serial))
            continue;
        std::unique_ptr<Protocol> driver(d->factory ? d->factory() : nullptr);
        if (driver && driver->IsGCodeDriver())
            serialGCode.append(d->name);
    }
    listed.sort();
    serialGCode.sort();
    QCOMPARE(serialGCode, listed);
}

void TestGCodeStreamLink::cleanupTestCase()
{
    for (const QString& row : std::as_const(TableRows()))
        std::printf("%s\n", qPrintable(row));
}

QTEST_MAIN(TestGCodeStreamLink)
#include "tst_gcodestreamlink.moc"
