#include "app/canvas/ArrangeOperations.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTransformSteps.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>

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

// The moves an operation made one after the other go on the stack as the
// steps one move each would have left: one move as that move's own step,
// several as one step under the operation's name, none as nothing. The
// window hears of them once.
void PushMoves(UndoMoveShapesEach* moves)
{
    if (moves->Count() == 0)
    {
        delete moves;
        return;
    }
    UndoMoveShapesEach::SendEvents();
    UndoStack* stack = GetUndoStack();
    if (UndoMoveShapes* only = moves->TakeOnlyMove())
    {
        delete moves;
        stack->Push(only);
        return;
    }
    stack->Push(moves);
}

// The same for scales; `scales` is given a new empty step afterwards.
void PushScales(UndoScaleEachShape*& scales, const QString& name, qsizetype expected)
{
    UndoScaleEachShape* made = scales;
    scales = new UndoScaleEachShape(name, expected);
    if (made->Count() == 0)
    {
        delete made;
        return;
    }
    UndoScaleEachShape::SendEvents();
    UndoStack* stack = GetUndoStack();
    if (UndoScaleShapes* only = made->TakeOnlyScale())
    {
        delete made;
        stack->Push(only);
        return;
    }
    stack->Push(made);
}

// Every 64-byte line of a shape that reading its bounds and moving it read.
constexpr unsigned MoveLines = ShapeLinks | ShapeBoxes | ShapePlace;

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
    PushMoves(moves);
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
                             PushScales(scales, name, 0);
                             stack->Push(new UndoScaleShapes(shape, factors, centre));
                             return;
                         }
                         scales->Add(shape, factors, centre);
                     });
    PushScales(scales, name, 0);
    delete scales;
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
    PushMoves(moves);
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
    QList<DistributionRecord> records;
    records.reserve(n);
    VisitShapesAhead(shapes, ShapeLinks | ShapeBoxes,
                     [&](Shape* shape)
                     {
                         DistributionRecord record;
                         record.shape = shape;
                         record.box = shape->GetBounds();
                         record.key = mode == 0 ? Centre(record.box, axis) : Min(record.box, axis);
                         records.append(record);
                     });
    std::stable_sort(records.begin(), records.end(),
                     [](const DistributionRecord& a, const DistributionRecord& b) { return a.key < b.key; });
    // Nothing moves before the one step below: the boxes the records hold
    // are the shapes' current ones.
    QList<Shape*> moved;
    QList<Point2> offsets;
    moved.reserve(n - 2);
    offsets.reserve(n - 2);
    if (mode == 0)
    {
        const float c0 = Centre(records.first().box, axis);
        const float cn = Centre(records.last().box, axis);
        const float step = (cn - c0) / float(n - 1);
        float t = c0;
        for (int i = 1; i < n - 1; ++i)
        {
            t += step;
            moved.append(records[i].shape);
            offsets.append(OnAxis(t - Centre(records[i].box, axis), axis));
        }
    }
    else
    {
        // The whole selection's extent, locked shapes included.
        const float E = Size(GetShapeListBounds(selection), axis);
        float S = 0.0f;
        for (const DistributionRecord& record : std::as_const(records))
            S += Size(record.box, axis);
        const float gap = (E - S) / float(n - 1);
        float p = Max(records.first().box, axis);
        for (int i = 1; i < n - 1; ++i)
        {
            const Rect2& b = records[i].box;
            p += gap;
            moved.append(records[i].shape);
            offsets.append(OnAxis(p - Min(b, axis), axis));
            p += Size(b, axis);
        }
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
    };
    QList<Entry> lower; // decreasing centres: nearest first
    QList<Entry> upper; // increasing centres
    VisitShapesAhead(shapes, ShapeLinks | ShapeBoxes,
                     [&](Shape* shape)
                     {
                         const Rect2 b = shape->GetBounds();
                         const float c = (Min(b, axis) + Max(b, axis)) * 0.5f;
                         if (c < mid)
                             lower.append({shape, c});
                         else if (c > mid)
                             upper.append({shape, c});
                     });
    // A shape goes after those already met with the same centre.
    std::stable_sort(lower.begin(), lower.end(), [](const Entry& a, const Entry& b) { return a.centre > b.centre; });
    std::stable_sort(upper.begin(), upper.end(), [](const Entry& a, const Entry& b) { return a.centre < b.centre; });
    if (lower.isEmpty() && upper.isEmpty())
    {
        for (int i = 0; i < n; ++i)
        {
            if (i < n / 2)
                lower.append({shapes[i], 0.0f});
            else if (i > n / 2)
                upper.append({shapes[i], 0.0f});
        }
    }
    auto* moves = new UndoMoveShapesEach(name, lower.size() + upper.size());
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
    PushMoves(moves);
    stack->EndGroup();
}

void BreakApartShapes(const QList<Shape*>& selection)
{
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(Tr("Break apart"));
    QList<Shape*> removal;
    QList<Shape*> created;
    for (Shape* source : selection)
    {
        if (!source || source->IsLocked())
            continue;
        PathShape* path = source->GetPath();
        if (!path || path->PrimCount() == 1)
            continue;
        removal.append(source);
        QList<Shape*> pieces;
        for (qsizetype i = 0; i < path->PrimCount(); ++i)
        {
            const PathPrim& prim = path->Prim(i);
            if (prim.start < 0 || prim.end < 0 || prim.start >= path->VertexCount() ||
                prim.end >= path->VertexCount())
                continue;
            auto* piece = new PathShape;
            piece->CopyBaseFrom(*source);
            // The piece is not selected until the selection step says so.
            piece->SetFlag(Shape::Selected | Shape::UsedByLink | Shape::UsesLink, false);
            piece->usedBy = nullptr;
            piece->verts.Append(path->Vertex(prim.start));
            piece->verts.Append(path->Vertex(prim.end));
            PathPrim copy = prim;
            copy.start = 0;
            copy.end = 1;
            piece->prims.Append(copy);
            piece->InvalidateGeometry();
            piece->InvalidateContent();
            pieces.append(piece);
        }
        created += pieces;
    }
    // The pieces of every source join the document in one step, in the
    // order each source's own step would have appended them.
    if (!created.isEmpty())
        stack->Push(new UndoAddNewShapes(created, nullptr, false));
    if (!removal.isEmpty())
        stack->Push(new UndoDeleteShapes(removal, false, true));
    stack->Push(new UndoChangeSelection(created));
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
