#pragma once

#include "camera/tools/TestPatternDialog.h"

class Protocol;
class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Finds the Z height at which the laser is in focus: a row of short lines,
// each cut at another Z offset and labelled with its height, handed to the
// window's job road. Values are kept per device. Modal; the opener sets the
// driver and the device before running it.
class FocusTest : public TestPatternDialog
{
    Q_OBJECT

public:
    explicit FocusTest(QWidget* parent = nullptr);
    ~FocusTest() override;

    void SetDriver(Protocol* laser) { driver = laser; }

    // Builds the pattern anew; the bounds of every line and label (mm).
    Rect2 Generate() override;

    QDoubleSpinBox* sbStart = nullptr;
    QDoubleSpinBox* sbEnd = nullptr;
    QDoubleSpinBox* sbSpeed = nullptr;
    QDoubleSpinBox* sbMaxPower = nullptr;
    QDoubleSpinBox* sbMinPower = nullptr;
    QLabel* lblMaxPower = nullptr;
    QLabel* lblMinPower = nullptr;
    QSpinBox* sbSteps = nullptr;
    QCheckBox* cbHighPowerLaser = nullptr;
    QPushButton* pbPreview = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbSave = nullptr;
    QPushButton* pbStart = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_pbPreview_clicked();
    void on_FocusTest_accepted();
    void on_cbHighPowerLaser_stateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The boxes the device keeps, with their first values.
    QList<KeptBox> KeptBoxes() const;
    void ApplyZRange(float minimum, float maximum);

    Protocol* driver = nullptr; // not owned
};
