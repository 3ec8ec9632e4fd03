/*
 * Arranges paths and bitmaps into a tree in which the parent of a shape is the smallest eligible
 * shape that contains it. Build makes one node per list entry, sorts the usable ones by area, asks
 * a grid for enclosing candidates and confirms them with an exact containment test. AssignDepths
 * then walks down from the roots to set depths and, if wanted, the nesting flags on the paths. The
 * tree owns its nodes but not the shapes, and nodeOfShape leads from a shape to its node. Build
 * appends to what is there, so a reused tree needs Clear first.
 */
#include "CoreGui/PathTree.h"

#include "CoreGui/BezierMath.h"
#include "CoreGui/CutSetting.h"
#include "CoreGui/DebugLog.h"
#include "CoreGui/PathShape.h"
#include "CoreGui/ShapeGrid.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Paths the cut planner marks as fill output.
constexpr quint8 FillPathFlags = PathShape::ScanPath | PathShape::OffsetFillPath;

bool IsTreeEntry(const Shape* shape)
{
    return shape && (shape->GetType() == ShapeType_Path || shape->GetType() == ShapeType_Bitmap);
}

// Shapes without a layer share the index -1 and so compare as being on the same layer.
qint32 LayerIndexOf(const CutSetting* setting)
{
    return setting && setting->layer ? setting->layer->index : -1;
}

qint32 SubLayerIndexOf(const CutSetting* setting)
{
    return setting ? setting->subLayerIndex : 0;
}

// A path with no primitives also counts as all lines.
bool IsAllLines(const PathShape* path)
{
    for (const PathPrim& p : path->prims.list)
    {
        if (p.IsBezier())
            return false;
    }
    return true;
}

// Even-odd ray test along +x with edge detection; each primitive counts only
// its own segments, with no closing edge.
struct RayCount
{
    float px = 0.0f;
    float py = 0.0f;
    int crossings = 0;
    int edgeHits = 0;

    // Handles one segment against a ray running from (px, py) towards larger x. Segments wholly
    // above, below or to the left of the point cannot matter and leave at once.
    void AddSegment(const Point2& a, const Point2& b)
    {
        if ((py > a.y && py > b.y) || (py < a.y && py < b.y))
            return;
        if (px > a.x && px > b.x)
            return;
        // For the point (0, 0), the segments (5, -5)-(5, 0) and (5, 0)-(5, 5) meet on the ray.
        // Only the first is counted, giving one crossing; counting both would turn an inside point
        // into an outside one.
        if (a.y != b.y)
        {
            // A vertex on the ray counts once, with the segment below it.
            if ((a.y == py && b.y > py) || (b.y == py && a.y > py))
                return;
            // Both ends lie to the right, so the ray is crossed and the exact x is not needed.
            if (a.x > px && b.x > px)
            {
                ++crossings;
                return;
            }
            // The x where the segment meets the ray's height. For the point (0, 1) and the segment
            // (-1, 0)-(3, 4) it is -1 + 1/4 * 4 = 0, which is an edge hit and not a crossing.
            const float xi = a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x);
            if (std::fabs(xi - px) < 1e-7f)
                ++edgeHits;
            else if (xi >= px)
                ++crossings;
            return;
        }
        // Only a horizontal segment at exactly the ray's height gets here. It can be an edge hit
        // but never a crossing; the neighbouring segments settle the parity.
        if (px >= std::min(a.x, b.x) && px <= std::max(a.x, b.x))
            ++edgeHits;
    }

    bool InsideOrOnEdge() const { return edgeHits > 0 || (crossings & 1) != 0; }
    // Ignores edge hits, so a point lying on the outline is judged by its crossings alone.
    bool Inside() const { return (crossings & 1) != 0; }
};

// The outline as straight segments between primitive ends, local frame.
struct Segment
{
    Point2 a;
    Point2 b;
    Rect2 box;
};

// Curves would be reduced to their chords, so this suits only paths that IsAllLines accepts. Each
// box allows a cheap rejection before the intersection maths.
std::vector<Segment> ChordSegments(const PathShape* path)
{
    std::vector<Segment> segments;
    segments.reserve(size_t(path->PrimCount()));
    for (const PathPrim& p : path->prims.list)
    {
        const Point2 a = path->Vertex(p.start).Pos();
        const Point2 b = path->Vertex(p.end).Pos();
        segments.push_back({a, b, Rect2(a, b)});
    }
    return segments;
}

RayCount CountRay(const std::vector<Segment>& segments, const Point2& pt)
{
    RayCount count;
    count.px = pt.x;
    count.py = pt.y;
    for (const Segment& s : segments)
        count.AddSegment(s.a, s.b);
    return count;
}

float DistanceSquared(const Point2& a, const Point2& b)
{
    return (a - b).LengthSquared();
}

// Containment of two line-only paths in their local frames; touching counts
// as inside, crossing does not.
bool PolygonContains(PathShape* outer, PathShape* inner, bool vertexOnly)
{
    if (!outer->GetBounds().Contains(inner->GetBounds()))
        return false;
    // The segments hold raw vertex positions with no transform applied, so the vertex and crossing
    // tests below need both paths to share one local frame.
    const std::vector<Segment> outerSegs = ChordSegments(outer);

    // Shortcut for larger paths: if the four corners of the inner box count as inside and no outer
    // segment meets a side of that box, the inner path is accepted without testing its vertices. A
    // failed shortcut proves nothing and falls through to the full test.
    if (outer->VertexCount() > 8 && inner->VertexCount() > 8)
    {
        const std::array<Point2, 4> corners = inner->GetBounds().GetCorners();
        bool accept = true;
        for (int i = 0; i < 4 && accept; ++i)
        {
            if (!CountRay(outerSegs, corners[size_t(i)]).Inside())
            {
                accept = false;
                break;
            }
            const Point2& a = corners[size_t(i)];
            const Point2& b = corners[size_t((i + 1) % 4)];
            const Rect2 edgeBox(a, b);
            for (const Segment& s : outerSegs)
            {
                if (s.box.Intersects(edgeBox) && IntersectSegments(a, b, s.a, s.b, nullptr))
                {
                    accept = false;
                    break;
                }
            }
        }
        if (accept)
            return true;
    }

    // A single vertex that is neither inside nor on the edge settles the answer as no.
    for (const PathVertex& v : inner->verts.list)
    {
        if (!CountRay(outerSegs, v.Pos()).InsideOrOnEdge())
            return false;
    }
    // Without the crossing test below, a notch of the outer path that cuts in between two inner
    // vertices goes unnoticed.
    if (vertexOnly)
        return true;

    // Compared with squared distances, so it stands for 0.001 units.
    constexpr float touch = 1e-6f;
    const std::vector<Segment> innerSegs = ChordSegments(inner);
    for (const Segment& o : outerSegs)
    {
        for (const Segment& n : innerSegs)
        {
            if (!o.box.Intersects(n.box))
                continue;
            Point2 hit;
            if (!IntersectSegments(o.a, o.b, n.a, n.b, &hit))
                continue;
            // A hit is a crossing only when it is clear of all four segment ends. Shared corners,
            // or an inner corner resting on an outer side, still count as contained.
            if (DistanceSquared(hit, o.a) > touch && DistanceSquared(hit, o.b) > touch &&
                DistanceSquared(hit, n.a) > touch && DistanceSquared(hit, n.b) > touch)
                return false;
        }
    }
    return true;
}

// One primitive in world coordinates: a segment or a cubic.
struct WorldPrim
{
    bool cubic = false;
    // A line uses only the first two entries and a cubic all four: start, out handle, in handle,
    // end.
    Point2 pts[4];
    Rect2 box;
};

std::vector<WorldPrim> WorldPrims(const PathShape* path)
{
    const XForm world = path->GetWorldTransform();
    std::vector<WorldPrim> out;
    out.reserve(size_t(path->PrimCount()));
    for (const PathPrim& p : path->prims.list)
    {
        const PathVertex& va = path->Vertex(p.start);
        const PathVertex& vb = path->Vertex(p.end);
        WorldPrim w;
        w.cubic = p.IsBezier();
        w.pts[0] = world.Map(va.Pos());
        if (w.cubic)
        {
            w.pts[1] = world.Map(va.OutHandle());
            w.pts[2] = world.Map(vb.InHandle());
            w.pts[3] = world.Map(vb.Pos());
            // A cubic stays within the hull of its control points, so this box can be larger than
            // the curve but never misses part of it.
            w.box = Rect2(w.pts[0]);
            for (int i = 1; i < 4; ++i)
                w.box.Include(w.pts[i]);
        }
        else
        {
            w.pts[1] = world.Map(vb.Pos());
            w.box = Rect2(w.pts[0], w.pts[1]);
        }
        out.push_back(w);
    }
    return out;
}

RayCount CountRay(const std::vector<WorldPrim>& prims, const Point2& pt)
{
    RayCount count;
    count.px = pt.x;
    count.py = pt.y;
    CurvePointList flat;
    for (const WorldPrim& w : prims)
    {
        if (!w.cubic)
        {
            count.AddSegment(w.pts[0], w.pts[1]);
            continue;
        }
        // The ray is horizontal, so a curve whose box does not reach its height cannot be hit and
        // need not be flattened.
        if (pt.y > w.box.Top() || pt.y < w.box.y)
            continue;
        // Emptied for each curve, so that no segment joins the end of one curve to the start of
        // the next.
        flat.clear();
        FlattenBezier(w.pts[0], w.pts[1], w.pts[2], w.pts[3], 0.1f, flat);
        for (qsizetype i = 1; i < flat.size(); ++i)
            count.AddSegment(flat[i - 1], flat[i]);
    }
    return count;
}

// Containment of paths that may hold curves, in world coordinates.
bool PathContains(PathShape* outer, PathShape* inner)
{
    if (!outer->GetBounds().Contains(inner->GetBounds()))
        return false;
    const std::vector<WorldPrim> outerPrims = WorldPrims(outer);

    // Same idea as in PolygonContains, but here the four corners alone decide the early accept. A
    // corner that fails only leads on to the vertex test.
    if (outer->VertexCount() > 8 && inner->VertexCount() > 12)
    {
        const std::array<Point2, 4> corners = inner->GetBounds().GetCorners();
        bool accept = true;
        for (const Point2& c : corners)
        {
            if (!CountRay(outerPrims, c).Inside())
            {
                accept = false;
                break;
            }
        }
        if (accept)
            return true;
    }

    // The outer primitives are in world coordinates, so the inner vertices must be mapped there
    // before they are compared.
    const XForm innerWorld = inner->GetWorldTransform();
    for (const PathVertex& v : inner->verts.list)
    {
        if (!CountRay(outerPrims, innerWorld.Map(v.Pos())).InsideOrOnEdge())
            return false;
    }

    const std::vector<WorldPrim> innerPrims = WorldPrims(inner);
    CurvePointList points;
    QList<float> params;
    for (const WorldPrim& o : outerPrims)
    {
        for (const WorldPrim& n : innerPrims)
        {
            if (!o.box.Intersects(n.box))
                continue;
            // Scratch space for the intersection calls below; the verdict comes only from their
            // return values.
            points.clear();
            params.clear();
            if (!o.cubic && !n.cubic)
            {
                Point2 hit;
                // Only hits at the ends of the outer segment are forgiven. Unlike in
                // PolygonContains, an inner corner that meets the middle of an outer side is
                // treated as a crossing.
                if (IntersectSegments(o.pts[0], o.pts[1], n.pts[0], n.pts[1], &hit) &&
                    DistanceSquared(hit, o.pts[0]) > 1e-6f && DistanceSquared(hit, o.pts[1]) > 1e-6f)
                    return false;
            }
            else if (!o.cubic)
            {
                if (SegmentTouchesBezier(o.pts[0], o.pts[1], n.pts, points, params))
                    return false;
            }
            else if (!n.cubic)
            {
                if (SegmentTouchesBezier(n.pts[0], n.pts[1], o.pts, points, params))
                    return false;
            }
            else if (IntersectBeziers(o.pts, n.pts, 0.01f, points, params, 0.0f, 1.0f))
                return false;
        }
    }
    return true;
}
} // namespace

PathTree::PathTree() = default;

PathTree::~PathTree()
{
    Clear();
}

// Pointers to nodes held elsewhere become invalid here. The shapes themselves are not touched.
void PathTree::Clear()
{
    qDeleteAll(nodes);
    nodes.clear();
    nodeOfShape.clear();
}

void PathTree::Build(const QList<Shape*>& list, bool sameLayerOnly, bool skipFillContainers, bool allowSameSetting,
                     QProgressDialog* progress, int progressMin, int progressMax)
{
    QElapsedTimer timer;
    timer.start();

    QList<Shape*> containers;
    for (Shape* entry : list)
    {
        if (!IsTreeEntry(entry))
            continue;
        const PathShape* path = entry->GetPath();
        // Limits only who can be a parent. An open path, or one with fewer than three vertices,
        // still gets a node below and can become a child.
        if (path && path->VertexCount() >= 3 && (openContainers || entry->IsClosed()))
            containers.append(entry);
    }
    ShapeGrid grid;
    grid.log = logTiming;
    grid.Build(containers, ShapeGrid::ModeBounds);

    QList<PathTreeNode*> work;
    nodes.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        // Entries that are null or of another type get a node too, so that with an empty tree at
        // the start nodes[i] belongs to list[i]. Such nodes never enter the work list.
        auto* node = new PathTreeNode;
        node->index = qint32(i);
        nodes.append(node);
        Shape* entry = list.at(i);
        if (!IsTreeEntry(entry))
            continue;
        PathShape* path = entry->GetPath();
        if (!path)
            continue;
        node->shape = entry;
        node->path = path;
        path->auxIndex = qint32(i);
        node->isClosed = path->IsClosed();
        // Bitmaps are kept out, so a pair with a bitmap goes through PathContains, which works in
        // world coordinates.
        node->isPolygon = entry->GetType() != ShapeType_Bitmap && IsAllLines(path);
        node->area = path->ComputeArea();
        // If a shape is listed twice, the later node replaces the earlier one in this lookup.
        // RemoveNode allows for that.
        nodeOfShape.insert(entry, node);
        work.append(node);
    }

    // Smallest first, so that the first container found for a node is its
    // parent and a placed node can leave the grid.
    auto bySize = [](const PathTreeNode* a, const PathTreeNode* b)
    { return std::fabs(a->area) < std::fabs(b->area); };
    // Areas are signed but sorted by size, so -4, 25 and 100 stay in that order. Equal sizes keep
    // their list order.
    std::stable_sort(work.begin(), work.end(), bySize);

    QElapsedTimer progressTimer;
    progressTimer.start();
    bool firstUpdate = true;
    const qsizetype n = work.size();
    QSet<Shape*> found;
    QList<PathTreeNode*> candidates;
    for (qsizetype i = 0; i < n; ++i)
    {
        PathTreeNode* node = work.at(i);
        if (progress)
        {
            // The dialog is updated at most every 250 ms after the first time. Item 50 of 200 with
            // limits 10 and 30 shows 10 + int(0.25 * 20) = 15.
            if (firstUpdate || progressTimer.elapsed() >= 250)
            {
                firstUpdate = false;
                progressTimer.restart();
                const double fraction = double(i) / double(n);
                progress->setValue(progressMin + int(fraction * double(progressMax - progressMin)));
            }
            // Leaves a partial tree: links made so far remain, but depths and nesting flags have
            // not been assigned. A caller must look at the dialog to tell this from a finished
            // build.
            if (progress->wasCanceled())
                return;
        }

        grid.QueryEnclosing(node->shape->GetBounds(), found);
        found.remove(node->shape);
        // An entry's path can be a different object from the entry itself, so both are taken out
        // to keep a node from being its own candidate.
        found.remove(node->path);
        candidates.clear();
        for (Shape* s : std::as_const(found))
        {
            if (PathTreeNode* c = nodeOfShape.value(s))
                candidates.append(c);
        }
        // The set's order is arbitrary; the index keeps equal sizes stable.
        std::sort(candidates.begin(), candidates.end(),
                  [](const PathTreeNode* a, const PathTreeNode* b)
                  {
                      const float fa = std::fabs(a->area);
                      const float fb = std::fabs(b->area);
                      return fa < fb || (fa == fb && a->index < b->index);
                  });

        const float nodeArea = std::fabs(node->area);
        const CutSetting* nodeLayer = node->shape->layer;
        const qint32 nodeLayerIndex = LayerIndexOf(nodeLayer);
        const qint32 nodeSubLayer = SubLayerIndexOf(nodeLayer);
        PathTreeNode* best = nullptr;
        float bestArea = 0.0f;
        for (PathTreeNode* c : std::as_const(candidates))
        {
            const float candidateArea = std::fabs(c->area);
            // A parent must be strictly larger. Two identical outlines therefore never nest in
            // each other, and parent links cannot form a cycle.
            if (nodeArea >= candidateArea)
                continue;
            const CutSetting* candidateLayer = c->shape->layer;
            const bool sameIndex = LayerIndexOf(candidateLayer) == nodeLayerIndex;
            const bool sameSubLayer = SubLayerIndexOf(candidateLayer) == nodeSubLayer;
            // In this mode both the layer and the sublayer must match. Otherwise only a different
            // sublayer of the same layer is refused: layer 2 sublayer 1 cannot hold layer 2
            // sublayer 0, but layer 3 can.
            if (sameLayerOnly && !allowSameSetting)
            {
                if (!sameIndex || !sameSubLayer)
                    continue;
            }
            else if (sameIndex && !sameSubLayer)
                continue;
            if (skipFillContainers && (c->path->outputFlags & FillPathFlags) != 0)
                continue;
            // Compares the setting objects themselves, not their indexes. Shapes sharing one
            // setting nest only if it asks for nesting or the caller allows it.
            if (!allowSameSetting && candidateLayer && candidateLayer == nodeLayer && !candidateLayer->needsNesting)
                continue;
            // Candidates come in rising size, so once a container is found the remaining ones are
            // skipped before the costly test. Among equal sizes the lower index wins.
            if (best && bestArea <= candidateArea)
                continue;

            const bool contains = (c->isPolygon && node->isPolygon) ? PolygonContains(c->path, node->path, vertexOnlyTest)
                                                                    : PathContains(c->path, node->path);
            if (contains)
            {
                best = c;
                bestArea = candidateArea;
            }
        }

        if (best)
        {
            best->children.append(node);
            node->parent = best;
            // Later nodes are at least as large: this one contains none of them.
            grid.RemoveByBounds(node->shape);
        }
    }

    // Nodes without a parent are the roots. Their own depth is not written here; AssignDepths
    // counts on from the value they hold.
    for (PathTreeNode* node : std::as_const(nodes))
    {
        if (node->parent)
            continue;
        if (markInnerFlags && node->path)
            node->path->outputFlags = quint8(node->path->outputFlags & ~(PathShape::OddDepth | PathShape::Hole));
        AssignDepths(node);
    }

    // Relaxed order is enough, since the flag only switches the message and guards no other data.
    if (logTiming && DebugLogEnabled.load(std::memory_order_relaxed))
        qDebug() << "PathTree build:" << timer.elapsed();
}

// Works from parent to child, because the depth of a child is derived from its parent's. The
// recursion goes as deep as the nesting.
void PathTree::AssignDepths(PathTreeNode* node)
{
    if (!node)
        return;
    for (PathTreeNode* child : std::as_const(node->children))
    {
        child->depth = node->depth + 1;
        if (markInnerFlags && child->path)
        {
            const bool odd = (child->depth & 1) != 0;
            // An open ancestor does not enclose anything.
            bool inner = odd;
            // Each open ancestor flips the answer, so it does not count as a level. A path in an
            // open path in a closed root has depth 2: it is not OddDepth, but the single flip
            // makes it a Hole.
            for (const PathTreeNode* a = child->parent; a; a = a->parent)
            {
                if (!a->isClosed)
                    inner = !inner;
            }
            // Both bits are cleared before being set, so results of an earlier build do not
            // linger. The other output flags are kept.
            quint8 flags = quint8(child->path->outputFlags & ~(PathShape::OddDepth | PathShape::Hole));
            if (odd)
                flags |= PathShape::OddDepth;
            if (inner)
                flags |= PathShape::Hole;
            child->path->outputFlags = flags;
        }
        AssignDepths(child);
    }
}

// Takes one node out and deletes it, handing its children to its parent; children of a root become
// roots. Depths and nesting flags keep their old values. A null node, or one from another tree,
// returns false and changes nothing.
bool PathTree::RemoveNode(PathTreeNode* node)
{
    const qsizetype at = node ? nodes.indexOf(node) : -1;
    if (at < 0)
        return false;
    PathTreeNode* parent = node->parent;
    if (parent)
        parent->children.removeOne(node);
    for (PathTreeNode* child : std::as_const(node->children))
    {
        child->parent = parent;
        if (parent)
            parent->children.append(child);
    }
    nodes.removeAt(at);
    auto it = nodeOfShape.find(node->shape);
    // For a shape that was listed twice the lookup may name the other node, and that entry has to
    // stay.
    if (it != nodeOfShape.end() && it.value() == node)
        nodeOfShape.erase(it);
    delete node;
    return true;
}
