#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_BSLFiber_Thread.h"

#include "support/FakeBslCard.h"
#include "support/RecordingCallback.h"
#include "support/TestSupport.h"

#include <QJsonObject>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
constexpr int kWaitMs = 5000;

// A BSL driver on a fake card, with a clock the test moves: each reading
// adds `step` milliseconds.
struct Bench
{
    FakeBslCard card;
    DeviceRecord device;
    RecordingCallback lines;
    std::atomic<qint64> now{0};
    std::atomic<qint64> step{0};
    std::unique_ptr<Protocol_BSLFiber> driver;

    explicit Bench(const QJsonObject& settings = {})
    {
        device.width = 100.0f;
        device.height = 100.0f;
        device.settings = settings;
        driver = std::make_unique<Protocol_BSLFiber>(&card, [this]() { return now.fetch_add(step) + step; });
        driver->device = &device;
        driver->messageCallback = &lines;
    }
    bool Init()
    {
        const bool ok = driver->Init();
        card.ClearCalls();
        return ok;
    }
    Protocol_BSLFiber_Thread* Thread() const { return driver->Thread(); }
    // Starts a list of `length` entries the way the job writer does.
    void StartList(qint32 length)
    {
        card.set_start_list(1);
        card.set_end_of_list();
        Thread()->listLength = length;
        Thread()->startRequest = true;
    }
};

QStringList OutputLines(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        if (t.startsWith("lcs_write_io_port_mask"))
            out.append(t);
    return out;
}
} // namespace

class TestBslDriver : public QObject
{
    Q_OBJECT

private slots:
    void cardOpensWhenInitAnswersReady_data()
    {
        QTest::addColumn<qint32>("initResult");
        QTest::addColumn<bool>("ready");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("0x240000") << 0x240000 << true;
        QTest::newRow("0x240001") << 0x240001 << false;
        QTest::newRow("-1") << -1 << false;
    }
    void cardOpensWhenInitAnswersReady()
    {
        QFETCH(qint32, initResult);
        QFETCH(bool, ready);
        Bench b(QJsonObject{{"RedDotRestX", 3}, {"RedDotRestY", -4}});
        b.card.initResult = initResult;
        QCOMPARE(b.driver->Init(), ready);
        QCOMPARE(b.lines.Texts(), ready ? QStringList{"Found BSL Device"} : QStringList{});
        if (ready)
        {
            // Opened once, then the red dot goes to its rest.
            QCOMPARE(b.card.CallsNamed({"init_dll", "search_cards", "assign_card", "acquire_card",
                                        "select_card", "goto_xy"}),
                     (QStringList{"init_dll()", "search_cards()", "assign_card(0, 0)", "acquire_card(0)",
                                  "select_card(0)", "goto_xy(3, -4)"}));
            QVERIFY(b.driver->IsConnected());
            QCOMPARE(b.card.Count("init_dll"), 1);
        }
        else
        {
            // Tried again by the next operation.
            QVERIFY(!b.driver->IsConnected());
            QCOMPARE(b.card.Count("init_dll"), 2);
            QCOMPARE(b.card.Count("acquire_card"), 0);
        }
    }

    void cardWithoutAnyFoundOrAcquiredStaysClosed()
    {
        Bench none;
        none.card.cardsFound = 0;
        QVERIFY(!none.driver->Init());
        QCOMPARE(none.card.Count("acquire_card"), 0);

        Bench taken;
        taken.card.acquireResult = 3;
        QVERIFY(!taken.driver->Init());
        QCOMPARE(taken.card.Count("select_card"), 0);
        QVERIFY(taken.lines.Texts().isEmpty());
    }

    void lostCardIsReleasedAndOpenedAgain_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<bool>("lost");
        QTest::newRow("1") << 1 << true;
        QTest::newRow("0x200001") << 0x200001 << true;
        QTest::newRow("0x220003") << 0x220003 << true;
        QTest::newRow("0x220004") << 0x220004 << true;
        QTest::newRow("0x220008") << 0x220008 << true;
        QTest::newRow("0x230004") << 0x230004 << true;
        QTest::newRow("other error") << 0x220005 << false;
    }
    void lostCardIsReleasedAndOpenedAgain()
    {
        QFETCH(qint32, code);
        QFETCH(bool, lost);
        Bench b;
        QVERIFY(b.Init());
        b.card.Locked([&]() { b.card.getStatusResults = {code}; });
        QVERIFY(!b.driver->IsConnected());
        QCOMPARE(b.card.Count("release_card"), lost ? 1 : 0);
        QCOMPARE(b.card.Count("remove_card"), lost ? 1 : 0);
        QVERIFY(b.driver->IsConnected());
        // A released card is acquired again and announced again.
        QCOMPARE(b.card.Count("acquire_card"), lost ? 1 : 0);
        QCOMPARE(b.lines.Count("Found BSL Device"), lost ? 2 : 1);
    }

    void listBaseIsTakenFromTheFirstStatus()
    {
        Bench b;
        b.card.listBaseByte = 3;
        QVERIFY(b.Init());
        QCOMPARE(b.driver->ListBase(), 3 * 4096);
        b.card.Locked([&]() { b.card.listBaseByte = 5; });
        QVERIFY(b.driver->IsConnected());
        QCOMPARE(b.driver->ListBase(), 3 * 4096);
    }

    void unwiredBitsAreNeverTouched()
    {
        Bench b;
        b.step = 1000;
        QVERIFY(b.Init());
        MessageCapture capture;
        b.driver->FinishJobOutputs();
        b.driver->SetFocusLight(true);
        b.driver->SetFramePoints({Point2(1, 1), Point2(2, 2)}, Point2(0, 0));
        b.driver->StartGalvoFrameLoop();
        b.driver->StopGalvoFrameLoop();
        QVERIFY(b.driver->Frame({Point2(1, 1)}, JobOptions(), 0, 0, false, false));
        QCOMPARE(b.card.Count("write_io_port_mask"), 0);
        QCOMPARE(b.card.Count("write_io_port_mask_list"), 0);
        QVERIFY(OutputLines(capture.DebugTexts()).isEmpty());
        for (quint32 word : {0x0000u, 0xFFFFu})
        {
            b.card.Locked([&]() { b.card.inputWord = word; });
            QVERIFY(!b.driver->TakeExternalFrame());
            QVERIFY(!b.driver->TakeExternalStart());
            QVERIFY(!b.driver->TakeExternalStop());
            QVERIFY(!b.driver->TakeDoorOpen());
        }
        QVERIFY(!b.driver->SupportsFocusLight());
        QVERIFY(!b.driver->SupportsSecondLaser());
    }

    void inputsFollowTheirLevel_data()
    {
        QTest::addColumn<QString>("bitKey");
        QTest::addColumn<QString>("highKey");
        QTest::addColumn<int>("which");
        QTest::newRow("frame") << "StartFramePortBit"
                               << "StartFrameBitHigh" << 0;
        QTest::newRow("start") << "StartMarkPortBit"
                               << "StartMarkBitHigh" << 1;
        QTest::newRow("stop") << "StopMarkPortBit"
                              << "StopMarkBitHigh" << 2;
        QTest::newRow("door") << "DoorProtectPortBit"
                              << "DoorProtectBitHigh" << 3;
    }
    void inputsFollowTheirLevel()
    {
        QFETCH(QString, bitKey);
        QFETCH(QString, highKey);
        QFETCH(int, which);
        for (bool high : {true, false})
        {
            Bench b(QJsonObject{{bitKey, 3}, {highKey, high}});
            QVERIFY(b.Init());
            auto take = [&]()
            {
                switch (which)
                {
                case 0:
                    return b.driver->TakeExternalFrame();
                case 1:
                    return b.driver->TakeExternalStart();
                case 2:
                    return b.driver->TakeExternalStop();
                default:
                    return b.driver->TakeDoorOpen();
                }
            };
            b.card.Locked([&]() { b.card.inputWord = 0x0008; });
            QCOMPARE(take(), high);
            QCOMPARE(take(), high); // the present level, nothing latched
            b.card.Locked([&]() { b.card.inputWord = 0x10007; });
            QCOMPARE(take(), !high);
            QCOMPARE(b.driver->GetInputWord(), quint16(0x0007));
        }
    }

    void outputBitsAndTheirTrace_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("high");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("trace");
        QTest::newRow("on, active high") << true << true << "write_io_port_mask(16, 16)"
                                         << "lcs_write_io_port_mask( 0x10, 0x10 );";
        QTest::newRow("on, active low") << true << false << "write_io_port_mask(0, 16)"
                                        << "lcs_write_io_port_mask( 0x0, 0x10 );";
        QTest::newRow("off, active low") << false << false << "write_io_port_mask(16, 16)"
                                         << "lcs_write_io_port_mask( 0x10, 0x10 );";
    }
    void outputBitsAndTheirTrace()
    {
        QFETCH(bool, on);
        QFETCH(bool, high);
        QFETCH(QString, call);
        QFETCH(QString, trace);
        Bench b;
        QVERIFY(b.Init());
        MessageCapture capture;
        b.driver->WriteOutputBit(on, 4, high);
        QCOMPARE(b.card.CallsNamed({"write_io_port_mask"}), QStringList{call});
        QCOMPARE(OutputLines(capture.DebugTexts()), QStringList{trace});
        b.driver->ListWriteOutputBit(on, 4, high);
        QCOMPARE(b.card.CallsNamed({"write_io_port_mask_list"}).size(), 1);
        QCOMPARE(OutputLines(capture.DebugTexts()).last(), QString(trace).replace("mask(", "mask_list("));
        // Beyond the 16-bit port word: not wired.
        b.driver->WriteOutputBit(on, 16, high);
        QCOMPARE(b.card.Count("write_io_port_mask"), 1);
    }

    void setUpTranscript()
    {
        Bench b(QJsonObject{{"Galvo_1_is_X", false},
                            {"Galvo_1_Sign", -1},
                            {"Galvo_1_Scale", 0.98},
                            {"Galvo_2_Scale", 1.25},
                            {"Galvo_2_Bulge", 1.5},
                            {"FieldAngle", 2.5},
                            {"FieldOffsetX", 1},
                            {"FieldOffsetY", -2},
                            {"Default_JumpSpeed", 3000},
                            {"Laser_Type", 1},
                            {"Laser_FiberType", 1}});
        b.device.width = 110.0f;
        QVERIFY(b.Init());
        MessageCapture capture;
        b.driver->SetupLaser(true, false);
        // Galvo 2 drives X here, so its factors come first.
        QCOMPARE(b.card.Calls(),
                 (QStringList{"get_status()", "set_scanahead_params(110, true, true, false, 2.5, 1, -2)",
                              "set_manual_correction_params(125, 98.00000191, 1.5, 1, 1, 1, 1, 1)",
                              "set_laser_control(true)", "set_laser_mode(3, false)", "set_jump_speed(3000)",
                              "set_mark_speed(3000)", "home_position(0, 0)"}));
        QCOMPARE(capture.DebugTexts(),
                 (QStringList{"lcs_set_scanahead_params( 110 , true , -1 , 1 , 2.5 , 1 , -2 );",
                              "// set_scanahead_params::ret:  0",
                              "lcs_set_manual_correction_params( 125 , 98 , 1.5 , 1 , 1 , 1 , 1 , 1 );",
                              "// set_manual_correction_params::ret:  0", "lcs_set_laser_control( true );",
                              "// set_laser_control::ret:  0", "lcs_set_laser_mode(LCS_MOPA, false );",
                              "lcs_set_jump_speed( 3000 );", "lcs_set_mark_speed( 3000 );",
                              "lcs_home_position(0.f, 0.f);"}));
    }

    void laserModeFollowsTheSource_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("fiber");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("CO2") << 0 << 1 << 0 << "LCS_CO2";
        QTest::newRow("Fiber RAYCUS") << 1 << 0 << 2 << "LCS_FIBER";
        QTest::newRow("Fiber JPT") << 1 << 1 << 3 << "LCS_MOPA";
        QTest::newRow("Fiber IPG_YLPM") << 1 << 3 << 3 << "LCS_MOPA";
        QTest::newRow("Fiber IPG_YLP") << 1 << 2 << 2 << "LCS_FIBER";
        QTest::newRow("UV") << 2 << 1 << 4 << "LCS_UV";
        QTest::newRow("SPI") << 3 << 0 << 2 << "LCS_FIBER";
    }
    void laserModeFollowsTheSource()
    {
        QFETCH(int, type);
        QFETCH(int, fiber);
        QFETCH(int, mode);
        QFETCH(QString, name);
        Bench b;
        QVERIFY(b.Init());
        // Read again from the device record at every set-up.
        b.device.settings = QJsonObject{{"Laser_Type", type}, {"Laser_FiberType", fiber}};
        MessageCapture capture;
        b.driver->SetupLaser(false, true);
        QCOMPARE(b.card.CallsNamed({"set_laser_mode"}),
                 QStringList{QString("set_laser_mode(%1, true)").arg(mode)});
        QVERIFY(capture.DebugTexts().contains(QString("lcs_set_laser_mode(%1, true );").arg(name)));
    }

    void loadedCorrectionFileReplacesTheManualFactors_data()
    {
        QTest::addColumn<qint32>("result");
        QTest::newRow("loaded") << 0;
        QTest::newRow("refused") << 7;
    }
    void loadedCorrectionFileReplacesTheManualFactors()
    {
        QFETCH(qint32, result);
        Bench b(QJsonObject{{"CorrectionFile", "/lens/f160.cor"}});
        b.card.correctionResult = result;
        QVERIFY(b.Init());
        b.driver->SetupLaser(true, true);
        QCOMPARE(b.card.CallsNamed({"load_correction_file"}),
                 QStringList{"load_correction_file(/lens/f160.cor, true)"});
        QCOMPARE(b.driver->CorrectionLoaded(), result == 0);
        QCOMPARE(b.card.Count("set_manual_correction_params"), result == 0 ? 0 : 1);
    }

    void settingsRules()
    {
        Bench fiber(QJsonObject{{"Laser_Type", 1},
                                {"Laser_PWMEnabled", false},
                                {"Laser_AnalogEnabled", true},
                                {"Laser2_AnalogEnabled", true}});
        fiber.driver->LoadSettings();
        QVERIFY(fiber.driver->Settings().pwmEnabled);
        QVERIFY(!fiber.driver->Settings().analogEnabled);
        // Only read with a second-laser bit.
        QVERIFY(!fiber.driver->Settings().laser2AnalogEnabled);
        QVERIFY(fiber.driver->Settings().redLightBlanking);

        Bench co2(QJsonObject{{"Laser_Type", 0},
                              {"Laser_AnalogEnabled", true},
                              {"ChooseLaser2PortBit", 6},
                              {"Laser2_AnalogEnabled", true},
                              {"CorrectionFile", 5}});
        co2.driver->LoadSettings();
        QVERIFY(co2.driver->Settings().analogEnabled);
        QVERIFY(co2.driver->Settings().laser2AnalogEnabled);
        QVERIFY(co2.driver->SupportsSecondLaser());
        QVERIFY(co2.driver->Settings().correctionFile.isEmpty());
        QCOMPARE(co2.driver->GetFieldSize(), 100.0f);

        Bench uv(QJsonObject{{"Laser_Type", 2}, {"Laser_AnalogEnabled", true}});
        uv.device.width = 175.0f;
        uv.driver->LoadSettings();
        QVERIFY(!uv.driver->Settings().analogEnabled);
        QCOMPARE(uv.driver->GetFieldSize(), 175.0f);
        QVERIFY(uv.driver->SupportsQPulseWidth());
        QVERIFY(uv.driver->IsUVLaserSource());
        // The pulse width of a UV source takes hundredths.
        QVERIFY(uv.driver->UsesFinePulseWidth());
        QVERIFY(!co2.driver->UsesFinePulseWidth());
        QVERIFY(!uv.driver->SupportsRedLight());

        uv.driver->ResetGalvoSettings();
        QCOMPARE(uv.driver->GetFieldSize(), 100.0f);
        QCOMPARE(uv.device.width, 175.0f);
    }

    void qPulseWidthOffer_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("fiber");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("offered");
        QTest::newRow("UV") << 2 << 0 << false << true;
        QTest::newRow("JPT enabled") << 1 << 1 << true << true;
        QTest::newRow("JPT not enabled") << 1 << 1 << false << false;
        QTest::newRow("IPG_YLPM enabled") << 1 << 3 << true << true;
        QTest::newRow("RAYCUS enabled") << 1 << 0 << true << false;
        QTest::newRow("CO2") << 0 << 1 << true << false;
    }
    void qPulseWidthOffer()
    {
        QFETCH(int, type);
        QFETCH(int, fiber);
        QFETCH(bool, enabled);
        QFETCH(bool, offered);
        Bench b(QJsonObject{
            {"Laser_Type", type}, {"Laser_FiberType", fiber}, {"Laser_QPulseWidthEnabled", enabled}});
        b.driver->LoadSettings();
        QCOMPARE(b.driver->SupportsQPulseWidth(), offered);
    }

    void oneShotFrameOfOnePointOnlyJumpsForTwoSeconds()
    {
        Bench b(QJsonObject{{"RedLightPortBit", 2}});
        QVERIFY(b.Init());
        b.step = 500;
        MessageCapture capture;
        QVERIFY(b.driver->Frame({Point2(60, 45)}, JobOptions(), 0, 0, false, false));
        // Four passes fill the 2000 ms (the clock moves 500 ms a reading),
        // then the red light goes off in a list of its own.
        QCOMPARE(b.card.Count("jump_abs"), 4);
        QCOMPARE(b.card.Count("mark_abs"), 0);
        QCOMPARE(b.card.Count("execute_list"), 5);
        QCOMPARE(b.card.CallsNamed({"jump_abs"}).first(), QString("jump_abs(10, -5)"));
        QCOMPARE(b.card.CallsNamed({"write_io_port_mask_list"}),
                 (QStringList{"write_io_port_mask_list(4, 4)", "write_io_port_mask_list(0, 4)"}));
        QCOMPARE(b.card.CallsNamed({"set_laser_control"}),
                 (QStringList{"set_laser_control(true)", "set_laser_control(false)"}));
        QVERIFY(capture.DebugTexts().contains("lcs_jump_abs( 10 , -5 );"));
        QVERIFY(capture.DebugTexts().contains("setlasercontrol::ret:  0"));
    }

    void oneShotFrameMarksTheOutline()
    {
        Bench b;
        QVERIFY(b.Init());
        b.step = 5000;
        QVERIFY(b.driver->Frame({Point2(0, 0), Point2(100, 0), Point2(100, 100)}, JobOptions(), 0, 0, false,
                                false));
        QCOMPARE(b.card.CallsNamed({"jump_abs", "mark_abs"}),
                 (QStringList{"jump_abs(-50, -50)", "mark_abs(50, -50)", "mark_abs(50, 50)"}));
        QCOMPARE(
            b.card.CallsNamed({"set_delay_mode", "set_jump_speed", "set_mark_speed"}),
            (QStringList{"set_delay_mode(false, 0, 0, 10)", "set_jump_speed(4000)", "set_mark_speed(4000)"}));
    }

    void framingWaitsHaveALimit()
    {
        Bench b;
        QVERIFY(b.Init());
        b.driver->frameWaitTimeoutMs = 50;
        b.step = 5000;
        // A card that never stops reporting a running list.
        b.card.Locked([&]() { b.card.idleReadBits = 0x100; });
        QElapsedTimer timer;
        timer.start();
        QVERIFY(b.driver->Frame({Point2(1, 1)}, JobOptions(), 0, 0, false, false));
        QVERIFY(timer.elapsed() < kWaitMs);
        const QStringList tail = b.card.CallsNamed({"stop_execution", "set_laser_control"});
        QCOMPARE(tail.mid(tail.size() - 2), (QStringList{"stop_execution()", "set_laser_control(false)"}));
    }

    void frameLoopJumpsToMirroredPointsWithBlanking()
    {
        Bench b(QJsonObject{{"RedLightPortBit", 2},
                            {"RedDotOffsetX", 5},
                            {"RedDotScaleX", 2},
                            {"RedDotScaleY", 2},
                            {"FrameSpeed", 2500},
                            {"RedLightJumpDelay", 40},
                            {"RedDotRestX", 1},
                            {"RedDotRestY", 2},
                            {"BusyPortBit", 0},
                            {"ReadyPortBit", 1}});
        QVERIFY(b.Init());
        // Origin (5 - 50 + 1, 0 - 50 + 2) = (-44, -48).
        b.driver->SetFramePoints({Point2(-10, -20), Point2(30, 40)}, Point2(1, 2));
        QCOMPARE(b.driver->FrameOrigin(), Point2(-44, -48));
        b.driver->StartGalvoFrameLoop();
        QVERIFY(b.driver->FrameLoopRunning());
        const QStringList calls = b.card.Calls();
        const qsizetype from = calls.indexOf("start_loop()");
        QVERIFY(from > 0);
        QCOMPARE(calls.mid(from, 12),
                 (QStringList{"start_loop()", "auto_change()", "set_jump_speed(2500)", "set_mark_speed(2500)",
                              "long_delay(40)", "write_io_port_mask_list(0, 4)", "jump_abs(-68, -56)",
                              "long_delay(40)", "write_io_port_mask_list(4, 4)", "mark_abs(-28, -16)",
                              "set_end_of_list()", "execute_list(1)"}));
        // Busy on and ready off before; the red light on.
        QCOMPARE(b.card.CallsNamed({"write_io_port_mask"}).mid(0, 3),
                 (QStringList{"write_io_port_mask(1, 1)", "write_io_port_mask(0, 2)",
                              "write_io_port_mask(4, 4)"}));
        // A running loop is not started twice.
        const int executions = b.card.Executions();
        b.driver->StartGalvoFrameLoop();
        QCOMPARE(b.card.Executions(), executions);

        b.card.ClearCalls();
        b.driver->StopGalvoFrameLoop();
        QVERIFY(!b.driver->FrameLoopRunning());
        QCOMPARE(b.card.CallsNamed(
                     {"quit_loop", "stop_execution", "goto_xy", "set_laser_control", "write_io_port_mask"}),
                 (QStringList{"quit_loop()", "stop_execution()", "goto_xy(1, 2)", "set_laser_control(false)",
                              "write_io_port_mask(0, 4)", "write_io_port_mask(0, 1)",
                              "write_io_port_mask(2, 2)"}));
        // The points are gone: nothing to start.
        b.driver->StartGalvoFrameLoop();
        QVERIFY(!b.driver->FrameLoopRunning());
    }

    void externalAxisMoves()
    {
        Bench b;
        QVERIFY(b.Init());
        MessageCapture capture;
        QVERIFY(b.driver->MoveExternalAxis(0, 100, 900, 70000, -500, true));
        QCOMPARE(b.card.Calls().mid(1),
                 (QStringList{"set_start_list(1)", "set_axis_move(0, 500, true, 900, 100, 65535)",
                              "set_end_of_list()", "execute_list(1)"}));
        QCOMPARE(b.driver->AxisPosition(0), -500.0);
        QVERIFY(capture.DebugTexts().contains("lcs_set_axis_move( 0 , 500 , true , 900 , 100 , 65535 );"));
        // Absolute: the move is the rest of the way.
        b.card.ClearCalls();
        QVERIFY(b.driver->MoveExternalAxis(0, 100, 900, 50, 200, false));
        QCOMPARE(b.card.CallsNamed({"set_axis_move"}),
                 QStringList{"set_axis_move(0, 700, false, 900, 100, 50)"});
        qint32 position = 0;
        QVERIFY(b.driver->GetExternalAxisPosition(0, 500, position));
        QCOMPARE(position, 200);
        // Axis 1 keeps its own position.
        QVERIFY(b.driver->GetExternalAxisPosition(1, 500, position));
        QCOMPARE(position, 0);
    }

    void otherAxisNumbersAreRefused()
    {
        Bench b;
        QVERIFY(b.Init());
        for (qint32 axis : {-1, 2, 7})
        {
            QVERIFY(!b.driver->MoveExternalAxis(axis, 100, 900, 50, 10, true));
            qint32 position = 11;
            QVERIFY(!b.driver->GetExternalAxisPosition(axis, 500, position));
            QCOMPARE(position, 11);
        }
        QCOMPARE(b.card.Count("set_axis_move"), 0);
        QCOMPARE(b.driver->AxisPosition(0), 0.0);
        QCOMPARE(b.driver->AxisPosition(1), 0.0);
    }

    void axisBusyFollowsItsStatus()
    {
        Bench b;
        QVERIFY(b.Init());
        b.card.Locked([&]() { b.card.axisBusyPolls = 1; });
        QVERIFY(b.driver->IsAxisBusy());
        QVERIFY(!b.driver->IsAxisBusy());
        QVERIFY(b.driver->IsExternalAxisIdle());
        b.card.Locked([&]() { b.card.axisStatusResults = {0x230004}; });
        QVERIFY(!b.driver->IsAxisBusy());
        QCOMPARE(b.card.Count("release_card"), 1);
    }

    void jobRunsToItsEnd()
    {
        LaserEventRecorder events;
        SetEventReceiver(&events);
        Bench b(QJsonObject{
            {"BusyPortBit", 0}, {"ReadyPortBit", 1}, {"DoneMarkPortBit", 5}, {"DoneMarkDuration", 1}});
        b.card.runPolls = 1000000;
        b.card.positionStep = 5;
        QVERIFY(b.Init());
        MessageCapture capture;
        b.StartList(100);
        QVERIFY(b.driver->IsBusy());
        QTRY_VERIFY_WITH_TIMEOUT(b.card.Running(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(b.driver->GetJobProgress() > 0.0f, kWaitMs);
        QVERIFY(b.driver->GetJobProgress() <= 1.0f);
        QVERIFY(b.driver->IsReady());
        QVERIFY(b.driver->GetJobElapsed() >= 0.0f);
        // Seven seconds later the card reports the list done.
        b.now += 7000;
        b.card.EndRun();
        QTRY_VERIFY_WITH_TIMEOUT(!b.driver->IsBusy(), kWaitMs);
        QCOMPARE(b.lines.Lines().last(), qMakePair(QString("Job completed in 0:07"), 0));
        QCOMPARE(b.driver->GetJobProgress(), -1.0f);
        QCOMPARE(b.driver->GetJobElapsed(), -1.0f);
        QCOMPARE(
            b.card.CallsNamed({"set_laser_control", "write_io_port_mask"}),
            (QStringList{"set_laser_control(false)", "write_io_port_mask(0, 1)", "write_io_port_mask(2, 2)",
                         "write_io_port_mask(32, 32)", "write_io_port_mask(0, 32)"}));
        QCOMPARE(b.card.Count("execute_list"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(events.types.count(LaserEvent_JobFinished), 1, kWaitMs);
        const QStringList trace = capture.DebugTexts();
        QVERIFY(trace.contains("lcs_execute_list(1);"));
        QVERIFY(trace.contains("// setlasercontrol::ret:  0"));
        SetEventReceiver(nullptr);
    }

    void suppressedJobEndKeepsItsOutputs()
    {
        LaserEventRecorder events;
        SetEventReceiver(&events);
        SuppressGalvoJobFinished = true;
        Bench b(QJsonObject{{"BusyPortBit", 0}});
        b.step = 1;
        QVERIFY(b.Init());
        b.StartList(10);
        QTRY_VERIFY_WITH_TIMEOUT(b.lines.Texts().last().startsWith("Job completed in"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!b.driver->IsBusy(), kWaitMs);
        QCoreApplication::processEvents();
        QCOMPARE(b.card.Count("write_io_port_mask"), 0);
        QCOMPARE(events.types.count(LaserEvent_JobFinished), 0);
        // The run dialogs finish the last job themselves.
        b.driver->FinishGalvoRun();
        QCOMPARE(b.card.CallsNamed({"write_io_port_mask"}), QStringList{"write_io_port_mask(0, 1)"});
        SuppressGalvoJobFinished = false;
        SetEventReceiver(nullptr);
    }

    void longJobTimeHasHours()
    {
        Bench b;
        b.card.runPolls = 1000000;
        QVERIFY(b.Init());
        b.StartList(10);
        QTRY_VERIFY_WITH_TIMEOUT(b.card.Running(), kWaitMs);
        b.now += 3723000;
        b.card.EndRun();
        QTRY_VERIFY_WITH_TIMEOUT(!b.driver->IsBusy(), kWaitMs);
        QCOMPARE(b.lines.Texts().last(), QString("Job completed in 1:02:03"));
    }

    void lostCardAbortsTheJobWithoutItsEnd()
    {
        Bench b(QJsonObject{{"BusyPortBit", 0}});
        b.card.runPolls = 1000000;
        QVERIFY(b.Init());
        b.StartList(10);
        QTRY_VERIFY_WITH_TIMEOUT(b.card.Running(), kWaitMs);
        b.card.Locked([&]() { b.card.readStatusResults = {0x220004}; });
        QTRY_VERIFY_WITH_TIMEOUT(!b.driver->JobActive(), kWaitMs);
        QCOMPARE(b.card.Count("set_laser_control"), 0);
        QCOMPARE(b.card.Count("write_io_port_mask"), 0);
        QCOMPARE(b.lines.Count("Found BSL Device"), 1);
        QVERIFY(!b.lines.Texts().last().startsWith("Job completed"));
    }

    void pauseResumeAndStop()
    {
        Bench b;
        b.card.runPolls = 1000000;
        QVERIFY(b.Init());
        // Nothing to pause, resume or stop without a job.
        QVERIFY(!b.driver->Pause());
        QVERIFY(!b.driver->Resume());
        QVERIFY(!b.driver->Stop());
        b.StartList(10);
        QTRY_VERIFY_WITH_TIMEOUT(b.card.Running(), kWaitMs);
        QVERIFY(b.driver->Pause());
        QVERIFY(b.driver->IsPaused());
        QVERIFY(!b.driver->Pause());
        QVERIFY(b.driver->Resume());
        QVERIFY(!b.driver->IsPaused());
        QVERIFY(b.driver->Pause());
        // A paused list is let go before it is stopped.
        QVERIFY(b.driver->Stop());
        const QStringList tail = b.card.CallsNamed({"pause_list", "restart_list", "stop_execution"});
        QCOMPARE(tail, (QStringList{"pause_list()", "restart_list()", "pause_list()", "restart_list()",
                                    "stop_execution()"}));
        QTRY_VERIFY_WITH_TIMEOUT(!b.driver->IsBusy(), kWaitMs);
    }

    void galvoAnswers()
    {
        Bench b(QJsonObject{{"Default_JumpSpeed", 5500}});
        b.driver->LoadSettings();
        Protocol* p = b.driver.get();
        QVERIFY(p->IsGalvo());
        QVERIFY(p->SupportsMachineLimits());
        MachineLimits limits;
        QVERIFY(p->GetMachineLimits(limits));
        QCOMPARE(limits.RapidSpeed, 5500.0f);
        QCOMPARE(limits.MaxSpeedX, 7000.0f);
        QVERIFY(p->SupportsUserOrigin());
        QVERIFY(p->SupportsGoToOrigin());
        QVERIFY(p->SupportsFrame());
        QVERIFY(p->SupportsExternalAxis());
        QVERIFY(!p->SupportsMachineFile());
        QVERIFY(p->SupportsLaserType(0));
        QVERIFY(p->SupportsLaserType(1));
        QVERIFY(!p->SupportsLaserType(2));
        QVERIFY(!p->SupportsLaserType(3));
        QVERIFY(!p->JogXY(1, 1, 100, 0, 0));
        QVERIFY(!p->JogZ(1, 100, 0, 0));
        QCOMPARE(p->SendJob(QByteArray(), false, false), qint32(Protocol::Send_Started));
        QCOMPARE(p->GetName(), QString("BSLFiber"));
    }
};

QTEST_GUILESS_MAIN(TestBslDriver)
#include "tst_bsldriver.moc"
