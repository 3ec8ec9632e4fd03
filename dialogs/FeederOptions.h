#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// The automatic feeder of the current device. Stand-in until the dialog is
// built: its title and what it was opened with.
class FeederOptions : public QDialog
{
    Q_OBJECT

public:
    explicit FeederOptions(Protocol* driver, DeviceRecord* device, QWidget* parent = nullptr)
        : QDialog(parent), driver(driver), device(device)
    {
        setObjectName(QStringLiteral("FeederOptions"));
        setWindowTitle(tr("Feeder Settings"));
    }

    // What it was opened with.
    Protocol* driver = nullptr;
    DeviceRecord* device = nullptr;
};
