/*
 * Turns a unit system number into scale factors and translated labels, and uses the factors to
 * load spin boxes. The length and speed functions pick a factor, scale the box's value, range and
 * step by it, and hand the result to Apply, which clamps and writes with signals blocked.
 * Overloads without a Units argument take the factors from GetAppGlobals().
 */
#include "CoreGui/foundation/Units.h"

#include "CoreGui/foundation/AppGlobals.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>

#include <cmath>

namespace
{
// The comment is part of the key Qt looks the translation up by, so changing it can lose the
// translated text.
QString T(const char* text, const char* comment)
{
    return QCoreApplication::translate("QObject", text, comment);
}
}

Units::Units()
{
    // The factors already default to system 0, but the labels stay empty until this call.
    SetUnits(0);
}

void Units::SetUnits(int unitSystem)
{
    system = unitSystem;
    if (unitSystem < 0 || unitSystem > 5)
        return;

    // Systems 0 and 1 are metric, 2 and 3 use inches throughout, and 4 and 5 pair inch lengths
    // with millimetre speeds. Odd numbers are per minute, even ones per second.
    const bool inchLength = unitSystem >= 2;
    const bool inchSpeed = unitSystem == 2 || unitSystem == 3;
    const bool perMinute = unitSystem == 1 || unitSystem == 3 || unitSystem == 5;

    lengthFactor = inchLength ? 1.0f / 25.4f : 1.0f;
    // In system 3, 25.4 mm/s shows as 60 in/min; in system 5, 10 mm/s shows as 600 mm/min.
    if (inchSpeed)
        speedFactor = perMinute ? 60.0f / 25.4f : 1.0f / 25.4f;
    else
        speedFactor = perMinute ? 60.0f : 1.0f;

    if (inchLength)
    {
        lengthAbbrev = T("in", "abbreviation for inches");
        lengthName = T("inches", "imperial unit of measurement");
    }
    else
    {
        lengthAbbrev = T("mm", "abbreviation for millimeters");
        lengthName = T("millimeters", "metric unit of measurement");
    }

    if (inchSpeed && perMinute)
    {
        speedName = T("in/min", "abbreviation for inches per minute");
        shortSpeedName = T("in/m", "abbreviation for inches per minute, but shorter than in/min");
    }
    else if (inchSpeed)
    {
        speedName = T("in/sec", "abbreviation for inches per second");
        shortSpeedName = T("in/s", "abbreviation for inches per second, but shorter than in/sec");
    }
    else if (perMinute)
    {
        speedName = T("mm/min", "abbreviation for millmeters per minute");
        shortSpeedName = T("mm/m", "abbreviation for millmeters per minute, but shorter than mm/min");
    }
    else
    {
        speedName = T("mm/sec", "abbreviation for millmeters per second");
        shortSpeedName = T("mm/s", "abbreviation for millimeters per second, but shorter than mm/sec");
    }
}

namespace UnitSpinBox
{
void Apply(QDoubleSpinBox* box, float value, float minimum, float maximum, float step, int decimals)
{
    if (!box)
        return;
    // The earlier state is restored at the end, so a caller that had already blocked the signals
    // keeps them blocked.
    const bool wasBlocked = box->blockSignals(true);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    float v = value;
    if (value > maximum)
        v = maximum;
    else if (minimum > value)
        v = minimum;
    // The box clamps and rounds whatever it is given, so range and decimals have to be in place
    // before the value.
    box->setValue(v);
    box->blockSignals(wasBlocked);
}

void SetValueRaw(QDoubleSpinBox* box, float minimum, float maximum, float step, int decimals)
{
    if (!box)
        return;
    Apply(box, float(box->value()), minimum, maximum, step, decimals);
}

// Finds the digits that keep the original step visible: 2 decimals at factor 1/25.4 give
// log10(2540) = 3.4, so 4; at factor 60 they give log10(1.67) = 0.22, so 1. The factor must be
// above zero.
int ScaledDecimals(int decimals, float factor)
{
    const float scaled = std::pow(10.0f, float(decimals)) / factor;
    return int(std::ceil(std::log10(scaled)));
}

// The box must hold an unscaled millimetre value on entry and holds display units afterwards. A
// second call scales again: 25.4 becomes 1 inch, then about 0.04.
static void SetScaled(QDoubleSpinBox* box, float f, float minimum, float maximum, float step, int decimals)
{
    if (!box)
        return;
    Apply(box, float(box->value()) * f, minimum * f, maximum * f, step * f, ScaledDecimals(decimals, f));
}

void SetLengthValue(QDoubleSpinBox* box, float minimum, float maximum, float step, int decimals)
{
    SetScaled(box, GetAppGlobals().units.lengthFactor, minimum, maximum, step, decimals);
}

void SetSpeedValue(QDoubleSpinBox* box, float minimum, float maximum, float step, int decimals)
{
    SetScaled(box, GetAppGlobals().units.speedFactor, minimum, maximum, step, decimals);
}

void SetLengthValue(const Units& units, QDoubleSpinBox* box, float minimum, float maximum, float step,
                    int decimals)
{
    SetScaled(box, units.lengthFactor, minimum, maximum, step, decimals);
}

void SetSpeedValue(const Units& units, QDoubleSpinBox* box, float minimum, float maximum, float step,
                   int decimals)
{
    SetScaled(box, units.speedFactor, minimum, maximum, step, decimals);
}
}
