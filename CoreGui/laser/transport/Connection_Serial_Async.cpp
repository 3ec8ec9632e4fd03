/*
 * Runs a serial port on its own thread and joins it to the callers through two rings and a set of
 * flags. Write queues bytes in the output ring; SerialThread moves them to the port, puts what it
 * receives in the input ring, and the read methods take it from there. All use of the QSerialPort
 * stays on the thread, so callers ask for a reconnect, flush, drain or stop by setting a flag that
 * its loop picks up. A lost port is closed, its unsent output reported as failed, and the search
 * for a port starts again.
 */
#include "CoreGui/laser/transport/Connection_Serial_Async.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/transport/IoThreadSupport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSerialPort>

SerialThread::SerialThread(Connection_Serial_Async* owner)
    : m_owner(owner), m_chunkSize(owner->chunkSize),
      m_buffer(qMax(Connection_Serial_Async::InputCapacity, Connection_Serial_Async::OutputCapacity), '\0')
{
}

SerialThread::~SerialThread() = default;

bool SerialThread::OpenPort()
{
    // True can also mean that a stop was asked for, so it does not prove that there is a port; run
    // checks m_port again.
    if (m_port || stop)
        return true;
    connected = false;
    Connection_Serial::SearchControl control;
    control.stop = &stop;
    control.drainThenStop = &drainThenStop;
    control.reportBusy = true;
    control.steppedSettle = true;
    m_chunkSize = m_owner->chunkSize;
    const auto end = m_owner->OpenMatchingPort(control, m_port, m_portInfo);
    if (end == Connection_Serial::SearchEnd::Failed)
    {
        // OpenAndWait watches this flag so that it can give up before its time limit.
        failed = true;
        return false;
    }
    if (end == Connection_Serial::SearchEnd::Stopped)
        return true;
    // A setting of 0 or less becomes 1, so a write can make progress, and one above the buffer is
    // cut to its size, since WritePending copies the chunk into it.
    m_chunkSize = qBound(1, m_owner->chunkSize, int(m_buffer.size()));
    // Output queued after the last port was lost was meant for the
    // controller on that port: it is failed before the link reads as open,
    // so none of it reaches whatever answers now.
    if (m_portLost)
    {
        m_portLost = false;
        FailPendingOutput(QCoreApplication::translate("Connection", "Serial port lost"));
    }
    hasPort = true;
    connected = true;
    return true;
}

void SerialThread::ClosePort()
{
    if (DebugLogEnabled)
    {
        qDebug() << "Entering serial port disconnect";
        if (m_port)
            qDebug() << "Serial non null";
    }
    if (m_port)
    {
        // The loop below runs only with no error set, and a leftover timeout would make it skip
        // unsent bytes.
        if (m_port->error() == QSerialPort::TimeoutError)
            m_port->clearError();
        while (m_port->isOpen() && m_port->error() == QSerialPort::NoError && m_port->bytesToWrite() > 0)
        {
            if (!m_port->waitForBytesWritten(2000))
                break;
        }
    }
    m_port.reset();
    m_portInfo = SerialPortInfo();
    hasPort = false;
    connected = false;
    if (DebugLogEnabled)
        qDebug() << "Finishing serial port disconnect";
}

void SerialThread::FailPendingOutput(const QString& reason)
{
    // Bytes can wait in two places: 100 in the port's own buffer and 900 in the ring are reported
    // as 1000. Call this before ClosePort, which drops the port and its part of the count.
    m_owner->FailUnsentOutput(reason, (m_port ? m_port->bytesToWrite() : 0) + m_owner->m_output.Count());
}

bool SerialThread::WritePending(int n)
{
    char* data = m_buffer.data();
    n = m_owner->m_output.Peek(data, n);
    qint64 written = 0;
    while (written < n)
    {
        const qint64 r = m_port->write(data + written, n - written);
        if (r < 0)
        {
            qDebug() << " Serial port write error - no data sent";
            FailPendingOutput(QCoreApplication::translate("Connection", "Serial port write error"));
            break;
        }
        // Only what the port took leaves the ring; the rest stays queued.
        m_owner->m_output.Consume(int(r));
        m_owner->m_outputLog.Report(data + written, int(r), m_owner->textMode);
        written += r;
        m_port->waitForBytesWritten(15);
        // PortStillWriting may have closed the port and freed m_port, so the loop must not touch
        // it again.
        if (!PortStillWriting())
            break;
    }
    return written > 0;
}

bool SerialThread::PortStillWriting()
{
    const QSerialPort::SerialPortError error = m_port->error();
    if (error == QSerialPort::TimeoutError)
        m_port->clearError();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return true;
    const QString text = m_port->errorString();
    qDebug() << " Serial write error:" << text;
    FailPendingOutput(QCoreApplication::translate("Connection", "Serial write error: %1").arg(text));
    m_port->clearError();
    // Makes the next OpenPort fail whatever was queued between this loss and the new port.
    m_portLost = true;
    ClosePort();
    return false;
}

void SerialThread::ReadPort()
{
    if (!m_port)
    {
        ClosePort();
        return;
    }
    if (m_port->bytesAvailable() == 0 && !m_port->waitForReadyRead(1))
    {
        const QSerialPort::SerialPortError error = m_port->error();
        if (error == QSerialPort::TimeoutError)
            m_port->clearError();
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
            return;
        // A read that fails outright means the device went away (a pulled
        // cable reads as an error, not as silence); an idle link would
        // otherwise look open for ever.
        const QString text = m_port->errorString();
        qDebug() << " Serial read failed:" << text;
        FailPendingOutput(QCoreApplication::translate("Connection", "Serial read failed: %1").arg(text));
        m_port->clearError();
        m_portLost = true;
        ClosePort();
        return;
    }
    if (m_port->error() == QSerialPort::TimeoutError)
    {
        m_port->clearError();
    }
    else if (m_port->error() != QSerialPort::NoError)
    {
        qDebug() << "Serial read error:" << m_port->errorString();
        return;
    }
    // At most 1024 bytes are taken in one turn, so a chatty device does not keep the loop from
    // writing.
    const QByteArray data = m_port->read(1024);
    if (data.isEmpty())
        return;
    // The reader makes room; nothing more is read from the port meanwhile.
    PushAll(m_owner->m_input, data, stop);
    Connection::LogBytes("  I:", data, m_owner->textMode);
}

void SerialThread::run()
{
    m_owner->LogIdFilter();
    do
    {
        // DTR is held high for 200 ms and dropped before the port is closed. The continue goes to
        // the stop check, and the next turn opens a port again.
        if (m_port && reconnect)
        {
            m_port->setDataTerminalReady(true);
            QThread::msleep(200);
            m_port->setDataTerminalReady(false);
            m_port->clearError();
            ClosePort();
            reconnect = false;
            continue;
        }
        if (!m_port)
        {
            // Bytes from the earlier port must not be read as answers from the next one.
            if (m_owner->m_input.Count() > 0)
                m_owner->m_input.Reset();
            if (!OpenPort() && !stop && !drainThenStop)
            {
                QThread::msleep(250);
                continue;
            }
        }

        bool busy = false;
        int pending = 0;
        if (m_port && !stop)
        {
            if (m_port->error() == QSerialPort::ResourceError)
            {
                const QString text = m_port->errorString();
                qDebug() << " Serial device became unavailable:" << text;
                FailPendingOutput(
                    QCoreApplication::translate("Connection", "Serial device became unavailable: %1").arg(text));
                m_port->clearError();
                m_portLost = true;
                ClosePort();
                continue;
            }
            if (flushRequest.exchange(false))
                m_port->flush();
            // The port's own buffer goes first; while the wait brings no progress, pending stays 0
            // and nothing more leaves the ring.
            if (m_port->bytesToWrite() > 0)
            {
                busy = true;
                if (m_port->waitForBytesWritten(1))
                {
                    pending = m_owner->m_output.Count();
                    if (pending == 0)
                        drainRequest = false;
                }
                if (m_port->error() != QSerialPort::ResourceError && !PortStillWriting())
                    continue;
            }
            else
            {
                pending = m_owner->m_output.Count();
                // With the port's buffer empty too, an empty ring means that no output is waiting,
                // which releases WaitForWriteComplete.
                if (pending == 0)
                    drainRequest = false;
            }
        }
        if (!m_port && drainThenStop)
            stop = true;
        // After a failed transfer nothing more goes out until the driver
        // has seen the error and closed or cleared it.
        if (m_owner->HasWriteError())
        {
            pending = 0;
            // Clearing this lets WaitForWriteComplete return instead of waiting for output that is
            // held back.
            drainRequest = false;
            if (drainThenStop)
                stop = true;
        }
        if (pending > 0 && m_port && !stop)
            busy = WritePending(qMin(pending, m_chunkSize)) || busy;
        if (m_port && drainThenStop)
        {
            if (m_port->bytesToWrite() > 0)
                m_port->waitForBytesWritten(10);
            else if (m_owner->m_output.Count() == 0)
                stop = true;
        }
        ReadPort();
        if (!busy)
            QThread::msleep(1);
    } while (!stop);

    if (m_port && m_port->bytesToWrite() > 0)
        m_port->waitForBytesWritten(500);
    ClosePort();
}

Connection_Serial_Async::Connection_Serial_Async() = default;

Connection_Serial_Async::~Connection_Serial_Async()
{
    // The thread holds a pointer to this object, so it must end before the rings and other members
    // go.
    Shutdown();
}

void Connection_Serial_Async::ResetRings()
{
    m_input.Reset();
    m_output.Reset();
    m_outputLog.Clear();
}

void Connection_Serial_Async::StopThread(bool drainFirst)
{
    // The flag chosen decides the fate of queued output: drainThenStop lets the loop send it
    // first, while stop leaves it in the ring to be cleared below.
    EndIoThread(m_thread, drainFirst ? &SerialThread::drainThenStop : &SerialThread::stop);
    ResetRings();
}

void Connection_Serial_Async::Shutdown()
{
    StopThread(false);
}

bool Connection_Serial_Async::IsOpen()
{
    return m_thread && m_thread->connected;
}

bool Connection_Serial_Async::OpenAndWait(int timeoutMs)
{
    Open();
    // A failed first search ends the wait early. The thread keeps trying, so the link may still
    // open after this has answered false.
    PollUntil([this] { return IsOpen() || m_thread->failed; }, timeoutMs, 15);
    return IsOpen();
}

void Connection_Serial_Async::Open()
{
    StartIoThread(m_thread, this);
}

void Connection_Serial_Async::Close()
{
    Shutdown();
    ClearWriteError();
}

void Connection_Serial_Async::DrainAndClose()
{
    StopThread(true);
    ClearWriteError();
}

void Connection_Serial_Async::Reconnect()
{
    if (m_thread)
        m_thread->reconnect = true;
}

int Connection_Serial_Async::Write(const char* data, int length)
{
    return AcceptOutput(m_output, m_outputLog, data, length, WriteIsRedacted());
}

void Connection_Serial_Async::WaitForWriteSpace(int bytes)
{
    if (m_output.Free() >= bytes)
        return;
    // Also ends after 1 s or when the link closes, so a return does not prove that there is room.
    PollUntil([this, bytes] { return m_output.Free() >= bytes || !IsOpen(); }, 1000, 3);
}

void Connection_Serial_Async::Flush()
{
    // The port belongs to the thread, so the flush is only requested here; received bytes not yet
    // read are dropped at once.
    if (m_thread && m_thread->hasPort)
        m_thread->flushRequest = true;
    m_input.Reset();
}

void Connection_Serial_Async::WaitForWriteComplete(int timeoutMs)
{
    if (!m_thread)
        return;
    m_thread->drainRequest = true;
    // A negative limit is taken by its size, so -500 waits up to 500 ms. The link closing also
    // ends the wait.
    PollUntil([this] { return !m_thread->drainRequest || !IsOpen(); }, qAbs(timeoutMs), 2);
}

bool Connection_Serial_Async::Read(QByteArray& data)
{
    return m_input.AppendAllTo(data) > 0;
}

bool Connection_Serial_Async::ReadLine(QByteArray& line)
{
    line.clear();
    if (m_input.Count() == 0)
        return false;
    line = m_input.TakeLine();
    return !line.isEmpty();
}

bool Connection_Serial_Async::ReadLineTimed(QByteArray& line, int timeoutMs)
{
    line.clear();
    // The line is taken inside the test itself, so a successful poll ends with it already in hand.
    PollUntil([&] { return !(line = m_input.TakeLine()).isEmpty(); }, timeoutMs, 1);
    return !line.isEmpty();
}
