// A canvas frame of n large crossing, overlapping paths at 1920 x 1080: the
// SVG bench_fileread writes (eight cubic pieces each, ten colours) imported
// as a design, on fill layers, in the fill preview and, for comparison, as
// outlines. The canvas is shown, so that such a frame is drawn off the
// window's thread: its time from the request to the finished picture, and
// the longest hold of the window's thread meanwhile (a timer ticks every
// 5 ms on it). Beside it, the same frame drawn at once (one painter, and in
// parts on all cores), and the reference: a bare QPainter filling and
// outlining the same paths (Qt flattening the curves) into an image of the
// same size, on one thread and on the same number of bands, each thread a
// painter and a copy of the paths of its own, Qt's fills taking no more
// memory at once than the canvas's parts may. Processor time of all
// threads and of the window's thread is printed with each.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "WindowHoldBench.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "support/CanvasFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
double ProcessCpuNowMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timing
{
    double ms = 0.0;
    double cpuMs = 0.0;
    double windowCpuMs = 0.0;
};

template <typename F> Timing Time(const F& work)
{
    Timing t;
    QElapsedTimer clock;
    const double cpu = ProcessCpuNowMs();
    const double window = WindowThreadCpuMs();
    clock.start();
    work();
    t.ms = double(clock.nsecsElapsed()) / 1e6;
    t.cpuMs = ProcessCpuNowMs() - cpu;
    t.windowCpuMs = WindowThreadCpuMs() - window;
    return t;
}

// One layer's paths in widget pixels, and its colour.
struct ReferenceLayer
{
    QColor colour;
    QPainterPath path;
};

// The document's paths through the view, by layer in ascending index.
std::vector<ReferenceLayer> ReferencePaths(const QTransform& view)
{
    std::map<int, ReferenceLayer> byIndex;
    for (Shape* s = GetCurrentProject()->FirstShape(); s; s = static_cast<Shape*>(s->next))
    {
        const PathShape* path = s->GetPath();
        if (!path || !s->layer)
            continue;
        ReferenceLayer& layer = byIndex[s->layer->layer->index];
        layer.colour = s->layer->layer->color;
        const QTransform t = s->transform.ToQTransform() * view;
        qint32 previous = -1;
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            const PathVertex& a = path->Vertex(prim.start);
            const PathVertex& b = path->Vertex(prim.end);
            if (prim.start != previous)
                layer.path.moveTo(t.map(a.Pos().ToQPointF()));
            if (prim.IsBezier())
                layer.path.cubicTo(t.map(a.OutHandle().ToQPointF()), t.map(b.InHandle().ToQPointF()),
                                   t.map(b.Pos().ToQPointF()));
            else
                layer.path.lineTo(t.map(b.Pos().ToQPointF()));
            previous = prim.end;
        }
    }
    std::vector<ReferenceLayer> out;
    for (auto& entry : byIndex)
        out.push_back(std::move(entry.second));
    return out;
}

// What Qt's fills on the bands may take at once, as the canvas allows its
// parts: about 600 bytes an element, 2 GiB in all.
struct FillMemory
{
    std::mutex lock;
    std::condition_variable done;
    size_t bytes = 0;

    void Take(size_t cost)
    {
        std::unique_lock<std::mutex> guard(lock);
        done.wait(guard, [&] { return bytes == 0 || bytes + cost <= (size_t(2) << 30); });
        bytes += cost;
    }
    void Give(size_t cost)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            bytes -= cost;
        }
        done.notify_all();
    }
};

// The layers filled (when `filled`) and outlined by one painter clipped to
// `clip` (none when empty).
void DrawReference(QImage& target, const std::vector<ReferenceLayer>& layers, bool filled, const QRect& clip,
                   FillMemory* memory = nullptr)
{
    QImage view(target.bits(), target.width(), target.height(), target.bytesPerLine(), target.format());
    QPainter painter(&view);
    if (!clip.isEmpty())
        painter.setClipRect(clip);
    for (const ReferenceLayer& layer : layers)
    {
        if (filled)
        {
            const size_t cost = size_t(layer.path.elementCount()) * 600;
            if (memory)
                memory->Take(cost);
            painter.fillPath(layer.path, layer.colour);
            if (memory)
                memory->Give(cost);
        }
        painter.setPen(QPen(layer.colour, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(layer.path);
    }
}

std::vector<QRect> Bands(int count, QSize size)
{
    std::vector<QRect> out;
    for (int k = 0; k < count; ++k)
    {
        const int top = size.height() * k / count;
        const int bottom = size.height() * (k + 1) / count;
        out.emplace_back(0, top, size.width(), bottom - top);
    }
    return out;
}

void Row(const std::string& name, const std::string& what, long n, double ms)
{
    std::printf("%s\t%s\t%ld\t%.2f\t%ld\n", name.c_str(), what.c_str(), n, ms, BenchPeakKiB());
    std::fflush(stdout);
}

void TimedRows(const std::string& name, const std::string& what, long n, const Timing& t, const QByteArray& load)
{
    Row(name, what + " (" + load.toStdString() + ")", n, t.ms);
    Row(name + "_cpu", what + ", processor time of all threads", n, t.cpuMs);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0)
    {
        std::printf("500\n2500\n10000\n40000\n");
        return 0;
    }
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || n <= 0)
    {
        std::fprintf(stderr, "usage: %s --sizes | <paths>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const int repeats = n >= 40000 ? 1 : 3;
    {
        CanvasRig rig(QSize(1920, 1080), Point2(500, 500));
        InitLayerTables();
        {
            const QByteArray svg = GenerateBenchSvg(n, 8);
            SVGTranslator reader;
            reader.quiet = true;
            Shape* root = reader.Import(svg.constData(), svg.size());
            if (!root || root->GetType() != ShapeType_Group)
                std::abort();
            rig.document.project->AppendShape(root, true);
            const QList<Shape*> children = static_cast<GroupShape*>(root)->TakeChildrenInPlace();
            rig.document.project->RemoveShape(root, true);
            if (children.size() != n)
                std::abort();
            for (Shape* s : children)
                rig.document.project->AppendShape(s, true);
        }
        // The imported colours' layers set to fill, as a user previews them.
        for (Shape* s = rig.document.project->FirstShape(); s; s = static_cast<Shape*>(s->next))
            if (s->layer)
                s->layer->SubLayers().first().type = CutType_Fill;
        Rect2 all = rig.document.project->FirstShape()->GetBounds();
        for (Shape* s = rig.document.project->FirstShape(); s; s = static_cast<Shape*>(s->next))
            all.Unite(s->GetBounds());
        rig.canvas->ZoomToRect(Point2(all.x, all.y), Point2(all.x + all.width, all.y + all.height));
        ShowExposed(rig.host.window);
        QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);

        for (bool filled : {true, false})
        {
            rig.prefs.FilledView = filled;
            const std::string tag = filled ? "" : "_outline";
            const std::string look = filled ? "fill preview" : "outlines";

            // Off the window's thread, as the shown canvas draws it.
            rig.canvas->SetBackgroundFrames(0);
            rig.canvas->SetDrawingBands(0);
            WindowHold worst;
            std::vector<double> frames;
            std::vector<double> cpu;
            std::vector<double> windowCpu;
            int bands = 0;
            qint64 points = 0;
            for (int i = 0; i < repeats + 1; ++i)
            {
                const double cpuStart = ProcessCpuNowMs();
                const WindowHold hold = MeasureWindowHold(
                    [&] { rig.canvas->update(); },
                    [&] { return !rig.canvas->FrameInBackground() && rig.canvas->ShowsCurrentFrame(); }, 20);
                const double cpuMs = ProcessCpuNowMs() - cpuStart;
                if (!rig.canvas->ShowsCurrentFrame() || FrameCounters.points == 0)
                    std::abort();
                bands = FrameCounters.bands;
                points = FrameCounters.points;
                // The first look flattens the outlines it keeps.
                if (i == 0)
                    continue;
                frames.push_back(hold.finishedMs);
                cpu.push_back(cpuMs);
                windowCpu.push_back(hold.cpuMs);
                if (hold.longestMs > worst.longestMs)
                    worst = hold;
                std::fprintf(stderr, "  %s frame %d: %.1f ms, held at most %.1f ms, %.1f ms of the window's CPU, %s\n",
                             look.c_str(), i, hold.finishedMs, hold.longestMs, hold.cpuMs,
                             LoadText(hold.load).constData());
            }
            std::sort(frames.begin(), frames.end());
            std::sort(cpu.begin(), cpu.end());
            std::sort(windowCpu.begin(), windowCpu.end());
            const QByteArray load = LoadText(MachineLoad());
            Row("overlapframe" + tag, look + ", frame off the window's thread, median (" + load.toStdString() + ")",
                n, frames[frames.size() / 2]);
            Row("overlapframe" + tag + "_cpu", look + ", its processor time, all threads", n, cpu[cpu.size() / 2]);
            Row("overlapframe" + tag + "_window_cpu", look + ", its processor time on the window's thread", n,
                windowCpu[windowCpu.size() / 2]);
            Row("overlapframe" + tag + "_hold",
                look + ", longest hold of the window's thread during the frames (" +
                    LoadText(worst.load).toStdString() + ")",
                n, worst.longestMs);
            std::printf("overlapframe%s_bands\t%s, parts drawn side by side (count, not ms)\t%ld\t%d\t%ld\n",
                        tag.c_str(), look.c_str(), n, bands, BenchPeakKiB());
            std::printf("overlapframe%s_points\t%s, points walked (count, not ms)\t%ld\t%lld\t%ld\n", tag.c_str(),
                        look.c_str(), n, static_cast<long long>(points), BenchPeakKiB());

            // The same frame at once: with one painter, and in parts.
            rig.canvas->SetBackgroundFrames(-1);
            rig.canvas->SetDrawingBands(1);
            rig.canvas->update();
            const Timing one = Time([&] { rig.canvas->render(&target); });
            rig.canvas->SetDrawingBands(0);
            rig.canvas->update();
            rig.canvas->render(&target);
            rig.canvas->update();
            const Timing parts = Time([&] { rig.canvas->render(&target); });

            // The reference, one thread and on as many bands.
            const std::vector<ReferenceLayer> layers = ReferencePaths(rig.canvas->ViewTransform());
            QImage reference(1920, 1080, QImage::Format_ARGB32_Premultiplied);
            reference.fill(Qt::white);
            const Timing bare = Time([&] { DrawReference(reference, layers, filled, QRect()); });
            std::vector<std::vector<ReferenceLayer>> copies;
            for (int k = 0; k < bands; ++k)
            {
                copies.push_back(layers);
                // Each its own: a painter fills a path's caches as it draws.
                for (ReferenceLayer& layer : copies.back())
                    layer.path.setElementPositionAt(0, layer.path.elementAt(0).x, layer.path.elementAt(0).y);
            }
            const std::vector<QRect> rects = Bands(bands, reference.size());
            const Timing bareBands = Time(
                [&]
                {
                    FillMemory memory;
                    std::vector<std::thread> threads;
                    for (int k = 0; k < bands; ++k)
                        threads.emplace_back(
                            [&, k] { DrawReference(reference, copies[size_t(k)], filled, rects[size_t(k)], &memory); });
                    for (std::thread& t : threads)
                        t.join();
                });

            TimedRows("overlapframe" + tag + "_one", look + ", the frame at once, one painter", n, one, load);
            TimedRows("overlapframe" + tag + "_parts", look + ", the frame at once, in parts (its hold)", n, parts, load);
            TimedRows("overlapframe" + tag + "_bare", look + ", bare QPainter, one thread", n, bare, load);
            TimedRows("overlapframe" + tag + "_bare_bands", look + ", bare QPainter, as many bands", n, bareBands, load);
            std::printf("overlapframe%s_one_ratio\t%s, one painter / bare QPainter one thread (ratio, not ms)\t%ld\t%.3f\t%ld\n",
                        tag.c_str(), look.c_str(), n, one.ms / bare.ms, BenchPeakKiB());
            std::printf("overlapframe%s_ratio\t%s, frame off the window's thread / bare QPainter on as many bands "
                        "(ratio, not ms)\t%ld\t%.3f\t%ld\n",
                        tag.c_str(), look.c_str(), n, frames[frames.size() / 2] / bareBands.ms, BenchPeakKiB());
            std::fflush(stdout);
        }
    }
    DestroyAppGlobals();
    return 0;
}
