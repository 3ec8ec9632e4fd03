// Refreshes of the window that other commands ask for: title, undo labels,
// saved view values and the red light.

#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/jobrun/OriginWidget.h"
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

void MainWindow::UpdateWindowTitle(bool force)
{
    Project* project = GetCurrentProject();
    // A save still on its way to the disk keeps the mark.
    const bool modified = project && (project->modified || project->savesOnTheirWay > 0);
    if (!force && titleShowsModified == modified)
        return;
    // Every title carries the mark while the document is modified: a forced
    // refresh of a marked document must not take it off, since the unforced
    // ones after it see no change to make.
    titleShowsModified = modified;
    QString title;
    if (project)
    {
        title = QFileInfo(project->filePath).completeBaseName();
        if (title.isEmpty())
            title = tr("<untitled>");
        if (modified)
            title += QStringLiteral(" *");
    }
    if (DeviceRecord* device = GetCurrentDevice())
        title += QStringLiteral(" - ") + device->displayName;
    if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->SimpleMode)
        title += QStringLiteral(" (%1)").arg(tr("Beginner Mode"));
    setWindowTitle(title);
}

void MainWindow::UpdateUndoRedoActions()
{
    UndoStack* stack = GetUndoStack();
    const QString undoName = stack->GetUndoName();
    const QString redoName = stack->GetRedoName();
    ui->actionUndo->setText(undoName.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoName));
    ui->actionRedo->setText(redoName.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoName));
    ui->actionUndo->setEnabled(stack->CanUndo());
    ui->actionRedo->setEnabled(stack->CanRedo());
}

void MainWindow::SaveViewValues()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs || !ui)
        return;
    const float factor = GetAppGlobals().units.lengthFactor;
    if (factor > 0.0f)
        prefs->SetSupportHeight(float(ui->sbSupportHeight->value()) / factor);
    prefs->LockAspect = ui->actionLock_Aspect->isChecked();
    if (anchorWidget)
    {
        ALIGN_H h;
        ALIGN_V v;
        anchorWidget->GetOrigin(h, v);
        prefs->AnchorH = h;
        prefs->AnchorV = v;
    }
}
