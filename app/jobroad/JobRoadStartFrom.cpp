// The "Start From" box: which start-from modes the current driver offers,
// the project's choice in it, and the colour that tells Absolute Coords from
// the modes that move with the head.

#include "app/jobroad/JobRoad.h"

#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/jobrun/OriginWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPalette>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <utility>

// The mode comes from the entry's data, not its row, because rows shift with the driver: behind
// Controller Setting, Current Position sits in row 1 but still carries 0. An empty box has no
// data, so toInt fails and the answer is 2, Absolute Coords.
int JobRoad::GetStartFromMode()
{
    bool ok = false;
    const int mode = ui.cbCutOrigin->currentData().toInt(&ok);
    return ok ? mode : 2;
}

void JobRoad::RefreshStartFromBox()
{
    Project* project = GetCurrentProject();
    if (!project)
        return;
    UIPrefsRecord& origin = project->uiPrefs;
    {
        // This is a reference to the flag the window shares. The former value is kept and put back
        // at the end, so a refresh called while the window is already filling its controls does
        // not end that state early.
        bool& updating = m_window.UpdatingControls();
        const bool wasUpdating = std::exchange(updating, true);
        QComboBox* box = ui.cbCutOrigin;
        {
            // clear() and addItem() would otherwise run the slot for passing selections; it is
            // called once by hand when the box is complete.
            const QSignalBlocker block(box);
            box->setEnabled(true);
            box->clear();
            if (Protocol* driver = GetCurrentProtocol())
            {
                const bool controllerSetting = driver->SupportsControllerOrigin();
                if (controllerSetting)
                {
                    // This replaces the project's stored mode. The loop below then finds no match
                    // among 0 to 2, so Controller Setting stays selected even for a driver that
                    // also offers the choice.
                    origin.CutOrigin = 3;
                    box->addItem(tr("Controller Setting"), 3);
                    box->setCurrentIndex(0);
                }
                if (!driver->SupportsStartFromChoice())
                {
                    if (!controllerSetting)
                    {
                        box->addItem(tr("Absolute Coords"), 2);
                        box->setCurrentIndex(box->count() - 1);
                        box->setEnabled(false);
                        origin.CutOrigin = 2;
                    }
                }
                else
                {
                    const QString texts[3] = {tr("Current Position"), tr("User Origin"),
                                              tr("Absolute Coords")};
                    for (int mode = 0; mode < 3; ++mode)
                    {
                        box->addItem(texts[mode], mode);
                        if (mode == origin.CutOrigin)
                            box->setCurrentIndex(box->count() - 1);
                    }
                }
            }
        }
        // The box's own minimum stays what it was when first shown (often
        // empty, before the device): the panel would cut its entry.
        box->setMinimumWidth(box->sizeHint().width());
        ui.owJobOrigin->setEnabled(origin.CutOrigin != 2);
        ui.owJobOrigin->SetOrigin(ALIGN_H(origin.AlignH), ALIGN_V(origin.AlignV));
        // Sees updatingControls and only recolours.
        on_cbCutOrigin_currentIndexChanged(box->currentIndex());
        updating = wasUpdating;
    }
    LaserEvent::Send(LaserEvent_Repaint);
}

void JobRoad::SetStartFromMode(int mode, bool ask)
{
    if (GetStartFromMode() == mode)
        return;
    Protocol* driver = GetCurrentProtocol();
    if (driver && !driver->SupportsStartFromChoice())
    {
        // The box is never changed: the controller decides. It can only be
        // asked to use absolute coordinates.
        if (mode != 2 || !ask || !driver->SupportsOriginModeQuery())
            return;
        // A failed read leads to the same message as a controller in another mode, because neither
        // confirms that it uses absolute coordinates.
        qint32 controllerMode = -1;
        if (!driver->ReadOriginMode(controllerMode) || controllerMode != 2)
            ShowInfoMessage(tr("Set Controller Origin Mode"),
                            tr("Using the menu on your controller, set the origin mode to 'Soft Origin' "
                               "before continuing"));
        return;
    }
    // The search goes by data, since a mode's row depends on the driver. With -1 the mode is not
    // offered and the selection stays as it is.
    const int index = ui.cbCutOrigin->findData(mode);
    if (index >= 0)
        ui.cbCutOrigin->setCurrentIndex(index);
    ui.owJobOrigin->setEnabled(mode != 2);
}

void JobRoad::on_cbCutOrigin_currentIndexChanged(int index)
{
    const int mode = GetStartFromMode();
    Project* project = GetCurrentProject();
    // The index is -1 when the box has no selection, and that must not overwrite the stored
    // choice; the colours below are still refreshed.
    if (project && index >= 0 && !m_window.UpdatingControls())
    {
        project->uiPrefs.SetCutOrigin(mode);
        if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->SaveJobOriginPrefsToProject)
            project->modified = true;
        LaserEvent::Send(LaserEvent_Repaint);
        ui.owJobOrigin->setEnabled(project->uiPrefs.CutOrigin != 2);
    }
    // Reddish for every mode but Absolute Coords, which reads greenish.
    QColor colour = Parent()->palette().color(QPalette::Text);
    // The tint starts from the parent's text colour, not the box's own, so repeated calls do not
    // add up. Black (0, 0, 0) becomes (0, 64, 0) for mode 2 and (64, 0, 0) otherwise; a channel at
    // 230 stops at 255.
    if (mode == 2)
        colour.setGreen(std::min(255, colour.green() + 64));
    else
        colour.setRed(std::min(255, colour.red() + 64));
    QPalette boxPalette = ui.cbCutOrigin->palette();
    boxPalette.setColor(QPalette::Text, colour);
    ui.cbCutOrigin->setPalette(boxPalette);
    // Absolute Coords only disables the selection-origin box and keeps its tick, whereas switching
    // off Cut Selected Graphics also unticks it and clears the project's flag.
    if (mode == 2)
        ui.cbSelectionOrigin->setEnabled(false);
    else if (ui.cbCutSelected->isChecked())
        ui.cbSelectionOrigin->setEnabled(true);
}

void JobRoad::JobOriginChanged(ALIGN_H horizontal, ALIGN_V vertical)
{
    Project* project = GetCurrentProject();
    // While the controls are being filled this does nothing, so showing a project's stored
    // alignment neither rewrites it nor marks the project modified.
    if (m_window.UpdatingControls() || !project)
        return;
    project->uiPrefs.SetAlignH(horizontal);
    project->uiPrefs.SetAlignV(vertical);
    if (const AppPrefs* prefs = GetAppPrefs(); prefs && prefs->SaveJobOriginPrefsToProject)
        project->modified = true;
    LaserEvent::Send(LaserEvent_Repaint);
    m_window.UpdateWindowTitle(false);
}
