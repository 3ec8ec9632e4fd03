#pragma once

#include <QDialog>

#include <memory>

class Protocol;
class QShowEvent;
struct DeviceRecord;
template <class Dialog> struct RotaryCalculator;
struct RotarySetupDialog_GalvoForm;

// "Rotary Setup" of a galvo marker: the stepper on the board's external
// axis turns the object while the galvo marks one slice at a time. Type,
// the galvo axis wrapped around the object, steps, diameters, the motor's
// speed profile, direction, return to the start and the slicing go to the
// driver as one rotary record plus the enable flag; the dialog writes no
// device setting itself. The opener sets `protocol`, `device` and (the
// rotary runner) `hideEnable`. GUI thread.
class RotarySetupDialog_Galvo : public QDialog
{
    Q_OBJECT

public:
    explicit RotarySetupDialog_Galvo(QWidget* parent = nullptr);
    ~RotarySetupDialog_Galvo() override;

    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;
    bool hideEnable = false;

    void done(int result) override;

public slots:
    void on_rbChuckRotary_clicked();
    void on_rbRollerRotary_clicked();
    void on_pbTest_clicked();
    void on_rb_AxisX_clicked();
    void on_rb_AxisY_clicked();
    void on_sbDiameter_valueChanged(double value);
    void on_sbStepsPerRotation_valueChanged(double value);
    void on_sbDiameter_2_valueChanged(double value);
    void on_sbCircumference_valueChanged(double value);
    void on_pbReadSettings_clicked();
    void on_sbMinSpeed_editingFinished();
    void on_sbMaxSpeed_editingFinished();

protected:
    friend struct RotaryCalculator<RotarySetupDialog_Galvo>;

    void showEvent(QShowEvent* event) override;

    // 0 X, 1 Y, read from the radios.
    int ChosenAxis() const;
    void SetAxis(int axis);
    void UpdateCalculator();

    std::unique_ptr<RotarySetupDialog_GalvoForm> form;
    bool updating = false;
    bool settingsValid = false;
    bool isChuck = true;
    bool enabled = false;
    bool diameterDrives = true;
    int axis = 0;
    float stepsPerRotation = 5000.0f;
    float diameter = 50.0f;
    float objDiameter = 50.0f;
    int minSpeed = 200;
    int maxSpeed = 3000;
    int accelTime = 100;
    int returnSpeed = 3000;
    bool reverse = false;
    bool returnToStart = true;
    float splitSize = 5.0f;
    float splitOverlap = 0.1f;
    float outputCenter = 0.0f;
};

// The Test's bound on the wait for one turn, in ms: the turn at the top
// speed plus both ramps, and 250 ms; without a top speed the ramps alone.
int RotaryTestWaitLimitMs(float stepsPerRotation, int maxSpeed, int accelTime);
