#include "app/shell/BackupMigration.h"

#include "CoreGui/foundation/SettingsFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

void MigrateLegacyBackups()
{
    const QString backup = BackupRootFolder();
    const QString legacy = BackupFolder(QStringLiteral("legacy"));
    // Plain files only, as the file system lists them: no folders, nothing
    // hidden.
    const QFileInfoList files = QDir(backup).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& file : files)
    {
        if (!MoveFileToFolder(file, legacy))
            qDebug().noquote() << QStringLiteral("Unable to move: ") + file.absoluteFilePath();
    }
    PrefsBackupFolder();
    MachineSettingsBackupFolder();
}
