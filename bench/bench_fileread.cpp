// Import of a generated SVG of n filled and stroked paths (eight cubic
// pieces each, ten colours, about 390 bytes a path: 100,000 paths are 39 MB,
// 1,000,000 are 390 MB) in the program's window, as the user's Import runs
// it: the translator on its worker, the window thread going on with its
// events, then the shapes put in as one undo step, ungrouped and selected.
// The main row is the whole import, from the first byte to the finished
// undo step. A timer ticking every 5 ms on the window thread measures its
// longest stall from the first byte to the finished step, the read and the
// insertion's parts alike (bench_fileread_stall), and the hold from its last
// tick to the finished step (bench_fileread_insert): the insertion's last
// part. Then Undo of the import (bench_fileread_undo). rsvg-convert reads the same file and draws it at
// 20 x 20 pixels in the same run, for reference. Above the reader's cap on
// the shapes of one import the import keeps that many and says so in a box,
// which the run answers.

#include "BenchBoxes.h"
#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "ImportWindowBench.h"
#include "WindowHoldBench.h"
#include "support/MainWindowFixture.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/document/DocumentController.h"
#include "app/window/MainWindowForm.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
QString path;
std::unique_ptr<SandboxedWindow> window;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchBoxes boxes;
    long size = 0;
    // What one import makes at most.
    const long cap = long(SVGTranslator().maxShapes);
    const int rc = BenchMain(
        argc, argv,
        {"bench_fileread",
         "Import of an SVG of n paths, first byte to undo step",
         {1000, 10000, 100000, 1000000},
         [&size](long n)
         {
             size = n;
             dir = std::make_unique<QTemporaryDir>();
             path = dir->filePath(QStringLiteral("generated.svg"));
             std::fprintf(stderr, "  file %.1f MB\n", WriteBenchSvgFile(path, n) / 1e6);
             PrintRsvg(RunRsvg(path));
             window = MakeImportWindow();
         },
         [&boxes, cap](long n)
         {
             QElapsedTimer clock;
             clock.start();
             qint64 lastTick = 0;
             qint64 longest = 0;
             QTimer ticker;
             ticker.setTimerType(Qt::PreciseTimer);
             QObject::connect(&ticker, &QTimer::timeout,
                              [&]
                              {
                                  const qint64 now = clock.nsecsElapsed();
                                  longest = std::max(longest, now - lastTick);
                                  lastTick = now;
                              });
             ticker.start(5);
             const double cpuStart = ProcessCpuMs();
             const bool imported =
                 window->window->documentController().ImportFile(path, Point2(200.0f, 150.0f), true, false);
             const qint64 end = clock.nsecsElapsed();
             ticker.stop();
             const double cpu = ProcessCpuMs() - cpuStart;
             // Above the cap, the box that says so; none below it.
             const long kept = std::min(n, cap);
             if (!imported || TopLevelCount() != kept || GetUndoStack()->GetUndoNames().size() != 1 ||
                 boxes.count != (n > cap ? 1 : 0))
                 std::abort();
             const double hold = (end - lastTick) / 1e6;
             const double stall = std::max(longest / 1e6, hold);
             std::fprintf(stderr, "  %.1f ms of CPU, all threads\n", cpu);
             std::fprintf(stderr,
                          "  longest event-loop stall, first byte to undo step %.1f ms; the insertion's last part "
                          "held the window %.1f ms (timer every 5 ms)\n",
                          stall, hold);
             const QByteArray load = LoadText(MachineLoad());
             std::printf("bench_fileread_stall\tlongest stall, first byte to undo step (%s)\t%ld\t%.2f\t%ld\n",
                         load.constData(), n, stall, BenchPeakKiB());
             std::printf("bench_fileread_insert\tinsertion's last part, one hold (%s)\t%ld\t%.2f\t%ld\n",
                         load.constData(), n, hold, BenchPeakKiB());
         }});
    if (rc != 0 || !window)
        return rc;

    // Events the step left for later (the window stays hidden: no frame is drawn).
    QElapsedTimer later;
    later.start();
    QCoreApplication::processEvents();
    std::fprintf(stderr, "  events after the step %.1f ms\n", later.nsecsElapsed() / 1e6);

    QElapsedTimer undo;
    const double cpuStart = BenchThreadCpuMs();
    undo.start();
    window->window->ui->actionUndo->trigger();
    const double undoMs = undo.nsecsElapsed() / 1e6;
    const double undoCpu = BenchThreadCpuMs() - cpuStart;
    if (TopLevelCount() != 0)
        std::abort();
    std::fprintf(stderr, "  Undo %.1f ms, %.1f ms on this thread's CPU\n", undoMs, undoCpu);
    std::printf("bench_fileread_undo\tUndo of the import\t%ld\t%.2f\t%ld\n", size, undoMs, BenchPeakKiB());
    later.restart();
    QCoreApplication::processEvents();
    std::fprintf(stderr, "  events after the Undo %.1f ms\n", later.nsecsElapsed() / 1e6);
    window.reset();
    dir.reset();
    return 0;
}
