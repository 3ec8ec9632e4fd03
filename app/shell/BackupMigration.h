#pragma once

// Backups of the older layout lay as files directly in the backup folder:
// moves each into its "legacy" subfolder (never over a file of the same
// name, which is reported and stays), and makes the "prefs" and
// "machine_settings" folders exist. Runs while the main window is built,
// before anything is backed up. GUI thread.
void MigrateLegacyBackups();
