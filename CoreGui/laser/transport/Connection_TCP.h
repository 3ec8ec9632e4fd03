#pragma once

#include "CoreGui/laser/transport/ByteRing.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/NetEndpoint.h"

#include <QThread>

#include <atomic>
#include <memory>

class Connection_TCP;
class QTcpSocket;

// Owns the socket of a Connection_TCP: connects (and reconnects), sends
// from the output ring, receives into the input ring.
class NetworkThread : public QThread
{
    Q_OBJECT

public:
    explicit NetworkThread(Connection_TCP* owner);
    ~NetworkThread() override;

    std::atomic<bool> stop{false};
    std::atomic<bool> connected{false};

protected:
    void run() override;

private:
    bool Send();
    bool ReadSocket();
    void DropSocket(const QString& reason);

    Connection_TCP* m_owner;
    std::unique_ptr<QTcpSocket> m_socket;
};

// A plain byte stream to a machine listening on a TCP port. Write and Read
// only touch the rings; the NetworkThread does the socket work.
class Connection_TCP : public Connection
{
    Q_OBJECT

public:
    static constexpr int InputCapacity = 16384;
    static constexpr int OutputCapacity = 32768;

    Connection_TCP();
    ~Connection_TCP() override;

    void SetPorts(quint16 local, quint16 remote) { endpoint.SetPorts(local, remote); }
    // Shuts the link down and sets the host; the port comes from SetPorts.
    void SetAddress(const QString& host, int port = 0);

    int GetType() const override { return ConnectionType_TCP; }
    void Shutdown() override;
    bool IsOpen() override;
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override;
    int Write(const char* data, int length) override;
    void WaitForWriteSpace(int bytes) override;
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& line) override;

    NetEndpoint endpoint;

private:
    friend class NetworkThread;

    std::unique_ptr<NetworkThread> m_thread;
    ByteRing m_input{InputCapacity};
    ByteRing m_output{OutputCapacity};
    PendingOutputLog m_outputLog;
};
