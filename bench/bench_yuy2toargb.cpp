// A YUY2 camera frame to a 32-bit picture.

#include "BenchSupport.h"
#include "PlaneBench.h"

namespace
{
PlaneBenchFrame frame;
}

int main(int argc, char** argv)
{
    // Making the frame stays outside the timed step. The format name has to be the same in both
    // steps for the bytes to be read as written.
    BenchSpec spec{"bench_yuy2toargb",
                   "YUY2 frame n wide to ARGB",
                   {1920, 2592},
                   [](long n) { frame = MakePlaneBenchFrame(QStringLiteral("YUY2"), n); },
                   [](long) { RunPlaneBench(QStringLiteral("YUY2"), frame); }};
    return BenchMain(argc, argv, spec);
}
