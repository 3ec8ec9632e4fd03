#pragma once

#include "dialogs/jobrun/rotary/RotarySetupDialogBase.h"

#include <memory>

class QShowEvent;
struct RotarySetupDialog_GalvoForm;

// "Rotary Setup" of a galvo marker: the stepper on the board's external
// axis turns the object while the galvo marks one slice at a time. Type,
// the galvo axis wrapped around the object, steps, diameters, the motor's
// speed profile, direction, return to the start and the slicing go to the
// driver as one rotary record plus the enable flag; the dialog writes no
// device setting itself. The opener sets `protocol`, `device` and (the
// rotary runner) `hideEnable`. GUI thread.
class RotarySetupDialog_Galvo : public RotarySetupDialogBase
{
    Q_OBJECT

public:
    explicit RotarySetupDialog_Galvo(QWidget* parent = nullptr);
    ~RotarySetupDialog_Galvo() override;

    bool hideEnable = false;

    void done(int result) override;

public slots:
    void on_pbTest_clicked();
    void on_rb_AxisX_clicked();
    void on_rb_AxisY_clicked();
    void on_sbStepsPerRotation_valueChanged(double value);
    void on_pbReadSettings_clicked();
    void on_sbMinSpeed_editingFinished();
    void on_sbMaxSpeed_editingFinished();

protected:
    void showEvent(QShowEvent* event) override;

    // 0 X, 1 Y, read from the radios.
    int ChosenAxis() const override;
    void SetAxis(int axis) override;

    std::unique_ptr<RotarySetupDialog_GalvoForm> form;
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
