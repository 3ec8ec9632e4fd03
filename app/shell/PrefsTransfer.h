#pragma once

#include <QString>

// Bringing settings from elsewhere into the running settings folder.

// At start-up, before the splash: a pre-release build without preferences
// of its own offers to copy the release build's settings folder into its
// own. Nothing in a release build, after a backup was made, with a folder
// given by "--prefsdir" or KW_SETTINGSFOLDER, or when either side's
// "prefs.ini" rules it out.
void TransferReleasePreferences();
// The same with the kind of build given.
void TransferReleasePreferences(bool releaseBuild);

// Adds the source folder's files and folders to the target, recursively;
// existing files are kept, links to folders are not followed.
void CopyFolderContents(const QString& source, const QString& target);

// The preferences file or bundle the user picks for the main window to
// apply; empty when nothing is to be imported (a project is open, the
// dialog was cancelled, or the overwrite question was answered No).
QString ImportPreferences(bool askBeforeOverwrite);
