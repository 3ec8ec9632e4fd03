// What the settings bundle import asks of the window: its tool-bar and
// panel values saved before the preferences are replaced, and the hot-key
// registry reloaded from an imported hot-keys file.

#include "app/window/MainWindow.h"

#include "app/shell/HotKeyManager.h"

void MainWindow::SaveWindowState()
{
    SaveWindowPrefs();
}

void MainWindow::RestoreDefaultShortcuts()
{
    HotKeyManager::RestoreDefaultShortcuts();
}

bool MainWindow::LoadHotkeysFile(const QString& path)
{
    return HotKeyManager::LoadHotkeysFile(path);
}
