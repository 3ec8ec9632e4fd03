// What the job-time model needs to know of a G-code machine: the depth of
// its motion planner, where the written job leaves the head and the serial
// link the job streams over.

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <algorithm>

namespace
{
constexpr auto kPlannerBlocks = QLatin1StringView("PlannerBlocks");
// An AVR board's GRBL: a ring of 16 blocks, one always left free, so 15
// moves in all with the one executing.
constexpr qint32 kGrblPlannerBlocks = 15;
constexpr qint32 kMaxPlannerBlocks = 4096;
} // namespace

qint32 Protocol_GCode_Base::ConfiguredPlannerBlocks(qint32 usual) const
{
    int blocks = 0;
    if (device && device->GetSettingInt(kPlannerBlocks, blocks) && blocks > 0 && blocks <= kMaxPlannerBlocks)
        return blocks;
    return usual;
}

qint32 Protocol_GCode_Base::GetPlannerBlocks()
{
    if (IsGrblFlavor())
    {
        const qint32 reported = thread ? thread->plannerBlocks.load() : 0;
        return reported > 0 ? reported : kGrblPlannerBlocks;
    }
    switch (CustomFlavor())
    {
    case GCodeFlavor_Smoothie:
        return ConfiguredPlannerBlocks(Protocol_Smoothie::UsualPlannerBlocks);
    case GCodeFlavor_Marlin:
        return ConfiguredPlannerBlocks(Protocol_Marlin::UsualPlannerBlocks);
    default:
        return 0;
    }
}

bool Protocol_GCode_Base::GetJobEndPosition(const JobOptions& options, Point2& at)
{
    // The writer places a path point p at p - origin (the job origin less
    // the process offset) in the frame the job runs in.
    Point2 origin(options.originX, options.originY);
    if (device && device->enableProcessOffset)
        origin = origin - Point2(device->processOffsetX, device->processOffsetY);
    switch (options.startFrom)
    {
    case StartFrom_CurrentPosition:
        at = origin;
        return true;
    case StartFrom_UserOrigin:
        // The job runs from the user origin; the finish is absolute.
        if (!enableUserFinish)
            return false;
        at = userFinish - userOrigin + origin;
        return true;
    case StartFrom_AbsoluteCoords:
        if (!enableUserFinish)
            return false;
        at = userFinish + origin;
        return true;
    default:
        return false;
    }
}

bool Protocol_GCode_Base::GetStreamLink(qint32& baud, qint32& aheadBytes)
{
    if (!connection || connection->GetType() != ConnectionType_Serial || !UsesBaudRate())
        return false;
    qint32 rate = 0;
    if (auto* serial = qobject_cast<Connection_Serial*>(connection))
    {
        rate = serial->baudRate;
    }
    else
    {
        SerialLinkSetup setup;
        if (GetSerialSetup(setup) && setup.setBaud)
            rate = setup.baudRate;
    }
    if (rate <= 0)
        return false;
    baud = rate;
    // The streaming thread sends one line at a time in this mode.
    if (transferMode.load() != 0)
        aheadBytes = 0;
    else
        aheadBytes = std::max(0, thread ? thread->bufferSize.load() : bufferSize);
    return true;
}
