/*
 * Checks the G-code laser drivers from the outside: the command text each dialect produces, the
 * settings it loads from and stores in a DeviceRecord, and how it talks through a connection. Pure
 * text and settings tests build a driver, attach a device, load it and compare fields or bytes.
 * Conversation tests use a fake link and a driver whose thread records requests; they set the
 * connection, call Init, issue a command and then inspect what the thread took. The thread's busy
 * and connected flags are set by hand to play a running job or a lost link. Drivers, devices and
 * links are mostly stack objects, while the current device and the tool model are shared by the
 * whole process.
 */
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GrblSettings.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/gcode/Protocol_CanCam.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "CoreGui/laser/transport/Connection_Serial.h"

#include "support/FakeConnection.h"
#include "support/GCodeFakes.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// Keeps the driver's messages in arrival order together with their code, so a test can compare the
// text and the number in one go, or check that nothing was said.
class MessageLog : public ProtocolMsgCallback
{
public:
    void message(const QString& text, qint32 code) override { lines.append({text, code}); }
    QList<QPair<QString, qint32>> lines;
};

// A fresh driver of a fixed dialect by its registered name.
std::unique_ptr<Protocol_GCode_Base> Make(const QString& type)
{
    // Runs on each call, so a test can be started alone or in any order. Several tests call Make
    // more than once, so registering again has to be harmless.
    ProtocolDescriptor::RegisterDeviceTypes();
    // The cast gives null when nothing was created or when the driver is not a G-code one.
    // registryCreatesTheDialects checks for that; the other tests dereference the result directly
    // and rely on the name being registered.
    auto* driver = dynamic_cast<Protocol_GCode_Base*>(ProtocolDescriptor::CreateByName(type));
    return std::unique_ptr<Protocol_GCode_Base>(driver);
}

// Stands in for the dialogs, so a driver that asks a question does not block the run. The answer
// is No until a test sets it to yes, and each question is kept as "title | text" for comparison.
class RecordingPrompter : public UserPrompter
{
public:
    int Choose(const QString&, const QString&, const QStringList&) override { return 0; }
    bool AskYesNo(const QString& title, const QString& text, bool) override
    {
        asked.append(title + " | " + text);
        return answer;
    }
    void ShowCritical(const QString&, const QString&) override {}
    QStringList asked;
    bool answer = false;
};

// Waits (bounded) until the fake thread has taken `count` requests.
bool WaitForRequests(RecordingThread* thread, int count)
{
    // Requests are taken on the driver's own thread, so a check right after posting could come too
    // early. Polling 2000 times with a 1 ms sleep allows at least about two seconds before giving
    // up.
    for (int i = 0; i < 2000 && thread->Requests().size() < count; ++i)
        QThread::msleep(1);
    // Counted once more after the loop, so both ways out give the right answer. More requests than
    // asked for also pass; a test that needs an exact number compares the size itself.
    return thread->Requests().size() >= count;
}
} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH.
class TestGCodeDrivers : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also after a failed check.
    // Some tests make a local DeviceRecord the current device; without the reset the global
    // pointer would still refer to that destroyed object in the next test.
    void cleanup() { SetCurrentDevice(nullptr); }

    void registryCreatesTheDialects_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<float>("sScale");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("baud");
        // Only the first entry names std::tuple: it fixes the element type and the other braces
        // convert to it. A new row therefore needs the same order: name, S scale, buffer size,
        // baud rate.
        for (const auto& [type, s, buffer, baud] : {std::tuple{"GRBL", 1000.0f, 127, 115200},
                                                    {"GRBL-LPC", 1000.0f, 512, 115200},
                                                    {"GRBL-M3 (1.1e or earlier)", 255.0f, 127, 115200},
                                                    {"Gerbil-STM", 1000.0f, 250, 115200},
                                                    {"Marlin", 255.0f, 127, 250000},
                                                    {"LinuxCNC", 1.0f, 127, 250000},
                                                    {"SnapMaker", 255.0f, 127, 250000},
                                                    {"Smoothieware", 1.0f, 248, 115200},
                                                    {"CanCam", 1.0f, 127, 115200},
                                                    {"Custom GCode", 1000.0f, 128, 115200}})
            QTest::newRow(type) << QString::fromLatin1(type) << s << buffer << baud;
    }

    void registryCreatesTheDialects()
    {
        QFETCH(QString, type);
        QFETCH(float, sScale);
        QFETCH(int, buffer);
        QFETCH(int, baud);
        const auto driver = Make(type);
        // Must come before the field checks, because an unregistered name leaves the pointer null.
        QVERIFY(driver);
        // The name a driver reports has to be the very name it was created by, so that a name
        // taken from a driver can be used to create the same dialect again.
        QCOMPARE(driver->GetName(), type);
        QVERIFY(driver->IsGCodeDriver());
        QCOMPARE(driver->sScale, sScale);
        QCOMPARE(driver->bufferSize, buffer);
        QCOMPARE(driver->baudRate, baud);
        QCOMPARE(driver->GetMachineFileType(), QStringLiteral("GCode"));
    }

    void dialectOptions()
    {
        // GRBL-LPC differs from plain GRBL in how compactly it writes moves, so both options are
        // checked on and off. A change to the shared defaults would show up in one of the two.
        const auto lpc = Make(QStringLiteral("GRBL-LPC"));
        QVERIFY(lpc->omitLeadingZero);
        QVERIFY(lpc->modalMoves);
        const auto grbl = Make(QStringLiteral("GRBL"));
        QVERIFY(!grbl->omitLeadingZero);
        QVERIFY(!grbl->modalMoves);
        // Mode 0 is also what the custom driver ends up with when VariableLaserPower is false. The
        // command table shows the effect: these two dialects answer with M3 and M03 where plain
        // GRBL gives M4.
        QCOMPARE(Make(QStringLiteral("GRBL-M3 (1.1e or earlier)"))->powerMode, 0);
        QCOMPARE(Make(QStringLiteral("CanCam"))->powerMode, 0);
        QCOMPARE(Make(QStringLiteral("Smoothieware"))->motion.powerDecimals, 3);
        QVERIFY(!Make(QStringLiteral("Marlin"))->homeOnStartup);
        QVERIFY(Make(QStringLiteral("SnapMaker"))->snapMakerPower);
        QCOMPARE(grbl->GetMachineFileExtensions(), QStringList({"gc", "g", "gcode", "txt", "nc", "ngc"}));
    }

    void capabilityAnswersByFlavour()
    {
        Protocol_GCode_Custom custom;
        QVERIFY(custom.IsGrblFlavor()); // "grbl" until a device says otherwise
        for (qint32 f = 0; f < GCodeFlavor_Count; ++f)
        {
            // The flavour is written straight into the field, with no device and no reload, so the
            // capability answers have to be worked out from the field at the time of the call.
            custom.flavor = f;
            // Flavours 1 to 3 count as GRBL for commands. Flavour 4 shares only the status format:
            // it passes UsesGrblStatusFlavor below but gets no cut-through, constant power or axis
            // zeroing.
            const bool grblLike = f >= 1 && f <= 3;
            QCOMPARE(custom.IsGrblFlavor(), grblLike);
            QCOMPARE(custom.SupportsCutThrough(), grblLike);
            QCOMPARE(custom.SupportsConstantPower(), grblLike);
            QCOMPARE(custom.HasMachineSettings(), grblLike || f == GCodeFlavor_Marlin);
            QCOMPARE(custom.UsesGrblStatusFlavor(), f >= 1 && f <= 4);
            QCOMPARE(custom.SupportsZeroAxis(1), grblLike);
        }
        // Axes count from 0, so 3 is a fourth axis and is refused. The last flavour of the loop is
        // still set here.
        QVERIFY(!custom.SupportsZeroAxis(3));
        QVERIFY(Make(QStringLiteral("GRBL"))->SupportsConstantPower());
        // Being a GRBL relative is not enough for constant power: the LPC dialect refuses it,
        // although plain GRBL and the custom GRBL flavours accept it.
        QVERIFY(!Make(QStringLiteral("GRBL-LPC"))->SupportsConstantPower());
        QVERIFY(!Make(QStringLiteral("Marlin"))->SupportsCutThrough());
        QVERIFY(Make(QStringLiteral("Smoothieware"))->SupportsCutThrough());
        QVERIFY(!Make(QStringLiteral("CanCam"))->SupportsFire());
        QVERIFY(!Make(QStringLiteral("LinuxCNC"))->CanCommunicate());
        QVERIFY(!Make(QStringLiteral("LinuxCNC"))->SupportsGoToOrigin());
        QVERIFY(Make(QStringLiteral("SnapMaker"))->SupportsRotaryAxis(4));
        QVERIFY(!Make(QStringLiteral("SnapMaker"))->SupportsRotaryAxis(2));
        // The same reply text is judged by dialect: "error:15" means a soft limit to GRBL, while
        // Marlin does not give it that meaning.
        QVERIFY(Make(QStringLiteral("GRBL"))->IsSoftLimitError(QStringLiteral("error:15")));
        QVERIFY(!Make(QStringLiteral("Marlin"))->IsSoftLimitError(QStringLiteral("error:15")));
    }

    // Each row names a dialect, its stored settings, a command word with an optional number after
    // a space, and the exact bytes expected, line feeds included. An empty expected value means
    // that the dialect has no text for that command.
    void commandTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("settings"); // JSON object
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");

        // Power comes in as a percentage and goes out scaled by the dialect's S scale: 10 / 100 *
        // 1000 gives S100 here, while the scale of 255 in the next row gives S25.5, with the
        // fraction kept.
        QTest::newRow("GRBL fire") << "GRBL"
                                   << "{}"
                                   << "FireOn 10" << QByteArray("M3\nG1 F100 S100\n");
        QTest::newRow("GRBL-M3 fire") << "GRBL-M3 (1.1e or earlier)"
                                      << "{}"
                                      << "FireOn 10" << QByteArray("M3\nG1 F100 S25.5\n");
        QTest::newRow("GRBL fire off") << "GRBL"
                                       << "{}"
                                       << "FireOff" << QByteArray("S0\nG0\nM5\n");
        // With an S scale of 1 the percentage turns into a fraction: 50 / 100 * 1 gives Q0.5.
        QTest::newRow("LinuxCNC fire") << "LinuxCNC"
                                       << "{}"
                                       << "FireOn 50" << QByteArray("M67 E0 Q0.5\n");
        QTest::newRow("LinuxCNC fire off") << "LinuxCNC"
                                           << "{}"
                                           << "FireOff" << QByteArray("M67 E0 Q0\n");
        QTest::newRow("Smoothie fire") << "Smoothieware"
                                       << "{}"
                                       << "FireOn 12.5" << QByteArray("fire 12.5\n");
        // The fire command takes the percentage itself, not a scaled S value. It is rounded to two
        // decimals, so 12.345 becomes 12.35, while 12.5 in the row above gets no padding zero.
        QTest::newRow("Smoothie fire, two decimals") << "Smoothieware"
                                                     << "{}"
                                                     << "FireOn 12.345" << QByteArray("fire 12.35\n");
        // Both forms of the power are sent: P holds the percentage, 50, and S the scaled value, 50
        // / 100 * 255 = 127.5.
        QTest::newRow("SnapMaker fire") << "SnapMaker"
                                        << "{}"
                                        << "FireOn 50" << QByteArray("M03 P50 S127.5\n");
        QTest::newRow("Marlin tool on") << "Marlin"
                                        << "{}"
                                        << "ToolOn 50" << QByteArray("M106 S127.5\n");
        // The tool index appears as a P word as soon as it is not zero; with index 0, as in the
        // row above, the word is left out. MarlinUseM3 swaps M106 for M03 and leaves the S value
        // alone.
        QTest::newRow("Marlin M3 index 1") << "Marlin"
                                           << R"({"MarlinToolIndex":1,"MarlinUseM3":true})"
                                           << "ToolOn 50" << QByteArray("M03 P1 S127.5\n");
        QTest::newRow("Marlin index 10 is decimal") << "Marlin"
                                                    << R"({"MarlinToolIndex":10})"
                                                    << "ToolOn 100" << QByteArray("M106 P10 S255\n");
        // The off command has to address the same output as the on command, so the index is
        // repeated here. Without P2 the laser on output 2 would not be the one switched off.
        QTest::newRow("Marlin off, index 2") << "Marlin"
                                             << R"({"MarlinToolIndex":2})"
                                             << "FireOff" << QByteArray("M106 S0 P2\n");
        QTest::newRow("Marlin off, index 2, M3") << "Marlin"
                                                 << R"({"MarlinToolIndex":2,"MarlinUseM3":true})"
                                                 << "FireOff" << QByteArray("M05 P2\n");
        // Inline power alone is enough to switch off with M05 instead of M106 S0; MarlinUseM3 is
        // not set in this row.
        QTest::newRow("Marlin off, inline") << "Marlin"
                                            << R"({"MarlinUseInlinePower":true})"
                                            << "FireOff" << QByteArray("M05\n");
        QTest::newRow("Marlin off") << "Marlin"
                                    << "{}"
                                    << "FireOff" << QByteArray("M106 S0\n");
        // SnapMaker shares the Marlin family's setting name but ignores the index when switching
        // off: MarlinToolIndex is 3 and still no P3 appears.
        QTest::newRow("SnapMaker off") << "SnapMaker"
                                       << R"({"MarlinToolIndex":3})"
                                       << "FireOff" << QByteArray("M05\n");
        // Pause, resume and abort are GRBL realtime characters, which act without a line end, so
        // the expected bytes carry no line feed.
        QTest::newRow("GRBL pause") << "GRBL"
                                    << "{}"
                                    << "Pause" << QByteArray("!");
        // This dialect has no pause text at all, unlike plain GRBL, so the answer is empty and not
        // "!".
        QTest::newRow("GRBL-M3 pause") << "GRBL-M3 (1.1e or earlier)"
                                       << "{}"
                                       << "Pause" << QByteArray();
        QTest::newRow("GRBL resume") << "GRBL"
                                     << "{}"
                                     << "Resume" << QByteArray("~");
        // One byte of value 0x18, GRBL's soft reset. The constructor used here takes a count and a
        // character, not a text.
        QTest::newRow("GRBL abort") << "GRBL"
                                    << "{}"
                                    << "Abort" << QByteArray(1, char(0x18));
        QTest::newRow("Smoothie abort") << "Smoothieware"
                                        << "{}"
                                        << "Abort" << QByteArray(1, char(0x18));
        QTest::newRow("Marlin abort") << "Marlin"
                                      << "{}"
                                      << "Abort" << QByteArray();
        QTest::newRow("GRBL tool") << "GRBL"
                                   << "{}"
                                   << "ToolOnVariable" << QByteArray("M4\n");
        QTest::newRow("GRBL-M3 tool") << "GRBL-M3 (1.1e or earlier)"
                                      << "{}"
                                      << "ToolOnVariable" << QByteArray("M3\n");
        QTest::newRow("CanCam tool") << "CanCam"
                                     << "{}"
                                     << "ToolOnVariable" << QByteArray("M03\n");
        // M8 is the default and stays in force unless AirAssistM7 is a real JSON true. The next
        // row stores the text "yes", which counts as mistyped and does not select M7.
        QTest::newRow("GRBL air, no M7 key") << "GRBL"
                                             << "{}"
                                             << "AirOn" << QByteArray("M8\n");
        QTest::newRow("GRBL air, M7 as text") << "GRBL"
                                              << R"({"AirAssistM7":"yes"})"
                                              << "AirOn" << QByteArray("M8\n");
        QTest::newRow("GRBL air, M7") << "GRBL"
                                      << R"({"AirAssistM7":true})"
                                      << "AirOn" << QByteArray("M7\n");
        QTest::newRow("SnapMaker air") << "SnapMaker"
                                       << "{}"
                                       << "AirOn" << QByteArray("M106 P0 S255\n");
        QTest::newRow("Smoothie air off") << "Smoothieware"
                                          << "{}"
                                          << "AirOff" << QByteArray("M107\n");
        QTest::newRow("GRBL home") << "GRBL"
                                   << "{}"
                                   << "Home" << QByteArray("$H\n");
        // The unlock goes out before the homing move, because a controller in its alarm state
        // would refuse the move.
        QTest::newRow("Smoothie home") << "Smoothieware"
                                       << "{}"
                                       << "Home" << QByteArray("$X\nG28.2 XY\n");
        QTest::newRow("CanCam home") << "CanCam"
                                     << "{}"
                                     << "Home" << QByteArray();
        QTest::newRow("Marlin position") << "Marlin"
                                         << "{}"
                                         << "Position" << QByteArray("M114\n");
        // G21 selects millimetres ahead of the query, so the units are settled before the report
        // is asked for.
        QTest::newRow("Smoothie position") << "Smoothieware"
                                           << "{}"
                                           << "Position" << QByteArray("G21\n?\n");
    }

    void commandTexts()
    {
        QFETCH(QString, type);
        QFETCH(QString, settings);
        QFETCH(QString, command);
        QFETCH(QByteArray, expected);

        DeviceRecord device;
        device.settings = QJsonDocument::fromJson(settings.toUtf8()).object();
        const auto driver = Make(type);
        // The device has to be attached before the settings are loaded, since it holds the values
        // that LoadSettings reads.
        driver->SetDevice(&device);
        driver->LoadSettings();

        const QStringList parts = command.split(' ');
        // A command without a number, such as "Home", gets 0; the commands that use no power do
        // not look at it.
        const float p = parts.size() > 1 ? parts[1].toFloat() : 0.0f;
        // The lambdas refer to the local driver and power by reference and run only within this
        // function. Building the map calls nothing, so a row triggers just the one command it
        // names.
        const QMap<QString, std::function<QByteArray()>> commands = {
            {"FireOn", [&] { return driver->FireOn(p); }},
            {"FireOff", [&] { return driver->FireOff(); }},
            {"ToolOn", [&] { return driver->ToolOn(p); }},
            {"Pause", [&] { return driver->PauseCommand(); }},
            {"Resume", [&] { return driver->ResumeCommand(); }},
            {"Abort", [&] { return driver->AbortCommand(); }},
            {"ToolOnVariable", [&] { return driver->ToolCommand(true, true); }},
            {"AirOn", [&] { return driver->AirAssistCommand(true); }},
            {"AirOff", [&] { return driver->AirAssistCommand(false); }},
            {"Home", [&] { return driver->HomeCommand(); }},
            {"Position", [&] { return driver->PositionQuery(); }},
        };
        // Looking up a missing word would yield an empty std::function, and calling that throws.
        // The check turns a typing error in a row into an ordinary test failure.
        QVERIFY(commands.contains(parts[0]));
        QCOMPARE(commands[parts[0]](), expected);
    }

    void constantPowerSwitchesTheToolWord()
    {
        Protocol_GRBL grbl;
        // Constant power overrides the request for variable power: ToolCommand(true, true) gives
        // M3 although its second argument asks for M4.
        grbl.motion.constantPowerActive = true;
        QCOMPARE(grbl.ToolCommand(true, true), QByteArray("M3\n"));
        QCOMPARE(grbl.VariablePowerWord(), QByteArray("M3"));
        grbl.motion.constantPowerActive = false;
        QCOMPARE(grbl.VariablePowerWord(), QByteArray("M4"));
        // With constant power off, the second argument decides again: false gives M3 and true
        // gives M4, as the "GRBL tool" row shows.
        QCOMPARE(grbl.ToolCommand(true, false), QByteArray("M3\n"));
    }

    void settingsLoad()
    {
        // Every value differs from what a fresh driver would plausibly hold, and X and Y differ
        // from each other, so a key that is skipped or swapped is noticed.
        DeviceRecord device;
        device.settings = QJsonDocument::fromJson(R"({"UserOriginX":12.5,"UserOriginY":-4,
            "EnableUserFinish":false,"UserFinishX":3,"UserFinishY":4,"S_Scale":500,
            "SkipWhiteFlag":true,"SkipWhiteSpeed":0,"TransferMode":1,"OptimizeZ":true})")
                              .object();
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        grbl.LoadSettings();
        QCOMPARE(grbl.userOrigin, Point2(12.5f, -4.0f));
        QVERIFY(!grbl.enableUserFinish);
        QCOMPARE(grbl.userFinish, Point2(3.0f, 4.0f));
        QCOMPARE(grbl.sScale, 500.0f);
        QVERIFY(grbl.skipWhiteAtFullSpeed);
        // transferMode is read through load() because it is an atomic.
        QCOMPARE(grbl.transferMode.load(), 1);
        QVERIFY(grbl.optimizeZ);

        // Smoothie never takes an S scale.
        Protocol_Smoothie smoothie;
        // The same record is used on purpose: it still holds S_Scale 500, which this driver has to
        // ignore.
        smoothie.SetDevice(&device);
        smoothie.LoadSettings();
        QCOMPARE(smoothie.sScale, 1.0f);
        QCOMPARE(smoothie.GetSScale(), 1.0f);
        // The setter has to be ignored in both places: the field stays at 1 and the stored 500 is
        // not replaced by 20. The record may be shared with another dialect that does use the
        // value.
        smoothie.SetSScale(20.0f);
        QCOMPARE(smoothie.sScale, 1.0f);
        QCOMPARE(device.settings.value("S_Scale").toDouble(), 500.0);

        // For GRBL the setter writes through to the device at once; no separate save call is
        // needed.
        grbl.SetSScale(800.0f);
        QCOMPARE(device.settings.value("S_Scale").toDouble(), 800.0);
    }

    void clusteringKeys_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("expected");
        QTest::newRow("none") << "{}" << false;
        QTest::newRow("smoothie key only") << R"({"SmoothieClustering":true})" << true;
        // The G-code key decides whenever it is present, even when it is false. The Smoothie key
        // is only the fallback for a record without the other one.
        QTest::newRow("gcode key wins") << R"({"SmoothieClustering":true,"GCodeClustering":false})" << false;
        QTest::newRow("gcode key only") << R"({"GCodeClustering":true})" << true;
    }

    void clusteringKeys()
    {
        QFETCH(QString, settings);
        QFETCH(bool, expected);
        DeviceRecord device;
        device.settings = QJsonDocument::fromJson(settings.toUtf8()).object();
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        grbl.LoadSettings();
        QCOMPARE(grbl.clustering, expected);
    }

    void outputAxesNeedTheGCodeFlag()
    {
        DeviceRecord device;
        device.settings =
            QJsonDocument::fromJson(R"({"SwapXYOutput":true,"NegativeWorkspace":true})").object();
        // The record is made the current device as well as the driver's own, so both ways of
        // reaching it lead to the same settings.
        SetCurrentDevice(&device);
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        grbl.LoadSettings();
        // Both options are stored as true, yet nothing changes, because isGCodeDevice is still
        // false on this record.
        QCOMPARE(grbl.motion.xLetter, 'X');
        QCOMPARE(grbl.motion.axisSign, 1.0f);

        device.isGCodeDevice = true;
        // Raising the flag alone does not touch the driver; the axis letters and the sign are
        // worked out while loading, so the settings are loaded again.
        grbl.LoadSettings();
        QCOMPARE(grbl.motion.xLetter, 'Y');
        QCOMPARE(grbl.motion.yLetter, 'X');
        // A negative workspace turns the sign of the coordinates and is independent of the letter
        // swap checked just above.
        QCOMPARE(grbl.motion.axisSign, -1.0f);
    }

    void tcpPort()
    {
        Protocol_GRBL grbl;
        quint16 port = 0;
        // Port 23 is the answer even without a device, and the call still reports success, so a
        // caller does not need a default of its own.
        QVERIFY(grbl.GetTCPPort(port));
        QCOMPARE(port, quint16(23));

        DeviceRecord device;
        grbl.SetDevice(&device);
        // A port stored as text is not converted: "8080" falls back to 23, while the number 8080
        // below is taken. The settings change between the calls without a reload, so the port is
        // looked up each time.
        device.settings.insert("NetworkPort", "8080");
        QVERIFY(grbl.GetTCPPort(port));
        QCOMPARE(port, quint16(23));
        device.settings.insert("NetworkPort", 8080);
        QVERIFY(grbl.GetTCPPort(port));
        QCOMPARE(port, quint16(8080));
        // 70000 does not fit into 16 bits. Without a range check it would wrap to 70000 - 65536 =
        // 4464 and quietly address another port, so the default is used instead.
        device.settings.insert("NetworkPort", 70000);
        QVERIFY(grbl.GetTCPPort(port));
        QCOMPARE(port, quint16(23));
    }

    void customExtensions_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("lastExport");
        const QStringList standard{"gc", "g", "gcode", "txt", "nc", "ngc"};
        // An extension that is already in the standard list moves to the front and is not listed
        // twice. The others keep their order.
        QTest::newRow("nc first, once")
            << QJsonValue("nc") << QStringList{"nc", "gc", "g", "gcode", "txt", "ngc"} << "nc";
        QTest::newRow("new one first") << QJsonValue("tap") << (QStringList{"tap"} + standard) << "tap";
        QTest::newRow("absent") << QJsonValue() << standard << "";
        QTest::newRow("not text") << QJsonValue(5) << standard << "";
        // The extension ends up in file names, so slashes and dots are refused and the standard
        // list is returned unchanged.
        QTest::newRow("a path") << QJsonValue("../../evil") << standard << "";
        // Nine characters are one too many; the last row shows that eight, digits included, are
        // still accepted.
        QTest::newRow("too long") << QJsonValue("abcdefghi") << standard << "";
        QTest::newRow("dot") << QJsonValue("g.code") << standard << "";
        QTest::newRow("eight is fine")
            << QJsonValue("abcdefg8") << (QStringList{"abcdefg8"} + standard) << "abcdefg8";
    }

    void customExtensions()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(QStringList, expected);
        QFETCH(QString, lastExport);
        DeviceRecord device;
        if (!stored.isUndefined())
            device.settings.insert("SaveFileExtension", stored);
        SetCurrentDevice(&device);
        Protocol_GCode_Custom custom;
        custom.SetDevice(&device);
        QCOMPARE(custom.GetMachineFileExtensions(), expected);
        // An accepted extension is also stored as LastExportExt. A refused one leaves the key
        // without text, which reads back as an empty string.
        QCOMPARE(device.settings.value("LastExportExt").toString(), lastExport);
    }

    void customSettingsAreWrittenBack()
    {
        DeviceRecord device;
        // The raw string needs its own delimiter, json, because the value "()" contains a closing
        // bracket followed by a quote, which would end a plain raw string.
        device.settings = QJsonDocument::fromJson(R"json({"GCodeFlavor":"marlin","CommentChars":"()",
            "SuppressComments":true,"DwellIsMilliseconds":"no","VariableLaserPower":false,
            "GCodeBlocks":{"tool_on":"M3 S{power}","bad":7},"SupportsContinuousJogZ":true})json")
                              .object();
        Protocol_GCode_Custom custom;
        // Attaching the device is enough for this driver to load its settings; there is no
        // LoadSettings call before the checks.
        custom.SetDevice(&device);
        QCOMPARE(custom.flavor, qint32(GCodeFlavor_Marlin));
        // CommentChars holds two characters: the first opens a comment and the second closes it,
        // so "()" splits into '(' and ')'.
        QCOMPARE(custom.commentStart, QChar('('));
        QCOMPARE(custom.commentEnd, QChar(')'));
        QVERIFY(custom.suppressComments);
        QVERIFY(custom.dwellIsMilliseconds); // mistyped: keeps its value
        // VariableLaserPower false maps to power mode 0, the mode of the M3 dialects.
        QCOMPARE(custom.powerMode, 0);
        QVERIFY(custom.SupportsContinuousJogZ());
        // The entry "bad" holds a number, not text. It is dropped alone; the valid block beside it
        // is kept.
        QCOMPARE(custom.userBlocks, (QMap<QString, QString>{{"tool_on", "M3 S{power}"}}));
        // The full set is stored, the fetch switch off when it was absent.
        QCOMPARE(device.settings.value("DwellIsMilliseconds"), QJsonValue(true));
        // An absent key is written with its default, and defaults differ: this one becomes false,
        // while AbortVacOff and Laser2_OnlyOneAtOnce become true.
        QCOMPARE(device.settings.value("AllowSettingsFetch"), QJsonValue(false));
        QCOMPARE(device.settings.value("AbortVacOff"), QJsonValue(true));
        QCOMPARE(device.settings.value("Laser2_OnlyOneAtOnce"), QJsonValue(true));
        QCOMPARE(device.settings.value("CommentChars"), QJsonValue("()"));
        // The write-back is not complete for every key: this one stays absent when it was absent,
        // although its Z counterpart was given and read.
        QVERIFY(!device.settings.contains("SupportsContinuousJogXY"));

        // An unknown name gives the base flavour. It neither keeps the Marlin flavour loaded
        // before nor returns to the "grbl" that a driver without a device starts with.
        device.settings.insert("GCodeFlavor", "no such");
        custom.LoadSettings();
        QCOMPARE(custom.flavor, qint32(GCodeFlavor_Base));
    }

    void customStatusRequest()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GCode_Custom> custom;
        // Set before Init, because a custom dialect that may not talk gets no thread, as
        // customFlavourWithoutConversation shows, and there would then be nothing to record.
        custom.flavorConfig.allowComms = true;
        custom.SetConnection(&link);
        QVERIFY(custom.Init());
        custom.flavor = GCodeFlavor_Marlin;
        // Marlin is refused before anything is posted, so the first recorded request below belongs
        // to the GrblHal call.
        QVERIFY(!custom.RequestStatusReport());
        custom.flavor = GCodeFlavor_GrblHal;
        QVERIFY(custom.RequestStatusReport());
        QVERIFY(WaitForRequests(custom.Recorder(), 1));
        QCOMPARE(custom.Recorder()->Requests().constFirst().text, QByteArray("?"));
        // The query travels as plain text and not as a streamed segment, and without a line feed.
        QVERIFY(!custom.Recorder()->Requests().constFirst().stream);
        // The flag is set by hand to stand for a running job. A status request is then swallowed
        // and still reported as a success, so the count below stays at one.
        custom.Thread()->busy = true;
        QVERIFY(custom.RequestStatusReport()); // busy: nothing posted, not an error
        QCOMPARE(custom.Recorder()->Requests().size(), 1);
    }

    void initWithoutConnection()
    {
        Protocol_GRBL grbl;
        // Init needs a connection first. After the failure there is no thread, and the calls below
        // have to cope with that null pointer.
        QVERIFY(!grbl.Init());
        QVERIFY(!grbl.Thread());
        QVERIFY(!grbl.IsConnected());
        QVERIFY(!grbl.IsBusy());
        // -1 means "no job", which keeps it apart from a job that has just started at 0.
        QCOMPARE(grbl.GetJobProgress(), -1.0f);
        QCOMPARE(grbl.GetJobElapsed(), -1.0f);
        QCOMPARE(grbl.SendJob("G0 X1\n", false, false), qint32(Protocol::Send_Failed));
        QVERIFY(!grbl.Home(0.0f));
        QVERIFY(!grbl.AdjustSpeedOverride(2));
        // Without a thread Pause reports success. With a thread that is idle it reports false, as
        // pauseResumeStop checks.
        QVERIFY(grbl.Pause()); // nothing to pause
    }

    void initStartsTheDialectThread()
    {
        // Links that stay down: the threads only wait for them to open.
        FakeConnection link;
        // The links are declared before the drivers. Locals are destroyed in reverse order, so
        // each driver, with its running thread, goes before the link it uses.
        link.opens = false;
        FakeConnection smoothieLink;
        smoothieLink.opens = false;
        Protocol_GRBL grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        QVERIFY(dynamic_cast<Protocol_GCode_Thread_Grbl*>(grbl.Thread()));
        QVERIFY(grbl.Thread()->isRunning());
        // The thread has its own copy of the buffer size, taken from the driver's 127 for GRBL.
        QCOMPARE(grbl.Thread()->bufferSize.load(), 127);

        Protocol_Smoothie smoothie;
        smoothie.SetConnection(&smoothieLink);
        QVERIFY(smoothie.Init());
        // Smoothie's thread differs from GRBL's in two ways that matter for streaming: it does not
        // count on an answer to fire lines, and it does not identify itself as GRBL.
        QVERIFY(smoothie.Thread()->FireLinesUnacknowledged());
        QVERIFY(!smoothie.Thread()->IsGrblDialect());
    }

    void customFlavourWithoutConversation()
    {
        DeviceRecord device;
        device.settings.insert("GCodeFlavor", "linuxcnc");
        FakeConnection link;
        Protocol_GCode_Custom custom;
        custom.SetDevice(&device);
        custom.SetConnection(&link);
        // Init succeeds although no thread is made: a dialect used only for writing files is a
        // valid state, so callers have to look at Thread() and not at this result.
        QVERIFY(custom.Init());
        QVERIFY(!custom.Thread());
        QCOMPARE(link.openCalls, 0); // a dialect that may not talk leaves the link closed
    }

    void serialLinkSetup()
    {
        DeviceRecord device;
        device.settings = QJsonDocument::fromJson(R"({"BaudRate":57600,"EnableDTR":true})").object();
        FakeConnection serial;
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        // Attaching the link does the whole set-up: it reads the device's rate and DTR choice,
        // fills serialSetup and opens the link once. Init is not needed for that.
        grbl.SetConnection(&serial);
        QCOMPARE(grbl.serialSetup.baudRate, 57600);
        QVERIFY(grbl.serialSetup.dtr);
        QVERIFY(grbl.serialSetup.textMode);
        // Fetching the settings from the controller is off unless the device allows it by name.
        QVERIFY(!grbl.settingsFetch);
        QCOMPARE(serial.openCalls, 1);

        device.settings.insert("AllowSettingsFetch", true);
        // The link is attached again so that the new key is read; changing the record alone does
        // not alter settingsFetch.
        grbl.SetConnection(&serial);
        QVERIFY(grbl.settingsFetch);

        Protocol_Gerbil_STM gerbil;
        gerbil.SetDevice(&device);
        gerbil.SetConnection(&serial);
        // This dialect uses a rate of its own, ignoring both the 57600 stored on the device and
        // the 115200 that the registry test sees in its baudRate.
        QCOMPARE(gerbil.serialSetup.baudRate, 230400);
        QCOMPARE(gerbil.serialSetup.portFilter, QStringLiteral("22336:1155"));
        // It also refuses the settings fetch, although the shared record now allows it.
        QVERIFY(!gerbil.settingsFetch);

        Protocol_Smoothie smoothie;
        smoothie.SetConnection(&serial);
        QVERIFY(smoothie.serialSetup.hardwareFlow);
        QCOMPARE(smoothie.serialSetup.portFilter, QStringLiteral("24597:7504"));

        // A real serial kind takes the set-up; a filter of its own stays
        // where the dialect only fills an empty one.
        IdleSerial port;
        // A port name chosen beforehand plays the user's own filter. The Gerbil set-up must not
        // replace it, so no USB ids are added to the allowed list.
        port.SetPortFilter(QStringLiteral("COM7"));
        gerbil.SetConnection(&port);
        QCOMPARE(port.baudRate, 230400);
        QVERIFY(port.dtrOnOpen);
        QVERIFY(port.textMode);
        QCOMPARE(port.targetPort, QStringLiteral("COM7"));
        QVERIFY(port.allowedIds.isEmpty());
        QCOMPARE(port.openCalls, 1);
        IdleSerial smoothiePort;
        smoothiePort.SetPortFilter(QStringLiteral("COM7"));
        smoothie.SetConnection(&smoothiePort);
        QVERIFY(smoothiePort.hardwareFlow);
        // Smoothie puts its own filter in even though one was set. The text "24597:7504" is packed
        // into one number with the second part in the upper 16 bits and the first in the lower 16.
        QCOMPARE(smoothiePort.allowedIds, QList<quint32>{(quint32(7504) << 16) | 24597});

        // A network link is opened as it is.
        FakeConnection tcp(ConnectionType_TCP);
        Protocol_Marlin marlin;
        marlin.SetDevice(&device);
        marlin.SetConnection(&tcp);
        // For a network link serialSetup stays at its initial 115200, even though the driver's own
        // baudRate below has taken 57600 from the device.
        QCOMPARE(marlin.serialSetup.baudRate, 115200);
        QCOMPARE(marlin.baudRate, 57600);
        QCOMPARE(tcp.openCalls, 1);
    }

    void zeroAxis_data()
    {
        QTest::addColumn<bool>("swap");
        QTest::addColumn<int>("axis");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("X") << false << 0 << QByteArray("G10 L20 P1 X0");
        // The axis number means the user's axis, the letter the machine's. With swapped outputs
        // axis 0 has to zero Y, otherwise the wrong axis would lose its position.
        QTest::newRow("X swapped") << true << 0 << QByteArray("G10 L20 P1 Y0");
        QTest::newRow("Y swapped") << true << 1 << QByteArray("G10 L20 P1 X0");
        QTest::newRow("Z never swapped") << true << 2 << QByteArray("G10 L20 P1 Z0");
    }

    void zeroAxis()
    {
        QFETCH(bool, swap);
        QFETCH(int, axis);
        QFETCH(QByteArray, sent);
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        // The output axes are set directly rather than through the device; the second argument
        // leaves the negative workspace off.
        grbl.SetOutputAxes(swap ? 1 : 0, false);
        QVERIFY(grbl.ZeroAxis(axis));
        // The command is only posted by ZeroAxis and taken later by the thread, so the list must
        // not be read before the wait has succeeded.
        QVERIFY(WaitForRequests(grbl.Recorder(), 1));
        const RecordingThread::Request r = grbl.Recorder()->Requests().constFirst();
        QVERIFY(r.stream);
        QCOMPARE(r.segments, QList<QByteArray>{sent});
        // Zeroing uses the streaming path, like a job, so this makes sure the driver does not take
        // it for one and report a job in progress.
        QVERIFY(!grbl.jobRunning); // a command, not a job
        QVERIFY(!grbl.ZeroAxis(3));
        QVERIFY(!grbl.ZeroAll());
    }

    // The bytes are GRBL's realtime override codes. Each spindle byte lies 9 above the feed byte
    // of the same step, for example 0x90 + 9 = 0x99 for the reset to 100 %.
    void overrides_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("feedByte");
        QTest::addColumn<int>("spindleByte");
        QTest::newRow("-10%") << -2 << 0x92 << 0x9B;
        QTest::newRow("-1%") << -1 << 0x94 << 0x9D;
        QTest::newRow("100%") << 0 << 0x90 << 0x99;
        QTest::newRow("+1%") << 1 << 0x93 << 0x9C;
        QTest::newRow("+10%") << 2 << 0x91 << 0x9A;
    }

    void overrides()
    {
        QFETCH(int, step);
        QFETCH(int, feedByte);
        QFETCH(int, spindleByte);
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        QVERIFY(grbl.AdjustSpeedOverride(step));
        QVERIFY(grbl.AdjustPowerOverride(step));
        // Both bytes wait in one queue in the order of the calls, feed first. The values are above
        // 0x7F, so they are cast to char to compare as single bytes.
        QCOMPARE(grbl.Thread()->TakeRealtime(),
                 QByteArray().append(char(feedByte)).append(char(spindleByte)));
    }

    void overridesRefused()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        // Steps run from -2 to 2. Anything beyond is refused rather than limited to the nearest
        // step.
        QVERIFY(!grbl.AdjustSpeedOverride(3));
        QVERIFY(!grbl.AdjustPowerOverride(-3));
        // Support depends on a streaming job, but the adjust calls do not check it themselves: the
        // overrides test queues its bytes while the driver is idle.
        QVERIFY(!grbl.SupportsOverrides()); // no job streaming
        QCOMPARE(grbl.SendJob("G1 X1\n", false, false), qint32(Protocol::Send_Started));
        QVERIFY(grbl.SupportsOverrides());

        WithRecordingThread<Protocol_Marlin> marlin;
        marlin.SetConnection(&link);
        QVERIFY(marlin.Init());
        QVERIFY(!marlin.AdjustSpeedOverride(1));
        // A refusal must also leave the realtime queue empty; a stray byte would otherwise reach
        // the controller with the next transfer.
        QVERIFY(marlin.Thread()->PeekRealtime().isEmpty());
    }

    void sendJobHandsOverOneSegment()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        const QByteArray job("G90\nG0 X1\nG1 X2 S100\n");
        QCOMPARE(grbl.SendJob(job, false, false), qint32(Protocol::Send_Started));
        QVERIFY(grbl.jobRunning);
        QVERIFY(WaitForRequests(grbl.Recorder(), 1));
        const RecordingThread::Request r = grbl.Recorder()->Requests().constFirst();
        QVERIFY(r.stream);
        QVERIFY(r.text.isEmpty());
        // The job is handed over whole, with its three lines in one segment. Splitting it into
        // lines is not done by SendJob.
        QCOMPARE(r.segments, QList<QByteArray>{job});

        // A busy thread refuses a second job and also a single command that does not wait for an
        // answer, so nothing slips in between the lines of a running job.
        grbl.Thread()->busy = true;
        QCOMPARE(grbl.SendJob(job, false, false), qint32(Protocol::Send_Failed));
        QVERIFY(!grbl.SendGCode("?", false));
        // Busy is cleared first, so the last failure can only come from the lost connection.
        grbl.Thread()->busy = false;
        grbl.Thread()->connected = false;
        QCOMPARE(grbl.SendJob(job, false, false), qint32(Protocol::Send_Failed));
    }

    void sendCommandWaitsForTheAnswer()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_Smoothie> smoothie;
        smoothie.SetConnection(&link);
        QVERIFY(smoothie.Init());
        // With waiting on, the call returns after the thread has answered, so the request is
        // already recorded and no polling is needed below.
        QVERIFY(smoothie.SendGCode("M114", true));
        const RecordingThread::Request r = smoothie.Recorder()->Requests().constLast();
        QVERIFY(!r.stream);
        // SendGCode added the missing line feed: "M114" was passed in.
        QCOMPARE(r.text, QByteArray("M114\n"));
        // Empty text is refused instead of being sent as a blank line.
        QVERIFY(!smoothie.SendGCode(QByteArray(), false));

        smoothie.Recorder()->answerOk = false;
        QVERIFY(!smoothie.SendCommand("G0 X1\n", true)); // answered with an error
    }

    void sendCommandGivesUpWithoutProgress()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        // A silent recorder takes the request but gives neither an answer nor any sign of
        // progress, which is the only case in which the waiting call gives up by itself here.
        grbl.Recorder()->silent = true;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!grbl.SendCommand("G4 P10\n", true));
        // Only a lower bound is checked. It proves that the call really waited close to a second,
        // while an upper bound would make the test fail on a slow machine.
        QVERIFY(timer.elapsed() >= 900);
        // The unanswered request blocks the next one after ten checks.
        QVERIFY(!grbl.SendCommand("?\n", false));
    }

    void machineLimitsFromGrbl()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        DeviceRecord device;
        device.settings = QJsonDocument::fromJson(R"({"SkipWhiteFlag":true,"SkipWhiteSpeed":500})").object();
        grbl.SetDevice(&device);
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        // The recorder reports these values when it is queried, keyed by GRBL setting number. 110
        // and 111 are the X and Y top speeds in mm/min, 120 and 121 the accelerations.
        grbl.Recorder()->reportOnQuery = {{110, 6000.0f}, {111, 3000.0f}};

        MachineLimits limits;
        limits.MaxSpeedX = 1.0f;                 // overwritten with the defaults first
        // The result tells whether the answer was complete, not whether the record was changed:
        // the speeds are filled in although the accelerations are missing and the call returns
        // false.
        QVERIFY(!grbl.GetMachineLimits(limits)); // no $120 / $121
        // GRBL's mm/min become mm/s: 6000 / 60 = 100 for X and 3000 / 60 = 50 for Y. The rapid
        // speed is the mean of the two, (100 + 50) / 2 = 75.
        QCOMPARE(limits.MaxSpeedX, 100.0f);
        QCOMPARE(limits.MaxSpeedY, 50.0f);
        QCOMPARE(limits.RapidSpeed, 75.0f);
        // No Z speed was reported, so Z gets 50, the lower of the X and Y speeds.
        QCOMPARE(limits.MaxSpeedZ, 50.0f);
        QCOMPARE(limits.MaxAccelX, MachineLimits().MaxAccelX);
        QCOMPARE(grbl.Recorder()->Requests().constLast().text, QByteArray("$$\n"));

        grbl.Recorder()->reportOnQuery = {
            {110, 6000.0f}, {111, 3000.0f}, {112, 600.0f}, {120, 800.0f}, {121, 700.0f}};
        QVERIFY(grbl.GetMachineLimits(limits));
        // With setting 112 present, Z has its own speed: 600 / 60 = 10. Z acceleration is still
        // not reported and takes 700, the lower of 800 and 700.
        QCOMPARE(limits.MaxSpeedZ, 10.0f);
        QCOMPARE(limits.MaxAccelX, 800.0f);
        QCOMPARE(limits.ScanAccelY, 700.0f);
        QCOMPARE(limits.MaxAccelZ, 700.0f);
        QVERIFY(limits.FastWhiteScan);
        QCOMPARE(limits.FastWhiteScanSpeed, 100.0f); // the X limit is lower than the setting

        // A query that fails leaves the record alone.
        grbl.Thread()->connected = false;
        MachineLimits untouched;
        untouched.MaxSpeedX = 1.0f;
        // Unlike the incomplete answer above, a lost connection stops the call before the defaults
        // are written, so the caller's value of 1 survives.
        QVERIFY(!grbl.GetMachineLimits(untouched));
        QCOMPARE(untouched.MaxSpeedX, 1.0f);
    }

    void grblSettingsConversion()
    {
        MachineSettingValues values;
        // Settings go in by number. Plain ones keep that number as their key; bit masks add one
        // boolean per bit under (number << 16) + bit, so a single check box can be addressed.
        ConvertGrblSettings(values, {{10, 3.0f}, {2, 5.0f}, {22, 1.0f}, {11, 0.1f}, {0, 10.7f}, {999, 1.0f}});
        QCOMPARE(values.value(10).toInt(), 3);
        // 3 is binary 11, so bits 0 and 1 are both set. Setting 10 has just these two bits, which
        // is why no third entry may appear.
        QCOMPARE(values.value((10 << 16) + 0).toBool(), true);
        QCOMPARE(values.value((10 << 16) + 1).toBool(), true);
        QVERIFY(!values.contains((10 << 16) + 2));
        // 5 is binary 101: bits 0 and 2 are true and bit 1 is false. Bits that are clear are
        // stored as false, not left out.
        QCOMPARE(values.value((2 << 16) + 0).toBool(), true);
        QCOMPARE(values.value((2 << 16) + 1).toBool(), false);
        QCOMPARE(values.value((2 << 16) + 2).toBool(), true);
        QCOMPARE(values.value((2 << 16) + 3).toBool(), false);
        // The stored type matters as well as the value: an on/off setting becomes a bool and a
        // fractional one a double, even though all arrive as floats.
        QCOMPARE(values.value(22).typeId(), QMetaType::Bool);
        QCOMPARE(values.value(11).typeId(), QMetaType::Double);
        // The fraction of an integer setting is cut off and not rounded: 10.7 becomes 10.
        QCOMPARE(values.value(0).toInt(), 10);
        QVERIFY(!values.contains(999));
    }

    void machineSizeCheck_data()
    {
        QTest::addColumn<float>("xTravel");
        QTest::addColumn<float>("yTravel");
        QTest::addColumn<bool>("swap");
        QTest::addColumn<bool>("mismatch");
        // The travel is rounded up before the comparison, so 399.6 counts as 400 and fits the bed,
        // while 398 stays short.
        QTest::newRow("rounds up to the bed") << 399.6f << 300.0f << false << false;
        QTest::newRow("short in X") << 398.0f << 300.0f << false << true;
        QTest::newRow("short in Y") << 400.0f << 299.0f << false << true;
        // With swapped outputs the machine's X travel is compared with the bed height and its Y
        // travel with the width: 300 against 300 and 400 against 400.
        QTest::newRow("swapped axes fit") << 300.0f << 400.0f << true << false;
        QTest::newRow("swapped axes short") << 400.0f << 300.0f << true << true;
    }

    void machineSizeCheck()
    {
        QFETCH(float, xTravel);
        QFETCH(float, yTravel);
        QFETCH(bool, swap);
        QFETCH(bool, mismatch);
        DeviceRecord device;
        device.width = 400.0f;
        device.height = 300.0f;
        device.settings.insert("SwapXYOutput", swap);
        MessageLog log;
        Protocol_GRBL grbl;
        grbl.SetDevice(&device);
        grbl.messageCallback = &log;
        // The driver is not connected; the check works on the travels passed in. The last value is
        // the Z travel, which is stored but plays no part in the mismatch.
        grbl.CheckMachineSize(xTravel, device.width, yTravel, device.height, 50.0f);
        QCOMPARE(grbl.sizeMismatch, mismatch);
        QCOMPARE(grbl.reportedTravel[2], 50.0f);
        if (mismatch)
            QCOMPARE(log.lines, (QList<QPair<QString, qint32>>{{"Machine size mismatch", -3}}));
        else
            QVERIFY(log.lines.isEmpty());
    }

    void afterConnectReadsTheTravel()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        DeviceRecord device;
        device.width = 400.0f;
        device.height = 300.0f;
        MessageLog log;
        grbl.SetDevice(&device);
        grbl.messageCallback = &log;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        // The settings are placed in the thread directly, as if the controller had reported them,
        // and must be there before AfterConnect reads them. X is 398 on a 400 wide bed, which
        // causes the one message.
        grbl.Thread()->SetFirmwareSetting(130, 398.0f);
        grbl.Thread()->SetFirmwareSetting(131, 300.0f);
        grbl.Thread()->SetFirmwareSetting(132, 45.0f);
        grbl.Thread()->SetFirmwareSetting(22, 1.0f);
        grbl.AfterConnect();
        QCOMPARE(log.lines.size(), 1);
        QCOMPARE(log.lines.constFirst().second, -3);
        // The Z travel and the homing flag, from settings 132 and 22, are stored on the device
        // record, so they remain available there after the driver has gone.
        QCOMPARE(device.firmwareZTravel, 45.0f);
        QVERIFY(device.firmwareHomingEnabled);
        QVERIFY(!grbl.ReportsInches());
        // The unit setting is looked up at each call, so the change shows without another
        // AfterConnect.
        grbl.Thread()->SetFirmwareSetting(13, 1.0f);
        QVERIFY(grbl.ReportsInches());
    }

    void pauseResumeStop()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());
        // With a thread but no job, Pause fails, and the paused state must not be set by the
        // attempt.
        QVERIFY(!grbl.Pause()); // idle: nothing to pause
        QVERIFY(!grbl.IsPaused());

        QVERIFY(grbl.Resume()); // not paused: the resume text goes out
        QVERIFY(grbl.Stop());   // idle: the abort byte, without a line feed
        // Both texts are waited for together; the checks below also show that they were taken in
        // the order of the calls.
        QVERIFY(WaitForRequests(grbl.Recorder(), 2));
        QCOMPARE(grbl.Recorder()->Requests()[0].text, QByteArray("~"));
        QCOMPARE(grbl.Recorder()->Requests()[1].text, QByteArray(1, char(0x18)));

        // From here on the driver believes a job is running, so Pause has something to act on.
        grbl.Thread()->busy = true;
        QVERIFY(grbl.Pause());
        QVERIFY(grbl.IsPaused());
        QVERIFY(grbl.Resume());
        QVERIFY(!grbl.IsPaused());
        QVERIFY(grbl.Stop());
        // During a job Stop raises a flag for the thread, which owns the transfer, whereas the
        // idle case above posted the abort byte as an ordinary request.
        QVERIFY(grbl.Thread()->abortRequested);
    }

    void rotarySettings()
    {
        Protocol_GRBL grbl;
        // The starting values differ from the defaults expected below, so the checks prove that
        // each output was really written.
        bool enabled = true;
        qint32 axis = 0;
        float steps = 0.0f;
        float diameter = 0.0f;
        // The settings live on the device record, so without one neither loading nor switching is
        // possible.
        QVERIFY(!grbl.LoadRotarySettings(enabled, axis, steps, diameter));
        QVERIFY(!grbl.SetRotaryEnabled(true));

        DeviceRecord device;
        grbl.SetDevice(&device);
        QVERIFY(grbl.LoadRotarySettings(enabled, axis, steps, diameter));
        // An empty record still loads successfully with defaults: disabled, axis 1, 360 steps and
        // a diameter of 50.
        QCOMPARE(enabled, false);
        QCOMPARE(axis, 1);
        QCOMPARE(steps, 360.0f);
        QCOMPARE(diameter, 50.0f);
        // Saving reaches the record at once, and the following load reads it back.
        QVERIFY(grbl.SaveRotarySettings(true, 3, 200.0f, 80.0f));
        QVERIFY(grbl.LoadRotarySettings(enabled, axis, steps, diameter));
        QCOMPARE(axis, 3);
        QCOMPARE(diameter, 80.0f);
        QVERIFY(grbl.IsRotaryEnabled(enabled));
        QVERIFY(enabled);
    }

    void baudRateStoredOnlyWhereUsed()
    {
        DeviceRecord device;
        Protocol_GRBL_LPC lpc;
        lpc.SetDevice(&device);
        // This dialect ignores the setter altogether: neither its field nor the record changes.
        // The check has to come before the Marlin part, which writes the same key to the same
        // record.
        lpc.SetBaudRate(9600);
        QCOMPARE(lpc.baudRate, 115200);
        QVERIFY(!device.settings.contains("BaudRate"));
        Protocol_Marlin marlin;
        marlin.SetDevice(&device);
        marlin.SetBaudRate(9600);
        QCOMPARE(device.settings.value("BaudRate").toInt(), 9600);
        QCOMPARE(marlin.GetBaudRate(), 9600);
    }

    void positionFromTheStatusModel()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_Marlin> marlin;
        marlin.SetConnection(&link);
        float x = -1.0f;
        float y = -1.0f;
        std::optional<float> z;
        std::optional<float> a;
        // The link is attached but Init has not run, so there is no thread to ask.
        QVERIFY(!marlin.GetPosition(x, y, z, a)); // no thread yet
        QVERIFY(marlin.Init());
        // The tool model is global and cleanup does not reset it, so a test has to set the
        // position it needs and not rely on the starting state.
        ToolState& state = GetAppGlobals().toolModel.GetState();
        AxisPosition reported;
        reported.X() = {12.5f, true};
        reported.Z() = {-3.0f, true};
        state.SetSpaceOffset(reported, ToolSpace_Machine, nullptr);
        // The fake confirms the query without reporting coordinates, so the numbers checked below
        // come from the shared model. The query still has to be sent and answered first.
        QVERIFY(marlin.GetPosition(x, y, z, a));
        QCOMPARE(marlin.Recorder()->Requests().constLast().text, QByteArray("M114\n"));
        QCOMPARE(x, 12.5f);
        QVERIFY(z.has_value());
        QCOMPARE(*z, -3.0f);

        // A query in the middle of a job is refused rather than answered with an old position.
        marlin.Thread()->busy = true;
        QVERIFY(!marlin.GetPosition(x, y, z, a));
    }

    void userOriginAndFinish()
    {
        FakeConnection link;
        DeviceRecord device;
        device.width = 400.0f;
        device.height = 300.0f;
        RecordingPrompter prompter;
        WithRecordingThread<Protocol_GRBL> grbl;
        grbl.SetDevice(&device);
        grbl.prompter = &prompter;
        QVERIFY(!grbl.SetUserOrigin(ToolSpace_Machine)); // not connected
        grbl.SetConnection(&link);
        QVERIFY(grbl.Init());

        ToolState& state = GetAppGlobals().toolModel.GetState();
        // The position is placed in the model beforehand, in the same space that SetUserOrigin is
        // asked to read.
        state.SetSpaceOffset(AxisPosition(25.0f, 40.0f, 0.0f, 0.0f), ToolSpace_Work, nullptr);
        QVERIFY(grbl.SetUserOrigin(ToolSpace_Work));
        QCOMPARE(grbl.userOrigin, Point2(25.0f, 40.0f));
        QCOMPARE(device.settings.value("UserOriginY").toDouble(), 40.0);
        // GRBL answers "?" with a status report but no "ok"; the additional empty line draws an
        // "ok", which a waiting call can finish on.
        QCOMPARE(grbl.Recorder()->Requests().constLast().text, QByteArray("?\n\n"));

        // Inside the bed: no question.
        state.SetSpaceOffset(AxisPosition(0.0f, 300.0f, 0.0f, 0.0f), ToolSpace_Machine, nullptr);
        QVERIFY(grbl.SetUserFinish());
        QVERIFY(prompter.asked.isEmpty());
        // The edges belong to the bed: X 0 and Y 300 on a bed 300 high are accepted without
        // asking.
        QCOMPARE(grbl.userFinish, Point2(0.0f, 300.0f));

        // Outside: asked, and No changes nothing.
        state.SetSpaceOffset(AxisPosition(-1.0f, 12.25f, 0.0f, 0.0f), ToolSpace_Machine, nullptr);
        // Switched off by hand, so that the two answers can be told apart: No has to leave it off,
        // while Yes turns it on again and stores it.
        grbl.enableUserFinish = false;
        QVERIFY(!grbl.SetUserFinish());
        // The numbers appear in their shortest form, -1 and 12.25, so the exact text depends on
        // how the coordinates are formatted.
        QCOMPARE(prompter.asked,
                 QStringList{"Coordinate out of bounds | The current position (-1 x, 12.25 y) is "
                             "outside the workspace.  Are you sure?"});
        QCOMPARE(grbl.userFinish, Point2(0.0f, 300.0f));
        QVERIFY(!grbl.enableUserFinish);
        prompter.answer = true;
        QVERIFY(grbl.SetUserFinish());
        QCOMPARE(grbl.userFinish, Point2(-1.0f, 12.25f));
        QVERIFY(grbl.enableUserFinish);
        QCOMPARE(device.settings.value("EnableUserFinish"), QJsonValue(true));

        // A failed query changes nothing.
        grbl.Recorder()->answerOk = false;
        QVERIFY(!grbl.SetUserOrigin(ToolSpace_Machine));
        QCOMPARE(grbl.userOrigin, Point2(25.0f, 40.0f));
    }

    void userOriginClears()
    {
        DeviceRecord device;
        // Only X is stored, and as an integer; it still loads as 5.0.
        device.settings.insert("UserOriginX", 5);
        Protocol_Marlin marlin;
        marlin.SetDevice(&device);
        marlin.LoadSettings();
        float x = 0.0f;
        float y = 0.0f;
        QVERIFY(marlin.GetUserOrigin(x, y));
        QCOMPARE(x, 5.0f);
        QVERIFY(marlin.ClearUserOrigin());
        // A cleared origin is an origin at zero, not a missing one, so the getter goes on
        // reporting success.
        QVERIFY(marlin.GetUserOrigin(x, y));
        QCOMPARE(x, 0.0f);
        QCOMPARE(device.settings.value("UserOriginX").toDouble(), 0.0);
    }
};

// Supplies main and runs all the slots. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestGCodeDrivers)
#include "tst_gcodedrivers.moc"
