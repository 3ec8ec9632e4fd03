/*
 * Watches sentinel blocks from a worker thread while the owner's thread creates and retires them.
 * run() compares the blocks under `lock`, then signals loopComplete, and the slot of that name
 * adds a block; a failure signals memoryFailure, which leads to a second report. The worker holds
 * raw pointers, so a block must leave thread.blocks, under `lock`, before its last shared_ptr
 * goes. The mutex is not recursive: CheckBlock and LogContextReport expect it held, CreateBlock
 * and LogFullReport take it themselves.
 */
#include "app/shell/MemoryDiagnostic.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace
{
constexpr int kGroups = 32;
constexpr int kGroupWords = MemoryDiagnosticEntry::kWords / kGroups;

// A uniform index below `count` from a fresh 32-bit random value.
quint64 RandomBelow(quint64 count)
{
    // Scales the random value into the range: with `count` 64, 0x80000000 gives 32 and 0xFFFFFFFF
    // gives 63. `count` must fit 32 bits, or the product could overflow.
    return (quint64(QRandomGenerator::global()->generate()) * count) >> 32;
}

// Printable ASCII stays as it is, the rest becomes \x and two digits: 0x41 gives A, 0x0A gives
// \x0A, 0x80 gives \x80.
void AppendByte(QByteArray& out, uchar byte)
{
    static const char kHex[] = "0123456789ABCDEF";
    if (byte < 0x10)
        out.append("\\x0").append(kHex[byte]);
    else if (byte < 0x20 || byte > 0x7E)
        out.append("\\x").append(kHex[byte >> 4]).append(kHex[byte & 0xF]);
    else
        out.append(char(byte));
}

int DifferingWords(const MemoryDiagnosticEntry& entry)
{
    if (!entry.data)
        return 0;
    return int(std::count_if(entry.data->begin(), entry.data->end(),
                             [&](quint32 w) { return w != entry.pattern; }));
}

QString Address(const MemoryDiagnosticEntry* entry)
{
    return QString::number(quintptr(entry), 16);
}

QString Line(const MemoryDiagnosticEntry* entry)
{
    if (entry->failureTime != 0)
        return QStringLiteral("[FAIL:%1 %2]  %3")
            .arg(Address(entry), QString::fromLatin1(entry->name),
                 QString::fromLatin1(DescribeMemoryBlock(*entry)));
    return QStringLiteral("[  ok:%1 %2]").arg(Address(entry), QString::fromLatin1(entry->name));
}

void Log(const QString& line)
{
    qDebug().noquote() << line;
}

QList<MemoryDiagnosticEntry*> ByAddress(QList<MemoryDiagnosticEntry*> blocks)
{
    std::sort(blocks.begin(), blocks.end(), std::less<MemoryDiagnosticEntry*>());
    return blocks;
}
} // namespace

QByteArray DescribeMemoryBlock(const MemoryDiagnosticEntry& entry)
{
    QByteArray summary;
    QByteArray runs;
    int changed = 0;
    bool open = false;
    // `open` lives across groups, so a run over words 31 and 32 is written once, starting at 31,
    // while both groups get a "*" and the count is 2. An entry without data reads as unchanged.
    for (int group = 0; group < kGroups; ++group)
    {
        bool marked = false;
        for (int i = group * kGroupWords; i < (group + 1) * kGroupWords; ++i)
        {
            const quint32 word = entry.data ? (*entry.data)[size_t(i)] : entry.pattern;
            if (word == entry.pattern)
            {
                if (open)
                    runs.append("\" ");
                open = false;
                continue;
            }
            ++changed;
            marked = true;
            if (!open)
                runs.append(QByteArray::number(i)).append(":\"");
            open = true;
            const auto* bytes = reinterpret_cast<const uchar*>(&word);
            for (int b = 0; b < 4; ++b)
                AppendByte(runs, bytes[b]);
        }
        summary.append(marked ? '*' : '.');
    }
    // A run that reaches word 1023 meets no unchanged word to close its quote.
    if (open)
        runs.append("\" ");
    return summary + " (diff " + QByteArray::number(changed) + ") " + runs;
}

MemoryDiagnosticThread::MemoryDiagnosticThread(QObject* parent) : QThread(parent) {}

bool MemoryDiagnosticThread::CheckBlock(MemoryDiagnosticEntry& entry)
{
    // A failed block is not compared again, so its report comes once. False can therefore also
    // mean "failed earlier"; `failureTime` tells the two apart.
    if (entry.failureTime != 0 || !entry.data)
        return false;
    // The comparison stops at the first changed word.
    const auto changed = std::find_if(entry.data->begin(), entry.data->end(),
                                      [&](quint32 w) { return w != entry.pattern; });
    if (changed == entry.data->end())
        return false;
    entry.failureTime = QDateTime::currentMSecsSinceEpoch();
    QString report = QStringLiteral("memory block failed integrity check:") + QString::fromLatin1(entry.name);
    if (const int words = DifferingWords(entry); words > 0)
        report += QStringLiteral(" %1 bytes different").arg(words);
    Log(report);
    return true;
}

void MemoryDiagnosticThread::LogContextReport()
{
    const QList<MemoryDiagnosticEntry*> sorted = ByAddress(blocks);
    Log(QStringLiteral("Memory Diagnostic:(%1) entries:%2").arg(cycleCount.load()).arg(sorted.size()));
    // With blocks A to F in address order and B and F failed, the log shows A, B, C, "...", E, F.
    // `printedSinceGap` keeps a neighbour from being logged twice: when B and D fail, C appears
    // once, as the block after B.
    bool lastFailed = false;
    bool printedSinceGap = false;
    for (qsizetype i = 0; i < sorted.size(); ++i)
    {
        MemoryDiagnosticEntry* entry = sorted[i];
        // This also checks blocks the pass has not reached yet. One found changed here is marked,
        // so run() gets false for it later and does not signal again.
        const bool failed = entry->failureTime != 0 || CheckBlock(*entry);
        if (!failed)
        {
            if (lastFailed && i > 0)
            {
                Log(Line(entry));
                printedSinceGap = true;
            }
            else if (printedSinceGap)
            {
                Log(QStringLiteral("..."));
                printedSinceGap = false;
            }
            lastFailed = false;
            continue;
        }
        if (!printedSinceGap && i > 0)
            Log(Line(sorted[i - 1]));
        Log(Line(entry));
        lastFailed = true;
        printedSinceGap = true;
    }
}

void MemoryDiagnosticThread::run()
{
    while (running.load())
    {
        {
            QMutexLocker locker(&lock);
            for (MemoryDiagnosticEntry* entry : std::as_const(blocks))
            {
                if (CheckBlock(*entry))
                {
                    LogContextReport();
                    // Emitted on the worker with `lock` held. The slot belongs to an object of
                    // another thread, so the call is queued; run directly, memoryFailed would wait
                    // for `lock` for good.
                    emit memoryFailure();
                }
            }
        }
        ++cycleCount;
        emit loopComplete();
        // `lock` is free during the sleep, which lets the owner's thread add and remove blocks.
        QThread::msleep(100);
    }
}

MemoryDiagnostic::MemoryDiagnostic(bool reportAtExit, bool injectFaults, QObject* parent)
    : QObject(parent), reportAtExit(reportAtExit)
{
    loopConnection =
        connect(&thread, &MemoryDiagnosticThread::loopComplete, this, &MemoryDiagnostic::loopComplete);
    failureConnection =
        connect(&thread, &MemoryDiagnosticThread::memoryFailure, this, &MemoryDiagnostic::memoryFailed);
    thread.running = true;
    thread.start(QThread::InheritPriority);
    if (injectFaults)
    {
        connect(&faultTimer, &QTimer::timeout, this, &MemoryDiagnostic::InjectFault);
        faultTimer.start(200);
    }
}

MemoryDiagnostic::~MemoryDiagnostic()
{
    faultTimer.stop();
    disconnect(loopConnection);
    disconnect(failureConnection);
    thread.running = false;
    // The worker must have ended before its QThread object and the entries are destroyed.
    thread.wait();
    {
        // Catches changes made since the last pass. The braces release `lock` before LogFullReport
        // takes it.
        QMutexLocker locker(&thread.lock);
        for (MemoryDiagnosticEntry* entry : std::as_const(thread.blocks))
            thread.CheckBlock(*entry);
    }
    if (reportAtExit || corruptionSeen)
        LogFullReport();
    QMutexLocker locker(&thread.lock);
    thread.blocks.clear();
}

std::shared_ptr<MemoryDiagnosticEntry> MemoryDiagnostic::CreateBlock(const QByteArray& name)
{
    auto entry = std::make_shared<MemoryDiagnosticEntry>();
    entry->data = std::make_shared<MemoryDiagnosticEntry::Words>();
    // Filled before the append: once listed, the block may be compared at any moment, and unfilled
    // words would count as changed. The caller must keep the returned pointer, as the list does
    // not own the entry.
    entry->data->fill(entry->pattern);
    entry->name = name;
    QMutexLocker locker(&thread.lock);
    thread.blocks.append(entry.get());
    return entry;
}

std::shared_ptr<MemoryDiagnosticEntry> MemoryDiagnostic::AddSentinelBlock(const QByteArray& name)
{
    // Kept alive here as long as the thread watches it.
    std::shared_ptr<MemoryDiagnosticEntry> entry = CreateBlock(name);
    extraEntries.append(entry);
    return entry;
}

void MemoryDiagnostic::loopComplete()
{
    // The first 64 calls fill the lasting population and the next 64 the changing one; after that
    // each call drops a random active block and adds a new one. A failed block can be dropped too
    // and is then absent from the full report.
    if (quint64(initEntries.size()) < initTarget)
    {
        initEntries.append(CreateBlock("autoguard init " + QByteArray::number(initEntries.size())));
        return;
    }
    while (quint64(activeEntries.size()) >= activeTarget)
    {
        const qsizetype index = qsizetype(RandomBelow(quint64(activeEntries.size())));
        {
            QMutexLocker locker(&thread.lock);
            // Off the watch list first, since removeAt may free the entry while the worker could
            // still read it.
            thread.blocks.removeOne(activeEntries[index].get());
        }
        activeEntries.removeAt(index);
    }
    activeEntries.append(CreateBlock("autoguard active " + QByteArray::number(activeSequence++)));
}

void MemoryDiagnostic::memoryFailed()
{
    Log(QStringLiteral("Memory Diagnostics have detected corrupt sentinel blocks"));
    {
        QMutexLocker locker(&thread.lock);
        thread.LogContextReport();
    }
    corruptionSeen = true;
}

void MemoryDiagnostic::InjectFault()
{
    QMutexLocker locker(&thread.lock);
    const qsizetype count = thread.blocks.size();
    if (count < 2)
        return;
    MemoryDiagnosticEntry* entry = thread.blocks[qsizetype(RandomBelow(quint64(count)))];
    // Gives 0 to 1022, inside the block's 1024 words; `lock` keeps the write from racing a
    // comparison.
    const quint64 word = RandomBelow(1023);
    const quint32 value = quint32(RandomBelow(0x7FFFFFFF));
    if (entry->data)
        (*entry->data)[size_t(word)] = value;
}

void MemoryDiagnostic::LogFullReport()
{
    QMutexLocker locker(&thread.lock);
    const QList<MemoryDiagnosticEntry*> sorted = ByAddress(thread.blocks);
    Log(QStringLiteral("Memory Diagnostic (%1): ").arg(thread.cycleCount.load()));
    for (const MemoryDiagnosticEntry* entry : sorted)
        Log(Line(entry));
}
