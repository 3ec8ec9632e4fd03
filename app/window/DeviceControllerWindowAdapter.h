#pragma once

#include "app/device/DeviceControllerWindow.h"

class MainWindow;

// The window as the device controller sees it.
class DeviceControllerWindowAdapter : public DeviceControllerWindow
{
public:
    explicit DeviceControllerWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* Widget() override;
    void SetDevice(DeviceRecord* device, const QString& port, bool connectNow) override;
    void ReleaseDevice(bool forgetDevice) override;
    void ApplyUIFontSize(float value) override;
    void RestartAutoSaveTimer() override;
    void SetToolbarIconSize(int size) override;
    bool SetUpdatingControls(bool updating) override;
    void UpdatePrintAndCutTransform() override;
    void UpdateModeIndicators() override;
    bool OpenDocsPage(const QString& key) override;
    void ShowConsole() override;
    CameraControlWidget* CameraPanel() override;
    DevicePanels Panels() override;
    void SetStartFromMode(int mode, bool ask) override;
    void SetFrameWithLaser(bool on) override;
    void BeginLibraryDeviceSwitch() override;
    void FollowDeviceLibrary(DeviceRecord* device) override;
    void EndLibraryDeviceSwitch() override;
    void UpdateWindowTitle(bool force) override;
    void ImportPrefsFromFile(bool ask) override;
    void SendMachineFile(bool toStorage) override;
    bool CompactPanels() override;

private:
    MainWindow& w;
};
