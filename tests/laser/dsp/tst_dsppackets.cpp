#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTest>

namespace
{
// The key a Ruida frame was scrambled with, from its first payload byte
// (every probe starts DA).
quint8 KeyOfProbe(const QByteArray& written, bool withChecksum)
{
    RuidaScrambler s;
    return s.FindKey(quint8(written[withChecksum ? 2 : 0]), 0xDA);
}

DeviceRecord DeviceWithKey(int key)
{
    DeviceRecord device;
    device.SetSettingInt(QLatin1StringView("ControllerKey"), key);
    return device;
}
} // namespace

class TestDspPackets : public QObject
{
    Q_OBJECT

private slots:
    void ruidaFrameChecksum();
    void ruidaSerialSendsBarePayloadWithoutWaiting();
    void ruidaUdpNeedsExactlyTheAckByte();
    void ruidaBridgeLongFramesCountAsAcknowledged();
    void probeOnSilentUdpTriesThreeCandidates();
    void probeOnSilentSerialTriesEveryCandidateOnce();
    void probeFollowsTheControllersAcknowledgement();
    void unknownHardwareIdProbesAgain();
    void repliesOnlyFromTheControllersAddressAndPort();
    void ruidaReplyShorterThanAValueFails();
    void emptyDatagramsAreNoAnswer_data();
    void emptyDatagramsAreNoAnswer();
    void emptyReadIsNoAcknowledgement();
    void xorFramesStartWithTheKey_data();
    void xorFramesStartWithTheKey();
    void trocenRepliesParseFromTheirOffset_data();
    void trocenRepliesParseFromTheirOffset();
    void walkStopsAtTheEndOfTheReply();
    void missingKeyIsReported();
};

void TestDspPackets::ruidaFrameChecksum()
{
    Protocol_Ruida ruida;
    ruida.SetKey(0x88);
    // Two payload bytes that the controller's rule scrambles to FF.
    const char plain = char(fake_ruida::Unscramble(0xFF, 0x88));
    QByteArray frame = Protocol_Ruida::Frame(QByteArray(2, plain));
    ruida.Scramble(frame);
    QCOMPARE(frame, QByteArray::fromHex("01feffff"));

    QByteArray zero = Protocol_Ruida::Frame(QByteArray(1, '\0'));
    ruida.Scramble(zero);
    QCOMPARE(zero, QByteArray::fromHex("008989"));
    // The acknowledgement the driver waits for is CC under its key.
    QCOMPARE(ruida.ExpectedAck(), fake_ruida::Scramble(0xCC, 0x88));
}

void TestDspPackets::ruidaSerialSendsBarePayloadWithoutWaiting()
{
    Protocol_Ruida ruida;
    FakeConnection serial(ConnectionType_Serial);
    ruida.SetConnection(&serial);
    ruida.SetKey(0x11);
    serial.Open();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(ruida.SendCommand(0xD801));
    QVERIFY(timer.elapsed() < 500);
    // No checksum bytes on serial, but the payload is scrambled.
    QCOMPARE(serial.written, fake_ruida::ScrambleAll(QByteArray::fromHex("d801"), 0x11));
}

void TestDspPackets::ruidaUdpNeedsExactlyTheAckByte()
{
    Protocol_Ruida ruida;
    ruida.SetKey(0x88);
    RespondingLink udp(ConnectionType_UDP);
    udp.Open();
    ruida.SetConnection(&udp);
    const char ack = char(fake_ruida::Scramble(0xCC, 0x88));

    udp.respond = [&](const QByteArray&) { return QByteArray(1, ack); };
    QVERIFY(ruida.SendCommand(0xD801));
    // The frame went out whole, checksum first.
    QCOMPARE(udp.writes.last().size(), 4);

    udp.respond = [&](const QByteArray&) { return QByteArray(1, ack) + QByteArray(1, ack); };
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ruida.SendCommand(0xD801));
    QVERIFY(timer.elapsed() >= 990);
}

void TestDspPackets::ruidaBridgeLongFramesCountAsAcknowledged()
{
    Protocol_Ruida ruida;
    FakeConnection bridge(ConnectionType_TCP_Relay);
    bridge.Open();
    ruida.SetConnection(&bridge);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(ruida.SendPacket(QByteArray(600, '\x01')));
    QVERIFY(timer.elapsed() < 500);
    // 500 bytes still wait for an acknowledgement that never comes.
    timer.restart();
    QVERIFY(!ruida.SendPacket(QByteArray(500, '\x01')));
    QVERIFY(timer.elapsed() >= 990);
    quint8 ack = 0;
    QVERIFY(ruida.SendPacketGetAck(QByteArray(501, '\x01'), ack));
    QCOMPARE(ack, ruida.ExpectedAck());
}

void TestDspPackets::probeOnSilentUdpTriesThreeCandidates()
{
    const DspKeyTable keys = MadeUpKeys();
    KeyTableGuard guard(DspFamily::Ruida, keys);
    Protocol_Ruida ruida;
    FakeConnection udp(ConnectionType_UDP);
    ruida.SetConnection(&udp);
    ruida.candidateIndex = 5;
    MessageCapture capture(true);
    QVERIFY(!ruida.StartCommand());
    QCOMPARE(udp.writes.size(), 4);
    QList<quint8> used;
    for (const QByteArray& w : std::as_const(udp.writes))
        used.append(KeyOfProbe(w, true));
    QCOMPARE(used, (QList<quint8>{keys.KeyAt(5), keys.KeyAt(5), keys.KeyAt(6), keys.KeyAt(7)}));
    QCOMPARE(ruida.candidateIndex, qsizetype(7));
    QVERIFY(ruida.keyUnknown);
    QVERIFY(!ruida.IsIdentified());
    QCOMPARE(ruida.keyByte, keys.KeyAt(0)); // back to the default key
    QVERIFY(capture.Texts().contains(QStringLiteral("Sending initial test query")));
}

void TestDspPackets::probeOnSilentSerialTriesEveryCandidateOnce()
{
    const DspKeyTable keys = MadeUpKeys();
    KeyTableGuard guard(DspFamily::Ruida, keys);
    Protocol_Ruida ruida;
    FakeConnection serial(ConnectionType_Serial);
    ruida.SetConnection(&serial);
    ruida.candidateIndex = 3;
    QVERIFY(!ruida.StartCommand());
    QCOMPARE(serial.writes.size(), 12);
    QList<quint8> used;
    for (const QByteArray& w : std::as_const(serial.writes))
        used.append(KeyOfProbe(w, false));
    QList<quint8> expected;
    for (int i = 0; i < 12; ++i)
        expected.append(keys.KeyAt((3 + i) % 12));
    QCOMPARE(used, expected);
    QCOMPARE(ruida.candidateIndex, qsizetype(3));

    // A table of three wraps at three.
    KeyTableGuard shortTable(DspFamily::Ruida, MadeUpKeys(3));
    serial.writes.clear();
    ruida.candidateIndex = 1;
    QVERIFY(!ruida.StartCommand());
    QCOMPARE(serial.writes.size(), 3);
    QCOMPARE(ruida.candidateIndex, qsizetype(1));
}

void TestDspPackets::probeFollowsTheControllersAcknowledgement()
{
    const DspKeyTable keys = MadeUpKeys();
    KeyTableGuard guard(DspFamily::Ruida, keys);
    FakeRuidaController controller(keys.KeyAt(9));
    QVERIFY(controller.IsReady());
    Protocol_Ruida ruida;
    auto udp = UdpLinkTo(controller.Port());
    ruida.SetConnection(udp.get());
    ruida.candidateIndex = 2;
    MessageCapture capture(false);
    QVERIFY(ruida.StartCommand());
    QCOMPARE(ruida.candidateIndex, qsizetype(9));
    QCOMPARE(ruida.keyByte, keys.KeyAt(9));
    QVERIFY(!ruida.keyUnknown);
    QVERIFY(ruida.IsIdentified());
    QCOMPARE(ruida.model, qint32(RuidaModel_RDC644XG));
    QVERIFY(capture.Texts().contains(
        QStringLiteral("Found magic: %1 (0x%2)").arg(keys.KeyAt(9)).arg(keys.KeyAt(9), 0, 16)));
    // Known now: the next check is one query under the same key.
    controller.ClearFrames();
    QVERIFY(ruida.StartCommand());
    const QList<FakeRuidaController::Received> frames = controller.Frames();
    QVERIFY(!frames.isEmpty());
    QCOMPARE(KeyOfProbe(frames.first().raw, true), keys.KeyAt(9));
}

void TestDspPackets::unknownHardwareIdProbesAgain()
{
    FakeRuidaController controller(0x88);
    QVERIFY(controller.IsReady());
    controller.SetMemory(0x057E, qint32(0x1234u << 16));
    Protocol_Ruida ruida;
    auto udp = UdpLinkTo(controller.Port());
    ruida.SetConnection(udp.get());
    ruida.model = RuidaModel_KT332N;
    QVERIFY(ruida.StartCommand());
    QCOMPARE(ruida.model, qint32(RuidaModel_RDC644XG));
    QVERIFY(ruida.keyUnknown);

    controller.SetMemory(0x057E, qint32(0x6500u << 16));
    QVERIFY(ruida.StartCommand());
    QVERIFY(!ruida.keyUnknown);
}

void TestDspPackets::repliesOnlyFromTheControllersAddressAndPort()
{
    FakeRuidaController controller(0x88);
    QVERIFY(controller.IsReady());
    // Before every answer: an acknowledgement and a reply naming an
    // RDC5121, from 127.0.0.2 and from another port of 127.0.0.1.
    controller.impostors = true;
    Protocol_Ruida ruida;
    auto udp = UdpLinkTo(controller.Port());
    ruida.SetConnection(udp.get());
    QVERIFY(udp->requireRemotePort);
    ruida.SetKey(0x88);
    {
        const ConnectionSession session(udp.get(), 1000, 0);
        QByteArray reply;
        quint8 ack = 0;
        QVERIFY(ruida.ReadMemoryProbe(0x057E, reply, 9, ack));
        QCOMPARE(reply, QByteArray::fromHex("da01057e") + fake_ruida::Value35(qint32(0x6500u << 16)));
        qint32 travel = 0;
        QVERIFY(ruida.ReadMemory(0x0026, travel));
        QCOMPARE(travel, 600000);
    }
    QVERIFY(ruida.StartCommand());
    QCOMPARE(ruida.model, qint32(RuidaModel_RDC644XG));
    QCOMPARE(ruida.lastHardwareValue, 0x6500u << 16);

    // Only impostors answer: nothing is acknowledged.
    controller.silent = true;
    QVERIFY(!ruida.SendCommand(0xD801));
}

void TestDspPackets::ruidaReplyShorterThanAValueFails()
{
    Protocol_Ruida ruida;
    ruida.SetKey(0x88);
    RespondingLink udp(ConnectionType_UDP);
    udp.Open();
    ruida.SetConnection(&udp);
    const QByteArray ack(1, char(fake_ruida::Scramble(0xCC, 0x88)));
    // The acknowledgement comes with its own datagram; the reply is cut.
    int writes = 0;
    udp.respond = [&](const QByteArray&)
    {
        ++writes;
        return ack;
    };
    qint32 value = 42;
    QVERIFY(!ruida.ReadMemory(0x0400, value));
    QCOMPARE(value, 42);
    QCOMPARE(writes, 1);
}

void TestDspPackets::emptyDatagramsAreNoAnswer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<bool>("replied");
    QTest::newRow("in place of every answer") << int(FakeRuidaController::EmptyInstead) << false << false;
    QTest::newRow("in place of the replies") << int(FakeRuidaController::EmptyForReplies) << true << false;
    QTest::newRow("before every answer") << int(FakeRuidaController::EmptyFirst) << true << true;
}

void TestDspPackets::emptyDatagramsAreNoAnswer()
{
    QFETCH(int, mode);
    QFETCH(bool, acknowledged);
    QFETCH(bool, replied);
    FakeRuidaController controller(0x88);
    QVERIFY(controller.IsReady());
    controller.emptyDatagrams = mode;
    Protocol_Ruida ruida;
    RecordingCallback messages;
    ruida.messageCallback = &messages;
    auto udp = UdpLinkTo(controller.Port());
    ruida.SetConnection(udp.get());
    ruida.networkTimeoutMs = 500;
    {
        const ConnectionSession session(udp.get(), 1000, 0);
        ruida.SetKey(0x88);
        QCOMPARE(ruida.SendCommand(0xD801), acknowledged);
        qint32 travel = 42;
        QCOMPARE(ruida.ReadMemory(0x0026, travel), replied);
        QCOMPARE(travel, replied ? 600000 : 42);
    }
    // Identification ends as with a silent controller: the default key
    // back, not identified, and the user told.
    ruida.SetKey(0x5A);
    QCOMPARE(ruida.Init(), replied);
    QCOMPARE(ruida.IsIdentified(), replied);
    if (replied)
    {
        QCOMPARE(ruida.keyByte, quint8(0x88));
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Found RDC644XG")});
    }
    else
    {
        QCOMPARE(ruida.keyByte, Protocol_Ruida().keyByte);
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("No device found")});
    }
}

void TestDspPackets::emptyReadIsNoAcknowledgement()
{
    // A link whose every read reports success and hands over nothing.
    class EmptyReads : public FakeConnection
    {
    public:
        EmptyReads() : FakeConnection(ConnectionType_UDP) {}
        bool Read(QByteArray&) override
        {
            ++reads;
            return true;
        }
        int reads = 0;
    };
    Protocol_Ruida ruida;
    ruida.SetKey(0x88);
    EmptyReads link;
    link.Open();
    ruida.SetConnection(&link);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ruida.SendCommand(0xD801));
    QVERIFY(timer.elapsed() >= 990);
    quint8 ack = 0x17;
    QVERIFY(!ruida.SendPacketGetAck(QByteArray::fromHex("0000d801"), ack));
    QCOMPARE(ack, quint8(0x17));
    QVERIFY(link.reads > 2);
}

void TestDspPackets::xorFramesStartWithTheKey_data()
{
    QTest::addColumn<bool>("trocen");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("plain");
    // Trocen: 00 00, packet number 00 01, payload; TopWisdom: 00 00, payload.
    QTest::newRow("trocen udp") << true << int(ConnectionType_UDP) << QByteArray::fromHex("00000001d845");
    QTest::newRow("trocen serial") << true << int(ConnectionType_Serial) << QByteArray::fromHex("0001d845");
    QTest::newRow("topwisdom udp") << false << int(ConnectionType_UDP) << QByteArray::fromHex("0000d101");
    QTest::newRow("topwisdom serial") << false << int(ConnectionType_Serial) << QByteArray::fromHex("d101");
}

void TestDspPackets::xorFramesStartWithTheKey()
{
    QFETCH(bool, trocen);
    QFETCH(int, type);
    QFETCH(QByteArray, plain);
    DeviceRecord device = DeviceWithKey(0x5A);
    RespondingLink link(type);
    link.Open();
    QByteArray expected = plain;
    for (char& c : expected)
        c = char(quint8(c) ^ 0x5A);
    if (trocen)
    {
        Protocol_Trocen driver;
        driver.SetDevice(&device);
        driver.SetConnection(&link);
        // The controller acknowledges packet 1 with 2.
        link.respond = [](const QByteArray&) { return QByteArray::fromHex("5a5a5a58"); };
        QVERIFY(driver.SendWord(0xD845));
    }
    else
    {
        Protocol_Topwisdom driver;
        driver.SetDevice(&device);
        driver.SetConnection(&link);
        // TopWisdom replies are used as they come: 00 00 and D1 01 + 1.
        link.respond = [](const QByteArray&) { return QByteArray::fromHex("0000d102"); };
        QVERIFY(driver.SendWord(0xD101));
    }
    QCOMPARE(link.writes.size(), 1);
    QCOMPARE(link.writes.first(), expected);
    if (type == ConnectionType_UDP)
        QCOMPARE(link.writes.first().left(2), QByteArray::fromHex("5a5a"));
}

void TestDspPackets::trocenRepliesParseFromTheirOffset_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint32>("state0651");
    QTest::addColumn<qint32>("state0400");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("udp") << int(ConnectionType_UDP) << 3 << 0 << 3;
    QTest::newRow("libusb") << int(ConnectionType_LibUSB) << 3 << 0 << 3;
    QTest::newRow("udp all ones falls back") << int(ConnectionType_UDP) << -1 << 0x11 << 1;
    QTest::newRow("libusb all ones falls back") << int(ConnectionType_LibUSB) << -1 << 0x10 << 0;
}

void TestDspPackets::trocenRepliesParseFromTheirOffset()
{
    QFETCH(int, type);
    QFETCH(qint32, state0651);
    QFETCH(qint32, state0400);
    QFETCH(qint32, expected);
    DeviceRecord device = DeviceWithKey(0x33);
    Protocol_Trocen trocen;
    trocen.SetDevice(&device);
    RespondingLink link(type);
    link.Open();
    trocen.SetConnection(&link);
    QCOMPARE(trocen.replyOffset, type == ConnectionType_UDP ? 4 : 0);
    link.respond = [&](const QByteArray&)
    {
        QByteArray reply;
        if (type == ConnectionType_UDP)
            reply = QByteArray::fromHex("00000002");
        reply += QByteArray::fromHex("d7010400") + fake_ruida::Value35(state0400);
        reply += QByteArray::fromHex("d7010651") + fake_ruida::Value35(state0651);
        for (char& c : reply)
            c = char(quint8(c) ^ 0x33);
        return reply;
    };
    qint32 state = -7;
    QVERIFY(trocen.ReadStatus(state));
    QCOMPARE(state, expected);
}

void TestDspPackets::walkStopsAtTheEndOfTheReply()
{
    const QByteArray value = fake_ruida::Value35(1234);
    QByteArray reply = QByteArray::fromHex("d4010421") + value + QByteArray::fromHex("ffff") +
                       QByteArray::fromHex("d4010431") + value.left(3);
    const QMap<quint16, qint32> found = XorPacketProtocol::WalkValues(reply, 0, 0xD4, {0x0421, 0x0431});
    QCOMPARE(found.value(0x0421), 1234);
    // The second value is cut short: not read past the end.
    QVERIFY(!found.contains(0x0431));
    QVERIFY(XorPacketProtocol::WalkValues(QByteArray::fromHex("d401"), 0, 0xD4, {0x0421}).isEmpty());
}

void TestDspPackets::missingKeyIsReported()
{
    // No key is shipped for these families; without the device setting the
    // drivers say so and send nothing.
    DeviceRecord device;
    RecordingCallback messages;
    FakeConnection link(ConnectionType_UDP);
    Protocol_Trocen trocen;
    trocen.SetDevice(&device);
    trocen.messageCallback = &messages;
    trocen.SetConnection(&link);
    QVERIFY(!trocen.Init());
    Protocol_Topwisdom topwisdom;
    topwisdom.SetDevice(&device);
    topwisdom.messageCallback = &messages;
    topwisdom.SetConnection(&link);
    QVERIFY(!topwisdom.Init());
    QVERIFY(link.writes.isEmpty());
    QCOMPARE(messages.lines.size(), 2);
    for (const auto& line : std::as_const(messages.lines))
    {
        QVERIFY(line.first.contains(QLatin1String("ControllerKey")));
        QCOMPARE(line.second, qint32(ProtocolMsgCallback::Code_Warning));
    }
}

QTEST_GUILESS_MAIN(TestDspPackets)
#include "tst_dsppackets.moc"
