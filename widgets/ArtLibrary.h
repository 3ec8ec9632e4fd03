#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QWidget;
class Shape;

// Natural name order: runs of digits compare by value (a shorter run of an
// equal value first, so "007" before "7"), other text by upper-cased code
// units or, when localeAware, by the locale's collation. "Part2" comes
// before "Part10", "ab" before "abc", and "Star" equals "STAR".
int NaturalCompare(const QString& a, const QString& b, bool localeAware);

// The name prompt of the art library: a modal one-line dialog over `parent`
// (the main window when null) with the name pre-filled and selected, at most
// `maxLength` characters. True when accepted, with the typed text in `name`.
bool PromptForArtName(QWidget* parent, const QString& title, const QString& prompt, int maxLength,
                      QString& name);
// Replaces the prompt (tests); an empty function restores the dialog.
using ArtNamePrompt =
    std::function<bool(const QString& title, const QString& prompt, int maxLength, QString& name)>;
void SetArtNamePrompt(ArtNamePrompt prompt);

// One graphic of a library file: where its thumbnail and shape data lie and
// the size of the graphic.
struct ArtLibraryEntry
{
    QString name;
    qint32 thumbOffset = 0; // 0 for a graphic added since the last save
    qint32 thumbLength = 0;
    qint32 dataOffset = 0;
    qint32 dataLength = 0;
    float width = 0.0f; // mm
    float height = 0.0f;
};

// The stored bytes of a graphic added since the last save.
struct ArtLibraryAddition
{
    QString name;
    QByteArray thumbnail; // PNG
    QByteArray data;      // compressed shape-list document
};

// One open art library: a "kwart" file of named graphics, each a compressed
// shape-list document with a PNG thumbnail and its size. Big-endian: the
// directory offset and the entry count (signed 32-bit), the blobs (each
// graphic's thumbnail, then its data) from byte 8, then one 136-byte record
// per graphic (52 UTF-16 units of name, four 32-bit offsets and lengths, the
// width and height as doubles).
//
// Entries and additions are kept in NaturalCompare order of their names, no
// two equal under it. A library file that cannot be written (CanWrite)
// refuses every change. GUI thread.
class ArtLibrary
{
public:
    static constexpr int NameLength = 52;  // UTF-16 code units kept in the file
    static constexpr int RecordSize = 136; // bytes of a directory record
    static constexpr int HeaderSize = 8;
    // A shape document that says it uncompresses to more is refused.
    static constexpr qint64 MaxDocumentSize = qint64(256) * 1024 * 1024;
    static constexpr qint64 CopyChunk = 1048576;

    // The first 52 code units of a name, one less where the 52nd would
    // split a surrogate pair.
    static QString CutName(const QString& name);

    // Replaces the entries from the file. False when it cannot be read or
    // its directory does not fit the file: an offset before byte 8 or past
    // the directory, a count the file cannot hold, a blob reaching into the
    // directory. The entry list is then empty.
    bool Load(const QString& path);
    // A new, empty library file at the path.
    bool Create(const QString& path);
    // Rewrites the file with every entry and pending addition: into a new
    // file that replaces the old one only when all of it was written, the
    // stored blobs read from the old file. On failure file and memory stay
    // as they were.
    bool Save();

    // Queues a graphic made from copies of the shapes (the caller's shapes
    // stay untouched); false for no shapes, a name in use or a library that
    // cannot be written.
    bool AddShapes(const QList<Shape*>& shapes, const QString& name);
    bool RemoveEntry(int index);
    // A name that differs only in letter case changes in place; any other
    // moves the entry to its sorted place, reported in `newIndex`. False for
    // a name in use.
    bool RenameEntry(int index, const QString& newName, int* newIndex = nullptr);
    // Copies a graphic of another library here under a free name (the user
    // may rename, replace or skip) and saves; false when skipped or failed.
    bool CopyEntryFrom(ArtLibrary& source, int index);
    // Imports a drawing or image file as a graphic named after the file; true
    // also when the user skipped it. The final name goes to `name`.
    bool ImportFile(const QString& filePath, QString* name = nullptr);
    // Asks until the name is free or the user skips (proceed false): Rename
    // prompts for another name, Replace takes the graphic of that name out
    // of memory (RestoreReplaced puts it back).
    void ResolveNameClash(QString& name, bool& proceed);
    // Gives back what a Replace took out, when the graphic meant to take its
    // place could not be added.
    void RestoreReplaced();

    // The index, or -1 minus the position where the name would go.
    int FindEntry(const QString& name) const;
    int FindAddition(const QString& name) const;

    // A pending graphic's bytes come from memory, a stored one's from the file.
    bool ReadThumbnail(int index, QByteArray& bytes) const;
    bool ReadShapeData(int index, QByteArray& bytes, bool uncompress) const;

    bool CanWrite() const;
    // Pending additions plus the bytes of their thumbnails and data.
    qint64 PendingSize() const;

    QString path;
    QString name; // the file's complete base name
    QList<ArtLibraryEntry> entries;
    QDateTime fileTime; // modification time at the last load, creation or save
    QList<ArtLibraryAddition> additions;

private:
    void InsertEntry(const ArtLibraryEntry& entry, const ArtLibraryAddition* addition);
    void TakeEntry(int index, ArtLibraryEntry* entry, ArtLibraryAddition* addition, bool* hadAddition);

    struct Replaced
    {
        ArtLibraryEntry entry;
        ArtLibraryAddition addition;
        bool hadAddition = false;
    };
    QList<Replaced> m_replaced;
};

// The process-wide list of open art libraries, which it owns, in
// NaturalCompare order of their names; a path is open at most once. GUI
// thread only.
class ArtLibraries
{
public:
    static int Count();
    // Null when the index is out of range.
    static ArtLibrary* At(int index);
    // The first library whose path is exactly `path`, or -1.
    static int IndexOfPath(const QString& path);
    static int IndexOf(const ArtLibrary* library);
    // The library of exactly this path, else the first whose name is the
    // path's complete base name; null when none.
    static ArtLibrary* Find(const QString& path);
    // Loads and files the library; false when the path is open already or
    // the file does not load.
    static bool Open(const QString& path);
    // Takes ownership of a library just made and files it by name; false
    // (and the caller keeps it) when its path is already open.
    static bool Insert(ArtLibrary* library);
    // Closes the library Find gives; false when none.
    static bool Close(const QString& path);
    // Deletes every open library and empties the list.
    static void CloseAll();
    // Reloads each library whose file changed since it was read; true when
    // any was.
    static bool ReloadChanged();
    // The paths of the open libraries into the preference "ArtLibraries".
    static void StorePaths();
};
