/*
 * Stores each distinct path list once, keyed by the MD5 digest of its content, so that equal lists
 * share one QList buffer. Putting a record swaps its list for the stored one, and getting looks a
 * list up by the number it had in the file. NumberLists gives out the ids for the current content;
 * lookups by digest or by buffer address return -1 before that. The address table must follow the
 * stores exactly, since an address only has meaning while the pool holds that buffer.
 */
#include "CoreGui/projectfile/GeometryPool.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A negative fileNumber means that the list has no number from a file.
template <typename T>
void Put(GeometryPool& pool, QHash<QByteArray, QList<T>>& store, QHash<qint32, QByteArray>& byNumber,
         QHash<const void*, qint32>& storage, GeometryList<T>& record, qint32 fileNumber)
{
    // Needs the pool to be owned by a shared_ptr; otherwise the weak pointer stays empty.
    record.pool = pool.weak_from_this();
    if (record.list.isEmpty())
    {
        // The empty digest marks a known number with an empty list. No store holds that key, so
        // Get returns an empty record for it.
        if (fileNumber >= 0)
            byNumber.insert(fileNumber, QByteArray());
        return;
    }
    // Already the stored copy itself (every save shares every path again).
    if (fileNumber < 0 && storage.contains(record.list.constData()))
        return;
    // A list with a file number gets here even if it is the stored copy, because its number must
    // still be tied to the digest.
    const QByteArray digest = GeometryPool::Digest(record.list);
    auto it = store.find(digest);
    if (it != store.end())
    {
        if (!record.list.isSharedWith(it.value()))
            record.list = it.value();
    }
    else
    {
        // The insert shares the buffer instead of copying it, so the address noted next is that of
        // the stored list. While the pool holds its reference, a holder that edits its list
        // detaches to a new buffer, and the address keeps its content.
        store.insert(digest, record.list);
        storage.insert(record.list.constData(), -1);
    }
    if (fileNumber >= 0)
        byNumber.insert(fileNumber, digest);
}

// An unknown number, or one whose list has since been released, gives an empty record without a
// pool.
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

// Each primitive takes 12 bytes, three 32-bit values in fixed little-endian order, so the digest
// does not depend on the machine. Two primitives hash 24 bytes.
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
    // 25 bytes per vertex: six floats of 4 bytes and one for the smooth flag. The float bits are
    // hashed as they are, so 0.0 and -0.0 give different digests.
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

void GeometryPool::PutPrims(PrimList& record, qint32 fileNumber)
{
    Put(*this, prims, digestsByNumber, storageNumbers, record, fileNumber);
}

void GeometryPool::PutVerts(VertList& record, qint32 fileNumber)
{
    Put(*this, verts, digestsByNumber, storageNumbers, record, fileNumber);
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
    return storageNumbers.value(data, -1);
}

qint32 GeometryPool::IdOf(const QByteArray& digest) const
{
    return numbers.value(digest, -1);
}

bool GeometryPool::IsShared(const QByteArray& digest) const
{
    // A detached list has the pool as its only holder; any further reference makes it shared.
    if (const auto it = prims.constFind(digest); it != prims.constEnd())
        return !it.value().isDetached();
    if (const auto it = verts.constFind(digest); it != verts.constEnd())
        return !it.value().isDetached();
    return false;
}

void GeometryPool::NumberLists()
{
    numbers.clear();
    // In byte-wise ascending digest order over both kinds; a pool normally
    // holds only one.
    struct Entry
    {
        const QByteArray* digest;
        bool prim;
        const void* storage;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(prims.size() + verts.size()));
    for (auto it = prims.cbegin(); it != prims.cend(); ++it)
        entries.push_back({&it.key(), true, it.value().constData()});
    for (auto it = verts.cbegin(); it != verts.cend(); ++it)
        entries.push_back({&it.key(), false, it.value().constData()});
    // If both kinds have the same digest, the vertex list sorts first. The primitive list then
    // overwrites its entry in numbers, while each buffer keeps its own id in storageNumbers.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b)
              { return *a.digest < *b.digest || (*a.digest == *b.digest && !a.prim && b.prim); });
    qint32 next = 0;
    for (const Entry& e : entries)
    {
        storageNumbers.insert(e.storage, next);
        numbers.insert(*e.digest, next++);
    }
}

void GeometryPool::Clear()
{
    prims.clear();
    verts.clear();
    numbers.clear();
    digestsByNumber.clear();
    storageNumbers.clear();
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
            // The address must go before the buffer does: once freed, it could be reused by
            // another list, which Put would then mistake for the stored copy.
            storageNumbers.remove(it.value().constData());
            prims.erase(it);
        }
        return;
    }
    if (const auto it = verts.find(digest); it != verts.end())
    {
        if (it.value().isDetached())
        {
            storageNumbers.remove(it.value().constData());
            verts.erase(it);
        }
    }
}
