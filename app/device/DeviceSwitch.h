#pragma once

// Making a device record current with its driver and transport, letting go
// of them, and bringing the rotary switch in line with the driver. The
// window owns it beside the device controller, whose driver adaptation it
// runs. GUI thread.

#include "app/device/DeviceWidgets.h"

#include <QString>

#include <memory>

class DeviceController;
class DeviceSwitchWindow;
class UserPrompter;
struct DeviceRecord;

class DeviceSwitch
{
public:
    DeviceSwitch(const DeviceWidgets& widgets, DeviceSwitchWindow& window, DeviceController& controller);
    ~DeviceSwitch();

    void SetDevice(DeviceRecord* device, const QString& port, bool connectNow);
    // Deletes the driver and then the closed transport at once: their
    // threads are joined before this returns. `forgetDevice` also leaves the
    // window without a current device.
    void ReleaseDevice(bool forgetDevice = false);
    // Brings the rotary switch and output in line with the driver.
    void SyncRotaryOutput(bool apply);

private:
    const DeviceWidgets ui;
    DeviceSwitchWindow& m_window;
    DeviceController& m_controller;
    // The questions the current driver asks during a send or upload.
    std::unique_ptr<UserPrompter> driverPrompter;
};
