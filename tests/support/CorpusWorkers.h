#pragma once

// Runs a test program over many outside files in child processes of itself,
// so that a crash or a hang is pinned on the file that caused it. Each child
// is started as `program <mode> <list file>`, reads the files listed one a
// line, and prints "BEGIN <index>" before and "DONE <index> <result>" after
// each one (CorpusChildReport below).

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// Processor seconds (user and system) a running process has used so far;
// 0 when they cannot be read.
inline double ProcessCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold blanks: state is
    // the first, utime and stime the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    static const double ticks = double(sysconf(_SC_CLK_TCK));
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / ticks;
}

// The child's side: the files of its list file; false when it cannot be read.
inline bool ReadCorpusList(const char* listFile, QStringList& files)
{
    QFile list(QString::fromLocal8Bit(listFile));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    files = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return true;
}

inline void CorpusChildBegin(qsizetype index)
{
    std::printf("BEGIN %lld\n", static_cast<long long>(index));
    std::fflush(stdout);
}

// `result` is one line of words without line breaks.
inline void CorpusChildDone(qsizetype index, const QByteArray& result)
{
    std::printf("DONE %lld %s\n", static_cast<long long>(index), result.constData());
    std::fflush(stdout);
}

struct CorpusRun
{
    QStringList files;
    QString mode;           // the child's first argument
    double cpuLimit = 10.0; // processor seconds one file may take
    qint64 wallLimitMs = 120000;
    QHash<qint64, QByteArray> results; // file index -> what its DONE line said
    QStringList failures;              // crashes, hangs, sanitizer reports
    qint64 done = 0;
};

namespace CorpusDetail
{
struct Worker
{
    std::unique_ptr<QProcess> process;
    QList<qint64> indices; // into CorpusRun::files
    QByteArray pending;
    qint64 current = -1; // index into `indices`
    QElapsedTimer since;
    double cpuAtBegin = 0.0;
    bool killed = false;
};
} // namespace CorpusDetail

// Deals the files round-robin to a few children and waits for all of them.
// No file may take more than `cpuLimit` seconds of processor time: counting
// processor time rather than the clock keeps a loaded machine (CTest runs
// the tests side by side) from passing for a hang; a child that waits on
// something without computing is caught after `wallLimitMs`.
inline bool RunCorpus(CorpusRun& run, QString& error)
{
    const int workers = std::clamp(QThread::idealThreadCount(), 2, 8);
    QTemporaryDir dir;
    if (!dir.isValid())
    {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    std::vector<CorpusDetail::Worker> pool(static_cast<size_t>(workers));
    for (qsizetype i = 0; i < run.files.size(); ++i)
        pool[size_t(i % workers)].indices.append(i);

    QEventLoop loop;
    int running = 0;
    for (int w = 0; w < workers; ++w)
    {
        CorpusDetail::Worker& worker = pool[size_t(w)];
        if (worker.indices.isEmpty())
            continue;
        const QString list = dir.filePath(QStringLiteral("list%1.txt").arg(w));
        QFile out(list);
        if (!out.open(QIODevice::WriteOnly))
        {
            error = QStringLiteral("cannot write ") + list;
            return false;
        }
        QStringList names;
        for (qint64 i : std::as_const(worker.indices))
            names.append(run.files.at(i));
        out.write(names.join(u'\n').toUtf8());
        out.close();
        worker.process = std::make_unique<QProcess>();
        QProcess* p = worker.process.get();
        QObject::connect(p, &QProcess::readyReadStandardOutput, &loop,
                         [&worker, &run, p]
                         {
                             worker.pending += p->readAllStandardOutput();
                             qsizetype nl;
                             while ((nl = worker.pending.indexOf('\n')) >= 0)
                             {
                                 const QByteArray line = worker.pending.left(nl);
                                 worker.pending.remove(0, nl + 1);
                                 const QList<QByteArray> words = line.split(' ');
                                 if (words.size() >= 2 && words.at(0) == "BEGIN")
                                 {
                                     worker.current = words.at(1).toLongLong();
                                     worker.since.start();
                                     worker.cpuAtBegin = ProcessCpuSeconds(p->processId());
                                 }
                                 else if (words.size() >= 2 && words.at(0) == "DONE")
                                 {
                                     const qint64 local = words.at(1).toLongLong();
                                     if (local >= 0 && local < worker.indices.size())
                                     {
                                         const qsizetype skip = words.at(0).size() + words.at(1).size() + 2;
                                         run.results.insert(worker.indices.at(local), line.mid(skip));
                                         ++run.done;
                                     }
                                     worker.current = -1;
                                 }
                             }
                         });
        QObject::connect(p, &QProcess::finished, &loop,
                         [&running, &loop]
                         {
                             if (--running == 0)
                                 loop.quit();
                         });
        p->setProcessChannelMode(QProcess::SeparateChannels);
        // The leak check at a child's end reads every thread's dynamic TLS;
        // with some font set-ups a child ends with a stale range there, on
        // which the check's own tracer faults and reports nothing. Without
        // TLS as roots the check can only report more, never less.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString leakOptions = env.value(QStringLiteral("LSAN_OPTIONS"));
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   leakOptions.isEmpty() ? QStringLiteral("use_tls=0") : leakOptions + QStringLiteral(":use_tls=0"));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {run.mode, list});
        if (!p->waitForStarted(30000))
        {
            error = QStringLiteral("child did not start: ") + p->errorString();
            for (CorpusDetail::Worker& started : pool)
            {
                if (started.process && started.process->state() != QProcess::NotRunning)
                {
                    started.process->kill();
                    started.process->waitForFinished(10000);
                }
            }
            return false;
        }
        worker.since.start();
        ++running;
    }
    if (running == 0)
        return true;

    auto fileOf = [&run](const CorpusDetail::Worker& worker)
    {
        return worker.current >= 0 && worker.current < worker.indices.size()
                   ? run.files.at(worker.indices.at(worker.current))
                   : QStringLiteral("?");
    };
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, &loop,
                     [&pool, &run, &fileOf]
                     {
                         for (CorpusDetail::Worker& worker : pool)
                         {
                             QProcess* p = worker.process.get();
                             if (!p || worker.killed || p->state() != QProcess::Running)
                                 continue;
                             // Takes in what the child reported meanwhile, so a
                             // parent that was slow to read blames no file for
                             // the ones after it.
                             p->waitForReadyRead(0);
                             if (p->state() != QProcess::Running || worker.current < 0)
                                 continue;
                             const double cpu = ProcessCpuSeconds(p->processId()) - worker.cpuAtBegin;
                             if (cpu < run.cpuLimit && worker.since.elapsed() < run.wallLimitMs)
                                 continue;
                             run.failures.append(QStringLiteral("hangs (%1 s of processor time): %2")
                                                     .arg(cpu, 0, 'f', 1)
                                                     .arg(fileOf(worker)));
                             worker.killed = true;
                             p->kill();
                         }
                     });
    watchdog.start(250);
    loop.exec();

    for (CorpusDetail::Worker& worker : pool)
    {
        QProcess* p = worker.process.get();
        if (!p)
            continue;
        const QString stderrText = QString::fromUtf8(p->readAllStandardError());
        if (worker.killed)
            continue; // listed as a hang
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 ||
            stderrText.contains(QLatin1String("Sanitizer")))
        {
            run.failures.append(QStringLiteral("fails at %1 (exit %2):\n%3")
                                    .arg(fileOf(worker))
                                    .arg(p->exitCode())
                                    .arg(stderrText.right(4000)));
        }
    }
    return true;
}
