/*
 * Keeps the canvas's view, the mapping between bed millimetres and widget pixels, together with
 * the cursor readout, the background capture and the timer work. Zoom and centre are the stored
 * state: the view methods change them, call UpdateTransform to rebuild both matrices and
 * MmPerPixel, and then ask for a frame. Mapping reads the matrices as last built, so a new zoom or
 * centre does not show in it before that call. One timer steps the selection's dashes and the
 * layer flash; another advances a frame drawn off the window's thread.
 */
#include "app/canvas/EditWindow.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/CanvasShapeIndex.h"
#include "app/canvas/OutlineCache.h"
#include "app/canvas/EditWindowFrame.h"
#include "app/canvas/PaintRecording.h"
#include "app/canvas/tools/UITool.h"

#include <QLocale>
#include <QResizeEvent>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

float MmPerPixel = 1.0f;
float PixelsPerMm = 1.0f;
CanvasDebugFlags CanvasDebug;
CanvasFrameCounters FrameCounters;

namespace
{
Point2 BedSize()
{
    return GetAppGlobals().workspace.bedSize;
}

// Without preferences the view is not mirrored. The flag is read anew on each call, so a changed
// setting takes effect with the next UpdateTransform.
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

// A product that overflowed to infinity ends at MaxZoom, but std::clamp lets NaN through, so
// callers test their input first.
float ClampZoom(float zoom)
{
    return std::clamp(zoom, EditWindow::MinZoom, EditWindow::MaxZoom);
}
} // namespace

EditWindow::EditWindow(QWidget* parent)
    : QWidget(parent), m_index(std::make_unique<CanvasShapeIndex>()),
      m_outlines(std::make_unique<OutlineCache>()), m_recording(std::make_unique<PaintRecording>())
{
    const Point2 bed = BedSize();
    m_centre = Point2(bed.x * 0.5f, bed.y * 0.5f);
    // Every frame covers the whole widget with the backing image.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Each 100 ms tick is one step of the dashes and of a layer flash.
    m_timerId = startTimer(100, Qt::CoarseTimer);
}

EditWindow::~EditWindow()
{
    // Comes first, while the tool, the capture and the members a frame under way may use still
    // exist.
    AbandonBackgroundFrame();
    if (m_timerId)
        killTimer(m_timerId);
    delete m_tool;
    m_tool = nullptr;
    delete m_capture;
    m_capture = nullptr;
    if (CaptureHooks* window = GetCaptureHooks())
        window->SetSaveBackgroundCaptureEnabled(false);
}

// --- view ---

void EditWindow::UpdateTransform()
{
    const double W = width();
    const double H = height();
    const Point2 bed = BedSize();
    const double w = bed.x;
    const double h = bed.y;
    // No size, no scale: the previous view stays usable.
    if (!(W > 0.0) || !(H > 0.0) || !(w > 0.0) || !(h > 0.0))
        return;
    // Zoom 1 just fits the bed: an 800 x 600 widget over a 400 x 400 bed gives min(2, 1.5) = 1.5
    // pixels per millimetre, times the zoom.
    const double s = std::min(W / w, H / h) * double(m_zoom);
    if (!std::isfinite(s) || !(s > 0.0))
        return;
    const double sx = MirrorX() ? -s : s;
    // World y grows upwards and widget y downwards, so the unmirrored case is the one with the
    // negative scale.
    const double sy = MirrorY() ? s : -s;
    // The precise centre follows the stored one whenever that was set
    // other than by a pan step.
    if (float(m_preciseCentre.x()) != m_centre.x || float(m_preciseCentre.y()) != m_centre.y)
        m_preciseCentre = QPointF(double(m_centre.x), double(m_centre.y));
    QTransform view;
    view.translate(W / 2.0, H / 2.0);
    view.scale(sx, sy);
    view.translate(-m_preciseCentre.x(), -m_preciseCentre.y());
    // The offset on a grid of 2^-20 pixels: a pan of whole pixels then moves
    // it by exactly whole pixels, and lines that fall on pixel edges round
    // alike in the scrolled layer and in a fresh frame.
    constexpr double quantum = 1048576.0;
    view.setMatrix(view.m11(), view.m12(), view.m13(), view.m21(), view.m22(), view.m23(),
                   std::round(view.dx() * quantum) / quantum, std::round(view.dy() * quantum) / quantum,
                   view.m33());
    // Tested before anything is stored, so that m_view and m_inverseView stay a matching pair when
    // this view cannot be used.
    bool invertible = false;
    const QTransform inverse = view.inverted(&invertible);
    if (!invertible)
        return;
    m_view = view;
    m_inverseView = inverse;
    // m11 is negative in a view mirrored in x; the pixel size has to stay positive for tolerances.
    MmPerPixel = float(std::fabs(inverse.m11()));
    PixelsPerMm = 1.0f / MmPerPixel;
}

void EditWindow::ZoomAt(const Point2& at, float factor)
{
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return;
    // At a bound, a step further out or in changes nothing and costs no frame.
    if ((m_zoom == MinZoom && factor < 1.0f) || (m_zoom == MaxZoom && factor > 1.0f))
        return;
    const float zoom = ClampZoom(m_zoom * factor);
    // The factor that is really applied keeps the point in place also when
    // the zoom stops at a bound.
    const float applied = zoom / m_zoom;
    // Has to run before UpdateTransform, as it needs the inverse of the view the user pointed
    // into.
    const Point2 p = MapToWorld(at.ToQPointF());
    const Point2 d = p - m_centre;
    // Equals p - d / applied. With the centre at 100, the point at 140 and a factor of 2, the
    // centre moves to 120: the point is then 20 away instead of 40, at twice the scale, so on the
    // same pixel.
    m_centre = m_centre - d / applied + d;
    m_zoom = zoom;
    UpdateTransform();
    if (m_tool)
        CallTool([](UITool* tool) { tool->ViewChanged(); });
    RequestZoomFrame();
}

void EditWindow::ZoomBy(float factor)
{
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return;
    m_zoom = ClampZoom(m_zoom * factor);
    UpdateTransform();
    if (m_tool)
        CallTool([](UITool* tool) { tool->ViewChanged(); });
    RequestZoomFrame();
}

void EditWindow::ZoomToRect(const Point2& a, const Point2& b)
{
    m_centre = Point2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    float rw = std::fabs(a.x - b.x);
    float rh = std::fabs(a.y - b.y);
    // A rectangle without width or height, such as a single point, counts as 1 mm there, which
    // avoids a division by zero.
    if (rw == 0.0f)
        rw = 1.0f;
    if (rh == 0.0f)
        rh = 1.0f;
    const Point2 bed = BedSize();
    // A 100 x 50 rectangle on a 400 x 300 bed gives min(4, 6) * 0.96 = 3.84; the factor leaves a
    // small margin. A bed without size gives 0, and the old zoom stays.
    const float zoom = std::min(bed.x / rw, bed.y / rh) * 0.96f;
    if (std::isfinite(zoom) && zoom > 0.0f)
        m_zoom = ClampZoom(zoom);
    UpdateTransform();
    if (m_tool)
        CallTool([](UITool* tool) { tool->ViewChanged(); });
    update();
}

void EditWindow::PanByPixels(const Point2& delta)
{
    PanView(double(delta.x), double(delta.y));
}

void EditWindow::PanView(double dx, double dy)
{
    // Brings m_preciseCentre in line with a centre set elsewhere, and the scale up to date, before
    // the step is added.
    UpdateTransform();
    const double mmPerPixel = std::fabs(m_inverseView.m11());
    m_preciseCentre.rx() -= dx * mmPerPixel;
    m_preciseCentre.ry() += dy * mmPerPixel;
    // The rounded copy must be exactly the float of the precise centre; otherwise UpdateTransform
    // would take it for a centre set from outside and drop the fraction.
    m_centre = Point2(float(m_preciseCentre.x()), float(m_preciseCentre.y()));
    UpdateTransform();
    RequestPanFrame();
}

void EditWindow::SetView(float zoom, const Point2& centre)
{
    // An unusable zoom is ignored, but the centre is still taken.
    if (std::isfinite(zoom) && zoom > 0.0f)
        m_zoom = ClampZoom(zoom);
    m_centre = centre;
    UpdateTransform();
    if (m_tool)
        CallTool([](UITool* tool) { tool->ViewChanged(); });
    update();
}

Point2 EditWindow::MapToWorld(const QPoint& widgetPoint) const
{
    return MapToWorld(QPointF(widgetPoint));
}

Point2 EditWindow::MapToWorld(const QPointF& widgetPoint) const
{
    const QPointF p = m_inverseView.map(widgetPoint);
    return Point2(float(p.x()), float(p.y()));
}

Point2 EditWindow::MapToScreen(const Point2& world) const
{
    const QPointF p = m_view.map(world.ToQPointF());
    return Point2(float(p.x()), float(p.y()));
}

void EditWindow::ShowCursorPosition(const QPoint& widgetPoint)
{
    Point2 p = MapToWorld(widgetPoint);
    AppPrefs* prefs = GetAppPrefs();
    if (prefs && !(QueryKeyboardModifiers() & Qt::ControlModifier))
    {
        Point2 snapped = p;
        prefs->SnapToGrid(snapped);
        // The snapped point counts only when near: with a grid snap of 1 and 0.1 mm per pixel,
        // within 0.5 mm. Holding Ctrl shows the raw point.
        if ((snapped - p).Length() < prefs->GetGridSnap() * MmPerPixel * 5.0f)
            p = snapped;
    }
    ShowCoordinates(p);
}

void EditWindow::ShowCoordinates(const Point2& world)
{
    // Compared before the new position is stored; it decides below whether the full-span cursor
    // needs a repaint.
    const bool changed = !m_cursorValid || world != m_cursorPosition;
    m_cursorPosition = world;
    m_cursorValid = true;

    QString toolText;
    bool replace = false;
    bool hasText = false;
    if (m_tool)
        hasText = m_tool->GetStatusText(toolText, replace);

    QString text;
    if (hasText && replace)
    {
        text = toolText;
    }
    else
    {
        const QLocale locale;
        if (GetAppGlobals().units.IsInches())
        {
            // Inches per millimetre: 25.4 mm reads 1.000.
            const double f = 0.03937008;
            text = QStringLiteral("x: %1, y: %2 in  ")
                       .arg(locale.toString(double(world.x) * f, 'f', 3),
                            locale.toString(double(world.y) * f, 'f', 3));
        }
        else
        {
            text =
                QStringLiteral("x: %1, y: %2 mm  ")
                    .arg(locale.toString(double(world.x), 'f', 2), locale.toString(double(world.y), 'f', 2));
        }
        if (hasText)
            text += toolText;
    }
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ShowCoordinateText(text);

    const AppPrefs* prefs = GetAppPrefs();
    if (changed && prefs && prefs->ShowFullSpanCursor)
        update();
}

// --- small operations ---

void EditWindow::SetLaserPosition(const Point2& world)
{
    m_laserPosition = world;
    if (m_showLaserPosition)
        update();
}

void EditWindow::SetShowLaserPosition(bool show)
{
    m_showLaserPosition = show;
    update();
}

bool EditWindow::SetBackgroundCapture(BitmapShape* shape)
{
    // On false the caller still owns the shape; on true the canvas does, and deletes it when
    // cleared or destroyed.
    if (!shape || m_capture)
        return false;
    m_capture = shape;
    if (CaptureHooks* window = GetCaptureHooks())
        window->SetSaveBackgroundCaptureEnabled(true);
    update();
    return true;
}

void EditWindow::ClearBackgroundCapture()
{
    delete m_capture;
    m_capture = nullptr;
    if (CaptureHooks* window = GetCaptureHooks())
        window->SetSaveBackgroundCaptureEnabled(false);
    update();
}

void EditWindow::SetBackgroundCaptureOpacity(float opacity)
{
    // NaN would pass through std::clamp, so any value that is not finite hides the capture.
    m_captureOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    update();
}

void EditWindow::SetFlashLayer(CutSetting* layer, int ticks)
{
    m_flashLayer = layer;
    m_flashCount = layer ? std::max(0, ticks) : 0;
    update();
}

void EditWindow::CancelTool()
{
    if (!m_tool)
        return;
    CallTool([](UITool* tool) { tool->Cancel(nullptr); });
    update();
}

void EditWindow::RefreshTool()
{
    if (!m_tool)
        return;
    CallTool([](UITool* tool) { tool->Refresh(); });
    update();
}

void EditWindow::NotifySelectionChanged()
{
    if (!m_tool)
        return;
    CallTool([](UITool* tool) { tool->SelectionChanged(); });
    update();
    // The tool's status text may depend on the selection, so the readout is written again for the
    // last cursor point.
    if (m_cursorValid)
        ShowCoordinates(m_cursorPosition);
}

bool EditWindow::ForwardToTextTool(const QString& text)
{
    if (m_toolNumber != 11 || !m_tool)
        return false;
    bool taken = false;
    CallTool([&](UITool* tool) { taken = tool->InputText(text); });
    return taken;
}

void EditWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden canvas gets its pending resize again with every render.
    if (event->size() != m_layer.deviceIndependentSize().toSize())
        m_layerValid = false;
    // Tools hold the widget's area in pixels as their view rectangle, which has to follow the new
    // size.
    if (m_tool)
        m_tool->viewRect = Rect2(0.0f, 0.0f, float(width()), float(height()));
}

void EditWindow::timerEvent(QTimerEvent* event)
{
    if (m_frameTimerId && event->timerId() == m_frameTimerId)
    {
        AdvanceBackgroundFrame();
        return;
    }
    if (event->timerId() != m_timerId)
    {
        QWidget::timerEvent(event);
        return;
    }
    MainWindowHooks* window = GetMainWindowHooks();
    // Dashes and flash both stand still meanwhile; a flash keeps its remaining ticks.
    if (!GetCurrentProject() || !window || window->IsBusy())
        return;
    if (!CurrentSelection().isEmpty())
    {
        m_dashPhase += 1.0f;
        if (m_dashPhase > 100.0f)
            m_dashPhase = 0.0f;
        QWidget* main = window->WindowWidget();
        const bool active = main && main->isActiveWindow();
        // Behind another window the dashes step every 200 ms.
        if (active || (int(m_dashPhase) % 2) == 0)
            update();
    }
    if (m_flashLayer)
    {
        // The last tick ends the flash: a count of 3 goes to 2, then 1, and the third tick clears
        // the layer.
        if (m_flashCount <= 1)
        {
            m_flashLayer = nullptr;
            m_flashCount = 0;
        }
        else
        {
            --m_flashCount;
        }
        update();
    }
}
