/*
 * Finds the piece of an outline under the pointer, paints it red and cuts it out on a click.
 * Moving without a button does the search and leaves the answer in m_indicated, m_trimReady and
 * m_state, which Paint and MouseRelease then work from. A shape in m_indicated without m_trimReady
 * means that the click deletes it whole. The answer is valid only while the document stays as it
 * was, so Cancel and the release drop the indicated shape and the next hover searches anew.
 */
#include "app/canvas/tools/edit/ScissorTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeSearch.h"
#include "app/canvas/tools/ToolCursors.h"
#include "app/canvas/tools/edit/ToolSelection.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace
{
void ClearMessage()
{
    if (MainWindowHooks* window = GetMainWindowHooks())
        window->ClearHighlitMessage();
}

// Appends the part of primitive `prim` from t0 to t1 (world, then screen)
// to the painter path, which already stands at its start.
void AddPrimitivePart(QPainterPath& out, PathShape* path, qint32 prim, float t0, float t1,
                      const QTransform& m)
{
    Point2 curve[4];
    if (path->GetPrimBezier(prim, curve))
    {
        Point2 part[4];
        BezierSegment(curve, t0, t1, part);
        QList<QPointF> points;
        FlattenBezier(m.map(part[0].ToQPointF()), m.map(part[1].ToQPointF()), m.map(part[2].ToQPointF()),
                      m.map(part[3].ToQPointF()), 1.5, points);
        // Point 0 is where the path already stands, so it is skipped.
        for (qsizetype i = 1; i < points.size(); ++i)
            out.lineTo(points.at(i));
        return;
    }
    const PathPrim& p = path->Prim(prim);
    const Point2 b = path->Vertex(p.end).Pos();
    const Point2 a = path->Vertex(p.start).Pos();
    // The line needs only its end, t1, because the path already stands at t0.
    out.lineTo(m.map(Point2::Lerp(a, b, t1).ToQPointF()));
}

Point2 PrimitivePoint(PathShape* path, qint32 prim, float t)
{
    Point2 curve[4];
    if (path->GetPrimBezier(prim, curve))
        return BezierPoint(curve[0], curve[1], curve[2], curve[3], t);
    const PathPrim& p = path->Prim(prim);
    return Point2::Lerp(path->Vertex(p.start).Pos(), path->Vertex(p.end).Pos(), t);
}
} // namespace

ScissorTool::ScissorTool(EditWindow* owner) : UITool(owner)
{
    m_state.tolerance = 0.05f;
    m_state.Reset();
}

ScissorTool::~ScissorTool()
{
    ClearMessage();
    ToolCursors::SetArrow(this);
}

// The three belong together: a span left over from another outline would let Paint and
// MouseRelease work on a shape that is no longer indicated.
void ScissorTool::Forget()
{
    m_state.Reset();
    m_indicated = nullptr;
    m_trimReady = false;
}

void ScissorTool::MousePress(const Point2& pt)
{
    m_pressPoint = m_currentPoint = pt;
    m_buttonDown = true;
}

void ScissorTool::MouseMove(const Point2& pt)
{
    // With the button down no search is made. The release acts on the piece the last hover
    // indicated, not on what lies under the pointer by then.
    if (m_buttonDown)
    {
        m_currentPoint = pt;
        ToolCursors::SetArrow(this);
        LaserEvent::Send(LaserEvent_Repaint);
        return;
    }
    SegmentHit hit;
    const float d = FindNearestSegment(pt, hit, 0.0f, true);
    const bool near = hit.shape && d / MmPerPixel <= ToolPrefs::ClickTolerance();
    // `near` is false when hit.shape is null, so the parent is read only from a shape that exists.
    if (!near || hit.shape->parent)
    {
        ToolCursors::SetArrow(this);
        if (!near)
        {
            ClearMessage();
        }
        else if (MainWindowHooks* window = GetMainWindowHooks())
        {
            window->ShowHighlightMessage(
                QCoreApplication::translate("QObject", "Indicated shape is grouped - Ungroup first to trim"),
                true);
        }
        // Nothing was shown, so moves over empty canvas cost no repaint.
        if (!m_trimReady && !m_indicated)
            return;
        Forget();
        LaserEvent::Send(LaserEvent_Repaint);
        return;
    }
    ToolCursors::Set(this, ToolCursors::Trim);
    m_indicated = hit.shape;
    m_trimReady = m_state.FindTrimSpan(hit.shape, hit.prim, hit.t);
    if (m_trimReady)
    {
        // The piece would be the whole outline: the click deletes the shape.
        const qint32 last = qint32(m_state.path->PrimCount()) - 1;
        // With 4 primitives, this is a span from primitive 0 at t = 0 to primitive 3 at t = 1. The
        // end is compared with 0.999999 to allow for rounding.
        if (m_state.chain.at(m_state.startPos) == 0 && m_state.startT == 0.0f &&
            m_state.chain.at(m_state.endPos) == last && m_state.endT >= 0.999999f)
            m_trimReady = false;
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void ScissorTool::MouseRelease(const Point2& pt)
{
    m_buttonDown = false;
    m_currentPoint = pt;
    if (m_indicated)
    {
        if (m_trimReady)
        {
            const bool join = !QueryKeyboardModifiers().testFlag(Qt::ControlModifier);
            TrimPath(m_state, join);
            // The span describes the outline as it was before the trim, so it must not be used
            // again.
            m_state.Reset();
        }
        else
        {
            GetUndoStack()->Push(new UndoDeleteShapes(m_indicated, true));
        }
    }
    m_trimReady = false;
    m_indicated = nullptr;
}

bool ScissorTool::Cancel(QMouseEvent*)
{
    Forget();
    return false;
}

void ScissorTool::Paint(QPainter& painter, const QTransform& view)
{
    if (!m_indicated || m_indicated->IsHidden())
        return;
    PathShape* path = m_indicated->GetPath();
    if (!path || path->PrimCount() == 0)
        return;
    // Takes the outline's own coordinates to the screen. The cut points are world points already
    // and go through `view` alone.
    const QTransform m = m_indicated->GetWorldTransform() * view;
    painter.save();
    painter.setPen(QPen(QColor(255, 0, 0, 96), 3.0));
    painter.setBrush(Qt::NoBrush);
    if (!m_trimReady)
    {
        QPainterPath outline;
        for (qint32 k = 0; k < path->PrimCount(); ++k)
        {
            // Each primitive starts a subpath of its own, so no connecting line is drawn where one
            // does not begin at the end of the one before.
            outline.moveTo(m.map(path->Vertex(path->Prim(k).start).Pos().ToQPointF()));
            AddPrimitivePart(outline, path, k, 0.0f, 1.0f, m);
        }
        painter.drawPath(outline);
        painter.restore();
        return;
    }
    const QList<qint32>& chain = m_state.chain;
    const qint32 n = qint32(chain.size());
    if (n == 0 || m_state.startPos < 0 || m_state.startPos >= n || m_state.endPos < 0 || m_state.endPos >= n)
    {
        painter.restore();
        return;
    }
    // The cut points are world points; the outline's own coordinates tell
    // whether they sit on a vertex.
    const XForm inverse = m_indicated->GetWorldTransform().Inverted();
    const qint32 startPrim = chain.at(m_state.startPos);
    const qint32 endPrim = chain.at(m_state.endPos);
    // A cut point on the vertex where the primitive begins counts as t = 0, whatever small
    // difference startT carries; likewise t = 1 at the end.
    float t0 = m_state.startT;
    if (Point2::IsNear(inverse.Map(m_state.startPoint), path->Vertex(path->Prim(startPrim).start).Pos()))
        t0 = 0.0f;
    float t1 = m_state.endT;
    if (Point2::IsNear(inverse.Map(m_state.endPoint), path->Vertex(path->Prim(endPrim).end).Pos()))
        t1 = 1.0f;

    QPainterPath piece;
    piece.moveTo(m.map(PrimitivePoint(path, startPrim, t0).ToQPointF()));
    // The same primitive with t0 > t1 means the long way round: from t0 = 0.7 to its end, through
    // the others, and back in up to t1 = 0.2.
    const bool single = m_state.startPos == m_state.endPos && t0 <= t1;
    if (single)
    {
        AddPrimitivePart(piece, path, startPrim, t0, t1, m);
    }
    else
    {
        AddPrimitivePart(piece, path, startPrim, t0, 1.0f, m);
        // Whole primitives between, wrapping around the contour once.
        qint32 pos = (m_state.startPos + 1) % n;
        // With n = 4, startPos 2 and endPos 0, this draws position 3 and stops. With both at 1, it
        // draws 2, 3 and 0. The guard ends the loop after n rounds at the latest.
        for (qint32 guard = 0; pos != m_state.endPos && guard < n; ++guard, pos = (pos + 1) % n)
            AddPrimitivePart(piece, path, chain.at(pos), 0.0f, 1.0f, m);
        AddPrimitivePart(piece, path, endPrim, 0.0f, t1, m);
    }
    painter.drawPath(piece);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0, 128));
    painter.drawEllipse(view.map(m_state.startPoint.ToQPointF()), 3.0, 3.0);
    painter.drawEllipse(view.map(m_state.endPoint.ToQPointF()), 3.0, 3.0);
    painter.restore();
}
