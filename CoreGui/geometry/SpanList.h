#pragma once

#include <QList>

// An interval [start, end] along a scan line, in millimetres.
struct Span
{
    float start = 0.0f;
    float end = 0.0f;

    bool operator==(const Span& o) const { return start == o.start && end == o.end; }
};

// Appends to `out` the parts of `run` that no interval of `covered` (sorted
// by start; they may touch or overlap) covers, in ascending order. Inside a
// walk no piece of zero length is made; a run that misses every interval
// comes back whole.
void SubtractIntervals(const QList<Span>& covered, const Span& run, QList<Span>& out);

// Sorted, disjoint intervals: what earlier images of a scan line have taken.
class SpanList
{
public:
    // Adds [a, b], merging it with every interval it overlaps or touches.
    void Add(float a, float b);
    // The parts of `run` that the list does not cover.
    QList<Span> Subtract(const Span& run) const;
    void Clear() { spans.clear(); }

    QList<Span> spans;
};
