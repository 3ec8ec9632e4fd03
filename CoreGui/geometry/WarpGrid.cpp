/*
 * Builds warped copies of shapes by sending their world-space points through the grid's mapping;
 * the sources are only read. A group is rebuilt child by child, a bitmap is resampled when the
 * image flag is set, and other shapes are warped through their outline path. An outline with
 * several contours comes back as a group of one path per contour.
 */
#include "CoreGui/geometry/WarpGrid.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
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
    // The primitives are copied unchanged, so the vertices below must keep their order and count.
    // Only vertices and handles pass through the grid; a long straight line stays straight between
    // its warped ends.
    path->prims.Assign(contour.prims.list);
    QList<PathVertex> verts;
    verts.reserve(contour.VertexCount());
    for (qsizetype i = 0; i < contour.VertexCount(); ++i)
    {
        const PathVertex& v = contour.Vertex(i);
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
    if (!shape)
        return nullptr;
    switch (shape->GetType())
    {
    case ShapeType_Group:
    {
        auto* group = new GroupShape;
        // Children come back in world coordinates, so the group's own transform is not carried
        // over. A child without a result is left out, and the group is returned even when it ends
        // up empty.
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (Shape* warped = WarpShape(child))
                group->AddChild(warped, false);
        group->InvalidateGeometry();
        return group;
    }
    case ShapeType_VirtualArray:
        return nullptr;
    case ShapeType_Bitmap:
        if (warpBitmapsAsImages)
            return ResampleImage(*this, static_cast<BitmapShape*>(shape));
        break;
    default:
        break;
    }

    PathShape* outline = shape->GetPath();
    if (!outline)
        return nullptr;
    // The outline's vertices are in the shape's own coordinates.
    const XForm world = shape->GetWorldTransform();
    if (!outline->HasContourBreaks())
        return WarpContour(*this, *outline, *shape, world);
    if (outline->PrimCount() == 0)
        return nullptr;
    QList<Shape*> contours;
    outline->SplitSubpaths(contours);
    auto* group = new GroupShape;
    for (Shape* contour : std::as_const(contours))
    {
        // The warped contour is a new path, so the split piece can be deleted right after.
        group->AddChild(WarpContour(*this, *static_cast<PathShape*>(contour), *shape, world), false);
        delete contour;
    }
    group->InvalidateGeometry();
    return group;
}

void WarpShapesByGrid(WarpGrid& grid, bool warpBitmaps)
{
    grid.warpBitmapsAsImages = warpBitmaps;
    // Sources that give no shape add no entry, so positions in results need not match those in
    // sources.
    grid.results.clear();
    for (Shape* source : std::as_const(grid.sources))
        if (Shape* warped = grid.WarpShape(source))
            grid.results.append(warped);
}
