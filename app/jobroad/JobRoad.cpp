// The job road's construction, its registration as the libraries' job-road,
// rotary and print-and-cut hooks, and the small hooks the window's controls
// answer.

#include "app/jobroad/JobRoad.h"

#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/shapeops/text/VariableTextWidget.h"

#include <QDoubleSpinBox>

#include <cmath>
#include <utility>

JobRoad::JobRoad(const JobRoadWidgets& widgets, JobRoadWindow& window, QObject* parent)
    : QObject(parent), ui(widgets), m_window(window)
{
    connect(ui.owJobOrigin, &OriginWidget::originChanged, this, &JobRoad::JobOriginChanged);
    // The initialiser list has already set ui and m_window, so a hook called as soon as it is
    // registered finds them ready.
    SetJobRoadHooks(this);
    SetRotaryHooks(this);
    SetPrintAndCutHooks(this);
}

JobRoad::~JobRoad()
{
    // Each hook is withdrawn only while it still points here: if a second road has registered
    // since, destroying the first leaves the second's hooks in place.
    if (GetJobRoadHooks() == this)
        SetJobRoadHooks(nullptr);
    if (GetRotaryHooks() == this)
        SetRotaryHooks(nullptr);
    if (GetPrintAndCutHooks() == this)
        SetPrintAndCutHooks(nullptr);
}

QWidget* JobRoad::Parent()
{
    return m_window.Widget();
}

void JobRoad::FrameAction()
{
    on_pbFrame_clicked();
}

void JobRoad::StartAction()
{
    on_pbStart_clicked();
}

void JobRoad::StopAction()
{
    on_pbStop_clicked();
}

// --- per-pass fill rotation ---

bool JobRoad::AnyOutputLayerHasStepValue()
{
    // A layer with refCount 0 or with its output off is passed over even if it has a step.
    for (CutSetting* s : CopyCutSettingList(false))
        if (s->refCount > 0 && s->doOutput && s->HasAutoRotateStep())
            return true;
    return false;
}

// Must not stop at the first hit, as each used output layer has to be advanced. AdvanceAutoRotate
// stands last in the condition so that the other layers are left unchanged.
bool JobRoad::AdvanceLayerStepValues()
{
    bool any = false;
    for (CutSetting* s : CopyCutSettingList(false))
        if (s->refCount > 0 && s->doOutput && s->AdvanceAutoRotate())
            any = true;
    return any;
}

// --- variable text ---

bool JobRoad::AdvanceVariableText()
{
    const Project* project = GetCurrentProject();
    // Also the return value: it is true for a project with variable text even when AutoAdvance is
    // off and nothing was advanced.
    const bool uses = project && project->UsesVariableText();
    VariableTextSettings& settings = GetVariableTextSettings();
    if (uses && settings.AutoAdvance)
    {
        settings.Advance();
        if (VariableTextWidget* dock = m_window.VariableTextDock())
            dock->UpdateFromState();
    }
    return uses;
}

// --- the height boxes ---

float JobRoad::SupportHeight()
{
    // The box shows millimetres times lengthFactor: with a factor of 0.5, 10 mm is shown as 5, and
    // 5 / 0.5 reads back as 10.
    return float(ui.sbSupportHeight->value()) / GetAppGlobals().units.lengthFactor;
}

void JobRoad::SetSupportHeight(float mm)
{
    ui.sbSupportHeight->setValue(double(mm * GetAppGlobals().units.lengthFactor));
}

void JobRoad::UpdateHeightBoxes()
{
    // Showing stored values is no edit of them.
    bool& updating = m_window.UpdatingControls();
    // The old value is put back at the end, not simply cleared, so a call made during another
    // update leaves that one's flag set.
    const bool wasUpdating = std::exchange(updating, true);
    const float factor = GetAppGlobals().units.lengthFactor;
    auto show = [factor](QDoubleSpinBox* box, float millimetres)
    {
        const double shown = double(millimetres) * double(factor);
        // A difference of up to 0.0001 in shown units counts as equal, and the box is then not
        // written.
        if (std::abs(box->value() - shown) > 0.0001)
            box->setValue(shown);
    };
    AppPrefs* prefs = GetAppPrefs();
    show(ui.sbSupportHeight, prefs ? prefs->GetSupportHeight() : 0.0f);
    const Project* project = GetCurrentProject();
    show(ui.sbMaterialHeight, project ? project->materialHeight : 0.0f);
    updating = wasUpdating;
}
