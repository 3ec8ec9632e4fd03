#pragma once

// Small pieces the job road's files share.

#include <QByteArray>
#include <QList>
#include <QString>

class GroupShape;
class Shape;
struct Rect2;
struct XForm;

// The shape's bounds mapped through `transform`; false when it has none.
bool ShapeBoundsThrough(Shape* shape, const XForm& transform, Rect2& out);
// The layer rule of the job bounds and frames: no layer, a layer set to
// output, or a Tool layer that frames.
bool CountsAsOutput(const Shape* shape);
// The shapes below `shape` that are not groups, depth first (the shape
// itself when it is none).
void WalkDepthFirst(Shape* shape, QList<Shape*>& out);
// Appends the children of `group` that lie inside `area` (0.0002 mm
// tolerance) to `out`, splitting child groups the same way; any other child
// that touches the area counts in `crossing`.
void SplitGroupAtWorkArea(GroupShape* group, const Rect2& area, const XForm& transform, QList<Shape*>& out,
                          int& crossing);
// The last run of decimal digits advanced by one, as wide as it was: JOB0009
// becomes JOB0010 and A99 becomes A00; a name without digits, or with more
// than a 32-bit number holds, comes back unchanged.
QByteArray IncrementFileName(const QByteArray& name);
// A field of the jobs log: as it is, or quoted (inner quotes doubled) when
// it holds a comma, a quote or a line break.
QString CsvField(const QString& field);
