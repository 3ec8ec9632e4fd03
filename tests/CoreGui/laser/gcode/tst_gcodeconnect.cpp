// Connecting to a controller through the real serial transport over a pty
// pair: wake-up, start-up queries, identification, the locked greeting,
// status polling and single commands.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/transport/Connection_Serial.h"

#include "support/ControllerRig.h"
#include "support/FeedbackFakes.h"

#include <QtTest>

namespace
{
using Line = MessageRecorder::Line;

// The elapsed milliseconds at which the controller's input reached `count`
// bytes, or -1.
qint64 ArrivalOf(FakeController& machine, qsizetype count, const QElapsedTimer& clock)
{
    // The count is the total since the start, not the bytes since the last call. The clock is read
    // after the wait returns, so the time is when the arrival was noticed.
    return machine.WaitForReceived(count, 10000) ? clock.elapsed() : -1;
}
} // namespace

// A serial port another program holds: it never opens.
class BusySerial : public Connection_Serial
{
public:
    // The flag is set up front because Open() does nothing here, so a driver sees a closed port
    // that is marked busy.
    BusySerial() { portBusy = true; }
    int GetType() const override { return ConnectionType_Serial; }
    bool IsOpen() override { return false; }
    bool OpenAndWait(int) override { return false; }
    void Open() override {}
    void Close() override {}
    int Write(const char*, int) override { return 0; }
    bool Read(QByteArray&) override { return false; }
    bool ReadLine(QByteArray&) override { return false; }
    bool ReadLineTimed(QByteArray&, int) override { return false; }
};

class TestGCodeConnect : public QObject
{
    Q_OBJECT

private slots:
    void startupOrder_data()
    {
        QTest::addColumn<bool>("fetch");
        QTest::newRow("settings fetch on") << true;
        QTest::newRow("settings fetch off") << false;
    }

    void startupOrder()
    {
        QFETCH(bool, fetch);
        ControllerRig<Protocol_GRBL> rig;
        rig.device.homeOnStartup = true;
        // Settings go into the device record before Start, so they are in place when the
        // connection begins.
        rig.device.settings.insert("AllowSettingsFetch", fetch);
        FakeController::Options options;
        options.bootLines = 2; // two wake-ups go unanswered
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.Start(options));

        // One wake-up is "G0\n", three bytes, so totals of 3 and 6 mark the ends of the first and
        // second.
        const qint64 first = ArrivalOf(*rig.machine, 3, clock);
        const qint64 second = ArrivalOf(*rig.machine, 6, clock);
        QVERIFY(first >= 0 && second >= 0);
        // 50 ms and 200 ms pass between two wake-ups.
        QVERIFY2(second - first >= 200, qPrintable(QString::number(second - first)));
        // Homing is the last start-up command, so once it arrives the whole sequence can be
        // compared.
        QVERIFY(rig.machine->WaitForLine("$H", 10000));

        QByteArray expected = fetch ? "$I\n$$\n$#\n$H\n" : "$I\n$#\n$H\n";
        QByteArray received = rig.machine->Received();
        QVERIFY2(received.endsWith(expected), received.constData());
        // What remains after cutting off the queries must be wake-ups alone. How many were sent
        // depends on timing, so only their form is checked: 9 bytes must equal three repeats,
        // while 7 bytes would be compared with two repeats and fail.
        received.chop(expected.size());
        QVERIFY(received.size() >= 6);
        QCOMPARE(received, QByteArray("G0\n").repeated(received.size() / 3));

        // The driver stays busy until the homing command is answered, which can be later than its
        // arrival at the controller.
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 5000));
        QCOMPARE(rig.driver->ControllerName(), QStringLiteral("Grbl 1.1h"));
        QVERIFY(rig.driver->IsConnected());
        // Messages with code 2 are the warnings, and this firmware must cause none.
        QVERIFY(WithCode(rig.messages.Lines(), 2).isEmpty());
        // The controller's own buffer report replaces the driver's 127.
        QCOMPARE(rig.driver->Thread()->bufferSize.load(), 128);
        QVERIFY(rig.messages.Lines().contains(Line("Target buffer size found", 0)));
        QVERIFY(rig.messages.Lines().contains(Line("Homing", 0)));
        // The fetched settings reached the after-connect reading.
        QCOMPARE(rig.driver->Thread()->FirmwareSettings().contains(110), fetch);
        QCOMPARE(rig.device.firmwareHomingEnabled, fetch);
    }

    void portInUseIsReportedOnce()
    {
        // The port and the recorder are declared before the driver, so they are destroyed after it
        // and its pointers stay valid while it shuts down.
        BusySerial serial;
        MessageRecorder messages;
        Protocol_GRBL grbl;
        grbl.messageCallback = &messages;
        grbl.SetConnection(&serial);
        // Init succeeds although the port never opens. The failure is reported later, through the
        // message callback.
        QVERIFY(grbl.Init());
        QVERIFY(messages.WaitFor("Port failed to open - already in use?", 5000));
        QTest::qWait(200); // ten more turns of the loop
        // Comparing the whole list after the extra wait is what proves that the message is not
        // repeated on each turn.
        QCOMPARE(messages.Lines(), (QList<Line>{{"Waiting for connection...", 0},
                                                {"Port failed to open - already in use?", 0}}));
        QVERIFY(!grbl.IsConnected());
        QCOMPARE(grbl.Thread()->state.load(), qint32(Protocol_GCode_Thread::State_Disconnected));
    }

    void oldFirmwareWarns()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // Only the greeting differs from the default, so the version in it must trigger the
        // warnings. The 1.1h greeting in startupOrder() gives none.
        options.greeting = "Grbl 1.1e ['$' for help]";
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        QCOMPARE(WithCode(rig.messages.Lines(), 2),
                 (QList<Line>{{"Your Grbl may not support Variable Power mode (M4)", 2},
                              {"If your laser does not turn off between cuts,", 2},
                              {"switch to the GRBL-M3 device", 2}}));
        QCOMPARE(rig.driver->ControllerName(), QStringLiteral("Grbl 1.1e"));
    }

    // The choice is an index into the prompt's buttons, and the second column is the line the
    // controller should then get. An empty text means that neither command is sent.
    void lockedGreetingAsksFirst_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("unlock") << 0 << QByteArray("$X");
        QTest::newRow("home") << 1 << QByteArray("$H");
        QTest::newRow("leave locked") << 2 << QByteArray();
    }

    void lockedGreetingAsksFirst()
    {
        QFETCH(int, choice);
        QFETCH(QByteArray, sent);
        ControllerRig<Protocol_GRBL> rig;
        ScriptedPrompter prompter;
        prompter.choices = {choice};
        FakeController::Options options;
        options.locked = true;
        QVERIFY(rig.Start(options));
        // The prompter must be in place before the QTRY wait below, which runs this thread's
        // events and so lets the question through.
        rig.driver->prompter = &prompter;
        QVERIFY(rig.messages.WaitForStart("The controller is in its alarm state", 10000));
        // The question comes on this (the driver's) thread.
        QTRY_COMPARE_WITH_TIMEOUT(prompter.asked.size(), 1, 10000);
        // The button order gives the choice numbers their meaning: 0 unlocks, 1 homes, 2 leaves
        // the lock on.
        QCOMPARE(prompter.asked.constFirst().buttons, (QStringList{"Unlock", "Home", "Leave locked"}));
        QVERIFY(rig.WaitUntilReady());
        // A marker command shows that everything before it arrived.
        // Locked, the controller refuses the move.
        QCOMPARE(rig.driver->SendCommand("G0 X1\n", true), !sent.isEmpty());
        // The line reaches the controller even when it is refused, so it works as a marker in all
        // three rows.
        QVERIFY(rig.machine->WaitForLine("G0 X1", 5000));
        const QList<QByteArray> lines = rig.machine->Lines();
        // Both commands are checked in each row, so choosing one also proves that the other was
        // not sent.
        QCOMPARE(lines.contains("$X"), sent == "$X");
        QCOMPARE(lines.contains("$H"), sent == "$H");
        QCOMPARE(rig.machine->IsLocked(), sent.isEmpty());
    }

    void lockedGreetingUnlockedBySetting()
    {
        ControllerRig<Protocol_GRBL> rig;
        ScriptedPrompter prompter;
        rig.device.settings.insert("UnlockAlarmOnConnect", true);
        FakeController::Options options;
        options.locked = true;
        QVERIFY(rig.Start(options));
        // A prompter is supplied although no question is expected, so that an unwanted one would
        // be recorded.
        rig.driver->prompter = &prompter;
        QVERIFY(rig.machine->WaitForLine("$X", 10000));
        QVERIFY(rig.WaitUntilReady());
        QVERIFY(!rig.machine->IsLocked());
        // A question would come through this thread's event queue. Without handling pending events
        // first, an empty list would prove nothing.
        QCoreApplication::processEvents();
        QVERIFY(prompter.asked.isEmpty());
        // Still reported, so the user knows why it was unlocked.
        QVERIFY(rig.messages.Lines().contains(
            Line("The controller is in its alarm state and locked: it needs unlocking or homing.", 2)));
    }

    void statusPolling_data()
    {
        QTest::addColumn<bool>("polling");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void statusPolling()
    {
        QFETCH(bool, polling);
        ControllerRig<Protocol_GRBL> rig;
        rig.device.positionTimerEnable = polling;
        FakeController::Options options;
        // Shifts the work origin by 5 in X, so that machine and work positions differ.
        options.wco[0] = 5.0f;
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        // A move the status reports then show.
        QVERIFY(rig.driver->SendCommand("G0 X12 Y7\n", true));
        // Polls may already have been sent while connecting, so only those after this point count.
        const qsizetype before = rig.machine->Realtime().count('?');
        if (polling)
        {
            // Two polls 500 ms apart.
            QVERIFY(PollFor([&] { return rig.machine->Realtime().count('?') >= before + 2; }, 5000));
            // The reports reach the shared tool model with some delay, hence the repeated reading.
            // The controller stands at machine X 12, and the offset of 5 makes work X 12 - 5 = 7.
            // These whole numbers are exact as floats, so == is fine.
            QVERIFY(PollFor(
                []
                {
                    const AxisPosition p =
                        GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Machine);
                    const AxisPosition w =
                        GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Work);
                    return p.X().value == 12.0f && p.Y().value == 7.0f && w.X().value == 7.0f;
                },
                5000));
        }
        else
        {
            // Idle long enough for two polls; a marker command ends the wait.
            QTest::qWait(1200);
            QVERIFY(rig.driver->SendCommand("G0 X0\n", true));
            // The count must be unchanged, not zero, because earlier polls are part of it.
            QCOMPARE(rig.machine->Realtime().count('?'), before);
        }
    }

    void commandAnsweredOrNot()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // Scripts the controller's answer to a line, which arrives here without its newline. An
        // empty array keeps it silent, and nullopt leaves the line to its normal handling.
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line == "G4 P9")
                return QByteArray(); // never answered
            if (line == "G1 X-1")
                return QByteArray("error:15\r\n");
            return std::nullopt;
        };
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());

        QVERIFY(rig.driver->SendCommand("G0 X3\n", true));
        QVERIFY(!rig.driver->SendCommand("G1 X-1\n", true)); // an error answer is a failure
        // An empty command is refused and reported as a failure.
        QVERIFY(!rig.driver->SendCommand(QByteArray(), true));

        QElapsedTimer timer;
        timer.start();
        QVERIFY(!rig.driver->SendCommand("G4 P9\n", true));
        const qint64 waited = timer.elapsed();
        // The call gives up after about a second without an answer. Less than 950 ms would mean it
        // did not really wait, and the wide upper limit allows for a slow machine.
        QVERIFY2(waited >= 950 && waited < 5000, qPrintable(QString::number(waited)));

        // Still waiting for that answer: busy, and Stop frees it with a soft
        // reset.
        QVERIFY(rig.driver->IsBusy());
        // While an answer is outstanding a new command is refused, even when the caller does not
        // ask to wait.
        QVERIFY(!rig.driver->SendCommand("G0 X4\n", false));
        QVERIFY(rig.driver->Stop());
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 5000));
        // The soft reset is the single byte 0x18, which is recorded with the realtime characters
        // such as '?' and not among the lines.
        QVERIFY(PollFor([&] { return rig.machine->Realtime().contains(char(0x18)); }, 5000));
        // The controller greets again after its reset (a command sent before
        // that would be lost with the reset, and would fail).
        QVERIFY(PollFor([&] { return rig.driver->controllerAnswered.load(); }, 5000));
        // The command refused above now succeeds, which shows that the driver has recovered from
        // the unanswered one.
        QVERIFY(rig.driver->SendCommand("G0 X4\n", true));
    }
};

// Creates the application object whose event loop the prompts and the QTRY and qWait waits on this
// thread depend on.
QTEST_MAIN(TestGCodeConnect)
#include "tst_gcodeconnect.moc"
