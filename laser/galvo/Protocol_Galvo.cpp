/*
 * Holds what the galvo drivers share: centring a job on the field, wording the job time, and
 * moving rotary and external-axis set-ups between structs and the device record. The load and save
 * methods keep no copy of their own; they go straight to the record and answer false when there is
 * none. Loading and saving meet only through the key strings, so a key must be spelled the same on
 * both sides.
 */
#include "laser/galvo/Protocol_Galvo.h"

#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>

// Shared by the whole process. While it is set, the BSL job thread skips FinishJobOutputs and the
// job-finished event at the end of a list, but still reports the job time and returns to idle.
std::atomic<bool> SuppressGalvoJobFinished{false};

// The origin is half the field side on both axes: a 110 mm field gives (55, 55). The result is
// whatever the driver's SendJobGalvo answers.
bool Protocol_Galvo::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile)
{
    const float half = GetFieldSize() / 2.0f;
    return SendJobGalvo(plan, options, out, forFile, Point2(half, half));
}

// The defaults go in first, because the rapid speed set afterwards has to replace theirs.
bool Protocol_Galvo::GetMachineLimits(MachineLimits& limits)
{
    limits.SetGalvoDefaults();
    limits.RapidSpeed = CommonSettings().defaultJumpSpeed;
    return true;
}

// The minutes are padded only when hours stand before them: 65 seconds give 1:05, while 3725
// seconds make 62 minutes and 1 hour and give 1:02:05. Both texts keep the translation context
// "jcz_thread", under which translations are looked up.
QString Protocol_Galvo::JobTimeText(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    if (hours == 0)
        return QCoreApplication::translate("jcz_thread", "Job completed in %1:%2")
            .arg(minutes)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QCoreApplication::translate("jcz_thread", "Job completed in %1:%2:%3")
        .arg(hours)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// --- Rotary and external axes

namespace
{
// The keys of one external axis, in their reading and writing order.
struct AxisKeys
{
    // ExternalKeys fills these by position, so a field added or moved here needs the same change
    // in its list, or a value lands under another key.
    QByteArray axis, steps, minSpeed, maxSpeed, accelTime, returnSpeed, returnToStart, homeSpeed, doHome,
        homeTimeout, isRotary, reverse;
};

// Index 0 gives "external0_Axis", "external0_Steps" and so on. The struct owns the strings, so it
// must outlive the constData() pointers taken from it.
AxisKeys ExternalKeys(qint32 index)
{
    const QByteArray p = "external" + QByteArray::number(index) + "_";
    return {p + "Axis",      p + "Steps",       p + "MinSpeed",      p + "MaxSpeed",
            p + "AccelTime", p + "ReturnSpeed", p + "ReturnToStart", p + "HomeSpeed",
            p + "DoHome",    p + "HomeTimeout", p + "IsRotary",      p + "Reverse"};
}
} // namespace

// Without a device the caller's variables stay untouched. Otherwise they get defaults before the
// reads: rotary off, axis 1, 360 steps and diameter 50.
bool Protocol_Galvo::LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter)
{
    if (!device)
        return false;
    enabled = false;
    axis = 1;
    steps = 360.0f;
    diameter = 50.0f;
    ReadDeviceSetting(*device, "rotaryMode", enabled);
    ReadDeviceSetting(*device, "rotaryAxis", axis);
    ReadDeviceSetting(*device, "rotarySteps", steps);
    ReadDeviceSetting(*device, "rotaryDiameter", diameter);
    return true;
}

// Axis, steps and diameter share their keys with SaveGalvoRotarySettings, so whichever of the two
// saves last decides what both loaders see. Only the on/off switch "rotaryMode" is kept apart from
// the galvo set.
bool Protocol_Galvo::SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter)
{
    if (!device)
        return false;
    WriteDeviceSetting(*device, "rotaryMode", enabled);
    WriteDeviceSetting(*device, "rotaryAxis", axis);
    WriteDeviceSetting(*device, "rotarySteps", steps);
    WriteDeviceSetting(*device, "rotaryDiameter", diameter);
    return true;
}

// Reads the switch alone; false as the return value means there is no device, not that the rotary
// is off.
bool Protocol_Galvo::IsRotaryEnabled(bool& enabled)
{
    if (!device)
        return false;
    enabled = false;
    ReadDeviceSetting(*device, "rotaryMode", enabled);
    return true;
}

bool Protocol_Galvo::SetRotaryEnabled(bool enabled)
{
    if (!device)
        return false;
    WriteDeviceSetting(*device, "rotaryMode", enabled);
    return true;
}

bool Protocol_Galvo::LoadGalvoRotarySettings(GalvoRotarySettings& r)
{
    if (!device)
        return false;
    const DeviceRecord& d = *device;
    // Resets only the GalvoRotaryParams part of the struct, so values from an earlier load do not
    // linger there. Members outside that base keep what the caller had unless a read below sets
    // them.
    static_cast<GalvoRotaryParams&>(r) = GalvoRotaryParams();
    ReadDeviceSetting(d, "rotaryAxis", r.axis);
    ReadDeviceSetting(d, "rotarySteps", r.stepsPerUnit);
    ReadDeviceSetting(d, "rotaryMinSpeed", r.minSpeed);
    ReadDeviceSetting(d, "rotaryMaxSpeed", r.maxSpeed);
    ReadDeviceSetting(d, "rotaryAccelTime", r.accelTimeMs);
    ReadDeviceSetting(d, "rotaryReturnSpeed", r.returnSpeed);
    ReadDeviceSetting(d, "rotaryReverse", r.reverseDirection);
    ReadDeviceSetting(d, "rotaryReturnToStart", r.doReturn);
    ReadDeviceSetting(d, "rotaryDiameter", r.diameter);
    ReadDeviceSetting(d, "rotaryObjDiameter", r.objDiameter);
    ReadDeviceSetting(d, "rotaryIsChuck", r.isChuck);
    ReadDeviceSetting(d, "rotarySplitByShape", r.splitByShape);
    ReadDeviceSetting(d, "rotaryRunWholeSlice", r.runWholeSlice);
    ReadDeviceSetting(d, "rotarySplitSize", r.splitSize);
    ReadDeviceSetting(d, "rotarySplitOverlap", r.splitOverlap);
    ReadDeviceSetting(d, "rotaryMaxShapeSize", r.maxShapeSize);
    ReadDeviceSetting(d, "rotaryOutputCenter", r.outputCenter);
    return true;
}

// Writes the same 17 keys that LoadGalvoRotarySettings reads; a new setting has to be added to
// both.
bool Protocol_Galvo::SaveGalvoRotarySettings(const GalvoRotarySettings& r)
{
    if (!device)
        return false;
    DeviceRecord& d = *device;
    WriteDeviceSetting(d, "rotaryAxis", r.axis);
    WriteDeviceSetting(d, "rotarySteps", r.stepsPerUnit);
    WriteDeviceSetting(d, "rotaryDiameter", r.diameter);
    WriteDeviceSetting(d, "rotaryObjDiameter", r.objDiameter);
    WriteDeviceSetting(d, "rotaryIsChuck", r.isChuck);
    WriteDeviceSetting(d, "rotaryMinSpeed", r.minSpeed);
    WriteDeviceSetting(d, "rotaryMaxSpeed", r.maxSpeed);
    WriteDeviceSetting(d, "rotaryAccelTime", r.accelTimeMs);
    WriteDeviceSetting(d, "rotaryReverse", r.reverseDirection);
    WriteDeviceSetting(d, "rotaryReturnSpeed", r.returnSpeed);
    WriteDeviceSetting(d, "rotaryReturnToStart", r.doReturn);
    WriteDeviceSetting(d, "rotarySplitSize", r.splitSize);
    WriteDeviceSetting(d, "rotarySplitOverlap", r.splitOverlap);
    WriteDeviceSetting(d, "rotaryMaxShapeSize", r.maxShapeSize);
    WriteDeviceSetting(d, "rotarySplitByShape", r.splitByShape);
    WriteDeviceSetting(d, "rotaryRunWholeSlice", r.runWholeSlice);
    WriteDeviceSetting(d, "rotaryOutputCenter", r.outputCenter);
    return true;
}

// Sets no defaults of its own, unlike the rotary loader, so the caller should pass a struct that
// already holds sensible values. An index other than 0 or 1 is refused before a key is built from
// it.
bool Protocol_Galvo::LoadExternalAxisSettings(GalvoAxisSettings& a, qint32 index)
{
    if (!device || (index != 0 && index != 1))
        return false;
    const DeviceRecord& d = *device;
    const AxisKeys k = ExternalKeys(index);
    ReadDeviceSetting(d, k.axis.constData(), a.axis);
    ReadDeviceSetting(d, k.steps.constData(), a.stepsPerUnit);
    ReadDeviceSetting(d, k.minSpeed.constData(), a.minSpeed);
    ReadDeviceSetting(d, k.maxSpeed.constData(), a.maxSpeed);
    ReadDeviceSetting(d, k.accelTime.constData(), a.accelTimeMs);
    ReadDeviceSetting(d, k.returnSpeed.constData(), a.returnSpeed);
    ReadDeviceSetting(d, k.returnToStart.constData(), a.doReturn);
    ReadDeviceSetting(d, k.homeSpeed.constData(), a.homeSpeed);
    ReadDeviceSetting(d, k.doHome.constData(), a.doHome);
    ReadDeviceSetting(d, k.homeTimeout.constData(), a.homeTimeout);
    ReadDeviceSetting(d, k.isRotary.constData(), a.isRotary);
    ReadDeviceSetting(d, k.reverse.constData(), a.reverseDirection);
    return true;
}

// Refuses the same indices as the loader, so no keys such as "external2_Axis" get into the record.
bool Protocol_Galvo::SaveExternalAxisSettings(const GalvoAxisSettings& a, qint32 index)
{
    if (!device || (index != 0 && index != 1))
        return false;
    DeviceRecord& d = *device;
    const AxisKeys k = ExternalKeys(index);
    WriteDeviceSetting(d, k.axis.constData(), a.axis);
    WriteDeviceSetting(d, k.steps.constData(), a.stepsPerUnit);
    WriteDeviceSetting(d, k.minSpeed.constData(), a.minSpeed);
    WriteDeviceSetting(d, k.maxSpeed.constData(), a.maxSpeed);
    WriteDeviceSetting(d, k.accelTime.constData(), a.accelTimeMs);
    WriteDeviceSetting(d, k.returnSpeed.constData(), a.returnSpeed);
    WriteDeviceSetting(d, k.returnToStart.constData(), a.doReturn);
    WriteDeviceSetting(d, k.homeSpeed.constData(), a.homeSpeed);
    WriteDeviceSetting(d, k.doHome.constData(), a.doHome);
    WriteDeviceSetting(d, k.homeTimeout.constData(), a.homeTimeout);
    WriteDeviceSetting(d, k.isRotary.constData(), a.isRotary);
    WriteDeviceSetting(d, k.reverse.constData(), a.reverseDirection);
    return true;
}
