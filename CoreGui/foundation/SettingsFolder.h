#pragma once

#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>

// The folder that holds the program's settings files, resolved once with
// ResolveSettingsFolder while nothing is cached. Any thread.
QString SettingsFolder();
// Replaces the folder for the rest of the run (profiles, tests).
void SetSettingsFolder(const QString& folder);

// The folder after the first "--prefsdir" that has one, else the variable
// KW_SETTINGSFOLDER, else the per-user configuration folder; absolute and
// clean, not created. The first forms read QCoreApplication::arguments().
// A pre-release build keeps a configuration folder of its own (the release
// folder's name with "-" and the channel); `releaseFolder` gives the
// release build's instead.
QString ResolveSettingsFolder();
QString ResolveSettingsFolder(bool releaseFolder);
QString ResolveSettingsFolder(const QStringList& arguments, bool releaseFolder = false);

// The argument after the first "--prefsdir" that has one, else
// KW_SETTINGSFOLDER, else empty.
QString PrefsDirArgument();
QString PrefsDirArgument(const QStringList& arguments);

// "~/.Kerfwerks", created when missing: where "env.json" lives.
QString HomeSettingsFolder();
// The user's Documents folder, not created (a start folder for dialogs).
QString DocumentsFolder();
// Makes `folder` and the missing folders above it with the user's default
// rights (what the umask leaves); true when it is a folder then, else false
// with the system's reason in `reason`.
bool MakeFolder(const QString& folder, QString* reason = nullptr);

// The per-user configuration folder with an empty name, else its profile
// folder (the doubled slashes are part of the text).
QString ProfileFolder(const QString& name = QString());
QString ProfilesJsonPath();

// Backup folders, absolute, ending in "/", created when missing.
QString BackupRootFolder();
QString BackupFolder(const QString& name);
QString MachineSettingsBackupFolder(const QString& subName = QString());
QString PrefsBackupFolder();

// The themes folder of the settings folder and its "theme.ini", the folder
// created when missing.
QString ThemesFolder();
QString ThemeIniPath();
// The theme file "theme.ini" names, when that file exists. A "theme.ini"
// naming a missing file is deleted; none, or an unreadable one, gives "".
QString ChosenThemeFile();

// The folder of the running program file, absolute; empty before the
// application object exists.
QString ApplicationDir();

// Moves the file into the folder under its own name; true on success.
bool MoveFileToFolder(const QFileInfo& file, const QString& folder);

// 0 when equal; for two "a.b.c" texts 1 when `a` is newer, -1 when older,
// 0 when the numbers match; -2 when either has not three parts.
int CompareVersionStrings(const QString& a, const QString& b);

// The environment variables of "env.json" in HomeSettingsFolder, set into
// the process before the application object exists so that Qt's high-DPI
// variables take effect. The constructor writes the defaults when the file
// is missing, then loads it.
class EnvSettings
{
public:
    EnvSettings();

    // Reads the file: known names only, missing ones at their defaults.
    // An unreadable file leaves the current table as it was.
    void Load();
    void Write(const QMap<QString, QString>& table) const;
    void Save() const { Write(current); }
    // Sets every current variable in the process environment.
    void Apply() const;

    bool IsHighDpiScalingEnabled() const;
    bool IsScaleRoundingEnabled() const;
    void SetHighDpiScaling(bool on);
    void SetScaleRounding(bool on);

    const QMap<QString, QString>& Current() const { return current; }
    const QMap<QString, QString>& Defaults() const { return defaults; }

    static QString FilePath();

private:
    QMap<QString, QString> defaults;
    QMap<QString, QString> current;
};
