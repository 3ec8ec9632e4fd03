#pragma once

// The Trocen (UDP) and TopWisdom (serial) drivers bound to their fake
// controllers under the controllers' keys.

#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/FakeXorControllers.h"

// The Trocen and TopWisdom drivers with their controllers.
struct TrocenRig
{
    TrocenRig() : machine(0x6C, ConnectionType_UDP)
    {
        device.SetSettingInt(QLatin1StringView("ControllerKey"), 0x6C);
        trocen.SetDevice(&device);
        trocen.SetConnection(&machine.link);
    }
    DeviceRecord device;
    FakeTrocen machine;
    Protocol_Trocen trocen;
};

struct TopwisdomRig
{
    TopwisdomRig() : machine(0x3C)
    {
        device.SetSettingInt(QLatin1StringView("ControllerKey"), 0x3C);
        topwisdom.SetDevice(&device);
        topwisdom.SetConnection(&machine.link);
    }
    DeviceRecord device;
    FakeTopwisdom machine;
    Protocol_Topwisdom topwisdom;
};
