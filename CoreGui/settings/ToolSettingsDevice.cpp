#include "CoreGui/settings/ToolSettingsDevice.h"

#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/settings/DeviceRecord.h"

void LoadFromDevice(ToolSettings& settings, const DeviceRecord& device)
{
    ToolSettings::StoredJogValues values;
    values.jogDistance = device.moveJogDistance;
    values.jogZDistance = device.moveJogZDistance;
    values.jogSpeed = device.moveJogSpeed;
    values.jogZSpeed = device.moveJogZSpeed;
    values.firePower = device.toolPower;
    values.continuousJog = device.jogContinuous;
    values.jogFromOrigin = device.moveJogFromOrigin ? 1 : 0;
    settings.SetStoredJogValues(values);
}

void SaveToDevice(const ToolSettings& settings, DeviceRecord& device)
{
    const ToolSettings::StoredJogValues values = settings.GetStoredJogValues();
    device.moveJogDistance = values.jogDistance;
    device.moveJogZDistance = values.jogZDistance;
    device.moveJogSpeed = values.jogSpeed;
    device.moveJogZSpeed = values.jogZSpeed;
    device.toolPower = values.firePower;
    device.jogContinuous = values.continuousJog;
    device.moveJogFromOrigin = values.jogFromOrigin != 0;
}
