// The window's dialog commands: the modeless tool dialogs (offset, arrays,
// slot resizing, bar codes) with their close handlers, the modal shape,
// image, test and bundle dialogs with what the window takes from them, side
// panels, support data, and the window services the canvas tools call.

#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/edit/EditCommands.h"
#include "app/window/MainWindowForm.h"
#include "app/canvas/tools/edit/SlotResizerTool.h"
#include "app/canvas/tools/ToolEditors.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/geometry/ShapeOffsetter.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/services/SelectionPlacement.h"
#include "CoreGui/services/SupportData.h"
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
#include "camera/panel/CameraControlWidget.h"
#include "camera/tools/FocusTest.h"
#include "camera/tools/GalvoCorrectionTest.h"
#include "camera/tools/IntervalTest.h"
#include "camera/tools/MaterialTest.h"
#include "dialogs/image/AdjustImageDialog.h"
#include "dialogs/shapeops/AlignToolsHelper.h"
#include "dialogs/shapeops/text/BarCodeWidget.h"
#include "dialogs/shapeops/BooleanHelper.h"
#include "dialogs/shapeops/CloseShapesWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/shapeops/CopyAlongPathDialog.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/shapeops/GridArrayDialog.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/kit/NotesDialog.h"
#include "dialogs/kit/NumericEntryDialog.h"
#include "dialogs/shapeops/OffsetDialog.h"
#include "dialogs/shapeops/OptimizationSettingsDialog2.h"
#include "dialogs/shapeops/OptimizeShapesDialog.h"
#include "dialogs/shapeops/RadialArrayDialog.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/SlotResizerDialog.h"
#include "dialogs/image/TraceImageDialog.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "dialogs/bundle/BundleExportDialog.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "widgets/ArtBrowser.h"
#include "widgets/FileDialog.h"
#include "widgets/HelpData.h"

#include <QAction>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QRegion>
#include <QSet>

#include <memory>

namespace
{
// The bar-code editor the bar-code tool opens: the window's dialog.
class WindowBarCodeEditor : public BarCodeEditor
{
public:
    QWidget* CreateEditor(BarCodeShape* shape, QWidget* parent) override
    {
        auto* dialog = new BarCodeWidget(parent);
        dialog->SetShape(shape);
        return dialog;
    }
    void ApplyEditor(QWidget* editor, BarCodeShape* shape) override
    {
        if (auto* dialog = qobject_cast<BarCodeWidget*>(editor))
            dialog->ApplyTo(shape);
    }
};

WindowBarCodeEditor g_barCodeEditor;

bool ModifiersHeld(Qt::KeyboardModifiers wanted)
{
    return (QueryKeyboardModifiers() & wanted) == wanted;
}
} // namespace

MainWindow::ToolDialogOpening MainWindow::PrepareToolDialog(int tool)
{
    ToolDialogOpening opening;
    opening.tool = currentTool;
    opening.savedTool = savedTool;
    opening.autoSave = autoSaveTimerId != 0;
    opening.panLock = ui->ewEdit->DialogPanLock();
    StopAutoSaveTimer();
    savedTool = currentTool;
    if (tool != currentTool)
        SetTool(tool);
    ui->ewEdit->SetDialogPanLock(true);
    return opening;
}

void MainWindow::GiveBackToolDialog(const ToolDialogOpening& opening)
{
    ui->ewEdit->SetDialogPanLock(opening.panLock);
    if (currentTool != opening.tool)
        SetTool(opening.tool);
    savedTool = opening.savedTool;
    if (opening.autoSave)
        StartAutoSaveTimer();
}

int MainWindow::RunModalDialog(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (dialogRunner)
        return dialogRunner(dialog);
    return dialog->exec();
}

// --- window services of the canvas tools ---

bool MainWindow::ShowModelessTool(QWidget* widget, QWidget* keepEnabled, std::function<void(int)> closed)
{
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog || !ShowModeless(dialog, QList<QWidget*>{keepEnabled}, nullptr))
        return false;
    modelessClosedFunction = std::move(closed);
    return true;
}

void MainWindow::SetCanvasTextEditMode(bool on)
{
    ui->ewEdit->SetTextEditMode(on);
}

QWidget* MainWindow::CentralWidget()
{
    return ui ? ui->centralWidget : nullptr;
}

void MainWindow::RunCommand(Command command)
{
    switch (command)
    {
    case Command::AlignBottom:
        m_editCommands->on_actionAlign_Bottom_triggered();
        break;
    case Command::AlignVerticalCenters:
        m_editCommands->on_actionAlign_Vertical_Centers_triggered();
        break;
    case Command::AlignHorizontalCenters:
        m_editCommands->on_actionAlign_Horizontal_Centers_triggered();
        break;
    case Command::AlignLeft:
        m_editCommands->on_actionAlign_Left_triggered();
        break;
    case Command::AlignRight:
        m_editCommands->on_actionAlign_Right_triggered();
        break;
    case Command::AlignTop:
        m_editCommands->on_actionAlign_Top_triggered();
        break;
    case Command::FlipHorizontal:
        m_editCommands->on_actionFlip_Horizontal_triggered();
        break;
    case Command::FlipVertical:
        m_editCommands->on_actionFlip_Vertical_triggered();
        break;
    case Command::MoveToPageCenter:
        m_editCommands->on_actionMove_to_Page_Center_triggered();
        break;
    case Command::AlignCenters:
        m_editCommands->on_actionAlign_Centers_triggered();
        break;
    case Command::ShowEditTextDialog:
        ShowEditTextDialog();
        break;
    case Command::EditText:
        on_actionEditText_triggered();
        break;
    case Command::EditBarCode:
        on_actionEdit_BarCode_triggered();
        break;
    }
}

void MainWindow::InstallEditingCommands()
{
    SetBarCodeEditor(&g_barCodeEditor);
    m_editCommands->InstallTextEditing();
}

void MainWindow::RemoveEditingCommands()
{
    if (GetBarCodeEditor() == &g_barCodeEditor)
        SetBarCodeEditor(nullptr);
    m_editCommands->RemoveTextEditing();
    // The material test's layer settings go with the window.
    GetMaterialTestSettings() = MaterialTestSettings();
}

// --- bar codes ---

void MainWindow::on_actionEdit_BarCode_triggered()
{
    if (selection.Count() != 1 || selection.At(0)->GetType() != ShapeType_BarCode)
        return;
    auto* dialog = new BarCodeWidget(this);
    dialog->SetShape(static_cast<BarCodeShape*>(selection.At(0)));
    if (!ShowModelessTool(dialog, ui->centralWidget, &MainWindow::EditBarCode_CallBack))
        delete dialog;
}

void MainWindow::EditBarCode_CallBack(int result)
{
    auto* dialog = qobject_cast<BarCodeWidget*>(modelessDialog.data());
    if (result != QDialog::Accepted || !dialog || !dialog->shape || !dialog->SettingsChanged())
        return;
    const Project* project = GetCurrentProject();
    if (!project || !project->ContainsShape(dialog->shape))
        return;
    GetUndoStack()->Push(new UndoChangeBarCodeSettings(dialog->shape, dialog->content, dialog->evalMode,
                                                       dialog->variableOffset, dialog->symbol));
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

// --- modeless tool dialogs ---

void MainWindow::on_actionOffset_triggered()
{
    if (ModifiersHeld(Qt::ControlModifier))
    {
        FinalizeOffset();
        return;
    }
    const ToolDialogOpening opening = PrepareToolDialog(15);
    auto* dialog = new OffsetDialog(this);
    if (!ShowModelessTool(dialog, ui->centralWidget, &MainWindow::actionOffset_closed))
    {
        GiveBackToolDialog(opening);
        delete dialog;
    }
}

void MainWindow::actionOffset_closed(int result)
{
    StartAutoSaveTimer();
    SetTool(savedTool);
    ui->ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<OffsetDialog*>(modelessDialog.data());
    if (dialog && result != 0)
    {
        dialog->StoreSettings();
        FinalizeOffset();
    }
}

void MainWindow::FinalizeOffset()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || selection.IsEmpty())
        return;
    const float d = prefs->OffsetDistance;
    const int direction = prefs->OffsetDirection;
    ShapeOffsetter first;
    first.distance = direction == 1 || direction == 2 ? -d : d;
    first.cornerStyle = prefs->OffsetCorners;
    ShapeOffsetter second;
    second.distance = d;
    second.cornerStyle = prefs->OffsetCorners;
    QSet<GroupShape*> parents;
    // Offsets of sources of one virtual array join that array's sources.
    ArrayShape* owner = selection.IsEmpty() ? nullptr : selection.At(0)->ownerArray;
    for (Shape* shape : selection.Shapes())
    {
        if (shape->ownerArray != owner)
            owner = nullptr;
        first.inputs.append(shape);
        if (direction == 2)
            second.inputs.append(shape);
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
    GroupShape* parent = parents.size() == 1 ? *parents.begin() : nullptr;
    if (parent)
    {
        // The results are in world millimetres; the group's frame is its own.
        const XForm toGroup = parent->GetWorldTransform().Inverted();
        for (Shape* shape : std::as_const(results))
            shape->SetTransform(toGroup);
    }
    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    stack->SetGroupName(tr("Offset shapes", "undo name for 'Offset Shapes'"));
    stack->Push(
        new UndoImportShape(results, tr("Offset", "undo name for 'Offset' single shape"), owner, parent));
    if (prefs->OffsetDeleteOriginals)
        stack->Push(new UndoDeleteShapes(selection.Shapes(), false, true));
    if (prefs->OffsetSelectOutput)
        stack->Push(new UndoChangeSelection(results));
    stack->EndGroup();
}

void MainWindow::on_actionCircularArray_triggered()
{
    bool ownerFound = false;
    bool mixed = false;
    bool allMembers = false;
    ArrayShape* array = nullptr;
    PartitionShapesByOwner(selection.Shapes(), ownerFound, mixed, allMembers, array);
    if (ownerFound && array)
    {
        EditGridArray(array);
        return;
    }
    const ToolDialogOpening opening = PrepareToolDialog(15);
    auto* dialog = new RadialArrayDialog(this);
    if (!ShowModeless(dialog, {ui->centralWidget, ui->dwLaser}, &MainWindow::actionCircularArray_closed))
    {
        GiveBackToolDialog(opening);
        delete dialog;
    }
}

void MainWindow::actionCircularArray_closed(int result)
{
    StartAutoSaveTimer();
    SetTool(savedTool);
    ui->ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<RadialArrayDialog*>(modelessDialog.data());
    if (!dialog || result == 0)
        return;
    Project* project = GetCurrentProject();
    const QList<Shape*> copies = dialog->copies;
    for (Shape* copy : copies)
    {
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
    if (prefs && (prefs->RadialArray_SelectResults || prefs->RadialArray_GroupResults))
    {
        QList<Shape*> list = dialog->sources;
        if (prefs->RadialArray_UseLastAsCenter && list.size() >= 2)
            list.removeLast();
        list += copies;
        stack->Push(new UndoChangeSelection(list));
        if (prefs->RadialArray_GroupResults)
            stack->Push(new UndoGroupShapes(list));
    }
    stack->EndGroup();
}

void MainWindow::on_actionGrid_Array_triggered()
{
    bool ownerFound = false;
    bool mixed = false;
    bool allMembers = false;
    ArrayShape* array = nullptr;
    PartitionShapesByOwner(selection.Shapes(), ownerFound, mixed, allMembers, array);
    if (ownerFound && array)
    {
        EditGridArray(array);
        return;
    }
    const ToolDialogOpening opening = PrepareToolDialog(15);
    auto* dialog = new GridArrayDialog(this, true, nullptr);
    if (!ShowModeless(dialog, {ui->centralWidget, ui->dwLaser}, &MainWindow::actionGrid_Array_closed))
    {
        GiveBackToolDialog(opening);
        delete dialog;
    }
}

void MainWindow::actionGrid_Array_closed(int result)
{
    StartAutoSaveTimer();
    SetTool(savedTool);
    ui->ewEdit->SetDialogPanLock(false);
    auto* dialog = qobject_cast<GridArrayDialog*>(modelessDialog.data());
    if (!dialog)
        return;
    ArrayShape* virtualPreview = dialog->editing ? dialog->editArray : dialog->previewArray;
    const bool oneByOne = dialog->createVirtual && virtualPreview && virtualPreview->grid.numCols == 1 &&
                          virtualPreview->grid.numRows == 1;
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
        stack->Push(new UndoEditArray(dialog->editArray, dialog->editArray->GetSources(), true));
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    stack->BeginGroup();
    if (dialog->createVirtual && dialog->editing && dialog->editArray)
    {
        const GridArray edited = dialog->editArray->grid.CopyLayout();
        restoreEdited();
        stack->Push(new UndoEditArray(dialog->editArray, edited));
        stack->SetGroupName(tr("Edit Grid Array"));
    }
    else if (dialog->createVirtual)
    {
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
                const QList<Shape*> list = dialog->sources + copies;
                stack->Push(new UndoChangeSelection(list));
                if (prefs->GridArray_GroupResults)
                    stack->Push(new UndoGroupShapes(list));
            }
        }
    }
    dialog->copies.clear();
    dialog->on_GridArrayDialog_cancelled();
    stack->EndGroup();
}

void MainWindow::on_actionResize_Slots_triggered()
{
    const ToolDialogOpening opening = PrepareToolDialog(26);
    auto* dialog = new SlotResizerDialog(this, selection.Shapes());
    if (auto* tool = dynamic_cast<SlotResizerTool*>(ui->ewEdit->Tool()))
        tool->SetParameters(LinkSlotResizer(&dialog->Resizer()));
    if (!ShowModelessTool(dialog, ui->centralWidget, &MainWindow::actionResize_Slots_closed))
    {
        if (auto* tool = dynamic_cast<SlotResizerTool*>(ui->ewEdit->Tool()))
            tool->SetParameters({});
        GiveBackToolDialog(opening);
        delete dialog;
    }
}

void MainWindow::actionResize_Slots_closed(int result)
{
    // The preview reads the dialog's record: it lets go first.
    if (auto* tool = dynamic_cast<SlotResizerTool*>(ui->ewEdit->Tool()))
        tool->SetParameters({});
    auto* dialog = qobject_cast<SlotResizerDialog*>(modelessDialog.data());
    if (dialog && result != 0)
        dialog->Apply();
    StartAutoSaveTimer();
    SetTool(savedTool);
    ui->ewEdit->SetDialogPanLock(false);
}

// --- modal shape and image dialogs ---

void MainWindow::on_actionCopy_Along_Path_triggered()
{
    if (selection.IsEmpty())
        return;
    Shape* source = selection.Shapes().first();
    PathShape* path = selection.Shapes().last()->GetPath();
    if (!path)
        return;
    StopAutoSaveTimer();
    auto dialog = std::make_unique<CopyAlongPathDialog>(this);
    dialog->SetShapes(source, path);
    if (RunModalDialog(dialog.get()) == QDialog::Accepted && !dialog->copies.isEmpty())
    {
        const QList<Shape*> copies = dialog->copies;
        dialog->copies.clear();
        UndoStack* stack = GetUndoStack();
        auto* step =
            new UndoImportShape(copies, tr("Copy along path", "undo name for 'Copy along path'"), nullptr);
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
    StartAutoSaveTimer();
}

void MainWindow::on_actionAdjust_Image_triggered()
{
    if (selection.IsEmpty() || selection.At(0)->GetType() != ShapeType_Bitmap)
        return;
    auto* bitmap = static_cast<BitmapShape*>(selection.At(0));
    CutSetting* layer = bitmap->layer;
    if (layer && layer->passThrough)
    {
        ShowInfoMessage(tr("Pass-through enabled"),
                        tr("The settings layer for this image has Pass-Through mode enabled.\nPlease disable "
                           "Pass-Through on the layer before adjusting the image."));
        return;
    }
    StopAutoSaveTimer();
    auto dialog = std::make_unique<AdjustImageDialog>(this);
    dialog->device = GetCurrentProtocol();
    dialog->SetBitmap(bitmap);
    if (RunModalDialog(dialog.get()) == QDialog::Accepted)
    {
        const AdjustImageValues& v = dialog->values;
        UndoStack* stack = GetUndoStack();
        stack->BeginGroup();
        stack->SetGroupName(tr("Adjust Image"));
        if (layer)
        {
            const float interval = layer->SubLayerCount() > 0 ? layer->SubLayersConst().at(0).interval : 0.0f;
            const bool layerChanged =
                int(layer->ditherMode) != v.imageMode || layer->dpi != v.dpi || interval != v.interval ||
                layer->negative != v.negative || layer->cellsPerInch != v.cellsPerInch ||
                layer->halftoneAngle != v.halftoneAngle || layer->LinkPath != v.linkPath;
            if (layerChanged)
            {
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
    StartAutoSaveTimer();
}

void MainWindow::on_actionTrace_Image_triggered()
{
    if (selection.IsEmpty() || selection.At(0)->GetType() != ShapeType_Bitmap)
        return;
    StopAutoSaveTimer();
    TraceBitmap(static_cast<BitmapShape*>(selection.At(0)));
    StartAutoSaveTimer();
}

void MainWindow::TraceBitmap(BitmapShape* bitmap)
{
    if (!bitmap)
        return;
    QImage image = bitmap->GetAdjustedImage();
    if (image.isNull() && bitmap->GetSourceImage())
        image = *bitmap->GetSourceImage();
    if (image.isNull() || image.format() == QImage::Format_Invalid || image.width() == 0 ||
        image.height() == 0)
        return;
    auto dialog = std::make_unique<TraceImageDialog>(this);
    dialog->setWindowFlag(Qt::Window, true);
    dialog->SetBitmap(bitmap);
    if (RunModalDialog(dialog.get()) != QDialog::Accepted)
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
    dialog->tracedShapes.clear();
    // Image pixels onto the bitmap: the bitmap's matrix with its columns
    // scaled to millimetres per pixel, moved to the image's corner.
    const XForm& b = bitmap->transform;
    const float sx = bitmap->Width / float(image.width());
    const float sy = bitmap->Height / float(image.height());
    XForm xf(b.m11 * sx, b.m12 * sx, b.m21 * sy, b.m22 * sy, 0.0f, 0.0f);
    const Point2 corner = XForm(b.m11, b.m12, b.m21, b.m22, 0.0f, 0.0f)
                              .Map(Point2(-bitmap->Width * 0.5f, -bitmap->Height * 0.5f));
    xf.dx = b.dx + corner.x;
    xf.dy = b.dy + corner.y;
    group->SetTransform(xf);
    group->InvalidateGeometry();

    UndoStack* stack = GetUndoStack();
    stack->BeginGroup();
    if (dialog->DeleteSource() && bitmap != BackgroundCapture())
        stack->Push(new UndoDeleteShapes(QList<Shape*>{bitmap}, false, true));
    stack->Push(new UndoImportShape(group, tr("Trace Bitmap", "undo name for 'Trace Bitmap'"), nullptr));
    stack->Push(new UndoChangeSelection(static_cast<Shape*>(group)));
    stack->EndGroup();
}

// --- modal dialogs that do their own work ---

void MainWindow::on_actionAlignment_Tools_triggered()
{
    if (!ui->actionAlignment_Tools->isEnabled())
        return;
    StopAutoSaveTimer();
    AlignToolsHelper dialog(this);
    RunModalDialog(&dialog);
    StartAutoSaveTimer();
}

void MainWindow::on_actionBoolean_Tools_triggered()
{
    if (!ui->actionBoolean_Tools->isEnabled())
        return;
    StopAutoSaveTimer();
    BooleanHelper dialog(this);
    RunModalDialog(&dialog);
    StartAutoSaveTimer();
}

void MainWindow::on_actionClose_selected_shapes_with_tolerance_triggered()
{
    StopAutoSaveTimer();
    CloseShapesWidget dialog(this);
    RunModalDialog(&dialog);
    StartAutoSaveTimer();
}

void MainWindow::on_actionOptimize_selected_shapes_triggered()
{
    StopAutoSaveTimer();
    const int previousTool = currentTool;
    SetTool(17);
    {
        OptimizeShapesDialog dialog(this);
        RunModalDialog(&dialog);
    }
    SetTool(previousTool);
    StartAutoSaveTimer();
}

void MainWindow::on_pbOptimizationSettings_clicked()
{
    OptimizationSettingsDialog2 dialog(this);
    RunModalDialog(&dialog);
}

void MainWindow::on_action_ShowNotes_triggered()
{
    NotesDialog dialog(this);
    RunModalDialog(&dialog);
}

void MainWindow::on_actionTest_QNumEntry_triggered()
{
    NumericEntryDialog dialog(nullptr);
    RunModalDialog(&dialog);
}

void MainWindow::on_actionGenerate_Support_Data_triggered()
{
    if (ModifiersHeld(Qt::ControlModifier | Qt::ShiftModifier))
    {
        HelpData dialog(this);
        RunModalDialog(&dialog);
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    QGuiApplication::clipboard()->setText(BuildSupportData(AppVersionText(), *prefs));
    ShowInfoMessage(tr("Support Data"),
                    tr("Support Data has been copied to the clipboard. Please paste into support ticket."));
}

// --- test tools ---

void MainWindow::on_actionFocus_Test_triggered()
{
    FocusTest dialog(this);
    dialog.SetDriver(GetCurrentProtocol());
    dialog.SetDevice(GetCurrentDevice());
    RunModalDialog(&dialog);
}

void MainWindow::on_actionInterval_Test_triggered()
{
    StopAutoSaveTimer();
    {
        IntervalTest dialog(this);
        dialog.SetDevice(GetCurrentDevice());
        RunModalDialog(&dialog);
    }
    StartAutoSaveTimer();
}

void MainWindow::on_actionLens_Correction_Test_triggered()
{
    GalvoCorrectionTest dialog(this);
    RunModalDialog(&dialog);
}

void MainWindow::on_actionMaterial_Test_triggered()
{
    // Made once for the run from vector layers 0, 1 and 2; their library
    // links are cleared at every opening.
    EnsureMaterialTestSettings(GetCutSetting(0, false), GetCutSetting(1, false), GetCutSetting(2, false));
    MaterialTest dialog(this);
    dialog.SetDriver(GetCurrentProtocol());
    RunModalDialog(&dialog);
}

// --- bundles ---

void MainWindow::on_actionExport_Bundle_triggered()
{
    BundleExportDialog dialog(this, false);
    RunModalDialog(&dialog);
}

void MainWindow::on_actionExport_Vendor_Bundle_triggered()
{
    BundleExportDialog dialog(this, true);
    RunModalDialog(&dialog);
}

void MainWindow::on_actionImport_Bundle_triggered()
{
    const QString filter =
        tr("%1 Bundle (*.%2 *.%3)")
            .arg(QStringLiteral("Kerfwerks"), QStringLiteral("kwvendor"), QStringLiteral("kwzip"));
    const QStringList files = FileDialog::GetFileNameSingleFilter(this, tr("Import Bundle"), filter,
                                                                  DocumentsFolder(), FileDialog_Open);
    const QString path = files.value(0);
    if (!path.isEmpty())
        BundleImportDialog::ExecImport(path, this, false);
}

// --- camera ---

void MainWindow::on_actionCamera_Chooser_triggered()
{
    CameraChooser dialog(this);
    RunModalDialog(&dialog);
}

void MainWindow::on_actionCapture_Camera_Image_triggered()
{
    if (cameraPanel)
        cameraPanel->on_pbUpdateOverlay_clicked();
}

// --- side panels ---

void MainWindow::SetSidePanelsHidden(bool restore)
{
    if (restore)
    {
        for (QDockWidget* dock : std::as_const(hiddenPanels))
        {
            if (dock)
                dock->show();
        }
        hiddenPanels.clear();
        panelsHidden = false;
        return;
    }
    const QList<QDockWidget*> candidates{moveDock,         consoleDock,         laserFilesDock, macroDock,
                                         variableTextDock, shapePropertiesDock, cameraPanel,    artBrowser,
                                         cutLibrary,       ui->dwLaser,         ui->dwCuts};
    hiddenPanels.clear();
    for (QDockWidget* dock : candidates)
    {
        if (!dock || !dock->isVisible())
            continue;
        // A panel tabbed behind another has nothing on the screen.
        if (dock->visibleRegion().isEmpty())
            hiddenPanels.append(dock);
        else
            hiddenPanels.prepend(dock);
    }
    for (QDockWidget* dock : std::as_const(hiddenPanels))
        dock->hide();
    panelsHidden = true;
}

void MainWindow::on_actionToggle_Side_Panels_triggered()
{
    SetSidePanelsHidden(panelsHidden);
}
