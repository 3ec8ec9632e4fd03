/*
 * Finds slots, tabs and rectangles whose size matches oldSize and builds copies resized to
 * newSize. SetShapes comes first: it keeps the usable shapes and builds the path tree, from which
 * FindSlots reads each outline's direction. FindSlots tries a shape as a whole and then, if that
 * does not settle it, segment by segment, and records candidates; Resize applies them to clones,
 * so the originals stay unchanged. Mode, tolerance and both sizes must be set before FindSlots,
 * because a rectangle's scale factor is worked out there and a later change of newSize would not
 * reach it.
 */
#include "CoreGui/geometry/SlotResizer.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/XForm.h"

#include <QHash>

#include <cmath>

namespace
{
constexpr float MinSideLength = 0.0001f;
// Cosine of the corner angle: 0.05 admits corners from about 87.1 to 92.9 degrees.
constexpr float MaxCornerDot = 0.05f;
constexpr float MaxShear = 0.01f;
// Allowed distance of the walls' dot product from -1; 0.001 corresponds to about 2.6 degrees.
constexpr float AntiparallelTolerance = 0.001f;

bool IsSlotShape(const Shape* shape)
{
    return shape && (shape->GetType() == ShapeType_Path || shape->GetType() == ShapeType_Rect);
}

// The notch around primitive j: the lines before and after it, joined to
// it by index. False when there are none.
bool NotchPrims(const PathShape* path, qint32 j, qint32& p, qint32& q)
{
    const qint32 n = qint32(path->PrimCount());
    if (n <= 0)
        return false;
    // The indices wrap round: for j = 0 of 4 primitives p is 3 and q is 1. Adding n first keeps
    // the remainder from going negative.
    p = (j + n - 1) % n;
    q = (j + 1) % n;
    const PathPrim& before = path->Prim(p);
    const PathPrim& bottom = path->Prim(j);
    const PathPrim& after = path->Prim(q);
    return before.end == bottom.start && after.start == bottom.end && before.type == PrimType_Line &&
           after.type == PrimType_Line;
}

// The four world corners of a four-vertex outline and its side lengths
// (side i runs from corner i to corner i + 1).
void Corners(const PathShape* path, const XForm& world, Point2 q[4], float lengths[4])
{
    for (int i = 0; i < 4; ++i)
        q[i] = world.Map(path->Vertex(i).Pos());
    for (int i = 0; i < 4; ++i)
        lengths[i] = (q[(i + 1) % 4] - q[i]).Length();
}

void WritePosition(PathShape* path, qint32 vertex, const XForm& inverse, const Point2& world)
{
    const Point2 local = inverse.Map(world);
    PathVertex& v = path->verts[vertex];
    v.x = local.x;
    v.y = local.y;
}
} // namespace

void SlotResizer::SetShapes(const QList<Shape*>& shapes, ProgressSink* progress)
{
    workingShapes.clear();
    candidates.clear();
    tree.Clear();
    QList<Shape*> outlines;
    for (Shape* shape : shapes)
    {
        if (!IsSlotShape(shape))
            continue;
        workingShapes.append(shape);
        if (PathShape* outline = shape->GetPath())
            outlines.append(outline);
    }
    // Only areas and closed flags are read; the document's paths keep their
    // nesting flags.
    tree.markInnerFlags = false;
    tree.logTiming = false;
    tree.Build(outlines, false, false, true, progress, 0, 1000);
}

void SlotResizer::SetTolerance(float value)
{
    tolerance = value;
    secondaryTolerance = 0.01f;
}

void SlotResizer::FindSlots()
{
    candidates.clear();
    for (Shape* shape : std::as_const(workingShapes))
    {
        PathShape* outline = shape ? shape->GetPath() : nullptr;
        const PathTreeNode* node = outline ? tree.NodeOf(outline) : nullptr;
        // An open outline or one without a usable area has no direction to go by, so a notch could
        // not be told from a tab.
        if (!node || !node->isClosed || node->area == 0.0f || !std::isfinite(node->area))
            continue;
        const bool reversed = node->area < 0.0f;
        // The sign folds the drawing direction and the mode into one factor, so SearchSegments
        // needs a single test. For an outline of positive area it is 1, or -1 in TabHeight mode;
        // for a reversed one it is the other way round.
        float s = reversed ? -1.0f : 1.0f;
        if (mode == TabHeight)
            s = -s;
        if (CheckWholeShape(shape, reversed))
            continue;
        if (shape->GetType() == ShapeType_Path && outline->PrimCount() >= 1)
            SearchSegments(shape, s, reversed);
    }
}

// True means the shape is settled, with or without a candidate, and its segments are not searched.
// False hands it on to SearchSegments.
bool SlotResizer::CheckWholeShape(Shape* shape, bool reversed)
{
    SlotCandidate candidate;
    candidate.shape = shape;
    candidate.kind = 0;
    candidate.reversed = reversed ? 1 : 0;
    candidate.wholeShape = 1;

    if (shape->GetType() == ShapeType_Rect)
    {
        if (mode != SlotWidth)
            return true;
        const auto* rect = static_cast<const RectShape*>(shape);
        float rotation = 0.0f;
        Point2 translation;
        Point2 scale;
        float shear = 0.0f;
        shape->GetWorldTransform().Decompose(rotation, translation, scale, shear);
        if (std::fabs(shear) > MaxShear)
            return true;
        const float w = 2.0f * rect->HalfWidth * scale.x;
        const float h = 2.0f * rect->HalfHeight * scale.y;
        if (w == 0.0f || h == 0.0f)
            return true;
        // A mirrored shape has a negative scale, hence the absolute values. A full width of 3 with
        // oldSize 3 and newSize 3.2 gives a factor of about 1.067. The width is tested first, so a
        // square changes in width only.
        if (std::fabs(std::fabs(w) - oldSize) <= tolerance)
        {
            candidate.index = 0;
            candidate.scale = std::fabs(newSize / w);
            candidates.append(candidate);
        }
        else if (std::fabs(std::fabs(h) - oldSize) <= tolerance)
        {
            candidate.index = 1;
            candidate.scale = std::fabs(newSize / h);
            candidates.append(candidate);
        }
        return true;
    }

    PathShape* path = shape->GetPath();
    if (shape->GetType() != ShapeType_Path || !path || path->VertexCount() != 4 || path->PrimCount() != 4 ||
        !shape->IsClosed())
        return false;
    Point2 q[4];
    float lengths[4];
    Corners(path, shape->GetWorldTransform(), q, lengths);
    for (int i = 0; i < 4; ++i)
    {
        const Point2 toNext = (q[(i + 1) % 4] - q[i]).Normalized();
        const Point2 toPrevious = (q[(i + 3) % 4] - q[i]).Normalized();
        if (!(std::fabs(toNext.Dot(toPrevious)) <= MaxCornerDot))
            return true;
    }
    if (!(std::fabs(lengths[0] - lengths[2]) <= tolerance) ||
        !(std::fabs(lengths[1] - lengths[3]) <= tolerance))
        return true;
    const float mean0 = (lengths[0] + lengths[2]) * 0.5f;
    const float mean1 = (lengths[1] + lengths[3]) * 0.5f;
    float mean = 0.0f;
    // Index 0 stands for sides 0 and 2, index 1 for sides 1 and 3. Sides of 3, 20, 3 and 20 with
    // oldSize 3 give index 0.
    if (std::fabs(mean0 - oldSize) <= tolerance)
    {
        candidate.index = 0;
        mean = mean0;
    }
    else if (std::fabs(mean1 - oldSize) <= tolerance)
    {
        candidate.index = 1;
        mean = mean1;
    }
    else
    {
        return false;
    }
    if (mode != SlotWidth)
        return true;
    // Corners at least a side of 0.0001 apart are guaranteed by the corner test.
    candidate.scale = newSize / mean;
    candidates.append(candidate);
    return true;
}

void SlotResizer::SearchSegments(Shape* shape, float s, bool reversed)
{
    const PathShape* path = shape->GetPath();
    const XForm world = shape->GetWorldTransform();
    const qint32 n = qint32(path->PrimCount());
    for (qint32 j = 0; j < n; ++j)
    {
        qint32 p = 0;
        qint32 q = 0;
        if (!NotchPrims(path, j, p, q))
            continue;
        // The walk runs from p0 to p1 along one wall, to p2 along the bottom and to p3 along the
        // other wall, in world coordinates so that scaling counts in the sizes.
        const Point2 p0 = world.Map(path->Vertex(path->Prim(p).start).Pos());
        const Point2 p1 = world.Map(path->Vertex(path->Prim(j).start).Pos());
        const Point2 p2 = world.Map(path->Vertex(path->Prim(j).end).Pos());
        const Point2 p3 = world.Map(path->Vertex(path->Prim(q).end).Pos());
        // Twice the signed area of the quadrilateral: the three segments
        // turn against the outline's direction (a notch, or with s negated
        // a tab).
        const float d = (p1.x * p2.y - p2.x * p1.y) + (p0.x * p1.y - p1.x * p0.y) +
                        (p2.x * p3.y - p3.x * p2.y) + (p3.x * p0.y - p0.x * p3.y);
        // A notch with the corners (6,10), (6,5), (4,5), (4,10) in an outline of positive area
        // gives d = -20; with s = 1 the product is negative and the notch passes. A tab on that
        // outline gives a positive d and is skipped.
        if (!(d * s < 0.0f))
            continue;
        const Point2 a = p1 - p0;
        const Point2 b = p2 - p1;
        const Point2 c = p3 - p2;
        const float la = a.Length();
        const float lb = b.Length();
        const float lc = c.Length();
        if (!(la >= MinSideLength) || !(lb >= MinSideLength) || !(lc >= MinSideLength))
            continue;
        if (!(std::fabs(a.Normalized().Dot(c.Normalized()) + 1.0f) <= AntiparallelTolerance))
            continue;

        SlotCandidate candidate;
        candidate.shape = shape;
        candidate.index = j;
        candidate.reversed = reversed ? 1 : 0;
        if (mode == SlotWidth)
        {
            if (!(std::fabs(lb - oldSize) <= tolerance))
                continue;
            candidate.kind = 0;
        }
        else
        {
            if (!(std::fabs(la - oldSize) <= tolerance) || !(std::fabs(lc - oldSize) <= tolerance))
                continue;
            candidate.kind = 1;
        }
        candidates.append(candidate);
    }
}

bool SlotResizer::Resize(QList<Shape*>& newList) const
{
    // One clone per shape, shared by its candidates, so several notches of one outline add up in
    // the same copy.
    QHash<Shape*, Shape*> copies;
    const Shape* worldOf = nullptr;
    XForm world;
    XForm inverse;
    for (const SlotCandidate& c : candidates)
    {
        if (!c.shape)
            continue;
        // The original's world transform is used throughout, since a clone need not stand under
        // the same parents.
        if (c.shape != worldOf)
        {
            worldOf = c.shape;
            world = c.shape->GetWorldTransform();
            inverse = world.Inverted();
        }

        if (c.wholeShape)
        {
            // A shape listed twice yields two candidates; scaling the copy again would overshoot.
            if (copies.contains(c.shape))
                continue;
            Shape* copy = c.shape->Clone();
            copies.insert(c.shape, copy);
            if (copy->GetType() == ShapeType_Rect)
            {
                auto* rect = static_cast<RectShape*>(copy);
                if (c.index == 0)
                    rect->HalfWidth *= c.scale;
                else
                    rect->HalfHeight *= c.scale;
            }
            else if (PathShape* path = copy->GetPath(); path && path->VertexCount() == 4)
            {
                Point2 q[4];
                float lengths[4];
                Corners(path, world, q, lengths);
                const int sides[2][2][2] = {{{0, 1}, {2, 3}}, {{1, 2}, {3, 0}}};
                for (const auto& side : sides[c.index == 0 ? 0 : 1])
                {
                    const int ia = side[0];
                    const int ib = side[1];
                    const float length = (q[ia] - q[ib]).Length();
                    // Each end moves by half the difference: a side of 3 going to 3.2 grows by 0.1
                    // at both ends, so its middle stays put. A negative d shortens it.
                    const float d = (newSize - length) * 0.5f;
                    const Point2 e = (q[ia] - q[ib]).Normalized();
                    q[ia] += e * d;
                    q[ib] -= e * d;
                }
                for (int i = 0; i < 4; ++i)
                    WritePosition(path, i, inverse, q[i]);
            }
            copy->InvalidateGeometry();
            continue;
        }

        Shape* copy = copies.value(c.shape);
        if (!copy)
        {
            PathShape* source = c.shape->GetPath();
            if (!source)
                continue;
            copy = source->Clone();
            copies.insert(c.shape, copy);
        }
        auto* path = static_cast<PathShape*>(copy);
        qint32 p = 0;
        qint32 q = 0;
        if (c.index < 0 || c.index >= path->PrimCount() || !NotchPrims(path, c.index, p, q))
            continue;
        const qint32 vp = path->Prim(p).start;
        const qint32 v1 = path->Prim(c.index).start;
        const qint32 v2 = path->Prim(c.index).end;
        const qint32 v3 = path->Prim(q).end;
        // Read from the copy, so shifts made for an earlier notch that shares a vertex are taken
        // into account.
        Point2 p0 = world.Map(path->Vertex(vp).Pos());
        Point2 p1 = world.Map(path->Vertex(v1).Pos());
        Point2 p2 = world.Map(path->Vertex(v2).Pos());
        Point2 p3 = world.Map(path->Vertex(v3).Pos());
        if (c.kind == 0)
        {
            // Half of the change goes to each wall. Widening the notch (6,10), (6,5), (4,5),
            // (4,10) from 2 to 3 makes h = -0.5; n1 is (-1,0) and n2 is (1,0), so the walls move
            // to x = 6.5 and x = 3.5. In a reversed outline the normals point the other way, hence
            // the flipped sign.
            float h = (DistanceToLine(p1, p2, p3) - newSize) * 0.5f;
            if (c.reversed)
                h = -h;
            const Point2 u = (p1 - p0).Normalized();
            const Point2 n1(u.y, -u.x);
            const Point2 v = (p3 - p2).Normalized();
            const Point2 n2(v.y, -v.x);
            p0 += n1 * h;
            p1 += n1 * h;
            p2 += n2 * h;
            p3 += n2 * h;
            WritePosition(path, vp, inverse, p0);
            WritePosition(path, v1, inverse, p1);
            WritePosition(path, v2, inverse, p2);
            WritePosition(path, v3, inverse, p3);
        }
        else
        {
            // The outer ends p0 and p3 stay and the bottom moves along the walls: a depth of 5
            // changed to 6 takes p1 from (6,5) to (6,4).
            const Point2 u = (p1 - p0).Normalized();
            const Point2 v = (p2 - p3).Normalized();
            WritePosition(path, v1, inverse, p0 + u * newSize);
            WritePosition(path, v2, inverse, p3 + v * newSize);
        }
        copy->InvalidateGeometry();
    }

    // Same order and length as the working shapes, with the original standing in where nothing was
    // resized. The list is filled even when false is returned.
    newList.clear();
    for (Shape* shape : std::as_const(workingShapes))
        newList.append(copies.value(shape, shape));
    return !copies.isEmpty();
}
