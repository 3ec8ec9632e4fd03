#include "CoreGui/laser/transport/Connection_CDM.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/transport/UsbDeviceList.h"

#include <QDebug>

Connection_CDM::Connection_CDM(std::unique_ptr<FtdiBackend> backend)
    : m_backend(backend ? std::move(backend) : FtdiBackend::System())
{
}

Connection_CDM::~Connection_CDM()
{
    Shutdown();
}

void Connection_CDM::SetPortFilter(const QString& spec)
{
    Shutdown();
    allowedIds.clear();
    if (!spec.contains(QLatin1Char(':')))
    {
        serialNumber = spec;
        return;
    }
    allowedIds = ParseUsbIdPairs(spec, false);
}

QStringList Connection_CDM::ListSerialNumbers()
{
    QStringList serials;
    int count = 0;
    m_backend->CreateDeviceList(count);
    qDebug() << "Number of devices is" << count;
    for (int i = 0; i < count; ++i)
    {
        FtdiDeviceDetails details;
        if (m_backend->DeviceDetails(i, details) == 0)
            serials.append(QString::fromLatin1(details.serialNumber));
    }
    return serials;
}

int Connection_CDM::ChooseDevice(bool alwaysLogCount, bool logDetails)
{
    int count = 0;
    m_backend->CreateDeviceList(count);
    if (alwaysLogCount || DebugLogEnabled)
        qDebug() << "Number of devices is" << count;
    for (int i = 0; i < count; ++i)
    {
        FtdiDeviceDetails details;
        if (m_backend->DeviceDetails(i, details) != 0)
            continue;
        if (logDetails && DebugLogEnabled)
        {
            const quint32 vendor = details.id >> 16;
            const quint32 product = details.id & 0xFFFF;
            qDebug().noquote() << QString::asprintf("Dev %d", i);
            qDebug().noquote() << QString::asprintf(" Flags=0x%x", details.flags);
            qDebug().noquote() << QString::asprintf(" Type=0x%x", details.type);
            qDebug().noquote() << QString::asprintf(" ID=0x%x  (%u, %u)", details.id, vendor, product);
            qDebug().noquote() << QString::asprintf(" LocId=0x%x", details.locationId);
            qDebug().noquote() << " SerialNumber=" + QString::fromLatin1(details.serialNumber);
            qDebug().noquote() << " Description=" + QString::fromLatin1(details.description);
        }
        if (allowedIds.contains(details.id))
            return i;
        if (!serialNumber.isEmpty() && serialNumber == QString::fromLatin1(details.serialNumber))
            return i;
    }
    return -1;
}

bool Connection_CDM::IsDevicePresent()
{
    return ChooseDevice(true, false) >= 0;
}

void Connection_CDM::Open()
{
    Shutdown();
    const int index = ChooseDevice(false, true);
    if (index < 0)
        return;
    int status = 0;
    m_device = m_backend->OpenByIndex(index, status);
}

bool Connection_CDM::OpenAndWait(int /*timeoutMs*/)
{
    Open();
    return IsOpen();
}

int Connection_CDM::Write(const char* data, int length)
{
    if (!m_device || length <= 0)
        return 0;
    LogOutput(data, length);
    int written = 0;
    const int status = m_device->Write(data, length, written);
    if (status != 0)
    {
        qDebug().noquote() << "FTErr write: " + QString::number(status);
        return 0;
    }
    return written;
}

bool Connection_CDM::Read(QByteArray& data)
{
    if (!m_device)
        return false;
    int waiting = 0;
    if (m_device->QueueStatus(waiting) != 0 || waiting <= 0)
        return false;
    const qsizetype before = data.size();
    data.resize(before + waiting);
    int got = 0;
    const int status = m_device->Read(data.data() + before, waiting, got);
    data.resize(before + qBound(0, got, waiting));
    if (status != 0)
        qDebug().noquote() << "FTErr read: " + QString::number(status);
    LogBytes("I:", data);
    return data.size() > before;
}
