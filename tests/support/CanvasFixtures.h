#pragma once

// The design canvas on its own: a window registered as MainWindowHooks that
// records what the canvas asks of it, a canvas of a known size on a known
// bed, a document with a selection and undo stack, and tools that record
// every call into one shared log.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/LayerHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/ToolFactory.h"
#include "app/canvas/tools/UITool.h"
#include "support/DocumentFixture.h"

#include <QImage>
#include <QKeyEvent>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>

// A closed path of `nodes` cubics around `centre`, its radius varying at
// random between 0.6 and 1 of `radius`; each handle is `handle` times the
// radius long.
inline PathShape* RandomCurvedPath(QRandomGenerator& random, const Point2& centre, float radius, CutSetting* layer,
                                   int nodes, float handle)
{
    auto* path = new PathShape;
    path->layer = layer;
    for (int i = 0; i < nodes; ++i)
    {
        const double a = 2.0 * M_PI * i / nodes;
        const float r = radius * float(0.6 + 0.4 * random.generateDouble());
        const Point2 p = centre + Point2(float(r * std::cos(a)), float(r * std::sin(a)));
        const Point2 t(float(-std::sin(a)) * radius * handle, float(std::cos(a)) * radius * handle);
        path->verts.Append(PathVertex(p, p + t, p - t));
    }
    for (qint32 i = 0; i < nodes; ++i)
        path->prims.Append(PathPrim(PrimType_Bezier, i, (i + 1) % nodes));
    return path;
}

// Every call a RecordingTool gets, as "<number>:<call>" lines, across tool
// switches.
struct ToolLog
{
    QStringList calls;
    int alive = 0;     // recording tools not yet destroyed
    int destroyed = 0; // recording tools destroyed
    // What the next tools answer and do.
    bool busy = false;
    bool cancelResult = false;
    bool keyPressResult = false;
    bool inputTextResult = false;
    bool statusText = false;
    bool statusReplace = false;
    QString status;
    bool requestRepaint = false; // set the repaint request on every move
    // Run at the end of MouseRelease (the tool may be replaced meanwhile).
    std::function<void()> onRelease;

    void Clear() { *this = ToolLog(); }
    QStringList Matching(const QString& prefix) const { return calls.filter(prefix); }
};

inline ToolLog& TheToolLog()
{
    static ToolLog log;
    return log;
}

class RecordingTool : public UITool
{
public:
    RecordingTool(EditWindow* owner, int toolNumber) : UITool(owner), number(toolNumber)
    {
        ++TheToolLog().alive;
    }
    ~RecordingTool() override
    {
        --TheToolLog().alive;
        ++TheToolLog().destroyed;
    }

    void Note(const QString& call)
    {
        TheToolLog().calls.append(QStringLiteral("%1:%2").arg(number).arg(call));
    }
    static QString P(const Point2& p)
    {
        return QStringLiteral("%1,%2").arg(double(p.x), 0, 'f', 2).arg(double(p.y), 0, 'f', 2);
    }

    void MousePress(const Point2& pt) override { Note(QStringLiteral("press ") + P(pt)); }
    void Refresh() override { Note(QStringLiteral("refresh")); }
    void MouseMove(const Point2& pt) override
    {
        Note(QStringLiteral("move ") + P(pt));
        repaintRequest = TheToolLog().requestRepaint;
    }
    void MouseRelease(const Point2& pt) override
    {
        Note(QStringLiteral("release ") + P(pt));
        if (TheToolLog().onRelease)
            TheToolLog().onRelease();
        // Touches the tool after the handler ran: freed memory fails here.
        releases += 1;
        Note(QStringLiteral("release done"));
    }
    bool IsBusy() override { return TheToolLog().busy; }
    void MouseDoubleClick(const Point2& pt) override { Note(QStringLiteral("double ") + P(pt)); }
    void ViewChanged() override { Note(QStringLiteral("view")); }
    void SelectionChanged() override { Note(QStringLiteral("selection")); }
    bool Cancel(QMouseEvent* event) override
    {
        Note(event ? QStringLiteral("cancel event") : QStringLiteral("cancel"));
        return TheToolLog().cancelResult;
    }
    void Paint(QPainter&, const QTransform&) override { Note(QStringLiteral("paint")); }
    bool GetStatusText(QString& text, bool& replace) override
    {
        if (!TheToolLog().statusText)
            return false;
        text = TheToolLog().status;
        replace = TheToolLog().statusReplace;
        return true;
    }
    bool KeyPress(QKeyEvent* event) override
    {
        Note(QStringLiteral("key %1").arg(event->key(), 0, 16));
        return TheToolLog().keyPressResult;
    }
    bool KeyRelease(QKeyEvent* event) override
    {
        Note(QStringLiteral("keyup %1").arg(event->key(), 0, 16));
        return false;
    }
    bool InputText(const QString& text) override
    {
        Note(QStringLiteral("text ") + text);
        return TheToolLog().inputTextResult;
    }
    const char* GetName() const override { return "Recording"; }

    int number;
    int releases = 0;
};

// A parent widget that records the keys its child left unaccepted.
class KeySink : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.append(event->key());
        event->accept();
    }
};

// The window as the canvas sees it.
class FakeCanvasHost : public MainWindowHooks,
                       public CaptureHooks,
                       public LayerHooks,
                       public JobRoadHooks,
                       public RotaryHooks
{
public:
    FakeCanvasHost()
    {
        SetMainWindowHooks(this);
        SetCaptureHooks(this);
        SetLayerHooks(this);
        SetJobRoadHooks(this);
        SetRotaryHooks(this);
    }
    ~FakeCanvasHost() override
    {
        if (GetMainWindowHooks() == this)
            SetMainWindowHooks(nullptr);
        if (GetCaptureHooks() == this)
            SetCaptureHooks(nullptr);
        if (GetLayerHooks() == this)
            SetLayerHooks(nullptr);
        if (GetJobRoadHooks() == this)
            SetJobRoadHooks(nullptr);
        if (GetRotaryHooks() == this)
            SetRotaryHooks(nullptr);
    }

    QWidget* WindowWidget() override { return &window; }
    void ShowCoordinateText(const QString& text) override { coordinates = text; }
    bool IsBusy() override { return busy; }
    void SetTool(int number) override
    {
        toolRequests.append(number);
        if (canvas)
            canvas->SetTool(number);
    }
    void UpdateToolControls() override { ++toolControlUpdates; }
    int GetStartFromMode() override { return startFrom; }
    bool GetJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside) override
    {
        jobBoundsCalls.append(QStringLiteral("%1 %2").arg(wholeDesign).arg(skipOutside));
        if (!hasJobBounds)
            return false;
        bounds = jobBounds;
        return true;
    }
    void SetToolbarIconSize(int size) override { iconSizes.append(size); }
    void DeleteSelection() override { ++deletes; }
    void SetSaveBackgroundCaptureEnabled(bool enabled) override { saveCaptureEnabled.append(enabled); }
    void FrameSelection() override { ++frames; }

    // --- what the selection, shape, text and bar-code tools ask ---
    void ShowHighlightMessage(const QString& text, bool information) override
    {
        messages.append(
            QStringLiteral("%1 %2").arg(information ? QStringLiteral("info") : QStringLiteral("ok"), text));
        highlight = text;
        highlightInformation = information;
    }
    void ClearHighlitMessage() override
    {
        messages.append(QStringLiteral("clear"));
        highlight.clear();
    }
    // `rotate` does the turn when set (the window's RotateSelection).
    void RotateSelection(float radians) override
    {
        rotations.append(radians);
        if (rotate)
            rotate(radians);
    }
    void RunCommand(Command command) override
    {
        commands.append(command);
        if (onCommand)
            onCommand(command);
    }
    // --- The assistants: the window's commands run, when a test gives them.
    std::function<void(Command)> onCommand;
    std::function<bool(int)> onBoolean;
    bool BooleanSelected(int operation) override { return onBoolean ? onBoolean(operation) : false; }
    bool ShowModelessTool(QWidget* dialog, QWidget* keepEnabled, std::function<void(int)> closed) override
    {
        if (modelessOpen || refuseModeless)
            return false;
        modelessDialog.reset(dialog);
        modelessKeepEnabled = keepEnabled;
        modelessClosed = std::move(closed);
        modelessOpen = true;
        return true;
    }
    bool ModelessToolOpen() override { return modelessOpen; }
    // The dialog closes with `result`, as the window's modeless handling does.
    void CloseModeless(int result)
    {
        modelessOpen = false;
        auto closed = std::move(modelessClosed);
        modelessClosed = {};
        if (closed)
            closed(result);
        modelessDialog.reset();
    }
    void SetCanvasTextEditMode(bool on) override
    {
        textEditModes.append(on);
        if (canvas)
            canvas->SetTextEditMode(on);
    }
    QWidget* CentralWidget() override { return &window; }
    // What the editing tools ask of the window.
    void ShowStatusNumEntry(bool show) override { numEntryShown.append(show); }
    float GetStatusNumEntryValue() override { return numEntryValue; }
    void RecountLayerUsage() override { ++layerRecounts; }
    QList<bool> numEntryShown;
    float numEntryValue = 0.0f;
    QStringList messages;
    int layerRecounts = 0;

    KeySink window;
    EditWindow* canvas = nullptr;
    QString coordinates;
    bool busy = false;
    QList<int> toolRequests;
    int toolControlUpdates = 0;
    int startFrom = 2;
    bool hasJobBounds = false;
    Rect2 jobBounds;
    QStringList jobBoundsCalls;
    QList<int> iconSizes;
    int deletes = 0;
    QList<bool> saveCaptureEnabled;
    int frames = 0;
    QString highlight;
    bool highlightInformation = false;
    QList<float> rotations;
    std::function<void(float)> rotate;
    QList<Command> commands;
    std::unique_ptr<QWidget> modelessDialog;
    QWidget* modelessKeepEnabled = nullptr;
    std::function<void(int)> modelessClosed;
    bool modelessOpen = false;
    bool refuseModeless = false;
    QList<bool> textEditModes;
};

// Preferences, a bed of 400 x 400 mm, a document and a 1000 x 500 canvas at
// zoom 1 centred on the bed, inside the fake window. Tools record.
struct CanvasRig
{
    explicit CanvasRig(QSize size = QSize(1000, 500), Point2 bed = Point2(400, 400))
    {
        SetAppPrefs(&prefs);
        GetAppGlobals().workspace.bedSize = bed;
        GetAppGlobals().workspace.workAreaSize = bed;
        GetAppGlobals().units.SetUnits(0);
        TheToolLog().Clear();
        SetToolFactory([](int number, EditWindow* canvas) -> UITool*
                       { return number >= 1 && number <= 27 ? new RecordingTool(canvas, number) : nullptr; });
        SetKeyboardModifierQuery([this] { return held; });
        canvas = new EditWindow(&host.window);
        // As the main window's form sets it up.
        canvas->setMouseTracking(true);
        canvas->setFocusPolicy(Qt::ClickFocus);
        canvas->setAttribute(Qt::WA_InputMethodEnabled);
        host.canvas = canvas;
        host.window.resize(size);
        canvas->setGeometry(0, 0, size.width(), size.height());
        canvas->SetView(1.0f, Point2(bed.x * 0.5f, bed.y * 0.5f));
    }
    ~CanvasRig()
    {
        host.canvas = nullptr;
        delete canvas;
        canvas = nullptr;
        SetToolFactory({});
        SetKeyboardModifierQuery({});
        GetAppGlobals().workspace.bedSize = Point2();
        GetAppGlobals().workspace.workAreaSize = Point2();
        GetAppGlobals().units.SetUnits(0);
        SetAppPrefs(nullptr);
    }
    CanvasRig(const CanvasRig&) = delete;
    CanvasRig& operator=(const CanvasRig&) = delete;

    // The canvas's frame as shown.
    QImage Frame() { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor Pixel(const QImage& frame, QPointF at) const { return frame.pixelColor(at.toPoint()); }

    AppPrefs prefs;
    DocumentFixture document;
    FakeCanvasHost host;
    EditWindow* canvas = nullptr;
    Qt::KeyboardModifiers held = Qt::NoModifier;
};

// A layer of its own colour and index.
inline std::unique_ptr<CutSetting> MakeLayer(const QColor& colour, int index = 0, CutType type = CutType_Line)
{
    auto layer = std::make_unique<CutSetting>();
    layer->layer->color = colour;
    layer->layer->index = index;
    layer->SubLayers().first().type = type;
    return layer;
}
