/*
 * Plans where a frame trace starts and which point its coordinates count from. The start-from mode
 * decides the reference and the head position, and the outline point nearest that head becomes the
 * entry.
 */
#include "CoreGui/laser/gcode/GCodeFrameTrace.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/JobOptions.h"

#include <cmath>

namespace
{
constexpr float kAtPointTolerance = 0.001f;

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

GCodeFrameTrace PlanFrameTrace(const QList<Point2>& outline, const JobOptions& options, const Point2& head,
                               const Point2& userOrigin)
{
    GCodeFrameTrace t;
    t.points = outline;
    if (t.points.constLast() == t.points.constFirst())
        t.points.removeLast();

    const Point2 start(options.originX, options.originY);
    t.reference = start;
    // With the head at (10, 10), the job origin at (5, 0) and the user origin at (2, 2), the
    // reference is (13, 8).
    if (options.startFrom == StartFrom_UserOrigin)
        t.reference = head + start - userOrigin;
    if (options.startFrom == StartFrom_AbsoluteCoords)
    {
        t.reference = Point2(0.0f, 0.0f);
        t.headInProgram = head;
    }
    else
        t.headInProgram = t.reference;

    // Strictly nearer wins, so of equally near points the first is kept.
    for (qsizetype i = 1; i < t.points.size(); ++i)
        if (Distance(t.points.at(i), t.headInProgram) < Distance(t.points.at(t.entry), t.headInProgram))
            t.entry = i;
    t.rapid = Distance(t.points.at(t.entry), t.headInProgram) > kAtPointTolerance;
    return t;
}

Point2 LastReportedHead()
{
    const AxisPosition p = GetAppGlobals().toolModel.GetState().GetSpaceOffset(ToolSpace_Machine);
    return Point2(p.X().valid ? p.X().value : 0.0f, p.Y().valid ? p.Y().value : 0.0f);
}
