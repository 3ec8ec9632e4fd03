#pragma once

#include "CoreGui/document/ShapeHit.h"
#include "CoreGui/foundation/Point2.h"

class Shape;

// Where a canvas snap took the pointer, and what it came from.
struct SnapResult
{
    Shape* shape = nullptr; // top-level shape of the snap, not owned
    int index = -1;         // node or segment inside it
    Point2 position;        // the snapped point (mm)
    int kind = SnapKind_None;
    // A second index: the candidate's node or segment; for crossings the
    // first segment of the pair; for box snaps the anchor code.
    int subIndex = -1;
    Shape* item = nullptr;   // the leaf shape of the candidate, not owned
    float distance = 1e26f; // from the requested point (mm), penalties included

    // Empty again; the position is left as it was.
    void Clear()
    {
        shape = nullptr;
        index = -1;
        kind = SnapKind_None;
        subIndex = -1;
        item = nullptr;
        distance = 1e26f;
    }
};
