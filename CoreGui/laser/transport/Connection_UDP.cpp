/*
 * Sends and receives UDP datagrams directly on the caller's thread, with no queue of its own. Open
 * binds the local port, and being open means no more than that, since UDP has no handshake to show
 * that the machine is there. Each Write is one datagram to the endpoint, and each successful Read
 * appends one datagram from it.
 */
#include "CoreGui/laser/transport/Connection_UDP.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

Connection_UDP::Connection_UDP() = default;

Connection_UDP::~Connection_UDP() = default;

QString Connection_UDP::NormaliseAddress(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString& part : parts)
    {
        while (part.size() > 1 && part.startsWith(QLatin1Char('0')))
            part.remove(0, 1);
    }
    return parts.join(QLatin1Char('.'));
}

void Connection_UDP::SetAddress(const QString& host, int /*port*/)
{
    Shutdown();
    endpoint.SetHost(NormaliseAddress(host));
}

int Connection_UDP::MaxPacketSizeFor(const QList<InterfaceFacts>& interfaces)
{
    int smallest = -1;
    for (const InterfaceFacts& facts : interfaces)
    {
        if (!facts.valid || !facts.up)
            continue;
        if (facts.type != QNetworkInterface::Ethernet && facts.type != QNetworkInterface::Wifi)
            continue;
        if (smallest < 0 || facts.mtu < smallest)
            smallest = facts.mtu;
    }
    // The smallest MTU is used because the route to the machine is not looked up: 1500 and 1400
    // give 1388. No matching interface gives 0, and so does an MTU below 12, which would otherwise
    // go negative.
    return smallest < 0 ? 0 : qMax(0, smallest - 12);
}

int Connection_UDP::MaxPacketSize()
{
    QList<InterfaceFacts> facts;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
    {
        facts.append({iface.type(), iface.isValid(), iface.flags().testFlag(QNetworkInterface::IsUp),
                      iface.maximumTransmissionUnit()});
    }
    return MaxPacketSizeFor(facts);
}

quint16 Connection_UDP::BoundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void Connection_UDP::Shutdown()
{
    m_socket.reset();
}

bool Connection_UDP::IsOpen()
{
    return m_socket != nullptr;
}

void Connection_UDP::Open()
{
    if (m_socket)
        return;
    m_socket = std::make_unique<QUdpSocket>();
    if (!m_socket->bind(QHostAddress::Any, endpoint.localPort))
    {
        qDebug() << "Connection failed";
        // Without this a failed bind would leave a socket behind, IsOpen would say true and later
        // calls to Open would do nothing.
        m_socket.reset();
    }
}

bool Connection_UDP::OpenAndWait(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Repeats the bind, which can fail while another socket holds the port. A timeout of 0 makes
    // no attempt at all.
    while (timer.elapsed() < timeoutMs)
    {
        if (IsOpen())
            break;
        Open();
        if (!IsOpen())
            QThread::msleep(15);
    }
    return IsOpen();
}

int Connection_UDP::Write(const char* data, int length)
{
    if (!m_socket || length <= 0)
        return 0;
    LogOutput(data, length);
    // Datagram sockets are unbuffered: the write's own result says whether
    // the system took the datagram.
    const qint64 sent = m_socket->writeDatagram(data, length, endpoint.host, endpoint.remotePort);
    return int(qMax<qint64>(sent, 0));
}

bool Connection_UDP::Read(QByteArray& data)
{
    if (!m_socket)
        return false;
    // Unwanted datagrams are taken off the socket and dropped, so they cannot hide a good one
    // behind them.
    while (m_socket->hasPendingDatagrams())
    {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // Only the machine may feed the driver; an empty datagram holds
        // nothing to hand on.
        if (!datagram.isValid() || datagram.data().isEmpty() ||
            !datagram.senderAddress().isEqual(endpoint.host, QHostAddress::TolerantConversion) ||
            (requireRemotePort && datagram.senderPort() != endpoint.remotePort))
            continue;
        data.append(datagram.data());
        LogBytes("I:", data);
        return true;
    }
    return false;
}
