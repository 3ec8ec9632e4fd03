#pragma once

#include <QDialog>

class Protocol;

// Information the iLaser controller reports about itself. Stand-in until the
// dialog is built: its title and the driver it was given.
class ILaserDeviceInfo : public QDialog
{
    Q_OBJECT

public:
    explicit ILaserDeviceInfo(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("ILaserDeviceInfo"));
        setWindowTitle(tr("Device Information"));
    }

    void SetDriver(Protocol* protocol) { driver = protocol; }

    Protocol* driver = nullptr;
};
