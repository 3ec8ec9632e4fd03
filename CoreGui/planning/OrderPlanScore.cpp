// The score pass: among the paths whose prerequisites are cut, repeatedly
// the one with the lowest score (travel, direction, backlash and
// direction-change terms) is cut next, entered at its best vertex; among
// equal scores the first in list order.
//
// A candidate is passed over without scoring it only when a lower bound of
// its score (from the box of its vertices, or of its first and last vertex
// where only those can be its entry) already exceeds the best score so far. The indexed search walks a k-d
// tree over the boxes from the leaf of the path cut last outwards, visits the candidates of each part in the
// order of their bounds and passes over whatever no bound in it lets beat
// the best; it finds the same candidate as scoring every one in list order.

#include "CoreGui/planning/OrderPlan.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/planning/CutDependencyGraph.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace
{
constexpr float kNoScore = 1e23f;
// From this many candidates the pass's set-up is spread over threads.
constexpr size_t kSpreadScore = 8192;

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

Point2 Unit(Point2 v)
{
    v.Normalize();
    return v;
}

Point2 VertexAt(const PathShape* path, qint32 index)
{
    return path->Vertex(index).Pos();
}

// 1500 for each axis on which the travel d does not run the way `ref` says.
float BacklashPenalty(const Point2& d, const Point2& ref)
{
    float penalty = 0.0f;
    if (Sign(d.x) != ref.x)
        penalty += 1500.0f;
    if (Sign(d.y) != ref.y)
        penalty += 1500.0f;
    return penalty;
}
} // namespace

void OrderPlan::EntryDirections(const PathShape* path, qint32 i, Point2& forward, Point2& back)
{
    const qint32 n = qint32(path->PrimCount());
    forward = Point2();
    back = Point2();
    if (n <= 0 || i < 0 || i >= n)
        return;
    const Point2 p = VertexAt(path, path->Prim(i).start);
    auto farEnough = [](const Point2& d) { return std::fabs(d.x) >= 2.0f && std::fabs(d.y) >= 2.0f; };

    Point2 d;
    qint32 j = i;
    do
    {
        d = VertexAt(path, path->Prim(j).end) - p;
        if (farEnough(d))
            break;
        j = (j + 1) % n;
    } while (j != i);
    forward = Point2(Sign(d.x), Sign(d.y));

    j = (i - 1 + n) % n;
    for (;;)
    {
        d = p - VertexAt(path, path->Prim(j).start);
        if (farEnough(d) || j == i)
            break;
        j = (j - 1 + n) % n;
    }
    back = Point2(Sign(d.x), Sign(d.y));
}

float OrderPlan::DirectionBonus(const Point2& v, const Point2& w, float k) const
{
    float bonus = 0.0f;
    Point2 t = v - position;
    Point2 reference;
    if (t.LengthSquared() > 0.01f)
    {
        t = Unit(t);
        if (lastDirection.LengthSquared() > 0.01f)
            bonus = -lastDirection.Dot(t) * k;
        reference = t;
    }
    else
        reference = lastDirection;
    const Point2 cut = w - v;
    if (reference.LengthSquared() > 0.01f && cut.LengthSquared() > 0.01f)
        bonus -= reference.Dot(Unit(cut)) * k;
    return bonus;
}

// The working state of one call of the score pass.
class OrderPlan::ScoreSearch
{
public:
    ScoreSearch(OrderPlan& plan, qsizetype first, qsizetype last);
    void Run();

private:
    struct Evaluation
    {
        bool eligible = false;
        bool takeNow = false; // options 0: the first eligible candidate is cut
        float score = 0.0f;
        qint32 entryPrim = 0;
        bool reverse = false;
    };

    // What the search reads of an index node; the lowest backlash
    // penalties of its members are kept apart, as only backlash hiding
    // needs them.
    struct TreeNode
    {
        float x0, y0, x1, y1; // union of the members' boxes
        float minStatic;      // lowest position-free bound part of the members
        qint32 left = -1, right = -1;
        qint32 first, count; // members: members first .. first + count
    };
    // A candidate in index order: the box of the vertices its entry may be
    // (of its two ends, for a simple one) and the position-free part of its
    // bound. One cache line each: a step reads the members near the head.
    struct alignas(64) Member
    {
        float x0, y0, x1, y1;
        float staticLow;
        quint32 candidate : 29;
        quint32 simple : 1;
        quint32 raster : 1;
        quint32 holdable : 1; // inner shapes can hold it back: scoring reads its tree node
        // A simple member is scored from here alone: the settings and the
        // path ask only for travel to its first or last vertex (and the
        // direction term there), which stay put until it is cut. Near the
        // head the candidates lie far apart in memory; a simple one needs
        // only its tree node, and that only while inner shapes can hold it.
        union
        {
            struct
            {
                Point2 entry; // the start of the first primitive
                Point2 exit;  // the end of the last one
            } ends;
            // Otherwise fetched ahead of scoring: the path, and the first and
            // the last line of its vertices (where a cut path leaves the head).
            struct
            {
                const PathVertex* first;
                const PathVertex* last;
                PathShape* path;
            } vertices;
        };
        // Its nodes in the tree and the graph, null for none: cutting a simple
        // member reads them from here, fetched while the search goes on,
        // rather than through its record, far from the others near the head.
        const PathTreeNode* treeNode;
        DependencyNode* graphNode;
    };

    bool InS(const Shape* shape) const;
    // InS for a tree node's outline, through the candidate of the node.
    bool NodeInS(const PathTreeNode* node) const;
    const PathTreeNode* TreeNodeOf(qint32 c) const
    {
        if (treeNodesKnown)
            return records[size_t(c)].treeNode;
        return p.tree ? p.tree->NodeOf(records[size_t(c)].path) : nullptr;
    }
    void Activate(qint32 c, bool on);
    // Activate for a member of the index whose leaf is known.
    void ActivateMember(qint32 c, qint32 member, qint32 leaf, bool on);
    // The counts of ready members of every index node, from the flags.
    void CountActive();
    Evaluation Evaluate(qint32 c, float best, bool rejectEarly) const;
    // Evaluate for a candidate of the index, from the member when simple.
    Evaluation EvaluateMember(qint32 member) const;
    // Whether an outline waits while a shape inside it is ready.
    bool HeldByInner(const PathTreeNode* node) const;
    float Weighted(const Point2& d) const { return Point2(d.x * p.weightX, d.y * p.weightY).Length(); }
    // The direction term of a point: how far it lies toward the far point.
    float TowardFar(const Point2& q) const
    {
        const Point2& md = p.mirroredDirection;
        return (p.farPoint.x - q.x) * md.x + (p.farPoint.y - q.y) * md.y;
    }
    // Where BoxCandidate puts a candidate's entry directions.
    struct DirectionLists
    {
        std::vector<Point2>& forward;
        std::vector<Point2>& back;
    };
    // The box and bounds of candidate c: its index member in `m` (when
    // indexed) and the rest in the pass's tables; false when it has no
    // primitives, and so no member.
    bool BoxCandidate(qint32 c, Member& m, DirectionLists& out);
    size_t PartsFor(size_t count) const
    {
        return p.spreadParts > 0 ? p.spreadParts : ThreadFanOut::PartsFor(count, kSpreadScore);
    }
    bool PlainStep(Choice& choice) const;
    bool IndexedStep(Choice& choice);
    bool FirstEligibleStep(Choice& choice) const;
    void BuildBoxes();
    void BuildIndex();
    double LowerBound(float x0, float y0, float x1, float y1, float staticPart,
                      const float* backlashPart) const;
    // EntryDirections of candidate c at primitive i, from the cache when the
    // pass keeps one (a candidate's geometry does not change until it is cut).
    void Directions(qint32 c, qint32 i, Point2& forward, Point2& back) const
    {
        if (!dirOffset.empty() && dirOffset[size_t(c)] >= 0)
        {
            const size_t at = size_t(dirOffset[size_t(c)] + i);
            forward = dirForward[at];
            back = dirBack[at];
            return;
        }
        EntryDirections(records[size_t(c)].path, i, forward, back);
    }
    double CandidateBound(qint32 c) const
    {
        const float* b = &boxes[size_t(c) * 4];
        return LowerBound(b[0], b[1], b[2], b[3], staticLow[size_t(c)],
                          backlashLow.empty() ? nullptr : &backlashLow[size_t(c) * 9]);
    }
    double NodeBound(qint32 n) const
    {
        const TreeNode& tn = nodes[size_t(n)];
        return LowerBound(tn.x0, tn.y0, tn.x1, tn.y1, tn.minStatic,
                          nodeBacklash.empty() ? nullptr : &nodeBacklash[size_t(n) * 9]);
    }

    OrderPlan& p;
    qsizetype first;
    qsizetype last;
    // What a step reads of a candidate, in one place: scoring, cutting and
    // releasing a candidate near the head then miss the cache once, not
    // once in each of several tables indexed by candidate.
    struct alignas(32) CandidateRecord
    {
        PathShape* path = nullptr; // null for shapes that are not paths
        const PathTreeNode* treeNode = nullptr;
        DependencyNode* graphNode = nullptr; // null for none
        qint32 member = -1;                  // in the index, -1 for none
        // Once cut: its sort key times two, plus one when it is still to be
        // reversed; -1 before. A simple member is only reversed and keyed
        // when the pass ends, in list order: cutting it then reads nothing
        // of the path, which lies far from the others near the head.
        qint32 placedAs = -1;
    };
    std::vector<CandidateRecord> records; // per candidate
    // The records hold the candidates' tree and graph nodes; not when the
    // items hold a shape twice (the lookups then go through the tree and the
    // graph each time).
    bool treeNodesKnown = false;
    bool listedOnce = true; // no shape is two candidates
    bool graphNodesKnown = false;
    // Candidate of a shape of this run, -1 for others. The planner numbers
    // its entries in sequence, so a table by sequence number stands in for
    // the hashed lookup when no two candidates share a number.
    qint32 CandidateOf(const Shape* shape) const
    {
        if (!bySequence)
            return candidateOf.value(shape, -1);
        const qint32 s = shape->sequenceIndex;
        if (s < 0 || size_t(s) >= candidateBySequence.size())
            return -1;
        const qint32 c = candidateBySequence[size_t(s)];
        return c >= 0 && p.items.at(first + c) == shape ? c : -1;
    }
    // CandidateOf for a node of the graph: its mark once the graph's nodes
    // are known, else through the number the planner tagged it with when
    // that leads to its shape.
    qint32 CandidateOfNode(const DependencyNode* node) const
    {
        if (graphNodesKnown)
            return node->mark;
        if (bySequence && node->tag >= 0 && size_t(node->tag) < candidateBySequence.size())
        {
            const qint32 c = candidateBySequence[size_t(node->tag)];
            if (c >= 0 && p.items.at(first + c) == node->key)
                return c;
        }
        return CandidateOf(static_cast<const Shape*>(node->key));
    }
    QHash<const Shape*, qint32> candidateOf;
    std::vector<qint32> candidateBySequence;
    bool bySequence = false;
    std::vector<char> inS; // per candidate
    void ApplyDeferred();
    // Candidates in S, in list order, for the steps that walk them in order.
    std::set<qint32> active;
    // Per tree node index the candidate whose node it is.
    std::vector<qint32> candidateOfNode;
    QSet<const Shape*> otherS; // released shapes outside this run
    float k = 0.1f;            // direction-change weight

    bool scoreless = false; // every score is 0: the first eligible candidate wins
    bool indexed = false;
    std::vector<float> boxes; // 4 per candidate: x0, y0, x1, y1 of its vertices
    // Per candidate, the part of its score bound that does not depend on the
    // head: the lowest direction term on its box, less the corner allowance.
    std::vector<float> staticLow;
    // Per candidate, nine lowest backlash penalties: one for each way the
    // travel to its vertices may run on the two axes (towards -, either,
    // towards +), the one that holds for all of them where its box lies;
    // kept only with backlash hiding.
    std::vector<float> backlashLow;
    std::vector<qint32> dirOffset; // per candidate: first entry in the two lists, or -1
    std::vector<Point2> dirForward;
    std::vector<Point2> dirBack;
    std::vector<Member> members;    // candidates in index order
    std::vector<char> memberInS;    // per member: its candidate is in S
    std::vector<qint32> memberLeaf; // per member: the index node holding it
    std::vector<TreeNode> nodes;
    std::vector<float> nodeBacklash; // 9 per node, with backlash hiding
    // Per index node, kept apart for the walks up on every change: its
    // parent and how many of its members are in S, side by side, as the
    // walks read both.
    struct NodeLink
    {
        qint32 parent;
        qint32 active;
    };
    std::vector<NodeLink> links;
    bool countsDeferred = false; // CountActive follows the activations
    struct QueueEntry
    {
        double bound;
        qint32 id; // node index, or member index when `candidate`
        bool candidate;
        bool operator>(const QueueEntry& o) const { return bound > o.bound; }
    };
    std::vector<QueueEntry> queue; // storage of the best-first search, kept between steps
    qint32 startNode = -1;         // where the next search starts: the leaf of the path cut last
    QList<qint32> bare;            // active candidates without primitives
};

OrderPlan::ScoreSearch::ScoreSearch(OrderPlan& plan, qsizetype firstItem, qsizetype lastItem)
    : p(plan), first(firstItem), last(lastItem)
{
    const qsizetype n = last - first;
    records.resize(size_t(n));
    qint64 highestSequence = -1;
    bool sequenced = true;
    // The numbers are read once: the second walk below would reach into
    // every item again.
    std::vector<qint32> sequences(static_cast<size_t>(n));
    for (qsizetype i = first; i < last; ++i)
    {
        ReadShapeAhead(p.items, i);
        Shape* item = p.items.at(i);
        if (item->GetType() == ShapeType_Path)
            records[size_t(i - first)].path = static_cast<PathShape*>(item);
        sequences[size_t(i - first)] = item->sequenceIndex;
        sequenced = sequenced && item->sequenceIndex >= 0;
        highestSequence = std::max(highestSequence, qint64(item->sequenceIndex));
    }
    // A shape listed twice stands for its last candidate, in either lookup.
    bySequence = sequenced && highestSequence < 2 * qint64(n) + 64;
    if (bySequence)
    {
        candidateBySequence.assign(size_t(highestSequence + 1), -1);
        for (qsizetype c = 0; c < n && bySequence; ++c)
        {
            const Shape* item = p.items.at(first + c);
            qint32& slot = candidateBySequence[size_t(sequences[size_t(c)])];
            if (slot >= 0 && p.items.at(first + slot) != item)
                bySequence = false; // two shapes, one number
            else
            {
                listedOnce = listedOnce && slot < 0;
                slot = qint32(c);
            }
        }
        if (!bySequence)
            std::vector<qint32>().swap(candidateBySequence);
    }
    if (!bySequence)
    {
        candidateOf.reserve(n);
        for (qsizetype i = first; i < last; ++i)
            candidateOf.insert(p.items.at(i), qint32(i - first));
        listedOnce = candidateOf.size() == n;
    }
    inS.assign(size_t(n), 0);
    if (p.tree && listedOnce)
    {
        treeNodesKnown = true;
        // The tree's nodes in their own order, each to its candidate; a shape
        // with two nodes sends the lookup through the tree's table, which
        // holds one of them.
        bool fromNodes = bySequence;
        // Each node's index beside its candidate, as the walk meets them: the
        // nodes are not read a second time, in candidate order.
        std::vector<std::pair<qint32, qint32>> indexAndCandidate;
        qint32 highest = -1;
        if (fromNodes)
        {
            const QList<PathTreeNode*>& treeNodes = p.tree->nodes;
            indexAndCandidate.reserve(size_t(std::min(treeNodes.size(), n)));
            for (qsizetype k = 0; k < treeNodes.size(); ++k)
            {
                if (k + 12 < treeNodes.size())
                    if (const Shape* ahead = treeNodes.at(k + 12)->shape)
                        __builtin_prefetch(&ahead->sequenceIndex);
                const PathTreeNode* node = treeNodes.at(k);
                if (node->detached || !node->shape)
                    continue;
                const qint32 c = CandidateOf(node->shape);
                if (c < 0)
                    continue;
                if (records[size_t(c)].treeNode)
                {
                    fromNodes = false;
                    break;
                }
                records[size_t(c)].treeNode = node;
                highest = std::max(highest, node->index);
                indexAndCandidate.emplace_back(node->index, c);
            }
        }
        if (!fromNodes)
        {
            highest = -1;
            indexAndCandidate.clear();
            for (qsizetype c = 0; c < n; ++c)
            {
                const PathTreeNode* node = p.tree->NodeOf(p.items.at(first + c));
                records[size_t(c)].treeNode = node;
                if (node)
                {
                    highest = std::max(highest, node->index);
                    indexAndCandidate.emplace_back(node->index, qint32(c));
                }
            }
        }
        candidateOfNode.assign(size_t(highest + 1), -1);
        for (const auto& [index, c] : indexAndCandidate)
            if (index >= 0)
                candidateOfNode[size_t(index)] = c;
    }

    const quint32 o = p.options;
    scoreless = (o & (ReduceTravel | ByDirection | HideBacklash | ReduceDirChanges)) == 0;
    // A member keeps its candidate in 29 bits.
    indexed = p.indexedScoreSearch && !scoreless && (o & (ReduceTravel | ByDirection)) != 0 &&
              n < (qsizetype(1) << 29);
    BuildBoxes();
    if (indexed)
        BuildIndex();

    if (p.graph)
    {
        // A layer copy that waits for nothing (its lower sub-layer had no
        // entries in this run) is passed at once, or what waits for it would
        // never be released.
        QList<DependencyNode*> passThrough;
        for (DependencyNode* node : p.graph->Ready())
            if (node->kind == DependencyNode::Kind_PassThrough)
                passThrough.append(node);
        QList<DependencyNode*> released;
        for (DependencyNode* node : std::as_const(passThrough))
            p.graph->RemoveNode(node, released);
        while (!released.isEmpty())
        {
            DependencyNode* r = released.takeLast();
            if (r->kind == DependencyNode::Kind_PassThrough)
                p.graph->RemoveNode(r, released);
        }
        // The graph's nodes of the candidates, from the graph's storage in
        // the order the planner made them rather than by key. Each node
        // keeps its candidate as its mark (-1 for none, which also clears the
        // marks of an earlier pass over the graph).
        if (listedOnce)
        {
            p.graph->ForEachNode(
                [&](DependencyNode* node)
                {
                    node->mark = -1;
                    if (node->kind != DependencyNode::Kind_Shape)
                        return;
                    if (const qint32 c = CandidateOfNode(node); c >= 0)
                    {
                        records[size_t(c)].graphNode = node;
                        node->mark = c;
                    }
                });
            graphNodesKnown = true;
            for (size_t i = 0; i < members.size(); ++i)
            {
                if (i + 16 < members.size())
                    __builtin_prefetch(&records[size_t(members[i + 16].candidate)]);
                members[i].graphNode = records[size_t(members[i].candidate)].graphNode;
            }
        }
        // Everything ready at the start goes in at once; the index counts
        // are then summed in one pass instead of one walk up per path.
        countsDeferred = true;
        for (const DependencyNode* node : p.graph->Ready())
        {
            if (node->kind != DependencyNode::Kind_Shape)
                continue;
            const qint32 c = CandidateOfNode(node);
            if (c >= 0)
                Activate(c, true);
        }
        countsDeferred = false;
        CountActive();
    }
}

void OrderPlan::ScoreSearch::CountActive()
{
    // A node's halves come after it in the list.
    for (qsizetype n = qsizetype(nodes.size()) - 1; n >= 0; --n)
    {
        const TreeNode& tn = nodes[size_t(n)];
        qint32 count = 0;
        if (tn.left < 0)
        {
            for (qint32 i = tn.first; i < tn.first + tn.count; ++i)
                count += memberInS[size_t(i)] ? 1 : 0;
        }
        else
            count = links[size_t(tn.left)].active + links[size_t(tn.right)].active;
        links[size_t(n)].active = count;
    }
}

bool OrderPlan::ScoreSearch::InS(const Shape* shape) const
{
    const qint32 c = CandidateOf(shape);
    return c >= 0 ? inS[size_t(c)] != 0 : otherS.contains(shape);
}

bool OrderPlan::ScoreSearch::NodeInS(const PathTreeNode* node) const
{
    const qint32 index = node->index;
    if (index >= 0 && size_t(index) < candidateOfNode.size())
    {
        const qint32 c = candidateOfNode[size_t(index)];
        if (c >= 0 && static_cast<const Shape*>(records[size_t(c)].path) == node->path)
            return inS[size_t(c)] != 0;
    }
    return InS(node->path);
}

void OrderPlan::ScoreSearch::Activate(qint32 c, bool on)
{
    // The index's members are the paths with primitives (which only change
    // once cut), so the shape itself need not be read here.
    if (indexed)
    {
        const CandidateRecord& record = records[size_t(c)];
        if (record.member >= 0)
        {
            ActivateMember(c, record.member, memberLeaf[size_t(record.member)], on);
            return;
        }
    }
    if ((inS[size_t(c)] != 0) == on)
        return;
    inS[size_t(c)] = on ? 1 : 0;
    if (!indexed)
    {
        if (on)
            active.insert(c);
        else
            active.erase(c);
        return;
    }
    if (!records[size_t(c)].path)
        return;
    if (on)
        bare.append(c);
    else
        bare.removeOne(c);
}

void OrderPlan::ScoreSearch::ActivateMember(qint32 c, qint32 member, qint32 leaf, bool on)
{
    // The two flags change together. The member's lies near the others the
    // search reads; the candidate's, by list order, far from them.
    if ((memberInS[size_t(member)] != 0) == on)
        return;
    inS[size_t(c)] = on ? 1 : 0;
    memberInS[size_t(member)] = on ? 1 : 0;
    if (countsDeferred)
        return;
    const qint32 step = on ? 1 : -1;
    for (qint32 n = leaf; n >= 0; n = links[size_t(n)].parent)
        links[size_t(n)].active += step;
}

OrderPlan::ScoreSearch::Evaluation OrderPlan::ScoreSearch::Evaluate(qint32 c, float best,
                                                                    bool rejectEarly) const
{
    Evaluation ev;
    PathShape* s = records[size_t(c)].path;
    if (!s || !inS[size_t(c)])
        return ev;
    const quint32 o = p.options;
    const bool raster = (s->outputFlags & (PathShape::ScanPath | PathShape::OffsetFillPath)) != 0;
    const PathTreeNode* node = TreeNodeOf(c);

    // Inner shapes first: an outline waits while something inside is ready.
    if ((o & InnerToOuter) && !raster && HeldByInner(node))
        return ev;
    ev.eligible = true;

    const qint32 n = qint32(s->PrimCount());
    if (n == 0)
        return ev; // score 0
    const Point2 pos = p.position;

    // Passed over when it cannot beat the best so far.
    if (rejectEarly && o != 0 && CandidateBound(c) > double(best))
    {
        ev.eligible = false;
        return ev;
    }

    Point2 e = VertexAt(s, s->Prim(0).start);
    const qint32 v = s->startVertex;
    const bool userStart = v != -1 && v < qint32(s->VertexCount());
    const bool closedNode = node && node->isClosed;
    if (userStart)
    {
        for (qint32 i = 0; i < n; ++i)
        {
            if (s->Prim(i).start == v)
            {
                e = VertexAt(s, v);
                ev.entryPrim = i;
                ev.reverse = s->direction != 0;
                break;
            }
        }
        if (node && !node->isClosed && s->Prim(n - 1).end == v)
        {
            e = VertexAt(s, v);
            ev.entryPrim = 0;
            ev.reverse = true;
        }
    }

    if (o == 0)
    {
        ev.takeNow = true;
        return ev;
    }

    const bool backlashApplies = (o & HideBacklash) && !raster && closedNode && s->IsClosed();
    float score = 0.0f;
    const Point2 d = e - pos;
    if (o & ReduceTravel)
        score = Weighted(d);
    if (backlashApplies)
    {
        Point2 forward, back;
        Directions(c, ev.entryPrim, forward, back);
        score += BacklashPenalty(d, ev.reverse ? -forward : back);
    }

    if ((o & ReduceTravel) && v == -1)
    {
        if ((o & OptimalEntryPoint) && !raster && closedNode && s->IsClosed())
        {
            // Best entry search over every vertex.
            float local = 1e26f;
            Point2 prev = VertexAt(s, s->Prim(n - 1).start);
            bool cornerFound = false;
            for (qint32 i = 0; i < n; ++i)
            {
                const Point2 vi = VertexAt(s, s->Prim(i).start);
                const Point2 next = VertexAt(s, s->Prim(i).end);
                float t = Weighted(vi - pos);
                bool r = false;
                if ((o & ChooseCorners) && t < local)
                {
                    const Point2 a = Unit(vi - prev);
                    const Point2 b = Unit(next - vi);
                    if (a.Dot(b) < 0.9f)
                        cornerFound = true;
                    else
                        t += (Sign(b.x) == Sign(a.x) && Sign(b.y) == Sign(a.y)) ? 500.0f : 250.0f;
                }
                if (o & ReduceDirChanges)
                    t += p.DirectionBonus(vi, next, k);
                if ((o & HideBacklash) && t < local)
                {
                    if (std::fabs(vi.x - pos.x) < 2.0f || std::fabs(vi.y - pos.y) < 2.0f)
                        t += 50.0f;
                    Point2 forward, back;
                    Directions(c, i, forward, back);
                    const Point2 travel = vi - pos;
                    const float tF = t + BacklashPenalty(travel, back);
                    const float tR = t + BacklashPenalty(travel, -forward);
                    if (tR < tF)
                    {
                        t = tR;
                        r = true;
                    }
                    else
                        t = tF;
                }
                if (t < local)
                {
                    local = t;
                    e = vi;
                    ev.entryPrim = i;
                    ev.reverse = r;
                }
                prev = vi;
            }
            if (!cornerFound && (o & ChooseCorners))
                local -= 500.0f;
            score = local;
        }
        else
        {
            // Fixed entry, or the path run the other way from its end.
            score = Weighted(e - pos);
            if (backlashApplies)
            {
                Point2 forward, back;
                Directions(c, ev.entryPrim, forward, back);
                score += BacklashPenalty(e - pos, back);
            }
            if ((o & (AllowReverse | HideBacklash)) && !raster)
            {
                const Point2 end = VertexAt(s, s->Prim(n - 1).end);
                float t = Weighted(end - pos);
                if ((o & HideBacklash) && closedNode && s->IsClosed())
                {
                    Point2 forward, back;
                    Directions(c, ev.entryPrim, forward, back);
                    t += BacklashPenalty(end - pos, -forward);
                }
                if (t < score)
                {
                    score = t;
                    e = end;
                    ev.entryPrim = 0;
                    ev.reverse = true;
                }
            }
        }
    }

    if ((o & ReduceDirChanges) && !(o & HideBacklash) && !raster && closedNode)
    {
        float bonus = p.DirectionBonus(e, VertexAt(s, s->Prim(ev.entryPrim).end), k);
        if ((o & AllowReverse) && v != -1)
        {
            const Point2 before = VertexAt(s, s->Prim((ev.entryPrim - 1 + n) % n).start);
            const float alternative = p.DirectionBonus(e, before, k);
            if (alternative < bonus)
            {
                bonus = alternative;
                ev.reverse = true;
            }
        }
        score += bonus;
    }
    if (o & ByDirection)
        score += TowardFar(p.Snap(e));
    ev.score = score;
    return ev;
}

bool OrderPlan::ScoreSearch::HeldByInner(const PathTreeNode* node) const
{
    if (!node)
        return false;
    for (const PathTreeNode* child : node->children)
        if (!child->detached && child->path && NodeInS(child))
            return true;
    return false;
}

OrderPlan::ScoreSearch::Evaluation OrderPlan::ScoreSearch::EvaluateMember(qint32 member) const
{
    const Member& m = members[size_t(member)];
    if (!m.simple)
        return Evaluate(m.candidate, kNoScore, false);
    // As Evaluate does for such a path.
    Evaluation ev;
    if (!memberInS[size_t(member)] || (m.holdable && HeldByInner(m.treeNode)))
        return ev;
    ev.eligible = true;
    const quint32 o = p.options;
    Point2 e = m.ends.entry;
    float score = 0.0f;
    if (o & ReduceTravel)
    {
        score = Weighted(e - p.position);
        if ((o & AllowReverse) && !m.raster)
        {
            const float t = Weighted(m.ends.exit - p.position);
            if (t < score)
            {
                score = t;
                e = m.ends.exit;
                ev.reverse = true;
            }
        }
    }
    if (o & ByDirection)
        score += TowardFar(p.Snap(e));
    ev.score = score;
    return ev;
}

bool OrderPlan::ScoreSearch::PlainStep(Choice& choice) const
{
    float best = kNoScore;
    bool found = false;
    // Candidates outside S are never eligible.
    for (qint32 c : active)
    {
        const Evaluation ev = Evaluate(c, best, true);
        if (!ev.eligible)
            continue;
        if (ev.takeNow)
        {
            choice = {c, 0.0f, ev.entryPrim, ev.reverse};
            return true;
        }
        if (ev.score < best)
        {
            best = ev.score;
            choice = {c, ev.score, ev.entryPrim, ev.reverse};
            found = true;
        }
    }
    return found;
}

bool OrderPlan::ScoreSearch::FirstEligibleStep(Choice& choice) const
{
    for (qint32 c : active)
    {
        const Evaluation ev = Evaluate(c, kNoScore, true);
        if (ev.eligible)
        {
            choice = {c, 0.0f, ev.entryPrim, ev.reverse};
            return true;
        }
    }
    return false;
}

void OrderPlan::ScoreSearch::BuildBoxes()
{
    const qint32 n = qint32(records.size());
    // The index takes the boxes as its members; the plain walk reads them
    // by candidate.
    if (!indexed)
    {
        boxes.assign(size_t(n) * 4, 0.0f);
        staticLow.assign(size_t(n), 0.0f);
    }
    if (p.options & HideBacklash)
    {
        backlashLow.assign(size_t(n) * 9, 0.0f);
        dirOffset.assign(size_t(n), -1);
    }
    // Candidates are measured apart, so a big run is spread over threads:
    // each block puts its members where its candidates start, and keeps its
    // entry directions; the blocks are then closed up in order. A path
    // listed twice would be asked by two.
    const size_t parts = listedOnce ? PartsFor(size_t(n)) : 1;
    if (parts <= 1)
    {
        if (indexed)
        {
            qint32 count = 0;
            for (qint32 c = 0; c < n; ++c)
                count += records[size_t(c)].path && records[size_t(c)].path->PrimCount() > 0 ? 1 : 0;
            members.reserve(size_t(count));
        }
        DirectionLists out{dirForward, dirBack};
        Member m{};
        for (qint32 c = 0; c < n; ++c)
            if (BoxCandidate(c, m, out) && indexed)
                members.push_back(m);
        return;
    }
    if (p.tree && !treeNodesKnown)
        p.tree->NodeOfShape(); // made once here, then only read
    struct Block
    {
        size_t begin = 0;
        size_t end = 0;
        size_t members = 0;
        std::vector<Point2> forward, back;
    };
    std::vector<Block> blocks(parts);
    if (indexed)
        members.resize(size_t(n), Member{});
    ThreadFanOut::RunBlocks(parts, size_t(n),
                            [&](size_t part, size_t begin, size_t end)
                            {
                                Block& block = blocks[part];
                                block.begin = begin;
                                block.end = end;
                                DirectionLists out{block.forward, block.back};
                                Member scratch{};
                                for (size_t c = begin; c < end; ++c)
                                {
                                    if (c + 4 < end)
                                        if (const PathShape* ahead = records[c + 4].path)
                                            __builtin_prefetch(ahead->verts.list.constData());
                                    Member& m = indexed ? members[begin + block.members] : scratch;
                                    if (BoxCandidate(qint32(c), m, out))
                                        ++block.members;
                                }
                            });
    size_t placed = 0;
    for (Block& block : blocks)
    {
        if (indexed)
        {
            const auto from = members.begin() + qsizetype(block.begin);
            std::move(from, from + qsizetype(block.members), members.begin() + qsizetype(placed));
            placed += block.members;
        }
        const qint32 base = qint32(dirForward.size());
        if (base > 0)
            for (size_t c = block.begin; c < block.end; ++c)
                if (dirOffset[c] >= 0)
                    dirOffset[c] += base;
        dirForward.insert(dirForward.end(), block.forward.begin(), block.forward.end());
        dirBack.insert(dirBack.end(), block.back.begin(), block.back.end());
        block.forward = {};
        block.back = {};
    }
    if (indexed)
        members.erase(members.begin() + qsizetype(placed), members.end());
}

bool OrderPlan::ScoreSearch::BoxCandidate(qint32 c, Member& m, DirectionLists& out)
{
    PathShape* s = records[size_t(c)].path;
    if (!s || s->PrimCount() == 0)
        return false;
    const quint32 o = p.options;
    const bool cornerSearch = (o & ReduceTravel) && (o & OptimalEntryPoint) && (o & ChooseCorners);
    const bool simpleSettings = (o & (HideBacklash | ReduceDirChanges)) == 0;
    const Point2& md = p.mirroredDirection;
    // Snapping moves a point by at most half a grid cell on each axis.
    const float snapSlack =
        p.gridSize > 0.0f ? 0.5f * p.gridSize * (std::fabs(md.x) + std::fabs(md.y)) : 0.0f;
    const PathTreeNode* node = TreeNodeOf(c);
    const bool raster = (s->outputFlags & (PathShape::ScanPath | PathShape::OffsetFillPath)) != 0;
    const bool simple = indexed && simpleSettings && listedOnce && s->startVertex == -1 &&
                        (!p.tree || treeNodesKnown) &&
                        !((o & OptimalEntryPoint) && !raster && node && node->isClosed);
    const Point2 entry = VertexAt(s, s->Prim(0).start);
    const Point2 exit = VertexAt(s, s->Prim(s->PrimCount() - 1).end);
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
    float x1 = -x0, y1 = -x0;
    if (simple)
    {
        // Its score is that of its first or its last vertex: the box of the
        // two bounds it far closer than the box of all its vertices, which
        // for a large outline holds most of the bed.
        x0 = std::min(entry.x, exit.x);
        y0 = std::min(entry.y, exit.y);
        x1 = std::max(entry.x, exit.x);
        y1 = std::max(entry.y, exit.y);
    }
    else
        for (qsizetype i = 0; i < s->VertexCount(); ++i)
        {
            const PathVertex& vx = s->Vertex(i);
            x0 = std::min(x0, vx.x);
            y0 = std::min(y0, vx.y);
            x1 = std::max(x1, vx.x);
            y1 = std::max(y1, vx.y);
        }
    float low = 0.0f;
    if (o & ByDirection)
    {
        // The direction term is linear: its lowest value on the box is at a corner.
        low = std::numeric_limits<float>::infinity();
        for (const Point2& q : {Point2(x0, y0), Point2(x0, y1), Point2(x1, y0), Point2(x1, y1)})
            low = std::min(low, TowardFar(q));
        low -= snapSlack;
    }
    if (cornerSearch)
    {
        // The corner search takes 500 off when it finds no corner. The
        // first vertex is always tested, so a corner there rules that
        // out; otherwise every vertex that can become the entry got at
        // least 250 first, unless direction bonuses let it in without.
        const Point2 v0 = VertexAt(s, s->Prim(0).start);
        const Point2 a = Unit(v0 - VertexAt(s, s->Prim(s->PrimCount() - 1).start));
        const Point2 b2 = Unit(VertexAt(s, s->Prim(0).end) - v0);
        if (!(a.Dot(b2) < 0.9f))
            low -= (o & ReduceDirChanges) ? 500.0f : 250.0f;
    }
    if (indexed)
    {
        m = Member{};
        m.x0 = x0;
        m.y0 = y0;
        m.x1 = x1;
        m.y1 = y1;
        m.staticLow = low;
        m.candidate = quint32(c);
        m.raster = raster;
        m.simple = simple;
        if (m.simple)
        {
            m.ends.entry = entry;
            m.ends.exit = exit;
            // A node without children never gains any while the pass
            // runs: only a cut child hands its own children up.
            m.holdable = (o & InnerToOuter) && !m.raster && node && !node->children.isEmpty();
        }
        else
        {
            const PathVertex* vertices = s->verts.list.constData();
            m.vertices.first = vertices;
            m.vertices.last = vertices + (s->VertexCount() - 1);
            m.vertices.path = s;
            m.holdable = node != nullptr;
        }
        m.treeNode = node;
    }
    else
    {
        float* b = &boxes[size_t(c) * 4];
        b[0] = x0;
        b[1] = y0;
        b[2] = x1;
        b[3] = y1;
        staticLow[size_t(c)] = low;
    }

    if (!(o & HideBacklash))
        return true;
    const qint32 offset = qint32(out.forward.size());
    dirOffset[size_t(c)] = offset;
    for (qint32 i = 0; i < qint32(s->PrimCount()); ++i)
    {
        Point2 forward, back;
        EntryDirections(s, i, forward, back);
        out.forward.push_back(forward);
        out.back.push_back(back);
    }
    if (!raster && node && node->isClosed && s->IsClosed())
    {
        // Every entry the scoring can choose pairs a vertex with the way
        // the path arrives there or leaves it (reversed).
        float* pen = &backlashLow[size_t(c) * 9];
        std::fill(pen, pen + 9, std::numeric_limits<float>::infinity());
        for (qint32 i = 0; i < qint32(s->PrimCount()); ++i)
        {
            const Point2& forward = out.forward[size_t(offset + i)];
            const Point2& back = out.back[size_t(offset + i)];
            for (const Point2& ref : {back, -forward})
                for (int sx = -1; sx <= 1; ++sx)
                    for (int sy = -1; sy <= 1; ++sy)
                    {
                        const float value = ((sx != 0 && float(sx) != ref.x) ? 1500.0f : 0.0f) +
                                            ((sy != 0 && float(sy) != ref.y) ? 1500.0f : 0.0f);
                        float& slot = pen[(sx + 1) * 3 + (sy + 1)];
                        slot = std::min(slot, value);
                    }
        }
    }
    return true;
}

void OrderPlan::ScoreSearch::BuildIndex()
{
    // BuildBoxes gave the members, in candidate order.
    if (members.empty())
        return;
    const bool backlash = (p.options & HideBacklash) != 0;

    // Median splits on the longer side of the members' centres. Which
    // members a node holds follows from their count alone: the nodes are
    // numbered first, as a build working its list of halves from the back
    // meets them; their boxes and splits follow, the subtrees of a big index
    // side by side.
    constexpr qint32 kLeafSize = 8;
    struct Span
    {
        qint32 begin, end, parent;
        qint32 left = -1, right = -1;
    };
    std::vector<Span> spans;
    spans.push_back({0, qint32(members.size()), -1});
    std::vector<qint32> pending{0};
    while (!pending.empty())
    {
        const qint32 id = pending.back();
        pending.pop_back();
        const Span span = spans[size_t(id)];
        if (span.end - span.begin <= kLeafSize)
            continue;
        const qint32 mid = (span.begin + span.end) / 2;
        const qint32 left = qint32(spans.size());
        spans.push_back({span.begin, mid, id});
        spans.push_back({mid, span.end, id});
        spans[size_t(id)].left = left;
        spans[size_t(id)].right = left + 1;
        pending.push_back(left);
        pending.push_back(left + 1);
    }

    nodes.assign(spans.size(), TreeNode{});
    links.assign(spans.size(), NodeLink{-1, 0});
    if (backlash)
        nodeBacklash.assign(spans.size() * 9, 0.0f);
    memberLeaf.assign(members.size(), -1);
    // The node's box and bounds over its members.
    auto fill = [&](qint32 id)
    {
        const Span& span = spans[size_t(id)];
        TreeNode tn{};
        tn.x0 = tn.y0 = std::numeric_limits<float>::infinity();
        tn.x1 = tn.y1 = -std::numeric_limits<float>::infinity();
        tn.minStatic = std::numeric_limits<float>::infinity();
        for (qint32 i = span.begin; i < span.end; ++i)
        {
            const Member& m = members[size_t(i)];
            tn.x0 = std::min(tn.x0, m.x0);
            tn.y0 = std::min(tn.y0, m.y0);
            tn.x1 = std::max(tn.x1, m.x1);
            tn.y1 = std::max(tn.y1, m.y1);
            tn.minStatic = std::min(tn.minStatic, m.staticLow);
        }
        tn.first = span.begin;
        tn.count = span.end - span.begin;
        tn.left = span.left;
        tn.right = span.right;
        nodes[size_t(id)] = tn;
        links[size_t(id)] = {span.parent, 0};
        if (backlash)
        {
            float* low = &nodeBacklash[size_t(id) * 9];
            std::fill(low, low + 9, std::numeric_limits<float>::infinity());
            for (qint32 i = span.begin; i < span.end; ++i)
                for (int q = 0; q < 9; ++q)
                {
                    const size_t candidate = members[size_t(i)].candidate;
                    low[q] = std::min(low[q], backlashLow[candidate * 9 + size_t(q)]);
                }
        }
    };
    // A leaf takes its members; a node splits them between its halves.
    auto split = [&](qint32 id)
    {
        const Span& span = spans[size_t(id)];
        if (span.left < 0)
        {
            for (qint32 i = span.begin; i < span.end; ++i)
                memberLeaf[size_t(i)] = id;
            return;
        }
        const TreeNode& tn = nodes[size_t(id)];
        const bool alongX = (tn.x1 - tn.x0) >= (tn.y1 - tn.y0);
        const qint32 mid = spans[size_t(span.left)].end;
        auto centre = [alongX](const Member& m) { return alongX ? m.x0 + m.x1 : m.y0 + m.y1; };
        std::nth_element(members.begin() + span.begin, members.begin() + mid, members.begin() + span.end,
                         [&](const Member& a, const Member& b)
                         {
                             const float ca = centre(a), cb = centre(b);
                             return ca < cb || (ca == cb && a.candidate < b.candidate);
                         });
    };
    auto grow = [&](qint32 root)
    {
        std::vector<qint32> stack{root};
        while (!stack.empty())
        {
            const qint32 id = stack.back();
            stack.pop_back();
            fill(id);
            split(id);
            if (spans[size_t(id)].left >= 0)
            {
                stack.push_back(spans[size_t(id)].left);
                stack.push_back(spans[size_t(id)].right);
            }
        }
    };
    const size_t parts = PartsFor(members.size());
    if (parts <= 1)
        grow(0);
    else
    {
        // The top levels here, until each thread has a few subtrees.
        std::vector<qint32> roots{0};
        std::vector<qint32> below;
        while (!roots.empty() && roots.size() < 4 * parts)
        {
            below.clear();
            for (const qint32 id : roots)
            {
                fill(id);
                split(id);
                if (spans[size_t(id)].left >= 0)
                {
                    below.push_back(spans[size_t(id)].left);
                    below.push_back(spans[size_t(id)].right);
                }
            }
            roots.swap(below);
        }
        ThreadFanOut::RunBlocks(parts, roots.size(),
                                [&](size_t, size_t begin, size_t end)
                                {
                                    for (size_t k = begin; k < end; ++k)
                                        grow(roots[k]);
                                });
    }
    memberInS.assign(members.size(), 0);
    for (size_t i = 0; i < members.size(); ++i)
        records[size_t(members[i].candidate)].member = qint32(i);
}

double OrderPlan::ScoreSearch::LowerBound(float x0, float y0, float x1, float y1, float staticPart,
                                          const float* backlashPart) const
{
    const quint32 o = p.options;
    double bound = staticPart;
    if (o & HideBacklash)
    {
        // Where the box lies wholly to one side of the head, every travel to
        // it runs that way on that axis (case 0 below, 1 either, 2 above).
        const Point2& pos = p.position;
        const int sx = pos.x < x0 ? 2 : (pos.x > x1 ? 0 : 1);
        const int sy = pos.y < y0 ? 2 : (pos.y > y1 ? 0 : 1);
        bound += backlashPart[sx * 3 + sy];
    }
    if (o & ReduceTravel)
    {
        const double dx = std::max({double(x0) - p.position.x, 0.0, double(p.position.x) - x1});
        const double dy = std::max({double(y0) - p.position.y, 0.0, double(p.position.y) - y1});
        const double wx = dx * p.weightX, wy = dy * p.weightY;
        bound += std::sqrt(wx * wx + wy * wy);
    }
    // Direction-change bonuses, each at least -2k: one per vertex in the
    // entry search, one for the chosen entry without backlash hiding.
    if (o & ReduceDirChanges)
    {
        if ((o & ReduceTravel) && (o & OptimalEntryPoint))
            bound -= 2.0 * k;
        if (!(o & HideBacklash))
            bound -= 2.0 * k;
    }
    // Room for the rounding of the single-precision score.
    return bound - (0.01 + 1e-5 * std::fabs(bound));
}

bool OrderPlan::ScoreSearch::IndexedStep(Choice& choice)
{
    bool found = false;
    Evaluation winner;
    // Of a candidate, or of the member `member` when that is not -1.
    auto consider = [&](qint32 c, qint32 member)
    {
        const Evaluation ev = member >= 0 ? EvaluateMember(member) : Evaluate(c, kNoScore, false);
        if (!ev.eligible)
            return;
        const bool better =
            found ? (ev.score < winner.score || (ev.score == winner.score && c < choice.candidate))
                  : ev.score < kNoScore;
        if (better)
        {
            winner = ev;
            choice = {c, ev.score, ev.entryPrim, ev.reverse, member};
            found = true;
            // Most often the one cut: what cutting it reads is fetched
            // while the search goes on.
            if (member >= 0 && members[size_t(member)].simple)
            {
                const Member& m = members[size_t(member)];
                if (m.treeNode)
                    __builtin_prefetch(m.treeNode);
                if (m.graphNode)
                    __builtin_prefetch(m.graphNode);
            }
        }
    };

    for (qint32 c : std::as_const(bare))
        consider(c, -1);

    // Nothing whose bound exceeds the best score can beat it.
    auto loses = [&](double bound) { return found && bound > double(winner.score); };

    // Best first within the subtree of one node: nodes and candidates by
    // their lower bounds (a binary heap on storage kept from step to step).
    // Of the two halves of a node the nearer is gone into at once when
    // nothing waiting comes before it.
    const std::greater<QueueEntry> later;
    auto push = [&](const QueueEntry& entry)
    {
        queue.push_back(entry);
        std::push_heap(queue.begin(), queue.end(), later);
    };
    auto searchFrom = [&](QueueEntry top)
    {
        queue.clear();
        bool next = true;
        for (;;)
        {
            if (!next)
            {
                if (queue.empty())
                    break;
                std::pop_heap(queue.begin(), queue.end(), later);
                top = queue.back();
                queue.pop_back();
            }
            next = false;
            // Nothing left can beat the best.
            if (loses(top.bound))
                break;
            if (top.candidate)
            {
                consider(members[size_t(top.id)].candidate, top.id);
                continue;
            }
            const TreeNode& tn = nodes[size_t(top.id)];
            if (tn.left < 0)
            {
                for (qint32 i = tn.first; i < tn.first + tn.count; ++i)
                {
                    if (!memberInS[size_t(i)])
                        continue;
                    const Member& m = members[size_t(i)];
                    const float* pen = nodeBacklash.empty() ? nullptr : &backlashLow[size_t(m.candidate) * 9];
                    const double bound = LowerBound(m.x0, m.y0, m.x1, m.y1, m.staticLow, pen);
                    // One that cannot beat the best would never be taken
                    // from the queue: neither queued nor fetched.
                    if (loses(bound))
                        continue;
                    push({bound, i, true});
                    // What scoring it reads away from the member is fetched
                    // while the search goes on.
                    if (m.holdable)
                        __builtin_prefetch(m.treeNode);
                    if (m.simple)
                        continue;
                    __builtin_prefetch(&records[size_t(m.candidate)]);
                    __builtin_prefetch(&inS[size_t(m.candidate)]);
                    __builtin_prefetch(&m.vertices.path->prims);
                    __builtin_prefetch(&m.vertices.path->outputFlags);
                    __builtin_prefetch(m.vertices.first);
                    __builtin_prefetch(m.vertices.last);
                }
                continue;
            }
            QueueEntry halves[2];
            int count = 0;
            for (qint32 child : {tn.left, tn.right})
                if (links[size_t(child)].active > 0)
                {
                    const double bound = NodeBound(child);
                    if (!loses(bound))
                        halves[count++] = {bound, child, false};
                }
            if (count == 2 && halves[1].bound < halves[0].bound)
                std::swap(halves[0], halves[1]);
            if (count == 2)
                push(halves[1]);
            if (count > 0)
            {
                if (queue.empty() || !(queue.front().bound < halves[0].bound))
                {
                    top = halves[0];
                    next = true;
                }
                else
                    push(halves[0]);
            }
        }
    };

    // The search starts at the index node of the path cut last, where the
    // head now is, and widens from there: each step up, the other half of
    // the node above is searched unless its bound already loses. Any order
    // finds the same candidate, as every one whose bound does not lose is
    // scored; starting near the head finds a good score early, so that the
    // far halves are passed over on their bound alone.
    if (nodes.empty() || links[0].active == 0)
        return found;
    // The nearest node above it with candidates left, at worst the root.
    qint32 start = startNode >= 0 ? startNode : 0;
    while (links[size_t(start)].active == 0)
        start = links[size_t(start)].parent;
    searchFrom({NodeBound(start), start, false});
    for (qint32 child = start, parent = links[size_t(start)].parent; parent >= 0;
         child = parent, parent = links[size_t(parent)].parent)
    {
        const TreeNode& tn = nodes[size_t(parent)];
        const qint32 other = tn.left == child ? tn.right : tn.left;
        if (links[size_t(other)].active == 0)
            continue;
        const double bound = NodeBound(other);
        if (!loses(bound))
            searchFrom({bound, other, false});
    }
    return found;
}

void OrderPlan::ScoreSearch::Run()
{
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer progressTimer;
    progressTimer.start();
    qint32 nextKey = qint32(first);
    qint32 lastCut = -1; // a simple member cut last: the direction is taken from it at the end
    qsizetype remaining = last - first;
    const quint32 o = p.options;

    while (remaining != 0)
    {
        if (p.progress)
        {
            // The clock only every so many steps: reading it is not free
            // next to a step.
            if ((remaining & 63) == 0 && progressTimer.elapsed() > 250)
            {
                const float done = float(last - remaining) / float(p.items.size());
                p.progress->SetValue(p.progressBase + int(done * float(p.progressSpan)));
                progressTimer.restart();
            }
            if (p.progress->WasCancelled())
                break;
        }

        Choice choice;
        bool chosen = false;
        if (scoreless || o == 0)
            chosen = FirstEligibleStep(choice);
        else if (indexed)
            chosen = IndexedStep(choice);
        else
            chosen = PlainStep(choice);
        if (!chosen)
        {
            qDebug() << "Nothing removed - this is bad (broken dependency graph)";
            break;
        }

        // A simple member found by the index is taken out through its member
        // alone; other candidates through their record.
        const Member* simple = choice.member >= 0 && members[size_t(choice.member)].simple
                                   ? &members[size_t(choice.member)]
                                   : nullptr;
        PathShape* s = nullptr;
        const PathTreeNode* node = nullptr;
        DependencyNode* graphNode = nullptr;
        const qint32 leaf = choice.member >= 0 ? memberLeaf[size_t(choice.member)] : -1;
        if (simple)
        {
            node = simple->treeNode;
            graphNode = simple->graphNode;
            // Only a lookup by key reads the path.
            if (!graphNodesKnown || !treeNodesKnown)
                s = records[size_t(choice.candidate)].path;
        }
        else
        {
            const CandidateRecord& record = records[size_t(choice.candidate)];
            s = record.path;
            graphNode = record.graphNode;
            // What taking the shape out reads, fetched together rather than
            // one after another.
            if (record.graphNode)
                __builtin_prefetch(record.graphNode);
            if (record.treeNode)
                __builtin_prefetch(record.treeNode);
            if (choice.entryPrim > 0)
                s->RotatePrims(choice.entryPrim);
            if (choice.reverse)
                s->Reverse();
            node = TreeNodeOf(choice.candidate);
        }
        if (indexed)
            startNode = leaf;
        if ((o & ReduceDirChanges) && node && node->path)
        {
            const Rect2& b = node->path->GetBounds();
            k = std::min(2.0f * std::max(b.width, b.height), 200.0f);
        }
        // Its parent no longer waits for it (the nodes leave the list once
        // the pass ends).
        if ((o & InnerToOuter) && p.tree)
        {
            if (treeNodesKnown)
                p.tree->DetachNode(const_cast<PathTreeNode*>(node));
            else
                p.tree->DetachShape(s);
        }
        if (simple)
        {
            // Where the path, run the chosen way, ends. Without direction
            // bonuses nothing reads the direction before the pass ends.
            p.position = choice.reverse ? simple->ends.entry : simple->ends.exit;
            lastCut = choice.candidate;
        }
        else if (s->PrimCount() > 0)
        {
            const PathPrim& lastPrim = s->Prim(s->PrimCount() - 1);
            p.position = VertexAt(s, lastPrim.end);
            p.lastDirection = Unit(p.position - VertexAt(s, lastPrim.start));
            lastCut = -1;
        }
        if (!simple)
            s->sortKey = nextKey;
        records[size_t(choice.candidate)].placedAs = nextKey * 2 + (simple && choice.reverse ? 1 : 0);
        ++nextKey;
        if (simple)
            ActivateMember(choice.candidate, choice.member, leaf, false);
        else
            Activate(choice.candidate, false);

        if (p.graph)
        {
            QList<DependencyNode*> released;
            if (graphNodesKnown)
                p.graph->RemoveNode(graphNode, released);
            else
                p.graph->Remove(s, released);
            while (!released.isEmpty())
            {
                DependencyNode* r = released.takeLast();
                if (r->kind == DependencyNode::Kind_PassThrough)
                {
                    p.graph->RemoveNode(r, released);
                    continue;
                }
                const Shape* key = static_cast<const Shape*>(r->key);
                const qint32 c = CandidateOfNode(r);
                if (c >= 0)
                {
                    if (records[size_t(c)].placedAs < 0)
                        Activate(c, true);
                }
                else
                    otherS.insert(key);
            }
        }
        --remaining;
    }
    ApplyDeferred();
    if (lastCut >= 0)
    {
        const PathShape* s = records[size_t(lastCut)].path;
        const PathPrim& lastPrim = s->Prim(s->PrimCount() - 1);
        p.lastDirection = Unit(p.position - VertexAt(s, lastPrim.start));
    }
    qDebug().noquote() << "Optimize by score:" << QStringLiteral("%1ms").arg(timer.elapsed());
}

void OrderPlan::ScoreSearch::ApplyDeferred()
{
    for (size_t c = 0; c < records.size(); ++c)
    {
        const qint32 as = records[c].placedAs;
        const qint32 m = records[c].member;
        if (as < 0 || m < 0 || !members[size_t(m)].simple)
            continue;
        PathShape* s = records[c].path;
        if (as & 1)
            s->Reverse();
        s->sortKey = as >> 1;
    }
}

void OrderPlan::OptimizeByScore(qsizetype first, qsizetype last)
{
    if (first >= last)
        return;
    ScoreSearch search(*this, first, last);
    search.Run();
    if (tree)
        tree->PurgeDetached();
}
