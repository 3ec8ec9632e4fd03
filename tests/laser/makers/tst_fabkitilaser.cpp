/*
 * Checks two laser drivers, Protocol_FabKit and Protocol_GRBL_iLaser, by the exact text they
 * produce and by what they make of a machine's replies. Three setups are used: a bare driver whose
 * strings or generated job are read directly, a driver with a recording thread whose queued
 * requests are read back through RequestAt, and a ControllerRig whose fake machine answers
 * realtime bytes with scripted lines. ILaserMachine and CameraInfo build those answers, and
 * Pt100Celsius recomputes the expected temperatures apart from the driver. Each test builds its
 * own driver, while the units setting is global and is set again before every test.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/Protocol_FabKit.h"
#include "laser/makers/Protocol_GRBL_iLaser.h"

#include "support/ControllerRig.h"
#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"
#include "support/GCodePlanFixtures.h"
#include "support/JobReach.h"

#include <QtTest>

#include <cmath>

namespace
{
// Request `n` (from 0) that a driver handed its recording thread.
template <typename Driver> QByteArray RequestAt(WithRecordingThread<Driver>& driver, qsizetype n)
{
    // Stays empty if the request does not turn up within the three seconds, so the caller's
    // comparison fails instead of the test hanging.
    QByteArray text;
    PollFor(
        [&]
        {
            const QList<RecordingThread::Request> r = driver.Recorder()->Requests();
            // Index n exists only once n + 1 requests are recorded; until then the poll goes on.
            if (r.size() <= n)
                return false;
            // A streamed request keeps its text in segments, and only the first is returned; a
            // plain one holds it in `text`.
            text = r[n].stream ? r[n].segments.value(0) : r[n].text;
            return true;
        },
        3000);
    return text;
}

// The temperature a PT100 reading means, from the sensor's divider: the
// ADC counts of a 3.3 V, 12-bit converter, in whole millivolts.
double Pt100Celsius(int counts)
{
    // The integer division drops the fraction before the change to volts: 1241 counts give 4095300
    // / 4096 = 999 mV, so 0.999 V. Dividing in floating point would give 999.8 mV and no longer
    // match the driver's whole millivolts.
    const double volts = (counts * 3300 / 4096) / 1000.0;
    // A PT100 has 100 ohms at 0 °C, so taking 100 off leaves the rise that the next line turns
    // into degrees. 0.999 V gives about 114.5 ohms, a rise of 14.5, or roughly 37.1 °C.
    const double ohms = (volts * 42 + 306) / (3060 - volts * 21) * 1000 - 100;
    return ohms / 0.3908019959926605;
}

FakeController::Options ILaserMachine(const QByteArray& info, const QByteArray& temperatures)
{
    FakeController::Options o;
    // Both replies are captured by copy, since the callback is used after this function has
    // returned.
    o.realtimeReply = [info, temperatures](char c) -> std::optional<QByteArray>
    {
        // The cast matters where char is signed: there c would be negative and never equal the
        // plain integer 0xB2.
        if (c == char(0xB2))
            return info;
        if (c == char(0xB1))
            return temperatures;
        return std::nullopt;
    };
    return o;
}

// Value i is sent as i + 1.5, so each number tells its position: the first is 1.5 and the
// seventeenth 17.5. With 0 the reply carries the versions but no CM entry.
QByteArray CameraInfo(int values)
{
    QByteArray text("INFO:NM:iLaser 4060,HV:2.0,SV:1.3.2");
    for (int i = 0; i < values; ++i)
        text += ",CM:" + QByteArray::number(i + 1) + ".5";
    return text + "\r\n";
}
} // namespace

// A slot ending in _data supplies the rows for the test of the same name, and its column names
// must match the QFETCH names there.
class TestFabKitILaser : public QObject
{
    Q_OBJECT

private slots:
    void init() { GetAppGlobals().units.SetUnits(0); }

    void fabKitTexts()
    {
        // Declared before the driver so that it is destroyed after it; the driver is given a
        // pointer to it.
        FakeConnection link;
        WithRecordingThread<Protocol_FabKit> fabkit;
        fabkit.SetConnection(&link);
        QVERIFY(fabkit.Init());
        QVERIFY(fabkit.FocusZ(0));
        QCOMPARE(RequestAt(fabkit, 0), QByteArray("G28.2Z\nG92 Z0\n"));
        // The first request is left to finish before the next command goes out, which is then
        // expected at index 1.
        QVERIFY(PollFor([&] { return fabkit.request.complete.load(); }, 3000));
        QVERIFY(fabkit.SendGCode("M3", false));
        QCOMPARE(RequestAt(fabkit, 1), QByteArray("M3\n"));
        QCOMPARE(fabkit.AirAssistCommand(true), QByteArray("M106\n"));
        QCOMPARE(fabkit.AirAssistCommand(false), QByteArray("M107\n"));
        QCOMPARE(fabkit.HomeCommand(), QByteArray("$X\nG28.2 XY\n"));
    }

    void fabKitPortFilter_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("no port chosen") << QString();
        QTest::newRow("port chosen") << QStringLiteral("ttyACM2");
    }
    void fabKitPortFilter()
    {
        QFETCH(QString, port);
        Connection_Serial_Async serial;
        serial.targetPort = port;
        serial.baudRate = 57600;
        Protocol_FabKit fabkit;
        fabkit.SetConnection(&serial);
        // Two 16-bit ids share one number, the first in the upper half: 7504 * 65536 + 24597 =
        // 491806741. The filter is the same whether or not a port was chosen.
        QCOMPARE(serial.allowedIds, QList<quint32>{(quint32(7504) << 16) | 24597});
        // SetConnection must leave a baud rate that was set beforehand as it is.
        QCOMPARE(serial.baudRate, 57600);
        QVERIFY(serial.hardwareFlow);
        QVERIFY(serial.dtrOnOpen);
        serial.Close();
    }

    void jobsReachTheirVertices()
    {
        // The fractions .25 and .5 are exact in binary, so the float coordinates bring in no
        // rounding of their own.
        const QList<Point2> path{Point2(5, 5), Point2(15.25f, 5), Point2(15.25f, 12.5f)};
        for (int which = 0; which < 2; ++which)
        {
            GCodePlan plan;
            CutSetting* layer = plan.Layer("C");
            plan.Sub(layer).runBlower = true;
            plan.Path(path, false, layer);
            JobOptions options;
            options.startFrom = StartFrom_CurrentPosition;
            Protocol_FabKit fabkit;
            Protocol_GRBL_iLaser ilaser;
            // The cast gives the conditional a common base type; the two driver classes are
            // otherwise unrelated operands.
            Protocol_GCode& driver = which == 0 ? static_cast<Protocol_GCode&>(fabkit) : ilaser;
            QByteArray job;
            QVERIFY(driver.GenerateCuts(plan.builder, options, job, false));
            // The job starts from the current position, taken as (0, 0), so the vertices are
            // expected at their plan coordinates.
            const GCodeReader reader = ReadMotionLines(job);
            QString why;
            QVERIFY2(ReachesInOrder(reader, path, Point2(0, 0), why), qPrintable(why + "\n" + job));
            // Back where the job began.
            QCOMPARE(reader.x, 0.0);
            QCOMPARE(reader.y, 0.0);
            if (which == 0)
                QVERIFY(job.contains("M106\n"));
        }
    }

    void probeSequence_data()
    {
        QTest::addColumn<QByteArray>("hardware");
        QTest::addColumn<QByteArray>("probe");
        // The head moves aside in X, probes fast, backs off 1 and probes again slowly. G92 then
        // names the contact height -6, so G0Z0 lifts by 6, and the last X move undoes the first.
        QTest::newRow("hardware 2.0")
            << QByteArray("2.0")
            << QByteArray("G21G91G0X40.5\nG38.2Z-85F300\nG0Z1\nG38.2Z-2F20\nG90G92Z-6.00\n"
                          "G0Z0\nG91G0X-40.5\nG90\n");
        QTest::newRow("hardware 1.0")
            << QByteArray("1.0")
            << QByteArray("G21G91G0X48\nG38.2Z-85F300\nG0Z1\nG38.2Z-2F20\nG90G92Z-10.0\n"
                          "G0Z0\nG91G0X-48\nG90\n");
        // An empty version must give the same sequence as 1.0, not that of 2.0.
        QTest::newRow("no information yet") << QByteArray()
                                            << QByteArray("G21G91G0X48\nG38.2Z-85F300\nG0Z1\nG38.2Z-2F20\n"
                                                          "G90G92Z-10.0\nG0Z0\nG91G0X-48\nG90\n");
    }
    void probeSequence()
    {
        QFETCH(QByteArray, hardware);
        QFETCH(QByteArray, probe);
        Protocol_GRBL_iLaser ilaser;
        ilaser.hardwareVersion = hardware;
        QCOMPARE(ilaser.ProbeZCommand(), probe);
    }

    void focusOffsetLoadedOnce()
    {
        DeviceRecord device;
        device.settings.insert("ZFocusOffset", 7.5);
        Protocol_GRBL_iLaser ilaser;
        ilaser.SetDevice(&device);
        ilaser.hardwareVersion = "2.0";
        // Before any refresh the offset is the one that belongs to hardware 2.0, although the
        // device record already holds 7.5.
        QCOMPARE(ilaser.GetZFocusOffset(), 6.0f);
        ilaser.RefreshZFocusOffset();
        QVERIFY(ilaser.ProbeZCommand().contains("G90G92Z-7.50\n"));
        device.settings.insert("ZFocusOffset", 3.0);
        // Once loaded, the offset ignores later changes to the record: it stays 7.5 until a reset
        // lets the next refresh read 3.0.
        ilaser.RefreshZFocusOffset();
        QCOMPARE(ilaser.GetZFocusOffset(), 7.5f);
        ilaser.ResetZFocusOffset();
        ilaser.RefreshZFocusOffset();
        QCOMPARE(ilaser.GetZFocusOffset(), 3.0f);
    }

    void adcMillivolts()
    {
        // Rounded down, not to the nearest: 1241 * 3300 / 4096 is 999.8, and 4095 gives 3299.2.
        QCOMPARE(Protocol_GRBL_iLaser::AdcMillivolts(1241), 999);
        QCOMPARE(Protocol_GRBL_iLaser::AdcMillivolts(4095), 3299);
    }

    void queriesOverSerial()
    {
        ControllerRig<Protocol_GRBL_iLaser> rig;
        QVERIFY(rig.Start(ILaserMachine(CameraInfo(17), "T;ADC:1241,1500,2000,2500\r\n")));
        QVERIFY(rig.WaitUntilReady());

        QVERIFY(rig.driver->QueryDeviceInfo());
        QCOMPARE(rig.driver->machineName, QByteArray("iLaser 4060"));
        QCOMPARE(rig.driver->hardwareVersion, QByteArray("2.0"));
        QCOMPARE(rig.driver->softwareVersion, QByteArray("1.3.2"));
        QCOMPARE(rig.driver->cameraValues.size(), 17);
        QCOMPARE(rig.driver->cameraValues.at(16), 17.5f);
        // The query must leave the thread's polling running again once it is done.
        QVERIFY(!rig.driver->Thread()->pollingSuspended);
        QVERIFY(rig.driver->ProbeZCommand().contains("X40.5"));

        QVERIFY(rig.driver->QueryTemperatures());
        QCOMPARE(rig.driver->adcValues, (QList<qint32>{1241, 1500, 2000, 2500}));
        QCOMPARE(rig.driver->temperatures[0], float(Pt100Celsius(1241)));
        // The channels are not in order: temperature 1 comes from the fourth reading, 2500, and
        // temperature 2 from the third, 2000.
        QCOMPARE(rig.driver->temperatures[1], float(Pt100Celsius(2500)));
        QCOMPARE(rig.driver->temperatures[2], float(Pt100Celsius(2000)));

        QVERIFY(rig.driver->RestoreCameraData());
        QList<double> matrix;
        QVERIFY(rig.device.GetSettingFloatList(QLatin1StringView("cameraMatrix"), matrix));
        // Values 1 and 2 land on the diagonal, 3 and 4 in the last three entries, followed by a
        // fixed 1. Values 5 to 8 become the distortion and the seventeenth the map scale.
        QCOMPARE(matrix, (QList<double>{1.5, 0, 0, 0, 2.5, 0, 3.5, 4.5, 1}));
        QList<double> distortion;
        QVERIFY(rig.device.GetSettingFloatList(QLatin1StringView("distortionMatrix"), distortion));
        QCOMPARE(distortion, (QList<double>{5.5, 6.5, 7.5, 8.5}));
        QCOMPARE(rig.device.settings.value("mapScale").toDouble(), 17.5);
        QCOMPARE(rig.device.settings.value("cameraIsFisheye").toBool(), true);
    }

    // Before an auto-focus the version is asked for once: the probe
    // sequence depends on it.
    void autoFocusAsksForTheVersionOnce()
    {
        ControllerRig<Protocol_GRBL_iLaser> rig;
        QVERIFY(rig.Start(ILaserMachine(CameraInfo(0), "T\r\n")));
        QVERIFY(rig.WaitUntilReady());
        QVERIFY(rig.driver->hardwareVersion.isEmpty());
        rig.driver->PrepareAutoFocus();
        QCOMPARE(rig.driver->hardwareVersion, QByteArray("2.0"));
        QVERIFY(rig.driver->ProbeZCommand().contains("X40.5"));

        // The machine would still answer 2.0, so a version that stays 1.0 shows that the second
        // call did not ask again.
        rig.driver->hardwareVersion = "1.0";
        rig.driver->PrepareAutoFocus();
        QCOMPARE(rig.driver->hardwareVersion, QByteArray("1.0"));
    }

    void shortReplies()
    {
        ControllerRig<Protocol_GRBL_iLaser> rig;
        QVERIFY(rig.Start(ILaserMachine(CameraInfo(16), "T;VOLT:1,2,3,4\r\n")));
        QVERIFY(rig.WaitUntilReady());
        // A marker value: a reply without the ADC tag still counts as a successful query, but must
        // leave the earlier temperatures alone.
        rig.driver->temperatures[0] = 21.0f;
        QVERIFY(rig.driver->QueryTemperatures());
        QVERIFY(rig.driver->adcValues.isEmpty());
        QCOMPARE(rig.driver->temperatures[0], 21.0f);
        // Sixteen values are no calibration: a failure, nothing stored.
        QVERIFY(!rig.driver->RestoreCameraData());
        QVERIFY(!rig.device.settings.contains("cameraMatrix"));
    }

    void writeCameraData()
    {
        FakeConnection link;
        DeviceRecord device;
        device.SetSettingFloatList(QLatin1StringView("cameraMatrix"), {1, 2, 3, 4, 5, 6, 7, 8}); // one short
        device.SetSettingFloatList(QLatin1StringView("distortionMatrix"), {0.1, 0.2, 0.3, 0.4});
        WithRecordingThread<Protocol_GRBL_iLaser> ilaser;
        ilaser.SetDevice(&device);
        ilaser.SetConnection(&link);
        QVERIFY(ilaser.Init());
        QVERIFY(ilaser.WriteCameraData());
        QByteArray expected("SetCameraValue:");
        // With eight of nine entries the matrix is not used and its four places go out as 0, while
        // the complete distortion list is sent at indices 4 to 7. The last value is 1 with no map
        // scale stored.
        const double values[17] = {0, 0, 0, 0, 0.1, 0.2, 0.3, 0.4, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 17; ++i)
        {
            char number[32];
            // The comma goes in front of every value but the first, so the list has no trailing
            // separator.
            std::snprintf(number, sizeof number, "%s%.10f", i ? "," : "", values[i]);
            expected += number;
        }
        QCOMPARE(RequestAt(ilaser, 0), expected + "\n");
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included after
// it.
QTEST_MAIN(TestFabKitILaser)
#include "tst_fabkitilaser.moc"
