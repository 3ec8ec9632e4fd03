/*
 * Predicts how long a job takes, and plays it back, by planning its moves as a motion controller
 * with a limited look-ahead would. GenerateMoves breaks the job's paths into straight moves,
 * AddSegment puts each into a ring with its speed limits, Recalculate settles the entry speeds,
 * and ProfileOf turns those into ramps and cruise. Run empties the ring move by move and, if a
 * serial link is known, repeats the job at the pace its lines arrive. LoadJob supplies the job and
 * Start must follow it, since Start sizes the ring and resets the state that Run and StepTo share.
 */
#include "CoreGui/planning/MotionSimulator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QDebug>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>

namespace
{
// Ties a device key to the SimSettings member it fills. Reading and saving both walk the same
// table, so an entry added there is handled in both directions.
struct FloatKey
{
    QLatin1StringView key;
    float SimSettings::*field;
};

const FloatKey kFloatKeys[] = {
    {QLatin1StringView("Sim_MaxSpeedX"), &SimSettings::MaxSpeedX},
    {QLatin1StringView("Sim_MaxSpeedY"), &SimSettings::MaxSpeedY},
    {QLatin1StringView("Sim_MaxAccelX"), &SimSettings::MaxAccelX},
    {QLatin1StringView("Sim_MaxAccelY"), &SimSettings::MaxAccelY},
    {QLatin1StringView("Sim_ScanAccelX"), &SimSettings::ScanAccelX},
    {QLatin1StringView("Sim_ScanAccelY"), &SimSettings::ScanAccelY},
    {QLatin1StringView("Sim_CornerTolerance"), &SimSettings::CornerTolerance},
    {QLatin1StringView("Sim_MinCornerSpeed"), &SimSettings::MinCornerSpeed},
    {QLatin1StringView("Sim_RapidSpeed"), &SimSettings::RapidSpeed},
    {QLatin1StringView("Sim_FastWhiteScanSpeed"), &SimSettings::FastWhiteScanSpeed},
    {QLatin1StringView("Sim_SpeedFactor"), &SimSettings::SpeedFactor},
    {QLatin1StringView("Sim_GlobalFactor"), &SimSettings::GlobalFactor},
};
constexpr QLatin1StringView kFastWhiteScanKey("Sim_FastWhiteScan");

// Raster rows count as one line while their ends agree this closely.
constexpr float kLineTolerance = 1e-4f;
// A speed of 0 would make a move endless; such a layer crawls instead.
constexpr float kSlowestSpeed = 1e-3f;

// The angle brought into (-180, 180].
double NormalisedAngle(double degrees)
{
    // The result of fmod keeps the sign of its input, so both sides need folding: 270 becomes -90,
    // and -180 becomes 180.
    double a = std::fmod(degrees, 360.0);
    if (a > 180.0)
        a -= 360.0;
    else if (a <= -180.0)
        a += 360.0;
    return a;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) < 1e-5;
}

// The bytes of a line that go on the wire, its newline included: comments
// in parentheses and from ';' on are not sent, nor the blanks that end it.
qint64 SentLength(QByteArrayView line)
{
    // For "G1 X5 ; cut" the count is 6: five characters up to the 5, plus the newline. The blank
    // before the comment is counted in length but never reaches kept. A line with only blanks or
    // comments gives 0, without a newline.
    qint64 length = 0;
    qint64 kept = 0; // up to the last character that is not blank
    bool inParens = false;
    for (const char c : line)
    {
        if (inParens)
        {
            inParens = c != ')';
            continue;
        }
        if (c == '(')
        {
            inParens = true;
            continue;
        }
        if (c == ';')
            break;
        ++length;
        if (c != ' ' && c != '\t' && c != '\r')
            kept = length;
    }
    return kept > 0 ? kept + 1 : 0;
}

// A word that moves an axis: X, Y, Z or A with a number, outside comments.
bool HasMotionWord(QByteArrayView line)
{
    bool inParens = false;
    for (qsizetype i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (inParens)
        {
            inParens = c != ')';
            continue;
        }
        if (c == '(')
        {
            inParens = true;
            continue;
        }
        if (c == ';')
            return false;
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        // The number must follow the letter directly: "X5" and "y-.2" count as motion, "G1 F100"
        // does not.
        if ((upper == 'X' || upper == 'Y' || upper == 'Z' || upper == 'A') && i + 1 < line.size())
        {
            const char n = line[i + 1];
            if ((n >= '0' && n <= '9') || n == '-' || n == '+' || n == '.')
                return true;
        }
    }
    return false;
}
} // namespace

MotionSimulator::MotionSimulator()
{
    m_accelX = settings.MaxAccelX;
    m_accelY = settings.MaxAccelY;
    m_queue.reserve(64);
    // The slot at m_tail is the one written next and holds no move, so a ring for n blocks needs n
    // + 1 slots. Without the spare one a full ring would have m_head equal to m_tail and look
    // empty.
    m_ring.resize(size_t(DefaultPlannerBlocks) + 1);
    m_ringSize = int(m_ring.size());
}

void MotionSimulator::ReadSettings(SimSettings& block, const DeviceRecord* device)
{
    if (!device)
        return;
    for (const FloatKey& k : kFloatKeys)
        device->GetSettingFloat(k.key, block.*k.field);
    device->GetSettingBool(kFastWhiteScanKey, block.FastWhiteScan);
}

void MotionSimulator::SaveDeviceSettings(const SimSettings& block, DeviceRecord* device)
{
    if (!device)
        return;
    for (const FloatKey& k : kFloatKeys)
        device->SetSettingFloat(k.key, block.*k.field);
    device->SetSettingBool(kFastWhiteScanKey, block.FastWhiteScan);
}

void MotionSimulator::LoadDeviceSettings(const DeviceRecord* device)
{
    isGCode = false;
    isOther = false;
    isGalvo = false;
    if (device)
    {
        ReadSettings(settings, device);
        isGCode = device->isGCodeDevice;
        if (device->isGalvoDevice)
        {
            float jump = 4000.0f;
            device->GetSettingFloat(QLatin1StringView("Default_JumpSpeed"), jump);
            // This comes after ReadSettings so that the jump speed replaces the rapid speed just
            // read.
            settings.RapidSpeed = jump;
            isGalvo = true;
        }
        if (!isGCode)
        {
            // isOther is left for devices that are neither G-code nor galvo, and it is what allows
            // the axis raster mode in GenerateMoves.
            isOther = !isGalvo;
        }
        else
        {
            bool swap = false;
            device->GetSettingBool(QLatin1StringView("SwapXYOutput"), swap);
            if (swap)
            {
                std::swap(settings.MaxSpeedX, settings.MaxSpeedY);
                std::swap(settings.MaxAccelX, settings.MaxAccelY);
                std::swap(settings.ScanAccelX, settings.ScanAccelY);
            }
        }
    }
    m_accelX = settings.MaxAccelX;
    m_accelY = settings.MaxAccelY;
}

void MotionSimulator::LoadDriverSettings(Protocol* driver, const JobOptions& options)
{
    if (!driver)
        return;
    const qint32 blocks = driver->GetPlannerBlocks();
    plannerBlocks = blocks > 0 ? blocks : DefaultPlannerBlocks;
    Point2 end;
    if (driver->GetJobEndPosition(options, end))
        jobEnd = end;
    else
        jobEnd.reset();
}

void MotionSimulator::LoadLink(Protocol* driver, const QByteArray& jobText)
{
    // The link is cleared before the early returns, so a job without one cannot inherit the last
    // job's. Run takes a linkBaud of 0 to mean that there is no link to simulate.
    linkBaud = 0;
    linkAheadBytes = 0;
    lineBytes.clear();
    qint32 baud = 0;
    qint32 ahead = 0;
    if (!driver || !driver->GetStreamLink(baud, ahead) || baud <= 0)
        return;
    lineBytes = MotionLineBytes(jobText);
    if (lineBytes.empty())
        return;
    linkBaud = baud;
    linkAheadBytes = std::max(0, ahead);
}

// The job borrows the plan's paths and layers, which must outlive the simulation. Entries that are
// not paths are left out, and sources maps back: an output of path, bitmap, path gives two job
// items with the sources 0 and 2.
void MotionSimulator::LoadJob(const CutBuilder* plan, const DeviceRecord* device, Protocol* driver,
                              const JobOptions& options, const Point2& start, const QByteArray& jobText,
                              QList<qint32>* sources)
{
    job.clear();
    if (sources)
        sources->clear();
    if (plan)
    {
        for (qsizetype i = 0; i < plan->output.size(); ++i)
        {
            Shape* entry = plan->output.at(i);
            if (!entry || entry->GetType() != ShapeType_Path)
                continue;
            job.append(SimJobItem{static_cast<PathShape*>(entry), entry->layer});
            if (sources)
                sources->append(qint32(i));
        }
    }
    LoadDeviceSettings(device);
    LoadDriverSettings(driver, options);
    LoadLink(driver, jobText);
    jobStart = start;
}

// Gives one byte count per motion line. Lines that move nothing are added to the next one that
// does: "M3" with 3 bytes followed by "G1 X5" with 6 gives a single entry of 9. Bytes after the
// last motion line are not counted.
std::vector<qint32> MotionSimulator::MotionLineBytes(const QByteArray& jobText)
{
    std::vector<qint32> out;
    qint64 pending = 0;
    qsizetype pos = 0;
    const qsizetype size = jobText.size();
    while (pos < size)
    {
        qsizetype end = jobText.indexOf('\n', pos);
        if (end < 0)
            end = size;
        const QByteArrayView line(jobText.constData() + pos, end - pos);
        pos = end + 1;
        const qint64 sent = SentLength(line);
        if (sent == 0)
            continue;
        pending += sent;
        if (HasMotionWord(line))
        {
            out.push_back(qint32(std::min<qint64>(pending, std::numeric_limits<qint32>::max())));
            pending = 0;
        }
    }
    return out;
}

void MotionSimulator::Start(bool clearTotals, bool fillRing)
{
    // The ring is sized once per job, before the first move.
    const qint32 blocks =
        plannerBlocks >= 1 && plannerBlocks <= MaxPlannerBlocks ? plannerBlocks : DefaultPlannerBlocks;
    if (m_ring.size() != size_t(blocks) + 1)
        m_ring.resize(size_t(blocks) + 1);
    m_ringSize = int(m_ring.size());
    m_endAdded = false;

    m_item = 0;
    m_pass = 0;
    m_prim = 0;
    m_half = 0;
    m_axisRasterMode = false;
    m_wobbleMode = false;
    m_walking = false;
    m_queue.clear();
    m_queueRead = 0;
    segmentCount = 0;
    // unlinkedTime and linkWaitTime are not cleared here; Run sets both itself, between its two
    // simulations.
    if (clearTotals)
    {
        totalDistance = travelDistance = cutDistance = 0.0;
        totalTime = cutTime = travelTime = averageSpeed = 0.0;
    }
    m_clock = 0.0;
    m_duration = 0.0;
    // m_head is the move being run, m_tail the slot to be written next, and m_planned the last
    // move whose entry speed can no longer change. m_planned must never fall behind m_head.
    m_head = m_tail = m_planned = 0;
    m_next = 1;
    // A previous speed of 0 limits the entry of the first move to 0, so the job starts from rest.
    m_prevNominal2 = 0.0f;
    m_prevDirection = Point2(0.0f, 0.0f);
    m_passes = 1;
    NextItem(0);
    m_position = jobStart;
    // Filling stops when the ring is full or GenerateMoves returns 0 at the end of the job.
    // RunStreamed skips this step, because there a move may enter only once its line has arrived.
    while (fillRing && !RingFull() && GenerateMoves() > 0)
    {
    }
}

void MotionSimulator::Reset(bool clearTotals)
{
    Start(clearTotals);
}

void MotionSimulator::NextItem(qsizetype from)
{
    qsizetype i = from;
    // Null and empty paths are passed over, so the item at m_item has a path with at least one
    // primitive. An m_item equal to job.size() marks the end.
    while (i < job.size() && !(job.at(i).path && job.at(i).path->PrimCount() > 0))
        ++i;
    m_item = i;
    if (i < job.size())
        BeginItem(i);
}

void MotionSimulator::BeginItem(qsizetype index)
{
    const SimJobItem& item = job.at(index);
    if (item.path)
    {
        m_world = item.path->GetWorldTransform();
        m_worldIsIdentity = m_world.IsIdentity();
    }
    if (!item.path || !item.setting)
    {
        m_travelSpeed = m_cutSpeed = settings.RapidSpeed;
        m_travelIsRapid = true;
        return;
    }
    const CutSetting& s = *item.setting;
    const CutSubLayer& sub = s.SubLayersConst().first();
    m_cutSpeed = sub.speed;
    m_passes = sub.numPasses;
    if (s.HasLine() || s.HasOffsetFill())
    {
        m_travelSpeed = settings.RapidSpeed;
        m_accelX = settings.MaxAccelX;
        m_accelY = settings.MaxAccelY;
        // An open path cut several times is run back and forth, so each further pass starts where
        // the last one ended and needs no travel.
        m_reverseOddPasses = isGCode && m_passes >= 2 && !item.path->IsClosedByPosition();
        m_travelIsRapid = true;
    }
    else if (s.IsImage() || s.HasScan())
    {
        // Over white space a scan may go faster than it burns.
        if (!settings.FastWhiteScan)
            m_travelSpeed = sub.speed;
        else if (settings.FastWhiteScanSpeed == 0.0f)
            m_travelSpeed = settings.RapidSpeed;
        else if (settings.FastWhiteScanSpeed > sub.speed)
            m_travelSpeed = settings.FastWhiteScanSpeed;
        else
            m_travelSpeed = sub.speed;
        m_accelX = settings.ScanAccelX;
        m_accelY = settings.ScanAccelY;
        m_reverseOddPasses = false;
        // White space is scanned at a feed, not jumped.
        m_travelIsRapid = false;
    }
    else
    {
        // A layer of no known kind moves like a line layer.
        m_travelSpeed = settings.RapidSpeed;
        m_accelX = settings.MaxAccelX;
        m_accelY = settings.MaxAccelY;
        m_reverseOddPasses = false;
        m_travelIsRapid = true;
    }
    // Both speeds were set afresh above from unscaled values. BeginItem can therefore be called
    // again for the same item without applying the factors twice.
    m_travelSpeed *= settings.GlobalFactor;
    m_cutSpeed *= settings.GlobalFactor * settings.SpeedFactor;
}

Point2 MotionSimulator::VertexPos(qint32 vertex) const
{
    const Point2 p = job.at(m_item).path->Vertex(vertex).Pos();
    return m_worldIsIdentity ? p : m_world.Map(p);
}

bool MotionSimulator::IsRaster(const SimJobItem& item) const
{
    return (item.path->outputFlags & PathShape::ScanPath) != 0;
}

float MotionSimulator::RasterPower(qint32 vertex) const
{
    return job.at(m_item).path->Vertex(vertex).outX;
}

float MotionSimulator::VectorPower(const SimJobItem& item, qint32 vertex) const
{
    // The layer's power as a fraction, scaled by the path's power factor.
    const float factor = item.path->Vertex(vertex).outX;
    // A maxPower of 80 and a vertex factor of 0.5 give 0.4. Without a setting the factor alone is
    // the power.
    const float power =
        item.setting ? item.setting->SubLayersConst().first().maxPower * 0.01f * factor : factor;
    return std::clamp(power, 0.0f, 1.0f);
}

// Loops until a segment has been added, because steps such as the end of a pass or a move of no
// length add none. A return of 0 therefore means that the job is used up, and callers rely on that
// to stop.
int MotionSimulator::GenerateMoves()
{
    int added = 0;
    while (added == 0)
    {
        if (m_item >= job.size())
        {
            // The footer's move: the controller comes to rest after the
            // last path before it returns.
            if (!m_endAdded && jobEnd)
            {
                // The flag is set before the call, so an end position the head already occupies is
                // not tried again and again.
                m_endAdded = true;
                // m_item equals job.size() here, so this segment's item is not a valid index into
                // the job.
                if (AddSegment(*jobEnd, -1.0f, settings.RapidSpeed, false, 0, Move_RapidFromRest))
                    ++added;
                continue;
            }
            return added;
        }
        const SimJobItem& item = job.at(m_item);
        const qint32 count = qint32(item.path->PrimCount());

        // Queued moves go before the test for the end of the pass. QueueRasterLine has already
        // moved m_prim beyond its row, and ending the pass first would label the waiting moves
        // with the wrong pass.
        if (m_queueRead < m_queue.size())
        {
            const SimMove& move = m_queue[m_queueRead++];
            // The flags word holds the primitive index with the LaserOn bit on top, so the bit is
            // masked off to get the index back.
            if (AddSegment(Point2(move.x, move.y), move.power, move.speed,
                           (move.flags & SimMove::LaserOn) != 0, qint32(move.flags & ~SimMove::LaserOn)))
                ++added;
            if (m_queueRead >= m_queue.size())
            {
                m_queue.clear();
                m_queueRead = 0;
            }
            continue;
        }

        if (m_prim >= count)
        {
            ++m_pass;
            m_prim = 0;
            m_half = 0;
            m_walking = false;
            // The test follows the increment, so a pass count of 0 still runs the item once.
            if (m_pass >= m_passes)
            {
                m_pass = 0;
                m_axisRasterMode = false;
                m_wobbleMode = false;
                NextItem(m_item + 1);
            }
            continue;
        }

        // The mode is chosen once, at the very start of an item, and kept for all its passes. Both
        // modes need a setting, and the test here is what lets QueueWobbleStep use it unchecked.
        if (m_pass == 0 && m_prim == 0 && m_half == 0 && !m_walking && item.setting)
        {
            const CutSetting& s = *item.setting;
            const CutSubLayer& sub = s.SubLayersConst().first();
            if (isOther && (s.HasScan() || s.IsImage()))
            {
                const double a = NormalisedAngle(double(item.path->scanAngle));
                const bool horizontal = Near(a, 0.0) || Near(a, 180.0);
                const bool vertical = Near(a, 90.0) || Near(a, -90.0);
                if (horizontal || vertical)
                {
                    m_axisRasterMode = true;
                    m_rasterVertical = vertical;
                    BeginItem(m_item);
                }
            }
            if (isGalvo && sub.wobbleEnable && sub.wobbleStep > 0.0f && sub.wobbleSize > 0.0f)
                m_wobbleMode = true;
        }

        if (m_axisRasterMode)
            QueueRasterLine(item);
        else if (m_wobbleMode)
            QueueWobbleStep(item);
        else
            added += PlainStep(item);
    }
    return added;
}

// Takes one primitive in two calls: with m_half at 0 the head travels to its near end, with 1 it
// burns to the far end. At most one segment is added per call.
int MotionSimulator::PlainStep(const SimJobItem& item)
{
    const qint32 count = qint32(item.path->PrimCount());
    const bool reverse = m_reverseOddPasses && (m_pass & 1) != 0;
    // On a reversed pass of 3 primitives the order is 2, 1, 0, and each one runs from its end to
    // its start.
    const qint32 index = reverse ? count - 1 - m_prim : m_prim;
    const PathPrim& prim = item.path->Prim(index);
    const qint32 vertex = (m_half == 0) != reverse ? prim.start : prim.end;
    const Point2 target = VertexPos(vertex);
    int added = 0;
    // Connected primitives share a point, so the travel between them falls away here while m_half
    // still moves on.
    if (target != m_position)
    {
        if (m_half == 0)
        {
            if (m_prim == 0)
            {
                // Onto the start of a pass at the rapid speed, unscaled.
                m_travelSpeed = m_cutSpeed = settings.RapidSpeed;
                added = AddSegment(target, -1.0f, settings.RapidSpeed, false, index, Move_Rapid) ? 1 : 0;
                BeginItem(m_item);
            }
            else if (m_travelIsRapid)
            {
                added =
                    AddSegment(target, -1.0f, m_travelSpeed, false, index, Move_Rapid, settings.GlobalFactor)
                        ? 1
                        : 0;
            }
            else
            {
                added = AddSegment(target, -1.0f, m_travelSpeed, false, index) ? 1 : 0;
            }
        }
        else
        {
            const float power = IsRaster(item) ? RasterPower(vertex) : VectorPower(item, vertex);
            added = AddSegment(target, power, m_cutSpeed, true, index) ? 1 : 0;
        }
    }
    if (m_half == 1)
    {
        m_half = 0;
        ++m_prim;
    }
    else
    {
        m_half = 1;
    }
    return added;
}

// Queues a whole raster row with a run-up before it and an overrun after it, so that the burn runs
// are crossed at scan speed. m_prim jumps to the first primitive of the next row, while the moves
// themselves leave through the queue one at a time.
void MotionSimulator::QueueRasterLine(const SimJobItem& item)
{
    const PathShape& path = *item.path;
    const qint32 count = qint32(path.PrimCount());
    const qint32 first = m_prim;
    const Point2 lineStart = VertexPos(path.Prim(first).start);
    const bool vertical = m_rasterVertical;
    const float across = vertical ? lineStart.x : lineStart.y;
    qint32 end = first;
    while (end < count)
    {
        const Point2 e = VertexPos(path.Prim(end).end);
        if (std::fabs((vertical ? e.x : e.y) - across) > kLineTolerance)
            break;
        ++end;
    }
    auto push = [this](const Point2& p, float power, float speed, bool on, qint32 prim)
    {
        // A point equal to the last one queued is dropped, so runs that touch get no empty travel
        // between them. The queue is empty whenever a row begins.
        if (!m_queue.empty())
        {
            const SimMove& last = m_queue.back();
            if (last.x == p.x && last.y == p.y)
                return;
        }
        m_queue.push_back(
            SimMove{p.x, p.y, on ? power : -1.0f, speed, quint32(prim) | (on ? SimMove::LaserOn : 0u)});
    };

    if (end == first)
    {
        // A primitive that leaves the row (a step between rows) is cut as it is.
        const PathPrim& p = path.Prim(first);
        push(lineStart, -1.0f, m_cutSpeed, false, first);
        push(VertexPos(p.end), RasterPower(p.end), m_cutSpeed, true, first);
        m_prim = first + 1;
        return;
    }

    const Point2 lineEnd = VertexPos(path.Prim(end - 1).end);
    const float speed0 = item.setting ? item.setting->SubLayersConst().first().speed : m_cutSpeed;
    const float accel = vertical ? m_accelY : m_accelX;
    const float sense = (vertical ? lineEnd.y - lineStart.y : lineEnd.x - lineStart.x) >= 0.0f ? 1.0f : -1.0f;
    // The distance needed to reach the layer's speed from rest, v * v / (2 * a): 200 mm/s at 2000
    // mm/s² takes 10 mm. It carries the sign of the row's direction, so subtracting it at the
    // start and adding it at the end both lead away from the row. The layer's own speed is used,
    // without the global and speed factors.
    const float d = speed0 * speed0 / (2.0f * accel) * sense;
    const Point2 axis = vertical ? Point2(0.0f, 1.0f) : Point2(1.0f, 0.0f);

    // Into the first row of the job at the travel speed; between rows the
    // head keeps its scan speed.
    const float leadSpeed = m_pass == 0 && first == 0 ? m_travelSpeed : m_cutSpeed;
    push(lineStart - axis * d, -1.0f, leadSpeed, false, first);
    for (qint32 k = first; k < end; ++k)
    {
        const PathPrim& p = path.Prim(k);
        // The gap before a run is crossed at the cut speed with the laser off, so the head does
        // not slow down inside the row.
        push(VertexPos(p.start), -1.0f, m_cutSpeed, false, k);
        push(VertexPos(p.end), RasterPower(p.end), m_cutSpeed, true, k);
    }
    push(lineEnd + axis * d, -1.0f, m_cutSpeed, false, end - 1);
    m_prim = end;
}

// Each call queues one circle around the walker's position. The first call draws it at the start
// of the path and later ones first advance by wobbleStep.
void MotionSimulator::QueueWobbleStep(const SimJobItem& item)
{
    const CutSubLayer& sub = item.setting->SubLayersConst().first();
    if (!m_walking)
    {
        m_walker = PathWalker();
        m_walker.Start(item.path);
        m_walking = true;
    }
    else if (!m_walker.Advance(sub.wobbleStep))
    {
        // At the end of the path m_prim is set to the count, which makes GenerateMoves close the
        // pass and restart the walker for the next one.
        m_prim = qint32(item.path->PrimCount());
        return;
    }
    const float r = sub.wobbleSize * 0.5f;
    int n = 4;
    if (r > 0.025f)
        n = std::max(4, int(std::ceil(2.0 * std::numbers::pi / (2.0 * std::acos((r - 0.025) / r)))));
    // Always raises the count to the next higher multiple of four, so 10 becomes 12 and 4 becomes
    // 8. The points then include the circle's four outermost ones.
    n = n / 4 * 4 + 4;

    Point2 c;
    m_walker.GetPosition(c);
    // The walker applies the path's own transform only.
    if (item.path->parent)
        c = item.path->parent->GetWorldTransform().Map(c);
    const bool jumped = m_walker.newContour;
    const float power = std::clamp(sub.maxPower * 0.01f, 0.0f, 1.0f);
    // Running k up to n repeats the first point and closes the circle.
    for (int k = 0; k <= n; ++k)
    {
        const double a = 2.0 * std::numbers::pi * k / n;
        const Point2 p = c + Point2(float(r * std::sin(a)), float(r * std::cos(a)));
        // Only the move onto a new contour is dark. Otherwise the laser stays on between one
        // circle and the next.
        const bool on = !(k == 0 && jumped);
        m_queue.push_back(SimMove{p.x, p.y, on ? power : -1.0f, on ? m_cutSpeed : m_travelSpeed,
                                  quint32(m_walker.prim) | (on ? SimMove::LaserOn : 0u)});
    }
}

// Adds one move from m_position and replans the ring. The caller must leave room for it. A move of
// no length returns false before any state changes, so the next corner is still measured against
// the last real direction.
bool MotionSimulator::AddSegment(const Point2& target, float power, float speed, bool laserOn,
                                 qint32 primitive, MoveKind kind, float rapidScale)
{
    if (target == m_position)
        return false;
    const double dx = double(target.x) - double(m_position.x);
    const double dy = double(target.y) - double(m_position.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a length that is not a number is refused too.
    if (!(length > 0.0))
        return false;
    const double ux = dx / length;
    const double uy = dy / length;

    // A G-code rapid (G0) moves each axis at its own maximum: along a
    // diagonal faster than either axis alone.
    const bool axisRapid = kind != Move_Feed && isGCode;
    double accel = 1e23;
    double nominal = axisRapid ? HUGE_VAL : std::max(speed, kSlowestSpeed);
    // The slower axis sets the limit along the move. In the direction (0.6, 0.8) with 300 on both
    // axes, X would allow 500 and Y 375, so 375 holds. At least one component is not zero, so the
    // huge starting values never survive.
    if (ux != 0.0)
    {
        accel = std::min(accel, double(m_accelX) / std::fabs(ux));
        nominal = std::min(nominal, double(settings.MaxSpeedX) / std::fabs(ux));
    }
    if (uy != 0.0)
    {
        accel = std::min(accel, double(m_accelY) / std::fabs(uy));
        nominal = std::min(nominal, double(settings.MaxSpeedY) / std::fabs(uy));
    }
    // The scale comes after the axis limits because a G-code rapid ignores the speed passed in;
    // applied earlier, it would have no effect on the result.
    if (axisRapid)
        nominal = std::max(nominal * double(rapidScale), double(kSlowestSpeed));
    const double px = double(m_prevDirection.x);
    const double py = double(m_prevDirection.y);
    // The sign is turned round: -1 is straight on, 0 a right angle and 1 a full reversal.
    const double cosine = -(ux * px + uy * py);

    SimSegment& seg = m_ring[size_t(m_tail)];
    const double minCorner2 = double(settings.MinCornerSpeed) * double(settings.MinCornerSpeed);
    double junction2 = 0.0;
    if (RingEmpty() || kind == Move_RapidFromRest)
    {
        seg.entry2 = 0.0f;
    }
    else if (cosine > 0.999999)
    {
        // A reversal.
        junction2 = minCorner2;
    }
    else
    {
        // The corner is taken at the acceleration the axes allow along the
        // junction vector (the change of direction), not along the move.
        double cornerAccel = accel;
        const double jx = ux - px;
        const double jy = uy - py;
        const double jLength = std::sqrt(jx * jx + jy * jy);
        if (jLength > 0.0)
        {
            cornerAccel = 1e23;
            if (jx != 0.0)
                cornerAccel = std::min(cornerAccel, double(m_accelX) * jLength / std::fabs(jx));
            if (jy != 0.0)
                cornerAccel = std::min(cornerAccel, double(m_accelY) * jLength / std::fabs(jy));
        }
        // For a right angle s is 0.707 and s / (1 - s) is 2.41. With both axes at 1000 the corner
        // acceleration is 1414, so a tolerance of 0.01 gives a squared speed of 34.1, about 5.8
        // mm/s. The lower bound on the cosine keeps 1 - s above zero when the path runs straight
        // on.
        const double s = std::sqrt((1.0 - std::max(cosine, -0.999999)) / 2.0);
        junction2 = std::max(cornerAccel * double(settings.CornerTolerance) * s / (1.0 - s), minCorner2);
    }
    const double nominal2 = nominal * nominal;
    seg.nominal2 = float(nominal2);
    // Speeds are stored squared, since over a length L the square changes by 2 * a * L and
    // planning then needs no roots. A corner can be entered no faster than either of the two moves
    // it joins may run.
    seg.maxEntry2 = float(std::min({junction2, nominal2, double(m_prevNominal2)}));
    if (!RingEmpty() && kind != Move_RapidFromRest)
        seg.entry2 = std::min(seg.maxEntry2, float(2.0 * accel * length));
    seg.accel = float(accel);
    seg.length = float(length);
    seg.power = laserOn ? power : -1.0f;
    seg.start = m_position;
    seg.end = target;
    seg.item = qint32(m_item);
    seg.pass = m_pass;
    seg.primitive = primitive;

    m_prevDirection = Point2(float(ux), float(uy));
    m_prevNominal2 = float(nominal2);
    m_position = target;
    // The move counts as queued from here on, and Recalculate finds it as the slot before m_tail.
    m_tail = m_next;
    m_next = NextSlot(m_next);
    Recalculate();
    return true;
}

// Raises entry speeds as look-ahead grows. A backward walk lets every move brake in time for the
// next one, then a forward walk limits each to what acceleration can reach. Moves up to and
// including m_planned keep their entry speeds, which RunStreamed depends on when it changes the
// head.
void MotionSimulator::Recalculate()
{
    const int last = PreviousSlot(m_tail);
    // A move that enters an empty ring is m_planned itself, and its entry speed of 0 stands.
    if (last == m_planned)
        return;
    SimSegment& l = m_ring[size_t(last)];
    // The newest move must be able to stop at its end.
    l.entry2 = std::min(l.maxEntry2, 2.0f * l.accel * l.length);

    for (int i = PreviousSlot(last); i != m_planned; i = PreviousSlot(i))
    {
        SimSegment& s = m_ring[size_t(i)];
        // With a = 1000 and moves 1 mm long, a newest entry of 2000 allows 4000 in the move before
        // it and 6000 in the one before that, until a limit is met. A move already at its limit
        // cannot gain from more look-ahead and is skipped.
        if (s.entry2 != s.maxEntry2)
            s.entry2 = std::min(s.maxEntry2, 2.0f * s.accel * s.length + m_ring[size_t(NextSlot(i))].entry2);
    }

    for (int i = m_planned; i != last; i = NextSlot(i))
    {
        const SimSegment& s = m_ring[size_t(i)];
        const int n = NextSlot(i);
        SimSegment& following = m_ring[size_t(n)];
        if (following.entry2 > s.entry2)
        {
            const float reachable = s.entry2 + 2.0f * s.accel * s.length;
            if (following.entry2 > reachable)
            {
                following.entry2 = reachable;
                // This entry is bound by acceleration from a settled move, so later moves cannot
                // raise it and the plan is final up to here.
                m_planned = n;
            }
        }
        // An entry at its maximum is equally final. Moving m_planned forward keeps the next walk
        // short.
        if (following.entry2 == following.maxEntry2)
            m_planned = n;
    }
}

MotionSimulator::Profile MotionSimulator::ProfileOf(int index) const
{
    const SimSegment& s = m_ring[size_t(index)];
    const int n = NextSlot(index);
    // A move leaves at the entry speed of its successor, and the last one in the ring must come to
    // rest.
    const float exit2 = n != m_tail ? m_ring[size_t(n)].entry2 : 0.0f;
    Profile p;
    const double a = s.accel;
    const double L = s.length;
    const double vEntry = std::sqrt(double(s.entry2));
    const double vExit = std::sqrt(double(exit2));
    const double vNom = std::sqrt(double(s.nominal2));
    p.v0 = vEntry;
    p.v1 = vExit;
    p.accel = a;
    p.length = L;

    // Constant speed throughout: the time is simply length over speed, and both ramps stay at
    // zero.
    if (s.entry2 == s.nominal2 && s.nominal2 == exit2)
    {
        p.vPeak = vNom;
        p.tCruise = L / vNom;
        p.time = p.tCruise;
        return p;
    }
    const double ta = (vNom - vEntry) / a;
    const double td = (vNom - vExit) / a;
    // The distance used by speeding up and slowing down. From rest to 100 and back at a = 1000 it
    // is 5 + 5 = 10 mm; a move of 20 mm then cruises for 0.1 s and takes 0.3 s.
    const double ramps = (a / 2.0 * ta + vEntry) * ta + (vNom - a / 2.0 * td) * td;
    if (L >= ramps)
    {
        p.vPeak = vNom;
        p.tUp = ta;
        p.tDown = td;
        p.tCruise = (L - ramps) / vNom;
        p.time = p.tCruise + ta + td;
        return p;
    }
    // No cruise: up to a peak and down again.
    const double hi = std::max(vEntry, vExit);
    const double lo = std::min(vEntry, vExit);
    const double tRamp = (hi - lo) / a;
    // What remains after the one ramp between the entry and exit speeds. It is shared between
    // climbing above the higher of the two and coming back down.
    const double rest = L - (lo + hi) / 2.0 * tRamp;
    if (!(rest > 0.0))
    {
        // Entry and exit further apart than the move allows: one even ramp.
        p.vPeak = hi;
        p.time = lo + hi > 0.0 ? 2.0 * L / (lo + hi) : 0.0;
        if (vEntry < vExit)
            p.tUp = p.time;
        else
            p.tDown = p.time;
        // The acceleration is replaced so that ProfileState still ends at the right place: from 0
        // to 100 within 4 mm takes 0.08 s, which means 1250 and not the move's own 1000.
        p.accel = p.time > 0.0 ? (hi - lo) / p.time : a;
        return p;
    }
    // From rest to rest over 4 mm at a = 1000 the peak is the root of 4000, about 63.2, and the
    // move takes 0.126 s.
    const double vPeak = std::sqrt(a * rest + hi * hi);
    p.vPeak = vPeak;
    p.tUp = (vPeak - vEntry) / a;
    p.tDown = (vPeak - vExit) / a;
    p.time = rest / ((vPeak + hi) / 2.0) + tRamp;
    return p;
}

double MotionSimulator::SegmentTime(int index) const
{
    return ProfileOf(index).time;
}

// Gives the distance and speed at a time within a profile, phase by phase. In the 20 mm move from
// rest to 100 and back, 0.25 s is halfway through the braking: 18.75 mm covered and a speed of 50.
void MotionSimulator::ProfileState(const Profile& p, double elapsed, double& distance, double& speed)
{
    // At or past the end the exact length and exit speed are returned, so rounding in the phases
    // cannot leave a remainder.
    if (elapsed >= p.time)
    {
        distance = p.length;
        speed = p.v1;
        return;
    }
    if (elapsed <= 0.0)
    {
        distance = 0.0;
        speed = p.v0;
        return;
    }
    if (elapsed < p.tUp)
    {
        distance = p.v0 * elapsed + p.accel / 2.0 * elapsed * elapsed;
        speed = p.v0 + p.accel * elapsed;
    }
    else
    {
        const double up = p.v0 * p.tUp + p.accel / 2.0 * p.tUp * p.tUp;
        const double e = elapsed - p.tUp;
        if (e < p.tCruise)
        {
            distance = up + p.vPeak * e;
            speed = p.vPeak;
        }
        else
        {
            const double t = e - p.tCruise;
            distance = up + p.vPeak * p.tCruise + p.vPeak * t - p.accel / 2.0 * t * t;
            speed = p.vPeak - p.accel * t;
        }
    }
    distance = std::clamp(distance, 0.0, p.length);
    speed = std::max(speed, 0.0);
}

double MotionSimulator::SegmentFraction(int index, double elapsed) const
{
    const Profile p = ProfileOf(index);
    if (elapsed >= p.time || !(p.length > 0.0))
        return 1.0;
    double distance = 0.0;
    double speed = 0.0;
    ProfileState(p, elapsed, distance, speed);
    return std::clamp(distance / p.length, 0.0, 1.0);
}

void MotionSimulator::ConsumeHead()
{
    // Recalculate walks backwards until it meets m_planned, so that index has to leave together
    // with the head and not stay on a freed slot.
    if (m_planned == m_head)
        m_planned = NextSlot(m_head);
    m_head = NextSlot(m_head);
}

void MotionSimulator::Account(const SimSegment& s, double time, double distance)
{
    totalTime += time;
    totalDistance += distance;
    // Negative power marks travel. A burn at zero power still counts as cutting.
    if (s.power >= 0.0f)
    {
        cutDistance += distance;
        cutTime += time;
    }
    else
    {
        travelDistance += distance;
        travelTime += time;
    }
}

void MotionSimulator::RunPlanned()
{
    Start(true);
    while (m_head != m_tail)
    {
        // One move goes in for each that leaves, so the head is timed with as much look-ahead as
        // the ring allows. Refilling after the timing would leave the head's exit speed one move
        // short of that.
        if (!RingFull())
            GenerateMoves();
        const SimSegment& s = m_ring[size_t(m_head)];
        ++segmentCount;
        Account(s, SegmentTime(m_head), s.length);
        ConsumeHead();
    }
}

// Repeats the job against the clock, with moves entering the planner only when their lines have
// arrived. Each turn of the loop advances to the nearer of two events: the next arrival, or the
// end of the head's move. Run calls it only with a positive baud rate and a non-empty lineBytes.
void MotionSimulator::RunStreamed(qint64 moves)
{
    Start(true, false);
    if (moves <= 0)
        return;
    // A serial byte takes ten bits on the wire, with its start and stop bits: 115200 baud carries
    // 11520 bytes per second.
    const double bytesPerSecond = double(linkBaud) / 10.0;
    const qint64 lines = qint64(lineBytes.size());

    // Move k carries the lines from k * lines / moves on, so that the job's
    // bytes are all sent whatever the two counts.
    qint64 lineAt = 0;
    auto bytesOf = [&](qint64 k)
    {
        // With 10 lines and 4 moves the shares end at 2, 5, 7 and 10. lineAt only moves forward,
        // so bytesOf must be called once for each k, in ascending order.
        const qint64 end = k + 1 >= moves ? lines : (k + 1) * lines / moves;
        qint64 bytes = 0;
        for (; lineAt < end; ++lineAt)
            bytes += lineBytes[size_t(lineAt)];
        return bytes;
    };

    struct SentLine
    {
        qint64 bytes = 0;
        double arrival = 0.0;
    };
    std::deque<SentLine> sent; // in the controller's buffer or on the wire
    qint64 nextLine = 0;
    qint64 nextBytes = -1;
    qint64 inFlight = 0;
    double linkFree = 0.0;
    // The sender's rule: a line goes when it fits beside the unanswered
    // ones, or alone.
    auto send = [&](double now)
    {
        while (nextLine < moves)
        {
            // The size of a line that had to wait is kept in nextBytes, because asking bytesOf
            // again would return 0.
            if (nextBytes < 0)
                nextBytes = bytesOf(nextLine);
            // With linkAheadBytes at 128 and 100 bytes unanswered, a line of 27 goes and one of 28
            // waits. A line larger than the whole allowance still goes once nothing is in flight,
            // so sending cannot get stuck.
            if (inFlight > 0 && inFlight + nextBytes >= qint64(linkAheadBytes))
                break;
            // The wire carries one line at a time: a line starts when the previous one has left
            // or, if the wire is idle, now.
            linkFree = std::max(linkFree, now) + double(nextBytes) / bytesPerSecond;
            sent.push_back(SentLine{nextBytes, linkFree});
            inFlight += nextBytes;
            nextBytes = -1;
            ++nextLine;
        }
    };

    constexpr double kNever = std::numeric_limits<double>::infinity();
    // The job's time runs from the arrival of its first motion line.
    const double origin = double(lineBytes.front()) / bytesPerSecond;
    double now = 0.0;
    double headStart = 0.0; // when the head's present profile began
    bool exhausted = false;
    send(0.0);
    for (;;)
    {
        // Lines that have arrived enter the planner while it has room; each
        // answer makes room for more on the wire.
        while (!exhausted && !sent.empty() && sent.front().arrival <= now && !RingFull())
        {
            const bool wasEmpty = RingEmpty();
            if (GenerateMoves() == 0)
            {
                exhausted = true;
                break;
            }
            // The head had stopped, so its profile begins with this arrival and not at the end of
            // the previous move.
            if (wasEmpty)
                headStart = now;
            inFlight -= sent.front().bytes;
            sent.pop_front();
            send(now);
        }
        if (RingEmpty())
        {
            // Nothing left in sent also means nothing left to send, because send always releases a
            // line when none is in flight.
            if (exhausted || sent.empty())
                break;
            // The head stands still until the next line is in.
            const double next = std::max(now, sent.front().arrival);
            // Time before the origin is left out, so the transfer of the first motion line is not
            // counted as waiting.
            linkWaitTime += std::max(0.0, next - std::max(now, origin));
            now = next;
            continue;
        }

        SimSegment& head = m_ring[size_t(m_head)];
        const Profile profile = ProfileOf(m_head);
        const double end = headStart + profile.time;
        // With a full ring an arrival changes nothing until the head has finished, so it is not
        // treated as an event.
        const double nextArrival =
            !exhausted && !sent.empty() && !RingFull() ? std::max(now, sent.front().arrival) : kNever;
        if (nextArrival < end)
        {
            // A line comes in while the head moves: the head goes on from
            // where it is, at the speed it has, with the longer look-ahead.
            const double elapsed = nextArrival - headStart;
            double distance = 0.0;
            double speed = 0.0;
            ProfileState(profile, elapsed, distance, speed);
            const double rest = double(head.length) - distance;
            // If practically nothing is left of the move, the head is not split. It keeps its
            // start time and ends on a later turn.
            if (rest > 1e-9)
            {
                // The part already covered is booked now and the head is cut down to the rest.
                // segmentCount stays as it is, so a split move still counts once.
                Account(head, elapsed, distance);
                const float along = float(distance / double(head.length));
                head.start = head.start + (head.end - head.start) * along;
                head.length = float(rest);
                // The present speed becomes the new entry speed, capped at the nominal so that
                // rounding cannot put it above the move's own limit.
                head.entry2 = float(std::min(speed * speed, double(head.nominal2)));
                headStart = nextArrival;
            }
            now = nextArrival;
            continue;
        }
        ++segmentCount;
        Account(head, profile.time, head.length);
        ConsumeHead();
        now = end;
        headStart = end;
    }
    // Waiting raises the total only; cutTime and travelTime hold pure motion.
    totalTime += linkWaitTime;
}

double MotionSimulator::Run()
{
    RunPlanned();
    // Kept before the second simulation clears the totals, so the time without the link remains
    // available.
    unlinkedTime = totalTime;
    linkWaitTime = 0.0;
    // The count is passed by value, which matters because Start sets segmentCount back to 0 before
    // the moves are shared out.
    if (linkBaud > 0 && !lineBytes.empty())
        RunStreamed(segmentCount);
    averageSpeed = totalTime > 0.0 ? totalDistance / totalTime : 0.0;

    const qint64 whole = qint64(totalTime);
    const qint64 minutes = whole / 60;
    const qint64 seconds = whole - minutes * 60;
    // Truncated like the seconds: 125.678 s is shown as 2:05.67.
    const qint64 hundredths = qint64(std::trunc(totalTime * 100.0)) % 100;
    qDebug().noquote() << "total time:"
                       << QString::asprintf("%d:%02d.%02d", int(minutes), int(seconds), int(hundredths))
                       << "distance:" << totalDistance << "avg speed:" << averageSpeed
                       << "segments:" << segmentCount;
    return totalTime;
}

// Describes the head move and how far along it playbackTime lies. m_clock is the time at which
// that move began. With an empty ring both ends are the resting position and the power is that of
// a travel.
void MotionSimulator::GetPlaybackState(Point2& start, Point2& end, float& power, float& fraction) const
{
    if (RingEmpty())
    {
        start = end = m_position;
        power = -1.0f;
        fraction = 0.0f;
        return;
    }
    const SimSegment& s = m_ring[size_t(m_head)];
    start = s.start;
    end = s.end;
    power = s.power;
    fraction = float(SegmentFraction(m_head, playbackTime - m_clock));
}

bool MotionSimulator::GetCurrentSegmentSource(qint32& item, qint32& pass, qint32& primitive) const
{
    if (RingEmpty())
        return false;
    const SimSegment& s = m_ring[size_t(m_head)];
    // An index into the job, not into the plan's output; the sources list filled by LoadJob
    // translates it. For the final move to the end position it equals the job's size.
    item = s.item;
    pass = s.pass;
    primitive = s.primitive;
    return true;
}

// Advances playback by at most one move. True means that a move was finished, with the outputs
// describing that move, and that the caller should call again to catch up with playbackTime. False
// means the time lies within the current move or the job is over. The totals are not touched.
bool MotionSimulator::StepTo(Point2& start, Point2& end, float& power, float& fraction)
{
    // While the time stays within the head's move nothing is generated, so the duration measured
    // for it remains valid.
    if (m_duration > 0.0 && playbackTime >= m_clock && playbackTime < m_clock + m_duration)
    {
        GetPlaybackState(start, end, power, fraction);
        return false;
    }
    if (RingEmpty())
    {
        GetPlaybackState(start, end, power, fraction);
        return false;
    }
    if (!RingFull())
        GenerateMoves();
    // Measured after the refill, since the new move can raise the head's exit speed and shorten
    // it. A playbackTime before m_clock also gets here and shows the head at its start, as
    // consumed moves cannot be brought back.
    m_duration = SegmentTime(m_head);
    GetPlaybackState(start, end, power, fraction);
    if (playbackTime >= m_clock + m_duration)
    {
        // The clock advances by the planned duration and not to playbackTime, so large steps in
        // time do not add up to an error.
        m_clock += m_duration;
        m_duration = 0.0;
        ConsumeHead();
        ++segmentCount;
        return true;
    }
    return false;
}
