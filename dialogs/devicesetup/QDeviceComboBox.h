#pragma once

#include <QComboBox>
#include <QList>

struct DeviceRecord;

// The window's device box: one entry per device of a registered type, with
// its icon and name, the item data (user role) holding the device's index
// in the preferences' device list. Devices of other types stay in the list
// but get no entry.
class QDeviceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDeviceComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Refills the box and preselects, in this order, `pending`, `current`,
    // the device at `storedIndex`, else the last entry (-1 when empty).
    // Signals stay blocked throughout.
    void Rebuild(const QList<DeviceRecord*>& devices, const DeviceRecord* pending,
                 const DeviceRecord* current, int storedIndex);
    // Rebuild from the preferences: the device the window has just
    // imported, the current device record, the stored current-device index.
    void UpdateDeviceList();
    // The entry of the device at `listIndex`; -1 when it has none.
    int EntryOf(int listIndex) const;
};
