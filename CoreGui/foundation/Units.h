#pragma once

#include <QString>

// The display unit system. Values inside the program are millimetres and
// millimetres per second; display = value x factor.
struct Units
{
    qint32 system = 0;
    float lengthFactor = 1.0f;
    float speedFactor = 1.0f;
    QString lengthAbbrev;
    QString lengthName;
    QString speedName;
    QString shortSpeedName;

    Units();

    // Systems 0..5; any other number is stored but changes nothing else.
    void SetUnits(int unitSystem);
    bool IsInches() const { return system > 1; }
};

class QDoubleSpinBox;

// Puts a millimetre value, range and step into a spin box in display units,
// with the box's signals blocked.
namespace UnitSpinBox
{
void Apply(QDoubleSpinBox* box, float value, float minimum, float maximum, float step, int decimals);
void SetValueRaw(QDoubleSpinBox* box, float minimum, float maximum, float step, int decimals);
void SetLengthValue(QDoubleSpinBox* box, float minimum, float maximum, float step, int decimals);
void SetSpeedValue(QDoubleSpinBox* box, float minimum, float maximum, float step, int decimals);
// The same in the given unit system rather than the display units.
void SetLengthValue(const Units& units, QDoubleSpinBox* box, float minimum, float maximum, float step,
                    int decimals);
void SetSpeedValue(const Units& units, QDoubleSpinBox* box, float minimum, float maximum, float step,
                   int decimals);
// Decimals needed to show a value given to 'decimals' places after scaling by factor.
int ScaledDecimals(int decimals, float factor);
}
