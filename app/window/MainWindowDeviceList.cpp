// The device list as the window uses it: the count of usable devices
// and the release of the current device before the list is replaced.

#include "app/window/MainWindow.h"

#include "app/window/MainWindowForm.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

int MainWindow::CountUsableDevices() const
{
    return ::CountUsableDevices(GetAppPrefs());
}

void MainWindow::ReleaseCurrentDevice()
{
    ReleaseDevice(true);
}
