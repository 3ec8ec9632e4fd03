/*
 * Checks the byte ring, the port rules and the two serial connections, asynchronous and
 * synchronous, against pseudo-terminal pairs instead of hardware. A test puts a fixed port list
 * behind SerialPortList, opens a transport on one end of a pair and lets a PtyPeer send, receive,
 * pause or vanish on the other. The port list is shared by the whole process, so init empties it
 * before a test and the test then installs its own ports before it opens anything. Delivery is
 * timed by other threads and the terminal, so results are polled for under generous limits, and
 * elapsed times are compared with ranges.
 */
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/transport/ByteRing.h"
#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "CoreGui/laser/transport/Connection_Serial_Sync.h"
#include "CoreGui/laser/transport/IoThreadSupport.h"
#include "CoreGui/laser/transport/SerialPortList.h"

#include "support/LinkPolling.h"
#include "support/PtyPair.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

// Lets a list of ids travel in a QVariant, which is how Qt Test stores the ids column of
// portFilter.
Q_DECLARE_METATYPE(QList<quint32>)

namespace
{
// Bytes whose order shows any loss, doubling or reordering.
QByteArray Pattern(int size)
{
    // Left uninitialized because the loop below writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // The seed is fixed, so a given size yields the same bytes in each run.
    quint32 x = 12345;
    for (int i = 0; i < size; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; with a signed type
        // the overflow would be undefined.
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23. The lowest byte of such a generator repeats after at most 256
        // steps, so a lost block of 256 bytes could go unnoticed.
        bytes[i] = char(x >> 16);
    }
    return bytes;
}

void UsePorts(const QList<SerialPortInfo>& ports)
{
    // The source is static state of SerialPortList: it replaces the previous list for all
    // transports and stays until the next call, not just until the test ends.
    SerialPortList::SetSource(std::make_shared<FixedPortSource>(ports));
}

// A pty that does not exist: listed, but it never opens.
SerialPortInfo MissingPort()
{
    SerialPortInfo info;
    info.portName = QStringLiteral("pts/999999");
    info.systemLocation = QStringLiteral("/dev/pts/999999");
    return info;
}

// A transport opened on one end of a pseudo-terminal pair, a peer on the
// other. Declared in this order so the transport's thread ends first.
template <typename Kind>
struct PtyLink
{
    PtyPair pair;
    std::unique_ptr<PtyPeer> peer;
    Kind serial;

    // Lists the pty as the only port and opens it without the settle delay.
    bool Open()
    {
        // On this early return peer is still null, so tests must check Open before they
        // dereference link.peer.
        if (!pair.IsReady())
            return false;
        peer = std::make_unique<PtyPeer>(pair.PeerDevice());
        UsePorts({pair.PortInfo()});
        // Must be set before the open below; asyncReconnectReopensThePort leaves it off to get the
        // slower opening.
        serial.dtrOnOpen = true;
        // A peer that failed to open ends the test here without spending the 5000 ms on the
        // transport.
        return peer->IsOpen() && serial.OpenAndWait(5000);
    }
};

// Sends bytes from the peer after a delay, on a thread of its own.
class SendLater
{
public:
    // The peer is captured by reference and has to outlive this object; the bytes are copied into
    // the thread, so the caller's buffer may go away.
    SendLater(PtyPeer& peer, QByteArray bytes, int delayMs)
        : m_thread([&peer, bytes, delayMs]
                   {
                       QThread::msleep(delayMs);
                       peer.Send(bytes);
                   })
    {
    }
    // Waits for the delayed send, so the peer is not used after this object is gone. Without the
    // join, destroying a joinable std::thread would call std::terminate, even when a failed check
    // leaves the test early.
    ~SendLater() { m_thread.join(); }

private:
    std::thread m_thread;
};

// An I/O thread that never looks at its stop flag, so that ending it takes
// the terminate path; its destructor notes whether it had ended by then.
class StuckIoThread : public QThread
{
public:
    // Keeps a reference to the caller's flag, which the destructor writes, so the flag has to
    // outlive the thread object.
    explicit StuckIoThread(bool& endedBeforeDelete) : m_endedBeforeDelete(endedBeforeDelete) {}
    // Runs before the QThread base is destroyed, so isFinished still gives a valid answer here.
    ~StuckIoThread() override { m_endedBeforeDelete = isFinished(); }

    std::atomic<bool> stop{false};
    // Atomic because the test thread polls it while run sets it.
    std::atomic<bool> running{false};

protected:
    void run() override
    {
        running = true;
        // After the flag, so that only the thread's end orders this write
        // before the delete.
        m_work = 1;
        // The loop has no exit, so returning normally is impossible. The sleep keeps the processor
        // free and, with POSIX threads, is a point where a cancellation can take effect.
        for (;;)
            QThread::msleep(5);
    }

private:
    bool& m_endedBeforeDelete;
    // A plain int on purpose: an atomic would order itself and hide a missing ordering between the
    // thread's end and the delete.
    int m_work = 0;
};

// Fills everything between the transport and a peer that stopped reading:
// the terminal's buffers, the port's and the output ring.
void FillUntilBlocked(Connection_Serial_Async& serial)
{
    // The peer must be paused before this is called, or the bytes keep flowing until the time
    // limit.
    const QByteArray piece(4096, 'x');
    QElapsedTimer timer;
    timer.start();
    // A refusal after a full wait for room means nothing moves any more.
    while (timer.elapsed() < 10000)
    {
        serial.WaitForWriteSpace(int(piece.size()));
        // A partial write counts as progress. With 1000 bytes free, a piece of 4096 is cut to 1000
        // and the loop goes on; a result of 0 ends it.
        if (serial.Write(piece.constData(), int(piece.size())) == 0)
            return;
    }
}
} // namespace

// Qt Test runs the private slots in declared order. A slot whose name ends in _data is not a test
// but fills the table for the slot it is named after, which then runs once per row. The slot init
// runs before each of these runs, so rows do not inherit ports from one another.
class TestSerialTransport : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them.
    void initTestCase();
    void init();

    void ringKeepsOrderAcrossTheWrap();
    void ringReadLine_data();
    void ringReadLine();
    void writeWithoutPortFillsTheRing();
    void portFilter_data();
    void portFilter();
    void portMatchesId_data();
    void portMatchesId();
    void devicePresentNeedsASerialName();

    void asyncCarriesBytesBothWays();
    void asyncReadLineKeepsUnfinishedLines();
    void asyncStreamsAMegabyteInOrder();
    void asyncPeerLostMidWriteIsAnError();
    void asyncIdlePeerLostClosesTheLink();
    void asyncOutputForALostPortNeverReachesTheNext();
    void asyncLogsOnlyWithDebugLog_data();
    void asyncLogsOnlyWithDebugLog();
    void asyncDrainAndCloseSendsWhatIsQueued();
    void asyncWaitsAreBounded();
    void stuckIoThreadEndsBeforeItIsDeleted();
    void asyncFailsFastWithoutMatchingPort_data();
    void asyncFailsFastWithoutMatchingPort();
    void asyncTargetThatWillNotOpenIsBusy();
    void asyncChoosesPort_data();
    void asyncChoosesPort();
    void asyncReconnectReopensThePort();

    void syncWithoutPortReturnsAtOnce();
    void syncCarriesBytesBothWays();
    void syncReadLineWaitsForTheLineEnd();
    void syncReadLineGivesUpOnEndlessLine();
    void syncStreamsAMegabyteInOrder();
    void syncPeerLostClosesAndFails();

private:
    // A member rather than a local, so the folder exists as long as the tests run; its destructor
    // removes it.
    QTemporaryDir m_settings;
};

void TestSerialTransport::initTestCase()
{
    // The port list imports an exclusion file from the settings folder.
    QVERIFY(m_settings.isValid());
    // Comes before init first touches the port list, so that the import looks into this empty
    // folder and not at settings of the machine.
    SetSettingsFolder(m_settings.path());
}

void TestSerialTransport::init()
{
    // Exclusions, the show flag and the source are static, so a value set by one test would
    // otherwise decide which ports the next one sees.
    SerialPortList::SetExcludes({});
    SerialPortList::SetShowExcluded(false);
    UsePorts({});
}

void TestSerialTransport::ringKeepsOrderAcrossTheWrap()
{
    ByteRing ring(8);
    char out[16] = {};
    // Six of the eight bytes are used here. Reading four leaves "ef" stored, and so six free.
    QCOMPARE(ring.Write("abcdef", 6), 6);
    QCOMPARE(ring.Read(out, 4), 4);
    QCOMPARE(QByteArray(out, 4), QByteArray("abcd"));
    // Room for 6 more: the write wraps past the end of the buffer.
    QCOMPARE(ring.Write("ghijklmn", 8), 6);
    // "ef" and "ghijkl" fill all eight bytes: the ring holds its full capacity and keeps no slot
    // back to tell full from empty. The letters m and n were refused, not written over older
    // bytes.
    QCOMPARE(ring.Free(), 0);
    // Peek copies without removing, so Consume still finds the same three bytes to drop and five
    // of the eight remain.
    QCOMPARE(ring.Peek(out, 3), 3);
    QCOMPARE(QByteArray(out, 3), QByteArray("efg"));
    QCOMPARE(ring.Consume(3), 3);
    QCOMPARE(ring.Count(), 5);
    // Asking for more than is stored gives what there is: 5 of 16.
    QCOMPARE(ring.Read(out, 16), 5);
    QCOMPARE(QByteArray(out, 5), QByteArray("hijkl"));
    QCOMPARE(ring.Read(out, 1), 0);
    QCOMPARE(ring.Write("xy", 2), 2);
    // Done with "xy" still unread, to show that Reset discards data and does not merely rewind an
    // empty ring.
    ring.Reset();
    QCOMPARE(ring.Count(), 0);
    QCOMPARE(ring.Read(out, 2), 0);
}

// A row's text may have at most 8 bytes, the size of the ring it is written to; the longest here,
// "abcdef" with its line end, has 7.
void TestSerialTransport::ringReadLine_data()
{
    QTest::addColumn<QByteArray>("buffered");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("left");
    QTest::newRow("whole line") << QByteArray("ok\r\n") << 100 << QByteArray("ok\r\n") << QByteArray();
    QTest::newRow("no terminator yet") << QByteArray("ok") << 100 << QByteArray() << QByteArray("ok");
    // A CR ends a line by itself. The ring does not wait for a possible LF, which would then
    // arrive as a line of its own.
    QTest::newRow("CR at the end") << QByteArray("ok\r") << 100 << QByteArray("ok\r") << QByteArray();
    QTest::newRow("one line of two") << QByteArray("a\nb\n") << 100 << QByteArray("a\n") << QByteArray("b\n");
    // Terminators that follow one another are taken with the line before them, so CR LF CR LF
    // yields one line and no empty second one.
    QTest::newRow("terminator run") << QByteArray("x\r\n\r\ny") << 100 << QByteArray("x\r\n\r\n")
                                    << QByteArray("y");
    QTest::newRow("only terminators") << QByteArray("\n") << 100 << QByteArray("\n") << QByteArray();
    // The first 4 bytes, "abcd", contain no line end, so nothing is taken and all 7 bytes stay.
    QTest::newRow("end beyond the limit") << QByteArray("abcdef\n") << 4 << QByteArray()
                                          << QByteArray("abcdef\n");
    // The limit also cuts a run of terminators: 3 bytes give "ab" and CR, and the LF stays behind.
    QTest::newRow("run cut by the limit") << QByteArray("ab\r\n") << 3 << QByteArray("ab\r")
                                          << QByteArray("\n");
}

void TestSerialTransport::ringReadLine()
{
    QFETCH(QByteArray, buffered);
    QFETCH(int, limit);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, left);
    // A ring that has already wrapped once.
    ByteRing ring(8);
    char out[16] = {};
    ring.Write("zzzzz", 5);
    ring.Read(out, 5);
    // Catches a row that does not fit the ring, before its result could be mistaken for a ReadLine
    // error.
    QCOMPARE(ring.Write(buffered.constData(), int(buffered.size())), int(buffered.size()));
    // The limit of 100 in most rows exceeds the 16 bytes of out, but the ring cannot hand over
    // more than the 8 it holds.
    const int taken = ring.ReadLine(out, limit);
    QCOMPARE(QByteArray(out, taken), line);
    QByteArray rest;
    ring.AppendAllTo(rest);
    QCOMPARE(rest, left);
}

void TestSerialTransport::writeWithoutPortFillsTheRing()
{
    Connection_Serial_Async serial;
    const QByteArray bytes(10000, 'g');
    // The output ring takes bytes even with no port open. It accepts 8192 of the 10000 and reports
    // the short count instead of blocking; the caller keeps the other 1808.
    QCOMPARE(serial.Write(bytes.constData(), int(bytes.size())), 8192);
    QCOMPARE(serial.Write(bytes.constData(), 1), 0);
    QCOMPARE(serial.Write(bytes.constData(), 0), 0);
    QVERIFY(!serial.IsOpen());
    QByteArray line;
    QVERIFY(!serial.ReadLine(line));
    QVERIFY(!serial.Read(line));
}

// An id pair is given as product:vendor and stored with the vendor in the upper 16 bits:
// 0x6001:0x0403 becomes 0x04036001. A port name replaces the target and empties the id list, while
// id pairs leave the target as it was.
void TestSerialTransport::portFilter_data()
{
    QTest::addColumn<QString>("previousTarget");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<quint32>>("ids");
    QTest::newRow("COM name") << "" << "COM7" << "COM7" << QList<quint32>{};
    QTest::newRow("Linux name") << "COM7" << "ttyUSB0" << "ttyUSB0" << QList<quint32>{};
    QTest::newRow("hex pair") << "COM4" << "0x6001:0x0403" << "COM4" << QList<quint32>{0x04036001};
    // Decimal and hexadecimal numbers may be mixed: 24577 is 0x6001 and 1027 is 0x0403, so the
    // first pair equals that of the row above.
    QTest::newRow("two pairs") << "" << "24577:1027,0x7523:0x1A86" << ""
                               << QList<quint32>{0x04036001, 0x1A867523};
    // A pair needs exactly two numbers. When nothing parses, the earlier ids are dropped all the
    // same and the list ends up empty.
    QTest::newRow("nothing parses") << "" << "a:b,1:2:3" << "" << QList<quint32>{};
    // Each half must fit 16 bits, so 65536 and 70000 rule out their pairs. In the last pair 65535
    // is the product and 0 the vendor, which gives 0x0000FFFF.
    QTest::newRow("too large") << "" << "65536:1,1:70000,65535:0" << "" << QList<quint32>{0x0000FFFF};
}

void TestSerialTransport::portFilter()
{
    QFETCH(QString, previousTarget);
    QFETCH(QString, spec);
    QFETCH(QString, target);
    QFETCH(QList<quint32>, ids);
    Connection_Serial_Sync serial;
    serial.targetPort = previousTarget;
    // An id that no row expects, so a filter that added to the list instead of replacing it would
    // fail.
    serial.allowedIds = {0x11112222};
    serial.SetPortFilter(spec);
    QCOMPARE(serial.targetPort, target);
    QCOMPARE(serial.allowedIds, ids);
}

void TestSerialTransport::portMatchesId_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("pair");
    QTest::addColumn<bool>("matches");
    // The port in every row: vendor 0x1A86, product 0x7523.
    QTest::newRow("any id") << "COM3" << 0u << true;
    QTest::newRow("both ids") << "COM3" << 0x1A867523u << true;
    // A zero half matches any value: here the lower half is zero, so the product is not compared.
    QTest::newRow("vendor only") << "ttyUSB0" << 0x1A860000u << true;
    QTest::newRow("product only") << "ttyACM1" << 0x00007523u << true;
    QTest::newRow("other product") << "COM3" << 0x1A866001u << false;
    QTest::newRow("other vendor") << "COM3" << 0x04037523u << false;
    QTest::newRow("pseudo-terminal") << "pts/4" << 0u << true;
    QTest::newRow("device path") << "/dev/ttyS0" << 0u << true;
    // The name is tested as well as the ids, so a pair of 0, which accepts any id, does not let
    // this port through.
    QTest::newRow("bluetooth") << "rfcomm0" << 0u << false;
    QTest::newRow("lower-case com") << "com3" << 0u << false;
    // The prefix must be followed by something; "ttyUSB" alone names no device.
    QTest::newRow("prefix alone") << "ttyUSB" << 0u << false;
}

void TestSerialTransport::portMatchesId()
{
    QFETCH(QString, name);
    QFETCH(quint32, pair);
    QFETCH(bool, matches);
    SerialPortInfo port;
    port.portName = name;
    port.vendorId = 0x1A86;
    port.productId = 0x7523;
    QCOMPARE(Connection_Serial::PortMatchesId(port, pair), matches);
}

void TestSerialTransport::devicePresentNeedsASerialName()
{
    Connection_Serial_Async serial;
    SerialPortInfo bluetooth;
    bluetooth.portName = QStringLiteral("rfcomm0");
    // The list is swapped after the transport was built: IsDevicePresent has to look at the
    // current ports, not at those of its construction.
    UsePorts({bluetooth});
    QVERIFY(!serial.IsDevicePresent());
    SerialPortInfo usb;
    usb.portName = QStringLiteral("ttyUSB0");
    // The unsuitable port stays first, so the search has to go on past it.
    UsePorts({bluetooth, usb});
    QVERIFY(serial.IsDevicePresent());
}

void TestSerialTransport::asyncCarriesBytesBothWays()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    PtyPeer& peer = *link.peer;
    QCOMPARE(serial.LastPort(), link.pair.PortInfo().portName);
    QCOMPARE(serial.Write("G0 X1\n", 6), 6);
    QVERIFY(peer.WaitForCount(6, 5000));
    QCOMPARE(peer.Received(), QByteArray("G0 X1\n"));

    QVERIFY(peer.Send("ok\r\n"));
    QByteArray line;
    QVERIFY(serial.ReadLineTimed(line, 5000));
    QCOMPARE(line, QByteArray("ok\r\n"));
    QVERIFY(peer.Send("<Idle>"));
    // Read appends to what the caller passes in: 5 bytes of "kept:" and 6 of "<Idle>" make the 11
    // waited for. The line reads replace their argument instead.
    QByteArray data("kept:");
    QVERIFY(ReadAtLeast(serial, data, 11));
    QCOMPARE(data, QByteArray("kept:<Idle>"));
    QVERIFY(!serial.HasWriteError());
}

void TestSerialTransport::asyncReadLineKeepsUnfinishedLines()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    PtyPeer& peer = *link.peer;

    QVERIFY(peer.Send("ok"));
    // Filled beforehand to show that a failed line read empties its argument.
    QByteArray line("stale");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!serial.ReadLineTimed(line, 100));
    // The margin of 5 ms below the requested 100 allows for timer rounding.
    QVERIFY(timer.elapsed() >= 95);
    QVERIFY(line.isEmpty());
    QVERIFY(!serial.ReadLine(line));
    QVERIFY(line.isEmpty());

    // The kept bytes come back with their line end.
    QVERIFY(peer.Send("\r"));
    QVERIFY(serial.ReadLineTimed(line, 5000));
    QCOMPARE(line, QByteArray("ok\r"));
    QVERIFY(peer.Send("\n"));
    QVERIFY(serial.ReadLineTimed(line, 5000));
    // The LF that follows an already delivered CR is a line of its own, so a CR LF that arrives in
    // two parts gives two results. Callers must cope with a line that holds just a terminator.
    QCOMPARE(line, QByteArray("\n"));
}

void TestSerialTransport::asyncStreamsAMegabyteInOrder()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    PtyPeer& peer = *link.peer;

    // 1 << 20 is 1048576 bytes, 128 times what the output ring holds, so the ring has to fill and
    // empty many times.
    const QByteArray job = Pattern(1 << 20);
    const int piece = 4096;
    QElapsedTimer timer;
    timer.start();
    for (qsizetype sent = 0; sent < job.size() && timer.elapsed() < 60000;)
    {
        serial.WaitForWriteSpace(piece);
        // Write may take less than offered, so sent advances by the returned count; adding piece
        // instead would skip the refused bytes.
        sent += serial.Write(job.constData() + sent, int(qMin<qsizetype>(piece, job.size() - sent)));
    }
    QVERIFY(peer.WaitForCount(job.size(), 60000));
    QVERIFY(peer.Received() == job);
    serial.WaitForWriteComplete(5000);
    QVERIFY(!serial.HasWriteError());
}

void TestSerialTransport::asyncPeerLostMidWriteIsAnError()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    PtyPeer& peer = *link.peer;

    // Pausing comes first so that bytes are still queued when the pair is killed. With nothing
    // unsent, the loss is no write error, as asyncIdlePeerLostClosesTheLink shows.
    peer.SetPaused(true);
    FillUntilBlocked(serial);
    link.pair.Kill();
    // The failure is found on the I/O thread, some time after Kill returns, hence the polling.
    QTRY_VERIFY_WITH_TIMEOUT(serial.HasWriteError(), 10000);
    QVERIFY2(serial.WriteErrorText().contains(QLatin1String("bytes not sent")),
             qPrintable(serial.WriteErrorText()));

    serial.Close();
    // Close clears both the error and its text, which lets the same object be opened again.
    QVERIFY(!serial.HasWriteError());
    QVERIFY(serial.WriteErrorText().isEmpty());
}

void TestSerialTransport::asyncIdlePeerLostClosesTheLink()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    QVERIFY(serial.IsOpen());
    // Nothing is being written: only the read side can notice.
    link.pair.Kill();
    QTRY_VERIFY_WITH_TIMEOUT(!serial.IsOpen(), 10000);
    QVERIFY(!serial.HasWriteError()); // nothing was left unsent
}

void TestSerialTransport::asyncOutputForALostPortNeverReachesTheNext()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    link.pair.Kill();
    QTRY_VERIFY_WITH_TIMEOUT(!serial.IsOpen(), 10000);
    QVERIFY(!serial.HasWriteError());
    // A writer that had not yet seen the link drop.
    QCOMPARE(serial.Write("G1 X5\n", 6), 6);

    // Another cable: the transport opens its port by itself.
    PtyPair second;
    QVERIFY(second.IsReady());
    PtyPeer peer(second.PeerDevice());
    QVERIFY(peer.IsOpen());
    // No open call follows: the transport finds the newly listed port by itself.
    UsePorts({second.PortInfo()});
    QTRY_VERIFY_WITH_TIMEOUT(serial.IsOpen(), 10000);
    // Failed before the link read as open; nothing goes out until cleared.
    QVERIFY(serial.HasWriteError());
    // The 6 bytes are exactly "G1 X5" and its line end, so the whole late write is counted as
    // lost.
    QVERIFY2(serial.WriteErrorText().contains(QLatin1String("6 bytes not sent")),
             qPrintable(serial.WriteErrorText()));

    serial.Close();
    QVERIFY(serial.OpenAndWait(5000));
    QCOMPARE(serial.Write("M5\n", 3), 3);
    QVERIFY(peer.WaitForCount(3, 5000));
    // An exact match: had the old command slipped through, it would stand before "M5".
    QCOMPARE(peer.Received(), QByteArray("M5\n"));
}

// The expected texts include the quotes that debug output puts around strings. In hex, "ab" is
// 6162 and "cd" is 6364. Redaction replaces the output by its length but leaves the input
// readable.
void TestSerialTransport::asyncLogsOnlyWithDebugLog_data()
{
    QTest::addColumn<bool>("debugLog");
    QTest::addColumn<bool>("textMode");
    QTest::addColumn<bool>("redacted");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("input");
    QTest::newRow("off") << false << false << false << QString() << QString();
    QTest::newRow("hex") << true << false << false << "O: \"6162\"" << "  I: \"6364\"";
    QTest::newRow("text") << true << true << false << "O: \"ab\"" << "  I: \"cd\"";
    QTest::newRow("redacted") << true << false << true << "O: <2 bytes redacted>" << "  I: \"6364\"";
}

void TestSerialTransport::asyncLogsOnlyWithDebugLog()
{
    QFETCH(bool, debugLog);
    QFETCH(bool, textMode);
    QFETCH(bool, redacted);
    QFETCH(QString, output);
    QFETCH(QString, input);
    PtyPair pair;
    QVERIFY(pair.IsReady());
    PtyPeer peer(pair.PeerDevice());
    UsePorts({pair.PortInfo()});

    // The debugLog column goes to the capture, not to the transport, and the capture is in place
    // before the transport starts.
    MessageCapture capture(debugLog);
    {
        Connection_Serial_Async serial;
        serial.dtrOnOpen = true;
        serial.SetTextBased(textMode);
        QVERIFY(serial.OpenAndWait(5000));
        QCOMPARE(redacted ? serial.WriteRedacted("ab", 2) : serial.Write("ab", 2), 2);
        QVERIFY(peer.WaitForCount(2, 5000));
        // Sent after "ab" has arrived, which puts the output report ahead of the input one in the
        // list compared below.
        QVERIFY(peer.Send("cd"));
        QByteArray data;
        QVERIFY(ReadAtLeast(serial, data, 2));
        // The I/O thread is gone before the messages are read.
        serial.Close();
    }
    QStringList reports;
    for (const QString& text : capture.DebugTexts())
    {
        // Keeps just the traffic reports, so other debug messages do not disturb the comparison.
        if (text.startsWith(QLatin1String("O:")) || text.startsWith(QLatin1String("  I:")) ||
            text.startsWith(QLatin1String("I:")))
            reports.append(text);
    }
    if (debugLog)
        QCOMPARE(reports, (QStringList{output, input}));
    else
        QCOMPARE(reports, QStringList());
}

void TestSerialTransport::asyncDrainAndCloseSendsWhatIsQueued()
{
    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    PtyPeer& peer = *link.peer;

    const QByteArray bytes = Pattern(8000);
    // 8000 is below the ring's 8192, so one call queues everything even if nothing has been sent
    // yet.
    QCOMPARE(serial.Write(bytes.constData(), int(bytes.size())), 8000);
    serial.DrainAndClose();
    QVERIFY(!serial.IsOpen());
    // The transport is closed by now, but bytes may still be passing through the terminal, so the
    // peer gets time to collect them.
    QVERIFY(peer.WaitForCount(bytes.size(), 5000));
    QVERIFY(peer.Received() == bytes);
}

void TestSerialTransport::asyncWaitsAreBounded()
{
    Connection_Serial_Async idle;
    QElapsedTimer timer;
    timer.start();
    // With an empty output ring there is nothing to wait for, and the call returns far short of
    // its 5000 ms.
    idle.WaitForWriteComplete(5000);
    QVERIFY(timer.elapsed() < 100);

    PtyLink<Connection_Serial_Async> link;
    QVERIFY(link.Open());
    Connection_Serial_Async& serial = link.serial;
    PtyPeer& peer = *link.peer;
    peer.SetPaused(true);
    FillUntilBlocked(serial);

    timer.restart();
    // Room for the full capacity means an empty ring, which cannot happen while the peer is
    // paused. The call therefore runs into its own limit of about a second, which the range from
    // 900 to 3000 ms brackets.
    serial.WaitForWriteSpace(Connection_Serial_Async::OutputCapacity);
    const qint64 spaceWait = timer.elapsed();
    QVERIFY2(spaceWait >= 900 && spaceWait < 3000, qPrintable(QString::number(spaceWait)));
    timer.restart();
    // This wait takes its limit from the caller, so it ends after about 300 ms with bytes still
    // queued.
    serial.WaitForWriteComplete(300);
    const qint64 completeWait = timer.elapsed();
    QVERIFY2(completeWait >= 290 && completeWait < 2000, qPrintable(QString::number(completeWait)));
}

void TestSerialTransport::stuckIoThreadEndsBeforeItIsDeleted()
{
    // A thread past its 2000 ms is terminated; it is deleted only after it
    // has ended, and (in a thread-sanitizer build) its own writes are ordered
    // before the delete as a finished thread's are.
    bool endedBeforeDelete = false;
    // The flag is declared before the thread, so it still exists when the thread's destructor
    // writes to it.
    auto thread = std::make_unique<StuckIoThread>(endedBeforeDelete);
    MarkThreadEnd(thread.get());
    thread->start();
    // Makes sure the thread is inside its loop. Ended earlier, it might not have reached the code
    // this test is about.
    QVERIFY(PollUntil([&] { return thread->running.load(); }, 60000, 1));
    EndIoThread(thread);
    // EndIoThread deletes the thread and leaves the caller's pointer null, so the flag checked
    // next has already been written.
    QVERIFY(!thread);
    QVERIFY(endedBeforeDelete);
}

void TestSerialTransport::asyncFailsFastWithoutMatchingPort_data()
{
    QTest::addColumn<bool>("listPty");
    QTest::addColumn<QString>("listedName");
    QTest::addColumn<QString>("filter");
    QTest::newRow("no ports") << false << "" << "";
    // The entry still points at a working pty, so its name is the one thing that rules it out.
    QTest::newRow("not a serial name") << true << "rfcomm0" << "";
    QTest::newRow("other ids") << true << "" << "0x6001:0x0403";
}

void TestSerialTransport::asyncFailsFastWithoutMatchingPort()
{
    QFETCH(bool, listPty);
    QFETCH(QString, listedName);
    QFETCH(QString, filter);
    PtyPair pair;
    QVERIFY(pair.IsReady());
    SerialPortInfo port = pair.PortInfo();
    if (!listedName.isEmpty())
        port.portName = listedName;
    UsePorts(listPty ? QList<SerialPortInfo>{port} : QList<SerialPortInfo>{});

    Connection_Serial_Async serial;
    serial.dtrOnOpen = true;
    serial.SetPortFilter(filter);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!serial.OpenAndWait(2000));
    // Under 1500 ms of the 2000 allowed: with no port to try, the call gives up early instead of
    // using up its time.
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    // Busy is reported for a matching port that fails to open, as in the next test, not for the
    // lack of one.
    QVERIFY(!serial.portBusy);
}

void TestSerialTransport::asyncTargetThatWillNotOpenIsBusy()
{
    PtyPair pair;
    QVERIFY(pair.IsReady());
    // A port that would open is listed too, so the failure below shows that a named target is not
    // swapped for another port.
    UsePorts({MissingPort(), pair.PortInfo()});
    Connection_Serial_Async serial;
    serial.dtrOnOpen = true;
    serial.SetPortFilter(MissingPort().portName);
    QVERIFY(!serial.OpenAndWait(2000));
    QVERIFY(serial.portBusy);

    // Any port that opens clears it.
    serial.Close();
    serial.SetPortFilter(pair.PortInfo().portName);
    QVERIFY(serial.OpenAndWait(5000));
    QVERIFY(!serial.portBusy);
}

void TestSerialTransport::asyncChoosesPort_data()
{
    QTest::addColumn<QString>("how");
    // Counts the two ptys, 0 for the first and 1 for the second, not positions in the list: the
    // missing port is put in front and the expected value is still 0.
    QTest::addColumn<int>("chosen");
    QTest::newRow("first listed") << "" << 0;
    QTest::newRow("missing port skipped") << "missing" << 0;
    QTest::newRow("last port first") << "last" << 1;
    QTest::newRow("target port") << "target" << 1;
    QTest::newRow("manufacturer") << "manufacturer" << 1;
    // A device the list does not show, named by its node: opened as named.
    QTest::newRow("unlisted target node") << "unlisted" << 1;
}

void TestSerialTransport::asyncChoosesPort()
{
    QFETCH(QString, how);
    QFETCH(int, chosen);
    PtyPair first;
    PtyPair second;
    QVERIFY(first.IsReady() && second.IsReady());
    PtyPeer firstPeer(first.PeerDevice());
    PtyPeer secondPeer(second.PeerDevice());
    // Just the second pty carries a manufacturer, so picking by manufacturer cannot end at the
    // first by chance.
    QList<SerialPortInfo> ports{first.PortInfo(), second.PortInfo(QStringLiteral("Acme"))};
    if (how == QLatin1String("missing"))
        ports.prepend(MissingPort());
    if (how == QLatin1String("unlisted"))
        ports.removeLast();
    UsePorts(ports);

    Connection_Serial_Async serial;
    serial.dtrOnOpen = true;
    if (how == QLatin1String("last"))
        serial.SetLastPort(second.PortInfo().portName);
    else if (how == QLatin1String("target"))
        serial.SetPortFilter(second.PortInfo().portName);
    else if (how == QLatin1String("manufacturer"))
        serial.manufacturers = {QByteArrayLiteral("Acme")};
    else if (how == QLatin1String("unlisted"))
        serial.SetPortFilter(second.PortDevice());
    QVERIFY(serial.OpenAndWait(5000));
    QCOMPARE(serial.Write("?", 1), 1);
    PtyPeer& expected = chosen == 0 ? firstPeer : secondPeer;
    PtyPeer& other = chosen == 0 ? secondPeer : firstPeer;
    QVERIFY(expected.WaitForCount(1, 5000));
    // Lets the byte leave the transport before the check that the other pty got nothing.
    serial.WaitForWriteComplete(1000);
    QCOMPARE(other.ReceivedCount(), 0);
    // An unlisted target is remembered by the device path it was given as, a listed one by its
    // port name.
    QCOMPARE(serial.LastPort(), how == QLatin1String("unlisted") ? second.PortDevice()
                                                                 : (chosen == 0 ? first : second).PortInfo().portName);
}

void TestSerialTransport::asyncReconnectReopensThePort()
{
    PtyPair pair;
    QVERIFY(pair.IsReady());
    PtyPeer peer(pair.PeerDevice());
    UsePorts({pair.PortInfo()});
    Connection_Serial_Async serial;
    // Without DTR on open each opening settles for a second: long enough
    // to see the link drop.
    QVERIFY(serial.OpenAndWait(5000));
    // Returns without waiting for the new link, so the drop and the reopening are polled for one
    // after the other. Checking just for an open link could pass on the old one.
    serial.Reconnect();
    QTRY_VERIFY_WITH_TIMEOUT(!serial.IsOpen(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(serial.IsOpen(), 5000);
    QCOMPARE(serial.Write("M5\n", 3), 3);
    QVERIFY(peer.WaitForCount(3, 5000));
    QCOMPARE(peer.Received(), QByteArray("M5\n"));
}

void TestSerialTransport::syncWithoutPortReturnsAtOnce()
{
    Connection_Serial_Sync serial;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!serial.OpenAndWait(5000));
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(!serial.IsOpen());
    // Without a port this transport takes nothing, whereas the asynchronous one queues up to 8192
    // bytes.
    QCOMPARE(serial.Write("x", 1), 0);
    QByteArray data;
    QVERIFY(!serial.Read(data));
    QVERIFY(!serial.ReadLine(data));
    QVERIFY(!serial.ReadLineTimed(data, 100));
}

void TestSerialTransport::syncCarriesBytesBothWays()
{
    PtyLink<Connection_Serial_Sync> link;
    QVERIFY(link.Open());
    Connection_Serial_Sync& serial = link.serial;
    PtyPeer& peer = *link.peer;
    QVERIFY(serial.IsOpen());
    QCOMPARE(serial.Write("G0 X1\n", 6), 6);
    QVERIFY(peer.WaitForCount(6, 5000));
    QCOMPARE(peer.Received(), QByteArray("G0 X1\n"));

    QVERIFY(peer.Send("\x01\x02\x03"));
    QByteArray data("head");
    // Reading appends here too: 4 bytes of "head" and 3 received ones make 7.
    QVERIFY(ReadAtLeast(serial, data, 7));
    QCOMPARE(data, QByteArray("head\x01\x02\x03"));

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!serial.ReadLineTimed(data, 50));
    QVERIFY(timer.elapsed() >= 45 && timer.elapsed() < 1000);
    // The 7 bytes from the read above are gone: a line read that times out empties its argument.
    QVERIFY(data.isEmpty());
    QVERIFY(peer.Send("ok\r\n"));
    QVERIFY(serial.ReadLineTimed(data, 5000));
    QCOMPARE(data, QByteArray("ok\r\n"));
}

void TestSerialTransport::syncReadLineWaitsForTheLineEnd()
{
    PtyLink<Connection_Serial_Sync> link;
    QVERIFY(link.Open());
    Connection_Serial_Sync& serial = link.serial;
    PtyPeer& peer = *link.peer;

    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    // With no bytes waiting, ReadLine returns at once; it blocks for a line end after the first
    // bytes have come in.
    QVERIFY(!serial.ReadLine(line));
    QVERIFY(timer.elapsed() < 100);
    QVERIFY(line.isEmpty());

    // Two letters now, the line end later: ReadLine starts as soon as the
    // letters are there and waits for the rest.
    QVERIFY(peer.Send("ab"));
    // The line end needs a thread of its own because this one is then blocked inside ReadLine.
    // Declared after link, the sender is joined before the peer is destroyed.
    SendLater lineEnd(peer, "\n", 100);
    QVERIFY(ReadLineWithin(serial, line));
    QCOMPARE(line, QByteArray("ab\n"));
}

void TestSerialTransport::syncReadLineGivesUpOnEndlessLine()
{
    PtyLink<Connection_Serial_Sync> link;
    link.serial.readLineLimitMs = 300;
    QVERIFY(link.Open());
    Connection_Serial_Sync& serial = link.serial;
    PtyPeer& peer = *link.peer;

    QVERIFY(peer.Send("abc"));
    // Warnings are recorded even with debug capture off, and the check at the end depends on that.
    MessageCapture capture(false);
    QByteArray line;
    QElapsedTimer timer;
    // Each try returns at once until the bytes are there; that one then
    // waits for a line end that never comes.
    QElapsedTimer overall;
    overall.start();
    while (line.isEmpty() && overall.elapsed() < 5000)
    {
        // Restarted for each try, so after the loop it holds the length of the last one, the try
        // that waited out the 300 ms.
        timer.start();
        QVERIFY(!serial.ReadLine(line));
    }
    QVERIFY2(timer.elapsed() >= 290 && timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    // On a timeout ReadLine returns false but hands over the unfinished text. The asynchronous
    // transport returns an empty line there and keeps the bytes for later.
    QCOMPARE(line, QByteArray("abc"));
    QVERIFY(serial.IsOpen());
    bool warned = false;
    for (const CapturedMessage& m : capture.Messages())
        warned = warned || (m.type == QtWarningMsg && m.text.contains(QLatin1String("timed out")));
    QVERIFY(warned);
}

void TestSerialTransport::syncStreamsAMegabyteInOrder()
{
    PtyLink<Connection_Serial_Sync> link;
    QVERIFY(link.Open());
    Connection_Serial_Sync& serial = link.serial;
    PtyPeer& peer = *link.peer;

    const QByteArray job = Pattern(1 << 20);
    const int piece = 4096;
    // 1048576 is exactly 256 times 4096, so the last piece does not read past the end of the job.
    // The step is fixed because a short write fails the comparison at once.
    for (qsizetype sent = 0; sent < job.size(); sent += piece)
        QCOMPARE(serial.Write(job.constData() + sent, piece), piece);
    QElapsedTimer timer;
    timer.start();
    // One wait may end after 1000 ms with bytes left, so it is repeated until the peer has the
    // whole job or a minute has passed.
    while (peer.ReceivedCount() < job.size() && timer.elapsed() < 60000)
        serial.WaitForWriteComplete(1000);
    QVERIFY(peer.WaitForCount(job.size(), 5000));
    QVERIFY(peer.Received() == job);
    QVERIFY(!serial.HasWriteError());
}

void TestSerialTransport::syncPeerLostClosesAndFails()
{
    PtyLink<Connection_Serial_Sync> link;
    QVERIFY(link.Open());
    Connection_Serial_Sync& serial = link.serial;
    PtyPeer& peer = *link.peer;

    peer.SetPaused(true);
    // The loop below offers 64 pieces of 4096 bytes, 262144 in total.
    const QByteArray piece(4096, 'y');
    // More than the terminal buffers hold; the rest stays with the port.
    for (int i = 0; i < 64; ++i)
        serial.Write(piece.constData(), int(piece.size()));
    link.pair.Kill();
    QElapsedTimer failing;
    failing.start();
    // Writing goes on after the kill because the failure shows up in the course of calls on the
    // transport, and the time limit keeps a link that does not fail from hanging the test.
    while (!serial.HasWriteError() && failing.elapsed() < 10000)
        serial.Write(piece.constData(), int(piece.size()));
    QVERIFY(serial.HasWriteError());
    // Once an error is noted, even a single byte is refused.
    QCOMPARE(serial.Write(piece.constData(), 1), 0);

    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Here reading is what makes the transport notice the dead link and close its port.
    while (serial.IsOpen() && timer.elapsed() < 10000)
        serial.Read(data);
    QVERIFY(!serial.IsOpen());
    QVERIFY(!serial.Read(data));
    // The error outlives the closed port until the driver closes or reopens.
    QVERIFY(serial.HasWriteError());
    // Close is called on a port that has already shut, and still has to clear the error.
    serial.Close();
    QVERIFY(!serial.HasWriteError());
}

// Supplies a main with a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code that Q_OBJECT requires for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSerialTransport)
#include "tst_serialtransport.moc"
