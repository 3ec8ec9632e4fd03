#pragma once

#include <QDialog>

struct DeviceRecord;

// The focus calibration of the second Corvane model. Stand-in until the dialog is built: its title and what
// it was opened with.
class Corvane2CalibrateWizard : public QDialog
{
    Q_OBJECT

public:
    explicit Corvane2CalibrateWizard(DeviceRecord* device, QWidget* parent = nullptr)
        : QDialog(parent), device(device)
    {
        setObjectName(QStringLiteral("Corvane2CalibrateWizard"));
        setWindowTitle(tr("Focus Calibration"));
    }

    // What it was opened with.
    DeviceRecord* device = nullptr;
};
