/*
 * Finds SHX font files below folders and rebuilds the shared font list and the registry's SHX part
 * from them, always clearing both before they are filled again.
 */
#include "formats/ShxFolderScan.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/ShxFontFileList.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>

#include <algorithm>

void ScanShxFolders(ShxFontFileList& list, const QStringList& folders)
{
    for (const QString& folder : folders)
    {
        QStringList paths;
        QDirIterator it(folder, QStringList{QStringLiteral("*.shx")}, QDir::Files | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
        // QDirIterator promises no order, so sorting makes the load order the same on every run.
        std::sort(paths.begin(), paths.end());
        for (const QString& path : std::as_const(paths))
            list.LoadFile(path);
    }
}

ShxReload ReloadShxFonts(const QString& folder)
{
    ShxFontFileList& list = GetShxFontFileList();
    FontRegistry& registry = GetFontRegistry();
    ShxReload outcome = ShxReload::Loaded;
    // The empty name is tested first because QDir takes an empty path as the current directory,
    // which would pass the exists() test below.
    if (folder.isEmpty())
    {
        list.Clear();
        registry.ClearShx();
        outcome = ShxReload::Cleared;
    }
    else if (!QDir(folder).exists())
    {
        outcome = ShxReload::Missing;
    }
    else
    {
        list.Clear();
        registry.ClearShx();
        ScanShxFolders(list, QStringList{folder});
        registry.RegisterShxFonts(list);
    }
    // qGuiApp is null without a GUI application, and then nobody is told.
    if (qGuiApp)
        Q_EMIT qGuiApp->fontDatabaseChanged();
    return outcome;
}
