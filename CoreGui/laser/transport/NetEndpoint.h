#pragma once

#include <QHostAddress>
#include <QString>

// The machine address and the two ports of the network kinds (TCP, the
// bridge and UDP). The main window sets the ports first, then the address.
struct NetEndpoint
{
    QHostAddress host;
    quint16 remotePort = 0;
    quint16 localPort = 0;

    void SetPorts(quint16 local, quint16 remote)
    {
        localPort = local;
        remotePort = remote;
    }
    // Sets the host; complains when the ports are not set yet.
    void SetHost(const QString& text);
};
