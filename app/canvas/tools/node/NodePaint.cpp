// The node tool's overlay: node and handle marks of the editable paths,
// the selected nodes, the constraint rays and the rubber band, in widget
// pixels so the marks keep their size at every zoom.

#include "app/canvas/tools/node/NodeEditTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/tools/NodeMarks.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

namespace
{
// Smooth nodes show as circles and corners as squares. The two sizes are separate because the
// callers make the circle one pixel larger than the square.
void DrawNodeMark(QPainter& painter, const QPointF& at, bool smooth, double squareHalf, double circleRadius)
{
    if (smooth)
        DrawCircleMark(painter, at, circleRadius);
    else
        DrawSquareMark(painter, at, squareHalf);
}
} // namespace

void NodeEditTool::Paint(QPainter& painter, const QTransform& view)
{
    // Taken afresh at each paint and kept in the member. The larger size derived from it marks the
    // first and last node of a path.
    m_halfSize = NodeHalfSize();
    const double r = m_halfSize;
    const double R = NodeEndHalfSize(m_halfSize);
    const AppPrefs* prefs = GetAppPrefs();
    const bool dark = prefs && prefs->DarkBackground;
    painter.save();

    if (m_pressed && m_constrained)
    {
        // The rays start at the pointer, except when a single handle is the whole selection: they
        // then start at its node, the point the handle turns about.
        Point2 centre = m_hoverPoint;
        if (m_nodes.size() == 1 && !m_nodes.first().IsVertex())
        {
            const SelectedNode& node = m_nodes.first();
            PathShape* path = node.shape ? node.shape->GetPath() : nullptr;
            if (path && node.index >= 0 && node.index < path->VertexCount())
                centre = node.shape->GetWorldTransform().Map(path->Vertex(node.index).Pos());
        }
        const QPointF c = view.map(centre.ToQPointF());
        // Eight directions 45 degrees apart. The centre is already mapped to the widget, so the
        // length of 2000 is in pixels and does not depend on the zoom.
        static const QPointF rays[8] = {QPointF(0, 2000),     QPointF(2000, 2000), QPointF(2000, 0),
                                        QPointF(2000, -2000), QPointF(0, -2000),   QPointF(-2000, -2000),
                                        QPointF(-2000, 0),    QPointF(-2000, 2000)};
        // A pen of width 0 is cosmetic in Qt: one pixel wide under any transform.
        painter.setPen(QPen(QColor(64, 0, 255, 64), 0));
        for (const QPointF& ray : rays)
            painter.drawLine(c, c + ray);
    }

    const QColor handleLine = dark ? QColor(0, 0, 192, 128) : QColor(0, 64, 255, 128);
    const QColor handleFill = dark ? QColor(0, 0, 96, 128) : QColor(0, 0, 128, 128);
    for (Shape* shape : EditablePaths())
    {
        // Shapes outside the visible part cost no drawing.
        if (!shape->GetControlBounds().Intersects(visibleWorld))
            continue;
        // The cast checks nothing: EditablePaths must hold only shapes of the path type.
        auto* path = static_cast<PathShape*>(shape);
        // Qt applies the left factor first, so points go from shape to world and then to widget
        // pixels.
        const QTransform m = shape->GetWorldTransform().ToQTransform() * view;
        const qsizetype count = path->PrimCount();
        // The ends come from the order of the primitives, not of the vertices. Without primitives
        // both are -1, which matches no vertex, and the nodes are drawn as ordinary ones.
        const int first = count > 0 ? path->Prim(0).start : -1;
        const int last = count > 0 ? path->Prim(count - 1).end : -1;
        const bool closed = path->IsClosed();
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            const QPointF at = m.map(v.Pos().ToQPointF());
            // In a closed path the last primitive ends at the first vertex; this test comes first,
            // so that node is marked once, in the brighter green.
            if (i == first)
            {
                painter.setBrush(closed ? QColor(0, 255, 0, 128) : QColor(0, 128, 0, 128));
                painter.setPen(QPen(Qt::black, 0));
                DrawNodeMark(painter, at, v.smooth, R - 1.0, R);
                // The outline belongs to the end nodes only, so the pen is switched off again
                // before the next vertex.
                painter.setPen(Qt::NoPen);
            }
            else if (i == last)
            {
                painter.setBrush(QColor(0, 96, 0, 128));
                painter.setPen(QPen(Qt::gray, 0));
                DrawNodeMark(painter, at, v.smooth, R - 1.0, R);
                painter.setPen(Qt::NoPen);
            }
            else
            {
                painter.setBrush(v.smooth ? QColor(0, 64, 64, 128) : QColor(64, 0, 0, 128));
                DrawNodeMark(painter, at, v.smooth, r, r + 1.0);
            }
        }
        for (qsizetype i = 0; i < count; ++i)
        {
            const PathPrim& prim = path->Prim(i);
            // Lines show no handles, even if their vertices still store some. A primitive that
            // refers to a vertex outside the list is passed over instead of being read.
            if (!prim.IsBezier() || prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
                prim.end >= path->VertexCount())
                continue;
            // A curve is shaped by the out handle of its start and the in handle of its end, so
            // just these two are drawn for each segment.
            const PathVertex& a = path->Vertex(prim.start);
            const PathVertex& b = path->Vertex(prim.end);
            const QPointF pa = m.map(a.Pos().ToQPointF());
            const QPointF h0 = m.map(a.OutHandle().ToQPointF());
            const QPointF h1 = m.map(b.InHandle().ToQPointF());
            const QPointF pb = m.map(b.Pos().ToQPointF());
            // A handle lying on its node gets neither line nor mark, which would only cover the
            // node. The comparison is made after mapping, in widget pixels.
            const bool showH0 = h0 != pa;
            const bool showH1 = h1 != pb;
            painter.setPen(QPen(handleLine, 0));
            painter.setBrush(Qt::NoBrush);
            if (showH0)
                painter.drawLine(pa, h0);
            if (showH1)
                painter.drawLine(pb, h1);
            painter.setPen(Qt::NoPen);
            painter.setBrush(handleFill);
            if (showH0)
                DrawSquareMark(painter, h0, r);
            if (showH1)
                DrawSquareMark(painter, h1, r);
        }
    }

    // Drawn after all the paths, so the red marks lie on top of the ordinary ones, also where
    // shapes overlap.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0, 128));
    for (const SelectedNode& node : std::as_const(m_nodes))
    {
        PathShape* path = node.shape ? node.shape->GetPath() : nullptr;
        // The entries refer to vertices by index and are checked against the path as it is now;
        // one that no longer fits is left out.
        if (!path || node.index < 0 || node.index >= path->VertexCount())
            continue;
        const QTransform m = node.shape->GetWorldTransform().ToQTransform() * view;
        const PathVertex& v = path->Vertex(node.index);
        // A selected handle is a circle, in contrast to the square of an unselected one. Smooth
        // nodes are circles too, but one pixel larger.
        if (node.part == NodePart_OutHandle)
            DrawCircleMark(painter, m.map(v.OutHandle().ToQPointF()), r);
        else if (node.part == NodePart_InHandle)
            DrawCircleMark(painter, m.map(v.InHandle().ToQPointF()), r);
        else
            DrawNodeMark(painter, m.map(v.Pos().ToQPointF()), v.smooth, r, r + 1.0);
    }

    if (m_dragMode == NodeDrag_RubberBand)
    {
        painter.setPen(QPen(dark ? QColor(255, 0, 0, 192) : QColor(255, 0, 0, 128), 0));
        painter.setBrush(Qt::NoBrush);
        // The band can be pulled in any direction; normalized() swaps the corners when width or
        // height is negative. It is drawn last, above all marks.
        painter.drawRect(
            QRectF(view.map(m_pressPoint.ToQPointF()), view.map(m_currentPoint.ToQPointF())).normalized());
    }
    painter.restore();
}
