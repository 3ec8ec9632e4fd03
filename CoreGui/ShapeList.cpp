/*
 * Holds ordered lists of shapes and walks shape trees for bounds, flat lists and output paths. A
 * list either owns its shapes and deletes them on release, or refers to them and clears their
 * Selected flag instead. The collecting functions recurse through groups and call a path maker
 * passed in by the caller; Shape's two methods at the end supply the standard maker and splitter.
 * Paths made on the way belong to whoever receives them.
 */
#include "CoreGui/ShapeList.h"

#include "CoreGui/ArrayShape.h"
#include "CoreGui/GroupShape.h"
#include "CoreGui/OutputPath.h"
#include "CoreGui/PathShape.h"
#include "CoreGui/Shape.h"

// --- ShapeList ---

ShapeList::ShapeList(qint32 listKind) : kind(listKind) {}

ShapeList::~ShapeList()
{
    Clear();
}

// Expects the shape to have left the list already. The non-owning branch writes to the shape, so
// such shapes must still be alive when the list is cleared or destroyed.
void ShapeList::Release(Shape* shape)
{
    if (kind == Owning)
        delete shape;
    else
        shape->SetFlag(Shape::Selected, false);
}

bool ShapeList::Contains(const Shape* shape) const
{
    return shape && shapes.contains(shape);
}

bool ShapeList::Add(Shape* shape)
{
    if (!shape || shapes.contains(shape))
        return false;
    shapes.append(shape);
    if (kind == NonOwning)
        shape->SetFlag(Shape::Selected);
    return true;
}

bool ShapeList::InsertAt(qint32 index, Shape* shape)
{
    if (!shape || index < 0 || index > shapes.size())
        return false;
    shapes.insert(index, shape);
    shape->SetFlag(Shape::Selected);
    return true;
}

bool ShapeList::Remove(Shape* shape)
{
    const qsizetype at = shape ? shapes.indexOf(shape) : -1;
    if (at < 0)
        return false;
    shapes.removeAt(at);
    Release(shape);
    return true;
}

bool ShapeList::RemoveAt(qint32 index)
{
    if (index < 0 || index >= shapes.size())
        return false;
    // Bypasses Release, so the shape is not deleted even from an owning list. The flag goes first,
    // while the index still leads to the shape.
    shapes.at(index)->SetFlag(Shape::Selected, false);
    shapes.removeAt(index);
    return true;
}

void ShapeList::Replace(Shape* oldShape, Shape* newShape)
{
    const qsizetype at = oldShape ? shapes.indexOf(oldShape) : -1;
    if (at < 0 || !newShape)
        return;
    // Nothing is deleted here. The old flag is cleared before the new one is set, so replacing a
    // shape by itself leaves it selected.
    shapes[at] = newShape;
    oldShape->SetFlag(Shape::Selected, false);
    newShape->SetFlag(Shape::Selected);
}

void ShapeList::Clear()
{
    // Emptied first: a deleted shape must not stay reachable from the list.
    const QList<Shape*> members = shapes;
    shapes.clear();
    for (Shape* shape : members)
        Release(shape);
}

void ShapeList::Assign(const QList<Shape*>& other)
{
    const QList<Shape*> incoming = other; // `other` may be this list's own
    Clear();
    for (Shape* shape : incoming)
    {
        if (!shape)
            continue;
        shapes.append(shape);
        if (kind == NonOwning)
            shape->SetFlag(Shape::Selected);
    }
}

void ShapeList::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput) const
{
    for (Shape* shape : shapes)
        shape->AccumulateBounds(extra, box, started, includeNonOutput, false);
}

// --- bounds ---

Rect2 GetShapeListBounds(const QList<Shape*>& shapes)
{
    Rect2 box(0, 0, 0, 0);
    bool started = false;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        if (started)
        {
            box.Unite(shape->GetBounds());
        }
        else
        {
            // The first box replaces the zero box instead of joining it, so the origin is not
            // drawn into the result. A list without shapes returns the zero box.
            box = shape->GetBounds();
            started = true;
        }
    }
    return box;
}

Rect2 GetShapeListBounds(const ShapeList& shapes)
{
    return GetShapeListBounds(shapes.Shapes());
}

// --- ShapeIterator ---

bool ShapeIterator::Next(bool intoGroups)
{
    // For A, G(B, C), D with intoGroups set, the walk gives A, G, B, C, D: entering G parks D on
    // pending, and D is taken up when C has no sibling. The last parked sibling comes first, so
    // inner groups finish before outer ones. An empty group falls through to pending too.
    if (current)
    {
        Shape* sibling = static_cast<Shape*>(current->next);
        if (intoGroups && current->GetType() == ShapeType_Group)
        {
            if (sibling)
                pending.append(sibling);
            current = static_cast<GroupShape*>(current)->FirstChild();
        }
        else
        {
            current = sibling;
        }
        if (current)
            return true;
    }
    if (!pending.isEmpty())
        current = pending.takeLast();
    return current != nullptr;
}

// --- flattening ---

void AppendShapesUngrouped(QList<Shape*>& out, const QList<Shape*>& shapes)
{
    // Groups vanish and order is kept: A, G(B, H(C)), D gives A, B, C, D. The entries are the same
    // objects, not copies.
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        if (shape->GetType() == ShapeType_Group)
        {
            const auto* group = static_cast<GroupShape*>(shape);
            QList<Shape*> children;
            for (Shape* child : group->Children())
                children.append(child);
            AppendShapesUngrouped(out, children);
        }
        else
        {
            out.append(shape);
        }
    }
}

Shape* CollectPathsWith(Shape* shape, float tolerance, const XForm& extra, OutputPathMaker makePath)
{
    if (!shape || !makePath)
        return nullptr;
    const ShapeType type = shape->GetType();
    if (type == ShapeType_Group)
    {
        // The group tree is rebuilt with paths in it. Children without an outline are left out,
        // but a group is returned even when it ends up empty.
        auto* collected = new GroupShape;
        collected->sourceGroup = shape->parent;
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            if (Shape* part = CollectPathsWith(child, tolerance, extra, makePath))
                collected->AddChild(part, true);
        return collected;
    }
    if (type == ShapeType_VirtualArray)
    {
        auto* array = static_cast<ArrayShape*>(shape);
        auto* collected = new GroupShape;
        collected->sourceGroup = array->parent;
        // BuildCopies regenerates with force and honours selected-sources mode.
        for (Shape* copy : array->BuildCopies())
        {
            if (Shape* part = CollectPathsWith(copy, tolerance, extra, makePath))
                collected->AddChild(part, true);
            // BuildCopies handed the copies over, so each is deleted once its path is made.
            delete copy;
        }
        return collected;
    }
    if (!shape->GetPath())
        return nullptr;
    return makePath(shape, tolerance, extra);
}

namespace
{
// Whether one contour runs on from `a` into `b`.
bool Joined(const PathShape* path, const PathPrim& a, const PathPrim& b)
{
    // Either both primitives share a vertex index, or two separate vertices compare equal.
    return a.end == b.start || path->Vertex(a.end) == path->Vertex(b.start);
}
} // namespace

void CollectClosedSubpathsWith(Shape* shape, QList<Shape*>& out, float tolerance, const XForm& extra,
                               OutputPathMaker makePath, SubpathSplitter split)
{
    if (!shape || !makePath)
        return;
    const ShapeType type = shape->GetType();
    if (type == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectClosedSubpathsWith(child, out, tolerance, extra, makePath, split);
        return;
    }
    // Bitmaps give nothing, nor does anything else without an outline.
    if (type == ShapeType_Bitmap || !shape->GetPath())
        return;
    PathShape* copy = makePath(shape, tolerance, extra);
    if (!copy)
        return;
    const qsizetype n = copy->PrimCount();
    if (n >= 2 && split)
    {
        // The pair of the last and the first primitive does not count.
        for (qsizetype i = 0; i + 1 < n; ++i)
        {
            if (!Joined(copy, copy->Prim(i), copy->Prim(i + 1)))
            {
                // The splitter must add new shapes to out, since the copy is deleted right after.
                split(copy, out);
                delete copy;
                return;
            }
        }
    }
    out.append(copy);
}

namespace
{
void SplitIntoContours(PathShape* path, QList<Shape*>& out)
{
    path->SplitSubpaths(out);
}
} // namespace

Shape* Shape::CollectPaths(float tolerance, const XForm& extra)
{
    return CollectPathsWith(this, tolerance, extra, MakeOutputPath);
}

void Shape::CollectClosedSubpaths(QList<Shape*>& out, float tolerance, const XForm& extra)
{
    CollectClosedSubpathsWith(this, out, tolerance, extra, MakeOutputPath, SplitIntoContours);
}
