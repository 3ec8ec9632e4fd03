#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

struct zip;

// The bundles' zip archives. Failures come back as results and debug lines;
// nothing here shows a message. GUI thread.

// Writes a new archive at `path`, replacing a file there. Entries are
// deflated at level 9 under UTF-8 names. The archive is complete once the
// writer is closed (Close or the destructor); a failed close leaves no
// archive, as does Discard.
class ZipWriter : public QObject
{
    Q_OBJECT

public:
    explicit ZipWriter(const QString& path, QObject* parent = nullptr);
    ~ZipWriter() override;

    // 0 closed, 1 open, 2 closing failed.
    int State() const { return state; }
    int EntryCount() const { return entries; }

    // False when the writer is not open or the entry cannot be stored.
    bool AddData(const QString& entryName, const QByteArray& bytes);
    // The file is opened here, so a missing or unreadable file gives false;
    // its content is streamed into the archive when the writer closes.
    bool AddFile(const QString& entryName, const QString& sourcePath);
    // Finishes the archive; false when that fails (no archive is left).
    bool Close();
    // Drops everything written; the target is left as it was before.
    void Discard();

private:
    bool Store(struct zip_source* source, const QString& entryName);

    QString path;
    int state = 0;
    int entries = 0;
    struct zip* archive = nullptr;
    static constexpr int kLevel = 9;
};

// One entry's information as the archive states it.
struct ZipEntryInfo
{
    quint64 index = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint32 crc = 0;
    bool isDirectory = false;
    qint64 modified = 0; // seconds since 1970
    QByteArray name;     // as stored, without a terminating zero
};

// Reads an archive. An archive that cannot be opened (or holds more than
// kMaxEntries entries) lists nothing and finds nothing.
class ZipReader : public QObject
{
    Q_OBJECT

public:
    explicit ZipReader(const QString& path, QObject* parent = nullptr);
    ~ZipReader() override;

    int State() const { return state; }
    int EntryCount() const { return count; }
    QString Path() const { return path; }

    // Through the one-record cache: asking again for the same index reads
    // nothing; a cached failure stays a failure. False when unreadable.
    bool EntryInfo(int index, ZipEntryInfo& info);
    // The uncompressed size, 0 when the information cannot be read.
    quint64 EntrySize(int index);
    // The index of the entry of exactly this name, -1 when none.
    int Locate(const QString& entryName) const;
    // How often the archive was asked for entry information (tests).
    int InfoReads() const { return infoReads; }

    struct zip* Archive() const { return archive; }

    static constexpr int kMaxEntries = 100000;

private:
    QString path;
    int state = 0;
    int count = 0;
    struct zip* archive = nullptr;
    ZipEntryInfo cache;
    int cacheIndex = -1;
    bool cacheOk = false;
    int infoReads = 0;
};

// The entries of an open archive, one row each, with a check box.
class ZipReaderListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ZipReaderListModel(ZipReader* reader, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ZipReader* reader = nullptr;
    QMap<int, bool> checkedRows;
};

// Bounded entry operations. An entry whose inflated bytes do not match its
// stated size or CRC, or that would pass the cap, counts as unreadable.

// The whole entry; empty when missing, over `cap` or unreadable.
QByteArray ZipReaderReadEntry(ZipReader* reader, const QString& entryName, quint64 cap);
// True only for an existing, non-empty entry whose bytes equal those of the
// regular file at `filePath` (compared in chunks of 10,240 bytes).
bool ZipReaderEntryMatchesFile(ZipReader* reader, const QString& entryName, const QString& filePath);
// Extracts to a temporary file beside `filePath` and renames it over the
// destination, so a failure leaves the old file byte for byte; a link at the
// destination is replaced, never followed. False when missing, over `cap`,
// or when anything fails.
bool ZipReaderExtractToFile(ZipReader* reader, const QString& entryName, const QString& filePath, quint64 cap);
