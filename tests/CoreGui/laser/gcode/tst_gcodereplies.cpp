// The streaming thread's reply readers and parsers, driven directly over a
// fake link (the thread itself is not started).

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GrblMessages.h"
#include "CoreGui/laser/MachineState.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"

#include "support/FakeConnection.h"
#include "support/MessageRecorder.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

namespace
{
using Line = MessageRecorder::Line;

// The one global model that the position parsers publish to. It outlives each Reader, so values
// left by one test are still there when the next one starts.
ToolState& Model()
{
    return GetAppGlobals().toolModel.GetState();
}

// Puts the position model on values no test publishes.
void ResetModel()
{
    // The fourth axis is set as well, because marlinPosition checks that an E value leaves U at
    // -77. A coordinate still at -77 after a reply was therefore not published.
    const AxisPosition away(-77.0f, -77.0f, -77.0f, -77.0f);
    Model().SetWorkOffset(away, nullptr);
    Model().SetSpaceOffset(away, ToolSpace_Machine, nullptr);
    Model().SetSpaceOffset(away, ToolSpace_Work, nullptr);
}

// qFuzzyCompare is relative and practically useless against zero, so both sides are shifted by
// 1000 first. For coordinates of the size used here that accepts a difference of about 0.01. An
// invalid X, Y or Z fails the match, and the U axis is not looked at.
bool Same(const AxisPosition& p, float x, float y, float z)
{
    return p.X().valid && p.Y().valid && p.Z().valid && qFuzzyCompare(p.X().value + 1000.0f, x + 1000.0f) &&
           qFuzzyCompare(p.Y().value + 1000.0f, y + 1000.0f) &&
           qFuzzyCompare(p.Z().value + 1000.0f, z + 1000.0f);
}

// A driver of a dialect with its (unstarted) reply thread on a fake link.
template <typename Driver, typename Thread> struct Reader
{
    Reader()
    {
        // The link and the message callback are in place before the thread is built on the driver,
        // so the thread never sees a half-wired driver.
        driver.connection = &link;
        driver.messageCallback = &log;
        link.Open();
        thread = std::make_unique<Thread>(&driver);
    }
    // Runs one reader pass synchronously on the test's own thread. The log is cleared first, so
    // the returned lines come from this call alone, without the echo of a command sent earlier.
    QList<Line> Feed(const QByteArray& replies)
    {
        log.Clear();
        link.Feed(replies);
        thread->ScanStartupReplies();
        return log.Lines();
    }
    // Member order matters: destruction runs in reverse, so the thread goes before the driver it
    // points to, and the driver before the log and link it points to.
    FakeConnection link;
    MessageRecorder log;
    Driver driver;
    std::unique_ptr<Thread> thread;
};

using GrblReader = Reader<Protocol_GRBL, Protocol_GCode_Thread_Grbl>;

} // namespace

// Qt Test calls the private slots one by one, and a slot with a matching _data function once per
// row. Thread and driver state is fresh in each Reader but the position model is shared, so a test
// that checks positions starts with ResetModel.
class TestGCodeReplies : public QObject
{
    Q_OBJECT

private slots:
    void greetingIdentifiesTheController()
    {
        GrblReader r;
        // The run loop would normally set the state. As it is not running, each test puts the
        // thread in the state it needs by hand.
        r.thread->state = Protocol_GCode_Thread::State_Connecting;
        const QList<Line> lines = r.Feed("Grbl 1.1h ['$' for help]\r\n");
        QCOMPARE(r.driver.ControllerName(), QStringLiteral("Grbl 1.1h"));
        QVERIFY(r.thread->bannerSeen);
        QVERIFY(r.thread->answered); // the greeting counts as a ready reply
        QVERIFY(r.driver.controllerAnswered);
        QVERIFY(WithCode(lines, 2).isEmpty());
        // Still connecting: the run loop, not the reader, moves on.
        QCOMPARE(r.thread->state.load(), qint32(Protocol_GCode_Thread::State_Connecting));

        // A later greeting does not rename it.
        r.Feed("Grbl 0.9j ['$' for help]\r\n");
        QCOMPARE(r.driver.ControllerName(), QStringLiteral("Grbl 1.1h"));
    }

    // The limit lies between 1.1e and 1.1f: a greeting below 1.1f brings the warning on the plain
    // GRBL driver, while the M3 driver stays quiet even for 1.1e.
    void oldGrblWarnsOnVariablePower_data()
    {
        QTest::addColumn<QByteArray>("greeting");
        QTest::addColumn<bool>("m3Driver");
        QTest::addColumn<bool>("warned");
        QTest::newRow("1.1e on GRBL") << QByteArray("Grbl 1.1e ['$' for help]") << false << true;
        QTest::newRow("1.1e on GRBL-M3") << QByteArray("Grbl 1.1e ['$' for help]") << true << false;
        QTest::newRow("0.9j") << QByteArray("Grbl 0.9j ['$' for help]") << false << true;
        QTest::newRow("1.0c") << QByteArray("Grbl 1.0c ['$' for help]") << false << true;
        QTest::newRow("1.1f") << QByteArray("Grbl 1.1f ['$' for help]") << false << false;
        QTest::newRow("1.1h") << QByteArray("Grbl 1.1h ['$' for help]") << false << false;
        QTest::newRow("1.2") << QByteArray("Grbl 1.2 ['$' for help]") << false << false;
        // Here a digit stands where the other 1.1 versions have a letter. It must not be read as a
        // release older than 1.1f.
        QTest::newRow("1.1.3") << QByteArray("Grbl 1.1.3 ['$' for help]") << false << false;
        QTest::newRow("2.0") << QByteArray("Grbl 2.0 ['$' for help]") << false << false;
    }

    void oldGrblWarnsOnVariablePower()
    {
        QFETCH(QByteArray, greeting);
        QFETCH(bool, m3Driver);
        QFETCH(bool, warned);
        // Declared outside the branches because the two readers are different types and each lives
        // only within its own branch.
        QList<Line> lines;
        if (m3Driver)
        {
            Reader<Protocol_GRBL_M3, Protocol_GCode_Thread_Grbl> r;
            lines = r.Feed(greeting + "\r\n");
        }
        else
        {
            GrblReader r;
            lines = r.Feed(greeting + "\r\n");
        }
        const QList<Line> expected{{"Your Grbl may not support Variable Power mode (M4)", 2},
                                   {"If your laser does not turn off between cuts,", 2},
                                   {"switch to the GRBL-M3 device", 2}};
        // Text, code and order of the three lines must match. Rows without a warning may still log
        // lines with other codes, which the filter drops.
        QCOMPARE(WithCode(lines, 2), warned ? expected : QList<Line>());
    }

    // The buffer size is the third comma-separated field of the OPT line, so 15,128 gives 128 and
    // a fourth field is ignored. A reply that gives no usable size leaves the default of 127.
    void sizesFromTheController_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("buffer");
        QTest::addColumn<int>("cluster");
        QTest::addColumn<QString>("message");
        QTest::newRow("buffer") << QByteArray("[OPT:VNMHL,15,128]") << 128 << 8 << "Target buffer size found";
        QTest::newRow("buffer with more fields")
            << QByteArray("[OPT:VNMHL,35,1024,3]") << 1024 << 8 << "Target buffer size found";
        // With one comma there is no third field. The 15 is not taken for the buffer size.
        QTest::newRow("one comma") << QByteArray("[OPT:VNMHL,15]") << 127 << 8 << "";
        QTest::newRow("nothing after the comma") << QByteArray("[OPT:VNMHL,15,]") << 127 << 8 << "";
        QTest::newRow("no digits") << QByteArray("[OPT:VNMHL,15,x]") << 127 << 8 << "";
        QTest::newRow("cluster") << QByteArray("[CLUSTER:12]") << 127 << 12 << "Cluster size found";
        // The cluster size is held within 1 to 16: 40 becomes 16, and a reply without digits
        // becomes 1 instead of keeping the default of 8.
        QTest::newRow("cluster above 16") << QByteArray("[CLUSTER:40]") << 127 << 16 << "Cluster size found";
        QTest::newRow("cluster without digits")
            << QByteArray("[CLUSTER:]") << 127 << 1 << "Cluster size found";
    }

    void sizesFromTheController()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, buffer);
        QFETCH(int, cluster);
        QFETCH(QString, message);
        GrblReader r;
        // Checks the starting value first, so that a row expecting 127 afterwards really means
        // that the reply changed nothing.
        QCOMPARE(r.thread->bufferSize.load(), 127);
        const QList<Line> lines = r.Feed(reply + "\r\n");
        QCOMPARE(r.thread->bufferSize.load(), buffer);
        QCOMPARE(r.thread->clusterSize.load(), cluster);
        QCOMPARE(WithCode(lines, 0).contains(Line(message, 0)), !message.isEmpty());
    }

    // Two separate things are tracked: the state leaves State_WaitingForReply on whatever line
    // arrives, while answered needs a real acknowledgement such as ok.
    void anyReplyEndsTheWait()
    {
        GrblReader r;
        r.thread->state = Protocol_GCode_Thread::State_WaitingForReply;
        r.Feed("[MSG:Pgm End]\r\n");
        QCOMPARE(r.thread->state.load(), qint32(Protocol_GCode_Thread::State_Idle));
        QVERIFY(!r.thread->answered); // a message is no answer
        r.Feed("ok\r\n");
        QVERIFY(r.thread->answered);
    }

    // During connection an error:9 proves that a controller is there, so it sets answered but logs
    // nothing. Once idle, the same line is logged as an error with its explanation.
    void errorNineWhileConnecting()
    {
        GrblReader r;
        r.thread->state = Protocol_GCode_Thread::State_Connecting;
        QVERIFY(r.Feed("error:9\r\n").isEmpty());
        QVERIFY(r.thread->answered);

        r.thread->state = Protocol_GCode_Thread::State_Idle;
        const QList<Line> lines = r.Feed("error:9\r\n");
        QCOMPARE(lines, (QList<Line>{{"error:9", 2}, {GrblErrorText(9), 1}}));
        // The comparison above uses GrblErrorText on the expected side, so the wording itself is
        // pinned here.
        QCOMPARE(GrblErrorText(9), QStringLiteral("G-code locked out during alarm or jog state."));
    }

    void errorAndAlarmExplanations_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("error 20") << QByteArray("error:20")
                                  << "Unsupported or invalid g-code command found in block.";
        QTest::newRow("error 38") << QByteArray("error:38") << "An invalid tool number sent to the parser";
        // A number without a text yields just the raw line; no placeholder explanation is added.
        QTest::newRow("error 17 has none") << QByteArray("error:17") << "";
        QTest::newRow("error 39 has none") << QByteArray("error:39") << "";
        QTest::newRow("no number") << QByteArray("error:x") << "";
        QTest::newRow("alarm 6") << QByteArray("ALARM:6") << "Homing fail. Reset during active homing cycle.";
        QTest::newRow("alarm 10 has none") << QByteArray("ALARM:10") << "";
    }

    void errorAndAlarmExplanations()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, explanation);
        GrblReader r;
        // A command is sent first so that the reply has a request to finish. Errors and alarms
        // both end it, with complete true and ok false, and release busy.
        r.driver.request.commandText = "G0 X1\n";
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        // The raw reply is logged with code 2 and its explanation, if there is one, follows with
        // code 1.
        QList<Line> expected{{QString::fromLatin1(reply), 2}};
        if (!explanation.isEmpty())
            expected.append({explanation, 1});
        QCOMPARE(r.Feed(reply + "\r\n"), expected);
        // The command is answered, and failed.
        QVERIFY(r.driver.request.complete);
        QVERIFY(!r.driver.request.ok);
        QVERIFY(!r.thread->busy);
    }

    // GRBL has a text for error 20, as the row in errorAndAlarmExplanations shows. Marlin numbers
    // mean something else, so its thread logs the bare line.
    void marlinGetsNoGrblTexts()
    {
        Reader<Protocol_Marlin, Protocol_GCode_Thread_Marlin> r;
        r.thread->state = Protocol_GCode_Thread::State_Idle;
        QCOMPARE(r.Feed("error:20\r\n"), (QList<Line>{{"error:20", 2}}));
    }

    void settingsLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("number");
        QTest::addColumn<float>("value");
        QTest::newRow("comment") << QByteArray("$110=5000.000 (x max rate)") << 110 << 5000.0f;
        QTest::newRow("plain") << QByteArray("$13=1") << 13 << 1.0f;
        // A key that is not a number is not rejected: it is stored under 0, and the value G21,
        // which is not a number either, is stored as 0.
        QTest::newRow("no number") << QByteArray("$N0=G21") << 0 << 0.0f;
    }

    void settingsLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, number);
        QFETCH(float, value);
        GrblReader r;
        // HandleReply trims its argument in place, so it needs a writable copy of the row's data.
        QByteArray copy = line;
        QVERIFY(!r.thread->HandleReply(copy, false, false));
        const QMap<qint32, float> settings = r.thread->FirmwareSettings();
        QVERIFY(settings.contains(number));
        QCOMPARE(settings.value(number), value);

        // A line with two equals signs is ignored as a whole. The map is cleared beforehand, so an
        // empty map proves that nothing was stored for it.
        QByteArray twoEquals("$1=2=3");
        r.thread->ClearFirmwareSettings();
        r.thread->HandleReply(twoEquals, false, false);
        QVERIFY(r.thread->FirmwareSettings().isEmpty());
    }

    // The return value of HandleReply tells whether the line answers a sent command. Reports,
    // messages and unknown text return false, so they must not be counted against lines in flight.
    void acknowledgements()
    {
        GrblReader r;
        struct Case
        {
            QByteArray line;
            bool answers;
        };
        // An ok may carry trailing text or a braced prefix and still be an answer, but a lone "o"
        // is not enough.
        const Case cases[] = {{"ok", true},
                              {"ok T:25", true},
                              {"error:2", true},
                              {"ALARM:1", true},
                              {"{N12}ok", true},
                              {"<Idle|MPos:0,0,0>", false},
                              {"[MSG:Caution]", false},
                              {"Cannot run", false},
                              {"o", false}};
        for (const Case& c : cases)
        {
            QByteArray line = c.line + "  \r\n";
            QCOMPARE(r.thread->HandleReply(line, false, false), c.answers);
            QCOMPARE(line, c.line); // trailing white space trimmed in place
        }
    }

    // The two flags are independent: the second argument decides whether acknowledgements are
    // echoed, the third whether other lines such as status reports are. The first pair of calls
    // sets the flag that does not apply, or none, and must log nothing.
    void echoFlags()
    {
        GrblReader r;
        r.thread->state = Protocol_GCode_Thread::State_Idle;
        QByteArray ok("ok");
        QByteArray status("<Idle|MPos:0,0,0>");
        r.thread->HandleReply(ok, false, true);
        r.thread->HandleReply(status, false, false);
        QVERIFY(r.log.Lines().isEmpty());
        r.thread->HandleReply(ok, true, false);
        r.thread->HandleReply(status, false, true);
        QCOMPARE(r.log.Lines(), (QList<Line>{{"ok", 0}, {"<Idle|MPos:0,0,0>", 0}}));
    }

    void bracedPrefix()
    {
        GrblReader r;
        // After the prefix is taken off nothing is left, which must be handled as no answer. The
        // prefix need not hold digits: {a}ok below still completes the request.
        QByteArray onlyPrefix("{12}");
        QVERIFY(!r.thread->HandleReply(onlyPrefix, false, false));
        r.driver.request.commandText = "G0 X1\n";
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        r.Feed("{a}ok\r\n");
        QVERIFY(r.driver.request.complete);
        QVERIFY(r.driver.request.ok);
    }

    void grblStatusPublishesOffsetWorkAndMachine()
    {
        ResetModel();
        GrblReader r;
        QList<QList<AxisPosition>> seen;
        // Ties the connection to this scope. It is declared after seen and so destroyed first,
        // which means the lambda can never run on a dead list.
        QObject context;
        connect(
            &Model(), &ToolState::updated, &context,
            [&seen](void*)
            {
                seen.append({Model().GetWorkOffset(), Model().GetSpaceOffset(ToolSpace_Work),
                             Model().GetSpaceOffset(ToolSpace_Machine)});
            },
            Qt::DirectConnection);
        // The work position is the machine position minus the offset: 10 - 1 = 9 and 20 - 2 = 18.
        // The direct connection runs the lambda inside each setter, so seen records the model
        // between the single updates and not just at the end.
        QByteArray line("<Idle|MPos:10,20,0|FS:0,0|WCO:1,2,0>");
        QVERIFY(!r.thread->HandleReply(line, false, false));
        QCOMPARE(r.thread->machineState.load(), 1);
        QVERIFY(r.thread->workOffsetKnown);
        QCOMPARE(seen.size(), 3);
        // Offset first, then work position, then machine position.
        QVERIFY(Same(seen[0][0], 1, 2, 0) && Same(seen[0][1], -77, -77, -77) &&
                Same(seen[0][2], -77, -77, -77));
        QVERIFY(Same(seen[1][1], 9, 18, 0) && Same(seen[1][2], -77, -77, -77));
        QVERIFY(Same(seen[2][2], 10, 20, 0));

        seen.clear();
        // This report has no WCO field, so the offset from the earlier one is reused: 11 - 1 = 10
        // and 20 - 2 = 18. The thread must keep it between reports.
        QByteArray next("<Run|MPos:11,20,0|FS:500,0>");
        r.thread->HandleReply(next, false, false);
        QCOMPARE(r.thread->machineState.load(), 2);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Work), 10, 18, 0));
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 11, 20, 0));
        QCOMPARE(seen.size(), 2); // the offset did not change
    }

    void grblStatusForms_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<float>("inchSetting");
        QTest::addColumn<int>("state");
        QTest::addColumn<QList<float>>("machine"); // x, y, z
        QTest::addColumn<QList<float>>("work");
        // Setting 13 at 1 means that reports are in inches, while the model holds millimetres: 1
        // becomes 25.4.
        QTest::newRow("inches") << QByteArray("<Idle|MPos:1,0,0|WCO:0,0,0>") << 1.0f << 1
                                << QList<float>{25.4f, 0, 0} << QList<float>{25.4f, 0, 0};
        QTest::newRow("millimetres with setting 13 off")
            << QByteArray("<Idle|MPos:1,0,0|WCO:0,0,0>") << 0.0f << 1 << QList<float>{1, 0, 0}
            << QList<float>{1, 0, 0};
        // With both MPos and WPos given, each space shows its own reported values and no WCO field
        // is needed. The ":0" after Hold does not disturb the state, which reads as 3.
        QTest::newRow("both positions give the offset")
            << QByteArray("<Hold:0|MPos:5,5,1|WPos:4,3,1>") << 0.0f << 3 << QList<float>{5, 5, 1}
            << QList<float>{4, 3, 1};
        // Commas separate both the fields and the coordinates here, so the parser has to find the
        // positions by their labels. The machine state reads as 0 for this form.
        QTest::newRow("older form, no bars")
            << QByteArray("<Idle,MPos:7.000,8.000,0.000,WPos:6.000,8.000,0.000>") << 0.0f << 0
            << QList<float>{7, 8, 0} << QList<float>{6, 8, 0};
        QTest::newRow("lower-case state") << QByteArray("<alarm|MPos:1,2,3|WCO:0,0,0>") << 0.0f << 6
                                          << QList<float>{1, 2, 3} << QList<float>{1, 2, 3};
    }

    void grblStatusForms()
    {
        QFETCH(QByteArray, report);
        QFETCH(float, inchSetting);
        QFETCH(int, state);
        QFETCH(QList<float>, machine);
        QFETCH(QList<float>, work);
        ResetModel();
        GrblReader r;
        // Set before the report is handled, because the units are applied while the positions are
        // parsed.
        r.thread->SetFirmwareSetting(13, inchSetting);
        r.thread->HandleReply(report, false, false);
        QCOMPARE(r.thread->machineState.load(), state);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), machine[0], machine[1], machine[2]));
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Work), work[0], work[1], work[2]));
    }

    // One unreadable number discards the whole MPos field, including the good X of 1, but the WCO
    // field of the same report is still published as 0,0,0.
    void badFieldIsNotPublished()
    {
        ResetModel();
        GrblReader r;
        QByteArray line("<Idle|MPos:1,x,0|WCO:0,0,0>");
        r.thread->HandleReply(line, false, false);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), -77, -77, -77));
        QVERIFY(Same(Model().GetWorkOffset(), 0, 0, 0));
    }

    // Reported positions are turned back through the output axis setting. With these arguments X
    // becomes minus the reported Y and Y minus the reported X, so 10,20 is shown as -20,-10.
    void outputAxisMapping()
    {
        ResetModel();
        GrblReader r;
        r.driver.SetOutputAxes(1, true);
        QByteArray line("<Idle|MPos:10,20,0|WCO:0,0,0>");
        r.thread->HandleReply(line, false, false);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), -20, -10, 0));
    }

    void marlinPosition()
    {
        ResetModel();
        Reader<Protocol_Marlin, Protocol_GCode_Thread_Marlin> r;
        // The same letters appear again after Count with step counts. The first set must win, or X
        // would become 800 instead of 10.
        QByteArray line("X:10.00 Y:20.00 Z:3.00 E:4.00 Count X:800 Y:1600 Z:240");
        r.thread->HandleReply(line, false, false);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 10, 20, 3));
        QCOMPARE(Model().GetSpaceOffset(ToolSpace_Machine).U().value, -77.0f); // E is not the A axis

        // Only X given: the rest stays.
        QByteArray partial("X:1.5");
        r.thread->HandleReply(partial, false, false);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 1.5f, 20, 3));
    }

    // marlinPosition publishes the same coordinates from such a line. Here they stay at -77, so
    // the reading depends on the driver and not just on the thread class.
    void marlinPositionOnlyForMarlinNames()
    {
        ResetModel();
        // LinuxCNC shares the thread but not the position reply.
        Reader<Protocol_LinuxCNC, Protocol_GCode_Thread_Marlin> r;
        QByteArray line("X:10.00 Y:20.00 Z:3.00");
        r.thread->HandleReply(line, false, false);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), -77, -77, -77));
    }

    // Smoothie values are taken axis by axis: the unreadable Y of WPos is skipped while X is still
    // published. The GRBL reader drops the whole field in that case.
    void smoothieStatus()
    {
        ResetModel();
        Reader<Protocol_Smoothie, Protocol_GCode_Thread_Smoothie> r;
        QByteArray line("<Idle|MPos:10.0000,20.0000,1.0000|WPos:5.0000,x,1.0000|F:0.0,100.0>");
        r.thread->HandleReply(line, false, false);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 10, 20, 1));
        const AxisPosition work = Model().GetSpaceOffset(ToolSpace_Work);
        QCOMPARE(work.X().value, 5.0f);
        QCOMPARE(work.Y().value, -77.0f); // the bad value leaves Y alone
        // The state word of the report is not turned into a number here, although the GRBL thread
        // reads Idle as 1.
        QCOMPARE(r.thread->machineState.load(), 0);
    }

    // The digit after the last colon is the probe result: a 0 is dropped and a 1 is stored. A
    // successful line with an unreadable coordinate adds nothing, and three coordinates leave the
    // U axis invalid.
    void probeAndToolOffset()
    {
        GrblReader r;
        QByteArray failed("[PRB:1.000,2.000,3.000:0]");
        r.thread->HandleReply(failed, false, false);
        QVERIFY(r.thread->ProbeResults().isEmpty());
        QByteArray good("[PRB:1.000,2.000,-3.500:1]");
        r.thread->HandleReply(good, false, false);
        QCOMPARE(r.thread->ProbeResults().size(), 1);
        const AxisPosition p = r.thread->ProbeResults().constFirst();
        QVERIFY(Same(p, 1, 2, -3.5f));
        QVERIFY(!p.U().valid);
        QByteArray bad("[PRB:1.000,y,3.000:1]");
        r.thread->HandleReply(bad, false, false);
        QCOMPARE(r.thread->ProbeResults().size(), 1);

        QByteArray tlo("[TLO:1.250]");
        r.thread->HandleReply(tlo, false, false);
        QCOMPARE(r.thread->toolLengthOffset.load(), 1.25f);
        // An unreadable offset keeps the last good 1.25 instead of falling to 0.
        QByteArray badTlo("[TLO:abc]");
        r.thread->HandleReply(badTlo, false, false);
        QCOMPARE(r.thread->toolLengthOffset.load(), 1.25f);
    }

    // The same message is handled in two ways: the Marlin thread just raises resetNeeded and sends
    // nothing, while the GRBL thread sends the soft reset byte 0x18 at once and leaves the flag
    // down.
    void resetToContinue()
    {
        Reader<Protocol_Marlin, Protocol_GCode_Thread_Marlin> marlin;
        QByteArray line("[MSG:Reset to continue]");
        marlin.thread->HandleReply(line, false, false);
        QVERIFY(marlin.thread->resetNeeded);
        QVERIFY(marlin.link.written.isEmpty());

        GrblReader grbl;
        QByteArray same("[MSG:Reset to continue]");
        grbl.thread->HandleReply(same, false, false);
        QVERIFY(!grbl.thread->resetNeeded);
        QCOMPARE(grbl.link.written, QByteArray(1, char(0x18)));
    }

    void xToolReplies()
    {
        GrblReader r;
        QByteArray working("ok:WORKING_ONLINE");
        r.thread->HandleReply(working, false, false);
        QVERIFY(!r.thread->deviceWorking); // only in xTool mode

        // This line switches the mode on for the rest of the session. Before it, ok:WORKING_ONLINE
        // has no effect on deviceWorking.
        QByteArray mode("[xTool F1]");
        r.thread->HandleReply(mode, false, false);
        QVERIFY(r.thread->xToolMode);
        r.thread->HandleReply(working, false, false);
        QVERIFY(r.thread->deviceWorking);
        QByteArray idle("ok:IDLE");
        r.thread->HandleReply(idle, false, false);
        QVERIFY(!r.thread->deviceWorking);

        // Its greeting names the controller; an "S1" model is asked for its
        // build information.
        r.thread->state = Protocol_GCode_Thread::State_Connecting;
        // The quoted part of the reply becomes the controller name. The order of the steps counts:
        // xToolMode is already on here, and the state is back at State_Connecting.
        r.Feed("M100 \"F1 S1\"\r\n");
        QCOMPARE(r.driver.ControllerName(), QStringLiteral("F1 S1"));
        QVERIFY(r.thread->answered); // 'M' and a digit is a ready reply here
        QCOMPARE(r.link.written, QByteArray("$I\n"));
    }

    // A capture ends itself at the first acknowledgement. The ok and the lines after it are left
    // out, and the kept lines end in a plain newline instead of the received line ending.
    void captureCollectsUntilTheAnswer()
    {
        GrblReader r;
        r.thread->StartCapture();
        QVERIFY(r.thread->IsCapturing());
        r.Feed("[VER:1.1h]\r\n[OPT:V,15,128]\r\nok\r\n[MSG:after]\r\n");
        QVERIFY(!r.thread->IsCapturing());
        QCOMPARE(r.thread->TakeCapture(), QByteArray("[VER:1.1h]\n[OPT:V,15,128]\n"));
        // Taking the capture also empties it, so a second call returns nothing.
        QVERIFY(r.thread->TakeCapture().isEmpty());
    }

    void streamRepliesFreeInFlightLines()
    {
        GrblReader r;
        // The list holds the byte counts of lines sent but not yet answered, oldest first, and
        // bytes is their sum. Two answers take 10 and 20 off the front, leaving 100 - 30 = 70. The
        // status report and the message free nothing.
        QList<qint32> inFlight{10, 20, 30, 40};
        qint32 bytes = 100;
        qint32 replies = 0;
        qint32 oks = 0;
        r.link.Feed("ok\r\n<Run|MPos:0,0,0>\r\nok T:1\r\n[MSG:x]\r\n");
        r.thread->ReadReplies(inFlight, bytes, replies, oks);
        QCOMPARE(inFlight, (QList<qint32>{30, 40}));
        QCOMPARE(bytes, 70);
        QCOMPARE(oks, 1); // "ok T:1" frees a line but is not a plain ok
        QCOMPARE(replies, 1);
        QVERIFY(!r.thread->errorHalt);
    }

    void errorReportsTheLine()
    {
        GrblReader r;
        r.thread->state = Protocol_GCode_Thread::State_Streaming;
        QList<qint32> inFlight{5, 5};
        qint32 bytes = 10;
        qint32 replies = 41;
        qint32 oks = 41;
        r.link.Feed("error:22\r\n<Hold:0|MPos:0,0,0>\r\n");
        r.thread->ReadReplies(inFlight, bytes, replies, oks);
        QVERIFY(r.thread->errorHalt);
        QCOMPARE(replies, 42);
        QCOMPARE(inFlight, QList<qint32>{5});
        const QList<Line> expected{{"error:22", 2},
                                   {GrblErrorText(22), 1},
                                   {"On or near line 42:", 1},
                                   {"<Hold:0|MPos:0,0,0>", 0},
                                   {"On or near line 42:", 1}}; // repeated while halted
        QCOMPARE(r.log.Lines(), expected);
    }

    // With this driver the text is neither an error nor an answer: streaming is not halted and the
    // 5 bytes stay in flight.
    void cannotRunOnlyOnThePartnerPro()
    {
        GrblReader r;
        QList<qint32> inFlight{5};
        qint32 bytes = 5;
        qint32 replies = 0;
        qint32 oks = 0;
        r.link.Feed("Cannot run\r\n");
        r.thread->ReadReplies(inFlight, bytes, replies, oks);
        QVERIFY(!r.thread->errorHalt);
        QCOMPARE(bytes, 5);
    }

    void pollPositionReadsUntilOk()
    {
        ResetModel();
        GrblReader r;
        // The replies are queued beforehand, because PollPosition sends its query and reads in the
        // same call. It must stop at the ok and leave what follows in the link.
        r.link.Feed("<Idle|MPos:3,4,0|WCO:0,0,0>\r\nok\r\n[MSG:later]\r\n");
        r.thread->PollPosition();
        QCOMPARE(r.link.written, QByteArray("?\n"));
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 3, 4, 0));
        QCOMPARE(r.link.input, QByteArray("[MSG:later]\r\n")); // left for the next reader
        QVERIFY(r.log.Lines().isEmpty());                      // status polls are not echoed

        // While polling is suspended the query itself must not go out; ignoring the reply would
        // not be enough.
        r.thread->pollingSuspended = true;
        r.link.written.clear();
        r.thread->PollPosition();
        QVERIFY(r.link.written.isEmpty());
    }

    void pollPositionGivesUp()
    {
        GrblReader r;
        QElapsedTimer timer;
        timer.start();
        r.thread->PollPosition();
        // With no reply the call has to wait for a while before it returns. Only the lower bound
        // is checked, so a slow machine does not fail the test.
        QVERIFY(timer.elapsed() >= 190);
    }

    // Hours appear from 3600 seconds on. The leading unit is not padded and those after it have
    // two digits: 75 is 1:15, 9 is 0:09 and 11225 is 3:07:05.
    void completionTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("75 s") << qint64(75) << "Stream completed in 1:15";
        QTest::newRow("9 s") << qint64(9) << "Stream completed in 0:09";
        QTest::newRow("59:59") << qint64(3599) << "Stream completed in 59:59";
        QTest::newRow("one hour") << qint64(3600) << "Stream completed in 1:00:00";
        QTest::newRow("3 hours") << qint64(10800) << "Stream completed in 3:00:00";
        QTest::newRow("hours minutes seconds")
            << qint64(3 * 3600 + 7 * 60 + 5) << "Stream completed in 3:07:05";
    }

    void completionTexts()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(Protocol_GCode_Thread::CompletionText(seconds), text);
    }

    // In a WIFI-JOIN line what follows the first comma is replaced up to the line end, further
    // commas included. The eight stars do not depend on the length of the hidden text. The line
    // ending and neighbouring lines stay as they were.
    void secretsAreMasked_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("join") << QByteArray("WIFI-JOIN:home,secret,pw\n")
                              << QByteArray("WIFI-JOIN:home,********\n");
        QTest::newRow("among lines") << QByteArray("M5\nWIFI-JOIN:net,p4ss\r\nG0\n")
                                     << QByteArray("M5\nWIFI-JOIN:net,********\r\nG0\n");
        QTest::newRow("no comma") << QByteArray("WIFI-JOIN:open\n") << QByteArray("WIFI-JOIN:open\n");
        QTest::newRow("scan") << QByteArray("WIFI-SCAN\n") << QByteArray("WIFI-SCAN\n");
    }

    void secretsAreMasked()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        QCOMPARE(Protocol_GCode_Thread::MaskSecrets(text), shown);
    }

    void wifiJoinIsMaskedInEchoAndLog()
    {
        GrblReader r;
        // Turns on the echo of sent commands. With it off, as at the end of this test, sending
        // logs no line.
        r.driver.logComms = true;
        r.driver.request.commandText = "WIFI-JOIN:home,hunter2\n";
        r.driver.request.pending = true;
        QStringList debugLines;
        {
            // The capture lives just for this block, so the texts are copied out before it ends.
            MessageCapture capture(true);
            r.thread->SendPendingCommand();
            debugLines = capture.Texts();
        }
        QCOMPARE(r.link.written, QByteArray("WIFI-JOIN:home,hunter2\n")); // the wire keeps it
        QCOMPARE(r.log.Lines(), (QList<Line>{{"WIFI-JOIN:home,********", 0}}));
        // Without this check the loop below would also pass if nothing had been logged at all.
        QVERIFY(!debugLines.isEmpty());
        for (const QString& text : debugLines)
            QVERIFY2(!text.contains(QLatin1StringView("hunter2")), qPrintable(text));

        // Other commands are echoed as written.
        r.log.Clear();
        r.driver.request.commandText = "G0 X1\n";
        // Sending clears pending, so it has to be raised again for each command.
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        QCOMPARE(r.log.Lines(), (QList<Line>{{"G0 X1", 0}}));
        r.driver.logComms = false;
        r.log.Clear();
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        QVERIFY(r.log.Lines().isEmpty());
    }

    // The last G20 or G21 in the text decides. The number must match as a whole, so G201 changes
    // nothing, and text without either code leaves the mode as it was.
    void unitsOfCommands_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("inchesBefore");
        QTest::addColumn<bool>("inchesAfter");
        QTest::newRow("G20") << QByteArray("G20 G0 X1\n") << false << true;
        QTest::newRow("G21 last wins") << QByteArray("G20\nG21\n") << true << false;
        QTest::newRow("G201 is no G20") << QByteArray("G201\n") << false << false;
        QTest::newRow("neither") << QByteArray("G0 X20\n") << true << true;
    }

    void unitsOfCommands()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, inchesBefore);
        QFETCH(bool, inchesAfter);
        GrblReader r;
        r.driver.controllerInches = inchesBefore;
        r.thread->TrackUnitsMode(text);
        QCOMPARE(r.driver.controllerInches.load(), inchesAfter);
    }

    void commandWritesWholeOrInPieces()
    {
        GrblReader r;
        // 3000 bytes make 11 full pieces of 256, which is 2816, and a last piece of 184.
        r.driver.request.commandText = QByteArray(3000, 'G');
        r.driver.request.pending = true;
        r.driver.request.complete = false;
        r.thread->SendPendingCommand();
        // A request goes through two steps: pending drops when the text is sent, but complete is
        // not set until the answer arrives. In between the thread is busy and waits for a reply.
        QVERIFY(!r.driver.request.pending);
        QCOMPARE(r.link.written.size(), 3000);
        QCOMPARE(r.link.writes.size(), 12); // 11 pieces of 256 and the rest
        QCOMPARE(r.link.writes.constFirst().size(), 256);
        QCOMPARE(r.link.writes.constLast().size(), 3000 - 11 * 256);
        QCOMPARE(r.thread->progress.load(), 1.0f);
        QCOMPARE(r.thread->state.load(), qint32(Protocol_GCode_Thread::State_WaitingForReply));
        QVERIFY(r.thread->busy);

        // The answer completes it.
        r.Feed("ok\r\n");
        QVERIFY(r.driver.request.complete);
        QVERIFY(r.driver.request.ok);
        QVERIFY(!r.thread->busy);
    }

    // These are single bytes without a line ending, which the controller does not acknowledge.
    // Waiting for an ok would leave the thread busy, so the request is completed on sending.
    void realtimeCommandsCompleteAtOnce_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("soft reset") << QByteArray(1, char(0x18));
        QTest::newRow("resume") << QByteArray("~");
        QTest::newRow("hold") << QByteArray("!");
        QTest::newRow("bare status query") << QByteArray("?");
        // 0x85 is above ASCII and negative where char is signed, so code that tests for it must
        // compare with char(0x85) and not with the plain integer.
        QTest::newRow("jog cancel") << QByteArray(1, char(0x85));
    }

    void realtimeCommandsCompleteAtOnce()
    {
        QFETCH(QByteArray, command);
        GrblReader r;
        r.thread->state = Protocol_GCode_Thread::State_Idle;
        r.driver.request.commandText = command;
        r.driver.request.complete = false;
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        QVERIFY(r.driver.request.complete);
        QVERIFY(r.driver.request.ok);
        QVERIFY(!r.thread->busy);
        QCOMPARE(r.thread->state.load(), qint32(Protocol_GCode_Thread::State_Idle));
        QCOMPARE(r.link.writes, QList<QByteArray>{command});

        // A line is answered: it waits.
        r.driver.request.commandText = "$X\n";
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        // The first command left complete at true and the test does not clear it, so this shows
        // that sending a line resets it.
        QVERIFY(!r.driver.request.complete);
        QVERIFY(r.thread->busy);
    }

    void statusQueryIsSentAgain()
    {
        GrblReader r;
        // With the newline this is an ordinary line that waits for its ok, unlike the bare "?" in
        // realtimeCommandsCompleteAtOnce.
        r.driver.request.commandText = "?\n";
        r.driver.request.pending = true;
        r.thread->SendPendingCommand();
        QCOMPARE(r.link.writes.size(), 1);
        r.thread->ScanStartupReplies(); // nothing yet, not late either
        QCOMPARE(r.link.writes.size(), 1);
        // Just longer than the resend interval. The resend happens inside ScanStartupReplies, so a
        // scan is needed after the wait.
        QTest::qWait(210);
        r.thread->ScanStartupReplies();
        QCOMPARE(r.link.writes, (QList<QByteArray>{"?\n", "?\n"}));
        r.Feed("<Idle|MPos:0,0,0>\r\nok\r\n");
        QVERIFY(r.driver.request.complete);
        QTest::qWait(210);
        r.thread->ScanStartupReplies();
        QCOMPARE(r.link.writes.size(), 2); // answered: no more resends
    }

    void positionsForDriversWithoutParsers()
    {
        ResetModel();
        // A work offset other than zero shows where it is applied: the machine position set next
        // goes to both spaces as it is, without becoming 9,18 in work space.
        Model().SetWorkOffset(AxisPosition(1.0f, 2.0f, 0.0f, 0.0f), nullptr);
        MachineState::ApplyPositionOffsets(AxisPosition(10.0f, 20.0f, 5.0f, 0.0f), ToolSpace_Machine);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 10, 20, 5));
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Work), 10, 20, 5));
        // A relative move adds to both.
        MachineState::ApplyPositionX(2.5f, ToolSpace_Head);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 12.5f, 20, 5));
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Work), 12.5f, 20, 5));
        // A work position becomes machine terms through the work offset.
        MachineState::ApplyPositionY(3.0f, ToolSpace_Work);
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Machine), 13.5f, 5, 5));
        QVERIFY(Same(Model().GetSpaceOffset(ToolSpace_Work), 13.5f, 5, 5));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the class. Without it the meta-object code would be missing at link time.
QTEST_MAIN(TestGCodeReplies)
#include "tst_gcodereplies.moc"
