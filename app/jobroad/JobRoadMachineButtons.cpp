// The Laser panel's machine buttons beside the job buttons and their menu
// and keyboard twins: homing, the user origin, the galvo focus light, the
// cylinder-correction switch and the jog keys. The machine-control service
// does the moving; these slots only choose what to ask it.

#include "app/jobroad/JobRoad.h"
#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"

#include <QCheckBox>
#include <QPushButton>

void JobRoad::on_pbHome_clicked()
{
    if (m_window.MachineControl())
        m_window.MachineControl()->HomeXY_clicked();
}

void JobRoad::on_pbHomeAlternate_clicked()
{
    on_pbHome_clicked();
}

void JobRoad::on_actionHome_Laser_triggered()
{
    // Galvo heads have nothing to home; their buttons stay hidden.
    Protocol* driver = GetCurrentProtocol();
    if (driver && !driver->IsGalvo())
        on_pbHome_clicked();
}

void JobRoad::on_pbGotoUserOrigin_clicked()
{
    if (m_window.MachineControl())
        m_window.MachineControl()->GoToUserOrigin();
}

void JobRoad::on_actionGo_to_User_Origin_triggered()
{
    // The button's own state: a panel tabbed away still offers the move.
    if (!ui.pbGotoUserOrigin->isHidden() && ui.pbGotoUserOrigin->isEnabled())
        on_pbGotoUserOrigin_clicked();
}

void JobRoad::on_pbFocus_clicked(bool on)
{
    // The auto-focus of gantry drivers is connected to the same button by
    // the machine control; this is the galvo focus light.
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !driver->IsGalvo())
        return;
    if (driver->SupportsFocusLight())
        driver->SetFocusLight(on);
}

void JobRoad::on_cbCylCorEnabled_stateChanged(int)
{
    // The mode refresh puts the driver's state into the box.
    if (m_window.UpdatingControls())
        return;
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    const bool on = ui.cbCylCorEnabled->isChecked();
    driver->SetCylinderCorrectionOn(on);
    if (on)
    {
        SetRotaryMode(2);
        // Rotary output went off with it: the rotary switch follows.
        RefreshRotaryState(true);
    }
    UpdateModeIndicators();
}

// One jog distance each, whatever modifier the hot key holds.
void JobRoad::on_actionJog_Laser_Left_triggered()
{
    if (m_window.MachineControl())
        m_window.MachineControl()->JogXY(-1.0f, 0.0f, false);
}

void JobRoad::on_actionJog_Laser_Right_triggered()
{
    if (m_window.MachineControl())
        m_window.MachineControl()->JogXY(1.0f, 0.0f, false);
}

void JobRoad::on_actionJog_Laser_Down_triggered()
{
    if (m_window.MachineControl())
        m_window.MachineControl()->JogXY(0.0f, -1.0f, false);
}

void JobRoad::on_actionJog_Laser_Up_triggered()
{
    if (m_window.MachineControl())
        m_window.MachineControl()->JogXY(0.0f, 1.0f, false);
}
