// The Laser panel's output switches: Cut Selected Graphics and the
// selection as the origin, the rotary switch, and Save to File from the menu.

#include "app/jobroad/JobRoad.h"

#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCheckBox>

void JobRoad::on_cbCutSelected_clicked(bool checked)
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    project->uiPrefs.SetCutSelected(checked);
    if (checked && GetStartFromMode() != 2)
        ui.cbSelectionOrigin->setEnabled(true);
    else
    {
        ui.cbSelectionOrigin->setEnabled(false);
        ui.cbSelectionOrigin->setChecked(false);
        project->uiPrefs.SetUseSelectionOrigin(false);
    }
    if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->SaveSelectionPrefsToProject)
        project->modified = true;
    LaserEvent::Send(LaserEvent_Repaint);
}

void JobRoad::on_cbSelectionOrigin_clicked(bool checked)
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    project->uiPrefs.SetUseSelectionOrigin(checked);
    if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->SaveSelectionPrefsToProject)
        project->modified = true;
    LaserEvent::Send(LaserEvent_Repaint);
}

void JobRoad::on_cbRotaryEnabled_stateChanged(int arg1)
{
    if (updatingRotaryBox)
        return;
    // The run nested in the box change below may not turn the box back
    // again: a driver refusing both states would flip it for ever.
    static int depth = 0;
    struct Depth
    {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } nesting;
    bool wanted = arg1 != 0;
    bool mirrorSetting = false;
    if (DeviceRecord* device = GetCurrentDevice())
        device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirrorSetting);
    if (Protocol* driver = GetCurrentProtocol())
    {
        if (driver->SetRotaryEnabled(wanted))
            m_window.QueueMessage(tr("Rotary setting update successful"), 0);
        else
        {
            m_window.QueueMessage(tr("Rotary setting update failed"), 0);
            if (depth == 1)
                wanted = !wanted;
        }
    }
    // Changing the box runs this slot again, nested, for the new state.
    ui.cbRotaryEnabled->setChecked(wanted);
    SetRotaryMirror(wanted && mirrorSetting);
    UpdateModeIndicators();
}

void JobRoad::on_actionSave_cut_file_triggered()
{
    OutputJob(JobAction::SaveFile);
}
