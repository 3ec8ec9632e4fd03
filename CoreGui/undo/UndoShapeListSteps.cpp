/*
 * Adds shapes to the current project, deletes, imports, clones or replaces them, as steps that run
 * both ways. Ownership follows the direction of the last run: shapes that are out of the document
 * belong to the step, whose destructor frees them, and shapes that are in it do not. Deleting
 * records links, arrays and the preceding neighbour before a shape leaves, and Undo works
 * backwards so that a remembered neighbour is in place again before the shape that followed it.
 * Long lists of shapes without parent, array or group go through as one linked chain on several
 * threads; other lists are walked shape by shape.
 */
#include "CoreGui/undo/UndoShapeListSteps.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionBlocks.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace
{
void SendShapeEvents(bool layersChanged)
{
    LaserEvent::Send(LaserEvent_ShapesChanged);
    if (layersChanged)
        LaserEvent::Send(LaserEvent_LayersChanged);
}

bool IsArray(const Shape* shape)
{
    return shape->GetType() == ShapeType_VirtualArray;
}

// Also false when there is no document, so code that runs only after a true result may use doc
// without another check.
bool IsTopLevelIn(const Project* doc, const Shape* shape)
{
    return doc && doc->IsLinkedAtTopLevel(shape);
}

// A user is told that the shape it used has gone or come back.
void MarkUserChanged(Shape* user)
{
    user->InvalidateGeometry();
    user->InvalidateContent();
}
} // namespace

// --- delete entries ---

void UndoDeleteEntry::Capture(Shape* target)
{
    // Has to run while the links are still intact, because Unlink cuts them and Relink rebuilds
    // them from this record alone.
    shape = target;
    parentGroup = target->parent;
    // usedBy counts only while the flag is set; without the flag the pointer is ignored and the
    // entry has no user.
    user = target->TestFlag(Shape::UsedByLink) ? target->usedBy : nullptr;
    used = PartnerUsedBy(target);
    // An array records its sources and no owner, any other shape an owner and no sources. Unlink
    // and Relink rely on this when they choose between their two branches.
    ownerArray = IsArray(target) ? nullptr : target->ownerArray;
    if (IsArray(target))
        arraySources = static_cast<ArrayShape*>(target)->GetSources();
    wasSelected = target->IsSelected();
}

// Null and repeated shapes are dropped, and locked ones too if skipLocked is set: A, null, B, A
// gives entries for A and B. Repeats must go, since a second entry for A would try to unlink and
// remove it again.
QList<UndoDeleteEntry> UndoDeleteEntry::CaptureAll(const QList<Shape*>& shapes, bool skipLocked)
{
    QList<UndoDeleteEntry> entries;
    entries.reserve(shapes.size());
    SeenShapes seen;
    VisitShapesAhead(shapes, ShapeLinks,
                     [&](Shape* shape)
                     {
                         if (!shape || (skipLocked && shape->IsLocked()) || !seen.Insert(shape))
                             return;
                         UndoDeleteEntry entry;
                         entry.Capture(shape);
                         entries.append(entry);
                     });
    return entries;
}

// Lists what this entry really took out of the document, which is what the step has to free. An
// owner array counts only if it left together with its last source.
void UndoDeleteEntry::CollectTaken(QList<Shape*>& out) const
{
    if (arrayRemoved)
        out.append(ownerArray);
    if (removed)
        out.append(shape);
}

// Runs before the caller reads the shape's prev, because taking out an emptied owner array can
// change the shape's neighbour. The pointers in the entry stay set for Relink; only those in the
// shapes are cut.
void UndoDeleteEntry::Unlink()
{
    Project* doc = GetCurrentProject();
    // Reset on every run, since a later Redo may find the array with other sources left and keep
    // it in the document.
    arrayRemoved = false;
    if (user && IsLinkUserKind(user))
    {
        SplitShapeLink(user, shape);
        MarkUserChanged(user);
    }
    if (used && IsLinkUserKind(shape))
        SplitShapeLink(shape, used);
    if (ownerArray)
    {
        shape->ownerArray = nullptr;
        // An array left without sources leaves with its last one, unless it
        // is already out (deleted in the same step).
        if (!ownerArray->RemoveSource(shape, true) && IsTopLevelIn(doc, ownerArray))
        {
            arrayRemoved = true;
            arrayPreviousSibling = static_cast<Shape*>(ownerArray->prev);
            doc->RemoveShape(ownerArray, true);
        }
    }
    else if (IsArray(shape) && !arraySources.isEmpty())
    {
        auto* array = static_cast<ArrayShape*>(shape);
        array->DetachSources();
        for (Shape* source : array->GetSources())
            array->RemoveSource(source, false);
    }
}

// The caller first puts the shape back, and the array too if that left, so that links and sources
// are joined between shapes that are in the document again.
void UndoDeleteEntry::Relink()
{
    if (user && IsLinkUserKind(user))
    {
        JoinShapeLink(user, shape);
        MarkUserChanged(user);
    }
    if (used && IsLinkUserKind(shape))
        JoinShapeLink(shape, used);
    if (ownerArray)
    {
        // The hiddenSource flag still stored in the shape goes back in with it, so the array takes
        // the source with the same setting as before.
        ownerArray->AddSource(shape, true, shape->hiddenSource);
        shape->ownerArray = ownerArray;
    }
    else if (IsArray(shape) && !arraySources.isEmpty())
    {
        auto* array = static_cast<ArrayShape*>(shape);
        array->SetSources(arraySources);
        array->Regenerate(true);
    }
}

// --- UndoAddNewShapes ---

UndoAddNewShapes::UndoAddNewShapes(const QList<Shape*>& shapes, ArrayShape* parentArray,
                                   bool sendLayersChanged)
    : m_sendLayersChanged(sendLayersChanged), m_shapes(shapes), m_parentArray(parentArray)
{
    // The walks below dereference each shape without a check, so nulls have to be gone before the
    // first Redo.
    m_shapes.removeAll(nullptr);
    Redo();
}

UndoAddNewShapes::UndoAddNewShapes(Shape* shape, ArrayShape* parentArray, bool sendLayersChanged)
    : UndoAddNewShapes(QList<Shape*>{shape}, parentArray, sendLayersChanged)
{
}

UndoAddNewShapes::~UndoAddNewShapes()
{
    // True only after an Undo, when the document no longer holds the shapes.
    if (m_ownsShapes)
        ShapeDisposal::Dispose(m_shapes);
}

QString UndoAddNewShapes::GetName() const
{
    return QCoreApplication::translate("UndoAddNewShapes", "Add new shapes",
                                       "undo name for 'Add new shapes'");
}

namespace
{
// The shapes of one block on each layer, counted on its thread.
struct LayerUses
{
    std::vector<std::pair<CutSetting*, qint32>> uses;

    // The layer counted last is kept at the back, so a row of shapes on one layer needs a single
    // comparison each. Layers A, A, B, A give (A,2), (B,1); the last A is then found at the front,
    // swapped to the back and counted, leaving (B,1), (A,3).
    void Add(CutSetting* layer)
    {
        if (uses.empty() || uses.back().first != layer)
        {
            const auto at = std::find_if(uses.begin(), uses.end(), [layer](const auto& u) { return u.first == layer; });
            if (at == uses.end())
            {
                uses.emplace_back(layer, 1);
                return;
            }
            std::iter_swap(at, uses.end() - 1);
        }
        ++uses.back().second;
    }
};

// A shape the document takes as it is: no group (whose members count), no
// array source, no parent.
bool JoinsAsItIs(const Shape* shape)
{
    return !shape->parent && !shape->ownerArray && shape->GetType() != ShapeType_Group;
}
} // namespace

namespace
{
// Links shapes[first, end) to one another as one chain, in blocks on the
// shared pool, and counts their layers' uses. False when one is not a shape
// the document takes as it is; the links written until then are the ones
// a walk that takes the shapes one by one writes again.
bool LinkChain(const QList<Shape*>& shapes, qsizetype first, qsizetype end, std::vector<LayerUses>& uses)
{
    // A list that would fill fewer than two parts is refused, and the caller then uses its
    // ordinary walk.
    const size_t count = size_t(end - first);
    const size_t parts = ThreadFanOut::PartsFor(count);
    if (parts < 2)
        return false;
    std::atomic<bool> plain{true};
    uses.assign(parts, LayerUses());
    ThreadFanOut::RunBlocks(parts, count,
                            [&](size_t part, size_t begin, size_t stop)
                            {
                                for (size_t j = begin; j < stop && plain.load(std::memory_order_relaxed); ++j)
                                {
                                    const qsizetype k = first + qsizetype(j);
                                    if (j + ShapesAhead < stop)
                                        AskForShape(shapes.at(k + ShapesAhead), ShapeLinks);
                                    Shape* shape = shapes.at(k);
                                    if (!JoinsAsItIs(shape))
                                    {
                                        // The flag only makes the other blocks stop early. Counts
                                        // gathered so far are dropped, because both callers use
                                        // them only after a true result.
                                        plain = false;
                                        return;
                                    }
                                    // Each worker writes only the links of the shapes in its own
                                    // block and takes the neighbours from the list, so blocks can
                                    // meet without a lock. With first 2 and end 5, shape 2 gets no
                                    // prev and shape 4 no next; PutRun later ties these two ends
                                    // into the document.
                                    shape->prev = k > first ? shapes.at(k - 1) : nullptr;
                                    shape->next = k + 1 < end ? shapes.at(k + 1) : nullptr;
                                    uses[part].Add(shape->layer);
                                }
                            });
    return plain;
}

// What each shape's arrival tells its layer.
void AddUses(const std::vector<LayerUses>& uses)
{
    // Runs on the calling thread after the blocks. One layer may occur in several of them: 3 uses
    // in one block and 5 in another arrive as two calls that add up to 8.
    for (const LayerUses& block : uses)
        for (const auto& [layer, count] : block.uses)
            Shape::AddLayerRefs(layer, count);
}
} // namespace

bool UndoAddNewShapes::AppendAsOneRun(Project* doc)
{
    // With a parent array the shapes must also become its sources, which only the shape-by-shape
    // path in Redo does.
    if (!doc || m_parentArray || m_shapes.isEmpty())
        return false;
    std::vector<LayerUses> uses;
    if (!LinkChain(m_shapes, 0, m_shapes.size(), uses))
        return false;
    // The inner links are already set by LinkChain, so only the two ends of the run remain to be
    // joined behind the document's last shape.
    doc->PutRun(m_shapes.constFirst(), m_shapes.constLast(), m_shapes.size(), doc->LastShape());
    AddUses(uses);
    return true;
}

namespace
{
// Takes `shapes` out of the document's list when they follow one another
// there and each is one it takes as it is: read, then unlinked, in blocks
// on the shared pool, each shape leaving with no neighbours as one taken
// out alone does, and its layer told. each(part, index, shape) runs for
// every shape as it leaves, on the part's worker, of PartsFor(count) parts.
// False, with nothing changed, for any other list.
bool TakeChain(Project* doc, const QList<Shape*>& shapes,
               const std::function<void(size_t, qsizetype, Shape*)>& each = {})
{
    const qsizetype n = shapes.size();
    const size_t parts = ThreadFanOut::PartsFor(size_t(n));
    if (!doc || parts < 2 || !doc->IsLinkedAtTopLevel(shapes.first()))
        return false;
    // Read only: the shapes follow one another in the document.
    std::atomic<bool> chained{true};
    std::vector<LayerUses> uses(parts);
    ThreadFanOut::RunBlocks(parts, size_t(n),
                            [&](size_t part, size_t begin, size_t end)
                            {
                                for (size_t i = begin; i < end && chained.load(std::memory_order_relaxed); ++i)
                                {
                                    if (i + ShapesAhead < end)
                                        AskForShape(shapes.at(qsizetype(i + ShapesAhead)), ShapeLinks);
                                    const Shape* shape = shapes.at(qsizetype(i));
                                    // The last shape has no successor in the list and is not
                                    // compared. For B, C out of A, B, C, D the test is that B is
                                    // followed by C; that D follows C does not matter.
                                    if (!JoinsAsItIs(shape) ||
                                        (qsizetype(i) + 1 < n && shape->next != shapes.at(qsizetype(i + 1))))
                                    {
                                        chained = false;
                                        return;
                                    }
                                    uses[part].Add(shape->layer);
                                }
                            });
    // The links inside the run are cleared only after TakeRun has agreed. Clearing them earlier
    // would break the promise that a false result changes nothing.
    if (!chained || !doc->TakeRun(shapes.first(), shapes.last(), n))
        return false;
    ThreadFanOut::RunBlocks(parts, size_t(n),
                            [&](size_t part, size_t begin, size_t end)
                            {
                                for (size_t i = begin; i < end; ++i)
                                {
                                    if (i + ShapesAhead < end)
                                        AskForShape(shapes.at(qsizetype(i + ShapesAhead)), ShapeLinks);
                                    Shape* shape = shapes.at(qsizetype(i));
                                    shape->prev = nullptr;
                                    shape->next = nullptr;
                                    if (each)
                                        each(part, qsizetype(i), shape);
                                }
                            });
    // The counts from the reading pass are given back as negative references, so the list need not
    // be walked a third time. Shapes may have no layer, hence the test before tabsDirty.
    for (const LayerUses& block : uses)
        for (const auto& [layer, count] : block.uses)
        {
            Shape::AddLayerRefs(layer, -count);
            if (layer)
                layer->tabsDirty = true;
        }
    return true;
}
} // namespace

bool UndoAddNewShapes::TakeAsOneRun(Project* doc)
{
    return !m_parentArray && TakeChain(doc, m_shapes);
}

void UndoAddNewShapes::Redo()
{
    Project* doc = GetCurrentProject();
    if (AppendAsOneRun(doc))
    {
        m_ownsShapes = false;
        SendEvents();
        return;
    }
    QList<ArrayShape*> arrays;
    // Held in an optional so that the batch can be ended by hand, before the arrays are attached
    // and the events sent, instead of at the end of the function.
    std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
    // Many new shapes (a Break Apart's) are asked for ahead.
    VisitShapesAhead(m_shapes, ShapeLinks, [&](Shape* shape)
    {
        // Undo leaves ownerArray set on such shapes, and that pointer is what leads them back to
        // their array here. Each array is noted once and attached after all shapes are in, not
        // once per shape.
        if (!m_parentArray && shape->ownerArray)
        {
            shape->ownerArray->AddSource(shape, false, shape->hiddenSource);
            if (!arrays.contains(shape->ownerArray))
                arrays.append(shape->ownerArray);
        }
        if (doc)
            doc->AppendShape(shape, true);
    });
    batch.reset();
    if (m_parentArray)
    {
        // SetSources receives the whole list, so the sources keep the order of m_shapes and
        // nothing has to be remembered about them in Undo.
        m_parentArray->SetSources(m_shapes);
        m_parentArray->AttachSources();
    }
    else
    {
        for (ArrayShape* array : std::as_const(arrays))
            array->AttachSources();
    }
    m_ownsShapes = false;
    SendEvents();
}

void UndoAddNewShapes::Undo()
{
    Project* doc = GetCurrentProject();
    if (TakeAsOneRun(doc))
    {
        m_ownsShapes = true;
        SendEvents();
        return;
    }
    std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
    VisitShapesAhead(m_shapes, ShapeLinks, [&](Shape* shape)
    {
        if (m_parentArray)
        {
            // Here the back pointer may be cleared, because Redo names the sources again from
            // m_shapes. In the branch below it has to stay.
            m_parentArray->RemoveSource(shape, true);
            shape->ownerArray = nullptr;
        }
        else if (shape->ownerArray)
        {
            // The link stays, so that Redo can put it back.
            shape->ownerArray->RemoveSource(shape, true);
        }
        if (doc)
            doc->RemoveShape(shape, true);
    });
    batch.reset();
    m_ownsShapes = true;
    SendEvents();
}

void UndoAddNewShapes::SendEvents() const
{
    SendShapeEvents(m_sendLayersChanged);
}

// --- UndoDeleteShapes ---

namespace
{
// A shape with nothing to take apart or put back but its place.
bool IsPlain(const UndoDeleteEntry& entry)
{
    // A shape can carry a link flag without a partner behind it. Its entry then holds null
    // pointers and still counts as plain.
    return !entry.user && !entry.used && !entry.ownerArray && !IsArray(entry.shape);
}
} // namespace

UndoDeleteShapes::UndoDeleteShapes(const QList<Shape*>& shapes, bool cut, bool sendLayersChanged)
    : m_cut(cut), m_sendLayersChanged(sendLayersChanged)
{
    if (SelectionBlockCount(shapes.size()) > 1)
    {
        // A big list of plain shapes, each given once, is taken as given;
        // the marks are read on the way.
        m_marks.resize(shapes.size());
        // The marks are written by index, so they line up with the list whatever order the shapes
        // are visited in.
        quint8* marks = m_marks.data();
        if (EveryShapeOnce(shapes,
                           [marks](qsizetype i, Shape* shape)
                           {
                               if (shape->IsLocked() || shape->TestFlag(Shape::UsedByLink | Shape::UsesLink) ||
                                   shape->ownerArray || IsArray(shape))
                                   return false;
                               marks[i] = shape->IsSelected() ? WasSelected : 0;
                               return true;
                           }))
        {
            m_shapes = shapes;
            Redo();
            return;
        }
        // One locked, linked, array or repeated shape sends the whole list to the walk below. That
        // walk appends its marks, so leftovers from here would shift every index.
        m_marks.clear();
    }
    // The given list itself while no shape is left out of it.
    SeenShapes seen;
    // While this holds, m_shapes stays empty and the given list can be shared at the end instead
    // of copied. For A, B, null, C the null copies the first two shapes and C is then appended,
    // giving A, B, C with three marks.
    bool allTaken = true;
    m_marks.reserve(shapes.size());
    qsizetype at = 0;
    VisitShapesAhead(shapes, ShapeLinks,
                     [&](Shape* shape)
                     {
                         const qsizetype given = at++;
                         // Noted before the shape is skipped, so the step knows that a locked
                         // shape was left behind.
                         m_leftLocked = m_leftLocked || (shape && shape->IsLocked());
                         if (!shape || shape->IsLocked() || !seen.Insert(shape))
                         {
                             if (allTaken)
                                 m_shapes = shapes.mid(0, given);
                             allTaken = false;
                             return;
                         }
                         if (!allTaken)
                             m_shapes.append(shape);
                         // What Capture would find of a plain shape, read from its flags.
                         const bool plain = !shape->TestFlag(Shape::UsedByLink | Shape::UsesLink) &&
                                            !shape->ownerArray && !IsArray(shape);
                         // One mark per kept shape, in step with m_shapes. Linked tells the later
                         // walks to look for a full entry instead of using the mark alone.
                         m_marks.append(quint8((shape->IsSelected() ? WasSelected : 0) | (plain ? 0 : Linked)));
                         if (plain)
                             return;
                         UndoDeleteEntry entry;
                         entry.Capture(shape);
                         if (IsPlain(entry))
                         {
                             // The flags promised a link but Capture found no partner, so the
                             // shape goes back to plain and can leave within a run.
                             m_marks.last() = quint8(m_marks.last() & ~Linked);
                             return;
                         }
                         // Indices are appended in rising order, parallel to m_linked. Redo, Undo
                         // and the destructor therefore need just one cursor to match entries with
                         // positions.
                         m_linkedAt.append(m_marks.size() - 1);
                         m_linked.append(entry);
                     });
    if (allTaken)
        m_shapes = shapes;
    Redo();
}

UndoDeleteShapes::UndoDeleteShapes(Shape* shape, bool sendLayersChanged)
    : UndoDeleteShapes(QList<Shape*>{shape}, false, sendLayersChanged)
{
}

UndoDeleteShapes::~UndoDeleteShapes()
{
    // An array that left with its last source belongs to the step as well.
    if (!m_ownsShapes)
        return;
    QList<Shape*> taken;
    taken.reserve(m_shapes.size());
    qsizetype linked = 0;
    for (qsizetype i = 0; i < m_shapes.size(); ++i)
    {
        // A linked shape says through its entry what left, a plain one through its Removed mark.
        // Shapes that were not found in the document at the last Redo stay out of the list and are
        // not freed.
        if (linked < m_linkedAt.size() && m_linkedAt.at(linked) == i)
            m_linked.at(linked++).CollectTaken(taken);
        else if (m_marks.at(i) & Removed)
            taken.append(m_shapes.at(i));
    }
    ShapeDisposal::Dispose(taken);
}

QString UndoDeleteShapes::GetName() const
{
    return m_cut ? QStringLiteral("Cut selection") : QStringLiteral("Delete selection");
}

// Takes the longest stretch that is adjacent both in m_shapes and in the document. With A, B, C,
// D, E in the document and B, C, E to delete, the first run is B, C with count 2, since C is
// followed by D; E becomes a run of its own. The caller must have checked that the first shape is
// at the top level.
void UndoDeleteShapes::RemoveRun(Run& run, qsizetype& unselected)
{
    Project* doc = GetCurrentProject();
    // Each shape is met once: the list's links change at the run's ends
    // only, and the shapes inside lose theirs to each other as they are met.
    const qsizetype n = m_shapes.size();
    Shape* const first = m_shapes.at(run.first);
    Shape* last = nullptr;
    qsizetype k = run.first;
    do
    {
        if (k + ShapesAhead < n)
            AskForShape(m_shapes.at(k + ShapesAhead), ShapeLinks);
        Shape* shape = m_shapes.at(k);
        // The link between two members is cut only after the loop condition has used it. The first
        // shape's prev and the last one's next are not touched here, so they still lead into the
        // document when TakeRun is called.
        if (last)
        {
            last->next = nullptr;
            shape->prev = nullptr;
        }
        m_marks[k] = quint8(m_marks.at(k) | Removed);
        doc->ShapeLeft(shape, true);
        // Both tests matter: WasSelected dates from the making of the step, while IsSelected tells
        // whether there is a mark to remove now. unselected must match what is really missing from
        // the current selection.
        if ((m_marks.at(k) & WasSelected) && shape->IsSelected())
        {
            shape->SetFlag(Shape::Selected, false);
            ++unselected;
        }
        last = shape;
        ++k;
    } while (k < n && !(m_marks.at(k) & Linked) && m_shapes.at(k) == last->next);
    run.count = k - run.first;
    doc->TakeRun(first, last, run.count);
}

bool UndoDeleteShapes::TakeAllAsOneRun(Project* doc, qsizetype& unselected)
{
    const qsizetype n = m_shapes.size();
    if (n == 0 || !doc)
        return false;
    // Read before TakeChain, which clears every prev. Undo needs it to find the place of the whole
    // run.
    Shape* const previous = static_cast<Shape*>(m_shapes.constFirst()->prev);
    // What each shape's leaving in RemoveRun marks, block by block.
    std::vector<qsizetype> dropped(ThreadFanOut::PartsFor(size_t(n)), 0);
    // A raw pointer taken once, because QList's non-const access may detach and is not meant for
    // several threads at a time.
    quint8* marks = m_marks.data();
    if (!TakeChain(doc, m_shapes,
                   [&](size_t part, qsizetype k, Shape* shape)
                   {
                       marks[k] = quint8(marks[k] | Removed);
                       if ((marks[k] & WasSelected) && shape->IsSelected())
                       {
                           shape->SetFlag(Shape::Selected, false);
                           ++dropped[part];
                       }
                   }))
        return false;
    for (qsizetype count : dropped)
        unselected += count;
    m_runs.append(Run{0, n, previous});
    return true;
}

// The run is linked up on its own first and then hung in behind previousSibling in one piece. If
// LinkChain refuses, the loop writes the same links again and reports each shape through
// ShapeCame, which takes the place of AddUses.
void UndoDeleteShapes::RestoreRun(const Run& run)
{
    Project* doc = GetCurrentProject();
    const qsizetype end = run.first + run.count;
    // A long run of shapes the document takes as they are goes back on
    // the shared pool, as ShapeCame would tell their layers.
    std::vector<LayerUses> uses;
    if (LinkChain(m_shapes, run.first, end, uses))
    {
        doc->PutRun(m_shapes.at(run.first), m_shapes.at(end - 1), run.count, run.previousSibling);
        AddUses(uses);
        return;
    }
    Shape* previous = nullptr;
    for (qsizetype k = run.first; k < end; ++k)
    {
        if (k + ShapesAhead < end)
            AskForShape(m_shapes.at(k + ShapesAhead), ShapeLinks);
        Shape* shape = m_shapes.at(k);
        shape->prev = previous;
        shape->next = k + 1 < end ? m_shapes.at(k + 1) : nullptr;
        doc->ShapeCame(shape, true);
        previous = shape;
    }
    doc->PutRun(m_shapes.at(run.first), previous, run.count, run.previousSibling);
}

void UndoDeleteShapes::Redo()
{
    Project* doc = GetCurrentProject();
    // Selection and bounds are fetched before anything leaves, since removing shapes changes both.
    QList<Shape*> selection = CurrentSelection();
    Rect2 selectionBounds;
    const SelectionHolder* holder = GetSelectionHolder();
    const bool boundsKnown = holder && holder->List().BoundsIfKnown(selectionBounds);
    // The deleted shapes that are selected lose their mark here, and the
    // selection then those without it, in one pass (none when all went).
    qsizetype unselected = 0;
    // Runs are worked out afresh each time, because they depend on which shapes are neighbours in
    // the document now.
    m_runs.clear();
    std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
    const qsizetype n = m_shapes.size();
    qsizetype linked = 0;
    qsizetype i = 0;
    // Tried only without linked shapes, as those have to be unlinked one by one. On success i
    // jumps to the end and the loop is skipped; on failure nothing has changed and the loop starts
    // at 0.
    if (m_linked.isEmpty() && TakeAllAsOneRun(doc, unselected))
        i = n;
    while (i < n)
    {
        // Clears the result of an earlier run, so that a shape missing this time is neither
        // restored by Undo nor freed by the destructor.
        m_marks[i] = quint8(m_marks.at(i) & ~Removed);
        if (m_marks.at(i) & Linked)
        {
            UndoDeleteEntry& entry = m_linked[linked++];
            ++i;
            // A shape that is not (or no longer) in the document is left alone.
            entry.removed = IsTopLevelIn(doc, entry.shape);
            if (!entry.removed)
                continue;
            entry.Unlink();
            // Read after Unlink on purpose. With X, array, S in the document and S the last
            // source, Unlink takes the array out first, so S remembers X and not an array that is
            // gone.
            entry.previousSibling = static_cast<Shape*>(entry.shape->prev);
            doc->RemoveShape(entry.shape, true);
            if (!IsArray(entry.shape) && entry.wasSelected && entry.shape->IsSelected())
            {
                entry.shape->SetFlag(Shape::Selected, false);
                ++unselected;
            }
            continue;
        }
        Shape* shape = m_shapes.at(i);
        if (!IsTopLevelIn(doc, shape))
        {
            ++i;
            continue;
        }
        // Shapes that follow one another leave as one run; each of them
        // follows the shape before the run once the ones before it went.
        Run run{i, 0, static_cast<Shape*>(shape->prev)};
        RemoveRun(run, unselected);
        m_runs.append(run);
        i += run.count;
    }
    batch.reset();
    // Undo gives a selection that went whole back with the bounds it had.
    m_selectionBoundsKnown = boundsKnown && m_linked.isEmpty() && unselected == selection.size();
    // The list is kept only along with usable bounds; Undo compares against it before it trusts
    // them.
    m_selectionTaken = m_selectionBoundsKnown ? selection : QList<Shape*>();
    m_selectionBounds = selectionBounds;
    // With 5 selected shapes, 5 unmarked means the list is simply emptied, 3 means one filtering
    // pass keeps the other 2, and 0 leaves it as it is.
    if (unselected == selection.size())
        selection.clear();
    else if (unselected > 0)
        selection.removeIf([](const Shape* s) { return !s->IsSelected(); });
    m_ownsShapes = true;
    SetCurrentSelection(selection);
    SendEvents();
}

void UndoDeleteShapes::Undo()
{
    Project* doc = GetCurrentProject();
    const qsizetype n = m_shapes.size();
    if (doc)
    {
        std::optional<Shape::LayoutChangeBatch> batch(std::in_place);
        // From the last shape to the first, each back after the shape it
        // followed: a run goes back whole.
        qsizetype run = m_runs.size() - 1;
        qsizetype linked = m_linked.size() - 1;
        for (qsizetype i = n - 1; i >= 0;)
        {
            // Runs are matched by their last index. With runs at 0 to 1 and at 3 and a linked
            // shape at 2, i goes 3 (run), 2 (entry), 1 (run) and ends at -1. An index that fits
            // neither was not removed and is passed over.
            if (run >= 0 && m_runs.at(run).first + m_runs.at(run).count - 1 == i)
            {
                RestoreRun(m_runs.at(run));
                i = m_runs.at(run--).first - 1;
                continue;
            }
            if (linked >= 0 && m_linkedAt.at(linked) == i)
            {
                UndoDeleteEntry& entry = m_linked[linked--];
                if (entry.removed)
                {
                    // Shape first, then the array, then the links. If X, array, S lost both, S
                    // goes back behind X and the array behind X as well, which gives X, array, S
                    // again.
                    doc->InsertShape(entry.shape, true, entry.previousSibling);
                    entry.previousSibling = nullptr;
                    if (entry.arrayRemoved)
                        doc->InsertShape(entry.ownerArray, true, entry.arrayPreviousSibling);
                    entry.Relink();
                }
            }
            --i;
        }
    }
    // Back in the order they were selected in: commands read the first
    // selected shape as their subject.
    QList<Shape*> reselected;
    // A second walk from the front is needed, as the restoring above ran backwards and would turn
    // the selection order around.
    qsizetype linked = 0;
    for (qsizetype i = 0; doc && i < n; ++i)
    {
        if (linked < m_linkedAt.size() && m_linkedAt.at(linked) == i)
        {
            const UndoDeleteEntry& entry = m_linked.at(linked++);
            // Only shapes this step really took out are selected again; arrays are left out here
            // just as Redo leaves their mark alone.
            if (entry.removed && !IsArray(entry.shape) && entry.wasSelected)
                reselected.append(entry.shape);
        }
        else if ((m_marks.at(i) & (Removed | WasSelected)) == (Removed | WasSelected))
            reselected.append(m_shapes.at(i));
    }
    m_ownsShapes = false;
    const QList<Shape*> current = CurrentSelection();
    SelectionHolder* holder = GetSelectionHolder();
    // The stored bounds are reused only if exactly the same shapes return to an empty selection.
    // The last test is needed because deleting with nothing selected also counts as a selection
    // that went whole, 0 of 0.
    if (holder && current.isEmpty() && m_selectionBoundsKnown && reselected == m_selectionTaken &&
        !reselected.isEmpty())
        holder->SetSelection(reselected, m_selectionBounds);
    else
        SetCurrentSelection(current + reselected);
    SendEvents();
}

// Covers a text that was emptied and then deleted. A new string of blanks trims to nothing and
// qualifies, while "A" does not. The type id is checked before the static_cast, which would not
// notice a wrong type.
bool UndoDeleteShapes::MergeWith(UndoNode* previous)
{
    if (!previous || previous->GetTypeId() != UndoType_ChangeTextString)
        return false;
    auto* edit = static_cast<UndoChangeTextString*>(previous);
    if (!edit->NewString().trimmed().isEmpty())
        return false;
    // Emptying some other text has nothing to do with this deletion and stays a step of its own.
    if (!m_shapes.contains(edit->Text()))
        return false;
    // The deleted text gets back the string it had before it was emptied.
    edit->Undo();
    return true;
}

void UndoDeleteShapes::SendEvents() const
{
    SendShapeEvents(m_sendLayersChanged);
}

// --- UndoDeleteListOfShapes ---

UndoDeleteListOfShapes::UndoDeleteListOfShapes(const QList<Shape*>& shapes)
    : m_entries(UndoDeleteEntry::CaptureAll(shapes, false))
{
    // The entries were captured with skipLocked false, so locked shapes are deleted too, unlike in
    // UndoDeleteShapes.
    Redo();
}

UndoDeleteListOfShapes::~UndoDeleteListOfShapes()
{
    if (!m_ownsShapes)
        return;
    QList<Shape*> taken;
    for (const UndoDeleteEntry& entry : std::as_const(m_entries))
        entry.CollectTaken(taken);
    // An emptied group may still hold the chain of emptied groups below it.
    for (const UndoDeleteEntry& entry : std::as_const(m_emptiedGroups))
        taken.append(entry.shape);
    ShapeDisposal::Dispose(taken);
}

void UndoDeleteListOfShapes::Redo()
{
    Project* doc = GetCurrentProject();
    SelectionHolder* selection = GetSelectionHolder();
    QList<GroupShape*> emptied;
    for (UndoDeleteEntry& entry : m_entries)
    {
        // Only shapes still where they were captured: a group deleted in the
        // same list takes its children with it.
        entry.removed =
            entry.parentGroup ? entry.shape->parent == entry.parentGroup : IsTopLevelIn(doc, entry.shape);
        if (!entry.removed)
            continue;
        entry.Unlink();
        entry.previousSibling = static_cast<Shape*>(entry.shape->prev);
        if (GroupShape* group = entry.parentGroup)
        {
            group->RemoveChild(entry.shape, true);
            // Leaving a group is paired with an explicit change of the layer's count, which Undo
            // reverses with +1. The top-level branch makes no such call.
            entry.shape->UpdateLayerRefs(-1);
            // Groups are only noted here and removed after the loop, since further entries may
            // still name them as parent.
            if (group->ChildCount() == 0 && !emptied.contains(group))
                emptied.append(group);
        }
        else
        {
            if (entry.wasSelected && selection)
                selection->List().Remove(entry.shape);
            doc->RemoveShape(entry.shape, true);
        }
    }

    m_emptiedGroups.clear();
    for (GroupShape* group : std::as_const(emptied))
    {
        // The chain of groups that held nothing but this one goes with it.
        Shape* top = group;
        // With G1 holding G2 holding G3 and G3 emptied, top climbs to G1 and the three leave as
        // one. If G1 has another child, the climb stops at G2. Of two emptied groups in one parent
        // the first leaves alone; the parent then has one child left and goes with the second.
        while (top->parent && top->parent->ChildCount() == 1)
            top = top->parent;
        UndoDeleteEntry entry;
        entry.shape = top;
        entry.parentGroup = top->parent;
        entry.previousSibling = static_cast<Shape*>(top->prev);
        entry.wasSelected = top->IsSelected();
        if (entry.parentGroup)
        {
            entry.parentGroup->RemoveChild(top, true);
        }
        else
        {
            // The group is no longer in the document, so no entry is made and Undo does not insert
            // it.
            if (!IsTopLevelIn(doc, top))
                continue;
            doc->RemoveShape(top, true);
        }
        if (entry.wasSelected && selection)
            selection->List().Remove(top);
        m_emptiedGroups.append(entry);
    }
    m_ownsShapes = true;
    SendShapeEvents(true);
}

void UndoDeleteListOfShapes::Undo()
{
    Project* doc = GetCurrentProject();
    SelectionHolder* selection = GetSelectionHolder();
    // Groups left last and so return first, in reverse order, because a later entry may hold the
    // parent that an earlier one has to be put back into. The shapes below need their groups in
    // place as well.
    for (qsizetype i = m_emptiedGroups.size() - 1; i >= 0; --i)
    {
        const UndoDeleteEntry& entry = m_emptiedGroups.at(i);
        if (entry.parentGroup)
            entry.parentGroup->InsertChild(entry.shape, entry.previousSibling, true);
        else if (doc)
            doc->InsertShape(entry.shape, true, entry.previousSibling);
        if (entry.wasSelected && selection)
            selection->List().Add(entry.shape);
    }
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
    {
        UndoDeleteEntry& entry = m_entries[i];
        // Skipped by the last Redo, so there is nothing to put back and no link to rejoin.
        if (!entry.removed)
            continue;
        if (entry.parentGroup)
        {
            entry.parentGroup->InsertChild(entry.shape, entry.previousSibling, true);
            entry.shape->UpdateLayerRefs(+1);
        }
        else
        {
            if (doc)
                doc->InsertShape(entry.shape, true, entry.previousSibling);
            if (entry.wasSelected && selection)
                selection->List().Add(entry.shape);
        }
        // The array has to be back before Relink adds the shape to its sources.
        if (entry.arrayRemoved && doc)
            doc->InsertShape(entry.ownerArray, true, entry.arrayPreviousSibling);
        entry.Relink();
    }
    m_ownsShapes = false;
    m_emptiedGroups.clear();
    SendShapeEvents(true);
}

// --- UndoImportShape ---

UndoImportShape::UndoImportShape(const QList<Shape*>& shapes, const QString& name, ArrayShape* parentArray)
    : UndoImportShape(shapes, name, parentArray, nullptr)
{
}

UndoImportShape::UndoImportShape(const QList<Shape*>& shapes, const QString& name, ArrayShape* parentArray,
                                 GroupShape* parentGroup)
    : m_shapes(shapes), m_name(name), m_parentArray(parentArray), m_parentGroup(parentGroup)
{
    m_shapes.removeAll(nullptr);
    // Done once, before the first Redo: the pairs are read from the shapes' own flags, and Undo
    // takes these links apart.
    for (Shape* shape : std::as_const(m_shapes))
        CollectLinkPairs(shape);
    Redo();
}

UndoImportShape::UndoImportShape(Shape* shape, const QString& name, ArrayShape* parentArray)
    : UndoImportShape(QList<Shape*>{shape}, name, parentArray)
{
}

UndoImportShape::~UndoImportShape()
{
    if (m_ownsShapes)
        ShapeDisposal::Dispose(m_shapes);
}

// Stores the user first and the used shape second, the order AddShapeLink is called with. Groups
// are entered recursively, so a linked shape two levels down is found too.
void UndoImportShape::CollectLinkPairs(Shape* shape)
{
    if (shape->TestFlag(Shape::UsedByLink) && shape->usedBy)
        m_linkPairs.append(qMakePair(shape->usedBy, shape));
    if (shape->GetType() == ShapeType_Group)
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectLinkPairs(child);
}

void UndoImportShape::Redo()
{
    Project* doc = GetCurrentProject();
    // A parent group takes the shapes instead of the document's top level, and their layers are
    // then told by hand. Undo has the same choice, so each shape leaves from where it was put.
    if (m_parentGroup)
    {
        for (Shape* shape : std::as_const(m_shapes))
        {
            m_parentGroup->AddChild(shape, true);
            shape->UpdateLayerRefs(+1);
        }
    }
    else if (doc)
        for (Shape* shape : std::as_const(m_shapes))
            doc->AppendShape(shape, true);
    if (m_parentArray)
    {
        m_parentArray->SetSources(m_shapes);
        m_parentArray->AttachSources();
    }
    // Links follow after all shapes are in, because either end of a pair may stand later in the
    // list than the other.
    if (doc)
        for (const auto& pair : std::as_const(m_linkPairs))
            doc->AddShapeLink(pair.first, pair.second);
    m_ownsShapes = false;
    SendShapeEvents(true);
}

void UndoImportShape::Undo()
{
    Project* doc = GetCurrentProject();
    // The links go before the shapes, so that none is cut on a shape already out of the document.
    if (doc)
        for (const auto& pair : std::as_const(m_linkPairs))
            doc->RemoveLinkPair(pair.second);
    for (Shape* shape : std::as_const(m_shapes))
    {
        if (m_parentArray)
        {
            m_parentArray->RemoveSource(shape, true);
            shape->ownerArray = nullptr;
        }
        if (m_parentGroup)
        {
            m_parentGroup->RemoveChild(shape, true);
            shape->UpdateLayerRefs(-1);
        }
        else if (doc)
            doc->RemoveShape(shape, true);
    }
    m_ownsShapes = true;
    SendShapeEvents(true);
}

// --- UndoPasteShapes, UndoDuplicateShapes ---

UndoCloneShapes::UndoCloneShapes(const QList<Shape*>& undoSelection, const QList<int>& events)
    : m_undoSelection(undoSelection), m_events(events)
{
    // The project is fixed here and used by all later runs, where the other steps ask for the
    // current one each time.
    m_cloner.document = GetCurrentProject();
}

UndoCloneShapes::~UndoCloneShapes()
{
    if (m_ownsShapes)
        m_cloner.DeleteClones(false);
}

// Called from the constructors of the derived steps. The copies are made just once; Undo and Redo
// only move the same clones out and in.
void UndoCloneShapes::MakeClones(const QList<Shape*>& shapes, const Point2& offset)
{
    m_cloner.CloneShapes(shapes, 0);
    for (Shape* clone : std::as_const(m_cloner.clones))
    {
        // A copy starts unlocked even if its source was locked.
        clone->SetFlag(Shape::Locked, false);
        if (offset != Point2())
            clone->Translate(offset);
    }
    // References among the clones are settled before Redo puts them into the document and joins
    // their pairs.
    m_cloner.RelinkClones();
    Redo();
}

void UndoCloneShapes::Redo()
{
    if (m_cloner.document)
        for (Shape* clone : std::as_const(m_cloner.clones))
            m_cloner.document->AppendShape(clone, true);
    // Joined after every clone is in the document; Undo goes the opposite way and separates the
    // pairs before it removes the clones.
    m_cloner.LinkShapePairs();
    m_ownsShapes = false;
    SetCurrentSelection(m_cloner.clones);
    SendEvents();
}

void UndoCloneShapes::Undo()
{
    m_cloner.UnlinkShapePairs();
    if (m_cloner.document)
        for (Shape* clone : std::as_const(m_cloner.clones))
            m_cloner.document->RemoveShape(clone, true);
    m_ownsShapes = true;
    SetCurrentSelection(m_undoSelection);
    SendEvents();
}

void UndoCloneShapes::SendEvents() const
{
    for (int type : m_events)
        LaserEvent::Send(type);
}

UndoPasteShapes::UndoPasteShapes(const QList<Shape*>& shapes, const Point2& offset)
    : UndoCloneShapes(CurrentSelection(), {LaserEvent_LayersChanged, LaserEvent_ShapesChanged})
{
    // The base class has stored the current selection by now, before MakeClones replaces it with
    // the clones, so Undo can bring it back.
    MakeClones(shapes, offset);
}

UndoDuplicateShapes::UndoDuplicateShapes(const QList<Shape*>& shapes)
    : UndoCloneShapes(shapes, {LaserEvent_DocumentModified})
{
    // The originals themselves were passed as the selection for Undo. The zero offset makes
    // MakeClones skip the move, so the copies lie exactly on them.
    MakeClones(shapes, Point2());
}

// --- UndoReplaceShapes ---

UndoReplaceShapes::UndoReplaceShapes(const QList<Shape*>& oldShapes, const QList<Shape*>& newShapes,
                                     const QString& name)
    : m_oldShapes(oldShapes), m_newShapes(newShapes), m_name(name)
{
    Redo();
}

UndoReplaceShapes::~UndoReplaceShapes()
{
    // One of the two lists is out of the document at any time, and m_replaced tells which: the old
    // shapes after Redo, the new ones after Undo.
    ShapeDisposal::Dispose(m_replaced ? m_oldShapes : m_newShapes);
}

void UndoReplaceShapes::Swap(const QList<Shape*>& from, const QList<Shape*>& to)
{
    Project* doc = GetCurrentProject();
    SelectionHolder* selection = GetSelectionHolder();
    const qsizetype n = qMin(from.size(), to.size());
    for (qsizetype i = 0; i < n; ++i)
    {
        Shape* replaced = from.at(i);
        Shape* replacement = to.at(i);
        // Read for each pair just before the removal. If neighbours A and B are replaced, B's prev
        // is already A's replacement when its turn comes, so the new shapes keep the old order.
        Shape* previous = static_cast<Shape*>(replaced->prev);
        if (doc)
        {
            doc->RemoveShape(replaced, false);
            doc->InsertShape(replacement, false, previous);
        }
        if (replaced->IsSelected() && selection)
            selection->List().Replace(replaced, replacement);
        if (replaced->ownerArray)
            replaced->ownerArray->ReplaceSource(replaced, replacement, true);
        // A text on the shape, or the shape's own path or mask, moves over:
        // a link into a shape out of the document would outlive it.
        if (Shape* user = replaced->TestFlag(Shape::UsedByLink) ? replaced->usedBy : nullptr)
        {
            SplitShapeLink(user, replaced);
            JoinShapeLink(user, replacement);
            MarkUserChanged(user);
        }
        // The other direction of a link: here the replaced shape is the user, and the shape it
        // uses is joined to the replacement.
        if (Shape* used = PartnerUsedBy(replaced))
        {
            SplitShapeLink(replaced, used);
            JoinShapeLink(replacement, used);
        }
    }
}

void UndoReplaceShapes::Redo()
{
    Swap(m_oldShapes, m_newShapes);
    m_replaced = true;
}

void UndoReplaceShapes::Undo()
{
    // The same exchange with the lists turned round: links, sources and selection move back to the
    // old shapes.
    Swap(m_newShapes, m_oldShapes);
    m_replaced = false;
}

// --- the document's deletion of a layer, made of the steps above ---

void DeleteLayerShapes(Project& project, const LayerRecord* record)
{
    const QList<Shape*> doomed = project.CollectLayerShapesGrouped(record);
    // An empty layer leaves no step in the history.
    if (doomed.isEmpty())
        return;
    // A group of its own, kept under its name although it holds one step.
    auto* group = new UndoGroup(QStringLiteral("Delete Layer"));
    // Constructing the step already deletes the shapes, so they are gone before the group reaches
    // the undo stack.
    group->AddNewestChild(new UndoDeleteListOfShapes(doomed));
    GetUndoStack()->Push(group);
}
