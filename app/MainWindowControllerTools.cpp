#include "app/MainWindow.h"

#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "app/BackupBrowser.h"
#include "dialogs/MachineSettings.h"

// --- controller tools and preferences ---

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
