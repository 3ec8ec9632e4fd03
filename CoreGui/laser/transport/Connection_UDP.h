#pragma once

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/NetEndpoint.h"

#include <QList>
#include <QNetworkInterface>

#include <memory>

class QUdpSocket;

// Datagrams to and from one machine on the caller's thread: each Write is
// one datagram, each Read takes one datagram from the machine's address
// (and port, when asked).
class Connection_UDP : public Connection
{
    Q_OBJECT

public:
    // What the packet-size rule needs of one network interface.
    struct InterfaceFacts
    {
        QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
        bool valid = false;
        bool up = false;
        int mtu = 0;
    };

    Connection_UDP();
    ~Connection_UDP() override;

    void SetPorts(quint16 local, quint16 remote) { endpoint.SetPorts(local, remote); }
    // Shuts down, then sets the host from a dotted address whose parts may
    // carry leading zeros ("192.168.001.010" is 192.168.1.10).
    void SetAddress(const QString& host, int port = 0);
    static QString NormaliseAddress(const QString& text);
    // The smallest MTU of the valid, up Ethernet and Wi-Fi interfaces less
    // 12, not below 0; 0 without such an interface.
    static int MaxPacketSizeFor(const QList<InterfaceFacts>& interfaces);
    // The port the socket is bound to (the local port, or the one the
    // system chose for port 0); 0 while closed.
    quint16 BoundPort() const;

    int GetType() const override { return ConnectionType_UDP; }
    void Shutdown() override;
    int MaxPacketSize() override;
    bool IsOpen() override;
    bool OpenAndWait(int timeoutMs) override;
    void Open() override;
    void Close() override { Shutdown(); }
    int Write(const char* data, int length) override;
    bool Read(QByteArray& data) override;
    bool ReadLine(QByteArray& /*line*/) override { return false; }

    NetEndpoint endpoint;
    // Take datagrams only from the machine's own port as well as its
    // address (controllers that answer from a fixed port).
    bool requireRemotePort = false;

private:
    std::unique_ptr<QUdpSocket> m_socket;
};
