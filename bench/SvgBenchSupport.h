#pragma once

// Shared part of the SVG import benchmarks: the import under test and
// rsvg-convert on the same file, timed in the same run.

#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"
#include "support/GeneratedSvg.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The program's settings and layer tables, as the import meets them.
struct SvgBenchEnvironment
{
    AppPrefs prefs;
    SvgBenchEnvironment()
    {
        SetAppPrefs(&prefs);
        InitLayerTables();
    }
};

// The machine's load averages, on stderr.
inline void PrintLoadAverage()
{
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) == 3)
        std::fprintf(stderr, "  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// Imports the bytes on this thread alone (no path data read ahead on
// others); aborts when the import gives nothing or warns.
inline std::unique_ptr<Shape> ImportOnThisThread(const QByteArray& bytes)
{
    SVGTranslator reader;
    reader.quiet = true;
    reader.pathDataThreads = 0;
    std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
    if (!root || !reader.warnings.isEmpty())
        std::abort();
    return root;
}

// What rsvg-convert took to read a file and draw it at 20 x 20 pixels: so
// small that the figure is of reading, not of painting the fills. Wall and
// processor time (its own and its threads'); negative when it is missing
// or fails, with its complaint kept.
struct RsvgRun
{
    double ms = -1.0;
    double cpuMs = -1.0;
    QByteArray complaint;
    bool Ran() const { return ms >= 0.0; }
};

// Processor time of the whole process (every thread) or of the children it
// waited for.
inline double ProcessCpuMs(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline RsvgRun RunRsvg(const QString& svgPath)
{
    RsvgRun run;
    // For profiling the import alone.
    if (qEnvironmentVariableIsSet("KW_BENCH_NO_RSVG"))
        return run;
    QTemporaryDir dir;
    QProcess rsvg;
    const double cpuBefore = ProcessCpuMs(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-w"), QStringLiteral("20"), QStringLiteral("-h"), QStringLiteral("20"),
                QStringLiteral("-f"), QStringLiteral("png"), QStringLiteral("-o"), dir.filePath("out.png"),
                svgPath});
    const bool ended = rsvg.waitForFinished(1200000);
    const double ms = timer.nsecsElapsed() / 1e6;
    run.complaint = rsvg.readAllStandardError().trimmed();
    if (!ended || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0)
        return run;
    run.ms = ms;
    run.cpuMs = ProcessCpuMs(RUSAGE_CHILDREN) - cpuBefore;
    return run;
}

// The reference as one line: times, or why there is none.
inline void PrintRsvg(const RsvgRun& rsvg)
{
    if (rsvg.Ran())
        std::fprintf(stderr, "  rsvg-convert at 20 x 20 px: %.1f ms, %.1f ms of CPU\n", rsvg.ms, rsvg.cpuMs);
    else
        std::fprintf(stderr, "  rsvg-convert at 20 x 20 px: no figure (%s)\n",
                     rsvg.complaint.isEmpty() ? "not run" : rsvg.complaint.constData());
}

// Milliseconds of RunRsvg, negative when it did not run.
inline double RsvgMilliseconds(const QString& svgPath)
{
    const RsvgRun run = RunRsvg(svgPath);
    PrintRsvg(run);
    return run.ms;
}

// Imports the bytes `count` times; aborts when an import gives nothing.
// Prints the import time per file, wall and processor (its reader uses
// spare threads), next to rsvg-convert's.
inline void ImportAndCompare(const QByteArray& bytes, long count, double rsvgMs)
{
    QElapsedTimer timer;
    const double cpuStart = ProcessCpuMs();
    timer.start();
    for (long i = 0; i < count; ++i)
    {
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
        if (!root)
            std::abort();
    }
    const double ms = timer.nsecsElapsed() / 1e6 / double(count);
    const double cpuMs = (ProcessCpuMs() - cpuStart) / double(count);
    std::fprintf(stderr,
                 "  import %.1f ms per file (%.1f ms of CPU, all threads; %.1f MB), rsvg-convert %.1f ms: "
                 "ratio %.2f\n",
                 ms, cpuMs, bytes.size() / 1e6, rsvgMs, rsvgMs > 0.0 ? ms / rsvgMs : 0.0);
}
