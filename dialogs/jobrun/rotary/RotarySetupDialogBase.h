#pragma once

#include "dialogs/jobrun/rotary/RotarySetupParts.h"

#include <QDialog>
#include <QList>

#include <initializer_list>

class Protocol;
class QBoxLayout;
class QCheckBox;
class QDialogButtonBox;
class QGridLayout;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
struct DeviceRecord;

// The widgets both rotary set-up forms have: the type group with its enable
// switch and picture, the axis group, Test, the steps and diameter rows and
// the button box.
struct RotarySetupFormBase
{
    QGroupBox* gbRotaryType = nullptr;
    QRadioButton* rbChuckRotary = nullptr;
    QRadioButton* rbRollerRotary = nullptr;
    QCheckBox* cbEnableRotary = nullptr;
    QLabel* lblRotaryImage = nullptr;
    QGroupBox* gbRotaryAxis = nullptr;
    QPushButton* pbTest = nullptr;
    QLabel* lblStepsPerRot = nullptr;
    QDoubleSpinBox* sbStepsPerRotation = nullptr;
    QLabel* lblDiameter = nullptr;
    QDoubleSpinBox* sbDiameter = nullptr;
    QLabel* lblRollerDisclaimer = nullptr;
    QLabel* lblDiameter_2 = nullptr;
    QDoubleSpinBox* sbDiameter_2 = nullptr;
    QLabel* lblCircumference = nullptr;
    QDoubleSpinBox* sbCircumference = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    virtual ~RotarySetupFormBase() = default;
    RotaryTypeRows Rows() const;

    // The dialog's object name, size and the rotary icon.
    static void SetUpWindow(QDialog* d, const char* name, int width, int height);
    // The type group on top: the chuck and roller radios, the enable switch
    // and the switches named in `more` (returned in order) under them, the
    // picture beside them.
    QList<QCheckBox*> AddTypeGroup(QDialog* d, QVBoxLayout* top, std::initializer_list<const char*> more);
    // The axis group, its rows left to the form.
    QGroupBox* AddAxisGroup(QDialog* d);
    // Test under the axis group, then the column's stretch.
    void AddTest(QDialog* d, QVBoxLayout* column);
    // The steps, diameter and circumference rows from grid row `row` on,
    // each box left of its name; `row` moves past them.
    void AddDiameterRows(QWidget* d, QGridLayout* grid, int& row);
    // OK and Cancel into `layout`, wired to accept and reject; then the
    // texts (these widgets' in translation context `context`) and the
    // slots by name.
    void FinishForm(QDialog* d, QBoxLayout* layout, int stretch, const char* context);
    // The texts of the form's own widgets.
    virtual void retranslateUi(QDialog* d) = 0;
};

// What the gantry and galvo rotary set-ups share: the record and driver,
// the type rows and the calculator between diameters and circumference with
// their slots, and how a read ends. Lengths are millimetres. GUI thread.
class RotarySetupDialogBase : public QDialog
{
    Q_OBJECT

public:
    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;

public slots:
    void on_rbChuckRotary_clicked();
    void on_rbRollerRotary_clicked();
    void on_sbDiameter_valueChanged(double value);
    void on_sbDiameter_2_valueChanged(double value);
    void on_sbCircumference_valueChanged(double value);

protected:
    RotarySetupDialogBase(QWidget* parent, int defaultAxis, float defaultSteps);

    // The built form: its length boxes get their millimetre ranges (the
    // circumference up to `maxCircumference`) and the unit suffix.
    void UseForm(RotarySetupFormBase* form, float maxCircumference);

    // The axis read from the radios.
    virtual int ChosenAxis() const = 0;
    // The axis's units beside the steps box (with a driver).
    virtual void SetAxis(int axis);
    // Reads the type and the steps (an axis counted in degrees turns 360
    // units a rotation) and runs the calculator, unless the dialog is
    // writing the boxes itself.
    void UpdateCalculator();
    // The start of a read: what a driver without values leaves.
    void ResetReadValues();
    // Read values into the type radios, and into the steps and diameter
    // boxes (the object's only for a roller); the caller raises `updating`.
    void ShowReadType();
    void ShowReadSizes();
    // The end of a read: `updating` lowered, the axis, the validity, the
    // calculator and, once the event loop runs, the type rows.
    void FinishRead(bool loaded);

    bool updating = false;
    bool settingsValid = false;
    bool isChuck = true;
    bool enabled = false;
    bool diameterDrives = true;
    int axis = 0;
    float stepsPerRotation = 0.0f;
    float diameter = 50.0f;
    float objDiameter = 50.0f;

private:
    // A diameter box or the circumference box changed: that value drives.
    void BoxChanged(bool diameterBox);

    RotarySetupFormBase* m_form = nullptr;
    int m_defaultAxis;
    float m_defaultSteps;
};
