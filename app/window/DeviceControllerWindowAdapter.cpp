#include "app/window/DeviceControllerWindowAdapter.h"

#include "app/document/DocumentController.h"
#include "app/jobroad/JobRoad.h"
#include "app/shell/PrefsCommands.h"

#include "app/device/DeviceSwitch.h"
#include "app/shell/HelpCommands.h"
#include "app/window/MainWindow.h"

#include "dialogs/jobrun/ConsoleWidget.h"

#include <utility>

QWidget* DeviceControllerWindowAdapter::Widget()
{
    return &w;
}

void DeviceControllerWindowAdapter::SetDevice(DeviceRecord* device, const QString& port, bool connectNow)
{
    w.m_deviceSwitch->SetDevice(device, port, connectNow);
}

void DeviceControllerWindowAdapter::ReleaseDevice(bool forgetDevice)
{
    w.m_deviceSwitch->ReleaseDevice(forgetDevice);
}

void DeviceControllerWindowAdapter::ApplyUIFontSize(float value)
{
    w.ApplyUIFontSize(value);
}

void DeviceControllerWindowAdapter::RestartAutoSaveTimer()
{
    w.StopAutoSaveTimer();
    w.StartAutoSaveTimer();
}

void DeviceControllerWindowAdapter::SetToolbarIconSize(int size)
{
    w.SetToolbarIconSize(size);
}

bool DeviceControllerWindowAdapter::SetUpdatingControls(bool updating)
{
    return std::exchange(w.updatingControls, updating);
}

void DeviceControllerWindowAdapter::UpdatePrintAndCutTransform()
{
    w.jobRoad().UpdatePrintAndCutTransform();
}

void DeviceControllerWindowAdapter::UpdateModeIndicators()
{
    w.jobRoad().UpdateModeIndicators();
}

bool DeviceControllerWindowAdapter::OpenDocsPage(const QString& key)
{
    return HelpCommands::OpenDocumentationPage(key);
}

void DeviceControllerWindowAdapter::ShowConsole()
{
    if (w.consoleDock)
    {
        w.consoleDock->show();
        w.consoleDock->raise();
    }
}

CameraControlWidget* DeviceControllerWindowAdapter::CameraPanel()
{
    return w.cameraPanel;
}

DevicePanels DeviceControllerWindowAdapter::Panels()
{
    DevicePanels panels;
    panels.move = w.moveDock;
    panels.console = w.consoleDock;
    panels.macros = w.macroDock;
    panels.laserFiles = w.laserFilesDock;
    panels.redLight = w.redLightBox;
    panels.showMove = w.showMoveBox;
    panels.showScale = w.showScaleBox;
    panels.showRotate = w.showRotateBox;
    panels.showShear = w.showShearBox;
    return panels;
}

void DeviceControllerWindowAdapter::SetStartFromMode(int mode, bool ask)
{
    w.m_jobRoad->SetStartFromMode(mode, ask);
}

void DeviceControllerWindowAdapter::SetFrameWithLaser(bool on)
{
    w.frameWithLaser = on;
}

void DeviceControllerWindowAdapter::BeginLibraryDeviceSwitch()
{
    w.m_documentController->BeginLibraryDeviceSwitch();
}

void DeviceControllerWindowAdapter::FollowDeviceLibrary(DeviceRecord* device)
{
    w.m_documentController->FollowDeviceLibrary(device);
}

void DeviceControllerWindowAdapter::EndLibraryDeviceSwitch()
{
    w.m_documentController->EndLibraryDeviceSwitch();
}

void DeviceControllerWindowAdapter::UpdateWindowTitle(bool force)
{
    w.UpdateWindowTitle(force);
}

void DeviceControllerWindowAdapter::ImportPrefsFromFile(bool ask)
{
    w.prefsCommands().ImportPrefsFromFile(ask);
}

void DeviceControllerWindowAdapter::SendMachineFile(bool toStorage)
{
    w.m_jobRoad->SendMachineFile(toStorage);
}

bool DeviceControllerWindowAdapter::CompactPanels()
{
    return w.CompactPanels();
}
