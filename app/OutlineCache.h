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
// shape partly in view holds only the curves it showed; a shape seen whole
// holds its outline in drawing order. GUI thread.
class OutlineCache
{
public:
    // What a point of a whole outline does.
    enum Kind : quint8
    {
        // Starts a polyline.
        Start,
        // Follows the last point: a curve's inner point or end.
        Follow,
        // The end of a line: dropped when it lands within half a pixel of
        // the last point drawn.
        LineEnd,
    };

    struct Entry
    {
        const PathShape* path = nullptr;
        quint64 serial = 0;
        quint32 changes = 0;
        double toleranceSq = 0.0;
        int step = 0;
        quint64 frame = 0;
        // Per primitive, where its inner points start in `points` (-1: not
        // yet flattened) and how many there are.
        std::vector<qint32> first;
        std::vector<qint32> count;
        // Path coordinates. Once `whole`, the whole outline in drawing
        // order, with `kinds` beside it.
        std::vector<QPointF> points;
        std::vector<Kind> kinds;
        bool whole = false;
        // The box of every vertex and handle, path coordinates.
        QRectF reach;

        // Kept for this outline at this step and tolerance.
        bool Holds(const PathShape* p, int s, double tolerance) const;
    };

    // The entry for `shape` drawn from `path` at `step`, started over when
    // any of them changed.
    Entry* Fetch(const Shape* shape, const PathShape* path, int step, double toleranceSq, quint64 frame);
    // The inner points of primitive `index`, in path coordinates, flattened
    // on first use.
    template <typename Add>
    void Curve(Entry& entry, qsizetype index, Add&& add);
    // Flattens what is still missing and lays the outline out in drawing
    // order; false when the path draws nothing.
    bool MakeWhole(Entry& entry);
    // Drops the entries not used since frame `oldest` when the cache holds
    // far more than `inUse` entries.
    void Trim(quint64 oldest, size_t inUse);
    void Clear();
    // Grows whenever entries were dropped: pointers to them are then gone.
    int Trims() const { return m_trims; }
    size_t Entries() const { return m_entries.size(); }
    size_t Points() const { return m_points; }
    // Curves flattened so far.
    qint64 Flattened() const { return m_flattened; }

    // Past this many kept points Trim drops every entry the last frame did
    // not use.
    static constexpr size_t PointBudget = size_t(16) << 20;

private:
    void Flatten(Entry& entry, qsizetype index);

    std::unordered_map<const Shape*, Entry> m_entries;
    size_t m_points = 0;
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
