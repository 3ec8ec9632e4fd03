#pragma once

#include <QComboBox>
#include <QList>

struct DeviceRecord;

// The device box of the laser panel: one entry per configured device whose
// type has a driver, the item data (user role) holding the device's index
// in the device list. Devices of other types stay in the list but get no
// entry.
class QDeviceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDeviceComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Refills the box and preselects, in this order, `pending`, `current`,
    // the device at `defaultIndex`, else the last entry. Signals stay
    // blocked throughout.
    void Rebuild(const QList<DeviceRecord*>& devices, const DeviceRecord* pending, const DeviceRecord* current,
                 int defaultIndex);
    // The entry of the device at `listIndex`; -1 when it has none.
    int EntryOf(int listIndex) const;
};
