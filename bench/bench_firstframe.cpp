// The first frame of a shown canvas at 1920 x 1080 after a document of n
// small boxes arrived, as after Open: the canvas has drawn none of them and
// kept no outline. The row is the time from the request to the finished
// picture; beside it the longest hold of the window's thread meanwhile (a
// timer ticks every 5 ms on it), which bounds how long a click waits, and
// the same first frame drawn at once on a hidden canvas, holding the
// window for all of it.

#include "BenchSupport.h"
#include "WindowHoldBench.h"

#include "CoreGui/document/RectShape.h"
#include "support/CanvasFixtures.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
void AddBoxes(DocumentFixture& document, CutSetting* layer, long n)
{
    for (long i = 0; i < n; ++i)
    {
        auto* rect = new RectShape;
        rect->HalfWidth = 0.75f;
        rect->HalfHeight = 0.5f;
        rect->layer = layer;
        rect->SetTransform(XForm::FromTranslation(
            Point2(float(5 + i % 290), float(5 + (i / 290) % 190) + float(i / (290 * 190)) * 0.25f)));
        document.Add(rect);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0)
    {
        std::printf("10000\n100000\n1000000\n");
        return 0;
    }
    char* end = nullptr;
    const long n = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || n <= 0)
    {
        std::fprintf(stderr, "usage: %s --sizes | <boxes>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    {
        CanvasRig rig(QSize(1920, 1080), Point2(300, 200));
        auto red = MakeLayer(QColor(255, 0, 0), 0);
        ShowExposed(rig.host.window);

        // Off the window's thread: a document new to the canvas.
        WindowHold hold;
        {
            auto document = std::make_unique<DocumentFixture>();
            AddBoxes(*document, red.get(), n);
            hold = MeasureWindowHold(
                [&] { rig.canvas->update(); },
                [&] { return !rig.canvas->FrameInBackground() && rig.canvas->ShowsCurrentFrame(); }, 20);
            if (!rig.canvas->ShowsCurrentFrame() || FrameCounters.shapes < n / 2)
                std::abort();
            std::fprintf(stderr, "  %lld shapes drawn in %d parts\n", static_cast<long long>(FrameCounters.shapes),
                         FrameCounters.bands);
        }
        const QByteArray load = LoadText(hold.load);
        std::printf("firstframe\tfirst frame of n boxes, shown canvas, to the finished picture (%s)\t%ld\t%.2f\t%ld\n",
                    load.constData(), n, hold.finishedMs, BenchPeakKiB());
        std::printf("firstframe_hold\tfirst frame of n boxes, longest hold of the window's thread (%s)\t%ld\t%.2f\t%ld\n",
                    load.constData(), n, hold.longestMs, BenchPeakKiB());
        std::printf("firstframe_window_cpu\tfirst frame of n boxes, processor time of the window's thread\t%ld\t%.2f\t%ld\n",
                    n, hold.cpuMs, BenchPeakKiB());
        std::fflush(stdout);

        // At once, hidden: the whole frame on the window's thread.
        rig.host.window.hide();
        {
            auto document = std::make_unique<DocumentFixture>();
            AddBoxes(*document, red.get(), n);
            QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
            rig.canvas->update();
            QElapsedTimer clock;
            clock.start();
            rig.canvas->render(&target);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            std::printf("firstframe_at_once\tfirst frame of n boxes drawn at once, its hold (%s)\t%ld\t%.2f\t%ld\n",
                        LoadText(MachineLoad()).constData(), n, ms, BenchPeakKiB());
        }
    }
    DestroyAppGlobals();
    return 0;
}
