/*
 * Turns moves a driver has sent into the tool state's position, always storing the outcome in
 * machine terms. Absolute positions are merged into those of their own space before conversion;
 * relative ones are added to the machine position. The single-axis functions all go through the
 * same path.
 */
#include "CoreGui/laser/MachineState.h"

#include "CoreGui/foundation/AppGlobals.h"

namespace MachineState
{
void ApplyPositionOffsets(const AxisPosition& position, qint32 space)
{
    ToolState& state = GetAppGlobals().toolModel.GetState();
    if (space == ToolSpace_Machine || space == ToolSpace_Work)
    {
        AxisPosition current = state.GetSpaceOffset(space);
        MergeAxisPosition(current, position);
        state.SetSpaceOffsets(state.ConvertPosition(current, space, ToolSpace_Machine), nullptr);
        return;
    }
    if (space != ToolSpace_Head)
        return;
    AxisPosition moved = state.GetSpaceOffset(ToolSpace_Machine);
    // An axis without a known machine position stays unknown, since there is nothing to add to: X
    // at 100 moved by 5 becomes 105.
    for (int i = 0; i < 4; ++i)
        if (moved.axis[i].valid && position.axis[i].valid)
            moved.axis[i].value += position.axis[i].value;
    state.SetSpaceOffsets(moved, nullptr);
}

namespace
{
void ApplyAxis(int axis, float value, qint32 space)
{
    AxisPosition position;
    position.axis[axis] = {value, true};
    ApplyPositionOffsets(position, space);
}
} // namespace

void ApplyPositionX(float value, qint32 space)
{
    ApplyAxis(0, value, space);
}

void ApplyPositionY(float value, qint32 space)
{
    ApplyAxis(1, value, space);
}

void ApplyPositionZ(float value, qint32 space)
{
    ApplyAxis(2, value, space);
}

void ApplyPositionU(float value, qint32 space)
{
    ApplyAxis(3, value, space);
}
} // namespace MachineState
