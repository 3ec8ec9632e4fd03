/*
 * Changes settings for one job run and puts them back afterwards. Each setter pushes an undo
 * closure holding the old value onto one stack, which Restore() empties from the top. The closures
 * look up their hooks or project again when they run, so a target that has gone by then is
 * skipped. RunTestPattern builds its job while such a scope is alive.
 */
#include "camera/wizards/JobRunScope.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"

UIPrefsRecord* JobRunScope::CurrentOptions()
{
    Project* project = GetCurrentProject();
    // The first call that finds a project binds the scope to it; later calls return null for a
    // different one.
    if (m_project == nullptr)
        m_project = project;
    // A document replaced meanwhile is not the one whose values were kept.
    if (project == nullptr || project != m_project)
        return nullptr;
    return &project->uiPrefs;
}

void JobRunScope::SetMaterialHeight(float mm)
{
    if (CurrentOptions() == nullptr)
        return;
    const float old = m_project->materialHeight;
    // Capturing this is possible because the scope can't be copied and its destructor runs the
    // closures while the members still exist.
    m_restore.push_back(
        [this, old]()
        {
            if (CurrentOptions() != nullptr)
                m_project->materialHeight = old;
        });
    m_project->materialHeight = mm;
}

void JobRunScope::SetCutSelected(bool on)
{
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    // The setter hands back the previous state, so no separate read is needed before the change.
    const bool old = hooks->SetCutSelectedGraphics(on);
    m_restore.push_back(
        [old]()
        {
            if (JobRoadHooks* h = GetJobRoadHooks())
                h->SetCutSelectedGraphics(old);
        });
}

void JobRunScope::SetCutOptimization(bool on)
{
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    const bool old = hooks->SetCutOptimizationEnabled(on);
    m_restore.push_back(
        [old]()
        {
            if (JobRoadHooks* h = GetJobRoadHooks())
                h->SetCutOptimizationEnabled(old);
        });
}

void JobRunScope::SetStartFromMode(int mode)
{
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    const int old = hooks->GetStartFromMode();
    m_restore.push_back(
        [old]()
        {
            if (JobRoadHooks* h = GetJobRoadHooks())
                h->SetStartFromMode(old, false);
        });
    hooks->SetStartFromMode(mode, false);
}

void JobRunScope::SetSupportHeight(float mm)
{
    RotaryHooks* hooks = GetRotaryHooks();
    if (hooks == nullptr)
        return;
    const float old = hooks->SupportHeight();
    m_restore.push_back(
        [old]()
        {
            if (RotaryHooks* h = GetRotaryHooks())
                h->SetSupportHeight(old);
        });
    hooks->SetSupportHeight(mm);
}

void JobRunScope::Restore()
{
    while (!m_restore.empty())
    {
        // Taken off the stack before it runs, so an entry can't run twice. Newest first matters
        // for repeated changes: height 0 set to 3, then 5, is undone to 3, then 0.
        std::function<void()> undo = std::move(m_restore.back());
        m_restore.pop_back();
        undo();
    }
}

void RunTestPattern(const QList<Shape*>& shapes, const Rect2& bounds, JobAction action, bool patternOnly)
{
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (hooks == nullptr)
        return;
    // Must stay alive across the build call below; the old values return when this function exits.
    JobRunScope scope;
    scope.SetPref(&AppPrefs::Optimize_OptimizeCuts, false);
    scope.SetPref(&AppPrefs::ShowLaserPosition, false);
    scope.SetPref(&AppPrefs::SimpleMode, false);
    if (patternOnly)
    {
        scope.SetCutSelected(false);
        scope.SetCutOptimization(false);
    }
    hooks->BuildJobWithStartFrom(shapes, bounds, action, nullptr, nullptr);
}

void FrameTestPattern(const Rect2& bounds)
{
    if (JobRoadHooks* hooks = GetJobRoadHooks())
        hooks->FrameWithOptions(bounds, bounds, 0.0f, false);
}
