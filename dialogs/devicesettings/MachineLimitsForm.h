/*
 * Copies machine limits between a MachineLimits value and a form's spin boxes, one function for
 * each direction. Both are templates, so a form only needs boxes with these names and no common
 * base class.
 */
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
    // A factor of 0.85 shows as 85; ReadMachineLimits divides by 100 to get the factor back.
    ui.sbCutSpeedScale->setValue(double(limits.SpeedFactor) * 100.0);
    ui.sbGlobalSpeedScale->setValue(double(limits.GlobalFactor) * 100.0);
}

// Overwrites only the fields bound to a box; others in `limits` stay as passed in. Values come
// back rounded to the box's decimals and clamped to its range.
template <class Form> void ReadMachineLimits(const Form& ui, MachineLimits& limits)
{
    limits.MaxSpeedX = float(ui.sbMaxSpeedX->value());
    limits.MaxSpeedY = float(ui.sbMaxSpeedY->value());
    limits.MaxAccelX = float(ui.sbAccelX->value());
    limits.MaxAccelY = float(ui.sbAccelY->value());
    limits.ScanAccelX = float(ui.sbScanAccelX->value());
    limits.ScanAccelY = float(ui.sbScanAccelY->value());
    limits.RapidSpeed = float(ui.sbRapidSpeed->value());
    limits.CornerTolerance = float(ui.sbCornerTolerance->value());
    limits.MinCornerSpeed = float(ui.sbCornerSpeed->value());
    limits.SpeedFactor = float(ui.sbCutSpeedScale->value() / 100.0);
    limits.GlobalFactor = float(ui.sbGlobalSpeedScale->value() / 100.0);
}
