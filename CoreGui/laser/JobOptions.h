#pragma once

#include <QtGlobal>

// Start-from mode of a job (not the frame of a jog target).
enum StartFromMode : qint32
{
    StartFrom_CurrentPosition = 0,
    StartFrom_UserOrigin = 1,
    StartFrom_AbsoluteCoords = 2,
    StartFrom_ControllerSetting = 3, // DSP drivers only
};

// The per-job options the main window fills before a driver generates the
// job; drivers only read it. A fresh record is what a dialog's test move
// uses: zero or off everywhere but the fields set below.
struct JobOptions
{
    // The job origin point, mm.
    float originX = 0.0f;
    float originY = 0.0f;
    qint32 startFrom = StartFrom_AbsoluteCoords;
    // The project's job-origin anchor in the 3 x 3 origin grid, 0 to 2 each.
    qint32 anchorH = 0;
    qint32 anchorV = 2;
    bool mirrorX = false;
    bool mirrorY = false;
    // Z height the job starts from (material thickness, focus and
    // calibration offsets), mm.
    float zStart = 0.0f;
    bool rotaryEnabled = false;
    qint32 rotaryAxis = 1;        // index into "XYZAB"
    float rotarySteps = 360.0f;   // units per rotation
    float rotaryDiameter = 50.0f; // mm
    bool feederEnabled = false;
    bool feedFirst = false;
    bool feedPause = false;
    float feedDistance = 0.0f; // mm
    float feedDelay = 0.0f;
    qint32 feedRepeatCount = 0;
    // A galvo job skips its final jump to the field centre.
    bool noReturn = false;
    // Run from here: the job restarts at an output entry, a pass of it and a
    // primitive of that pass, as the preview's simulation chose them.
    bool runFromHere = false;
    qint32 runFromItem = 0;
    qint32 runFromPass = 0;
    qint32 runFromPrimitive = 0;
};
