// The material library panel follows the device and is saved before the
// window closes.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"

// Loads, swaps and guards the cut library shown in the window's panel; without a panel the steps
// do nothing, and closing is allowed. At start the current device's library path wins over the one
// in the preferences, and with both empty nothing is loaded. BeginLibraryDeviceSwitch and
// EndLibraryDeviceSwitch bracket a switch through two flags kept on the panel itself.
void DocumentController::LoadStartLibrary()
{
    CutLibraryWidget* cutLibrary = window.MaterialLibraryPanel();
    if (!cutLibrary)
        return;
    DeviceRecord* device = GetCurrentDevice();
    AppPrefs* prefs = GetAppPrefs();
    cutLibrary->UpdateLibraryChoices();
    if (device && !device->lastDevLibraryPath.isEmpty())
        cutLibrary->LoadLibrary(device->lastDevLibraryPath);
    else if (prefs && !prefs->LastLibraryPath.isEmpty())
        cutLibrary->LoadLibrary(prefs->LastLibraryPath);
}

void DocumentController::BeginLibraryDeviceSwitch()
{
    CutLibraryWidget* cutLibrary = window.MaterialLibraryPanel();
    if (!cutLibrary)
        return;
    // Only the first call of a switch clears the mark: a repeated one keeps a failure that was
    // already reported.
    if (!cutLibrary->deviceSwitchActive)
        cutLibrary->loadFailureReported = false;
    cutLibrary->deviceSwitchActive = true;
}

void DocumentController::FollowDeviceLibrary(DeviceRecord* device)
{
    CutLibraryWidget* cutLibrary = window.MaterialLibraryPanel();
    if (!cutLibrary || !device)
        return;
    cutLibrary->UpdateLibraryChoices();
    // The path is read before an unload clears the device's link.
    const QString path = device->lastDevLibraryPath;
    // A device without a library path drops the previous device's library instead of keeping it.
    if (path.isEmpty())
        cutLibrary->UnloadLibrary(false);
    else
        cutLibrary->LoadLibrary(path);
}

void DocumentController::EndLibraryDeviceSwitch()
{
    CutLibraryWidget* cutLibrary = window.MaterialLibraryPanel();
    if (!cutLibrary)
        return;
    cutLibrary->deviceSwitchActive = false;
    cutLibrary->loadFailureReported = false;
}

bool DocumentController::ConfirmLibraryClose()
{
    CutLibraryWidget* cutLibrary = window.MaterialLibraryPanel();
    if (!cutLibrary || !CutLibrary::Current().modified)
        return true;
    const int answer = ShowWarningChoice(
        tr("Save Library?"),
        tr("Your cut settings library has been modified\n\nWould you like to save before closing?"),
        tr("&Save"), tr("&Discard"), tr("&Cancel"), 0, window.Widget());
    // The answer is the button's position: 0 saves, 1 discards, and whatever else counts as Cancel
    // and returns false.
    if (answer == 1)
        return true;
    if (answer != 0)
        return false;
    // The save's own result decides, so a false from it reads like Cancel to the caller.
    return cutLibrary->SaveLibrary(false);
}
