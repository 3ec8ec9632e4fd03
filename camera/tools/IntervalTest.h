#pragma once

#include "camera/tools/TestPatternDialog.h"

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Finds the scan line interval that engraves best: a grid of squares, each
// filled (or dithered) at another interval and labelled with it, handed to
// the window's job road. Values are kept per device. Modal; the opener sets
// the device before running it.
class IntervalTest : public TestPatternDialog
{
    Q_OBJECT

public:
    explicit IntervalTest(QWidget* parent = nullptr);
    ~IntervalTest() override;

    // Builds the pattern anew; the bounds of every tile and label (mm).
    Rect2 Generate() override;

    QDoubleSpinBox* sbMinInterval = nullptr;
    QDoubleSpinBox* sbMaxInterval = nullptr;
    QDoubleSpinBox* sbSpeed = nullptr;
    QDoubleSpinBox* sbPower = nullptr;
    QSpinBox* sbSteps = nullptr;
    QDoubleSpinBox* sbSize = nullptr;
    QLabel* lblSpacingUnitMin = nullptr;
    QLabel* lblSpacingUnitMax = nullptr;
    QLabel* lblSpeedUnit = nullptr;
    QLabel* lblSizeUnit = nullptr;
    QRadioButton* rbFill = nullptr;
    QRadioButton* rbDither = nullptr;
    QPushButton* pbPreview = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbSend = nullptr;
    QPushButton* pbSave = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_pbPreview_clicked();
    void on_pbSend_clicked();
    void on_IntervalTest_accepted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The boxes the device keeps, with their first values.
    QList<KeptBox> KeptBoxes() const;
};
