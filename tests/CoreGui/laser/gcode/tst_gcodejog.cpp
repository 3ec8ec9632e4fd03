/*
 * Checks the exact text that the GRBL, Marlin and custom G-code drivers hand over for a jog, and
 * when they refuse one. A Rig joins a device, a fake connection and a driver whose thread records
 * its requests. The tables write a jog as a short string, RunJog turns it into the driver call,
 * and Rig::Sent returns the recorded texts for comparison. Display units are global, so a row sets
 * them before its rig is built. Speeds go in as mm per second and come out as feed per minute: 10
 * becomes F600.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"

#include <QtTest>

#include <functional>

namespace
{
// A connected driver on a recording thread, its settings from `settings`
// (the device also current, as the main window keeps it).
template <typename Driver> struct Rig
{
    // Settings, flavor, device and connection are all in place before Init() runs. A flavor given
    // here replaces any GCodeFlavor in the settings, since QJsonObject::insert overwrites.
    explicit Rig(const QJsonObject& settings = {}, const char* flavor = nullptr)
    {
        device.width = 400;
        device.height = 300;
        device.settings = settings;
        if (flavor)
            device.settings.insert("GCodeFlavor", flavor);
        SetCurrentDevice(&device);
        driver.SetDevice(&device);
        driver.SetConnection(&link);
        init = driver.Init();
    }
    // Cleared before the members go, so the global pointer isn't left on a dead record.
    ~Rig() { SetCurrentDevice(nullptr); }

    // The texts the thread was handed, stream segments joined.
    QList<QByteArray> Sent(int count)
    {
        RecordingThread* thread = driver.Recorder();
        // Waits about two seconds at most, then returns whatever has arrived. A missing request
        // thus ends in a failed comparison and not in a hang.
        for (int i = 0; i < 2000 && thread->Requests().size() < count; ++i)
            QThread::msleep(1);
        QList<QByteArray> texts;
        for (const RecordingThread::Request& r : thread->Requests())
            texts.append(r.stream ? r.segments.join() : r.text);
        return texts;
    }

    // Members are destroyed in reverse order, so the driver goes first, while the device and
    // connection it was given still exist.
    DeviceRecord device;
    FakeConnection link;
    WithRecordingThread<Driver> driver;
    bool init = false;
};
// "XY x y speed power type", "Z z speed power type", "A a speed power type"
// or "XYZ x y z xySpeed zSpeed power type".
bool RunJog(Protocol& d, const QString& jog)
{
    // Numbers are read by position with no check on their count, so a row has to give five for XY,
    // four for Z or A and seven for XYZ. The last is the position type: 0 relative, 1 machine, 2
    // work.
    QList<float> v;
    const QStringList parts = jog.split(' ');
    for (qsizetype i = 1; i < parts.size(); ++i)
        v.append(parts[i].toFloat());
    if (parts[0] == "XY")
        return d.JogXY(v[0], v[1], v[2], v[3], qint32(v[4]));
    if (parts[0] == "Z")
        return d.JogZ(v[0], v[1], v[2], qint32(v[3]));
    if (parts[0] == "A")
        return d.JogA(v[0], v[1], v[2], qint32(v[3]));
    return d.JogXYZ(v[0], v[1], v[2], v[3], v[4], v[5], qint32(v[6]));
}
} // namespace

class TestGCodeJog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each data row, so units switched by one row don't reach the next.
    void init() { GetAppGlobals().units.SetUnits(0); }
    void cleanupTestCase() { GetAppGlobals().units.SetUnits(0); }

    // Units 0 and 1 print metric here and 2 prints inches, except for the A axis. Outside the $J
    // rows, speed 0 gives a rapid G0 and a higher speed a G1 with its F word.
    void grblTexts_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("jog");
        QTest::addColumn<QByteArray>("text");
        const QJsonObject none;
        const QJsonObject noG53{{"SupportsG53", false}};
        const QJsonObject jCommand{{"EnableGrblJCommand", true}};
        QTest::newRow("relative rapid")
            << 0 << none << "XY 10 0 0 0 0" << QByteArray("G21 \nG91\nG0  X10 Y0\nM2\n");
        // G53 holds only for the line it stands on, so it is written on the move itself, while G54
        // in the work rows stays in force.
        QTest::newRow("machine") << 0 << none << "XY 5 6 0 0 1"
                                 << QByteArray("G21 \nG90\nG53G0  X5 Y6\nG90\nM2\n");
        QTest::newRow("machine without G53")
            << 0 << noG53 << "XY 5 6 0 0 1" << QByteArray("G21 \nG90\nG0  X5 Y6\nG90\nM2\n");
        // Power 20 becomes S200. A power above 0 also adds the M3 and G1 lines after M2; the next
        // row moves at a speed with power 0 and ends at M2.
        QTest::newRow("work, cutting") << 0 << none << "XY 5 6 10 20 2"
                                       << QByteArray("G21 \nG54\nG90\nG1  X5 Y6 F600 S200\nM2\n"
                                                     "M3\nG1 F100 S200\n");
        // Distance and feed are both converted: 25.4 mm is X1, and 10 * 60 / 25.4 is F23.622.
        QTest::newRow("inches") << 2 << none << "XY 25.4 0 10 0 0"
                                << QByteArray("G20 \nG91\nG1  X1 Y0 F23.622 S0\nM2\n");
        // A $J line carries its own distance mode and units, which Grbl applies to that jog alone,
        // so no mode lines stand before it and no G90 or M2 after it.
        QTest::newRow("jog command, machine")
            << 0 << jCommand << "XY 5 6 10 0 1" << QByteArray("$J=G53G90G21  X5 Y6 F600");
        QTest::newRow("jog command, relative")
            << 0 << jCommand << "XY 5 6 10 0 0" << QByteArray("$J=G91G21  X5 Y6 F600");
        QTest::newRow("jog command Z") << 0 << jCommand << "Z 2 5 0 0" << QByteArray("$J=G91G21  Z2 F300");
        QTest::newRow("jog command A")
            << 0 << jCommand << "A 45 5 0 2" << QByteArray("$J=G53G90G21  Z0 A45 F300");
        QTest::newRow("Z relative") << 0 << none << "Z 2 5 0 0"
                                    << QByteArray("G21 \nG91\nG1 Z 2F300 S0\nG90\nM2\n");
        // NegativeZ flips the sign, so a jog to 2 is written as -2.
        QTest::newRow("Z negative") << 0 << QJsonObject{{"NegativeZ", true}} << "Z 2 0 0 2"
                                    << QByteArray("G21 \nG90\nG54G0 Z -2\nG90\nM2\n");
        // An A jog is metric whatever the display: the axis moves by the
        // value as typed.
        QTest::newRow("A in mm") << 0 << none << "A 90 0 0 0" << QByteArray("G21 G91 G0  A90\nG90\nM2\n");
        QTest::newRow("A in inches") << 2 << none << "A 90 0 0 0" << QByteArray("G21 G91 G0  A90\nG90\nM2\n");
        // The feed stays metric too: 1 * 60 is F60, where a conversion to inches would give 2.362.
        QTest::newRow("A with a speed, inches")
            << 2 << none << "A 90 1 0 1" << QByteArray("G21 G53G90 G1  A90F60 S0\nG90\nM2\n");
        // The Z feed follows the rule of the XY feed in every display.
        QTest::newRow("XYZ, mm per minute display")
            << 1 << none << "XYZ 10 0 2 10 5 0 1"
            << QByteArray("G21 G90\nG53G1  X10 Y0 F600\nG53G1  Z2 F300\n"
                          "G90\nM2\n");
        QTest::newRow("XYZ work") << 0 << none << "XYZ 1 2 3 0 0 0 2"
                                  << QByteArray("G21 G54\nG90\nG0  X1 Y2\nG0  Z3\nG90\nM2\n");
    }

    void grblTexts()
    {
        QFETCH(int, units);
        QFETCH(QJsonObject, settings);
        QFETCH(QString, jog);
        QFETCH(QByteArray, text);
        GetAppGlobals().units.SetUnits(units);
        Rig<Protocol_GRBL> rig(settings);
        QVERIFY(rig.init);
        QVERIFY(RunJog(rig.driver, jog));
        QCOMPARE(rig.Sent(1), QList<QByteArray>{text});
    }

    // The setting alone isn't enough: the M3 dialect has it switched on and still writes plain
    // G-code.
    void jogCommandNeedsTheDialect()
    {
        Rig<Protocol_GRBL_M3> m3({{"EnableGrblJCommand", true}});
        QVERIFY(m3.driver.JogXY(1, 2, 0, 0, 0));
        QCOMPARE(m3.Sent(1), QList<QByteArray>{"G21 \nG91\nG0  X1 Y2\nM2\n"});

        // A rapid jog command takes the controller's maximum rate.
        Rig<Protocol_GRBL> grbl({{"EnableGrblJCommand", true}});
        // Grbl wants an F word in every $J line, so speed 0, a plain G0 elsewhere, has to be
        // filled in from a firmware setting.
        grbl.driver.Thread()->SetFirmwareSetting(110, 5000);
        QVERIFY(grbl.driver.JogXY(1, 2, 0, 0, 2));
        QCOMPARE(grbl.Sent(1), QList<QByteArray>{"$J=G90G21  X1 Y2 F300000"});
    }

    void marlinEndsWithoutM2()
    {
        Rig<Protocol_Marlin> marlin;
        QVERIFY(marlin.driver.JogXY(1, 2, 0, 0, 0));
        QCOMPARE(marlin.Sent(1), QList<QByteArray>{"G21 \nG91\nG0  X1 Y2\n"});
    }

    // Each state is tried alone: busy is cleared before the connection is dropped, so the later
    // refusals come from being offline. A refused jog returns false and queues nothing.
    void refusedWhenBusyOrOffline()
    {
        Rig<Protocol_GRBL> rig;
        rig.driver.Thread()->busy = true;
        QVERIFY(!rig.driver.JogXY(1, 1, 0, 0, 0));
        QVERIFY(!rig.driver.JogA(1, 0, 0, 0));
        QVERIFY(!rig.driver.StartContinuousJog('X', 1, 10));
        rig.driver.Thread()->busy = false;
        rig.driver.Thread()->connected = false;
        QVERIFY(!rig.driver.JogZ(1, 0, 0, 0));
        QVERIFY(!rig.driver.JogXYZ(1, 1, 1, 0, 0, 0, 1));
        QVERIFY(rig.driver.Recorder()->Requests().isEmpty());
    }

    // The jog heads for an absolute target at the end of the bed. On the rig's 400 by 300 device
    // that is 399 or 299 going up, one short of the size, and 0 going down.
    void continuousJog_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<int>("axis");
        QTest::addColumn<float>("direction");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("+X") << 0 << false << int('X') << 1.0f << QByteArray("$J=G21 G90 X399 F600\n");
        QTest::newRow("-X") << 0 << false << int('X') << -1.0f << QByteArray("$J=G21 G90 X0 F600\n");
        // With a negative workspace the X range runs from 0 to -399, and +X still goes to the end
        // away from 0.
        QTest::newRow("+X negative workspace")
            << 0 << true << int('X') << 1.0f << QByteArray("$J=G21 G90 X-399 F600\n");
        QTest::newRow("-X negative workspace")
            << 0 << true << int('X') << -1.0f << QByteArray("$J=G21 G90 X0 F600\n");
        QTest::newRow("+Y") << 0 << false << int('Y') << 1.0f << QByteArray("$J=G21 G90 Y299 F600\n");
        // Z isn't held to a bed size; its target is simply 10000 in the direction of the jog.
        QTest::newRow("Z is not clamped")
            << 0 << false << int('Z') << -1.0f << QByteArray("$J=G21 G90 Z-10000 F600\n");
        QTest::newRow("+X inches") << 2 << false << int('X') << 1.0f
                                   << QByteArray("$J=G20 G90 X15.7087 F23.622\n");
    }

    void continuousJog()
    {
        QFETCH(int, units);
        QFETCH(bool, negative);
        QFETCH(int, axis);
        QFETCH(float, direction);
        QFETCH(QByteArray, text);
        GetAppGlobals().units.SetUnits(units);
        Rig<Protocol_GRBL> rig;
        rig.driver.SetOutputAxes(0, negative);
        QVERIFY(rig.driver.StartContinuousJog(axis, direction, 10));
        QCOMPARE(rig.Sent(1), QList<QByteArray>{text});
    }

    void continuousJogAtTheMaximumRate()
    {
        Rig<Protocol_GRBL> rig;
        rig.driver.Thread()->SetFirmwareSetting(111, 3000);
        QVERIFY(rig.driver.StartContinuousJog('Y', -1, 0));
        QCOMPARE(rig.Sent(1), QList<QByteArray>{"$J=G21 G90 Y0 F180000\n"});
    }

    // Stopping returns true whether or not a jog is running, but only the first stop after a start
    // sends the cancel byte. The calls below so leave two requests: the start and one cancel.
    void stopSendsTheCancelOnce()
    {
        Rig<Protocol_GRBL> rig;
        QVERIFY(rig.driver.StopContinuousJog()); // nothing running: nothing sent
        QVERIFY(rig.driver.StartContinuousJog('X', 1, 10));
        QVERIFY(rig.driver.StopContinuousJog());
        QVERIFY(rig.driver.StopContinuousJog());
        const QList<QByteArray> sent = rig.Sent(2);
        // QCOMPARE leaves the test on failure, so sent[1] is read only when it exists.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1], QByteArray("\x85\n"));
    }

    // --- The custom dialect words the same jogs with its blocks.

    void customTexts_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QByteArray>("flavor");
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("jog");
        QTest::addColumn<QByteArray>("text");
        const QJsonObject g53{{"SupportsG53", true}};
        QTest::newRow("relative rapid") << 0 << QByteArray("grbl") << QJsonObject() << "XY 10 0 0 0 0"
                                        << QByteArray("G21;Restore metric mode\nG91;Restore relative mode\n"
                                                      "G0 X10Y0\nG90;Restore absolute mode\nM2\n");
        QTest::newRow("cutting, firing") << 0 << QByteArray("grbl") << QJsonObject() << "XY 10 0 10 20 0"
                                         << QByteArray("G21;Restore metric mode\nG91;Restore relative mode\n"
                                                       "G1 X10Y0S200F600\nG90;Restore absolute mode\nM2\n"
                                                       "M3\nG1 F100 S200\n");
        QTest::newRow("machine with G53") << 0 << QByteArray("grbl") << g53 << "XY 5 6 0 0 1"
                                          << QByteArray("G21;Restore metric mode\nG90;Restore absolute mode\n"
                                                        "G53G0 X5Y6\nG90;Restore absolute mode\nM2\n");
        // The profile wins over the setting: SupportsG53 is true, yet the move carries no G53.
        QTest::newRow("smoothie takes no G53")
            << 0 << QByteArray("smoothie") << g53 << "XY 5 6 0 0 1"
            << QByteArray("G21;Restore metric mode\nG90;Restore absolute mode\n"
                          "G0 X5Y6\nG90;Restore absolute mode\nM2\n");
        QTest::newRow("Z") << 0 << QByteArray("grbl") << QJsonObject{{"NegativeZ", true}} << "Z 3 0 0 0"
                           << QByteArray("G21;Restore metric mode\nG91;Restore relative mode\n"
                                         "G0 Z-3\nG90;Restore absolute mode\nM2\n");
        QTest::newRow("A in inches stays metric")
            << 2 << QByteArray("grbl") << QJsonObject() << "A 90 0 0 0"
            << QByteArray("G21;Restore metric mode\nG91;Restore relative mode\n"
                          "G0 A90\nG90;Restore absolute mode\nM2\n");
        // XY and Z choose their moves separately: speed 10 gives G1 with F600, speed 0 gives G0.
        QTest::newRow("XYZ") << 0 << QByteArray("grbl") << QJsonObject() << "XYZ 1 2 3 10 0 0 2"
                             << QByteArray("G21;Restore metric mode\nG54\nG90;Restore absolute mode\n"
                                           "G1 X1Y2S0F600\nG0 Z3\nG90;Restore absolute mode\nM2\n");
        QTest::newRow("UCCNC writes no units") << 0 << QByteArray("uccnc") << QJsonObject() << "XY 1 0 0 0 0"
                                               << QByteArray("G91;Restore relative mode\nG0 X1Y0\n"
                                                             "G90;Restore absolute mode\nM2\n");
    }

    void customTexts()
    {
        QFETCH(int, units);
        QFETCH(QByteArray, flavor);
        QFETCH(QJsonObject, settings);
        QFETCH(QString, jog);
        QFETCH(QByteArray, text);
        GetAppGlobals().units.SetUnits(units);
        settings.insert("AllowComms", true);
        Rig<Protocol_GCode_Custom> rig(settings, flavor.constData());
        QVERIFY(rig.init);
        QVERIFY(RunJog(rig.driver, jog));
        QCOMPARE(rig.Sent(1), QList<QByteArray>{text});
    }

    // Without machine coordinates a machine target goes out as the work
    // position it stands for.
    void customMachineTargetWithoutG53()
    {
        Rig<Protocol_GCode_Custom> rig({{"SupportsG53", false}}, "grbl");
        ToolState& state = GetAppGlobals().toolModel.GetState();
        // With the work zero at machine (10, 20), machine (50, 60) is work (40, 40), which is what
        // the move prints.
        state.SetWorkOffset(AxisPosition(10, 20), nullptr);
        QVERIFY(rig.driver.JogXY(50, 60, 0, 0, 1));
        // The tool state is global, so the offset is reset before the comparison, which would
        // leave the test at once on failure. This counts on JogXY having made its text before it
        // returns.
        state.SetWorkOffset(AxisPosition(0, 0), nullptr);
        QCOMPARE(rig.Sent(1), QList<QByteArray>{"G21;Restore metric mode\nG90;Restore absolute mode\n"
                                                "G0 X40Y40\nG90;Restore absolute mode\nM2\n"});
    }

    // The grbl flavor does take $J. An XYZ jog of type 0 is refused even when idle, so the busy
    // check uses type 1.
    void customJogCommandAndRefusals()
    {
        Rig<Protocol_GCode_Custom> grbl({{"EnableGrblJCommand", true}}, "grbl");
        QVERIFY(grbl.driver.JogXY(1, 2, 10, 0, 0));
        QCOMPARE(grbl.Sent(1), QList<QByteArray>{"$J=G91G21  X1 Y2 F600"});

        Rig<Protocol_GCode_Custom> rig({}, "grbl");
        QVERIFY(!rig.driver.JogXYZ(1, 2, 3, 0, 0, 0, 0)); // relative: refused
        rig.driver.Thread()->busy = true;
        QVERIFY(!rig.driver.JogXYZ(1, 2, 3, 0, 0, 0, 1));
        QVERIFY(!rig.driver.JogA(1, 0, 0, 0));
        QVERIFY(rig.driver.Recorder()->Requests().isEmpty());
    }
};

// Runs under a QCoreApplication, with no GUI. The class is declared in a .cpp, so its moc output
// is included below.
QTEST_GUILESS_MAIN(TestGCodeJog)
#include "tst_gcodejog.moc"
