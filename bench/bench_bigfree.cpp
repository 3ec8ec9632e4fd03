// Shapes that no step can reach again, in the program's window: after an
// import of an SVG of n paths (not measured) is undone, the first edit
// clears the redo step that holds the n shapes; New replaces a document of
// n imported shapes; Close (what Open and Quit do first) closes one, and
// closes one whose history holds the Delete of n imported shapes. Each
// row is the longest the window was held, from the command until every
// freed shape is gone and a while after (a timer every 5 ms on the window
// thread), with the machine's load; stderr tells when the last was freed.

#include "BenchBoxes.h"
#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "ImportWindowBench.h"
#include "WindowHoldBench.h"
#include "support/MainWindowFixture.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/document/DocumentController.h"
#include "app/window/MainWindowForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
QString path;
std::unique_ptr<SandboxedWindow> window;

void Import(long n)
{
    if (!window->window->documentController().ImportFile(path, Point2(200.0f, 150.0f), true, false) ||
        TopLevelCount() != n)
        std::abort();
    QCoreApplication::processEvents();
}

// The shapes of the document before the import: what is left once the
// freed ones are gone.
qint32 baseline = 0;
bool AllFreed()
{
    return Shape::LiveShapeCount() <= baseline;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchBoxes boxes;
    return BenchMain(
        argc, argv,
        {"bench_bigfree",
         "freeing n imported shapes: cleared redo, New, Close, cleared history",
         {10000, 100000, 1000000},
         [](long n)
         {
             dir = std::make_unique<QTemporaryDir>();
             path = dir->filePath(QStringLiteral("generated.svg"));
             WriteBenchSvgFile(path, n);
             window = MakeImportWindow();
         },
         [](long n)
         {
             MainWindow& w = *window->window;
             baseline = Shape::LiveShapeCount();
             Import(n);
             w.ui->actionUndo->trigger();
             QCoreApplication::processEvents();
             if (TopLevelCount() != 0 || !GetUndoStack()->CanRedo())
                 std::abort();
             WindowHold hold = MeasureWindowHold(
                 [] { GetUndoStack()->Push(new UndoChangeSelection(QList<Shape*>())); }, AllFreed);
             if (GetUndoStack()->CanRedo())
                 std::abort();
             PrintHoldRow("bench_bigfree_redo", "first edit after undoing the import", n, hold, BenchPeakKiB());
             std::fprintf(stderr, "  the %ld shapes freed at %.1f ms\n", n, hold.finishedMs);

             Import(n);
             GetCurrentProject()->modified = false;
             hold = MeasureWindowHold([&] { w.ui->action_New->trigger(); }, AllFreed);
             if (TopLevelCount() != 0)
                 std::abort();
             PrintHoldRow("bench_bigfree_new", "New of a document of n imported shapes", n, hold, BenchPeakKiB());
             std::fprintf(stderr, "  the %ld shapes freed at %.1f ms\n", n, hold.finishedMs);

             Import(n);
             GetCurrentProject()->modified = false;
             hold = MeasureWindowHold(
                 [&]
                 {
                     if (!w.documentController().CloseProject())
                         std::abort();
                 },
                 AllFreed);
             PrintHoldRow("bench_bigfree_close", "Close of a document of n imported shapes", n, hold,
                          BenchPeakKiB());
             std::fprintf(stderr, "  the %ld shapes freed at %.1f ms\n", n, hold.finishedMs);

             // The history has no length limit: a step that holds shapes
             // leaves it when the history is cleared, as Close does.
             w.documentController().NewProject();
             QCoreApplication::processEvents();
             Import(n);
             w.ui->actionDelete->trigger();
             QCoreApplication::processEvents();
             if (TopLevelCount() != 0)
                 std::abort();
             GetCurrentProject()->modified = false;
             hold = MeasureWindowHold(
                 [&]
                 {
                     if (!w.documentController().CloseProject())
                         std::abort();
                 },
                 AllFreed);
             PrintHoldRow("bench_bigfree_history", "Close with the Delete of n imported shapes in the history", n,
                          hold, BenchPeakKiB());
             std::fprintf(stderr, "  the %ld shapes freed at %.1f ms\n", n, hold.finishedMs);
             w.documentController().NewProject();
             window.reset();
             dir.reset();
         }});
}
