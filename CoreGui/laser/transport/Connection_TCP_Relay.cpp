/*
 * Exchanges length-prefixed packets with a network bridge over TCP. Write cuts its data into
 * packets and queues them; the worker thread frames and sends one per cycle, and Receive rebuilds
 * incoming frames into packets that Read takes one at a time. Each queue has its own mutex, held
 * just for the queue access and not during socket waits. The allSent flag covers the time between
 * a packet leaving the queue and the socket's buffer running empty, so the drain calls need both
 * conditions.
 */
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"

#include "CoreGui/laser/transport/IoThreadSupport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QTcpSocket>

NetworkThread_R::NetworkThread_R(Connection_TCP_Relay* owner) : m_owner(owner)
{
}

NetworkThread_R::~NetworkThread_R() = default;

bool NetworkThread_R::Connect()
{
    // True on stop does not promise a socket; Send and Receive test m_socket themselves.
    if (stop || (m_socket && m_socket->state() == QAbstractSocket::ConnectedState))
        return true;
    connected = false;
    if (!m_socket)
        m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(m_owner->endpoint.host, m_owner->endpoint.remotePort, QIODevice::ReadWrite);
    if (!stop)
        m_socket->waitForConnected(1500);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
    {
        const QAbstractSocket::SocketError error = m_socket->error();
        qDebug() << "Bridge connection failed:" << error << m_socket->errorString();
        // These errors let OpenAndWait give up before its time limit. The thread itself keeps
        // trying, so the link can still come up with the flag set.
        if (error == QAbstractSocket::ConnectionRefusedError || error == QAbstractSocket::HostNotFoundError ||
            error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::NetworkError)
            failed = true;
        m_socket.reset();
        return false;
    }
    // A small system buffer leaves more of the unsent data in the socket's own buffer, where
    // bytesToWrite counts it.
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    // Turns off the gathering of small writes, so a short frame goes out at once.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connected = true;
    return true;
}

void NetworkThread_R::DropSocket(const QString& reason)
{
    qint64 unsent = m_socket->bytesToWrite();
    {
        QMutexLocker lock(&m_owner->m_outputLock);
        for (const RelayPacket& packet : std::as_const(m_owner->m_output))
            unsent += packet.payload.size();
    }
    m_owner->FailUnsentOutput(reason, unsent);
    m_socket->abort();
    m_socket.reset();
    connected = false;
    // A half-received frame is dropped, because the next connection starts with a header and the
    // old bytes would shift every frame after it.
    m_received.clear();
    m_expected = 0;
}

bool NetworkThread_R::Send()
{
    if (!m_socket || m_owner->HasWriteError())
        return false;
    // The frame is a copy built under the lock, so Write can queue more while the socket waits
    // run. A payload of 2048 bytes gives the header 0x4C, 0x08, 0x00 and a frame of 2051 bytes.
    QByteArray frame;
    {
        QMutexLocker lock(&m_owner->m_outputLock);
        if (m_owner->m_output.isEmpty())
            return false;
        const RelayPacket& packet = m_owner->m_output.first();
        const int length = int(packet.payload.size());
        frame.reserve(3 + length);
        frame.append(char(packet.kind));
        frame.append(char((length >> 8) & 0xFF));
        frame.append(char(length & 0xFF));
        frame.append(packet.payload);
    }
    // Cleared before the packet leaves the queue; otherwise OutputDone could see an empty queue
    // with the flag still true from the packet before.
    allSent = false;
    qint64 written = 0;
    while (written < frame.size())
    {
        const qint64 r = m_socket->write(frame.constData() + written, frame.size() - written);
        if (r < 0)
            break;
        written += r;
        m_socket->waitForBytesWritten(1);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    // The packet leaves the queue only once the socket holds all of it.
    if (written == frame.size())
    {
        {
            QMutexLocker lock(&m_owner->m_outputLock);
            // Write only appends, so the first packet is still the one just sent. Removing it
            // before the state check below keeps DropSocket from counting it both in the queue and
            // in the socket's buffer.
            m_owner->m_output.removeFirst();
        }
        m_owner->m_outputLog.Report(frame.constData(), int(frame.size()));
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState)
    {
        const QString text = m_socket->errorString();
        qDebug() << "Socket write error:" << text;
        DropSocket(QCoreApplication::translate("Connection", "Socket write error: %1").arg(text));
    }
    return written > 0;
}

bool NetworkThread_R::Receive()
{
    bool took = false;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
        (m_socket->bytesAvailable() > 0 || m_socket->waitForReadyRead(0)))
    {
        for (;;)
        {
            // Never asks for more than the current header or payload still lacks, so a read cannot
            // run into the next frame. With 1500 of 2048 payload bytes held it asks for 548; with
            // one header byte held it asks for 2.
            const int want = qMin((m_expected > 0 ? m_expected : 3) - int(m_received.size()), 1024);
            const QByteArray data = m_socket->read(want);
            if (data.isEmpty())
                break;
            took = true;
            Connection::LogBytes("  I:", data);
            m_received.append(data);
            if (m_expected == 0 && m_received.size() == 3)
            {
                m_kind = quint8(m_received[0]);
                // The casts keep bytes above 127 from turning negative where char is signed. Bytes
                // 0x08 and 0x00 give 8 * 256 + 0 = 2048. A length of 0 leaves the header state in
                // place, so such a frame queues no packet.
                m_expected = quint8(m_received[1]) * 256 + quint8(m_received[2]);
                m_received.clear();
            }
            else if (m_expected > 0 && m_received.size() == m_expected)
            {
                // The packet's bytes in a block of their own: one still shared
                // with what this thread read them into would be copied by the
                // reader while this thread drops its reference.
                QMutexLocker lock(&m_owner->m_inputLock);
                m_owner->m_input.append({m_kind, QByteArray(m_received.constData(), m_received.size())});
                m_received.clear();
                m_expected = 0;
            }
        }
    }
    if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
        DropSocket(QCoreApplication::translate("Connection", "Connection lost: %1").arg(m_socket->errorString()));
    return took;
}

void NetworkThread_R::run()
{
    QElapsedTimer idle;
    idle.start();
    while (!stop)
    {
        if (!m_socket && !Connect())
        {
            QThread::msleep(100);
            continue;
        }
        const bool sent = Send();
        if (sent)
            idle.restart();
        // Runs each cycle, since the last bytes of a frame may leave the socket long after Send
        // returned.
        if (m_socket && !allSent && m_socket->bytesToWrite() == 0)
            allSent = true;
        const bool received = Receive();
        if (received)
            idle.restart();
        // Keeps polling for half a millisecond after the last traffic, so an answer that follows
        // quickly is not delayed by a sleep.
        if (!sent && !received && idle.nsecsElapsed() > 500000)
        {
            QThread::msleep(1);
            idle.restart();
        }
    }
    if (m_socket)
    {
        m_socket->close();
        m_socket.reset();
    }
    connected = false;
}

Connection_TCP_Relay::Connection_TCP_Relay() = default;

Connection_TCP_Relay::~Connection_TCP_Relay()
{
    Shutdown();
}

void Connection_TCP_Relay::SetAddress(const QString& host, int /*port*/)
{
    Shutdown();
    endpoint.SetHost(host);
}

bool Connection_TCP_Relay::HasFailed() const
{
    return m_thread && m_thread->failed;
}

void Connection_TCP_Relay::Shutdown()
{
    // The thread uses both queues, so it is ended before they are emptied. Packets not yet read or
    // sent are lost.
    EndIoThread(m_thread);
    {
        QMutexLocker lock(&m_inputLock);
        m_input.clear();
    }
    {
        QMutexLocker lock(&m_outputLock);
        m_output.clear();
    }
    m_outputLog.Clear();
}

bool Connection_TCP_Relay::IsOpen()
{
    return m_thread && m_thread->connected;
}

bool Connection_TCP_Relay::OpenAndWait(int timeoutMs)
{
    Open();
    // Stops waiting as soon as the thread reports a failure, rather than using up the whole time
    // limit.
    PollUntil([this] { return IsOpen() || !m_thread || m_thread->failed; }, timeoutMs, 15);
    return IsOpen();
}

void Connection_TCP_Relay::Open()
{
    StartIoThread(m_thread, this);
}

void Connection_TCP_Relay::Close()
{
    Shutdown();
    ClearWriteError();
}

int Connection_TCP_Relay::QueuedOutput()
{
    // Takes m_outputLock, which is not recursive, so a caller that already holds it would
    // deadlock.
    QMutexLocker lock(&m_outputLock);
    return int(m_output.size());
}

bool Connection_TCP_Relay::OutputDone()
{
    return QueuedOutput() == 0 && (!m_thread || m_thread->allSent);
}

void Connection_TCP_Relay::DrainAndClose()
{
    // Both the queue and the socket's buffer must be empty; a link that is
    // down sends nothing more, so waiting on it would only stall.
    PollUntil([this] { return OutputDone() || !IsOpen() || HasWriteError(); }, 2000, 10);
    // Whatever is still queued after the 2 seconds is discarded here.
    Close();
}

int Connection_TCP_Relay::Write(const char* data, int length)
{
    if (length < 1 || !IsOpen())
        return 0;
    int queued = 0;
    while (queued < length)
    {
        // Has no time limit: while the link stays open and the bridge takes nothing, the caller is
        // held here.
        while (IsOpen() && QueuedOutput() >= 2)
            QThread::msleep(10);
        if (!IsOpen())
            break;
        const int piece = qMin(length - queued, MaxPayload);
        // Counts the 3 header bytes because the thread reports whole frames to the log. It comes
        // before the append, so the thread cannot report a packet the log has not been told about.
        // A write of 5000 bytes becomes pieces of 2048, 2048 and 904.
        m_outputLog.Accepted(3 + piece, WriteIsRedacted());
        {
            QMutexLocker lock(&m_outputLock);
            m_output.append({OutputKind, QByteArray(data + queued, piece)});
        }
        queued += piece;
    }
    // Counts bytes queued, not sent; it is less than length when the link went down midway.
    return queued;
}

void Connection_TCP_Relay::WaitForWriteComplete(int timeoutMs)
{
    if (!IsOpen())
        return;
    PollUntil([this] { return OutputDone() || !IsOpen(); }, timeoutMs, 10);
}

bool Connection_TCP_Relay::Read(QByteArray& data)
{
    RelayPacket packet;
    {
        QMutexLocker lock(&m_inputLock);
        if (m_input.isEmpty())
            return false;
        // Taken out under the lock and appended after it, so the thread is not held up by the
        // copy.
        packet = m_input.takeFirst();
    }
    data.append(packet.payload);
    return !packet.payload.isEmpty();
}
