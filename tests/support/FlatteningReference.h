#pragma once

// A bare QPainter drawing of a document's shapes that flattens their curves
// itself, as the canvas is meant to: for holding the canvas's drawing (its
// points, its time) against, in tests and benchmarks. It shares no code with
// the canvas.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/CutSetting.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

// The reference drawing: every shape in view walked in list order, its
// outline mapped to the screen and each cubic halved until the midpoint of
// every piece lies within the tolerance of its chord (a long chord is split
// once even when flat), lines closer than half a pixel dropped, shapes of a
// pixel drawn as a dot and of two pixels without curves, curves off the
// screen left straight. It keeps nothing from frame to frame.
class FlatteningReference
{
public:
    FlatteningReference(Shape* first, const QTransform& view, QSize size, double toleranceSq)
        : m_first(first), m_view(view), m_size(size), m_toleranceSq(toleranceSq)
    {
        m_pixelsPerMm = std::hypot(view.m11(), view.m12());
        bool invertible = false;
        const QTransform back = view.inverted(&invertible);
        m_visible = back.mapRect(QRectF(QPointF(0, 0), QSizeF(size)));
    }

    // Draws the frame into `target`; the points sent in polylines.
    qint64 Draw(QImage& target, bool antialiasing)
    {
        target.fill(QColor(248, 248, 248));
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing, antialiasing);
        return Draw(painter);
    }

    qint64 Draw(QPainter& painter)
    {
        m_painter = &painter;
        m_points = 0;
        const CutSetting* penLayer = nullptr;
        bool penSet = false;
        for (Shape* shape = m_first; shape; shape = static_cast<Shape*>(shape->next))
        {
            const Rect2 b = shape->GetBounds();
            const QRectF box(double(b.x), double(b.y), double(b.width), double(b.height));
            if (box.right() < m_visible.left() || box.left() > m_visible.right() || box.bottom() < m_visible.top() ||
                box.top() > m_visible.bottom())
                continue;
            PathShape* path = shape->GetPath();
            if (!path || path->PrimCount() == 0)
                continue;
            if (!penSet || shape->layer != penLayer)
            {
                const QColor colour = shape->layer ? shape->layer->layer->color : QColor(Qt::black);
                painter.setPen(QPen(colour, 0));
                penLayer = shape->layer;
                penSet = true;
            }
            const double wide = box.width() * m_pixelsPerMm;
            const double high = box.height() * m_pixelsPerMm;
            if (wide <= 1.0 && high <= 1.0)
            {
                painter.drawPoint(m_view.map(box.center()));
                continue;
            }
            DrawOutline(*path, shape->transform.ToQTransform() * m_view, wide > 2.0 && high > 2.0);
        }
        m_painter = nullptr;
        return m_points;
    }

private:
    void Flush()
    {
        if (m_line.size() >= 2)
        {
            m_painter->drawPolyline(m_line.constData(), int(m_line.size()));
            m_points += m_line.size();
        }
        m_line.clear();
    }

    void Halve(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, int depth)
    {
        const QPointF ab = (a + b) / 2.0;
        const QPointF bc = (b + c) / 2.0;
        const QPointF cd = (c + d) / 2.0;
        const QPointF abc = (ab + bc) / 2.0;
        const QPointF bcd = (bc + cd) / 2.0;
        const QPointF mid = (abc + bcd) / 2.0;
        const QPointF sag = mid - (a + d) / 2.0;
        const QPointF chord = d - a;
        const bool flat = QPointF::dotProduct(sag, sag) <= m_toleranceSq;
        if (flat && !(depth == 0 && QPointF::dotProduct(chord, chord) > 2.0 * m_toleranceSq))
        {
            m_line.append(mid);
            return;
        }
        if (depth >= 10)
            return;
        Halve(a, ab, abc, mid, depth + 1);
        m_line.append(mid);
        Halve(mid, bcd, cd, d, depth + 1);
    }

    void DrawOutline(const PathShape& path, const QTransform& t, bool curves)
    {
        const QRectF screen(QPointF(0, 0), QSizeF(m_size));
        qint32 previousEnd = -1;
        for (qsizetype i = 0; i < path.PrimCount(); ++i)
        {
            const PathPrim& prim = path.Prim(i);
            if (prim.start < 0 || prim.end < 0 || prim.start >= path.VertexCount() || prim.end >= path.VertexCount())
                continue;
            const PathVertex& from = path.Vertex(prim.start);
            const PathVertex& to = path.Vertex(prim.end);
            const QPointF a = t.map(from.Pos().ToQPointF());
            const QPointF d = t.map(to.Pos().ToQPointF());
            if (prim.start != previousEnd)
            {
                Flush();
                m_line.append(a);
            }
            previousEnd = prim.end;
            if (!prim.IsBezier())
            {
                const QPointF last = m_line.back();
                if (std::fabs(d.x() - last.x()) + std::fabs(d.y() - last.y()) >= 0.5)
                    m_line.append(d);
                continue;
            }
            if (!curves)
            {
                m_line.append(d);
                continue;
            }
            const QPointF b = t.map(from.OutHandle().ToQPointF());
            const QPointF c = t.map(to.InHandle().ToQPointF());
            const double x0 = std::min({a.x(), b.x(), c.x(), d.x()});
            const double x1 = std::max({a.x(), b.x(), c.x(), d.x()});
            const double y0 = std::min({a.y(), b.y(), c.y(), d.y()});
            const double y1 = std::max({a.y(), b.y(), c.y(), d.y()});
            if (x1 < screen.left() || x0 > screen.right() || y1 < screen.top() || y0 > screen.bottom())
            {
                Flush();
                m_line.append(d);
                continue;
            }
            Halve(a, b, c, d, 0);
            m_line.append(d);
        }
        Flush();
    }

    Shape* m_first;
    QTransform m_view;
    QSize m_size;
    double m_toleranceSq;
    double m_pixelsPerMm = 1.0;
    QRectF m_visible;
    QPainter* m_painter = nullptr;
    QPolygonF m_line;
    qint64 m_points = 0;
};

