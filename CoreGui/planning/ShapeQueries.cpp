#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"

bool Project::ContainsShape(const Shape* shape) const
{
    if (!shape)
        return false;
    for (Shape* node : MinListRange<Shape>(shapes))
        if (node == shape)
            return true;
    return false;
}

bool Project::CollectShapesTouchingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        if (!includeHidden && shape->IsHidden())
            continue;
        // The bounds test first: the outline is only examined near the rect.
        if (!rect.Intersects(shape->GetBounds()))
            continue;
        if (shape->IntersectsRect(rect, false))
            out.append(shape);
    }
    return !out.isEmpty();
}

bool Project::CollectShapesInOrTouchingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    for (Shape* shape : MinListRange<Shape>(shapes))
    {
        const Rect2& bounds = shape->GetBounds();
        if (!includeHidden && shape->IsHidden())
            continue;
        if (rect.Contains(bounds))
            out.append(shape);
        else if (rect.Intersects(bounds) && shape->IntersectsRect(rect, false))
            out.append(shape);
    }
    return !out.isEmpty();
}
