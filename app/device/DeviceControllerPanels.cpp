// What each device remembers of the window: which panels it shows and, for
// the galvo marker, the layers it starts from.

#include "app/device/DeviceController.h"

#include "app/device/DockRegistry.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"

#include <QDockWidget>

#include <memory>

// --- what each device remembers ---

void DeviceController::ApplyDockVisibility()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    const DockRegistry& registry = GetDockRegistry();
    for (auto it = registry.docks.cbegin(); it != registry.docks.cend(); ++it)
    {
        // The registry's default goes in first and the device's stored setting can replace it, so
        // a dock the device has no record of falls back to the default.
        bool visible = registry.defaults.value(it.key());
        // The view handed to the device does not own its characters, so the converted name needs a
        // variable that outlives the call.
        const QByteArray key = it.key().toLatin1();
        device->GetSettingBool(QLatin1StringView(key), visible);
        // The dock's own state, not whether the screen shows it: before the
        // window is shown nothing is visible.
        if (it.value() && it.value()->isHidden() == visible)
            it.value()->setVisible(visible);
    }
}

// Stores under the same keys ApplyDockVisibility reads. The device switch calls it before
// releasing the device, while the current one is still the one being left.
void DeviceController::SaveDockVisibility()
{
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    const DockRegistry& registry = GetDockRegistry();
    for (auto it = registry.docks.cbegin(); it != registry.docks.cend(); ++it)
    {
        // A registered name without a dock keeps whatever the device already has stored.
        if (!it.value())
            continue;
        const QByteArray key = it.key().toLatin1();
        device->SetSettingBool(QLatin1StringView(key), !it.value()->isHidden());
    }
}

void DeviceController::StoreGalvoDefaultLayers(bool sendEvent)
{
    DeviceRecord* device = GetCurrentDevice();
    const AppPrefs* prefs = GetAppPrefs();
    if (!device || !prefs || prefs->LoadDefaultCutLayers)
        return;
    if (device->typeName == QLatin1String("JCZFiber") && LayerTablesReady())
    {
        auto copies = [](bool forImage)
        {
            CutSettingRefList list;
            for (CutSetting* setting : CopyCutSettingList(forImage))
            {
                // Each layer is copied into a new object, so later edits to the live layers do not
                // reach the device's defaults. Null entries are dropped.
                if (setting)
                    list.append(std::make_shared<CutSetting>(*setting));
            }
            return list;
        };
        device->defaultCutList = copies(false);
        device->defaultImageCutList = copies(true);
    }
    // The device switch passes false because it sends this event itself, once the panels are saved
    // too.
    if (sendEvent)
        LaserEvent::Send(LaserEvent_DisplaySettingsChanged);
}
