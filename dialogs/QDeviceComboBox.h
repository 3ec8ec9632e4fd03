#pragma once

#include <QComboBox>

// The device box of the laser panel: one entry per configured device, the
// item data (user role) holding the device's index in the device list.
// Stand-in until the device dialogs are built: a plain combo box.
class QDeviceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDeviceComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};
