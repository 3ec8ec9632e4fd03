#pragma once

#include <QString>
#include <QtGlobal>

struct DeviceRecord;

namespace Galvo
{
// "Laser_Type" and the "Laser_FiberType" values the drivers branch on.
enum LaserType : qint32
{
    Laser_CO2 = 0,
    Laser_Fiber = 1,
    Laser_UV = 2,
    Laser_SPI = 3,
};
enum FiberType : qint32
{
    Fiber_JPT = 1,
    Fiber_IPG_YLP = 2,
    Fiber_IPG_YLPM = 3,
};
} // namespace Galvo

// The optional port bits of a galvo controller (-1 unset; output bits it
// drives, input bits it reads) and the level at which each is active.
struct GalvoPortBits
{
    qint32 readyBit = -1;
    qint32 busyBit = -1;
    qint32 redLightBit = -1;
    qint32 startFrameBit = -1;
    qint32 startMarkBit = -1;
    qint32 stopMarkBit = -1;
    qint32 doorBit = -1;
    qint32 doneBit = -1;
    qint32 laser2Bit = -1;
    bool readyHigh = true;
    bool busyHigh = true;
    bool redLightHigh = true;
    bool startFrameHigh = true;
    bool startMarkHigh = true;
    bool stopMarkHigh = true;
    bool doorHigh = true;
    bool doneHigh = true;
    bool laser2High = true;
};

// Device settings both galvo drivers read; the initialisers are the values
// a device without the key gets.
struct GalvoSettings : GalvoPortBits
{
    float frameSpeed = 4000.0f; // mm/s
    float maxSpeed = 7000.0f;
    qint32 laserOnDelay = 100; // us
    qint32 laserOffDelay = 100;
    qint32 endDelay = 100;
    qint32 polygonDelay = 100;
    QString correctionFile;
    float fieldOffsetX = 0.0f; // mm
    float fieldOffsetY = 0.0f;
    float fieldAngle = 0.0f; // degrees
    bool galvo1IsX = true;
    float galvo1Sign = 1.0f;
    float galvo2Sign = 1.0f;
    float galvo1Scale = 1.0f;
    float galvo2Scale = 1.0f;
    float galvo1Bulge = 1.0f;
    float galvo2Bulge = 1.0f;
    float galvo1Skew = 1.0f;
    float galvo2Skew = 1.0f;
    float galvo1Trapezoid = 1.0f;
    float galvo2Trapezoid = 1.0f;
    float defaultJumpSpeed = 4000.0f;
    qint32 minJumpDelay = 200; // us
    qint32 maxJumpDelay = 400;
    float maxJumpDistance = 10.0f;
    qint32 laserType = 1;
    qint32 fiberType = 0;
    float minFrequency = 20.0f; // kHz
    float maxFrequency = 80.0f;
    float ticklePulse = 1.0f;     // us
    float tickleFrequency = 5.0f; // kHz
    bool tickleEnable = true;
    bool pwmEnabled = true;
    bool qPulseWidthEnabled = false;
    float openMODelay = 8000.0f; // us
    bool co2FpkEnable = false;
    float co2FpkStart = 10.0f; // % of the pulse period
    float co2FpkIncrement = 10.0f;
    bool startMarkPulseMode = true;
    qint32 doneMarkDuration = 50; // ms
    bool redLightAlways = false;
    bool redLightBlanking = false;
    qint32 redLightJumpDelay = 100; // us
    float redDotOffsetX = 0.0f;     // mm
    float redDotOffsetY = 0.0f;
    float redDotScaleX = 1.0f;
    float redDotScaleY = 1.0f;
    float redDotRestX = 0.0f; // mm from the field centre
    float redDotRestY = 0.0f;

    // Takes every key the device holds with the right JSON type; the others
    // keep their values. The correction file is cleared first.
    void Read(const DeviceRecord& device);
    // No correction file, no field offset or angle, galvo 1 on X, and every
    // sign, scale, bulge, skew and trapezoid factor 1.
    void ResetFieldAndGalvos();
    // JPT and IPG_YLPM sources take a pulse width.
    bool IsMopaSource() const { return fiberType == Galvo::Fiber_JPT || fiberType == Galvo::Fiber_IPG_YLPM; }
};

// Typed reads of one device setting; a missing key or one of another JSON
// type leaves the value unchanged.
void ReadDeviceSetting(const DeviceRecord& d, const char* key, float& v);
void ReadDeviceSetting(const DeviceRecord& d, const char* key, qint32& v);
void ReadDeviceSetting(const DeviceRecord& d, const char* key, bool& v);
void ReadDeviceSetting(const DeviceRecord& d, const char* key, QString& v);
void WriteDeviceSetting(DeviceRecord& d, const char* key, float v);
void WriteDeviceSetting(DeviceRecord& d, const char* key, qint32 v);
void WriteDeviceSetting(DeviceRecord& d, const char* key, bool v);
