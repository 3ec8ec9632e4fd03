#include "CoreGui/document/ProjectOptions.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

namespace
{
// The job origin is a per-device choice: a value the current device holds
// beats the preference. Stand-in for AppPrefs::GetCutOrigin, GetAlignH and
// GetAlignV until the preferences offer them.
qint32 JobOriginPreference(qint32 prefsValue, QLatin1StringView key)
{
    qint32 value = prefsValue;
    if (const DeviceRecord* device = GetCurrentDevice())
        device->GetSettingInt(key, value);
    return value;
}

// Stand-in for AppPrefs::SetAlignH and SetAlignV: the preference and the
// current device's setting of the same name.
void StoreJobOriginPreference(qint32 AppPrefs::*field, QLatin1StringView key, qint32 value)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->*field = value;
    if (DeviceRecord* device = GetCurrentDevice())
        device->SetSettingInt(key, value);
}
} // namespace

UIPrefsRecord::UIPrefsRecord()
{
    CopyFromPreferences();
}

UIPrefsRecord::UIPrefsRecord(const UIPrefsRecord& other)
{
    *this = other;
    Optimize_CutSelected = other.EffectiveCutSelected();
    Optimize_UseSelectedOrigin = other.EffectiveUseSelectedOrigin();
}

bool UIPrefsRecord::EffectiveCutSelected() const
{
    const AppPrefs* prefs = GetAppPrefs();
    return Optimize_CutSelected || (prefs && prefs->Optimize_CutSelected);
}

bool UIPrefsRecord::EffectiveUseSelectedOrigin() const
{
    const AppPrefs* prefs = GetAppPrefs();
    return Optimize_UseSelectedOrigin || (prefs && prefs->Optimize_UseSelectedOrigin);
}

bool UIPrefsRecord::operator==(const UIPrefsRecord& b) const
{
    return Optimize_CutSelected == b.EffectiveCutSelected() &&
           Optimize_UseSelectedOrigin == b.EffectiveUseSelectedOrigin() && CutOrigin == b.CutOrigin &&
           AlignH == b.AlignH && AlignV == b.AlignV && Optimize_ByLayer == b.Optimize_ByLayer &&
           Optimize_ByGroup == b.Optimize_ByGroup && Optimize_ByPriority == b.Optimize_ByPriority &&
           Optimize_WhichDirection == b.Optimize_WhichDirection &&
           Optimize_InnerToOuter == b.Optimize_InnerToOuter &&
           Optimize_ByDirection == b.Optimize_ByDirection &&
           Optimize_ReduceTravel == b.Optimize_ReduceTravel &&
           Optimize_HideBacklash == b.Optimize_HideBacklash &&
           Optimize_ReduceDirChanges == b.Optimize_ReduceDirChanges &&
           Optimize_ChooseCorners == b.Optimize_ChooseCorners &&
           Optimize_AllowReverse == b.Optimize_AllowReverse &&
           Optimize_RemoveOverlaps == b.Optimize_RemoveOverlaps &&
           Optimize_OptimalEntryPoint == b.Optimize_OptimalEntryPoint &&
           Optimize_OverlapDist == b.Optimize_OverlapDist;
}

void UIPrefsRecord::CopyFromPreferences()
{
    if (AppPrefs* prefs = GetAppPrefs())
    {
        CopyFromPreferences(*prefs);
        // Reading the job origin through the preferences keeps a value the
        // device held as the preference, so a later start without that
        // device still shows it.
        prefs->CutOrigin = CutOrigin;
        prefs->AlignH = AlignH;
        prefs->AlignV = AlignV;
        return;
    }
    const AppPrefs defaults;
    CopyFromPreferences(defaults);
}

void UIPrefsRecord::CopyFromPreferences(const AppPrefs& prefs)
{
    Optimize_ByLayer = prefs.Optimize_ByLayer;
    Optimize_ByGroup = prefs.Optimize_ByGroup;
    Optimize_ByPriority = prefs.Optimize_ByPriority;
    Optimize_WhichDirection = prefs.Optimize_WhichDirection;
    Optimize_InnerToOuter = prefs.Optimize_InnerToOuter;
    Optimize_ByDirection = prefs.Optimize_ByDirection;
    Optimize_ReduceTravel = prefs.Optimize_ReduceTravel;
    Optimize_HideBacklash = prefs.Optimize_HideBacklash;
    Optimize_ReduceDirChanges = prefs.Optimize_ReduceDirChanges;
    Optimize_ChooseCorners = prefs.Optimize_ChooseCorners;
    Optimize_AllowReverse = prefs.Optimize_AllowReverse;
    Optimize_RemoveOverlaps = prefs.Optimize_RemoveOverlaps;
    Optimize_OptimalEntryPoint = prefs.Optimize_OptimalEntryPoint;
    Optimize_OverlapDist = prefs.Optimize_OverlapDist;
    Optimize_CutSelected = prefs.Optimize_CutSelected;
    Optimize_UseSelectedOrigin = prefs.Optimize_UseSelectedOrigin;
    CutOrigin = JobOriginPreference(prefs.CutOrigin, QLatin1StringView("CutOrigin"));
    AlignH = JobOriginPreference(prefs.AlignH, QLatin1StringView("AlignH"));
    AlignV = JobOriginPreference(prefs.AlignV, QLatin1StringView("AlignV"));
}

void UIPrefsRecord::SetCutSelected(bool on)
{
    Optimize_CutSelected = on;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->Optimize_CutSelected = on;
}

void UIPrefsRecord::SetUseSelectionOrigin(bool on)
{
    Optimize_UseSelectedOrigin = on;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->Optimize_UseSelectedOrigin = on;
}

void UIPrefsRecord::SetCutOrigin(qint32 value)
{
    CutOrigin = value;
    StoreJobOriginPreference(&AppPrefs::CutOrigin, QLatin1StringView("CutOrigin"), value);
}

void UIPrefsRecord::SetAlignH(qint32 value)
{
    AlignH = value;
    StoreJobOriginPreference(&AppPrefs::AlignH, QLatin1StringView("AlignH"), value);
}

void UIPrefsRecord::SetAlignV(qint32 value)
{
    AlignV = value;
    StoreJobOriginPreference(&AppPrefs::AlignV, QLatin1StringView("AlignV"), value);
}
