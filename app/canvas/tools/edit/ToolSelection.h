#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>
#include <Qt>

class QPainter;
class QTransform;
class Shape;

// Click selection inside the editing tools, which take no handles of their
// own: a press that misses what the tool works on selects instead.

// Combines `hits` with `selection` by the live modifiers, as a click of the
// selection tool does: no modifier replaces the selection (unchanged when
// both are empty, or when the one selected shape is the one hit); Shift
// adds, Ctrl toggles, Ctrl+Shift removes, and both with no hits change
// nothing. True, with `result` set, when the selection would change.
bool CombineClickSelection(const QList<Shape*>& selection, const QList<Shape*>& hits,
                           Qt::KeyboardModifiers held, QList<Shape*>& result);

// The topmost visible top-level shape within `tolerance` (mm) of the point,
// as a list of none or one.
QList<Shape*> ShapesAtPoint(const Point2& pt, float tolerance);

// The visible top-level shapes a rubber band from `from` to `to` (world)
// picks: dragged leftwards on the screen, every shape whose outline it
// touches; rightwards, every shape whose bounds lie inside it.
QList<Shape*> ShapesInDrag(const Point2& from, const Point2& to);

// The rubber band from `from` to `to` (world): red while dragged to the
// right, green to the left (in screen terms), filled faintly.
void DrawToolSelectionRect(QPainter& painter, const QTransform& view, const Point2& from, const Point2& to);

// The preferences the tools read; harmless values without preferences.
namespace ToolPrefs
{
bool ObjectSnapping();
bool GridSnapping();
// Pixels.
float ClickTolerance();
float DragThreshold();
bool DarkBackground();
} // namespace ToolPrefs
