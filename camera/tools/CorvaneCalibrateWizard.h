#pragma once

#include <QWizard>
#include <QWizardPage>

class QDoubleSpinBox;
class QLabel;
struct DeviceRecord;

// The data-entry page of a Corvane focus calibration: entered, it takes the
// wizard's device and has the wizard show the stored offset; left forward,
// it has the wizard store the reading.
class CorvaneEnterPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit CorvaneEnterPage(QWidget* parent = nullptr) : QWizardPage(parent) {}

    void initializePage() override;
    bool validatePage() override;

    DeviceRecord* device = nullptr; // not owned
};

// What the Corvane 2 and Pro focus calibrations share: the device whose
// "CalibrationZOffset" they store, the connection page with its link watch
// (a 250 ms timer), the wizard's size, style and background, and the boxes
// the readings go into.
class CorvaneCalibrateWizard : public QWizard
{
    Q_OBJECT

public:
    // One tick of the link watch on page 0 (the 250 ms timer runs it).
    void CheckConnection();

    // What the data-entry page asks of each model: the stored offset into
    // the reading boxes, and the reading into `record`.
    virtual void ShowStoredOffset(float offset) = 0;
    virtual void StoreReading(DeviceRecord* record) = 0;

    DeviceRecord* device = nullptr; // not owned; set by the caller

    QLabel* lblConnectStatus = nullptr;

protected:
    // The wizard named `name` at its size.
    CorvaneCalibrateWizard(QWidget* parent, const char* name);

    // Page 0: the link picture and the status line, first `status`.
    void AddConnectPage(const QString& status);
    // Once every page is in: the style, the link watch, Next off until the
    // device is seen, and the background.
    void FinishPages();
    // A reading box: -10 to 15 mm in steps of 1, one decimal, centred in
    // the large font.
    static QDoubleSpinBox* ReadingBox(const char* name, QWidget* parent);

    void timerEvent(QTimerEvent* event) override;

private:
    bool detected = true;
    bool statusShown = false;
    int m_timer = 0;
};
