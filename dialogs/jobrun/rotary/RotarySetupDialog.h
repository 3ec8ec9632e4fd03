#pragma once

#include "dialogs/jobrun/rotary/RotarySetupDialogBase.h"

#include <memory>

class QShowEvent;
struct RotarySetupDialogForm;

// "Rotary Setup" of a gantry machine: chuck or roller, the axis that drives
// it, units per turn, the diameter that converts design length into
// rotation, and the mirroring of all output for the rotary. The driver
// keeps enable, axis, steps and diameter (in the device record, or in the
// controller itself); the type, mirror and a roller's object diameter are
// device settings. The opener sets `protocol` and `device` after
// construction; the dialog owns neither. GUI thread.
class RotarySetupDialog : public RotarySetupDialogBase
{
    Q_OBJECT

public:
    explicit RotarySetupDialog(QWidget* parent = nullptr);
    ~RotarySetupDialog() override;

    void done(int result) override;

public slots:
    void on_pbTest_clicked();
    void on_rb_AxisY_clicked();
    void on_rb_AxisZ_clicked();
    void on_rb_AxisAU_clicked();
    void on_rb_AxisBV_clicked();
    void on_sbStepsPerRotation_valueChanged(double value);
    void on_pbReadSettings_clicked();

protected:
    void showEvent(QShowEvent* event) override;

    // 1 Y, 2 Z, 3 A, 4 B, read from the radios.
    int ChosenAxis() const override;

    std::unique_ptr<RotarySetupDialogForm> form;
    bool mirror = false;
};
