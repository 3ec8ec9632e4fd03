/*
 * Turns a planned job into commands in the card's list 1 and hands the closed list to the job
 * thread. SendJobGalvo first counts the primitives for the progress display and sets the busy and
 * ready outputs, then writes a block of speeds, delays and laser settings at a change of layer,
 * followed by the jumps, marks or dots of the item's passes. ListSetPower adds the power changes
 * that fall inside a layer. The order of the calls is the order of the job, and the start request
 * comes last, once the list has its end command.
 */
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "laser/galvo/BslCardApi.h"
#include "laser/galvo/BslTrace.h"
#include "laser/galvo/GalvoJobItems.h"
#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_BSLFiber_Thread.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace
{
// A whole number of delay units for the card, held to its 32-bit range.
quint32 DelayUnits(double value)
{
    // The clamp has to come before the cast, because converting an out-of-range double to an
    // integer is undefined. Negative values become 0, and so do NaN and both infinities, so an
    // infinite delay turns into none rather than the longest one.
    return std::isfinite(value) ? quint32(qBound(0.0, value, 4294967295.0)) : 0u;
}

// Cuts the fraction off towards zero, so 99.9 gives 99 and -1.5 gives -1. Values beyond the 32-bit
// range stop at its ends; NaN and infinity give 0.
qint32 Truncated(double value)
{
    return std::isfinite(value) ? qint32(qBound(-2147483648.0, value, 2147483647.0)) : 0;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The range and NaN handling come from
// Truncated.
qint32 Rounded(double value)
{
    return Truncated(std::round(value));
}

// The pulse period of a layer in the card's units; 0 Hz counts as 1 Hz.
double PeriodOf(const CutSubLayer& sub)
{
    // 20000 Hz gives a period of 50. The lower bound of 1 also catches negative frequencies and
    // keeps the division defined.
    return 1000000.0 / double(qMax(1, sub.frequency));
}

// Progress of the list writing: one count per primitive (per dot of an
// image), shown at most every 250 ms.
struct WriteProgress
{
    ProgressSink* sink = nullptr;
    const Protocol_BSLFiber* driver = nullptr;
    qint64 total = 0;
    qint64 written = 0;
    qint64 lastUpdate = 0;

    // Counts on every call, even when nothing is shown. With a total of 400, the 100th primitive
    // maps to 10000 * 100 / 400 = 2500 on the sink's scale of 0 to 10000; the bound holds the
    // value at 10000 if more is counted than was foreseen.
    void Add()
    {
        ++written;
        const qint64 now = driver->NowMs();
        if (now - lastUpdate <= 250)
            return;
        // An empty job has nothing to divide by.
        if (total > 0)
            sink->SetValue(int(qBound(qint64(0), 10000 * written / total, qint64(10000))));
        lastUpdate = now;
    }
};
} // namespace

// Depends on the laser type: fiber takes a percentage, CO2 a pulse width and, if enabled, an
// analog value as well. For UV the power argument has no effect, since the width comes from the
// layer. Any other type writes nothing.
void Protocol_BSLFiber::ListSetPower(double power, const CutSubLayer& sub)
{
    const BslSettings& s = m_settings;
    BslCardApi& card = *m_card;
    if (s.laserType == Galvo::Laser_Fiber)
    {
        const qint32 percent = Truncated(power) & 0xFF;
        card.set_laser_power(percent);
        BslTrace("lcs_set_laser_power(", percent, ");");
    }
    else if (s.laserType == Galvo::Laser_CO2)
    {
        const double period = PeriodOf(sub);
        // The power is the share of the period that the pulse fills: 30 percent of a period of 50
        // gives a width of 15.
        const double width = power * period / 100.0;
        if (s.analogEnabled)
        {
            card.write_da_x_list(1, Rounded(power));
            BslTrace("lcs_write_da_x_list( 1, ", Rounded(power), ");");
        }
        card.set_laser_pulses(period, width, 0);
        BslTrace("lcs_set_laser_pulses(", period, ",", width, ", 0);");
    }
    else if (s.laserType == Galvo::Laser_UV)
    {
        const double period = PeriodOf(sub);
        card.set_laser_pulses(period, sub.QPulseWidth, 0);
        BslTrace("lcs_set_laser_pulses(", period, ",", sub.QPulseWidth, ", 0);");
    }
}

// Returns false before any output or list command is touched when there is no thread, a job is
// active or the card does not answer. Past that check it returns true, even for a plan without
// items, which still yields a list with the set-up and closing commands.
bool Protocol_BSLFiber::SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray& /*out*/,
                                     bool /*forFile*/, const Point2& origin)
{
    // A new list must not be written over one the card still runs.
    if (!m_thread || JobActive() || !CheckCard())
        return false;
    const BslSettings& s = m_settings;
    BslCardApi& card = *m_card;
    const QList<Shape*>& items = plan.output;

    qint64 total = 0;
    for (qsizetype k = 0; k < items.size(); ++k)
    {
        // The count applies the same resume helpers as the writing loop below, so a change to what
        // gets skipped has to reach both.
        if (GalvoResumeSkipsItem(options, k))
            continue;
        const Shape* shape = items[k];
        if (!shape || shape->GetType() != ShapeType_Path)
            continue;
        const auto* path = static_cast<const PathShape*>(shape);
        if (!path->layer || path->layer->SubLayerCount() == 0)
            continue;
        const qint32 passes = path->layer->SubLayersConst().first().numPasses;
        for (qint32 pass = 0; pass < passes; ++pass)
        {
            // A negative start means that this pass is left out altogether. Otherwise the
            // primitives before it are not counted: 10 primitives with a start of 4 add 6.
            const qint32 start = GalvoResumeStart(options, k, pass);
            if (start >= 0)
                total += qMax<qint64>(0, path->PrimCount() - start);
        }
    }

    SilentProgress silent;
    // The silent sink stands in when no progress target is set, so the code below can use the
    // pointer without a null test.
    ProgressSink* sink = progress ? progress : &silent;
    sink->SetRange(0, 10000);
    sink->SetLabel(QCoreApplication::translate("RuidaProtocol", "Building job..."));
    sink->SetValue(0);
    WriteProgress meter{sink, this, total, 0, m_clock()};

    // These two outputs switch at once, while the list is still being written, unlike
    // ListWriteOutputBit, whose change takes its place among the list commands. FinishJobOutputs
    // turns them back after the job.
    WriteOutputBit(true, s.busyBit, s.busyHigh);
    WriteOutputBit(false, s.readyBit, s.readyHigh);
    SetupLaser(true, false);
    card.set_start_list(1);
    BslTrace("lcs_set_start_list(1);");
    card.jump_abs(0.0, 0.0);
    BslTrace("lcs_jump_abs(0,0);");
    // Kept in a variable because the same delay goes to disable_laser at the end of the list.
    const qint32 openDelay = Truncated(s.openMODelay);
    card.enable_laser(openDelay);
    BslTrace("lcs_enable_laser(", openDelay, ");");

    auto jump = [&](const Point2& p)
    {
        // Subtracts the job origin in double, so a point at 60 with an origin of 50 is sent as 10.
        // The rest position at the end of the list is sent without this shift.
        const double x = double(p.x) - origin.x;
        const double y = double(p.y) - origin.y;
        card.jump_abs(x, y);
        BslTrace("lcs_jump_abs(", x, ",", y, ");");
    };
    auto mark = [&](const Point2& p)
    {
        const double x = double(p.x) - origin.x;
        const double y = double(p.y) - origin.y;
        card.mark_abs(x, y);
        BslTrace("lcs_mark_abs(", x, ",", y, ");");
    };
    auto longDelay = [&](double value)
    {
        card.long_delay(DelayUnits(value));
        BslTrace("lcs_long_delay(", value, ");");
    };

    // Writes everything that holds for a whole layer. The values stay in force for later items, so
    // they are written again only when the layer changes.
    auto layerBlock = [&](const CutSubLayer& sub)
    {
        const GalvoTiming timing = GalvoTimingOf(sub, s);
        card.set_jump_speed(timing.jumpSpeed);
        BslTrace("lcs_set_jump_speed(", timing.jumpSpeed, ");");
        const qint32 minDelay = Rounded(timing.minJumpDelay);
        const qint32 maxDelay = Rounded(timing.maxJumpDelay);
        card.set_delay_mode(true, minDelay, maxDelay, timing.jumpLimit);
        BslTrace("lcs_set_delay_mode(true,", minDelay, ",", maxDelay, ",", timing.jumpLimit, ");");
        card.set_scanner_delays(timing.end, timing.polygon);
        BslTrace("lcs_set_scanner_delays(", timing.end, ",", timing.polygon, ");");
        card.set_laser_delays(timing.laserOn, timing.laserOff);
        BslTrace("lcs_set_laser_delays(", timing.laserOn, ",", timing.laserOff, ");");
        // The device limit wins over the layer: a layer speed of 3000 with a limit of 2000 is
        // written as 2000.
        const float speed = qMin(sub.speed, s.maxSpeed);
        card.set_mark_speed(speed);
        BslTrace("lcs_set_mark_speed(", speed, ");");

        const double period = PeriodOf(sub);
        const double width = double(sub.maxPower) * period / 100.0;
        if (s.laserType == Galvo::Laser_Fiber)
        {
            card.set_laser_power(Truncated(sub.maxPower));
            BslTrace("lcs_set_laser_power(", Truncated(sub.maxPower), ");");
            const quint16 q = quint16(Truncated(sub.QPulseWidth) & 0xFFFF);
            card.set_laser_pulses(period, width, q);
            if (q == 0)
                BslTrace("lcs_set_laser_pulses(", period, ",", width, ", 0);");
            else
                BslTrace("lcs_set_laser_pulses(", period, ",", width, ",", q, ");");
        }
        else if (s.laserType == Galvo::Laser_CO2)
        {
            card.set_laser_power(Truncated(sub.maxPower));
            BslTrace("lcs_set_laser_power(", Truncated(sub.maxPower), ");");
            if (s.analogEnabled)
            {
                card.write_da_x_list(1, Rounded(sub.maxPower));
                BslTrace("lcs_write_da_x_list( 1 ,", Truncated(sub.maxPower), ");");
            }
            card.set_laser_pulses(period, width, 0);
            BslTrace("lcs_set_laser_pulses(", period, ",", width, ", 0);");
        }
        else if (s.laserType == Galvo::Laser_UV)
        {
            card.set_laser_pulses(period, sub.QPulseWidth, 0);
            BslTrace("lcs_set_laser_pulses(", period, ",", sub.QPulseWidth, ", 0);");
        }
        if (s.laser2Bit >= 0)
        {
            // CO2 is left out because it uses analog output 1 for its own power, which this value
            // would overwrite.
            if (s.laserType != Galvo::Laser_CO2 && s.laser2AnalogEnabled)
            {
                const qint32 value = sub.useAltSource ? Rounded(sub.maxPower) : 0;
                card.write_da_x_list(1, value);
                BslTrace("lcs_write_da_x_list( 1 ,", sub.useAltSource ? Truncated(sub.maxPower) : 0, ");");
            }
            // Written on both sides of the choice, so a layer without the second source switches
            // off what an earlier layer switched on.
            ListWriteOutputBit(sub.useAltSource, s.laser2Bit, s.laser2High);
        }
    };

    const CutSetting* previousLayer = nullptr;
    for (qsizetype k = 0; k < items.size(); ++k)
    {
        PathShape* path = GalvoWritableItem(items, k, options);
        if (!path)
            continue;
        const CutSetting* layer = path->layer;

        // Worked out for every item: each item of a dot layer is dots.
        const GalvoItemFlags flags = GalvoItemFlagsOf(*path, *layer);
        const CutSubLayer& sub = layer->SubLayersConst().first();
        // Compares with the item before, not with all layers seen so far: items on layers A, A, B,
        // A get three blocks. The null start value makes the first item write one.
        if (layer != previousLayer)
        {
            layerBlock(sub);
            previousLayer = layer;
        }

        // Both start at -1, which matches no vertex index and no ordinary power factor, so the
        // first primitive gets its jump and its power. They live outside the pass loop: a closed
        // path goes into its next pass without a jump, while an open one jumps back to its start.
        qint32 previousEnd = -1;
        float previousFactor = -1.0f;
        for (qint32 pass = 0; pass < sub.numPasses; ++pass)
        {
            const qint32 startPrim = GalvoResumeStart(options, k, pass);
            if (startPrim < 0)
                continue;
            // The layer's delays are scaled by 1000 for the card, so 0.5 is written as 500.
            if (sub.startDelay > 0.0f)
                longDelay(double(sub.startDelay) * 1000.0);

            const qint32 primCount = qint32(path->PrimCount());
            // The first branch that matches wins: image dots, then dots, then wobble, then varying
            // power, and plain marking for the rest.
            if (flags.imageDots)
            {
                const double t0 = double(sub.startDelay) * 1000.0;
                const double t1 = double(sub.endDelay) * 1000.0;
                for (qsizetype v = 0; v < path->VertexCount(); ++v)
                {
                    const PathVertex& vertex = path->Vertex(v);
                    jump(vertex.Pos());
                    const float factor = vertex.outX;
                    if (factor != previousFactor)
                    {
                        previousFactor = factor;
                        // Skipped for UV, where ListSetPower would repeat the same pulse settings
                        // for each new factor.
                        if (s.laserType != Galvo::Laser_UV)
                            ListSetPower(GalvoPowerOf(sub, factor), sub);
                    }
                    // The factor blends between the two layer delays: with 1 and 3 and a factor of
                    // 0.5 the dwell is 1000 + 2000 * 0.5 = 2000.
                    const double dwell = t0 + (t1 - t0) * factor;
                    card.laser_on_list(DelayUnits(dwell));
                    BslTrace("lcs_laser_on_list(", dwell, ");");
                    meter.Add();
                }
            }
            else if (flags.dots)
            {
                // Held to at least one unit, so a very short dot time still fires: 0.5 gives 50,
                // while 0.001 rounds to 0 and is raised to 1.
                const quint32 dot = quint32(qMax(1, Rounded(double(sub.dotTime) * 100.0)));
                for (qint32 pi = startPrim; pi < primCount; ++pi)
                {
                    const PathPrim& prim = path->Prim(pi);
                    // Primitives that share a start vertex fire again on the spot without another
                    // jump. The test on startPrim comes first, so index pi - 1 is not read for the
                    // first primitive.
                    if (pi == startPrim || prim.start != path->Prim(pi - 1).start)
                        jump(path->Vertex(prim.start).Pos());
                    card.laser_on_list(dot);
                    BslTrace("lcs_laser_on_list(", dot, ");");
                    meter.Add();
                }
            }
            else if (sub.wobbleEnable)
            {
                ForEachWobblePoint(*path, sub,
                                   [&](const Point2& point, bool marked)
                                   {
                                       if (marked)
                                           mark(point);
                                       else
                                           jump(point);
                                   });
            }
            else if (flags.varying)
            {
                const bool grayscale = flags.grayscaleLayer;
                double power = GalvoPowerOf(sub, previousFactor);
                for (qint32 pi = startPrim; pi < primCount; ++pi)
                {
                    const PathPrim& prim = path->Prim(pi);
                    const PathVertex& startVertex = path->Vertex(prim.start);
                    const Point2 a = startVertex.Pos();
                    const Point2 b = path->Vertex(prim.end).Pos();
                    // Jumps only where the path breaks. A primitive that starts at the vertex
                    // where the last one ended goes on marking without a gap.
                    if (prim.start != previousEnd)
                        jump(a);
                    if (startVertex.outX != previousFactor)
                    {
                        previousFactor = startVertex.outX;
                        power = GalvoPowerOf(sub, previousFactor);
                        // Grayscale layers write their power with the steps below instead, so
                        // setting it here too would double the command.
                        if (!grayscale)
                            ListSetPower(power, sub);
                    }
                    if (grayscale)
                    {
                        // Power steps along the primitive; an interval of 0
                        // or less is one step.
                        const double length = double((b - a).Length());
                        // A length of 1.0 with an interval of 0.25 gives 4 steps: the loop marks
                        // to 0.25, 0.5 and 0.75, and the mark after it ends the line. A result of
                        // 0 or 1 skips the loop and leaves one mark. The cap of a million limits
                        // the commands one primitive can add.
                        const qint64 m =
                            sub.interval > 0.0f
                                ? qint64(qBound(0.0, std::round(length / double(sub.interval)), 1e6))
                                : 1;
                        for (qint64 j = 1; j < m; ++j)
                        {
                            ListSetPower(power, sub);
                            mark(Point2::Lerp(a, b, float(double(j) / double(m))));
                        }
                        ListSetPower(power, sub);
                    }
                    // Ends on the vertex itself rather than on an interpolated point, so the next
                    // primitive joins exactly.
                    mark(b);
                    previousEnd = prim.end;
                    meter.Add();
                }
            }
            else
            {
                for (qint32 pi = startPrim; pi < primCount; ++pi)
                {
                    const PathPrim& prim = path->Prim(pi);
                    if (prim.start != previousEnd)
                        jump(path->Vertex(prim.start).Pos());
                    mark(path->Vertex(prim.end).Pos());
                    previousEnd = prim.end;
                    meter.Add();
                }
            }

            if (sub.endDelay > 0.0f)
                longDelay(double(sub.endDelay) * 1000.0);
        }
    }

    // Without this the analog output would keep the last layer's power after the list has run.
    if (s.laserType == Galvo::Laser_CO2 && s.analogEnabled)
    {
        card.write_da_x_list(1, 0);
        BslTrace("lcs_write_da_x_list( 1, 0);");
    }
    if (s.laser2Bit >= 0)
        ListWriteOutputBit(false, s.laser2Bit, s.laser2High);
    sink->SetValue(10000);
    sink->Close();
    // Comes before the jump to the rest position, so laser control is already ended when the head
    // moves there.
    card.disable_laser(openDelay);
    BslTrace("lcs_disable_laser(", openDelay, ");");
    card.jump_abs(s.redDotRestX, s.redDotRestY);
    BslTrace("lcs_jump_abs(", s.redDotRestX, ",", s.redDotRestY, ");");
    // Read before the end command goes in, so the length covers the commands written up to here.
    const qint32 length = card.get_input_pointer();
    BslTrace("lcs_get_input_pointer();");
    BslTrace("// list length:", length);
    BslTrace("// total prims:", total);
    card.set_end_of_list();
    BslTrace("lcs_set_end_of_list();");
    // The length is stored ahead of the request, so it is already in place when the thread acts on
    // startRequest. From then on the job counts as active and a second call is refused.
    m_thread->listLength = length;
    m_thread->startRequest = true;
    return true;
}
