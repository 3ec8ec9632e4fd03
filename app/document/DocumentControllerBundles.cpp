// What the settings bundle import asks of the window: its tool-bar and
// panel values saved before the preferences are replaced, and the hot-key
// registry reloaded from an imported hot-keys file.

#include "app/document/DocumentController.h"
#include "app/document/DocumentControllerWindow.h"

#include "app/shell/HotKeyManager.h"

void DocumentController::SaveWindowState()
{
    window.SaveWindowPrefs();
}

void DocumentController::RestoreDefaultShortcuts()
{
    HotKeyManager::RestoreDefaultShortcuts();
}

bool DocumentController::LoadHotkeysFile(const QString& path)
{
    return HotKeyManager::LoadHotkeysFile(path);
}
