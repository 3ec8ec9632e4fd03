// The checks between a click and the job road (Start, Send, Save to file,
// Preview), and the machine controls beside them: Pause and Resume, Stop,
// running a machine file from disk and the raw-buffer sender.

#include "app/window/MainWindow.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "widgets/FileDialog.h"
#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <limits>

namespace
{
// Compared with the item's data, not with its visible text, and deliberately outside tr(): a
// translated value would no longer match the stored one.
const QString kChoose = QStringLiteral("(Choose)");
const QString kProduct = QStringLiteral("Kerfwerks");

// Missing preferences count as "do not ignore", so a click is dropped only when the monitor sleeps
// and the option is on.
bool IgnoreWhileAsleep(bool monitorAsleep)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!monitorAsleep || !prefs || !prefs->IgnoreStartIfMonitorOff)
        return false;
    qDebug() << "Ignoring start button - monitor is off";
    return true;
}

bool PortBoxSaysChoose(QComboBox* box)
{
    // Role 256 is Qt::UserRole, the default role for item data. Without a box the answer is false,
    // so no port warning follows.
    return box && box->currentData(256).toString() == kChoose;
}

bool SerialDevice(const DeviceRecord* device)
{
    return device && device->connectionKind == DeviceRecord::Connection_Serial;
}

QString PortText()
{
    // A free function has no tr() of its own; naming the "MainWindow" context keeps the text with
    // the window's other translations.
    return QCoreApplication::translate(
        "MainWindow",
        "Please choose a communication port to connect to\nin the drop down that says '(Choose)' in the Laser window.");
}

// The checklist of a device that has one; true to go on.
bool ChecklistConfirmed(QWidget* parent)
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return true;
    // Starts false so that a device whose setting is not filled in goes on without being asked.
    bool on = false;
    device->GetSettingBool(QLatin1StringView("Checklist"), on);
    if (!on || device->checklist.isEmpty())
        return true;
    // The answer to the box becomes the result, and StartJob and on_pbSendFile_clicked return on
    // false before they touch the driver.
    return ShowInfoMessage(QCoreApplication::translate("MainWindow", "Confirm Start"), device->checklist, true, false,
                           parent);
}
} // namespace

// Joins the two halves of the start checks without showing a dialog. It counts a pending checklist
// as a block, whereas StartJob asks the checklist itself and then tests with false.
MainWindow::StartBlock MainWindow::FindStartBlock()
{
    const StartBlock before = FindPreStartBlock();
    return before != StartBlock::None ? before : FindLaunchBlock(true);
}

// Gives the first obstacle found, so the order of the tests is their priority: a driver that is
// busy with its door open reports Busy, not DoorOpen.
MainWindow::StartBlock MainWindow::FindPreStartBlock()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (monitorAsleep && prefs && prefs->IgnoreStartIfMonitorOff)
        return StartBlock::MonitorAsleep;
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return StartBlock::NoDriver;
    if (driver->IsBusy())
        return StartBlock::Busy;

    // Galvo heads frame first unless the device says otherwise; a rotary
    // job on one never does.
    const DeviceRecord* device = GetCurrentDevice();
    // This is only the default, and the device's RequireFrameBeforeStart can turn it either way,
    // also on for a driver that is not galvo.
    bool frameFirst = driver->IsGalvo();
    if (device)
        device->GetSettingBool(QLatin1StringView("RequireFrameBeforeStart"), frameFirst);
    // Stays false for a driver that is not galvo, so the rotary exception never lifts a frame
    // requirement set on such a device.
    bool rotary = false;
    if (driver->IsGalvo())
    {
        bool enabled = false;
        // Both the call's result and the value it fills in must be true; a failed query counts as
        // no rotary.
        rotary = driver->IsRotaryEnabled(enabled) && enabled;
    }
    if (frameFirst && !rotary)
        return StartBlock::FrameFirst;
    if (driver->IsDoorOpen())
        return StartBlock::DoorOpen;
    return StartBlock::None;
}

MainWindow::StartBlock MainWindow::FindLaunchBlock(bool withChecklist)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return StartBlock::NoDriver;
    const DeviceRecord* device = GetCurrentDevice();
    bool checklist = false;
    // The checklist blocks only if the setting was read, is on and has text to show.
    if (withChecklist && device && device->GetSettingBool(QLatin1StringView("Checklist"), checklist) && checklist &&
        !device->checklist.isEmpty())
        return StartBlock::Checklist;

    // A ready driver needs neither the presence nor the port test.
    if (!driver->IsReady())
    {
        if (!driver->IsDevicePresent())
            return StartBlock::DeviceMissing;
        // The port box matters only for a serial device whose driver does not pick the port
        // itself; otherwise its placeholder entry is no obstacle.
        if (SerialDevice(device) && !driver->UsesPortAutoSelect() && PortBoxSaysChoose(ui->cbSerialPort))
            return StartBlock::NoPortChosen;
    }
    return StartBlock::None;
}

void MainWindow::on_pbStart_clicked()
{
    switch (FindPreStartBlock())
    {
    case StartBlock::MonitorAsleep:
        qDebug() << "Ignoring start button - monitor is off";
        return;
    case StartBlock::NoDriver:
        // Without a driver the click is dropped silently, except where an unchosen serial port
        // gives the user something to act on.
        if (SerialDevice(GetCurrentDevice()) && PortBoxSaysChoose(ui->cbSerialPort))
            ShowWarningMessage(tr("No communication port chosen"), PortText(), false, false, this);
        return;
    case StartBlock::Busy:
        return;
    case StartBlock::FrameFirst:
        // The click runs the frame instead of the job, and StartJob is not reached from here.
        on_pbFrame_clicked();
        return;
    case StartBlock::DoorOpen:
        ShowCriticalMessage(tr("Cannot start with door open"),
                            tr("Please close door / check the door switch and try again"), false, false, this);
        return;
    default:
        // FindPreStartBlock has just the five blocks above to report, so this branch stands for
        // None. StartJob then makes the launch checks.
        StartJob();
    }
}

void MainWindow::StartJob()
{
    // Asked before the launch checks, so the driver's state below is read after the user has
    // answered and is not stale.
    if (!ChecklistConfirmed(this))
        return;
    // False leaves the checklist out, since it was confirmed just above; with true, a device that
    // has one would report Checklist here.
    switch (FindLaunchBlock(false))
    {
    case StartBlock::NoDriver:
        return;
    case StartBlock::DeviceMissing:
        ShowCriticalMessage(tr("No device found"),
                            tr("The laser does not appear to be connected to your computer.\nMake sure it is "
                               "plugged in, and any required drivers are installed."),
                            false, false, this);
        return;
    case StartBlock::NoPortChosen:
        ShowCriticalMessage(tr("No communication port chosen"), PortText(), false, false, this);
        return;
    default:
        break;
    }
    // Comes after every refusal, so a start that is blocked leaves a running test fire alone,
    // while one that goes ahead ends it before the job is output.
    if (machineControl)
        machineControl->StopTestFire();
    // The flag is shared with on_pbSendFile_clicked: whichever runs first does the sync, and the
    // other skips it for as long as the flag stays true.
    if (!rotaryOutputApplied)
    {
        SyncRotaryOutput(true);
        rotaryOutputApplied = true;
    }
    OutputJob(JobAction::Start, nullptr);
}

void MainWindow::on_actionStartLaser_triggered()
{
    // The action follows the button, so it does nothing in a layout that hides Start.
    if (ui->pbStart->isVisible())
        on_pbStart_clicked();
}

void MainWindow::on_pbSendFile_clicked()
{
    if (!ChecklistConfirmed(this))
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    // As in FindLaunchBlock, a ready driver is not asked whether its device is present.
    if (!driver->IsReady() && !driver->IsDevicePresent())
    {
        ShowCriticalMessage(tr("No device found"), tr("The laser does not appear to be connected to your computer"),
                            false, false, this);
        return;
    }
    if (!rotaryOutputApplied)
    {
        SyncRotaryOutput(true);
        rotaryOutputApplied = true;
    }
    OutputJob(JobAction::SendToMemory, nullptr);
}

void MainWindow::on_actionSend_to_Laser_triggered()
{
    // Calling the slot directly bypasses the button's disabled state, so that has to be tested
    // here along with its visibility.
    if (ui->pbSendFile->isVisible() && ui->pbSendFile->isEnabled())
        on_pbSendFile_clicked();
}

void MainWindow::on_pbSaveToUFile_clicked()
{
    OutputJob(JobAction::SaveFile, nullptr);
}

void MainWindow::on_actionPreview_triggered()
{
    OutputJob(JobAction::Preview, nullptr);
}

// --- Pause, stop and machine files ---

void MainWindow::on_pbPause_clicked()
{
    if (DebugLogEnabled)
        qDebug() << "Pause clicked";
    if (IgnoreWhileAsleep(monitorAsleep))
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->IsReady())
        return;
    // The driver's state decides between resume and pause, not the button's text, so a label that
    // lags behind cannot send the wrong command.
    if (driver->IsPaused())
    {
        if (driver->IsGalvo() && driver->IsDoorOpen())
        {
            ShowCriticalMessage(tr("Cannot resume with door open"),
                                tr("Please close door / check the door switch and try again"), false, false, this);
            return;
        }
        if (messageLabel)
            messageLabel->clear();
        driver->Resume();
        // Blocks the interface thread for 100 ms to give the driver time to change state before it
        // is asked again. The label changes only if the driver confirms.
        QThread::msleep(100);
        if (!driver->IsPaused())
        {
            ui->pbPause->setText(tr("Pause"));
            pauseShowsPause = true;
        }
        return;
    }
    driver->Pause();
    QThread::msleep(100);
    // If the driver is not yet paused after the wait, the label stays "Pause" and the next click
    // sends Pause again.
    if (driver->IsPaused())
    {
        ui->pbPause->setText(tr("Resume"));
        pauseShowsPause = false;
    }
}

void MainWindow::on_actionPause_Laser_triggered()
{
    on_pbPause_clicked();
}

void MainWindow::on_pbStop_clicked()
{
    if (DebugLogEnabled)
        qDebug() << "Stop clicked";
    if (IgnoreWhileAsleep(monitorAsleep))
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->IsReady())
        return;
    // pauseShowsPause mirrors the label, so the text can be reset without comparing translated
    // strings. A job stopped while paused would otherwise leave "Resume" on the button.
    if (!pauseShowsPause)
    {
        ui->pbPause->setText(tr("Pause"));
        pauseShowsPause = true;
    }
    GetAppGlobals().toolModel.GetSettings().SetFireEnabled(false, this);
    driver->Stop();
}

void MainWindow::on_actionStop_Laser_triggered()
{
    on_pbStop_clicked();
}

void MainWindow::on_pbRunFile_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || driver->IsBusy())
        return;
    if (!driver->IsReady() && !driver->IsDevicePresent())
    {
        ShowCriticalMessage(tr("No device found"), tr("The laser does not appear to be connected to your computer"),
                            false, false, this);
        return;
    }
    if (machineControl)
        machineControl->StopTestFire();
    // The driver decides the road: one that queues jobs in its storage gets an upload, any other a
    // direct send.
    SendMachineFile(driver->QueuesJobsInStorage());
}

// Repeats the driver and presence checks so that it holds up without on_pbRunFile_clicked. The
// busy test and the end of a test fire are left to the caller.
void MainWindow::SendMachineFile(bool toStorage)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    if (!driver->IsReady() && !driver->IsDevicePresent())
    {
        ShowCriticalMessage(tr("No device found"), tr("The laser does not appear to be connected to your computer"),
                            false, false, this);
        return;
    }
    const QString type = driver->GetMachineFileType();
    QStringList patterns;
    for (const QString& ext : driver->GetMachineFileExtensions())
        patterns.append(QStringLiteral("*.") + ext);
    // Builds a Qt file filter: the type "Machine files" with the extensions nc and gc becomes
    // "Machine files (*.nc *.gc)".
    const QString filter = type + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    DeviceRecord* device = GetCurrentDevice();
    QString folder;
    if (device)
        device->GetSettingString(QLatin1StringView("LastMachineFilePath"), folder);
    const QStringList files =
        FileDialog::GetFileNameSingleFilter(this, tr("Open %1").arg(type), filter, folder, FileDialog_Open);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QString path = files.first();
    // The folder is kept per device and stored before the file is opened, so it is remembered even
    // if opening fails.
    if (device)
        device->SetSettingString(QLatin1StringView("LastMachineFilePath"), QFileInfo(path).absolutePath());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        ShowCriticalMessage(tr("Open failed"), tr("%1 was unable to open '%2'").arg(kProduct, path), false, false,
                            this);
        return;
    }
    QByteArray data;
    // A file of 2147483647 bytes or more is not read. Data then stays empty, and the transfer
    // below is skipped as it is for an empty file.
    if (file.size() < qint64(std::numeric_limits<qint32>::max()))
        data = file.readAll();
    file.close();

    Project* project = GetCurrentProject();
    // The job name is only borrowed for the transfer; the project's own name is kept here and put
    // back at the end.
    const QByteArray kept = project ? project->jobFileName : QByteArray();
    // Takes the part before the first dot in capitals, so "panel.v2.nc" is sent as "PANEL".
    const QString name = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).toUpper();
    if (project)
        project->jobFileName = name.toLocal8Bit();
    if (!data.isEmpty())
    {
        const qint32 result = toStorage ? driver->UploadFile(data, true, true) : driver->SendJob(data, true, false);
        // Only the result 2 brings up a message; other results pass without one.
        if (result == 2)
            ShowCriticalMessage(tr("Transfer failed"),
                                tr("There was a problem sending data to the laser.\nThe machine may be busy or paused."),
                                false, false, this);
    }
    // Every path after the swap must reach this line. An early return added in between would leave
    // the project with the machine file's name.
    if (project)
        project->jobFileName = kept;
}

// Empty data is not sent. The last parameter counts only for an upload, since the direct send
// passes false in that place, and the driver's result is not reported back.
void MainWindow::SendRawCommand(const QByteArray& data, bool a, bool upload, bool b)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || data.isEmpty())
        return;
    if (upload)
        driver->UploadFile(data, a, b);
    else
        driver->SendJob(data, a, false);
}

void MainWindow::CommitFocusedEditor()
{
    if (!ui || !ui->ewEdit)
        return;
    ui->ewEdit->CancelTool();
    QWidget* focused = QApplication::focusWidget();
    if (focused != ui->ewEdit)
    {
        // Moving the focus away and back makes a line edit or spin box finish its editing, so a
        // half-typed value is committed. If the canvas already has the focus, there is nothing to
        // commit.
        ui->ewEdit->setFocus(Qt::OtherFocusReason);
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
    }
}
