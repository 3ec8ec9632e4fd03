// Orders of flood fills: by region (the head finishes one area before it
// moves on) and, on galvo drivers, snake runs.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/raster/RasterScanner.h"
#include "CoreGui/raster/ScanPathWriter.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>
#include <cstdlib>

namespace
{
// Spans are stored as two neighbouring crossings, so an odd last one has no partner and is left
// out: 5 crossings count as 4.
inline qsizetype EvenCount(const QList<ScanCrossing>& line)
{
    return line.size() & ~qsizetype(1);
}
} // namespace

qint32 RasterScanner::NextLineWithPairs(qint32 cur, qint32 dir) const
{
    for (qint32 i = cur + dir; i >= 0 && i < lineCount; i += dir)
        if (EvenCount(crossings[size_t(i)]) > 0)
            return i;
    return -1;
}

// Weighs sideways distance against lines passed: a pair costs the distance from x to its middle,
// plus one spacing for each line between it and the line next to cur. On a tie the line met first
// stays.
qint32 RasterScanner::NearestPairLine(qint32 cur, qint32 dir, float x, float spacing) const
{
    float best = 1.0e26f;
    float penalty = 0.0f;
    qint32 found = -1;
    for (qint32 i = cur + dir; i >= 0 && i < lineCount; i += dir)
    {
        const QList<ScanCrossing>& line = crossings[size_t(i)];
        const qsizetype n = EvenCount(line);
        for (qsizetype k = 0; k < n; k += 2)
        {
            const float d = std::fabs((line.at(k).x + line.at(k + 1).x) * 0.5f - x) + penalty;
            if (d < best)
            {
                best = d;
                found = i;
            }
        }
        penalty += spacing;
        // With a candidate in hand the search ends once the penalty passes 50, which at a spacing
        // of 0.1 is about 500 lines.
        if (found >= 0 && penalty > 50.0f)
            break;
    }
    return found;
}

// Peels the fill into regions. Each round empties the scanner's lists, moves at most one joined
// span per line into them from the work copy, and has EmitLines write the result. EmitLines starts
// afresh on each call, so a region begins in the forward direction.
void RasterScanner::EmitRegions(float lineOffset, bool bidirectional, bool ramp, float rampLength,
                                const SpatialQuery* rampIndex)
{
    // The scanner's lists hold one region at a time; the rest waits here.
    std::vector<QList<ScanCrossing>> work = crossings;
    qsizetype remaining = 0;
    for (const QList<ScanCrossing>& line : work)
        remaining += EvenCount(line);

    auto move = [&](QList<ScanCrossing>& from, qsizetype k, qint32 line)
    {
        // Both crossings are copied first because the removal shifts the list. AddCrossing then
        // sorts them into the scanner's own line.
        const ScanCrossing c0 = from.at(k);
        const ScanCrossing c1 = from.at(k + 1);
        from.remove(k, 2);
        AddCrossing(c0.x, c0.direction, c0.power, line);
        AddCrossing(c1.x, c1.direction, c1.power, line);
        remaining -= 2;
    };

    while (remaining >= 1)
    {
        for (QList<ScanCrossing>& line : crossings)
            line.clear();
        bool started = false;
        float a = 0.0f;
        float b = 0.0f;
        for (qint32 L = 0; L < lineCount; ++L)
        {
            QList<ScanCrossing>& w = work[size_t(L)];
            qsizetype n = EvenCount(w);
            if (n == 0)
                continue;
            if (!started)
            {
                // A region starts with the rightmost pair of the first line that still has one; a
                // and b hold the span that the next line is matched against.
                a = w.at(n - 2).x;
                b = w.at(n - 1).x;
                move(w, n - 2, L);
                started = true;
            }
            else
            {
                // Nearer the span and nearer the line's right end is cheaper.
                float best = 1.0e23f;
                qsizetype chosen = n - 2;
                for (qsizetype k = n - 2; k >= 0; k -= 2)
                {
                    const float x0 = w.at(k).x;
                    const float x1 = w.at(k + 1).x;
                    // Take a span of 10 to 20 and a line with pairs 11 to 21 and 30 to 40. The
                    // right pair costs 2 + ln 40 + ln 10 + ln 20, about 11; the left one costs 4 +
                    // ln 2 + ln 1, about 4.7, and wins in spite of its place.
                    float cost = float(n - k) + std::log(std::fabs(x0 + x1 - (a + b)));
                    if (x0 < a)
                        cost += std::log(a - x0);
                    if (x0 > b)
                        cost += std::log(x0 - b);
                    if (x1 < a)
                        cost += std::log(a - x1);
                    if (x1 > b)
                        cost += std::log(x1 - b);
                    if (cost < best)
                    {
                        best = cost;
                        chosen = k;
                    }
                }
                a = w.at(chosen).x;
                b = w.at(chosen + 1).x;
                move(w, chosen, L);
            }
            // Pairs of the same line within the link distance join.
            for (bool joined = true; joined;)
            {
                // A join widens the span and can bring a pair within reach that this pass has
                // already gone by, so passes repeat until one joins nothing. Walking k downwards
                // keeps the remaining indices valid after a removal.
                joined = false;
                n = EvenCount(w);
                for (qsizetype k = n - 2; k >= 0; k -= 2)
                {
                    const float x0 = w.at(k).x;
                    const float x1 = w.at(k + 1).x;
                    if (std::fabs(b - x0) <= linkDistance || std::fabs(a - x1) <= linkDistance)
                    {
                        a = std::min(a, x0);
                        b = std::max(b, x1);
                        move(w, k, L);
                        joined = true;
                    }
                }
            }
        }
        if (!started)
            break;
        EmitLines(*result, lineOffset, bidirectional, ramp, rampLength, rampIndex);
    }
}

// Burns a run by stepping from line to line and taking one overlapping pair on each, with the
// direction reversed every time. Written pairs are removed from crossings, so the lists shrink to
// nothing unless the user cancels.
void RasterScanner::SnakeFillOrder(float lineOffset, bool join)
{
    qsizetype total = 0;
    for (const QList<ScanCrossing>& line : crossings)
        total += EvenCount(line);
    if (total < 1)
        return;
    PathShape& out = *result;
    QElapsedTimer timer;
    timer.start();
    qsizetype done = 0;
    qint32 cur = -1;
    qint32 dir = 1;
    bool forward = true;
    // A huge lo means there is no previous span; then any pair on the chosen line qualifies. hi is
    // the x where the last segment ended.
    float lo = 1.0e26f;
    float hi = 0.0f;
    bool needNew = true;

    while (total - done >= 1)
    {
        // 1. The line.
        qint32 L = -1;
        if (needNew)
        {
            // A new run looks both ways from the current line. The side fewer lines away wins, and
            // a tie keeps the current direction.
            const qint32 f = NearestPairLine(cur, dir, hi, interval);
            const qint32 g = NearestPairLine(cur, -dir, hi, interval);
            if (f < 0 && g < 0)
            {
                // Pairs left only on the current line: a new run starts at
                // the nearest of them, so nothing is left unburnt.
                if (cur < 0 || EvenCount(crossings[size_t(cur)]) == 0)
                {
                    qDebug() << "Done? (snake fill terminated early)";
                    break;
                }
                L = cur;
                lo = 1.0e26f;
            }
            else if (f < 0)
            {
                L = g;
                dir = -dir;
            }
            else if (g >= 0 && std::abs(g - cur) < std::abs(f - cur))
            {
                L = g;
                dir = -dir;
            }
            else
                L = f;
            needNew = false;
        }
        else
        {
            L = NextLineWithPairs(cur, dir);
            if (L < 0)
            {
                // At the end of the pairs on this side the run turns round and tries the other
                // side before giving up.
                dir = -dir;
                L = NextLineWithPairs(cur, dir);
            }
            if (L < 0)
            {
                // Only the current line has pairs: find a new start there.
                lo = 1.0e26f;
                needNew = true;
                continue;
            }
        }

        // 2. The pair: one overlapping the previous span, nearest its end.
        QList<ScanCrossing>& line = crossings[size_t(L)];
        const qsizetype n = EvenCount(line);
        const bool havePrevious = lo < 1.0e25f;
        qsizetype chosen = -1;
        float best = 0.0f;
        for (qsizetype k = 0; k < n; k += 2)
        {
            const float x0 = line.at(k).x;
            const float x1 = line.at(k + 1).x;
            // After a backward segment lo is larger than hi, hence the min and max. Spans that
            // merely touch at an end do not count as overlapping.
            if (havePrevious && !(x1 > std::min(lo, hi) && x0 < std::max(lo, hi)))
                continue;
            const float d = std::fabs((forward ? x0 : x1) - hi);
            if (chosen < 0 || d < best)
            {
                chosen = k;
                best = d;
            }
        }

        // 3. None: the run ends here.
        if (chosen < 0)
        {
            lo = 1.0e26f;
            needNew = true;
            continue;
        }

        // 4. Write it, joined to the previous segment when it continues it.
        const ScanCrossing& s = line.at(forward ? chosen : chosen + 1);
        const ScanCrossing& e = line.at(forward ? chosen + 1 : chosen);
        // Joining needs a short step as well as the same or a neighbouring line: with an interval
        // of 0.1, the gap in x must stay below 1.
        const bool joined = join && best < interval * 10.0f && havePrevious && std::abs(L - cur) < 2;
        const float y = lineOffset + lineY.at(L);
        const Point2 start = inverseTransform.Map(Point2(s.x, y));
        const Point2 end = inverseTransform.Map(Point2(e.x, y));
        if (joined)
            ScanPathWriter::ContinueTo(out, start, s.power);
        else
            ScanPathWriter::AddVertex(out, start, s.power, false);
        ScanPathWriter::ContinueTo(out, end, s.power);

        // 5.
        lo = s.x;
        hi = e.x;
        // s and e refer into this list, so the removal has to come after their last use.
        line.remove(chosen, 2);
        done += 2;
        forward = !forward;
        cur = L;

        // 6.
        if (timer.elapsed() > 100)
        {
            // Cancelling is noticed here, at most about every 100 ms. What has been written so far
            // stays in the result.
            timer.restart();
            if (progress)
            {
                progress->SetValue(progressBase + int((qint64(progressStep) * done) / total));
                if (progress->WasCancelled())
                    break;
            }
        }
    }
}
