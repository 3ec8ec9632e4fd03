#pragma once

#include <QList>
#include <QtGlobal>

struct CylinderMapping;
class PathShape;
class Shape;

// Position correction along one axis (the cylinder correction of galvo
// jobs): the step a straight line is cut into follows a cosine of the
// distance from the centre over one period.
struct PositionMap
{
    // More pieces than this per segment are not made; the rest of the
    // segment stays one line.
    static constexpr qint32 MaxPieces = 1 << 20;

    qint32 axis = 0;     // 0 the x axis, anything else y
    float period = 1.0f; // millimetres for a full turn of the cosine
    float centre = 0.0f; // coordinate on the axis
    float baseStep = 1.0f;

    // The step at coordinate a: |cos(|centre - a| / period * 360 degrees)|
    // times half the base step, at least 0.01 mm.
    float StepAt(float a) const;
    // Rebuilds the path from straight pieces: every primitive, taken as the
    // line between its ends, is cut at the map's steps along the axis. The
    // lists are replaced and the path is told its geometry changed.
    void SubdivideLines(PathShape& path) const;

    // Prepares the cylinder mapping for the list (its limits and centre),
    // then subdivides every path of the list and moves each vertex through
    // the mapping; handles and other shape types stay (CylinderMapping.cpp).
    static void ApplyToPaths(CylinderMapping& mapping, const QList<Shape*>& shapes);
};
