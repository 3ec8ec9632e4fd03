#pragma once

#include <QtGlobal>

struct AppPrefs;

// The document's optimisation and job-origin options. Each field carries the
// name of its key in the project file and in the preferences.
struct UIPrefsRecord
{
    // Built from the current preferences (their defaults while none exist).
    UIPrefsRecord();
    // A copy takes the two selection flags as effective values: on when the
    // source's flag or the preference of the same name is on.
    UIPrefsRecord(const UIPrefsRecord& other);
    // Assignment copies every field as stored.
    UIPrefsRecord& operator=(const UIPrefsRecord& other) = default;

    qint32 Optimize_ByLayer = 0;
    qint32 Optimize_ByGroup = 0;
    qint32 Optimize_ByPriority = 0;
    qint32 Optimize_WhichDirection = 0;
    bool Optimize_InnerToOuter = false;
    bool Optimize_ByDirection = false;
    bool Optimize_ReduceTravel = false;
    bool Optimize_HideBacklash = false;
    bool Optimize_ReduceDirChanges = false;
    bool Optimize_ChooseCorners = false;
    bool Optimize_AllowReverse = false;
    bool Optimize_RemoveOverlaps = false;
    bool Optimize_OptimalEntryPoint = false;
    float Optimize_OverlapDist = 0.0f;
    bool Optimize_CutSelected = false;
    bool Optimize_UseSelectedOrigin = false;
    qint32 CutOrigin = 0; // job start mode
    qint32 AlignH = 0;    // job anchor, 0..2
    qint32 AlignV = 0;

    // Copies every field from the preferences (their defaults while none
    // exist); the current device's "CutOrigin", "AlignH" and "AlignV" win
    // and are stored as the preferences' values.
    void CopyFromPreferences();
    void CopyFromPreferences(AppPrefs& prefs);

    // These store the value here and in the preferences as well.
    void SetCutSelected(bool on);
    void SetUseSelectionOrigin(bool on);
    void SetCutOrigin(qint32 value);
    void SetAlignH(qint32 value);
    void SetAlignV(qint32 value);

    qint32 GetStartFromMode() const { return CutOrigin; }
    qint32 GetAlignH() const { return AlignH; }
    qint32 GetAlignV() const { return AlignV; }

    bool EffectiveCutSelected() const;
    bool EffectiveUseSelectedOrigin() const;

    // One-sided in the selection flags: this record's as stored against the
    // other's effective values, so a copy equals its source (copy on the
    // left) while nothing changed.
    bool operator==(const UIPrefsRecord& other) const;
};

// The document's feeder options.
struct AutoFeedPrefs
{
    enum DistanceType : qint32
    {
        JOB_HEIGHT = 0,
        Y_LENGTH = 1,
        MANUAL = 2,
    };

    bool Feeder_Enable = false;
    bool Feeder_FeedFirst = false;
    bool Feeder_FeedPause = false;
    bool Feeder_FeedDelay = false;
    qint32 Feeder_DistanceType = JOB_HEIGHT;
    float Feeder_ManualDistance = 0.0f;
    float Feeder_DistanceAdjust = 0.0f;
    qint32 Feeder_RepeatCount = 1;

    // Floats compare as floats (0 equals -0, a NaN equals nothing): the
    // writer leaves out a record equal to the default one.
    bool operator==(const AutoFeedPrefs&) const = default;
};
