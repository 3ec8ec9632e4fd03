// The device list as the window uses it: the count of usable devices
// and the release of the current device before the list is replaced.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

int DeviceController::CountUsableDevices() const
{
    return ::CountUsableDevices(GetAppPrefs());
}

void DeviceController::ReleaseCurrentDevice()
{
    window.ReleaseDevice(true);
}
