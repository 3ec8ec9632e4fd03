#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QList>
#include <QtGlobal>

class PathShape;
class Shape;

// Cylinder correction for galvo marking on a cylinder lying under the lens:
// a design point is moved so that the beam aimed at the moved point on the
// flat work plane lands where the flat design, wrapped round the cylinder,
// puts it. Built from the device's correction settings, then prepared for a
// set of shapes by ComputeLimits.
struct CylinderMapping
{
    // focus: the lens's distance above the top of the cylinder; fieldSize:
    // the galvo field (0 on other devices).
    CylinderMapping(bool isGalvo, qint32 wrapAxis, float diameter, bool isConvex, float focusDistance,
                    float fieldSize);

    // The centre of the shapes' bounds, the arc lengths the beam reaches on
    // either side of it and the interval along the wrapped axis they give.
    void ComputeLimits(const QList<Shape*>& shapes);
    // The corrected position of a design point; a point the construction
    // cannot map is logged and returned as it is.
    Point2 MapPoint(const Point2& p) const;
    // Cuts the path's straight segments into steps along the wrapped axis,
    // finer where the surface turns away from the lens (a position map over
    // one circumference about the centre, with `factor` as its base step).
    void PreparePath(PathShape& path) const;

    bool galvo = false;
    qint32 axis = 0; // 0: the design wraps along X (the cylinder lies along Y); else along Y
    float radius = 0.0f;
    float focus = 0.0f;
    float circumference = 0.0f;
    bool convex = true;        // engraving on the outside
    float centreOffset = 0.0f; // the lens's coordinate (both axes): half the field on galvo devices
    float reach = 0.0f;        // the lens's height above the cylinder's axis
    float fieldSize = 0.0f;
    float factor = 2.0f; // base step of the segment subdivision, mm

    // Set by ComputeLimits.
    float centreX = 0.0f;
    float centreY = 0.0f;
    float limitLow = 0.0f;
    float limitHigh = 0.0f;
    float rangeLow = 0.0f;
    float rangeHigh = 0.0f;
    bool outOfRange = false;
};

namespace CylinderCorrection
{
// True when the list is empty or the design lies within the reachable
// interval; otherwise false with that interval in low and high (left alone
// on true). The paths are then warped by PositionMap::ApplyToPaths.
bool CheckFits(CylinderMapping& mapping, const QList<Shape*>& shapes, float& low, float& high);
} // namespace CylinderCorrection
