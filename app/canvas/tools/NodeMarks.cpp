/*
 * Turns a cursor size setting into the half size of a node mark and draws a mark as a box or
 * ellipse around a point.
 */
#include "app/canvas/tools/NodeMarks.h"

#include "CoreGui/settings/AppPrefs.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>

int NodeHalfSizeFor(int nodeCursorSize)
{
    switch (nodeCursorSize)
    {
    case 1:
        return 4;
    case 2:
        return 5;
    case 3:
        return 7;
    default:
        return 3;
    }
}

int NodeHalfSize()
{
    const AppPrefs* prefs = GetAppPrefs();
    return NodeHalfSizeFor(prefs ? prefs->NodeCursorSize : 0);
}

int NodeEndHalfSize(int halfSize)
{
    // Integer division drops the fraction: 3, 4, 5 and 7 become 5, 6, 8 and 11.
    return halfSize + (2 * halfSize) / 3;
}

void DrawSquareMark(QPainter& painter, const QPointF& at, double h)
{
    painter.drawRect(QRectF(at.x() - h, at.y() - h, 2.0 * h, 2.0 * h));
}

void DrawCircleMark(QPainter& painter, const QPointF& at, double h)
{
    painter.drawEllipse(QRectF(at.x() - h, at.y() - h, 2.0 * h, 2.0 * h));
}
