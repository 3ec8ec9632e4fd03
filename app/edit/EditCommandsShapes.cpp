// The shape edit commands: undo and redo, delete, the booleans and weld,
// automatic grouping and joining, closing and converting paths, the planned
// cut path, cutting with a cutter shape, duplicates and overlapping lines,
// locks, the outline hull and text on a path. Each change is one undo entry.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/UITool.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/PathTree.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/geometry/DuplicateSearch.h"
#include "CoreGui/geometry/HullCollector.h"
#include "CoreGui/geometry/JoinShapes.h"
#include "CoreGui/geometry/ShapeBoolean.h"
#include "CoreGui/geometry/ShapeCut.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/OverlapRemover.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoConvertSteps.h"
#include "CoreGui/undo/UndoPathSteps.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "CoreGui/undo/UndoTextSteps.h"

#include <QDebug>
#include <QHash>
#include <QLabel>
#include <QProgressDialog>
#include <QSet>

#include <memory>

namespace
{
// The shapes of the selection, or every top-level shape when it is empty.
QList<Shape*> SelectionOrDocument(const ShapeList& selection)
{
    // The selection comes back in its own order, the fallback in document order. Groups stay whole
    // in both, so callers that need single shapes have to take them apart.
    if (!selection.IsEmpty())
        return selection.Shapes();
    QList<Shape*> all;
    if (Project* project = GetCurrentProject())
    {
        for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
            all.append(shape);
    }
    return all;
}

bool DocumentHasShapes()
{
    const Project* project = GetCurrentProject();
    return project && project->FirstShape();
}

// Sets the window's busy flag for the life of the object.
struct BusyScope
{
    // The destructor clears the flag on every way out, early returns included. It writes false and
    // doesn't restore the earlier value, so two scopes on the same flag must not be nested.
    explicit BusyScope(bool& flag) : busy(flag) { busy = true; }
    ~BusyScope() { busy = false; }
    bool& busy;
};
} // namespace

// --- undo and redo ---

void EditCommands::on_actionUndo_triggered()
{
    UITool* tool = ui.ewEdit->Tool();
    // A tool in the middle of an action, or one that forbids undo, blocks the command. With no
    // tool set nothing stands in the way.
    if (tool && (tool->IsBusy() || !tool->AllowsUndo()))
        return;
    UndoStack* stack = GetUndoStack();
    if (stack->CanUndo())
        stack->Undo();
}

void EditCommands::on_actionRedo_triggered()
{
    UITool* tool = ui.ewEdit->Tool();
    if (tool && (tool->IsBusy() || !tool->AllowsRedo()))
        return;
    UndoStack* stack = GetUndoStack();
    if (stack->CanRedo())
        stack->Redo();
}

// --- delete ---

void EditCommands::on_actionDelete_triggered()
{
    DeleteSelected(false);
}

// Shared by the delete command, which passes false, and callers that pass `cut` as true; the flag
// goes straight to the undo step.
void EditCommands::DeleteSelected(bool cut)
{
    if (m_window.Selection().IsEmpty())
        return;
    UITool* tool = ui.ewEdit->Tool();
    if (tool && (tool->IsBusy() || !tool->AllowsCommands()))
        return;
    // The selection's own list goes to the step, which shares it.
    const QList<Shape*> shapes = m_window.Selection().Shapes();
    auto* step = new UndoDeleteShapes(shapes, cut, true);
    // The step already knows after construction whether it leaves locked shapes behind. The answer
    // is read before Push because the stack takes the step over there.
    const bool anyLocked = step->LeftLockedShapes();
    GetUndoStack()->Push(step);
    AppPrefs* prefs = GetAppPrefs();
    if (anyLocked && prefs && prefs->ShowLockedShapesWarning)
    {
        ShowInfoMessage(
            tr("Locked shapes"),
            tr("Some shapes in your selection are locked.\nTo delete, select the shapes, right-click, "
               "choose 'Unlock Selected Shapes'\nThen you can delete them as usual."));
        // Clearing the preference makes this a one-time notice: later deletions skip locked shapes
        // without a message until the preference is set again.
        prefs->ShowLockedShapesWarning = false;
    }
}

// --- booleans and weld ---

bool EditCommands::BooleanSelected(int op)
{
    if (m_window.Selection().Count() < 2)
        return false;
    // The engine runs inside the command; the canvas timer rests meanwhile.
    BusyScope busy(m_window.JobBusy());
    // Operation codes from 4 up run as a difference; 0 to 3 pass unchanged.
    return RunBooleanCommand(m_window.Selection().Shapes(), op < 4 ? op : ShapeBoolean::OpDifference);
}

void EditCommands::on_actionSubtract_triggered()
{
    BooleanSelected(ShapeBoolean::OpDifference);
}

void EditCommands::on_actionIntersection_triggered()
{
    BooleanSelected(ShapeBoolean::OpIntersection);
}

void EditCommands::on_actionUnion_triggered()
{
    BooleanSelected(ShapeBoolean::OpUnion);
}

// Merges the usable shapes of the selection into one result, then imports it, deletes the
// selection and selects the result as a single undo entry. The result is computed before the entry
// opens, so a failure leaves the document and the undo history as they were.
void EditCommands::on_actionWeld_Shapes_triggered()
{
    ShapeOffsetter offsetter;
    // With a distance of 0 the outlines don't grow or shrink; the offsetter is used only to merge
    // them.
    offsetter.distance = 0.0f;
    offsetter.cornerStyle = ShapeOffsetter::CornerMiter;
    QSet<ArrayShape*> owners;
    for (Shape* shape : m_window.Selection().Shapes())
    {
        if (shape->GetType() == ShapeType_Bitmap)
            continue;
        // Text goes in without the closed test. Other shapes are refused only if they have an
        // outline and it is open, so a shape without an outline of its own is still passed on.
        if (shape->GetType() != ShapeType_Text)
        {
            PathShape* outline = shape->GetPath();
            if (outline && !outline->IsClosed())
                continue;
        }
        offsetter.inputs.append(shape);
        if (shape->ownerArray)
            owners.insert(shape->ownerArray);
    }
    if (offsetter.inputs.isEmpty())
        return;
    offsetter.Compute(false, true);
    Shape* result = offsetter.result;
    if (!result)
        return;
    // The result joins an array only if the inputs name exactly one. Two members of array A give
    // A, and so does one member of A with a free shape; members of A and B give null, and the
    // result is imported without a parent array.
    ArrayShape* parentArray = owners.size() == 1 ? *owners.begin() : nullptr;
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Weld shapes"));
    stack->Push(new UndoImportShape(result, QStringLiteral("Weld"), parentArray));
    // The skipped shapes go too.
    stack->Push(new UndoDeleteShapes(m_window.Selection().Shapes(), false, true));
    stack->Push(new UndoChangeSelection(result));
    stack->EndGroup();
}

// --- automatic grouping and joining ---

void EditCommands::on_actionAuto_Group_triggered()
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    // World outlines of the candidates: the tree compares positions.
    QList<Shape*> outlines;
    // Tree nodes know only the temporary outlines, so this map leads from an outline back to the
    // document shape that is to be grouped.
    QHash<Shape*, Shape*> shapeOfOutline;
    // Keeps every collected outline alive until the command ends, because the tree's nodes point
    // at them. It is declared before the tree and so is destroyed after it.
    std::vector<std::unique_ptr<Shape>> owned;
    for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        const ShapeType type = shape->GetType();
        if (type == ShapeType_Group || type == ShapeType_VirtualArray || shape->ownerArray ||
            shape->TestFlag(Shape::UsedByLink) || !shape->GetPath())
            continue;
        Shape* outline = shape->CollectPaths(OutputTolerance());
        if (!outline)
            continue;
        owned.emplace_back(outline);
        // An outline that isn't one plain path stays out of the tree, but it is already in `owned`
        // and gets freed with the rest.
        if (outline->GetType() != ShapeType_Path)
            continue;
        outlines.append(outline);
        shapeOfOutline.insert(outline, shape);
    }
    const QList<Shape*> selected = m_window.Selection().Shapes();
    // Taken before the first step is pushed, because each group step below changes the selection.
    const QSet<Shape*> inSelection(selected.begin(), selected.end());

    PathTree tree;
    tree.markInnerFlags = false;
    {
        // The progress object lives only in this block, so it is gone before any undo step runs.
        std::unique_ptr<DialogProgress> progress =
            MakeOperationProgress(tr("Computing Inner/Outer shapes..."), 1000, 200, false);
        tree.Build(outlines, false, false, true, progress.get(), 0, 1000);
    }

    auto shapeOf = [&](const PathTreeNode* node) -> Shape*
    {
        Shape* shape = node ? shapeOfOutline.value(node->shape) : nullptr;
        if (!shape && node && DebugLogEnabled)
            qDebug() << "AutoGroup: PathToShape not found - is this possible?";
        return shape;
    };
    QList<PathTreeNode*> roots;
    QHash<PathTreeNode*, QList<Shape*>> lists;
    for (PathTreeNode* node : std::as_const(tree.nodes))
    {
        if (!node->shape)
            continue;
        // A top node without children neither contains nor lies in another shape, and skipping it
        // avoids a group of one.
        if (!node->parent && node->children.isEmpty())
            continue;
        PathTreeNode* root = node;
        if (inSelection.isEmpty())
        {
            // Without a selection the climb goes to the outermost shape. If A holds B and B holds
            // C, all three are listed under A.
            while (root->parent)
                root = root->parent;
        }
        else
        {
            // With a selection the climb stops at the first unselected ancestor, and the test
            // after it then drops the node. A shape therefore counts only if it and all shapes
            // around it are selected: with A holding B holding C, selecting A and B groups those
            // two, while selecting only B and C groups nothing.
            while (inSelection.contains(shapeOfOutline.value(root->shape)) && root->parent)
                root = root->parent;
            if (!inSelection.contains(shapeOfOutline.value(root->shape)))
                continue;
        }
        Shape* shape = shapeOf(node);
        if (!shape)
            continue;
        // A QHash has no fixed order, so `roots` remembers the order in which the groups were
        // first met, and the steps are pushed in that order.
        if (!lists.contains(root))
            roots.append(root);
        lists[root].append(shape);
    }
    if (roots.isEmpty())
        return;
    UndoStack* stack = GetUndoStack();
    // One group is one step and needs no enclosing entry.
    if (roots.size() == 1)
    {
        stack->Push(new UndoGroupShapes(lists.value(roots.first())));
        return;
    }
    stack->BeginGroup();
    QList<Shape*> groups;
    for (PathTreeNode* root : std::as_const(roots))
    {
        stack->Push(new UndoGroupShapes(lists.value(root)));
        // Pushing the group step runs it and leaves the new group selected, which is where it is
        // picked up. The next push replaces that selection, so the groups are collected here and
        // selected together at the end.
        if (!m_window.Selection().IsEmpty())
            groups.append(m_window.Selection().At(0));
    }
    stack->Push(new UndoChangeSelection(groups));
    stack->EndGroup();
}

void EditCommands::on_actionAuto_Join_selected_shapes_triggered()
{
    QList<Shape*> open;
    for (Shape* shape : m_window.Selection().Shapes())
    {
        // Only shapes that are paths themselves take part; a group isn't searched for open paths.
        if (shape->GetType() == ShapeType_Path && !shape->IsClosed())
            open.append(shape);
    }
    if (open.isEmpty())
        return;
    // The timer rests while the join works on the document. It starts again only after the inner
    // block has ended and the busy flag is cleared.
    m_window.StopAutoSaveTimer();
    {
        BusyScope busy(m_window.JobBusy());
        JoinShapes join;
        join.showProgress = true;
        // Run() is told to apply its result itself, which is why no undo step is pushed here.
        join.applyToDocument = true;
        join.tolerance = 0.05f;
        join.input = open;
        join.Run();
    }
    m_window.StartAutoSaveTimer();
}

// --- paths ---

void EditCommands::on_actionClose_Path_triggered()
{
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Close paths"));
    for (Shape* shape : m_window.Selection().Shapes())
    {
        if (shape->GetType() != ShapeType_Path || shape->IsLocked())
            continue;
        // Building the step already works out what can be closed. A step that neither merged nor
        // inserted anything would be an undo without effect, so it is deleted here; the stack
        // takes over only the steps pushed to it.
        auto* step = new UndoClosePath(static_cast<PathShape*>(shape), 0.5f);
        if (step->Merged() || step->InsertedCount() > 0)
            stack->Push(step);
        else
            delete step;
    }
    stack->EndGroup();
}

void EditCommands::on_actionConvert_to_Path_triggered()
{
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(tr("Convert shapes to paths"));
    for (Shape* shape : m_window.Selection().Shapes())
    {
        const ShapeType type = shape->GetType();
        // Groups are skipped, not entered, so their members keep their types.
        if (type == ShapeType_Group || type == ShapeType_Path || type == ShapeType_Bitmap ||
            shape->IsLocked())
            continue;
        stack->Push(new UndoConvertToPath(shape));
    }
    stack->EndGroup();
}

// Runs the cut planner on the selection and imports the planned shapes as one group, without
// sending anything to the device here.
void EditCommands::on_actionConvert_to_cut_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    AppPrefs* prefs = GetAppPrefs();
    // The planner needs a driver to plan for.
    if (!driver || !prefs)
        return;
    const QList<Shape*> shapes = m_window.Selection().Shapes();
    Rect2 bounds;
    m_window.JobBounds(bounds);
    const Point2 origin = prefs->GetJobOriginPoint(bounds);

    auto builder = std::make_unique<CutBuilder>();
    // The application's preference switches all three options. Overlap removal also needs the
    // project's own setting, and without a project it is off.
    if (prefs->Optimize_OptimizeCuts)
    {
        builder->SetOption(CutBuilder::Optimize, true);
        builder->SetOption(CutBuilder::InnerToOuter, true);
        const Project* project = GetCurrentProject();
        builder->SetOption(CutBuilder::RemoveOverlaps, project && project->uiPrefs.Optimize_RemoveOverlaps);
    }
    if (!driver->PausesInstantly())
    {
        if (DeviceRecord* device = GetCurrentDevice())
        {
            // Starts as true, so fast pausing is assumed for a device whose settings don't turn it
            // off. A driver that pauses instantly never gets this far, and without a device the
            // builder keeps its own value.
            bool fastPausing = true;
            device->GetSettingBool(QLatin1StringView("FastPausing"), fastPausing);
            if (fastPausing)
                builder->fastPauseSeconds = 0.1f;
        }
    }
    DialogProgress progress(Parent());
    StepDialogProgress slices(progress);
    MessageBoxPrompter prompter(Parent());
    builder->progress = &progress;
    builder->sliceProgress = &slices;
    builder->prompter = &prompter;
    builder->Build(shapes, origin, driver, XForm(m_window.OutputTransform()));
    // The builder only borrowed these three objects. They are locals declared after it and are
    // destroyed before it, so the pointers are cleared right after Build, ahead of the cancel
    // return as well.
    builder->progress = nullptr;
    builder->sliceProgress = nullptr;
    builder->prompter = nullptr;
    if (builder->cancelled)
        return;

    auto* group = new GroupShape();
    const QList<Shape*> output = builder->output;
    // The shapes are about to become the group's children, so the builder must let go of them
    // before it is destroyed. `output` is a list of its own and keeps the pointers.
    builder->output.clear();
    for (Shape* shape : output)
    {
        if (!shape)
            continue;
        // The plan's layer copies go with the builder.
        const bool image = shape->GetType() == ShapeType_Bitmap;
        // The index is read while the plan's layer still exists, then used to find the document's
        // layer. A shape whose plan layer has index 3 gets the setting for index 3; one without a
        // layer gets index 0.
        const int index = shape->layer && shape->layer->layer ? shape->layer->layer->index : 0;
        shape->layer = GetCutSetting(index, image);
        group->AddChild(shape, false);
    }
    // Safe only after the loop, when no shape points to a layer of the plan any more.
    builder.reset();
    group->InvalidateGeometry();
    GetUndoStack()->Push(new UndoImportShape(group, QStringLiteral("Cut Path"), nullptr));
}

void EditCommands::on_actionCut_Shapes_triggered()
{
    const QList<Shape*> shapes = m_window.Selection().Shapes();
    if (shapes.size() >= 2)
    {
        // The last selected shape is the cutter. A group or bitmap is let through without an
        // outline, but any other cutter must have one. With fewer than two shapes this test is
        // skipped and RunCutShapesCommand decides.
        Shape* cutter = shapes.last();
        const ShapeType type = cutter->GetType();
        if (type != ShapeType_Group && type != ShapeType_Bitmap && !cutter->GetPath())
            return;
    }
    QString message;
    BusyScope busy(m_window.JobBusy());
    // Text appears only when the command fails and gives a reason; a failure without one stays
    // silent.
    if (!RunCutShapesCommand(shapes, &message) && !message.isEmpty())
    {
        if (QLabel* label = m_window.MessageLabel())
            label->setText(message);
    }
}

// --- duplicates and overlaps ---

void EditCommands::on_actionDelete_Duplicate_Shapes_triggered()
{
    if (!DocumentHasShapes())
        return;
    const QList<Shape*> shapes = SelectionOrDocument(m_window.Selection());
    m_window.StopAutoSaveTimer();
    QList<Shape*> leaves;
    // Groups are broken down to single shapes, so a group member can be found as a duplicate of a
    // shape outside its group.
    AppendShapesUngrouped(leaves, shapes);
    QList<Shape*> duplicates;
    FindDuplicateShapes(leaves, duplicates, 0.025f);
    // The timer rests only during the search and runs again before a message box waits for the
    // user.
    m_window.StartAutoSaveTimer();
    if (duplicates.isEmpty())
    {
        ShowInfoMessage(tr("No duplicates found"), tr("No duplicate shapes found"));
        return;
    }
    if (ShowQuestionMessage(
            tr("Duplicates found"),
            tr("%1 duplicate shapes were found - would you like to delete them?").arg(duplicates.size()),
            true))
        GetUndoStack()->Push(new UndoDeleteListOfShapes(duplicates));
}

void EditCommands::on_actionDelete_Overlapping_Lines_triggered()
{
    if (!DocumentHasShapes())
        return;
    QList<Shape*> leaves;
    AppendShapesUngrouped(leaves, SelectionOrDocument(m_window.Selection()));
    QList<OverlapRecord> overlaps;
    FindOverlappingLines(leaves, overlaps, 0.025f);
    qsizetype count = 0;
    // The question speaks of lines, not shapes, so primitives are summed: two records with 3 and 2
    // overlapping lines are reported as 5.
    for (const OverlapRecord& record : std::as_const(overlaps))
        count += record.prims.size();
    if (overlaps.isEmpty() || count == 0)
    {
        ShowInfoMessage(tr("No overlaps found"), tr("No overlapping lines found"));
        return;
    }
    if (!ShowQuestionMessage(
            tr("Overlaps found"),
            tr("%1 overlapping lines were found - would you like to delete them?").arg(count), true))
        return;
    // Each shape with overlapping lines is replaced by a copy of its outline
    // (in world coordinates) without them; one step for all.
    QList<Shape*> oldShapes;
    QList<Shape*> newShapes;
    for (const OverlapRecord& record : std::as_const(overlaps))
    {
        Shape* shape = record.shape;
        PathShape* outline = shape ? shape->GetPath() : nullptr;
        if (!outline || record.prims.isEmpty())
            continue;
        auto* copy = new PathShape();
        copy->Append(*outline);
        copy->layer = shape->layer;
        // The copy takes the shape's place, so its own transform.
        copy->SetTransform(shape->transform);
        // RemovePrimitives works on a set of paths, so the copy is presented as a set of one, at
        // index 0. The copy was empty before Append, so the record's primitives, found on the
        // original outline, also fit the copy.
        OverlapContext context;
        context.paths.append(copy);
        context.indexOf.insert(copy, 0);
        OverlapRemoval removal;
        removal.path = copy;
        removal.primitives = record.prims;
        RemovePrimitives(context, removal);
        // The two lists run in parallel: the shape at one position is replaced by the copy at the
        // same position, so they are always extended together.
        oldShapes.append(shape);
        newShapes.append(copy);
    }
    if (oldShapes.isEmpty())
        return;
    GetUndoStack()->Push(new UndoReplaceShapes(oldShapes, newShapes, tr("Delete overlapping lines")));
    // The events go out after the push, when the document already holds the copies.
    LaserEvent::Send(LaserEvent_ShapesChanged);
    LaserEvent::Send(LaserEvent_SelectionChanged);
}

// --- locks ---

void EditCommands::on_actionLock_Selected_Shapes_triggered()
{
    bool anyUnlocked = false;
    for (Shape* shape : m_window.Selection().Shapes())
        anyUnlocked = anyUnlocked || !shape->IsLocked();
    // One unlocked shape is enough to push the step, and it then covers the whole selection. If
    // all are locked, or nothing is selected, no empty undo entry arises.
    if (anyUnlocked)
        GetUndoStack()->Push(new UndoChangeShapeLocks(m_window.Selection().Shapes(), true));
}

void EditCommands::on_actionUnlock_Selected_Shapes_triggered()
{
    bool anyLocked = false;
    for (Shape* shape : m_window.Selection().Shapes())
        anyLocked = anyLocked || shape->IsLocked();
    // Mirrors the lock command: a selection without a locked shape adds nothing to the undo
    // history.
    if (anyLocked)
        GetUndoStack()->Push(new UndoChangeShapeLocks(m_window.Selection().Shapes(), false));
}

// Unlocks the shapes and, by calling itself, the members of groups at any depth. Only the call
// with `outer` true opens and closes the undo entry; the inner calls pass false and push into the
// same one.
void EditCommands::UnlockShapes(const QList<Shape*>& shapes, bool outer)
{
    UndoStack* stack = GetUndoStack();
    if (outer)
    {
        stack->BeginGroup();
        stack->SetGroupName(tr("Unlock Shapes"));
    }
    UndoPropertyValue unlocked;
    unlocked.kind = 0;
    unlocked.intValue = 0;
    for (Shape* shape : shapes)
    {
        if (shape->GetType() == ShapeType_Group)
        {
            // A group gets its step whether or not it is locked, and its members are visited
            // either way, since a member can be locked inside an unlocked group. Other shapes get
            // a step only if they are locked.
            stack->Push(new UndoChangeShapeProperties(shape, Shape::PropLocked, unlocked, true));
            QList<Shape*> children;
            // The recursion needs a list of shapes, and the copy also keeps it off the group's own
            // child list.
            for (Shape* child : static_cast<GroupShape*>(shape)->Children())
                children.append(child);
            UnlockShapes(children, false);
        }
        else if (shape->IsLocked())
        {
            stack->Push(new UndoChangeShapeProperties(shape, Shape::PropLocked, unlocked, true));
        }
    }
    if (outer)
        stack->EndGroup();
}

// --- outline hull and text on a path ---

void EditCommands::on_actionRubber_band_outline_from_selection_triggered()
{
    if (m_window.Selection().IsEmpty())
        return;
    const float tolerance = OutputTolerance();
    HullCollector collector;
    // All selected shapes feed one collector, so the result is a single hull around the whole
    // selection.
    for (Shape* shape : m_window.Selection().Shapes())
        collector.AddShape(shape, tolerance);
    collector.transform = XForm(m_window.OutputTransform());
    ComputeConvexHull(collector);
    // For a square the hull arrives as A, B, C, D, A. Dropping the repeat leaves four corners;
    // with it, the closing line below would run from A to A.
    QList<Point2> corners = collector.hull;
    // The hull repeats its first corner at the end.
    if (corners.size() > 1 && corners.first() == corners.last())
        corners.removeLast();
    // Fewer than two corners can't form a line. Exactly two, from shapes lying on one straight
    // line, pass and give a line there and one back.
    if (corners.size() < 2)
        return;

    auto* path = new PathShape();
    path->layer = GetCurrentCutSetting(false);
    for (const Point2& p : std::as_const(corners))
        path->verts.Append(PathVertex(p));
    const qint32 n = qint32(corners.size());
    // The modulo closes the outline: with four corners the lines are 0-1, 1-2, 2-3 and 3-0.
    for (qint32 i = 0; i < n; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % n));
    // Vertices and lines were written directly into the path, so it has to be told that its
    // content and geometry changed before FitArcs works on them.
    path->InvalidateContent();
    path->InvalidateGeometry();
    // Arc fitting may deviate by one and a half times the output tolerance, so a tolerance of 0.1
    // allows 0.15.
    path->FitArcs(1.5f * tolerance);

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(QStringLiteral("Commputed Hull"));
    stack->Push(new UndoImportShape(path, QStringLiteral("Commputed Hull"), nullptr));
    stack->Push(new UndoChangeSelection(static_cast<Shape*>(path)));
    stack->EndGroup();
}

void EditCommands::on_actionApply_Path_to_Text_triggered()
{
    if (m_window.Selection().IsEmpty())
        return;
    // Only the ends of the selection count; shapes between them are ignored. The last one is tried
    // as the text first, so the order of selecting text and path doesn't matter.
    Shape* first = m_window.Selection().Shapes().first();
    Shape* last = m_window.Selection().Shapes().last();
    Shape* text = nullptr;
    Shape* path = nullptr;
    if (last->GetType() == ShapeType_Text)
    {
        text = last;
        path = first;
    }
    else if (first->GetType() == ShapeType_Text)
    {
        text = first;
        path = last;
    }
    // A single selected text is both first and last, so text and path are the same shape and the
    // command ends here.
    if (!text || !path || text == path)
        return;
    const ShapeType type = path->GetType();
    // These types can't serve as the path. With two texts selected, the last becomes the text and
    // the first fails this test.
    if (type == ShapeType_Bitmap || type == ShapeType_Group || type == ShapeType_Text)
        return;
    GetUndoStack()->Push(new UndoApplyPathToText(static_cast<TextShape*>(text), path));
}
