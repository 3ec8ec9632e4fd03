#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/settings/DeviceRecord.h"

void ToolSettings::LoadFromDevice(const DeviceRecord& device)
{
    jogDistance = device.moveJogDistance;
    jogZDistance = device.moveJogZDistance;
    jogSpeed = device.moveJogSpeed;
    jogZSpeed = device.moveJogZSpeed;
    firePower = device.toolPower;
    continuousJog = device.jogContinuous;
    jogFromOrigin = device.moveJogFromOrigin ? 1 : 0;
}

void ToolSettings::SaveToDevice(DeviceRecord& device) const
{
    device.moveJogDistance = jogDistance;
    device.moveJogZDistance = jogZDistance;
    device.moveJogSpeed = jogSpeed;
    device.moveJogZSpeed = jogZSpeed;
    device.toolPower = firePower;
    device.jogContinuous = continuousJog;
    device.moveJogFromOrigin = jogFromOrigin != 0;
}
