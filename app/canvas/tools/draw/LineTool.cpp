// The line tool's pointer handling, keys, status text and painting; its
// document edits are in LineToolEdits.cpp.

#include "app/canvas/tools/draw/LineTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeMarks.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

// Shared by every line tool, as it lives outside the class; Paint reads it, and the H key flips
// it.
bool LineNodesVisible = true;

namespace
{
// A press that moves this far (pixels) places a smooth point.
constexpr float kDragStartPixels = 12.0f;

QString HintText()
{
    return QCoreApplication::translate("QObject",
                                       "Press the (S) key to toggle between smooth and corner point mode");
}

bool ShiftHeld()
{
    return QueryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool CtrlHeld()
{
    return QueryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

// An open path with segments on the current layer that a press may
// continue or join: the leaf the snap came from.
PathShape* SnappedOpenPath(const SnapResult& snap, const PathShape* line)
{
    // Grid and other kinds of snap are turned down here, since BeginPress needs a vertex index to
    // tell which end was hit.
    if (snap.kind != SnapKind_Vertex)
        return nullptr;
    // The drawn line itself is left out: reaching its own start is a matter of closing it, which
    // AddPoint does, not of joining.
    Shape* shape = snap.item ? snap.item : snap.shape;
    if (!shape || shape == line || shape->GetType() != ShapeType_Path)
        return nullptr;
    auto* path = static_cast<PathShape*>(shape);
    // BeginPress reads the first and last segment of the result, so a path without segments must
    // not get through.
    if (path->PrimCount() < 1 || path->IsClosed())
        return nullptr;
    if (shape->GetCutSettingRecord() != GetCurrentLayerColor())
        return nullptr;
    return path;
}
} // namespace

LineTool::LineTool(EditWindow* owner) : UITool(owner)
{
    m_stroke.stage = LineToolState::Idle;
    m_halfSize = NodeHalfSize();
    ShowHint();
}

LineTool::~LineTool()
{
    // The line is left as it is, its last preview segment included.
    HideHint();
    // Without a canvas there is no cursor to put back.
    if (canvas)
        ToolCursors::SetArrow(this);
}

void LineTool::ShowHint()
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ShowHighlightMessage(HintText(), true);
    // Set even when there is no window, so that MouseMove does not try again on each hover.
    m_hintShown = true;
}

void LineTool::HideHint()
{
    if (!m_hintShown)
        return;
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ClearHighlitMessage();
    m_hintShown = false;
}

bool LineTool::ObjectSnapping() const
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return false;
    // Ctrl inverts the preference while it is held: with snapping on it turns it off, with
    // snapping off it turns it on.
    return prefs->GetObjSnapEnabled() != CtrlHeld();
}

// Moves the point in place. With both kinds of snapping off, neither the point nor the result is
// touched, so the caller has to clear the result beforehand, as MouseMove does.
void LineTool::SnapByPrefs(Point2& point, SnapResult* result)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    const int count = m_stroke.segmentStartVertexCount;
    const bool grid = prefs->GetGridSnapEnabled();
    if (ObjectSnapping())
        SnapPoint(point, true, grid, m_stroke.path, count, count - 1, result, SnapFlag_NoHandle, false);
    else if (grid)
        SnapPoint(point, false, true, m_stroke.path, count, count - 1, result, SnapFlag_NoHandle, false);
}

// Compares D = |dy| - |dx| with the length: D is near -length for a flat offset, near +length for
// a steep one and near 0 for a diagonal one, and the closest of the three wins. For d = (10, 1), D
// is -9 and the length about 10.05, so plus is 1.05, minus 19.05 and absD 9: horizontal. The
// change to diagonal comes at about 24 degrees from an axis. A zero offset makes all three 0, so
// no strict comparison holds and the point stays.
bool LineTool::ConstrainAbout(Point2& point, const Point2& anchor)
{
    const Point2 d = point - anchor;
    const float length = d.Length();
    const float D = std::fabs(d.y) - std::fabs(d.x);
    const float minus = std::fabs(D - length);
    const float plus = std::fabs(D + length);
    const float absD = std::fabs(D);
    if (minus > plus && absD > plus)
    {
        point.y = anchor.y;
        return true;
    }
    if (plus > minus && absD > minus)
    {
        point.x = anchor.x;
        return true;
    }
    if (plus > absD && minus > absD)
    {
        // The larger component is used for both axes, so d = (10, -6) becomes (10, -10): the point
        // moves outward to the diagonal, not to its nearest spot on it.
        const float m = std::max(std::fabs(d.x), std::fabs(d.y));
        point.x = anchor.x + (d.x < 0.0f ? -m : m);
        point.y = anchor.y + (d.y < 0.0f ? -m : m);
        return true;
    }
    return false;
}

void LineTool::ConstrainIfShift(Point2& point, const Point2& anchor)
{
    // The flag is only raised here. BeginPress and MouseMove lower it before they call this, and
    // Paint shows the guide rays while it is up.
    if (ShiftHeld() && ConstrainAbout(point, anchor))
        m_constrained = true;
}

void LineTool::SetCursorForSnap(int kind)
{
    ToolCursors::SetForSnapKind(this, kind,
                                m_smoothMode ? ToolCursors::FilletPoint : ToolCursors::CornerPoint);
}

// --- pointer ---

void LineTool::MousePress(const Point2& pt)
{
    BeginPress(pt, true);
}

// Moves the stage on from the previous point first, then lets a snap to another path override it
// with Continuing or Joining. No document edit happens here; the preview follows from the
// MouseMove calls, the first of them at the latest in MouseRelease.
void LineTool::BeginPress(const Point2& pt, bool withSnapping)
{
    LineToolState& s = m_stroke;
    m_lastPointer = pt;
    m_constrained = false;
    m_attached = false;
    HideHint();

    if (s.segmentStartVertexCount >= 2)
    {
        if (s.stage == LineToolState::FirstPoint)
        {
            s.stage = LineToolState::Drawing;
        }
        else if (s.stage == LineToolState::Continuing)
        {
            s.stage = LineToolState::Curving;
            // The handles of the previous drag are kept apart, because a drag in this press writes
            // its own into dragHandle and dragHandleMirror.
            s.storedHandle = s.dragHandle;
            s.storedHandleMirror = s.dragHandleMirror;
        }
        else if (s.stage == LineToolState::Curving)
        {
            s.stage = LineToolState::Drawing;
        }
    }
    else
    {
        // With no point or just one placed, the line is still its first segment, which
        // PreviewNewLine rewrites in place.
        s.stage = LineToolState::FirstPoint;
    }

    Point2 p = pt;
    AppPrefs* prefs = GetAppPrefs();
    const int count = s.segmentStartVertexCount;
    if (withSnapping && ObjectSnapping())
    {
        SnapResult snap;
        SnapPoint(p, true, prefs && prefs->GetGridSnapEnabled(), s.path, count, count - 1, &snap,
                  SnapFlag_NoHandle, false);
        if (PathShape* target = SnappedOpenPath(snap, s.path))
        {
            // In a path of four vertices with segments 0-1, 1-2 and 2-3, vertex 3 counts as the
            // end and vertex 0 as the start; a press on vertex 1 or 2 does not continue the path.
            const int vertex = snap.index;
            const int n = int(target->VertexCount());
            const int lastEnd = target->Prim(target->PrimCount() - 1).end;
            const int firstStart = target->Prim(0).start;
            // New points are appended after the last vertex, which must be
            // the end they continue from (after a reversal, the start).
            const bool atEnd = vertex == lastEnd && lastEnd == n - 1;
            const bool atStart = !atEnd && vertex == firstStart && firstStart == 0;
            if (count == 0 && (atEnd || atStart))
            {
                // The vertices already in the path count as placed points, so the next press sees
                // at least two and moves Continuing on to Curving.
                s.segmentStartVertexCount = n;
                m_lastPoint = snap.position;
                s.path = target;
                // Tells MouseRelease that this press took over an existing vertex, so the point
                // count must not go up again.
                m_attached = true;
                s.continueAtStart = atStart;
                s.stage = LineToolState::Continuing;
            }
            else if (count > 0)
            {
                // With a line already begun, the other path is only remembered. JoinTargetPath
                // does the join once the button is up or the press has become a drag.
                m_joinTarget = target;
                m_lastPoint = snap.position;
                s.stage = LineToolState::Joining;
                m_attached = true;
            }
        }
    }
    else if (withSnapping && prefs && prefs->GetGridSnapEnabled())
    {
        SnapPoint(p, false, true, s.path, count, count - 1, nullptr, SnapFlag_NoHandle, false);
    }
    // The test reads the field and not the local count, which is still 0 when this press has just
    // attached to a path. Shift comes after snapping and so has the last word on the position.
    if (s.segmentStartVertexCount > 0)
        ConstrainIfShift(p, m_lastPoint);
    s.pressPoint = p;
    s.newPoint = p;
    s.buttonHeld = true;
    s.curveDrag = false;
    s.smoothPoint = m_smoothMode;
}

void LineTool::Refresh()
{
    // Replays the raw pointer position, not the snapped one, so snapping and the Shift constraint
    // are worked out afresh from the current keys and settings.
    MouseMove(m_lastPointer);
}

// Handles three situations: a press that has not moved far enough to be a drag, a drag that pulls
// out handles, and a hover with the button up. Each of them ends in UpdatePreview, which edits the
// document according to the stage.
void LineTool::MouseMove(const Point2& pt)
{
    LineToolState& s = m_stroke;
    m_lastPointer = pt;
    m_constrained = false;
    const bool placed = s.segmentStartVertexCount > 0;
    if (s.buttonHeld)
    {
        if (!s.curveDrag)
        {
            Point2 p = pt;
            if (placed)
                ConstrainIfShift(p, m_lastPoint);
            // Positions are in millimetres, so the distance is divided by the millimetres per
            // pixel: at 0.1 mm per pixel the press becomes a drag after 1.2 mm. The threshold thus
            // feels the same at any zoom.
            if ((p - s.pressPoint).Length() / MmPerPixel < kDragStartPixels)
            {
                ToolCursors::SetArrow(this);
                UpdatePreview();
                return;
            }
            // Stays set until the next press, so bringing the pointer back near the press point
            // shortens the handles but does not turn the drag into a click again.
            s.curveDrag = true;
            s.smoothPoint = true;
            // The constraint tested above was about the last point. From here on Shift works about
            // the press point, so the flag starts over.
            m_constrained = false;
        }
        Point2 p = pt;
        ConstrainIfShift(p, s.pressPoint);
        s.dragHandle = p;
        // The mirror lies as far on the other side of the press point: a press at (10, 10) with
        // the pointer at (13, 12) gives (7, 8).
        s.dragHandleMirror = s.pressPoint * 2.0f - p;
        ToolCursors::SetFilletPoint(this);
        repaintRequest = true;
        UpdatePreview();
        return;
    }

    // Drops the smooth flag that a drag may have forced, so the next point follows the S mode
    // again.
    s.smoothPoint = m_smoothMode;
    if (!m_hintShown)
        ShowHint();
    Point2 p = pt;
    // SnapByPrefs may leave the result alone, and an old snap kind would then pick the wrong
    // cursor.
    hoverSnap.Clear();
    SnapByPrefs(p, &hoverSnap);
    if (placed)
        ConstrainIfShift(p, m_lastPoint);
    SetCursorForSnap(hoverSnap.kind);
    s.newPoint = p;
    UpdatePreview();
}

// Settles the pressed point and at once starts the preview of the next segment. It runs MouseMove
// twice: first with the button still held, to lay the final form of this point, then with it up,
// to lay the segment that follows the pointer.
void LineTool::MouseRelease(const Point2& pt)
{
    LineToolState& s = m_stroke;
    if (!s.buttonHeld)
        return;
    // The first vertex is saved before MouseMove runs, because later moves overwrite the smooth
    // flag and the drag handles, while PreviewNewLine still needs the originals when the second
    // point is previewed.
    if (s.segmentStartVertexCount == 0)
    {
        const Point2 c = s.newPoint;
        m_savedFirst = s.curveDrag ? PathVertex(c, s.dragHandle, s.dragHandleMirror, s.smoothPoint)
                                   : PathVertex(c, c, c, s.smoothPoint);
        m_firstPointSmooth = s.smoothPoint;
        s.keepFirstHandles = s.curveDrag;
    }
    MouseMove(pt);
    // The move may have joined and ended the stroke.
    if (!s.buttonHeld)
        return;
    s.buttonHeld = false;
    // The order matters: the old last point has to move to m_previousPoint before the press point
    // replaces it. GetStatusText measures its angle between these two and the new point.
    m_previousPoint = m_lastPoint;
    m_lastPoint = s.pressPoint;
    s.lastPointCurved = s.curveDrag;
    // Forgetting the preview step is what makes it permanent, since UndoPendingIfNewest then has
    // nothing to take back. In the FirstPoint stage the step is kept, because the second point
    // still belongs to the same new line.
    if (s.stage != LineToolState::Continuing && s.stage != LineToolState::FirstPoint)
        s.committedStep = nullptr;
    if (s.stage == LineToolState::Curving)
        s.continueAtStart = false;
    if (s.closed)
    {
        FinishLine();
    }
    else
    {
        // An attached press adds no point, as BeginPress has already taken the count from the
        // path. The handles the path came with are kept.
        if (m_attached)
            s.keepFirstHandles = true;
        else
            ++s.segmentStartVertexCount;
        m_attached = false;
    }
    // Reached on the second point: the first click raises the count to 1 and stays in FirstPoint,
    // the second raises it to 2, lets go of the step that created the line and goes on to Drawing.
    if (s.stage == LineToolState::FirstPoint && s.segmentStartVertexCount > 1)
    {
        s.committedStep = nullptr;
        s.stage = LineToolState::Drawing;
    }
    else if (s.stage == LineToolState::Curving)
    {
        s.stage = LineToolState::Drawing;
    }
    // Lays the next preview segment without waiting for the pointer to move. After FinishLine the
    // stage is Idle, so this call only updates hint, hover snap and cursor.
    MouseMove(pt);
}

bool LineTool::AllowsCommands()
{
    return !m_stroke.buttonHeld;
}

bool LineTool::Cancel(QMouseEvent*)
{
    // The guard is up while the tool undoes its own preview step. A cancel arriving in that time
    // is reported as handled and must not end the stroke.
    if (m_stroke.guard)
        return true;
    if (!m_stroke.path && m_stroke.segmentStartVertexCount == 0)
        return false;
    // Takes the segment to the pointer back before the line is finished, so only placed points
    // remain. With a single point placed, the pending step is the one that created the line, and
    // the whole line goes.
    UndoPendingIfNewest();
    FinishLine();
    LaserEvent::Send(LaserEvent_Repaint);
    return true;
}

bool LineTool::KeyPress(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_S:
        // The mode is copied into the stroke on the next hover or press. A drag makes a smooth
        // point whatever the mode is.
        m_smoothMode = !m_smoothMode;
        LaserEvent::Send(LaserEvent_ModifierKeysChanged);
        return true;
    case Qt::Key_H:
        LineNodesVisible = !LineNodesVisible;
        LaserEvent::Send(LaserEvent_Repaint);
        return true;
    case Qt::Key_C:
    {
        PathShape* path = m_stroke.path;
        if (path && m_stroke.segmentStartVertexCount >= 2 && !m_stroke.buttonHeld && path->PrimCount() > 0)
        {
            // A click on the start, not snapped elsewhere: the segment to
            // the pointer moves there and closes the line.
            const Point2 start = path->GetWorldTransform().Map(path->Vertex(path->Prim(0).start).Pos());
            BeginPress(start, false);
            MouseRelease(start);
        }
        // The key counts as handled even when the line is too short to close or a button is held.
        return true;
    }
    default:
        return false;
    }
}

// --- status text ---

bool LineTool::GetStatusText(QString& text, bool& replace)
{
    const LineToolState& s = m_stroke;
    replace = true;
    const QLocale locale;
    const bool inches = GetAppGlobals().units.IsInches();
    // Lengths are held in millimetres: 25.4 is shown as 1.000 in inches and as 25.40 in
    // millimetres, with the decimal sign of the user's locale.
    auto number = [&](float mm) {
        return inches ? locale.toString(double(mm) * 0.03937008, 'f', 3)
                      : locale.toString(double(mm), 'f', 2);
    };
    auto longText = [&](const Point2& a, const Point2& b)
    {
        const Point2 d = b - a;
        return QCoreApplication::translate("QObject",
                                           "x: %1,  y: %2  -  x: %3,  y: %4  (dx: %5,  dy: %6,  len: %7)")
            .arg(number(a.x), number(a.y), number(b.x), number(b.y), number(d.x), number(d.y),
                 number(d.Length()));
    };
    const int count = s.segmentStartVertexCount;
    // During a drag newPoint stays at the press point, so the text measures the handle being
    // pulled and not the segment.
    if (s.buttonHeld && s.curveDrag && s.smoothPoint && !s.closed)
        text = longText(s.newPoint, s.dragHandle);
    else if (count == 0)
        text = QCoreApplication::translate("QObject", "x: %1,  y: %2")
                   .arg(number(s.newPoint.x), number(s.newPoint.y));
    else
        text = longText(m_lastPoint, s.newPoint);
    // The angle at the last point, from the previous point round to the new one: doubling back
    // gives 0, going straight on gives 180 or -180. The difference of two arctangents can reach
    // 360 either way, so it is brought back into range: directions of -170 and 170 differ by -340,
    // shown as 20.
    if (count >= 2)
    {
        const Point2 a = s.newPoint - m_lastPoint;
        const Point2 b = m_previousPoint - m_lastPoint;
        double angle =
            (std::atan2(double(a.y), double(a.x)) - std::atan2(double(b.y), double(b.x))) * 180.0 / M_PI;
        if (angle > 180.0)
            angle -= 360.0;
        else if (angle < -180.0)
            angle += 360.0;
        text += QStringLiteral(",  ") + locale.toString(angle, 'f', 3);
    }
    return true;
}

// --- painting ---

void LineTool::Paint(QPainter& painter, const QTransform& view)
{
    const LineToolState& s = m_stroke;
    m_halfSize = NodeHalfSize();
    const AppPrefs* prefs = GetAppPrefs();
    const bool dark = prefs && prefs->DarkBackground;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (m_constrained)
    {
        // The centre is mapped to the view first and the rays are added after that, so they are
        // 2000 view units long in x or y at any zoom. They mark the eight directions to which
        // Shift can hold a point.
        const QPointF c = view.map(s.pressPoint.ToQPointF());
        static const QPointF rays[8] = {QPointF(0, 2000),     QPointF(2000, 2000), QPointF(2000, 0),
                                        QPointF(2000, -2000), QPointF(0, -2000),   QPointF(-2000, -2000),
                                        QPointF(-2000, 0),    QPointF(-2000, 2000)};
        painter.setPen(QPen(QColor(64, 0, 255, 64), 0));
        for (const QPointF& r : rays)
            painter.drawLine(c, c + r);
    }

    if (s.buttonHeld && s.curveDrag && s.smoothPoint && !s.closed)
    {
        painter.setPen(QPen(QColor(0, 128, 255, 128), 0));
        painter.drawLine(view.map(s.dragHandleMirror.ToQPointF()), view.map(s.dragHandle.ToQPointF()));
        const bool drawing = s.stage == LineToolState::FirstPoint || s.stage == LineToolState::Drawing ||
                             s.stage == LineToolState::Curving;
        // Once a first point is placed, the half of the handle line on the pointer's side is drawn
        // again in the layer's colour; the mirrored half stays blue.
        if (s.segmentStartVertexCount >= 1 && drawing)
        {
            const LayerRecord* record = GetCurrentLayerColor();
            painter.setPen(QPen(record ? record->color : QColor(Qt::black), 0));
            painter.drawLine(view.map(s.pressPoint.ToQPointF()), view.map(s.dragHandle.ToQPointF()));
        }
    }

    PathShape* path = s.path;
    if (path && LineNodesVisible)
    {
        // Qt applies the left matrix first: from path to world, then from world to view.
        const QTransform m = path->GetWorldTransform().ToQTransform() * view;
        const double r = m_halfSize;
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            const QPointF at = m.map(v.Pos().ToQPointF());
            // Smooth vertices show as circles, corners as squares. The marks are nearly
            // transparent, so the line stays readable beneath them.
            if (v.smooth)
            {
                painter.setBrush(QColor(0, 64, 64, 48));
                DrawCircleMark(painter, at, r + 1.0);
            }
            else
            {
                painter.setBrush(QColor(64, 0, 0, 48));
                DrawSquareMark(painter, at, r);
            }
        }
        const QColor handleLine = dark ? QColor(0, 0, 192, 48) : QColor(0, 64, 255, 48);
        const QColor handleFill = dark ? QColor(0, 0, 96, 48) : QColor(0, 0, 128, 48);
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            // Only cubics have handles to show, and a segment whose vertex indices are out of
            // range is passed over.
            if (!prim.IsBezier() || prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
                prim.end >= path->VertexCount())
                continue;
            const PathVertex& a = path->Vertex(prim.start);
            const PathVertex& b = path->Vertex(prim.end);
            // The two handles that shape a cubic are the outgoing one of its start and the
            // incoming one of its end. A handle lying on its vertex is skipped, as there is
            // nothing to draw.
            const QPointF pairs[2][2] = {{m.map(a.Pos().ToQPointF()), m.map(a.OutHandle().ToQPointF())},
                                         {m.map(b.Pos().ToQPointF()), m.map(b.InHandle().ToQPointF())}};
            for (const auto& pair : pairs)
            {
                if (pair[0] == pair[1])
                    continue;
                painter.setPen(QPen(handleLine, 0));
                painter.setBrush(Qt::NoBrush);
                painter.drawLine(pair[0], pair[1]);
                painter.setPen(Qt::NoPen);
                painter.setBrush(handleFill);
                DrawSquareMark(painter, pair[1], r);
            }
        }
    }
    painter.restore();
}
