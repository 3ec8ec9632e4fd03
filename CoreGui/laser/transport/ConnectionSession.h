#pragma once

class Connection;

// A scoped use of a connection: the first live session opens it, the last
// one drains and closes it, so nested driver operations open the link once.
// All sessions of one connection live on one thread at a time.
class ConnectionSession
{
public:
    ConnectionSession(Connection* connection, int openTimeoutMs, int settleDelayMs);
    ~ConnectionSession();
    ConnectionSession(const ConnectionSession&) = delete;
    ConnectionSession& operator=(const ConnectionSession&) = delete;

private:
    Connection* m_connection;
};
