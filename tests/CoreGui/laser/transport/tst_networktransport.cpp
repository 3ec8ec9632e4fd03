/*
 * Exercises the TCP, relay and UDP links over real sockets on the loopback address. Small peer
 * structs play the machine: they bind or listen on a port the system picks, the link is aimed at
 * that port and opened, and the test then compares raw bytes at both ends. Data arrives
 * asynchronously, so reads on either side poll with a time limit instead of expecting bytes at
 * once. Captured messages show what the links report, and address clean-up and packet sizing are
 * checked without any traffic.
 */
#include "CoreGui/laser/transport/Connection_TCP.h"
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"
#include "CoreGui/laser/transport/Connection_UDP.h"

#include "support/LinkPolling.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// Makes the type known to Qt's meta-type system, which the data columns of the packet size test
// use to store lists of it.
Q_DECLARE_METATYPE(Connection_UDP::InterfaceFacts)

namespace
{
// Fills the array with values that make lost or swapped blocks visible. The term i * 7 alone would
// repeat every 256 bytes; i / 251 shifts each round, so byte 0 is 0 but byte 256 is (1792 + 1) &
// 0xFF = 1. For the same reason the 2048-byte blocks of a split write start with different values:
// 0, 8 and 16.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Reads from the peer socket until it has `size` bytes or the time is up.
QByteArray ReadPeer(QTcpSocket& peer, qsizetype size, int timeoutMs = 10000)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // The short waits of 20 ms let the loop check the total time. When it runs out, the result is
    // shorter than asked for and the caller's comparison fails.
    while (data.size() < size && timer.elapsed() < timeoutMs)
    {
        // bytesAvailable() is asked first because waitForReadyRead() waits for new data and would
        // miss bytes that are already buffered. The read is capped at what is missing, so later
        // bytes stay in the socket for the next call.
        if (peer.bytesAvailable() > 0 || peer.waitForReadyRead(20))
            data.append(peer.read(size - data.size()));
    }
    return data;
}

void SendPeer(QTcpSocket& peer, const QByteArray& bytes)
{
    peer.write(bytes);
    // No event loop runs here, so the waiting is what pushes the buffered bytes out. The loop also
    // ends when a wait fails or takes longer than a second.
    while (peer.bytesToWrite() > 0 && peer.waitForBytesWritten(1000))
    {
    }
}

// A machine's datagram socket on a loopback port the system picks, and a
// UDP link from a port of its own to it, open.
struct UdpPeer
{
    UdpPeer()
    {
        // The bind comes first because localPort() is known only afterwards, and the ports come
        // before the address because an address without ports is reported as a failed connection.
        bound = machine.bind(QHostAddress::LocalHost, 0);
        udp.SetPorts(0, machine.localPort());
        udp.SetAddress(QStringLiteral("127.0.0.1"));
        open = bound && udp.OpenAndWait(1000);
    }
    // Declared before the link, so the link is destroyed while its peer still exists.
    QUdpSocket machine;
    Connection_UDP udp;
    bool bound = false;
    bool open = false;
};

// A loopback listener on a port the system picks, and the one socket the
// transport under test connects with.
struct LoopbackPeer
{
    LoopbackPeer() { listening = server.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return server.serverPort(); }
    bool Accept(int timeoutMs = 5000)
    {
        if (!server.waitForNewConnection(timeoutMs))
            return false;
        // The socket is still a child of the server, but this pointer is declared after the server
        // and so deletes it first; the server then no longer has it as a child to delete.
        socket.reset(server.nextPendingConnection());
        return socket != nullptr;
    }

    QTcpServer server;
    std::unique_ptr<QTcpSocket> socket;
    bool listening = false;
};

// Uses one number for both ports and sets them before the address, the order that all the links
// ask for.
template <typename Kind>
void Aim(Kind& link, quint16 port)
{
    link.SetPorts(port, port);
    link.SetAddress(QStringLiteral("127.0.0.1"), port);
}

// A network transport connected to a loopback peer; declared so that the
// transport's thread ends before the listener goes.
template <typename Kind>
struct Linked
{
    LoopbackPeer peer;
    Kind link;

    bool Open()
    {
        if (!peer.listening)
            return false;
        Aim(link, peer.Port());
        // The system completes the connection in the listener's queue, so the link can be open
        // before Accept() picks up the socket. The other order would wait for a connection nobody
        // has started.
        return link.OpenAndWait(5000) && peer.Accept();
    }
};

// The frames in a byte stream of the bridge: (kind, payload) pairs.
QList<QPair<int, QByteArray>> Frames(const QByteArray& stream)
{
    // Each frame has a 3-byte header, the kind and then the payload length with the high byte
    // first: 4c 08 00 announces 8 * 256 + 0 = 2048 bytes. A rest of fewer than 3 bytes is ignored,
    // and a payload that is cut off comes back shorter than its header says.
    QList<QPair<int, QByteArray>> frames;
    qsizetype at = 0;
    while (at + 3 <= stream.size())
    {
        // Without the casts a byte of 0x80 or more would count as negative where char is signed.
        const int length = quint8(stream[at + 1]) * 256 + quint8(stream[at + 2]);
        frames.append({quint8(stream[at]), stream.mid(at + 3, length)});
        at += 3 + length;
    }
    return frames;
}

QStringList Reports(const MessageCapture& capture)
{
    QStringList reports;
    for (const QString& text : capture.DebugTexts())
    {
        // Output reports start with "O:", while input reports may be indented, as "  I:" of the
        // TCP link is, so that mark is looked for anywhere in the text.
        if (text.startsWith(QLatin1String("O:")) || text.contains(QLatin1String("I:")))
            reports.append(text);
    }
    return reports;
}
} // namespace

class TestNetworkTransport : public QObject
{
    Q_OBJECT

private slots:
    void addressBeforePortsIsReported_data();
    void addressBeforePortsIsReported();

    void tcpCarriesBytesBothWays();
    void tcpStreamsInOrder();
    void tcpPeerGoneWithOutputPendingIsAnError();
    void tcpLogsOnlyWithDebugLog();

    void bridgeFramesEachWrite();
    void bridgeSplitsLargeWrites();
    void bridgeReassemblesSplitFrames();
    void bridgeDrainAndCloseSendsEverything();
    void bridgeRefusedFailsFast();
    void bridgeWritesNothingWhileClosed();

    void udpNormalisesAddress_data();
    void udpNormalisesAddress();
    void udpMaxPacketSize_data();
    void udpMaxPacketSize();
    void udpOneDatagramPerCall();
    void udpDropsOtherSenders();
    void udpEmptyDatagramIsNothing();
    void udpBindFailureKeepsItClosed();
};

void TestNetworkTransport::addressBeforePortsIsReported_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("tcp") << int(ConnectionType_TCP);
    QTest::newRow("bridge") << int(ConnectionType_TCP_Relay);
    QTest::newRow("udp") << int(ConnectionType_UDP);
}

void TestNetworkTransport::addressBeforePortsIsReported()
{
    QFETCH(int, kind);
    MessageCapture capture(false);
    Connection_TCP tcp;
    Connection_TCP_Relay bridge;
    Connection_UDP udp;
    const QString host = QStringLiteral("10.0.0.7");
    // All three links exist in every row, but only the one the row names gets the address.
    auto setAddress = [&]
    {
        if (kind == ConnectionType_TCP)
            tcp.SetAddress(host);
        else if (kind == ConnectionType_TCP_Relay)
            bridge.SetAddress(host);
        else
            udp.SetAddress(host);
    };
    setAddress();
    QVERIFY(capture.Texts().contains(QStringLiteral("Connection failed - ports not set")));
    // Drops the first report, which would otherwise make the second check fail.
    capture.Clear();
    tcp.SetPorts(5005, 5005);
    bridge.SetPorts(5005, 5005);
    udp.SetPorts(40200, 50200);
    setAddress();
    QVERIFY(!capture.Texts().contains(QStringLiteral("Connection failed - ports not set")));
    // The three links keep their endpoint in the same type, so one comparison serves for all of
    // them.
    const NetEndpoint& endpoint = kind == ConnectionType_TCP          ? tcp.endpoint
                                  : kind == ConnectionType_TCP_Relay ? bridge.endpoint
                                                                     : udp.endpoint;
    QCOMPARE(endpoint.host, QHostAddress(host));
}

void TestNetworkTransport::tcpCarriesBytesBothWays()
{
    LoopbackPeer peer;
    QVERIFY(peer.listening);
    Connection_TCP tcp;
    Aim(tcp, peer.Port());
    QByteArray line("untouched");
    QVERIFY(!tcp.ReadLine(line));
    QCOMPARE(line, QByteArray("untouched"));

    QVERIFY(tcp.OpenAndWait(5000));
    QVERIFY(peer.Accept());
    QCOMPARE(tcp.Write("G0 X1\n", 6), 6);
    QCOMPARE(ReadPeer(*peer.socket, 6), QByteArray("G0 X1\n"));

    // The last piece has no line end, so it is fetched with Read and not as a line.
    SendPeer(*peer.socket, "ok\r\nerror:9\r\n<Idle");
    QVERIFY(ReadLineWithin(tcp, line));
    QCOMPARE(line, QByteArray("ok\r\n"));
    QVERIFY(ReadLineWithin(tcp, line));
    QCOMPARE(line, QByteArray("error:9\r\n"));
    // Reading appends to the array. The 6 bytes asked for therefore include the plus sign that is
    // already there and the 5 of "<Idle".
    QByteArray rest("+");
    QVERIFY(ReadAtLeast(tcp, rest, 6));
    QCOMPARE(rest, QByteArray("+<Idle"));
    QVERIFY(!tcp.HasWriteError());
}

void TestNetworkTransport::tcpStreamsInOrder()
{
    Linked<Connection_TCP> linked;
    QVERIFY(linked.Open());
    Connection_TCP& tcp = linked.link;
    LoopbackPeer& peer = linked.peer;

    // Several times the output ring: the writer waits for room.
    const QByteArray job = Pattern(4 * Connection_TCP::OutputCapacity + 123);
    QByteArray received;
    for (qsizetype sent = 0; sent < job.size();)
    {
        // Write may take fewer bytes than offered when the ring has little room, so the loop moves
        // on by the count it returns and not by 4096.
        tcp.WaitForWriteSpace(4096);
        sent += tcp.Write(job.constData() + sent, int(qMin<qsizetype>(4096, job.size() - sent)));
        // The peer has to be emptied while the job is still being written. Otherwise the socket
        // buffers could fill up, the ring would no longer drain and the writer would wait for room
        // that does not come.
        if (peer.socket->bytesAvailable() > 0 || peer.socket->waitForReadyRead(1))
            received.append(peer.socket->readAll());
    }
    received.append(ReadPeer(*peer.socket, job.size() - received.size(), 30000));
    QVERIFY(received == job);
}

void TestNetworkTransport::tcpPeerGoneWithOutputPendingIsAnError()
{
    Linked<Connection_TCP> linked;
    QVERIFY(linked.Open());
    Connection_TCP& tcp = linked.link;
    LoopbackPeer& peer = linked.peer;

    // A full ring takes the thread well over a hundred cycles to send.
    const QByteArray job = Pattern(Connection_TCP::OutputCapacity);
    // An empty ring takes exactly its capacity in one call.
    QCOMPARE(tcp.Write(job.constData(), int(job.size())), int(job.size()));
    // Dropping the connection while output is pending makes the error; closing the listener as
    // well leaves nothing to connect to again.
    peer.socket->abort();
    peer.server.close();
    // The failure is noticed outside this call, some time after the peer has gone, so the flag is
    // polled.
    QTRY_VERIFY_WITH_TIMEOUT(tcp.HasWriteError(), 10000);
    QVERIFY2(tcp.WriteErrorText().contains(QLatin1String("bytes not sent")), qPrintable(tcp.WriteErrorText()));
    // Close resets the error, so its text has to be read before.
    tcp.Close();
    QVERIFY(!tcp.HasWriteError());
}

void TestNetworkTransport::tcpLogsOnlyWithDebugLog()
{
    for (bool debugLog : {false, true})
    {
        LoopbackPeer peer;
        QVERIFY(peer.listening);
        MessageCapture capture(debugLog);
        {
            // The inner block destroys the link before the reports are compared, so nothing can
            // add to them any more.
            Connection_TCP tcp;
            Aim(tcp, peer.Port());
            QVERIFY(tcp.OpenAndWait(5000));
            QVERIFY(peer.Accept());
            QCOMPARE(tcp.Write("ab", 2), 2);
            QCOMPARE(ReadPeer(*peer.socket, 2), QByteArray("ab"));
            // The peer gets the real bytes, but the report gives only their number.
            QCOMPARE(tcp.WriteRedacted("pw", 2), 2);
            QCOMPARE(ReadPeer(*peer.socket, 2), QByteArray("pw"));
            SendPeer(*peer.socket, "cd");
            QByteArray data;
            QVERIFY(ReadAtLeast(tcp, data, 2));
            tcp.Close();
        }
        // Reports show the bytes in hex: "ab" is 6162 and "cd" is 6364. Without the debug log not
        // even the redacted line appears.
        if (debugLog)
            QCOMPARE(Reports(capture), (QStringList{"O: \"6162\"", "O: <2 bytes redacted>", "  I: \"6364\""}));
        else
            QCOMPARE(Reports(capture), QStringList());
    }
}

void TestNetworkTransport::bridgeFramesEachWrite()
{
    Linked<Connection_TCP_Relay> linked;
    QVERIFY(linked.Open());
    Connection_TCP_Relay& bridge = linked.link;
    LoopbackPeer& peer = linked.peer;
    // The return value counts the payload only: 5 bytes are reported as written while 8 travel,
    // the header 4c 00 05 and "hello".
    QCOMPARE(bridge.Write("hello", 5), 5);
    QCOMPARE(ReadPeer(*peer.socket, 8), QByteArray::fromHex("4c0005") + "hello");
    bridge.WaitForWriteComplete(2000);
    QVERIFY(!bridge.HasFailed());
}

void TestNetworkTransport::bridgeSplitsLargeWrites()
{
    Linked<Connection_TCP_Relay> linked;
    QVERIFY(linked.Open());
    Connection_TCP_Relay& bridge = linked.link;
    LoopbackPeer& peer = linked.peer;

    const QByteArray job = Pattern(5000);
    QCOMPARE(bridge.Write(job.constData(), int(job.size())), 5000);
    // A payload is at most 2048 bytes, so 5000 becomes 2048 + 2048 + 904. With a 3-byte header for
    // each of the three frames the peer receives 5009 bytes.
    const auto frames = Frames(ReadPeer(*peer.socket, 5000 + 3 * 3));
    QCOMPARE(frames.size(), qsizetype(3));
    QCOMPARE(frames[0].second.size(), qsizetype(2048));
    QCOMPARE(frames[1].second.size(), qsizetype(2048));
    QCOMPARE(frames[2].second.size(), qsizetype(904));
    QByteArray joined;
    for (const auto& frame : frames)
    {
        QCOMPARE(frame.first, 0x4C);
        joined.append(frame.second);
    }
    QVERIFY(joined == job);
}

void TestNetworkTransport::bridgeReassemblesSplitFrames()
{
    Linked<Connection_TCP_Relay> linked;
    QVERIFY(linked.Open());
    Connection_TCP_Relay& bridge = linked.link;
    LoopbackPeer& peer = linked.peer;

    // Header, then the payload in two pieces; an empty frame before it is
    // no packet.
    SendPeer(*peer.socket, QByteArray::fromHex("410000"));
    // Announces 3 bytes, of which only one follows for now.
    SendPeer(*peer.socket, QByteArray::fromHex("410003"));
    SendPeer(*peer.socket, "a");
    QByteArray data;
    // Nothing is handed out until the whole frame is there; this holds whether or not the first
    // piece has arrived yet.
    QVERIFY(!bridge.Read(data));
    SendPeer(*peer.socket, "bc");
    QVERIFY(ReadAtLeast(bridge, data, 3));
    QCOMPARE(data, QByteArray("abc"));
    QVERIFY(!bridge.Read(data));

    // Two frames in one piece are two reads; ReadLine takes one too.
    SendPeer(*peer.socket, QByteArray::fromHex("4c0002") + "ok" + QByteArray::fromHex("4c0003") + "ERR");
    QByteArray first;
    QVERIFY(ReadAtLeast(bridge, first, 2));
    QCOMPARE(first, QByteArray("ok"));
    QByteArray line;
    // The payload has no line end, so for this link a line is simply the next frame.
    QVERIFY(ReadLineWithin(bridge, line));
    QCOMPARE(line, QByteArray("ERR"));
}

void TestNetworkTransport::bridgeDrainAndCloseSendsEverything()
{
    Linked<Connection_TCP_Relay> linked;
    QVERIFY(linked.Open());
    Connection_TCP_Relay& bridge = linked.link;
    LoopbackPeer& peer = linked.peer;
    const QByteArray job = Pattern(3 * 2048);
    QCOMPARE(bridge.Write(job.constData(), int(job.size())), int(job.size()));
    bridge.DrainAndClose();
    QVERIFY(!bridge.IsOpen());
    // The link is already closed, but what it sent before still waits in the peer's socket: 6144
    // bytes of payload and 9 of headers.
    const auto frames = Frames(ReadPeer(*peer.socket, job.size() + 9));
    QByteArray joined;
    for (const auto& frame : frames)
        joined.append(frame.second);
    QVERIFY(joined == job);
}

void TestNetworkTransport::bridgeRefusedFailsFast()
{
    quint16 closedPort = 0;
    {
        LoopbackPeer gone;
        QVERIFY(gone.listening);
        // The port was free a moment ago and its listener goes at the end of this block, so a
        // connection to it should be refused.
        closedPort = gone.Port();
    }
    Connection_TCP_Relay bridge;
    Aim(bridge, closedPort);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!bridge.OpenAndWait(5000));
    // Half of the time allowed shows that the refusal ended the wait and not the timeout.
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(bridge.HasFailed());
    // The failed state stays until Close clears it.
    bridge.Close();
    QVERIFY(!bridge.HasFailed());
}

void TestNetworkTransport::bridgeWritesNothingWhileClosed()
{
    Connection_TCP_Relay bridge;
    QCOMPARE(bridge.Write("abc", 3), 0);
    QByteArray data;
    QVERIFY(!bridge.Read(data));
    QVERIFY(!bridge.IsOpen());
    // Without a thread a drain returns at once.
    QElapsedTimer timer;
    timer.start();
    bridge.DrainAndClose();
    bridge.WaitForWriteComplete(5000);
    QVERIFY(timer.elapsed() < 1000);
}

void TestNetworkTransport::udpNormalisesAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::newRow("leading zeros") << "192.168.001.010" << "192.168.1.10";
    // Some address parsers read a part with a leading zero as octal, which would turn 010 into 8.
    // Here the zeros are removed and the part stays decimal, with one zero kept for a part such as
    // "00".
    QTest::newRow("zero parts") << "010.0.00.5" << "10.0.0.5";
    QTest::newRow("plain") << "172.16.3.40" << "172.16.3.40";
}

void TestNetworkTransport::udpNormalisesAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    Connection_UDP udp;
    udp.SetPorts(40200, 50200);
    udp.SetAddress(text);
    QCOMPARE(udp.endpoint.host, QHostAddress(host));
}

void TestNetworkTransport::udpMaxPacketSize_data()
{
    using Facts = Connection_UDP::InterfaceFacts;
    QTest::addColumn<QList<Facts>>("interfaces");
    QTest::addColumn<int>("size");
    // The fields are the kind of interface, whether it is valid, whether it is up, and its packet
    // limit in bytes.
    const Facts ethernet{QNetworkInterface::Ethernet, true, true, 1500};
    const Facts wifi{QNetworkInterface::Wifi, true, true, 1400};
    const Facts loopback{QNetworkInterface::Loopback, true, true, 65536};
    const Facts down{QNetworkInterface::Ethernet, true, false, 576};
    const Facts invalid{QNetworkInterface::Wifi, false, true, 500};
    const Facts tiny{QNetworkInterface::Ethernet, true, true, 8};
    // The result is the smallest limit among the usable interfaces less 12 bytes: 1500 gives 1488,
    // and adding one with 1400 brings it down to 1388.
    QTest::newRow("ethernet") << QList<Facts>{ethernet} << 1488;
    QTest::newRow("with wifi") << QList<Facts>{ethernet, wifi} << 1388;
    // Loopback does not count, so this list gives the same 0 as an empty one.
    QTest::newRow("loopback only") << QList<Facts>{loopback} << 0;
    QTest::newRow("none") << QList<Facts>{} << 0;
    QTest::newRow("down and invalid skipped") << QList<Facts>{down, invalid, ethernet} << 1488;
    // 8 - 12 would be -4, which is raised to 0.
    QTest::newRow("never below 0") << QList<Facts>{tiny, ethernet} << 0;
}

void TestNetworkTransport::udpMaxPacketSize()
{
    QFETCH(QList<Connection_UDP::InterfaceFacts>, interfaces);
    QFETCH(int, size);
    QCOMPARE(Connection_UDP::MaxPacketSizeFor(interfaces), size);
}

void TestNetworkTransport::udpOneDatagramPerCall()
{
    UdpPeer peer;
    QVERIFY(peer.open);
    QUdpSocket& machine = peer.machine;
    Connection_UDP& udp = peer.udp;
    QVERIFY(udp.BoundPort() != 0);

    MessageCapture capture(true);
    // The length is given because the second byte is zero and would otherwise end the string.
    QCOMPARE(udp.Write("\xDA\x00", 2), 2);
    QVERIFY(machine.waitForReadyRead(5000));
    QCOMPARE(machine.receiveDatagram().data(), QByteArray("\xDA\x00", 2));

    machine.writeDatagram("one", QHostAddress::LocalHost, udp.BoundPort());
    machine.writeDatagram("two", QHostAddress::LocalHost, udp.BoundPort());
    QByteArray data("x");
    // Both datagrams may be waiting by now, yet a read takes only one and appends it: "x" grows to
    // 4 bytes and then to 7.
    QVERIFY(ReadAtLeast(udp, data, 4));
    QCOMPARE(data, QByteArray("xone"));
    QVERIFY(ReadAtLeast(udp, data, 7));
    QCOMPARE(data, QByteArray("xonetwo"));
    QVERIFY(!udp.Read(data));
    // Each input report shows the whole array.
    QCOMPARE(Reports(capture), (QStringList{"O: \"da00\"", "I: \"786f6e65\"", "I: \"786f6e6574776f\""}));
}

void TestNetworkTransport::udpDropsOtherSenders()
{
    UdpPeer peer;
    QVERIFY(peer.open);
    QUdpSocket& machine = peer.machine;
    Connection_UDP& udp = peer.udp;
    QUdpSocket stranger;
    // The stranger differs from the machine in its IP address. Linux treats the whole 127 block as
    // local, so this second address needs no set-up there.
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));

    stranger.writeDatagram("evil", QHostAddress::LocalHost, udp.BoundPort());
    machine.writeDatagram("good", QHostAddress::LocalHost, udp.BoundPort());
    QByteArray data;
    // The stranger's datagram was sent first, so without the filter the array would begin with
    // "evil".
    QVERIFY(ReadAtLeast(udp, data, 4));
    QCOMPARE(data, QByteArray("good"));
    // Sent before the machine's next datagram, so it has been taken and
    // dropped once that one is read.
    stranger.writeDatagram("evil", QHostAddress::LocalHost, udp.BoundPort());
    machine.writeDatagram("end", QHostAddress::LocalHost, udp.BoundPort());
    QVERIFY(ReadAtLeast(udp, data, 7));
    QCOMPARE(data, QByteArray("goodend"));
    QVERIFY(!udp.Read(data));
}

void TestNetworkTransport::udpEmptyDatagramIsNothing()
{
    UdpPeer peer;
    QVERIFY(peer.open);
    QUdpSocket& machine = peer.machine;
    Connection_UDP& udp = peer.udp;

    // A datagram without content is valid in UDP and does arrive; the 0 returned is the number of
    // bytes sent, not a failure, which would be -1.
    QCOMPARE(machine.writeDatagram(QByteArray(), QHostAddress::LocalHost, udp.BoundPort()), qint64(0));
    QCOMPARE(machine.writeDatagram(QByteArray(), QHostAddress::LocalHost, udp.BoundPort()), qint64(0));
    machine.writeDatagram("ok", QHostAddress::LocalHost, udp.BoundPort());
    // Every read that reports something has appended something.
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // The two empty datagrams are met on the way to "ok". A read that returned true for one of
    // them would leave the array empty and fail the check inside the loop.
    while (data.isEmpty() && timer.elapsed() < 5000)
    {
        if (!udp.Read(data))
            QTest::qWait(1);
        else
            QVERIFY(!data.isEmpty());
    }
    QCOMPARE(data, QByteArray("ok"));
    QVERIFY(!udp.Read(data));
}

void TestNetworkTransport::udpBindFailureKeepsItClosed()
{
    QUdpSocket holder;
    // The port is held without sharing, so the link's own bind to the same number has to fail.
    QVERIFY(holder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
    MessageCapture capture(false);
    Connection_UDP udp;
    udp.SetPorts(holder.localPort(), 9);
    udp.SetAddress(QStringLiteral("127.0.0.1"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!udp.OpenAndWait(100));
    // Unlike a refused relay connection, this attempt uses up its whole time; the 5 ms less allow
    // for timer rounding.
    QVERIFY(timer.elapsed() >= 95);
    QVERIFY(!udp.IsOpen());
    QCOMPARE(udp.Write("x", 1), 0);
    QVERIFY(capture.Texts().contains(QStringLiteral("Connection failed")));
}

QTEST_GUILESS_MAIN(TestNetworkTransport)
#include "tst_networktransport.moc"
