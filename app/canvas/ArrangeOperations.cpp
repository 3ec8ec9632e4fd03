#include "app/canvas/ArrangeOperations.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeDisposal.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"
#include "widgets/FileCommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("ArrangeOperations", text);
}

float Min(const Rect2& b, int axis)
{
    return axis == 0 ? b.x : b.y;
}

float Size(const Rect2& b, int axis)
{
    return axis == 0 ? b.width : b.height;
}

float Max(const Rect2& b, int axis)
{
    return Min(b, axis) + Size(b, axis);
}

float Centre(const Rect2& b, int axis)
{
    return Min(b, axis) + Size(b, axis) * 0.5f;
}

Point2 OnAxis(float offset, int axis)
{
    return axis == 0 ? Point2(offset, 0.0f) : Point2(0.0f, offset);
}

// The moves or scales an operation made one after the other go on the
// stack as the steps one shape each would have left: one as that shape's
// own step, several as one step under the operation's name, none as
// nothing. The window hears of them once. `made` is used up.
template <typename Each> void PushEach(Each* made)
{
    if (made->Count() == 0)
    {
        delete made;
        return;
    }
    made->Settle();
    UndoStack* stack = GetUndoStack();
    if (UndoNode* only = made->TakeOnly())
    {
        delete made;
        stack->Push(only);
        return;
    }
    stack->Push(made);
}

// Every 64-byte line of a shape that reading its bounds and moving it read.
constexpr unsigned MoveLines = ShapeLinks | ShapeBoxes | ShapePlace;

// The order std::stable_sort with `<` gives the keys (the first of equal
// keys first), in linear time for a big selection: a radix sort on the keys'
// bits, 0 and -0 taken as equal. Keys holding a NaN go to the sort itself.
std::vector<qint32> StableOrder(const std::vector<float>& keys)
{
    const qint32 n = qint32(keys.size());
    std::vector<qint32> order(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i)
        order[size_t(i)] = i;
    const bool anyNan = std::any_of(keys.cbegin(), keys.cend(), [](float k) { return std::isnan(k); });
    if (n < 4096 || anyNan)
    {
        std::stable_sort(order.begin(), order.end(), [&keys](qint32 a, qint32 b) { return keys[a] < keys[b]; });
        return order;
    }
    // The keys' bits in an order that unsigned comparison keeps.
    std::vector<quint32> bits(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i)
    {
        const float key = keys[size_t(i)] == 0.0f ? 0.0f : keys[size_t(i)];
        quint32 u = 0;
        std::memcpy(&u, &key, sizeof u);
        bits[size_t(i)] = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    }
    std::vector<qint32> next(static_cast<size_t>(n));
    std::vector<qint32> count(65536 + 1);
    for (int shift = 0; shift < 32; shift += 16)
    {
        std::fill(count.begin(), count.end(), 0);
        for (qint32 i = 0; i < n; ++i)
            ++count[((bits[size_t(i)] >> shift) & 0xffffu) + 1];
        for (size_t d = 1; d < count.size(); ++d)
            count[d] += count[d - 1];
        for (qint32 at : order)
            next[size_t(count[(bits[size_t(at)] >> shift) & 0xffffu]++)] = at;
        order.swap(next);
    }
    return order;
}

void AlignOnAxis(const QList<Shape*>& selection, int mode, const QString& suffix, int axis)
{
    const QList<Shape*> shapes = CollectAlignShapes(selection);
    if (shapes.size() < 2)
        return;
    UndoStack* stack = GetUndoStack();
    const QString name = Tr("Align ") + suffix;
    stack->BeginGroup();
    stack->SetGroupName(name);
    const Rect2 r = shapes.last()->GetBounds();
    // Each shape is read just before it moves, as it was when every move
    // was a step of its own.
    auto* moves = new UndoMoveShapesEach(name, shapes.size());
    VisitShapesAhead(shapes, MoveLines,
                     [&](Shape* shape)
                     {
                         const Rect2 b = shape->GetBounds();
                         float offset = 0.0f;
                         if (mode == 0)
                             offset = Min(r, axis) - Min(b, axis);
                         else if (mode == 2)
                             offset = Max(r, axis) - Max(b, axis);
                         else
                             offset = Centre(r, axis) - Centre(b, axis);
                         // Horizontal alignment records every shape, vertical only moves.
                         if (axis == 0 || offset != 0.0f)
                             moves->Add(shape, OnAxis(offset, axis));
                     });
    PushEach(moves);
    stack->EndGroup();
}

void MakeSameSize(const QList<Shape*>& selection, int axis)
{
    const QList<Shape*> shapes = CollectAlignShapes(selection);
    if (shapes.size() < 2)
        return;
    const bool proportional = QueryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    UndoStack* stack = GetUndoStack();
    const QString name = axis == 0 ? Tr("Make same width") : Tr("Make same height");
    stack->BeginGroup();
    stack->SetGroupName(name);
    const float W = Size(shapes.last()->GetBounds(), axis);
    auto* scales = new UndoScaleEachShape(name, shapes.size());
    VisitShapesAhead(shapes, MoveLines,
                     [&](Shape* shape)
                     {
                         float w = Size(shape->GetBounds(), axis);
                         // A line across the axis keeps its size.
                         if (std::fabs(w) < 0.0001f)
                             w = W;
                         const float f = W / w;
                         const float other = proportional ? f : 1.0f;
                         const Point2 factors = axis == 0 ? Point2(f, other) : Point2(other, f);
                         if (factors.x == 1.0f && factors.y == 1.0f)
                             return;
                         const Point2 centre = shape->GetBounds().Center();
                         // Sizes are never negative, so no factor mirrors; were one to,
                         // it would be the mirroring step of its own.
                         if ((factors.x == -1.0f && std::fabs(factors.y) == 1.0f) ||
                             (std::fabs(factors.x) == 1.0f && factors.y == -1.0f))
                         {
                             PushEach(std::exchange(scales, new UndoScaleEachShape(name)));
                             stack->Push(new UndoScaleShapes(shape, factors, centre));
                             return;
                         }
                         scales->Add(shape, factors, centre);
                     });
    PushEach(scales);
    stack->EndGroup();
}

struct DistributionRecord
{
    Shape* shape = nullptr;
    Rect2 box;
    float key = 0.0f;
};

void CollectLeafLayers(Shape* shape, QSet<CutSetting*>& layers)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CollectLeafLayers(child, layers);
        return;
    }
    layers.insert(shape->layer);
}

bool AnyClosedMember(Shape* shape)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
        {
            if (AnyClosedMember(child))
                return true;
        }
        return false;
    }
    return shape->IsClosed();
}

bool CropLayerOk(const CutSetting* layer)
{
    return !layer || layer->HasLine() || layer->IsTool();
}
} // namespace

QList<Shape*> CollectAlignShapes(const QList<Shape*>& selection)
{
    // The boxes still being worked out after a resize are read next.
    ShapeBoundsCatchUp::FinishAll();
    QList<Shape*> unlocked;
    QList<Shape*> locked;
    unlocked.reserve(selection.size());
    VisitShapesAhead(selection, ShapeLinks,
                     [&](Shape* shape)
                     {
                         if (shape)
                             (shape->IsLocked() ? locked : unlocked).append(shape);
                     });
    if (locked.size() == 1)
        unlocked.append(locked.first());
    return unlocked;
}

QList<Shape*> CollectArrangeShapes(const QList<Shape*>& selection, bool keepFirstLocked, bool keepLastLocked)
{
    QList<Shape*> out;
    if (selection.isEmpty())
        return out;
    ShapeBoundsCatchUp::FinishAll();
    out.reserve(selection.size());
    if (keepFirstLocked && selection.first() && selection.first()->IsLocked())
        out.append(selection.first());
    VisitShapesAhead(selection, ShapeLinks,
                     [&out](Shape* shape)
                     {
                         if (shape && !shape->IsLocked())
                             out.append(shape);
                     });
    if (keepLastLocked && selection.size() >= 2 && selection.last() && selection.last()->IsLocked())
        out.append(selection.last());
    return out;
}

void AlignShapesHorizontal(const QList<Shape*>& selection, int mode, const QString& suffix)
{
    AlignOnAxis(selection, mode, suffix, 0);
}

void AlignShapesVertical(const QList<Shape*>& selection, int mode, const QString& suffix)
{
    AlignOnAxis(selection, mode, suffix, 1);
}

void AlignShapeCenters(const QList<Shape*>& selection)
{
    const QList<Shape*> shapes = CollectAlignShapes(selection);
    if (shapes.size() < 2)
        return;
    UndoStack* stack = GetUndoStack();
    const QString name = Tr("Align centers");
    stack->BeginGroup();
    stack->SetGroupName(name);
    const Point2 r = shapes.last()->GetBounds().Center();
    auto* moves = new UndoMoveShapesEach(name, shapes.size());
    VisitShapesAhead(shapes, MoveLines, [&](Shape* shape) { moves->Add(shape, r - shape->GetBounds().Center()); });
    PushEach(moves);
    stack->EndGroup();
}

void DistributeShapes(int mode, const QList<Shape*>& selection, const QString& suffix, int axis)
{
    const QList<Shape*> shapes = CollectArrangeShapes(selection, true, true);
    const int n = int(shapes.size());
    if (n < 3)
        return;
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(Tr("Distribute ") + suffix);
    QList<DistributionRecord> unsorted;
    unsorted.reserve(n);
    std::vector<float> keys;
    keys.reserve(size_t(n));
    VisitShapesAhead(shapes, ShapeLinks | ShapeBoxes,
                     [&](Shape* shape)
                     {
                         DistributionRecord record;
                         record.shape = shape;
                         record.box = shape->GetBounds();
                         record.key = mode == 0 ? Centre(record.box, axis) : Min(record.box, axis);
                         unsorted.append(record);
                         keys.push_back(record.key);
                     });
    // By ascending key, equal keys in selection order.
    const std::vector<qint32> sorted = StableOrder(keys);
    QList<DistributionRecord> records;
    records.reserve(n);
    for (qint32 at : sorted)
        records.append(unsorted.at(at));
    // Nothing moves before the one step below: the boxes the records hold
    // are the shapes' current ones. Each inner record's offset is noted at
    // its place in the selection.
    std::vector<Point2> offsetAt(static_cast<size_t>(n));
    std::vector<char> inner(static_cast<size_t>(n), 0);
    auto note = [&](int i, float offset)
    {
        offsetAt[size_t(sorted[size_t(i)])] = OnAxis(offset, axis);
        inner[size_t(sorted[size_t(i)])] = 1;
    };
    if (mode == 0)
    {
        const float c0 = Centre(records.first().box, axis);
        const float cn = Centre(records.last().box, axis);
        const float step = (cn - c0) / float(n - 1);
        float t = c0;
        for (int i = 1; i < n - 1; ++i)
        {
            t += step;
            note(i, t - Centre(records[i].box, axis));
        }
    }
    else
    {
        // The whole selection's extent, locked shapes included: the window's
        // selection knows it when it is the list given.
        const SelectionHolder* holder = GetSelectionHolder();
        const bool current = holder && holder->List().Shapes().constData() == selection.constData() &&
                             holder->List().Count() == selection.size();
        const float E = Size(current ? holder->List().Bounds() : GetShapeListBounds(selection), axis);
        float S = 0.0f;
        for (const DistributionRecord& record : std::as_const(records))
            S += Size(record.box, axis);
        const float gap = (E - S) / float(n - 1);
        float p = Max(records.first().box, axis);
        for (int i = 1; i < n - 1; ++i)
        {
            const Rect2& b = records[i].box;
            p += gap;
            note(i, p - Min(b, axis));
            p += Size(b, axis);
        }
    }
    // The shapes move in selection order, which is how they lie in memory
    // more often than sorted by place: each shape's own offset either way.
    QList<Shape*> moved;
    QList<Point2> offsets;
    moved.reserve(n - 2);
    offsets.reserve(n - 2);
    for (int i = 0; i < n; ++i)
    {
        if (!inner[size_t(i)])
            continue;
        moved.append(unsorted.at(i).shape);
        offsets.append(offsetAt[size_t(i)]);
    }
    stack->Push(new UndoSetShapePositions(moved, offsets));
    stack->EndGroup();
}

void MakeSameWidth(const QList<Shape*>& selection)
{
    MakeSameSize(selection, 0);
}

void MakeSameHeight(const QList<Shape*>& selection)
{
    MakeSameSize(selection, 1);
}

void MoveShapesTogether(const QList<Shape*>& selection, char axisChar)
{
    const QList<Shape*> shapes = CollectArrangeShapes(selection, false, true);
    const int n = int(shapes.size());
    if (n < 2)
        return;
    const int axis = axisChar == 'h' ? 0 : 1;
    UndoStack* stack = GetUndoStack();
    const QString name = Tr("Move together ") + (axis == 0 ? Tr("horizontally") : Tr("vertically"));
    stack->BeginGroup();
    stack->SetGroupName(name);
    const Rect2 ref = shapes.last()->GetBounds();
    const float m0 = Min(ref, axis);
    const float m1 = Max(ref, axis);
    const float mid = (m0 + m1) * 0.5f;
    struct Entry
    {
        Shape* shape;
        float centre;
        Rect2 box;
        qint32 at;
    };
    QList<Entry> lower; // decreasing centres: nearest first
    QList<Entry> upper; // increasing centres
    // Shapes whose boxes follow no other shape's move (no link, no array):
    // each one's offset comes from the box it has now, whenever it moves.
    bool independent = true;
    qint32 at = 0;
    VisitShapesAhead(shapes, ShapeLinks | ShapeBoxes,
                     [&](Shape* shape)
                     {
                         independent = independent && !shape->ownerArray &&
                                       !shape->TestFlag(Shape::UsedByLink | Shape::UsesLink) &&
                                       shape->GetType() != ShapeType_VirtualArray;
                         const Rect2 b = shape->GetBounds();
                         const float c = (Min(b, axis) + Max(b, axis)) * 0.5f;
                         if (c < mid)
                             lower.append({shape, c, b, at});
                         else if (c > mid)
                             upper.append({shape, c, b, at});
                         ++at;
                     });
    // Nearest the reference first, a shape after those already met with the
    // same centre: below it by descending centre, above it by ascending.
    auto order = [](QList<Entry>& side, float sign)
    {
        std::vector<float> keys;
        keys.reserve(size_t(side.size()));
        for (const Entry& entry : std::as_const(side))
            keys.push_back(sign * entry.centre);
        QList<Entry> sorted;
        sorted.reserve(side.size());
        for (qint32 at : StableOrder(keys))
            sorted.append(side.at(at));
        side.swap(sorted);
    };
    order(lower, -1.0f);
    order(upper, 1.0f);
    auto* moves = new UndoMoveShapesEach(name, lower.size() + upper.size());
    if (independent && !(lower.isEmpty() && upper.isEmpty()))
    {
        // The offsets in packing order, the moves in selection order, which
        // is how the shapes lie in memory more often.
        std::vector<Point2> offsetAt(static_cast<size_t>(n));
        std::vector<char> moving(static_cast<size_t>(n), 0);
        float acc = 0.0f;
        for (const Entry& e : std::as_const(lower))
        {
            offsetAt[size_t(e.at)] = OnAxis((m0 - Max(e.box, axis)) - acc, axis);
            moving[size_t(e.at)] = 1;
            acc += Size(e.box, axis);
        }
        acc = 0.0f;
        for (const Entry& e : std::as_const(upper))
        {
            offsetAt[size_t(e.at)] = OnAxis((m1 - Min(e.box, axis)) + acc, axis);
            moving[size_t(e.at)] = 1;
            acc += Size(e.box, axis);
        }
        for (int i = 0; i < n; ++i)
        {
            if (i + ShapesAhead < n)
                AskForShape(shapes.at(i + ShapesAhead), MoveLines);
            if (moving[size_t(i)])
                moves->Add(shapes.at(i), offsetAt[size_t(i)]);
        }
        PushEach(moves);
        stack->EndGroup();
        return;
    }
    if (lower.isEmpty() && upper.isEmpty())
    {
        for (int i = 0; i < n; ++i)
        {
            if (i < n / 2)
                lower.append({shapes[i], 0.0f, Rect2(), i});
            else if (i > n / 2)
                upper.append({shapes[i], 0.0f, Rect2(), i});
        }
    }
    // Linked shapes follow the moves of others: each offset from the box
    // the shape has just before it moves.
    float acc = 0.0f;
    for (qsizetype i = 0; i < lower.size(); ++i)
    {
        if (i + ShapesAhead < lower.size())
            AskForShape(lower.at(i + ShapesAhead).shape, MoveLines);
        Shape* shape = lower.at(i).shape;
        const Rect2 b = shape->GetBounds();
        moves->Add(shape, OnAxis((m0 - Max(b, axis)) - acc, axis));
        acc += Size(b, axis);
    }
    acc = 0.0f;
    for (qsizetype i = 0; i < upper.size(); ++i)
    {
        if (i + ShapesAhead < upper.size())
            AskForShape(upper.at(i + ShapesAhead).shape, MoveLines);
        Shape* shape = upper.at(i).shape;
        const Rect2 b = shape->GetBounds();
        moves->Add(shape, OnAxis((m1 - Min(b, axis)) + acc, axis));
        acc += Size(b, axis);
    }
    PushEach(moves);
    stack->EndGroup();
}

namespace
{
bool UsablePrim(const PathShape& path, const PathPrim& prim)
{
    const qsizetype vertices = path.VertexCount();
    return prim.start >= 0 && prim.end >= 0 && prim.start < vertices && prim.end < vertices;
}

qsizetype CountPieces(const PathShape& path)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
        count += UsablePrim(path, path.Prim(i)) ? 1 : 0;
    return count;
}

// Makes the one-primitive paths `path` of `source` breaks into at `out` on,
// their boxes worked out as UpdateShapeBounds would and added to `boxes`;
// returns the slot after the last. Reads the source and its outline only,
// and the pieces are known to nothing yet: a worker may run it.
Shape** MakePieces(const Shape& source, const PathShape& path, float tolerance, Shape** out,
                   std::vector<Rect2>& boxes)
{
    for (qsizetype i = 0; i < path.PrimCount(); ++i)
    {
        const PathPrim& prim = path.Prim(i);
        if (!UsablePrim(path, prim))
            continue;
        auto* piece = new PathShape;
        piece->CopyBaseFrom(source);
        // The piece is not selected until the selection step says so.
        piece->SetFlag(Shape::Selected | Shape::UsedByLink | Shape::UsesLink, false);
        piece->usedBy = nullptr;
        piece->verts.Append(path.Vertex(prim.start));
        piece->verts.Append(path.Vertex(prim.end));
        PathPrim copy = prim;
        copy.start = 0;
        copy.end = 1;
        piece->prims.Append(copy);
        piece->MarkNewShapeChanged();
        // Outside any group its world transform is its own.
        PathShape::WorkOutBounds(*piece, piece->transform, tolerance, piece->bounds, piece->controlBounds);
        piece->SetDirty(Shape::BoundsStale | Shape::ControlBoundsStale, false);
        // The window asks this of every selected path next.
        piece->IsClosed();
        boxes.push_back(piece->bounds);
        *out++ = piece;
    }
    return out;
}
} // namespace

namespace
{
qsizetype g_breakApartHeldFrom = 262144;
int g_breakApartPartPauseMs = 0;
} // namespace

void SetBreakApartPartPause(int ms)
{
    g_breakApartPartPauseMs = ms;
}

qsizetype BreakApartHeldFrom()
{
    return g_breakApartHeldFrom;
}

void SetBreakApartHeldFrom(qsizetype pieces)
{
    g_breakApartHeldFrom = pieces;
}

void BreakApartShapes(const QList<Shape*>& given)
{
    // The window's own selection may change while events run below.
    const QList<Shape*> selection = given;
    Project* const project = GetCurrentProject();
    // The sources and their outlines are found here: an outline a shape
    // makes when asked is made before any worker reads it.
    struct Source
    {
        const Shape* shape;
        const PathShape* path;
    };
    std::vector<Source> sources;
    QList<Shape*> removal;
    VisitShapesAhead(selection, ShapeLinks,
                     [&](Shape* source)
                     {
                         if (!source || source->IsLocked())
                             return;
                         const PathShape* path = source->GetPath();
                         if (!path || path->PrimCount() == 1)
                             return;
                         removal.append(source);
                         sources.push_back({source, path});
                     });
    // Blocks of sources break apart side by side, each into its own slots
    // of the list, in selection order.
    const size_t parts = (sources.size() + BreakApartSourcesPerPart - 1) / BreakApartSourcesPerPart;
    const auto block = [&sources](size_t part)
    {
        return std::pair(part * BreakApartSourcesPerPart,
                         std::min(sources.size(), (part + 1) * BreakApartSourcesPerPart));
    };
    std::vector<qsizetype> firstPiece(parts + 1, 0);
    ThreadFanOut::RunParts(parts,
                           [&](size_t part)
                           {
                               const auto [begin, end] = block(part);
                               for (size_t i = begin; i < end; ++i)
                                   firstPiece[part + 1] += CountPieces(*sources[i].path);
                           });
    for (size_t part = 0; part < parts; ++part)
        firstPiece[part + 1] += firstPiece[part];
    QList<Shape*> created(firstPiece[parts]);
    Shape** const pieceSlots = created.data();
    // Each piece's box beside it: the selection's bounds are united from
    // these without reading the pieces again.
    std::vector<std::vector<Rect2>> boxes(parts);
    const float tolerance = OutputTolerance();
    // United as GetShapeListBounds unites the pieces' boxes: in order, from
    // the first, each part's as soon as it and those before it are made.
    Rect2 united(0, 0, 0, 0);
    bool started = false;
    size_t unitedParts = 0;
    const auto uniteUpTo = [&](size_t end)
    {
        for (; unitedParts < end; ++unitedParts)
        {
            std::vector<Rect2>& part = boxes[unitedParts];
            if (part.empty())
                continue;
            const size_t skip = started ? 0 : 1;
            if (!started)
                united = part.front();
            started = true;
            united.UniteEach(part.data() + skip, part.size() - skip);
            part = std::vector<Rect2>();
        }
    };
    const auto build = [&](size_t part)
    {
        boxes[part].reserve(size_t(firstPiece[part + 1] - firstPiece[part]));
        Shape** at = pieceSlots + firstPiece[part];
        const auto [begin, end] = block(part);
        for (size_t i = begin; i < end; ++i)
            at = MakePieces(*sources[i].shape, *sources[i].path, tolerance, at, boxes[part]);
    };
    const bool held = !FileReadRunning() && (created.size() >= g_breakApartHeldFrom ||
                                             qsizetype(sources.size()) > BreakApartProgressFrom);
    if (!held)
        ThreadFanOut::RunParts(parts, build);
    else
    {
        // Many pieces are made a slice at a time with the window's events
        // between, but not the user's input, as a big import goes in; its
        // progress shows after half a second, and its Cancel, the only input
        // taken meanwhile, drops the pieces. The workers run only inside a
        // slice; the document is only read.
        ReadInsertionHold hold;
        const std::unique_ptr<DialogProgress> progress =
            MakeOperationProgress(Tr("Breaking apart..."), int(parts), 500, true);
        constexpr qint64 SliceNs = 40 * 1000 * 1000;
        size_t done = 0;
        // A slowed run goes one part at a time.
        size_t slice = g_breakApartPartPauseMs > 0 ? 1 : ThreadFanOut::SharedThreads();
        QElapsedTimer clock;
        const auto drop = [&created]
        {
            created.removeAll(nullptr);
            ShapeDisposal::Dispose(created);
        };
        while (done < parts)
        {
            const size_t count = std::min(slice, parts - done);
            clock.start();
            ThreadFanOut::RunParts(count, [&](size_t part) { build(done + part); });
            if (g_breakApartPartPauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(g_breakApartPartPauseMs));
            done += count;
            uniteUpTo(done);
            const qint64 took = clock.nsecsElapsed();
            if (took < SliceNs / 2 && g_breakApartPartPauseMs == 0)
                slice *= 2;
            else if (took > SliceNs && slice > 1)
                slice /= 2;
            const quint32 layout = Shape::LayoutRevision();
            // Once shown, the dialog takes its own input here.
            if (progress)
                progress->SetValue(int(done));
            ReadInsertionHold::GiveEventsTurn();
            // Cancelled, or what changed the design or the document
            // meanwhile may have taken a source away: the pieces go,
            // nothing is done.
            if ((progress && progress->WasCancelled()) || GetCurrentProject() != project ||
                Shape::LayoutRevision() != layout)
            {
                drop();
                return;
            }
        }
    }
    uniteUpTo(parts);
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(Tr("Break apart"));
    // The pieces of every source join the document in one step, in the
    // order each source's own step would have appended them.
    if (!created.isEmpty())
        stack->Push(new UndoAddNewShapes(created, nullptr, false));
    if (!removal.isEmpty())
        stack->Push(new UndoDeleteShapes(removal, false, true));
    stack->Push(new UndoChangeSelection(created, united));
    stack->EndGroup();
}

bool CanApplyCropPath(const QList<Shape*>& selection)
{
    if (selection.size() != 2 || !selection[0] || !selection[1])
        return false;
    Shape* bitmap = nullptr;
    Shape* partner = nullptr;
    if (selection[0]->GetType() == ShapeType_Bitmap && selection[1]->GetType() != ShapeType_Bitmap)
    {
        bitmap = selection[0];
        partner = selection[1];
    }
    else if (selection[1]->GetType() == ShapeType_Bitmap && selection[0]->GetType() != ShapeType_Bitmap)
    {
        bitmap = selection[1];
        partner = selection[0];
    }
    if (!bitmap || bitmap->TestFlag(Shape::UsesLink))
        return false;
    if (partner->GetType() != ShapeType_Group)
        return CropLayerOk(partner->layer) && partner->IsClosed();
    QSet<CutSetting*> layers;
    CollectLeafLayers(partner, layers);
    return layers.size() == 1 && CropLayerOk(*layers.cbegin()) && AnyClosedMember(partner);
}

void RotateSelectionAboutCentre(float radians)
{
    const QList<Shape*> selection = CurrentSelection();
    if (selection.isEmpty())
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mx = prefs && prefs->DeviceMirrorX;
    const bool my = prefs && prefs->DeviceMirrorY;
    const float angle = mx != my ? -radians : radians;
    GetUndoStack()->Push(new UndoRotateShapes(selection, angle, GetShapeListBounds(selection).Center()));
}
