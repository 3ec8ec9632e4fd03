#pragma once

#include "CoreGui/document/PathWalker.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/laser/MachineLimits.h"

#include <QList>
#include <QtGlobal>

#include <optional>
#include <vector>

class CutBuilder;
class CutSetting;
class PathShape;
class Protocol;
struct DeviceRecord;
struct JobOptions;

// The simulation settings of a device: the same block the device dialogs
// edit.
using SimSettings = MachineLimits;

// One output path of a planned job and its layer copy (neither owned).
struct SimJobItem
{
    PathShape* path = nullptr;
    CutSetting* setting = nullptr;
};

// A move waiting to become a segment: raster lines and wobble circles are
// expanded into these one line or walker step at a time.
struct SimMove
{
    static constexpr quint32 LaserOn = 0x80000000u;

    float x = 0.0f;
    float y = 0.0f;
    float power = 0.0f;
    float speed = 0.0f;
    quint32 flags = 0; // LaserOn, primitive index in the low bits
};

// One planned straight move. Speeds are squared (mm^2/s^2).
struct SimSegment
{
    float entry2 = 0.0f;
    float maxEntry2 = 0.0f;
    float nominal2 = 0.0f;
    float accel = 0.0f; // mm/s^2 along the move
    float length = 0.0f;
    float power = -1.0f; // -1 with the laser off
    Point2 start;
    Point2 end;
    qint32 item = 0;
    qint32 pass = 0;
    qint32 primitive = 0;
};

// How long a job takes on a machine with a look-ahead motion planner, and
// its replay move by move. The output paths become straight moves whose
// speeds are planned like a controller does: per-axis speed and
// acceleration limits, junction speeds from a corner tolerance, a look-ahead
// ring as deep as the controller's planner with backward and forward passes,
// trapezoidal profiles; on a serial link a move enters the planner only
// once its line is in. Moves are made on demand, so neither Run nor
// playback holds the whole move list. No GUI; one thread at a time, any
// thread.
class MotionSimulator
{
public:
    // Moves the planner holds, the one being played among them, when the
    // controller does not say: a ring of 64 slots.
    static constexpr qint32 DefaultPlannerBlocks = 63;
    // More than any controller buffers; a larger count is not believed.
    static constexpr qint32 MaxPlannerBlocks = 4096;

    MotionSimulator();

    // The device's "Sim_" settings and kind; null keeps the defaults.
    void LoadDeviceSettings(const DeviceRecord* device);
    // What the driver tells of the machine and of the job it writes: the
    // depth of the controller's planner and where the job's footer takes
    // the head. Null leaves both as they are.
    void LoadDriverSettings(Protocol* driver, const JobOptions& options);
    // The serial link the driver streams the job over and the bytes of
    // `jobText`, the job as the driver wrote it, that each move takes. A
    // network link, a driver without a baud rate or a text without moves
    // leaves the link out.
    void LoadLink(Protocol* driver, const QByteArray& jobText);
    // A planned job as Start times it: the device's settings, the driver's
    // planner and job end, the link `jobText` (the driver's text of the
    // plan) streams over, the plan's path entries (their indexes in the
    // plan's output list go to `sources`) and the start point. The
    // Preview's time and the one handed to the driver come from here.
    void LoadJob(const CutBuilder* plan, const DeviceRecord* device, Protocol* driver,
                 const JobOptions& options, const Point2& start, const QByteArray& jobText,
                 QList<qint32>* sources = nullptr);
    // The bytes each motion line of a job's text takes on the link, its
    // newline included, in order; the lines before a motion line that
    // carry no motion (modes, the laser's switching) are counted with it.
    // Comments and empty lines are not sent.
    static std::vector<qint32> MotionLineBytes(const QByteArray& jobText);
    // The thirteen saved keys; nothing with a null device. Missing keys
    // keep what `block` holds.
    static void ReadSettings(SimSettings& block, const DeviceRecord* device);
    static void SaveDeviceSettings(const SimSettings& block, DeviceRecord* device);

    // Plans and times the whole job from `jobStart`; the total in seconds.
    // With a link, from the arrival of the first motion line on: moves
    // enter the planner as their lines arrive, and it plans with those
    // alone.
    double Run();
    // Rewinds the playback to the job start; clearTotals also zeroes the
    // totals of the last Run.
    void Reset(bool clearTotals);
    // Playback at `playbackTime`: the segment at that time, its power (-1
    // for a travel) and the fraction of it covered. True when that segment
    // was completed and the next one is up: the caller draws completed
    // segments whole and calls again until it answers false.
    bool StepTo(Point2& start, Point2& end, float& power, float& fraction);
    void GetPlaybackState(Point2& start, Point2& end, float& power, float& fraction) const;
    // Where the playback segment in progress came from: its item in `job`,
    // the pass within the item and the primitive (or scan line) within the
    // pass. False when no segment is pending.
    bool GetCurrentSegmentSource(qint32& item, qint32& pass, qint32& primitive) const;

    // Duration of the segment in ring slot `index` with the next slot's
    // entry speed as its exit (0 when none is queued).
    double SegmentTime(int index) const;
    // Distance covered after `elapsed` seconds of that segment over its length.
    double SegmentFraction(int index, double elapsed) const;

    // --- settings and kind ---
    SimSettings settings;
    bool isGCode = false;
    bool isGalvo = false;
    bool isOther = false; // neither G-code nor galvo

    // --- the job, set by the caller ---
    QList<SimJobItem> job;
    Point2 jobStart;
    // Where the job's footer sends the head after the last path (the
    // return to the start or to the finish position), in job coordinates;
    // none when the job ends where its last move ends. Timed as a rapid
    // from rest to rest.
    std::optional<Point2> jobEnd;
    // Moves the controller's planner buffer holds, the one it executes
    // among them: the ring holds as many. Out of 1 to MaxPlannerBlocks: the
    // default depth.
    qint32 plannerBlocks = DefaultPlannerBlocks;

    // --- the serial link, set by LoadLink or the caller ---
    // 0 leaves the link out: every move is in the planner when it is due.
    qint32 linkBaud = 0;
    // Bytes of unanswered lines the sender keeps in the controller's
    // receive buffer; 0 sends one line at a time, each once the last one
    // entered the planner.
    qint32 linkAheadBytes = 0;
    // Bytes of each motion line; spread over the planner's moves in
    // proportion when the two counts differ.
    std::vector<qint32> lineBytes;

    // --- playback ---
    double playbackTime = 0.0; // seconds, set before StepTo

    // --- totals ---
    double totalDistance = 0.0;
    double travelDistance = 0.0;
    double cutDistance = 0.0;
    double totalTime = 0.0;
    double cutTime = 0.0;
    double travelTime = 0.0;
    double averageSpeed = 0.0;
    qint64 segmentCount = 0;
    // With a link: the job's time had every move been there when due, and
    // the time the head stood waiting for a line.
    double unlinkedTime = 0.0;
    double linkWaitTime = 0.0;

private:
    // Speed profile of one segment: up from v0 to vPeak, cruise, down to v1.
    struct Profile
    {
        double v0 = 0.0;
        double vPeak = 0.0;
        double v1 = 0.0;
        double accel = 0.0;
        double tUp = 0.0;
        double tCruise = 0.0;
        double tDown = 0.0;
        double length = 0.0;
        double time = 0.0;
    };

    // Rewinds; `fillRing` plans as many moves ahead as the ring holds.
    void Start(bool clearTotals, bool fillRing = true);
    // The job without the link, the totals summed segment by segment.
    void RunPlanned();
    // The job fed through the link, `moves` planner moves in all.
    void RunStreamed(qint64 moves);
    // Distance covered and speed reached `elapsed` seconds into a profile.
    static void ProfileState(const Profile& p, double elapsed, double& distance, double& speed);
    void Account(const SimSegment& s, double time, double distance);
    void BeginItem(qsizetype index);
    // Moves to the next item with primitives (or past the end), beginning it.
    void NextItem(qsizetype from);
    int GenerateMoves();
    int PlainStep(const SimJobItem& item);
    void QueueRasterLine(const SimJobItem& item);
    void QueueWobbleStep(const SimJobItem& item);
    // How a move is planned: at its speed, as a rapid (on G-code devices
    // each axis at its own maximum, scaled by `rapidScale`), or as a rapid
    // that starts from rest.
    enum MoveKind
    {
        Move_Feed,
        Move_Rapid,
        Move_RapidFromRest,
    };
    bool AddSegment(const Point2& target, float power, float speed, bool laserOn, qint32 primitive,
                    MoveKind kind = Move_Feed, float rapidScale = 1.0f);
    void Recalculate();
    Profile ProfileOf(int index) const;
    void ConsumeHead();
    int NextSlot(int i) const { return i + 1 == m_ringSize ? 0 : i + 1; }
    int PreviousSlot(int i) const { return i == 0 ? m_ringSize - 1 : i - 1; }
    bool RingFull() const { return m_head == m_next; }
    bool RingEmpty() const { return m_head == m_tail; }
    Point2 VertexPos(qint32 vertex) const;
    float VectorPower(const SimJobItem& item, qint32 vertex) const;
    float RasterPower(qint32 vertex) const;
    bool IsRaster(const SimJobItem& item) const;

    // Per-item values.
    float m_accelX = 3000.0f;
    float m_accelY = 3000.0f;
    float m_travelSpeed = 0.0f;
    float m_cutSpeed = 0.0f;
    qint32 m_passes = 1;
    bool m_travelIsRapid = false; // jumps between contours are rapids
    bool m_reverseOddPasses = false;
    bool m_axisRasterMode = false;
    bool m_rasterVertical = false;
    bool m_wobbleMode = false;
    bool m_walking = false;
    bool m_firstLine = true;
    PathWalker m_walker;
    XForm m_world;
    bool m_worldIsIdentity = true;

    // Walk position.
    qsizetype m_item = 0;
    qint32 m_pass = 0;
    qint32 m_prim = 0;
    qint32 m_half = 0;

    bool m_endAdded = false;

    std::vector<SimMove> m_queue;
    size_t m_queueRead = 0;

    // Planner state.
    Point2 m_prevDirection;
    float m_prevNominal2 = 0.0f;
    Point2 m_position;

    // plannerBlocks + 1 slots: the held moves and the empty slot that tells
    // a full ring from an empty one.
    std::vector<SimSegment> m_ring;
    int m_ringSize = 0;
    int m_head = 0;
    int m_tail = 0;
    int m_next = 1;
    int m_planned = 0;

    // Playback clock.
    double m_clock = 0.0;    // elapsed time at the start of the head segment
    double m_duration = 0.0; // of the head segment once timed
};
