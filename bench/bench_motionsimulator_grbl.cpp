// Timing a photo-like job as a GRBL board runs it: MotionSimulator::Run over
// n raster pieces of 0.1 mm (rows of 100, alternating direction, a power
// per piece) on a fill layer at 150 mm/s, with the driver's planner depth
// (15 moves) and the return to 0,0 at the end. Prints the segments per
// second to stderr.

#include "BenchSupport.h"
#include "RasterPlan.h"

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/PlanFixtures.h"

#include <memory>

namespace
{
std::unique_ptr<CutSetting> layer;
std::unique_ptr<CutBuilder> plan;
DeviceRecord device;
std::unique_ptr<Protocol_GRBL> grbl;
std::unique_ptr<MotionSimulator> sim;

void Prepare(long n)
{
    layer = MakeLayer(1, {CutType_Fill});
    layer->SubLayers().first().speed = 150.0f;
    plan = std::make_unique<CutBuilder>();
    AppendRasterPieces(*plan, layer.get(), n);
    device.isGCodeDevice = true;
    grbl = std::make_unique<Protocol_GRBL>();
    grbl->SetDevice(&device);
    grbl->LoadSettings();
    sim = std::make_unique<MotionSimulator>();
    sim->LoadDeviceSettings(&device);
    JobOptions options;
    options.startFrom = StartFrom_AbsoluteCoords;
    sim->LoadDriverSettings(grbl.get(), options);
    for (Shape* entry : plan->output)
        sim->job.append(SimJobItem{static_cast<PathShape*>(entry), layer.get()});
}

void Work(long n)
{
    QElapsedTimer timer;
    timer.start();
    const double seconds = sim->Run();
    const double ms = timer.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "bench_motionsimulator_grbl %ld: %lld segments, job %.1f s, %.0f segments/s\n", n,
                 static_cast<long long>(sim->segmentCount), seconds,
                 double(sim->segmentCount) / (ms / 1000.0));
}
} // namespace

int main(int argc, char** argv)
{
    return BenchMain(argc, argv,
                     {"bench_motionsimulator_grbl",
                      "MotionSimulator::Run, GRBL depth, n raster pieces",
                      {10000, 100000, 1000000},
                      Prepare,
                      Work});
}
