// What the window does once it is on screen, in a fixed order: the file
// named on the command line, the missing SHX folder, then the start-up
// checks (the agreement, a usable device, the restore offer, the daily
// update check), then the files handed over meanwhile. Also the close
// request.

#include "app/window/MainWindow.h"
#include "app/document/DocumentController.h"

#include "app/device/DeviceController.h"

#include "app/shell/CommandLine.h"
#include "app/shell/HelpCommands.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/SingleInstance.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "camera/capture/CameraCap.h"
#include "widgets/FileCommands.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace
{
void Log(const char* text)
{
    if (DebugLogEnabled)
        qDebug() << text;
}

// A device whose type has a registered driver.
bool AnyUsableDevice()
{
    return CountUsableDevices(GetAppPrefs()) > 0;
}
} // namespace

void MainWindow::main_first_shown()
{
    Log("Main window showing");
    // The interface font size came with the preferences (a second style
    // sheet here only re-polishes the whole window); the material library
    // follows the library panel.

    // The last file word of the command line.
    const QString file = FileArgument(GetShellSeams().arguments());
    if (!file.isEmpty())
        m_documentController->OpenProject(file, true, true, true);

    if (showHelpAtFirstShow)
    {
        if (GetShellSeams().helpDialog)
            GetShellSeams().helpDialog(this);
        showHelpAtFirstShow = false;
    }
    if (shxFolderMissing)
    {
        shxFolderMissing = false;
        const AppPrefs* prefs = GetAppPrefs();
        ShowCriticalMessage(tr("SHX Font Load"), tr("SHX Font directory unavailable or does not exist: ") +
                                                     (prefs ? prefs->SHXPath : QString()));
    }
    QTimer::singleShot(0, this, &MainWindow::runStartupChecks);
    m_deviceController->BuildProfilesMenu();
    Log("Show window complete");
}

void MainWindow::runStartupChecks()
{
    ShellSeams& seams = GetShellSeams();

    // 1. The agreement (a rejection has shown the closing warning), or the
    // program ends here without storing anything.
    if (seams.agreement && !seams.agreement(this))
    {
        seams.endProcess(0);
        return;
    }

    // 2 to 4. A usable device.
    bool setUpDevice = false;
    if (!AnyUsableDevice() && seams.devicesDialog)
        seams.devicesDialog(this);
    const bool onlyInstance = IsFirstInstance();
    if (!AnyUsableDevice() && seams.initialDeviceDialog)
    {
        setUpDevice = true;
        const int choice = seams.initialDeviceDialog(this);
        if (choice == 0)
        {
            // Back to the device list.
            QTimer::singleShot(0, this, &MainWindow::runStartupChecks);
            return;
        }
        if (choice != 1)
        {
            seams.endProcess(0);
            return;
        }
        AppPrefs* prefs = GetAppPrefs();
        auto* device = new DeviceRecord();
        device->typeName = QStringLiteral("No Machine");
        device->displayName = QStringLiteral("No Machine");
        device->profilePath = device->typeName;
        device->connectionKind = DeviceRecord::Connection_None;
        if (prefs)
            device->guid = prefs->NewDeviceGuid();
        if (const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(device->typeName))
        {
            device->width = type->defaultWidth;
            device->height = type->defaultHeight;
            type->ApplyCreationDefaults(*device);
        }
        if (prefs)
        {
            prefs->DeviceList.append(device);
            prefs->SimpleMode = false;
            prefs->SetUnits(1);
            prefs->SetDefaultUnits(1);
        }
        else
            delete device;
        LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
        LaserEvent::Send(LaserEvent_DeviceListChanged);
        SavePreferencesWithBackup();
    }

    // 5. Only the only instance offers what a crash left behind.
    if (!setUpDevice && onlyInstance)
        m_documentController->RunRestoreOffer();

    // 6.
    m_helpCommands->runUpdateCheck();

    // What a second start handed over meanwhile.
    m_commandPort->StartupDone();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // 0. A file read on a worker runs under this call: it stops, and the
    // window closes once its worker ended and the read returned.
    if (FileReadRunning())
    {
        e->ignore();
        CancelFileRead(
            [window = QPointer<MainWindow>(this)]
            {
                if (window)
                    window->close();
            });
        return;
    }

    // A save making its file's text runs under this call too: the window
    // closes once it has, its progress shown meanwhile.
    if (m_documentController->WaitForRunningSave(
            [window = QPointer<MainWindow>(this)]
            {
                if (window)
                    window->close();
            }))
    {
        e->ignore();
        return;
    }

    // 1. A streaming G-code job is asked about; a galvo job is not.
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->HasConsole() && driver->IsBusy() &&
        !ShowWarningMessage(tr("Confirm Close"),
                            tr("You are currently streaming to your device. Are you sure you want to close?"),
                            true, false, this))
    {
        e->ignore();
        return;
    }

    // 2.
    if (modelessDialog)
    {
        modelessDialog->close();
        QCoreApplication::processEvents();
    }

    // 3. Panels hidden by Toggle Side Panels are saved as shown.
    if (panelsHidden)
        SetSidePanelsHidden(true);

    // 4.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->WindowState = saveState(0);
    windowClosing = true;
    StoreWindowPosition();

    // 5. The document, with its save prompt.
    if (!m_documentController->CloseProject())
    {
        e->ignore();
        windowClosing = false;
        return;
    }

    // 6. A modified material library is asked about.
    if (!m_documentController->ConfirmLibraryClose())
    {
        e->ignore();
        windowClosing = false;
        // The document was saved or given up at its own prompt: the window
        // stays with an empty one.
        m_documentController->NewProject();
        return;
    }

    // 7. The panels each device remembers; the camera stops streaming into
    // a window that is going away.
    windowClosed = true;
    e->accept();
    if (isVisible())
        m_deviceController->SaveDockVisibility();
    if (CameraCap* cameras = GetCameraCap())
        cameras->StopPreview();
}
