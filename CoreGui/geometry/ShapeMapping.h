#pragma once

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"

class BitmapShape;

// The walk over a shape shared by the tools that move every point of a
// design (warp, deform): a group yields a group of what its children yield
// (even an empty one), a virtual array nothing, a bitmap `bitmap(bitmap)`
// while bitmaps are mapped as images, any other shape its outline: one
// contour becomes `contour(outline, world, source)`, several a group of one
// mapped path per contour. The outline's vertices are in the source's own
// coordinates; `world` is the source's world transform. Null for a shape
// without an outline. The caller owns the result.
template <typename BitmapFn, typename ContourFn>
Shape* MapShapeTree(Shape* shape, bool bitmapsAsImages, BitmapFn&& bitmap, ContourFn&& contour)
{
    if (!shape)
        return nullptr;
    switch (shape->GetType())
    {
    case ShapeType_Group:
    {
        auto* group = new GroupShape;
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (Shape* mapped = MapShapeTree(child, bitmapsAsImages, bitmap, contour))
                group->AddChild(mapped, true);
        return group;
    }
    case ShapeType_VirtualArray:
        return nullptr;
    case ShapeType_Bitmap:
        if (bitmapsAsImages)
            return bitmap(static_cast<BitmapShape*>(shape));
        break;
    default:
        break;
    }

    PathShape* outline = shape->GetPath();
    if (!outline)
        return nullptr;
    const XForm world = shape->GetWorldTransform();
    if (!outline->HasContourBreaks())
        return contour(*outline, world, *shape);
    auto* group = new GroupShape;
    if (outline->PrimCount() == 0)
        return group;
    QList<Shape*> pieces;
    outline->SplitSubpaths(pieces);
    for (Shape* piece : std::as_const(pieces))
    {
        if (Shape* mapped = contour(*static_cast<PathShape*>(piece), world, *shape))
            group->AddChild(mapped, true);
        delete piece;
    }
    return group;
}
