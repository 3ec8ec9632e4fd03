#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// The rotary axis of a galvo marker. Stand-in until the dialog is built: its
// title and what it was opened with.
class RotarySetupDialog_Galvo : public QDialog
{
    Q_OBJECT

public:
    explicit RotarySetupDialog_Galvo(DeviceRecord* device, Protocol* driver, QWidget* parent = nullptr)
        : QDialog(parent), device(device), driver(driver)
    {
        setObjectName(QStringLiteral("RotarySetupDialog_Galvo"));
        setWindowTitle(tr("Rotary Setup"));
    }

    // What it was opened with.
    DeviceRecord* device = nullptr;
    Protocol* driver = nullptr;
};
