#pragma once

#include <QDialog>

class Protocol;
class QLabel;

// What a connected iLaser reports about itself: name, versions and three
// temperatures, asked again by Refresh. A query without an answer leaves
// the driver's previous values, which show again. GUI thread; each query
// blocks up to the driver's reply timeout.
class ILaserDeviceInfo : public QDialog
{
    Q_OBJECT

public:
    explicit ILaserDeviceInfo(QWidget* parent = nullptr);

    // The iLaser driver; any other driver shows nothing.
    void SetDriver(Protocol* protocol) { driver = protocol; }

    Protocol* driver = nullptr;

public slots:
    void first_shown();
    void on_pbRefresh_clicked();

private:
    void Refresh();

    QLabel* lblName = nullptr;
    QLabel* lblSoftwareVersion = nullptr;
    QLabel* lblHardwareVersion = nullptr;
    QLabel* lblRoomTemp = nullptr;
    QLabel* lblOutletTemp = nullptr;
    QLabel* lblTankTemp = nullptr;
};
