#pragma once

#include <QWizard>
#include <QWizardPage>

class QDoubleSpinBox;
class QLabel;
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
class Corvane3CalibrateWizard : public QWizard
{
    Q_OBJECT

public:
    explicit Corvane3CalibrateWizard(QWidget* parent = nullptr);
    ~Corvane3CalibrateWizard() override;

    // One tick of the link watch on page 0 (the 250 ms timer runs it).
    void CheckConnection();

    DeviceRecord* device = nullptr; // not owned; set by the caller

    QLabel* lblConnectStatus = nullptr;
    QDoubleSpinBox* sbCalibrate = nullptr;

public slots:
    void on_Corvane3CalibrateWizard_currentIdChanged(int id);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool detected = true;
    bool statusShown = false;
    int m_timer = 0;
};
