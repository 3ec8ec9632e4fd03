#pragma once

#include "CoreGui/document/GeometryPool.h"

struct HullCollector;

// Appends the position of every vertex, in list order, to the hull's input
// points; handles are not taken and duplicates are kept.
void AddVertexPositions(HullCollector& hull, const VertList& vertices);
