#pragma once

// Shared frame of the benchmark programs. A program measures one thing at one
// input size per run, so that the peak memory it reports is that run's own:
//   bench_x --sizes   prints the sizes tools/bench.sh runs, smallest first
//   bench_x N         runs size N and prints one row:
//                     name <TAB> what <TAB> N <TAB> milliseconds <TAB> peak KiB
// The row's text ends with the machine's load and the processor time of the
// run, all threads: on a shared machine the wall time holds the waits for a
// core too.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <ctime>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

struct BenchSpec
{
    const char* name;
    const char* what;
    QList<long> sizes;
    // Builds the input for size n, then runs the measured work; only the
    // work is timed. `prepare` may be empty.
    std::function<void(long n)> prepare;
    std::function<void(long n)> work;
};

// The memory the system could give this program now, KiB; -1 unknown.
inline long BenchAvailableKiB()
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "MemAvailable:", 13) == 0)
            value = std::strtol(line + 13, nullptr, 10);
    std::fclose(f);
    return value;
}

// Makes `mib` MiB of the machine's memory resident, ahead of a timing: a
// virtual machine that hands the memory programs let go of back to its host
// takes it again page by page, at a price that depends on how long ago the
// memory was last used (bench_firsttouch), not on the program measured.
// bench_firsttouch, beside this program, writes the memory and ends, so
// that the peak this program reports stays its own. Returns how long that
// took in milliseconds, or -1 when it did not run.
inline double BenchMakeMemoryResident(long mib)
{
    QProcess toucher;
    toucher.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    toucher.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_firsttouch"),
                  {QString::number(std::max(mib, 1L))});
    if (!toucher.waitForFinished(-1) || toucher.exitStatus() != QProcess::NormalExit ||
        toucher.exitCode() != 0)
        return -1.0;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // A size the machine cannot hold is left out without a row.
    return toucher.readAllStandardOutput().startsWith("bench_firsttouch\t") ? ms : -1.0;
}

inline long BenchPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// Resident memory now and its peak since BenchResetPeak, from the kernel's
// status lines (KiB); the peak of the row counts from the program's start.
inline long BenchStatusKiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0)
            value = std::strtol(line + length, nullptr, 10);
    std::fclose(f);
    return value;
}
inline long BenchRssKiB()
{
    return BenchStatusKiB("VmRSS:");
}
inline long BenchPeakSinceResetKiB()
{
    return BenchStatusKiB("VmHWM:");
}
// What the input's making freed goes back to the system first, so that the
// resident memory is the input's own.
inline void BenchResetPeak()
{
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", f);
        std::fclose(f);
    }
}
// The input's own memory and the work's peak over it, on stderr.
inline void PrintPeakOver(const char* name, long inputKiB)
{
    const long peak = BenchPeakSinceResetKiB();
    std::fprintf(stderr, "%s: document %.0f MB, peak while working %.0f MB: x%.2f\n", name, inputKiB / 1024.0,
                 peak / 1024.0, inputKiB > 0 ? double(peak) / double(inputKiB) : 0.0);
}

inline double BenchThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every thread's processor time so far, the threads that ended too.
inline double BenchProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The processor time so far in the kernel, all threads: what a memory-hungry
// run spends there (fresh pages zeroed on first touch) varies from run to run
// with the machine, while the time in the program's own code does not.
inline double BenchProcessSystemMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

// The one-minute load average; negative when the system does not tell.
inline double MachineLoad()
{
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) < 1)
        return -1.0;
    return load[0];
}

// "load 3.2 of 15 cores", for the rows' text.
inline QByteArray LoadText(double load)
{
    return "load " + QByteArray::number(load, 'f', 1) + " of " +
           QByteArray::number(std::max(1u, std::thread::hardware_concurrency())) + " cores";
}

// The machine's load over the last minute, "?" when the system does not tell.
inline QByteArray BenchLoad()
{
    const double load = MachineLoad();
    return load < 0.0 ? QByteArray("?") : QByteArray::number(load, 'f', 2);
}

inline int BenchMain(int argc, char** argv, const BenchSpec& spec)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0)
    {
        for (long n : spec.sizes)
            std::printf("%ld\n", n);
        return 0;
    }
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || n <= 0)
    {
        std::fprintf(stderr, "usage: %s --sizes | <size>\n", argv[0]);
        return 2;
    }
    if (spec.prepare)
        spec.prepare(n);
    QElapsedTimer timer;
    const double cpuStart = BenchThreadCpuMs();
    const double allCpuStart = BenchProcessCpuMs();
    const double systemStart = BenchProcessSystemMs();
    timer.start();
    spec.work(n);
    const double ms = timer.nsecsElapsed() / 1e6;
    const double threadCpu = BenchThreadCpuMs() - cpuStart;
    const double allCpu = BenchProcessCpuMs() - allCpuStart;
    const double systemCpu = BenchProcessSystemMs() - systemStart;
    const QByteArray load = LoadText(MachineLoad());
    const long peak = BenchPeakKiB();
    // On a loaded machine the wall time holds the waits for a core too.
    std::fprintf(
        stderr,
        "  %.1f ms wall, %.1f ms of CPU on all threads (%.1f ms of it in the kernel), %.1f ms on this "
        "thread's\n",
        ms, allCpu, systemCpu, threadCpu);
    std::fprintf(stderr, "  peak %.0f MB; %s\n", peak / 1024.0, load.constData());
    std::printf("%s\t%s (%s, %.0f ms CPU)\t%ld\t%.2f\t%ld\n", spec.name, spec.what, load.constData(), allCpu,
                n, ms, peak);
    return 0;
}
