#pragma once

#include <QList>
#include <QtGlobal>

class Shape;

// Searches for redundant geometry that would be cut twice. Both only report;
// removing is the caller's business. The lists hold leaf shapes (groups
// already opened); world coordinates throughout.

// Shapes that repeat another within `tolerance`, in either direction. Of
// each set of coinciding shapes the one with the largest bounds (x, then y,
// width, height) stays and the others are reported, each against it: with
// `sources`, the kept shape of every duplicate is appended to it, index by
// index. `duplicates` is emptied first, `sources` is not. Shapes without an
// outline are never compared.
void FindDuplicateShapes(const QList<Shape*>& shapes, QList<Shape*>& duplicates, float tolerance,
                         QList<Shape*>* sources = nullptr);

// The primitives of one shape that lie on primitives of other shapes.
struct OverlapRecord
{
    Shape* shape = nullptr;
    QList<qint32> prims; // ascending indices into the shape's outline
};

// One record per shape with such primitives, in list order. Of two equal
// primitives (either direction) of different shapes only the one of the
// shape earlier in the list is reported; a line lying within a longer
// primitive of another shape is reported whatever the order; primitives of
// one outline are never compared with each other.
void FindOverlappingLines(const QList<Shape*>& shapes, QList<OverlapRecord>& overlaps, float tolerance);
