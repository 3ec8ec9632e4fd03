// The frame of the fixed G-code dialects: one short program that traces the
// job's outline where the job would run.

#include "CoreGui/laser/gcode/GCodeFrameTrace.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode.h"

#include <QThread>

namespace
{
constexpr float kWaitTolerance = 0.1f;
constexpr qint32 kWaitTimeoutMs = 30000;
} // namespace

bool Protocol_GCode::Frame(const QList<Point2>& outline, const JobOptions& options, float speed, float power,
                           bool keepFiring, bool wait)
{
    if (IsBusy() || !IsConnected() || outline.size() < 2)
        return false;
    const qint32 originType = options.startFrom;
    const bool absolute = originType == StartFrom_AbsoluteCoords;
    // Where the head is, in machine coordinates. A fresh position query
    // runs first (user origin and absolute coordinates need the head; a
    // frame waited for by position needs it to know where the moves end).
    Point2 head;
    if (originType != StartFrom_CurrentPosition || (wait && !EndsWithM2()))
    {
        float x = 0.0f;
        float y = 0.0f;
        head = GetPositionXY(x, y) ? Point2(x, y) : LastReportedHead();
    }
    const GCodeFrameTrace trace = PlanFrameTrace(outline, options, head, userOrigin);

    SetRotaryFromOptions(options);
    GCodeMotionState& m = motion;
    QByteArray program;
    const bool inches = InchUnits();
    m.relativeMode = false;
    program.append("G00 G17 G40 ");
    program.append(inches ? "G20 " : "G21 ");
    program.append("G54\n");
    m.coordDecimals = inches ? 4 : 3;
    m.moveMode = 0;
    if (absolute)
        program.append("G90\n");
    else
    {
        program.append("G91\n");
        m.relativeMode = true;
    }

    m.StartFrame(speed, power);

    const Point2 entryTarget = trace.EntryTarget();
    const bool rapid = trace.rapid;
    if (rapid)
        EmitCut(0, entryTarget, program, false, 0.0f, true);
    if (power > 0.0f)
        program.append(ToolCommand(true, false));
    const qsizetype n = trace.points.size();
    for (qsizetype k = 1; k <= n; ++k)
        EmitCut(1, trace.TraceTarget(k), program, false, 0.0f, k == 1 && !rapid);
    if (power != 0.0f && !keepFiring)
        program.append(ToolCommand(false, true));
    if (!absolute)
        EmitCut(0, Point2(0.0f, 0.0f), program, false, 0.0f, false);
    if (power != 0.0f && !keepFiring)
    {
        program.append("G0\n");
        m.moveMode = 0;
    }
    program.append("G90\n");
    const bool programEnd = wait && EndsWithM2();
    if (programEnd)
        program.append("M2\n");
    m.ResetRotary();

    const bool accepted = SendJob(program, false, true) == Send_Started;
    if (!accepted || !wait)
        return accepted;

    if (programEnd)
    {
        QThread::msleep(500);
        while (IsBusy() && IsConnected())
            QThread::msleep(100);
        return accepted;
    }
    // The moves end where the head really goes: in relative programs the
    // head starts on the reference point.
    auto machine = [&](const Point2& programPoint) { return absolute ? programPoint : head + programPoint; };
    if (rapid)
    {
        const Point2 at = machine(entryTarget);
        WaitForPosition(at.x, at.y, kWaitTolerance, kWaitTimeoutMs);
    }
    const Point2 last = machine(absolute ? entryTarget : Point2(0.0f, 0.0f));
    WaitForPosition(last.x, last.y, kWaitTolerance, kWaitTimeoutMs);
    return accepted;
}
