#pragma once

#include <QBrush>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPaintDevice;

// The drawing calls one painter was given, with the painter state of each,
// kept so that other painters can draw them again, each clipped to a part
// of the same frame. A painter clipped to part of a device draws in that
// part exactly what an unclipped one draws there (Qt clips cosmetic lines
// against the whole device first), so parts drawn by several painters, on
// several threads, make the picture one painter makes.
//
// Recording runs on one thread. Once Prepare() has run, Replay only reads
// the recording and may run on several threads at once, each with its own
// painter and device. After Stream(), other threads may Follow the
// recording while it is still being made, until Prepare() ends it.
//
// What a recording holds may be bounded (SetHoldLimit): once it holds more,
// the recording thread is asked to see every part drawn up to there, and
// Drain lets go of the calls all parts drew, so that a frame of any size
// holds only a slice of its calls at a time.
class PaintRecording
{
public:
    PaintRecording();
    ~PaintRecording();
    PaintRecording(const PaintRecording&) = delete;
    PaintRecording& operator=(const PaintRecording&) = delete;

    // Starts over: a device of `size` logical pixels whose painter starts
    // with the state of `from` (pen, brush, transform, hints, opacity,
    // composition). Paint on Device() with a painter of your own and call
    // CopyState(from, painter) right after it begins. No reader of the
    // last recording may still run.
    void Begin(QSize size, const QPainter& from);
    QPaintDevice* Device();
    static void CopyState(const QPainter& from, QPainter& to);
    // Sets the pen of the calls recorded next past `recorder`, the painter
    // on Device(): a painter's pen change costs more than most outlines it
    // draws. The painter's pen becomes a stand-in that the recording reads
    // as the last pen set here, so that code setting the painter's pen
    // later, or restoring a saved one, records what it means. A painter
    // state saved, or a pen taken from the painter, before a SetPen and
    // put back after it stands for the last pen set here too: code drawing
    // between SetPen calls keeps such pairs within itself. Other state
    // changes still go through the painter.
    void SetPen(QPainter& recorder, const QPen& pen);
    // While muted, calls change the painter's state only: nothing is
    // recorded, and nothing makes the recording unreplayable.
    void SetMuted(bool muted) { m_muted = muted; }
    // Lets readers on other threads draw the calls recorded so far while
    // recording goes on (call right after Begin).
    void Stream();
    // Ends the recording and readies it for readers on other threads.
    void Prepare();
    // Calls `full` on the recording thread, from the drawing call that
    // made it so, whenever the calls held take more than `bytes`; `full`
    // is to see that every part is drawn (Reader) and call Drain. Until
    // the next Begin.
    void SetHoldLimit(size_t bytes, std::function<void()> full);
    // Lets readers draw every call recorded so far (a streamed recording
    // tells them in batches otherwise).
    void PublishAll();
    // On the recording thread of a streamed recording: waits until readers
    // of `parts` parts in all have drawn enough of the calls recorded so far
    // that those still to draw by some take at most half the hold limit
    // (all of them without a limit), then lets go of the calls all drew.
    // Replay cannot draw them any more.
    void Drain(int parts);
    // Drain without the wait: false, letting go of nothing, while readers
    // of `parts` parts have not all drawn enough of the calls that those
    // still to draw take at most `keepBytes`.
    bool TryDrain(int parts, size_t keepBytes);
    // On the recording thread: the frame is no longer wanted. Readers stop
    // at their next call, those waiting too, and draw nothing more.
    void Abandon();
    bool Abandoned() const { return m_abandoned.load(std::memory_order_relaxed); }
    // Polylines a reader makes itself as it draws a call (AddPolylines):
    // their points one after another, and where each one ends.
    struct Polylines
    {
        std::vector<QPointF> points;
        std::vector<qint32> ends;
        // What the maker counts of its own work.
        qint64 tally = 0;
    };
    // Makes the polylines of `data` (AddPolylines) into `out`, which comes
    // empty; runs on the readers' threads.
    using Maker = void (*)(const void* data, Polylines& out);
    // Records polylines that the readers make themselves, on their own
    // threads, as they draw the call: make(data), each polyline drawn with
    // the painter's state as drawPolyline draws it. `box` holds every point
    // they may have, in the painter's coordinates; `data` (`bytes` of
    // trivially copyable data, aligned to 8 at most) is copied, and what it
    // points to must stay as it is until the recording ends or lets go of
    // the call. `work` weighs the call for the next frame's split. False,
    // with nothing recorded, when muted or unreplayable or when the box
    // misses the device: draw the polylines with the painter then.
    bool AddPolylines(QPainter& recorder, const QRectF& box, Maker make, const void* data, size_t bytes,
                      double work);
    // The points of the made polylines the readers drew and what their
    // makers counted, each call counted once; read once the readers ended.
    qint64 MadePoints() const { return m_madePoints.load(); }
    qint64 MadeTally() const { return m_madeTally.load(); }
    // The bytes the calls held take, and the calls let go of so far.
    size_t HeldBytes() const;
    size_t Drained() const { return m_drainedCount; }
    int Drains() const { return m_drains; }
    // The most the calls held took at once.
    size_t MostHeldBytes() const { return m_mostHeld; }

    // False once anything was drawn that Replay cannot draw again (text,
    // tiled pixmaps, clipping, an opaque background): draw such a picture
    // with one painter. Paths are kept, each part filling from a path of
    // its own made of the contours that reach it. A streamed recording tells its readers to
    // stop then.
    bool Replayable() const { return m_replayable; }
    size_t Commands() const { return m_count; }
    size_t Points() const { return m_pointCount; }

    // The recorded calls whose reach meets `logicalRect`, drawn with
    // `painter` (which should clip to the rectangle; the state it starts
    // with does not matter).
    void Replay(QPainter& painter, const QRect& logicalRect) const;
    // Replay for several parts at once, each with its own painter, drawing
    // the calls as they are recorded until the recording ends. False when
    // it stopped because the recording became unreplayable: the parts are
    // then unfinished.
    bool Follow(QPainter* const* painters, const QRect* logicalRects, int parts) const;
    // How many points the commands meeting each logical row of the device
    // draw, for splitting the next frame into parts of equal work; counted
    // as the calls are recorded.
    const std::vector<double>& WorkByRow() const { return m_rowWork; }

    class Engine;
    struct Part;
    // How far one reader drew.
    struct Slot;
    // What a reader adds to the made counts.
    struct Made
    {
        Polylines scratch;
        // The path a part fills for a recorded one.
        QPainterPath path;
        qint64 points = 0;
        qint64 tally = 0;
    };

    // Follows the recording for some parts, from its first call, a step at
    // a time: what Follow does in a loop, for a thread that records too.
    // Counts for Drain from when it is made.
    class Reader
    {
    public:
        Reader(const PaintRecording& recording, QPainter* const* painters, const QRect* logicalRects, int parts);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        enum class Progress
        {
            // More may come.
            More,
            // Every call drawn.
            Ended,
            // The recording became unreplayable.
            GivenUp,
        };
        // Draws the calls published so far.
        Progress DrawPublished();
        // Waits until more is published or the recording ended.
        void WaitForMore() const;

    private:
        const PaintRecording& m_recording;
        std::vector<Part> m_parts;
        Made m_made;
        Slot* m_slot;
        size_t m_seen = 0;
        quint64 m_word = 0;
    };

private:
    friend class Engine;

    enum class Kind : quint8
    {
        Polyline,
        OddEvenPolygon,
        WindingPolygon,
        ConvexPolygon,
        Points,
        Lines,
        Rects,
        Ellipse,
        Image,
        // A path: `path` holds it, shared with no reader's painter.
        Path,
        // Polylines the readers make (AddPolylines): `points` holds the
        // maker's data.
        Made,
    };
    struct State
    {
        QPen pen;
        QBrush brush;
        QPointF brushOrigin;
        QTransform transform;
        QPainter::RenderHints hints;
        qreal opacity = 1.0;
        QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
        // Set when a command first uses the state, before any reader sees
        // it: how far the pen's stroke reaches beyond a line.
        bool prepared = false;
        double penReach = 0.0;
    };
    struct Command
    {
        Kind kind = Kind::Polyline;
        qint32 count = 0;
        const State* state = nullptr;
        // Polylines, polygons and points; lines as pairs; rectangles and
        // ellipses as corner and size; images as the target's corner and
        // size, then the source's.
        const QPointF* points = nullptr;
        const QImage* image = nullptr;
        const QPainterPath* path = nullptr;
        Maker make = nullptr;
        // Where it can leave pixels, in logical pixels.
        QRectF reach;
        // A made call's counts were taken by a reader.
        mutable std::atomic<bool> counted{false};
        // The points of the calls before it.
        size_t pointsBefore = 0;
    };
    // Storage that never moves what it holds, so that readers may keep
    // pointers into it while more is added; reused from frame to frame.
    template <typename T, size_t N> struct Blocks
    {
        std::vector<std::unique_ptr<T[]>> blocks;
        size_t used = 0;

        T& Push()
        {
            if (used == blocks.size() * N)
                blocks.push_back(std::make_unique<T[]>(N));
            T& item = blocks[used / N][used % N];
            ++used;
            return item;
        }
        T& Back() { return blocks[(used - 1) / N][(used - 1) % N]; }
    };
    static constexpr size_t kCommandBlock = 2048;
    static constexpr size_t kMostCommandBlocks = size_t(1) << 16;
    static constexpr size_t kPointBlock = size_t(1) << 16;


    void Add(Kind kind, const QPointF* points, int count, const QImage* image = nullptr);
    void AddPath(const QPainterPath& path);
    // The next command, with the current state; null when no more can be
    // held.
    Command* NextCommand(Kind kind);
    // Sets where `c` reaches from the box of what it draws, counts it and
    // lets the readers and the hold limit know.
    void Recorded(Command& c, const QRectF& box, double work);
    // From the painter's drawPolyline while AddPolylines waits for it.
    void AddMade(const QPointF* corners);
    // Lets go of the calls before `drawn`: all parts drew them.
    void Recycle(size_t drawn);
    // The first call to keep so that those kept take at most `bytes`.
    size_t FirstToKeep(size_t bytes) const;
    // The state to change: the current one while no command used it, or
    // else a new copy of it, made current.
    State* FreshState(bool newPen);
    static void OwnPen(QPen& slot, const QPen& pen);
    void Draw(Part* parts, int count, size_t from, size_t to, Made& made) const;
    // Fills a path for one part with a painter of its own, which lets go
    // of the buffers Qt grew for it when it ends.
    void FillForPart(Part& part, const Command& c, Made& made) const;
    void AddMadeCounts(Made& made) const;
    QPointF* PointSpace(size_t count);
    const Command& At(size_t i) const { return m_commandBlocks[i / kCommandBlock][i % kCommandBlock]; }
    void Refuse();
    static QPen StandInPen();
    // Lets readers draw up to `word`, waking those waiting when `wake` or
    // once the wake gap was published.
    void Publish(quint64 word, bool wake);
    void Apply(QPainter& painter, QPen& pen, const State* from, const State& to) const;

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<QPaintDevice> m_device;
    Blocks<State, 256> m_states;
    // The state of the next command, and whether a command used the last
    // one made.
    State* m_current = nullptr;
    bool m_backUsed = false;
    // States made for pens set past the painter, found again by the pen's
    // shared data (the copy kept here keeps its address from being
    // reused); valid while the epoch stays.
    struct PenState
    {
        QPen pen;
        quint64 epoch = 0;
        State* state = nullptr;
    };
    std::array<PenState, 8> m_penStates;
    size_t m_nextPenState = 0;
    quint64 m_penEpoch = 0;
    QPen m_directPen;
    QPen m_standIn = StandInPen();
    Blocks<QImage, 64> m_images;
    Blocks<QPainterPath, 64> m_paths;
    // Fixed once made, so that a reader finds a command's block without
    // reading anything the recording thread changes: alone on its cache
    // line, which readers on other threads read at every call they draw.
    alignas(64) std::unique_ptr<std::unique_ptr<Command[]>[]> m_commandBlocks;
    alignas(64) size_t m_count = 0;
    // Blocks of calls let go of, for the next ones.
    std::vector<std::unique_ptr<Command[]>> m_freeCommandBlocks;
    // Points: the block being filled, the full ones and those of single
    // large calls still held, in order, each with the calls that use it,
    // and blocks to fill next.
    struct HeldPoints
    {
        std::unique_ptr<QPointF[]> block;
        size_t until = 0;
        bool large = false;
    };
    std::unique_ptr<QPointF[]> m_pointBlock;
    std::deque<HeldPoints> m_heldPoints;
    std::vector<std::unique_ptr<QPointF[]>> m_sparePoints;
    size_t m_pointsUsed = 0;
    size_t m_pointCount = 0;
    bool m_replayable = true;
    bool m_muted = false;
    // The calls and points recorded before the last Drain, and the most
    // held before `m_full` is called.
    size_t m_drainedCount = 0;
    size_t m_drainedPoints = 0;
    size_t m_holdLimit = 0;
    int m_drains = 0;
    size_t m_mostHeld = 0;
    std::function<void()> m_full;
    bool m_inFull = false;
    std::vector<double> m_rowWork;
    QSize m_size;
    // The made call AddPolylines is recording, and whether it was.
    struct PendingMade
    {
        Maker make = nullptr;
        const void* data = nullptr;
        size_t bytes = 0;
        double work = 0.0;
        bool recorded = false;
    };
    PendingMade* m_pendingMade = nullptr;
    // Added to by the readers.
    alignas(64) mutable std::atomic<qint64> m_madePoints{0};
    mutable std::atomic<qint64> m_madeTally{0};

    // The readers of this recording and how far each drew, for Drain.
    mutable std::mutex m_readersLock;
    mutable std::condition_variable m_readersMoved;
    mutable std::vector<std::unique_ptr<Slot>> m_slots;
    mutable int m_readParts = 0;
    mutable std::atomic<bool> m_draining{false};
    std::atomic<bool> m_abandoned{false};
    // What the paths being filled now take inside Qt, about, so that the
    // parts fill large paths only as many at once as memory allows.
    mutable std::mutex m_fillLock;
    mutable std::condition_variable m_fillDone;
    mutable size_t m_fillBytes = 0;

    // What readers may draw: the commands published, and whether the
    // recording ended or was given up.
    static constexpr quint64 kEnded = quint64(1) << 62;
    static constexpr quint64 kGivenUp = quint64(1) << 63;
    static constexpr quint64 kCountMask = kEnded - 1;
    bool m_streaming = false;
    size_t m_publishedCount = 0;
    size_t m_publishedPoints = 0;
    // Waiting readers are woken only once this many more calls were
    // published than at the last wake: the gap grows as the recording
    // does, so that a frame wakes them a few dozen times, not thousands.
    size_t m_wokenCount = 0;
    size_t m_wakeGap = 0;
    alignas(64) std::atomic<quint64> m_published{0};
    mutable std::atomic<int> m_waiting{0};
    mutable std::mutex m_waitLock;
    mutable std::condition_variable m_wake;
};

// A reader's part: its rectangle and its painters, each with the state it
// drew with last. A painter's state change costs more than most calls it
// draws, and the calls of a frame take turns among a few states: a few
// painters over the same pixels, each kept at a state of its own, draw
// what the one given draws (the raster engine draws each call at once).
struct PaintRecording::Part
{
    Part(QPainter* given, const QRectF& rect);
    ~Part();
    Part(Part&&) noexcept;
    Part& operator=(Part&&) noexcept;

    // The painter to draw a call of `state` with, set to it; with `given`,
    // the given one (each painter keeps buffers as large as the largest
    // path it filled).
    QPainter& PainterFor(const PaintRecording& recording, const State* state, bool given = false);

    struct Kept
    {
        QPainter* painter = nullptr;
        const State* applied = nullptr;
        quint64 used = 0;
        // The pen set, a copy of the state's own so that the threads do
        // not count their uses of one pen's data.
        QPen pen;
        std::unique_ptr<QImage> view;
        std::unique_ptr<QPainter> own;
    };
    static constexpr size_t kMostPainters = 4;
    QRectF area;
    std::vector<Kept> painters;
    quint64 clock = 0;
    // No more painters can be made on the given one's device.
    bool single = false;
};
