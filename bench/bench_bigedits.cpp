// Editing a big selection in the program's window: an SVG of n paths is
// imported (not measured), then Select All from an empty selection, an
// arrow-key nudge on the canvas, a change of layer from the palette, Group,
// Ungroup, Delete, Undo and Redo, each on all n shapes selected. Each row is
// the longest the window was held from the command to its events' end (a
// timer every 5 ms on the window thread), with the machine's load.
//
// Built as bench_bigarrange, the same import is then arranged instead: every
// align, distribute, same-size and move-together action and Break Apart on
// all n shapes, each followed by its Undo, so that each works on the import
// as it was read; Break Apart's Redo too (each path has nine pieces: a
// million paths become nine million, some 8 GiB).

#include "BenchBoxes.h"
#include "BenchSupport.h"
#include "SvgBenchSupport.h"
#include "ImportWindowBench.h"
#include "WindowHoldBench.h"
#include "support/MainWindowFixture.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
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

void Prepare(long n)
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
}

#ifdef KW_BENCH_ARRANGE
void ArrangeRows(long n)
{
    MainWindow& w = *window->window;
    Ui_MainWindow& ui = *w.ui;
    Expect(w.selection.Count() == n, "the imported selection");
    struct Action
    {
        const char* name;
        const char* what;
        QAction* action;
        const char* undoName;
    };
    const Action actions[] = {
        {"bench_bigarrange_left", "Align lefts", ui.actionAlign_Left, "Align lefts"},
        {"bench_bigarrange_right", "Align rights", ui.actionAlign_Right, "Align rights"},
        {"bench_bigarrange_top", "Align tops", ui.actionAlign_Top, "Align tops"},
        {"bench_bigarrange_bottom", "Align bottoms", ui.actionAlign_Bottom, "Align bottoms"},
        {"bench_bigarrange_vcentre", "Align vertical centers", ui.actionAlign_Vertical_Centers,
         "Align vertical centers"},
        {"bench_bigarrange_hcentre", "Align horizontal centers", ui.actionAlign_Horizontal_Centers,
         "Align horizontal centers"},
        {"bench_bigarrange_centres", "Align centers", ui.actionAlign_Centers, "Align centers"},
        // Distributing records one step: its name is the step's own.
        {"bench_bigarrange_hspread", "Distribute horizontal centers", ui.actionDistribute_Horizontal_Centered,
         "Set selection positions"},
        {"bench_bigarrange_hspaced", "Distribute horizontal spaced", ui.actionDistribute_Horizontal_Spaced,
         "Set selection positions"},
        {"bench_bigarrange_vspread", "Distribute vertical centers", ui.actionDistribute_Vertical_Centered,
         "Set selection positions"},
        {"bench_bigarrange_vspaced", "Distribute vertical spaced", ui.actionDistribute_Vertical_Spaced,
         "Set selection positions"},
        {"bench_bigarrange_width", "Make same width", ui.actionMake_same_width, "Make same width"},
        {"bench_bigarrange_height", "Make same height", ui.actionMake_same_height, "Make same height"},
        {"bench_bigarrange_htogether", "Move together horizontally", ui.actionMove_H_Together,
         "Move together horizontally"},
        {"bench_bigarrange_vtogether", "Move together vertically", ui.actionMove_V_Together,
         "Move together vertically"},
        {"bench_bigarrange_breakapart", "Break apart", ui.actionBreak_apart, "Break apart"},
    };
    UndoStack* stack = GetUndoStack();
    for (const Action& a : actions)
    {
        Expect(a.action->isEnabled(), a.what);
        // Until the boxes a resize leaves to work out are known.
        const auto settled = [] { return !ShapeBoundsCatchUp::AnyPending(); };
        WindowHold hold = MeasureWindowHold([&] { a.action->trigger(); }, settled);
        Expect(stack->GetUndoName() == QLatin1String(a.undoName), a.what);
        PrintHoldRow(a.name, a.what, n, hold, BenchPeakKiB());
        const QByteArray undoName = QByteArray(a.name) + "_undo";
        const QByteArray undoWhat = QByteArray("Undo of ") + a.what;
        hold = MeasureWindowHold([&] { ui.actionUndo->trigger(); }, settled);
        // Packing a million shapes edge to edge moves some of them so far that
        // a float no longer holds their old place to the millimetre: the undo
        // is told by the history and the selection.
        Expect(w.selection.Count() == n && stack->GetRedoName() == QLatin1String(a.undoName),
               undoWhat.constData());
        PrintHoldRow(undoName.constData(), undoWhat.constData(), n, hold, BenchPeakKiB());
        if (a.action != ui.actionBreak_apart)
            continue;
        // Its Redo puts the nine pieces of each path back.
        hold = MeasureWindowHold([&] { ui.actionRedo->trigger(); }, settled);
        Expect(w.selection.Count() == 9 * n && stack->GetUndoName() == QLatin1String(a.undoName),
               "Redo of Break apart");
        PrintHoldRow("bench_bigarrange_breakapart_redo", "Redo of Break apart", n, hold, BenchPeakKiB());
        ui.actionUndo->trigger();
    }
}
#else
void EditRows(long n)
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
}

#endif
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchBoxes boxes;
    return BenchMain(
        argc, argv,
#ifdef KW_BENCH_ARRANGE
        {"bench_bigarrange",
         "the arrange actions on n selected imported paths, each undone",
         {10000, 100000, 1000000},
         Prepare,
         [](long n)
         {
             ArrangeRows(n);
#else
        {"bench_bigedits",
         "eight edits of n selected imported paths, one after the other",
         {10000, 100000, 1000000},
         Prepare,
         [](long n)
         {
             EditRows(n);
#endif
             // The window and its document go as the program's end takes them.
             window.reset();
             dir.reset();
         }});
}
