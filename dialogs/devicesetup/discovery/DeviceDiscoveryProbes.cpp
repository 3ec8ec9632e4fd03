// The probes that let a controller's own driver connect to it: the DSP
// controllers and the galvo boards.

#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_CDM.h"
#include "CoreGui/laser/transport/Connection_LibUSB.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QElapsedTimer>

#include <memory>

namespace
{
// Transport first, then driver: the driver goes down before the link it
// talks through.
struct ProbeParts
{
    std::unique_ptr<Connection> link;
    std::unique_ptr<Protocol> driver;
    DeviceRecord record;

    ~ProbeParts()
    {
        driver.reset();
        link.reset();
    }
};

void SetFilter(Connection* link, const QString& filter)
{
    if (auto* cdm = dynamic_cast<Connection_CDM*>(link))
        cdm->SetPortFilter(filter);
    else if (auto* serial = dynamic_cast<Connection_Serial*>(link))
        serial->SetPortFilter(filter);
    else if (auto* usb = dynamic_cast<Connection_LibUSB*>(link))
        usb->SetPortFilter(filter);
}

// Creates the driver, hands it the link and a short-lived record of the
// family and the link's kind, and runs its identification.
bool StartDriver(ProbeParts& parts, const QString& family, qint32 kind, const QString& typeName = QString())
{
    parts.driver.reset(DiscoverySources::Current().MakeDriver(typeName.isEmpty() ? family : typeName));
    if (!parts.driver)
        return false;
    parts.driver->SetConnection(parts.link.get());
    DiscoveryPause(DiscoveryTiming::Current().pause);
    parts.record.typeName = family;
    parts.record.connectionKind = kind;
    parts.driver->SetDevice(&parts.record);
    return parts.driver->Init();
}

// Galvo boards report their connection from their own thread a while
// after the driver started.
void WaitForBoard(Protocol* driver)
{
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    QElapsedTimer waited;
    waited.start();
    while (!driver->IsConnected() && waited.elapsed() < timing.galvoWait)
        DiscoveryPause(timing.galvoPoll);
}

DiscoveredDevice Record(const QString& type, const QString& description, Protocol* driver)
{
    DiscoveredDevice device;
    device.deviceType = type;
    device.description = description;
    device.baudRate = 0;
    driver->GetMachineLimits(device.limits);
    return device;
}

// The bed size the controller reported, when it reports one.
void ReadWorkArea(Protocol* driver, DiscoveredDevice& device)
{
    float width = 0.0f;
    float height = 0.0f;
    if (driver->ReadControllerWorkArea(width, height))
    {
        device.width = width;
        device.height = height;
    }
}
} // namespace

bool DeviceDiscoveryWizard::ProbeRuida(const QString& portOrSerial, bool isFtdiSerial)
{
    ProbeParts parts;
    parts.link.reset(
        DiscoverySources::Current().MakeConnection(isFtdiSerial ? ConnectionType_CDM : ConnectionType_Serial, false));
    if (!parts.link)
        return false;
    SetFilter(parts.link.get(), portOrSerial);
    const qint32 kind = parts.link->GetType();
    bool appended = false;
    if (StartDriver(parts, QStringLiteral("Ruida"), kind))
    {
        Protocol* ruida = parts.driver.get();
        DiscoveredDevice device =
            Record(QStringLiteral("Ruida"), QStringLiteral("Ruida ") + ruida->GetControllerModelCode(), ruida);
        ReadWorkArea(ruida, device);
        device.port = portOrSerial;
        device.connectionKind = kind;
        device.isDSP = true;
        found.append(device);
        appended = true;
    }
    if (parts.driver)
    {
        parts.link->Reconnect();
        DiscoveryPause(DiscoveryTiming::Current().pause);
    }
    return appended;
}

bool DeviceDiscoveryWizard::ProbeTopWisdom(const QString& portOrId, const QString& product, bool isUsbId)
{
    ProbeParts parts;
    parts.link.reset(
        DiscoverySources::Current().MakeConnection(isUsbId ? ConnectionType_LibUSB : ConnectionType_Serial, false));
    if (!parts.link)
        return false;
    SetFilter(parts.link.get(), portOrId);
    const qint32 kind = parts.link->GetType();
    if (!StartDriver(parts, QStringLiteral("TopWisdom"), kind))
        return false;
    QString description = QStringLiteral("TopWisdom");
    if (!product.isEmpty())
        description += QLatin1Char(' ') + product;
    DiscoveredDevice device = Record(QStringLiteral("TopWisdom"), description, parts.driver.get());
    ReadWorkArea(parts.driver.get(), device);
    device.port = portOrId;
    device.connectionKind = kind;
    device.isDSP = true;
    found.append(device);
    return true;
}

bool DeviceDiscoveryWizard::ProbeTrocen(const QString& usbId)
{
    ProbeParts parts;
    parts.link.reset(DiscoverySources::Current().MakeConnection(ConnectionType_LibUSB, false));
    if (!parts.link)
        return false;
    SetFilter(parts.link.get(), usbId);
    if (!StartDriver(parts, QStringLiteral("Trocen"), ConnectionType_LibUSB, QStringLiteral("Trocen-AWC")))
        return false;
    DiscoveredDevice device = Record(QStringLiteral("Trocen-AWC"), QStringLiteral("Trocen-AWC"), parts.driver.get());
    ReadWorkArea(parts.driver.get(), device);
    device.connectionKind = ConnectionType_LibUSB;
    device.isDSP = true;
    found.append(device);
    return true;
}

bool DeviceDiscoveryWizard::ProbeJCZ(const QString& usbId)
{
    ProbeParts parts;
    parts.link.reset(DiscoverySources::Current().MakeConnection(ConnectionType_LibUSB, false));
    if (!parts.link)
        return false;
    SetFilter(parts.link.get(), usbId);
    if (!StartDriver(parts, QStringLiteral("JCZFiber"), ConnectionType_LibUSB))
        return false;
    WaitForBoard(parts.driver.get());
    qint32 code = 0;
    if (parts.driver->IsConnected())
        code = parts.driver->GetBoardType();
    DiscoveredDevice device = Record(QStringLiteral("JCZFiber"),
                                     QStringLiteral("JCZFiber (%1)").arg(JczBoardName(code)), parts.driver.get());
    device.width = 110.0f;
    device.height = 110.0f;
    device.connectionKind = ConnectionType_LibUSB;
    device.isGalvo = true;
    found.append(device);
    return true;
}

bool DeviceDiscoveryWizard::ProbeBSL()
{
    ProbeParts parts;
    if (!StartDriver(parts, QStringLiteral("BSLFiber"), ConnectionType_None))
        return false;
    WaitForBoard(parts.driver.get());
    DiscoveredDevice device = Record(QStringLiteral("BSLFiber"), QStringLiteral("BSLFiber"), parts.driver.get());
    device.width = 110.0f;
    device.height = 110.0f;
    device.connectionKind = ConnectionType_None;
    device.isGalvo = true;
    found.append(device);
    return true;
}
