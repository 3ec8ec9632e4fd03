/*
 * Moves a pointer position or a dragged box onto nearby geometry: grid points, shape nodes and
 * edges, segment crossings, and the edges and centres of other shapes' boxes. SnapPoint lets grid
 * and object candidates compete by distance plus penalty, then gives a crossing the last word. The
 * box snaps match x and y separately and pack the matched anchors into subIndex, which the
 * UIToolWithGuides methods unpack to shift the point and set the guides. A search that finds
 * nothing leaves its SnapResult untouched, so the result has to come in cleared.
 */
#include "app/canvas/tools/Snapping.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/NodeSearch.h"
#include "app/canvas/tools/UITool.h"

#include <QList>

#include <cmath>

namespace
{
// The candidate query takes only these bits of the caller's flags.
constexpr int kCandidateFlags = SnapFlag_NoCenter | SnapFlag_NoVertex | SnapFlag_NoHandle | SnapFlag_NoEdge |
                                SnapFlag_NoMidpoint | SnapFlag_SkipLocked;
// Intersections are looked for among this many segment candidates at most.
constexpr int kMinCrossingEntries = 2;
// This bounds the pair loop: 29 entries make at most 29 * 28 / 2 = 406 pairs. Above the limit the
// crossing step is skipped altogether, not cut short.
constexpr int kMaxCrossingEntries = 29;

// A candidate that may lie on a crossing segment. For a vertex `index` is the node number;
// `segment` stays -1 until the resolving pass in SnapPoint picks a primitive near the pointer.
struct CrossingEntry
{
    Shape* item = nullptr;
    int kind = 0;
    int index = -1;
    int segment = -1;
};

// Checks the primitive index before reading the primitive, then both of its vertex indices, so
// callers can go on to read them directly. An unresolved segment of -1 fails here.
bool ValidPrim(const PathShape* path, qsizetype i)
{
    if (i < 0 || i >= path->PrimCount())
        return false;
    const PathPrim& prim = path->Prim(i);
    return prim.start >= 0 && prim.end >= 0 && prim.start < path->VertexCount() && prim.end < path->VertexCount();
}

// Segment i of the item's outline in world coordinates: two points for a
// line, four for a cubic. False for anything else.
bool WorldSegment(Shape* item, int i, Point2 points[4], bool& cubic)
{
    PathShape* path = item ? item->GetPath() : nullptr;
    if (!path || !ValidPrim(path, i))
        return false;
    const PathPrim& prim = path->Prim(i);
    const XForm world = item->GetWorldTransform();
    const PathVertex& a = path->Vertex(prim.start);
    const PathVertex& b = path->Vertex(prim.end);
    if (prim.IsBezier())
    {
        // Curve order: start, the start's out handle, the end's in handle, end.
        points[0] = world.Map(a.Pos());
        points[1] = world.Map(a.OutHandle());
        points[2] = world.Map(b.InHandle());
        points[3] = world.Map(b.Pos());
        cubic = true;
        return true;
    }
    if (prim.type != PrimType_Line)
        return false;
    // A line fills the first two points and leaves the other two unset, so callers must look at
    // `cubic` before reading them.
    points[0] = world.Map(a.Pos());
    points[1] = world.Map(b.Pos());
    cubic = false;
    return true;
}

// The crossings of two world segments.
CurvePointList Crossings(const Point2* a, bool aCubic, const Point2* b, bool bCubic)
{
    CurvePointList points;
    QList<float> params;
    if (!aCubic && !bCubic)
    {
        Point2 x;
        // A line of no length has no direction to intersect along, so it yields no points; the
        // mixed cases below test for the same.
        if (a[0] != a[1] && b[0] != b[1] && IntersectSegments(a[0], a[1], b[0], b[1], &x))
            points.append(x);
    }
    else if (!aCubic)
    {
        if (a[0] != a[1])
            IntersectSegmentBezier(a[0], a[1], b, points, params);
    }
    else if (!bCubic)
    {
        // The line has to come first in the call, so the two segments change places. The crossing
        // positions are the same either way.
        if (b[0] != b[1])
            IntersectSegmentBezier(b[0], b[1], a, points, params);
    }
    else
    {
        // `params` is here because the calls take it; the caller gets the positions alone.
        IntersectBeziers(a, b, 0.0001f, points, params, 0.0f, 1.0f);
    }
    return points;
}

// Segment `prim` of the item's outline starts or ends at `node`.
bool SegmentTouchesNode(Shape* item, int prim, int node)
{
    PathShape* path = item ? item->GetPath() : nullptr;
    if (!path || !ValidPrim(path, prim))
        return false;
    const PathPrim& p = path->Prim(prim);
    return p.start == node || p.end == node;
}

bool ObjectSnapOn(AppPrefs* prefs)
{
    // Needs both a non-zero snap distance and the switch. SnapPoint does not come through here: it
    // tests the distance itself and takes the switch as an argument.
    return prefs && prefs->GetObjSnap() != 0.0f && prefs->GetObjSnapEnabled();
}

// One axis of a box alignment: the best difference so far and its anchors.
struct AxisMatch
{
    // Set this to the tolerance before the first Test. Left at 0 no difference can be smaller, and
    // the axis never matches.
    float best = 0.0f;
    bool matched = false;
    float target = 0.0f;
    int targetAnchor = 0;
    int movingAnchor = 0;

    bool Test(float targetCoord, float movingCoord, int tAnchor, int mAnchor)
    {
        const float d = std::fabs(targetCoord - movingCoord);
        // An equal difference does not replace the earlier one, so the order of the Test calls
        // decides ties. A NaN difference is refused as well.
        if (!(d < best))
            return false;
        best = d;
        matched = true;
        target = targetCoord;
        targetAnchor = tAnchor;
        movingAnchor = mAnchor;
        return true;
    }
};

// At least one axis must have matched, otherwise the kind would come out as SnapKind_BoxX.
void WriteBoxResult(const AxisMatch& x, const AxisMatch& y, Shape* matched, const Point2& dragPoint, int subIndex,
                    SnapResult& result)
{
    result.shape = matched;
    result.item = matched;
    result.kind = x.matched && y.matched ? SnapKind_BoxXY : y.matched ? SnapKind_BoxY : SnapKind_BoxX;
    // An unmatched axis keeps the dragged coordinate: from (7, 9) with x matched at 10 the
    // position is (10, 9).
    result.position = Point2(x.matched ? x.target : dragPoint.x, y.matched ? y.target : dragPoint.y);
    result.subIndex = subIndex;
    result.index = -1;
    if (x.matched && y.matched)
        result.distance = std::min(x.best, y.best);
    else
        result.distance = x.matched ? x.best : y.best;
}

// Anchor codes share four bits. The x codes use the low two: 1 for the low edge, 2 for the centre,
// 3 for the high edge; the y codes 4, 8 and 12 use the next two. One of each can therefore be
// combined and split again: 2 and 12 give 14. Code 0 means no match and must be ruled out before
// calling, as it would read as the high edge.
float AnchorX(const Rect2& box, int anchor)
{
    return anchor == 1 ? box.x : anchor == 2 ? box.x + box.width * 0.5f : box.Right();
}

float AnchorY(const Rect2& box, int anchor)
{
    return anchor == 4 ? box.y : anchor == 8 ? box.y + box.height * 0.5f : box.Top();
}
} // namespace

// Of the segments that start or end at the node, picks the one nearest to the point and closer
// than the tolerance. `segment` is written only on success. SnapPoint uses it to decide which of
// the segments meeting at a vertex is tried for crossings.
bool NodeSegmentNear(Shape* item, int node, const Point2& point, float tolerance, int& segment)
{
    PathShape* path = item ? item->GetPath() : nullptr;
    if (!path || node < 0)
        return false;
    float limit = tolerance;
    bool found = false;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        if (!SegmentTouchesNode(item, int(i), node))
            continue;
        Point2 s[4];
        bool cubic = false;
        if (!WorldSegment(item, int(i), s, cubic))
            continue;
        float d = 1e26f;
        float t = 0.0f;
        if (cubic)
        {
            d = BezierClosestPoint(point, s, &t);
        }
        else
        {
            if (s[0] == s[1])
                continue;
            d = DistanceToLine(point, s[0], s[1], &t);
            // As in ShapeNearestSegment, a projection beyond the ends of the line does not count.
            if (!(t >= 0.0f && t <= 1.0f))
                continue;
        }
        if (d < limit)
        {
            limit = d;
            segment = int(i);
            found = true;
        }
    }
    return found;
}

// Works in three stages: the grid, then the candidates of the shapes, then crossings among those
// candidates. The first two compete on one score, while a crossing replaces whatever they found.
// An early return leaves both `point` and `result` as they came in.
void SnapPoint(Point2& point, bool objectSnapping, bool gridSnapping, Shape* excludedShape, int excludedNode,
               int excludedSegment, SnapResult* result, int flags, bool skipSelected)
{
    Project* project = GetCurrentProject();
    AppPrefs* prefs = GetAppPrefs();
    if (!project || !prefs || (!objectSnapping && !gridSnapping))
        return;

    // These are pixels until they are multiplied by MmPerPixel below.
    float gridCapture = 12.0f;
    float gridPenalty = 4.0f;
    float objectRadius = prefs->GetObjSnap();
    float crossingRadius = 8.0f;
    // Alt favours objects: their radius triples, the crossing radius goes from 8 to 24 pixels and
    // the grid penalty from 4 to 16. The grid capture stays at 12.
    if ((QueryKeyboardModifiers() & Qt::AltModifier) && !(flags & SnapFlag_IgnoreAlt))
    {
        gridPenalty *= 4.0f;
        objectRadius *= 3.0f;
        crossingRadius *= 3.0f;
    }
    const float mm = MmPerPixel;
    gridCapture *= mm;
    gridPenalty *= mm;
    const float objectRadiusMm = objectRadius * mm;
    const float crossingRadiusMm = crossingRadius * mm;
    const float segmentPenalty = 2.0f * mm;

    float best = 1e30f;
    Point2 bestPoint = point;

    const float g = prefs->GetGridSnap();
    // The spacing is a divisor below, so zero, infinite and NaN values must be kept out.
    if (!(flags & SnapFlag_NoGrid) && g != 0.0f && std::isfinite(g) && gridSnapping)
    {
        // std::round takes halves away from zero.
        const Point2 grid(g * std::round(point.x / g), g * std::round(point.y / g));
        // With a spacing of 10 the point (13, 26) goes to (10, 30), a distance of 5.
        const float d = (grid - point).Length();
        if (d < gridCapture)
        {
            // The capture test uses the plain distance, the contest the penalised one. A grid
            // point 2 pixels away scores 6 without Alt, so a node 5 pixels away still beats it.
            best = d + gridPenalty;
            bestPoint = grid;
            if (result)
            {
                result->shape = nullptr;
                result->index = -1;
                result->kind = SnapKind_Grid;
                result->position = grid;
                result->subIndex = -1;
                result->item = nullptr;
                result->distance = d + gridPenalty;
            }
        }
    }

    if (prefs->GetObjSnap() != 0.0f && objectSnapping)
    {
        QList<CrossingEntry> crossings;
        Shape* excludedUser = excludedShape ? excludedShape->usedBy : nullptr;
        // Without a valid node number there are no adjacent segments to skip, so the flag alone
        // has no effect.
        const bool skipAdjacent = (flags & SnapFlag_SkipAdjacentSegments) && excludedNode >= 0;
        SnapList candidates;
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        {
            // The shape that the excluded shape's `usedBy` link points to is passed over whole,
            // whichever node or segment is excluded.
            if ((excludedUser && shape == excludedUser) || shape->IsHidden() ||
                (skipSelected && shape->IsSelected()) || ((flags & SnapFlag_SkipLocked) && shape->IsLocked()))
                continue;
            const bool excluded = shape == excludedShape;
            // With neither a node nor a segment named, the whole shape is excluded. Otherwise it
            // stays in, so that a dragged node can still snap to the rest of its own outline, and
            // the tests below drop just the parts that are excluded.
            if (excluded && excludedNode == -1 && excludedSegment == -1)
                continue;
            candidates.clear();
            shape->CollectSnapPoints(point, objectRadiusMm, candidates, flags & kCandidateFlags);
            for (const SnapCandidate& c : std::as_const(candidates))
            {
                if (excluded)
                {
                    if (c.kind == SnapKind_Vertex && excludedNode >= 0 && c.index == excludedNode)
                        continue;
                    // An edge goes if it is the excluded segment itself or, when asked, if it ends
                    // at the excluded node.
                    if (c.kind == SnapKind_Edge &&
                        ((excludedSegment >= 0 && c.index == excludedSegment) ||
                         (skipAdjacent && SegmentTouchesNode(c.shape, c.index, excludedNode))))
                        continue;
                    // The node's own handles stay available unless the caller's flags rule them
                    // out, one flag for each side.
                    if (c.kind == SnapKind_Handle1 && (flags & SnapFlag_SkipOwnOutHandle) && c.index == excludedNode)
                        continue;
                    if (c.kind == SnapKind_Handle2 && (flags & SnapFlag_SkipOwnInHandle) && c.index == excludedNode)
                        continue;
                }
                // Edge points carry 2 pixels extra: a node 5 pixels away scores 5 and beats an
                // edge point 4 pixels away, which scores 6.
                float d = (c.pos - point).Length();
                // Nodes and midpoints win over the segment they lie on.
                if (c.kind == SnapKind_Edge)
                    d += segmentPenalty;
                // Kept even when the candidate loses the contest, because two losing segments can
                // still cross near the pointer.
                if (c.shape &&
                    (c.kind == SnapKind_Vertex || c.kind == SnapKind_Edge || c.kind == SnapKind_Midpoint))
                    crossings.append(CrossingEntry{c.shape, c.kind, c.index, -1});
                if (d < best)
                {
                    best = d;
                    bestPoint = c.pos;
                    if (result)
                    {
                        // `shape` is the entry of the project's own list, `item` the shape the
                        // candidate names.
                        result->shape = shape;
                        result->index = c.index;
                        result->subIndex = c.index;
                        result->position = c.pos;
                        result->kind = c.kind;
                        result->item = c.shape;
                        result->distance = d;
                    }
                }
            }
        }

        if (crossings.size() >= kMinCrossingEntries && crossings.size() <= kMaxCrossingEntries)
        {
            // Starting again from the crossing radius discards the earlier score. Without Alt a
            // crossing 7 pixels away therefore replaces a node 1 pixel away. If no crossing lies
            // within the radius, the earlier point and result stand, since neither is reset here.
            best = crossingRadiusMm;
            QList<CrossingEntry> resolved;
            for (CrossingEntry e : std::as_const(crossings))
            {
                if (e.kind == SnapKind_Vertex && e.index >= 0)
                {
                    // A vertex is tied to the segments that meet at it, so the search is confined
                    // to those instead of the whole outline.
                    if (!NodeSegmentNear(e.item, e.index, point, crossingRadiusMm, e.segment))
                        continue;
                }
                else
                {
                    // Other kinds are resolved by a new search of the outline, not by their index.
                    // The limit starts afresh for each entry because the search shrinks it;
                    // sharing it would let one entry shut out the next.
                    SegmentHit hit;
                    float limit = crossingRadiusMm;
                    if (!ShapeNearestSegment(point, e.item, hit, limit))
                        continue;
                    e.segment = hit.prim;
                }
                // Segments that give no candidates give no crossings either:
                // a dragged node's own segments would always cross at it.
                if (e.item == excludedShape &&
                    ((excludedSegment >= 0 && e.segment == excludedSegment) ||
                     (skipAdjacent && SegmentTouchesNode(e.item, e.segment, excludedNode))))
                    continue;
                resolved.append(e);
            }
            // Starting j after i visits each pair once.
            for (qsizetype i = 0; i < resolved.size(); ++i)
            {
                Point2 a[4];
                bool aCubic = false;
                if (!WorldSegment(resolved[i].item, resolved[i].segment, a, aCubic))
                    continue;
                for (qsizetype j = i + 1; j < resolved.size(); ++j)
                {
                    // A segment offered twice (its midpoint and its edge
                    // point) does not cross itself.
                    if (resolved[j].item == resolved[i].item && resolved[j].segment == resolved[i].segment)
                        continue;
                    Point2 b[4];
                    bool bCubic = false;
                    if (!WorldSegment(resolved[j].item, resolved[j].segment, b, bCubic))
                        continue;
                    const CurvePointList points = Crossings(a, aCubic, b, bCubic);
                    if (points.isEmpty())
                        continue;
                    // Two segments can meet more than once, a line and a cubic up to three times.
                    // The crossing nearest to the pointer stands for the pair.
                    Point2 nearest = points.first();
                    float nearestDistance = (nearest - point).Length();
                    for (const Point2& p : points)
                    {
                        const float d = (p - point).Length();
                        if (d < nearestDistance)
                        {
                            nearest = p;
                            nearestDistance = d;
                        }
                    }
                    if (nearestDistance < best)
                    {
                        best = nearestDistance;
                        bestPoint = nearest;
                        if (result)
                        {
                            result->shape = resolved[i].item;
                            result->index = resolved[i].segment;
                            result->subIndex = resolved[i].segment;
                            result->kind = SnapKind_Intersection;
                            result->position = nearest;
                            result->item = resolved[i].item;
                            result->distance = nearestDistance;
                        }
                    }
                }
            }
        }
    }
    // Written only now, so that every distance above is measured from the point as it was passed
    // in.
    point = bestPoint;
}

void SnapPointDefault(Point2& point, Shape* excludedShape, int excludedNode, int excludedSegment,
                      SnapResult* result, int flags, bool skipSelected)
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    // Only the two on/off switches are read here; SnapPoint still checks that the snap distance
    // and the grid spacing are not zero.
    SnapPoint(point, prefs->GetObjSnapEnabled(), prefs->GetGridSnapEnabled(), excludedShape, excludedNode,
              excludedSegment, result, flags, skipSelected);
}

// Compares the low edge, centre and high edge of the moving box with those of each visible,
// unselected shape, nine pairs per axis. The result's position holds the coordinates of the
// matched lines, not the corrected drag point; SnapBoxToShapes works out the shift from the
// anchors.
void SnapSelectionBox(const Point2& dragPoint, const Rect2& box, SnapResult& result)
{
    Project* project = GetCurrentProject();
    AppPrefs* prefs = GetAppPrefs();
    if (!project || !ObjectSnapOn(prefs))
        return;
    // Box alignment reaches half as far again as the object snap setting: 10 gives 15 pixels.
    const float tolerance = prefs->GetObjSnap() * MmPerPixel * 1.5f;
    AxisMatch x;
    AxisMatch y;
    x.best = y.best = tolerance;
    Shape* matched = nullptr;
    const float mlx = box.x;
    const float mcx = box.x + box.width * 0.5f;
    const float mhx = box.Right();
    const float mly = box.y;
    const float mcy = box.y + box.height * 0.5f;
    const float mhy = box.Top();
    for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        // The selection is what the box stands for, so its own shapes must not serve as targets.
        if (shape->IsSelected() || shape->IsHidden())
            continue;
        const Rect2 b = shape->GetBounds();
        const float lx = b.x;
        const float cx = b.x + b.width * 0.5f;
        const float hx = b.Right();
        const float ly = b.y;
        const float cy = b.y + b.height * 0.5f;
        const float hy = b.Top();
        bool improved = false;
        // `|=` runs every Test, where `||` would stop at the first success and miss a closer
        // match. Order settles ties: for two boxes 10 wide at x = 0 and x = 2, edges and centres
        // all differ by 2, and the low edges win because they are tested before the other equal
        // pairs.
        improved |= x.Test(cx, mlx, 2, 1);
        improved |= y.Test(cy, mly, 8, 4);
        improved |= x.Test(lx, mlx, 1, 1);
        improved |= x.Test(hx, mlx, 3, 1);
        improved |= y.Test(ly, mly, 4, 4);
        improved |= y.Test(hy, mly, 12, 4);
        improved |= x.Test(cx, mcx, 2, 2);
        improved |= y.Test(cy, mcy, 8, 8);
        improved |= x.Test(lx, mcx, 1, 2);
        improved |= x.Test(hx, mcx, 3, 2);
        improved |= y.Test(ly, mcy, 4, 8);
        improved |= y.Test(hy, mcy, 12, 8);
        improved |= x.Test(cx, mhx, 2, 3);
        improved |= y.Test(cy, mhy, 8, 12);
        improved |= x.Test(lx, mhx, 1, 3);
        improved |= x.Test(hx, mhx, 3, 3);
        improved |= y.Test(ly, mhy, 4, 12);
        improved |= y.Test(hy, mhy, 12, 12);
        // This is the last shape that improved either axis. When both axes match, the other line
        // may come from a different shape.
        if (improved)
            matched = shape;
    }
    if (!x.matched && !y.matched)
        return;
    // The moving anchors go in the upper four bits, the target anchors in the lower four. Moving
    // centre (2) on a low edge (1) and moving top (12) on a low edge (4) give 14 * 16 + 5 = 229.
    // An unmatched axis leaves its bits at 0.
    const int moving = (x.matched ? x.movingAnchor : 0) | (y.matched ? y.movingAnchor : 0);
    const int target = (x.matched ? x.targetAnchor : 0) + (y.matched ? y.targetAnchor : 0);
    WriteBoxResult(x, y, matched, dragPoint, moving * 16 + target, result);
}

// The same matching for a single point, which has no anchors of its own: the moving code is 0 and
// subIndex carries just the target anchors.
void SnapPointToBoxes(bool skipSelected, const Point2& point, SnapResult& result)
{
    Project* project = GetCurrentProject();
    AppPrefs* prefs = GetAppPrefs();
    if (!project || !ObjectSnapOn(prefs))
        return;
    const float tolerance = prefs->GetObjSnap() * MmPerPixel * 1.5f;
    AxisMatch x;
    AxisMatch y;
    x.best = y.best = tolerance;
    Shape* matched = nullptr;
    for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        if (shape->IsHidden() || (skipSelected && shape->IsSelected()))
            continue;
        const Rect2 b = shape->GetBounds();
        bool improved = false;
        // The centre is tested first, so for a box of no width, where all three lines coincide,
        // the centre is reported.
        improved |= x.Test(b.x + b.width * 0.5f, point.x, 2, 0);
        improved |= y.Test(b.y + b.height * 0.5f, point.y, 8, 0);
        improved |= x.Test(b.x, point.x, 1, 0);
        improved |= x.Test(b.Right(), point.x, 3, 0);
        improved |= y.Test(b.y, point.y, 4, 0);
        improved |= y.Test(b.Top(), point.y, 12, 0);
        if (improved)
            matched = shape;
    }
    if (!x.matched && !y.matched)
        return;
    const int target = (x.matched ? x.targetAnchor : 0) + (y.matched ? y.targetAnchor : 0);
    WriteBoxResult(x, y, matched, point, target, result);
}

// --- guides ---

void UIToolWithGuides::SnapBoxToShapes(bool altHeld, SnapResult& pointSnap, const Point2& moveOffset,
                                       const Point2& dragPoint)
{
    // The previous guide state is kept so that a repaint is requested only when something about
    // the guides changes.
    const bool wasActive = guideActive;
    const int wasAnchors = matchedAnchors;
    const bool wasHorizontal = horizontalGuide;
    const bool wasVertical = verticalGuide;
    const float wasX = guideX;
    const float wasY = guideY;
    // Without Alt the guide goes off and the point snap is left alone. The old guide coordinates
    // stay behind, so they mean something only while `guideActive` is set.
    if (!altHeld)
    {
        guideActive = false;
        if (wasActive)
            repaintRequest = true;
        return;
    }
    Rect2 box = GetShapeListBounds(CurrentSelection());
    // Shifts the selection's bounds by the pending move, so the box is tested where the drag would
    // put it.
    box.x += moveOffset.x;
    box.y += moveOffset.y;
    SnapResult boxSnap;
    SnapSelectionBox(dragPoint, box, boxSnap);
    guideActive = false;
    if (boxSnap.kind != SnapKind_None)
    {
        const Point2 d = pointSnap.position - dragPoint;
        // A grid snap or no snap at all can never hold off the box alignment.
        const bool pointWins = pointSnap.kind != SnapKind_None && pointSnap.kind != SnapKind_Grid &&
                               d.LengthSquared() <= boxSnap.distance;
        if (!pointWins)
        {
            guideActive = true;
            horizontalGuide = boxSnap.kind == SnapKind_BoxY || boxSnap.kind == SnapKind_BoxXY;
            verticalGuide = boxSnap.kind == SnapKind_BoxX || boxSnap.kind == SnapKind_BoxXY;
            guideX = boxSnap.position.x;
            guideY = boxSnap.position.y;
            // Reverses the packing of SnapSelectionBox: 229 gives targets 5 and moving anchors 14,
            // which the masks 3 and 12 split into 2 and 12.
            matchedAnchors = boxSnap.subIndex & 15;
            const int moving = (boxSnap.subIndex >> 4) & 15;
            // Moves the drag point by the gap between anchor and guide: with the box edge at 12,
            // the guide at 10 and the drag point at 50, it becomes 48. An unmatched axis keeps the
            // point snap's coordinate, and the snap's kind and shape are not changed.
            if (matchedAnchors & 3)
                pointSnap.position.x = dragPoint.x - (AnchorX(box, moving & 3) - guideX);
            if (matchedAnchors & 12)
                pointSnap.position.y = dragPoint.y - (AnchorY(box, moving & 12) - guideY);
        }
    }
    if (guideActive != wasActive || matchedAnchors != wasAnchors || horizontalGuide != wasHorizontal ||
        verticalGuide != wasVertical || guideX != wasX || guideY != wasY)
        repaintRequest = true;
}

// The counterpart of SnapBoxToShapes for a lone point. With no box anchor to allow for, the point
// lands on the guide itself, and both `point` and the snap's position are updated.
void UIToolWithGuides::AlignPointToShapes(bool altHeld, bool skipSelected, SnapResult& pointSnap, Point2& point)
{
    const bool wasActive = guideActive;
    const int wasAnchors = matchedAnchors;
    const bool wasHorizontal = horizontalGuide;
    const bool wasVertical = verticalGuide;
    const float wasX = guideX;
    const float wasY = guideY;
    if (!altHeld)
    {
        guideActive = false;
        if (wasActive)
            repaintRequest = true;
        return;
    }
    SnapResult aligned;
    SnapPointToBoxes(skipSelected, point, aligned);
    // Cleared before the outcome is known, so a guide from the previous call does not outlive its
    // match.
    guideActive = false;
    if (aligned.kind != SnapKind_None)
    {
        const Point2 d = pointSnap.position - point;
        const bool pointWins = pointSnap.kind != SnapKind_None && pointSnap.kind != SnapKind_Grid &&
                               d.LengthSquared() <= aligned.distance;
        if (!pointWins)
        {
            guideActive = true;
            horizontalGuide = aligned.kind == SnapKind_BoxY || aligned.kind == SnapKind_BoxXY;
            verticalGuide = aligned.kind == SnapKind_BoxX || aligned.kind == SnapKind_BoxXY;
            guideX = aligned.position.x;
            guideY = aligned.position.y;
            matchedAnchors = aligned.subIndex & 15;
            // Each axis is written only if it matched: with x alone, `point` goes from (7, 9) to
            // (10, 9) for a guide at 10, and the snap's y stays as it was.
            if (matchedAnchors & 3)
                pointSnap.position.x = point.x = guideX;
            if (matchedAnchors & 12)
                pointSnap.position.y = point.y = guideY;
        }
    }
    // Compared with the state saved on entry, so a pointer moving along an unchanged guide asks
    // for no repaint here.
    if (guideActive != wasActive || matchedAnchors != wasAnchors || horizontalGuide != wasHorizontal ||
        verticalGuide != wasVertical || guideX != wasX || guideY != wasY)
        repaintRequest = true;
}
