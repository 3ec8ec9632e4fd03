// The preview's simulation view over a plan of n segments (n / 1000
// polygons of 999 sides on a line layer): SetJob (the whole simulation) and
// a full SaveImage of the replay, timed together. Prints to stderr the
// share of each and how long one paint of the view took, which its time
// budget holds near 100 ms however long the job is.

#include "BenchSupport.h"

#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "dialogs/SimulationWidget.h"
#include "support/PlanFixtures.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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
    const bool saved = view->SaveImage(dir->filePath(QStringLiteral("view.png")), false);
    const double total = timer.nsecsElapsed() / 1e6;
    // One paint of the whole job into a fresh back buffer.
    QImage target(view->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer paint;
    paint.start();
    view->render(&target);
    const double painted = paint.nsecsElapsed() / 1e6;
    std::fprintf(stderr,
                 "bench_simulationview %ld: simulation %.1f ms, image %.1f ms (%s), one paint %.1f ms, "
                 "complete after it: %s\n",
                 n, simulated, total - simulated, saved ? "saved" : "NOT SAVED", painted,
                 view->IsComplete() ? "yes" : "no");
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
                                  "SimulationWidget SetJob and SaveImage, n segments",
                                  {10000, 100000, 1000000},
                                  Prepare,
                                  Work});
    view.reset();
    plan.reset();
    SetAppPrefs(nullptr);
    return result;
}
