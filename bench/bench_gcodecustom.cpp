// G-code text of a planned job written through the custom dialect's blocks
// (GRBL flavour): the same plan as bench_gcodejob, so the two rates compare
// the block expander with the fixed writer. The "what" column carries the
// text rate.

#include "BenchSupport.h"
#include "GCodeBenchPlan.h"

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QGuiApplication>

#include <cstdio>

namespace
{
CutBuilder plan;
char what[160] = "GenerateCuts, custom GRBL";

void Prepare(long n)
{
    FillWriterPlan(plan, n);
}

void Work(long)
{
    DeviceRecord device;
    device.settings.insert("GCodeFlavor", "grbl");
    Protocol_GCode_Custom custom;
    custom.SetDevice(&device);
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    if (!custom.GenerateCuts(plan, JobOptions(), out, false) || out.isEmpty())
        std::abort();
    const double seconds = std::max(1e-9, timer.nsecsElapsed() / 1e9);
    std::snprintf(what, sizeof(what), "GenerateCuts, custom GRBL: %.1f MB of text, %.1f MB/s", out.size() / 1e6,
                  out.size() / 1e6 / seconds);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_gcodecustom", what, {10000, 100000, 1000000}, Prepare, Work};
    const int rc = BenchMain(argc, argv, spec);
    plan.Clear();
    return rc;
}
