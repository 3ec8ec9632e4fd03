#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// One path vertex. Handles are absolute positions, not offsets; a vertex
// used only by lines keeps whatever its handles hold.
struct PathVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float outX = 0.0f; // control point of the curve leaving this vertex
    float outY = 0.0f;
    float inX = 0.0f; // control point of the curve arriving here
    float inY = 0.0f;
    bool smooth = false;

    constexpr PathVertex() = default;
    // Both handles on the position.
    constexpr explicit PathVertex(const Point2& p) : x(p.x), y(p.y), outX(p.x), outY(p.y), inX(p.x), inY(p.y)
    {
    }
    constexpr PathVertex(const Point2& p, const Point2& out, const Point2& in, bool isSmooth = false)
        : x(p.x), y(p.y), outX(out.x), outY(out.y), inX(in.x), inY(in.y), smooth(isSmooth)
    {
    }

    Point2 Pos() const { return Point2(x, y); }
    Point2 OutHandle() const { return Point2(outX, outY); }
    Point2 InHandle() const { return Point2(inX, inY); }
    void SetPos(const Point2& p)
    {
        x = p.x;
        y = p.y;
    }
    void SetOutHandle(const Point2& p)
    {
        outX = p.x;
        outY = p.y;
    }
    void SetInHandle(const Point2& p)
    {
        inX = p.x;
        inY = p.y;
    }

    // Float comparison: -0 equals +0, NaN equals nothing.
    bool operator==(const PathVertex& o) const
    {
        return x == o.x && y == o.y && outX == o.outX && outY == o.outY && inX == o.inX && inY == o.inY &&
               smooth == o.smooth;
    }
    bool operator!=(const PathVertex& o) const { return !(*this == o); }
};

// Hash of a vertex's exact values, as its operator== compares them: -0 is
// folded into +0 before the bits are taken, so equal vertices hash alike.
struct PathVertexValueHash
{
    std::size_t operator()(const PathVertex& v) const noexcept
    {
        const float f[6] = {v.x + 0.0f, v.y + 0.0f, v.outX + 0.0f, v.outY + 0.0f, v.inX + 0.0f, v.inY + 0.0f};
        std::size_t h = v.smooth ? 0x9e3779b9u : 0u;
        for (float value : f)
            h ^= std::size_t(std::bit_cast<quint32>(value)) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

enum PrimType : qint32
{
    PrimType_Line = 0,
    PrimType_Bezier = 1,
};

// One primitive; refers to its vertices by index. start == end is allowed.
struct PathPrim
{
    qint32 type = PrimType_Line;
    qint32 start = 0;
    qint32 end = 0;

    constexpr PathPrim() = default;
    constexpr PathPrim(qint32 primType, qint32 startVertex, qint32 endVertex)
        : type(primType), start(startVertex), end(endVertex)
    {
    }

    bool IsBezier() const { return type == PrimType_Bezier; }
    bool operator==(const PathPrim& o) const { return type == o.type && start == o.start && end == o.end; }
    bool operator!=(const PathPrim& o) const { return !(*this == o); }
};

class GeometryPool;

// The numbers of the lists a save has written: numbers run from 0 up to the
// pool's size, so each takes a bit.
class WrittenNumbers
{
public:
    bool contains(qint32 number) const
    {
        return number >= 0 && size_t(number) < bits.size() && bits[size_t(number)];
    }
    void insert(qint32 number)
    {
        if (number < 0)
            return;
        if (size_t(number) >= bits.size())
            bits.resize(std::max(size_t(number) + 1, bits.size() * 2));
        bits[size_t(number)] = true;
    }
    void clear() { bits.clear(); }
    bool isEmpty() const { return std::find(bits.begin(), bits.end(), true) == bits.end(); }
    // The same numbers as `set`.
    bool operator==(const QSet<qint32>& set) const
    {
        if (qsizetype(std::count(bits.begin(), bits.end(), true)) != set.size())
            return false;
        for (const qint32 number : set)
            if (!contains(number))
                return false;
        return true;
    }

private:
    std::vector<bool> bits;
};

// A path's vertex or primitive list: implicitly shared storage plus the pool
// it was shared through. The pool link is weak, so a record may outlive its
// pool (undo steps, clipboard); it then just releases its storage.
template <typename T> class GeometryList
{
public:
    GeometryList() = default;
    explicit GeometryList(const QList<T>& items) : list(items) {}
    GeometryList(const GeometryList& other)
        : list(other.list), pool(other.pool), storedData(other.storedData), storedEpoch(other.storedEpoch)
    {
    }
    // A moved-from record is left empty: it has nothing to release.
    GeometryList(GeometryList&& other) noexcept
        : list(std::move(other.list)), pool(std::move(other.pool)), storedData(other.storedData),
          storedEpoch(other.storedEpoch)
    {
        other.list = QList<T>();
        other.storedData = nullptr;
    }
    GeometryList& operator=(GeometryList&& other)
    {
        if (this != &other)
        {
            QList<T> keep = std::move(other.list);
            std::weak_ptr<GeometryPool> keepPool = std::move(other.pool);
            other.list = QList<T>();
            Release();
            list = std::move(keep);
            pool = std::move(keepPool);
            storedData = std::exchange(other.storedData, nullptr);
            storedEpoch = other.storedEpoch;
        }
        return *this;
    }
    GeometryList& operator=(const GeometryList& other)
    {
        if (this != &other)
        {
            const QList<T> keep = other.list; // other may hold our storage
            const std::weak_ptr<GeometryPool> keepPool = other.pool;
            const void* keepData = other.storedData;
            Release();
            list = keep;
            pool = keepPool;
            storedData = keepData;
            storedEpoch = other.storedEpoch;
        }
        return *this;
    }
    ~GeometryList()
    {
        Release();
        pool.reset();
    }

    // Drops the storage. When it was shared through a pool that still exists
    // and the pool's copy is then referenced by the pool alone, the pool
    // forgets it. The pool link stays.
    void Release();
    // Replaces the contents; the old contents are released as above.
    void Assign(const QList<T>& items)
    {
        const QList<T> keep = items;
        Release();
        list = keep;
    }
    void DetachFromPool()
    {
        pool.reset();
        storedData = nullptr;
    }
    std::shared_ptr<GeometryPool> Pool() const { return pool.lock(); }
    bool HasPool() const { return !pool.expired(); }

    qsizetype Count() const { return list.size(); }
    bool IsEmpty() const { return list.isEmpty(); }
    const T& At(qsizetype i) const { return list.at(i); }
    const T& operator[](qsizetype i) const { return list.at(i); }
    // Writable access unshares the storage (copy on write).
    T& operator[](qsizetype i) { return list[i]; }
    void Append(const T& item) { list.append(item); }

    QList<T> list;
    std::weak_ptr<GeometryPool> pool;
    // Where the pool's stored copy started when this record last held it,
    // and the pool's epoch then: while both still hold, sharing the record
    // again needs no look-up (every save shares every path again).
    const void* storedData = nullptr;
    quint64 storedEpoch = 0;
};

using VertList = GeometryList<PathVertex>;
using PrimList = GeometryList<PathPrim>;

// One stored copy of every distinct vertex or primitive list of a document,
// keyed by the MD5 digest of the list's little-endian bytes. The document
// keeps one pool for vertices and one for primitives; create them with
// std::make_shared so that the lists put into them can link back.
class GeometryPool : public std::enable_shared_from_this<GeometryPool>
{
public:
    GeometryPool() = default;
    GeometryPool(const GeometryPool&) = delete;
    GeometryPool& operator=(const GeometryPool&) = delete;

    // Prims: type, start, end as int32 each. Verts: six float32, then the
    // smooth byte. An empty list gives an empty digest.
    static QByteArray Digest(const QList<PathPrim>& prims);
    static QByteArray Digest(const QList<PathVertex>& verts);

    // Shares the record's list: it adopts the stored copy with the same
    // digest, or the pool keeps a copy of it. The record is linked to the
    // pool. fileNumber >= 0 (reading) also names the digest under that
    // number. Empty lists are never stored.
    // `digest`, when not null, is the record's digest, made beforehand.
    void PutPrims(PrimList& record, qint32 fileNumber = -1, const QByteArray& digest = QByteArray());
    void PutVerts(VertList& record, qint32 fileNumber = -1, const QByteArray& digest = QByteArray());

    // Digests by where a list's storage starts.
    using StorageDigests = QHash<const void*, QByteArray>;
    // Moves the lists of `staged` into this pool without hashing them again.
    // `staged` was filled where its paths were made (a reading worker) and is
    // left empty. A list whose digest is new here is stored with its own
    // storage, so its holders hold the stored copy already and only need
    // linking (LinkTaken); for a digest this pool has, `duplicates` gets the
    // staged storage and the digest, for putting its holders with it. A
    // list whose holders all changed since stays stored until released with
    // ReleaseStorageIfUnused.
    void TakeLists(GeometryPool& staged, StorageDigests& duplicates);
    template <typename T> void LinkTaken(GeometryList<T>& record) { record.pool = weak_from_this(); }
    // ReleaseIfUnused for the stored list whose storage starts at `data`.
    void ReleaseStorageIfUnused(const void* data);
    // The digests of the stored lists, in no particular order.
    QList<QByteArray> Digests() const;
    // The stored list recorded under a file number, linked to this pool, or
    // an empty record.
    PrimList GetPrims(qint32 fileNumber);
    VertList GetVerts(qint32 fileNumber);

    // A copy of this pool's numbering as it stands, for a save written a
    // slice at a time: its ids, shared lists and written set stay those of
    // this moment whatever this pool does meanwhile. It holds no list: the
    // lists it is asked about are those of copied paths, which hold them.
    // Nothing is put into the copy. Taken before the pool was numbered, the
    // copy numbers itself with NumberLists, on any one thread: the numbers
    // are those the pool would have given at the copy's moment.
    // Without `noteUnshared` the copy takes every stored list for shared.
    // Until ReleaseOriginal the copy also keeps the pool's storage table as
    // it was, so that the pool unshares it itself when it changes it
    // meanwhile: Qt tests the share count with a relaxed load, and a copy
    // numbered on another thread that let go of the table there would
    // leave the pool writing in place what that thread read, unordered.
    std::shared_ptr<GeometryPool> NumberedCopy(bool noteUnshared = true) const;
    // Of a numbered copy, on the pool's own thread once the copy's
    // numbering is done (the thread that numbered it joined): lets go of
    // the pool's storage table the copy kept.
    void ReleaseOriginal() { original.clear(); }

    // Number of the list from the last NumberLists, or -1.
    qint32 IdOf(const QByteArray& digest) const;
    qint32 IdOf(const QList<PathPrim>& prims) const { return IdOf(Digest(prims)); }
    qint32 IdOf(const QList<PathVertex>& verts) const { return IdOf(Digest(verts)); }
    // The number from the last NumberLists of the stored list whose storage
    // starts at `data` (a list that holds the stored copy itself), or -1.
    qint32 NumberOfStorage(const void* data) const;
    // The pool stores a list under the digest and something else holds it too.
    bool IsShared(const QByteArray& digest) const;
    // The id a shared list is written under, or -1: the number of the stored
    // list the path holds, else of one with the same contents that is shared.
    qint32 SharedIdOf(const QList<PathPrim>& prims) const;
    qint32 SharedIdOf(const QList<PathVertex>& verts) const;
    // The digest of the stored list whose storage starts at `data`, or a
    // null array.
    QByteArray DigestOfStorage(const void* data) const;
    // Numbers the stored lists 0, 1, ... in byte-wise ascending digest order.
    void NumberLists();
    // Empties the lists, numbers and file numbers; not the written set.
    void Clear();

    bool Contains(const QByteArray& digest) const;
    qsizetype Count() const { return prims.size() + verts.size(); }

    // Removes the entry when its stored copy is referenced by the pool alone.
    void ReleaseIfUnused(const QByteArray& digest);

    // Whether the record holds a stored copy of this pool itself.
    template <typename T> bool HoldsStored(const GeometryList<T>& record) const
    {
        if (record.storedData && record.storedData == record.list.constData() && record.storedEpoch == epoch)
            return true;
        return !record.list.isEmpty() && storage.contains(record.list.constData());
    }

    // Whether putting the record in would change nothing: it holds the
    // stored copy it held at the last share, and nothing left the pool
    // since. Reads the record and the pool only.
    template <typename T> bool HeldSinceShare(const GeometryList<T>& record) const
    {
        return record.storedData && record.storedData == record.list.constData() && record.storedEpoch == epoch;
    }
    // The same, or it holds one of this pool's stored copies and names this
    // pool (`self`, this pool's weak_from_this, taken once for many): a put
    // would only note that in the record.
    template <typename T>
    bool PutKeepsList(const GeometryList<T>& record, const std::weak_ptr<const GeometryPool>& self) const
    {
        if (HeldSinceShare(record))
            return true;
        return !record.list.isEmpty() && storage.contains(record.list.constData()) &&
               !record.pool.owner_before(self) && !self.owner_before(record.pool);
    }

    // Room for that many more lists of each kind, ahead of putting many.
    void Reserve(qsizetype moreVerts, qsizetype morePrims);

    // Changes whenever a stored list may have left the pool; unique among
    // all pools, so a record's note of it names this pool too.
    quint64 Epoch() const { return epoch; }

    // Numbers whose list text the current save has written; the writer
    // empties it before numbering.
    WrittenNumbers written;

private:
    template <typename T> qint32 SharedId(const QList<T>& list) const;

    // Every stored list has one entry, of its kind.
    struct Stored
    {
        QByteArray digest;
        qint32 number = -1;
        bool prim = false;
    };
    QHash<QByteArray, QList<PathPrim>> prims;
    QHash<QByteArray, QList<PathVertex>> verts;
    QHash<QByteArray, qint32> numbers;
    QHash<qint32, QByteArray> digestsByNumber;
    // Every stored list by where its storage starts: its digest, and its
    // number or -1.
    QHash<const void*, Stored> storage;
    // Of a numbered copy: the pool's storage table as it was copied, until
    // ReleaseOriginal.
    QHash<const void*, Stored> original;
    // The numbers are those of the stored lists as they are now.
    bool numbered = false;
    // A numbered copy, and the digests of the lists only the pool held then.
    bool frozen = false;
    QSet<QByteArray> unsharedWhenCopied;
    quint64 epoch = NewEpoch();
    static quint64 NewEpoch();
};

// Pools of paths read away from any document (on a reader's worker), for
// the document to take without hashing them again (Project::PrepareGeometry).
struct PreparedGeometry
{
    std::shared_ptr<GeometryPool> vertexPool = std::make_shared<GeometryPool>();
    std::shared_ptr<GeometryPool> primPool = std::make_shared<GeometryPool>();
    // Path by path in the order the group's descendants are visited: where
    // its vertex and primitive storage started once shared, and whether
    // that is another path's storage it took.
    struct Path
    {
        const void* verts = nullptr;
        const void* prims = nullptr;
        bool vertsTaken = false;
        bool primsTaken = false;
    };
    std::vector<Path> paths;
};

template <typename T> void GeometryList<T>::Release()
{
    storedData = nullptr;
    if (list.isEmpty())
    {
        list = QList<T>();
        return;
    }
    // Even a record that holds its storage alone is checked: a writable access
    // may have unshared it without changing it, leaving the pool's copy of the
    // same contents held by the pool alone.
    std::shared_ptr<GeometryPool> p = pool.lock();
    if (!p)
    {
        list = QList<T>();
        return;
    }
    // The stored copy itself is known by where it starts: no digest to make.
    QByteArray digest = p->DigestOfStorage(list.constData());
    if (digest.isNull())
        digest = GeometryPool::Digest(list);
    list = QList<T>();
    p->ReleaseIfUnused(digest);
}
