#pragma once

#include <QStringList>

struct AppPrefs;

// The theme names to offer: the system entry ("SYSTEM"), then the built-in
// themes and the files of the themes folder, the first of each name;
// rebuilds the record's ThemeNames and ThemeFiles.
QStringList GetThemeList(AppPrefs& prefs);
// Records the user's choice in "theme.ini" for the next start: deleted for
// the system entry, else the theme file's path. A name not offered changes
// nothing but the pending flag.
void SetTheme(AppPrefs& prefs, const QString& name);
