/*
 * Works out what a click or a rubber band picks for the editing tools, draws the band and reads
 * the related preferences. The picking functions return plain lists from the current project,
 * empty without one, and CombineClickSelection merges such a list with the selection. None of them
 * changes the selection: the caller pushes the undo step when the merge returns true.
 */
#include "app/canvas/tools/edit/ToolSelection.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QPainter>
#include <QTransform>

bool CombineClickSelection(const QList<Shape*>& selection, const QList<Shape*>& hits,
                           Qt::KeyboardModifiers held, QList<Shape*>& result)
{
    const bool shift = held.testFlag(Qt::ShiftModifier);
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    // Filled even when the function returns false, so callers go by the return value.
    result = selection;
    if (!shift && !ctrl)
    {
        if (selection.isEmpty() && hits.isEmpty())
            return false;
        if (selection.size() == 1 && hits.size() == 1 && selection.first() == hits.first())
            return false;
        result = hits;
        return true;
    }
    if (hits.isEmpty())
        return false;
    bool changed = false;
    // For selection A, B and hits B, C: Shift gives A, B, C; Ctrl gives A, C; both together give
    // A.
    for (Shape* hit : hits)
    {
        const bool selected = result.contains(hit);
        if (shift && ctrl)
        {
            if (selected)
            {
                result.removeAll(hit);
                changed = true;
            }
        }
        else if (ctrl)
        {
            if (selected)
                result.removeAll(hit);
            else
                result.append(hit);
            changed = true;
        }
        else if (!selected)
        {
            result.append(hit);
            changed = true;
        }
    }
    return changed;
}

QList<Shape*> ShapesAtPoint(const Point2& pt, float tolerance)
{
    // The document's own search collects into a selection-style list, which
    // would clear the selected flag of a hit when it goes.
    Project* project = GetCurrentProject();
    if (!project)
        return {};
    // Runs from the tail backwards, so of several overlapping shapes the last in the list wins.
    for (MinNode* node = project->shapes.tail; node; node = node->prev)
    {
        auto* shape = static_cast<Shape*>(node);
        if (!shape->IsHidden() && shape->HitTest(pt, tolerance, nullptr, false))
            return {shape};
    }
    return {};
}

QList<Shape*> ShapesInDrag(const Point2& from, const Point2& to)
{
    Project* project = GetCurrentProject();
    if (!project)
        return {};
    const Rect2 rect(from, to);
    // The axis mirror turns the drag into screen terms; only the sign of x is used, and a straight
    // vertical drag counts as rightwards.
    const Point2 direction = AppPrefs::ApplyAxisMirror(to - from);
    QList<Shape*> hits;
    if (direction.x < 0.0f)
    {
        project->CollectShapesTouchingRect(rect, hits, false);
        return hits;
    }
    for (MinNode* node = project->shapes.head; node; node = node->next)
    {
        auto* shape = static_cast<Shape*>(node);
        if (!shape->IsHidden() && rect.Contains(shape->GetBounds()))
            hits.append(shape);
    }
    return hits;
}

void DrawToolSelectionRect(QPainter& painter, const QTransform& view, const Point2& from, const Point2& to)
{
    const QPointF a = view.map(from.ToQPointF());
    const QPointF b = view.map(to.ToQPointF());
    const bool dark = ToolPrefs::DarkBackground();
    // Compared after mapping, so a mirrored view is taken into account; equal x gives red.
    QColor colour = b.x() < a.x() ? (dark ? QColor(0, 192, 0) : QColor(0, 128, 0)) : QColor(255, 0, 0);
    colour.setAlpha(dark ? 192 : 128);
    QColor fill = colour;
    fill.setAlpha(16);
    painter.save();
    painter.setPen(QPen(colour, 2.0));
    painter.setBrush(fill);
    painter.drawRect(QRectF(a, b).normalized());
    painter.restore();
}

namespace ToolPrefs
{
bool ObjectSnapping()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->GetObjSnapEnabled();
}

bool GridSnapping()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->GetGridSnapEnabled();
}

float ClickTolerance()
{
    AppPrefs* prefs = GetAppPrefs();
    // Callers multiply this by MmPerPixel to get a world distance.
    return prefs ? prefs->GetClickSelTolerance() : 3.0f;
}

float DragThreshold()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->DragSelThreshold : 2.0f;
}

bool DarkBackground()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DarkBackground;
}
} // namespace ToolPrefs
