/*
 * Creates and reads zip archives through libzip and lists an open one for a Qt view. The writer
 * queues entries, and libzip writes them out only on closing, so a successful add is not yet a
 * stored entry. The reader remembers the details of the last entry asked for, which serves the
 * list model and the entry operations. Those operations share one streaming routine whose verdict
 * comes last: bytes already passed on count only once it returns true.
 */
#include "dialogs/bundle/ZipArchive.h"

#include "CoreGui/foundation/ReplacingFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
// Also the largest piece a sink is given; the compare buffer in ZipReaderEntryMatchesFile relies
// on that.
constexpr qint64 kChunk = 10240;
constexpr qsizetype kMaxStoredName = 1048576;

// An archive with no entries: libzip writes nothing for it, so the end
// record alone is written by hand.
bool WriteEmptyArchive(const QString& path)
{
    // The 4-byte signature is followed by 18 zero bytes: no entries, an empty directory and no
    // comment.
    QByteArray record(22, '\0');
    record[0] = 'P';
    record[1] = 'K';
    record[2] = 5;
    record[3] = 6;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(record) == record.size() && file.flush();
}

// Reads one entry in chunks: each chunk goes to `sink` (false stops). The
// read fails when the entry is missing, states more than `cap` bytes, gives
// more or fewer bytes than it states, or its CRC does not match.
bool StreamEntry(ZipReader* reader, const QString& entryName, quint64 cap,
                 const std::function<bool(const char* data, qint64 size)>& sink, quint64* statedSize = nullptr)
{
    if (!reader || !reader->Archive())
        return false;
    const int index = reader->Locate(entryName);
    if (index < 0)
        return false;
    ZipEntryInfo info;
    // The cap is tested on the stated size before anything is inflated. The loop below holds the
    // entry to that size, so the cap also bounds what the sink receives.
    if (!reader->EntryInfo(index, info) || info.isDirectory || info.size > cap)
        return false;
    if (statedSize)
        *statedSize = info.size;
    zip_file_t* file = zip_fopen_index(reader->Archive(), zip_uint64_t(index), 0);
    if (!file)
        return false;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    quint64 produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true;
    for (;;)
    {
        // One byte past the stated size is asked for, so an entry that
        // inflates to more than it states shows itself.
        const quint64 left = info.size - produced + 1;
        // For a size of 10240 the first read asks for 10240 bytes and the next for 1. Getting none
        // ends the loop; getting one makes `produced` 10241 and fails the entry. `produced` never
        // exceeds the size here, so the subtraction cannot wrap.
        const zip_uint64_t want = zip_uint64_t(qMin<quint64>(quint64(kChunk), left));
        const zip_int64_t got = zip_fread(file, buffer.data(), want);
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        produced += quint64(got);
        if (produced > info.size)
        {
            ok = false;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.constData()), uInt(got));
        if (!sink(buffer.constData(), got))
        {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    // An entry that ends early leaves the loop without an error and is caught by the byte count.
    // An empty entry never calls the sink and needs a stated CRC of 0.
    return ok && produced == info.size && quint32(crc) == info.crc;
}
} // namespace

// --- ZipWriter ---

ZipWriter::ZipWriter(const QString& target, QObject* parent) : QObject(parent), path(target)
{
    int error = 0;
    // Starts from an empty archive even if the file exists; the disk is left alone until the
    // close. State 1 means open, 0 finished, 2 a close that failed.
    archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive)
        state = 1;
    else
        qDebug() << "zip file" << path << "failed to open";
}

// An archive still open is written out, not dropped: call Discard first to give it up. A failure
// here shows only in the log.
ZipWriter::~ZipWriter()
{
    if (state == 1)
        Close();
}

bool ZipWriter::Store(zip_source_t* source, const QString& entryName)
{
    if (!source)
        return false;
    const QByteArray name = entryName.toUtf8();
    // Without an overwrite flag libzip refuses a name the archive already has, so a duplicate
    // answers false and the first entry stays.
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0)
    {
        // libzip takes the source only when the add succeeds, so after a failure it is freed here.
        // A failed compression setting deletes the entry instead, because the archive owns the
        // source by then.
        zip_source_free(source);
        return false;
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, kLevel) != 0)
    {
        zip_delete(archive, zip_uint64_t(index));
        return false;
    }
    ++entries;
    return true;
}

bool ZipWriter::AddData(const QString& entryName, const QByteArray& bytes)
{
    if (state != 1)
        return false;
    // libzip keeps the buffer until the archive closes: it gets a copy of
    // its own, freed by libzip.
    void* copy = std::malloc(size_t(qMax<qsizetype>(1, bytes.size())));
    // The copy comes from malloc because libzip releases it with free. At least 1 byte is asked
    // for, since malloc(0) may return null and an empty entry would look like a failure.
    if (!copy)
        return false;
    if (!bytes.isEmpty())
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source)
    {
        std::free(copy);
        return false;
    }
    return Store(source, entryName);
}

bool ZipWriter::AddFile(const QString& entryName, const QString& sourcePath)
{
    if (state != 1)
        return false;
    const QFileInfo info(sourcePath);
    if (!info.isFile())
        return false;
    // Opened now so that a missing or unreadable file fails here; the open
    // stream is read when the archive closes.
    FILE* stream = std::fopen(QFile::encodeName(sourcePath).constData(), "rb");
    if (!stream)
        return false;
    // Start 0 and length -1 take the whole file. The source now owns the stream, and each added
    // file keeps one open until the archive closes.
    zip_source_t* source = zip_source_filep(archive, stream, 0, -1);
    if (!source)
    {
        std::fclose(stream);
        return false;
    }
    return Store(source, entryName);
}

bool ZipWriter::Close()
{
    // A repeated call after a success changes nothing and answers true; after a failed close it
    // answers false.
    if (state != 1)
        return state == 0;
    if (entries == 0)
    {
        zip_discard(archive);
        archive = nullptr;
        if (WriteEmptyArchive(path))
        {
            state = 0;
            return true;
        }
        QFile::remove(path);
        state = 2;
        qDebug() << "zip file" << path << "failed to close";
        return false;
    }
    if (zip_close(archive) == 0)
    {
        archive = nullptr;
        state = 0;
        return true;
    }
    // zip_close frees the handle only on success, so after a failure it must be discarded or it
    // leaks.
    zip_discard(archive);
    archive = nullptr;
    state = 2;
    qDebug() << "zip file" << path << "failed to close";
    return false;
}

// Nothing queued reaches the disk, and state 0 keeps the destructor from closing the archive
// afterwards.
void ZipWriter::Discard()
{
    if (state == 1 && archive)
        zip_discard(archive);
    archive = nullptr;
    state = 0;
}

// --- ZipReader ---

ZipReader::ZipReader(const QString& source, QObject* parent) : QObject(parent), path(source)
{
    int error = 0;
    archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
    {
        qDebug() << "zip file" << path << "failed to open";
        return;
    }
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    // An archive with too many entries is treated as one that did not open. Within the cap the
    // number is kept as an int, the type of model rows.
    if (entries < 0 || entries > kMaxEntries)
    {
        qDebug() << "zip file" << path << "failed to open";
        zip_discard(archive);
        archive = nullptr;
        return;
    }
    count = int(entries);
    state = 1;
}

ZipReader::~ZipReader()
{
    if (state == 1 && archive)
        zip_discard(archive);
    archive = nullptr;
    state = 0;
}

bool ZipReader::EntryInfo(int index, ZipEntryInfo& info)
{
    // The last answer is kept, failures included, so a view asking for the four columns of a row
    // in turn costs one zip_stat_index.
    if (index == cacheIndex)
    {
        info = cache;
        return cacheOk;
    }
    cacheIndex = index;
    cache = ZipEntryInfo();
    cacheOk = false;
    if (archive && index >= 0 && index < count)
    {
        ++infoReads;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) == 0)
        {
            cache.index = st.index;
            // A field libzip does not flag as valid counts as 0; with such a size StreamEntry
            // fails as soon as bytes arrive.
            cache.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
            cache.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
            cache.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
            cache.modified = (st.valid & ZIP_STAT_MTIME) ? qint64(st.mtime) : 0;
            if ((st.valid & ZIP_STAT_NAME) && st.name)
            {
                const size_t length = strnlen(st.name, size_t(kMaxStoredName));
                cache.name = QByteArray(st.name, qsizetype(length));
                cache.isDirectory = cache.name.endsWith('/');
            }
            cacheOk = true;
        }
    }
    info = cache;
    return cacheOk;
}

quint64 ZipReader::EntrySize(int index)
{
    ZipEntryInfo info;
    return EntryInfo(index, info) ? info.size : 0;
}

int ZipReader::Locate(const QString& entryName) const
{
    if (!archive || entryName.isEmpty())
        return -1;
    const zip_int64_t index = zip_name_locate(archive, entryName.toUtf8().constData(), 0);
    return index < 0 || index >= count ? -1 : int(index);
}

// --- ZipReaderListModel ---

ZipReaderListModel::ZipReaderListModel(ZipReader* source, QObject* parent)
    : QAbstractListModel(parent), reader(source)
{
}

int ZipReaderListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return reader ? reader->EntryCount() : 0;
}

int ZipReaderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ZipReaderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !reader || index.row() >= reader->EntryCount())
        return QVariant();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
    {
        if (column < 0 || column > 3)
            return QVariant();
        return int((column == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role == Qt::CheckStateRole)
    {
        if (column != 0)
            return QVariant();
        return checkedRows.contains(index.row()) ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    ZipEntryInfo info;
    const bool ok = reader->EntryInfo(index.row(), info);
    switch (column)
    {
    case 0:
        // A name of 1048575 bytes is still shown; one cut off at 1048576 makes the sum 1048577 and
        // gets this text.
        if (ok && info.name.size() + 1 > kMaxStoredName)
            return QStringLiteral("(filename too long)");
        return QString::fromUtf8(info.name);
    case 1:
        return QVariant::fromValue<quint64>(ok ? info.size : 0);
    case 2:
        return info.isDirectory ? QStringLiteral("Folder") : QStringLiteral("File");
    case 3:
        return QDateTime::fromSecsSinceEpoch(ok ? info.modified : 0);
    default:
        return QVariant();
    }
}

bool ZipReaderListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Only checked rows are kept in the map, so data() needs no more than contains().
    if (value.toInt() == Qt::Checked)
        checkedRows.insert(index.row(), true);
    else
        checkedRows.remove(index.row());
    return true;
}

QVariant ZipReaderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    (void)orientation;
    static const char* const names[] = {"Name", "Size", "Type", "Modified"};
    if (section < 0 || section > 3)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(names[section]);
    if (role == Qt::TextAlignmentRole)
        return int(section == 1 ? Qt::AlignRight : Qt::AlignLeft);
    return QVariant();
}

Qt::ItemFlags ZipReaderListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// --- entry operations ---

QByteArray ZipReaderReadEntry(ZipReader* reader, const QString& entryName, quint64 cap)
{
    QByteArray bytes;
    quint64 stated = 0;
    const bool ok = StreamEntry(
        reader, entryName, cap,
        [&](const char* data, qint64 size)
        {
            // Reserved at the first chunk, when the stated size has already passed the cap, so
            // `cap` limits this allocation too.
            if (bytes.isEmpty() && stated > 0)
                bytes.reserve(qsizetype(stated));
            bytes.append(data, qsizetype(size));
            return true;
        },
        &stated);
    // An empty result means a failed read or an empty entry; the bytes of a partial read are
    // dropped.
    return ok ? bytes : QByteArray();
}

bool ZipReaderEntryMatchesFile(ZipReader* reader, const QString& entryName, const QString& filePath)
{
    if (!reader)
        return false;
    const int index = reader->Locate(entryName);
    if (index < 0)
        return false;
    const QFileInfo target(filePath);
    if (target.isSymLink() || !target.isFile())
        return false;
    ZipEntryInfo info;
    // Unequal sizes settle it without inflating anything. An empty entry never matches, even
    // against an empty file.
    if (!reader->EntryInfo(index, info) || info.size == 0 || quint64(target.size()) != info.size)
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray theirs(kChunk, Qt::Uninitialized);
    const bool ok = StreamEntry(reader, entryName, info.size,
                                [&](const char* data, qint64 size)
                                {
                                    // `size` is at most kChunk, so it fits the buffer. A short
                                    // read or a differing byte stops the stream at this chunk.
                                    const qint64 got = file.read(theirs.data(), size);
                                    return got == size && std::memcmp(theirs.constData(), data, size_t(size)) == 0;
                                });
    // atEnd catches a file that grew after its size was read.
    return ok && file.atEnd();
}

bool ZipReaderExtractToFile(ZipReader* reader, const QString& entryName, const QString& filePath, quint64 cap)
{
    if (!reader || filePath.isEmpty())
        return false;
    const int index = reader->Locate(entryName);
    if (index < 0)
        return false;
    ZipEntryInfo info;
    if (!reader->EntryInfo(index, info) || info.size > cap)
        return false;
    const QFileInfo target(filePath);
    // isDir follows links: a real folder is refused, while a link to one passes and is itself
    // replaced.
    if (target.isDir() && !target.isSymLink())
        return false;
    // Written beside the destination and put in its place once whole and on
    // the disk: a link there is replaced, not followed, and a failure leaves
    // the old file as it was.
    ReplacingFile out(target.absoluteFilePath());
    out.setLinks(ReplacingFile::Links::Replace);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const bool ok = StreamEntry(reader, entryName, cap,
                                [&](const char* data, qint64 size) { return out.write(data, size) == size; });
    // commit runs only after size and CRC have matched, so a damaged entry never takes the
    // destination's place.
    if (!ok || !out.commit())
        return false;
    // The owner may write and everyone may read (0644). The result is ignored, as the content is
    // already in place.
    QFile::setPermissions(target.absoluteFilePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}
