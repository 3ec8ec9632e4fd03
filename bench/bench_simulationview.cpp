// The preview's simulation view over a plan of n segments (n / 1000
// polygons of 999 sides on a line layer), shown: the time from handing it
// the job (SetJob, the whole simulation) until its picture holds the whole
// job, the event loop running meanwhile as in the dialog. Prints to stderr
// the simulation's share, the paints it took, the longest of them (each
// is held near 100 ms however long the job is) and the time of a full
// SaveImage of the replay.

#include "BenchSupport.h"

#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "dialogs/jobrun/SimulationWidget.h"
#include "support/PlanFixtures.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>

#include <memory>

namespace
{
std::unique_ptr<CutSetting> layer;
std::unique_ptr<CutBuilder> plan;
std::unique_ptr<SimulationWidget> view;
std::unique_ptr<QTemporaryDir> dir;

void Prepare(long n)
{
    layer = MakeLayer(1, {CutType_Line});
    layer->SubLayers().first().speed = 200.0f;
    plan = std::make_unique<CutBuilder>();
    const long polygons = std::max(1L, n / 1000);
    for (long i = 0; i < polygons; ++i)
    {
        const Point2 centre(float((i % 30) * 50), float((i / 30) * 50));
        plan->output.append(MakePolygon(centre, 20.0f, 999, layer.get()));
    }
    view = std::make_unique<SimulationWidget>();
    view->resize(800, 600);
    dir = std::make_unique<QTemporaryDir>();
}

void Work(long n)
{
    QElapsedTimer timer;
    timer.start();
    view->SetJob(plan.get(), Point2(0, 0), true);
    const double simulated = timer.nsecsElapsed() / 1e6;
    view->show();
    int paints = 0;
    double longest = 0.0;
    // Each round lets the view paint once when it asked to.
    while (!view->IsComplete() && timer.elapsed() < 60000)
    {
        QElapsedTimer round;
        round.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = round.nsecsElapsed() / 1e6;
        if (ms > 20.0)
        {
            ++paints;
            longest = std::max(longest, ms);
        }
    }
    const double complete = timer.nsecsElapsed() / 1e6;
    QElapsedTimer save;
    save.start();
    const bool wasComplete = view->IsComplete();
    const bool saved = view->SaveImage(dir->filePath(QStringLiteral("view.png")), false);
    std::fprintf(stderr,
                 "bench_simulationview %ld: simulation %.1f ms, picture complete %.1f ms after the job came "
                 "(%s), about %d paints, the longest %.1f ms; SaveImage %.1f ms (%s)\n",
                 n, simulated, complete, wasComplete ? "complete" : "NOT COMPLETE", paints, longest,
                 save.nsecsElapsed() / 1e6, saved ? "saved" : "NOT SAVED");
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppPrefs prefs;
    prefs.Antialiasing = false;
    SetAppPrefs(&prefs);
    const int result = BenchMain(argc, argv,
                                 {"bench_simulationview",
                                  "SimulationWidget shown: job given until its picture is complete, n segments",
                                  {10000, 100000, 1000000},
                                  Prepare,
                                  Work});
    view.reset();
    plan.reset();
    SetAppPrefs(nullptr);
    return result;
}
