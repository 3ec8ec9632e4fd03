#include "CoreGui/laser/transport/ConnectionRegistry.h"

#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_None.h"
#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "CoreGui/laser/transport/Connection_Serial_Sync.h"
#include "CoreGui/laser/transport/Connection_TCP.h"
#include "CoreGui/laser/transport/Connection_TCP_Relay.h"
#include "CoreGui/laser/transport/Connection_UDP.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>

#include <utility>

namespace
{
QList<ConnectionKind>& KindList()
{
    static QList<ConnectionKind> kinds;
    return kinds;
}

// Only the serial kind has two transports; the others ignore the flag.
Connection* CreateSerial(bool asynchronous)
{
    if (asynchronous)
        return new Connection_Serial_Async;
    return new Connection_Serial_Sync;
}

template <typename Kind>
Connection* Create(bool)
{
    return new Kind;
}

struct KindRow
{
    qint32 type;
    const char* label;
    const char* icon;
    ConnectionKind::Factory factory;
};

// Registration order is the order of the device dialogs' choices.
const KindRow kKindRows[] = {
    {ConnectionType_CDM, QT_TRANSLATE_NOOP("Connection", "Packet/USB"), ":/res/icons/connection-usb.svg",
     &Create<Connection_CDM>},
    {ConnectionType_LibUSB, QT_TRANSLATE_NOOP("Connection", "USB"), ":/res/icons/connection-usb.svg",
     &Create<Connection_LibUSB>},
    {ConnectionType_TCP, QT_TRANSLATE_NOOP("Connection", "Ethernet/TCP"), ":/res/icons/connection-network.svg",
     &Create<Connection_TCP>},
    {ConnectionType_UDP, QT_TRANSLATE_NOOP("Connection", "Ethernet/UDP"), ":/res/icons/connection-network.svg",
     &Create<Connection_UDP>},
    {ConnectionType_Serial, QT_TRANSLATE_NOOP("Connection", "Serial/USB"), ":/res/icons/connection-usb.svg",
     &CreateSerial},
    {ConnectionType_HTTP, QT_TRANSLATE_NOOP("Connection", "Ethernet/HTTP"), ":/res/icons/connection-network.svg",
     &Create<Connection_HTTP_Sync>},
    {ConnectionType_TCP_Relay, QT_TRANSLATE_NOOP("Connection", "Kerfwerks Bridge"), ":/res/icons/connection-wifi.svg",
     &Create<Connection_TCP_Relay>},
    {ConnectionType_None, QT_TRANSLATE_NOOP("Connection", "None"), ":/res/icons/connection-none.svg",
     &Create<Connection_None>},
};
} // namespace

namespace ConnectionRegistry
{
void RegisterKinds()
{
    for (const KindRow& row : kKindRows)
    {
        ConnectionKind kind;
        // The device record owns the saved names of the kinds.
        kind.key = DeviceRecord::ConnectionKindKey(row.type);
        kind.label = QCoreApplication::translate("Connection", row.label);
        kind.icon = QString::fromLatin1(row.icon);
        kind.type = row.type;
        kind.factory = row.factory;
        KindList().append(kind);
    }
}

const ConnectionKind* FindKind(qint32 type)
{
    for (const ConnectionKind& kind : KindList())
    {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

Connection* CreateConnection(qint32 type, bool asynchronous)
{
    const ConnectionKind* kind = FindKind(type);
    if (!kind || !kind->factory)
        return nullptr;
    return kind->factory(asynchronous);
}

const QList<ConnectionKind>& Kinds()
{
    return KindList();
}

ConnectionKind::Factory SetFactory(qint32 type, ConnectionKind::Factory factory)
{
    for (ConnectionKind& kind : KindList())
    {
        if (kind.type == type)
            return std::exchange(kind.factory, factory);
    }
    return nullptr;
}
} // namespace ConnectionRegistry

// The device record's kind ids and the connection type ids are one set.
static_assert(int(DeviceRecord::Connection_Serial) == ConnectionType_Serial &&
              int(DeviceRecord::Connection_CDM) == ConnectionType_CDM &&
              int(DeviceRecord::Connection_UDP) == ConnectionType_UDP &&
              int(DeviceRecord::Connection_TCP) == ConnectionType_TCP &&
              int(DeviceRecord::Connection_TCP_R) == ConnectionType_TCP_Relay &&
              int(DeviceRecord::Connection_LibUSB) == ConnectionType_LibUSB &&
              int(DeviceRecord::Connection_HTTP) == ConnectionType_HTTP &&
              int(DeviceRecord::Connection_None) == ConnectionType_None);
