#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/OutlineWalker.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainterPath>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QTransform>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BitmapShape;
class CanvasShapeIndex;
class PaintRecording;
struct CanvasBandWork;
struct OutlineWalkOptions;
class PathShape;
class QPrinter;
class CutSetting;
class QPainter;
class QPainterPath;
class Shape;
class UITool;

// Millimetres per widget pixel of the canvas view and its reciprocal:
// tools multiply their pixel tolerances by MmPerPixel. Rewritten with
// every view transform; 1 until the first.
extern float MmPerPixel;
extern float PixelsPerMm;

// The main window's debug switches for the canvas; the first one also
// enables the other three.
struct CanvasDebugFlags
{
    bool drawing = false;
    bool bezierPoints = false;
    bool boundingBox = false;
    bool closingPrimitives = false;
};
extern CanvasDebugFlags CanvasDebug;

// What the frame being painted sent: points in polylines and shapes drawn.
struct CanvasFrameCounters
{
    qint64 points = 0;
    qint64 shapes = 0;
    // The shape layer was scrolled from the last frame; only the strips
    // that came into view were drawn.
    bool scrolled = false;
    // The first frame of a zoom step: the last frame scaled to the new view
    // while the exact one follows.
    bool scaled = false;
    // Outlines drawn whole from the curves kept from an earlier frame.
    qint64 kept = 0;
    // Curves flattened in this frame (not taken from kept outlines), and of
    // those the curves flattened on several threads before the walk.
    qint64 flattened = 0;
    qint64 flattenedAhead = 0;
    // Outlines the parts walked themselves, each as it drew them.
    qint64 walkedInParts = 0;
    // Parts of the frame the shapes were drawn in, each by its own painter
    // (1: one painter drew them all; 0: no full frame was drawn).
    int bands = 0;
    // The parts' painters also drew what lies under the shapes.
    bool underInParts = false;
    // Slices the parts drew the shapes in, the recording letting go of
    // each before the next (1: it held them all).
    int slices = 0;
};
extern CanvasFrameCounters FrameCounters;

// The design canvas: the machine's bed in millimetres with the document's
// shapes and overlays, zoom and pan, and one active tool that gets the
// clicks, keys and wheel turns the view does not use itself. It reaches
// the main window through MainWindowHooks. GUI thread.
class EditWindow : public QWidget
{
public:
    explicit EditWindow(QWidget* parent = nullptr);
    ~EditWindow() override;

    // --- view ---
    // Rebuilds the view transform from the widget size, the bed, the zoom,
    // the centre and the mirror flags. While the widget or the bed has no
    // size the previous transform stays.
    void UpdateTransform();
    // Zooms by `factor` keeping the world point under widget point `at`.
    void ZoomAt(const Point2& at, float factor);
    // Zooms about the view centre.
    void ZoomBy(float factor);
    // Centres on the rectangle spanned by a and b (world) and fits it.
    void ZoomToRect(const Point2& a, const Point2& b);
    // Moves the view by a pixel delta (mirror flags not applied).
    void PanByPixels(const Point2& delta);
    Point2 MapToWorld(const QPoint& widgetPoint) const;
    Point2 MapToWorld(const QPointF& widgetPoint) const;
    Point2 MapToScreen(const Point2& world) const;
    // The snapped world point of a widget point to the readout.
    void ShowCursorPosition(const QPoint& widgetPoint);
    // Writes the coordinate readout for a world point.
    void ShowCoordinates(const Point2& world);

    // Repaint requests. Every one of them but the pan path's makes the next
    // frame draw the shape layer afresh; they hide QWidget's so that no
    // caller through this class can skip that.
    void update();
    void update(const QRect& rect);
    void update(const QRegion& region);
    void update(int x, int y, int w, int h);
    void repaint();

    const QTransform& ViewTransform() const { return m_view; }
    const QTransform& InverseViewTransform() const { return m_inverseView; }
    float Zoom() const { return m_zoom; }
    Point2 ViewCentre() const { return m_centre; }
    // Sets zoom (clamped) and centre together and rebuilds the view.
    void SetView(float zoom, const Point2& centre);
    Rect2 VisibleWorld() const { return m_visibleWorld; }
    // The grey level of the background of the last frame.
    int BackgroundGrey() const { return m_backgroundGrey; }

    // --- head marker ---
    void SetLaserPosition(const Point2& world);
    void SetShowLaserPosition(bool show);

    // --- background capture (a camera picture under or over the design) ---
    // Takes the shape (true) while none is held; with one held the caller
    // keeps it (false) and updates the held one in place instead.
    bool SetBackgroundCapture(BitmapShape* shape);
    BitmapShape* BackgroundCapture() const { return m_capture; }
    void ClearBackgroundCapture();
    // 1.0 full (under the grid), below it over the grid, 0 hidden.
    float BackgroundCaptureOpacity() const { return m_captureOpacity; }
    void SetBackgroundCaptureOpacity(float opacity);

    // --- the active tool ---
    // Replaces the tool by the one of `number`; numbers without a tool
    // leave the canvas without one.
    void SetTool(int number);
    int ToolNumber() const { return m_toolNumber; }
    UITool* Tool() const { return m_tool; }
    void CancelTool();
    void RefreshTool();
    void NotifySelectionChanged();
    // Text for the text tool (11) only; true when it was taken.
    bool ForwardToTextTool(const QString& text);
    void SetTextEditMode(bool on) { m_textEditMode = on; }
    bool TextEditMode() const { return m_textEditMode; }
    // Set by the main window while a modeless dialog previews on the
    // canvas with the pan tool: only the zoom keys work then.
    void SetDialogPanLock(bool on) { m_dialogPanLock = on; }
    bool DialogPanLock() const { return m_dialogPanLock; }
    bool SpacePanActive() const { return m_spacePan; }
    bool ViewDragging() const { return m_viewDragging; }

    // --- layer flashing: the layer's shapes blink for `ticks` timer ticks ---
    void SetFlashLayer(CutSetting* layer, int ticks);
    CutSetting* FlashLayer() const { return m_flashLayer; }

    // --- shape drawing (also used by printing) ---
    // On (the default), culling asks an index of the document's shapes and
    // each shape keeps its flattened curves while it and the view's scale
    // step stay as they were; off, every frame walks the whole document and
    // flattens anew. Both draw the same picture.
    void SetRetainedDrawing(bool on);
    bool RetainedDrawing() const { return m_retained; }
    // How many parts a full frame's shapes are drawn in, side by side on
    // worker threads: 0 (the default) picks from the machine's cores once a
    // frame draws enough points; 1 draws them with one painter; more forces
    // that many parts on any frame. The picture is the same either way.
    void SetDrawingBands(int bands);
    int DrawingBands() const { return m_drawingBands; }
    // The most a frame drawn in parts holds of its drawing at a time, in
    // bytes: past it the frame is recorded and drawn in slices (0: the
    // canvas's own limit).
    void SetDrawingSlice(size_t bytes) { m_drawingSlice = bytes; }
    // The most the kept outlines may hold, in bytes (OutlineCache), and
    // what they hold now.
    void SetOutlineBudget(size_t bytes);
    size_t OutlineBytes() const;
    // Frames that would hold the window long are drawn off its thread while
    // the last finished frame stays on screen, moved to the current view: 0
    // (the default) for the heavy frames of a shown canvas, 1 for every
    // frame of a shown canvas, -1 never. A frame so drawn gives way to a
    // new view or a change of the document's layout; other requests are
    // drawn in the frame after it.
    void SetBackgroundFrames(int mode);
    // A frame is being drawn off the window's thread.
    bool FrameInBackground() const { return m_background != nullptr; }
    // What the canvas shows is the frame the view and the requests so far
    // ask for.
    bool ShowsCurrentFrame() const { return LayerIsCurrent(); }
    void PaintShapeList(QPainter& painter, Shape* first, const XForm& parent, int depth, bool selected,
                        bool insideArray);
    void PaintByLayer(QPainter& painter, Shape* first, const XForm& parent);
    void CollectLayerEntries(Shape* first, const XForm& parent, int depth, bool selected, bool insideArray);
    void PaintShapeOutline(QPainter& painter, Shape* shape, int depth, bool selected, bool copyOverlay);
    void PaintBitmapShape(QPainter& painter, Shape* shape, int depth, bool selected, bool arrayCopy);
    // Appends the shape's outline in widget pixels; the points it flushed.
    qint64 AddOutlineToPath(QPainterPath& path, Shape* shape);
    // Rebuilds the shared dash patterns for a device pixel ratio (0 or
    // less counts as 1).
    void ScaleDashPatterns(double ratio);

    // --- printing (EditWindowPrint.cpp) ---
    // Prints every shape of a shown layer at true size when the design fits
    // the page, else shrunk to fit, in the layer colours or in black. The
    // view is borrowed for the print and given back, also on failure.
    void PrintDesign(bool colour);
    // Runs the print dialog on `printer`, leaving it configured; true when
    // accepted. Tests set their own; an empty one restores the Qt dialog.
    using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* parent, bool offerSelection)>;
    static void SetPrintDialogRunner(PrintDialogRunner runner);
    bool Printing() const { return m_printing; }

    // The zoom range, relative to the zoom at which the bed just fits.
    static constexpr float MinZoom = 0.001f;
    static constexpr float MaxZoom = 5000.0f;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct LayerEntry
    {
        Shape* shape = nullptr;
        int flags = 0; // EntrySelected | EntryNested | EntryArrayCopy
        XForm transform;
    };
    static constexpr int EntrySelected = 0x1;
    static constexpr int EntryNested = 0x2;
    static constexpr int EntryArrayCopy = 0x4;

    // What the shape layer was drawn with besides the view's offset; a pan
    // frame scrolls the layer only while all of it is unchanged.
    struct ShapeLayerState
    {
        QSize size;
        double ratio = 0.0;
        double m11 = 0.0, m12 = 0.0, m21 = 0.0, m22 = 0.0;
        bool antialiasing = false;
        bool dark = false;
        bool filled = false;
        bool centreCross = false;
        bool inches = false;
        bool galvo = false;
        qint32 gridShade = 0;
        float gridSpacing = 0.0f;
        float tolerance = 0.0f;
        float bedX = 0.0f, bedY = 0.0f;
        const void* project = nullptr;
        const void* capture = nullptr;
        float captureOpacity = 0.0f;
        const void* flashLayer = nullptr;
        int flashCount = 0;
        float dashPhase = 0.0f;
        bool operator==(const ShapeLayerState&) const = default;
    };

    // --- painting (EditWindowPaint.cpp) ---
    // Brings the shape layer up to date for the current view.
    void PaintFrame(bool panFrame);
    // A repaint for a pan step: the only request that may scroll the layer.
    void RequestPanFrame();
    // A repaint for a zoom step: the last frame scaled first, then exact.
    void RequestZoomFrame();
    // Shows the last shape layer scaled to the current view; false when
    // there is none to show.
    bool PaintScaledFrame();
    ShapeLayerState CurrentLayerState() const;
    // The whole-device-pixel move from the layer's view to the current one,
    // or false when the views differ otherwise.
    bool LayerShift(QPoint& shift) const;
    void ScrollLayer(const QPoint& shift);
    // Everything that moves rigidly with the view: background, capture,
    // grid, bed, origin square, print-and-cut targets and the design.
    void PaintShapeLayer(QPainter& painter);
    // Draws the layer in one device rectangle only, culling what lies away.
    void PaintShapeLayerStrip(const QRect& deviceRect);
    // The parts the next full frame's shapes are drawn in (1: one painter).
    int BandsForFrame() const;
    // What the shape layer holds under the document's shapes.
    void PaintUnderShapes(QPainter& painter);
    // The document's shapes into m_recording, drawn in `bands` horizontal
    // parts of the layer on the band threads (and this one once recorded);
    // drawn with `painter` instead when the recording cannot be drawn again
    // in parts. Sets m_partsDrawn.
    // With `under`, the band threads also fill their parts and draw what
    // lies under the shapes there.
    void RecordShapeList(QPainter& painter, Shape* first, int bands, bool under);
    // Whether the band threads draw what lies under the shapes in a frame of
    // `bands` parts: the recording streams to them, and all of it may be
    // drawn off this thread.
    bool UnderShapesOnBands(int bands) const;
    // The band threads that draw `parts` parts beside this one.
    int BandHelpers(int parts) const;
    // Sets the band threads drawing `parts` from m_recording, taking
    // `claim` parts at a time.
    std::shared_ptr<CanvasBandWork> StartBands(std::vector<QRect> parts, int claim, bool under = false);
    // Draws what parts are left once the recording ended and waits for the
    // rest; the parts drawn.
    int FinishBands(CanvasBandWork& work);
    // Has every part drawn up to the last call recorded, taking over the
    // parts no helper took, and lets the recording go of those calls.
    void LetGoOfRecording(CanvasBandWork& work);
    // Runs `task` on a thread of the shared pool, when one is free.
    void RunOnBandThread(std::function<void()> task);
    // Rulers, cursor lines, head, job origin, the tool: drawn on top of the
    // layer in every frame.
    void PaintOverlay(QPainter& painter);
    void PaintGrid(QPainter& painter);
    void PaintOriginMarker(QPainter& painter);
    void PaintRulerLabels(QPainter& painter);
    void PaintPrintCutTargets(QPainter& painter);
    void PaintLaserHead(QPainter& painter);
    void PaintJobOrigin(QPainter& painter);
    void PaintBackgroundCapture(QPainter& painter);
    // On-screen length of `step` millimetres along x; NaN without a view.
    double ScreenLength(double step) const;

    // --- frames off the window's thread (EditWindowFrame.cpp) ---
    struct BackgroundFrame;
    // The walk of a frame over events: where it came and when a slice of it
    // ends. Without a due time (0) it never pauses.
    struct WalkSlice
    {
        // Top-level shapes in view by index position, and the next one.
        const std::vector<qint32>* positions = nullptr;
        size_t next = 0;
        // Fill preview: the layers in drawing order, the one under way, its
        // pass and entry, and the fill paths being built.
        bool collected = false;
        std::vector<CutSetting*> layers;
        size_t layer = 0;
        int pass = 0;
        qsizetype entry = 0;
        QPainterPath ordinary;
        QPainterPath copies;
        // Ends the slice: the time (of `clock`, in nanoseconds), and what
        // the recording may hold.
        QElapsedTimer clock;
        qint64 due = 0;
        const PaintRecording* recording = nullptr;
        size_t mostHeld = 0;
        bool paused = false;
        bool Due();
    };
    // Whether the next frame is drawn off the window's thread.
    bool DrawsInBackground() const;
    // The shape layer holds the frame the view and the state ask for.
    bool LayerIsCurrent() const;
    void StartBackgroundFrame();
    // The frame no longer draws the view or the layout asked for.
    bool Superseded(const BackgroundFrame& frame);
    void AbandonBackgroundFrame();
    // A step of the frame: a slice of its walk, or a look at its parts.
    void AdvanceBackgroundFrame();
    void WalkBackgroundSlice(BackgroundFrame& frame);
    void PresentBackgroundFrame();
    // The frame timer: every `interval` ms, or stopped (-1).
    void SetFrameTimer(int interval);
    // The last finished frame moved to the current view, and the overlay.
    void ShowLastFrame(QPainter& widgetPainter);
    static quint64 NextFrameSerial();

    // --- outlines (EditWindowRender.cpp) ---
    struct PointSink;
    void SetPaintTransform(const XForm& shapeToWorld);
    void FlushPoints(QPainter& painter);
    // Starts m_keptSlots over when the index or the outline cache dropped
    // what they point to.
    void KeepSlotsFresh();
    // Flattens on `threads` threads, before a frame walks the shapes, the
    // outlines in view it would flatten one by one: after the view's scale
    // step or the tolerance changed, or on a first look at the document.
    void FlattenAhead(Shape* first, int threads);
    // A shape's outline pen: past the painter while the shapes are being
    // recorded (m_recordingPens).
    void SetShapePen(QPainter& painter, const QPen& pen);
    void AppendPoint(const QPointF& p)
    {
        m_points.append(p);
        m_lastPoint = p;
    }
    // The path through the paint transform into the point buffer,
    // flattening every curve anew on screen (printing).
    void WalkOutlineDirect(QPainter& painter, PathShape* path, const OutlineWalkOptions& options);
    // The same with curves flattened in the path's own coordinates for the
    // transform's scale step, as the kept outlines are.
    void WalkOutlineFresh(QPainter& painter, PathShape* path, const OutlineWalkOptions& options);
    // Records the outline WalkOutlineFresh would draw into the recording
    // for the band threads to walk as they draw it; false when it is not
    // recorded so (not recording, debug marks, a projective transform).
    bool RecordOutline(QPainter& painter, Shape* shape, PathShape* path, const OutlineWalkOptions& options);
    // A kept whole outline through the paint transform, every curve shown.
    void DrawWholeOutline(QPainter& painter, const OutlineCache::Entry& entry);
    // The path box `reach` lies in the screen rectangle through the paint
    // transform.
    bool ReachWithinScreen(const QRectF& reach) const;
    // The document's own list at the top level, culled by the index.
    bool UsesIndex(Shape* first, int depth, bool insideArray) const;
    void CollectShapeEntries(Shape* shape, const XForm& parent, int depth, bool selected, bool insideArray);
    // False when the walk paused inside the layer.
    bool DrawLayer(QPainter& painter, CutSetting* layer, WalkSlice& walk);
    void PaintBoundsDebug(QPainter& painter, Shape* shape);
    void DrawLayerEntries(QPainter& painter);
    void PaintArrayCopies(QPainter& painter, Shape* array, const XForm& parent, int depth);
    void CollectArrayCopies(Shape* array, const XForm& parent, int depth);
    void AppendEntry(Shape* shape, int flags, const XForm& transform);

    // --- printing (EditWindowPrint.cpp) ---
    void PrintLayer(QPainter& painter, CutSetting* layer, bool colour);
    void PrintOutline(QPainter& painter, Shape* shape);
    void PrintBitmap(QPainter& painter, Shape* shape);

    // Moves the view by a pixel delta (mirror flags not applied) and asks
    // for a pan frame.
    void PanView(double dx, double dy);

    // --- input (EditWindowInput.cpp) ---
    void StartPan(const QPointF& at, bool leftButton);
    void EndPan();
    void EndSpacePan();
    // The main window's SetTool, or the canvas's own without a window.
    void RequestTool(int number);
    bool HandleKeypadPress(QKeyEvent* event);
    bool HandleKeypadRelease(QKeyEvent* event);
    void NudgeSelection(const Point2& direction);

    // A tool call that may replace the tool: the old one is then deleted
    // only after the call returns.
    template <typename F> void CallTool(F&& call);

    // The layer whose plain outline pen the painter holds, null for none;
    // shared by every canvas and cleared at the start of each frame.
    static const CutSetting* s_penCache;

    int m_backgroundGrey = 248;
    Point2 m_centre;
    // The centre in double precision: a pan step of whole pixels moves the
    // view by exactly whole pixels, so the scrolled layer matches a fresh
    // frame. Taken from m_centre whenever that was set otherwise.
    QPointF m_preciseCentre;
    float m_zoom = 0.98f;
    bool m_showLaserPosition = false;
    Point2 m_laserPosition;
    QTransform m_inverseView;
    QTransform m_view;
    QTransform m_paintTransform;
    Rect2 m_visibleWorld;
    Rect2 m_screenRect;
    // The whole frame's screen rectangle, also while a strip of it is drawn.
    Rect2 m_viewScreen;
    bool m_viewDragging = false;
    bool m_leftClickViewDrag = false;
    bool m_leftButtonDrag = false;
    bool m_spacePan = false;
    double m_lastDragX = 0.0;
    double m_lastDragY = 0.0;
    Point2 m_cursorPosition;
    bool m_cursorValid = false;
    float m_toleranceSq = 1.0f;
    float m_dashPhase = 0.0f;
    int m_wheelRemainder = 0;
    int m_toolNumber = 0;
    int m_returnToolNumber = 1;
    UITool* m_tool = nullptr;
    bool m_textEditMode = false;
    bool m_dialogPanLock = false;
    CutSetting* m_flashLayer = nullptr;
    int m_flashCount = 0;
    QCursor m_savedCursor;
    // The shape layer of the last frame, what it was drawn with, and the
    // view it shows (moved by whole pixels as it is scrolled).
    QImage m_layer;
    bool m_layerValid = false;
    bool m_panFramePending = false;
    bool m_zoomFramePending = false;
    // The layer holds a whole frame of m_layerView (it may be out of date).
    bool m_layerShowable = false;
    bool m_retained = true;
    std::unique_ptr<CanvasShapeIndex> m_index;
    std::unique_ptr<OutlineCache> m_outlines;
    // The kept outline of each top-level shape by its index position, and
    // the slot of the shape being drawn (consumed by its outline).
    std::vector<OutlineCache::Entry*> m_keptSlots;
    int m_keptBuild = -1;
    int m_keptTrims = -1;
    // The view's scale step and the tolerance outlines were last flattened
    // ahead for.
    int m_aheadStep = 0;
    float m_aheadTolerance = -1.0f;
    OutlineCache::Entry** m_keptSlot = nullptr;
    // The parts asked for (SetDrawingBands); the frame being drawn records
    // its shapes to draw them in that many parts (0: it does not), did,
    // and drew them in so many; the points of the last full frame, which
    // decide the next one's parts.
    int m_drawingBands = 0;
    size_t m_drawingSlice = 0;
    int m_recordShapes = 0;
    bool m_recordingPens = false;
    OutlineWalker::ScaleStepMemo m_recordedSteps;
    bool m_underOnBands = false;
    bool m_shapesRecorded = false;
    int m_partsDrawn = 1;
    qint64 m_lastFramePoints = 0;
    // The last recording's work by row, which splits the next frame's
    // parts before its shapes are recorded, and whether it could be drawn
    // in parts.
    std::vector<double> m_lastWork;
    bool m_lastRecordingReplayable = true;
    // Draws parts of this frame's layer from m_recording, side by side.
    std::function<void(const QRect*, int)> m_drawParts;
    std::unique_ptr<PaintRecording> m_recording;
    // The layer being drawn holds a dashed line.
    // Set by the band threads too.
    std::atomic<bool> m_layerDashed{false};
    // The shape layer drawing under way: per-layer looks are kept for one.
    quint64 m_frameSerial = 0;
    ShapeLayerState m_layerState;
    QTransform m_layerView;
    BitmapShape* m_capture = nullptr;
    float m_captureOpacity = 0.5f;
    QVector<QPointF> m_points;
    // Kept outlines mapped for one frame.
    std::vector<QPointF> m_mapped;
    QMap<int, QList<CutSetting*>> m_layerOrder;
    QMap<CutSetting*, QList<LayerEntry>> m_layerEntries;
    bool m_printing = false;
    double m_dashScale = 1.0;
    int m_timerId = 0;
    int m_toolCallDepth = 0;
    // The shape being drawn is a virtual-array copy, away from its place.
    bool m_drawingCopy = false;
    // Last point appended to the outline being built.
    QPointF m_lastPoint;

    // The frame being drawn off the window's thread, and its walk while a
    // slice of it runs.
    std::unique_ptr<BackgroundFrame> m_background;
    WalkSlice* m_slice = nullptr;
    int m_backgroundMode = 0;
    int m_frameTimerId = 0;
    int m_frameTimerInterval = -1;
    // Grows with every request for a fresh frame; a frame drawn before the
    // last one is followed by another.
    quint64 m_requests = 0;
    // The layer shows the frame asked for by the requests so far.
    bool m_layerFresh = false;
    quint64 m_layerRequests = 0;
    // The recording the shapes' pens and outlines go to, and whether its
    // readers may read the document (no: they draw points of their own).
    PaintRecording* m_recordingNow = nullptr;
    bool m_copyOutlines = false;
    // The last full frame: its document, how long it held the window.
    const void* m_lastFrameProject = nullptr;
    qint64 m_lastFrameHoldNs = 0;
    // A frame that could not be drawn in parts (text, clips): drawn at once
    // until the document or the looks change.
    const void* m_refusedProject = nullptr;
};

template <typename F> void EditWindow::CallTool(F&& call)
{
    UITool* tool = m_tool;
    if (!tool)
        return;
    ++m_toolCallDepth;
    call(tool);
    --m_toolCallDepth;
}
