#pragma once

#include "CoreGui/foundation/ShxFont.h"

#include <QList>
#include <QMap>
#include <QString>

// One kept SHX font file.
struct ShxFontFile
{
    QString fontName; // from the file; may be empty
    QString path;     // as handed to the loader
    QString baseName; // file name without folder and last extension
    ShxFont font;
    float height = 0.0f; // (above + below) x scale
};

// The SHX fonts loaded from the font folders, in load order, with an index
// by base name (case-sensitive; a later file of the same base name takes
// the entry, both stay listed). Owns its records. GUI thread only.
class ShxFontFileList
{
public:
    ShxFontFileList() = default;
    ~ShxFontFileList();
    ShxFontFileList(const ShxFontFileList&) = delete;
    ShxFontFileList& operator=(const ShxFontFileList&) = delete;

    // Keeps the file when it parses and has a positive height; a refused
    // file leaves no trace.
    void LoadFile(const QString& path);
    void Clear();

    QList<ShxFontFile*> files;
    QMap<QString, ShxFontFile*> index;
};

ShxFontFileList& GetShxFontFileList();
