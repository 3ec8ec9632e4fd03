#pragma once

#include <QString>
#include <QStringList>

class ShxFontFileList;

// Loads every "*.shx" file below the folders (subfolders included, symbolic
// links skipped) into `list`, in case-sensitive path order. Files that do
// not load are skipped.
void ScanShxFolders(ShxFontFileList& list, const QStringList& folders);

enum class ShxReload
{
    Cleared, // no folder set: the SHX fonts are gone
    Missing, // the folder does not exist: nothing changed
    Loaded,  // the folder's fonts replace the SHX fonts
};

// The SHX font reload: the process-wide font file list and the font
// registry's SHX part follow `folder`. Every outcome announces a font
// database change so that the font lists rebuild; the caller reports a
// missing folder.
ShxReload ReloadShxFonts(const QString& folder);
