#pragma once

#include "CoreGui/laser/MachineLimits.h"

// Both device settings forms name their simulation boxes alike; the scale
// boxes show percent.
template <class Form>
void ShowMachineLimits(Form& ui, const MachineLimits& limits)
{
    ui.sbMaxSpeedX->setValue(double(limits.MaxSpeedX));
    ui.sbMaxSpeedY->setValue(double(limits.MaxSpeedY));
    ui.sbAccelX->setValue(double(limits.MaxAccelX));
    ui.sbAccelY->setValue(double(limits.MaxAccelY));
    ui.sbScanAccelX->setValue(double(limits.ScanAccelX));
    ui.sbScanAccelY->setValue(double(limits.ScanAccelY));
    ui.sbRapidSpeed->setValue(double(limits.RapidSpeed));
    ui.sbCornerTolerance->setValue(double(limits.CornerTolerance));
    ui.sbCornerSpeed->setValue(double(limits.MinCornerSpeed));
    ui.sbCutSpeedScale->setValue(double(limits.SpeedFactor) * 100.0);
    ui.sbGlobalSpeedScale->setValue(double(limits.GlobalFactor) * 100.0);
}
