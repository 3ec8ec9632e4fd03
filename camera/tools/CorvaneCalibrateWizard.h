#pragma once

#include <QWizard>
#include <QWizardPage>

class QDoubleSpinBox;
class QLabel;
struct DeviceRecord;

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

    // What the data-entry pages of both models do. Entered: the device of
    // the page's wizard, whose boxes now show its stored offset. Left
    // forward: the reading goes into `device`.
    static DeviceRecord* EnterReadingPage(QWizard* pageWizard);
    static bool LeaveReadingPage(QWizard* pageWizard, DeviceRecord* device);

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

    // The status line's two texts, each model's in its own translation
    // context.
    virtual QString DetectedText() const = 0;
    virtual QString NotDetectedText() const = 0;

private:
    bool detected = true;
    bool statusShown = false;
    int m_timer = 0;
};
