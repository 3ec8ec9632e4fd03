/*
 * Sends whole jobs through the Ruida, Topwisdom and Trocen protocols and checks what reaches the
 * controller: packet sizes, order, names, the start command, and the texts and progress the user
 * sees. The Ruida network tests run over real UDP sockets between a fake controller and a host
 * link, while the others use in-memory links. A job is either a synthetic stream of ten-byte
 * commands or cuts generated from a small plan. SendJob's result tells apart a started job, a
 * failed one and one the user declined, and the tests check that a job refused at the outset sends
 * no data.
 */
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/DspFixtures.h"
#include "support/DspPlanFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/FakeXorControllers.h"
#include "support/FeedbackFakes.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <cmath>
#include <memory>

namespace
{
constexpr quint16 kHostPort = 40200;
constexpr quint16 kControllerPort = 50200;

// A stream of `count` ten-byte commands (an opcode and nine argument bytes).
QByteArray TenByteCommands(int count)
{
    QByteArray s;
    for (int i = 0; i < count; ++i)
    {
        s.append(char(0x88));
        for (int k = 0; k < 9; ++k)
            s.append(char((i + k) & 0x7F));
    }
    return s;
}

// The controller on its own port and the host on its own, as the machines
// use them; when another run holds them, both wait for it, and after 30 s
// the test goes on with ports the system picks.
struct Rig
{
    // The key is the byte the fake uses to scramble its traffic. Tests check IsReady() right after
    // this, because the fallback below doesn't check that its socket was bound.
    explicit Rig(quint8 key)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000)
        {
            controller = std::make_unique<FakeRuidaController>(key, kControllerPort);
            // The probe finds out whether the host port can be bound. It is closed again straight
            // away, since the real link has to bind the same port.
            QUdpSocket probe;
            const bool hostFree = probe.bind(QHostAddress::Any, kHostPort);
            probe.close();
            if (controller->IsReady() && hostFree)
            {
                link = UdpLinkTo(kControllerPort, kHostPort);
                return;
            }
            // Gives the controller port back before sleeping. Otherwise two waiting runs could
            // each hold one port and block the other.
            controller.reset();
            QThread::msleep(100);
        }
        qInfo("ports %d and %d are busy: using free ones", kHostPort, kControllerPort);
        controller = std::make_unique<FakeRuidaController>(key);
        link = UdpLinkTo(controller->Port());
    }
    // Members are destroyed in reverse order, so the link goes before the controller it talks to.
    // Protocols get the link as a raw pointer, so a rig has to be declared before the protocol
    // that uses it.
    std::unique_ptr<FakeRuidaController> controller;
    std::unique_ptr<Connection_UDP> link;
};

QByteArray Joined(const QList<QByteArray>& parts)
{
    QByteArray all;
    for (const QByteArray& p : parts)
        all += p;
    return all;
}

QList<qsizetype> Sizes(const QList<QByteArray>& parts)
{
    QList<qsizetype> sizes;
    for (const QByteArray& p : parts)
        sizes.append(p.size());
    return sizes;
}

} // namespace

class TestDspJobSend : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, so a change to the shared key table doesn't
    // carry over into the next one.
    void cleanup() { DspKeyTable::RestoreShipped(); }
    void identifiesTheController();
    void packetsFollowTheSizeRule();
    void serialPacketsLeaveRoomForTheChecksum();
    void cuttingRules();
    void unacknowledgedPacketEndsTheJob();
    void lowMemoryAsks();
    void busyControllerRefuses();
    void savedFileSendsTheSameBytes();
    void progressOfALongTransfer();
    void scanOffsetTable();
    void trocenSendsNameDataAndStart();
    void topwisdomNamesTheJob();
    void transferTexts();
};

void TestDspJobSend::identifiesTheController()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    Protocol_Ruida ruida;
    RecordingCallback messages;
    ruida.messageCallback = &messages;
    ruida.SetConnection(rig.link.get());
    quint16 local = 0;
    quint16 remote = 0;
    QVERIFY(ruida.GetUDPPorts(local, remote));
    QCOMPARE(local, kHostPort);
    QCOMPARE(remote, kControllerPort);
    // Init asks the controller who it is and fills in the model, the model code and the size of
    // the work area.
    QVERIFY(ruida.Init());
    QCOMPARE(ruida.model, qint32(RuidaModel_RDC644XG));
    QCOMPARE(ruida.modelCode, QStringLiteral("644XG"));
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Found RDC644XG")});
    QCOMPARE(ruida.workWidth, 600.0f);
    QCOMPARE(ruida.workHeight, 400.0f);
    const QStringList names = ruida.GetModelNames();
    QCOMPARE(names.size(), 20);
    // The list of names starts with Auto, which is counted among the 20.
    QCOMPARE(names.first(), QStringLiteral("Auto"));
    QCOMPARE(names.last(), QStringLiteral("RDV6332M"));

    // A controller that never answers: the user reads why.
    rig.controller->silent = true;
    Protocol_Ruida other;
    other.messageCallback = &messages;
    other.SetConnection(rig.link.get());
    // Cleared so that the next comparison sees just the messages of the second Init.
    messages.lines.clear();
    QVERIFY(!other.Init());
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("No device found")});
}

void TestDspJobSend::packetsFollowTheSizeRule()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    Protocol_Ruida ruida;
    RecordingCallback messages;
    ruida.messageCallback = &messages;
    ruida.SetConnection(rig.link.get());
    const QByteArray stream = TenByteCommands(300);
    QCOMPARE(ruida.SendJob(stream, false, false), qint32(Protocol::Send_Started));
    // 100 commands of 10 bytes fill a packet of 1002 with its checksum; a
    // network with a smaller packet limit cuts them smaller.
    const int mtu = rig.link->MaxPacketSize();
    const int size = (mtu > 0 && mtu < 1002) ? mtu : 1002;
    // The two checksum bytes come off first, and the rest is rounded down to whole commands: 1002
    // gives 1000, and a limit of 548 would give 540.
    const int perPacket = (size - 2) / 10 * 10;
    const QList<QByteArray> frames = rig.controller->DataFrames();
    QCOMPARE(frames.first().size(), qsizetype(perPacket + 2));
    // Division rounded up: 3000 bytes make 3 packets of 1000, or 6 packets of 540.
    QCOMPARE(frames.size(), qsizetype((3000 + perPacket - 1) / perPacket));
    QCOMPARE(Joined(rig.controller->DataPayloads()), stream);
    QCOMPARE(messages.lines.size(), 1);
    // 3000 / 1024 is 2.93, and the text cuts it to 2. The rate after the @ depends on timing, so
    // just the start is compared.
    QVERIFY(messages.lines.first().first.startsWith(QStringLiteral("File send successful: 2 Kb @ ")));
    // After a transfer the progress value goes back to -1 and the long timeout is switched off.
    // The failing job further down is held to the same rule.
    QCOMPARE(ruida.transferProgress, -1.0f);
    QVERIFY(!ruida.longTimeout);
}

void TestDspJobSend::serialPacketsLeaveRoomForTheChecksum()
{
    Protocol_Ruida ruida;
    RuidaSerialLink serial(0x88);
    RecordingCallback messages;
    ruida.messageCallback = &messages;
    ruida.SetConnection(&serial);
    const QByteArray stream = TenByteCommands(300);
    QCOMPARE(ruida.SendJob(stream, false, false), qint32(Protocol::Send_Started));
    // A link this fast may take under a millisecond: the rate stays a number.
    QCOMPARE(messages.lines.size(), 1);
    const QString line = messages.lines.first().first;
    bool isNumber = false;
    // Split at the spaces, "File send successful: 2 Kb @ rate" has the rate as field 6, counting
    // from 0. An elapsed time of 0 ms must not turn it into infinity.
    const double rate = line.section(QLatin1Char(' '), 6, 6).toDouble(&isNumber);
    QVERIFY2(isNumber && std::isfinite(rate) && rate > 0.0, qPrintable(line));
    QList<QByteArray> data;
    for (const QByteArray& p : serial.Payloads())
        if (!RuidaResponder::IsMemoryAccess(p))
            data.append(p);
    // Serial packets carry 99 whole commands, 990 bytes, and the 30 bytes left over make the last
    // one.
    QCOMPARE(Sizes(data), (QList<qsizetype>{990, 990, 990, 30}));
    QCOMPARE(Joined(data), stream);
}

void TestDspJobSend::cuttingRules()
{
    // Store mode cuts fixed slices.
    const QByteArray stream = TenByteCommands(300);
    // Each pair is an offset and a length. The packet size given includes the two checksum bytes,
    // so 1024 leaves 1022. These slices ignore command borders: the first ends inside the command
    // that starts at 1020.
    QList<QPair<qsizetype, qsizetype>> slices = Protocol_Ruida::CutPackets(stream, 1024, false);
    QCOMPARE(slices, (QList<QPair<qsizetype, qsizetype>>{{0, 1022}, {1022, 1022}, {2044, 956}}));
    // A command longer than a packet goes alone; the next one starts anew.
    QByteArray big = QByteArray::fromHex("e711") + QByteArray(1008, '\x01');
    const QByteArray mixed = TenByteCommands(2) + big + TenByteCommands(1);
    slices = Protocol_Ruida::CutPackets(mixed, 1002, true);
    // The first 20 bytes are closed off early, the long command takes bytes 20 to 1029, and the
    // last command isn't added to it.
    QCOMPARE(slices, (QList<QPair<qsizetype, qsizetype>>{{0, 20}, {20, 1010}, {1030, 10}}));
    // On the RDC644XG-LY-1Gb that preview block fills its 1012-byte packet.
    slices = Protocol_Ruida::CutPackets(big + big, 1012, true);
    QCOMPARE(slices, (QList<QPair<qsizetype, qsizetype>>{{0, 1010}, {1010, 1010}}));
    Protocol_Ruida ruida;
    ruida.model = RuidaModel_644XG_LY_1G;
    QCOMPARE(ruida.StreamPacketSize(), 1012);
}

void TestDspJobSend::unacknowledgedPacketEndsTheJob()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    // The fake acknowledges one data packet and then stays quiet, so the second one times out. The
    // shorter timeout keeps the test quick.
    rig.controller->dataAcks = 1;
    DeviceRecord device;
    device.SetSettingInt(QLatin1StringView("NetworkTimeout"), 300);
    Protocol_Ruida ruida;
    ruida.SetDevice(&device);
    RecordingCallback messages;
    ruida.messageCallback = &messages;
    ruida.SetConnection(rig.link.get());
    QCOMPARE(ruida.SendJob(TenByteCommands(300), false, false), qint32(Protocol::Send_Failed));
    QCOMPARE(messages.Texts(), QStringList{QStringLiteral("File send failed")});
    // Three payloads arrive: the acknowledged packet, the unanswered one, and e700d7. The test
    // polls because the last one can still be on its way when SendJob returns.
    QTRY_COMPARE_WITH_TIMEOUT(rig.controller->DataPayloads().size(), qsizetype(3), 5000);
    const QList<QByteArray> data = rig.controller->DataPayloads();
    QCOMPARE(data.last(), QByteArray::fromHex("e700d7"));
    // The closing command goes out a single time, even though it isn't acknowledged either.
    QCOMPARE(data.count(QByteArray::fromHex("e700d7")), qsizetype(1));
    QCOMPARE(ruida.transferProgress, -1.0f);
    QVERIFY(!ruida.longTimeout);
}

void TestDspJobSend::lowMemoryAsks()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    // 0x0407 holds the free memory in bytes. The job has 3000, so the driver has to ask first.
    rig.controller->SetMemory(0x0407, 1024);
    Protocol_Ruida ruida;
    ScriptedPrompter prompter;
    // One answer per send: No for the first, Yes for the second.
    prompter.answers = {false, true};
    ruida.prompter = &prompter;
    ruida.SetConnection(rig.link.get());
    const QByteArray stream = TenByteCommands(300);
    QCOMPARE(ruida.SendJob(stream, false, false), qint32(Protocol::Send_Declined));
    QVERIFY(rig.controller->DataPayloads().isEmpty());
    QCOMPARE(prompter.asked.size(), 1);
    QCOMPARE(prompter.asked.first().title, QStringLiteral("Possible low controller memory"));
    // 3000 / 1024 = 2.93 is shown as 2.9, and 1024 / 1024 as 1.0.
    QCOMPARE(
        prompter.asked.first().text,
        QStringLiteral("Your file is 2.9 Kb, but your controller has only 1.0 Kb free.  Continue?\n\n(If you "
                       "are overwriting a file of the same size it is likely safe to ignore this)"));
    // Yes goes on.
    QCOMPARE(ruida.SendJob(stream, false, false), qint32(Protocol::Send_Started));
    // The controller holds the stream exactly once, so the declined attempt left no data there.
    QCOMPARE(Joined(rig.controller->DataPayloads()), stream);
}

void TestDspJobSend::busyControllerRefuses()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    rig.controller->SetMemory(0x0400, 1);
    Protocol_Ruida ruida;
    ruida.SetConnection(rig.link.get());
    // A running controller gives Send_Failed, not Send_Declined, because no user was asked.
    QCOMPARE(ruida.SendJob(TenByteCommands(3), false, false), qint32(Protocol::Send_Failed));
    QVERIFY(rig.controller->DataPayloads().isEmpty());
}

void TestDspJobSend::savedFileSendsTheSameBytes()
{
    Rig rig(0x38);
    QVERIFY(rig.controller->IsReady());
    Protocol_Ruida ruida;
    ruida.SetConnection(rig.link.get());
    // Init takes over the controller's key, here 0x38, so it has to come before the job is
    // generated and sent.
    QVERIFY(ruida.Init());
    QCOMPARE(ruida.keyByte, quint8(0x38));
    JobPlan plan;
    CutSetting* layer = plan.Layer(0);
    for (int i = 0; i < 40; ++i)
        plan.Path({{float(i), 0}, {float(i), 50}, {float(i) + 0.5f, 50}}, false, layer);
    QByteArray fresh;
    QByteArray file;
    QVERIFY(ruida.GenerateCuts(plan.builder, JobOptions(), fresh, false));
    // The last argument picks the saved-file form of the same cuts. SendJob gets the matching flag
    // as its second argument, and the two must agree for the bytes on the wire to come out equal.
    QVERIFY(ruida.GenerateCuts(plan.builder, JobOptions(), file, true));
    rig.controller->ClearFrames();
    QCOMPARE(ruida.SendJob(fresh, false, false), qint32(Protocol::Send_Started));
    // The frames are copied before they are cleared. Comparing whole frames covers the packet
    // borders and checksums as well as the data.
    const QList<QByteArray> freshFrames = rig.controller->DataFrames();
    rig.controller->ClearFrames();
    QCOMPARE(ruida.SendJob(file, true, false), qint32(Protocol::Send_Started));
    QCOMPARE(rig.controller->DataFrames(), freshFrames);
    QCOMPARE(Joined(rig.controller->DataPayloads()), fresh);
}

void TestDspJobSend::progressOfALongTransfer()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    Protocol_Ruida ruida;
    RecordingProgress progress;
    ruida.progress = &progress;
    ruida.SetConnection(rig.link.get());
    // 130 packets: the value every 16th, the label at the 128th.
    const QByteArray stream = TenByteCommands(100 * 130);
    QCOMPARE(ruida.SendJob(stream, false, false), qint32(Protocol::Send_Started));
    // The packet count is known only after sending. With a smaller network limit there are more
    // packets, and the expected steps below would not apply.
    if (rig.controller->DataFrames().size() != 130)
        QSKIP("the network's packet limit is below 1002 bytes");
    QCOMPARE(progress.maximum, 10000);
    QCOMPARE(progress.labels.size(), 2);
    QCOMPARE(progress.labels.first(), QStringLiteral("Sending 126.95 Kb"));
    QVERIFY(QRegularExpression(QStringLiteral("^Sending 126\\.953 Kb - \\d+:\\d\\d$"))
                .match(progress.labels.last())
                .hasMatch());
    // Progress runs from 0 to 10000 and is cut to a whole number: 16 / 130 * 10000 = 1230.77 gives
    // 1230, and 128 packets give 9846. The first recorded value is skipped.
    QCOMPARE(progress.values.mid(1, 8), (QList<int>{1230, 2461, 3692, 4923, 6153, 7384, 8615, 9846}));
    QCOMPARE(progress.values.last(), 10000);
    QVERIFY(progress.closes >= 1);
}

void TestDspJobSend::scanOffsetTable()
{
    Rig rig(0x88);
    QVERIFY(rig.controller->IsReady());
    Protocol_Ruida ruida;
    ruida.SetConnection(rig.link.get());
    // 17 entries are no table.
    rig.controller->SetMemory(0x0544, qint32(0x77885511));
    QVERIFY(!ruida.SupportsScanOffsets());
    rig.controller->SetMemory(0x0544, qint32(0x77885500));
    QVERIFY(ruida.SupportsScanOffsets());
    // The list starts with an entry to show that reading an empty table clears it.
    QList<ScanOffset> list{ScanOffset{120.0f, 0.0f, 0.0f}};
    QVERIFY(ruida.ReadScanOffsets(list));
    QVERIFY(list.isEmpty());

    QVERIFY(ruida.WriteScanOffsets({ScanOffset{250.5f, -0.5f, 0.25f}, ScanOffset{500.0f, 0.1f, -0.02f}}));
    QCOMPARE(quint32(rig.controller->Memory(0x0544)), 0x77885502u);
    // Speeds are stored in thousandths from 0x0545 on: 250.5 becomes 250500.
    QCOMPARE(rig.controller->Memory(0x0545), 250500);
    // The second column begins 16 places later and packs two signed 16-bit thousandths into one
    // value: line shift -0.5 is -500 = 0xFE0C in the upper half, start adjust 0.25 is 250 = 0x00FA
    // in the lower.
    QCOMPARE(quint32(rig.controller->Memory(0x0555)), 0xFE0C00FAu);
    QVERIFY(ruida.ReadScanOffsets(list));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].speed, 250.5f);
    QCOMPARE(list[0].lineShift, -0.5f);
    QCOMPARE(list[0].startAdjust, 0.25f);
    // A small negative value in the lower half must keep its sign: -0.02 is stored as -20.
    QCOMPARE(list[1].startAdjust, -0.02f);
}

void TestDspJobSend::trocenSendsNameDataAndStart()
{
    DeviceRecord device;
    // The key is set on the device as well as the fake, because both ends must use the same one.
    device.SetSettingInt(QLatin1StringView("ControllerKey"), 0x6C);
    FakeTrocen machine(0x6C, ConnectionType_UDP);
    Protocol_Trocen trocen;
    trocen.SetDevice(&device);
    trocen.SetConnection(&machine.link);
    JobPlan plan;
    plan.Path({{0, 0}, {5, 0}, {5, 5}}, true, plan.Layer(0));
    QByteArray fresh;
    QVERIFY(trocen.GenerateCuts(plan.builder, JobOptions(), fresh, false));
    // Bigger than one packet.
    fresh += QByteArray(1500, '\x11');
    QCOMPARE(trocen.SendJob(fresh, false, false), qint32(Protocol::Send_Started));
    // No project is current, so this name is sent. It goes out twice: as text with an end byte,
    // then as values of four letters each, KERF, WERK and S, the last one filled up with zeros.
    QByteArray name = QByteArray::fromHex("e702e801") + "KERFWERKS" + QByteArray(1, '\0');
    name +=
        fake_ruida::Value35(0x4B455246) + fake_ruida::Value35(0x5745524B) + fake_ruida::Value35(0x53000000);
    // Frame 0 is the status read, so the name is in frame 1. Four header bytes come before the
    // payload, and bytes 2 and 3 hold the packet number.
    QCOMPARE(machine.frames[1].mid(4), name);
    QCOMPARE(machine.Data(), fresh);
    // Packet numbers count from 1 on the data packets.
    QCOMPARE(machine.frames[2].mid(2, 2), QByteArray::fromHex("0001"));
    QCOMPARE(machine.frames[3].mid(2, 2), QByteArray::fromHex("0002"));
    // The start command comes last, once the data is through.
    QCOMPARE(machine.frames.last().mid(4), QByteArray::fromHex("d843"));

    // The saved file goes out as the fresh stream did.
    QByteArray file;
    QVERIFY(trocen.GenerateCuts(plan.builder, JobOptions(), file, true));
    // Generated again because the first stream had 1500 bytes added and no longer matches the
    // plan.
    QByteArray freshAgain;
    QVERIFY(trocen.GenerateCuts(plan.builder, JobOptions(), freshAgain, false));
    machine.frames.clear();
    QCOMPARE(trocen.SendJob(file, true, false), qint32(Protocol::Send_Started));
    QCOMPARE(machine.Data(), freshAgain);

    // Running: nothing is sent after the status read.
    machine.memory[0x0651] = 1;
    machine.frames.clear();
    QCOMPARE(trocen.SendJob(fresh, false, false), qint32(Protocol::Send_Failed));
    QCOMPARE(machine.frames.size(), 1);
}

void TestDspJobSend::topwisdomNamesTheJob()
{
    DeviceRecord device;
    device.SetSettingInt(QLatin1StringView("ControllerKey"), 0x3C);
    RespondingLink serial(ConnectionType_Serial);
    QList<QByteArray> payloads;
    // Undoes the key's XOR on each write and records the plain bytes. It returns nothing, so this
    // job has to get through without a reply from the machine.
    serial.respond = [&](const QByteArray& written)
    {
        QByteArray plain = written;
        for (char& c : plain)
            c = char(quint8(c) ^ 0x3C);
        payloads.append(plain);
        return QByteArray();
    };
    Project project;
    project.filePath = QStringLiteral("/tmp/coasters.kwrk");
    SetCurrentProject(&project);
    Protocol_Topwisdom topwisdom;
    topwisdom.SetDevice(&device);
    topwisdom.SetConnection(&serial);
    ScriptedPrompter prompter;
    topwisdom.prompter = &prompter;
    JobPlan plan;
    plan.Path({{0, 0}, {5, 0}, {5, 5}}, true, plan.Layer(0));
    QByteArray file;
    QVERIFY(topwisdom.GenerateCuts(plan.builder, JobOptions(), file, true));
    QByteArray plain;
    // Both forms are made from the same plan: the file form is sent, and the plain one serves as
    // the base for the expected bytes.
    QVERIFY(topwisdom.GenerateCuts(plan.builder, JobOptions(), plain, false));

    // The project's file name is offered; the answer is upper-cased and
    // written into the plain stream, zero-padded.
    prompter.names = {QStringLiteral("cup7")};
    QCOMPARE(topwisdom.SendJob(file, true, false), qint32(Protocol::Send_Started));
    QCOMPARE(prompter.asked.size(), 1);
    QCOMPARE(prompter.asked.first().kind, QStringLiteral("name"));
    QCOMPARE(prompter.asked.first().buttons.first(), QStringLiteral("coasters"));
    QCOMPARE(project.jobFileName, QByteArray("CUP7"));
    // The last payload is the command that follows the job, so it is left out here and compared on
    // its own below.
    QByteArray sent = Joined(payloads.mid(0, payloads.size() - 1));
    QByteArray expected = plain;
    // The name field is the 8 bytes from offset 8. CUP7 plus four zeros fills it exactly, so the
    // stream keeps its length.
    expected.replace(8, 8, QByteArray("CUP7") + QByteArray(4, '\0'));
    QCOMPARE(sent, expected);
    QCOMPARE(payloads.last(), QByteArray::fromHex("e104d100"));

    // Cancelled: nothing goes out.
    payloads.clear();
    // A null name stands for a cancelled prompt. The result is Send_Declined, and not one byte is
    // written.
    prompter.names = {QString()};
    QCOMPARE(topwisdom.SendJob(plain, false, false), qint32(Protocol::Send_Declined));
    QVERIFY(payloads.isEmpty());
    // The project is a local variable, so the global pointer has to be cleared before it goes out
    // of scope.
    SetCurrentProject(nullptr);
}

void TestDspJobSend::transferTexts()
{
    // Takes seconds, not milliseconds: 3725 = 3600 + 2 * 60 + 5. Unlike the run time text, 59 s
    // keeps its hour field.
    QCOMPARE(DspProtocol::FormatDuration(3725), QStringLiteral("1:02:05"));
    QCOMPARE(DspProtocol::FormatDuration(59), QStringLiteral("0:00:59"));
}

QTEST_GUILESS_MAIN(TestDspJobSend)
#include "tst_dspjobsend.moc"
