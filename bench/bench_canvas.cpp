// Frames of the design canvas at 1920 x 1080: n mixed rectangles, ellipses
// and 20-node curved paths over a 600 x 400 mm bed, drawn whole, while
// panning and while zooming, with antialiasing off and on. The reference is
// a bare QPainter program of its own, in the same run: it walks the same
// shapes, flattens their curves itself at the same display tolerance, and
// draws the polylines with one painter, so that the ratios to it show any
// drawing the canvas does beyond what the picture needs, and hold on any
// machine. The canvas draws a large frame's shapes in parts on several
// threads: that frame is held against the reference by processor time too
// (of all threads, and of the window's thread alone, which records what
// the others draw), and the same frames drawn by one painter are printed
// beside it. Each measure prints its own row: the median frame, with the
// worst frame and the machine's load in its text.

#include "BenchSupport.h"
#include "WindowHoldBench.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "support/CanvasFixtures.h"
#include "support/FlatteningReference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPolygonF>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr int kMoves = 30;
constexpr int kZooms = 10;

PathShape* CurvedPath(QRandomGenerator& random, const Point2& centre, float radius, CutSetting* layer)
{
    return RandomCurvedPath(random, centre, radius, layer, 20, 0.15f);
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
    // The frame's processor time on all threads: what a quiet machine's
    // wall clock would show at most when other work competes for the cores.
    double cpuMedian = 0.0;
    // That of the window's thread alone.
    double windowCpuMedian = 0.0;
    // The load when the measure ended.
    double load = 0.0;
};

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Frames Summary(std::vector<double> times, std::vector<double> cpu, std::vector<double> windowCpu)
{
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    std::sort(windowCpu.begin(), windowCpu.end());
    return Frames{times[times.size() / 2], times.back(), cpu[cpu.size() / 2], windowCpu[windowCpu.size() / 2],
                  MachineLoad()};
}

// Times `frame` after each `before`.
Frames Measure(int count, const std::function<void(int)>& before, const std::function<void()>& frame)
{
    std::vector<double> times;
    std::vector<double> cpu;
    std::vector<double> windowCpu;
    for (int i = 0; i < count; ++i)
    {
        before(i);
        QElapsedTimer timer;
        const double cpuStart = ProcessCpuMs();
        const double windowStart = WindowThreadCpuMs();
        timer.start();
        frame();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(ProcessCpuMs() - cpuStart);
        windowCpu.push_back(WindowThreadCpuMs() - windowStart);
    }
    return Summary(std::move(times), std::move(cpu), std::move(windowCpu));
}

struct Reference
{
    Frames frames;
    qint64 points = 0;
};

// The reference at the canvas's current view, `count` frames.
Reference MeasureReference(CanvasRig& rig, QImage& target, bool antialiasing, int count)
{
    const float tolerance = DisplayTolerance();
    FlatteningReference reference(rig.document.project->FirstShape(), rig.canvas->ViewTransform(),
                                  rig.canvas->size(), double(tolerance) * double(tolerance));
    Reference r;
    r.frames = Measure(count, [](int) {}, [&] { r.points = reference.Draw(target, antialiasing); });
    return r;
}

void Row(const char* name, const char* what, long n, const Frames& f)
{
    const QByteArray load = LoadText(f.load);
    std::printf("%s\t%s, median (worst %.1f ms, %s)\t%ld\t%.2f\t%ld\n", name, what, f.worst, load.constData(), n,
                f.median, BenchPeakKiB());
    std::printf("%s_cpu\t%s, median processor time, all threads (%s)\t%ld\t%.2f\t%ld\n", name, what,
                load.constData(), n, f.cpuMedian, BenchPeakKiB());
    std::printf("%s_window_cpu\t%s, median processor time of the window's thread (%s)\t%ld\t%.2f\t%ld\n", name,
                what, load.constData(), n, f.windowCpuMedian, BenchPeakKiB());
}

void RatioRow(const char* name, const char* what, long n, double ratio)
{
    std::printf("%s\t%s (ratio, not ms)\t%ld\t%.3f\t%ld\n", name, what, n, ratio, BenchPeakKiB());
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0)
    {
        std::printf("1000\n10000\n100000\n1000000\n");
        return 0;
    }
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || n <= 0)
    {
        std::fprintf(stderr, "usage: %s --sizes | <shapes>\n", argv[0]);
        return 2;
    }
    // A full frame of a million shapes takes seconds: fewer of them there.
    const int redraws = n >= 500000 ? 5 : 15;
    const int zoomReferences = n >= 500000 ? 1 : 3;
    QApplication app(argc, argv);
    {
        CanvasRig rig(QSize(1920, 1080), Point2(600, 400));
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        auto blue = MakeLayer(QColor(0, 0, 255), 1);
        auto green = MakeLayer(QColor(0, 160, 0), 2, CutType_Fill);
        Fill(rig.document, {red.get(), blue.get(), green.get()}, n);
        const Point2 centre(300, 200);
        rig.canvas->SetView(1.0f, centre);
        QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        QImage reference(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        rig.canvas->render(&target);
        auto render = [&] { rig.canvas->render(&target); };

        for (bool aa : {false, true})
        {
            const char* const tag = aa ? ", antialiased" : "";
            auto name = [&](const char* base) { return std::string(base) + (aa ? "_aa" : ""); };
            auto what = [&](const char* base) { return std::string(base) + tag; };
            rig.prefs.Antialiasing = aa;

            // Full redraws of one view, the old way (every shape asked,
            // every curve subdivided) and the kept way, and the reference.
            rig.canvas->SetView(1.0f, centre);
            rig.canvas->SetDrawingBands(1);
            rig.canvas->SetRetainedDrawing(false);
            const Frames direct = Measure(redraws, [](int) {}, render);
            rig.canvas->SetRetainedDrawing(true);
            render();
            // One painter and the reference in turns, so that a change in
            // the machine's load falls on both.
            const float tolerance = DisplayTolerance();
            FlatteningReference flattening(rig.document.project->FirstShape(), rig.canvas->ViewTransform(),
                                           rig.canvas->size(), double(tolerance) * double(tolerance));
            Reference bare;
            std::vector<double> singleTimes, singleCpu, singleWindowCpu, bareTimes, bareCpu, bareWindowCpu;
            for (int i = 0; i < redraws; ++i)
            {
                rig.canvas->update();
                const Frames s = Measure(1, [](int) {}, render);
                singleTimes.push_back(s.median);
                singleCpu.push_back(s.cpuMedian);
                singleWindowCpu.push_back(s.windowCpuMedian);
                const Frames b = Measure(1, [](int) {}, [&] { bare.points = flattening.Draw(reference, aa); });
                bareTimes.push_back(b.median);
                bareCpu.push_back(b.cpuMedian);
                bareWindowCpu.push_back(b.windowCpuMedian);
            }
            const Frames single = Summary(singleTimes, singleCpu, singleWindowCpu);
            bare.frames = Summary(bareTimes, bareCpu, bareWindowCpu);
            rig.canvas->SetDrawingBands(0);
            render();
            const Frames redraw = Measure(redraws, [&](int) { rig.canvas->update(); }, render);
            const int bands = FrameCounters.bands;
            const qint64 points = FrameCounters.points;

            // Pan steps: the shifted layer plus the strips that came in.
            rig.canvas->SetView(1.0f, centre);
            render();
            const Frames pan = Measure(kMoves,
                                       [&](int i) { rig.canvas->PanByPixels(Point2(i % 2 ? -37.0f : 41.0f, 23.0f)); },
                                       render);

            // Zoom steps about a point: the scaled last frame, then the
            // exact one, against the reference drawing that view.
            rig.canvas->SetView(1.0f, centre);
            render();
            std::vector<double> first;
            std::vector<double> exact;
            std::vector<double> firstCpu;
            std::vector<double> exactCpu;
            std::vector<double> firstWindowCpu;
            std::vector<double> exactWindowCpu;
            std::vector<double> ratios;
            for (int i = 0; i < kZooms; ++i)
            {
                const float factor = i < kZooms / 2 ? 1.1764705f : 0.85f;
                rig.canvas->ZoomAt(Point2(700, 400), factor);
                const Frames f = Measure(1, [](int) {}, render);
                if (!FrameCounters.scaled)
                    std::fprintf(stderr, "zoom step %d: the first frame was not the scaled one\n", i);
                const Frames e = Measure(1, [](int) {}, render);
                first.push_back(f.median);
                firstCpu.push_back(f.cpuMedian);
                firstWindowCpu.push_back(f.windowCpuMedian);
                exact.push_back(e.median);
                exactCpu.push_back(e.cpuMedian);
                exactWindowCpu.push_back(e.windowCpuMedian);
                const Reference b = MeasureReference(rig, reference, aa, zoomReferences);
                ratios.push_back(e.median / b.frames.median);
            }
            const Frames zoomFirst = Summary(first, firstCpu, firstWindowCpu);
            const Frames zoomExact = Summary(exact, exactCpu, exactWindowCpu);

            Row(name("canvas_redraw_direct").c_str(), what("full redraw, every shape asked and subdivided").c_str(),
                n, direct);
            Row(name("canvas_redraw_one").c_str(), what("full redraw, one painter").c_str(), n, single);
            Row(name("canvas_redraw").c_str(), what("full redraw").c_str(), n, redraw);
            std::printf("%s\t%s (count, not ms)\t%ld\t%d\t%ld\n", name("canvas_bands").c_str(),
                        what("parts of a full redraw, each its own painter").c_str(), n, bands,
                        BenchPeakKiB());
            std::printf("%s\t%s (count, not ms)\t%ld\t%lld\t%ld\n", name("canvas_points").c_str(),
                        what("points drawn in a full redraw").c_str(), n, static_cast<long long>(points),
                        BenchPeakKiB());
            Row(name("canvas_bare").c_str(), what("bare QPainter flattening the shapes itself").c_str(), n,
                bare.frames);
            std::printf("%s\t%s (count, not ms)\t%ld\t%lld\t%ld\n", name("canvas_bare_points").c_str(),
                        what("points the bare QPainter drew").c_str(), n, static_cast<long long>(bare.points),
                        BenchPeakKiB());
            RatioRow(name("canvas_points_ratio").c_str(), what("points drawn / the bare QPainter's").c_str(), n,
                     double(points) / double(std::max<qint64>(1, bare.points)));
            RatioRow(name("canvas_redraw_one_ratio").c_str(),
                     what("full redraw, one painter / bare QPainter").c_str(), n,
                     single.median / bare.frames.median);
            RatioRow(name("canvas_redraw_ratio").c_str(), what("full redraw in parts / bare QPainter").c_str(), n,
                     redraw.median / bare.frames.median);
            RatioRow(name("canvas_redraw_cpu_ratio").c_str(),
                     what("full redraw in parts / bare QPainter, processor time").c_str(), n,
                     redraw.cpuMedian / bare.frames.cpuMedian);
            RatioRow(name("canvas_direct_ratio").c_str(), what("old full redraw / bare QPainter").c_str(), n,
                     direct.median / bare.frames.median);
            Row(name("canvas_pan").c_str(), what("pan frame").c_str(), n, pan);
            Row(name("canvas_zoom_first").c_str(), what("zoom step, first (scaled) frame").c_str(), n, zoomFirst);
            Row(name("canvas_zoom_exact").c_str(), what("zoom step, exact frame").c_str(), n, zoomExact);
            RatioRow(name("canvas_zoom_ratio").c_str(), what("zoom exact frame / bare QPainter, median").c_str(), n,
                     Median(ratios));
        }
    }
    DestroyAppGlobals();
    return 0;
}
