#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Natural name order: runs of digits compare by value (a shorter run of an
// equal value first, so "007" before "7"), other text by upper-cased code
// units or, when localeAware, by the locale's collation. "Part2" comes
// before "Part10", "ab" before "abc", and "Star" equals "STAR".
int NaturalCompare(const QString& a, const QString& b, bool localeAware);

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

// One open art library. Entries and additions are kept in NaturalCompare
// order of their names.
class ArtLibrary
{
public:
    QString path;
    QString name; // the file's complete base name
    QList<ArtLibraryEntry> entries;
    QDateTime fileTime; // modification time at the last load, creation or save
    QList<ArtLibraryAddition> additions;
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
    // Takes ownership of a library just made and files it by name; false
    // (and the caller keeps it) when its path is already open.
    static bool Insert(ArtLibrary* library);
    // Deletes every open library and empties the list.
    static void CloseAll();
};
