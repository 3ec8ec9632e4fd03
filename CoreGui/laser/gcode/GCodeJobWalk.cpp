/*
 * Supplies the parts of a job walk that do not depend on the writer: comment lines, the rotary
 * mapping and feed, and the motion state a body starts from. SetJobGeometry has to run before
 * BeginBodyMotion, which copies the job origin into the output origin.
 */
#include "CoreGui/laser/gcode/GCodeJobWalk.h"

#include "CoreGui/foundation/Units.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto kEnableZ = QLatin1StringView("EnableZ");
constexpr auto kRelativeZOnly = QLatin1StringView("RelativeZOnly");
constexpr auto kNegativeZ = QLatin1StringView("NegativeZ");
} // namespace

void GCodeLayerComment(const Protocol_GCode_Base& driver, const CutSetting& layer, const CutSubLayer& sub,
                       const Units& units, QByteArray& out)
{
    out.append("; ");
    out.append(layer.GetTypeName().toUtf8());
    out.append(" @ ");
    GCodeNumber(driver, double(sub.speed) * units.speedFactor, driver.motion.coordDecimals, out);
    out.append(' ');
    out.append(units.speedName.toUtf8());
    out.append(", ");
    GCodeNumber(driver, sub.maxPower, 1, out);
    out.append("% power\n");
}

void GCodePassComment(const CutSetting& layer, qint32 pass, qint32 passes, QByteArray& out)
{
    out.append("; Layer ");
    out.append(layer.name.toUtf8());
    if (passes > 1)
    {
        out.append(" Pass ");
        // Passes count from 0 in the code and from 1 in the comment.
        out.append(QByteArray::number(pass + 1));
        out.append(" of ");
        out.append(QByteArray::number(passes));
    }
    out.append('\n');
}

const char* GCodeStartFromText(qint32 startFrom)
{
    switch (startFrom)
    {
    case StartFrom_CurrentPosition:
        return "current position";
    case StartFrom_UserOrigin:
        return "user origin";
    case StartFrom_AbsoluteCoords:
        return "absolute coords";
    default:
        return "origin type unset (error)";
    }
}

float GCodeRotaryFeed(const GCodeMotionState& m, double dx, double dy)
{
    const double dA = dy * m.rotaryScale;
    const double around = dA * m.rotaryCircumference / 360.0;
    const double distance = std::sqrt(dx * dx + around * around);
    // The lower bound keeps the divisions below from dividing by zero on a step without length.
    const double time = std::max(0.000001, distance / m.cutSpeed);
    if (dA == 0.0)
        return m.cutSpeed;
    if (dx == 0.0)
        return float(std::fabs(dA) / time);
    // With both axes moving, the feed counts along X alone. For dx 3 mm, a wrapped distance of 4
    // mm and a cut speed of 20 mm/s, the path is 5 mm, takes 0.25 s and gives a feed of 12.
    return float(std::fabs(dx) / time);
}

void SetJobRotary(Protocol_GCode_Base& driver, const JobOptions& options)
{
    GCodeMotionState& m = driver.motion;
    if (options.rotaryEnabled)
    {
        m.rotaryOn = true;
        const qint32 index = options.rotaryAxis;
        // An index outside the driver's axis letters falls back to Y.
        m.rotaryAxis = index >= 0 && index < driver.axisLetters.size() ? driver.axisLetters.at(index) : 'Y';
        m.rotaryCircumference = options.rotaryDiameter * 3.1415927f;
        // A diameter of 0 has no circumference to wrap onto.
        m.rotaryScale = m.rotaryCircumference > 0.0f ? options.rotarySteps / m.rotaryCircumference : 1.0f;
    }
    else
        m.ResetRotary();
}

void SetJobGeometry(Protocol_GCode_Base& driver, const JobOptions& options)
{
    GCodeMotionState& m = driver.motion;
    SetJobRotary(driver, options);
    m.jobOrigin = Point2(options.originX, options.originY);
    const DeviceRecord* device = driver.device;
    // An origin of (10, 10) with a process offset of (2, 0) becomes (8, 10).
    if (device && device->enableProcessOffset)
        m.jobOrigin = m.jobOrigin - Point2(device->processOffsetX, device->processOffsetY);
}

void BeginBodyMotion(Protocol_GCode_Base& driver)
{
    GCodeMotionState& m = driver.motion;
    // Starting from false makes the walk write a tool command at the first entry that forces
    // constant power, when the driver's power mode is 1.
    m.constantPowerActive = false;
    m.lastPos[0] = 0.0;
    m.lastPos[1] = 0.0;
    m.lastPos[2] = 0.0;
    if (const DeviceRecord* device = driver.device)
    {
        m.enableZ = false;
        device->GetSettingBool(kEnableZ, m.enableZ);
        device->GetSettingBool(kRelativeZOnly, m.relativeZ);
        device->GetSettingBool(kNegativeZ, m.negativeZ);
    }
    // Must follow the device settings, which could otherwise replace it.
    if (m.relativeMode)
        m.relativeZ = true;
    m.outputOrigin[0] = m.jobOrigin.x;
    m.outputOrigin[1] = m.jobOrigin.y;
    m.outputOrigin[2] = 0.0;
    m.lastFeed = -1.0f;
    m.lastPower = -1.0f;
    // The walk's move kinds are 0 and 1, so -1 matches neither.
    m.moveMode = -1;
    // The walk multiplies its Z targets by this sign, so a height of 5 is passed on as -5 when Z
    // is negative.
    m.zSign = m.negativeZ ? -1.0f : 1.0f;
}
