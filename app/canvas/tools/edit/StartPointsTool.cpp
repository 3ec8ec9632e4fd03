/*
 * Lets a press choose where a selected outline starts and which way it runs, and draws the marks
 * that show it. A press looks for the nearest vertex of the selection: within reach, it writes
 * startVertex and direction into the outline and sets m_state to 1, otherwise it sets m_state to 2
 * and leaves the rest to the release. The release acts in state 2 alone, where it turns a press
 * that hardly moved into a click selection, and it ends in state 0 either way. Painting reads the
 * same two outline fields, so the arrow shows what the last press stored.
 */
#include "app/canvas/tools/edit/StartPointsTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/edit/ToolSelection.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// In screen pixels; multiplied by MmPerPixel at each use, so the reach looks the same at any zoom.
constexpr float ReachPx = 10.0f;
} // namespace

StartPointsTool::StartPointsTool(EditWindow* owner) : UITool(owner) {}

StartPointsTool::VertexHit StartPointsTool::FindNearestVertex(const Point2& pt)
{
    VertexHit hit;
    const float reach = ReachPx * MmPerPixel;
    // Squared distances are compared, so the root is taken just for a new best. At 0.1 mm per
    // pixel the reach is 1 mm and best starts at 1; a vertex 0.6 mm away lowers it to 0.36. A
    // vertex exactly at the reach is not a hit.
    float best = reach * reach;
    for (Shape* shape : CurrentSelection())
    {
        PathShape* outline = shape ? shape->GetPath() : nullptr;
        if (!outline)
            continue;
        const XForm world = shape->GetWorldTransform();
        for (qsizetype v = 0; v < outline->VertexCount(); ++v)
        {
            const float d2 = (world.Map(outline->Vertex(v).Pos()) - pt).LengthSquared();
            if (d2 < best)
            {
                best = d2;
                hit.shape = shape;
                hit.outline = outline;
                hit.vertex = int(v);
                hit.distance = std::sqrt(d2);
            }
        }
    }
    // Without a hit, outline is still null and vertex -1, so callers must test outline first.
    return hit;
}

void StartPointsTool::MousePress(const Point2& pt)
{
    m_pressPoint = pt;
    const VertexHit hit = FindNearestVertex(pt);
    if (!hit.outline || hit.distance > ReachPx * MmPerPixel)
    {
        m_state = 2;
        return;
    }
    PathShape* outline = hit.outline;
    // Kept to tell a real change from a click that picks the same start again, which must not mark
    // the document modified.
    const qint32 oldStart = outline->startVertex;
    const qint32 oldDirection = outline->direction;
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    if (held.testFlag(Qt::ControlModifier))
    {
        // -1 stands for no chosen start: Paint then takes vertex 0 and the arrow uses the grey
        // picture.
        outline->startVertex = -1;
    }
    else if (hit.shape->IsClosed() || outline->HasContourBreaks())
    {
        // With a closed outline or one of several contours, any vertex may be the start.
        outline->startVertex = hit.vertex;
        outline->direction = held.testFlag(Qt::ShiftModifier) ? 1 : 0;
    }
    else if (hit.vertex == 0 || hit.vertex == outline->VertexCount() - 1)
    {
        // An open outline can start only at one of its two ends, and the end itself settles the
        // way, so direction is 0. A press on an inner vertex changes nothing but still counts as
        // handled, so the release does not select.
        outline->startVertex = hit.vertex;
        outline->direction = 0;
    }
    m_state = 1;
    // No undo step, but the change must not be lost on closing.
    if (outline->startVertex != oldStart || outline->direction != oldDirection)
    {
        if (Project* project = GetCurrentProject())
            project->modified = true;
        LaserEvent::Send(LaserEvent_ShapesChanged);
    }
}

void StartPointsTool::MouseRelease(const Point2& pt)
{
    if (m_state != 2)
    {
        m_state = 0;
        return;
    }
    // World millimetres back to pixels: 0.3 mm at 0.1 mm per pixel is 3 pixels, which is past a
    // threshold of 2 and leaves hits empty.
    const float dragPx = (m_pressPoint - pt).Length() / MmPerPixel;
    QList<Shape*> hits;
    if (ToolPrefs::DragThreshold() > dragPx)
        hits = ShapesAtPoint(m_pressPoint, ReachPx * MmPerPixel);
    QList<Shape*> selection;
    if (CombineClickSelection(CurrentSelection(), hits, QueryKeyboardModifiers(), selection))
    {
        // Bitmaps and groups are dropped from the whole result, not just from the new hits. If
        // nothing remains no step is pushed, so a plain click on empty canvas keeps the selection.
        selection.erase(std::remove_if(selection.begin(), selection.end(),
                                       [](Shape* s) {
                                           return s->GetType() == ShapeType_Bitmap ||
                                                  s->GetType() == ShapeType_Group;
                                       }),
                        selection.end());
        if (!selection.isEmpty())
            GetUndoStack()->Push(new UndoChangeSelection(selection));
    }
    m_state = 0;
}

void StartPointsTool::Paint(QPainter& painter, const QTransform& view)
{
    const QColor squareBrush(64, 0, 0, 128);
    for (Shape* shape : CurrentSelection())
    {
        if (!shape || !shape->GetBounds().Intersects(visibleWorld))
            continue;
        PathShape* outline = shape->GetPath();
        if (!outline || outline->VertexCount() == 0)
            continue;
        const QTransform m = shape->GetWorldTransform() * view;
        // The size is applied after mapping to the screen, so the marks do not grow with the zoom.
        auto square = [&](qint32 vertex, double size)
        {
            const QPointF c = m.map(outline->Vertex(vertex).Pos().ToQPointF());
            painter.drawRect(QRectF(c.x() - size / 2.0, c.y() - size / 2.0, size, size));
        };
        painter.save();
        const qsizetype prims = outline->PrimCount();
        if (outline->HasContourBreaks())
        {
            painter.setPen(QPen(QColor(0, 0, 0, 128), 0));
            const QColor green(0, 128, 0, 128);
            const QColor red(128, 0, 0, 128);
            // A contour begins where a primitive's start differs from the end before it. With
            // primitives 0-1, 1-2 and 5-6, vertex 0 is green, and 2, 5 and 6 are red.
            qint32 previous = outline->Prim(prims - 1).end;
            for (qsizetype k = 0; k < prims; ++k)
            {
                const PathPrim& prim = outline->Prim(k);
                if (prim.start != previous || k == 0)
                {
                    painter.setBrush(k == 0 ? green : red);
                    square(prim.start, 8.0);
                }
                if (prim.end != outline->Prim((k + 1) % prims).start)
                {
                    painter.setBrush(red);
                    square(prim.end, 8.0);
                }
                previous = prim.end;
            }
            // The first contour's end falls on the first vertex too: its
            // green mark goes on top.
            painter.setBrush(green);
            square(outline->Prim(0).start, 8.0);
            painter.restore();
            continue;
        }
        const qint32 n = qint32(outline->VertexCount());
        // An unset start, or an index beyond the vertices, is shown at vertex 0; the stored value
        // is not touched.
        const qint32 start = outline->startVertex < 0 || outline->startVertex >= n ? 0 : outline->startVertex;
        const bool closed = shape->IsClosed();
        painter.setPen(Qt::NoPen);
        painter.setBrush(squareBrush);
        for (qint32 k = 0; k < n; ++k)
        {
            if (k == start)
                continue;
            // The start is left to the arrow. An open outline shows squares only at its ends, the
            // vertices a press would accept.
            if (closed || k == 0 || k == n - 1)
                square(k, 6.0);
        }
        painter.restore();
        PaintStartArrow(painter, m, outline, start, closed);
    }
}

// Aims the arrow along the path as it leaves the start: at the start's handle if the primitive
// there is a curve, otherwise at the neighbouring vertex.
void StartPointsTool::PaintStartArrow(QPainter& painter, const QTransform& screen, PathShape* outline, int s,
                                      bool closed)
{
    const qint32 n = qint32(outline->VertexCount());
    const qint32 prims = qint32(outline->PrimCount());
    if (n < 2 || prims < 1)
        return;
    // The range check lets callers ask about a primitive that does not exist; the answer is then
    // false.
    auto isCubic = [&](qint32 prim) { return prim >= 0 && prim < prims && outline->Prim(prim).IsBezier(); };
    const PathVertex& start = outline->Vertex(s);
    Point2 towards;
    if (closed)
    {
        if (outline->direction == 1)
        {
            // Running backwards leaves along the primitive that arrives at the start. With 4
            // vertices and 4 primitives, start 0 wraps to primitive 3 and vertex 3.
            const qint32 arriving = s == 0 ? prims - 1 : s - 1;
            towards = isCubic(arriving) ? start.InHandle() : outline->Vertex(s == 0 ? n - 1 : s - 1).Pos();
        }
        else
        {
            towards = isCubic(s) ? start.OutHandle() : outline->Vertex((s + 1) % n).Pos();
        }
    }
    else if (s == 0)
    {
        towards = isCubic(0) ? start.OutHandle() : outline->Vertex(1).Pos();
    }
    else if (s == n - 1 && n > 2)
    {
        towards = isCubic(prims - 1) ? start.InHandle() : outline->Vertex(n - 2).Pos();
    }
    else
    {
        // Serves the second end of a two-vertex outline, whose only primitive is 0.
        towards = isCubic(0) ? start.InHandle() : outline->Vertex(0).Pos();
    }
    const QPointF a = screen.map(start.Pos().ToQPointF());
    const QPointF b = screen.map(towards.ToQPointF());
    // Measured between mapped points, so a rotated or mirrored view is already included; a step of
    // (0, 10) on the screen gives 90 degrees.
    const double degrees = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
    const QImage picture(outline->startVertex != -1 ? QStringLiteral(":/res/icons/direction-e-blue.png")
                                                    : QStringLiteral(":/res/icons/direction-e-grey.png"));
    if (picture.isNull())
        return;
    const QImage turned = picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    // Turning enlarges the picture's box, so the centring uses the turned size.
    painter.drawImage(QPoint(int(a.x()) - turned.width() / 2, int(a.y()) - turned.height() / 2), turned);
}
