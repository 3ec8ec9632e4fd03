// The kernel's UDP socket table as the command port reads it: lines as this
// machine's /proc/net/udp and /proc/net/udp6 print them (the ports and
// addresses as Python's getsockname gave them for the sockets behind each
// line), who may have sent from an address and port, and the live tables
// against sockets bound here.

#include "app/shell/UdpSocketTable.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QSysInfo>
#include <QUdpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Sets just the three fields that the ownership rules are tested on; the receive queue keeps the
// value a new row starts with.
UdpSocketRow Row(const char* address, quint16 port, uint uid)
{
    UdpSocketRow row;
    row.localAddress = QHostAddress(QString::fromLatin1(address));
    row.localPort = port;
    row.uid = uid;
    return row;
}
} // namespace

// The slots go from fixed input to the live system: first the parser on single lines, then the
// ownership rules on made-up rows, and last the functions that read this machine's own tables. A
// failure in the last group alone therefore points to the reading and not to the rules.
class TestUdpSocketTable : public QObject
{
    Q_OBJECT

private slots:
    void parsesRows_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("queue");
        QTest::addColumn<uint>("uid");
        // The lines as the kernel writes them, cut in two only to fit here.
        const QByteArray v4Tail = "00:00000000 00000000     0        0 442918 2 000000007647f13a 0        ";
        // This tail begins at the queue columns, whereas the IPv4 one begins after them, because
        // only the IPv4 lines vary their queues.
        const QByteArray v6Tail =
            "00000000:00000000 00:00000000 00000000     0        0 442917 2 000000003b83ee8a 0";
        // The address is one 32-bit word printed from a little-endian machine, so 0100007F reads
        // backwards as 7F 00 00 01, or 127.0.0.1. The port is plain hexadecimal: C6B4 is 50868.
        // The receive queue is the number after the colon, 340 in hexadecimal or 832.
        QTest::newRow("loopback, a datagram unread")
            << " 5726: 0100007F:C6B4 00000000:0000 07 00000000:00000340 " + v4Tail << true << "127.0.0.1"
            << 50868 << qint64(0x340) << 0u;
        QTest::newRow("any address") << " 4809: 00000000:831F 00000000:0000 07 00000000:00000000 " + v4Tail
                                     << true << "0.0.0.0" << 33567 << qint64(0) << 0u;
        QTest::newRow("connected, 127.0.0.2")
            << " 7296: 0200007F:8CD6 0100007F:4D80 01 00000000:00000000 " + v4Tail << true << "127.0.0.2"
            << 36054 << qint64(0) << 0u;
        // This line has no blank before its slot number and does end in a line feed, so neither
        // may matter to the parser. It is also the one valid line with a uid other than 0, which
        // shows that the right column is read.
        QTest::newRow("another account")
            << QByteArray(
                   "14501: 0100007F:E8FB 00000000:0000 07 00000000:00000000 00:00000000 00000000 65534  "
                   "      0 442972 2 000000007647f13a 0        \n")
            << true << "127.0.0.1" << 59643 << qint64(0) << 65534u;
        // An IPv6 address is four words, each reversed on its own: FFFF0000 gives the bytes 00 00
        // FF FF and 0100007F gives 7F 00 00 01. The row keeps the mapped IPv6 form and is not
        // turned into plain IPv4.
        QTest::newRow("IPv4-mapped")
            << " 6768: 0000000000000000FFFF00000100007F:CAC6 00000000000000000000000000000000:0000 07 " +
                   v6Tail
            << true << "::ffff:127.0.0.1" << 51910 << qint64(0) << 0u;
        // Just the last word is set: 01000000 reversed is 00 00 00 01, which makes ::1. Reversing
        // all 16 bytes at once would put the 1 at the wrong end.
        QTest::newRow("IPv6 loopback")
            << " 8223: 00000000000000000000000001000000:9075 00000000000000000000000000000000:0000 07 " +
                   v6Tail
            << true << "::1" << 36981 << qint64(0) << 0u;
        QTest::newRow("IPv6 any")
            << " 7082: 00000000000000000000000000000000:8C00 00000000000000000000000000000000:0000 07 " +
                   v6Tail
            << true << "::" << 35840 << qint64(0) << 0u;
        QTest::newRow("IPv4 heading")
            << QByteArray(
                   "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                   "timeout inode ref pointer drops            ")
            << false << "" << 0 << qint64(0) << 0u;
        QTest::newRow("IPv6 heading")
            << QByteArray(
                   "  sl  local_address                         remote_address                        st "
                   "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops")
            << false << "" << 0 << qint64(0) << 0u;
        QTest::newRow("empty") << QByteArray("\n") << false << "" << 0 << qint64(0) << 0u;
        // Six hexadecimal digits are neither the 8 of an IPv4 address nor the 32 of an IPv6 one,
        // so the line is refused and not padded.
        QTest::newRow("address of another width")
            << " 5726: 00007F:C6B4 00000000:0000 07 00000000:00000340 " + v4Tail << false << "" << 0
            << qint64(0) << 0u;
        // 1C6B4 is 116404. Cut to 16 bits it would become C6B4, a valid port that belongs to some
        // other socket, so the line must be refused.
        QTest::newRow("port past 16 bits")
            << " 5726: 0100007F:1C6B4 00000000:0000 07 00000000:00000340 " + v4Tail << false << "" << 0
            << qint64(0) << 0u;
        // The line stops before the uid column. Without an owner it cannot be a row, and a default
        // of 0 would name root as the owner.
        QTest::newRow("cut short") << QByteArray(" 5726: 0100007F:C6B4 00000000:0000 07 00000000:00000340")
                                   << false << "" << 0 << qint64(0) << 0u;
    }

    void parsesRows()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(qint64, queue);
        QFETCH(uint, uid);
        // The kernel prints each word of an address in the machine's order.
        if (valid && QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            QSKIP("these lines were written by a little-endian machine");
        const std::optional<UdpSocketRow> row = ParseUdpSocketRow(line);
        QCOMPARE(row.has_value(), valid);
        // The expected columns of a refused line are fillers, and an empty optional must not be
        // dereferenced.
        if (!valid)
            return;
        QCOMPARE(row->localAddress, QHostAddress(address));
        QCOMPARE(int(row->localPort), port);
        QCOMPARE(row->receiveQueue, queue);
        QCOMPARE(row->uid, uid);
    }

    // A datagram counts as the user's only when every socket that may have
    // sent it is the user's.
    void sentByUser_data()
    {
        // In every row of this table the question is about port 5000 and user 1000, the values
        // passed in sentByUser().
        QTest::addColumn<QList<UdpSocketRow>>("rows");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("expected");
        using Rows = QList<UdpSocketRow>;
        QTest::newRow("the user's socket") << Rows{Row("127.0.0.1", 5000, 1000)} << "127.0.0.1" << true;
        QTest::newRow("another user's") << Rows{Row("127.0.0.1", 5000, 1001)} << "127.0.0.1" << false;
        // With the socket gone there is no owner to judge by. "Every matching socket is the
        // user's" would hold for an empty set, so this case must be turned into a no.
        QTest::newRow("no socket left") << Rows{Row("127.0.0.1", 5001, 1000)} << "127.0.0.1" << false;
        QTest::newRow("the port on another address")
            << Rows{Row("127.0.0.2", 5000, 1000)} << "127.0.0.1" << false;
        QTest::newRow("bound to any address") << Rows{Row("0.0.0.0", 5000, 1000)} << "127.0.0.1" << true;
        QTest::newRow("IPv4-mapped") << Rows{Row("::ffff:127.0.0.1", 5000, 1000)} << "127.0.0.1" << true;
        QTest::newRow("IPv6 any, dual stack") << Rows{Row("::", 5000, 1000)} << "127.0.0.1" << true;
        QTest::newRow("IPv6 loopback is another address")
            << Rows{Row("::1", 5000, 1000)} << "127.0.0.1" << false;
        // Either socket may have sent the datagram, and the table cannot tell which, so one match
        // owned by user 1001 is enough for a no.
        QTest::newRow("a shared port, one other user")
            << Rows{Row("127.0.0.1", 5000, 1000), Row("0.0.0.0", 5000, 1001)} << "127.0.0.1" << false;
        QTest::newRow("another user on another address")
            << Rows{Row("127.0.0.1", 5000, 1000), Row("127.0.0.3", 5000, 1001)} << "127.0.0.1" << true;
    }

    void sentByUser()
    {
        QFETCH(QList<UdpSocketRow>, rows);
        QFETCH(QString, sender);
        QFETCH(bool, expected);
        QCOMPARE(SentByUser(rows, QHostAddress(sender), 5000, 1000), expected);
    }

    // Who holds the port a datagram to 127.0.0.1 reaches: every socket bound
    // there, to its IPv4-mapped form or to any address; not one bound to
    // another address or port.
    void loopbackPortOwners_data()
    {
        // Each row uses uids of its own, so the list that comes back shows which sockets were
        // matched.
        QTest::addColumn<QList<UdpSocketRow>>("rows");
        QTest::addColumn<QList<uint>>("owners");
        using Rows = QList<UdpSocketRow>;
        using Owners = QList<uint>;
        QTest::newRow("none") << Rows{} << Owners{};
        QTest::newRow("loopback") << Rows{Row("127.0.0.1", 5000, 1001)} << Owners{1001};
        QTest::newRow("any address") << Rows{Row("0.0.0.0", 5000, 7)} << Owners{7};
        QTest::newRow("IPv4-mapped") << Rows{Row("::ffff:127.0.0.1", 5000, 8)} << Owners{8};
        QTest::newRow("IPv6 any") << Rows{Row("::", 5000, 9)} << Owners{9};
        QTest::newRow("another port, another address, IPv6 loopback")
            << Rows{Row("127.0.0.1", 5001, 1), Row("127.0.0.2", 5000, 2), Row("::1", 5000, 3)} << Owners{};
        // The lists are compared in order, so the owners have to come out in the order of the
        // rows.
        QTest::newRow("two sharing it")
            << Rows{Row("127.0.0.1", 5000, 1000), Row("0.0.0.0", 5000, 1001)} << Owners{1000, 1001};
    }

    void loopbackPortOwners()
    {
        QFETCH(QList<UdpSocketRow>, rows);
        QFETCH(QList<uint>, owners);
        QCOMPARE(LoopbackPortOwners(rows, 5000), owners);
    }

    // The live tables hold sockets bound here, with this process's user;
    // a port nobody holds has no sender. Bound by the system's own calls:
    // Qt binds no IPv4-mapped address.
    void liveTables_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::newRow("IPv4 loopback") << "127.0.0.1";
        QTest::newRow("IPv4 any") << "0.0.0.0";
        QTest::newRow("IPv4-mapped") << "::ffff:127.0.0.1";
        QTest::newRow("IPv6 any") << "::";
    }

    void liveTables()
    {
        QFETCH(QString, bound);
        const QHostAddress address(bound);
        // The IPv4-mapped address counts as IPv6 here, so it is bound through an AF_INET6 socket
        // and shows up in the IPv6 table.
        const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
        const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
        QVERIFY(fd >= 0);
        // QVERIFY returns from the function when it fails; the guard closes the descriptor on each
        // of those early exits.
        auto closeSocket = qScopeGuard([&] { ::close(fd); });
        // Zeroing the storage also leaves the port at 0, which asks the kernel to pick a free one.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6)
        {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            // These 16 bytes are in network order already and are copied as they are; the IPv4
            // branch gets a number in host order and has to go through htonl.
            std::memcpy(&in6->sin6_addr, bytes.c, 16);
            length = sizeof(sockaddr_in6);
        }
        else
        {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
            in4->sin_family = AF_INET;
            in4->sin_addr.s_addr = htonl(address.toIPv4Address());
            length = sizeof(sockaddr_in);
        }
        QVERIFY2(::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0, std::strerror(errno));
        // Overwrites the storage with the bound address, which now holds the port the kernel
        // picked. The length goes in as the room available and comes back as the size used.
        QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) == 0);
        const quint16 port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);

        QVERIFY(SentBySameUser(QHostAddress(QHostAddress::LocalHost), port));
        QVERIFY(PortHeldBySameUser(port));
        bool listed = false;
        for (const UdpSocketRow& row : ReadUdpSockets())
        {
            // Port and address must both match, because the port alone may also be held on another
            // address. The owner is compared with the effective user, the one the kernel records
            // for a new socket.
            if (row.localPort == port && row.localAddress == address)
                listed = row.uid == uint(::geteuid());
        }
        QVERIFY(listed);
        // The socket has to be closed here and not at the end, as the checks below need the port
        // free. Dismissing the guard first prevents a second close, which could hit a descriptor
        // reused in the meantime.
        closeSocket.dismiss();
        ::close(fd);
        QVERIFY(!SentBySameUser(QHostAddress(QHostAddress::LocalHost), port));
        QVERIFY(!PortHeldBySameUser(port));
    }

    // A listening socket holds its unread datagram until it is read.
    void waitsUntilRead()
    {
        QUdpSocket listener;
        QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
        QCOMPARE(sender.writeDatagram("PING", QHostAddress::LocalHost, listener.localPort()), qint64(4));
        QVERIFY(listener.waitForReadyRead(5000));
        // waitForReadyRead() reports the datagram without taking it, so it is still in the
        // kernel's queue and the wait has to run out and return false.
        QVERIFY(!WaitUntilLoopbackPortRead(listener.localPort(), 200));
        QCOMPARE(listener.receiveDatagram().data(), QByteArray("PING"));
        // The read above emptied the queue, so the same call now succeeds, well within its longer
        // limit.
        QVERIFY(WaitUntilLoopbackPortRead(listener.localPort(), 5000));
    }
};

// The sockets need a core application but no window system, so these tests also run without a
// display.
QTEST_GUILESS_MAIN(TestUdpSocketTable)
#include "tst_udpsockettable.moc"
