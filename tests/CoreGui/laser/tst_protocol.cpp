/*
 * Checks the answers the Protocol base class gives to a driver that overrides little, and the
 * defaults of the records drivers work with. BareDriver returns scripted results and notes its
 * jogs, while CapableDriver flips a few queries, so tests can see combined answers such as CanJog
 * follow them. A test calls a local driver directly and attaches a FakeConnection, a DeviceRecord
 * or a callback where the behaviour depends on one. Until that is attached, a call is refused or
 * its message dropped.
 */
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeConnection.h"

#include <QtTest>

namespace
{
// A driver that gives only what every driver must; everything else is the
// base answer. Its position and jog results are chosen by the test, and it
// records the jogs it was asked for.
class BareDriver : public Protocol
{
public:
    void SetConnection(Connection* link) override { connection = link; }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Bare"); }
    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override
    {
        // Returning before the outputs are written is what lets a test see whether a caller passes
        // on stale or half-filled values.
        if (!positionKnown)
            return false;
        x = 12.5f;
        y = -3.0f;
        z = reportedZ;
        a = std::nullopt;
        return true;
    }
    bool JogXY(float x, float y, float, float, qint32) override
    {
        jogs.append(QStringLiteral("XY %1 %2").arg(x).arg(y));
        return true;
    }
    bool JogZ(float z, float, float, qint32) override
    {
        // The jog is noted before the result is returned, so a refused Z move still appears in the
        // list.
        jogs.append(QStringLiteral("Z %1").arg(z));
        return zMoves;
    }
    QString GetMachineFileType() override { return QStringLiteral("Bare"); }
    QStringList GetMachineFileExtensions() override { return {QStringLiteral("bare")}; }
    bool Home(float) override { return true; }
    qint32 SendJob(const QByteArray&, bool, bool) override { return Send_Started; }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override { return true; }

    bool positionKnown = true;
    std::optional<float> reportedZ;
    bool zMoves = true;
    QStringList jogs;
};

// A driver with Z, a console, cut-through and a dropped link, to see the
// combined queries follow what they are built on.
class CapableDriver : public BareDriver
{
public:
    bool SupportsZ() override { return true; }
    bool HasConsole() override { return true; }
    bool SupportsCutThrough() override { return true; }
    // The dropped link is the only thing here that should make IsReady and IsResponding answer no.
    bool IsConnected() override { return false; }
    // With XY and Z both off, A is the only axis left that can make the combined jog queries
    // answer yes.
    bool CanJogXY() override { return false; }
    bool CanJogZ() override { return false; }
    bool SupportsContinuousJogA() override { return true; }
};

class QueueCallback : public ProtocolMsgCallback
{
public:
    // Messages are kept in order with their codes, so a test can check both how many arrived and
    // what they said.
    void message(const QString& text, qint32 code) override { lines.append({text, code}); }
    QList<QPair<QString, qint32>> lines;
};
} // namespace

class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void dummyIsNoMachine();
    void baseAnswers();
    void rotaryAxes_data();
    void rotaryAxes();
    void combinedQueriesFollowTheirBase();
    void jogXYZMovesZFirst();
    void positionRecord();
    void cylinderCorrection();
    void devicePresenceNeedsConnection();
    void messagesReachTheCallback();
    void freshJobOptions();
    void galvoLimitsKeepUnsharedFields();
};

void TestProtocol::dummyIsNoMachine()
{
    Protocol_Dummy dummy;
    QCOMPARE(dummy.GetName(), QString("No Machine"));
    QVERIFY(!dummy.CanCommunicate());
    QVERIFY(dummy.Init());
    // The dummy refuses a job with the plain code 2, the same number the base class gives for
    // UploadFile in baseAnswers.
    QCOMPARE(dummy.SendJob(QByteArray("G0 X1\n"), false, false), 2);
    CutBuilder plan;
    JobOptions options;
    QByteArray out;
    // The refusal must also leave the output empty, so that a caller can't mistake leftovers for a
    // job.
    QVERIFY(!dummy.GenerateCuts(plan, options, out, false));
    QVERIFY(out.isEmpty());
    QVERIFY(!dummy.SupportsMachineFile());
    QVERIFY(dummy.GetMachineFileType().isEmpty());
    QVERIFY(dummy.GetMachineFileExtensions().isEmpty());
    float x = 7, y = 8;
    std::optional<float> z, a;
    QVERIFY(!dummy.GetPosition(x, y, z, a));
    QVERIFY(!dummy.JogXY(1, 1, 10, 0, 0));
    QVERIFY(!dummy.JogZ(1, 10, 0, 0));
    // It keeps no link.
    FakeConnection link;
    // The link is offered and ignored: the pointer stays null, so the dummy never refers to a
    // connection that may be gone.
    dummy.SetConnection(&link);
    QVERIFY(dummy.connection == nullptr);
    QCOMPARE(dummy.metaObject()->className(), "Protocol_Dummy");
    QVERIFY(dummy.inherits("Protocol"));
}

void TestProtocol::baseAnswers()
{
    BareDriver driver;
    QCOMPARE(driver.GetLaserCount(), 1);
    QCOMPARE(driver.GetLaserMask(), 1);
    QCOMPARE(driver.GetSScale(), 1.0f);
    QCOMPARE(driver.GetJobProgress(), -1.0f);
    QCOMPARE(driver.GetJobElapsed(), -1.0f);
    QCOMPARE(driver.GetJobEstimate(), -1.0f);
    QVERIFY(driver.CanCommunicate());
    QVERIFY(driver.SupportsMachineFile());
    QVERIFY(driver.SupportsMaxPower());
    QVERIFY(driver.PausesInstantly());
    QVERIFY(driver.SupportsFloodFill());
    QVERIFY(driver.SupportsStartFromChoice());
    QVERIFY(driver.UsesPortAutoSelect());
    QVERIFY(driver.SupportsNegativeZ());
    QVERIFY(driver.SupportsRotarySetup());
    QVERIFY(driver.IsConnected() && driver.IsReady() && driver.IsResponding());
    QVERIFY(!driver.IsBusy() && !driver.IsGalvo() && !driver.IsGCodeDriver() && !driver.SupportsZ());
    QVERIFY(!driver.SupportsMachineLimits());
    QCOMPARE(driver.GetBaudRate(), 0);
    QCOMPARE(driver.UploadFile(QByteArray("x"), false, false), 2);
    QCOMPARE(driver.GetZFocusOffset(), 0.0f);
    QCOMPARE(driver.ReadInputPorts(), quint16(0));
    QVERIFY(driver.FireOn(50).isEmpty() && driver.ToolOff().isEmpty());
    // 99 is a marker value. The base class has no port to give and must leave the caller's
    // variable as it was.
    quint16 port = 99;
    QVERIFY(!driver.GetTCPPort(port));
    QCOMPARE(port, quint16(99));
    JobOptions options;
    QVERIFY(!driver.Frame({Point2(0, 0), Point2(1, 1)}, options, 50, 0, false, false));
}

void TestProtocol::rotaryAxes_data()
{
    QTest::addColumn<qint32>("axis");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<qint32>("units");
    QTest::newRow("X") << 0 << false << 0;
    QTest::newRow("Y") << 1 << true << 0;
    QTest::newRow("Z") << 2 << true << 0;
    // Axis 3 is the one row with unit 1. Axes 0 and 4 and the negative index are unsupported and
    // fall back to unit 0, so the units alone don't tell whether an axis can be used.
    QTest::newRow("A") << 3 << true << 1;
    QTest::newRow("B") << 4 << false << 0;
    QTest::newRow("out of range") << -1 << false << 0;
}

void TestProtocol::rotaryAxes()
{
    QFETCH(qint32, axis);
    QFETCH(bool, supported);
    QFETCH(qint32, units);
    BareDriver driver;
    QCOMPARE(driver.SupportsRotaryAxis(axis), supported);
    QCOMPARE(driver.GetRotaryAxisUnits(axis), units);
}

void TestProtocol::combinedQueriesFollowTheirBase()
{
    BareDriver bare;
    QVERIFY(!bare.SupportsZMove() && !bare.SupportsRelativeZ() && !bare.SupportsAutoFocus());
    QVERIFY(!bare.CanSendGCode());
    QVERIFY(!bare.OmitsCutThroughPauses());
    // BareDriver overrides neither CanJogXY nor CanJogZ, so this yes rests on the base answers.
    // Continuous jogging is a separate query and stays off.
    QVERIFY(bare.CanJog());
    QVERIFY(!bare.SupportsContinuousJog());

    CapableDriver capable;
    // These three answers are not overridden in CapableDriver. They turn to yes because SupportsZ
    // does, which shows that they are derived from it.
    QVERIFY(capable.SupportsZMove() && capable.SupportsRelativeZ() && capable.SupportsAutoFocus());
    QVERIFY(capable.CanSendGCode());
    QVERIFY(capable.OmitsCutThroughPauses());
    QVERIFY(!capable.IsReady() && !capable.IsResponding());
    QVERIFY(capable.CanJog()); // A alone is enough
    QVERIFY(capable.SupportsContinuousJog());
}

void TestProtocol::jogXYZMovesZFirst()
{
    BareDriver driver;
    QVERIFY(driver.JogXYZ(1, 2, 3, 100, 10, 0, 0));
    // The list records call order: Z goes first, and XY follows only once Z has been accepted.
    QCOMPARE(driver.jogs, QStringList({"Z 3", "XY 1 2"}));

    driver.jogs.clear();
    driver.zMoves = false;
    // A refused Z move ends the whole jog. The XY request is not made, so the list holds the Z
    // entry alone.
    QVERIFY(!driver.JogXYZ(1, 2, 3, 100, 10, 0, 0));
    QCOMPARE(driver.jogs, QStringList({"Z 3"}));
}

void TestProtocol::positionRecord()
{
    BareDriver driver;
    // The Z value is optional in GetPosition, so it has to be set here for the record's Z to
    // become valid.
    driver.reportedZ = 4.0f;
    AxisPosition record;
    QVERIFY(driver.GetPositionRecord(record));
    QVERIFY(record.X().valid && record.Y().valid && record.Z().valid);
    QCOMPARE(record.X().value, 12.5f);
    QCOMPARE(record.Y().value, -3.0f);
    QCOMPARE(record.Z().value, 4.0f);
    QVERIFY(!record.U().valid);

    float x = 0, y = 0;
    QVERIFY(driver.GetPositionXY(x, y));
    QCOMPARE(x, 12.5f);
    QCOMPARE(y, -3.0f);

    // A failed query leaves the caller's record as it was.
    driver.positionKnown = false;
    // These numbers differ from the driver's 12.5 and -3, and Y is marked invalid, so overwriting
    // either a value or a flag would be noticed.
    AxisPosition kept(1.0f, 5.0f, 2.0f);
    kept.Y().valid = false;
    QVERIFY(!driver.GetPositionRecord(kept));
    QVERIFY(kept.X().valid && !kept.Y().valid && kept.Z().valid);
    QCOMPARE(kept.X().value, 1.0f);
    QCOMPARE(kept.Z().value, 2.0f);
}

void TestProtocol::cylinderCorrection()
{
    BareDriver driver;
    // The starting values are chosen to differ from the defaults loaded further down, such as axis
    // 7 against 0 and diameter 1 against 50. A load that skips a field would therefore fail the
    // comparison.
    bool on = true, convex = false;
    qint32 axis = 7;
    float diameter = 1, focus = 2;
    // Without a device record nothing is read or changed.
    QVERIFY(!driver.LoadCylinderCorrection(on, axis, diameter, focus, convex));
    QCOMPARE(axis, 7);
    QVERIFY(!driver.SaveCylinderCorrection(true, 1, 2, 3, false));
    QVERIFY(!driver.SetCylinderCorrectionOn(true));
    // The refused call must not flip the driver's own flag either, or the driver and its missing
    // record would disagree.
    QVERIFY(!driver.cylinderCorrectionOn);
    QVERIFY(!driver.GetCylinderCorrectionOn(on));

    DeviceRecord device;
    driver.SetDevice(&device);
    QCOMPARE(driver.device, &device);
    // The record is still empty, so this load succeeds with defaults: off, axis 0, diameter 50,
    // focus 100, convex.
    QVERIFY(driver.LoadCylinderCorrection(on, axis, diameter, focus, convex));
    QCOMPARE(on, false);
    QCOMPARE(axis, 0);
    QCOMPARE(diameter, 50.0f);
    QCOMPARE(focus, 100.0f);
    QCOMPARE(convex, true);

    // All five values differ from the defaults, so the load that follows can pass only by reading
    // what was saved.
    QVERIFY(driver.SaveCylinderCorrection(true, 1, 80.5f, 120.0f, false));
    // The setting names are checked directly because they are the keys under which the record
    // stores the values; renaming one would lose settings already saved.
    QCOMPARE(device.settings.value("ccAxis").toInt(), 1);
    QCOMPARE(device.settings.value("ccDiameter").toDouble(), 80.5);
    QVERIFY(driver.LoadCylinderCorrection(on, axis, diameter, focus, convex));
    QCOMPARE(on, true);
    QCOMPARE(axis, 1);
    QCOMPARE(diameter, 80.5f);
    QCOMPARE(focus, 120.0f);
    QCOMPARE(convex, false);

    QVERIFY(driver.SetCylinderCorrectionOn(false));
    // The switch is read back through the record after being turned off, which shows that it can
    // be changed without saving the other values again.
    QVERIFY(driver.GetCylinderCorrectionOn(on));
    QCOMPARE(on, false);
}

void TestProtocol::devicePresenceNeedsConnection()
{
    BareDriver driver;
    // Presence is no property of the driver itself: without a connection it is no, and afterwards
    // it follows what the connection reports, as the change of present below shows.
    QVERIFY(!driver.IsDevicePresent());
    FakeConnection link;
    driver.SetConnection(&link);
    QVERIFY(driver.IsDevicePresent());
    link.present = false;
    QVERIFY(!driver.IsDevicePresent());
}

void TestProtocol::messagesReachTheCallback()
{
    // Drivers report through the callback the main window sets; without
    // one their lines are dropped.
    class Reporter : public BareDriver
    {
    public:
        // Gives the test a way to raise a message as a driver would, from inside a class derived
        // from Protocol.
        void Say(const QString& text, qint32 code) { ReportMessage(text, code); }
    };
    Reporter driver;
    driver.Say("dropped", ProtocolMsgCallback::Code_Info);
    QueueCallback callback;
    driver.messageCallback = &callback;
    driver.Say("ALARM:1", ProtocolMsgCallback::Code_Error);
    // Exactly one line shows that the message sent before the callback was set was dropped, not
    // held back and delivered later.
    QCOMPARE(callback.lines.size(), 1);
    QCOMPARE(callback.lines[0].first, QString("ALARM:1"));
    QCOMPARE(callback.lines[0].second, 1);
}

void TestProtocol::freshJobOptions()
{
    // Nothing is assigned, so these are the values a driver works with when the caller leaves a
    // field alone. Changing a default changes such jobs.
    const JobOptions options;
    QCOMPARE(options.startFrom, 2);
    QCOMPARE(options.anchorH, 0);
    QCOMPARE(options.anchorV, 2);
    QCOMPARE(options.rotaryAxis, 1);
    QCOMPARE(options.rotarySteps, 360.0f);
    QCOMPARE(options.rotaryDiameter, 50.0f);
    QVERIFY(!options.rotaryEnabled && !options.feederEnabled && !options.runFromHere && !options.noReturn);
    QCOMPARE(options.originX, 0.0f);
    QCOMPARE(options.zStart, 0.0f);
    QCOMPARE(options.feedRepeatCount, 0);
}

void TestProtocol::galvoLimitsKeepUnsharedFields()
{
    MachineLimits limits;
    // Read before the switch to show that the changed fields really move: MaxSpeedX from 500 to
    // 7000, RapidSpeed from 400 to 7000.
    QCOMPARE(limits.MaxSpeedX, 500.0f);
    QCOMPARE(limits.RapidSpeed, 400.0f);
    QVERIFY(!limits.FastWhiteScan);
    limits.SetGalvoDefaults();
    QCOMPARE(limits.MaxSpeedX, 7000.0f);
    QCOMPARE(limits.MaxAccelY, 1500000.0f);
    QCOMPARE(limits.ScanAccelX, 1500000.0f);
    QCOMPARE(limits.RapidSpeed, 7000.0f);
    QVERIFY(limits.FastWhiteScan);
    // From here on come the fields the galvo defaults should leave alone. They are compared with
    // fixed numbers, so a change to the ordinary defaults fails here too.
    QCOMPARE(limits.CornerTolerance, 0.01f);
    QCOMPARE(limits.MinCornerSpeed, 1.0f);
    QCOMPARE(limits.FastWhiteScanSpeed, 400.0f);
    QCOMPARE(limits.SpeedFactor, 1.0f);
    QCOMPARE(limits.GlobalFactor, 1.0f);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
