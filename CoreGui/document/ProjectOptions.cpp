/*
 * Fills a document's optimisation and job-origin options from the application preferences and
 * passes later changes back to them. Construction and CopyFromPreferences carry values from the
 * preferences into the record; the setters store a value in the record first and then in the
 * preferences, if they exist. The two selection flags also have an effective value, the record's
 * flag or-ed with the preference, on which the copy constructor and the comparison rely.
 */
#include "CoreGui/document/ProjectOptions.h"

#include "CoreGui/settings/AppPrefs.h"

UIPrefsRecord::UIPrefsRecord()
{
    CopyFromPreferences();
}

UIPrefsRecord::UIPrefsRecord(const UIPrefsRecord& other)
{
    *this = other;
    // The assignment above copies the flags as stored, so these two lines must come after it. With
    // the source's flag off and the preference on, the copy stores true, and stays on if the
    // preference is later switched off.
    Optimize_CutSelected = other.EffectiveCutSelected();
    Optimize_UseSelectedOrigin = other.EffectiveUseSelectedOrigin();
}

bool UIPrefsRecord::EffectiveCutSelected() const
{
    // Without preferences the record's own flag decides alone.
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
    // The order of the operands matters. With a source flag stored off and the preference on, a
    // copy holds true: copy == source is true, but source == copy compares false with true and
    // fails.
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
        return;
    }
    // The overload takes a non-const reference, so the defaults need a named object; it only has
    // to live until the values are copied.
    AppPrefs defaults;
    CopyFromPreferences(defaults);
}

void UIPrefsRecord::CopyFromPreferences(AppPrefs& prefs)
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
    // These three are read through getters, unlike the plain fields above, because a value held by
    // the current device takes precedence.
    CutOrigin = prefs.GetCutOrigin();
    AlignH = prefs.GetAlignH();
    AlignV = prefs.GetAlignV();
}

void UIPrefsRecord::SetCutSelected(bool on)
{
    // Both places must change: if only the record were switched off, EffectiveCutSelected would
    // still return true through the preference.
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
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SetCutOrigin(value);
}

void UIPrefsRecord::SetAlignH(qint32 value)
{
    AlignH = value;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SetAlignH(value);
}

void UIPrefsRecord::SetAlignV(qint32 value)
{
    AlignV = value;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SetAlignV(value);
}
