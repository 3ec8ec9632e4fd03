// The window's read of a generated SVG of n filled and stroked paths (eight
// cubic pieces each, ten colours, about 440 bytes a path: 100,000 paths are
// 44 MB) as Import runs it: the translator on its worker, the progress
// dialog, the window thread going on with its events. A timer ticking every
// 5 ms measures the longest stall of the event loop meanwhile. What Import
// then does on this thread (the shape into the document as one undo group,
// ungrouped, its geometry shared) is timed on its own line; the row's time
// holds both.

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
         {1000, 10000, 100000},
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
         [](long)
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

             QElapsedTimer insertion;
             insertion.start();
             auto* project = new Project();
             project->SetGeometrySharing(true);
             SetCurrentProject(project);
             UndoStack* stack = GetUndoStack();
             stack->BeginGroup();
             stack->Push(new UndoImportShape(shape, QStringLiteral("Import generated"), nullptr));
             stack->Push(new UndoUngroupShapes({shape}, false));
             stack->SetGroupName(QStringLiteral("Import generated"));
             stack->EndGroup();
             project->ShareAllGeometry();
             std::fprintf(stderr, "  then on the window thread: insertion as one undo step %.1f ms\n",
                          insertion.nsecsElapsed() / 1e6);
             stack->Clear();
             SetCurrentProject(nullptr);
             delete project;
         }});
    dir.reset();
    return rc;
}
