/*
 * Talks to one USB device through a UsbBulkBackend, with each transfer made directly on the
 * calling thread. Connections that share a backend count themselves in it, so the first starts the
 * library and the last one shuts it down. Open lists the attached devices, picks one by allowed id
 * and portSpec, then opens it and claims interface 0. The resulting handle is what marks the
 * connection as open: the transfer methods refuse to work without it, and Shutdown drops it.
 */
#include "CoreGui/laser/transport/Connection_LibUSB.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/transport/UsbDeviceList.h"

#include <QDebug>

namespace
{
QString PortLine(const UsbDeviceEntry& device)
{
    return QString::asprintf("Port: 0x%04x 0x%04x", device.vendorId, device.productId);
}
} // namespace

Connection_LibUSB::Connection_LibUSB(std::shared_ptr<UsbBulkBackend> backend)
    : m_backend(backend ? std::move(backend) : UsbBulkBackend::System())
{
    // The count goes up even when Init fails, so later connections on this backend do not try
    // again until it has dropped back to zero.
    if (m_backend->instances == 0)
    {
        const int error = m_backend->Init();
        if (error == 0)
            m_backend->initialised = true;
        else
            qDebug().noquote() << "LibUSB_Init failed:" << error << QStringLiteral(" ") + m_backend->ErrorText(error);
    }
    ++m_backend->instances;
}

Connection_LibUSB::~Connection_LibUSB()
{
    // The device handle has to be gone before Exit ends the library it belongs to.
    Shutdown();
    if (--m_backend->instances == 0 && m_backend->initialised)
    {
        m_backend->Exit();
        m_backend->initialised = false;
    }
}

bool Connection_LibUSB::Allowed(const UsbDeviceEntry& device) const
{
    // Vendor 0x1234 and product 0x5678 give 0x12345678. The match is exact, so a zero half is no
    // wildcard here.
    return allowedIds.contains((quint32(device.vendorId) << 16) | device.productId);
}

bool Connection_LibUSB::ListDevices(QStringList& ports)
{
    if (!m_backend->initialised)
        return false;
    int error = 0;
    const std::unique_ptr<UsbDeviceListing> listing = m_backend->ListDevices(error);
    if (!listing)
    {
        qDebug() << "LibUSB get_device_list failed:" << error;
        return false;
    }
    for (const UsbDeviceEntry& device : listing->devices)
    {
        if (!device.descriptorRead)
            continue;
        qDebug().noquote() << PortLine(device);
        for (quint32 id : allowedIds)
        {
            if (id == ((quint32(device.vendorId) << 16) | device.productId))
                ports.append(QStringLiteral("<%1|%2>").arg(device.index).arg(device.address));
        }
    }
    return true;
}

void Connection_LibUSB::Open()
{
    Shutdown();
    if (!m_backend->initialised)
        return;
    int error = 0;
    // Must outlive the search: chosen points into its device list, and the final open goes through
    // it too.
    const std::unique_ptr<UsbDeviceListing> listing = m_backend->ListDevices(error);
    if (!listing)
    {
        qDebug() << "LibUSB get_device_list failed:" << error;
        return;
    }
    int wantedAddress = -1;
    if (portSpec.startsWith(QLatin1Char('<')) && portSpec.contains(QLatin1Char('|')))
    {
        // For 3|7 in angle brackets, the brackets are cut off and the part after the bar gives
        // address 7; the index is not used. If that part is no number, wantedAddress stays -1 and
        // the whole text is compared as a serial number.
        const QStringList parts = portSpec.mid(1, portSpec.size() - 2).split(QLatin1Char('|'));
        if (parts.size() >= 2)
        {
            bool ok = false;
            const int address = parts[1].toInt(&ok);
            if (ok)
                wantedAddress = address;
        }
    }

    const UsbDeviceEntry* chosen = nullptr;
    for (const UsbDeviceEntry& device : listing->devices)
    {
        if (!device.descriptorRead)
            continue;
        if (DebugLogEnabled)
            qDebug().noquote() << PortLine(device);
        if (!Allowed(device))
            continue;
        if (portSpec.isEmpty())
        {
            chosen = &device;
        }
        else if (wantedAddress < 0)
        {
            // The serial number text is read through an open device, so a candidate is opened
            // briefly; the probe closes at the end of this block, before the chosen device is
            // opened for use. One that will not open is passed over.
            int openError = 0;
            if (auto probe = listing->Open(device.index, openError))
            {
                QByteArray serial;
                if (device.serialIndex != 0)
                    probe->StringDescriptor(device.serialIndex, serial);
                if (!serial.isEmpty() && QString::fromLatin1(serial) == portSpec)
                    chosen = &device;
            }
        }
        else if (device.address == wantedAddress)
        {
            chosen = &device;
        }
        if (chosen)
        {
            // Set before the device is open, which is why the failure paths below put both ids
            // back to 0.
            m_vendorId = chosen->vendorId;
            m_productId = chosen->productId;
            if (DebugLogEnabled)
                qDebug() << "Found supported device";
            break;
        }
    }
    if (!chosen)
    {
        m_vendorId = 0;
        m_productId = 0;
        return;
    }

    if (DebugLogEnabled)
        qDebug() << "Attempting port open...";
    m_handle = listing->Open(chosen->index, error);
    if (!m_handle)
    {
        if (DebugLogEnabled)
            qDebug().noquote() << "Port open returned failure:" << m_backend->ErrorText(error);
        m_vendorId = 0;
        m_productId = 0;
        return;
    }
    if (DebugLogEnabled)
        qDebug() << "Port open succeeded";
    // A bound kernel driver would block the claim. A failed detach is only logged, since the claim
    // below decides whether the device can be used.
    if (m_handle->KernelDriverActive(0) == 1)
    {
        const int detach = m_handle->DetachKernelDriver(0);
        if (detach != 0)
            qDebug().noquote() << "Kernel detach returned failure:" << m_backend->ErrorText(detach);
    }
    const int claim = m_handle->ClaimInterface(0);
    if (claim != 0)
    {
        qDebug().noquote() << "Claim interface returned failure:" << m_backend->ErrorText(claim);
        m_handle.reset();
        m_vendorId = 0;
        m_productId = 0;
    }
}

bool Connection_LibUSB::OpenAndWait(int /*timeoutMs*/)
{
    if (!IsOpen())
        Open();
    return IsOpen();
}

void Connection_LibUSB::SetPortFilter(const QString& spec)
{
    Shutdown();
    allowedIds.clear();
    if (!spec.contains(QLatin1Char(':')))
    {
        portSpec = spec;
        return;
    }
    // portSpec keeps its earlier value and still narrows the choice among the new ids.
    allowedIds = ParseUsbIdPairs(spec, false);
}

void Connection_LibUSB::Shutdown()
{
    if (!m_handle)
        return;
    m_handle->ReleaseInterface(0);
    m_handle.reset();
    m_vendorId = 0;
    m_productId = 0;
}

bool Connection_LibUSB::ControlTransfer(quint8 requestType, quint8 request, quint16 value, quint16 index,
                                        char* data, quint16 length)
{
    if (!m_handle)
        return false;
    const int result =
        m_handle->ControlTransfer(requestType, request, value, index, data, length, unsigned(writeTimeoutMs));
    // Only a negative result is an error code; a transfer shorter than length still counts as
    // success.
    if (result < 0)
    {
        qDebug().noquote() << m_backend->ErrorText(result);
        return false;
    }
    return true;
}

int Connection_LibUSB::BulkWrite(const char* data, int length, int timeoutMs)
{
    if (!m_handle || length <= 0)
        return 0;
    LogOutput(data, length);
    int sent = 0;
    while (sent < length)
    {
        // 10000 bytes go out as 4096, 4096 and 1808; if the last chunk fails or is cut short, the
        // answer is 8192.
        const int chunk = qMin(length - sent, ChunkSize);
        int transferred = 0;
        // libusb takes a mutable buffer even for OUT transfers.
        const int result =
            m_handle->BulkTransfer(outEndpoint, const_cast<char*>(data + sent), chunk, transferred, unsigned(timeoutMs));
        if (result != 0 || transferred != chunk)
        {
            qDebug().noquote() << m_backend->ErrorText(result);
            break;
        }
        sent += chunk;
    }
    return sent;
}

bool Connection_LibUSB::Read(QByteArray& data)
{
    if (!m_handle)
        return false;
    char buffer[1024];
    int transferred = 0;
    const int result = m_handle->BulkTransfer(inEndpoint, buffer, int(sizeof buffer), transferred,
                                              unsigned(readTimeoutMs));
    // Silence until the time limit also ends as false, and data is then left as it was.
    if (result == 0 && transferred > 0)
    {
        data.append(buffer, transferred);
        LogBytes("I:", data);
        return true;
    }
    qDebug().noquote() << m_backend->ErrorText(result);
    return false;
}
