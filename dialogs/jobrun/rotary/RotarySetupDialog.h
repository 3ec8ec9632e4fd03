#pragma once

#include <QDialog>

#include <memory>

class Protocol;
class QShowEvent;
struct DeviceRecord;
template <class Dialog> struct RotaryCalculator;
struct RotarySetupDialogForm;

// "Rotary Setup" of a gantry machine: chuck or roller, the axis that drives
// it, units per turn, the diameter that converts design length into
// rotation, and the mirroring of all output for the rotary. The driver
// keeps enable, axis, steps and diameter (in the device record, or in the
// controller itself); the type, mirror and a roller's object diameter are
// device settings. The opener sets `protocol` and `device` after
// construction; the dialog owns neither. GUI thread.
class RotarySetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RotarySetupDialog(QWidget* parent = nullptr);
    ~RotarySetupDialog() override;

    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;

    void done(int result) override;

public slots:
    void on_rbChuckRotary_clicked();
    void on_rbRollerRotary_clicked();
    void on_pbTest_clicked();
    void on_rb_AxisY_clicked();
    void on_rb_AxisZ_clicked();
    void on_rb_AxisAU_clicked();
    void on_rb_AxisBV_clicked();
    void on_sbDiameter_valueChanged(double value);
    void on_sbStepsPerRotation_valueChanged(double value);
    void on_sbDiameter_2_valueChanged(double value);
    void on_sbCircumference_valueChanged(double value);
    void on_pbReadSettings_clicked();

protected:
    friend struct RotaryCalculator<RotarySetupDialog>;

    void showEvent(QShowEvent* event) override;

    // 1 Y, 2 Z, 3 A, 4 B, read from the radios.
    int ChosenAxis() const;
    void SetAxis(int axis);
    void UpdateCalculator();

    std::unique_ptr<RotarySetupDialogForm> form;
    bool updating = false;
    bool settingsValid = false;
    bool isChuck = true;
    bool enabled = false;
    bool mirror = false;
    bool diameterDrives = true;
    int axis = 1;
    float stepsPerRotation = 360.0f;
    float diameter = 50.0f;
    float objDiameter = 50.0f;
};
