/*
 * Carries a TCP byte stream between two rings and a socket that belongs to a worker thread. Open
 * starts the thread, whose loop connects when it has no socket, then alternates Send and
 * ReadSocket. Write, Read and ReadLine touch just the rings. A lost link goes through DropSocket,
 * which reports the unsent output and leaves m_socket null, and that makes the loop connect again.
 */
#include "CoreGui/laser/transport/Connection_TCP.h"

#include "CoreGui/laser/transport/IoThreadSupport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTcpSocket>

NetworkThread::NetworkThread(Connection_TCP* owner) : m_owner(owner)
{
}

// Defined here because the header only forward-declares QTcpSocket, and unique_ptr needs the
// complete type to delete it.
NetworkThread::~NetworkThread() = default;

void NetworkThread::DropSocket(const QString& reason)
{
    // Output the machine never got must not look delivered.
    m_owner->FailUnsentOutput(reason, m_socket->bytesToWrite() + m_owner->m_output.Count());
    // Abort throws away the socket's write buffer, so the unsent count has to be taken before it.
    m_socket->abort();
    m_socket.reset();
    connected = false;
}

bool NetworkThread::Send()
{
    if (!m_socket || m_owner->HasWriteError())
        return false;
    // While the system's buffer is full the bytes stay in the ring, so the
    // writer sees the back-pressure and a lost link knows what was unsent.
    if (m_socket->bytesToWrite() > 0)
        return m_socket->waitForBytesWritten(1);
    char buffer[256];
    // Peek leaves the bytes in the ring until the socket has taken them.
    const int n = m_owner->m_output.Peek(buffer, int(sizeof buffer));
    if (n == 0)
        return false;
    int written = 0;
    while (written < n)
    {
        const qint64 r = m_socket->write(buffer + written, n - written);
        if (r < 0)
            break; // nothing taken: the bytes stay queued for the next cycle
        // Removes just what the socket took: if it takes 100 of 256 bytes, the next round goes on
        // at offset 100.
        m_owner->m_output.Consume(int(r));
        m_owner->m_outputLog.Report(buffer + written, int(r));
        written += int(r);
        m_socket->waitForBytesWritten(1);
        if (m_socket->state() != QAbstractSocket::ConnectedState)
        {
            const QString text = m_socket->errorString();
            qDebug() << "Socket write error:" << text;
            DropSocket(QCoreApplication::translate("Connection", "Socket write error: %1").arg(text));
            // DropSocket has destroyed the socket, so the loop must not test or write it again.
            break;
        }
    }
    return written > 0;
}

bool NetworkThread::ReadSocket()
{
    bool received = false;
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
        (m_socket->bytesAvailable() > 0 || m_socket->waitForReadyRead(1)))
    {
        // With a full input ring n is 0, the read comes back empty and the bytes wait in the
        // socket.
        const int n = qMin(m_owner->m_input.Free(), 1024);
        for (;;)
        {
            const QByteArray data = m_socket->read(n);
            if (data.isEmpty())
                break;
            PushAll(m_owner->m_input, data, stop);
            Connection::LogBytes("  I:", data);
            received = true;
        }
    }
    if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
        DropSocket(QCoreApplication::translate("Connection", "Connection lost: %1").arg(m_socket->errorString()));
    return received;
}

void NetworkThread::run()
{
    while (!stop)
    {
        // A null socket is the sign to connect, at the start and after DropSocket. A failed
        // attempt takes up to 1.5 seconds plus the pause, and is repeated until stop is set.
        if (!m_socket)
        {
            connected = false;
            m_socket = std::make_unique<QTcpSocket>();
            m_socket->connectToHost(m_owner->endpoint.host, m_owner->endpoint.remotePort, QIODevice::ReadWrite);
            m_socket->waitForConnected(1500);
            connected = m_socket->state() == QAbstractSocket::ConnectedState;
            if (!connected)
            {
                m_socket.reset();
                QThread::msleep(100);
                continue;
            }
        }
        const bool sent = Send();
        const bool received = ReadSocket();
        // Sleeps only when neither direction moved bytes, so a busy link runs at full speed and an
        // idle one does not spin.
        if (!sent && !received)
            QThread::msleep(2);
    }
    if (m_socket)
    {
        m_socket->close();
        m_socket.reset();
    }
    connected = false;
}

Connection_TCP::Connection_TCP() = default;

Connection_TCP::~Connection_TCP()
{
    Shutdown();
}

void Connection_TCP::SetAddress(const QString& host, int /*port*/)
{
    // The thread reads endpoint without a lock, so the link is shut down before the host changes.
    // The caller has to open it again.
    Shutdown();
    endpoint.SetHost(host);
}

void Connection_TCP::Shutdown()
{
    EndIoThread(m_thread);
}

bool Connection_TCP::IsOpen()
{
    return m_thread && m_thread->connected;
}

bool Connection_TCP::OpenAndWait(int timeoutMs)
{
    Open();
    return PollUntil([this] { return IsOpen(); }, timeoutMs, 15);
}

void Connection_TCP::Open()
{
    StartIoThread(m_thread, this);
}

void Connection_TCP::Close()
{
    // The thread works on both rings, so it is ended before they are reset. Shutdown alone keeps
    // their contents, and received bytes can still be read after it.
    Shutdown();
    m_input.Reset();
    m_output.Reset();
    m_outputLog.Clear();
    ClearWriteError();
}

int Connection_TCP::Write(const char* data, int length)
{
    return AcceptOutput(m_output, m_outputLog, data, length, WriteIsRedacted());
}

void Connection_TCP::WaitForWriteSpace(int bytes)
{
    if (m_output.Free() >= bytes)
        return;
    // Gives up after 2 seconds or when the link is down, without telling the caller, who has to
    // check what Write accepted.
    PollUntil([this, bytes] { return m_output.Free() >= bytes || !IsOpen(); }, 2000, 3);
}

bool Connection_TCP::Read(QByteArray& data)
{
    return m_input.AppendAllTo(data) > 0;
}

bool Connection_TCP::ReadLine(QByteArray& line)
{
    // An empty ring leaves the caller's array as it was.
    if (m_input.Count() == 0)
        return false;
    line = m_input.TakeLine();
    return !line.isEmpty();
}
