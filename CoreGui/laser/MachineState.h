#pragma once

#include "CoreGui/foundation/Point2.h"

// Position publishing for drivers that record the moves they send instead
// of parsing status reports. Space 1 (machine) or 2 (work): the given axes
// replace those of that space and both spaces are set to the result in
// machine terms. Space 0: the given axes are added, a relative move.
namespace MachineState
{
void ApplyPositionOffsets(const AxisPosition& position, qint32 space);
void ApplyPositionX(float value, qint32 space);
void ApplyPositionY(float value, qint32 space);
void ApplyPositionZ(float value, qint32 space);
void ApplyPositionU(float value, qint32 space);
} // namespace MachineState
