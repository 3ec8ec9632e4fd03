// Timing a job: MotionSimulator::Run over a job of n segments, n / 1000
// circles of 999 straight sides (radius 20 mm, 50 mm apart, a travel onto
// each) on a line layer at 100 mm/s with the default G-code limits. Prints
// the segments per second to stderr.

#include "BenchSupport.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/PlanFixtures.h"

#include <memory>
#include <vector>

namespace
{
std::unique_ptr<CutSetting> layer;
std::vector<std::unique_ptr<PathShape>> paths;
DeviceRecord device;
std::unique_ptr<MotionSimulator> sim;
double seconds = 0.0;

void Prepare(long n)
{
    layer = MakeLayer(1, {CutType_Line});
    device.isGCodeDevice = true;
    sim = std::make_unique<MotionSimulator>();
    sim->LoadDeviceSettings(&device);
    const long circles = std::max(1L, n / 1000);
    for (long i = 0; i < circles; ++i)
    {
        const Point2 centre(float((i % 20) * 50), float((i / 20) * 50));
        paths.emplace_back(MakePolygon(centre, 20.0f, 999, layer.get()));
        sim->job.append(SimJobItem{paths.back().get(), layer.get()});
    }
}

void Work(long n)
{
    QElapsedTimer timer;
    timer.start();
    seconds = sim->Run();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "bench_motionsimulator %ld: %lld segments, job %.1f s, %.0f segments/s\n", n,
                 static_cast<long long>(sim->segmentCount), seconds,
                 double(sim->segmentCount) / (ms / 1000.0));
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv,
                     {"bench_motionsimulator",
                      "MotionSimulator::Run, n segments",
                      {10000, 100000, 1000000},
                      Prepare,
                      Work});
}
