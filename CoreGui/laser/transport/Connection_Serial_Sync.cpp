/*
 * Runs a serial link wholly on the caller's thread, so opening, writing and reading block for the
 * length of their port waits. Open lets OpenMatchingPort fill m_port and m_portInfo and keeps the
 * outcome in m_connected. The read calls go through InputWaiting, which shuts the port down on a
 * real error; m_port is then null, so the read loops test m_connected again before each use. An
 * output failure is recorded through FailUnsentOutput, and Write takes nothing more until Close or
 * a fresh Open clears it.
 */
#include "CoreGui/laser/transport/Connection_Serial_Sync.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QSerialPort>

namespace
{
// The waits here are short, so a time-out is routine and must not count as a lost port.
bool ErrorOtherThanTimeout(const QSerialPort& port)
{
    return port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError;
}

void LogReadError(const QSerialPort& port)
{
    const char* name = QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(port.error());
    qDebug() << "Serial read error:" << name << port.errorString();
}
} // namespace

Connection_Serial_Sync::Connection_Serial_Sync() = default;

Connection_Serial_Sync::~Connection_Serial_Sync()
{
    Shutdown();
}

void Connection_Serial_Sync::Shutdown()
{
    if (m_port)
    {
        // An error left from an earlier call would end the loop before its first wait. Each wait
        // may take 2 seconds, and the drain goes on as long as each one moves bytes.
        m_port->clearError();
        while (m_port->isOpen() && !ErrorOtherThanTimeout(*m_port) && m_port->bytesToWrite() > 0)
        {
            if (!m_port->waitForBytesWritten(2000))
                break;
        }
        m_port.reset();
        m_portInfo = SerialPortInfo();
    }
    m_connected = false;
}

bool Connection_Serial_Sync::OpenAndWait(int /*timeoutMs*/)
{
    Open();
    return m_connected;
}

void Connection_Serial_Sync::Open()
{
    // With a port already held nothing happens, and a recorded write error stays too.
    if (m_port)
        return;
    ClearWriteError();
    LogIdFilter();
    SearchControl control;
    control.steppedSettle = false;
    m_connected = OpenMatchingPort(control, m_port, m_portInfo) == SearchEnd::Opened;
}

void Connection_Serial_Sync::DrainAndClose()
{
    // Waits first within a time limit, then Shutdown drains what is left. Unlike Close, this
    // leaves a write error set.
    WaitForWriteComplete(1000);
    Shutdown();
}

void Connection_Serial_Sync::Reconnect()
{
    // Open returns at once while m_port is held, so the old port has to go first.
    Close();
    Open();
}

int Connection_Serial_Sync::Write(const char* data, int length)
{
    if (!m_port || length <= 0 || HasWriteError())
        return 0;
    qint64 written = 0;
    while (written < length)
    {
        const qint64 r = m_port->write(data + written, length - written);
        if (r < 0)
            break;
        written += r;
        m_port->waitForBytesWritten(15);
        // The port keeps what it could not send within 15 ms in its own buffer, so a slow device
        // is no failure and the bytes still count as written.
        if (m_port->error() == QSerialPort::TimeoutError)
        {
            m_port->clearError();
        }
        else if (ErrorOtherThanTimeout(*m_port))
        {
            // Bytes the port still holds will never leave it.
            const qint64 unsent = m_port->bytesToWrite();
            FailUnsentOutput(QStringLiteral("Serial write error: %1").arg(m_port->errorString()), unsent);
            // Of 100 bytes taken with 30 unsent, 70 are reported. The port may also hold bytes
            // from earlier calls, so 150 unsent gives 0 rather than -50.
            written = qMax<qint64>(0, written - unsent);
            break;
        }
    }
    LogOutput(data, int(written), textMode);
    return int(written);
}

void Connection_Serial_Sync::Flush()
{
    if (m_port)
        m_port->flush();
}

void Connection_Serial_Sync::WaitForWriteComplete(int timeoutMs)
{
    if (!m_port)
        return;
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    QElapsedTimer timer;
    timer.start();
    // The limit is tested only between waits, so a wait begun at 990 ms of 1000 can run to about
    // 1490. A 500 ms wait that moves nothing ends the loop early.
    while (timer.elapsed() < timeoutMs && m_port->isOpen() && !ErrorOtherThanTimeout(*m_port) &&
           m_port->bytesToWrite() > 0)
    {
        if (!m_port->waitForBytesWritten(500))
            break;
    }
}

// A time-out is cleared and counts as success; other errors are logged and give false.
bool Connection_Serial_Sync::CheckReadError()
{
    if (m_port->error() == QSerialPort::TimeoutError)
    {
        m_port->clearError();
        return true;
    }
    if (m_port->error() == QSerialPort::NoError)
        return true;
    LogReadError(*m_port);
    return false;
}

bool Connection_Serial_Sync::InputWaiting(int waitMs)
{
    // Buffered bytes are tested before any error, so input that already arrived is still handed
    // out.
    if (m_port->bytesAvailable() > 0 || m_port->waitForReadyRead(waitMs))
        return true;
    if (ErrorOtherThanTimeout(*m_port))
    {
        // The device went away: the driver reopens the link.
        LogReadError(*m_port);
        Shutdown();
    }
    else
    {
        m_port->clearError();
    }
    return false;
}

bool Connection_Serial_Sync::Read(QByteArray& data)
{
    if (!m_port || !m_connected || !InputWaiting(1))
        return false;
    if (!CheckReadError())
    {
        Shutdown();
        return false;
    }
    const qint64 n = m_port->bytesAvailable();
    if (n == 0)
        return false;
    const qsizetype before = data.size();
    data.resize(before + n);
    const qint64 got = m_port->read(data.data() + before, n);
    // Cuts the array back to what was really read and keeps the caller's earlier bytes: 10 held, 5
    // expected and 3 read leave 13. A failed read returns -1 and counts as 0.
    data.resize(before + qMax<qint64>(got, 0));
    if (!CheckReadError())
        return false;
    LogBytes("  I:", data.constData() + before, int(data.size() - before), textMode);
    return got > 0;
}

bool Connection_Serial_Sync::ReadOneByte(QByteArray& line)
{
    char c = 0;
    if (m_port->read(&c, 1) != 1)
        return false;
    line.append(c);
    return true;
}

bool Connection_Serial_Sync::ReadLine(QByteArray& line)
{
    // Bytes still with the system count as available.
    if (!m_port || !m_connected || !InputWaiting(0))
        return false;
    const qsizetype before = line.size();
    // Only bytes added by this call count, so a newline already at the end of the caller's array
    // does not finish the line.
    auto unfinished = [&] { return line.size() == before || line.back() != '\n'; };
    QElapsedTimer timer;
    timer.start();
    // A line that never ends would hold the caller for as long as the link
    // stays up; past the limit the partial line is handed back as a failure.
    while (m_connected && unfinished())
    {
        if (InputWaiting(1))
            ReadOneByte(line);
        if (timer.elapsed() >= readLineLimitMs && unfinished())
        {
            qWarning() << "Serial ReadLine timed out after" << readLineLimitMs << "ms with"
                       << (line.size() - before) << "bytes of an unfinished line";
            LogBytes("  I:", line.constData() + before, int(line.size() - before), textMode);
            return false;
        }
    }
    LogBytes("  I:", line.constData() + before, int(line.size() - before), textMode);
    // False when the port was lost midway; the partial line stays in the array.
    return m_connected;
}

bool Connection_Serial_Sync::ReadLineTimed(QByteArray& line, int timeoutMs)
{
    if (!m_port || !m_connected)
        return false;
    line.clear();
    QElapsedTimer timer;
    timer.start();
    while (m_connected && (line.isEmpty() || line.back() != '\n') && timer.elapsed() < timeoutMs)
    {
        if (InputWaiting(1))
            ReadOneByte(line);
    }
    LogBytes("  I:", line, textMode);
    // A partial line also gives true after the time runs out, so the caller has to look for the
    // newline itself.
    return !line.isEmpty();
}
