// Frames of the design canvas at 1920 x 1080: n mixed rectangles, ellipses
// and 20-node curved paths over a 600 x 400 mm bed, drawn whole, while
// panning and while zooming, with antialiasing off and on. Each measure
// prints its own row: the median frame, with the worst frame in its text.

#include "BenchSupport.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "support/CanvasFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
constexpr int kRedraws = 15;
constexpr int kMoves = 30;

PathShape* CurvedPath(QRandomGenerator& random, const Point2& centre, float radius, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    constexpr int nodes = 20;
    for (int i = 0; i < nodes; ++i)
    {
        const double a = 2.0 * M_PI * i / nodes;
        const float r = radius * float(0.6 + 0.4 * random.generateDouble());
        const Point2 p = centre + Point2(float(r * std::cos(a)), float(r * std::sin(a)));
        const Point2 t(float(-std::sin(a)) * radius * 0.15f, float(std::cos(a)) * radius * 0.15f);
        path->verts.Append(PathVertex(p, p + t, p - t));
    }
    for (qint32 i = 0; i < nodes; ++i)
        path->prims.Append(PathPrim(PrimType_Bezier, i, (i + 1) % nodes));
    return path;
}

void Fill(DocumentFixture& document, const std::vector<CutSetting*>& layers, long n)
{
    QRandomGenerator random(42);
    for (long i = 0; i < n; ++i)
    {
        const Point2 at(float(5.0 + 590.0 * random.generateDouble()), float(5.0 + 390.0 * random.generateDouble()));
        const float size = float(1.0 + 4.0 * random.generateDouble());
        CutSetting* layer = layers[size_t(i) % layers.size()];
        switch (i % 3)
        {
        case 0:
        {
            auto* rect = new RectShape;
            rect->HalfWidth = size;
            rect->HalfHeight = size * 0.6f;
            rect->layer = layer;
            rect->SetTransform(XForm::FromTranslation(at));
            document.Add(rect);
            break;
        }
        case 1:
        {
            auto* ellipse = new EllipseShape;
            ellipse->Rx = size;
            ellipse->Ry = size * 0.7f;
            ellipse->layer = layer;
            ellipse->SetTransform(XForm::FromTranslation(at));
            document.Add(ellipse);
            break;
        }
        default:
            document.Add(CurvedPath(random, at, size, layer));
            break;
        }
    }
}

struct Frames
{
    double median = 0.0;
    double worst = 0.0;
    // The frame's processor time: what a quiet machine's wall clock would
    // show when other work competes for the cores.
    double cpuMedian = 0.0;
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Frames Measure(EditWindow* canvas, QImage& target, int count, const std::function<void(int)>& before)
{
    std::vector<double> times;
    std::vector<double> cpu;
    times.reserve(size_t(count));
    cpu.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        before(i);
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMs();
        timer.start();
        canvas->render(&target);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(ThreadCpuMs() - cpuStart);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    return Frames{times[times.size() / 2], times.back(), cpu[cpu.size() / 2]};
}

void Row(const char* name, const char* what, long n, const Frames& f)
{
    std::printf("%s\t%s, median (worst %.1f ms)\t%ld\t%.2f\t%ld\n", name, what, f.worst, n, f.median,
                BenchPeakKiB());
    std::printf("%s_cpu\t%s, median processor time\t%ld\t%.2f\t%ld\n", name, what, n, f.cpuMedian,
                BenchPeakKiB());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0)
    {
        std::printf("1000\n10000\n50000\n");
        return 0;
    }
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || n <= 0)
    {
        std::fprintf(stderr, "usage: %s --sizes | <shapes>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    {
        CanvasRig rig(QSize(1920, 1080), Point2(600, 400));
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        auto blue = MakeLayer(QColor(0, 0, 255), 1);
        auto green = MakeLayer(QColor(0, 160, 0), 2, CutType_Fill);
        Fill(rig.document, {red.get(), blue.get(), green.get()}, n);
        rig.canvas->SetView(1.0f, Point2(300, 200));
        QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        rig.canvas->render(&target);

        for (bool aa : {false, true})
        {
            rig.prefs.Antialiasing = aa;
            rig.canvas->SetView(1.0f, Point2(300, 200));
            const Frames redraw = Measure(rig.canvas, target, kRedraws, [](int) {});
            const Frames pan = Measure(rig.canvas, target, kMoves,
                                       [&](int i) { rig.canvas->PanByPixels(Point2(i % 2 ? -37.0f : 41.0f, 23.0f)); });
            rig.canvas->SetView(1.0f, Point2(300, 200));
            const Frames zoom = Measure(rig.canvas, target, kMoves,
                                        [&](int i)
                                        {
                                            const float factor = i < kMoves / 2 ? 1.1764705f : 0.85f;
                                            rig.canvas->ZoomAt(Point2(700, 400), factor);
                                        });
            Row(aa ? "canvas_redraw_aa" : "canvas_redraw", aa ? "full redraw, antialiased" : "full redraw", n,
                redraw);
            Row(aa ? "canvas_pan_aa" : "canvas_pan", aa ? "pan frame, antialiased" : "pan frame", n, pan);
            Row(aa ? "canvas_zoom_aa" : "canvas_zoom", aa ? "zoom frame, antialiased" : "zoom frame", n, zoom);
        }
    }
    DestroyAppGlobals();
    return 0;
}
