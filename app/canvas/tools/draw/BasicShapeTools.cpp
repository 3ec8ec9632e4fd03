/*
 * Draws five kinds of shape by dragging out a box, with one shared base for the mouse handling and
 * a small class per shape. The base offers each press to the selection behaviour first, then keeps
 * a centre and a size up to date from the press point, the current point and the held keys. On
 * release it asks the subclass for a create step and pushes it together with the selection of the
 * new shape as one undo group. The previews work in a unit box from -1 to 1 that is scaled to the
 * dragged one, so their proportions have to agree with the create steps.
 */
#include "app/canvas/tools/draw/BasicShapeTools.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/Snapping.h"
#include "app/canvas/tools/ToolCursors.h"

#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

float DragThresholdPixels()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->DragSelThreshold : 2.0f;
}

// The current device's mirror signs, as the created shapes follow them.
Point2 DeviceMirror()
{
    const DeviceRecord* device = GetCurrentDevice();
    // Without a device both signs are +1, so nothing is mirrored.
    return Point2(device && device->mirrorX ? -1.0f : 1.0f, device && device->mirrorY ? -1.0f : 1.0f);
}

QColor CurrentLayerColour()
{
    const LayerRecord* record = GetCurrentLayerColor();
    return record && record->color.isValid() ? record->color : QColor(Qt::black);
}
} // namespace

BasicShapeTool::BasicShapeTool(EditWindow* owner) : SelectionTool(owner)
{
    pressed = false;
    // A press on an unselected shape draws over it.
    selectOnDrag = false;
}

void BasicShapeTool::MousePress(const Point2& pt)
{
    SelectionTool::MousePress(pt);
    // The selection behaviour has claimed the press, so no box is started.
    if (mode != ModeNone)
        return;
    Point2 p = pt;
    SnapPointDefault(p, nullptr, -1, -1, nullptr, SnapFlag_NoHandle, false);
    SnapResult fresh;
    AlignPointToShapes(QueryKeyboardModifiers().testFlag(Qt::AltModifier), false, fresh, p);
    pressPoint = currentPoint = p;
    square = false;
    pressed = true;
    dragStarted = false;
    // An empty box keeps Paint from showing the last shape before the new drag passes the
    // threshold. This reset and `pressed` come before Refresh, which depends on them.
    boxSize = Point2();
    Refresh();
}

void BasicShapeTool::Refresh()
{
    if (!Drawing())
    {
        SelectionTool::Refresh();
        return;
    }
    // Read on each call rather than at the press, so Shift, Ctrl and Alt can be pressed or let go
    // in the middle of a drag.
    const Qt::KeyboardModifiers held = QueryKeyboardModifiers();
    square = held.testFlag(Qt::ShiftModifier);
    const bool centred = held.testFlag(Qt::ControlModifier);
    SnapPointDefault(currentPoint, nullptr, -1, -1, nullptr, SnapFlag_NoHandle, false);
    AlignPointToShapes(held.testFlag(Qt::AltModifier), false, hoverSnap, currentPoint);
    if (!dragStarted)
    {
        // Compared in screen pixels, so the zoom does not change how far the mouse must travel.
        // Until then the box stays empty and a release counts as a click.
        if ((pressPoint - currentPoint).Length() / MmPerPixel < DragThresholdPixels())
            return;
        dragStarted = true;
    }
    float w = std::fabs(pressPoint.x - currentPoint.x);
    float h = std::fabs(pressPoint.y - currentPoint.y);
    // A drag of 30 by 15 stays 30 by 15 without Shift and becomes 30 by 30 with it.
    if (square)
        w = h = std::max(w, h);
    if (centred)
    {
        // The press point is the centre and the drag reaches an edge, so the size doubles: 30 by
        // 15 becomes 60 by 30.
        boxCentre = pressPoint;
        boxSize = Point2(2.0f * w, 2.0f * h);
    }
    else
    {
        // The press point stays a corner whichever way the drag goes. From (10, 10) to (0, 4) the
        // box starts at (0, 4), measures 10 by 6 and has its centre at (5, 7). With Shift it is 10
        // by 10 from (0, 0), still ending at the press point.
        const float left = currentPoint.x < pressPoint.x ? pressPoint.x - w : pressPoint.x;
        const float bottom = currentPoint.y < pressPoint.y ? pressPoint.y - h : pressPoint.y;
        boxCentre = Point2(left + w * 0.5f, bottom + h * 0.5f);
        boxSize = Point2(w, h);
    }
    repaintRequest = true;
}

void BasicShapeTool::MouseMove(const Point2& pt)
{
    if (!Drawing())
    {
        SelectionTool::MouseMove(pt);
        return;
    }
    hoverSnap.Clear();
    Point2 q = pt;
    SnapPointDefault(q, nullptr, -1, -1, &hoverSnap, SnapFlag_NoHandle, false);
    ToolCursors::SetForSnapKind(this, hoverSnap.kind, ToolCursors::Arrow);
    currentPoint = q;
    Refresh();
}

void BasicShapeTool::MouseRelease(const Point2& pt)
{
    // Brings the box up to the release position before it is turned into a shape.
    MouseMove(pt);
    // Both tests are needed, because dragStarted is shared with the selection behaviour and its
    // own drags have another mode.
    if (mode != ModeNone || !dragStarted)
    {
        SelectionTool::MouseRelease(pt);
        return;
    }
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    UndoNode* step = MakeCreateStep();
    // Copied before the step is handed to the stack, and then used to label the whole group.
    const QString name = step->GetName();
    stack->Push(step);
    stack->SetGroupName(name);
    // Has to follow the push of the create step: it relies on the new shape being the last one in
    // the project by then.
    if (Project* project = GetCurrentProject())
        stack->Push(new UndoChangeSelection(project->LastShape()));
    stack->EndGroup();
    // The selection has just changed to the new shape, so the handles are brought up to date with
    // it.
    UpdateHandles(false);
    pressed = false;
    guideActive = false;
    InteractivePreview = false;
    mode = ModeIdle;
}

bool BasicShapeTool::Cancel(QMouseEvent*)
{
    // The result is false even when a press was dropped, because true would tell the caller that
    // the cancel was used up here.
    if (pressed)
        AbandonPress();
    return false;
}

void BasicShapeTool::Paint(QPainter& painter, const QTransform& view)
{
    if (!Drawing())
    {
        SelectionTool::Paint(painter, view);
        return;
    }
    painter.save();
    // The previews map their points through `view` themselves and need a painter without a
    // transform of its own.
    painter.resetTransform();
    DrawGuides(painter, view);
    if (boxSize.x != 0.0f || boxSize.y != 0.0f)
    {
        painter.setPen(QPen(CurrentLayerColour(), 0));
        painter.setBrush(Qt::NoBrush);
        DrawPreview(painter, view);
    }
    painter.restore();
}

bool BasicShapeTool::GetStatusText(QString& text, bool& replace)
{
    if (mode != ModeNone)
        return SelectionTool::GetStatusText(text, replace);
    replace = false;
    const QLocale locale;
    if (square)
        text = QStringLiteral("s: %1").arg(locale.toString(double(boxSize.x), 'f', 2));
    else
        text =
            QStringLiteral("w: %1,  h: %2")
                .arg(locale.toString(double(boxSize.x), 'f', 2), locale.toString(double(boxSize.y), 'f', 2));
    return true;
}

void BasicShapeTool::DrawPolygonPoints(QPainter& painter, const QTransform& view,
                                       const QList<Point2>& unitPoints) const
{
    QPolygonF polygon;
    for (const Point2& u : unitPoints)
    {
        // With centre (25, 17.5) and size (30, 15) the unit point (-1, -1) lands on (10, 10) and
        // (1, 1) on (40, 25).
        const QPointF world(double(boxCentre.x) + double(u.x) * double(boxSize.x) / 2.0,
                            double(boxCentre.y) + double(u.y) * double(boxSize.y) / 2.0);
        polygon.append(view.map(world));
    }
    painter.drawPolygon(polygon);
}

// --- the five shapes ---

void RectTool::DrawPreview(QPainter& painter, const QTransform& view)
{
    // The corners go round the box in order; swapping two neighbours would draw crossed lines.
    DrawPolygonPoints(painter, view, {Point2(-1, -1), Point2(1, -1), Point2(1, 1), Point2(-1, 1)});
}

UndoNode* RectTool::MakeCreateStep()
{
    return new UndoCreateRect(boxCentre, boxSize, GetCurrentLayerIndex(), 0.0f);
}

void EllipseTool::DrawPreview(QPainter& painter, const QTransform& view)
{
    const QPointF a =
        view.map(QPointF(double(boxCentre.x - boxSize.x / 2.0f), double(boxCentre.y - boxSize.y / 2.0f)));
    const QPointF b =
        view.map(QPointF(double(boxCentre.x + boxSize.x / 2.0f), double(boxCentre.y + boxSize.y / 2.0f)));
    // A view that flips an axis swaps the mapped corners, which would give a negative width or
    // height; normalizing puts them back in order.
    painter.drawEllipse(QRectF(a, b).normalized());
}

UndoNode* EllipseTool::MakeCreateStep()
{
    return new UndoCreateEllipse(boxCentre, boxSize, GetCurrentLayerIndex());
}

void PolygonTool::DrawPreview(QPainter& painter, const QTransform& view)
{
    const Point2 m = DeviceMirror();
    // Fewer than three corners would enclose no area, so the preview draws at least a triangle.
    const int n = std::max(sides, 3);
    QList<Point2> points;
    for (int i = 0; i < n; ++i)
    {
        // The half step puts an edge rather than a corner at the bottom, before mirroring. With 6
        // sides the first point is at 30 degrees, (0.5, -0.87), and the last at 330 degrees,
        // (-0.5, -0.87). The corners lie on the ellipse inside the box, so 4 sides reach only 0.71
        // of the half size.
        const double a = (double(i) + 0.5) * 2.0 * kPi / double(n);
        points.append(Point2(float(std::sin(a)) * m.x, -float(std::cos(a)) * m.y));
    }
    DrawPolygonPoints(painter, view, points);
}

UndoNode* PolygonTool::MakeCreateStep()
{
    return new UndoCreatePolygon(boxCentre, boxSize, GetCurrentLayerIndex(), sides);
}

void StarTool::DrawPreview(QPainter& painter, const QTransform& view)
{
    const Point2 m = DeviceMirror();
    QList<Point2> points;
    for (int i = 0; i < 10; ++i)
    {
        const double a = double(i) * 36.0 * kPi / 180.0;
        // Tips and notches alternate every 36 degrees, starting with a tip at (0, 1); the first
        // notch is at about (0.24, 0.32).
        const float f = i % 2 == 0 ? 1.0f : 0.4f;
        points.append(Point2(float(std::sin(a)) * f * m.x, float(std::cos(a)) * f * m.y));
    }
    DrawPolygonPoints(painter, view, points);
}

UndoNode* StarTool::MakeCreateStep()
{
    // The 5 points and the 0.4 inner ratio repeat the preview's numbers; change both together, or
    // the shape will differ from what was dragged.
    return new UndoCreateStar(boxCentre, boxSize, GetCurrentLayerIndex(), 5, 0.4f, 0.0f);
}

void DualStarTool::DrawPreview(QPainter& painter, const QTransform& view)
{
    const Point2 m = DeviceMirror();
    QList<Point2> points;
    for (int i = 0; i < 20; ++i)
    {
        const double a = double(i) * 18.0 * kPi / 180.0;
        // A cycle of four steps of 18 degrees: long tip, notch, short tip, notch. Step 0 is at (0,
        // 1) and step 2, at 36 degrees with 0.7, at about (0.41, 0.57). Twenty steps make five
        // long tips, five short ones and ten notches.
        const float f = i % 4 == 0 ? 1.0f : i % 4 == 2 ? 0.7f : 0.4f;
        points.append(Point2(float(std::sin(a)) * f * m.x, float(std::cos(a)) * f * m.y));
    }
    DrawPolygonPoints(painter, view, points);
}

UndoNode* DualStarTool::MakeCreateStep()
{
    // The 5, 0.4 and 0.7 are the preview's tip count, notch ratio and short-tip ratio, and must
    // stay equal to them.
    return new UndoCreateDualStar(boxCentre, boxSize, GetCurrentLayerIndex(), 5, 0.4f, 0.7f, 0.0f);
}
