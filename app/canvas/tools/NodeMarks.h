#pragma once

// Sizes and colours of the node marks that the line and node tools draw
// over the canvas, in widget pixels.

#include <QColor>

class QPainter;
class QPointF;

// Half size r of a drawn node mark by "NodeCursorSize": 3, 4, 5 or 7 for
// 0 to 3; 3 without preferences or for any other value.
int NodeHalfSize();
int NodeHalfSizeFor(int nodeCursorSize);
// The larger marks of a path's first and last node: r + 2r / 3 (rounded down).
int NodeEndHalfSize(int halfSize);

// A filled square of half size h, or a circle of radius h, centred on `at`
// with the painter's current pen and brush.
void DrawSquareMark(QPainter& painter, const QPointF& at, double h);
void DrawCircleMark(QPainter& painter, const QPointF& at, double h);
