#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// The current galvo device's own settings. Stand-in until the dialog is built:
// its title and what it was opened with.
class DeviceSettingsDialog_Galvo : public QDialog
{
    Q_OBJECT

public:
    explicit DeviceSettingsDialog_Galvo(DeviceRecord* device, Protocol* driver, QWidget* parent = nullptr)
        : QDialog(parent), device(device), driver(driver)
    {
        setObjectName(QStringLiteral("DeviceSettingsDialog_Galvo"));
        setWindowTitle(tr("Device Settings"));
    }

    // What it was opened with.
    DeviceRecord* device = nullptr;
    Protocol* driver = nullptr;
};
