// Refreshes of the window that other commands ask for: title, undo labels,
// unit labels, the start-from box. Those whose parts of the window are not
// built yet (action states, the layer list, the mode indicators) do nothing
// until then.

#include "app/MainWindow.h"

#include "app/EditWindow.h"
#include "app/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/OriginWidget.h"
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
// Sets a display-unit box only when it differs noticeably, so re-applying
// the same units emits nothing.
void SetIfDifferent(QDoubleSpinBox* box, double value)
{
    if (std::abs(box->value() - value) > 0.0001)
        box->setValue(value);
}
} // namespace

void MainWindow::UpdateWindowTitle(bool force)
{
    Project* project = GetCurrentProject();
    const bool modified = project && project->modified;
    if (!force && titleShowsModified == modified)
        return;
    QString title;
    QString base;
    if (project)
    {
        base = QFileInfo(project->filePath).completeBaseName();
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
    ui->actionUndo->setText(undoName.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undoName));
    ui->actionRedo->setText(redoName.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redoName));
    ui->actionUndo->setEnabled(stack->CanUndo());
    ui->actionRedo->setEnabled(stack->CanRedo());
}

void MainWindow::UpdateUnitLabels()
{
    const bool wasUpdating = updatingControls;
    updatingControls = true;
    const Units& units = GetAppGlobals().units;
    const AppPrefs* prefs = GetAppPrefs();
    const int designSystem = prefs ? prefs->GetDefaultUnits() : 0;
    const bool designInches = designSystem >= 2;
    unitsButton->setText(designInches ? QStringLiteral("in") : QStringLiteral("mm"));

    const double f = double(units.lengthFactor);
    // Heights: 0.1 mm steps stay visible as 0.0001 in.
    const int heightDecimals = units.IsInches() ? 4 : 1;
    for (QDoubleSpinBox* box : {ui->sbSupportHeight, ui->sbMaterialHeight})
    {
        const QSignalBlocker block(box);
        const double maximum = box == ui->sbSupportHeight ? 50.0 : 300.0;
        box->setDecimals(heightDecimals);
        box->setRange(0.0, maximum * f);
        box->setSingleStep(0.1 * f);
    }
    const bool metricInterval = units.system == 4 || units.system == 5 || !units.IsInches();
    ui->sbInterval->setUnits(metricInterval ? QNumEntry::Millimetres : QNumEntry::Inches);
    ui->lblInterval->setText(metricInterval ? tr("Interval (mm)")
                                            : tr("Interval (%1)").arg(units.lengthAbbrev));
    const int designUnits = designInches ? QNumEntry::Inches : QNumEntry::Millimetres;
    radiusEntry->setUnits(designUnits);
    sizeBox->setUnits(designUnits);
    positionBox->setUnits(designUnits);
    ui->lblSpeed->setText(tr("Speed (%1)").arg(units.shortSpeedName));
    ui->lblSupportHeight->setText(tr("Support (%1)").arg(units.lengthAbbrev));
    ui->lblMaterialHeight->setText(tr("Material (%1)").arg(units.lengthAbbrev));

    if (AppPrefs* writable = GetAppPrefs())
        SetIfDifferent(ui->sbSupportHeight, double(writable->GetSupportHeight()) * f);
    const Project* project = GetCurrentProject();
    SetIfDifferent(ui->sbMaterialHeight, project ? double(project->materialHeight) * f : 0.0);
    updatingControls = wasUpdating;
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

void MainWindow::RefreshStartFromBox()
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    const bool wasUpdating = updatingControls;
    updatingControls = true;
    QComboBox* box = ui->cbCutOrigin;
    box->blockSignals(true);
    box->setEnabled(true);
    box->clear();
    if (Protocol* driver = GetCurrentProtocol())
    {
        const bool controllerSetting = driver->SupportsControllerOrigin();
        if (controllerSetting)
        {
            project->uiPrefs.CutOrigin = 3;
            box->addItem(tr("Controller Setting"), 3);
            box->setCurrentIndex(0);
            box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        }
        if (!driver->SupportsStartFromChoice())
        {
            if (!controllerSetting)
            {
                box->addItem(tr("Absolute Coords"), 2);
                box->setCurrentIndex(box->count() - 1);
                box->setEnabled(false);
                project->uiPrefs.CutOrigin = 2;
            }
        }
        else
        {
            const QString texts[3] = {tr("Current Position"), tr("User Origin"), tr("Absolute Coords")};
            for (int mode = 0; mode < 3; ++mode)
            {
                box->addItem(texts[mode], mode);
                if (mode == project->uiPrefs.CutOrigin)
                    box->setCurrentIndex(box->count() - 1);
            }
        }
    }
    box->blockSignals(false);
    ui->owJobOrigin->setEnabled(project->uiPrefs.CutOrigin != 2);
    ui->owJobOrigin->SetOrigin(ALIGN_H(project->uiPrefs.AlignH), ALIGN_V(project->uiPrefs.AlignV));
    ui->cbSelectionOrigin->setEnabled(GetStartFromMode() != 2 && ui->cbCutSelected->isChecked());
    updatingControls = wasUpdating;
    LaserEvent::Send(LaserEvent_Repaint);
}

// --- not built yet ---

void MainWindow::UpdateActionStates() {}

void MainWindow::RefreshCutSettingsList() {}

void MainWindow::RefreshCutSettingRow(CutSetting*) {}

void MainWindow::SelectFirstCutSettingRow() {}

void MainWindow::UpdateModeIndicators() {}

void MainWindow::ValidatePrintAndCutTargets() {}

void MainWindow::OutputJob(int action)
{
    qDebug() << "Job output requested:" << action;
}

void MainWindow::on_pbStart_clicked()
{
    qDebug() << "Start requested";
}

void MainWindow::on_pbFrame_clicked()
{
    qDebug() << "Frame requested";
}

void MainWindow::f1_action_triggered() {}

void MainWindow::f2_action_triggered() {}

void MainWindow::f3_action_triggered() {}

void MainWindow::f4_action_triggered() {}

void MainWindow::action_selectNext() {}

void MainWindow::action_selectPrev() {}

void MainWindow::OpenRecentProject() {}

void MainWindow::EnableRedLight_StateChanged(int state)
{
    if (Protocol* driver = GetCurrentProtocol())
        driver->SetRedLight(state == Qt::Checked);
}

void MainWindow::JobOriginChanged(ALIGN_H, ALIGN_V) {}

void MainWindow::EditOriginChanged(ALIGN_H, ALIGN_V) {}

void MainWindow::QuickCutTabMoved(int, int) {}

void MainWindow::InvertSelection() {}

void MainWindow::PushForwardInDrawOrder() {}

void MainWindow::PushBackwardInDrawOrder() {}
