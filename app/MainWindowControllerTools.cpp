#include "app/MainWindow.h"

#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "app/BackupBrowser.h"
#include "dialogs/MachineSettings.h"
#include "formats/ShxFolderScan.h"

// --- controller tools and preferences ---

void MainWindow::ReloadSHXFonts()
{
    const AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    if (ReloadShxFonts(prefs->SHXPath) == ShxReload::Missing)
        ShowWarningMessage(tr("SHX Fonts"), tr("The SHX font folder does not exist:\n%1").arg(prefs->SHXPath));
}

// The controller settings editor's Load from Backup runs the shell's
// backup browser over the device's backups.
void RegisterMachineBackupChooser()
{
    SetMachineBackupChooser(
        [](const QString& guid, QWidget* parent) -> QString
        {
            MachineBackupHandler handler(guid);
            BackupBrowser browser(&handler, parent);
            if (browser.exec() != QDialog::Accepted)
                return QString();
            return browser.SelectedPath();
        });
}
