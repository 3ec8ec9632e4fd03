#pragma once

// What the gantry and the galvo rotary set-up dialogs share: the type
// pictures, the type presentation of the diameter rows, and the calculator
// between diameters and circumference. Lengths are millimetres; the boxes
// show display units.

#include <QString>

class QDoubleSpinBox;
class QLabel;
class QWidget;

// A widget of a hand-built rotary form under its object name, which the
// slots connect by.
template <class Widget> Widget* RotaryNamed(QWidget* parent, const char* name)
{
    auto* w = new Widget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
// A right-aligned number box of the forms.
QDoubleSpinBox* RotaryNumberBox(QWidget* parent, const char* name);

// Single precision, as the set-ups have always converted with.
inline constexpr float RotaryPi = 3.1415927f;

// ":/res/graphics/ChuckRotary.png" or "RollerRotary.png", the partner
// variants under Carvessa's branding.
QString RotaryTypePicture(bool chuck);

// The widgets of the type group and the diameter rows.
struct RotaryTypeRows
{
    QLabel* lblDiameter = nullptr;
    QLabel* lblRollerDisclaimer = nullptr;
    QLabel* lblDiameter_2 = nullptr;
    QDoubleSpinBox* sbDiameter = nullptr;
    QDoubleSpinBox* sbDiameter_2 = nullptr;
    QDoubleSpinBox* sbCircumference = nullptr;
    QLabel* lblRotaryImage = nullptr;
};

// The rows for a chuck (one diameter, the object's) or a roller (roller and
// object diameters); a chuck's hidden object box takes `objDiameter`
// without signals. The dialog is repainted.
void ShowRotaryType(const RotaryTypeRows& rows, bool chuck, float objDiameter, QWidget* dialog);

// The steps box of an axis counted in `units` (0 mm, 1 degrees, 2 steps, as
// the driver answers): its label, and for degrees a fixed 360 a rotation.
void ShowAxisUnits(QLabel* label, QDoubleSpinBox* steps, qint32 units, QWidget* dialog);

// The calculator: with `diameterDrives` the circumference follows the
// diameter (a chuck's object, a roller's object box), else the diameter
// follows the circumference (a roller keeps its own diameter). The boxes
// are written with the caller's updating flag raised.
void RunRotaryCalculator(const RotaryTypeRows& rows, bool chuck, bool diameterDrives, float& diameter,
                         float& objDiameter);

// Millimetres from a box and into one, through the display length factor.
float BoxMillimetres(const QDoubleSpinBox* box);
void SetBoxMillimetres(QDoubleSpinBox* box, float mm);
// The display unit as a box suffix (" mm", " in").
QString LengthSuffix();
