/*
 * Writes a complete job in the wording of the profile's blocks. GenerateCuts resets the job state
 * and then writes header, body and footer in that order; the body walk calls back into BodyWriter,
 * which hands its moves to EmitCut, EmitRaster, EmitZMove and EmitFire. These share jobVars, which
 * holds both the words to write and the tracked position, and motion, which holds the mode, power
 * and feed. With toolPerRun, toolPower and toolIsAlternate also record the tool state last
 * written. The tracked position follows the rounded values that were written, otherwise relative
 * steps would drift.
 */
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/GCodeJobWalk.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QGuiApplication>

#include <cmath>

namespace
{
constexpr auto kEnableZ = QLatin1StringView("EnableZ");
constexpr qsizetype kReserve = 1048576;
// Marks an axis the caller does not give. It is compared exactly, so it has to be passed on
// without any arithmetic.
constexpr float kAbsent = -1e26f;

const QString kMoveCut = QStringLiteral("move_cut");
const QString kMoveRapid = QStringLiteral("move_rapid");

// A step exactly at the tolerance counts as a move. In relative output a smaller one is not
// written and the tracked position stays put, so it is carried into the next step rather than
// lost.
bool Moved(double delta)
{
    return std::fabs(delta) >= GCodeTolerance;
}
} // namespace

// The custom dialect's wording of the body walk: its comments, blocks and
// line writers.
struct Protocol_GCode_Custom::BodyWriter
{
    // A reference, not a copy: what the writer changes here during the walk is what the footer
    // reads afterwards.
    Protocol_GCode_Custom& d;
    const Units& units;
    const bool partner = false;

    void LayerStart(CutSetting& layer, const CutSubLayer& sub, QByteArray& out)
    {
        GCodeTemplateSet& t = d.templates;
        const QString text = layer.GetTypeName() + QStringLiteral(" @ ") +
                             t.FormatNumber(double(sub.speed) * units.speedFactor, t.lengthDecimals) +
                             QLatin1Char(' ') + units.speedName + QStringLiteral(", ") +
                             t.FormatNumber(sub.maxPower, 1) + QStringLiteral("% power");
        out.append(t.MakeComment(text));
        out.append(d.AirAssistCommand(sub.runBlower, &layer));
        // Set before op_start is expanded below, so that block can already use the layer's pulse
        // values.
        if (d.enableQPulse)
        {
            d.jobVars.SetVar(GCodeVar_QPulse, sub.QPulseWidth);
            d.jobVars.SetVar(GCodeVar_Frequency, float(sub.frequency));
        }
        // Only chooses the tool. PassStart or the first cutting move writes the block that
        // switches it on.
        d.useAlternateTool = d.HasSecondLaser() && sub.enableLaser2;
        t.ExpandBlock(QStringLiteral("op_start"), out, d.jobVars, false);
    }

    // No partner lines in this dialect.
    void EntryLines(const CutSubLayer&, QByteArray&) {}

    void ZMove(float z, QByteArray& out) { d.EmitZMove(z, out); }

    // A pierce, where supported, is a burn of its own through EmitFire. Other waits leave the
    // cutting mode first and then dwell; zero or negative times write nothing.
    void Delay(float ms, bool pierce, float power, QByteArray& out)
    {
        GCodeMotionState& m = d.motion;
        if (ms <= 0.0f)
            return;
        if (pierce && d.SupportsCutThrough())
        {
            d.EmitFire(power, ms, out);
            return;
        }
        if (d.toolPerRun)
            d.SwitchToolOff(out, false);
        // Firmware such as Grbl in laser mode fires only in a cutting motion mode, so G0 keeps the
        // beam off while the head stands still. moveMode and jobVars are updated too, so the next
        // cut is seen as a change of mode.
        if (m.moveMode == 1)
        {
            if (d.powerMode == 0 && !d.toolPerRun)
                out.append(d.ToolCommand(false, true));
            out.append("G0\n");
            m.moveMode = 0;
            d.jobVars.SetMotionRapid();
        }
        // A wait of 250 ms is written as 250, or as 0.25 where the dwell word counts seconds.
        d.jobVars.SetDwell(d.dwellIsMilliseconds ? ms : ms / 1000.0f);
        d.templates.ExpandBlock(QStringLiteral("dwell"), out, d.jobVars, false);
    }

    void PassStart(const CutSetting& layer, qint32 pass, qint32 passes, QByteArray& out)
    {
        QString text = QStringLiteral("Layer ") + layer.name;
        // Passes count from 0, so pass 0 of 3 reads "Pass 1 of 3"; a single pass gets no number.
        if (passes > 1)
            text += QStringLiteral(" Pass %1 of %2").arg(pass + 1).arg(passes);
        out.append(d.templates.MakeComment(text));
        if (d.toolStateIsAutomatic && !d.HasSecondLaser())
            return;
        if (!d.toolPerRun)
        {
            d.ExpandToolOn(out);
            return;
        }
        // The runs switch this tool at their power: the pass only states
        // the tool as it is, never lights it where the head stands.
        const bool same = d.toolIsAlternate == d.useAlternateTool;
        // A tool already running at 300 is restated at 300. A change of tool, or the unknown -1
        // from the start of the job, gives 0, and recording that 0 lets the next SwitchToolOff
        // skip its block.
        const float power = same && d.toolPower > 0.0f ? d.toolPower : 0.0f;
        d.jobVars.SetPower(power);
        d.ExpandToolOn(out);
        d.toolPower = power;
        d.toolIsAlternate = d.useAlternateTool;
    }

    void Move(qint32 kind, const Point2& p, QByteArray& out, bool force = false)
    {
        d.EmitCut(kind, p, out, false, 0.0f, force);
    }

    // Raster lines are steps even in an absolute job, so relative mode is switched on around the
    // walk and absolute mode is restored after it. relativePositions has to be false again before
    // ordinary moves are expanded.
    template <class Walk, class Power>
    void RasterPass(CutSetting& layer, Walk& walk, const GCodePathPoints& points, Power& power,
                    float minPower, QByteArray& out)
    {
        GCodeMotionState& m = d.motion;
        if (!m.relativeMode)
            out.append("G91\n");
        const bool image = layer.IsImage();
        d.templates.relativePositions = true;
        WalkPlainRaster(d, walk, points, power, minPower,
                        [&](bool burn, const Point2& p, bool rapid)
                        { d.EmitRaster(burn, p, out, rapid, image); });
        d.templates.relativePositions = false;
        if (!m.relativeMode)
            d.templates.RestoreMode(GCodeMode_Absolute, out, d.jobVars);
    }

    void EntryEnd(QByteArray& out)
    {
        GCodeMotionState& m = d.motion;
        if (d.toolPerRun)
        {
            d.SwitchToolOff(out, false);
            return;
        }
        if (d.powerMode == 0 || m.constantPowerActive)
        {
            m.cutPower = 0.0f;
            // EmitCut subtracts outputOrigin, so it is added here to land on the tracked position:
            // 30 tracked with an origin of 20 gives 50, which becomes 30 again. In absolute mode
            // the drop to zero power can then be written without moving the head.
            const Point2 at(float(m.outputOrigin[0] + d.jobVars.Get(GCodeVar_X)),
                            float(m.outputOrigin[1] + d.jobVars.Get(GCodeVar_Y)));
            d.EmitCut(1, at, out, false, 0.0f, false);
        }
    }

    void BodyEnd(QByteArray& out)
    {
        // Going through SwitchToolOff avoids a second off block when the last entry has already
        // switched the tool off.
        if (d.toolPerRun)
            d.SwitchToolOff(out, false);
        else if (d.powerMode == 0)
            out.append(d.ToolCommand(false, true));
        out.append(d.AirAssistCommand(false, nullptr));
        d.motion.constantPowerActive = false;
    }
};

// The power, where known, and the choice of useAlternateTool must be in place before the call,
// because both go straight into the block.
void Protocol_GCode_Custom::ExpandToolOn(QByteArray& out)
{
    // A tool-on word without its power would mean full power on some
    // firmware (Marlin's M106): an unknown power is written as 0.
    if (!jobVars.varSlots[GCodeVar_Power].hasValue)
        jobVars.SetPower(0.0f);
    templates.ExpandBlock(useAlternateTool ? QStringLiteral("alt_tool_on") : QStringLiteral("tool_on"), out,
                          jobVars, false);
}

// Gives the length the machine will read: converted to output units, rounded as the output is, and
// converted back. With a factor of 1 and three decimals, 1.2346 becomes 1.235. Callers track this
// value, so the next step makes up for the rounding of this one.
float Protocol_GCode_Custom::WrittenLength(double mm) const
{
    const double lf = LengthFactor();
    return float(double(templates.RoundForOutput(mm * lf, false)) / lf);
}

// A recorded 0 means the tool is already off. The -1 set at the start of a job is not 0, so the
// first call writes the block whatever state the machine was in.
void Protocol_GCode_Custom::SwitchToolOff(QByteArray& out, bool force)
{
    if (toolPower == 0.0f && !force)
        return;
    templates.ExpandBlock(QStringLiteral("tool_off"), out, jobVars, false);
    toolPower = 0.0f;
}

// Writes nothing if the same tool already runs at this power within the tolerance. A negative
// toolPower means unknown and never matches, so the first switch of a job is written.
void Protocol_GCode_Custom::SwitchToolOn(float scaled, QByteArray& out, bool force)
{
    if (!force && toolPower >= 0.0f && std::fabs(toolPower - scaled) < GCodeTolerance &&
        toolIsAlternate == useAlternateTool)
        return;
    jobVars.SetPower(scaled);
    ExpandToolOn(out);
    toolPower = scaled;
    toolIsAlternate = useAlternateTool;
}

void Protocol_GCode_Custom::UnitMode(QByteArray& out, GCodeVarTable& vars)
{
    templates.RestoreMode(InchUnits() ? GCodeMode_Imperial : GCodeMode_Metric, out, vars);
}

bool Protocol_GCode_Custom::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out,
                                         bool /*forFile*/)
{
    GCodeMotionState& m = motion;
    LoadSettings();
    jobVars.Reset();
    jobVars.verbose = verboseOutput;
    toolPower = -1.0f;
    toolIsAlternate = false;
    if (clustering && thread)
        maxCluster = thread->clusterSize;
    // The job is built from many small appends; reserving 1048576 bytes beyond the present content
    // saves repeated reallocation.
    out.reserve(out.size() + kReserve);
    SetJobGeometry(*this, options);
    plan.GetOutputBounds(m.jobBounds);
    // The bounds are restated from the job origin: a left edge at 120 with the origin at 100 reads
    // 20. Width and height do not depend on the origin.
    if (options.startFrom == StartFrom_CurrentPosition)
    {
        m.jobBounds.x -= m.jobOrigin.x;
        m.jobBounds.y -= m.jobOrigin.y;
    }
    const Rect2& b = m.jobBounds;

    out.append(templates.MakeComment(QGuiApplication::applicationDisplayName()));
    out.append(templates.MakeComment(GetName() + QStringLiteral(" device profile, ") +
                                     QLatin1StringView(GCodeStartFromText(options.startFrom))));
    const double lf = LengthFactor();
    const qint32 decimals = InchUnits() ? 4 : 3;
    auto number = [&](double v) { return templates.FormatNumber(v * lf, decimals); };
    out.append(templates.MakeComment(
        QStringLiteral("Bounds: X%1 Y%2 to X%3 Y%4")
            .arg(number(b.x), number(b.y), number(double(b.x) + b.width), number(double(b.y) + b.height))));

    // A block that fails or gives no text leaves nothing behind, not even its title. Otherwise the
    // title stands on both sides of the script, and a missing final newline is added so that the
    // closing comment does not run into the script's last line.
    auto script = [&](const QString& block, const QString& title)
    {
        QByteArray text;
        if (!templates.ExpandBlock(block, text, jobVars, false) || text.isEmpty())
            return;
        out.append('\n');
        out.append(templates.MakeComment(title));
        out.append(text);
        if (!text.endsWith('\n'))
            out.append('\n');
        out.append(templates.MakeComment(title));
    };
    // Comes before the header, so the units and coordinate system the header states take effect
    // after whatever the user's script has set.
    script(QStringLiteral("start_user"), QStringLiteral("USER START SCRIPT"));
    WriteJobHeader(plan, options.startFrom, out);
    WriteJobBody(plan, options, out);
    WriteJobFooter(options.startFrom, out);
    script(QStringLiteral("end_user"), QStringLiteral("USER END SCRIPT"));
    templates.ExpandBlock(QStringLiteral("end_cmd"), out, jobVars, false);
    return true;
}

void Protocol_GCode_Custom::WriteJobHeader(const CutBuilder& plan, qint32 startFrom, QByteArray& out)
{
    GCodeMotionState& m = motion;
    out.append("G00 G17 G40 ");
    UnitMode(out, jobVars);
    out.append("G54\n");
    m.moveMode = 0;
    m.coordDecimals = InchUnits() ? 4 : 3;

    switch (startFrom)
    {
    // The rapid to the user origin needs absolute mode. Only after it does the job switch to
    // steps, which then count from that point.
    case StartFrom_UserOrigin:
        templates.RestoreMode(GCodeMode_Absolute, out, jobVars);
        jobVars.SetVar(GCodeVar_X, userOrigin.x);
        jobVars.SetVar(GCodeVar_Y, userOrigin.y);
        templates.ExpandBlock(kMoveRapid, out, jobVars, false);
        templates.RestoreMode(GCodeMode_Relative, out, jobVars);
        m.relativeMode = true;
        break;
    case StartFrom_CurrentPosition:
        templates.RestoreMode(GCodeMode_Relative, out, jobVars);
        m.relativeMode = true;
        break;
    case StartFrom_AbsoluteCoords:
        templates.RestoreMode(GCodeMode_Absolute, out, jobVars);
        m.relativeMode = false;
        break;
    default:
        break;
    }

    // Where the tool blocks set the power, the runs switch the tool.
    if (toolStateIsAutomatic && !toolPerRun)
    {
        // The tool of the layer that is written first.
        useAlternateTool = false;
        // Entries without a shape or layer are passed over, and the first usable one decides by
        // its first sublayer. That layer must have at least one sublayer, as constFirst needs a
        // non-empty list. If no entry qualifies, the main tool stays chosen.
        for (qsizetype e = 0; e < plan.output.size(); ++e)
        {
            const Shape* shape = plan.output[e];
            if (!shape || !shape->layer)
                continue;
            useAlternateTool = HasSecondLaser() && shape->layer->SubLayersConst().constFirst().enableLaser2;
            break;
        }
        ExpandToolOn(out);
    }
}

void Protocol_GCode_Custom::WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    BeginBodyMotion(*this);
    // Reset again because the header may have left the user origin in X and Y, while the body has
    // to track from a fresh start. Z begins at 0 as both value and last value, so the first Z move
    // is measured from there.
    jobVars.Reset();
    jobVars.verbose = verboseOutput;
    jobVars.SetVar(GCodeVar_Z, 0.0f);
    jobVars.SetLast(GCodeVar_Z, 0.0f);
    motion.lastPos[2] = jobVars.Get(GCodeVar_Z);
    BodyWriter writer{*this, GetAppGlobals().units};
    WalkJobBody(*this, writer, plan, options, out);
}

void Protocol_GCode_Custom::WriteJobFooter(qint32 startFrom, QByteArray& out)
{
    out.append(ReturnToStartCommand(startFrom));
}

QByteArray Protocol_GCode_Custom::ReturnToStartCommand(qint32 startFrom)
{
    GCodeMotionState& m = motion;
    QByteArray text;
    if (powerMode == 1 || toolPerRun)
        text.append(ToolCommand(false, true));
    // Stays false without a Z axis or a device record, so no Z return is written in those cases.
    bool enableZ = false;
    if (SupportsZ() && device)
        device->GetSettingBool(kEnableZ, enableZ);
    if (startFrom != StartFrom_AbsoluteCoords && enableZ)
        EmitZMove(0.0f, text);

    if (startFrom == StartFrom_CurrentPosition)
    {
        text.append(templates.MakeComment(QStringLiteral("return to starting pos")));
        // The tracked position is the offset from the start, so its negative leads back: a job
        // that ends at X 30 writes -30. On rotary A with a scale of 3.6, a Y of 20 becomes a
        // rotary word of -72.
        jobVars.SetVar(GCodeVar_X, -jobVars.Get(GCodeVar_X), m.relativeMode);
        // Back by what the moves wrote, in their own words: the rotary word
        // in its units (the y value times the scale), the Y word in length.
        if (m.rotaryAxis == 'A')
            jobVars.SetVar(GCodeVar_Rotary, -(jobVars.Get(GCodeVar_Y) * m.rotaryScale), m.relativeMode);
        else
            jobVars.SetVar(GCodeVar_Y, -jobVars.Get(GCodeVar_Y), m.relativeMode);
        templates.ExpandBlock(kMoveRapid, text, jobVars, false);
    }
    else if (startFrom == StartFrom_UserOrigin || startFrom == StartFrom_AbsoluteCoords)
    {
        templates.RestoreMode(GCodeMode_Absolute, text, jobVars);
        if (enableUserFinish)
        {
            text.append(templates.MakeComment(QStringLiteral("return to user-defined finish pos")));
            jobVars.SetVar(GCodeVar_X, userFinish.x);
            jobVars.SetVar(GCodeVar_Y, userFinish.y);
            templates.ExpandBlock(kMoveRapid, text, jobVars, false);
        }
    }
    return text;
}

// Writes one vector move, a rapid for kind 0 and a cut for kind 1. The order of steps matters: the
// power is set before the tool block that prints it, the feed is worked out from the position
// before the move, and the new position is recorded after the block is expanded.
void Protocol_GCode_Custom::EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool withZ, float z,
                                    bool force)
{
    GCodeMotionState& m = motion;
    GCodeVarTable& v = jobVars;
    const bool relative = m.relativeMode;
    const bool xGiven = target.x != kAbsent;
    const bool yGiven = target.y != kAbsent;
    const bool zGiven = withZ && z != kAbsent;
    // jobVars tracks positions relative to outputOrigin: a target of 50 with an origin of 20 is
    // 30, and from a tracked 10 the step is 20.
    double tx = (xGiven ? double(target.x) : 0.0) - m.outputOrigin[0];
    double ty = (yGiven ? double(target.y) : 0.0) - m.outputOrigin[1];
    double tz = (zGiven ? double(z) : 0.0) - m.outputOrigin[2];
    const float scaled = ScaledPower(m.cutPower);

    // Being at the target already is not enough to drop the line: in absolute mode a changed power
    // or a change between rapid and cut must still be written. Relative output drops such a line
    // further down, because its step is zero.
    if (!force && v.IsNear(GCodeVar_X, tx) && v.IsNear(GCodeVar_Y, ty) &&
        (!withZ || v.IsNear(GCodeVar_Z, tz)))
    {
        if (kind == 0 && m.moveMode == 0)
            return;
        if (kind == 1 && m.moveMode == 1 && v.IsNear(GCodeVar_Power, scaled))
            return;
    }
    // Relative steps from the tracked position; an absent axis does not move.
    double dx = xGiven ? tx - v.Get(GCodeVar_X) : 0.0;
    double dy = yGiven ? ty - v.Get(GCodeVar_Y) : 0.0;
    double dz = zGiven ? tz - v.Get(GCodeVar_Z) : 0.0;
    if (relative && !force && !Moved(dx) && !Moved(dy) && (!withZ || !Moved(dz)))
        return;

    // Has to come before the tool switch, since ExpandToolOn prints the power found in jobVars.
    // Rapids leave that power as it was.
    if (kind == 1 && !(v.IsNear(GCodeVar_Power, scaled) && !force && !forceSValue))
        v.SetPower(scaled);
    if (toolPerRun)
    {
        if (kind == 0)
            SwitchToolOff(out, false);
        else if (kind == 1)
            SwitchToolOn(scaled, out, false);
    }
    else if (!toolStateIsAutomatic)
    {
        // moveMode still describes the previous move here, so an unforced tool block appears only
        // where rapids and cuts change over. Updating it earlier would hide that change.
        if (kind == 0 && (m.moveMode != 0 || force))
            templates.ExpandBlock(QStringLiteral("tool_off"), out, v, false);
        else if (kind == 1 && (m.moveMode != 1 || force))
            ExpandToolOn(out);
    }
    const QString& block = kind == 0 ? kMoveRapid : kMoveCut;
    m.moveMode = kind == 0 ? 0 : 1;

    // One axis: the rounded target (absolute) or step (relative) when it
    // changed; otherwise no step, or the value already written.
    auto axis = [&](qint32 id, bool given, double& target, double& delta)
    {
        if (!given)
        {
            v.SuppressOnce(id);
            return;
        }
        const bool changed = relative ? Moved(delta) : !v.IsNear(id, target);
        if (changed || force)
        {
            // The rounded value replaces the exact one in target or delta, so the tracking at the
            // end follows what the machine was told.
            const float r = WrittenLength(relative ? delta : target);
            v.SetVar(id, r, relative);
            (relative ? delta : target) = r;
        }
        else if (relative)
            delta = 0.0;
        else
            target = v.Get(id);
    };
    // Taken before the axis words are set, because in absolute mode those overwrite the previous X
    // and Y from which the feed distance is measured.
    const double feedDx = relative ? 0.0 : std::round(tx * 100.0) / 100.0 - v.Get(GCodeVar_X);
    const double feedDy = relative ? 0.0 : ty - v.Get(GCodeVar_Y);
    axis(GCodeVar_X, xGiven, tx, dx);

    const bool onA = m.rotaryAxis == 'A';
    if (!yGiven)
        v.SuppressOnce(onA ? GCodeVar_Rotary : GCodeVar_Y);
    else if (relative ? Moved(dy) || force : !v.IsNear(GCodeVar_Y, ty) || force)
    {
        const double value = relative ? dy : ty;
        double tracked = 0.0;
        if (onA)
        {
            // The rotary word keeps its own units: no length factor.
            const float r = templates.RoundForOutput(value * m.rotaryScale, false);
            // Turns the rotary word back into a length: with a scale of 3.6, a step of 10 is
            // written as 36 and tracked as 36 / 3.6 = 10.
            tracked = double(r) / m.rotaryScale;
            v.SetVar(GCodeVar_Rotary, r, relative);
        }
        else
        {
            tracked = WrittenLength(value);
            v.SetVar(GCodeVar_Y, float(tracked), relative);
        }
        (relative ? dy : ty) = tracked;
    }
    else if (relative)
        dy = 0.0;
    else
        ty = v.Get(GCodeVar_Y);
    if (withZ)
        axis(GCodeVar_Z, zGiven, tz, dz);

    if (kind != 0)
    {
        float feed = m.cutSpeed;
        if (m.rotaryOn && onA)
            feed = GCodeRotaryFeed(m, relative ? dx : feedDx, relative ? dy : feedDy);
        if (std::fabs(feed - v.Speed()) > 0.01f || force)
            v.SetSpeed(feed);
    }
    templates.ExpandBlock(block, out, v, false);

    // Setting value and last value together marks the position as already written, so this
    // bookkeeping puts no word of its own in the next line.
    auto track = [&](qint32 id, double value)
    {
        v.SetVar(id, float(value));
        v.SetLast(id, float(value));
    };
    if (relative)
    {
        if (xGiven)
            track(GCodeVar_X, v.Get(GCodeVar_X) + dx);
        if (yGiven)
            track(GCodeVar_Y, v.Get(GCodeVar_Y) + dy);
        if (zGiven)
            track(GCodeVar_Z, v.Get(GCodeVar_Z) + dz);
        return;
    }
    if (xGiven)
        v.SetVar(GCodeVar_X, float(tx));
    if (yGiven)
    {
        // On A the Y variable only tracks; its word stays unwritten.
        if (onA)
            track(GCodeVar_Y, ty);
        else
            v.SetVar(GCodeVar_Y, float(ty));
    }
    if (zGiven)
        v.SetVar(GCodeVar_Z, float(tz));
}

// Writes one raster step and relies on RasterPass having put the machine in relative mode. The
// tool follows burn, and the tracked position advances only by the rounded step.
void Protocol_GCode_Custom::EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff,
                                       bool rasterBlock)
{
    GCodeMotionState& m = motion;
    GCodeVarTable& v = jobVars;
    const double tx = double(target.x) - m.outputOrigin[0];
    const double ty = double(target.y) - m.outputOrigin[1];
    if (v.IsNear(GCodeVar_X, tx) && v.IsNear(GCodeVar_Y, ty))
        return;
    const double dx = tx - v.Get(GCodeVar_X);
    const double dy = ty - v.Get(GCodeVar_Y);
    if (!Moved(dx) && !Moved(dy))
        return;

    // A stretch without burning becomes a rapid only if the caller allows it; otherwise it stays a
    // cutting move at power 0.
    const qint32 mode = !burn && rapidWhenOff ? 0 : 1;
    const QString block = mode == 0 ? kMoveRapid : (rasterBlock ? QStringLiteral("raster") : kMoveCut);
    const float scaled = ScaledPower(m.cutPower);
    if (toolPerRun)
    {
        if (burn)
            SwitchToolOn(scaled, out, false);
        else
            SwitchToolOff(out, false);
    }
    else if (powerMode == 0 && m.moveMode != mode)
        out.append(ToolCommand(mode == 1, true));
    m.moveMode = mode;

    double wx = 0.0;
    double wy = 0.0;
    if (Moved(dx))
    {
        const float r = WrittenLength(dx);
        v.SetVar(GCodeVar_X, r, true);
        wx = r;
    }
    if (Moved(dy))
    {
        if (m.rotaryAxis == 'A')
        {
            const float r = templates.RoundForOutput(dy * m.rotaryScale, false);
            wy = double(r) / m.rotaryScale;
            v.SetVar(GCodeVar_Rotary, r, true);
        }
        else
        {
            wy = WrittenLength(dy);
            v.SetVar(GCodeVar_Y, float(wy), true);
        }
    }

    if (m.moveMode == 1)
    {
        // Wide gaps are crossed faster. With a cut speed of 100 and a skipWhiteSpeed of 200, a gap
        // of 5 runs at 200 and the next burn sets 100 again. A gap of exactly 1 on its longer axis
        // keeps the cut speed.
        const bool skip =
            !burn && (std::fabs(dx) > 1.0 || std::fabs(dy) > 1.0) && skipWhite && skipWhiteSpeed > m.cutSpeed;
        if (!(v.IsNear(GCodeVar_Speed, m.cutSpeed) || skip))
            v.SetSpeed(m.cutSpeed);
        if (!burn)
        {
            if (skip && skipWhiteSpeed > v.Speed())
                v.SetSpeed(skipWhiteSpeed);
            v.SetPower(0.0f);
        }
        else if (!v.IsNear(GCodeVar_Power, scaled))
            v.SetPower(scaled);
    }
    templates.ExpandBlock(block, out, v, false);

    const float x = float(v.Get(GCodeVar_X) + wx);
    const float y = float(v.Get(GCodeVar_Y) + wy);
    v.SetVar(GCodeVar_X, x);
    v.SetLast(GCodeVar_X, x);
    v.SetVar(GCodeVar_Y, y);
    v.SetLast(GCodeVar_Y, y);
}

void Protocol_GCode_Custom::EmitZMove(float z, QByteArray& out)
{
    GCodeMotionState& m = motion;
    GCodeVarTable& v = jobVars;
    if (m.rotaryAxis == 'Z')
        return;
    double dz = 0.0;
    if (m.relativeZ)
    {
        // The step is rounded to hundredths first: from 0 to -1.504 gives -1.5, and a difference
        // of 0.004 gives 0 and no line. Tracking advances by the written step, so the remainder
        // stays for later moves.
        dz = WrittenLength(std::round((double(z) - v.Get(GCodeVar_Z)) * 100.0) / 100.0);
        if (dz == 0.0)
            return;
        // An absolute job switches to steps for this one line; absolute mode is restored below, or
        // the next X and Y positions would be read as steps.
        if (!m.relativeMode)
            templates.RestoreMode(GCodeMode_Relative, out, v);
    }
    else if (v.IsNear(GCodeVar_Z, z))
        return;

    // The tool goes off before the Z line is written, so the head does not burn in place while it
    // changes height.
    if (toolPerRun)
        SwitchToolOff(out, false);
    else if (powerMode == 0 && m.moveMode != 0)
        out.append(ToolCommand(false, true));
    m.moveMode = 0;
    v.SetVar(GCodeVar_Z, m.relativeZ ? float(dz) : z, m.relativeZ);
    templates.ExpandBlock(kMoveRapid, out, v, false);
    if (m.relativeZ)
    {
        const float tracked = float(v.Get(GCodeVar_Z) + dz);
        v.SetVar(GCodeVar_Z, tracked);
        v.SetLast(GCodeVar_Z, tracked);
        if (!m.relativeMode)
            templates.RestoreMode(GCodeMode_Absolute, out, v);
    }
}

void Protocol_GCode_Custom::EmitFire(float power, float milliseconds, QByteArray& out)
{
    GCodeVarTable& v = jobVars;
    v.SetPower(ScaledPower(power));
    v.SetDwell(dwellIsMilliseconds ? milliseconds : milliseconds / 1000.0f);
    templates.ExpandBlock(QStringLiteral("pierce"), out, v, false);
    // The pierce ends at S0 with a feed of its own: the next cut writes its
    // power and feed again.
    v.SetPower(0.0f);
    v.SetLast(GCodeVar_Power, 0.0f);
    // With both flags cleared the feed counts as neither set nor written, whatever number the slot
    // still holds.
    GCodeVarSlot& speed = v.varSlots[GCodeVar_Speed];
    speed.hasValue = false;
    speed.hasLast = false;
    // Makes the next cut count as a change of mode, so EmitCut writes its tool block again where
    // the dialect uses one.
    motion.moveMode = 0;
}
