// Refreshes of the window that other commands ask for: title, undo labels,
// the preferences the window shows. Those whose parts of the window are not
// built yet (selection boxes, the layer list, the mode indicators) do
// nothing until then.

#include "app/MainWindow.h"

#include "app/EditWindow.h"
#include "app/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/OriginWidget.h"
#include "dialogs/QDeviceComboBox.h"
#include "dialogs/QTextOptions.h"
#include "widgets/ArtBrowser.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace
{
void Log(const char* text)
{
    if (DebugLogEnabled)
        qDebug() << text;
}
} // namespace

void MainWindow::UpdateWindowTitle(bool force)
{
    Project* project = GetCurrentProject();
    const bool modified = project && project->modified;
    // Unforced calls end here while the modified state matches the one shown, so the method can be
    // called often at little cost.
    if (!force && titleShowsModified == modified)
        return;
    QString title;
    QString base;
    if (project)
    {
        base = QFileInfo(project->filePath).completeBaseName();
        // Covers a missing project: base stays empty then, and the placeholder is used only for a
        // document without a file name.
        if (base.isEmpty())
            base = tr("<untitled>");
    }
    if (force && project)
        title = base;
    bool changed = false;
    if (project && project->modified != titleShowsModified)
    {
        titleShowsModified = project->modified;
        changed = true;
        title = titleShowsModified ? base + QStringLiteral(" *") : base;
    }
    if (DeviceRecord* device = GetCurrentDevice())
        title += QStringLiteral(" - ") + device->displayName;
    if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->SimpleMode)
        title += QStringLiteral(" (%1)").arg(tr("Beginner Mode"));
    if (force || changed)
        setWindowTitle(title);
}

void MainWindow::UpdateUndoRedoActions()
{
    UndoStack* stack = GetUndoStack();
    const QString undoName = stack->GetUndoName();
    const QString redoName = stack->GetRedoName();
    // The names come from the undo steps: after importing "logo.svg" the entry reads "Undo Import
    // logo". An empty name leaves the bare word.
    ui->actionUndo->setText(undoName.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoName));
    ui->actionRedo->setText(redoName.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoName));
    ui->actionUndo->setEnabled(stack->CanUndo());
    ui->actionRedo->setEnabled(stack->CanRedo());
}

// With force the loading is skipped and the preferences in memory are applied. Without it a failed
// load leaves the window's values as they are and sets showHelpAtFirstShow, which makes the help
// dialog start on its usage page.
void MainWindow::ApplyPreferences(bool force)
{
    if (!force && !LoadPrefsWithFallback())
    {
        showHelpAtFirstShow = true;
        return;
    }
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    ui->ewEdit->ZoomToRect(Point2(0.0f, 0.0f), GetAppGlobals().workspace.workAreaSize);
    ui->ewEdit->SetShowLaserPosition(prefs->ShowLaserPosition);
    // The stored height is multiplied by lengthFactor for display, and SaveViewValues divides by
    // it again. With a factor of 0.5 a stored 10 is shown as 5, and 5 / 0.5 is saved as 10.
    ui->sbSupportHeight->setValue(double(prefs->GetSupportHeight() * GetAppGlobals().units.lengthFactor));
    ui->pbShowLaserPos->setChecked(prefs->ShowLaserPosition);
    SetStartFromMode(prefs->GetCutOrigin(), false);
    SerialPortList::SetExcludes(prefs->SerialPortExcludes);
    // These boxes and the anchor widget are used without a test, so they have to be built before
    // this method runs. The art browser is optional.
    positionBox->SetUnitsSuffix(GetAppGlobals().units.lengthAbbrev);
    sizeBox->SetUnitsSuffix(GetAppGlobals().units.lengthAbbrev);
    ui->actionLock_Aspect->setChecked(prefs->LockAspect);
    anchorWidget->SetOrigin(ALIGN_H(prefs->AnchorH), ALIGN_V(prefs->AnchorV));
    if (prefs->SaveDragHandleStates)
    {
        showMoveBox->setChecked(prefs->ShowMoveHandles);
        showRotateBox->setChecked(prefs->ShowRotateHandles);
        showScaleBox->setChecked(prefs->ShowScaleHandles);
        showShearBox->setChecked(prefs->ShowShearHandles);
    }
    if (artBrowser)
        artBrowser->ReloadFromPrefs();
    Log("Preferences loaded");
}

// Brings the parts that depend on preferences and devices up to date. It reads the preferences
// from memory and does not load them, and without any the device box stays empty.
void MainWindow::PostPrefsSetup()
{
    qDebug() << "Post Prefs Setup";
    UpdateWindowTitle(true);
    UpdateUnitLabels();

    // The device box: one entry per configured device, the current one
    // shown; the box's handler then makes it current again, connected.
    rebuildingDeviceList = true;
    ui->cbDeviceList->clear();
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs)
    {
        for (int i = 0; i < prefs->DeviceList.size(); ++i)
        {
            // The entry carries its index in DeviceList, so it leads back to its record even if
            // two devices have the same display name.
            ui->cbDeviceList->addItem(prefs->DeviceList[i]->displayName, i);
            if (prefs->DeviceList[i] == GetCurrentDevice())
                ui->cbDeviceList->setCurrentIndex(i);
        }
    }
    // Lowered before ReselectDevice, in the same order as in RebuildDeviceList.
    rebuildingDeviceList = false;
    ReselectDevice();

    RefreshStartFromBox();
    UpdateUIForProtocol(prefs && prefs->SimpleMode);
    if (prefs)
        ui->pbStart->setFocusPolicy(prefs->NoStartKeyboardFocus ? Qt::NoFocus : Qt::StrongFocus);
    // The palette follows "ShowPaletteLabels" and the layer names read.
    BuildPaletteIcons();
    UpdatePaletteToolTips();
    // The text options may not exist yet, and they are left alone then.
    if (textOptions && prefs)
    {
        textOptions->SetFontByName(prefs->DefaultFontName);
        textOptions->SetCurrentHeight(prefs->DefaultFontHeight);
        textOptions->OnUnitsChanged();
    }
}

// The counterpart of ApplyPreferences for the support height, the aspect lock and the anchor. It
// changes the preferences in memory and does not write them to disk.
void MainWindow::SaveViewValues()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs || !ui)
        return;
    const float factor = GetAppGlobals().units.lengthFactor;
    // A factor of zero would make the division meaningless; the stored height is kept then.
    if (factor > 0.0f)
        prefs->SetSupportHeight(float(ui->sbSupportHeight->value()) / factor);
    prefs->LockAspect = ui->actionLock_Aspect->isChecked();
    if (anchorWidget)
    {
        ALIGN_H h;
        ALIGN_V v;
        // GetOrigin fills both variables, which is why they are declared without a value.
        anchorWidget->GetOrigin(h, v);
        prefs->AnchorH = h;
        prefs->AnchorV = v;
    }
}

// --- not built yet ---

void MainWindow::RefreshSelectionBoxes() {}


void MainWindow::main_first_shown()
{
    Log("Main window showing");
    Log("Show window complete");
}


void MainWindow::EnableRedLight_StateChanged(int state)
{
    // Only the fully checked state switches the light on; a partly checked box counts as off.
    // Without a driver nothing happens.
    if (Protocol* driver = GetCurrentProtocol())
        driver->SetRedLight(state == Qt::Checked);
}
