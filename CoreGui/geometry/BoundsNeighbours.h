#pragma once

#include "CoreGui/geometry/BoundsOrder.h"

#include <QList>

#include <vector>

// Shapes by their world bounds, in the order of CompareBoundsDescending, as
// the duplicate searches take them, with the later entries that lie near an
// entry: x and y both closer than `reach`. Each entry is taken at most once.
//
// The entries fall into bands of x `reach` wide, each also sorted by y, so an
// entry meets only the entries of its own band and the next two that lie
// near it in y: shapes that share a column, or whose x differ by rounding
// alone, cost no more than scattered ones, and taking an entry costs nothing.
//
// Entries with a bound that is not finite sort last, in list order, and lie
// near nothing: their outlines match no other.
class BoundsNeighbours
{
public:
    BoundsNeighbours(const QList<Shape*>& shapes, float reach);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    const ShapeBounds& at(qsizetype i) const { return m_entries[size_t(i)]; }

    // The entries after i that are not taken and lie near it, ascending.
    void Near(qsizetype i, std::vector<qsizetype>& out) const;

    void Take(qsizetype i) { m_taken[size_t(i)] = 1; }
    bool Taken(qsizetype i) const { return m_taken[size_t(i)] != 0; }

private:
    float m_reach;
    std::vector<ShapeBounds> m_entries;
    std::vector<char> m_taken;
    qsizetype m_finite = 0; // entries before this one have finite bounds
    // Bands of consecutive entries: where each starts (one more at the end),
    // and the number of its x, floor(x / reach), which falls from band to band.
    std::vector<qsizetype> m_bandStart;
    std::vector<double> m_bandKey;
    std::vector<qint32> m_bandOf; // per finite entry
    // Per band, from its start: its entries by ascending y, and their y.
    std::vector<qint32> m_byY;
    std::vector<float> m_yByY;
};
