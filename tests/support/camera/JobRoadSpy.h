/*
 * Stands in for the application window by registering one object behind four global hook
 * interfaces, so code that goes through those hooks reaches this object instead. Document calls
 * really create, replace and drop the owned project and keep the global current project in step.
 * Setters store plain values that the getters hand back. Action calls run nothing: each goes
 * through Record, which appends a snapshot of the state at that moment, and the calls with
 * arguments then fill in the entry just appended.
 */
#pragma once

// The main window as the camera wizards drive it: the current document
// (closed, replaced, made anew), the Cut Selected box, the start-from mode,
// the support height, and a record of every Frame, Start and Stop with the
// preferences and document options in force at that moment.

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <utility>

struct JobRoadCall
{
    QString what; // "frame", "start", "stop", "job" or "frame with"
    // The display, optimisation and job preferences by name.
    QVariantMap prefs;
    // Stays default-constructed, and the material height stays 0, when no project is current at
    // the time of the call.
    UIPrefsRecord options;
    float materialHeight = 0.0f;
    bool cutSelected = false;
    int startFrom = 0;
    float supportHeight = 0.0f;
    // "job" and "frame with" calls: what the tool handed over.
    int action = 0;
    // Bare pointers, not owned: they stay usable only while the document that holds the shapes
    // lives.
    QList<Shape*> shapes;
    Rect2 bounds;
    Rect2 frameRect;
    bool hadBuilder = false;
    QWidget* previewParent = nullptr;
};

class JobRoadSpy : public MainWindowHooks, public DocumentHooks, public JobRoadHooks, public RotaryHooks
{
public:
    JobRoadSpy()
    {
        // Counts like any other new document, so newProjects is already 1 once the spy is built.
        NewProject();
        SetMainWindowHooks(this);
        SetDocumentHooks(this);
        SetJobRoadHooks(this);
        SetRotaryHooks(this);
    }
    ~JobRoadSpy() override
    {
        // Each hook is cleared only if it still points here, so a spy registered later keeps its
        // own registration.
        if (GetDocumentHooks() == this)
            SetDocumentHooks(nullptr);
        if (GetMainWindowHooks() == this)
            SetMainWindowHooks(nullptr);
        if (GetJobRoadHooks() == this)
            SetJobRoadHooks(nullptr);
        if (GetRotaryHooks() == this)
            SetRotaryHooks(nullptr);
        // Runs before the members are destroyed, so the global pointer is cleared while the
        // project still exists.
        SetCurrentProject(nullptr);
    }

    QWidget* WindowWidget() override { return &widget; }

    bool CloseDocument(bool prompt) override
    {
        // Logged before the outcome is known, so a cancelled close is listed too. With a modified
        // project, prompt true and answerSavePrompt false, closes gains true, savePrompts stays
        // unchanged and the document remains current.
        closes.append(prompt);
        if (prompt && project && project->modified && !answerSavePrompt)
            return false;
        if (prompt && project && project->modified)
            ++savePrompts;
        SetCurrentProject(nullptr);
        project.reset();
        return true;
    }
    bool MakeProjectCurrent(Project* p) override
    {
        // The spy takes ownership of p, and the project it held before is destroyed.
        project.reset(p);
        SetCurrentProject(p);
        return true;
    }
    void NewProject() override
    {
        ++newProjects;
        project = std::make_unique<Project>();
        SetCurrentProject(project.get());
    }
    bool SetCutSelectedGraphics(bool on) override
    {
        // Returns the previous state, which lets a caller put it back afterwards.
        const bool old = cutSelected;
        cutSelected = on;
        return old;
    }
    int GetStartFromMode() override { return startFrom; }
    void SetStartFromMode(int mode, bool) override { startFrom = mode; }
    float SupportHeight() override { return supportHeight; }
    void SetSupportHeight(float mm) override { supportHeight = mm; }
    void FrameAction() override { Record(QStringLiteral("frame")); }
    void StartAction() override { Record(QStringLiteral("start")); }
    void StopAction() override { Record(QStringLiteral("stop")); }
    void SetLaserPosition(float x, float y) override { positions.append(QPointF(x, y)); }
    void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action,
                               CutBuilder* builder, QWidget* previewParent) override
    {
        Record(QStringLiteral("job"));
        // The reference is valid only until the next append to calls.
        JobRoadCall& call = calls.last();
        call.shapes = shapes;
        call.bounds = bounds;
        call.action = int(action);
        call.hadBuilder = builder != nullptr;
        call.previewParent = previewParent;
    }
    void FrameWithOptions(const Rect2& originRect, const Rect2& frameRect, float, bool) override
    {
        Record(QStringLiteral("frame with"));
        // The origin rectangle lands in bounds; the two unnamed arguments are not kept.
        calls.last().bounds = originRect;
        calls.last().frameRect = frameRect;
    }
    // As the window: the preference itself.
    bool SetCutOptimizationEnabled(bool on) override
    {
        AppPrefs* prefs = GetAppPrefs();
        if (prefs == nullptr)
            return false;
        // Changes the real preference and returns its old value, so a later Record sees the new
        // one.
        return std::exchange(prefs->Optimize_OptimizeCuts, on);
    }
    void UpdateHeightBoxes() override { ++heightBoxUpdates; }

    void Record(const QString& what)
    {
        JobRoadCall call;
        call.what = what;
        if (const AppPrefs* prefs = GetAppPrefs())
        {
// Expanded once for each field of the three lists below; values are copied under the field's own
// name, so later preference changes leave earlier entries alone.
#define KW_SPY_KEEP_PREF(type, name, fallback)                                                               \
    call.prefs.insert(QStringLiteral(#name), QVariant::fromValue(prefs->name));
            KW_PREFS_DISPLAY_FIELDS(KW_SPY_KEEP_PREF)
            KW_PREFS_OPTIMIZE_FIELDS(KW_SPY_KEEP_PREF)
            KW_PREFS_JOB_FIELDS(KW_SPY_KEEP_PREF)
#undef KW_SPY_KEEP_PREF
        }
        // Reads the global current project, not the owned one.
        if (Project* p = GetCurrentProject())
        {
            call.options = p->uiPrefs;
            call.materialHeight = p->materialHeight;
        }
        call.cutSelected = cutSelected;
        call.startFrom = startFrom;
        call.supportHeight = supportHeight;
        calls.append(call);
    }

    QWidget widget;
    std::unique_ptr<Project> project;
    // A modified document's save prompt: true saves (or discards) and
    // closes, false is the user's Cancel.
    bool answerSavePrompt = true;
    // Counts only prompts that let the close go ahead.
    int savePrompts = 0;
    int newProjects = 0;
    QList<bool> closes;
    bool cutSelected = true;
    int startFrom = 0;
    float supportHeight = 7.0f;
    QList<QPointF> positions;
    QList<JobRoadCall> calls;
    int heightBoxUpdates = 0;
};
