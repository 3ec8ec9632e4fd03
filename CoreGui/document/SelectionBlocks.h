#pragma once

// The read-only walks the window makes over a big selection (its bounds,
// what it holds, its one layer) run in blocks on the shared pool, each
// block with its own answer, merged in block order on the calling thread.

#include <QtGlobal>

#include <functional>

class Shape;
template <typename T> class QList;

// From this many shapes a walk is spread; blocks of this many shapes.
constexpr qsizetype kSpreadSelectionFrom = 262144;
constexpr qsizetype kSelectionBlockShapes = 65536;

qsizetype SpreadSelectionFrom();
qsizetype SelectionBlockShapes();
// Tests lower both so that a small selection takes several blocks.
void SetSpreadSelection(qsizetype from, qsizetype blockShapes);

// Blocks a walk over `count` shapes takes: 1 below SpreadSelectionFrom().
qsizetype SelectionBlockCount(qsizetype count);

// Runs part(block, begin, end) for each block of 0 .. count side by side
// on the shared pool, this thread taking its share. A part only reads; it
// returns false, and stops, at a shape whose answer a read would have to
// work out and keep (a stale box, a closed state not yet known). Returns
// the start of the first such block, or `count`: the caller walks on from
// there on this thread, so that every answer before it is the serial one.
qsizetype RunSelectionBlocks(qsizetype count, const std::function<bool(qsizetype, qsizetype, qsizetype)>& part);

// Whether check(index, shape) holds for every shape of a big list and no
// shape is listed twice, read in blocks on the shared pool (check runs on
// workers, and may write what belongs to its own index alone). Stops at
// the first that fails.
bool EveryShapeOnce(const QList<Shape*>& shapes, const std::function<bool(qsizetype, Shape*)>& check);
