/*
 * Chooses, opens and prepares a serial port for the connection kinds built on this class.
 * OpenMatchingPort takes the listed ports, puts the last one used in front, filters them by id
 * pair, manufacturer and name, and hands over the first that opens, settled and emptied of old
 * input. It can run on an I/O thread while others ask for the last port, hence the lock around
 * that name, and it checks the caller's stop flags along the way.
 */
#include "CoreGui/laser/transport/Connection_Serial.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/transport/UsbDeviceList.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>

#include <algorithm>

namespace
{
bool Stopping(const std::atomic<bool>* flag)
{
    return flag && flag->load();
}
} // namespace

void Connection_Serial::SetPortFilter(const QString& spec)
{
    // New filters take effect at the next search; a port already open is left alone.
    allowedIds.clear();
    if (!spec.contains(QLatin1Char(':')))
    {
        targetPort = spec;
        return;
    }
    allowedIds = ParseUsbIdPairs(spec, true);
}

bool Connection_Serial::PortMatchesId(const SerialPortInfo& port, quint32 idPair)
{
    // 0x12340000 splits into product 0 and vendor 0x1234 and so matches any product of that
    // vendor; pair 0 matches any ids.
    const quint16 product = quint16(idPair & 0xFFFF);
    const quint16 vendor = quint16(idPair >> 16);
    return (product == 0 || product == port.productId) && (vendor == 0 || vendor == port.vendorId) &&
           IsSerialPortName(port.portName);
}

bool Connection_Serial::IsDevicePresent()
{
    for (const SerialPortInfo& port : SerialPortList::AvailablePorts())
    {
        if (IsSerialPortName(port.portName))
            return true;
    }
    return false;
}

QString Connection_Serial::LastPort() const
{
    QMutexLocker lock(&m_lastPortLock);
    return m_lastPort;
}

void Connection_Serial::SetLastPort(const QString& port)
{
    QMutexLocker lock(&m_lastPortLock);
    m_lastPort = port;
}

void Connection_Serial::LogIdFilter() const
{
    if (!DebugLogEnabled)
        return;
    if (allowedIds.isEmpty())
        qDebug() << "Any ID allowed";
    for (quint32 id : allowedIds)
        qDebug() << "Allowed VID:" << Qt::hex << (id >> 16) << "PID:" << (id & 0xFFFF);
    if (!targetPort.isEmpty())
        qDebug() << "Looking for port:" << targetPort;
}

Connection_Serial::SearchEnd Connection_Serial::OpenMatchingPort(const SearchControl& control,
                                                                 std::unique_ptr<QSerialPort>& port,
                                                                 SerialPortInfo& opened)
{
    QList<SerialPortInfo> ports = SerialPortList::AvailablePorts();
    // A target the list does not show but the system has (a by-id link, a
    // pseudo-terminal) is opened as it is named: the user chose it.
    bool direct = false;
    if (!targetPort.isEmpty() &&
        std::none_of(ports.cbegin(), ports.cend(),
                     [this](const SerialPortInfo& p) { return p.portName == targetPort; }))
    {
        const QString node = SerialDeviceNode(targetPort);
        if (!node.isEmpty())
        {
            SerialPortInfo named;
            named.portName = targetPort;
            named.systemLocation = node;
            // Replaces the whole list, so no other port can be opened in place of the named one.
            ports = {named};
            direct = true;
        }
    }
    const QString last = LastPort();
    if (!last.isEmpty())
    {
        // Starts at 1 because a port already in front needs no move. With ports A, B, C and last
        // port C the order becomes C, A, B.
        for (qsizetype i = 1; i < ports.size(); ++i)
        {
            if (ports[i].portName == last)
            {
                ports.move(i, 0);
                break;
            }
        }
    }

    // An empty id list still needs one pass, made with pair 0, which accepts any ids.
    const qsizetype passes = qMax<qsizetype>(1, allowedIds.size());
    // Ids are the outer loop, so a port matching the first pair is tried before one matching only
    // the second, whatever their order in the list.
    for (qsizetype pass = 0; pass < passes && !port; ++pass)
    {
        if (Stopping(control.stop) || Stopping(control.drainThenStop))
            return SearchEnd::Failed;
        const quint32 pair = allowedIds.isEmpty() ? 0 : allowedIds[pass];
        for (const SerialPortInfo& candidate : std::as_const(ports))
        {
            if (Stopping(control.stop))
                return SearchEnd::Stopped;
            // A directly named port was built above without ids, so the id check could reject it.
            if (!direct && !PortMatchesId(candidate, pair))
                continue;
            if (DebugLogEnabled)
            {
                qDebug() << "-- candidate port PID" << Qt::hex << candidate.productId << "VID"
                         << candidate.vendorId;
                qDebug() << "    mfr: " << candidate.manufacturer;
                qDebug() << "    prod:" << candidate.description;
                qDebug() << "    name:" << candidate.portName;
            }
            // With neither a target nor manufacturers set, the id match is enough. Otherwise a
            // matching manufacturer or a matching port name will do; both are not needed.
            bool accept = targetPort.isEmpty() && manufacturers.isEmpty();
            if (!accept && manufacturers.contains(candidate.manufacturer.toLocal8Bit()))
            {
                accept = true;
                if (DebugLogEnabled)
                    qDebug() << " - found matching manufacturer";
            }
            if (!accept && candidate.portName == targetPort)
            {
                accept = true;
                if (DebugLogEnabled)
                    qDebug() << " - found matching port name";
            }
            if (!accept || Stopping(control.stop))
                continue;

            if (DebugLogEnabled)
            {
                qDebug() << "Found port: PID" << Qt::hex << candidate.productId << "VID" << candidate.vendorId;
                qDebug() << "Manufacturer:" << candidate.manufacturer;
                qDebug() << "Product:" << candidate.description;
                qDebug() << "Name:" << candidate.portName;
            }
            auto next = std::make_unique<QSerialPort>();
            next->setPortName(candidate.OpenName());
            next->setBaudRate(baudRate, QSerialPort::AllDirections);
            if (hardwareFlow)
            {
                const bool ok = next->setFlowControl(QSerialPort::HardwareControl);
                if (DebugLogEnabled)
                    qDebug() << "HWFlow:" << ok;
            }
            else
            {
                next->setFlowControl(QSerialPort::NoFlowControl);
            }
            next->setDataBits(QSerialPort::Data8);
            next->setParity(QSerialPort::NoParity);
            next->setStopBits(QSerialPort::OneStop);
            if (next->open(QIODevice::ReadWrite))
            {
                qDebug() << "Port open succeeded";
                SetLastPort(candidate.portName);
                if (control.reportBusy)
                    portBusy = false;
                port = std::move(next);
                opened = candidate;
                break;
            }
            if (DebugLogEnabled)
                qDebug() << "Port open failed";
            // Only the port the user named counts as busy; others may fail to open without a
            // report.
            if (control.reportBusy && candidate.portName == targetPort)
                portBusy = true;
        }
    }
    if (!port)
        return SearchEnd::Failed;

    if (Stopping(control.stop))
    {
        port.reset();
        return SearchEnd::Failed;
    }
    if (dtrOnOpen)
    {
        port->setDataTerminalReady(true);
    }
    else if (control.steppedSettle)
    {
        // 20 steps of 50 ms make the same 1000 ms as the plain sleep, but a stop request is
        // noticed within about 50 ms.
        for (int step = 0; step < 20 && !Stopping(control.stop); ++step)
            QThread::msleep(50);
    }
    else
    {
        QThread::msleep(1000);
    }
    // With hardware flow control the driver runs RTS itself, so it is set by hand only without it.
    if (!hardwareFlow)
        port->setRequestToSend(true);
    // Pseudo-terminals and some adapters have no modem lines; that must not
    // read as a failed transfer later.
    port->clearError();

    // Gives bytes already sent by the device a moment to reach the buffer. They are logged and
    // dropped so that they are not taken for an answer to a later command.
    port->waitForReadyRead(1);
    const QByteArray waiting = port->readAll();
    // The short wait leaves a timeout error when nothing came, and later error checks should not
    // find it.
    port->clearError();
    LogBytes(" II:", waiting, textMode);
    return SearchEnd::Opened;
}
