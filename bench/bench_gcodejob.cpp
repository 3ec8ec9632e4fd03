// G-code text of a planned job: half of the segments vector cuts (closed
// 100-sided outlines), half raster scan pieces of changing power, written
// by the GRBL dialect. The table's "what" column carries the text rate.

#include "BenchSupport.h"
#include "GCodeBenchPlan.h"

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"

#include <QGuiApplication>

#include <cstdio>

namespace
{
CutBuilder plan;
char what[160] = "GenerateCuts, GRBL";

void Prepare(long n)
{
    FillWriterPlan(plan, n);
}

void Work(long)
{
    Protocol_GRBL grbl;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    if (!grbl.GenerateCuts(plan, JobOptions(), out, false) || out.isEmpty())
        std::abort();
    const double seconds = std::max(1e-9, timer.nsecsElapsed() / 1e9);
    std::snprintf(what, sizeof(what), "GenerateCuts, GRBL: %.1f MB of text, %.1f MB/s", out.size() / 1e6,
                  out.size() / 1e6 / seconds);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_gcodejob", what, {10000, 100000, 1000000}, Prepare, Work};
    const int rc = BenchMain(argc, argv, spec);
    plan.Clear();
    return rc;
}
