#pragma once

#include "camera/tools/CorvaneCalibrateWizard.h"

#include <QWizardPage>

class QDoubleSpinBox;
struct DeviceRecord;

// The data-entry page of the Pro's focus calibration.
class Corvane3EnterCalibratePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit Corvane3EnterCalibratePage(QWidget* parent = nullptr) : QWizardPage(parent) {}

    void initializePage() override;
    bool validatePage() override;

    DeviceRecord* device = nullptr; // not owned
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
