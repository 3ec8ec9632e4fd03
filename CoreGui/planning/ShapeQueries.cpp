#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"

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
