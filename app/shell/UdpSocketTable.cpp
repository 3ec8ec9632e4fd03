#include "app/shell/UdpSocketTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <cstring>
#include <unistd.h>

namespace
{
// The kernel prints each 32-bit word of an address as a number in the
// machine's byte order: its bytes in memory are the address's bytes.
bool WordBytes(QByteArrayView hex, quint8* bytes)
{
    bool ok = false;
    const quint32 word = QByteArray(hex.data(), hex.size()).toUInt(&ok, 16);
    if (!ok)
        return false;
    std::memcpy(bytes, &word, 4);
    return true;
}

std::optional<QHostAddress> ParseAddress(QByteArrayView hex)
{
    if (hex.size() == 8)
    {
        quint8 bytes[4];
        if (!WordBytes(hex, bytes))
            return std::nullopt;
        return QHostAddress(qFromBigEndian<quint32>(bytes));
    }
    if (hex.size() == 32)
    {
        Q_IPV6ADDR address;
        for (int word = 0; word < 4; ++word)
        {
            if (!WordBytes(hex.sliced(word * 8, 8), address.c + word * 4))
                return std::nullopt;
        }
        return QHostAddress(address);
    }
    return std::nullopt;
}

std::optional<qulonglong> Hex(QByteArrayView text)
{
    bool ok = false;
    const qulonglong value = QByteArray(text.data(), text.size()).toULongLong(&ok, 16);
    return ok ? std::optional<qulonglong>(value) : std::nullopt;
}

bool IsAnyAddress(const QHostAddress& address)
{
    return address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6);
}

// The IPv4 address `address` stands for, itself or IPv4-mapped.
std::optional<quint32> AsIPv4(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? std::optional<quint32>(v4) : std::nullopt;
}
} // namespace

std::optional<UdpSocketRow> ParseUdpSocketRow(QByteArrayView line)
{
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    const QList<QByteArray> fields = QByteArray(line.data(), line.size()).simplified().split(' ');
    if (fields.size() < 10 || !fields[0].endsWith(':'))
        return std::nullopt;
    const qsizetype colon = fields[1].indexOf(':');
    const qsizetype queues = fields[4].indexOf(':');
    if (colon < 0 || queues < 0)
        return std::nullopt;
    const std::optional<QHostAddress> address = ParseAddress(QByteArrayView(fields[1]).first(colon));
    const std::optional<qulonglong> port = Hex(QByteArrayView(fields[1]).sliced(colon + 1));
    const std::optional<qulonglong> receive = Hex(QByteArrayView(fields[4]).sliced(queues + 1));
    bool uidOk = false;
    const uint uid = fields[7].toUInt(&uidOk);
    if (!address || !port || *port > 0xffff || !receive || !uidOk)
        return std::nullopt;
    UdpSocketRow row;
    row.localAddress = *address;
    row.localPort = quint16(*port);
    row.receiveQueue = qint64(*receive);
    row.uid = uid;
    return row;
}

QList<UdpSocketRow> ReadUdpSocketTable(const QString& path)
{
    QList<UdpSocketRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    // The kernel writes the table as it is read and gives it no size:
    // read to the end.
    const QByteArray table = file.readAll();
    for (const QByteArray& line : table.split('\n'))
    {
        if (const std::optional<UdpSocketRow> row = ParseUdpSocketRow(line))
            rows.append(*row);
    }
    return rows;
}

QList<UdpSocketRow> ReadUdpSockets()
{
    QList<UdpSocketRow> rows = ReadUdpSocketTable(QStringLiteral("/proc/net/udp"));
    rows += ReadUdpSocketTable(QStringLiteral("/proc/net/udp6"));
    return rows;
}

bool SentByUser(const QList<UdpSocketRow>& rows, const QHostAddress& address, quint16 port, uint uid)
{
    const std::optional<quint32> v4 = AsIPv4(address);
    int found = 0;
    for (const UdpSocketRow& row : rows)
    {
        if (row.localPort != port)
            continue;
        const std::optional<quint32> rowV4 = AsIPv4(row.localAddress);
        const bool same = row.localAddress == address || (v4 && rowV4 && *v4 == *rowV4);
        if (!same && !IsAnyAddress(row.localAddress))
            continue;
        // Sockets that share the port may belong to others: any of them
        // may have sent it.
        if (row.uid != uid)
            return false;
        ++found;
    }
    return found > 0;
}

bool SentBySameUser(const QHostAddress& address, quint16 port)
{
    return SentByUser(ReadUdpSockets(), address, port, uint(::geteuid()));
}

bool PortHeldBySameUser(quint16 port)
{
    // A datagram to the port reaches the socket bound there as it would
    // come from it.
    return SentByUser(ReadUdpSockets(), QHostAddress(QHostAddress::LocalHost), port, uint(::geteuid()));
}

QList<uint> LoopbackPortOwners(const QList<UdpSocketRow>& rows, quint16 port)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    const quint32 v4 = loopback.toIPv4Address();
    QList<uint> owners;
    for (const UdpSocketRow& row : rows)
    {
        const std::optional<quint32> rowV4 = AsIPv4(row.localAddress);
        if (row.localPort == port && ((rowV4 && *rowV4 == v4) || IsAnyAddress(row.localAddress)))
            owners.append(row.uid);
    }
    return owners;
}

bool WaitUntilLoopbackPortRead(quint16 port, int timeoutMs)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        bool unread = false;
        for (const UdpSocketRow& row : ReadUdpSocketTable(QStringLiteral("/proc/net/udp")))
        {
            if (row.localPort == port && row.receiveQueue > 0 &&
                (row.localAddress == loopback || IsAnyAddress(row.localAddress)))
                unread = true;
        }
        if (!unread)
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(10);
    }
}
