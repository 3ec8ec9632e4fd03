/*
 * Cuts a run on a scan line down to what is still free. Add keeps the taken intervals sorted and
 * disjoint, so it can place a new one by binary search, and Subtract passes them to
 * SubtractIntervals as the covered set.
 */
#include "CoreGui/geometry/SpanList.h"

#include <algorithm>

void SubtractIntervals(const QList<Span>& covered, const Span& run, QList<Span>& out)
{
    if (covered.isEmpty() || run.start > covered.last().end || covered.first().start > run.end)
    {
        out.append(run);
        return;
    }
    Span cur = run;
    // cur is the part of the run not yet settled. With [2, 4] and [6, 8] covered, the run [0, 10]
    // yields [0, 2], then [4, 6], and [8, 10] after the loop.
    for (const Span& c : covered)
    {
        if (c.end <= cur.start)
            continue;
        if (c.start >= cur.end)
            break;
        if (c.start <= cur.start)
        {
            if (c.end >= cur.end)
                return;
            cur.start = c.end;
            continue;
        }
        out.append({cur.start, c.start});
        if (c.end >= cur.end)
            return;
        cur.start = c.end;
    }
    if (cur.end > cur.start)
        out.append(cur);
}

void SpanList::Add(float a, float b)
{
    if (spans.isEmpty() || a > spans.last().end)
    {
        spans.append({a, b});
        return;
    }
    if (b < spans.first().start)
    {
        spans.prepend({a, b});
        return;
    }
    // After every interval that starts at or before a.
    qsizetype i = std::upper_bound(spans.cbegin(), spans.cend(), a,
                                   [](float value, const Span& s) { return value < s.start; }) -
                  spans.cbegin();
    if (i > 0 && spans.at(i - 1).end >= a)
    {
        --i;
        spans[i].end = std::max(spans.at(i).end, b);
    }
    else
        spans.insert(i, {a, b});
    // The interval may now reach later ones: adding [1, 5] to [0, 2], [5, 6], [8, 9] first gives
    // [0, 5], then absorbs [5, 6] and leaves [0, 6], [8, 9].
    while (i + 1 < spans.size() && spans.at(i + 1).start <= spans.at(i).end)
    {
        spans[i].end = std::max(spans.at(i).end, spans.at(i + 1).end);
        spans.removeAt(i + 1);
    }
}

QList<Span> SpanList::Subtract(const Span& run) const
{
    QList<Span> out;
    SubtractIntervals(spans, run, out);
    return out;
}
