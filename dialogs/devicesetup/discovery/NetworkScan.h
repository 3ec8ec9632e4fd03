#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What the network searches need of the computer: its IPv4 address, its
// default gateway, a way to make the neighbour table learn an address, and
// that table as text. The text is "address MAC" per line in any of the
// forms the system tools print; the searches parse it themselves.
class NetworkScanBackend
{
public:
    // One running fill of the neighbour table for one address.
    class FillJob
    {
    public:
        virtual ~FillJob() = default;
        // Waits at most `ms` for the job to end; true once it has.
        virtual bool WaitFinished(int ms) = 0;
        virtual void Kill() = 0;
    };

    virtual ~NetworkScanBackend() = default;
    // The last IPv4 address of the last running, non-loop-back interface,
    // as a 32-bit number; 0 when there is none. `log` gets a line per
    // address seen.
    virtual quint32 LocalAddress(QStringList* log = nullptr);
    // The default gateway; 0 when none is known.
    virtual quint32 Gateway() = 0;
    // Starts filling the table for `address`; the job stays pending for
    // `waitMs`, as long as a ping would wait for its answer. Null when it
    // cannot start.
    virtual std::unique_ptr<FillJob> StartFill(quint32 address, int waitMs) = 0;
    virtual QString ArpTable() = 0;

    // The system's: procfs and a datagram on Linux, the system tools
    // elsewhere.
    static std::unique_ptr<NetworkScanBackend> System();
    // Where new searches get their backend; the system's unless a test
    // installs a maker of its own.
    using Maker = std::unique_ptr<NetworkScanBackend> (*)();
    static void SetMaker(Maker maker);
    static std::unique_ptr<NetworkScanBackend> Make();
};

// The table of a Linux kernel: gateway from /proc/net/route, neighbours
// from /proc/net/arp (complete entries only), and a fill that sends one UDP
// datagram to the discard port, so that the kernel resolves the address.
class ProcNetworkScanBackend : public NetworkScanBackend
{
public:
    explicit ProcNetworkScanBackend(const QString& procNet = QStringLiteral("/proc/net"));
    quint32 Gateway() override;
    std::unique_ptr<FillJob> StartFill(quint32 address, int waitMs) override;
    QString ArpTable() override;

private:
    QString m_procNet;
};

// The arguments the Windows tools take.
QStringList PingArguments(quint32 target, int waitMs);
QStringList ArpArguments();

// Dotted text of a 32-bit IPv4 number.
QString DottedAddress(quint32 address);

struct ArpEntry
{
    QString address; // dotted, as printed
    QString mac;     // lower case, ':' separated
};

// The neighbour table text read as the searches read it: lower case, '-'
// as ':', one line each, and a line counts only with both an IPv4 address
// and a MAC (the first of each).
QList<ArpEntry> ParseArpTable(const QString& text);
// The first line holding "Default Gateway" and an IPv4 address that is
// neither 0 nor 255.255.255.255; 0 without one.
quint32 ParseDefaultGateway(const QString& ipconfigText);
// The gateway of the default route of a /proc/net/route table; 0 without.
quint32 ParseRouteTable(const QString& routeText);

// MAC prefixes of the ESP32 Wi-Fi modules of the partner's machines, in
// the order they are tried (some also without a leading zero).
const QStringList& EspMacPrefixes();

// The ping sweep of a /24 subnet shared by the bridge search and the module
// scanners: it starts fill jobs host after host and reaps them.
class SubnetSweep
{
public:
    struct Parameters
    {
        int maxPending = 40;
        int fillWaitMs = 3000;
    };

    SubnetSweep(NetworkScanBackend* backend, Parameters parameters);
    ~SubnetSweep();

    // From host 0 of the subnet of `base`; pending jobs stay and are reaped
    // like new ones. A base of 0 (no address) sweeps nothing.
    void Restart(quint32 base);
    // Removes the jobs that ended; answers how many.
    int Reap();
    // Starts the job of the next host when there is room; true when one
    // started.
    bool StartNext();
    // Kills and removes every job.
    void Clear();

    int NextHost() const { return m_nextHost; }
    // The bridge search counts on past 256 while it waits to end.
    void SetNextHost(int host) { m_nextHost = host; }
    int Pending() const { return int(m_jobs.size()); }
    int MaxPending() const { return m_parameters.maxPending; }
    bool Done() const { return m_nextHost >= 256 && m_jobs.isEmpty(); }
    quint32 Base() const { return m_base; }

private:
    struct Job
    {
        std::unique_ptr<NetworkScanBackend::FillJob> fill;
        quint32 target = 0;
    };
    NetworkScanBackend* m_backend;
    Parameters m_parameters;
    quint32 m_base = 0;
    int m_nextHost = 256;
    QList<std::shared_ptr<Job>> m_jobs;
};
