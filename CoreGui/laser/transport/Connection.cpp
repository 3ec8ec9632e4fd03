/*
 * Implements what the link kinds share: output logging with redaction, the first write error, and
 * the current connection pointer. Output is logged either at once through LogOutput or, for
 * buffering kinds, when PendingOutputLog sees it leave the buffer.
 */
#include "CoreGui/laser/transport/Connection.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

namespace
{
void LogRedacted(qint64 length)
{
    qDebug().noquote() << "O:" << QStringLiteral("<%1 bytes redacted>").arg(length);
}
} // namespace

// The flag holds only while Write runs, so a kind that logs later must record it at that moment.
int Connection::WriteRedacted(const char* data, int length)
{
    m_redacting = true;
    const int written = Write(data, length);
    m_redacting = false;
    return written;
}

QString Connection::WriteErrorText() const
{
    QMutexLocker lock(&m_errorLock);
    return m_writeError;
}

void Connection::ClearWriteError()
{
    QMutexLocker lock(&m_errorLock);
    m_writeError.clear();
    m_writeFailed = false;
}

void Connection::SetWriteError(const QString& text)
{
    QMutexLocker lock(&m_errorLock);
    // The text is stored before the flag is raised, so a thread that sees the flag finds the
    // reason.
    if (!m_writeFailed)
        m_writeError = text;
    m_writeFailed = true;
}

void Connection::FailUnsentOutput(const QString& reason, qint64 unsentBytes)
{
    // A link that fails with nothing pending has lost no output and sets no error.
    if (unsentBytes > 0)
        SetWriteError(QCoreApplication::translate("Connection", "%1 (%2 bytes not sent)").arg(reason).arg(unsentBytes));
}

void Connection::LogBytes(const char* prefix, const char* data, int length, bool asText)
{
    if (!DebugLogEnabled || length <= 0)
        return;
    // Wraps the caller's memory without copying, which is enough as it is used up within this
    // call.
    const QByteArray bytes = QByteArray::fromRawData(data, length);
    if (asText)
        qDebug().noquote() << prefix << QDebug::toString(bytes);
    else
        qDebug().noquote() << prefix << QDebug::toString(bytes.toHex());
}

void Connection::LogOutput(const char* data, int length, bool asText) const
{
    if (!DebugLogEnabled || length <= 0)
        return;
    if (m_redacting)
        LogRedacted(length);
    else
        LogBytes("O:", data, length, asText);
}

// Call this before the I/O thread can report the bytes: without a run, Report would log them in
// full.
void PendingOutputLog::Accepted(int length, bool redacted)
{
    if (length <= 0)
        return;
    QMutexLocker lock(&m_lock);
    if (!m_runs.isEmpty() && m_runs.last().redacted == redacted)
        m_runs.last().length += length;
    else
        m_runs.append({length, redacted});
}

void PendingOutputLog::Report(const char* data, int length, bool asText)
{
    if (length <= 0)
        return;
    bool anyRedacted = false;
    {
        QMutexLocker lock(&m_lock);
        qint64 left = length;
        while (left > 0 && !m_runs.isEmpty())
        {
            // With runs of 10 plain and 4 redacted bytes, reporting 12 uses up the first, leaves 2
            // in the second and hides the whole block.
            Run& run = m_runs.first();
            const qint64 take = qMin(left, run.length);
            anyRedacted = anyRedacted || run.redacted;
            run.length -= take;
            left -= take;
            if (run.length == 0)
                m_runs.removeFirst();
        }
    }
    // Tested only after the bookkeeping, so the runs match the buffer even while logging is off.
    if (!DebugLogEnabled)
        return;
    if (anyRedacted)
        LogRedacted(length);
    else
        Connection::LogBytes("O:", data, length, asText);
}

// Leftover runs would be matched to bytes accepted later.
void PendingOutputLog::Clear()
{
    QMutexLocker lock(&m_lock);
    m_runs.clear();
}

namespace
{
Connection* g_currentConnection = nullptr;
}

Connection* GetCurrentConnection()
{
    return g_currentConnection;
}

// Replace or null the pointer before its connection is destroyed, or callers get a dangling one.
void SetCurrentConnection(Connection* connection)
{
    g_currentConnection = connection;
}
