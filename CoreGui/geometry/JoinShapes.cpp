#include "CoreGui/geometry/JoinShapes.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/geometry/DuplicateSearch.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
constexpr float DuplicateTolerance = 0.025f;
constexpr float SelfCloseTolerance = 0.0025f;

// One free end of an open path, world coordinates: the end point and the
// point the path comes from there (a curve's handle, a line's other end).
struct PathEnd
{
    Point2 point;
    Point2 reference;
};

PathShape* JoinablePath(Shape* shape)
{
    if (!shape || shape->GetType() != ShapeType_Path)
        return nullptr;
    auto* path = static_cast<PathShape*>(shape);
    return path->PrimCount() > 0 ? path : nullptr;
}

// The path's two free ends, its end first; false for one closed chain.
bool FreeEnds(PathShape* path, PathEnd ends[2])
{
    qint32 first = 0;
    qint32 previous = 0;
    if (!path->FindFirstContourBreak(first, previous))
        return false;
    const XForm world = path->GetWorldTransform();
    const PathPrim& last = path->Prim(previous);
    const PathVertex& endVertex = path->Vertex(last.end);
    ends[0].point = world.Map(endVertex.Pos());
    ends[0].reference = world.Map(last.IsBezier() ? endVertex.InHandle() : path->Vertex(last.start).Pos());
    const PathPrim& head = path->Prim(first);
    const PathVertex& startVertex = path->Vertex(head.start);
    ends[1].point = world.Map(startVertex.Pos());
    ends[1].reference = world.Map(head.IsBezier() ? startVertex.OutHandle() : path->Vertex(head.end).Pos());
    return true;
}

PathVertex Swapped(PathVertex v)
{
    std::swap(v.outX, v.inX);
    std::swap(v.outY, v.inY);
    return v;
}

PathVertex Mapped(const PathVertex& v, const XForm& m)
{
    return PathVertex(m.Map(v.Pos()), m.Map(v.OutHandle()), m.Map(v.InHandle()), v.smooth);
}

bool SameBits(const Point2& a, const Point2& b)
{
    return std::bit_cast<quint32>(a.x) == std::bit_cast<quint32>(b.x) &&
           std::bit_cast<quint32>(a.y) == std::bit_cast<quint32>(b.y);
}

// One open chain by index (a single break, the one before its first
// primitive) with no NaN: the shape the chain below can take whole.
bool IsOneOpenChain(const PathShape* path)
{
    const qsizetype n = path->PrimCount();
    if (n < 1)
        return false;
    qsizetype breaks = 0;
    for (qsizetype k = 0; k < n; ++k)
    {
        const PathPrim& p = path->Prim(k);
        if (p.start != path->Prim((k + n - 1) % n).end)
            ++breaks;
        // NaN equals nothing, so the vertex compares unequal to itself.
        if (path->Vertex(p.start) != path->Vertex(p.start) || path->Vertex(p.end) != path->Vertex(p.end))
            return false;
    }
    return breaks == 1;
}

// Which free ends JoinEnds joins; startA and endA are world points. False
// when no pair is near enough. b must have primitives.
bool ChooseEnds(const Point2& startA, const Point2& endA, PathShape* b, float joinTolerance, bool& aEnd,
                bool& bEnd, qint32& firstB, qint32& prevB)
{
    if (!b->FindFirstContourBreak(firstB, prevB))
        return false;
    const XForm wb = b->GetWorldTransform();
    const Point2 startB = wb.Map(b->Vertex(b->Prim(firstB).start).Pos());
    const Point2 endB = wb.Map(b->Vertex(b->Prim(prevB).end).Pos());
    return PathShape::NearestEndPair(startA, endA, startB, endB, joinTolerance, aEnd, bEnd);
}

// JoinEnds without its test of the two boxes. The caller has found ends
// within the tolerance already, and that test (a margin of 1e-6 beyond the
// far edge of a box, which rounding may leave a unit in the last place short
// of the end point) refused some of them.
PathShape* JoinNearestEnds(PathShape* a, PathShape* b, float joinTolerance, float closeTolerance)
{
    qint32 firstA = 0, prevA = 0, firstB = 0, prevB = 0;
    if (!b || a == b || a->PrimCount() == 0 || b->PrimCount() == 0 ||
        !a->FindFirstContourBreak(firstA, prevA))
        return nullptr;
    const XForm wa = a->GetWorldTransform();
    const Point2 startA = wa.Map(a->Vertex(a->Prim(firstA).start).Pos());
    const Point2 endA = wa.Map(a->Vertex(a->Prim(prevA).end).Pos());
    bool aEnd = false;
    bool bEnd = false;
    if (!ChooseEnds(startA, endA, b, joinTolerance, aEnd, bEnd, firstB, prevB))
        return nullptr;
    return a->JoinPaths(b, aEnd ? prevA : firstA, aEnd, bEnd ? prevB : firstB, bEnd, closeTolerance);
}

// The free ends of open paths, by square cells of a side a little over
// twice the reach of a query, so that one looks at four cells at most
// however the ends lie (a grid over the drawing's box puts a long chain's
// many ends into few cells). Only the cells that hold an end are kept; two
// cells that hash alike only add candidates, which the distance test drops.
class EndIndex
{
public:
    EndIndex(float reach, qsizetype paths)
        : m_reach(double(reach)), m_side(std::max(2.5 * double(reach), 1e-6))
    {
        m_cells.reserve(size_t(2 * paths));
    }

    void Insert(Shape* shape)
    {
        Point2 ends[2];
        if (!EndsOf(shape, ends))
            return;
        for (const Point2& end : ends)
            m_cells[Key(Cell(end.x), Cell(end.y))].push_back(shape);
    }
    void Remove(Shape* shape)
    {
        Point2 ends[2];
        if (!EndsOf(shape, ends))
            return;
        for (const Point2& end : ends)
        {
            const auto cell = m_cells.find(Key(Cell(end.x), Cell(end.y)));
            if (cell == m_cells.end())
                continue;
            std::vector<Shape*>& shapes = cell->second;
            const auto at = std::find(shapes.begin(), shapes.end(), shape);
            if (at == shapes.end())
                continue;
            *at = shapes.back();
            shapes.pop_back();
            if (shapes.empty())
                m_cells.erase(cell);
        }
    }
    // Every shape with an end within the reach of the point, and some more.
    void Query(const Point2& point, QSet<Shape*>& found) const
    {
        found.clear();
        const qint64 x0 = Cell(double(point.x) - m_reach);
        const qint64 x1 = Cell(double(point.x) + m_reach);
        const qint64 y0 = Cell(double(point.y) - m_reach);
        const qint64 y1 = Cell(double(point.y) + m_reach);
        for (qint64 x = x0; x <= x1; ++x)
            for (qint64 y = y0; y <= y1; ++y)
            {
                const auto cell = m_cells.find(Key(x, y));
                if (cell != m_cells.end())
                    for (Shape* shape : cell->second)
                        found.insert(shape);
            }
    }

private:
    // A path's free ends, those about its first break.
    static bool EndsOf(Shape* shape, Point2 ends[2])
    {
        PathShape* path = JoinablePath(shape);
        qint32 first = 0;
        qint32 previous = 0;
        if (!path || !path->FindFirstContourBreak(first, previous))
            return false;
        const XForm world = path->GetWorldTransform();
        ends[0] = world.Map(path->Vertex(path->Prim(first).start).Pos());
        ends[1] = world.Map(path->Vertex(path->Prim(previous).end).Pos());
        return true;
    }
    qint64 Cell(double v) const
    {
        // NaN and the far reaches of float go to the outermost cells.
        const double c = std::floor(v / m_side);
        return c >= -1e15 && c <= 1e15 ? qint64(c) : (c > 0 ? qint64(1e15) : qint64(-1e15));
    }
    static quint64 Key(qint64 x, qint64 y) { return quint64(x) * 0x9e3779b97f4a7c15ull ^ quint64(y); }

    double m_reach;
    double m_side;
    std::unordered_map<quint64, std::vector<Shape*>> m_cells;
};

// A chain that grows by joins one path after another. JoinEnds copies the
// whole chain at each join; here the chain's vertices are kept in a deque,
// in the direction the chain had when it was taken (flipped when a join
// reverses it), and the path is built once when the growth stops. Each
// join gives what JoinEnds would give on the path built so far: where that
// cannot be shown cheaply (another path shape, a handle change on a vertex
// that an equal one shares) the path is built and
// joined as JoinEnds joins.
class GrowingChain
{
public:
    explicit GrowingChain(PathShape* joined) : m_head(joined) {}
    ~GrowingChain() { delete m_head; }
    GrowingChain(const GrowingChain&) = delete;
    GrowingChain& operator=(const GrowingChain&) = delete;

    // The fields of the chain's path (layer, transform); its lists are
    // current only when nothing is held in the deque.
    PathShape* Head() const { return m_head; }
    bool Ends(PathEnd ends[2]);
    bool Join(PathShape* other, float joinTolerance, float closeTolerance);
    bool IsClosed() const { return m_lazy ? m_closed : m_head->IsClosed(); }
    // The chain's path; the caller owns it.
    PathShape* Take()
    {
        Build();
        return std::exchange(m_head, nullptr);
    }

private:
    enum class Outcome
    {
        Joined,
        NoJoin,
        Build,
    };
    Outcome JoinHeld(PathShape* other, float joinTolerance, float closeTolerance);
    void Hold();
    void Build();
    qsizetype PrimCount() const { return qsizetype(m_types.size()); }
    // Vertex j and primitive j in the chain's present direction.
    PathVertex At(qsizetype j) const
    {
        return m_flipped ? Swapped(m_verts[size_t(PrimCount() - j)]) : m_verts[size_t(j)];
    }
    qint32 TypeAt(qsizetype j) const
    {
        return m_flipped ? m_types[size_t(PrimCount() - 1 - j)] : m_types[size_t(j)];
    }
    void Count(const PathVertex& v, int delta)
    {
        if (!m_counting)
            return;
        const auto found = m_counts.try_emplace(v, 0).first;
        found->second += delta;
        if (found->second == 0)
            m_counts.erase(found);
    }

    PathShape* m_head;
    bool m_lazy = false;
    bool m_flipped = false;
    bool m_closed = false;
    std::deque<PathVertex> m_verts; // m_types[k] runs from m_verts[k] to m_verts[k + 1]
    std::deque<qint32> m_types;
    // How often each vertex value occurs in the deque; kept from the first
    // join that changes a handle on (lines never do).
    std::unordered_map<PathVertex, int, PathVertexValueHash> m_counts;
    bool m_counting = false;
};

bool GrowingChain::Ends(PathEnd ends[2])
{
    if (!m_lazy)
        return FreeEnds(m_head, ends);
    if (m_closed)
        return false;
    const XForm world = m_head->GetWorldTransform();
    const qsizetype n = PrimCount();
    const PathVertex last = At(n);
    ends[0].point = world.Map(last.Pos());
    ends[0].reference = world.Map(TypeAt(n - 1) == PrimType_Bezier ? last.InHandle() : At(n - 1).Pos());
    const PathVertex first = At(0);
    ends[1].point = world.Map(first.Pos());
    ends[1].reference = world.Map(TypeAt(0) == PrimType_Bezier ? first.OutHandle() : At(1).Pos());
    return true;
}

bool GrowingChain::Join(PathShape* other, float joinTolerance, float closeTolerance)
{
    if (!m_lazy && other && IsOneOpenChain(other) && m_head->startVertex < 0 && IsOneOpenChain(m_head))
        Hold();
    if (m_lazy)
    {
        const Outcome outcome = JoinHeld(other, joinTolerance, closeTolerance);
        if (outcome != Outcome::Build)
            return outcome == Outcome::Joined;
        Build();
    }
    PathShape* joined = JoinNearestEnds(m_head, other, joinTolerance, closeTolerance);
    if (!joined)
        return false;
    delete m_head;
    m_head = joined;
    return true;
}

void GrowingChain::Hold()
{
    qint32 first = 0;
    qint32 previous = 0;
    if (!m_head->FindFirstContourBreak(first, previous))
        return;
    const qsizetype n = m_head->PrimCount();
    m_verts.clear();
    m_types.clear();
    m_counts.clear();
    for (qsizetype k = 0; k < n; ++k)
    {
        const PathPrim& p = m_head->Prim((first + k) % n);
        if (k == 0)
            m_verts.push_back(m_head->Vertex(p.start));
        m_verts.push_back(m_head->Vertex(p.end));
        m_types.push_back(p.type);
    }
    m_counting = false;
    m_flipped = false;
    m_closed = false;
    m_lazy = true;
}

GrowingChain::Outcome GrowingChain::JoinHeld(PathShape* other, float joinTolerance, float closeTolerance)
{
    if (!other || other == m_head || other->PrimCount() == 0 || m_closed)
        return Outcome::NoJoin;
    if (!IsOneOpenChain(other))
        return Outcome::Build;
    const XForm wa = m_head->GetWorldTransform();
    const XForm wb = other->GetWorldTransform();
    const qsizetype n = PrimCount();
    bool aEnd = false;
    bool bEnd = false;
    qint32 firstB = 0;
    qint32 prevB = 0;
    if (!ChooseEnds(wa.Map(At(0).Pos()), wa.Map(At(n).Pos()), other, joinTolerance, aEnd, bEnd, firstB,
                    prevB))
        return Outcome::NoJoin;

    // The other path's vertices in the order they follow the chain.
    const qsizetype m = other->PrimCount();
    std::vector<PathVertex> added;
    std::vector<qint32> addedTypes;
    added.reserve(size_t(m + 1));
    addedTypes.reserve(size_t(m));
    for (qsizetype k = 0; k < m; ++k)
    {
        if (!bEnd)
        {
            const PathPrim& p = other->Prim((firstB + k) % m);
            if (k == 0)
                added.push_back(Mapped(other->Vertex(p.start), wb));
            added.push_back(Mapped(other->Vertex(p.end), wb));
            addedTypes.push_back(p.type);
        }
        else
        {
            const PathPrim& p = other->Prim((prevB - k + m) % m);
            if (k == 0)
                added.push_back(Swapped(Mapped(other->Vertex(p.end), wb)));
            added.push_back(Swapped(Mapped(other->Vertex(p.start), wb)));
            addedTypes.push_back(p.type);
        }
    }

    // A join at the chain's start runs the chain the other way first.
    const bool flipped = m_flipped != !aEnd;
    const size_t endSlot = flipped ? 0 : size_t(n);
    const size_t startSlot = flipped ? size_t(n) : 0;
    const PathVertex joinVertex = flipped ? Swapped(m_verts[endSlot]) : m_verts[endSlot];
    const Point2 outHandle = added.front().OutHandle();
    // The chain's end takes the other's first out-handle; a vertex equal to
    // it elsewhere is one vertex in the path JoinEnds keeps, and would change
    // with it.
    const bool handleChanges = !SameBits(joinVertex.OutHandle(), outHandle);
    if (handleChanges && !m_counting)
    {
        m_counting = true;
        m_counts.reserve(m_verts.size());
        for (const PathVertex& v : m_verts)
            Count(v, 1);
    }
    if (handleChanges && m_counts.at(m_verts[endSlot]) > 1)
        return Outcome::Build;
    const PathVertex startVertex = flipped ? Swapped(m_verts[startSlot]) : m_verts[startSlot];
    const PathVertex& lastAdded = added.back();
    const bool closes = (startVertex.Pos() - lastAdded.Pos()).Length() <= closeTolerance;
    if (closes && !SameBits(startVertex.InHandle(), lastAdded.InHandle()))
        return Outcome::Build;

    m_flipped = flipped;
    if (handleChanges)
    {
        PathVertex& stored = m_verts[endSlot];
        Count(stored, -1);
        if (flipped)
            stored.SetInHandle(outHandle);
        else
            stored.SetOutHandle(outHandle);
        Count(stored, 1);
    }
    for (size_t k = 1; k < added.size(); ++k)
    {
        const PathVertex& v = added[k];
        if (flipped)
        {
            m_verts.push_front(Swapped(v));
            m_types.push_front(addedTypes[k - 1]);
        }
        else
        {
            m_verts.push_back(v);
            m_types.push_back(addedTypes[k - 1]);
        }
        Count(flipped ? Swapped(v) : v, 1);
    }
    m_closed = closes;
    return Outcome::Joined;
}

void GrowingChain::Build()
{
    if (!m_lazy)
        return;
    const qsizetype n = PrimCount();
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    verts.reserve(n + 1);
    prims.reserve(n);
    for (qsizetype j = 0; j <= n; ++j)
        verts.append(At(j));
    for (qsizetype j = 0; j < n; ++j)
        prims.append(PathPrim(TypeAt(j), qint32(j), qint32(j + 1)));
    if (m_closed)
    {
        // The end vertex gives way to the start, as JoinEnds closes a chain.
        prims.last().end = 0;
        verts.removeLast();
    }
    auto* built = static_cast<PathShape*>(m_head->Clone(nullptr));
    built->BakeTransform(0);
    built->verts.Assign(verts);
    built->prims.Assign(prims);
    built->verts.DetachFromPool();
    built->prims.DetachFromPool();
    built->Compact();
    built->InvalidateGeometry();
    delete m_head;
    m_head = built;
    m_lazy = false;
    m_closed = false;
    m_verts.clear();
    m_types.clear();
    m_counts.clear();
    m_counting = false;
}
} // namespace

JoinShapes::JoinShapes() = default;

JoinShapes::~JoinShapes()
{
    DiscardNewShapes();
}

void JoinShapes::TakeNew(Shape* shape)
{
    m_newAt.insert(shape, m_newShapes.size());
    m_newShapes.append(shape);
}

bool JoinShapes::ReleaseNew(Shape* shape)
{
    const auto found = m_newAt.constFind(shape);
    if (found == m_newAt.cend())
        return false;
    // Left as a gap: closing it would move every later path.
    m_newShapes[found.value()] = nullptr;
    m_newAt.erase(found);
    return true;
}

QList<Shape*> JoinShapes::NewShapes() const
{
    QList<Shape*> made;
    made.reserve(m_newAt.size());
    for (Shape* shape : m_newShapes)
        if (shape)
            made.append(shape);
    return made;
}

void JoinShapes::DiscardNewShapes()
{
    const QList<Shape*> made = NewShapes();
    m_newShapes.clear();
    m_newAt.clear();
    qDeleteAll(made);
}

bool JoinShapes::JoinList(const QList<Shape*>& list, int progressBase, QList<Shape*>& out)
{
    // A hair over the tolerance, so that rounding at a cell's edge never
    // hides an end that the distance test would take.
    const float reach = tolerance + std::max(std::fabs(tolerance) * 1e-5f, 1e-6f);
    EndIndex grid(reach, list.size());
    out = list;
    QList<bool> closed(list.size(), false);
    QHash<Shape*, qsizetype> indexOf;
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        Shape* shape = list.at(i);
        if (!shape)
            continue;
        closed[i] = shape->IsClosed();
        if (!indexOf.contains(shape))
        {
            indexOf.insert(shape, i);
            grid.Insert(shape);
        }
    }
    QElapsedTimer timer;
    timer.start();
    qint64 lastUpdate = 0;
    struct Candidate
    {
        qsizetype index;
        PathShape* path;
        PathEnd ends[2];
    };
    std::vector<Candidate> candidates;
    QSet<Shape*> found;
    // The chain growing at out[i] after its first join; its path goes into
    // the list and the grid when it stops.
    std::unique_ptr<GrowingChain> chain;

    qsizetype i = 0;
    auto finishChain = [&]()
    {
        if (!chain)
            return;
        PathShape* made = chain->Take();
        chain.reset();
        TakeNew(made);
        out[i] = made;
        indexOf.insert(made, i);
        closed[i] = made->IsClosed();
        grid.Insert(made);
    };
    auto release = [&](PathShape* gone)
    {
        if (ReleaseNew(gone))
        {
            delete gone;
        }
        else if (!m_consumedSet.contains(gone))
        {
            m_consumedSet.insert(gone);
            m_consumed.append(gone);
        }
    };
    while (i < out.size())
    {
        PathShape* s = chain ? chain->Head() : closed.at(i) ? nullptr : JoinablePath(out.at(i));
        if (!s)
        {
            ++i;
            continue;
        }
        if (m_progress && (progressInterval < 0 || timer.elapsed() - lastUpdate > progressInterval))
        {
            lastUpdate = timer.elapsed();
            m_progress->SetValue(progressBase + int(i));
            if (m_progress->WasCancelled())
                return false;
        }
        PathEnd ends[2];
        if (!(chain ? chain->Ends(ends) : FreeEnds(s, ends)))
        {
            finishChain();
            ++i;
            continue;
        }
        float bestDistance = tolerance;
        float bestScore = 1e23f;
        PathShape* best = nullptr;
        const LayerRecord* layer = s->GetCutSettingRecord();
        for (const PathEnd& end : ends)
        {
            grid.Query(end.point, found);
            // Only a path with an end within the tolerance can be chosen;
            // those go in list order, so that a full tie goes the same way
            // every time.
            candidates.clear();
            for (Shape* shape : std::as_const(found))
            {
                PathShape* c = JoinablePath(shape);
                if (!c || c == s)
                    continue;
                Candidate k{-1, c, {}};
                if (!FreeEnds(c, k.ends))
                    continue;
                if (!((end.point - k.ends[0].point).Length() <= tolerance ||
                      (end.point - k.ends[1].point).Length() <= tolerance))
                    continue;
                if (c->GetCutSettingRecord() != layer)
                    continue;
                k.index = indexOf.value(shape, -1);
                candidates.push_back(k);
            }
            found.clear();
            std::sort(candidates.begin(), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.index < b.index; });
            const Point2 leaving = (end.point - end.reference).Normalized();
            for (const Candidate& k : candidates)
            {
                PathShape* c = k.path;
                for (const PathEnd& o : k.ends)
                {
                    const float d = (end.point - o.point).Length();
                    if (d > bestDistance)
                        continue;
                    // 0 for a straight continuation, 2 for a reversal.
                    const float score = 1.0f - leaving.Dot((o.reference - o.point).Normalized());
                    if (d < bestDistance || score < bestScore)
                    {
                        best = c;
                        bestDistance = d;
                        bestScore = score;
                    }
                }
            }
        }
        if (!best)
        {
            finishChain();
            ++i;
            continue;
        }
        const qsizetype bestIndex = indexOf.value(best, -1);
        if (chain)
        {
            if (!chain->Join(best, bestDistance, SelfCloseTolerance))
            {
                finishChain();
                ++i;
                continue;
            }
            grid.Remove(best);
            if (bestIndex >= 0)
                out[bestIndex] = nullptr;
            indexOf.remove(best);
            release(best);
            if (chain->IsClosed())
                finishChain();
            continue;
        }
        PathShape* joined = JoinNearestEnds(s, best, bestDistance, SelfCloseTolerance);
        if (!joined)
        {
            ++i;
            continue;
        }

        grid.Remove(s);
        grid.Remove(best);
        out[i] = nullptr;
        if (bestIndex >= 0)
            out[bestIndex] = nullptr;
        indexOf.remove(s);
        indexOf.remove(best);
        release(s);
        release(best);
        chain = std::make_unique<GrowingChain>(joined);
        if (joined->IsClosed())
            finishChain();
        // The chain grows from here until nothing more meets it.
    }
    return true;
}

void JoinShapes::CloseEnds(QList<Shape*>& finalOutput)
{
    for (Shape*& entry : finalOutput)
    {
        PathShape* path = JoinablePath(entry);
        if (!path)
            continue;
        if (!applyToDocument || m_newAt.contains(path))
        {
            path->CloseOpenEnds(tolerance, true);
            continue;
        }
        if (path->IsClosed())
            continue;
        // A document path is not edited outside an undo step: a closed copy
        // takes its place.
        auto* copy = static_cast<PathShape*>(path->Clone(nullptr));
        if (!copy->CloseOpenEnds(tolerance, true))
        {
            delete copy;
            continue;
        }
        TakeNew(copy);
        if (!m_consumedSet.contains(path))
        {
            m_consumedSet.insert(path);
            m_consumed.append(path);
        }
        entry = copy;
    }
}

bool JoinShapes::Run()
{
    QList<Shape*> leaves;
    AppendShapesUngrouped(leaves, input);
    leaves.removeAll(nullptr);
    QList<Shape*> duplicates;
    QList<Shape*> sources;
    FindDuplicateShapes(leaves, duplicates, DuplicateTolerance, &sources);

    ArrayShape* commonArray = nullptr;
    if (applyToDocument)
    {
        for (Shape* leaf : std::as_const(leaves))
        {
            if (!leaf->ownerArray)
                continue;
            if (commonArray && commonArray != leaf->ownerArray)
            {
                commonArray = nullptr;
                break;
            }
            commonArray = leaf->ownerArray;
        }
    }

    m_progress = progress;
    if (!m_progress && showProgress)
    {
        m_ownProgress = MakeOperationProgress(QCoreApplication::translate("JoinShapes", "Join Lines"),
                                              int(leaves.size()), 100, true);
        m_progress = m_ownProgress.get();
    }
    DiscardNewShapes();
    m_consumed.clear();
    m_consumedSet.clear();

    auto cancel = [this]()
    {
        m_ownProgress.reset();
        m_progress = nullptr;
        DiscardNewShapes();
        m_consumed.clear();
        m_consumedSet.clear();
        return false;
    };

    QList<Shape*> finalList;
    if (duplicates.isEmpty())
    {
        finalList = leaves;
    }
    else
    {
        // A copy is never joined onto the shape it copies: the copies go in
        // batches of distinct originals first.
        QSet<Shape*> handled;
        QSet<Shape*> usedSources;
        QList<bool> taken(duplicates.size(), false);
        int base = 0;
        QList<Shape*> out;
        while (true)
        {
            usedSources.clear();
            QList<Shape*> batch;
            for (qsizetype k = 0; k < duplicates.size(); ++k)
            {
                if (taken.at(k) || usedSources.contains(sources.at(k)))
                    continue;
                taken[k] = true;
                handled.insert(duplicates.at(k));
                usedSources.insert(sources.at(k));
                batch.append(duplicates.at(k));
            }
            if (batch.isEmpty())
                break;
            if (!JoinList(batch, base, out))
                return cancel();
            for (Shape* shape : std::as_const(out))
                if (shape)
                    finalList.append(shape);
            base += int(batch.size());
            if (base >= duplicates.size())
                break;
        }
        // The originals of the last batch join in the final pass instead.
        QList<Shape*> batch;
        for (Shape* source : std::as_const(sources))
        {
            if (usedSources.contains(source))
                continue;
            usedSources.insert(source);
            handled.insert(source);
            batch.append(source);
        }
        if (!batch.isEmpty())
        {
            if (!JoinList(batch, base, out))
                return cancel();
            for (Shape* shape : std::as_const(out))
                if (shape)
                    finalList.append(shape);
        }
        for (Shape* leaf : std::as_const(leaves))
            if (!handled.contains(leaf))
                finalList.append(leaf);
    }

    QList<Shape*> result;
    if (!JoinList(finalList, 0, result))
        return cancel();
    CloseEnds(result);

    const QList<Shape*> made = NewShapes();
    const QList<Shape*> consumed = m_consumed;
    m_newShapes.clear();
    m_newAt.clear();
    m_consumed.clear();
    m_consumedSet.clear();
    m_ownProgress.reset();
    m_progress = nullptr;

    if (!applyToDocument)
    {
        output = result;
        qDeleteAll(consumed);
        return true;
    }
    if (made.isEmpty() && consumed.isEmpty())
        return true;
    QList<Shape*> selection;
    for (Shape* shape : std::as_const(result))
        if (shape)
            selection.append(shape);
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Join shapes"));
    stack->Push(new UndoChangeSelection(selection));
    stack->Push(new UndoAddNewShapes(made, commonArray, true));
    stack->Push(new UndoDeleteShapes(consumed, false, true));
    stack->EndGroup();
    return true;
}
