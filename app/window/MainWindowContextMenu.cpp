// The window's canvas context menu; its array entries follow the split of
// the selection by the array its shapes belong to.

#include "app/window/MainWindow.h"

#include "app/canvas/ArrangeOperations.h"
#include "app/canvas/EditWindow.h"
#include "app/canvas/tools/UITool.h"
#include "app/edit/ArrayPartition.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/TextShape.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/jobrun/LaserFilesWidget.h"
#include "dialogs/jobrun/MacroDock.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"

#include <QAction>
#include <QCursor>
#include <QDockWidget>
#include <QMenu>
#include <QToolBar>

// --- canvas context menu ---

QMenu* MainWindow::BuildCanvasContextMenu(const QPoint& canvasPos)
{
    // Tool 1 is the one tool that gives a menu; for the others the caller gets null and shows
    // nothing.
    if (currentTool != 1)
        return nullptr;
    EditWindow* canvas = ui->ewEdit;
    UITool* tool = canvas->Tool();
    // Ends a drag still in progress as if the button were released at this point. It has to come
    // before the selection is read, because finishing the drag may change it.
    if (tool && tool->IsBusy())
        tool->MouseRelease(canvas->MapToWorld(canvasPos));

    const QList<Shape*> shapes = selection.Shapes();
    bool anyLocked = false;
    bool anyUnlocked = false;
    bool anyTextWithBackup = false;
    for (Shape* shape : shapes)
    {
        anyLocked = anyLocked || shape->IsLocked();
        anyUnlocked = anyUnlocked || !shape->IsLocked();
        // The type test comes first because the cast to TextShape is unchecked.
        if (shape->GetType() == ShapeType_Text && static_cast<TextShape*>(shape)->HasBackupPath)
            anyTextWithBackup = true;
    }

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("canvasContextMenu"));
    // A child of the menu, so deleting the menu deletes it too.
    auto* windows = new QMenu(QStringLiteral("Windows"), menu);
    windows->setObjectName(QStringLiteral("canvasContextWindowsMenu"));
    // Tool bars and docks share the list as QObject pointers and are told apart below; a null
    // panel fails both casts and is skipped.
    const QList<QObject*> panels{artBrowser,       ui->tbArrangement,   ui->tbArrangeLong, ui->tbBoolTools,
                                 cameraPanel,      consoleDock,         macroDock,         ui->dwCuts,
                                 ui->tbCutPalette, ui->tbDocking,       ui->dwLaser,       laserFilesDock,
                                 cutLibrary,       ui->tbMain,          ui->tbModes,       ui->tbNumericEdits,
                                 moveDock,         shapePropertiesDock, ui->tbText,        ui->tbTools,
                                 variableTextDock};
    for (QObject* panel : panels)
    {
        // The toggle action belongs to the panel and carries its visible state, so the entry is
        // checked and unchecked with the panel itself.
        if (auto* dock = qobject_cast<QDockWidget*>(panel))
            windows->addAction(dock->toggleViewAction());
        else if (auto* bar = qobject_cast<QToolBar*>(panel))
            windows->addAction(bar->toggleViewAction());
    }
    menu->addMenu(windows);
    // These are the form's own actions, not copies: the menu does not own them, and an enabled
    // state set here shows wherever else the action appears.
    menu->addAction(ui->actionCut);
    menu->addAction(ui->actionCopy);
    menu->addAction(ui->actionPaste);
    menu->addAction(ui->actionDuplicate);
    menu->addSeparator();
    menu->addAction(ui->actionDelete);
    menu->addSeparator();
    menu->addAction(ui->actionSelect_All);
    menu->addAction(ui->actionGroup);
    menu->addAction(ui->actionUngroup);
    // A mixed selection gets both the lock and the unlock entry.
    if (anyUnlocked)
        menu->addAction(ui->actionLock_Selected_Shapes);
    if (anyLocked)
        menu->addAction(ui->actionUnlock_Selected_Shapes);
    menu->addSeparator();
    menu->addAction(ui->actionConvert_to_Path);
    menu->addAction(ui->actionConvert_to_Bitmap);

    if (shapes.size() == 2)
    {
        Shape* a = shapes.at(0);
        Shape* b = shapes.at(1);
        const bool aText = a->GetType() == ShapeType_Text;
        const bool bText = b->GetType() == ShapeType_Text;
        // Exactly one of the two must be a text, in either order: with a rectangle first and a
        // text second, aText is false and `text` becomes `b`. Two texts get no entry.
        if (aText != bText && a->GetPath() && b->GetPath())
        {
            auto* text = static_cast<TextShape*>(aText ? a : b);
            menu->addAction(ui->actionApply_Path_to_Text);
            // A text that already has a backup path shows the entry greyed. This replaces the
            // state UpdateActionStates gave the action.
            ui->actionApply_Path_to_Text->setEnabled(!text->HasBackupPath);
        }
    }
    if (shapes.size() == 1)
    {
        Shape* only = shapes.first();
        if (only->GetType() == ShapeType_BarCode)
            menu->addAction(ui->actionEdit_BarCode);
        if (only->GetType() == ShapeType_Text)
        {
            menu->addAction(ui->actionEdit_Text);
            ui->actionEdit_Text->setEnabled(!static_cast<TextShape*>(only)->HasBackupPath);
        }
    }
    if (anyTextWithBackup)
        menu->addAction(ui->actionRemove_Backup_Path);

    const bool canCrop = CanApplyCropPath(shapes);
    if (canCrop)
    {
        menu->addAction(ui->actionApply_Crop_Path_to_Image);
        menu->addAction(ui->actionCrop_Image);
    }
    // Set outside the branch, so the shared actions are also turned off when the menu leaves them
    // out.
    ui->actionApply_Crop_Path_to_Image->setEnabled(canCrop);
    ui->actionCrop_Image->setEnabled(canCrop);
    const bool hasCrop = SelectionHasBitmapMask(shapes);
    if (hasCrop)
    {
        menu->addAction(ui->actionRemove_Crop_from_Image);
        menu->addAction(ui->actionFlatten_Image_Crop);
    }
    ui->actionRemove_Crop_from_Image->setEnabled(hasCrop);
    ui->actionFlatten_Image_Crop->setEnabled(hasCrop);

    // Sorts the selection by array membership; its three flags choose the array entries below and
    // their enabled states.
    const ArrayPartition p = PartitionByArray(shapes);
    if (p.ownerFound)
    {
        menu->addAction(ui->actionEdit_Array);
        menu->addAction(ui->actionDuplicate_Array);
        menu->addAction(ui->actionFlatten_Array);
    }
    if (p.mixed)
        menu->addAction(ui->actionAdd_To_Array);
    if (p.allMembers)
        menu->addAction(ui->actionRemove_From_Array);
    // Tested apart from the other ownerFound entries so that Exit comes last, after adding and
    // removing.
    if (p.ownerFound)
        menu->addAction(ui->actionExit_Array);
    ui->actionEdit_Array->setEnabled(p.ownerFound);
    ui->actionDuplicate_Array->setEnabled(p.ownerFound);
    ui->actionFlatten_Array->setEnabled(p.ownerFound);
    ui->actionAdd_To_Array->setEnabled(p.mixed);
    ui->actionRemove_From_Array->setEnabled(p.allMembers);

    menu->addSeparator();
    menu->addAction(ui->actionPreview);
    // Needs a single bitmap. The enabled states of these three are left as UpdateActionStates set
    // them.
    if (shapes.size() == 1 && shapes.first()->GetType() == ShapeType_Bitmap)
    {
        menu->addAction(ui->actionTrace_Image);
        menu->addAction(ui->actionAdjust_Image);
        menu->addAction(ui->actionSave_Processed_Bitmap);
    }
    menu->addSeparator();
    menu->addAction(ui->actionShow_Properties);
    return menu;
}

// `pos` is in canvas coordinates and serves the building of the menu; the menu itself opens at the
// cursor's screen position.
void MainWindow::on_ewEdit_customContextMenuRequested(const QPoint& pos)
{
    QMenu* menu = BuildCanvasContextMenu(pos);
    if (!menu)
        return;
    // exec blocks in its own event loop until the menu closes, and the chosen command runs within
    // it. The flag and the opening position are therefore set beforehand, so code run meanwhile
    // can read them; the cursor will have moved by then.
    contextMenuOpen = true;
    contextMenuPos = QCursor::pos();
    menu->exec(contextMenuPos);
    contextMenuOpen = false;
    // The window is the menu's parent, so without this each right click would leave a menu behind
    // until the window goes. The form's actions survive.
    delete menu;
}
