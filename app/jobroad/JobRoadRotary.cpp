// The window's rotary operations: the set-up action, the output mirroring
// for a rotary, continuous framing and the galvo rotary runner's opening.

#include "app/jobroad/JobRoad.h"
#include "app/jobroad/JobRoadWindow.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/framing/FrameContinuous.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog.h"
#include "dialogs/jobrun/rotary/RotarySetupDialog_Galvo.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>

namespace
{
// Sets the window's flag for as long as it lives, then puts back the value
// it found.
class TriggerGuard
{
public:
    // Guards may nest: an inner one finds the flag already true and puts true back, and only the
    // outermost restores false.
    explicit TriggerGuard(JobRoad& window)
        : m_window(window), m_previous(window.SetIgnoreExternalTriggers(true))
    {
    }
    ~TriggerGuard() { m_window.SetIgnoreExternalTriggers(m_previous); }
    // A copy would restore the flag a second time, possibly while the original is still meant to
    // hold it.
    TriggerGuard(const TriggerGuard&) = delete;
    TriggerGuard& operator=(const TriggerGuard&) = delete;

private:
    JobRoad& m_window;
    bool m_previous;
};
} // namespace

bool JobRoad::SetIgnoreExternalTriggers(bool ignore)
{
    // Swaps in the new value and hands back the old one, which is what lets TriggerGuard restore
    // it.
    const bool previous = m_window.IgnoreExternalTriggers();
    m_window.IgnoreExternalTriggers() = ignore;
    return previous;
}

void JobRoad::on_actionRotary_Setup_triggered()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
    {
        ShowWarningMessage(tr("No device configured"),
                           tr("You have not selected a device from the devices list"), false, false,
                           Parent());
        return;
    }
    if (driver->IsGalvo())
    {
        RotarySetupDialog_Galvo dialog(Parent());
        dialog.device = GetCurrentDevice();
        dialog.protocol = driver;
        dialog.exec();
    }
    else
    {
        RotarySetupDialog dialog(Parent());
        dialog.device = GetCurrentDevice();
        dialog.protocol = driver;
        dialog.exec();
    }
    // The dialog's result is not looked at: the state is read again however it was closed, and the
    // mirror is applied before the indicators are redrawn.
    RefreshRotaryState(true);
    UpdateModeIndicators();
}

void JobRoad::RefreshRotaryState(bool applyMirror)
{
    Protocol* driver = GetCurrentProtocol();
    // Without rotary support a mirror left on by another device is removed, but only when the
    // caller asked for the mirror to be applied.
    if (!driver || !driver->SupportsRotarySetup())
    {
        if (applyMirror)
            SetRotaryMirror(false);
        return;
    }
    bool enabled = false;
    driver->IsRotaryEnabled(enabled);
    bool mirror = false;
    if (const DeviceRecord* device = GetCurrentDevice())
        device->GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror);
    if (ui.cbRotaryEnabled)
    {
        // Without the blocker, setChecked would emit the box's signals as if the user had clicked
        // it.
        const QSignalBlocker quiet(ui.cbRotaryEnabled);
        ui.cbRotaryEnabled->setChecked(enabled);
    }
    // The stored mirror setting counts only while the rotary is enabled.
    if (applyMirror)
        SetRotaryMirror(enabled && mirror);
}

void JobRoad::RunRotaryRunner(CutBuilder* plan, const QList<Shape*>& shapes)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !plan)
        return;
    // Held until the method returns, so external triggers are ignored for the whole time the
    // runner is open.
    const TriggerGuard quiet(*this);
    RotaryRunner_Galvo runner(Parent());
    runner.protocol = driver;
    runner.device = GetCurrentDevice();
    runner.plan = plan;
    runner.outputShapes = shapes;
    // The runner gets the transform as it stands now, whether from print and cut, the mirror or
    // neither.
    runner.outputTransform = XForm(outputTransform);
    runner.exec();
}
