#pragma once

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/NetEndpoint.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

class Connection_TCP_Relay;
class QTcpSocket;

// One framed packet of the network bridge: kind, 16-bit length (high byte
// first), payload.
struct RelayPacket
{
    quint8 kind = 0;
    QByteArray payload;
};

// Owns the bridge socket: sends one queued packet per cycle and
// reassembles incoming frames into packets.
class NetworkThread_R : public QThread
{
    Q_OBJECT

public:
    explicit NetworkThread_R(Connection_TCP_Relay* owner);
    ~NetworkThread_R() override;

    std::atomic<bool> stop{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> allSent{true};
    // The bridge refused, was not found, did not answer or the network
    // failed; stays set for the life of the thread.
    std::atomic<bool> failed{false};

protected:
    void run() override;

private:
    bool Connect();
    bool Send();
    bool Receive();
    void DropSocket(const QString& reason);

    Connection_TCP_Relay* m_owner;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    int m_expected = 0; // payload length awaited; 0 while a header is awaited
    quint8 m_kind = 0;
};

// The maker's network bridge, reached on TCP port 5005: every Write goes
// out as packets of kind 0x4C of at most 2048 bytes, every Read takes one
// received packet's payload.
class Connection_TCP_Relay : public Connection
{
    Q_OBJECT

public:
    static constexpr quint8 OutputKind = 0x4C;
    static constexpr int MaxPayload = 2048;

    Connection_TCP_Relay();
    ~Connection_TCP_Relay() override;

    void SetPorts(quint16 local, quint16 remote) { endpoint.SetPorts(local, remote); }
    void SetAddress(const QString& host, int port = 0);
    bool HasFailed() const;

    int GetType() const override { return ConnectionType_TCP_Relay; }
    void Shutdown() override;
    bool IsOpen() override;
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override;
    void DrainAndClose() override;
    // Splits into packets of at most 2048 bytes and waits (while open) until
    // fewer than two are queued before each; 0 when the link is not open.
    int Write(const char* data, int length) override;
    void WaitForWriteComplete(int timeoutMs) override;
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& line) override { return Read(line); }

    NetEndpoint endpoint;

private:
    friend class NetworkThread_R;
    int QueuedOutput();
    // Queue empty and the socket's buffer sent.
    bool OutputDone();

    std::unique_ptr<NetworkThread_R> m_thread;
    QMutex m_inputLock;
    QMutex m_outputLock;
    QList<RelayPacket> m_input;
    QList<RelayPacket> m_output;
    PendingOutputLog m_outputLog;
};
