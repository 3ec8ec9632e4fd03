/*
 * Carries out the menu commands for preferences files and hot keys. Import and backup loading both
 * end in ApplyPrefsFile, which hands a bundle to its dialog and otherwise saves the current state,
 * restores the chosen file and lets the window follow it. Export also saves the window's values
 * first, through SaveWindowValues. Dialogs and the window's state are reached through
 * PrefsCommandsWindow.
 */
#include "app/shell/PrefsCommands.h"

#include "app/shell/BackupBrowser.h"
#include "app/shell/HotKeyEditor.h"
#include "app/shell/HotKeyManager.h"
#include "app/shell/PrefsCommandsWindow.h"
#include "app/shell/PrefsTransfer.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/PrefsBackups.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/kit/DialogRunner.h"
#include "widgets/FileDialog.h"

#include <QDesktopServices>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMainWindow>
#include <QUrl>

namespace
{
// Goes by the end of the name alone, in any letter case, so "Shop.KWZIP" counts; the file is not
// opened.
bool IsBundlePath(const QString& path)
{
    return path.endsWith(QLatin1String("kwzip"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String("kwvendor"), Qt::CaseInsensitive);
}

// A preferences file is one JSON object.
bool IsPreferencesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file fails to parse, and a top-level array parses but is no object; both are
    // refused, as is a file that cannot be opened.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError && document.isObject();
}
} // namespace

PrefsCommands::PrefsCommands(PrefsCommandsWindow& window, QObject* parent) : QObject(parent), window(window)
{
    setObjectName(QStringLiteral("PrefsCommands"));
}

PrefsCommands::~PrefsCommands() = default;

void PrefsCommands::SaveWindowValues()
{
    // The window's values must be in the preferences before these are written, or the file would
    // miss the latest changes.
    window.StoreWindowValues();
    SavePreferencesWithBackup();
}

void PrefsCommands::ApplyPrefsFile(const QString& path)
{
    if (IsBundlePath(path))
    {
        BundleImportDialog::ExecImport(path, window.Widget(), false);
        return;
    }
    // Only a preferences file may stand in for "prefs.ini"; anything else
    // leaves it untouched.
    if (!path.isEmpty() && !IsPreferencesFile(path))
    {
        ShowCriticalMessage(
            tr("Import Preferences"),
            tr("'%1' is not a preferences file. Your preferences were not changed.").arg(path), false, false,
            window.Widget());
        return;
    }
    // The order matters: the backup must hold the settings in use until now, and storing the
    // window's values after the restore would overwrite what was just read. An empty path, as
    // ImportPreferences returns after a cancel, skips only the restore.
    SaveWindowValues();
    if (!path.isEmpty())
        RestorePrefsFile(path);
    window.ApplyPreferences();
}

void PrefsCommands::ImportPrefsFromFile(bool ask)
{
    ApplyPrefsFile(ImportPreferences(ask));
}

void PrefsCommands::on_actionImport_Prefs_triggered()
{
    ImportPrefsFromFile(true);
}

void PrefsCommands::on_actionLoad_Prefs_Backup_triggered()
{
    // ImportPreferences makes the same check for files; this one covers backups, which do not pass
    // through it. No project, or an empty one, lets the command go on.
    const Project* project = GetCurrentProject();
    if (project && !project->IsEmpty())
    {
        ShowWarningMessage(
            tr("Load Preferences Backup"),
            tr("You may not import preferences with an active project. Please select File > New from "
               "the menu and try again."));
        return;
    }
    // Declared before the browser, which is given its address, so that it is destroyed after it.
    PrefsBackupHandler handler;
    BackupBrowser browser(&handler, window.Widget());
    if (RunDialog(browser) == QDialog::Accepted && !browser.SelectedPath().isEmpty())
        ApplyPrefsFile(browser.SelectedPath());
}

void PrefsCommands::on_actionExport_Prefs_triggered()
{
    int filter = 0;
    const QStringList chosen = RunFileDialog(
        window.Widget(), tr("Export Prefences"),
        {tr("%1 Preferences (*.%2)").arg(QStringLiteral("Kerfwerks"), QStringLiteral("kwprefs"))}, filter,
        DocumentsFolder(), FileDialog_Save);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // Reached only with a file name chosen, so a cancelled export leaves the saved preferences as
    // they were.
    SaveWindowValues();
    if (!ExportPrefsFile(chosen.first()))
        ShowCriticalMessage(tr("Export Prefences"),
                            tr("The preferences could not be written to '%1'").arg(chosen.first()), false,
                            false, window.Widget());
}

void PrefsCommands::on_actionOpen_prefs_folder_triggered()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(SettingsFolder()));
}

void PrefsCommands::on_actionProfile_Manager_triggered()
{
    RunProfileManagerDialog(false);
}

// --- hot keys ---

void PrefsCommands::on_actionEdit_Hotkeys_triggered()
{
    {
        HotKeyEditor editor(window.Widget());
        RunDialog(editor);
    }
    // Runs however the editor was closed, as its result is not read; a widget that is no
    // QMainWindow has no menu bar to update.
    if (auto* mainWindow = qobject_cast<QMainWindow*>(window.Widget()))
        HotKeyManager::UpdateMenuMnemonics(mainWindow->menuBar());
}
