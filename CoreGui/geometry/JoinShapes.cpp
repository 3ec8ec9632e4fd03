#include "CoreGui/geometry/JoinShapes.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeGrid.h"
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
#include <cmath>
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

qint32 JoinShapes::GridSideFor(qsizetype paths)
{
    // About eight ends to a cell.
    const double side = std::sqrt(double(std::max<qsizetype>(paths, 0)) / 4.0);
    return qint32(std::clamp(side, double(ShapeGrid::GridSize), 1024.0));
}

bool JoinShapes::JoinList(const QList<Shape*>& list, int progressBase, QList<Shape*>& out)
{
    ShapeGrid grid;
    // The grid grows with the list, so that a cell holds a few ends however
    // many paths there are.
    grid.cellsPerSide = GridSideFor(list.size());
    grid.BuildQuiet(list, ShapeGrid::ModeEnds);
    // A hair over the tolerance, so that rounding at a cell's edge never
    // hides an end that the distance test would take.
    const float reach = tolerance + std::max(std::fabs(tolerance) * 1e-5f, 1e-6f);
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
            indexOf.insert(shape, i);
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

    qsizetype i = 0;
    while (i < out.size())
    {
        PathShape* s = closed.at(i) ? nullptr : JoinablePath(out.at(i));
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
        if (!FreeEnds(s, ends))
        {
            ++i;
            continue;
        }

        float bestDistance = tolerance;
        float bestScore = 1e23f;
        PathShape* best = nullptr;
        const LayerRecord* layer = s->GetCutSettingRecord();
        for (const PathEnd& end : ends)
        {
            grid.QueryPoint(end.point, reach, found);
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
            // The answer may share a cell's storage, which the grid would
            // then copy when it changes.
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
            ++i;
            continue;
        }
        PathShape* joined = s->JoinEnds(best, bestDistance, SelfCloseTolerance);
        if (!joined)
        {
            ++i;
            continue;
        }

        grid.RemoveEnds(s);
        grid.RemoveEnds(best);
        TakeNew(joined);
        const qsizetype bestIndex = indexOf.value(best, -1);
        out[i] = nullptr;
        if (bestIndex >= 0)
            out[bestIndex] = nullptr;
        indexOf.remove(s);
        indexOf.remove(best);
        for (PathShape* gone : {s, best})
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
        }
        out[i] = joined;
        indexOf.insert(joined, i);
        closed[i] = joined->IsClosed();
        grid.Insert(joined, ShapeGrid::ModeEnds);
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
