#pragma once

#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QList>

#include <functional>
#include <vector>

class Project;
class Shape;
struct Rect2;

// Settings a wizard changes for one run of the job road (frame, start, a
// test pattern): each setter records the value it replaces, and every
// recorded value comes back when the scope ends, whichever way the run
// left. Restores run newest first. GUI thread.
class JobRunScope
{
public:
    JobRunScope() = default;
    ~JobRunScope() { Restore(); }
    JobRunScope(const JobRunScope&) = delete;
    JobRunScope& operator=(const JobRunScope&) = delete;

    // A preference; nothing without preferences.
    template <typename T>
    void SetPref(T AppPrefs::*field, T value)
    {
        AppPrefs* prefs = GetAppPrefs();
        if (prefs == nullptr)
            return;
        const T old = prefs->*field;
        m_restore.push_back([field, old]() {
            if (AppPrefs* p = GetAppPrefs())
                p->*field = old;
        });
        prefs->*field = value;
    }
    // One of the current document's optimisation options; nothing without
    // a document.
    template <typename T>
    void SetOption(T UIPrefsRecord::*field, T value)
    {
        UIPrefsRecord* options = CurrentOptions();
        if (options == nullptr)
            return;
        const T old = options->*field;
        m_restore.push_back([this, field, old]() {
            if (UIPrefsRecord* o = CurrentOptions())
                o->*field = old;
        });
        options->*field = value;
    }
    void SetMaterialHeight(float mm);
    // Through the window; nothing without one.
    void SetCutSelected(bool on);
    // The window's cut optimisation switch.
    void SetCutOptimization(bool on);
    void SetStartFromMode(int mode);
    void SetSupportHeight(float mm);

    // Puts every recorded value back now (the destructor then does nothing).
    void Restore();

private:
    // The document the scope began with; null when it is no longer current.
    UIPrefsRecord* CurrentOptions();

    Project* m_project = nullptr;
    std::vector<std::function<void()>> m_restore;
};

// A test pattern's Run, Send and Save: its shapes and bounds down the
// window's job road with cut optimisation, the laser position and Beginner
// Mode off for the run; `patternOnly` also turns the window's cut-selected
// and cut optimisation switches off. Nothing without a window.
void RunTestPattern(const QList<Shape*>& shapes, const Rect2& bounds, JobAction action, bool patternOnly);
// A test pattern's Frame: its bounds framed as the window frames a job.
void FrameTestPattern(const Rect2& bounds);
