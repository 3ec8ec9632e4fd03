/*
 * Stands in for the main window while a test drives the device controller: the test builds it
 * around a widget, sets the panels it wants and afterwards reads the log. Entries are appended in
 * call order, so the log shows sequence as well as arguments. The plain getters and the updating
 * flag leave no entry; the flag is kept as state instead.
 */
#pragma once

// The window as the device controller asks it, recording each request as
// one line of text.

#include "app/device/DeviceControllerWindow.h"

#include "CoreGui/settings/DeviceRecord.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class FakeDeviceControllerWindow : public DeviceControllerWindow
{
public:
    explicit FakeDeviceControllerWindow(QWidget* widget) : widget(widget) {}

    QWidget* Widget() override { return widget; }
    void SetDevice(DeviceRecord* device, const QString& port, bool connectNow) override
    {
        // Flags are written as 0 or 1 and a null device as none, so a null device with an empty
        // port and connectNow false gives SetDevice none '' 0.
        calls << QStringLiteral("SetDevice %1 '%2' %3")
                     .arg(device ? device->displayName : QStringLiteral("none"), port)
                     .arg(int(connectNow));
    }
    void ReleaseDevice(bool forgetDevice) override
    {
        calls << QStringLiteral("ReleaseDevice %1").arg(int(forgetDevice));
    }
    void ApplyUIFontSize(float value) override { calls << QStringLiteral("ApplyUIFontSize %1").arg(value); }
    void RestartAutoSaveTimer() override { calls << QStringLiteral("RestartAutoSaveTimer"); }
    void SetToolbarIconSize(int size) override { calls << QStringLiteral("SetToolbarIconSize %1").arg(size); }
    bool SetUpdatingControls(bool on) override
    {
        // The old value goes back to the caller so that nested updates can restore it: if the flag
        // is already true, a second call with true returns true, and passing that back leaves it
        // set for the outer update.
        const bool was = updating;
        updating = on;
        return was;
    }
    void UpdatePrintAndCutTransform() override { calls << QStringLiteral("UpdatePrintAndCutTransform"); }
    void UpdateModeIndicators() override { calls << QStringLiteral("UpdateModeIndicators"); }
    bool OpenDocsPage(const QString& key) override
    {
        calls << QStringLiteral("OpenDocsPage ") + key;
        return true;
    }
    void ShowConsole() override { calls << QStringLiteral("ShowConsole"); }
    CameraControlWidget* CameraPanel() override { return nullptr; }
    DevicePanels Panels() override { return panels; }
    void SetStartFromMode(int mode, bool ask) override
    {
        calls << QStringLiteral("SetStartFromMode %1 %2").arg(mode).arg(int(ask));
    }
    void SetFrameWithLaser(bool on) override { calls << QStringLiteral("SetFrameWithLaser %1").arg(int(on)); }
    void BeginLibraryDeviceSwitch() override { calls << QStringLiteral("BeginLibraryDeviceSwitch"); }
    void FollowDeviceLibrary(DeviceRecord* device) override
    {
        calls << QStringLiteral("FollowDeviceLibrary %1")
                     .arg(device ? device->displayName : QStringLiteral("none"));
    }
    void EndLibraryDeviceSwitch() override { calls << QStringLiteral("EndLibraryDeviceSwitch"); }
    void UpdateWindowTitle(bool force) override
    {
        calls << QStringLiteral("UpdateWindowTitle %1").arg(int(force));
    }
    void ImportPrefsFromFile(bool ask) override
    {
        calls << QStringLiteral("ImportPrefsFromFile %1").arg(int(ask));
    }
    void SendMachineFile(bool toStorage) override
    {
        calls << QStringLiteral("SendMachineFile %1").arg(int(toStorage));
    }

    QWidget* widget = nullptr;
    // Panels() hands out a copy, so a change made here reaches the controller only at its next
    // request.
    DevicePanels panels;
    bool updating = false;
    QStringList calls;
};
