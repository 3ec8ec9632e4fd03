#pragma once

// Follows a vendor dialect's job text with the independent G-code reader
// and checks that it reaches the plan's vertices.

#include "CoreGui/foundation/Point2.h"

#include "support/GCodeReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>

// The job as the reader follows it: lines of vendor M-codes (beeper, air,
// laser modes, constant power) carry no motion and are left out.
inline GCodeReader ReadMotionLines(const QByteArray& job)
{
    QByteArray motion;
    for (const QByteArray& line : job.split('\n'))
        if (!line.startsWith('M'))
            motion += line + '\n';
    GCodeReader reader;
    reader.Read(motion);
    return reader;
}

// Every vertex is reached, in order, by the reader's positions shifted by
// `start` (the head's position when the job began); `why` says what failed.
inline bool ReachesInOrder(const GCodeReader& reader, const QList<Point2>& vertices, const Point2& start,
                           QString& why)
{
    if (!reader.problems.isEmpty())
    {
        why = reader.problems.join(" | ");
        return false;
    }
    qsizetype j = 0;
    for (const GCodeMove& m : reader.moves)
        if (j < vertices.size() && std::fabs(m.x + start.x - vertices[j].x) < 0.001 &&
            std::fabs(m.y + start.y - vertices[j].y) < 0.001)
            ++j;
    if (j < vertices.size())
        why = QStringLiteral("vertex %1 (%2, %3) never reached").arg(j).arg(vertices[j].x).arg(vertices[j].y);
    return j == vertices.size();
}
