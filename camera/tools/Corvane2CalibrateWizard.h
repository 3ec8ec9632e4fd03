#pragma once

#include "camera/tools/CorvaneCalibrateWizard.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
struct DeviceRecord;

// The Corvane 2 calibration's data-entry page: entered, both reading boxes
// show the device's stored offset; left forward, their mean is stored.
class CorvaneEnterCalibratePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit CorvaneEnterCalibratePage(QWidget* parent = nullptr) : QWizardPage(parent) {}

    void initializePage() override { device = CorvaneCalibrateWizard::EnterReadingPage(wizard()); }
    bool validatePage() override { return CorvaneCalibrateWizard::LeaveReadingPage(wizard(), device); }

    DeviceRecord* device = nullptr; // not owned
};

// The focus calibration of the Corvane 2: burns a focus pattern (rising Z)
// on a calibration card and stores the user's reading as the device's
// "CalibrationZOffset". The window's calibration command writes it to the
// device after acceptance.
class Corvane2CalibrateWizard : public CorvaneCalibrateWizard
{
    Q_OBJECT

public:
    explicit Corvane2CalibrateWizard(QWidget* parent = nullptr);
    ~Corvane2CalibrateWizard() override;

    // The pattern program as sent for the chosen support (index 1, the
    // metal tray, raises every Z word but the final Z50 by 16 mm).
    static QByteArray SupportProgram(const QByteArray& program, bool metalTray);
    // What the data-entry page stored replaces `previous` until the wizard
    // is accepted.
    void NoteStoredOffset(float previous);

    QComboBox* cbSupportHeight = nullptr;
    QDoubleSpinBox* sbCalibrateVertical = nullptr;
    QDoubleSpinBox* sbCalibrateHorizontal = nullptr;
    QLabel* lblComputedCalibration = nullptr;

public slots:
    void on_Corvane2CalibrateWizard_currentIdChanged(int id);
    void on_sbCalibrateVertical_valueChanged(double arg1);
    void on_sbCalibrateHorizontal_valueChanged(double arg1);

protected:
    void done(int result) override;

private:
    // Both reading boxes show the stored offset; the stored reading is
    // their mean.
    void ShowStoredOffset(float offset) override;
    void StoreReading(DeviceRecord* record) override;
    QString DetectedText() const override;
    QString NotDetectedText() const override;
    void ShowComputed();

    bool m_offsetStored = false;
    float m_previousOffset = 0.0f;
};
