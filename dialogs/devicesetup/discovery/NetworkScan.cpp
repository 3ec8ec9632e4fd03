#include "dialogs/devicesetup/discovery/NetworkScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUdpSocket>

namespace
{
const QRegularExpression& Ipv4Pattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("([\\d]{1,3}\\.[\\d]{1,3}\\.[\\d]{1,3}\\.[\\d]{1,3})"));
    return pattern;
}

const QRegularExpression& MacPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "([a-f0-9]{1,2}:[a-f0-9]{1,2}:[a-f0-9]{1,2}:[a-f0-9]{1,2}:[a-f0-9]{1,2}:[a-f0-9]{1,2})"));
    return pattern;
}

NetworkScanBackend::Maker& CurrentMaker()
{
    static NetworkScanBackend::Maker maker = nullptr;
    return maker;
}

// A fill that has nothing to wait on but its time: it ends when a ping
// sent at the same moment would have given up.
class TimedFill : public NetworkScanBackend::FillJob
{
public:
    explicit TimedFill(int waitMs) : m_waitMs(waitMs) { m_timer.start(); }
    bool WaitFinished(int ms) override
    {
        if (m_killed || m_timer.elapsed() >= m_waitMs)
            return true;
        const qint64 left = m_waitMs - m_timer.elapsed();
        if (ms > 0)
            QThread::msleep(ulong(qMin<qint64>(ms, qMax<qint64>(left, 0))));
        return m_timer.elapsed() >= m_waitMs;
    }
    void Kill() override { m_killed = true; }

private:
    QElapsedTimer m_timer;
    int m_waitMs;
    bool m_killed = false;
};

#ifdef Q_OS_WIN
QString SystemTool(const char* name)
{
    return QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows")) +
                                    QStringLiteral("\\System32\\") + QLatin1String(name));
}

QString RunTool(const char* name, const QStringList& arguments)
{
    QProcess process;
    process.start(SystemTool(name), arguments);
    if (!process.waitForFinished(30000))
    {
        process.kill();
        process.waitForFinished(100);
        return QString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

class PingFill : public NetworkScanBackend::FillJob
{
public:
    PingFill(quint32 target, int waitMs)
    {
        m_process.start(SystemTool("ping.exe"), PingArguments(target, waitMs));
    }
    ~PingFill() override
    {
        if (m_process.state() != QProcess::NotRunning)
        {
            m_process.kill();
            m_process.waitForFinished(100);
        }
    }
    bool WaitFinished(int ms) override
    {
        m_process.waitForFinished(ms);
        return m_process.state() == QProcess::NotRunning;
    }
    void Kill() override { m_process.kill(); }

private:
    QProcess m_process;
};

class ToolNetworkScanBackend : public NetworkScanBackend
{
public:
    quint32 Gateway() override { return ParseDefaultGateway(RunTool("ipconfig.exe", {})); }
    std::unique_ptr<FillJob> StartFill(quint32 address, int waitMs) override
    {
        return std::make_unique<PingFill>(address, waitMs);
    }
    QString ArpTable() override { return RunTool("arp.exe", ArpArguments()); }
};
#endif
} // namespace

// --- backends ---

quint32 NetworkScanBackend::LocalAddress(QStringList* log)
{
    quint32 base = 0;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
    {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
        {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            base = entry.ip().toIPv4Address();
            if (log)
                log->append(iface.name() + QLatin1Char(' ') + entry.ip().toString());
        }
    }
    return base;
}

std::unique_ptr<NetworkScanBackend> NetworkScanBackend::System()
{
#ifdef Q_OS_WIN
    return std::make_unique<ToolNetworkScanBackend>();
#else
    return std::make_unique<ProcNetworkScanBackend>();
#endif
}

void NetworkScanBackend::SetMaker(Maker maker)
{
    CurrentMaker() = maker;
}

std::unique_ptr<NetworkScanBackend> NetworkScanBackend::Make()
{
    return CurrentMaker() ? CurrentMaker()() : System();
}

ProcNetworkScanBackend::ProcNetworkScanBackend(const QString& procNet) : m_procNet(procNet) {}

quint32 ProcNetworkScanBackend::Gateway()
{
    QFile file(m_procNet + QStringLiteral("/route"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return ParseRouteTable(QString::fromLatin1(file.read(1 << 20)));
}

std::unique_ptr<NetworkScanBackend::FillJob> ProcNetworkScanBackend::StartFill(quint32 address, int waitMs)
{
    // One datagram makes the kernel resolve the address; the socket goes
    // at once, only the wait stays pending.
    {
        QUdpSocket socket;
        socket.writeDatagram("\0", 1, QHostAddress(address), 9);
    }
    return std::make_unique<TimedFill>(waitMs);
}

QString ProcNetworkScanBackend::ArpTable()
{
    QFile file(m_procNet + QStringLiteral("/arp"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // "IP address  HW type  Flags  HW address  Mask  Device"; flag 0x2 marks
    // a complete entry, the others have no address yet.
    const QStringList lines = QString::fromLatin1(file.read(1 << 20)).split(QLatin1Char('\n'));
    QString out;
    for (qsizetype i = 1; i < lines.size(); ++i)
    {
        const QStringList fields = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 4)
            continue;
        bool ok = false;
        const uint flags = fields.at(2).toUInt(&ok, 16);
        if (!ok || !(flags & 0x2))
            continue;
        out += fields.at(0) + QLatin1Char(' ') + fields.at(3) + QLatin1Char('\n');
    }
    return out;
}

// --- parsing ---

QStringList PingArguments(quint32 target, int waitMs)
{
    return {QStringLiteral("-n"), QStringLiteral("3"), QStringLiteral("-w"), QString::number(waitMs),
            DottedAddress(target)};
}

QStringList ArpArguments()
{
    return {QStringLiteral("-a")};
}

QString DottedAddress(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

QList<ArpEntry> ParseArpTable(const QString& text)
{
    QList<ArpEntry> entries;
    const QStringList lines = text.toLower().replace(QLatin1Char('-'), QLatin1Char(':')).split(QLatin1Char('\n'));
    for (const QString& line : lines)
    {
        const QRegularExpressionMatch address = Ipv4Pattern().match(line);
        const QRegularExpressionMatch mac = MacPattern().match(line);
        if (!address.hasMatch() || !mac.hasMatch())
            continue;
        entries.append({address.captured(1), mac.captured(1)});
    }
    return entries;
}

quint32 ParseDefaultGateway(const QString& ipconfigText)
{
    for (const QString& line : ipconfigText.split(QLatin1Char('\n')))
    {
        if (!line.contains(QLatin1String("Default Gateway")))
            continue;
        const QRegularExpressionMatch match = Ipv4Pattern().match(line);
        if (!match.hasMatch())
            continue;
        QHostAddress address;
        if (!address.setAddress(match.captured(1)) || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const quint32 value = address.toIPv4Address();
        if (value != 0 && value != 0xFFFFFFFFu)
            return value;
        return 0;
    }
    return 0;
}

quint32 ParseRouteTable(const QString& routeText)
{
    // "Iface Destination Gateway Flags ..." with addresses in the kernel's
    // byte order as 8 hexadecimal digits: the default route has
    // destination 0 and the gateway flag (0x2).
    const QStringList lines = routeText.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i)
    {
        const QStringList fields = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() < 4)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const quint32 destination = fields.at(1).toUInt(&ok1, 16);
        const quint32 gateway = fields.at(2).toUInt(&ok2, 16);
        const uint flags = fields.at(3).toUInt(&ok3, 16);
        if (!ok1 || !ok2 || !ok3 || destination != 0 || !(flags & 0x2) || gateway == 0)
            continue;
        // Little-endian in the file: the first byte of the address is the
        // lowest.
        const quint32 value = ((gateway & 0xFF) << 24) | (((gateway >> 8) & 0xFF) << 16) |
                              (((gateway >> 16) & 0xFF) << 8) | (gateway >> 24);
        if (value != 0xFFFFFFFFu)
            return value;
    }
    return 0;
}

const QStringList& EspMacPrefixes()
{
    static const QStringList prefixes = QStringLiteral(
        "10:51:2c 18:fe:34 24:0a:c4 24:a:c4 24:62:ab 24:6f:28 24:b2:de 2c:3a:e8 2c:f4:32 30:ae:a4 3c:71:bf "
        "40:f5:20 48:3f:da 4c:11:ae 50:02:91 50:2:91 54:5a:a6 5c:cf:7f 60:01:94 60:1:94 68:c6:3a 70:03:9f "
        "70:3:9f 7c:9e:bd 7c:df:a1 80:7d:3a 84:0d:8e 84:d:8e 84:cc:a8 84:f3:eb 8c:aa:b5 90:97:d5 98:f4:ab "
        "a0:20:a6 a4:7b:9d a4:cf:12 ac:67:b2 ac:d0:74 b4:e6:2d b8:f0:09 b8:f0:9 bc:dd:c2 c4:4f:33 c8:2b:96 "
        "cc:50:e3 d8:a0:1d d8:f1:5b dc:4f:22 e0:98:06 e0:98:6 ec:fa:bc f0:08:d1 f0:8:d1 f4:cf:a2 fc:f5:c4")
                                            .split(QLatin1Char(' '));
    return prefixes;
}

// --- sweep ---

SubnetSweep::SubnetSweep(NetworkScanBackend* backend, Parameters parameters)
    : m_backend(backend), m_parameters(parameters)
{
}

SubnetSweep::~SubnetSweep()
{
    Clear();
}

void SubnetSweep::Restart(quint32 base)
{
    m_base = base;
    // Without an address there is no subnet of ours to sweep.
    m_nextHost = base == 0 ? 256 : 0;
}

int SubnetSweep::Reap()
{
    int reaped = 0;
    for (qsizetype i = m_jobs.size() - 1; i >= 0; --i)
    {
        const auto& fill = m_jobs.at(i)->fill;
        if (!fill || fill->WaitFinished(1))
        {
            m_jobs.removeAt(i);
            ++reaped;
        }
    }
    return reaped;
}

bool SubnetSweep::StartNext()
{
    if (!m_backend || m_nextHost >= 256 || m_jobs.size() >= m_parameters.maxPending)
        return false;
    const quint32 target = (m_base & 0xFFFFFF00u) + quint32(m_nextHost);
    ++m_nextHost;
    auto job = std::make_shared<Job>();
    job->target = target;
    // A job that could not start is reaped on the next pass.
    job->fill = m_backend->StartFill(target, m_parameters.fillWaitMs);
    m_jobs.append(job);
    return true;
}

void SubnetSweep::Clear()
{
    for (const std::shared_ptr<Job>& job : std::as_const(m_jobs))
        if (job->fill)
            job->fill->Kill();
    m_jobs.clear();
}
