// Editing a big selection in the program's window: an SVG of n paths is
// imported (not measured), then Select All from an empty selection, an
// arrow-key nudge on the canvas, a change of layer from the palette, Group,
// Ungroup, Delete, Undo and Redo, each on all n shapes selected. Each row is
// the longest the window was held from the command to its events' end (a
// timer every 5 ms on the window thread), with the machine's load.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "ImportWindowBench.h"
#include "WindowHoldBench.h"
#include "support/MainWindowFixture.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/document/DocumentController.h"
#include "app/canvas/EditWindow.h"
#include "app/layers/LayerList.h"
#include "app/window/MainWindowForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<SandboxedWindow> window;

void Expect(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "bench_bigedits: %s does not hold\n", what);
    std::abort();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return BenchMain(
        argc, argv,
        {"bench_bigedits",
         "eight edits of n selected imported paths, one after the other",
         {10000, 100000, 1000000},
         [](long n)
         {
             dir = std::make_unique<QTemporaryDir>();
             const QString path = dir->filePath(QStringLiteral("generated.svg"));
             WriteBenchSvgFile(path, n);
             window = MakeImportWindow();
             if (!window->window->documentController().ImportFile(path, Point2(200.0f, 150.0f), true, false))
                 std::abort();
             QFile::remove(path);
             QCoreApplication::processEvents();
             Expect(TopLevelCount() == n, "the import");
         },
         [](long n)
         {
             MainWindow& w = *window->window;
             Ui_MainWindow& ui = *w.ui;
             // Select All from nothing selected.
             w.selection.Clear();
             LaserEvent::Send(LaserEvent_SelectionChanged);
             QCoreApplication::processEvents();
             WindowHold hold = MeasureWindowHold([&] { ui.actionSelect_All->trigger(); });
             Expect(w.selection.Count() == n, "Select All");
             PrintHoldRow("bench_bigedits_selectall", "Select All", n, hold, BenchPeakKiB());

             const Point2 before = w.selection.At(0)->GetBounds().Center();
             hold = MeasureWindowHold(
                 [&]
                 {
                     QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                     QCoreApplication::sendEvent(ui.ewEdit, &press);
                     QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                     QCoreApplication::sendEvent(ui.ewEdit, &release);
                 });
             Expect(w.selection.At(0)->GetBounds().Center().x > before.x, "the nudge");
             PrintHoldRow("bench_bigedits_nudge", "arrow-key nudge", n, hold, BenchPeakKiB());

             hold = MeasureWindowHold([&] { w.layerList().AssignSelectionToLayer(5); });
             Expect(w.selection.At(n - 1)->layer == GetCutSetting(5, false), "the change of layer");
             PrintHoldRow("bench_bigedits_layer", "change of layer", n, hold, BenchPeakKiB());

             hold = MeasureWindowHold([&] { ui.actionGroup->trigger(); });
             Expect(TopLevelCount() == 1 && w.selection.Count() == 1, "Group");
             PrintHoldRow("bench_bigedits_group", "Group", n, hold, BenchPeakKiB());

             hold = MeasureWindowHold([&] { ui.actionUngroup->trigger(); });
             Expect(TopLevelCount() == n && w.selection.Count() == n, "Ungroup");
             PrintHoldRow("bench_bigedits_ungroup", "Ungroup", n, hold, BenchPeakKiB());

             hold = MeasureWindowHold([&] { ui.actionDelete->trigger(); });
             Expect(TopLevelCount() == 0, "Delete");
             PrintHoldRow("bench_bigedits_delete", "Delete", n, hold, BenchPeakKiB());

             hold = MeasureWindowHold([&] { ui.actionUndo->trigger(); });
             Expect(TopLevelCount() == n, "Undo");
             PrintHoldRow("bench_bigedits_undo", "Undo of the Delete", n, hold, BenchPeakKiB());

             hold = MeasureWindowHold([&] { ui.actionRedo->trigger(); });
             Expect(TopLevelCount() == 0, "Redo");
             PrintHoldRow("bench_bigedits_redo", "Redo of the Delete", n, hold, BenchPeakKiB());
             // The window and its document go as the program's end takes them.
             window.reset();
             dir.reset();
         }});
}
