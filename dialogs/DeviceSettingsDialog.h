#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// The current gantry device's own settings. Stand-in until the dialog is
// built: its title and what it was opened with.
class DeviceSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeviceSettingsDialog(DeviceRecord* device, Protocol* driver, QWidget* parent = nullptr)
        : QDialog(parent), device(device), driver(driver)
    {
        setObjectName(QStringLiteral("DeviceSettingsDialog"));
        setWindowTitle(tr("Device Settings"));
    }

    // What it was opened with.
    DeviceRecord* device = nullptr;
    Protocol* driver = nullptr;
};
