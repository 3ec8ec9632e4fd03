// The window's read of a generated SVG of n filled and stroked paths (eight
// cubic pieces each, ten colours, about 390 bytes a path: 100,000 paths are
// 39 MB, 113,000 the 44 MB of the largest file asked for) as Import runs it:
// the translator on its worker, the progress dialog, the window thread going
// on with its events. A timer ticking every 5 ms measures the longest stall
// of the event loop meanwhile. What Import then does on this thread (the
// shape into the document as one undo group, ungrouped, its geometry shared)
// stalls the loop for as long as it takes: its own row,
// bench_fileread_insert. The main row's time holds both.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "widgets/FileCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
QString path;
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SvgBenchEnvironment environment;
    const int rc = BenchMain(
        argc, argv,
        {"bench_fileread",
         "Import's read of an SVG of n paths, on the worker",
         {1000, 10000, 100000, 113000},
         [](long n)
         {
             dir = std::make_unique<QTemporaryDir>();
             path = dir->filePath(QStringLiteral("generated.svg"));
             const QByteArray svg = GenerateBenchSvg(n, 8);
             QFile file(path);
             if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
                 std::abort();
             std::fprintf(stderr, "  file %.1f MB\n", svg.size() / 1e6);
         },
         [](long n)
         {
             QElapsedTimer sinceTick;
             qint64 longest = 0;
             QTimer ticker;
             ticker.setTimerType(Qt::PreciseTimer);
             QObject::connect(&ticker, &QTimer::timeout,
                              [&]
                              {
                                  longest = std::max(longest, sinceTick.nsecsElapsed());
                                  sinceTick.restart();
                              });
             sinceTick.start();
             ticker.start(5);
             Shape* shape = LoadFileAsShape(path, Point2(), false);
             if (!shape || shape->GetType() != ShapeType_Group)
                 std::abort();
             // The stall the return itself made counts too.
             longest = std::max(longest, sinceTick.nsecsElapsed());
             ticker.stop();
             std::fprintf(stderr, "  longest event-loop stall %.1f ms (timer every 5 ms)\n", longest / 1e6);
             std::printf("bench_fileread_stall\tlongest event-loop stall of the read\t%ld\t%.2f\t%ld\n", n,
                         longest / 1e6, BenchPeakKiB());

             auto* project = new Project();
             project->SetGeometrySharing(true);
             SetCurrentProject(project);
             // As DocumentController::InsertImportedShape does it.
             QElapsedTimer insertion;
             const double cpuStart = BenchThreadCpuMs();
             insertion.start();
             project->ShareNewGeometry(shape);
             const double shared = insertion.nsecsElapsed() / 1e6;
             UndoStack* stack = GetUndoStack();
             stack->BeginGroup();
             stack->Push(new UndoImportShape(shape, QStringLiteral("Import generated"), nullptr));
             const double added = insertion.nsecsElapsed() / 1e6;
             stack->Push(new UndoUngroupShapes({shape}, false));
             stack->SetGroupName(QStringLiteral("Import generated"));
             stack->EndGroup();
             const double inserted = insertion.nsecsElapsed() / 1e6;
             const double insertedCpu = BenchThreadCpuMs() - cpuStart;
             std::fprintf(stderr,
                          "  then on the window thread: insertion as one undo step %.1f ms, %.1f ms of CPU "
                          "(geometry shared %.1f, group added %.1f, ungrouped %.1f)\n",
                          inserted, insertedCpu, shared, added - shared, inserted - added);
             std::printf("bench_fileread_insert\tinsertion, one window-thread stall\t%ld\t%.2f\t%ld\n", n,
                         inserted, BenchPeakKiB());
             stack->Clear();
             SetCurrentProject(nullptr);
             delete project;
         }});
    dir.reset();
    return rc;
}
