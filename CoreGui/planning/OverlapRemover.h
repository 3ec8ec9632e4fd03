#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

class ProgressSink;
class Shape;

// Primitives of one path to take out, in ascending order.
struct OverlapRemoval
{
    Shape* path = nullptr;
    QList<qint32> primitives;
};

// The paths of one layer copy whose shared edges are cut once.
struct OverlapContext
{
    // Groups are replaced by their members, recursively.
    void SetShapes(const QList<Shape*>& shapes);

    QList<Shape*> paths;
    QHash<Shape*, qint32> indexOf;
    QList<OverlapRemoval> removals; // every removal made, in order
};

// Removes segments lying on segments of other paths of the context: of two
// overlapping segments the later path gives way, unless the earlier one's
// segment lies inside the later one's, which then keeps the longer one.
// Every primitive counts as the chord between its end vertices; `d` is the
// distance within which points coincide. Paths may end with fewer than two
// vertices; the caller drops those.
void RemoveOverlappingLines(OverlapContext& context, float d, ProgressSink* progress = nullptr,
                            int progressFrom = 0, int progressTo = 0);

// Takes the listed primitives out of the path and restarts it right after
// the removed stretch, so that an open result begins there; then compacts.
void RemovePrimitives(OverlapContext& context, const OverlapRemoval& removal);
