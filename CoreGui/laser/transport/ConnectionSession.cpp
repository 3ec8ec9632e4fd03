#include "CoreGui/laser/transport/ConnectionSession.h"

#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/laser/transport/Connection.h"

#include <QThread>

ConnectionSession::ConnectionSession(Connection* connection, int openTimeoutMs, int settleDelayMs)
    : m_connection(connection)
{
    if (!m_connection)
        return;
    if (m_connection->useCount == 0)
    {
        RequestHighResTimer(true);
        m_connection->OpenAndWait(openTimeoutMs);
        // Give the device time to be ready for the first packet.
        if (m_connection->IsOpen())
            QThread::msleep(settleDelayMs);
    }
    // A user even when opening failed: its operations fail on their own.
    ++m_connection->useCount;
}

ConnectionSession::~ConnectionSession()
{
    if (!m_connection)
        return;
    if (--m_connection->useCount == 0)
    {
        m_connection->WaitForWriteComplete(2000);
        QThread::msleep(10);
        m_connection->DrainAndClose();
        RequestHighResTimer(false);
    }
}
