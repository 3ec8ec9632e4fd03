#pragma once

// The split of a selection by the virtual array its shapes belong to, as
// the array commands and the canvas context menu read it.

#include "CoreGui/services/SelectionPlacement.h"

#include <QList>

class ArrayShape;
class Shape;

struct ArrayPartition
{
    // Some shape is a source of `array` (two arrays: none is).
    bool ownerFound = false;
    // Sources of `array` and free shapes together; `list` the free ones.
    bool mixed = false;
    // Every shape is a source of `array`; `list` all of them.
    bool allMembers = false;
    ArrayShape* array = nullptr;
    QList<Shape*> list;
};

inline ArrayPartition PartitionByArray(const QList<Shape*>& shapes)
{
    ArrayPartition p;
    p.list = PartitionShapesByOwner(shapes, p.ownerFound, p.mixed, p.allMembers, p.array);
    if (!p.ownerFound)
        p.array = nullptr;
    return p;
}
