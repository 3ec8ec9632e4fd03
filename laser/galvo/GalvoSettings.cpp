/*
 * Moves galvo settings between a device record and plain fields. The small overloads hide the
 * record's typed getters and setters, so the C++ type of the variable decides how a key is read or
 * written. Read fills the fields from the record; ResetFieldAndGalvos changes fields only, so the
 * record keeps its values and a later Read asks for them again.
 */
#include "laser/galvo/GalvoSettings.h"

#include "CoreGui/settings/DeviceRecord.h"

// The target is a non-const reference, so a field's type must match one of the read overloads
// exactly; a double or an enum field would not bind. The key is wrapped in a view, not copied, and
// needs its terminating zero.
void ReadDeviceSetting(const DeviceRecord& d, const char* key, float& v)
{
    d.GetSettingFloat(QLatin1StringView(key), v);
}

void ReadDeviceSetting(const DeviceRecord& d, const char* key, qint32& v)
{
    d.GetSettingInt(QLatin1StringView(key), v);
}

void ReadDeviceSetting(const DeviceRecord& d, const char* key, bool& v)
{
    d.GetSettingBool(QLatin1StringView(key), v);
}

void ReadDeviceSetting(const DeviceRecord& d, const char* key, QString& v)
{
    d.GetSettingString(QLatin1StringView(key), v);
}

// Here the value may convert, so the argument's type picks the setter: 1 goes to the integer one,
// 1.0f to the float one and true to the bool one. Among these three overloads a double is
// ambiguous.
void WriteDeviceSetting(DeviceRecord& d, const char* key, float v)
{
    d.SetSettingFloat(QLatin1StringView(key), v);
}

void WriteDeviceSetting(DeviceRecord& d, const char* key, qint32 v)
{
    d.SetSettingInt(QLatin1StringView(key), v);
}

void WriteDeviceSetting(DeviceRecord& d, const char* key, bool v)
{
    d.SetSettingBool(QLatin1StringView(key), v);
}

void GalvoSettings::Read(const DeviceRecord& d)
{
    GalvoSettings& s = *this;
    // Emptied before the read so that no file name from an earlier Read can remain; the other
    // fields go in with the value they hold.
    s.correctionFile.clear();
    ReadDeviceSetting(d, "CorrectionFile", s.correctionFile);
    ReadDeviceSetting(d, "FrameSpeed", s.frameSpeed);
    ReadDeviceSetting(d, "MaxSpeed", s.maxSpeed);
    // These four delays, with the jump settings further down, are what GalvoTimingOf uses for a
    // sub-layer that does not override them.
    ReadDeviceSetting(d, "Default_LaserOn_TC", s.laserOnDelay);
    ReadDeviceSetting(d, "Default_LaserOff_TC", s.laserOffDelay);
    ReadDeviceSetting(d, "Default_End_TC", s.endDelay);
    ReadDeviceSetting(d, "Default_Polygon_TC", s.polygonDelay);
    ReadDeviceSetting(d, "FieldOffsetX", s.fieldOffsetX);
    ReadDeviceSetting(d, "FieldOffsetY", s.fieldOffsetY);
    ReadDeviceSetting(d, "FieldAngle", s.fieldAngle);
    // The factors below are kept per galvo, not per axis, so this flag is needed to tell which
    // pair belongs to X.
    ReadDeviceSetting(d, "Galvo_1_is_X", s.galvo1IsX);
    ReadDeviceSetting(d, "Galvo_1_Sign", s.galvo1Sign);
    ReadDeviceSetting(d, "Galvo_2_Sign", s.galvo2Sign);
    ReadDeviceSetting(d, "Galvo_1_Scale", s.galvo1Scale);
    ReadDeviceSetting(d, "Galvo_2_Scale", s.galvo2Scale);
    ReadDeviceSetting(d, "Galvo_1_Bulge", s.galvo1Bulge);
    ReadDeviceSetting(d, "Galvo_2_Bulge", s.galvo2Bulge);
    ReadDeviceSetting(d, "Galvo_1_Skew", s.galvo1Skew);
    ReadDeviceSetting(d, "Galvo_2_Skew", s.galvo2Skew);
    ReadDeviceSetting(d, "Galvo_1_Trapezoid", s.galvo1Trapezoid);
    ReadDeviceSetting(d, "Galvo_2_Trapezoid", s.galvo2Trapezoid);
    ReadDeviceSetting(d, "Default_JumpSpeed", s.defaultJumpSpeed);
    ReadDeviceSetting(d, "Default_MinJumpDelay", s.minJumpDelay);
    ReadDeviceSetting(d, "Default_MaxJumpDelay", s.maxJumpDelay);
    ReadDeviceSetting(d, "Default_MaxJumpDistance", s.maxJumpDistance);
    ReadDeviceSetting(d, "Laser_Type", s.laserType);
    ReadDeviceSetting(d, "Laser_FiberType", s.fiberType);
    ReadDeviceSetting(d, "Laser_MinFreq", s.minFrequency);
    ReadDeviceSetting(d, "Laser_MaxFreq", s.maxFrequency);
    ReadDeviceSetting(d, "Laser_TicklePulse", s.ticklePulse);
    ReadDeviceSetting(d, "Laser_TickleFreq", s.tickleFrequency);
    ReadDeviceSetting(d, "Laser_TickleEnable", s.tickleEnable);
    ReadDeviceSetting(d, "Laser_PWMEnabled", s.pwmEnabled);
    ReadDeviceSetting(d, "Laser_QPulseWidthEnabled", s.qPulseWidthEnabled);
    ReadDeviceSetting(d, "Laser_OpenMODelay", s.openMODelay);
    ReadDeviceSetting(d, "Laser_CO2FPKEnable", s.co2FpkEnable);
    ReadDeviceSetting(d, "Laser_CO2FPKStart", s.co2FpkStart);
    ReadDeviceSetting(d, "Laser_CO2FPKIncrement", s.co2FpkIncrement);
    // Nine port bits, each with a matching BitHigh flag in the next block; a new signal of this
    // kind needs a line in both.
    ReadDeviceSetting(d, "ReadyPortBit", s.readyBit);
    ReadDeviceSetting(d, "BusyPortBit", s.busyBit);
    ReadDeviceSetting(d, "RedLightPortBit", s.redLightBit);
    ReadDeviceSetting(d, "StartFramePortBit", s.startFrameBit);
    ReadDeviceSetting(d, "StartMarkPortBit", s.startMarkBit);
    ReadDeviceSetting(d, "StopMarkPortBit", s.stopMarkBit);
    ReadDeviceSetting(d, "DoorProtectPortBit", s.doorBit);
    ReadDeviceSetting(d, "DoneMarkPortBit", s.doneBit);
    ReadDeviceSetting(d, "ChooseLaser2PortBit", s.laser2Bit);
    ReadDeviceSetting(d, "ReadyBitHigh", s.readyHigh);
    ReadDeviceSetting(d, "BusyBitHigh", s.busyHigh);
    ReadDeviceSetting(d, "RedLightBitHigh", s.redLightHigh);
    ReadDeviceSetting(d, "StartFrameBitHigh", s.startFrameHigh);
    ReadDeviceSetting(d, "StartMarkBitHigh", s.startMarkHigh);
    ReadDeviceSetting(d, "StopMarkBitHigh", s.stopMarkHigh);
    ReadDeviceSetting(d, "DoorProtectBitHigh", s.doorHigh);
    ReadDeviceSetting(d, "DoneMarkBitHigh", s.doneHigh);
    ReadDeviceSetting(d, "ChooseLaser2BitHigh", s.laser2High);
    ReadDeviceSetting(d, "StartMarkPulseMode", s.startMarkPulseMode);
    ReadDeviceSetting(d, "DoneMarkDuration", s.doneMarkDuration);
    ReadDeviceSetting(d, "RedLightAlways", s.redLightAlways);
    ReadDeviceSetting(d, "RedLightBlanking", s.redLightBlanking);
    ReadDeviceSetting(d, "RedLightJumpDelay", s.redLightJumpDelay);
    ReadDeviceSetting(d, "RedDotOffsetX", s.redDotOffsetX);
    ReadDeviceSetting(d, "RedDotOffsetY", s.redDotOffsetY);
    ReadDeviceSetting(d, "RedDotScaleX", s.redDotScaleX);
    ReadDeviceSetting(d, "RedDotScaleY", s.redDotScaleY);
    ReadDeviceSetting(d, "RedDotRestX", s.redDotRestX);
    ReadDeviceSetting(d, "RedDotRestY", s.redDotRestY);
}

// Covers the correction file, field and galvo values that Read loads; speeds, delays, laser and
// port settings stay as they are. A field added to one of the covered groups needs a line here as
// well to be reset.
void GalvoSettings::ResetFieldAndGalvos()
{
    correctionFile.clear();
    fieldOffsetX = fieldOffsetY = 0.0f;
    fieldAngle = 0.0f;
    galvo1IsX = true;
    // Signs and ratios are neutral at 1, not 0, the same value Solve falls back to for a pattern
    // without size.
    galvo1Sign = galvo2Sign = 1.0f;
    galvo1Scale = galvo2Scale = 1.0f;
    galvo1Bulge = galvo2Bulge = 1.0f;
    galvo1Skew = galvo2Skew = 1.0f;
    galvo1Trapezoid = galvo2Trapezoid = 1.0f;
}
