// The theme list and choice of the preferences record.

#include "CoreGui/services/ThemeChoice.h"

#include "CoreGui/foundation/AppIconTheme.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDir>
#include <QFile>

namespace
{
// Stands in ThemeFiles and ThemePath where other themes have a file path; SetTheme compares with
// it to decide between removing and writing the ini file.
const QString kSystemPath = QStringLiteral("SYSTEM");
} // namespace

QStringList GetThemeList(AppPrefs& prefs)
{
    prefs.ThemeNames.clear();
    prefs.ThemeFiles.clear();
    // Entered first, so a theme file that bears the same name is skipped as a duplicate below.
    prefs.ThemeNames.append(prefs.SystemThemeLabel);
    prefs.ThemeFiles.insert(prefs.SystemThemeLabel, kSystemPath);

    // Has to precede the listing of ":/res/themes", which finds only resources registered by then.
    RegisterBuiltInResources();
    QStringList candidates;
    const QString builtInFolder = QStringLiteral(":/res/themes");
    for (const QString& file :
         QDir(builtInFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Unsorted))
        candidates.append(builtInFolder + QLatin1Char('/') + file);
    // User files are queued after the built-in ones, so a user theme that reuses a built-in name
    // is not offered.
    const QString userFolder = ThemesFolder();
    if (QDir(userFolder).exists())
    {
        for (const QString& file :
             QDir(userFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Unsorted))
            candidates.append(userFolder + QLatin1Char('/') + file);
    }

    for (const QString& path : std::as_const(candidates))
    {
        // Loaded just to learn the name the theme gives itself, which need not match its file
        // name.
        const Core_Theme candidate(path);
        const QString themeName = candidate.GetName();
        if (prefs.ThemeNames.contains(themeName))
            continue;
        prefs.ThemeNames.append(themeName);
        prefs.ThemeFiles.insert(themeName, path);
    }
    // Each candidate published its icon theme; the current theme's holds.
    SetAppIconTheme(GetCoreServices().theme.GetIconTheme());
    return prefs.ThemeNames;
}

void SetTheme(AppPrefs& prefs, const QString& name)
{
    // Compared before ThemeName is overwritten below. Nothing here clears the flag: choosing B
    // after A and then A again leaves it true.
    if (name != prefs.ThemeName)
        prefs.ThemeChangePending = true;
    // Fills the lists on first need, so the name can be checked without an earlier GetThemeList
    // call.
    if (prefs.ThemeNames.isEmpty() || prefs.ThemeFiles.isEmpty())
        GetThemeList(prefs);
    if (!prefs.ThemeNames.contains(name))
        return;
    prefs.ThemeName = name;
    prefs.ThemePath = prefs.ThemeFiles.value(name);

    const QString iniPath = ThemeIniPath();
    if (prefs.ThemePath == kSystemPath)
    {
        // No file means the system theme, so a file that was already absent is fine and the result
        // is ignored.
        QFile::remove(iniPath);
        return;
    }
    // A failed write leaves the previous choice in place.
    ReplacingFile ini(iniPath);
    if (!ini.open(QIODevice::WriteOnly))
        return;
    ini.write(prefs.ThemePath.toUtf8());
    ini.commit();
}
