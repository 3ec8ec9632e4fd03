#pragma once

#include "camera/tools/CorvaneCalibrateWizard.h"

class QDoubleSpinBox;
struct DeviceRecord;

// The Corvane Pro calibration's data-entry page: entered, the reading box
// shows the device's stored offset; left forward, the reading is stored.
class Corvane3EnterCalibratePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit Corvane3EnterCalibratePage(QWidget* parent = nullptr) : QWizardPage(parent) {}

    void initializePage() override { device = CorvaneCalibrateWizard::EnterReadingPage(wizard()); }
    bool validatePage() override { return CorvaneCalibrateWizard::LeaveReadingPage(wizard(), device); }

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

private:
    void ShowStoredOffset(float offset) override;
    void StoreReading(DeviceRecord* record) override;
    QString DetectedText() const override;
    QString NotDetectedText() const override;
};
