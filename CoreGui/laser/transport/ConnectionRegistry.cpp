#include "CoreGui/laser/transport/ConnectionRegistry.h"

#include "CoreGui/laser/transport/Connection_None.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>

namespace
{
QList<ConnectionKind>& KindList()
{
    static QList<ConnectionKind> kinds;
    return kinds;
}

Connection* CreateNone(bool)
{
    return new Connection_None;
}

struct KindRow
{
    qint32 type;
    const char* label;
    const char* icon;
    ConnectionKind::Factory factory;
};

// Registration order is the order of the device dialogs' choices. A kind
// whose transport is not built in yet has no factory.
const KindRow kKindRows[] = {
    {ConnectionType_CDM, QT_TRANSLATE_NOOP("Connection", "Packet/USB"), ":/res/icons/usb-off-128.png", nullptr},
    {ConnectionType_LibUSB, QT_TRANSLATE_NOOP("Connection", "USB"), ":/res/icons/usb-off-128.png", nullptr},
    {ConnectionType_TCP, QT_TRANSLATE_NOOP("Connection", "Ethernet/TCP"), ":/res/icons/ethernet-off-128.png",
     nullptr},
    {ConnectionType_UDP, QT_TRANSLATE_NOOP("Connection", "Ethernet/UDP"), ":/res/icons/ethernet-off-128.png",
     nullptr},
    {ConnectionType_Serial, QT_TRANSLATE_NOOP("Connection", "Serial/USB"), ":/res/icons/usb-off-128.png", nullptr},
    {ConnectionType_HTTP, QT_TRANSLATE_NOOP("Connection", "Ethernet/HTTP"), ":/res/icons/ethernet-off-128.png",
     nullptr},
    {ConnectionType_TCP_Relay, QT_TRANSLATE_NOOP("Connection", "Kerfwerks Bridge"), ":/res/icons/kw_bridge-128.png",
     nullptr},
    {ConnectionType_None, QT_TRANSLATE_NOOP("Connection", "None"), ":/res/icons/ban-128.png", &CreateNone},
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
