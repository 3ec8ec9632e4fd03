/*
 * Rebuilds the device box from the preferences, noting the rows of the preferred candidates while
 * filling and selecting one at the end.
 */
#include "dialogs/QDeviceComboBox.h"

#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

void QDeviceComboBox::UpdateDeviceList()
{
    clear();
    const int side = fontMetrics().lineSpacing();
    setIconSize(QSize(side, side));
    const AppPrefs* prefs = GetAppPrefs();
    MainWindowHooks* hooks = GetMainWindowHooks();
    const DeviceRecord* imported = hooks ? hooks->JustImportedDevice() : nullptr;
    const DeviceRecord* current = GetCurrentDevice();
    int importedRow = -1;
    int currentRow = -1;
    int storedRow = -1;
    if (prefs)
    {
        for (int i = 0; i < prefs->DeviceList.size(); ++i)
        {
            const DeviceRecord* device = prefs->DeviceList.at(i);
            // Null entries and unregistered types get no row, so rows and list indexes can differ:
            // if device 1 of 0 to 2 is skipped, device 2 sits in row 1 with data 2.
            if (!device || !ProtocolDescriptor::FindByName(device->typeName))
                continue;
            addItem(DeviceIcon(*device), device->displayName, i);
            const int row = count() - 1;
            if (imported && device == imported)
                importedRow = row;
            if (current && device == current)
                currentRow = row;
            if (i == prefs->CurrentDeviceIndex)
                storedRow = row;
        }
    }
    // Falls back to the last row, or to -1 in an empty box, which setCurrentIndex takes as no
    // selection.
    int chosen = count() - 1;
    if (importedRow >= 0)
        chosen = importedRow;
    else if (currentRow >= 0)
        chosen = currentRow;
    else if (storedRow >= 0)
        chosen = storedRow;
    setCurrentIndex(chosen);
    setToolTip(count() == 0 ? tr("No active devices - click the Devices button to configure") : QString());
}
