// Fitting the builder's layer copies to what the device and the user's mode
// allow. Only the copies change; the design's settings stay as they are.

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QLatin1StringView>

void CutBuilder::FitLayersToDevice(Protocol* driver)
{
    const bool galvo = driver && driver->IsGalvo();
    const bool gcode = driver && driver->CanSendGCode();
    const bool minPower = driver && driver->SupportsMinPower();
    const bool floodFill = driver && driver->SupportsFloodFill();

    // 1. A second laser that may not fire together with the first.
    bool exclusiveLaser2 = false;
    if (const DeviceRecord* device = GetCurrentDevice(); device && !galvo && !gcode)
        device->GetSettingBool(QLatin1StringView("Laser2_OnlyOneAtOnce"), exclusiveLaser2);

    // 2. Which design layers have shapes with tabs.
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && !prefs->SimpleMode)
    {
        if (const Project* project = GetCurrentProject())
        {
            for (CutSetting* design : std::as_const(sourceLayers))
            {
                for (Shape* shape : project->CollectShapesOnLayer(design->layer))
                {
                    const bool has = !shape->CollectTabs(true, false).isEmpty();
                    layerHasTabs[design] = has;
                    if (has)
                        break;
                }
            }
        }
    }

    // 3. Sub-layers that are not output go.
    for (qsizetype i = layersUsed.size() - 1; i >= 0; --i)
    {
        CutSetting* copy = layersUsed.at(i);
        if (!copy)
        {
            layersUsed.removeAt(i);
            continue;
        }
        if (copy->SubLayerCount() < 2)
            continue;
        // A copy keeps one sub-layer even when none is output: every reader
        // takes its first.
        QList<CutSubLayer>& subs = copy->SubLayers();
        for (qsizetype j = subs.size() - 1; j >= 0; --j)
            if (!subs.at(j).suboutput && subs.size() > 1)
                subs.removeAt(j);
    }

    // 4. Each copy's first sub-layer.
    for (CutSetting* copy : std::as_const(layersUsed))
    {
        CutSubLayer* sub = &copy->SubLayers().first();
        const qint32 type = sub->type;
        const qint32 mode = copy->ditherMode;
        const bool image = type == CutType_Image;
        const bool greyOrDots = image && (mode == DitherMode_Grayscale || mode == DitherMode_DotMode);

        if (exclusiveLaser2 && sub->enableLaser1 && sub->enableLaser2)
            sub->enableLaser2 = false;

        if (galvo)
        {
            if (greyOrDots)
                sub->useDotCorrection = false;
            if (copy->HasLine() && sub->dotMode)
                sub->dotMode = false;
        }
        else if (!(image && mode != DitherMode_Grayscale))
        {
            sub->useDotCorrection = false;
        }

        if (greyOrDots)
            sub->scanOpt = 0;

        if (prefs)
        {
            if (prefs->SimpleMode)
            {
                // Beginner values for every sub-layer and the tab block.
                copy->ResetAdvancedSettings(galvo);
                sub = &copy->SubLayers().first();
            }
            else if (layerHasTabs.value(copy->source, false))
            {
                // Tabs hold the part; an overcut would cut through them.
                sub->overcut = 0.0f;
            }
        }

        if (!image && !minPower)
        {
            sub->minPower = 0.0f;
            sub->minPower2 = 0.0f;
        }

        if (!galvo)
            sub->anglePerPass = 0.0f;

        if (!copy->HasLine())
        {
            sub->perforate = false;
            sub->dotMode = false;
            copy->manualTabs = true;
            copy->savedTabs.manualTabs = true;
            sub->leadIn = false;
            sub->leadOut = false;
            sub->enableCutThroughStart = false;
            sub->enableCutThroughEnd = false;
            sub->throughPower = 0.0f;
            sub->throughPower2 = 0.0f;
            if (!(image && mode == DitherMode_DotMode))
            {
                sub->startDelay = 0.0f;
                sub->endDelay = 0.0f;
            }
            if (type == CutType_OffsetFill)
                sub->scanOpt = 0;
        }
        else
        {
            copy->manualTabs = true;
        }

        if ((type == CutType_Fill || type == CutType_ScanCut) && sub->floodFill && !floodFill)
            sub->floodFill = false;

        if (!copy->HasLine() && type != CutType_Fill && type != CutType_OffsetFill)
            sub->enablePPI = false;
    }
}
