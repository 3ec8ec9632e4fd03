/*
 * Moves the selected shapes in one of four directions until their leading edges come within the
 * padding of an obstacle, the wall of the work area or a shape that has already docked. Outlines
 * become DockEdge segments, kept in a height-balanced tree that is ordered by Hi() and threaded in
 * that order, and a query gives the least gap along the motion. DockSelection fills the tree with
 * the wall and the obstacles, then works in rounds: all remaining shapes move by the smallest
 * distance, and the one that arrives joins the tree as an obstacle for the rest. The moves share
 * one undo group.
 */
#include "CoreGui/geometry/Docking.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("Docking", text);
}

// Gaps smaller than this, of either sign, count as touching. Without it a rounding error of
// -0.000001 would make MinDistance ignore an edge that lies against the moving one.
constexpr float TouchGap = 0.00001f;

bool IsGroup(const Shape* shape)
{
    return shape->GetType() == ShapeType_Group;
}

bool IsArray(const Shape* shape)
{
    return shape->GetType() == ShapeType_VirtualArray;
}

// --- the edge tree ---

qint32 Height(const DockEdge* node)
{
    return node ? node->height : 0;
}

void FixHeight(DockEdge* node)
{
    node->height = 1 + std::max(Height(node->left), Height(node->right));
}

// Lifts the node's child on side `up` into its place; the other side of the
// lifted child moves over to the node.
template <DockEdge* DockEdge::*up, DockEdge* DockEdge::*other> DockEdge* Rotate(DockEdge* node)
{
    DockEdge* top = node->*up;
    node->*up = top->*other;
    top->*other = node;
    // node now hangs below top, so its height has to be fixed first.
    FixHeight(node);
    FixHeight(top);
    return top;
}

DockEdge* RotateRight(DockEdge* node)
{
    return Rotate<&DockEdge::left, &DockEdge::right>(node);
}

DockEdge* RotateLeft(DockEdge* node)
{
    return Rotate<&DockEdge::right, &DockEdge::left>(node);
}

DockEdge* Balance(DockEdge* node)
{
    FixHeight(node);
    const qint32 balance = Height(node->left) - Height(node->right);
    if (balance > 1)
    {
        // A child that is taller on its inner side is turned first, or the rotation would just
        // move the imbalance across. With Hi() values 3, 1, 2 inserted in that order, 2 is lifted
        // over 1 and then over 3.
        if (Height(node->left->left) < Height(node->left->right))
            node->left = RotateLeft(node->left);
        return RotateRight(node);
    }
    if (balance < -1)
    {
        if (Height(node->right->right) < Height(node->right->left))
            node->right = RotateRight(node->right);
        return RotateLeft(node);
    }
    return node;
}

// Rotations keep the in-order sequence, so the thread needs no repair.
DockEdge* InsertNode(DockEdge* node, DockEdge* edge, DockEdge*& before, DockEdge*& after)
{
    if (!node)
        return edge;
    // The last right turn on the way down leaves the predecessor in before, the last left turn the
    // successor in after. An equal Hi() goes left, so a new edge comes ahead of the equal ones in
    // order.
    if (edge->Hi() <= node->Hi())
    {
        after = node;
        node->left = InsertNode(node->left, edge, before, after);
    }
    else
    {
        before = node;
        node->right = InsertNode(node->right, edge, before, after);
    }
    return Balance(node);
}

void DeleteTree(DockEdge* node)
{
    if (!node)
        return;
    DeleteTree(node->left);
    DeleteTree(node->right);
    delete node;
}

DockEdge* FindFirst(DockEdge* node, const DockEdge& query)
{
    while (node)
    {
        // The tree is ordered by Hi(), so here the whole left subtree ends below the query as well
        // and can be skipped.
        if (query.Lo() > node->Hi())
        {
            if (node->Overlaps(query))
                return node;
            node = node->right;
            continue;
        }
        // The earliest overlap in order is wanted, as MinDistance goes forward from it along next
        // and would miss one further left.
        if (DockEdge* found = FindFirst(node->left, query))
            return found;
        if (node->Overlaps(query))
            return node;
        node = node->right;
    }
    return nullptr;
}

// --- distances ---

// Lies wholly behind the moving edge: it can never be reached.
bool IsBehind(const DockEdge& obstacle, const DockEdge& moving)
{
    // The obstacle's dir is the opposite of the motion, so its case tells which way the moving
    // edge goes. For a move to the right, an obstacle at x 3 to 5 is behind an edge at x 8 to 9,
    // since 5 < 8.
    switch (obstacle.dir)
    {
    case DockDirection_Left: // the moving edge goes right
        return std::max(obstacle.x1, obstacle.x2) < std::min(moving.x1, moving.x2);
    case DockDirection_Right:
        return std::min(obstacle.x1, obstacle.x2) > std::max(moving.x1, moving.x2);
    case DockDirection_Down: // the moving edge goes up
        return std::max(obstacle.y1, obstacle.y2) < std::min(moving.y1, moving.y2);
    default:
        return std::min(obstacle.y1, obstacle.y2) > std::max(moving.y1, moving.y2);
    }
}

// A segment in motion coordinates: `along` the motion, `cross` across it,
// with cross0 <= cross1.
struct Segment
{
    double along0, cross0, along1, cross1;
};

Segment ToMotion(const DockEdge& e)
{
    // The constructor of DockEdge ordered the ends across the motion, which is what keeps cross0
    // <= cross1 here.
    if (IsHorizontalDock(e.dir))
        return {e.x1, e.y1, e.x2, e.y2};
    return {e.y1, e.x1, e.y2, e.x2};
}

// The segment's position along the motion at `cross`. A segment lying along
// the motion is met at its near end: the obstacle's rear end (the least
// value), the moving edge's front end (the greatest), both in the forward
// sense `forward`.
double AlongAt(const Segment& s, double cross, double forward, bool obstacle)
{
    // With no cross range the interpolation below would divide by zero. For a move to the left,
    // forward is -1: an obstacle from 2 to 6 gives lo = -6 and so 6, the end met first.
    if (s.cross1 == s.cross0)
    {
        const double lo = std::min(s.along0 * forward, s.along1 * forward);
        const double hi = std::max(s.along0 * forward, s.along1 * forward);
        return (obstacle ? lo : hi) * forward;
    }
    return s.along0 + (s.along1 - s.along0) * (cross - s.cross0) / (s.cross1 - s.cross0);
}

// The gap along the motion between the two segments, measured where an end
// of either lies within the other's cross range; the value of least
// magnitude. False when no end lies within.
bool Gap(const DockEdge& obstacleEdge, const DockEdge& movingEdge, float& gap)
{
    const double forward =
        (movingEdge.dir == DockDirection_Right || movingEdge.dir == DockDirection_Up) ? 1.0 : -1.0;
    const Segment o = ToMotion(obstacleEdge);
    const Segment m = ToMotion(movingEdge);
    bool found = false;
    double best = 0.0;
    auto consider = [&](double obstacleAlong, double movingAlong)
    {
        // Positive means the obstacle lies ahead. Moving left from x = 10 towards x = 4 gives (4 -
        // 10) * -1 = 6.
        const double value = (obstacleAlong - movingAlong) * forward;
        if (!found || std::fabs(value) < std::fabs(best))
            best = value;
        found = true;
    };
    // Along two straight segments the gap changes linearly, so its extremes over the shared cross
    // range fall on the ends of that range, and those are ends of one segment or the other.
    for (const auto& [along, cross] : {std::pair(m.along0, m.cross0), std::pair(m.along1, m.cross1)})
        if (cross >= o.cross0 && cross <= o.cross1)
            consider(AlongAt(o, cross, forward, true), along);
    for (const auto& [along, cross] : {std::pair(o.along0, o.cross0), std::pair(o.along1, o.cross1)})
        if (cross >= m.cross0 && cross <= m.cross1)
            consider(along, AlongAt(m, cross, forward, false));
    if (!found)
        return false;
    gap = std::fabs(best) < TouchGap ? 0.0f : float(best);
    return true;
}

// --- leading edges ---

bool Leads(PathShape* outline, qint32 prim, qint32 dir)
{
    switch (dir)
    {
    case DockDirection_Right:
        return PathShape::EdgeFacesPosX(outline, prim);
    case DockDirection_Left:
        return PathShape::EdgeFacesNegX(outline, prim);
    case DockDirection_Up:
        return PathShape::EdgeFacesPosY(outline, prim);
    default:
        return PathShape::EdgeFacesNegY(outline, prim);
    }
}

void CollectOutlineEdges(Shape* shape, qint32 dir, float tolerance, DockEdgeList& out)
{
    std::unique_ptr<PathShape> outline(Shape::GetEdgeOutline(shape, tolerance));
    if (!outline)
        return;
    const XForm& xf = outline->transform;
    for (qint32 i = 0; i < qint32(outline->PrimCount()); ++i)
    {
        if (!Leads(outline.get(), i, dir))
            continue;
        const PathPrim& prim = outline->Prim(i);
        const Point2 a = xf.Map(outline->Vertex(prim.start).Pos());
        const Point2 b = xf.Map(outline->Vertex(prim.end).Pos());
        out.emplace_back(a.x, a.y, b.x, b.y, dir);
    }
}

void CollectEdges(Shape* shape, qint32 dir, float tolerance, DockEdgeList& out);

void CollectArrayLeadingEdges(ArrayShape* array, qint32 dir, float tolerance, DockEdgeList& out)
{
    for (Shape* source : array->GetSources())
    {
        if (!source || source->hiddenSource)
            continue;
        std::unique_ptr<Shape> clone(source->Clone());
        // CollectEdges sends a shape with an owner back to the array, which would recurse without
        // end.
        clone->ownerArray = nullptr;
        CollectEdges(clone.get(), dir, tolerance, out);
    }
    for (Shape* copy : array->BuildCopies())
    {
        std::unique_ptr<Shape> owned(copy);
        CollectEdges(copy, dir, tolerance, out);
    }
}

void CollectGroupLeadingEdges(GroupShape* group, qint32 dir, float tolerance, DockEdgeList& out)
{
    for (Shape* leaf : group->CollectLeafShapes())
        CollectEdges(leaf, dir, tolerance, out);
}

void CollectEdges(Shape* shape, qint32 dir, float tolerance, DockEdgeList& out)
{
    if (!shape)
        return;
    // The owner is tested first: a source carries its whole array along, so the edges of the array
    // count, even where the source is a group. An array shape without an owner adds no edges.
    if (shape->ownerArray)
        CollectArrayLeadingEdges(shape->ownerArray, dir, tolerance, out);
    else if (IsGroup(shape))
        CollectGroupLeadingEdges(static_cast<GroupShape*>(shape), dir, tolerance, out);
    else if (!IsArray(shape))
        CollectOutlineEdges(shape, dir, tolerance, out);
}

// --- obstacles ---

struct ObstacleSet
{
    // obstacles can point into copies, so the set has to live as long as that list is used.
    QSet<const Shape*> excluded;
    QList<Shape*> obstacles;
    std::vector<std::unique_ptr<Shape>> copies; // array copies asked for by the call
};

// Takes in the owning array and, for a group, the members at every depth. A shape already excluded
// ends the recursion.
void AddDockExclusions(ObstacleSet& set, Shape* shape)
{
    if (!shape || set.excluded.contains(shape))
        return;
    if (shape->ownerArray)
        AddDockExclusions(set, shape->ownerArray);
    if (IsGroup(shape))
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AddDockExclusions(set, child);
    set.excluded.insert(shape);
}

void AddDockObstacle(ObstacleSet& set, Shape* shape, bool groupsAllowed)
{
    if (set.excluded.contains(shape))
        return;
    if (IsGroup(shape))
    {
        // The members of a copied group are not in the project's list, so copies come in with
        // groupsAllowed set; otherwise they would be lost as obstacles.
        if (groupsAllowed)
            for (Shape* leaf : static_cast<GroupShape*>(shape)->CollectLeafShapes())
                AddDockObstacle(set, leaf, groupsAllowed);
        return;
    }
    if (IsArray(shape))
    {
        for (Shape* copy : static_cast<ArrayShape*>(shape)->BuildCopies())
        {
            set.copies.emplace_back(copy);
            AddDockObstacle(set, copy, true);
        }
        return;
    }
    set.obstacles.append(shape);
}

void CollectDockObstacles(ObstacleSet& set, const QList<Shape*>& selection)
{
    for (Shape* shape : selection)
    {
        // Copies follow their source, so the array of a selected source must not stand in its own
        // way.
        if (shape->ownerArray)
            AddDockExclusions(set, shape->ownerArray);
        if (IsGroup(shape))
            for (Shape* leaf : static_cast<GroupShape*>(shape)->CollectLeafShapes())
                AddDockExclusions(set, leaf);
        set.excluded.insert(shape);
    }
    const Project* doc = GetCurrentProject();
    if (!doc)
        return;
    // Groups are not visited themselves, only their members.
    for (Shape* shape : doc->CollectAllShapes(false))
        AddDockObstacle(set, shape, false);
}

// Bounds first: only what lies ahead of some moving shape, across its path,
// is flattened.
bool IsObstacleAhead(Shape* obstacle, const QList<Shape*>& moving, qint32 dir)
{
    // One test before anything moves is enough: motion along dir leaves the cross range as it is,
    // and a moving shape cannot bring an obstacle behind it back in front.
    const Rect2 o = obstacle->GetBounds();
    for (Shape* shape : moving)
    {
        // A source moves its whole array: the copies reach as far as the array.
        const Rect2 m = shape->ownerArray ? shape->ownerArray->GetBounds() : shape->GetBounds();
        bool ahead = false;
        bool across = false;
        switch (dir)
        {
        case DockDirection_Right:
            // Compares the rear of the moving shape with the far side of the obstacle, so one that
            // it already overlaps still counts. With m.x = 10, an obstacle from 8 to 12 is ahead
            // and one from 0 to 8 is not.
            ahead = m.x < o.x + o.width;
            break;
        case DockDirection_Left:
            ahead = o.x < m.x + m.width;
            break;
        case DockDirection_Up:
            ahead = m.y < o.y + o.height;
            break;
        default:
            ahead = o.y < m.y + m.height;
            break;
        }
        if (IsHorizontalDock(dir))
            across = o.y < m.y + m.height && m.y < o.y + o.height;
        else
            across = o.x < m.x + m.width && m.x < o.x + o.width;
        if (ahead && across)
            return true;
    }
    return false;
}

bool LiesInside(Shape* outer, Shape* inner)
{
    if (!outer->GetBounds().Contains(inner->GetBounds()))
        return false;
    PathShape* a = outer->PrepareOutlineForTest();
    PathShape* b = inner->PrepareOutlineForTest();
    return a && b && a->ContainsPath(b);
}

// For every selected shape, the other selected shapes lying inside it. Of
// two shapes that lie inside each other the earlier one holds the later.
QHash<Shape*, QList<Shape*>> BuildInnerShapeMap(const QList<Shape*>& selection)
{
    QHash<Shape*, QList<Shape*>> map;
    for (qsizetype i = 0; i < selection.size(); ++i)
    {
        Shape* outer = selection[i];
        if (IsGroup(outer))
            continue;
        QList<Shape*> inside;
        for (qsizetype j = 0; j < selection.size(); ++j)
        {
            Shape* inner = selection[j];
            if (j == i || IsGroup(inner) || !LiesInside(outer, inner))
                continue;
            // Two identical shapes lie inside each other. At i = 0 the first takes the second; at
            // i = 1 this test keeps the second from taking the first. Otherwise both would count
            // as inner and neither would move.
            if (j < i && LiesInside(inner, outer))
                continue;
            inside.append(inner);
        }
        if (!inside.isEmpty())
            map.insert(outer, inside);
    }
    return map;
}

Point2 Offset(qint32 dir, float d)
{
    switch (dir)
    {
    case DockDirection_Right:
        return Point2(d, 0.0f);
    case DockDirection_Left:
        return Point2(-d, 0.0f);
    case DockDirection_Up:
        return Point2(0.0f, d);
    default:
        return Point2(0.0f, -d);
    }
}

std::unique_ptr<ProgressSink> DefaultProgress(const QString& label, int maximum)
{
    if (std::unique_ptr<DialogProgress> dialog = MakeOperationProgress(label, maximum, 500, true))
        return dialog;
    return std::make_unique<SilentProgress>();
}

// A shape still on the move with its leading edges; DockSelection shifts these along with the
// shape instead of flattening it again.
struct Docker
{
    Shape* shape = nullptr;
    DockEdgeList edges;
};
} // namespace

DockDirection OppositeDockDirection(DockDirection dir)
{
    switch (dir)
    {
    case DockDirection_Right:
        return DockDirection_Left;
    case DockDirection_Left:
        return DockDirection_Right;
    case DockDirection_Up:
        return DockDirection_Down;
    default:
        return DockDirection_Up;
    }
}

DockDirection DockDirectionForAction(DockAction action, const AppPrefs& prefs)
{
    // A mirrored axis swaps its own two directions and leaves the other axis alone: with
    // DeviceMirrorX set, DockAction_Left docks to the right.
    switch (action)
    {
    case DockAction_Left:
        return prefs.DeviceMirrorX ? DockDirection_Right : DockDirection_Left;
    case DockAction_Right:
        return prefs.DeviceMirrorX ? DockDirection_Left : DockDirection_Right;
    case DockAction_Up:
        return prefs.DeviceMirrorY ? DockDirection_Down : DockDirection_Up;
    default:
        return prefs.DeviceMirrorY ? DockDirection_Up : DockDirection_Down;
    }
}

// --- DockEdge ---

DockEdge::DockEdge(float ax, float ay, float bx, float by, qint32 direction, bool inclusiveWall)
    : x1(ax), y1(ay), x2(bx), y2(by), inclusive(inclusiveWall ? 1 : 0), dir(direction)
{
    // Orders the ends across the motion and swaps both coordinates, so the segment itself stays
    // the same. For a horizontal dock, (5, 9)-(2, 3) is stored as (2, 3)-(5, 9).
    if (IsHorizontalDock(dir) ? y1 > y2 : x1 > x2)
    {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
}

bool DockEdge::Overlaps(const DockEdge& query) const
{
    // This edge's flag counts, not the query's. An ordinary edge spanning 20 to 30 lets one
    // spanning 10 to 20 slide past, while an inclusive one stops it.
    if (inclusive)
        return Hi() >= query.Lo() && query.Hi() >= Lo();
    return Hi() > query.Lo() && query.Hi() > Lo();
}

// Both ends shift alike, so their order holds. This suits edges outside a tree, since a node's
// Hi() is its sort key.
void DockEdge::Translate(float dx, float dy)
{
    x1 += dx;
    x2 += dx;
    y1 += dy;
    y2 += dy;
}

// --- DockEdgeTree ---

DockEdgeTree::~DockEdgeTree()
{
    DeleteTree(m_root);
}

// Takes ownership: the edge must come from new, be in no other tree, and is deleted with this one.
// Null is ignored.
void DockEdgeTree::Insert(DockEdge* edge)
{
    if (!edge)
        return;
    // The list overload passes copies of edges, and links copied along must not lead into another
    // tree.
    edge->left = edge->right = edge->prev = edge->next = nullptr;
    edge->height = 1;
    DockEdge* before = nullptr;
    DockEdge* after = nullptr;
    m_root = InsertNode(m_root, edge, before, after);
    edge->prev = before;
    edge->next = after;
    if (before)
        before->next = edge;
    if (after)
        after->prev = edge;
    ++m_count;
}

void DockEdgeTree::Insert(const DockEdgeList& edges)
{
    for (const DockEdge& edge : edges)
        Insert(new DockEdge(edge));
}

DockEdge* DockEdgeTree::First() const
{
    DockEdge* node = m_root;
    while (node && node->left)
        node = node->left;
    return node;
}

DockEdge* DockEdgeTree::FindFirstOverlap(const DockEdge& query) const
{
    return FindFirst(m_root, query);
}

bool DockEdgeTree::MinDistance(const DockEdge& query, float& distance) const
{
    distance = FLT_MAX;
    bool hit = false;
    // Walks to the end of the thread: later edges have an equal or larger Hi(), but their Lo() may
    // be anything, so one miss does not mean that the rest miss too.
    for (DockEdge* edge = FindFirstOverlap(query); edge; edge = edge->next)
    {
        if (!edge->Overlaps(query) || IsBehind(*edge, query))
            continue;
        float gap = 0.0f;
        // A negative gap means the moving edge is already past the obstacle at that place; a gap
        // of 0 counts as contact.
        if (Gap(*edge, query, gap) && gap >= 0.0f && gap < distance)
        {
            distance = gap;
            hit = true;
        }
    }
    return hit;
}

bool DockEdgeTree::MinDistanceOfEdges(const DockEdgeList& edges, float& distance) const
{
    distance = FLT_MAX;
    bool hit = false;
    // The edge that meets something first decides for the whole shape. Without a hit distance
    // stays FLT_MAX, and callers have to go by the result.
    for (const DockEdge& edge : edges)
    {
        float d = 0.0f;
        if (MinDistance(edge, d) && d < distance)
        {
            distance = d;
            hit = true;
        }
    }
    return hit;
}

DockEdgeList CollectLeadingEdges(Shape* shape, qint32 dir, float tolerance)
{
    DockEdgeList edges;
    CollectEdges(shape, dir, tolerance, edges);
    return edges;
}

// --- the operation ---

void DockSelection(const QList<Shape*>& selectionIn, DockDirection dir, const AppPrefs& prefs,
                   const DockProgressFactory& progressFactory)
{
    QList<Shape*> selection = selectionIn;
    selection.removeAll(nullptr);
    if (selection.isEmpty())
        return;
    const auto openProgress = [&](const QString& label, int maximum)
    {
        std::unique_ptr<ProgressSink> sink =
            progressFactory ? progressFactory(label, maximum) : DefaultProgress(label, maximum);
        return sink ? std::move(sink) : std::make_unique<SilentProgress>();
    };
    const float tolerance = prefs.OutputTolerance;
    const float padding = prefs.DockPadding;
    const DockDirection opposite = OppositeDockDirection(dir);
    const auto cancelledMessage = []() { ShowStatusMessage(Tr("Docking operation cancelled"), 0); };

    ObstacleSet obstacles;
    CollectDockObstacles(obstacles, selection);
    const int analysisSteps = int(obstacles.obstacles.size() + selection.size());
    std::unique_ptr<ProgressSink> progress = openProgress(Tr("Analyzing objects..."), analysisSteps);
    int step = 0;

    QHash<Shape*, QList<Shape*>> inner;
    QList<Shape*> moving = selection;
    // Inner shapes leave the moving list and later follow their outer shape by the same offset, so
    // they are not tested against obstacles themselves.
    if (prefs.DockLockInner)
    {
        inner = BuildInnerShapeMap(selection);
        for (const QList<Shape*>& list : std::as_const(inner))
            for (Shape* shape : list)
                moving.removeAll(shape);
    }

    const Point2 area = GetAppGlobals().workspace.workAreaSize;
    DockEdgeTree tree;
    // The wall that the motion runs into goes in as one more edge, facing the shapes. Being
    // inclusive, it also stops an edge lying exactly along the border of the work area.
    switch (dir)
    {
    case DockDirection_Right:
        tree.Insert(new DockEdge(area.x, 0.0f, area.x, area.y, opposite, true));
        break;
    case DockDirection_Left:
        tree.Insert(new DockEdge(0.0f, 0.0f, 0.0f, area.y, opposite, true));
        break;
    case DockDirection_Up:
        tree.Insert(new DockEdge(0.0f, area.y, area.x, area.y, opposite, true));
        break;
    default:
        tree.Insert(new DockEdge(0.0f, 0.0f, area.x, 0.0f, opposite, true));
        break;
    }

    for (Shape* obstacle : std::as_const(obstacles.obstacles))
    {
        if (IsObstacleAhead(obstacle, moving, dir))
            tree.Insert(CollectLeadingEdges(obstacle, opposite, tolerance));
        progress->SetValue(++step);
        // Nothing has moved yet, so leaving here needs no undo.
        if (progress->WasCancelled())
        {
            cancelledMessage();
            return;
        }
    }

    std::vector<Docker> remaining;
    for (Shape* shape : std::as_const(moving))
    {
        Docker docker{shape, CollectLeadingEdges(shape, dir, tolerance)};
        // A locked shape does not move: it stays where it is, in the way.
        if (docker.edges.empty() || shape->IsLocked())
            tree.Insert(CollectLeadingEdges(shape, opposite, tolerance));
        else
            remaining.push_back(std::move(docker));
        progress->SetValue(++step);
        if (progress->WasCancelled())
        {
            cancelledMessage();
            return;
        }
    }
    const int total = int(remaining.size());

    ShowStatusMessage(Tr("Docking ") + QString::number(total) + Tr(" objects"), 0);
    progress->Close();
    progress.reset();
    progress = openProgress(Tr("Docking objects..."), total);

    UndoStack* stack = GetUndoStack();
    bool groupOpen = false;
    bool cancelled = false;
    // Each round either puts one or more shapes into the tree or ends the loop, so remaining keeps
    // shrinking.
    while (!remaining.empty())
    {
        progress->SetValue(total - int(remaining.size()));
        if (progress->WasCancelled())
            cancelled = true;

        std::vector<Docker> next;
        qsizetype candidate = -1;
        float candidateDistance = 0.0f;
        bool arrived = false;
        for (Docker& docker : remaining)
        {
            float d = 0.0f;
            const bool hit = tree.MinDistanceOfEdges(docker.edges, d);
            // Close enough already: the shape stays where it is, even when it is nearer than the
            // padding, and becomes an obstacle at once for those after it in this pass.
            if (hit && d <= padding)
            {
                tree.Insert(CollectLeadingEdges(docker.shape, opposite, tolerance));
                arrived = true;
                continue;
            }
            if (hit && (candidate < 0 || d - padding < candidateDistance))
            {
                // The shape is appended just below, so the present size of next is its index. d
                // exceeds padding here, which makes candidateDistance positive.
                candidate = qsizetype(next.size());
                candidateDistance = d - padding;
            }
            next.push_back(std::move(docker));
        }

        // After an arrival nothing moves in this round, because distances taken earlier in the
        // pass do not know the new obstacle; the next round measures again.
        if (!arrived)
        {
            if (candidate < 0)
                break;
            // With a padding of 2 and shapes 12 and 30 away, all that remain move by 10; the first
            // has then arrived and the second is 20 away.
            const Point2 offset = Offset(dir, candidateDistance);
            // Opened with the first move, so a run that moves nothing opens no undo group.
            if (!groupOpen)
            {
                stack->BeginGroup();
                stack->SetGroupName(QStringLiteral("Dock Shapes"));
                groupOpen = true;
            }
            QList<Shape*> shapes;
            for (const Docker& docker : next)
                shapes.append(docker.shape);
            // The move has to take effect within Push, since the edges of the arrived shape are
            // collected afresh from its new place below.
            stack->Push(new UndoMoveShapes(shapes, offset));
            // For A around B around C, A lists both B and C. B has an entry too but was taken out
            // of moving, so C is moved once.
            if (prefs.DockLockInner)
                for (Shape* shape : std::as_const(shapes))
                    if (const auto it = inner.constFind(shape); it != inner.constEnd())
                        stack->Push(new UndoMoveShapes(*it, offset));

            Shape* arrivedShape = next[candidate].shape;
            next.erase(next.begin() + candidate);
            tree.Insert(CollectLeadingEdges(arrivedShape, opposite, tolerance));
            for (Docker& docker : next)
                for (DockEdge& edge : docker.edges)
                    edge.Translate(offset.x, offset.y);
        }
        remaining = std::move(next);
        // One round is the whole move here: the shapes that moved went by the same offset and keep
        // their places relative to each other.
        if (prefs.DockMoveAsGroup || cancelled)
            break;
    }

    progress->Close();
    progress.reset();
    // A cancel seen at the top of a round still lets that round finish, so the group can be open
    // here even when the cancel came in the first round.
    if (cancelled)
    {
        if (groupOpen)
            stack->DiscardGroup();
        cancelledMessage();
        return;
    }
    if (groupOpen)
        stack->EndGroup();
    ShowStatusMessage(QString::number(total) + Tr(" shapes docked"), 0);
}
