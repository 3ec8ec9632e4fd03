/*
 * Draws a preview of a slot size change over the canvas; no shape is modified here. Each paint
 * asks the m_parameters callback for the current sizes and entries, marks the nodes and segments
 * of the selection, then draws the slot sides on top. Sides that stay use one pen and sides that
 * move another, with arrows showing direction and distance. Slot geometry is worked out in world
 * coordinates and mapped through m_screen, which Paint has to set before the drawing helpers run.
 */
#include "app/canvas/tools/edit/SlotResizerTool.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "app/canvas/EditWindow.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace
{
// The unit normal (v.y, -v.x) of the direction from a to b; none for a
// side of no length.
Point2 SideNormal(const Point2& a, const Point2& b)
{
    // With y up this points to the right of the direction of travel: from (0,0) to (2,0) it gives
    // (0,-1). The length test avoids normalizing a zero vector.
    const Point2 n(b.y - a.y, -(b.x - a.x));
    return n.Length() > 0.0f ? n.Normalized() : Point2();
}
} // namespace

// Red marks sides that stay, blue sides that move. Points are mapped before drawing, so zooming
// the view does not thicken these lines.
SlotResizerTool::SlotResizerTool(EditWindow* owner)
    : UITool(owner), m_fixedPen(QColor(Qt::red), 2.0, Qt::SolidLine),
      m_movingPen(QColor(Qt::blue), 2.0, Qt::SolidLine)
{
}

void SlotResizerTool::Paint(QPainter& painter, const QTransform& view)
{
    SlotPreview preview;
    // Without a callback, or when it returns false, the node markers are left out as well.
    if (!m_parameters || !m_parameters(preview))
        return;
    m_screen = view;
    painter.save();
    PaintNodes(painter, view);
    PaintSlots(painter, preview);
    painter.restore();
}

void SlotResizerTool::PaintNodes(QPainter& painter, const QTransform& view)
{
    for (Shape* shape : CurrentSelection())
    {
        if (!shape || !shape->GetBounds().Intersects(visibleWorld))
            continue;
        PathShape* path = shape->GetPath();
        if (!path)
            continue;
        const QTransform m = shape->GetWorldTransform() * view;
        auto at = [&](const Point2& p) { return m.map(p.ToQPointF()); };
        painter.setPen(Qt::NoPen);
        for (qsizetype v = 0; v < path->VertexCount(); ++v)
        {
            const PathVertex& vertex = path->Vertex(v);
            const QPointF c = at(vertex.Pos());
            // Built around the already mapped point, so the marker keeps its size at every zoom.
            const QRectF square(c.x() - 2.0, c.y() - 2.0, 4.0, 4.0);
            if (vertex.smooth)
            {
                painter.setBrush(QColor(0, 64, 64, 128));
                painter.drawEllipse(square);
            }
            else
            {
                painter.setBrush(QColor(128, 0, 0, 128));
                painter.drawRect(square);
            }
        }
        const qsizetype prims = path->PrimCount();
        for (qsizetype k = 0; k < prims; ++k)
        {
            const PathPrim& prim = path->Prim(k);
            // The first primitive is compared with the last one, so a single closed loop gets no
            // start marker: for 0-1, 1-2, 2-0 the last end is 0, the same as the first start. An
            // open path is marked at its start, and a path of several contours where each one
            // begins.
            const qint32 previous = path->Prim(k == 0 ? prims - 1 : k - 1).end;
            const PathVertex& a = path->Vertex(prim.start);
            const PathVertex& b = path->Vertex(prim.end);
            if (prim.start != previous)
            {
                painter.setPen(QPen(QColor(0, 0, 0, 64), 0));
                painter.setBrush(QColor(255, 0, 0, 128));
                const QPointF c = at(a.Pos());
                painter.drawEllipse(QRectF(c.x() - 4.0, c.y() - 4.0, 8.0, 8.0));
            }
            painter.setBrush(Qt::NoBrush);
            if (!prim.IsBezier())
            {
                painter.setPen(QPen(QColor(0, 255, 0, 160), 0));
                painter.drawLine(at(a.Pos()), at(b.Pos()));
                continue;
            }
            QList<QPointF> points;
            // The control points are mapped before flattening, so the subdivision works on screen
            // coordinates and follows the zoom.
            FlattenBezier(at(a.Pos()), at(a.OutHandle()), at(b.InHandle()), at(b.Pos()), 0.5, points);
            painter.setPen(QPen(QColor(255, 0, 255, 160), 0));
            painter.drawPolyline(QPolygonF(points));
            painter.setPen(QPen(QColor(64, 64, 255, 64), 0));
            painter.drawLine(at(a.Pos()), at(a.OutHandle()));
            painter.drawLine(at(b.Pos()), at(b.InHandle()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 64));
            for (const Point2& h : {a.OutHandle(), b.InHandle()})
            {
                const QPointF c = at(h);
                painter.drawRect(QRectF(c.x() - 1.0, c.y() - 1.0, 2.0, 2.0));
            }
        }
    }
}

void SlotResizerTool::PaintSlots(QPainter& painter, const SlotPreview& preview)
{
    // Sizes 3.2 to 3.0 give a length of 0.2 and sign 1; growing gives sign -1. Equal sizes give
    // sign 0, and then the sides are drawn without arrows. Mode 2 turns the direction round.
    const float diff = preview.oldSize - preview.newSize;
    const float length = std::fabs(diff);
    float sign = diff > 0.0f ? 1.0f : (diff < 0.0f ? -1.0f : 0.0f);
    if (preview.mode == 2)
        sign = -sign;
    const QPen saved = painter.pen();
    for (const SlotPreviewEntry& entry : preview.entries)
    {
        Shape* shape = entry.shape;
        if (!shape || !shape->GetBounds().Intersects(visibleWorld))
            continue;
        PathShape* path = shape->GetPath();
        // Four vertices at least: a notch has two sides and a bottom, a
        // rectangle four corners.
        if (!path || path->PrimCount() == 0 || path->VertexCount() < 4)
            continue;
        const XForm world = shape->GetWorldTransform();
        if (!entry.rectangle)
        {
            if (shape->GetType() != ShapeType_Path)
                continue;
            const qint32 n = qint32(path->PrimCount());
            // Wraps any index into 0 to n-1. The second modulo is needed because % keeps the sign
            // of a negative operand in C++: with n = 4, index -1 becomes 3 and index 5 becomes 1.
            const qint32 k = ((entry.index % n) + n) % n;
            const float s = entry.reversed ? -sign : sign;
            // Primitive k is the bottom B-C, its neighbours are the sides A-B and C-D. The
            // neighbour indices wrap too, so a notch may span the first and last primitive.
            const Point2 A = world.Map(path->Vertex(path->Prim((k - 1 + n) % n).start).Pos());
            const Point2 B = world.Map(path->Vertex(path->Prim(k).start).Pos());
            const Point2 C = world.Map(path->Vertex(path->Prim(k).end).Pos());
            const Point2 D = world.Map(path->Vertex(path->Prim((k + 1) % n).end).Pos());
            if (!entry.bottomMoves)
            {
                // The two sides move and the bottom stays. The mouth between D and A is open, so
                // it is not drawn.
                DrawSlot(painter, s, length, A, B, C, D, false);
                continue;
            }
            painter.setPen(m_fixedPen);
            painter.drawLine(m_screen.map(A.ToQPointF()), m_screen.map(B.ToQPointF()));
            painter.drawLine(m_screen.map(C.ToQPointF()), m_screen.map(D.ToQPointF()));
            painter.setPen(m_movingPen);
            painter.drawLine(m_screen.map(B.ToQPointF()), m_screen.map(C.ToQPointF()));
            // One side alone takes up the whole change, so the arrow has the full length, unlike
            // the halves in DrawSlot.
            if (sign != 0.0f)
                DrawArrow(painter, (B + C) * 0.5f, SideNormal(B, C) * s, length);
            continue;
        }
        Point2 P[4];
        for (int i = 0; i < 4; ++i)
            P[i] = world.Map(path->Vertex(i).Pos());
        // The sign is opposite to that of a notch. On a clockwise outline the right-hand normals
        // of a notch's sides point away from the opening, while those of a rectangle's sides point
        // into it; the flip makes the arrows of both agree.
        const float s = entry.reversed ? sign : -sign;
        // Index 1 moves sides P0-P1 and P2-P3. Any other index shifts the corners by one, so that
        // P1-P2 and P3-P0 move instead.
        if (entry.index == 1)
            DrawSlot(painter, s, length, P[0], P[1], P[2], P[3], true);
        else
            DrawSlot(painter, s, length, P[1], P[2], P[3], P[0], true);
    }
    painter.setPen(saved);
}

void SlotResizerTool::DrawSlot(QPainter& painter, float sign, float length, const Point2& p0,
                               const Point2& p1, const Point2& p2, const Point2& p3, bool closing)
{
    auto line = [&](const Point2& a, const Point2& b)
    { painter.drawLine(m_screen.map(a.ToQPointF()), m_screen.map(b.ToQPointF())); };
    painter.setPen(m_fixedPen);
    line(p1, p2);
    if (closing)
        line(p3, p0);
    painter.setPen(m_movingPen);
    line(p0, p1);
    line(p2, p3);
    if (sign == 0.0f)
        return;
    // Each side takes half of the change: 0.2 in total draws two arrows of 0.1. The sides are
    // walked in opposite directions, so their normals are opposite too and one sign moves both
    // apart or both together.
    DrawArrow(painter, (p0 + p1) * 0.5f, SideNormal(p0, p1) * sign, length / 2.0f);
    DrawArrow(painter, (p2 + p3) * 0.5f, SideNormal(p2, p3) * sign, length / 2.0f);
}

void SlotResizerTool::DrawArrow(QPainter& painter, const Point2& p, const Point2& d, float length)
{
    // Expects d as a unit vector or zero; for a side of no length it is zero and the arrow shrinks
    // to a point.
    const Point2 tip = p + d * length;
    auto line = [&](const Point2& a, const Point2& b)
    { painter.drawLine(m_screen.map(a.ToQPointF()), m_screen.map(b.ToQPointF())); };
    line(p, tip);
    // The two barbs run back from the tip at 45 degrees on either side. With p at the origin, d =
    // (1,0) and length 2, the tip is (2,0) and the barbs end at (1.75,0.25) and (1.75,-0.25).
    // Their size is in world units and does not depend on length, so a very short arrow is mostly
    // head.
    line(tip, tip - Point2(d.x + d.y, d.y - d.x) * 0.25f);
    line(tip, tip - Point2(d.x - d.y, d.y + d.x) * 0.25f);
}
