#pragma once

// What the gantry and the galvo rotary set-up dialogs share: the type
// pictures, the type presentation of the diameter rows, and the calculator
// between diameters and circumference. Lengths are millimetres; the boxes
// show display units.

#include <QString>

class QDoubleSpinBox;
class QLabel;
class QWidget;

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

// The calculator steps both set-ups share, over the dialog's own members
// (form, protocol, updating, isChuck, diameterDrives, stepsPerRotation,
// diameter, objDiameter and ChosenAxis); a dialog befriends its instance.
template <class Dialog> struct RotaryCalculator
{
    // Reads the type and the steps (an axis counted in degrees turns 360
    // units a rotation) and runs the calculator, unless the dialog is
    // writing the boxes itself.
    static void Update(Dialog& d)
    {
        if (d.updating)
            return;
        d.isChuck = d.form->rbChuckRotary->isChecked();
        const int chosen = d.ChosenAxis();
        d.updating = true;
        d.stepsPerRotation = float(d.form->sbStepsPerRotation->value());
        if (d.protocol && d.protocol->GetRotaryAxisUnits(chosen) == 1)
            d.stepsPerRotation = 360.0f;
        RunRotaryCalculator(d.form->Rows(), d.isChuck, d.diameterDrives, d.diameter, d.objDiameter);
        d.updating = false;
    }
    // A diameter box or the circumference box changed: that value drives.
    static void BoxChanged(Dialog& d, bool diameterBox)
    {
        if (d.updating)
            return;
        d.diameterDrives = diameterBox;
        Update(d);
    }
};

// Millimetres from a box and into one, through the display length factor.
float BoxMillimetres(const QDoubleSpinBox* box);
void SetBoxMillimetres(QDoubleSpinBox* box, float mm);
// The display unit as a box suffix (" mm", " in").
QString LengthSuffix();
