#include "CoreGui/projectfile/GeometryPool.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstring>

namespace
{
void AppendInt(QByteArray& bytes, qint32 value)
{
    char raw[4];
    qToLittleEndian<qint32>(value, raw);
    bytes.append(raw, 4);
}

void AppendFloat(QByteArray& bytes, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    char raw[4];
    qToLittleEndian<quint32>(bits, raw);
    bytes.append(raw, 4);
}

template <typename T>
void Put(GeometryPool& pool, QMap<QByteArray, QList<T>>& store, QMap<qint32, QByteArray>& byNumber,
         GeometryList<T>& record, qint32 fileNumber)
{
    record.pool = pool.weak_from_this();
    if (record.list.isEmpty())
    {
        if (fileNumber >= 0)
            byNumber.insert(fileNumber, QByteArray());
        return;
    }
    const QByteArray digest = GeometryPool::Digest(record.list);
    auto it = store.find(digest);
    if (it != store.end())
    {
        if (!record.list.isSharedWith(it.value()))
            record.list = it.value();
    }
    else
    {
        store.insert(digest, record.list);
    }
    if (fileNumber >= 0)
        byNumber.insert(fileNumber, digest);
}

template <typename T>
GeometryList<T> Get(GeometryPool& pool, const QMap<QByteArray, QList<T>>& store,
                    const QMap<qint32, QByteArray>& byNumber, qint32 fileNumber)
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
    QByteArray bytes;
    bytes.reserve(prims.size() * 12);
    for (const PathPrim& p : prims)
    {
        AppendInt(bytes, p.type);
        AppendInt(bytes, p.start);
        AppendInt(bytes, p.end);
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray GeometryPool::Digest(const QList<PathVertex>& verts)
{
    if (verts.isEmpty())
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(verts.size() * 25);
    for (const PathVertex& v : verts)
    {
        AppendFloat(bytes, v.x);
        AppendFloat(bytes, v.y);
        AppendFloat(bytes, v.outX);
        AppendFloat(bytes, v.outY);
        AppendFloat(bytes, v.inX);
        AppendFloat(bytes, v.inY);
        bytes.append(char(v.smooth ? 1 : 0));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

void GeometryPool::PutPrims(PrimList& record, qint32 fileNumber)
{
    Put(*this, prims, digestsByNumber, record, fileNumber);
}

void GeometryPool::PutVerts(VertList& record, qint32 fileNumber)
{
    Put(*this, verts, digestsByNumber, record, fileNumber);
}

PrimList GeometryPool::GetPrims(qint32 fileNumber)
{
    return Get(*this, prims, digestsByNumber, fileNumber);
}

VertList GeometryPool::GetVerts(qint32 fileNumber)
{
    return Get(*this, verts, digestsByNumber, fileNumber);
}

qint32 GeometryPool::IdOf(const QByteArray& digest) const
{
    return numbers.value(digest, -1);
}

bool GeometryPool::IsShared(const QByteArray& digest) const
{
    if (const auto it = prims.constFind(digest); it != prims.constEnd())
        return !it.value().isDetached();
    if (const auto it = verts.constFind(digest); it != verts.constEnd())
        return !it.value().isDetached();
    return false;
}

void GeometryPool::NumberLists()
{
    numbers.clear();
    // Both maps are ordered by digest; a pool normally fills only one.
    auto p = prims.constKeyValueBegin();
    auto v = verts.constKeyValueBegin();
    qint32 next = 0;
    while (p != prims.constKeyValueEnd() || v != verts.constKeyValueEnd())
    {
        const bool takePrim =
            v == verts.constKeyValueEnd() || (p != prims.constKeyValueEnd() && p->first < v->first);
        if (takePrim)
        {
            numbers.insert(p->first, next++);
            ++p;
        }
        else
        {
            numbers.insert(v->first, next++);
            ++v;
        }
    }
}

void GeometryPool::Clear()
{
    prims.clear();
    verts.clear();
    numbers.clear();
    digestsByNumber.clear();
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
            prims.erase(it);
        return;
    }
    if (const auto it = verts.find(digest); it != verts.end())
    {
        if (it.value().isDetached())
            verts.erase(it);
    }
}
