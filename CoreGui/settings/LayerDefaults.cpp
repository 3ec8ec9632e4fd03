#include "CoreGui/settings/LayerDefaults.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerTables.h"
#include "CoreGui/settings/PrefsFiles.h"

#include <QHash>

namespace
{
constexpr auto kJczFiber = QLatin1StringView("JCZFiber");

// A later entry of the same layer replaces an earlier one.
QHash<int, const CutSetting*> ByLayerIndex(const CutSettingRefList& list)
{
    QHash<int, const CutSetting*> index;
    for (const CutSettingRef& setting : list)
    {
        if (setting && setting->layer)
            index.insert(setting->layer->index, setting.get());
    }
    return index;
}

// The entry takes the source's settings where it stands: shapes point at
// list entries, so the entry itself is never replaced. It stays on its own
// layer record.
void TakeSettings(CutSetting& entry, const CutSetting& source)
{
    LayerRecord* record = entry.layer;
    entry = source;
    entry.SetLayer(record);
}

int LayerIndex(const CutSetting& setting)
{
    return setting.layer ? setting.layer->index : 0;
}

void ResetList(bool forImage, const QHash<int, const CutSetting*>& defaults)
{
    const CutSetting builtIn;
    for (CutSetting* setting : CopyCutSettingList(forImage))
    {
        if (!setting || (!forImage && setting->IsTool()))
            continue;
        const int index = LayerIndex(*setting);
        if (const CutSetting* def = defaults.value(index, nullptr))
        {
            TakeSettings(*setting, *def);
            continue;
        }
        setting->CopyFrom(builtIn, -1);
        setting->name = QString::asprintf("C%02d", index);
        if (forImage)
            setting->SubLayers().first().type = CutType_Image;
    }
}

void TakeDeviceLayers(bool forImage, const QHash<int, const CutSetting*>& own)
{
    for (CutSetting* setting : CopyCutSettingList(forImage))
    {
        if (!setting)
            continue;
        if (const CutSetting* source = own.value(LayerIndex(*setting), nullptr))
            TakeSettings(*setting, *source);
    }
}
} // namespace

void ResetLayersToDeviceDefaults()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && !prefs->LoadDefaultCutLayers)
    {
        RestoreLayersFromPrefs();
        return;
    }
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    if (LayerTablesReady())
    {
        ResetList(false, ByLayerIndex(device->defaultCutList));
        ResetList(true, ByLayerIndex(device->defaultImageCutList));
    }
    LaserEvent::Send(LaserEvent_LayersChanged);
}

void RestoreLayersFromPrefs()
{
    const DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    if (device->typeName == kJczFiber && (!device->cutList.isEmpty() || !device->imageCutList.isEmpty()))
    {
        if (LayerTablesReady())
        {
            TakeDeviceLayers(false, ByLayerIndex(device->cutList));
            TakeDeviceLayers(true, ByLayerIndex(device->imageCutList));
        }
        LaserEvent::Send(LaserEvent_LayersChanged);
        return;
    }
    // Reading the file puts its remembered layers into the layer lists; the
    // record itself is thrown away.
    AppPrefs scratch;
    scratch.LoadFromFile(PrefsFilePath());
    LaserEvent::Send(LaserEvent_LayersChanged);
}
