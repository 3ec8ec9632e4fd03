// The checks between a click and the job road (Start, Send, Save to file,
// Preview), and the machine controls beside them: Pause and Resume, Stop,
// running a machine file from disk and the raw-buffer sender.

#include "app/jobroad/JobRoad.h"
#include "app/jobroad/JobRoadWindow.h"

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"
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
// Compared with the data stored in the port box's entry, not with its displayed text.
const QString kChoose = QStringLiteral("(Choose)");
const QString kProduct = QStringLiteral("Kerfwerks");

// True means that the caller should drop the click. It takes both a sleeping monitor and the
// preference, so missing preferences never block a button.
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
    return box && box->currentData(256).toString() == kChoose;
}

bool SerialDevice(const DeviceRecord* device)
{
    return device && device->connectionKind == DeviceRecord::Connection_Serial;
}

QString PortText()
{
    return QCoreApplication::translate("MainWindow",
                                       "Please choose a communication port to connect to\nin the drop down "
                                       "that says '(Choose)' in the Laser window.");
}

// The checklist of a device that has one; true to go on.
bool ChecklistConfirmed(QWidget* parent)
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return true;
    // A checklist that is switched off, or on but without text, counts as confirmed and shows
    // nothing.
    bool on = false;
    device->GetSettingBool(QLatin1StringView("Checklist"), on);
    if (!on || device->checklist.isEmpty())
        return true;
    return ShowInfoMessage(QCoreApplication::translate("MainWindow", "Confirm Start"), device->checklist,
                           true, false, parent);
}
} // namespace

// Reports the first obstacle to a start without showing a message or starting anything. The Start
// button runs the same two halves separately, in on_pbStart_clicked and StartJob, and acts on what
// each one finds.
JobRoad::StartBlock JobRoad::FindStartBlock()
{
    const StartBlock before = FindPreStartBlock();
    return before != StartBlock::None ? before : FindLaunchBlock(true);
}

JobRoad::StartBlock JobRoad::FindPreStartBlock()
{
    // The order of the tests decides which obstacle is reported. A job that must be framed first
    // reports that even with the door open, so the door is tested only once framing no longer
    // stands in the way.
    const AppPrefs* prefs = GetAppPrefs();
    if (m_window.MonitorAsleep() && prefs && prefs->IgnoreStartIfMonitorOff)
        return StartBlock::MonitorAsleep;
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return StartBlock::NoDriver;
    if (driver->IsBusy())
        return StartBlock::Busy;

    // Galvo heads frame first unless the device says otherwise; a rotary
    // job on one never does.
    const DeviceRecord* device = GetCurrentDevice();
    // The driver's kind supplies the default, and the device's own setting replaces it where one
    // is stored.
    bool frameFirst = driver->IsGalvo();
    if (device)
        device->GetSettingBool(QLatin1StringView("RequireFrameBeforeStart"), frameFirst);
    bool rotary = false;
    if (driver->IsGalvo())
    {
        bool enabled = false;
        // The query has to succeed and also report the rotary as on; a failed query counts as no
        // rotary, and the framing rule stays in force.
        rotary = driver->IsRotaryEnabled(enabled) && enabled;
    }
    if (frameFirst && !rotary)
        return StartBlock::FrameFirst;
    if (driver->IsDoorOpen())
        return StartBlock::DoorOpen;
    return StartBlock::None;
}

// StartJob passes false because it has already shown the checklist; with true, a checklist that
// applies is reported as a block of its own.
JobRoad::StartBlock JobRoad::FindLaunchBlock(bool withChecklist)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return StartBlock::NoDriver;
    const DeviceRecord* device = GetCurrentDevice();
    bool checklist = false;
    if (withChecklist && device && device->GetSettingBool(QLatin1StringView("Checklist"), checklist) &&
        checklist && !device->checklist.isEmpty())
        return StartBlock::Checklist;

    // A ready driver needs neither the presence nor the port test.
    if (!driver->IsReady())
    {
        if (!driver->IsDevicePresent())
            return StartBlock::DeviceMissing;
        // Only a serial device whose driver does not pick the port itself can be held up by an
        // unchosen port.
        if (SerialDevice(device) && !driver->UsesPortAutoSelect() && PortBoxSaysChoose(ui.cbSerialPort))
            return StartBlock::NoPortChosen;
    }
    return StartBlock::None;
}

void JobRoad::on_pbStart_clicked()
{
    switch (FindPreStartBlock())
    {
    case StartBlock::MonitorAsleep:
        qDebug() << "Ignoring start button - monitor is off";
        return;
    case StartBlock::NoDriver:
        // A port that was never chosen is the one cause explained to the user here; otherwise the
        // click ends silently.
        if (SerialDevice(GetCurrentDevice()) && PortBoxSaysChoose(ui.cbSerialPort))
            ShowWarningMessage(tr("No communication port chosen"), PortText(), false, false, Parent());
        return;
    case StartBlock::Busy:
        return;
    case StartBlock::FrameFirst:
        // Here the Start button acts as the Frame button, and no job is started by this click.
        on_pbFrame_clicked();
        return;
    case StartBlock::DoorOpen:
        ShowCriticalMessage(tr("Cannot start with door open"),
                            tr("Please close door / check the door switch and try again"), false, false,
                            Parent());
        return;
    // FindPreStartBlock reports neither the checklist nor the launch blocks, so only a clear
    // result arrives here.
    default:
        StartJob();
    }
}

void JobRoad::StartJob()
{
    // Runs only the launch half of the checks. A caller that comes here directly must have dealt
    // with a busy driver, the framing rule and the door itself.
    if (!ChecklistConfirmed(Parent()))
        return;
    switch (FindLaunchBlock(false))
    {
    case StartBlock::NoDriver:
        return;
    case StartBlock::DeviceMissing:
        ShowCriticalMessage(tr("No device found"),
                            tr("The laser does not appear to be connected to your computer.\nMake sure it is "
                               "plugged in, and any required drivers are installed."),
                            false, false, Parent());
        return;
    case StartBlock::NoPortChosen:
        ShowCriticalMessage(tr("No communication port chosen"), PortText(), false, false, Parent());
        return;
    default:
        break;
    }
    // A test fire may still be on, so it is ended before any job output begins.
    if (m_window.MachineControl())
        m_window.MachineControl()->StopTestFire();
    // The rotary output is synchronised once and then remembered in the flag, so later starts skip
    // it until something clears the flag.
    if (!m_window.RotaryOutputApplied())
    {
        m_window.SyncRotaryOutput(true);
        m_window.RotaryOutputApplied() = true;
    }
    OutputJob(JobAction::Start, nullptr);
}

void JobRoad::on_actionStartLaser_triggered()
{
    // The action follows its button: where the window hides Start, the action does nothing either.
    if (ui.pbStart->isVisible())
        on_pbStart_clicked();
}

bool JobRoad::DevicePresentOrSay(Protocol* driver)
{
    // The driver must not be null. A ready one passes at once, without the presence test.
    if (driver->IsReady() || driver->IsDevicePresent())
        return true;
    ShowCriticalMessage(tr("No device found"),
                        tr("The laser does not appear to be connected to your computer"), false, false,
                        Parent());
    return false;
}

void JobRoad::on_pbSendFile_clicked()
{
    if (!ChecklistConfirmed(Parent()))
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    if (!DevicePresentOrSay(driver))
        return;
    if (!m_window.RotaryOutputApplied())
    {
        m_window.SyncRotaryOutput(true);
        m_window.RotaryOutputApplied() = true;
    }
    OutputJob(JobAction::SendToMemory, nullptr);
}

void JobRoad::on_actionSend_to_Laser_triggered()
{
    if (ui.pbSendFile->isVisible() && ui.pbSendFile->isEnabled())
        on_pbSendFile_clicked();
}

void JobRoad::on_pbSaveToUFile_clicked()
{
    // Writing a file needs no machine, so none of the device checks or the checklist come first.
    OutputJob(JobAction::SaveFile, nullptr);
}

void JobRoad::on_actionPreview_triggered()
{
    OutputJob(JobAction::Preview, nullptr);
}

// --- Pause, stop and machine files ---

void JobRoad::on_pbPause_clicked()
{
    if (DebugLogEnabled)
        qDebug() << "Pause clicked";
    if (IgnoreWhileAsleep(m_window.MonitorAsleep()))
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->IsReady())
        return;
    // The driver's state decides between pausing and resuming, not the button's text, so a pause
    // made elsewhere is also resumed by this click.
    if (driver->IsPaused())
    {
        if (driver->IsGalvo() && driver->IsDoorOpen())
        {
            ShowCriticalMessage(tr("Cannot resume with door open"),
                                tr("Please close door / check the door switch and try again"), false, false,
                                Parent());
            return;
        }
        if (m_window.MessageLabel())
            m_window.MessageLabel()->clear();
        driver->Resume();
        // Gives the driver a moment to change state before it is asked again; the calling thread
        // is blocked meanwhile. The button changes only if the driver confirms, so a refused
        // resume still reads Resume.
        QThread::msleep(100);
        if (!driver->IsPaused())
        {
            ui.pbPause->setText(tr("Pause"));
            // This flag records which text the button carries and must change together with it,
            // because on_pbStop_clicked relies on it.
            m_window.PauseShowsPause() = true;
        }
        return;
    }
    driver->Pause();
    QThread::msleep(100);
    if (driver->IsPaused())
    {
        ui.pbPause->setText(tr("Resume"));
        m_window.PauseShowsPause() = false;
    }
}

void JobRoad::on_actionPause_Laser_triggered()
{
    on_pbPause_clicked();
}

void JobRoad::on_pbStop_clicked()
{
    if (DebugLogEnabled)
        qDebug() << "Stop clicked";
    if (IgnoreWhileAsleep(m_window.MonitorAsleep()))
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->IsReady())
        return;
    // Stopping also ends a pause, so a button left at Resume goes back to Pause.
    if (!m_window.PauseShowsPause())
    {
        ui.pbPause->setText(tr("Pause"));
        m_window.PauseShowsPause() = true;
    }
    // Firing is switched off in the tool settings before the driver is told to stop.
    GetAppGlobals().toolModel.GetSettings().SetFireEnabled(false, Parent());
    driver->Stop();
}

void JobRoad::on_actionStop_Laser_triggered()
{
    on_pbStop_clicked();
}

void JobRoad::on_pbRunFile_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || driver->IsBusy())
        return;
    if (!DevicePresentOrSay(driver))
        return;
    if (m_window.MachineControl())
        m_window.MachineControl()->StopTestFire();
    // Machines that queue jobs in their own storage get the file as an upload, the others as a job
    // sent directly.
    SendMachineFile(driver->QueuesJobsInStorage());
}

void JobRoad::SendMachineFile(bool toStorage)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    // Repeated here because this method can be called without going through on_pbRunFile_clicked.
    if (!DevicePresentOrSay(driver))
        return;
    const QString type = driver->GetMachineFileType();
    QStringList patterns;
    // Extensions abc and xyz become "*.abc *.xyz", which the filter below places in parentheses
    // after the type name.
    for (const QString& ext : driver->GetMachineFileExtensions())
        patterns.append(QStringLiteral("*.") + ext);
    const QString filter = type + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    DeviceRecord* device = GetCurrentDevice();
    QString folder;
    if (device)
        device->GetSettingString(QLatin1StringView("LastMachineFilePath"), folder);
    const QStringList files = FileDialog::GetFileNameSingleFilter(Parent(), tr("Open %1").arg(type), filter,
                                                                  folder, FileDialog_Open);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QString path = files.first();
    // The folder is remembered as soon as a file is picked, even if opening that file then fails.
    if (device)
        device->SetSettingString(QLatin1StringView("LastMachineFilePath"), QFileInfo(path).absolutePath());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        ShowCriticalMessage(tr("Open failed"), tr("%1 was unable to open '%2'").arg(kProduct, path), false,
                            false, Parent());
        return;
    }
    QByteArray data;
    // A file is read only while its size stays below 2147483647 bytes; otherwise data stays empty
    // and the sending step is skipped.
    if (file.size() < qint64(std::numeric_limits<qint32>::max()))
        data = file.readAll();
    file.close();

    Project* project = GetCurrentProject();
    // The project's job name is lent to this transfer: it is kept here, replaced by the file's
    // name, and put back at the end. Any return added in between must restore it as well.
    const QByteArray kept = project ? project->jobFileName : QByteArray();
    // Only the part before the first dot is used, in upper case: part.v2.abc becomes PART.
    const QString name = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).toUpper();
    if (project)
        project->jobFileName = name.toLocal8Bit();
    if (!data.isEmpty())
    {
        const qint32 result =
            toStorage ? driver->UploadFile(data, true, true) : driver->SendJob(data, true, false);
        if (result == 2)
            ShowCriticalMessage(
                tr("Transfer failed"),
                tr("There was a problem sending data to the laser.\nThe machine may be busy or paused."),
                false, false, Parent());
    }
    if (project)
        project->jobFileName = kept;
}

void JobRoad::SendRawCommand(const QByteArray& data, bool a, bool upload, bool b)
{
    // An empty buffer never reaches the driver. The last parameter matters only for an upload, as
    // the SendJob branch does not pass it on.
    Protocol* driver = GetCurrentProtocol();
    if (!driver || data.isEmpty())
        return;
    if (upload)
        driver->UploadFile(data, a, b);
    else
        driver->SendJob(data, a, false);
}

void JobRoad::CommitFocusedEditor()
{
    if (!ui.ewEdit)
        return;
    // The canvas tool is cancelled before the focus moves, so no half-finished tool action is left
    // when the canvas receives it.
    ui.ewEdit->CancelTool();
    QWidget* focused = QApplication::focusWidget();
    if (focused != ui.ewEdit)
    {
        // Taking the focus away makes a Qt edit field finish its pending input, and giving it back
        // lets the user carry on where they were. If no widget had the focus, it stays on the
        // canvas.
        ui.ewEdit->setFocus(Qt::OtherFocusReason);
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
    }
}
