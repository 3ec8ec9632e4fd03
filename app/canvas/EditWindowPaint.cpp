// One frame of the canvas: the shape layer (background, camera capture,
// grid, work area, origin, print-and-cut targets, the design), scrolled on
// pan steps, then rulers, cursor lines, markers and the tool's overlay.

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/geometry/PrintAndCutTargets.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/CanvasBands.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/PaintRecording.h"
#include "app/canvas/tools/UITool.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace
{
Point2 BedSize()
{
    return GetAppGlobals().workspace.bedSize;
}

bool MirrorX()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX;
}

bool MirrorY()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorY;
}

bool GalvoDriver()
{
    Protocol* driver = GetCurrentProtocol();
    return driver && driver->IsGalvo();
}
} // namespace

namespace
{
// How far each strip reaches into the scrolled part, and how far beyond a
// strip shapes still count as touching it, in device pixels: a cosmetic
// pen reaches a pixel past its line, antialiasing one more, and the old
// frame culled at its own edge.
constexpr int kStripOverlap = 3;
constexpr int kStripCullMargin = 3;

// Tolerated gap between a view offset and whole pixels: rounding of the
// double-precision view only.
constexpr double kWholePixelSlack = 1e-6;

// A frame draws its shapes in parts once the last one drew this many
// points: below it one painter is as quick as starting the others.
constexpr qint64 kBandedPoints = 20000;
// The threads of the shared pool draw a frame with this one, up to the
// cores. While this one records the shapes, each of the others draws a
// part as the calls come (a part more a thread would only draw the shapes
// on its seams twice); parts still untaken once the recording ends go one
// at a time to whichever thread is free.
constexpr int kBandsPerThread = 1;

int BandThreadsAtMost()
{
    return int(std::min<size_t>(ThreadFanOut::SharedThreads(), 64));
}
// The most a frame's recording holds at a time (its calls and points); a
// larger frame is recorded and drawn in slices of about this.
constexpr size_t kMostRecordedBytes = size_t(32) << 20;

} // namespace


void EditWindow::update()
{
    m_layerValid = false;
    m_layerFresh = false;
    ++m_requests;
    QWidget::update();
}

void EditWindow::update(const QRect& rect)
{
    m_layerValid = false;
    m_layerFresh = false;
    ++m_requests;
    QWidget::update(rect);
}

void EditWindow::update(const QRegion& region)
{
    m_layerValid = false;
    m_layerFresh = false;
    ++m_requests;
    QWidget::update(region);
}

void EditWindow::update(int x, int y, int w, int h)
{
    m_layerValid = false;
    m_layerFresh = false;
    ++m_requests;
    QWidget::update(x, y, w, h);
}

void EditWindow::repaint()
{
    // Drawn on the road of every other frame: a frame painted inside the
    // caller would hold the window for as long as it takes.
    update();
}

void EditWindow::RequestPanFrame()
{
    m_panFramePending = true;
    QWidget::update();
}

void EditWindow::RequestZoomFrame()
{
    m_layerValid = false;
    m_layerFresh = false;
    ++m_requests;
    m_zoomFramePending = true;
    QWidget::update();
}

void EditWindow::SetDrawingBands(int bands)
{
    m_drawingBands = std::max(0, bands);
    update();
}

int EditWindow::BandsForFrame() const
{
    // Strips of a clipped layer are only whole device pixels at a whole
    // device pixel ratio.
    const double ratio = m_layer.devicePixelRatio();
    if (ratio != std::round(ratio) || m_layer.height() < 2 * int(ratio))
        return 1;
    if (m_drawingBands > 0)
        return std::min(m_drawingBands, m_layer.height() / int(ratio));
    const int threads = BandThreadsAtMost();
    if (threads < 2 || m_lastFramePoints < kBandedPoints)
        return 1;
    // The recording thread draws no part while it records.
    return (threads - 1) * kBandsPerThread;
}

int EditWindow::BandHelpers(int parts) const
{
    // Every other thread of the pool: while this one records, a part
    // left to it waits for the recording to end.
    return std::min(parts, BandThreadsAtMost() - 1);
}

std::shared_ptr<CanvasBandWork> EditWindow::StartBands(std::vector<QRect> parts, int claim, bool under)
{
    auto shared = std::make_shared<CanvasBandWork>();
    shared->parts = std::move(parts);
    shared->claim = claim;
    // Each part paints through an image of its own over the layer's pixels:
    // the same device, so the same lines, and no pixel shared between parts.
    const PaintRecording* recording = m_recording.get();
    uchar* const bits = m_layer.bits();
    const QSize size = m_layer.size();
    const qsizetype stride = m_layer.bytesPerLine();
    const QImage::Format format = m_layer.format();
    const int ratio = int(std::round(m_layer.devicePixelRatio()));
    const QColor grey(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey);
    shared->open = [this, bits, size, stride, format, ratio, under, grey](const QRect* parts, int n)
    {
        auto opened = std::make_unique<CanvasBandPainters>();
        opened->views.reserve(size_t(n));
        for (int k = 0; k < n; ++k)
        {
            opened->views.emplace_back(bits, size.width(), size.height(), stride, format);
            opened->views.back().setDevicePixelRatio(ratio);
            opened->painters.push_back(std::make_unique<QPainter>(&opened->views.back()));
            QPainter& painter = *opened->painters.back();
            painter.setClipRect(parts[k]);
            if (under)
            {
                // The pixels under the shapes, as the whole layer gets them
                // otherwise; the replay sets every state it draws with.
                painter.fillRect(parts[k], grey);
                PaintUnderShapes(painter);
            }
            opened->used.push_back(&painter);
        }
        return opened;
    };
    m_drawParts = [recording, open = shared->open](const QRect* parts, int n)
    {
        const std::unique_ptr<CanvasBandPainters> opened = open(parts, n);
        recording->Follow(opened->used.data(), parts, n);
    };
    const int helpers = BandHelpers(int(shared->parts.size()));
    if (helpers <= 0)
        return shared;
    for (int i = 0; i < helpers; ++i)
        RunOnBandThread([shared, draw = m_drawParts] { TakeParts(*shared, draw); });
    return shared;
}

void EditWindow::LetGoOfRecording(CanvasBandWork& work)
{
    // Every part must be drawn up to here before the calls go: the parts
    // no helper took yet are drawn on this thread from now on.
    if (!work.own)
    {
        const int count = int(work.parts.size());
        const int first = work.next.fetch_add(count);
        if (first < count)
        {
            work.ownCount = count - first;
            work.ownPainters = work.open(work.parts.data() + first, work.ownCount);
            work.own = std::make_unique<PaintRecording::Reader>(*m_recording, work.ownPainters->used.data(),
                                                                work.parts.data() + first, work.ownCount);
        }
    }
    m_recording->PublishAll();
    if (work.own)
        work.own->DrawPublished();
    m_recording->Drain(int(work.parts.size()));
}

void EditWindow::RunOnBandThread(std::function<void()> task)
{
    // Not run when no thread can be had: the parts no helper took are
    // drawn here.
    ThreadFanOut::Post(std::move(task));
}

int EditWindow::FinishBands(CanvasBandWork& work)
{
    if (work.own)
    {
        work.own->DrawPublished();
        work.own.reset();
        work.ownPainters.reset();
        std::lock_guard<std::mutex> guard(work.lock);
        work.drawn += work.ownCount;
    }
    // Parts left over go one at a time now that the recording is whole.
    work.claim = 1;
    TakeParts(work, m_drawParts);
    const int count = int(work.parts.size());
    std::unique_lock<std::mutex> guard(work.lock);
    work.finished.wait(guard, [&] { return work.drawn >= count; });
    return count;
}

bool EditWindow::UnderShapesOnBands(int bands) const
{
    // A camera capture's pixmap is made on this thread only.
    const AppPrefs* prefs = GetAppPrefs();
    (void)prefs;
    return bands > 1 && m_retained && m_lastRecordingReplayable && !m_capture && BandHelpers(bands) > 0 &&
           GetCurrentProject();
}

void EditWindow::RecordShapeList(QPainter& painter, Shape* first, int bands, bool under)
{
    const double ratio = m_layer.devicePixelRatio();
    const int rows = int(m_layer.height() / ratio);
    const int columns = int(m_layer.width() / ratio);
    bands = std::clamp(bands, 1, std::max(rows, 1));
    m_recording->Begin(QSize(columns, rows), painter);
    // Parts are drawn as the shapes are recorded, split as the last
    // frame's work was, unless the last recording could not be drawn in
    // parts (then it is recorded first, to draw it with one painter).
    const int helpers = BandHelpers(bands);
    if (helpers > 0)
        FlattenAhead(first, helpers + 1);
    std::shared_ptr<CanvasBandWork> work;
    auto lastSplit = [&]
    {
        if (int(m_lastWork.size()) == rows)
            return PartsOfEqualWork(m_lastWork, bands, columns);
        return PartsOfEqualWork(std::vector<double>(size_t(rows), 1.0), bands, columns);
    };
    if (helpers > 0 && m_lastRecordingReplayable)
    {
        m_recording->Stream();
        work = StartBands(lastSplit(), (bands + helpers - 1) / helpers, under);
    }
    // A frame of many shapes is drawn a slice at a time: the recording
    // holds one slice, which all parts draw before the next is recorded.
    m_recording->SetHoldLimit(m_drawingSlice > 0 ? m_drawingSlice : kMostRecordedBytes,
                              [&]
                              {
                                  if (!work)
                                  {
                                      m_recording->Stream();
                                      work = StartBands(lastSplit(), std::max(1, (bands + helpers - 1) / std::max(1, helpers)));
                                  }
                                  LetGoOfRecording(*work);
                              });
    {
        QPainter recorder(m_recording->Device());
        PaintRecording::CopyState(painter, recorder);
        if (under)
        {
            // For the state it leaves the shapes in; the parts drew it.
            m_recording->SetMuted(true);
            PaintUnderShapes(recorder);
            m_recording->SetMuted(false);
        }
        m_recordingPens = true;
        m_recordingNow = m_recording.get();
        const AppPrefs* prefs = GetAppPrefs();
        if (prefs && prefs->FilledView)
            PaintByLayer(recorder, first, XForm());
        else
            PaintShapeList(recorder, first, XForm(), 0, false, false);
        m_recordingNow = nullptr;
        m_recordingPens = false;
    }
    m_recording->SetHoldLimit(0, {});
    m_recording->Prepare();
    FrameCounters.slices = m_recording->Drains() + 1;
    m_lastRecordingReplayable = m_recording->Replayable();
    if (m_recording->Replayable())
    {
        m_shapesRecorded = true;
        if (m_recording->Commands() == 0)
        {
            if (work)
                FinishBands(*work);
            m_partsDrawn = 1;
            return;
        }
        m_lastWork = m_recording->WorkByRow();
        if (!work)
            work = StartBands(PartsOfEqualWork(m_lastWork, bands, columns), 1);
        m_partsDrawn = FinishBands(*work);
        // What the parts walked themselves.
        FrameCounters.points += m_recording->MadePoints();
        FrameCounters.flattened += m_recording->MadeTally();
        return;
    }
    if (work && under)
    {
        // The parts stopped half drawn: the frame starts over, drawn whole
        // here.
        FinishBands(*work);
        painter.fillRect(QRectF(0.0, 0.0, double(columns), double(rows)),
                         QColor(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey));
        PaintUnderShapes(painter);
    }
    else if (work)
    {
        // The parts stopped half drawn: the frame starts over without the
        // shapes, as it was before them.
        FinishBands(*work);
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setOpacity(1.0);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(QRectF(0.0, 0.0, double(columns), double(rows)),
                         QColor(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey));
        PaintUnderShapes(painter);
        painter.restore();
    }
    // Drawn again directly; the counters stay those of the first walk but
    // for the points, which the parts did not all walk.
    CanvasFrameCounters counted = FrameCounters;
    FrameCounters.points = 0;
    s_penCache = nullptr;
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->FilledView)
        PaintByLayer(painter, first, XForm());
    else
        PaintShapeList(painter, first, XForm(), 0, false, false);
    counted.points = FrameCounters.points;
    FrameCounters = counted;
}

void EditWindow::SetOutlineBudget(size_t bytes)
{
    m_outlines = std::make_unique<OutlineCache>(bytes);
    // The slots pointed into the old one.
    m_keptBuild = -1;
    update();
}

size_t EditWindow::OutlineBytes() const
{
    return m_outlines->Bytes();
}

void EditWindow::SetRetainedDrawing(bool on)
{
    m_retained = on;
    m_outlines->Clear();
    update();
}

bool EditWindow::PaintScaledFrame()
{
    if (!m_layerShowable || m_layer.isNull())
        return false;
    UpdateTransform();
    bool invertible = false;
    const QTransform back = m_layerView.inverted(&invertible);
    if (!invertible)
        return false;
    // Layer pixels to the new view: back to the world, then forward.
    const QTransform scale = back * m_view;
    if (!scale.isAffine() || !std::isfinite(scale.m11()) || !std::isfinite(scale.m22()))
        return false;
    FrameCounters = CanvasFrameCounters();
    FrameCounters.scaled = true;
    QPainter widgetPainter(this);
    ShowLastFrame(widgetPainter);
    // The exact frame as soon as the events waiting now are handled.
    QTimer::singleShot(0, this, [this] { QWidget::update(); });
    return true;
}

void EditWindow::paintEvent(QPaintEvent*)
{
    // Only a request of the pan path itself, with nothing else asked since,
    // may scroll the layer.
    const bool panFrame = m_panFramePending;
    m_panFramePending = false;
    const bool zoomFrame = m_zoomFramePending && !panFrame;
    m_zoomFramePending = false;

    if (m_printing)
        return;
    const qreal ratio = devicePixelRatioF();
    if (ratio != m_dashScale)
        ScaleDashPatterns(ratio);
    s_penCache = nullptr;

    const QSize size(int(double(width()) * ratio), int(double(height()) * ratio));
    if (size.isEmpty())
        return;
    if (DrawsInBackground())
    {
        const AppPrefs* looks = GetAppPrefs();
        m_backgroundGrey = looks && looks->DarkBackground ? 72 : 248;
        UpdateTransform();
        QPainter widgetPainter(this);
        if (LayerIsCurrent())
        {
            widgetPainter.setCompositionMode(QPainter::CompositionMode_Source);
            widgetPainter.drawImage(QPointF(0.0, 0.0), m_layer);
            widgetPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            PaintOverlay(widgetPainter);
            return;
        }
        if (!m_background || Superseded(*m_background))
            StartBackgroundFrame();
        ShowLastFrame(widgetPainter);
        return;
    }
    AbandonBackgroundFrame();
    if (m_layer.isNull() || m_layer.size() != size)
    {
        m_layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_layerValid = false;
        m_layerShowable = false;
    }
    m_layer.setDevicePixelRatio(ratio);

    const AppPrefs* prefs = GetAppPrefs();
    m_backgroundGrey = prefs && prefs->DarkBackground ? 72 : 248;
    if (zoomFrame && PaintScaledFrame())
        return;
    PaintFrame(panFrame);
    // The overlay goes straight onto the widget, over the layer.
    QPainter widgetPainter(this);
    // The layer is opaque: copied, not blended.
    widgetPainter.setCompositionMode(QPainter::CompositionMode_Source);
    widgetPainter.drawImage(QPointF(0.0, 0.0), m_layer);
    widgetPainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    PaintOverlay(widgetPainter);
}

EditWindow::ShapeLayerState EditWindow::CurrentLayerState() const
{
    AppPrefs* prefs = GetAppPrefs();
    ShapeLayerState state;
    state.size = m_layer.size();
    state.ratio = m_layer.devicePixelRatio();
    state.m11 = m_view.m11();
    state.m12 = m_view.m12();
    state.m21 = m_view.m21();
    state.m22 = m_view.m22();
    if (prefs)
    {
        state.antialiasing = prefs->Antialiasing;
        state.dark = prefs->DarkBackground;
        state.filled = prefs->FilledView;
        state.centreCross = prefs->ShowCenterCross;
        state.gridShade = prefs->GetGridShade();
        state.gridSpacing = prefs->GetGridSpacing();
    }
    state.inches = GetAppGlobals().units.IsInches();
    state.galvo = GalvoDriver();
    state.tolerance = m_toleranceSq;
    const Point2 bed = BedSize();
    state.bedX = bed.x;
    state.bedY = bed.y;
    state.project = GetCurrentProject();
    state.capture = m_capture;
    state.captureOpacity = m_captureOpacity;
    state.flashLayer = m_flashLayer;
    state.flashCount = m_flashCount;
    state.dashPhase = m_dashPhase;
    return state;
}

bool EditWindow::LayerShift(QPoint& shift) const
{
    const double ratio = m_layer.devicePixelRatio();
    // Strips are clipped in whole device pixels of whole logical ones.
    if (ratio != std::round(ratio))
        return false;
    const double dx = (m_view.dx() - m_layerView.dx()) * ratio;
    const double dy = (m_view.dy() - m_layerView.dy()) * ratio;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    const double rx = std::round(dx);
    const double ry = std::round(dy);
    if (std::fabs(dx - rx) > kWholePixelSlack || std::fabs(dy - ry) > kWholePixelSlack)
        return false;
    // Nothing of the old picture stays in view.
    if (std::fabs(rx) >= m_layer.width() || std::fabs(ry) >= m_layer.height())
        return false;
    shift = QPoint(int(rx), int(ry));
    return true;
}

void EditWindow::ScrollLayer(const QPoint& shift)
{
    const int w = m_layer.width();
    const int h = m_layer.height();
    const int dx = shift.x();
    const int dy = shift.y();
    const qsizetype pixel = 4;
    const int copyWidth = w - std::abs(dx);
    const int fromX = dx >= 0 ? 0 : -dx;
    const int toX = dx >= 0 ? dx : 0;
    auto moveRow = [&](int y)
    {
        const uchar* from = m_layer.constScanLine(y - dy) + fromX * pixel;
        uchar* to = m_layer.scanLine(y) + toX * pixel;
        std::memmove(to, from, size_t(copyWidth) * size_t(pixel));
    };
    // The last frame drew the layer onto the window with Qt's pooled
    // threads reading its pixels; drawImage returned once they were done.
    const AfterLibraryThreads drawn;
    // Rows move in the order that never overwrites one still to be read.
    if (dy > 0)
    {
        for (int y = h - 1; y >= dy; --y)
            moveRow(y);
    }
    else
    {
        for (int y = 0; y < h + dy; ++y)
            moveRow(y);
    }
}

void EditWindow::PaintShapeLayerStrip(const QRect& deviceRect)
{
    const QRect strip = deviceRect.intersected(m_layer.rect());
    if (strip.isEmpty())
        return;
    const double ratio = m_layer.devicePixelRatio();
    const QRectF logical(strip.x() / ratio, strip.y() / ratio, strip.width() / ratio, strip.height() / ratio);
    const double margin = kStripCullMargin / ratio;
    const QRectF reach = logical.adjusted(-margin, -margin, margin, margin);
    m_screenRect =
        Rect2(float(reach.left()), float(reach.top()), float(reach.width()), float(reach.height()));
    m_visibleWorld = Rect2(MapToWorld(reach.topLeft()), MapToWorld(reach.bottomRight()));
    QPainter painter(&m_layer);
    painter.setClipRect(logical);
    painter.fillRect(logical, QColor(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey));
    PaintShapeLayer(painter);
}

quint64 EditWindow::NextFrameSerial()
{
    // Unique across canvases, so that no cached layer look outlives its
    // frame.
    static quint64 frames = 0;
    return ++frames;
}

void EditWindow::PaintFrame(bool panFrame)
{
    m_frameSerial = NextFrameSerial();
    UpdateTransform();
    FrameCounters = CanvasFrameCounters();
    const float tolerance = DisplayTolerance();
    m_toleranceSq = tolerance * tolerance;

    const float W = float(width());
    const float H = float(height());
    const Rect2 visibleWorld(MapToWorld(QPointF(0.0, 0.0)), MapToWorld(QPointF(W, H)));
    const Rect2 screenRect(0.0f, 0.0f, W, H);
    m_visibleWorld = visibleWorld;
    m_screenRect = screenRect;
    m_viewScreen = screenRect;

    const ShapeLayerState state = CurrentLayerState();
    QPoint shift;
    bool scrolled = false;
    if (panFrame && m_layerValid && state == m_layerState && LayerShift(shift))
    {
        m_layerDashed = false;
        ScrollLayer(shift);
        const int w = m_layer.width();
        const int h = m_layer.height();
        const int dx = shift.x();
        const int dy = shift.y();
        // The rows that came into view (full width), then the columns in
        // the remaining rows: no pixel is drawn twice.
        QRect rows;
        if (dy > 0)
            rows = QRect(0, 0, w, dy + kStripOverlap);
        else if (dy < 0)
            rows = QRect(0, h + dy - kStripOverlap, w, -dy + kStripOverlap);
        rows = rows.intersected(m_layer.rect());
        QRect columns;
        if (dx != 0)
        {
            const int top = dy > 0 ? rows.bottom() + 1 : 0;
            const int bottom = dy < 0 ? rows.top() - 1 : h - 1;
            if (dx > 0)
                columns = QRect(QPoint(0, top), QPoint(dx + kStripOverlap - 1, bottom));
            else
                columns = QRect(QPoint(w + dx - kStripOverlap, top), QPoint(w - 1, bottom));
        }
        PaintShapeLayerStrip(rows);
        PaintShapeLayerStrip(columns);
        m_visibleWorld = visibleWorld;
        m_screenRect = screenRect;
        const double ratio = m_layer.devicePixelRatio();
        m_layerView *= QTransform::fromTranslate(dx / ratio, dy / ratio);
        // A dash pattern restarts where Qt clips a line: a dashed line
        // that came into view differs from a fresh frame's.
        scrolled = !m_layerDashed;
    }
    if (scrolled)
    {
        FrameCounters.scrolled = true;
    }
    else
    {
        QElapsedTimer held;
        held.start();
        FrameCounters = CanvasFrameCounters();
        m_layerDashed = false;
        const int bands = BandsForFrame();
        m_recordShapes = bands > 1 ? bands : 0;
        m_underOnBands = UnderShapesOnBands(bands);
        if (!m_underOnBands)
            m_layer.fill(QColor(m_backgroundGrey, m_backgroundGrey, m_backgroundGrey));
        m_shapesRecorded = false;
        {
            QPainter painter(&m_layer);
            PaintShapeLayer(painter);
        }
        m_recordShapes = 0;
        FrameCounters.bands = m_shapesRecorded ? m_partsDrawn : 1;
        FrameCounters.underInParts = m_underOnBands && m_shapesRecorded;
        m_underOnBands = false;

        m_shapesRecorded = false;
        m_lastFramePoints = FrameCounters.points;
        m_layerView = m_view;
        m_layerState = state;
        // Dashes depend on where the frame's edge cut them (see above).
        m_layerValid = !m_layerDashed;
        m_layerShowable = true;
        // Outlines of shapes that left the view long ago go.
        m_outlines->Trim(m_frameSerial, size_t(FrameCounters.shapes));
        m_lastFrameHoldNs = held.nsecsElapsed();
        m_lastFrameProject = GetCurrentProject();
    }
    m_layerFresh = true;
    m_layerRequests = m_requests;
}

void EditWindow::PaintShapeLayer(QPainter& painter)
{
    // Drawn by the band threads when they draw the shapes' parts.
    const bool under = m_underOnBands && m_recordShapes > 1;
    if (!under)
        PaintUnderShapes(painter);
    const AppPrefs* prefs = GetAppPrefs();
    s_penCache = nullptr;
    if (Project* project = GetCurrentProject())
    {
        if (m_recordShapes > 1)
            RecordShapeList(painter, project->FirstShape(), m_recordShapes, under);
        else if (prefs && prefs->FilledView)
            PaintByLayer(painter, project->FirstShape(), XForm());
        else
            PaintShapeList(painter, project->FirstShape(), XForm(), 0, false, false);
        painter.resetTransform();
    }
    s_penCache = nullptr;
}

void EditWindow::PaintUnderShapes(QPainter& painter)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (m_capture && m_captureOpacity == 1.0f)
        PaintBackgroundCapture(painter);

    painter.setTransform(m_view);
    PaintGrid(painter);

    const Point2 bed = BedSize();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.0, 0.0, std::trunc(double(bed.x)), std::trunc(double(bed.y))));

    painter.resetTransform();
    PaintOriginMarker(painter);

    const bool antialiasing = prefs && prefs->Antialiasing;
    if (antialiasing)
        painter.setRenderHint(QPainter::Antialiasing, true);

    if (m_capture && m_captureOpacity != 1.0f)
        PaintBackgroundCapture(painter);

    PaintPrintCutTargets(painter);
}

void EditWindow::PaintOverlay(QPainter& painter)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->Antialiasing)
        painter.setRenderHint(QPainter::Antialiasing, true);
    PaintRulerLabels(painter);

    if (m_cursorValid && prefs && prefs->ShowFullSpanCursor)
    {
        const QPointF c = m_view.map(m_cursorPosition.ToQPointF());
        QPen pen(QColor(128, 128, 128), 1);
        pen.setDashPattern({3.0, 3.0});
        painter.setPen(pen);
        painter.drawLine(QPointF(0.0, c.y()), QPointF(5000.0, c.y()));
        painter.drawLine(QPointF(c.x(), 0.0), QPointF(c.x(), 5000.0));
    }

    PaintLaserHead(painter);
    PaintJobOrigin(painter);

    if (m_tool)
    {
        m_tool->visibleWorld = m_visibleWorld;
        CallTool([&](UITool* tool) { tool->Paint(painter, m_view); });
    }

    if (CanvasDebug.drawing)
    {
        painter.resetTransform();
        painter.setPen(QPen(Qt::black, 0));
        painter.drawText(QPointF(20.0, 20.0), QStringLiteral("Points: %1").arg(FrameCounters.points));
        painter.drawText(QPointF(20.0, 40.0), QStringLiteral("Shapes: %1").arg(FrameCounters.shapes));
    }
}

double EditWindow::ScreenLength(double step) const
{
    const QPointF a = m_view.map(QPointF(0.0, 0.0));
    const QPointF b = m_view.map(QPointF(step, 0.0));
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

void EditWindow::PaintGrid(QPainter& painter)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const qint32 shade = prefs->GetGridShade();
    if (shade == 255 && !prefs->ShowCenterCross)
        return;

    const int alpha = m_capture && m_captureOpacity == 1.0f ? 32 : 255;
    int g = shade;
    int b = 248;
    if (prefs->DarkBackground)
    {
        g = 72 + (2 * shade - 496) / 3;
        b = 72;
    }
    g = std::clamp(g, 0, 255);

    const double s = std::max(0.05, double(prefs->GetGridSpacing()));
    const double p = ScreenLength(s);
    const int n = GetAppGlobals().units.IsInches() ? 8 : 10;

    const QPointF c0 = m_inverseView.map(QPointF(0.0, 0.0));
    const QPointF c1 = m_inverseView.map(QPointF(width(), height()));
    const double x0 = std::min(c0.x(), c1.x());
    const double x1 = std::max(c0.x(), c1.x());
    const double y0 = std::min(c0.y(), c1.y());
    const double y1 = std::max(c0.y(), c1.y());
    const Point2 bed = BedSize();
    const double startX = std::max(0.0, std::trunc(x0 / s) * s);
    const double startY = std::max(0.0, std::trunc(y0 / s) * s);
    const double endX = std::min(double(bed.x), x1);
    const double endY = std::min(double(bed.y), y1);

    const bool linesUsable = std::isfinite(p) && p > 0.0 && std::isfinite(startX) && std::isfinite(startY) &&
                             std::isfinite(endX) && std::isfinite(endY);
    if (shade != 255 && linesUsable)
    {
        // One family of lines at `step`, over the visible part of the bed.
        auto drawLines = [&](double step, const QColor& colour, double pixelPitch)
        {
            painter.setPen(QPen(colour, 0));
            if (pixelPitch < 1.0)
            {
                // Lines closer than a pixel cover every pixel of the area.
                if (endX >= startX && endY >= startY)
                    painter.fillRect(QRectF(QPointF(startX, startY), QPointF(endX, endY)), colour);
                return;
            }
            // Line k lies at k times the step, whatever part is in view:
            // a moved view draws the same lines at the same places.
            for (qint64 k = qint64(std::llround(startX / step));; ++k)
            {
                const double x = double(k) * step;
                if (x > endX)
                    break;
                painter.drawLine(QPointF(x, startY), QPointF(x, endY));
            }
            for (qint64 k = qint64(std::llround(startY / step));; ++k)
            {
                const double y = double(k) * step;
                if (y > endY)
                    break;
                painter.drawLine(QPointF(startX, y), QPointF(endX, y));
            }
        };
        if (p > 80.0)
        {
            const double t = std::min(1.0, (p - 60.0) / 120.0);
            const int m = (g + b) / 2;
            const int f = t >= 1.0 ? m : int(std::lround(double(b) + double(m - b) * t));
            drawLines(s / n, QColor(f, f, f, alpha), p / n);
        }
        drawLines(s, QColor(g, g, g, alpha), p);
    }

    if (prefs->ShowCenterCross)
    {
        m_layerDashed = true;
        QPen pen(prefs->DarkBackground ? Qt::white : Qt::black, 0);
        pen.setDashPattern({5.0, 5.0});
        painter.setPen(pen);
        // From fixed bed points, so that the dashes stay put as the view
        // moves; on screen the same stretch as from the visible grid out.
        const double e = std::trunc(double(bed.y) * 0.1);
        const double e2 = std::trunc(double(bed.x) * 0.1);
        painter.drawLine(QPointF(bed.x / 2.0, -e), QPointF(bed.x / 2.0, double(bed.y) + e));
        painter.drawLine(QPointF(-e2, bed.y / 2.0), QPointF(double(bed.x) + e2, bed.y / 2.0));
    }
}

void EditWindow::PaintOriginMarker(QPainter& painter)
{
    const QPointF o = m_view.map(QPointF(0.0, 0.0));
    const double sx = MirrorX() ? -1.0 : 1.0;
    const double sy = MirrorY() ? 1.0 : -1.0;
    const QColor edge(112, 64, 64);
    if (!GalvoDriver())
    {
        painter.setPen(QPen(edge, 0));
        painter.setBrush(QColor(192, 0, 0));
        painter.drawRect(QRectF(o, QSizeF(6.0 * sx, 6.0 * sy)).normalized());
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(QPen(edge, 0));
    painter.setFont(font());
    const Point2 bed = BedSize();
    if (bed.x * m_zoom > 20.0f)
        painter.drawText(QPointF(o.x() - 2.0 + 28.0 * sx, o.y() + 4.0 - 6.0 * sy), QStringLiteral("X"));
    if (bed.y * m_zoom > 20.0f)
        painter.drawText(QPointF(o.x() - 2.0 - 5.0 * sx, o.y() + 3.0 + 28.0 * sy), QStringLiteral("Y"));
}

void EditWindow::PaintRulerLabels(QPainter& painter)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const Units& units = GetAppGlobals().units;
    const bool inches = units.IsInches();
    double s = std::max(0.05, double(prefs->GetGridSpacing()));
    double p = ScreenLength(s);
    if (!std::isfinite(p) || !(p > 0.0))
        return;
    const double lower = inches ? 50.8 : 50.0;
    const double upper = inches ? 101.6 : 100.0;
    while (p < lower)
    {
        s *= 2.0;
        p *= 2.0;
    }
    while (p > upper)
    {
        s *= 0.5;
        p *= 0.5;
    }
    const double factor = inches ? 1.0 / 25.4 : 1.0;
    const double v = s * factor;
    const int decimals = v >= 2.0 ? 0 : v >= 0.2 ? 1 : 2;

    const double W = width();
    const double H = height();
    const QPointF c0 = m_inverseView.map(QPointF(0.0, 0.0));
    const QPointF c1 = m_inverseView.map(QPointF(W, H));
    const QLocale locale;
    auto label = [&](double value)
    {
        double shown = value * factor;
        if (shown == 0.0)
            shown = 0.0; // no "-0"
        return locale.toString(shown, 'f', decimals);
    };

    painter.setPen(QPen(QColor(130, 130, 130), 0));
    painter.setFont(font());
    const double xLow = std::min(c0.x(), c1.x());
    const double xHigh = std::max(c0.x(), c1.x());
    const double xStart = std::trunc(xLow / s) * s;
    for (qint64 i = 0;; ++i)
    {
        const double x = xStart + double(i) * s;
        if (x > xHigh || !std::isfinite(x))
            break;
        const double px = m_view.map(QPointF(x, 0.0)).x();
        if (px < 0.0 || px > W)
            continue;
        const QString text = label(x);
        painter.drawText(QRectF(px - 32.0, 4.0, 64.0, 64.0), Qt::AlignHCenter | Qt::AlignTop, text);
        painter.drawText(QRectF(px - 32.0, H - 4.0 - 64.0, 64.0, 64.0), Qt::AlignHCenter | Qt::AlignBottom,
                         text);
    }
    const double yLow = std::min(c0.y(), c1.y());
    const double yHigh = std::max(c0.y(), c1.y());
    const double yStart = std::trunc(yLow / s) * s;
    for (qint64 i = 0;; ++i)
    {
        const double y = yStart + double(i) * s;
        if (y > yHigh || !std::isfinite(y))
            break;
        const double py = m_view.map(QPointF(0.0, y)).y();
        if (py < 0.0 || py > H)
            continue;
        const QString text = label(y);
        painter.drawText(QRectF(4.0, py - 32.0, 64.0, 64.0), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.drawText(QRectF(W - 4.0 - 64.0, py - 32.0, 64.0, 64.0), Qt::AlignRight | Qt::AlignVCenter,
                         text);
    }
}

void EditWindow::PaintPrintCutTargets(QPainter& painter)
{
    const PrintAndCutTargets& targets = GetPrintAndCutTargets();
    if (!targets.first.valid && !targets.second.valid)
        return;
    painter.setBrush(Qt::NoBrush);
    auto ring = [&](const PrintAndCutTarget& target, const QColor& colour, double grow)
    {
        const QPointF centre = m_view.map(target.centre.ToQPointF());
        QPolygonF corners;
        for (const QPointF& corner : target.bounds.GetCornersF())
            corners.append(m_view.map(corner));
        const QRectF box = corners.boundingRect();
        const double r = std::max(box.width(), box.height()) * 0.5 + grow;
        painter.setPen(QPen(colour, 5));
        painter.drawEllipse(centre, r, r);
    };
    if (targets.first.valid)
        ring(targets.first, Qt::red, 0.0);
    if (targets.second.valid)
        ring(targets.second, Qt::blue, 0.0);
    if (targets.first.valid && targets.second.valid)
    {
        if (targets.alignScaled)
        {
            ring(targets.first, Qt::green, 6.0);
            ring(targets.second, Qt::green, 6.0);
        }
        if (targets.alignUnscaled)
        {
            ring(targets.first, Qt::cyan, 6.0);
            ring(targets.second, Qt::cyan, 6.0);
        }
    }
}

void EditWindow::PaintLaserHead(QPainter& painter)
{
    if (!m_showLaserPosition || GalvoDriver())
        return;
    const QPointF c = m_view.map(m_laserPosition.ToQPointF());
    const double sx = MirrorX() ? -1.0 : 1.0;
    const double sy = MirrorY() ? 1.0 : -1.0;
    painter.setPen(QPen(QColor(255, 0, 0, 128), 0));
    painter.setBrush(QColor(128, 0, 0, 128));
    painter.drawRect(QRectF(c.x() - 2.0 * sx, c.y() - 2.0 * sy, 4.0 * sx, 4.0 * sy).normalized());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 128), 0));
    for (int k = 0; k < 4; ++k)
    {
        const double a = double(k) * M_PI / 2.0;
        const QPointF d(std::cos(a), std::sin(a));
        painter.drawLine(c + d * 6.0, c + d * 12.0);
    }
}

void EditWindow::PaintJobOrigin(QPainter& painter)
{
    if (GalvoDriver())
        return;
    JobRoadHooks* window = GetJobRoadHooks();
    Point2 at;
    const int mode = window ? window->GetStartFromMode() : 2;
    if (mode != 2)
    {
        const Point2 bed = BedSize();
        Rect2 bounds;
        if (!window->GetJobBounds(bounds, true, false))
            bounds = Rect2(0.0f, 0.0f, bed.x, bed.y);
        AppPrefs* prefs = GetAppPrefs();
        at = prefs ? prefs->GetJobOriginPoint(bounds) : bounds.Center();
    }
    const QPointF c = m_view.map(at.ToQPointF());
    painter.setPen(QPen(QColor(64, 112, 64), 0));
    painter.setBrush(QColor(0, 192, 0, 128));
    painter.drawRect(QRectF(c.x() - 4.0, c.y() - 4.0, 8.0, 8.0));
    painter.setBrush(Qt::NoBrush);
}

void EditWindow::PaintBackgroundCapture(QPainter& painter)
{
    BitmapShape* capture = m_capture;
    if (!capture || m_captureOpacity == 0.0f || !capture->GetSourceImage())
        return;
    const QPixmap pixmap = capture->GetPreviewPixmap(1.0f);
    if (pixmap.isNull())
        return;
    painter.save();
    painter.setOpacity(double(m_captureOpacity));
    painter.setTransform(QTransform::fromTranslate(-capture->HalfWidth, -capture->HalfHeight) *
                         capture->transform.ToQTransform() * m_view);
    painter.drawPixmap(QRectF(0.0, 0.0, capture->Width, capture->Height), pixmap, QRectF(pixmap.rect()));
    painter.restore();
}
