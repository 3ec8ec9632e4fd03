#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <unordered_map>
#include <vector>

class PathShape;
class Shape;

// The flattened curves of the outlines a canvas drew, in each path's own
// coordinates, kept per shape for the scale step and tolerance they were
// flattened for (OutlineWalker::ScaleStep): a frame only maps the points,
// one transform per shape, until the step, the tolerance or the outline
// (its change count) changes. Curves are flattened when first drawn, so a
// shape partly in view holds only the curves it showed. A shape seen whole
// holds its outline in drawing order in one store shared by all shapes,
// laid out in the order they were drawn, so that a frame reads it from
// front to back.
//
// What it holds is bounded by its budget, whatever the document's size:
// once full it takes no new shapes (they are drawn without keeping), and a
// trim drops first what the last frames did not draw. GUI thread.
class OutlineCache
{
public:
    // What a point of a whole outline does.
    enum Kind : quint8
    {
        // Starts a polyline.
        Start,
        // A curve's inner point.
        Follow,
        // The end of a line: dropped when it lands within half a pixel of
        // the last point drawn.
        LineEnd,
        // The end of a curve.
        CurveEnd,
    };

    struct Entry
    {
        // What a frame reads of every shape comes first.
        const PathShape* path = nullptr;
        quint64 serial = 0;
        quint32 changes = 0;
        int step = 0;
        double toleranceSq = 0.0;
        quint64 frame = 0;
        // Whole: the outline in drawing order at `offset` in the store,
        // `size` points.
        bool whole = false;
        // MakeWhole found no room for it at this step: not tried again.
        bool noRoom = false;
        qint32 size = 0;
        size_t offset = 0;
        // The box of every vertex and handle, path coordinates.
        QRectF reach;
        // Until whole: per primitive, where its inner points start in
        // `points` (-1: not yet flattened) and how many there are.
        std::vector<qint32> first;
        std::vector<qint32> count;
        // Path coordinates of the curves flattened while not whole.
        std::vector<QPointF> points;

        // Kept for this outline at this step and tolerance.
        bool Holds(const PathShape* p, int s, double tolerance) const;
    };

    // Reads the curves of a whole outline by primitive, in increasing
    // primitive order, as the store holds them.
    class WholeCurves
    {
    public:
        WholeCurves(const OutlineCache& cache, const Entry& entry);
        // The inner points of curve `index` (a valid cubic of the path, at
        // or after the one asked for last) and how many there are.
        const QPointF* Inner(qsizetype index, qint32& count);

    private:
        const PathShape& m_path;
        const QPointF* m_points;
        const Kind* m_kinds;
        size_t m_at = 0;
        qsizetype m_next = 0;
        qint32 m_previousEnd = -1;
    };

    explicit OutlineCache(size_t byteBudget = DefaultByteBudget);

    // The entry for `shape` drawn from `path` at `step`, started over when
    // any of them changed; null when the shape has none and the cache is
    // too full to take it.
    Entry* Fetch(const Shape* shape, const PathShape* path, int step, double toleranceSq, quint64 frame);
    // The inner points of primitive `index` of an entry not yet whole, in
    // path coordinates, flattened on first use.
    template <typename Add>
    void Curve(Entry& entry, qsizetype index, Add&& add);
    // Starts `entry` over for `path` at `step`.
    void Restart(Entry& entry, const PathShape* path, int step, double toleranceSq);
    // For `entries`, each started over and not yet flattened: lays out
    // whole those marked in `whole`, appended to the store in the order
    // given, and flattens every curve of the others; on up to `threads`
    // threads of the shared pool, this one among them. Only the entries are
    // touched until a batch of them is done. Entries the store has no room
    // for are left as they were.
    void PrepareAll(const std::vector<Entry*>& entries, const std::vector<char>& whole, int threads);
    // Flattens what is still missing and lays the outline out in drawing
    // order; false when the path draws nothing or the store has no room
    // (the entry then stays as it was).
    bool MakeWhole(Entry& entry);
    // A whole entry's points and what each does (valid until the next
    // MakeWhole, PrepareAll or Trim).
    const QPointF* WholePoints(const Entry& entry) const { return m_store.data() + entry.offset; }
    const Kind* WholeKinds(const Entry& entry) const { return m_kinds.data() + entry.offset; }
    // Drops the entries not used since frame `oldest` when the cache holds
    // far more than `inUse` entries or fills most of its budget, then, when
    // it is still over its budget, the ones drawn longest ago until it is
    // well within; packs the store when most of it is outlines dropped or
    // started over.
    void Trim(quint64 oldest, size_t inUse);
    void Clear();
    // Grows whenever entries were dropped: pointers to them are then gone.
    int Trims() const { return m_trims; }
    size_t Entries() const { return m_entries.size(); }
    size_t Points() const { return m_points; }
    // Points in the shared store, those of outlines dropped or started
    // over included.
    size_t StoreSize() const { return m_store.size(); }
    // Curves flattened so far.
    qint64 Flattened() const { return m_flattened; }
    // What the entries hold (their points, their tables and themselves),
    // and the most the cache may hold.
    size_t Bytes() const;
    size_t ByteBudget() const { return m_budget; }
    // Takes new shapes only while it holds less than this share of its
    // budget, so that a trim down to it leaves room.
    bool TakesNewShapes() const { return 4 * Bytes() < 3 * m_budget; }

    static constexpr size_t DefaultByteBudget = size_t(64) << 20;
    // What an entry costs beside its points and tables.
    static constexpr size_t EntryBytes = sizeof(Entry) + 48;
    static constexpr size_t PointBytes = sizeof(QPointF) + sizeof(Kind);

private:
    void Flatten(Entry& entry, qsizetype index);
    // Lays `entry` out whole into `sink` (Add(point, kind), Size()),
    // flattening the curves not flattened yet; the box of every vertex and
    // handle.
    template <typename Sink> static QRectF LayOut(Entry& entry, Sink& sink, qint64& flattened);
    // Makes `entry` whole over the store's points from `offset` to its end.
    void Adopt(Entry& entry, size_t offset, const QRectF& reach);
    // Room in the store for `count` more points, packing it first when
    // that makes room; false when the budget has none.
    bool RoomFor(size_t count);
    // Forgets the entry's points.
    void Release(Entry& entry);
    void SetTables(Entry& entry, size_t prims);
    void DropTables(Entry& entry);
    void Pack();
    void Drop(std::unordered_map<const Shape*, Entry>::iterator& it);

    size_t m_budget;
    std::unordered_map<const Shape*, Entry> m_entries;
    // The whole outlines one after another, and the kinds of their points.
    std::vector<QPointF> m_store;
    std::vector<Kind> m_kinds;
    // Outlines laid out by the threads of PrepareAll, one space a thread.
    struct Scratch
    {
        std::vector<QPointF> points;
        std::vector<Kind> kinds;
    };
    std::vector<Scratch> m_scratch;
    // Points of the store still used by an entry.
    size_t m_storeInUse = 0;
    size_t m_points = 0;
    // Table slots (first and count) held by entries not yet whole.
    size_t m_tableSlots = 0;
    qint64 m_flattened = 0;
    int m_trims = 0;
};

template <typename Add>
void OutlineCache::Curve(Entry& entry, qsizetype index, Add&& add)
{
    if (entry.first.empty() || entry.first[size_t(index)] < 0)
        Flatten(entry, index);
    const QPointF* p = entry.points.data() + entry.first[size_t(index)];
    const QPointF* end = p + entry.count[size_t(index)];
    for (; p != end; ++p)
        add(*p);
}
