#pragma once

#include "CoreGui/laser/Protocol.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileInfoList>
#include <QString>

#include <functional>

// Time-stamped copies of "prefs.ini" (backup/prefs, 250 kept) and of each
// device's controller settings (backup/machine_settings/<GUID>, 50 kept per
// device), named "yyyyMMdd_hhmmss" plus the extension. The oldest names go
// first. GUI thread.

// One kind of backup for the backup browser: its folder with the file
// pattern as name filter, the description of one backup and the title.
class BackupHandler
{
public:
    virtual ~BackupHandler() = default;
    virtual QString Describe(const QFileInfo& file) const = 0;
    virtual QString Title() const = 0;

    QDir dir;
    // False when the handler has no folder of its own: it lists nothing.
    bool usable = true;
};

class PrefsBackupHandler : public BackupHandler
{
public:
    PrefsBackupHandler();
    // The devices the backup configures.
    QString Describe(const QFileInfo& file) const override;
    QString Title() const override;
};

class MachineBackupHandler : public BackupHandler
{
public:
    // A GUID that cannot name a folder inside the backup folder gives a
    // handler that lists nothing.
    explicit MachineBackupHandler(const QString& guid);
    // The settings the backup holds.
    QString Describe(const QFileInfo& file) const override;
    QString Title() const override;
};

// The handler's files matching its pattern, sorted by name (oldest first).
QFileInfoList ListBackups(const BackupHandler& handler);
// The backup's time stamp in the locale's short form; empty when its name
// (before the first dot) is no "yyyyMMdd_hhmmss".
QString BackupDisplayName(const QFileInfo& file);

// Keeps a copy of "prefs.ini" when there is one (pruning to 249 first), then
// saves the live preferences over it. The result of the save.
bool SavePreferencesWithBackup();

// The folder of a device's machine-settings backups, created when missing;
// empty (with a debug line) for a GUID that is not 1 to 64 letters, digits,
// "{", "}", "-" or "_", or whose folder would lie outside the backup folder.
QString MachineBackupFolderFor(const QString& guid);

// Writes the snapshot values as a new backup, then prunes the device's
// backups to 50. A backup of the same second is kept as it is. Nothing
// without a usable GUID. True when the backup of this second exists.
bool SaveMachineSettingsBackup(const QString& guid, const MachineSettingList& rows,
                               const MachineSettingValues& snapshot, const QString& driverName);

// The local time that names new backups; tests replace it. An empty clock
// restores the real one.
void SetBackupClock(std::function<QDateTime()> clock);
