// The program's events as the window handles them, window activation, and
// the queue of driver messages.

#include "app/edit/EditCommands.h"
#include "app/layers/LayerList.h"
#include "app/shell/HelpCommands.h"
#include "app/shell/PrefsCommands.h"
#include "app/window/MainWindow.h"

#include "app/device/DeviceController.h"

#include "app/jobroad/JobRoad.h"

#include "app/canvas/EditWindow.h"
#include "app/shell/SoundPlayer.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "CoreGui/settings/ToolSettingsDevice.h"
#include "camera/panel/CameraControlWidget.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"
#include "dialogs/jobrun/ConsoleWidget.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"
#include "widgets/ArtBrowser.h"
#include "widgets/ArtLibrary.h"
#include "widgets/QDragTreeWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMimeData>
#include <QMutexLocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include <cmath>
#include <utility>

namespace
{
// The events the window handles and hands on to the material library.
bool IsHandledEvent(int type)
{
    switch (type)
    {
    case LaserEvent_Repaint:
    case LaserEvent_ViewChanged:
    case LaserEvent_DisplaySettingsChanged:
    case LaserEvent_SaveStartupPrefs:
    case LaserEvent_ModifierKeysChanged:
    case LaserEvent_ToolRefresh:
    case LaserEvent_UndoStackChanged:
    case LaserEvent_UndoRedoDone:
    case LaserEvent_DocumentReplaced:
    case LaserEvent_ShapesChanged:
    case LaserEvent_MaterialHeightChanged:
    case LaserEvent_DocumentModified:
    case LaserEvent_SelectionChanged:
    case LaserEvent_SelectionEdited:
    case LaserEvent_LayersChanged:
    case LaserEvent_CurrentLayerChanged:
    case LaserEvent_SelectCutSetting:
    case LaserEvent_MaterialLibraryReload:
    case LaserEvent_DeviceListChanged:
    case LaserEvent_FocusCanvas:
    case LaserEvent_Forwarded:
    case LaserEvent_TabsChanged:
    case LaserEvent_RotateToolDone:
    case LaserEvent_JobFinished:
    case LaserEvent_DisplayPrefsApplied:
    case LaserEvent_LaserPositionSet:
    case LaserEvent_PrefsLoaded:
    case LaserEvent_TransferFailed:
    case LaserEvent_FeederSettingsChanged:
    case LaserEvent_CameraCalibrationChanged:
    case LaserEvent_CameraPrefsChanged:
    case LaserEvent_SelectLayerShapes:
    case LaserEvent_DeviceIndexChanged:
    case LaserEvent_ToolSettingsChanged:
        return true;
    default:
        return false;
    }
}

// Sets a box from a millimetre value in display units, only when it differs.
void SetHeightBox(QDoubleSpinBox* box, float millimetres)
{
    const double shown = double(millimetres) * double(GetAppGlobals().units.lengthFactor);
    if (std::abs(box->value() - shown) > 0.00001)
        box->setValue(shown);
}
} // namespace

bool MainWindow::event(QEvent* e)
{
    const int type = int(e->type());
    if (type == QEvent::WindowActivate)
    {
        WindowActivated();
        return QMainWindow::event(e);
    }
    if (type == QEvent::ChildPolished)
    {
        // The tab bars of tabbed panels, which the window makes as panels
        // join: on a narrow column their titles scroll instead of shrinking
        // to a letter and dots.
        if (auto* bar = qobject_cast<QTabBar*>(static_cast<QChildEvent*>(e)->child()))
        {
            bar->setElideMode(Qt::ElideNone);
            bar->setUsesScrollButtons(true);
        }
        return QMainWindow::event(e);
    }
    // An event of the program's that the window does not handle is not
    // reported as handled (the base class would take every user type).
    // Events that arrive before the status bar, the last of the widgets the
    // handlers touch, exists are dropped.
    if (type >= QEvent::User && (!IsHandledEvent(type) || !ui || !messageLabel))
        return false;
    if (!IsHandledEvent(type))
        return QMainWindow::event(e);
    HandleLaserEvent(type, e);
    PassToCutLibrary(e);
    return true;
}

void MainWindow::PassToCutLibrary(QEvent* e)
{
    if (cutLibrary)
        QCoreApplication::sendEvent(cutLibrary, e);
}

void MainWindow::HandleLaserEvent(int type, QEvent* e)
{
    EditWindow* canvas = ui->ewEdit;
    AppPrefs* prefs = GetAppPrefs();
    Project* project = GetCurrentProject();
    switch (type)
    {
    case LaserEvent_Repaint:
        canvas->update();
        break;
    case LaserEvent_ViewChanged:
    {
        canvas->UpdateTransform();
        canvas->update();
        const bool antialiasing = prefs && prefs->Antialiasing;
        const bool filled = prefs && prefs->FilledView;
        ui->actionView_Wireframe_Coarse->setChecked(!antialiasing && !filled);
        ui->actionView_Wireframe_Smooth->setChecked(antialiasing && !filled);
        ui->actionView_Filled_Coarse->setChecked(!antialiasing && filled);
        ui->actionView_Filled_Smooth->setChecked(antialiasing && filled);
        break;
    }
    case LaserEvent_DisplaySettingsChanged:
        UpdateUnitLabels();
        SaveViewValues();
        UpdateWindowTitle(true);
        SavePreferencesSoon();
        break;
    case LaserEvent_SaveStartupPrefs:
        GetStartupPrefs().SaveToFile(StartupPrefs::FilePath());
        break;
    case LaserEvent_ModifierKeysChanged:
        canvas->RefreshTool();
        break;
    case LaserEvent_ToolRefresh:
        canvas->NotifySelectionChanged();
        break;
    case LaserEvent_UndoStackChanged:
        UpdateUndoRedoActions();
        break;
    case LaserEvent_UndoRedoDone:
        canvas->CancelTool();
        UpdateUndoRedoActions();
        break;
    case LaserEvent_DocumentReplaced:
        canvas->update();
        UpdateWindowTitle(true);
        SetDocumentActionsEnabled(project != nullptr);
        // A replaced document has a history of its own (none after a close).
        UpdateUndoRedoActions();
        m_layerList->RefreshCutSettingsList();
        UpdateJobButtons();
        {
            // Showing the new document's height is no edit of it.
            const bool wasUpdating = std::exchange(updatingControls, true);
            if (project)
                SetHeightBox(ui->sbMaterialHeight, project->materialHeight);
            else if (ui->sbMaterialHeight->value() != 0.0)
                ui->sbMaterialHeight->setValue(0.0);
            updatingControls = wasUpdating;
        }
        m_layerList->SelectFirstLayerRow();
        m_layerList->UpdatePaletteToolTips();
        if (m_jobRoad)
            m_jobRoad->UpdateModeIndicators();
        if (variableTextDock)
            variableTextDock->UpdateFromState();
        break;
    case LaserEvent_ShapesChanged:
    case LaserEvent_DocumentModified:
        if (project)
            project->modified = true;
        UpdateWindowTitle(false);
        StartAutoSaveTimer();
        if (type == LaserEvent_ShapesChanged)
            UpdateJobButtons();
        UpdateSelectionControls();
        if (m_jobRoad)
            m_jobRoad->ValidatePrintAndCutTargets();
        break;
    case LaserEvent_MaterialHeightChanged:
    {
        const bool wasUpdating = updatingControls;
        updatingControls = true;
        if (!project)
            ui->sbMaterialHeight->setValue(0.0);
        else
        {
            project->modified = true;
            SetHeightBox(ui->sbMaterialHeight, project->materialHeight);
            UpdateWindowTitle(false);
            StartAutoSaveTimer();
        }
        updatingControls = wasUpdating;
        break;
    }
    case LaserEvent_SelectionChanged:
        canvas->NotifySelectionChanged();
        UpdateActionStates();
        UpdateSelectionControls();
        m_layerList->SelectLayerOfSelection();
        m_editCommands->UpdateTextOptionsSelection();
        if (shapePropertiesDock)
            QCoreApplication::sendEvent(shapePropertiesDock, e);
        break;
    case LaserEvent_SelectionEdited:
        if (project)
            project->modified = true;
        UpdateWindowTitle(false);
        StartAutoSaveTimer();
        UpdateSelectionControls();
        UpdateActionStates();
        canvas->NotifySelectionChanged();
        if (shapePropertiesDock)
            QCoreApplication::sendEvent(shapePropertiesDock, e);
        break;
    case LaserEvent_LayersChanged:
        m_layerList->RefreshCutSettingsList();
        break;
    case LaserEvent_CurrentLayerChanged:
    {
        const bool layerSelected = !ui->tvCutSettings->selectedItems().isEmpty();
        ui->actionSelect_layer_vectors->setEnabled(layerSelected);
        ui->actionFlash_layer_shapes->setEnabled(layerSelected);
        m_layerList->RefreshCutSettingRow(m_layerList->GetSelectedCutSetting());
        break;
    }
    case LaserEvent_SelectCutSetting:
        // An interval commit's own steps would redraw the panel mid-edit.
        if (auto* arg = dynamic_cast<LaserEvent_Arg*>(e); arg && !m_layerList->IntervalCommitting())
            m_layerList->RefreshCutSettingRow(arg->ArgAs<CutSetting>());
        break;
    case LaserEvent_FocusCanvas:
        canvas->setFocus(Qt::OtherFocusReason);
        break;
    case LaserEvent_DeviceListChanged:
        m_deviceController->RebuildDeviceList(QString());
        break;
    case LaserEvent_TabsChanged:
        if (project)
            project->modified = true;
        UpdateWindowTitle(true);
        StartAutoSaveTimer();
        break;
    case LaserEvent_RotateToolDone:
        SetTool(1);
        break;
    case LaserEvent_SelectLayerShapes:
        m_editCommands->on_actionSelect_layer_vectors_triggered();
        break;
    case LaserEvent_JobFinished:
    {
        bool play = false;
        if (DeviceRecord* device = GetCurrentDevice())
            device->GetSettingBool(QLatin1StringView("PlayCompletionSound"), play);
        if (play)
            jobCompletedSound->Play();
        break;
    }
    case LaserEvent_DisplayPrefsApplied:
        SaveViewValues();
        SavePreferencesSoon();
        break;
    case LaserEvent_LaserPositionSet:
        toolClockStart = clock->MonotonicMs();
        break;
    case LaserEvent_PrefsLoaded:
        ApplyPreferences(true);
        PostPrefsSetup();
        break;
    case LaserEvent_TransferFailed:
        transferErrorSound->Play();
        break;
    case LaserEvent_FeederSettingsChanged:
    {
        bool feeder = false;
        Protocol* driver = GetCurrentProtocol();
        if (driver && driver->SupportsFeeder())
        {
            if (DeviceRecord* device = GetCurrentDevice())
                device->GetSettingBool(QLatin1StringView("Feeder_Enable"), feeder);
        }
        ui->lsLaserStatus->SetAutoFeed(feeder);
        break;
    }
    case LaserEvent_CameraCalibrationChanged:
        if (cameraPanel)
            cameraPanel->ReloadCameraSettings();
        break;
    case LaserEvent_CameraPrefsChanged:
        if (cameraPanel)
            cameraPanel->CameraPreferencesChanged();
        break;
    case LaserEvent_ToolSettingsChanged:
    {
        ToolSettings& model = GetAppGlobals().toolModel.GetSettings();
        auto* arg = dynamic_cast<LaserEvent_Arg*>(e);
        const ToolSettings* incoming = arg ? arg->ArgAs<ToolSettings>() : nullptr;
        if (incoming && incoming != &model)
        {
            model.SetJogDistance(incoming->GetJogDistance(), nullptr);
            model.SetJogZDistance(incoming->GetJogZDistance(), nullptr);
            model.SetJogSpeed(incoming->GetJogSpeed(), nullptr);
            model.SetJogZSpeed(incoming->GetJogZSpeed(), nullptr);
            model.SetContinuousJog(incoming->IsContinuousJog(), nullptr);
        }
        if (DeviceRecord* device = GetCurrentDevice())
            SaveToDevice(model, *device);
        break;
    }
    default:
        // 1018, 1021 and the rest are only handed on; the device list, the
        // layer selection and the device choice have their commands
        // elsewhere.
        break;
    }
}

void MainWindow::SavePreferencesSoon()
{
    if (prefsSavePending)
        return;
    prefsSavePending = true;
    // Deferred to the end of this turn only: a kill a moment later still
    // finds the change on the disk.
    QTimer::singleShot(0, this,
                       [this]
                       {
                           prefsSavePending = false;
                           if (GetAppPrefs() && m_prefsCommands)
                               m_prefsCommands->SaveWindowValues();
                       });
}

void MainWindow::WindowActivated()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs || !prefs->UseSystemClipboard || !ui)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (DebugLogEnabled && data)
        qDebug() << "Clipboard data present:" << data->formats();
    const bool canPaste =
        data &&
        (data->hasImage() || data->hasFormat(QStringLiteral("Kerfwerks/shapeList")) || data->hasText() ||
         data->hasFormat(QStringLiteral("image/svg+xml")) || data->hasFormat(QStringLiteral("ADOBE AI3")));
    ui->actionPaste->setEnabled(canPaste);
    ui->actionPaste_in_place->setEnabled(canPaste);
    ui->statusBar->showMessage(tr("Checking for modified art libraries..."));
    if (artBrowser && ArtLibraries::ReloadChanged())
        artBrowser->RefreshContents();
    ui->statusBar->clearMessage();
}

// --- driver messages ---

void MainWindow::OnProtocolMessage(const QString& text, qint32 code)
{
    QString line = text;
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    QMutexLocker lock(&messageMutex);
    messageQueue.append(QueuedMessage{line, code});
}

void MainWindow::DrainDriverMessages()
{
    for (;;)
    {
        QueuedMessage entry;
        {
            QMutexLocker lock(&messageMutex);
            if (messageQueue.isEmpty())
                return;
            entry = messageQueue.takeFirst();
        }
        Protocol* driver = GetCurrentProtocol();
        if (!driver || !driver->HasConsole())
        {
            messageLabel->setText(entry.text);
            continue;
        }
        if (entry.code > 0)
        {
            if (!driver->IsSoftLimitError(entry.text) && consoleDock)
            {
                consoleDock->show();
                consoleDock->raise();
            }
        }
        else if (entry.code == ProtocolMsgCallback::Code_StatusLabel)
            messageLabel->setText(entry.text);
        else if (entry.code == ProtocolMsgCallback::Code_SizeMismatchHelp)
            QTimer::singleShot(50, m_deviceController.get(), &DeviceController::ShowMachineSizeMismatch);
        if (consoleDock)
            consoleDock->AppendLine(entry.text, entry.code > 0);
        if (const AppPrefs* prefs = GetAppPrefs())
        {
            if (prefs->ShowAlarm2Helper && entry.text == QLatin1String("ALARM:2"))
                QTimer::singleShot(50, m_helpCommands.get(), &HelpCommands::ShowAlarm2Help);
            else if (prefs->ShowConnectionLostHelper && entry.text == connectionLostText)
                QTimer::singleShot(50, m_helpCommands.get(), &HelpCommands::ShowConnectionLostHelp);
        }
    }
}
