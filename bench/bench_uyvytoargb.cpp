// A UYVY camera frame to a 32-bit picture.

#include "BenchSupport.h"
#include "PlaneBench.h"

namespace
{
PlaneBenchFrame frame;
}

int main(int argc, char** argv)
{
    // The frame is made in the untimed step. Both steps must name the same format, since the
    // second reads the bytes the first laid out.
    BenchSpec spec{"bench_uyvytoargb",
                   "UYVY frame n wide to ARGB",
                   {1920, 2592},
                   [](long n) { frame = MakePlaneBenchFrame(QStringLiteral("UYVY"), n); },
                   [](long) { RunPlaneBench(QStringLiteral("UYVY"), frame); }};
    return BenchMain(argc, argv, spec);
}
