#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <memory>

// A heap-corruption detector for development and support builds: sentinel
// blocks of a known pattern scattered over the heap, one new block per pass,
// reread ten times a second by a worker thread. A changed word marks its
// block failed and is reported in the debug log with the block's neighbours
// in address order. Made only on demand; everything it finds is logged.

struct MemoryDiagnosticEntry
{
    static constexpr int kWords = 1024;
    static constexpr quint32 kPattern = 42000042u;
    using Words = std::array<quint32, kWords>;

    std::shared_ptr<Words> data;
    quint32 pattern = kPattern;
    QByteArray name;
    // Milliseconds since the epoch when first found changed; 0 while intact.
    qint64 failureTime = 0;
};

// "<32 group marks> (diff <n>) <runs>": a group mark is "*" where a word of
// its 32 changed, else "."; each run of changed words is written as
// `<index>:"<bytes>" `.
QByteArray DescribeMemoryBlock(const MemoryDiagnosticEntry& entry);

class MemoryDiagnosticThread : public QThread
{
    Q_OBJECT

public:
    explicit MemoryDiagnosticThread(QObject* parent = nullptr);

    // Guarded by `lock`; the entries are not owned.
    QList<MemoryDiagnosticEntry*> blocks;
    std::atomic<bool> running{false};
    std::atomic<quint32> cycleCount{0};
    QMutex lock;

    // The caller holds `lock`. Compares a block not yet failed; a changed
    // one gets its failure time and its report. True when it failed now.
    bool CheckBlock(MemoryDiagnosticEntry& entry);
    // The caller holds `lock`: the watched blocks by address, failed ones
    // with their neighbours.
    void LogContextReport();

signals:
    void loopComplete();
    void memoryFailure();

protected:
    void run() override;
};

class MemoryDiagnostic : public QObject
{
    Q_OBJECT

public:
    explicit MemoryDiagnostic(bool reportAtExit = false, bool injectFaults = false, QObject* parent = nullptr);
    ~MemoryDiagnostic() override;

    // A new watched block filled with the pattern.
    std::shared_ptr<MemoryDiagnosticEntry> AddSentinelBlock(const QByteArray& name);
    // Writes a random value into a random word of a random block, when at
    // least 2 blocks are watched.
    void InjectFault();

    MemoryDiagnosticThread& Thread() { return thread; }
    bool CorruptionSeen() const { return corruptionSeen; }
    qsizetype InitEntryCount() const { return initEntries.size(); }
    qsizetype ActiveEntryCount() const { return activeEntries.size(); }

public slots:
    void loopComplete();
    void memoryFailed();

private:
    std::shared_ptr<MemoryDiagnosticEntry> CreateBlock(const QByteArray& name);
    void LogFullReport();

    MemoryDiagnosticThread thread;
    quint64 initTarget = 64;
    quint64 activeTarget = 64;
    quint64 activeSequence = 0;
    QList<std::shared_ptr<MemoryDiagnosticEntry>> initEntries;
    QList<std::shared_ptr<MemoryDiagnosticEntry>> activeEntries;
    // Blocks added by AddSentinelBlock outside the two populations.
    QList<std::shared_ptr<MemoryDiagnosticEntry>> extraEntries;
    QTimer faultTimer;
    bool reportAtExit = false;
    bool corruptionSeen = false;
    QMetaObject::Connection loopConnection;
    QMetaObject::Connection failureConnection;
};
