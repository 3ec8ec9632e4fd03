#pragma once

#include "CoreGui/foundation/Rect2.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <unordered_map>
#include <vector>

class PathShape;
class Shape;

// The subdivided curves of the outlines a canvas drew, each shape's kept
// for the transform, tolerance and level of detail it was drawn with: a
// frame that draws a shape again with all of them unchanged takes the same
// points instead of subdividing anew. A change of the shape's outline (its
// change count), of the view or of the shape's place starts the shape's
// entry over. Curves are subdivided when first drawn, so a shape partly in
// view holds only its visible curves. GUI thread.
class OutlineCache
{
public:
    struct Entry
    {
        const PathShape* path = nullptr;
        quint64 serial = 0;
        quint32 changes = 0;
        double t[6] = {};
        double toleranceSq = 0.0;
        quint64 frame = 0;
        // Per primitive, where its points start in `points` (-1: not yet
        // subdivided) and how many there are.
        std::vector<qint32> first;
        std::vector<qint32> count;
        std::vector<QPointF> points;
        // The whole outline as drawn when every curve is in view: its
        // polylines one after another, their lengths, and the box of every
        // point and handle. Empty until recorded.
        bool whole = false;
        std::vector<QPointF> strokes;
        std::vector<qint32> runs;
        QRectF reach;

        // Kept for this outline, drawn through `t` at this tolerance.
        bool Holds(const PathShape* p, const QTransform& t, double tolerance) const;

        // The recorded polylines stand for a walk within `screen`: every
        // curve is in view there.
        bool Within(const Rect2& screen) const
        {
            return whole && reach.left() >= double(screen.x) && reach.right() <= double(screen.Right()) &&
                   reach.top() >= double(screen.y) && reach.bottom() <= double(screen.Top());
        }
    };

    // The entry for `shape` drawn from `path` through `t`, started over
    // when any of them changed.
    Entry* Fetch(const Shape* shape, const PathShape* path, const QTransform& t, double toleranceSq, quint64 frame);
    // The inner points of primitive `index` (device pixels), subdivided on
    // first use.
    template <typename Add>
    void Curve(Entry& entry, qsizetype index, const QPointF& q0, const QPointF& q1, const QPointF& q2,
               const QPointF& q3, Add&& add);
    // The entry's strokes, runs and reach were written (they held `before`
    // points): its recorded outline stands.
    void Recorded(Entry& entry, size_t before);
    // Drops the entries not used since frame `oldest` when the cache holds
    // far more than `inUse` entries.
    void Trim(quint64 oldest, size_t inUse);
    void Clear();
    // Grows whenever entries were dropped: pointers to them are then gone.
    int Trims() const { return m_trims; }
    size_t Entries() const { return m_entries.size(); }
    size_t Points() const { return m_points; }

    // Past this many kept points Trim drops every entry the last frame did
    // not use.
    static constexpr size_t PointBudget = size_t(16) << 20;

private:
    void Subdivide(Entry& entry, qsizetype index, const QPointF& q0, const QPointF& q1, const QPointF& q2,
                   const QPointF& q3);

    std::unordered_map<const Shape*, Entry> m_entries;
    size_t m_points = 0;
    int m_trims = 0;
};

template <typename Add>
void OutlineCache::Curve(Entry& entry, qsizetype index, const QPointF& q0, const QPointF& q1, const QPointF& q2,
                         const QPointF& q3, Add&& add)
{
    if (entry.first.empty() || entry.first[size_t(index)] < 0)
        Subdivide(entry, index, q0, q1, q2, q3);
    const QPointF* p = entry.points.data() + entry.first[size_t(index)];
    const QPointF* end = p + entry.count[size_t(index)];
    for (; p != end; ++p)
        add(*p);
}
