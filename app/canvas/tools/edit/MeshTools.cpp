/*
 * Turns mouse drags on a grid of control points into a live reshaping of the selected shapes. A
 * press picks a point; moves store the pointer in m_current and call RebuildMeshPreview, which
 * takes the previous result back before mapping the sources again, so distortions do not pile up.
 * The release makes the mirrored points permanent and hands the nets from before and after to
 * PushPointStep. MeshTool holds this flow and its state, while the deform and warp classes supply
 * the mapping, the point step, the title of the result and the net lines.
 */
#include "app/canvas/tools/edit/MeshTools.h"

#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/raster/DeformPatch.h"
#include "CoreGui/raster/WarpGrid.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/edit/ToolSelection.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace
{
// In screen pixels: PickPoint divides its distance by MmPerPixel before comparing.
constexpr float PickRadiusPx = 10.0f;

// The head of the list is its newest step. An empty list gives UndoType_None, so AllowsUndo and
// AllowsRedo need no null check.
int NewestType(const MinList& list)
{
    return list.head ? static_cast<UndoNode*>(list.head)->GetTypeId() : UndoType_None;
}

} // namespace

// --- MeshTool ---

MeshTool::MeshTool(EditWindow* owner, int size, int pointStepType)
    : UITool(owner), m_n(size), m_pointStepType(pointStepType)
{
    const QList<Shape*> selection = CurrentSelection();
    m_hasNet = !selection.isEmpty();
    m_box = GetShapeListBounds(selection);
    // n points leave n - 1 gaps: a box with x = 10 and width 30 puts the columns of a 4 x 4 net at
    // 10, 20, 30 and 40.
    const float steps = float(m_n - 1);
    for (int c = 0; c < m_n; ++c)
        for (int r = 0; r < m_n; ++r)
            m_start[c * m_n + r] =
                Point2(m_box.x + float(c) * m_box.width / steps, m_box.y + float(r) * m_box.height / steps);
    m_current = m_start;
    m_atPress = m_start;
}

MeshTool::~MeshTool()
{
    // The point steps name this tool: none may outlive it.
    UndoStack* stack = GetUndoStack();
    while (stack->DropNewestOfType(m_pointStepType))
    {
    }
    if (m_pending)
    {
        // The member is cleared before the push, because the stack takes the group over and the
        // tool must not undo or delete it again.
        UndoGroup* pending = m_pending;
        m_pending = nullptr;
        stack->Push(pending);
    }
}

int MeshTool::PickPoint(const Point2& pt) const
{
    if (!m_hasNet)
        return -1;
    int best = -1;
    float bestDistance = 0.0f;
    // Row first, as the user counts the points; a later point must be
    // strictly nearer.
    for (int r = 0; r < m_n; ++r)
    {
        for (int c = 0; c < m_n; ++c)
        {
            const int index = c * m_n + r;
            const float d = (m_current[index] - pt).Length();
            if (best < 0 || d < bestDistance)
            {
                best = index;
                bestDistance = d;
            }
        }
    }
    // Only the nearest point is converted to pixels. With MmPerPixel at 0.5, a point 4 mm away is
    // 8 pixels off and is hit; one 6 mm away is 12 pixels off and gives -1.
    return best >= 0 && bestDistance / MmPerPixel <= PickRadiusPx ? best : -1;
}

// Gives the mirror points the dragged point's offset from its start, flipped. For n = 4 and index
// 6 (column 1, row 2), Shift writes index 10, Alt index 5, and both together also 9. The targets
// are set from m_start, so earlier edits of a mirror point are overwritten, and a second call with
// the same keys changes nothing.
void MeshTool::ApplySymmetry(Point2* points) const
{
    if (m_pointIndex < 0)
        return;
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool alt = held.testFlag(Qt::AltModifier);
    const int c = m_pointIndex / m_n;
    const int r = m_pointIndex % m_n;
    const int mc = m_n - 1 - c;
    const int mr = m_n - 1 - r;
    const Point2 d = points[m_pointIndex] - m_start[m_pointIndex];
    if (shift)
        points[mc * m_n + r] = m_start[mc * m_n + r] + Point2(-d.x, d.y);
    if (alt)
        points[c * m_n + mr] = m_start[c * m_n + mr] + Point2(d.x, -d.y);
    if (shift && alt)
        points[mc * m_n + mr] = m_start[mc * m_n + mr] - d;
}

// Turns the column order of the storage into the row order of the point steps; SetMeshPoints is
// the inverse. With n = 4, column 1 of row 2 is stored at 6 and listed at 9.
QList<Point2> MeshTool::RowByRow(const Point2* points) const
{
    QList<Point2> list;
    list.reserve(m_n * m_n);
    for (int r = 0; r < m_n; ++r)
        for (int c = 0; c < m_n; ++c)
            list.append(points[c * m_n + r]);
    return list;
}

void MeshTool::SetMeshPoints(const QList<Point2>& points)
{
    if (points.size() != m_n * m_n)
        return;
    for (int r = 0; r < m_n; ++r)
        for (int c = 0; c < m_n; ++c)
            m_current[c * m_n + r] = points.at(r * m_n + c);
}

void MeshTool::RebuildMeshPreview()
{
    if (m_pending)
    {
        // Puts the sources and the selection back.
        m_pending->Undo();
        delete m_pending;
        m_pending = nullptr;
    }
    // Must follow the undo above: until then the selection holds the mapped copies, and mapping
    // those would distort them a second time.
    m_sources = CurrentSelection();
    // During a drag the mirror images go into this copy only, so letting go of Shift or Alt
    // returns the mirror points to their stored places at the next rebuild.
    std::array<Point2, 16> net = m_current;
    if (m_dragging)
        ApplySymmetry(net.data());

    const bool final = !m_dragging;
    QList<Shape*> mapped;
    QList<Shape*> replaced;
    for (Shape* source : std::as_const(m_sources))
    {
        // A locked shape stays where it is: its delete would be refused
        // and the copy would stand beside it. Shapes the mapping cannot
        // take stay as well.
        if (!source || source->IsLocked())
            continue;
        if (Shape* copy = MapShape(source, net.data(), final))
        {
            mapped.append(copy);
            replaced.append(source);
        }
    }
    // Nothing could be mapped: m_pending stays null and the destructor has nothing to push.
    if (mapped.isEmpty())
        return;
    auto* group = new UndoGroup(ResultName());
    // The copies are added before the selection switches to them, and the sources go last.
    // `replaced` holds only sources that got a copy, so a shape the mapping refused is not lost.
    group->AddNewestChild(new UndoAddNewShapes(mapped, nullptr, false));
    group->AddNewestChild(new UndoChangeSelection(mapped));
    group->AddNewestChild(new UndoDeleteShapes(replaced, false, false));
    m_pending = group;
}

// Undoing a step from before the tool would change the document underneath the held group, which
// is not on the stack.
bool MeshTool::AllowsUndo()
{
    return NewestType(GetUndoStack()->UndoList()) == m_pointStepType;
}

bool MeshTool::AllowsRedo()
{
    return NewestType(GetUndoStack()->RedoList()) == m_pointStepType;
}

void MeshTool::MousePress(const Point2& pt)
{
    m_pressPoint = pt;
    m_pointer = pt;
    m_pointIndex = PickPoint(pt);
    m_atPress = m_current;
    m_thresholdPassed = false;
    if (m_pointIndex >= 0)
    {
        ToolCursors::SetPoint(this);
        m_dragging = true;
        // Moves the point to the pointer at once; the threshold in MouseMove holds back only the
        // moves that follow.
        Refresh();
    }
    else
    {
        ToolCursors::SetArrow(this);
        m_dragging = false;
    }
}

void MeshTool::MouseMove(const Point2& pt)
{
    if (!m_dragging)
    {
        m_pressPoint = pt;
    }
    else if (!m_thresholdPassed)
    {
        // Until the threshold is reached, m_pointer keeps the press position. Once passed, the
        // flag stays set for the rest of the drag, so the pointer can return close to the start.
        if ((pt - m_pressPoint).Length() / MmPerPixel < ToolPrefs::DragThreshold())
            return;
        m_thresholdPassed = true;
    }
    m_pointer = pt;
    Refresh();
}

void MeshTool::Refresh()
{
    if (!m_dragging)
    {
        if (PickPoint(m_pointer) >= 0)
            ToolCursors::SetPoint(this);
        else
            ToolCursors::SetArrow(this);
    }
    else if (m_pointIndex >= 0)
    {
        const bool ctrl = QueryKeyboardModifiers().testFlag(Qt::ControlModifier);
        // Ctrl inverts the preference: this is true with snapping on and Ctrl up, or with snapping
        // off and Ctrl down.
        if (ctrl != ToolPrefs::ObjectSnapping())
        {
            hoverSnap.Clear();
            SnapPointDefault(m_pointer, nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle | SnapFlag_IgnoreAlt,
                             true);
            ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::Arrow, ToolCursors::Line);
        }
        m_current[m_pointIndex] = m_pointer;
        RebuildMeshPreview();
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void MeshTool::MouseRelease(const Point2& pt)
{
    if (!m_dragging)
        return;
    MouseMove(pt);
    // Cleared first, so that a rebuild from here on counts as final and does not mirror again.
    // m_pointIndex is cleared only after ApplySymmetry, which needs it.
    m_dragging = false;
    ApplySymmetry(m_current.data());
    m_pointIndex = -1;
    PushPointStep(RowByRow(m_atPress.data()), RowByRow(m_current.data()));
}

// Sends a point back to its place at creation. Its offset is then zero, so with Shift or Alt held
// the mirror points return to their starts as well.
void MeshTool::MouseDoubleClick(const Point2& pt)
{
    m_atPress = m_current;
    m_pointIndex = PickPoint(pt);
    if (m_pointIndex < 0)
        return;
    m_current[m_pointIndex] = m_start[m_pointIndex];
    ApplySymmetry(m_current.data());
    m_pointIndex = -1;
    PushPointStep(RowByRow(m_atPress.data()), RowByRow(m_current.data()));
}

void MeshTool::Paint(QPainter& painter, const QTransform& view)
{
    if (!m_hasNet)
        return;
    std::array<Point2, 16> net = m_current;
    if (m_dragging)
        ApplySymmetry(net.data());
    QPointF screen[16];
    for (int i = 0; i < m_n * m_n; ++i)
        screen[i] = view.map(net[i].ToQPointF());

    painter.save();
    QColor line = ToolPrefs::DarkBackground() ? QColor(Qt::white) : QColor(Qt::black);
    line.setAlpha(64);
    painter.setPen(QPen(line, 0));
    painter.setBrush(Qt::NoBrush);
    PaintNetLines(painter, screen);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 128, 255, 192));
    for (int i = 0; i < m_n * m_n; ++i)
        painter.drawEllipse(QRect(int(screen[i].x() - 5.0), int(screen[i].y() - 5.0), 10, 10));
    painter.restore();
}

// --- DeformTool ---

DeformTool::DeformTool(EditWindow* owner) : MeshTool(owner, 4, UndoType_ChangeDeformPoints) {}

bool DeformTool::GetStatusText(QString& text, bool& replace)
{
    text =
        QCoreApplication::translate("DeformTool", "Drag points to deform.  Hold Shift or Ctrl for symmetry");
    replace = false;
    return true;
}

Shape* DeformTool::MapShape(Shape* source, const Point2* net, bool final)
{
    DeformPatch patch;
    patch.originX = m_box.x;
    patch.originY = m_box.y;
    patch.width = m_box.width;
    patch.height = m_box.height;
    // Both store column c, row r at 4 * c + r.
    for (int i = 0; i < 16; ++i)
        patch.controlPoints[i] = net[i];
    patch.deformBitmapsAsImages = final;
    // The counters are static; resetting them here makes the log show the times of this one shape,
    // in microseconds after the division by 1000.
    DeformPatch::buildNanos = 0;
    DeformPatch::deformNanos = 0;
    Shape* copy = patch.DeformShape(source);
    if (DebugLogEnabled)
        qDebug() << "build:" << DeformPatch::buildNanos / 1000
                 << "deform:" << DeformPatch::deformNanos / 1000;
    return copy;
}

void DeformTool::PushPointStep(const QList<Point2>& before, const QList<Point2>& after)
{
    UndoChangeDeformPoints::Points a;
    UndoChangeDeformPoints::Points b;
    // RowByRow yields 16 points for this tool. std::copy checks no size, so the lists must not be
    // longer than Points.
    std::copy(before.begin(), before.end(), a.begin());
    std::copy(after.begin(), after.end(), b.begin());
    GetUndoStack()->Push(new UndoChangeDeformPoints(this, a, b));
}

QString DeformTool::ResultName() const
{
    return QCoreApplication::translate("DeformTool", "Deform shapes");
}

void DeformTool::PaintNetLines(QPainter& painter, const QPointF* screen) const
{
    // Each row and each column of the net is one cubic Bezier curve.
    for (int line = 0; line < 4; ++line)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            Point2 p[4];
            for (int k = 0; k < 4; ++k)
            {
                const int index = pass == 0 ? k * 4 + line : line * 4 + k;
                p[k] = Point2(screen[index]);
            }
            QPolygonF polyline;
            for (int i = 0; i <= 16; ++i)
                polyline.append(BezierPoint(p[0], p[1], p[2], p[3], float(i) / 16.0f).ToQPointF());
            painter.drawPolyline(polyline);
        }
    }
}

// --- WarpTool ---

WarpTool::WarpTool(EditWindow* owner) : MeshTool(owner, 2, UndoType_ChangeWarpPoints) {}

bool WarpTool::GetStatusText(QString& text, bool& replace)
{
    text = QCoreApplication::translate("WarpTool", "Drag corners to warp.  Hold Shift or Ctrl for symmetry");
    replace = false;
    return true;
}

Shape* WarpTool::MapShape(Shape* source, const Point2* net, bool final)
{
    WarpGrid grid;
    grid.originX = m_box.x;
    grid.originY = m_box.y;
    grid.width = m_box.width;
    grid.height = m_box.height;
    // c0 (0, 0), c1 (0, 1), c2 (1, 0), c3 (1, 1): column c, row r at 2 * c + r.
    grid.c0 = net[0];
    grid.c1 = net[1];
    grid.c2 = net[2];
    grid.c3 = net[3];
    grid.warpBitmapsAsImages = final;
    return grid.WarpShape(source);
}

void WarpTool::PushPointStep(const QList<Point2>& before, const QList<Point2>& after)
{
    UndoChangeWarpPoints::Points a;
    UndoChangeWarpPoints::Points b;
    std::copy(before.begin(), before.end(), a.begin());
    std::copy(after.begin(), after.end(), b.begin());
    GetUndoStack()->Push(new UndoChangeWarpPoints(this, a, b));
}

QString WarpTool::ResultName() const
{
    return QCoreApplication::translate("WarpTool", "Warp shapes");
}

void WarpTool::PaintNetLines(QPainter& painter, const QPointF* screen) const
{
    // With column c, row r at 2 * c + r, the order 0, 2, 3, 1 follows the border; 0, 1, 2, 3 would
    // draw a diagonal from 1 to 2.
    const QPointF loop[5] = {screen[0], screen[2], screen[3], screen[1], screen[0]};
    painter.drawPolyline(loop, 5);
}
