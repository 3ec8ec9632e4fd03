// Frames drawn off the window's thread. The window's thread walks the
// shapes a slice at a time between its events, into a recording of copied
// points and paths; the shared pool's threads draw the recording's parts
// into an image of the frame's own as it grows. Meanwhile the last finished
// frame stays on screen, moved to the current view. A new view or a change
// of the document's layout abandons the frame (what the walk holds of the
// document is then no longer sure); any other request is drawn by the frame
// after it. The drawing threads touch only the frame's own image and
// recording, which they share with it, never the document or the canvas.

#include "app/canvas/EditWindowFrame.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/CanvasBands.h"
#include "app/canvas/CanvasShapeIndex.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/PaintRecording.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace
{
// A slice of the walk takes about this much of the window's time.
constexpr qint64 kSliceNs = 12'000'000;
// A frame that held the window longer than this is drawn off its thread
// next time, once it is big enough to be drawn in parts.
constexpr qint64 kMostHoldNs = 100'000'000;
constexpr qint64 kPartsPoints = 20000;
// A frame of this many points, or a first look at this many shapes, is
// drawn off the window's thread whatever the machine.
constexpr qint64 kBackgroundPoints = 1'000'000;
constexpr int kBackgroundShapes = 50000;
// What the recording of a frame holds at most while its parts draw it.
constexpr size_t kMostHeldBytes = size_t(32) << 20;
// How often a frame whose walk waits on its parts, or whose parts are still
// drawing, looks again.
constexpr int kLookAgainMs = 3;
} // namespace

bool EditWindow::WalkSlice::Due()
{
    if (due == 0)
        return false;
    return clock.nsecsElapsed() >= due || (recording && recording->HeldBytes() > mostHeld);
}

void EditWindow::SetBackgroundFrames(int mode)
{
    m_backgroundMode = std::clamp(mode, -1, 1);
    update();
}

bool EditWindow::DrawsInBackground() const
{
    const Project* project = GetCurrentProject();
    if (m_backgroundMode < 0 || m_printing || !isVisible() || !project || m_refusedProject == project)
        return false;
    if (m_backgroundMode > 0)
        return true;
    if (m_lastFrameProject != project)
        return project->shapes.Count() >= kBackgroundShapes;
    return m_lastFramePoints >= kBackgroundPoints ||
           (m_lastFrameHoldNs > kMostHoldNs && m_lastFramePoints >= kPartsPoints);
}

bool EditWindow::LayerIsCurrent() const
{
    if (!m_layerShowable || !m_layerFresh || m_layer.isNull() || m_layerView != m_view)
        return false;
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(double(width()) * ratio), int(double(height()) * ratio));
    return m_layer.size() == size && m_layer.devicePixelRatio() == ratio && CurrentLayerState() == m_layerState;
}

bool EditWindow::Superseded(const BackgroundFrame& frame)
{
    UpdateTransform();
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(double(width()) * ratio), int(double(height()) * ratio));
    ShapeLayerState now = CurrentLayerState();
    // The dashes and a flashing layer step on their timer: the frame
    // finishes and the next one shows the step.
    now.size = frame.state.size;
    now.ratio = frame.state.ratio;
    now.dashPhase = frame.state.dashPhase;
    now.flashCount = frame.state.flashCount;
    return frame.view != m_view || size != frame.state.size || ratio != frame.state.ratio ||
           !(now == frame.state) || Shape::LayoutRevision() != frame.layout ||
           m_index->Builds() != frame.indexBuilds || !isVisible();
}

void EditWindow::SetFrameTimer(int interval)
{
    if (interval == m_frameTimerInterval)
        return;
    if (m_frameTimerId)
        killTimer(m_frameTimerId);
    m_frameTimerId = interval >= 0 ? startTimer(interval, Qt::PreciseTimer) : 0;
    m_frameTimerInterval = m_frameTimerId ? interval : -1;
}

void EditWindow::AbandonBackgroundFrame()
{
    if (!m_background)
        return;
    BackgroundFrame& frame = *m_background;
    // The painter on the recording ends first; the parts' threads stop at
    // their next call and let go of what they share when they do.
    frame.recorder.reset();
    frame.shared->recording.Abandon();
    m_layerOrder.clear();
    m_layerEntries.clear();
    m_background.reset();
    SetFrameTimer(-1);
}

void EditWindow::StartBackgroundFrame()
{
    AbandonBackgroundFrame();
    Project* project = GetCurrentProject();
    const qreal ratio = devicePixelRatioF();
    const QSize size(int(double(width()) * ratio), int(double(height()) * ratio));
    if (!project || size.isEmpty())
        return;
    auto frame = std::make_unique<BackgroundFrame>();
    frame->age.start();
    auto shared = std::make_shared<BackgroundFrame::Shared>();
    frame->shared = shared;

    UpdateTransform();
    frame->serial = NextFrameSerial();
    m_frameSerial = frame->serial;
    const float tolerance = DisplayTolerance();
    frame->toleranceSq = tolerance * tolerance;
    m_toleranceSq = frame->toleranceSq;
    const float W = float(width());
    const float H = float(height());
    frame->visibleWorld = Rect2(MapToWorld(QPointF(0.0, 0.0)), MapToWorld(QPointF(W, H)));
    frame->screenRect = Rect2(0.0f, 0.0f, W, H);
    m_visibleWorld = frame->visibleWorld;
    m_screenRect = frame->screenRect;
    m_viewScreen = frame->screenRect;
    frame->view = m_view;
    frame->state = CurrentLayerState();
    frame->state.size = size;
    frame->state.ratio = ratio;
    frame->layout = Shape::LayoutRevision();
    frame->requests = m_requests;

    const int rows = int(size.height() / ratio);
    const int columns = int(size.width() / ratio);
    shared->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    shared->image.setDevicePixelRatio(ratio);
    shared->image.fill(QColor(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey));
    const bool dashedBefore = m_layerDashed;
    m_layerDashed = false;
    s_penCache = nullptr;
    {
        // What lies under the shapes, here: it reads the canvas. The walk
        // starts from the state it leaves.
        QPainter under(&shared->image);
        PaintUnderShapes(under);
        shared->recording.Begin(QSize(columns, rows), under);
        shared->recording.Stream();
        frame->recorder = std::make_unique<QPainter>(shared->recording.Device());
        PaintRecording::CopyState(under, *frame->recorder);
    }
    frame->dashed = m_layerDashed;
    m_layerDashed = dashedBefore;

    // The top-level shapes in view, as the walk's first slice would ask.
    if (UsesIndex(project->FirstShape(), 0, false))
        frame->positions = m_index->PositionsMeeting(project->FirstShape(), m_visibleWorld);
    frame->indexBuilds = m_index->Builds();
    frame->walk.positions = &frame->positions;
    frame->walk.recording = &shared->recording;

    // A part for every thread of the pool, split as the last frame's work
    // was; the threads draw them as the recording grows.
    const int parts = std::clamp(int(ThreadFanOut::SharedThreads()) - 1, 1, std::max(rows, 1));
    shared->work.parts = int(m_lastWork.size()) == rows
                             ? PartsOfEqualWork(m_lastWork, parts, columns)
                             : PartsOfEqualWork(std::vector<double>(size_t(rows), 1.0), parts, columns);
    shared->work.claim = 1;
    // Taken here: a QImage's bits() may copy it, and the threads share it.
    uchar* const bits = shared->image.bits();
    const qsizetype stride = shared->image.bytesPerLine();
    const QImage::Format format = shared->image.format();
    const int wholeRatio = int(std::round(ratio));
    BackgroundFrame::Shared* const own = shared.get();
    shared->work.open = [bits, size, stride, format, wholeRatio](const QRect* rects, int n)
    {
        auto opened = std::make_unique<CanvasBandPainters>();
        opened->views.reserve(size_t(n));
        for (int k = 0; k < n; ++k)
        {
            opened->views.emplace_back(bits, size.width(), size.height(), stride, format);
            opened->views.back().setDevicePixelRatio(wholeRatio);
            opened->painters.push_back(std::make_unique<QPainter>(&opened->views.back()));
            opened->painters.back()->setClipRect(rects[k]);
            opened->used.push_back(opened->painters.back().get());
        }
        return opened;
    };
    auto draw = [own](const QRect* rects, int n)
    {
        const std::unique_ptr<CanvasBandPainters> opened = own->work.open(rects, n);
        own->recording.Follow(opened->used.data(), rects, n);
    };
    int posted = 0;
    const int count = int(shared->work.parts.size());
    for (int i = 0; i < count; ++i)
    {
        if (ThreadFanOut::Post([shared, draw] { TakeParts(shared->work, draw); }))
            ++posted;
    }
    // Parts no thread follows from the start are drawn once the recording
    // is whole, so it keeps all of it.
    frame->letsGo = posted == count;
    frame->walk.mostHeld = !frame->letsGo ? size_t(-1) : m_drawingSlice > 0 ? m_drawingSlice : kMostHeldBytes;
    frame->counters = CanvasFrameCounters();
    m_background = std::move(frame);
    SetFrameTimer(0);
}

void EditWindow::WalkBackgroundSlice(BackgroundFrame& frame)
{
    Project* project = GetCurrentProject();
    // What a frame's walk reads of the canvas, as it was at its start; what
    // was there before comes back after the slice.
    const CanvasFrameCounters shown = FrameCounters;
    const bool dashedBefore = m_layerDashed;
    FrameCounters = frame.counters;
    m_layerDashed = frame.dashed;
    s_penCache = frame.penCache;
    m_frameSerial = frame.serial;
    m_toleranceSq = frame.toleranceSq;
    m_visibleWorld = frame.visibleWorld;
    m_screenRect = frame.screenRect;
    m_viewScreen = frame.screenRect;
    m_recordingPens = true;
    m_recordingNow = &frame.shared->recording;
    m_copyOutlines = true;
    frame.walk.paused = false;
    frame.walk.clock.start();
    frame.walk.due = kSliceNs;
    m_slice = &frame.walk;
    const AppPrefs* prefs = GetAppPrefs();
    if (project)
    {
        if (prefs && prefs->FilledView)
            PaintByLayer(*frame.recorder, project->FirstShape(), XForm());
        else
            PaintShapeList(*frame.recorder, project->FirstShape(), XForm(), 0, false, false);
    }
    m_slice = nullptr;
    m_copyOutlines = false;
    m_recordingNow = nullptr;
    m_recordingPens = false;
    frame.penCache = s_penCache;
    s_penCache = nullptr;
    frame.dashed = m_layerDashed;
    m_layerDashed = dashedBefore;
    frame.counters = FrameCounters;
    FrameCounters = shown;
    if (frame.walk.paused)
        return;
    frame.recorder->resetTransform();
    frame.recorder.reset();
    frame.shared->recording.Prepare();
    frame.walked = true;
}

void EditWindow::AdvanceBackgroundFrame()
{
    if (!m_background)
    {
        SetFrameTimer(-1);
        return;
    }
    BackgroundFrame& frame = *m_background;
    if (Superseded(frame))
    {
        AbandonBackgroundFrame();
        QWidget::update();
        return;
    }
    BackgroundFrame::Shared& shared = *frame.shared;
    if (!frame.walked)
    {
        // The walk waits while the recording holds much that the parts did
        // not draw yet.
        if (frame.letsGo && shared.recording.HeldBytes() > frame.walk.mostHeld &&
            !shared.recording.TryDrain(int(shared.work.parts.size()), frame.walk.mostHeld / 2))
        {
            SetFrameTimer(kLookAgainMs);
            return;
        }
        WalkBackgroundSlice(frame);
        if (!shared.recording.Replayable())
        {
            // Text or a clip: this document is drawn at once from now on.
            m_refusedProject = GetCurrentProject();
            AbandonBackgroundFrame();
            update();
            return;
        }
        if (!frame.walked)
        {
            SetFrameTimer(0);
            return;
        }
    }
    const int count = int(shared.work.parts.size());
    if (!frame.letsGo)
    {
        // No thread came for some parts: drawn here, from the whole
        // recording.
        TakeParts(shared.work, [&shared](const QRect* rects, int n)
                  {
                      const std::unique_ptr<CanvasBandPainters> opened = shared.work.open(rects, n);
                      shared.recording.Follow(opened->used.data(), rects, n);
                  });
    }
    {
        std::lock_guard<std::mutex> guard(shared.work.lock);
        if (shared.work.drawn < count)
        {
            SetFrameTimer(kLookAgainMs);
            return;
        }
    }
    PresentBackgroundFrame();
}

void EditWindow::PresentBackgroundFrame()
{
    std::unique_ptr<BackgroundFrame> done = std::move(m_background);
    SetFrameTimer(-1);
    BackgroundFrame& frame = *done;
    BackgroundFrame::Shared& shared = *frame.shared;
    // Every part was drawn and its painters ended before it was counted.
    m_layer = std::move(shared.image);
    m_layerView = frame.view;
    m_layerState = frame.state;
    ShapeLayerState now = CurrentLayerState();
    m_layerFresh = frame.requests == m_requests && now == m_layerState && m_view == frame.view;
    m_layerValid = m_layerFresh && !frame.dashed;
    m_layerShowable = true;
    m_shapesRecorded = false;
    FrameCounters = frame.counters;
    FrameCounters.bands = int(shared.work.parts.size());
    FrameCounters.slices = shared.recording.Drains() + 1;
    m_lastFramePoints = FrameCounters.points;
    m_lastWork = shared.recording.WorkByRow();
    m_lastRecordingReplayable = true;
    m_lastFrameProject = GetCurrentProject();
    // What a frame drawn at once would have held the window for.
    m_lastFrameHoldNs = frame.age.nsecsElapsed();
    m_outlines->Trim(frame.serial, size_t(FrameCounters.shapes));
    m_layerOrder.clear();
    m_layerEntries.clear();
    QWidget::update();
}

void EditWindow::ShowLastFrame(QPainter& widgetPainter)
{
    const float W = float(width());
    const float H = float(height());
    m_visibleWorld = Rect2(MapToWorld(QPointF(0.0, 0.0)), MapToWorld(QPointF(W, H)));
    m_screenRect = Rect2(0.0f, 0.0f, W, H);
    m_viewScreen = m_screenRect;
    widgetPainter.fillRect(rect(), QColor(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey));
    bool invertible = false;
    const QTransform back = m_layerView.inverted(&invertible);
    if (m_layerShowable && !m_layer.isNull() && invertible)
    {
        // Layer pixels to the current view: back to the world, then forward.
        const QTransform moved = back * m_view;
        if (moved.isAffine() && std::isfinite(moved.m11()) && std::isfinite(moved.m22()) &&
            std::isfinite(moved.dx()) && std::isfinite(moved.dy()))
        {
            widgetPainter.setTransform(moved);
            widgetPainter.setCompositionMode(QPainter::CompositionMode_Source);
            widgetPainter.drawImage(QPointF(0.0, 0.0), m_layer);
            widgetPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            widgetPainter.resetTransform();
        }
    }
    PaintOverlay(widgetPainter);
}
