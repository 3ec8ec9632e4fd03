// An NV12 camera frame to a 32-bit picture.

#include "BenchSupport.h"
#include "PlaneBench.h"

namespace
{
PlaneBenchFrame frame;
}

int main(int argc, char** argv)
{
    // The frame is built in the first lambda and kept at file scope for the second. Both name the
    // same format, and the two must agree.
    BenchSpec spec{"bench_nv12toargb",
                   "NV12 frame n wide to ARGB",
                   {1920, 2592},
                   [](long n) { frame = MakePlaneBenchFrame(QStringLiteral("NV12"), n); },
                   [](long) { RunPlaneBench(QStringLiteral("NV12"), frame); }};
    return BenchMain(argc, argv, spec);
}
