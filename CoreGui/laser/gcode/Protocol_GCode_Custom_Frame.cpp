// The frame of the custom dialect: the fixed dialects' trace, worded by the
// profile's blocks.

#include "CoreGui/laser/gcode/GCodeFrameTrace.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"

#include <QDebug>

// Builds the whole program in one buffer and sends it only at the end. Moves are positions for an
// absolute start; for other starts they are steps, and the trace closes with a return to 0,0.
bool Protocol_GCode_Custom::Frame(const QList<Point2>& outline, const JobOptions& options, float speed,
                                  float power, bool keepFiring, bool wait)
{
    if (IsBusy() || !IsConnected() || outline.size() < 2)
        return false;
    const bool absolute = options.startFrom == StartFrom_AbsoluteCoords;
    // No query first: the position last reported is taken at once.
    const GCodeFrameTrace trace = PlanFrameTrace(outline, options, LastReportedHead(), userOrigin);
    jobVars.Reset();
    jobVars.verbose = verboseOutput;
    commandVars.Reset();

    GCodeMotionState& m = motion;
    QByteArray program;
    UnitMode(program, jobVars);
    templates.RestoreMode(absolute ? GCodeMode_Absolute : GCodeMode_Relative, program, jobVars);
    m.relativeMode = !absolute;
    m.coordDecimals = InchUnits() ? 4 : 3;
    m.moveMode = 0;
    m.StartFrame(speed, power);

    if (trace.rapid)
        EmitCut(0, trace.EntryTarget(), program, false, 0.0f, true);
    // Comes after the entry rapid, so the fire block does not precede the travel to the outline.
    if (power > 0.0f)
        program.append(FireOn(power));
    const qsizetype n = trace.points.size();
    // Runs from 1 up to and including n: four points give targets 1, 2, 3 and 4, the last being
    // one past the final index. The first line is forced only if no forced rapid came before it.
    for (qsizetype k = 1; k <= n; ++k)
        EmitCut(1, trace.TraceTarget(k), program, false, 0.0f, k == 1 && !trace.rapid);
    if (power > 0.0f && !keepFiring)
        program.append(FireOff());
    if (!absolute)
        EmitCut(0, Point2(0.0f, 0.0f), program, false, 0.0f, false);
    if (power != 0.0f && !keepFiring)
    {
        program.append("G0\n");
        m.moveMode = 0;
    }
    // Leaves the machine in absolute mode, whichever mode the frame itself used.
    templates.RestoreMode(GCodeMode_Absolute, program, jobVars);
    templates.ExpandBlock(QStringLiteral("end_cmd"), program, jobVars, false);
    if (!program.endsWith('\n'))
        program.append('\n');
    // A test-firing laser keeps firing once the frame is done.
    if (power > 0.0f && keepFiring)
        program.append(FireOn(power));
    m.ResetRotary();

    // The result says whether the job started; wait only adds a log line and does not delay the
    // return.
    const bool accepted = SendJob(program, false, true) == Send_Started;
    if (wait)
        qDebug("Protocol_GCode_Custom::ShowTightFrame() deprecated code path");
    return accepted;
}
