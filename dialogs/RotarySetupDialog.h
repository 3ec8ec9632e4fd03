#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// The rotary attachment of a gantry device. Stand-in until the dialog is
// built: its title and what it was opened with.
class RotarySetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RotarySetupDialog(DeviceRecord* device, Protocol* driver, QWidget* parent = nullptr)
        : QDialog(parent), device(device), driver(driver)
    {
        setObjectName(QStringLiteral("RotarySetupDialog"));
        setWindowTitle(tr("Rotary Setup"));
    }

    // What it was opened with.
    DeviceRecord* device = nullptr;
    Protocol* driver = nullptr;
};
