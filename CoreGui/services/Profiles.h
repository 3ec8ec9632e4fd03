#pragma once

#include <QString>
#include <QVariantMap>

// Profiles: complete settings folders of their own under the core folder
// (the per-user configuration folder, itself the default profile), listed
// with display names and icons in "profiles.json" there. Switching profile
// starts a new process with "--forcenew --prefsdir <folder>". GUI thread.

// The key that stands for the core folder; never a folder, never stored.
inline constexpr char kDefaultProfileKey[] = "**default**";
// Whether the chooser opens at start-up (in the core folder only).
inline constexpr char kShowAtStartKey[] = "**ShowAtStart**";

// The running profile, set once at start-up.
QString CurrentProfileKey();
QString CurrentProfileName();
QString CurrentProfileIcon();
bool RunningInCoreFolder();
void SetCurrentProfile(const QString& key, const QString& name, const QString& icon, bool core);

// Which listed profile the settings folder is: by its last path component,
// exactly. False (with the default values) when the list cannot be read or
// the folder is neither the core folder nor a listed profile.
bool IdentifyCurrentProfile(QString& key, QString& name, QString& icon, bool& core);

// The list with the "**default**" entry added and "**ShowAtStart**" false
// when absent. A missing file gives true and an empty list; a file that is
// not JSON false with the parser's text; a top level that is not an object
// false with "Profile config is malformed".
bool LoadProfileConfig(QVariantMap& list, QString& error);
// Writes the list without "**default**"; the old file stays on failure.
bool SaveProfileConfig(QVariantMap list, QString& error);

// 8 ASCII letters and digits, random.
QString NewProfileKey();
// A key the profile operations take: 1 to 64 letters, digits, "_" and "-",
// whose folder is a direct child of the core folder's "profiles" folder.
bool IsProfileKeyUsable(const QString& key);
// The profile's folder exists or was made.
bool EnsureProfileFolder(const QString& key);
// A new profile with a copy of the source's "prefs.ini" (nothing else) and
// its name and icon; the list is not saved.
bool DuplicateProfile(const QString& source, QVariantMap& list, QString& newKey, QString& error);
// Removes the profile's folder with everything in it and its entry (the
// list is not saved). The running profile is never removed.
bool DeleteProfile(const QString& key, QVariantMap& list, QString& error);

// A new process in the profile's folder; an empty key is the core folder.
void RestartApplication(const QString& key, bool keepArguments);
// A new detached process of the program with "--forcenew" and, for a
// folder, "--prefsdir <folder>". With `keepArguments` this process's
// arguments go first, less "--forcenew" and "--prefsdir" with its value;
// without, `extra` goes last when not empty. False when it could not start.
bool LaunchNewInstance(const QString& folder, bool keepArguments, const QString& extra);
