#pragma once

#include "camera/tools/CorvaneCalibrateWizard.h"

class QDoubleSpinBox;
struct DeviceRecord;

// The data-entry page of the Pro's focus calibration.
class Corvane3EnterCalibratePage : public CorvaneEnterPage
{
    Q_OBJECT

public:
    using CorvaneEnterPage::CorvaneEnterPage;

private:
    void ShowOffset(float offset) override;
    void StoreReading() override;
};

// The focus calibration of the Corvane Pro: the device burns a pattern it
// keeps itself (selected here, started with its function button), and the
// user's reading becomes the device's "CalibrationZOffset".
class Corvane3CalibrateWizard : public CorvaneCalibrateWizard
{
    Q_OBJECT

public:
    explicit Corvane3CalibrateWizard(QWidget* parent = nullptr);
    ~Corvane3CalibrateWizard() override;

    QDoubleSpinBox* sbCalibrate = nullptr;

public slots:
    void on_Corvane3CalibrateWizard_currentIdChanged(int id);
};
