/*
 * Writes cut plans and red-light outlines as JCZ list commands into the job thread's packet queue.
 * SendJobGalvo resets the queue, posts Request_JobQueued early and goes on appending, so sending
 * can overlap with writing, and FinishList closes the list. Framing starts a list through
 * StartRedLightList, keeps about four packets queued and ends with Request_Terminate instead of a
 * closing packet. Both depend on ResetListQueue coming first, because the thread drops speeds,
 * delays and jump targets equal to the ones it remembers. Field millimetres become galvo units
 * through m_fieldTransform just before a point is written.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/GalvoJobItems.h"
#include "laser/galvo/Protocol_JCZFiber.h"
#include "laser/galvo/Protocol_JCZFiber_Thread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <numbers>
#include <optional>

namespace
{
// Far outside any field, so the first primitive of a pass always jumps.
const Point2 kNowhere(1e30f, 1e30f);

// Settings shared by the writing of one job.
struct JobState
{
    // A copy of the sub-layer in force, replaced only when the layer pointer changes, so
    // consecutive items of one layer share it.
    CutSubLayer sub;
    GalvoTiming timing;
    // Tells whether the list may take the master oscillator as open, either from the start or
    // because the list opened it.
    bool oscillatorOpen = false;
    // The wait after opening goes into a job once; a pulse-width change that has just waited
    // counts as that wait.
    bool openDelayDone = false;
    // Starts at 0, so a first width of 0 counts as unchanged and writes nothing.
    qint32 lastMopaWidth = 0;
    // The layer whose settings were written last; null makes the first written item emit a full
    // settings block.
    const CutSetting* previous = nullptr;
};
} // namespace

// Needs a live m_thread, since it does not check. Its jumps pass true, so ListJumpTo works out a
// jump delay from the distance before it writes the jump.
void Protocol_JCZFiber::ListMarkOrJump(bool laserOn, const Point2& fieldPoint)
{
    const QPointF p = m_fieldTransform.Map(fieldPoint.ToQPointF());
    if (laserOn)
        m_thread->ListMarkTo(p.x(), p.y());
    else
        m_thread->ListJumpTo(p.x(), p.y(), true);
}

// Returns false only when there is no job thread. True means that the list is written and closed,
// not that the board has finished it.
bool Protocol_JCZFiber::SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray& /*out*/,
                                     bool /*forFile*/, const Point2& origin)
{
    Protocol_JCZFiber_Thread* t = m_thread;
    if (!t)
        return false;
    const JczSettings& st = m_settings;
    // UV takes its power word from QPulseWidth, so the per-vertex power factors are left out for
    // it further down.
    const bool uv = st.laserType == Jcz::Laser_UV;

    // Also forgets the speeds, delays and power of the list before, which would otherwise suppress
    // commands this list needs.
    t->ResetListQueue();
    // The writer never talks to the board itself (the job thread polls it
    // meanwhile): the thread's last galvo position stands in for a query.
    quint16 wx, wy;
    t->LastGalvoWords(wx, wy);
    // Position words are centred on 32768 while the list counts from zero: word 40000 becomes
    // 7232. The first jump measures its distance, and so its delay, from here.
    t->SetListPosition(double(wx) - 32768.0, double(wy) - 32768.0);
    t->AppendListCommand(Jcz::List_Start);
    // Both flags are set before the request goes out, so whoever reacts to the request already
    // finds the kind of job.
    t->laserJob = true;
    t->redLightJob = false;
    t->PostRequest(Protocol_JCZFiber_Thread::Request_JobQueued);

    JobState js;
    js.oscillatorOpen = !st.oscillatorOnDemand;

    // Writes what a new layer needs. The period comes before the power because ListSetPower
    // derives the CO2 and UV words from the cached period.
    auto settingsBlock = [&](const CutSetting* layer, bool pointMode, float firstFactor)
    {
        const CutSubLayer& sub = js.sub;
        js.timing = GalvoTimingOf(sub, st);
        const double frequency = qMax(1, sub.frequency); // Hz; 0 would divide by zero
        const bool mopaSource = st.fiberType == Jcz::Fiber_JPT || st.fiberType == Jcz::Fiber_IPG_YLPM;
        if (mopaSource && st.qPulseWidthEnabled)
        {
            const qint32 w = qint32(Jcz::RoundClamped(sub.QPulseWidth, 0, 65535));
            if (w != js.lastMopaWidth)
            {
                // The width is changed with the oscillator shut: close, set the width, wait 100000
                // us (0.1 s), reopen, then wait openMODelay. Repeated widths skip this, so it
                // costs time only at a real change.
                t->AppendListCommand(Jcz::List_MasterOscillator, 0);
                t->AppendListCommand(Jcz::List_MopaWidth, 0, quint16(w));
                t->ListDelay(100000);
                t->AppendListCommand(Jcz::List_MasterOscillator, 1);
                t->ListDelay(st.openMODelay);
                js.lastMopaWidth = w;
                js.openDelayDone = true;
                js.oscillatorOpen = true;
            }
        }
        // The period in nanoseconds, kept beside the coarser command word: 20000 Hz gives 50000
        // ns.
        const double ns = std::round(1e9 / frequency);
        if (st.laserType == Jcz::Laser_Fiber)
        {
            if (!js.oscillatorOpen)
            {
                t->AppendListCommand(Jcz::List_MasterOscillator, 1);
                js.oscillatorOpen = true;
            }
            if (!js.openDelayDone)
            {
                t->ListDelay(st.openMODelay);
                js.openDelayDone = true;
            }
            // Counts 50 ns units: 20000 Hz gives 1000, which is the same 50000 ns.
            const qint32 q = qint32(Jcz::RoundClamped(2e7 / frequency, 0, 65535));
            // The test also stores the new period, so it must be called once per write and be
            // followed by the command when it returns true.
            if (t->ListPeriodChanged(q, ns))
                t->AppendListCommand(Jcz::List_QSwitchPeriod, quint16(q));
        }
        else if (st.laserType == Jcz::Laser_CO2 || uv)
        {
            // CO2 and UV count the period in 100 ns units, so 20000 Hz gives 500 here.
            const qint32 q = qint32(Jcz::RoundClamped(1e7 / frequency, 0, 65535));
            if (t->ListPeriodChanged(q, ns))
                t->AppendListCommand(Jcz::List_PulsePeriod, quint16(q));
            // Read back rather than taken from ns: when the word did not change, the cache keeps
            // the earlier period. The two values below are percentages of it in 50 ns units, so 10
            // percent of 50000 ns gives 100.
            const double period = t->CachedPeriodNs();
            t->AppendListCommand(
                Jcz::List_FirstPulseKiller,
                quint16(Jcz::RoundClamped(period * st.co2FpkStart / 100.0 / 50.0, 0, 65535)),
                quint16(Jcz::RoundClamped(period * st.co2FpkIncrement / 100.0 / 50.0, 0, 65535)), 0,
                st.co2FpkEnable ? 1 : 0);
        }
        else if (st.laserType == Jcz::Laser_SPI)
        {
            // SPI gets the same word as period and as pulse width; its power goes out separately
            // as a laser current.
            const qint32 q = qint32(Jcz::RoundClamped(1e7 / frequency, 0, 65535));
            if (t->ListPeriodChanged(q, ns))
            {
                t->AppendListCommand(Jcz::List_PulsePeriod, quint16(q));
                t->AppendListCommand(Jcz::List_PulseWidth, quint16(q));
            }
        }
        // A first factor of -1 stands for no factor, so it gets the full maxPower like dots do.
        // Otherwise the factor scales it: 0.5 of 80 starts at 40.
        if (uv)
            t->ListSetPower(sub.QPulseWidth);
        else if (pointMode || firstFactor == -1.0f)
            t->ListSetPower(sub.maxPower);
        else
            t->ListSetPower(double(sub.maxPower) * firstFactor);
        t->ListJumpSpeed(js.timing.jumpSpeed);
        t->ListMarkSpeed(qMin(sub.speed, st.maxSpeed));
        t->ListLaserOnDelay(js.timing.laserOn);
        t->ListLaserOffDelay(js.timing.laserOff);
        // The polygon delay is passed in tens of microseconds, so 100 becomes 10, while the
        // laser-on and laser-off delays above go in as plain microseconds.
        t->ListPolygonDelay(js.timing.polygon / 10);
        // Writes no command itself; later jumps interpolate between these two delays by their
        // length.
        t->SetJumpDelayParams(js.timing.minJumpDelay, js.timing.maxJumpDelay, js.timing.jumpLimit);
        if (st.laser2Bit == 16)
            t->AppendListCommand(Jcz::List_SourceSelect, sub.useAltSource ? 1 : 0);
        js.previous = layer;
    };

    const QList<Shape*>& items = plan.output;
    for (qsizetype k = 0; k < items.size(); ++k)
    {
        // Null means the item is not to be written. The index k still counts it, and
        // GalvoResumeStart below is asked with that same k.
        const PathShape* path = GalvoWritableItem(items, k, options);
        if (!path)
            continue;
        const CutSetting* layer = path->layer;

        // Worked out for every item: each item of a dot layer is dots.
        const GalvoItemFlags flags = GalvoItemFlagsOf(*path, *layer);
        const float firstFactor = flags.firstFactor;
        const bool variable = flags.varying;
        const bool ramp = flags.grayscaleLayer;
        const bool imageDots = flags.imageDots;
        const bool pointMode = flags.dots;
        const CutSubLayer& own = layer->SubLayersConst().first();
        // Compared by pointer, so returning to an earlier layer after another one writes its block
        // again.
        if (layer != js.previous)
        {
            js.sub = own;
            settingsBlock(layer, pointMode, firstFactor);
        }
        const CutSubLayer& sub = js.sub;
        const GalvoTiming& timing = js.timing;
        // Items that share a layer can have different factors, and the settings block does not run
        // for the second one. Where the power word is unchanged, the cache drops the repeat.
        if (!variable && firstFactor != -1.0f && !uv)
            t->ListSetPower(double(sub.maxPower) * firstFactor);

        qint32 previousEnd = -1;
        for (qint32 pass = 0; pass < sub.numPasses; ++pass)
        {
            // Negative means this pass is to be skipped; otherwise it is the first primitive to
            // write.
            const qint32 startPrim = GalvoResumeStart(options, k, pass);
            if (startPrim < 0)
                continue;
            // Layer delays are in milliseconds and ListDelay takes microseconds: 2.5 becomes 2500.
            if (sub.startDelay > 0.0f)
                t->ListDelay(double(sub.startDelay) * 1000.0);

            Point2 lastPoint = kNowhere;
            const qint32 primCount = qint32(path->PrimCount());
            if (sub.wobbleEnable)
            {
                // The cast is there because the helper takes a non-const path. It decides which
                // points are marked and which are jumped to.
                ForEachWobblePoint(*const_cast<PathShape*>(path), sub,
                                   [&](const Point2& point, bool mark)
                                   { ListMarkOrJump(mark, point - origin); });
            }
            else if (pointMode)
            {
                if (imageDots)
                {
                    // For image dots the two layer delays also bound the dwell: startDelay for
                    // factor 0 and endDelay for factor 1, here in microseconds.
                    const double t0 = double(sub.startDelay) * 1000.0;
                    const double t1 = double(sub.endDelay) * 1000.0;
                    std::optional<float> lastFactor;
                    for (qsizetype v = 0; v < path->VertexCount(); ++v)
                    {
                        const PathVertex& vertex = path->Vertex(v);
                        // A smooth vertex begins a new run of dots. Point mode is re-entered with
                        // power 0, and the jump speed becomes the layer's marking speed, because
                        // dots are reached by jumps.
                        if (vertex.smooth)
                        {
                            if (v != 0)
                            {
                                t->AppendListCommand(Jcz::List_PointMode, 0);
                                t->ListJumpSpeed(sub.JumpSpeed);
                            }
                            t->AppendListCommand(Jcz::List_PointMode, 10);
                            t->ListSetPower(0);
                            lastFactor = 0.0f;
                            t->ListJumpSpeed(sub.speed);
                        }
                        ListMarkOrJump(false, vertex.Pos() - origin);
                        const float factor = vertex.outX;
                        // An empty optional compares unequal to every float, so a first vertex
                        // sets its power even when it started no run.
                        if (lastFactor != factor)
                        {
                            if (!uv)
                                t->ListSetPower(GalvoPowerOf(sub, factor));
                            lastFactor = factor;
                        }
                        // Interpolates the dwell and converts it to 10 us units. With delays of
                        // 0.1 and 0.5 ms, factor 0.5 gives 300 us, written as 30. The bound keeps
                        // the result within 0 to 32767.
                        const qint64 dwell = Jcz::TruncClamped((t1 - t0) * factor + t0, -1e12, 1e12) / 10;
                        t->AppendListCommand(Jcz::List_FireInPlace,
                                             quint16(qBound(qint64(0), dwell, qint64(32767))));
                    }
                    // Leaves point mode and restores the travel speed, so what follows in the list
                    // does not inherit the dot settings.
                    t->AppendListCommand(Jcz::List_PointMode, 0);
                    t->ListJumpSpeed(sub.JumpSpeed);
                }
                else
                {
                    // A line layer in dot mode: one dot of "dotTime" where
                    // each primitive starts.
                    const quint16 dot = quint16(Jcz::RoundClamped(double(sub.dotTime) * 100.0, 1, 32767));
                    for (qint32 pi = startPrim; pi < primCount; ++pi)
                    {
                        const PathPrim& prim = path->Prim(pi);
                        // The test for startPrim comes first because it also keeps pi - 1 from
                        // going below zero. Primitives that start at the same vertex fire again
                        // without a jump.
                        if (pi == startPrim || prim.start != path->Prim(pi - 1).start)
                            ListMarkOrJump(false, path->Vertex(prim.start).Pos() - origin);
                        t->AppendListCommand(Jcz::List_FireInPlace, dot);
                    }
                }
            }
            else if (variable && !uv)
            {
                bool firstPrim = true;
                std::optional<float> lastFactor;
                double power = 0.0;
                for (qint32 pi = startPrim; pi < primCount; ++pi)
                {
                    const PathPrim& prim = path->Prim(pi);
                    const PathVertex& sv = path->Vertex(prim.start);
                    const Point2 a = sv.Pos() - origin;
                    const Point2 b = path->Vertex(prim.end).Pos() - origin;
                    // Primitives join without a jump if they share the vertex or if their points
                    // coincide, so contours built from separate vertices still mark as one line.
                    if (prim.start != previousEnd && a != lastPoint)
                    {
                        // Closes the running contour before travelling: let the laser-off delay
                        // pass, leave point mode, wait the end delay, then restore the jump speed
                        // that was lowered or raised to the marking speed. Power drops to 0, and
                        // lastFactor records that so the next non-zero factor is written.
                        if (!firstPrim)
                        {
                            t->ListDelay(timing.laserOff);
                            t->AppendListCommand(Jcz::List_PointMode, 0);
                            t->ListDelay(timing.end);
                            t->ListJumpSpeed(sub.JumpSpeed);
                            t->ListSetPower(0);
                            lastFactor = 0.0f;
                        }
                        ListMarkOrJump(false, a);
                        t->ListJumpSpeed(sub.speed);
                        t->AppendListCommand(Jcz::List_PointMode, 10);
                    }
                    if (lastFactor != sv.outX)
                    {
                        power = GalvoPowerOf(sub, sv.outX);
                        // Ramp layers skip this because the step loop below writes the power in
                        // front of each step.
                        if (!ramp)
                            t->ListSetPower(power);
                        lastFactor = sv.outX;
                    }
                    if (ramp)
                    {
                        // An interval of 0 or less means one step.
                        const double length = double((b - a).Length());
                        // Splits the primitive into steps about one interval long: length 1.0 with
                        // interval 0.25 gives 4. At least one step remains, so short primitives
                        // are still marked.
                        const qint64 m = sub.interval > 0.0f
                                             ? Jcz::RoundClamped(length / double(sub.interval), 1, 1000000)
                                             : 1;
                        // Covers the inner steps only, at 0.25, 0.5 and 0.75 in that case; the
                        // mark to b after the loop is the last one. Power is forced so that each
                        // step has its own command even at an unchanged value.
                        for (qint64 j = 1; j < m; ++j)
                        {
                            t->ListSetPower(power, true);
                            ListMarkOrJump(true, Point2::Lerp(a, b, float(double(j) / double(m))));
                        }
                        t->ListSetPower(power, true);
                    }
                    ListMarkOrJump(true, b);
                    lastPoint = b;
                    previousEnd = prim.end;
                    firstPrim = false;
                }
                t->ListDelay(timing.laserOff);
                t->AppendListCommand(Jcz::List_PointMode, 0);
                t->ListDelay(timing.end);
            }
            else
            {
                // Plain marking at the power already set. Varying paths of a UV source also come
                // here, with their factors unused.
                bool firstPrim = true;
                for (qint32 pi = startPrim; pi < primCount; ++pi)
                {
                    const PathPrim& prim = path->Prim(pi);
                    const Point2 a = path->Vertex(prim.start).Pos() - origin;
                    const Point2 b = path->Vertex(prim.end).Pos() - origin;
                    if (prim.start != previousEnd && a != lastPoint)
                    {
                        // The end delay separates contours; the first one has nothing before it to
                        // finish.
                        if (!firstPrim)
                            t->ListDelay(timing.end);
                        ListMarkOrJump(false, a);
                    }
                    ListMarkOrJump(true, b);
                    lastPoint = b;
                    previousEnd = prim.end;
                    firstPrim = false;
                }
                t->ListDelay(timing.end);
            }

            if (sub.endDelay > 0.0f)
                t->ListDelay(double(sub.endDelay) * 1000.0);
        }
    }

    if (st.laserType != Jcz::Laser_Fiber && js.oscillatorOpen && st.oscillatorOnDemand)
        t->AppendListCommand(Jcz::List_MasterOscillator, 0);
    if (!options.noReturn)
    {
        // With no items no settings block ran, so the return jump needs its speed from the device
        // defaults.
        if (items.isEmpty())
        {
            t->ListJumpSpeed(st.defaultJumpSpeed);
            t->ListJumpDelay(st.maxJumpDelay / 10);
        }
        // The transform's offset is where field point (0, 0) lands, so this returns the beam to
        // the job's origin.
        t->ListJumpTo(m_fieldTransform.dx, m_fieldTransform.dy, true);
    }
    t->FinishList();
    return true;
}

// --- Red-light framing

void Protocol_JCZFiber::StartRedLightList()
{
    // A framing list contains jumps but no marks. The delays are zeroed, and the flags are set
    // before the request, as for a marking job.
    Protocol_JCZFiber_Thread* t = m_thread;
    t->ResetListQueue();
    t->AppendListCommand(Jcz::List_Start);
    t->ListJumpSpeed(m_settings.frameSpeed);
    t->ListMarkSpeed(m_settings.frameSpeed);
    t->ListLaserOnDelay(0);
    t->ListLaserOffDelay(0);
    t->ListPolygonDelay(0);
    t->ListJumpDelay(0);
    t->redLightJob = true;
    t->laserJob = false;
    t->PostRequest(Protocol_JCZFiber_Thread::Request_JobQueued);
}

namespace
{
// Counts finished packets waiting to go out; the one being filled is not included.
qsizetype QueuedCount(const Protocol_JCZFiber_Thread* t)
{
    return t->QueuedPackets().size();
}
} // namespace

// Blocks the caller for about two seconds while the outline is repeated.
bool Protocol_JCZFiber::Frame(const QList<Point2>& points, const JobOptions& /*options*/, float /*speed*/,
                              float /*power*/, bool /*fire*/, bool /*restore*/)
{
    if (!m_thread)
        return false;
    StartRedLightList();
    Point2 offset;
    if (device && device->enableProcessOffset)
        offset = Point2(device->processOffsetX, device->processOffsetY);
    // Shifts coordinates from 0..field to a centred field: with a 100 mm field, 20 becomes -30.
    const float half = float(m_fieldSize / 2.0);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 2000)
    {
        if (QueuedCount(m_thread) < 4)
        {
            for (const Point2& p : points)
            {
                const QPointF g =
                    m_fieldTransform.Map(QPointF((p.x + offset.x - half) * m_settings.redDotScaleX,
                                                 (p.y + offset.y - half) * m_settings.redDotScaleY));
                // False leaves the jump delay at the 0 that StartRedLightList wrote.
                m_thread->ListJumpTo(g.x(), g.y(), false);
            }
        }
        else
        {
            QThread::msleep(1);
        }
    }
    m_thread->PostRequest(Protocol_JCZFiber_Thread::Request_Terminate);
    return true;
}

void Protocol_JCZFiber::ClearFramePoints()
{
    m_frameResume = 0;
    const float half = float(m_fieldSize / 2.0);
    m_frameOrigin = Point2(m_settings.redDotOffsetX - half, m_settings.redDotOffsetY - half);
    m_framePoints.clear();
    m_frameLoopRunning = false;
}

// Blocks the caller for at most five seconds while detection runs, and returns at once when there
// is none.
void Protocol_JCZFiber::WaitUntilDetected()
{
    if (!m_thread)
        return;
    QElapsedTimer timer;
    timer.start();
    while (m_thread->detecting && m_thread->linkState != Protocol_JCZFiber_Thread::Link_Ready &&
           timer.elapsed() < 5000)
        QThread::msleep(1);
}

void Protocol_JCZFiber::SetFramePoints(const QList<Point2>& points, const Point2& offset)
{
    // Ends the running list first, so that the next StartGalvoFrameLoop opens a new one for the
    // new outline.
    if (m_frameLoopRunning)
    {
        m_frameLoopRunning = false;
        if (m_thread)
            m_thread->PostRequest(Protocol_JCZFiber_Thread::Request_Terminate);
    }
    WaitUntilDetected();
    m_framePoints = points;
    m_frameResume = 0;
    const float half = float(m_fieldSize / 2.0);
    // Red-dot offset, caller's offset and centring are folded into one origin, so the loop adds a
    // single value per point.
    m_frameOrigin =
        Point2(m_settings.redDotOffsetX + offset.x - half, m_settings.redDotOffsetY + offset.y - half);
}

// Meant to be called repeatedly: a call opens the list if needed, tops the queue up to four
// packets and returns. m_frameResume keeps the place in the outline between calls.
void Protocol_JCZFiber::StartGalvoFrameLoop()
{
    if (!m_thread || m_framePoints.isEmpty())
        return;
    Protocol_JCZFiber_Thread* t = m_thread;
    const JczSettings& s = m_settings;
    if (!m_frameLoopRunning)
    {
        t->SetJumpDelayParams(s.minJumpDelay, s.maxJumpDelay, s.maxJumpDistance);
        StartRedLightList();
        m_frameLoopRunning = true;
    }
    const bool blanking = s.redLightBlanking && s.redLightBit >= 0 && s.redLightBit <= 15;
    const quint16 bit = blanking ? quint16(1u << s.redLightBit) : 0;
    // Output words for the light's bit. Bit 3 gives 8: an active-high light is dark at 0 and lit
    // at 8, an active-low one the reverse.
    const quint16 dark = s.redLightHigh ? 0 : bit;
    const quint16 lit = s.redLightHigh ? bit : 0;
    while (QueuedCount(t) < 4)
    {
        // Points that all repeat the last target add nothing: stop there.
        const qint64 before = t->ListBytesWritten();
        const bool fromStart = m_frameResume == 0;
        for (; m_frameResume < m_framePoints.size(); ++m_frameResume)
        {
            if (QueuedCount(t) >= 4)
                break;
            const Point2& p = m_framePoints[m_frameResume];
            if (p.x >= 0.0f)
            {
                const QPointF g = m_fieldTransform.Map(QPointF((p.x + m_frameOrigin.x) * s.redDotScaleX,
                                                               (p.y + m_frameOrigin.y) * s.redDotScaleY));
                t->ListJumpTo(g.x(), g.y(), true);
                continue;
            }
            // Subtracting undoes the negation that flags a contour start: a stored -20 adds 20 to
            // the origin.
            const QPointF g = m_fieldTransform.Map(
                QPointF((m_frameOrigin.x - p.x) * s.redDotScaleX, (m_frameOrigin.y - p.y) * s.redDotScaleY));
            if (blanking)
            {
                // Travel to a new contour is done dark, with the delay on both sides of the jump
                // so that the light does not draw the connecting line.
                if (s.redLightJumpDelay > 0)
                    t->ListDelay(s.redLightJumpDelay);
                t->AppendListCommand(Jcz::List_WriteOutput, dark);
                t->ListJumpTo(g.x(), g.y(), true);
                if (s.redLightJumpDelay >= 1)
                    t->ListDelay(s.redLightJumpDelay);
                t->AppendListCommand(Jcz::List_WriteOutput, lit);
            }
            else
            {
                t->ListJumpTo(g.x(), g.y(), true);
            }
        }
        if (m_frameResume < m_framePoints.size())
            break;
        m_frameResume = 0;
        // Only a pass that began at the first point proves that nothing can be added; a resumed
        // tail may write nothing although earlier points would.
        if (fromStart && t->ListBytesWritten() == before)
            break;
    }
    QThread::msleep(1);
}

void Protocol_JCZFiber::StopGalvoFrameLoop()
{
    // SetRequest is used here, whereas PostRequest gives up if another request is still pending.
    if (m_thread)
        m_thread->SetRequest(Protocol_JCZFiber_Thread::Request_Terminate);
    m_frameLoopRunning = false;
    m_framePoints.clear();
    m_frameResume = 0;
}
