#pragma once

#include <cmath>

// Motion limits behind the job-time simulation. Speeds in mm/s,
// accelerations in mm/s^2; each field saves under "Sim_" + its name. The
// constructor gives the gantry defaults.
struct MachineLimits
{
    float MaxSpeedX = 500.0f;
    float MaxSpeedY = 400.0f;
    float MaxSpeedZ = 100.0f; // third component, never saved
    float MaxAccelX = 3000.0f;
    float MaxAccelY = 3000.0f;
    float MaxAccelZ = 1000.0f;
    float ScanAccelX = 3000.0f;
    float ScanAccelY = 3000.0f;
    float ScanAccelZ = 1000.0f;
    float CornerTolerance = 0.01f;
    float MinCornerSpeed = 1.0f;
    float RapidSpeed = 400.0f;
    bool FastWhiteScan = false;
    float FastWhiteScanSpeed = 400.0f;
    float SpeedFactor = 1.0f;
    float GlobalFactor = 1.0f;

    // A record read from a controller counts only when every value the
    // device settings show is a number.
    bool AllFinite() const
    {
        for (float v : {MaxSpeedX, MaxSpeedY, MaxAccelX, MaxAccelY, ScanAccelX, ScanAccelY, RapidSpeed,
                        CornerTolerance, MinCornerSpeed, SpeedFactor, GlobalFactor})
        {
            if (!std::isfinite(v))
                return false;
        }
        return true;
    }

    // Overwrites the fields that have a galvo default; the others keep what
    // they hold.
    void SetGalvoDefaults()
    {
        MaxSpeedX = 7000.0f;
        MaxSpeedY = 7000.0f;
        MaxSpeedZ = 100.0f;
        MaxAccelX = 1500000.0f;
        MaxAccelY = 1500000.0f;
        MaxAccelZ = 1000.0f;
        ScanAccelX = 1500000.0f;
        ScanAccelY = 1500000.0f;
        ScanAccelZ = 1000.0f;
        RapidSpeed = 7000.0f;
        FastWhiteScan = true;
    }
};
