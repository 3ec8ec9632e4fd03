#pragma once

// Streaming a raster job from a GRBL driver through the threaded serial
// transport and a socat pty pair to the fake controller reading at 115200
// baud (11,520 bytes per second). The "what" column carries the achieved
// byte rate as a share of the line rate and the number of lines lost; the
// program fails when a line is lost or the stream does not finish.

#include "BenchSupport.h"
#include "RasterPlan.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"

#include "support/ControllerRig.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace stream_bench
{
inline CutBuilder plan;
inline std::unique_ptr<ControllerRig<Protocol_GRBL>> rig;
inline QByteArray job;
inline QList<QByteArray> expected;
inline qint64 payload = 0; // bytes the controller must receive
inline qsizetype before = 0;
inline char what[200] = "stream";
constexpr double kLineRate = 11520.0;

inline void BuildPlan(long lines)
{
    auto* fill = new CutSetting;
    fill->name = QStringLiteral("Fill");
    fill->SubLayers().first().type = CutType_Fill;
    plan.layersUsed = {fill};
    // About one line a piece.
    AppendRasterPieces(plan, fill, lines);
}

inline void Fail(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

inline void Prepare(long lines, bool lineByLine)
{
    rig = std::make_unique<ControllerRig<Protocol_GRBL>>();
    if (lineByLine)
        rig->device.settings.insert("TransferMode", 1);
    if (!rig->Start() || !rig->WaitUntilReady())
        Fail("fake controller over the pty pair did not answer");
    BuildPlan(lines);
    if (!rig->driver->GenerateCuts(plan, JobOptions(), job, false))
        Fail("no job text");
    for (const QByteArray& raw : job.split('\n'))
    {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(';'))
        {
            expected.append(line);
            payload += line.size() + 1;
        }
    }
    before = rig->machine->LineCount();
}

inline void Work(const char* mode)
{
    QElapsedTimer timer;
    timer.start();
    if (rig->driver->SendJob(job, false, false) != Protocol::Send_Started)
        Fail("job refused");
    if (!PollFor([] { return rig->driver->request.complete && !rig->driver->IsBusy(); }, 3600 * 1000))
        Fail("stream did not finish");
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QList<QByteArray> ran = rig->machine->Lines().mid(before);
    qsizetype lost = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        if (i >= ran.size() || ran.at(i) != expected.at(i))
            ++lost;
    std::snprintf(what, sizeof(what), "%s, %lld lines: %.1f %% of 11520 B/s, %lld lost", mode,
                  static_cast<long long>(expected.size()), 100.0 * double(payload) / seconds / kLineRate,
                  static_cast<long long>(lost));
    if (lost > 0 || ran.size() != expected.size() || !rig->driver->request.ok)
        Fail(what);
}

inline int Main(int argc, char** argv, const char* name, bool lineByLine, QList<long> sizes)
{
    QGuiApplication app(argc, argv);
    const char* mode = lineByLine ? "send and wait for ok" : "buffered stream";
    BenchSpec spec{name, what, sizes, [lineByLine](long n) { Prepare(n, lineByLine); },
                   [mode](long) { Work(mode); }};
    const int rc = BenchMain(argc, argv, spec);
    rig.reset();
    plan.Clear();
    return rc;
}
} // namespace stream_bench
