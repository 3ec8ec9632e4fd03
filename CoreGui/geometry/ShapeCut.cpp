/*
 * Closes open paths, and cuts shapes into an inner and an outer part along a closed outline.
 * RunCutShapesCommand checks the selection, flattens the cutter and hands a ShapeCutJob to
 * CutShapesByShape, which sends the targets through the tree walk to the vector or bitmap cut.
 * Those sort copies and pieces into the job's result lists; filled shapes wait in the job until
 * the walk is over and are then cut together per layer. The command finally moves the lists into
 * two groups and pushes the undo steps. The job frees the cutter alone, so whoever runs the cut
 * must take over the results.
 */
#include "CoreGui/geometry/ShapeCut.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoImageSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

namespace
{
// Pieces meeting within this distance are joined, and closed within the weld.
constexpr float JoinDistance = 0.005f;
constexpr float JoinWeld = 0.0025f;
// The first tool layer: crop outlines are drawn there, never cut.
constexpr int CropLayerIndex = 30;

// A copy standing alone outside any group, where the shape stands in the world.
Shape* WorldCopy(const Shape* shape)
{
    Shape* copy = shape->Clone();
    // The clone leaves its parents behind, so their transforms are folded into its own.
    copy->SetTransform(shape->GetWorldTransform());
    return copy;
}

bool LiesInside(ShapeCutJob& job, PathShape* outline)
{
    // The convex test is tried only for a convex cutter, and a failure there still leaves the
    // general containment test to decide.
    return (job.convex && job.cutter->LiesInsideConvex(outline, true)) || job.cutter->ContainsPath(outline);
}

// A world copy of the shape with its outline; true when the copy has found
// its place already: nowhere (no outline), untouched outside, or whole
// inside the cutter.
bool PlaceWhole(ShapeCutJob& job, Shape* shape, Shape*& copy, PathShape*& outline)
{
    // After a true return the copy belongs to a result list or is already deleted, so the caller
    // must not touch it; after false the caller has to place or delete it.
    copy = WorldCopy(shape);
    outline = copy->GetPath();
    if (!outline || outline->PrimCount() == 0)
    {
        delete copy;
        return true;
    }
    if (!job.cutter->GetBounds().Intersects(outline->GetBounds()))
    {
        job.outsideUntouched.append(copy);
        return true;
    }
    if (LiesInside(job, outline))
    {
        job.insideWhole.append(copy);
        return true;
    }
    return false;
}

// A part of a split goes whole when it is one chain; otherwise its contours
// are rejoined where they meet and go one by one.
void TakePart(PathShape* part, QList<Shape*>& out)
{
    // The part is consumed: it goes into the list itself, or is deleted once its contours have
    // been split off.
    if (!part)
        return;
    if (!part->HasContourBreaks())
    {
        out.append(part);
        return;
    }
    QList<Shape*> split;
    part->SplitSubpaths(split);
    delete part;
    QList<PathShape*> paths;
    for (Shape* s : std::as_const(split))
        paths.append(static_cast<PathShape*>(s));
    JoinCutPieces(paths);
    for (PathShape* path : std::as_const(paths))
        out.append(path);
}

// The shapes pass to the group. Each bitmap goes in together with its crop outline, and the
// geometry is invalidated once, after the last child.
GroupShape* GroupOf(const QList<QList<Shape*>>& lists, const QList<QPair<BitmapShape*, Shape*>>& pairs)
{
    auto* group = new GroupShape;
    for (const QList<Shape*>& list : lists)
        for (Shape* shape : list)
            group->AddChild(shape, false);
    for (const auto& pair : pairs)
    {
        group->AddChild(pair.first, false);
        group->AddChild(pair.second, false);
    }
    group->InvalidateGeometry();
    return group;
}

QString CommandText(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}
} // namespace

// --- closing ---

bool CloseShapes(CloseShapesJob& job, float tolerance, bool mergeOnly)
{
    job.output.clear();
    job.examined = 0;
    job.closed = 0;
    if (job.input.isEmpty())
        return false;
    for (Shape* shape : std::as_const(job.input))
    {
        ++job.examined;
        if (!shape || shape->GetType() != ShapeType_Path)
        {
            // A null keeps the output in step with the input, so index i means the same shape in
            // both lists.
            job.output.append(nullptr);
            continue;
        }
        auto* copy = static_cast<PathShape*>(shape->Clone());
        copy->ownerArray = shape->ownerArray;
        // Baked before the ends are compared, so that the tolerance applies to the path with its
        // own transform applied.
        copy->BakeTransform(0);
        if (!copy->CloseOpenEnds(tolerance, mergeOnly))
        {
            // Not linked into the array: it only borrowed the link.
            copy->ownerArray = nullptr;
            delete copy;
            job.output.append(nullptr);
            continue;
        }
        job.output.append(copy);
        ++job.closed;
    }
    if (job.closed == 0)
        return false;

    QList<Shape*> oldShapes;
    QList<Shape*> newShapes;
    for (qsizetype i = 0; i < job.output.size(); ++i)
    {
        if (!job.output.at(i))
            continue;
        oldShapes.append(job.input.at(i));
        newShapes.append(job.output.at(i));
    }
    GetUndoStack()->Push(new UndoReplaceShapes(oldShapes, newShapes, QStringLiteral("Close Shapes")));
    LaserEvent::Send(LaserEvent_DocumentModified);
    return true;
}

// --- cutting ---

ShapeCutJob::~ShapeCutJob()
{
    delete cutter;
}

void CutShapesByShape(ShapeCutJob& job)
{
    QElapsedTimer timer;
    timer.start();
    if (job.cutter)
    {
        for (Shape* target : std::as_const(job.targets))
            if (target)
                CutShapeTree(job, target);
        // The loop merely collects filled shapes, so the layer pass has to follow it; any earlier,
        // a layer's set would be incomplete.
        CutFilledShapesByLayer(job);
    }
    if (DebugLogEnabled)
        qDebug() << "ShapeCut:" << timer.elapsed() << "ms";
}

void CutShapeTree(ShapeCutJob& job, Shape* shape)
{
    switch (shape->GetType())
    {
    case ShapeType_Group:
        // Children are cut one by one into flat lists, so the nesting of groups is not rebuilt in
        // the result.
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            CutShapeTree(job, child);
        break;
    case ShapeType_Bitmap:
        CutBitmapShape(job, shape);
        break;
    default:
        CutVectorShape(job, shape);
        break;
    }
}

void CutVectorShape(ShapeCutJob& job, Shape* shape)
{
    Shape* copy = nullptr;
    PathShape* outline = nullptr;
    if (PlaceWhole(job, shape, copy, outline))
        return;
    // Closed shapes on filled layers are areas: splitting them as lines would leave open pieces
    // with nothing to fill.
    if (copy->IsClosed() && copy->layer && copy->layer->HasFill())
    {
        job.filledShapes.append(copy);
        return;
    }
    PathShape* inside = nullptr;
    PathShape* outside = nullptr;
    // Without a split, one of the two pointers may come back as the outline itself, naming the
    // side it lies on. The copy is then kept instead of the outline, so a rectangle stays a
    // rectangle.
    if (!outline->SplitByShape(job.cutter, &inside, &outside))
    {
        if (inside == outline)
            job.insideWhole.append(copy);
        else if (outside == outline)
            job.outsideUntouched.append(copy);
        else
            delete copy;
        return;
    }
    TakePart(inside, job.insidePieces);
    TakePart(outside, job.outsidePieces);
    delete copy;
}

void CutBitmapShape(ShapeCutJob& job, Shape* shape)
{
    // A masked bitmap is already cropped by its mask.
    if (shape->TestFlag(Shape::UsesLink))
        return;
    Shape* placed = nullptr;
    PathShape* outline = nullptr;
    if (PlaceWhole(job, shape, placed, outline))
        return;
    auto* copy = static_cast<BitmapShape*>(placed);
    CutSetting* toolLayer = GetCutSetting(CropLayerIndex, false);
    auto* inner = static_cast<PathShape*>(job.cutter->Clone());
    auto* hole = static_cast<PathShape*>(job.cutter->Clone());
    auto* frame = static_cast<PathShape*>(outline->Clone());
    frame->SetTransform(copy->transform);
    for (PathShape* crop : {inner, hole, frame})
        crop->layer = toolLayer;
    // Inside the frame and outside the cutter, by the even-odd rule of crops.
    auto* outer = new GroupShape;
    // A point of the image inside the cutter lies within both hole and frame, a count of two, and
    // is hidden; one outside the cutter lies within the frame alone, a count of one, and shows.
    outer->AddChild(hole, false);
    outer->AddChild(frame, true);
    auto* second = static_cast<BitmapShape*>(copy->Clone());
    job.insideBitmapPairs.append({copy, inner});
    job.outsideBitmapPairs.append({second, outer});
}

void CutFilledShapesByLayer(ShapeCutJob& job)
{
    while (!job.filledShapes.isEmpty())
    {
        CutSetting* layer = job.filledShapes.first()->layer;
        // The filled copies of one layer, cut together under the even-odd rule.
        auto* group = new GroupShape;
        // Backwards, because takeAt moves the later entries down by one.
        for (qsizetype i = job.filledShapes.size() - 1; i >= 0; --i)
            if (job.filledShapes.at(i)->layer == layer)
                group->AddChild(job.filledShapes.takeAt(i), false);
        group->InvalidateGeometry();

        ShapeBoolean inside;
        inside.subject = job.cutter;
        inside.clip = group;
        inside.Execute(ShapeBoolean::OpIntersection);
        ShapeBoolean outside;
        // An intersection is the same either way round, but the difference needs the filled shapes
        // as subject: what remains is their area outside the cutter.
        outside.subject = group;
        outside.clip = job.cutter;
        outside.Execute(ShapeBoolean::OpDifference);
        if (inside.result)
        {
            // The engine picks the layer by contour count, and the cutter's contour can vote too.
            // One filled contour on layer 5 against a cutter contour on layer 2 is a tie that goes
            // to 2, so the layer is set back to 5 here.
            SetLayerRecursive(inside.result, layer);
            job.insidePieces.append(inside.result);
        }
        if (outside.result)
        {
            SetLayerRecursive(outside.result, layer);
            job.outsidePieces.append(outside.result);
        }
        delete group;
    }
}

void JoinCutPieces(QList<PathShape*>& paths)
{
    bool joined = true;
    // The search starts over after each join, since the joined path has new ends that may meet a
    // piece already passed over. Each join shortens the list by one, so this ends.
    while (joined)
    {
        joined = false;
        for (qsizetype i = 0; i < paths.size() && !joined; ++i)
        {
            for (qsizetype j = i + 1; j < paths.size(); ++j)
            {
                PathShape* both = paths.at(i)->JoinEnds(paths.at(j), JoinDistance, JoinWeld);
                if (!both)
                    continue;
                delete paths.at(i);
                delete paths.at(j);
                // j is greater than i, so removing it leaves index i in place: when the first and
                // third of three paths join, the list becomes the join followed by the second.
                paths.removeAt(j);
                paths[i] = both;
                joined = true;
                break;
            }
        }
    }
}

void SetLayerRecursive(Shape* shape, CutSetting* layer)
{
    if (!shape)
        return;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            SetLayerRecursive(child, layer);
        return;
    }
    shape->layer = layer;
}

bool RunCutShapesCommand(const QList<Shape*>& selection, QString* message)
{
    auto fail = [message](const char* text)
    {
        if (message)
            *message = CommandText(text);
        return false;
    };
    if (message)
        message->clear();
    if (selection.size() < 2 || selection.contains(nullptr))
        return fail("You need to select at least one shape to be cut, and one shape as the cutter");
    Shape* cutterShape = selection.last();
    const ShapeType type = cutterShape->GetType();
    PathShape* outline = type == ShapeType_Group || type == ShapeType_Bitmap || type == ShapeType_Text
                             ? nullptr
                             : cutterShape->GetPath();
    if (!outline || !outline->IsClosed() || outline->HasContourBreaks())
        return fail("The cutting shape must be a single, closed path, not a group, bitmap, or text");
    Shape* collected = cutterShape->CollectPaths(OutputTolerance());
    if (!collected || collected->GetType() != ShapeType_Path)
    {
        delete collected;
        return fail("The cutting shape must be a single, closed path, not a group, bitmap, or text");
    }

    ShapeCutJob job;
    job.cutter = static_cast<PathShape*>(collected);
    job.convex = job.cutter->IsQuickConvex();
    QList<Shape*> taken;
    for (qsizetype i = 0; i + 1 < selection.size(); ++i)
    {
        Shape* target = selection.at(i);
        // A masked bitmap still enters the targets, where CutBitmapShape passes it by; leaving it
        // out of the taken shapes is what keeps it in the document.
        job.targets.append(target);
        // A masked bitmap is not cut; it stays where it is.
        if (!(target->GetType() == ShapeType_Bitmap && target->TestFlag(Shape::UsesLink)))
            taken.append(target);
    }
    taken.append(cutterShape);
    CutShapesByShape(job);

    GroupShape* inside = GroupOf({job.insideWhole, job.insidePieces}, job.insideBitmapPairs);
    GroupShape* outside = GroupOf({job.outsideUntouched, job.outsidePieces}, job.outsideBitmapPairs);
    const bool hasInside = inside->CountShapesRecursive() > 0;
    const bool hasOutside = outside->CountShapesRecursive() > 0;
    // Nothing came out, for example with a masked bitmap as the sole target. Leaving before the
    // delete step is pushed keeps the cutter in the document.
    if (!hasInside && !hasOutside)
    {
        delete inside;
        delete outside;
        return false;
    }

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Cut Shapes"));
    stack->Push(new UndoDeleteShapes(taken, false, true));
    if (hasOutside)
        stack->Push(new UndoImportShape(outside, QStringLiteral("Outside"), nullptr));
    else
        delete outside;
    if (hasInside)
        stack->Push(new UndoImportShape(inside, QStringLiteral("Inside"), nullptr));
    else
        delete inside;
    // The crops come after both imports, so each bitmap is part of an imported group by the time
    // its crop step is pushed.
    for (const auto& pair : std::as_const(job.insideBitmapPairs))
        stack->Push(new UndoApplyCropToImage(pair.first, pair.second));
    for (const auto& pair : std::as_const(job.outsideBitmapPairs))
        stack->Push(new UndoApplyCropToImage(pair.first, pair.second));
    stack->Push(new UndoChangeSelection(hasOutside ? static_cast<Shape*>(outside) : inside));
    stack->EndGroup();
    return true;
}
