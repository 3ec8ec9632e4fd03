/*
 * Fills the device box from the preferences' list and picks the entry to show. A null device or
 * one of an unregistered type gets no entry, so rows and list positions can differ; each entry
 * carries its list index as item data, and EntryOf turns an index back into a row.
 */
#include "dialogs/devicesetup/QDeviceComboBox.h"

#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QSignalBlocker>

void QDeviceComboBox::Rebuild(const QList<DeviceRecord*>& devices, const DeviceRecord* pending,
                              const DeviceRecord* current, int storedIndex)
{
    const QSignalBlocker block(this);
    clear();
    const int side = fontMetrics().lineSpacing();
    setIconSize(QSize(side, side));
    for (int i = 0; i < devices.size(); ++i)
    {
        const DeviceRecord* device = devices.at(i);
        if (!device || !ProtocolDescriptor::FindByName(device->typeName))
            continue;
        addItem(DeviceIcon(*device), device->displayName, i);
    }
    int chosen = -1;
    for (const DeviceRecord* wanted : {pending, current})
    {
        // indexOf gives -1 for a device outside the list and EntryOf passes that on, so the next
        // candidate gets its turn.
        if (chosen < 0 && wanted)
            chosen = EntryOf(int(devices.indexOf(const_cast<DeviceRecord*>(wanted))));
    }
    if (chosen < 0)
        chosen = EntryOf(storedIndex);
    // For an empty box this is 0 - 1 = -1, Qt's value for no selection.
    if (chosen < 0)
        chosen = count() - 1;
    setCurrentIndex(chosen);
    setToolTip(count() == 0 ? tr("No active devices - click the Devices button to configure") : QString());
}

void QDeviceComboBox::UpdateDeviceList()
{
    const AppPrefs* prefs = GetAppPrefs();
    DeviceHooks* hooks = GetDeviceHooks();
    Rebuild(prefs ? prefs->DeviceList : QList<DeviceRecord*>(), hooks ? hooks->JustImportedDevice() : nullptr,
            GetCurrentDevice(), prefs ? prefs->CurrentDeviceIndex : -1);
}

int QDeviceComboBox::EntryOf(int listIndex) const
{
    if (listIndex < 0)
        return -1;
    return findData(listIndex, Qt::UserRole);
}
