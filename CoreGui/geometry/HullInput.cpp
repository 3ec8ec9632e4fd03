/*
 * Copies vertex positions as stored, applying no transform; AddPoints uses it when a path's world
 * transform is identity.
 */
#include "CoreGui/geometry/HullInput.h"

#include "CoreGui/geometry/HullCollector.h"

void AddVertexPositions(HullCollector& hull, const VertList& vertices)
{
    if (vertices.IsEmpty())
        return;
    hull.points.reserve(hull.points.size() + vertices.Count());
    for (const PathVertex& v : vertices.list)
        hull.points.append(v.Pos());
}
