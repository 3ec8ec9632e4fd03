/*
 * Two canvas tools: one measures, the other rotates the selected shapes about a picked centre.
 * MeasureTool tracks a start and an end while a drag runs and otherwise remembers the path segment
 * last hovered, feeding both to its dialog and drawing them in Paint. TwoPointRotateTool goes
 * through two press and release rounds, the first fixing the centre and the second turning the
 * shapes live. Its preview consists of pending undo steps, which the tool owns and takes back on
 * each refresh until the release hands them to the undo stack.
 */
#include "app/canvas/tools/edit/MeasureTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeSearch.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/edit/ToolSelection.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace
{
// The mouse handlers receive only a point, so the modifier is queried at the moment of the call.
bool CtrlHeld()
{
    return QueryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

// The text is looked up in the translation context "TwoPointRotate", whatever tool calls this.
// Without a main window nothing is shown.
void ShowHighlight(const char* text, bool information)
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ShowHighlightMessage(QCoreApplication::translate("TwoPointRotate", text), information);
}

void ClearHighlight()
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ClearHighlitMessage();
}

// A direction from the centre: none for a point on it.
bool HasDirection(const Point2& v)
{
    return v.Length() > 1e-6f;
}
} // namespace

// --- MeasureTool ---

MeasureTool::MeasureTool(EditWindow* owner) : UITool(owner) {}

// Picks the nearest of horizontal, vertical and diagonal by comparing |dy| - |dx| with the value
// it would have in each case: -length, +length or 0. For d = (10, 1) the distances are about 1.05,
// 19.05 and 9, so the result is (10, 0); for (10, 7) they are about 9.2, 15.2 and 3, so it is
// diagonal.
Point2 MeasureTool::ConstrainEnd(const Point2& s, const Point2& p)
{
    const Point2 d = p - s;
    const float a = std::fabs(d.y) - std::fabs(d.x);
    const float length = d.Length();
    const float diagonal = std::fabs(a);
    const float vertical = std::fabs(a - length);
    const float horizontal = std::fabs(-a - length);
    if (horizontal < vertical && horizontal < diagonal)
        return s + Point2(d.x, 0.0f);
    if (vertical < horizontal && vertical < diagonal)
        return s + Point2(0.0f, d.y);
    if (diagonal < horizontal && diagonal < vertical)
    {
        // The longer side sets both components and each keeps its sign: (10, -7) becomes (10,
        // -10).
        const float m = std::max(std::fabs(d.x), std::fabs(d.y));
        return s + Point2(d.x >= 0.0f ? m : -m, d.y >= 0.0f ? m : -m);
    }
    // Reached on a tie, such as a zero offset where all three distances are 0.
    return p;
}

void MeasureTool::MousePress(const Point2& pt)
{
    Point2 p = pt;
    if (!CtrlHeld())
        SnapPoint(p, ToolPrefs::ObjectSnapping(), ToolPrefs::GridSnapping(), nullptr, -1, -1, nullptr,
                  SnapFlag_NoHandle, false);
    m_start = m_end = p;
    m_dragging = true;
}

void MeasureTool::MouseMove(const Point2& pt)
{
    if (!m_dialog.IsSet())
        return;
    Point2 p = pt;
    hoverSnap.Clear();
    if (!CtrlHeld())
        SnapPointDefault(p, nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle, false);
    if (QueryKeyboardModifiers().testFlag(Qt::ShiftModifier))
        p = ConstrainEnd(m_start, p);
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::Arrow);
    if (m_dragging)
    {
        m_end = p;
        m_dialog.setPoints(m_start, m_end);
    }
    else
    {
        SegmentHit hit;
        const float d = FindNearestSegment(p, hit, 0.0f, false);
        // The distance is in mm and the tolerance in pixels, hence the division: 0.5 mm at 0.1 mm
        // per pixel counts as 5. Beyond the tolerance the last segment stays hovered and
        // highlighted.
        if (!hit.shape || d / MmPerPixel > ToolPrefs::ClickTolerance())
            return;
        // The same segment again needs neither a dialog update nor a repaint.
        if (hit.shape == m_hoveredShape && hit.prim == m_hoveredSegment)
            return;
        m_hoveredShape = hit.shape;
        m_hoveredSegment = hit.prim;
        m_dialog.setSegment(m_hoveredShape, m_hoveredSegment);
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void MeasureTool::MouseRelease(const Point2& pt)
{
    m_dragging = false;
    Point2 p = pt;
    if (!CtrlHeld())
        SnapPoint(p, ToolPrefs::ObjectSnapping(), ToolPrefs::GridSnapping(), nullptr, -1, -1, nullptr,
                  SnapFlag_NoHandle, false);
    m_end = p;
    // Hover is not updated during a drag, so this is the shape found before the press, or null if
    // none was.
    if (m_dialog.IsSet())
        m_dialog.setShape(m_hoveredShape);
}

// Drops the borrowed shape pointer so that Paint and the next release no longer use it. A running
// drag goes on, and false reports that nothing was cancelled.
bool MeasureTool::Cancel(QMouseEvent*)
{
    m_hoveredShape = nullptr;
    m_hoveredSegment = 0;
    return false;
}

void MeasureTool::Paint(QPainter& painter, const QTransform& view)
{
    painter.save();
    if (m_dragging)
    {
        painter.setPen(QPen(QColor(255, 0, 255, 192), 2.0));
        painter.drawLine(view.map(m_start.ToQPointF()), view.map(m_end.ToQPointF()));
        painter.restore();
        return;
    }
    PathShape* path = m_hoveredShape ? m_hoveredShape->GetPath() : nullptr;
    if (!path || m_hoveredShape->IsHidden())
    {
        painter.restore();
        return;
    }
    // Qt applies the left factor first: shape to world, then world to view.
    const QTransform m = m_hoveredShape->GetWorldTransform() * view;
    const QPen normal(QColor(0, 255, 0, 96), 3.0);
    const QPen hovered(QColor(255, 0, 255, 192), 3.0);
    for (qsizetype k = 0; k < path->PrimCount(); ++k)
    {
        painter.setPen(k == m_hoveredSegment ? hovered : normal);
        const PathPrim& prim = path->Prim(k);
        const PathVertex& a = path->Vertex(prim.start);
        const PathVertex& b = path->Vertex(prim.end);
        if (!prim.IsBezier())
        {
            painter.drawLine(m.map(a.Pos().ToQPointF()), m.map(b.Pos().ToQPointF()));
            continue;
        }
        QList<QPointF> points;
        // The control points are mapped before flattening, so the curve is split in view
        // coordinates and follows the zoom.
        FlattenBezier(m.map(a.Pos().ToQPointF()), m.map(a.OutHandle().ToQPointF()),
                      m.map(b.InHandle().ToQPointF()), m.map(b.Pos().ToQPointF()), 1.0, points);
        painter.drawPolyline(QPolygonF(points));
    }
    painter.restore();
}

// --- TwoPointRotateTool ---

TwoPointRotateTool::TwoPointRotateTool(EditWindow* owner) : UITool(owner), m_shapes(CurrentSelection())
{
    ShowHighlight("Select the first point - the center of rotation", true);
}

// A tool replaced in the middle of a drag puts the shapes back.
TwoPointRotateTool::~TwoPointRotateTool()
{
    DiscardPending();
}

// Takes the preview back in reverse order of creation, scale before rotation, and frees both
// steps. Only steps not yet given to the undo stack may be held here.
void TwoPointRotateTool::DiscardPending()
{
    if (m_pendingScale)
    {
        m_pendingScale->Undo();
        delete m_pendingScale;
        m_pendingScale = nullptr;
    }
    if (m_pendingRotation)
    {
        m_pendingRotation->Undo();
        delete m_pendingRotation;
        m_pendingRotation = nullptr;
    }
    ClearHighlight();
}

void TwoPointRotateTool::MousePress(const Point2& pt)
{
    Point2 p = pt;
    if (!CtrlHeld())
        SnapPoint(p, ToolPrefs::ObjectSnapping(), ToolPrefs::GridSnapping(), nullptr, -1, -1, nullptr,
                  SnapFlag_NoHandle, false);
    if (m_step == 0)
    {
        m_centre = p;
    }
    else
    {
        // Both points start equal, so a refresh before the pointer moves yields an angle of 0.
        m_first = m_pointer = p;
        ShowHighlight("Drag the 2nd point to rotate, hold [Shift] to also scale", true);
    }
    m_pressed = true;
}

void TwoPointRotateTool::MouseMove(const Point2& pt)
{
    Point2 p = pt;
    hoverSnap.Clear();
    // Ctrl inverts the object snapping preference here: it suspends snapping when that is on and
    // enables it when off. If the test fails, grid snapping is skipped too.
    if (CtrlHeld() != ToolPrefs::ObjectSnapping())
        SnapPoint(p, true, ToolPrefs::GridSnapping(), nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle,
                  m_step == 1 && m_pressed);
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::TwoPointRotate);
    if (m_step != 0 && m_pressed)
    {
        m_pointer = p;
        Refresh();
    }
}

// Rebuilds the preview from the untouched shapes each time, so successive moves don't add up.
// Shift is read anew here, which lets scaling come and go within one drag.
void TwoPointRotateTool::Refresh()
{
    if (!(m_pressed && m_step == 1))
        return;
    if (m_pendingScale)
    {
        m_pendingScale->Undo();
        delete m_pendingScale;
        m_pendingScale = nullptr;
    }
    if (m_pendingRotation)
    {
        m_pendingRotation->Undo();
        delete m_pendingRotation;
        m_pendingRotation = nullptr;
    }
    const Point2 a = m_first - m_centre;
    const Point2 b = m_pointer - m_centre;
    // A drag from or to the centre has no direction (and no finite scale):
    // the shapes stay as they are.
    if (HasDirection(a) && HasDirection(b))
    {
        // A positive angle turns clockwise: the first direction is carried
        // onto the pointer's.
        const float angle = std::atan2(a.y, a.x) - std::atan2(b.y, b.x);
        // With the first point at (10, 0) from the centre and the pointer at (0, 10), the angle is
        // 0 - 90 = -90 degrees, held in radians.
        m_pendingRotation = new UndoRotateShapes(m_shapes, angle, m_centre);
        if (QueryKeyboardModifiers().testFlag(Qt::ShiftModifier))
        {
            // A first point 20 mm from the centre and a pointer at 30 mm give 1.5 on both axes.
            // The direction check above keeps the divisor from being zero.
            const float s = b.Length() / a.Length();
            m_pendingScale = new UndoScaleShapes(m_shapes, Point2(s, s), m_centre);
        }
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void TwoPointRotateTool::MouseRelease(const Point2& pt)
{
    m_pressed = false;
    Point2 p = pt;
    if (!CtrlHeld())
        SnapPointDefault(p, nullptr, -1, -1, nullptr, SnapFlag_NoHandle, m_step == 1);
    if (m_step == 0)
    {
        m_step = 1;
        ShowHighlight("Click and drag the 2nd point, where you will rotate from", false);
        return;
    }
    m_step = 0;
    ClearHighlight();
    // A press without a move, or a drag ending on the centre, leaves no step: nothing is pushed,
    // and the tool waits for a new centre.
    if (!m_pendingRotation)
        return;
    UndoStack* stack = GetUndoStack();
    UndoNode* rotation = m_pendingRotation;
    UndoNode* scale = m_pendingScale;
    // Ownership passes to the stack, so the members are cleared; otherwise DiscardPending would
    // undo and delete steps the stack holds.
    m_pendingRotation = nullptr;
    m_pendingScale = nullptr;
    if (scale)
    {
        // The group makes rotation and scale a single undo entry.
        stack->BeginGroup();
        stack->Push(rotation);
        stack->Push(scale);
        stack->EndGroup();
    }
    else
    {
        stack->Push(rotation);
    }
    // Posted: the window's switch to the selection tool replaces this tool,
    // which must not happen inside its own handler.
    LaserEvent::Post(LaserEvent_RotateToolDone);
}

// Succeeds only while the second point is being dragged. The step stays at 1, so the release that
// follows finds nothing pending and returns to picking a centre.
bool TwoPointRotateTool::Cancel(QMouseEvent*)
{
    if (m_pressed && m_step >= 1)
    {
        m_pressed = false;
        DiscardPending();
        return true;
    }
    return false;
}

// Points are mapped first and drawn with an untransformed painter, so circles and pens keep their
// size at any zoom.
void TwoPointRotateTool::Paint(QPainter& painter, const QTransform& view)
{
    if (m_step <= 0)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = view.map(m_centre.ToQPointF());
    if (m_pressed)
    {
        const QPointF first = view.map(m_first.ToQPointF());
        const QPointF pointer = view.map(m_pointer.ToQPointF());
        painter.setPen(QPen(Qt::blue, 2.0));
        painter.drawLine(centre, first);
        painter.setPen(QPen(Qt::red, 2.0));
        painter.drawLine(centre, pointer);
        painter.drawEllipse(pointer, 5.0, 5.0);
    }
    painter.setPen(QPen(Qt::red, 2.0));
    painter.drawEllipse(centre, 5.0, 5.0);
    painter.restore();
}
