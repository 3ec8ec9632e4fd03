#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointF>
#include <QtGlobal>

#include <deque>

// One observation of one marker corner, in camera image pixels.
struct CornerSample
{
    qint64 time = 0; // ms since the epoch, when its frame was added
    float x = 0.0f;
    float y = 0.0f;
};

// The recent observations of one corner of one marker, oldest first.
struct CornerHistory
{
    std::deque<CornerSample> samples;
    // Set on every change of the samples; the reader of the mean clears
    // meanStale after recomputing, `changed` is left to its other readers.
    bool meanStale = true;
    bool changed = true;
    float meanX = 0.0f;
    float meanY = 0.0f;

    void MarkChanged()
    {
        meanStale = true;
        changed = true;
    }
};
using CornerTrack = CornerHistory;

// The history of one marker id: its four corners in the detector's order.
struct MarkerTrack
{
    qint32 id = 0;
    CornerHistory corners[4];
    qint64 lastSeen = 0; // the newest sample time added

    // One sample per corner at `time`; `points` holds the four corners.
    void AddSample(qint64 time, QList<QPointF> points);
    // The four cached means, recomputed where stale; (0, 0) for an empty
    // corner. Writes the cache: call under the owner's lock.
    QList<QPointF> AveragedCorners();
};

// The markers seen in successive camera frames, each corner smoothed over
// the last few frames. Every public operation takes the mutex, except
// ExpireUpTo, which its caller runs while holding it.
class VisionMarkers
{
public:
    VisionMarkers() = default;

    // Merges one detection pass at `time`: the corner lists and ids in the
    // same order; new ids are listed (when accepted) and get a track; then
    // passes beyond `window` frames are expired.
    // A pass whose lists differ in length is ignored whole.
    void Update(qint64 time, const QList<QList<QPointF>>& corners, const QList<qint32>& ids, int window);
    // Update at the wall-clock time with historyFrames as the window.
    void AddDetections(QList<QList<QPointF>> corners, QList<qint32> ids);
    // Removes, in every listed track, the corner samples at or before `t`
    // (only from the front: each scan stops at the first newer sample). The
    // caller holds the mutex.
    void ExpireUpTo(qint64 t);
    // Empties every corner history; ids, tracks and frame times stay.
    void ClearSamples();
    // id -> its four averaged corners, empty while it has no samples.
    QMap<qint32, QList<QPointF>> MarkerCorners();

    QList<qint32> ids;
    QMap<qint32, MarkerTrack> tracks;
    std::deque<qint64> frameTimes;
    qint32 historyFrames = 8;
    bool acceptNewMarkers = true;
    QMutex mutex;
};
