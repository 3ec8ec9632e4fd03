// The device controller's life with the window: the form it works on, the
// window it asks, and its registration as the device hooks.

#include "app/device/DeviceController.h"

#include "app/device/DeviceControllerWindow.h"

#include "CoreGui/laser/Protocol.h"

DeviceController::DeviceController(const DeviceWidgets& widgets, DeviceControllerWindow& window,
                                   QObject* parent)
    : QObject(parent), ui(widgets), window(window)
{
    setObjectName(QStringLiteral("deviceController"));
    SetDeviceHooks(this);
}

DeviceController::~DeviceController()
{
    if (GetDeviceHooks() == this)
        SetDeviceHooks(nullptr);
}

void DeviceController::SetVerboseComms(bool on)
{
    if (Protocol* driver = GetCurrentProtocol())
        driver->SetLogComms(on);
}

void DeviceController::ImportPrefsFromFile(bool ask)
{
    window.ImportPrefsFromFile(ask);
}

void DeviceController::SendMachineFile(bool toStorage)
{
    window.SendMachineFile(toStorage);
}
