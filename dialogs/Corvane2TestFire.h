#pragma once

#include <QDialog>

class Protocol;
struct DeviceRecord;

// Test firing of a Corvane machine. Stand-in until the dialog is built: its
// title and what it was opened with.
class Corvane2TestFire : public QDialog
{
    Q_OBJECT

public:
    explicit Corvane2TestFire(Protocol* driver, DeviceRecord* device, QWidget* parent = nullptr)
        : QDialog(parent), driver(driver), device(device)
    {
        setObjectName(QStringLiteral("Corvane2TestFire"));
        setWindowTitle(tr("Test Fire"));
    }

    // What it was opened with.
    Protocol* driver = nullptr;
    DeviceRecord* device = nullptr;
};
