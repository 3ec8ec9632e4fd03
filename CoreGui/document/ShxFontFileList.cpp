/*
 * Loads SHX font files into one program-wide list with an index by base name; the list owns the
 * records, the index only points at them.
 */
#include "CoreGui/document/ShxFontFileList.h"

#include "CoreGui/document/ShxTextPath.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

ShxFontFileList::~ShxFontFileList()
{
    Clear();
}

void ShxFontFileList::LoadFile(const QString& path)
{
    auto record = std::make_unique<ShxFontFile>();
    record->path = path;
    record->baseName = QFileInfo(path).completeBaseName();
    QByteArray data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    // Must come before Parse, which measures the metrics through the function set here.
    MeasureShxFontsByPaths();
    if (!record->font.Parse(data))
        return;
    record->fontName = record->font.name;
    record->height = (record->font.below + record->font.above) * record->font.scale;
    if (!(record->height > 0.0f))
        return;
    index.insert(record->baseName, record.get());
    files.append(record.release());
}

void ShxFontFileList::Clear()
{
    // Emptied first, as its pointers dangle once the records are deleted.
    index.clear();
    qDeleteAll(files);
    files.clear();
}

ShxFontFileList& GetShxFontFileList()
{
    static ShxFontFileList list;
    return list;
}
