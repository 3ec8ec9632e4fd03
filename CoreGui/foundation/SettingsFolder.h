#pragma once

#include <QString>

// The folder that holds the program's settings files. Resolved once: the
// folder given with SetSettingsFolder ("--prefsdir"), else the environment
// variable KW_SETTINGSFOLDER, else the per-user configuration folder.
// Any thread.
QString SettingsFolder();
// Replaces the folder for the rest of the run (command line, tests).
void SetSettingsFolder(const QString& folder);
