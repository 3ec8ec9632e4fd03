#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>

struct JobOptions;

// Where a frame runs: the outline without a closing point equal to its first,
// the reference point the program's coordinates count from, the head in those
// coordinates, the outline point nearest the head where the trace starts, and
// whether a rapid is needed to reach it.
struct GCodeFrameTrace
{
    QList<Point2> points;
    Point2 reference;
    Point2 headInProgram;
    qsizetype entry = 0;
    bool rapid = false;

    // The outline point `k` steps after the entry (wrapping), in program
    // coordinates.
    Point2 TraceTarget(qsizetype k) const { return points.at((entry + k) % points.size()) - reference; }
    Point2 EntryTarget() const { return TraceTarget(0); }
};

// `head` is the head in machine coordinates; `userOrigin` the user origin of
// the driver. The outline must have at least 2 points.
GCodeFrameTrace PlanFrameTrace(const QList<Point2>& outline, const JobOptions& options, const Point2& head,
                               const Point2& userOrigin);

// The machine position of the head as last reported (0 for an unknown axis).
Point2 LastReportedHead();
