#pragma once

#include "CoreGui/settings/GalvoAxisSettings.h"

#include <QDialog>

#include <memory>

class Protocol;
class QShowEvent;
struct DeviceRecord;
struct ExternalAxisSetup_GalvoForm;

// The two external stepper motors of a galvo board: axis type, steps,
// direction, speeds and ramp, the return after a repeat run and homing. The
// driver keeps one record per motor in the device settings; OK saves both,
// Cancel nothing. GUI thread.
class ExternalAxisSetup_Galvo : public QDialog
{
    Q_OBJECT

public:
    explicit ExternalAxisSetup_Galvo(QWidget* parent = nullptr);
    ~ExternalAxisSetup_Galvo() override;

    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;
    int motor = 0;

    // The time limit of the test move in ms: the move at top speed plus
    // both ramps, and 250 ms.
    static int TestLimitMs(float distance, int maxSpeed, int accelTime);

public slots:
    void on_rbRotating_toggled(bool checked);
    void on_rbMotor1_toggled(bool checked);
    void on_cbReturnToStart_stateChanged(int state);
    void on_cbHomeAxis_stateChanged(int state);
    void on_pbTest_clicked();
    void on_ExternalAxisSetup_Galvo_accepted();

protected:
    void showEvent(QShowEvent* event) override;

    GalvoAxisSettings working;
    GalvoAxisSettings records[2];

private:
    void FillForm();
    void ReadForm();

    std::unique_ptr<ExternalAxisSetup_GalvoForm> form;
    bool shown = false;
    bool updating = false;
};
