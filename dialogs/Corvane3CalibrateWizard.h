#pragma once

#include <QDialog>

struct DeviceRecord;

// The focus calibration of the Corvane Pro. Stand-in until the dialog is
// built: its title and what it was opened with.
class Corvane3CalibrateWizard : public QDialog
{
    Q_OBJECT

public:
    explicit Corvane3CalibrateWizard(DeviceRecord* device, QWidget* parent = nullptr)
        : QDialog(parent), device(device)
    {
        setObjectName(QStringLiteral("Corvane3CalibrateWizard"));
        setWindowTitle(tr("Focus Calibration"));
    }

    // What it was opened with.
    DeviceRecord* device = nullptr;
};
