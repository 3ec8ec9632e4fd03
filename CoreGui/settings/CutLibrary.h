#pragma once

#include "CoreGui/settings/CutSetting.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QIODevice;

// One ready-made laser setting of a material library, for a material, a
// thickness and a cut description.
class CutLibraryEntry
{
public:
    // "material/thickness/description"; the thickness is written with four
    // decimals, or as the no-thickness title when it is exactly -1 and the
    // title is not empty. Never depends on the display units.
    QString Key() const;
    static QString ThicknessText(float thickness, const QString& noThicknessTitle);
    // "material > thickness > description", the thickness in the display
    // units with four decimals and the unit name ("3.0000mm"), or the
    // no-thickness title (else "no thickness") for a thickness of -1.
    QString DisplayTitle() const;

    QString material;
    QString description;
    QString noThicknessTitle; // shown in place of a thickness of -1
    float thickness = 0.0f;   // millimetres; exactly -1: none
    quint32 id = 0;           // unique within its library for the run
    bool locked = false;
    CutSetting setting;
};

// A material library in memory: entries owned in id order, with the count of
// entries per material and an index by key (not owning, one entry per key).
// All maps order their keys by UTF-16 code units, case-sensitive.
class CutLibrary
{
public:
    CutLibrary() = default;
    ~CutLibrary();
    CutLibrary(const CutLibrary&) = delete;
    // Clears this library and adds a copy of each of the other's entries in
    // its id order (new ids from 1), then takes its modified flag, path and
    // display name.
    CutLibrary& operator=(const CutLibrary& other);

    // The one library that every layer link resolves against, for the whole
    // run. Loading and unloading assign into it; it is never replaced. The
    // first call installs it as the settings' library lookup.
    static CutLibrary& Current();
    // At shutdown, before the layer tables go: withdraws the lookup and
    // empties the current library.
    static void ReleaseCurrent();

    // Destroys the entries and empties the maps; path and name stay.
    void Clear();
    // Always succeeds; the library owns the new entry. An entry already
    // indexed under the same key stays in the library but leaves the index.
    CutLibraryEntry* AddEntry(const QString& material, float thickness, const QString& description,
                              const QString& noThicknessTitle, const CutSetting& source, bool locked);
    CutLibraryEntry* AddEntryCopy(const CutLibraryEntry& entry);
    // False, changing nothing, for an unknown id or a locked entry.
    bool RemoveEntry(quint32 id);
    CutLibraryEntry* FindEntryById(quint32 id) const;
    CutLibraryEntry* FindEntry(const QString& key) const;
    void RetainMaterial(const QString& material);
    void ReleaseMaterial(const QString& material);
    void RebuildKeyIndex();

    // Reads a ".ckw" file into this (normally empty) library. False when the
    // file cannot be opened or its root element is not a library; a damaged
    // document keeps the entries read before the damage and still succeeds.
    bool Load(const QString& filePath);
    bool ReadXml(QIODevice& device);
    // Writes the whole document; false when the writer or the device failed.
    bool WriteXml(QIODevice& device) const;
    // Writes to filePath through filePath + ".new", which takes its place
    // only once it is on the disk, so a failure at any step leaves the
    // previous file whole. Does not change path.
    // Saving a damaged library over its own file first keeps a copy of that
    // file as filePath + ".damaged".
    bool Save(const QString& filePath);
    // The automatic save after a change: writes to path when it is set and
    // the library is not damaged; clears modified on success.
    bool SaveToOwnFile();

    // Every key of the index in ascending order.
    QStringList Keys() const;

    QString path;
    QString displayName;
    bool modified = false;
    // The last read stopped at a parser error: the file holds more than was
    // read, so nothing but an explicit save may replace it.
    bool damaged = false;
    QString readError; // the parser's message and line, when damaged
    qint32 nextId = 1;
    QMap<quint32, CutLibraryEntry*> entriesById; // owns the entries
    QMap<QString, qint32> materialCounts;
    QMap<QString, CutLibraryEntry*> entriesByKey;
};
