// The design canvas with its tools in a window of its own, for the
// real-window tests: an empty document on a 400 x 400 mm bed, the canvas
// 1000 x 500 pixels at 2 pixels per millimetre, snapping and the grid off.
//
//   kw_canvas_harness <tool number>
//
// Once shown it prints, one per line: "window <X window id>", "canvas <x>
// <y> <width> <height>" (screen pixels), "view <m11> <m22> <dx> <dy>"
// (canvas pixels of a world point: x * m11 + dx, y * m22 + dy), "colour <r>
// <g> <b>" (the current layer's) and "ready". Ctrl+Z undoes; closing the
// standard input, or Ctrl+Q, ends it.

#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"

#include "support/WindowTesting.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace
{
// Hosts the canvas in a bare main window that stands in for the program's own: it registers itself
// both as the hooks through which tool, text edit and widget requests reach the canvas, and as the
// receiver of the program's events, which it turns into canvas calls. main sets up the global
// state first, shows the window, and tears that state down only once the window is gone.
class HarnessWindow : public QMainWindow, public MainWindowHooks
{
public:
    HarnessWindow()
    {
        setWindowTitle(QStringLiteral("Canvas harness"));
        SetMainWindowHooks(this);
        SetEventReceiver(this);
        canvas = new EditWindow;
        canvas->setFixedSize(1000, 500);
        // Without tracking, Qt delivers mouse moves only while a button is held, so hovering would
        // not reach the tools.
        canvas->setMouseTracking(true);
        canvas->setFocusPolicy(Qt::ClickFocus);
        canvas->setAttribute(Qt::WA_InputMethodEnabled);
        setCentralWidget(canvas);
        auto* undo = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Z")), this);
        connect(undo, &QShortcut::activated, this, [] { GetUndoStack()->Undo(); });
        auto* quit = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
        // Closing the last visible window ends app.exec(), so the shortcut still goes through the
        // clean-up in main.
        connect(quit, &QShortcut::activated, this, &QWidget::close);
    }
    ~HarnessWindow() override
    {
        // Runs before QMainWindow deletes the canvas it owns, so nothing is routed here while the
        // children go.
        SetEventReceiver(nullptr);
        SetMainWindowHooks(nullptr);
    }

    QWidget* WindowWidget() override { return this; }
    void SetTool(int number) override { canvas->SetTool(number); }
    void SetCanvasTextEditMode(bool on) override { canvas->SetTextEditMode(on); }
    QWidget* CentralWidget() override { return canvas; }

    bool event(QEvent* e) override
    {
        switch (int(e->type()))
        {
        case LaserEvent_Repaint:
            canvas->update();
            return true;
        case LaserEvent_ToolRefresh:
        case LaserEvent_SelectionChanged:
        case LaserEvent_SelectionEdited:
            canvas->NotifySelectionChanged();
            return true;
        // The running tool is cancelled before the repaint, since undo may have changed what it
        // was working on.
        case LaserEvent_UndoRedoDone:
            canvas->CancelTool();
            canvas->update();
            return true;
        case LaserEvent_ModifierKeysChanged:
            canvas->RefreshTool();
            return true;
        default:
            break;
        }
        // Program events without a case above count as handled: 1001 to 1099 stop here, while 1000
        // and 1100 go on to Qt.
        if (int(e->type()) > 1000 && int(e->type()) < 1100)
            return true;
        return QMainWindow::event(e);
    }

    void PrintPlaces()
    {
        const QPoint origin = canvas->mapToGlobal(QPoint(0, 0));
        std::printf("window %llu\n", static_cast<unsigned long long>(winId()));
        std::printf("canvas %d %d %d %d\n", origin.x(), origin.y(), canvas->width(), canvas->height());
        const QTransform& v = canvas->ViewTransform();
        std::printf("view %.6f %.6f %.6f %.6f\n", v.m11(), v.m22(), v.dx(), v.dy());
        const LayerRecord* record = GetCurrentLayerColor();
        // With no current layer record the line reads "colour 0 0 0".
        const QColor c = record ? record->color : QColor(Qt::black);
        std::printf("colour %d %d %d\nready\n", c.red(), c.green(), c.blue());
        // A piped stdout is block buffered; unflushed, "ready" would not reach a waiting test.
        std::fflush(stdout);
    }

    // Null until the constructor creates it, which is after the hooks are registered.
    EditWindow* canvas = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No argument gives tool 1; text that is not a number gives 0.
    const int tool = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;

    auto prefs = std::make_unique<AppPrefs>();
    prefs->GridSnapEnabled = false;
    prefs->ObjSnapEnabled = false;
    prefs->GridShade = 255;
    prefs->Antialiasing = false;
    prefs->RevertToSelectModeAfterShape = false;
    // Only the raw pointer is handed over; prefs keeps ownership and outlives the reset to nullptr
    // at the end.
    SetAppPrefs(prefs.get());
    GetAppGlobals().workspace.bedSize = Point2(400, 400);
    GetAppGlobals().workspace.workAreaSize = Point2(400, 400);
    InitLayerTables();
    SetCurrentLayerIndex(1);
    auto project = std::make_unique<Project>();
    SetCurrentProject(project.get());
    SelectionHolder selection;
    SetSelectionHolder(&selection);

    int result = 0;
    {
        // The inner block destroys the window while the project, selection and layer tables still
        // exist.
        HarnessWindow window;
        QuitWhenInputCloses(app, &window);
        window.show();
        window.canvas->SetView(1.6f, Point2(200, 200));
        window.canvas->SetTool(tool);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window,
                         [&]
                         {
                             // Screen positions are reliable only once the window system has shown
                             // the window, so this polls every 50 ms until then.
                             if (!window.windowHandle() || !window.windowHandle()->isExposed())
                                 return;
                             // Stopped first, so the places are printed once.
                             poll.stop();
                             window.PrintPlaces();
                         });
        poll.start(50);
        result = app.exec();
        // The tool is put away and the selection emptied while the canvas and project are still
        // alive.
        window.canvas->SetTool(0);
        selection.Clear();
    }
    DestroyUndoStack();
    SetSelectionHolder(nullptr);
    SetCurrentProject(nullptr);
    // Reset by hand, as leaving it to the end of main would free the project after the layer
    // tables.
    project.reset();
    FreeLayerTables();
    SetAppPrefs(nullptr);
    return result;
}
