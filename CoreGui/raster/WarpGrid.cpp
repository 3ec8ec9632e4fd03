/*
 * Warps shapes through the bilinear grid. WarpShapesByGrid feeds every source to WarpShape, which
 * leaves the walk over the shape to MapShapeTree and supplies two callbacks: one resamples a
 * bitmap, the other rebuilds a contour as a new path. Only vertices and handles go through the
 * grid; nothing is subdivided.
 */
#include "CoreGui/raster/WarpGrid.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/geometry/ShapeMapping.h"
#include "CoreGui/raster/ResampleImage.h"

#include <memory>

namespace
{
// One contour in the source's own coordinates, mapped to world coordinates
// and through the grid.
PathShape* WarpContour(const WarpGrid& grid, const PathShape& contour, const Shape& source,
                       const XForm& world)
{
    auto* path = new PathShape;
    path->layer = source.layer;
    path->cutOrder = source.cutOrder;
    path->prims.Assign(contour.prims.list);
    QList<PathVertex> verts;
    verts.reserve(contour.VertexCount());
    for (qsizetype i = 0; i < contour.VertexCount(); ++i)
    {
        const PathVertex& v = contour.Vertex(i);
        // Handles are mapped as points of their own, not as offsets from the vertex. World mapping
        // comes first because the grid is defined in world coordinates.
        verts.append(PathVertex(grid.Map(world.Map(v.Pos())), grid.Map(world.Map(v.OutHandle())),
                                grid.Map(world.Map(v.InHandle())), v.smooth));
    }
    path->verts.Assign(verts);
    path->InvalidateContent();
    path->InvalidateGeometry();
    return path;
}
} // namespace

Shape* WarpGrid::WarpShape(Shape* shape) const
{
    return MapShapeTree(
        shape, warpBitmapsAsImages, [this](BitmapShape* bitmap) { return ResampleImage(*this, bitmap); },
        [this](const PathShape& contour, const XForm& world, const Shape& source)
        { return WarpContour(*this, contour, source, world); });
}

void WarpShapesByGrid(WarpGrid& grid, bool warpBitmaps)
{
    // Set before the loop, since WarpShape reads the flag for each source.
    grid.warpBitmapsAsImages = warpBitmaps;
    grid.results.clear();
    for (Shape* source : std::as_const(grid.sources))
        if (Shape* warped = grid.WarpShape(source))
            grid.results.append(warped);
}
