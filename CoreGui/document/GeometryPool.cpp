#include "CoreGui/document/GeometryPool.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// True when the pool took a new list.
template <typename T, typename StorageMap>
bool Put(GeometryPool& pool, QHash<QByteArray, QList<T>>& store, QHash<qint32, QByteArray>& byNumber,
         StorageMap& storage, GeometryList<T>& record, qint32 fileNumber, const QByteArray& known)
{
    if (fileNumber < 0 && record.storedData && record.storedData == record.list.constData() &&
        record.storedEpoch == pool.Epoch())
        return false; // held since the last share, nothing removed meanwhile
    record.pool = pool.weak_from_this();
    record.storedData = nullptr;
    if (record.list.isEmpty())
    {
        if (fileNumber >= 0)
            byNumber.insert(fileNumber, QByteArray());
        return false;
    }
    auto holdsStored = [&]
    {
        record.storedData = record.list.constData();
        record.storedEpoch = pool.Epoch();
    };
    // Already the stored copy itself.
    if (fileNumber < 0 && storage.contains(record.list.constData()))
    {
        holdsStored();
        return false;
    }
    const QByteArray digest = known.isNull() ? GeometryPool::Digest(record.list) : known;
    // One look-up for both: a stored list is never empty, so an empty one
    // is the entry just made.
    QList<T>& stored = store[digest];
    const bool added = stored.isEmpty();
    if (!added)
    {
        if (!record.list.isSharedWith(stored))
            record.list = stored;
    }
    else
    {
        stored = record.list;
        storage.insert(record.list.constData(), {digest, -1, std::is_same_v<T, PathPrim>});
    }
    if (fileNumber >= 0)
        byNumber.insert(fileNumber, digest);
    holdsStored();
    return added;
}

template <typename T>
GeometryList<T> Get(GeometryPool& pool, const QHash<QByteArray, QList<T>>& store,
                    const QHash<qint32, QByteArray>& byNumber, qint32 fileNumber)
{
    GeometryList<T> record;
    const auto numberIt = byNumber.constFind(fileNumber);
    if (numberIt == byNumber.constEnd())
        return record;
    const auto it = store.constFind(numberIt.value());
    if (it == store.constEnd())
        return record;
    record.list = it.value();
    record.pool = pool.weak_from_this();
    return record;
}
} // namespace

QByteArray GeometryPool::Digest(const QList<PathPrim>& prims)
{
    if (prims.isEmpty())
        return QByteArray();
    // Written straight into the buffer: appending four bytes at a time
    // costs more than the hash itself.
    QByteArray bytes(prims.size() * 12, Qt::Uninitialized);
    char* out = bytes.data();
    for (const PathPrim& p : prims)
    {
        qToLittleEndian<qint32>(p.type, out);
        qToLittleEndian<qint32>(p.start, out + 4);
        qToLittleEndian<qint32>(p.end, out + 8);
        out += 12;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray GeometryPool::Digest(const QList<PathVertex>& verts)
{
    if (verts.isEmpty())
        return QByteArray();
    QByteArray bytes(verts.size() * 25, Qt::Uninitialized);
    char* out = bytes.data();
    for (const PathVertex& v : verts)
    {
        for (const float f : {v.x, v.y, v.outX, v.outY, v.inX, v.inY})
        {
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            qToLittleEndian<quint32>(bits, out);
            out += 4;
        }
        *out++ = char(v.smooth ? 1 : 0);
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

void GeometryPool::PutPrims(PrimList& record, qint32 fileNumber, const QByteArray& digest)
{
    Q_ASSERT(!frozen);
    if (Put(*this, prims, digestsByNumber, storage, record, fileNumber, digest))
        numbered = false;
}

void GeometryPool::PutVerts(VertList& record, qint32 fileNumber, const QByteArray& digest)
{
    Q_ASSERT(!frozen);
    if (Put(*this, verts, digestsByNumber, storage, record, fileNumber, digest))
        numbered = false;
}

namespace
{
// True when a list was added. The staged storage map is left with the
// lists taken with their storage.
template <typename T, typename StorageMap>
bool Take(QHash<QByteArray, QList<T>>& store, QHash<QByteArray, QList<T>>& staged, StorageMap& stagedStorage,
          GeometryPool::StorageDigests& duplicates)
{
    if (staged.isEmpty())
        return false;
    const qsizetype before = store.size();
    // The smaller table is walked and goes into the larger: an import of
    // many paths into a small document costs the document's size.
    if (staged.size() <= store.size())
    {
        for (auto it = staged.begin(); it != staged.end(); ++it)
        {
            if (store.contains(it.key()))
            {
                duplicates.insert(it.value().constData(), it.key());
                stagedStorage.remove(it.value().constData());
            }
            else
                store.insert(it.key(), std::move(it.value()));
        }
        staged.clear();
        return store.size() > before;
    }
    for (auto it = store.begin(); it != store.end(); ++it)
    {
        const auto found = staged.find(it.key());
        if (found == staged.end())
        {
            staged.insert(it.key(), std::move(it.value()));
            continue;
        }
        // The stored copy stays the one the document's paths hold.
        duplicates.insert(found.value().constData(), it.key());
        stagedStorage.remove(found.value().constData());
        found.value() = std::move(it.value());
    }
    store.swap(staged);
    staged.clear();
    // Larger than this table was, the staged one brought lists of its own.
    return true;
}

template <typename Map> void MergeInto(Map& target, Map& source)
{
    if (source.size() > target.size())
    {
        for (auto it = target.cbegin(); it != target.cend(); ++it)
            source.insert(it.key(), it.value());
        target.swap(source);
    }
    else
    {
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            target.insert(it.key(), it.value());
    }
    source.clear();
}
} // namespace

void GeometryPool::Reserve(qsizetype moreVerts, qsizetype morePrims)
{
    if (moreVerts > 0)
        verts.reserve(verts.size() + moreVerts);
    if (morePrims > 0)
        prims.reserve(prims.size() + morePrims);
    if (moreVerts + morePrims > 0)
        storage.reserve(storage.size() + moreVerts + morePrims);
}

quint64 GeometryPool::NewEpoch()
{
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void GeometryPool::TakeLists(GeometryPool& staged, StorageDigests& duplicates)
{
    Q_ASSERT(!frozen);
    if (&staged == this)
        return;
    const bool addedPrims = Take(prims, staged.prims, staged.storage, duplicates);
    const bool addedVerts = Take(verts, staged.verts, staged.storage, duplicates);
    MergeInto(storage, staged.storage);
    if (addedPrims || addedVerts)
        numbered = false;
    epoch = NewEpoch();
    staged.Clear();
}

void GeometryPool::ReleaseStorageIfUnused(const void* data)
{
    const QByteArray digest = DigestOfStorage(data);
    if (!digest.isNull())
        ReleaseIfUnused(digest);
}

QList<QByteArray> GeometryPool::Digests() const
{
    QList<QByteArray> out;
    out.reserve(prims.size() + verts.size());
    for (auto it = prims.cbegin(); it != prims.cend(); ++it)
        out.append(it.key());
    for (auto it = verts.cbegin(); it != verts.cend(); ++it)
        out.append(it.key());
    return out;
}

PrimList GeometryPool::GetPrims(qint32 fileNumber)
{
    return Get(*this, prims, digestsByNumber, fileNumber);
}

VertList GeometryPool::GetVerts(qint32 fileNumber)
{
    return Get(*this, verts, digestsByNumber, fileNumber);
}

qint32 GeometryPool::NumberOfStorage(const void* data) const
{
    const auto it = storage.constFind(data);
    return it == storage.cend() ? -1 : it->number;
}

QByteArray GeometryPool::DigestOfStorage(const void* data) const
{
    const auto it = storage.constFind(data);
    return it == storage.cend() ? QByteArray() : it->digest;
}

std::shared_ptr<GeometryPool> GeometryPool::NumberedCopy(bool noteUnshared) const
{
    auto copy = std::make_shared<GeometryPool>();
    // Implicitly shared: copying costs nothing until one side changes. The
    // copy holds no list: a list it counted as unshared would otherwise be
    // shared, and one the pool would drop kept.
    if (numbered)
        copy->numbers = numbers;
    copy->digestsByNumber = digestsByNumber;
    copy->storage = storage;
    copy->original = storage;
    copy->numbered = numbered;
    copy->frozen = true;
    if (!noteUnshared)
        return copy;
    // Lists only the pool holds are few: those are noted, not the shared.
    for (auto it = prims.cbegin(); it != prims.cend(); ++it)
        if (it.value().isDetached())
            copy->unsharedWhenCopied.insert(it.key());
    for (auto it = verts.cbegin(); it != verts.cend(); ++it)
        if (it.value().isDetached())
            copy->unsharedWhenCopied.insert(it.key());
    return copy;
}

template <typename T> qint32 GeometryPool::SharedId(const QList<T>& list) const
{
    // A path holding the stored copy itself shares it: no digest needed.
    if (!list.isEmpty())
        if (const qint32 number = NumberOfStorage(list.constData()); number >= 0)
            return number;
    if (frozen ? numbers.isEmpty() : prims.isEmpty() && verts.isEmpty())
        return -1;
    const QByteArray digest = Digest(list);
    return IsShared(digest) ? IdOf(digest) : -1;
}

qint32 GeometryPool::SharedIdOf(const QList<PathPrim>& list) const
{
    return SharedId(list);
}

qint32 GeometryPool::SharedIdOf(const QList<PathVertex>& list) const
{
    return SharedId(list);
}

qint32 GeometryPool::IdOf(const QByteArray& digest) const
{
    return numbers.value(digest, -1);
}

bool GeometryPool::IsShared(const QByteArray& digest) const
{
    // A copy answers for the moment it was taken.
    if (frozen)
        return numbers.contains(digest) && !unsharedWhenCopied.contains(digest);
    if (const auto it = prims.constFind(digest); it != prims.constEnd())
        return !it.value().isDetached();
    if (const auto it = verts.constFind(digest); it != verts.constEnd())
        return !it.value().isDetached();
    return false;
}

void GeometryPool::NumberLists()
{
    // The numbers follow from the stored digests alone: unchanged since the
    // last numbering, they stand.
    if (numbered)
        return;
    numbers.clear();
    // In byte-wise ascending digest order over both kinds; a pool normally
    // holds only one. The digests are compared in place: following each
    // entry to its key costs more than the sort.
    // Each entry is taken from the storage table, where its number goes.
    struct Entry
    {
        std::array<char, 16> key;
        bool prim;
        const QByteArray* digest;
        Stored* stored;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(storage.size()));
    bool allKeyed = true;
    for (auto it = storage.begin(); it != storage.end(); ++it)
    {
        Entry e{{}, it->prim, &it->digest, &it.value()};
        if (it->digest.size() == qsizetype(e.key.size()))
            std::memcpy(e.key.data(), it->digest.constData(), e.key.size());
        else
            allKeyed = false;
        entries.push_back(e);
    }
    const auto keyOrder = [](const Entry& a, const Entry& b)
    {
        const int order = std::memcmp(a.key.data(), b.key.data(), a.key.size());
        return order < 0 || (order == 0 && !a.prim && b.prim);
    };
    if (allKeyed && entries.size() >= 4096)
    {
        // Digests are uniform: placed by their first two bytes, each bucket
        // holds a few entries to sort, and the order is the same.
        const auto bucket = [](const Entry& e)
        { return (size_t(uchar(e.key[0])) << 8) | size_t(uchar(e.key[1])); };
        std::vector<size_t> start(65537, 0);
        for (const Entry& e : entries)
            ++start[bucket(e) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        std::vector<Entry> placed(entries.size());
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const Entry& e : entries)
            placed[next[bucket(e)]++] = e;
        for (size_t b = 0; b + 1 < start.size(); ++b)
            if (start[b + 1] - start[b] > 1)
                std::sort(placed.begin() + qsizetype(start[b]), placed.begin() + qsizetype(start[b + 1]),
                          keyOrder);
        entries.swap(placed);
    }
    else if (allKeyed)
        std::sort(entries.begin(), entries.end(), keyOrder);
    else
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b)
                  { return *a.digest < *b.digest || (*a.digest == *b.digest && !a.prim && b.prim); });
    numbers.reserve(qsizetype(entries.size()));
    qint32 next = 0;
    for (const Entry& e : entries)
    {
        e.stored->number = next;
        numbers.insert(*e.digest, next++);
    }
    numbered = true;
}

void GeometryPool::Clear()
{
    prims.clear();
    verts.clear();
    numbers.clear();
    digestsByNumber.clear();
    storage.clear();
    numbered = false;
    epoch = NewEpoch();
}

bool GeometryPool::Contains(const QByteArray& digest) const
{
    return prims.contains(digest) || verts.contains(digest);
}

void GeometryPool::ReleaseIfUnused(const QByteArray& digest)
{
    if (const auto it = prims.find(digest); it != prims.end())
    {
        if (it.value().isDetached())
        {
            storage.remove(it.value().constData());
            prims.erase(it);
            numbered = false;
            epoch = NewEpoch();
        }
        return;
    }
    if (const auto it = verts.find(digest); it != verts.end())
    {
        if (it.value().isDetached())
        {
            storage.remove(it.value().constData());
            verts.erase(it);
            numbered = false;
            epoch = NewEpoch();
        }
    }
}
