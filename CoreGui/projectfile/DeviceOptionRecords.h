#pragma once

// Settings of the current device and driver that travel with a project:
// cylinder correction and the gantry or galvo rotary set-up.

#include "CoreGui/settings/GalvoAxisSettings.h"

#include <QtGlobal>

class QXmlStreamReader;
class QXmlStreamWriter;

// "CylinderCorrection"; the driver keeps the values.
struct CylinderCorrectionSettings
{
    bool Enabled = false;
    qint32 Axis = 0;
    float Diameter = 50.0f;
    float Focus = 100.0f;
    bool Convex = true;

    bool operator==(const CylinderCorrectionSettings&) const = default;
    void WriteXml(QXmlStreamWriter& xml) const;
    void ReadXml(QXmlStreamReader& xml);
};

// "GantryRotaryConfig": the first four belong to the driver, the rest are
// device settings.
struct GantryRotarySettings
{
    bool Enabled = false;
    qint32 Axis = 1;
    float Diameter = 50.0f;
    float StepsPerRotation = 360.0f;
    bool MirrorOutput = false;
    bool IsChuck = true;
    float ObjectDiameter = 50.0f;

    bool operator==(const GantryRotarySettings&) const = default;
    void WriteXml(QXmlStreamWriter& xml) const;
    void ReadXml(QXmlStreamReader& xml);
};

// The parameter block galvo drivers keep for rotary marking: the axis, then
// the cylinder and slicing values.
struct GalvoRotaryParams : GalvoAxisSettings
{
    float diameter = 50.0f; // of the cylinder
    float objDiameter = 50.0f;
    bool isChuck = true;
    bool splitByShape = false;
    bool runWholeSlice = false;
    float splitSize = 5.0f;
    float splitOverlap = 0.1f;
    float maxShapeSize = 20.0f;
    float outputCenter = -1.0f;

    bool operator==(const GalvoRotaryParams&) const = default;
};

// "GalvoRotaryConfig": the rotary-enabled flag and the parameter block, which
// the driver fills and takes (Protocol::LoadGalvoRotarySettings and
// SaveGalvoRotarySettings).
struct GalvoRotarySettings : GalvoRotaryParams
{
    bool Enabled = false;

    bool operator==(const GalvoRotarySettings&) const = default;
    void WriteXml(QXmlStreamWriter& xml) const;
    void ReadXml(QXmlStreamReader& xml);
};

// Writes "CylinderCorrection" and the rotary record of the current driver,
// each only when it differs from its defaults (the rotary record only while
// the current device's "SaveRotaryConfig" is on).
void WriteDeviceOptionRecords(QXmlStreamWriter& xml);
// Whether the current device asks for its rotary set-up to travel with
// projects; false without a device.
bool SaveRotaryConfigEnabled();
// The reader stands on "CylinderCorrection", "GantryRotaryConfig" or
// "GalvoRotaryConfig"; the element is read to its end and its values go to
// the driver and device when they fit them, else they are dropped.
void ReadDeviceOptionRecord(QXmlStreamReader& xml, bool saveRotaryConfig);
