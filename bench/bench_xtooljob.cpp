// xTool job text of a planned job: the same plan as bench_gcodejob, written
// through the xTool dialect's move writers and its own number format. The
// "what" column carries the text rate.

#include "BenchSupport.h"
#include "GCodeBenchPlan.h"

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "laser/makers/Protocol_XTool.h"

#include <QGuiApplication>

#include <cstdio>

namespace
{
CutBuilder plan;
char what[160] = "GenerateCuts, xTool";

void Prepare(long n)
{
    FillWriterPlan(plan, n);
}

void Work(long)
{
    Protocol_XTool xtool;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    if (!xtool.GenerateCuts(plan, JobOptions(), out, false) || out.isEmpty())
        std::abort();
    const double seconds = std::max(1e-9, timer.nsecsElapsed() / 1e9);
    std::snprintf(what, sizeof(what), "GenerateCuts, xTool: %.1f MB of text, %.1f MB/s", out.size() / 1e6,
                  out.size() / 1e6 / seconds);
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchSpec spec{"bench_xtooljob", what, {10000, 100000, 1000000}, Prepare, Work};
    const int rc = BenchMain(argc, argv, spec);
    plan.Clear();
    return rc;
}
