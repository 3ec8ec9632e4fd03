/*
 * Smooths marker corners by averaging the samples of the last few detection passes. Update adds a
 * pass's samples, records its time and expires the oldest passes. MarkerCorners later reads the
 * means, which are recomputed only for corners whose samples changed. The id list and the track
 * map are guarded by one mutex and must stay paired.
 */
#include "camera/wizards/VisionMarkers.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

void MarkerTrack::AddSample(qint64 time, QList<QPointF> points)
{
    // Points past the fourth are ignored, and with fewer than four the remaining corners get no
    // sample.
    for (int k = 0; k < 4 && k < points.size(); ++k)
    {
        corners[k].samples.push_back(CornerSample{time, float(points[k].x()), float(points[k].y())});
        corners[k].MarkChanged();
    }
    lastSeen = std::max(lastSeen, time);
}

QList<QPointF> MarkerTrack::AveragedCorners()
{
    QList<QPointF> result;
    for (CornerHistory& corner : corners)
    {
        if (corner.meanStale)
        {
            // Summed afresh from the samples, so expired ones leave no rounding error behind: x
            // values 10, 12 and 14 give 12.
            float sx = 0.0f;
            float sy = 0.0f;
            for (const CornerSample& s : corner.samples)
            {
                sx += s.x;
                sy += s.y;
            }
            const float n = float(corner.samples.size());
            corner.meanX = corner.samples.empty() ? 0.0f : sx / n;
            corner.meanY = corner.samples.empty() ? 0.0f : sy / n;
            corner.meanStale = false;
        }
        result.append(QPointF(double(corner.meanX), double(corner.meanY)));
    }
    return result;
}

void VisionMarkers::Update(qint64 time, const QList<QList<QPointF>>& corners, const QList<qint32>& ids,
                           int window)
{
    QMutexLocker lock(&mutex);
    if (corners.size() != ids.size())
        return;
    for (qsizetype i = 0; i < ids.size(); ++i)
    {
        const qint32 id = ids[i];
        auto it = tracks.find(id);
        if (it == tracks.end())
        {
            // Markers already tracked still get their samples when new ones are refused.
            if (!acceptNewMarkers)
                continue;
            // Listed and tracked together, never one without the other.
            this->ids.append(id);
            it = tracks.insert(id, MarkerTrack());
            it->id = id;
        }
        it->AddSample(time, corners[i]);
    }
    // A pass without markers counts too, so a marker that has left the view loses its samples as
    // passes go by.
    frameTimes.push_back(time);
    // With a window of 8, the ninth pass expires the first. A window of 0 also expires the pass
    // just added, and the empty test ends the loop for a negative one.
    while (qint64(frameTimes.size()) > qint64(window) && !frameTimes.empty())
    {
        ExpireUpTo(frameTimes.front());
        frameTimes.pop_front();
    }
}

void VisionMarkers::AddDetections(QList<QList<QPointF>> corners, QList<qint32> ids)
{
    qint32 window = 0;
    {
        // The lock is released before Update, which takes the same non-recursive mutex and would
        // otherwise deadlock.
        QMutexLocker lock(&mutex);
        window = historyFrames;
    }
    Update(QDateTime::currentMSecsSinceEpoch(), corners, ids, window);
}

void VisionMarkers::ExpireUpTo(qint64 t)
{
    for (const qint32 id : std::as_const(ids))
    {
        auto it = tracks.find(id);
        if (it == tracks.end())
        {
            // Runs inside a Qt handler: a broken pairing must not throw.
            qDebug().noquote() << QStringLiteral("Marker without a track:") << id;
            continue;
        }
        for (CornerHistory& corner : it->corners)
        {
            // Equality is included because t is the time of the pass being expired. Passes that
            // share a millisecond therefore expire together.
            while (!corner.samples.empty() && corner.samples.front().time <= t)
            {
                corner.samples.pop_front();
                corner.MarkChanged();
            }
        }
    }
}

void VisionMarkers::ClearSamples()
{
    QMutexLocker lock(&mutex);
    for (const qint32 id : std::as_const(ids))
    {
        auto it = tracks.find(id);
        if (it == tracks.end())
            continue;
        for (CornerHistory& corner : it->corners)
        {
            if (corner.samples.empty())
                continue;
            corner.samples.clear();
            corner.MarkChanged();
        }
    }
}

QMap<qint32, QList<QPointF>> VisionMarkers::MarkerCorners()
{
    QMutexLocker lock(&mutex);
    QMap<qint32, QList<QPointF>> result;
    for (const qint32 id : std::as_const(ids))
    {
        auto it = tracks.find(id);
        if (it == tracks.end())
            continue;
        // Corner 0 stands for all four, which AddSample fills together from a full set of points.
        // The empty list keeps a marker without samples from appearing as four corners at (0, 0).
        result.insert(id, it->corners[0].samples.empty() ? QList<QPointF>() : it->AveragedCorners());
    }
    return result;
}
