#include "CoreGui/foundation/DeviceHooks.h"

namespace
{
DeviceHooks* g_deviceHooks = nullptr;
} // namespace

void SetDeviceHooks(DeviceHooks* hooks)
{
    g_deviceHooks = hooks;
}

DeviceHooks* GetDeviceHooks()
{
    return g_deviceHooks;
}
