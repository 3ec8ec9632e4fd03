#include "app/canvas/tools/select/SmallTools.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QPainter>
#include <QPen>

// --- position laser ---

PositionLaserTool::PositionLaserTool(EditWindow* owner) : UITool(owner)
{
    ToolCursors::Set(this, ToolCursors::Arrow);
}

void PositionLaserTool::MousePress(const Point2& pt)
{
    pressed = true;
    target = pt;
    Refresh();
}

void PositionLaserTool::MouseMove(const Point2& pt)
{
    target = pt;
    Refresh();
}

void PositionLaserTool::MouseRelease(const Point2& pt)
{
    MouseMove(pt);
    pressed = false;
}

void PositionLaserTool::Refresh()
{
    hoverSnap.Clear();
    if (!QueryKeyboardModifiers().testFlag(Qt::ControlModifier))
    {
        AppPrefs* prefs = GetAppPrefs();
        if (prefs)
            SnapPoint(target, prefs->GetObjSnapEnabled(), prefs->GetGridSnapEnabled(), nullptr, -1, -1,
                      &hoverSnap, SnapFlag_NoHandle, false);
    }
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::Arrow);
    if (!pressed)
        return;
    if (target != lastSent)
    {
        if (Core_MachineControl* control = GetMachineControl())
            control->SetLaserPosition(target);
        lastSent = target;
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

// --- node highlight ---

void NodeHighlightTool::Paint(QPainter& painter, const QTransform& view)
{
    painter.save();
    for (Shape* shape : CurrentSelection())
    {
        if (!shape || !shape->GetBounds().Intersects(visibleWorld))
            continue;
        PathShape* path = shape->GetPath();
        if (!path)
            continue;
        const QTransform t = shape->GetWorldTransform() * view;
        painter.resetTransform();
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < path->VertexCount(); ++i)
        {
            const PathVertex& v = path->Vertex(i);
            const QPointF at = t.map(v.Pos().ToQPointF());
            if (v.smooth)
            {
                painter.setBrush(QColor(0, 64, 64, 128));
                painter.drawEllipse(at, 2.0, 2.0);
            }
            else
            {
                painter.setBrush(QColor(128, 0, 0, 128));
                painter.drawRect(QRectF(at.x() - 2.0, at.y() - 2.0, 4.0, 4.0));
            }
        }
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            Point2 c[4];
            if (!path->GetPrimBezier(i, c))
                continue;
            const QPointF p0 = t.map(c[0].ToQPointF());
            const QPointF p1 = t.map(c[1].ToQPointF());
            const QPointF p2 = t.map(c[2].ToQPointF());
            const QPointF p3 = t.map(c[3].ToQPointF());
            painter.setPen(QPen(QColor(64, 64, 255, 64), 0));
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(p0, p1);
            painter.drawLine(p2, p3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 64));
            painter.drawRect(QRectF(p1.x() - 1.0, p1.y() - 1.0, 2.0, 2.0));
            painter.drawRect(QRectF(p2.x() - 1.0, p2.y() - 1.0, 2.0, 2.0));
        }
    }
    painter.restore();
}
