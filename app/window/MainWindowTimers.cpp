// The window's three timers: the 250 ms main tick that polls the driver,
// drains its messages and keeps the command port, the 10 s auto-save check
// and the 50 ms poll of a galvo head's external inputs.

#include "app/document/DocumentController.h"
#include "app/window/MainWindow.h"

#include "app/jobroad/JobRoad.h"

#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QUdpSocket>

#include <cmath>

namespace
{
// Auto-save and the external inputs both hold back while this is true.
bool ModalDialogOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

// A layer the job would output: used, set to output and not a tool layer.
bool AnyOutputLayer()
{
    // One match in either list is enough. GalvoPoll uses the answer to refuse a start that would
    // mark nothing.
    for (bool image : {false, true})
    {
        for (const CutSetting* setting : CopyCutSettingList(image))
        {
            if (setting && setting->layer && setting->layer->index >= 0 && setting->refCount > 0 &&
                setting->doOutput && !setting->IsTool())
                return true;
        }
    }
    return false;
}
} // namespace

void MainWindow::SetClock(std::unique_ptr<WindowClock> newClock)
{
    if (!newClock)
        return;
    // The tool's start time is read again from the new clock, since ToolClockElapsedMs must not
    // subtract a reading of one clock from a reading of another. A null clock leaves the old one
    // in place.
    clock = std::move(newClock);
    toolClockStart = clock->MonotonicMs();
}

qint64 MainWindow::ToolClockElapsedMs() const
{
    return clock->MonotonicMs() - toolClockStart;
}

void MainWindow::timerEvent(QTimerEvent* e)
{
    const int id = e->timerId();
    // An id of 0 stands for a timer that is not running, so each id is tested before it is
    // compared.
    if (galvoTimerId && id == galvoTimerId)
        GalvoPoll();
    else if (autoSaveTimerId && id == autoSaveTimerId)
        AutoSaveCheck();
    else if (mainTimerId && id == mainTimerId)
        MainTick();
    else
        m_commandPort->readCommandData();
}

void MainWindow::MainTick()
{
    // 1. A port held by another program is tried again every eighth tick.
    m_commandPort->RetryBind();

    // 2. Temporary tools fall back to the selection tool.
    if (toolTimeLimitMs > 0 && ToolClockElapsedMs() > toolTimeLimitMs)
        SetTool(1);

    // 3.
    Protocol* driver = GetCurrentProtocol();
    // The steps above work without a device; those below all ask the driver.
    if (!driver)
    {
        ui->lsLaserStatus->SetState(0);
        return;
    }

    // 4.
    const bool busy = driver->IsBusy();
    const bool connected = driver->IsConnected();
    const float progress = driver->GetJobProgress();
    const float elapsed = driver->GetJobElapsed();
    const float remaining = driver->GetJobEstimate();

    // 5.
    if (!connected || !busy)
    {
        // pauseShowsPause mirrors the button's text, so the text is set only when it changes.
        // GalvoPoll clears the flag when it writes "Resume".
        if (!pauseShowsPause)
        {
            ui->pbPause->setText(tr("Pause"));
            pauseShowsPause = true;
        }
    }
    int state = 0;
    if (connected)
    {
        // 0 is not connected, 1 connected and idle, 2 busy. 3 is a busy galvo that is not paused
        // and reports -1 as its elapsed time; the same job shows 2 while paused.
        if (elapsed == -1.0f && driver->IsGalvo() && !driver->IsPaused())
            state = busy ? 3 : 1;
        else
            state = busy ? 2 : 1;
    }
    ui->lsLaserStatus->SetState(state);

    // 6.
    if (driver->SupportsRotarySetup())
        ui->cbRotaryEnabled->setEnabled(connected || !driver->RotaryNeedsConnection());

    // 7.
    if (moveDock)
    {
        // A negative progress keeps the move page, even while the driver is busy.
        if (busy && progress >= 0.0f && driver->SupportsOverrides())
            moveDock->GetWidget()->ShowAdjustPage();
        else
            moveDock->GetWidget()->ShowMovePage();
    }

    // 8.
    ui->lsLaserStatus->SetProgress(progress);
    // Times go out in whole seconds, 12.6 as 13, and -1 is passed on unrounded as the mark for no
    // time.
    ui->lsLaserStatus->SetTimes(elapsed < 0.0f ? -1.0f : std::round(elapsed),
                                remaining == -1.0f ? -1.0f : std::round(remaining));

    // 9, 10.
    DrainDriverMessages();
    m_commandPort->readCommandData();
}

void MainWindow::AutoSaveCheck()
{
    const AppPrefs* prefs = GetAppPrefs();
    Project* project = GetCurrentProject();
    if (!prefs || !project || !project->modified)
        return;
    // Time behind a modal dialog does not count.
    if (ModalDialogOpen())
    {
        // The start moves on by one timer period, so the elapsed time stands still: 290 s before a
        // dialog is still about 290 s after it. The 10 must match the 10000 ms in
        // StartAutoSaveTimer.
        autoSaveStartSeconds += 10;
        return;
    }
    const qint32 elapsed = qint32(clock->EpochSeconds() - autoSaveStartSeconds);
    // The interval is read at each check, so a change to another value above zero needs no new
    // timer. Zero turns saving off even while the timer runs.
    if (prefs->AutoSaveSeconds != 0 && elapsed >= prefs->AutoSaveSeconds)
        m_documentController->DoAutoSave();
}

void MainWindow::StopAutoSaveTimer()
{
    if (autoSaveTimerId)
        killTimer(autoSaveTimerId);
    // StartAutoSaveTimer does nothing while an id is set, so clearing it is what allows a later
    // start.
    autoSaveTimerId = 0;
}

void MainWindow::StartAutoSaveTimer()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (autoSaveTimerId || !prefs || prefs->AutoSaveSeconds <= 0)
        return;
    // A coarse timer will do, because the time is taken from the clock and not from counted ticks.
    // Saves fall on a check: an interval of 25 s is met at the third one, after about 30 s.
    autoSaveTimerId = startTimer(10000, Qt::CoarseTimer);
    autoSaveStartSeconds = clock->EpochSeconds();
}

// Handles the external start and frame inputs first; a poll without a request goes on to see
// whether the driver has paused.
void MainWindow::GalvoPoll()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;

    bool acted = false;
    if (!ignoreExternalTriggers)
    {
        // Both inputs are asked on every tick, so neither stays latched.
        const bool start = driver->TakeExternalStart();
        const bool frame = driver->TakeExternalFrame();
        // A request that comes behind a modal dialog is dropped: it has been taken above and is
        // not kept for later.
        if ((start || frame) && !ModalDialogOpen())
        {
            acted = true;
            if (DebugLogEnabled)
            {
                if (start)
                    qDebug() << "External start triggered (main)";
                if (frame)
                    qDebug() << "External frame triggered (main)";
            }
            // The job must have something to output: a selection when only selected shapes are
            // cut, otherwise at least one output layer. If not, a message shows for two seconds
            // and nothing starts.
            if (ui->cbCutSelected->isChecked() && selection.IsEmpty())
            {
                ShowHighlightMessage(tr("Start Marking triggered, but nothing selected."), true);
                QTimer::singleShot(2000, Qt::PreciseTimer, this, &MainWindow::ClearHighlitMessage_Slot);
                return;
            }
            if (!ui->cbCutSelected->isChecked() && !AnyOutputLayer())
            {
                ShowHighlightMessage(tr("Start Marking triggered, but no layers set to output."), true);
                QTimer::singleShot(2000, Qt::PreciseTimer, this, &MainWindow::ClearHighlitMessage_Slot);
                return;
            }
            // When both inputs come in the same poll, the frame wins and the start is dropped.
            if (frame)
                m_jobRoad->on_pbFrame_clicked();
            else
                m_jobRoad->on_pbStart_clicked();
            return;
        }
    }
    // The flag lets a pause be handled once instead of at every poll. MainTick sets it again when
    // the job or the connection ends.
    if (!acted && driver->IsPaused() && pauseShowsPause)
    {
        if (driver->TakeDoorOpen())
            messageLabel->setText(tr("Door opened - automatically paused."));
        ui->pbPause->setText(tr("Resume"));
        pauseShowsPause = false;
    }
}
