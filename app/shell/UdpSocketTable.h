#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The kernel's table of UDP sockets (/proc/net/udp and /proc/net/udp6):
// who owns the socket a local datagram came from, and whether a listening
// socket still holds unread datagrams.
struct UdpSocketRow
{
    QHostAddress localAddress;
    quint16 localPort = 0;
    // Bytes waiting to be read.
    qint64 receiveQueue = 0;
    uint uid = 0;
};

// One line of either file; nothing for the heading or a line of another form.
std::optional<UdpSocketRow> ParseUdpSocketRow(QByteArrayView line);

// Every row of one table file; empty when it cannot be read.
QList<UdpSocketRow> ReadUdpSocketTable(const QString& path);

// The rows of both tables.
QList<UdpSocketRow> ReadUdpSockets();

// True when `rows` hold the socket that sends from `address`:`port` and
// every socket that may have sent it belongs to `uid`: one bound to that
// address, to its IPv4-mapped form or to any address.
bool SentByUser(const QList<UdpSocketRow>& rows, const QHostAddress& address, quint16 port, uint uid);

// The same for the live tables and this process's user.
bool SentBySameUser(const QHostAddress& address, quint16 port);

// True when the socket a datagram to 127.0.0.1:`port` reaches exists and
// every socket that may take it belongs to this process's user.
bool PortHeldBySameUser(quint16 port);

// The owners of the sockets bound to `port` on the loopback address, to its
// IPv4-mapped form or to any address; empty when none is.
QList<uint> LoopbackPortOwners(const QList<UdpSocketRow>& rows, quint16 port);

// Waits until no socket bound to `port` on the loopback address holds an
// unread datagram, at most `timeoutMs`. False on the timeout.
bool WaitUntilLoopbackPortRead(quint16 port, int timeoutMs);
