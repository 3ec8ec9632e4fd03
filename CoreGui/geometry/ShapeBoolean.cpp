/*
 * Combines two shapes by area and offers this as an undoable command. RunBooleanCommand points a
 * ShapeBoolean at the first two selected shapes and calls Execute, which loads the flattened
 * contours into the clipper, runs it and turns the returned polygons back into paths. Loading also
 * tallies the contours per layer, and that tally picks the layer of the result, so LoadShapes has
 * to run before the layer is asked for. The engine owns its flattened contours, while the result
 * passes to the caller, here to the import step on the undo stack.
 */
#include "CoreGui/geometry/ShapeBoolean.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/ClipperContours.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QDebug>

#include <cmath>
#include <exception>

namespace
{
ClipperLib::ClipType ClipTypeOf(int op)
{
    switch (op)
    {
    case ShapeBoolean::OpIntersection:
        return ClipperLib::ctIntersection;
    case ShapeBoolean::OpUnion:
        return ClipperLib::ctUnion;
    case ShapeBoolean::OpExclusiveOr:
        return ClipperLib::ctXor;
    default:
        return ClipperLib::ctDifference;
    }
}
} // namespace

ShapeBoolean::ShapeBoolean() = default;

ShapeBoolean::~ShapeBoolean()
{
    ClearFlattened();
}

void ShapeBoolean::ClearFlattened()
{
    qDeleteAll(subjectContours);
    qDeleteAll(clipContours);
    subjectContours.clear();
    clipContours.clear();
}

void ShapeBoolean::LoadShapes()
{
    // Contours and clipper polygons of an earlier run go first; otherwise they would take part in
    // this one.
    ClearFlattened();
    clipper.Clear();

    QList<Shape*> subjects;
    QList<Shape*> clips;
    if (subject)
        subject->CollectClosedSubpaths(subjects, FlattenTolerance);
    if (clip)
        clip->CollectClosedSubpaths(clips, FlattenTolerance);
    for (Shape* s : std::as_const(subjects))
        subjectContours.append(static_cast<PathShape*>(s));
    for (Shape* s : std::as_const(clips))
        clipContours.append(static_cast<PathShape*>(s));

    const int total = int(subjects.size() + clips.size());
    std::unique_ptr<DialogProgress> progress = MakeOperationProgress(QString(), total, 300, false);

    // Both lists share one progress range. With 3 subject and 2 clip contours the first tree
    // covers 0 to 3 and the second 3 to 5.
    const QList<Shape*>* lists[2] = {&subjects, &clips};
    int base = 0;
    for (int listIndex = 0; listIndex < 2; ++listIndex)
    {
        // Each list gets a tree of its own, so nesting is judged within one operand and never
        // across the two.
        const QList<Shape*>& list = *lists[listIndex];
        const int end = base + int(list.size());
        {
            // Outer rings end counter-clockwise and holes clockwise, however
            // they were drawn, so that even-odd filling sees what the user sees.
            PathTree tree;
            tree.Build(list, false, false, true, progress.get(), base, end);
            for (const PathTreeNode* node : std::as_const(tree.nodes))
                PathTree::OrientToDepth(node);
        }
        if (progress)
            progress->SetValue(end);
        for (Shape* contour : list)
            AddPaths(contour, listIndex);
        base = end;
    }
}

void ShapeBoolean::AddPaths(Shape* shape, int listIndex)
{
    if (!shape)
        return;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            AddPaths(child, listIndex);
        return;
    }
    PathShape* path = shape->GetPath();
    if (!path)
        return;
    // A contour without a layer still reaches the clipper; it just has no vote on the result's
    // layer.
    if (path->layer)
    {
        const qint32 index = path->layer->layer ? path->layer->layer->index : 0;
        if (index >= 0)
        {
            // The tally grows to fit: a first contour on layer 3 makes it {0, 0, 0, 1}.
            while (layerCounts.size() <= index)
                layerCounts.append(0);
            ++layerCounts[index];
        }
    }
    // The flattened copies are in world coordinates already.
    const ClipperLib::PolyType type = listIndex == 0 ? ClipperLib::ptSubject : ClipperLib::ptClip;
    for (const ClipperLib::Path& polygon : LineContours(*path, XForm::Identity, Scale))
    {
        try
        {
            // A degenerate polygon is refused by the library; that is fine.
            clipper.AddPath(polygon, type, true);
        }
        catch (const std::exception& e)
        {
            qWarning() << "ShapeBoolean: polygon refused:" << e.what();
        }
    }
}

int ShapeBoolean::ResultLayerIndex() const
{
    // The strict comparison keeps the earlier index on a tie: {2, 0, 2} gives 0. An empty tally
    // gives 0 as well, since the loop never starts.
    int best = 0;
    for (int i = 1; i < layerCounts.size(); ++i)
        if (layerCounts.at(i) > layerCounts.at(best))
            best = i;
    return best;
}

PathShape* ShapeBoolean::BuildPath(const ClipperLib::Path& points, CutSetting* layer) const
{
    auto* path = new PathShape;
    path->layer = layer;
    QList<PathVertex>& verts = path->verts.list;
    QList<PathPrim>& prims = path->prims.list;
    auto corner = [](const Point2& p)
    {
        PathVertex v(p, Point2(1.0f, 0.0f), Point2(1.0f, 0.0f));
        return v;
    };
    for (const ClipperLib::IntPoint& point : points)
    {
        // Back to millimetres: 6144 units become 1.5.
        const Point2 p(float(double(point.X) / Scale), float(double(point.Y) / Scale));
        if (!verts.isEmpty())
        {
            PathVertex& last = verts.last();
            // Points this close are one corner: the two meet at their midpoint.
            if (std::fabs(p.x - last.x) < MergeDistance && std::fabs(p.y - last.y) < MergeDistance)
            {
                // The moved vertex is what the next point is compared with, so a run of close
                // points collapses step by step.
                last.SetPos((last.Pos() + p) * 0.5f);
                continue;
            }
        }
        verts.append(corner(p));
        const qint32 index = qint32(verts.size()) - 1;
        if (index > 0)
            prims.append(PathPrim(PrimType_Line, index - 1, index));
    }
    // The polygon comes without a repeated end point, so a line back to vertex 0 closes it. A
    // single vertex gets no line, which Execute takes as the sign to drop the path.
    if (!prims.isEmpty())
        prims.append(PathPrim(PrimType_Line, qint32(verts.size()) - 1, 0));
    path->FitArcs(0.25f * OutputTolerance());
    return path;
}

void ShapeBoolean::Execute(int op)
{
    // An earlier result is forgotten, not deleted, since it belongs to the caller.
    result = nullptr;
    LoadShapes();

    ClipperLib::Paths solution;
    try
    {
        clipper.Execute(ClipTypeOf(op), solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    }
    catch (const std::exception& e)
    {
        // After a failure the empty solution leaves the result null, the same as for shapes that
        // yield no area.
        qWarning() << "ShapeBoolean: clipping failed:" << e.what();
        solution.clear();
    }

    CutSetting* layer = LayerTablesReady() ? GetCutSetting(ResultLayerIndex(), false) : nullptr;
    QList<PathShape*> paths;
    for (const ClipperLib::Path& points : solution)
    {
        PathShape* path = BuildPath(points, layer);
        // A contour that merged into a single point outlines nothing.
        if (path->PrimCount() == 0)
        {
            delete path;
            continue;
        }
        paths.append(path);
    }
    if (paths.size() == 1)
    {
        result = paths.first();
    }
    else if (paths.size() > 1)
    {
        auto* group = new GroupShape;
        for (PathShape* path : std::as_const(paths))
            group->AddChild(path, true);
        result = group;
    }
}

bool RunBooleanCommand(const QList<Shape*>& selection, int op)
{
    if (selection.size() < 2 || !selection.at(0) || !selection.at(1))
        return false;
    if (op < 0 || op > ShapeBoolean::OpExclusiveOr)
        op = ShapeBoolean::OpDifference;
    // The engine lives on the stack and frees its flattened contours on return; the result
    // outlives it.
    ShapeBoolean engine;
    engine.subject = selection.at(0);
    engine.clip = selection.at(1);
    engine.Execute(op);
    if (!engine.result)
        return false;

    // Operands in one array keep it, and a lone membership is passed on. With two different arrays
    // a difference stays in the subject's, as it is a remainder of the subject; the other
    // operations get none.
    ArrayShape* a = engine.subject->ownerArray;
    ArrayShape* b = engine.clip->ownerArray;
    ArrayShape* parentArray = nullptr;
    if (a && b)
        parentArray = a == b ? a : (op == ShapeBoolean::OpDifference ? a : nullptr);
    else
        parentArray = a ? a : b;

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Weld shapes"));
    stack->Push(new UndoImportShape(engine.result, QStringLiteral("Weld"), parentArray));
    stack->Push(new UndoDeleteShapes(selection, false, true));
    stack->Push(new UndoChangeSelection(engine.result));
    stack->EndGroup();
    return true;
}
