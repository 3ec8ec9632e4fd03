#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

// "prefs.ini" in the settings folder, its overlays "defaultprefs.ini" (in
// the settings folder, then beside the program), the fallback to the newest
// backup, and the small start-up preferences file. GUI thread.

// Loads "prefs.ini" into a fresh record (three attempts while it exists but
// cannot be read), applies the overlays and copies the result into the live
// preferences; the current device becomes none. False, with the live record
// unchanged, when "prefs.ini" is missing or unreadable.
bool LoadPrefs();
// LoadPrefs; when it fails, the newest preferences backup is copied to
// "prefs.ini" and loaded. False when that fails too.
bool LoadPrefsWithFallback();
// Copies "prefs.ini" to `destination`, replacing a file there. False, with
// the destination untouched, when there is no "prefs.ini".
bool ExportPrefsFile(const QString& destination);
// Replaces "prefs.ini" by a copy of `source`; does not load it. An empty or
// missing source changes nothing; a failed copy leaves "prefs.ini" as it was.
bool RestorePrefsFile(const QString& source);

QString PrefsFilePath();

// Seams of the preference files for tests; an empty member restores the
// real one.
struct PrefsFileHooks
{
    // The 500 ms wait between attempts to open a file.
    std::function<void(int ms)> sleep;
    // One write of the new file's text; the bytes written or -1.
    std::function<qint64(QFile& file, const QByteArray& bytes)> write;
    // The final rename of the new file over the old one.
    std::function<bool(const QString& from, const QString& to)> rename;
    // The folder of the program file, where the second overlay lies.
    QString programFolder;
};
void SetPrefsFileHooks(const PrefsFileHooks& hooks);

// Read before the main window exists: whether a file given on the command
// line goes to an already running instance.
struct StartupPrefs
{
    bool ReuseSingleInstance = true;

    // False (a debug line) when the bytes are no JSON; a value of another
    // type leaves the field as it was.
    bool FromJson(const QByteArray& bytes);
    bool LoadFromFile(const QString& path);
    QByteArray ToJson() const;
    // Written whole or not at all.
    bool SaveToFile(const QString& path) const;

    // "startupprefs.ini" in the settings folder.
    static QString FilePath();
};

// The process's start-up preferences.
StartupPrefs& GetStartupPrefs();
