// The edit commands' dialogs: the modeless tool dialogs (offset, circular
// and grid arrays, slot resizing, bar codes) with their close handlers, the
// modal shape and image dialogs with what the document takes from them, the
// dialogs that do their own work and the test tools.

#include "app/edit/EditCommands.h"

#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/edit/SlotResizerTool.h"
#include "app/edit/EditCommandsWindow.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/SelectionPlacement.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoArraySteps.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "camera/calibration/CameraChooser.h"
#include "camera/tools/FocusTest.h"
#include "camera/tools/GalvoCorrectionTest.h"
#include "camera/tools/IntervalTest.h"
#include "camera/tools/MaterialTest.h"
#include "dialogs/image/AdjustImageDialog.h"
#include "dialogs/image/TraceImageDialog.h"
#include "dialogs/kit/NotesDialog.h"
#include "dialogs/kit/NumericEntryDialog.h"
#include "dialogs/shapeops/AlignToolsHelper.h"
#include "dialogs/shapeops/BooleanHelper.h"
#include "dialogs/shapeops/CloseShapesWidget.h"
#include "dialogs/shapeops/CopyAlongPathDialog.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/shapeops/OffsetDialog.h"
#include "dialogs/shapeops/OptimizationSettingsDialog2.h"
#include "dialogs/shapeops/OptimizeShapesDialog.h"
#include "dialogs/shapeops/RadialArrayDialog.h"
#include "dialogs/shapeops/SlotResizerDialog.h"
#include "dialogs/shapeops/text/BarCodeWidget.h"

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QSet>

#include <memory>

namespace
{
// Opens the edit dialogs and turns what they yield into undo steps. For a modeless tool the window
// is prepared, the dialog shown, and a close handler later fetches it through ModelessDialog,
// restores the saved tool, auto-save timer and panning, and acts on the result; the bar code
// editor skips the tool part. Modal commands read the dialog's values once it returns and push the
// steps, or leave the work to the dialog. Steps that belong together are pushed between BeginGroup
// and EndGroup. A modal command that stops the auto-save timer starts it again before it returns.
bool ModifiersHeld(Qt::KeyboardModifiers wanted)
{
    // Every wanted modifier has to be down, while others are ignored: with Control wanted, Control
    // and Shift together still count.
    return (QueryKeyboardModifiers() & wanted) == wanted;
}

// The camera's background image is never deleted by a trace.
BitmapShape* BackgroundCaptureShape()
{
    CaptureHooks* hooks = GetCaptureHooks();
    return hooks ? hooks->BackgroundCapture() : nullptr;
}
} // namespace

// --- the grid array dialog over an array ---

void EditCommands::EditGridArray(ArrayShape* array)
{
    if (!array)
        return;
    // Capturing by reference is allowed because OpenToolDialog calls this lambda before it
    // returns. New and edited arrays share one close handler, which tells them apart by the
    // dialog's editing flag.
    OpenToolDialog(
        15, [&] { return new GridArrayDialog(Parent(), true, array); }, {ui.centralWidget},
        &EditCommands::actionGrid_Array_closed);
}

// Opens one modeless tool dialog and ties its result to a close handler. The dialog is made only
// after PrepareToolDialog, so its constructor already runs with the window prepared for the tool.
void EditCommands::OpenToolDialog(int tool, const std::function<QDialog*()>& make,
                                  const QList<QWidget*>& keepEnabled, void (EditCommands::*closed)(int))
{
    const EditToolDialogOpening opening = m_window.PrepareToolDialog(tool);
    QDialog* dialog = make();
    // The handler is captured by value, since it runs after this call has returned. If the dialog
    // cannot be shown, no close handler will tidy up, so the prepared state is given back here and
    // the dialog deleted.
    if (!m_window.ShowModelessTool(dialog, keepEnabled,
                                   [this, closed](int result) { (this->*closed)(result); }))
    {
        m_window.GiveBackToolDialog(opening);
        delete dialog;
    }
}

// Returns true when the selection led to an array that was passed on for editing, and the calling
// command then stops. The circular command asks this as well as the grid command, so a selected
// array is edited in the grid dialog from either of them.
bool EditCommands::EditSelectedArray()
{
    bool ownerFound = false;
    bool mixed = false;
    bool allMembers = false;
    ArrayShape* array = nullptr;
    PartitionShapesByOwner(m_window.Selection().Shapes(), ownerFound, mixed, allMembers, array);
    if (!ownerFound || !array)
        return false;
    EditGridArray(array);
    return true;
}

// --- bar codes ---

void EditCommands::on_actionEdit_BarCode_triggered()
{
    // Exactly one bar code has to be selected. The type check is also what makes the static_cast
    // below valid.
    if (m_window.Selection().Count() != 1 || m_window.Selection().At(0)->GetType() != ShapeType_BarCode)
        return;
    auto* dialog = new BarCodeWidget(Parent());
    dialog->SetShape(static_cast<BarCodeShape*>(m_window.Selection().At(0)));
    // No tool was prepared for this dialog, so a refused opening only needs the dialog deleted.
    if (!m_window.ShowModelessTool(dialog, {ui.centralWidget},
                                   [this](int result) { EditBarCode_CallBack(result); }))
        delete dialog;
}

void EditCommands::EditBarCode_CallBack(int result)
{
    auto* dialog = qobject_cast<BarCodeWidget*>(m_window.ModelessDialog());
    // A dialog accepted without a change pushes nothing, which keeps steps without effect out of
    // the undo stack.
    if (result != QDialog::Accepted || !dialog || !dialog->shape || !dialog->SettingsChanged())
        return;
    const Project* project = GetCurrentProject();
    // The dialog is modeless, so its shape may have left the project while it was open. No step
    // may be pushed for such a shape.
    if (!project || !project->ContainsShape(dialog->shape))
        return;
    GetUndoStack()->Push(new UndoChangeBarCodeSettings(dialog->shape, dialog->content, dialog->evalMode,
                                                       dialog->variableOffset, dialog->symbol));
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

// --- modeless tool dialogs ---

void EditCommands::on_actionOffset_triggered()
{
    // Holding Control skips the dialog and offsets at once with the settings already in the
    // preferences.
    if (ModifiersHeld(Qt::ControlModifier))
    {
        FinalizeOffset();
        return;
    }
    OpenToolDialog(
        15, [this] { return new OffsetDialog(Parent()); }, {ui.centralWidget},
        &EditCommands::actionOffset_closed);
}

void EditCommands::actionOffset_closed(int result)
{
    m_window.StartAutoSaveTimer();
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<OffsetDialog*>(m_window.ModelessDialog());
    if (dialog && result != 0)
    {
        // FinalizeOffset reads the preferences and not the dialog, so the settings have to be
        // stored before it runs.
        dialog->StoreSettings();
        FinalizeOffset();
    }
}

// Offsets the selection with the stored preferences and records the outcome as one undo group: the
// results are imported, then the originals deleted and the results selected where the preferences
// ask for it. Without preferences, a selection or a result it changes nothing, and no group is
// opened.
void EditCommands::FinalizeOffset()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || m_window.Selection().IsEmpty())
        return;
    const float d = prefs->OffsetDistance;
    const int direction = prefs->OffsetDirection;
    ShapeOffsetter first;
    // Direction 1 offsets by -d alone, 2 by both -d and d, and other values by d alone. With d =
    // 3, direction 2 gives -3 from the first offsetter and 3 from the second.
    first.distance = direction == 1 || direction == 2 ? -d : d;
    first.cornerStyle = prefs->OffsetCorners;
    ShapeOffsetter second;
    second.distance = d;
    second.cornerStyle = prefs->OffsetCorners;
    QSet<GroupShape*> parents;
    // Offsets of sources of one virtual array join that array's sources.
    ArrayShape* owner = m_window.Selection().IsEmpty() ? nullptr : m_window.Selection().At(0)->ownerArray;
    for (Shape* shape : m_window.Selection().Shapes())
    {
        // One source with a different owner is enough to clear it. It then stays null, even if
        // later sources share the first one's array.
        if (shape->ownerArray != owner)
            owner = nullptr;
        first.inputs.append(shape);
        if (direction == 2)
            second.inputs.append(shape);
        // A source without a parent adds a null entry, so a mix of grouped and ungrouped sources
        // counts as more than one parent.
        parents.insert(shape->parent);
    }
    first.outerOnly = prefs->OffsetOuterOnly;
    second.outerOnly = prefs->OffsetOuterOnly;
    first.Compute(false, prefs->OffsetOptimizeOutput);
    QList<Shape*> results;
    if (first.result)
        results.append(first.result);
    if (direction == 2)
    {
        second.Compute(false, prefs->OffsetOptimizeOutput);
        if (second.result)
            results.append(second.result);
    }
    if (results.isEmpty())
        return;
    // The results join a group only if every source has that same parent. If the single entry is
    // null, parent is null too and the results keep their world coordinates.
    GroupShape* parent = parents.size() == 1 ? *parents.begin() : nullptr;
    if (parent)
    {
        // The results are in world millimetres; the group's frame is its own.
        const XForm toGroup = parent->GetWorldTransform().Inverted();
        // The inverse cancels the group's own matrix. In a group moved by (10, 0) the results get
        // a shift of (-10, 0), so they still appear where they were computed.
        for (Shape* shape : std::as_const(results))
            shape->SetTransform(toGroup);
    }
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(tr("Offset shapes", "undo name for 'Offset Shapes'"));
    stack->Push(
        new UndoImportShape(results, tr("Offset", "undo name for 'Offset' single shape"), owner, parent));
    // This step takes its shapes from the current selection, so it has to come before the
    // selection changes. Selecting the results first would make it delete them and keep the
    // originals.
    if (prefs->OffsetDeleteOriginals)
        stack->Push(new UndoDeleteShapes(m_window.Selection().Shapes(), false, true));
    if (prefs->OffsetSelectOutput)
        stack->Push(new UndoChangeSelection(results));
    stack->EndGroup();
}

void EditCommands::on_actionCircularArray_triggered()
{
    if (EditSelectedArray())
        return;
    OpenToolDialog(
        15, [this] { return new RadialArrayDialog(Parent()); }, {ui.centralWidget, ui.dwLaser},
        &EditCommands::actionCircularArray_closed);
}

void EditCommands::actionCircularArray_closed(int result)
{
    m_window.StartAutoSaveTimer();
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<RadialArrayDialog*>(m_window.ModelessDialog());
    // The tool, timer and panning are restored above this return, so that a cancelled dialog gives
    // them back too.
    if (!dialog || result == 0)
        return;
    Project* project = GetCurrentProject();
    // A copy of the list is needed, because the dialog's own list is cleared before the shapes go
    // into the undo step.
    const QList<Shape*> copies = dialog->copies;
    for (Shape* copy : copies)
    {
        // A preview copy may already stand in the project. It is taken out first, so that the
        // import step is what adds it and undo can remove it again.
        if (project && project->ContainsShape(copy))
            project->RemoveShape(copy, true);
    }
    dialog->copies.clear();
    if (copies.isEmpty())
        return;
    const AppPrefs* prefs = GetAppPrefs();
    const QString name = tr("Create Circular Array", "undo name for 'Create circular array'");
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(name);
    stack->Push(new UndoImportShape(copies, name, nullptr));
    // Grouping brings the selection step with it, even when selecting the results is switched off.
    if (prefs && (prefs->RadialArray_SelectResults || prefs->RadialArray_GroupResults))
    {
        QList<Shape*> list = dialog->sources;
        // The last source is the centre and not part of the ring, so it stays out of the selection
        // and the group. With sources A, B and C the list starts as A and B, and the copies
        // follow. A lone source is kept.
        if (prefs->RadialArray_UseLastAsCenter && list.size() >= 2)
            list.removeLast();
        list += copies;
        stack->Push(new UndoChangeSelection(list));
        if (prefs->RadialArray_GroupResults)
            stack->Push(new UndoGroupShapes(list));
    }
    stack->EndGroup();
}

void EditCommands::on_actionGrid_Array_triggered()
{
    if (EditSelectedArray())
        return;
    OpenToolDialog(
        15, [this] { return new GridArrayDialog(Parent(), true, nullptr); }, {ui.centralWidget, ui.dwLaser},
        &EditCommands::actionGrid_Array_closed);
}

// Settles the dialog for new and edited arrays alike. A cancelled dialog is rolled back, a virtual
// array ends in an UndoEditArray step, and a flat one in imported copies. An edited array is
// changed in place while the dialog is open, so each branch first puts it back to savedLayout and
// only then records the change.
void EditCommands::actionGrid_Array_closed(int result)
{
    m_window.StartAutoSaveTimer();
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<GridArrayDialog*>(m_window.ModelessDialog());
    if (!dialog)
        return;
    ArrayShape* virtualPreview = dialog->editing ? dialog->editArray : dialog->previewArray;
    // One column by one row repeats nothing. A new virtual array of that size is therefore treated
    // like a cancelled dialog, while an edited one gets a branch of its own.
    const bool oneByOne = dialog->createVirtual && virtualPreview && virtualPreview->grid.numCols == 1 &&
                          virtualPreview->grid.numRows == 1;
    // Puts the edited array back to the layout saved by the dialog and rebuilds it. It uses
    // editArray without a test, so callers have to know that it is not null.
    auto restoreEdited = [dialog]
    {
        ArrayShape* edited = dialog->editArray;
        edited->grid = dialog->savedLayout.CopyLayout();
        edited->InvalidateGeometry();
        edited->Regenerate(true);
    };
    if (result == 0 || (oneByOne && !dialog->editing))
    {
        dialog->on_GridArrayDialog_cancelled();
        if (dialog->editing && dialog->editArray)
            restoreEdited();
        else
            dialog->DiscardPreviewArray(false);
        return;
    }
    UndoStack* stack = GetUndoStack();
    if (oneByOne)
    {
        // An edited array down to one cell keeps its sources.
        restoreEdited();
        // The array cannot be null here: with editing set, oneByOne was worked out from editArray
        // itself.
        stack->Push(new UndoEditArray(dialog->editArray, dialog->editArray->GetSources(), true));
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    stack->BeginGroup();
    if (dialog->createVirtual && dialog->editing && dialog->editArray)
    {
        // The new layout has to be copied before restoreEdited overwrites it. If an array went
        // from 2 to 5 columns, the copy holds 5, the array returns to 2, and the step receives the
        // 5 as its new layout.
        const GridArray edited = dialog->editArray->grid.CopyLayout();
        restoreEdited();
        stack->Push(new UndoEditArray(dialog->editArray, edited));
        stack->SetGroupName(tr("Edit Grid Array"));
    }
    else if (dialog->createVirtual)
    {
        // The dialog gives up its preview array, which becomes the real one through the step. The
        // mirror flags are set before the push, so the step already finds them; without
        // preferences both are false.
        if (ArrayShape* array = dialog->ReleasePreviewArray())
        {
            array->layoutMirrorX = prefs && prefs->DeviceMirrorX;
            array->layoutMirrorY = prefs && prefs->DeviceMirrorY;
            stack->Push(new UndoEditArray(array));
        }
        stack->SetGroupName(tr("Create Grid Array"));
    }
    else
    {
        if (dialog->editing && dialog->editArray)
        {
            // The saved layout comes back before the deletion, so that undo returns the array as
            // it was before the dialog and not as last previewed.
            restoreEdited();
            stack->Push(new UndoDeleteShapes(dialog->editArray, true));
            stack->SetGroupName(tr("Edit and Flatten Grid Array"));
        }
        else if (dialog->previewArray)
        {
            dialog->DiscardPreviewArray(false);
            stack->SetGroupName(tr("Create Grid Array"));
        }
        Project* project = GetCurrentProject();
        const QList<Shape*> copies = dialog->copies;
        for (Shape* copy : copies)
        {
            // As with the circular array, copies shown in the project come out before the import
            // step brings them in.
            if (project && project->ContainsShape(copy))
                project->RemoveShape(copy, true);
        }
        dialog->copies.clear();
        if (!copies.isEmpty())
        {
            stack->Push(new UndoImportShape(
                copies, tr("Create Grid Array", "undo name for 'Create grid array'"), nullptr));
            if (prefs && (prefs->GridArray_SelectResults || prefs->GridArray_GroupResults))
            {
                // No source serves as a centre here, so all of them stay in the list together with
                // the copies.
                const QList<Shape*> list = dialog->sources + copies;
                stack->Push(new UndoChangeSelection(list));
                if (prefs->GridArray_GroupResults)
                    stack->Push(new UndoGroupShapes(list));
            }
        }
    }
    dialog->copies.clear();
    // The cancel handler runs on this accepted path too. The list was emptied just before, so the
    // handler finds no copies and leaves alone those now held by the import step.
    dialog->on_GridArrayDialog_cancelled();
    stack->EndGroup();
}

void EditCommands::on_actionResize_Slots_triggered()
{
    const EditToolDialogOpening opening = m_window.PrepareToolDialog(26);
    auto* dialog = new SlotResizerDialog(Parent(), m_window.Selection().Shapes());
    // The tool is linked to the resizer inside the dialog, so the link is valid only while the
    // dialog lives. If the current tool is of another type the cast gives null and no link is
    // made.
    if (auto* tool = dynamic_cast<SlotResizerTool*>(ui.ewEdit->Tool()))
        tool->SetParameters(LinkSlotResizer(&dialog->Resizer()));
    if (!m_window.ShowModelessTool(dialog, {ui.centralWidget},
                                   [this](int result) { actionResize_Slots_closed(result); }))
    {
        // The link is cut before the dialog is deleted, or the tool would keep reading from freed
        // memory.
        if (auto* tool = dynamic_cast<SlotResizerTool*>(ui.ewEdit->Tool()))
            tool->SetParameters({});
        m_window.GiveBackToolDialog(opening);
        delete dialog;
    }
}

// Restores the tool last, unlike the other close handlers, because the cast needs the slot tool to
// be the current one still. Changing the tool first would leave its link to the dialog in place.
void EditCommands::actionResize_Slots_closed(int result)
{
    // The preview reads the dialog's record: it lets go first.
    if (auto* tool = dynamic_cast<SlotResizerTool*>(ui.ewEdit->Tool()))
        tool->SetParameters({});
    auto* dialog = qobject_cast<SlotResizerDialog*>(m_window.ModelessDialog());
    if (dialog && result != 0)
        dialog->Apply();
    m_window.StartAutoSaveTimer();
    m_window.SetTool(m_window.SavedTool());
    ui.ewEdit->SetDialogPanLock(false);
}

// --- modal shape and image dialogs ---

void EditCommands::on_actionCopy_Along_Path_triggered()
{
    if (m_window.Selection().IsEmpty())
        return;
    Shape* source = m_window.Selection().Shapes().first();
    // Selection order decides the roles: the first shape is copied and the last one gives the
    // path. If the last has no path the command ends here, before the timer is stopped.
    PathShape* path = m_window.Selection().Shapes().last()->GetPath();
    if (!path)
        return;
    m_window.StopAutoSaveTimer();
    auto dialog = std::make_unique<CopyAlongPathDialog>(Parent());
    dialog->SetShapes(source, path);
    if (m_window.RunModalDialog(dialog.get()) == QDialog::Accepted && !dialog->copies.isEmpty())
    {
        const QList<Shape*> copies = dialog->copies;
        dialog->copies.clear();
        UndoStack* stack = GetUndoStack();
        auto* step =
            new UndoImportShape(copies, tr("Copy along path", "undo name for 'Copy along path'"), nullptr);
        // Selecting the results makes a second step, so both go into a group that carries the
        // import step's name. A single step needs no group.
        if (dialog->selectResults)
        {
            stack->BeginGroup();
            stack->SetGroupName(step->GetName());
            stack->Push(step);
            stack->Push(new UndoChangeSelection(QList<Shape*>{source} + copies));
            stack->EndGroup();
        }
        else
            stack->Push(step);
    }
    dialog->copies.clear();
    m_window.StartAutoSaveTimer();
}

void EditCommands::on_actionAdjust_Image_triggered()
{
    if (m_window.Selection().IsEmpty() || m_window.Selection().At(0)->GetType() != ShapeType_Bitmap)
        return;
    auto* bitmap = static_cast<BitmapShape*>(m_window.Selection().At(0));
    CutSetting* layer = bitmap->layer;
    // Tested before the timer is stopped, so this return has nothing to start again.
    if (layer && layer->passThrough)
    {
        ShowInfoMessage(tr("Pass-through enabled"),
                        tr("The settings layer for this image has Pass-Through mode enabled.\nPlease disable "
                           "Pass-Through on the layer before adjusting the image."));
        return;
    }
    m_window.StopAutoSaveTimer();
    auto dialog = std::make_unique<AdjustImageDialog>(Parent());
    dialog->device = GetCurrentProtocol();
    dialog->SetBitmap(bitmap);
    if (m_window.RunModalDialog(dialog.get()) == QDialog::Accepted)
    {
        const AdjustImageValues& v = dialog->values;
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        stack->SetGroupName(tr("Adjust Image"));
        if (layer)
        {
            // The interval is kept in the first sub-layer. A layer without any reads as 0 here,
            // and the write further down has the same guard.
            const float interval = layer->SubLayerCount() > 0 ? layer->SubLayersConst().at(0).interval : 0.0f;
            const bool layerChanged =
                int(layer->ditherMode) != v.imageMode || layer->dpi != v.dpi || interval != v.interval ||
                layer->negative != v.negative || layer->cellsPerInch != v.cellsPerInch ||
                layer->halftoneAngle != v.halftoneAngle || layer->LinkPath != v.linkPath;
            if (layerChanged)
            {
                // The new values go into a copy. The layer itself stays untouched until the undo
                // step replaces its contents, so the step can still find the old ones.
                CutSetting changed(*layer);
                changed.ditherMode = DitherMode(v.imageMode);
                changed.dpi = v.dpi;
                if (changed.SubLayerCount() > 0)
                    changed.SubLayers()[0].interval = v.interval;
                changed.negative = v.negative;
                changed.cellsPerInch = v.cellsPerInch;
                changed.halftoneAngle = v.halftoneAngle;
                changed.LinkPath = v.linkPath;
                // The layer list redraws its quick settings on the step's
                // layer events.
                stack->Push(new UndoReplaceCutSetting(layer, changed, false));
            }
        }
        // Pushes a step for one float property, but only when the wanted value differs from the
        // current one. The kind has to match the field that is filled: 2 goes with floatValue, and
        // 1 with intValue for the radius below.
        auto floatStep = [&](qint32 id, float wanted)
        {
            float now = 0.0f;
            bitmap->GetFloatProperty(id, now);
            if (now == wanted)
                return;
            UndoPropertyValue value;
            value.kind = 2;
            value.floatValue = wanted;
            stack->Push(new UndoChangeShapeProperties(bitmap, id, value, true));
        };
        floatStep(BitmapShape::PropGamma, v.gamma);
        floatStep(BitmapShape::PropContrast, v.contrast);
        floatStep(BitmapShape::PropBrightness, v.brightness);
        qint32 radius = 0;
        bitmap->GetIntProperty(BitmapShape::PropEnhanceRadius, radius);
        if (radius != v.enhanceRadius)
        {
            UndoPropertyValue value;
            value.kind = 1;
            value.intValue = v.enhanceRadius;
            stack->Push(new UndoChangeShapeProperties(bitmap, BitmapShape::PropEnhanceRadius, value, true));
        }
        floatStep(BitmapShape::PropEnhanceAmount, v.enhanceAmount);
        stack->EndGroup();
    }
    m_window.StartAutoSaveTimer();
}

void EditCommands::on_actionTrace_Image_triggered()
{
    if (m_window.Selection().IsEmpty() || m_window.Selection().At(0)->GetType() != ShapeType_Bitmap)
        return;
    m_window.StopAutoSaveTimer();
    TraceBitmap(static_cast<BitmapShape*>(m_window.Selection().At(0)));
    m_window.StartAutoSaveTimer();
}

// Lets the dialog trace the bitmap and lays the paths over it as one new group. The paths come
// back in image pixels, so the group's matrix has to carry them onto the bitmap in the document.
void EditCommands::TraceBitmap(BitmapShape* bitmap)
{
    if (!bitmap)
        return;
    QImage image = bitmap->GetAdjustedImage();
    if (image.isNull() && bitmap->GetSourceImage())
        image = *bitmap->GetSourceImage();
    // From here on the image serves only for its pixel size. Width and height become divisors
    // below, so a zero must not pass.
    if (image.isNull() || image.format() == QImage::Format_Invalid || image.width() == 0 ||
        image.height() == 0)
        return;
    auto dialog = std::make_unique<TraceImageDialog>(Parent());
    dialog->setWindowFlag(Qt::Window, true);
    dialog->SetBitmap(bitmap);
    if (m_window.RunModalDialog(dialog.get()) != QDialog::Accepted)
        return;
    // A trace that found nothing changes nothing: no empty group, and the
    // bitmap stays even with "Delete Image After Trace".
    if (dialog->tracedShapes.isEmpty())
        return;
    auto* group = new GroupShape();
    CutSetting* layer = GetCurrentCutSetting(false);
    for (Shape* path : std::as_const(dialog->tracedShapes))
    {
        path->layer = layer;
        group->AddChild(path, false);
    }
    // The paths are children of the group now, so the dialog's list lets go of them.
    dialog->tracedShapes.clear();
    // Image pixels onto the bitmap: the bitmap's matrix with its columns
    // scaled to millimetres per pixel, moved to the image's corner.
    const XForm& b = bitmap->transform;
    // For a bitmap of 100 by 50 mm with 400 by 200 pixels both scales are 0.25. Unrotated and
    // centred at (200, 100), its corner lies at (-50, -25) from the centre, so pixel (0, 0) lands
    // at (150, 75) and pixel (400, 200) at (250, 125).
    const float sx = bitmap->Width / float(image.width());
    const float sy = bitmap->Height / float(image.height());
    XForm xf(b.m11 * sx, b.m12 * sx, b.m21 * sy, b.m22 * sy, 0.0f, 0.0f);
    // The translation is left out here and added afterwards, so that the corner is only turned and
    // scaled about the bitmap's centre.
    const Point2 corner = XForm(b.m11, b.m12, b.m21, b.m22, 0.0f, 0.0f)
                              .Map(Point2(-bitmap->Width * 0.5f, -bitmap->Height * 0.5f));
    xf.dx = b.dx + corner.x;
    xf.dy = b.dy + corner.y;
    group->SetTransform(xf);
    group->InvalidateGeometry();

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    if (dialog->DeleteSource() && bitmap != BackgroundCaptureShape())
        stack->Push(new UndoDeleteShapes(QList<Shape*>{bitmap}, false, true));
    stack->Push(new UndoImportShape(group, tr("Trace Bitmap", "undo name for 'Trace Bitmap'"), nullptr));
    stack->Push(new UndoChangeSelection(static_cast<Shape*>(group)));
    stack->EndGroup();
}

// --- modal dialogs that do their own work ---

template <typename Dialog> void EditCommands::RunWorkDialog()
{
    // An auto-save would write the document while the dialog changes it.
    m_window.StopAutoSaveTimer();
    {
        // The inner block destroys the dialog before the timer starts again, so work done in its
        // destructor is covered as well.
        Dialog dialog(Parent());
        m_window.RunModalDialog(&dialog);
    }
    m_window.StartAutoSaveTimer();
}

void EditCommands::on_actionAlignment_Tools_triggered()
{
    // Qt does not stop a direct call of a slot whose action is disabled, so the state is tested
    // here.
    if (ui.actionAlignment_Tools->isEnabled())
        RunWorkDialog<AlignToolsHelper>();
}

void EditCommands::on_actionBoolean_Tools_triggered()
{
    if (ui.actionBoolean_Tools->isEnabled())
        RunWorkDialog<BooleanHelper>();
}

void EditCommands::on_actionClose_selected_shapes_with_tolerance_triggered()
{
    RunWorkDialog<CloseShapesWidget>();
}

void EditCommands::on_actionOptimize_selected_shapes_triggered()
{
    m_window.StopAutoSaveTimer();
    // The tool in use is remembered before the switch and comes back once the dialog has been
    // destroyed.
    const int previousTool = m_window.CurrentTool();
    m_window.SetTool(17);
    {
        OptimizeShapesDialog dialog(Parent());
        m_window.RunModalDialog(&dialog);
    }
    m_window.SetTool(previousTool);
    m_window.StartAutoSaveTimer();
}

void EditCommands::on_pbOptimizationSettings_clicked()
{
    OptimizationSettingsDialog2 dialog(Parent());
    m_window.RunModalDialog(&dialog);
}

void EditCommands::on_action_ShowNotes_triggered()
{
    NotesDialog dialog(Parent());
    m_window.RunModalDialog(&dialog);
}

void EditCommands::on_actionTest_QNumEntry_triggered()
{
    // Without a parent the dialog is an independent window and not one owned by the main window.
    NumericEntryDialog dialog(nullptr);
    m_window.RunModalDialog(&dialog);
}

// --- test tools ---

void EditCommands::on_actionFocus_Test_triggered()
{
    FocusTest dialog(Parent());
    dialog.SetDriver(GetCurrentProtocol());
    dialog.SetDevice(GetCurrentDevice());
    m_window.RunModalDialog(&dialog);
}

void EditCommands::on_actionInterval_Test_triggered()
{
    // RunWorkDialog has no place for the SetDevice call, so its sequence is written out here:
    // stop, run and destroy the dialog, start.
    m_window.StopAutoSaveTimer();
    {
        IntervalTest dialog(Parent());
        dialog.SetDevice(GetCurrentDevice());
        m_window.RunModalDialog(&dialog);
    }
    m_window.StartAutoSaveTimer();
}

void EditCommands::on_actionLens_Correction_Test_triggered()
{
    GalvoCorrectionTest dialog(Parent());
    m_window.RunModalDialog(&dialog);
}

void EditCommands::on_actionMaterial_Test_triggered()
{
    // Made once for the run from vector layers 0, 1 and 2; their library
    // links are cleared at every opening.
    EnsureMaterialTestSettings(GetCutSetting(0, false), GetCutSetting(1, false), GetCutSetting(2, false));
    MaterialTest dialog(Parent());
    dialog.SetDriver(GetCurrentProtocol());
    m_window.RunModalDialog(&dialog);
}

// --- camera ---

void EditCommands::on_actionCamera_Chooser_triggered()
{
    CameraChooser dialog(Parent());
    m_window.RunModalDialog(&dialog);
}
