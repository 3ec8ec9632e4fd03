#pragma once

#include <QtGlobal>

// One stepper axis beside the galvos of a marker: a rotary axis or an
// external axis (lifting table, second rotary).
struct GalvoAxisSettings
{
    qint32 axis = 0; // the number handed to the axis move
    float stepsPerUnit = 5000.0f; // per mm, or per turn for a rotary axis
    qint32 minSpeed = 500;
    qint32 maxSpeed = 3000;
    qint32 accelTimeMs = 100;
    qint32 returnSpeed = 3000;
    qint32 homeSpeed = 500;
    qint32 homeTimeout = 10;
    bool isRotary = true;
    bool reverseDirection = false;
    bool doReturn = true; // back to the start position after the job
    bool doHome = false;

    bool operator==(const GalvoAxisSettings&) const = default;
};
