#pragma once

#include <QComboBox>

// The window's device box: one entry per device of a registered type, with
// its icon and name, the item data (user role) holding the device's index
// in the preferences' device list.
class QDeviceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDeviceComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Refills the box from the preferences. The current entry: the device
    // the window has just imported, else the current device record, else
    // the stored current-device index, else the last entry (-1 when empty).
    void UpdateDeviceList();
};
