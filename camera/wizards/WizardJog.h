#pragma once

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/services/Core_MachineControl.h"

// A wizard's jog by its own distance: the machine control takes the distance
// over as the jog setting, so the user's setting is put back afterwards.
inline void JogKeepingSetting(float dx, float dy, void* sender)
{
    ToolSettings& settings = GetAppGlobals().toolModel.GetSettings();
    const float kept = settings.GetJogDistance();
    if (Core_MachineControl* control = GetMachineControl())
        control->JogByDistance(dx, dy, 0.0f);
    settings.SetJogDistance(kept, sender);
}

inline void JogZKeepingSetting(float dz, void* sender)
{
    ToolSettings& settings = GetAppGlobals().toolModel.GetSettings();
    const float kept = settings.GetJogZDistance();
    if (Core_MachineControl* control = GetMachineControl())
        control->JogZByDistance(dz);
    settings.SetJogZDistance(kept, sender);
}
